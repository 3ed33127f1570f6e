/*
 * Checks how a tree view configuration is filled: from a text list of element names, from presets
 * chosen by the dictionary title, and by InitTreeConfig, which resets it. The parser is tested on
 * plain strings, the rest on a tcTreeDoc, because names have to be resolved to that schema's
 * element types. Results are read straight from the configuration's public sets and its map of
 * display items.
 */
#include "vkTreeFixture.h"

#include "tree/vkElemDisplayItem.h"
#include "tree/vkTreeViewConfig.h"

using namespace qtree;

namespace
{
// Sets only the kind and the element; the other fields keep their defaults, so steps that need a
// text or an attribute are built by hand below.
tsTreePresetStep Step(tsTreePresetStep::teKind eKind, const wchar_t* sElement)
{
    tsTreePresetStep step;
    step.eKind = eKind;
    step.sElement = sElement;
    return step;
}
}

TEST(AutoCollapseElements, EverySeparatorMixGivesTheSameNames)
{
    // The result is a set, so order and repeats in the input vanish: "A,B,C,D,A,B" gives the same
    // four names as "D;C;B;A".
    const std::set<std::wstring> setExpected{L"A", L"B", L"C", L"D"};
    const wchar_t* aTexts[] = {
        L"A, B;C\n D ",   L"A\r\nB\n\rC\nD", L"D;C;B;A",      L" A ,,B ;; C\r\n\r\nD\n",
        L"A,B,C,D,A,B",   L"A\rB\rC\rD",     L"A;B\n\rC,D;;",
    };
    for (const wchar_t* s : aTexts)
        EXPECT_EQ(setExpected, tParseAutoCollapseElements(s)) << std::wstring(s);
    EXPECT_TRUE(tParseAutoCollapseElements(L"").empty());
    // Pieces that are empty after trimming are dropped, so a text of separators and blanks gives
    // no names at all.
    EXPECT_TRUE(tParseAutoCollapseElements(L" ,\n ; ").empty());
    // A blank is trimmed at the ends but does not separate, so a name may contain one.
    EXPECT_EQ(std::set<std::wstring>({L"Two words"}), tParseAutoCollapseElements(L" Two words \n"));
}

TEST(AutoCollapseElements, NamesTheSchemaLacksAreIgnored)
{
    tcTreeDoc t;
    // The list mixes separators, repeats Sense and names an element the schema lacks; just the two
    // known types may arrive in the set.
    t.doc.GetProperties()->SetProperty(tTYPE_STRING, L"TreeView", L"AutoCollapseElements", L"Sense, Missing;Note\nSense");
    tcTreeViewConfig config;
    config.InitTreeConfig(&t.doc);
    tApplyAutoCollapseElements(config, &t.doc);
    EXPECT_EQ(std::unordered_set<tcElement*>({t.pSenseType, t.pNoteType}), config.m_setAutoCollapse);
}

TEST(TreePresets, OnlyTheFirstMatchingTitleAppliesAndOnlyAdds)
{
    tcTreeDoc t;
    t.pDict->SetAttributeSByID(1, L"Glossary");
    tsTreePreset other;
    // Differs from the dictionary title only in its first letter's case and must not match,
    // although it comes first in the list.
    other.sTitle = L"glossary";
    other.aSteps.push_back(Step(tsTreePresetStep::HIDE_CHILDREN, L"Note"));
    tsTreePreset preset;
    preset.sTitle = L"Glossary";
    preset.asNames = {L"Sense", L"Missing", L"Block"};
    tsTreePresetStep collapse;
    // This step names no element, so it works on the preset's asNames: Sense and Block are added
    // and Missing is ignored.
    collapse.eKind = tsTreePresetStep::AUTO_COLLAPSE;
    preset.aSteps.push_back(collapse);
    tsTreePresetStep label;
    label.eKind = tsTreePresetStep::DISPLAY_TEXT;
    label.sElement = L"Sense";
    label.sText = L":";
    // The element name goes directly before the text, giving "Sense:". Joined by a space with the
    // attribute item that follows, the sense reads "Sense: g".
    label.bPrefixElementName = true;
    preset.aSteps.push_back(label);
    tsTreePresetStep attr;
    attr.eKind = tsTreePresetStep::DISPLAY_ATTRIBUTE;
    attr.sElement = L"Sense";
    attr.sAttribute = L"Gloss";
    preset.aSteps.push_back(attr);
    tsTreePresetStep badAttr = attr;
    // The schema has no such attribute, so this step adds no item and the count checked below
    // stays at 2.
    badAttr.sAttribute = L"Nope";
    preset.aSteps.push_back(badAttr);
    tsTreePreset second = preset;
    // Has the same title as the preset before it. If it ran too, Sense would land in
    // m_setHideChildren, which must stay empty.
    second.aSteps = {Step(tsTreePresetStep::HIDE_CHILDREN, L"Sense")};

    tcTreeViewConfig config;
    // An entry made before the preset runs must survive, which shows that applying a preset adds
    // to the set and does not replace it.
    config.m_setAutoCollapse.insert(t.pNoteType);
    EXPECT_TRUE(tApplyTreePreset(config, &t.doc, {other, preset, second}));
    EXPECT_EQ(std::unordered_set<tcElement*>({t.pNoteType, t.pSenseType, t.pBlockType}), config.m_setAutoCollapse);
    EXPECT_TRUE(config.m_setHideChildren.empty());
    ASSERT_EQ(2u, config.m_mapDisplayItems[t.pSenseType].size());
    tcNode* pSense = t.Add(t.pEntry, ID_SENSE);
    pSense->SetAttributeS(t.pGloss, L"g");
    EXPECT_EQ(L"Sense: g", tJoinDisplayItems(config.m_mapDisplayItems[t.pSenseType], pSense));

    tcTreeViewConfig none;
    // With a title no preset has, the call returns false and leaves the configuration untouched.
    t.pDict->SetAttributeSByID(1, L"Other title");
    EXPECT_FALSE(tApplyTreePreset(none, &t.doc, {other, preset}));
    EXPECT_TRUE(none.m_setAutoCollapse.empty());
    EXPECT_TRUE(tBuiltInTreePresets().empty());

    // A preset that depends on an element type the schema lacks is skipped.
    t.pDict->SetAttributeSByID(1, L"Glossary");
    preset.sRequiredElement = L"Missing";
    tcTreeViewConfig skipped;
    tApplyTreePreset(skipped, &t.doc, {preset});
    EXPECT_TRUE(skipped.m_setAutoCollapse.empty());
}

TEST(TreeViewConfig, RebuildingClearsTheOldItemsAndKeepsSettings)
{
    tcTreeDoc t;
    tcTreeViewConfig config;
    config.m_mapDisplayItems[t.pSenseType].push_back(new tcElemDisplayText(L"x"));
    config.m_setHideChildren.insert(t.pSenseType);
    // Initialising again drops display items and hidden children that were added by hand; the
    // checks after it pin the values the plain settings have at that point.
    config.InitTreeConfig(&t.doc);
    EXPECT_TRUE(config.m_mapDisplayItems.empty());
    EXPECT_TRUE(config.m_setHideChildren.empty());
    EXPECT_TRUE(config.m_bShowMaskedItemsBold);
    EXPECT_FALSE(config.m_bNoIntelliCollapse);
    EXPECT_EQ(L", ", config.m_sAttributeSeparator);
}
