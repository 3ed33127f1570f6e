// The TMX importer on one input, as the program opens such a file; a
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
    const std::wstring sPath = qfuzz::WriteInput(pData, nSize, "in.tmx");
    qfuzz::tsDoc d;
    CTMXImporter io;
    if (qfuzz::Load(io, d.doc, sPath) != 0)
        return 0;
    qfuzz::RoundTrip<CTMXImporter>(d.doc, L"Vantor", "saved.tmx", OutputTMX, [](auto&) {}, "TMX");
    return 0;
}
