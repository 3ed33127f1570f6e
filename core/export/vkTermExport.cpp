/*
 * Lays out termbase entries in two ways on top of the base formatted exporter. tcTermExport
 * renders the same entry once per table cell and steers what appears by rewriting the exclusion
 * lists in m_Options before each WriteCell, so those lists are state shared with the base class
 * and are put back at the end. tcTermbaseExport decides per sorted record between the whole
 * article and a one-line reference from a synonym to the main term. That line styles its text with
 * copies of the set's styles, which tRunModifier may let a script change while the gCurrent
 * globals point at the node being written.
 */
#include "export/vkTermExport.h"

#include "export/vkOutputGenerator.h"
#include "export/vkSortedEntry.h"
#include "export/vkStyleModifier.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "model/vkNodeActions.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkMasking.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSpecialType.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkLuaCurrent.h"

#include <wx/stream.h>

#include <algorithm>
#include <memory>

namespace
{
template <class T>
bool tIn(const std::vector<T*>& a, const T* p)
{
    return std::find(a.begin(), a.end(), p) != a.end();
}

// The details row starts from the user's own exclusions, which may already hold the item; this
// keeps it from being listed twice.
template <class T>
void tAddOnce(std::vector<T*>& a, T* p)
{
    if (!tIn(a, p))
        a.push_back(p);
}

// The element types a cell's lists are built from: all but the document
// root and the language section, in schema order.
std::vector<tcElement*> tContentElements(tcDocument* pDoc)
{
    std::vector<tcElement*> a;
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    // Without a document or a schema the loop does not run and the list is empty.
    for (unsigned i = 0; pDTD && i < pDTD->GetNumElements(); ++i)
    {
        tcElement* pElement = pDTD->GetElement(int(i));
        if (pElement && !tIsSpecialElement(pElement->GetID()))
            a.push_back(pElement);
    }
    return a;
}

// Null when there is no document or the current style set index is out of range; WriteSynonymLine
// then works with default-constructed styles.
tcStyles* tCurrentStylesOf(tcDocument* pDoc)
{
    if (!pDoc)
        return nullptr;
    const int n = pDoc->GetCurrentStyleSet();
    return n >= 0 && n < pDoc->GetNumStyleSets() ? pDoc->GetStyleSet(n) : nullptr;
}

// Runs the style's modifier on the copy with the Lua-visible current
// objects set for the node, and puts them back afterwards. pValAttr names
// the term attribute in the warning of a failed run (none for the entry
// style); pStyleAttribute is what the script sees as the styled attribute.
void tRunModifier(tcDocument* pDoc, tcStyle* pStyleInSet, tcStyle* pCopy, tcEntry* pEntry, tcNode* pNode,
                  tcAttribute* pStyleAttribute, bool bNamesAttribute, tcAttribute* pValAttr, bool bNoLuaTransforms)
{
    if (!pStyleInSet || !tStyleModifierMayRun(pDoc, pStyleInSet, bNoLuaTransforms))
        return;
    // The handle belongs to the style in the set; the copy takes it over.
    pCopy->m_sCompiledHandle = tStyleModifierCompile(pStyleInSet);
    // These three globals are saved because a run may happen while an outer caller has its own
    // current objects set. gCurrentStyleAttribute is not saved: it is null again after a run,
    // either cleared below or, for the entry style, because the caller passed null.
    tcEntry* pOldEntry = gCurrentEntry;
    tcNode* pOldNode = gCurrentNode;
    tcStyle* pOldStyle = gCurrentStyle;
    gCurrentEntry = pEntry;
    gCurrentNode = pNode;
    gCurrentStyle = pCopy;
    gCurrentStyleAttribute = pStyleAttribute;
    if (tStyleModifierRun(pDoc, pCopy) != 0)
    {
        // A failed run only logs a warning; the copy is still used for output, in whatever state
        // the script left it.
        const tcElement* e = gCurrentNode ? gCurrentNode->GetElement() : nullptr;
        const std::wstring sElement = tStrOrEmpty(e ? e->GetName() : nullptr);
        if (bNamesAttribute)
            vkLogVisibleWarning(L"[SmartStyle]%s::%s", sElement.c_str(),
                                tStrOrEmpty(pValAttr ? pValAttr->GetName() : nullptr).c_str());
        else
            vkLogVisibleWarning(L"[SmartStyle]%s", sElement.c_str());
    }
    gCurrentEntry = pOldEntry;
    gCurrentNode = pOldNode;
    gCurrentStyle = pOldStyle;
    if (bNamesAttribute)
        gCurrentStyleAttribute = nullptr;
}

// Erases each two-character "%n" in place and resumes at the same index, where the following text
// has moved to. In "a%nb%n" the first match is at 1, leaving "ab%n"; the next is at 2, leaving
// "ab".
void tRemoveLineBreaks(std::wstring& s)
{
    for (size_t i = s.find(L"%n"); i != std::wstring::npos; i = s.find(L"%n", i))
        s.erase(i, 2);
}

void tWriteStr(tcOutputGenerator* pGenerator, const std::wstring& s)
{
    pGenerator->WriteStr(s.c_str(), static_cast<unsigned int>(s.size()));
}
}

// tcTermExport -----------------------------------------------------------------

tcTermExport::tcTermExport()
{
    tcBorder& border = m_TableStyle.TableBorder();
    border.SetWidth(1.0f);
    border.SetColour(L"000000");
    border.SetBorderStyle(BORDER_SOLID);
    border.SetPadding(2.0f);
}

tcTermExport::~tcTermExport() = default;

void tcTermExport::InitFormattedExporter(tcDocument* pDoc)
{
    tcDebugInfo debugInfo("InitFormattedExporter");
    tcExportFormatted::InitFormattedExporter(pDoc);
    // Cleared before the null check, so binding to no document leaves no columns and WriteArticle
    // falls back to the plain layout.
    m_apTermAttrs.clear();
    if (pDoc)
        tFindSpecialAttributes(pDoc, SPECIAL_TERM_TERM, m_apTermAttrs);
}

void tcTermExport::WriteEntriesPre()
{
    // Counted even when no table is opened, so that WriteEntriesPost can always count down and
    // WriteArticle can tell a section from a single entry.
    ++m_nTableDepth;
    if (!m_apTermAttrs.empty() && m_pGenerator)
        m_pGenerator->TableB(&m_TableStyle, static_cast<unsigned int>(m_apTermAttrs.size()));
}

void tcTermExport::WriteEntriesPost()
{
    if (m_nTableDepth > 0)
        --m_nTableDepth;
    if (!m_apTermAttrs.empty() && m_pGenerator)
        m_pGenerator->TableE(&m_TableStyle);
}

void tcTermExport::WriteCell(tcEntry* pEntry, unsigned uColSpan)
{
    if (m_pGenerator)
        m_pGenerator->ColB(nullptr, uColSpan, 1);
    // The qualified call is essential: the override in this class calls WriteCell, so an
    // unqualified call would recurse. What the base writes here depends on the exclusion lists the
    // caller has just set.
    tcExportFormatted::WriteArticle(pEntry);
    if (m_pGenerator)
        m_pGenerator->ColE(nullptr);
}

void tcTermExport::WriteArticle(tcEntry* pEntry)
{
    tcDebugInfo debugInfo("WriteArticle");
    if (!pEntry)
        return;
    // A preview writes single entries without SetLanguage: the term list
    // comes with the binding.
    if (!m_pDoc)
        InitFormattedExporter(tGetNodeDoc(pEntry));
    if (m_apTermAttrs.empty() || !m_pGenerator)
    {
        tcExportFormatted::WriteArticle(pEntry);
        return;
    }
    const unsigned n = static_cast<unsigned>(m_apTermAttrs.size());
    // Depth 0 means that no WriteEntriesPre is open, so this entry has to bring its own table; the
    // matching WriteEntriesPost is at the end.
    const bool bOwnTable = m_nTableDepth == 0;
    if (bOwnTable)
        WriteEntriesPre();
    // References to the live option lists, so each change below takes effect in the next
    // WriteCell. The copies that follow keep the user's lists. The early returns above come before
    // any change, so they have nothing to restore.
    std::vector<tcAttribute*>& apAttrs = m_Options.apExclude;
    std::vector<tcElement*>& apElems = m_Options.apExcludeElem;
    const std::vector<tcAttribute*> apSavedAttrs = apAttrs;
    const std::vector<tcElement*> apSavedElems = apElems;
    const std::vector<tcElement*> apContent = tContentElements(m_pDoc);

    // Terms: each cell shows only its term (and the entry element's frame).
    m_pGenerator->RowB(nullptr, 0);
    for (unsigned v = 0; v < n; ++v)
    {
        // Rebuilt from empty for each column, so the user's exclusions do not apply in this row
        // and a term column is never blanked by them.
        apAttrs.clear();
        apElems.clear();
        for (tcElement* pElement : apContent)
        {
            // The entry element stays even though its attributes are excluded, since the terms lie
            // inside it. An element without this column's term attribute is excluded as a whole.
            // With two term attributes, column 0 excludes the second one and column 1 the first.
            bool bKeep = pElement->GetID() == tcEntry::ELEMENTID;
            for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
            {
                tcAttribute* pAttr = pElement->GetAttribute(int(a));
                if (pAttr == m_apTermAttrs[v])
                    bKeep = true;
                else
                    apAttrs.push_back(pAttr);
            }
            if (!bKeep)
                apElems.push_back(pElement);
        }
        WriteCell(pEntry, 1);
    }
    m_pGenerator->RowE(nullptr);

    // Details: the rest of the element that carries the term, with the
    // user's exclusions still in force.
    m_pGenerator->RowB(nullptr, 0);
    for (unsigned v = 0; v < n; ++v)
    {
        // Each column starts again from the user's lists; otherwise the exclusions of column 0
        // would carry over into column 1.
        apAttrs = apSavedAttrs;
        apElems = apSavedElems;
        for (tcElement* pElement : apContent)
        {
            bool bFound = false;
            for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
            {
                tcAttribute* pAttr = pElement->GetAttribute(int(a));
                // The reverse of the term row: the term itself is hidden here because the row
                // above shows it, and the entry's attributes because they get a row of their own.
                // Elements with neither are dropped whole.
                if (pAttr == m_apTermAttrs[v] || pElement->GetID() == tcEntry::ELEMENTID)
                {
                    tAddOnce(apAttrs, pAttr);
                    bFound = true;
                }
            }
            if (!bFound)
                tAddOnce(apElems, pElement);
        }
        WriteCell(pEntry, 1);
    }
    m_pGenerator->RowE(nullptr);

    // The entry's own attributes, across all columns, when any is shown.
    std::vector<tcAttribute*> apEntryAttrs;
    tcDTD* pDTD = m_pDoc ? m_pDoc->GetDTD() : nullptr;
    tcElement* pEntryElement = pDTD ? pDTD->GetElementByID(tcEntry::ELEMENTID) : nullptr;
    tcStyles* pStyles = tCurrentStylesOf(m_pDoc);
    for (unsigned a = 0; pEntryElement && a < pEntryElement->GetNumAttributes(); ++a)
    {
        tcAttribute* pAttr = pEntryElement->GetAttribute(int(a));
        // Tested against the saved copy, because apAttrs holds the last detail cell's list by now.
        if (!tIn(apSavedAttrs, pAttr) && tIsAttributeVisible(pAttr, pStyles))
            apEntryAttrs.push_back(pAttr);
    }
    if (!apEntryAttrs.empty())
    {
        apAttrs.clear();
        apElems.clear();
        for (tcElement* pElement : apContent)
        {
            if (pElement->GetID() != tcEntry::ELEMENTID)
            {
                apElems.push_back(pElement);
                continue;
            }
            // Attributes that the user excluded or the styles hide are missing from apEntryAttrs,
            // so they land in the exclusion list again.
            for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
                if (!tIn(apEntryAttrs, pElement->GetAttribute(int(a))))
                    apAttrs.push_back(pElement->GetAttribute(int(a)));
        }
        m_pGenerator->RowB(nullptr, 1);
        // A single cell spans the table: with three term attributes its span is 3.
        WriteCell(pEntry, n);
        m_pGenerator->RowE(nullptr);
    }

    if (bOwnTable)
        WriteEntriesPost();
    // The next entry takes its saved copies from these lists, so leaving the last cell's lists in
    // place would pass them on as the user's choice.
    apAttrs = apSavedAttrs;
    apElems = apSavedElems;
}

// tcTermbaseExport -------------------------------------------------------------

tcTermbaseExport::tcTermbaseExport() = default;

tcTermbaseExport::~tcTermbaseExport() = default;

void tcTermbaseExport::WriteEntrySorted(tcEntry* pEntry, tcSortedEntry* pRecord)
{
    tcDebugInfo debugInfo("WriteEntrySorted");
    if (!pEntry)
        return;
    // The result is dropped, so the call matters only for its effect on the record. Keep it ahead
    // of the reads of pValNode here and pValAttr in WriteSynonymLine.
    if (pRecord)
        pRecord->GetValAttr();
    tcNode* pValNode = pRecord ? pRecord->pValNode : nullptr;
    if (!pRecord || !m_bSynonymsAsXRefs || !pValNode || !pValNode->GetElement())
    {
        WriteArticle(pEntry);
        return;
    }
    // The main term is the first node in the entry with the same element type as the sorted term.
    // If an entry holds "car" and then "automobile" in such elements, the record for "car" gets
    // the whole article and the one for "automobile" gets the line "automobile → car".
    tcNode* pMain = tGetFirstNodeOfTypeInTree(pEntry, pValNode->GetElement());
    if (!pMain || pMain == pValNode)
    {
        WriteArticle(pEntry);
        return;
    }
    WriteSynonymLine(pEntry, pRecord, pMain);
}

// Expects a non-null record and a pMain that has an element, which WriteEntrySorted has checked.
void tcTermbaseExport::WriteSynonymLine(tcEntry* pEntry, tcSortedEntry* pRecord, tcNode* pMain)
{
    if (!m_pDoc)
        InitFormattedExporter(tGetNodeDoc(pEntry));
    if (!m_pGenerator)
        return;
    const bool bRTL = m_pLanguage && (m_pLanguage->GetAttributeIByID(2) & LANG_RTL) != 0;
    m_pGenerator->ArticleBegin(bRTL);
    tcStyles* pStyles = tCurrentStylesOf(m_pDoc);
    if (!IsShownUnderMasks(pEntry, pStyles))
    {
        // The article is already open, so even a hidden entry must close it before leaving.
        m_pGenerator->ArticleEnd();
        return;
    }
    if (pEntry->IsIncomplete() && m_Options.bIncompleteMarker && m_pGenerator->m_pStream)
        m_pGenerator->m_pStream->Write("? ", 2);
    tcAttribute* pValAttr = pRecord->pValAttr;
    const bool bNoLua = m_Options.bNoLuaTransforms;

    tcStyleElement* pEntryInSet = pStyles ? pStyles->FindElementStyle(pEntry->GetElement()) : nullptr;
    // A copy, so that what a script changes for this entry does not leak into the style set and
    // the entries after it.
    tcStyleElement entryStyle = pEntryInSet ? *pEntryInSet : tcStyleElement();
    tRunModifier(m_pDoc, pEntryInSet, &entryStyle, pEntry, pEntry, nullptr, false, nullptr, bNoLua);
    StyleBegin(&entryStyle, bRTL ? -1 : 0);

    tcStyleElement* pTermInSet = pStyles ? pStyles->FindElementStyle(pMain->GetElement()) : nullptr;
    tcStyleElement termStyle = pTermInSet ? *pTermInSet : tcStyleElement();
    tRunModifier(m_pDoc, pTermInSet, &termStyle, pEntry, pMain, nullptr, true, pValAttr, bNoLua);

    tcStyleAttribute* pAttrInSet =
        pStyles && pValAttr ? pStyles->FindAttributeStyle(pMain->GetElement(), pValAttr) : nullptr;
    tcStyleAttribute attrStyle = pAttrInSet ? *pAttrInSet : tcStyleAttribute();
    // By the end of this call all three modifiers have run, so the stripping below also catches
    // breaks that a script put into the term and attribute texts. The entry style's texts are left
    // as they are.
    tRunModifier(m_pDoc, pAttrInSet, &attrStyle, pEntry, pMain, pValAttr, true, pValAttr, bNoLua);

    // The line must not break.
    tRemoveLineBreaks(termStyle.sBeforeI);
    tRemoveLineBreaks(termStyle.sBeforeO);
    tRemoveLineBreaks(attrStyle.sBeforeI);
    tRemoveLineBreaks(attrStyle.sBeforeO);
    tRemoveLineBreaks(termStyle.sAfterI);
    tRemoveLineBreaks(termStyle.sAfterO);
    tRemoveLineBreaks(attrStyle.sAfterI);
    tRemoveLineBreaks(attrStyle.sAfterO);

    // The attribute style nests inside the term style and must be closed first. The same two
    // copies serve both halves of the line, so the modifiers run once though the styles are opened
    // twice.
    StyleBegin(&termStyle, 0);
    StyleBegin(&attrStyle, 0);
    std::wstring sSynonym;
    if (pRecord->GetValS(sSynonym))
        tWriteStr(m_pGenerator, sSynonym);
    StyleEnd(&attrStyle);
    StyleEnd(&termStyle);

    tWriteStr(m_pGenerator, m_sReferenceArrow);

    // The link opens after the arrow and covers only the main term with its styles, not the
    // synonym.
    if (m_Options.bHyperlink)
        m_pGenerator->BeginHyperlink(pEntry, m_Options.bUnderlineLinks, nullptr);
    StyleBegin(&termStyle, 0);
    StyleBegin(&attrStyle, 0);
    const std::wstring sMain = pValAttr ? pMain->GetAttributeDeprecatedAsString(pValAttr, nullptr) : std::wstring();
    tWriteStr(m_pGenerator, sMain);
    StyleEnd(&attrStyle);
    StyleEnd(&termStyle);
    if (m_Options.bHyperlink)
        m_pGenerator->EndHyperlink();
    StyleEnd(&entryStyle);
    m_pGenerator->ArticleEnd();
}
