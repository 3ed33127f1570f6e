// The copy field tool: the per-entry step on small trees and the whole run
// with its settings, privileges and progress line.
#include "../../support/DocTestSupport.h"
#include "vkCaptureStdout.h"

#include "tools/vkTools.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkElement.h"
#include "model/vkUser.h"
#include "settings/vkConfig.h"
#include "settings/vkOptions.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Entries (LemmaSign, Notes) with subentries of element 10 (Form, Source,
// Tag) that may nest.
struct tcCopyDoc
{
    qdoc::tcTestDoc d{true};
    tcElement* pSub = nullptr;
    tcAttribute* pForm = nullptr;
    tcAttribute* pSource = nullptr;
    tcAttribute* pTag = nullptr;
    tcLanguage* pSection = nullptr;
    tcCopyDoc()
    {
        using namespace qnode;
        pSub = AddType(*d.doc.GetDTD(), L"Sub", 10);
        pForm = AddAttr(pSub, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Form");
        pSource = AddAttr(pSub, 2, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Source");
        pTag = AddAttr(pSub, 3, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Tag");
        d.doc.GetDTD()->GetElementByID(4)->AddChildElement(pSub, CHILD_ZEROORMORE, 0);
        pSub->AddChildElement(pSub, CHILD_ZEROORMORE, 0);
        pSection = d.pRoot->AddLanguage(L"English", 0);
        g_App.AppSetDoc(&d.doc);
    }
    ~tcCopyDoc() { g_App.AppSetDoc(nullptr); }
    tcEntry* Entry(const wchar_t* sLemma, const wchar_t* sNotes = nullptr)
    {
        tcEntry* e = d.Entry(sLemma);
        if (sNotes)
            e->SetAttributeSByID(7, sNotes);
        pSection->AddChildLast(e);
        return e;
    }
    tcNode* Sub(tcNode* pParent, const wchar_t* sForm, const wchar_t* sSource = nullptr,
                const wchar_t* sTag = nullptr)
    {
        tcNode* p = d.doc.AllocateElementByID(10, true, false);
        if (sForm)
            p->SetAttributeS(pForm, sForm);
        if (sSource)
            p->SetAttributeS(pSource, sSource);
        if (sTag)
            p->SetAttributeS(pTag, sTag);
        pParent->AddChildLast(p);
        return p;
    }
    std::wstring Form(tcNode* p) { return p->GetAttributeDisplayAsString(pForm, nullptr); }
    bool Copy(tcEntry* e, const std::vector<std::wstring>& asQueries, const std::wstring& sExtract = L"",
              const std::wstring& sCondQuery = L"", const std::wstring& sCondMatch = L"", bool bAppend = false)
    {
        return tCopyField(&d.doc, e, e, pSub, pForm, asQueries, sExtract, sCondQuery, sCondMatch, false, bAppend);
    }
};
}  // namespace

TEST(CopyField, StepRulesAsATable)
{
    tcCopyDoc doc;
    struct tsCase
    {
        const char* sName;
        const wchar_t* sForm;
        const wchar_t* sSource;
        const wchar_t* sTag;
        std::vector<std::wstring> asQueries;
        const wchar_t* sExtract;
        const wchar_t* sCondQuery;
        const wchar_t* sCondMatch;
        bool bAppend;
        const wchar_t* sExpected;
    } aCases[] = {
        {"node first", nullptr, L"own", nullptr, {L"@Source", L"", L""}, L"", L"", L"", false, L"own"},
        {"entry when node gives nothing", nullptr, nullptr, nullptr, {L"@Notes", L"", L""}, L"", L"", L"", false,
         L"entry notes"},
        {"first non-empty query wins", nullptr, nullptr, nullptr, {L"@Tag", L"@Source", L"@LemmaSign"}, L"", L"", L"",
         false, L"word"},
        {"a value stays", L"kept", L"new", nullptr, {L"@Source", L"", L""}, L"", L"", L"", false, L"kept"},
        {"append without separator", L"kept", L"new", nullptr, {L"@Source", L"", L""}, L"", L"", L"", true,
         L"keptnew"},
        {"groups of every match joined", nullptr, L"a1-b2 c3-d4", nullptr, {L"@Source", L"", L""},
         L"(\\w)\\d-(\\w)\\d", L"", L"", false, L"abcd"},
        {"pattern without groups copies nothing", nullptr, L"abc", nullptr, {L"@Source", L"", L""}, L"b", L"", L"",
         false, L""},
        {"condition met on the node", nullptr, L"src", L"yes", {L"@Source", L"", L""}, L"", L"@Tag", L"^y", false,
         L"src"},
        {"condition failed", nullptr, L"src", L"no", {L"@Source", L"", L""}, L"", L"@Tag", L"^y", false, L""},
        // The condition is asked of the node, never of the entry.
        {"condition never on the entry", nullptr, L"src", nullptr, {L"@Source", L"", L""}, L"", L"@Notes", L"entry",
         false, L""},
        {"no queries, no change", nullptr, L"src", nullptr, {L"", L"", L""}, L"", L"", L"", false, L""},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        tcEntry* e = doc.Entry(L"word", L"entry notes");
        tcNode* p = doc.Sub(e, c.sForm, c.sSource, c.sTag);
        EXPECT_TRUE(doc.Copy(e, c.asQueries, c.sExtract, c.sCondQuery, c.sCondMatch, c.bAppend));
        EXPECT_EQ(doc.Form(p), c.sExpected);
        const bool bChanged = std::wstring(c.sExpected) != (c.sForm ? c.sForm : L"");
        EXPECT_EQ(e->HasChanged(), bChanged);
    }
}

// Nested destinations: the inner node is filled before the outer one, so
// the outer query can read what the inner one received.
TEST(CopyField, InnerNodeFirst)
{
    tcCopyDoc doc;
    tcEntry* e = doc.Entry(L"word");
    tcNode* pOuter = doc.Sub(e, nullptr, nullptr);
    tcNode* pInner = doc.Sub(pOuter, nullptr, L"inner");
    EXPECT_TRUE(doc.Copy(e, {L"@Source", L"Sub/@Form", L""}));
    EXPECT_EQ(doc.Form(pInner), L"inner");
    EXPECT_EQ(doc.Form(pOuter), L"inner");
}

namespace
{
class CopyFieldRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tCreateSettingsFile(wxString::FromUTF8(qtest::MakeTempDir("copyfield") + "/wqTerm.conf"));
        tPromptSetNoUserInteraction(true);
    }
    void TearDown() override
    {
        tPromptSetNoUserInteraction(false);
        tDeleteSettingsFile();
    }
    static void Set(const wchar_t* sKey, const wchar_t* sValue, teVarType eType = tTYPE_STRING)
    {
        tGetOptions()->SetProperty(eType, L"/CopyField", sKey, sValue);
    }
};
}  // namespace

// The whole run: settings read, every entry of the section worked on, at
// most ten progress dots between the timing lines.
TEST_F(CopyFieldRun, WholeSectionWithProgressLine)
{
    tcCopyDoc doc;
    std::vector<tcNode*> apSubs;
    for (int i = 0; i < 37; ++i)
    {
        tcEntry* e = doc.Entry((L"w" + std::to_wstring(i)).c_str());
        apSubs.push_back(doc.Sub(e, nullptr, nullptr));
    }
    Set(L"Element", L"Sub");
    Set(L"Attribute", L"Form");
    Set(L"CopyFromQuery1", L"../@LemmaSign");
    Set(L"CurrentSectionOnly", L"0", tTYPE_BOOL);
    const std::string sLog = qtest::tCaptureStdout([] { Tools_CopyField(); });
    EXPECT_NE(sLog.find("COPYFIELD_SETTINGS:"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("'../@LemmaSign' (Copy from (1) (tQuery expression on node or entry))"), std::string::npos);
    const size_t nStart = sLog.find("<COPYFIELD>");
    const size_t nEnd = sLog.find("<~COPYFIELD:");
    ASSERT_NE(nStart, std::string::npos);
    ASSERT_NE(nEnd, std::string::npos);
    const std::string sBetween = sLog.substr(nStart, nEnd - nStart);
    EXPECT_EQ(std::count(sBetween.begin(), sBetween.end(), '.'), 10);
    EXPECT_EQ(doc.Form(apSubs[0]), L"w0");
    EXPECT_EQ(doc.Form(apSubs[36]), L"w36");
    EXPECT_TRUE(tGetOptions()->GetBool(L"/CopyField", L"TryAddListItemsToDTD", false));
}

// Without the right to edit entries nothing happens; without the DTD
// right the list-item warning comes once.
TEST_F(CopyFieldRun, PrivilegeGates)
{
    tcCopyDoc doc;
    tcEntry* e = doc.Entry(L"word");
    tcNode* p = doc.Sub(e, nullptr, nullptr);
    Set(L"Element", L"Sub");
    Set(L"Attribute", L"Form");
    Set(L"CopyFromQuery1", L"../@LemmaSign");
    Set(L"CurrentSectionOnly", L"0", tTYPE_BOOL);
    tcUserManager* pUsers = doc.d.doc.GetUserManager();
    ASSERT_NE(pUsers, nullptr);
    tcUser* pUser = pUsers->AddUser(L"reader", L"pw", L"Reader", L"", nullptr);
    ASSERT_NE(pUser, nullptr);
    pUsers->SetEnabled(true);
    pUser->RemovePrivilege(301);
    pUser->RemovePrivilege(100);
    pUsers->ForceLogon(pUser);
    std::string sLog = qtest::tCaptureStdout([] { Tools_CopyField(); });
    EXPECT_EQ(sLog.find("COPYFIELD_SETTINGS:"), std::string::npos);
    EXPECT_EQ(doc.Form(p), L"");

    pUser->SetPrivilege(301);
    sLog = qtest::tCaptureStdout([] { Tools_CopyField(); });
    EXPECT_NE(sLog.find("WARNING: Will not add new list items to the DTD if/as required due to DTD privilege "
                        "restriction"),
              std::string::npos)
        << sLog;
    EXPECT_EQ(doc.Form(p), L"word");
    pUsers->Logoff(false);
    pUsers->SetEnabled(false);
}
