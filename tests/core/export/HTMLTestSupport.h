// Checks of HTML output through libxml2's HTML parser (xmllint): the
// parser's complaints, and numbers read from the parsed tree.
#pragma once

#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace qtest
{
inline std::string RunCommand(const std::string& sCommand)
{
    std::string sOut;
    if (FILE* p = popen(sCommand.c_str(), "r"))
    {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            sOut.append(buf, n);
        pclose(p);
    }
    return sOut;
}

// A fragment as the body of a minimal page.
inline std::string HTMLPage(const std::string& sFragment)
{
    return "<!DOCTYPE html><html><head><title>t</title></head><body>" + sFragment + "</body></html>";
}

inline std::string HTMLTempFile(const std::string& sHTML)
{
    static int n = 0;
    static const std::string sDir = MakeTempDir("htmlcheck");
    const std::string sPath = sDir + "/page" + std::to_string(++n) + ".html";
    WriteFile(sPath, sHTML);
    return sPath;
}

// The parser's messages about a file, except those about the HTML5
// elements libxml2 2.9 does not know; empty when the page parses cleanly.
inline std::vector<std::string> HTMLParserComplaintsFile(const std::string& sPath)
{
    const std::string sOut = RunCommand("xmllint --html --noout '" + sPath + "' 2>&1");
    static const std::regex reMessage(R"(^.*:\d+: (.*error|.*warning) : (.*)$)");
    static const std::regex reKnown(R"(^Tag (audio|source|video|wbr) invalid$)");
    std::vector<std::string> aComplaints;
    size_t nStart = 0;
    while (nStart < sOut.size())
    {
        size_t nEnd = sOut.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = sOut.size();
        const std::string sLine = sOut.substr(nStart, nEnd - nStart);
        std::smatch m;
        if (std::regex_match(sLine, m, reMessage) && !std::regex_match(m[2].str(), reKnown))
            aComplaints.push_back(sLine);
        nStart = nEnd + 1;
    }
    return aComplaints;
}

inline std::vector<std::string> HTMLParserComplaints(const std::string& sHTML)
{
    return HTMLParserComplaintsFile(HTMLTempFile(sHTML));
}

// An XPath number of the parsed page (count(...)); -1 when unreadable.
inline int HTMLXPathCount(const std::string& sHTML, const std::string& sExpr)
{
    const std::string sOut =
        RunCommand("xmllint --html --xpath '" + sExpr + "' '" + HTMLTempFile(sHTML) + "' 2>/dev/null");
    try
    {
        return std::stoi(sOut);
    }
    catch (...)
    {
        return -1;
    }
}
}

// Fails with the parser's messages when a page does not parse cleanly.
#define EXPECT_HTML_PARSES(html)                                                                                       \
    do                                                                                                                 \
    {                                                                                                                  \
        const auto aComplaints_ = qtest::HTMLParserComplaints(html);                                                   \
        EXPECT_TRUE(aComplaints_.empty()) << (aComplaints_.empty() ? std::string() : aComplaints_.front()) << "\n"     \
                                          << (html);                                                                   \
    } while (0)
