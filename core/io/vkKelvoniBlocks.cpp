/*
 * Stores a document's users and masks as two binary blocks and reads them back. A save function
 * and its reader share one field order with no markers between the fields, so a change on one side
 * needs the same change on the other. Reading goes through tsBlockIn, which remembers that the
 * block has run out; the loops test that flag, and counts are checked against the bytes left
 * before they are used. Lists, items and privileges the document does not know are read past, not
 * treated as errors.
 */
#include "io/vkKelvoniBlocks.h"

#include "foundation/vkAssert.h"
#include "foundation/vkLog.h"
#include "foundation/vkStream.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkMask.h"
#include "model/vkStyle.h"
#include "model/vkUser.h"

#include <wx/stream.h>
#include <wx/string.h>

#include <cstdint>

const _tGUID g_UsersBlockGUID = {
    {0xae, 0x5d, 0x8c, 0x4f, 0xbf, 0xd4, 0xef, 0x47, 0xb2, 0xc7, 0xc0, 0x81, 0x40, 0xd4, 0xd2, 0x96}};
const _tGUID g_MasksBlockGUID = {
    {0x1e, 0xa2, 0x3d, 0xe3, 0x56, 0xe3, 0x94, 0x41, 0x89, 0x1d, 0x78, 0x9c, 0xc4, 0x20, 0x0c, 0xf1}};
const wchar_t* const g_sUsersBlockName = L"Users";
const wchar_t* const g_sMasksBlockName = L"Masks";

namespace
{
// A reader of the block primitives that notices the end of the block, so
// that no count or list read past it goes on without end.
struct tsBlockIn
{
    wxInputStream* p;
    bool bEnded = false;

    int Int32()
    {
        // After the end the stream is left alone and -1 comes back, which CanHold refuses as a
        // count. The read that meets the end still returns what it got, so callers must test
        // bEnded before they use a value.
        if (bEnded)
            return -1;
        int n = Str_ReadInt32(p);
        if (p->LastRead() != 4)
            bEnded = true;
        return n;
    }
    bool Bool()
    {
        if (bEnded)
            return false;
        bool b = Str_ReadBool(p);
        if (p->LastRead() != 1)
            bEnded = true;
        return b;
    }
    wxString Str()
    {
        if (bEnded)
            return wxString();
        int nBytes = 0;
        wxString s = Str_ReadStringCountBytes(p, nBytes);
        // Zero bytes alone do not mean the end; the stream must have nothing left as well.
        if (nBytes == 0 && (p->Eof() || tStreamBytesLeft(p) == 0))
            bEnded = true;
        return s;
    }
    // True when nCount records of at least nBytes each can still follow.
    bool CanHold(int nCount, unsigned nBytes) const
    {
        if (bEnded || nCount < 0)
            return false;
        int64_t nLeft = tStreamBytesLeft(p);
        // A negative nLeft means the length is unknown, and the count is accepted because bEnded
        // still stops the loops. Dividing avoids the overflow a product could have: with 80 bytes
        // left and 29 per record, 80 / 29 is 2, so a count of 3 is refused. nBytes must not be 0.
        return nLeft < 0 || uint64_t(nCount) <= uint64_t(nLeft) / nBytes;
    }
};

bool tCheckArgs(wxInputStream* pIn, wxOutputStream* pOut, tcDocument* pDoc)
{
    // tSoftAssert returns true when the condition failed. One stream is enough, as savers pass no
    // input and readers no output.
    if (tSoftAssert(pDoc != nullptr, __FILE__, __LINE__, "pDoc!=NULL"))
        return false;
    if (tSoftAssert(pIn != nullptr || pOut != nullptr, __FILE__, __LINE__, "pStream!=NULL"))
        return false;
    return true;
}
} // namespace

void SaveBlock_Users(wxOutputStream* pStream, tcDocument* pDoc)
{
    if (!tCheckArgs(nullptr, pStream, pDoc))
        return;
    tcUserManager* pUM = pDoc->GetUserManager();
    if (!pUM)
        return;
    // The order of fields from here on is the one ReadBlock_Users expects for version 3.
    Str_WriteInt32(pStream, USERS_BLOCK_CONTENT_VERSION);
    Str_WriteBool(pStream, pUM->IsEnabled());
    Str_WriteBool(pStream, pUM->m_bAllowWithoutLogon);
    Str_WriteInt32(pStream, int(pUM->m_nNextUserID));
    Str_WriteInt32(pStream, int(pUM->m_aUsers.size()));
    for (tcUser* pUser : pUM->m_aUsers)
    {
        Str_WriteInt32(pStream, int(pUser->m_nID));
        Str_WriteBool(pStream, pUser->m_bDeleted);
        Str_WriteString(pStream, pUser->m_sName.c_str());
        Str_WriteString(pStream, pUser->m_sDescription.c_str());
        Str_WriteString(pStream, pUser->m_sFullname.c_str());
        // The stored form as the user model keeps it (a salted hash, or the
        // older enciphered form); never the password itself.
        Str_WriteString(pStream, pUser->m_sPassword.c_str());
        // The list holds the privileges the user lacks: with types 1, 2 and 3 and only 2 granted,
        // it is 1, 3, 0. The 0 ends the list, so no privilege type may have the ID 0.
        for (const tsPrivilege& priv : pUM->m_aPrivilegeTypes)
            if (!pUser->HasPrivilege(priv.m_nID))
                Str_WriteInt32(pStream, priv.m_nID);
        Str_WriteInt32(pStream, 0);
        // Packing comes first, so that the string written reflects the current field privileges.
        pUser->PackFieldPrivilegesString();
        Str_WriteString(pStream, pUser->m_sPackedFieldPrivileges.c_str());
    }
}

void ReadBlock_Users(wxInputStream* pStream, unsigned /*nSize*/, tcDocument* pDoc)
{
    if (!tCheckArgs(pStream, nullptr, pDoc))
        return;
    tcUserManager* pUM = pDoc->GetUserManager();
    if (!pUM)
        return;
    vkLog(L"ReadBlock_Users");
    tsBlockIn in{pStream};
    int nVersion = in.Int32();
    if (nVersion < 1 || nVersion > 3)
        return;
    bool bEnabled = in.Bool();
    bool bAllowWithoutLogon = in.Bool();
    int nNextID = in.Int32();
    int nUsers = in.Int32();
    // The manager is changed only when the whole header was read; a block cut before this point
    // leaves its settings alone.
    if (in.bEnded)
        return;
    pUM->SetEnabled(bEnabled);
    pUM->m_bAllowWithoutLogon = bAllowWithoutLogon;
    pUM->m_nNextUserID = unsigned(nNextID);
    // ID, purged, name, description, password, the list's 0; later
    // versions add a string each.
    unsigned nMinRecord = 21 + (nVersion >= 2 ? 4 : 0) + (nVersion >= 3 ? 4 : 0);
    // The minimum is 4 + 1 + 3 * 4 + 4 = 21 bytes for version 1, since even an empty string takes
    // 4, then 25 and 29 for the later versions. With 100 bytes left, version 3 allows at most 3
    // users.
    if (!in.CanHold(nUsers, nMinRecord))
        return;
    for (int i = 0; i < nUsers && !in.bEnded; ++i)
    {
        int nID = in.Int32();
        bool bPurged = in.Bool();
        wxString sName = in.Str();
        wxString sDescription = in.Str();
        // Version 1 has no full name, so the name stands in and nothing is read from the stream.
        wxString sFullName = nVersion >= 2 ? in.Str() : sName;
        wxString sPassword = in.Str();
        // A record cut within its strings adds no user.
        if (in.bEnded)
            break;
        tcUser* pUser = pUM->AddUserLoad(unsigned(nID), sName.wc_str(), sPassword.wc_str(), sFullName.wc_str(),
                                         sDescription.wc_str());
        // The rest of this record is still unread, so going on would take its privileges for the
        // next user.
        if (!pUser)
            break;
        pUser->m_bDeleted = bPurged;
        // Only a 0 ends the list in the format; the end of the block ends
        // it here too, so a cut block cannot loop for ever.
        for (;;)
        {
            int nPriv = in.Int32();
            if (nPriv == 0 || in.bEnded)
                break;
            tsPrivilege priv;
            // An ID that is no longer a privilege type is skipped. A type missing from the list
            // stays as AddUserLoad set it.
            if (pUM->GetPrivilegeTypeByID(nPriv, priv))
            {
                vkLog(L"REMPRIVILEGE: %d,%s", nPriv, priv.m_sName.c_str());
                pUser->RemovePrivilege(nPriv);
            }
        }
        if (nVersion >= 3)
        {
            pUser->m_sPackedFieldPrivileges = in.Str().ToStdWstring();
            vkLog(L"[%s]", pUser->m_sPackedFieldPrivileges.c_str());
            pUser->UnpackFieldPrivilegesString();
        }
    }
}

void SaveBlock_Masks(wxOutputStream* pStream, tcDocument* pDoc)
{
    if (!tCheckArgs(nullptr, pStream, pDoc))
        return;
    Str_WriteInt32(pStream, MASKS_BLOCK_CONTENT_VERSION);
    Str_WriteInt32(pStream, pDoc->GetNumStyleSets());
    for (int i = 0; i < pDoc->GetNumStyleSets(); ++i)
    {
        tcMasks* pMasks = pDoc->GetStyleSet(i)->GetMasks();
        // A set without masks still writes a count of 0, because the reader matches sets by
        // position alone.
        unsigned nMasks = pMasks ? pMasks->GetNumMasks() : 0;
        Str_WriteInt32(pStream, int(nMasks));
        for (unsigned j = 0; j < nMasks; ++j)
        {
            tcMask* pMask = pMasks->GetMask(j);
            Str_WriteInt32(pStream, pMask->m_pList ? int(pMask->m_pList->GetID()) : 0);
            Str_WriteInt32(pStream, int(pMask->m_aItems.size()));
            for (int32_t nItem : pMask->m_aItems)
                Str_WriteInt32(pStream, nItem);
        }
    }
}

void ReadBlock_Masks(wxInputStream* pStream, unsigned /*nSize*/, tcDocument* pDoc)
{
    if (!tCheckArgs(pStream, nullptr, pDoc))
        return;
    tsBlockIn in{pStream};
    if (in.Int32() != MASKS_BLOCK_CONTENT_VERSION)
        return;
    int nSets = in.Int32();
    // A set takes at least the 4 bytes of its mask count; below, a mask takes at least 8, its list
    // ID and item count.
    if (nSets == 0 || !in.CanHold(nSets, 4))
        return;
    tcDTD* pDTD = pDoc->GetDTD();
    for (int i = 0; i < nSets && !in.bEnded; ++i)
    {
        // A set beyond those of the document gets null, but its numbers are still read so that the
        // stream stays in step.
        tcStyles* pStyles = i < pDoc->GetNumStyleSets() ? pDoc->GetStyleSet(i) : nullptr;
        int nMasks = in.Int32();
        if (!in.CanHold(nMasks, 8))
            return;
        for (int j = 0; j < nMasks && !in.bEnded; ++j)
        {
            int nListID = in.Int32();
            tcAttrList* pList = pDTD ? pDTD->FindListByID(unsigned(nListID)) : nullptr;
            tcMask* pMask = nullptr;
            // The mask is handed over before its items are read, so a block cut later leaves it
            // with the items read so far. Without a style set or a known list no mask is made.
            if (pStyles && pList && !in.bEnded)
            {
                pMask = new tcMask();
                pMask->m_pList = pList;
                pStyles->GetMasks()->AddMask(pMask);
            }
            int nItems = in.Int32();
            if (!in.CanHold(nItems, 4))
                return;
            for (int k = 0; k < nItems && !in.bEnded; ++k)
            {
                int nItem = in.Int32();
                // pList is set whenever pMask is. Items no longer in the list are dropped: from
                // 10, 11, 12 with 11 gone, the mask keeps 10 and 12.
                if (pMask && !in.bEnded && pList->GetIndexFromID(nItem) >= 0)
                    pMask->m_aItems.push_back(nItem);
            }
        }
    }
}
