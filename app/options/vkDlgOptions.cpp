#include "options/vkDlgOptions.h"
#include "services/vkBookPages.h"

#include "foundation/vkPaths.h"
#include "gui/vkUIControlMap.h"
#include "io/vkCheckout.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "options/vkOptionsFonts.h"
#include "options/vkOptionsGeneral.h"
#include "options/vkOptionsKeyboard.h"
#include "services/vkAISettings.h"
#include "services/vkImages.h"
#include "services/vkMenuItems.h"
#include "services/vkPropertiesPanel.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/imaglist.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include <algorithm>

extern tcEvent Evt_OptionsFontsChanged;

COptions g_EditedOptions;
bool g_bFontsChanged = false;

const wchar_t* const g_asOptionsTabImages[4] = {L"Images/OptionsGeneral.png", L"Images/OptionsKeyboardShortcuts.png",
                                                L"Images/OptionsFonts.png", L"Images/OptionsProperties.png"};

namespace
{
constexpr int kOptionsNotebookID = 6419;
const wchar_t* const kPropertiesNote =
    L"These settings are local to the user on this computer (they are not stored in the document). Some settings "
    L"may require re-opening the document.";

std::wstring tDataFile(const wchar_t* sRelative)
{
    return tPathCombineW(g_sDataPath.ToStdWstring(), sRelative);
}
}  // namespace

wxSize tOptionsDialogSize(const wxSize& screen)
{
    const int nHeight = std::max(540, static_cast<int>(screen.y * 0.6));
    const int nWidth = std::min(static_cast<int>(nHeight * 1.5), static_cast<int>(screen.x * 0.95));
    return wxSize(nWidth, nHeight);
}

void tApplyEditedOptions(void* pSender)
{
    g_Options = g_EditedOptions;
    SaveOptions();
    if (g_bFontsChanged)
        Evt_OptionsFontsChanged.Trigger(pSender, nullptr);
    tLoadOpenAIAPIKey(tGetOptions());
    GetSomeSettingsFromOptions(g_Options);
    tcDocument* pDoc = g_App.GetCurrentDoc();
    auto* pCheckout = pDoc ? dynamic_cast<tcCheckoutControllerIO*>(pDoc->GetCheckoutController()) : nullptr;
    if (pCheckout)
        pCheckout->SetAutoCheckout(g_Options.m_bAutoCheckout);
}

CDlgOptions::CDlgOptions(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, ProcessMultiPlatformStringGeneric(tLocText("OPTIONS_TITLE")), wxDefaultPosition,
               tOptionsDialogSize(wxGetDisplaySize()), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX)
{
    const std::wstring sIcon = tDataFile(L"Images/Menu/Options.png");
    if (tFileExists(sIcon))
        tSetWindowIcon(this, sIcon);

    g_EditedOptions = g_Options;
    g_bFontsChanged = false;

    m_pNotebook = new wxNotebook(this, kOptionsNotebookID, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* pImages = new wxImageList(16, 16);
    tEnsurePNGHandler();
    for (int i = 0; i < 4; ++i)
    {
        m_mapPageImages[i] = -1;
        const std::wstring sPath = tDataFile(g_asOptionsTabImages[i]);
        if (!tFileExists(sPath))
            continue;
        const wxBitmap bmp = tLoadPNG(sPath);
        if (bmp.IsOk())
            m_mapPageImages[i] = pImages->Add(bmp);
    }
    m_pNotebook->AssignImageList(pImages);

    auto* pGeneral = new COptionsGeneral(m_pNotebook);
    m_pNotebook->AddPage(pGeneral, tLocText("OPTIONS_TAB_GENERAL"), true, m_mapPageImages[0]);
    pGeneral->Init();
    auto* pKeyboard = new COptionsKeyboard(m_pNotebook);
    m_pNotebook->AddPage(pKeyboard, tLocText("OPTIONS_TAB_SHORTCUTS"), true, m_mapPageImages[1]);
    pKeyboard->Init();
    auto* pFonts = new COptionsFonts(m_pNotebook);
    m_pNotebook->AddPage(pFonts, tLocText("OPTIONS_TAB_USERINTERFACE"), true, m_mapPageImages[2]);
    pFonts->Init();
    auto* pProperties = new CPropertiesPanel(m_pNotebook, tGetOptions(), L"", wxDefaultSize, kPropertiesNote);
    m_pNotebook->AddPage(pProperties, L"User Preferences Properties List [Advanced]", false, m_mapPageImages[3]);
    m_pNotebook->SetSelection(0);

    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(m_pNotebook, 1, wxEXPAND | wxALL, 1);
    pSizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 5);
    auto* pRow = new wxBoxSizer(wxHORIZONTAL);
    auto* pOK = new wxButton(this, wxID_OK, tLocText("DIALOG_OK"));
    pRow->Add(pOK, 0, wxALL, 5);
    pRow->Add(new wxButton(this, wxID_CANCEL, tLocText("DIALOG_CANCEL")), 0, wxALL, 5);
    pOK->SetDefault();
    pSizer->Add(pRow, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);
    SetSizer(pSizer);
    Layout();
    tLayOutBookPages(m_pNotebook);
    Centre();
}

CDlgOptions::~CDlgOptions() = default;
