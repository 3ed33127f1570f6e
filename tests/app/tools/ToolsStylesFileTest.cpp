// Styles text files: style sets and output orders written and read back,
// sets matched by name, names that need quoting, and files of older
// versions.
#include "../../support/DocTestSupport.h"
#include "vkCaptureStdout.h"

#include "tools/vkToolsUtilities.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkElement.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkUser.h"

#include <string>

namespace
{
// A document with the set names given, and an element type "Note" (ID 20)
// with one attribute, one child type and text: three order items.
struct tcStylesDoc
{
    qdoc::tcTestDoc d{true};
    tcElement* pNote = nullptr;
    tcElement* pOdd = nullptr;
    std::string sDir = qtest::MakeTempDir("styles");
    explicit tcStylesDoc(const std::vector<const wchar_t*>& asSets)
    {
        using namespace qnode;
        tcDTD& dtd = *d.doc.GetDTD();
        pNote = AddType(dtd, L"Note", 20);
        AddAttr(pNote, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Kind");
        pNote->AddChildElement(dtd.GetElementByID(8), CHILD_ZEROORMORE, 0);
        pNote->SetAllowPCDATA(true);
        pOdd = AddType(dtd, L"Odd,\"name", 21);
        for (const wchar_t* s : asSets)
        {
            auto* pSet = new tcStyles(s);
            pSet->GetOrder()->Init(&dtd);
            tCreateDefaultStyles(&d.doc, pSet);
            d.doc.AddStyleSet(pSet);
        }
        d.doc.SetCurrentStyleSet(0);
        g_App.AppSetDoc(&d.doc);
        tPromptSetNoUserInteraction(true);
    }
    ~tcStylesDoc() { g_App.AppSetDoc(nullptr); }
    tcStyleElement* Style(int nSet, tcElement* pElement)
    {
        return d.doc.GetStyleSet(nSet)->FindElementStyle(pElement);
    }
    tcStyleElement* Style(int nSet, unsigned uID) { return Style(nSet, d.doc.GetDTD()->GetElementByID(uID)); }
    std::string Path(const char* sName) const { return sDir + "/" + sName; }
    void Load(const std::string& sPath)
    {
        qtest::tCaptureStdout([&] { tLoadStyles(wxString::FromUTF8(sPath).wc_str()); });
    }
    std::wstring Order(int nSet, tcElement* pElement)
    {
        tcOrder* pOrder = d.doc.GetStyleSet(nSet)->GetOrder();
        std::wstring s;
        for (unsigned i = 0; i < pOrder->GetNumElements(); ++i)
        {
            tcElementOrderItems* p = pOrder->GetOrderElementByIndex(i);
            if (p->GetElement() != pElement)
                continue;
            for (unsigned k = 0; k < p->GetNumOrderItems(); ++k)
                s += std::to_wstring(p->GetOrderItem(k)->GetType()) + (p->GetOrderItem(k)->IsVisible() ? L"+" : L"-");
        }
        return s;
    }
};
}  // namespace

// A prefix with a line break and a style whose element name holds a comma
// and a quote come back from the file as they were.
TEST(StylesFile, LineBreakAndAwkwardNameRoundTrip)
{
    tcStylesDoc doc({L"Main"});
    ASSERT_NE(doc.Style(0, 4), nullptr);
    ASSERT_NE(doc.Style(0, doc.pOdd), nullptr);
    doc.Style(0, 4)->SetBeforeI(L"first\nsecond");
    doc.Style(0, doc.pOdd)->SetAfterI(L"odd, \"quoted\"");
    const std::string sFile = doc.Path("Styles.txt");
    bool bSaved = false;
    qtest::tCaptureStdout([&] { bSaved = tSaveStyles(wxString::FromUTF8(sFile).wc_str()); });
    ASSERT_TRUE(bSaved);
    const std::string sText = qtest::ReadFile(sFile);
    EXPECT_NE(sText.find("first%%__newline__%%second"), std::string::npos) << sText;
    EXPECT_NE(sText.find(",\"Odd,\"\"name\","), std::string::npos) << sText;
    EXPECT_EQ(sText.compare(0, 14, "$STYLES\n[Main]"), 0) << sText;
    EXPECT_EQ(sText.substr(sText.size() - 2), "$\n");

    doc.Style(0, 4)->SetBeforeI(L"changed");
    doc.Style(0, doc.pOdd)->SetAfterI(L"changed");
    doc.Load(sFile);
    EXPECT_STREQ(doc.Style(0, 4)->GetBeforeI(), L"first\nsecond");
    EXPECT_STREQ(doc.Style(0, doc.pOdd)->GetAfterI(), L"odd, \"quoted\"");
    EXPECT_EQ(doc.d.doc.GetNumStyleSets(), 1);
}

// The first set is changed in place; another named set is replaced by a
// copy of the first appended at the end; sets not named stay.
TEST(StylesFile, FirstSetInPlaceOthersReplacedAtTheEnd)
{
    tcStylesDoc doc({L"A", L"B", L"C"});
    tcStyles* pA = doc.d.doc.GetStyleSet(0);
    tcStyles* pC = doc.d.doc.GetStyleSet(2);
    doc.Style(0, 5)->SetBeforeI(L"kept in A");
    doc.Style(1, 5)->SetBeforeI(L"lost with B");
    const std::string sFile = doc.Path("two.txt");
    doc.Style(0, 4)->SetBeforeI(L"x");
    // The style text quoted as the writer does.
    const std::string sLine = doc.Style(0, 4)->GetStyleAsCSVString().utf8_str().data();
    std::string sQuoted;
    for (char c : sLine)
        sQuoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    qtest::WriteFile(sFile, "$STYLES\n[A]\n4,0,Entry,\"" + sQuoted + "\"\n$ORDER\n$STYLES\n[B]\n$ORDER\n$\n");
    doc.Style(0, 4)->SetBeforeI(L"y");
    doc.Load(sFile);
    ASSERT_EQ(doc.d.doc.GetNumStyleSets(), 3);
    EXPECT_EQ(doc.d.doc.GetStyleSet(0), pA);
    EXPECT_EQ(doc.d.doc.GetStyleSet(1), pC);
    EXPECT_STREQ(doc.d.doc.GetStyleSet(2)->GetName(), L"B");
    EXPECT_STREQ(doc.Style(0, 4)->GetBeforeI(), L"x");
    EXPECT_STREQ(doc.Style(0, 5)->GetBeforeI(), L"kept in A");
    // The new B is a copy of A.
    EXPECT_STREQ(doc.Style(2, 5)->GetBeforeI(), L"kept in A");
}

// An order line hides the text item of "Note" and moves it last; unknown
// element types and attributes are skipped and the rest still loads; text
// after "$" is not read; CR LF line ends of older files read as well.
TEST(StylesFile, OrderMovesUnknownNamesSkippedOldFileLoads)
{
    tcStylesDoc doc({L"Main"});
    EXPECT_EQ(doc.Order(0, doc.pNote), L"1+0+2+");
    const std::string sFile = doc.Path("old.txt");
    qtest::WriteFile(sFile,
                     "$STYLES\r\n[Main]\r\n"
                     "99,0,Nope,\"Times,12\"\r\n"
                     "20,5,Note|Missing,\"Times,12\"\r\n"
                     "20,0,Note,\"Courier\"\r\n"
                     "\r\n"
                     "$ORDER\r\n"
                     "PCDATA,\"Note\",\"pcdata\",0\r\n"
                     "Attribute,\"Nope\",\"Kind\",0\r\n"
                     "Element,\"Note\",\"Sense\",0\r\n"
                     "$\r\n"
                     "PCDATA,\"Note\",\"pcdata\",1\r\n");
    doc.Load(sFile);
    EXPECT_STREQ(doc.Style(0, doc.pNote)->GetFont(), L"Courier");
    EXPECT_EQ(doc.Order(0, doc.pNote), L"1+0+2-");
    EXPECT_EQ(doc.d.doc.GetNumStyleSets(), 1);

    // The order the writer gives, moved as the file says.
    const std::string sSaved = doc.Path("saved.txt");
    qtest::tCaptureStdout([&] { tSaveCurrentStyleSet(wxString::FromUTF8(sSaved).wc_str()); });
    const std::string sText = qtest::ReadFile(sSaved);
    EXPECT_NE(sText.find("Attribute,\"Note\",\"Kind\",1\nElement,\"Note\",\"TE\",1\nPCDATA,\"Note\",\"pcdata\",0\n"),
              std::string::npos)
        << sText;
    qtest::WriteFile(sFile, "$STYLES\n[Main]\n$ORDER\nAttribute,\"Note\",\"Kind\",1\n");
    doc.Load(sFile);
    EXPECT_EQ(doc.Order(0, doc.pNote), L"0+2-1+");
}

// "Save styles" writes one block per set and one end line.
TEST(StylesFile, SaveStylesWritesEveryBlock)
{
    tcStylesDoc doc({L"A", L"B"});
    const std::string sFile = doc.Path("all.txt");
    qtest::tCaptureStdout([&] { tSaveStyles(wxString::FromUTF8(sFile).wc_str()); });
    const std::string sText = qtest::ReadFile(sFile);
    size_t nBlocks = 0;
    for (size_t n = sText.find("$STYLES\n"); n != std::string::npos; n = sText.find("$STYLES\n", n + 1))
        ++nBlocks;
    EXPECT_EQ(nBlocks, 2u) << sText.substr(0, 400);
    EXPECT_NE(sText.find("[A]\n"), std::string::npos);
    EXPECT_NE(sText.find("[B]\n"), std::string::npos);
    EXPECT_EQ(sText.find("\n$\n"), sText.size() - 3);
    // A folder that cannot take the file leaves nothing and says so.
    bool bSaved = true;
    const std::string sLog =
        qtest::tCaptureStdout([&] { bSaved = tSaveStyles(L"/nonexistent-folder/Styles.txt"); });
    EXPECT_FALSE(bSaved);
    EXPECT_NE(sLog.find("The styles file could not be written"), std::string::npos);
}

// Loading styles changes the schema's styles: without the DTD right the
// file is not read.
TEST(StylesFile, LoadNeedsTheDTDRight)
{
    tcStylesDoc doc({L"Main"});
    const std::string sFile = doc.Path("fonts.txt");
    qtest::WriteFile(sFile, "$STYLES\n[Main]\n20,0,Note,\"Courier\"\n$\n");
    tcUserManager* pUsers = doc.d.doc.GetUserManager();
    tcUser* pUser = pUsers->AddUser(L"reader", L"pw", L"Reader", L"", nullptr);
    pUsers->SetEnabled(true);
    pUser->RemovePrivilege(100);
    pUsers->ForceLogon(pUser);
    doc.Load(sFile);
    EXPECT_STRNE(doc.Style(0, doc.pNote)->GetFont(), L"Courier");
    pUser->SetPrivilege(100);
    doc.Load(sFile);
    EXPECT_STREQ(doc.Style(0, doc.pNote)->GetFont(), L"Courier");
    pUsers->Logoff(false);
    pUsers->SetEnabled(false);
}
