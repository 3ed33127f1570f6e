#include "commands/vkDocumentManager.h"

#include "foundation/vkAssert.h"
#include "foundation/vkLog.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkUser.h"
#include "model/vkEvent.h"
#include "services/vkFrameCommands.h"

tcDocument* CDocumentManager::CreateEmptyDocument(const std::wstring& sType, tcReadersWriterWriteLock** pLockOut)
{
    tcDocument* pDoc = NewEmptyDocument(sType, pLockOut);
    AnnounceCreated(pDoc);
    return pDoc;
}

tcDocument* CDocumentManager::NewEmptyDocument(const std::wstring& sType, tcReadersWriterWriteLock** pLockOut)
{
    vkLog(L"CreateEmptyDocument");
    if (tApp()->GetCurrentIO())
        tAssert("DocumentManager", __LINE__, "!tApp()->GetCurrentIO()");
    tcDocument* pDoc = new tcDocument;
    if (pLockOut)
        *pLockOut = new tcReadersWriterWriteLock(pDoc->GetReadersWriter());
    pDoc->CreateDoc(sType.c_str());
    return pDoc;
}

void CDocumentManager::AnnounceCreated(tcDocument* pDoc) { Evt_CreateDoc.Trigger(this, pDoc); }

void CDocumentManager::DeleteDocument(tcDocument* pDoc)
{
    if (!pDoc)
        return;
    vkLog(L"DeleteDocument");
    if (tcUserManager* pUsers = pDoc->GetUserManager())
        if (pUsers->GetLoggedOnUser())
            pUsers->Logoff(false);
    pDoc->DeleteDoc();
    if (tApp()->GetDoc() == pDoc)
        tApp()->AppDeleteDoc();
    vkLog(L"tISSUE_DOCCLOSEASSERT_201905:Evt_DeleteDoc.Trigger");
    Evt_DeleteDoc.Trigger(this, pDoc);
    vkLog(L"tISSUE_DOCCLOSEASSERT_201905:Evt_DeleteDoc.Trigger returned");
    vkLog(L"DEL:document");
    delete pDoc;
}
