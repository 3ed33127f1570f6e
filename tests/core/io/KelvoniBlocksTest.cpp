/*
 * Pins the binary layout of the users block and the masks block and checks how their readers cope
 * with old, unknown and damaged data. Small helpers save a document's block into a byte array or
 * read such an array into a document, and tcBytes builds the expected or faulty bytes by hand. The
 * tests usually fill one document, save it, read the bytes into a second one and compare fields or
 * a second save. Since the bytes are compared exactly, a change in field order or width shows up
 * here.
 */
#include "io/vkKelvoniBlocks.h"

#include "foundation/vkGUID.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkMask.h"
#include "model/vkStyle.h"
#include "model/vkUser.h"

#include "KelvoniBytes.h"

#include <wx/mstream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace qbytes;

namespace
{
// The document is created and deleted with the object, so the cleanup also runs when an ASSERT
// leaves a test early. Derived structs can fill the document in their constructors because this
// one has already run.
struct tcDoc
{
    tcDocument doc;
    tcDoc() { doc.CreateDoc(L"Vantor"); }
    ~tcDoc() { doc.DeleteDoc(); }
    tcUserManager* UM() { return doc.GetUserManager(); }
};

tBytes tSaveUsers(tcDocument* pDoc)
{
    wxMemoryOutputStream out;
    SaveBlock_Users(&out, pDoc);
    return Contents(out);
}

void tReadUsers(const tBytes& a, tcDocument* pDoc)
{
    // The stream reads straight from the array without copying it, so the array has to outlive the
    // call. The reader is also told the length, which tells it where its block ends.
    wxMemoryInputStream in(a.data(), a.size());
    ReadBlock_Users(&in, unsigned(a.size()), pDoc);
}

tBytes tSaveMasks(tcDocument* pDoc)
{
    wxMemoryOutputStream out;
    SaveBlock_Masks(&out, pDoc);
    return Contents(out);
}

void tReadMasks(const tBytes& a, tcDocument* pDoc)
{
    wxMemoryInputStream in(a.data(), a.size());
    ReadBlock_Masks(&in, unsigned(a.size()), pDoc);
}

// Two users: one active with two revoked privileges and a field privilege,
// one purged with every privilege.
struct tcUsersDoc : tcDoc
{
    // Points at the user that AddUserLoad returned; this struct never deletes it.
    tcUser* pAnn = nullptr;
    tcUsersDoc()
    {
        tcUserManager* pUM = UM();
        pUM->SetEnabled(true);
        pUM->m_bAllowWithoutLogon = false;
        // The full name comes before the description here, while the written block has them the
        // other way round.
        pAnn = pUM->AddUserLoad(1, L"ann", L"", L"Ann A", L"editor");
        pAnn->SetPassword(L"secret");
        // Export is revoked before creating entries, the reverse of the order in which the block
        // lists them. This shows that the written order does not depend on the order of the calls.
        pAnn->RemovePrivilege(PRIVILEGE_EXPORT);
        pAnn->RemovePrivilege(PRIVILEGE_CREATE_ENTRIES);
        pAnn->ClearAttrPrivileges(4, 2, FIELDPRIVILEGE_NOEDIT); // denies editing
        tcUser* pBob = pUM->AddUserLoad(2, L"bob", L"", L"", L"");
        pBob->m_bDeleted = true;
        pUM->m_nNextUserID = 3;
    }
};

TEST(KelvoniBlocksTest, BlockGUIDsAreTheStoredOnes)
{
    EXPECT_EQ(L"AE5D8C4FBFD4EF47B2C7C08140D4D296", tGUIDToString(g_UsersBlockGUID));
    EXPECT_EQ(L"1EA23DE356E39441891D789CC4200CF1", tGUIDToString(g_MasksBlockGUID));
    EXPECT_STREQ(L"Users", g_sUsersBlockName);
    EXPECT_STREQ(L"Masks", g_sMasksBlockName);
}

TEST(KelvoniBlocksTest, UsersBlockIsWrittenByteForByteWithoutTheClearPassword)
{
    tcUsersDoc d;
    // The stored form is taken from the document, because SetPassword keeps something other than
    // the clear text and the expected bytes need exactly that.
    std::wstring sStored = d.pAnn->m_sPassword;
    ASSERT_FALSE(sStored.empty());
    ASSERT_NE(L"secret", sStored);
    tcBytes e;
    // The header in order: version 3, enabled, logon required, next user ID 3, two users.
    e.I32(3).B(1).B(0).I32(3).I32(2);
    // Revoked privileges in the manager's order of types, then 0.
    e.I32(1).B(0).Str(L"ann").Str(L"editor").Str(L"Ann A").Str(sStored);
    // The list has no count and ends at the first 0, so 0 cannot serve as a privilege number.
    e.I32(PRIVILEGE_CREATE_ENTRIES).I32(PRIVILEGE_EXPORT).I32(0);
    e.Str(L"<privileges><attr>4,2,NoEdit</attr></privileges>");
    // A user without revocations still gets the closing 0, and the empty field privileges are
    // written as an empty element, not as an empty string.
    e.I32(2).B(1).Str(L"bob").Str(L"").Str(L"").Str(L"").I32(0).Str(L"<privileges></privileges>");
    tBytes got = tSaveUsers(&d.doc);
    EXPECT_EQ(e.a, got) << FirstDifference(e.a, got);

    tBytes clear = tcBytes().Str(L"secret").a;
    // Str puts four bytes in front of the text. They are cut off so that the search looks for the
    // characters alone.
    clear.erase(clear.begin(), clear.begin() + 4);
    EXPECT_EQ(got.end(), std::search(got.begin(), got.end(), clear.begin(), clear.end()));
}

TEST(KelvoniBlocksTest, UsersBlockRoundTripsEveryField)
{
    tcUsersDoc d;
    tBytes a = tSaveUsers(&d.doc);
    tcDoc back;
    tReadUsers(a, &back.doc);
    tcUserManager* pUM = back.UM();
    EXPECT_TRUE(pUM->IsEnabled());
    EXPECT_FALSE(pUM->m_bAllowWithoutLogon);
    EXPECT_EQ(3u, pUM->m_nNextUserID);
    ASSERT_EQ(2u, pUM->m_aUsers.size());
    tcUser* pAnn = pUM->m_aUsers[0];
    EXPECT_EQ(1u, pAnn->m_nID);
    EXPECT_FALSE(pAnn->m_bDeleted);
    EXPECT_EQ(L"ann", pAnn->m_sName);
    EXPECT_EQ(L"editor", pAnn->m_sDescription);
    EXPECT_EQ(L"Ann A", pAnn->m_sFullname);
    EXPECT_EQ(d.pAnn->m_sPassword, pAnn->m_sPassword);
    EXPECT_TRUE(tUserPasswordMatches(pAnn->m_sPassword, L"secret"));
    EXPECT_FALSE(pAnn->HasPrivilege(PRIVILEGE_EXPORT));
    EXPECT_FALSE(pAnn->HasPrivilege(PRIVILEGE_CREATE_ENTRIES));
    // The block stores revocations only, so whatever it does not name is held after reading.
    EXPECT_TRUE(pAnn->HasPrivilege(PRIVILEGE_EDIT_DTD));
    // The denial applies to the pair 4,2 alone; the neighbouring pair 4,3 stays allowed.
    EXPECT_FALSE(pAnn->HasAttrPrivileges(4, 2, FIELDPRIVILEGE_NOEDIT));
    EXPECT_TRUE(pAnn->HasAttrPrivileges(4, 3, FIELDPRIVILEGE_NOEDIT));
    tcUser* pBob = pUM->m_aUsers[1];
    EXPECT_TRUE(pBob->m_bDeleted);
    EXPECT_TRUE(pBob->HasPrivilege(PRIVILEGE_EXPORT));
    // Saving the copy again must give the same bytes, which also covers stored fields that have no
    // check of their own above.
    EXPECT_EQ(a, tSaveUsers(&back.doc));
}

TEST(KelvoniBlocksTest, OlderUserRecordsLackFullNameAndFieldPrivileges)
{
    struct tsCase
    {
        // Version 1 has name, description and password in a row, and version 2 puts the full name
        // before the password. Neither has the text with field privileges at the end. For version
        // 1 the name serves as full name, so "cy" is expected twice.
        int nVersion;
        tBytes bytes;
        std::wstring sFullName;
    } aCases[] = {
        {1, tcBytes().I32(1).B(0).B(1).I32(5).I32(1).I32(4).B(0).Str(L"cy").Str(L"d").Str(L"pw").I32(301).I32(0).a,
         L"cy"},
        {2,
         tcBytes().I32(2).B(0).B(1).I32(5).I32(1).I32(4).B(0).Str(L"cy").Str(L"d").Str(L"Cy C").Str(L"pw").I32(301)
             .I32(0).a,
         L"Cy C"},
    };
    for (const tsCase& c : aCases)
    {
        tcDoc back;
        tReadUsers(c.bytes, &back.doc);
        ASSERT_EQ(1u, back.UM()->m_aUsers.size()) << c.nVersion;
        tcUser* p = back.UM()->m_aUsers[0];
        EXPECT_EQ(4u, p->m_nID);
        EXPECT_EQ(c.sFullName, p->m_sFullname);
        // The password text is taken over as it stands and is not converted again on reading.
        EXPECT_EQ(L"pw", p->m_sPassword);
        EXPECT_FALSE(p->HasPrivilege(PRIVILEGE_EDIT_ENTRIES));
        EXPECT_TRUE(p->m_sPackedFieldPrivileges.empty());
        EXPECT_EQ(5u, back.UM()->m_nNextUserID);
    }
}

TEST(KelvoniBlocksTest, UnknownUsersVersionChangesNothing)
{
    tcDoc back;
    // The bytes after the version would switch user management on and add a user, so a reader that
    // went on regardless would fail both checks.
    tReadUsers(tcBytes().I32(4).B(1).B(1).I32(5).I32(1).I32(4).B(0).Str(L"x").a, &back.doc);
    EXPECT_FALSE(back.UM()->IsEnabled());
    EXPECT_TRUE(back.UM()->m_aUsers.empty());
}

TEST(KelvoniBlocksTest, UnknownRevokedPrivilegeIsSkippedAndLaterOnesApplied)
{
    tcBytes b;
    b.I32(3).B(0).B(1).I32(2).I32(1);
    // The unknown number 999 stands before a known one, so the check below fails if the reader
    // stops at it or drops the rest of the list.
    b.I32(1).B(0).Str(L"u").Str(L"").Str(L"").Str(L"").I32(999).I32(PRIVILEGE_DELETE_ENTRIES).I32(0).Str(L"");
    tcDoc back;
    tReadUsers(b.a, &back.doc);
    ASSERT_EQ(1u, back.UM()->m_aUsers.size());
    tcUser* p = back.UM()->m_aUsers[0];
    EXPECT_FALSE(p->HasPrivilege(PRIVILEGE_DELETE_ENTRIES));
    EXPECT_TRUE(p->HasPrivilege(PRIVILEGE_EXPORT));
}

TEST(KelvoniBlocksTest, CutOrHostileUsersBlockEndsAtTheEndOfItsBytes)
{
    tcUsersDoc d;
    tBytes full = tSaveUsers(&d.doc);
    // Every cut ends; the users read before the cut stay.
    for (size_t n = 0; n < full.size(); ++n)
    {
        // A new document for every length, so that users from a shorter cut cannot add to the
        // count.
        tcDoc back;
        tReadUsers(tBytes(full.begin(), full.begin() + long(n)), &back.doc);
        EXPECT_LE(back.UM()->m_aUsers.size(), 2u);
    }
    // A revoked-privilege list with no 0 before the end.
    tcBytes b;
    // A reader that waited for the 0 alone would never finish here. The user and the privileges
    // read before the end are kept.
    b.I32(3).B(0).B(1).I32(2).I32(1).I32(1).B(0).Str(L"u").Str(L"").Str(L"").Str(L"").I32(300).I32(301);
    tcDoc back;
    tReadUsers(b.a, &back.doc);
    ASSERT_EQ(1u, back.UM()->m_aUsers.size());
    EXPECT_FALSE(back.UM()->m_aUsers[0]->HasPrivilege(PRIVILEGE_EDIT_ENTRIES));
    // A user count far beyond the bytes.
    tcDoc huge;
    // The count claims 2147483647 users while only four bytes follow, too few for a single record.
    tReadUsers(tcBytes().I32(3).B(0).B(1).I32(2).I32(0x7FFFFFFF).I32(1).a, &huge.doc);
    EXPECT_TRUE(huge.UM()->m_aUsers.empty());
}

// A schema list with items 2, 3 and 4 and two style sets.
struct tcMasksDoc : tcDoc
{
    tcAttrList* pList = nullptr;
    tcMasksDoc()
    {
        pList = new tcAttrList(L"Usage");
        // The masks block refers to the list by this ID, so 7 in the byte arrays below means this
        // list.
        pList->SetID(7);
        for (int n : {2, 3, 4})
            pList->AddListItem(n, L"x", true);
        doc.GetDTD()->AddAttrListLoad(pList);
        doc.AddStyleSet(new tcStyles(L"One"));
        doc.AddStyleSet(new tcStyles(L"Two"));
    }
};

TEST(KelvoniBlocksTest, MasksBlockIsWrittenByteForByteAndRoundTrips)
{
    tcMasksDoc d;
    tcMask* pMask = new tcMask();
    pMask->m_pList = d.pList;
    // The items are deliberately not in ascending order, to show that their order is stored and
    // not sorted.
    pMask->m_aItems = {4, 2};
    d.doc.GetStyleSet(1)->GetMasks()->AddMask(pMask);
    tcBytes e;
    // Version 1 and two style sets: the first with 0 masks, the second with one mask on list 7
    // with two items, 4 and 2.
    e.I32(1).I32(2).I32(0).I32(1).I32(7).I32(2).I32(4).I32(2);
    tBytes got = tSaveMasks(&d.doc);
    EXPECT_EQ(e.a, got) << FirstDifference(e.a, got);

    tcMasksDoc back;
    tReadMasks(got, &back.doc);
    EXPECT_EQ(0u, back.doc.GetStyleSet(0)->GetMasks()->GetNumMasks());
    tcMasks* pMasks = back.doc.GetStyleSet(1)->GetMasks();
    ASSERT_EQ(1u, pMasks->GetNumMasks());
    // The ID in the block is resolved to the list of the document being read into, not to the one
    // that was saved.
    EXPECT_EQ(back.pList, pMasks->GetMask(0)->m_pList);
    EXPECT_EQ((std::vector<int32_t>{4, 2}), pMasks->GetMask(0)->m_aItems);
    EXPECT_EQ(got, tSaveMasks(&back.doc));
}

TEST(KelvoniBlocksTest, MasksOfUnknownListsItemsAndSetsAreDropped)
{
    tcBytes b;
    b.I32(1).I32(3);
    // The two items of the unknown list still have to be read past. Otherwise the next mask would
    // start at the wrong number and list 7 would be missed.
    b.I32(2).I32(55).I32(2).I32(2).I32(3); // unknown list: skipped whole
    b.I32(7).I32(3).I32(2).I32(9).I32(4);  // item 9 is not in the list
    b.I32(0);
    b.I32(1).I32(7).I32(1).I32(3);         // a third set the document lacks
    tcMasksDoc back;
    tReadMasks(b.a, &back.doc);
    tcMasks* pMasks = back.doc.GetStyleSet(0)->GetMasks();
    ASSERT_EQ(1u, pMasks->GetNumMasks());
    EXPECT_EQ((std::vector<int32_t>{2, 4}), pMasks->GetMask(0)->m_aItems);
    EXPECT_EQ(0u, back.doc.GetStyleSet(1)->GetMasks()->GetNumMasks());
}

TEST(KelvoniBlocksTest, MasksBlockOfOtherVersionOrCutOrHostileCountsEnds)
{
    struct tsCase
    {
        const char* sWhat;
        tBytes bytes;
        // Masks expected in the first style set. Where at least one item can be read, the mask
        // stays although its item count promises more; where the item count is 0, no mask is left.
        unsigned nMasks;
    } aCases[] = {
        {"version 2", tcBytes().I32(2).I32(1).I32(1).I32(7).I32(1).I32(2).a, 0},
        {"no sets", tcBytes().I32(1).I32(0).I32(1).a, 0},
        {"huge set count", tcBytes().I32(1).I32(0x7FFFFFFF).I32(1).I32(7).I32(0).a, 0},
        {"huge mask count", tcBytes().I32(1).I32(1).I32(0x7FFFFFFF).I32(7).I32(0).a, 0},
        {"huge item count", tcBytes().I32(1).I32(1).I32(1).I32(7).I32(0x7FFFFFFF).I32(2).a, 1},
        {"cut in the items", tcBytes().I32(1).I32(1).I32(1).I32(7).I32(3).I32(2).a, 1},
    };
    for (const tsCase& c : aCases)
    {
        tcMasksDoc back;
        tReadMasks(c.bytes, &back.doc);
        EXPECT_EQ(c.nMasks, back.doc.GetStyleSet(0)->GetMasks()->GetNumMasks()) << c.sWhat;
    }
}
} // namespace
