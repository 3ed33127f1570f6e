/*
 * Carries out one numbered stress-test action on the running program, drawing windows, entries,
 * texts and commands with std::rand. tStressTestPerformAction maps the number to a helper, a UI
 * command or a call on the frame, and hands numbers without a case to the self-test edit actions.
 * Section actions take one more step: a tcMonkeySection is built for the call, fills its action
 * list and runs the entry whose ID matches. The helpers share the application's current document,
 * its section records and the open windows, which an action may change or close, so they are
 * looked up afresh for each action. An action that lacks a frame, window or selected entry it
 * needs is skipped without an error.
 */
#include "selftest/vkStressTestSystem.h"
#include "selftest/vkSelfTestActions.h"

#include "commands/vkController.h"
#include "commands/vkDocController.h"
#include "corpus/Corpus.h"
#include "corpus/DlgCorpSearch.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "model/vkNodeSet.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkUser.h"
#include "settings/vkOptions.h"
#include "panels/Section_FilterPanel.h"
#include "section/Section.h"
#include "services/vkCommandDescMenus.h"
#include "services/vkLoadGuards.h"
#include "services/vkTestData.h"
#include "services/vkFrameFace.h"
#include "services/vkWindowList.h"
#include "tree/Edit.h"
#include "tree/LemmaTree.h"

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <cstdlib>
#include <memory>
#include <set>


// The frame's selected section window wins; failing that, a random window among those registered
// as type 0 is drawn. The result is null without a frame, without such a window or when the cast
// fails, so callers test it before use.
CSection* GetSectionWindowForAction()
{
    tcDebugInfo di("GetSectionWindowForAction");
    tiFrameFace* pFrame = tFrameFace();
    if (!pFrame)
        return nullptr;
    if (CSection* p = pFrame->GetSelectedSectionWindow())
        return p;
    // The count must be tested before the draw below, because a modulo by zero is undefined.
    const uint32_t n = tGetNumWQWindowsOfType(0);
    if (n == 0)
        return nullptr;
    return dynamic_cast<CSection*>(tGetWQWindowOfType(static_cast<uint32_t>(std::rand()) % n, 0));
}

// Flattens a menu into its usable commands by recursion. Records are appended and the vector is
// never cleared, so one vector can gather several menus. A menu holding an enabled Copy, a
// separator and a submenu with an enabled A and a disabled B adds two records, Copy and A.
void GetMenuCommandActions(wxMenuBase* pMenu, std::vector<tsStressTestAction>& aRecords)
{
    if (!pMenu)
        return;
    for (size_t i = 0; i < pMenu->GetMenuItemCount(); ++i)
    {
        wxMenuItem* pItem = pMenu->FindItemByPosition(i);
        if (!pItem || pItem->IsSeparator())
            continue;
        // A submenu adds its items but no record of its own. This test precedes the enabled test,
        // so the submenu item's own enabled state does not decide whether its contents are
        // gathered.
        if (pItem->GetSubMenu())
        {
            GetMenuCommandActions(pItem->GetSubMenu(), aRecords);
            continue;
        }
        if (!pItem->IsEnabled())
            continue;
        aRecords.push_back(tsStressTestAction{pItem->GetId(), pItem->GetItemLabelText(), 1, false});
    }
}

// ---- section tester ---------------------------------------------------------------

namespace
{
// Lets a plain callable serve as an action object, so that the action list can run member
// functions of tcMonkeySection next to the ready-made control actions.
class tcActionFuncC0 : public tcActionFunc
{
public:
    explicit tcActionFuncC0(std::function<void()> fn) { m_afn.push_back(std::move(fn)); }
    void DoAction() override
    {
        for (auto& fn : m_afn)
            fn();
    }

private:
    std::vector<std::function<void()>> m_afn;
};

// Besides letters, the set holds the characters that XML and quoting treat specially, so the quick
// search is also fed text that would upset careless escaping.
const wchar_t s_sQuickSearchSet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz<>'\"= &;,.`";

// Accepts a null window, so a lookup result can be passed on untested, as tDeleteEntry does. The
// flag decides: a window not marked as showing a language gives null even if its language pointer
// is set.
tcLanguage* tWindowLanguage(CSection* pWindow)
{
    if (!pWindow || !pWindow->m_bIsLanguage)
        return nullptr;
    return pWindow->m_pLanguage;
}
}

tcMonkeySection::tcMonkeySection(tcDocument* pDoc, CSection* pWindow) : m_pDoc(pDoc), m_pWindow(pWindow) { Init(); }

// The first argument of each AddAction is the number DoMonkeySectionAction looks up, and it must
// agree with the case labels that lead to tSectionAction: 4 to 8, 11 and 12. The lambdas capture
// this, so the actions work only while this very object lives; a copy would still act on the
// original. Without a document or window the list stays empty.
void tcMonkeySection::Init()
{
    if (!m_pDoc || !m_pWindow)
        return;
    tcActionList& a = m_ActionList;
    a.AddAction(11, 1, "MONKEY_NEWENTRY", "tcMonkeySection::NewEntry", new tcActionFuncC0([this] { NewEntry(); }));
    a.AddAction(12, 1, "MONKEY_NEWENTRY_COMPLEX", "tcMonkeySection::NewEntryComplex",
                new tcActionFuncC0([this] { NewEntryComplex(); }));
    a.AddAction(8, 1, "MONKEY_SECTION_DELETE_MULTI", "tcMonkeySection::DeleteMulti",
                new tcActionFuncC0([this] { DeleteMulti(); }));
    a.AddAction(4, 1, "MONKEY_SECTION_SELECTENTRY", "tcAction_wxListCtrlRandomSelect",
                new tcAction_wxListCtrlRandomSelect(m_pWindow, ID_SECTION_ENTRYLIST));
    a.AddAction(5, 1, "MONKEY_SECTION_QUICKSEARCH", "tcActionRandomText",
                new tcActionRandomText(m_pWindow, ID_SECTION_QUICKSEARCH, 0, 5, s_sQuickSearchSet));
    a.AddAction(6, 1, "MONKEY_SECTION_MRU", "tcAction_wxListCtrlRandomSelect",
                new tcAction_wxListCtrlRandomSelect(m_pWindow, ID_SECTION_MRULIST));
    // A window without this control gets no action 7, and a request for 7 then finds nothing and
    // is ignored.
    if (m_pWindow->FindWindow(ID_SECTION_BILINGUALREFS))
        a.AddAction(7, 1, "MONKEY_SECTION_BILINGUALREFS", "tcAction_wxListCtrlRandomSelect",
                    new tcAction_wxListCtrlRandomSelect(m_pWindow, ID_SECTION_BILINGUALREFS));
}

void tcMonkeySection::DoMonkeySectionAction(unsigned int nId)
{
    if (!m_pWindow)
        return;
    tcAction* p = m_ActionList.GetActionByID(nId);
    if (p && p->m_pAction)
        p->m_pAction->DoAction();
}

// Logs the name before testing, so the log shows the attempt even when it is given up. Callers
// must ask this first: the methods behind it use the window's language without another null test.
bool tcMonkeySection::Guard(const char* sName)
{
    tcLog::LogStr(sName, true);
    return m_pWindow && m_pDoc && tWindowLanguage(m_pWindow);
}

// Relies on Guard having succeeded, since the language is dereferenced untested; the short-circuit
// in the callers keeps that order.
bool tcMonkeySection::BelowEntryLimit()
{
    unsigned int nLimit = tGetOptions()->GetInt(L"/StressTest", L"MaxEntries", 200000);
    // Settings of 0, 1 and 2 all end as 2, so even a zero setting lets a section grow to two
    // entries: with one child 1 < 2 still allows another, with two it stops.
    if (nLimit < 3)
        nLimit = 2;
    return tWindowLanguage(m_pWindow)->GetNumChildren() < nLimit;
}

void tcMonkeySection::NewEntry()
{
    if (!Guard("NewEntry") || !BelowEntryLimit())
        return;
    std::wstring sText = tGenFakeWord();
    // The values 0 to 14 make 15 cases in 100. Such a text gets up to 19 further words, one a
    // line, and each of these has a 5 in 100 chance of appearing three times in a row, which
    // exercises duplicates. With n = 2 and the second word tripled, the text has 1 + 1 + 3 = 5
    // lines.
    if (std::rand() % 100 <= 14)
    {
        const int n = std::rand() % 20;
        for (int i = 0; i < n; ++i)
        {
            const std::wstring w = tGenFakeWord();
            sText += L"\n" + w;
            if (std::rand() % 100 <= 4)
                sText += L"\n" + w + L"\n" + w;
        }
    }
    m_pWindow->EntryNew(sText);
}

// Creates one entry through the window and then takes whatever entry the window reports as
// selected for the one to log. If nothing is selected the method ends without its log line.
void tcMonkeySection::NewEntryComplex()
{
    if (!Guard("NewEntryComplex") || !BelowEntryLimit())
        return;
    m_pWindow->EntryNew(tGenFakeWord());
    tcEntry* pEntry = m_pWindow->GetSelectedEntry();
    if (!pEntry)
        return;
    tcNode* pLang = tWindowLanguage(m_pWindow);
    // The section number is the language's position under its parent. A missing parent and a
    // failed search are both logged as 0, so a 0 in the log does not prove that it was the first
    // section.
    int nSection = pLang && pLang->GetParent() ? pLang->GetParent()->FindIndex(pLang) : 0;
    if (nSection < 0)
        nSection = 0;
    const wchar_t* sLemma = pEntry->GetLemmaSign();
    vkLog(L"[NEWENTRY_COMPLEX:Section=%d,EntryID=%d[ptr=%s][%s]", nSection, static_cast<int>(pEntry->GetID()),
          tPointerToStringHex(pEntry).c_str(), sLemma ? sLemma : L"");
}

// Draws all its victims before deleting the first, because each deletion changes the number and
// positions of the children the draws depend on.
void tcMonkeySection::DeleteMulti()
{
    if (!Guard("DeleteMulti"))
        return;
    tcLanguage* pLang = tWindowLanguage(m_pWindow);
    const unsigned int nEntries = pLang->GetNumChildren();
    if (nEntries == 0)
        return;
    // Gives 1 to 4 draws, capped by the number of entries: a draw of 4 in a section of 2 becomes
    // 2. Draws may repeat, so this is an upper bound on the deletions; positions 7, 2, 7 and 9
    // delete three entries.
    const unsigned int nCount = std::min<unsigned int>(static_cast<unsigned>(std::rand() % 4 + 1), nEntries);
    tcNodeSet live;
    std::set<tcNode*> drawn;
    for (unsigned int i = 0; i < nCount; ++i)
    {
        tcNode* p = pLang->GetChild(static_cast<int>(static_cast<unsigned>(std::rand()) % nEntries));
        live.AddNode(p);
        drawn.insert(p);
    }
    // The set iterates by address, not in the order of drawing, so the order of deletion can
    // differ between two runs that draw the same positions.
    for (tcNode* p : drawn)
    {
        // The addresses in drawn say nothing about whether a node still exists after the deletions
        // before it. The node set is asked first, and the pointer is used only if it is still
        // listed.
        if (!live.NodeInSet(p))
            continue;
        tcLog::LogStr(std::string("DeleteMulti:Calling EntryDelete"), true);
        m_pWindow->EntryDelete(static_cast<tcEntry*>(p), true);
        tcLog::LogStr(std::string("DeleteMulti:Calling EntryDelete:Done"), true);
    }
}

// ---- the tick's own actions -------------------------------------------------------

namespace
{
// w and n of SELECTENTRY and DELETEENTRY: the selected window, else a random
// registered one; null unless a section window with a valid section record.
CSection* tPickWindow(int& n)
{
    tiFrameFace* pFrame = tFrameFace();
    CSection* w = pFrame ? pFrame->GetSelectedSectionWindow() : nullptr;
    // The selected section goes with the selected window. In the fallback below, n is replaced by
    // the position of the window drawn from the registry.
    n = g_App.nSelectedSection;
    if (!w)
    {
        const uint32_t nWindows = tGetNumWQWindows();
        if (nWindows == 0)
            return nullptr;
        n = static_cast<int>(static_cast<unsigned>(std::rand()) % nWindows);
        CWQWindow* p = tGetWQWindow(static_cast<uint32_t>(n));
        // The draw covers windows of every type, so it may hit one that is not a section window.
        // The action is then skipped rather than drawn again.
        if (!p || p->GetWindowType() != 0)
            return nullptr;
        w = dynamic_cast<CSection*>(p);
    }
    // Callers index g_App.aSections with n unchecked; this range test is what makes that valid
    // whenever a window is returned.
    if (!w || n < 0 || n >= static_cast<int>(g_App.aSections.size()))
        return nullptr;
    return w;
}

// Needs the window and n as tPickWindow returned them. Both addresses are printed so that a window
// and a record that have drifted apart show up in the log; a null record counts as 0 entries.
void tLogSectionLine(const wchar_t* sWhat, int n, CSection* w)
{
    tcLanguage* pRecord = g_App.aSections[static_cast<size_t>(n)].pLanguage;
    vkLog(L"MONKEY: %s: nWin %d [section %s should equal %s]", sWhat, n, tPointerToStringHex(w->m_pLanguage).c_str(),
          tPointerToStringHex(pRecord).c_str());
    vkLog(L"MONKEY: %s: NumEntries %d", sWhat, pRecord ? static_cast<int>(pRecord->GetNumChildren()) : 0);
}

// Draws the entry from the section record but selects it in the window by ID, so the two need not
// hold the same language for the attempt to be made.
void tSelectEntry()
{
    int n = -1;
    CSection* w = tPickWindow(n);
    if (!w)
        return;
    if (!tWindowLanguage(w))
    {
        // A window in its XML mode lists element nodes, not entries of a language.
        const int c = static_cast<int>(w->m_apSorted.size());
        // Only a random position is logged in this mode; no node is selected.
        if (c > 0)
            vkLog(L"MONKEY: XMLMODE SELECT: %d/%d", static_cast<int>(static_cast<unsigned>(std::rand()) % c), c);
        return;
    }
    tLogSectionLine(L"SELECT", n, w);
    tcLanguage* pRecord = g_App.aSections[static_cast<size_t>(n)].pLanguage;
    if (!pRecord || pRecord->GetNumChildren() == 0)
        return;
    tcNode* pEntry = pRecord->GetChild(static_cast<int>(static_cast<unsigned>(std::rand()) % pRecord->GetNumChildren()));
    if (pEntry)
        w->SetSelectedEntry(pEntry->GetID(), false);
    // The selection is read back rather than assumed, so the log shows what the window really
    // selected, which may be nothing.
    tcEntry* pSel = w->GetSelectedEntry();
    vkLog(L"MONKEY: SELECT: %s ID=%d [%s]", pSel && pSel->GetLemmaSign() ? pSel->GetLemmaSign() : L"NULL",
          pSel ? static_cast<int>(pSel->GetID()) : 0, tPointerToStringHex(pSel).c_str());
}

// Selects a random entry and deletes the one the window then reports as selected, not the one
// drawn. The closing log line is written on all paths, so it marks the end of the attempt and not
// a successful deletion.
void tDeleteEntry()
{
    int n = -1;
    CSection* w = tPickWindow(n);
    tcLanguage* pLang = tWindowLanguage(w);
    // A language here implies that tPickWindow returned a window, and with it that n is a valid
    // index; the code inside depends on both.
    if (pLang && pLang->GetNumChildren() > 0)
    {
        tLogSectionLine(L"DELETE", n, w);
        tcLanguage* pRecord = g_App.aSections[static_cast<size_t>(n)].pLanguage;
        // The record's section may have no entries although the window's has.
        if (pRecord && pRecord->GetNumChildren() > 0)
        {
            const int i = static_cast<int>(static_cast<unsigned>(std::rand()) % pRecord->GetNumChildren());
            vkLog(L"MONKEY: DELETE: SelectEntry %d", i);
            tcNode* pEntry = pRecord->GetChild(i);
            vkLog(L"MONKEY: DELETE: SelectEntry ID %d", pEntry ? static_cast<int>(pEntry->GetID()) : 0);
            if (pEntry)
            {
                w->SetSelectedEntry(pEntry->GetID(), false);
                if (tcEntry* pSel = w->GetSelectedEntry())
                {
                    vkLog(L"MONKEY: DELETE: %s %d [%s]", pSel->GetLemmaSign() ? pSel->GetLemmaSign() : L"",
                          static_cast<int>(pSel->GetID()), tPointerToStringHex(pSel).c_str());
                    w->EntryDelete(pSel, true);
                }
            }
        }
    }
    tcLog::LogStr(std::string("MONKEY: DELETE: DONE"), true);
}

// Acts on all section windows of the current document instead of a single one. Windows with a
// language are sent the ID of the first or last child, so with 5 entries the last is index 4; an
// empty language is left alone. The others step through their own list with EntryFirst or
// EntryLast.
void tSelectFirstOrLast(bool bLast)
{
    for (uint32_t i = 0; i < tGetNumWQWindows(); ++i)
    {
        CWQWindow* p = tGetWQWindow(i);
        CSection* w = p && p->GetWindowType() == 0 ? dynamic_cast<CSection*>(p) : nullptr;
        if (!w || w->GetDocument() != g_App.GetCurrentDoc())
            continue;
        if (tcLanguage* pLang = tWindowLanguage(w))
        {
            const unsigned int nEntries = pLang->GetNumChildren();
            if (nEntries > 0)
                w->SetSelectedEntry(pLang->GetChild(bLast ? static_cast<int>(nEntries) - 1 : 0)->GetID(), false);
        }
        else if (bLast)
            w->EntryLast();
        else
            w->EntryFirst();
    }
}

void tSelectSubElement(bool bDelete)
{
    CSection* w = GetSectionWindowForAction();
    tcEntry* e = w ? w->GetSelectedEntry() : nullptr;
    if (!e)
        return;
    std::vector<tcNode*> apNodes;
    e->GetAllDescendants(apNodes);
    if (apNodes.size() < 2)
        return;
    // Deleting leaves out index 0, the first node of the list. With 5 nodes the draw is 1 + (0 to
    // 3), so 1 to 4, while mere selection draws 0 to 4. The size test above keeps the modulo size
    // - 1 from being zero.
    const size_t i = bDelete ? 1 + static_cast<unsigned>(std::rand()) % (apNodes.size() - 1)
                             : static_cast<unsigned>(std::rand()) % apNodes.size();
    // If the selection is refused the key must not be sent, since it would act on whatever the
    // tree had selected before.
    if (!w->SetNodeSelection(e, apNodes[i], 0, true, true) || !bDelete)
        return;
    if (wxWindow* pTree = static_cast<wxWindow*>(w->m_pTree))
    {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = WXK_DELETE;
        key.SetEventObject(pTree);
        // As with a real key press, a key-down that nobody takes becomes a
        // character event, and the tree acts on the character.
        if (!pTree->GetEventHandler()->ProcessEvent(key))
        {
            wxKeyEvent ch(key);
            ch.SetEventType(wxEVT_CHAR);
            ch.m_uniChar = WXK_DELETE;
            pTree->GetEventHandler()->ProcessEvent(ch);
        }
    }
}

// Needs g_aMenuCommandActions to be filled beforehand; with an empty list nothing happens. After
// the command is issued, the function keeps the program's events moving for a while, so that work
// the command queues can run while ctx still names the command.
void tMenuCommand()
{
    if (g_aMenuCommandActions.empty())
        return;
    const tsStressTestAction& a =
        g_aMenuCommandActions[static_cast<unsigned>(std::rand()) % g_aMenuCommandActions.size()];
    vkLog(L"MenuCommand:%s", a.name.wc_str());
    tcDebugContext ctx((L"MenuCommand_" + a.name.ToStdWstring()).c_str());
    tPostUICommand(a.id);
    tcLog::LogStr(std::string("Done; do pseudo-sleep{"), true);
    tiFrameFace* pFrame = tFrameFace();
    // Twenty rounds with a sleep of 10 ms each last at least 200 ms. Each round runs pending
    // events, yields and sends idle events, because handlers may wait for any of the three.
    for (int i = 0; i < 20; ++i)
    {
        tcDebugInfo di("StressTestMenuCommandLoop");
        vkLogN(L"(procevts)");
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
        wxMilliSleep(10);
        vkLogN(L"(yield)");
        // wxSafeYield disables user input to the program's other windows while it dispatches
        // events; the frame passed here stays enabled.
        if (pFrame)
            wxSafeYield(pFrame->GetFrame(), false);
        vkLog(L"(idle)");
        if (pFrame)
        {
            // The main loop does not get to idle while this function runs, so idle handlers of the
            // frame and its children are called by hand.
            wxIdleEvent idle;
            pFrame->GetFrame()->SendIdleEvents(idle);
        }
    }
    tcLog::LogStr(std::string("}Done"), true);
}

void tUsersToggleExport()
{
    tcDocument* pDoc = g_App.GetCurrentDoc();
    tcUserManager* pUsers = pDoc ? pDoc->GetUserManager() : nullptr;
    if (!pUsers || pUsers->GetNumActiveUsers() == 0)
        return;
    tcUser* u = pUsers->GetActiveUser(static_cast<unsigned>(std::rand()) % pUsers->GetNumActiveUsers());
    if (!u)
        return;
    // A toggle: a second hit on the same user restores the former state.
    if (u->HasPrivilege(400))
        u->RemovePrivilege(400);
    else
        u->SetPrivilege(400);
    // Either branch changes the user data, so both marks are set in any case, even if two toggles
    // cancel out.
    pDoc->SetDirty();
    pDoc->m_bUsersChanged = true;
}

void tSetZeroId()
{
    CSection* w = GetSectionWindowForAction();
    tcEntry* e = w ? w->GetSelectedEntry() : nullptr;
    if (!e)
        return;
    std::vector<tcNode*> apNodes;
    e->GetAllDescendants(apNodes);
    tcNode* p = apNodes[static_cast<unsigned>(std::rand()) % apNodes.size()];
    // A draw that lands on a node without an element changes nothing, and no second draw is made.
    if (p->GetElement())
        p->SetID(0);
}

// Half the time one of the search words, else 1 to 15 lower-case letters.
std::wstring tRandomSearchText()
{
    static const wchar_t* const s_asWords[] = {L"dog", L"the",  L"a",   L"hello", L"eat",
                                               L"ice-cream", L"1998", L"frog", L"man", L"yellow"};
    if (std::rand() % 10 <= 4)
        return s_asWords[std::rand() % 10];
    const int n = std::rand() % 15;
    std::wstring s;
    // The loop includes n itself, so n = 0 still gives one letter and n = 14 gives 15; the text is
    // never empty.
    for (int i = 0; i <= n; ++i)
        s += static_cast<wchar_t>(L'a' + std::rand() % 26);
    return s;
}

void tSearch(bool bCorpus)
{
    CSection* w = GetSectionWindowForAction();
    if (!w)
        return;
    // The page handlers are called directly with an empty event in place of a user's click. In
    // both branches the handler runs before the search is started.
    wxCommandEvent event;
    if (bCorpus)
    {
        w->OnNotebookPage5(event);
        w->DoCorpusSearch(tRandomSearchText());
    }
    else
    {
        w->OnNotebookPage2(event);
        w->DoSearch(tRandomSearchText(), false);
    }
}

// The position of the window's language among its document's sections; 0
// when it has none or the document does not list it.
int tWindowSectionIndex(CSection* w)
{
    tcDocument* pDoc = w ? w->GetDocument() : nullptr;
    if (!pDoc || !w->m_pLanguage)
        return 0;
    // Sections are compared by address, so another section with the same content is not mistaken
    // for the window's own.
    for (int i = 0; i < pDoc->GetNumSections(); ++i)
        if (pDoc->GetSection(i) == w->m_pLanguage)
            return i;
    return 0;
}

// Walks the selected entry's attributes and flips one random list item in each attribute that
// qualifies, so a single call can make several edits.
void tF2Attr()
{
    CSection* w = GetSectionWindowForAction();
    tcEntry* e = w ? w->GetSelectedEntry() : nullptr;
    if (!e)
        return;
    tcNodeSet live;
    live.AddNode(e);
    // The count is read again each round: an edit may change the entry.
    for (unsigned k = 0; k < e->GetNumAttributes(); ++k)
    {
        if (!live.NodeInSet(e))
        {
            tcLog::LogStr(std::string("WARNING: MONKEY_F2ATTR: Entry dangling while iterating attributes"), true);
            return;
        }
        tcElement* pElement = e->GetElement();
        tcAttribute* a = pElement ? pElement->GetAttribute(static_cast<int>(k)) : nullptr;
        // Besides picking out the one attribute type, this ensures a list with at least one item,
        // which the modulo below needs.
        if (!a || a->GetType() != ATTR_LISTN || !a->GetList() || a->GetList()->GetNumItems() == 0)
            continue;
        tcAttrList* pList = a->GetList();
        const unsigned nItem = pList->GetItemID(static_cast<unsigned>(std::rand()) % pList->GetNumItems());
        // The last argument is the opposite of the present state: an item the entry has is taken
        // away, one it lacks is added.
        w->DoEdit_SetMultiListItem(e, e, a, nItem, !e->HasAttributeListID(a, nItem));
    }
}

void tFilterUnapply()
{
    tcLog::LogStr(std::string("FILTER:Unapply filter"), true);
    CSection* w = GetSectionWindowForAction();
    tcDocument* pDoc = w ? w->GetDocument() : nullptr;
    // The left-to-right order matters: a document implies a window, so w may be used after the
    // first test. Without an applied filter for the window's section there is nothing to undo, and
    // only the two log lines remain.
    if (pDoc && w->FilterPage() && pDoc->GetCurrentFilter(tWindowSectionIndex(w)))
    {
        wxCommandEvent event;
        w->FilterPage()->OnUnapply(event);
        w->OnNotebookPage4(event);
    }
    tcLog::LogStr(std::string("FILTER:Done unapply filter"), true);
}

void tCorpusRemoveFile()
{
    CSection* w = GetSectionWindowForAction();
    CCorpus* pCorpus = w ? w->Corpus() : nullptr;
    if (!pCorpus)
        return;
    // The lock spans the count, the draw and the removal, so the index drawn from n still fits
    // when it is used. A return added before Unlock would leave the corpus locked.
    pCorpus->Lock();
    const unsigned n = pCorpus->GetNumTexts();
    if (n > 0)
    {
        const int i = static_cast<int>(static_cast<unsigned>(std::rand()) % n);
        vkLog(L"CORPUS:Remove %d[NumTexts %d]", i, static_cast<int>(n));
        pCorpus->RemoveTextByIndex(i);
        tcLog::LogStr(std::string("CORPUS:Removed"), true);
        // Saving follows the removal so that the document receives the reduced corpus, and only
        // then is it marked as changed. An empty corpus skips both.
        pCorpus->SaveToDocument();
        if (tcDocument* pDoc = g_App.GetCurrentDoc())
            pDoc->SetDirty();
    }
    pCorpus->Unlock();
}

void tToggleAutoSearch()
{
    CSection* w = GetSectionWindowForAction();
    // The corpus and its search page are separate conditions; without either one, the setting
    // stays as it is.
    if (w && w->Corpus() && w->CorpusSearchPage())
        w->CorpusSearchPage()->SetAutoSearch(!w->CorpusSearchPage()->GetAutoSearch());
}

// TREEVIEW_RIGHTCLICK (bTree) and NODE_EDITMENU: one command of a node's
// context menu, as a right click would offer it.
void tNodeMenuCommand(bool bTree)
{
    CSection* w = GetSectionWindowForAction();
    tcEntry* e = w ? w->GetSelectedEntry() : nullptr;
    if (!e)
        return;
    std::vector<tcNode*> apNodes;
    e->GetAllDescendants(apNodes);
    if (apNodes.size() < 2)
        return;
    tcNode* pNode = apNodes[static_cast<unsigned>(std::rand()) % apNodes.size()];
    // The selection must succeed first, because the tree variant reads its edit object from the
    // item now selected in the tree.
    if (!w->SetNodeSelection(e, pNode, 0, true, true))
        return;
    CEdit* pEdit = nullptr;
    if (!bTree)
        pEdit = tCreateEditForNode(w->GetDocument(), pNode);
    else if (w->m_pTree)
    {
        const wxTreeItemId item = w->m_pTree->GetSelection();
        if (item.IsOk())
            pEdit = dynamic_cast<CEdit*>(w->m_pTree->GetItemData(item));
    }
    // Ownership differs by source. Item data belongs to the tree control and must not be deleted
    // here, while an object made by tCreateEditForNode is freed at the end of the function. The
    // owner is declared at this level so that the object outlives DoNodeCommand below.
    std::unique_ptr<CEdit> owned(bTree ? nullptr : pEdit);
    if (!pEdit)
        return;
    tcNode* pEditNode = pEdit->GetNode();
    // The node must be the entry itself or lie inside it. This is settled by address before the
    // node's class is read, so a pointer from an outdated tree item is reported without being
    // dereferenced.
    if (!pEditNode ||
        (pEditNode != e && !e->FindDescendantByMemoryAddress(reinterpret_cast<long>(pEditNode))))
    {
        vkLogVisibleWarning(L"NODE_EDITMENU: INVALID NODE IN THE TREE VIEW");
        return;
    }
    if (pEditNode->GetClassType() == NODE_ERROR || !w->m_pTree)
        return;
    wxMenu menu;
    {
        // The handler is a local object, so it has to leave the tree's handler chain before this
        // block ends. PopEventHandler gets false because it must not delete an object on the
        // stack.
        tcEvtHandlerTest handler;
        w->m_pTree->PushEventHandler(&handler);
        pEdit->SetTree(w->m_pTree);
        pEdit->PrepareContextMenu(&menu, &handler);
        w->m_pTree->PopEventHandler(false);
    }
    std::vector<tsStressTestAction> aCommands;
    // Separators and disabled items are dropped, so the draw covers only commands a user could
    // choose. An empty result ends the action before the modulo.
    GetMenuCommandActions(&menu, aCommands);
    if (aCommands.empty())
        return;
    const unsigned i = static_cast<unsigned>(std::rand()) % aCommands.size();
    vkLog(L"[DO:NodeEditMenuCmd:Section=%d,EntryID=%d,NodeID=%d,%d,%d,%s]", tWindowSectionIndex(w),
          static_cast<int>(e->GetID()), static_cast<int>(pEditNode->GetID()), static_cast<int>(i), aCommands[i].id,
          aCommands[i].name.wc_str());
    CController* pController = tController();
    // The menu is never shown: the chosen ID goes straight to the current document's controller.
    // Without a controller the log line above is the only trace.
    if (CDocController* pDocController = pController ? pController->GetDocController(g_App.GetCurrentDoc()) : nullptr)
        pDocController->DoNodeCommand(pEdit, aCommands[i].id);
}

void tStyles()
{
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
        return;
    const int nSet = pDoc->GetCurrentStyleSet();
    // The index is checked against both ends before use, so a document without a valid current
    // style set ends the action quietly.
    tcStyles* pStyles = nSet >= 0 && nSet < pDoc->GetNumStyleSets() ? pDoc->GetStyleSet(nSet) : nullptr;
    tcStyleElement* st = pStyles ? pStyles->FindElementStyleByID(4) : nullptr;
    if (!st)
        return;
    static const wchar_t* const s_asColours[] = {L"FFFFFF", L"FFE0E0", L"E0FFE0", L"E0E0FF"};
    std::wstring sColour;
    // Values 0 to 3 pick a fixed colour and 4 mixes one, so about one call in five gets a mixed
    // colour. Each channel lies between 236 and 255: draws of 0, 19 and 5 give 255, 236 and 250,
    // written as ffecfa.
    const int c = std::rand() % 5;
    if (c < 4)
        sColour = s_asColours[c];
    else
    {
        const int r = 255 - std::rand() % 20;
        const int g = 255 - std::rand() % 20;
        const int b = 255 - std::rand() % 20;
        sColour = tStrFormat(L"%02x%02x%02x", r, g, b);
    }
    // The colour is set before tStyleChanged is called, so that whatever reacts to the call finds
    // the new value.
    st->SetColourB(sColour.c_str());
    tcLog::LogStr(std::string("Call tStyleChanged"), true);
    tStyleChanged(pDoc, st, true);
    vkLog(L"Call tStyleChanged: Done");
}

// An unchanged entry that is checked out here must read back from the
// store as it stands in memory.
void tCheckedOutNotChanged()
{
    tcDocument* pDoc = g_App.GetCurrentDoc();
    tcIO* pIO = g_App.GetCurrentIO();
    if (!pDoc || !pIO || !(GetIOFlags(pIO) & IOFLAG_NETWORK))
        return;
    for (int s = 0; s < pDoc->GetNumSections(); ++s)
    {
        tcNode* pSection = pDoc->GetSection(s);
        if (!pSection)
            continue;
        for (unsigned k = 0; k < pSection->GetNumChildren(); ++k)
        {
            tcNode* p = pSection->GetChild(static_cast<int>(k));
            if (!p || !p->IsKindOfClass(NODE_ENTRY))
                continue;
            tcEntry* pEntry = static_cast<tcEntry*>(p);
            // Entries with unsaved changes are passed over: they may rightly differ from the
            // store, and restoring them would put those changes at risk.
            if (pEntry->HasChanged())
                continue;
            tcCheckout status;
            // This preset stands if GetCheckoutStatus writes no status, and the entry is then
            // treated as checked out here.
            status.m_nStatus = CHECKOUT_CHECKEDOUTSELF;
            pIO->GetCheckoutStatus(pEntry, status, true);
            if (status.m_nStatus != CHECKOUT_CHECKEDOUTSELF)
                continue;
            // The text must be taken before Restore, which works on the same entry; afterwards
            // there would be nothing left to compare with. A difference is only reported, and the
            // entry is not put back to its former state.
            const std::wstring sBefore = pEntry->GenerateXML(true, true, true);
            pIO->Restore(pEntry);
            if (pEntry->GenerateXML(true, true, true) != sBefore)
                vkLogVisibleWarning(L"ERROR: Entry checked out and modified but not dirty! [%d] [%s]",
                                    static_cast<int>(pEntry->GetID()),
                                    pEntry->GetLemmaSign() ? pEntry->GetLemmaSign() : L"");
        }
    }
}

// The tester lives just for this call, which is long enough for the callables in its list, since
// the action runs before it goes out of scope.
void tSectionAction(int nId)
{
    CSection* w = GetSectionWindowForAction();
    if (!w)
        return;
    tcMonkeySection tester(g_App.GetCurrentDoc(), w);
    tester.DoMonkeySectionAction(static_cast<unsigned>(nId));
}

// A false answer is logged and otherwise ignored, so a number that no code handles does not stop
// the stress test.
void tSeam(int nId)
{
    if (!tPerformSelfTestEditAction(nId))
        vkLog(L"MONKEY: action %d not available in this build", nId);
}
}

// The valid numbers are 0 to 78; others are ignored without a log line. The frame is fetched once
// and may be null, so each case that uses it tests it.
void tStressTestPerformAction(int nId)
{
    if (nId < 0 || nId > 78)
        return;
    tiFrameFace* pFrame = tFrameFace();
    switch (nId)
    {
    case 0:
        tRequestLoadAll(nullptr, false, nullptr, nullptr);
        break;
    case 1:
        tPostUICommand(26202);
        break;
    case 2:
        tPostUICommand(26204);
        break;
    case 3:
        tSelectEntry();
        break;
    case 4: case 5: case 6: case 7: case 8: case 11: case 12:
        tSectionAction(nId);
        break;
    case 9:
        tSelectFirstOrLast(false);
        break;
    case 10:
        tSelectFirstOrLast(true);
        break;
    case 13:
        tDeleteEntry();
        break;
    case 14:
        if (CSection* w = GetSectionWindowForAction())
            w->LemmaToggleIncomplete();
        break;
    // These numbers do nothing on purpose of the switch: without their own labels they would fall
    // to the default and be passed on to tSeam.
    case 19: case 20: case 31: case 34: case 35: case 37: case 38: case 39:
        break;
    // The window found is discarded and nothing is done to it, though the lookup may still consume
    // a random number when no window is selected.
    case 32: case 33:
        GetSectionWindowForAction();
        break;
    case 25:
        tSelectSubElement(false);
        break;
    case 26:
        tSelectSubElement(true);
        break;
    case 27:
        if (pFrame)
            pFrame->Save();
        break;
    // Saving comes first so that the close does not meet changes it would have to ask about.
    case 28:
        if (pFrame)
        {
            pFrame->Save();
            pFrame->TryCloseCurrentDocument();
        }
        break;
    case 29:
        tQueueScriptedActions();
        break;
    case 30:
        if (pFrame)
        {
            pFrame->Save();
            pFrame->TryCloseCurrentDocument();
            // At once, not later: a tick in between would find no document
            // and open a new one, which the close would then ask about.
            // The frame itself is destroyed only when the program is idle.
            pFrame->CloseApplication();
        }
        break;
    case 40:
        if (CSection* w = GetSectionWindowForAction())
            w->SetRealtimeFilterCheck(!w->m_bRealtimeFilterCheck, false);
        break;
    case 41:
        tSearch(false);
        break;
    case 47:
        tSearch(true);
        break;
    case 51:
        tMenuCommand();
        break;
    case 56:
        if (pFrame)
            pFrame->CloseOpenDialogs();
        break;
    // This case and the next three test the window state first, so a repeated number leaves the
    // frame as it is.
    case 57:
        if (pFrame && !pFrame->GetFrame()->IsMaximized())
            pFrame->GetFrame()->Maximize(true);
        break;
    case 58:
        if (pFrame && pFrame->GetFrame()->IsMaximized())
            pFrame->GetFrame()->Maximize(false);
        break;
    case 59:
        if (pFrame && !pFrame->GetFrame()->IsIconized())
            pFrame->GetFrame()->Iconize(true);
        break;
    case 60:
        if (pFrame && pFrame->GetFrame()->IsIconized())
            pFrame->GetFrame()->Iconize(false);
        break;
    case 67:
        tPostUICommand(26071);
        break;
    case 71:
        // Gives whole seconds from 2000 to 119000 ms; a draw of 43 gives 45000. Nothing sleeps
        // here: only the length is stored and the watch restarted, so the interface stays
        // responsive.
        g_nStressTestWaitMs = (std::rand() % 118) * 1000 + 2000;
        g_StressTestWaitWatch.Start(0);
        break;
    case 23:
        tF2Attr();
        break;
    case 36:
        tFilterUnapply();
        break;
    case 49:
        tCorpusRemoveFile();
        break;
    case 50:
        tToggleAutoSearch();
        break;
    // 68 takes the edit object from the tree's selected item and 70 makes a fresh one for the
    // node; the rest of the path is shared.
    case 68:
        tNodeMenuCommand(true);
        break;
    case 70:
        tNodeMenuCommand(false);
        break;
    case 72:
        tStyles();
        break;
    case 76:
        tCheckedOutNotChanged();
        break;
    case 74:
        tSetZeroId();
        break;
    case 75:
        tUsersToggleExport();
        break;
    // Numbers in range without a label, such as 15, 42 or 78, end here.
    default:
        tSeam(nId);
        break;
    }
}
