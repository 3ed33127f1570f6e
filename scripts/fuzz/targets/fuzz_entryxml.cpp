// The entry XML parser: the input (UTF-8) parsed below an entry and below a
// references node, once into a node list and once into the tree, and the
// nodes it made written out again.
#include "vkFuzzBaseDoc.h"

#include "foundation/vkUtils.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkSpecialType.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** pArgv)
{
    qfuzz::Init((*pArgv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const wxString sText = wxString(tFromUTF8(std::string(reinterpret_cast<const char*>(pData), nSize)));
    qfuzz::tsDoc d;
    qfuzz::LoadBaseDoc(d.doc);
    tcNode* pEntry = d.doc.GetDictionary()->GetLanguage(0)->GetEntry(0);
    std::vector<tcNode*> aRefs;
    pEntry->FindDescendantsOfClassType(NODE_REFERENCES, aRefs);
    std::vector<tcNode*> aParents{pEntry};
    if (!aRefs.empty())
        aParents.push_back(aRefs[0]);
    for (tcNode* pParent : aParents)
    {
        std::vector<tcNode*> aNodes;
        pParent->ParseXML(sText, &d.doc, -1, &aNodes);
        for (tcNode* p : aNodes)
        {
            (void)p->GenerateXML(true, true, true);
            delete p;
        }
        pParent->ParseXML(sText, &d.doc, -1, nullptr);
        (void)pParent->GenerateXML(true, true, true);
    }
    return 0;
}
