#include "foundation/vkErrorReport.h"
#include "foundation/vkPrompt.h"

#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Puts the prompt layer back as the tests found it.
class Prompt : public ::testing::Test
{
protected:
    void TearDown() override
    {
        tPromptSetAnswerer(nullptr);
        tPromptSetNoUserInteraction(false);
    }
};

std::string tCaptureOutput(const std::function<void()>& f)
{
    ::testing::internal::CaptureStdout();
    f();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

struct tsAsked
{
    std::wstring sText, sTitle;
    long nStyle;
};
}

TEST_F(Prompt, WithoutUserInteractionLogsTheKindAndAnswersTheDefault)
{
    int nAnswererCalls = 0;
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int) {
        ++nAnswererCalls;
        return wxYES;
    });
    tPromptSetNoUserInteraction(true);
    EXPECT_TRUE(tPromptNoUserInteraction());
    struct
    {
        long nStyle;
        const char* sLine;
    } aCases[] = {
        {wxOK | wxICON_WARNING, "MSG:WARNING:Disk low\n"},
        {wxOK | wxICON_ERROR, "MSG:ERROR:Disk low\n"},
        {wxYES_NO | wxICON_QUESTION, "MSG:QUESTION:Disk low\n"},
        {wxOK | wxICON_INFORMATION, "MSG:INFO:Disk low\n"},
        {wxOK, "MSG:Disk low\n"},
    };
    for (const auto& c : aCases)
    {
        int nAnswer = 0;
        std::string sOut = tCaptureOutput([&] { nAnswer = tPromptMessageBox(L"Disk low", L"Title", c.nStyle, wxNO); });
        EXPECT_EQ(nAnswer, wxNO);
        EXPECT_NE(sOut.find(c.sLine), std::string::npos) << sOut;
    }
    EXPECT_EQ(nAnswererCalls, 0);
}

TEST_F(Prompt, OffTheMainThreadNothingIsAskedAndTheDefaultComesBack)
{
    int nAnswererCalls = 0;
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int) {
        ++nAnswererCalls;
        return wxYES;
    });
    int nAnswer = 0;
    std::string sOut = tCaptureOutput([&] {
        std::thread([&] { nAnswer = tPromptMessageBox(L"Q?", L"T", wxYES_NO | wxICON_QUESTION, wxCANCEL); }).join();
    });
    EXPECT_EQ(nAnswer, wxCANCEL);
    EXPECT_EQ(nAnswererCalls, 0);
    EXPECT_EQ(sOut.find("MSG:"), std::string::npos);
}

TEST_F(Prompt, AnInstalledAnswererTakesThePlaceOfTheDialog)
{
    std::vector<tsAsked> aAsked;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring& sTitle, long nStyle, int) {
        aAsked.push_back({sText, sTitle, nStyle});
        return wxYES;
    });
    EXPECT_EQ(tPromptMessageBox(L"Proceed?", L"Confirm", wxYES_NO | wxICON_QUESTION, wxNO), wxYES);
    ASSERT_EQ(aAsked.size(), 1u);
    EXPECT_EQ(aAsked[0].sText, L"Proceed?");
    EXPECT_EQ(aAsked[0].sTitle, L"Confirm");
    EXPECT_EQ(aAsked[0].nStyle, wxYES_NO | wxICON_QUESTION);

    // Removing it leaves the dialog; without a display that is the default.
    tPromptSetAnswerer(nullptr);
    if (!qtest::HaveGui())
    {
        EXPECT_EQ(tPromptMessageBox(L"Again?", L"T", wxYES_NO, wxNO), wxNO);
    }
}

TEST_F(Prompt, ErrorReportAsksFirstWithTheCrashTextAndStopsOnNo)
{
    std::vector<tsAsked> aAsked;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring& sTitle, long nStyle, int) {
        aAsked.push_back({sText, sTitle, nStyle});
        return wxNO;
    });
    // Nothing is asked while no support address is configured.
    tSendErrorReport(L"It broke. ", L"Error", L"App - report", L"/nonexistent", true);
    EXPECT_TRUE(aAsked.empty());
    tSetSupportAddress(L"help@example.org");
    tSendErrorReport(L"It broke. ", L"Error", L"App - report", L"/nonexistent", true);
    tSetSupportAddress(L"");
    ASSERT_EQ(aAsked.size(), 1u);
    EXPECT_EQ(aAsked[0].sText.rfind(L"It broke. ", 0), 0u);
    EXPECT_NE(aAsked[0].sText.find(L"APPLICATION_CRASH_MESSAGE2"), std::wstring::npos);
    EXPECT_EQ(aAsked[0].sTitle, L"Error");
    EXPECT_TRUE(aAsked[0].nStyle & wxYES_NO);

    // Without user interaction nothing is asked at all.
    aAsked.clear();
    tPromptSetNoUserInteraction(true);
    tSendErrorReport(L"m", L"t", L"s", L"/nonexistent", true);
    EXPECT_TRUE(aAsked.empty());
}

TEST(ErrorReport, MailLinkHoldsTheEscapedEndOfTheFile)
{
    const std::string sDir = qtest::MakeTempDir("report");
    const std::string sPath = sDir + "/log.txt";
    std::string sText(2000, 'a');
    sText += "\xC3\xA9?x=1&y";
    qtest::WriteFile(sPath, sText);
    const std::wstring sLink = tErrorReportMailLink(L"App - Assertion Error Report", std::wstring(sPath.begin(), sPath.end()));

    std::wstring sTail(1024 - 7, L'a');
    sTail += L"\x00E9%qmark;x%equals;1%amp;y";
    EXPECT_EQ(sLink, L"mailto:" + tGetSupportAddress() + L"?Subject=\"App - Assertion Error Report\"&Body=\"" + sTail + L"\"");

    EXPECT_EQ(tErrorReportMailLink(L"S", L"/no/such/file"), L"mailto:" + tGetSupportAddress() + L"?Subject=\"S\"&Body=\"\"");
}

TEST(ErrorReport, UTF16FilesAreReadByTheirByteOrderMark)
{
    const std::string sPath = qtest::MakeTempDir("report16") + "/log16.txt";
    qtest::WriteFile(sPath, std::string("\xFF\xFE" "a\0=\0", 6));
    EXPECT_EQ(tErrorReportMailLink(L"S", std::wstring(sPath.begin(), sPath.end())),
              L"mailto:" + tGetSupportAddress() + L"?Subject=\"S\"&Body=\"a%equals;\"");
}

TEST(ErrorReport, SupportAddressIsASettingEmptyByDefault)
{
    const std::wstring sDefault = tGetSupportAddress();
    EXPECT_TRUE(sDefault.empty());
    tSetSupportAddress(L"help@example.org");
    EXPECT_EQ(tErrorReportMailLink(L"S", L"/none").rfind(L"mailto:help@example.org?", 0), 0u);
    tSetSupportAddress(sDefault);
}
