// The Lists page's commands on list items and its file and clipboard
// commands on items and labels.
#include "dtdeditor/DlgDTD_ListFiles.h"
#include "dtdeditor/DlgDTD_Lists.h"

#include "foundation/vkReplacingFile.h"
#include "foundation/vkAssert.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "languages/vkSort.h"
#include "model/vkSortMethod.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSchemaEdit.h"
#include "options/DlgSelectSortMethod.h"
#include "services/vkTextInput.h"
#include "services/vkUsageLog.h"

#include <wx/listctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <unordered_map>

namespace
{
void ItemsLogCommand(const char* sName)
{
    vkLog(L"%ls", wxString(sName).wc_str());
    tLogUsage("func", sName);
}

void ItemsSelectRow(wxListCtrl* pList, long nRow)
{
    // The row count is the control's own, so the list view must already show a change when its row
    // is selected here. A row it does not have is ignored.
    if (!pList || nRow < 0 || nRow >= pList->GetItemCount())
        return;
    const long nState = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    pList->SetItemState(nRow, nState, nState);
    pList->EnsureVisible(nRow);
}

// Every attribute definition of the schema whose values come from the list,
// with the nodes of its element type (pre-order from the document root).
template <class Visit>
void ForEachNodeUsingList(tcDocument* pDoc, tcAttrList* pList, Visit visit)
{
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    tcNode* pRoot = pDoc ? static_cast<tcNode*>(pDoc->GetDictionary()) : nullptr;
    if (!pDTD || !pRoot)
        return;
    for (unsigned int e = 0; e < pDTD->GetNumElements(); ++e)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(e));
        if (!pElement)
            continue;
        std::vector<tcNode*> apNodes;
        bool bCollected = false;
        for (unsigned int a = 0; a < pElement->GetNumAttributes(); ++a)
        {
            tcAttribute* pAttribute = pElement->GetAttribute(static_cast<int>(a));
            if (!pAttribute || pAttribute->GetList() != pList)
                continue;
            // The tree is searched only for an element type that uses the list, and once even if
            // several of its attributes do. A node is visited once per matching attribute, so the
            // callback can see it more than once. The node pointers are kept during the visits, so
            // the callback must not delete nodes.
            if (!bCollected)
            {
                pRoot->FindDescendantsOfElementType(pElement->GetID(), apNodes);
                bCollected = true;
            }
            for (tcNode* pNode : apNodes)
                visit(pAttribute, pNode);
        }
    }
}
} // namespace

// --- Commands on items --------------------------------------------------------------

void CLists::OnAddI(wxCommandEvent&)
{
    ItemsLogCommand("OnAddI");
    tcAttrList* pList = GetSelectedList();
    if (!pList)
        return;
    const std::wstring sMessage =
        tListsFormatOneText("DTD_LISTS_LISTITEMS_NAME", L"New item of the list %s:",
                            pList->GetName() ? pList->GetName() : L"") +
        L" (To add multiple items, use F12 popup and specify one item per line.)";
    std::wstring sText;
    if (!vkGetTextFromUser(sText, sMessage, tLocText("DTD_LISTS_LISTITEMS_NAME_TITLE")))
        return;
    // New items go behind the selected one, or to the end when none is selected. With m_nItem = 1,
    // uPos is 2, and three pieces land at 2, 3 and 4.
    const unsigned int uPos = m_nItem >= 0 ? static_cast<unsigned int>(m_nItem) + 1 : pList->GetNumItems();
    std::vector<std::wstring> asPieces;
    tStrTokW(sText.c_str(), asPieces, L"%n", nullptr);
    if (asPieces.empty())
        return;
    for (size_t k = 0; k < asPieces.size(); ++k)
    {
        const unsigned int uID = m_pDTD->AssignListID();
        const unsigned int uAt = std::min<unsigned int>(uPos + static_cast<unsigned int>(k), pList->GetNumItems());
        // Each label set gets a label with the same ID at the same position, worded like the item
        // at first. tItemFileLine pairs items and labels by position, so the two have to stay in
        // step. The position is capped for a set that has fewer labels than the list has items.
        for (unsigned int j = 0; j < pList->GetNumLabelSets(); ++j)
            if (tcLabelSet* pSet = pList->GetLabelSet(j))
                pSet->InsertLabel(std::min(uAt, pSet->GetNumLabels()), uID, asPieces[k].c_str());
        pList->InsertListItem(uAt, static_cast<int>(uID), asPieces[k].c_str());
    }
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
    ItemsSelectRow(m_pListItems, static_cast<long>(uPos));
}

void CLists::OnRenI(wxCommandEvent&)
{
    DoRenameI();
}

void CLists::DoRenameI()
{
    ItemsLogCommand("DoRenameI");
    tcAttrList* pList = GetSelectedList();
    if (!pList || m_nItem < 0)
        return;
    if (static_cast<unsigned int>(m_nItem) >= pList->GetNumItems())
        tAssert(__FILE__, __LINE__, "m_nItem < GetSelectedList()->GetNumItems()");
    const wchar_t* sOld = pList->GetItemText(static_cast<unsigned int>(m_nItem));
    std::wstring sNew;
    if (!vkGetTextFromUser(sNew, tLocText("DTD_LISTS_LISTITEMS_RENAME_MSG"), tLocText("DTD_LISTS_LISTITEMS_RENAME_TITLE"),
                           sOld ? sOld : L"", this))
        return;
    // Nodes hold the IDs of items, not their texts, so a new text needs no change to their values
    // here.
    pList->RenameListItem(static_cast<unsigned int>(m_nItem), sNew.c_str());
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

void CLists::OnRemI(wxCommandEvent&)
{
    ItemsLogCommand("OnRemI");
    tcAttrList* pList = GetSelectedList();
    if (!pList || m_nItem < 0 || static_cast<unsigned int>(m_nItem) >= pList->GetNumItems())
        return;
    if (tPromptMessageBox(tLocText("DTD_LISTS_LISTITEMS_REMOVE_CONFIRM"), tLocText("MESSAGETITLE_CONFIRM"),
                          wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, wxNO) != wxYES)
        return;
    wxBusyCursor busy;
    // Row and ID are read before the removal: m_nItem may change with the list's selection, and
    // the ID cannot be looked up by row once the item is gone.
    const int nRow = m_nItem;
    const unsigned int uID = pList->GetItemID(static_cast<unsigned int>(nRow));
    // A set, because several nodes, or several attributes of one node, can lie in the same entry,
    // which is to be marked once.
    std::set<tcEntry*> apEntries;
    ForEachNodeUsingList(m_pDoc, pList, [&](tcAttribute* pAttribute, tcNode* pNode) {
        bool bChanged = false;
        // An ATTR_LIST attribute holds a single ID, which is set to 0. The other types that draw
        // on a list can hold several, of which just the removed one is taken out.
        if (pAttribute->GetType() == ATTR_LIST)
        {
            if (pNode->GetAttributeListID(pAttribute) == uID)
            {
                pNode->SetAttributeListID(pAttribute, 0);
                bChanged = true;
            }
        }
        else if (pNode->HasAttributeListID(pAttribute, uID))
        {
            pNode->RemoveAttributeListID(pAttribute, uID);
            bChanged = true;
        }
        if (bChanged)
            if (tcEntry* pEntry = tEntryOf(pNode))
                apEntries.insert(pEntry);
    });
    for (tcEntry* pEntry : apEntries)
        pEntry->SetChanged(true, false);
    // The nodes were cleared first, so those the walk reached no longer refer to the ID when the
    // item goes.
    pList->RemoveListItem(static_cast<unsigned int>(nRow));
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
    const long nCount = m_pListItems->GetItemCount();
    // Selects the row that moved up, or else the new last one: removing row 2 of three leaves two
    // rows and selects row 1.
    if (nCount > 0)
        ItemsSelectRow(m_pListItems, nRow < nCount ? nRow : nCount - 1);
}

void CLists::OnUpI(wxCommandEvent&)
{
    ItemsLogCommand("OnUpI");
    tcAttrList* pList = GetSelectedList();
    if (!pList || m_nItem <= 0 || static_cast<unsigned int>(m_nItem) >= pList->GetNumItems())
        return;
    // Kept in a variable because m_nItem may change while the list is updated. The selection is
    // moved along with the item.
    const int nTo = m_nItem - 1;
    pList->SwopListItems(m_nItem, nTo, false);
    ItemsSelectRow(m_pListItems, nTo);
    ReorderEntryValues();
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

void CLists::OnDnI(wxCommandEvent&)
{
    ItemsLogCommand("OnDnI");
    tcAttrList* pList = GetSelectedList();
    // The count is cast before the subtraction: an empty list gives -1 and the test holds, whereas
    // an unsigned 0 - 1 would wrap to a huge number.
    if (!pList || m_nItem < 0 || m_nItem >= static_cast<int>(pList->GetNumItems()) - 1)
        return;
    const int nTo = m_nItem + 1;
    pList->SwopListItems(m_nItem, nTo, false);
    ItemsSelectRow(m_pListItems, nTo);
    ReorderEntryValues();
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

// Brings the values stored in the nodes into the list's order, so it has to run after the list
// itself was rearranged; OnUpI, OnDnI and SortItemsByMethod call it in that sequence.
void CLists::ReorderEntryValues()
{
    tcAttrList* pList = GetSelectedList();
    if (!pList)
        return;
    wxBusyCursor busy;
    ForEachNodeUsingList(m_pDoc, pList, [](tcAttribute* pAttribute, tcNode* pNode) {
        if (!pNode->ReorderAttributeListItems(pAttribute->GetID()))
            return;
        tcEntry* pEntry = tEntryOf(pNode);
        // An entry that already counts as changed gets no second mark or event, so several nodes
        // in one entry lead to one announcement.
        if (!pEntry || pEntry->HasChanged())
            return;
        pEntry->SetChanged(true, false);
        Evt_EntryChanged.Trigger(nullptr, pEntry);
    });
}

void CLists::OnSortI(wxCommandEvent&)
{
    ItemsLogCommand("OnSortI");
    tcAttrList* pList = GetSelectedList();
    if (!pList || pList->GetNumItems() == 0 || !m_pDoc)
        return;
    const std::wstring sHelp = tLocText("DTD_LISTS_LISTITEMS_SORT_SELECT_HELP");
    CDlgSelectSortMethod dlg(m_pDoc, this, SELECTSORT_SORTMETHODS, -1, sHelp.c_str());
    if (dlg.ShowModal() == wxID_CANCEL || dlg.m_nSelected < 0)
        return;
    // SortItemsByMethod returns in several places, so Freeze and Thaw stand around the call. A
    // return between the two would leave the window frozen.
    Freeze();
    {
        wxBusyCursor busy;
        SortItemsByMethod(dlg.m_nSelected);
    }
    Thaw();
}

bool CLists::SortItemsByMethod(int nMethod)
{
    tcAttrList* pList = GetSelectedList();
    tcSortMethod* pMethod = m_pDoc ? m_pDoc->GetSortMethod(nMethod) : nullptr;
    tcSort* pSort = pMethod ? pMethod->GetSort() : nullptr;
    if (!pList || !pSort)
        return false;
    const unsigned int n = pList->GetNumItems();
    if (n < 2)
        return false;
    // The texts are taken once; the order is decided on them and then
    // applied by exchanges, so that the labels follow their items.
    std::vector<std::wstring> asText(n);
    for (unsigned int i = 0; i < n; ++i)
        asText[i] = pList->GetItemText(i) ? pList->GetItemText(i) : L"";
    std::vector<unsigned int> aOrder(n);
    std::iota(aOrder.begin(), aOrder.end(), 0u);
    // Stable, so items the method considers equal keep their order, and sorting an already sorted
    // list makes no exchange and returns false. Indices are sorted instead of texts, because the
    // loop below needs to know which item goes where.
    std::stable_sort(aOrder.begin(), aOrder.end(), [&](unsigned int a, unsigned int b) {
        return pSort->Cmp(asText[a].c_str(), asText[b].c_str()) < 0;
    });
    // aAt[p]: which original item stands at p now; aWhere the inverse.
    std::vector<unsigned int> aAt(n), aWhere(n);
    std::iota(aAt.begin(), aAt.end(), 0u);
    std::iota(aWhere.begin(), aWhere.end(), 0u);
    bool bSwapped = false;
    // aOrder[p] is the original index of the item that belongs at p. For the texts c, a, b it
    // holds 1, 2, 0. Step 0 exchanges positions 0 and 1 (a, c, b), step 1 exchanges 1 and 2 (a, b,
    // c), and step 2 finds its item in place. Positions before p are final, so q is never below p
    // and at most n - 1 exchanges are made.
    for (unsigned int p = 0; p < n; ++p)
    {
        const unsigned int q = aWhere[aOrder[p]];
        if (q == p)
            continue;
        pList->SwopListItems(static_cast<int>(p), static_cast<int>(q), true);
        std::swap(aAt[p], aAt[q]);
        aWhere[aAt[p]] = p;
        aWhere[aAt[q]] = q;
        bSwapped = true;
    }
    if (!bSwapped)
        return false;
    // The change is announced once for the whole sort, after the last exchange, so listeners do
    // not see a half-sorted list through this event.
    Evt_ListChanged.Trigger(pList, pList);
    ItemsSelectRow(m_pListItems, 0);
    ReorderEntryValues();
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
    return true;
}

void CLists::OnLoadI(wxCommandEvent&)
{
    ItemsLogCommand("OnLoadI");
    if (!GetSelectedList())
        return;
    const std::wstring sPath = tDlgFileOpen(tListsFileWildcard(false), L"", L"", L"", true);
    if (sPath.empty())
        return;
    LoadItemsFromFile(sPath);
}

bool CLists::LoadItemsFromFile(const std::wstring& sPath)
{
    tcAttrList* pList = GetSelectedList();
    if (!pList)
        return false;
    // The first item of each text, as FindByText would find it; new items
    // only ever go to the end, so positions already noted stay right.
    std::unordered_map<std::wstring, unsigned int> mapFirst;
    for (unsigned int i = 0; i < pList->GetNumItems(); ++i)
        mapFirst.emplace(pList->GetItemText(i) ? pList->GetItemText(i) : L"", i);
    long nLastRow = -1;
    // Every inserted item and label would refill the page (and every other
    // listener) once; they are held and announced once at the end, which
    // leaves the listeners as they would have ended.
    Evt_ListChanged.Suppress();
    const bool bOpened =
        tForEachTextFileLine(wxString(sPath), static_cast<teEncoding>(g_nEncoding), [&](const std::wstring& sLine) {
            std::vector<std::wstring> asFields = tItemFileFields(sLine);
            if (asFields.empty())
                return true;
            const std::wstring sText = asFields[0];
            auto it = mapFirst.find(sText);
            const bool bNew = it == mapFirst.end();
            const unsigned int uPos = bNew ? pList->GetNumItems() : it->second;
            const unsigned int uID = bNew ? m_pDTD->AssignListID() : pList->GetItemID(uPos);
            // Missing fields take the item's own text, so that there is one for each label set.
            // With two sets, "red,rot" becomes red, rot, red. This applies to items already in the
            // list too, whose labels are then renamed accordingly.
            while (asFields.size() <= pList->GetNumLabelSets())
                asFields.push_back(asFields[0]);
            for (size_t j = 1; j < asFields.size(); ++j)
            {
                // With more fields than label sets, a set is created and filled with the texts of
                // the items present. A new item is not in the list yet, so its label comes from
                // InsertLabel below. Inserting the item before its labels would give it two labels
                // in such a set.
                if (pList->GetNumLabelSets() < j)
                {
                    tcLabelSet* pSet = new tcLabelSet();
                    pSet->SetName(L"-");
                    for (unsigned int i = 0; i < pList->GetNumItems(); ++i)
                        pSet->AddLabel(pList->GetItemID(i), pList->GetItemText(i));
                    pList->AddLabelSet(pSet);
                }
                tcLabelSet* pSet = pList->GetLabelSet(static_cast<unsigned int>(j - 1));
                if (bNew)
                    pSet->InsertLabel(std::min(uPos, pSet->GetNumLabels()), uID, asFields[j].c_str());
                else
                    pSet->RenameLabel(uID, asFields[j].c_str());
            }
            if (bNew)
            {
                pList->InsertListItem(uPos, static_cast<int>(uID), sText.c_str());
                // Noted so that a later line with the same text updates this item and adds no
                // second one.
                mapFirst.emplace(sText, uPos);
            }
            nLastRow = static_cast<long>(uPos);
            return true;
        });
    Evt_ListChanged.Allow();
    // No line gave any fields, so nothing is announced or marked. An empty file that opened gives
    // true, one that could not be opened false.
    if (nLastRow < 0)
        return bOpened;
    Evt_ListChanged.Trigger(pList, pList);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
    ItemsSelectRow(m_pListItems, nLastRow);
    return true;
}

void CLists::OnSaveI(wxCommandEvent&)
{
    ItemsLogCommand("OnSaveI");
    tcAttrList* pList = GetSelectedList();
    if (!pList)
        return;
    const std::wstring sPath =
        AskSaveFile(std::wstring(pList->GetName() ? pList->GetName() : L"") + L".csv", tListsFileWildcard(true));
    if (sPath.empty())
        return;
    std::vector<std::wstring> asLines;
    asLines.reserve(pList->GetNumItems());
    for (unsigned int i = 0; i < pList->GetNumItems(); ++i)
        asLines.push_back(tItemFileLine(pList, i));
    WriteLinesFile(sPath, asLines);
}

void CLists::DoCopyI(bool bWithIDs)
{
    ItemsLogCommand("DoCopyI");
    tcAttrList* pList = GetSelectedList();
    if (!pList)
        return;
    std::wstring s;
    for (unsigned int i = 0; i < pList->GetNumItems(); ++i)
    {
        const wchar_t* sText = pList->GetItemText(i);
        s += sText ? sText : L"";
        // The ID follows behind a tab. The text is copied as it is, without the quoting used in
        // the item file.
        if (bWithIDs)
            s += L"\t" + std::to_wstring(pList->GetItemID(i));
        s += L"\n";
    }
    tCopyTextToClipboard(s);
}

// --- Files and clipboard of labels --------------------------------------------------

void CLists::DoLoadB()
{
    ItemsLogCommand("DoLoadB");
    tcLabelSet* pSet = GetSelectedLabelSet();
    if (!pSet)
        return;
    const std::wstring sPath = tDlgFileOpen(tListsFileWildcard(false), L"", L"", L"", true);
    if (sPath.empty())
        return;
    const bool bCSV = tIsCSVFileName(sPath);
    bool bChanged = false;
    unsigned int uLine = 0;
    tForEachTextFileLine(wxString(sPath), static_cast<teEncoding>(g_nEncoding), [&](const std::wstring& sLine) {
        // Lines match labels by position. Lines beyond the last label are ignored, with false
        // asking the reader to stop, and a shorter file leaves the remaining labels alone.
        if (uLine >= pSet->GetNumLabels())
            return false;
        const std::wstring sValue = bCSV ? tLabelFileCSVValue(sLine) : sLine;
        const wchar_t* sOld = pSet->GetLabelByIndex(uLine);
        // Equal texts are passed over, so loading an unchanged file does not mark the schema as
        // changed.
        if (sValue != (sOld ? sOld : L""))
        {
            pSet->RenameLabel(pSet->GetLabelIDFromIndex(uLine), sValue.c_str());
            bChanged = true;
        }
        ++uLine;
        return true;
    });
    if (!bChanged)
        return;
    RefreshLabelList();
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

void CLists::DoSaveB()
{
    ItemsLogCommand("DoSaveB");
    tcLabelSet* pSet = GetSelectedLabelSet();
    if (!pSet)
        return;
    const std::wstring sName = pSet->GetName() && *pSet->GetName() ? pSet->GetName() : L"Labels";
    const std::wstring sPath = AskSaveFile(sName + L".txt", tListsFileWildcard(false));
    if (sPath.empty())
        return;
    // The extension is judged after the dialog, where the user can change it, and by the same test
    // as in DoLoadB, so that a file is read back in the form it was written.
    const bool bCSV = tIsCSVFileName(sPath);
    std::vector<std::wstring> asLines;
    for (unsigned int i = 0; i < pSet->GetNumLabels(); ++i)
    {
        const wchar_t* sLabel = pSet->GetLabelByIndex(i);
        asLines.push_back(tLabelFileLine(sLabel ? sLabel : L"", bCSV));
    }
    WriteLinesFile(sPath, asLines);
}

void CLists::DoCopyB()
{
    ItemsLogCommand("DoCopyB");
    tcLabelSet* pSet = GetSelectedLabelSet();
    if (!pSet)
        return;
    std::wstring s;
    for (unsigned int i = 0; i < pSet->GetNumLabels(); ++i)
    {
        const wchar_t* sLabel = pSet->GetLabelByIndex(i);
        s += sLabel ? sLabel : L"";
        s += L"\n";
    }
    tCopyTextToClipboard(s);
}

// --- Writing ------------------------------------------------------------------------

std::wstring CLists::AskSaveFile(const std::wstring& sDefaultName, const std::wstring& sWildcard)
{
    return tDlgFileSave(sWildcard, L"", sDefaultName, tLocText("DLG_FILE_SELECTOUTPUTFILE"), true);
}

bool CLists::WriteLinesFile(const std::wstring& sPath, const std::vector<std::wstring>& asLines)
{
    bool bOk = false;
    {
        tcReplacingFileOutputStream out(sPath);
        if (out.IsOk())
        {
            static const unsigned char s_aMark[] = {0xEF, 0xBB, 0xBF};
            out.Write(s_aMark, sizeof s_aMark);
            std::string sBytes;
            for (const std::wstring& sLine : asLines)
            {
                sBytes += tToUTF8(sLine);
                sBytes += '\n';
                // Lines are gathered into blocks, so that a long list does not cost one write per
                // line. A block can exceed 65536 bytes by part of its last line; what remains is
                // written after the loop.
                if (sBytes.size() >= 65536)
                {
                    out.Write(sBytes.data(), sBytes.size());
                    sBytes.clear();
                }
            }
            out.Write(sBytes.data(), sBytes.size());
            // The state is asked again after the last write: if the stream is no longer in order,
            // Commit is not called and the error message follows.
            bOk = out.IsOk() && out.Commit();
        }
    }
    if (!bOk)
    {
        vkLog(L"CLists: could not save %ls", sPath.c_str());
        tPromptMessageBox(tLocText("FILE_COULD_NOT_SAVE"), tLocText("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, wxOK);
    }
    return bOk;
}
