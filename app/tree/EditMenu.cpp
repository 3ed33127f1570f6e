// The node part of an entry-tree context menu (CEdit::PrepareMenu): add,
// replace, merge, move, node and element commands, statistics, filters, the
// text candidates of the text commands and the tag commands.
#include "tree/Edit.h"

#include "commands/vkCommandBindings.h"
#include "commands/vkController.h"
#include "commands/vkNodeStats.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkLocalisation.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocInfo.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSpecialType.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"
#include "services/vkEntryHelpers.h"
#include "options/vkFieldLists.h"
#include "settings/vkOptions.h"
#include "services/vkCommandDescMenus.h"
#include "services/vkMenuItems.h"
#include "tree/LemmaTree.h"
#include "services/vkPrivileges.h"

#include <wx/menu.h>
#include <wx/settings.h>

#include <cmath>
#include <cstdio>

// Builds the context menu for the node a CEdit stands on. PrepareMenu appends its sections in a
// fixed order; element nodes in a tree menu also go through PrepareElementSubmenu and
// CollectElementCandidates. Along the way texts are gathered in two parallel member vectors, and
// the last section turns them into text command submenus, so gathering has to come first. Items
// are either plain ones with a window ID, added by tAppendEditItem, or tsCommandDesc records that
// name an interface, a method and its arguments. This function variable, when set, replaces the
// screen-based row count used to split long add lists.
std::function<double()> g_fnEditMenuRowBudget;

// The static is built on the first call, so the table can be filled from other static initialisers
// whatever their order. The reference is writable and shared by all callers. The menu code tests
// its function members before calling them, so an unset one leaves out that part of the menu.
tsEditMenuCalls& tEditMenuCalls()
{
    static tsEditMenuCalls calls;
    return calls;
}

// Three quarters of the screen height divided by the height of one menu row. A height of 1080 with
// rows of 22 gives 810 / 22, about 36.8. The fraction is kept here because the caller subtracts
// from the value before it truncates.
double tMenuRowBudget(int nScreenHeight, int nMenuBarHeight)
{
    // wxSystemSettings::GetMetric returns -1 for a metric the platform does not supply, so a
    // negative height falls back to 22.
    if (nMenuBarHeight < 0)
        nMenuBarHeight = 22;
    // A zero height would make the division infinite, and converting that to long in PrepareMenu
    // is undefined.
    if (nMenuBarHeight == 0)
        nMenuBarHeight = 22;
    return double(nScreenHeight) * 0.75 / double(nMenuBarHeight);
}

double tEditMenuRowBudget()
{
    // A set override bypasses the system metrics altogether, which also makes the point where the
    // menu splits independent of the screen.
    if (g_fnEditMenuRowBudget)
        return g_fnEditMenuRowBudget();
    return tMenuRowBudget(wxSystemSettings::GetMetric(wxSYS_SCREEN_Y), wxSystemSettings::GetMetric(wxSYS_MENU_Y));
}

namespace
{
wxString Loc(const char* sKey) { return wxString(tLocText(sKey)); }

// The format may use up to three %ls and no other placeholder; surplus arguments are ignored by
// Printf. The pointers must not be null and need to live only until Printf has copied the text
// into s.
wxString Format(const wchar_t* sFormat, const wchar_t* s1, const wchar_t* s2, const wchar_t* s3)
{
    wxString s;
    s.Printf(sFormat, s1, s2, s3);
    return s;
}

// Writes the address as decimal text so that it fits in the string arguments of a command record.
// The text does not keep the object alive.
std::wstring Ptr(const void* p) { return tPointerToStringDec(p); }

// Builds a command record with string arguments. Callers that need variant arguments fill
// m_aVarArgs on the result themselves.
tsCommandDesc Record(tcInterface* pInterface, const char* sMethod, const std::wstring& sTitle,
                     std::vector<std::wstring> asArgs = {})
{
    tsCommandDesc d(pInterface, sMethod);
    d.m_sTitle = sTitle;
    d.m_asArgs = std::move(asArgs);
    return d;
}

// Looks the name up by the element's address. No info and no entry both give an empty string,
// which the caller takes as a sign to leave out the brackets. Using find rather than the index
// operator keeps the lookup from adding entries to the map.
std::wstring AlternativeFieldName(tcDocDTDInfo* pInfo, tcElement* pType)
{
    if (!pInfo)
        return std::wstring();
    auto it = pInfo->m_ElementNames.find(pType);
    return it == pInfo->m_ElementNames.end() ? std::wstring() : it->second;
}

// Building a std::wstring from a null pointer is undefined, so a missing element or a missing name
// becomes an empty string.
std::wstring TypeName(const tcElement* p) { return p && p->GetName() ? std::wstring(p->GetName()) : std::wstring(); }

// The display text of the first attribute of the element with that ID,
// list items joined with ",".
std::wstring AttributeText(tcNode* pNode, tcAttribute* pAttr)
{
    return pAttr ? pNode->GetAttributeDisplayAsString(pAttr, L",") : std::wstring();
}

// Walks the subtree depth first and appends each text in document order with nothing in between,
// so "ab" followed by "cd" gives "abcd". The result is added to sOut without clearing it, which is
// what lets the recursion share one string.
void CollectTexts(tcNode* pNode, std::wstring& sOut)
{
    // The cast is valid only after the class check. CDATA nodes have a different class type and
    // add nothing.
    if (pNode->GetClassType() == NODE_TEXTNODE)
        if (const wchar_t* s = static_cast<tcText*>(pNode)->GetText())
            sOut += s;
    for (tcNode* pChild : pNode->GetChildren())
        if (pChild)
            CollectTexts(pChild, sOut);
}

// Looks below the node and not at the node itself, and stops at the first text node. A text node
// counts even if its text is empty.
bool HasTextBelow(tcNode* pNode)
{
    for (tcNode* pChild : pNode->GetChildren())
        if (pChild && (pChild->GetClassType() == NODE_TEXTNODE || HasTextBelow(pChild)))
            return true;
    return false;
}
}

// Keeps the two vectors the same length, so that index i names a text and its language. Empty
// texts are dropped here, which lets callers pass whatever they found without testing it.
void CEdit::AddTextCandidate(const std::wstring& sText, const std::wstring& sLanguage)
{
    if (sText.empty())
        return;
    // Only the text is compared. If the same text arrives again with another language, the first
    // language stays, so the order in which candidates are added matters.
    for (const std::wstring& s : m_asTextCandidates)
        if (s == sText)
            return;
    m_asTextCandidates.push_back(sText);
    m_asTextLanguages.push_back(sLanguage);
}

// bTreeMenu switches on the replace and delete section, the element submenu and the candidates of
// element nodes. pHandler is passed on to the functions that create command items.
void CEdit::PrepareMenu(wxMenu* pMenu, bool bTreeMenu, tcEvtHandlerTest* pHandler)
{
    tcDebugInfo di("PrepareMenu");
    // Cleared before the null check below, so an early return does not leave the candidates of a
    // previously used node behind.
    m_asTextCandidates.clear();
    m_asTextLanguages.clear();
    tcNode* pNode = GetNode();
    if (!pNode || !pMenu)
        return;
    // The view's own document wins over the one found from the node. The result is tested before
    // its DTD is used further down.
    tcDocument* pDoc = m_pDoc ? m_pDoc : tGetNodeDoc(pNode);
    const std::wstring sImages = tPathCombineW(std::wstring(g_sDataPath.wc_str()), L"Images/Menu");
    auto icon = [&sImages](const wchar_t* sFile) { return tPathCombineW(sImages, sFile); };
    // A null type splits the menu in two: text, CDATA and other nodes without an element skip the
    // add, merge and statistics sections.
    tcElement* pType = pNode->GetElement();
    const bool bEntry = tIsEntryNode(pNode);

    // The line shown here is a heading. It is disabled because it borrows the ID of the first add
    // item, which must not fire for a node that has no element type.
    if (!pType)
    {
        // Section 1.
        if (pNode->GetClassType() == NODE_TEXTNODE)
            tAppendEditItem(pMenu, ID_Node_AddElementFirst, Loc("TEXTNODE"), 0, false);
        else if (pNode->GetClassType() == NODE_CDATA)
            tAppendEditItem(pMenu, ID_Node_AddElementFirst, L"CDATA", 0, false);
    }
    else
    {
        // Section 2.
        if (pType->AllowsPCDATA())
        {
            // Takes the access key 0, which leaves 1 to 9 for the numbered element items below.
            tAppendEditItem(pMenu, ID_Node_AddText,
                            Format(L"%ls%ls: New [%ls] child", L"&0. ", tLocText("TREEVIEW_MENU_ADD").c_str(),
                                   EscapeMenuString(tLocText("TEXTNODE").c_str()).wc_str()),
                            tGetEditImage(EDITIMG_ADD), true);
            tAppendEditItem(pMenu, ID_Node_AddOrEditTextDlg, L"    Add/Edit 'text' child (using dialog)",
                            tGetEditImage(EDITIMG_ADD), true);
        }
        std::vector<tcFieldsList> aLists;
        vkLog(L"tBuildFieldsList");
        tBuildFieldsList_TempWrapper(pDoc, aLists, pType);
        vkLogN(L"EDIT:");
        vkLog(L"DONE (%d)", int(aLists.size()));
        vkLog(L"Trim and re-order list");
        // The menu order of tOrderFieldsListsForMenu (single fields first,
        // then longer paths), taken by pointer: only the first few hundred
        // are shown, and moving tens of thousands of lists would cost more
        // than the menu itself.
        const size_t nMax = ID_Node_AddElementLast - ID_Node_AddElementFirst + 1;
        // Holds pointers into aLists, so aLists must neither change nor go out of scope while
        // these are in use.
        std::vector<const tcFieldsList*> apLists;
        apLists.reserve(std::min(nMax, aLists.size()));
        // Field 0 is the starting type and field 1 a direct child, so two fields mean a single
        // child to add. These come first and keep their relative order.
        for (const tcFieldsList& l : aLists)
            if (l.aFields.size() == 2 && apLists.size() < nMax)
                apLists.push_back(&l);
        // Adds the longer paths after the single children. A list of one field has no child to add
        // and is left out. Both passes stop at nMax because item i gets the ID
        // ID_Node_AddElementFirst + i, which must not run past ID_Node_AddElementLast.
        for (const tcFieldsList& l : aLists)
            if (l.aFields.size() != 1 && l.aFields.size() != 2 && apLists.size() < nMax)
                apLists.push_back(&l);
        vkLogN(L"EDIT:");
        vkLog(L"DONE (%d)", int(apLists.size()));
        // With nothing to add, a disabled item shows that adding exists but is not possible here.
        // It is left out when the type takes text, since the text items above already offer
        // something to add.
        if (apLists.empty())
        {
            if (!pType->AllowsPCDATA())
                tAppendEditItem(pMenu, ID_Node_AddElementFirst, Loc("TREEVIEW_MENU_ADD"), tGetEditImage(EDITIMG_ADD),
                                false);
        }
        else
        {
            const bool bLetters = tGetOptions()->GetBool(L"/TreeView", L"LetterShortcuts", false);
            // With a budget of 36.8, nRows is 36, nBelow is 23 and T is 23, so items 0 to 22 stay
            // in the main menu. With 20.0, nBelow is 7 but T is raised to 14.
            const double r = tEditMenuRowBudget();
            const long nRows = long(std::trunc(r));
            const long nBelow = long(std::trunc(r - 13));
            // A screen too small for any budget keeps everything in one menu.
            const bool bSplit = nBelow >= 0 && nRows > 0;
            // The first menu keeps at least 14 add items however small the budget is. T matters
            // only when bSplit is true.
            const long T = std::max(14L, nBelow);
            // The menu that receives the next item. It moves down into the nested overflow menus,
            // while the sections after the loop go on using pMenu and so stay at the top level.
            wxMenu* pCurrent = pMenu;
            int nImage = tGetEditImage(EDITIMG_ADD);
            const std::wstring sAdd = tLocText("TREEVIEW_MENU_ADD");
            tcDocDTDInfo* pInfo = tGetDocDTDInfo(pDoc);
            for (size_t i = 0; i < apLists.size(); ++i)
            {
                const tcFieldsList& list = *apLists[i];
                std::wstring sName;
                // Starts at 1 because field 0 is the type of the node itself. A path of three
                // fields is shown as its last two names joined, such as "A+B".
                for (size_t k = 1; k < list.aFields.size(); ++k)
                {
                    if (k > 1)
                        sName += L"+";
                    sName += TypeName(list.aFields[k].pElement);
                }
                // The alternative name is looked up for single children only; longer paths show
                // just the element names.
                if (list.aFields.size() == 2)
                {
                    const std::wstring sAlt = AlternativeFieldName(pInfo, list.aFields[1].pElement);
                    if (!sAlt.empty())
                        sName += L" (" + sAlt + L")";
                }
                // Marks the step from single children to paths. Since all lists of two fields come
                // first, this can happen at most once, and the items from here on keep the other
                // image.
                if (i > 0 && list.aFields.size() == 3 && apLists[i - 1]->aFields.size() == 2)
                {
                    pCurrent->AppendSeparator();
                    nImage = tGetEditImage(EDITIMG_ADDMULTI);
                }
                // Checks the first step of the path against the node; the later steps are not
                // tested here. The size test comes first because it guards the access to field 1.
                // A refused item is still shown, but disabled.
                const bool bEnabled = list.aFields.size() > 1 && MayAddChild(pNode, list.aFields[1].pElement);
                wchar_t sPrefix[16] = L"";
                // Items 0 to 8 get the access keys 1 to 9.
                if (i <= 8)
                    std::swprintf(sPrefix, 16, L"&%d ", int(i + 1));
                if (!bSplit || long(i) < T)
                {
                    // Adding 56 maps item 9 to 65, the letter A, and item 34 to 90, the letter Z.
                    // Items after that have no key, and none of these letters appear unless the
                    // option is on.
                    if (i >= 9 && i <= 34 && bLetters)
                        std::swprintf(sPrefix, 16, L"&%lc ", wchar_t(i + 56));
                }
                else
                {
                    sPrefix[0] = 0;
                    // Opens a new submenu at item T and then after each nRows items. With T at 23
                    // and nRows at 36 that is at items 23, 59 and 95. The remainder is 0 for the
                    // very first overflow item, so the switch happens before anything is appended.
                    if ((long(i) - T) % nRows == 0)
                    {
                        // Each overflow menu hangs inside the one before it. Appending passes
                        // ownership to the parent menu, so it must not be deleted here.
                        wxMenu* pMore = new wxMenu;
                        pCurrent->Append(wxID_ANY, Loc("TREEVIEW_MENU_ADD_MORE"), pMore, wxString());
                        pCurrent = pMore;
                    }
                }
                // The ID encodes the position in apLists, not in aLists. Changing the order or the
                // selection above changes which element an ID stands for.
                tAppendEditItem(pCurrent, ID_Node_AddElementFirst + int(i),
                                Format(L"%ls%ls: %ls", sPrefix, sAdd.c_str(), EscapeMenuString(sName.c_str()).wc_str()),
                                nImage, bEnabled);
            }
        }

        // Section 3.
        tcNode* pParent = pNode->GetParent();
        // The new text would become a sibling, so it is the parent's type, not the node's own,
        // that has to allow text.
        if (pParent && pParent->GetElement() && pParent->GetElement()->AllowsPCDATA())
        {
            pMenu->AppendSeparator();
            tAppendEditItem(pMenu, ID_Node_InsertTextAfter, L"&T. Insert 'text' node after this node",
                            tGetEditImage(EDITIMG_ADD), true);
        }

        // Section 4.
        if (pNode->GetNumChildren() == 1)
        {
            const int nClass = pNode->GetChildren()[0]->GetClassType();
            if (nClass == NODE_TEXTNODE || nClass == NODE_CDATA)
            {
                pMenu->AppendSeparator();
                tAppendEditItem(pMenu, nClass == NODE_TEXTNODE ? ID_Node_DeleteTextChild : ID_Node_DeleteCDATAChild,
                                nClass == NODE_TEXTNODE ? L"Delete text child" : L"Delete CDATA child",
                                tGetEditImage(EDITIMG_DUSTBIN), true);
            }
        }

        // Section 5.
        if (bTreeMenu && !bEntry && pParent && pParent->GetElement())
        {
            pMenu->AppendSeparator();
            tcElement* pParentType = pParent->GetElement();
            std::vector<tcFieldsList> aReplace;
            vkLog(L"tBuildFieldsList");
            // Only the direct child types are offered, so the walk stops
            // below them; deeper paths would cost much and show nothing.
            tBuildFieldsListToDepth(aReplace, pParentType, true, false, 1, nullptr);
            vkLogN(L"EDIT:");
            vkLog(L"DONE (%d)", int(aReplace.size()));
            // With this setting on, the list is widened from the parent's child types to the
            // element types of the whole DTD.
            if (tsSuperuserSettings::bAllowAddChildWithNoChildRelation && pDoc && pDoc->GetDTD())
            {
                tcDTD* pDTD = pDoc->GetDTD();
                for (unsigned k = 0; k < pDTD->GetNumElements(); ++k)
                {
                    tcElement* p = pDTD->GetElement(int(k));
                    if (!p || tIsSpecialElement(p->GetID()) || p->GetID() == 4)
                        continue;
                    // Skips types that the walk above already found, so that none is offered
                    // twice.
                    bool bListed = false;
                    for (const tcFieldsList& l : aReplace)
                        bListed |= l.aFields.size() == 2 && l.aFields[1].pElement == p;
                    if (bListed)
                        continue;
                    // Given the same shape as a list from the walk, parent type first and the
                    // candidate at depth 1, so the ordering and the loop below need no special
                    // case.
                    tcFieldsList l;
                    l.aFields.resize(2);
                    l.aFields[0].pElement = pParentType;
                    l.aFields[1].pElement = p;
                    l.aFields[1].nDepth = 1;
                    aReplace.push_back(l);
                }
            }
            vkLog(L"Trim and re-order list");
            tOrderFieldsListsForMenu(aReplace);
            vkLogN(L"EDIT:");
            vkLog(L"DONE (%d)", int(aReplace.size()));
            if (!aReplace.empty())
            {
                wxMenu* pSub = new wxMenu;
                pMenu->Append(wxID_ANY, L"Replace with  [try to keep attributes] [ADVANCED]", pSub, wxString());
                tcInterface* pAction = tcInterfaceRegistry::FindNamedInterface("NodeAction");
                std::vector<tsCommandDesc> aRecords;
                for (const tcFieldsList& l : aReplace)
                {
                    if (l.aFields.size() != 2)
                        continue;
                    tcElement* pChild = l.aFields[1].pElement;
                    // The node's current type is recognised by name rather than by address.
                    // MayAddChild is asked about the parent, and it also filters the types added
                    // by the superuser setting.
                    if (!pChild || TypeName(pChild) == TypeName(pType) || !MayAddChild(pParent, pChild))
                        continue;
                    tsCommandDesc d(pAction, "ReplaceWith");
                    d.m_sTitle = TypeName(pChild);
                    // These arguments travel as variants holding raw pointers, not as the decimal
                    // text used by the other commands. The order is the node first, then the new
                    // type.
                    d.m_aVarArgs.push_back(tcVariant(static_cast<void*>(pNode)));
                    d.m_aVarArgs.push_back(tcVariant(static_cast<void*>(pChild)));
                    aRecords.push_back(d);
                }
                tCreateCommandMenuItems2(pSub, aRecords, pHandler);
            }
            // Stands outside the test for an empty list, so it is offered even when there is no
            // type to replace the node with.
            tAppendEditItem(pMenu, ID_Node_DeleteThisOnly,
                            wxString(L"Delete node only ('pull &rug' - keep children)") + L" [" +
                                EscapeMenuString(pNode->GetElementName()) + L"]",
                            tGetEditImage(EDITIMG_DUSTBIN), true);
        }

        // Section 6.
        if (!bEntry)
        {
            tcInterface* pCommand = tcInterfaceRegistry::FindNamedInterface("NodeCommand");
            // The first string is the action name sent with the command, the second the title
            // shown to the user.
            const std::pair<const wchar_t*, const wchar_t*> aActions[] = {
                {L"tcNodeActionMergeNext",
                 L"Merge with next (move NEXT node's child elements to THIS node, then DELETE the NEXT node)"},
                {L"tcNodeActionMergePrev",
                 L"Merge with previous (add node's child elements to its PREVIOUS sibling, then DELETE the node)"}};
            std::vector<tsCommandDesc> aRecords;
            for (const auto& a : aActions)
                aRecords.push_back(Record(pCommand, "DoNodeAction", std::wstring(L"[action] ") + a.second,
                                          {Ptr(pNode), a.first}));
            // This row has no interface behind it, unlike the two actions above.
            aRecords.push_back(Record(nullptr, "nil", L"Cancel"));
            tCreateCommandSubmenu(pMenu, L"[Edit actions]", aRecords, pHandler);
        }

        // Section 7.
        if (pType->GetNumChildren() > 0)
        {
            tcInterface* pCommand = tcInterfaceRegistry::FindNamedInterface("NodeCommand");
            std::vector<tsCommandDesc> aRecords;
            // One record for each child type the element declares. The child is passed by name,
            // while the node is passed as an address.
            for (unsigned k = 0; k < pType->GetNumChildren(); ++k)
            {
                const std::wstring sChild = TypeName(pType->GetChildElement(int(k)));
                tsCommandDesc d = Record(pCommand, "AddChildRugInsert", sChild, {Ptr(pNode), sChild});
                d.m_Properties[L"description"] = L"[beta] Rug-style insert";
                aRecords.push_back(d);
            }
            tCreateCommandSubmenu(pMenu, L"[beta] Add new child (rug-style insert under existing children)", aRecords,
                                  pHandler);
        }

        // Section 8.
        const bool bSelf = pType->FindChildByID(pType->GetID()) != nullptr;
        // A type that may contain itself can be nested without breaking the declared relations.
        // For other types the item appears only with the superuser setting, and its title then
        // says so.
        if (!bEntry && (bSelf || tsSuperuserSettings::bAllowAddChildWithNoChildRelation))
            tAppendEditItem(pMenu, ID_Node_MakeSubElement,
                            Loc("TREEVIEW_MENU_MAKE_SUBELEMENT") + (bSelf ? L"" : L" [superuser override]"), 0,
                            tMayEditEntries(pDoc));
    }

    // Section 9.
    if (!bEntry)
    {
        // Reached by text and CDATA nodes as well as elements. A negative target means there is no
        // place to move to, and the item is shown disabled.
        pMenu->AppendSeparator();
        tAppendEditItem(pMenu, ID_Node_MoveUp, Loc("TREEVIEW_MENU_MOVE_UP"), tGetEditImage(EDITIMG_UP),
                        tGetNodeMoveUpTarget(pNode) >= 0);
        tAppendEditItem(pMenu, ID_Node_MoveDn, Loc("TREEVIEW_MENU_MOVE_DOWN"), tGetEditImage(EDITIMG_DOWN),
                        tGetNodeMoveDownTarget(pNode) >= 0);
    }

    if (pType)
    {
        // Section 10.
        pMenu->AppendSeparator();
        std::vector<tsCommandDesc> aStats;
        tGenerateNodeStatsCommands(pNode, aStats);
        wxMenu* pStats = new wxMenu;
        tCreateCommandMenuItems2(pStats, aStats, pHandler);
        pMenu->Append(wxID_ANY, L"NODE COMMANDS, STATS ETC.", pStats, wxString());

        // Section 11.
        if (bTreeMenu)
        {
            // Both calls rely on the node having an element type, which the enclosing branch
            // guarantees.
            PrepareElementSubmenu(pMenu, pHandler, sImages);
            // Fills the candidates used by the last section. Outside a tree menu an element node
            // has none, so it gets no text commands.
            CollectElementCandidates();
        }
    }
    else if (pNode->GetClassType() == NODE_TEXTNODE)
    {
        // Section 12.
        tcNode* pPrev = pNode->GetPrevious();
        tcNode* pNext = pNode->GetNext();
        // True only for the first node of a run of adjacent text nodes. For three in a row, the
        // first gets the command and the second and third do not.
        if ((!pPrev || pPrev->GetClassType() != NODE_TEXTNODE) && pNext && pNext->GetClassType() == NODE_TEXTNODE)
        {
            // Starts with one default record ahead of the command, the same kind of empty record
            // that stands between groups of commands elsewhere in this menu.
            std::vector<tsCommandDesc> aRecords(1);
            aRecords.push_back(Record(tcInterfaceRegistry::FindNamedInterface("NodeCommand"), "DoNodeAction",
                                      L"[beta] Auto-combine following adjacent text node",
                                      {Ptr(pNode), L"tcNodeActionCombineAdjacentTextNodes"}));
            tCreateCommandMenuItems2(pMenu, aRecords, pHandler);
        }
        // A text node offers its own content. Unlike the element candidates, this does not depend
        // on bTreeMenu.
        if (const wchar_t* s = static_cast<tcText*>(pNode)->GetText())
            AddTextCandidate(s, tGetInheritedXMLLang(pNode));
        std::vector<tcElement*> apTypes;
        // Normally the choice is limited to the parent's child types that allow text, because the
        // text node will end up inside the inserted element. The superuser setting drops both
        // conditions and leaves out just the special elements.
        if (tsSuperuserSettings::bAllowAddChildWithNoChildRelation)
        {
            tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
            for (unsigned k = 0; pDTD && k < pDTD->GetNumElements(); ++k)
                if (tcElement* p = pDTD->GetElement(int(k)))
                    if (!tIsSpecialElement(p->GetID()))
                        apTypes.push_back(p);
        }
        else if (tcElement* pParentType = pNode->GetParent() ? pNode->GetParent()->GetElement() : nullptr)
        {
            for (unsigned k = 0; k < pParentType->GetNumChildren(); ++k)
                if (tcElement* p = pParentType->GetChildElement(int(k)))
                    if (p->AllowsPCDATA())
                        apTypes.push_back(p);
        }
        if (!apTypes.empty())
        {
            tcInterface* pCommand = tcInterfaceRegistry::FindNamedInterface("NodeCommand");
            std::vector<tsCommandDesc> aRecords;
            // The new parent is passed by name, after the node and the action name.
            for (tcElement* p : apTypes)
                aRecords.push_back(Record(pCommand, "DoNodeAction", TypeName(p), {Ptr(pNode), L"InsertParent", TypeName(p)}));
            pMenu->AppendSeparator();
            tCreateCommandSubmenu(pMenu, L"[beta][NEW!] Insert parent ...", aRecords, pHandler);
        }
    }

    // Section 13.
    pMenu->AppendSeparator();
    const tsEditMenuCalls& calls = tEditMenuCalls();
    // Creates one submenu per candidate in the order they were added, so earlier sources appear
    // higher up.
    for (size_t i = 0; i < m_asTextCandidates.size(); ++i)
    {
        // Both functions are needed, one to generate the records and one to show them. If either
        // is unset, no text submenu is made.
        if (m_asTextCandidates[i].empty() || !calls.fnGenerateTextCommands || !calls.fnCreateTextCommandSubmenu)
            continue;
        const std::wstring sLanguage = i < m_asTextLanguages.size() ? m_asTextLanguages[i] : std::wstring();
        std::vector<tsCommandDesc> aRecords;
        calls.fnGenerateTextCommands(aRecords, m_asTextCandidates[i], sLanguage);
        calls.fnCreateTextCommandSubmenu(pMenu, m_asTextCandidates[i], sLanguage, aRecords, pHandler);
    }
    // The tag commands are methods of the tree, so without a tree there is nothing to send them
    // to.
    if (m_pTree)
    {
        m_pTree->GenerateTreeMenuItems(pMenu, pHandler);
        tcInterface* pTree = m_pTree;
        std::vector<tsCommandDesc> aTags;
        tsCommandDesc tag = Record(pTree, "TagNode", L"Tag node as entry-subtree-tag [not entry tagging]");
        tSetCommandIcon(tag, icon(L"Tag.png"));
        aTags.push_back(tag);
        aTags.push_back(Record(pTree, "UntagNode", L"Untag node"));
        aTags.push_back(Record(pTree, "TagToEndOfRow", L"Tag nodes from here to end of row (last sibling)"));
        aTags.push_back(Record(pTree, "TagToHere", L"Tag nodes from first sibling until this node"));
        aTags.push_back(Record(pTree, "TagAllSiblings", L"Tag node plus all siblings"));
        aTags.push_back(Record(pTree, "TagAllChildren", L"Tag all child nodes"));
        aTags.push_back(Record(pTree, "ClearNodeTags", L"Clear tagged nodes"));
        aTags.push_back(tsCommandDesc());
        // The paste methods appear twice. The argument "true" belongs to the rows that also clear
        // the tags; the rows without an argument are the ones whose titles say nothing about
        // clearing.
        aTags.push_back(Record(pTree, "MoveTaggedAsChildren", L"Paste tagged nodes (as children) and clear tagged", {L"true"}));
        aTags.push_back(Record(pTree, "MoveTaggedAfter", L"Paste tagged nodes (after) and clear tagged", {L"true"}));
        aTags.push_back(Record(pTree, "MoveTaggedAsChildren", L"Paste tagged nodes (as children)"));
        aTags.push_back(Record(pTree, "MoveTaggedAfter", L"Paste tagged nodes (after)"));
        tCreateCommandSubmenu(pMenu, L"NodeTag Commands", aTags, pHandler);
    }
}

// Expects a node with an element type and does not test for it; PrepareMenu calls it from its
// element branch only. The submenu is filled completely and then attached to pMenu at the end.
void CEdit::PrepareElementSubmenu(wxMenu* pMenu, tcEvtHandlerTest* pHandler, const std::wstring& sImages)
{
    tcNode* pNode = GetNode();
    tcElement* pType = pNode->GetElement();
    tcDocument* pDoc = m_pDoc ? m_pDoc : tGetNodeDoc(pNode);
    auto icon = [&sImages](const wchar_t* sFile) { return tPathCombineW(sImages, sFile); };
    wxMenu* pSub = new wxMenu;
    // Styles belong to the element type rather than to this one node, so the style items depend on
    // the right to edit the DTD. The statistics items below are enabled regardless.
    const bool bMayEditDTD = tMayEditDTD(pDoc);
    const wxString sStyles = Loc("STYLES_TITLE") + L": ";
    tAppendEditItem(pSub, ID_Node_Element_Styles_EditStyle, sStyles + Loc("TREEVIEW_MENU_EDIT_STYLE"),
                    tGetEditImage(EDITIMG_STYLES), bMayEditDTD);
    tAppendEditItem(pSub, ID_Node_Element_Styles_ToggleVisible, sStyles + Loc("TREEVIEW_MENU_TOGGLE_VISIBLE"), 0,
                    bMayEditDTD);
    pSub->AppendSeparator();
    // The numbers are the window IDs of the items. Rows can be reordered freely as long as each
    // title stays with its number.
    const std::pair<int, const wchar_t*> aStats[] = {{10279, L"Details"},
                                                     {10280, L"Sibling Patterns"},
                                                     {10281, L"Child Values"},
                                                     {10282, L"Child Values [Left Of]"},
                                                     {10283, L"Child Values [Right Of]"},
                                                     {10284, L"Child Values [Between Instances of Same]"}};
    for (const auto& s : aStats)
        tAppendEditItem(pSub, s.first, wxString(L"Statistics: ") + s.second, 0, true);
    tcInterface* pElementCommand = tcInterfaceRegistry::FindNamedInterface("ElementCommand");
    std::vector<tsCommandDesc> aRecords;
    aRecords.push_back(Record(pElementCommand, "ChildValuesFiltered", L"Statistics: Child values (filtered entries only)",
                              {Ptr(pType)}));
    tSetCommandIcon(aRecords.back(), icon(L"Statistics.png"));
    aRecords.push_back(Record(pElementCommand, "StatsElemDetailsTagged",
                              L"Statistics: Element details (tagged entries only)", {Ptr(pType)}));
    // The statistics interface answers variant calls only.
    aRecords.back().m_aVarArgs.push_back(tcVariant(static_cast<void*>(pType)));
    tSetCommandIcon(aRecords.back(), icon(L"Tag.png"));
    tCreateCommandMenuItems2(pSub, aRecords, pHandler);
    pSub->AppendSeparator();

    // The records created so far are already in the menu. Without clearing them, the second call
    // to tCreateCommandMenuItems2 would add them again.
    aRecords.clear();
    tGenerateCommandsNode(pNode, aRecords);
    // An empty record separates the generated node commands from the controller rows.
    aRecords.push_back(tsCommandDesc());
    tcInterface* pController = tcInterfaceRegistry::FindNamedInterface("controller");
    const std::wstring sNode = Ptr(pNode), sDoc = Ptr(pDoc);
    struct tsRow
    {
        const char* sMethod;
        const wchar_t* sTitle;
        std::vector<std::wstring> asArgs;
        const wchar_t* sIcon;
    };
    // Several rows share the method FilterParserMatches and differ in their arguments: the first
    // selects the kind of match, followed by the document and the node. The dialog row for nodes
    // of any type passes "0" in place of a node.
    const tsRow aRows[] = {
        {"FilterSimilar", L"Find/Filter all same/similar document sub-tree as this", {sNode}, L"Filter.png"},
        {"FilterSimilarChild2", L"Find/Filter all same/similar document sub-tree as this (1st 2 children)", {sNode},
         L"Filter.png"},
        {"SimilarSubtreeStats", L"[stats/filters] Show similar document sub-tree stats/counts", {sNode},
         L"Statistics.png"},
        {"SimilarSubtreeStatsFiltered",
         L"[stats/filters] Show similar document sub-tree stats/counts (filtered entries only)", {sNode},
         L"Statistics.png"},
        {"FilterParserMatches",
         L"[parser-tools] Find/Filter entries with nodes of ANY type that match parser (possibly slower)",
         {L"FindAllMatching", sDoc, sNode}, L"Filter.png"},
        {"FilterParserMatches",
         L"[parser-tools] Find/Filter entries with all nodes of this type only that DO match parser",
         {L"FindAllMatchingOfType", sDoc, sNode}, L"Filter.png"},
        {"FilterParserMatches",
         L"[parser-tools] Find/Filter entries with all nodes of this type only that do NOT match parser",
         {L"FindAllOfTypeFailingToMatch", sDoc, sNode}, L"Filter.png"},
        {"FilterParserMatches",
         L"[parser-tools] Find/Filter entries with nodes of ANY type that match parser (possibly slower) (using "
         L"dialog box)",
         {L"FindAllMatching", sDoc, L"0", L"UseDialog"}, L"Filter.png"},
        {"FilterParserMatches",
         L"[parser-tools] Find/Filter entries with all nodes of this type matching parser (using dialog box)",
         {L"FindAllMatchingOfType", sDoc, sNode, L"UseDialog"}, L"Filter.png"},
        {"FilterParserMatches", L"[beta] Load real-time parser analyzer for all nodes of this type only",
         {L"FindAllMatchingOfType", sDoc, sNode, L"NoFilterAnalyzerOnly"}, nullptr},
        {"ReloadParserAnalyzerRules", L"[beta] RELOAD Real-time parser analyzer rules", {sDoc}, nullptr},
    };
    for (const tsRow& row : aRows)
    {
        aRecords.push_back(Record(pController, row.sMethod, row.sTitle, row.asArgs));
        // Rows with a null icon name are left without an icon, and the null must not reach the
        // path helper.
        if (row.sIcon)
            tSetCommandIcon(aRecords.back(), icon(row.sIcon));
    }
    tCreateCommandMenuItems2(pSub, aRecords, pHandler);
    tAppendEditItem(pSub, 10286, L"Run tQuery expression (XPath subset)", 0, true);
    pSub->AppendSeparator();
    tAppendEditItem(pSub, 10285, Loc("STATISTICS_FILTER") + L" (Find/Filter all instances of this element type)", 0,
                    true);
    pMenu->Append(10276, Loc("GENERIC_ELEMENT") + L"/Node", pSub, wxString());
}

// Needs a node with an element type. The sources run from the most specific to the plain text of
// the subtree, and that order counts, because AddTextCandidate keeps the first language given for
// a text.
void CEdit::CollectElementCandidates()
{
    tcNode* pNode = GetNode();
    tcElement* pType = pNode->GetElement();
    tcDocument* pDoc = m_pDoc ? m_pDoc : tGetNodeDoc(pNode);
    if (pDoc && tIsTermDocument(pDoc))
    {
        tcDebugInfo di("DCSpecialPrepareMenu");
        std::vector<tcAttribute*> apTerms;
        tFindSpecialAttributes(pDoc, SPECIAL_TERM_TERM, apTerms);
        // An equal ID is not enough: the attribute found on this type must be the very same object
        // as the special one. The first match ends the search, even if its text turns out to be
        // empty.
        for (tcAttribute* pAttr : apTerms)
            if (pAttr && pType->FindAttributeByID(pAttr->GetID()) == pAttr)
            {
                AddTextCandidate(AttributeText(pNode, pAttr), tGetInheritedXMLLang(pNode));
                break;
            }
    }
    else
    {
        // The node must be its own entry and also of the entry class; the second test is what
        // makes the cast to tcEntry valid.
        if (tGetNodeEntry(pNode) == pNode && pNode->IsKindOfClass(NODE_ENTRY))
        {
            const wchar_t* sLemma = static_cast<tcEntry*>(pNode)->GetLemmaSign();
            // A missing lemma becomes an empty string, which AddTextCandidate then drops.
            AddTextCandidate(sLemma ? sLemma : L"", tGetInheritedXMLLang(pNode));
        }
        if (pDoc && pDoc->GetDocumentType() == L"Vantor")
        {
            auto* pSection = static_cast<tcLanguage*>(tGetNodeSection(pNode));
            // Leaving here ends the whole method, so the candidates from the hook and from the
            // subtree text are not collected either.
            if (tSoftAssert(pSection != nullptr, __FILE__, __LINE__, "pSection!=NULL"))
                return;
            for (const tcAttributeDesc& desc : pSection->m_aTEDesc)
            {
                // Each description pairs an element ID with an attribute ID. The first one that
                // fits this type and has an existing attribute is used, and the rest are ignored.
                tcAttribute* pAttr = desc.idElement == pType->GetID() ? pType->FindAttributeByID(desc.idAttribute)
                                                                      : nullptr;
                if (!pAttr)
                    continue;
                std::wstring sLanguage = tGetXMLLang(pNode);
                tcDictionary* pDict = pDoc->GetDictionary();
                // With several sections the text is taken to be in the language of another
                // section. For sections "en" and "fr", a node in the "en" section gives "fr". With
                // a single section the node's own language stays.
                if (pDict && pDict->GetNumSections() > 1)
                {
                    // Cleared first so that, when no other section states a language, the
                    // candidate carries none instead of the node's own.
                    sLanguage.clear();
                    for (int k = 0; k < pDict->GetNumSections(); ++k)
                    {
                        tcNode* pOther = pDict->GetSection(k);
                        if (pOther && pOther != pSection && !tGetXMLLang(pOther).empty())
                        {
                            sLanguage = tGetXMLLang(pOther);
                            break;
                        }
                    }
                }
                AddTextCandidate(AttributeText(pNode, pAttr), sLanguage);
                break;
            }
        }
    }
    const tsEditMenuCalls& calls = tEditMenuCalls();
    if (calls.fnGetNodeTermCandidates)
    {
        std::vector<std::wstring> asTexts, asLanguages;
        calls.fnGetNodeTermCandidates(pNode, asTexts, asLanguages);
        // The language list may be shorter than the text list; texts beyond its end get an empty
        // language.
        for (size_t i = 0; i < asTexts.size(); ++i)
            AddTextCandidate(asTexts[i], i < asLanguages.size() ? asLanguages[i] : std::wstring());
    }
    // Applies to types that allow text and have some text node beneath them, at any depth.
    if (pType->AllowsPCDATA() && HasTextBelow(pNode))
    {
        const std::wstring sLanguage = tGetInheritedXMLLang(pNode);
        // The text from the query and the plainly joined text are both offered. If they are equal,
        // the duplicate check drops the second, so the user sees a single submenu.
        AddTextCandidate(tQueryS(pNode, L"/"), sLanguage);
        std::wstring sJoined;
        CollectTexts(pNode, sJoined);
        AddTextCandidate(sJoined, sLanguage);
    }
}
