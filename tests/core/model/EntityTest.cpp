// Entities, cross-reference types and reference label sets as records.
#include "foundation/vkAssert.h"
#include "model/vkEntity.h"

#include "../../support/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <wx/string.h>

#include <string>
#include <vector>

using qnode::tcConditionLog;

TEST(EntityRecord, NameAndValueMayBeMissing)
{
    tcEntity e(nullptr);
    // Name and value are null until they are set, unlike the name of a new tcElement. Setting the
    // value to null brings that state back, so readers must be ready for null.
    EXPECT_EQ(e.GetEntity(), nullptr);
    EXPECT_EQ(e.GetValue(), nullptr);
    e.SetEntity(L"amp");
    e.SetValue(L"&");
    EXPECT_STREQ(e.GetEntity(), L"amp");
    EXPECT_STREQ(e.GetValue(), L"&");
    e.SetValue(nullptr);
    EXPECT_EQ(e.GetValue(), nullptr);
}

TEST(RefTypeRecord, NullNameLeavesTheTypeUnnamed)
{
    tcRefType t(3, L"Synonym");
    EXPECT_EQ(t.GetID(), 3);
    EXPECT_STREQ(t.GetName(), L"Synonym");
    // A null name is kept as null, both here and in the constructor. The ID is not checked either:
    // -1 is stored as given.
    t.SetName(nullptr);
    EXPECT_EQ(t.GetName(), nullptr);
    t.SetID(-1);
    EXPECT_EQ(t.GetID(), -1);
    tcRefType unnamed(1, nullptr);
    EXPECT_EQ(unnamed.GetName(), nullptr);
}

TEST(RefLabelSetRecord, LabelsAnswerByTypeAndNullNameBecomesEmpty)
{
    tcRefLabelSet s;
    EXPECT_EQ(s.GetName(), nullptr);
    // The set's name is null until SetName is called; after that call it is a string, even when
    // null was passed.
    s.SetName(nullptr);
    EXPECT_STREQ(s.GetName(), L"");
    s.AddLabel(3, L"SYNONYM", L"SYNONYMS");
    s.AddLabel(4, L"SEE", nullptr);
    s.AddLabelU(5, wxString(L"ANTONYM"), wxString(L"ANTONYMS"));
    EXPECT_STREQ(s.GetLabelS(3), L"SYNONYM");
    EXPECT_STREQ(s.GetLabelP(3), L"SYNONYMS");
    EXPECT_EQ(s.GetLabelP(4), nullptr);
    EXPECT_STREQ(s.GetLabelP(5), L"ANTONYMS");
    // Here 1 is a position, and the label there has type 4. The lookups by type below must see the
    // new texts, including the plural that was null before.
    s.SetLabelByIndexS(1, L"CF");
    s.SetLabelByIndexP(1, L"CFS");
    EXPECT_STREQ(s.GetLabelS(4), L"CF");
    EXPECT_STREQ(s.GetLabelP(4), L"CFS");
}

TEST(RefLabelSetRecord, DelLabelKeepsTheOthersInOrder)
{
    tcRefLabelSet s;
    for (int n : {1, 2, 3})
        s.AddLabel(n, L"s", L"p");
    // DelLabel takes a type ID. Read as a position, 2 would have removed type 3 instead of type 2.
    s.DelLabel(2);
    ASSERT_EQ(s.GetNumLabels(), 2u);
    EXPECT_EQ(s.GetLabelTypeIDByIndex(0), 1);
    EXPECT_EQ(s.GetLabelTypeIDByIndex(1), 3);
}

TEST(RefLabelSetRecord, MissingLabelsAndEqualSwopPositionsAreReportedNotFatal)
{
    tcRefLabelSet s;
    s.AddLabel(1, L"a", L"as");
    s.AddLabel(2, L"b", L"bs");
    tcConditionLog conditions;
    EXPECT_EQ(s.GetLabelS(9), nullptr);
    EXPECT_EQ(s.GetLabelP(9), nullptr);
    s.DelLabel(9);
    s.SwopLabels(1, 1);
    // Both lookups and the deletion of the unknown type 9 each report a condition that is plainly
    // 0. The swop of position 1 with itself reports its own, and the calls still return normally.
    EXPECT_EQ(conditions.m_aConditions,
              (std::vector<std::string>{"[Soft]0", "[Soft]0", "[Soft]0", "[Soft]n1!=n2"}));
    EXPECT_EQ(s.GetNumLabels(), 2u);
    s.SwopLabels(0, 1);
    EXPECT_EQ(s.GetLabelTypeIDByIndex(0), 2);
}
