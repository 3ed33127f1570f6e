// The maintenance lock of a database document: the waiting dialog that
// lists the users still logged on, and the forced log-off of stale ones.
#pragma once

#include <wx/arrstr.h>
#include <wx/dialog.h>

class wxBoxSizer;
class wxButton;
class wxListBox;
class tcDocument;
class tcODBC;

// CDlgDocLock is shown, not modal, while a lock request waits for the other
// users to log out. Its close box and cancel only raise the closed flag; the
// waiting loop sees it and gives the lock back.
class CDlgDocLock : public wxDialog
{
public:
    CDlgDocLock();
    ~CDlgDocLock() override;

    // Empties the list, then inserts the names at the top in their order.
    void DlgDLock_SetL(const wxArrayString& aNames);
    void DlgDLock_Close(wxCloseEvent& event);
    void DlgDLock_Cancel(wxCommandEvent& event);
    // "Force logoff": ForceLogoffUsers with g_DocLockContext.
    void OnForceLogoff(wxCommandEvent& event);

    bool IsClosed() const { return m_bClosed; }
    wxListBox* GetList() const { return m_pList; }
    wxButton* GetForceLogoffButton() const { return m_pForceLogoff; }

    // The identifier of the "Force logoff" button.
    static const int ID_FORCE_LOGOFF;

private:
    bool m_bClosed = false;
    wxListBox* m_pList = nullptr;
    wxButton* m_pForceLogoff = nullptr;
    wxBoxSizer* m_pSizer = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// What the waiting dialog's button works on; filled by the lock request
// before the dialog is shown.
struct tsDocLockContext
{
    CDlgDocLock* pDialog = nullptr;
    tcDocument* pDoc = nullptr;
    tcODBC* pSource = nullptr;
};
extern tsDocLockContext g_DocLockContext;

// After a confirmation, marks every listed user that the document knows as
// logged out; the waiting loop's next pass sees it.
void ForceLogoffUsers(tsDocLockContext* pContext);

// The pause between two passes of the waiting loop, in milliseconds.
const int DOCLOCK_PASS_INTERVAL_MS = 300;
