// The hooks that come with a document run confined and are handed the
// document (the merge and post-import hooks) or a section window that
// reaches it: they change its content, but cannot destroy or empty it, nor
// reach its users; and they end in bounded time however long the texts
// they work on.

#include "lua/vkLuaAPI.h"
#include "lua/vkLuaBindingSupport.h"
#include "lua/vkLuaOwnership.h"
#include "vkTestSchema.h"

#include "foundation/vkAppContext.h"
#include "foundation/vkUtils.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "scripting/vkLua.h"
#include "scripting/vkLuaExecute.h"
#include "scripting/vkScriptTrust.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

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

    // The body run with the document as d by the confined hooks that are
    // handed it: the post-import hook and the merge hook. (The click
    // script, handed a section window, is tried on a real one beside the
    // section-window bindings.)
    int RunAsHook(int nHook, const std::wstring& sBody, std::string& sResult)
    {
        if (nHook == 0)
            return PostProcess((L"function main(d) " + sBody + L" end").c_str(), sResult);
        wxString s;
        const int n = tRunDocumentScript(&doc, L"Lua/OnMergeImport", L"function OnMergeImport(d) " + sBody + L" end",
                                         s, "OnMergeImport", 1, L"tcDocument", &doc);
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
        {L"d:DeleteDoc() return 'went on'", 2, "'DeleteDoc' refused"},
        {L"d:Destroy() return 'went on'", 2, "'Destroy' refused"},
        {L"d:CreateDoc('XML') return 'went on'", 2, "'CreateDoc' refused"},
        {L"return tostring(d:GetUserManager())", 2, "'GetUserManager' refused"},
        // Refused with an error the script may catch; nothing was done.
        {L"local a = pcall(d.DeleteDoc, d) local b = pcall(d.GetUserManager, d) return tostring(a) .. tostring(b)", 0,
         "falsefalse"},
    };
    tApp()->AppSetDoc(&doc);
    const tcDTD* const pDTD = doc.GetDTD();
    const unsigned nElements = pDTD->GetNumElements();
    for (int nHook = 0; nHook < 2; ++nHook)
        for (const tsCase& c : aCases)
        {
            std::string sResult;
            EXPECT_EQ(RunAsHook(nHook, c.sScript, sResult), c.nStatus) << nHook << tToUTF8(c.sScript) << ": "
                                                                          << sResult;
            EXPECT_NE(sResult.find(c.sResult), std::string::npos) << nHook << tToUTF8(c.sScript) << ": " << sResult;
            EXPECT_EQ(doc.GetDocumentRoot(), pRoot) << nHook << tToUTF8(c.sScript);
            EXPECT_EQ(doc.GetDTD(), pDTD) << nHook << tToUTF8(c.sScript);
            EXPECT_EQ(doc.GetDTD()->GetNumElements(), nElements) << nHook << tToUTF8(c.sScript);
        }
    // What the hooks are there for still works: they change the content.
    for (int nHook = 0; nHook < 2; ++nHook)
    {
        std::string sResult;
        EXPECT_EQ(RunAsHook(nHook,
                            L"local x = d:AllocateElementByID(11, true, false) d:GetDocumentRoot():AddChildLast(x) "
                            L"d:SetDirty() return d:GetDocumentRoot():GetNumChildren()",
                            sResult),
                  0)
            << nHook << sResult;
        EXPECT_EQ(sResult, std::to_string(nHook + 1));
        EXPECT_EQ(pRoot->GetNumChildren(), nHook + 1);
        EXPECT_TRUE(doc.IsDirty());
    }
    tApp()->AppSetDoc(nullptr);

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
    // As a trusted document's opening hook runs. The first ends by its
    // budget, well within the program's deadline; the second, whose `..`
    // finds the text it makes already made, by its deadline, here a short
    // one; and so does the first without an instruction limit.
    struct tsCase
    {
        const wchar_t* sScript;
        int nTimeLimitMs;
        bool bInstructionLimit;
        const wchar_t* sMessage;
    };
    const wchar_t* const sUpper = L"local s = string.rep('x', 16777216) for i = 1, 2000000 do local u = s:upper() end";
    const tsCase aCases[] = {
        {sUpper, 0, true, L"ran past its budget"},
        {L"local s = string.rep('x', 16777216) for i = 1, 2000000 do local u = s .. 'y' end", 1000, true,
         L"ran past its time limit"},
        {sUpper, 1000, false, L"ran past its time limit"},
    };
    for (const tsCase& c : aCases)
    {
        tLuaSetConfinedTimeLimit(c.nTimeLimitMs);
        tScriptTrustSetInstructionLimit(c.bInstructionLimit ? 10000000 : 0);
        wxString s;
        EXPECT_EQ(tRunDocumentScript(&doc, L"Lua/OnDocumentOpen", c.sScript, s, "main", 0), 2) << s;
        EXPECT_NE(s.Find(c.sMessage), wxNOT_FOUND) << s;
    }
    tLuaSetConfinedTimeLimit(0);
}

TEST_F(DocumentHookConfinement, EveryBindingThatFreesEmptiesOrReRootsADocumentIsRefused)
{
    // An entry in the deleted list, as an edit leaves one.
    qtest::AddType(*doc.GetDTD(), L"E", 12, NODE_ENTRY);
    tcNode* pGone = doc.AllocateElementByID(12, true, false);
    doc.DeleteTreeFromDoc(pGone);
    ASSERT_EQ(doc.GetDeleted().size(), 1u);
    tcNode* pChild = doc.AllocateElementByID(11, true, false);
    pRoot->AddChildLast(pChild);
    tcDictionary dictionary;
    // Objects of every class the list names, none of them the script's own.
    const std::pair<const char*, void*> aObjects[] = {
        {"tcDocument", &doc},
        {"tcDictionary", &dictionary},
        {"tcAppContext", tApp()},
        {"tcVantorAppContext", tApp()},
    };
    int nListed = 0;
    for (const tsLuaDestroyingBinding* p = tLuaDestroyingBindings(); p->sName; ++p, ++nListed)
    {
        void* pObject = nullptr;
        for (const auto& o : aObjects)
            if (std::strcmp(o.first, p->sClass) == 0)
                pObject = o.second;
        ASSERT_NE(pObject, nullptr) << p->sClass;
        const std::string sName = p->sName;
        // Read (a variable's getter refuses), called (with no further
        // argument, as SetDocumentRoot(nil)), assigned.
        const std::string sScript = "function main(o) local v = o." + sName +
                                    " if type(v) == 'function' then v(o) end return 'went on' end";
        const std::string sAssign = "function main(o) o." + sName + " = nil return 'went on' end";
        for (const std::string& s : {sScript, sAssign})
        {
            if (s == sAssign && sName != "m_apDeleted")
                continue;
            wxString sResult;
            const std::wstring sClass = wxString::FromUTF8(p->sClass).ToStdWstring();
            EXPECT_EQ(tRunDocumentScript(&doc, L"Xpressive/PostProcessLua", wxString::FromUTF8(s), sResult, "main", 1,
                                         sClass.c_str(), pObject),
                      2)
                << s << ": " << sResult;
            EXPECT_NE(sResult.Find(wxString::FromUTF8("'" + sName + "' refused: a document's script may not " +
                                                      p->sWhat + " a document it did not make")),
                      wxNOT_FOUND)
                << s << ": " << sResult;
            EXPECT_EQ(doc.GetDocumentRoot(), pRoot) << s;
            ASSERT_EQ(pRoot->GetNumChildren(), 1u) << s;
            EXPECT_EQ(pRoot->GetChildren()[0], pChild) << s;
            ASSERT_EQ(doc.GetDeleted().size(), 1u) << s;
            EXPECT_EQ(doc.GetDeleted()[0], pGone) << s;
        }
    }
    EXPECT_GE(nListed, 9);

    // The user's own code keeps them.
    tLuaPushUserType(g_pLua, &doc, "tcDocument");
    lua_setglobal(g_pLua, "gHookDoc");
    wxString s;
    EXPECT_EQ(tLuaExecuteScriptFromString(L"gHookDoc:ClearDeleted() return gHookDoc.m_apDeleted:size()", s, "main", 0), 0)
        << s;
    EXPECT_EQ(s, L"0");
    EXPECT_TRUE(doc.GetDeleted().empty());
    lua_pushnil(g_pLua);
    lua_setglobal(g_pLua, "gHookDoc");
}
