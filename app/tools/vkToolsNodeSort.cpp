// The node sort tool: re-orders sibling nodes of one element type inside
// every entry by an attribute, a node query or both.
#include "tools/vkTools.h"

#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "io/vkIO.h"
#include "foundation/vkLocalisation.h"
#include "languages/vkSort.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeCmp.h"
#include "model/vkNodeHelpers.h"
#include "model/vkStyleSetHelpers.h"
#include "settings/vkOptions.h"
#include "services/vkSectionFace.h"
#include "services/vkLoadGuards.h"
#include "services/vkMessageBox.h"
#include "services/vkTextInput.h"
#include "services/vkFrameFace.h"
#include "services/vkPrivileges.h"

#include <wx/msgdlg.h>

#include <chrono>
#include <memory>
#include <set>

namespace
{
const wchar_t* const kNodeSortPath = L"/Tool/NodeSort";

// Builds the list of entries for the dialogs, ten to a line, and logs each entry it lists. The set
// is ordered by pointer, so the order has nothing to do with the alphabet or the document.
std::wstring tNodeSortList(tcDocument* pDoc, const std::set<tcEntry*>& aChanged, bool bShort)
{
    std::wstring sList;
    int nInLine = 0, nBreaks = 0;
    for (tcEntry* pEntry : aChanged)
    {
        vkLog(L"WANT TO MAKE CHANGES ON:[%d]%s", static_cast<int>(pEntry->GetID()),
              pEntry->GetLemmaSign() ? pEntry->GetLemmaSign() : L"");
        // The count returns to 0 at each line break, so a new line does not begin with a comma.
        if (nInLine > 0)
            sList += L", ";
        sList += tGetEntryFriendlyString(pDoc, pEntry, 40);
        if (++nInLine == 10)
        {
            sList += L"\n";
            nInLine = 0;
            // The short form stops at the eleventh line break, after 11 x 10 = 110 entries, which
            // keeps the confirmation dialog to a usable size. The break also ends the logging, so
            // the log of a short list stops there as well.
            if (++nBreaks == 11 && bShort)
            {
                sList += L" ... ";
                break;
            }
        }
    }
    return sList;
}
}  // namespace

// Asks for the settings, saves them, builds one sort configuration per section, then runs the same
// sort twice: first dry, to learn which entries would change, and later for real. Everything that
// can stop the tool, from validation to the final confirmation, comes before the second run.
void Tools_NodeSort()
{
    tcDebugInfo debug("Tools_NodeSort");
    vkLog(L"Tools_NodeSort");
    tcDocument* pDoc = tToolDocument();
    if (!pDoc)
        return;
    // With prompting off, the confirmations are skipped and the dry run result goes to the log
    // instead of a dialog.
    const bool bUser = !tPromptNoUserInteraction();
    // The lock is checked only when there is a current IO object; without one the tool goes on.
    if (tcIO* pIO = g_App.GetCurrentIO())
        if (!pIO->CheckDocLock())
        {
            tToolInfo(kToolsLockRefusal);
            return;
        }
    // Re-sorting changes entries: the edit right is asked first.
    if (!tMayEditEntries(pDoc))
    {
        tToolInfo(tToolEditRefusal(pDoc));
        return;
    }

    // The properties are registered with their defaults before being read. The descriptions given
    // here are used again as labels for two of the checkboxes, through tDescription.
    tcOptions* pOptions = tGetOptions();
    pOptions->AddProperty(tTYPE_STRING, kNodeSortPath, L"Element", L"Subentry", L"");
    pOptions->AddProperty(tTYPE_STRING, kNodeSortPath, L"Attribute", L"LemmaSign", L"");
    pOptions->AddProperty(tTYPE_STRING, kNodeSortPath, L"tQuery", L"",
                          L"[Optional] Sort on result of given tQuery run on instances of selected element");
    pOptions->AddProperty(tTYPE_BOOL, kNodeSortPath, L"CurrentSectionOnly", L"true",
                          L"If document has multiple 'sections', apply to current section only (otherwise, apply "
                          L"to all sections)");
    pOptions->AddProperty(tTYPE_BOOL, kNodeSortPath, L"DryRunOnly", L"OFF",
                          L"Dry run only? If this is selected, no changes are made - a list of entries that would "
                          L"have been changed will be shown");
    pOptions->AddProperty(tTYPE_BOOL, kNodeSortPath, L"TagEntries", L"OFF",
                          L"Optionally tag entries for which changes would apply");
    // Falls back to an empty label when the property is not found, since a negative index cannot
    // be passed to GetPropertyVar.
    auto tDescription = [&](const wchar_t* sName) {
        const int n = pOptions->FindPropertyIndex(kNodeSortPath, sName);
        return n >= 0 ? pOptions->GetPropertyVar(static_cast<unsigned>(n)).GetDescription() : std::wstring();
    };

    // The three checkbox controls live on the stack and the fields below hold pointers to them, so
    // they must stay in scope until the results have been read and logged.
    tcControlDescCheckbox current(L"Apply to current 'section' only (if document has multiple 'sections')",
                                  pOptions->GetBool(kNodeSortPath, L"CurrentSectionOnly", true));
    tcControlDescCheckbox dry(tDescription(L"DryRunOnly"), pOptions->GetBool(kNodeSortPath, L"DryRunOnly", false));
    tcControlDescCheckbox tag(tDescription(L"TagEntries"), pOptions->GetBool(kNodeSortPath, L"TagEntries", false));
    // The order of these fields is a contract: the results are read back by position, 0 to 5,
    // after the dialog. A field inserted in the middle shifts every index behind it.
    std::vector<tsTextInputField> aFields;
    aFields.emplace_back(L"Element", pOptions->GetString(kNodeSortPath, L"Element", L"Subentry").ToStdWstring());
    aFields.emplace_back(L"Attribute of this element to sort by (or empty, if you use a tQuery instead)",
                         pOptions->GetString(kNodeSortPath, L"Attribute", L"LemmaSign").ToStdWstring());
    aFields.emplace_back(L"Sort on result of given tQuery run on instances of selected element",
                         pOptions->GetString(kNodeSortPath, L"tQuery", L"").ToStdWstring());
    aFields.emplace_back(&current);
    aFields.emplace_back(&dry);
    aFields.emplace_back(&tag);
    const std::wstring sIcon = g_sDataPath.ToStdWstring() + L"/Images/Menu/SortAscending.png";
    if (!tShowTextInputDialog(tFrameParent(), aFields,
                              L"Enter name of element to sort, and then either an attribute of that element on which "
                              L"to sort, or a tQuery whose result to sort on, or both (as primary/secondary sort "
                              L"order, respectively).",
                              L"Auto-sort elements", std::wstring(), std::wstring(), sIcon))
        return;

    std::wstring sSettings = L"SETTINGS:" + std::wstring(kNodeSortPath);
    // A checkbox field takes its label from its control, a text field from the field itself. The
    // cast holds because the controls in this list are all tcControlDescCheckbox.
    for (const tsTextInputField& f : aFields)
        sSettings += L"\n'" + f.m_sResult + L"' (" +
                     (f.m_pControl ? static_cast<tcControlDescCheckbox*>(f.m_pControl)->m_sLabel : f.m_sLabel) + L")";
    vkLog(L"%s", sSettings.c_str());
    vkLog(L"view->model");
    const std::wstring sElement = aFields[0].m_sResult;
    const std::wstring sAttribute = aFields[1].m_sResult;
    const std::wstring sQuery = aFields[2].m_sResult;
    const bool bCurrentOnly = tStrIsTrueHelper(aFields[3].m_sResult.c_str());
    const bool bDryRun = tStrIsTrueHelper(aFields[4].m_sResult.c_str());
    const bool bTag = tStrIsTrueHelper(aFields[5].m_sResult.c_str());
    vkLog(L"savesettings");
    // Saved before validation, so even a mistyped element name is offered again the next time and
    // can be corrected there.
    pOptions->SetString(kNodeSortPath, L"Element", sElement);
    pOptions->SetString(kNodeSortPath, L"Attribute", sAttribute);
    pOptions->SetString(kNodeSortPath, L"tQuery", sQuery);
    pOptions->SetBool(kNodeSortPath, L"CurrentSectionOnly", bCurrentOnly);
    pOptions->SetBool(kNodeSortPath, L"DryRunOnly", bDryRun);
    pOptions->SetBool(kNodeSortPath, L"TagEntries", bTag);
    vkLog(L"do");

    tcElement* pElement = pDoc->GetDTD()->FindElementByName(sElement);
    if (!pElement)
    {
        tToolInfo(L"Element not found", false);
        return;
    }
    if (tIsSpecialElement(pElement->GetID()))
    {
        vkLogVisibleWarning(L"Can't node-sort 'special' elements, sorry");
        return;
    }
    // ID 4 is the entry element. This tool orders nodes inside entries, so entries themselves are
    // turned away.
    if (pElement->GetID() == 4)
    {
        vkLogVisibleWarning(L"Can't node-sort 'entry' element yet, sorry");
        return;
    }
    // An unknown attribute name counts as no attribute. That is an error only if the query is
    // empty too; with a query given, the sort goes on by the query alone.
    tcAttribute* pAttribute = sAttribute.empty() ? nullptr : pElement->FindAttributeByName(sAttribute.c_str());
    if (!pAttribute && sQuery.empty())
    {
        tToolInfo(L"Warning: Need either a valid attribute, or a tQuery (or both)", false);
        return;
    }
    vkLog(L"NodeSort: %s,%s,%s", sElement.c_str(), sAttribute.c_str(), sQuery.c_str());

    tiFrameFace* pFrame = tFrameFace();
    // Null means no restriction. That covers the unticked box, but also a ticked one when there is
    // no frame or no selected section, in which case all sections are sorted.
    tcNode* pTarget = bCurrentOnly && pFrame ? pFrame->GetSelectedSection() : nullptr;

    tcAutoSortManager manager;
    for (int i = 0; i < pDoc->GetNumSections(); ++i)
    {
        tcNode* pSection = pDoc->GetSection(i);
        if (!pSection || (pTarget && pSection != pTarget))
            continue;
        auto* pConfig = new tcNodeAutoSortConfig;
        // Registered before the comparison is known, so a section without a sort of its own still
        // has a configuration, just an empty one with no comparisons.
        manager.m_mapConfigs[pSection] = pConfig;
        // Each section brings its own sort, so the same element can be ordered by different rules
        // in different sections. The cast requires that sections are tcLanguage nodes.
        tcSort* pCmp = static_cast<tcLanguage*>(pSection)->GetSectionSort();
        if (!pCmp)
            continue;
        // The attribute comparison is added before the query comparison. This follows the dialog
        // text, where the attribute is the primary order and the query the secondary one.
        if (pAttribute)
        {
            auto* p = new tcNodeCmpAttr;
            p->Init(pAttribute, pCmp);
            pConfig->AddElementCmp(pElement, p);
        }
        if (!sQuery.empty())
        {
            auto* p = new tcNodeCmpQuery;
            p->Init(sQuery, pCmp);
            pConfig->AddElementCmp(pElement, p);
        }
    }

    if (bUser && !tToolConfirmDangerous(L"This will re-sort all nodes of the selected element type relative to one "
                                        L"another, based on the value of the selected attribute of that element. (If "
                                        L"values are identical on two adjacent nodes, their current relative ordering "
                                        L"will be preserved.)"))
        return;
    // Entries have to be loaded before the dry run, or the set of changes would cover just part of
    // the document. A result of 0 or less ends the tool with nothing sorted.
    if (tRequestLoadAll() <= 0)
        return;

    std::set<tcEntry*> aChanged;
    {
        tcDebugInfo debugDry("AutoSortDryRun");
        tcAutoSortContext context;
        // The flag true makes this a dry pass: it collects the entries that would change in
        // aChanged without reordering them. The tagging, the lists and the decision to go on all
        // rest on this set.
        context.InitSortContext(&aChanged, true);
        tAutoResortAll(pDoc, &manager, &context);
    }
    if (aChanged.empty())
    {
        tMessageBox(g_LocEngine.FindTranslation("MESSAGE_NOTHING_TO_DO"));
        return;
    }
    // Tagging comes before the dry run exit, so a dry run can still tag the entries it found. It
    // also comes before the last confirmation, so tags stay even if the user then declines.
    if (bTag)
    {
        tcDebugInfo debugTag("AutoSortTagEntries");
        // Collects each window once, so a window with many tagged entries is refreshed a single
        // time, after all its tags are set.
        std::set<tiSectionFace*> aWindows;
        for (tcEntry* pEntry : aChanged)
        {
            // An entry whose section has no open window is not tagged, because the tag is set
            // through the window.
            tiSectionFace* pWindow = pFrame ? pFrame->GetSectionFace(tGetNodeSection(pEntry)) : nullptr;
            if (!pWindow)
                continue;
            pWindow->Tag(pEntry);
            aWindows.insert(pWindow);
        }
        for (tiSectionFace* pWindow : aWindows)
        {
            pWindow->RefreshPreview();
            pWindow->SetRefreshListRows();
        }
    }
    if (bDryRun)
    {
        // The dry run passes false and gets the full list; the confirmation further down uses the
        // short one.
        const std::wstring sText = L"Dry run: This tool would have made changes to the following entries:\n\nEntries: " +
                                   std::to_wstring(aChanged.size()) + L"\n\n" + tNodeSortList(pDoc, aChanged, false);
        if (bUser)
            tToolInfo(sText);
        else
            vkLogVisibleWarning(L"[%s]", sText.c_str());
        return;
    }
    const std::wstring sShort = tNodeSortList(pDoc, aChanged, true);
    if (bUser && !tToolConfirmDangerous(L"Allow this tool to make changes to the following entries?\n\n" + sShort))
        return;

    tcDebugInfo debugApply("AutoSortApply");
    vkLog(L"Apply auto-sort");
    std::set<tcEntry*> aApplied;
    // A fresh context with the dry flag off. It shares the manager with the first pass, so both
    // runs compare nodes by the same rules.
    tcAutoSortContext context;
    context.InitSortContext(&aApplied, false);
    context.m_bMarkChanged = true;
    context.m_bStampChanged = false;
    // A steady clock is not moved by changes to the system time, so the duration cannot come out
    // negative.
    const auto tStart = std::chrono::steady_clock::now();
    tAutoResortAll(pDoc, &manager, &context);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart).count();
    vkLogVisibleWarning(L"AutoResortAll: Took %d ms", static_cast<int>(ms));
}
