/*
 * Shows the properties of a document in a modal dialog and hands the root node's texts back to the
 * caller instead of writing them itself. The constructor copies the root's fields into public
 * members and builds the pages from them; OnText keeps those members in step with the text
 * controls, and tRunDocumentPropertiesDialog copies them out after OK. The add-languages button
 * takes another way: its call is stored in the global binding map under the button's id, looked up
 * again on a click and removed by the destructor.
 */
#include "commands/DlgDocumentProperties.h"

#include "commands/vkCommandBindings.h"
#include "services/vkEntryHelpers.h"
#include "options/vkFieldEditControl.h"
#include "services/vkBookPages.h"
#include "services/vkDatabaseIOTypes.h"
#include "services/vkDisplayHelpers.h"
#include "services/vkPropertiesPanel.h"
#include "services/vkFrameFace.h"
#include "services/vkPrivileges.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNodeHelpers.h"
#include "scripting/vkInterfaces.h"

#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <map>

// Entries are joined by '|', each an upper-case letter, '=' and its lower-case form. The extern
// declaration in the header gives this constant external linkage; a const at namespace scope would
// otherwise be local to this file.
const wchar_t* const g_sDefaultAlphabetQuicklinks =
    L"A=a|B=b|C=c|D=d|E=e|F=f|G=g|H=h|I=i|J=j|K=k|L=l|M=m|N=n|O=o|P=p|Q=q|R=r|S=s|T=t|U=u|V=v|W=w|X=x|Y=y|Z=z";

namespace
{
// The edit privilege of the document structure.
constexpr int PRIVILEGE_EDIT_DTD = 100;
}  // namespace

// The members are filled before the controls are created, because the text controls take their
// initial values from them.
CDlgDocumentProperties::CDlgDocumentProperties(tcDictionary* pRoot, const std::wstring& sTitle, wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, sTitle, wxDefaultPosition,
               wxSize(static_cast<int>(tGetDialogDefaultWidth(440, 0.65, 4.0 / 3.0)),
                      static_cast<int>(tGetDialogDefaultHeight(440, 0.65))),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    // Open for the dialog's whole life, so that a report names it.
    tDebugContextEnter(L"DlgDocumentProperties");
    // Both sections start with the default links, and an index the root does not fill keeps them.
    // With one section, entry 0 comes from its language and entry 1 stays at the default.
    for (int i = 0; i < 2; ++i)
        m_asAlphabet[i] = g_sDefaultAlphabetQuicklinks;
    m_nSectionsChoice = 1;
    if (pRoot)
    {
        m_sName = pRoot->GetAttributeSByID(1);
        m_sDescription = pRoot->GetAttributeSByID(2);
        m_sCopyright = pRoot->GetAttributeSByID(4);
        m_sURL = pRoot->GetAttributeSByID(5);
        // A std::wstring must not be assigned a null pointer, so a missing sound path becomes
        // empty text.
        const wchar_t* sSound = pRoot->GetSoundPath();
        m_sSoundPath = sSound ? sSound : L"";
        // The members have room for two sections; a third one in the root is not read.
        const int nSections = pRoot->GetNumSections();
        for (int i = 0; i < 2 && i < nSections; ++i)
        {
            tcLanguage* pLanguage = pRoot->GetLanguage(i);
            // A missing language leaves the defaults at its index, and the loop goes on with the
            // next one.
            if (!pLanguage)
                continue;
            m_asSectionName[i] = pLanguage->GetAttributeSByID(1);
            m_anSectionOptions[i] = pLanguage->GetAttributeIByID(2);
            // An absent attribute reads as empty, not as the default links.
            m_asAlphabet[i] = pLanguage->GetAlphabetQuicklinks().ToStdWstring();
            m_asSearchScript[i] = pLanguage->GetSearchScript().ToStdWstring();
            m_asClickScript[i] = pLanguage->GetClickScript().ToStdWstring();
            m_asXMLLang[i] = tGetXMLLang(pLanguage);
        }
        // This is a flag and not a count: one section gives 0, two or three give 1.
        m_nSectionsChoice = nSections >= 2 ? 1 : 0;
        // Stays null for a new document, so the page code below tests it before each use.
        m_pDoc = tGetNodeDoc(pRoot);
    }

    auto* pTop = new wxBoxSizer(wxVERTICAL);
    m_pNotebook = new wxNotebook(this, ID_DOCPROPERTIES_NOTEBOOK);
    if (!pRoot)
    {
        auto* pImages = new wxImageList(16, 16);
        const wxString sImage = g_sDataPath + L"/Images/Menu/NewDocument.png";
        if (wxFileExists(sImage))
        {
            wxBitmap bitmap(sImage, wxBITMAP_TYPE_PNG);
            if (bitmap.IsOk())
            {
                // The image list was created for 16 by 16 images, so a bitmap of another size, say
                // 32 by 32, is scaled before it is added.
                if (bitmap.GetWidth() != 16 || bitmap.GetHeight() != 16)
                    bitmap = wxBitmap(bitmap.ConvertToImage().Rescale(16, 16));
                pImages->Add(bitmap);
            }
        }
        // AssignImageList passes ownership to the notebook, which deletes the list; after
        // SetImageList the dialog would have to do that.
        m_pNotebook->AssignImageList(pImages);
    }

    // A new document has no m_pDoc and gets this page too. For an XML-type document the page is
    // left out, m_apTextCtrl stays null and OK returns the five texts as they were read from the
    // root.
    if (!m_pDoc || !tIsXMLTypeDocument(m_pDoc))
    {
        auto* pPage = new wxPanel(m_pNotebook);
        auto* pPageSizer = new wxBoxSizer(wxVERTICAL);
        if (m_pDoc && tIsTermDocument(m_pDoc))
        {
            auto* pButton = new wxButton(pPage, wxID_ANY, L"Add additional languages to existing termbase");
            // The button is shown for every termbase that reaches this page but can be pressed
            // only if all three conditions hold: the structure privilege, the right to edit
            // entries, and a document that is not in the current IO database.
            pButton->Enable(tUserHasPrivilege(PRIVILEGE_EDIT_DTD, m_pDoc) && tMayEditEntries(m_pDoc) &&
                            !tIsCurrentIODatabase(m_pDoc));
            m_ControlMap.AddWindow(pButton, g_sAddLanguagesControl);
            // The button got a generated id from wxID_ANY, so the call can be stored only once the
            // button exists. A click reaches it through OnCommandGeneric and tGenericCommand1.
            tAddHandler3(tcInterfaceRegistry::FindNamedInterface("controller"), pButton->GetId(),
                         "termbase:add_languages", {});
            pButton->Bind(wxEVT_BUTTON, &CDlgDocumentProperties::OnCommandGeneric, this);
            tApplyButtonImages(g_sDataPath.ToStdWstring() + L"/Images/Menu/",
                               std::map<std::wstring, std::wstring>{{g_sAddLanguagesControl, L"NewEntry.png"}},
                               m_ControlMap);
            pPageSizer->Add(pButton, 0, wxALL, 5);
        }
        auto* pGrid = new wxFlexGridSizer(5, 2, 2, 2);
        pGrid->AddGrowableCol(1);
        const char* const asLabels[5] = {"PROPERTIES_NAME", "PROPERTIES_DESCRIPTION", "PROPERTIES_COPYRIGHT",
                                         "PROPERTIES_URL", "PROPERTIES_SOUND_PATH"};
        // The order must match asLabels, the consecutive ids from ID_DOCPROPERTIES_NAME and the
        // array in OnText; a change in one place alone would put a text into the wrong member.
        const std::wstring* apValues[5] = {&m_sName, &m_sDescription, &m_sCopyright, &m_sURL, &m_sSoundPath};
        for (int i = 0; i < 5; ++i)
        {
            pGrid->Add(new wxStaticText(pPage, wxID_ANY, tLocText(asLabels[i])), 0, wxALIGN_CENTER_VERTICAL);
            m_apTextCtrl[i] = new CTextCtrl(pPage, ID_DOCPROPERTIES_NAME + i, *apValues[i], wxDefaultPosition,
                                            wxDefaultSize, 0);
            pGrid->Add(m_apTextCtrl[i], 1, wxEXPAND);
            // Bound after the control is built with its initial text, so OnText sees later
            // changes.
            m_apTextCtrl[i]->Bind(wxEVT_TEXT, &CDlgDocumentProperties::OnText, this);
        }
        pPageSizer->Add(pGrid, 0, wxEXPAND | wxALL, 5);
        pPage->SetSizer(pPageSizer);
        // Without a loaded image the page gets -1, which means no image in wxWidgets; index 0
        // would point into an empty list.
        const bool bImage = m_pNotebook->GetImageList() && m_pNotebook->GetImageList()->GetImageCount() > 0;
        m_pNotebook->AddPage(pPage, tLocText("OPTIONS_TAB_GENERAL"), true, bImage ? 0 : -1);
    }

    // Independent of the page above, so an XML-type document can get this page alone. Nothing from
    // this panel goes into the choice handed back after OK.
    if (pRoot && m_pDoc && m_pDoc->GetProperties())
    {
        auto* pPage = new wxPanel(m_pNotebook);
        auto* pPageSizer = new wxBoxSizer(wxVERTICAL);
        m_pPropertiesPanel = new CPropertiesPanel(pPage, m_pDoc->GetProperties(), L"", wxDefaultSize,
                                                  L"These settings are saved in the document itself:");
        pPageSizer->Add(m_pPropertiesPanel, 1, wxEXPAND);
        pPage->SetSizer(pPageSizer);
        m_pNotebook->AddPage(pPage, L"Properties [Advanced]", false);
    }

    pTop->Add(m_pNotebook, 1, wxEXPAND | wxALL, 5);
    auto* pButtons = new wxBoxSizer(wxHORIZONTAL);
    // The standard ids wxID_OK and wxID_CANCEL let wxDialog end the modal loop itself, and
    // ShowModal returns the id that was pressed.
    m_pButtonOK = new wxButton(this, wxID_OK, tLocText("DIALOG_OK"), wxDefaultPosition, wxSize(100, 25));
    m_pButtonCancel = new wxButton(this, wxID_CANCEL, tLocText("DIALOG_CANCEL"), wxDefaultPosition, wxSize(100, 25));
    m_pButtonOK->SetDefault();
    pButtons->Add(m_pButtonOK, 0, wxALL, 5);
    pButtons->Add(m_pButtonCancel, 0, wxALL, 5);
    pTop->Add(pButtons, 0, wxALIGN_CENTER_HORIZONTAL);
    SetSizer(pTop);
    Layout();
    tLayOutBookPages(m_pNotebook);
    Centre(wxBOTH);
    // Comes after the centring, since it corrects the position which that has set.
    tClampWindowPosition(this);
}

CDlgDocumentProperties::~CDlgDocumentProperties()
{
    tDebugContextLeave(L"DlgDocumentProperties");
    // The button exists only for a termbase, so there may be nothing to undo.
    if (m_ControlMap.HaveControl(g_sAddLanguagesControl))
    {
        // The binding map is global and outlives the dialog; a leftover entry could run for a
        // later control that is given the same generated id. The button itself is still alive
        // here, as the base class destroys child windows after this body.
        tRemoveHandler(m_ControlMap.GetControlID(g_sAddLanguagesControl));
        if (wxWindow* pButton = m_ControlMap.GetControlByName(g_sAddLanguagesControl))
            pButton->Unbind(wxEVT_BUTTON, &CDlgDocumentProperties::OnCommandGeneric, this);
    }
}

void CDlgDocumentProperties::OnCommandGeneric(wxCommandEvent& event) { tGenericCommand1(event.GetId()); }

void CDlgDocumentProperties::OnText(wxCommandEvent& event)
{
    std::wstring* apValues[5] = {&m_sName, &m_sDescription, &m_sCopyright, &m_sURL, &m_sSoundPath};
    // The id gives the index: 6902 - 6899 = 3 selects m_sURL. Ids outside 0 to 4 and controls that
    // were not created are ignored.
    const int n = event.GetId() - ID_DOCPROPERTIES_NAME;
    if (n >= 0 && n < 5 && m_apTextCtrl[n])
        *apValues[n] = m_apTextCtrl[n]->GetValue().ToStdWstring();
}

// Each path that returns false leaves the choice untouched, so the caller's earlier values survive
// a cancel.
bool tRunDocumentPropertiesDialog(tcDocument* pDoc, wxWindow* pParent, tsDocumentPropertiesChoice& choice)
{
    tcDictionary* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    if (!pRoot)
        return false;
    // Without a user the dialog answers as if cancelled.
    if (!tPromptMayShowModal())
    {
        vkLog(L"CDlgDocumentProperties: no user to answer; nothing changed");
        return false;
    }
    CDlgDocumentProperties dlg(pRoot, tLocText("PROPERTIES_TITLE"), pParent);
    // The dialog lives on the stack, so its members can still be read after the modal loop has
    // ended.
    if (dlg.ShowModal() != wxID_OK)
        return false;
    choice.sName = dlg.m_sName;
    choice.sDescription = dlg.m_sDescription;
    choice.sCopyright = dlg.m_sCopyright;
    choice.sURL = dlg.m_sURL;
    choice.sSoundPath = dlg.m_sSoundPath;
    // Carries the 0 or 1 flag. At 0 the second language entry below is filled all the same, with
    // the default links and otherwise empty fields.
    choice.nLanguageCount = dlg.m_nSectionsChoice;
    for (int i = 0; i < 2; ++i)
    {
        choice.aLanguages[i].sName = dlg.m_asSectionName[i];
        choice.aLanguages[i].nOptions = dlg.m_anSectionOptions[i];
        choice.aLanguages[i].sAlphabetQuicklinks = dlg.m_asAlphabet[i];
        choice.aLanguages[i].sSearchScript = dlg.m_asSearchScript[i];
        choice.aLanguages[i].sClickScript = dlg.m_asClickScript[i];
        choice.aLanguages[i].sLangCode = dlg.m_asXMLLang[i];
    }
    return true;
}
