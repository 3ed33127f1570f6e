// The question whether a document's scripts may run names the document's
// source without its password, and remembers the answer under a key that
// no password goes into.
#include "shell/vkScriptTrustQuestion.h"

#include "foundation/vkAppContext.h"
#include "foundation/vkPrompt.h"
#include "io/vkIO.h"
#include "model/vkDocument.h"
#include "scripting/vkLuaConfined.h"
#include "scripting/vkScriptTrust.h"
#include "settings/vkConfig.h"
#include "settings/vkOptions.h"

#include "../../support/vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

namespace
{
// An IO object with no real data source behind it: opening reports 1 for any name, and the source
// is whatever string the test last put into m_sSource.
class tcTrustSourceIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return m_sSource; }
    std::wstring m_sSource;
};
}

TEST(ScriptTrustSecret, TheQuestionAndItsRememberedAnswerHoldNoPassword)
{
    tCreateSettingsFile(wxString::FromUTF8(qtest::MakeTempDir("trustsecret") + "/wqTerm.conf"));
    const bool bOldNoUser = g_App.GetNoUserInteraction();
    // The application and the prompt each hold their own flag, so both are cleared for the
    // question to reach the answerer below. The saved application value goes back into both at the
    // end.
    g_App.SetNoUserInteraction(false);
    tPromptSetNoUserInteraction(false);
    std::vector<std::wstring> asAsked;
    // The lambda holds asAsked by reference, so the answerer has to be taken out again before the
    // vector goes out of scope.
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
        asAsked.push_back(sText);
        return wxYES;
    });
    tScriptTrustReset();
    tInstallScriptTrustQuestion();

    tcDocument first, second;
    tcTrustSourceIO io;
    io.m_sSource = L"DSN=terms;UID=ann;PWD=SUPERSECRETPWD|t_";
    io.AttachDoc(&first);
    g_App.AppSetIO(&io);
    EXPECT_TRUE(tIsDocumentScriptTrusted(&first, L"Lua/OnDocumentOpen", L"return 1"));
    // Asserted, not expected, because the next lines index asAsked[0].
    ASSERT_EQ(asAsked.size(), 1u);
    EXPECT_NE(asAsked[0].find(L"DSN=terms;UID=ann;PWD=***|t_"), std::wstring::npos);
    EXPECT_EQ(asAsked[0].find(L"SUPERSECRETPWD"), std::wstring::npos);

    // The recent entry keeps the source masked: the same answer holds.
    io.DetachDoc();
    io.m_sSource = L"DSN=terms;UID=ann;PWD=***|t_";
    io.AttachDoc(&second);
    // Another document object and another source string, differing only in the password part. The
    // count staying at 1 shows that neither goes into the key.
    EXPECT_TRUE(tIsDocumentScriptTrusted(&second, L"Lua/OnDocumentOpen", L"return 1"));
    EXPECT_EQ(asAsked.size(), 1u) << "answered from the settings";

    g_App.AppSetIO(nullptr);
    io.DetachDoc();
    tScriptTrustReset();
    tPromptSetAnswerer(nullptr);
    g_App.SetNoUserInteraction(bOldNoUser);
    tPromptSetNoUserInteraction(bOldNoUser);
    tDeleteSettingsFile();
}

TEST(ScriptTrustSecret, DocumentScriptsPrintUpToTheSettingsShare)
{
    tCreateSettingsFile(wxString::FromUTF8(qtest::MakeTempDir("trustoutput") + "/wqTerm.conf"));
    tInstallScriptTrustQuestion();
    // 1 << 20 is 1048576, the number written back into the option at the end.
    EXPECT_EQ(tLuaGetConfinedOutputLimit(), size_t(1) << 20);
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Security", L"DocumentScriptOutputLimit", L"500");
    // The changed option is read back as the Lua limit only after the question is installed again.
    tInstallScriptTrustQuestion();
    EXPECT_EQ(tLuaGetConfinedOutputLimit(), 500u);
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Security", L"DocumentScriptOutputLimit", L"1048576");
    tLuaSetConfinedOutputLimit(0);
    tScriptTrustReset();
    tDeleteSettingsFile();
}
