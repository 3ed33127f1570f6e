// The Rich Text Format output generator: RTF 1 in code page 1252 with
// Unicode escapes, its options record, its font, colour and style tables,
// the header written after the body, and the translation of text and inline
// field markup into RTF.
#pragma once

#include "export/vkOutputGenerator.h"

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class tcAttribute;
class tcBorder;
class tcElement;
class tcProperties;

// tsRTFOptions is what the program's RTF option page chose; the export
// procedure completes it from the settings and hands it to each generator.
struct tsRTFOptions
{
    // Running page headers showing the headword style.
    bool bRunningHeader = false;
    // The colour table and every colour control word; without it no colour
    // is written anywhere.
    bool bColours = false;
    // The export procedure opens each written file afterwards.
    bool bOpenFile = false;
    // The export procedure writes one file per initial letter.
    bool bSplitAlphabet = false;
    // Element and attribute of the running-header style; element 0 disables
    // running headers, attribute 0 means the element's own style.
    int nRunningHeaderElementID = 0;
    int nRunningHeaderAttributeID = 0;
    // Factor applied to every font size.
    float fFontScale = 1.0f;
    // Consecutive paragraphs with equal borders share one border box.
    bool bGroupConsecutiveParagraphBorders = false;
    // Direction markers in character styles opened inside right-to-left
    // (or left-to-right) text, or the formatting stated for both directions.
    bool bRTLMarkersAtCharStyles = false;
    bool bLTRMarkersAtCharStyles = false;
    bool bBothDirectionMarkersWithCharStyles = false;
    // A zero-width non-joiner after a right-to-left run.
    bool bZeroWidthNonJoiner = true;
    // Paragraph styles become RTF paragraph styles instead of character
    // styles.
    bool bGenerateParagraphStyles = false;
    // Character formatting is reset when a right-to-left run opens.
    bool bPlainWithDirectionTag = false;
    // Where the export procedure reads its options from (not owned); the
    // generator does not use it.
    tcProperties* pSettings = nullptr;
};

// tcRTFGenerator writes one RTF file. It learns styles, fonts and colours
// while the body is written, so its header (font table, colour table,
// stylesheet, running headers) is written after the body and put before it
// by the exporter. A generator writes one output file.
class tcRTFGenerator : public tcOutputGenerator
{
public:
    // Default options, font table {"Arial"}, no styles or colours.
    tcRTFGenerator();
    ~tcRTFGenerator() override;

    void SetRTFOptions(const tsRTFOptions& options) { m_Options = options; }

    // --- Header and tables (export/vkRTFGenerator.cpp) ---
    bool RequiresPostWriteHeader() override;
    // Writes nothing: fixes the style numbers by registering the styles of
    // the document's current style set, in stored order, from 500.
    void WriteHeader(bool bRightToLeft) override;
    // The whole header, at the start of the (final) stream.
    void PostWriteHeader(bool bRightToLeft) override;
    // Closes the group the header opened.
    void WriteFooter() override;
    // The first uLength characters (up to a NUL), markup translated in the
    // bold and italic context of the innermost open style.
    void WriteStr(const wchar_t* sText, unsigned int uLength) override;

    // "{\" and the control word; "}".
    void BeginSection(const char* sWord);
    void EndSection();
    // Appends the style's font to the font table when it is new.
    void IndexFont(const tcStyle* pStyle);
    // The font's number, -1 when it is not in the table.
    int GetFontIndex(const wxString& sName) const;
    // Appends the style's colours (text, background, borders bottom, left,
    // right, top) that are new to the colour table.
    void IndexColour(const tcStyle* pStyle);
    // The RTF style number (500 and up) of the style under the name that
    // the element and attribute give, created when needed; a style with a
    // Lua modifier gets a further "_lua_<n>" style for each new formatting.
    int AddRTFStyle(const tcStyle* pStyle, tcElement* pElement, tcAttribute* pAttr);
    // AddRTFStyle with the style's own element (and attribute), minus 500.
    int IndexStyle(const tcStyle* pStyle);
    // The style's formatting control words, in the state of the open styles.
    std::string GetStyleFormat(const tcStyle* pStyle);
    // Creates one RTF style with its opening code and stylesheet entry.
    void AddNewRTFStyle(const tcStyle* pStyle, const std::string& sFormat, wxString sName);

    // --- Body formatting (export/vkRTFBody.cpp) ---
    void ParagraphB(const tcStyle* pStyle, int nDirection) override;
    void ParagraphE(const tcStyle* pStyle) override;
    void BeginStyle(const tcStyle* pStyle, bool bFlag) override;
    void EndStyle(const tcStyle* pStyle, bool bFlag) override;
    void BeginRTL() override;
    void EndRTL() override;
    void BeginLTR() override;
    void EndLTR() override;
    // Links are written as plain text.
    void WriteHyperlinkB(const wchar_t* sURL, bool bUnderline) override;
    void WriteHyperlink(const wchar_t* sText) override;
    void WriteHyperlinkE(const wchar_t* sURL) override;
    // A linked (not embedded) picture field.
    void WriteImageFile(const wchar_t* sFile) override;
    void TableB(const tcStyle* pStyle, unsigned int uColumns) override;
    void RowB(const tcStyle* pStyle, unsigned int uColumns) override;
    void ColB(const tcStyle* pStyle, unsigned int uColSpan, unsigned int uRowSpan) override;
    void ColE(const tcStyle* pStyle) override;
    void RowE(const tcStyle* pStyle) override;
    void TableE(const tcStyle* pStyle) override;
    // Appends the control words of one border; sName is the border's word
    // without backslash ("brdrt", "brdrb", "brdrl", "brdrr", "chbrdr").
    virtual void BorderStyle(std::string& sOut, const tcBorder& border, const std::string& sName);

    // The last style number given out (499 before the first).
    int m_nNextStyle = 499;
    // Per RTF style, by number - 500: the text that opens a group in it,
    // its stylesheet entry and its formatting words.
    std::vector<std::wstring> m_asStyleOpen;
    std::vector<std::wstring> m_asStyleSheet;
    std::vector<std::wstring> m_asStyleFormat;
    std::map<std::wstring, int> m_mapStyleNumbers;
    // The font table; the index is the RTF font number.
    std::vector<std::wstring> m_asFonts;
    tsRTFOptions m_Options;
    // The colour table (RRGGBB) in first-use order; colour number =
    // index + 1.
    std::vector<std::wstring> m_asColours;

protected:
    // Writes ASCII or UTF-8 bytes to the current stream.
    void Write(const std::string& s);
    void Write(const char* s);
    // The colour's number, 0 when it is not in the table.
    int ColourNumber(const std::wstring& sColour) const;
    // The four paragraph borders (top, bottom, right, left).
    std::string ParagraphBorders(const tcStyle* pStyle);

private:
    // The RTF style name of a style written for the element (and
    // attribute).
    static std::wstring StyleName(tcElement* pElement, tcAttribute* pAttr);
    // Style numbers of styles without a Lua modifier by element and
    // attribute: their number depends on the name alone, which those two
    // fix, so the name need not be built for every use.
    std::map<std::pair<const tcElement*, const tcAttribute*>, int> m_mapPlainStyleNumbers;
};

// Appends one UTF-32 character as RTF: "{", "}" and the backslash escaped,
// a line feed or carriage return as "\line ", a tab as "\tab ", any other
// control character as "\'hh" (readers skip raw control characters), other
// ASCII as it is, characters up to U+FFFF as "\u<signed 16-bit> ?",
// characters above as the two escapes of their UTF-16 surrogate pair.
void RTFEscapeChar(std::string& sOut, wchar_t c);
// The text (its first nLength characters, up to a NUL) as RTF with the
// inline field markup ("%b", "%i", "%n", ...) translated and each line
// break (LF, CR LF or a lone CR) written as one "\line "; bItalicContext
// and bBoldContext tell whether the enclosing text is italic or bold, which
// "%i" and "%b" switch relative to.
std::string RTFTranslateMarkup(const wchar_t* sText, unsigned int nLength, bool bItalicContext, bool bBoldContext);
// The same for a whole zero-terminated text.
std::string RTFTranslateMarkup(const wchar_t* sText, bool bItalicContext, bool bBoldContext);
