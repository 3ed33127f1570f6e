#include "services/vkFatalIOStop.h"

#include "foundation/vkAssert.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkReadersWriter.h"
#include "model/vkDocument.h"
#include "services/vkFrameFace.h"

#include <wx/app.h>

void tWriteAutomaticBackup(tcDocument* pDoc)
{
    // Only this thread's own hold spares the backup the lock: a request
    // thread's hold is waited for like any other.
    const bool bHeld = pDoc && pDoc->GetReadersWriter() && pDoc->GetReadersWriter()->m_pMutex->OwnedByThisThread();
    if (tiFrameFace* pFrame = tFrameFace())
        pFrame->CreateAutoBackup(bHeld);
    else
        vkLog(L"No frame: the automatic backup is not written");
}

void tFatalIOStop(tcDocument* pDoc, const std::wstring& sMessage, const wchar_t* sKind)
{
    tPromptMessageBox(sMessage, L"Error", wxOK | wxICON_ERROR, wxOK);
    tWriteAutomaticBackup(pDoc);
    vkSaveErrorLog(nullptr, sKind, nullptr);
    if (wxTheApp)
        wxTheApp->ExitMainLoop();
}
