// Headword lists and attribute indexes: the lines of one section, the
// dialog per non-empty section with its title and proposed name, cancel,
// nothing to do, and files that cannot be written.
#include "export/vkExportFormatted.h"
#include "export/vkExportLists.h"
#include "export/vkSortedEntry.h"
#include "io/vkExportOptions.h"
#include "model/vkDTD.h"
#include "model/vkSpecialType.h"
#include "vkExportFixture.h"
#include "vkExportProcTestSupport.h"
#include "vkTestSchema.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include <random>
#include <string>
#include <vector>

using qtest::tcExportFixture;
using qtest::tcScriptedSaveDialogs;

namespace
{
// Fixture options without the ready-made entries, so that a test's expected lines come only from
// the entries it adds itself.
qtest::tsExportFixtureOptions tNoEntries()
{
    qtest::tsExportFixtureOptions o;
    o.bEntries = false;
    return o;
}

// Sections English (two entries), Arabic (empty) and Third (one entry).
struct tcThreeSections
{
    // The fixture is built before the constructor body runs, so the body can already use its root
    // and sections.
    tcExportFixture f{tNoEntries()};
    tcLanguage* pThird = nullptr;
    tcThreeSections()
    {
        // Attribute 1 of the root supplies the first half of the proposed file name, as in "Dict -
        // English.txt".
        f.pRoot->SetAttributeSByID(1, L"Dict");
        f.AddEntry(f.pSection1, L"apple");
        f.AddEntry(f.pSection1, L"pear");
        // Added after the fixture's own two sections, so this one counts as section 3 while the
        // empty one keeps place 2.
        pThird = f.pRoot->AddLanguage(L"Third", 0);
        f.AddEntry(pThird, L"zebra");
    }
};
}

TEST(ListExport, HeadwordListTable)
{
    struct tsCase
    {
        const char* sName;
        bool bIncludeIncomplete;
        const char* sFile;
    };
    // "bank" stands twice because equal headwords each keep their line. "cherry" is the only line
    // that the second case drops, so it is the incomplete entry. The accented letter is expected
    // as its two UTF-8 bytes, c3 a9.
    const tsCase aCases[] = {
        {"all, entities expanded", true, "apple\nbank\nbank\ncaf\xc3\xa9\ncherry\n"},
        {"without incomplete", false, "apple\nbank\nbank\ncaf\xc3\xa9\n"},
    };
    for (const tsCase& c : aCases)
    {
        // A new fixture for each case keeps the entry added below from piling up across the rows
        // of the table.
        tcExportFixture f;
        // The entity has to be in the DTD for the headword "caf&eacute;" to come out as a single
        // character in the list.
        f.doc.GetDTD()->AddEntity(L"eacute", L"\u00e9");
        f.AddEntry(f.pSection1, L"caf&eacute;");
        SExportOptions options;
        options.bIncludeIncomplete = c.bIncludeIncomplete;
        const std::string sFile = qtest::MakeTempDir("lemmas") + "/list.txt";
        EXPECT_TRUE(vkExportLemmaSigns(f.pSection1, qtest::W(sFile).c_str(), options)) << c.sName;
        EXPECT_EQ(qtest::ReadFile(sFile), c.sFile) << c.sName;
    }
}

TEST(ListExport, IndexListsEveryValueAtItsPlace)
{
    tcExportFixture f;
    // apple carries the sort attribute twice, bank 1 once, the others not.
    f.AddSubentry(f.Find(f.pSection1, L"apple"), L"zest");
    f.AddSubentry(f.Find(f.pSection1, L"apple"), L"core");
    f.AddSubentry(f.Find(f.pSection1, L"bank", 1), L"account");
    SExportOptions options;
    options.pAttrSortBy = f.pSubHeadword;
    // One line per subentry value, not per entry: apple gives two lines and bank 1 gives one. They
    // are ordered by value, although "zest" was added first.
    EXPECT_EQ(tLemmaListLines(f.pSection1, options), (std::vector<std::wstring>{L"account", L"core", L"zest"}));
    // A section without a sort method keeps the entries' order.
    f.pSection1->SetSortMethod(nullptr);
    // Without the sort method the lines follow the entries, and within an entry its subentries:
    // first apple's zest and core, then bank's account.
    EXPECT_EQ(tLemmaListLines(f.pSection1, options), (std::vector<std::wstring>{L"zest", L"core", L"account"}));
    // A null section is accepted: it gives no lines here, and the file export below returns false.
    EXPECT_TRUE(tLemmaListLines(nullptr, options).empty());
    EXPECT_FALSE(vkExportLemmaSigns(nullptr, L"/tmp/x", options));
}

TEST(ListExport, TermbaseListsHoldTheTermsOfTheFirstTermField)
{
    // Two term fields, English then German; the entries have no headword,
    // as in every termbase.
    tcExportFixture f{tNoEntries()};
    tcDTD& dtd = *f.doc.GetDTD();
    tcElement* pEn = qtest::AddType(dtd, L"EnTerm", 10, NODE_NODE);
    tcAttribute* pEnTerm = qtest::AddAttr(pEn, 100, ATTR_CDATA, L"Term");
    tcElement* pDe = qtest::AddType(dtd, L"DeTerm", 11, NODE_NODE);
    tcAttribute* pDeTerm = qtest::AddAttr(pDe, 110, ATTR_CDATA, L"Term");
    f.pEntryElement->AddChildElement(pEn, CHILD_ZEROORMORE, 0);
    f.pEntryElement->AddChildElement(pDe, CHILD_ZEROORMORE, 0);
    // The order of these two calls matters: the English attribute is selected first, which makes
    // it the field that the lists use when no attribute is given.
    f.doc.FindSpecial(SPECIAL_TERM_TERM, true)->Select(pEnTerm);
    f.doc.FindSpecial(SPECIAL_TERM_TERM, true)->Select(pDeTerm);
    f.doc.FindSpecial(SPECIAL_TERM_LANGUAGE, true);
    // Adds an entry with an empty headword and one child element per pair. The pair's element also
    // decides which of the two term attributes receives the text.
    const auto fTerms = [&](std::vector<std::pair<tcElement*, const wchar_t*>> aTerms) {
        tcEntry* pEntry = f.AddEntry(f.pSection1, L"");
        for (const auto& t : aTerms)
        {
            tcNode* p = f.doc.AllocateElement(t.first, true, false);
            p->SetAttributeS(t.first == pEn ? pEnTerm : pDeTerm, t.second);
            pEntry->AddChildLast(p);
        }
    };
    // The three entries cover both languages with two English terms, English alone, and German
    // alone.
    fTerms({{pEn, L"car"}, {pEn, L"automobile"}, {pDe, L"Auto"}});
    fTerms({{pEn, L"bike"}});
    fTerms({{pDe, L"Haus"}});

    const std::string sDir = qtest::MakeTempDir("termlists");
    // The answers are used up in order. Only one section has entries, so each of the three exports
    // below takes exactly one path.
    tcScriptedSaveDialogs dialogs({qtest::W(sDir + "/words.txt"), qtest::W(sDir + "/index.txt"),
                                   qtest::W(sDir + "/german.txt")});
    EXPECT_EQ(Export_LemmaSigns(&f.doc, SExportOptions(), nullptr), 1);
    // A null attribute for the section makes the index fall back to the first term field, so its
    // file equals the headword list.
    std::vector<tcAttribute*> apNone{nullptr};
    EXPECT_EQ(Export_Index(&f.doc, SExportOptions(), &apNone), 1);
    std::vector<tcAttribute*> apGerman{pDeTerm};
    EXPECT_EQ(Export_Index(&f.doc, SExportOptions(), &apGerman), 1);
    // Both English terms of the first entry get their own line, while the entry that has only
    // "Haus" adds none.
    EXPECT_EQ(qtest::ReadFile(sDir + "/words.txt"), "automobile\nbike\ncar\n");
    EXPECT_EQ(qtest::ReadFile(sDir + "/index.txt"), "automobile\nbike\ncar\n");
    EXPECT_EQ(qtest::ReadFile(sDir + "/german.txt"), "Auto\nHaus\n");
}

TEST(ListExport, IntegerValuesSortAsNumbers)
{
    tcExportFixture f{tNoEntries()};
    // The numbers are chosen so that the two orders differ: compared as text, "10" would come
    // before "2" and "9".
    f.AddEntry(f.pSection1, L"x", 10);
    f.AddEntry(f.pSection1, L"y", 9);
    f.AddEntry(f.pSection1, L"z", 2);
    SExportOptions options;
    options.pAttrSortBy = f.pHom;
    EXPECT_EQ(tLemmaListLines(f.pSection1, options), (std::vector<std::wstring>{L"2", L"9", L"10"}));
}

TEST(ListExport, SortedRowsMatchInsertingOneByOne)
{
    // With homonym numbers, records of equal values may come in another
    // entry order (the insertion's tie rule is not an ordering), which no
    // list line shows; without them the entry order is the insertion's too.
    for (const bool bHomonyms : {true, false})
    {
        tcExportFixture f{tNoEntries()};
        // The fixed seed makes a failure repeatable, since each run draws the same sequence of
        // numbers.
        std::mt19937 rng(7);
        std::vector<tcEntry*> aEntries;
        // The words differ by case, hyphen, accent or length, and eight words over sixty entries
        // force many equal values.
        const wchar_t* asWords[] = {L"b", L"a", L"c", L"B", L"aa", L"a-b", L"\u00e1", L"ab"};
        for (int i = 0; i < 60; ++i)
        {
            tcEntry* e = f.AddEntry(f.pSection1, asWords[rng() % 8], bHomonyms ? int(rng() % 3) : 0);
            for (unsigned k = rng() % 3; k > 0; --k)
                f.AddSubentry(e, asWords[rng() % 8]);
            aEntries.push_back(e);
        }
        // This vector only borrows the records. The next one owns them through unique_ptr, so
        // their addresses stay valid while both vectors grow.
        std::vector<tcSortedEntry*> aInserted;
        std::vector<std::unique_ptr<tcSortedEntry>> aOwned;
        std::vector<tcNode*> aNodes;
        for (tcEntry* e : aEntries)
        {
            aNodes.clear();
            e->FindDescendantsOfElementType(f.pSubentryElement->GetID(), aNodes);
            // An entry without subentries still gets one record, with no value set, because the
            // null node skips SetValAttr below.
            if (aNodes.empty())
                aNodes.push_back(nullptr);
            for (tcNode* p : aNodes)
            {
                aOwned.push_back(std::make_unique<tcSortedEntry>(e));
                if (p)
                    aOwned.back()->SetValAttr(p, f.pSubHeadword);
                FindEntryInsertPosition(f.pSection1, aInserted, aOwned.back().get(), f.pSubHeadword);
            }
        }
        // The same entries sorted in one go; the result must match the list built above by single
        // insertions.
        const std::vector<tsSortedValueRow> aRows = tSortedValueRows(f.pSection1, aEntries, f.pSubHeadword);
        // The size check has to stop the test on a mismatch, because the loop uses one index for
        // both vectors.
        ASSERT_EQ(aRows.size(), aInserted.size());
        for (size_t i = 0; i < aRows.size(); ++i)
        {
            wxString sExpected;
            const bool bValue = aInserted[i]->GetVal(sExpected);
            EXPECT_EQ(aRows[i].bHasValue, bValue) << i;
            EXPECT_EQ(aRows[i].sValue, sExpected.ToStdWstring()) << i;
            if (!bHomonyms)
            {
                EXPECT_EQ(aRows[i].pRecord->pEntry, aInserted[i]->pEntry) << i;
            }
        }
    }
}

TEST(ListExportProcedure, DialogPerNonEmptySectionWithItsTitle)
{
    qtest::LoadCatalogue();
    tcThreeSections t;
    const std::string sDir = qtest::MakeTempDir("lists3");
    // Two answers suffice for three sections, as the empty one opens no dialog.
    tcScriptedSaveDialogs dialogs({qtest::W(sDir + "/1.txt"), qtest::W(sDir + "/3.txt")});
    EXPECT_EQ(Export_LemmaSigns(&t.f.doc, SExportOptions(), nullptr), 1);
    ASSERT_EQ(dialogs.m_aRequests.size(), 2u);
    EXPECT_EQ(dialogs.m_aRequests[0].sTitle, L"Choose the output file for section English (1 of 3)");
    // The number is the section's place among all sections, so the skipped empty section still
    // counts and the title says 3, not 2.
    EXPECT_EQ(dialogs.m_aRequests[1].sTitle, L"Choose the output file for section Third (3 of 3)");
    EXPECT_EQ(dialogs.m_aRequests[0].sDefaultFile, L"Dict - English.txt");
    EXPECT_EQ(dialogs.m_aRequests[0].sWildcard, L"Text files (*.txt)|*.txt");
    EXPECT_EQ(qtest::ReadFile(sDir + "/1.txt"), "apple\npear\n");
    EXPECT_EQ(qtest::ReadFile(sDir + "/3.txt"), "zebra\n");
}

TEST(ListExportProcedure, CancelAtTheSecondDialogKeepsTheFirstFile)
{
    tcThreeSections t;
    // Fills the section that is otherwise empty, so that the second dialog belongs to it and a
    // third would follow without the cancel.
    t.f.AddEntry(t.f.pSection2, L"salaam");
    const std::string sDir = qtest::MakeTempDir("listscancel");
    // An empty path plays the part of the user cancelling the dialog.
    tcScriptedSaveDialogs dialogs({qtest::W(sDir + "/1.txt"), L""});
    // The result tells the outcomes apart: 1 for done or nothing to do, 0 for cancelled, -1 when a
    // file could not be written.
    EXPECT_EQ(Export_LemmaSigns(&t.f.doc, SExportOptions(), nullptr), 0);
    // Two requests, not three: after the cancel the remaining section is not asked for.
    EXPECT_EQ(dialogs.m_aRequests.size(), 2u);
    EXPECT_EQ(qtest::ReadFile(sDir + "/1.txt"), "apple\npear\n");
}

TEST(ListExportProcedure, ProposedNameHasNoPathCharacters)
{
    tcThreeSections t;
    t.f.pRoot->SetAttributeSByID(1, L"A/B");
    t.f.pSection1->SetAttributeSByID(1, L"C:D");
    tcScriptedSaveDialogs dialogs({L""});
    EXPECT_EQ(Export_LemmaSigns(&t.f.doc, SExportOptions(), nullptr), 0);
    ASSERT_EQ(dialogs.m_aRequests.size(), 1u);
    // The slash and the colon each become an underscore, while the separator between the two names
    // stays as it is.
    EXPECT_EQ(dialogs.m_aRequests[0].sDefaultFile, L"A_B - C_D.txt");
}

TEST(ListExportProcedure, NothingToDo)
{
    qtest::LoadCatalogue();
    tcExportFixture f{tNoEntries()};
    {
        tcScriptedSaveDialogs dialogs({});
        EXPECT_EQ(Export_LemmaSigns(&f.doc, SExportOptions(), nullptr), 1);
        EXPECT_TRUE(dialogs.m_aRequests.empty());
        // The recorded message joins two parts with a bar, and here both parts have the same
        // wording.
        EXPECT_EQ(dialogs.m_asMessages,
                  (std::vector<std::wstring>{L"There is nothing to do.|There is nothing to do."}));
    }
    {
        tcScriptedSaveDialogs dialogs({});
        // With user interaction off, the same empty document must give neither a message box nor a
        // "MSG:" line on standard output, and still return 1.
        tPromptSetNoUserInteraction(true);
        testing::internal::CaptureStdout();
        EXPECT_EQ(Export_Index(&f.doc, SExportOptions(), nullptr), 1);
        const std::string sLog = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(dialogs.m_asMessages.empty());
        EXPECT_EQ(sLog.find("MSG:"), std::string::npos) << sLog;
    }
}

TEST(ListExportProcedure, IndexTakesEachSectionsAttribute)
{
    tcThreeSections t;
    t.f.AddSubentry(t.f.Find(t.f.pSection1, L"pear"), L"pip");
    t.f.AddSubentry(t.f.Find(t.f.pSection1, L"apple"), L"pip");
    t.f.AddSubentry(t.f.Find(t.f.pSection1, L"apple"), L"core");
    const std::string sDir = qtest::MakeTempDir("index");
    tcScriptedSaveDialogs dialogs({qtest::W(sDir + "/1.txt"), qtest::W(sDir + "/3.txt")});
    // Section 3 has no entry in the vector: its headwords are listed.
    std::vector<tcAttribute*> apSortBy{t.f.pSubHeadword, nullptr};
    EXPECT_EQ(Export_Index(&t.f.doc, SExportOptions(), &apSortBy), 1);
    // "pip" occurs under both pear and apple and is listed twice: the index does not merge equal
    // values.
    EXPECT_EQ(qtest::ReadFile(sDir + "/1.txt"), "core\npip\npip\n");
    EXPECT_EQ(qtest::ReadFile(sDir + "/3.txt"), "zebra\n");
}

TEST(ListExportProcedure, UnwritableFileIsReportedAndTheOthersStillWritten)
{
    tcThreeSections t;
    const std::string sDir = qtest::MakeTempDir("listsfail");
    // The directory "missing" is never created, so this file cannot be opened for writing.
    const std::string sBad = sDir + "/missing/1.txt";
    tcScriptedSaveDialogs dialogs({qtest::W(sBad), qtest::W(sDir + "/3.txt")});
    int nResult = 0;
    // VisibleWarnings returns the warnings, so the export's own result leaves the lambda through
    // the captured variable.
    const auto asWarnings =
        qtest::VisibleWarnings([&] { nResult = Export_LemmaSigns(&t.f.doc, SExportOptions(), nullptr); });
    EXPECT_EQ(nResult, -1);
    ASSERT_EQ(asWarnings.size(), 1u);
    EXPECT_NE(asWarnings[0].find(sBad), std::string::npos) << asWarnings[0];
    EXPECT_EQ(qtest::ReadFile(sDir + "/3.txt"), "zebra\n");
    // A cancel after a failed file does not hide the failure.
    tcScriptedSaveDialogs again({qtest::W(sBad), L""});
    qtest::VisibleWarnings([&] { nResult = Export_LemmaSigns(&t.f.doc, SExportOptions(), nullptr); });
    EXPECT_EQ(nResult, -1);
}
