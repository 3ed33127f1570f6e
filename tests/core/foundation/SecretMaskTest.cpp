// Secrets inside data-source texts: what the mask hides and what it keeps,
// the settings group names made from such texts, and taking a masked
// password back out of a connection string.
#include "foundation/vkSecretMask.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string tSecretNarrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }
}

TEST(SecretMask, EveryPasswordIsHiddenAndEverythingElseKept)
{
    const struct
    {
        const wchar_t* sText;
        const wchar_t* sMasked;
    } kCases[] = {
        {L"DSN=terms;UID=ann;PWD=SUPERSECRETPWD|t_", L"DSN=terms;UID=ann;PWD=***|t_"},
        {L"DSN=terms;PWD=SUPERSECRETPWD;UID=ann", L"DSN=terms;PWD=***;UID=ann"},
        {L"Driver=x; password = s3cr3t ;Server=h", L"Driver=x; password = ***;Server=h"},
        {L"Pwd=a;pWd=b", L"Pwd=***;pWd=***"},
        {L"DSN=x;PWD={se;cr}}et};UID=ann|p", L"DSN=x;PWD=***;UID=ann|p"},
        {L"DSN=x;PWD={se|cret}|p", L"DSN=x;PWD=***|p"},
        {L"DSN=x;PWD=a|b;c", L"DSN=x;PWD=***;c"},
        {L"anna:Pw7secret?wqdict|/home/a/terms.wqdict", L"anna:***?wqdict|/home/a/terms.wqdict"},
        {L"ann:secret?odbc|DSN=x;PWD=topsecret|p", L"ann:***?odbc|DSN=x;PWD=***|p"},
        {L"bob?wqdict|/x", L"bob?wqdict|/x"},
        {L"?a:b", L"?a:b"},
        {L"DRIVER=SQLite3;Database=/home/a/t.sqlite;Timeout=10000|t_",
         L"DRIVER=SQLite3;Database=/home/a/t.sqlite;Timeout=10000|t_"},
        {L"DRIVER=x;Database=C:/a?b:c", L"DRIVER=x;Database=C:/a?b:c"},
        {L"DSN=x;PWD=", L"DSN=x;PWD="},
        // A log-on password before a tag may hold anything.
        {L"ann:p=q1?odbc|DSN=x|wq", L"ann:***?odbc|DSN=x|wq"},
        {L"ann:Dv=9; a b;PWD=zz?odbc|DSN=x;UID=u|wq", L"ann:***?odbc|DSN=x;UID=u|wq"},
        {L"ann:a?b?wqclient|http://127.0.0.1:8080/jsonrpc/", L"ann:***?wqclient|http://127.0.0.1:8080/jsonrpc/"},
        {L"ann: two  spaces ?wqdict|/x", L"ann:***?wqdict|/x"},
        {L"ann:{br}ace}}s|x?odbc|DSN=x;PWD={q}|wq", L"ann:***?odbc|DSN=x;PWD=***|wq"},
        {L"a=b:s3cret?odbc|DSN=x", L"a=b:***?odbc|DSN=x"},
        {L"ann:p=q1?/home/a/t.wqdict", L"ann:***?/home/a/t.wqdict"},
        // A connection string's password that holds "?", ":" or what looks
        // like a tag stays whole.
        {L"DSN=x;PWD=a?b|wq_", L"DSN=x;PWD=***|wq_"},
        {L"DSN=x;PWD=a:c?b|wq_", L"DSN=x;PWD=***|wq_"},
        // A URL's user information: the password, or a user part alone,
        // which often is a token; the rest of the address is kept.
        {L"http://user:pw@example.org/jsonrpc/", L"http://user:***@example.org/jsonrpc/"},
        {L"wqclient|https://ann:s:e@c@r!t@10.0.0.2:8080/x?q=1", L"wqclient|https://ann:***@10.0.0.2:8080/x?q=1"},
        {L"fetch https://ghp_TOKEN123@host/a and ftp://u:p@h", L"fetch https://***@host/a and ftp://u:***@h"},
        {L"ann:pw?wqclient|http://u:p@127.0.0.1:8080/", L"ann:***?wqclient|http://u:***@127.0.0.1:8080/"},
        {L"http://example.org/path/@name?a=b@c", L"http://example.org/path/@name?a=b@c"},
        {L"mailto:ann@example.org http://@h http://u:@h", L"mailto:ann@example.org http://@h http://u:@h"},
        {L"/home/a/terms.wqdict", L"/home/a/terms.wqdict"},
        {L"", L""},
    };
    for (const auto& c : kCases)
    {
        EXPECT_EQ(tSecretNarrow(tMaskSecrets(c.sText)), tSecretNarrow(c.sMasked)) << tSecretNarrow(c.sText);
        EXPECT_EQ(tSecretNarrow(tMaskSecrets(c.sMasked)), tSecretNarrow(c.sMasked)) << "masking twice changes nothing";
    }
}

TEST(SecretMask, GroupNamesCarryNoPasswordAndKeepTheirOldFormOtherwise)
{
    EXPECT_EQ(tSecretNarrow(tMaskedGroupName(L"DSN=x;PWD=SUPERSECRETPWD|t_")), "DSN_x_PWD_____t_");
    EXPECT_EQ(tMaskedGroupName(L"DSN=x;PWD=SUPERSECRETPWD|t_"), tMaskedGroupName(L"DSN=x;PWD=***|t_"))
        << "the masked recent entry finds the same settings";
    EXPECT_EQ(tSecretNarrow(tMaskedGroupName(L"/home/a/t.sqlite|t_")), "_home_a_t_sqlite_t_");
}

TEST(SecretMask, AMaskedPasswordIsTakenOutAndAGivenOneRead)
{
    const struct
    {
        const wchar_t* sText;
        bool bTaken;
        const wchar_t* sAfter;
        const wchar_t* sPassword;
    } kCases[] = {
        {L"DSN=x;UID=ann;PWD=***", true, L"DSN=x;UID=ann", L""},
        {L"PWD=***;DSN=x", true, L"DSN=x", L""},
        {L"DSN=x;pwd = ***;UID=ann", true, L"DSN=x;UID=ann", L""},
        {L"DSN=x;PWD=SUPERSECRETPWD", false, L"DSN=x;PWD=SUPERSECRETPWD", L"SUPERSECRETPWD"},
        {L"DSN=x;PWD={a;b}}c};UID=u", false, L"DSN=x;PWD={a;b}}c};UID=u", L"a;b}c"},
        {L"DSN=x;PWD=first;PWD=second", false, L"DSN=x;PWD=first;PWD=second", L"first"},
        {L"DSN=x", false, L"DSN=x", L""},
    };
    for (const auto& c : kCases)
    {
        std::wstring s = c.sText;
        EXPECT_EQ(tSecretNarrow(tConnectionStringPassword(s)), tSecretNarrow(c.sPassword)) << tSecretNarrow(c.sText);
        EXPECT_EQ(tTakeOutMaskedPassword(s), c.bTaken) << tSecretNarrow(c.sText);
        EXPECT_EQ(tSecretNarrow(s), tSecretNarrow(c.sAfter)) << tSecretNarrow(c.sText);
    }
}
