// The hooks that come with a document run confined and are handed the
// document (the merge and post-import hooks) or a section window that
// reaches it: they change its content, but cannot destroy or empty it, nor
// reach its users; and they end in bounded time however long the texts
// they work on.

#include "lua/vkLuaAPI.h"
#include "lua/vkLuaOwnership.h"
#include "vkTestSchema.h"

#include "foundation/vkAppContext.h"
#include "foundation/vkUtils.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "scripting/vkLua.h"
#include "scripting/vkLuaExecute.h"
#include "scripting/vkScriptTrust.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
lua_State* tHookProgramState()
{
    static const bool s_bRegistered = tLuaRegisterAPI() == 1;
    EXPECT_TRUE(s_bRegistered);
    return g_pLua;
}

// A batch run that lets document scripts run: the hooks run as they do
// in a trusted document.
class DocumentHookConfinement : public ::testing::Test
{
protected:
    DocumentHookConfinement()
    {
        tHookProgramState();
        tScriptTrustReset();
        tScriptTrustSetAllowWithoutUser(true);
        tApp()->SetNoUserInteraction(true);
        doc.CreateDoc(L"XML");
        tcElement* pR = qtest::AddType(*doc.GetDTD(), L"R", 10, NODE_NODE);
        pX = qtest::AddType(*doc.GetDTD(), L"X", 11, NODE_NODE);
        pR->AddChildElement(pX, CHILD_ZEROORMORE, 0);
        pRoot = doc.AllocateElementByID(10, true, false);
        doc.SetDocumentRoot(pRoot);
    }
    ~DocumentHookConfinement() override
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
        tApp()->SetNoUserInteraction(bOldQuiet);
        tScriptTrustReset();
    }

    // As the post-import hook is run: main(document).
    int PostProcess(const wchar_t* sScript, std::string& sResult)
    {
        wxString s;
        const int n = tRunDocumentScript(&doc, L"Xpressive/PostProcessLua", sScript, s, "main", 1, L"tcDocument",
                                         &doc);
        sResult = tToUTF8(s.ToStdWstring());
        return n;
    }

    bool bOldQuiet = tApp()->GetNoUserInteraction();
    tcDocument doc;
    tcNode* pRoot = nullptr;
    tcElement* pX = nullptr;
};
}

TEST_F(DocumentHookConfinement, DestroyingTheDocumentAndUserManagementAreRefused)
{
    struct tsCase
    {
        const wchar_t* sScript;
        int nStatus;
        const char* sResult;
    };
    const tsCase aCases[] = {
        {L"function main(d) d:DeleteDoc() return 'went on' end", 2, "'DeleteDoc' refused"},
        {L"function main(d) d:Destroy() return 'went on' end", 2, "'Destroy' refused"},
        {L"function main(d) d:CreateDoc('XML') return 'went on' end", 2, "'CreateDoc' refused"},
        {L"function main(d) return tostring(d:GetUserManager()) end", 2, "'GetUserManager' refused"},
        // Through the program's context as well as the argument.
        {L"function main(d) tApp():GetCurrentDoc():DeleteDoc() end", 2, ""},
        // Refused with an error the script may catch; nothing was done.
        {L"function main(d) local a = pcall(d.DeleteDoc, d) local b = pcall(d.GetUserManager, d) "
         L"return tostring(a) .. tostring(b) end",
         0, "falsefalse"},
    };
    tApp()->AppSetDoc(&doc);
    const tcDTD* const pDTD = doc.GetDTD();
    const unsigned nElements = pDTD->GetNumElements();
    for (const tsCase& c : aCases)
    {
        std::string sResult;
        EXPECT_EQ(PostProcess(c.sScript, sResult), c.nStatus) << tToUTF8(c.sScript) << ": " << sResult;
        EXPECT_NE(sResult.find(c.sResult), std::string::npos) << tToUTF8(c.sScript) << ": " << sResult;
        EXPECT_EQ(doc.GetDocumentRoot(), pRoot) << tToUTF8(c.sScript);
        EXPECT_EQ(doc.GetDTD(), pDTD) << tToUTF8(c.sScript);
        EXPECT_EQ(doc.GetDTD()->GetNumElements(), nElements) << tToUTF8(c.sScript);
    }
    tApp()->AppSetDoc(nullptr);

    // What the hook is there for still works: it changes the content.
    std::string sResult;
    EXPECT_EQ(PostProcess(L"function main(d) local x = d:AllocateElementByID(11, true, false) "
                          L"d:GetDocumentRoot():AddChildLast(x) d:SetDirty() return d:GetDocumentRoot():GetNumChildren() end",
                          sResult),
              0)
        << sResult;
    EXPECT_EQ(sResult, "1");
    EXPECT_EQ(pRoot->GetNumChildren(), 1);
    EXPECT_TRUE(doc.IsDirty());

    // The user's own code keeps them.
    tLuaPushUserType(g_pLua, &doc, "tcDocument");
    lua_setglobal(g_pLua, "gHookDoc");
    wxString s;
    EXPECT_EQ(tLuaExecuteScriptFromString(L"local m = gHookDoc:GetUserManager() return 'reached'", s, "main", 0), 0)
        << s;
    EXPECT_EQ(s, L"reached");
    lua_pushnil(g_pLua);
    lua_setglobal(g_pLua, "gHookDoc");
}

TEST_F(DocumentHookConfinement, AHookOverLongTextsEndsWithAClearError)
{
    // With the settings' limits, as a trusted document's opening hook runs.
    const wchar_t* const asScripts[] = {
        L"local s = string.rep('x', 16777216) for i = 1, 2000000 do local u = s:upper() end",
        L"local s = string.rep('x', 16777216) for i = 1, 2000000 do local u = s .. 'y' end",
    };
    // The first ends by its budget; the second, whose `..` finds the text
    // it makes already made, by its deadline, here a short one.
    tLuaSetConfinedTimeLimit(1000);
    const wchar_t* const asMessages[] = {L"ran past its budget", L"ran past its time limit"};
    for (int i = 0; i < 2; ++i)
    {
        wxString s;
        EXPECT_EQ(tRunDocumentScript(&doc, L"Lua/OnDocumentOpen", asScripts[i], s, "main", 0), 2) << s;
        EXPECT_NE(s.Find(asMessages[i]), wxNOT_FOUND) << s;
    }
    // Without an instruction limit the deadline ends the first too.
    tScriptTrustSetInstructionLimit(0);
    wxString s;
    EXPECT_EQ(tRunDocumentScript(&doc, L"Lua/OnDocumentOpen", asScripts[0], s, "main", 0), 2) << s;
    EXPECT_NE(s.Find(L"ran past its time limit"), wxNOT_FOUND) << s;
    tLuaSetConfinedTimeLimit(0);
}
