// The value, character and child-value pages of a small document with
// awkward texts, byte for byte against pages kept beside this file, and the
// page escaper and the display order of count tables against their plain
// definitions.
#include "../../support/vkEnglishCatalogue.h"
#include "vkStatsTestDoc.h"

#include "foundation/vkProgressDialog.h"
#include "foundation/vkUtils.h"
#include "languages/vkUnicode.h"
#include "model/vkValueHelpers.h"
#include "statistics/vkStatsClick.h"
#include "statistics/vkStatsDetails.h"
#include "statistics/vkStatsTally.h"
#include "statistics/vkStatsView.h"

#include <wx/filename.h>
#include <wx/string.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

namespace qpagebytes
{
using namespace qstatstest;

// Only reports that no update is due.
struct tcSilentProgress : tcProgress
{
    void Init(const std::wstring&, const std::wstring&, unsigned, unsigned) override {}
};

// Texts that tell the escaper and the orders apart: blanks in runs, the
// escaped characters, characters of every UTF-8 length, a no-break space,
// long shared beginnings, prefixes of each other and the empty text.
const std::vector<std::wstring>& AwkwardTexts()
{
    static const std::vector<std::wstring> a = {
        L"",          L" ",           L"  ",          L"a  b   c",     L"&amp;<b>",       L"x>y",
        L"\u00E9t\u00E9", L"\u00A0nb",   L"\u4E2D\u6587", L"\U0001F600!",   L"abcdefgh",      L"abcdefgh1",
        L"abcdefg",   L"abcdef",      L"abcdefghij",  L"abcdefghik",   L"ABCDEFGHIJ",     L"zz",
        L"z",         L"\U0010FFFF",  L"\uFFFF",      L"\u007F\u0080", L"\u07FF\u0800",   L"tab\there",
    };
    return a;
}

std::string Page(tcStatsDoc& t)
{
    tcSilentProgress quiet;
    std::string s;
    tStatsAppendAllValues(&t.d.doc, s, &quiet);
    tStatsAppendAllCharacters(&t.d.doc, s, &quiet);
    tcDTD* pDTD = t.d.doc.GetDTD();
    struct
    {
        int nSide, nSteps;
        bool bTags, bBetween;
    } aVariants[] = {{0, 1, false, false}, {-1, 1, false, false}, {1, 1, false, false}, {0, 1, false, true},
                     {1, 2, true, false},  {-1, 2, true, false},  {0, 1, true, true}};
    for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
        if (tcElement* e = pDTD->GetElement(static_cast<int>(i)))
            for (const auto& v : aVariants)
                statsSCV(false, &t.d.doc, e, s, v.nSide, v.bTags, L"", v.nSteps, v.bBetween, &quiet);
    tcTextCountList lemma;
    statsGAV(&t.d.doc, 0, 1, 0, t.pEntryType, t.pEntryType->FindAttributeByID(1), &lemma, &quiet);
    for (const tsTextCount& r : tSortedTextCounts(lemma))
        s += std::to_string(r.nCount) + ":" + tStatsText8(r.sText.c_str()) + "\n";
    return s;
}

// Entries whose headwords, parts of speech and tags repeat unevenly, with
// senses and texts under them; no text stands before an element, so that
// no copy link (which carries this run's token) is written.
void Fill(tcStatsDoc& t)
{
    const std::vector<std::wstring>& a = AwkwardTexts();
    std::mt19937 rng(7);
    for (int i = 0; i < 60; ++i)
    {
        const std::wstring& sLemma = a[rng() % a.size()];
        tcEntry* e = t.Entry(i % 2 ? t.pFrench : t.pEnglish, sLemma.c_str());
        if (rng() % 3)
            e->SetAttributeS(t.pPOS, a[rng() % a.size()].c_str());
        for (unsigned k = rng() % 3; k > 0; --k)
            e->AddAttributeListID(t.pTags, 1 + rng() % 2);
        for (unsigned k = rng() % 3; k > 0; --k)
        {
            tcNode* pSense = t.Child(e, 5);
            if (rng() % 2)
                t.Text(pSense, a[rng() % a.size()].c_str());
        }
        if (rng() % 2)
            t.Text(e, a[rng() % a.size()].c_str());
    }
}

std::string Kept(const std::string& sName)
{
    const wxString sPath = wxFileName(wxString::FromUTF8(__FILE__)).GetPath() + "/data/" + sName;
    std::ifstream in(sPath.ToStdString(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class StatsPageBytes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qtest::LoadEnglishCatalogueOnce();
        if (g_UnicodeDB.GetNumChars() == 0)
            g_UnicodeDB.LoadUnicodeDB(wxString::FromUTF8(QUARN_BIN_DIR "/CharacterDatabase").ToStdWstring());
    }
};

TEST_F(StatsPageBytes, ValueCharacterAndChildValuePagesKeepTheirBytes)
{
    tcStatsDoc t;
    Fill(t);
    const std::string s = Page(t);
    const std::string sKept = Kept("StatsPageBytes.html");
    if (s != sKept)
    {
        // Beside the test program, to be looked at after the run.
        const std::string sOut = QUARN_BIN_DIR "/StatsPageBytes.actual.html";
        std::ofstream(sOut, std::ios::binary) << s;
        size_t n = 0;
        while (n < s.size() && n < sKept.size() && s[n] == sKept[n])
            ++n;
        FAIL() << "the page differs from byte " << n << " on; written to " << sOut;
    }
}

TEST_F(StatsPageBytes, ChildValuesFromNodesGatheredOnceAreThoseOfTheirOwnWalk)
{
    tcStatsDoc t;
    Fill(t);
    tcSilentProgress quiet;
    tcDTD* pDTD = t.d.doc.GetDTD();
    for (bool bFiltered : {false, true})
    {
        const tcStatsSubjects all(&t.d.doc, bFiltered);
        // Gathered for another type, or with the other filter setting: the
        // table walks for itself.
        const tcStatsSubjects other(&t.d.doc, !bFiltered, t.pEntryType);
        for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
        {
            tcElement* e = pDTD->GetElement(static_cast<int>(i));
            if (!e)
                continue;
            const tcStatsSubjects only(&t.d.doc, bFiltered, e);
            for (int nSide : {-1, 0, 1})
                for (bool bBetween : {false, true})
                {
                    std::string sOwn, sAll, sOnly, sOther;
                    statsSCV(bFiltered, &t.d.doc, e, sOwn, nSide, true, L"", 2, bBetween, &quiet);
                    statsSCV(bFiltered, &t.d.doc, e, sAll, nSide, true, L"", 2, bBetween, &quiet, &all);
                    statsSCV(bFiltered, &t.d.doc, e, sOnly, nSide, true, L"", 2, bBetween, &quiet, &only);
                    statsSCV(bFiltered, &t.d.doc, e, sOther, nSide, true, L"", 2, bBetween, &quiet, &other);
                    EXPECT_EQ(sAll, sOwn) << bFiltered << " " << e->GetID() << " " << nSide << bBetween;
                    EXPECT_EQ(sOnly, sOwn) << bFiltered << " " << e->GetID() << " " << nSide << bBetween;
                    EXPECT_EQ(sOther, sOwn) << bFiltered << " " << e->GetID() << " " << nSide << bBetween;
                }
        }
        EXPECT_EQ(all.Entries(), bFiltered ? 60u : 0u);
        EXPECT_EQ(all.Passing(), bFiltered ? 60u : 0u);
    }
}

TEST_F(StatsPageBytes, EscaperWritesWhatTheWideEscaperAndTheEncoderWrite)
{
    std::vector<std::wstring> a = AwkwardTexts();
    for (const wchar_t* s : {L"a\0b", L"< >  &"})
        a.push_back(s);
    a.push_back(std::wstring(L"ok") + wchar_t(0x110000));
    a.push_back(std::wstring(L"ok") + wchar_t(-1));
    a.push_back(std::wstring(L"cut\0after", 9) + wchar_t(0x110000));
    a.push_back(std::wstring(5000, L'<') + std::wstring(3000, L' ') + L"\u00E9");
    for (const std::wstring& s : a)
    {
        const std::string sPlain = tToUTF8(tEscapeHTMLChars(s.c_str()));
        std::string sOut = "x";
        tStatsAppendText8(sOut, s.data(), s.size());
        EXPECT_EQ(sOut, "x" + sPlain) << tToUTF8(s);
        EXPECT_EQ(tStatsText8(s.c_str()), sPlain);
    }
}

TEST_F(StatsPageBytes, TallyOrdersAsTheCountListAndItsDisplayOrder)
{
    std::vector<std::wstring> aTexts = AwkwardTexts();
    for (const wchar_t* s : {L"abcdef\u00E9", L"abcdefz", L"abcde", L"\U0001F600", L"\U0001F600\U0001F600"})
        aTexts.push_back(s);
    std::mt19937 rng(3);
    for (int pass = 0; pass < 4; ++pass)
    {
        // The second pass holds a character outside Unicode: whole texts are
        // compared then. The last two give every text the same beginning,
        // longer than the sort keys, once with that character.
        if (pass == 1)
            aTexts.push_back(std::wstring(L"ab") + wchar_t(0x7FFFFFFF));
        if (pass == 2)
        {
            aTexts.pop_back();
            for (std::wstring& s : aTexts)
                s = L"<Sense\u00A0a=\"x\">" + s;
        }
        if (pass == 3)
            aTexts.push_back(std::wstring(L"<Sense\u00A0a=\"x\">ab") + wchar_t(0x7FFFFFFF));
        tcTextTally tally;
        tcTextCountList list;
        std::vector<tcTextTally::tsRow> aAdded;
        for (int i = 0; i < 400; ++i)
        {
            const std::wstring& s = aTexts[rng() % aTexts.size()];
            aAdded.push_back({s.data(), s.size(), 1});
            tAddTextCount(list, s);
            if (i % 2)
                tally.Add(s.data(), s.size());
            else
                tally.Add(std::wstring(s));
        }
        ASSERT_EQ(tally.size(), list.size());
        std::vector<tsTextCount> aByText, aByCount;
        for (const tcTextTally::tsRow& r : tally.ByText())
            aByText.push_back({std::wstring(r.pText, r.nLength), r.nCount});
        for (const tcTextTally::tsRow& r : tally.ByCount())
            aByCount.push_back({std::wstring(r.pText, r.nLength), r.nCount});
        const std::vector<tsTextCount> aRecords = list.Records();
        const std::vector<tsTextCount> aSorted = tSortedTextCounts(list);
        ASSERT_EQ(aByText.size(), aRecords.size());
        for (size_t i = 0; i < aRecords.size(); ++i)
        {
            EXPECT_EQ(aByText[i].sText, aRecords[i].sText) << pass << " " << i;
            EXPECT_EQ(aByText[i].nCount, aRecords[i].nCount) << pass << " " << i;
            EXPECT_EQ(aByCount[i].sText, aSorted[i].sText) << pass << " " << i;
            EXPECT_EQ(aByCount[i].nCount, aSorted[i].nCount) << pass << " " << i;
        }
        // Added to a list that already holds texts, counts add up.
        tcTextCountList twice;
        tally.AddTo(twice);
        tally.AddTo(twice);
        for (const tsTextCount& r : aRecords)
            EXPECT_EQ(twice.Count(r.sText), 2 * r.nCount);
        // Single additions counted by one sort give the same list.
        tcTextCountList sorted;
        std::vector<tcTextTally::tsRow> aCopy = aAdded;
        tStatsAddRows(aCopy, sorted);
        EXPECT_EQ(sorted.m_Counts, list.m_Counts) << pass;
        tStatsAddRows(aAdded, sorted);
        for (const tsTextCount& r : aRecords)
            EXPECT_EQ(sorted.Count(r.sText), 2 * r.nCount);
    }
}
} // namespace qpagebytes
