// The frame's modeless dialogs: opened once, closed with the document they
// depend on, all closed on request; and their remembered places.
#include "shell/KelvoniLexFrm.h"
#include "shell/vkWindowPosition.h"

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

void tReadWindowPositionOn(const wxRect& r, int W, int H, wxConfigBase* pConfig, int& x, int& y, int& nWidth,
                           int& nHeight, int dw, int dh)
{
    if (dw <= 0)
        tAssert("KelvoniLexFrm", __LINE__, "nDefaultW>0");
    if (dh <= 0)
        tAssert("KelvoniLexFrm", __LINE__, "nDefaultH>0");
    const int xCentred = r.x + r.width / 2 - dw / 2;
    const int yCentred = r.y + r.height / 2 - dh / 2;
    x = xCentred;
    y = yCentred;
    nWidth = dw;
    nHeight = dh;
    if (pConfig)
    {
        long n = 0;
        if (pConfig->Read("x", &n))
            x = static_cast<int>(n);
        if (pConfig->Read("y", &n))
            y = static_cast<int>(n);
        if (pConfig->Read("w", &n))
            nWidth = static_cast<int>(n);
        if (pConfig->Read("h", &n))
            nHeight = static_cast<int>(n);
    }
    nWidth = std::min(std::max(nWidth, dw / 2), W);
    nHeight = std::min(std::max(nHeight, dh / 2), H);
    auto off = [](int v, int nLimit) { return v < 0 || v >= nLimit - 10; };
    if (off(x, W))
        x = xCentred;
    if (off(y, H))
        y = yCentred;
    if (off(x, W))
        x = W / 2 - dw / 2;
    if (off(y, H))
        y = H / 2 - dh / 2;
    vkLog(L"tReadWindowPosition: %d %d %d %d", x, y, nWidth, nHeight);
}

void tReadWindowPosition(wxWindow* pReference, wxConfigBase* pConfig, int& x, int& y, int& nWidth, int& nHeight,
                         int nDefaultW, int nDefaultH)
{
    const wxRect r = pReference ? pReference->GetRect() : wxRect();
    const int nDisplay = pReference ? wxDisplay::GetFromWindow(pReference) : wxNOT_FOUND;
    const wxRect area = wxDisplay(nDisplay == wxNOT_FOUND ? 0u : static_cast<unsigned>(nDisplay)).GetClientArea();
    tReadWindowPositionOn(r, area.width, area.height, pConfig, x, y, nWidth, nHeight, nDefaultW, nDefaultH);
}

void tWriteWindowPosition(wxConfigBase* pConfig, wxWindow* pWindow)
{
    if (!pConfig || !pWindow)
        return;
    const wxRect r = pWindow->GetRect();
    const std::pair<const char*, int> aValues[] = {{"x", r.x}, {"y", r.y}, {"w", r.width}, {"h", r.height}};
    for (const auto& v : aValues)
        if (v.second >= 0)
            pConfig->Write(v.first, v.second);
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
