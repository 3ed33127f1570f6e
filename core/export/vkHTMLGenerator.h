// The HTML output generator: turns the formatted exporter's calls into UTF-8
// HTML for the HTML export files, the live preview (which renders entries
// into memory for an HTML view) and generators that derive from it.
#pragma once

#include "export/vkOutputGenerator.h"

#include <wx/string.h>

#include <map>
#include <string>

class tcBorder;
class tcElement;
class tcProperties;
class tcStyles;

// tsHTMLOptions is the options record of HTML output, filled by the export
// dialog and the preview and handed to the generator and Export_HTML. It
// owns its strings and map, never the objects its pointers name.
struct tsHTMLOptions
{
    // 0 one file for the section (any value but 1 and 2), 1 one file per
    // initial letter, 2 one file per entry; links to entries follow it.
    int nOutputMode = 0;
    // The query that names an entry's file in mode 2; empty: the headword.
    std::wstring sFilenameQuery;
    // The HTML template framing each file; empty: the generator's own.
    wxString sTemplateFile;
    bool bUseStyleSheets = false;
    // Image paths are sImagePathOverride followed by the file name.
    bool bOverrideImagePath = false;
    wxString sImagePathOverride;
    // Legacy font tags in place of CSS spans for character styles.
    bool bUseFontTags = false;
    // Visible blanks, line breaks, paragraph ends and cell outlines.
    bool bShowWhitespace = false;
    bool bEditInPreview = false;
    // With bEditInPreview: start and end marker images around elements.
    bool bEditInPreviewShowEditTags = false;
    // A class attribute on every style span, also with inline styles.
    bool bAlwaysOutputClassNames = false;
    // The settings Export_HTML reads; null leaves the record as it is.
    tcProperties* pProperties = nullptr;
    // Elements shown collapsed under a clickable heading with that text.
    std::map<tcElement*, std::wstring> mapToggleHeadings;
    // The document's folder, base of a relative sound folder.
    std::wstring sDocumentFolder;
    std::wstring sSoundFolder;
    // Kept for the program; this generator does not use it.
    std::wstring sOverridePathImages;
    // Replaces the sound folder for audio sources when not empty.
    std::wstring sOverridePathSounds;
    bool bAudioTag = true;
    bool bAudioTagNoDownload = false;
    bool bAudioTagControls = true;
};

// Sounds may be written as audio elements (set by the program).
extern bool g_bNewHTMLAudioTags;
// When it points to 1, the zero-width spaces of visible whitespace stay
// zero-width spaces instead of becoming "<wbr>" (set by the program).
extern int* g_pnUseHtmlProviderTempWorkaround;

// Translates the inline field markup of a UTF-8 text that is already
// HTML-escaped ("%b", "%B", "%i", "%I", "%u", "%k", "%r", "%l", "%s", "%n",
// "%%"); runs left open are closed at the end. The contexts are the bold
// and italic state of the enclosing text.
std::string HTMLTranslateMarkup2(const char* sText, int nItalicContext, int nBoldContext, bool bShowWhitespace);

// tcHTMLGenerator writes HTML. m_bPreview, m_nStyleSheetMode and
// m_HTMLOptions are set by the caller before the output starts.
class tcHTMLGenerator : public tcOutputGenerator
{
public:
    tcHTMLGenerator();
    // Resets the export information's "type" and preview flag.
    ~tcHTMLGenerator() override;

    // Marks the export information: type "HTML", preview flag.
    void InitGenerator(wxOutputStream* pStream) override;
    void WriteHeader(bool bRightToLeft) override;
    void WriteFooter() override;
    void BeginRTL() override;
    void EndRTL() override;
    void BeginLTR() override;
    void EndLTR() override;
    void BeginHyperlinkAttr(tcNode* pNode, tcAttribute* pAttr, bool bFlag, const wchar_t* sText) override;
    void EndHyperlinkAttr(tcNode* pNode, tcAttribute* pAttr) override;
    void BeginHyperlink(tcEntry* pTarget, bool bUnderline, tcReferences* pRefs) override;
    void EndHyperlink() override;
    void WriteImageFile(const wchar_t* sFile) override;
    void WriteSoundFile(const wchar_t* sFile, const wchar_t* sLabel) override;
    void WriteVideoFile(const wchar_t* sFile) override;
    // In the preview only a lone iframe or video element with an http(s)
    // source is written as code; anything else there is shown as text.
    void WriteEmbedCode(const wchar_t* sCode) override;
    // In the preview only http, https, mailto, file and vantor addresses
    // become links; others are written as plain text.
    void WriteHyperlinkB(const wchar_t* sURL, bool bUnderline) override;
    void WriteHyperlink(const wchar_t* sText) override;
    void WriteHyperlinkE(const wchar_t* sURL) override;
    void WriteReferenceSeparator(const wxString& sSeparator) override;
    void WriteAnchorPoint(const wchar_t* sName) override;
    void ParagraphBegin(tcStyleElement* pStyle) override;
    void ParagraphEnd() override;
    void ParagraphB(const tcStyle* pStyle, int nDirection) override;
    void ParagraphE(const tcStyle* pStyle) override;
    void TableB(const tcStyle* pStyle, unsigned int uColumns) override;
    void RowB(const tcStyle* pStyle, unsigned int uColumns) override;
    void ColB(const tcStyle* pStyle, unsigned int uColSpan, unsigned int uRowSpan) override;
    void TableHeaderRowB() override;
    void TableHeading(const wxString& sHeading) override;
    void TableHeaderRowE() override;
    void ColE(const tcStyle* pStyle) override;
    void RowE(const tcStyle* pStyle) override;
    void TableE(const tcStyle* pStyle) override;
    void BeginStyle(const tcStyle* pStyle, bool bFlag) override;
    void EndStyle(const tcStyle* pStyle, bool bFlag) override;
    void ArticleBegin(bool bRightToLeft) override;
    void ArticleEnd() override;
    void BeginStyleBeforeI(const tcStyle* pStyle, bool bFlag) override;
    void EndStyleBeforeI(const tcStyle* pStyle, bool bFlag) override;
    void BeginStyleBeforeO(const tcStyle* pStyle, bool bFlag) override;
    void EndStyleBeforeO(const tcStyle* pStyle, bool bFlag) override;
    void BeginStyleAfterI(const tcStyle* pStyle, bool bFlag) override;
    void EndStyleAfterI(const tcStyle* pStyle, bool bFlag) override;
    void BeginStyleAfterO(const tcStyle* pStyle, bool bFlag) override;
    void EndStyleAfterO(const tcStyle* pStyle, bool bFlag) override;
    void BeginElement(tcNode* pNode, const tcStyle* pStyle) override;
    void EndElement(tcNode* pNode, const tcStyle* pStyle) override;
    // Clears the shared markup run state.
    void BeginChunks() override;
    // Closes the runs still open in the shared state.
    void EndChunks() override;
    // The first uLength characters (up to a NUL), escaped, with the inline
    // markup translated.
    void WriteStr(const wchar_t* sText, unsigned int uLength) override;

    // The CSS class of a style: "Element" or "Element__Attribute" with "."
    // as "_"; "" for null and "-" for other kinds.
    std::string GetStyleName(const tcStyle* pStyle);
    // One rule per style of the set, in stored order.
    void GenerateCSS(std::string& sCSS, const tcStyles* pStyles);
    // The declarations of one style.
    void GenerateStyleCSS(std::string& sCSS, const tcStyle* pStyle);
    // One border declaration; false (nothing written) for a border that
    // does not show.
    bool BorderStyleBegin(std::string& sCSS, const tcStyle* pStyle, const char* sSide, const tcBorder& border,
                          bool bFlag);
    bool BorderStyleEnd(const tcStyle* pStyle, const tcBorder& border, bool bFlag);

    // Output for the on-screen preview.
    bool m_bPreview = true;
    // 1: character styles as CSS classes with rules in the header.
    int m_nStyleSheetMode = 0;
    tsHTMLOptions m_HTMLOptions;

protected:
    // Writes UTF-8 bytes to the stream.
    void Write(const std::string& s);
    void Write(const char* s);
    // The foreground colour of the innermost open style that sets one.
    const std::wstring* CurrentColour() const;
    // The class name as an attribute value.
    std::string StyleClassAttr(const tcStyle* pStyle);

private:
    // Whether BeginStyle wrote a content span or font tag for the style.
    bool WritesContentLayer(const tcStyle* pStyle, std::string* pDecl, std::string* pFontAttrs);
    // The same answer, without the declarations (for EndStyle).
    bool HasContentLayer(const tcStyle* pStyle) const;
    // The font name counts: set and, in the preview, installed.
    bool FontCounts(const tcStyle* pStyle) const;
    // The last face FontCounts asked for and its answer.
    mutable std::wstring m_sFontAsked;
    mutable bool m_bFontAsked = false;
    mutable bool m_bFontInstalled = false;
    // The last face written as a declaration, and its escaped text.
    std::wstring m_sFontAttrOf;
    std::string m_sFontAttr8;
    bool m_bFontAttrMade = false;
    // BeginStyle's buffers, kept for their room.
    std::string m_sStyleBorder, m_sStyleDecl, m_sStyleOut, m_sParagraphDecl;
    // WriteStr's escaped text.
    std::string m_sStrEscaped;
    // The size after the preview zoom.
    float EffectiveSize(float fSize) const;
    // The attribute is the document's reference target: its value is not
    // clickable.
    bool IsRefTargetAttr(tcNode* pNode, tcAttribute* pAttr) const;
    // Per direction pushed by ParagraphB: whether it wrote a bdo element.
    std::vector<bool> m_abParagraphBdo;
    // Per WriteHyperlinkB: whether it opened a link (the preview writes
    // refused addresses as text).
    std::vector<bool> m_abOpenLinks;
    // Per BeginHyperlink: what EndHyperlink closes (see kEntryLink*).
    std::vector<int> m_anEntryLinks;
};
