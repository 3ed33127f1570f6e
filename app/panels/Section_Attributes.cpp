// The attribute window's configuration, controller and the two panels:
// construction, scrolling, layout, row deletion, XML-editor rows and the
// check-list writer. The rebuild and the row builders are in
// Section_AttributesRebuild.cpp.
#include "panels/Section_Attributes.h"
#include "services/vkNativeWidget.h"

#include "panels/WQXMLEditor.h"
#include "model/vkNodeXML.h"
#include "commands/vkController.h"
#include "options/vkFieldEditControl.h"

#include "foundation/vkXML.h"
#include "foundation/vkAssert.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkStrSplit.h"
#include "gui/vkUIControlMap.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "model/vkValueHelpers.h"
#include "services/vkEntryHelpers.h"
#include "services/vkModifyGate.h"
#include "settings/vkOptions.h"
#include "settings/vkPanelsKeys.h"
#include "settings/vkProgramKeys.h"
#include "services/vkMenuItems.h"
#include "services/vkStyleFallbacks.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include <wx/textctrl.h>

#include <algorithm>

// ---------------------------------------------------------------------------
// Configuration

namespace
{
// A preset: a document title and what it adds to the configuration before
// and after the document's own rules. No preset ships.
struct tsF1Preset
{
    const wchar_t* m_sTitle;
    void (*m_pfnBefore)(tsF1Config&, tcDocument*);
    void (*m_pfnAfter)(tsF1Config&, tcDocument*);
};
const std::vector<tsF1Preset>& tF1Presets()
{
    static const std::vector<tsF1Preset> aPresets;
    return aPresets;
}

// Takes the first preset whose title equals the root's attribute 1, case included. A document
// without a root or without that attribute gets null, the same answer as no match. pDoc itself
// must not be null, which LoadF1Settings checks first.
const tsF1Preset* tFindPreset(tcDocument* pDoc)
{
    tcNode* pRoot = pDoc->GetDocumentRoot();
    const wchar_t* sTitle = pRoot ? pRoot->GetAttributeSByID(1) : nullptr;
    if (!sTitle)
        return nullptr;
    for (const tsF1Preset& preset : tF1Presets())
        if (std::wcscmp(preset.m_sTitle, sTitle) == 0)
            return &preset;
    return nullptr;
}

tcElement* tElementByName(tcDocument* pDoc, const std::wstring& sName)
{
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    return pDTD && !sName.empty() ? pDTD->FindElementByName(sName) : nullptr;
}
}

// The argument is unsigned, so a negative stored width arrives as a huge number and ends at the
// upper limit: 12 gives 30, 90 stays 90, 900 gives 500, and -1 comes in as 4294967295 and gives
// 500 as well.
int32_t tF1ClampLabelWidth(unsigned nStored)
{
    if (nStored < 30u)
        return 30;
    if (nStored > 500u)
        return 500;
    return static_cast<int32_t>(nStored);
}

// Milliseconds. A value out of range goes to the upper limit and not to the nearest one: 0 and -5
// both give 60000, as 90000 does, while 1 to 60000 are kept. Without options the limit is 6000.
int tF1RebuildLimit(const tcProperties* pOptions)
{
    const int nLimit = pOptions ? static_cast<int>(pOptions->GetInt(SK_AttrWindow_MaxRebuildTime.m_sPath,
                                                                     SK_AttrWindow_MaxRebuildTime.m_sKey, 6000))
                                : 6000;
    return nLimit < 1 || nLimit > 60000 ? 60000 : nLimit;
}

int tF1FieldHeight(const wxWindow* pField)
{
    const tsTallScriptReach reach = tTallScriptReach(pField, pField->GetFont());
    return pField->GetBestSize().GetHeight() + reach.nAbove + reach.nBelow;
}

// Keeps the row height within 24 to 100 pixels: 18 gives 24, 31 stays 31, 140 gives 100. Every row
// has this one height, so row positions and scroll ranges are plain multiples of it.
int tF1RowHeightFromProbe(int nBestHeight)
{
    int nHeight = 24;
    if (nBestHeight > 24)
        nHeight = nBestHeight;
    return std::min(nHeight, 100);
}

void tDeclareAttrWindowSettings(tcProperties& set)
{
    // The rows name the keys and defaults; the attribute window declares
    // them with the texts the settings dialog shows.
    static const struct
    {
        const tsSettingKey* m_pKey;
        const wchar_t* m_sDescription;
    } aKeys[] = {
        {&SK_AttrWindow_ShowNewBoxes, L"Show special 'new' boxes under Attributes (F1)"},
        {&SK_AttrWindow_GroupFields, L"Group configured related text fields on single rows under Attributes (F1)"},
        {&SK_AttrWindow_BoldHeadings,
         L"Show headings in bold under Attributes (F1). Setting may require re-opening the document."},
        {&SK_AttrWindow_BoldLabels,
         L"Show labels in bold under Attributes (F1). Setting may require re-opening the document."},
        {&SK_AttrWindow_ShowFixedAttributes,
         L"Show 'fixed value' (read-only) attributes under Attributes (F1) (except 'fixed script attribute "
         L"values', which are controlled by a separate setting)."},
        {&SK_AttrWindow_ShowFixedScriptAttributes, L"Show 'fixed script attribute values' under Attributes (F1)."},
        {&SK_AttrWindow_EditNumberingAsLetters,
         L"Allow display and edit of integer attributes based on numbering scheme (e.g. letters) defined in "
         L"Styles system instead of underlying numberical value under Attributes (F1)"},
        {&SK_AttrWindow_ShowHeadingHierarchy,
         L"[Beta/Experimental] Show element nesting hierarchy for element headings instead of only the element "
         L"name itself (e.g. Grandparent/Parent/Element)"},
        {&SK_AttrWindow_TextLabelWidth, L"Width in pixels of left-side edit control labels under Attributes (F1)."},
        {&SK_AttrWindow_MaxRebuildTime,
         L"If attributes windows is taking longer than this amount of time to rebuild, then stop. [Milliseconds]"},
    };
    for (const auto& k : aKeys)
        set.AddProperty(k.m_pKey->m_eType, k.m_pKey->m_sPath, k.m_pKey->m_sKey, k.m_pKey->m_sDefault,
                        k.m_sDescription, k.m_pKey->m_eMetatype);
}

// Without options the configuration keeps the values it has. The defaults passed below are written
// apart from m_sDefault of the key rows that tDeclareAttrWindowSettings declares, so a change of a
// default has to be made in both places.
void GetAttrWindowOptions(tsF1Config& config, const tcProperties* pOptions)
{
    if (!pOptions)
        return;
    auto bool_of = [pOptions](const tsSettingKey& key, bool bDefault)
    { return pOptions->GetBool(key.m_sPath, key.m_sKey, bDefault); };
    config.m_bShowNewBoxes = bool_of(SK_AttrWindow_ShowNewBoxes, true);
    config.m_bGroupFields = bool_of(SK_AttrWindow_GroupFields, true);
    config.m_bBoldHeadings = bool_of(SK_AttrWindow_BoldHeadings, true);
    config.m_bBoldLabels = bool_of(SK_AttrWindow_BoldLabels, false);
    config.m_bShowFixedAttributes = bool_of(SK_AttrWindow_ShowFixedAttributes, false);
    config.m_bShowFixedScriptAttributes = bool_of(SK_AttrWindow_ShowFixedScriptAttributes, false);
    config.m_bEditNumberingAsLetters = bool_of(SK_AttrWindow_EditNumberingAsLetters, false);
    config.m_bShowHeadingHierarchy = bool_of(SK_AttrWindow_ShowHeadingHierarchy, false);
    config.m_nTextLabelWidth = tF1ClampLabelWidth(
        pOptions->GetInt(SK_AttrWindow_TextLabelWidth.m_sPath, SK_AttrWindow_TextLabelWidth.m_sKey, 90));
}

void InitF1Config(tsF1Config& config, tcDocument* pDoc)
{
    config.m_setHiddenAttributes.clear();
    config.m_setXMLBlockElements.clear();
    config.m_mapAutoNewControls.clear();
    config.m_setNewTextBoxElements.clear();
    config.m_aFieldGroups.clear();
    config.m_mapDisplayItems.clear();
    if (!pDoc)
        return;
    tDeclareAttrWindowSettings(*tGetOptions());
    GetAttrWindowOptions(config, tGetOptions());
    config.m_pDTDInfo = tGetDocDTDInfo(pDoc);
}

// Reads one rule of the form Child, Child:Attribute or Parent/Child:Attribute and files the pair
// under its parent in m_mapAutoNewControls. With the rule Entry/Sense:type, parent Entry gets the
// pair (Sense, type). A named parent that the DTD does not have leaves the default parent in
// place. A rule whose child is unknown, or is no child of the parent in the DTD, is dropped
// without a message.
void Helper_AddAutoNewControls(tsF1Config& config, tcDocument* pDoc, const std::wstring& sDefaultParent,
                               const std::wstring& sRule)
{
    if (!pDoc || sRule.empty())
        return;
    tcElement* pParent = tElementByName(pDoc, sDefaultParent);
    std::wstring sRest = sRule;
    const size_t nSlash = sRule.find(L'/');
    if (nSlash != std::wstring::npos)
    {
        std::wstring sParent = sRule.substr(0, nSlash);
        sRest = sRule.substr(nSlash + 1);
        tStrTrim(sParent);
        tStrTrim(sRest);
        if (tcElement* pNamed = tElementByName(pDoc, sParent))
            pParent = pNamed;
    }
    if (!pParent)
        return;
    std::wstring sChild, sAttr;
    if (sRest.find(L':') != std::wstring::npos)
    {
        std::vector<std::wstring> aFields;
        tcStrTok::StrTokFast(sRest.c_str(), aFields, L':');
        if (aFields.size() != 2)
            return;
        sChild = aFields[0];
        sAttr = aFields[1];
    }
    else
        sChild = sRest;
    tcElement* pChild = tElementByName(pDoc, sChild);
    if (!pChild || !pParent->FindChildByID(pChild->GetID()))
        return;
    tcAttribute* pAttr = sAttr.empty() ? nullptr : pChild->FindAttributeByName(sAttr.c_str());
    auto& aList = config.m_mapAutoNewControls[pParent];
    const std::pair<tcElement*, tcAttribute*> pair(pChild, pAttr);
    // The list keeps the order in which the rules came; a pair that is there already stays at its
    // first place.
    if (std::find(aList.begin(), aList.end(), pair) == aList.end())
        aList.push_back(pair);
}

// asRules ends with a null pointer and may itself be null, which adds nothing. A null sParent
// counts as an empty default, so each rule must then name its parent.
void Helper_AddNewBoxesFor(tsF1Config& config, tcDocument* pDoc, const wchar_t* sParent,
                           const wchar_t* const* asRules)
{
    for (; asRules && *asRules; ++asRules)
        Helper_AddAutoNewControls(config, pDoc, sParent ? sParent : L"", *asRules);
}

// The order decides what ends up first: the containers are emptied, then the preset's first hook,
// the document's own rules and the preset's second hook add to them. Since a repeated pair keeps
// its first place, the first hook also fixes where its pairs stand among the document's.
void LoadF1Settings(tsF1Config& config, tcDocument* pDoc)
{
    InitF1Config(config, pDoc);
    if (!pDoc)
        return;
    const tsF1Preset* pPreset = tFindPreset(pDoc);
    if (pPreset && pPreset->m_pfnBefore)
        pPreset->m_pfnBefore(config, pDoc);
    std::wstring sRules = pDoc->GetProperties()
                              ? pDoc->GetProperties()->GetStringS(L"UserInterface", L"AutoNewEditControls", L"")
                              : std::wstring();
    // CR LF has to be folded first: a CR LF b becomes a CR b. With the single LF replaced first,
    // the pair would turn into two breaks with an empty line between.
    tStrReplaceW(sRules, L"\r\n", L"\r", true);
    tStrReplaceW(sRules, L"\n", L"\r", true);
    std::vector<std::wstring> aLines;
    tcStrTok::StrTokFast(sRules.c_str(), aLines, L'\r');
    for (std::wstring& sLine : aLines)
    {
        tStrTrim(sLine);
        // No default parent is given here, so a document's rule without a slash finds no parent
        // and adds nothing. A blank line is empty after the trim and adds nothing either.
        Helper_AddAutoNewControls(config, pDoc, std::wstring(), sLine);
    }
    if (pPreset && pPreset->m_pfnAfter)
        pPreset->m_pfnAfter(config, pDoc);
}

// ---------------------------------------------------------------------------
// New-box records

void tsOnTextChangeData::Set(const std::wstring& sLabel, tcNode* pEntryNode, tcNode* pParentNode, tcElement* pElem,
                             tcAttribute* pAttr)
{
    m_sLabel = sLabel;
    pEntry = pEntryNode;
    pParent = pParentNode;
    pElement = pElem;
    pAttribute = pAttr;
    // The set is filled anew with these two nodes. NodesStillThere asks it before it follows
    // either pointer, so a node stored above without being added here would count as gone.
    m_Nodes.ClearNodes();
    if (pEntry)
        m_Nodes.AddNode(pEntry);
    if (pParent)
        m_Nodes.AddNode(pParent);
}

// pEntry is dereferenced just in the last step, after both pointers were found to be non-null and
// in the set. The parent may be the entry itself, or must still hang somewhere below it.
bool tsOnTextChangeData::NodesStillThere() const
{
    if (!pEntry || !pParent || !m_Nodes.NodeInSet(pEntry) || !m_Nodes.NodeInSet(pParent))
        return false;
    return pParent == pEntry || pEntry->FindDescendant(pParent);
}

// ---------------------------------------------------------------------------
// CF1Controller

void CF1Controller::InitF1Controller(tcDocument* pDoc, CAttributes1* pAttributes1, CAttributes2* pAttributes2)
{
    m_pDocument = pDoc;
    m_pAttributes1 = pAttributes1;
    m_pAttributes2 = pAttributes2;
}

namespace
{
// The rows' nodes may be freed already: they are only compared with the
// nodes of the kept subtree, gathered once for all rows.
class tcKeptNodes
{
public:
    explicit tcKeptNodes(tcNode* pKeepRoot) : m_pRoot(pKeepRoot) {}
    // Without a root to keep, every node is gone, a null one included. With a root, null and the
    // root itself are kept, so a row that has no node is not detached; other nodes are looked up
    // in the subtree's set.
    bool Gone(tcNode* pNode)
    {
        if (!m_pRoot)
            return true;
        if (!pNode || pNode == m_pRoot)
            return false;
        if (!m_bFilled)
        {
            m_bFilled = true;
            std::vector<tcNode*> aAll;
            m_pRoot->GetAllDescendants(aAll);
            m_setNodes.insert(aAll.begin(), aAll.end());
        }
        return m_setNodes.count(pNode) == 0;
    }

private:
    tcNode* m_pRoot;
    bool m_bFilled = false;
    std::unordered_set<const tcNode*> m_setNodes;
};

// Takes the node away from a row but leaves its windows in place, so the rows keep their order and
// positions. The editor holds a node pointer of its own, which is why it is reset too and clearing
// c.pNode is not enough.
void tDetachControl(tsF1Control& c)
{
    wxWindow* pEdit = CAttributes1::GetEditControl(c);
    if (!pEdit)
        return;
    pEdit->Disable();
    c.pNode = nullptr;
    c.idElem = 0;
    c.idAttr = 0;
    c.bNewBox = false;
    if (c.pXMLEditor)
        c.pXMLEditor->SetEditNode(nullptr, -1);
}
}

// Detaches the rows and check-list columns whose node is no longer in the tree under pKeepRoot; a
// null pKeepRoot counts every node as gone. Fields within a row are tested one by one, since each
// has a node of its own. No row or column is removed.
void CF1Controller::CheckForRemovedNodeControls(tcNode* pKeepRoot)
{
    tcKeptNodes kept(pKeepRoot);
    if (m_pAttributes1)
        for (tsF1Control& row : m_pAttributes1->m_aControls)
        {
            if (row.paSubControls)
                for (tsF1Control& sub : *row.paSubControls)
                    if (kept.Gone(sub.pNode))
                        tDetachControl(sub);
            if (kept.Gone(row.pNode))
                tDetachControl(row);
        }
    if (m_pAttributes2)
        for (tsF1CheckList& column : m_pAttributes2->m_aCheckLists)
            if (kept.Gone(column.pNode))
            {
                column.pNode = nullptr;
                column.idAttr = 0;
                if (column.pList)
                    column.pList->Disable();
            }
}

// ---------------------------------------------------------------------------
// CAttributes1: construction

// clang-format off
wxBEGIN_EVENT_TABLE(CAttributes1, wxPanel)
    EVT_SIZE(CAttributes1::OnSize)
    EVT_SCROLLWIN(CAttributes1::OnScroll)
    EVT_CHAR_HOOK(CAttributes1::OnCharHook)
    EVT_CHECKBOX(ID_F1_INCOMPLETE, CAttributes1::OnIncomplete)
    EVT_COMMAND_RANGE(ID_F1_FIRST_CONTROL, ID_F1_LAST_CONTROL, wxEVT_TEXT, CAttributes1::OnTextChange)
    EVT_COMMAND_RANGE(ID_F1_FIRST_CONTROL, ID_F1_LAST_CONTROL, wxEVT_CHOICE, CAttributes1::OnAttrChoice)
    EVT_COMMAND_RANGE(ID_F1_LAST_CONTROL + 1, ID_F1_LAST_CONTROL + ID_F1_BROWSE_OFFSET, wxEVT_BUTTON,
                      CAttributes1::OnBrowse)
wxEND_EVENT_TABLE()
// clang-format on

CAttributes1::CAttributes1(tsF1SectionState* pSection, wxWindow* pParent, wxWindowID id, const wxPoint& pos,
                           const wxSize& size, long nStyle)
    : wxPanel(pParent, id, pos, size, nStyle), m_pSection(pSection)
{
    m_pDocument = pSection ? pSection->pDocument : nullptr;
    m_pF1Controller = pSection ? pSection->pF1Controller : nullptr;
    vkLog(L"CAttributes1::CAttributes1()");
    LoadF1Settings(m_pDocument);
    m_nControlHeight = 24;
    m_nScrollbarWidth = wxSystemSettings::GetMetric(wxSYS_VSCROLL_ARROW_X, this);
    // GetMetric gives -1 for a metric the platform does not know; GetRowWidth subtracts this
    // value, so a negative one would make the rows wider than the panel.
    if (m_nScrollbarWidth < 0)
        m_nScrollbarWidth = 0;
    int nClientHeight = 0;
    const int nBest = ProbeTextHeight(nClientHeight);
    m_nControlHeight = tF1RowHeightFromProbe(nBest);
    vkLog(L"CAttributes1[[[[ControlHeight=%d, H=%d, BH=%d]]]", m_nControlHeight, nClientHeight, nBest);
    vkLog(L"CAttributes1::CAttributes1() Done");
}

// Skip is called on each path that does not move the focus here, so the key goes on to the field
// or the toolkit. The one path that moves it ends without Skip, so that Tab is not handled twice.
void CAttributes1::OnCharHook(wxKeyEvent& event)
{
    // The toolkit's own focus chain does not know the rows' order, and from
    // a field it handed the focus to a window outside the page, where the
    // keys typed next were lost; the page moves it itself, in row order
    // (the order of its children).
    if (event.GetKeyCode() != WXK_TAB || event.ControlDown() || event.AltDown())
    {
        event.Skip();
        return;
    }
    // The focus may be in a window inside a field, so the climb goes up to the direct child of the
    // page; it ends with null if the focus is outside the page or nowhere.
    wxWindow* pField = wxWindow::FindFocus();
    while (pField && pField->GetParent() != this)
        pField = pField->GetParent();
    if (!pField)
    {
        event.Skip();
        return;
    }
    // A multi-line field keeps Tab for itself.
    if (auto* pEditor = dynamic_cast<WQXMLEditor*>(pField); pEditor && !pEditor->IsSingleLine())
    {
        event.Skip();
        return;
    }
    if (auto* pText = dynamic_cast<wxTextCtrl*>(pField); pText && pText->IsMultiLine())
    {
        event.Skip();
        return;
    }
    const wxWindowList& children = GetChildren();
    const bool bForward = !event.ShiftDown();
    // The child list holds the order that SortChildWindows made, so walking it forward or back
    // follows the rows.
    auto it = std::find(children.begin(), children.end(), pField);
    if (it == children.end())
    {
        event.Skip();
        return;
    }
    wxWindow* pNext = nullptr;
    if (bForward)
    {
        for (++it; it != children.end() && !pNext; ++it)
            if ((*it)->IsShown() && (*it)->IsEnabled() && (*it)->CanAcceptFocusFromKeyboard())
                pNext = *it;
    }
    else
        while (it != children.begin() && !pNext)
        {
            --it;
            if ((*it)->IsShown() && (*it)->IsEnabled() && (*it)->CanAcceptFocusFromKeyboard())
                pNext = *it;
        }
    if (!pNext)
    {
        // Past the first or the last field the toolkit leaves the page.
        event.Skip();
        return;
    }
    const int nRow = FindRowOwning(pNext);
    if (nRow >= 0)
        EnsureRowVisible(nRow);
    pNext->SetFocusFromKbd();
    AskCheckoutBeforeTyping(pNext);
}

// Measures with a throwaway control and returns the height a field needs; nClientHeight gets the
// inner height. The map is allocated and never deleted, so no destructor of it runs at program
// exit.
int CAttributes1::ProbeTextHeight(int& nClientHeight)
{
    // Every section window has this page: a text control's heights are
    // measured once per font and resolution for the process.
    static auto* s_pHeights = new std::map<wxString, std::pair<int, int>>;
    const wxString sKey = GetFont().GetNativeFontInfoDesc() + wxString::Format(" %d", GetDPI().y);
    auto it = s_pHeights->find(sKey);
    if (it == s_pHeights->end())
    {
        Freeze();
        auto* pProbe = new CTextCtrl(this, wxID_ANY, L"S", wxDefaultPosition, wxDefaultSize, 0);
        // The toolkit sizes a field by its own font; the fields of a row
        // (the XML editor's among them) take the marks of every script.
        const int nBest = tF1FieldHeight(pProbe);
        // The client height grows by the same amount as the best height. With a best size of 28, a
        // client height of 24 and 6 pixels for tall scripts, nBest is 34 and the client height is
        // 24 + 34 - 28 = 30.
        const std::pair<int, int> heights(
            nBest, pProbe->GetClientSize().GetHeight() + nBest - pProbe->GetBestSize().GetHeight());
        pProbe->Destroy();
        Thaw();
        it = s_pHeights->emplace(sKey, heights).first;
    }
    nClientHeight = it->second.second;
    return it->second.first;
}

CAttributes1::~CAttributes1()
{
    // The windows are children of the panel and go with it; the records
    // and the callback records they hold are released here.
    for (tsF1Control& row : m_aControls)
    {
        if (row.paSubControls)
            for (tsF1Control& sub : *row.paSubControls)
                delete sub.pCallbackData;
        delete row.pCallbackData;
    }
    m_aControls.clear();
    m_setUsedIDs.clear();
}

void CAttributes1::LoadF1Settings(tcDocument* pDoc) { ::LoadF1Settings(m_F1Config, pDoc); }

// Makes the check box that takes the right half of the first row's band, labelled with the name
// the DTD gives attribute 8 of element 4, or a dash if either is absent. XML-type documents get no
// box, so LayoutControls tests the pointer.
void CAttributes1::Init()
{
    if (!m_pDocument || tIsXMLTypeDocument(m_pDocument))
        return;
    tcDTD* pDTD = m_pDocument->GetDTD();
    tcElement* pEntry = pDTD ? pDTD->GetElementByID(4) : nullptr;
    tcAttribute* pIncomplete = pEntry ? pEntry->FindAttributeByID(8) : nullptr;
    m_pIncompleteCheckBox =
        new wxCheckBox(this, ID_F1_INCOMPLETE, pIncomplete ? wxString(pIncomplete->GetName()) : wxString(L"-"));
    m_pIncompleteCheckBox->Disable();
}

// ---------------------------------------------------------------------------
// CAttributes1: scrolling and layout

int CAttributes1::GetRowWidth() const
{
    // The scroll bar's width comes in by the flag that UpdateScrollbars sets, so that call has to
    // come before a layout, as in OnSize.
    return GetSize().GetWidth() - (m_bScrollbarShown ? m_nScrollbarWidth : 0);
}

// Works in pixels: ten rows of 24 make 240, so a panel of 300 needs no bar and goes back to the
// top, while one of 200 shows the bar and holds the position to at most 40. bKeepPosition matters
// just when all rows fit. The result is true when the bar appeared or went, which changes
// GetRowWidth and with it the width of the rows.
bool CAttributes1::UpdateScrollbars(bool bKeepPosition)
{
    const bool bWasShown = m_bScrollbarShown;
    const int nTotal = static_cast<int>(m_aControls.size()) * m_nControlHeight;
    const int nPanel = GetSize().GetHeight();
    if (nTotal < nPanel)
    {
        if (!bKeepPosition)
            m_nScrollPos = 0;
        m_bScrollbarShown = false;
    }
    else
    {
        m_bScrollbarShown = true;
        if (nTotal - nPanel < m_nScrollPos)
            m_nScrollPos = nTotal - nPanel;
    }
    SetScrollbar(wxVERTICAL, m_nScrollPos, nPanel, nTotal, true);
    return bWasShown != m_bScrollbarShown;
}

// Puts each row at its index times the row height, less the scroll position. With bOnlyFlagged
// just the rows with bNeedsLayout are placed, so a change that shifts later rows must have flagged
// those too. The branches go by which window a row holds, and the first match wins.
void CAttributes1::LayoutControls(bool bOnlyFlagged)
{
    const int W = GetRowWidth();
    const int L = m_F1Config.m_nTextLabelWidth;
    const int H = m_nControlHeight;
    const int S = m_nScrollPos;
    // Freezing visits every window; a layout that moves none needs none.
    bool bFrozen = false;
    auto place = [this, &bFrozen](wxWindow* pWindow, int x, int y, int w, int h)
    {
        // A narrow panel leaves a row less than nothing. At least a pixel:
        // GTK keeps a control once given no size at one pixel even after
        // later, real sizes, so the field would stay undrawn and unclickable.
        // A check box never gets less than its box and label (GTK cannot
        // lay it out in less): it is cut at the panel's edge instead.
        w = std::max(w, 1);
        h = std::max(h, 1);
        if (dynamic_cast<wxCheckBox*>(pWindow))
        {
            const wxSize best = pWindow->GetBestSize();
            w = std::max(w, best.GetWidth());
            h = std::max(h, best.GetHeight());
        }
        // Nor does a control with scroll bars get less than their room.
        else if (auto* pText = dynamic_cast<wxTextCtrl*>(pWindow); (pText && pText->IsMultiLine()) ||
                                                                  dynamic_cast<wxListBox*>(pWindow))
        {
            int nLeastW = 0, nLeastH = 0;
            tNativeLeastSize(pWindow, nLeastW, nLeastH);
            w = std::max(w, nLeastW);
            h = std::max(h, nLeastH);
        }
        if (pWindow->GetRect() == wxRect(x, y, w, h))
            return;
        if (!bFrozen)
        {
            bFrozen = true;
            Freeze();
        }
        pWindow->SetSize(x, y, w, h);
    };
    // Shares the band of row 0 and scrolls with it. The two do not collide when that row is a
    // heading, since a heading is given just the left half.
    if (m_pIncompleteCheckBox)
        place(m_pIncompleteCheckBox, W / 2, -S, W / 2, H);
    for (size_t i = 0; i < m_aControls.size(); ++i)
    {
        tsF1Control& row = m_aControls[i];
        if (bOnlyFlagged && !row.bNeedsLayout)
            continue;
        const int y = static_cast<int>(i) * H - S;
        if (row.pText)
        {
            if (row.pBrowse)
            {
                // The 74 pixels are the button's 69 and a right margin of 5. With W 300 and L 90
                // the field runs from 90 to 226 and the button from 226 to 295.
                place(row.pText, L, y, W - L - 74, H);
                place(row.pBrowse, W - 74, y, 69, H);
            }
            else
                place(row.pText, L, y, W - L - 5, H);
            if (row.pLabel)
                place(row.pLabel, 0, y, L, H);
        }
        else if (row.pXMLEditor)
        {
            place(row.pXMLEditor, L, y, W - L - 5, H);
            if (row.pLabel)
                place(row.pLabel, 0, y, L, H);
        }
        else if (row.pHeading)
            place(row.pHeading, 0, y + 5, W / 2, H - 5);
        else if (row.pCombo || row.pChoice)
        {
            wxWindow* pControl = row.pCombo ? static_cast<wxWindow*>(row.pCombo) : row.pChoice;
            place(pControl, L, y, W - L - 5, H);
            if (row.pLabel)
                place(row.pLabel, 0, y, L, H);
        }
        else if (row.paSubControls && !row.paSubControls->empty())
        {
            int T = 0;
            if (row.pLabel)
            {
                place(row.pLabel, 0, y, L, H);
                T = L;
            }
            const int n = static_cast<int>(row.paSubControls->size());
            const int V = W - T - 5;
            // Fields are 7 pixels apart. With W 300, L 90 and two fields, V is 205 and each field
            // gets (205 - 7) / 2 = 99, at x 90 and 196, so the last ends at 295. If the gaps alone
            // would use up V, it is divided without them, and place lifts a width below 1 to 1.
            const int w = 7 * (n - 1) < V ? (V - 7 * (n - 1)) / n : V / n;
            int x = T;
            for (tsF1Control& sub : *row.paSubControls)
            {
                // The label gets at most half of the field, or a third if there is a button, and
                // no more than L. With w 240, L 90 and a button: label 80, R 160, button 69, edit
                // control 91. Up to R 137 the button and the edit control share R about evenly;
                // from 138 on the edit control gets at least the button's 69.
                const int nLabel = std::min(sub.pBrowse ? w / 3 : w / 2, L);
                const int R = w - nLabel;
                const int nButton = sub.pBrowse ? (R > 137 ? 69 : R / 2) : 0;
                if (sub.pLabel)
                    place(sub.pLabel, x, y, nLabel, H);
                if (wxWindow* pEdit = GetEditControl(sub))
                    place(pEdit, x + nLabel, y, R - nButton, H);
                if (sub.pBrowse)
                    place(sub.pBrowse, x + w - nButton, y, nButton, H);
                sub.bNeedsLayout = false;
                x += w + 7;
            }
        }
        row.bNeedsLayout = false;
    }
    if (bFrozen)
        Thaw();
    // Controls made during the toolkit's layout of this page may not have
    // been placed by it; asked once the layout has returned.
    wxWeakRef<wxWindow> pSelf(this);
    // The weak reference goes null when the panel is destroyed before the queued call runs.
    CallAfter([pSelf] {
        if (pSelf)
            tPlaceUnplacedNativeChildren(pSelf.get());
    });
}

void CAttributes1::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (m_aControls.empty())
        return;
    UpdateScrollbars(false);
    LayoutControls(false);
}

// ScrollWindow moves the child windows along with the picture, so no layout is needed: from 48 to
// 72 everything moves by -24, one row up. m_nScrollPos must agree with the windows' places, or the
// next LayoutControls would make them jump.
void CAttributes1::ScrollTo(int nNewPos)
{
    const int N = static_cast<int>(m_aControls.size());
    const int CH = GetSize().GetHeight();
    if (nNewPos != m_nScrollPos)
    {
        const int nOld = m_nScrollPos;
        m_nScrollPos = nNewPos;
        ScrollWindow(0, nOld - nNewPos);
    }
    SetScrollbar(wxVERTICAL, m_nScrollPos, CH, N * m_nControlHeight, true);
}

void CAttributes1::OnScroll(wxScrollWinEvent& event)
{
    if (event.GetOrientation() != wxVERTICAL)
        return;
    const int H = m_nControlHeight;
    const int CH = GetSize().GetHeight();
    const int N = static_cast<int>(m_aControls.size());
    const int P = m_nScrollPos;
    const int nMax = N * H - CH;
    int nNew = P;
    const wxEventType t = event.GetEventType();
    // A page is the panel less one row, so one row stays in view across the step. With 20 rows of
    // 24 in a panel of 200, nMax is 280: from 190, page up goes to 190 + 24 - 200 = 14 and page
    // down to 366, cut to 280.
    if (t == wxEVT_SCROLLWIN_PAGEUP)
        nNew = std::max(P + H - CH, 0);
    else if (t == wxEVT_SCROLLWIN_PAGEDOWN || t == wxEVT_SCROLLWIN_LINEDOWN)
    {
        nNew = t == wxEVT_SCROLLWIN_PAGEDOWN ? P + CH - H : P + H;
        if (static_cast<unsigned>(nMax) < static_cast<unsigned>(nNew))
            nNew = nMax;
    }
    else if (t == wxEVT_SCROLLWIN_LINEUP)
        nNew = P - std::min(P, H);
    else if (t == wxEVT_SCROLLWIN_THUMBTRACK)
        nNew = event.GetPosition();
    ScrollTo(nNew);
}

// A row that is fully in view is not moved. Otherwise it goes to about the middle: with rows of 24
// and a panel of 200, row 10 at 240 gives 240 - 100 = 140. With 20 rows, row 19 would give 356 and
// is cut to the last position, 280.
void CAttributes1::EnsureRowVisible(int nRow)
{
    const int H = m_nControlHeight;
    const int CH = GetSize().GetHeight();
    const int N = static_cast<int>(m_aControls.size());
    const int Y = nRow * H;
    if (Y >= m_nScrollPos && Y + H <= m_nScrollPos + CH)
        return;
    int nNew = Y - CH / 2;
    if (nNew < 0)
        nNew = 1;
    if (static_cast<unsigned>(N * H - CH) < static_cast<unsigned>(nNew))
        nNew = N * H - CH;
    ScrollTo(nNew);
}

// ---------------------------------------------------------------------------
// CAttributes1: rows

int32_t CAttributes1::AllocateControlID()
{
    // Finds the lowest free ID, and relies on m_setUsedIDs being sorted: with the first, second
    // and fourth ID in use, n steps past two, meets the fourth, stops and takes the third. Reusing
    // low IDs helps to keep them inside the ranges of the event table, through which the text and
    // choice events arrive.
    int32_t n = ID_F1_FIRST_CONTROL;
    for (int32_t id : m_setUsedIDs)
    {
        if (id > n)
            break;
        if (id == n)
            ++n;
    }
    m_setUsedIDs.insert(n);
    return n;
}

void CAttributes1::ReleaseControlID(int nID) { m_setUsedIDs.erase(nID); }

// A record has at most one of the four; a heading or a row of several fields gives null.
wxWindow* CAttributes1::GetEditControl(const tsF1Control& c)
{
    if (c.pText)
        return c.pText;
    if (c.pXMLEditor)
        return c.pXMLEditor;
    if (c.pCombo)
        return c.pCombo;
    return c.pChoice;
}

void CAttributes1::ClearControls() { DeleteControls(m_aControls); }

// Goes from the back, so that no record has to move. A record's fields go first, in the same way;
// their list is gone by the time DestroyControl runs, so no ID is released twice.
void CAttributes1::DeleteControls(std::vector<tsF1Control>& aControls)
{
    while (!aControls.empty())
    {
        tsF1Control& c = aControls.back();
        if (c.paSubControls)
        {
            DeleteControls(*c.paSubControls);
            c.paSubControls.reset();
        }
        if (c.nID > 0)
            ReleaseControlID(c.nID);
        DestroyControl(c);
        aControls.pop_back();
    }
}

// Ends the windows and callback records of one record but leaves c.nID in use, for the caller to
// release; the IDs of its fields are released here. The window pointers are set to null, so the
// record can be filled again.
void CAttributes1::DestroyControl(tsF1Control& c)
{
    auto kill = [](auto*& p)
    {
        delete p;
        p = nullptr;
    };
    kill(c.pText);
    kill(c.pLabel);
    kill(c.pHeading);
    kill(c.pCombo);
    kill(c.pChoice);
    kill(c.pBrowse);
    if (c.pXMLEditor)
    {
        // The context is a void pointer, so the cast is what makes the record's destructor run. It
        // is cleared before Destroy, so that nothing that runs meanwhile can find the freed
        // record.
        delete static_cast<tsOnTextChangeData*>(c.pXMLEditor->m_pTextChangedContext);
        c.pXMLEditor->m_pTextChangedContext = nullptr;
        c.pXMLEditor->Destroy();
        c.pXMLEditor = nullptr;
    }
    c.pfnCallback = nullptr;
    delete c.pCallbackData;
    c.pCallbackData = nullptr;
    if (c.paSubControls)
    {
        for (tsF1Control& sub : *c.paSubControls)
        {
            if (sub.nID > 0)
                ReleaseControlID(sub.nID);
            DestroyControl(sub);
        }
        c.paSubControls.reset();
    }
    c.bNeedsLayout = false;
}

bool CAttributes1::IsOwnXMLEditor(wxWindow* pWindow) const
{
    for (const tsF1Control& row : m_aControls)
    {
        if (row.pXMLEditor && row.pXMLEditor == pWindow)
            return true;
        if (row.paSubControls)
            for (const tsF1Control& sub : *row.paSubControls)
                if (sub.pXMLEditor && sub.pXMLEditor == pWindow)
                    return true;
    }
    return false;
}

// A window without a number counts as -1 and so comes before those numbered 0 or higher; two such
// windows compare as equal.
int CAttributes1::CompareChildOrder(wxWindow* a, wxWindow* b) const
{
    auto number = [this](wxWindow* w)
    {
        auto it = m_mapChildOrder.find(w);
        return it == m_mapChildOrder.end() ? -1 : it->second;
    };
    const int na = number(a), nb = number(b);
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

void CAttributes1::SortChildWindows()
{
    // Only the edit controls take part in keyboard navigation. Each row
    // holds at most one, so their sorted order is the row order (a row's
    // fields before the row); moving each behind the one before gives it.
    std::vector<wxWindow*> aOrder;
    aOrder.reserve(m_aControls.size());
    auto add = [&aOrder](const tsF1Control& c)
    {
        for (wxWindow* w : {static_cast<wxWindow*>(c.pXMLEditor), static_cast<wxWindow*>(c.pText),
                            static_cast<wxWindow*>(c.pChoice), static_cast<wxWindow*>(c.pCombo)})
            if (w)
                aOrder.push_back(w);
    };
    for (const tsF1Control& row : m_aControls)
    {
        if (row.paSubControls)
            for (const tsF1Control& sub : *row.paSubControls)
                add(sub);
        add(row);
    }
    // One that is there already is not moved: the move would leave the
    // list as it is.
    wxWindow* pPrev = nullptr;
    wxWindowList::compatibility_iterator prevNode;
    for (wxWindow* w : aOrder)
    {
        if (pPrev)
        {
            wxWindowList::compatibility_iterator next;
            if (prevNode)
                next = prevNode->GetNext();
            if (next && next->GetData() == w)
            {
                prevNode = next;
                pPrev = w;
                continue;
            }
            // With children A X B and the order A B, B is not next after A and is moved there: A B
            // X.
            w->MoveAfterInTabOrder(pPrev);
        }
        // Looked up again, since a move takes the window out of the child list and puts it in
        // elsewhere, which leaves the earlier node of no use.
        prevNode = GetChildren().Find(w);
        pPrev = w;
    }
}

// A label can outlive the content it was made for, so both branches set the text colour; without
// styles the system's menu colours replace what an earlier call set. If the styles give no
// background, the label keeps the one it had.
void CAttributes1::SetTextLabelColours(tcDocument* pDoc, wxStaticText* pLabel, uint32_t idElem, uint32_t idAttr)
{
    if (tSoftAssert(pLabel != nullptr, __FILE__, __LINE__, "pTextLabel"))
        return;
    const tcOptions* pOptions = tGetOptions();
    const bool bColours = pOptions->GetBool(SK_UserInterface_UseColoursInAttributesWindow.m_sPath,
                                            SK_UserInterface_UseColoursInAttributesWindow.m_sKey, false);
    tcStyles* pStyles = bColours && pDoc ? pDoc->GetCurrentStyles() : nullptr;
    if (pStyles)
    {
        pLabel->SetForegroundColour(
            HexToColour(GetStyleColour(pStyles, static_cast<int>(idElem), static_cast<int>(idAttr), "000000")));
        const std::string sBack = tGetColourB(pStyles);
        if (!sBack.empty())
            pLabel->SetBackgroundColour(HexToColour(sBack));
    }
    else
    {
        pLabel->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENUTEXT));
        pLabel->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));
    }
}

namespace
{
// Fits OnTextChanged to the editor's plain callback. The casts have to name the types that
// SetXMLEditorRow stores, the controller as user data and the new-box record as attached data; the
// compiler cannot check that through void pointers.
void tXMLEditorTextChanged(void* pUserData, void* pAttachedData, int, WQXMLEditor*, const wxString& sText)
{
    CAttributes1::OnTextChanged(static_cast<CF1Controller*>(pUserData),
                                static_cast<tsOnTextChangeData*>(pAttachedData), sText);
}
}

namespace
{
// The style the editor's display starts from, as its own refresh finds it.
int tXMLBaseStyle(WQXMLEditor* pEditor, tcNode* pNode)
{
    // Starts at the node itself and takes the nearest element that has an entry; an entry of -1
    // stands for the default style and still ends the search. Without colours the answer is the
    // default style.
    if (pEditor->IsColoured())
        for (tcNode* p = pNode; p; p = p->GetParent())
            if (p->GetElement())
            {
                const auto& styles = pEditor->GetElementStyles();
                auto it = styles.find(p->GetElement()->GetID());
                if (it != styles.end())
                    return it->second == -1 ? wxSTC_STYLE_DEFAULT : it->second;
            }
    return wxSTC_STYLE_DEFAULT;
}

// Everything of the node that the editor's text and styles are made of:
// the markup, with IDs, of what it shows.
std::wstring tXMLShownSource(tcNode* pNode, int nEditMode)
{
    // As the editor shows it: with the characters XML cannot hold.
    tcKeepCharactersXMLCannotHold keep;
    // A text node is its own source. For an element just the children count, from the index
    // nEditMode on: 2 leaves out children 0 and 1, while 0 and negative modes take all of them.
    if (!pNode->GetElement())
        return pNode->GenerateXML(true, true, true);
    std::wstring s;
    const unsigned nFirst = nEditMode > 0 ? static_cast<unsigned>(nEditMode) : 0;
    for (unsigned i = nFirst; i < pNode->GetNumChildren(); ++i)
        s += pNode->GetChild(static_cast<int>(i))->GenerateXML(true, true, true);
    return s;
}

void tRememberXMLRow(tsF1Control& row)
{
    // Has to run right after SetEditNode. Filling the editor inserts text and so sets the touched
    // flag through the modified event; the flag is cleared here last, and from then on it reports
    // changes made after the fill.
    WQXMLEditor* pEditor = row.pXMLEditor;
    tcNode* pNode = pEditor ? pEditor->GetEditNode() : nullptr;
    // An editor with no node, or a disabled one, is remembered as null, so tXMLRowShowsNode says
    // no and the next pass fills it.
    row.pShownEditor = pNode && pEditor->IsEditorEnabled() ? pEditor : nullptr;
    if (!row.pShownEditor)
    {
        row.sShownSource.clear();
        return;
    }
    row.pShownEntry = tGetNodeEntry(pNode);
    row.pShownSection = tGetNodeSection(pNode);
    row.sShownSource = tXMLShownSource(pNode, pEditor->GetEditMode());
    row.nShownBaseStyle = tXMLBaseStyle(pEditor, pNode);
    row.bShownIDs = g_bShowIDs;
    row.mapShownStyles = pEditor->GetElementStyles();
    if (row.pTextTouched)
        *row.pTextTouched = false;
}

// Whether the row's editor shows the node as it is now, in the same place
// and styles, untouched since: setting it again would change nothing.
bool tXMLRowShowsNode(const tsF1Control& row, tcNode* pNode, int nEditMode)
{
    // A missing snapshot, or one of an earlier editor, means that the row must be filled. The
    // cheap comparisons come first, since the last one generates the node's XML.
    WQXMLEditor* pEditor = row.pXMLEditor;
    if (!pNode || !pEditor || pEditor != row.pShownEditor || !pEditor->IsEditorEnabled() ||
        pEditor->GetEditNode() != pNode || pEditor->GetEditMode() != nEditMode || !row.pTextTouched ||
        *row.pTextTouched ||
        row.bShownIDs != g_bShowIDs || row.pShownEntry != tGetNodeEntry(pNode) ||
        row.pShownSection != tGetNodeSection(pNode) || row.nShownBaseStyle != tXMLBaseStyle(pEditor, pNode) ||
        row.mapShownStyles != pEditor->GetElementStyles())
        return false;
    return row.sShownSource == tXMLShownSource(pNode, nEditMode);
}
}

// Turns a row of whatever kind into an XML editor row, keeping its label and, where it can, its
// editor. It takes over pData: a new box keeps the record in the editor's context, an ordinary row
// deletes it, so the caller must not use it afterwards. nIndex gives just the position of windows
// made here; with bKeepSize a kept editor is not resized.
void CAttributes1::SetXMLEditorRow(tsF1Control& row, int nIndex, tcNode* pNode, int nEditMode, bool bReadOnly,
                                   tcDocument* pDoc, bool bNewBox, tsOnTextChangeData* pData, bool bKeepSize)
{
    const int W = GetRowWidth();
    const int L = m_F1Config.m_nTextLabelWidth;
    const int H = m_nControlHeight;
    const int S = m_nScrollPos;
    std::wstring sLabel;
    // A new box for Note shows °Note#, an element shows its own name, and a text node shows that
    // of its parent, as in Note->[text]#.
    if (bNewBox)
        sLabel = L"\u00B0" + (pData ? pData->m_sLabel : std::wstring());
    else if (pNode && pNode->GetElement())
        sLabel = pNode->GetElement()->GetName();
    else if (pNode && pNode->GetParent() && pNode->GetParent()->GetElement())
        sLabel = std::wstring(pNode->GetParent()->GetElement()->GetName()) + L"->[text]";
    sLabel += L"#";
    if (g_bShowDebugInfo)
        sLabel += wxString::Format(L"[%d id=%d]", pNode ? static_cast<int>(pNode->GetID()) : 0, row.nID).wc_str();
    const wxString sEscaped = EscapeMenuString(sLabel.c_str());
    if (row.pLabel)
    {
        if (row.pLabel->GetLabel() != sEscaped)
            row.pLabel->SetLabel(sEscaped);
    }
    else
    {
        FreezeForRowChange();
        row.pLabel = new wxStaticText(this, wxID_ANY, sEscaped, wxPoint(0, nIndex * H - S), wxSize(std::max(L, 0), std::max(H, 0)),
                                      wxBORDER_STATIC | wxST_NO_AUTORESIZE);
        if (m_F1Config.m_bBoldLabels)
            tTryAdjustFont(row.pLabel, true, 0);
    }
    auto kill = [](auto*& p)
    {
        delete p;
        p = nullptr;
    };
    // What is left of the row's former kind has to go: GetEditControl and LayoutControls test
    // pText before pXMLEditor, so a text control left behind would hide the editor from both.
    kill(row.pText);
    kill(row.pCombo);
    kill(row.pChoice);
    kill(row.pBrowse);
    kill(row.pHeading);
    row.pfnCallback = nullptr;
    delete row.pCallbackData;
    row.pCallbackData = nullptr;
    if (row.paSubControls)
    {
        DeleteControls(*row.paSubControls);
        row.paSubControls.reset();
    }
    // An editor disabled because its node went away is made anew.
    if (row.pXMLEditor && row.pXMLEditor->GetCreateMode() == bReadOnly && row.pXMLEditor->IsEnabled())
    {
        // What was typed and is not yet written to the node is newer than
        // the node: refilling would drop it, and its write-back stores it.
        const bool bTyping = !bNewBox && row.pXMLEditor->GetEditNode() == pNode &&
                             row.pXMLEditor->GetEditMode() == nEditMode && row.pXMLEditor->HasUncommittedEdit();
        // A new box is emptied again each time. An ordinary row is filled just when nothing is
        // being typed and the snapshot no longer fits the node.
        if (!bTyping && (bNewBox || !tXMLRowShowsNode(row, pNode, nEditMode)))
        {
            row.pXMLEditor->SetEditNode(bNewBox ? nullptr : pNode, bNewBox ? -1 : nEditMode);
            tRememberXMLRow(row);
        }
        // A panel narrower than its labels leaves the editor nothing, never
        // less: the toolkit refuses a negative size.
        const wxSize size(std::max(W - L - 5, 0), std::max(H, 0));
        if (!bKeepSize && row.pXMLEditor->GetSize() != size)
            row.pXMLEditor->SetSize(size);
    }
    else
    {
        FreezeForRowChange();
        if (row.pXMLEditor)
        {
            // The caller may pass the very record that the old editor holds; it is then moved to
            // the new editor instead of deleted.
            if (row.pXMLEditor->m_pTextChangedContext != pData)
                delete static_cast<tsOnTextChangeData*>(row.pXMLEditor->m_pTextChangedContext);
            row.pXMLEditor->m_pTextChangedContext = nullptr;
            row.pXMLEditor->Destroy();
        }
        const bool bColours = tGetOptions()->GetBool(SK_UserInterface_UseColoursInAttributesWindow.m_sPath,
                                                     SK_UserInterface_UseColoursInAttributesWindow.m_sKey, false);
        row.pXMLEditor = new WQXMLEditor(this, row.nID, pDoc, true, bReadOnly, bColours, nullptr,
                                         wxPoint(L + 5, nIndex * H - S),
                                         wxSize(std::max(W - L - 5, 0), std::max(H, 0)), wxBORDER_SIMPLE);
        // The editor's text is what its row gave it until something changes
        // the text; the flag outlives whichever of the two goes first.
        row.pTextTouched = std::make_shared<bool>(true);
        // The flag starts as true, so the row counts as touched until tRememberXMLRow has taken
        // its snapshot.
        row.pXMLEditor->Bind(wxEVT_STC_MODIFIED,
                             [pTouched = row.pTextTouched](wxStyledTextEvent& e)
                             {
                                 // Changes of style raise the same event; just inserted or deleted
                                 // text counts as touched.
                                 if (e.GetModificationType() & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT))
                                     *pTouched = true;
                                 e.Skip();
                             });
        row.pXMLEditor->SetEditNode(bNewBox ? nullptr : pNode, bNewBox ? -1 : nEditMode);
        tRememberXMLRow(row);
        row.pXMLEditor->SetOverlayCallback(Attributes1_OnAttemptEditCallback, this);
        row.pXMLEditor->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) { Attributes1_OnFocus(this, e); });
        // The pointer is copied out because the records live in vectors: a handler that kept a
        // reference to row would lose it when the vector grows or shrinks.
        WQXMLEditor* pNew = row.pXMLEditor;
        row.pXMLEditor->Bind(wxEVT_LEFT_DOWN, [this, pNew](wxMouseEvent& e) {
            e.Skip();
            AskCheckoutBeforeTyping(pNew);
        });
    }
    WQXMLEditor* pEditor = row.pXMLEditor;
    pEditor->m_nTextChangedTag = 0;
    // Just a new box listens to its text, since the first text typed makes the node in
    // OnTextChanged. That method then calls back here with bNewBox false, which takes the callback
    // away, so one box makes one node.
    if (bNewBox)
    {
        pEditor->m_pfnTextChanged = tXMLEditorTextChanged;
        pEditor->m_pTextChangedUser = m_pF1Controller;
    }
    else
    {
        pEditor->m_pfnTextChanged = nullptr;
        pEditor->m_pTextChangedUser = nullptr;
    }
    // A kept editor may still hold an older record, which is deleted unless it is pData itself. If
    // an ordinary row is given the record its editor holds, this delete is skipped, the context is
    // cleared and the delete below frees it, once.
    if (pEditor->m_pTextChangedContext && pEditor->m_pTextChangedContext != pData)
        delete static_cast<tsOnTextChangeData*>(pEditor->m_pTextChangedContext);
    pEditor->m_pTextChangedContext = bNewBox ? pData : nullptr;
    if (!bNewBox && pData)
        delete pData;
    row.pNode = pNode;
    row.idElem = pNode && pNode->GetElement() ? pNode->GetElement()->GetID() : 0;
    row.idAttr = 0;
    row.bNewBox = bNewBox;
}

// Makes the node that a new box stood for. The order of the steps matters: find the row by its
// record, check that the nodes are still there, ask for leave to change the entry, and only then
// build and attach the node, make the row an ordinary editor and tell the rest of the program. A
// refusal thus leaves no node behind.
void CAttributes1::OnTextChanged(CF1Controller* pController, tsOnTextChangeData* pData, const wxString& sText)
{
    if (!pController || !pController->m_pDocument || !pController->m_pAttributes1 || !pData)
        return;
    CAttributes1* pPanel = pController->m_pAttributes1;
    // Find the row first: the editor that holds this record.
    int nRow = -1;
    tsF1Control* pRow = nullptr;
    // The record's address is the key, since each record belongs to one editor. For a field within
    // a row, nRow is the index of the whole row, from which the position of a window is computed.
    for (size_t i = 0; i < pPanel->m_aControls.size() && !pRow; ++i)
    {
        tsF1Control& row = pPanel->m_aControls[i];
        if (row.paSubControls)
            for (tsF1Control& sub : *row.paSubControls)
                if (sub.pXMLEditor && sub.pXMLEditor->m_pTextChangedContext == pData)
                {
                    pRow = &sub;
                    nRow = static_cast<int>(i);
                    break;
                }
        if (!pRow && row.pXMLEditor && row.pXMLEditor->m_pTextChangedContext == pData)
        {
            pRow = &row;
            nRow = static_cast<int>(i);
        }
    }
    if (!pRow)
        return;
    // The entry may have been replaced or the parent removed since the box
    // was made: creating the node then would put it where nobody sees it.
    if (tSoftAssert(pData->NodesStillThere(), __FILE__, __LINE__,
                    "pOnTextChangeData->pEntry->FindDescendant( pTheNodeBoxShouldBeFor )"))
    {
        pRow->pXMLEditor->ChangeValue(wxString());
        pRow->pXMLEditor->SetEditNode(nullptr, -1);
        return;
    }
    tcDocument* pDoc = pController->m_pDocument;
    if (!tRequestModify(pData->pEntry, false, pPanel))
    {
        // Refused: nothing is created and the box is empty again.
        pRow->pXMLEditor->ChangeValue(wxString());
        pRow->pXMLEditor->SetEditNode(nullptr, -1);
        return;
    }
    tcNode* pBoxNode = pData->pParent;
    // Until it is added to a node, the text belongs to this function, hence the delete when no
    // element can be allocated.
    auto* pText = new tcText();
    // A record without an element asks for text directly in the parent, and the row then edits the
    // parent itself.
    if (pData->pElement)
    {
        tcNode* pNew = pDoc->AllocateElement(pData->pElement, true, false);
        if (!pNew)
        {
            delete pText;
            return;
        }
        pData->pParent->AddChildOrdered(pNew);
        pNew->AddChildLast(pText);
        pBoxNode = pNew;
    }
    else
        pData->pParent->AddChildLast(pText);
    pText->ParseXML(tTypedTextAsXML(pDoc, sText.ToStdWstring()), pDoc, 0, nullptr);
    tcNode* pEntry = pData->pEntry;
    // The row becomes an ordinary editor of the new node; this deletes the
    // record, so nothing below reads it.
    pPanel->SetXMLEditorRow(*pRow, nRow, pBoxNode, 0, false, pDoc, false, nullptr, true);
    // The cast is valid for an entry node alone, so the kind is asked first; the event goes out in
    // either case.
    if (pEntry->IsKindOfClass(NODE_ENTRY))
        static_cast<tcEntry*>(pEntry)->SetChanged(true, true);
    // The row is the sender, so that the section knows the change as one of
    // its own editors' and does not rebuild the row being typed into.
    Evt_EntryChanged.Trigger(pRow, pEntry);
    pDoc->SetDirty();
    tNodeModified(pDoc, pBoxNode, true, true);
}

// ---------------------------------------------------------------------------
// CAttributes2

// clang-format off
wxBEGIN_EVENT_TABLE(CAttributes2, wxPanel)
    EVT_SCROLLWIN(CAttributes2::OnScroll)
    EVT_SIZE(CAttributes2::OnSize)
    EVT_COMMAND_RANGE(ID_F2_FIRST_CHECKLIST, ID_F2_LAST_CHECKLIST, wxEVT_CHECKLISTBOX, CAttributes2::OnCheckLists)
wxEND_EVENT_TABLE()
// clang-format on

CAttributes2::CAttributes2(tsF1SectionState* pSection, wxWindow* pParent, wxWindowID id, const wxPoint& pos,
                           const wxSize& size, long nStyle)
    : wxPanel(pParent, id, pos, size, nStyle), m_pSection(pSection)
{
    m_pDocument = pSection ? pSection->pDocument : nullptr;
    m_nScrollbarHeight = std::max(0, wxSystemSettings::GetMetric(wxSYS_HSCROLL_ARROW_Y, this));
    m_nColumnWidth = 120;
    UpdateEmptyHint();
}

CAttributes2::~CAttributes2() { m_aCheckLists.clear(); }

const wchar_t* CAttributes2::EmptyHintText()
{
    return L"This page shows the selected entry's multiple-choice lists; there are none to show. "
           L"The entry's fields are on the F1 page.";
}

// The hint is made when it is first needed and afterwards just shown or hidden. It goes by whether
// m_aCheckLists is empty, so ClearControls calls this after emptying the list.
void CAttributes2::UpdateEmptyHint()
{
    const bool bShow = m_aCheckLists.empty();
    if (!m_pEmptyHint && !bShow)
        return;
    if (!m_pEmptyHint)
        m_pEmptyHint = new wxStaticText(this, wxID_ANY, wxString());
    if (bShow)
    {
        // Wrapping is fixed when set: the text is set again for the width.
        m_pEmptyHint->SetLabel(EmptyHintText());
        m_pEmptyHint->Wrap(std::max(GetClientSize().GetWidth() - 16, 80));
        m_pEmptyHint->Move(8, 8);
    }
    m_pEmptyHint->Show(bShow);
}

// The panel is divided into 3 columns, or 7 if it is both wide and compact, and the result is held
// to 80 to 160 pixels. A width of 700 gives 160 (233 cut) or, with both flags, 100; a width of 200
// gives 80. bCompact alone changes nothing.
int CAttributes2::ColumnWidthFor(int nPanelWidth, bool bWideTools, bool bCompact)
{
    const int nDivisor = bWideTools ? 4 * (bCompact ? 1 : 0) + 3 : 3;
    return std::clamp(nPanelWidth / nDivisor, 80, 160);
}

void CAttributes2::OnSize(wxSizeEvent& event)
{
    event.Skip();
    const bool bWide = tGetOptions()->GetBool(SK_UserInterface_WideToolsWindow.m_sPath,
                                              SK_UserInterface_WideToolsWindow.m_sKey, false);
    // The order matters: the column width decides whether a bar is needed, and the bar's height is
    // taken off the lists in LayoutColumns.
    m_nColumnWidth = ColumnWidthFor(GetSize().GetWidth(), bWide, m_pSection && m_pSection->bCompactLayout);
    UpdateScrollbars(false);
    LayoutColumns();
    if (m_aCheckLists.empty())
        UpdateEmptyHint();
}

// Five columns of 120 make 600, so a panel of 400 shows the bar and holds the position to at most
// 200. If the columns fit, the position goes to 0 unless bKeepPosition is set.
bool CAttributes2::UpdateScrollbars(bool bKeepPosition)
{
    const bool bWas = m_bScrollbarShown;
    const int N = static_cast<int>(m_aCheckLists.size());
    const int C = m_nColumnWidth;
    const int CW = GetSize().GetWidth();
    if (N * C < CW)
    {
        m_bScrollbarShown = false;
        if (!bKeepPosition)
            m_nScrollPos = 0;
    }
    else
    {
        m_bScrollbarShown = true;
        m_nScrollPos = std::min(m_nScrollPos, N * C - CW);
    }
    SetScrollbar(wxHORIZONTAL, m_nScrollPos, CW, N * C, true);
    return bWas != m_bScrollbarShown;
}

void CAttributes2::LayoutColumns()
{
    const int N = static_cast<int>(m_aCheckLists.size());
    if (N == 0)
        return;
    const int CH = GetSize().GetHeight() - (m_bScrollbarShown ? m_nScrollbarHeight : 0);
    const int CW = std::max(GetSize().GetWidth(), 10);
    // Few columns are widened to fill the panel: two in a width of 500 get 250 each. The member
    // itself is changed, because OnScroll and ScrollTo compute from it; OnSize sets it back to the
    // plain width before it comes here.
    if (m_nColumnWidth < CW / N)
        m_nColumnWidth = CW / N;
    const int C = m_nColumnWidth;
    Freeze();
    for (int k = 0; k < N; ++k)
    {
        const int x = k * C - m_nScrollPos;
        if (m_aCheckLists[k].pLabel)
            m_aCheckLists[k].pLabel->SetSize(x, 0, C, 24);
        if (m_aCheckLists[k].pList)
        {
            const wxSize size = tCheckListSize(m_aCheckLists[k].pList, C, CH - 24);
            // No less than the room of the list's scroll bars.
            int nLeastW = 0, nLeastH = 0;
            tNativeLeastSize(m_aCheckLists[k].pList, nLeastW, nLeastH);
            m_aCheckLists[k].pList->SetSize(x, 24, std::max(size.GetWidth(), nLeastW),
                                            std::max(size.GetHeight(), nLeastH));
        }
    }
    Thaw();
    PlaceColumnsAfterLayout();
}

void CAttributes2::PlaceColumnsAfterLayout()
{
    wxWeakRef<wxWindow> pSelf(this);
    CallAfter([pSelf] {
        // A page not on screen (another tab, a batch run) is laid out
        // afresh by the toolkit when it comes; placing its columns now
        // would allocate them at sizes nobody sees.
        if (pSelf && pSelf->IsShownOnScreen())
            tPlaceUnplacedNativeChildren(pSelf.get());
    });
}

// The position is stored before the columns are placed, since LayoutColumns takes it off each
// column's x.
void CAttributes2::ScrollTo(int nNewPos)
{
    const int N = static_cast<int>(m_aCheckLists.size());
    const int CW = GetSize().GetWidth();
    if (nNewPos != m_nScrollPos)
    {
        m_nScrollPos = nNewPos;
        PlaceScrolledColumns();
    }
    SetScrollbar(wxHORIZONTAL, m_nScrollPos, CW, N * m_nColumnWidth, true);
}

void CAttributes2::OnScroll(wxScrollWinEvent& event)
{
    if (event.GetOrientation() != wxHORIZONTAL)
        return;
    const int C = m_nColumnWidth;
    const int N = static_cast<int>(m_aCheckLists.size());
    const int CW = GetSize().GetWidth();
    const int P = m_nScrollPos;
    int nNew = P;
    const wxEventType t = event.GetEventType();
    // A line and a page are both one column. With five columns of 120 in a panel of 400, a step
    // from 120 goes to 240 and is cut to 200; a step back from 80 stops at 0.
    if (t == wxEVT_SCROLLWIN_LINEUP || t == wxEVT_SCROLLWIN_PAGEUP)
        nNew = P - std::min(P, C);
    else if (t == wxEVT_SCROLLWIN_LINEDOWN || t == wxEVT_SCROLLWIN_PAGEDOWN)
    {
        nNew = P + C;
        if (static_cast<unsigned>(N * C - CW) < static_cast<unsigned>(nNew))
            nNew = N * C - CW;
    }
    else if (t == wxEVT_SCROLLWIN_THUMBTRACK)
        nNew = event.GetPosition();
    ScrollTo(nNew);
}

// Takes a column index, and puts that column at the left edge or as near to it as the range
// allows: with five columns of 120 in a panel of 400, column 1 gives 120 and column 3 gives 360,
// cut to 200. Without a bar all columns are in view and nothing is done.
void CAttributes2::EnsureRowVisible(int nColumn)
{
    const int N = static_cast<int>(m_aCheckLists.size());
    if (nColumn < 0 || !m_bScrollbarShown || nColumn >= N)
        return;
    const int C = m_nColumnWidth;
    const int CW = GetSize().GetWidth();
    int nTarget = nColumn * C;
    if (static_cast<unsigned>(N * C - CW) < static_cast<unsigned>(nTarget))
        nTarget = N * C - CW;
    m_nScrollPos = nTarget;
    PlaceScrolledColumns();
    SetScrollbar(wxHORIZONTAL, nTarget, CW, N * C, true);
}

void CAttributes2::PlaceScrolledColumns()
{
    // The columns are placed again rather than the window scrolled: the
    // toolkit's scroll moves the hidden spare columns too, which it may not.
    LayoutColumns();
    Refresh();
}

void CAttributes2::ClearControls()
{
    // Tearing down a native list box costs far more than hiding it, and a
    // rebuild replaces every column: the old ones go at once from view and
    // from the list, and wait hidden for the next rebuild to reuse them.
    Freeze();
    for (tsF1CheckList& column : m_aCheckLists)
    {
        for (wxWindow* w : {static_cast<wxWindow*>(column.pLabel), static_cast<wxWindow*>(column.pList)})
            if (w)
                w->Hide();
        // Cleared before the copy is made, so that a spare column never keeps a pointer to a node
        // that may be freed while it waits.
        column.pNode = nullptr;
        m_aSpareCheckLists.push_back(column);
    }
    m_aCheckLists.clear();
    UpdateEmptyHint();
    Thaw();
}

void CAttributes2::OnCheckLists(wxCommandEvent& event)
{
    // The columns' IDs run in step with their index from ID_F2_FIRST_CHECKLIST; an ID beyond the
    // columns now shown is ignored.
    const int k = event.GetId() - ID_F2_FIRST_CHECKLIST;
    if (k < 0 || k >= static_cast<int>(m_aCheckLists.size()))
        return;
    tsF1CheckList& column = m_aCheckLists[k];
    tcNode* pNode = column.pNode;
    // Looked up afresh by its ID; a column that CheckForRemovedNodeControls took the node from
    // gives null and ends at the test below.
    tcAttribute* pAttribute =
        pNode && pNode->GetElement() ? pNode->GetElement()->FindAttributeByID(column.idAttr) : nullptr;
    if (tSoftAssert(pAttribute && pAttribute->GetList(), __FILE__, __LINE__, "pAttribute->GetList()!=NULL"))
        return;
    const int i = event.GetInt();
    tcAttrList* pList = pAttribute->GetList();
    // The box's index in the list is taken as the item's index in the attribute's list, so the
    // boxes have to be made in that order. An index out of range gives item 0.
    const unsigned nItemID = i >= 0 && static_cast<unsigned>(i) < pList->GetNumItems()
                                 ? pList->GetItemID(static_cast<unsigned>(i))
                                 : 0u;
    // The event comes after the box has changed, so this is the new state.
    const bool bChecked = column.pList && i >= 0 && column.pList->IsChecked(static_cast<unsigned>(i));
    bool bDone = false;
    if (m_pSection && m_pSection->fnSetMultiListItem)
        bDone = m_pSection->fnSetMultiListItem(m_pSection->pSelectedEntry, pNode, pAttribute, nItemID, bChecked);
    // Reached when the section refused the change or has no callback: the box goes back to what it
    // was before the click. Check raises no event, so this does not call the handler again.
    if (!bDone && column.pList && i >= 0 && static_cast<unsigned>(i) < column.pList->GetCount())
        column.pList->Check(static_cast<unsigned>(i), !bChecked);
}
