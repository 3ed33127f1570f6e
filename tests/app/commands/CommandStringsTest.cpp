/*
 * Turns command text into a COMMANDS_HEX payload, hands it to CController::ExecuteCommandsHex and
 * compares the interface calls that come out with a log. Payloads come from tMakeCommandsHexLink
 * where the text is what matters, and are put together from tHexOf and the token suffix where the
 * encoding itself is malformed or unusual. Each command reads kind, reference, method and
 * arguments: the kind selects a string or a variant call, and the reference is a handle number or
 * a registered name. Refusals are recognised by the text printed to stdout.
 */
#include "commands/vkController.h"
#include "commands/vkInterfaceLambda.h"

#include "foundation/vkLinkToken.h"
#include "scripting/vkInterfaces.h"
#include "services/vkCommandDesc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Records each call as "S:method|arg|arg" (string) or "V:method|arg" (variant).
class tcRecorder : public tcInterface
{
public:
    // The log belongs to the test and is shared by its recorders, so it must outlive them.
    explicit tcRecorder(std::vector<std::wstring>* pLog) : m_pLog(pLog) {}
    bool ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs) override
    {
        std::wstring s = L"S:" + std::wstring(sMethod.begin(), sMethod.end());
        for (const auto& a : asArgs)
            s += L"|" + a;
        m_pLog->push_back(s);
        // A false answer does not end the run: in the case with two calls the second one is logged
        // as well.
        return false;
    }
    tcVariant ICallMethodNew(const std::string& sMethod, const std::vector<tcVariant>& aArgs) override
    {
        std::wstring s = L"V:" + std::wstring(sMethod.begin(), sMethod.end());
        for (const auto& a : aArgs)
        {
            EXPECT_EQ(a.GetKind(), tcVariant::KIND_TEXT);
            s += L"|" + a.GetText();
        }
        m_pLog->push_back(s);
        return tcVariant(false);
    }
    std::vector<std::wstring>* m_pLog;
};

// Runs f and returns what it printed. GoogleTest allows one stdout capture at a time, so f must
// not start its own.
std::string tCapture(const std::function<void()>& f)
{
    ::testing::internal::CaptureStdout();
    f();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

// The payload of the program's own link for the text.
std::wstring tPayload(const std::wstring& sText)
{
    const std::wstring sPrefix = L"vantor://COMMANDS_HEX/";
    std::wstring sLink = tMakeCommandsHexLink(sText);
    EXPECT_EQ(sLink.compare(0, sPrefix.size(), sPrefix), 0);
    // The token suffix stays on the payload; without it the text would be refused.
    return sLink.substr(sPrefix.size());
}

std::wstring tHexOf(const std::string& s)
{
    static const wchar_t* const HEX = L"0123456789ABCDEF";
    std::wstring r;
    // Unsigned matters: a negative char shifted right would index in front of the digit table. A
    // comma, 0x2C, becomes 2C.
    for (unsigned char b : s)
    {
        r += HEX[b >> 4];
        r += HEX[b & 0xF];
    }
    return r;
}
}

TEST(CommandStrings, LinkIsUpperCaseHexOfUTF8WithToken)
{
    // The e with acute accent takes two bytes in UTF-8, C3 A9, after 2C 78 2C 4D for the four
    // ASCII characters.
    EXPECT_EQ(tMakeCommandsHexLink(L",x,M\u00e9"), L"vantor://COMMANDS_HEX/2C782C4DC3A9" + tLinkTokenSuffix());
}

TEST(CommandStrings, PayloadTable)
{
    std::vector<std::wstring> aLog;
    tcRecorder rec(&aLog);
    tcInterfaceRegistry::RegisterNamedInterface("CmdTestRec", &rec);
    const std::wstring H = std::to_wstring(tGetInterfaceHandle(&rec));
    const std::wstring sToken = tLinkTokenSuffix();

    // The handle is taken while the recorder lives and used after it is gone, to reach the path
    // for a handle with no live object.
    auto pGone = std::make_unique<tcRecorder>(&aLog);
    const std::wstring HGone = std::to_wstring(tGetInterfaceHandle(pGone.get()));
    pGone.reset();

    struct
    {
        const char* sName;
        // Spaces around a field and the case of the word call do not matter: that kind makes a
        // variant call, an empty or different one a string call. Quotes protect commas but not
        // semicolons, since the text is split at semicolons first. So Copy,"a;b" becomes one call
        // with the argument "a, quote included, and a rest of one field, which is ignored like
        // other commands with fewer than three fields.
        std::wstring sPayload;
        std::vector<std::wstring> aCalls;
        const char* sLogPart; // expected in the log, or null for no refusal
    } cases[] = {
        {"quoted comma", tPayload(L"call," + H + L",Copy,\"a,b\""), {L"V:Copy|a,b"}, nullptr},
        {"doubled quote", tPayload(L"call," + H + L",Copy,\"say \"\"hi\"\"\""), {L"V:Copy|say \"hi\""}, nullptr},
        {"two calls, empty one between",
         tPayload(L"," + H + L",FirstSnapshot;;," + H + L",DiffOriginal"),
         {L"S:FirstSnapshot", L"S:DiffOriginal"},
         nullptr},
        {"semicolon in argument splits", tPayload(L"call," + H + L",Copy,\"a;b\""), {L"V:Copy|\"a"}, nullptr},
        {"CALL capitals", tPayload(L"CALL," + H + L",TagAllMatches"), {L"V:TagAllMatches"}, nullptr},
        {"Call with argument", tPayload(L" Call , " + H + L" ,ShowTextCommandsMenu,x "),
         {L"V:ShowTextCommandsMenu|x"},
         nullptr},
        {"empty kind with argument", tPayload(L"," + H + L",PostUICommand,26031"), {L"S:PostUICommand|26031"},
         nullptr},
        {"other kind is string call", tPayload(L"calls," + H + L",M,1,2"), {L"S:M|1|2"}, nullptr},
        {"three fields", tPayload(L"x," + H + L",M"), {L"S:M"}, nullptr},
        {"two fields ignored", tPayload(L"call," + H), {}, nullptr},
        {"empty reference ignored", tPayload(L"call,,M"), {}, nullptr},
        {"by registered name", tPayload(L"call,CmdTestRec,M"), {L"V:M"}, nullptr},
        {"odd digit count drops last digit", tHexOf(",CmdTestRec,M") + L"4" + sToken, {L"S:M"}, nullptr},
        {"lower-case digits", L"2c436d6454657374526563" L"2c4d" + sToken, {L"S:M"}, nullptr},
        {"zero byte ends the text", tHexOf(",CmdTestRec,M") + L"00" + tHexOf(";,CmdTestRec,N") + sToken, {L"S:M"},
         nullptr},
        {"empty payload", sToken, {}, nullptr},
        {"bad hex", L"2C4G" + sToken, {}, "not a hexadecimal digit"},
        {"token then hex", sToken + tHexOf(",CmdTestRec,M"), {}, "link token"},
        {"missing token", tHexOf(",CmdTestRec,M"), {}, "link token"},
        {"wrong token", tHexOf(",CmdTestRec,M") + L"?wqt=" + std::wstring(32, L'0'), {}, "link token"},
        {"unknown name", tPayload(L"call,NoSuchInterface,M;call," + H + L",N"), {L"V:N"}, "NoSuchInterface"},
        {"destroyed interface, next call runs", tPayload(L"call," + HGone + L",M;call," + H + L",N"), {L"V:N"},
         "no live interface"},
        {"handle overflow", tPayload(L"call,99999999999999999999999,M"), {}, "no live interface"},
    };
    for (auto& c : cases)
    {
        aLog.clear();
        const std::string sOut = tCapture([&] { CController::ExecuteCommandsHex(c.sPayload); });
        EXPECT_EQ(aLog, c.aCalls) << c.sName;
        // Too few fields or an empty reference are passed over silently, while a bad token, bad
        // digit or unknown target must print its reason.
        if (c.sLogPart)
            EXPECT_NE(sOut.find(c.sLogPart), std::string::npos) << c.sName << ": " << sOut;
        else
            EXPECT_EQ(sOut.find("refused"), std::string::npos) << c.sName << ": " << sOut;
    }
    tcInterfaceRegistry::UnregisterNamedInterface("CmdTestRec");
}

TEST(CommandStrings, LambdaInterfaceAnswersOnlyVariantCalls)
{
    tcInterfaceLambda lambda;
    std::vector<std::wstring> aSeen;
    lambda.AddMethod("Copy", [&](const std::vector<tcVariant>& a) {
        aSeen.push_back(a.empty() ? L"-" : a[0].GetText());
        return tcVariant(true);
    });
    const std::wstring H = std::to_wstring(tGetInterfaceHandle(&lambda));
    // An empty kind makes a string call, which the lambda interface does not pass to its methods.
    CController::ExecuteCommandsHex(tPayload(L"," + H + L",Copy,x"));
    EXPECT_TRUE(aSeen.empty());
    CController::ExecuteCommandsHex(tPayload(L"call," + H + L",Copy,y;call," + H + L",Copy"));
    EXPECT_EQ(aSeen, (std::vector<std::wstring>{L"y", L"-"}));
    EXPECT_FALSE(lambda.ICallMethodNew0("Unknown").GetBool());
}
