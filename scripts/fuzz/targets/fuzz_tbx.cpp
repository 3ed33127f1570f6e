// The TBX importer on one input, every language loaded, as the program
// opens such a file; a file it loads is written back as TBX and must read
// back to the same tree.
#include "vkFuzzSupport.h"

#include "importers/ImportTBX.h"
#include "io/vkExportTBX.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** pArgv)
{
    qfuzz::Init((*pArgv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::wstring sPath = qfuzz::WriteInput(pData, nSize, "in.tbx");
    qfuzz::tsDoc d(L"Terminology");
    CTBXImporter io;
    io.m_bLoadAllLanguages = true;
    if (qfuzz::Load(io, d.doc, sPath) != 0)
        return 0;
    const auto Write = [](tcDocument* pDoc, tcDictionary& root, const wchar_t* sOut, const SExportOptions& eo,
                          tsXMLExportOptions* pXML) { return OutputTBX(pDoc, root, sOut, eo, pXML); };
    qfuzz::RoundTrip<CTBXImporter>(d.doc, L"Terminology", "saved.tbx", Write,
                                   [](CTBXImporter& r) { r.m_bLoadAllLanguages = true; }, "TBX");
    return 0;
}
