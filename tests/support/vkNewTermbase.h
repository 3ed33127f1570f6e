// A termbase made the way File > New makes one: the term special types,
// the default termbase schema for the given languages, sorting and one
// section.
#pragma once

#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkSpecialType.h"
#include "services/vkDefaultDTDs.h"
#include "users/DlgKelvoniTerm.h"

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
}
