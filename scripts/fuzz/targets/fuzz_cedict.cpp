// The CEDICT reader on one input, as a new dictionary.
#include "vkFuzzSupport.h"

#include "importers/ImporterCEDICT.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** pArgv)
{
    qfuzz::Init((*pArgv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::wstring sPath = qfuzz::WriteInput(pData, nSize, "in.u8");
    qfuzz::tsDoc d;
    CImporterCEDICT io;
    qfuzz::Load(io, d.doc, sPath);
    return 0;
}
