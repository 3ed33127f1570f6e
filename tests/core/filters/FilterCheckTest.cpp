// Check filters: schema violations, cross-references to masked entries,
// user stamps, repeated values, reference types, one-sided references and
// reference counts, on the shared export fixture with its check additions.
#include "MarkTestSupport.h"
#include "vkExportFixture.h"
#include "vkTestSchema.h"

#include "filters/vkFilterCheck.h"
#include "foundation/vkGUID.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttrList.h"
#include "model/vkMask.h"
#include "model/vkReference.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "model/vkUser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using qfilter::Marks;
using qfilter::tPairs;

namespace
{
// A reference node with one reference to the target, appended to any node.
tcReferences* AddRefs(qtest::tcExportFixture& f, tcNode* pParent, tcEntry* pTarget)
{
    // The cast relies on pRefsElement being the type of reference nodes. The target is stored by
    // its ID, not by pointer.
    auto* pRefs = static_cast<tcReferences*>(qtest::AddChildOfType(f, pParent, f.pRefsElement));
    pRefs->AddRefEntry(pTarget->GetID(), 0);
    return pRefs;
}

// The document that the tests below share as a starting point. It is built without the export
// fixture's own entries, so the expected lists contain only the check entries and what a test adds
// itself.
struct tcCheckDoc
{
    // f must be declared before c: members are built in this order, and BuildCheckFixture then
    // fills c from the finished f. NoEntries is static because it is called while the object is
    // still being built.
    qtest::tcExportFixture f{NoEntries()};
    qtest::tsCheckFixture c;
    tcCheckDoc() { qtest::BuildCheckFixture(f, c); }
    static qtest::tsExportFixtureOptions NoEntries()
    {
        qtest::tsExportFixtureOptions o;
        o.bEntries = false;
        return o;
    }
    // The order is fixed here and shows in every string that Passing returns. Entries that a test
    // adds later are not included.
    std::vector<tcEntry*> All() const { return {c.pApple, c.pBank1, c.pBank2, c.pCherry, c.pSalaam}; }
    // The headwords (with homonym numbers) of the entries that pass.
    std::wstring Passing(tcFilter& filter) const
    {
        std::wstring s;
        for (tcEntry* e : All())
            if (filter.Pass(e, nullptr))
            {
                if (!s.empty())
                    s += L" ";
                s += e->GetLemmaSign();
                // Homonym number 0 means none and is left out, so the results read "apple bank1
                // cherry".
                if (e->GetHomNum())
                    s += std::to_wstring(e->GetHomNum());
            }
        return s;
    }
};
}

TEST(FilterCheck, TypeGUIDsAndDisplayTexts)
{
    tcCheckDoc d;
    // m_nChecks is a set of bits: 1, 2, 4 and 8 each select one check, and 3 selects the first
    // two. Only a single selected check has a text of its own; 3 and the default show the generic
    // message.
    tcFilterDTDValidate dtdDefault, dtd1, dtd2, dtd4, dtd8, dtd8code, dtd3;
    dtd1.m_nChecks = 1;
    dtd2.m_nChecks = 2;
    dtd4.m_nChecks = 4;
    dtd8.m_nChecks = 8;
    dtd8code.m_nChecks = 8;
    // With a particular error code the text of that error is appended to "Parse error".
    dtd8code.m_nParseErrorType = 19;
    dtd3.m_nChecks = 3;
    tcFilterMaskedReferences maskedOne(&d.f.doc, d.f.pStyles), maskedAll(&d.f.doc, nullptr);
    // A style set without a name still prints its brackets, empty. That keeps it apart from the
    // filter with no style set, whose text has none.
    tcStyles unnamed(nullptr);
    tcFilterMaskedReferences maskedUnnamed(&d.f.doc, &unnamed);
    tcFilterUser userChanged, userCreated, userOther, userEva, userGone;
    userCreated.m_nUserAttrKind = ATTRDEF_USERCREATED;
    // A kind that is neither the changed nor the created stamp gives the neutral text "User:".
    userOther.m_nUserAttrKind = 3;
    userEva.m_pUserManager = userGone.m_pUserManager = d.f.doc.GetUserManager();
    userEva.m_nUserID = 5;
    // The manager knows user 5 as eva but has no user 99, so the text becomes "?".
    userGone.m_nUserID = 99;
    tcFilterUser userNoManager;
    // Without a manager the ID cannot be turned into a name, and the text falls back to the kind
    // of stamp.
    userNoManager.m_nUserID = 5;
    tcFilterDoubles doubles;
    tcFilterRefType refType;
    refType.m_sRefTypeName = L"Synonym";
    tcFilterNonBidirectionalReferences oneSided;
    tcFilterNumRefsCount numDefault, numLess, numOdd;
    numLess.m_nCompare = -2;
    numLess.m_nCount = 3;
    // An unknown comparison prints no sign at all here, giving "NumRefs4". The child-count filter,
    // by contrast, prints ">" in that case.
    numOdd.m_nCompare = 7;
    numOdd.m_nCount = 4;

    struct tsCase
    {
        tcFilter* pFilter;
        const wchar_t* sGUID;
        std::wstring sText;
    };
    const std::wstring sGeneric = g_LocEngine.FindTranslation("GENERIC_DTD_VALIDATION_ERROR");
    const tsCase aCases[] = {
        {&dtdDefault, L"99438F760445634FB346D49532B2A231", sGeneric},
        {&dtd3, L"99438F760445634FB346D49532B2A231", sGeneric},
        {&dtd1, L"99438F760445634FB346D49532B2A231", L"Child relation constraint violation"},
        {&dtd2, L"99438F760445634FB346D49532B2A231", L"Child order violation"},
        {&dtd4, L"99438F760445634FB346D49532B2A231", L"Required attribute missing"},
        {&dtd8, L"99438F760445634FB346D49532B2A231", L"Parse error"},
        {&dtd8code, L"99438F760445634FB346D49532B2A231", L"Parse error: " + tGetErrorText(19)},
        {&maskedOne, L"0350BC723B1574408383EBD77FA7501A", L"Cross-reference to masked-out entry (Fixture styles)"},
        {&maskedUnnamed, L"0350BC723B1574408383EBD77FA7501A", L"Cross-reference to masked-out entry ()"},
        {&maskedAll, L"0350BC723B1574408383EBD77FA7501A", L"Cross-reference to masked-out entry"},
        {&userChanged, L"21F214ACAAD8154EBCCB83A7C38C3016", L"Last modified by:"},
        {&userCreated, L"21F214ACAAD8154EBCCB83A7C38C3016", L"Created by:"},
        {&userOther, L"21F214ACAAD8154EBCCB83A7C38C3016", L"User:"},
        {&userEva, L"21F214ACAAD8154EBCCB83A7C38C3016", L"eva"},
        {&userGone, L"21F214ACAAD8154EBCCB83A7C38C3016", L"?"},
        {&userNoManager, L"21F214ACAAD8154EBCCB83A7C38C3016", L"Last modified by:"},
        {&doubles, L"1BCA58FCBC8D6B459617955684BEFA6B", L"Duplicate attributes"},
        {&refType, L"CD79E588B78AA343B76DA2E9C04BE154", L"Synonym"},
        {&oneSided, L"08CDDD524AF4564CA2D0F1BFC0FFCAEB",
         L"Entries with non-mutually-bidirectional cross-references"},
        {&numDefault, L"42436F91EAF32C409AFC6854649EFF30", L"NumRefs>0"},
        {&numLess, L"42436F91EAF32C409AFC6854649EFF30", L"NumRefs<3"},
        {&numOdd, L"42436F91EAF32C409AFC6854649EFF30", L"NumRefs4"},
    };
    for (const tsCase& t : aCases)
    {
        EXPECT_EQ(tGUIDToString(t.pFilter->GetFilterTypeGUID()), t.sGUID) << t.sText;
        EXPECT_EQ(t.pFilter->GetFilterString(), t.sText);
    }
    // If the translation were missing, the generic rows above might compare two empty strings and
    // still succeed.
    EXPECT_FALSE(sGeneric.empty());
}

TEST(FilterCheck, SchemaChecksFindTheSelectedViolationsAndMarkNothing)
{
    tcCheckDoc d;
    // date: two reference nodes (at most one is allowed), and a sense after
    // them (out of order).
    tcEntry* pDate = d.f.AddEntry(d.f.pSection1, L"date");
    d.f.AddReference(pDate, d.c.pApple);
    d.f.AddReference(pDate, d.c.pApple);
    qtest::AddChildOfType(d.f, pDate, d.f.pSenseElement);
    // fig: only out of order.
    tcEntry* pFig = d.f.AddEntry(d.f.pSection1, L"fig");
    d.f.AddReference(pFig, d.c.pApple);
    qtest::AddChildOfType(d.f, pFig, d.f.pSenseElement);

    struct tsCase
    {
        // -1 has all bits set, so its row must be the union of the rows for 1, 2, 4 and 8; 0
        // selects no check and passes nothing. Error code 0 accepts any parse error, while 19 is
        // the one cherry has and 20 finds nothing.
        int nChecks;
        int nCode;
        const wchar_t* sPassing;
    };
    const tsCase aCases[] = {
        {-1, 0, L"bank2 cherry date fig"},
        {1, 0, L"date"},
        {2, 0, L"date fig"},
        {4, 0, L"bank2"},
        {8, 0, L"cherry"},
        {8, 19, L"cherry"},
        {8, 20, L""},
        {0, 0, L""},
    };
    for (const tsCase& t : aCases)
    {
        tcFilterDTDValidate filter;
        filter.m_nChecks = t.nChecks;
        filter.m_nParseErrorType = t.nCode;
        std::wstring s;
        // The two new entries are not in All(), so the loop lists the entries itself and builds
        // the string as Passing does.
        for (tcEntry* e : {d.c.pApple, d.c.pBank1, d.c.pBank2, d.c.pCherry, d.c.pSalaam, pDate, pFig})
        {
            std::vector<tsHighlight> aMarks;
            const bool bPass = filter.Pass(e, &aMarks);
            // This filter only gives a verdict. The vector stays empty even for an entry that
            // passes.
            EXPECT_TRUE(aMarks.empty());
            EXPECT_EQ(filter.Pass(e, nullptr), bPass);
            if (bPass)
            {
                if (!s.empty())
                    s += L" ";
                s += e->GetLemmaSign();
                if (e->GetHomNum())
                    s += std::to_wstring(e->GetHomNum());
            }
        }
        EXPECT_EQ(s, t.sPassing) << "checks " << t.nChecks << " code " << t.nCode;
    }
}

TEST(FilterCheck, MaskedReferencesAreFoundPerStyleSet)
{
    tcCheckDoc d;
    // The fixture's set masks verbs (bank 2); the second one masks nouns
    // (apple, bank 1), so apple and bank 1 are not looked into under it.
    tcFilterMaskedReferences verbs(&d.f.doc, d.f.pStyles);
    // Under this set salaam passes because it refers to apple, which the set hides. Under the
    // verbs set cherry passes because it refers to bank 2.
    tcFilterMaskedReferences nouns(&d.f.doc, d.c.pNounsHidden);
    // A null style set means each set of the document in turn, so the result is what the two
    // single filters find together.
    tcFilterMaskedReferences any(&d.f.doc, nullptr);
    EXPECT_EQ(d.Passing(verbs), L"cherry");
    EXPECT_EQ(d.Passing(nouns), L"salaam");
    EXPECT_EQ(d.Passing(any), L"cherry salaam");

    std::vector<tsHighlight> aMarks;
    EXPECT_TRUE(verbs.Pass(d.c.pCherry, &aMarks));
    // The mark is on the reference node and names no attribute, hence the null.
    EXPECT_EQ(Marks(aMarks), (tPairs{{d.c.pCherryRefs, nullptr}}));
    EXPECT_EQ(aMarks[0].Style.BorderT.GetBorderStyle(), BORDER_DOUBLE);

    // A second set that also masks verbs: the reference node is marked once
    // per set.
    auto* pMask = new tcMask;
    pMask->m_pList = d.f.pPOSList;
    // From here on both sets hide bank 2, the entry cherry refers to.
    pMask->m_aItems.push_back(static_cast<int32_t>(d.f.nVerb));
    d.c.pNounsHidden->GetMasks()->AddMask(pMask);
    aMarks.clear();
    EXPECT_TRUE(any.Pass(d.c.pCherry, &aMarks));
    EXPECT_EQ(Marks(aMarks), (tPairs{{d.c.pCherryRefs, nullptr}, {d.c.pCherryRefs, nullptr}}));

    // Match on a subtree, and the failures.
    EXPECT_TRUE(verbs.Match(d.f.pStyles, d.c.pCherry, d.c.pCherryRefs, nullptr));
    // Match looks only below the node it is given, and cherry's sense holds no reference at this
    // point.
    EXPECT_FALSE(verbs.Match(d.f.pStyles, d.c.pCherry, d.c.pCherrySense, nullptr));
    EXPECT_FALSE(verbs.Match(nullptr, d.c.pCherry, d.c.pCherryRefs, nullptr));
    EXPECT_FALSE(verbs.Match(d.f.pStyles, nullptr, d.c.pCherryRefs, nullptr));
    tcFilterMaskedReferences noDoc(nullptr, d.f.pStyles);
    EXPECT_FALSE(noDoc.Pass(d.c.pCherry, nullptr));
    // A section belongs to no entry, so there is nothing to check and the answer is false.
    EXPECT_FALSE(any.Pass(d.f.pSection1, nullptr));
}

TEST(FilterCheck, UserStampsOfOneKindAndUser)
{
    tcCheckDoc d;
    struct tsCase
    {
        int nKind;
        // User 0 stands for any user. The first row is therefore the union of the next two: apple
        // and cherry for user 5, bank1 for user 7.
        unsigned nUser;
        const wchar_t* sPassing;
    };
    const tsCase aCases[] = {
        {ATTRDEF_USERCHANGED, 0, L"apple bank1 cherry"},
        {ATTRDEF_USERCHANGED, 5, L"apple cherry"},
        {ATTRDEF_USERCHANGED, 7, L"bank1"},
        {ATTRDEF_USERCREATED, 0, L"bank1"},
        {ATTRDEF_USERCREATED, 7, L""},
        {ATTRDEF_VALUE, 0, L""},
    };
    for (const tsCase& t : aCases)
    {
        tcFilterUser filter;
        filter.m_nUserAttrKind = t.nKind;
        filter.m_nUserID = t.nUser;
        // Kind and user must fit the same stamp. User 7 changed bank1 but did not create it, so
        // asking for created and 7 finds nothing although each half alone finds bank1.
        EXPECT_EQ(d.Passing(filter), t.sPassing) << t.nKind << "/" << t.nUser;
    }
    // Left at its defaults the filter looks for the changed stamp of any user.
    tcFilterUser changed;
    std::vector<tsHighlight> aMarks;
    EXPECT_TRUE(changed.Pass(d.c.pBank1, &aMarks));
    // The mark names the stamp attribute as well as the node, unlike the marks for masked
    // references.
    EXPECT_EQ(Marks(aMarks), (tPairs{{d.c.pBank1, d.c.pChangedBy}}));
    EXPECT_EQ(aMarks[0].Style.BorderT.GetBorderStyle(), BORDER_DASHED);
}

TEST(FilterCheck, RepeatedValuesGetOneDuplicateMarkEach)
{
    tcCheckDoc d;
    tcFilterDoubles filter;
    // apple: Def "fruit" twice; its Note "fruit" is another attribute.
    std::vector<tsHighlight> aMarks;
    EXPECT_TRUE(filter.Pass(d.c.pApple, &aMarks));
    // Both holders of the repeated value are marked, not just the second one.
    EXPECT_EQ(Marks(aMarks), (tPairs{{d.c.pAppleSense1, d.c.pDef}, {d.c.pAppleSense2, d.c.pDef}}));
    // A reference into the vector, so it may be used only until aMarks is cleared below.
    const tsHighlight& h = aMarks[0];
    EXPECT_EQ(h.nStart, -1);
    EXPECT_EQ(h.nLength, -1);
    EXPECT_EQ(h.Style.sColourF, L"FFFF22");
    EXPECT_EQ(h.Style.sColourB, L"555555");
    for (const tcBorder* b : {&h.Style.BorderT, &h.Style.BorderB, &h.Style.BorderL, &h.Style.BorderR})
    {
        EXPECT_EQ(b->GetWidth(), 1.0f);
        EXPECT_EQ(std::wstring(b->GetColour()), L"404090");
        EXPECT_EQ(b->GetBorderStyle(), BORDER_DASHED);
    }

    // A third equal value adds one mark; a value marked before is not
    // marked again.
    tcNode* pThird = qtest::AddChildOfType(d.f, d.c.pApple, d.f.pSenseElement);
    pThird->SetAttributeS(d.c.pDef, L"fruit");
    aMarks.clear();
    // The vector already holds a mark when the filter runs. The filter keeps it in first place,
    // adds sense 1 and the third sense behind it, and does not add sense 2 again. It therefore
    // compares with marks that were there before the call.
    tAddAttributeHighlight(aMarks, d.c.pAppleSense2, d.c.pDef);
    EXPECT_TRUE(filter.Pass(d.c.pApple, &aMarks));
    EXPECT_EQ(Marks(aMarks),
              (tPairs{{d.c.pAppleSense2, d.c.pDef}, {d.c.pAppleSense1, d.c.pDef}, {pThird, d.c.pDef}}));

    // Empty texts never match; other values differ.
    for (tcEntry* e : {d.c.pBank1, d.c.pBank2, d.c.pCherry, d.c.pSalaam})
        EXPECT_FALSE(filter.Pass(e, nullptr));
    qtest::AddChildOfType(d.f, d.c.pBank1, d.f.pSenseElement);
    qtest::AddChildOfType(d.f, d.c.pBank1, d.f.pSenseElement);
    // The two new senses have equal but empty texts, which do not count as a repetition.
    EXPECT_FALSE(filter.Pass(d.c.pBank1, nullptr));
    EXPECT_TRUE(filter.Pass(d.c.pApple, nullptr));
    EXPECT_FALSE(filter.Pass(nullptr, nullptr));
}

// The marks come in the order the comparison of every pair gives them,
// checked against that comparison on values that interleave.
TEST(FilterCheck, RepeatedValueMarksFollowThePairOrder)
{
    tcCheckDoc d;
    tcEntry* pEntry = d.f.AddEntry(d.f.pSection1, L"mix");
    // Def has three a, three b and two c, placed so that the groups overlap, plus an empty text
    // and a single d that must get no mark. Note repeats other letters at other positions, so
    // marks of the two attributes alternate.
    const wchar_t* aDef[] = {L"a", L"b", L"", L"a", L"c", L"b", L"a", L"c", L"d", L"b"};
    const wchar_t* aNote[] = {L"b", L"a", L"a", L"", L"b", L"x", L"a", L"y", L"b", L"x"};
    std::vector<tcNode*> aSenses;
    for (size_t i = 0; i < 10; ++i)
    {
        // Senses 2, 5 and 8 go below the sense added just before them and the others directly
        // below the entry. Repeated values thus lie at different depths, while pre-order still
        // equals the order of creation.
        tcNode* p = qtest::AddChildOfType(d.f, i % 3 == 2 && !aSenses.empty() ? aSenses.back() : pEntry,
                                          d.f.pSenseElement);
        p->SetAttributeS(d.c.pDef, aDef[i]);
        p->SetAttributeS(d.c.pNote, aNote[i]);
        aSenses.push_back(p);
    }
    // Every pair in pre-order, then each text attribute, a before b, each
    // (node, attribute) once.
    std::vector<tcNode*> aAll;
    pEntry->GetAllDescendants(aAll);
    tPairs expected;
    for (size_t i = 0; i < aAll.size(); ++i)
        for (size_t j = i + 1; j < aAll.size(); ++j)
        {
            tcNode* a = aAll[i];
            tcNode* b = aAll[j];
            // Nodes without an element, such as text, have no attributes to compare, and
            // attributes are comparable only between nodes of the same type.
            if (!a->GetElement() || a->GetElement() != b->GetElement())
                continue;
            for (unsigned k = 0; k < a->GetElement()->GetNumAttributes(); ++k)
            {
                tcAttribute* pAttr = a->GetElement()->GetAttribute(static_cast<int>(k));
                if (pAttr->GetType() != ATTR_CDATA)
                    continue;
                const std::wstring sA = a->GetAttributeDeprecatedAsString(pAttr, L",");
                // The empty test is needed because two missing values would otherwise be equal.
                if (sA.empty() || sA != b->GetAttributeDeprecatedAsString(pAttr, L","))
                    continue;
                for (const tcNode* p : {a, b})
                {
                    const std::pair<const tcNode*, const tcAttribute*> mark(p, pAttr);
                    // The first appearance fixes a mark's place. Sense 0 meets sense 3 first (Def
                    // a), then sense 4 (Note b), then sense 6 (Def a). The list so begins with Def
                    // of 0 and 3, Note of 0 and 4, and Def of 6; the second find of Def of 0 adds
                    // nothing.
                    if (std::find(expected.begin(), expected.end(), mark) == expected.end())
                        expected.push_back(mark);
                }
            }
        }
    // Def alone can give only 8 marks (3 + 3 + 2), so more than 10 proves that Note takes part and
    // the order check is not trivial.
    ASSERT_GT(expected.size(), 10u);
    tcFilterDoubles filter;
    std::vector<tsHighlight> aMarks;
    EXPECT_TRUE(filter.Pass(pEntry, &aMarks));
    EXPECT_EQ(Marks(aMarks), expected);
}

TEST(FilterCheck, ReferenceTypesAndCounts)
{
    tcCheckDoc d;
    // Gives one of cherry's references type 3; no other entry gets that type.
    d.c.pCherryRefs->SetRefType(d.c.pBank2->GetID(), 3);
    tcFilterRefType type3, type0;
    type3.m_nRefTypeID = 3;
    EXPECT_EQ(d.Passing(type3), L"cherry");
    // With the default ID 0 the filter passes the same four entries as "more than 0 references"
    // does below. Only bank2 holds none.
    EXPECT_EQ(d.Passing(type0), L"apple bank1 cherry salaam");
    std::vector<tsHighlight> aMarks;
    EXPECT_TRUE(type3.Pass(d.c.pCherry, &aMarks));
    // The type filter passes cherry without marking the reference, even though it was given a
    // vector.
    EXPECT_TRUE(aMarks.empty());

    struct tsCase
    {
        // The codes run from -2 (fewer) to 2 (more); 3 and -3 accept nothing. An entry without
        // references passes none of these rows: bank2 has 0, yet it is missing from "fewer than 2"
        // and "at most 1".
        int nCompare;
        unsigned nCount;
        const wchar_t* sPassing;
    };
    const tsCase aCases[] = {
        {2, 0, L"apple bank1 cherry salaam"},
        {0, 2, L"apple cherry"},
        {-2, 2, L"bank1 salaam"},
        {-1, 1, L"bank1 salaam"},
        {1, 2, L"apple cherry"},
        {2, 2, L""},
        {3, 0, L""},
        {-3, 5, L""},
    };
    for (const tsCase& t : aCases)
    {
        tcFilterNumRefsCount filter;
        filter.m_nCompare = t.nCompare;
        filter.m_nCount = t.nCount;
        EXPECT_EQ(d.Passing(filter), t.sPassing) << t.nCompare << " " << t.nCount;
    }
    // The defaults mean more than 0, as the display text "NumRefs>0" says.
    tcFilterNumRefsCount atLeastOne;
    aMarks.clear();
    EXPECT_TRUE(atLeastOne.Pass(d.c.pApple, &aMarks));
    EXPECT_EQ(Marks(aMarks), (tPairs{{d.c.pAppleRefs, nullptr}}));
    // A reference node emptied of its references no longer counts.
    d.c.pBank1Refs->RemoveRefEntryByIndex(0);
    // bank 1 still has its reference node; what counts is the references in it, not the node.
    EXPECT_FALSE(atLeastOne.Pass(d.c.pBank1, nullptr));
}

TEST(FilterCheck, OneSidedReferences)
{
    tcCheckDoc d;
    tcFilterNonBidirectionalReferences filter;
    // apple <-> bank 1; apple -> cherry and cherry -> bank 2 are one-sided;
    // salaam -> apple (another section) too.
    EXPECT_EQ(d.Passing(filter), L"apple cherry salaam");

    // A target that cannot be found is neither followed nor one-sided; a
    // reference to the entry itself is ignored.
    tcEntry* pLost = d.f.AddEntry(d.f.pSection1, L"lost");
    d.f.AddReference(pLost, d.c.pApple)->RemoveRefEntryByIndex(0);
    // Removing the only reference leaves an empty node as the last child of the entry. It is
    // fetched again here to receive the two references that the filter must ignore.
    tcReferences* pLostRefs = static_cast<tcReferences*>(pLost->GetChildren().back());
    pLostRefs->AddRefEntry(999998u, 0);
    pLostRefs->AddRefEntry(pLost->GetID(), 0);
    // The lost target and the self-reference are the only ones left, so nothing remains that could
    // be one-sided.
    EXPECT_FALSE(filter.Pass(pLost, nullptr));

    // References held in a sense count for the entry that holds them: bank
    // 1 referring back from a sense is enough.
    d.c.pBank1Refs->RemoveRefEntryByIndex(0);
    // bank 1 no longer refers back, and cherry never did, so apple now has two one-sided
    // references.
    EXPECT_TRUE(filter.Pass(d.c.pApple, nullptr));
    d.c.pCherryRefs->RemoveRefEntryByIndex(0);
    tcNode* pSense = qtest::AddChildOfType(d.f, d.c.pBank1, d.f.pSenseElement);
    AddRefs(d.f, pSense, d.c.pApple);
    // With this, both entries that apple refers to, bank 1 and cherry, refer back from inside a
    // sense, so apple stops passing.
    AddRefs(d.f, d.c.pCherrySense, d.c.pApple);
    EXPECT_FALSE(filter.Pass(d.c.pApple, nullptr));
    // Asked about a node inside the entry, the whole entry is checked.
    EXPECT_EQ(filter.Pass(d.c.pBank1Refs, nullptr), filter.Pass(d.c.pBank1, nullptr));
    // Neither a section nor null leads to an entry, and the filter answers false for both.
    EXPECT_FALSE(filter.Pass(d.f.pSection1, nullptr));
    EXPECT_FALSE(filter.Pass(nullptr, nullptr));
}
