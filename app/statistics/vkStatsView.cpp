/*
 * Turns document texts into escaped UTF-8 markup and assembles the frame that statistics pages
 * share: a head with the stylesheet link and CSS, and a bar of command links. Pieces are appended
 * to one string owned by the caller, and the view hands the finished string to the preview. Wide
 * text becomes page text by escaping it while encoding it, or by encoding it first and then
 * escaping it for an attribute. The result counters live in the view and are reset together.
 */
#include "statistics/vkStatsView.h"

#include "preview/vkHTMLPage.h"
#include "preview/vkHtmlProvider.h"

#include "foundation/vkFonts.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLinkToken.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "model/vkDocument.h"
#include "model/vkStyle.h"
#include "model/vkValueHelpers.h"

#include <wx/string.h>
#include <wx/utils.h>

#include <cctype>
#include <cstring>
#include <cwchar>

tcStatsView::tcStatsView(tcDocument* pDoc, CHtmlProvider* pHTML) : m_pDoc(pDoc), m_pHTML(pHTML) {}

void tcStatsView::AppendCommandBar(std::string& sPage) { tStatsCommandBarHTML(sPage); }

// Without a provider the page is dropped silently, so callers need no check of their own.
void tcStatsView::ShowPage(const std::string& sPage)
{
    if (m_pHTML)
        m_pHTML->SetPage8(sPage);
}

void tcStatsView::ClearResults()
{
    m_nScopeNodes = 0;
    m_nDocNodes = 0;
    while (!m_aElementStats.empty())
        m_aElementStats.pop_back();
    m_Stats.Clear();
}

// Null gives an empty string. The length is measured up to the terminator, so a text with a null
// character inside ends there.
std::string tStatsText8(const wchar_t* sText)
{
    std::string s;
    if (sText)
        tStatsAppendText8(s, sText, std::wcslen(sText));
    return s;
}

// One pass into a small buffer: the values of large tables are whole
// sub-trees' XML, and escaping them through wide temporaries costs more than
// making them.
void tStatsAppendText8(std::string& sPage, const wchar_t* pText, size_t nLength)
{
    // A character beyond Unicode leaves the text out: what was written of
    // it is taken back.
    const size_t nStart = sPage.size();
    // Output collects here and reaches the page in blocks. Whatever is still in the buffer has to
    // be appended after the loop.
    char aBuf[4096];
    size_t n = 0;
    wchar_t cPrev = 0;
    // The text ends at nLength or at the first null character, whichever comes first.
    for (size_t i = 0; i < nLength && pText[i]; ++i)
    {
        // One character writes at most 6 bytes, the &nbsp; case. Flushing above 4088 means a write
        // starts at 4088 at the latest and ends at 4094, inside the 4096. A longer entity added
        // below must still fit this margin.
        if (n > sizeof aBuf - 8)
        {
            sPage.append(aBuf, n);
            n = 0;
        }
        const wchar_t c = pText[i];
        // Unsigned, so that a negative wchar_t becomes a huge value and ends in the branch beyond
        // 0x10FFFF instead of passing as ASCII.
        const uint32_t u = static_cast<uint32_t>(c);
        // Most characters of markup and words need nothing.
        if (u < 0x80 && u != '&' && u != '<' && u != '>' && (u != ' ' || cPrev != L' '))
            aBuf[n++] = static_cast<char>(u);
        else if (c == L'&')
        {
            std::memcpy(aBuf + n, "&amp;", 5);
            n += 5;
        }
        else if (c == L'<')
        {
            std::memcpy(aBuf + n, "&lt;", 4);
            n += 4;
        }
        else if (c == L'>')
        {
            std::memcpy(aBuf + n, "&gt;", 4);
            n += 4;
        }
        else if (c == L' ')
        {
            // Reached only for a blank that follows a blank: the first of a run stays plain, so
            // lines can still break there, and the others keep their width. Three blanks become "
            // &nbsp;&nbsp;".
            std::memcpy(aBuf + n, "&nbsp;", 6);
            n += 6;
        }
        else if (u < 0x800)
        {
            // Two-byte UTF-8: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9. The branches
            // below split the bits the same way over three and four bytes.
            aBuf[n++] = static_cast<char>(0xC0 | (u >> 6));
            aBuf[n++] = static_cast<char>(0x80 | (u & 0x3F));
        }
        else if (u < 0x10000)
        {
            aBuf[n++] = static_cast<char>(0xE0 | (u >> 12));
            aBuf[n++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            aBuf[n++] = static_cast<char>(0x80 | (u & 0x3F));
        }
        else if (u > 0x10FFFF)
        {
            // Earlier blocks may already be in the page, so it is cut back to its length at entry;
            // what the buffer holds is simply never appended.
            sPage.resize(nStart);
            return;
        }
        else
        {
            aBuf[n++] = static_cast<char>(0xF0 | (u >> 18));
            aBuf[n++] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            aBuf[n++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            aBuf[n++] = static_cast<char>(0x80 | (u & 0x3F));
        }
        // Holds the source character, not what was written for it, so a blank turned into &nbsp;
        // still counts as a blank for the next one.
        cPrev = c;
    }
    sPage.append(aBuf, n);
}

std::string tStatsLocText8(const char* sKey) { return tStatsText8(tLocText(sKey).c_str()); }

std::string tStatsAttr8(const std::wstring& sText) { return tEscapeHTMLAttr8(tToUTF8(sText)); }

// Returns the colour unchanged when it is exactly six hex digits, otherwise an empty string:
// "FF00AA" passes, "#FF00AA" and "red" do not. Callers can put the result into markup without
// escaping it.
std::string tStatsColour(const std::string& sColour)
{
    if (sColour.size() != 6)
        return std::string();
    // The cast matters: isxdigit is undefined for a negative char, which bytes above 0x7F can be.
    for (char c : sColour)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::string();
    return sColour;
}

// Meant for text that is already escaped; escaping afterwards would turn the & of each &nbsp; into
// &amp;. Blanks inside tags would be replaced too, so pass captions, not markup.
std::string tSpacesToNbsp(const std::string& sText)
{
    std::string s = sText;
    tStrReplace8(s, " ", "&nbsp;", true);
    return s;
}

namespace
{
// Inserts both parts as they are: the caller escapes the address for an attribute and the caption
// as page text.
std::string tBarLink(const std::string& sHref, const std::string& sCaption)
{
    return "<a class=\"tCmd\" href=\"" + sHref + "\">" + sCaption + "</a>";
}

// The word-count caption: the menu text without mnemonic and accelerator;
// empty when the catalogue has no text for the key.
std::string tWordCountCaption()
{
    const char* sKey = "MENU_TOOLS_WORDCOUNT";
    const std::wstring sText = tLocText(sKey);
    // A lookup that answers with the key itself counts as a missing text, just like an empty one.
    if (sText.empty() || sText == wxString(sKey).ToStdWstring())
        return std::string();
    return tStatsText8(wxStripMenuCodes(sText, wxStrip_All).ToStdWstring().c_str());
}
} // namespace

void tStatsCommandBarHTML(std::string& sPage)
{
    sPage += vkFontExists(L"Arial Unicode MS")
                 ? "<div style=\"border-bottom:1px solid #808080;font-family:arial unicode ms,arial\" "
                   "class=\"tCmdBar\"><font style=\"font-size:1em;\">"
                 : "<div style=\"border-bottom:1px solid #808080;font-family:arial\" class=\"tCmdBar\">"
                   "<font style=\"font-size:1em;\">";
    // The frame command runs only with this process's token.
    const std::string sWordCount = tEscapeHTMLAttr8(tToUTF8(tAddLinkToken(L"vantor://UI_CMD_wqcmdsep_26112/")));
    // The literal captions with &lt; and &gt; are markup already and so bypass tStatsText8. The
    // array size and the loop bound below must change together.
    const std::string aLinks[10] = {
        tBarLink("vantor://STATS/", tSpacesToNbsp(tStatsLocText8("PREVIEW_ELEMENTSTATISTICS"))),
        tBarLink("vantor://STATS_EXTENDED/", tSpacesToNbsp(tStatsLocText8("PREVIEW_FULLSTATISTICS"))),
        tBarLink("vantor://STATS_CHILDPARENT/", tSpacesToNbsp("Child&lt;-Parent")),
        tBarLink("vantor://STATS_EXTENDED/", tSpacesToNbsp("Parent-&gt;Child")),
        tBarLink("vantor://STATS_FIELD_DISTRIBUTION/", tSpacesToNbsp("Field distribution")),
        tBarLink("vantor://STATS_LUA/", tSpacesToNbsp("Lua Scripts ")),
        tBarLink("vantor://STATS_DOC_MEMORY_USAGE/", "Memory Analysis"),
        tBarLink("vantor://STATS_ENTITIES/", tSpacesToNbsp(tStatsLocText8("DTD_TAB_ENTITIES"))),
        tBarLink(sWordCount, tSpacesToNbsp(tWordCountCaption())),
        tBarLink("vantor://STATS_DOC_FONTS/", tStatsLocText8("GENERIC_FONTS")),
    };
    for (int i = 0; i < 10; ++i)
    {
        if (i > 0)
            sPage += " | ";
        // The break comes after the separator, so two links stand on the first row and the other
        // eight on the second.
        if (i == 2)
            sPage += "<br>";
        sPage += aLinks[i];
    }
    sPage += "</font></div>";
}

// Link colours follow the document's current style set. A missing document, an index out of range,
// a missing style or a background that is not six characters long all fall back to the plain rule,
// which sets no colour; a dark background gets a fixed blue that stays the same on hover.
std::string tGetLinkStyleCSS(tcDocument* pDoc)
{
    const std::string sPlain = "a{text-decoration:none;}\r\na:hover{text-decoration:underline}";
    if (!pDoc)
        return sPlain;
    const int n = pDoc->GetCurrentStyleSet();
    if (n < 0 || n >= pDoc->GetNumStyleSets())
        return sPlain;
    tcStyles* pStyles = pDoc->GetStyleSet(n);
    tcStyle* pStyle = pStyles ? pStyles->FindElementStyleByID(4) : nullptr;
    if (!pStyle)
        return sPlain;
    // The colour may be null, which becomes an empty text and fails the length test below.
    const std::wstring sBackground = pStyle->GetColourB() ? pStyle->GetColourB() : L"";
    if (sBackground.size() == 6 && tIsColourDarkish(sBackground))
        return "a{color:#3030F0;text-decoration:none;}\r\na:hover{color:#3030F0;text-decoration:underline}";
    return sPlain;
}

namespace
{
std::string tStatsStylesheetLine()
{
    const std::wstring sPath = tPathCombineW(g_sDataPath.ToStdWstring(), L"Preview/stats.css");
    return "<link href=\"" + tEscapeHTMLAttr8(tToUTF8(tCreateLocalFileURL2(sPath, true))) +
           "\" rel=\"stylesheet\" type=\"text/css\" >";
}
} // namespace

// Header with fixed colours, black on white, independent of any document.
void StatsViewAppendPageHeader(std::string& sPage)
{
    const std::vector<std::string> asHead{tStatsStylesheetLine()};
    tAppendHTMLPageHeader(sPage, "-", false, nullptr, "000000", "FFFFFF",
                          "body,p,td,table,tr,div{background-color:#FFFFFF;color:black;}", &asHead);
}

// Passes no colours of its own; the CSS comes from the document's styles, and a null document is
// allowed.
void StatsViewAppendDocPageHeader(std::string& sPage, tcDocument* pDoc)
{
    const std::vector<std::string> asHead{tStatsStylesheetLine()};
    const std::string sCSS = tGetLinkStyleCSS(pDoc);
    tAppendHTMLPageHeader(sPage, "-", false, nullptr, nullptr, nullptr, sCSS.c_str(), &asHead);
}

// Unlike tStatsAppendText8 this stays in wide characters, turns every blank into &nbsp; and also
// converts tabs and line feeds: "a <b" becomes "a&nbsp;&lt;b". Null gives an empty text.
std::wstring tPlainTextToHTML(const wchar_t* sText)
{
    std::wstring s;
    if (!sText)
        return s;
    // A lower bound: no character gets shorter, and replacements may still make the string grow.
    s.reserve(std::wcslen(sText));
    for (const wchar_t* p = sText; *p; ++p)
        switch (*p)
        {
        case L'\t':
            s += L"&nbsp;&nbsp;&nbsp;&nbsp;";
            break;
        case L'\n':
            s += L"<br>";
            break;
        case L' ':
            s += L"&nbsp;";
            break;
        case L'&':
            s += L"&amp;";
            break;
        case L'<':
            s += L"&lt;";
            break;
        case L'>':
            s += L"&gt;";
            break;
        default:
            s += *p;
        }
    return s;
}
