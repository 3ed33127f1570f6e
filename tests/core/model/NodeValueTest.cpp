// Node attribute values: defaults, slot upkeep, typed reads and writes,
// list items, the text forms and the setters from text.
#include "../../support/NodeTestSupport.h"

#include "model/vkUser.h"

#include <gtest/gtest.h>

#include <wx/string.h>

using namespace qnode;

namespace
{
// An element type E with a list "L" of items 3 "three", 5 "five", 7 "seven"
// and one label set.
struct tsValues
{
    // As the first member, dtd is constructed before AddType uses it to register E.
    tcDTD dtd;
    tcElement* E = AddType(dtd, L"E", 10);
    tcAttrList* pList = new tcAttrList(L"L");
    tcLabelSet* pLabels = new tcLabelSet;
    tsValues()
    {
        pList->SetID(dtd.AssignListID());
        pList->AddListItem(3, L"three", true);
        pList->AddListItem(5, L"five", true);
        pList->AddListItem(7, L"seven", true);
        pList->AddLabelSetLoad(pLabels);
        dtd.AddAttrListLoad(pList);
        // Items that a test adds get IDs from 100 on, which cannot be confused with the fixed
        // items 3, 5 and 7. The label set is attached to the list so that a test can see whether
        // an added item also receives a label.
        dtd.SetNextListID(100);
    }
};

const wxString kComma(L",");
}

// A default text is used only if the kind of the attribute allows it and defaults are not switched
// off. Numbers take the leading digits, so "12abc" gives 12 and "x" gives 0. REQUIRED, IMPLIED and
// AUTONUMBER ignore the text, and the two list types start without an item even when the default
// says "5".
TEST(NodeValueDefaults, NewValuesFollowTypeKindAndDefaultText)
{
    struct tsRow
    {
        teType eType;
        teDefaultType eKind;
        const wchar_t* sDefault;
        bool bNoDefaults;
        const wchar_t* sRaw; // the raw form of the new value
    } rows[] = {
        {ATTR_NDATA, ATTRDEF_VALUE, L"12abc", false, L"12"},
        {ATTR_NDATA, ATTRDEF_VALUE, L"12abc", true, L"0"},
        {ATTR_NDATA, ATTRDEF_REQUIRED, L"12", false, L"0"},
        {ATTR_NDATA, ATTRDEF_VALUE, L"x", false, L"0"},
        {ATTR_CDATA, ATTRDEF_VALUE, L"dflt", false, L"dflt"},
        {ATTR_CDATA, ATTRDEF_VALUE, L"dflt", true, L""},
        {ATTR_CDATA, ATTRDEF_IMPLIED, L"dflt", false, L""},
        {ATTR_CDATA, ATTRDEF_HYPERLINK, L"http://x", false, L"http://x"},
        {ATTR_CDATA, ATTRDEF_SOUNDFILE, L"a.wav", false, L"a.wav"},
        {ATTR_CDATA, ATTRDEF_AUTONUMBER, L"1", false, L""},
        {ATTR_LUASCRIPT, ATTRDEF_VALUE, L"return 1", false, L"return 1"},
        {ATTR_LIST, ATTRDEF_VALUE, L"5", false, L"0"},
        {ATTR_LISTN, ATTRDEF_VALUE, L"5", false, L""},
    };
    for (const tsRow& r : rows)
    {
        SCOPED_TRACE(testing::Message() << r.eType << "/" << r.eKind << "/" << r.bNoDefaults);
        tsValues s;
        tcAttribute* a = AddAttr(s.E, 1, r.eType, r.eKind, r.sDefault, s.pList);
        // bNoDefaults is handed on to SetElement, so the same definition gives 12 in the first row
        // and 0 in the second.
        tcNode* n = Make(s.E, r.bNoDefaults);
        EXPECT_EQ(n->GetAttributeRawAsString(a, nullptr), r.sRaw);
        // The slot gets the type of its definition even when its value is empty, since later reads
        // and writes depend on the slot's own type.
        EXPECT_EQ(n->GetAttributeValueType(0), r.eType);
        delete n;
    }
}

// A fresh node made like a model copies the model's type and defaults when
// none of them holds memory (numbers, empty texts), into slots of its own;
// a model holding a text or a list leaves the node as it was.
TEST(NodeValueDefaults, NodeMadeLikeAModelCopiesOnlyDefaultsWithoutMemory)
{
    struct tsRow
    {
        teType eType;
        teDefaultType eKind;
        const wchar_t* sDefault;
        // What counts is whether a slot holds memory, not the type alone. An IMPLIED text ignores
        // its default and stays empty, and a FIXED text is read from the definition, so both can
        // be copied. A VALUE text holds its own string, and an ID list is refused even when it has
        // no items.
        bool bCopied;
    } rows[] = {
        {ATTR_NDATA, ATTRDEF_VALUE, L"12", true},      {ATTR_NDATA, ATTRDEF_REQUIRED, nullptr, true},
        {ATTR_LIST, ATTRDEF_VALUE, L"5", true},        {ATTR_CDATA, ATTRDEF_IMPLIED, L"dflt", true},
        {ATTR_CDATA, ATTRDEF_FIXED, L"fixed", true},   {ATTR_CDATA, ATTRDEF_VALUE, L"dflt", false},
        {ATTR_LUASCRIPT, ATTRDEF_VALUE, L"return 1", false}, {ATTR_LISTN, ATTRDEF_IMPLIED, nullptr, false},
        {ATTR_LISTNS, ATTRDEF_VALUE, L"5", false},
    };
    for (const tsRow& r : rows)
    {
        SCOPED_TRACE(testing::Message() << r.eType << "/" << r.eKind);
        tsValues s;
        // A number stands in slot 0 of each model. In the refused rows it could have been copied
        // alone, so finding no slots at all in the node shows that the refusal comes before
        // anything is changed.
        tcAttribute* num = AddAttr(s.E, 1, ATTR_NDATA, ATTRDEF_VALUE, L"7");
        tcAttribute* a = AddAttr(s.E, 2, r.eType, r.eKind, r.sDefault, s.pList);
        tcNode* pModel = Make(s.E);
        tcElementNode* n = new tcElementNode;
        ASSERT_EQ(r.bCopied, n->SetElementLike(*pModel));
        if (r.bCopied)
        {
            EXPECT_EQ(s.E, n->GetElement());
            ASSERT_EQ(2u, n->GetNumAttributes());
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ(pModel->GetAttributeValueType(i), n->GetAttributeValueType(i));
            EXPECT_EQ(pModel->GetAttributeRawAsString(a, nullptr), n->GetAttributeRawAsString(a, nullptr));
            EXPECT_EQ(7, n->GetAttributeI(num));
            // The copy's slots are its own.
            n->SetAttributeI(num, 9);
            // Writing 9 to the copy must leave 7 in the model; shared slots would change every
            // node made from the same model.
            EXPECT_EQ(7, pModel->GetAttributeI(num));
            // A node that has its type already is no fresh node.
            tcElementNode* pTyped = Make(s.E);
            EXPECT_FALSE(pTyped->SetElementLike(*pModel));
            delete pTyped;
        }
        else
        {
            EXPECT_EQ(nullptr, n->GetElement());
            EXPECT_EQ(0u, n->GetNumAttributes());
        }
        // The copy goes first and the model is read afterwards, which would go wrong if both nodes
        // owned the same slots.
        delete n;
        // The model's values outlive the copy.
        EXPECT_EQ(7, pModel->GetAttributeI(num));
        delete pModel;
    }
}

TEST(NodeValueDefaults, CreateDefaultTakesTheGivenValueOrText)
{
    tsValues s;
    tcAttribute* list = AddAttr(s.E, 1, ATTR_LIST, ATTRDEF_FIXED, nullptr, s.pList);
    tcAttribute* multi = AddAttr(s.E, 2, ATTR_LISTN, ATTRDEF_IMPLIED, nullptr, s.pList);
    tcAttribute* text = AddAttr(s.E, 3, ATTR_CDATA, ATTRDEF_VALUE, L"dflt");
    tcNode* n = Make(s.E);
    // The third argument is the number or item ID and the fourth the text. A FIXED definition does
    // not stop the given ID 5 from being stored.
    n->CreateDefaultAttrValue(0, ATTR_LIST, 5, nullptr, false); // a fixed list keeps it
    EXPECT_EQ(n->GetAttributeListID(list), 5u);
    n->CreateDefaultAttrValue(1, ATTR_LISTN, 7, nullptr, false);
    EXPECT_EQ(*n->GetAttributeListN(multi), std::vector<unsigned int>{7});
    n->CreateDefaultAttrValue(2, ATTR_CDATA, 0, L"given", false);
    EXPECT_STREQ(n->GetAttributeS(text), L"given");
    // An empty text counts as given and is stored as such. Only a reset brings the definition's
    // default back, as the next call shows.
    n->CreateDefaultAttrValue(2, ATTR_CDATA, 0, L"", false);
    EXPECT_STREQ(n->GetAttributeS(text), L"");
    n->ResetAttributeValue(2);
    EXPECT_STREQ(n->GetAttributeS(text), L"dflt");
    // ATTR_MAX is the type of a slot without content: the old text is dropped and the slot answers
    // with that type.
    n->CreateDefaultAttrValue(2, ATTR_MAX, 0, nullptr, false); // nothing stored
    EXPECT_EQ(n->GetAttributeValueType(2), ATTR_MAX);
    delete n;
}

TEST(NodeValueForms, TypeByTextFormTable)
{
    struct tsRow
    {
        const char* sCase;
        teType eType;
        teDefaultType eKind;
        const wchar_t* sDefault;
        // Without a list the item ID cannot be resolved, and even the raw form is then empty
        // although 5 was stored. With a list, an unknown ID 99 is empty for display but stays
        // visible as "99" in raw form.
        bool bList;
        std::function<void(tcNode*, tcAttribute*)> set;
        // Null selects the default separators, which differ by form: items 3 and 7 are displayed
        // as "three seven" with a space between, but come out raw as "37" with nothing between.
        const wchar_t* sSep;
        // Null means that any text other than an empty one will do, since the wording of a script
        // error comes from the script library.
        const wchar_t* sDisplay;
        // This form differs from display for scripts alone: display runs the script and shows its
        // result, while this one returns the script text.
        const wchar_t* sDeprecated;
        // The raw form shows what is stored, so a number 0 is "0" here but empty for display, and
        // an attribute that refers to a user gives the ID even where no name can be found.
        const wchar_t* sRaw;
    } rows[] = {
        {"text", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, false,
         [](tcNode* n, tcAttribute* a) { n->SetAttributeS(a, L"word"); }, nullptr, L"word", L"word", L"word"},
        {"fixed text", ATTR_CDATA, ATTRDEF_FIXED, L"fix", false, [](tcNode*, tcAttribute*) {}, nullptr, L"fix",
         L"fix", L"fix"},
        {"number", ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, false,
         [](tcNode* n, tcAttribute* a) { n->SetAttributeI(a, -42); }, nullptr, L"-42", L"-42", L"-42"},
        {"number 0", ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, false, [](tcNode*, tcAttribute*) {}, nullptr, L"", L"",
         L"0"},
        {"fixed number", ATTR_NDATA, ATTRDEF_FIXED, L"9 lives", false, [](tcNode*, tcAttribute*) {}, nullptr, L"9",
         L"9", L"9"},
        {"user without document", ATTR_NDATA, ATTRDEF_USERCHANGED, nullptr, false,
         [](tcNode* n, tcAttribute* a) { n->SetAttributeI(a, 2); }, nullptr, L"", L"", L"2"},
        {"list item", ATTR_LIST, ATTRDEF_IMPLIED, nullptr, true,
         [](tcNode* n, tcAttribute* a) { n->SetAttributeListID(a, 5); }, nullptr, L"five", L"five", L"5"},
        {"unknown list item", ATTR_LIST, ATTRDEF_IMPLIED, nullptr, true,
         [](tcNode* n, tcAttribute* a) { n->SetAttributeListID(a, 99); }, nullptr, L"", L"", L"99"},
        {"list item without list", ATTR_LIST, ATTRDEF_IMPLIED, nullptr, false,
         [](tcNode* n, tcAttribute* a) { n->SetAttributeListID(a, 5); }, nullptr, L"", L"", L""},
        {"items, unknown kept as empty", ATTR_LISTN, ATTRDEF_IMPLIED, nullptr, true,
         [](tcNode* n, tcAttribute* a) {
             n->AddAttributeListID(a, 3);
             // An unknown ID keeps its position as an empty text, so the display ends with the
             // separator, "three, ", and the number of pieces still equals the number of IDs.
             n->AddAttributeListID(a, 99);
         },
         L", ", L"three, ", L"three, ", L"3, 99"},
        {"items, default separators", ATTR_LISTN, ATTRDEF_IMPLIED, nullptr, true,
         [](tcNode* n, tcAttribute* a) {
             n->AddAttributeListID(a, 3);
             n->AddAttributeListID(a, 7);
         },
         nullptr, L"three seven", L"three seven", L"37"},
        {"no items", ATTR_LISTNS, ATTRDEF_IMPLIED, nullptr, true, [](tcNode*, tcAttribute*) {}, nullptr, L"", L"",
         L""},
        {"script", ATTR_LUASCRIPT, ATTRDEF_IMPLIED, nullptr, false,
         [](tcNode* n, tcAttribute* a) {
             // The chunk defines main and returns its result, so the display is the string that
             // main gives back.
             n->SetAttributeS(a, L"function main() return 'from main' end return main()");
         },
         nullptr, L"from main", L"function main() return 'from main' end return main()",
         L"function main() return 'from main' end return main()"},
        {"script that does not compile", ATTR_LUASCRIPT, ATTRDEF_IMPLIED, nullptr, false,
         [](tcNode* n, tcAttribute* a) { n->SetAttributeS(a, L"return ("); }, nullptr, nullptr, L"return (",
         L"return ("},
        {"type beyond the table", static_cast<teType>(9), ATTRDEF_IMPLIED, nullptr, false,
         [](tcNode*, tcAttribute*) {}, nullptr, L"", L"", L""},
        {"no value type", ATTR_MAX, ATTRDEF_IMPLIED, nullptr, false, [](tcNode*, tcAttribute*) {}, nullptr, L"", L"",
         L""},
    };
    for (const tsRow& r : rows)
    {
        SCOPED_TRACE(r.sCase);
        tsValues s;
        tcAttribute* a = AddAttr(s.E, 1, r.eType, r.eKind, r.sDefault, r.bList ? s.pList : nullptr);
        tcNode* n = Make(s.E);
        r.set(n, a);
        if (r.sDisplay)
            EXPECT_EQ(n->GetAttributeDisplayAsString(a, r.sSep), r.sDisplay);
        else
            EXPECT_NE(n->GetAttributeDisplayAsString(a, r.sSep), L""); // the compiler's message
        EXPECT_EQ(n->GetAttributeDeprecatedAsString(a, r.sSep), r.sDeprecated);
        EXPECT_EQ(n->GetAttributeRawAsString(a, r.sSep), r.sRaw);
        // Slot 0 belongs to the only attribute, so reading by index must agree with reading by
        // definition in each row, including the rows with unusual types.
        EXPECT_EQ(n->GetAttributeDisplayAsStringByIndex(0, r.sSep), n->GetAttributeDisplayAsString(a, r.sSep));
        delete n;
    }
    // A node without element type has no slots. Null definitions and index 0 then have to give
    // empty texts.
    tcNode bare;
    EXPECT_EQ(bare.GetAttributeDisplayAsString(nullptr, nullptr), L"");
    EXPECT_EQ(bare.GetAttributeDisplayAsStringByIndex(0, nullptr), L"");
    EXPECT_EQ(bare.GetAttributeLuaStrValue(nullptr), L"");
}

TEST(NodeValueForms, FixedTextReadsTheDefaultOnlyThroughFixedAwareReads)
{
    tsValues s;
    tcAttribute* a = AddAttr(s.E, 4, ATTR_CDATA, ATTRDEF_FIXED, L"fix");
    tcNode* n = Make(s.E);
    // A fixed text lives in the definition, not in the slot. GetAttributePStrValue looks at the
    // definition first, while the other two reads return the slot, which is empty. Code that shows
    // values to a user needs the first one.
    EXPECT_STREQ(n->GetAttributePStrValue(a), L"fix");
    EXPECT_STREQ(n->GetAttributeSByID(4), L"");
    EXPECT_STREQ(n->GetAttributeS(a), L"");
    // A stored text under a fixed definition is freed with the node.
    n->SetAttributeS(a, L"stored");
    // Both texts now exist side by side: the slot read gives "stored", the fixed-aware read still
    // gives "fix".
    EXPECT_STREQ(n->GetAttributeS(a), L"stored");
    EXPECT_STREQ(n->GetAttributePStrValue(a), L"fix");
    delete n;
}

TEST(NodeValueForms, UserKindsShowAndTakeNamesThroughTheDocument)
{
    tsValues s;
    tcAttribute* a = AddAttr(s.E, 1, ATTR_NDATA, ATTRDEF_USERCREATED);
    // The hook below is a lambda without captures so that it can be a plain function pointer. It
    // can still reach a static variable, which is why the manager's address is kept in one.
    static tcUserManager* s_pUsers = nullptr;
    tcUserManager users;
    users.UserManagerInit();
    tcUser* u = users.AddUserLoad(7, L"maria", L"", L"", L"");
    ASSERT_NE(u, nullptr);
    s_pUsers = &users;
    // The hooks are shared by the whole program, so the old set is saved here and put back below,
    // before users goes out of scope.
    tsNodeHooks old = tGetNodeHooks();
    tsNodeHooks hooks = old;
    hooks.pfnGetUserManager = [](tcNode*) { return s_pUsers; };
    tSetNodeHooks(hooks);

    tcNode* n = Make(s.E);
    // The display setter looks the name up and stores the ID, here 7; the display read goes the
    // other way from 7 to the name.
    EXPECT_TRUE(n->SetAttributeDisplayByString(a, L"maria", false, kComma));
    EXPECT_EQ(n->GetAttributeI(a), 7);
    EXPECT_EQ(n->GetAttributeDisplayAsString(a, nullptr), L"maria");
    EXPECT_EQ(n->GetAttributeRawAsString(a, nullptr), L"7");
    // An unknown name is not reported as a failure: the call returns true and the stored ID
    // becomes 0, which replaces the 7 from before.
    EXPECT_TRUE(n->SetAttributeDisplayByString(a, L"nobody", false, kComma));
    EXPECT_EQ(n->GetAttributeI(a), 0);
    // The raw and deprecated setters read numbers.
    EXPECT_TRUE(n->SetAttributeRawByString(a, L"7", false, kComma));
    EXPECT_EQ(n->GetAttributeDisplayAsString(a, nullptr), L"maria");
    EXPECT_TRUE(n->SetAttributeDeprecatedByString(a, nullptr, false, kComma));
    EXPECT_EQ(n->GetAttributeI(a), 0);

    tSetNodeHooks(old);
    // With the old hooks back there is no user manager, so the ID 7 can be stored and read but
    // shows no name, and a name given to the display setter leaves the 7 alone.
    n->SetAttributeI(a, 7);
    EXPECT_EQ(n->GetAttributeDisplayAsString(a, nullptr), L"");
    EXPECT_TRUE(n->SetAttributeDisplayByString(a, L"maria", false, kComma)); // nothing without users
    EXPECT_EQ(n->GetAttributeI(a), 7);
    delete n;
}

TEST(NodeValueSetters, FromTextWithPartialFailures)
{
    // Each row starts from 11 or from item 3, so a refused text shows as an unchanged value.
    // Setting a multiple list from text adds to what is there, which is why the 3 stays in front
    // in those rows.
    struct tsRow
    {
        const char* sCase;
        teType eType;
        int nForm; // 0 raw, 1 display, 2 deprecated
        const wchar_t* sText;
        // With this set, an item text that the list lacks becomes a new item. The first one gets
        // ID 100, the next list ID of the schema.
        bool bAddMissing;
        // False does not mean that nothing was stored. By ID, "7,x,5" adds 7, stops at x and gives
        // "3,7". By text, "seven,eight,five" skips the unknown piece, goes on and gives "3,7,5".
        // Both return false, so a caller that needs all or nothing has to restore the old value
        // itself.
        bool bResult;
        const wchar_t* sRawAfter;
    } rows[] = {
        {"number with thousands separator", ATTR_NDATA, 0, L"1,234", false, true, L"1234"},
        {"number without digits", ATTR_NDATA, 0, L"abc", false, true, L"0"},
        {"raw null number changes nothing", ATTR_NDATA, 0, nullptr, false, true, L"11"},
        {"display null number is 0", ATTR_NDATA, 1, nullptr, false, true, L"0"},
        {"item by ID", ATTR_LIST, 0, L"7", false, true, L"7"},
        {"item ID with a letter", ATTR_LIST, 0, L"5x", false, false, L"3"},
        {"item ID the list lacks", ATTR_LIST, 0, L"4", false, false, L"3"},
        {"empty item text changes nothing", ATTR_LIST, 1, L"", false, true, L"3"},
        {"item by text", ATTR_LIST, 1, L"seven", false, true, L"7"},
        {"unknown item text", ATTR_LIST, 1, L"eight", false, false, L"3"},
        {"unknown item text added", ATTR_LIST, 2, L"eight", true, true, L"100"},
        {"items by ID", ATTR_LISTN, 0, L"7,3", false, true, L"3,7"},
        {"items by ID, bad piece stops", ATTR_LISTN, 0, L"7,x,5", false, false, L"3,7"},
        {"items by text, unknown skipped", ATTR_LISTN, 1, L"seven,eight,five", false, false, L"3,7,5"},
        {"items by text, unknown added", ATTR_LISTN, 1, L"seven,eight", true, true, L"3,7,100"},
        {"deprecated: the whole text is one item", ATTR_LISTN, 2, L"three,five", false, false, L"3"},
        {"deprecated: one item added", ATTR_LISTN, 2, L"three,five", true, true, L"3,100"},
        {"text", ATTR_CDATA, 0, L"abc", false, true, L"abc"},
        {"no value type", ATTR_MAX, 1, L"abc", false, false, L""},
    };
    for (const tsRow& r : rows)
    {
        SCOPED_TRACE(r.sCase);
        tsValues s;
        tcAttribute* a = AddAttr(s.E, 1, r.eType, ATTRDEF_IMPLIED, nullptr, s.pList);
        tcNode* n = Make(s.E);
        // Start from a value, so that a failure shows that it stays.
        if (r.eType == ATTR_NDATA)
            n->SetAttributeI(a, 11);
        else if (r.eType == ATTR_LIST)
            n->SetAttributeListID(a, 3);
        else if (r.eType == ATTR_LISTN)
            n->AddAttributeListID(a, 3);
        bool b = false;
        switch (r.nForm)
        {
        case 0: b = n->SetAttributeRawByString(a, r.sText, r.bAddMissing, kComma); break;
        case 1: b = n->SetAttributeDisplayByString(a, r.sText, r.bAddMissing, kComma); break;
        default: b = n->SetAttributeDeprecatedByString(a, r.sText, r.bAddMissing, kComma); break;
        }
        EXPECT_EQ(b, r.bResult);
        // The comma is passed explicitly, because the raw form's default puts nothing between the
        // IDs and 3 and 7 would read as 37.
        EXPECT_EQ(n->GetAttributeRawAsString(a, L","), r.sRawAfter);
        delete n;
    }
}

TEST(NodeValueSetters, AddedItemsGetTheSchemaListIDAndALabel)
{
    tsValues s;
    tcAttribute* a = AddAttr(s.E, 1, ATTR_LIST, ATTRDEF_IMPLIED, nullptr, s.pList);
    tcNode* parent = Make(s.E);
    tcNode* child = new tcNode; // no type: the schema is found through the parent
    parent->AddChildLast(child);
    tcNode* n = Make(s.E);
    EXPECT_TRUE(n->SetAttributeDisplayByString(a, L"nine", true, kComma));
    // The new item takes the next list ID, and the counter then stands at 101, so the following
    // item cannot get the same ID. The item text and the label are both written under 100.
    EXPECT_EQ(n->GetAttributeListID(a), 100u);
    EXPECT_EQ(s.dtd.GetNextListID(), 101u);
    EXPECT_STREQ(s.pList->GetTextFromID(100), L"nine");
    EXPECT_STREQ(s.pLabels->GetLabelByID(100), L"nine");
    EXPECT_EQ(child->GetDTD(), &s.dtd);
    delete n;
    delete parent;
}

TEST(NodeValueLists, MultiListOperationsAndTheirEvents)
{
    tsValues s;
    tcAttribute* a = AddAttr(s.E, 1, ATTR_LISTN, ATTRDEF_IMPLIED, nullptr, s.pList);
    tcAttribute* text = AddAttr(s.E, 2, ATTR_CDATA);
    tcNode* n = Make(s.E);
    tcNodeEventLog log;
    // This list type does not remove duplicates: adding 5 twice stores it twice, and one removal
    // takes away a single occurrence. Two additions and one removal make the three events counted
    // below.
    n->AddAttributeListID(a, 5);
    n->AddAttributeListID(a, 5);
    EXPECT_EQ(*n->GetAttributeListN(a), (std::vector<unsigned int>{5, 5}));
    n->RemoveAttributeListID(a, 5);
    EXPECT_EQ(*n->GetAttributeListN(a), std::vector<unsigned int>{5});
    EXPECT_EQ(log.Count(L"AttributeModified"), 3);
    log.Clear();
    n->RemoveAttributeListID(a, 9); // absent: no event
    EXPECT_TRUE(log.m_aCalls.empty());

    // The result tells whether the item is set afterwards. Switching it on fires two events and
    // switching it off fires one, so a listener must cope with hearing of one change twice.
    EXPECT_TRUE(n->ToggleAttributeListID(a, 3));
    EXPECT_EQ(log.Count(L"AttributeModified"), 2);
    log.Clear();
    EXPECT_FALSE(n->ToggleAttributeListID(a, 3));
    EXPECT_EQ(log.Count(L"AttributeModified"), 1);
    EXPECT_TRUE(n->ToggleAttributeListItem(a, L"seven"));
    // A text that is not in the list gives false, the same answer as for an item just switched
    // off, so the result alone does not tell the two apart.
    EXPECT_FALSE(n->ToggleAttributeListItem(a, L"eight"));
    EXPECT_TRUE(n->HasAttributeListID(a, 7));
    EXPECT_FALSE(n->HasAttributeListID(text, 7)); // wrong type: logged, false
    log.Clear();
    // The argument is the ID of the attribute. For a list type without order the result is false
    // and yet one event fires; for the unknown ID 99 nothing fires, so the count stays at 1.
    EXPECT_FALSE(n->ReorderAttributeListItems(1)); // not an ordered list
    EXPECT_EQ(log.Count(L"AttributeModified"), 1);
    EXPECT_FALSE(n->ReorderAttributeListItems(99));
    EXPECT_EQ(log.Count(L"AttributeModified"), 1);
    delete n;
}

TEST(NodeValueLists, OrderedMultiListKeepsListOrder)
{
    tsValues s;
    tcAttribute* a = AddAttr(s.E, 1, ATTR_LISTNS, ATTRDEF_IMPLIED, nullptr, s.pList);
    tcNode* n = Make(s.E);
    n->AddAttributeListID(a, 7);
    n->AddAttributeListID(a, 42); // unknown IDs go to the end
    n->AddAttributeListID(a, 3);
    n->AddAttributeListID(a, 5);
    // The position in the list decides, not the order of the calls. After 7 and 42 the value is 7,
    // 42; then 3 goes in front, and 5 lands between 3 and 7.
    EXPECT_EQ(*n->GetAttributeListN(a), (std::vector<unsigned int>{3, 5, 7, 42}));
    // Reordering after the list changed order.
    s.pList->SwopListItems(0, 2, true); // seven, five, three
    // A change in the list's order does not reach stored values by itself. Only this call sorts
    // them again, from 3, 5, 7, 42 to 7, 5, 3, 42.
    EXPECT_TRUE(n->ReorderAttributeListItems(1));
    EXPECT_EQ(*n->GetAttributeListN(a), (std::vector<unsigned int>{7, 5, 3, 42}));
    // Without a list nothing is added.
    tcAttribute* b = AddAttr(s.E, 2, ATTR_LISTNS);
    // The node was made before this definition existed, so it must be told to create a slot.
    // Without that, the empty result below would prove nothing about the absent list.
    n->AttributeAdded(b);
    n->AddAttributeListID(b, 3);
    EXPECT_TRUE(n->GetAttributeListN(b)->empty());
    delete n;
}

TEST(NodeValueEvents, EachSetterAnnouncesItsChange)
{
    tsValues s;
    tcAttribute* text = AddAttr(s.E, 1, ATTR_CDATA);
    tcAttribute* num = AddAttr(s.E, 2, ATTR_NDATA);
    tcAttribute* list = AddAttr(s.E, 3, ATTR_LIST, ATTRDEF_IMPLIED, nullptr, s.pList);
    tcNode* n = Make(s.E);
    tcNodeEventLog log;
    // The text setter by ID announces the single change twice, with the node as first and the
    // definition as second argument.
    EXPECT_TRUE(n->SetAttributeSByID(1, L"a"));
    EXPECT_EQ(log.Count(L"AttributeModified"), 2);
    EXPECT_EQ(log.m_aCalls[0].p1, n);
    EXPECT_EQ(log.m_aCalls[0].p2, text);
    log.Clear();
    // An unknown ID, an ID of the wrong type and a null definition must neither change a value nor
    // fire an event; the ID setters also report this by returning false.
    EXPECT_FALSE(n->SetAttributeSByID(9, L"a"));
    EXPECT_FALSE(n->SetAttributeIByID(1, 5)); // not an integer attribute
    EXPECT_FALSE(n->SetAttributeIByID(9, 5));
    n->SetAttributeS(nullptr, L"x");
    EXPECT_TRUE(log.m_aCalls.empty());
    EXPECT_TRUE(n->SetAttributeIByID(2, 5));
    EXPECT_EQ(n->GetAttributeIByID(2), 5);
    n->SetAttributeListID(list, 7);
    n->SetAttributeP(text, L"p");
    EXPECT_TRUE(n->SetAttributePByID(1, L"q"));
    // The four setter calls give five events, so listeners cannot take the number of events as the
    // number of changes.
    EXPECT_EQ(log.Count(L"AttributeModified"), 5);
    // AddAttr builds the name from "a" and the ID when none is given, so attribute 1 is called
    // "a1". An unknown name gives an empty text and not null.
    EXPECT_STREQ(n->GetAttributeSByName(L"a1"), L"q");
    EXPECT_STREQ(n->GetAttributeSByName(L"zz"), L"");
    EXPECT_EQ(n->GetAttributeI(num), 5);
    delete n;
}

// Every slot knows the type it was made for: reads and writes of another
// family find nothing, and the value is freed by its own type, whatever
// the definition says meanwhile.
TEST(NodeValueSlots, SlotsKeepTheirOwnTypeWhenADefinitionIsRetyped)
{
    // The test lets the type in the definition and the type in the slot drift apart, then checks
    // that the slot's own type decides what is read, written and freed.
    tsValues s;
    tcAttribute* a = AddAttr(s.E, 1, ATTR_CDATA);
    tcNode* n = Make(s.E);
    n->SetAttributeS(a, L"text");
    a->SetType(ATTR_NDATA); // as a script may do, without telling the nodes
    tcNodeEventLog log;
    n->SetAttributeI(a, 12);
    EXPECT_FALSE(n->SetAttributeIByID(1, 12));
    n->SetAttributeListID(a, 5);
    n->AddAttributeListID(a, 5);
    EXPECT_TRUE(log.m_aCalls.empty());
    EXPECT_EQ(n->GetAttributeI(a), 0);
    // The definition now asks for a number form, while the slot still holds a text. The number
    // read from it is 0, hence "0" and not the stored text.
    EXPECT_EQ(n->GetAttributeRawAsString(a, nullptr), L"0");
    EXPECT_FALSE(n->SetAttributeRawByString(a, L"12", false, kComma));
    EXPECT_TRUE(n->GetAttributeListN(a)->empty());
    EXPECT_STREQ(n->GetAttributeS(a), L"text"); // still what the slot holds
    // Telling the node retypes its slot.
    n->ChangeAttributeType(0, ATTR_NDATA, 12, nullptr);
    EXPECT_EQ(n->GetAttributeValueType(0), ATTR_NDATA);
    EXPECT_EQ(n->GetAttributeI(a), 12);
    EXPECT_STREQ(n->GetAttributeS(a), L"");
    // The slot now holds a number while the definition says ID list. Freeing by the definition
    // would treat the number 12 as an address when the node is deleted.
    a->SetType(ATTR_LISTN); // and back the other way before destruction
    delete n;

    // An ID-list slot read as text or number.
    tcAttribute* b = AddAttr(s.E, 2, ATTR_LISTN, ATTRDEF_IMPLIED, nullptr, s.pList);
    tcNode* m = Make(s.E);
    m->AddAttributeListID(b, 3);
    b->SetType(ATTR_CDATA);
    // The node was made with both definitions, so slot 1 belongs to b. It holds an ID list, and
    // handing out a text buffer there would destroy the list, so the result is null.
    EXPECT_EQ(m->AllocAttributeS(1, 4), nullptr);
    m->SetAttributeS(b, L"x");
    EXPECT_STREQ(m->GetAttributeS(b), L"");
    b->SetType(ATTR_LISTN);
    // Once the definition fits again, the ID stored earlier is still there: none of the mismatched
    // calls touched the slot.
    EXPECT_EQ(*m->GetAttributeListN(b), std::vector<unsigned int>{3});
    delete m;
}

TEST(NodeValueSlots, SlotIndexesAreCheckedAgainstSlotsAndDefinitions)
{
    tsValues s;
    tcAttribute* a = AddAttr(s.E, 1, ATTR_NDATA);
    tcNode* n = Make(s.E);
    // A definition added to the type but not yet to the node has no slot.
    tcAttribute* b = AddAttr(s.E, 2, ATTR_CDATA);
    tcNodeEventLog log;
    // The definition has index 1 but the node has only slot 0, so the write is dropped without an
    // event and the read gives an empty text.
    n->SetAttributeS(b, L"x");
    EXPECT_TRUE(log.m_aCalls.empty());
    EXPECT_STREQ(n->GetAttributeS(b), L"");
    EXPECT_EQ(n->GetAttributeIByIndex(5), 0);
    EXPECT_STREQ(n->GetAttributeSByIndex(5), L"");
    EXPECT_EQ(n->AllocAttributeS(7, 3), nullptr);
    // The calls that keep slots in step with the schema check their index too. Each one here lies
    // outside the single slot, and afterwards the node still has exactly one.
    n->DestroyAttributeValue(-1);
    n->ChangeAttributeType(3, ATTR_CDATA, 0, nullptr);
    n->AttributesSwopped(0, 4);
    n->AttributeDeleted(4);
    n->AttributeInserted(5, b);
    EXPECT_EQ(n->GetNumAttributes(), 1u);
    // A definition whose index no longer fits the type.
    tcAttribute stray(s.E);
    // The stray definition names E as its type but was never added to it, and index 9 fits neither
    // the type nor the node. Reads give 0 and writes do nothing.
    stray.SetAttributeIndex(9);
    n->SetAttributeI(&stray, 1);
    EXPECT_EQ(n->GetAttributeI(&stray), 0);
    EXPECT_TRUE(log.m_aCalls.empty());
    n->SetAttributeI(a, 4);
    EXPECT_EQ(n->GetAttributeIByIndex(0), 4);
    delete n;
}

TEST(NodeValueSlots, SlotsFollowSchemaChanges)
{
    // A node does not notice schema changes by itself. Each change is made in the element type and
    // passed on to the node, and the values must stay with their definitions while the indexes
    // move.
    tsValues s;
    tcAttribute* a = AddAttr(s.E, 1, ATTR_CDATA);
    tcAttribute* b = AddAttr(s.E, 2, ATTR_NDATA);
    tcNode* n = Make(s.E);
    n->SetAttributeS(a, L"alpha");
    n->SetAttributeI(b, 2);

    tcAttribute* c = AddAttr(s.E, 3, ATTR_CDATA, ATTRDEF_VALUE, L"cc");
    n->AttributeAdded(c);
    EXPECT_STREQ(n->GetAttributeS(c), L"cc");

    tcAttribute* d = new tcAttribute(s.E);
    d->SetID(4);
    d->SetType(ATTR_LISTN);
    d->SetList(s.pList);
    s.E->InsertAttribute(0, d);
    // The new definition takes index 0 and the others move up by one, so the order is d, a, b, c.
    // The node has to open the same gap, otherwise a would read the slot of d.
    n->AttributeInserted(0, d);
    EXPECT_EQ(n->GetNumAttributes(), 4u);
    EXPECT_STREQ(n->GetAttributeS(a), L"alpha");
    EXPECT_EQ(n->GetAttributeI(b), 2);
    EXPECT_TRUE(n->GetAttributeListN(d)->empty());

    s.E->SwopAttributes(1, 2);
    // Swapping 1 and 2 gives d, b, a, c in the type; the node swaps its slots likewise, so each
    // definition still finds its own value.
    n->AttributesSwopped(1, 2);
    EXPECT_STREQ(n->GetAttributeS(a), L"alpha");
    EXPECT_EQ(n->GetAttributeI(b), 2);

    // Here the node is told first, because the index is read from a, which must not be used after
    // DeleteAttribute. What remains is d, b, c.
    n->AttributeDeleted(a->GetAttributeIndex());
    s.E->DeleteAttribute(a);
    EXPECT_EQ(n->GetNumAttributes(), 3u);
    EXPECT_EQ(n->GetAttributeI(b), 2);
    EXPECT_STREQ(n->GetAttributeS(c), L"cc");

    // The buffer belongs to the node and is written in place, which replaces "cc". The test fills
    // its three places with two letters and the closing zero.
    wchar_t* p = n->AllocAttributeS(c->GetAttributeIndex(), 3);
    ASSERT_NE(p, nullptr);
    p[0] = L'x';
    p[1] = L'y';
    p[2] = 0;
    EXPECT_STREQ(n->GetAttributeS(c), L"xy");
    delete n;
}

// A slot keeps its type beside its content in one word: every family must
// read back exactly what was stored, whatever the bits of the number or the
// address, and a change of family must free what was held before.
TEST(NodeValueWord, EveryFamilyReadsBackWhatWasStored)
{
    struct tsCase
    {
        teType eType;
        int nValue;
    };
    // The numbers cover zero, all bits set and both ends of the int range, where a type stored in
    // the same word could spill into the value. The smallest int is written as a difference
    // because 2147483648 does not fit an int.
    const tsCase aNumbers[] = {{ATTR_NDATA, 0},        {ATTR_NDATA, -1},      {ATTR_NDATA, 2147483647},
                               {ATTR_NDATA, -2147483647 - 1}, {ATTR_LIST, 7},  {ATTR_LIST, -8}};
    for (const tsCase& c : aNumbers)
    {
        tcAttrValue v;
        v.MakeNumber(c.eType, c.nValue);
        EXPECT_EQ(c.eType, v.GetType()) << c.nValue;
        EXPECT_TRUE(v.IsNumber());
        EXPECT_FALSE(v.IsText());
        EXPECT_EQ(nullptr, v.GetText());
        EXPECT_EQ(nullptr, v.GetIDs());
        EXPECT_EQ(c.nValue, v.GetNumber());
        // The complement flips every bit, the sign included, so 7 becomes -8 and 0 becomes -1. The
        // type beside it must survive that.
        v.SetNumber(~c.nValue);
        EXPECT_EQ(~c.nValue, v.GetNumber());
        EXPECT_EQ(c.eType, v.GetType());
    }

    for (teType eType : {ATTR_CDATA, ATTR_LUASCRIPT})
    {
        tcAttrValue v;
        // The text holds a character outside ASCII and one beyond 16 bits, which takes two units
        // where wchar_t is 16 bits wide.
        v.MakeText(eType, L"caf\u00E9 \U0001D11E");
        EXPECT_EQ(eType, v.GetType());
        EXPECT_STREQ(L"caf\u00E9 \U0001D11E", v.GetText());
        EXPECT_EQ(0, v.GetNumber());
        // The argument points into the memory that the slot holds, so the new copy must be made
        // before the old text is freed.
        v.SetText(v.GetText()); // its own text
        EXPECT_STREQ(L"caf\u00E9 \U0001D11E", v.GetText());
        // An empty text is kept without memory: GetText gives null, but the slot remains a text
        // slot. Readers need to turn that null into an empty string.
        v.SetText(L"");
        EXPECT_EQ(nullptr, v.GetText());
        EXPECT_EQ(eType, v.GetType());
        // The count leaves out the closing zero. The test writes three letters and no terminator,
        // and the text still ends after "abc".
        wchar_t* p = v.MakeTextBuffer(eType, 3);
        p[0] = L'a';
        p[1] = L'b';
        p[2] = L'c';
        EXPECT_STREQ(L"abc", v.GetText());
    }

    for (teType eType : {ATTR_LISTN, ATTR_LISTNS})
    {
        tcAttrValue v;
        v.MakeIDList(eType);
        ASSERT_NE(nullptr, v.GetIDs());
        // The IDs are edited directly in the vector that the slot owns. The largest unsigned value
        // is included so that no bit pattern is taken for a marker.
        v.GetIDs()->assign({5, 3, 0xFFFFFFFFu});
        EXPECT_EQ(eType, v.GetType());
        EXPECT_EQ((std::vector<unsigned int>{5, 3, 0xFFFFFFFFu}), *v.GetIDs());
        EXPECT_EQ(0, v.GetNumber());
        EXPECT_EQ(nullptr, v.GetText());
        // From list to number and back to text: what was held is freed.
        v.MakeNumber(ATTR_NDATA, -5);
        EXPECT_EQ(nullptr, v.GetIDs());
        EXPECT_EQ(-5, v.GetNumber());
        // The slot has gone from ID list to number to text by now, and each Make call must release
        // what the slot held under its old type before storing the new content.
        v.MakeText(ATTR_CDATA, L"x");
        EXPECT_STREQ(L"x", v.GetText());
    }

    tcAttrValue empty;
    EXPECT_EQ(ATTR_MAX, empty.GetType());
    EXPECT_EQ(nullptr, empty.GetText());
    EXPECT_EQ(0, empty.GetNumber());
    // SetNumber changes the value of a number slot and never the type, so a slot that was not made
    // a number first stays as it is.
    empty.SetNumber(3); // not a number slot: no change
    EXPECT_EQ(ATTR_MAX, empty.GetType());
}

TEST(NodeValueWord, MovesAndSwapsCarryTypeAndContent)
{
    tcAttrValue a, b;
    a.MakeText(ATTR_CDATA, L"text");
    b.MakeNumber(ATTR_NDATA, -42);
    // Type and content share one word, so a swap exchanges both together, and neither text nor
    // number is copied or freed.
    a.Swap(b);
    EXPECT_EQ(ATTR_NDATA, a.GetType());
    EXPECT_EQ(-42, a.GetNumber());
    EXPECT_STREQ(L"text", b.GetText());
    tcAttrValue c(std::move(b));
    EXPECT_STREQ(L"text", c.GetText());
    // The moved-from value goes back to the type without content. Otherwise both b and c would
    // free the same text at the end.
    EXPECT_EQ(ATTR_MAX, b.GetType());
    a = std::move(c);
    EXPECT_STREQ(L"text", a.GetText());
    a.Free();
    // Free also resets the type, so the destructor that runs later finds nothing left to release.
    EXPECT_EQ(ATTR_MAX, a.GetType());
    EXPECT_EQ(nullptr, a.GetText());
}
