// The RTF generator's body formatting: paragraphs, character-style groups,
// borders, direction runs, tables, pictures and links.
#include "export/vkRTFGenerator.h"

#include "foundation/vkHelpers.h"
#include "model/vkStyle.h"

#include <cwchar>

namespace
{
// RTF words of the border styles, by style value.
const char* tBorderWord(int nStyle)
{
    switch (nStyle)
    {
    case BORDER_DOTTED:
        return "\\brdrdot";
    case BORDER_DASHED:
        return "\\brdrdash";
    case BORDER_SOLID:
        return "\\brdrs";
    case BORDER_DOUBLE:
        return "\\brdrdb";
    case BORDER_GROOVE:
        return "\\brdrwavy";
    case BORDER_RIDGE:
        return "\\brdrwavydb";
    case BORDER_INSET:
    case BORDER_OUTSET: // RTF has no outset border
        return "\\brdrinset";
    default:
        return "none";
    }
}

const char* tAlignmentWord(int nAlignment)
{
    switch (nAlignment)
    {
    case ALIGN_CENTER:
        return "qc";
    case ALIGN_RIGHT:
        return "qr";
    case ALIGN_JUSTIFY:
        return "qj";
    default:
        return "ql";
    }
}
}

void tcRTFGenerator::BorderStyle(std::string& sOut, const tcBorder& border, const std::string& sName)
{
    const int nStyle = border.GetBorderStyle();
    if (nStyle == BORDER_NONE || nStyle == BORDER_HIDDEN)
        return;
    std::string sColour;
    if (m_Options.bColours && !border.m_sColour.empty())
    {
        // A colour first met here (its style was not registered before its
        // first paragraph) joins the table, which is written after the body.
        int n = ColourNumber(border.m_sColour);
        if (!n)
        {
            m_asColours.push_back(border.m_sColour);
            n = static_cast<int>(m_asColours.size());
        }
        sColour = tStrFormat8("\\brdrcf%d", n);
    }
    float fWidth = border.GetWidth();
    // "\brdrw" allows at most 75; "\brdrth" doubles the drawn width.
    const char* sThick = "";
    if (fWidth > 75)
    {
        sThick = "\\brdrth";
        fWidth /= 2;
    }
    const char* sWord = tBorderWord(nStyle);
    const int nWidth = static_cast<int>(fWidth);
    const int nPadding = static_cast<int>(border.GetPadding());
    if (sName == "chbrdr")
        sOut += tStrFormat8("\\chbrdr%s\\brdrw%d%s%s", sWord, nWidth, sThick, sColour.c_str());
    else if (m_Options.bGroupConsecutiveParagraphBorders)
        sOut += tStrFormat8("\\%s%s\\brsp%d\\brdrw%d%s%s", sName.c_str(), sWord, nPadding, nWidth, sThick,
                            sColour.c_str());
    else
        // "\brdrbtw" draws the border between consecutive paragraphs with
        // equal borders instead of one box around them.
        sOut += tStrFormat8("\\%s\\brdrbtw%s\\brsp%d\\brdrw%d%s%s", sName.c_str(), sWord, nPadding, nWidth, sThick,
                            sColour.c_str());
}

std::string tcRTFGenerator::ParagraphBorders(const tcStyle* pStyle)
{
    std::string s;
    BorderStyle(s, pStyle->BorderT, "brdrt");
    BorderStyle(s, pStyle->BorderB, "brdrb");
    BorderStyle(s, pStyle->BorderR, "brdrr");
    BorderStyle(s, pStyle->BorderL, "brdrl");
    return s;
}

void tcRTFGenerator::ParagraphB(const tcStyle* pStyle, int nDirection)
{
    tcOutputGenerator::ParagraphB(pStyle, nDirection);
    if (!pStyle || !pStyle->bParagraph)
        return;
    Write("\n");
    const std::string sBorders = ParagraphBorders(pStyle);
    std::string sBackground;
    if (m_Options.bColours && !pStyle->sColourB.empty())
        if (const int n = ColourNumber(pStyle->sColourB))
            sBackground = tStrFormat8("\\cbpat%d", n);
    std::string sStyleWord;
    if (m_Options.bGenerateParagraphStyles)
        sStyleWord = tStrFormat8(" \\s%d", IndexStyle(pStyle) + 500);
    Write(tStrFormat8("\\par\\pard\\plain%s\\sb%d\\sa%d\\%s\\pnhang\\li%d\\fi%d\\ri%d%s", sStyleWord.c_str(),
                      static_cast<int>(pStyle->fSpaceA), static_cast<int>(pStyle->fSpaceB),
                      tAlignmentWord(pStyle->eAlignment), static_cast<int>(pStyle->fIndentL + m_fNestedIndent),
                      static_cast<int>(pStyle->fIndent), static_cast<int>(pStyle->fIndentR), sBackground.c_str()));
    if (nDirection == 0 && m_anDirection.empty() && m_bRTLArticle)
        nDirection = -1;
    if (nDirection < 0)
    {
        Write("\\rtlpar");
        m_anDirection.push_back(-1);
    }
    else if (nDirection > 0)
        m_anDirection.push_back(1);
    else
        // Inherited right to left gets no "\rtlpar" of its own.
        m_anDirection.push_back(m_anDirection.empty() ? 1 : m_anDirection.back());
    Write(sBorders);
    Write(" ");
}

void tcRTFGenerator::ParagraphE(const tcStyle* pStyle)
{
    tcOutputGenerator::ParagraphE(pStyle);
    if (!pStyle || !pStyle->bParagraph)
        return;
    if (!m_anDirection.empty())
        m_anDirection.pop_back();
    Write("\n");
}

void tcRTFGenerator::BeginStyle(const tcStyle* pStyle, bool bFlag)
{
    if (!pStyle)
        return;
    std::string sBorders;
    if (pStyle->bParagraph)
        sBorders = ParagraphBorders(pStyle);
    else
        BorderStyle(sBorders, pStyle->BorderL, "chbrdr");
    const int nIndex = IndexStyle(pStyle);
    std::wstring sOpen = nIndex >= 0 && static_cast<size_t>(nIndex) < m_asStyleOpen.size()
                             ? m_asStyleOpen[static_cast<size_t>(nIndex)]
                             : std::wstring(L"{");
    if (!m_anDirection.empty() && !sOpen.empty())
    {
        const int nTop = m_anDirection.back();
        const std::wstring sFirst = sOpen.substr(0, 1);
        const std::wstring sRest = sOpen.substr(1);
        if (m_Options.bBothDirectionMarkersWithCharStyles)
        {
            // The formatting for both directions, the current one last.
            if (nTop == 1)
                sOpen = sFirst + L"\\rtlch" + sRest + L"\\ltrch" + sRest;
            else if (nTop == -1)
                sOpen = sFirst + L"\\ltrch" + sRest + L"\\rtlch" + sRest;
        }
        else if (m_Options.bRTLMarkersAtCharStyles && nTop == -1)
            sOpen = sFirst + L"\\rtlch" + sRest;
        else if (m_Options.bLTRMarkersAtCharStyles && nTop == 1)
            sOpen = sFirst + L"\\ltrch" + sRest;
    }
    std::string s(sOpen.begin(), sOpen.end());
    if (!sBorders.empty())
        s += sBorders + " ";
    Write(s);
    tcOutputGenerator::BeginStyle(pStyle, bFlag);
}

void tcRTFGenerator::EndStyle(const tcStyle* pStyle, bool bFlag)
{
    if (!m_apStyles.empty() && m_apStyles.back() == pStyle)
    {
        tcOutputGenerator::EndStyle(pStyle, bFlag);
        Write("}");
    }
    else if (pStyle && !m_bClosingStyles && pStyle->fIndentNested > 0)
        // A paragraph style whose group ParagraphB already closed gives
        // back its indent here.
        m_fNestedIndent -= pStyle->fIndentNested;
}

void tcRTFGenerator::BeginRTL()
{
    Write(m_Options.bPlainWithDirectionTag ? "{\\plain\\rtlch " : "{\\rtlch ");
    m_anDirection.push_back(-1);
}

void tcRTFGenerator::EndRTL()
{
    if (!m_anDirection.empty())
        m_anDirection.pop_back();
    Write("}");
    // Keeps a following left-to-right character from joining the run.
    if (m_Options.bZeroWidthNonJoiner && (m_anDirection.empty() || m_anDirection.back() != -1))
        Write("\\u8204 ?");
}

void tcRTFGenerator::BeginLTR() { m_anDirection.push_back(1); }

void tcRTFGenerator::EndLTR()
{
    if (!m_anDirection.empty())
        m_anDirection.pop_back();
}

void tcRTFGenerator::WriteHyperlinkB(const wchar_t*, bool) {}

void tcRTFGenerator::WriteHyperlink(const wchar_t* sText)
{
    if (sText)
        WriteStr(sText, static_cast<unsigned int>(std::wcslen(sText)));
}

void tcRTFGenerator::WriteHyperlinkE(const wchar_t*) {}

void tcRTFGenerator::WriteImageFile(const wchar_t* sFile)
{
    // A backslash is the field's switch character, so the path's own
    // backslashes are doubled for the field before the text is escaped for
    // RTF; characters outside the code page become Unicode escapes.
    std::string sPath;
    for (const wchar_t* p = sFile; p && *p; ++p)
    {
        if (*p == L'\\')
            RTFEscapeChar(sPath, L'\\');
        RTFEscapeChar(sPath, *p);
    }
    Write("{\\field{\\*\\fldinst {\\rtlch  INCLUDEPICTURE \"" + sPath + "\" \\\\* MERGEFORMAT \\\\d }}}");
}

void tcRTFGenerator::TableB(const tcStyle* pStyle, unsigned int uColumns)
{
    tcOutputGenerator::TableB(pStyle, uColumns);
    Write("{\\par");
}

void tcRTFGenerator::RowB(const tcStyle*, unsigned int uColumns)
{
    if (uColumns == 0)
        uColumns = m_anTableColumns.empty() ? 1 : m_anTableColumns.back();
    if (uColumns == 0)
        uColumns = 1;
    std::string s = "\\trowd\\trgaph90\n";
    // Equal widths over 8,633 twips, as cumulative right edges.
    const unsigned uWidth = 8633 / uColumns;
    for (unsigned i = 1; i <= uColumns; ++i)
        s += tStrFormat8("\\cellx%u", i * uWidth);
    s += "\n";
    Write(s);
}

void tcRTFGenerator::ColB(const tcStyle*, unsigned int, unsigned int) { Write("\\pard\\plain \\intbl "); }

void tcRTFGenerator::ColE(const tcStyle*) { Write("\\cell\n"); }

void tcRTFGenerator::RowE(const tcStyle*) { Write("\\row"); }

void tcRTFGenerator::TableE(const tcStyle* pStyle)
{
    Write("}");
    tcOutputGenerator::TableE(pStyle);
}
