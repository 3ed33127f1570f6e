// What each row of the entry list shows: value, homonym number, markers,
// direction, the termbase's term column and pointer, and the length cap.
#include "section/vkEntryRows.h"

#include "vkExportFixture.h"
#include "vkTestSchema.h"

#include "export/vkSortedEntry.h"
#include "io/vkIO.h"
#include "model/vkSpecialType.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <set>
#include <string>
#include <vector>

using qtest::AddAttr;
using qtest::AddType;
using qtest::tcExportFixture;

namespace
{
// A data source that has only some entries at hand.
class tcPartialIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return "partial.test"; }
    // Only the ID set decides the answer, and it is consulted on each call, so a test can change
    // an entry's availability between two row texts.
    bool IsEntryAvailable(unsigned nID) override { return !m_setMissing.count(nID); }
    std::set<unsigned> m_setMissing;
};

// Owns the rows that a test makes with new, and frees them even when an assertion ends the test
// early. Declare it after the fixture: locals are destroyed in reverse order, so the rows then go
// before the entries they refer to. Pass it by reference, as a copy would delete the same rows
// again.
struct tsRowsOwner
{
    std::vector<tcSortedEntry*> apRows;
    ~tsRowsOwner() { tDeleteEntryRows(apRows); }
    // An entry row of the entry.
    void AddEntry(tcEntry* pEntry, tcAttribute* pLemma)
    {
        auto* p = new tcSortedEntry(pEntry);
        p->SetValAttr(pEntry, pLemma);
        apRows.push_back(p);
    }
    // A row for a value inside the entry: the entry stays the row's record, while the node and
    // attribute name the text to show.
    void AddValue(tcEntry* pEntry, tcNode* pNode, tcAttribute* pAttr)
    {
        auto* p = new tcSortedEntry(pEntry);
        p->SetValAttr(pNode, pAttr);
        apRows.push_back(p);
    }
};

// Column 0 is the value with its markers, column 1 the termbase's terms.
std::wstring Text(tsRowsOwner& rows, long nRow, const tsEntryRowState& state, long nColumn = 0)
{
    return tEntryRowText(rows.apRows, nRow, nColumn, state).ToStdWstring();
}
}

TEST(EntryRowsText, ValueHomonymNumberAndDirection)
{
    tcExportFixture f;
    tcAttribute* pLabel = AddAttr(f.pSenseElement, 72, ATTR_CDATA, L"Label");
    tcEntry* pBank1 = f.Find(f.pSection1, L"bank", 1);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tsRowsOwner rows;
    // An empty value shows as a pair of quotes instead of a blank, and the entry's homonym number
    // still follows it.
    rows.AddValue(pBank1, pBank1->GetChild(0), pLabel);  // empty label
    rows.AddEntry(pBank1, f.pLemma);
    rows.AddEntry(pApple, f.pLemma);
    tsEntryRowState ltr;
    tsEntryRowState rtl;
    // U+202E opens a right-to-left override and U+202C closes it. The number sits in a nested
    // U+202D left-to-right override so that "[1]" keeps its order, which is why the bank row ends
    // in two closing characters and the apple row in one.
    rtl.bRightToLeft = true;
    struct
    {
        long nRow;
        const tsEntryRowState* pState;
        std::wstring sExpected;
    } aCases[] = {
        {0, &ltr, L"\"\" [1]"},
        {1, &ltr, L"bank [1]"},
        {2, &ltr, L"apple"},
        {1, &rtl, L"\u202Ebank \u202D[1]\u202C\u202C"},
        {2, &rtl, L"\u202Eapple\u202C"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(Text(rows, c.nRow, *c.pState), c.sExpected) << c.nRow;
    // Three rows were added, so 3 is the first index past the end; it and a negative index give a
    // placeholder text.
    EXPECT_EQ(Text(rows, 3, ltr), L"(?)");
    EXPECT_EQ(Text(rows, -1, ltr), L"(?)");
}

TEST(EntryRowsText, MarkersFollowTheEntryState)
{
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcEntry* pCherry = f.Find(f.pSection1, L"cherry");
    tsRowsOwner rows;
    rows.AddEntry(pApple, f.pLemma);
    rows.AddEntry(pCherry, f.pLemma);
    std::vector<unsigned> anTagged{pApple->GetID()};
    std::set<unsigned> setOut{pApple->GetID()};
    tsEntryRowState state;
    EXPECT_EQ(Text(rows, 0, state), L"apple");
    EXPECT_FALSE(tEntryRowIsChanged(rows.apRows, 0));
    pApple->SetChanged(true, false);
    // The state holds only the address of the vector, so the vector must outlive each use of the
    // state.
    state.pTagged = &anTagged;
    EXPECT_EQ(Text(rows, 0, state), L"apple   * \U0001F3F7\uFE0F");
    EXPECT_TRUE(tEntryRowIsChanged(rows.apRows, 0));
    EXPECT_FALSE(tEntryRowIsChanged(rows.apRows, 1));
    state.pCheckedOut = &setOut;
    state.fnHasSnapshot = [&](unsigned n) { return n == pApple->GetID(); };
    // The markers have a fixed order: changed, tagged, checked out, snapshot.
    EXPECT_EQ(Text(rows, 0, state), L"apple   * \U0001F3F7\uFE0F \U0001F513 \U0001F4F7");
    pApple->SetChanged(false, false);
    // Three spaces lead in the marker group and stay when the star goes; with the space before the
    // tag that makes four.
    EXPECT_EQ(Text(rows, 0, state), L"apple    \U0001F3F7\uFE0F \U0001F513 \U0001F4F7");
    // None of the conditions holds for this entry, so the lead-in spaces are left out too.
    EXPECT_EQ(Text(rows, 1, state), L"cherry");
}

TEST(EntryRowsText, NotLoadedMarkOnlyForOldEntriesOfAnIO)
{
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcEntry* pCherry = f.Find(f.pSection1, L"cherry");
    tsRowsOwner rows;
    rows.AddEntry(pApple, f.pLemma);
    rows.AddEntry(pCherry, f.pLemma);
    tcPartialIO io;
    // Both entries are missing, so the new flag alone makes their rows differ.
    io.m_setMissing = {pApple->GetID(), pCherry->GetID()};
    pCherry->SetNew(true, false);
    tsEntryRowState state;
    EXPECT_EQ(Text(rows, 0, state), L"apple") << "no IO, no mark";
    state.pIO = &io;
    EXPECT_EQ(Text(rows, 0, state), L"apple \u00B7");
    EXPECT_EQ(Text(rows, 1, state), L"cherry") << "a new entry is never marked";
    io.m_setMissing.clear();
    EXPECT_EQ(Text(rows, 0, state), L"apple");
}

TEST(EntryRowsText, LongValueIsCut)
{
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    pApple->SetLemmaSign(std::wstring(2000, L'x').c_str());
    tsRowsOwner rows;
    rows.AddEntry(pApple, f.pLemma);
    // The cut keeps the first 1500 characters and adds no ellipsis.
    EXPECT_EQ(Text(rows, 0, tsEntryRowState()), std::wstring(1500, L'x'));
}

TEST(EntryRowsText, NonEntryRecordNamesTheNode)
{
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tsRowsOwner rows;
    rows.apRows.push_back(new tcSortedEntry(reinterpret_cast<tcEntry*>(pApple->GetChild(0))));
    EXPECT_EQ(Text(rows, 0, tsEntryRowState()), L"-node Sense");
}

// A document whose title is the preset title gets the preset's suffix after
// each row: form 0 only after headwords ending in ":", form 1 always.
TEST(EntryRowsText, TitlePresetAppendsItsQueryResults)
{
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcEntry* pSee = f.AddEntry(f.pSection1, L"see:", 0, L"verb");
    f.AddSense(pSee, L"look");
    tsRowsOwner rows;
    rows.AddEntry(pApple, f.pLemma);
    rows.AddEntry(pSee, f.pLemma);
    // Form -1 adds nothing. Form 0 shows the first query that finds something: "look" from the
    // sense, or "verb" from the second query when the first has no match. Form 1 joins both
    // results without a separator, so "noun" and "a round fruit" give "(nouna round fruit)", and
    // it keeps the parentheses when both are empty.
    struct
    {
        int nForm;
        std::wstring sQuery1;
        std::wstring sQuery2;
        std::wstring sApple;
        std::wstring sSee;
    } aCases[] = {
        {-1, L"Sense/text()", L"@POS", L"apple", L"see:"},
        {0, L"Sense/text()", L"@POS", L"apple", L"see:  look"},
        {0, L"Missing/text()", L"@POS", L"apple", L"see:  verb"},
        {0, L"Missing/text()", L"", L"apple", L"see:"},
        {1, L"@POS", L"Sense/text()", L"apple     (nouna round fruit)", L"see:     (verblook)"},
        {1, L"Missing/text()", L"", L"apple     ()", L"see:     ()"},
    };
    for (const auto& c : aCases)
    {
        tsEntryRowState state;
        state.nPresetForm = c.nForm;
        state.asPresetQueries[0] = c.sQuery1;
        state.asPresetQueries[1] = c.sQuery2;
        EXPECT_EQ(Text(rows, 0, state), c.sApple) << c.nForm << " " << c.sQuery1;
        EXPECT_EQ(Text(rows, 1, state), c.sSee) << c.nForm << " " << c.sQuery1;
    }
    // The suffix stands inside the right-to-left wrap, after the markers.
    tsEntryRowState rtl;
    rtl.bRightToLeft = true;
    rtl.nPresetForm = 0;
    rtl.asPresetQueries[0] = L"Sense/text()";
    pSee->SetChanged(true, false);
    EXPECT_EQ(Text(rows, 1, rtl), L"\u202Esee:   *  look\u202C");
}

// A termbase: two term types whose "Term" attributes both play the term
// role; the entry's first TermA node is its main term.
TEST(EntryRowsText, TermColumnAndSecondaryTermPointer)
{
    tcExportFixture f;
    tcElement* pTermA = AddType(*f.doc.GetDTD(), L"TermA", 50, NODE_NODE);
    tcAttribute* pA = AddAttr(pTermA, 51, ATTR_CDATA, L"Term");
    tcElement* pTermB = AddType(*f.doc.GetDTD(), L"TermB", 52, NODE_NODE);
    tcAttribute* pB = AddAttr(pTermB, 53, ATTR_CDATA, L"Term");
    f.pEntryElement->AddChildElement(pTermA, CHILD_ZEROORMORE, 0);
    f.pEntryElement->AddChildElement(pTermB, CHILD_ZEROORMORE, 0);
    f.doc.FindSpecial(SPECIAL_TERM_TERM, true)->Select(pA);
    f.doc.FindSpecial(SPECIAL_TERM_TERM, true)->Select(pB);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    // Appends the node as the entry's last child, so the order of the calls is the order of the
    // terms: a, b, a2.
    auto fAdd = [&](tcElement* pType, tcAttribute* pAttr, const wchar_t* s) {
        tcNode* p = f.doc.AllocateElement(pType, true, false);
        p->SetAttributeS(pAttr, s);
        pApple->AddChildLast(p);
        return p;
    };
    tcNode* pMain = fAdd(pTermA, pA, L"a");
    fAdd(pTermB, pB, L"b");
    tcNode* pSecond = fAdd(pTermA, pA, L"a2");

    tsRowsOwner rows;
    rows.AddEntry(pApple, f.pLemma);
    rows.AddValue(pApple, pMain, pA);
    rows.AddValue(pApple, pSecond, pA);
    tsEntryRowState state;
    state.pDoc = &f.doc;
    EXPECT_EQ(Text(rows, 0, state, 1), L"") << "not a termbase";
    state.bTermbase = true;
    // Each term type contributes its first term only, so a2 is not listed.
    EXPECT_EQ(Text(rows, 0, state, 1), L"[a, b]");
    EXPECT_EQ(Text(rows, 1, state, 1), L"[a, b]") << "no index-by attribute";
    state.pIndexBy = pA;
    EXPECT_EQ(Text(rows, 0, state, 1), L"[a, b]") << "the entry row is not listed by the index-by attribute";
    // This row is listed by the index-by attribute and already shows "a" in column 0, so that
    // type's term drops out of column 1.
    EXPECT_EQ(Text(rows, 1, state, 1), L"[b]");
    EXPECT_EQ(Text(rows, 1, state), L"a");
    // A further node of the same type points to the main term; the main term's own row has no
    // pointer.
    EXPECT_EQ(Text(rows, 2, state), L"a2 => a");
    tcPartialIO io;
    io.m_setMissing = {pApple->GetID()};
    state.pIO = &io;
    // The terms of an entry that is not at hand are replaced by dots.
    EXPECT_EQ(Text(rows, 1, state, 1), L"...");
    // With the IO still set, the dots would hide the long term that the length check needs.
    state.pIO = nullptr;
    pMain->SetAttributeS(pA, std::wstring(2000, L'y').c_str());
    state.pIndexBy = nullptr;
    // The cap covers the whole column text, opening bracket included.
    EXPECT_EQ(Text(rows, 0, state, 1).size(), 1500u);
}
