/*
 * Checks what the base class tcIO does for a source that overrides as little as it can, and what
 * goes along with exporting: the option record and the exclusion helper. A small stub source is
 * attached to a test document and driven the way a program would, first the stepped load and then
 * the optional operations whose defaults are compared one after another. A second stub derives
 * from it and records what LoadAll passes on, so the collecting of entries can be checked without
 * real loading. Some tests change the global program path or replace the document's ID assigner,
 * so the order of attaching, detaching and restoring matters there.
 */
#include "foundation/vkPaths.h"
#include "io/vkExportOptions.h"
#include "model/vkIDAssigner.h"
#include "io/vkIO.h"

#include "../../support/DocTestSupport.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace
{
using qdoc::tcTestDoc;

// A source that overrides only what a file-like source must: it loads in
// three steps and fills one section.
struct tcMinimalIO : tcIO
{
    std::wstring sSource;
    int nSteps = 0;
    int OpenDatasource(const wchar_t* s) override
    {
        sSource = s;
        return 1;
    }
    wxString GetDatasource() override { return sSource; }
    // The counter is never reset, so the answers run 1, 0, -1 and the percentages 50, 100, 150. A
    // caller has to stop at 0, because a third call already looks like a failure. The message
    // buffer must hold the 8192 characters given to swprintf.
    int LoadDictionary(int& nPercent, wchar_t* sMessage) override
    {
        ++nSteps;
        nPercent = nSteps * 50;
        std::swprintf(sMessage, 8192, L"step %d", nSteps);
        return 2 - nSteps;
    }
};

// Records what LoadAll hands on.
struct tcRecordingIO : tcMinimalIO
{
    // Holds plain pointers that the recorder does not own. Each call replaces the list, so it
    // shows the latest hand-over and not a sum of them.
    std::vector<tcNode*> aSeen;
    bool bAllSeen = false;
    bool LoadEntries(const std::vector<tcNode*>& a, bool, tcNode*, bool& bLoaded, bool& bFailed, bool bAll) override
    {
        aSeen = a;
        bAllSeen = bAll;
        // Both flags are raised together with a successful return, so a caller that sees them set
        // knows that they came through from this override.
        bLoaded = bFailed = true;
        return true;
    }
};

TEST(IOTest, MinimalSourceLoadsInStepsAndKeepsEveryPermissiveDefault)
{
    tcTestDoc t(false);
    tcMinimalIO io;
    io.AttachDoc(&t.doc);
    EXPECT_EQ(1, io.OpenDatasource(L"/tmp/some.wqtbase"));
    EXPECT_EQ(wxString(L"/tmp/some.wqtbase"), io.GetDatasource());

    // The loop of the program: again while the answer is 1 or more.
    wchar_t sMessage[8192] = {};
    int nPercent = 0, nResult = 0, nCalls = 0;
    // The first call answers 1 and is counted, the second answers 0 and ends the loop uncounted.
    // That is why nCalls is 1 although two steps ran and the percentage stands at 100.
    while ((nResult = io.LoadDictionary(nPercent, sMessage)) >= 1)
        ++nCalls;
    EXPECT_EQ(0, nResult);
    EXPECT_EQ(1, nCalls);
    EXPECT_EQ(100, nPercent);
    EXPECT_STREQ(L"step 2", sMessage);
    // The partial load is the full load unless a source says otherwise.
    EXPECT_EQ(-1, io.LoadDictionaryPartial(nPercent, sMessage));
    // The third step proves that the partial load reached the override: 2 - 3 gives the -1 seen
    // above.
    EXPECT_EQ(3, io.nSteps);

    // From here on the defaults fall into two groups. Operations that a source must supply itself
    // answer -1, false or null, while housekeeping with nothing to do reports success.
    EXPECT_EQ(-1, io.LoadMerge(nPercent, sMessage));
    EXPECT_FALSE(io.CanRestore());
    EXPECT_EQ(nullptr, io.Restore(nullptr));
    EXPECT_FALSE(io.CanOptimiseIndexes());
    EXPECT_TRUE(io.OptimiseIndexes());
    EXPECT_TRUE(io.CanModifyDTDWithoutLocking());
    EXPECT_EQ(-1, io.GetMaximumEntriesAllowedInMemory());
    std::vector<tcEntry*> aChanged;
    EXPECT_EQ(-1, io.Save(aChanged));
    EXPECT_EQ(-1, io.ExportDictionary(L"x", SExportOptions(), nullptr));
    EXPECT_EQ(-1, io.SaveAs(L"x", nullptr));
    EXPECT_TRUE(io.IsEntryAvailable(12345));
    EXPECT_TRUE(io.IOUpdate());
    EXPECT_FALSE(io.CanIOUpdate());
    EXPECT_TRUE(io.ProcessUserIdle());
    EXPECT_EQ(g_sAppPath, io.GetRelativeRoot());

    // Check-outs are granted and every lock succeeds.
    tcEntry* e = t.Entry(L"a");
    tcCheckout status;
    // The record starts with values that differ from the expected ones, so the checks show that
    // the status and the user ID are really written. The time is passed in valid and has to come
    // back untouched.
    status.m_nStatus = CHECKOUT_UNKNOWN;
    status.m_nUserID = 7;
    wxDateTime when(1, wxDateTime::Jan, 2020);
    status.m_Time = when;
    io.GetCheckoutStatus(e, status, false);
    EXPECT_EQ(CHECKOUT_CHECKEDOUTSELF, status.m_nStatus);
    EXPECT_EQ(0u, status.m_nUserID);
    EXPECT_EQ(when, status.m_Time);
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    EXPECT_TRUE(io.RequestCheckout(e, status, eChanged));
    EXPECT_EQ(CHANGEDSTATUS_NONE, eChanged);
    EXPECT_EQ(0, io.GetNumCheckouts());
    EXPECT_TRUE(io.ReleaseAllCheckouts());
    EXPECT_TRUE(io.RequestDocLock());
    EXPECT_TRUE(io.RequestDocUnlock());
    EXPECT_TRUE(io.CheckDocLock());

    // Every entry counts as loaded.
    bool bDeleted = true, bLoaded = true, bFailed = true;
    // The three flags start as true, so the false values checked below can come only from the
    // default implementations clearing them.
    EXPECT_TRUE(io.LoadEntry(e, bDeleted, false));
    EXPECT_FALSE(bDeleted);
    EXPECT_TRUE(io.LoadEntries({e}, false, nullptr, bLoaded, bFailed, false));
    EXPECT_FALSE(bLoaded);
    EXPECT_FALSE(bFailed);
    tcIOStatusInfo info;
    io.GetStatusInfo(info);
    EXPECT_TRUE(info.empty());
    // The entry was never inserted into a section, so the test has to free it itself.
    delete e;
}

TEST(IOTest, NewCheckoutRecordHasNoStatusNoUserAndNoTime)
{
    tcCheckout c;
    EXPECT_EQ(CHECKOUT_UNKNOWN, c.m_nStatus);
    EXPECT_EQ(0u, c.m_nUserID);
    EXPECT_FALSE(c.m_Time.IsValid());
    // The numbers themselves are pinned, so reordering the enumerators or putting a new one in
    // between fails here.
    EXPECT_EQ(0, CHECKOUT_UNKNOWN);
    EXPECT_EQ(1, CHECKOUT_NOTCHECKEDOUT);
    EXPECT_EQ(2, CHECKOUT_CHECKEDOUTSELF);
    EXPECT_EQ(3, CHECKOUT_CHECKEDOUT);
    EXPECT_EQ(1, CHANGEDSTATUS_DELETED);
    EXPECT_EQ(2, CHANGEDSTATUS_RELOADED);
}

TEST(IOTest, AttachPointsTheRelativeRootAtTheProgramAndDetachGivesBackADefaultAssigner)
{
    // The program path is global and is put back in the last line. The checks are EXPECT and not
    // ASSERT, because an early return would leave the changed path to later tests.
    wxString sOldApp = g_sAppPath;
    g_sAppPath = L"/opt/prog/";
    tcTestDoc t(false);
    tcMinimalIO io;
    EXPECT_EQ(nullptr, io.GetDoc());
    EXPECT_EQ(nullptr, io.GetDictionary());
    // Without a document detaching does nothing.
    io.DetachDoc();

    // A different path is set first, so that its replacement by AttachDoc becomes visible.
    t.doc.SetDocumentPath(L"/somewhere/else");
    io.AttachDoc(&t.doc);
    EXPECT_EQ(&t.doc, io.GetDoc());
    EXPECT_EQ(t.pRoot, io.GetDictionary());
    EXPECT_EQ(L"/opt/prog/", t.doc.GetDocumentPath());

    // A source that drew its IDs elsewhere leaves a plain assigner behind
    // that goes on from where it stood.
    struct tcServerAssigner : tcIDAssigner
    {
        // A fixed number far from a fresh counter makes it easy to see whether the replacement
        // assigner took over the position.
        unsigned RetrieveNextID() override { return 900; }
    };
    t.doc.ReassignIDAssigner(new tcServerAssigner);
    t.doc.SetDocumentPath(L"/served");
    io.DetachDoc();
    // Detaching does not clear the pointer: the source still answers with the document it was
    // attached to.
    EXPECT_EQ(&t.doc, io.GetDoc());
    // The failed cast shows that the special assigner is gone. The one in its place gives out 900
    // first, the number the old one would have drawn next, so no ID is skipped.
    EXPECT_EQ(nullptr, dynamic_cast<tcServerAssigner*>(t.doc.GetIDAssigner()));
    EXPECT_EQ(900u, t.doc.GetIDAssigner()->AssignID());
    EXPECT_EQ(L"/opt/prog/", t.doc.GetDocumentPath());

    // SetDoc only stores.
    tcMinimalIO io2;
    t.doc.SetDocumentPath(L"/kept");
    io2.SetDoc(&t.doc);
    EXPECT_EQ(&t.doc, io2.GetDoc());
    EXPECT_EQ(L"/kept", t.doc.GetDocumentPath());
    g_sAppPath = sOldApp;
}

// The suite name ends in DeathTest because googletest runs such suites before the others.
TEST(IODeathTest, AttachingNoDocumentEndsTheProcess)
{
    // The statement runs in a child process, so its exit does not end the test run. The empty
    // pattern accepts whatever is written to the error stream.
    EXPECT_EXIT(
        {
            tcMinimalIO io;
            io.AttachDoc(nullptr);
        },
        ::testing::ExitedWithCode(255), "");
}

TEST(IOTest, LoadAndSaveMessagesKeepTheirOrderUntilCleared)
{
    tcMinimalIO io;
    io.AddLoadError(L"first");
    io.AddLoadError(wxString::FromUTF8("zweite \xc3\xa4"));
    io.AddSaveError(L"disk full");
    EXPECT_EQ((std::vector<std::wstring>{L"first", L"zweite \u00e4"}), io.GetLoadErrors());
    EXPECT_EQ((std::vector<std::wstring>{L"disk full"}), io.GetSaveErrors());
    io.ClearLoadErrors();
    EXPECT_TRUE(io.GetLoadErrors().empty());
    // The two lists are independent: clearing the load messages leaves the save message in place.
    EXPECT_EQ(1u, io.GetSaveErrors().size());
    io.ClearSaveErrors();
    EXPECT_TRUE(io.GetSaveErrors().empty());
    // A text with a format conversion in it goes into the log as it is.
    io.AddLoadError(L"100%s done");
    EXPECT_EQ(L"100%s done", io.GetLoadErrors()[0]);
}

TEST(IOTest, ClearingCredentialsOverwritesThemBeforeEmptying)
{
    tcMinimalIO io;
    io.SetAuthCredentials(L"someone@example", L"a long secret password");
    EXPECT_EQ(L"someone@example", io.GetAuthUser());
    EXPECT_EQ(L"a long secret password", io.GetAuthPassword());
    // Clearing keeps the buffer: what stood there must now read 'D'.
    const wchar_t* pPassword = io.GetAuthPassword().data();
    // Both addresses are taken before clearing, since afterwards the strings are empty and no
    // longer lead to the old text by their length.
    const wchar_t* pUser = io.GetAuthUser().data();
    io.ClearAuthCredentials();
    EXPECT_TRUE(io.GetAuthUser().empty());
    EXPECT_TRUE(io.GetAuthPassword().empty());
    // These are ASSERTs because the comparisons below read through the old addresses, which makes
    // sense only while the strings still use the same buffers.
    ASSERT_EQ(pPassword, io.GetAuthPassword().data());
    ASSERT_EQ(pUser, io.GetAuthUser().data());
    // Index 0 now holds the terminator of the emptied string, so reading starts at 1. The password
    // had 22 characters and leaves 21 to check, the user name had 15 and leaves 14.
    EXPECT_EQ(std::wstring(21, L'D'), std::wstring(pPassword + 1, 21));
    EXPECT_EQ(std::wstring(14, L'D'), std::wstring(pUser + 1, 14));
}

TEST(IOTest, LoadAllHandsOnOneSectionOrEverySectionInOrder)
{
    tcTestDoc t;
    t.pRoot->Create(L"D", L"A", 0, L"B", 0, L"", L"");
    // The test stops here if a section is missing, because the next lines use both of them.
    ASSERT_EQ(2, t.pRoot->GetNumSections());
    tcLanguage* a = t.pRoot->GetLanguage(0);
    tcLanguage* b = t.pRoot->GetLanguage(1);
    tcEntry* a1 = t.Entry(L"a1");
    tcEntry* a2 = t.Entry(L"a2");
    tcEntry* b1 = t.Entry(L"b1");
    a->InsertEntry(a1);
    a->InsertEntry(a2);
    b->InsertEntry(b1);

    tcRecordingIO io;
    io.AttachDoc(&t.doc);
    bool bLoaded = false, bFailed = false;
    EXPECT_TRUE(io.LoadAll(b, false, nullptr, bLoaded, bFailed));
    EXPECT_EQ((std::vector<tcNode*>{b1}), io.aSeen);
    // The last argument is true even when a single section is asked for.
    EXPECT_TRUE(io.bAllSeen);
    EXPECT_TRUE(bLoaded);

    // Reset so that the check after the second call cannot pass on the value left by the first.
    io.bAllSeen = false;
    EXPECT_TRUE(io.LoadAll(nullptr, false, nullptr, bLoaded, bFailed));
    EXPECT_EQ((std::vector<tcNode*>{a1, a2, b1}), io.aSeen);
    EXPECT_TRUE(io.bAllSeen);

    // Without a document there is nothing to load.
    tcRecordingIO bare;
    // Success with an empty record: a missing document is not treated as an error.
    EXPECT_TRUE(bare.LoadAll(nullptr, false, nullptr, bLoaded, bFailed));
    EXPECT_TRUE(bare.aSeen.empty());
}
TEST(ExportOptionsTest, NewRecordHoldsTheDocumentedDefaultsAndCopiesWhole)
{
    SExportOptions o;
    // Switched on by default: keep incomplete entries, expand tildes, write
    // entities, underline links, show sound file names, keep text nodes.
    EXPECT_TRUE(o.bIncludeIncomplete);
    EXPECT_TRUE(o.bExpandTildes);
    EXPECT_TRUE(o.bEntities);
    EXPECT_TRUE(o.bUnderlineLinks);
    EXPECT_TRUE(o.bShowFileNameForSounds);
    EXPECT_TRUE(o.bIncludeTextNodes);
    for (bool b : {o.bNoIdExport, o.bUseFilter, o.bNotes, o.bTimestamps, o.bUsernames, o.bHyperlink,
                   o.bIncompleteMarker, o.bFrequency, o.bNoTransforms, o.bNoLuaTransforms, o.bShowAll,
                   o.bClickToSelect, o.bPerAttributeClickToSelect, o.bReserved})
        EXPECT_FALSE(b);
    EXPECT_TRUE(o.sSoundIcon.empty());
    EXPECT_TRUE(o.sSoundMouseoverIcon.empty());
    EXPECT_EQ(nullptr, o.pAttrSortBy);
    EXPECT_EQ(nullptr, o.pAttrSortOverride);
    EXPECT_TRUE(o.apExclude.empty());
    EXPECT_TRUE(o.apExcludeElem.empty());
    EXPECT_EQ(1, o.nHTMLProvider);
    EXPECT_FLOAT_EQ(1.0f, o.hashReserved.max_load_factor());
    // This is a static member, shared by all records and therefore no part of what a copy carries
    // over.
    EXPECT_FALSE(SExportOptions::bShowMaskedEntries);

    o.bNoIdExport = true;
    o.sSoundIcon = L"speaker.png";
    o.apExclude.push_back(nullptr);
    o.nHTMLProvider = 2;
    SExportOptions copy;
    // The copy is built first and assigned afterwards, so this exercises the assignment operator
    // and not the copy constructor.
    copy = o;
    EXPECT_TRUE(copy.bNoIdExport);
    EXPECT_EQ(wxString(L"speaker.png"), copy.sSoundIcon);
    EXPECT_EQ(1u, copy.apExclude.size());
    EXPECT_EQ(2, copy.nHTMLProvider);
}

TEST(ExclusionTest, ExcludedTargetsDropOutOfTheReferenceIndexes)
{
    tcTestDoc t(false);
    tcEntry* e1 = t.Entry(L"one");
    tcEntry* e2 = t.Entry(L"two");
    tcEntry* e3 = t.Entry(L"three");
    tcExclusionHelper ex;
    EXPECT_EQ(0u, ex.GetNumExcluded());

    // Nothing excluded: every index.
    std::vector<int> out;
    // The result holds positions in the list passed in, not entry IDs.
    ex.CalculateIncludedRefs({e1, e2, e3}, out);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), out);

    ex.ExcludeEntry(e2);
    // Excluding an entry twice counts once, so callers need not check beforehand.
    ex.ExcludeEntry(e2);
    EXPECT_EQ(1u, ex.GetNumExcluded());
    EXPECT_TRUE(ex.IsEntryExcluded(e2));
    EXPECT_FALSE(ex.IsEntryExcluded(e1));

    // The result is appended, not replaced; an unresolved target is kept.
    out = {9};
    ex.CalculateIncludedRefs({e1, e2, e3}, out);
    EXPECT_EQ((std::vector<int>{9, 0, 2}), out);
    out.clear();
    // Positions 0 and 2 both hold the excluded entry and drop out; the null at position 1 stays,
    // which leaves {1}.
    ex.CalculateIncludedRefs({e2, nullptr, e2}, out);
    EXPECT_EQ((std::vector<int>{1}), out);
    delete e1;
    delete e2;
    delete e3;
}

TEST(ExclusionTest, SectionExclusionsFollowTheIncompleteAndFilterOptions)
{
    tcTestDoc t;
    // Declares the attribute for incomplete entries before draft is marked with it below.
    qnode::AddAttr(t.doc.GetDTD()->GetElementByID(4), tcEntry::ATTRID_INCOMPLETE, ATTR_NDATA, ATTRDEF_IMPLIED,
                   nullptr, nullptr, L"Incomplete");
    t.pRoot->CreateMonolingual(L"D", L"L", 0, L"", L"");
    tcLanguage* s = t.pRoot->GetLanguage(0);
    tcEntry* done = t.Entry(L"done");
    tcEntry* draft = t.Entry(L"draft");
    tcEntry* other = t.Entry(L"other");
    draft->SetIncomplete(true);
    for (tcEntry* e : {done, draft, other})
        s->InsertEntry(e);
    // Passes everything but "other"; also counts how often it is asked.
    int nAsked = 0;
    // A true answer keeps the entry in. The counter is captured by reference and set back to 0 for
    // each case.
    auto fPasses = [&](tcEntry* e) {
        ++nAsked;
        return e != other;
    };

    // bUseFilter is the option, while bFilter says whether a filter function is passed at all. The
    // first two cases pass one with the option off and expect it never to be asked.
    struct
    {
        bool bIncludeIncomplete, bUseFilter, bFilter;
        std::vector<tcEntry*> aExcluded;
        int nAsked;
    } cases[] = {
        {true, false, true, {}, 0},
        {false, false, true, {draft}, 0},
        {true, true, true, {other}, 3},
        // An incomplete entry that is left out is not asked about.
        {false, true, true, {draft, other}, 2},
        // Filtering asked for with no filter leaves everything in.
        {true, true, false, {}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bIncludeIncomplete << c.bUseFilter << c.bFilter);
        SExportOptions o;
        o.bIncludeIncomplete = c.bIncludeIncomplete;
        o.bUseFilter = c.bUseFilter;
        // Exclusions add up within a helper, so each case needs a new one.
        tcExclusionHelper ex;
        nAsked = 0;
        // With bFilter off the null pointer becomes an empty std::function, which stands for no
        // filter.
        ex.ExcludeSectionEntries(s, o, c.bFilter ? std::function<bool(tcEntry*)>(fPasses) : nullptr);
        // The equal count together with the membership checks below proves that nothing beyond the
        // listed entries was excluded.
        EXPECT_EQ(c.aExcluded.size(), ex.GetNumExcluded());
        for (tcEntry* e : c.aExcluded)
            EXPECT_TRUE(ex.IsEntryExcluded(e));
        EXPECT_EQ(c.nAsked, nAsked);
    }
}
}
