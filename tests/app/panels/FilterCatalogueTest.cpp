// The filter panel's condition catalogue over schemas made by the tests.
#include "vkTestSchema.h"
#include "vkTestSupport.h"

#include "filters/vkFilterCheck.h"
#include "filters/vkFilterElement.h"
#include "filters/vkFilterLua.h"
#include "filters/vkFilterNode.h"
#include "filters/vkTreeItem.h"
#include "model/vkAttrList.h"
#include "model/vkDocument.h"
#include "model/vkUser.h"
#include "panels/Section_Filter.h"
#include "panels/vkSpecialFilters.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace
{
// Differs from a plain element only in reporting itself as a group, which makes the catalogue
// build expand it into its members.
class tcGroupElement : public tcElement
{
public:
    explicit tcGroupElement(tcDTD* pDTD) : tcElement(pDTD) {}
    bool IsGroup() const override { return true; }
};

// The new element is handed to the schema and not deleted here. The returned pointer is for
// connecting children.
tcElement* AddGroup(tcDTD& dtd, const wchar_t* sName, unsigned id)
{
    tcElement* e = new tcGroupElement(&dtd);
    e->SetName(sName);
    e->SetID(id);
    dtd.AddElementLoad(e);
    return e;
}

// A document whose schema holds the two structural elements only.
struct tsCatalogue
{
    // The filters in the list belong to this struct, whereas the category state is kept across
    // builds and passed in again each time.
    tcDocument doc;
    tsSpecialFilters state;
    std::vector<tsFilterCondition> a;
    tsCatalogue()
    {
        // The document has to be created first, because the two element types are added to its
        // schema.
        doc.CreateDoc(L"Dictionary");
        qtest::AddType(*doc.GetDTD(), L"Dictionary", 1, 1);
        qtest::AddType(*doc.GetDTD(), L"Language", 2, 2);
    }
    ~tsCatalogue()
    {
        // This body runs before the members are destroyed, so the filters go while the document
        // they were built from still exists.
        for (tsFilterCondition& c : a)
            delete c.pFilter;
    }
    void Build(const tsFilterCatalogueFolders& folders = tsFilterCatalogueFolders())
    {
        // The previous filters are deleted before the list is filled again. Pointers collected by
        // All or read from the list before a second Build must not be used after it.
        for (tsFilterCondition& c : a)
            delete c.pFilter;
        a.clear();
        tBuildFilterCatalogue(&doc, folders, state, a);
    }
    template <class T>
    std::vector<T*> All()
    {
        // The results keep the order of the catalogue. Since dynamic_cast also accepts derived
        // classes, a filter derived from T would be included.
        std::vector<T*> v;
        for (tsFilterCondition& c : a)
            if (T* p = dynamic_cast<T*>(c.pFilter))
                v.push_back(p);
        return v;
    }
    std::vector<std::string> Relations()
    {
        std::vector<std::string> v;
        // Turns each child condition into text such as "E->A". A condition without a child element
        // prints "#text" when its child class is 13 and "?" otherwise, so an unexpected class
        // shows up in the comparison.
        for (tcFilterElementChild* p : All<tcFilterElementChild>())
            v.push_back(wxString(tNameOf(p->m_pParentElement)).ToStdString() + "->" +
                        (p->m_pChildElement ? wxString(tNameOf(p->m_pChildElement)).ToStdString()
                                            : std::string(p->m_nChildClass == 13 ? "#text" : "?")));
        return v;
    }
};

std::string TypeName(tcFilter* p)
{
    // Dereferencing the pointer gives the class of the object itself, not the base class. The
    // pointer must not be null, as typeid would then throw.
    std::string s = typeid(*p).name();
    // Drop the length prefix of the mangled name.
    size_t i = 0;
    // A name such as "18tcFilterNeverMatch" loses its leading 18. The cast is needed because
    // isdigit is undefined for negative character values.
    while (i < s.size() && isdigit(static_cast<unsigned char>(s[i])))
        ++i;
    return s.substr(i);
}
} // namespace

TEST(FilterCatalogue, OnlyTheStructuralElementsGiveTheFixedConditions)
{
    tsCatalogue c;
    c.Build();
    std::vector<std::string> asTypes;
    // Both bounds matter: a catalogue with fewer than 20 conditions fails in the comparison below
    // instead of being read past its end.
    for (size_t i = 0; i < 20 && i < c.a.size(); ++i)
        asTypes.push_back(TypeName(c.a[i].pFilter));
    const std::vector<std::string> asExpected = {
        "tcFilterNeverMatch", "tcFilterAlwaysMatch", "tcFilterTrue", "tcFilterHasNoChildren", "tcFilterHasOneChild",
        "tcFilterIsEmpty", "tcFilterHasOneTextChild", "tcFilterElementTypeNodes", "tcFilterNodeGeneric",
        "tcFilterNodeGeneric", "tcFilterNodeGeneric", "tcFilterNodeGeneric", "tcFilterText", "tcFilterReferenced",
        "tcFilterNonBidirectionalReferences", "tcFilterEmptyRef", "tcFilterSenseRef", "tcFilterRefError",
        "tcFilterRefError", "tcFilterRefType"};
    EXPECT_EQ(asTypes, asExpected);
    // The two reference error conditions have the same class name in the list above, so their
    // flags are needed to tell them apart: the first checks entries, the second senses.
    auto refErrors = c.All<tcFilterRefError>();
    ASSERT_EQ(refErrors.size(), 2u);
    EXPECT_TRUE(refErrors[0]->m_bCheckEntry && !refErrors[0]->m_bCheckSense);
    EXPECT_TRUE(!refErrors[1]->m_bCheckEntry && refErrors[1]->m_bCheckSense);
    EXPECT_TRUE(c.All<tcFilterElement>().empty());
    EXPECT_TRUE(c.All<tcFilterElementChild>().empty());
    EXPECT_TRUE(c.All<tcFilterHasParent>().empty());
    EXPECT_TRUE(c.All<tcFilterUser>().empty()) << "no users, no user conditions";
    EXPECT_EQ(c.All<tcFilterNOfEach>().size(), 5u);
    EXPECT_EQ(TypeName(c.a.back().pFilter), "tcFilterMaskVisible");
    for (const tsFilterCondition& k : c.a)
    {
        auto* pCheck = dynamic_cast<tcFilterDTDValidate*>(k.pFilter);
        // Conditions sit at depth 0 here, except schema checks for one particular kind of error.
        // The general check carries -1 and stays at the top level as well.
        if (!pCheck || pCheck->m_nChecks == -1)
        {
            EXPECT_EQ(k.nDepth, 0) << TypeName(k.pFilter);
        }
    }

    // The categories: under Root in order, the reference types inside
    // "Cross-references:", the user filters remembered.
    ASSERT_NE(c.state.pCategoryRoot, nullptr);
    auto* pRoot = static_cast<tcTreeItem_Category*>(c.state.pCategoryRoot);
    EXPECT_EQ(pRoot->m_sName, L"Root");
    std::vector<std::wstring> asNames;
    std::vector<unsigned> anValues;
    for (tcTreeItem* p : pRoot->m_apChildren)
    {
        asNames.push_back(static_cast<tcTreeItem_Category*>(p)->m_sName);
        anValues.push_back(static_cast<tcTreeItem_Category*>(p)->m_uValue);
    }
    const std::vector<std::wstring> asCategories = {
        L"Has/is element:", L"Is-not-element:", L"Attribute-is-empty:", L"Attribute-has-value:", L"Cross-references:",
        L"Lists:", L"Element->HasChildOfType:", L"Element->HasParentOfType:", L"Error checks:",
        L"Lua script filters:", L"User filters:"};
    EXPECT_EQ(asNames, asCategories);
    EXPECT_EQ(anValues, (std::vector<unsigned>{0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    auto* pRefs = static_cast<tcTreeItem_Category*>(pRoot->m_apChildren[4]);
    ASSERT_EQ(pRefs->m_apChildren.size(), 1u);
    EXPECT_EQ(static_cast<tcTreeItem_Category*>(pRefs->m_apChildren[0])->m_sName, L"Cross-reference type occurrences:");
    // The remembered pointer refers to a node inside the tree, so it is valid only as long as that
    // tree is.
    EXPECT_EQ(c.state.pUserFilters, pRoot->m_apChildren.back());

    // A second build replaces the tree.
    c.Build();
    // A build that added to the old tree instead of replacing it would leave 22 categories here
    // instead of 11.
    EXPECT_EQ(c.state.pCategoryRoot->m_apChildren.size(), asCategories.size());
}

TEST(FilterCatalogue, GroupsAreExpandedOncePerElement)
{
    tsCatalogue c;
    tcDTD& dtd = *c.doc.GetDTD();
    tcElement* E = qtest::AddType(dtd, L"E", 10, 0);
    tcElement* G1 = AddGroup(dtd, L"G1", 11);
    tcElement* A = qtest::AddType(dtd, L"A", 12, 0, ELEMENTFLAG_PCDATA);
    tcElement* G2 = AddGroup(dtd, L"G2", 13);
    tcElement* B = qtest::AddType(dtd, L"B", 14, 0);
    // A can be reached from E directly, through G1, and through G1 and G2. It must still yield a
    // single "E->A".
    E->AddChildElement(G1, CHILD_ZEROORMORE, 0);
    E->AddChildElement(A, CHILD_ZEROORMORE, 0);
    G1->AddChildElement(A, CHILD_ZEROORMORE, 0);
    G1->AddChildElement(G2, CHILD_ZEROORMORE, 0);
    G2->AddChildElement(B, CHILD_ZEROORMORE, 0);
    G2->AddChildElement(A, CHILD_ZEROORMORE, 0);
    // The groups contain each other: the build must still end.
    G2->AddChildElement(G1, CHILD_ZEROORMORE, 0);
    c.Build();
    // Expanding E starts with G1, which gives A and then G2. G2 adds B, while its A is already
    // known and its G1 has been visited. E's own A is a repeat too, which leaves A and B in that
    // order.
    const std::vector<std::string> asExpected = {
        // pass 1: E's members with groups expanded, then A's text
        "E->A", "E->B", "A->#text",
        // pass 2: E's direct groups
        "E->G1",
        // pass 3: the direct members of each group
        "G1->A", "G1->G2", "G2->B", "G2->A", "G2->G1"};
    EXPECT_EQ(c.Relations(), asExpected);

    // Elements: non-groups first, then groups; not-element only non-groups.
    std::vector<std::string> asElements;
    for (tcFilterElement* p : c.All<tcFilterElement>())
        asElements.push_back(wxString(tNameOf(p->m_pElement)).ToStdString());
    EXPECT_EQ(asElements, (std::vector<std::string>{"E", "A", "B", "G1", "G2"}));
    // Three types are not groups. The parent conditions below cover the groups as well, which
    // makes five.
    EXPECT_EQ(c.All<tcFilterNotElement>().size(), 3u);
    EXPECT_EQ(c.All<tcFilterHasParent>().size(), 5u);
}

TEST(FilterCatalogue, ListsAttributesUsersAndReferenceTypes)
{
    tsCatalogue c;
    tcDTD& dtd = *c.doc.GetDTD();
    // The list is added to the schema once and then shared with the attribute that uses it, so its
    // conditions appear a single time.
    tcAttrList* pList = new tcAttrList(L"Colour");
    pList->AddListItem(1, L"red", true);
    pList->AddListItem(2, L"green", true);
    pList->AddListItem(3, L"blue", true);
    dtd.AddAttrListLoad(pList);
    tcElement* E = qtest::AddType(dtd, L"E", 10, 0);
    qtest::AddAttr(E, 1, ATTR_NDATA, L"Name");
    qtest::AddAttr(E, 2, ATTR_LIST, L"Colour", ATTRDEF_IMPLIED, nullptr, pList);
    dtd.AddNewRefType(L"Synonym");
    tcUserManager* pUsers = c.doc.GetUserManager();
    ASSERT_NE(pUsers, nullptr);
    pUsers->AddUser(L"eva", L"pw", L"Eva", L"", nullptr);
    pUsers->AddUser(L"max", L"pw", L"Max", L"", nullptr);
    c.Build();

    // The depth is compared along with the text: the list itself stands at 0 and its items one
    // level below, in the order they were added.
    std::vector<std::pair<std::wstring, int>> aLists;
    for (const tsFilterCondition& k : c.a)
        if (dynamic_cast<tcFilterList*>(k.pFilter))
            aLists.emplace_back(k.pFilter->GetFilterString(), k.nDepth);
    EXPECT_EQ(aLists, (std::vector<std::pair<std::wstring, int>>{
                          {L"Colour", 0}, {L"red", 1}, {L"green", 1}, {L"blue", 1}}));

    // The conditions come grouped by kind and not by attribute: both emptiness tests first, then
    // both value tests.
    std::vector<std::wstring> asAttributes;
    for (tcFilterAttribute* p : c.All<tcFilterAttribute>())
        asAttributes.push_back(p->GetFilterString());
    EXPECT_EQ(asAttributes, (std::vector<std::wstring>{L"IsEmpty( E::Name )", L"IsEmpty( E::Colour )", L"E::Name",
                                                       L"E::Colour"}));

    std::vector<std::wstring> asRefTypes;
    for (tcFilterRefType* p : c.All<tcFilterRefType>())
        asRefTypes.push_back(p->m_sRefTypeName);
    // The schema was given one type, but two conditions are expected: the entry with a dash comes
    // before "Synonym".
    ASSERT_EQ(asRefTypes.size(), 2u);
    EXPECT_EQ(asRefTypes[0], L"x->y : -");
    EXPECT_EQ(asRefTypes[1], L"x->y : Synonym");

    // Each user condition is packed into one number, its kind times 100 plus 1 if it names a user.
    // So 800 is a heading without a user, and the two 801 below it, one level deeper, stand for
    // the two added users.
    std::vector<std::pair<int, int>> aUsers;
    for (const tsFilterCondition& k : c.a)
        if (tcFilterUser* p = dynamic_cast<tcFilterUser*>(k.pFilter))
            aUsers.emplace_back(p->m_nUserAttrKind * 100 + static_cast<int>(p->m_nUserID != 0), k.nDepth);
    EXPECT_EQ(aUsers, (std::vector<std::pair<int, int>>{
                          {800, 0}, {801, 1}, {801, 1}, {900, 0}, {901, 1}, {901, 1}}));
    // The checks below the general schema check are indented.
    std::vector<int> anChecks;
    for (const tsFilterCondition& k : c.a)
        if (tcFilterDTDValidate* p = dynamic_cast<tcFilterDTDValidate*>(k.pFilter))
            anChecks.push_back(p->m_nChecks * 10 + k.nDepth);
    // Each number is the check times 10 plus the depth. The general check gives -1 * 10 + 0 = -10,
    // and check 8 at depth 1 gives 81.
    EXPECT_EQ(anChecks, (std::vector<int>{-10, 11, 21, 41, 81}));
}

TEST(FilterCatalogue, LuaFilesOfBothPluginFolders)
{
    tsCatalogue c;
    const std::string sApp = qtest::MakeTempDir("catalogue-app");
    const std::string sDocs = qtest::MakeTempDir("catalogue-docs");
    // The full flag creates the missing parent folders too. The folder "deeper" is there to show
    // that the search does not go into subfolders.
    for (const std::string& sDir : {sApp + "/Plugins/Filters", sApp + "/Plugins/ElementQueries",
                                    sDocs + "/wqTerm/Plugins/Filters/deeper", sDocs + "/wqTerm/Plugins/ElementQueries"})
        ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(sDir), 0700, wxPATH_MKDIR_FULL));
    // The file b.lua is written before a.lua, so finding a.lua first shows that the result is
    // sorted and does not follow the order of creation. The text file must be passed over.
    qtest::WriteFile(sApp + "/Plugins/Filters/b.lua", "function main() return 1 end");
    qtest::WriteFile(sApp + "/Plugins/Filters/a.lua", "function main() return 1 end");
    qtest::WriteFile(sApp + "/Plugins/Filters/notes.txt", "");
    qtest::WriteFile(sApp + "/Plugins/ElementQueries/q.lua", "");
    qtest::WriteFile(sDocs + "/wqTerm/Plugins/Filters/mine.lua", "");
    qtest::WriteFile(sDocs + "/wqTerm/Plugins/Filters/deeper/skip.lua", "");
    qtest::WriteFile(sDocs + "/wqTerm/Plugins/ElementQueries/mineq.lua", "");
    // Program files are looked for under the application path itself, but the user's files under
    // the documents folder plus the application name, which is why both the path and the name have
    // to be set.
    tsFilterCatalogueFolders folders;
    folders.sAppPath = wxString::FromUTF8(sApp).ToStdWstring();
    folders.sUserDocuments = wxString::FromUTF8(sDocs).ToStdWstring();
    folders.sAppName = L"wqTerm";
    c.Build(folders);
    std::vector<std::string> asFound;
    // The path is cut at "Plugins", so the changing names of the temporary folders do not enter
    // the comparison. The mode in front is 0 for a file from Filters and 1 for one from
    // ElementQueries.
    for (tcFilterLua* p : c.All<tcFilterLua>())
        asFound.push_back(std::to_string(p->m_nMode) + ":" +
                          wxString(p->m_sScriptFile).ToStdString().substr(p->m_sScriptFile.find(L"Plugins")));
    EXPECT_EQ(asFound, (std::vector<std::string>{"0:Plugins/Filters/a.lua", "0:Plugins/Filters/b.lua",
                                                 "1:Plugins/ElementQueries/q.lua", "0:Plugins/Filters/mine.lua",
                                                 "1:Plugins/ElementQueries/mineq.lua"}));
    // Without the application's folder only the program's files count.
    folders.sAppName = L"other";
    c.Build(folders);
    // The three left are a.lua, b.lua and q.lua. A user folder that does not exist under the other
    // name is simply passed over.
    EXPECT_EQ(c.All<tcFilterLua>().size(), 3u);
    folders = tsFilterCatalogueFolders();
    c.Build(folders);
    // With folders left at their defaults no script is found, and the conditions from the builds
    // before are gone.
    EXPECT_TRUE(c.All<tcFilterLua>().empty());
}
