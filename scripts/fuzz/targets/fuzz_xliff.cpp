// The XLIFF importer on one input, as the program opens such a file; a
// file it loads is written back in its format and must read back to the
// same tree.
#include "vkFuzzSupport.h"

#include "importers/ImportInterchange.h"
#include "io/vkExportInterchange.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** pArgv)
{
    qfuzz::Init((*pArgv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::wstring sPath = qfuzz::WriteInput(pData, nSize, "in.xlf");
    qfuzz::tsDoc d;
    CXLIFFImporter io;
    if (qfuzz::Load(io, d.doc, sPath) != 0)
        return 0;
    qfuzz::RoundTrip<CXLIFFImporter>(d.doc, L"Vantor", "saved.xlf", OutputXLIFF, [](auto&) {}, "XLIFF");
    return 0;
}
