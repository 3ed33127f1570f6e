/*
 * Runs random monkey steps on the current document: adding cross-references, deleting something a
 * cross-reference points at, and exporting in several formats. The steps take the document from
 * g_App or the section from GetSectionWindowForAction, and end quietly when what they need is
 * absent. Test_AddRef and DeleteReferenced ask tRequestModify before touching an entry and finish
 * by rebuilding the section's reference cache. The export steps request loading first and then
 * write fixed file names below g_sStressTestExportPath, so a later export of the same kind goes to
 * the same path.
 */
#include "selftest/vkSelfTestActions.h"
#include "selftest/vkStressTestSystem.h"

#include "commands/vkDocController.h"
#include "export/vkExportHTML.h"
#include "export/vkExportLists.h"
#include "export/vkExportRTF.h"
#include "export/vkExportText.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "io/vkExportOptions.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEntity.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkReference.h"
#include "model/vkStyleSetHelpers.h"
#include "services/vkModifyGate.h"
#include "section/Section.h"
#include "services/vkLoadGuards.h"
#include "services/vkFrameFace.h"

#include <cstdlib>

namespace
{
// Yields null for a missing window and for one that does not show a language section, so a
// non-null result also tells the caller that w may be dereferenced.
tcLanguage* tShownSection(CSection* w) { return w && w->m_bIsLanguage ? w->m_pLanguage : nullptr; }

// Sets the section's rebuild flag before asking for the rebuild. Null is accepted, so callers can
// pass the result of tGetNodeLanguage unchecked.
void tRebuildCache(tcLanguage* pSection, bool bForce)
{
    if (!pSection)
        return;
    pSection->m_bRebuildRefCache = true;
    pSection->RebuildRefCache(bForce);
}
}

std::wstring tStressTestExportFile(const wchar_t* sName) { return tPathCombineW(g_sStressTestExportPath, sName); }

// Draws a reference type ID for a new link, with 0 as the fallback. Draws 0 to 10 out of 0 to 99
// give 0 outright, which is 11 in 100; otherwise the DTD's types are drawn by index, and a missing
// DTD, an empty type list or a null type also ends in 0.
unsigned tRandomRefType(tcDocument* pDoc)
{
    if (std::rand() % 100 <= 10)
        return 0;
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    if (!pDTD || pDTD->GetNumCrossRefTypes() == 0)
        return 0;
    tcRefType* p = pDTD->GetCrossRefTypeByIndex(static_cast<int>(tMonkeyRandIndex(pDTD->GetNumCrossRefTypes())));
    return p ? static_cast<unsigned>(p->GetID()) : 0;
}

// Fills a references node while it is still detached, with one to three random targets from the
// same section, and attaches it to the selected entry at the end. With nMode 1 a target can also
// get links to its senses. Until AddChildOrdered succeeds the node belongs to this function, which
// deletes it on the failing paths.
void Test_AddRef(int nMode)
{
    tcDebugInfo di("Test_AddRef");
    tcLog::LogStr(std::string("Test_AddRef"), true);
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
        return;
    CSection* w = GetSectionWindowForAction();
    tcLanguage* pSection = tShownSection(w);
    tcEntry* e = pSection ? w->GetSelectedEntry() : nullptr;
    if (!e)
        return;
    // Permission is asked before the allocation, so a refusal leaves nothing to free.
    if (!tRequestModify(e, false))
    {
        tcLog::LogStr(std::string("!ReqModify:ADDREF:MAINENTRY"), true);
        return;
    }
    tcNode* pNew = pDoc->AllocateElementByID(NODE_REFERENCES, true, false);
    auto* r = dynamic_cast<tcReferences*>(pNew);
    if (!r)
    {
        // An element type 6 of another class would be no references node.
        delete pNew;
        return;
    }
    vkLog(L"MONKEY:ADD_XREF_FROM_ENTRY:%d", static_cast<int>(r->GetID()));
    // Draws 15 to 99 fill the node, 85 in 100. Otherwise, or when the section has no children, the
    // entry receives a references node without targets.
    if (std::rand() % 100 > 14 && pSection->GetNumChildren() > 0)
    {
        const int nRounds = std::rand() % 3 + 1;
        for (int i = 0; i < nRounds; ++i)
        {
            auto* t = static_cast<tcEntry*>(pSection->GetChild(static_cast<int>(tMonkeyRandIndex(pSection->GetNumChildren()))));
            // A target that cannot be loaded costs its round and is not replaced: three rounds
            // with one refusal add two targets at most.
            if (!tRequestLoadSafe(t))
            {
                tcLog::LogStr(std::string("ADDREF:Failed to load potential target entry - skipping"), true);
                continue;
            }
            r->AddRefEntry(t, tRandomRefType(pDoc));
            vkLog(L"MONKEY: XREFTO: %s", tPointerToStringHex(t).c_str());
            if (nMode != 1)
                continue;
            tcLog::LogStr(std::string("REFSENSE"), true);
            std::vector<tcNode*> apSenses;
            for (const tcAttributeDesc& desc : pSection->m_aSenseDesc)
                if (pDoc->GetDTD() && pDoc->GetDTD()->GetElementByID(desc.idElement))
                    t->FindDescendantsOfElementType(desc.idElement, apSenses);
            if (apSenses.empty())
                continue;
            const int nSenses = std::rand() % 3 + 1;
            for (int j = 0; j < nSenses; ++j)
            {
                tcNode* s = apSenses[tMonkeyRandIndex(apSenses.size())];
                vkLog(L"AddRefSense/Node:%d", static_cast<int>(s->GetID()));
                r->AddRefSense(t->GetID(), s->GetID(), tRandomRefType(pDoc));
                tcLog::LogStr(std::string("AddRefSense/Node_Done"), true);
            }
        }
    }
    // A negative result means the tree did not take the node, so it is still owned here and must
    // be freed.
    if (e->AddChildOrdered(r) < 0)
    {
        delete r;
        return;
    }
    tRebuildCache(tGetNodeLanguage(r), false);
}

// Deletes the target of an existing cross-reference: a whole entry when bEntry is set, otherwise a
// single sense node below its entry. Candidates are gathered over the whole dictionary first, then
// one is drawn and permission is asked for its entry.
void DeleteReferenced(bool bEntry)
{
    vkLog(L"DeleteReferenced:%s", bEntry ? L"ENTRY" : L"NODE");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    tcNode* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    if (!pRoot)
        return;
    std::vector<tcNode*> apRefs;
    pRoot->FindDescendantsOfClassKind(NODE_REFERENCES, apRefs);
    std::vector<tcEntry*> apTargets;
    std::vector<unsigned> aSenses;
    for (tcNode* p : apRefs)
    {
        auto* pRefs = static_cast<tcReferences*>(p);
        for (unsigned i = 0; i < pRefs->GetNumRefEntries(); ++i)
        {
            tcEntry* pTarget = pRefs->GetRefEntry(static_cast<int>(i));
            if (!pTarget)
                continue;
            // Duplicates stay in the list, so an entry that three of ten links point at is drawn
            // with a chance of 3 in 10.
            apTargets.push_back(pTarget);
            if (bEntry)
                continue;
            const unsigned idTarget = pRefs->GetRefEntryID(static_cast<int>(i));
            for (int n = 0; n < pRefs->GetNumRefSenses(idTarget); ++n)
                aSenses.push_back(pRefs->GetRefSenseID(idTarget, n));
        }
    }
    tcEntry* pEntry = nullptr;
    tcNode* pSense = nullptr;
    if (bEntry)
    {
        if (apTargets.empty())
            return;
        pEntry = apTargets[tMonkeyRandIndex(apTargets.size())];
    }
    else
    {
        if (aSenses.empty())
            return;
        // The list holds IDs, not pointers, so the sense has to be looked up in the tree; an ID
        // that finds nothing ends the step.
        pSense = pRoot->FindDescendantByID(aSenses[tMonkeyRandIndex(aSenses.size())]);
        pEntry = pSense ? tEntryOf(pSense) : nullptr;
        if (!pEntry)
            return;
    }
    if (!pEntry->GetParent())
        tAssert(__FILE__, __LINE__, "pEntry->GetParent()!=NULL");
    if (!tRequestModify(pEntry, false))
        return;
    // Fetched while pEntry still exists, because the cache rebuild at the end needs the section
    // after the entry may be gone.
    tcLanguage* pSection = tGetNodeLanguage(pEntry);
    if (bEntry)
    {
        if (tSoftAssert(pSection != nullptr, __FILE__, __LINE__, "pSection!=NULL"))
            return;
        const int nSection = pSection->GetParent() ? pSection->GetParent()->FindIndex(pSection) : -1;
        vkLog(L"DelEntry[Section=%d,x%s]", nSection, tPointerToStringHex(pSection).c_str());
        const wchar_t* sLemma = pEntry->GetLemmaSign();
        vkLog(L"DelEntry:Section->EntryDelete:%d:%s", static_cast<int>(pEntry->GetID()), sLemma ? sLemma : L"(null)");
        tiFrameFace* pFrame = tFrameFace();
        if (CSection* w = pFrame ? pFrame->GetSectionWindow(pSection) : nullptr)
            w->EntryDelete(pEntry, true);
        tcLog::LogStr(std::string("DelEntry:Done"), true);
    }
    else
    {
        tcLog::LogStr(std::string("DelEntry:DeleteNode"), true);
        Helper_DeleteTreeFromDoc(pDoc, pSense, pEntry);
        tcLog::LogStr(std::string("DelEntry:DeleteNode:Done"), true);
    }
    pDoc->SetDirty();
    tRebuildCache(pSection, true);
}

// Gives the listed switches an even chance (0 to 49 out of 0 to 99 means on) and logs the outcome,
// which lets a failing export be matched to its options. One std::rand call is used per row, so
// adding a row shifts the later draws of a seeded run.
void RandomizeExportOptions(SExportOptions& o)
{
    tcDebugInfo di("RandomizeExportOptions");
    const std::pair<const wchar_t*, bool*> aFlags[] = {
        {L"bNoIdExport", &o.bNoIdExport},
        {L"bUseFilter", &o.bUseFilter},
        {L"bIncludeIncomplete", &o.bIncludeIncomplete},
        {L"bNotes", &o.bNotes},
        {L"bTimestamps", &o.bTimestamps},
        {L"bUsernames", &o.bUsernames},
        {L"bHyperlink", &o.bHyperlink},
        {L"bIncompleteMarker", &o.bIncompleteMarker},
        {L"bFrequency", &o.bFrequency},
        {L"bExpandTildes", &o.bExpandTildes},
        {L"bEntities", &o.bEntities},
        {L"bNoTransforms", &o.bNoTransforms},
        {L"bShowAll", &o.bShowAll},
        {L"bUnderlineLinks", &o.bUnderlineLinks},
        {L"bClickToSelect", &o.bClickToSelect},
        {L"bPerAttributeClickToSelect", &o.bPerAttributeClickToSelect},
        {L"bShowFileNameForSounds", &o.bShowFileNameForSounds},
        {L"bIncludeTextNodes", &o.bIncludeTextNodes},
    };
    for (const auto& flag : aFlags)
    {
        *flag.second = std::rand() % 100 < 50;
        vkLog(L"%s:%s", flag.first, *flag.second ? L"Y" : L"N");
    }
}

void ExportXML()
{
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
        return;
    // Loading comes before the path test, so it is exercised even when no export folder is set and
    // nothing is written.
    tRequestLoadAll(nullptr, false, nullptr, nullptr);
    if (!g_sStressTestExportPath.empty())
        Test_ExportXML(pDoc, tStressTestExportFile(L"MonkeyDelmeTestExport.xml").c_str());
}

void ExportHTML(bool bRTF)
{
    CSection* w = GetSectionWindowForAction();
    tcLanguage* pSection = tShownSection(w);
    if (!pSection)
        return;
    tRequestLoadAll(pSection, false, nullptr, nullptr);
    if (g_sStressTestExportPath.empty())
        return;
    if (bRTF)
        Test_ExportRTF(w->GetDocument(), pSection, tStressTestExportFile(L"MonkeyDelmeTestExport.rtf").c_str());
    else
        Test_ExportHTML(w->GetDocument(), pSection, tStressTestExportFile(L"MonkeyDelmeTestExport.html").c_str());
}

void ExportText()
{
    tcDebugInfo di("ExportText");
    tcLog::LogStr(std::string("ExportText"), true);
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
        return;
    tRequestLoadAll(nullptr, false, nullptr, nullptr);
    SExportOptions options;
    RandomizeExportOptions(options);
    // An index outside the existing style sets becomes a null pointer: with two sets, 0 and 1
    // select one, while -1 and 2 give null.
    const int nStyles = pDoc->GetCurrentStyleSet();
    tcStyles* pStyles =
        nStyles >= 0 && nStyles < pDoc->GetNumStyleSets() ? pDoc->GetStyleSet(nStyles) : nullptr;
    tcLog::LogStr(std::string("DoExport"), true);
    tExportTextFile(pDoc, tStressTestExportFile(L"MonkeyDelmeTestExport.txt"), pStyles, options);
    tcLog::LogStr(std::string("DoExportDone"), true);
}

namespace
{
// Shared body of ExportIndex and ExportLemmaSigns, which differ in the log name, the file name and
// whether a random sort attribute is chosen.
void tExportLemmaSignList(const char* sName, const wchar_t* sFile, bool bSortAttribute)
{
    tcDebugInfo di(sName);
    tcLog::LogStr(std::string(sName), true);
    CSection* w = GetSectionWindowForAction();
    tcLanguage* pSection = tShownSection(w);
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pSection || !pDoc)
        return;
    tRequestLoadAll(nullptr, false, nullptr, nullptr);
    SExportOptions options;
    RandomizeExportOptions(options);
    if (bSortAttribute && pDoc->GetDTD())
    {
        tcDTD* pDTD = pDoc->GetDTD();
        std::vector<std::pair<tcElement*, tcAttribute*>> aAttrs;
        for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
        {
            tcElement* pElement = pDTD->GetElement(static_cast<int>(i));
            if (!pElement || tIsSpecialElement(pElement->GetID()))
                continue;
            for (unsigned j = 0; j < pElement->GetNumAttributes(); ++j)
                if (tcAttribute* a = pElement->GetAttribute(static_cast<int>(j)))
                    aAttrs.emplace_back(pElement, a);
        }
        if (!aAttrs.empty())
        {
            // The draw runs over attributes, not elements, so an element with six attributes comes
            // up six times as often as one with a single attribute.
            auto [pElement, pAttr] = aAttrs[tMonkeyRandIndex(aAttrs.size())];
            options.pAttrSortBy = pAttr;
            vkLog(L"RANDOM SORTBY ATTRIBUTE = %s:%s", pElement->GetName() ? pElement->GetName() : L"",
                  pAttr->GetName() ? pAttr->GetName() : L"");
        }
    }
    tcLog::LogStr(std::string("DoExport"), true);
    vkExportLemmaSigns(pSection, tStressTestExportFile(sFile).c_str(), options);
    tcLog::LogStr(std::string("DoExportDone"), true);
}
}

void ExportIndex() { tExportLemmaSignList("ExportIndex", L"MonkeyDelmeTestExportIndex.txt", true); }

void ExportLemmaSigns()
{
    tExportLemmaSignList("ExportLemmaSigns", L"MonkeyDelmeTestExportLemmaSigns.txt", false);
}
