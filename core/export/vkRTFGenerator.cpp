// The RTF generator's options, tables, header and text translation; the body
// formatting is in vkRTFBody.cpp.
#include "export/vkRTFGenerator.h"

#include "foundation/vkHelpers.h"
#include "foundation/vkPaths.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkAttribute.h"
#include "model/vkStyle.h"
#include "model/vkValueHelpers.h"

#include <wx/stream.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <utility>
#include <vector>

// Text translation ------------------------------------------------------------

void RTFEscapeChar(std::string& sOut, wchar_t c)
{
    // Unsigned, so that a negative wchar_t turns into a value above the last code point and ends
    // in the replacement branch instead of passing the tests for small values.
    const uint32_t u = static_cast<uint32_t>(c);
    char sBuf[24];
    if (u == '}' || u == '{' || u == '\\')
    {
        sOut += '\\';
        sOut += static_cast<char>(u);
    }
    else if (u == '\n' || u == '\r')
        sOut += "\\line ";
    else if (u == '\t')
        sOut += "\\tab ";
    else if (u < 0x20 || u == 0x7F)
    {
        // Readers drop raw control characters; the hex escape keeps them.
        std::snprintf(sBuf, sizeof sBuf, "\\'%02x", static_cast<unsigned>(u));
        sOut += sBuf;
    }
    else if (u < 128)
        sOut += static_cast<char>(u);
    else if (u <= 0xFFFF)
    {
        std::snprintf(sBuf, sizeof sBuf, "\\u%d ?", static_cast<int>(static_cast<int16_t>(u)));
        sOut += sBuf;
    }
    else
    {
        // The escape holds 16 bits: a reader joins the surrogate pair. A
        // value beyond the last code point becomes the replacement
        // character.
        if (u > 0x10FFFF)
        {
            // The replacement character fits in 16 bits, so this call goes one level deep and no
            // further.
            RTFEscapeChar(sOut, static_cast<wchar_t>(0xFFFD));
            return;
        }
        const uint32_t v = u - 0x10000;
        const uint32_t uHigh = 0xD800 + (v >> 10);
        const uint32_t uLow = 0xDC00 + (v & 0x3FF);
        std::snprintf(sBuf, sizeof sBuf, "\\u%d ?\\u%d ?", static_cast<int>(static_cast<int16_t>(uHigh)),
                      static_cast<int>(static_cast<int16_t>(uLow)));
        sOut += sBuf;
    }
}

namespace
{
// A carriage return right before a line feed is the first half of one line
// break, which the line feed writes.
bool tIsFirstHalfOfBreak(const wchar_t* p, const wchar_t* pEnd) { return *p == L'\r' && p + 1 < pEnd && p[1] == L'\n'; }
}

// Walks the text once, sending plain characters through RTFEscapeChar and percent codes through
// toggle. The braces it adds are balanced in every result, so the text can be put inside any open
// group; for the same reason a run does not carry over from one call to the next.
std::string RTFTranslateMarkup(const wchar_t* sText, unsigned int nLength, bool bItalicContext, bool bBoldContext)
{
    std::string s;
    if (!sText || !nLength || !*sText)
        return s;
    // The toggled runs, each opened on first use and closed on the next.
    enum
    {
        RUN_BOLD_REL,
        RUN_BOLD,
        RUN_ITALIC_REL,
        RUN_ITALIC,
        RUN_UNDERLINE,
        RUN_STRIKE,
        RUN_SUPER,
        RUN_SUB,
        RUN_SCAPS
    };
    // Open runs, innermost last. A run closed while later ones are open
    // closes them first and opens them again after it, so that each group
    // ends the run it began.
    std::vector<std::pair<int, const char*>> aOpen;
    // Example: %Ba%Ic%Bd opens bold, writes a, opens italic and writes c. The second %B finds bold
    // at index 0 of two open runs, so it writes two closing braces and opens italic again, which
    // gives {\b a{\i c}}{\i d} once the end of the text closes italic.
    auto toggle = [&](int nRun, const char* sOpening) {
        size_t nAt = 0;
        while (nAt < aOpen.size() && aOpen[nAt].first != nRun)
            ++nAt;
        if (nAt == aOpen.size())
        {
            s += sOpening;
            // Only the pointer is stored, which is enough because every caller passes a string
            // literal. Keeping the opening text also makes a reopened run start with the words it
            // had the first time.
            aOpen.emplace_back(nRun, sOpening);
            return;
        }
        // One brace for the run itself and one for each run opened inside it. The inner ones are
        // written again below, in their old order, before the entry is erased.
        s.append(aOpen.size() - nAt, '}');
        for (size_t k = nAt + 1; k < aOpen.size(); ++k)
            s += aOpen[k].second;
        aOpen.erase(aOpen.begin() + static_cast<std::ptrdiff_t>(nAt));
    };
    s.reserve(nLength + 8);
    for (unsigned int i = 0; i < nLength && sText[i]; ++i)
    {
        const wchar_t c = sText[i];
        if (c != L'%')
        {
            // The look-ahead stops at nLength, so the character behind the given piece of text is
            // not read.
            if (!tIsFirstHalfOfBreak(sText + i, sText + nLength))
                RTFEscapeChar(s, c);
            continue;
        }
        // A percent sign with nothing behind it has no code to select, so it is kept as text.
        if (i + 1 >= nLength || !sText[i + 1])
        {
            s += '%';
            continue;
        }
        // Steps over the code letter, so that the loop does not write it as text as well.
        const wchar_t cCode = sText[++i];
        switch (cCode)
        {
        case L'%':
            s += '%';
            break;
        case L'B':
            toggle(RUN_BOLD, "{\\b ");
            break;
        case L'I':
            toggle(RUN_ITALIC, "{\\i ");
            break;
        case L'b':
            // The relative code switches against the surrounding text: in a bold context %b writes
            // \b0 and the run stands out by being light, elsewhere it writes \b. It is a run of
            // its own, so %B does not close what %b opened.
            toggle(RUN_BOLD_REL, bBoldContext ? "{\\b0 " : "{\\b ");
            break;
        case L'i':
            toggle(RUN_ITALIC_REL, bItalicContext ? "{\\i0 " : "{\\i ");
            break;
        case L'u':
            toggle(RUN_UNDERLINE, "{\\ul ");
            break;
        case L'k':
            toggle(RUN_STRIKE, "{\\strike ");
            break;
        case L'r':
            toggle(RUN_SUPER, "{\\super ");
            break;
        case L'l':
            toggle(RUN_SUB, "{\\sub ");
            break;
        case L's':
            toggle(RUN_SCAPS, "{\\scaps ");
            break;
        case L'n':
            s += "\\line ";
            break;
        // An unknown code is not markup, so both characters are kept. The second may be a brace or
        // a backslash and therefore needs the escape: %{ becomes %\{.
        default:
            s += '%';
            RTFEscapeChar(s, cCode);
            break;
        }
    }
    // Closes the runs that the text left open; without this the group around the text would not
    // end where its writer closes it.
    s.append(aOpen.size(), '}');
    return s;
}

std::string RTFTranslateMarkup(const wchar_t* sText, bool bItalicContext, bool bBoldContext)
{
    if (!sText)
        return std::string();
    return RTFTranslateMarkup(sText, static_cast<unsigned int>(std::wcslen(sText)), bItalicContext, bBoldContext);
}

// The generator -------------------------------------------------------------

namespace
{
std::string tNarrow(const std::wstring& s)
{
    // Opening codes and stylesheet entries are ASCII: names are escaped.
    std::string sOut;
    sOut.reserve(s.size());
    // The cast keeps the low byte only, so text with characters outside ASCII has to be turned
    // into escapes before it comes here.
    for (wchar_t c : s)
        sOut += static_cast<char>(c);
    return sOut;
}

// Makes one wide character per byte, because the style tables hold wide strings. It suits ASCII
// only and does not decode UTF-8.
std::wstring tWiden(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Escapes without looking for markup, so a percent sign in a name stays a percent sign, where
// RTFTranslateMarkup would read it as the start of a code. Null gives an empty string.
std::string tEscaped(const wchar_t* sText)
{
    std::string s;
    if (!sText)
        return s;
    const wchar_t* const pEnd = sText + std::wcslen(sText);
    for (const wchar_t* p = sText; p < pEnd; ++p)
        if (!tIsFirstHalfOfBreak(p, pEnd))
            RTFEscapeChar(s, *p);
    return s;
}

// The formatting word of a switch: on, off, or relative to the enclosing
// state (on an empty stack the enclosing text is plain).
void tAppendSwitch(std::string& s, int nSwitch, const std::vector<bool>& abState, const char* sOn, const char* sOff)
{
    if (nSwitch == STYLE_OFF)
        s += sOff;
    else if (nSwitch == STYLE_ON)
        s += sOn;
    else if (nSwitch == STYLE_INVERT && (abState.empty() || !abState.back()))
        s += sOff;
}
}

// Arial has to stay at index 0: the header names font 0 as the document default and uses it for
// the Normal style.
tcRTFGenerator::tcRTFGenerator() : m_asFonts{L"Arial"} {}

tcRTFGenerator::~tcRTFGenerator() = default;

void tcRTFGenerator::Write(const std::string& s)
{
    // Without a stream the output is dropped, while the callers still fill their tables.
    if (m_pStream && !s.empty())
        m_pStream->Write(s.data(), s.size());
}

void tcRTFGenerator::Write(const char* s)
{
    if (m_pStream && s && *s)
        m_pStream->Write(s, std::strlen(s));
}

bool tcRTFGenerator::RequiresPostWriteHeader() { return true; }

void tcRTFGenerator::WriteHeader(bool)
{
    // 499 before the first style; a second pass over the same tables must
    // not give out numbers that are taken.
    m_nNextStyle = 499 + static_cast<int>(m_asStyleOpen.size());
    // Without a document or a style set nothing is registered here, and the numbers are given out
    // as AddRTFStyle meets the styles.
    tcStyles* pStyles = m_pDoc ? m_pDoc->GetCurrentStyles() : nullptr;
    if (!pStyles)
        return;
    for (unsigned i = 0; i < pStyles->GetNumStyles(); ++i)
        IndexStyle(pStyles->GetStyle(i));
}

void tcRTFGenerator::PostWriteHeader(bool)
{
    if (!m_pStream)
        return;
    // The header has to stand before the body. On a stream that cannot seek it is written at the
    // current position, so such a stream has to be at its start already.
    if (m_pStream->IsSeekable())
        m_pStream->SeekO(0, wxFromStart);
    std::string s = "{\\rtf1\\ansi\\ansicpg1252\\uc1 \\deff0\n\n";
    s += "{\\fonttbl\n";
    for (size_t i = 0; i < m_asFonts.size(); ++i)
        s += tStrFormat8("{\\f%d ", static_cast<int>(i)) + RTFTranslateMarkup(m_asFonts[i].c_str(), false, false) +
             ";}\n";
    s += "}\n";
    if (m_Options.bColours)
    {
        // The semicolon right after the keyword ends an empty entry 0, the reader's automatic
        // colour. The first stored colour thus becomes number 1, which is what ColourNumber
        // returns for index 0.
        s += "{\\colortbl;";
        for (const std::wstring& sColour : m_asColours)
        {
            const tsRGB colour = tHexToRGB(tNarrow(sColour));
            s += tStrFormat8("\\red%d\\green%d\\blue%d;\n", colour.uRed, colour.uGreen, colour.uBlue);
        }
        s += "}";
    }
    // The code page has no room for every character of a name; escapes
    // read the same in any reader.
    const std::string sApp = tEscaped(tcApp::GetAppName());
    s += "{\\info{\\title " + sApp + " output}{\\author " + sApp + "}}\n";
    // Style 0, which the generated styles do not touch, as their numbers start at 500. \fs counts
    // half-points, so 24 is 12 points; \sa and \sb count twentieths of a point, so 60 is 3 points.
    s += "{\\stylesheet\n{\\sa60\\sb60\\ql \\f0\\fs24 \\snext0 Normal;}\n";
    for (const std::wstring& sEntry : m_asStyleSheet)
        s += tNarrow(sEntry);
    s += "}\n";
    s += "\\lnbrkrule\n";
    tcElement* pElement = nullptr;
    if (m_Options.bRunningHeader && m_Options.nRunningHeaderElementID != 0 && m_pDoc && m_pDoc->GetDTD())
        pElement = m_pDoc->GetDTD()->GetElementByID(static_cast<unsigned>(m_Options.nRunningHeaderElementID));
    if (pElement)
    {
        // The name has to be put together as in StyleName, because STYLEREF finds its text by the
        // style's name in the stylesheet. An element Lemma with an attribute Sign gives
        // Lemma__Sign in both places.
        std::wstring sName = pElement->GetName() ? pElement->GetName() : L"";
        if (m_Options.nRunningHeaderAttributeID != 0)
            if (tcAttribute* pAttr =
                    pElement->FindAttributeByID(static_cast<unsigned>(m_Options.nRunningHeaderAttributeID)))
                sName += std::wstring(L"__") + pAttr->GetName();
        const std::string sRef = RTFTranslateMarkup(sName.c_str(), false, false);
        // Left and right pages get the same line. The first field shows the first text in that
        // style on the page; the second, moved to the right by the tab stop at 9400 twips, has the
        // \l switch, which searches from the bottom of the page and so shows the last one. The
        // backslash of that switch is doubled because it stands inside RTF text.
        for (const char* sWord : {"headerl", "headerr"})
        {
            std::string sLine = tStrFormat8("{\\%s \\pard\\plain \\tqr\\tx9400 {\\field{\\*\\fldinst STYLEREF \"%s\"}}"
                                            "\\tab {\\field{\\*\\fldinst STYLEREF \"%s\"\\\\l}}\\par}",
                                            sWord, sRef.c_str(), sRef.c_str());
            // The line is cut where a buffer of 4,096 bytes ends.
            if (sLine.size() > 4095)
                sLine.resize(4095);
            s += sLine + "\n";
        }
    }
    Write(s);
}

void tcRTFGenerator::WriteFooter() { Write("}\n"); }

void tcRTFGenerator::WriteStr(const wchar_t* sText, unsigned int uLength)
{
    // An empty stack stands for plain text, so a relative code there switches the formatting on.
    const bool bItalic = !m_abItalic.empty() && m_abItalic.back();
    const bool bBold = !m_abBold.empty() && m_abBold.back();
    Write(RTFTranslateMarkup(sText, uLength, bItalic, bBold));
}

void tcRTFGenerator::BeginSection(const char* sWord)
{
    // No space follows the word, so the caller has to write a delimiter or another control word
    // before any text; letters written directly would be read as part of the word. EndSection
    // closes the group.
    Write("{\\");
    Write(sWord);
}

void tcRTFGenerator::EndSection() { Write("}"); }

// Tables ----------------------------------------------------------------------

void tcRTFGenerator::IndexFont(const tcStyle* pStyle)
{
    if (!pStyle || pStyle->sFont.empty())
        return;
    // Names are compared exactly, so two spellings that differ in case get two font numbers.
    for (const std::wstring& sFont : m_asFonts)
        if (sFont == pStyle->sFont)
            return;
    m_asFonts.push_back(pStyle->sFont);
}

int tcRTFGenerator::GetFontIndex(const wxString& sName) const
{
    const std::wstring s = sName.ToStdWstring();
    for (size_t i = 0; i < m_asFonts.size(); ++i)
        if (m_asFonts[i] == s)
            return static_cast<int>(i);
    // AddRTFStyle calls IndexFont before GetStyleFormat, so that this value does not end up in an
    // \f control word.
    return -1;
}

void tcRTFGenerator::IndexColour(const tcStyle* pStyle)
{
    if (!pStyle)
        return;
    // The look-up runs again for each field, so a colour that a style uses for both text and
    // border is stored once. New colours go to the end only, which keeps numbers already written
    // into the body valid.
    for (const std::wstring* pColour : {&pStyle->sColourF, &pStyle->sColourB, &pStyle->BorderB.m_sColour,
                                        &pStyle->BorderL.m_sColour, &pStyle->BorderR.m_sColour,
                                        &pStyle->BorderT.m_sColour})
        if (!pColour->empty() && ColourNumber(*pColour) == 0)
            m_asColours.push_back(*pColour);
}

int tcRTFGenerator::ColourNumber(const std::wstring& sColour) const
{
    // The strings are compared as they are, so FF0000 and ff0000 count as two colours.
    for (size_t i = 0; i < m_asColours.size(); ++i)
        if (m_asColours[i] == sColour)
            return static_cast<int>(i) + 1;
    return 0;
}

std::wstring tcRTFGenerator::StyleName(tcElement* pElement, tcAttribute* pAttr)
{
    // Styles without an element all share this name and therefore, unless a Lua modifier tells
    // them apart, one RTF style.
    if (!pElement)
        return L"stylenoelement";
    std::wstring s = pElement->GetName() ? pElement->GetName() : L"";
    if (pAttr)
    {
        s += L"__";
        if (pAttr->GetName())
            s += pAttr->GetName();
    }
    return s;
}

// Finds a number in three steps: by element and attribute for a style without a Lua modifier, then
// by name, and last, for a modified style, by comparing formatting words. A new style is made only
// when none of these gives a number.
int tcRTFGenerator::AddRTFStyle(const tcStyle* pStyle, tcElement* pElement, tcAttribute* pAttr)
{
    // Nothing is created for a null style; the number last given out is returned.
    if (!pStyle)
        return m_nNextStyle;
    const bool bLua = !pStyle->m_sLuaModifier.empty();
    const std::pair<const tcElement*, const tcAttribute*> key(pElement, pAttr);
    if (!bLua)
    {
        // The cached number is returned without looking at the formatting, so a later change to an
        // unmodified style does not give it a new RTF style.
        auto it = m_mapPlainStyleNumbers.find(key);
        if (it != m_mapPlainStyleNumbers.end())
            return it->second;
    }
    const std::wstring sName = StyleName(pElement, pAttr);
    auto it = m_mapStyleNumbers.find(sName);
    if (it == m_mapStyleNumbers.end())
    {
        // The font and the colours go into their tables first, because GetStyleFormat writes their
        // numbers. AddNewRTFStyle then raises m_nNextStyle, so the member holds the new number
        // afterwards.
        IndexFont(pStyle);
        if (m_Options.bColours)
            IndexColour(pStyle);
        AddNewRTFStyle(pStyle, GetStyleFormat(pStyle), sName);
        if (!bLua)
            m_mapPlainStyleNumbers[key] = m_nNextStyle;
        return m_nNextStyle;
    }
    if (!bLua)
    {
        // The name was already taken, for instance by another element of the same name. That style
        // is shared, and the pair is remembered so that the name is not built again.
        m_mapPlainStyleNumbers[key] = it->second;
        return it->second;
    }
    // A modifier may have changed the formatting since the style was made:
    // each distinct formatting has its own style.
    IndexFont(pStyle);
    if (m_Options.bColours)
        IndexColour(pStyle);
    const std::string sFormat = GetStyleFormat(pStyle);
    const std::wstring sFormatW = tWiden(sFormat);
    std::wstring sCandidate = sName;
    // For a name Sense the candidates are Sense, Sense_lua_1, Sense_lua_2 and so on. The loop
    // stops at the first one with the same formatting, which is reused, or at the first free name,
    // which is created. It ends because the map holds a finite number of names.
    for (int n = 1;; ++n)
    {
        auto itCandidate = m_mapStyleNumbers.find(sCandidate);
        if (itCandidate == m_mapStyleNumbers.end())
        {
            AddNewRTFStyle(pStyle, sFormat, sCandidate);
            return m_nNextStyle;
        }
        // Numbers start at 500 and the three style vectors grow together, so style 503 has its
        // formatting words at index 3.
        const size_t nIndex = static_cast<size_t>(itCandidate->second - 500);
        if (nIndex < m_asStyleFormat.size() && m_asStyleFormat[nIndex] == sFormatW)
            return itCandidate->second;
        sCandidate = tStrFormat(L"%s_lua_%d", sName.c_str(), n);
    }
}

int tcRTFGenerator::IndexStyle(const tcStyle* pStyle)
{
    if (!pStyle)
        return AddRTFStyle(pStyle, nullptr, nullptr) - 500;
    // The type decides the cast: just these two kinds are read for an element, and any other style
    // is registered without one. Taking off 500 turns the number into the index used by the style
    // vectors.
    if (pStyle->GetType() == STYLE_ELEMENT)
        return AddRTFStyle(pStyle, static_cast<const tcStyleElement*>(pStyle)->pElement, nullptr) - 500;
    if (pStyle->GetType() == STYLE_ATTRIBUTE)
    {
        const auto* pAttrStyle = static_cast<const tcStyleAttribute*>(pStyle);
        return AddRTFStyle(pStyle, pAttrStyle->pElement, pAttrStyle->pAttribute) - 500;
    }
    return AddRTFStyle(pStyle, nullptr, nullptr) - 500;
}

std::string tcRTFGenerator::GetStyleFormat(const tcStyle* pStyle)
{
    std::string s;
    if (!pStyle)
        return s;
    // The font must already be in the table, see AddRTFStyle.
    if (!pStyle->sFont.empty())
        s += tStrFormat8("\\f%d", GetFontIndex(wxString(pStyle->sFont)));
    // RTF counts font sizes in half-points. A size of 10.5 with a scale of 1.2 gives 25.2, which
    // is cut to \fs25.
    if (pStyle->fSize > 0)
        s += tStrFormat8("\\fs%d", static_cast<int>(pStyle->fSize * 2 * m_Options.fFontScale));
    // Bold and italic get the stacks of open styles because their relative setting depends on the
    // surrounding text, so one style can give different words at different places in the body. The
    // switches below know on and off only.
    tAppendSwitch(s, pStyle->nB, m_abBold, "\\b", "\\b0");
    tAppendSwitch(s, pStyle->nI, m_abItalic, "\\i", "\\i0");
    if (pStyle->nU == STYLE_ON)
        s += "\\ul";
    else if (pStyle->nU == STYLE_OFF)
        s += "\\ul0";
    if (pStyle->nSup == STYLE_ON)
        s += "\\super";
    if (pStyle->nSub == STYLE_ON)
        s += "\\sub";
    if (pStyle->nSC == STYLE_ON)
        s += "\\scaps";
    else if (pStyle->nSC == STYLE_OFF)
        s += "\\scaps0";
    if (pStyle->nC == STYLE_ON)
        s += "\\caps";
    else if (pStyle->nC == STYLE_OFF)
        s += "\\caps0";
    if (m_Options.bColours)
    {
        // Colour number 0 means that the colour is not in the table; no word is written then, and
        // the surrounding colour stays.
        if (!pStyle->sColourF.empty())
            if (const int n = ColourNumber(pStyle->sColourF))
                s += tStrFormat8("\\cf%d", n);
        // A paragraph's background goes with the paragraph.
        if (!pStyle->bParagraph && !pStyle->sColourB.empty())
            if (const int n = ColourNumber(pStyle->sColourB))
                s += tStrFormat8("\\chcbpat%d", n);
    }
    return s;
}

// Raises the number first and then adds one entry to each of the three vectors. These pushes have
// to stay together, since a style's number minus 500 is its index in all of them.
void tcRTFGenerator::AddNewRTFStyle(const tcStyle* pStyle, const std::string& sFormat, wxString sName)
{
    const int n = ++m_nNextStyle;
    // The paragraph kind needs both the option and a style that is a paragraph; in all other cases
    // a character style is written.
    const char* sKind = m_Options.bGenerateParagraphStyles && pStyle && pStyle->bParagraph ? "s" : "cs";
    // Names come from the schema: escaped so that a brace or a character
    // outside the code page cannot break the stylesheet.
    const std::string sEscapedName = tEscaped(sName.wc_str());
    std::string sOpen, sEntry;
    if (!sFormat.empty())
    {
        // For number 503, format \fs24\b and name Sense the opening text is {\cs503\fs24\b with a
        // space after it, and the entry is {\*\cs503 \additive \fs24\b Sense;}. The formatting
        // stands in both because RTF readers format text by the words in front of it and not by
        // the style number alone. The last space keeps the text that follows apart from the
        // control word.
        sOpen = tStrFormat8("{\\%s%d%s ", sKind, n, sFormat.c_str());
        sEntry = tStrFormat8("{\\*\\%s%d \\additive %s %s;}\n", sKind, n, sFormat.c_str(), sEscapedName.c_str());
    }
    else
    {
        sOpen = tStrFormat8("{\\%s%d ", sKind, n);
        sEntry = tStrFormat8("{\\*\\%s%d \\additive %s;}\n", sKind, n, sEscapedName.c_str());
    }
    m_asStyleOpen.push_back(tWiden(sOpen));
    m_asStyleSheet.push_back(tWiden(sEntry));
    m_asStyleFormat.push_back(tWiden(sFormat));
    // The key is the name before escaping, since AddRTFStyle looks it up in that form.
    m_mapStyleNumbers[sName.ToStdWstring()] = n;
}
