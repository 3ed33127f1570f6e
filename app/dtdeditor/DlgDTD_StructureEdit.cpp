// The structure page's edits: element types, child relations, attribute
// definitions and the pop-up menus of its lists, each applied to the
// document's data at once.
#include "dtdeditor/DlgDTD.h"

#include "dtdeditor/DlgDTD_Styles.h"

#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkParallel.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkXML.h"
#include "foundation/vkLocalisation.h"
#include "languages/vkSort.h"
#include "model/vkSortMethod.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkAutoNumber.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkOrder.h"
#include "model/vkSchemaEdit.h"
#include "model/vkSchemaListings.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"
#include "options/DlgSelectSortMethod.h"
#include "services/vkEntryHelpers.h"
#include "options/vkFieldEditControl.h"
#include "settings/vkOptions.h"
#include "settings/vkProgramKeys.h"
#include "scripting/vkInterfaces.h"
#include "services/vkCommandDesc.h"
#include "services/vkCommandDescMenus.h"
#include "services/vkDefaultDTDs.h"
#include "services/vkElementCreation.h"
#include "services/vkLogsFolder.h"
#include "services/vkMenuItems.h"
#include "services/vkTextInput.h"
#include "services/vkUsageLog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace
{
// Takes a catalogue key, not display text. SELocW runs the same look-up and converts the result to
// the std::wstring that the prompt functions here are given.
wxString SELoc(const char* sKey)
{
    return wxString(g_LocEngine.FindTranslation(sKey));
}

std::wstring SELocW(const char* sKey)
{
    return SELoc(sKey).ToStdWstring();
}

// Selecting a row in code makes wxListCtrl send the same selection event as a click, so handlers
// such as OnListAttr or OnListChildRelations run and store the new index. Several edits below rely
// on this to bring the page's state back in line after rows were changed.
void SESelectRow(wxListCtrl* pList, long nRow)
{
    const long nState = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    pList->SetItemState(nRow, nState, nState);
    pList->EnsureVisible(nRow);
}

// The dictionary is the root node of the document's tree. A null document gives null, and so does
// a document without a dictionary, so callers have to test the result before walking from it.
tcNode* SERoot(tcDocument* pDoc)
{
    return pDoc ? static_cast<tcNode*>(pDoc->GetDictionary()) : nullptr;
}

bool SENoUser()
{
    return tAppNoUserInteraction();
}

// Yes/No with No as default; without a user the prompt layer answers No.
bool SEAskYesNo(const std::wstring& sText, const char* sTitleKey, long nIcon)
{
    return tPromptMessageBox(sText, SELocW(sTitleKey), wxYES_NO | wxNO_DEFAULT | nIcon, wxNO) == wxYES;
}

// The confirmation of the advanced pop-up commands, skipped without a user.
bool SEConfirmDangerous(const std::wstring& sText)
{
    // The opposite answer to SEAskYesNo: with no user present the advanced commands go ahead,
    // while ordinary Yes/No questions are declined. A new question therefore has to pick its
    // helper by what an unattended run ought to do.
    if (SENoUser())
        return true;
    return tPromptMessageBox(sText, SELocW("MESSAGETITLE_WARNING"), wxYES_NO | wxNO_DEFAULT, wxNO) == wxYES;
}

void SEShowMenu(wxWindow* pWindow, wxMenu* pMenu)
{
    // A set hook replaces the real menu completely and receives it instead. Without a hook the
    // menu appears only when modal windows are allowed, and otherwise the call does nothing. The
    // menus passed in live on the caller's stack, so a hook must not keep the pointer.
    if (CStructure::s_fnPopupMenu)
        CStructure::s_fnPopupMenu(pWindow, pMenu);
    else if (tPromptMayShowModal())
        pWindow->PopupMenu(pMenu);
}

// Every node of the type in the document, in pre-order from the root.
std::vector<tcNode*> SENodesOfType(tcDocument* pDoc, const tcElement* pElement)
{
    // Nodes are matched by type ID, not by the element pointer. The result is a list separate from
    // the tree, so callers may add children or change values while they loop over it. A null
    // document, root or element gives an empty list.
    std::vector<tcNode*> aNodes;
    if (tcNode* pRoot = SERoot(pDoc))
        if (pElement)
            pRoot->FindDescendantsOfElementType(pElement->GetID(), aNodes);
    return aNodes;
}

// What pRoot->FindDescendantsOfElementType gives, in the same order. The
// entries of a large section are walked on several threads, each run of
// entries into a list of its own, joined in order afterwards: the walk only
// reads, and a removal begins with it on the whole document.
void SEFindDescendantsOfType(tcNode* pRoot, unsigned int uID, std::vector<tcNode*>& aOut)
{
    // Sections with fewer direct children than this are walked on the calling thread, where
    // splitting the work would gain little. The limit is tested per section, so one document can
    // use both ways.
    constexpr size_t kParallelEntries = 4096;
    static const unsigned nWalkers = tParallelThreads(8);
    if (!pRoot)
        return;
    if (nWalkers == 1)
    {
        pRoot->FindDescendantsOfElementType(uID, aOut);
        return;
    }
    // The split walk starts at the children, so the root has to be tested by hand here, as does a
    // large section further down. Each is added before its descendants, which keeps the pre-order
    // of the plain walk. A small section needs no such test, because the call on it covers the
    // section itself.
    if (pRoot->GetElementTypeID() == uID)
        aOut.push_back(pRoot);
    for (tcNode* pSection : pRoot->GetChildren())
    {
        if (!pSection)
            continue;
        const tcNodeChildren apEntries = pSection->GetChildren();
        if (apEntries.size() < kParallelEntries)
        {
            pSection->FindDescendantsOfElementType(uID, aOut);
            continue;
        }
        if (pSection->GetElementTypeID() == uID)
            aOut.push_back(pSection);
        // More runs than walkers, so that one finishing early takes another.
        const size_t nRuns = size_t(nWalkers) * 8;
        // Rounded up so that the runs cover every entry. With 8 walkers there are 64 runs; for
        // 5000 entries nPer is (5000 + 63) / 64 = 79. Runs 0 to 62 take 79 entries each, and run
        // 63 starts at 4977 and is cut off by std::min at 5000. Rounding down to 78 would leave
        // the last 8 entries unvisited.
        const size_t nPer = (apEntries.size() + nRuns - 1) / nRuns;
        std::vector<std::vector<tcNode*>> aParts(nRuns);
        // Run r writes to aParts[r] alone, so the threads need no lock. Within a run the entries
        // are taken in ascending order, and the parts are joined by run number, so the result does
        // not depend on which thread finishes first.
        tForEachChunk(nRuns, nWalkers, [&](size_t r) {
            for (size_t i = r * nPer; i < std::min(apEntries.size(), (r + 1) * nPer); ++i)
                if (tcNode* pEntry = apEntries[i])
                    pEntry->FindDescendantsOfElementType(uID, aParts[r]);
        });
        tAppendParts(aOut, aParts);
    }
}

// The node still hangs under the document's root.
bool SEAttached(tcNode* pNode, tcNode* pRoot)
{
    // Climbs the parents until it meets pRoot or runs out. The root counts as attached to itself.
    // With a null pRoot the climb ends at null and the answer is false.
    while (pNode && pNode != pRoot)
        pNode = pNode->GetParent();
    return pNode != nullptr;
}

bool SEIsBareText(tcNode* pNode)
{
    // Only text nodes without children qualify. DoElementRemove joins two of them by copying the
    // second one's text and then destroying it, so anything hanging below the second node would be
    // lost.
    return pNode && pNode->IsKindOfClass(NODE_TEXTNODE) && pNode->GetNumChildren() == 0;
}

// A catalogue format is used only when it has exactly one directive, "%d".
std::wstring SEFormatCount(const std::wstring& sFormat, const wchar_t* sFallback, int n)
{
    // Counts the percent signs and remembers the last one. "Used %d times" passes. "%s" and "%5d"
    // fail because no 'd' follows the sign directly, and "100%% of %d" fails because it has three
    // signs. A '%' at the very end is caught by the length test before the next character is read.
    // The check matters because Format is given exactly one int, and a translated text with other
    // directives would not match it.
    size_t nPercent = 0;
    size_t nAt = std::wstring::npos;
    for (size_t i = 0; i < sFormat.size(); ++i)
        if (sFormat[i] == L'%')
        {
            ++nPercent;
            nAt = i;
        }
    const bool bUsable = nPercent == 1 && nAt + 1 < sFormat.size() && sFormat[nAt + 1] == L'd';
    return wxString::Format(bUsable ? wxString(sFormat) : wxString(sFallback), n).ToStdWstring();
}

// Filled with the position first and the name second. CheckElementName and CheckAttributeName both
// pass their arguments in that order.
const wchar_t* const s_sInvalidXMLName =
    L"Invalid XML name (at character %d of %s). Vantor may allow it, but XML is stricter, so you might encounter "
    L"problems when exporting or re-importing your data as XML.";
// The fallback for SEFormatCount when the translated sentence has no usable "%d".
const wchar_t* const s_sDeleteWarnMultipleEnglish = L"This element type is used %d times in the document.";

// Attributes of these types keep their list: OnAttrDetachList refuses to take it away from them.
bool SEIsListType(int nType)
{
    return nType == ATTR_LIST || nType == ATTR_LISTN || nType == ATTR_LISTNS;
}

// Moves the pairs (element ID, attribute) of the special types and of every
// section from one element type ID to another.
void SEMoveElementIDPairs(tcDocument* pDoc, unsigned int uOld, unsigned int uNew)
{
    // Only the element half of a pair is rewritten; the attribute half stays, since the attributes
    // keep their own IDs when the element's ID changes. With equal IDs there is nothing to move,
    // which happens when the ID typed in OnElemCommand is the one the type already has.
    if (!pDoc || uOld == uNew)
        return;
    bool bSpecial = false;
    for (tcSpecialType& s : pDoc->m_aSpecial)
        for (tcAttributeDesc& d : s.aDesc)
            if (d.idElement == uOld)
            {
                d.idElement = uNew;
                bSpecial = true;
            }
    // Called once after all special types have been gone through, and only when a pair really
    // changed, not once per pair.
    if (bSpecial)
        pDoc->UpdateSpecialsBlock();
    tcDictionary* pDict = pDoc->GetDictionary();
    if (!pDict)
        return;
    // Each section keeps its own element and attribute pairs in several lists and one single
    // field. A new field of this kind in tcLanguage also has to be passed through move below, or
    // it would go on naming the old ID after a change.
    auto move = [&](tcAttributeDesc& d) {
        if (d.idElement == uOld)
            d.idElement = uNew;
    };
    for (int i = 0; i < pDict->GetNumLanguages(); ++i)
    {
        tcLanguage* pLang = pDict->GetLanguage(i);
        if (!pLang)
            continue;
        for (tcAttributeDesc& d : pLang->m_aTEDesc)
            move(d);
        move(pLang->m_FreqDesc);
        for (tcAttributeDesc& d : pLang->m_aSenseDesc)
            move(d);
        for (tcAttributeDesc& d : pLang->m_aOutputLemmaSignDesc)
            move(d);
        for (tcAttributeDesc& d : pLang->m_aNotesDesc)
            move(d);
    }
}
} // namespace

// Empty unless someone sets it, in which case SEShowMenu hands every menu to it instead of opening
// the menu on screen.
std::function<void(wxWindow* pWindow, wxMenu* pMenu)> CStructure::s_fnPopupMenu;

void tDTDFindDeletedNodesOfType(tcDocument* pDoc, unsigned int uID, std::vector<tcNode*>& aOut)
{
    // Deleted trees do not hang under the document's root, so SENodesOfType does not reach them.
    // An edit that changes the layout of the nodes' values has to visit both sets. Matches are
    // appended to aOut, which is not cleared first.
    if (!pDoc)
        return;
    for (tcNode* pTree : pDoc->GetDeleted())
        if (pTree)
            pTree->FindDescendantsOfElementType(uID, aOut);
}

// Menu commands are routed by number: whatever lies from ID_DTD_CHILD_MENU_COPY to
// ID_DTD_ATTR_MENU_NEWID arrives in OnAttrCommand, including the computed IDs counted up from
// ID_DTD_ATTR_MENU_SETID_FIRST. Changing the order or values of these IDs can silently drop a
// command from the range.
wxBEGIN_EVENT_TABLE(CStructure, wxPanel)
    EVT_BUTTON(ID_DTD_CHILD_ADD, CStructure::OnAddChild)
    EVT_BUTTON(ID_DTD_CHILD_REMOVE, CStructure::OnRemChild)
    EVT_BUTTON(ID_DTD_CHILD_MOVEUP, CStructure::OnElementMoveUp)
    EVT_BUTTON(ID_DTD_CHILD_MOVEDOWN, CStructure::OnElementMoveDn)
    EVT_CHECKBOX(ID_DTD_CHILD_MOVEINDOCUMENT, CStructure::OnMoveInDocument)
    EVT_CHOICE(ID_DTD_CHILD_CONSTRAINT, CStructure::OnConstraint)
    EVT_CHECKBOX(ID_DTD_ELEMENT_PCDATA, CStructure::OnCheckPCDATA)
    EVT_CHOICE(ID_DTD_ELEMENT_DIRECTION, CStructure::OnElemDirection)
    EVT_LIST_ITEM_SELECTED(ID_DTD_CHILD_LIST, CStructure::OnListChildRelations)
    EVT_LIST_ITEM_SELECTED(ID_DTD_CANDIDATE_LIST, CStructure::OnListAllElements)
    EVT_LIST_ITEM_SELECTED(ID_DTD_ATTRIBUTE_LIST, CStructure::OnListAttr)
    EVT_BUTTON(ID_DTD_ATTRIBUTE_ADD, CStructure::OnAttrAdd)
    EVT_BUTTON(ID_DTD_ATTRIBUTE_DELETE, CStructure::OnAttrDel)
    EVT_BUTTON(ID_DTD_ATTRIBUTE_RENAME, CStructure::OnAttrRename)
    EVT_BUTTON(ID_DTD_ATTRIBUTE_MOVEUP, CStructure::OnAttrMoveUp)
    EVT_BUTTON(ID_DTD_ATTRIBUTE_MOVEDOWN, CStructure::OnAttrMoveDn)
    EVT_BUTTON(ID_DTD_ATTRIBUTE_LIST_ATTACH, CStructure::OnAttrAttachList)
    EVT_BUTTON(ID_DTD_ATTRIBUTE_LIST_DETACH, CStructure::OnAttrDetachList)
    EVT_CHOICE(ID_DTD_ATTRIBUTE_DIRECTION, CStructure::OnAttrDirection)
    EVT_CHOICE(ID_DTD_ATTRIBUTE_DATATYPE, CStructure::OnAttrType)
    EVT_CHOICE(ID_DTD_ATTRIBUTE_DEFAULTTYPE, CStructure::OnAttrDefaultType)
    EVT_TEXT(ID_DTD_ATTRIBUTE_DEFAULT, CStructure::OnAttrDefault)
    EVT_LIST_ITEM_RIGHT_CLICK(ID_DTD_CHILD_LIST, CStructure::OnListRightClickChildRelations)
    EVT_LIST_ITEM_RIGHT_CLICK(ID_DTD_ATTRIBUTE_LIST, CStructure::OnListAttrRightClick)
    EVT_MENU_RANGE(ID_DTD_CHILD_MENU_COPY, ID_DTD_ATTR_MENU_NEWID, CStructure::OnAttrCommand)
    EVT_MENU(ID_DTD_ATTR_MENU_READONLY, CStructure::OnAttrCommand)
wxEND_EVENT_TABLE()

// --- Element types ------------------------------------------------------------------

bool CStructure::CheckElementName(wxString& sName, bool bRename)
{
    // Zero means the name is valid; any other result is the position shown in the warning. An
    // invalid name is not refused but repaired in place, so after a true result the caller must
    // use sName and not the text the user typed.
    const int nAt = tIsValidXMLName(sName.wc_str());
    if (nAt != 0)
        vkLogVisibleWarning(s_sInvalidXMLName, nAt, sName.wc_str());
    tMakeValidXMLName(sName);
    // Compared after the repair, so an entry that is repaired into the present name also counts as
    // unchanged. The test has to come before the look-up below, which would otherwise find the
    // type itself and report its own name as taken.
    if (bRename && m_pElement && sName == wxString(m_pElement->GetName()))
        return false;
    if (tCheckReservedXMLName(sName))
        return false;
    if (m_pDTD && m_pDTD->FindElementByName(sName.ToStdWstring()))
    {
        tPromptMessageBox(SELocW("DTD_MESSAGE_NAME_IN_USE"), SELocW("MESSAGETITLE_ERROR"), wxOK | wxICON_WARNING,
                          wxOK);
        return false;
    }
    return true;
}

void CStructure::DoElementAdd()
{
    tcDebugInfo debug("DoElementAdd");
    vkLog(L"DoElementAdd");
    tLogUsage("func", "DoElementAdd");
    if (!m_pDTD || !m_pDoc)
        return;
    std::wstring sEntered;
    if (!vkGetTextFromUser(sEntered, SELocW("DTD_ELEMENT_NAME"), SELocW("DTD_ELEMENT_NAME_TITLE"), L"", nullptr))
        return;
    vkLog(L"CDlgDTD::OnElementAdd(%s)", sEntered.c_str());
    wxString sName(sEntered);
    if (!CheckElementName(sName, false))
        return;
    // Class, ID and name are set before the type joins the schema, so nothing that reads the
    // schema meets a half-built type. AssignTypeID takes the number from the schema's own counter.
    tcElement* pElement = new tcElement(m_pDTD);
    pElement->SetClass(NODE_NODE);
    pElement->SetID(m_pDTD->AssignTypeID());
    pElement->SetName(sName.wc_str());
    m_pDTD->AddElement(pElement);
    // Every style set needs a style for the new type, not just the current one. A further kind of
    // per-type data in the style sets would have to be created here and taken out again in
    // DoElementRemove.
    for (int s = 0; s < m_pDoc->GetNumStyleSets(); ++s)
        if (tcStyles* pStyles = m_pDoc->GetStyleSet(s))
        {
            tcStyleElement* pStyle = new tcStyleElement();
            pStyle->pElement = pElement;
            pStyles->AddStyle(pStyle);
        }
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
    if (!m_pElementList)
        return;
    // The new type is the last in the schema, so its row is the count minus one. Rows of the
    // element list and of the candidate list stand for schema indexes, and each edit of the order
    // has to keep this true because the handlers use row numbers as indexes.
    const int nRow = static_cast<int>(m_pDTD->GetNumElements()) - 1;
    DlgDTD_List_InsertElement(m_pDialog, nRow, pElement);
    SESelectRow(m_pElementList, nRow);
}

void CStructure::DoElementRename()
{
    tcDebugInfo debug("DoElementRename");
    tLogUsage("func", "DoElementRename");
    vkLog(L"DoElementRename");
    if (m_nElement < 0 || !m_pElement)
        return;
    std::wstring sEntered;
    if (!vkGetTextFromUser(sEntered, SELocW("DTD_ELEMENT_RENAME_MSG"), SELocW("DTD_ELEMENT_RENAME_TITLE"),
                           m_pElement->GetName(), this))
        return;
    wxString sName(sEntered);
    if (!CheckElementName(sName, true))
        return;
    m_pElement->SetName(sName.wc_str());
    if (m_pElementList && m_nElement < m_pElementList->GetItemCount())
        m_pElementList->SetItemText(m_nElement, sName);
    // The candidate list shows the same types in the same order as the element list, so the same
    // row number holds the name there.
    if (m_nElement < m_pCandidateList->GetItemCount())
        m_pCandidateList->SetItemText(m_nElement, sName);
    // A type may be allowed as its own child. In that case its name also stands in the child list
    // now on screen, which has to follow the renaming.
    for (unsigned int i = 0; i < m_pElement->GetNumChildren(); ++i)
        if (m_pElement->GetChildElement(static_cast<int>(i)) == m_pElement)
        {
            if (static_cast<long>(i) < m_pChildList->GetItemCount())
                m_pChildList->SetItemText(static_cast<long>(i), sName);
            break;
        }
    // Triggered after SetName, so that listeners asking the type for its name get the new one.
    Evt_ElementRenamed.Trigger(this, m_pElement);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

void CStructure::DoElementRemove()
{
    tcDebugInfo debug("DoElementRemove");
    tLogUsage("func", "DoElementRemove");
    vkLog(L"DoElementRemove");
    if (m_nElement < 0 || !m_pElement || !m_pDTD || !m_pDoc)
        return;
    tcElement* pElement = m_pElement;
    // Types with this flag cannot be removed. The user is told before any counting or asking
    // starts.
    if (pElement->GetFlags() & ELEMENTFLAG_NODELETE)
    {
        tPromptMessageBox(SELocW("DTD_ELEMENT_CANNOT_DELETE"), SELocW("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION,
                          wxOK);
        return;
    }
    tcNode* pRoot = SERoot(m_pDoc);
    const unsigned int uID = pElement->GetID();
    // One walk finds the uses for both the warning and the removal.
    std::vector<tcNode*> aAll;
    SEFindDescendantsOfType(pRoot, uID, aAll);
    // The walk matches by type ID, and only nodes that have an element are counted. The number
    // chooses the wording and the icon of the question, and decides whether the removal loop below
    // runs at all.
    const int n =
        static_cast<int>(std::count_if(aAll.begin(), aAll.end(), [](const tcNode* p) { return p->GetElement(); }));
    std::wstring sText;
    if (n == 1)
        sText = SELocW("DTD_ELEMENT_DELETE_WARN_ONE") + L"\n\n";
    else if (n >= 2)
        sText = SEFormatCount(SELocW("DTD_ELEMENT_DELETE_WARN_MULTIPLE"), s_sDeleteWarnMultipleEnglish, n) + L"\n\n";
    sText += SELocW("DTD_ELEMENT_DELETE_WARN_ARE_YOU_SURE") + L"\n[" + pElement->GetName() + L"]\n\n";
    if (!SEAskYesNo(sText, "MESSAGETITLE_WARNING", n >= 1 ? wxICON_ERROR : wxICON_WARNING))
        return;
    wxBusyCursor busy;

    std::vector<tcNode*> aRemembered;
    std::vector<tcNode*> aFree;
    if (n > 0)
    {
        // From the last match back: inner occurrences go before the ones
        // that hold them.
        for (auto it = aAll.rbegin(); it != aAll.rend(); ++it)
        {
            tcNode* pNode = *it;
            // The list was collected by ID, so a node pointing to a different type object, or to
            // none, is passed over and stays in the document.
            if (pNode->GetElement() != pElement)
                continue;
            // One look-up for both neighbours.
            tcNode* pPrev = nullptr;
            tcNode* pNext = nullptr;
            // A negative index means the node was not found among a parent's children, and both
            // neighbours stay null. Otherwise the parent exists. For siblings text, X, text the X
            // is at 1, so pPrev is child 0 and pNext is child 2. An X at 0 has no pPrev and leads
            // to no join.
            if (const int nAt = pNode->FindOurIndex(); nAt >= 0)
            {
                const tcNodeChildren aSiblings = pNode->GetParent()->GetChildren();
                pPrev = nAt > 0 ? aSiblings[size_t(nAt) - 1] : nullptr;
                pNext = size_t(nAt) + 1 < aSiblings.size() ? aSiblings[size_t(nAt) + 1] : nullptr;
            }
            bool bError = false;
            // If a direct child of the removed node is an error node, the texts on its two sides
            // are left as separate nodes.
            for (unsigned int c = 0; c < pNode->GetNumChildren() && !bError; ++c)
                bError = pNode->GetChild(static_cast<int>(c))->IsKindOfClass(NODE_ERROR);
            // Only the left text is remembered; the right one is looked up again when joining,
            // because further removals may change the neighbours. For A, X, B, X, C the loop runs
            // backwards and remembers B, then A. The joins then make B into "BC" and A into "ABC",
            // so the whole run ends up in one node.
            if (SEIsBareText(pPrev) && SEIsBareText(pNext) && !bError)
                aRemembered.push_back(pPrev);
            // The entry is marked and the node is tested while it is still in its place in the
            // tree, before DeleteTreeFromDoc takes it out.
            tMarkEntryChanged(pNode);
            const bool bEntry = tIsEntryNode(pNode);
            m_pDoc->DeleteTreeFromDoc(pNode);
            // Only entries wait on the deleted list; other trees are ours, and
            // are freed once the joins no longer look at them.
            if (!bEntry)
                aFree.push_back(pNode);
        }
    }
    // Deleted entries must not keep nodes of a type that is about to go:
    // restoring or saving them would follow the freed type.
    {
        // Entries of the type that the loop above has just put on the deleted list are picked up
        // here. That is why they were not added to aFree there: each tree must enter that list
        // once, or it would be freed twice. Erasing moves the next tree to index i, so i advances
        // only when nothing was erased.
        auto& apDeleted = const_cast<std::vector<tcNode*>&>(m_pDoc->GetDeleted());
        for (size_t i = 0; i < apDeleted.size();)
        {
            tcNode* pTree = apDeleted[i];
            if (pTree && pTree->GetElement() == pElement)
            {
                apDeleted.erase(apDeleted.begin() + static_cast<long>(i));
                aFree.push_back(pTree);
                continue;
            }
            ++i;
        }
        std::vector<tcNode*> aInDeleted;
        // Searches the trees still on the deleted list. Those erased above are no longer on it,
        // and any nodes of the type inside them go when the outer tree is freed.
        tDTDFindDeletedNodesOfType(m_pDoc, uID, aInDeleted);
        // Inner occurrences first, so no freed node is visited.
        for (auto it = aInDeleted.rbegin(); it != aInDeleted.rend(); ++it)
        {
            // Taken out of its parent first, so that the deleted tree stays usable without it and
            // the node stands alone when it is freed.
            tcNode* pNode = *it;
            if (tcNode* pParent = pNode->GetParent())
                pParent->RemoveChild(pNode);
            aFree.push_back(pNode);
        }
    }

    // When the type is allowed as its own child, the child list shown for it has a row that goes
    // together with the type.
    for (unsigned int i = 0; i < pElement->GetNumChildren(); ++i)
        if (pElement->GetChildElement(static_cast<int>(i)) == pElement)
        {
            if (static_cast<long>(i) < m_pChildList->GetItemCount())
                m_pChildList->DeleteItem(static_cast<long>(i));
            break;
        }
    // Kept in a local variable because the selection change below resets the page's state, while
    // the old row is still needed to delete the list row and to choose the next selection.
    const int nRow = m_nElement;
    if (nRow < m_pCandidateList->GetItemCount())
        m_pCandidateList->DeleteItem(nRow);
    // Deleting a row shifts those below it, so the remembered candidate index could now mean
    // another type.
    m_nCandidate = -1;
    // Output orders and styles hold the type itself, so each style set has to drop it before
    // DeleteElement destroys it.
    for (int s = 0; s < m_pDoc->GetNumStyleSets(); ++s)
        if (tcStyles* pStyles = m_pDoc->GetStyleSet(s))
        {
            if (tcOrder* pOrder = pStyles->GetOrder())
                pOrder->RemoveElementCompletely(pElement);
            pStyles->RemoveElementCompletely(pElement);
        }
    // Holds only the outermost trees. Freeing a tree frees all below it, so if both a node and one
    // of its ancestors are in aFree, only the ancestor is passed on; freeing both would release
    // the inner node twice.
    std::vector<tcNode*> aFreeLater;
    aFreeLater.reserve(aFree.size());
    for (tcNode* pNode : aFree)
    {
        // A tree inside another one goes with it.
        bool bInside = false;
        for (tcNode* p = pNode->GetParent(); p && !bInside; p = p->GetParent())
            bInside = std::find(aFree.begin(), aFree.end(), p) != aFree.end();
        if (!bInside)
            aFreeLater.push_back(pNode);
    }
    // The pages let go of the type before it is destroyed.
    if (m_pDialog)
    {
        m_pDialog->m_pSelectedElement = nullptr;
        m_pDialog->m_nSelectedElement = -1;
        m_pDialog->DlgDTD_OnElementSelectionChanged();
    }
    m_pDTD->DeleteElement(pElement);
    if (m_pElementList && nRow < m_pElementList->GetItemCount())
        m_pElementList->DeleteItem(nRow);
    // The type is already destroyed at this point. Listeners may compare the pointer with one they
    // hold, but must not read through it.
    Evt_ElementDeleted.Trigger(this, pElement);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);

    // Every join sets plain text: markup characters stay text.
    std::vector<tcNode*> aJoinedAway;
    // The joins wait until the type and its styles are gone, but run before any removed tree is
    // freed. The loop may look at a text node that left the document together with an outer node,
    // so that memory still has to exist.
    aJoinedAway.reserve(aRemembered.size());
    std::wstring sJoined;
    for (tcNode* pKeep : aRemembered)
    {
        // A remembered text can itself have been inside another removed node. Such a text is no
        // longer part of the document and needs no join.
        if (!SEAttached(pKeep, pRoot))
            continue;
        // Looked up afresh, since the neighbour found during the removal may have been joined or
        // removed in the meantime. If what follows now is not bare text, the node is left as it
        // is.
        tcNode* pNext = pKeep->GetNext();
        if (!SEIsBareText(pNext))
            continue;
        auto* pText = static_cast<tcText*>(pKeep);
        // Both texts are copied before the second node is taken out. The string is declared
        // outside the loop so that its buffer can be reused from one join to the next.
        sJoined.assign(pText->GetText());
        sJoined.append(static_cast<tcText*>(pNext)->GetText());
        m_pDoc->DeleteTreeFromDoc(pNext);
        aJoinedAway.push_back(pNext);
        pText->SetText(sJoined.c_str());
    }
    // Joined nodes were taken out of the tree one by one but are freed only now, so no step of the
    // loop above can meet a freed node.
    for (tcNode* pNode : aJoinedAway)
        m_pDoc->DeleteTreeFromMem(pNode);
    for (tcNode* pNode : aFreeLater)
        m_pDoc->DeleteTreeFromMem(pNode);

    if (!m_pElementList)
        return;
    // The row number stays the same, so the type that followed the removed one gets selected. If
    // the last row was removed, the new last one is taken: removing row 7 of 8 rows leaves 7, and
    // min(7, 6) selects row 6. With no rows left the pages are told to show nothing.
    const int nCount = m_pElementList->GetItemCount();
    if (nCount > 0)
        SESelectRow(m_pElementList, std::min(nRow, nCount - 1));
    else if (m_pDialog)
        m_pDialog->DlgDTD_OnElementSelectionChanged();
}

void CStructure::DoElemMoveU()
{
    tcDebugInfo debug("DoElemMoveU");
    vkLog(L"DoElemMoveU");
    tLogUsage("func", "DoElemMoveU");
    // Row 3 is the first that may move up, and DoElemMoveD starts at row 2, so neither command
    // ever moves the types at rows 0 and 1.
    if (m_nElement < 3 || !m_pElement || !m_pDTD)
        return;
    // Schema, page index and dialog index change together. No row is selected anew in this method,
    // so no selection event would correct the two indexes later.
    m_pDTD->SwopElements(m_nElement, m_nElement - 1);
    --m_nElement;
    if (m_pDialog)
        m_pDialog->m_nSelectedElement = m_nElement;
    if (m_pElementList)
    {
        // It is the neighbour's row that is deleted and inserted again, so the moved type keeps
        // its selected row. Going from 5 to 4, row 4 is removed, the selected row slides up into
        // its place, and the neighbour comes back at row 5. One insert call is enough for both
        // lists.
        m_pElementList->DeleteItem(m_nElement);
        m_pCandidateList->DeleteItem(m_nElement);
        DlgDTD_List_InsertElement(m_pDialog, m_nElement + 1, m_pDTD->GetElement(m_nElement + 1));
        m_pElementList->EnsureVisible(m_nElement);
        if (m_nElement > 0)
            m_pElementList->EnsureVisible(m_nElement - 1);
    }
    Evt_ElementsReordered.Trigger(this, nullptr);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

void CStructure::DoElemMoveD()
{
    tcDebugInfo debug("DoElemMoveD");
    vkLog(L"DoElemMoveD");
    tLogUsage("func", "DoElemMoveD");
    // Rows 0 and 1 stay in place, and the last row has nothing below it to change places with.
    if (!m_pElement || !m_pDTD || m_nElement < 2 || m_nElement >= static_cast<int>(m_pDTD->GetNumElements()) - 1)
        return;
    m_pDTD->SwopElements(m_nElement, m_nElement + 1);
    ++m_nElement;
    if (m_pDialog)
        m_pDialog->m_nSelectedElement = m_nElement;
    if (m_pElementList)
    {
        // The mirror image of DoElemMoveU. Going from 4 to 5, the neighbour's row 5 is deleted and
        // inserted again at row 4, which pushes the selected row down to 5.
        m_pElementList->DeleteItem(m_nElement);
        m_pCandidateList->DeleteItem(m_nElement);
        DlgDTD_List_InsertElement(m_pDialog, m_nElement - 1, m_pDTD->GetElement(m_nElement - 1));
        m_pElementList->EnsureVisible(m_nElement);
    }
    Evt_ElementsReordered.Trigger(this, nullptr);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

void CStructure::DoSortElements()
{
    tcDebugInfo debug("DoSortElements");
    vkLog(L"DoSortElements");
    tLogUsage("func", "DoSortElements");
    if (!m_pDoc || !m_pDTD || !tPromptMayShowModal())
        return;
    // The sorter belongs to one of the document's sort methods and not to the dialog, so it can
    // still be used after the dialog has gone out of scope.
    tcSort* pSort = nullptr;
    {
        CDlgSelectSortMethod dlg(m_pDoc, this, SELECTSORT_SORTMETHODS, -1,
                                 SELoc("DTD_LISTS_LISTITEMS_SORT_SELECT_HELP").wc_str());
        if (dlg.ShowModal() == wxID_CANCEL || dlg.m_nSelected < 0)
            return;
        tcSortMethod* pMethod = m_pDoc->GetSortMethod(dlg.m_nSelected);
        pSort = pMethod ? pMethod->GetSort() : nullptr;
    }
    if (!pSort)
        return;
    wxBusyCursor busy;
    const int n = static_cast<int>(m_pDTD->GetNumElements());
    // Sorting starts at index 3, so with fewer than five types there are not two of them to
    // compare.
    if (n < 5)
        return;
    bool bChanged = false;
    // The types at indexes 0 to 2 stay where they are. Both types are read again on every step
    // because a swap changes which one stands at p. For C, A, B from index 3 on, the pass for p =
    // 3 gives A, C, B and the pass for p = 4 gives A, B, C. Equal names are not swapped, and a
    // missing type counts as an empty name.
    for (int p = 3; p < n - 1; ++p)
        for (int q = p + 1; q < n; ++q)
        {
            const tcElement* a = m_pDTD->GetElement(p);
            const tcElement* b = m_pDTD->GetElement(q);
            if (pSort->Cmp(a ? a->GetName() : L"", b ? b->GetName() : L"") > 0)
            {
                m_pDTD->SwopElements(p, q);
                bChanged = true;
            }
        }
    // When the order was already right, the lists, the selection and the document stay untouched,
    // and no listener is told.
    if (!bChanged)
        return;
    // The shown type is remembered by pointer, because its index may have changed. The page's own
    // state is cleared before the rows are rebuilt, so that nothing uses an old index in between.
    // Selecting the found row then sets it up again.
    tcElement* pShown = m_pElement;
    if (m_pElementList)
        m_pElementList->DeleteAllItems();
    m_pCandidateList->DeleteAllItems();
    m_pElement = nullptr;
    m_nElement = -1;
    m_nCandidate = -1;
    int nShown = -1;
    for (int i = 0; i < n; ++i)
    {
        tcElement* pElement = m_pDTD->GetElement(i);
        DlgDTD_List_InsertElement(m_pDialog, i, pElement);
        if (pElement == pShown && pShown)
            nShown = i;
    }
    if (nShown >= 0 && m_pElementList)
        SESelectRow(m_pElementList, nShown);
    else if (m_pDialog)
    {
        m_pDialog->m_nSelectedElement = -1;
        m_pDialog->m_pSelectedElement = nullptr;
        m_pDialog->DlgDTD_OnElementSelectionChanged();
    }
    Evt_ElementsReordered.Trigger(this, nullptr);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

// --- Element list pop-up (dialog) --------------------------------------------------

void CDlgDTD::OnListElemRightClick(wxListEvent&)
{
    tLogUsage("func", "OnListElemRightClick");
    if (m_bStylesMode || !m_pSelectedElement)
        return;
    wxMenu menu;
    // The two IDs are easy to mix up: ID_DTD_ELEMENT_MENU_ID generates a new number, and
    // ID_DTD_ELEMENT_MENU_NEWID asks the user for one. OnElemCommand uses the same pairing.
    AppendMenuItem(&menu, ID_DTD_ELEMENT_MENU_ID, wxString(L"[Advanced] Generate a new element type ID"),
                   wxString());
    AppendMenuItem(&menu, ID_DTD_ELEMENT_MENU_NEWID, wxString(L"[Advanced] Set the element type ID"), wxString());
    menu.AppendSeparator();
    menu.Append(wxID_CANCEL, L"Cancel");
    SEShowMenu(m_pElementList, &menu);
}

void CDlgDTD::OnElemCommand(wxCommandEvent& event)
{
    tcDebugInfo debug("OnElemCommand");
    vkLog(L"OnElemCommand");
    if (m_bStylesMode || !m_pSelectedElement || !m_pDTD)
        return;
    if (!SENoUser() &&
        tPromptMessageBox(SELocW("GENERIC_CONFIRM_DANGEROUS"), SELocW("MESSAGETITLE_WARNING"),
                          wxYES_NO | wxNO_DEFAULT, wxNO) != wxYES)
        return;
    tcElement* pElement = m_pSelectedElement;
    // Needed after the change, when SEMoveElementIDPairs looks for the pairs that still name the
    // old number.
    const unsigned int uOld = pElement->GetID();
    if (event.GetId() == ID_DTD_ELEMENT_MENU_ID)
        pElement->SetID(m_pDTD->AssignTypeID());
    else if (event.GetId() == ID_DTD_ELEMENT_MENU_NEWID)
    {
        std::vector<tsTextInputField> aFields{
            tsTextInputField(L"Enter new ID (WARNING: Only do this if you know what you're doing, and make sure you "
                             L"have backed up your database first)",
                             L"")};
        // Over the editor: a box without a parent is kept behind it.
        if (!tShowTextInputDialog(this, aFields, nullptr, L"Enter new ID"))
            return;
        const int nNew = tStringToID(aFields[0].m_sResult.c_str());
        // Numbers of zero or below are not looked up at all. A holder that is this very type is
        // accepted, so typing the present ID is no error.
        tcElement* pHolder = nNew > 0 ? m_pDTD->GetElementByID(static_cast<unsigned int>(nNew)) : nullptr;
        // Type IDs identify the nodes' types in stored documents: a second
        // type of the same ID would take over the other's nodes on reload.
        if (nNew <= 0 || (pHolder && pHolder != pElement))
        {
            tPromptMessageBox(wxString::Format(L"The element type ID %s cannot be used: it must be a number above 0 "
                                               L"that no other element type has.",
                                               wxString(aFields[0].m_sResult))
                                  .ToStdWstring(),
                              SELocW("MESSAGETITLE_ERROR"), wxOK | wxICON_WARNING, wxOK);
            return;
        }
        pElement->SetID(static_cast<unsigned int>(nNew));
        // Keeps AssignTypeID from handing out the typed number later. If 500 is typed while the
        // next ID is 120, the counter moves to 501; if it is already at 600, it stays there.
        if (static_cast<unsigned int>(nNew) >= m_pDTD->GetNextTypeID())
            m_pDTD->SetNextTypeID(static_cast<unsigned int>(nNew) + 1);
    }
    else
        return;
    // Special types and sections refer to types by ID, not by pointer. Without this step, the
    // roles of the changed type would go on naming a number that it no longer has.
    SEMoveElementIDPairs(m_pDoc, uOld, pElement->GetID());
    if (m_nSelectedElement >= 0 && m_nSelectedElement < m_pElementList->GetItemCount())
    {
        // The ID is kept twice in the row, as the text of column 2 and as the item's data, and
        // both have to follow.
        m_pElementList->SetItem(m_nSelectedElement, 2,
                                wxString::Format(L"%d", static_cast<int>(pElement->GetID())));
        m_pElementList->SetItemData(m_nSelectedElement, static_cast<long>(pElement->GetID()));
    }
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

// --- Child relations ---------------------------------------------------------------

void CStructure::OnAddChild(wxCommandEvent&)
{
    tcDebugInfo debug("OnAddChild");
    vkLog(L"OnAddChild");
    tLogUsage("func", "OnAddChild");
    if (!m_pElement || m_nCandidate < 0 || !m_pDTD)
        return;
    tcElement* pCandidate = m_pDTD->GetElement(m_nCandidate);
    if (!pCandidate || (pCandidate->GetFlags() & ELEMENTFLAG_NOCHILD))
        return;
    // If the element has an attribute found by FindAttributePCData, a child type can be added only
    // once. In other elements the same type may be added again, which gives lists such as A, B, A.
    if (m_pElement->FindAttributePCData() && m_pElement->GetChildIndexByID(pCandidate->GetID()) >= 0)
        return;
    // Starts as zero or more, the constraint that existing nodes meet whatever children they have.
    // Nothing in the document has to be changed or asked about for a new relation.
    m_pElement->AddChildElement(pCandidate, CHILD_ZEROORMORE, 0);
    const int nLast = static_cast<int>(m_pElement->GetNumChildren()) - 1;
    InsertChildRow(nLast, *m_pElement->GetChildRelation(nLast));
    SESelectRow(m_pChildList, nLast);
    // All style sets receive the new child in their output order, so a later switch of style set
    // finds it there.
    for (int s = 0; s < m_pDoc->GetNumStyleSets(); ++s)
        if (tcStyles* pStyles = m_pDoc->GetStyleSet(s))
            if (tcOrder* pOrder = pStyles->GetOrder())
                pOrder->AddElementOrderChild(m_pElement, pCandidate, true);
    if (m_pOutputOrderPage)
        m_pOutputOrderPage->RefreshOrder();
    Evt_ElementChildRelationsChanged.Trigger(this, m_pElement);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

void CStructure::OnRemChild(wxCommandEvent&)
{
    tcDebugInfo debug("OnRemChild");
    vkLog(L"OnRemChild");
    tLogUsage("func", "OnRemChild");
    if (!m_pElement || m_nChild < 0 || m_nChild >= static_cast<int>(m_pElement->GetNumChildren()))
        return;
    // This flag belongs to the single relation, not to the child's type, so the same type may be
    // removable elsewhere.
    if (m_pElement->GetChildFlags(m_nChild) & CHILDFLAG_READONLY)
        return;
    tcElement* pChild = m_pElement->GetChildElement(m_nChild);
    // A type can stand in the list several times, so the output orders have to be told which one
    // goes. With A, B, A and row 2 selected the loop counts 2, and the second A is removed.
    // Counting has to happen before RemoveChildElement changes the list.
    int nOccurrence = 0;
    for (int i = 0; i <= m_nChild; ++i)
        if (m_pElement->GetChildElement(i) == pChild)
            ++nOccurrence;
    for (int s = 0; s < m_pDoc->GetNumStyleSets(); ++s)
        if (tcStyles* pStyles = m_pDoc->GetStyleSet(s))
            if (tcOrder* pOrder = pStyles->GetOrder())
                pOrder->RemoveElementOrderChild(m_pElement, pChild, nOccurrence);
    m_pElement->RemoveChildElement(m_nChild);
    Evt_ElementChildRemoved.Trigger(this, nullptr);
    if (m_nChild < m_pChildList->GetItemCount())
        m_pChildList->DeleteItem(m_nChild);
    if (m_pOutputOrderPage)
        m_pOutputOrderPage->RefreshOrder();
    // The selection stays on the same row number, which now holds the next child, or moves to the
    // new last row. After the only child has gone the index becomes -1, nothing is selected, and
    // UpdateChildControls runs for the empty state.
    const int nCount = static_cast<int>(m_pElement->GetNumChildren());
    if (m_nChild >= nCount)
        m_nChild = nCount - 1;
    if (m_nChild >= 0)
        SESelectRow(m_pChildList, m_nChild);
    UpdateChildControls();
    Evt_ElementChildRelationsChanged.Trigger(this, m_pElement);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

void CStructure::OnElementMoveUp(wxCommandEvent&)
{
    tcDebugInfo debug("OnElementMoveUp");
    vkLog(L"OnElementMoveUp");
    tLogUsage("func", "OnElementMoveUp");
    const int a = m_nChild;
    if (!m_pElement || a <= 0 || a >= static_cast<int>(m_pElement->GetNumChildren()))
        return;
    // The neighbour's row is deleted and inserted again, so the moved child keeps its selected
    // row. With a = 3, row 2 is removed, the selected row slides to 2, and the neighbour returns
    // at 3. As no new selection is made, m_nChild has to be set by hand.
    m_pElement->SwopChildElements(a, a - 1);
    m_nChild = a - 1;
    m_pChildList->DeleteItem(a - 1);
    InsertChildRow(a, *m_pElement->GetChildRelation(a));
    m_pChildList->EnsureVisible(a - 1);
    if (a - 2 >= 0)
        m_pChildList->EnsureVisible(a - 2);
    UpdateChildControls();
    ElementOrderChanged(m_pElement);
}

void CStructure::OnElementMoveDn(wxCommandEvent&)
{
    tcDebugInfo debug("OnElementMoveDn");
    vkLog(L"OnElementMoveDn");
    tLogUsage("func", "OnElementMoveDn");
    const int a = m_nChild;
    if (!m_pElement || a < 0 || a >= static_cast<int>(m_pElement->GetNumChildren()) - 1)
        return;
    // The same way of moving downwards: with a = 2 the neighbour's row 3 is deleted and inserted
    // at 2, and the selected row ends up at 3.
    m_pElement->SwopChildElements(a, a + 1);
    m_nChild = a + 1;
    m_pChildList->DeleteItem(a + 1);
    InsertChildRow(a, *m_pElement->GetChildRelation(a));
    m_pChildList->EnsureVisible(a + 1);
    UpdateChildControls();
    ElementOrderChanged(m_pElement);
}

void CStructure::OnMoveInDocument(wxCommandEvent& event)
{
    tcDebugInfo debug("OnMoveInDocument");
    vkLog(L"OnMoveInDocument");
    tLogUsage("func", "OnMoveInDocument");
    // Ticking the box moves nothing in the document by itself; it only stores the choice.
    m_bMoveInDocument = event.IsChecked();
}

void CStructure::OnConstraint(wxCommandEvent&)
{
    tcDebugInfo debug("OnConstraint");
    vkLog(L"OnConstraint");
    tLogUsage("func", "OnConstraint");
    if (m_nElement < 0 || m_nChild < 0 || !m_pElement || m_nChild >= static_cast<int>(m_pElement->GetNumChildren()))
        return;
    // The choice's rows stand for the constraint values themselves: OnListChildRelations selects a
    // row by casting the constraint to int. The two controls therefore rely on the order of the
    // enum.
    const int nNew = m_pChoiceConstraint->GetSelection();
    if (nNew < CHILD_ONE || nNew > CHILD_ZEROORONE)
        return;
    // The old constraint and the child are copied out first, because the relation that this
    // pointer refers to is about to be changed.
    const tcChildRelation* pRelation = m_pElement->GetChildRelation(m_nChild);
    const int nOld = pRelation->eConstraint;
    tcElement* pChild = pRelation->pElement;
    m_pElement->SetChildRelationship(m_nChild, static_cast<teChildRelationConstraint>(nNew));
    m_pChildList->SetItem(m_nChild, 1, tGetChildConstraintName(nNew));
    // Only a step from optional to required can leave existing nodes short of a child. Zero or
    // more to one or more asks; one to zero or one does not. A change that lowers the permitted
    // number removes nothing here.
    if ((nOld == CHILD_ZEROORMORE || nOld == CHILD_ZEROORONE) && (nNew == CHILD_ONE || nNew == CHILD_ONEORMORE) &&
        pChild)
    {
        const wxString sText = wxString::Format(
            L"The constraint change you have made requires a [%s] to always be present under a [%s].\nWould you "
            L"like to automatically add this child in all existing cases where it is not currently present?",
            pChild->GetName(), m_pElement->GetName());
        // Answering No keeps the new constraint and leaves the nodes alone. This is also the
        // result without a user.
        if (SEAskYesNo(sText.ToStdWstring(), "MESSAGETITLE_CONFIRM", wxICON_WARNING))
        {
            wxBusyCursor busy;
            for (tcNode* pNode : SENodesOfType(m_pDoc, m_pElement))
                AutoAddRequiredChild(pNode, pChild, true);
        }
    }
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

void CStructure::OnCheckPCDATA(wxCommandEvent&)
{
    tcDebugInfo debug("OnCheckPCDATA");
    vkLog(L"OnCheckPCDATA");
    tLogUsage("func", "OnCheckPCDATA");
    if (!m_pElement)
        return;
    // The flag in the schema and the text's place in the output order of each style set have to
    // change together, so both are handled before anyone is notified.
    const bool bOn = m_pChkPCDATA->GetValue();
    if (bOn)
        m_pElement->EnableFlags(ELEMENTFLAG_PCDATA);
    else
        m_pElement->ClearFlags(ELEMENTFLAG_PCDATA);
    for (int s = 0; s < m_pDoc->GetNumStyleSets(); ++s)
        if (tcStyles* pStyles = m_pDoc->GetStyleSet(s))
            if (tcOrder* pOrder = pStyles->GetOrder())
            {
                if (bOn)
                    pOrder->AddElementOrderPCDATA(m_pElement, true);
                else
                    pOrder->RemoveElementOrderPCDATA(m_pElement);
            }
    if (m_pOutputOrderPage)
        m_pOutputOrderPage->RefreshOrder();
    Evt_ElementChildRelationsChanged.Trigger(this, m_pElement);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

void CStructure::OnElemDirection(wxCommandEvent&)
{
    tcDebugInfo debug("OnElemDirection");
    vkLog(L"OnElemDirection");
    tLogUsage("func", "OnElemDirection");
    if (!m_pElement)
        return;
    const int nChoice = m_pChoiceElementDirection->GetSelection();
    if (nChoice < 0 || nChoice > 2)
        return;
    // Both direction bits are cleared first, so LTR and RTL cannot be set at once. Row 0 of the
    // choice leaves both off. If the flags come out as they were, the document is not reported as
    // changed.
    unsigned int uFlags = m_pElement->GetFlags() & ~static_cast<unsigned int>(ELEMENTFLAG_DIRECTION_BITS);
    if (nChoice == 1)
        uFlags |= ELEMENTFLAG_DIRECTION_LTR;
    else if (nChoice == 2)
        uFlags |= ELEMENTFLAG_DIRECTION_RTL;
    if (uFlags == m_pElement->GetFlags())
        return;
    m_pElement->SetFlags(uFlags);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

void CStructure::OnListChildRelations(wxListEvent& event)
{
    m_nChild = static_cast<int>(event.GetIndex());
    const tcChildRelation* pRelation =
        m_pElement && m_nChild >= 0 ? m_pElement->GetChildRelation(m_nChild) : nullptr;
    // Setting a wxChoice in code sends no event, so showing the constraint does not run
    // OnConstraint.
    m_pChoiceConstraint->SetSelection(pRelation ? static_cast<int>(pRelation->eConstraint) : wxNOT_FOUND);
    UpdateChildControls();
}

void CStructure::OnListAllElements(wxListEvent& event)
{
    m_nCandidate = static_cast<int>(event.GetIndex());
    // The Add button depends on both sides: the shown element's child list must not be locked, and
    // the candidate must be allowed as a child. The index is checked against the schema before
    // GetElement is asked for it.
    bool bAdd = m_pElement && m_nCandidate >= 0 && !(m_pElement->GetFlags() & ELEMENTFLAG_LOCKCHILDREN) && m_pDTD &&
                m_nCandidate < static_cast<int>(m_pDTD->GetNumElements());
    if (bAdd)
    {
        tcElement* pCandidate = m_pDTD->GetElement(m_nCandidate);
        bAdd = pCandidate && !(pCandidate->GetFlags() & ELEMENTFLAG_NOCHILD);
    }
    m_pBtnChildAdd->Enable(bAdd);
}

// --- Attribute definitions ---------------------------------------------------------

bool CStructure::CheckAttributeName(wxString& sName, bool bStopAfterRepair)
{
    // Works like CheckElementName: zero means valid, and a bad name is reported and then repaired
    // in place, so the caller goes on with sName.
    const int nAt = tIsValidXMLName(sName.wc_str());
    if (nAt != 0)
        vkLogVisibleWarning(s_sInvalidXMLName, nAt, sName.wc_str());
    tMakeValidXMLName(sName);
    // Set when renaming. Getting the present name back, also by way of the repair, ends the
    // command quietly instead of reporting the attribute's own name as taken.
    if (bStopAfterRepair)
    {
        tcAttribute* a = SelectedAttribute();
        if (a && sName == wxString(a->GetName()))
            return false;
    }
    if (tCheckReservedXMLName(sName))
        return false;
    // Attribute names have to differ only within their element type, whereas CheckElementName
    // searches the whole schema.
    if (m_pElement && m_pElement->FindAttributeByName(sName.wc_str()))
    {
        tPromptMessageBox(SELocW("DTD_MESSAGE_NAME_IN_USE"), SELocW("MESSAGETITLE_ERROR"), wxOK | wxICON_WARNING,
                          wxOK);
        return false;
    }
    return true;
}

void CStructure::OnListAttr(wxListEvent& event)
{
    m_nAttribute = static_cast<int>(event.GetIndex());
    vkLog(L"OnListAttr(%d)", m_nAttribute);
    ShowSelectedAttribute();
}

void CStructure::OnAttrAdd(wxCommandEvent&)
{
    tcDebugInfo debug("OnAttrAdd");
    tLogUsage("func", "OnAttrAdd");
    vkLog(L"OnAttrAdd");
    if (m_nElement < 0 || !m_pElement || !m_pDTD)
        return;
    std::wstring sEntered;
    if (!vkGetTextFromUser(sEntered, SELocW("DTD_ATTRIBUTE_ENTER_NAME"), SELocW("DTD_ATTRIBUTE_ENTER_NAME_TITLE"),
                           L"", this))
        return;
    wxString sName(sEntered);
    if (!CheckAttributeName(sName, false))
        return;
    // A warning and no refusal: the attribute is still created. The comparison is made in lower
    // case, so "ID" and "Id" are caught too.
    if (sName.Lower() == L"id")
        vkLogVisibleWarning(
            L"WARNING: The attribute name 'id' is special, and creating an attribute of name 'id' may cause problems.");
    // Attribute IDs made here come from the same counter as element type IDs.
    tcAttribute* pAttribute = new tcAttribute(m_pElement);
    pAttribute->SetID(m_pDTD->AssignTypeID());
    pAttribute->SetName(sName.wc_str());
    m_pElement->AddAttribute(pAttribute);
    // Each style set gets a style that puts a space before the value and a comma and space between
    // values, and each output order gets an entry for the attribute.
    for (int s = 0; s < m_pDoc->GetNumStyleSets(); ++s)
        if (tcStyles* pStyles = m_pDoc->GetStyleSet(s))
        {
            tcStyleAttribute* pStyle = new tcStyleAttribute();
            pStyle->pElement = m_pElement;
            pStyle->pAttribute = pAttribute;
            pStyle->SetBeforeO(L" ");
            pStyle->SetBetween(L", ");
            pStyles->AddStyle(pStyle);
            if (tcOrder* pOrder = pStyles->GetOrder())
                pOrder->AddElementOrderAttribute(m_pElement, pAttribute, true);
        }
    if (m_pOutputOrderPage)
        m_pOutputOrderPage->RefreshOrder();
    const int nLast = static_cast<int>(m_pElement->GetNumAttributes()) - 1;
    InsertAttributeRow(nLast, pAttribute);
    SESelectRow(m_pAttributeList, nLast);
    {
        wxBusyCursor busy;
        // Each node gets an empty slot: no entry's content changes, so none
        // is marked modified (a database document would save them all).
        for (tcNode* pNode : SENodesOfType(m_pDoc, m_pElement))
            pNode->AttributeAdded(pAttribute);
        // Deleted nodes need the slot as well. Otherwise a restored node would have one value
        // fewer than its type has attributes.
        std::vector<tcNode*> aDeleted;
        tDTDFindDeletedNodesOfType(m_pDoc, m_pElement->GetID(), aDeleted);
        for (tcNode* pNode : aDeleted)
            pNode->AttributeAdded(pAttribute);
    }
    Evt_ElementAttributesChanged.Trigger(this, m_pElement);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

void CStructure::OnAttrDel(wxCommandEvent&)
{
    tcDebugInfo debug("OnAttrDel");
    tLogUsage("func", "OnAttrDel");
    vkLog(L"OnAttrDel");
    tcAttribute* pAttribute = SelectedAttribute();
    if (!pAttribute)
        return;
    if (tPromptMessageBox(SELocW("DTD_ATTRIBUTE_DELETE_ARE_YOU_SURE"), SELocW("MESSAGETITLE_CONFIRM"),
                          wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, wxNO) != wxYES)
        return;
    // Row, element and index are copied while the attribute still exists. The nodes' values are
    // addressed by index, and the attribute cannot be asked for its own once it has been deleted.
    int r = m_nAttribute;
    tcElement* pElement = m_pElement;
    const int nIndex = pAttribute->GetAttributeIndex();
    {
        wxBusyCursor busy;
        // Here entries do lose content, so they are marked as changed, unlike in OnAttrAdd. Nodes
        // on the deleted list lose the same slot to stay in line with the schema, but are not
        // marked.
        for (tcNode* pNode : SENodesOfType(m_pDoc, pElement))
        {
            pNode->AttributeDeleted(nIndex);
            tMarkEntryChanged(pNode);
        }
        std::vector<tcNode*> aDeleted;
        tDTDFindDeletedNodesOfType(m_pDoc, pElement->GetID(), aDeleted);
        for (tcNode* pNode : aDeleted)
            pNode->AttributeDeleted(nIndex);
    }
    // Orders and styles refer to the attribute, so they let go of it before DeleteAttribute. After
    // that call pAttribute must not be used any more.
    for (int s = 0; s < m_pDoc->GetNumStyleSets(); ++s)
        if (tcStyles* pStyles = m_pDoc->GetStyleSet(s))
        {
            if (tcOrder* pOrder = pStyles->GetOrder())
                pOrder->RemoveAttributeCompletely(pAttribute);
            pStyles->RemoveAttributeCompletely(pAttribute);
        }
    pElement->DeleteAttribute(pAttribute);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
    // The row is limited to those left. If row 3 was the last of four and three remain, row 2 is
    // selected. If none remain, r becomes -1 and nothing is selected.
    const int nRows = m_pAttributeList->GetItemCount();
    if (r >= nRows)
        r = nRows - 1;
    if (r >= 0)
        SESelectRow(m_pAttributeList, r);
}

void CStructure::OnAttrRename(wxCommandEvent&)
{
    tcDebugInfo debug("OnAttrRename");
    tLogUsage("func", "OnAttrRename");
    vkLog(L"OnAttrRename");
    tcAttribute* pAttribute = SelectedAttribute();
    if (!pAttribute)
        return;
    std::wstring sEntered;
    if (!vkGetTextFromUser(sEntered, SELocW("DTD_ATTRIBUTE_RENAME_MSG"), SELocW("DTD_ATTRIBUTE_RENAME_TITLE"),
                           pAttribute->GetName(), this))
        return;
    wxString sName(sEntered);
    if (!CheckAttributeName(sName, true))
        return;
    pAttribute->RenameAttribute(sName.wc_str());
}

void CStructure::OnAttrMoveUp(wxCommandEvent&)
{
    tcDebugInfo debug("OnAttrMoveUp");
    vkLog(L"OnAttrMoveUp");
    tLogUsage("func", "OnAttrMoveUp");
    const int a = m_nAttribute;
    if (m_nElement < 0 || !m_pElement || a <= 0 || a >= static_cast<int>(m_pElement->GetNumAttributes()))
        return;
    // Nodes keep their values by attribute index, so swapping the definitions alone would put each
    // value under its neighbour's name. SwapAttributeValuesInDocument finishes the move and has to
    // be given the same two indexes.
    m_pElement->SwopAttributes(a, a - 1);
    m_nAttribute = a - 1;
    // The neighbour's row is replaced and the moved attribute's row is left alone, so it stays
    // selected and m_nAttribute is set by hand.
    m_pAttributeList->DeleteItem(a - 1);
    InsertAttributeRow(a, m_pElement->GetAttribute(a));
    SwapAttributeValuesInDocument(a - 1, a);
}

void CStructure::OnAttrMoveDn(wxCommandEvent&)
{
    tcDebugInfo debug("OnAttrMoveDn");
    vkLog(L"OnAttrMoveDn");
    tLogUsage("func", "OnAttrMoveDn");
    const int a = m_nAttribute;
    if (m_nElement < 0 || !m_pElement || a < 0 || a >= static_cast<int>(m_pElement->GetNumAttributes()) - 1)
        return;
    // The same steps downwards. The values in the document must be swapped here too, or they would
    // no longer match their definitions.
    m_pElement->SwopAttributes(a, a + 1);
    m_nAttribute = a + 1;
    m_pAttributeList->DeleteItem(a + 1);
    InsertAttributeRow(a, m_pElement->GetAttribute(a));
    SwapAttributeValuesInDocument(a, a + 1);
}

void CStructure::OnAttrAttachList(wxCommandEvent&)
{
    tcDebugInfo debug("OnAttrAttachList");
    vkLog(L"OnAttrAttachList");
    tLogUsage("func", "OnAttrAttachList");
    tcAttribute* pAttribute = SelectedAttribute();
    if (!pAttribute || !m_pDTD || !tPromptMayShowModal())
        return;
    unsigned int uListID = 0;
    {
        CDlgSelectList dlg(m_pDoc, nullptr);
        if (dlg.ShowModal() == wxID_CANCEL)
            return;
        uListID = dlg.m_nSelectedListID;
    }
    tcAttrList* pList = nullptr;
    // List ID 0 asks for a new list, which takes the attribute's name and an ID from the schema's
    // list counter before it is added. Any other ID must belong to an existing list; if it is not
    // found, the attribute keeps what it had.
    if (uListID != 0)
    {
        pList = m_pDTD->FindListByID(uListID);
        if (!pList)
            return;
    }
    else
    {
        pList = new tcAttrList(pAttribute->GetName());
        pList->SetID(m_pDTD->AssignListID());
        m_pDTD->AddAttrList(pList);
    }
    pAttribute->SetList(pList);
    UpdateAttributeRow(m_nAttribute, pAttribute);
    Evt_ElementAttributesChanged.Trigger(this, m_pElement);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
    UpdateAttributeControls();
}

void CStructure::OnAttrDetachList(wxCommandEvent&)
{
    tcDebugInfo debug("OnAttrDetachList");
    vkLog(L"OnAttrDetachList");
    tLogUsage("func", "OnAttrDetachList");
    tcAttribute* pAttribute = SelectedAttribute();
    // An attribute whose type is one of the list types cannot do without its list, so a detach is
    // refused until its type has been changed.
    if (!pAttribute || !pAttribute->GetList() || SEIsListType(pAttribute->GetType()))
        return;
    // Only the link from this attribute is cut. The list itself stays in the schema for other
    // attributes or for attaching again.
    pAttribute->SetList(nullptr);
    UpdateAttributeRow(m_nAttribute, pAttribute);
    Evt_ElementAttributesChanged.Trigger(this, m_pElement);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
    UpdateAttributeControls();
}

void CStructure::OnAttrDirection(wxCommandEvent&)
{
    tcDebugInfo debug("OnAttrDirection");
    vkLog(L"OnAttrDirection");
    tLogUsage("func", "OnAttrDirection");
    tcAttribute* pAttribute = SelectedAttribute();
    if (!pAttribute)
        return;
    const unsigned int uLTR = 1024u;
    const unsigned int uOld = pAttribute->GetFlags();
    unsigned int uNew = uOld;
    // Cases 1 and 2 clear both direction bits before setting their own, so going from RTL to LTR
    // cannot leave both set. Case 0 leaves neither. With nothing selected the attribute is not
    // touched.
    switch (m_pChoiceAttrDirection->GetSelection())
    {
    case 0:
        uNew &= ~(ATTRFLAG_RTL | uLTR);
        vkLog(L"INHERIT");
        break;
    case 1:
        uNew = (uNew & ~(ATTRFLAG_RTL | uLTR)) | uLTR;
        vkLog(L"LTR");
        break;
    case 2:
        uNew = (uNew & ~(ATTRFLAG_RTL | uLTR)) | ATTRFLAG_RTL;
        vkLog(L"RTL");
        break;
    default: return;
    }
    if (uNew == uOld)
        return;
    pAttribute->SetFlags(uNew);
    UpdateAttributeRow(m_nAttribute, pAttribute);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

void CStructure::OnAttrType(wxCommandEvent&)
{
    tcAttribute* pAttribute = SelectedAttribute();
    if (!pAttribute)
        return;
    tcDebugInfo debug("OnAttrType");
    vkLog(L"OnAttrType");
    tLogUsage("func", "OnAttrType");
    // The row of the choice is the numeric value of the type, which the comparison below and
    // AfterDefaultKindChange both rely on.
    const int nType = m_pChoiceDataType->GetSelection();
    if (nType >= 0 && nType != static_cast<int>(pAttribute->GetType()))
        ChangeAttributeTypeD(pAttribute, nType);
}

void CStructure::AfterDefaultKindChange(tcAttribute* pAttribute)
{
    // While the flag is set, OnAttrDefault returns at once, so filling the controls from the
    // attribute cannot be taken for typing and written back to it.
    m_bUpdating = true;
    UpdateAttributeRow(m_nAttribute, pAttribute);
    SelectDefaultTypeOf(pAttribute);
    m_pEditDefault->ChangeValue(pAttribute->GetDefault() ? wxString(pAttribute->GetDefault()) : wxString());
    m_pChoiceDataType->SetSelection(static_cast<int>(pAttribute->GetType()));
    m_bUpdating = false;
}

void CStructure::OnAttrDefaultType(wxCommandEvent&)
{
    tcDebugInfo debug("OnAttrDefaultType");
    vkLog(L"OnAttrDefaultType");
    tLogUsage("func", "OnAttrDefaultType");
    tcAttribute* pAttribute = SelectedAttribute();
    if (!pAttribute)
        return;
    const int nChoice = m_pChoiceDefaultType->GetSelection();
    // The choice shows a selection of kinds, so its rows are not the enum's values.
    // m_aDefaultTypes translates a row into the kind and has to match the rows now in the choice.
    if (nChoice < 0 || nChoice >= static_cast<int>(m_aDefaultTypes.size()))
        return;
    const int k = m_aDefaultTypes[static_cast<size_t>(nChoice)];
    if (k == static_cast<int>(pAttribute->GetDefaultType()))
        return;
    const int nIndex = pAttribute->GetAttributeIndex();
    // By now the control already shows what the user picked. When a question is declined, this
    // puts it back to the kind the attribute still has, and the handler returns without notifying
    // anyone.
    auto refuse = [&]() { SelectDefaultTypeOf(pAttribute); };
    switch (k)
    {
    case ATTRDEF_USERCREATED:
    case ATTRDEF_USERCHANGED:
    {
        // The values of an integer attribute are reset too, so that case is
        // asked as well.
        if (pAttribute->GetType() == ATTR_NDATA)
        {
            if (!SEAskYesNo(SELocW("DTD_ATTRIBUTE_RESET_WARN"), "MESSAGETITLE_CONFIRM", wxICON_WARNING))
                return refuse();
        }
        else if (!ChangeAttributeTypeD(pAttribute, ATTR_NDATA))
            return refuse();
        // Reached only after consent, either to the reset or to the change of type. The definition
        // and the controls are brought up to date first, and then each node's value is reset and
        // its entry marked.
        pAttribute->SetDefaultType(static_cast<teDefaultType>(k));
        pAttribute->SetDefault(L"");
        pAttribute->SetType(ATTR_NDATA);
        AfterDefaultKindChange(pAttribute);
        wxBusyCursor busy;
        for (tcNode* pNode : SENodesOfType(m_pDoc, m_pElement))
        {
            pNode->ResetAttributeValue(nIndex);
            tMarkEntryChanged(pNode);
        }
        break;
    }
    case ATTRDEF_SOUNDFILE:
    case ATTRDEF_IMAGEFILE:
    case ATTRDEF_VIDEOFILE:
    case ATTRDEF_DATECREATED:
    case ATTRDEF_DATECHANGED:
    case ATTRDEF_HYPERLINK:
        // These kinds need a text attribute. If the change of type is turned down, nothing has
        // been altered yet and the choice goes back. This branch resets no node values itself.
        if (!ChangeAttributeTypeD(pAttribute, ATTR_CDATA))
            return refuse();
        pAttribute->SetDefaultType(static_cast<teDefaultType>(k));
        pAttribute->SetDefault(L"");
        AfterDefaultKindChange(pAttribute);
        break;
    case ATTRDEF_FIXED:
    {
        // Asked because every node of the type has its value reset. The default text is kept here,
        // whereas the branches above and the numbering below clear it.
        if (!SEAskYesNo(SELocW("DTD_ATTRIBUTE_FIXED_WARN"), "MESSAGETITLE_CONFIRM", wxICON_WARNING))
            return refuse();
        pAttribute->SetDefaultType(ATTRDEF_FIXED);
        wxBusyCursor busy;
        for (tcNode* pNode : SENodesOfType(m_pDoc, m_pElement))
        {
            pNode->ResetAttributeValue(nIndex);
            tMarkEntryChanged(pNode);
        }
        break;
    }
    case ATTRDEF_AUTONUMBER:
    {
        if (!SEAskYesNo(SELocW("DTD_ATTRIBUTE_AUTONUMBER_WARN"), "MESSAGETITLE_CONFIRM", wxICON_WARNING))
            return refuse();
        const std::vector<tcNode*> aNodes = SENodesOfType(m_pDoc, m_pElement);
        wxBusyCursor busy;
        // Each slot is let go as the value it holds, then made a number;
        // only then does the definition become an integer one.
        pAttribute->SetDefaultType(ATTRDEF_AUTONUMBER);
        pAttribute->SetDefault(L"");
        for (tcNode* pNode : aNodes)
            pNode->ChangeAttributeType(nIndex, ATTR_NDATA, 0, nullptr);
        pAttribute->SetType(ATTR_NDATA);
        AfterDefaultKindChange(pAttribute);
        // Numbering runs in a second loop, once every slot is a number and the definition is an
        // integer one, so no node is numbered while others are still unconverted.
        for (tcNode* pNode : aNodes)
        {
            CalculateAutoNumbering(pNode);
            tMarkEntryChanged(pNode);
        }
        break;
    }
    // The remaining kinds change only the definition; the nodes keep their values and nobody is
    // asked.
    default: pAttribute->SetDefaultType(static_cast<teDefaultType>(k)); break;
    }
    UpdateAttributeControls();
    if (m_nAttribute < m_pAttributeList->GetItemCount())
        m_pAttributeList->SetItem(m_nAttribute, 2, tGetAttrDefaultTypeString(k));
    Evt_ElementAttributesChanged.Trigger(this, m_pElement);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

void CStructure::OnAttrDefault(wxCommandEvent&)
{
    // Stops the handler when the text box is being filled by code, as in AfterDefaultKindChange.
    // Otherwise it runs on every change of the text, so the default is stored and listeners are
    // told with each keystroke.
    if (m_bUpdating)
        return;
    tcDebugInfo debug("OnAttrDefault");
    tLogUsage("func", "OnAttrDefault");
    vkLog(L"OnAttrDefault");
    const wxString sText = m_pEditDefault->GetValue();
    tcAttribute* pAttribute = SelectedAttribute();
    if (!pAttribute)
        return;
    pAttribute->SetDefault(sText.wc_str());
    m_pAttributeList->SetItem(m_nAttribute, 3, sText);
    Evt_ElementAttributesChanged.Trigger(this, m_pElement);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

// --- Pop-up menus ------------------------------------------------------------------

void CStructure::OnListRightClickChildRelations(wxListEvent&)
{
    tcDebugInfo debug("OnListRightClickChildRelations");
    vkLog(L"OnListRightClickChildRelations");
    tLogUsage("func", "OnListRightClickChildRelations");
    if (!m_pChildList || !m_pElement)
        return;
    wxMenu menu;
    AppendMenuItem(&menu, ID_DTD_CHILD_MENU_SYNCORDER, wxString(L"Synchronize output order in styles"),
                   wxString(L"Set styles ordering to be the same as the order in this list of allowed child elements"));
    // With fewer than two children there is no order to carry over.
    menu.Enable(ID_DTD_CHILD_MENU_SYNCORDER, m_pElement->GetNumChildren() > 1);
    AppendMenuItem(&menu, ID_DTD_CHILD_MENU_SYNCORDER_ALL,
                   wxString(L"Synchronize output order in styles for ALL elements"),
                   wxString(L"Set styles ordering to be the same as the order in this list of allowed child elements "
                            L"for ALL elements in the DTD"));
    AppendMenuItem(&menu, ID_DTD_CHILD_MENU_COPY, wxString(L"Copy child element list"),
                   wxString(L"Copy list of allowed child elements to system clipboard"));
    AppendMenuItem(&menu, ID_DTD_CHILD_MENU_REMOVEDUPLICATES,
                   wxString(L"[beta] Remove duplicate allowed child elements"),
                   wxString(L"[beta] Remove duplicate allowed child elements"));
    menu.AppendSeparator();
    menu.Append(wxID_CANCEL, L"Cancel");
    SEShowMenu(m_pChildList, &menu);
}

void CStructure::OnListAttrRightClick(wxListEvent&)
{
    tcDebugInfo debug("OnListAttrRightClick");
    vkLog(L"OnListAttrRightClick");
    tLogUsage("func", "OnListAttrRightClick");
    if (!m_pElement)
        return;
    wxMenu menu;
    tcEvtHandlerTest handler;
    // The handler is a local object, so it must leave the window's handler chain before this
    // method ends. There is no return between this line and PopEventHandler, and none may be
    // added: the window would be left with a pointer to a destroyed handler.
    PushEventHandler(&handler);
    tcAttribute* a = SelectedAttribute();
    const bool bAny = m_pElement->GetNumAttributes() > 0;
    if (bAny)
    {
        AppendMenuItem(&menu, ID_DTD_ATTR_MENU_COPY, wxString(L"Copy attribute list"),
                       wxString(L"Copy attribute list to system clipboard"));
        menu.AppendSeparator();
    }
    if (a)
    {
        AppendMenuItem(&menu, ID_DTD_ATTR_MENU_READONLY,
                       wxString(L"[Experimental][Advanced] Toggle attribute read-only flag that prevents DTD changes "
                                L"[Make backups first if you try changing this]"),
                       wxString());
        menu.AppendSeparator();
        std::vector<tsCommandDesc> aCommands(2);
        tcInterface* pController = tcInterfaceRegistry::FindNamedInterface("controller");
        aCommands[0] = tsCommandDesc(pController, "AttributeSetFlags");
        aCommands[0].m_sTitle = L"[Advanced] Clear attribute flags";
        // The arguments carry plain pointers to the attribute and the document, packed as
        // variants. They are only good while both objects live, so the commands must not be kept
        // beyond this menu.
        aCommands[0].m_aVarArgs = {tcVariant(static_cast<void*>(a)), tcVariant(static_cast<int32_t>(0)),
                                   tcVariant(static_cast<void*>(m_pDoc))};
        aCommands[1] = tsCommandDesc(pController, "AttributeToggleFlag");
        aCommands[1].m_sTitle = L"[Experimental][Advanced] Toggle attribute NOF1 flag that causes attribute to not "
                                L"appear under Attributes F1/F2 by default";
        aCommands[1].m_aVarArgs = {tcVariant(static_cast<void*>(a)), tcVariant(static_cast<int32_t>(ATTRFLAG_NOF1)),
                                   tcVariant(static_cast<void*>(m_pDoc))};
        tCreateCommandMenuItems2(&menu, aCommands, &handler);
        menu.AppendSeparator();
        const unsigned int uType = m_pElement->GetID();
        // Attributes of special elements, and those with the read-only flag, get no commands for
        // changing their ID.
        if (!tIsSpecialElement(uType) && !(a->GetFlags() & ATTRFLAG_READONLY))
        {
            if (uType == 4)
            {
                // The command ID carries the attribute ID: ID_DTD_ATTR_MENU_SETID_FIRST + 6 stands
                // for ID 6, and OnAttrCommand gets the 6 back by subtraction. An ID offered this
                // way must stay below ID_DTD_ATTR_MENU_NEWID, which has a meaning of its own.
                if (a->GetDefaultType() == ATTRDEF_AUTONUMBER)
                    AppendMenuItem(&menu, ID_DTD_ATTR_MENU_SETID_FIRST + 6,
                                   wxString(L"[Advanced] Change ID to special type attribute ID for 'Auto Homonym "
                                            L"Number' [AttrID 6]"),
                                   wxString());
            }
            else if (uType == 10)
            {
                AppendMenuItem(&menu, ID_DTD_ATTR_MENU_SETID_FIRST + 1,
                               wxString(L"[Advanced] Change ID to special type attribute ID 'Definition' [AttrID 1]"),
                               wxString());
                AppendMenuItem(&menu, ID_DTD_ATTR_MENU_NEWID, wxString(L"[Advanced] Generate new attribute ID"),
                               wxString());
            }
            else if (uType == 9)
            {
                AppendMenuItem(&menu, ID_DTD_ATTR_MENU_SETID_FIRST + 1,
                               wxString(L"[Advanced] Change ID to special type attribute ID 'Example' [AttrID 1]"),
                               wxString());
                AppendMenuItem(&menu, ID_DTD_ATTR_MENU_SETID_FIRST + 2,
                               wxString(L"[Advanced] Change ID to special type attribute ID 'Translation' [AttrID 2]"),
                               wxString());
                AppendMenuItem(&menu, ID_DTD_ATTR_MENU_SETID_FIRST + 3,
                               wxString(L"[Advanced] Change ID to special type attribute ID 'Source' [AttrID 3]"),
                               wxString());
                AppendMenuItem(&menu, ID_DTD_ATTR_MENU_NEWID, wxString(L"[Advanced] Generate new attribute ID"),
                               wxString());
            }
            else
            {
                // For other element types the command appears only to developers. The setting is
                // read only when the first test says no, and it is declared before it is read,
                // with false as the value if nothing is stored.
                bool bDeveloper = tIsRunningOutsideAppBundle();
                if (!bDeveloper)
                {
                    tcOptions* pOptions = tGetOptions();
                    tDeclareSetting(*pOptions, SK_App_DeveloperTools);
                    bDeveloper = pOptions->GetBool(SK_App_DeveloperTools.m_sPath, SK_App_DeveloperTools.m_sKey, false);
                }
                if (bDeveloper)
                    AppendMenuItem(&menu, ID_DTD_ATTR_MENU_NEWID, wxString(L"[Advanced] Generate new attribute ID"),
                                   wxString());
            }
        }
    }
    // For an element without attributes the menu is built but not shown.
    if (bAny)
    {
        menu.AppendSeparator();
        menu.Append(wxID_CANCEL, L"Cancel");
        SEShowMenu(m_pAttributeList, &menu);
    }
    // False keeps the window from deleting the handler, which lives on the stack.
    PopEventHandler(false);
    // The controller's flag commands do not rewrite the row themselves.
    if (a && a == SelectedAttribute())
    {
        UpdateAttributeRow(m_nAttribute, a);
        UpdateAttributeControls();
    }
}

void CStructure::SetAttributeID(tcAttribute* pAttribute, unsigned int uID)
{
    // The old ID has to be read before it is overwritten. It travels in the event's pointer
    // argument as a number, so listeners must cast it back through uintptr_t and must not treat it
    // as an address.
    const unsigned int uOld = pAttribute->GetID();
    pAttribute->SetID(uID);
    Evt_ElementAttributeIDChanged.Trigger(pAttribute, reinterpret_cast<void*>(static_cast<uintptr_t>(uOld)));
    // The attribute's index is its row in the list, so an attribute other than the selected one is
    // updated correctly too, as OnAttrCommand needs when it gives a displaced attribute a new ID.
    const int nRow = pAttribute->GetAttributeIndex();
    if (nRow >= 0 && nRow < m_pAttributeList->GetItemCount())
        m_pAttributeList->SetItem(nRow, 5, GetAttributeIDText(pAttribute));
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

void CStructure::OnAttrCommand(wxCommandEvent& event)
{
    tcDebugInfo debug("OnAttrCommand");
    vkLog(L"OnAttrCommand");
    if (!m_pElement)
        return;
    const int nID = event.GetId();
    switch (nID)
    {
    // The commands in this switch work on the element as a whole and return from here. What falls
    // through to default needs a selected attribute and is handled below.
    case ID_DTD_ATTR_MENU_COPY: tCopyAttributeListToClipboard(m_pElement); return;
    case ID_DTD_CHILD_MENU_COPY: tCopyAllowedChildElementsListToClipboard(m_pElement); return;
    case ID_DTD_CHILD_MENU_SYNCORDER:
    case ID_DTD_CHILD_MENU_SYNCORDER_ALL:
    {
        const std::wstring sText =
            SELocW("GENERIC_CONFIRM_DANGEROUS") +
            L"\n\nThis will try set the 'output order' of child elements to be the same as their ordering in this "
            L"list.\n\nNote this won't necessarily work properly for cases where there are 'out of ordering' "
            L"children, i.e. multiple instances of the same child element (eg. \"A,B,A\").\n\nIt's also important "
            L"to remain aware here that in the 'output orders', unlike in the actual DTD, the elements may be "
            L"intermingled with attributes (due to the output order system that allows transforming the order on "
            L"generating the output), e.g. \"Attr1,ChildElem1,Attr2,ChildElem2\" - if so, this function may leave "
            L"some undesired orderings of child elements relative to attributes; these can only be resolved manually "
            L"as this function cannot automatically know the correct desired ordering. The function tries to leave "
            L"attribute ordering intact, but this isn't always possible.\n\nIf unsure, save a backup of your file "
            L"before proceeding, and then verify that changes made were useful.";
        if (!SEConfirmDangerous(sText))
            return;
        // Only the output order of the current style set is synchronised, while adding or removing
        // a child updates the orders of all style sets. A negative number means that there is no
        // current set, and the command ends.
        const int nSet = m_pDoc->GetCurrentStyleSet();
        tcStyles* pStyles = nSet >= 0 ? m_pDoc->GetStyleSet(nSet) : nullptr;
        tcOrder* pOrder = pStyles ? pStyles->GetOrder() : nullptr;
        if (!pOrder)
            return;
        bool bChanged = false;
        if (nID == ID_DTD_CHILD_MENU_SYNCORDER)
            bChanged = tSyncStyleOrderWithElementChildOrder(m_pDoc, m_pElement, pOrder);
        else
            for (unsigned int i = 0; i < m_pDTD->GetNumElements(); ++i)
            {
                tcElement* pElement = m_pDTD->GetElement(static_cast<int>(i));
                // The command for all elements leaves out the special ones. Every element whose
                // order was changed is reported to the user, so the result can be checked.
                if (!pElement || tIsSpecialElement(pElement->GetID()))
                    continue;
                if (tSyncStyleOrderWithElementChildOrder(m_pDoc, pElement, pOrder))
                {
                    bChanged = true;
                    vkLogVisibleWarning(L"Changes made for: %s", pElement->GetName());
                }
            }
        if (bChanged && m_pOutputOrderPage)
            m_pOutputOrderPage->RefreshOrder();
        return;
    }
    case ID_DTD_CHILD_MENU_REMOVEDUPLICATES:
    {
        if (!SEConfirmDangerous(L"This functionality is beta, and for advanced users - it is suggested you make sure "
                                L"you have a backup of your work before trying this out. This will remove duplicate "
                                L"allowed child elements from the list.\n\n" +
                                SELocW("GENERIC_CONFIRM_DANGEROUS")))
            return;
        // The list is rebuilt and the change announced only if a duplicate was really removed.
        if (tRemoveDuplicateChildElements(m_pDoc, m_pElement))
        {
            RefreshChildRelations();
            tDTDStructureHasChanged(m_pDoc, true, nullptr);
        }
        return;
    }
    default: break;
    }
    tcAttribute* pAttribute = SelectedAttribute();
    if (!pAttribute)
        return;
    // The event range also delivers numbers that belong to none of the attribute commands. They
    // are dropped here, before the user is asked to confirm anything.
    if (nID != ID_DTD_ATTR_MENU_READONLY && (nID < ID_DTD_ATTR_MENU_SETID_FIRST || nID > ID_DTD_ATTR_MENU_NEWID))
        return;
    if (!SEConfirmDangerous(SELocW("GENERIC_CONFIRM_DANGEROUS")))
        return;
    if (nID == ID_DTD_ATTR_MENU_READONLY)
    {
        vkLog(L"DO:Attr_ToggleReadOnly");
        tcDebugInfo debugToggle("Attr_ToggleReadOnly");
        // The exclusive-or turns the flag on if it was off and off if it was on, and leaves the
        // other flags as they are.
        pAttribute->SetFlags(pAttribute->GetFlags() ^ ATTRFLAG_READONLY);
        UpdateAttributeRow(m_nAttribute, pAttribute);
        UpdateAttributeControls();
        tDTDStructureHasChanged(m_pDoc, true, nullptr);
        return;
    }
    if (nID == ID_DTD_ATTR_MENU_NEWID)
    {
        SetAttributeID(pAttribute, m_pDTD->AssignTypeID());
        return;
    }
    // Undoes the sum made when the menu was built: ID_DTD_ATTR_MENU_SETID_FIRST + 2 gives 2. If
    // the attribute already has that ID, nothing is changed or announced.
    const unsigned int n = static_cast<unsigned int>(nID - ID_DTD_ATTR_MENU_SETID_FIRST);
    if (pAttribute->GetID() == n)
        return;
    // Any other attribute of this element that holds the wanted ID gets a fresh one first, so the
    // two do not share it at any moment. If the selected attribute has ID 40 and 1 is wanted, the
    // present holder of 1 moves to a new number and the selected one then becomes 1. Other
    // elements are not searched, because the same small IDs are offered for more than one element
    // type.
    for (unsigned int i = 0; i < m_pElement->GetNumAttributes(); ++i)
    {
        tcAttribute* pOther = m_pElement->GetAttribute(static_cast<int>(i));
        if (pOther && pOther != pAttribute && pOther->GetID() == n)
            SetAttributeID(pOther, m_pDTD->AssignTypeID());
    }
    SetAttributeID(pAttribute, n);
}
