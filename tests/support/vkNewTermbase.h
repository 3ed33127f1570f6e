// A termbase made the way File > New makes one: the term special types,
// the default termbase schema for the given languages, sorting and one
// section.
#pragma once

#include "io/vkKelvoniFile.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"
#include "model/vkSpecialType.h"
#include "services/vkDefaultDTDs.h"
#include "users/DlgKelvoniTerm.h"

#include <string>
#include <vector>

namespace qtest
{
// bTracking adds the user-tracking fields a document with users has.
inline tcDictionary* MakeNewTermbase(tcDocument& doc, const std::vector<tsTermLanguage>& aLanguages,
                                     const wchar_t* sSection, const wchar_t* sTitle, bool bTracking)
{
    doc.CreateDoc(L"Terminology");
    for (teSpecialType e : {SPECIAL_TERM_LANGUAGE, SPECIAL_TERM_TERM})
    {
        tcSpecialType special;
        special.eID = e;
        doc.AddSpecialType(special);
    }
    tsTermbaseSetup setup;
    setup.m_aLanguages = aLanguages;
    CreateDefaultTermDTD(&doc, setup);
    if (bTracking)
        tCreateUserTrackingAttributesIfNotExist(&doc);
    doc.SetupDefaultSorting();
    auto* pRoot = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
    doc.SetDictionary(pRoot);
    pRoot->CreateMonolingual(sSection, L"", 0, L"", sTitle);
    return pRoot;
}

// Writes such a termbase, one section "Terms", to sPath: one entry for each
// concept, holding its terms in the order of aLanguages. True when saved.
inline bool WriteNewTermbase(const std::string& sPath, const std::vector<tsTermLanguage>& aLanguages,
                             const std::vector<std::vector<const wchar_t*>>& aConcepts,
                             const wchar_t* sTitle = L"terms")
{
    tcDocument doc;
    MakeNewTermbase(doc, aLanguages, L"Terms", sTitle, false);
    std::vector<tcElement*> apLanguages;
    for (const tsTermLanguage& l : aLanguages)
    {
        apLanguages.push_back(doc.GetDTD()->FindElementByName(l.m_sName.c_str()));
        if (!apLanguages.back())
            return false;
    }
    for (const auto& terms : aConcepts)
    {
        tcNode* pEntry = doc.AllocateElementByID(4, true, false);
        doc.GetSection(0)->AddChildOrdered(pEntry);
        for (size_t i = 0; i < terms.size() && i < apLanguages.size(); ++i)
        {
            tcNode* pLanguage = doc.AllocateElement(apLanguages[i], true, false);
            if (tcAttribute* pTerm = apLanguages[i]->FindAttributeByName(L"Term"))
                pLanguage->SetAttributeS(pTerm, terms[i]);
            pEntry->AddChildLast(pLanguage);
        }
    }
    tcKelvoniFile file;
    file.AttachDoc(&doc);
    const bool bSaved = file.SaveAs(wxString::FromUTF8(sPath).wc_str(), nullptr) >= 0;
    file.DetachDoc();
    return bSaved;
}
}
