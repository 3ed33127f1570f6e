// A schema reshaped by a script is what the native file stores: the edited
// document saved, read back into a fresh document (same schema), and the
// saved file re-saved by the command-line tool byte for byte.

#include "vkLuaRun.h"
#include "lua/vkLuaOwnership.h"

#include "io/vkKelvoniFile.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEntity.h"

#include "vkTestSchema.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace qschemaround
{
using qtest::AddAttr;
using qtest::AddType;

// Used for the paths given to SaveAs and OpenDatasource, which take wide strings while the test
// keeps its paths in UTF-8.
std::wstring Wide(const std::string& s) { return wxString::FromUTF8(s).ToStdWstring(); }
// A null pointer prints as "(null)", so a missing name or default stays distinct from an empty one
// when two dumps are compared.
std::string Utf8(const wchar_t* s) { return s ? wxString(s).utf8_string() : std::string("(null)"); }

// lua_setglobal pops the pushed value, so the stack ends as it began. The object has to outlive
// every script that uses the global, which is why the edit runs inside the block that owns the
// document.
void tPublishObject(lua_State* L, const char* sName, void* p, const char* sType)
{
    tLuaPushUserType(L, p, sType);
    lua_setglobal(L, sName);
}

// Everything a schema stores, one line per record, in schema order.
std::string DescribeDTD(const tcDTD& dtd)
{
    std::ostringstream o;
    // The ID counters belong to the comparison: a loaded schema that handed out different next IDs
    // would differ here even if all its records matched.
    o << "next " << dtd.GetNextTypeID() << " " << dtd.GetNextListID() << "\n";
    for (unsigned i = 0; i < dtd.GetNumElements(); ++i)
    {
        const tcElement* e = dtd.GetElement(static_cast<int>(i));
        o << "element " << e->GetID() << " " << Utf8(e->GetName()) << " class " << e->GetClass() << " flags "
          << e->GetFlags() << "\n";
        for (unsigned c = 0; c < e->GetNumChildren(); ++c)
        {
            const tcChildRelation* r = e->GetChildRelation(static_cast<int>(c));
            // Children are written by type ID, not by pointer, because the two documents hold
            // different objects. A relation without an element prints 0.
            o << "  child " << (r->pElement ? r->pElement->GetID() : 0) << " " << r->eConstraint << " " << r->nFlags
              << "\n";
        }
        for (unsigned a = 0; a < e->GetNumAttributes(); ++a)
        {
            const tcAttribute* p = e->GetAttribute(static_cast<int>(a));
            // The index comes first, so a changed attribute order shows up. The list is given by
            // name, with "-" for an attribute that has none.
            o << "  attr " << p->GetAttributeIndex() << " " << p->GetID() << " " << Utf8(p->GetName()) << " type "
              << p->GetType() << " def " << p->GetDefaultType() << " '" << Utf8(p->GetDefault()) << "' flags "
              << p->GetFlags() << " list " << (p->GetList() ? Utf8(p->GetList()->GetName()) : "-") << "\n";
        }
    }
    for (unsigned i = 0; i < dtd.GetNumLists(); ++i)
    {
        const tcAttrList* l = dtd.GetAttrList(static_cast<int>(i));
        o << "list " << l->GetID() << " " << Utf8(l->GetName()) << "\n";
        // Items appear in list order, which need not be ID order once a script has inserted one in
        // the middle.
        for (unsigned n = 0; n < l->GetNumItems(); ++n)
            o << "  item " << l->GetItemID(n) << " " << Utf8(l->GetItemText(n)) << "\n";
        for (unsigned n = 0; n < l->GetNumLabelSets(); ++n)
        {
            const tcLabelSet* s = l->GetLabelSet(n);
            o << "  labels " << Utf8(s->GetName()) << "\n";
            for (unsigned k = 0; k < s->GetNumLabels(); ++k)
                o << "    label " << s->GetLabelIDFromIndex(k) << " " << Utf8(s->GetLabelByIndex(k)) << "\n";
        }
    }
    for (unsigned i = 0; i < dtd.GetNumEntities(); ++i)
        o << "entity " << Utf8(dtd.GetEntity(static_cast<int>(i))->GetEntity()) << " "
          << Utf8(dtd.GetEntity(static_cast<int>(i))->GetValue()) << "\n";
    for (unsigned i = 0; i < dtd.GetNumCrossRefTypes(); ++i)
        o << "reftype " << dtd.GetCrossRefTypeByIndex(static_cast<int>(i))->GetID() << " "
          << Utf8(dtd.GetCrossRefTypeByIndex(static_cast<int>(i))->GetName()) << "\n";
    for (unsigned i = 0; i < dtd.GetNumRefLabelSets(); ++i)
    {
        const tcRefLabelSet* s = dtd.GetRefLabelSet(static_cast<int>(i));
        o << "reflabels " << Utf8(s->GetName()) << "\n";
        for (unsigned k = 0; k < s->GetNumLabels(); ++k)
        {
            // The index only finds the reference type's ID; both label texts are then looked up by
            // that ID.
            const int nType = s->GetLabelTypeIDByIndex(k);
            o << "  " << nType << " " << Utf8(s->GetLabelS(nType)) << " " << Utf8(s->GetLabelP(nType)) << "\n";
        }
    }
    return o.str();
}

// Binary mode keeps the bytes as stored. A file that can't be opened gives an empty string and no
// error, so callers must check for that themselves.
std::string ReadFile(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The schema edit: a new element type with text, number and list
// attributes, a list with items and a label set, a reference type with its
// labels, an entity, and the existing types reshaped.
const char* const g_sEdit = R"(
local e = tcElement:new(dtd)
e:SetName('Usage')
e:SetID(dtd:AssignTypeID())
e:SetAllowPCDATA(true)
e:EnableFlags(ELEMENTFLAG_NODELETE)
local note = tcAttribute:new(e)
note:SetName('Register')
note:SetID(dtd:AssignTypeID())
note:SetType(ATTR_LIST)
note:SetDefaultType(ATTRDEF_VALUE)
note:SetDefault('formal')
note:EnableFlags(ATTRFLAG_NOF1)
local level = tcAttribute:new(e)
level:SetName('Level')
level:SetID(dtd:AssignTypeID())
level:SetType(ATTR_NDATA)
e:AddAttribute(level)
e:InsertAttribute(0, note)
dtd:AddElement(e)
local l = tcAttrList:new('Registers')
l:SetID(dtd:AssignListID())
l:AddListItem(dtd:AssignListID(), 'formal', true)
l:AddListItem(dtd:AssignListID(), 'slang', true)
l:InsertListItem(1, dtd:AssignListID(), 'neutral \226\128\148 plain')
local ls = tcLabelSet:new()
ls:SetName('German')
for i = 0, l:GetNumItems() - 1 do ls:AddLabel(l:GetItemID(i), 'de:' .. l:GetItemText(i)) end
l:AddLabelSetLoad(ls)
dtd:AddAttrList(l)
note:SetList(l)
local entry = dtd:FindElementByName('Entry')
entry:AddChildElement(e, CHILD_ZEROORMORE, 0)
entry:AddChildElementAt(0, e, CHILD_ZEROORONE, CHILDFLAG_READONLY)
entry:MoveElement(0, 1)
entry:GetAttribute(1):RenameAttribute('Headword')
entry:SwopAttributes(0, 1)
dtd:AddNewRefType('Synonym')
dtd:AddEntity('amp2', '&amp;amp;')
dtd:AddEntity('copy', '\194\169')
return dtd:GetNumElements(), dtd:GetNumLists(), dtd:GetNumCrossRefTypes()
)";
}

using namespace qschemaround;

TEST(LuaSchemaScripts, ScriptEditedSchemaSavesLoadsAndResavesUnchanged)
{
    qtest::tcApiState state;
    const std::string sDir = qtest::MakeTempDir("luaschema");
    const std::string sFile = sDir + "/edited.wqdict";
    const std::string sResaved = sDir + "/resaved.wqdict";
    std::string sBefore;
    {
        tcDocument doc;
        doc.CreateDoc(L"Schema script");
        tcDTD& dtd = *doc.GetDTD();
        tcElement* pRoot = AddType(dtd, L"Dictionary", 1, NODE_DICTIONARY);
        AddAttr(pRoot, 1, ATTR_CDATA, L"Name");
        tcElement* pSection = AddType(dtd, L"Language", 2, NODE_SECTION);
        AddAttr(pSection, 1, ATTR_CDATA, L"Name");
        tcElement* pEntry = AddType(dtd, L"Entry", 4, NODE_ENTRY);
        // Frequency comes before LemmaSign on purpose: the script renames the attribute at index 1
        // to Headword and then swaps 0 and 1, leaving Headword first.
        AddAttr(pEntry, 3, ATTR_NDATA, L"Frequency");
        AddAttr(pEntry, 1, ATTR_CDATA, L"LemmaSign");
        pRoot->AddChildElement(pSection, CHILD_ZEROORMORE, 0);
        pSection->AddChildElement(pEntry, CHILD_ZEROORMORE, 0);
        // The set is still empty when it joins the schema. Its one entry appears when the script
        // adds the Synonym reference type.
        tcRefLabelSet* pRefLabels = new tcRefLabelSet();
        pRefLabels->SetName(L"English");
        dtd.AddRefLabelSet(pRefLabels);
        // Moves the counter clear of the hand-picked IDs above. The script's three AssignTypeID
        // calls then give 10000 to Usage, 10001 to Register and 10002 to Level.
        dtd.SetNextTypeID(10000);
        doc.SetupDefaultSorting();
        // ID 1 is the Dictionary type defined above, so the schema must be in place first, and the
        // cast relies on that type's class.
        tcDictionary* pDict = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
        doc.SetDictionary(pDict);
        pDict->AddLanguage(L"First", 0);

        tPublishObject(state.L, "dtd", &dtd, "tcDTD");
        // Four element types are the three built above plus Usage; the list and the reference type
        // are the script's own.
        EXPECT_EQ(qtest::RunLua(state.L, g_sEdit).Text(), "4,1,1");
        // Taken before saving, so it records the schema in memory and not what the file made of
        // it.
        sBefore = DescribeDTD(dtd);
        // Level was added first, but Register was inserted at index 0 and so comes out ahead of
        // it.
        EXPECT_NE(sBefore.find("element 10000 Usage class 0 flags 18\n"
                               "  attr 0 10001 Register type 2 def 0 'formal' flags 4 list Registers\n"
                               "  attr 1 10002 Level type 1 def 2 '' flags 0 list -\n"),
                  std::string::npos)
            << sBefore;
        // Entry holds the same child type twice. The read-only relation is inserted at 0, then
        // moved to 1, so the plain zero-or-more relation (1 0) precedes it (3 1).
        EXPECT_NE(sBefore.find("  child 10000 1 0\n  child 10000 3 1\n"), std::string::npos) << sBefore;
        // The list took ID 1, then formal 2, slang 3 and neutral 4; inserting neutral at index 1
        // gives the order 2, 4, 3. The script's decimal escapes 226 128 148 are the bytes e2 80
        // 94.
        EXPECT_NE(sBefore.find("list 1 Registers\n  item 2 formal\n  item 4 neutral \xe2\x80\x94 plain\n"
                               "  item 3 slang\n  labels German\n    label 2 de:formal\n"),
                  std::string::npos)
            << sBefore;
        EXPECT_NE(sBefore.find("reflabels English\n  1 Synonym Synonym\n"), std::string::npos) << sBefore;

        tcKelvoniFile file;
        file.AttachDoc(&doc);
        ASSERT_GE(file.SaveAs(Wide(sFile).c_str(), nullptr), 0);
        // Detached before the document is emptied, so the file object no longer refers to it.
        file.DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    {
        tcDocument doc;
        doc.CreateDoc(L"");
        tcKelvoniFile file;
        file.AttachDoc(&doc);
        file.OpenDatasource(Wide(sFile).c_str());
        int nPercent = 0;
        std::vector<wchar_t> aMessage(8192, 0);
        int nResult;
        // Loading goes in steps: 1 or more means call again, 0 means finished, and a negative
        // result ends the loop as a failure.
        do
            nResult = file.LoadDictionary(nPercent, aMessage.data());
        while (nResult >= 1);
        EXPECT_EQ(nResult, 0);
        // Checked apart from the result, since errors gathered along the way are kept in their own
        // list.
        EXPECT_TRUE(file.GetLoadErrors().empty());
        file.DetachDoc();
        // The full text also covers what the searches above leave out, such as the entities, whose
        // '&amp;amp;' must survive escaping, and Entry's renamed and swapped attributes.
        EXPECT_EQ(DescribeDTD(*doc.GetDTD()), sBefore);
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    const std::string sTool = std::string(QUARN_BIN_DIR) + "/wqdictinfo";
    // Stops here with the tool's path when it is missing or not executable, instead of an unclear
    // shell status later.
    ASSERT_EQ(access(sTool.c_str(), X_OK), 0) << sTool;
    const std::string sCmd = "'" + sTool + "' '" + sFile + "' --resave '" + sResaved + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(sCmd.c_str()), 0) << sCmd;
    const std::string sSaved = ReadFile(sFile);
    // Without this, two unreadable files would both read as empty and compare equal.
    EXPECT_FALSE(sSaved.empty());
    // A plain comparison keeps the contents of both files out of the failure message.
    EXPECT_TRUE(sSaved == ReadFile(sResaved)) << "the re-saved file differs";
}
