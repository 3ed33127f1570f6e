// The TMX importer on one input, as the program opens such a file.
#include "vkFuzzSupport.h"

#include "importers/ImportInterchange.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** pArgv)
{
    qfuzz::Init((*pArgv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::wstring sPath = qfuzz::WriteInput(pData, nSize, "in.tmx");
    qfuzz::tsDoc d;
    CTMXImporter io;
    qfuzz::Load(io, d.doc, sPath);
    return 0;
}
