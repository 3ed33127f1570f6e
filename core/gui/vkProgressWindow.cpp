// The progress dialogs of tcProgressDialog and tcProgressDialogWX.
#include "gui/vkLibWindows.h"

#include "foundation/vkLibraryWindows.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"

// The toolkit's header must come first: it defines the styles the generic
// dialog's header relies on.
#include <wx/progdlg.h>
#include <wx/generic/progdlgg.h>
#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <algorithm>

namespace
{
// Narrower dialogs are widened to this, so that a changing message does not
// make the dialog jump.
constexpr int kMinDialogWidth = 650;

int tDialogStyle(unsigned uFlags)
{
    struct
    {
        unsigned uFlag;
        int nStyle;
    } const aMap[] = {
        {PROGRESS_APP_MODAL, wxPD_APP_MODAL},       {PROGRESS_AUTO_HIDE, wxPD_AUTO_HIDE},
        {PROGRESS_SMOOTH, wxPD_SMOOTH},             {PROGRESS_CAN_ABORT, wxPD_CAN_ABORT},
        {PROGRESS_CAN_SKIP, wxPD_CAN_SKIP},         {PROGRESS_ELAPSED_TIME, wxPD_ELAPSED_TIME},
        {PROGRESS_ESTIMATED_TIME, wxPD_ESTIMATED_TIME}, {PROGRESS_REMAINING_TIME, wxPD_REMAINING_TIME},
    };
    int nStyle = wxPD_CAN_ABORT;
    for (const auto& m : aMap)
        if (uFlags & m.uFlag)
            nStyle |= m.nStyle;
    return nStyle;
}

// tcToolkitProgress owns one toolkit dialog. The toolkit deletes a dialog
// with its parent window (the top window it was given or chose); such a
// dialog is only forgotten.
class tcToolkitProgress : public tcProgressWindow
{
public:
    tcToolkitProgress(wxGenericProgressDialog* pDialog, wxProgressDialog* pTopWindowDialog)
        : m_pDialog(pDialog), m_pTopWindowDialog(pTopWindowDialog)
    {
        tPromptDriveDialog(m_pDialog);
    }
    ~tcToolkitProgress() override
    {
        const bool bAlive = IsAlive();
        tPromptForgetDialog(m_pDialog);
        if (bAlive)
            delete m_pDialog;
    }
    bool IsAlive() const override { return wxTopLevelWindows.Find(m_pDialog) && !m_pDialog->IsBeingDeleted(); }
    bool Update(unsigned uValue, const wxString& sMessage) override
    {
        // The toolkit's dialog refuses (with an assertion of its own) a
        // value past its range.
        const int nValue = int(std::min<unsigned>(uValue, unsigned(m_pDialog->GetRange())));
        if (!m_pDialog->Update(nValue, sMessage))
            return false;
        wxSafeYield(m_pDialog, true);
        return true;
    }
    wxGenericProgressDialog* GetGenericDialog() const override { return m_pDialog; }
    wxProgressDialog* GetTopWindowDialog() const override { return m_pTopWindowDialog; }

private:
    wxGenericProgressDialog* m_pDialog;
    wxProgressDialog* m_pTopWindowDialog;
};
}

tcProgressWindow* tOpenProgressWindow(teProgressLook eLook, const std::wstring& sTitle, const std::wstring& sMessage,
                                      unsigned uRange, unsigned uFlags)
{
    if (eLook == teProgressLook::OverTopWindow)
    {
        auto* pDialog =
            new wxProgressDialog(sTitle, sMessage, int(uRange), wxTheApp->GetTopWindow(), tDialogStyle(uFlags));
        return new tcToolkitProgress(pDialog, pDialog);
    }
    auto* pDialog = new wxGenericProgressDialog(sTitle, sMessage, int(uRange), nullptr, tDialogStyle(uFlags));
    const wxSize size = pDialog->GetSize();
    if (size.x < kMinDialogWidth)
    {
        // Also the least width: the dialog fits itself to a longer message
        // later and would shrink back otherwise.
        pDialog->SetMinSize(wxSize(kMinDialogWidth, -1));
        pDialog->SetSize(kMinDialogWidth, size.y);
        pDialog->Centre(wxBOTH);
    }
    return new tcToolkitProgress(pDialog, nullptr);
}
