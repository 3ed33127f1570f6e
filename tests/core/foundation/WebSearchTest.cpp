// Web searches: the term's encoding, the address of each kind and engine,
// and what reaches the system's open command (a recording stand-in first on
// PATH).
#include "foundation/vkWebSearch.h"

#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

namespace
{
// A space becomes "+", so a real plus has to become %2B to stay distinct. Other characters are
// written as their UTF-8 bytes, and unlike in tURLEscape the tilde is escaped too. The surrogates
// D83D DE00 combine to 10000 + F400 + 200 = 1F600 in hexadecimal, hence F0 9F 98 80; a surrogate
// without its partner is dropped.
TEST(WebSearchTest, TermEncoding)
{
    const struct
    {
        const wchar_t* sTerm;
        const wchar_t* sEncoded;
    } kCases[] = {
        {L"a b+c", L"a+b%2Bc"},
        {L"caf\u00e9", L"caf%C3%A9"},
        {L"\U0001F600", L"%F0%9F%98%80"},
        // The pair as two UTF-16 units is one character.
        {L"\xD83D\xDE00", L"%F0%9F%98%80"},
        {L"x\xD800y", L"xy"},
        {L"R&D", L"R%26D"},
        {L"C#", L"C%23"},
        {L"~", L"%7E"},
        {L"{|}", L"%7B%7C%7D"},
        {L"a=b?c/d", L"a%3Db%3Fc%2Fd"},
        {L"%", L"%25"},
        {L"AZaz09-._", L"AZaz09-._"},
        {L"", L""},
    };
    for (const auto& k : kCases)
        EXPECT_EQ(k.sEncoded, tEncodeSearchTerm(k.sTerm)) << wxString(k.sTerm);
}

// The kind is an index from 0 to 3. A higher one gives an empty address, and so does an empty
// term, which lets callers treat empty as a refusal.
TEST(WebSearchTest, AddressPerKindAndHostSettings)
{
    const wchar_t* const kURLs[] = {
        L"https://www.google.com/search?q=R%26D+x&start=0&ie=utf-8&oe=utf-8",
        L"https://images.google.com/images?q=R%26D+x&hl=en&btnG=Search+Images",
        L"https://www.bing.com/search?q=R%26D+x",
        L"https://www.bing.com/images/search?q=R%26D+x&btnG=Search+Images",
    };
    for (unsigned k = 0; k < 4; ++k)
    {
        EXPECT_EQ(kURLs[k], tMakeWebSearchURL(L"R&D x", k)) << k;
        EXPECT_EQ(L"", tMakeWebSearchURL(L"", k)) << k;
    }
    EXPECT_EQ(L"", tMakeWebSearchURL(L"x", 4));
    EXPECT_EQ(L"", tMakeWebSearchURL(L"", 4));

    // The hosts are settings shared by the whole process. Each is a bare name, and the scheme,
    // path and parameters around it stay the same.
    tSetWebSearchHostA(L"search.example.org");
    tSetWebSearchImageHostA(L"img.example.org");
    tSetWebSearchHostB(L"b.example.org");
    tSetWebSearchHostC(L"c.example.org");
    EXPECT_EQ(L"https://search.example.org/search?q=x&start=0&ie=utf-8&oe=utf-8", tMakeWebSearchURL(L"x", 0));
    EXPECT_EQ(L"https://img.example.org/images?q=x&hl=en&btnG=Search+Images", tMakeWebSearchURL(L"x", 1));
    EXPECT_EQ(L"https://b.example.org/images/search?q=x&btnG=Search+Images", tMakeWebSearchURL(L"x", 3));
    EXPECT_EQ(L"c.example.org", tGetWebSearchHostC());
    // An empty name brings back the built-in host. Without this loop the example hosts would
    // remain set, and the test further down that expects the default addresses would fail.
    for (auto fn : {tSetWebSearchHostA, tSetWebSearchImageHostA, tSetWebSearchHostB, tSetWebSearchHostC})
        fn(L"");
    EXPECT_EQ(L"www.google.com", tGetWebSearchHostA());
    EXPECT_EQ(L"images.google.com", tGetWebSearchImageHostA());
    EXPECT_EQ(L"www.bing.com", tGetWebSearchHostB());
    EXPECT_EQ(L"duckduckgo.com", tGetWebSearchHostC());
}

// Puts a stand-in for the open command first on PATH that appends its
// arguments, one line per start, to a file.
class tcRecordingOpener
{
public:
    // Each start appends one line holding the argument count, a bar and the arguments, so an
    // address split in two would show as "2|" instead of "1|".
    tcRecordingOpener() : m_Opener("xdg-open", "printf '%s|%s\\n' \"$#\" \"$*\" >> \"$(dirname \"$0\")/opened.txt\"\n")
    {
        m_sRecord = m_Opener.Dir() + "/opened.txt";
    }

    // The record once it holds nLines lines, or what it holds after 20 s.
    std::string WaitForLines(int nLines)
    {
        std::string s;
        // The file is read afresh on each poll and the last reading is kept, so after a timeout
        // the caller can still see what did arrive.
        qtest::PumpUntil([&] {
            s = qtest::ReadFile(m_sRecord);
            return std::count(s.begin(), s.end(), '\n') >= nLines;
        });
        return s;
    }

private:
    // Declared before m_Opener and therefore initialised first, which is why the constructor body
    // fills it in once the opener's directory is known.
    std::string m_sRecord;
    qtest::tcFakeProgram m_Opener;
};

TEST(WebSearchTest, EnginesHandTheirAddressToTheOpenCommand)
{
    tcRecordingOpener opener;
    // Engine names are matched exactly, so "Google" is refused. An empty term is refused by google
    // but accepted by duckduckgo, which then opens its address with an empty query. The
    // generic_website engine takes the term itself as the address and lets through http and https
    // only, in either case, with something after the slashes.
    const struct
    {
        const wchar_t* sTerm;
        const wchar_t* sEngine;
        const char* sOpened; // null: refused, nothing started
    } kCases[] = {
        {L"a b", L"duckduckgo", "https://duckduckgo.com/?q=a+b"},
        {L"", L"duckduckgo", "https://duckduckgo.com/?q="},
        {L"a b", L"google", "https://www.google.com/search?q=a+b&start=0&ie=utf-8&oe=utf-8"},
        {L"a b", L"google_images", "https://images.google.com/images?q=a+b&hl=en&btnG=Search+Images"},
        {L"a b", L"bing", "https://www.bing.com/search?q=a+b"},
        {L"a b", L"bing_images", "https://www.bing.com/images/search?q=a+b&btnG=Search+Images"},
        {L"https://example.org/a?b=c", L"generic_website", "https://example.org/a?b=c"},
        {L"HTTP://example.org/", L"generic_website", "HTTP://example.org/"},
        {L"a b", L"Google", nullptr},
        {L"a b", L"yahoo", nullptr},
        {L"", L"google", nullptr},
        {L"/etc/passwd", L"generic_website", nullptr},
        {L"-x", L"generic_website", nullptr},
        {L"file:///etc/passwd", L"generic_website", nullptr},
        {L"mailto:a@example.org", L"generic_website", nullptr},
        {L"https://", L"generic_website", nullptr},
        {L"", L"generic_website", nullptr},
    };
    std::string sExpected;
    int nLines = 0;
    for (const auto& k : kCases)
    {
        SCOPED_TRACE(wxString(k.sEngine) + " " + wxString(k.sTerm));
        EXPECT_EQ(k.sOpened != nullptr, tWebSearchTestNew(k.sTerm, k.sEngine));
        if (k.sOpened)
        {
            // The expected text grows with each accepted row and is compared as a whole, so a line
            // left by a row that should have been refused fails the next comparison.
            sExpected += std::string("1|") + k.sOpened + "\n";
            // One start at a time, so that the record keeps the order.
            EXPECT_EQ(sExpected, opener.WaitForLines(++nLines));
        }
    }
    // Without a kind the text search uses the address of kind 0 and the image search that of kind
    // 1. The empty term and the kind 9 below must start nothing.
    EXPECT_TRUE(tWebSearch(wxString(L"caf\u00e9")));
    EXPECT_TRUE(tWebImageSearch(wxString("x")));
    EXPECT_FALSE(tWebSearch(wxString()));
    EXPECT_FALSE(tWebSearch(L"x", 9u));
    sExpected += "1|https://www.google.com/search?q=caf%C3%A9&start=0&ie=utf-8&oe=utf-8\n";
    sExpected += "1|https://images.google.com/images?q=x&hl=en&btnG=Search+Images\n";
    // Waits for two more lines than the table produced, one for each accepted call above.
    std::string sRecord = opener.WaitForLines(nLines + 2);
    // The two starts may finish in either order.
    EXPECT_EQ(sExpected.size(), sRecord.size());
    EXPECT_NE(std::string::npos, sRecord.find("q=caf%C3%A9&"));
    EXPECT_NE(std::string::npos, sRecord.find("images?q=x&"));
    // Gives a start that should have been refused time to add its line before the record is read
    // once more.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(sRecord, opener.WaitForLines(nLines + 2));
}
}
