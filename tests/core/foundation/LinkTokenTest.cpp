/*
 * Checks the token that is appended to links as "?wqt=" and 32 hex digits. It stays the same
 * within the process, and stripping removes it only when it matches exactly.
 */
#include "foundation/vkLinkToken.h"

#include <gtest/gtest.h>

#include <cwctype>

TEST(LinkToken, IsStableHexOfThirtyTwoDigits)
{
    const std::wstring& s = tGetLinkToken();
    ASSERT_EQ(s.size(), 32u);
    for (wchar_t c : s)
        EXPECT_TRUE(std::iswxdigit(c)) << static_cast<int>(c);
    EXPECT_EQ(tGetLinkToken(), s);
    EXPECT_EQ(tLinkTokenSuffix(), L"?wqt=" + s);
    EXPECT_NE(s, std::wstring(32, L'0'));
}

TEST(LinkToken, StripAcceptsOnlyThisProcessToken)
{
    const std::wstring sToken = tGetLinkToken();
    std::wstring sWrong = sToken;
    // Replaces the first digit with one that surely differs, keeping the length right.
    sWrong[0] = sWrong[0] == L'a' ? L'b' : L'a';
    struct
    {
        std::wstring sLink;
        bool bOK;
        std::wstring sAfter;
    } cases[] = {
        {tAddLinkToken(L"41"), true, L"41"},
        {L"?wqt=" + sToken, true, L""},
        {L"41", false, L"41"},
        {L"", false, L""},
        {L"41?wqt=" + sWrong, false, L"41?wqt=" + sWrong},
        {L"41?wqt=" + sToken.substr(1), false, L"41?wqt=" + sToken.substr(1)},
        {L"41?wqt=" + sToken + L"00", false, L"41?wqt=" + sToken + L"00"},
        {L"41?WQT=" + sToken, false, L"41?WQT=" + sToken},
    };
    for (auto& c : cases)
    {
        std::wstring s = c.sLink;
        EXPECT_EQ(tStripLinkToken(s), c.bOK) << c.sLink;
        EXPECT_EQ(s, c.sAfter);
    }
}
