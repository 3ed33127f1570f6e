/*
 * Checks how stored attribute window settings become a tsF1Config, and how the rules for automatic
 * new boxes are parsed against a schema. GetAttrWindowOptions fills the switches and the label
 * width from a property set, while Helper_AddAutoNewControls adds child and attribute pairs under
 * their parent type. Those pairs pile up over repeated calls on one config, so tests that need a
 * clean result start with a new one. LoadF1Settings takes the same kind of rules from the
 * document's own properties. The remaining tests cover limits, sizes and the declaration of
 * settings, and no window is opened for them.
 */
#include "panels/Section_Attributes.h"

#include "vkExportFixture.h"
#include "vkTestSchema.h"

#include "foundation/vkProperties.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"

#include <gtest/gtest.h>

using namespace qtest;

namespace
{
// The rules are matched against element types and attributes alone, so the fixture is made without
// entries.
tsExportFixtureOptions tEmpty()
{
    tsExportFixtureOptions o;
    o.bEntries = false;
    return o;
}

// Element types P and C, C a child of P, with attribute A on C.
struct tsRuleSchema
{
    // The fixture is built before the constructor body runs, which adds the types to its schema. P
    // allows C, but C does not allow P, and the rule tests depend on that direction.
    tcExportFixture f{tEmpty()};
    tcElement* pP = nullptr;
    tcElement* pC = nullptr;
    tcAttribute* pA = nullptr;
    tsRuleSchema()
    {
        tcDTD& dtd = *f.doc.GetDTD();
        pP = AddType(dtd, L"P", 100, NODE_NODE);
        pC = AddType(dtd, L"C", 101, NODE_NODE);
        pA = AddAttr(pC, 1, ATTR_CDATA, L"A");
        pP->AddChildElement(pC, CHILD_ZEROORMORE, 0);
    }
};
}

TEST(F1Config, StoredLabelWidthIsClampedAsUnsigned)
{
    // The accepted range is 30 to 500. A stored -5 becomes a very large number when read as
    // unsigned, so it ends at 500 and not at 30.
    struct
    {
        int nStored;
        int nWant;
    } aCases[] = {{10, 30}, {1000, 500}, {-5, 500}, {30, 30}, {500, 500}, {90, 90}, {250, 250}};
    for (const auto& c : aCases)
    {
        tcProperties set;
        set.SetProperty(tTYPE_INTEGER, L"/AttrWindow", L"TextLabelWidth", wxString::Format("%d", c.nStored));
        tsF1Config config;
        GetAttrWindowOptions(config, &set);
        EXPECT_EQ(c.nWant, config.m_nTextLabelWidth) << c.nStored;
    }
}

TEST(F1Config, SwitchesTakeTheirDefaultsWhenUnsetAndNothingWithoutAnOptionSet)
{
    tcProperties empty;
    tsF1Config config;
    // Both switches start opposite to their defaults, which shows that an empty option set writes
    // the defaults instead of leaving the fields as they were.
    config.m_bShowNewBoxes = false;
    config.m_bBoldLabels = true;
    GetAttrWindowOptions(config, &empty);
    EXPECT_TRUE(config.m_bShowNewBoxes);
    EXPECT_TRUE(config.m_bGroupFields);
    EXPECT_TRUE(config.m_bBoldHeadings);
    EXPECT_FALSE(config.m_bBoldLabels);
    EXPECT_FALSE(config.m_bShowFixedAttributes);
    EXPECT_FALSE(config.m_bShowHeadingHierarchy);
    EXPECT_EQ(90, config.m_nTextLabelWidth);

    // A null option set leaves the config untouched, so the values set here must survive the call.
    tsF1Config untouched;
    untouched.m_nTextLabelWidth = 77;
    untouched.m_bBoldLabels = true;
    GetAttrWindowOptions(untouched, nullptr);
    EXPECT_EQ(77, untouched.m_nTextLabelWidth);
    EXPECT_TRUE(untouched.m_bBoldLabels);

    tcProperties set;
    set.SetProperty(tTYPE_BOOL, L"/AttrWindow", L"BoldLabels", L"1");
    set.SetProperty(tTYPE_BOOL, L"/AttrWindow", L"ShowNewBoxes", L"0");
    GetAttrWindowOptions(config, &set);
    EXPECT_TRUE(config.m_bBoldLabels);
    EXPECT_FALSE(config.m_bShowNewBoxes);
}

TEST(F1Config, AutoNewRulesAddOnlyChildrenTheSchemaAllows)
{
    // A rule reads parent/child:attribute, with spaces around the names ignored. An unknown
    // attribute still adds the pair, with a null attribute, but a second colon rejects the rule.
    // The default parent steps in when the rule names no parent or an unknown one: "X/C" fails
    // alone and works with P.
    struct
    {
        const wchar_t* sRule;
        const wchar_t* sDefaultParent;
        bool bAdded;
        bool bWithAttribute;
    } aCases[] = {
        {L"P/C:A", L"", true, true},       {L"P/C:B", L"", true, false}, {L"P/C:", L"", true, false},
        {L"P/C:A:B", L"", false, false},   {L"X/C", L"", false, false},  {L"C/P", L"", false, false},
        {L"C", L"", false, false},         {L"C:A", L"P", true, true},   {L" P / C ", L"", true, false},
        {L"X/C", L"P", true, false},       {L"", L"P", false, false},
    };
    for (const auto& c : aCases)
    {
        tsRuleSchema s;
        tsF1Config config;
        Helper_AddAutoNewControls(config, &s.f.doc, c.sDefaultParent, c.sRule);
        auto it = config.m_mapAutoNewControls.find(s.pP);
        // The lookup uses find because operator[] would insert an empty list, and the check below
        // for an empty map would then fail.
        const bool bAdded = it != config.m_mapAutoNewControls.end() && !it->second.empty();
        EXPECT_EQ(c.bAdded, bAdded) << c.sRule;
        if (bAdded && c.bAdded)
        {
            ASSERT_EQ(1u, it->second.size()) << c.sRule;
            EXPECT_EQ(s.pC, it->second[0].first) << c.sRule;
            EXPECT_EQ(c.bWithAttribute ? s.pA : nullptr, it->second[0].second) << c.sRule;
        }
        if (!c.bAdded)
        {
            EXPECT_TRUE(config.m_mapAutoNewControls.empty()) << c.sRule;
        }
    }
}

TEST(F1Config, ARepeatedRuleAddsOnePairAndOrderIsFirstAddition)
{
    tsRuleSchema s;
    tsF1Config config;
    Helper_AddAutoNewControls(config, &s.f.doc, L"", L"P/C:A");
    Helper_AddAutoNewControls(config, &s.f.doc, L"", L"P/C");
    Helper_AddAutoNewControls(config, &s.f.doc, L"", L"P/C:A");
    // A pair is identified by child and attribute together, so "P/C:A" and "P/C" count as two. The
    // third call repeats the first and adds nothing.
    const auto& aList = config.m_mapAutoNewControls[s.pP];
    ASSERT_EQ(2u, aList.size());
    EXPECT_EQ(s.pA, aList[0].second);
    EXPECT_EQ(nullptr, aList[1].second);
    Helper_AddAutoNewControls(config, nullptr, L"", L"P/C");
    EXPECT_EQ(2u, config.m_mapAutoNewControls[s.pP].size());

    // The list ends at the null pointer. Its rules name no parent, so P is supplied for them, and
    // the repeated "C" again collapses into one pair.
    const wchar_t* asRules[] = {L"C:A", L"C", L"C", nullptr};
    tsF1Config viaList;
    Helper_AddNewBoxesFor(viaList, &s.f.doc, L"P", asRules);
    EXPECT_EQ(2u, viaList.m_mapAutoNewControls[s.pP].size());
}

TEST(F1Config, DocumentRulesAreReadLineByLineWithEveryLineEnding)
{
    tsRuleSchema s;
    s.f.doc.GetProperties()->SetProperty(tTYPE_STRING, L"UserInterface", L"AutoNewEditControls",
                                         L"  P/C:A \r\nC\nP/C\r\r X/C:A");
    tsF1Config config;
    // The set is filled beforehand to show that loading the settings empties it.
    config.m_setXMLBlockElements.insert(s.pC);
    LoadF1Settings(config, &s.f.doc);
    // The line without "/" has no parent; X/C names no parent type.
    const auto& aList = config.m_mapAutoNewControls[s.pP];
    ASSERT_EQ(2u, aList.size());
    EXPECT_EQ(s.pA, aList[0].second);
    EXPECT_EQ(nullptr, aList[1].second);
    EXPECT_TRUE(config.m_setXMLBlockElements.empty());
}

TEST(F1Config, RebuildLimitAndRowHeightRules)
{
    // Zero and values above 60000 both give 60000, while 1 is accepted as it stands. With nothing
    // stored the limit is 6000.
    struct
    {
        const wchar_t* sStored;
        int nWant;
    } aLimits[] = {{L"0", 60000}, {L"70000", 60000}, {L"1", 1}, {L"60000", 60000}, {L"6000", 6000}};
    for (const auto& c : aLimits)
    {
        tcProperties set;
        set.SetProperty(tTYPE_INTEGER, L"/AttrWindow", L"MaxRebuildTime", c.sStored);
        EXPECT_EQ(c.nWant, tF1RebuildLimit(&set)) << c.sStored;
    }
    tcProperties empty;
    EXPECT_EQ(6000, tF1RebuildLimit(&empty));

    // The probed height is kept between 24 and 100: 18 is raised to 24 and 140 is lowered to 100.
    struct
    {
        int nBest;
        int nWant;
    } aHeights[] = {{18, 24}, {24, 24}, {30, 30}, {100, 100}, {140, 100}};
    for (const auto& c : aHeights)
        EXPECT_EQ(c.nWant, tF1RowHeightFromProbe(c.nBest)) << c.nBest;

    // At a width of 700 the column shrinks to 100 only when both flags are set; either one alone
    // leaves it at 160.
    struct
    {
        int nWidth;
        bool bWide, bCompact;
        int nWant;
    } aColumns[] = {{300, false, false, 100}, {900, false, false, 160}, {150, false, false, 80},
                    {700, true, true, 100},   {700, true, false, 160},  {700, false, true, 160}};
    for (const auto& c : aColumns)
        EXPECT_EQ(c.nWant, CAttributes2::ColumnWidthFor(c.nWidth, c.bWide, c.bCompact)) << c.nWidth;
}

TEST(F1Config, SettingsAreDeclaredWithTheirDescriptionsAndKeepStoredValues)
{
    tcProperties set;
    // The width is stored before the settings are declared, so the declaration must add what is
    // missing without replacing 120 by its default.
    set.SetProperty(tTYPE_INTEGER, L"/AttrWindow", L"TextLabelWidth", L"120");
    tDeclareAttrWindowSettings(set);
    const int nWidth = set.FindPropertyIndex(L"/AttrWindow", L"TextLabelWidth");
    ASSERT_GE(nWidth, 0);
    EXPECT_EQ(L"120", set.GetPropertyValue(static_cast<unsigned>(nWidth)));
    const int nBoxes = set.FindPropertyIndex(L"/AttrWindow", L"ShowNewBoxes");
    ASSERT_GE(nBoxes, 0);
    EXPECT_EQ(L"Show special 'new' boxes under Attributes (F1)",
              set.GetPropertyVar(static_cast<unsigned>(nBoxes)).GetDescription());
    // The fallbacks passed here differ from the expected values, so true and 6000 can only come
    // from the declared defaults.
    EXPECT_TRUE(set.GetBool(L"/AttrWindow", L"ShowNewBoxes", false));
    EXPECT_EQ(6000u, set.GetInt(L"/AttrWindow", L"MaxRebuildTime", 0));
}
