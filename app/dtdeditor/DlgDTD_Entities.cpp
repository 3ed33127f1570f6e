/*
 * Moves entities between a schema and text files of ENTITY declarations, and runs a panel that
 * edits the same entities in memory. The three free functions need no window; the panel calls two
 * of them from its load and save handlers. A row number of the list control doubles as the
 * entity's index in the schema, so an insertion or deletion has to be made on both sides.
 * Selecting a row sets m_nSelected, through which the edit and remove handlers find their entity.
 * Init creates the controls and has to run before the other methods.
 */
#include "dtdeditor/DlgDTD_Entities.h"

#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkFile.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkReplacingFile.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkXML.h"
#include "foundation/vkLocalisation.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkEntity.h"
#include "model/vkEvent.h"
#include "model/vkSchemaEdit.h"
#include "model/vkValueHelpers.h"
#include "services/vkUsageLog.h"
#include "services/vkPrivileges.h"

#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace
{
wxString EntLoc(const char* sKey)
{
    return wxString(g_LocEngine.FindTranslation(sKey));
}

const int kEntityPrivilegeEditDTD = 100;
// Row 29 of the encoding table: files without a mark are read as UTF-8.
const teEncoding kEntityFileEncoding = 29;

// Submatch 0 is the name, submatch 1 the value. The value stands in double quotes and has at least
// one character. A parameter entity does not match: behind its per cent sign a quote is expected,
// not a name.
const wchar_t* const s_sDeclaration = L"<!ENTITY +([^ ]+) +\"([^\"]+)\">";

// One predefined or numeric character reference at s[i] ("&lt;", "&#37;",
// "&#x25;"): its character and length; false for anything else and for
// characters XML does not allow.
bool ParseCharReference(const std::wstring& s, size_t i, wchar_t& c, size_t& nLen)
{
    static const struct
    {
        const wchar_t* sRef;
        wchar_t c;
    } aNamed[] = {{L"&amp;", L'&'}, {L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&quot;", L'"'}, {L"&apos;", L'\''}};
    for (const auto& named : aNamed)
    {
        const size_t n = std::wcslen(named.sRef);
        if (s.compare(i, n, named.sRef) == 0)
        {
            c = named.c;
            nLen = n;
            return true;
        }
    }
    if (s.compare(i, 2, L"&#") != 0)
        return false;
    size_t j = i + 2;
    const bool bHex = j < s.size() && (s[j] == L'x' || s[j] == L'X');
    if (bHex)
        ++j;
    unsigned long u = 0;
    const size_t nStart = j;
    // Eight digits at most keep u within 32 bits. A ninth digit is left standing where the
    // semicolon is expected, and the reference is refused. For "&#x25;" at i = 0 the loop reads 2
    // and 5, u becomes 2 * 16 + 5 = 37, j stops at 5 and nLen is 6.
    for (; j < s.size() && j - nStart < 8; ++j)
    {
        const wchar_t d = s[j];
        int v = -1;
        if (d >= L'0' && d <= L'9')
            v = d - L'0';
        else if (bHex && d >= L'a' && d <= L'f')
            v = d - L'a' + 10;
        else if (bHex && d >= L'A' && d <= L'F')
            v = d - L'A' + 10;
        if (v < 0)
            break;
        u = u * (bHex ? 16 : 10) + static_cast<unsigned long>(v);
    }
    if (j == nStart || j >= s.size() || s[j] != L';')
        return false;
    if (u == 0 || (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF)
        return false;
    c = static_cast<wchar_t>(u);
    nLen = j + 1 - i;
    return true;
}

// Character references decoded in one pass; with a schema the text between
// them has its entity references expanded, so nothing is decoded twice.
std::wstring DecodeEntityText(tcDTD* pDTD, const std::wstring& s)
{
    // sRun collects the text between character references, and Flush appends it before the next
    // decoded character to keep the order. Decoded characters go straight to sOut, so
    // tExpandEntities does not see them: "&#38;lt;" gives an ampersand and then the run "lt;",
    // hence the text "&lt;" and not a less-than sign.
    std::wstring sOut, sRun;
    auto Flush = [&] {
        sOut += pDTD ? tExpandEntities(pDTD, sRun.c_str()) : sRun;
        sRun.clear();
    };
    for (size_t i = 0; i < s.size();)
    {
        wchar_t c = 0;
        size_t n = 0;
        if (s[i] == L'&' && ParseCharReference(s, i, c, n))
        {
            Flush();
            sOut += c;
            i += n;
        }
        else
            sRun += s[i++];
    }
    Flush();
    return sOut;
}

void AppendEntityUTF8(std::string& sOut, const std::wstring& s)
{
    std::string s8;
    tWideToUTF8(s.c_str(), static_cast<int>(s.size()), s8);
    sOut += s8;
}

} // namespace

int tReadEntityDeclaration(tcDTD* pDTD, const std::wstring& sLine)
{
    if (!pDTD)
        return 0;
    const std::vector<tcMatch> aMatches = tRegSearch(sLine, s_sDeclaration, true);
    // A line that holds two declarations counts for nothing.
    if (aMatches.size() != 1 || aMatches[0].GetNumSubmatches() < 2)
        return 0;
    const std::wstring sName = DecodeEntityText(nullptr, aMatches[0].GetSubmatch(0).GetStrW());
    if (sName.empty())
        return 0;
    // The value is expanded with the entities the schema holds before this one is added. In a
    // file, a reference to another entity is therefore resolved only if that one was declared on
    // an earlier line or was in the schema already.
    const std::wstring sValue = DecodeEntityText(pDTD, aMatches[0].GetSubmatch(1).GetStrW());
    pDTD->AddEntity(sName.c_str(), sValue.c_str());
    return 1;
}

// Adds to the entities already present and removes none. Declarations are looked for line by line,
// so one that spans two lines is not taken. With a null schema the result is 0.
int tLoadEntityFile(tcDTD* pDTD, const std::wstring& sPath)
{
    int nKind = 0;
    FILE* pFile = tOpenTextFile(wxString(sPath), nKind, kEntityFileEncoding);
    if (!pFile)
        return -1;
    tcTextFileLineReader reader(pFile, nKind, kEntityFileEncoding);
    int nCount = 0;
    std::wstring sLine;
    for (;;)
    {
        sLine.clear();
        reader.ReadLineIntoStr(sLine);
        const bool bEnd = std::feof(pFile) != 0;
        // A last line without a line break still counts.
        if (!(bEnd && sLine.empty()))
            nCount += tReadEntityDeclaration(pDTD, sLine);
        // A failed read need not set the end-of-file flag, so without the second test the loop
        // might not end. Declarations taken up to then stay in the schema and are counted.
        if (bEnd || std::ferror(pFile))
            break;
    }
    tCloseTextFile(pFile);
    return nCount;
}

bool tSaveEntityFile(tcDocument* pDoc, const std::wstring& sPath)
{
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    if (!pDTD)
        return false;
    std::string sOut = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    for (unsigned i = 0; i < pDTD->GetNumEntities(); ++i)
    {
        tcEntity* pEntity = pDTD->GetEntity(static_cast<int>(i));
        if (!pEntity)
            continue;
        std::wstring sValue = pEntity->GetValue() ? pEntity->GetValue() : L"";
        // In an entity value a bare per cent sign starts a parameter-entity reference, so this
        // step puts a character reference in its place. "5%" turns into "5&#x25;", and the search
        // goes on at p + 6, just behind the six characters put in.
        for (size_t p = sValue.find(L'%'); p != std::wstring::npos; p = sValue.find(L'%', p + 6))
            sValue.replace(p, 1, L"&#x25;");
        const std::wstring sName = tEscapeXMLCharacters(pDoc, pEntity->GetEntity() ? pEntity->GetEntity() : L"");
        sValue = tEscapeXMLCharacters(pDoc, sValue.c_str());
        // "-" is the name OnAdd gives to a first new entity, so it stands for one not yet named.
        // The other five are predefined by XML, and ParseCharReference decodes them without a
        // declaration.
        if (sName == L"-" || sName == L"amp" || sName == L"quot" || sName == L"apos" || sName == L"lt" ||
            sName == L"gt")
            continue;
        sOut += "<!ENTITY ";
        AppendEntityUTF8(sOut, sName);
        sOut += " \"";
        AppendEntityUTF8(sOut, sValue);
        sOut += "\">\n";
    }
    return tReplaceFileContent(std::string(wxString(sPath).fn_str()), "entities", sOut);
}

// wxWidgets sends EVT_TEXT for SetValue as well as for typing, which is why both text handlers
// look at m_bIgnoreTextEvents. The IDs have to be the ones Init gives the controls.
wxBEGIN_EVENT_TABLE(CEntities, wxPanel)
    EVT_LIST_ITEM_SELECTED(ID_ENTITIES_LIST, CEntities::OnListEntities)
    EVT_TEXT(ID_ENTITIES_NAME, CEntities::OnTextEntity)
    EVT_TEXT(ID_ENTITIES_VALUE, CEntities::OnTextValue)
    EVT_BUTTON(ID_ENTITIES_ADD, CEntities::OnAdd)
    EVT_BUTTON(ID_ENTITIES_REMOVE, CEntities::OnRem)
    EVT_BUTTON(ID_ENTITIES_LOAD, CEntities::OnLoad)
    EVT_BUTTON(ID_ENTITIES_SAVE, CEntities::OnSave)
wxEND_EVENT_TABLE()

CEntities::CEntities(wxWindow* pParent)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
}

// To be called once: a second call would create a second set of child windows. The panel, as their
// parent, destroys the controls; document and schema are plain pointers that are not deleted here.
// A null document gives an empty list.
void CEntities::Init(tcDocument* pDoc)
{
    m_pDoc = pDoc;
    m_pDTD = pDoc ? pDoc->GetDTD() : nullptr;

    m_pList = new wxListCtrl(this, ID_ENTITIES_LIST, wxDefaultPosition, wxSize(240, -1),
                             wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pList->InsertColumn(0, EntLoc("ENTITIES_ENTITY"), wxLIST_FORMAT_LEFT, 140);
    m_pList->InsertColumn(1, EntLoc("ENTITIES_VALUE"), wxLIST_FORMAT_LEFT, 140);
    m_pTextEntity = new wxTextCtrl(this, ID_ENTITIES_NAME);
    m_pTextValue = new wxTextCtrl(this, ID_ENTITIES_VALUE);
    wxButton* pAdd = new wxButton(this, ID_ENTITIES_ADD, EntLoc("ENTITIES_ADD"));
    wxButton* pRemove = new wxButton(this, ID_ENTITIES_REMOVE, EntLoc("ENTITIES_REMOVE"));
    wxButton* pLoad = new wxButton(this, ID_ENTITIES_LOAD, EntLoc("GENERIC_LOAD"));
    wxButton* pSave = new wxButton(this, ID_ENTITIES_SAVE, EntLoc("GENERIC_SAVE"));
    m_ControlMap.AddControl(pAdd, L"entity/new");
    m_ControlMap.AddControl(pRemove, L"entity/delete");
    m_ControlMap.AddControl(pLoad, L"entity/load");
    m_ControlMap.AddControl(pSave, L"entity/save");

    wxFlexGridSizer* pGrid = new wxFlexGridSizer(5, 1, 2, 2);
    pGrid->AddGrowableCol(0);
    pGrid->Add(new wxStaticText(this, wxID_ANY, EntLoc("ENTITIES_ENTITY")), 0, wxEXPAND);
    pGrid->Add(m_pTextEntity, 0, wxEXPAND);
    pGrid->Add(new wxStaticText(this, wxID_ANY, EntLoc("ENTITIES_VALUE")), 0, wxEXPAND);
    pGrid->Add(m_pTextValue, 0, wxEXPAND);
    wxBoxSizer* pButtons = new wxBoxSizer(wxVERTICAL);
    for (wxButton* p : {pAdd, pRemove, pLoad, pSave})
        pButtons->Add(p, 0, wxEXPAND | wxTOP, 2);
    pGrid->Add(pButtons, 0, wxEXPAND);
    wxBoxSizer* pMain = new wxBoxSizer(wxHORIZONTAL);
    pMain->Add(m_pList, 0, wxEXPAND | wxALL, 2);
    pMain->Add(pGrid, 1, wxEXPAND | wxALL, 2);
    SetSizer(pMain);

    const std::wstring sImages = g_sDataPath.ToStdWstring() + L"/Images/Menu/";
    tApplyButtonImages(sImages,
                       std::map<std::wstring, std::wstring>{{L"entity/new", L"Add.png"},
                                                            {L"entity/delete", L"Dustbin.png"},
                                                            {L"entity/load", L"OpenDocument.png"},
                                                            {L"entity/save", L"Save.png"}},
                       m_ControlMap);

    FillList();
    UpdateControlStates();
}

// Leaves m_nSelected alone although the rebuilt rows carry no selection, so a caller that had a
// row selected resets it, as OnLoad does.
void CEntities::FillList()
{
    m_pList->DeleteAllItems();
    for (unsigned i = 0; m_pDTD && i < m_pDTD->GetNumEntities(); ++i)
        InsertEntityRow(static_cast<int>(i));
}

// The row is inserted at the entity's own index. Rows and indices stay equal because FillList goes
// upwards from 0 and OnAdd passes the last index.
void CEntities::InsertEntityRow(int nIndex)
{
    tcEntity* pEntity = m_pDTD ? m_pDTD->GetEntity(nIndex) : nullptr;
    if (!pEntity)
        return;
    m_pList->InsertItem(nIndex, pEntity->GetEntity() ? pEntity->GetEntity() : L"");
    m_pList->SetItem(nIndex, 1, pEntity->GetValue() ? pEntity->GetValue() : L"");
}

void CEntities::UpdateControlStates()
{
    const bool bSelected = m_nSelected >= 0;
    m_pTextEntity->Enable(bSelected);
    m_pTextValue->Enable(bSelected);
    if (wxWindow* p = FindWindow(ID_ENTITIES_REMOVE))
        p->Enable(bSelected);
}

void CEntities::EntityChanged()
{
    tcEntity* pEntity = m_pDTD && m_nSelected >= 0 ? m_pDTD->GetEntity(m_nSelected) : nullptr;
    if (!pEntity)
        return;
    // Listeners run before the row is rewritten, and pEntity is used again after them, so a
    // listener must not delete the entity.
    Evt_EntityChanged.Trigger(this, pEntity);
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
    m_bIgnoreTextEvents = true;
    m_pList->SetItem(m_nSelected, 0, pEntity->GetEntity() ? pEntity->GetEntity() : L"");
    m_pList->SetItem(m_nSelected, 1, pEntity->GetValue() ? pEntity->GetValue() : L"");
    m_bIgnoreTextEvents = false;
}

void CEntities::OnListEntities(wxListEvent& event)
{
    tcDebugInfo debug("OnListEntities");
    vkLog(L"OnListEntities");
    m_nSelected = static_cast<int>(event.GetIndex());
    UpdateControlStates();
    tcEntity* pEntity = m_pDTD && m_nSelected >= 0 ? m_pDTD->GetEntity(m_nSelected) : nullptr;
    if (!pEntity)
        return;
    // SetValue raises text events. Unguarded, merely selecting a row would write the texts back
    // into the entity and mark the schema as changed.
    m_bIgnoreTextEvents = true;
    m_pTextEntity->SetValue(pEntity->GetEntity() ? pEntity->GetEntity() : L"");
    m_pTextValue->SetValue(pEntity->GetValue() ? pEntity->GetValue() : L"");
    m_bIgnoreTextEvents = false;
}

void CEntities::OnTextEntity(wxCommandEvent&)
{
    tcDebugInfo debug("OnTextEntity");
    vkLog(L"OnTextEntity");
    tcEntity* pEntity = m_pDTD && m_nSelected >= 0 ? m_pDTD->GetEntity(m_nSelected) : nullptr;
    if (m_bIgnoreTextEvents || !pEntity)
        return;
    // Runs at each change of the field: while "abc" is typed, the entity is called "a", "ab" and
    // "abc" in turn.
    pEntity->SetEntity(m_pTextEntity->GetValue().wc_str());
    EntityChanged();
}

void CEntities::OnTextValue(wxCommandEvent&)
{
    tcDebugInfo debug("OnTextValue");
    vkLog(L"OnTextValue");
    tcEntity* pEntity = m_pDTD && m_nSelected >= 0 ? m_pDTD->GetEntity(m_nSelected) : nullptr;
    if (m_bIgnoreTextEvents || !pEntity)
        return;
    pEntity->SetValue(m_pTextValue->GetValue().wc_str());
    EntityChanged();
}

void CEntities::OnAdd(wxCommandEvent&)
{
    tcDebugInfo debug("OnAdd");
    vkLog(L"OnAdd");
    tLogUsage("func", "OnAdd");
    if (!m_pDTD)
        return;
    auto Taken = [this](const std::wstring& sName) {
        for (unsigned i = 0; i < m_pDTD->GetNumEntities(); ++i)
        {
            tcEntity* p = m_pDTD->GetEntity(static_cast<int>(i));
            if (p && sName == (p->GetEntity() ? p->GetEntity() : L""))
                return true;
        }
        return false;
    };
    // Takes the first free name of "-", "-2", "-3" and so on. With "-" and "-2" in use the loop
    // stops at "-3".
    std::wstring sName = L"-";
    for (int n = 2; Taken(sName); ++n)
        sName = wxString::Format(L"-%d", n).ToStdWstring();
    m_pDTD->AddEntity(sName.c_str(), L"");
    const int nRow = static_cast<int>(m_pDTD->GetNumEntities()) - 1;
    InsertEntityRow(nRow);
    const long nState = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    // Selecting the row raises the selection event, whose handler OnListEntities sets m_nSelected
    // and fills the fields. EntityChanged below works on m_nSelected and so depends on this step.
    m_pList->SetItemState(nRow, nState, nState);
    m_pTextEntity->SetFocus();
    EntityChanged();
}

void CEntities::OnRem(wxCommandEvent&)
{
    tcDebugInfo debug("OnRem");
    vkLog(L"OnRem");
    tLogUsage("func", "OnRem");
    tcEntity* pEntity = m_pDTD && m_nSelected >= 0 ? m_pDTD->GetEntity(m_nSelected) : nullptr;
    if (!pEntity)
        return;
    if (tPromptMessageBox(EntLoc("ENTITIES_DELETE_ARE_YOU_SURE").ToStdWstring(),
                          EntLoc("MESSAGETITLE_CONFIRM").ToStdWstring(), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                          wxNO) != wxYES)
        return;
    // Announced while the entity still exists, so that listeners get a usable pointer;
    // DeleteEntity follows further down.
    Evt_EntityRemoved.Trigger(this, pEntity);
    m_pDoc->SetDirty();
    // The index is copied because changes to the list control can raise selection events that set
    // m_nSelected. It is reset to -1 once row and entity are both deleted.
    const int nRow = m_nSelected;
    m_bIgnoreTextEvents = true;
    m_pList->SetItem(nRow, 0, L"");
    m_pList->SetItem(nRow, 1, L"");
    m_bIgnoreTextEvents = false;
    m_pList->DeleteItem(nRow);
    m_pDTD->DeleteEntity(nRow);
    m_nSelected = -1;
    UpdateControlStates();
    // Back ends that store the schema only when it is flagged changed would
    // otherwise keep the removed entity.
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

void CEntities::OnLoad(wxCommandEvent&)
{
    tcDebugInfo debug("OnLoad");
    vkLog(L"OnLoad");
    tLogUsage("func", "OnLoad");
    if (!m_pDoc || !m_pDTD || !tUserHasPrivilege(kEntityPrivilegeEditDTD, m_pDoc))
        return;
    const wxString sWildcard = EntLoc(".ent") + L" (*.ent;*.dtd)|*.ent;*.dtd|" + EntLoc("FILETYPE_ALL") +
                               L" (*.*)|*.*";
    const std::wstring sPath = tDlgFileOpen(sWildcard.ToStdWstring(), L"", L"", L"", true);
    if (sPath.empty())
        return;
    wxBusyCursor busy;
    if (tLoadEntityFile(m_pDTD, sPath) <= 0)
        return;
    tDTDStructureHasChanged(m_pDoc, true, nullptr);
    m_pDoc->SetDirty();
    // The refill drops the list's selection, so the stored index goes too and the fields are
    // disabled until a row is chosen again.
    m_nSelected = -1;
    FillList();
    UpdateControlStates();
}

void CEntities::OnSave(wxCommandEvent&)
{
    tcDebugInfo debug("OnSave");
    vkLog(L"OnSave");
    tLogUsage("func", "OnSave");
    if (!m_pDoc || !m_pDTD)
        return;
    wxString sDefault = L"Entities.ent";
    tMakeValidFilename(sDefault);
    const wxString sWildcard = wxString(L".ent (*.ent)|*.ent|.dtd (*.dtd)|*.dtd|") + EntLoc("FILETYPE_ALL") +
                               L" (*.*)|*.*";
    const std::wstring sPath = tDlgFileSave(sWildcard.ToStdWstring(), L"", sDefault.ToStdWstring(),
                                            EntLoc("DLG_FILE_SELECTOUTPUTFILE").ToStdWstring(), true);
    if (sPath.empty())
        return;
    if (!tSaveEntityFile(m_pDoc, sPath))
        vkLog(L"CEntities::OnSave: could not write %s", sPath.c_str());
}
