#include "io/vkCheckout.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "io/vkIORegistry.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkUser.h"

#include <wx/defs.h>

#include <set>
#include <tuple>

namespace
{
const wchar_t sFailedStatus[] = L"Failed to get checkout status";
const wchar_t sAskCheckout[] =
    L"Would you like to check this entry out now? (This temporarily locks the entry for exclusive editing by "
    L"you until you save your changes, after which others may edit the entry further again)";
const wchar_t sCheckedOutToOther[] = L"Sorry, that entry is checked out to another user.";
const wchar_t sNoLongerExists[] =
    L"Sorry, it seems the entry no longer exists. This usually means it has been deleted by another user.";

tfCheckoutQuestion g_pfnCheckoutQuestion = nullptr;

bool AskYes(const std::wstring& sText)
{
    const std::wstring sTitle = g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM");
    if (g_pfnCheckoutQuestion && tPromptMayShowModal() && !tPromptHasAnswerer())
        return g_pfnCheckoutQuestion(sText, sTitle) == wxYES;
    return tPromptMessageBox(sText, sTitle, wxYES_NO | wxICON_QUESTION | wxCENTRE, wxNO) == wxYES;
}

// Entries whose holder was named in a box, by document handle, entry ID,
// holder and whether the store had more to say of the holder's program
// (overdue, ended): the box comes once for each, not once per key typed.
using tsHeldEntry = std::tuple<unsigned long long, unsigned, unsigned, bool>;
std::set<tsHeldEntry>& HeldEntriesTold()
{
    static std::set<tsHeldEntry> s;
    return s;
}

void ShowError(const std::wstring& sText)
{
    tPromptMessageBox(sText, g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR | wxCENTRE, wxOK);
}

// The refusal names the holder when the document knows the user.
std::wstring HeldByOtherText(tcDocument* pDoc, const tcCheckout& status)
{
    std::wstring sText = sCheckedOutToOther;
    tcUserManager* pUsers = pDoc ? pDoc->GetUserManager() : nullptr;
    if (tcUser* pHolder = pUsers ? pUsers->FindUserByID(status.m_nUserID) : nullptr)
    {
        // The same user in another program of theirs.
        const bool bSelf = pDoc->GetCurrentUser() && pDoc->GetCurrentUser()->m_nID == pHolder->m_nID;
        sText += L" (" + pHolder->m_sName + (bSelf ? L", in another program" : L"") + L")";
    }
    if (!status.m_sWhy.empty())
        sText += L"\n" + status.m_sWhy;
    return sText;
}

// A refusal without a holder: the store's reason where it gave one.
std::wstring FailedText(const tcCheckout& status)
{
    return status.m_sWhy.empty() ? std::wstring(sFailedStatus) : status.m_sWhy;
}

// The take-over question for a check-out whose holder has gone silent.
std::wstring SilentHolderText(tcDocument* pDoc, const tcCheckout& status)
{
    tcUserManager* pUsers = pDoc ? pDoc->GetUserManager() : nullptr;
    tcUser* pHolder = pUsers ? pUsers->FindUserByID(status.m_nUserID) : nullptr;
    const std::wstring sName = pHolder ? pHolder->m_sName : L"user " + std::to_wstring(status.m_nUserID);
    std::wstring sText = L"That entry is checked out to " + sName;
    // The store knows more than the silence: the program has ended.
    if (!status.m_sWhy.empty())
        sText += L". " + status.m_sWhy;
    else
    {
        sText += L", whose program has not been heard from";
        if (status.m_HolderSeen.IsValid())
            sText += L" since " + status.m_HolderSeen.Format(L"%Y-%m-%d %H:%M:%S").ToStdWstring();
        sText += L"; it seems to have ended without giving the entry back.";
    }
    sText += L"\n\nWould you like to take the check-out over? Changes " + sName + L" did not save are lost.";
    return sText;
}

// Check-outs are kept per entry of a section, so a node anywhere inside an
// entry (a sense, a subentry, a text node) stands for its outermost entry.
tcEntry* OwningEntry(tcNode* pNode)
{
    tcEntry* pEntry = nullptr;
    for (tcNode* p = pNode; p; p = p->GetParent())
        if (p->IsKindOfClass(NODE_ENTRY))
            pEntry = static_cast<tcEntry*>(p);
    return pEntry;
}
}

tcCheckoutControllerIO::tcCheckoutControllerIO(tcDocument* pDoc, tcIO* pIO)
    : m_pDoc(pDoc), m_pIO(pIO), m_pEvtEntryWillChange(new tcEvent(L"EntryWillChange", true)),
      m_pEvtEntryCheckedOut(new tcEvent(L"EntryCheckedOut", true))
{
}

tcCheckoutControllerIO::~tcCheckoutControllerIO()
{
    delete m_pEvtEntryWillChange;
    delete m_pEvtEntryCheckedOut;
}

bool tcCheckoutControllerIO::RequestModify(tcNode* pNode, bool bQuiet, wxWindow* pParent, void* pContext)
{
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    return RequestModify(pNode, eChanged, bQuiet, pParent, pContext);
}

bool tcCheckoutControllerIO::RequestModify(tcNode* pNode, teChangedStatus& eChanged, bool bQuiet, wxWindow*,
                                           void* pContext)
{
    eChanged = CHANGEDSTATUS_NONE;
    if (!pNode)
        return false;
    if (!m_pIO)
        return true;
    tcEntry* pEntry = OwningEntry(pNode);
    if (!pEntry || pEntry->IsNew())
        return true;

    tcDebugInfo di("RequestModify");
    if (m_pDoc != m_pIO->GetDoc())
        tAssert("vkCheckoutController", __LINE__, "m_pDoc==m_pIO->GetDoc()");

    int nFlags = g_pIORegistry ? g_pIORegistry->GetIOFlags(m_pIO->GetDatasourceType()) : 0;
    if (!(nFlags & IOFLAG_NETWORK))
    {
        if (pEntry->IsClass(NODE_ENTRY) && !pEntry->HasChanged())
            m_pEvtEntryWillChange->Trigger(pContext, pEntry);
        return true;
    }

    bool bNoAsk = (m_pDoc && m_pDoc->LockedForWriting()) || bQuiet || m_bAutoCheckout;
    bool bSilent = bNoAsk || tApp()->GetNoUserInteraction();
    // A batch run has nobody to show a box to: its messages go to the log
    // and standard error, where its caller looks.
    const bool bBatch = vkLogInBatchRun();
    auto refuse = [&](const std::wstring& sText) {
        if (!bSilent)
            ShowError(sText);
        else if (bBatch)
            vkLogVisibleWarningStr(sText);
        return false;
    };
    // The offer to take over a silent holder's check-out that nobody could
    // answer: told with the refusal, should the request fail.
    std::wstring sDeclined;
    tcCheckout status;
    status.m_nStatus = CHECKOUT_CHECKEDOUTSELF;
    status.m_nUserID = 0;
    m_pIO->GetCheckoutStatus(pEntry, status, bNoAsk);

    switch (status.m_nStatus)
    {
    case CHECKOUT_UNKNOWN:
        // The store told the user why already.
        if (status.m_bReported)
            return false;
        return refuse(FailedText(status));
    case CHECKOUT_CHECKEDOUTSELF:
        return true;
    case CHECKOUT_CHECKEDOUT:
        // A holder whose program has gone silent may have died with the
        // check-out: the user may take it over.
        if (status.m_bHolderSilent && !bSilent)
        {
            if (!AskYes(SilentHolderText(m_pDoc, status)))
                return false;
            if (!m_pIO->TakeOverCheckout(pEntry, status, eChanged))
            {
                ShowError(eChanged == CHANGEDSTATUS_DELETED ? std::wstring(sNoLongerExists)
                                                            : HeldByOtherText(m_pDoc, status));
                return false;
            }
            if (eChanged == CHANGEDSTATUS_RELOADED)
                return false;
            m_pEvtEntryCheckedOut->Trigger(pContext, pEntry);
            m_pEvtEntryWillChange->Trigger(pContext, pEntry);
            return true;
        }
        // Nobody answers the offer in a batch run: a holder not heard from
        // for longer than the take-over time has died with its check-out,
        // and the run takes it over, saying so.
        if (status.m_bHolderSilent && bBatch)
        {
            vkLogVisibleWarningStr(SilentHolderText(m_pDoc, status) +
                                   L" (No user to answer: taken over, as its program has not been heard from for "
                                   L"longer than the take-over time.)");
            if (!m_pIO->TakeOverCheckout(pEntry, status, eChanged))
                return refuse(eChanged == CHANGEDSTATUS_DELETED ? std::wstring(sNoLongerExists)
                                                                : HeldByOtherText(m_pDoc, status));
            if (eChanged == CHANGEDSTATUS_RELOADED)
                return false;
            m_pEvtEntryCheckedOut->Trigger(pContext, pEntry);
            m_pEvtEntryWillChange->Trigger(pContext, pEntry);
            return true;
        }
        // Another holds it, as the entry list shows: the question would only
        // lead to the refusal. Without a user the request is still tried, as
        // the holder may have let it go since.
        if (!bSilent)
        {
            const std::wstring sText = HeldByOtherText(m_pDoc, status);
            if (HeldEntriesTold()
                    .insert({m_pDoc ? m_pDoc->GetHandle() : 0, pEntry->GetID(), status.m_nUserID, !status.m_sWhy.empty()})
                    .second)
                ShowError(sText);
            else
                vkLog(L"RequestModify: %ls (said before for this entry)", sText.c_str());
            return false;
        }
        break;
    case CHECKOUT_NOTCHECKEDOUT:
        if (!bSilent && !AskYes(sAskCheckout))
            return false;
        break;
    default:
        return refuse(sCheckedOutToOther);
    }

    if (m_pIO->RequestCheckout(pEntry, status, eChanged))
    {
        // Held again later, the holder is said again.
        const unsigned long long nHandle = m_pDoc ? m_pDoc->GetHandle() : 0;
        auto& told = HeldEntriesTold();
        told.erase(told.lower_bound({nHandle, pEntry->GetID(), 0u, false}),
                   told.upper_bound({nHandle, pEntry->GetID(), ~0u, true}));
        // The store replaced the entry: the caller's change would land on
        // data it has not seen.
        if (eChanged == CHANGEDSTATUS_RELOADED)
            return false;
        m_pEvtEntryCheckedOut->Trigger(pContext, pEntry);
        m_pEvtEntryWillChange->Trigger(pContext, pEntry);
        return true;
    }
    if (status.m_bReported)
        return false;
    if (eChanged == CHANGEDSTATUS_DELETED)
        return refuse(sNoLongerExists);
    if (status.m_nStatus == CHECKOUT_UNKNOWN)
        return refuse(FailedText(status));
    return refuse(sDeclined.empty() ? HeldByOtherText(m_pDoc, status) : sDeclined);
}

bool tcCheckoutControllerIO::WouldAsk(tcNode* pNode)
{
    tcEntry* pEntry = pNode ? OwningEntry(pNode) : nullptr;
    if (!m_pIO || !pEntry || pEntry->IsNew() || m_bAutoCheckout || tApp()->GetNoUserInteraction() ||
        (m_pDoc && m_pDoc->LockedForWriting()))
        return false;
    const int nFlags = g_pIORegistry ? g_pIORegistry->GetIOFlags(m_pIO->GetDatasourceType()) : 0;
    if (!(nFlags & IOFLAG_NETWORK))
        return false;
    tcCheckout status;
    status.m_nStatus = CHECKOUT_CHECKEDOUTSELF;
    status.m_nUserID = 0;
    m_pIO->GetCheckoutStatus(pEntry, status, true);
    return status.m_nStatus == CHECKOUT_NOTCHECKEDOUT;
}

namespace
{
void tCheckoutFromNetworkIO(tcNode* pEntry)
{
    tcIO* pIO = g_App.GetCurrentIO();
    if (pIO && g_pIORegistry && (g_pIORegistry->GetIOFlags(pIO->GetDatasourceType()) & IOFLAG_NETWORK))
    {
        tcCheckout status;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        pIO->RequestCheckout(pEntry, status, eChanged);
    }
}
}

void tSetCheckoutQuestion(tfCheckoutQuestion pfnQuestion) { g_pfnCheckoutQuestion = pfnQuestion; }

void tInstallSharedSourceCheckout() { tSetSharedSourceCheckout(&tCheckoutFromNetworkIO); }
