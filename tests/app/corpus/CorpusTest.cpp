/*
 * Tests the corpus container, its texts, the readers that deliver their lines and the helpers for
 * part-of-speech tags. Most tests write files through the fixture, add them to a CCorpus and then
 * work with the handle of a text, which is what readers and access counts go by. Saved blocks are
 * compared with bytes put together by Bytes or fed in through Load, so the format is pinned apart
 * from WriteBlock. ReadAll and AppendAll drain a stream in two ways that must agree, whether the
 * lines come from the file or from the memory cache.
 */
#include "corpus/Corpus.h"

#include "foundation/vkMemory.h"
#include "model/vkAttribute.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "foundation/vkPaths.h"
#include "foundation/vkStream.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"
#include "vkCaptureStdout.h"
#include "vkCorpusFixture.h"
#include "vkExportFixture.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using qtest::CorpusFixture;

// Only gives the suite its name; the class under test is CCorpus.
class Corpus : public CorpusFixture
{
};

// Builds a block by hand. The letters of sShape draw from the two lists independently, each list
// in its own order: "sis" with the strings Files, x and the integer 1 writes Files, 1, x. The
// shape must not ask for more items than a list holds, because the indexes are not checked.
// Surplus items are left out silently, so the shape and the lists have to be changed together.
std::vector<unsigned char> Bytes(const std::vector<std::wstring>& asStrings, const std::vector<int>& aInts,
                                 const std::string& sShape)
{
    // sShape lists the items in order: 's' a string, 'i' an integer.
    wxMemoryOutputStream out;
    size_t nS = 0, nI = 0;
    for (char c : sShape)
        if (c == 's')
            Str_WriteString(&out, asStrings[nS++].c_str());
        else
            Str_WriteInt32(&out, aInts[nI++]);
    // The stream owns its buffer, so the bytes are copied out before it goes out of scope.
    std::vector<unsigned char> a(out.GetSize());
    out.CopyTo(a.data(), a.size());
    return a;
}

// The input stream reads straight from aBytes without copying, which is enough here because
// loading ends before the function returns.
void Load(CCorpus& corpus, const std::vector<unsigned char>& aBytes)
{
    wxMemoryInputStream in(aBytes.data(), aBytes.size());
    corpus.LoadFromDocument(&in);
}

// Three texts get the handles 2, 3 and 4. After 3 is removed the next text gets 5, not the free 3,
// so a stale handle held elsewhere can't suddenly mean another text.
TEST_F(Corpus, HandlesStartAtTwoAndAreNeverReused)
{
    CCorpus corpus(nullptr, nullptr, L"");
    CText* a = corpus.AddText(File("a.txt", "a"), L"", L"", false, L"", L"");
    CText* b = corpus.AddText(File("b.txt", "b"), L"", L"", false, L"", L"");
    CText* c = corpus.AddText(File("c.txt", "c"), L"", L"", false, L"", L"");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->GetHandle(), 2u);
    EXPECT_EQ(c->GetHandle(), 4u);
    corpus.RemoveTextByText(b);
    EXPECT_EQ(corpus.GetTextByTextHandle(3), nullptr);
    CText* d = corpus.AddText(File("d.txt", "d"), L"", L"", false, L"", L"");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetHandle(), 5u);
    EXPECT_EQ(corpus.GetTextByTextHandle(5), d);
    // Indexes do close up, unlike handles: with b gone the list is a, c, d, and d is at index 2.
    EXPECT_EQ(corpus.GetTextIndex(d), 2);
}

// The path alone decides what a duplicate is: the second call passes a different second argument
// and is still refused with a null pointer, leaving the count at 1. Same.txt and same.txt count as
// two texts.
TEST_F(Corpus, DuplicatePathsAreRefusedAndLetterCaseCounts)
{
    CCorpus corpus(nullptr, nullptr, L"");
    const std::wstring sPath = File("Same.txt", "x");
    File("same.txt", "y");
    ASSERT_NE(corpus.AddText(sPath, L"", L"", false, L"", L""), nullptr);
    EXPECT_EQ(corpus.AddText(sPath, L"other", L"", false, L"", L""), nullptr);
    EXPECT_EQ(corpus.GetNumTexts(), 1u);
    EXPECT_NE(corpus.AddText(qtest::CorpusFixture::W(m_sDir + "/same.txt"), L"", L"", false, L"", L""), nullptr);
    EXPECT_EQ(corpus.GetNumTexts(), 2u);
}

TEST_F(Corpus, NotificationsArriveInOrderAndRemovalOutOfRangeDoesNothing)
{
    // Declared first: the corpus announces its removals while it goes.
    std::vector<std::string> aEvents;
    CCorpus corpus(nullptr, nullptr, L"");
    corpus.m_SigTextAdded.Connect([&](tTEXT_HANDLE u) { aEvents.push_back("add1:" + std::to_string(u)); });
    // Connect returns an id, kept here so that this one listener can be taken off again between
    // the two additions.
    uint64_t uSecond =
        corpus.m_SigTextAdded.Connect([&](tTEXT_HANDLE u) { aEvents.push_back("add2:" + std::to_string(u)); });
    corpus.m_SigTextRemove.Connect([&](tTEXT_HANDLE u) {
        // The text is still listed while its removal is announced.
        aEvents.push_back("remove:" + std::to_string(u) + (corpus.GetTextByTextHandle(u) ? "+" : "-"));
    });
    corpus.AddText(File("a.txt", "a"), L"", L"", false, L"", L"");
    corpus.m_SigTextAdded.Disconnect(uSecond);
    corpus.AddText(File("b.txt", "b"), L"", L"", false, L"", L"");
    // With two texts the valid indexes are 0 and 1, so -1 and 2 are the nearest values outside on
    // either side. A removal that slipped through would show in the count and in aEvents.
    corpus.RemoveTextByIndex(-1);
    corpus.RemoveTextByIndex(2);
    EXPECT_EQ(corpus.GetNumTexts(), 2u);
    corpus.RemoveTextByIndex(0);
    // The first addition reaches both listeners in the order they were connected, the second only
    // the one still connected. The plus sign shows that handle 2 could still be looked up inside
    // the removal callback; the next check shows it can't be afterwards.
    EXPECT_EQ(aEvents, (std::vector<std::string>{"add1:2", "add2:2", "add1:3", "remove:2+"}));
    EXPECT_EQ(corpus.GetTextByTextHandle(2), nullptr);
    // One text is left and has moved to index 0, so index 1 is now past the end.
    EXPECT_EQ(corpus.GetText(1), nullptr);
}

TEST_F(Corpus, RelativePathsAreStoredRelativeOnlyWhenReachableFromHere)
{
    // Both globals apply to the whole process. They are kept here and put back at the end so that
    // later tests resolve paths as before.
    const wxString sOldFull = g_sAppPathFull;
    const wxString sOldPath = g_sAppPath;
    const std::string sApp = m_sDir + "/app";
    File("app/wqTerm", "");
    File("app/texts/beside.txt", "beside");
    // One global names the program file itself, the other its folder with a closing slash.
    g_sAppPathFull = wxString::FromUTF8(sApp + "/wqTerm");
    g_sAppPath = wxString::FromUTF8(sApp + "/");
    {
        CCorpus corpus(nullptr, nullptr, L"");
        // Found only under the program's folder: kept as given.
        CText* p = corpus.AddText(L"texts/beside.txt", L"", L"", false, L"", L"");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetPath(), L"texts/beside.txt");
        // Though the stored path stays relative, resolving it leads to the file under the
        // program's folder.
        EXPECT_EQ(tResolveAppRelativePath(p->GetPath()), W(sApp + "/texts/beside.txt"));
    }
    {
        // From the program's folder as current folder the relative form is
        // reachable, so even an absolute path is stored relative.
        CCorpus corpus(nullptr, nullptr, L"");
        char aOld[4096];
        ASSERT_NE(getcwd(aOld, sizeof aOld), nullptr);
        ASSERT_EQ(chdir(sApp.c_str()), 0);
        // The path goes into texts, out and in again; the stored form has the detour removed and
        // is relative to the program's folder.
        CText* q = corpus.AddText(W(sApp + "/texts/../texts/beside.txt"), L"", L"", false, L"", L"");
        // The old folder is restored before q is asserted, since a failing ASSERT leaves the
        // function at once and would keep the process in the program's folder.
        EXPECT_EQ(chdir(aOld), 0);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->GetPath(), L"texts/beside.txt");
    }
    g_sAppPathFull = sOldFull;
    g_sAppPath = sOldPath;
}

TEST_F(Corpus, ResolvesTildeFromTheHomeFolder)
{
    const char* sHome = std::getenv("HOME");
    ASSERT_NE(sHome, nullptr);
    EXPECT_EQ(tResolveAppRelativePath(L"~/notes/a.txt"), W(std::string(sHome) + "/notes/a.txt"));
    // The single dot is dropped and the double dot cancels y, which leaves /x/z.txt.
    EXPECT_EQ(tResolveAppRelativePath(L"/x/./y/../z.txt"), L"/x/z.txt");
}

// Spells out the smallest block: the begin mark, Files with a count of 0, Sort Orders with a count
// of 10, ten records of one integer and an end-of-section string each, then the end mark. A change
// to the layout or to the default order breaks this test first.
TEST_F(Corpus, EmptyCorpusWritesTheDefaultBlock)
{
    CCorpus corpus(nullptr, nullptr, L"");
    std::vector<std::wstring> asS = {L"---BEGINBLOCKS---", L"Files", L"Sort Orders"};
    std::vector<int> aI = {0, 10};
    std::string sShape = "ssisi";
    // The default order, a permutation of 0 to 9. Each pass adds one integer and one string, hence
    // "is" in the shape.
    for (int n : {0, 5, 1, 9, 2, 3, 4, 6, 7, 8})
    {
        aI.push_back(n);
        asS.push_back(L"--ENDSECTION--");
        sShape += "is";
    }
    asS.push_back(L"---ENDBLOCKS---");
    sShape += "s";
    EXPECT_EQ(corpus.WriteBlock(), Bytes(asS, aI, sShape));
}

TEST_F(Corpus, BlockRoundTripKeepsEverythingByteForByte)
{
    // The paths come from the fixture, so they differ from run to run and have to be built into
    // the block here.
    const std::wstring sA = File("a.txt", "a"), sB = File("b.txt", "b"), sC = File("c.txt", "c");
    // Files: a long record with future strings, a short one, a flag that is
    // not "1"; sort order 2, 0 (and 0 again); an unknown section.
    std::vector<unsigned char> aBlock = Bytes(
        {L"---BEGINBLOCKS---", L"Files", sA, L"Alpha", L"ABCD", L"1", L"f1", L"f2", L"--ENDSECTION--", sB, L"",
         L"", L"--ENDSECTION--", sC, L"Gamma", L"", L"yes", L"--ENDSECTION--", L"Sort Orders", L"x",
         L"--ENDSECTION--", L"--ENDSECTION--", L"--ENDSECTION--", L"Later", L"r1", L"r2", L"--ENDSECTION--",
         L"--ENDSECTION--", L"---ENDBLOCKS---"},
        {3, 3, 2, 0, 0, 2},
        std::string("ssi") + "sssssss" + "ssss" + "sssss" + "si" + "iss" + "is" + "is" + "si" + "sss" + "s" + "s");
    CCorpus first(nullptr, nullptr, L"");
    Load(first, aBlock);
    ASSERT_EQ(first.GetNumTexts(), 3u);
    CText* a = first.GetText(0);
    // Only the string "1" in the fourth field means right to left. The second record ends before
    // that field and the third holds "yes", and both read as false.
    EXPECT_TRUE(a->IsRightToLeft());
    EXPECT_EQ(a->GetName(), L"Alpha");
    EXPECT_EQ(a->GetStoredPassword(), L"ABCD");
    // Whatever follows the fourth field of a file record is kept as future strings, here f1 and
    // f2.
    ASSERT_EQ(a->GetNumFuture(), 2);
    EXPECT_EQ(a->GetFuture(1), L"f2");
    EXPECT_FALSE(first.GetText(1)->IsRightToLeft());
    EXPECT_FALSE(first.GetText(2)->IsRightToLeft());
    // The stored entries 2, 0, 0 come first with the repeated 0 dropped, then the values still
    // lacking follow in default order: 5, 1, 9, 3, 4, 6, 7, 8. The result has all ten values once.
    // The extra string x in the first order record does no harm.
    EXPECT_EQ(first.GetSortOrder(), (std::vector<int>{2, 0, 5, 1, 9, 3, 4, 6, 7, 8}));
    ASSERT_EQ(first.m_aKeptSections.size(), 1u);

    // The two saves are compared with each other and not with aBlock, because loading already
    // evens out the hand-made block, such as its repeated sort order.
    const std::vector<unsigned char> aSaved = first.WriteBlock();
    CCorpus second(nullptr, nullptr, L"");
    Load(second, aSaved);
    EXPECT_EQ(second.WriteBlock(), aSaved);
    EXPECT_EQ(second.m_aKeptSections[0].sName, L"Later");
    // The unknown section comes back with both its records, including the empty one, so saving
    // doesn't lose sections this code has no use for.
    EXPECT_EQ(second.m_aKeptSections[0].aRecords,
              (std::vector<std::vector<std::wstring>>{{L"r1", L"r2"}, {}}));
}

// Loads every prefix of a good block, from no bytes to all of them, each into a fresh corpus. A
// cut may cost the texts behind it, but must not crash the loader or leave half a text.
TEST_F(Corpus, BlockCutAtEveryOffsetKeepsWhatWasRead)
{
    CCorpus full(nullptr, nullptr, L"");
    for (const char* s : {"a.txt", "b.txt", "c.txt"})
        full.AddText(File(s, s), L"name", L"", false, L"", L"")->AddFuture(L"later");
    full.m_aKeptSections.push_back({L"Later", {{L"r1"}}});
    const std::vector<unsigned char> aBlock = full.WriteBlock();
    size_t nLastTexts = 0;
    // The end is inclusive: the last pass loads the whole block, and the check after the loop
    // relies on it to find 3 texts.
    for (size_t n = 0; n <= aBlock.size(); ++n)
    {
        CCorpus cut(nullptr, nullptr, L"");
        std::vector<unsigned char> aPart(aBlock.begin(), aBlock.begin() + static_cast<long>(n));
        Load(cut, aPart);
        ASSERT_LE(cut.GetNumTexts(), 3u);
        // One more byte may complete a text but must never lose one that a shorter prefix already
        // gave.
        ASSERT_GE(cut.GetNumTexts(), nLastTexts) << "at " << n;
        nLastTexts = cut.GetNumTexts();
        // A path cut in the middle must not show up as a text, so each path found is compared with
        // the full one.
        for (unsigned i = 0; i < cut.GetNumTexts(); ++i)
            ASSERT_EQ(cut.GetText(i)->GetPath(), full.GetText(i)->GetPath());
        // Even when the cut comes before or inside the sort orders, the order is filled up to its
        // ten values.
        ASSERT_EQ(cut.GetSortOrder().size(), 10u);
    }
    EXPECT_EQ(nLastTexts, 3u);
}

TEST_F(Corpus, BlockWithoutItsMarkIsIgnored)
{
    CCorpus corpus(nullptr, nullptr, L"");
    // After the absent begin mark the bytes look like a files section with one path. Nothing of it
    // may be taken, and the sort order stays at its default.
    Load(corpus, Bytes({L"Files", L"x"}, {1}, "sis"));
    EXPECT_EQ(corpus.GetNumTexts(), 0u);
    EXPECT_EQ(corpus.GetSortOrder(), tGetDefaultCorpusSortOrder());
}

TEST_F(Corpus, FolderScanRecursesAndMatchesExtensionsInAnyCase)
{
    File("tree/a.txt", "a");
    File("tree/B.TXT", "b");
    File("tree/skip.md", "m");
    File("tree/sub/c.Txt", "c");
    File("tree/sub/deeper/d.txt", "d");
    CCorpus corpus(nullptr, nullptr, L"");
    std::vector<CText*> aAdded;
    std::wstring sPassword;
    corpus.AddTexts(&aAdded, W(m_sDir + "/tree"), L"*.txt", true, sPassword, true);
    std::vector<std::wstring> asNames;
    for (CText* p : aAdded)
        asNames.push_back(p->GetName());
    // Files of a folder come before those of its subfolders. Within a folder names are in
    // character order, where the capital B sorts ahead of the small a. The md file doesn't match
    // the pattern.
    EXPECT_EQ(asNames, (std::vector<std::wstring>{L"B.TXT", L"a.txt", L"c.Txt", L"d.txt"}));
    aAdded.clear();
    // This scan can only meet paths the corpus already lists, so it must report no new text. The
    // list was cleared first, as leftovers would hide that.
    corpus.AddTexts(&aAdded, W(m_sDir + "/tree"), L"*.txt", false, sPassword, true);
    EXPECT_TRUE(aAdded.empty());
}

TEST_F(Corpus, FolderScanAppliesThePasswordToProtectedTextsOnly)
{
    Protected("mixed/1.wqcrypt", "good text\n", L"secret");
    File("mixed/2.txt", "plain text\n");
    Protected("mixed/sub/3.wqcrypt", "other key\n", L"different");
    Protected("mixed/sub/4.wqcrypt", "good too\n", L"secret");
    File("mixed/sub/5.txt", "plain again\n");
    int nAsked = 0;
    // Plays the user who types "secret" and confirms by returning true. The counter shows how
    // often the scan had to ask.
    tPromptSetTextAnswerer([&](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                               std::vector<std::wstring>& asTexts) {
        ++nAsked;
        asTexts = {L"secret"};
        return true;
    });
    int nMessages = 0;
    // Counts only the wrong-password message; every message box gets its default answer, so the
    // scan goes on.
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int nDefault) {
        if (sText.find(L"password you provided was not correct") != std::wstring::npos)
            ++nMessages;
        return nDefault;
    });
    CCorpus corpus(nullptr, nullptr, L"");
    std::vector<CText*> aAdded;
    std::wstring sPassword;
    // sPassword goes in empty and comes back as "secret". The same password is then tried on the
    // later protected files without asking again.
    corpus.AddTexts(&aAdded, W(m_sDir + "/mixed"), L"*", true, sPassword, true);
    EXPECT_EQ(nAsked, 1);
    EXPECT_EQ(nMessages, 1);
    EXPECT_EQ(sPassword, L"secret");
    std::vector<std::wstring> asNames;
    for (CText* p : aAdded)
        asNames.push_back(p->GetName() + (p->GetStoredPassword().empty() ? L"" : L"*"));
    // The star marks texts that carry a stored password. 3.wqcrypt has another password and is
    // left out, yet 4.wqcrypt behind it is still tried and added. The plain files get no password.
    EXPECT_EQ(asNames, (std::vector<std::wstring>{L"1.wqcrypt*", L"2.txt", L"4.wqcrypt*", L"5.txt"}));
    EXPECT_EQ(corpus.GetNumTexts(), 4u);
    EXPECT_EQ(corpus.GetText(0)->GetPassword(), L"secret");
    // A second call reports again.
    Protected("again/6.wqcrypt", "x\n", L"nope");
    // The password from the first scan is passed in again and doesn't fit this file. The null
    // pointer shows that a caller may do without the list of added texts.
    corpus.AddTexts(nullptr, W(m_sDir + "/again"), L"*", true, sPassword, true);
    EXPECT_EQ(nMessages, 2);
}

// The protected file is named 0 so that the scan meets it first. Returning false from the prompt
// cancels: neither the plain file next to it nor the one in the subfolder may be added, although
// they need no password.
TEST_F(Corpus, CancelledPasswordPromptStopsTheScan)
{
    Protected("stop/0.wqcrypt", "x\n", L"pw");
    File("stop/1.txt", "later\n");
    File("stop/sub/2.txt", "below\n");
    tPromptSetTextAnswerer([](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                              std::vector<std::wstring>&) { return false; });
    CCorpus corpus(nullptr, nullptr, L"");
    std::wstring sPassword;
    corpus.AddTexts(nullptr, W(m_sDir + "/stop"), L"*", true, sPassword, true);
    EXPECT_EQ(corpus.GetNumTexts(), 0u);
}

TEST_F(Corpus, PasswordsAreStoredUnderTheConfiguredKey)
{
    CText text;
    text.SetPassword(L"open sesame");
    const std::wstring sDefaultForm = text.GetStoredPassword();
    EXPECT_FALSE(sDefaultForm.empty());
    // The stored form has nothing but digits and the capitals A to F, so it can stand as a plain
    // string in the saved block.
    EXPECT_EQ(sDefaultForm.find_first_not_of(L"0123456789ABCDEF"), std::wstring::npos);
    EXPECT_EQ(text.GetPassword(), L"open sesame");
    ASSERT_TRUE(tCredentialStoreSet(L"/Corpus", L"TextPasswordKey", L"00112233445566778899AABBCCDDEEFF"));
    CText other;
    other.SetPassword(L"open sesame");
    // The same password under another key must give another stored form.
    EXPECT_NE(other.GetStoredPassword(), sDefaultForm);
    EXPECT_EQ(other.GetPassword(), L"open sesame");
    tCredentialStoreRemove(L"/Corpus", L"TextPasswordKey");
    // The key is looked up when the password is read, not remembered by the text. With the
    // configured key gone, the form stored under it no longer gives the password back. Removing
    // the key also keeps it out of later tests.
    EXPECT_NE(other.GetPassword(), L"open sesame");
}

TEST_F(Corpus, ExtensionsAndReadableFiles)
{
    const struct
    {
        const wchar_t* sPath;
        const wchar_t* sExtension;
    } rows[] = {{L"/data/book.1/notes", L"1/notes"}, {L"/data/readme", L"/data/readme"}, {L"a.b.TXT", L"TXT"}};
    // The extension is what follows the last dot of the whole path, in its own case. A dot in a
    // folder name counts, so book.1/notes gives 1/notes, and a path without a dot comes back
    // whole.
    for (const auto& row : rows)
    {
        CText text;
        text.m_sPath = row.sPath;
        EXPECT_EQ(text.GetExtension(), row.sExtension) << row.sPath;
    }
    CText docx;
    docx.m_sPath = File("w.docx", "PK");
    EXPECT_TRUE(docx.NeedsConversion());
    EXPECT_EQ(docx.GetReadableFile(), L"");
    // Filled with junk first, to show that both values are cleared when there is no converted copy
    // yet.
    std::wstring sFile = L"x", sEncoding = L"y";
    docx.GetTextFileAndEncoding(sFile, sEncoding);
    EXPECT_EQ(sFile, L"");
    EXPECT_EQ(sEncoding, L"");
    docx.SetConvertedPath(File("w.docx.txt", "text"));
    docx.GetTextFileAndEncoding(sFile, sEncoding);
    EXPECT_EQ(sFile, docx.GetConvertedPath());
    // Converted copies are read as UTF-8, whatever the source was.
    EXPECT_EQ(sEncoding, L"utf-8");
    CText txt;
    txt.m_sPath = L"/x/plain.txt";
    EXPECT_FALSE(txt.NeedsConversion());
    txt.GetTextFileAndEncoding(sFile, sEncoding);
    EXPECT_EQ(sFile, L"/x/plain.txt");
    // A plain text is read from its own path. The encoding is overwritten with an empty string,
    // not left at utf-8 from the call before.
    EXPECT_EQ(sEncoding, L"");
    // An unknown extension counts as plain text and is read as it is.
    for (const wchar_t* s : {L"a.pos", L"a.wqcrypt", L"a.unknownext", L"a.txt"})
    {
        txt.m_sPath = s;
        EXPECT_FALSE(txt.NeedsConversion()) << s;
    }
    for (const wchar_t* s : {L"a.html", L"a.htm", L"a.md", L"a.pdf", L"a.srt", L"a.epub", L"a.odt", L"a.doc"})
    {
        txt.m_sPath = s;
        EXPECT_TRUE(txt.NeedsConversion()) << s;
    }
}

TEST_F(Corpus, FutureOutOfRangeIsEmpty)
{
    CText text;
    text.AddFuture(L"one");
    EXPECT_EQ(text.GetFuture(0), L"one");
    EXPECT_EQ(text.GetFuture(-1), L"");
    EXPECT_EQ(text.GetFuture(1), L"");
}

TEST_F(Corpus, AccessCounts)
{
    CCorpus corpus(nullptr, nullptr, L"");
    CText* p = corpus.AddText(File("a.txt", "a"), L"", L"", false, L"", L"");
    const tTEXT_HANDLE u = p->GetHandle();
    // Handles start at 2, so 0 never names a text, and 99 has not been given out. Neither may
    // start an access.
    EXPECT_FALSE(corpus.BeginTextAccess(0));
    EXPECT_FALSE(corpus.BeginTextAccess(99));
    EXPECT_TRUE(corpus.BeginTextAccess(u));
    EXPECT_TRUE(corpus.BeginTextAccess(u));
    // Accesses are counted: after two begins, one end still leaves the text in use.
    corpus.EndTextAccess(u);
    EXPECT_TRUE(corpus.IsTextInUse(u));
    corpus.EndTextAccess(u);
    EXPECT_FALSE(corpus.IsTextInUse(u));
    // One end too many is ignored and must leave the text not in use.
    corpus.EndTextAccess(u);
    EXPECT_FALSE(corpus.IsTextInUse(u));
}

// Needs a reader whose m_bOK is true. The end is told by LastRead being 0 and not by an empty
// string, because an empty line in the text also comes back as an empty string and has to be kept.
std::vector<std::wstring> ReadAll(tcCorpusTextReader& reader)
{
    std::vector<std::wstring> a;
    for (;;)
    {
        wxString s = reader.m_pTextStream->GetLine();
        if (reader.m_pTextStream->LastRead() == 0)
            break;
        a.push_back(s.ToStdWstring());
    }
    return a;
}

// The lines as the search reads them: each appended to what came before.
std::vector<std::wstring> AppendAll(tcCorpusTextStream& stream)
{
    std::vector<std::wstring> a;
    // The leading character stands for text already in the buffer. AppendLine must add behind it
    // and leave it alone, which is checked again at the end.
    std::wstring s = L"<";
    for (;;)
    {
        const size_t n = s.size();
        if (!stream.AppendLine(s))
        {
            // A call that finds no further line must leave the buffer as it was.
            EXPECT_EQ(s.size(), n);
            EXPECT_EQ(stream.LastRead(), 0);
            break;
        }
        // The buffer is never emptied, so the new line is the part behind its former length.
        a.push_back(s.substr(n));
    }
    EXPECT_EQ(s.substr(0, 1), L"<");
    return a;
}

TEST_F(Corpus, ReaderCachesDecodedTextAndServesItFromMemory)
{
    CCorpus corpus(nullptr, nullptr, L"");
    // The literal is split after the mark because a hex escape takes every hex digit that follows,
    // and the e of "erste" is one.
    CText* p = corpus.AddText(File("u.txt", "\xEF\xBB\xBF" "erste Zeile\r\nzweite \xC3\xBC\n"), L"", L"", false, L"", L"");
    tcCorpusTextReader reader;
    reader.GetTextAccess(&corpus, p->GetHandle());
    ASSERT_TRUE(reader.m_bOK);
    // The text is in the cache before a single line is read, so the decoding is done while access
    // is being gained.
    EXPECT_EQ(corpus.GetMemCache()->GetNumCacheItems(), 1u);
    EXPECT_TRUE(corpus.IsTextInUse(p->GetHandle()));
    EXPECT_EQ(ReadAll(reader), (std::vector<std::wstring>{L"erste Zeile", L"zweite \u00fc"}));
    // The second reader gets the cached characters, split where caching
    // ended each line.
    tcCorpusTextReader second;
    second.GetTextAccess(&corpus, p->GetHandle());
    ASSERT_TRUE(second.m_bOK) << (second.m_aErrors.empty() ? std::string() : tToUTF8(second.m_aErrors[0]));
    EXPECT_TRUE(second.m_pTextStream->IsFromMemory());
    EXPECT_EQ(ReadAll(second), (std::vector<std::wstring>{L"erste Zeile", L"zweite \u00fc"}));
    reader.Cleanup();
    second.Cleanup();
    // Each reader holds an access of its own. Only when both are cleaned up is the text out of
    // use.
    EXPECT_FALSE(corpus.IsTextInUse(p->GetHandle()));
}

// Texts that go to the memory cache are decoded whole; what they read must
// match what the file stream reads of a text the cache does not take.
TEST_F(Corpus, CachedTextReadsLikeTheFileStream)
{
    // Each row gives the bytes of a file, the encoding passed to AddText and the lines expected.
    // CR, LF and CRLF each end one line: a euro sign, CR, x, CR, CR, y, LF reads as the sign, x,
    // an empty line and y. In blocks.txt the 65535 letters and the CR fill 65536 bytes, so the LF
    // comes with the next block and must not add an empty line.
    const struct
    {
        const char* sName;
        // Rows with zero bytes pass their length, 8 for utf16.txt and 11 for zero.txt, since a
        // plain literal would end at the first zero.
        std::string sBytes;
        const wchar_t* sEncoding;
        std::vector<std::wstring> asLines;
    } aCases[] = {
        {"bom.txt", "\xEF\xBB\xBF" "a \xC3\xBC\r\n\r\nb", L"", {L"a \u00fc", L"", L"b"}},
        {"utf8.txt", "\xE2\x82\xAC\rx\r\ry\n", L"utf-8", {L"\u20ac", L"x", L"", L"y"}},
        {"latin1.txt", "caf\xE9\nna\xEFve\n", L"iso-8859-1", {L"caf\u00e9", L"na\u00efve"}},
        {"utf16.txt", std::string("\xFF\xFE" "a\0\n\0b\0", 8), L"", {L"a", L"b"}},
        {"one.txt", "z", L"", {L"z"}},
        {"empty.txt", "", L"", {}},
        // The CR ends the first block read from the file.
        {"blocks.txt", std::string(65535, 'x') + "\r\ny", L"utf-8", {std::wstring(65535, L'x'), L"y"}},
        // Line ends anywhere in and after runs longer than the blocks that
        // are searched for them.
        {"ends.txt", std::string(37, 'a') + "\r" + std::string(20, 'b') + "\r\n" + std::string(17, 'c') + "\n\n" +
                         std::string(16, 'd') + "\r\r" + std::string(3, 'e'),
         L"utf-8",
         {std::wstring(37, L'a'), std::wstring(20, L'b'), std::wstring(17, L'c'), L"", std::wstring(16, L'd'), L"",
          L"eee"}},
        // What the UTF-8 decoder refuses reads as an empty line; an overlong
        // zero or a NUL ends the line's text.
        {"bad.txt", "ok\n\xFF bad\nab\xC3\nnext", L"utf-8", {L"ok", L"", L"", L"next"}},
        {"zero.txt", std::string("a\xE0\x80\x80" "b\nx\0y\nz", 11), L"utf-8", {L"a", L"x", L"z"}},
        // Runs of ASCII longer than a block of the decoder, around other characters.
        {"runs.txt", std::string(20, 'a') + "\xC3\xBC" + std::string(17, 'b') + "\xF0\x9F\x98\x80" + std::string(33, 'c'),
         L"utf-8", {std::wstring(20, L'a') + L"\u00fc" + std::wstring(17, L'b') + L"\U0001F600" + std::wstring(33, L'c')}},
    };
    for (const auto& c : aCases)
    {
        const std::wstring sPath = File(c.sName, c.sBytes);
        CCorpus cached(nullptr, nullptr, L""), uncached(nullptr, nullptr, L"");
        // With a limit of 0 the cache takes no text, so this corpus has to read from the file.
        uncached.GetMemCache()->m_uSizeLimit = 0;
        const tTEXT_HANDLE uCached = cached.AddText(sPath, L"", L"", false, L"", c.sEncoding)->GetHandle();
        const tTEXT_HANDLE uUncached = uncached.AddText(sPath, L"", L"", false, L"", c.sEncoding)->GetHandle();
        tcCorpusTextReader fromFile;
        fromFile.GetTextAccess(&uncached, uUncached);
        ASSERT_TRUE(fromFile.m_bOK) << c.sName;
        EXPECT_FALSE(fromFile.m_pTextStream->IsFromMemory()) << c.sName;
        EXPECT_EQ(ReadAll(fromFile), c.asLines) << c.sName;
        // The first pass used up the stream, so access is gained anew to read from the start.
        fromFile.GetTextAccess(&uncached, uUncached);
        ASSERT_TRUE(fromFile.m_bOK) << c.sName;
        EXPECT_EQ(AppendAll(*fromFile.m_pTextStream), c.asLines) << c.sName;
        // The first pass fills the cache, the second is served from it, and the third reads the
        // same characters through AppendLine.
        for (int nRead = 0; nRead < 3; ++nRead)
        {
            tcCorpusTextReader reader;
            reader.GetTextAccess(&cached, uCached);
            ASSERT_TRUE(reader.m_bOK) << c.sName;
            EXPECT_TRUE(reader.m_pTextStream->IsFromMemory()) << c.sName;
            EXPECT_EQ(nRead < 2 ? ReadAll(reader) : AppendAll(*reader.m_pTextStream), c.asLines)
                << c.sName << " read " << nRead;
        }
    }
}

// Needs no files, only characters in memory, so it runs without the fixture. A line end at the
// very end of the text closes the last line and does not start another: a, CR, b, CR gives two
// lines.
TEST(CorpusTextStream, SplitsCachedCharactersLikeTheFileStream)
{
    const struct
    {
        std::wstring sText;
        std::vector<std::wstring> asLines;
    } aCases[] = {
        {L"", {}},
        {L"a\r\nb\r\n", {L"a", L"b"}},
        {L"a\nb", {L"a", L"b"}},
        {L"\r\n\r\nx\r\n", {L"", L"", L"x"}},
        {L"a\rb\r", {L"a", L"b"}},
        {L"a\r\rb", {L"a", L"", L"b"}},
        {L"\u20ac\U0001F600\n", {L"\u20ac\U0001F600"}},
    };
    for (const auto& c : aCases)
    {
        // The stream is given a pointer and a length; the row outlives it, so the characters stay
        // valid while it reads.
        tcCorpusTextStream stream(c.sText.data(), c.sText.size());
        std::vector<std::wstring> a;
        for (;;)
        {
            wxString s = stream.GetLine();
            if (stream.LastRead() == 0)
                break;
            a.push_back(s.ToStdWstring());
        }
        EXPECT_EQ(a, c.asLines) << tToUTF8(c.sText);
        // Once the end is reached, LastRead stays at 0.
        EXPECT_EQ(stream.LastRead(), 0);
        tcCorpusTextStream appended(c.sText.data(), c.sText.size());
        EXPECT_EQ(AppendAll(appended), c.asLines) << tToUTF8(c.sText);
    }
}

// Removing a text that nobody reads drops its cached characters at once. A text being read leaves
// the corpus at once too, but its characters stay until the reader lets go and ClearCancelled has
// run.
TEST_F(Corpus, RemovalWhileReadWaitsForTheLastReader)
{
    CCorpus corpus(nullptr, nullptr, L"");
    CText* pIdle = corpus.AddText(File("idle.txt", "idle\n"), L"", L"", false, L"", L"");
    CText* pBusy = corpus.AddText(File("busy.txt", "busy\n"), L"", L"", false, L"", L"");
    // The handles are taken before the removals, because the later checks ask for the texts after
    // they have left the corpus.
    const tTEXT_HANDLE uIdle = pIdle->GetHandle(), uBusy = pBusy->GetHandle();
    {
        // Lives in its own block so that its access ends there: the text is cached but idle when
        // it is removed.
        tcCorpusTextReader warm;
        warm.GetTextAccess(&corpus, uIdle);
        ASSERT_TRUE(warm.m_bOK);
    }
    tcCorpusTextReader reader;
    reader.GetTextAccess(&corpus, uBusy);
    ASSERT_TRUE(reader.m_bOK);
    ASSERT_EQ(corpus.GetMemCache()->GetNumCacheItems(), 2u);

    corpus.RemoveTextByText(pIdle);
    EXPECT_EQ(corpus.GetMemCache()->GetNumCacheItems(), 1u);
    corpus.RemoveTextByText(pBusy);
    EXPECT_EQ(corpus.GetTextByTextHandle(uBusy), nullptr);
    // Of two cached items one is left. It belongs to the removed text that is still being read,
    // and the next line reads it without trouble.
    EXPECT_EQ(corpus.GetMemCache()->GetNumCacheItems(), 1u);
    EXPECT_EQ(ReadAll(reader), (std::vector<std::wstring>{L"busy"}));
    // ClearCancelled reports a finished pass with GC:DONE2 and an erased item with GC:ERASE. While
    // the reader holds its access the pass must finish without erasing.
    std::string sLog = qtest::tCaptureStdout([&] { corpus.ClearCancelled(); });
    EXPECT_EQ(sLog.find("GC:ERASE"), std::string::npos);
    EXPECT_NE(sLog.find("GC:DONE2"), std::string::npos);
    reader.Cleanup();
    sLog = qtest::tCaptureStdout([&] { corpus.ClearCancelled(); });
    EXPECT_NE(sLog.find("GC:ERASE"), std::string::npos);
    EXPECT_LT(sLog.find("GC:ERASE"), sLog.find("GC:DONE2"));
    EXPECT_EQ(corpus.GetMemCache()->GetNumCacheItems(), 0u);
    EXPECT_EQ(corpus.GetNumPendingPurge(), 0u);
}

TEST_F(Corpus, ReaderFailures)
{
    CCorpus corpus(nullptr, nullptr, L"");
    // One reader serves all the calls, so the checks also show that errors of one attempt don't
    // carry over into the next.
    tcCorpusTextReader reader;
    reader.GetTextAccess(nullptr, 2);
    EXPECT_FALSE(reader.m_bOK);
    reader.GetTextAccess(&corpus, 0);
    EXPECT_FALSE(reader.m_bOK);
    // A missing file is named; an HTML text without its copy is skipped
    // silently.
    CText* pGone = corpus.AddText(W(m_sDir + "/gone.txt"), L"", L"", false, L"", L"");
    reader.GetTextAccess(&corpus, pGone->GetHandle());
    EXPECT_FALSE(reader.m_bOK);
    ASSERT_EQ(reader.m_aErrors.size(), 1u);
    EXPECT_EQ(reader.m_aErrors[0], L"File does not exist: " + W(m_sDir + "/gone.txt"));
    // A failed attempt must give back the access it took, or the text would count as in use for
    // good.
    EXPECT_FALSE(corpus.IsTextInUse(pGone->GetHandle()));
    CText* pHTML = corpus.AddText(File("p.html", "<p>x"), L"", L"", false, L"", L"");
    reader.GetTextAccess(&corpus, pHTML->GetHandle());
    EXPECT_FALSE(reader.m_bOK);
    EXPECT_TRUE(reader.m_aErrors.empty());
    // Once a converted copy is set, the same text can be read with the same reader.
    pHTML->SetConvertedPath(File("p.html.txt", "converted \xC3\xA9\n"));
    reader.GetTextAccess(&corpus, pHTML->GetHandle());
    ASSERT_TRUE(reader.m_bOK);
    EXPECT_EQ(ReadAll(reader), (std::vector<std::wstring>{L"converted \u00e9"}));
}

TEST_F(Corpus, ProtectedTextsReadWithTheirPasswordAndReportAWrongOne)
{
    CCorpus corpus(nullptr, nullptr, L"");
    CText* pGood = corpus.AddText(Protected("g.wqcrypt", "geheim\nzwei\n", L"pw"), L"", L"", false, L"", L"");
    pGood->SetPassword(L"pw");
    CText* pBad = corpus.AddText(Protected("b.wqcrypt", "geheim\n", L"pw"), L"", L"", false, L"", L"");
    pBad->SetPassword(L"wrong");
    tcCorpusTextReader reader;
    reader.GetTextAccess(&corpus, pGood->GetHandle());
    ASSERT_TRUE(reader.m_bOK);
    EXPECT_EQ(ReadAll(reader), (std::vector<std::wstring>{L"geheim", L"zwei"}));
    // The failed decryption writes its error to standard output, so that output is captured and
    // checked along with the reader's own message.
    std::string sLog = qtest::tCaptureStdout([&] { reader.GetTextAccess(&corpus, pBad->GetHandle()); });
    EXPECT_FALSE(reader.m_bOK);
    EXPECT_NE(sLog.find("teInvalidKeyError"), std::string::npos);
    ASSERT_EQ(reader.m_aErrors.size(), 1u);
    EXPECT_EQ(reader.m_aErrors[0], L"Wrong password for " + pBad->GetPath());
    EXPECT_FALSE(corpus.IsTextInUse(pBad->GetHandle()));
}

TEST_F(Corpus, POSPatternFromTheEntrysPartsOfSpeech)
{
    // Without an entry there is no pattern, and neither is there one for a file that doesn't end
    // in pos.
    EXPECT_EQ(tGetPOSTagPattern(L"/x/a.pos", nullptr), L"");
    qtest::tcExportFixture f;
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"word");
    EXPECT_EQ(tGetPOSTagPattern(L"/x/a.txt", pEntry), L"");
    // An entry with no part of speech gets every tag as an alternative. The list is long, so only
    // its first 12 and last 10 characters are compared.
    const std::wstring sAll = tGetPOSTagPattern(L"/x/a.pos", pEntry);
    EXPECT_EQ(sAll.substr(0, 12), L"(_ADJ|_ADV|_");
    EXPECT_EQ(sAll.substr(sAll.size() - 10), L"|_unknown)");
    // The part-of-speech list comes from the entry type; without it the rows below can't be set up
    // and the rest is skipped.
    tcAttribute* pPOS = pEntry->GetElement()->FindAttributeByID(10003);
    if (!pPOS)
        GTEST_SKIP() << "the entry type has no part-of-speech list";
    const struct
    {
        // One item can stand for several tags: 4 gives both _N and _N_PROP. The pair 183 and 999
        // gives just _ASP. In the last row a tag may occur twice, as repeated alternatives are not
        // merged.
        std::vector<unsigned> aItems;
        const wchar_t* sLemma;
        const wchar_t* sPattern;
    } rows[] = {
        {{4}, L"word", L"(_N|_N_PROP)"},
        {{6, 10}, L"word", L"(_V|_V+eng|_ADV)"},
        {{183, 999}, L"word", L"(_ASP)"},
        {{209, 46}, L"kang", L"(_ka+eng|_CONJ|_ka+eng)"},
    };
    for (const auto& row : rows)
    {
        // Every row gets an entry of its own, so the items of one row don't add to the next.
        tcEntry* p = f.AddEntry(f.pSection1, row.sLemma);
        for (unsigned u : row.aItems)
            p->AddAttributeListID(pPOS, u);
        EXPECT_EQ(tGetPOSTagPattern(L"/x/a.pos", p), row.sPattern) << tToUTF8(row.sPattern);
    }
}

TEST_F(Corpus, StrippingRemovesWholeTags)
{
    // A tag runs from the first underscore of a word to the next blank, with any further
    // underscores, plus signs and hyphens in it: yena_PRO_abs becomes yena. Punctuation loses its
    // tag but stays, and words without an underscore are left alone.
    const struct
    {
        const wchar_t* sIn;
        const wchar_t* sOut;
    } rows[] = {
        {L"Mmusi_N_PROP+ng o_SC tsamaya_V .", L"Mmusi o tsamaya ."},
        {L"ntlo_N+ng kgolo_ADJ", L"ntlo kgolo"},
        {L"ke_DEM-COP yena_PRO_abs", L"ke yena"},
        {L"go_ASP+go ja_V+eng ,_PUNC", L"go ja ,"},
        {L"plain words", L"plain words"},
    };
    for (const auto& row : rows)
    {
        // The tags are removed in place, so the row is copied into a string that may change.
        wxString s(row.sIn);
        tStripPOSTags(s);
        EXPECT_EQ(s.ToStdWstring(), row.sOut) << row.sIn;
    }
}
} // namespace
