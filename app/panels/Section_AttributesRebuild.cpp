// The rebuild of the attribute window: the node walk that decides the rows
// and columns of a selection, the row pool with its window ids, the
// placeholder rows, the time limit, the builders of one row or column and
// the grouping of rows.
#include "panels/Section_Attributes.h"

#include "panels/WQXMLEditor.h"
#include "options/vkFieldEditControl.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "gui/vkUIControlMap.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkAutoNumber.h"
#include "model/vkDTD.h"
#include "model/vkDocInfo.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSpecialType.h"
#include "model/vkTextNode.h"
#include "settings/vkAppProperties.h"
#include "services/vkNativeWidget.h"
#include "services/vkEntryHelpers.h"
#include "settings/vkOptions.h"
#include "settings/vkShortcuts.h"
#include "scripting/vkInterfaces.h"
#include "services/vkDisplayHelpers.h"
#include "tree/vkElemDisplayItem.h"
#include "services/vkMenuItems.h"
#include "services/vkModifyGate.h"
#include "services/vkPrivileges.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include <algorithm>

namespace
{
// Takes the pointer by reference and nulls it, because the row builders read a null member as "no
// such control" and would otherwise reuse a deleted window. A pointer that is already null passes
// through unharmed.
template <typename T> void tKill(T*& p)
{
    delete p;
    p = nullptr;
}

// An XML editor owns its change record through an untyped context pointer, so the record is
// deleted through its real type and unhooked first. The window then goes through Destroy() and not
// a plain delete.
void tKillXML(WQXMLEditor*& p)
{
    if (p)
    {
        delete static_cast<tsOnTextChangeData*>(p->m_pTextChangedContext);
        p->m_pTextChangedContext = nullptr;
        p->Destroy();
    }
    p = nullptr;
}

// The row owns its callback data, so function and data go together; a record left with one of them
// would carry a new-element callback into whatever kind of row it is reused for.
void tClearCallback(tsF1Control& row)
{
    row.pfnCallback = nullptr;
    delete row.pCallbackData;
    row.pCallbackData = nullptr;
}

// The controls of a row; a row keeps those its new kind shows.
enum : unsigned
{
    // Bits to be combined: a text row passes ROW_TEXT | ROW_LABEL | ROW_BROWSE, which is 1 + 2 +
    // 16 = 19, and loses its combo, choice and heading.
    ROW_TEXT = 1,
    ROW_LABEL = 2,
    ROW_COMBO = 4,
    ROW_CHOICE = 8,
    ROW_BROWSE = 16,
    ROW_HEADING = 32,
};

// Deletes the row's controls but those in nKeep; its XML editor and grouped
// fields always go.
void tKillRowControls(CAttributes1& panel, tsF1Control& row, unsigned nKeep)
{
    if (!(nKeep & ROW_TEXT))
        tKill(row.pText);
    if (!(nKeep & ROW_LABEL))
        tKill(row.pLabel);
    if (!(nKeep & ROW_COMBO))
        tKill(row.pCombo);
    if (!(nKeep & ROW_CHOICE))
        tKill(row.pChoice);
    if (!(nKeep & ROW_BROWSE))
        tKill(row.pBrowse);
    if (!(nKeep & ROW_HEADING))
        tKill(row.pHeading);
    tKillXML(row.pXMLEditor);
    // The record of a grouped row holds the joined fields as records of their own. Their windows
    // are deleted through the panel first; resetting the pointer then frees the records.
    if (row.paSubControls)
    {
        panel.DeleteControls(*row.paSubControls);
        row.paSubControls.reset();
    }
}

// With debug info on, a row's label shows the node's, the attribute's and
// the row's ids after sKind.
void tAppendDebugIDs(std::wstring& sLabel, const wchar_t* sKind, tcNode* pNode, tcAttribute* pAttribute, int nID)
{
    if (g_bShowDebugInfo)
        sLabel += wxString::Format(L"[%ls%d:%d id=%d]", sKind, pNode ? static_cast<int>(pNode->GetID()) : 0,
                                   static_cast<int>(pAttribute->GetID()), nID)
                      .ToStdWstring();
}

// A control's size from a row's computed width and height: a panel
// narrower (or lower) than its labels leaves less than nothing, which the
// toolkit refuses, so each side is at least 0.
wxSize tRowSize(int nWidth, int nHeight) { return wxSize(std::max(nWidth, 0), std::max(nHeight, 0)); }

} // namespace

// With scrollbars 16 thick the least side is 3 * 16 = 48, so a request of 30 by 200 comes back as
// 48 by 200. Sides that are already large enough are left alone.
wxSize tCheckListSize(const wxWindow* pList, int nWidth, int nHeight)
{
    // Each side holds one scrollbar's length (its arrows and thumb) beside
    // the other's thickness; GTK refuses a scrolled list below that.
    int nBar = std::max(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, pList),
                        wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, pList));
    // The toolkit answers -1 for a metric the platform does not have, which would turn the minimum
    // negative, so a plain 16 stands in for it.
    if (nBar <= 0)
        nBar = 16;
    const int nLeast = 3 * nBar;
    return wxSize(std::max(nWidth, nLeast), std::max(nHeight, nLeast));
}

namespace
{
// Gives a reused control the row's value and width; the value only when it
// differs, so an unchanged box keeps its caret.
template <typename T> void tRefreshValue(T* pControl, const std::wstring& sValue, int nWidth, int nHeight)
{
    // ChangeValue sends no text event, unlike SetValue, so filling the box from the document is
    // not taken for an edit by the user.
    if (pControl->GetValue() != wxString(sValue))
        pControl->ChangeValue(sValue);
    const wxSize size = tRowSize(nWidth, nHeight);
    // The -1 coordinates with wxSIZE_USE_EXISTING leave the control where it is and change its
    // size alone; the rebuild positions the rows afterwards in LayoutControls.
    pControl->SetSize(-1, -1, size.GetWidth(), size.GetHeight(), wxSIZE_USE_EXISTING);
}

// Whether the row's text box can show the value again: a box whose
// read-only state no longer fits, or a disabled one, is made anew.
bool tTextReusable(const tsF1Control& row, bool bReadOnly)
{
    // Editable and read-only are opposites, so a fitting box is one where the two flags differ: an
    // editable box (true) wanted with bReadOnly false can stay, the same box wanted with bReadOnly
    // true cannot.
    return row.pText && row.pText->IsEditable() != bReadOnly && row.pText->IsEnabled();
}

// A new text box for the row, wired to the panel's edit and focus handlers.
CTextCtrl* tNewRowText(CAttributes1* pPanel, const tsF1Control& row, const std::wstring& sValue, const wxPoint& at,
                       const wxSize& size, bool bReadOnly, const std::wstring& sFont)
{
    // The box takes the row's id as its window id, so the record must have been given one before
    // this runs; ClaimRow sees to that for text and CDATA rows.
    auto* pText = new CTextCtrl(pPanel, row.nID, sValue, at, size, bReadOnly ? wxTE_READONLY : 0, true, sFont);
    pText->SetOverlayCallback(Attributes1_OnAttemptEditCallback, pPanel);
    pText->Bind(wxEVT_SET_FOCUS, [pPanel](wxFocusEvent& e) { Attributes1_OnFocus(pPanel, e); });
    // Skip() lets the click go on to the control, which still sets focus and caret, while the
    // panel gets its chance to ask about a checkout before the first key.
    pText->Bind(wxEVT_LEFT_DOWN, [pPanel, pText](wxMouseEvent& e) {
        e.Skip();
        pPanel->AskCheckoutBeforeTyping(pText);
    });
    if (bReadOnly)
        // The toolkit sends a read-only field no character events, so a
        // document read-only for its type is told of at the key press.
        pText->Bind(wxEVT_KEY_DOWN, [pPanel](wxKeyEvent& e) {
            const int k = e.GetKeyCode();
            // Printable characters start at 32, and Backspace and Delete also count as typing.
            // Combinations with Ctrl or Alt are left out below, so copying from a read-only field
            // brings up no message.
            const bool bTyping = (e.GetUnicodeKey() != WXK_NONE && e.GetUnicodeKey() >= 32) || k == WXK_BACK ||
                                 k == WXK_DELETE;
            if (bTyping && !e.ControlDown() && !e.AltDown() && pPanel->m_pSection)
                tTellDocumentReadOnly(pPanel->m_pSection->pDocument);
            e.Skip();
        });
    return pText;
}

void tShowStatusText(const wxString& sText)
{
    tcInterfaceRegistry::ICallMethodInNamedInterface("frame", "SetStatusText", {sText.ToStdWstring()});
}

// Sets a window style bit on or off.
void tSetStyleBit(wxWindow* pWindow, long nBit, bool bOn)
{
    // The new style is worked out in full and set only when it differs, so a reused control whose
    // direction stays the same is not touched.
    const long nOld = pWindow->GetWindowStyleFlag();
    const long nNew = bOn ? (nOld | nBit) : (nOld & ~nBit);
    if (nNew != nOld)
        pWindow->SetWindowStyleFlag(nNew);
}

// An empty string means that there is no alternative name, either because no DTD information is
// loaded or because it lists none for this element; tHeadingText then adds no brackets.
std::wstring tAltElementName(const tsF1Config& config, tcElement* pElement)
{
    if (!config.m_pDTDInfo)
        return std::wstring();
    auto it = config.m_pDTDInfo->m_ElementNames.find(pElement);
    return it == config.m_pDTDInfo->m_ElementNames.end() ? std::wstring() : it->second;
}

std::wstring tAltAttributeName(const tsF1Config& config, tcAttribute* pAttribute)
{
    if (!config.m_pDTDInfo)
        return std::wstring();
    auto it = config.m_pDTDInfo->m_AttributeNames.find(pAttribute);
    return it == config.m_pDTDInfo->m_AttributeNames.end() ? std::wstring() : it->second;
}

// The built-in grouping preset: starter element names, each with a heading
// and the follower names that may join its row. It belongs to one
// particular schema, so none ships.
struct tsGroupingPreset
{
    const wchar_t* m_sStarter;
    const wchar_t* m_sHeading;
    std::vector<const wchar_t*> m_asFollowers;
};
// The list is built once and handed out by reference, so pointers to its entries stay valid while
// ApplyGroupingPreset works with them.
const std::vector<tsGroupingPreset>& tGroupingPresets()
{
    static const std::vector<tsGroupingPreset> aPresets;
    return aPresets;
}

// The element a row stands for: its node's, or for a new box without node
// the element of its record (or of the record's parent).
tcElement* tRowElement(const tsF1Control& row)
{
    if (row.pNode)
        return row.pNode->GetElement();
    // For a box that would create a missing child, the record names the child's element and that
    // one counts. For a box that adds text to an existing empty node, the record has no element
    // and its parent is that very node, so the node's own element is returned.
    if (row.pXMLEditor)
        if (auto* pData = static_cast<tsOnTextChangeData*>(row.pXMLEditor->m_pTextChangedContext))
            return pData->pElement ? pData->pElement : (pData->pParent ? pData->pParent->GetElement() : nullptr);
    return nullptr;
}
}

// ---------------------------------------------------------------------------
// The rebuild

void tRebuildAttributes(tsF1SectionState& state, bool bDontChangeScrollPosition)
{
    // The watch starts from zero here because tAddTextCtrls compares its time with nRebuildLimit
    // at each child; time left over from an earlier rebuild would cut this one short.
    state.RebuildWatch.Reset();
    state.RebuildWatch.Resume();
    tcDebugInfo di("RebuildAttributes");
    if (g_bShowDebugInfo)
    {
        vkLogVisibleWarning(L"---------------RebuildAttributes---------------");
        vkLogVisibleWarning(L"RebuildAttributes:DontChangeScrollPosition=%ls",
                            bDontChangeScrollPosition ? L"true" : L"false");
    }
    CAttributes1* p1 = state.pAttributes1;
    CAttributes2* p2 = state.pAttributes2;
    // Both pages are needed, since one selection can fill rows on the first and columns on the
    // second. Leaving here happens before any rebuild flag is set, so nothing has to be undone.
    if (!p1 || !p2)
        return;
    // Starting without a previous attribute keeps the first row of this walk from being joined to
    // a group that the last rebuild ended with.
    p1->m_idLastElem = 0;
    p1->m_idLastAttr = 0;
    p1->m_bRebuilding = true;
    // The answer is worked out once and cached as 1 or 0 for the length of the walk, so that
    // tMayEdit need not ask again for each row. The value -1, set at the end, means not cached.
    state.nMayEditEntries = tMayEditEntries(state.pDocument) ? 1 : 0;

    tcNode* pRoot = state.pSelectedEntry;
    // In a document of the XML type the walk starts at the selected node when there is one, and at
    // the whole entry otherwise.
    if (tIsXMLTypeDocument(state.pDocument) && state.pSelectedNode)
        pRoot = state.pSelectedNode;

    // Setting the count to zero frees no window. The old records stay in m_aControls as a pool,
    // and the walk takes them again in order from the front, which lets an unchanged selection
    // keep its controls.
    p1->m_nNumUsedControls = 0;
    state.bKeptFound = false;
    state.bKeptPlaced = false;
    // The kept field is swapped to the front and counted as used, so no other row can claim its
    // window. If it sat at index 7, records 0 and 7 change places and the next claim takes index
    // 1. AddTextCtrl later finds it at row 0.
    if (state.pKeptControl)
        for (size_t i = 0; i < p1->m_aControls.size(); ++i)
            if (p1->m_aControls[i].pText == state.pKeptControl)
            {
                std::swap(p1->m_aControls[i], p1->m_aControls[0]);
                p1->m_nNumUsedControls = 1;
                state.bKeptFound = true;
                break;
            }

    // The columns must be cleared before the walk, because AddCheckList works out a new column's
    // place and window id from the number of columns already there.
    p2->ClearControls();
    state.nRebuildLimit = tF1RebuildLimit(tGetOptions());
    tcStopWatch walk, total;
    walk.Resume();
    total.Resume();

    // The box is ticked when attribute 8 of the selected entry is not zero, and cleared when no
    // entry is selected.
    if (p1->m_pIncompleteCheckBox)
        p1->m_pIncompleteCheckBox->SetValue(state.pSelectedEntry && state.pSelectedEntry->GetAttributeIByID(8) != 0);

    // The result is not needed here: a walk stopped by the time limit has already added its
    // message row, and the rows made up to then are laid out like a full set.
    tAddTextCtrls(state, pRoot);

    // The kept field whose row did not come back (its node went away, or
    // the time limit cut the walk short) must not stay on top pointing at
    // its old node: it leaves the rows, and its window, which may be inside
    // its own event, is deleted when the program is next idle.
    if (state.bKeptFound && !state.bKeptPlaced)
    {
        // The kept record is still at row 0, since it was not placed. Rotating the used rows left
        // by one turns K A B C into A B C K, so the others keep their order and the count can drop
        // from 4 to 3.
        auto first = p1->m_aControls.begin();
        std::rotate(first, first + 1, first + p1->m_nNumUsedControls);
        tsF1Control& kept = p1->m_aControls[static_cast<size_t>(p1->m_nNumUsedControls - 1)];
        if (kept.pText)
        {
            kept.pText->Hide();
            if (wxTheApp)
                wxTheApp->ScheduleForDestruction(kept.pText);
            else
                delete kept.pText;
            // The record stays in the pool and is deleted in the trimming loop below. With the
            // pointer still set, that loop would destroy a window which is already scheduled for
            // deletion.
            kept.pText = nullptr;
        }
        --p1->m_nNumUsedControls;
    }

    if (g_bShowBenchmarkInfo)
        tShowStatusText(wxString::Format(L"RebuildAttr took %dms (%d)", static_cast<int>(walk.GetTime()),
                                         static_cast<int>(p1->m_aControls.size())));

    // Records the walk did not claim are dropped from the back, so the pool ends with exactly the
    // used rows and the indexes of those rows do not move.
    while (static_cast<int>(p1->m_aControls.size()) > p1->m_nNumUsedControls)
    {
        tsF1Control& last = p1->m_aControls.back();
        if (last.paSubControls)
        {
            p1->DeleteControls(*last.paSubControls);
            last.paSubControls.reset();
        }
        // The id goes back for reuse while the record still knows it. A grouped row has id 0 and
        // so nothing to give back, though its fields were deleted just before.
        if (last.nID > 0)
            p1->ReleaseControlID(last.nID);
        p1->DestroyControl(last);
        p1->m_aControls.pop_back();
    }

    // A new selection starts at the top. The scroll position is zeroed before the scrollbars and
    // the layout are worked out, because control positions are reckoned from it.
    if (!bDontChangeScrollPosition)
    {
        const int nOld = p1->m_nScrollPos;
        p1->m_nScrollPos = 0;
        const bool bChanged = p1->UpdateScrollbars(false);
        if (nOld != 0 || bChanged)
            p1->Refresh(false);
        p1->LayoutControls(false);
        p1->SortChildWindows();
        const int nOld2 = p2->m_nScrollPos;
        p2->m_nScrollPos = 0;
        // The second page is laid out again only when its position moved or UpdateScrollbars
        // reports a change; otherwise its columns already stand where AddCheckList put them.
        const bool bChanged2 = p2->UpdateScrollbars(true);
        if (nOld2 != 0 || bChanged2)
        {
            p2->Refresh(false);
            p2->LayoutColumns();
        }
    }
    else
    {
        // A rebuild of the same selection keeps the scroll position, so the user does not lose the
        // place; the rows are still laid out and sorted, since any of them may have changed.
        p1->UpdateScrollbars(true);
        p1->LayoutControls(false);
        p1->SortChildWindows();
    }
    if (g_bShowBenchmarkInfo)
        vkLogVisibleWarning(L"RebuildAttr TOTAL took %dms (%d)", static_cast<int>(total.GetTime()),
                            static_cast<int>(p1->m_aControls.size()));
    // The rebuild's own state ends here: tMayEdit asks afresh from now on, and the kept field
    // applies to this one rebuild. A caller that wants to keep a field must name it again each
    // time.
    p1->m_bRebuilding = false;
    state.nMayEditEntries = -1;
    state.pKeptControl = nullptr;
    state.idKeptNode = 0;
    state.idKeptAttr = 0;
}

namespace
{
bool tAllowsText(tcElement* pElement) { return pElement && pElement->AllowsPCDATA(); }

bool tHasTextChildren(tcNode* pNode) { return pNode->HaveChildrenOfClassType(NODE_TEXTNODE); }

// Builds "name: numbers and display items (alternative name)" and, if the settings ask for it,
// puts the names of the ancestors in front.
std::wstring tHeadingText(tsF1SectionState& state, CAttributes1* p1, tcNode* pNode)
{
    tcElement* pElement = pNode->GetElement();
    tcStyles* pStyles = state.pDocument ? state.pDocument->GetCurrentStyles() : nullptr;
    std::wstring sExtra = tGetAutoNumbersString(pNode, pStyles, false).ToStdWstring();
    auto it = p1->m_F1Config.m_mapDisplayItems.find(pElement);
    if (it != p1->m_F1Config.m_mapDisplayItems.end())
    {
        std::vector<tcElemDisplayItem*> apItems;
        // The plain pointers are borrowed from the settings, which go on owning the items; the
        // vector lives only until the items have been joined.
        for (const auto& pItem : it->second)
            apItems.push_back(pItem.get());
        sExtra += tJoinDisplayItems(apItems, pNode);
    }
    std::wstring sText = std::wstring(pElement->GetName()) + L": " + sExtra;
    const std::wstring sAlt = tAltElementName(p1->m_F1Config, pElement);
    if (!sAlt.empty())
        sText += L" (" + sAlt + L")";
    if (p1->m_F1Config.m_bShowHeadingHierarchy)
    {
        tcNode* pEntry = tGetNodeEntry(pNode);
        // Walks up to the entry but leaves the entry's own name out, and puts each name in front
        // of the last. For a node C below B, below A, below the entry, the heading starts with
        // "A/B/C: ".
        if (pEntry != pNode)
            for (tcNode* p = pNode->GetParent(); p && p != pEntry && p->GetElement(); p = p->GetParent())
                sText = std::wstring(p->GetElement()->GetName()) + L"/" + sText;
    }
    return sText;
}

// Puts the message where the next row would have been, so the user sees that the list stops early.
// The false it returns is passed up through each level of tAddTextCtrls, so the message appears
// once and no further child is visited.
bool tTimeLimitHit(tsF1SectionState& state, CAttributes1* p1)
{
    const wxString sText = wxString::Format(
        L"Attr MaxRebuildTime hit %dmilliseconds, if this is too low, increase in Attributes F1 Settings",
        state.nRebuildLimit);
    p1->AddTextStatic(sText.ToStdWstring());
    if (g_bShowBenchmarkInfo)
        tShowStatusText(sText);
    return false;
}

// The outermost call of the walk opens it and, when a row changed, thaws
// both pages at its end. Freezing costs a visit of every window, so rows
// that stay as they were do not freeze.
struct tcWalkFreeze
{
    // m_bOuter is set from the flag before the constructor body raises it, so exactly the
    // outermost guard finds m_bWalking still false. The guards of the recursive calls see true and
    // leave the thawing to it.
    explicit tcWalkFreeze(CAttributes1* p) : m_p(p), m_bOuter(!p->m_bWalking) { m_p->m_bWalking = true; }
    ~tcWalkFreeze()
    {
        // As this is a destructor, the pages are thawed on each way out of the walk, including the
        // early return at the time limit.
        if (!m_bOuter)
            return;
        m_p->m_bWalking = false;
        if (m_p->m_bWalkFrozen)
        {
            // FreezeForRowChange froze both pages once, so one Thaw for each matches it. The pages
            // are thawed in the reverse order, second page first.
            m_p->m_bWalkFrozen = false;
            if (CAttributes2* p2 = m_p->m_pSection ? m_p->m_pSection->pAttributes2 : nullptr)
                p2->Thaw();
            m_p->Thaw();
        }
    }
    CAttributes1* m_p;
    bool m_bOuter;
};

// Uses the answer cached by the rebuild; code that adds rows outside a rebuild finds -1 and asks
// the document's rights directly.
bool tMayEdit(const tsF1SectionState& state)
{
    return state.nMayEditEntries >= 0 ? state.nMayEditEntries != 0 : tMayEditEntries(state.pDocument);
}

// Whether the record holds no windows but the given ones (and no fields or
// callback).
bool tOnlyWindows(const tsF1Control& row, const void* pA, const void* pB, const void* pC)
{
    // Null members always pass, so the caller names the windows that its kind of row may have,
    // taken from the record itself. A text row names text, label and browse button; a combo or an
    // XML editor in the record then makes the answer false.
    auto allowed = [&](const void* p) { return !p || p == pA || p == pB || p == pC; };
    return !row.paSubControls && !row.pfnCallback && allowed(row.pLabel) && allowed(row.pText) &&
           allowed(row.pXMLEditor) && allowed(row.pCombo) && allowed(row.pChoice) && allowed(row.pBrowse) &&
           allowed(row.pHeading);
}
}

// To be called before a window is created, deleted or moved during the walk. Outside a walk it
// does nothing, as no tcWalkFreeze would thaw the pages again, and after the first call in a walk
// it returns at once.
void CAttributes1::FreezeForRowChange()
{
    if (!m_bWalking || m_bWalkFrozen)
        return;
    m_bWalkFrozen = true;
    Freeze();
    if (CAttributes2* p2 = m_pSection ? m_pSection->pAttributes2 : nullptr)
        p2->Freeze();
}

// Walks the tree depth first and adds rows in the order heading, attributes, mixed text, children,
// boxes for missing children. It returns false to stop the whole walk; true means go on with the
// next sibling, also when this node got no row.
bool tAddTextCtrls(tsF1SectionState& state, tcNode* pNode)
{
    if (!pNode)
        return false;
    CAttributes1* p1 = state.pAttributes1;
    tcWalkFreeze freeze(p1);
    // A text node is its own row, so -1 is passed for the first child where the calls for elements
    // pass an index into their children.
    if (pNode->IsClass(NODE_TEXTNODE))
    {
        AddTextCtrls_AddPcdata(state, pNode, -1);
        return true;
    }
    if (pNode->IsClass(NODE_CDATA))
    {
        AddTextCtrls_AddCDATA(state, pNode);
        return true;
    }
    tcElement* pElement = pNode->GetElement();
    if (!pElement)
        return true;
    const tsF1Config& config = p1->m_F1Config;
    const bool bXMLBlock = config.m_setXMLBlockElements.count(pElement) != 0;
    const bool bAllowsText = tAllowsText(pElement);
    const bool bTextChildren = tHasTextChildren(pNode);
    // The heading is left out where it would add nothing: an element whose one attribute bears the
    // element's name, an element with text and no countable attribute, and an XML block.
    const bool bNoHeading =
        (pElement->GetNumAttributes() == 1 &&
         std::wcscmp(pElement->GetAttribute(0)->GetName(), pElement->GetName()) == 0) ||
        (CountF1Attributes(pElement, config) == 0 && bAllowsText && bTextChildren) || bXMLBlock;
    if (!bNoHeading)
        p1->AddTextStatic(tHeadingText(state, p1, pNode));
    // The attributes follow the order of the DTD, and that order matters for field groups, since
    // AddTextCtrls_AddAttribute joins a row only to the one directly before it.
    for (unsigned i = 0; i < pElement->GetNumAttributes(); ++i)
        AddTextCtrls_AddAttribute(state, pNode, pElement->GetAttribute(static_cast<int>(i)));

    // An XML block is edited as one piece from child 0 on. Returning here keeps its children from
    // getting rows of their own beside that editor.
    if (bXMLBlock)
    {
        AddTextCtrls_AddPcdata(state, pNode, 0);
        return true;
    }
    const unsigned nChildren = pNode->GetNumChildren();
    // With a single text child the editor is opened on the element and not on the text node, and
    // the child is not visited again below.
    if (bAllowsText && nChildren == 1 && pNode->GetChild(0)->IsClass(NODE_TEXTNODE))
    {
        AddTextCtrls_AddPcdata(state, pNode, 0);
        return true;
    }
    const bool bMixed = bAllowsText && bTextChildren;
    // In mixed content one editor covers the part from the first inline child on. With children
    // block, block, inline it starts at index 2; the loop below gives children 0 and 1 their own
    // rows and breaks at 2. An only child that is CDATA is left to the loop, which gives it a
    // CDATA row.
    if (bMixed && !(nChildren == 1 && pNode->GetChild(0)->IsClass(NODE_CDATA)))
    {
        unsigned k = 0;
        while (k < nChildren && !tIsInlineNode(pNode->GetChild(static_cast<int>(k))))
            ++k;
        AddTextCtrls_AddPcdata(state, pNode, static_cast<int>(k));
    }
    // Stays null, and so adds no boxes, when new boxes are switched off, when the document may not
    // be edited, or when the settings list nothing for this element.
    const std::vector<std::pair<tcElement*, tcAttribute*>>* pAutoNew = nullptr;
    if (config.m_bShowNewBoxes && tMayEdit(state))
    {
        auto it = config.m_mapAutoNewControls.find(pElement);
        if (it != config.m_mapAutoNewControls.end() && !it->second.empty())
            pAutoNew = &it->second;
    }
    // The place in the list of expected children is kept across the loop, so a missing child's box
    // appears between its neighbours and an expected element is handled once, however many
    // children there are.
    size_t nPos = 0;
    // Taken after the heading and the attribute rows, so the grouping at the end looks at the rows
    // of the children alone.
    const int nFirstChildRow = p1->m_nNumUsedControls;
    for (unsigned i = 0; i < nChildren; ++i)
    {
        tcNode* pChild = pNode->GetChild(static_cast<int>(i));
        // The limit is checked before each child at each depth against the one watch of the
        // rebuild. An element's own attributes are added without a check, so the walk can run over
        // by the rows of one element.
        if (state.RebuildWatch.GetTime() > static_cast<uint64_t>(state.nRebuildLimit))
            return tTimeLimitHit(state, p1);
        // Inline children from here on already belong to the editor opened above; walking them
        // would show the same text twice.
        if (bMixed && tIsInlineNode(pChild))
            break;
        if (pAutoNew)
            tAddAutoNewControls(state, pNode, pChild, nPos, *pAutoNew);
        if (!tAddTextCtrls(state, pChild))
            return false;
    }
    // A null child stands for the end of the children: what is left of the list is worked through,
    // which covers elements expected after the last child.
    if (pAutoNew)
        tAddAutoNewControls(state, pNode, nullptr, nPos, *pAutoNew);
    if (nChildren == 0 && bAllowsText && config.m_setNewTextBoxElements.count(pElement))
    {
        // The record is handed over: AddNewTextBox passes it on to the row, or deletes it when no
        // row is free. This box adds text to the node itself, so the node goes in as parent and no
        // element is named.
        auto* pData = new tsOnTextChangeData();
        pData->Set(std::wstring(pElement->GetName()) + L"[text]", tGetNodeEntry(pNode), pNode, nullptr, nullptr);
        p1->AddNewTextBox(state.pDocument, pData);
    }
    // Grouping has to wait until the children's rows exist. It removes rows from the list, so the
    // row numbers taken before this call no longer hold afterwards.
    if (config.m_bGroupFields)
        p1->ApplyGroupingPreset(nFirstChildRow);
    return true;
}

namespace
{
// Whether an attribute passes the show test (the kind and flags; not the
// privileges).
bool tShownByKind(tcAttribute* pAttribute, const tsF1Config& config, bool bCounting)
{
    switch (pAttribute->GetDefaultType())
    {
    case ATTRDEF_FIXED:
        // A fixed script shows only by its own setting and is not counted, so on its own it does
        // not bring up a heading.
        if (pAttribute->GetType() == ATTR_LUASCRIPT)
            return !bCounting && config.m_bShowFixedScriptAttributes;
        if (std::wcscmp(pAttribute->GetName(), L"xml:lang") == 0)
            return false;
        // The two questions look at different things for a plain fixed attribute: counting looks
        // at its flag and the hidden set, showing looks at the setting for fixed attributes.
        return bCounting ? ((pAttribute->GetFlags() & ATTRFLAG_NOF1) == 0 &&
                            !config.m_setHiddenAttributes.count(pAttribute))
                         : config.m_bShowFixedAttributes;
    // Numbers, users and dates of creation and change get no row, whatever their flags or the
    // settings say.
    case ATTRDEF_AUTONUMBER:
    case ATTRDEF_USERCREATED:
    case ATTRDEF_USERCHANGED:
    case ATTRDEF_DATECREATED:
    case ATTRDEF_DATECHANGED:
        return false;
    default:
        return (pAttribute->GetFlags() & ATTRFLAG_NOF1) == 0 && !config.m_setHiddenAttributes.count(pAttribute);
    }
}
}

void AddTextCtrls_AddAttribute(tsF1SectionState& state, tcNode* pNode, tcAttribute* pAttribute)
{
    tcDebugInfo di("AddTextCtrls_AddAttribute");
    CAttributes1* p1 = state.pAttributes1;
    const tsF1Config& config = p1->m_F1Config;
    const unsigned idElem = pNode->GetElementTypeID();
    const unsigned idAttr = pAttribute->GetID();
    // The rights are asked at two levels: failing the question with 2 means no row at all, failing
    // the one with 1 below still shows the row but read-only.
    if (!tShownByKind(pAttribute, config, false) || !tMayEditAttribute(idElem, idAttr, 2))
        return;
    const bool bReadOnly = pAttribute->GetDefaultType() == ATTRDEF_FIXED || !tMayEdit(state) ||
                           !tMayEditAttribute(idElem, idAttr, 1);
    // Kept to find out afterwards whether a row really came. A list shown as a column on the
    // second page adds none here, and neither does a claim refused at F1_MAX_ROWS.
    const int nRowsBefore = p1->m_nNumUsedControls;
    const bool bHasList = pAttribute->GetList() != nullptr;
    switch (pAttribute->GetType())
    {
    case ATTR_CDATA:
    case ATTR_NDATA:
    case ATTR_LUASCRIPT:
        if (bHasList)
            p1->AddComboCtrl(pNode, pAttribute, bReadOnly);
        else
            p1->AddTextCtrl(pNode, pAttribute, bReadOnly);
        break;
    // Attributes that can hold several values become check lists on the second page, where a row
    // of one line would not do. They leave the row count of the first page as it was.
    case ATTR_LISTN:
    case ATTR_LISTNS:
        if (bHasList)
            state.pAttributes2->AddCheckList(pNode, pAttribute, bReadOnly);
        break;
    case ATTR_LIST:
        if (bHasList)
            p1->AddListCtrl(pNode, pAttribute, bReadOnly, false, nullptr);
        break;
    default:
        // A type the program does not know can come with a loaded file: the
        // attribute gets no row.
        tSoftAssert(false, __FILE__, __LINE__, "0", L"Unknown attribute type");
        return;
    }
    const bool bRowAdded = p1->m_nNumUsedControls > nRowsBefore;
    // Joining needs a row in front, so the new row must not be at index 0.
    if (bRowAdded && p1->m_aControls.size() > 1 && p1->m_nNumUsedControls - 1 > 0)
    {
        for (const tsF1FieldGroup& group : config.m_aFieldGroups)
        {
            if (group.idElem != p1->m_idLastElem)
                continue;
            bool bLast = false, bThis = false;
            // The row joins when the previous attribute and this one are both in the group. With a
            // group of 3, 5 and 7, attribute 5 after 3 makes a grouped row; 7 then finds 5 as its
            // predecessor and is added to that same row.
            for (const auto& field : group.m_aFields)
            {
                if (field.first != group.idElem)
                    tAssert("Section_Attributes", __LINE__, "iterFields->idElem == iter->idElem");
                bLast = bLast || field.second == p1->m_idLastAttr;
                bThis = bThis || field.second == idAttr;
            }
            if (bLast && bThis)
            {
                p1->GroupWithPrevious(p1->m_nNumUsedControls - 1, group.m_sName, state.pDocument);
                break;
            }
        }
    }
    // Attributes turned away at the top do not get this far, so a hidden attribute between two
    // members of a group does not split them.
    p1->m_idLastElem = idElem;
    p1->m_idLastAttr = idAttr;
}

// nFirstChild tells the editor where to begin: -1 for a text node itself, 0 for an element's
// content from its start, and a larger index for mixed content that begins after some block
// children.
void AddTextCtrls_AddPcdata(tsF1SectionState& state, tcNode* pNode, int nFirstChild)
{
    tcDebugInfo di("AddTextCtrls_AddPcdata");
    state.pAttributes1->AddXMLCtrl(pNode, nFirstChild, !tMayEdit(state), state.pDocument);
}

void AddTextCtrls_AddCDATA(tsF1SectionState& state, tcNode* pNode)
{
    tcDebugInfo di("AddTextCtrls_AddCDATA");
    state.pAttributes1->AddCDATACtrl(pNode, !tMayEdit(state));
}

// Tells tAddTextCtrls whether an element with text needs a heading. Its question is close to what
// AddTextCtrls_AddAttribute shows, so a change to the kinds of rows there should be looked at here
// too.
int CountF1Attributes(tcElement* pElement, const tsF1Config& config)
{
    if (!pElement)
        return 0;
    int n = 0;
    for (unsigned i = 0; i < pElement->GetNumAttributes(); ++i)
    {
        tcAttribute* a = pElement->GetAttribute(static_cast<int>(i));
        if (!tShownByKind(a, config, true) || !tMayEditAttribute(pElement->GetID(), a->GetID(), 2))
            continue;
        const teType t = a->GetType();
        // Attributes with several values are left out, as they go to the second page and would
        // leave a heading here with nothing under it. A single-choice attribute without a list
        // counts for nothing, because it gets no row either.
        if (t == ATTR_CDATA || t == ATTR_NDATA || t == ATTR_LUASCRIPT || (t == ATTR_LIST && a->GetList()))
            ++n;
    }
    return n;
}

void tAddAutoNewControls(tsF1SectionState& state, tcNode* pParent, tcNode* pChild, size_t& nPos,
                         const std::vector<std::pair<tcElement*, tcAttribute*>>& aList)
{
    // Text and other children without an element say nothing about the place in the list, so they
    // leave nPos where it is.
    if (pChild && !pChild->GetElement())
        return;
    CAttributes1* p1 = state.pAttributes1;
    tcNode* pEntry = tGetNodeEntry(pParent);
    // Runs up to the entry that matches the current child. For a list A, B, C and one child B, the
    // call for B offers A and stops; the closing call with null then looks at B and offers C. A
    // second B would find nPos still at B and add nothing.
    while (nPos < aList.size() && aList[nPos].first &&
           (!pChild || aList[nPos].first != pChild->GetElement()))
    {
        tcElement* pElement = aList[nPos].first;
        tcAttribute* pAttribute = aList[nPos].second;
        const int n = pParent->GetNumChildrenOfElementType(pElement->GetID());
        // The element exists once: it gets a box only if it is empty and may hold text. That box
        // writes into the existing node, so the node itself is passed as the parent.
        if (n == 1)
        {
            tcNode* pOnly = pParent->GetNthChildOfElementType(pElement->GetID(), 0);
            if (pOnly && pOnly->GetNumChildren() == 0 && pElement->AllowsPCDATA())
            {
                auto* pData = new tsOnTextChangeData();
                pData->Set(std::wstring(pElement->GetName()) + L"[text]", pEntry, pOnly, nullptr, nullptr);
                p1->AddNewTextBox(state.pDocument, pData);
            }
        }
        else if (n == 0)
        {
            // The element is missing: the record names the parent and what to create in it. The
            // kind of control follows from the attribute, a choice for a single-choice list and a
            // text box otherwise; both calls take over the record.
            auto* pData = new tsOnTextChangeData();
            pData->Set(pElement->GetName(), pEntry, pParent, pElement, pAttribute);
            if (pAttribute && pAttribute->GetList() && pAttribute->GetType() == ATTR_LIST)
                p1->AddListCtrl(pParent, pAttribute, false, true, pData);
            else
                p1->AddNewTextBox(state.pDocument, pData);
        }
        ++nPos;
    }
}

// ---------------------------------------------------------------------------
// Row allocation

tsF1Control* CAttributes1::NextRecord()
{
    const size_t n = static_cast<size_t>(m_nNumUsedControls);
    return m_nNumUsedControls < F1_MAX_ROWS && n < m_aControls.size() ? &m_aControls[n] : nullptr;
}

// Takes the next pooled record or appends a new one. Callers find their row at m_nNumUsedControls
// - 1 afterwards. The returned pointer goes stale as soon as the vector grows or a grouping erases
// from it.
tsF1Control* CAttributes1::ClaimRow(const char* sKind, bool bCheckID)
{
    if (m_nNumUsedControls >= F1_MAX_ROWS)
        return nullptr;
    const int nIndex = m_nNumUsedControls;
    // A record beyond the pool will need new windows, so the pages are frozen before the first of
    // them is made.
    if (nIndex >= static_cast<int>(m_aControls.size()))
        FreezeForRowChange();
    if (nIndex < static_cast<int>(m_aControls.size()))
    {
        tsF1Control& row = m_aControls[nIndex];
        // A record that served as a grouped row comes back with id 0. Kinds that are found by
        // their window id ask for a new one here; a heading passes false because its label uses
        // wxID_ANY.
        if (row.nID == 0 && bCheckID)
        {
            row.nID = AllocateControlID();
            if (g_bShowDebugInfo && sKind)
                vkLogVisibleWarning(L"Warning: Re-alloc new ID %d at index %d (%hs)", row.nID, nIndex, sKind);
        }
    }
    else
    {
        m_aControls.emplace_back();
        m_aControls.back().nID = AllocateControlID();
        if (g_bShowDebugInfo && sKind)
        {
            const std::string s = sKind;
            const wchar_t* sFormat = s == "Combo"        ? L"Combo:Alloc[%d id %d]"
                                     : s == "Text"       ? L"Text[%d id %d]"
                                     : s == "ListChoice" ? L"List:Alloc[%d id %d]"
                                     : s == "XML"        ? L"XML:Alloc[%d id %d]"
                                     : s == "CDATA"      ? L"CDATA:Alloc[%d id %d]"
                                                         : L"TextStatic:Alloc[%d id %d]";
            vkLogVisibleWarning(sFormat, nIndex, m_aControls.back().nID);
        }
    }
    ++m_nNumUsedControls;
    return &m_aControls[nIndex];
}

void CAttributes1::AddTextCtrl(tcNode* pNode, tcAttribute* pAttribute, bool bReadOnly)
{
    tsF1SectionState* s = m_pSection;
    // The kept field is recognised by node id and attribute id, and only until it has been placed,
    // so a second visit to the same pair would get an ordinary row.
    if (s && s->bKeptFound && !s->bKeptPlaced && pNode->GetID() == s->idKeptNode &&
        pAttribute->GetID() == s->idKeptAttr)
    {
        // The field the user types into keeps its window: it is updated in
        // row 0 and moved behind the rows added so far.
        FreezeForRowChange();
        ModifyCtrl_Text(0, pNode, pAttribute, bReadOnly);
        // No row is claimed, because row 0 was counted as used from the start. With K A B C in
        // use, nTo is 3 and the rotation gives A B C K, which puts the kept field at its place in
        // the walk.
        const int nTo = m_nNumUsedControls - 1;
        std::rotate(m_aControls.begin(), m_aControls.begin() + 1, m_aControls.begin() + nTo + 1);
        // The window may still stand where it was before the rebuild while its row index has
        // changed, so the layout is told to look at it again.
        m_aControls[nTo].bNeedsLayout = true;
        s->bKeptPlaced = true;
        return;
    }
    const tsF1Control* pNext = NextRecord();
    // If the next record already shows this attribute of this node with no other windows,
    // refreshing it creates nothing and the pages stay unfrozen. That is the common case when the
    // same entry is rebuilt.
    if (pNext && (!pNext->pText || pNext->pNode != pNode || pNext->idAttr != pAttribute->GetID() ||
                  !tOnlyWindows(*pNext, pNext->pText, pNext->pLabel, pNext->pBrowse)))
        FreezeForRowChange();
    if (!ClaimRow("Text", true))
        return;
    // The "Text" kind logs only fresh records.
    ModifyCtrl_Text(m_nNumUsedControls - 1, pNode, pAttribute, bReadOnly);
}

void CAttributes1::AddComboCtrl(tcNode* pNode, tcAttribute* pAttribute, bool bReadOnly)
{
    FreezeForRowChange();
    if (ClaimRow("Combo", true))
        ModifyComboCtrl(m_nNumUsedControls - 1, pNode, pAttribute, bReadOnly);
}

void CAttributes1::AddListCtrl(tcNode* pNode, tcAttribute* pAttribute, bool bReadOnly, bool bNewBox,
                               tsOnTextChangeData* pData)
{
    if (g_bShowDebugInfo)
        vkLogVisibleWarning(L"AddListCtrl[%d,%d]", m_nNumUsedControls, static_cast<int>(m_aControls.size()));
    FreezeForRowChange();
    if (!ClaimRow("ListChoice", true))
    {
        // The caller gave the record away with the call, so it has to be freed here when the row
        // limit leaves no row to keep it.
        delete pData;
        return;
    }
    ModifyCtrl_ListChoice(m_nNumUsedControls - 1, pNode, pAttribute, bReadOnly, bNewBox, pData);
}

void CAttributes1::AddXMLCtrl(tcNode* pNode, int nFirstChild, bool bReadOnly, tcDocument* pDoc)
{
    const tsF1Control* pNext = NextRecord();
    // Besides the node, the record must not have been a new box: such an editor carries a change
    // record and stands for something that is not in the document yet.
    if (pNext && (!pNext->pXMLEditor || pNext->pNode != pNode || pNext->bNewBox ||
                  !tOnlyWindows(*pNext, pNext->pXMLEditor, pNext->pLabel, nullptr)))
        FreezeForRowChange();
    if (!ClaimRow("XML", true))
        return;
    const int nIndex = m_nNumUsedControls - 1;
    SetXMLEditorRow(m_aControls[nIndex], nIndex, pNode, nFirstChild, bReadOnly, pDoc, false, nullptr, false);
}

void CAttributes1::AddCDATACtrl(tcNode* pNode, bool bReadOnly)
{
    FreezeForRowChange();
    if (ClaimRow("CDATA", true))
        ModifyCtrl_CDATA(m_nNumUsedControls - 1, pNode, bReadOnly);
}

void CAttributes1::AddTextStatic(const std::wstring& sText)
{
    const tsF1Control* pNext = NextRecord();
    if (pNext && (!pNext->pHeading || !tOnlyWindows(*pNext, pNext->pHeading, nullptr, nullptr)))
        FreezeForRowChange();
    if (ClaimRow("TextStatic", false))
        ModifyCtrl_Heading(m_nNumUsedControls - 1, sText);
    // A heading ends the run of attributes. Without this, the first attribute under it could be
    // joined to the row in front, which is now the heading.
    m_idLastElem = 0;
    m_idLastAttr = 0;
}

void CAttributes1::AddNewTextBox(tcDocument* pDoc, tsOnTextChangeData* pData)
{
    // A record that lost its id in a grouping gets one, so that its editor
    // is found by its id.
    FreezeForRowChange();
    if (!ClaimRow(nullptr, true))
    {
        delete pData;
        return;
    }
    const int nIndex = m_nNumUsedControls - 1;
    SetXMLEditorRow(m_aControls[nIndex], nIndex, nullptr, -1, false, pDoc, true, pData, false);
}

// ---------------------------------------------------------------------------
// Builders

std::wstring CAttributes1::GetRowFontName(tcNode* pNode, tcAttribute* pAttribute) const
{
    // An empty result means the default font. A node without an element is turned away here, since
    // the key below is built from the element's name.
    if (g_aUseFonts.empty() || !m_pSection || !m_pSection->pLanguageNode || !pNode->GetElement())
        return std::wstring();
    const wchar_t* sLanguage = m_pSection->pLanguageNode->GetAttributeSByID(1);
    if (!sLanguage)
        return std::wstring();
    // The settings name a field as "element|attribute", so attribute "form" of element "head" is
    // looked up as "head|form". The loop does not stop at a match, so the last fitting entry wins.
    const std::wstring sField = std::wstring(pNode->GetElement()->GetName()) + L"|" + pAttribute->GetName();
    std::wstring sFont;
    for (const tsUseFont& font : g_aUseFonts)
        if (font.m_sSection == sLanguage && font.m_sField == sField)
            sFont = font.m_sFont;
    return sFont;
}

// Makes the row's label or gives the existing one its new text. With bColour set, the colours come
// from row.pNode and row.idAttr, so the caller must fill in both first, as the text, combo and
// choice builders do.
void CAttributes1::SetRowLabel(tsF1Control& row, int nIndex, const wxString& sText, bool bColour)
{
    const int L = m_F1Config.m_nTextLabelWidth;
    const int H = m_nControlHeight;
    if (row.pLabel)
    {
        if (row.pLabel->GetLabel() != sText)
            row.pLabel->SetLabel(sText);
    }
    else
    {
        FreezeForRowChange();
        // The first position comes from the row index: row 3 at a height of 24 with the page
        // scrolled by 10 starts at 3 * 24 - 10 = 62.
        row.pLabel = new wxStaticText(this, wxID_ANY, sText, wxPoint(0, nIndex * H - m_nScrollPos), tRowSize(L, H),
                                      wxBORDER_STATIC | wxST_NO_AUTORESIZE);
        if (m_F1Config.m_bBoldLabels)
            tTryAdjustFont(row.pLabel, true, 0);
    }
    if (bColour)
    {
        // The attribute id -1 is the mark of a heading and not a real id, so it is passed on as 0.
        SetTextLabelColours(m_pDocument, row.pLabel, row.pNode ? row.pNode->GetElementTypeID() : 0,
                            row.idAttr == static_cast<uint32_t>(-1) ? 0 : row.idAttr);
        row.pLabel->Refresh();
    }
}

void CAttributes1::SetRowBrowseButton(tsF1Control& row, int nIndex, tcAttribute* pAttribute, bool bReadOnly)
{
    const teDefaultType eKind = pAttribute->GetDefaultType();
    const bool bMedia = eKind == ATTRDEF_SOUNDFILE || eKind == ATTRDEF_IMAGEFILE || eKind == ATTRDEF_VIDEOFILE;
    // The button exists only on a row that can be edited and whose attribute holds a sound, image
    // or video file. A pooled record may still have one from its last use, which is removed here.
    if (bReadOnly || !bMedia)
    {
        if (row.pBrowse)
            FreezeForRowChange();
        tKill(row.pBrowse);
        return;
    }
    if (row.pBrowse)
        return;
    FreezeForRowChange();
    // The button's id is the row's id plus a fixed offset, so the row can be worked out from the
    // button. In a row 400 wide it runs from 326 to 395, which leaves 5 free at the edge.
    row.pBrowse = new wxButton(this, row.nID + ID_F1_BROWSE_OFFSET,
                               g_LocEngine.FindTranslation("ATTRIBUTES_FILE_BROWSE"),
                               wxPoint(GetRowWidth() - 74, nIndex * m_nControlHeight - m_nScrollPos),
                               tRowSize(69, m_nControlHeight));
}

void CAttributes1::ModifyCtrl_Text(int nIndex, tcNode* pNode, tcAttribute* pAttribute, bool bReadOnly)
{
    tsF1Control& row = m_aControls[nIndex];
    if (g_bShowDebugInfo)
        vkLogVisibleWarning(L"ModifyCtrl[index=%d id=%d] Text", nIndex, row.nID);
    const int W = GetRowWidth();
    const int L = m_F1Config.m_nTextLabelWidth;
    const int H = m_nControlHeight;
    const int y = nIndex * H - m_nScrollPos;
    std::wstring sLabel = pAttribute->GetName();
    const std::wstring sAlt = tAltAttributeName(m_F1Config, pAttribute);
    if (!sAlt.empty())
        sLabel += L" (" + sAlt + L")";
    tAppendDebugIDs(sLabel, L"", pNode, pAttribute, row.nID);
    // Node and attribute are stored before SetRowLabel, which reads them to choose the label's
    // colours.
    row.pNode = pNode;
    row.idAttr = pAttribute->GetID();
    SetRowLabel(row, nIndex, EscapeMenuString(sLabel.c_str()), true);
    tClearCallback(row);
    tKillRowControls(*this, row, ROW_TEXT | ROW_LABEL | ROW_BROWSE);
    // The button is settled before the width is worked out, since it takes 69 from the box. With a
    // row of 400 and a label of 120 the box gets 400 - 120 - 5 = 275 without a button and 206 with
    // one.
    SetRowBrowseButton(row, nIndex, pAttribute, bReadOnly);
    const std::wstring sFont = GetRowFontName(pNode, pAttribute);
    const std::wstring sValue = GetAttributes1AttrEditString(this, pNode, pAttribute);
    const int w = W - L - 5 - (row.pBrowse ? 69 : 0);
    if (tTextReusable(row, bReadOnly))
    {
        tRefreshValue(row.pText, sValue, w, H);
        row.pText->UseFont(sFont);
    }
    else
    {
        // Read-only is a creation style of this box, so a box with the wrong state is replaced and
        // not switched over. The old one goes first, because the new one takes the same window id.
        FreezeForRowChange();
        tKill(row.pText);
        row.pText = tNewRowText(this, row, sValue, wxPoint(L + 5, y), tRowSize(w, H), bReadOnly, sFont);
    }
    const bool bRTL = (pAttribute->GetFlags() & ATTRFLAG_RTL) != 0;
    // The alignment is set on reused boxes as well, as the record may last have shown an attribute
    // written in the other direction.
    tSetStyleBit(row.pText, wxTE_RIGHT, bRTL);
    tNoOpControlHook(row.pText);
    tSetNativeTextFieldRTL(row.pText, bRTL);
    row.idElem = pNode->GetElementTypeID();
    row.bNewBox = false;
}

void CAttributes1::ModifyComboCtrl(int nIndex, tcNode* pNode, tcAttribute* pAttribute, bool bReadOnly)
{
    tcDebugInfo di("ModifyComboCtrl");
    tsF1Control& row = m_aControls[nIndex];
    if (g_bShowDebugInfo)
        vkLogVisibleWarning(L"ModifyCtrl[index=%d id=%d] Combo", nIndex, row.nID);
    const int W = GetRowWidth();
    const int L = m_F1Config.m_nTextLabelWidth;
    const int H = m_nControlHeight;
    std::wstring sLabel = pAttribute->GetName();
    tAppendDebugIDs(sLabel, L"Combo ", pNode, pAttribute, row.nID);
    row.pNode = pNode;
    row.idAttr = pAttribute->GetID();
    SetRowLabel(row, nIndex, EscapeMenuString(sLabel.c_str()), true);
    tKillRowControls(*this, row, ROW_LABEL | ROW_COMBO | ROW_BROWSE);
    SetRowBrowseButton(row, nIndex, pAttribute, bReadOnly);
    const std::wstring sFont = GetRowFontName(pNode, pAttribute);
    const std::wstring sValue = GetAttributes1AttrEditString(this, pNode, pAttribute);
    const int w = W - L - 5 - (row.pBrowse ? 69 : 0);
    const bool bRTL = (pAttribute->GetFlags() & ATTRFLAG_RTL) != 0;
    // A read-only combo is a disabled one, and such a box is made anew instead of being taken
    // over.
    if (row.pCombo && row.pCombo->IsEnabled())
    {
        tRefreshValue(row.pCombo, sValue, w, H);
        if (g_bShowDebugInfo)
            vkLogVisibleWarning(L"Re-using comboctrl");
    }
    else
    {
        if (g_bShowDebugInfo)
            vkLogVisibleWarning(L"Creating comboctrl");
        wxArrayString aItems;
        if (tcAttrList* pList = pAttribute->GetList())
            for (unsigned i = 0; i < pList->GetNumItems(); ++i)
            {
                const wxString sName = pList->GetItemText(i) ? pList->GetItemText(i) : L"";
                // In a right-to-left list each item is wrapped: U+202E starts forced right-to-left
                // order and U+202C ends it, so the direction does not run on beyond the item.
                aItems.Add(bRTL ? wxString(L"\u202E[") + sName + L"\u202C" : sName);
            }
        tKill(row.pCombo);
        row.pCombo = new wxComboBox(this, row.nID, sValue, wxPoint(L, nIndex * H - m_nScrollPos), tRowSize(w, H),
                                    aItems, wxCB_DROPDOWN);
        row.pCombo->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) { Attributes1_OnFocus(this, e); });
    }
    row.pCombo->SetInsertionPointEnd();
    // Before start-up registered the interface items there is no configured
    // font; the toolkit's default then applies.
    const tsUIConfig ui = g_Options.m_aUIConfig.empty() ? tsUIConfig() : GetUIConfig(g_Options, g_guidUIItemDefault);
    // The fraction is cut off and one point taken away from sizes of 2 and up: 9.5 becomes 9 and
    // then 8, while 1 stays 1. A size of 0 means none is set, and the control's own size is used.
    int nSize = static_cast<int>(ui.m_fSize);
    if (nSize >= 2)
        --nSize;
    // A font set for this very field goes before the general font of the interface.
    const std::wstring sFace = sFont.empty() ? ui.m_sFont : sFont;
    if (nSize > 0 || !sFace.empty())
    {
        wxFontInfo info(nSize > 0 ? nSize : row.pCombo->GetFont().GetPointSize());
        info.Encoding(static_cast<wxFontEncoding>(vkGetEncoding(g_nEncoding)));
        if (!sFace.empty())
            info.FaceName(sFace);
        const wxFont font(info);
        // Setting a font makes the control measure itself again, so it is left out when the font
        // is the same.
        if (font.IsOk() && font != row.pCombo->GetFont())
            row.pCombo->SetFont(font);
    }
    if (g_bShowDebugInfo)
        vkLogVisibleWarning(L"readonly=%ls", bReadOnly ? L"true" : L"false");
    row.pCombo->Enable(!bReadOnly);
    tSetStyleBit(row.pCombo, wxTE_RIGHT, bRTL);
    tNoOpControlHook(row.pCombo);
    row.idElem = pNode->GetElementTypeID();
    row.bNewBox = false;
}

void CAttributes1::ModifyCtrl_ListChoice(int nIndex, tcNode* pNode, tcAttribute* pAttribute, bool bReadOnly,
                                         bool bNewBox, tsOnTextChangeData* pData)
{
    tsF1Control& row = m_aControls[nIndex];
    tcAttrList* pList = pAttribute->GetList();
    const bool bRTL = (pAttribute->GetFlags() & ATTRFLAG_RTL) != 0;
    if (g_bShowDebugInfo)
        vkLogVisibleWarning(L"ModifyCtrl[index=%d id=%d] ListChoice", nIndex, row.nID);
    const int W = GetRowWidth();
    const int L = m_F1Config.m_nTextLabelWidth;
    const int H = m_nControlHeight;
    std::wstring sLabel = pAttribute->GetName();
    tAppendDebugIDs(sLabel, L"ListChoice ", pNode, pAttribute, row.nID);
    row.pNode = pNode;
    row.idAttr = pAttribute->GetID();
    // The list choice's label is taken as it stands: an "&" marks a mnemonic.
    SetRowLabel(row, nIndex, sLabel, true);
    row.bNewBox = bNewBox;
    // The row takes over pData, so the record it held before is freed, unless it is the same one,
    // which would then be stored after its deletion.
    if (row.pCallbackData != pData)
        delete row.pCallbackData;
    row.pCallbackData = bNewBox ? pData : nullptr;
    row.pfnCallback = bNewBox ? tPROC_UI_CONTROL_CALLBACK_NewListElem : nullptr;
    // A row for an existing attribute keeps no change record, so one passed in anyway is freed
    // here. Either way the caller must not use pData after the call.
    if (!bNewBox)
        delete pData;
    tKillRowControls(*this, row, ROW_LABEL | ROW_CHOICE);
    wxArrayString aItems;
    // Position 0 is the entry for "no value", so each value stands one place lower in the choice
    // than in the attribute's list.
    aItems.Add(L"-");
    for (unsigned i = 0; pList && i < pList->GetNumItems(); ++i)
    {
        const wxString sName = pList->GetItemText(i) ? pList->GetItemText(i) : L"";
        aItems.Add(bRTL ? wxString(L"\u202E") + sName + L"\u202C" : sName);
    }
    bool bSameItems = false;
    if (row.pChoice && row.pChoice->IsEnabled())
    {
        // The same list again (the usual case when the selection moves to a
        // node of the same type) keeps its items.
        bSameItems = row.pChoice->GetStrings() == aItems;
        if (!bSameItems)
            row.pChoice->Clear();
        if (g_bShowDebugInfo)
            vkLogVisibleWarning(L"ListChoice:Re-use existing id=%d index=%d", row.nID, nIndex);
    }
    else
    {
        tKill(row.pChoice);
        row.pChoice = new wxChoice(this, row.nID, wxPoint(L + 5, nIndex * H - m_nScrollPos), tRowSize(W - L - 5, H));
        row.pChoice->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) { Attributes1_OnFocus(this, e); });
        if (g_bShowDebugInfo)
            vkLogVisibleWarning(L"ListChoice:Create new id=%d index=%d", row.nID, nIndex);
    }
    tSetWindowRTL(row.pChoice, bRTL);
    if (!bSameItems)
    {
        // The control is frozen while the items go in, so a long list is drawn once and not item
        // by item.
        row.pChoice->Freeze();
        row.pChoice->Append(aItems);
        row.pChoice->Thaw();
    }
    int nSelection = 0;
    // For a new box pNode is the parent in which the element would be created. It has no value for
    // this attribute, so the choice stays on "-".
    if (!bNewBox && pNode && pList)
    {
        const unsigned nID = pNode->GetAttributeListID(pAttribute);
        if (nID != 0)
        {
            // The node stores a value's id and not its place. A value at index 2 of the list is
            // shown at position 3; an id that the list no longer knows gives a negative index and
            // falls back to "-".
            const int nAt = pList->GetIndexFromID(static_cast<int>(nID));
            nSelection = nAt >= 0 ? nAt + 1 : 0;
        }
    }
    if (row.pChoice->GetSelection() != nSelection)
        row.pChoice->SetSelection(nSelection);
    // Being enabled and being read-only are opposites, so equal flags mean that the state has to
    // be switched.
    if (row.pChoice->IsEnabled() == bReadOnly)
        row.pChoice->Enable(!bReadOnly);
}

void CAttributes1::ModifyCtrl_CDATA(int nIndex, tcNode* pNode, bool bReadOnly)
{
    tsF1Control& row = m_aControls[nIndex];
    const int W = GetRowWidth();
    const int L = m_F1Config.m_nTextLabelWidth;
    const int H = m_nControlHeight;
    std::wstring sLabel = L" [CDATA]";
    if (g_bShowDebugInfo)
        sLabel += wxString::Format(L"[%d id=%d]", static_cast<int>(pNode->GetID()), row.nID).ToStdWstring();
    // The label gets no attribute colours, since a CDATA node has no attribute to take them from.
    SetRowLabel(row, nIndex, EscapeMenuString(sLabel.c_str()), false);
    // The class is tested before the cast; a node of another class gives an empty box.
    const std::wstring sValue =
        pNode->IsClass(NODE_CDATA) ? static_cast<tcCDATA*>(pNode)->GetTextStr() : std::wstring();
    tClearCallback(row);
    tKillRowControls(*this, row, ROW_TEXT | ROW_LABEL);
    const int w = W - L - 5;
    if (tTextReusable(row, bReadOnly))
        tRefreshValue(row.pText, sValue, w, H);
    else
    {
        FreezeForRowChange();
        tKill(row.pText);
        row.pText = tNewRowText(this, row, sValue, wxPoint(L + 5, nIndex * H - m_nScrollPos), tRowSize(w, H),
                                bReadOnly, std::wstring());
    }
    tSetStyleBit(row.pText, wxTE_RIGHT, false);
    tNoOpControlHook(row.pText);
    row.pNode = pNode;
    // Zero ids mark a row without an attribute, unlike a heading, which has -1. The node alone
    // tells where the text belongs.
    row.idElem = 0;
    row.idAttr = 0;
    row.bNewBox = false;
}

void CAttributes1::ModifyCtrl_Heading(int nIndex, const std::wstring& sText)
{
    tsF1Control& row = m_aControls[nIndex];
    // The text comes from the document and may contain "&", which a label would take as the mark
    // of a shortcut letter, so it is escaped first and also compared in that form.
    const wxString sEscaped = EscapeMenuString(sText.c_str());
    if (row.pHeading)
    {
        if (row.pHeading->GetLabel() != sEscaped)
            row.pHeading->SetLabel(sEscaped);
    }
    else
    {
        row.pHeading = new wxStaticText(this, wxID_ANY, sEscaped, wxPoint(0, nIndex * m_nControlHeight + 5),
                                        tRowSize(GetRowWidth() / 2, m_nControlHeight - 5), wxST_NO_AUTORESIZE);
        if (m_F1Config.m_bBoldHeadings)
            tTryAdjustFont(row.pHeading, true, 0);
    }
    tClearCallback(row);
    tKillRowControls(*this, row, ROW_HEADING);
    // With no node the row stands for no element. tRowElement gives null for it, so a heading ends
    // a run of rows that the grouping preset could join.
    row.pNode = nullptr;
    row.idElem = 0;
    row.idAttr = static_cast<uint32_t>(-1);
    row.bNewBox = false;
}

// Adds one column to the second page: a caption and a list with a box for each possible value. A
// column left over from an earlier entry is taken before new windows are made.
void CAttributes2::AddCheckList(tcNode* pNode, tcAttribute* pAttribute, bool bReadOnly)
{
    if (m_aCheckLists.size() > static_cast<size_t>(F1_MAX_ROWS))
        return;
    if (m_pSection && m_pSection->pAttributes1)
        m_pSection->pAttributes1->FreezeForRowChange();
    const int k = static_cast<int>(m_aCheckLists.size());
    const int C = m_nColumnWidth;
    // Columns stand side by side: column 2 at a width of 150 with the page scrolled by 40 starts
    // at 2 * 150 - 40 = 260.
    const int x = k * C - m_nScrollPos;
    const int nHeight = GetSize().GetHeight() - (m_bScrollbarShown ? m_nScrollbarHeight : 0);
    tcElement* pElement = pNode->GetElement();
    std::wstring sCaption;
    tcAttribute* pNumber = nullptr;
    // Looks for the element's first automatic number, which tells apart several elements of the
    // same name: the caption then reads like "sense[2]:domain" and not "sense:domain".
    for (unsigned i = 0; pElement && i < pElement->GetNumAttributes() && !pNumber; ++i)
        if (pElement->GetAttribute(static_cast<int>(i))->GetDefaultType() == ATTRDEF_AUTONUMBER)
            pNumber = pElement->GetAttribute(static_cast<int>(i));
    if (pNumber)
        sCaption = wxString::Format(L"%ls[%d]:%ls", pElement->GetName(), pNode->GetAttributeI(pNumber),
                                    pAttribute->GetName())
                       .ToStdWstring();
    else
        sCaption = std::wstring(pElement ? pElement->GetName() : L"") + L":" + pAttribute->GetName();
    if (tIsTermDocument(m_pDocument))
        if (tcSpecialType* pTerms = m_pDocument->FindSpecial(SPECIAL_TERM_TERM, false))
            for (const tcAttributeDesc& desc : pTerms->aDesc)
            {
                if (desc.idElement != pNode->GetElementTypeID())
                    continue;
                tcAttribute* pTerm = pElement->FindAttributeByID(desc.idAttribute);
                std::wstring sValue = pTerm ? pNode->GetAttributeDeprecatedAsString(pTerm, L",") : std::wstring();
                if (sValue.empty())
                    continue;
                // No-break spaces and the zero-width joiners around the brackets give the caption
                // no place to break, so a term of several words stays in one piece.
                std::replace(sValue.begin(), sValue.end(), L' ', L'\u00A0');
                sCaption += L"\u00A0\u200D[\u200D" + sValue + L"\u200D]";
            }
    wxStaticText* pLabel = nullptr;
    wxCheckListBox* pList = nullptr;
    // A column an earlier entry left is reused as it stands: only its
    // texts, place, items and state change.
    while (!m_aSpareCheckLists.empty() && (!pLabel || !pList))
    {
        pLabel = m_aSpareCheckLists.back().pLabel;
        pList = m_aSpareCheckLists.back().pList;
        m_aSpareCheckLists.pop_back();
        if (!pLabel || !pList)
        {
            delete pLabel;
            delete pList;
            pLabel = nullptr;
            pList = nullptr;
        }
    }
    if (pLabel && pList)
    {
        pLabel->SetLabel(sCaption);
        pLabel->SetSize(x, 0, tRowSize(C, 24).GetWidth(), 24);
        // The window id follows the column's number in this walk, so a reused list must take the
        // id of its new place.
        pList->SetId(ID_F2_FIRST_CHECKLIST + k);
        pList->Clear();
        const wxSize size = tCheckListSize(this, C, nHeight - 24);
        pList->SetSize(x, 24, size.GetWidth(), size.GetHeight());
        pLabel->Show();
        pList->Show();
    }
    else
    {
        pLabel = new wxStaticText(this, wxID_ANY, sCaption, wxPoint(x, 0), tRowSize(C, 24),
                                  wxBORDER_STATIC | wxST_NO_AUTORESIZE);
        pList = new wxCheckListBox(this, ID_F2_FIRST_CHECKLIST + k, wxPoint(x, 24),
                                   tCheckListSize(this, C, nHeight - 24));
    }
    pList->Enable(!bReadOnly);
    m_aCheckLists.push_back(
        tsF1CheckList{pNode, pAttribute->GetID(), ID_F2_FIRST_CHECKLIST + k, pLabel, pList});
    UpdateEmptyHint();
    PlaceColumnsAfterLayout();
    if (m_pSection && m_pSection->pAttributes1)
        m_pSection->pAttributes1->SetTextLabelColours(m_pDocument, pLabel, pNode->GetElementTypeID(),
                                                      pAttribute->GetID());
    pLabel->Refresh();
    // The items go in unsorted in the order of the attribute's list, because the ticks below are
    // set by index in that list.
    tcAttrList* pValues = pAttribute->GetList();
    wxArrayString aItems;
    for (unsigned i = 0; pValues && i < pValues->GetNumItems(); ++i)
        aItems.Add(EscapeMenuString(pValues->GetItemText(i) ? pValues->GetItemText(i) : L""));
    pList->Freeze();
    pList->Append(aItems);
    pList->Thaw();
    const std::vector<unsigned int>* pSelected = pNode->GetAttributeListN(pAttribute);
    // A loaded file can hold the attribute without its value list: the
    // column then shows nothing ticked.
    if (tSoftAssert(pSelected != nullptr, __FILE__, __LINE__, "panSelected"))
        return;
    for (unsigned nID : *pSelected)
    {
        const int nAt = pValues ? pValues->GetIndexFromID(static_cast<int>(nID)) : -1;
        // A stored id that the list no longer holds gives -1 and is passed over, so one stale
        // value does not keep the others from being ticked.
        if (nAt >= 0 && static_cast<unsigned>(nAt) < pList->GetCount())
            pList->Check(static_cast<unsigned>(nAt), true);
    }
}

// ---------------------------------------------------------------------------
// Grouping

void CAttributes1::GroupWithPrevious(int nRow, const std::wstring& sHeading, tcDocument* pDoc)
{
    if (nRow < 1 || nRow >= static_cast<int>(m_aControls.size()))
        return;
    FreezeForRowChange();
    const int nPrev = nRow - 1;
    // The first join turns the previous row into a container: its own content moves into the new
    // list as the first field, and the record in its place is emptied.
    if (!m_aControls[nPrev].paSubControls)
    {
        tsF1Control& P = m_aControls[nPrev];
        auto pFields = std::make_unique<std::vector<tsF1Control>>();
        pFields->push_back(std::move(P));
        tsF1Control& copy = pFields->back();
        copy.paSubControls.reset();
        // The windows now belong to the field alone. If the old record kept its pointers, they
        // would be deleted a second time when the row is reused or dropped.
        P = tsF1Control();
        // The container itself has no window that is found by an id; the id stays with the field.
        // ClaimRow gives the record a new one when it is used again.
        P.nID = 0;
        P.paSubControls = std::move(pFields);
        P.paSubControls->push_back(std::move(m_aControls[nRow]));
        m_aControls.erase(m_aControls.begin() + nRow);
        --m_nNumUsedControls;
        // The row is looked up again after the erase, and from here on this name stands for the
        // container and not for its first field.
        tsF1Control& R = m_aControls[nPrev];
        if (!sHeading.empty())
        {
            R.pLabel = new wxStaticText(this, wxID_ANY, EscapeMenuString(sHeading.c_str()),
                                        wxPoint(0, nPrev * m_nControlHeight - m_nScrollPos),
                                        tRowSize(m_F1Config.m_nTextLabelWidth, m_nControlHeight),
                                        wxBORDER_STATIC | wxST_NO_AUTORESIZE);
            if (m_F1Config.m_bBoldLabels)
                tTryAdjustFont(R.pLabel, true, 0);
            SetTextLabelColours(pDoc, R.pLabel, 0, 0);
            R.pLabel->Refresh();
        }
    }
    else
    {
        // The previous row is a container already, so the row is only added behind its fields, and
        // the heading from the first join stays.
        m_aControls[nPrev].paSubControls->push_back(std::move(m_aControls[nRow]));
        m_aControls.erase(m_aControls.begin() + nRow);
        --m_nNumUsedControls;
    }
    m_aControls[nPrev].bNeedsLayout = true;
}

void CAttributes1::ApplyGroupingPreset(int nFirstRow)
{
    const auto& aPresets = tGroupingPresets();
    // The names are matched to the DTD once per panel and kept as element ids, so later calls
    // compare numbers. Elements that the DTD does not have are left out of the id lists and so
    // cannot start or join a group.
    if (!m_bPresetCachesFilled)
    {
        m_bPresetCachesFilled = true;
        tcDTD* pDTD = m_pDocument ? m_pDocument->GetDTD() : nullptr;
        for (const tsGroupingPreset& preset : aPresets)
        {
            m_asPresetStarterNames.push_back(preset.m_sStarter);
            if (tcElement* e = pDTD ? pDTD->FindElementByName(preset.m_sStarter) : nullptr)
                m_setPresetStarterIDs.insert(e->GetID());
            for (const wchar_t* sFollower : preset.m_asFollowers)
            {
                m_asPresetFollowerNames.push_back(sFollower);
                if (tcElement* e = pDTD ? pDTD->FindElementByName(sFollower) : nullptr)
                    m_mapPresetFollowerNames[e->GetID()] = sFollower;
            }
        }
    }
    // With no starter known there is nothing to join, which is also the case when the preset list
    // is empty.
    if (m_setPresetStarterIDs.empty())
        return;
    // The limit is read again on each turn because grouping lowers it. A starter needs a row after
    // it, so the last row is not tried.
    for (int i = nFirstRow; i + 1 < m_nNumUsedControls; ++i)
    {
        if (!m_aControls[i].pXMLEditor)
            continue;
        tcElement* pElement = tRowElement(m_aControls[i]);
        if (!pElement || !m_setPresetStarterIDs.count(pElement->GetID()))
            continue;
        const tsGroupingPreset* pPreset = nullptr;
        for (const tsGroupingPreset& preset : aPresets)
            if (std::wcscmp(preset.m_sStarter, pElement->GetName()) == 0)
                pPreset = &preset;
        if (!pPreset)
            continue;
        // GroupWithPrevious removes the joined row, so i + 1 names the next candidate without
        // moving i. For a starter S with followers F and G, the rows S F G X become SF G X and
        // then SFG X, and the loop ends at X.
        while (i + 1 < m_nNumUsedControls)
        {
            tcElement* pNext = tRowElement(m_aControls[i + 1]);
            auto it = pNext ? m_mapPresetFollowerNames.find(pNext->GetID()) : m_mapPresetFollowerNames.end();
            if (it == m_mapPresetFollowerNames.end())
                break;
            bool bFollower = false;
            for (const wchar_t* s : pPreset->m_asFollowers)
                bFollower = bFollower || it->second == s;
            if (!bFollower)
                break;
            GroupWithPrevious(i + 1, pPreset->m_sHeading, m_pDocument);
        }
    }
}
