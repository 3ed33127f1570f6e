// Small native documents written by the shell's tests: sections with a name,
// a language tag and a few entries.
#pragma once

#include "DocTestSupport.h"

#include "io/vkKelvoniFile.h"
#include "model/vkAttribute.h"
#include "model/vkElement.h"
#include "model/vkSchemaEdit.h"
#include "model/vkDictionary.h"

#include <string>
#include <utility>
#include <vector>

namespace qshell
{
struct tsSectionSpec
{
    std::wstring sName;
    std::wstring sLang;
    std::vector<std::wstring> aHeadwords;
};

// Writes a document with those sections to sPath; true when it was saved.
inline bool tWriteDocument(const std::string& sPath, const std::vector<tsSectionSpec>& aSections)
{
    qdoc::tcTestDoc d(true);
    tcElement* pSectionType = d.doc.GetDTD()->GetElementByID(2);
    tcAttribute* pLang = tCreateAttribute(&d.doc, pSectionType, L"xml:lang", ATTRDEF_IMPLIED, ATTR_CDATA, false, 30);
    for (const tsSectionSpec& s : aSections)
    {
        tcLanguage* pSection = d.pRoot->AddLanguage(s.sName, 0);
        if (!pSection)
            return false;
        if (pLang && !s.sLang.empty())
            pSection->SetAttributeS(pLang, s.sLang.c_str());
        for (const std::wstring& h : s.aHeadwords)
            pSection->AddChildLast(d.Entry(h.c_str()));
    }
    tcKelvoniFile file;
    file.AttachDoc(&d.doc);
    const std::wstring sTarget(sPath.begin(), sPath.end());
    const int n = file.SaveAs(sTarget.c_str(), nullptr);
    file.DetachDoc();
    return n >= 0;
}

inline std::vector<tsSectionSpec> tSections(int n)
{
    const tsSectionSpec a[] = {{L"English", L"en", {L"apple", L"bread", L"cheese"}},
                               {L"French", L"fr", {L"pomme", L"pain"}},
                               {L"German", L"", {L"Apfel"}}};
    return std::vector<tsSectionSpec>(a, a + n);
}
}
