// The document XML reader: a document it loads is written by the XML
// export and must read back to the same tree (node IDs aside, which the
// reader gives afresh).
#include "vkFuzzSupport.h"

#include "importers/ImportXML.h"
#include "io/vkExportOptions.h"
#include "io/vkExportXML.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** pArgv)
{
    qfuzz::Init((*pArgv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::wstring sPath = qfuzz::WriteInput(pData, nSize, "in.xml");
    qfuzz::tsDoc first;
    CXMLImporter in;
    if (qfuzz::Load(in, first.doc, sPath) != 0)
        return 0;
    const std::wstring sTree = qfuzz::CanonicalTree(qfuzz::TreeText(first.doc));
    const std::wstring sSaved = qfuzz::PathOf("saved.xml");
    tcExportXML w;
    tsXMLExportOptions o;
    SExportOptions eo;
    if (w.WriteXML(&first.doc, sSaved.c_str(), eo, &o) != 0)
        return 0;
    qfuzz::tsDoc second;
    CXMLImporter again;
    if (qfuzz::Load(again, second.doc, sSaved) != 0)
    {
        std::fprintf(stderr, "a written document XML file does not load again\n");
        std::abort();
    }
    qfuzz::AbortOnDifference(sTree, qfuzz::CanonicalTree(qfuzz::TreeText(second.doc)), "document XML");
    return 0;
}
