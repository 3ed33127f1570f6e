// The frame's modeless dialogs: opened once, closed with the document they
// depend on, all closed on request.
#include "shell/KelvoniLexFrm.h"
#include "services/vkWindowPosition.h"

#include "search/DlgMultiDocumentManager.h"
#include "search/DlgSearchAndReplace.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkAppContext.h"

#include <wx/config.h>
#include <wx/display.h>
#include <wx/gdicmn.h>
#include <wx/toplevel.h>

#include <algorithm>

namespace
{
void tDestroyDialog(wxWindow*& p)
{
    if (p)
        p->Destroy();
    p = nullptr;
}
}

void CFrameWindow::OpenFindDialog(bool bReplace)
{
    tcDebugInfo debug("OpenFindDialog");
    vkLog(L"OpenFindDialog");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
        return;
    tDestroyDialog(m_pAdminDialog);
    tDestroyDialog(m_pCompareDialog);
    tDestroyDialog(m_pFindDialog);
    int x = 0, y = 0, w = 0, h = 0;
    wxConfigBase* pConfig = wxConfigBase::Get(false);
    const wxString sOldPath = pConfig ? pConfig->GetPath() : wxString();
    if (pConfig)
        pConfig->SetPath("/Find/WindowSize");
    tReadWindowPosition(this, pConfig, x, y, w, h, 580, 450);
    if (pConfig)
        pConfig->SetPath(sOldPath);
    auto* pDialog = new CDlgSearchAndReplace(this, pDoc, bReplace, wxPoint(x, y), wxSize(w, h));
    m_pFindDialog = pDialog;
    pDialog->Show();
}

void CFrameWindow::OpenMultiDocumentManager(bool bFocus)
{
    tcDebugInfo debug("OpenMultiDocumentManager");
    vkLog(L"OpenMultiDocumentManager");
    // The search tools may have made the one window already.
    if (!m_pMultiDocManager)
        m_pMultiDocManager = ::OpenMultiDocumentManager(this);
    m_pMultiDocManager->Show();
    if (bFocus)
        m_pMultiDocManager->SetFocus();
    if (auto* pTop = dynamic_cast<wxTopLevelWindow*>(m_pMultiDocManager))
        if (pTop->IsIconized())
            pTop->Iconize(false);
    m_pMultiDocManager->Raise();
}

void CFrameWindow::CloseOpenDialogs()
{
    tcDebugInfo debug("CloseOpenDialogs");
    for (wxWindow** pp : {&m_pAdminDialog, &m_pHelpWindow, &m_pMultiDocManager, &m_pCharacterDialog,
                          &m_pLocalisationEditor, &m_pAboutDialog, &m_pCompareDialog, &m_pFindDialog})
        tDestroyDialog(*pp);
}

void CFrameWindow::ClearCompareDialog() { m_pCompareDialog = nullptr; }
