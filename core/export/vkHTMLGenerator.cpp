// The HTML generator's document frame, style sheet, character styles,
// paragraphs, text direction, articles and element markers. Links, media,
// tables and text are in vkHTMLGeneratorContent.cpp.
#include "export/vkHTMLGenerator.h"

#include "export/vkExportHTML.h"
#include "export/vkExportInfo.h"
#include "export/vkHTMLGeneratorText.h"
#include "foundation/vkFonts.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "model/vkAttribute.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkStyle.h"
#include "model/vkValueHelpers.h"

#include <wx/stream.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>

// Turns styles, paragraphs, text directions and elements into HTML text on the stream handed to
// InitGenerator, between the frame that WriteHeader opens and WriteFooter closes. In style sheet
// mode 1 the header carries one CSS class per style and BeginStyle refers to it by name; in other
// modes BeginStyle writes tags and inline declarations. The Begin and End calls have to nest
// strictly, with the same style, flag and options, because the End methods work out what to close
// from these and from the stacks the Begin methods filled. Preview mode adds zoomed sizes, a check
// for installed fonts and markers for editing.
bool g_bNewHTMLAudioTags = false;
int* g_pnUseHtmlProviderTempWorkaround = nullptr;

// Formats into a stack buffer first and goes to the heap just for long results. vsnprintf returns
// the full length even when it had to cut the text, so that length decides: 511 characters still
// fit the 512 bytes with the terminator, 512 do not. A formatting error gives an empty string.
std::string tHTMLFormat(const char* sFormat, ...)
{
    char buf[512];
    va_list args;
    va_start(args, sFormat);
    const int n = std::vsnprintf(buf, sizeof buf, sFormat, args);
    va_end(args);
    if (n < 0)
        return std::string();
    if (static_cast<size_t>(n) < sizeof buf)
        return std::string(buf, static_cast<size_t>(n));
    // One byte more than the text, because vsnprintf also writes a terminator; the resize below
    // drops it again. The argument list has to be started anew, since the first vsnprintf used it
    // up.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    va_start(args, sFormat);
    std::vsnprintf(&s[0], s.size(), sFormat, args);
    va_end(args);
    s.resize(static_cast<size_t>(n));
    return s;
}

// Gives the CSS keyword for a border style constant. BORDER_NONE and unknown values both become
// none, so a damaged style still yields valid CSS.
const char* tHTMLBorderStyleName(int nStyle)
{
    switch (nStyle)
    {
    case BORDER_HIDDEN: return "hidden";
    case BORDER_DOTTED: return "dotted";
    case BORDER_DASHED: return "dashed";
    case BORDER_SOLID: return "solid";
    case BORDER_DOUBLE: return "double";
    case BORDER_GROOVE: return "groove";
    case BORDER_RIDGE: return "ridge";
    case BORDER_INSET: return "inset";
    case BORDER_OUTSET: return "outset";
    default: return "none";
    }
}

namespace
{
// Decides whether a border is drawn at all. BorderStyleBegin and BorderStyleEnd share this test,
// so that both give the same answer for one border. The small threshold treats a width that is
// zero but for rounding as no border.
bool tBorderShows(const tcBorder& border)
{
    return border.GetWidth() >= 0.000001f && border.GetBorderStyle() != BORDER_NONE;
}

// Paragraph, table and cell styles frame their content in other ways.
bool tIsBlockStyle(const tcStyle* pStyle)
{
    return pStyle->bParagraph || pStyle->GetTable() || pStyle->GetTableB() || pStyle->GetCol() || pStyle->GetColB();
}

// Narrower than tIsBlockStyle, which also takes in paragraphs and tables. For these styles the
// content layer leaves out font, size, colour and the switched-on capitals.
bool tIsCellStyle(const tcStyle* pStyle) { return pStyle->GetCol() || pStyle->GetColB(); }

std::string tAppName8() { return tToUTF8(g_sAppName.ToStdWstring()); }

// Converts to UTF-8 before escaping, as the escape function works on bytes. The text is passed as
// a C string and so ends at the first null character.
std::string tEscapeText8(const std::wstring& s) { return tEscapeHTMLChars8(tToUTF8(s).c_str()); }
}

// Construction ---------------------------------------------------------------

tcHTMLGenerator::tcHTMLGenerator() = default;

// Resets the export info that InitGenerator filled. That object is reached through a free function
// and outlives the generator, so without this later code would still see an HTML export or a
// preview.
tcHTMLGenerator::~tcHTMLGenerator()
{
    tcExportInfo& info = tGetExportInfo();
    info.SetProperty(L"type", L"");
    info.SetPreviewExport(false);
}

// Prepares the generator for a stream and drops paragraph and link state left from an earlier run.
// m_bPreview must already have its final value here, because it is copied into the export info,
// where a later change would not show.
void tcHTMLGenerator::InitGenerator(wxOutputStream* pStream)
{
    tcOutputGenerator::InitGenerator(pStream);
    m_abParagraphBdo.clear();
    m_abOpenLinks.clear();
    m_anEntryLinks.clear();
    tcExportInfo& info = tGetExportInfo();
    info.SetProperty(L"type", L"HTML");
    info.SetPreviewExport(m_bPreview);
}

// Both Write overloads drop their text silently when there is no stream, so the other methods can
// write without testing for one.
void tcHTMLGenerator::Write(const std::string& s)
{
    if (m_pStream && !s.empty())
        m_pStream->Write(s.data(), s.size());
}

void tcHTMLGenerator::Write(const char* s)
{
    if (m_pStream && s && *s)
        m_pStream->Write(s, std::strlen(s));
}

// Null means that no colour is on the stack. The pointer refers to the stack's own string, so it
// is good only until m_asColourF changes.
const std::wstring* tcHTMLGenerator::CurrentColour() const
{
    return m_asColourF.empty() ? nullptr : &m_asColourF.back();
}

// A colour as CSS takes it after "#": 3, 6 or 8 hexadecimal digits, else
// empty. Every colour goes through it, wherever it came from (a document's
// style may hold any text, and a text can carry a declaration of its own).
namespace
{
std::string tHexColour8(const std::wstring& s)
{
    // A colour is taken whole or not at all: "FF8000" and "abc" pass, "red" has a valid length but
    // fails on its first letter, and "#FF8000" fails because it has seven characters. Callers add
    // the "#" themselves.
    if (s.size() != 3 && s.size() != 6 && s.size() != 8)
        return std::string();
    std::string sOut;
    for (wchar_t c : s)
    {
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F')))
            return std::string();
        // The cast loses nothing, since the test above lets through just ASCII digits and letters.
        sOut += static_cast<char>(c);
    }
    return sOut;
}

// Widens byte by byte, which is enough for a colour: a byte outside ASCII cannot become a
// hexadecimal digit, so such text is rejected as usual.
std::string tHexColour8(const std::string& s) { return tHexColour8(std::wstring(s.begin(), s.end())); }

// Whether tHexColour8 passes the colour, asked without making its text.
bool tIsHexColour(const wchar_t* s, size_t n)
{
    // The lengths and digits accepted here must stay the same as in tHexColour8. HasContentLayer
    // relies on this test when EndStyle decides whether there is a tag to close.
    if (n != 3 && n != 6 && n != 8)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (!((s[i] >= L'0' && s[i] <= L'9') || (s[i] >= L'a' && s[i] <= L'f') || (s[i] >= L'A' && s[i] <= L'F')))
            return false;
    return true;
}

bool tIsHexColour(const std::wstring& s) { return tIsHexColour(s.data(), s.size()); }

// sBefore and the colour's digits, when tHexColour8 passes the colour.
bool tAppendHexColour(std::string& sOut, const char* sBefore, const wchar_t* s, size_t n)
{
    // On failure nothing is appended, not even sBefore, so no half declaration such as a bare
    // "color:#" is left. Callers use the result to decide whether a semicolon has to follow.
    if (!tIsHexColour(s, n))
        return false;
    sOut += sBefore;
    for (size_t i = 0; i < n; ++i)
        sOut += static_cast<char>(s[i]);
    return true;
}

bool tAppendHexColour(std::string& sOut, const char* sBefore, const std::wstring& s)
{
    return tAppendHexColour(sOut, sBefore, s.data(), s.size());
}

void tAppendInt(std::string& sOut, int n)
{
    // Room for the longest 32-bit number, "-2147483648", which takes 11 characters and the
    // terminator.
    char buf[16];
    const int k = std::snprintf(buf, sizeof buf, "%d", n);
    if (k > 0)
        sOut.append(buf, static_cast<size_t>(k));
}
} // namespace

// Document frame -------------------------------------------------------------

void tcHTMLGenerator::WriteHeader(bool bRightToLeft)
{
    // A hanging indent: the block moves in by 5pt and its first line moves back by the same
    // amount. In right-to-left text the lines start at the right, so the margin changes side.
    // ParagraphBegin uses this class.
    std::string sCSS = bRightToLeft ? ".Indent{margin-right:5pt;text-indent:-5pt;}\r\n"
                                    : ".Indent{margin-left:5pt;text-indent:-5pt;}\r\n";
    Write("<!DOCTYPE html>\r\n");
    tcStyles* pStyles = nullptr;
    if (m_pDoc)
    {
        // The current style set is used only when its index is in range. Without a document or a
        // valid set pStyles stays null, and the header then gets neither style classes nor body
        // colours.
        const int n = m_pDoc->GetCurrentStyleSet();
        if (n >= 0 && n < m_pDoc->GetNumStyleSets())
            pStyles = m_pDoc->GetStyleSet(n);
    }
    if (m_nStyleSheetMode == 1 && pStyles)
        GenerateCSS(sCSS, pStyles);
    // The application name is escaped separately for each place: as text in the title and as an
    // attribute value in the generator entry.
    const std::string sApp = tAppName8();
    Write("<html><head>\r\n");
    Write("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\r\n");
    Write("<title>" + tEscapeHTMLChars8(sApp.c_str()) + " output</title>\r\n");
    Write("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n");
    Write("<meta name=\"GENERATOR\" content=\"" + tEscapeHTMLAttr8(sApp) + "\" />\r\n");
    // BeginElement depends on this script and on the tClickable class. The first click finds the
    // display value none and sets inline-block, the next one sets none again; an unknown ID does
    // nothing.
    Write("<script>function tToggleVisibleInlineBlock(ID){var x = document.getElementById(ID); if (x == null) "
          "return; \r\nvar ob = x.style;\tob.display = (ob.display == 'inline-block') ? 'none' : "
          "'inline-block';}\r\n</script>\r\n<style>.tClickable{font-weight:bold} "
          ".tClickable:hover{text-decoration:underline;cursor:pointer}</style>\r\n");
    Write("<style><!--\r\n" + sCSS + "//-->\r\n</style></head>\r\n");
    // Text and background colour are written together or not at all. One alone would be combined
    // with the browser's default for the other, and the text could become hard to read.
    const std::string sText = pStyles ? tHexColour8(tGetColourF(pStyles)) : std::string();
    const std::string sBack = pStyles ? tHexColour8(tGetColourB(pStyles)) : std::string();
    if (!sText.empty() && !sBack.empty())
        Write("<body text=\"#" + sText + "\" bgcolor=\"#" + sBack + "\">\r\n");
    else
        Write("<body>\r\n");
}

void tcHTMLGenerator::WriteFooter()
{
    // "--" would end the comment early.
    std::string sApp = tEscapeHTMLChars8(tAppName8().c_str());
    // The search resumes at the place just changed, so runs of hyphens are broken up too: "a---b"
    // becomes "a- -b", in which no double hyphen is left.
    for (size_t i = sApp.find("--"); i != std::string::npos; i = sApp.find("--", i))
        sApp.replace(i, 2, "- ");
    Write("<!-- Created with " + sApp + " -->\r\n");
    Write("</body></html>\r\n");
}

// Style sheet ----------------------------------------------------------------

std::string tcHTMLGenerator::GetStyleName(const tcStyle* pStyle)
{
    // A null style has no name, and a style that belongs to neither an element nor an attribute
    // gets "-". An element style takes the element's name and an attribute style joins both:
    // element "Entry" with attribute "lang" gives "Entry__lang". Missing names count as empty.
    if (!pStyle)
        return std::string();
    std::wstring sName;
    const int nKind = pStyle->GetType();
    if (nKind == STYLE_ELEMENT)
    {
        const tcElement* pElement = static_cast<const tcStyleElement*>(pStyle)->pElement;
        const wchar_t* s = pElement ? pElement->GetName() : nullptr;
        sName = s ? s : L"";
    }
    else if (nKind == STYLE_ATTRIBUTE)
    {
        const auto* pAttrStyle = static_cast<const tcStyleAttribute*>(pStyle);
        const wchar_t* sE = pAttrStyle->pElement ? pAttrStyle->pElement->GetName() : nullptr;
        const wchar_t* sA = pAttrStyle->pAttribute ? pAttrStyle->pAttribute->GetName() : nullptr;
        sName = std::wstring(sE ? sE : L"") + L"__" + (sA ? sA : L"");
    }
    else
        return "-";
    // In a CSS selector a dot starts a further class, so "Entry.Head" would match elements having
    // both classes Entry and Head. With the underscore it stays one name.
    for (wchar_t& c : sName)
        if (c == L'.')
            c = L'_';
    return HTMLTranslateMarkup2(tEscapeText8(sName).c_str(), !m_abItalic.empty() && m_abItalic.back(),
                                !m_abBold.empty() && m_abBold.back(), m_HTMLOptions.bShowWhitespace);
}

std::string tcHTMLGenerator::StyleClassAttr(const tcStyle* pStyle) { return tEscapeHTMLAttr8(GetStyleName(pStyle)); }

// Appends one rule for each style of the set, to whatever sCSS already holds. The selector comes
// from GetStyleName, as does the class attribute that BeginStyle writes, so a change to the naming
// reaches both.
void tcHTMLGenerator::GenerateCSS(std::string& sCSS, const tcStyles* pStyles)
{
    if (!pStyles)
        return;
    for (unsigned i = 0; i < pStyles->GetNumStyles(); ++i)
    {
        const tcStyle* pStyle = pStyles->GetStyle(i);
        sCSS += "." + GetStyleName(pStyle) + "{";
        GenerateStyleCSS(sCSS, pStyle);
        sCSS += "}\r\n";
    }
}

// Tells whether a style's face is to be written. An export names it whether or not it is installed
// here, as the reader's machine may have it; a preview names just installed faces. The last answer
// stays in use until a different face is asked for.
bool tcHTMLGenerator::FontCounts(const tcStyle* pStyle) const
{
    if (pStyle->sFont.empty())
        return false;
    if (!m_bPreview)
        return true;
    // Most styles of an entry name the same face: the last answer is kept.
    if (!m_bFontAsked || m_sFontAsked != pStyle->sFont)
    {
        m_sFontAsked = pStyle->sFont;
        m_bFontInstalled = vkFontExists(wxString(pStyle->sFont));
        m_bFontAsked = true;
    }
    return m_bFontInstalled;
}

// Point sizes follow the zoom only in a preview, and there only if tZoomScalesPreview says so: at
// a factor of 1.5 a size of 12 becomes 18. An export keeps the style's own size.
float tcHTMLGenerator::EffectiveSize(float fSize) const
{
    if (m_bPreview && tZoomScalesPreview())
        return fSize * tGetZoomFactor();
    return fSize;
}

// Writes the declarations of one style for the style sheet. STYLE_ON and STYLE_OFF both give a
// declaration for most properties, because OFF has to cancel what the surrounding text passes
// down. STYLE_INVERT gives none here: its result depends on the surrounding text, so BeginStyle
// adds it inline.
void tcHTMLGenerator::GenerateStyleCSS(std::string& sCSS, const tcStyle* pStyle)
{
    if (!pStyle)
        return;
    if (FontCounts(pStyle))
    {
        const std::string sFont =
            HTMLTranslateMarkup2(tEscapeText8(pStyle->sFont).c_str(), !m_abItalic.empty() && m_abItalic.back(),
                                 !m_abBold.empty() && m_abBold.back(), m_HTMLOptions.bShowWhitespace);
        // A face name with a space is put in quotes. Double quotes do no harm here, since this
        // text goes into a style element; WritesContentLayer, which writes into an attribute, uses
        // single ones.
        if (pStyle->sFont.find(L' ') != std::wstring::npos)
            sCSS += "font-family:\"" + sFont + "\";";
        else
            sCSS += "font-family:" + sFont + ";";
    }
    if (pStyle->fSize > 0.0f)
        sCSS += tHTMLFormat("font-size:%dpt;", static_cast<int>(pStyle->fSize));
    if (pStyle->nB == STYLE_ON)
        sCSS += "font-weight:bold;";
    else if (pStyle->nB == STYLE_OFF)
        sCSS += "font-weight:normal;";
    if (pStyle->nI == STYLE_ON)
        sCSS += "font-style:italic;";
    else if (pStyle->nI == STYLE_OFF)
        sCSS += "font-style:normal;";
    if (pStyle->nU == STYLE_ON)
        sCSS += "text-decoration:underline;";
    else if (pStyle->nU == STYLE_OFF)
        sCSS += "text-decoration:none;";
    if (pStyle->nSup == STYLE_ON)
        sCSS += "vertical-align:super;";
    if (pStyle->nSub == STYLE_ON)
        sCSS += "vertical-align:sub;";
    if (pStyle->nSC == STYLE_ON)
        sCSS += "font-variant:small-caps;";
    else if (pStyle->nSC == STYLE_OFF)
        sCSS += "font-variant:normal;";
    if (pStyle->nC == STYLE_ON)
        sCSS += "text-transform:uppercase;";
    else if (pStyle->nC == STYLE_OFF)
        sCSS += "text-transform:none;";
    // Asked before anything is appended, so that a text which is no colour leaves out the whole
    // declaration.
    if (!tHexColour8(pStyle->sColourB).empty())
        sCSS += "background-color:#" + tHexColour8(pStyle->sColourB) + ";";
    if (!tHexColour8(pStyle->sColourF).empty())
        sCSS += "color:#" + tHexColour8(pStyle->sColourF) + ";";
    // A paragraph style stops before padding and borders, because ParagraphB writes those inline
    // on the paragraph itself.
    if (pStyle->bParagraph)
        return;
    const struct
    {
        const char* sSide;
        const tcBorder* pBorder;
    } aSides[] = {{"left", &pStyle->BorderL}, {"right", &pStyle->BorderR}, {"top", &pStyle->BorderT},
                  {"bottom", &pStyle->BorderB}};
    for (const auto& side : aSides)
        if (side.pBorder->GetPadding() > 0.000001f)
            sCSS += tHTMLFormat("padding-%s:%dpt;", side.sSide,
                                static_cast<int>(std::lround(side.pBorder->GetPadding())));
    for (const auto& side : aSides)
    {
        const tcBorder& border = *side.pBorder;
        if (!tBorderShows(border))
            continue;
        sCSS += tHTMLFormat("border-%s:%dpx %s", side.sSide, static_cast<int>(border.GetWidth()),
                            tHTMLBorderStyleName(border.GetBorderStyle()));
        const std::string sColour = tHexColour8(border.GetColour());
        if (!sColour.empty())
            sCSS += " #" + sColour;
        sCSS += ";";
    }
}

// Appends one side's border and reports whether it did. sSide brings its own hyphen: "-left" with
// width 1, solid, colour FF0000 and padding 2 gives "border-left:1px solid
// #FF0000;padding-left:2pt;". A border that does not show adds nothing, not even its padding.
// Fractions of width and padding are cut off.
bool tcHTMLGenerator::BorderStyleBegin(std::string& sCSS, const tcStyle*, const char* sSide, const tcBorder& border,
                                       bool)
{
    if (!tBorderShows(border))
        return false;
    sCSS += "border";
    sCSS += sSide;
    sCSS += ':';
    tAppendInt(sCSS, static_cast<int>(border.GetWidth()));
    sCSS += "px ";
    sCSS += tHTMLBorderStyleName(border.GetBorderStyle());
    // wcslen reads the colour directly, so GetColour must not return null. Without a valid colour
    // the browser draws the border in the text colour.
    tAppendHexColour(sCSS, " #", border.GetColour(), std::wcslen(border.GetColour()));
    if (border.GetPadding() > 0.0f)
    {
        sCSS += ";padding";
        sCSS += sSide;
        sCSS += ':';
        tAppendInt(sCSS, static_cast<int>(border.GetPadding()));
        sCSS += "pt";
    }
    sCSS += ";";
    return true;
}

// Gives the same answer as BorderStyleBegin for the same border, so a caller can tell at the end
// whether that call wrote anything.
bool tcHTMLGenerator::BorderStyleEnd(const tcStyle*, const tcBorder& border, bool) { return tBorderShows(border); }

// Character styles -----------------------------------------------------------

bool tcHTMLGenerator::HasContentLayer(const tcStyle* pStyle) const
{
    // What WritesContentLayer answers, without writing the declarations.
    const bool bFont = FontCounts(pStyle);
    // With font tags the answer rests on face, size and colour alone, as in WritesContentLayer. A
    // change to the conditions in one of the two methods has to be made in the other, or EndStyle
    // closes a tag that was never opened or leaves one open.
    if (m_HTMLOptions.bUseFontTags)
        return bFont || pStyle->fSize >= 1.0f || tIsHexColour(pStyle->sColourF);
    if (pStyle->nB == STYLE_INVERT || pStyle->nI == STYLE_INVERT || pStyle->nB == STYLE_OFF ||
        pStyle->nI == STYLE_OFF || pStyle->nU == STYLE_OFF || pStyle->nSC == STYLE_OFF || pStyle->nC == STYLE_OFF)
        return true;
    if (tIsCellStyle(pStyle))
        return false;
    return pStyle->nSC == STYLE_ON || pStyle->nC == STYLE_ON || bFont || pStyle->fSize >= 1.0f ||
           tIsHexColour(pStyle->sColourF) || !pStyle->sHTMLStyle.empty();
}

// Collects what the innermost tag of a style needs and returns whether there is such a tag. Either
// output may be null. pDecl is cleared first, so a reused buffer is fine, while pFontAttrs is set
// just in font tag mode.
bool tcHTMLGenerator::WritesContentLayer(const tcStyle* pStyle, std::string* pDecl, std::string* pFontAttrs)
{
    std::string sOwnDecl;
    std::string& sDecl = pDecl ? *pDecl : sOwnDecl;
    sDecl.clear();
    // For an inverted style the top of the stack is taken as the resulting state and written out
    // as it is, not negated again. An empty stack counts as not bold, and likewise not italic.
    if (pStyle->nB == STYLE_INVERT)
        sDecl += (!m_abBold.empty() && m_abBold.back()) ? "font-weight:bold;" : "font-weight:normal;";
    if (pStyle->nI == STYLE_INVERT)
        sDecl += (!m_abItalic.empty() && m_abItalic.back()) ? "font-style:italic;" : "font-style:normal;";
    if (pStyle->nB == STYLE_OFF)
        sDecl += "font-weight:normal;";
    if (pStyle->nI == STYLE_OFF)
        sDecl += "font-style:normal;";
    if (pStyle->nU == STYLE_OFF)
        sDecl += "text-decoration:none;";
    if (pStyle->nSC == STYLE_OFF)
        sDecl += "font-variant:normal;";
    if (pStyle->nC == STYLE_OFF)
        sDecl += "text-transform:none;";
    const bool bFont = FontCounts(pStyle);
    if (m_HTMLOptions.bUseFontTags)
    {
        std::string sAttrs;
        if (bFont)
            sAttrs += " face=\"" + tEscapeHTMLAttr8(tToUTF8(pStyle->sFont)) + "\"";
        if (pStyle->fSize >= 1.0f)
        {
            // Maps points to the relative sizes of the font tag, after zoom: 14 gives +1 and 18
            // gives +2. Sizes above 9 and up to 13 are the normal size and add a single space.
            // That space matters: it makes the attributes non-empty, so the tag is opened, which
            // is what HasContentLayer reports for a size of 1 or more.
            const float e = EffectiveSize(pStyle->fSize);
            if (e <= 8)
                sAttrs += " size=\"-2\"";
            else if (e <= 9)
                sAttrs += " size=\"-1\"";
            else if (e <= 13)
                sAttrs += " ";
            else if (e <= 16)
                sAttrs += " size=\"+1\"";
            else if (e <= 21)
                sAttrs += " size=\"+2\"";
            else if (e <= 31)
                sAttrs += " size=\"+3\"";
            else if (e <= 42)
                sAttrs += " size=\"+4\"";
            else
                sAttrs += " size=\"+5\"";
        }
        if (!tHexColour8(pStyle->sColourF).empty())
            sAttrs += " color=\"#" + tHexColour8(pStyle->sColourF) + "\"";
        if (pFontAttrs)
            *pFontAttrs = sAttrs;
        return !sAttrs.empty();
    }
    if (!tIsCellStyle(pStyle))
    {
        if (pStyle->nSC == STYLE_ON)
            sDecl += "font-variant:small-caps;";
        if (pStyle->nC == STYLE_ON)
            sDecl += "text-transform:uppercase;";
        if (bFont)
        {
            // The face's escaped text is kept with the last face asked.
            if (m_sFontAttrOf != pStyle->sFont || !m_bFontAttrMade)
            {
                m_sFontAttr8 = tEscapeHTMLAttr8(tToUTF8(pStyle->sFont));
                m_sFontAttrOf = pStyle->sFont;
                m_bFontAttrMade = true;
            }
            // Single quotes, because the declarations end up inside a style attribute that is
            // itself in double quotes.
            const bool bQuoted = pStyle->sFont.find(L' ') != std::wstring::npos;
            sDecl += bQuoted ? "font-family:'" : "font-family:";
            sDecl += m_sFontAttr8;
            sDecl += bQuoted ? "';" : ";";
        }
        if (pStyle->fSize >= 1.0f)
        {
            sDecl += "font-size:";
            tAppendInt(sDecl, static_cast<int>(EffectiveSize(pStyle->fSize)));
            sDecl += "pt;";
        }
        if (tAppendHexColour(sDecl, "color:#", pStyle->sColourF))
            sDecl += ";";
        // The style's own CSS text goes last, so that it wins over the declarations before it when
        // both set the same property.
        if (!pStyle->sHTMLStyle.empty())
            sDecl += tEscapeHTMLAttr8(tToUTF8(pStyle->sHTMLStyle)) + ";";
    }
    return !sDecl.empty();
}

// Opens a style from the outside in: the span for borders and background, then bold, italic,
// underline, superscript and subscript, then the content layer. EndStyle closes them in reverse.
// Block styles get the outer span only when bFlag is set.
void tcHTMLGenerator::BeginStyle(const tcStyle* pStyle, bool bFlag)
{
    // The base class goes first, because the code below reads the tops of m_abBold and m_abItalic,
    // in style sheet mode without testing for an empty stack.
    tcOutputGenerator::BeginStyle(pStyle, false);
    if (!pStyle)
        return;
    if (m_nStyleSheetMode == 1)
    {
        // The class cannot express inversion, so the resulting weight or slant is added to the
        // span. Exactly one span is written in this mode, and EndStyle closes exactly one.
        std::string sInverted;
        if (pStyle->nB == STYLE_INVERT)
            sInverted += m_abBold.back() ? "font-weight:bold;" : "font-weight:normal;";
        if (pStyle->nI == STYLE_INVERT)
            sInverted += m_abItalic.back() ? "font-style:italic;" : "font-style:normal;";
        if (sInverted.empty())
            Write("<span class=\"" + StyleClassAttr(pStyle) + "\">");
        else
            Write("<span class=\"" + StyleClassAttr(pStyle) + "\" style=\"" + sInverted + "\">");
        return;
    }
    if (bFlag || !tIsBlockStyle(pStyle))
    {
        // Built in the generator's own buffers, which keep their room from
        // one style to the next.
        std::string& sBorder = m_sStyleBorder;
        sBorder.clear();
        BorderStyleBegin(sBorder, pStyle, "-left", pStyle->BorderL, false);
        BorderStyleBegin(sBorder, pStyle, "-right", pStyle->BorderR, false);
        BorderStyleBegin(sBorder, pStyle, "-top", pStyle->BorderT, false);
        BorderStyleBegin(sBorder, pStyle, "-bottom", pStyle->BorderB, false);
        // The background comes last and so needs no semicolon after it.
        tAppendHexColour(sBorder, "background-color:#", pStyle->sColourB);
        if (!sBorder.empty())
        {
            if (m_HTMLOptions.bAlwaysOutputClassNames)
                Write("<span class=\"" + StyleClassAttr(pStyle) + "\" style=\"" + sBorder + "\">");
            else
            {
                m_sStyleOut.assign("<span style=\"");
                m_sStyleOut += sBorder;
                m_sStyleOut += "\">";
                Write(m_sStyleOut);
            }
        }
        else if (m_HTMLOptions.bAlwaysOutputClassNames)
            Write("<span class=\"" + StyleClassAttr(pStyle) + "\" style=\"\">");
    }
    if (pStyle->nB == STYLE_ON)
        Write("<b>");
    if (pStyle->nI == STYLE_ON)
        Write("<i>");
    if (pStyle->nU == STYLE_ON)
        Write("<u>");
    if (pStyle->nSup == STYLE_ON)
        Write("<sup>");
    if (pStyle->nSub == STYLE_ON)
        Write("<sub>");
    // WritesContentLayer clears this buffer before filling it, so nothing from the previous style
    // gets in.
    std::string& sDecl = m_sStyleDecl;
    std::string sFontAttrs;
    if (!WritesContentLayer(pStyle, &sDecl, &sFontAttrs))
        return;
    if (m_HTMLOptions.bUseFontTags)
        Write("<font " + sFontAttrs + ">");
    else if (m_HTMLOptions.bAlwaysOutputClassNames)
        Write("<span class=\"" + StyleClassAttr(pStyle) + "\" style=\"" + sDecl + "\">");
    else
    {
        m_sStyleOut.assign("<span style=\"");
        m_sStyleOut += sDecl;
        m_sStyleOut += "\">";
        Write(m_sStyleOut);
    }
}

void tcHTMLGenerator::EndStyle(const tcStyle* pStyle, bool bFlag)
{
    if (!pStyle)
        return;
    // The style must be on top of the stack, compared by address and not by content. Otherwise no
    // closing tag is written, since it would end an element that belongs to another style.
    if (m_apStyles.empty() || m_apStyles.back() != pStyle)
    {
        // Already closed by a paragraph start; only its indent is left.
        if (!m_bClosingStyles && pStyle->fIndentNested > 0.0f)
            m_fNestedIndent -= pStyle->fIndentNested;
        return;
    }
    if (m_nStyleSheetMode == 1)
    {
        Write("</span>");
        tcOutputGenerator::EndStyle(pStyle, false);
        return;
    }
    // The closing tags follow in the reverse order of BeginStyle; HTML elements have to be nested,
    // so a new layer must be added at the mirrored place in both methods.
    if (HasContentLayer(pStyle))
        Write(m_HTMLOptions.bUseFontTags ? "</font>" : "</span>");
    if (pStyle->nSub == STYLE_ON)
        Write("</sub>");
    if (pStyle->nSup == STYLE_ON)
        Write("</sup>");
    if (pStyle->nU == STYLE_ON)
        Write("</u>");
    if (pStyle->nI == STYLE_ON)
        Write("</i>");
    if (pStyle->nB == STYLE_ON)
        Write("</b>");
    // Mirrors BeginStyle, which opens no outer span for a block style unless bFlag is set. Both
    // calls for a style therefore need the same flag.
    if (!bFlag && tIsBlockStyle(pStyle))
    {
        tcOutputGenerator::EndStyle(pStyle, false);
        return;
    }
    if (tBorderShows(pStyle->BorderL) || tBorderShows(pStyle->BorderR) || tBorderShows(pStyle->BorderT) ||
        tBorderShows(pStyle->BorderB) || !pStyle->sColourB.empty() || m_HTMLOptions.bAlwaysOutputClassNames)
        Write("</span>");
    tcOutputGenerator::EndStyle(pStyle, false);
}

// Paragraphs and direction ---------------------------------------------------

void tcHTMLGenerator::ParagraphB(const tcStyle* pStyle, int nDirection)
{
    // The base class is told of the paragraph for any style; the tag itself is written just for
    // paragraph styles, and ParagraphE makes the same distinction.
    tcOutputGenerator::ParagraphB(pStyle, 0);
    if (!pStyle || !pStyle->bParagraph)
        return;
    Write("\r\n");
    // In a right-to-left article an outermost paragraph without a direction of its own is treated
    // as right-to-left. Inside another direction the value stays 0, and the paragraph takes over
    // the one on top of the stack without a tag.
    if (nDirection == 0 && m_anDirection.empty() && m_bRTLArticle)
        nDirection = -1;
    const char* sDirAttr = nDirection == -1 ? " dir=\"RTL\"" : nDirection == 1 ? " dir=\"LTR\"" : "";
    std::string& sDecl = m_sParagraphDecl;
    sDecl.clear();
    // CSS reads the four margins as top, right, bottom, left. With fSpaceA 6, fIndentR 0, fSpaceB
    // 3, fIndentL 10 and a nested indent of 5 the result is "margin:6pt 0pt 3pt 15pt;". The left
    // sum is formed before its fraction is cut off.
    const int nSpaceA = static_cast<int>(pStyle->fSpaceA);
    const int nIndentR = static_cast<int>(pStyle->fIndentR);
    const int nSpaceB = static_cast<int>(pStyle->fSpaceB);
    const int nIndentL = static_cast<int>(pStyle->fIndentL + m_fNestedIndent);
    if (nSpaceA || nIndentR || nSpaceB || nIndentL)
        sDecl += tHTMLFormat("margin:%dpt %dpt %dpt %dpt;", nSpaceA, nIndentR, nSpaceB, nIndentL);
    else
        sDecl += "margin:0pt;";
    // Tested after cutting off the fraction, so an indent of 0.5 adds nothing. A negative value
    // gives a hanging first line.
    if (static_cast<int>(pStyle->fIndent) != 0)
        sDecl += tHTMLFormat("text-indent:%dpt;", static_cast<int>(pStyle->fIndent));
    const struct
    {
        const char* sSide;
        const tcBorder* pBorder;
    } aSides[] = {{"-top", &pStyle->BorderT}, {"-bottom", &pStyle->BorderB}, {"-left", &pStyle->BorderL},
                  {"-right", &pStyle->BorderR}};
    for (const auto& side : aSides)
    {
        const tcBorder& border = *side.pBorder;
        if (border.GetPadding() > 0.0f)
            sDecl += tHTMLFormat("padding%s:%dpt;", side.sSide, static_cast<int>(border.GetPadding()));
        if (border.GetWidth() > 0.0f)
        {
            sDecl += tHTMLFormat("border%s:%dpx %s", side.sSide, static_cast<int>(border.GetWidth()),
                                 tHTMLBorderStyleName(border.GetBorderStyle()));
            const std::string sColour = tHexColour8(border.GetColour());
            if (!sColour.empty())
                sDecl += " #" + sColour;
            sDecl += ";";
        }
    }
    if (tAppendHexColour(sDecl, "background-color:#", pStyle->sColourB))
        sDecl += ";";
    const char* sAlign = "";
    switch (pStyle->eAlignment)
    {
    case ALIGN_LEFT: sAlign = " align=\"left\""; break;
    case ALIGN_CENTER: sAlign = " align=\"center\""; break;
    case ALIGN_RIGHT: sAlign = " align=\"right\""; break;
    case ALIGN_JUSTIFY: sAlign = " align=\"justify\""; break;
    default: break;
    }
    if (!pStyle->sHTMLStyle.empty())
        sDecl += tEscapeHTMLAttr8(tToUTF8(pStyle->sHTMLStyle)) + ";";
    m_sStyleOut.assign("<p");
    m_sStyleOut += sDirAttr;
    m_sStyleOut += sAlign;
    m_sStyleOut += " style=\"";
    m_sStyleOut += sDecl;
    m_sStyleOut += "\">";
    Write(m_sStyleOut);
    // The two bytes are the pilcrow sign in UTF-8, the encoding that WriteHeader declares.
    if (m_HTMLOptions.bShowWhitespace)
        Write("\xC2\xB6");
    // The dir attribute sets the paragraph's base direction, while the bdo element forces the
    // order of the characters inside. Both stacks get one entry whichever branch runs;
    // m_abParagraphBdo records whether a bdo was opened, so that ParagraphE knows whether to close
    // one.
    if (nDirection == -1)
    {
        Write("<bdo dir=\"RTL\">");
        m_anDirection.push_back(-1);
        m_abParagraphBdo.push_back(true);
    }
    else if (nDirection == 1)
    {
        Write("<bdo dir=\"LTR\">");
        m_anDirection.push_back(1);
        m_abParagraphBdo.push_back(true);
    }
    else
    {
        m_anDirection.push_back(!m_anDirection.empty() ? m_anDirection.back() : (m_bRTLArticle ? -1 : 1));
        m_abParagraphBdo.push_back(false);
    }
}

void tcHTMLGenerator::ParagraphE(const tcStyle* pStyle)
{
    if (pStyle && pStyle->bParagraph)
    {
        // The bdo is closed before the paragraph, as it was opened inside it. Directions begun
        // within the paragraph must have ended by now, or this would pop their entry in place of
        // the paragraph's own.
        if (!m_anDirection.empty())
        {
            m_anDirection.pop_back();
            if (!m_abParagraphBdo.empty())
            {
                if (m_abParagraphBdo.back())
                    Write("</bdo>");
                m_abParagraphBdo.pop_back();
            }
        }
        Write("</p>\r\n");
    }
    tcOutputGenerator::ParagraphE(pStyle);
}

void tcHTMLGenerator::ParagraphBegin(tcStyleElement*) { Write("<p class=\"Indent\">"); }

// Writes no closing tag: in HTML a p element may be left open and ends at the next paragraph or at
// the end of its parent.
void tcHTMLGenerator::ParagraphEnd() { Write("\r\n"); }

// Opens a span only where the direction changes, but pushes an entry each time so that the
// matching EndRTL has something to pop. Within left-to-right text the first call writes a span and
// a second, nested one does not.
void tcHTMLGenerator::BeginRTL()
{
    if (m_anDirection.empty() || m_anDirection.back() != -1)
        Write("<span dir=\"RTL\">");
    m_anDirection.push_back(-1);
}

void tcHTMLGenerator::EndRTL()
{
    if (m_anDirection.empty())
        return;
    // After the pop the top is what BeginRTL saw before its push, so the same test tells whether a
    // span was opened. With entries 1, -1, -1 the inner end leaves -1 and writes nothing; the
    // outer end leaves 1 and closes the span.
    m_anDirection.pop_back();
    if (m_anDirection.empty() || m_anDirection.back() != -1)
        Write("</span>&zwnj;");
}

// Works as BeginRTL does, on the same stack. An empty stack also opens a span, as the surrounding
// direction is then unknown.
void tcHTMLGenerator::BeginLTR()
{
    if (m_anDirection.empty() || m_anDirection.back() != 1)
        Write("<span dir=\"LTR\">");
    m_anDirection.push_back(1);
}

void tcHTMLGenerator::EndLTR()
{
    if (m_anDirection.empty())
        return;
    m_anDirection.pop_back();
    if (m_anDirection.empty() || m_anDirection.back() != 1)
        Write("</span>");
}

// Articles and edit-in-preview markers ---------------------------------------

namespace
{
// Text that a style adds around the content is not part of the document, so it is kept out of
// editing inside the editable area that ArticleBegin opens.
const char* const kStyleTextOpen = "<span class=\"stylecontent\" contentEditable=\"false\">";
}

void tcHTMLGenerator::ArticleBegin(bool bRightToLeft)
{
    // Kept for ParagraphB, which falls back on it when no direction is open, so this must run
    // before the article's first paragraph.
    m_bRTLArticle = bRightToLeft;
    if (m_bPreview && m_HTMLOptions.bEditInPreview)
        Write("<div contentEditable='true'>");
}

void tcHTMLGenerator::ArticleEnd()
{
    if (m_bPreview && m_HTMLOptions.bEditInPreview)
        Write("</div>");
}

// Defines the eight methods that mark text placed before and after a style's content. The opening
// and closing ones test the same two settings, so the spans balance as long as these do not change
// in between.
#define QUARN_STYLE_TEXT_MARK(name, text)                                                                              \
    void tcHTMLGenerator::name(const tcStyle*, bool)                                                                   \
    {                                                                                                                  \
        if (m_bPreview && m_HTMLOptions.bEditInPreview)                                                                \
            Write(text);                                                                                               \
    }
QUARN_STYLE_TEXT_MARK(BeginStyleBeforeI, kStyleTextOpen)
QUARN_STYLE_TEXT_MARK(BeginStyleBeforeO, kStyleTextOpen)
QUARN_STYLE_TEXT_MARK(BeginStyleAfterI, kStyleTextOpen)
QUARN_STYLE_TEXT_MARK(BeginStyleAfterO, kStyleTextOpen)
QUARN_STYLE_TEXT_MARK(EndStyleBeforeI, "</span>")
QUARN_STYLE_TEXT_MARK(EndStyleBeforeO, "</span>")
QUARN_STYLE_TEXT_MARK(EndStyleAfterI, "</span>")
QUARN_STYLE_TEXT_MARK(EndStyleAfterO, "</span>")
#undef QUARN_STYLE_TEXT_MARK

namespace
{
// Gives 0 for a null node and for a node outside any entry, so the IDs built from it can still be
// written.
unsigned tEntryIDOf(tcNode* pNode)
{
    tcNode* pEntry = pNode ? tGetNodeEntry(pNode) : nullptr;
    return pEntry ? pEntry->GetID() : 0;
}

bool tIsEntryStyle(const tcStyle* pStyle, tcNode* pNode)
{
    // The style's element takes precedence over the node's. An element style that has no element
    // gives false without asking the node.
    const tcElement* pElement = nullptr;
    if (pStyle && pStyle->GetType() == STYLE_ELEMENT)
        pElement = static_cast<const tcStyleElement*>(pStyle)->pElement;
    else if (pNode)
        pElement = pNode->GetElement();
    return pElement && pElement->GetClass() == NODE_ENTRY;
}

std::string tMarkerColour(const tcStyle* pStyle)
{
    // Black stands in when the style is missing or its colour is not valid, so the marker's
    // background-color declaration is complete in each case.
    if (!pStyle || tHexColour8(pStyle->sColourF).empty())
        return "000000";
    return tHexColour8(pStyle->sColourF);
}

bool tIsVerbFormsFull(tcNode* pNode)
{
    const tcElement* pElement = pNode ? pNode->GetElement() : nullptr;
    const wchar_t* s = pElement ? pElement->GetName() : nullptr;
    // An exact comparison, case included. BeginElement and EndElement both ask it, and their spans
    // match because the answer depends on the element's name alone.
    return s && std::wcscmp(s, L"_VerbFormsFull") == 0;
}

std::string tElementName8(tcNode* pNode)
{
    const tcElement* pElement = pNode ? pNode->GetElement() : nullptr;
    const wchar_t* s = pElement ? pElement->GetName() : nullptr;
    return tToUTF8(s ? s : L"");
}

std::string tDataFileURL(const wchar_t* sName, bool bPrefix)
{
    return tToUTF8(tCreateLocalFileURL2(tPathCombineW(g_sDataPath.ToStdWstring(), sName), bPrefix));
}
}

// Writes, from the outside in, the edit marker, a clickable heading with its hidden part, and the
// span that identifies the element. The IDs join entry and node: entry 12 with node 34 gives
// "e12-34" for the marker and "Xe12-34" for the span.
void tcHTMLGenerator::BeginElement(tcNode* pNode, const tcStyle* pStyle)
{
    if (!pNode)
        return;
    const unsigned idEntry = tEntryIDOf(pNode);
    if (m_bPreview && m_HTMLOptions.bEditInPreview && m_HTMLOptions.bEditInPreviewShowEditTags &&
        !tIsEntryStyle(pStyle, pNode))
        Write(tHTMLFormat("<img id=\"e%u-%u\" ondragstart=draghandler onclick=focushandler "
                          "class=\"editinpreviewelemmarker\" src=\"",
                          idEntry, pNode->GetID()) +
              tEscapeHTMLAttr8(tDataFileURL(L"Images/TagStart.png", true)) + "\" title=\"" +
              tEscapeHTMLAttr8(tElementName8(pNode)) + "\" style=\"background-color:#" + tMarkerColour(pStyle) +
              ";cursor:hand;visibility:visible\" border=\"0\">");
    // Both kinds of heading can apply to one node, but they share one hidden span. EndElement
    // therefore joins its two tests with "or" and closes a single span.
    bool bToggle = false;
    auto it = m_HTMLOptions.mapToggleHeadings.find(pNode->GetElement());
    if (it != m_HTMLOptions.mapToggleHeadings.end())
    {
        Write(tHTMLFormat("<span class=\"tClickable\" onclick=\"tToggleVisibleInlineBlock('tTOGGLE%u');\">",
                          pNode->GetID()) +
              tEscapeText8(it->second) + "</span><br>");
        bToggle = true;
    }
    if (tIsVerbFormsFull(pNode))
    {
        Write(tHTMLFormat("<span class=\"tClickable\" onclick=\"tToggleVisibleInlineBlock('tTOGGLE%u');\">Verb "
                          "Forms (Full):</span><br>",
                          pNode->GetID()));
        bToggle = true;
    }
    // The ID has to be the one passed to the script in the heading. The part starts with display
    // none, so it is hidden until the first click.
    if (bToggle)
        Write(tHTMLFormat("<span id=\"tTOGGLE%u\" style=\"display:none;\">", pNode->GetID()));
    if (m_HTMLOptions.bEditInPreview)
        Write(tHTMLFormat("<span id=\"Xe%u-%u\">", idEntry, pNode->GetID()));
}

void tcHTMLGenerator::EndElement(tcNode* pNode, const tcStyle* pStyle)
{
    if (!pNode)
        return;
    // Closes the identifying span first and the toggled part second, the reverse of BeginElement.
    // The options must be the same as at the beginning, as nothing records which spans were
    // opened.
    if (m_HTMLOptions.bEditInPreview)
        Write("</span>");
    if (m_HTMLOptions.mapToggleHeadings.count(pNode->GetElement()) || tIsVerbFormsFull(pNode))
        Write("</span>");
    // The end marker has the ID of the start marker with "end" added, 12 and 34 giving
    // "e12-34end". Unlike the start marker it is hidden at first.
    if (m_bPreview && m_HTMLOptions.bEditInPreview && m_HTMLOptions.bEditInPreviewShowEditTags &&
        !tIsEntryStyle(pStyle, pNode))
        Write(tHTMLFormat("<img id=\"e%u-%uend\" ondragstart=draghandler onclick=focushandler "
                          "class=\"editinpreviewelemmarkerend\" src=\"",
                          tEntryIDOf(pNode), pNode->GetID()) +
              tEscapeHTMLAttr8(tDataFileURL(L"Images/TagEnd.png", true)) + "\" title=\"" +
              tEscapeHTMLAttr8(tElementName8(pNode)) + "\" style=\"background-color:#" + tMarkerColour(pStyle) +
              ";cursor:hand;display:none;\" border=\"0\">");
}
