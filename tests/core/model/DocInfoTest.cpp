#include "model/vkDefaultSchemas.h"
#include "model/vkDocInfo.h"
#include "model/vkDocument.h"
#include "model/vkDTD.h"
#include "model/vkUser.h"

#include "../../support/DocTestSupport.h"

#include <gtest/gtest.h>

using namespace qdoc;

namespace
{
std::wstring ElementName(tcDocInfo& info, tcElement* e)
{
    auto it = info.m_pDTDInfo->m_ElementNames.find(e);
    return it == info.m_pDTDInfo->m_ElementNames.end() ? L"<none>" : it->second;
}

std::wstring AttributeName(tcDocInfo& info, tcAttribute* a)
{
    auto it = info.m_pDTDInfo->m_AttributeNames.find(a);
    return it == info.m_pDTDInfo->m_AttributeNames.end() ? L"<none>" : it->second;
}

void SetNames(tcDocument& doc, const wchar_t* s)
{
    // Declared first, as the program does when it opens a document.
    doc.GetProperties()->AddProperty(tTYPE_STRING, L"DTD", L"AlternativeFieldNames");
    doc.GetProperties()->SetString(L"DTD", L"AlternativeFieldNames", wxString(s));
}
} // namespace

TEST(DocInfoTest, PropertyLinesNameElementsAndAttributes)
{
    tcTestDoc t;
    tcElement* pEntry = t.doc.GetDTD()->GetElementByID(4);
    const struct
    {
        const wchar_t* sProperty;
        const wchar_t* sEntry;
        const wchar_t* sLemma;
    } cases[] = {
        {L"Entry:Headword\r\nEntry:LemmaSign:Headword text", L"Headword", L"Headword text"},
        {L"Entry:LemmaSign:a\nEntry:LemmaSign:b\n\n", L"<none>", L"b"},
        {L"Entry:x:LemmaSign:y", L"<none>", L"<none>"},
        {L"Entry::Nothing\rMissing:Name\rEntry", L"<none>", L"<none>"},
    };
    for (const auto& c : cases)
    {
        SetNames(t.doc, c.sProperty);
        tcDocInfo info;
        info.InitDocInfo(&t.doc);
        EXPECT_EQ(c.sEntry, ElementName(info, pEntry)) << c.sProperty;
        EXPECT_EQ(c.sLemma, AttributeName(info, pEntry->FindAttributeByID(1))) << c.sProperty;
    }
}

TEST(DocInfoTest, DefaultDictionaryPropertyNamesTranslationEquivalentAndEntry)
{
    tcDocument doc;
    doc.CreateDoc(L"Vantor");
    CreateDefaultVantorDTD(&doc);
    tcDocInfo info;
    info.InitDocInfo(&doc);
    EXPECT_EQ(L"Translation Equivalent", ElementName(info, doc.GetDTD()->FindElementByName(L"TE")));
    EXPECT_EQ(L"Entry", ElementName(info, doc.GetDTD()->FindElementByName(L"Lemma")));
    info.InitDocInfo(nullptr);
    EXPECT_EQ(nullptr, info.m_pDoc);
    EXPECT_TRUE(info.m_pDTDInfo->m_ElementNames.empty());
    doc.DeleteDoc();
}

TEST(DocInfoTest, SectionTranslationEquivalentOverridesProperty)
{
    tcTestDoc t;
    t.pRoot->CreateMonolingual(L"D", L"L", 0, L"", L"");
    tcElement* pTE = t.doc.GetDTD()->GetElementByID(8);
    pTE->GetAttribute(0)->SetName(L"TE");
    t.pRoot->GetLanguage(0)->m_aTEDesc.push_back(tcAttributeDesc(8, 1));
    SetNames(t.doc, L"TE:Other");
    tcDocInfo info;
    info.InitDocInfo(&t.doc);
    EXPECT_EQ(L"Translation Equivalent", ElementName(info, pTE));
    EXPECT_EQ(L"Translation Equivalent", AttributeName(info, pTE->GetAttribute(0)));
}

TEST(DocInfoTest, TermElementsNamedAfterTheirLanguageCode)
{
    tcTestDoc t;
    tcDTD* pDTD = t.doc.GetDTD();
    tcElement* pDe = qnode::AddType(*pDTD, L"de", 900);
    tcElement* pFy = qnode::AddType(*pDTD, L"fy", 901);
    tcElement* pFr = qnode::AddType(*pDTD, L"fr", 902);
    tcSpecialType special;
    special.eID = SPECIAL_TERM_TERM;
    special.Select(qnode::AddAttr(pDe, 1, ATTR_CDATA));
    special.Select(qnode::AddAttr(pFy, 1, ATTR_CDATA));
    special.Select(qnode::AddAttr(pFr, 1, ATTR_CDATA));
    t.doc.AddSpecialType(special);
    SetNames(t.doc, L"fr:Français");
    tcDocInfo info;
    info.InitDocInfo(&t.doc);
    EXPECT_EQ(L"German", ElementName(info, pDe));
    EXPECT_EQ(L"<none>", ElementName(info, pFy));
    EXPECT_EQ(L"Français", ElementName(info, pFr));
}

TEST(DocInfoTest, PrivilegeChecksFollowTheCurrentUser)
{
    tcTestDoc t;
    EXPECT_FALSE(tCheckPrivilege(nullptr, 400));
    tcUserManager* pUsers = t.doc.GetUserManager();
    pUsers->SetEnabled(true);
    EXPECT_TRUE(tCheckPrivilege(&t.doc, 400));
    tcUser* pUser = pUsers->AddUser(L"ann", L"pw", L"Ann", L"", nullptr);
    ASSERT_NE(nullptr, pUser);
    // Users but nobody logged on.
    EXPECT_FALSE(tCheckPrivilege(&t.doc, 300));
    ASSERT_TRUE(pUsers->Logon(L"ann", L"pw"));
    pUser->RemovePrivilege(400);
    EXPECT_FALSE(tCheckPrivilege(&t.doc, 400));
    EXPECT_TRUE(tCheckPrivilege(&t.doc, 300));
    // An acting user is asked before the logged-on one.
    tcUser* pBob = pUsers->AddUser(L"bob", L"pw", L"Bob", L"", nullptr);
    t.doc.SetActingUser(pBob);
    EXPECT_TRUE(tCheckPrivilege(&t.doc, 400));
    pBob->RemovePrivilege(300);
    EXPECT_FALSE(tCheckPrivilege(&t.doc, 300));
    t.doc.SetActingUser(nullptr);
    pUsers->SetEnabled(false);
    EXPECT_TRUE(tCheckPrivilege(&t.doc, 400));
}
