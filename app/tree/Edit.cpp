/*
 * Builds the context menus of the tree's edit items and creates the item that suits a node.
 * PrepareContextMenu sets the order: the node's own commands through the virtual PrepareMenu, then
 * the clipboard, delete and administration items. The May methods decide what is enabled from the
 * item's node and document, so tCreateEditForNode sets the document before it hands the item out.
 * Double-click commands are passed to the document controller, and small helpers supply command
 * names, node type names and menu images.
 */
#include "tree/Edit.h"

#include "commands/vkController.h"
#include "commands/vkDocController.h"
#include "foundation/vkDebug.h"
#include "foundation/vkPaths.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAutoNumber.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "services/vkEntryHelpers.h"
#include "services/vkCommandDesc.h"
#include "services/vkImages.h"
#include "services/vkPrivileges.h"
#include "services/vkServiceHooks.h"
#include "tree/LemmaTree.h"
#include "tree/vkEditHelpers.h"

#include <wx/menu.h>

#include <array>

bool g_bAdminAdvanced = false;

namespace
{
// Image numbers indexed by teEditImage; 0 stands for no image.
std::array<int, EDITIMG_COUNT> s_anImages{};

void LoadEditImages()
{
    // The first number doubles as the mark that the images are loaded.
    if (s_anImages[0] != 0)
        return;
    // The order must follow teEditImage, because the enum value is the index: EDITIMG_CUT is 3 and
    // finds Cut.png.
    static const wchar_t* const asNames[EDITIMG_COUNT] = {L"Dustbin.png", L"Add.png",  L"AddMulti.png",
                                                          L"Cut.png",     L"Copy.png", L"Paste.png",
                                                          L"Up.png",      L"Down.png", L"Styles.png"};
    const wxString sFolder = tPathCombine(g_sDataPath, L"Images/Menu/");
    for (int i = 0; i < EDITIMG_COUNT; ++i)
        s_anImages[static_cast<size_t>(i)] = tLoadBitmap(tPathCombine(sFolder, asNames[i]));
}

wxString EditMenuLoc(const char* sKey) { return wxString(tLocText(sKey)); }

// The menu owns the item once it is appended; the returned pointer is for further changes only. An
// image number of 0 or a bitmap that is not valid leaves a plain text item.
wxMenuItem* AppendItem(wxMenu* pMenu, int nID, const wxString& sText, int nImage, bool bEnabled)
{
    wxMenuItem* pItem = new wxMenuItem(pMenu, nID, sText);
    if (nImage > 0)
    {
        const wxBitmap& bmp = tGetBitmap(nImage);
        // The bitmap is set before the item is appended, since some wxWidgets ports ignore one
        // that comes later.
        if (bmp.IsOk())
            pItem->SetBitmap(bmp);
    }
    pMenu->Append(pItem);
    pItem->Enable(bEnabled);
    return pItem;
}
}

// Loads the images itself, so it also works before any CEdit exists. A value outside the enum
// gives 0, which AppendItem takes as no image.
int tGetEditImage(teEditImage eImage)
{
    LoadEditImages();
    return eImage >= 0 && eImage < EDITIMG_COUNT ? s_anImages[static_cast<size_t>(eImage)] : 0;
}

CEdit::CEdit()
{
    tDebugContextEnter(L"CEdit");
    LoadEditImages();
}

CEdit::~CEdit() { tDebugContextLeave(L"CEdit"); }

wxMenuItem* tAppendEditItem(wxMenu* pMenu, int nID, const wxString& sText, int nImage, bool bEnabled)
{
    return AppendItem(pMenu, nID, sText, nImage, bEnabled);
}

void CEdit::PrepareCutCopyPasteMenu(wxMenu* pMenu)
{
    pMenu->AppendSeparator();
    AppendItem(pMenu, ID_Node_Cut, EditMenuLoc("TREEVIEW_MENU_CUT"), tGetEditImage(EDITIMG_CUT), MayCut());
    AppendItem(pMenu, ID_Node_Copy, EditMenuLoc("TREEVIEW_MENU_COPY"), tGetEditImage(EDITIMG_COPY), MayCopy());
    AppendItem(pMenu, ID_Node_Paste, EditMenuLoc("TREEVIEW_MENU_PASTE"), tGetEditImage(EDITIMG_PASTE), MayPaste());
    AppendItem(pMenu, ID_Node_PasteAfter, L"Paste [after]", tGetEditImage(EDITIMG_PASTE), true);
}

void CEdit::PrepareDeleteMenu(wxMenu* pMenu)
{
    AppendItem(pMenu, ID_Node_Delete, EditMenuLoc("TREEVIEW_MENU_DELETE"), tGetEditImage(EDITIMG_DUSTBIN),
               tMayEditEntries(m_pDoc) && !tMayNotDelete(GetNode()));
}

// Subclasses add their commands by overriding PrepareMenu; the groups after it are the same for
// all nodes, except that entry nodes get no delete item here.
void CEdit::PrepareContextMenu(wxMenu* pMenu, tcEvtHandlerTest* pHandler)
{
    PrepareMenu(pMenu, true, pHandler);
    PrepareCutCopyPasteMenu(pMenu);
    if (!tIsEntryNode(GetNode()))
        PrepareDeleteMenu(pMenu);
    if (g_bAdminAdvanced)
    {
        pMenu->AppendSeparator();
        const bool bMay = tMayEditEntries(m_pDoc);
        AppendItem(pMenu, ID_Node_AssignNewID, EditMenuLoc("TREEVIEW_MENU_ADMIN_ASSIGN_ID"), 0, bMay);
        AppendItem(pMenu, ID_Node_FixDuplicateIDsWithinEntry, L"Fix duplicate IDs within entry if present [beta]", 0,
                   bMay);
    }
}

bool CEdit::MayCut()
{
    tcDebugInfo di("MayCut");
    return tMayEditEntries(m_pDoc) && !tIsEntryNode(GetNode());
}

// Unlike MayCut this asks for no editing right, because copying leaves the document unchanged.
bool CEdit::MayCopy()
{
    tcDebugInfo di("MayCopy");
    return !tIsEntryNode(GetNode());
}

// Checks the target first, then the clipboard, then whether the two fit together; the first failed
// check disables the item.
bool CEdit::MayPaste()
{
    tcDebugInfo di("MayPaste");
    tcNode* pNode = GetNode();
    if (!pNode || !m_pDoc || !tMayEditEntries(m_pDoc))
        return false;
    const int nClass = pNode->GetClassType();
    // These nodes cannot take children, so nothing can be pasted under them.
    if (nClass == NODE_TEXTNODE || nClass == NODE_ERROR || nClass == NODE_CDATA)
        return false;
    tcNode* pClip = m_pDoc->GetClipboard();
    if (!pClip)
        return false;
    // The superuser setting skips the check of parent and child types, but not the test for cycles
    // below.
    if (!tsSuperuserSettings::bAllowAddChildWithNoChildRelation && !MayAddChild(pNode, pClip))
        return false;
    // A node must not end up inside itself: with a node on the clipboard, pasting under one of its
    // own descendants is refused.
    return !pNode->IsDescendantOf(pClip);
}

// True means that the controller was given the command, not that the command succeeded.
bool CEdit::DoDCCmd()
{
    if (m_nDCCmd < 0)
        return false;
    CController* pController = tController();
    CDocController* pDocController = pController ? pController->GetDocController(m_pDoc) : nullptr;
    if (!pDocController)
        return false;
    pDocController->DoNodeCommand(this, m_nDCCmd);
    return true;
}

// Subclass menus -----------------------------------------------------------

void CEditEntry::PrepareMenu(wxMenu* pMenu, bool bTreeMenu, tcEvtHandlerTest* pHandler)
{
    CEdit::PrepareMenu(pMenu, bTreeMenu, pHandler);
    auto* pSection = static_cast<tcLanguage*>(tGetNodeSection(m_pNode));
    // The cast does not check the type, so the class test has to come before the sort method is
    // read.
    if (pSection && pSection->IsKindOfClass(NODE_SECTION) && !pSection->GetSectionSortMethod())
    {
        pMenu->AppendSeparator();
        AppendItem(pMenu, ID_Node_MoveUp, L"Move Entry Up\tCtrl+Up", tGetEditImage(EDITIMG_UP), true);
        AppendItem(pMenu, ID_Node_MoveDn, L"Move Entry Down\tCtrl+Down", tGetEditImage(EDITIMG_DOWN), true);
        return;
    }
    const int nHom = m_pNode ? m_pNode->GetAttributeIByID(6) : 0;
    if (nHom == 0)
        return;
    bool bUp = false, bDown = false;
    if (tMayEditEntries(m_pDoc))
    {
        // The number runs from 1 to the homonym count. With three homonyms, number 1 can only move
        // down, 2 can move both ways and 3 can only move up.
        bUp = nHom > 1;
        // Without a section, or for a node that is not an entry, the count is 0 and moving down
        // stays disabled.
        const int nCount = pSection && m_pNode->IsKindOfClass(NODE_ENTRY)
                               ? pSection->GetNumExactHomonyms(static_cast<tcEntry*>(m_pNode))
                               : 0;
        bDown = nHom >= 1 && nHom < nCount;
    }
    pMenu->AppendSeparator();
    AppendItem(pMenu, ID_Node_MoveUp, EditMenuLoc("TREEVIEW_MENU_MOVE_HOMONYM_UP"), tGetEditImage(EDITIMG_UP), bUp);
    AppendItem(pMenu, ID_Node_MoveDn, EditMenuLoc("TREEVIEW_MENU_MOVE_HOMONYM_DOWN"), tGetEditImage(EDITIMG_DOWN), bDown);
}

void CEditRef::PrepareMenu(wxMenu* pMenu, bool bTreeMenu, tcEvtHandlerTest* pHandler)
{
    CEdit::PrepareMenu(pMenu, bTreeMenu, pHandler);
    pMenu->AppendSeparator();
    AppendItem(pMenu, ID_Ref_Edit, EditMenuLoc("TREEVIEW_MENU_REFERENCES_EDIT"), 0, true);
}

// Adds a tcDebugInfo for the length of the call and leaves the work to the base class.
void CEditText::HandleCmd(CLemmaTree* pTree, int nCmd, tcDocument* pDoc)
{
    tcDebugInfo di("HandleCmd_Text");
    CEdit::HandleCmd(pTree, nCmd, pDoc);
}

void CEditCDATA::HandleCmd(CLemmaTree* pTree, int nCmd, tcDocument* pDoc)
{
    tcDebugInfo di("HandleCmd_CDATA");
    CEdit::HandleCmd(pTree, nCmd, pDoc);
}

// Factory and names --------------------------------------------------------

CEdit* tCreateEditForNode(tcDocument* pDoc, tcNode* pNode)
{
    if (!pNode)
        return nullptr;
    const int nClass = pNode->GetClassType();
    CEdit* pEdit = nullptr;
    if (nClass == NODE_TEXTNODE)
        pEdit = new CEditText(pNode);
    else if (nClass == NODE_CDATA)
        pEdit = new CEditCDATA(pNode);
    else if (nClass == NODE_ERROR)
        return nullptr;
    else
    {
        auto* pSection = static_cast<tcLanguage*>(tGetNodeSection(pNode));
        // Whether a node is a translation equivalent depends on the section's settings, not on its
        // class, so this test comes before the class tests and wins over them.
        if (pSection && pSection->IsKindOfClass(NODE_SECTION) && pNode->IsSpecialType(pSection->m_aTEDesc))
            pEdit = new CEditTE(pNode);
        else if (nClass == NODE_ENTRY)
            pEdit = new CEditEntry(pNode);
        else if (nClass == NODE_REFERENCES)
            pEdit = new CEditRef(pNode);
        else
            pEdit = new CEditElement(pNode);
    }
    // The constructors take only the node; without a document MayPaste and DoDCCmd would return
    // false.
    pEdit->SetDocument(pDoc);
    return pEdit;
}

// The two ranges are tested first because many ids share one name: 10010 to 10265 all give
// "Node_AddElement". The numbers below repeat the ids from the header, so a change there has to be
// made here as well.
const char* tGetEditCommandName(int nCmd)
{
    if (nCmd >= ID_Node_AddElementFirst && nCmd <= ID_Node_AddElementLast)
        return "Node_AddElement";
    if (nCmd >= 10287 && nCmd <= 10799)
        return "Custom";
    switch (nCmd)
    {
    case 10000: return "EditCommandFirst";
    case 10001: return "Node_DeleteThisOnly";
    case 10002: return "Node_Delete";
    case 10003: return "Node_Cut";
    case 10004: return "Node_Copy";
    case 10005: return "Node_Paste";
    case 10007: return "Node_PasteAll";
    case 10008: return "Node_DeleteTextChild";
    case 10009: return "Node_DeleteCDATAChild";
    case 10267: return "Node_AddText";
    case 10268: return "Node_AddOrEditTextDlg";
    case 10269: return "Node_MakeSubElement";
    case 10270: return "Node_AssignNewID";
    case 10271: return "Node_FixDuplicateIDsWithinEntry";
    case 10272: return "Node_InsertAfter";
    case 10273: return "Node_InsertTextAfter";
    case 10274: return "Node_MoveUp";
    case 10275: return "Node_MoveDn";
    case 10276: return "Node_ElementCommandsSubmenu";
    case 10277: return "Node_Element_Styles_EditStyle";
    case 10278: return "Node_Element_Styles_ToggleVisible";
    case 10279: return "Node_Element_Stats_Details";
    case 10280: return "Node_Element_Stats_Sibling_Patterns";
    case 10281: return "Node_Element_Stats_Child_Values";
    case 10282: return "Node_Element_Stats_Child_ValuesL";
    case 10283: return "Node_Element_Stats_Child_ValuesR";
    case 10284: return "Node_Element_Stats_Child_ValuesBetween";
    case 10285: return "Node_Element_Filter";
    case 10286: return "Node_tQuery";
    case 10800: return "Ref_Edit";
    case 10801: return "TE_MakeSense";
    case 10802: return "EditCommandLast";
    default: return "?";
    }
}

// Text, CDATA and error nodes are named by their class; other nodes take the name of their
// element, or "?" if they have none.
std::wstring tGetNodeTypeName(tcNode* pNode)
{
    if (!pNode)
        return L"(Null)";
    switch (pNode->GetClassType())
    {
    case NODE_TEXTNODE: return tLocText("TEXTNODE");
    case NODE_CDATA: return L"CDATA";
    case NODE_ERROR: return L"ErrorNode";
    default: break;
    }
    tcElement* pType = pNode->GetElement();
    return pType ? std::wstring(pType->GetName()) : std::wstring(L"?");
}

void tSetCommandIcon(tsCommandDesc& desc, const std::wstring& sIcon) { desc.m_Properties[L"icon"] = sIcon; }

// The command layer's calls ----------------------------------------------

void tInstallEditItemHook()
{
    tsCommandHooks& hooks = tServiceHooks().Commands;
    // A hook that is already set stays in place, so a caller can install its own beforehand. The
    // lambda accepts a null item and answers null for it.
    if (!hooks.fEditItemNode)
        hooks.fEditItemNode = [](CEdit* pItem) { return pItem ? pItem->GetNode() : nullptr; };
    if (!hooks.fAddChildRugInsert)
        hooks.fAddChildRugInsert = tNodeAddChildRugInsert;
}
