// The TBX importer on one input, every language loaded, as the program
// opens such a file.
#include "vkFuzzSupport.h"

#include "importers/ImportTBX.h"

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
    qfuzz::Load(io, d.doc, sPath);
    return 0;
}
