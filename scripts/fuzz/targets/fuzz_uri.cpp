// The server's plain-call parameters: the query of a request URI split and
// decoded, and the form decoding alone.
#include "vkFuzzSupport.h"

#include "server/vkServerTransport.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** pArgv)
{
    qfuzz::Init((*pArgv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::string sInput(reinterpret_cast<const char*>(pData), nSize);
    tptree params;
    ParseParamsURI(sInput, params);
    for (const auto& kv : params)
        (void)tGetParamBool(params, kv.first, false);
    std::string sOut;
    (void)tURLDecode(sInput, sOut);
    if (sOut.size() > sInput.size())
        std::abort();
    return 0;
}
