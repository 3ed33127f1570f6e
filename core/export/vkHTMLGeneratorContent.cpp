// The HTML generator's content output: text with inline field markup,
// links to entries, attributes and addresses, anchors, media, embed code and
// tables.
#include "export/vkExportHTML.h"
#include "export/vkHTMLGenerator.h"
#include "export/vkHTMLGeneratorText.h"

#include "foundation/vkCase.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "foundation/vkXML.h"
#include "model/vkAttribute.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkValueHelpers.h"

#include <wx/filename.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <vector>

// Inline field markup ---------------------------------------------------------

namespace
{
// The runs of the inline markup; each code toggles its own run.
enum teHTMLRun
{
    // The _REL kinds belong to "%b" and "%i", which switch against the enclosing text; "%B" and
    // "%I" use the other two and write b or i whatever the context. As separate kinds, a "%b" run
    // and a "%B" run can be open together, and each code closes just its own.
    RUN_BOLD_REL,
    RUN_BOLD,
    RUN_ITALIC_REL,
    RUN_ITALIC,
    RUN_UNDERLINE,
    RUN_SUPER,
    RUN_SUB,
    RUN_STRIKE,
    RUN_SMALLCAPS
};

// One open run with the tags it opened with and closes with (a relative
// run opens as a span in bold or italic context).
struct tsOpenRun
{
    teHTMLRun eRun;
    // Both pointers are kept, not copied. Callers pass string literals, which a run needs because
    // it can stay open in g_HTMLMarkupRuns long after the call that opened it.
    const char* sOpen;
    const char* sClose;
};

// The open runs of one translation, innermost last: they close in reverse
// order of opening, so that the tags nest.
struct tsHTMLMarkupRuns
{
    std::vector<tsOpenRun> aOpen;
};

// Carries runs across the WriteStr calls between BeginChunks and EndChunks;
// one output at a time on each thread.
thread_local tsHTMLMarkupRuns g_HTMLMarkupRuns;

// Opens the run if none of its kind is open, else closes it with the tag stored at opening; the
// sOpen and sClose passed in are then ignored. Example outside bold and italic: in "%ba%ic%bd%i"
// the second "%b" finds its run at 0 with the italic run above it, so it writes the ends of i and
// b, then opens i again. The letter a ends up bold, c bold italic and d italic.
void tToggle(tsHTMLMarkupRuns& r, teHTMLRun eRun, const char* sOpen, const char* sClose, std::string& sOut)
{
    std::vector<tsOpenRun>& aOpen = r.aOpen;
    size_t nAt = 0;
    while (nAt < aOpen.size() && aOpen[nAt].eRun != eRun)
        ++nAt;
    if (nAt == aOpen.size())
    {
        sOut += sOpen;
        aOpen.push_back({eRun, sOpen, sClose});
        return;
    }
    // A run closed while runs opened after it are still open: those close
    // first and open again after it, so the text keeps their formatting.
    for (size_t i = aOpen.size(); i-- > nAt + 1;)
        sOut += aOpen[i].sClose;
    sOut += aOpen[nAt].sClose;
    for (size_t i = nAt + 1; i < aOpen.size(); ++i)
        sOut += aOpen[i].sOpen;
    // Only the toggled run leaves the list. The runs after it move down one place and keep their
    // order, which matches the order in which they were just reopened.
    aOpen.erase(aOpen.begin() + static_cast<std::ptrdiff_t>(nAt));
}

void tTranslateMarkup(const char* p, int nItalic, int nBold, bool bShowWhitespace, tsHTMLMarkupRuns& r,
                      std::string& sOut)
{
    // Going byte by byte is correct for UTF-8: every byte of a multi-byte character is 0x80 or
    // higher, so none can be mistaken for "%" or for a code letter.
    for (; *p; ++p)
    {
        if (*p != '%')
        {
            sOut += *p;
            continue;
        }
        const char c = p[1];
        // A lone "%" at the end of the text is written as it stands. The loop has to stop here,
        // since stepping over a code would move p past the terminating NUL. Inside chunks this
        // also means that a code split between two WriteStr calls is not put together again.
        if (!c)
        {
            sOut += '%';
            break;
        }
        ++p;
        switch (c)
        {
        case '%': sOut += '%'; break;
        case 'B': tToggle(r, RUN_BOLD, "<b>", "</b>", sOut); break;
        case 'I': tToggle(r, RUN_ITALIC, "<i>", "</i>", sOut); break;
        // In bold context "%b" switches bold off, otherwise on. The context is worked out anew for
        // each WriteStr call, so it can differ when the run ends; the end tag stored in the run
        // still fits the one that was opened.
        case 'b':
            if (nBold)
                tToggle(r, RUN_BOLD_REL, "<span style=\"font-weight:normal\">", "</span>", sOut);
            else
                tToggle(r, RUN_BOLD_REL, "<b>", "</b>", sOut);
            break;
        case 'i':
            if (nItalic)
                tToggle(r, RUN_ITALIC_REL, "<span style=\"font-style:normal\">", "</span>", sOut);
            else
                tToggle(r, RUN_ITALIC_REL, "<i>", "</i>", sOut);
            break;
        case 'u': tToggle(r, RUN_UNDERLINE, "<u>", "</u>", sOut); break;
        case 'k': tToggle(r, RUN_STRIKE, "<strike>", "</strike>", sOut); break;
        case 'r': tToggle(r, RUN_SUPER, "<sup>", "</sup>", sOut); break;
        case 'l': tToggle(r, RUN_SUB, "<sub>", "</sub>", sOut); break;
        case 's': tToggle(r, RUN_SMALLCAPS, "<span style=\"font-variant:small-caps\">", "</span>", sOut); break;
        // A line break toggles nothing: open runs stay open across it. With visible whitespace a
        // mark is written in front of the break.
        case 'n':
            if (bShowWhitespace)
                sOut += "\xE2\x86\x90";
            sOut += "<br>";
            break;
        // An unknown code keeps both characters, so "5%x" stays "5%x". If c is the first byte of
        // an entity or of a multi-byte character, the loop copies the remaining bytes as plain
        // text and the sequence stays whole.
        default:
            sOut += '%';
            sOut += c;
            break;
        }
    }
}

// Closes every open run, innermost first.
void tCloseRuns(tsHTMLMarkupRuns& r, std::string& sOut)
{
    for (auto it = r.aOpen.rbegin(); it != r.aOpen.rend(); ++it)
        sOut += it->sClose;
    // Emptying the list keeps a second call from writing the same end tags again, which matters
    // for the shared state.
    r.aOpen.clear();
}

// Starts with a blank so that it can directly follow the closing quote of the href attribute.
const char* const kLinkStyle = " style=\"text-decoration:none;\"";

// What BeginHyperlink opened.
enum
{
    // Also recorded, so that the EndHyperlink of a link that was not written pops its own entry
    // and not that of an enclosing link.
    kEntryLinkNone = 0,
    kEntryLinkAnchor = 1,
    // Differs from the plain anchor in that a font tag may stand inside it, which must be closed
    // first.
    kEntryLinkPreview = 2
};

// The result is meant to stand between double quotes. Conversion to UTF-8 comes first because the
// escape works on UTF-8 bytes.
std::string tAttr(const std::wstring& s) { return tEscapeHTMLAttr8(tToUTF8(s)); }
std::string tEscapedText8(const wchar_t* s) { return tEscapeHTMLChars8(tToUTF8(s ? s : L"").c_str()); }

std::string tUnitName(int nUnit)
{
    switch (nUnit)
    {
    case tUNIT_PT: return "pt";
    case tUNIT_CM: return "cm";
    case tUNIT_PERCENT: return "%";
    case tUNIT_PIXELS: return "px";
    default: return "";
    }
}

// Appends sHTMLStyle to the declarations with the separating semicolons.
void tAppendHTMLStyle(std::string& sDecl, const tcStyle* pStyle)
{
    if (pStyle->sHTMLStyle.empty())
        return;
    // The semicolons keep neighbouring declarations apart: "color:red" followed by a style text of
    // "margin:0" becomes "color:red;margin:0;". Because the text goes at the end, it wins over an
    // earlier declaration of the same property and equal importance.
    if (!sDecl.empty() && sDecl.back() != ';')
        sDecl += ';';
    sDecl += tToUTF8(pStyle->sHTMLStyle);
    if (sDecl.back() != ';')
        sDecl += ';';
}

// The file name of a path, as a link target.
std::string tFileLink(const wxString& sPath)
{
    // The folder is dropped, which makes the link relative: it resolves only if the linking page
    // and the target file are in the same folder.
    const wxString sName = wxFileName(sPath).GetFullName();
    return tGetURLFromFilename(sName.wc_str());
}
}

std::string HTMLTranslateMarkup2(const char* sText, int nItalicContext, int nBoldContext, bool bShowWhitespace)
{
    if (!sText)
        return std::string();
    // Without a "%" there is nothing to translate or to close, so the text comes back unchanged.
    if (!std::strchr(sText, '%'))
        return sText;
    std::string sOut;
    sOut.reserve(std::strlen(sText) + 16);
    // The runs are local to this call and closed before it returns, so the result nests by itself
    // and the state shared between chunks is not touched.
    tsHTMLMarkupRuns runs;
    tTranslateMarkup(sText, nItalicContext, nBoldContext, bShowWhitespace, runs, sOut);
    tCloseRuns(runs, sOut);
    return sOut;
}

void tcHTMLGenerator::BeginChunks()
{
    // The depth decides how WriteStr translates markup and which link BeginHyperlinkAttr writes,
    // so each BeginChunks needs its EndChunks. The run state is a single one, not one per depth,
    // and starts with nothing open.
    ++m_nChunkDepth;
    g_HTMLMarkupRuns = tsHTMLMarkupRuns();
}

void tcHTMLGenerator::EndChunks()
{
    std::string s;
    tCloseRuns(g_HTMLMarkupRuns, s);
    Write(s);
    --m_nChunkDepth;
}

namespace
{
// A run of blanks that HTML would fold into one is written as the text
// holds it, in a span whose white-space keeps it: copied text gets the
// blanks back, not no-break spaces.
const char kKeptBlanksOpen[] = "<span style=\"white-space:pre-wrap\">";
const char kKeptBlanksClose[] = "</span>";

// Zero blanks write nothing and a single one is written plainly; the span is used from two on, so
// ordinary text stays free of extra tags.
void tAppendBlankRun(std::string& sOut, size_t n)
{
    if (n < 2)
    {
        sOut.append(n, ' ');
        return;
    }
    sOut += kKeptBlanksOpen;
    sOut.append(n, ' ');
    sOut += kKeptBlanksClose;
}

// The general escape writes a doubled blank as " &nbsp;"; its runs become
// kept runs of plain blanks.
std::string tKeepBlankRuns(const std::string& sEscaped)
{
    static const std::string sNbsp = "&nbsp;";
    std::string sOut;
    sOut.reserve(sEscaped.size());
    for (size_t i = 0; i < sEscaped.size();)
    {
        // A run is recognised only at a plain blank; an "&nbsp;" with no blank before it is copied
        // as it is.
        if (sEscaped[i] != ' ')
        {
            sOut += sEscaped[i++];
            continue;
        }
        // Counts blanks and "&nbsp;" alike, one for each. In "a &nbsp;b" the count is 2, so the
        // kept span holds two plain blanks.
        size_t n = 0;
        while (i < sEscaped.size())
            if (sEscaped[i] == ' ')
                ++i, ++n;
            else if (sEscaped.compare(i, sNbsp.size(), sNbsp) == 0)
                i += sNbsp.size(), ++n;
            else
                break;
        tAppendBlankRun(sOut, n);
    }
    return sOut;
}

// tEscapeHTMLChars8(tToUTF8(text)) in one pass, for the common case;
// false (nothing appended) for a text with a code point UTF-8 cannot hold,
// which the general path handles. bPercent tells whether markup may follow.
bool tAppendEscapedUTF8(const wchar_t* sText, size_t n, std::string& sOut, bool& bPercent)
{
    bPercent = false;
    // The buffer may already hold text. Cutting back to this length on failure removes only what
    // this call appended.
    const size_t nStart = sOut.size();
    for (size_t i = 0; i < n; ++i)
    {
        const wchar_t c = sText[i];
        // Where wchar_t is signed, a negative value turns into a huge one here and ends in the
        // last branch, which refuses the text, instead of passing for ASCII.
        const unsigned long u = static_cast<unsigned long>(c);
        if (u < 0x80)
        {
            switch (c)
            {
            case L'&': sOut += "&amp;"; break;
            case L'<': sOut += "&lt;"; break;
            case L'>': sOut += "&gt;"; break;
            case L' ':
            {
                // The whole run is taken at once, since the span depends on its length. For three
                // blanks nRun is 3 and i moves on by 2; the loop's own step adds the third.
                size_t nRun = 1;
                while (i + nRun < n && sText[i + nRun] == L' ')
                    ++nRun;
                tAppendBlankRun(sOut, nRun);
                i += nRun - 1;
                break;
            }
            case L'%':
                bPercent = true;
                sOut += '%';
                break;
            default: sOut += static_cast<char>(c); break;
            }
        }
        else if (u < 0x800)
        {
            // Two bytes hold 5 and 6 bits. U+00E9 gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
            sOut += static_cast<char>(0xC0 | (u >> 6));
            sOut += static_cast<char>(0x80 | (u & 0x3F));
        }
        else if (u < 0x10000)
        {
            // Surrogates are halves of a UTF-16 pair and have no UTF-8 form of their own, so the
            // text is given back to the caller's general path.
            if (u >= 0xD800 && u <= 0xDFFF)
            {
                sOut.resize(nStart);
                return false;
            }
            sOut += static_cast<char>(0xE0 | (u >> 12));
            sOut += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            sOut += static_cast<char>(0x80 | (u & 0x3F));
        }
        else if (u <= 0x10FFFF)
        {
            // Four bytes hold 3, 6, 6 and 6 bits: U+1F600 becomes F0 9F 98 80.
            sOut += static_cast<char>(0xF0 | (u >> 18));
            sOut += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            sOut += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            sOut += static_cast<char>(0x80 | (u & 0x3F));
        }
        else
        {
            sOut.resize(nStart);
            return false;
        }
    }
    return true;
}
}

// The text passes through fixed stages: cut to length, drop what XML cannot hold, escape,
// translate the markup, write. Escaping must come before translation, or the tags produced by the
// markup codes would be escaped themselves.
void tcHTMLGenerator::WriteStr(const wchar_t* sText, unsigned int uLength)
{
    const bool bShow = m_HTMLOptions.bShowWhitespace;
    // With visible whitespace a null text goes on as an empty one: n stays 0 and sText is not
    // read.
    if (!sText && !bShow)
        return;
    // The NUL is looked for only within uLength, so the text need not be terminated if it is at
    // least that long.
    size_t n = 0;
    if (sText)
        while (n < uLength && sText[n])
            ++n;
    // What XML cannot hold (control characters, noncharacters) is no
    // character of an HTML page either: left out, as the XML writers do.
    std::wstring sKept;
    // The scan comes first so that a copy is made only for a text that needs it.
    if (sText && std::any_of(sText, sText + n, [](wchar_t c) { return !tIsXMLCharacter(static_cast<uint32_t>(c)); }))
    {
        for (size_t i = 0; i < n; ++i)
            if (tIsXMLCharacter(static_cast<uint32_t>(sText[i])))
                sKept += sText[i];
        // From here on sText points into sKept, which is why sKept is declared outside this block.
        sText = sKept.c_str();
        n = sKept.size();
    }
    // The innermost open style decides what "%b" and "%i" switch to; with no style open the
    // context counts as neither bold nor italic.
    const int nItalic = !m_abItalic.empty() && m_abItalic.back();
    const int nBold = !m_abBold.empty() && m_abBold.back();
    if (!bShow)
    {
        // The exporter's main path: one pass, no markup, no copies, into a
        // buffer that keeps its room from one text to the next.
        std::string& sEscaped = m_sStrEscaped;
        sEscaped.clear();
        bool bPercent = false;
        // After a refusal bPercent covers only the part read before it stopped, so this path
        // always goes on to the translation instead of testing the flag.
        if (!tAppendEscapedUTF8(sText, n, sEscaped, bPercent))
            sEscaped = tKeepBlankRuns(tEscapeHTMLChars8(tToUTF8(std::wstring(sText, n)).c_str()));
        else if (!bPercent)
        {
            // Runs opened by an earlier chunk need nothing here: their start tags are already in
            // the stream and cover this text too.
            Write(sEscaped);
            return;
        }
        std::string sOut;
        // Outside chunks each text closes its own runs; inside, they stay open for the next call.
        // Within chunks "%bone" and then "two%b" make both words bold. As separate texts, only
        // "one" is bold, and the code at the end of the second opens and closes an empty run.
        if (m_nChunkDepth < 1)
            sOut = HTMLTranslateMarkup2(sEscaped.c_str(), nItalic, nBold, false);
        else
            tTranslateMarkup(sEscaped.c_str(), nItalic, nBold, false, g_HTMLMarkupRuns, sOut);
        Write(sOut);
        return;
    }
    std::wstring w;
    w.reserve(n + 8);
    // Each blank becomes a visible dot followed by a zero-width space, at which the line can still
    // break. Neighbouring blanks cannot fold, so no kept spans are needed here.
    for (size_t i = 0; i < n; ++i)
        if (sText[i] == L' ')
            w += L"\u00B7\u200B";
        else
            w += sText[i];
    const std::string sEscaped = tEscapeHTMLChars8(tToUTF8(w).c_str());
    std::string sOut;
    if (m_nChunkDepth < 1)
        sOut = HTMLTranslateMarkup2(sEscaped.c_str(), nItalic, nBold, true);
    else
        tTranslateMarkup(sEscaped.c_str(), nItalic, nBold, true, g_HTMLMarkupRuns, sOut);
    // Replacing happens after escaping, which would otherwise turn the tag into visible text.
    // Three bytes become five, and the search goes on 5 further, behind the inserted tag.
    // Zero-width spaces that were in the text from the start are replaced too.
    if (!(g_pnUseHtmlProviderTempWorkaround && *g_pnUseHtmlProviderTempWorkaround == 1))
        for (size_t i = sOut.find("\xE2\x80\x8B"); i != std::string::npos; i = sOut.find("\xE2\x80\x8B", i + 5))
            sOut.replace(i, 3, "<wbr>");
    Write(sOut);
}

// Links ---------------------------------------------------------------------

bool tcHTMLGenerator::IsRefTargetAttr(tcNode* pNode, tcAttribute* pAttr) const
{
    if (!pAttr || !m_pDoc)
        return false;
    tcSpecialType* pSpecial = m_pDoc->FindSpecial(SPECIAL_REFTARGET, true);
    // Without a node the question is asked with element type 0.
    return pSpecial && pSpecial->IsSelected(pNode ? pNode->GetElementTypeID() : 0, pAttr->GetID());
}

// Writes one of four forms, tested in this order: colour only for a reference target, a link with
// the text inside chunks, a link or editable span for an attribute, and the same for a text node.
// EndHyperlinkAttr repeats the tests instead of remembering the choice, so node, attribute, chunk
// depth, edit option and open styles must be the same at both calls.
void tcHTMLGenerator::BeginHyperlinkAttr(tcNode* pNode, tcAttribute* pAttr, bool, const wchar_t* sText)
{
    if (!pNode)
        return;
    // The colour is set again inside the link because browsers give links a colour of their own,
    // which would hide that of the enclosing style.
    const std::wstring* pColour = CurrentColour();
    const std::string sFont = pColour ? "<font color=\"#" + tAttr(*pColour) + "\">" : std::string();
    if (pAttr && IsRefTargetAttr(pNode, pAttr))
    {
        Write(sFont);
        return;
    }
    tcNode* pEntry = tGetNodeEntry(pNode);
    const unsigned idEntry = pEntry ? pEntry->GetID() : 0;
    if (m_nChunkDepth > 0)
    {
        // A node with ID 0 cannot be addressed, so the nearest ancestor with an ID stands in for
        // it, or 0 if there is none. The element type below is still that of the node itself.
        tcNode* pIDNode = pNode;
        while (pIDNode && pIDNode->GetID() == 0)
            pIDNode = pIDNode->GetParent();
        // These three characters are removed, not escaped, so the text in the address can differ
        // from the text shown.
        std::wstring sClean;
        for (const wchar_t* p = sText ? sText : L""; *p; ++p)
            if (*p != L'<' && *p != L'>' && *p != L'"')
                sClean += *p;
        Write(tHTMLFormat("<a href=\"vantor://PCATTR_wqcmdsep_%u.%u,%u,", idEntry, pIDNode ? pIDNode->GetID() : 0u,
                          pNode->GetElementTypeID()) +
              tAttr(sClean) + "/\"" + kLinkStyle + ">" + sFont);
        return;
    }
    if (pAttr)
    {
        // In edit mode there is no link; an editable span whose id names entry, node and attribute
        // takes its place. The nesting is link, font, span, and EndHyperlinkAttr closes it from
        // the inside out.
        if (!m_HTMLOptions.bEditInPreview)
            Write(tHTMLFormat("<a href=\"vantor://ATTR/%u.%u,%u/\"%s>", idEntry, pNode->GetID(), pAttr->GetID(),
                              kLinkStyle));
        Write(sFont);
        if (m_HTMLOptions.bEditInPreview)
        {
            // List and script attributes get the same span, but it is locked against typing.
            const bool bLocked = pAttr->GetType() == ATTR_LISTN || pAttr->GetType() == ATTR_LUASCRIPT;
            Write(tHTMLFormat("<span id=\"a%u-%u_%u\" contentEditable=\"%s\">", idEntry, pNode->GetID(),
                              pAttr->GetID(), bLocked ? "false" : "true"));
        }
        return;
    }
    // A text is addressed through its parent's ID and an index. The link takes the index from
    // tFindNodeIndexOfSameClassType and the editable span from FindOurIndex; the two must not be
    // swapped.
    tcNode* pParent = pNode->GetParent();
    const unsigned idParent = pParent ? pParent->GetID() : 0;
    if (!m_HTMLOptions.bEditInPreview)
        Write(tHTMLFormat("<a href=\"vantor://SELECTTEXT/%u.%u,%d/\"%s>", idEntry, idParent,
                          tFindNodeIndexOfSameClassType(pNode), kLinkStyle));
    Write(sFont);
    if (m_HTMLOptions.bEditInPreview)
        Write(tHTMLFormat("<span id=\"t%u-%u_%d\" contentEditable=\"true\">", idEntry, idParent,
                          pNode->FindOurIndex()));
}

void tcHTMLGenerator::EndHyperlinkAttr(tcNode* pNode, tcAttribute* pAttr)
{
    if (!pNode)
        return;
    // Must give the same answer as at the begin call, so styles opened in between have to be
    // closed by now; otherwise a font end tag is missing or left over.
    const bool bColour = CurrentColour() != nullptr;
    if (pAttr && IsRefTargetAttr(pNode, pAttr))
    {
        if (bColour)
            Write("</font>");
        return;
    }
    if (m_nChunkDepth > 0)
    {
        if (bColour)
            Write("</font>");
        Write("</a>");
        return;
    }
    if (m_HTMLOptions.bEditInPreview)
        Write("</span>");
    if (bColour)
        Write("</font>");
    if (!m_HTMLOptions.bEditInPreview)
        Write("</a>");
}

void tcHTMLGenerator::BeginHyperlink(tcEntry* pTarget, bool bUnderline, tcReferences*)
{
    const char* sStyle = bUnderline ? "" : kLinkStyle;
    int nKind = kEntryLinkNone;
    // The output mode is tested before the preview: in modes 1 and 2 a link leads to an exported
    // file even when m_bPreview is set. In mode 0 only the preview writes a link.
    if (pTarget && m_HTMLOptions.nOutputMode == 2)
    {
        Write("<a href=\"" + tEscapeHTMLAttr8(tGetHTMLEntryFileURL(pTarget, m_HTMLOptions)) + "\"" + sStyle + ">");
        nKind = kEntryLinkAnchor;
    }
    else if (pTarget && m_HTMLOptions.nOutputMode == 1 && g_pHTMLLetterGroups)
    {
        // Only entries written in this export have an anchor to point at;
        // a link elsewhere stays plain text.
        tsHTMLLetterGroup* pGroup =
            tFindExistingHTMLLetterGroup(*g_pHTMLLetterGroups, tGetHTMLIndexLetter(pTarget->GetLemmaSign()));
        if (pGroup && std::find(pGroup->apEntries.begin(), pGroup->apEntries.end(), pTarget) != pGroup->apEntries.end())
        {
            // The anchor is the entry's ID, so entry 12 is reached by "#12" after the file name of
            // its letter group.
            Write("<a href=\"" + tEscapeHTMLAttr8(tFileLink(pGroup->sFileName)) +
                  tHTMLFormat("#%u\"%s>", pTarget->GetID(), sStyle));
            nKind = kEntryLinkAnchor;
        }
    }
    else if (pTarget && m_bPreview)
    {
        // The link itself is marked as not editable, so that it stays one unit when the text
        // around it can be edited.
        Write(tHTMLFormat("<a contentEditable=\"false\" href=\"vantor://L_wqcmdsep_%u/\"%s>", pTarget->GetID(), sStyle));
        if (const std::wstring* pColour = CurrentColour())
            Write("<font color=\"#" + tAttr(*pColour) + "\">");
        nKind = kEntryLinkPreview;
    }
    // Pushed on every path, also for a null target, to keep the stack in step with EndHyperlink.
    m_anEntryLinks.push_back(nKind);
}

void tcHTMLGenerator::EndHyperlink()
{
    if (m_anEntryLinks.empty())
        return;
    // The kind noted at the begin call decides what is closed, not the options as they are now.
    // The colour is the exception: it is asked for again and must not have changed.
    const int nKind = m_anEntryLinks.back();
    m_anEntryLinks.pop_back();
    if (nKind == kEntryLinkPreview && CurrentColour())
        Write("</font>");
    if (nKind != kEntryLinkNone)
        Write("</a>");
}

namespace
{
// The schemes a link in the preview may use; the preview page has a script
// bridge, so an address that runs script must stay text.
bool tIsPreviewLinkAllowed(const std::wstring& sURL)
{
    // Browsers skip leading blanks and controls and drop tabs and line
    // breaks inside the scheme.
    std::wstring s;
    // Collects the scheme as a browser would read it. "java", a tab and "script:" yield
    // "javascript" and are refused, though the raw text does not contain that word.
    size_t i = 0;
    while (i < sURL.size() && sURL[i] <= L' ')
        ++i;
    for (; i < sURL.size(); ++i)
    {
        const wchar_t c = sURL[i];
        if (c == L'\t' || c == L'\n' || c == L'\r')
            continue;
        if (c == L':')
            break;
        // One of these before any colon means a relative address, which has no scheme and is
        // refused.
        if (c == L'/' || c == L'?' || c == L'#')
            return false;
        s += c;
    }
    // No colon was found, so there is no scheme: "page.html" is refused as well.
    if (i >= sURL.size())
        return false;
    // Schemes are compared in lower case, so "HTTP:" is accepted like "http:".
    const std::wstring sScheme = tStrToLowerLocale(s);
    // Local files and the program's own commands never come from a
    // document: a local page would run without the page's policy.
    return sScheme == L"http" || sScheme == L"https" || sScheme == L"mailto";
}
}

void tcHTMLGenerator::WriteHyperlinkB(const wchar_t* sURL, bool bUnderline)
{
    const std::wstring s = sURL ? sURL : L"";
    const std::wstring sPrefix =
        (s.find(L'@') != std::wstring::npos && s.compare(0, 7, L"mailto:") != 0) ? L"mailto:" : L"";
    // The test sees the address with its prefix, exactly as it would be written, so a bare mail
    // address passes as mailto. A refusal is recorded too: WriteHyperlinkE then writes no end tag,
    // and the text from WriteHyperlink stands without a link.
    if (m_bPreview && !tIsPreviewLinkAllowed(sPrefix + s))
    {
        m_abOpenLinks.push_back(false);
        return;
    }
    Write("<a href=\"" + tAttr(sPrefix + s) + "\"" + (bUnderline ? "" : kLinkStyle) + ">");
    m_abOpenLinks.push_back(true);
}

void tcHTMLGenerator::WriteHyperlink(const wchar_t* sText)
{
    if (sText)
        Write(tEscapedText8(sText));
}

void tcHTMLGenerator::WriteHyperlinkE(const wchar_t*)
{
    bool bOpen = true;
    if (!m_abOpenLinks.empty())
    {
        // Takes the answer of the matching WriteHyperlinkB, so an end tag follows only a link that
        // was really opened.
        bOpen = m_abOpenLinks.back();
        m_abOpenLinks.pop_back();
    }
    if (bOpen)
        Write("</a>");
}

void tcHTMLGenerator::WriteAnchorPoint(const wchar_t* sName)
{
    if (sName)
        Write("<a name=\"" + tAttr(std::wstring(sName)) + "\"></a>");
}

void tcHTMLGenerator::WriteReferenceSeparator(const wxString& sSeparator)
{
    const std::string s = tToUTF8(sSeparator.ToStdWstring());
    if (m_nStyleSheetMode == 1)
        Write("<span class=\"referenceseparator\">" + s + "</span>");
    else
        Write(s);
}

// Media ---------------------------------------------------------------------

void tcHTMLGenerator::WriteImageFile(const wchar_t* sFile)
{
    const std::wstring sName = sFile ? sFile : L"";
    std::wstring sPath;
    // The two strings are joined without a separator, so the override has to end in one: "img/"
    // and "a.png" give "img/a.png", while "img" would give "imga.png".
    if (m_HTMLOptions.bOverrideImagePath)
        sPath = m_HTMLOptions.sImagePathOverride.ToStdWstring() + sName;
    else
    {
        // Images are looked up in the folder that the dictionary names for sounds. It stays empty
        // without a document, a dictionary or a path.
        std::wstring sFolder;
        if (tcDictionary* pDict = m_pDoc ? m_pDoc->GetDictionary() : nullptr)
        {
            if (m_bPreview)
                sFolder = pDict->GetDocumentSoundPath();
            else if (const wchar_t* s = pDict->GetSoundPath())
                sFolder = s;
        }
        sPath = tPathCombineW(sFolder, sName);
        // A name the folder check refuses is shown as plain text in place of the picture.
        if (m_bPreview && !tMediaPathInFolder(sFolder, sName, sPath))
        {
            Write(tEscapedText8(sName.c_str()));
            return;
        }
    }
    // The preview needs a file URL to load a local picture; an exported page gets the path as it
    // was put together.
    const std::wstring sSource = m_bPreview ? tCreateLocalFileURL2(sPath, true) : sPath;
    Write("<img src=\"" + tAttr(sSource) + "\" border=\"0\">");
}

void tcHTMLGenerator::WriteSoundFile(const wchar_t* sFile, const wchar_t* sLabel)
{
    const std::wstring sName = sFile ? sFile : L"";
    // Both the program-wide switch and the option must be on for an audio element; otherwise the
    // sound becomes a speaker icon with a link.
    if (g_bNewHTMLAudioTags && m_HTMLOptions.bAudioTag)
    {
        // The override replaces the combined folder entirely; it is not joined with the document's
        // folder.
        const std::wstring sFolder = !m_HTMLOptions.sOverridePathSounds.empty()
                                         ? m_HTMLOptions.sOverridePathSounds
                                         : tPathCombineW(m_HTMLOptions.sDocumentFolder, m_HTMLOptions.sSoundFolder);
        std::wstring sPath = sFolder.empty() ? sName : tPathCombineW(sFolder, sName);
        if (m_bPreview && !tMediaPathInFolder(sFolder, sName, sPath))
        {
            Write(tEscapedText8(sName.c_str()));
            return;
        }
        const std::wstring sSource = m_bPreview ? tCreateLocalFileURL2(sPath, true) : sPath;
        Write(std::string("<audio") + (m_HTMLOptions.bAudioTagControls ? " controls" : "") +
              (m_HTMLOptions.bAudioTagNoDownload ? " controlsList=\"nodownload\"" : "") + ">");
        Write("<source src=\"" + tAttr(sSource) + "\" type=\"audio/mpeg\"></audio>");
        return;
    }
    // The leading blank separates the label from the icon; without a label nothing follows the
    // icon.
    const std::wstring sLabelText = (sLabel && *sLabel) ? L" " + std::wstring(sLabel) : L"";
    // The link opens the file with the system: only a file of the
    // document's media folder (a name with ".." stays text).
    std::wstring sChecked;
    if (m_bPreview && !tMediaPathInFolder(L"/", sName, sChecked))
    {
        Write(tEscapedText8((sName + sLabelText).c_str()));
        return;
    }
    const std::wstring sIcon = tCreateLocalFileURL2(tPathCombineW(g_sDataPath.ToStdWstring(), L"Speaker.gif"), m_bPreview);
    Write(" <a href=\"vantor://" + tAttr(sName) + "/\"><img src=\"" + tAttr(sIcon) +
          "\" border=0 width=16 height=14>" + tEscapedText8(sLabelText.c_str()) + "</a>");
}

void tcHTMLGenerator::WriteVideoFile(const wchar_t* sFile)
{
    const std::wstring sName = sFile ? sFile : L"";
    // The file name doubles as the visible label, set off from the icon by a blank.
    const std::wstring sLabelText = sName.empty() ? L"" : L" " + sName;
    std::wstring sChecked;
    if (m_bPreview && !tMediaPathInFolder(L"/", sName, sChecked))
    {
        Write(tEscapedText8(sName.c_str()));
        return;
    }
    const std::wstring sIcon =
        tCreateLocalFileURL2(tPathCombineW(g_sDataPath.ToStdWstring(), L"Images/Video.png"), m_bPreview);
    Write(" <a href=\"vantor://" + tAttr(sName) + "/\"><img src=\"" + tAttr(sIcon) +
          "\" border=\"0\" width=\"16\" height=\"16\">" + tEscapedText8(sLabelText.c_str()) + "</a>");
}

namespace
{
bool tStartsWithNoCase(const std::wstring& s, const wchar_t* sPrefix)
{
    const size_t n = std::wcslen(sPrefix);
    return s.size() >= n && tStrToLowerLocale(s.substr(0, n)) == sPrefix;
}

// The few entities an attribute value of pasted embed code carries.
std::wstring tDecodeBasicEntities(const std::wstring& s)
{
    std::wstring sOut;
    // Each place is decoded once and the result is not read again: "&amp;lt;" becomes "&lt;", not
    // a bracket. Entities outside the table stay as they are.
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == L'&')
        {
            static const struct
            {
                const wchar_t* sEntity;
                wchar_t c;
            } aEntities[] = {{L"&amp;", L'&'}, {L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&quot;", L'"'}, {L"&#39;", L'\''}};
            bool bDone = false;
            for (const auto& e : aEntities)
                if (s.compare(i, std::wcslen(e.sEntity), e.sEntity) == 0)
                {
                    sOut += e.c;
                    // One less than the entity's length, because the loop adds the last step.
                    i += std::wcslen(e.sEntity) - 1;
                    bDone = true;
                    break;
                }
            if (bDone)
                continue;
        }
        sOut += s[i];
    }
    return sOut;
}

// Embed code that is one iframe or video element with an http(s) source
// and only attributes that cannot run script becomes a plain link to that
// source; false for anything else.
bool tSafeEmbedElement(const std::wstring& sCode, std::string& sOut)
{
    // Reads the code from front to back with i as cursor, and any deviation from the expected form
    // refuses the whole. sOut is set only on success.
    size_t i = 0;
    const size_t n = sCode.size();
    auto skipBlanks = [&]() {
        while (i < n && std::iswspace(sCode[i]))
            ++i;
    };
    skipBlanks();
    if (i >= n || sCode[i] != L'<')
        return false;
    ++i;
    std::wstring sTag;
    while (i < n && std::iswalpha(sCode[i]))
        sTag += sCode[i++];
    sTag = tStrToLowerLocale(sTag);
    // Lists of what is permitted: an attribute missing from the element's list, such as onload or
    // srcdoc, refuses the whole code instead of being dropped.
    static const wchar_t* const aIframeAttrs[] = {L"src", L"width", L"height", L"frameborder", L"allow",
                                                  L"allowfullscreen", L"title", L"referrerpolicy", L"loading",
                                                  L"name"};
    static const wchar_t* const aVideoAttrs[] = {L"src", L"width", L"height", L"controls", L"autoplay", L"loop",
                                                 L"muted", L"poster", L"preload", L"playsinline", L"title"};
    const wchar_t* const* pBegin = nullptr;
    const wchar_t* const* pEnd = nullptr;
    if (sTag == L"iframe")
    {
        pBegin = std::begin(aIframeAttrs);
        pEnd = std::end(aIframeAttrs);
    }
    else if (sTag == L"video")
    {
        pBegin = std::begin(aVideoAttrs);
        pEnd = std::end(aVideoAttrs);
    }
    else
        return false;
    std::wstring sSource, sTitle;
    bool bSource = false;
    for (;;)
    {
        skipBlanks();
        if (i >= n)
            return false;
        if (sCode[i] == L'>')
        {
            ++i;
            break;
        }
        if (sCode[i] == L'/' && i + 1 < n && sCode[i + 1] == L'>')
        {
            i += 2;
            break;
        }
        std::wstring sName;
        while (i < n && (std::iswalnum(sCode[i]) || sCode[i] == L'-' || sCode[i] == L'_'))
            sName += sCode[i++];
        // Refuses stray characters, and also guarantees that the loop ends: past this point each
        // round has consumed at least one character.
        if (sName.empty())
            return false;
        sName = tStrToLowerLocale(sName);
        std::wstring sValue;
        skipBlanks();
        // An attribute without "=", such as allowfullscreen, keeps an empty value. Blanks are
        // accepted on both sides of the sign.
        if (i < n && sCode[i] == L'=')
        {
            ++i;
            skipBlanks();
            if (i < n && (sCode[i] == L'"' || sCode[i] == L'\''))
            {
                const wchar_t q = sCode[i++];
                // Only the quote character that opened the value ends it, so the other kind may
                // occur inside; a missing end refuses the code.
                const size_t e = sCode.find(q, i);
                if (e == std::wstring::npos)
                    return false;
                sValue = sCode.substr(i, e - i);
                i = e + 1;
            }
            else
                while (i < n && !std::iswspace(sCode[i]) && sCode[i] != L'>')
                    sValue += sCode[i++];
            // Decoding comes before the address test, so the test sees what a browser would load.
            // tAttr escapes the value again when the link is written.
            sValue = tDecodeBasicEntities(sValue);
        }
        if (std::find_if(pBegin, pEnd, [&](const wchar_t* s) { return sName == s; }) == pEnd)
            return false;
        if (sName == L"src" || sName == L"poster")
        {
            // The poster address must pass too, although the link uses only src. An attribute
            // without a value fails here, being empty.
            if (!tStartsWithNoCase(sValue, L"http://") && !tStartsWithNoCase(sValue, L"https://"))
                return false;
            if (sName == L"src")
            {
                bSource = true;
                sSource = sValue;
            }
        }
        if (sName == L"title")
            sTitle = sValue;
    }
    skipBlanks();
    const std::wstring sClose = L"</" + sTag;
    // The end tag must follow at once, apart from blanks, even after "/>". A video with nested
    // source elements or fallback text is therefore refused. The prefix match alone would accept a
    // longer tag name; the test for the closing bracket below rules that out.
    if (!tStartsWithNoCase(sCode.substr(i), sClose.c_str()))
        return false;
    i += sClose.size();
    skipBlanks();
    if (i >= n || sCode[i] != L'>')
        return false;
    ++i;
    skipBlanks();
    // Nothing may follow the element, and a src must have been seen.
    if (i != n || !bSource)
        return false;
    const std::string sShown = tEscapedText8((sTitle.empty() ? sSource : sTitle).c_str());
    sOut = "<a href=\"" + tAttr(sSource) + "\">" + sShown + "</a>";
    return true;
}
}

void tcHTMLGenerator::WriteEmbedCode(const wchar_t* sCode)
{
    if (!sCode || !*sCode)
        return;
    // File exports keep the user's code; the preview runs with a script
    // bridge and gets only a plain player element.
    if (!m_bPreview)
    {
        Write(tToUTF8(sCode));
        return;
    }
    // A frame or a player of another site would load it as the page
    // shows: the user gets a plain link to its address instead.
    std::string sSafe;
    if (tSafeEmbedElement(sCode, sSafe))
        Write(sSafe);
    else
        Write(tEscapedText8(sCode));
}

// Tables --------------------------------------------------------------------

namespace
{
std::string tWidthDecl(float fWidth, int nUnit, bool bZoom)
{
    if (bZoom)
        fWidth *= tGetZoomFactor();
    // Rounds to whole units: without zoom, 12.6 points give "width:13pt;".
    return tHTMLFormat("width:%ld", std::lround(fWidth)) + tUnitName(nUnit) + ";";
}
}

void tcHTMLGenerator::TableB(const tcStyle* pStyle, unsigned int uColumns)
{
    // The base class is told first here and last in TableE, so its own record of the table
    // encloses all the output in between.
    tcOutputGenerator::TableB(pStyle, uColumns);
    std::string sDecl;
    if (pStyle)
    {
        // The small threshold stands for zero: a width that is not set writes no declaration, and
        // the browser sizes the table by its content.
        if (pStyle->GetTableWidth() > 0.000001f)
            sDecl += tWidthDecl(pStyle->GetTableWidth(), pStyle->GetTableWidthUnit(),
                                m_bPreview && tZoomScalesPreview());
        // Written before the declarations of the style, so a border set there takes precedence
        // over this plain black one.
        const float fBorder = pStyle->GetTableBorder().GetWidth();
        if (fBorder > 0.000001f)
            sDecl += tHTMLFormat("border: %ldpx solid black;", std::lround(fBorder));
        GenerateStyleCSS(sDecl, pStyle);
    }
    Write("\n<table cellpadding=0 cellspacing=0 border=0 style=\"" + tEscapeHTMLAttr8(sDecl) + "\">");
}

void tcHTMLGenerator::RowB(const tcStyle* pStyle, unsigned int)
{
    std::string sClass, sDecl;
    if (pStyle)
    {
        // The class comes in addition to the inline declarations, which are written in either
        // mode; an empty class or declaration leaves its attribute out.
        if (m_nStyleSheetMode == 1 || m_HTMLOptions.bAlwaysOutputClassNames)
            sClass = GetStyleName(pStyle);
        GenerateStyleCSS(sDecl, pStyle);
        tAppendHTMLStyle(sDecl, pStyle);
    }
    std::string s = "<tr";
    if (!sClass.empty())
        s += " class=\"" + tEscapeHTMLAttr8(sClass) + "\"";
    if (!sDecl.empty())
        s += " style=\"" + tEscapeHTMLAttr8(sDecl) + "\"";
    Write(s + ">");
}

void tcHTMLGenerator::ColB(const tcStyle* pStyle, unsigned int uColSpan, unsigned int uRowSpan)
{
    std::string sClass, sDecl;
    // Marked important because the cell's own declarations come later and would otherwise replace
    // the outline.
    if (m_bPreview && m_HTMLOptions.bShowWhitespace)
        sDecl += "border:1px dotted #808080 !important;";
    if (pStyle)
    {
        if (pStyle->GetCellWidth() > 0.000001f)
            sDecl += tWidthDecl(pStyle->GetCellWidth(), pStyle->GetCellWidthUnit(), m_bPreview && tZoomScalesPreview());
        GenerateStyleCSS(sDecl, pStyle);
        // Added last so that the style's free CSS text can override the generated declarations.
        tAppendHTMLStyle(sDecl, pStyle);
        if (m_nStyleSheetMode == 1 || m_HTMLOptions.bAlwaysOutputClassNames)
            sClass = GetStyleName(pStyle);
    }
    std::string s = "<td valign=top";
    if (!sClass.empty())
        s += " class=\"" + tEscapeHTMLAttr8(sClass) + "\"";
    if (!sDecl.empty())
        s += " style=\"" + tEscapeHTMLAttr8(sDecl) + "\"";
    // A span of 0 or 1 is left out, since 1 is what HTML assumes; a uColSpan of 3 writes
    // colspan="3".
    if (uColSpan > 1)
        s += tHTMLFormat(" colspan=\"%u\"", uColSpan);
    if (uRowSpan > 1)
        s += tHTMLFormat(" rowspan=\"%u\"", uRowSpan);
    Write(s + ">");
}

void tcHTMLGenerator::ColE(const tcStyle*) { Write("</td>"); }
void tcHTMLGenerator::RowE(const tcStyle*) { Write("</tr>"); }

void tcHTMLGenerator::TableE(const tcStyle* pStyle)
{
    Write("\n</table>\n");
    // Comes after the end tag, mirroring the order in TableB.
    tcOutputGenerator::TableE(pStyle);
}

void tcHTMLGenerator::TableHeaderRowB() { Write("<tr>"); }
void tcHTMLGenerator::TableHeaderRowE() { Write("</tr>"); }

void tcHTMLGenerator::TableHeading(const wxString& sHeading)
{
    // Headings are 10 points, scaled only where the preview applies the zoom: a factor of 1.5
    // gives 15.
    int nSize = 10;
    if (m_bPreview && tZoomScalesPreview())
        nSize = static_cast<int>(std::lround(10.0f * tGetZoomFactor()));
    Write(tHTMLFormat("<td><b><span style=\"font-size:%dpt\">", nSize));
    const std::wstring s = sHeading.ToStdWstring();
    // Going through WriteStr escapes the heading, and also means that markup codes such as "%i" in
    // it take effect.
    WriteStr(s.c_str(), static_cast<unsigned int>(s.size()));
    Write("</span></b></td>");
}
