// The server's JSON-RPC request reading: the method name and parameters of
// a request URI, the lookups of the dispatch, and the JSON reader itself.
// JSON the reader takes must come back to the same tree through the writer.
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
    (void)tExtractMethodName(sInput);
    tptree params;
    ParseParamsJSONRPC(sInput, params);
    tcRequestParams request;
    request.ReadJSONRPC(sInput);
    (void)request.Has("sessionid");
    (void)request.String("name", L"");
    (void)request.ID("id", 0);
    (void)tGetParamString(request.Tree(), L"name", L"");
    (void)tGetParamInt(request.Tree(), L"count", 0);
    request.Release();

    // A text alone at the top is written as "{}", as the writer says.
    tptree tree;
    if (!tReadJSONTree(sInput, tree) || (tree.empty() && !tree.data().empty()))
        return 0;
    std::wstring sJSON;
    if (!tWriteJSONTree(tree, sJSON))
    {
        std::fprintf(stderr, "a tree the JSON reader made cannot be written\n");
        std::abort();
    }
    tptree again;
    if (!tReadJSONTree(std::string(wxString(sJSON).utf8_str()), again) || !(again == tree))
    {
        std::fprintf(stderr, "written JSON reads back to another tree: %ls\n", sJSON.c_str());
        std::abort();
    }
    return 0;
}
