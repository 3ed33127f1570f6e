/*
 * Checks the pieces from which the program builds its HTML pages: the page header, stylesheet and
 * file loading, address conversion, scripts for a view, and the signal class. Most tests run a
 * table of inputs against exact output, because callers depend on the order of the header's parts
 * and on its quoting. Two globals steer the results: the current document of g_App supplies
 * default colours, and g_nHTMLProvider selects the form of file addresses. Tests that change one
 * of them put it back before they end.
 */
#include "vkPageNonce.h"
#include "foundation/vkPaths.h"
#include "model/vkDefaultSchemas.h"
#include "model/vkDocument.h"
#include "model/vkStyle.h"
#include "foundation/vkAppContext.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkHtmlProvider.h"
#include "vkRecordingHtmlView.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <wx/string.h>

namespace
{
// Passes null through as it comes, since a null title, colour or stylesheet is what asks the
// header for its default.
std::string tHeader(const char* sTitle, bool bRTL, const char* sBody, const char* sText, const char* sBack,
                    const char* sCSS, const std::vector<std::string>* pLines = nullptr)
{
    std::string s;
    tAppendHTMLPageHeader(s, sTitle, bRTL, sBody, sText, sBack, sCSS, pLines);
    return s;
}

bool tHas(const std::string& s, const std::string& sPart) { return s.find(sPart) != std::string::npos; }

// Expected only when a dark background comes from the document's style, not when the caller names
// the colour.
const char* const s_sLinkRules = "a{color:#5060FF;text-decoration:none;}";
}

TEST(HTMLPageHeader, SkeletonPartsFollowTheArguments)
{
    // A current document would bring its own colours and break the rows that expect black on
    // white.
    ASSERT_EQ(g_App.GetCurrentDoc(), nullptr);
    struct tsCase
    {
        const char* sTitle;
        bool bRTL;
        const char* sBody;
        const char* sText;
        const char* sBack;
        std::vector<std::string> asWanted;
        std::vector<std::string> asUnwanted;
    };
    // A null title falls back to the program's name.
    const std::string sAppTitle = "<title>" + g_sAppName.utf8_string() + "</title>\r\n";
    // Angle brackets in a title turn into underscores, so "a<b>c" becomes a_b_c. Right-to-left
    // moves the indent margin from left to right. An empty colour differs from null: it is written
    // as it is, giving a bare "#", while null gives the default.
    const tsCase aCases[] = {
        {"a<b>c", false, nullptr, nullptr, nullptr,
         {"<title>a_b_c</title>\r\n", "<html DIR=\"LTR\">\r\n", ".Indent{margin-left:5pt;text-indent:-5pt;}\r\n",
          "text=\"#000000\" bgcolor=\"#FFFFFF\" >\r\n"},
         {"a<b>c", s_sLinkRules}},
        {nullptr, true, "onload=\"x()\"", "112233", "445566",
         {sAppTitle, "<html DIR=\"RTL\">\r\n", ".Indent{margin-right:5pt;text-indent:-5pt;}\r\n",
          "text=\"#112233\" bgcolor=\"#445566\" onload=\"x()\">\r\n"},
         {"margin-left"}},
        // A dark background from the caller brings no link rules.
        {"t", false, nullptr, nullptr, "000000", {"bgcolor=\"#000000\""}, {s_sLinkRules}},
        {"t", false, nullptr, nullptr, "", {"bgcolor=\"#\" "}, {s_sLinkRules}},
        // Colours stay inside their attribute.
        {"t", false, nullptr, "0\" onload=\"x", nullptr, {"text=\"#0&quot; onload=&quot;x\""}, {"onload=\"x"}},
    };
    for (const tsCase& c : aCases)
    {
        const std::string s = tHeader(c.sTitle, c.bRTL, c.sBody, c.sText, c.sBack, "td{x:y}\r\n");
        // rfind with position 0 matches only at the very start, so nothing may precede the
        // doctype.
        EXPECT_EQ(s.rfind("<!DOCTYPE html>\r\n", 0), 0u);
        for (const std::string& sPart : c.asWanted)
            EXPECT_TRUE(tHas(s, sPart)) << sPart << "\n" << s;
        for (const std::string& sPart : c.asUnwanted)
            EXPECT_FALSE(tHas(s, sPart)) << sPart << "\n" << s;
        // Both directions end the indent rule alike, so one pattern serves all rows; it also fixes
        // that the caller's CSS is the last thing in the style block.
        EXPECT_TRUE(tHas(s, "-5pt;}\r\ntd{x:y}\r\n//-->\r\n</style>\r\n</head>\r\n")) << s;
    }
    EXPECT_EQ(std::string(".Indent{margin-right:5pt;text-indent:-5pt;}\r\n").size(), 45u);
}

TEST(HTMLPageHeader, HeadLinesComeBeforeTheScriptsInOrder)
{
    const std::vector<std::string> asLines = {"<x1>", "<x2>"};
    const std::string s = tHeader("t", false, nullptr, nullptr, nullptr, nullptr, &asLines);
    // The nonce differs from page to page; with it removed, the page can be compared with fixed
    // text.
    const std::string sPage = qtest::WithoutNonce(s);
    const size_t n1 = sPage.find("<x1>\r\n<x2>\r\n<script nonce src=\"file:///");
    // Must hold before the next check: npos is the largest value and would count as "after the
    // policy". A missing policy, in turn, makes the comparison fail, so it tests presence and
    // order at once.
    ASSERT_NE(n1, std::string::npos) << s;
    // The policy comes before every script.
    EXPECT_GT(n1, sPage.find("charset=utf-8\" />\r\n<meta http-equiv=\"Content-Security-Policy\" content=\""
                             "default-src 'none'; script-src 'nonce' 'unsafe-eval'; style-src 'unsafe-inline' file:; "
                             "img-src file: data:; media-src file:; font-src file: data:; object-src 'none'; "
                             "base-uri 'none'; form-action 'none'\">\r\n"));
    EXPECT_TRUE(tHas(sPage, "base64.js\"></script>\r\n<script nonce>function tToggleVisibleInlineBlock(ID)\r\n"));
    // A head line's own script gets the page's nonce; a second page another.
    const std::vector<std::string> asScript = {"<script src=\"x.js\"></script>"};
    const std::string s2 = tHeader("t", false, nullptr, nullptr, nullptr, nullptr, &asScript);
    // 7 is the length of "'nonce-", quote included; the 32 characters after it are the nonce.
    const size_t nNonce = s2.find("'nonce-") + 7;
    const std::string sNonce = s2.substr(nNonce, 32);
    EXPECT_TRUE(tHas(s2, "<script nonce=\"" + sNonce + "\" src=\"x.js\">")) << s2;
    // The first page must not contain the second page's nonce, or a script allowed in one would be
    // allowed in the other.
    EXPECT_FALSE(tHas(s, sNonce));
    EXPECT_TRUE(tHas(s, ".tClickable:hover{text-decoration:underline;cursor:pointer}</style>\r\n<title>t</title>"));
}

TEST(HTMLPageHeader, TheDocumentsEntryStyleGivesTheDefaultColours)
{
    tcDocument doc;
    doc.CreateDoc(L"Vantor");
    CreateEmptyVantorDTD(&doc);
    ASSERT_EQ(doc.GetCurrentStyleSet(), 0);
    // The header takes its default colours from this style, so the rows below change it in place.
    tcStyleElement* pEntry = doc.GetStyleSet(0)->FindElementStyleByID(4);
    ASSERT_NE(pEntry, nullptr);
    // g_App now points to a local object. The ASSERTs stand before this line, as an early return
    // after it would leave the pointer behind.
    g_App.AppSetDoc(&doc);
    // The first two rows end in the same colours, yet only the first gets link rules: what counts
    // is that the dark background came from the style. The third is light and gets none.
    const struct
    {
        const wchar_t* sBack;
        const wchar_t* sText;
        const char* sCallerBack;
        const char* sWanted;
        bool bLinkRules;
    } aCases[] = {
        {L"101010", L"EEEEEE", nullptr, "text=\"#EEEEEE\" bgcolor=\"#101010\"", true},
        {L"101010", L"EEEEEE", "101010", "text=\"#EEEEEE\" bgcolor=\"#101010\"", false},
        {L"FFFFF0", L"000010", nullptr, "text=\"#000010\" bgcolor=\"#FFFFF0\"", false},
    };
    for (const auto& c : aCases)
    {
        pEntry->SetColourB(c.sBack);
        pEntry->SetColourF(c.sText);
        const std::string sPage = tHeader("t", false, nullptr, nullptr, c.sCallerBack, nullptr);
        EXPECT_TRUE(tHas(sPage, c.sWanted)) << sPage;
        EXPECT_EQ(tHas(sPage, s_sLinkRules), c.bLinkRules) << sPage;
    }
    // A current style set outside the list means none: the defaults.
    doc.SetCurrentStyleSet(5);
    // The style still holds FFFFF0 and 000010 from the last row, so black on white proves that it
    // was not read.
    EXPECT_TRUE(tHas(tHeader("t", false, nullptr, nullptr, nullptr, nullptr), "text=\"#000000\" bgcolor=\"#FFFFFF\""));
    // Detached before the document is deleted, so that the program never sees a deleted document
    // as the current one.
    g_App.AppSetDoc(nullptr);
    doc.DeleteDoc();
    doc.ClearDeleted();
}

TEST(HTMLPageHelpers, StylesheetsAreInlinedOrLinked)
{
    const std::string sDir = qtest::MakeTempDir("htmlpage-css");
    const std::string sFile = sDir + "/my page.css";
    // Starts with a byte order mark, uses CRLF and lacks a final line end, to show that all three
    // are normalised when the file is inlined.
    qtest::WriteFile(sFile, "\xEF\xBB\xBFp{a:b}\r\nq{c:d}");
    std::vector<std::string> asLines;
    tAddStylesheetToHTMLHead(wxString::FromUTF8(sFile).ToStdWstring(), asLines);
    // This file does not exist, so its content cannot be inlined and a link is written instead.
    tAddStylesheetToHTMLHead(wxString::FromUTF8(sDir + "/gone \"x\".css").ToStdWstring(), asLines);
    ASSERT_EQ(asLines.size(), 2u);
    EXPECT_EQ(asLines[0], "<style>\np{a:b}\nq{c:d}\n</style>\n");
    EXPECT_EQ(asLines[1], "<link href=\"file:///" + sDir.substr(1) + "/gone%20&quot;x&quot;.css\" rel=\"stylesheet\" "
                          "type=\"text/css\" >");
}

TEST(HTMLPageHelpers, FilesAreReadLineByLineWithLineFeeds)
{
    const std::string sDir = qtest::MakeTempDir("htmlpage-load");
    struct tsCase
    {
        std::string sBytes, sWanted;
    };
    // A last line without a line end gains one, but an empty file stays empty. The byte order mark
    // goes, the other UTF-8 bytes and blank lines stay.
    const tsCase aCases[] = {
        {"a\r\nb", "a\nb\n"}, {"a\nb\n", "a\nb\n"}, {"", ""}, {"\xEF\xBB\xBF\xC3\xA9\n", "\xC3\xA9\n"}, {"x\n\ny", "x\n\ny\n"}};
    for (const tsCase& c : aCases)
    {
        qtest::WriteFile(sDir + "/f.txt", c.sBytes);
        // Text already in the string must survive, since loading appends.
        std::string sOut = "pre:";
        EXPECT_TRUE(tLoadFileIntoString(wxString::FromUTF8(sDir + "/f.txt").ToStdWstring(), sOut));
        EXPECT_EQ(sOut, "pre:" + c.sWanted) << c.sBytes;
    }
    std::string sOut = "same";
    // A missing file is reported by the result, and the string is left as it was.
    EXPECT_FALSE(tLoadFileIntoString(wxString::FromUTF8(sDir + "/none.txt").ToStdWstring(), sOut));
    EXPECT_EQ(sOut, "same");
}

TEST(HTMLPageHelpers, FileURLsFollowTheEngine)
{
    const int64_t nBefore = g_nHTMLProvider;
    struct tsCase
    {
        int64_t nEngine;
        const wchar_t* sPath;
        const wchar_t* sURL;
    };
    // Provider 0 takes a plain path, provider 2 an address. A value that already has the scheme
    // does not get it twice, but its blanks are still encoded; backslashes become slashes for
    // both.
    const tsCase aCases[] = {
        {0, L"/tmp/my page.css", L"/tmp/my%20page.css"},
        {2, L"/tmp/my page.css", L"file:///tmp/my%20page.css"},
        {2, L"file:///a b", L"file:///a%20b"},
        {2, L"C:\\a\\b.html", L"file:///C:/a/b.html"},
        {0, L"C:\\a\\b.html", L"C:/a/b.html"},
    };
    for (const tsCase& c : aCases)
    {
        g_nHTMLProvider = c.nEngine;
        EXPECT_EQ(tPathToHTMLFileURL(c.sPath), c.sURL) << c.sPath;
    }
    // Reached even when a row fails, because EXPECT does not leave the test.
    g_nHTMLProvider = nBefore;
}

TEST(HTMLPageHelpers, OnlyWebLinksGoToTheBrowser)
{
    // The browser is not started for the links that are not handled.
    const struct
    {
        const wchar_t* sURL;
        bool bHandled;
    } aCases[] = {{L"", false}, {L"mailto:a@b.c", false}, {L"vantor://x", false}, {L"ftp://x", false},
                  {L"file:///tmp/x", false}, {L"HTTP://x", false}};
    for (const auto& c : aCases)
        EXPECT_EQ(tOpenWebLinkInBrowser(c.sURL), c.bHandled) << c.sURL;
}

TEST(HTMLPageHelpers, ElementScriptsAreOneStatementWithTheTextAsLiteral)
{
    // Quote and backslash are escaped, and CR and LF each become a blank, hence two before the d.
    // A raw line break would end the JavaScript literal.
    EXPECT_EQ(tMakeSetElementContentScript(L"e1", "a'b\\c\r\nd"),
              "document.getElementById('e1').innerHTML='a\\'b\\\\c  d';");
    // "<" is written as \x3c, so an HTML parser sees no closing script tag, while JavaScript still
    // reads the same text. The id is escaped in the same way.
    EXPECT_EQ(tMakeSetElementContentScript(L"x'y", "</script>"),
              "document.getElementById('x\\'y').innerHTML='\\x3c/script>';");
    // Without an id or a view nothing runs.
    tScriptSetElementContent(nullptr, L"e1", "x");
}

TEST(HTMLPageHelpers, MailLinksAreThoseThatStartWithMailto)
{
    const struct
    {
        const char* sURL;
        // The prefix counts in any case but only at the first character, colon included; a leading
        // blank is not skipped.
        bool bMail;
    } aCases[] = {{"mailto:a@b.c", true},
                  {"MailTo:a@b.c", true},
                  {"https://x/?next=mailto:a@b.c", false},
                  {"vantor://mailto:x", false},
                  {" mailto:a", false},
                  {"mailto", false}};
    for (const auto& c : aCases)
        EXPECT_EQ(tIsMailtoURL(c.sURL), c.bMail) << c.sURL;
}

TEST(HTMLPageHelpers, WebViewAddresses)
{
    const struct
    {
        const char* sIn;
        // Web and file addresses pass unchanged, blanks included. Only bare paths get the scheme,
        // without doubling the leading slash of /tmp/a.html.
        const char* sOut;
    } aCases[] = {{"http://x/a b", "http://x/a b"},
                  {"https://x", "https://x"},
                  {"C:\\a\\b.html", "file:///C:/a/b.html"},
                  {"/tmp/a.html", "file:///tmp/a.html"},
                  {"file:///tmp/a.html", "file:///tmp/a.html"}};
    for (const auto& c : aCases)
        EXPECT_EQ(tWebViewLoadURL(c.sIn), c.sOut) << c.sIn;
}

TEST(HTMLPageSignal, HandlersRunInOrderAndLeaveByIdentity)
{
    tcSignal<int> signal;
    std::vector<int> anSeen;
    auto h1 = signal.Connect([&](int n) { anSeen.push_back(n); });
    auto h2 = signal.Connect([&](int n) { anSeen.push_back(n * 10); });
    // Both handlers run in the order they were connected, giving 1 and then 10.
    signal.Emit(1);
    signal.Disconnect(h1);
    signal.Emit(2);
    // Removing a handler again must do nothing. Were it found by position, the second handler
    // would go instead and the count below would be 0.
    signal.Disconnect(h1);
    EXPECT_EQ(anSeen, (std::vector<int>{1, 10, 20}));
    EXPECT_EQ(signal.GetCount(), 1u);
    (void)h2;
}

TEST(HTMLPageHelpers, ScriptsAndTheirResultsCrossTheViewAsUTF8)
{
    tcRecordingProvider view(true);
    // The view speaks UTF-8 bytes while callers use wide strings, so both the script and its
    // result need converting.
    view.sScriptResult = "r\xC3\xA9sult";
    EXPECT_EQ(L"r\u00E9sult", tRunScriptInHtmlWindow(&view, L"caf\u00E9()"));
    ASSERT_EQ(1u, view.asScripts.size());
    EXPECT_EQ("caf\xC3\xA9()", view.asScripts[0]);
    // Without a view the result is an empty string, so callers need no check of their own.
    EXPECT_EQ(L"", tRunScriptInHtmlWindow(nullptr, L"x"));
}
