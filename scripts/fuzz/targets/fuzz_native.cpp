// The native file reader: an input it loads is saved again (as --resave
// does), and the saved file must load to the same tree.
#include "vkFuzzSupport.h"

#include "io/vkKelvoniFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** pArgv)
{
    qfuzz::Init((*pArgv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::wstring sPath = qfuzz::WriteInput(pData, nSize, "in.wqdict");
    qfuzz::tsDoc first;
    tcKelvoniFile in;
    if (qfuzz::Load(in, first.doc, sPath) != 0)
        return 0;
    const std::wstring sTree = qfuzz::TreeText(first.doc);
    const std::wstring sSaved = qfuzz::PathOf("saved.wqdict");
    in.AttachDoc(&first.doc);
    const int nSaved = in.SaveAs(sSaved.c_str(), nullptr);
    in.DetachDoc();
    if (nSaved < 0)
        return 0;
    qfuzz::tsDoc second;
    tcKelvoniFile again;
    if (qfuzz::Load(again, second.doc, sSaved) != 0)
    {
        std::fprintf(stderr, "a saved native file does not load again\n");
        std::abort();
    }
    qfuzz::AbortOnDifference(sTree, qfuzz::TreeText(second.doc), "native file");
    return 0;
}
