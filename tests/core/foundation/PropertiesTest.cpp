/*
 * Checks a list of typed settings, each found by its path and name and stored as text. The typed
 * setters and getters convert to and from that text, so many tests write through one and then read
 * the raw string by index. A subclass records the change and add hooks, which shows which calls
 * report and which stay silent. Indexes are positions in a sorted list, so adding a property can
 * shift those of the others.
 */
#include "foundation/vkProperties.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Records the hooks as the program's option set would see them.
class tcHookedProperties : public tcProperties
{
public:
    // Keeps the indexes in call order, so a test can check which place was reported as well as how
    // often.
    void OnPropertyValueChanged(unsigned nIndex) override { aChanged.push_back(nIndex); }
    void OnPropertyAdded(unsigned nIndex) override { aAdded.push_back(nIndex); }
    std::vector<unsigned> aChanged;
    std::vector<unsigned> aAdded;
};

// Joins path and name as "path|name" in list order, so one comparison checks the whole sorting.
std::vector<std::wstring> Keys(const tcProperties& p)
{
    std::vector<std::wstring> v;
    for (unsigned i = 0; i < p.GetNumProperties(); ++i)
        v.push_back(p.GetPropertyVar(i).GetPath() + L"|" + p.GetPropertyVar(i).GetName());
    return v;
}
}

TEST(Properties, TypeAndMetatypeNames)
{
    EXPECT_EQ(tGetTypeName(tTYPE_BOOL), L"Boolean");
    EXPECT_EQ(tGetTypeName(tTYPE_INTEGER), L"Integer");
    EXPECT_EQ(tGetTypeName(tTYPE_STRING), L"String");
    EXPECT_EQ(tGetTypeName(tTYPE_DOUBLE), L"Double");
    // The cast makes a value with no name of its own; the answer is "?" instead of a read past the
    // names.
    EXPECT_EQ(tGetTypeName(static_cast<teVarType>(9)), L"?");
    // The place in this array is the numeric value of the metatype, so a reordered enumeration
    // would fail here.
    const wchar_t* asMeta[] = {L"", L"File Name", L"Folder", L"Lua Script", L"Font", L"Font Size", L"Color", L"Password"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(tGetMetatypeName(static_cast<teMetatype>(i)), asMeta[i]) << i;
    EXPECT_EQ(tGetMetatypeName(static_cast<teMetatype>(8)), L"?");
}

TEST(Properties, DefaultRecordsAreEmptyStrings)
{
    tcVar v;
    EXPECT_EQ(v.GetType(), tTYPE_STRING);
    EXPECT_EQ(v.GetMetatype(), tMETATYPE_UNSPECIFIED);
    EXPECT_TRUE(v.GetPath().empty() && v.GetName().empty() && v.GetDescription().empty() && v.GetDefault().empty());
    tcProperty p;
    EXPECT_TRUE(p.GetValue().empty());
    p.SetValue(L"x");
    tcProperty copy = p;
    EXPECT_EQ(copy.GetValue(), L"x");
}

TEST(Properties, ListIsSortedByPathThenNameByCharacterCode)
{
    tcHookedProperties p;
    // The properties go in out of order so that each insert has to find its place. "/A" sorts
    // before "/a" because its character code is lower, and "/a" before "/a/b" because a prefix
    // comes first.
    p.AddProperty(tTYPE_STRING, L"/b", L"x");
    p.AddProperty(tTYPE_STRING, L"/a", L"z");
    p.AddProperty(tTYPE_STRING, L"/a", L"y");
    p.AddProperty(tTYPE_STRING, L"/a/b", L"n");
    p.AddProperty(tTYPE_STRING, L"/A", L"n");
    EXPECT_EQ(Keys(p), (std::vector<std::wstring>{L"/A|n", L"/a|y", L"/a|z", L"/a/b|n", L"/b|x"}));
    // Each hook saw the new property's own place.
    EXPECT_EQ(p.aAdded, (std::vector<unsigned>{0, 0, 0, 2, 0}));
    EXPECT_EQ(p.FindPropertyIndex(L"/a", L"z"), 2);
    EXPECT_EQ(p.FindPropertyIndex(L"/a", L"q"), -1);
    // For a key already present the insert position is the one behind it: "z" stands at 2 and the
    // answer is 3. A key beyond all the others gets the list's length, 5.
    EXPECT_EQ(p.FindInsertPosition(L"/a", L"z"), 3);
    EXPECT_EQ(p.FindInsertPosition(L"/a", L"a"), 1);
    EXPECT_EQ(p.FindInsertPosition(L"/c", L"a"), 5);
    tcProperties empty;
    EXPECT_EQ(empty.FindPropertyIndex(L"/a", L"b"), -1);
    EXPECT_EQ(empty.FindInsertPosition(L"/a", L"b"), 0);
    EXPECT_FALSE(empty.PathExists(L"/a"));
}

TEST(Properties, AddPropertyTwiceKeepsTypeAndValueButReplacesTheRest)
{
    tcHookedProperties p;
    EXPECT_TRUE(p.AddProperty(tTYPE_INTEGER, L"/App", L"Size", L"10", L"old", tMETATYPE_FONTSIZE));
    // A new property starts with its default as its value.
    EXPECT_EQ(p.GetPropertyValue(0), L"10");
    p.SetString(L"/App", L"Size", L"12");
    // False means that the property was there already. The type given here is ignored and the
    // value 12 set by the user survives, while description, metatype and default are taken over.
    // That lets a later definition refresh the texts without losing a setting.
    EXPECT_FALSE(p.AddProperty(tTYPE_STRING, L"/App", L"Size", L"14", L"new", tMETATYPE_FONT));
    tcProperty prop = p.GetProperty(0);
    EXPECT_EQ(prop.GetValue(), L"12");
    EXPECT_EQ(prop.GetVar().GetType(), tTYPE_INTEGER);
    EXPECT_EQ(prop.GetVar().GetDescription(), L"new");
    EXPECT_EQ(prop.GetVar().GetMetatype(), tMETATYPE_FONT);
    EXPECT_EQ(prop.GetVar().GetDefault(), L"14");
    EXPECT_EQ(p.aAdded.size(), 1u);
}

TEST(Properties, SetPropertyAddsOrStoresWithoutHooks)
{
    tcHookedProperties p;
    EXPECT_TRUE(p.SetProperty(tTYPE_BOOL, L"/App", L"Flag", L"true"));
    // Adding does report; it is the later overwriting of a value that stays silent, as the empty
    // change list below shows.
    EXPECT_EQ(p.aAdded, std::vector<unsigned>{0});
    tcVar v = p.GetPropertyVar(0);
    EXPECT_EQ(v.GetType(), tTYPE_BOOL);
    EXPECT_EQ(v.GetMetatype(), tMETATYPE_UNSPECIFIED);
    EXPECT_TRUE(v.GetDescription().empty() && v.GetDefault().empty());
    // The new type is ignored, so the property stays Boolean although the call names a string.
    EXPECT_FALSE(p.SetProperty(tTYPE_STRING, L"/App", L"Flag", L"false"));
    EXPECT_EQ(p.GetPropertyValue(0), L"false");
    EXPECT_EQ(p.GetPropertyVar(0).GetType(), tTYPE_BOOL);
    EXPECT_TRUE(p.aChanged.empty());
    EXPECT_EQ(p.aAdded.size(), 1u);
}

TEST(Properties, TypedSettersIgnoreMissingProperties)
{
    tcHookedProperties p;
    // A neighbour on the same path makes sure that the name is compared too, and that a missing
    // name is neither created nor written to the nearest entry.
    p.AddProperty(tTYPE_BOOL, L"/App", L"Known");
    p.SetBool(L"/App", L"Unknown", true);
    p.SetInt(L"/App", L"Unknown", 1);
    p.SetDouble(L"/App", L"Unknown", 1.0);
    p.SetString(L"/App", L"Unknown", L"x");
    p.SetStringW(L"/App", L"Unknown", L"x");
    EXPECT_EQ(p.GetNumProperties(), 1u);
    EXPECT_TRUE(p.aChanged.empty());
}

TEST(Properties, SetPropertyValueCallsTheHookOnlyForARealChange)
{
    tcHookedProperties p;
    p.AddProperty(tTYPE_STRING, L"/App", L"Name", L"abc");
    p.SetPropertyValue(0, L"abc");
    EXPECT_TRUE(p.aChanged.empty());
    // A difference in case alone counts as a change.
    p.SetPropertyValue(0, L"ABC");
    EXPECT_EQ(p.aChanged, std::vector<unsigned>{0});
    EXPECT_EQ(p.GetPropertyValue(0), L"ABC");
    // Index 5 is beyond the single entry; the call does nothing and fires no hook.
    p.SetPropertyValue(5, L"x");
    EXPECT_EQ(p.aChanged.size(), 1u);
}

// One stored text with the default handed to GetBool and the answer expected from it.
struct tsBoolCase
{
    const wchar_t* sValue;
    bool bDefault;
    bool bExpected;
};

TEST(Properties, GetBoolReadsOneTrueAndOnIgnoringCase)
{
    // The defaults beside nonempty texts are the opposite of the expected answers, so falling back
    // to the default would fail. "yes" reads as false, and so does "1 ", since blanks are not
    // trimmed.
    const tsBoolCase aCases[] = {
        {L"1", false, true},   {L"TRUE", false, true}, {L"true", false, true}, {L"On", false, true},
        {L"yes", true, false}, {L"0", true, false},    {L"off", true, false},  {L"1 ", true, false},
        {L"", true, true},     {L"", false, false},
    };
    for (const tsBoolCase& c : aCases)
    {
        tcProperties p;
        p.AddProperty(tTYPE_BOOL, L"/App", L"Flag");
        p.SetString(L"/App", L"Flag", c.sValue);
        // Wrapped in a wxString because the narrow message stream would not print a wide pointer
        // as text.
        EXPECT_EQ(p.GetBool(L"/App", L"Flag", c.bDefault), c.bExpected) << "[" << wxString(c.sValue) << "]";
    }
    tcProperties p;
    EXPECT_TRUE(p.GetBool(L"/App", L"Missing", true));
    EXPECT_FALSE(p.GetBool(L"/App", L"Missing", false));
}

TEST(Properties, SetBoolWritesTrueOrFalse)
{
    tcProperties p;
    p.AddProperty(tTYPE_BOOL, L"/App", L"Flag");
    p.SetBool(L"/App", L"Flag", true);
    EXPECT_EQ(p.GetPropertyValue(0), L"true");
    p.SetBool(L"/App", L"Flag", false);
    EXPECT_EQ(p.GetPropertyValue(0), L"false");
}

TEST(Properties, IntegersRoundTripAsSigned32BitText)
{
    tcProperties p;
    p.AddProperty(tTYPE_INTEGER, L"/App", L"N");
    // The largest unsigned value has the same 32 bits as -1, which is what gets written; reading
    // turns it back into 4294967295. From 2147483648 on, the stored text is negative.
    p.SetInt(L"/App", L"N", 4294967295u);
    EXPECT_EQ(p.GetPropertyValue(0), L"-1");
    EXPECT_EQ(p.GetInt(L"/App", L"N", 7), 4294967295u);
    p.SetInt(L"/App", L"N", 2147483648u);
    EXPECT_EQ(p.GetPropertyValue(0), L"-2147483648");
    p.SetInt(L"/App", L"N", 42);
    EXPECT_EQ(p.GetInt(L"/App", L"N", 7), 42u);
    p.SetString(L"/App", L"N", L"abc");
    // The default 7 is meant for a missing property. Text that is no number reads as 0, and so
    // does one too large to hold.
    EXPECT_EQ(p.GetInt(L"/App", L"N", 7), 0u);
    p.SetString(L"/App", L"N", L"99999999999999999999");
    EXPECT_EQ(p.GetInt(L"/App", L"N", 7), 0u) << "out of range reads as 0";
    EXPECT_EQ(p.GetInt(L"/App", L"Missing", 7), 7u);
}

TEST(Properties, DoublesAreWrittenWithSixDecimals)
{
    tcProperties p;
    p.AddProperty(tTYPE_DOUBLE, L"/App", L"F");
    p.SetDouble(L"/App", L"F", 0.1);
    // Six decimals are written whatever the value, so digits beyond the sixth are lost on the way
    // through the text.
    EXPECT_EQ(p.GetPropertyValue(0), L"0.100000");
    EXPECT_DOUBLE_EQ(p.GetDouble(L"/App", L"F", 9), 0.1);
    EXPECT_DOUBLE_EQ(p.GetDouble(L"/App", L"Missing", 9), 9);
    // The number exceeds the range of a double; the result must be 0 and neither infinity nor the
    // default 9.
    p.SetString(L"/App", L"F", L"1e999");
    EXPECT_EQ(p.GetDouble(L"/App", L"F", 9), 0) << "out of range reads as 0";
}

TEST(Properties, StringGettersAnswerTheValueOrTheDefault)
{
    tcProperties p;
    p.AddProperty(tTYPE_STRING, L"/App", L"Empty");
    p.AddProperty(tTYPE_STRING, L"/App", L"Full", L"text");
    // A property added without a value still counts as present, so the fallback is not used for
    // it.
    EXPECT_EQ(p.GetString(L"/App", L"Empty", L"def"), L"");
    EXPECT_EQ(p.GetString(L"/App", L"Full", L"def"), L"text");
    EXPECT_EQ(p.GetString(L"/App", L"Missing", L"def"), L"def");
    EXPECT_EQ(p.GetValue(L"/App", L"Full", L"def"), L"text");
    EXPECT_EQ(p.GetStringS(L"/App", L"Full", L"def"), L"text");
    // A null fallback comes back as empty text, and null keys are treated as a missing property.
    EXPECT_EQ(p.GetStringS(L"/App", L"Missing", nullptr), L"");
    EXPECT_EQ(p.GetStringS(nullptr, nullptr, L"def"), L"def");
    p.SetStringW(L"/App", L"Empty", L"w");
    EXPECT_EQ(p.GetString(L"/App", L"Empty", L""), L"w");
}

TEST(Properties, CmpStringSComparesByCharacterCode)
{
    tcProperties p;
    p.AddProperty(tTYPE_STRING, L"/App", L"S", L"abc");
    // -2 is kept for a missing property, apart from the three results of a comparison.
    EXPECT_EQ(p.CmpStringS(L"/App", L"Missing", L"abc"), -2);
    EXPECT_EQ(p.CmpStringS(L"/App", L"S", L"abc"), 0);
    // The sign is that of the given text against the stored one: "ab" is less than the stored
    // "abc" and gives -1, "abd" is greater and gives 1. Capitals have lower codes, so "ABC" gives
    // -1.
    EXPECT_EQ(p.CmpStringS(L"/App", L"S", L"ab"), -1);
    EXPECT_EQ(p.CmpStringS(L"/App", L"S", L"abd"), 1);
    EXPECT_EQ(p.CmpStringS(L"/App", L"S", L"ABC"), -1);
}

TEST(Properties, PathExistsOnlyForAnExactPath)
{
    tcProperties p;
    p.AddProperty(tTYPE_STRING, L"/App", L"A");
    p.AddProperty(tTYPE_STRING, L"/Other", L"A");
    EXPECT_TRUE(p.PathExists(L"/App"));
    // Neither the beginning of a stored path nor a path below it counts as existing.
    EXPECT_FALSE(p.PathExists(L"/Ap"));
    EXPECT_FALSE(p.PathExists(L"/App/Sub"));
    EXPECT_TRUE(p.PropertyExists(L"/App", L"A"));
    EXPECT_FALSE(p.PropertyExists(L"/App", L"B"));
}

TEST(Properties, OutOfRangeReadsGiveDefaultsAndCopiesAreIndependent)
{
    tcProperties p;
    p.AddProperty(tTYPE_INTEGER, L"/App", L"N", L"5", L"desc", tMETATYPE_FONTSIZE);
    // An index past the end yields a default record, whose type is string; the integer type of the
    // one real entry shows the difference.
    EXPECT_EQ(p.GetProperty(3).GetVar().GetType(), tTYPE_STRING);
    EXPECT_TRUE(p.GetProperty(3).GetValue().empty());
    EXPECT_TRUE(p.GetPropertyVar(3).GetName().empty());
    EXPECT_TRUE(p.GetPropertyValue(3).empty());

    tcProperties copy = p;
    // Writing to the copy must leave the original at 5, so the two cannot share their records.
    copy.SetInt(L"/App", L"N", 9);
    EXPECT_EQ(p.GetInt(L"/App", L"N", 0), 5u);
    EXPECT_EQ(copy.GetInt(L"/App", L"N", 0), 9u);
    EXPECT_EQ(copy.GetPropertyVar(0).GetDescription(), L"desc");

    p.Clear();
    EXPECT_EQ(p.GetNumProperties(), 0u);
}
