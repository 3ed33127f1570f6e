// The section window's tree view: creating and destroying the entry tree,
// filling it for the current selection, and the tree calls of the
// document-event handlers.
#include "section/Section.h"

#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkLog.h"
#include "model/vkNodeActions.h"
#include "foundation/vkPaths.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkStyle.h"
#include "model/vkValueHelpers.h"
#include "services/vkEntryHelpers.h"
#include "settings/vkOptions.h"
#include "settings/vkShortcuts.h"
#include "services/vkCommandDescMenus.h"
#include "services/vkIconCache.h"
#include "services/vkImages.h"
#include "services/vkModifyGate.h"
#include "services/vkNativeWidget.h"
#include "statistics/vkStatsDetails.h"
#include "panels/WQXMLEditor.h"
#include "tree/Edit.h"
#include "tree/LemmaTree.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <wx/panel.h>
#include <wx/stopwatch.h>

#include <algorithm>

namespace
{
// The page background of the current style set (none when the current
// index is out of range).
wxColour tTreeBackground(tcDocument* pDoc)
{
    // A null document gives a null style set, which is passed on as it is for tGetColourB to deal
    // with.
    return HexToColour(tGetColourB(pDoc ? pDoc->GetCurrentStyles() : nullptr));
}
}

// Builds the tree window and the title bar above it, but puts no entry into the tree and does no
// layout: ToggleTreeView follows it with RecreateLemmaTree and UpdateLayout. Call it only while
// m_pTree is null, since the pointers to an earlier tree and bar would simply be overwritten.
void CSection::TreeCreate()
{
    tcDebugInfo di("TreeCreate");
    m_pTree = new CLemmaTree(this, this, m_pLanguage);
    if (!m_pTree->m_pDoc)
    {
        // A section over the document root has no language node to find the
        // document by.
        m_pTree->m_pDoc = m_pDoc;
        // Has to come after the assignment above, so that the view is set up with the document
        // known.
        m_pTree->ReinitTreeView();
    }
    // The tree acts on its section through these functions. They capture the section by pointer,
    // so they may run only while it lives, and they read the selected entry at the time of the
    // call, not at the time of creation.
    tsLemmaTreeSectionCalls calls;
    calls.fnGetSelectedEntry = [this] { return static_cast<tcNode*>(m_pSelectedEntry); };
    calls.fnSetSelectedNode = [this](tcNode* pNode, bool bNotify) { SetSelectedNode(pNode, bNotify); };
    calls.fnRefreshControls = [this](bool bTree, bool bRefs, bool bAttributes, bool bPreview) {
        RefreshControls(bTree, bRefs, bAttributes, bPreview);
    };
    m_pTree->SetSectionCalls(calls);
    m_pTree->SetBackgroundColour(tTreeBackground(m_pDoc));
    // Until the window's first layout places it, the tree is kept at its
    // scroll bars' size: smaller, the toolkit complains at every allocation.
    int nLeastW = 0, nLeastH = 0;
    // Both sizes start at 0, so if the helper leaves them alone, IncTo changes nothing. IncTo
    // raises each dimension by itself and never lowers one: a tree of 50 by 200 with a least size
    // of 80 by 40 becomes 80 by 200.
    tNativeContentLeastSize(m_pTree, nLeastW, nLeastH);
    wxSize size = m_pTree->GetSize();
    size.IncTo(wxSize(nLeastW, nLeastH));
    m_pTree->SetSize(size);

    // The title bar above the tree: the tree's settings button and its title.
    m_pTreeToolPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    wxBoxSizer* pSizer = new wxBoxSizer(wxHORIZONTAL);
    // The button's click event travels up to the panel and meets this pushed handler first. The
    // panel does not delete a pushed handler by itself, so the pointer is kept for TreeDestroy to
    // take it off and delete it.
    auto* pHandler = new tcEvtHandlerTest2(m_pTreeToolPanel);
    m_pTreeToolHandler = pHandler;
    m_pTreeToolPanel->PushEventHandler(pHandler);

    // Every window shows the same image: read once per file version.
    wxBitmap bitmap = tCachedIcon(tFindImageFile(L"Toolbar", L"MiniConfig.png"));
    // Without the image file the button still has to show.
    if (!bitmap.IsOk())
        bitmap = wxArtProvider::GetBitmap(wxART_GO_DOWN, wxART_BUTTON, wxSize(16, 16));
    // The art provider may have no such picture either; a plain 16 by 16 bitmap still gives the
    // button a valid image and a size.
    if (!bitmap.IsOk())
        bitmap = wxBitmap(16, 16);
    wxBitmapButton* pButton =
        new wxBitmapButton(m_pTreeToolPanel, wxID_ANY, bitmap, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    pSizer->Add(pButton, 0, wxALL, 0);
    // The name joins three places: the control map, the tooltip map and the removal in
    // TreeDestroy. It has to be spelt the same in each.
    m_ControlMap.AddControl(pButton, L"treeview_button_miniconfig");
    m_mapToolTips[L"treeview_button_miniconfig"] = L"Change local user Tree-View-related settings";
    // wxID_ANY let the toolkit pick the button's ID, so it is read back here. The command text is
    // one that tcInterfaceSection::ICallMethod compares against.
    AddHandlerButton(pHandler, m_pInterfaceSection, pButton->GetId(), "MiniConfig_TreeView");

    // The focus key's modifier is written as this platform's control key.
    m_pTreeTitle = new wxStaticText(m_pTreeToolPanel, wxID_ANY,
                                    L"Tree View: Entry Structure (Right-click to Edit): (Focus: Ctrl+1)");
    wxString sFace = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFaceName();
    // The system font's face is only the fallback for when no interface configuration has been
    // loaded.
    if (!g_Options.m_aUIConfig.empty())
        sFace = GetUIConfig(g_Options, g_guidUIItemDefault).m_sFont;
    m_pTreeTitle->SetFont(wxFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, sFace,
                                 static_cast<wxFontEncoding>(vkGetEncoding(g_nEncoding))));
    // Proportion 1 gives the title the width that is left over; the button, added with 0, keeps
    // its own.
    pSizer->Add(m_pTreeTitle, 1, wxEXPAND);
    m_pTreeToolPanel->SetSizer(pSizer);
    m_ControlMap.AddControl(m_pTreeTitle, L"title_treeview");
    m_mapToolTips[L"title_treeview"] =
        L"The Tree View is where most editing of an entry's structure takes place (e.g. add/remove/re-order "
        L"elements). Right-click on nodes for editing options.";
    // Comes last because it matches controls and texts by name, so both maps must already hold
    // both entries.
    tApplyControlTooltipsByName(m_ControlMap, m_mapToolTips);
}

// Undoes TreeCreate. Each pointer is tested before use and null afterwards, so it can run with
// nothing created, and a null m_pTree then tells the other methods that the tree view is off.
void CSection::TreeDestroy()
{
    tcDebugInfo di("TreeDestroy");
    if (m_pTree)
        m_pTree->Destroy();
    m_pTree = nullptr;
    if (m_pTreeTitle)
    {
        // The names leave the control map before the panel goes. Title and button are children of
        // the panel and die with it, and the map would otherwise keep pointers to dead windows.
        m_ControlMap.DelWindow(m_pTreeTitle);
        m_ControlMap.DelWindow(L"treeview_button_miniconfig");
    }
    if (m_pTreeToolPanel)
    {
        // The argument false takes the handler off without deleting it, which leaves the delete
        // below as the only one. This must happen before the panel is destroyed, because a window
        // may not die with a pushed handler still on it.
        if (m_pTreeToolHandler)
            m_pTreeToolPanel->PopEventHandler(false);
        delete m_pTreeToolHandler;
        m_pTreeToolHandler = nullptr;
        m_pTreeToolPanel->Destroy();
        m_pTreeToolPanel = nullptr;
    }
    m_pTreeToolHandler = nullptr;
    m_pTreeTitle = nullptr;
}

// Fills the existing tree again for the current selection: from the selected node in an XML-type
// document, otherwise from the whole selected entry. It does nothing while the tree view is off.
void CSection::RecreateLemmaTree()
{
    tcDebugInfo di("RecreateLemmaTree");
    wxStopWatch watch;
    if (!m_pTree)
        return;
    {
        // The inner block ends the freeze as soon as the tree is built, so painting is back on
        // when the root is selected below.
        tcWindowPaintFreezer freezer(m_pTree);
        m_pTree->SetBackgroundColour(tTreeBackground(m_pDoc));
        if (tIsXMLTypeDocument(m_pDoc))
            m_pTree->BuildTree(m_pSelectedNode);
        else
            m_pTree->BuildTree(m_pSelectedEntry);
    }
    if (g_bShowBenchmarkInfo)
        vkLogVisibleWarning(L"RecreateLemmaTree:BuildTree Took %dms", int(watch.Time()));
    // Only an entry that is itself the selected node gets its root item selected here; a selection
    // deeper in the entry is left alone.
    if (m_pSelectedEntry && static_cast<tcNode*>(m_pSelectedEntry) == m_pSelectedNode &&
        m_pTree->GetRootItem().IsOk())
    {
        // Selected at once and not reported: the section chose it.
        ++m_pTree->m_nHoldSelectionEvents;
        // The qualified call goes straight to the toolkit's version, past any override in
        // CLemmaTree. The hold is a counter, not a flag, so that holds can nest: an outer hold of
        // 1 goes to 2 and back to 1, and is still in force.
        m_pTree->wxTreeCtrl::SelectItem(m_pTree->GetRootItem(), true);
        --m_pTree->m_nHoldSelectionEvents;
    }
    if (g_bShowBenchmarkInfo)
        vkLogVisibleWarning(L"RecreateLemmaTree:Total Took %dms", int(watch.Time()));
}

// The tree pointer is the on/off state itself. The layout is redone either way, because the tree
// and its bar either take up space or give it back.
void CSection::ToggleTreeView()
{
    if (m_pTree)
        TreeDestroy();
    else
    {
        TreeCreate();
        RecreateLemmaTree();
    }
    UpdateLayout();
}

void CSection::SetupXMLEditControl()
{
    tcDebugInfo di("SetupXMLEditControl");
    // The page is made once; later calls find page 6 and leave it. It starts as an empty panel and
    // is added unselected, so the tab in front stays in front.
    if (m_pNotebook && !HasNotebookPage(6))
    {
        vkLog(L"SetupXMLEditControl: Creating tab");
        m_apPlaceholders[6] = new wxPanel(m_pNotebook, wxID_ANY);
        m_pNotebook->AddPage(m_apPlaceholders[6], L"XML editor (F7)", false, 6);
    }
    vkLog(L"SetupXMLEditControl: Done");
}

bool XMLF7_OnAttemptEditCallback(wxWindow*, void* pOwner)
{
    // No type check is possible on the untyped pointer: the owner registered with this callback
    // must be a CSection. A null owner refuses the edit.
    return pOwner && static_cast<CSection*>(pOwner)->OnAttemptEditCallback();
}

bool CSection::OnAttemptEditCallback()
{
    teChangedStatus eStatus = CHANGEDSTATUS_NONE;
    // The request reports its status through the pointer. After a refusal that status goes on to
    // the interface update, and it stays CHANGEDSTATUS_NONE if the request did not set it.
    if (tRequestModify(m_pSelectedEntry, &eStatus, false, nullptr))
        return true;
    tTellDocumentReadOnly(m_pDoc);
    UpdateSectionUIIfEntryChanged(static_cast<int>(eStatus));
    return false;
}

// Null while the tree view is toggled off.
wxWindow* CSection::TreeWindow() { return m_pTree; }

void CSection::RunEditItemCommand(CEdit* pItem, int nCommand, tcDocument* pDoc)
{
    if (pItem)
        pItem->HandleCmd(m_pTree, nCommand, pDoc);
}

void CSection::TreeReinit()
{
    if (m_pTree)
        m_pTree->ReinitTreeView();
}

void CSection::TreeRefreshNodeLabel(tcNode* pNode)
{
    if (m_pTree)
        m_pTree->RefreshNodeLabel(pNode);
}

// A parent that has no item in the tree is skipped, as there is nothing to hang the children on.
void CSection::TreeRebuildChildItems(tcNode* pParent)
{
    if (!m_pTree || !pParent)
        return;
    const wxTreeItemId idItem = m_pTree->FindItemForNode(pParent);
    if (idItem.IsOk())
        m_pTree->AddChildItems(pParent, idItem);
}

// Adds an item for one new child at the place it has among its siblings. The child must already be
// linked into its parent, because the position is counted from the parent's list.
void CSection::TreeAddNodeItem(tcNode* pChild)
{
    if (!m_pTree || !pChild || !pChild->GetParent())
        return;
    tcNode* pParent = pChild->GetParent();
    // Elements configured to hide their children have no items below them, and adding one would
    // show what the configuration hides.
    if (pParent->GetElement() && m_pTree->m_TreeConfig.m_setHideChildren.count(pParent->GetElement()))
        return;
    const wxTreeItemId idParent = m_pTree->FindItemForNode(pParent);
    if (!idParent.IsOk())
        return;
    // Error siblings have no items, so they do not count for the position.
    int nPos = 0;
    // With the siblings A, an error node, B and then the child, A and B count and the error node
    // does not, so the child goes to position 2.
    for (tcNode* pSibling : pParent->GetChildren())
    {
        if (pSibling == pChild)
            break;
        if (pSibling && !pSibling->IsKindOfClass(NODE_ERROR))
            ++nPos;
    }
    // The tree may hold fewer items than the siblings counted. A position of 5 with 3 direct child
    // items becomes 3, which appends. The argument false leaves out deeper descendants.
    nPos = std::min(nPos, int(m_pTree->GetChildrenCount(idParent, false)));
    m_pTree->AddNodeItem(nPos, pChild, idParent, true);
}

void CSection::TreeDeleteNodeItem(tcNode* pNode)
{
    if (m_pTree)
        m_pTree->DeleteNodeItem(pNode);
}

bool CSection::TreeHasItemForNode(tcNode* pNode) { return m_pTree && m_pTree->FindItemForNode(pNode).IsOk(); }

// Selects the node's item while selection events are held, as RecreateLemmaTree does for the root.
// A node without an item leaves the selection unchanged.
void CSection::TreeSelectNodeHeld(tcNode* pNode)
{
    if (!m_pTree)
        return;
    const wxTreeItemId idItem = m_pTree->FindItemForNode(pNode);
    if (!idItem.IsOk())
        return;
    ++m_pTree->m_nHoldSelectionEvents;
    m_pTree->wxTreeCtrl::SelectItem(idItem, true);
    --m_pTree->m_nHoldSelectionEvents;
}

void CSection::RefreshTreeAfterNodeChange(tcNode* pParent, tcNode* pSelect)
{
    if (!m_pTree)
        return;
    // The tree is brought up to date first, so that a new node can have its item by the time it is
    // selected below.
    CLemmaTree::RefreshAfterNodeChange(m_pTree, pParent);
    // The window's own record of its node must not stay on the old one,
    // which is gone; its next tree rebuild selects the new one too.
    SetSelectedNode(pSelect, true);
    m_pTree->SelectNode(pSelect);
}

// False means there is no statistics view and nothing was shown. The leading :: in the call
// reaches the free function of the same name, which this method would otherwise hide.
bool CSection::ShowElemDetails(tcElement* pElement, const std::vector<tcNode*>& apNodes)
{
    if (!m_pStatsView)
        return false;
    ::ShowElemDetails(m_pStatsView, pElement, apNodes);
    return true;
}
