// The maintenance lock of a database document: one column of the info row
// taken by a conditional update, and the wait until the other users have
// logged out.
#include "database/vkODBCDocLock.h"
#include "database/vkODBC.h"
#include "database/vkODBCReconnect.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkUser.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

// Takes the document's lock in column 5 of the info row, shows who still has to log out, and gives
// the lock back when the wait is given up. RequestDocLock runs its own loop on the caller's stack:
// it reads the users table, refreshes the dialog and yields, and the dialog's handlers run inside
// those yields. They answer through a closed flag and through this shared context, which is filled
// when the dialog is made and emptied before it goes. m_bDocLockHeld carries the result on to
// RequestDocUnlock, which does nothing without it.
tsDocLockContext g_DocLockContext;

const int CDlgDocLock::ID_FORCE_LOGOFF = wxID_HIGHEST + 871;

wxBEGIN_EVENT_TABLE(CDlgDocLock, wxDialog)
    EVT_CLOSE(CDlgDocLock::DlgDLock_Close)
    EVT_BUTTON(wxID_CANCEL, CDlgDocLock::DlgDLock_Cancel)
    EVT_BUTTON(CDlgDocLock::ID_FORCE_LOGOFF, CDlgDocLock::OnForceLogoff)
wxEND_EVENT_TABLE()

CDlgDocLock::CDlgDocLock()
    : wxDialog(nullptr, wxID_ANY, L"Request Lock: Users Still Logged In", wxDefaultPosition, wxSize(300, 400),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    tcDebugInfo di("DlgDLock::DlgDLock");
    tDebugContextEnter(L"CDlgDockLock");
    m_pSizer = new wxBoxSizer(wxVERTICAL);
    m_pSizer->Add(new wxStaticText(this, wxID_ANY, L"The following users need to log out before\nthe document can be "
                                                   L"locked:"),
                  0, wxEXPAND | wxALL, 5);
    m_pList = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE);
    m_pSizer->Add(m_pList, 1, wxEXPAND | wxALL, 5);
    m_pSizer->Add(new wxStaticText(this, wxID_ANY, L"(If there are stale logins, log the user(s)\non/off again to "
                                                   L"clear them.)"),
                  0, wxEXPAND | wxALL, 5);
    m_pForceLogoff = new wxButton(this, ID_FORCE_LOGOFF, L"Force logoff");
    m_pSizer->Add(m_pForceLogoff, 0, wxEXPAND | wxALL, 5);
    // From here the window owns the sizer, and the controls are its children, so the destructor
    // has nothing to free.
    SetSizer(m_pSizer);
    Layout();
}

CDlgDocLock::~CDlgDocLock()
{
    // wxWidgets deletes a dialog some time after Destroy, when a restarted request may already
    // have registered its successor. Comparing the pointer keeps the late destructor of the old
    // dialog from wiping the new one's context.
    if (g_DocLockContext.pDialog == this)
        g_DocLockContext = tsDocLockContext();
    tDebugContextLeave(L"CDlgDockLock");
}

void CDlgDocLock::DlgDLock_SetL(const wxArrayString& aNames)
{
    tcDebugInfo di("DlgDLock_SetL");
    m_pList->Clear();
    if (!aNames.IsEmpty())
        m_pList->InsertItems(aNames, 0);
}

// The event is neither skipped nor answered with Destroy: the window has to outlive this handler,
// because the waiting loop still uses the pointer. The loop sees the flag and takes the dialog
// down itself.
void CDlgDocLock::DlgDLock_Close(wxCloseEvent&)
{
    tcDebugInfo di("DlgDLock_Close");
    m_bClosed = true;
}

void CDlgDocLock::DlgDLock_Cancel(wxCommandEvent&)
{
    tcDebugInfo di("DlgDLock_Cancel");
    m_bClosed = true;
}

void CDlgDocLock::OnForceLogoff(wxCommandEvent&) { ForceLogoffUsers(&g_DocLockContext); }

// Works from the names the dialog shows at this moment, not from a new read of the users table. It
// does not end the wait: the request goes on once a later pass of its loop finds no other user
// with a logged-in state of 1.
void ForceLogoffUsers(tsDocLockContext* pContext)
{
    tcDebugInfo di("ForceLogoffUsers");
    tcLog::Log("ForceLogoffUsers\n");
    if (!pContext || !pContext->pSource || !pContext->pDialog || !pContext->pDoc ||
        !pContext->pDoc->GetUserManager())
        return;
    // Where nobody can answer, the question is skipped and the logoff goes ahead.
    if (!tAppNoUserInteraction())
    {
        const wchar_t* sTitle = g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM");
        if (tPromptMessageBox(L"NB: You should only do this if you are sure these are genuinely stale logons and not "
                              L"active logons. Are you sure you wish to proceed?",
                              sTitle ? sTitle : L"", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, wxNO) != wxYES)
            return;
    }
    tcUserManager* pUsers = pContext->pDoc->GetUserManager();
    wxListBox* pList = pContext->pDialog->GetList();
    // A name that the user manager does not know is passed over, and the rest are still logged
    // off.
    for (unsigned i = 0; pList && i < pList->GetCount(); ++i)
        if (tcUser* pUser = pUsers->FindUserByName(pList->GetString(i).wc_str()))
            pContext->pSource->SetUserLoggedInState(pUser->m_nID, 0);
}

// ==== the lock operations =====================================================

namespace
{
// The waiting dialog of one request; destroyed on every way out.
struct tsLockDialog
{
    CDlgDocLock* p = nullptr;
    void Destroy()
    {
        if (!p)
            return;
        // The context is emptied before the window goes, so that a force logoff arriving in
        // between finds no dialog and returns.
        if (g_DocLockContext.pDialog == p)
            g_DocLockContext = tsDocLockContext();
        tPromptForgetDialog(p);
        p->Hide();
        p->Destroy();
        // Makes a second call harmless: several paths destroy the dialog explicitly, and the
        // destructor then runs as well.
        p = nullptr;
    }
    ~tsLockDialog() { Destroy(); }
};

// One pass of the event loop with input for the dialog only.
void tLockDialogYield(CDlgDocLock* pDialog)
{
    // Other windows are disabled during the yield, so the document cannot be edited from inside
    // the request. The true makes a yield within a yield return quietly instead of raising an
    // assertion.
    if (wxTheApp)
        wxSafeYield(pDialog, true);
}
}

// True means that the lock is held and no other user is logged on; every other outcome is false.
// Each restart begins again at the info row, since nothing learnt before a lost connection can be
// relied on.
bool tcODBC::RequestDocLock()
{
    tcDebugInfo di("ReqDocLock");
    if (m_bDocLockHeld)
        return true;
    tcUser* pMe = CurrentUser();
    if (!pMe)
        return false;
    const int nMe = static_cast<int>(pMe->m_nID);
    const std::wstring sLock = L"database_lock_user_id";
    tsLockDialog dialog;
    // A lost connection that comes back starts the request over: the info
    // row tells again whether the lock is still this user's.
    auto fReconnect = [&]() {
        // The dialog goes even when the connection turns out not to be lost, so dialog.p is null
        // after any call of this.
        dialog.Destroy();
        return ConnectionLost() && ODBC_HANDLE_RECONNECT(this);
    };
    for (;;)
    {
        // Steps 2 and 3: who holds the lock now.
        if (!m_pInfoTable || !m_pInfoTable->StartRead(L"", L""))
        {
            if (fReconnect())
                continue;
            return false;
        }
        if (!m_pInfoTable->SelectNext())
        {
            m_pInfoTable->ClearBulkQueryBuffers(true);
            if (fReconnect())
                continue;
            return false;
        }
        const int nHolder = m_pInfoTable->GetInt(5);
        m_pInfoTable->ClearBulkQueryBuffers(true);
        // For user 7, a holder of 0 (free) or 7 (left from an earlier try) goes on, while 9
        // refuses at once without a write.
        if (nHolder != 0 && nHolder != nMe)
            return false;

        // Steps 4 and 5: the conditional update only one instance can win.
        m_pInfoTable->StartAtomicTransaction();
        // The read above can be out of date by now. If users 7 and 9 both read 0 and the update of
        // 7 lands first, the condition on 0 no longer matches for 9, whose read below then finds
        // 7.
        if (!m_pInfoTable->Update("iWi", sLock.c_str(), nMe, sLock.c_str(), 0))
        {
            if (ConnectionLost())
            {
                if (fReconnect())
                    continue;
                return false;
            }
            m_pInfoTable->EndAtomicTransaction(false);
            return false;
        }
        m_bDocLockHeld = true;
        // The commit's result is not looked at here; reading the row back decides.
        m_pInfoTable->EndAtomicTransaction(true);

        // Steps 6 and 7: whether this instance won.
        if (!m_pInfoTable->StartRead(L"", L"") || !m_pInfoTable->SelectNext())
        {
            m_pInfoTable->ClearBulkQueryBuffers(true);
            // The flag stays down while the outcome is unknown. If the commit did get through, the
            // restarted request finds its own number in the row and passes the holder check.
            m_bDocLockHeld = false;
            if (fReconnect())
                continue;
            return false;
        }
        const int nWinner = m_pInfoTable->GetInt(5);
        m_pInfoTable->ClearBulkQueryBuffers(true);
        if (nWinner != nMe)
        {
            m_bDocLockHeld = false;
            return false;
        }

        // Step 8: wait until nobody else is logged on.
        dialog.p = new CDlgDocLock();
        g_DocLockContext.pDialog = dialog.p;
        g_DocLockContext.pDoc = GetDoc();
        g_DocLockContext.pSource = this;
        dialog.p->Show();
        tPromptDriveDialog(dialog.p);
        bool bReadFailed = false;
        bool bRestart = false;
        size_t nPrevious = 0;
        while (!dialog.p->IsClosed())
        {
            if (!m_pUsersTable || !m_pUsersTable->StartRead(L"", L""))
            {
                // A lost connection is no reason to give up: after the
                // reconnect the info row says whether to wait on.
                if (m_pUsersTable && ConnectionLost())
                {
                    m_bDocLockHeld = false;
                    // A successful reconnect has destroyed the dialog, so the loop must be left by
                    // the break, before its condition uses dialog.p again.
                    if (!fReconnect())
                        return false;
                    bRestart = true;
                }
                else
                    bReadFailed = true;
                break;
            }
            wxArrayString aNames;
            // Column 5 of a user's row is the logged-in state, and this user's own row does not
            // count.
            while (m_pUsersTable->SelectNext())
                if (m_pUsersTable->GetInt(0) != nMe && m_pUsersTable->GetInt(5) == 1)
                    aNames.Add(m_pUsersTable->GetColumnString(1));
            m_pUsersTable->ClearBulkQueryBuffers(true);
            // SelectNext also returns false when the connection drops. Without this check a read
            // cut short could give an empty list and pass for everybody having logged out.
            if (ConnectionLost())
            {
                m_bDocLockHeld = false;
                if (!fReconnect())
                    return false;
                bRestart = true;
                break;
            }
            if (aNames.size() != nPrevious)
                dialog.p->DlgDLock_SetL(aNames);
            nPrevious = aNames.size();
            tLockDialogYield(dialog.p);
            // The one way out with success: m_bDocLockHeld stays set for RequestDocUnlock.
            if (aNames.IsEmpty())
            {
                dialog.Destroy();
                return true;
            }
            // The table is read again only after a pause; the dialog keeps
            // answering meanwhile.
            wxStopWatch pause;
            // Sleeping in steps of 20 ms lets a click on Cancel end the pause almost at once
            // instead of after the whole interval.
            while (!dialog.p->IsClosed() && pause.Time() < DOCLOCK_PASS_INTERVAL_MS)
            {
                wxMilliSleep(20);
                tLockDialogYield(dialog.p);
            }
        }
        if (bRestart)
            continue;
        (void)bReadFailed;

        // Step 9: given up; the lock goes back where it is this user's.
        for (;;)
        {
            m_pInfoTable->StartAtomicTransaction();
            if (m_pInfoTable->Update("iWi", sLock.c_str(), 0, sLock.c_str(), nMe))
            {
                m_bDocLockHeld = false;
                m_pInfoTable->EndAtomicTransaction(true);
                dialog.Destroy();
                return false;
            }
            if (!ConnectionLost())
            {
                m_pInfoTable->EndAtomicTransaction(false);
                // The row still names this user; the flag says so, so that
                // the lock command can give it back later.
                vkLogVisibleWarning(L"The maintenance lock could not be given back; unlock the document to try again");
                dialog.Destroy();
                return false;
            }
            if (!fReconnect())
                return false;
        }
    }
}

// True means that this program holds no lock afterwards, so a call without one succeeds too.
bool tcODBC::RequestDocUnlock()
{
    tcDebugInfo di("ReqDocUnlock");
    if (!m_bDocLockHeld)
        return true;
    tcUser* pMe = CurrentUser();
    const int nMe = pMe ? static_cast<int>(pMe->m_nID) : 0;
    const std::wstring sLock = L"database_lock_user_id";
    for (;;)
    {
        // Asked again after each reconnect, as it stands inside the loop.
        if (GetDoc() && GetDoc()->m_bDTDChanged)
        {
            tPromptMessageBox(L"The DTD has changed, cannot unlock the document without first saving changes",
                              L"Warning", wxOK | wxICON_INFORMATION, wxOK);
            return false;
        }
        if (!m_pInfoTable)
            return false;
        m_pInfoTable->StartAtomicTransaction();
        // Only this user's lock is given back; another user's stays.
        if (m_pInfoTable->Update("iWi", sLock.c_str(), 0, sLock.c_str(), nMe))
        {
            m_pInfoTable->EndAtomicTransaction(true);
            // Lowered only after the update went through, so a failed attempt leaves the flag set
            // and the command can be repeated.
            m_bDocLockHeld = false;
            return true;
        }
        if (!ConnectionLost())
        {
            m_pInfoTable->EndAtomicTransaction(false);
            return false;
        }
        if (!ODBC_HANDLE_RECONNECT(this))
            return false;
        // When the flag is down once the connection is back, there is nothing left to give back,
        // and that counts as unlocked.
        if (!m_bDocLockHeld)
            return true;
    }
}
