/*
 * Checks what the exporter writes for a single attribute: its text, the frame of generator calls
 * around it, its numbering and its links. tcAttrCase builds a schema with one extra attribute, its
 * style and an entry. Its Write method runs the exporter against a recording generator and hands
 * back the text and, on request, the list of calls. Tests set the value and the style texts first
 * and call Write afterwards. Those that need the fixture's own attributes or several entries build
 * a tcExportFixture and a tcWalkRun themselves.
 */
#include "export/vkExportFormatted.h"
#include "export/vkOutputGenerator.h"
#include "foundation/vkProperties.h"
#include "foundation/vkUtils.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkOrder.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkLuaCurrent.h"
#include "vkTestSchema.h"
#include "vkWalkTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qtest;

namespace
{
// Puts a bar after each call, so a failed expectation can print the whole recording on one line.
std::string Joined(const std::vector<std::wstring>& a)
{
    std::wstring s;
    for (const auto& c : a)
        s += c + L"|";
    return tToUTF8(s);
}

// One attribute of a new entry "x", written on its own.
struct tcAttrCase
{
    // Declared first because the constructor builds the attribute, style and entry out of it; the
    // raw pointers below refer to objects handed to this fixture.
    tcExportFixture f;
    tcAttribute* pAttr = nullptr;
    tcStyleAttribute* pStyle = nullptr;
    tcEntry* pEntry = nullptr;

    tcAttrCase(teType eType, teDefaultType eKind, unsigned nFlags = 0, tcAttrList* pList = nullptr)
    {
        // The attribute has ID 40 on the entry element, which is the number the click-to-select
        // pairs in LinkRules refer to.
        pAttr = AddAttr(f.pEntryElement, 40, eType, L"A", eKind, nullptr, pList ? pList : nullptr, nFlags);
        pStyle = new tcStyleAttribute;
        pStyle->pElement = f.pEntryElement;
        pStyle->pAttribute = pAttr;
        // pStyle stays reachable after AddStyle, so a test can still set texts, numbering or cell
        // flags on it before it calls Write.
        f.pStyles->AddStyle(pStyle);
        pEntry = f.AddEntry(f.pSection1, L"x");
    }
    // The text the attribute writes, and the calls.
    std::wstring Write(const std::function<void(SExportOptions&)>& fOptions = nullptr, int nPos = 1,
                       int nCount = 1, std::vector<std::wstring>* pCalls = nullptr)
    {
        // A fresh run for each call keeps the text and calls of an earlier Write out of the
        // result.
        tcWalkRun run(f);
        if (fOptions)
            fOptions(run.options);
        // Options are changed before Apply, because WriteAttribute is called directly on the
        // exporter here and not through run.Entry.
        run.Apply();
        run.e.WriteAttribute(pEntry, pAttr, nPos, nCount);
        if (pCalls)
            *pCalls = run.g.m_asCalls;
        return run.Text();
    }
};

// Builds a list with the items a, b and c and adds it to the fixture's DTD. The item IDs are
// appended to aIDs in that order, so with an empty vector aIDs[0] is the ID of "a". An entry's
// list value is stored as such an ID, not as the item's text.
tcAttrList* NewList(tcExportFixture& f, std::vector<unsigned>& aIDs)
{
    tcDTD& dtd = *f.doc.GetDTD();
    auto* pList = new tcAttrList(L"Letters");
    pList->SetID(dtd.AssignListID());
    for (const wchar_t* s : {L"a", L"b", L"c"})
    {
        // List and items draw their IDs from the same counter, so the list's own ID is taken
        // before those of its items.
        aIDs.push_back(dtd.AssignListID());
        pList->AddListItem(static_cast<int>(aIDs.back()), s, true);
    }
    dtd.AddAttrListLoad(pList);
    return pList;
}
}

TEST(AttributeOutput, DisplayTextByTypeAndKind)
{
    struct tsRow
    {
        const char* sName;
        teType eType;
        teDefaultType eKind;
        std::function<void(tcAttrCase&)> fValue;
        std::function<void(SExportOptions&)> fOptions;
        std::wstring sExpected;
    };
    // These two helpers return a setter instead of setting the value, since the entry of a row
    // does not exist until the loop builds its tcAttrCase.
    auto text = [](const wchar_t* s) { return [s](tcAttrCase& c) { c.pEntry->SetAttributeS(c.pAttr, s); }; };
    auto number = [](int n) { return [n](tcAttrCase& c) { c.pEntry->SetAttributeI(c.pAttr, n); }; };
    // Dates and user numbers stay hidden until an option asks for them. User 7 does not exist in
    // the fixture, so with user names on the bare number is written. A 0 counts as no value, both
    // for a plain integer and for a user, even with user names on.
    const std::vector<tsRow> rows = {
        {"plain text", ATTR_CDATA, ATTRDEF_IMPLIED, text(L"hello"), nullptr, L"hello"},
        {"creation date hidden", ATTR_CDATA, ATTRDEF_DATECREATED, text(L"2024-01-02 03:04:05"), nullptr, L""},
        {"creation date with time stamps", ATTR_CDATA, ATTRDEF_DATECREATED, text(L"2024-01-02 03:04:05"),
         [](SExportOptions& o) { o.bTimestamps = true; }, L"2024-01-02 03:04:05"},
        {"change date with show all", ATTR_CDATA, ATTRDEF_DATECHANGED, text(L"2024-01-02 03:04:05"),
         [](SExportOptions& o) { o.bShowAll = true; }, L"2024-01-02 03:04:05"},
        {"integer 0", ATTR_NDATA, ATTRDEF_IMPLIED, number(0), nullptr, L""},
        {"unknown user with user names", ATTR_NDATA, ATTRDEF_USERCREATED, number(7),
         [](SExportOptions& o) { o.bUsernames = true; }, L"7"},
        {"unknown user without user names", ATTR_NDATA, ATTRDEF_USERCHANGED, number(7), nullptr, L""},
        {"user 0", ATTR_NDATA, ATTRDEF_USERCREATED, number(0), [](SExportOptions& o) { o.bUsernames = true; }, L""},
    };
    for (const tsRow& r : rows)
    {
        tcAttrCase c(r.eType, r.eKind);
        r.fValue(c);
        std::vector<std::wstring> calls;
        EXPECT_EQ(c.Write(r.fOptions, 1, 1, &calls), r.sExpected) << r.sName;
        // An empty text alone would not prove much: a paragraph or style could still have been
        // opened around nothing. The recording must be empty too.
        if (r.sExpected.empty())
        {
            EXPECT_TRUE(calls.empty()) << r.sName << ": no frame for an empty value";
        }
    }
}

TEST(AttributeOutput, MultiValueListCarriesItsGroupTexts)
{
    // With three values the group texts apply and give "(a, b, c)". A single value is no group, so
    // it comes out as "a" without brackets.
    for (int nItems : {3, 1})
    {
        tcAttrCase c(ATTR_LISTN, ATTRDEF_IMPLIED);
        std::vector<unsigned> aCaseIDs;
        // The list needs the DTD inside the case's fixture, so it can't be passed to the
        // constructor and is attached to the attribute afterwards.
        tcAttrList* pCaseList = NewList(c.f, aCaseIDs);
        c.pAttr->SetList(pCaseList);
        tcEntry* e = c.f.AddEntry(c.f.pSection1, L"y");
        // Write uses pEntry, so from here on it writes "y" and not the "x" of the constructor.
        c.pEntry = e;
        for (int i = 0; i < nItems; ++i)
            e->AddAttributeListID(c.pAttr, aCaseIDs[static_cast<size_t>(i)]);
        c.pStyle->sBeforeG = L"(";
        c.pStyle->sBetween = L", ";
        c.pStyle->sAfterG = L")";
        EXPECT_EQ(c.Write(), nItems == 3 ? L"(a, b, c)" : L"a");
        // The group counters are globals that outlast the run; they must be back at 0 or the next
        // output would seem to be inside a group.
        EXPECT_EQ(gCurrentGroupItemIndex, 0);
        EXPECT_EQ(gCurrentGroupItemCount, 0);
    }
}

TEST(AttributeOutput, HomonymAndAutomaticNumbersFollowTheStylesNumbering)
{
    tcExportFixture f;
    auto* pStyle = new tcStyleAttribute;
    pStyle->pElement = f.pEntryElement;
    pStyle->pAttribute = f.pHom;
    f.pStyles->AddStyle(pStyle);
    f.AddEntry(f.pSection1, L"pear", 1, L"noun");
    tcEntry* pPear2 = f.AddEntry(f.pSection1, L"pear", 2, L"noun");
    // Takes the style as it is at the time of the call, so the same entry can be written before
    // and after the numbering changes.
    auto write = [&](tcEntry* e) {
        tcWalkRun run(f);
        run.e.WriteAttribute(e, f.pHom, 1, 1);
        return run.Text();
    };
    // bank 2 is a masked verb, so bank 1 stands alone and shows no number.
    EXPECT_EQ(write(f.Find(f.pSection1, L"bank", 1)), L"");
    EXPECT_EQ(write(pPear2), L"2");
    // The number itself stays 2; the style's automatic number just changes its form, from "2" to
    // "ii".
    pStyle->aAutoNumber.push_back(tcAutoNumber{AUTONUMBER_ROMANL, true, false, false});
    EXPECT_EQ(write(pPear2), L"ii");
    // A number format does not create a number: apple shows none without a format and none with
    // one.
    EXPECT_EQ(write(f.Find(f.pSection1, L"apple")), L"");

    // An automatic number is the position the walk counted.
    tcAttrCase c(ATTR_NDATA, ATTRDEF_AUTONUMBER);
    c.pStyle->aAutoNumber.push_back(tcAutoNumber{AUTONUMBER_ROMANL, true, false, false});
    // Position 2 of 3 gives "ii", although no value was ever set on the entry.
    EXPECT_EQ(c.Write(nullptr, 2, 3), L"ii");
}

TEST(AttributeOutput, DirectionFlagsCellStyleAndOuterTexts)
{
    struct tsRow
    {
        unsigned nFlags;
        std::vector<std::wstring> expected;
    };
    // The direction shows up twice: as the last argument of ParagraphB (-1 for right to left, 1
    // for left to right, 0 for neither) and as a direction run inside the paragraph. With both
    // flags set they cancel out, so the argument is 0 and no run is opened. The outer texts lie
    // inside the direction run but outside BeginStyle.
    const std::vector<tsRow> rows = {
        {ATTRFLAG_RTL,
         {L"ColB(Entry@A,1,1)", L"ParagraphB(Entry@A,-1)", L"BeginRTL", L"WriteStr([)", L"BeginStyle(Entry@A,false)",
          L"WriteStr(v)", L"EndStyle(Entry@A,false)", L"WriteStr(])", L"EndRTL", L"ParagraphE(Entry@A)",
          L"ColE(Entry@A)"}},
        {1024,
         {L"ColB(Entry@A,1,1)", L"ParagraphB(Entry@A,1)", L"BeginLTR", L"WriteStr([)", L"BeginStyle(Entry@A,false)",
          L"WriteStr(v)", L"EndStyle(Entry@A,false)", L"WriteStr(])", L"EndLTR", L"ParagraphE(Entry@A)",
          L"ColE(Entry@A)"}},
        {ATTRFLAG_RTL | 1024,
         {L"ColB(Entry@A,1,1)", L"ParagraphB(Entry@A,0)", L"WriteStr([)", L"BeginStyle(Entry@A,false)",
          L"WriteStr(v)", L"EndStyle(Entry@A,false)", L"WriteStr(])", L"ParagraphE(Entry@A)", L"ColE(Entry@A)"}},
    };
    for (const tsRow& r : rows)
    {
        tcAttrCase c(ATTR_CDATA, ATTRDEF_IMPLIED, r.nFlags);
        c.pEntry->SetAttributeS(c.pAttr, L"v");
        c.pStyle->SetCol(true);
        c.pStyle->sBeforeO = L"[";
        c.pStyle->sAfterO = L"]";
        std::vector<std::wstring> calls;
        c.Write(nullptr, 1, 1, &calls);
        std::vector<std::wstring> shown;
        // The frames around the outer texts are dropped to keep the expected lists short; the
        // WriteStr calls between them stay.
        for (const auto& s : calls)
            if (s.find(L"StyleBeforeO") == std::wstring::npos && s.find(L"StyleAfterO") == std::wstring::npos)
                shown.push_back(s);
        EXPECT_EQ(shown, r.expected) << r.nFlags;
    }
}

TEST(AttributeOutput, LinkRules)
{
    // A hyperlink attribute.
    {
        tcAttrCase c(ATTR_CDATA, ATTRDEF_HYPERLINK);
        c.pEntry->SetAttributeS(c.pAttr, L"https://example.org/");
        std::vector<std::wstring> calls;
        c.Write(nullptr, 1, 1, &calls);
        EXPECT_TRUE(Has(calls, L"WriteHyperlinkB(https://example.org/,true)"));
        EXPECT_TRUE(Has(calls, L"WriteHyperlink(https://example.org/)"));
        EXPECT_TRUE(Has(calls, L"WriteHyperlinkE(https://example.org/)"));
    }
    // The headword links to its own entry, without underline.
    {
        tcExportFixture f;
        // The description pairs element 4 with attribute 1, which makes the headword the attribute
        // that carries the link.
        f.pSection1->m_aOutputLemmaSignDesc = {tcAttributeDesc(4, 1)};
        tcWalkRun run(f);
        run.options.bHyperlink = true;
        run.Apply();
        run.e.WriteAttribute(f.Find(f.pSection1, L"apple"), f.pLemma, 1, 1);
        EXPECT_TRUE(Has(run.g.m_asCalls, L"BeginHyperlink(entry:apple,false,null)"));
        EXPECT_EQ(Count(run.g.m_asCalls, L"EndHyperlink"), 1);
    }
    // Click-to-select: every attribute, only the listed ones, or none.
    struct tsClick
    {
        bool bPer;
        std::vector<std::pair<int, int>> pairs;
        int nLinks;
    };
    // With bPer false the attribute is linked whatever the list holds. With bPer true the list
    // decides: empty gives no link, the pair 4 and 40 matches the case's attribute, and 4 and 41
    // misses it by the attribute ID.
    for (const tsClick& k : std::vector<tsClick>{{false, {}, 1}, {true, {}, 0}, {true, {{4, 40}}, 1},
                                                 {true, {{4, 41}}, 0}})
    {
        tcAttrCase c(ATTR_CDATA, ATTRDEF_IMPLIED);
        c.pEntry->SetAttributeS(c.pAttr, L"v");
        std::vector<std::wstring> calls;
        c.Write(
            [&](SExportOptions& o) {
                o.bClickToSelect = true;
                o.bPerAttributeClickToSelect = k.bPer;
                o.aClickToSelectAttributes = k.pairs;
            },
            1, 1, &calls);
        // Start and end are both counted, so a link that opens without closing fails as well.
        EXPECT_EQ(Count(calls, L"BeginHyperlinkAttr(entry:x,A,false,v)"), k.nLinks);
        EXPECT_EQ(Count(calls, L"EndHyperlinkAttr(entry:x,A)"), k.nLinks);
    }
}

TEST(AttributeOutput, ReferenceTargetsLinkToEntriesOrAddresses)
{
    tsExportFixtureOptions o;
    o.bRoles = false;
    tcExportFixture f(o);
    tcAttribute* pTarget = AddAttr(f.pEntryElement, 41, ATTR_CDATA, L"See");
    // Selecting the attribute for this special role is what makes its value a reference; its type
    // and kind are those of plain text.
    f.doc.FindSpecial(SPECIAL_REFTARGET, true)->Select(pTarget);
    tcEntry* e = f.AddEntry(f.pSection1, L"z");
    // One value for each outcome: a headword that exists, a web address, and a text that is
    // neither. The entry is reused and its value overwritten in each round.
    for (const wchar_t* sValue : {L"apple", L"https://example.org/a", L"nothing"})
    {
        e->SetAttributeS(pTarget, sValue);
        tcWalkRun run(f);
        run.options.bHyperlink = true;
        run.Apply();
        run.e.WriteAttribute(e, pTarget, 1, 1);
        const auto& a = run.g.m_asCalls;
        const std::wstring s = sValue;
        if (s == L"apple")
            EXPECT_TRUE(Has(a, L"BeginHyperlink(entry:apple,true,null)"));
        else if (s == L"nothing")
            EXPECT_EQ(Count(a, L"BeginHyperlink"), 0);
        else
        {
            EXPECT_TRUE(Has(a, L"WriteHyperlinkB(https://example.org/a,true)"));
            // The open parenthesis keeps the count to BeginHyperlink itself; without it
            // BeginHyperlinkAttr would match as well.
            EXPECT_EQ(Count(a, L"BeginHyperlink("), 0);
        }
        // Linking must not alter what is read: the text is the bare value in all three cases.
        EXPECT_EQ(run.Text(), s);
    }
}

TEST(AttributeOutput, MediaValuesGoToTheirGeneratorCalls)
{
    struct tsRow
    {
        teDefaultType eKind;
        const wchar_t* sValue;
        bool bSoundNames;
        std::wstring sCall;
    };
    // A video value that is an iframe or video tag goes out as embed code, while a file name goes
    // to the video call. For sounds the second argument is the name to show, which is left empty
    // when the property is off. The other rows do not depend on that property.
    const std::vector<tsRow> rows = {
        {ATTRDEF_VIDEOFILE, L"<iframe src=x>", true, L"WriteEmbedCode(<iframe src=x>)"},
        {ATTRDEF_VIDEOFILE, L"<video src=x>", true, L"WriteEmbedCode(<video src=x>)"},
        {ATTRDEF_VIDEOFILE, L"clip.mp4", true, L"WriteVideoFile(clip.mp4)"},
        {ATTRDEF_IMAGEFILE, L"a.png", true, L"WriteImageFile(a.png)"},
        {ATTRDEF_SOUNDFILE, L"a.wav", true, L"WriteSoundFile(a.wav,a.wav)"},
        {ATTRDEF_SOUNDFILE, L"a.wav", false, L"WriteSoundFile(a.wav,)"},
    };
    for (const tsRow& r : rows)
    {
        tcAttrCase c(ATTR_CDATA, r.eKind);
        c.pEntry->SetAttributeS(c.pAttr, r.sValue);
        c.f.doc.GetProperties()->SetProperty(tTYPE_BOOL, L"Format", L"ShowFileNameForSounds",
                                             r.bSoundNames ? L"true" : L"false");
        std::vector<std::wstring> calls;
        c.Write(nullptr, 1, 1, &calls);
        EXPECT_TRUE(Has(calls, r.sCall)) << r.sCall << " in " << Joined(calls);
    }
}

TEST(AttributeOutput, NoOutputFlagAndExcludedAttributesWriteNothing)
{
    // The no-output flag is stronger than bShowAll, which otherwise brings hidden content back.
    tcAttrCase c(ATTR_CDATA, ATTRDEF_IMPLIED, ATTRFLAG_NOOUTPUT);
    c.pEntry->SetAttributeS(c.pAttr, L"v");
    EXPECT_EQ(c.Write([](SExportOptions& o) { o.bShowAll = true; }), L"");

    tcExportFixture f;
    tcWalkRun run(f);
    run.options.apExclude.push_back(f.pLemma);
    run.Entry(f.Find(f.pSection1, L"apple"));
    // The full entry would read "applenouna round fruitbank"; just the headword is missing, and
    // its neighbours are untouched.
    EXPECT_EQ(run.Text(), L"nouna round fruitbank");
}
