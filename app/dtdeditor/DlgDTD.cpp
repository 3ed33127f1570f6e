/*
 * Builds the dialog that edits a document's element types and attributes, with a smaller styles
 * mode, plus the schema operations behind it. A selection in the element list runs through
 * DlgDTD_OnElementSelectionChanged to the structure, output-order and styles pages; the structure
 * page then refills its lists and enables controls by flags and selection. List rows double as
 * indexes into the DTD, so both must stay in the same order. Model events come back through
 * CStructure::OnEvent, which updates the rows on show.
 */
#include "dtdeditor/DlgDTD.h"

#include "dtdeditor/DlgDTD_Entities.h"
#include "dtdeditor/DlgDTD_Lists.h"
#include "dtdeditor/DlgDTD_Masks.h"
#include "dtdeditor/DlgDTD_Special.h"
#include "dtdeditor/DlgDTD_Styles.h"

#include "commands/vkController.h"
#include "commands/vkDocController.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "services/vkBookPages.h"
#include "services/vkNativeWidget.h"
#include "services/vkAttributeTypeNames.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocInfo.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkOrder.h"
#include "model/vkSchemaEdit.h"
#include "model/vkSchemaListings.h"
#include "model/vkStyle.h"
#include "services/vkEntryHelpers.h"
#include "options/vkFieldEditControl.h"
#include "settings/vkOptions.h"
#include "settings/vkShortcuts.h"
#include "server/vkServedDocument.h"
#include "services/vkDefaultDTDs.h"
#include "services/vkUsageLog.h"
#include "services/vkFrameFace.h"

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/eventfilter.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/wrapsizer.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace
{
wxString DTDLoc(const char* sKey)
{
    return wxString(g_LocEngine.FindTranslation(sKey));
}

// Covers the single list and both multi-list types. It decides whether a type change needs a list
// to be chosen and which controls a list-typed attribute leaves enabled.
bool DTDIsListType(int nType)
{
    return nType == ATTR_LIST || nType == ATTR_LISTN || nType == ATTR_LISTNS;
}

// The interface font of the editor's lists.
wxFont DTDListFont()
{
    wxString sFace;
    int nSize = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize();
    // Without a configuration the system's GUI font size is used with no face name. A configured
    // item overrides the face, and the size when it is at least 1; the size is cut to whole
    // points, so 9.75 becomes 9.
    if (!g_Options.m_aUIConfig.empty())
    {
        const tsUIConfig ui = GetUIConfig(g_Options, g_guidUIItemDefault);
        sFace = ui.m_sFont;
        if (ui.m_fSize >= 1)
            nSize = static_cast<int>(ui.m_fSize);
    }
    return wxFont(nSize, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, sFace,
                  static_cast<wxFontEncoding>(vkGetEncoding(g_nEncoding)));
}

// Sets selection and focus together. Selecting a row raises the list's selected event, so this
// runs the selection handler as a click would and does more than colour a row.
void DTDSelectRow(wxListCtrl* pList, long nRow)
{
    const long nState = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    pList->SetItemState(nRow, nState, nState);
}

// A column shows its whole text: it grows to the text, never shrinks.
void DTDWidenColumn(wxListCtrl* pList, int nCol, const wxString& sText)
{
    // An empty text or a column the list lacks changes nothing.
    if (!pList || nCol < 0 || nCol >= pList->GetColumnCount() || sText.empty())
        return;
    // Room for the cell's padding and, in the header, the sort mark.
    const int nWanted = pList->GetTextExtent(sText).GetWidth() + 24;
    if (pList->GetColumnWidth(nCol) < nWanted)
        pList->SetColumnWidth(nCol, nWanted);
}

// The null test sits in the loop condition, so a missing list means no rounds at all.
void DTDFitHeaders(wxListCtrl* pList)
{
    for (int i = 0; pList && i < pList->GetColumnCount(); ++i)
    {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        if (pList->GetColumn(i, item))
            DTDWidenColumn(pList, i, item.GetText());
    }
}

// Meant for after the row's cells are set. As widths only grow, a column stays wide even when its
// longest text has been replaced by a shorter one.
void DTDFitRow(wxListCtrl* pList, long nRow)
{
    for (int i = 0; pList && i < pList->GetColumnCount(); ++i)
        DTDWidenColumn(pList, i, pList->GetItemText(nRow, i));
}

// The node from which searches for all nodes of an element type start. It is null without a
// document, which the callers test before they search.
tcNode* DTDDocumentRoot(tcDocument* pDoc)
{
    return pDoc ? static_cast<tcNode*>(pDoc->GetDictionary()) : nullptr;
}

// Labels for element type IDs that have a fixed one. Other IDs, such as 3 or 11, give null, and
// the element list then shows the bare number.
const wchar_t* DTDKnownTypeName(unsigned int uID)
{
    switch (uID)
    {
    case 0: return L"Node";
    case 1: return L"DocumentRoot/Dictionary/Termbase";
    case 2: return L"Section";
    case 4: return L"Entry";
    case 5: return L"Sense";
    case 6: return L"References";
    case 7: return L"Subentry";
    case 8: return L"TranslationEquivalent";
    case 9: return L"Example";
    case 10: return L"Definition";
    case 12: return L"GaSaSe(Deprecated)";
    default: return nullptr;
    }
}
} // namespace

// --- Shared operations ----------------------------------------------------------

std::wstring GetAttributeFlagsAsString(tcAttribute* pAttribute)
{
    // Gives the words of the set bits in bit order, then the raw value in hexadecimal. No flags at
    // all gives an empty cell rather than a row of zeros.
    tcDebugInfo debug("GetAttributeFlagsAsString");
    if (!pAttribute || pAttribute->GetFlags() == 0)
        return std::wstring();
    // The position in this table is the bit number: entry 1 stands for 2, entry 10 for 1024.
    // Inserting or reordering words would mislabel the flags, so a new word belongs at the end.
    static const wchar_t* const s_asWords[] = {
        L"FIXED ",    L"READONLY ",    L"NOF1 ",    L"NOCOMPARE ", L"NOCLONE ",     L"EXPANDTILDE_DEPRECATED ",
        L"NEVERNULL_DEPRECATED ", L"NOOUTPUT ", L"RightToLeft ", L"NOTREE ", L"LeftToRight "};
    const unsigned int uFlags = pAttribute->GetFlags();
    std::wstring s;
    for (unsigned int i = 0; i < sizeof(s_asWords) / sizeof(s_asWords[0]); ++i)
        if (uFlags & (1u << i))
            s += s_asWords[i];
    // The number also shows bits the table has no word for. Flags of 0x402 give READONLY and
    // LeftToRight, followed by 00000402.
    s += wxString::Format(L" %08x", uFlags).ToStdWstring();
    return s;
}

// One table for the whole program, built on first use and shared by the class-name functions
// below.
tcNodeClassNameTable& tNodeClassNameTable()
{
    static tcNodeClassNameTable s_Table;
    return s_Table;
}

// The first name given for a code stays. The dialog's constructor registers its names each time it
// runs, and without this test the table would grow by six rows per opening.
void tAddNodeClassName(int nCode, const std::wstring& sName)
{
    if (tGetNodeClassIndex(nCode) >= 0)
        return;
    tNodeClassNameTable().push_back(tsNodeClassName{nCode, sName});
}

// Returns -1 for a code not registered; adding a name and looking one up both depend on that.
int tGetNodeClassIndex(int nCode)
{
    const tcNodeClassNameTable& table = tNodeClassNameTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].nCode == nCode)
            return static_cast<int>(i);
    return -1;
}

// A class without a registered name gives (UNKNOWN), so the result can go into a list cell without
// a test.
std::wstring tGetNodeClassName(int nCode)
{
    const int n = tGetNodeClassIndex(nCode);
    return n < 0 ? std::wstring(L"(UNKNOWN)") : tNodeClassNameTable()[static_cast<size_t>(n)].sName;
}

// Changes an attribute's value type and, where needed, first settles which list it draws its items
// from. False covers a missing attribute, a cancelled or impossible choice and a refused change;
// views are told only after success.
bool tDTDChangeAttributeType(tcDocument* pDoc, tcElement* pElement, tcAttribute* pAttribute, teType eType)
{
    tcDebugInfo debug("tDTDChangeAttributeType");
    if (!pAttribute)
        return false;
    // No list has to be chosen when the attribute already has a list type or the new type is none:
    // single list to multi-list or text to integer passes here, text to single list does not.
    if (DTDIsListType(pAttribute->GetType()) || !DTDIsListType(eType))
    {
        if (!tChangeAttributeType(pDoc, pElement, pAttribute, eType, wxString()))
            return false;
    }
    else
    {
        if (!pDoc || !pDoc->GetDTD())
            return false;
        unsigned int uListID = 0;
        {
            // With no user to answer, the chooser would wait for ever, so the change is refused
            // instead.
            if (!tPromptMayShowModal())
            {
                vkLog(L"tDTDChangeAttributeType: no user to choose a list");
                return false;
            }
            CDlgSelectList dlg(pDoc, nullptr);
            if (dlg.ShowModal() == wxID_CANCEL)
                return false;
            // Copied out because the dialog ends with this block. An ID of 0 stands for the
            // chooser's first row, a new list.
            uListID = dlg.m_nSelectedListID;
        }
        wxBusyCursor busy;
        wxBusyInfo info(DTDLoc("GENERIC_PLEASEWAIT"));
        tcDTD* pDTD = pDoc->GetDTD();
        tcAttrList* pList = nullptr;
        if (uListID != 0)
        {
            pList = pDTD->FindListByID(uListID);
            if (tSoftAssert(pList != nullptr, __FILE__, __LINE__, "pList"))
                return false;
        }
        else
        {
            // The new list takes the attribute's name. It gets its ID before it joins the DTD,
            // because FindListByID finds lists by that number.
            pList = new tcAttrList(pAttribute->GetName());
            pList->SetID(pDTD->AssignListID());
            pDTD->AddAttrList(pList);
        }
        // The list itself, not its name: two lists may share a name.
        if (!tChangeAttributeType(pDoc, pElement, pAttribute, eType, pList))
            return false;
    }
    // Both branches meet here, so either way of changing the type announces the change once.
    Evt_ElementAttributesChanged.Trigger(nullptr, pElement);
    tDTDStructureHasChanged(pDoc, true, nullptr);
    return true;
}

// Leaves each child element type at most once under pElement, in the DTD and in the output orders
// of the style sets. The result says whether anything was removed.
bool tRemoveDuplicateChildElements(tcDocument* pDoc, tcElement* pElement)
{
    tcDebugInfo debug("tRemoveDuplicateChildElements");
    vkLog(L"tRemoveDuplicateChildElements");
    if (!pDoc || !pElement)
        return false;
    bool bRemoved = false;
    vkLog(L"tRemoveDuplicateChildElements:Remove duplicate allowed child elements, if any");
    std::set<tcElement*> aSeen;
    // The index moves on only when nothing was removed, because the next child slides into the
    // freed position. Of the children A, B, A the one at index 2 goes and the first A stays.
    for (int i = 0; i < static_cast<int>(pElement->GetNumChildren());)
    {
        tcElement* pChild = pElement->GetChildElement(i);
        if (!pChild)
        {
            ++i;
            continue;
        }
        if (aSeen.count(pChild))
        {
            vkLog(L"tRemoveDuplicateChildElements:Removing duplicate allowed child %d", i);
            pElement->RemoveChildElement(i);
            bRemoved = true;
            continue;
        }
        aSeen.insert(pChild);
        ++i;
    }
    vkLog(L"tRemoveDuplicateChildElements:Remove duplicates from output orders, if any");
    for (int s = 0; s < pDoc->GetNumStyleSets(); ++s)
    {
        tcStyles* pStyles = pDoc->GetStyleSet(s);
        tcOrder* pOrder = pStyles ? pStyles->GetOrder() : nullptr;
        if (!pOrder)
            continue;
        for (unsigned int l = 0; l < pOrder->GetNumElements(); ++l)
        {
            tcElementOrderItems* pItems = pOrder->GetOrderElementByIndex(l);
            // An output order holds the items of many element types; just the ones for pElement
            // are looked at.
            if (!pItems || pItems->GetElement() != pElement)
                continue;
            std::set<tcElement*> aSeenItems;
            // Runs backwards so that a removal does not shift the items still to be visited. The
            // last occurrence is therefore the one that stays: items A, B, A end as B, A. Items
            // that are not elements are passed over.
            for (int k = static_cast<int>(pItems->GetNumOrderItems()) - 1; k >= 0; --k)
            {
                tcOrderItem* pItem = pItems->GetOrderItem(static_cast<unsigned>(k));
                if (!pItem || pItem->GetType() != ORDER_ELEMENT)
                    continue;
                tcElement* pChild = static_cast<tcOrderElement*>(pItem)->GetElement();
                if (aSeenItems.count(pChild))
                {
                    vkLog(L"tRemoveDuplicateChildElements:Removing duplicate allowed child %d from output order items",
                          k);
                    pItems->RemoveOrderItem(static_cast<unsigned>(k));
                    bRemoved = true;
                    continue;
                }
                aSeenItems.insert(pChild);
            }
        }
    }
    vkLog(L"tRemoveDuplicateChildElements:Done");
    return bRemoved;
}

// Converts from the C library's locale encoding into the caller's string and returns that same
// string, so the call can stand inside an expression. A null text clears the string instead of
// leaving its old contents.
std::wstring& tLocaleStringToWString(std::wstring& sOut, const char* sText)
{
    if (!sText)
    {
        sOut.clear();
        return sOut;
    }
    sOut = wxString(sText, wxConvLibc).ToStdWstring();
    return sOut;
}

// The element's name, followed in brackets by the name the document's DTD info has for it. Each
// step on the way to that info may be missing, and the plain name is then shown.
std::wstring tDTDElementDisplayName(tcDocument* pDoc, tcElement* pElement)
{
    if (!pElement)
        return std::wstring();
    std::wstring sName = pElement->GetName() ? pElement->GetName() : L"";
    CController* pController = tController();
    CDocController* pDocController = pController && pDoc ? pController->GetDocController(pDoc) : nullptr;
    const tcDocDTDInfo* pInfo = pDocController ? pDocController->m_DocInfo.m_pDTDInfo : nullptr;
    if (pInfo)
    {
        auto it = pInfo->m_ElementNames.find(pElement);
        if (it != pInfo->m_ElementNames.end() && !it->second.empty())
            sName += L" (" + it->second + L")";
    }
    return sName;
}

// --- List chooser -----------------------------------------------------------------

wxBEGIN_EVENT_TABLE(CDlgSelectList, wxDialog)
    EVT_LIST_ITEM_SELECTED(ID_SELECTLIST_LIST, CDlgSelectList::OnListSelected)
wxEND_EVENT_TABLE()

CDlgSelectList::CDlgSelectList(tcDocument* pDoc, wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, DTDLoc("SELECTLIST_TITLE"), wxDefaultPosition, wxSize(320, 460),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_pDoc(pDoc)
{
    // Row 0 offers a new list, and row r stands for the DTD's list r - 1. OnListSelected counts on
    // this match.
    wxBoxSizer* pSizer = new wxBoxSizer(wxVERTICAL);
    wxTextCtrl* pHelp = new wxTextCtrl(this, wxID_ANY, DTDLoc("SELECTLIST_HELP"), wxDefaultPosition,
                                       wxSize(-1, 60), wxTE_MULTILINE | wxTE_READONLY | wxBORDER_STATIC);
    pHelp->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));
    pSizer->Add(pHelp, 0, wxEXPAND | wxALL, 1);
    m_pList = new wxListCtrl(this, ID_SELECTLIST_LIST, wxDefaultPosition, wxDefaultSize,
                             wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pList->InsertColumn(0, DTDLoc("SELECTLIST_LIST"), wxLIST_FORMAT_LEFT, 320);
    pSizer->Add(m_pList, 1, wxEXPAND | wxALL, 2);
    pSizer->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 2);
    wxBoxSizer* pButtons = new wxBoxSizer(wxHORIZONTAL);
    wxButton* pOK = new wxButton(this, wxID_OK, DTDLoc("DIALOG_OK"));
    pOK->SetDefault();
    pButtons->Add(pOK, 0, wxALIGN_CENTER | wxALL, 1);
    pButtons->Add(new wxButton(this, wxID_CANCEL, DTDLoc("DIALOG_CANCEL")), 0, wxALIGN_CENTER | wxALL, 1);
    pSizer->Add(pButtons, 0, wxALIGN_CENTER | wxALL, 1);
    SetSizer(pSizer);

    m_pList->InsertItem(0, DTDLoc("SELECTLIST_CREATE_NEW"));
    // Row 0 starts out selected, so confirming without a click means a new list.
    DTDSelectRow(m_pList, 0);
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    if (pDTD)
        for (unsigned int i = 0; i < pDTD->GetNumLists(); ++i)
        {
            // A list that is missing or has no name still gets a row; skipping it would shift
            // every later row against its list.
            tcAttrList* pList = pDTD->GetAttrList(static_cast<int>(i));
            const wchar_t* sName = pList ? pList->GetName() : nullptr;
            m_pList->InsertItem(m_pList->GetItemCount(), wxString(sName ? sName : L""));
        }
    // The row selected above raised its event before the ID was set here.
    m_nSelectedListID = 0;
}

void CDlgSelectList::OnListSelected(wxListEvent& event)
{
    // Row 0 fails the r < 1 test and leaves the ID at 0, which tDTDChangeAttributeType takes as
    // the wish for a new list. Row 3 gives the ID of list 2.
    const long r = event.GetIndex();
    tcDTD* pDTD = m_pDoc ? m_pDoc->GetDTD() : nullptr;
    tcAttrList* pList = r < 1 || !pDTD ? nullptr : pDTD->GetAttrList(static_cast<int>(r - 1));
    m_nSelectedListID = pList ? pList->GetID() : 0;
}

// --- Structure page ---------------------------------------------------------------

namespace
{
const wchar_t* const s_sChildMoveTooltip =
    L"Use these to specify desired relative order of child elements (under the selected element) for their "
    L"order in the actual document data (and Tree View). Untick 'Move in document' to change DTD only and "
    L"prevent changing existing cases. Note for 'Allow PCDATA' elements, this order is ignored and free "
    L"ordering allowed in Tree View. Note also that output ordering can be changed independently in the styles "
    L"(except for PCDATA parents, in which case the freely defined data order is used in the output too).";
const wchar_t* const s_sMoveInDocumentTooltip =
    L"If unticked, 'Move up' and 'Move down' will affect the DTD only and not existing cases within the "
    L"document data (though this could result in order validation errors in existing data). If you have mixed "
    L"child ordering in the data (e.g. A,B,A) then leaving it ticked may break mixed ordering cases (e.g. make "
    L"it A,A,B), but is usually otherwise safe. If unsure, make a backup of your document first, and use "
    L"Compare/Merge to see what this changes.";

// Constructor and destructor both walk this table, so an event added here is registered and
// removed without further changes.
tcEvent* const s_apStructureEvents[] = {&Evt_ElementAttributesChanged, &Evt_ElementAttributeDeleted,
                                        &Evt_ElementAttributeRenamed,  &Evt_ElementAdded,
                                        &Evt_ElementRenamed,           &Evt_ElementDeleted,
                                        &Evt_ElementsReordered};

// The positions count: 0 inherits, 1 is left-to-right and 2 is right-to-left, and the code that
// shows a direction selects by these numbers.
wxChoice* DTDDirectionChoice(wxWindow* pParent, int nID)
{
    wxChoice* p = new wxChoice(pParent, nID);
    p->Append(L"Inherit");
    p->Append(L"Left-to-right");
    p->Append(L"Right-to-left");
    return p;
}
} // namespace

// m_aDefaultTypes fixes the order of the default-type choice: Init appends the names in this
// order, and SelectDefaultTypeOf turns a kind back into its position.
CStructure::CStructure(wxWindow* pParent)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL),
      m_aDefaultTypes{ATTRDEF_REQUIRED,   ATTRDEF_IMPLIED,     ATTRDEF_FIXED,       ATTRDEF_AUTONUMBER,
                      ATTRDEF_SOUNDFILE,  ATTRDEF_IMAGEFILE,   ATTRDEF_VIDEOFILE,   ATTRDEF_HYPERLINK,
                      ATTRDEF_USERCREATED, ATTRDEF_USERCHANGED, ATTRDEF_DATECREATED, ATTRDEF_DATECHANGED}
{
    for (tcEvent* pEvent : s_apStructureEvents)
        pEvent->AddHandler(this, &CStructure::OnEvent);
}

CStructure::~CStructure()
{
    // A handler left registered would be called with a page that no longer exists.
    for (int i = static_cast<int>(sizeof(s_apStructureEvents) / sizeof(s_apStructureEvents[0])) - 1; i >= 0; --i)
        s_apStructureEvents[i]->RemoveHandler(this);
}

// Creates the controls, separately from the constructor. The events are registered before this
// runs, which is why OnEvent tests for the attribute list.
void CStructure::Init(tcDocument* pDoc)
{
    tcDebugInfo debug("Init");
    m_pDoc = pDoc;
    m_pDTD = pDoc ? pDoc->GetDTD() : nullptr;

    wxBoxSizer* pMain = new wxBoxSizer(wxVERTICAL);

    // Children
    wxStaticBoxSizer* pChildBox = new wxStaticBoxSizer(wxVERTICAL, this, DTDLoc("DTD_CHILD_ALL_ELEMENTS"));
    // The controls are made children of the static box rather than of the page, as wxWidgets
    // recommends for the contents of a static box sizer.
    m_pChildBox = pChildBox->GetStaticBox();
    // Registered by name so that RefreshAttributes can find the box and put the element's name
    // into its label.
    m_ControlMap.AddWindow(m_pChildBox, L"staticbox_children");
    wxWindow* pChildParent = m_pChildBox;
    wxBoxSizer* pChildRow1 = new wxBoxSizer(wxHORIZONTAL);
    m_pChildList = new wxListCtrl(pChildParent, ID_DTD_CHILD_LIST, wxDefaultPosition, wxDefaultSize,
                                  wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pChildList->InsertColumn(0, DTDLoc("DTD_CHILD_HEADING_ELEMENT"), wxLIST_FORMAT_LEFT, 140);
    m_pChildList->InsertColumn(1, DTDLoc("DTD_CHILD_HEADING_CONSTRAINT"), wxLIST_FORMAT_LEFT, 140);
    pChildRow1->Add(m_pChildList, 1, wxEXPAND | wxALL, 1);
    wxBoxSizer* pAddRemove = new wxBoxSizer(wxVERTICAL);
    m_pBtnChildAdd = new wxButton(pChildParent, ID_DTD_CHILD_ADD, DTDLoc("DTD_CHILD_ADD"));
    m_pBtnChildRemove = new wxButton(pChildParent, ID_DTD_CHILD_REMOVE, DTDLoc("DTD_CHILD_REMOVE"));
    pAddRemove->AddStretchSpacer();
    pAddRemove->Add(m_pBtnChildAdd, 0, wxEXPAND | wxALL, 1);
    pAddRemove->Add(m_pBtnChildRemove, 0, wxEXPAND | wxALL, 1);
    pAddRemove->AddStretchSpacer();
    pChildRow1->Add(pAddRemove, 0, wxEXPAND | wxALL, 1);
    m_pCandidateList = new wxListCtrl(pChildParent, ID_DTD_CANDIDATE_LIST, wxDefaultPosition, wxDefaultSize,
                                      wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pCandidateList->InsertColumn(0, DTDLoc("DTD_CHILD_HEADING_ELEMENTS"), wxLIST_FORMAT_LEFT, 180);
    pChildRow1->Add(m_pCandidateList, 1, wxEXPAND | wxALL, 1);
    pChildBox->Add(pChildRow1, 1, wxEXPAND);

    // A narrow dialog wraps the row rather than pushing controls out of
    // sight.
    wxWrapSizer* pChildRow2 = new wxWrapSizer(wxHORIZONTAL);
    m_pBtnChildMoveUp = new wxButton(pChildParent, ID_DTD_CHILD_MOVEUP, DTDLoc("DTD_CHILD_MOVE_UP"));
    m_pBtnChildMoveDown = new wxButton(pChildParent, ID_DTD_CHILD_MOVEDOWN, DTDLoc("DTD_CHILD_MOVE_DOWN"));
    m_pChkMoveInDocument = new wxCheckBox(pChildParent, ID_DTD_CHILD_MOVEINDOCUMENT, L"Move in document");
    m_pChkMoveInDocument->SetValue(true);
    m_ControlMap.AddControl(m_pBtnChildMoveUp, L"child_moveup");
    m_ControlMap.AddControl(m_pBtnChildMoveDown, L"child_movedn");
    m_ControlMap.AddControl(m_pChkMoveInDocument, L"child_moveindocument");
    m_pChoiceConstraint = new wxChoice(pChildParent, ID_DTD_CHILD_CONSTRAINT);
    for (int i = CHILD_ONE; i <= CHILD_ZEROORONE; ++i)
        m_pChoiceConstraint->Append(tGetChildConstraintName(i));
    m_pChkPCDATA = new wxCheckBox(pChildParent, ID_DTD_ELEMENT_PCDATA, L"Allow text (PCDATA)");
    m_pChoiceElementDirection = DTDDirectionChoice(pChildParent, ID_DTD_ELEMENT_DIRECTION);
    pChildRow2->Add(m_pBtnChildMoveUp, 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
    pChildRow2->Add(m_pBtnChildMoveDown, 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
    pChildRow2->Add(m_pChkMoveInDocument, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    pChildRow2->Add(new wxStaticText(pChildParent, wxID_ANY, DTDLoc("DTD_CHILD_CONSTRAINT")), 0,
                    wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    pChildRow2->Add(m_pChoiceConstraint, 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
    pChildRow2->Add(m_pChkPCDATA, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    pChildRow2->Add(m_pChoiceElementDirection, 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
    pChildBox->Add(pChildRow2, 0, wxEXPAND);
    pMain->Add(pChildBox, 1, wxEXPAND | wxALL, 2);

    // Attributes
    wxStaticBoxSizer* pAttrBox = new wxStaticBoxSizer(wxVERTICAL, this, DTDLoc("DTD_ATTRIBUTES"));
    m_pAttributeBox = pAttrBox->GetStaticBox();
    m_ControlMap.AddWindow(m_pAttributeBox, L"staticbox_attributes");
    wxWindow* pAttrParent = m_pAttributeBox;
    wxBoxSizer* pAttrRow1 = new wxBoxSizer(wxHORIZONTAL);
    m_pAttributeList = new wxListCtrl(pAttrParent, ID_DTD_ATTRIBUTE_LIST, wxDefaultPosition, wxDefaultSize,
                                      wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pAttributeList->InsertColumn(0, DTDLoc("DTD_ATTRIBUTE_HEADING_ATTRIBUTE"), wxLIST_FORMAT_LEFT, 120);
    m_pAttributeList->InsertColumn(1, DTDLoc("DTD_ATTRIBUTE_HEADING_DATATYPE"), wxLIST_FORMAT_LEFT, 160);
    m_pAttributeList->InsertColumn(2, DTDLoc("DTD_ATTRIBUTE_HEADING_TYPE"));
    m_pAttributeList->InsertColumn(3, DTDLoc("DTD_ATTRIBUTE_HEADING_DEFAULT"));
    m_pAttributeList->InsertColumn(4, L"List");
    m_pAttributeList->InsertColumn(5, DTDLoc("DTD_ATTRIBUTE_HEADING_INTERNAL_ID"));
    m_pAttributeList->InsertColumn(6, DTDLoc("Flags"));
    DTDFitHeaders(m_pAttributeList);
    pAttrRow1->Add(m_pAttributeList, 1, wxEXPAND | wxALL, 1);
    wxBoxSizer* pAttrButtons = new wxBoxSizer(wxVERTICAL);
    // Two columns, so that the buttons fit the half of the page's height.
    wxFlexGridSizer* pAttrGrid = new wxFlexGridSizer(2, 1, 1);
    m_pBtnAttrAdd = new wxButton(pAttrParent, ID_DTD_ATTRIBUTE_ADD, DTDLoc("DTD_ATTRIBUTE_ADD"));
    m_pBtnAttrDelete = new wxButton(pAttrParent, ID_DTD_ATTRIBUTE_DELETE, DTDLoc("DTD_ATTRIBUTE_DELETE"));
    m_pBtnAttrRename = new wxButton(pAttrParent, ID_DTD_ATTRIBUTE_RENAME, DTDLoc("DTD_ATTRIBUTE_RENAME"));
    m_pBtnAttrMoveUp = new wxButton(pAttrParent, ID_DTD_ATTRIBUTE_MOVEUP, DTDLoc("DTD_ATTRIBUTE_MOVE_UP"));
    m_pBtnAttrMoveDown = new wxButton(pAttrParent, ID_DTD_ATTRIBUTE_MOVEDOWN, DTDLoc("DTD_ATTRIBUTE_MOVE_DOWN"));
    m_pBtnAttrListAttach = new wxButton(pAttrParent, ID_DTD_ATTRIBUTE_LIST_ATTACH, L"List ...");
    m_pBtnAttrListDetach = new wxButton(pAttrParent, ID_DTD_ATTRIBUTE_LIST_DETACH, L"Unattach list");
    m_pChoiceAttrDirection = DTDDirectionChoice(pAttrParent, ID_DTD_ATTRIBUTE_DIRECTION);
    for (wxButton* p : {m_pBtnAttrAdd, m_pBtnAttrDelete, m_pBtnAttrRename, m_pBtnAttrMoveUp, m_pBtnAttrMoveDown,
                        m_pBtnAttrListAttach, m_pBtnAttrListDetach})
        pAttrGrid->Add(p, 0, wxEXPAND);
    pAttrButtons->Add(pAttrGrid, 0, wxEXPAND | wxALL, 1);
    pAttrButtons->Add(new wxStaticText(pAttrParent, wxID_ANY, L"Attr. Direction:"), 0, wxTOP | wxLEFT, 3);
    pAttrButtons->Add(m_pChoiceAttrDirection, 0, wxEXPAND | wxALL, 1);
    pAttrRow1->Add(pAttrButtons, 0, wxEXPAND | wxALL, 1);
    pAttrBox->Add(pAttrRow1, 1, wxEXPAND);

    wxBoxSizer* pAttrRow2 = new wxBoxSizer(wxHORIZONTAL);
    m_pChoiceDataType = new wxChoice(pAttrParent, ID_DTD_ATTRIBUTE_DATATYPE);
    // Appended in the order of the type numbers, because ShowSelectedAttribute uses an attribute's
    // type directly as the position.
    for (int i = 0; i <= 5; ++i)
        m_pChoiceDataType->Append(tGetAttributeDataTypeName(i));
    m_pChoiceDefaultType = new wxChoice(pAttrParent, ID_DTD_ATTRIBUTE_DEFAULTTYPE);
    // Here the position is not the kind's number but its index in m_aDefaultTypes.
    for (int nKind : m_aDefaultTypes)
        m_pChoiceDefaultType->Append(tGetAttrDefaultTypeString(nKind));
    m_pEditDefault = new CTextCtrl(pAttrParent, ID_DTD_ATTRIBUTE_DEFAULT, wxEmptyString, wxDefaultPosition,
                                   wxDefaultSize, 0);
    pAttrRow2->Add(new wxStaticText(pAttrParent, wxID_ANY, DTDLoc("DTD_ATTRIBUTE_DATATYPE")), 0,
                   wxALIGN_CENTER_VERTICAL | wxALL, 2);
    pAttrRow2->Add(m_pChoiceDataType, 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
    pAttrRow2->Add(new wxStaticText(pAttrParent, wxID_ANY, DTDLoc("DTD_ATTRIBUTE_TYPE")), 0,
                   wxALIGN_CENTER_VERTICAL | wxALL, 2);
    pAttrRow2->Add(m_pChoiceDefaultType, 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
    pAttrRow2->Add(new wxStaticText(pAttrParent, wxID_ANY, DTDLoc("DTD_ATTRIBUTE_DEFAULT")), 0,
                   wxALIGN_CENTER_VERTICAL | wxALL, 2);
    pAttrRow2->Add(m_pEditDefault, 1, wxALIGN_CENTER_VERTICAL | wxALL, 1);
    pAttrBox->Add(pAttrRow2, 0, wxEXPAND);
    pMain->Add(pAttrBox, 1, wxEXPAND | wxALL, 2);
    SetSizer(pMain);

    const wxFont font = DTDListFont();
    for (wxListCtrl* p : {m_pChildList, m_pCandidateList, m_pAttributeList})
    {
        p->SetFont(font);
        // A small dialog shares each row between its lists instead of
        // giving the first its full best width and squeezing the next below
        // the width the toolkit draws a list's scroll bars in; the page
        // gives them the same shares as before wherever it has the room.
        p->SetMinSize(wxSize(100, 80));
    }

    // Nothing is selected yet. The refresh and update methods later enable what a selection
    // allows.
    for (wxWindow* p : std::initializer_list<wxWindow*>{
             m_pBtnChildAdd, m_pBtnChildRemove, m_pBtnChildMoveUp, m_pBtnChildMoveDown, m_pChoiceConstraint,
             m_pChkPCDATA, m_pBtnAttrAdd, m_pBtnAttrDelete, m_pBtnAttrRename, m_pBtnAttrMoveUp, m_pBtnAttrMoveDown,
             m_pBtnAttrListAttach, m_pBtnAttrListDetach, m_pChoiceAttrDirection, m_pChoiceDataType,
             m_pChoiceDefaultType, m_pEditDefault})
        p->Disable();

    // Tooltips and controls are joined by the names registered above, so a key here must match one
    // of them letter for letter.
    m_mapTooltips[L"child_moveup"] = s_sChildMoveTooltip;
    m_mapTooltips[L"child_movedn"] = s_sChildMoveTooltip;
    m_mapTooltips[L"child_moveindocument"] = s_sMoveInDocumentTooltip;
    tApplyControlTooltipsByName(m_ControlMap, m_mapTooltips);
}

void CStructure::SetLinks(COutputOrder* pOutputOrder, wxListCtrl* pElementList, CDlgDTD* pDialog)
{
    // Called by the dialog once the output-order page exists, as that page is created after this
    // one. The page owns none of the three.
    m_pOutputOrderPage = pOutputOrder;
    m_pElementList = pElementList;
    m_pDialog = pDialog;
}

// Switches the page to another element type, or empties it when given null.
void CStructure::SetSelectedElement(tcElement* pElement, int nIndex)
{
    tcDebugInfo debug("SetSelectedElement");
    vkLog(L"SetSelectedElement");
    // Selecting the element already on show returns at once and so keeps the rows selected in the
    // page's own lists.
    if (pElement == m_pElement)
        return;
    // Element and index are stored before the refreshes, which read them. The first rows are
    // selected at the very end because they have to exist by then.
    m_pElement = pElement;
    m_nElement = nIndex;
    m_pChkPCDATA->Enable(pElement != nullptr);
    RefreshChildRelations();
    m_pChkPCDATA->SetValue(pElement && pElement->AllowsPCDATA());
    m_pChoiceElementDirection->Enable(pElement != nullptr);
    const int nDirection = pElement ? pElement->GetDirection() : 0;
    // The model's -1 is right-to-left and shows at position 2, 1 is left-to-right at position 1;
    // other values show as inherit.
    m_pChoiceElementDirection->SetSelection(nDirection == -1 ? 2 : nDirection == 1 ? 1 : 0);
    RefreshAttributes();
    if (pElement)
    {
        if (pElement->GetNumChildren() > 0)
            DTDSelectRow(m_pChildList, 0);
        if (pElement->GetNumAttributes() > 0)
            DTDSelectRow(m_pAttributeList, 0);
    }
}

void CStructure::RefreshChildRelations()
{
    tcDebugInfo debug("RefreshChildRelations");
    vkLog(L"RefreshChildRelations");
    // Reset before anything is rebuilt, since the old index could lie past the children of the new
    // element. Without an element the list stays empty, and UpdateChildControls at the end enables
    // what applies.
    m_nChild = -1;
    m_pChildList->DeleteAllItems();
    m_pChoiceConstraint->SetSelection(wxNOT_FOUND);
    for (wxWindow* p : std::initializer_list<wxWindow*>{m_pBtnChildMoveUp, m_pBtnChildMoveDown, m_pChoiceConstraint,
                                                         m_pBtnChildAdd, m_pBtnChildRemove})
        p->Disable();
    if (m_nElement >= 0 && m_pElement)
        for (unsigned int i = 0; i < m_pElement->GetNumChildren(); ++i)
            if (const tcChildRelation* pRelation = m_pElement->GetChildRelation(static_cast<int>(i)))
                InsertChildRow(static_cast<int>(i), *pRelation);
    UpdateChildControls();
}

void CStructure::RefreshAttributes()
{
    tcDebugInfo debug("RefreshAttributes");
    vkLog(L"RefreshAttributes");
    // The flag marks changes the page makes to its own controls, as opposed to the user's edits.
    // It is lowered before the rows are added.
    m_bUpdating = true;
    m_nAttribute = -1;
    m_pAttributeList->DeleteAllItems();
    // Both box labels end in the element's name, as in [Entry]; with no element selected they show
    // the plain label.
    const std::wstring sSuffix =
        m_pElement ? L" [" + std::wstring(m_pElement->GetName() ? m_pElement->GetName() : L"") + L"]" : L"";
    if (wxWindow* pBox = m_ControlMap.GetControlByName(L"staticbox_attributes"))
        pBox->SetLabel(DTDLoc("DTD_ATTRIBUTES") + sSuffix);
    if (wxWindow* pBox = m_ControlMap.GetControlByName(L"staticbox_children"))
        pBox->SetLabel(DTDLoc("DTD_CHILD_ALL_ELEMENTS") + sSuffix);
    // ChangeValue, unlike SetValue, sends no text event, so clearing the field does not look like
    // typing.
    m_pEditDefault->ChangeValue(wxEmptyString);
    m_pChoiceDataType->SetSelection(wxNOT_FOUND);
    m_pChoiceDefaultType->SetSelection(wxNOT_FOUND);
    m_pChoiceAttrDirection->SetSelection(0);
    m_bUpdating = false;
    if (m_nElement >= 0 && m_pElement)
        for (unsigned int i = 0; i < m_pElement->GetNumAttributes(); ++i)
            InsertAttributeRow(static_cast<int>(i), m_pElement->GetAttribute(static_cast<int>(i)));
}

// Works out the child controls from the element, its selected child and the selected candidate. It
// ends with the attribute controls, so one call brings the whole page up to date.
void CStructure::UpdateChildControls()
{
    tcElement* e = m_pElement;
    const int c = m_nChild;
    const int n = e ? static_cast<int>(e->GetNumChildren()) : 0;
    // The first child cannot go up nor the last one down: of 3 children, index 0 moves only down,
    // 1 both ways and 2 only up.
    m_pBtnChildMoveUp->Enable(e && c > 0);
    m_pBtnChildMoveDown->Enable(e && c >= 0 && c < n - 1);
    bool bReadOnly = false;
    // A read-only child relation may still be moved, but neither removed nor given another
    // constraint.
    if (e && c >= 0 && c < n)
        bReadOnly = (e->GetChildFlags(c) & CHILDFLAG_READONLY) != 0;
    const bool bEditRelation = e && c >= 0 && !bReadOnly;
    m_pChoiceConstraint->Enable(bEditRelation);
    m_pBtnChildRemove->Enable(bEditRelation);
    bool bAdd = false;
    // Adding takes two permissions: the parent's children must not be locked, and the candidate
    // must be allowed as a child at all. The candidate is an index into the DTD's elements, hence
    // the range test.
    if (e && !(e->GetFlags() & ELEMENTFLAG_LOCKCHILDREN) && m_pDTD && m_nCandidate >= 0 &&
        m_nCandidate < static_cast<int>(m_pDTD->GetNumElements()))
    {
        tcElement* pCandidate = m_pDTD->GetElement(m_nCandidate);
        bAdd = pCandidate && !(pCandidate->GetFlags() & ELEMENTFLAG_NOCHILD);
    }
    m_pBtnChildAdd->Enable(bAdd);
    UpdateAttributeControls();
}

// The range test covers a stored index that has outlived its attribute, for example after a
// deletion; callers then get null and treat it as no selection.
tcAttribute* CStructure::SelectedAttribute() const
{
    if (m_nElement < 0 || !m_pElement || m_nAttribute < 0 ||
        m_nAttribute >= static_cast<int>(m_pElement->GetNumAttributes()))
        return nullptr;
    return m_pElement->GetAttribute(m_nAttribute);
}

void CStructure::UpdateAttributeControls()
{
    m_bUpdating = true;
    tcAttribute* a = SelectedAttribute();
    // The single letters are the facts that the Enable calls below combine: A an attribute is
    // selected, L the element's attributes are locked, R the attribute is read-only, T it has a
    // list type. K locks the default text and S the data type.
    const bool A = a != nullptr;
    const bool L = m_pElement && (m_pElement->GetFlags() & ELEMENTFLAG_LOCKATTRIBUTES);
    const bool R = A && (a->GetFlags() & ATTRFLAG_READONLY);
    const bool T = A && DTDIsListType(a->GetType());
    const int nKind = A ? static_cast<int>(a->GetDefaultType()) : 0;
    // These five kinds close the field for the default text. The sound, image, video and hyperlink
    // kinds are not among them and leave it open.
    const bool K = A && (nKind == ATTRDEF_AUTONUMBER || nKind == ATTRDEF_USERCREATED ||
                         nKind == ATTRDEF_USERCHANGED || nKind == ATTRDEF_DATECREATED ||
                         nKind == ATTRDEF_DATECHANGED);
    // Rests on the numbering of the kinds: AUTONUMBER and whatever is numbered above it lock the
    // data type, so the place of a new kind in the enum decides how it behaves here.
    const bool S = A && nKind >= ATTRDEF_AUTONUMBER;
    const bool bHasList = A && a->GetList() != nullptr;
    const int nCount = m_pElement ? static_cast<int>(m_pElement->GetNumAttributes()) : 0;
    m_pChoiceDefaultType->Enable(A && !T && !R && !L);
    m_pEditDefault->Enable(A && !K && !L);
    m_pChoiceDataType->Enable(A && !R && !L && !S);
    m_pBtnAttrAdd->Enable(!L);
    m_pBtnAttrDelete->Enable(A && !R && !L);
    // A read-only attribute cannot be deleted or change its type, yet it can be renamed and moved;
    // locked attributes of the element rule out those as well.
    m_pBtnAttrRename->Enable(A && !L);
    m_pBtnAttrMoveUp->Enable(A && !L && m_nAttribute > 0);
    m_pBtnAttrMoveDown->Enable(A && !L && m_nAttribute < nCount - 1);
    // A list type is offered a list only while it has none, other types at any time; detaching is
    // for other types that have one. A text attribute with a list thus offers both buttons, a
    // list-typed attribute with its list neither.
    m_pBtnAttrListAttach->Enable(A && !R && !L && (!T || !bHasList));
    m_pBtnAttrListDetach->Enable(A && !R && !L && !T && bHasList);
    m_pChoiceAttrDirection->Enable(A && !L);
    m_bUpdating = false;
}

// The narrow form of UpdateAttributeControls: after a swap only the position has changed, so just
// the two move buttons are looked at again.
void CStructure::UpdateAttributeMoveButtons()
{
    tcAttribute* a = SelectedAttribute();
    const bool L = m_pElement && (m_pElement->GetFlags() & ELEMENTFLAG_LOCKATTRIBUTES);
    const int nCount = m_pElement ? static_cast<int>(m_pElement->GetNumAttributes()) : 0;
    m_pBtnAttrMoveUp->Enable(a && !L && m_nAttribute > 0);
    m_pBtnAttrMoveDown->Enable(a && !L && m_nAttribute < nCount - 1);
}

// Turns a default kind into its place in m_aDefaultTypes. A null attribute, or a kind the table
// does not hold, clears the choice.
void CStructure::SelectDefaultTypeOf(tcAttribute* pAttribute)
{
    int nPos = wxNOT_FOUND;
    if (pAttribute)
        for (size_t i = 0; i < m_aDefaultTypes.size(); ++i)
            if (m_aDefaultTypes[i] == static_cast<int>(pAttribute->GetDefaultType()))
                nPos = static_cast<int>(i);
    m_pChoiceDefaultType->SetSelection(nPos);
}

// Fills the detail controls from the selected attribute, or empties them when there is none. The
// flag is lowered before UpdateAttributeControls, which raises and lowers it for itself.
void CStructure::ShowSelectedAttribute()
{
    tcDebugInfo debug("ShowSelectedAttribute");
    m_bUpdating = true;
    tcAttribute* a = SelectedAttribute();
    m_pEditDefault->ChangeValue(a && a->GetDefault() ? wxString(a->GetDefault()) : wxString());
    m_pChoiceDataType->SetSelection(a ? static_cast<int>(a->GetType()) : wxNOT_FOUND);
    SelectDefaultTypeOf(a);
    m_pChoiceAttrDirection->Enable(a != nullptr);
    // 1024 is the bit that the flags text calls LeftToRight. A direction shows only when its bit
    // is set alone; with both bits or neither the choice shows inherit.
    const unsigned int uBits = a ? (a->GetFlags() & (ATTRFLAG_RTL | 1024u)) : 0;
    m_pChoiceAttrDirection->SetSelection(uBits == ATTRFLAG_RTL ? 2 : uBits == 1024u ? 1 : 0);
    m_bUpdating = false;
    UpdateAttributeControls();
}

void CStructure::InsertChildRow(int nRow, const tcChildRelation& relation)
{
    m_pChildList->InsertItem(nRow, tDTDElementDisplayName(m_pDoc, relation.pElement));
    m_pChildList->SetItem(nRow, 1, tGetChildConstraintName(relation.eConstraint));
    // Grey matches the controls that UpdateChildControls disables for a read-only relation.
    m_pChildList->SetItemTextColour(nRow, wxSystemSettings::GetColour((relation.nFlags & CHILDFLAG_READONLY)
                                                                           ? wxSYS_COLOUR_GRAYTEXT
                                                                           : wxSYS_COLOUR_WINDOWTEXT));
}

// The dialog passes the element's DTD index as the row, which keeps this list parallel to the
// element list and lets a candidate be looked up by index.
void CStructure::InsertCandidateRow(int nRow, tcElement* pElement)
{
    if (!pElement)
        return;
    m_pCandidateList->InsertItem(nRow, tDTDElementDisplayName(m_pDoc, pElement));
    m_pCandidateList->SetItemData(nRow, static_cast<long>(pElement->GetID()));
    // Grey marks a type that may not be a child; the add button stays disabled for it.
    if (pElement->GetFlags() & ELEMENTFLAG_NOCHILD)
        m_pCandidateList->SetItemTextColour(nRow, wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
}

void CStructure::InsertAttributeRow(int nRow, tcAttribute* pAttribute)
{
    if (!pAttribute)
        return;
    const wchar_t* sName = pAttribute->GetName();
    m_pAttributeList->InsertItem(nRow, wxString(sName ? sName : L""));
    // The row must be inserted first, because UpdateAttributeRow ignores a row past the end of the
    // list.
    UpdateAttributeRow(nRow, pAttribute);
    // Either reason is enough: the element has all its attributes locked, or this one is
    // read-only.
    const bool bGrey = (m_pElement && (m_pElement->GetFlags() & ELEMENTFLAG_LOCKATTRIBUTES)) ||
                       (pAttribute->GetFlags() & ATTRFLAG_READONLY);
    if (bGrey)
        m_pAttributeList->SetItemTextColour(nRow, wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
}

// Rewrites the columns after the name; the name itself is set on insertion and by the rename
// event. A row of -1 or past the end is ignored, so a caller may pass a selection that is empty.
void CStructure::UpdateAttributeRow(int nRow, tcAttribute* pAttribute)
{
    if (!pAttribute || nRow < 0 || nRow >= m_pAttributeList->GetItemCount())
        return;
    tcAttrList* pList = pAttribute->GetList();
    const wchar_t* sDefault = pAttribute->GetDefault();
    m_pAttributeList->SetItem(nRow, 1, tGetAttributeDataTypeName(pAttribute->GetType()));
    m_pAttributeList->SetItem(nRow, 2, tGetAttrDefaultTypeString(pAttribute->GetDefaultType()));
    m_pAttributeList->SetItem(nRow, 3, wxString(sDefault ? sDefault : L""));
    m_pAttributeList->SetItem(nRow, 4, wxString(pList && pList->GetName() ? pList->GetName() : L""));
    m_pAttributeList->SetItem(nRow, 5, GetAttributeIDText(pAttribute));
    m_pAttributeList->SetItem(nRow, 6, GetAttributeFlagsAsString(pAttribute));
    DTDFitRow(m_pAttributeList, nRow);
}

// ID 0 shows as [PCDATA] instead of a number, and a null attribute gives an empty text.
std::wstring GetAttributeIDText(tcAttribute* pAttribute)
{
    if (!pAttribute)
        return std::wstring();
    if (pAttribute->GetID() == 0)
        return L"[PCDATA]";
    return wxString::Format(L"%d", static_cast<int>(pAttribute->GetID())).ToStdWstring();
}

// Lets the nodes follow when attributes a and b of the selected element type trade places. Nodes
// keep their values by position, so without this each value would appear under the other
// attribute's name.
void CStructure::SwapAttributeValuesInDocument(int a, int b)
{
    tcDebugInfo debug("SwapAttributeValuesInDocument");
    vkLog(L"SwapAttributeValuesInDocument");
    if (!m_pElement)
        return;
    wxBusyCursor busy;
    std::vector<tcNode*> aNodes;
    if (tcNode* pRoot = DTDDocumentRoot(m_pDoc))
        pRoot->FindDescendantsOfElementType(m_pElement->GetID(), aNodes);
    for (tcNode* pNode : aNodes)
    {
        pNode->AttributesSwopped(a, b);
        tMarkEntryChanged(pNode);
    }
    // Deleted entries may be restored or saved: their slots follow too.
    aNodes.clear();
    // The search from the root does not reach deleted nodes, so they are collected separately.
    // Their entries are not marked as changed.
    tDTDFindDeletedNodesOfType(m_pDoc, m_pElement->GetID(), aNodes);
    for (tcNode* pNode : aNodes)
        pNode->AttributesSwopped(a, b);
    // Sent after live and deleted nodes have been swapped, so a handler that reads values finds
    // them under the right attributes.
    Evt_ElementAttributesChanged.Trigger(this, m_pElement);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
    UpdateAttributeMoveButtons();
}

// Follows a change in the order of an element type's children. Existing nodes are rearranged only
// while m_bMoveInDocument is set; the change is announced in both cases because the DTD itself
// differs.
void CStructure::ElementOrderChanged(tcElement* pElement)
{
    tcDebugInfo debug("ElementOrderChanged");
    vkLog(L"ElementOrderChanged");
    if (!pElement)
        return;
    wxBusyCursor busy;
    if (m_bMoveInDocument)
    {
        std::vector<tcNode*> aNodes;
        if (tcNode* pRoot = DTDDocumentRoot(m_pDoc))
            pRoot->FindDescendantsOfElementType(pElement->GetID(), aNodes);
        for (tcNode* pNode : aNodes)
        {
            tcElement* pType = pNode->GetElement();
            // Text and child elements of mixed content stand in the user's
            // order; re-adding by the schema order would tear them apart.
            if (pType && pType->AllowsPCDATA())
                continue;
            // Works from the order in the DTD, which must therefore be changed before this method
            // is called.
            pNode->ReorderChildren();
            tMarkEntryChanged(pNode);
        }
    }
    Evt_ElementChildOrderChanged.Trigger(this, pElement);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

// True when the attribute has the wanted type at the end, false when it was left as it was. On a
// refusal after the question the choice is set back, because it would otherwise go on showing the
// type that was picked.
bool CStructure::ChangeAttributeTypeD(tcAttribute* pAttribute, int nType)
{
    tcDebugInfo debug("ChangeAttributeTypeD");
    vkLog(L"ChangeAttributeTypeD");
    tLogUsage("func", "ChangeAttributeTypeD");
    if (!pAttribute)
        return false;
    // Picking the present type again succeeds without a question.
    if (nType == static_cast<int>(pAttribute->GetType()))
        return true;
    const int nAnswer = tPromptMessageBox(DTDLoc("DTD_ATTRIBUTE_CHANGETYPE_WARN").ToStdWstring(),
                                          DTDLoc("MESSAGETITLE_CONFIRM").ToStdWstring(),
                                          wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, wxNO);
    // A number outside the type range, such as -1 for no selection, is treated like a No, so the
    // cast below gets a real type.
    if (nAnswer != wxYES || nType < 0 || nType >= ATTR_MAX)
    {
        m_pChoiceDataType->SetSelection(static_cast<int>(pAttribute->GetType()));
        return false;
    }
    if (!tDTDChangeAttributeType(m_pDoc, m_pElement, pAttribute, static_cast<teType>(nType)))
    {
        m_pChoiceDataType->SetSelection(static_cast<int>(pAttribute->GetType()));
        return false;
    }
    // The new type may bring another default kind or text, so the row and the controls are read
    // back from the attribute rather than assumed. The flag keeps this apart from the user's own
    // edits.
    m_bUpdating = true;
    UpdateAttributeRow(m_nAttribute, pAttribute);
    SelectDefaultTypeOf(pAttribute);
    m_pEditDefault->ChangeValue(pAttribute->GetDefault() ? wxString(pAttribute->GetDefault()) : wxString());
    m_bUpdating = false;
    UpdateAttributeControls();
    return true;
}

// Called with the registered page as pContext and no object of its own. What p1 and p2 hold
// depends on the event.
void CStructure::OnEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2)
{
    CStructure* pPage = static_cast<CStructure*>(pContext);
    if (!pPage || !pPage->m_pAttributeList)
        return;
    if (pEvent == &Evt_ElementAttributeDeleted)
    {
        // For this event the second argument is a row number carried in the pointer, not an
        // address.
        const long nRow = static_cast<long>(reinterpret_cast<intptr_t>(p2));
        if (nRow >= 0 && nRow < pPage->m_pAttributeList->GetItemCount())
            pPage->m_pAttributeList->DeleteItem(nRow);
        // Cleared before the details are shown, so that they become empty instead of showing the
        // attribute that moved into the freed position.
        pPage->m_nAttribute = -1;
        pPage->ShowSelectedAttribute();
    }
    else if (pEvent == &Evt_ElementAttributeRenamed)
    {
        tDTDStructureHasChanged(pPage->m_pDoc, true, nullptr);
        if (pPage->m_pOutputOrderPage)
            pPage->m_pOutputOrderPage->RefreshOrder();
        tcAttribute* pAttribute = static_cast<tcAttribute*>(p1);
        // Attributes are compared by address among those of the element on show, so a rename in
        // another element type changes no row here.
        if (pPage->m_pElement && pAttribute)
            for (unsigned int i = 0; i < pPage->m_pElement->GetNumAttributes(); ++i)
                if (pPage->m_pElement->GetAttribute(static_cast<int>(i)) == pAttribute &&
                    static_cast<long>(i) < pPage->m_pAttributeList->GetItemCount())
                    pPage->m_pAttributeList->SetItemText(static_cast<long>(i),
                                                         wxString(pAttribute->GetName() ? pAttribute->GetName()
                                                                                        : L""));
    }
    else if (pEvent == &Evt_ElementDeleted)
    {
        // The second argument is the address the element type had; it is
        // gone, so the address is only compared, never followed.
        if (reinterpret_cast<uintptr_t>(p2) == reinterpret_cast<uintptr_t>(pPage->m_pElement) &&
            pPage->m_pElement)
        {
            // Both fields are cleared before the refreshes, which would otherwise follow the
            // pointer to the deleted element type.
            pPage->m_pElement = nullptr;
            pPage->m_nElement = -1;
            pPage->RefreshChildRelations();
            pPage->RefreshAttributes();
        }
    }
}

// --- Dialog -----------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(CDlgDTD, wxDialog)
    EVT_BUTTON(ID_DTD_ELEMENT_ADD, CDlgDTD::OnElementAdd)
    EVT_BUTTON(ID_DTD_ELEMENT_RENAME, CDlgDTD::OnElementRename)
    EVT_BUTTON(ID_DTD_ELEMENT_REMOVE, CDlgDTD::OnElementRemove)
    EVT_BUTTON(ID_DTD_ELEMENT_MOVEUP, CDlgDTD::OnElemMoveU)
    EVT_BUTTON(ID_DTD_ELEMENT_MOVEDOWN, CDlgDTD::OnElemMoveD)
    EVT_BUTTON(ID_DTD_ELEMENT_SORT, CDlgDTD::OnSortElements)
    EVT_BUTTON(ID_DTD_ELEMENTS_COPY, CDlgDTD::OnDTDEditorCommand)
    EVT_BUTTON(ID_DTD_ELEMENTS_COPY_FULL, CDlgDTD::OnDTDEditorCommand)
    EVT_LIST_ITEM_SELECTED(ID_DTD_ELEMENT_LIST, CDlgDTD::OnListSelect)
    EVT_LIST_ITEM_DESELECTED(ID_DTD_ELEMENT_LIST, CDlgDTD::OnListDeselect)
    EVT_LIST_ITEM_RIGHT_CLICK(ID_DTD_ELEMENT_LIST, CDlgDTD::OnListElemRightClick)
    EVT_MENU(ID_DTD_ELEMENT_MENU_ID, CDlgDTD::OnElemCommand)
    EVT_MENU(ID_DTD_ELEMENT_MENU_NEWID, CDlgDTD::OnElemCommand)
wxEND_EVENT_TABLE()

namespace
{
// The editor changes the document's schema in place, from handlers spread
// over its pages: every command or click while it is open makes the turn one
// GUI edit of a served document.
class tcServedEditFilter : public wxEventFilter
{
public:
    // While registered, the filter sees the program's events before their handlers do, so the lock
    // is requested before a handler changes anything. The dialog holds it from its constructor on.
    explicit tcServedEditFilter(tcDocument* pDoc) : m_pDoc(pDoc) { wxEvtHandler::AddFilter(this); }
    // wxWidgets keeps a plain pointer to the filter and would go on calling it after its end
    // without this.
    ~tcServedEditFilter() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        // Button, menu and choice events are command events. wxEVT_UPDATE_UI is one by class too,
        // but it arises by itself in idle time and would request the lock without any action of
        // the user.
        if ((event.IsCommandEvent() && type != wxEVT_UPDATE_UI) || type == wxEVT_LEFT_UP || type == wxEVT_KEY_DOWN)
            tServerLockForGuiEdit(m_pDoc);
        // Event_Skip lets normal handling continue; this filter swallows nothing.
        return Event_Skip;
    }

private:
    tcDocument* m_pDoc;
};
}

// Builds the pages, then the links between them, then the element rows, whose insertion also fills
// the structure page's candidate list. With nMode 1 the element buttons and the structure, lists,
// special and entities pages are not created, which is why the handlers test their pointers.
CDlgDTD::CDlgDTD(wxWindow* pParent, tcDocument* pDoc, const wxSize& size, int nMode, tcElement* pPreselect)
    : wxDialog(pParent, wxID_ANY, DTDLoc(nMode == 1 ? "STYLES_TITLE" : "DTD_TITLE"), wxDefaultPosition, size,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER)
{
    m_bStylesMode = nMode == 1;
    tLogUsage("func", "CDlgDTD");
    tDebugContextEnter("DlgDTD");
    const std::wstring sData = g_sDataPath.ToStdWstring();
    tSetWindowIcon(this, tPathCombineW(sData, m_bStylesMode ? L"Images/Menu/Styles.png" : L"Images/Menu/EditDtd.png"));
    m_pDoc = pDoc;
    m_pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    m_pServedEditFilter = std::make_unique<tcServedEditFilter>(pDoc);

    // The names appear in the type column of the element list, so they are registered before the
    // first row is inserted further down.
    tAddNodeClassName(NODE_NODE, L"User");
    tAddNodeClassName(NODE_DICTIONARY, L"DocumentRoot");
    tAddNodeClassName(NODE_SECTION, L"Section");
    tAddNodeClassName(NODE_ENTRY, L"Entry");
    tAddNodeClassName(NODE_REFERENCES, L"SmartReferences");
    tAddNodeClassName(NODE_SUBENTRY, L"Subentry");

    // Left column
    wxBoxSizer* pLeft = new wxBoxSizer(wxVERTICAL);
    m_pElementList = new wxListCtrl(this, ID_DTD_ELEMENT_LIST, wxDefaultPosition, wxSize(160, -1),
                                    wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pElementList->InsertColumn(0, DTDLoc("DTD_ELEMENT_ELEMENTS"), wxLIST_FORMAT_LEFT, 120);
    m_pElementList->InsertColumn(1, DTDLoc("DTD_ELEMENT_TYPE"));
    m_pElementList->InsertColumn(2, DTDLoc("DTD_ELEMENT_INTERNAL_ID"));
    m_pElementList->SetFont(DTDListFont());
    DTDFitHeaders(m_pElementList);
    pLeft->Add(m_pElementList, 1, wxEXPAND);
    if (!m_bStylesMode)
    {
        m_pBtnAdd = new wxButton(this, ID_DTD_ELEMENT_ADD, DTDLoc("DTD_ELEMENT_ADD"));
        m_pBtnRename = new wxButton(this, ID_DTD_ELEMENT_RENAME, DTDLoc("DTD_ELEMENT_RENAME"));
        m_pBtnRemove = new wxButton(this, ID_DTD_ELEMENT_REMOVE, DTDLoc("DTD_ELEMENT_REMOVE"));
        m_pBtnMoveUp = new wxButton(this, ID_DTD_ELEMENT_MOVEUP, DTDLoc("DTD_ELEMENT_MOVE_UP"));
        m_pBtnMoveDown = new wxButton(this, ID_DTD_ELEMENT_MOVEDOWN, DTDLoc("DTD_ELEMENT_MOVE_DOWN"));
        m_pBtnSort = new wxButton(this, ID_DTD_ELEMENT_SORT, DTDLoc("DTD_ELEMENTS_SORT"));
        wxButton* pCopy = new wxButton(this, ID_DTD_ELEMENTS_COPY, DTDLoc("GENERIC_COPY"));
        wxButton* pCopyFull = new wxButton(this, ID_DTD_ELEMENTS_COPY_FULL, DTDLoc("GENERIC_COPY") + L" (Full)");
        m_ControlMap.AddControl(pCopy, L"elements_copy");
        m_ControlMap.AddControl(pCopyFull, L"elements_copy_full");
        pLeft->Add(m_pBtnAdd, 0, wxEXPAND);
        pLeft->Add(m_pBtnRename, 0, wxEXPAND);
        pLeft->Add(m_pBtnRemove, 0, wxEXPAND);
        wxBoxSizer* pMoves = new wxBoxSizer(wxHORIZONTAL);
        pMoves->Add(m_pBtnMoveUp, 1, wxEXPAND);
        pMoves->Add(m_pBtnMoveDown, 1, wxEXPAND);
        pLeft->Add(pMoves, 0, wxEXPAND);
        pLeft->Add(m_pBtnSort, 0, wxEXPAND);
        pLeft->Add(pCopy, 0, wxEXPAND);
        pLeft->Add(pCopyFull, 0, wxEXPAND);
        // No element is selected yet; DlgDTD_OnElementSelectionChanged enables these four
        // according to the selection.
        m_pBtnMoveUp->Disable();
        m_pBtnMoveDown->Disable();
        m_pBtnRename->Disable();
        m_pBtnRemove->Disable();
    }

    m_pNotebook = new wxNotebook(this, ID_DTD_NOTEBOOK, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wxImageList* pImages = new wxImageList(16, 16);
    // The pages refer to these images by position, 0 for structure and 1 for styles. Each file
    // must therefore yield one 16 by 16 image, even when it cannot be loaded, or the second would
    // take the first one's place.
    for (const wchar_t* sImage : {L"Images/DtdStructure.png", L"Images/Styles.png"})
    {
        wxImage image;
        const wxString sPath(tPathCombineW(sData, sImage));
        if (!wxFileExists(sPath) || !image.LoadFile(sPath, wxBITMAP_TYPE_PNG) || image.GetWidth() != 16 ||
            image.GetHeight() != 16)
        {
            // A missing image shows nothing rather than a black square.
            image.Create(16, 16);
            image.InitAlpha();
            std::fill(image.GetAlpha(), image.GetAlpha() + 16 * 16, static_cast<unsigned char>(0));
        }
        pImages->Add(wxBitmap(image));
    }
    // Assign, unlike Set, hands the list over to the notebook, which deletes it.
    m_pNotebook->AssignImageList(pImages);

    // The pages of the other steps of the editor join here as they are
    // built; the selection logic already tolerates absent pages.
    if (!m_bStylesMode)
    {
        m_pStructure = new CStructure(m_pNotebook);
        m_pNotebook->AddPage(m_pStructure, DTDLoc("DTD_TAB_STRUCTURE"), true, 0);
        m_pStructure->Init(pDoc);
    }
    if (!m_bStylesMode)
    {
        m_pLists = new CLists(m_pNotebook);
        m_pNotebook->AddPage(m_pLists, DTDLoc("DTD_TAB_LISTS"), false, -1);
        m_pLists->Init(pDoc);
        m_pSpecial = new CSpecial(m_pNotebook);
        m_pNotebook->AddPage(m_pSpecial, DTDLoc("DTD_TAB_SPECIALTYPES"), false, -1);
        m_pSpecial->Init(pDoc);
        m_pEntities = new CEntities(m_pNotebook);
        m_pNotebook->AddPage(m_pEntities, DTDLoc("DTD_TAB_ENTITIES"), false, -1);
        m_pEntities->Init(pDoc);
    }
    m_pOutputOrder = new COutputOrder(m_pNotebook);
    m_pNotebook->AddPage(m_pOutputOrder, DTDLoc("DTD_TAB_OUTPUT_ORDER"), false, -1);
    m_pOutputOrder->Init(pDoc);
    m_pStyles = new CStyles(m_pNotebook);
    m_pNotebook->AddPage(m_pStyles, DTDLoc("DTD_TAB_STYLES"), false, 1);
    m_pStyles->Init(pDoc);
    m_pMasks = new CMasks(m_pNotebook);
    m_pNotebook->AddPage(m_pMasks, DTDLoc("DTD_TAB_MASKS"), false, -1);
    m_pMasks->Init(pDoc);
    // In styles mode the pages are output order, styles and masks, so position 1 is the styles
    // page. In the full editor position 0 is the structure page.
    if (m_pNotebook->GetPageCount() > 0)
        m_pNotebook->SetSelection(m_bStylesMode && m_pNotebook->GetPageCount() > 1 ? 1 : 0);
    if (m_pStructure)
        m_pStructure->SetLinks(m_pOutputOrder, m_pElementList, this);

    wxBoxSizer* pMain = new wxBoxSizer(wxVERTICAL);
    wxBoxSizer* pRow = new wxBoxSizer(wxHORIZONTAL);
    pRow->Add(pLeft, 0, wxEXPAND | wxTOP | wxBOTTOM, 1);
    pRow->Add(m_pNotebook, 1, wxEXPAND | wxALL, 1);
    pMain->Add(pRow, 1, wxEXPAND | wxALL, 2);
    pMain->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 2);
    pMain->Add(new wxButton(this, wxID_OK, DTDLoc("DIALOG_CLOSE")), 0, wxALIGN_CENTER | wxALL, 1);
    SetSizer(pMain);

    // A row's number is the element's index in the DTD. Selecting pPreselect raises the selected
    // event, which sends the element on to the pages, so they have to be complete by now.
    if (m_pDTD)
        for (unsigned int i = 0; i < m_pDTD->GetNumElements(); ++i)
        {
            tcElement* pElement = m_pDTD->GetElement(static_cast<int>(i));
            DlgDTD_List_InsertElement(this, static_cast<int>(i), pElement);
            if (pElement && pElement == pPreselect)
                DTDSelectRow(m_pElementList, static_cast<long>(i));
        }

    // The names given here are the keys of the tooltips below; a control whose name has no tooltip
    // under the same key gets no text.
    m_ControlMap.AddControl(m_pBtnAdd, L"elements_new");
    m_ControlMap.AddControl(m_pBtnRename, L"elements_rename");
    m_ControlMap.AddControl(m_pBtnRemove, L"elements_delete");
    m_ControlMap.AddControl(m_pBtnMoveUp, L"elements_moveup");
    m_ControlMap.AddControl(m_pBtnMoveDown, L"elements_movedn");
    m_ControlMap.AddControl(m_pBtnSort, L"elements_sort");

    const wchar_t* sMoveTip =
        L"Change the order of the selected element in the DTD element type list (this only affects the order in "
        L"the list here, and in functions like Filter (F5) and the statistics view, but has no effect on actual "
        L"document data ordering or Tree View ordering)";
    m_mapTooltips[L"elements_new"] = L"Add a new element type to the DTD";
    m_mapTooltips[L"elements_rename"] = L"Rename the selected element type (this change automatically applies to "
                                        L"all existing occurrences of the element in the document data)";
    m_mapTooltips[L"elements_delete"] = L"Completely delete the selected element type (and its attributes) from the "
                                        L"DTD, and all occurrences of the element in the document data";
    m_mapTooltips[L"elements_moveup"] = sMoveTip;
    m_mapTooltips[L"elements_movedn"] = sMoveTip;
    m_mapTooltips[L"elements_sort"] =
        L"Select and apply alphabetic sorting to the list of elements (this only affects the order in the list "
        L"here, and in functions like Filter (F5) and the statistics view, but has no effect on actual document "
        L"data ordering or Tree View ordering)";
    m_mapTooltips[L"elements_copy"] = L"Copy the list of element names to the system clipboard as text";
    m_mapTooltips[L"elements_copy_full"] =
        L"Copy the list of element names and all their attribute names to the system clipboard as text";
    tApplyControlTooltipsByName(m_ControlMap, m_mapTooltips);

    // No smaller than its pages need, the hidden ones too: a page laid
    // out smaller squeezes its column of buttons below their borders.
    tKeepAtLeastSizerSize(this);
    // The Styles page's own notebook, too, would first be allocated at the
    // toolkit's placeholder size.
    Layout();
    // Comes after the dialog's own layout, which gives the notebook the size that its pages are
    // then laid out in.
    tLayOutBookPages(m_pNotebook);
    Centre(wxBOTH);
    tClampWindowPosition(this);
    // Not squeezed into the placeholder size while the window manager's
    // frame sizes are awaited.
    tSizeNativeWindowBeforeFirstShow(this);
}

CDlgDTD::~CDlgDTD()
{
    tcLog::LogStr(std::string("~CDlgDTD()"), true);
    // Leaves the context entered in the constructor; the two calls have to stay paired.
    tDebugContextLeave("DlgDTD");
}

// Like the other element buttons, this only logs and passes on: the structure page does the work,
// and without that page nothing happens.
void CDlgDTD::OnElementAdd(wxCommandEvent&)
{
    tcDebugInfo debug("OnElementAdd");
    vkLog(L"OnElementAdd");
    tLogUsage("func", "OnElementAdd");
    if (m_pStructure)
        m_pStructure->DoElementAdd();
}

void CDlgDTD::OnElementRename(wxCommandEvent&)
{
    tcDebugInfo debug("OnElementRename");
    vkLog(L"OnElementRename");
    tLogUsage("func", "OnElementRename");
    if (m_pStructure)
        m_pStructure->DoElementRename();
}

void CDlgDTD::OnElementRemove(wxCommandEvent&)
{
    tcDebugInfo debug("OnElementRemove");
    vkLog(L"OnElementRemove");
    tLogUsage("func", "OnElementRemove");
    if (m_pStructure)
        m_pStructure->DoElementRemove();
}

// The limits depend on the row, which the move may have changed, so the move buttons are worked
// out again afterwards.
void CDlgDTD::OnElemMoveU(wxCommandEvent&)
{
    tcDebugInfo debug("OnElemMoveU");
    vkLog(L"OnElemMoveU");
    tLogUsage("func", "OnElemMoveU");
    if (m_pStructure)
        m_pStructure->DoElemMoveU();
    UpdateMoveButtons();
}

// The counterpart of OnElemMoveU, with the same second look at the buttons: an element that
// reaches the last row can go no further.
void CDlgDTD::OnElemMoveD(wxCommandEvent&)
{
    tcDebugInfo debug("OnElemMoveD");
    vkLog(L"OnElemMoveD");
    tLogUsage("func", "OnElemMoveD");
    if (m_pStructure)
        m_pStructure->DoElemMoveD();
    UpdateMoveButtons();
}

void CDlgDTD::OnSortElements(wxCommandEvent&)
{
    tcDebugInfo debug("OnSortElements");
    vkLog(L"OnSortElements");
    tLogUsage("func", "OnSortElements");
    if (m_pStructure)
        m_pStructure->DoSortElements();
}

// Serves both copy buttons and tells them apart by ID. It reads the DTD directly and so needs no
// structure page.
void CDlgDTD::OnDTDEditorCommand(wxCommandEvent& event)
{
    tcDebugInfo debug("OnDTDEditorCommand");
    vkLog(L"OnDTDEditorCommand");
    if (event.GetId() == ID_DTD_ELEMENTS_COPY)
        tCopyElementListToClipboard(m_pDTD);
    else if (event.GetId() == ID_DTD_ELEMENTS_COPY_FULL)
        tCopyFullElementListToClipboard(m_pDTD);
}

void CDlgDTD::OnListSelect(wxListEvent& event)
{
    tDebugContextEnter("DlgDTD_OnListSelect");
    // The row is taken as the element's index in the DTD. A row outside the DTD's range gives a
    // null element, which is then handled as no selection.
    m_nSelectedElement = static_cast<int>(event.GetIndex());
    m_pSelectedElement = m_pDTD && m_nSelectedElement >= 0 &&
                                 m_nSelectedElement < static_cast<int>(m_pDTD->GetNumElements())
                             ? m_pDTD->GetElement(m_nSelectedElement)
                             : nullptr;
    vkLog(L"CDlgDTD::OnListSelect(%d)", m_nSelectedElement);
    DlgDTD_OnElementSelectionChanged();
    tDebugContextLeave("DlgDTD_OnListSelect");
}

void CDlgDTD::OnListDeselect(wxListEvent&)
{
    tDebugContextEnter("DlgDTD_OnListDeselect");
    // Index and element are cleared together before the pages are told, since the update reads
    // both.
    m_nSelectedElement = -1;
    m_pSelectedElement = nullptr;
    vkLog(L"CDlgDTD::OnListDeselect(%d)", -1);
    DlgDTD_OnElementSelectionChanged();
    tDebugContextLeave("DlgDTD_OnListDeselect");
}

void CDlgDTD::UpdateMoveButtons()
{
    if (!m_pStructure || !m_pBtnMoveUp || !m_pBtnMoveDown)
        return;
    const int n = m_pDTD ? static_cast<int>(m_pDTD->GetNumElements()) : 0;
    const int r = m_nSelectedElement;
    const bool bSelected = m_pSelectedElement != nullptr;
    // The first two rows stay where they are, so row 2 may go down but not up, where it would
    // displace row 1. With 5 elements row 2 moves only down, row 3 both ways and row 4 only up.
    m_pBtnMoveUp->Enable(bSelected && r > 2);
    m_pBtnMoveDown->Enable(bSelected && r >= 2 && r < n - 1);
}

// The one way by which a new selection, or none, reaches the pages, the buttons and the row
// colours. With no element selected the highlight is taken off the rows.
void CDlgDTD::DlgDTD_OnElementSelectionChanged()
{
    tDebugContextEnter("DlgDTD_OnElementSelectionChanged");
    tcElement* S = m_pSelectedElement;
    if (m_pStructure)
        m_pStructure->SetSelectedElement(S, m_nSelectedElement);
    if (m_pOutputOrder)
        m_pOutputOrder->SetElement(S);
    if (m_pStyles)
        m_pStyles->SelectElement(S);
    if (m_pStructure && m_pDTD)
    {
        m_pBtnRename->Enable(S != nullptr);
        // An element type flagged against deletion can be selected and renamed, but not removed.
        m_pBtnRemove->Enable(S && !(S->GetFlags() & ELEMENTFLAG_NODELETE));
        UpdateMoveButtons();
        const int n = static_cast<int>(m_pDTD->GetNumElements());
        // Bounded by the rows as well as the elements: a preselected element can bring control
        // here while the constructor is still adding rows.
        for (int i = 0; i < n && i < m_pElementList->GetItemCount(); ++i)
        {
            tcElement* E = m_pDTD->GetElement(i);
            if (!E)
                continue;
            tcChildRelation relation;
            // Finds the element types that may contain the selected one. Only the yes or no of the
            // lookup counts; the relation it fills is not used.
            const bool bParent = S && E->GetChildByID(S->GetID(), relation);
            const bool bFixed = (E->GetFlags() & (ELEMENTFLAG_NOCHILD | ELEMENTFLAG_NODELETE)) != 0;
            wxColour text;
            // The highlight has a fixed pale green background, so its text colours are fixed dark
            // ones too; a system colour could be too light on it. Types with either flag keep a
            // greyer tone in both cases.
            if (bFixed)
                text = bParent ? wxColour(64, 64, 64) : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
            else
                text = bParent ? wxColour(0, 0, 0) : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
            const wxColour back =
                bParent ? wxColour(200, 255, 200) : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
            m_pElementList->SetItemTextColour(i, text);
            m_pElementList->SetItemBackgroundColour(i, back);
        }
    }
    tDebugContextLeave("DlgDTD_OnElementSelectionChanged");
}

// Adds one element type to the dialog's list and, in the full editor, to the structure page's
// candidate list at the same row, which keeps the two parallel.
void DlgDTD_List_InsertElement(CDlgDTD* pDialog, int nRow, tcElement* pElement)
{
    if (!pDialog || !pElement || !pDialog->m_pElementList)
        return;
    wxListCtrl* pList = pDialog->m_pElementList;
    pList->InsertItem(nRow, tDTDElementDisplayName(pDialog->m_pDoc, pElement));
    pList->SetItem(nRow, 1, tGetNodeClassName(pElement->GetClass()));
    // A known ID is followed by its label: 4 shows as 4 [Entry], while 3 stays a plain number.
    wxString sID = wxString::Format(L"%d", static_cast<int>(pElement->GetID()));
    if (const wchar_t* sKnown = DTDKnownTypeName(pElement->GetID()))
        sID += wxString(L" [") + sKnown + L"]";
    pList->SetItem(nRow, 2, sID);
    pList->SetItemData(nRow, static_cast<long>(pElement->GetID()));
    DTDFitRow(pList, nRow);
    if (pDialog->m_pStructure)
        pDialog->m_pStructure->InsertCandidateRow(nRow, pElement);
    // Grey here means that the type cannot be deleted. In the candidate list it means that the
    // type may not be a child, so one element can be grey in one list and not in the other.
    if (pElement->GetFlags() & ELEMENTFLAG_NODELETE)
        pList->SetItemTextColour(nRow, wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
}

// --- Stress tester ----------------------------------------------------------------

tcStressTest_DlgDTD::tcStressTest_DlgDTD(CDlgDTD* pDialog, int nMode) : m_pDlg(pDialog), m_nMode(nMode)
{
    // The initialiser list has set the dialog already, which matters because the actions are built
    // with it.
    InitTester();
    InitTester_Styles(this);
}

void tcStressTest_DlgDTD::InitTester()
{
    tcDebugInfo debug("InitTester");
    vkLog(L"InitTester");
    // Adds the actions only to an empty list, so a second call does not enter them twice.
    if (m_ActionList.GetNumActions() != 0)
        return;
    m_ActionList.AddAction(ID_DTD_ELEMENT_LIST, 5, "List_Elements", "tcAction_wxListCtrlRandomSelect",
                           new tcAction_wxListCtrlRandomSelect(m_pDlg, ID_DTD_ELEMENT_LIST));
    m_ActionList.AddAction(ID_DTD_NOTEBOOK, 1, "Notebook_DlgDTD", "tcAction_wxNotebookSelect",
                           new tcAction_wxNotebookSelect(m_pDlg, ID_DTD_NOTEBOOK, -1));
}

// One step of the random test. The answer is 0 once the dialog is gone or has just been closed,
// otherwise whatever the random action returns.
int tcStressTest_DlgDTD::Tick()
{
    tcDebugInfo debug("Tick");
    vkLog(L"Tick");
    if (!m_pDlg)
        return 0;
    const int r = std::rand();
    // Remainders from 10 to 999 run an action and 0 to 9 close the dialog, so about one tick in a
    // hundred ends the test: 12345 acts, 7003 closes.
    if (r % 1000 > 9)
        return DoRandomAction();
    // EndModal is meant only for a dialog that is being shown modally, hence the test.
    if (m_pDlg->IsModal())
        m_pDlg->EndModal(wxID_OK);
    // The dialog may be destroyed once its modal loop has ended, so the pointer is dropped at once
    // and later ticks stop at the null test.
    m_pDlg = nullptr;
    return 0;
}

