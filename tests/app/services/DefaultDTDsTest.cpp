/*
 * Checks the default schema of a wqDatabase document, the user tracking attributes that can be
 * added to it and the names of the attribute default types. ExpectGenericSchema holds the expected
 * IDs, flags and styles in one place, and is applied to a fresh document, after a second creation
 * and after a save and reload. The fixture's document starts without that schema, so a test that
 * needs it creates it first; the tracking attributes go on element 4 and depend on it as well.
 * Change events are caught by a recorder set up just before the call under test.
 */
#include "services/vkDefaultDTDs.h"

#include "vkEnglishCatalogue.h"
#include "vkEventRecorder.h"
#include "vkTestSchema.h"
#include "vkTestSupport.h"

#include "io/vkKelvoniFile.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkStyle.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <string>
#include <vector>

namespace
{
// Null becomes an empty string, so names are compared by content, and a missing name fails the
// comparison instead of reaching the string constructor.
std::wstring S(const wchar_t* s) { return s ? s : L""; }

class DefaultDTDs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        doc.CreateDoc(L"wqDatabase");
        m_sDir = qtest::MakeTempDir("dtds");
    }
    void TearDown() override
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    tcElement* Element(unsigned id) { return doc.GetDTD()->GetElementByID(id); }
    // Null means that either the element or the attribute is missing, so a test for absence has to
    // know that the element exists.
    tcAttribute* Attr(unsigned uElement, const wchar_t* sName)
    {
        tcElement* e = Element(uElement);
        return e ? e->FindAttributeByName(sName) : nullptr;
    }
    // The schema, its IDs, flags and styles as the generic database needs
    // them, in whichever document holds it.
    static void ExpectGenericSchema(tcDocument& d)
    {
        // An ASSERT that fails leaves this helper only; the calling test goes on.
        ASSERT_EQ(1, d.GetNumStyleSets());
        EXPECT_EQ(0, d.GetCurrentStyleSet());
        EXPECT_EQ(S(L"Default styles"), S(d.GetStyleSet(0)->GetName()));
        tcDTD* pDTD = d.GetDTD();
        ASSERT_EQ(3u, pDTD->GetNumElements());
        struct
        {
            unsigned id;
            const wchar_t* sName;
            int nClass;
            unsigned nFlags;
        } aTypes[] = {{1, L"Database", NODE_DICTIONARY, 15}, {2, L"Section", NODE_SECTION, 15}, {4, L"Entry", NODE_ENTRY, 3}};
        for (const auto& t : aTypes)
        {
            tcElement* e = pDTD->GetElementByID(t.id);
            ASSERT_NE(nullptr, e) << t.id;
            EXPECT_EQ(S(t.sName), S(e->GetName()));
            EXPECT_EQ(t.nClass, e->GetClass());
            // The mask keeps the five lowest bits. 15 means bits 0 to 3 set and bit 4 clear, 3
            // means just bits 0 and 1; higher flags are not compared.
            EXPECT_EQ(t.nFlags, e->GetFlags() & 31u) << t.sName;
        }
        tcElement* pEntry = pDTD->GetElementByID(4);
        struct
        {
            const wchar_t* sName;
            unsigned id;
            teType eType;
            teDefaultType eKind;
        } aEntryAttrs[] = {{L"Name", 1, ATTR_CDATA, ATTRDEF_IMPLIED},
                           {L"Modified", 10000, ATTR_CDATA, ATTRDEF_DATECHANGED},
                           {L"Created", 10001, ATTR_CDATA, ATTRDEF_DATECREATED}};
        for (const auto& a : aEntryAttrs)
        {
            tcAttribute* p = pEntry->FindAttributeByName(a.sName);
            ASSERT_NE(nullptr, p) << a.sName;
            EXPECT_EQ(a.id, p->GetID());
            EXPECT_EQ(a.eType, p->GetType());
            EXPECT_EQ(a.eKind, p->GetDefaultType());
        }
        tcElement* pDatabase = pDTD->GetElementByID(1);
        ASSERT_NE(nullptr, pDatabase->FindAttributeByName(L"SoundPath"));
        EXPECT_EQ(8u, pDatabase->FindAttributeByName(L"SoundPath")->GetID());
        ASSERT_NE(nullptr, pDTD->GetElementByID(2)->FindAttributeByName(L"Options"));
        EXPECT_EQ(ATTR_NDATA, pDTD->GetElementByID(2)->FindAttributeByName(L"Options")->GetType());

        tcStyles* pStyles = d.GetStyleSet(0);
        tcStyleElement* pEntryStyle = pStyles->FindElementStyleByID(4);
        ASSERT_NE(nullptr, pEntryStyle);
        EXPECT_EQ(S(L"Arial"), S(pEntryStyle->GetFont()));
        EXPECT_EQ(10.0f, pEntryStyle->GetFontSize());
        EXPECT_EQ(S(L"000000"), S(pEntryStyle->GetColourF()));
        EXPECT_EQ(S(L"FFFFFF"), S(pEntryStyle->GetColourB()));
        EXPECT_TRUE(pEntryStyle->GetParagraph());
        tcStyleAttribute* pName = pStyles->FindAttributeStyle(pEntry, pEntry->FindAttributeByName(L"Name"));
        ASSERT_NE(nullptr, pName);
        EXPECT_EQ(STYLE_ON, pName->GetBold());
        // The size is -1 although the element's style has 10, so GetFontSize on an attribute style
        // does not fall back to the element.
        EXPECT_EQ(-1.0f, pName->GetFontSize());
        EXPECT_EQ(S(L"000080"), S(pName->GetColourF()));
        tcStyleAttribute* pCreated = pStyles->FindAttributeStyle(pEntry, pEntry->FindAttributeByName(L"Created"));
        ASSERT_NE(nullptr, pCreated);
        EXPECT_EQ(STYLE_ON, pCreated->GetItalics());
        EXPECT_EQ(9.0f, pCreated->GetFontSize());
        EXPECT_EQ(S(L" ["), S(pCreated->GetBeforeI()));
        EXPECT_EQ(S(L"]"), S(pCreated->GetAfterI()));
        EXPECT_EQ(S(L"808080"), S(pCreated->GetColourF()));
    }
    tcDocument doc;
    std::string m_sDir;
};
}

TEST_F(DefaultDTDs, FreshDocumentGetsTheGenericSchema)
{
    tCreateDefaultDTDwqDatabase(&doc);
    ExpectGenericSchema(doc);
    // Null must be tolerated; returning at all is the whole check.
    tCreateDefaultDTDwqDatabase(nullptr);
}

TEST_F(DefaultDTDs, SecondCallAddsNoDuplicateTypes)
{
    tCreateDefaultDTDwqDatabase(&doc);
    tCreateDefaultDTDwqDatabase(&doc);
    // The helper demands exactly three element types and one style set, so a repeated one would
    // fail here.
    ExpectGenericSchema(doc);
}

TEST_F(DefaultDTDs, SchemaSurvivesASaveAndReload)
{
    tCreateDefaultDTDwqDatabase(&doc);
    ASSERT_TRUE(tCreateUserTrackingAttributesIfNotExist(&doc));
    doc.SetupDefaultSorting();
    // Element 1 has the dictionary class in this schema, which the cast relies on.
    auto* pRoot = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
    doc.SetDictionary(pRoot);
    tcLanguage* pSection = pRoot->AddLanguage(L"Items", 0);
    tcNode* pEntry = doc.AllocateElementByID(4, true, false);
    pEntry->SetAttributeSByID(1, L"first");
    pSection->AddChildLast(pEntry);
    const std::wstring sPath = wxString::FromUTF8(m_sDir + "/generic.wqdatabase").ToStdWstring();
    {
        // The block detaches and ends the writing file object before the path is opened for
        // reading.
        tcKelvoniFile file;
        file.AttachDoc(&doc);
        ASSERT_GE(file.SaveAs(sPath.c_str(), nullptr), 0);
        file.DetachDoc();
    }
    tcDocument loaded;
    // The default schema is not created here, so what the helper finds in this document was read
    // from the file.
    loaded.CreateDoc(L"");
    tcKelvoniFile file;
    file.AttachDoc(&loaded);
    file.OpenDatasource(sPath.c_str());
    int nPercent = 0, nResult;
    std::vector<wchar_t> aMessage(8192, 0);
    // One call does one step of the load: 1 or more asks for another call, 0 is the end and a
    // negative result is a failure.
    do
        nResult = file.LoadDictionary(nPercent, aMessage.data());
    while (nResult >= 1);
    ASSERT_GE(nResult, 0);
    ExpectGenericSchema(loaded);
    tcElement* pLoadedEntry = loaded.GetDTD()->GetElementByID(4);
    ASSERT_NE(nullptr, pLoadedEntry->FindAttributeByName(L"ModifiedBy"));
    EXPECT_EQ(10002u, pLoadedEntry->FindAttributeByName(L"ModifiedBy")->GetID());
    EXPECT_EQ(10003u, pLoadedEntry->FindAttributeByName(L"CreatedBy")->GetID());
    ASSERT_EQ(1, loaded.GetDictionary()->GetNumSections());
    EXPECT_EQ(S(L"first"), S(loaded.GetDictionary()->GetLanguage(0)->GetEntry(0)->GetAttributeSByID(1)));
    file.DetachDoc();
    loaded.DeleteDoc();
    loaded.ClearDeleted();
}

TEST_F(DefaultDTDs, UserTrackingAttributesAreAddedOnce)
{
    tCreateDefaultDTDwqDatabase(&doc);
    // Set up after the schema is made, so that just the events of the tracking call are counted.
    tcEventRecorder recorder({&Evt_ElementAttributesChanged});
    EXPECT_TRUE(tCreateUserTrackingAttributesIfNotExist(&doc));
    tcAttribute* pModifiedBy = Attr(4, L"ModifiedBy");
    tcAttribute* pCreatedBy = Attr(4, L"CreatedBy");
    ASSERT_NE(nullptr, pModifiedBy);
    ASSERT_NE(nullptr, pCreatedBy);
    // Added in this order, so "ModifiedBy" has the lower ID.
    EXPECT_EQ(10002u, pModifiedBy->GetID());
    EXPECT_EQ(10003u, pCreatedBy->GetID());
    EXPECT_EQ(ATTR_NDATA, pModifiedBy->GetType());
    EXPECT_EQ(ATTRDEF_USERCHANGED, pModifiedBy->GetDefaultType());
    EXPECT_EQ(ATTRDEF_USERCREATED, pCreatedBy->GetDefaultType());
    tcStyleAttribute* pStyle = doc.GetStyleSet(0)->FindAttributeStyle(Element(4), pModifiedBy);
    ASSERT_NE(nullptr, pStyle);
    EXPECT_EQ(S(L"%n["), S(pStyle->GetBeforeI()));
    EXPECT_EQ(9.0f, pStyle->GetFontSize());
    EXPECT_EQ(STYLE_ON, doc.GetStyleSet(0)->FindAttributeStyle(Element(4), pCreatedBy)->GetItalics());
    // Two attributes were added but there is one event, with the entry element as its second
    // argument.
    ASSERT_EQ(1u, recorder.aTriggers.size());
    EXPECT_EQ(nullptr, recorder.aTriggers[0].p1);
    EXPECT_EQ(static_cast<void*>(Element(4)), recorder.aTriggers[0].p2);

    const unsigned nAttributes = Element(4)->GetNumAttributes();
    // Both attributes are present now, so nothing changes: the result is false, and there is
    // neither a new attribute nor another event.
    EXPECT_FALSE(tCreateUserTrackingAttributesIfNotExist(&doc));
    EXPECT_EQ(nAttributes, Element(4)->GetNumAttributes());
    EXPECT_EQ(1u, recorder.aTriggers.size());
}

TEST_F(DefaultDTDs, ExistingUserCreatedAttributeOfAnyName)
{
    tCreateDefaultDTDwqDatabase(&doc);
    // The attribute is recognised by its default type, not by its name or ID, so "Author" takes
    // the place of "CreatedBy". The call still returns true because "ModifiedBy" was missing.
    qtest::AddAttr(Element(4), 500, ATTR_NDATA, L"Author", ATTRDEF_USERCREATED);
    EXPECT_TRUE(tCreateUserTrackingAttributesIfNotExist(&doc));
    EXPECT_NE(nullptr, Attr(4, L"ModifiedBy"));
    EXPECT_EQ(nullptr, Attr(4, L"CreatedBy"));
}

TEST_F(DefaultDTDs, NoEntryTypeNoAttributes)
{
    // The entry-class element is called "Entry" but has another ID.
    qtest::AddType(*doc.GetDTD(), L"Entry", 40, NODE_ENTRY);
    tcEventRecorder recorder({&Evt_ElementAttributesChanged});
    // Element 40 does not count despite its class and name, as the function wants ID 4. A null
    // document gives false in the same way.
    EXPECT_FALSE(tCreateUserTrackingAttributesIfNotExist(&doc));
    EXPECT_FALSE(tCreateUserTrackingAttributesIfNotExist(nullptr));
    EXPECT_EQ(0u, doc.GetDTD()->GetElementByID(40)->GetNumAttributes());
    EXPECT_TRUE(recorder.aTriggers.empty());
}

TEST_F(DefaultDTDs, DefaultTypeNames)
{
    // The names are looked up in the catalogue, so it must be loaded before the calls below.
    qtest::LoadEnglishCatalogueOnce();
    // Valid values run from 0 to 12; 13 and -1 lie just outside.
    EXPECT_EQ(S(L"?"), S(tGetAttrDefaultTypeString(13)));
    EXPECT_EQ(S(L"?"), S(tGetAttrDefaultTypeString(-1)));
    for (int k = 0; k <= 12; ++k)
    {
        const std::wstring s = S(tGetAttrDefaultTypeString(k));
        EXPECT_FALSE(s.empty());
        // A known key gives its text, never the key itself.
        EXPECT_EQ(std::wstring::npos, s.find(L"DTD_ATTRIBUTE_TYPE_")) << k;
    }
    EXPECT_EQ(S(L"Created by user"), S(tGetAttrDefaultTypeString(ATTRDEF_USERCREATED)));
}
