/*
 * Links the entries of a dictionary's two sections by comparing translation-equivalent texts with
 * lemma signs, in both directions. Starting from one entry, tCollectBilingualRefs takes its texts
 * from tBilingualTETexts and has the other section look each one up, first exactly and then
 * loosely. Starting from a lemma sign, tFindTEMatches walks the other section's entries and asks
 * tIsTEMatch about the texts of each. Results are appended to the caller's lists as plain entry
 * pointers that the tree keeps owning.
 */
#include "section/vkBilingualRefs.h"

#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkSchemaEdit.h"
#include "model/vkValueHelpers.h"
#include "io/vkFanouts.h"

#include <wx/string.h>

#include <cwchar>
#include <unordered_set>

tcLanguage* tBilingualOtherSection(tcDocument* pDoc, tcLanguage* pSection)
{
    tcDictionary* pDict = pDoc ? pDoc->GetDictionary() : nullptr;
    if (!pDict || !pSection || pDict->GetNumSections() != 2)
        return nullptr;
    tcLanguage* p0 = pDict->GetLanguage(0);
    tcLanguage* p1 = pDict->GetLanguage(1);
    if (pSection == p0)
        return p1;
    return pSection == p1 ? p0 : nullptr;
}

std::vector<std::wstring> tBilingualTETexts(tcDocument* pDoc, tcLanguage* pSection, tcEntry* pEntry)
{
    std::vector<std::wstring> asTexts;
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    if (!pDTD || !pSection || !pEntry)
        return asTexts;
    std::vector<tcNode*> apNodes;
    for (const tcAttributeDesc& d : pSection->m_aTEDesc)
    {
        tcElement* pElement = pDTD->GetElementByID(d.idElement);
        if (!pElement)
            continue;
        // A null result does not end the field: it then counts as element text, provided the
        // element may hold text.
        tcAttribute* pAttr = CheckAttributeExists(pElement, d.idAttribute, ATTR_CDATA);
        if (!pAttr && !pElement->AllowsPCDATA())
            continue;
        apNodes.clear();
        pEntry->FindDescendantsOfElementType(pElement->GetID(), apNodes);
        for (tcNode* pNode : apNodes)
        {
            if (pAttr)
            {
                const wchar_t* s = pNode->GetAttributeS(pAttr);
                // A node without a value still adds an empty text, so callers have to cope with
                // empty ones.
                asTexts.emplace_back(s ? s : L"");
            }
            else
                asTexts.push_back(pNode->GenerateXMLChildren(false, false));
        }
    }
    return asTexts;
}

void tCollectBilingualRefs(tcDocument* pDoc, tcLanguage* pSection, tcEntry* pEntry, tcLanguage* pOther,
                           tsBilingualRefs& out)
{
    // The look-ups run on the other side's sorted entries; without its sort
    // method they have no order to search.
    if (!pOther || !pOther->GetSectionSortMethod())
        return;
    // Seeding the set with what out already holds keeps repeated calls on one out free of
    // duplicates. An entry stays in the list it entered first: found loosely for the first text
    // and exactly for the second, it remains among the loose ones.
    std::unordered_set<tcEntry*> setListed(out.apExact.begin(), out.apExact.end());
    setListed.insert(out.apInexact.begin(), out.apInexact.end());
    std::vector<tcEntry*> apFound;
    for (const std::wstring& sText : tBilingualTETexts(pDoc, pSection, pEntry))
    {
        // An empty field names nothing; it would list every entry that has
        // no lemma sign yet.
        if (sText.empty())
            continue;
        apFound.clear();
        pOther->FindEntries(sText.c_str(), apFound);
        for (tcEntry* p : apFound)
            if (p && setListed.insert(p).second)
                out.apExact.push_back(p);
        apFound.clear();
        // The exact look-up above gets the text with its markup, the loose one without.
        pOther->FindEntriesInexact(tStripMarkup(sText.c_str()).c_str(), apFound);
        for (tcEntry* p : apFound)
            if (p && setListed.insert(p).second)
                out.apInexact.push_back(p);
    }
}

bool tIsTEMatch(tcLanguage* pSection, const wchar_t* sLemma, const std::vector<wxString>& asTexts)
{
    if (!pSection)
        return false;
    const wchar_t* sMine = sLemma ? sLemma : L"";
    // Without a comparer every pair would compare equal and every entry
    // would match, so the texts themselves are compared instead.
    const bool bPlain = pSection->GetSectionSort() == nullptr;
    std::wstring sMinePlain;
    // Only a text containing a percent sign goes through tStripMarkup; the others are compared as
    // they stand, which spares a converted copy for each.
    if (bPlain)
        sMinePlain = std::wcschr(sMine, L'%') ? tStripMarkup(sMine) : std::wstring(sMine);
    for (const wxString& sText : asTexts)
    {
        if (sText.empty())
            continue;
        const wchar_t* s = sText.wc_str();
        if (bPlain)
        {
            if (std::wcschr(s, L'%') ? tStripMarkup(s) == sMinePlain : sMinePlain == s)
                return true;
        }
        else if (pSection->CmpLemmaSignsSS(s, sMine) == 0)
            return true;
    }
    return false;
}

void tFindTEMatches(tcDocument* pDoc, tcLanguage* pSection, const wchar_t* sLemma, tcLanguage* pOther,
                    std::vector<tcEntry*>& apOut)
{
    if (!pDoc || !pSection || !pOther)
        return;
    std::vector<wxString> asTexts;
    const int nEntries = pOther->GetNumEntries();
    for (int i = 0; i < nEntries; ++i)
    {
        tcEntry* pEntry = pOther->GetEntry(i);
        if (!pEntry)
            continue;
        // Texts left from the previous entry would make this one match by mistake.
        asTexts.clear();
        FindAllTEs(pDoc, pOther, pEntry, asTexts);
        if (tIsTEMatch(pSection, sLemma, asTexts))
            apOut.push_back(pEntry);
    }
}
