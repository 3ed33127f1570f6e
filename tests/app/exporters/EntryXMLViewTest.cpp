// The entry XML view: the entry's raw XML escaped for display, the output of
// each XSLT pass in front (newest first, lines cleaned), and nothing left in
// the temporary folder afterwards.
#include "exporters/RawXMLExporter.h"

#include "export/vkExportInfo.h"
#include "foundation/vkExternalTools.h"
#include "foundation/vkUtils.h"
#include "model/vkStyle.h"

#include "vkExportFixture.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/string.h>

#include <cstdlib>
#include <string>

using qtest::tcExportFixture;

namespace
{
std::string tViewFolder() { return wxString(tPrivateTempFolder() + L"/vantorExport").ToStdString(); }

// The files in the view's folder, stylesheets aside.
int tLeftOver()
{
    wxDir dir(tViewFolder());
    if (!dir.IsOpened())
        return 0;
    int n = 0;
    wxString s;
    for (bool b = dir.GetFirst(&s, wxEmptyString, wxDIR_FILES); b; b = dir.GetNext(&s))
        n += !s.EndsWith(L".xslt");
    return n;
}

std::string tDisplayed(const std::string& s)
{
    std::string o;
    for (char c : s)
    {
        if (c == '&')
            o += "&amp;";
        else if (c == '<')
            o += "&lt;";
        else if (c == '>')
            o += "&gt;";
        else if (c == ' ')
            o += "&nbsp;";
        else if (c == '\t')
            o += "&nbsp;&nbsp;&nbsp;&nbsp;";
        else if (c == '\n')
            o += "<br/>";
        else
            o += c;
    }
    return o;
}

std::string tXML(tcEntry* p) { return tToUTF8(p->GenerateXML(true, false, true)); }

// A stylesheet in the view's folder for pass n (1: "<set>.xslt", else
// "<set>(n).xslt") whose template writes sBody.
void tSheet(tcExportFixture& f, int n, const std::string& sBody, const std::string& sMethod)
{
    const std::string sName = wxString(f.pStyles->GetName()).ToStdString();
    const std::string sFile = tViewFolder() + "/" + sName + (n == 1 ? "" : "(" + std::to_string(n) + ")") + ".xslt";
    qtest::WriteFile(sFile, "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                            "<xsl:output method=\"" +
                                sMethod + "\"/><xsl:template match=\"/\">" + sBody +
                                "</xsl:template></xsl:stylesheet>");
}

void tRemoveSheets(tcExportFixture& f)
{
    const std::string sName = wxString(f.pStyles->GetName()).ToStdString();
    for (const std::string& s : {sName + ".xslt", sName + "(2).xslt"})
        wxRemoveFile(tViewFolder() + "/" + s);
}
}

TEST(EntryXMLView, WithoutStylesheetsTheViewIsTheEscapedEntryXML)
{
    tcExportFixture f;
    tcEntry* pApple = f.AddEntry(f.pSection1, L"a&b");
    std::string sHTML;
    tGenerateEntryXMLViewTree(&f.doc, pApple, sHTML);
    EXPECT_EQ(tDisplayed(tXML(pApple)), sHTML);
    // The value a&b, written a&amp;b in the XML, shows those characters.
    EXPECT_NE(std::string::npos, sHTML.find("a&amp;amp;b")) << sHTML;
    EXPECT_EQ(std::string::npos, sHTML.find("<br/>", sHTML.size() - 5)) << "no trailing break";
    EXPECT_EQ(0, tLeftOver());
    EXPECT_EQ(L"", tGetExportInfo(&f.doc).GetProperty(L"type"));
    std::string sNone = "kept";
    tGenerateEntryXMLViewTree(&f.doc, nullptr, sNone);
    EXPECT_EQ("kept", sNone);
}

TEST(EntryXMLView, TwoPassesComeFirstNewestFirstAndAreRemoved)
{
    if (std::system("command -v xsltproc >/dev/null") != 0)
        GTEST_SKIP() << "xsltproc is not installed";
    g_ExternalTools[L"xsltproc"] = L"/usr/bin/xsltproc";
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    std::string sHTML;
    tGenerateEntryXMLViewTree(&f.doc, pApple, sHTML);
    ASSERT_EQ(0, tLeftOver());
    // Pass 1 writes lines the view cleans (its declaration line, doubled
    // spaces, tabs, empty lines, the copyright sign); pass 2's output comes
    // first, and its only line has no line end.
    tSheet(f, 1, "<p>a  b&#10;&#9;&#9;&#10;&#10;    four&#10;c&lt;d &#169;</p>", "xml");
    tSheet(f, 2, "second pass", "text");
    sHTML.clear();
    tGenerateEntryXMLViewTree(&f.doc, pApple, sHTML);
    tRemoveSheets(f);
    const std::string sExpected = "<b>XSLT(2):</b><br/>second&nbsp;pass<br/><br/>"
                                  "<b>XSLT(1):</b><br/>&lt;p&gt;a&nbsp;b<br/>&nbsp;&nbsp;four<br/>"
                                  "c&amp;lt;d&nbsp;&amp;copy;&lt;/p&gt;<br/><br/>" +
                                  tDisplayed(tXML(pApple));
    EXPECT_EQ(sExpected, sHTML);
    EXPECT_EQ(0, tLeftOver());
}
