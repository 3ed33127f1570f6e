/*
 * Exports whole sections of a small fixture document and reads the order of the entries back from
 * the strings a recording generator collects. A derived exporter cuts each entry down to a short
 * label, so one comma-joined list shows the effect of filtering, sorting, load failures or a
 * cancel. tcWalk bundles document, generator, exporter and stream, and its Run goes through Init,
 * Export and Done in that order. A second group of cases calls FindEntryInsertPosition directly on
 * lists of tcSortedEntry records. The IO object, the log, the clock and the no-user switches reach
 * beyond a single walk, so the cases that change them set them back after use.
 */
#include "export/vkExportFormatted.h"
#include "export/vkOutputGenerator.h"
#include "export/vkSortedEntry.h"
#include "model/vkFilter.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "io/vkIO.h"
#include "foundation/vkAppContext.h"
#include "model/vkSpecialType.h"
#include "vkExportFixture.h"
#include "vkRecordingGenerator.h"
#include "vkTestSupport.h"
#include "vkTickingClock.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

using qtest::tcExportFixture;
using qtest::tcRecordingGenerator;

namespace
{
// Homonym number 0 means unnumbered and adds nothing: bank with number 1 gives "bank1", cherry
// without a number stays "cherry".
std::wstring Label(tcEntry* e)
{
    std::wstring s = e->GetLemmaSign();
    if (e->GetHomNum())
        s += std::to_wstring(e->GetHomNum());
    return s;
}

// Writes each entry as its headword and homonym number, and a sorted one
// with its sort text, so that the recorded calls show the order.
class tcWalkExporter : public tcExportFormatted
{
public:
    // Both temporary labels live until the end of the full expression, so the pointer is still
    // valid while WriteStr runs.
    void WriteLemmaNode(tcEntry* e) override { m_pGenerator->WriteStr(Label(e).c_str(), Label(e).size()); }
    // A walk sorted by attribute arrives here with the record that placed the entry, so an entry
    // written several times can be told apart by its text, as in "apple=alpha" and "apple=zeta".
    void WriteEntrySorted(tcEntry* e, tcSortedEntry* pRecord) override
    {
        std::wstring sVal;
        // The returned flag is left aside, so an entry without a value is still written, with
        // whatever text its record gives: bank2 shows up as "bank2=-".
        pRecord->GetValS(sVal);
        const std::wstring s = Label(e) + L"=" + sVal;
        m_pGenerator->WriteStr(s.c_str(), s.size());
    }
};

// Fails to load one entry and reports another as deleted.
class tcFakeIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return wxString(); }
    // Loads nothing and only compares addresses. The deleted flag is set on each call, so a mark
    // from one entry cannot carry over to the next. The deleted entry still counts as loaded; the
    // failing one returns false.
    bool LoadEntry(tcNode* pEntry, bool& bDeleted, bool) override
    {
        bDeleted = pEntry == pDeleted;
        return pEntry != pFailing;
    }
    // Entries of the fixture's document, compared but not owned. Left null, neither matches a real
    // entry, which then loads as present.
    tcNode* pFailing = nullptr;
    tcNode* pDeleted = nullptr;
};

class tcNoAppleFilter : public tcFilter
{
public:
    // The cast is unchecked, so this filter may only be set where the nodes handed over are
    // entries.
    bool Pass(tcNode* pNode, std::vector<tsHighlight>*) override
    {
        // The std::wstring around the headword makes this a comparison of characters and not of
        // pointers.
        return std::wstring(static_cast<tcEntry*>(pNode)->GetLemmaSign()) != L"apple";
    }
    // Pass reads nothing but the headword, so the exporter may decide on inclusion first and load
    // afterwards. The direct questions to the exporter further down expect just that.
    bool RequiresLoadedEntries() override { return false; }
};

// Cancels at the given update; records what it was shown.
class tcScriptedProgress : public tcProgress
{
public:
    explicit tcScriptedProgress(int nCancelAt) : m_nCancelAt(nCancelAt) {}
    // The base class still gets its set-up; the four arguments are then kept as one string, for
    // example "Export|[0/4]|4|" followed by the flags.
    void Init(const std::wstring& sTitle, const std::wstring& sMessage, unsigned uRange, unsigned uFlags) override
    {
        tcProgress::Init(sTitle, sMessage, uRange, uFlags);
        asShown.push_back(sTitle + L"|" + sMessage + L"|" + std::to_wstring(uRange) + L"|" + std::to_wstring(uFlags));
    }
    bool Update(unsigned uValue, const std::wstring& sMessage) override
    {
        asShown.push_back(std::to_wstring(uValue) + L"|" + sMessage);
        // The counter is raised before the comparison, so updates count from 1: with 2 the first
        // update returns true and the second false. 0 is never met and means no cancel.
        return ++m_nUpdates != m_nCancelAt;
    }
    std::vector<std::wstring> asShown;

private:
    int m_nCancelAt;
    int m_nUpdates = 0;
};

// Built from the named flags, so the expected text follows their values. The combination has to
// equal the one the walk passes to the progress object's Init.
std::wstring ExportFlags()
{
    return std::to_wstring(PROGRESS_CAN_ABORT | PROGRESS_APP_MODAL | PROGRESS_AUTO_HIDE | PROGRESS_ELAPSED_TIME |
                           PROGRESS_REMAINING_TIME | PROGRESS_SMOOTH | PROGRESS_CAN_SKIP);
}

// Members are destroyed in reverse order, so the exporter goes before the generator and the
// document it works on.
struct tcWalk
{
    tcExportFixture f;
    tcRecordingGenerator g;
    tcWalkExporter e;
    wxMemoryOutputStream out;
    explicit tcWalk(const qtest::tsExportFixtureOptions& o = qtest::tsExportFixtureOptions()) : f(o) {}
    // The headwords written, in order, joined by ",".
    std::wstring Run(tcLanguage* pSection, bool* pResult = nullptr)
    {
        // Init gets no options, so what a case has set in m_Options beforehand holds for the run
        // and for later runs of the same walk. Clearing the recording after Init removes the calls
        // of an earlier run.
        e.Init(&out, nullptr, &g);
        g.Clear();
        const bool b = e.Export(pSection);
        if (pResult)
            *pResult = b;
        std::wstring s;
        // A recorded call reads "WriteStr(apple)", 15 characters long. The prefix takes 9 and the
        // closing bracket 1, so substr(9, 5) leaves "apple".
        for (const std::wstring& c : g.Calls({L"WriteStr"}))
            s += (s.empty() ? L"" : L",") + c.substr(9, c.size() - 10);
        e.Done();
        return s;
    }
};
}

TEST(SectionWalk, SectionOrderFramesEveryEntryAsOneArticle)
{
    tcWalk w;
    EXPECT_EQ(w.Run(w.f.pSection1), L"apple,bank1,bank2,cherry");
    // Driven by hand because Run returns labels only, while here the full sequence counts: header
    // and footer once, and around the entry a paragraph with one article in it.
    w.e.Init(&w.out, nullptr, &w.g);
    w.g.Clear();
    w.e.Export(w.f.pSection2);
    EXPECT_EQ(w.g.Joined(), L"SetDoc(doc)|WriteHeader(true)|ParagraphBegin(Entry)|ArticleBegin(true)|"
                            L"WriteStr(salaam)|ArticleEnd|ParagraphEnd|WriteFooter");
    w.e.Done();
}

TEST(SectionWalk, IncompleteEntriesFilterAndLoadFailures)
{
    tcWalk w;
    // cherry is the fixture's incomplete entry, so it alone drops out.
    w.e.m_Options.bIncludeIncomplete = false;
    EXPECT_EQ(w.Run(w.f.pSection1), L"apple,bank1,bank2");

    tcNoAppleFilter filter;
    // A filter on the document has no effect while bUseFilter is off, so apple still comes
    // through. Switched on, it removes apple and nothing else.
    w.f.doc.SetFilter(0, &filter);
    w.e.m_Options.bIncludeIncomplete = true;
    w.e.m_Options.bUseFilter = false;
    EXPECT_EQ(w.Run(w.f.pSection1), L"apple,bank1,bank2,cherry");
    w.e.m_Options.bUseFilter = true;
    EXPECT_EQ(w.Run(w.f.pSection1), L"bank1,bank2,cherry");
    w.e.SetLanguage(w.f.pSection1);
    EXPECT_FALSE(w.e.EntryRequiresLoadForIncludeCheck(nullptr));
    EXPECT_TRUE(w.e.EntryRequiresLoadAfterIncludeCheck(nullptr));
    // Taken off because the load cases below expect apple again, and because the filter is
    // destroyed before the walk whose document was given its address.
    w.f.doc.SetFilter(0, nullptr);

    // The log gets a file of its own so that the message can be searched for. vkLogDone has to
    // close it before ReadFile opens it.
    const std::string sLog = qtest::MakeTempDir("walk") + "/wqTerm.log";
    vkLogInit(tFromUTF8(sLog).c_str());
    tcFakeIO io;
    io.pFailing = w.f.Find(w.f.pSection1, L"bank", 1);
    io.pDeleted = w.f.Find(w.f.pSection1, L"bank", 2);
    // The application keeps one current IO object. The old one is put back before any check, since
    // io lives only as long as this test.
    tcIO* pOldIO = tApp()->GetCurrentIO();
    tApp()->AppSetIO(&io);
    const std::wstring sSectionOrder = w.Run(w.f.pSection1);
    // The same two entries must drop out when the walk sorts anew. cherry now leads because it
    // sorts by "cherry" and apple by "noun".
    w.e.m_Options.pAttrSortOverride = w.f.pPOS;
    const std::wstring sOverride = w.Run(w.f.pSection1);
    tApp()->AppSetIO(pOldIO);
    vkLogDone();
    EXPECT_EQ(sSectionOrder, L"apple,cherry");
    EXPECT_EQ(sOverride, L"cherry,apple");
    const std::string sLogged = qtest::ReadFile(sLog);
    const std::string sLine = "entry " + std::to_string(io.pFailing->GetID()) + " could not be loaded";
    EXPECT_NE(sLogged.find(sLine), std::string::npos) << sLogged;
}

TEST(SectionWalk, OverrideSortUsesTheDisplayTextOrTheHeadwordAndThenTheHomonymNumber)
{
    tcWalk w;
    // The sort texts are "cherry", "noun", "noun" and "verb", so bank2 comes last although its
    // headword alone would put it before cherry.
    w.e.m_Options.pAttrSortOverride = w.f.pPOS;
    // cherry has no part of speech and sorts by its headword; the two
    // nouns by homonym number.
    EXPECT_EQ(w.Run(w.f.pSection1), L"cherry,apple,bank1,bank2");
}

TEST(SectionWalk, SortByAttributeWritesAnEntryOncePerValue)
{
    qtest::tsExportFixtureOptions o;
    o.bRoles = true;
    tcWalk w(o);
    tcEntry* pApple = w.f.Find(w.f.pSection1, L"apple");
    // Added as zeta, then alpha, so that the result shows sorting by value and not the order of
    // the subentries.
    w.f.AddSubentry(pApple, L"zeta");
    w.f.AddSubentry(pApple, L"alpha");
    w.f.AddSubentry(w.f.Find(w.f.pSection1, L"bank", 1), L"mid");
    // Without cherry three entries remain: apple with two values, bank1 with one and bank2 with
    // none, which makes four written entries.
    w.e.m_Options.bIncludeIncomplete = false;
    w.e.m_Options.pAttrSortBy = w.f.pSubHeadword;
    const std::wstring sGot = w.Run(w.f.pSection1);
    // bank2 carries no value and sorts by "-".
    const bool bDashFirst = w.f.pSection1->CmpLemmaSignsSS(L"-", L"alpha") <= 0;
    // Where a dash stands against letters depends on the section's own comparison, so the expected
    // text is chosen by asking it.
    EXPECT_EQ(sGot, bDashFirst ? L"bank2=-,apple=alpha,bank1=mid,apple=zeta" : L"apple=alpha,bank1=mid,apple=zeta,bank2=-");
    // Four written entries with one begin and one end each give 8. apple gets a paragraph of its
    // own for each value.
    const auto aFrames = w.g.Calls({L"ParagraphBegin", L"ParagraphEnd"});
    EXPECT_EQ(aFrames.size(), 8u);
}

TEST(SectionWalk, SortByAttributeInASectionWithoutSortMethodKeepsSectionOrder)
{
    qtest::tsExportFixtureOptions o;
    o.bSorting = false;
    tcWalk w(o);
    w.e.m_Options.pAttrSortBy = w.f.pPOS;
    // The values are still written but no longer decide the order. A missing value is an empty
    // text here and not "-".
    EXPECT_EQ(w.Run(w.f.pSection1), L"apple=noun,bank1=noun,bank2=verb,cherry=");
}

TEST(SectionWalk, ScriptedCancelStopsTheWalk)
{
    // A test clock stands in for the real one, so the outcome does not hang on the speed of the
    // machine.
    tcStopWatch::SetClock(&qtest::tTickingClock);
    struct tsCase
    {
        int nCancelAt;
        const wchar_t* sWritten;
    };
    // The update comes before its entry is written: a cancel at the first leaves nothing, a cancel
    // at the second leaves only apple.
    for (const tsCase& c : {tsCase{1, L""}, tsCase{2, L"apple"}, tsCase{0, L"apple,bank1,bank2,cherry"}})
    {
        tcWalk w;
        tcScriptedProgress progress(c.nCancelAt);
        w.e.m_bShowProgress = true;
        w.e.SetProgress(&progress);
        bool bResult = true;
        EXPECT_EQ(w.Run(w.f.pSection1, &bResult), c.sWritten);
        EXPECT_EQ(bResult, c.nCancelAt == 0);
        ASSERT_GE(progress.asShown.size(), 2u);
        EXPECT_EQ(progress.asShown[0], L"Export|[0/4]|4|" + ExportFlags());
        EXPECT_EQ(progress.asShown[1], L"0|[0/4] apple");
        // The footer is expected after a cancel as well, so a stopped export still ends in its
        // normal frame.
        EXPECT_NE(w.g.Joined().find(L"WriteFooter"), std::wstring::npos);
    }
    tcStopWatch::SetClock(nullptr);
}

TEST(SectionWalk, ProgressOfAnEmptySectionHasMaximumZeroAndLongHeadwordsAreCut)
{
    tcStopWatch::SetClock(&qtest::tTickingClock);
    qtest::tsExportFixtureOptions o;
    o.bEntries = false;
    {
        tcWalk w(o);
        tcScriptedProgress progress(0);
        w.e.m_bShowProgress = true;
        w.e.SetProgress(&progress);
        // Starts as false, so the check below proves that an empty section is reported as a
        // success. Its progress is set up with range 0 and never updated.
        bool bResult = false;
        EXPECT_EQ(w.Run(w.f.pSection1, &bResult), L"");
        EXPECT_TRUE(bResult);
        ASSERT_EQ(progress.asShown.size(), 1u);
        EXPECT_EQ(progress.asShown[0], L"Export|[0/0]|0|" + ExportFlags());
    }
    {
        tcWalk w(o);
        // With 250 characters the headword is longer than the 200 that the progress message shows.
        w.f.AddEntry(w.f.pSection1, std::wstring(250, L'q').c_str());
        tcScriptedProgress progress(0);
        w.e.m_bShowProgress = true;
        w.e.SetProgress(&progress);
        w.Run(w.f.pSection1);
        ASSERT_EQ(progress.asShown.size(), 2u);
        EXPECT_EQ(progress.asShown[1], L"0|[0/1] " + std::wstring(200, L'q'));
    }
    tcStopWatch::SetClock(nullptr);
}

TEST(SectionWalk, WriteLanguageNeedsTheCurrentSection)
{
    tcWalk w;
    EXPECT_FALSE(w.e.WriteLanguage(w.f.pSection1)); // no SetLanguage yet
    EXPECT_EQ(w.e.SetLanguage(w.f.pSection2), 1);
    // A null section is answered with -1 and also clears the current one, so section 2 from the
    // line before does not stay.
    EXPECT_EQ(w.e.SetLanguage(nullptr), -1);
    EXPECT_EQ(w.e.m_pLanguage, nullptr);
}

TEST(SectionWalk, DocumentSettingsAndSmartReferenceTypes)
{
    qtest::tsExportFixtureOptions o;
    o.bSmartRefs = true;
    o.bRoles = true;
    tcWalk w(o);
    // The properties have to be set before InitFormattedExporter, which carries them over into the
    // exporter.
    w.f.doc.GetProperties()->SetProperty(tTYPE_STRING, L"Format", L"SenseReferencePrefix", L"/");
    w.f.doc.GetProperties()->SetProperty(tTYPE_STRING, L"Format", L"ShowFileNameForSounds", L"false");
    w.e.InitFormattedExporter(&w.f.doc);
    EXPECT_EQ(w.e.m_sSenseReferencePrefix, wxString(L"/"));
    EXPECT_FALSE(w.e.m_Options.bShowFileNameForSounds);
    EXPECT_NE(w.e.m_pSmartRefSenseNumAttr, nullptr);
    EXPECT_NE(w.e.m_pRefTargetSpecial, nullptr);
    EXPECT_NE(w.e.m_pRefDisplaySpecial, nullptr);

    // The counterpart without these settings: the prefix falls back to ":" and the group element
    // stays null.
    tcWalk plain;
    plain.e.InitFormattedExporter(&plain.f.doc);
    EXPECT_EQ(plain.e.m_pSmartRefGroupElement, nullptr);
    EXPECT_EQ(plain.e.m_sSenseReferencePrefix, wxString(L":"));
}

TEST(FindEntryInsertPosition, TieTable)
{
    qtest::tsExportFixtureOptions o;
    o.bEntries = false;
    tcExportFixture f(o);
    struct tsItem
    {
        const wchar_t* sLemma;
        int nHom;
    };
    struct tsCase
    {
        std::vector<tsItem> aList; // inserted one by one first
        tsItem item;
        int nExpected;
    };
    // Each line gives the list, the new item and the index it must get. With b1 and b2 in the
    // list, a second b1 goes behind its equal and before b2, so the index is 1.
    const std::vector<tsCase> aCases = {
        {{}, {L"a", 0}, 0},
        {{{L"a", 0}, {L"b", 0}}, {L"b", 0}, 2},           // equal keys: after them
        {{{L"a", 0}, {L"a", 0}, {L"a", 0}}, {L"a", 0}, 3},
        {{{L"b", 1}, {L"b", 2}}, {L"b", 1}, 1},           // by homonym number
        {{{L"b", 2}}, {L"b", 1}, 0},
        {{{L"b", 2}}, {L"b", 0}, 1},                      // unnumbered after numbered
        {{{L"b", 0}}, {L"b", 2}, 1},
        {{{L"c", 0}}, {L"a", 0}, 0},
    };
    for (const tsCase& c : aCases)
    {
        // aList holds bare pointers and aOwn owns the records. When aOwn grows, the owners move
        // but the records stay where they are, so the pointers in aList remain valid.
        std::vector<tcSortedEntry*> aList;
        std::vector<std::unique_ptr<tcSortedEntry>> aOwn;
        auto fMake = [&](const tsItem& it) {
            tcEntry* e = f.AddEntry(f.pSection1, it.sLemma, it.nHom);
            aOwn.emplace_back(new tcSortedEntry(e));
            aOwn.back()->SetValAttr(e, f.pLemma);
            return aOwn.back().get();
        };
        for (const tsItem& it : c.aList)
            FindEntryInsertPosition(f.pSection1, aList, fMake(it), f.pLemma);
        tcSortedEntry* pNew = fMake(c.item);
        EXPECT_EQ(FindEntryInsertPosition(f.pSection1, aList, pNew, f.pLemma), c.nExpected)
            << c.item.sLemma << c.item.nHom;
        // The function inserts the record as well as returning its index.
        EXPECT_EQ(aList[c.nExpected], pNew);
    }
}

TEST(FindEntryInsertPosition, IntegersCompareAsNumbersAndNoSortMethodAppends)
{
    qtest::tsExportFixtureOptions o;
    o.bEntries = false;
    tcExportFixture f(o);
    std::vector<std::unique_ptr<tcSortedEntry>> aOwn;
    auto fMake = [&](int nHom) {
        tcEntry* e = f.AddEntry(f.pSection1, L"x", nHom);
        aOwn.emplace_back(new tcSortedEntry(e));
        aOwn.back()->SetValAttr(e, f.pHom);
        return aOwn.back().get();
    };
    std::vector<tcSortedEntry*> aList;
    FindEntryInsertPosition(f.pSection1, aList, fMake(9), f.pHom);
    // As text "10" would sort before "9"; index 1 shows that numbers are compared. 2 then goes to
    // the front.
    EXPECT_EQ(FindEntryInsertPosition(f.pSection1, aList, fMake(10), f.pHom), 1);
    EXPECT_EQ(FindEntryInsertPosition(f.pSection1, aList, fMake(2), f.pHom), 0);

    qtest::tsExportFixtureOptions o2 = o;
    o2.bSorting = false;
    tcExportFixture f2(o2);
    std::vector<tcSortedEntry*> aList2;
    tcSortedEntry r1(f2.AddEntry(f2.pSection1, L"z")), r2(f2.AddEntry(f2.pSection1, L"a"));
    // z and a keep the order in which they arrive, because this section has no sort method to
    // compare them by. The list only holds the addresses of the two local records.
    EXPECT_EQ(FindEntryInsertPosition(f2.pSection1, aList2, &r1, nullptr), 0);
    EXPECT_EQ(FindEntryInsertPosition(f2.pSection1, aList2, &r2, nullptr), 1);
}

TEST(SectionWalk, ProgressDialogOfItsOwnWithoutAUser)
{
    tcWalk w;
    const bool bOld = tApp()->GetNoUserInteraction();
    // No progress object is handed over here, so the exporter has to provide its own, and the walk
    // must run to its end without anyone to answer.
    tApp()->SetNoUserInteraction(true);
    tPromptSetNoUserInteraction(true);
    w.e.m_bShowProgress = true;
    bool bResult = false;
    EXPECT_EQ(w.Run(w.f.pSection1, &bResult), L"apple,bank1,bank2,cherry");
    EXPECT_TRUE(bResult);
    tPromptSetNoUserInteraction(bOld);
    tApp()->SetNoUserInteraction(bOld);
}
