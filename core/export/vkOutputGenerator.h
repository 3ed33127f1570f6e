// The base of every output format of the formatted exporter: it holds the
// document and the stream, the stacks of open character styles with the
// bold, italic and colour state each produces, the nested paragraph indent
// and the stack of open tables. Every other operation does nothing here.
#pragma once

#include <deque>
#include <string>
#include <vector>

class tcAttribute;
class tcDocument;
class tcEntry;
class tcNode;
class tcReferences;
class tcStyle;
class tcStyleElement;
class wxOutputStream;
class wxString;

// tcOutputGenerator turns the exporter's calls into one output format. The
// order of the virtual operations is a contract with derived generators
// outside the library; new operations go at the end.
class tcOutputGenerator
{
public:
    tcOutputGenerator() = default;
    virtual ~tcOutputGenerator() = default;

    // Attaches the stream (through SetStream) and forgets the document.
    virtual void InitGenerator(wxOutputStream* pStream);
    virtual void SetDoc(tcDocument* pDoc);
    virtual void SetStream(wxOutputStream* pStream);
    virtual void WriteHeader(bool bRightToLeft);
    // True for a format that can write its header only after the body.
    virtual bool RequiresPostWriteHeader();
    virtual void PostWriteHeader(bool bRightToLeft);
    virtual void WriteFooter();
    virtual void BeginRTL();
    virtual void EndRTL();
    virtual void BeginLTR();
    virtual void EndLTR();
    virtual void BeginHyperlinkAttr(tcNode* pNode, tcAttribute* pAttr, bool bFlag, const wchar_t* sText);
    virtual void EndHyperlinkAttr(tcNode* pNode, tcAttribute* pAttr);
    virtual void BeginHyperlink(tcEntry* pTarget, bool bUnderline, tcReferences* pRefs);
    virtual void EndHyperlink();
    virtual void WriteImageFile(const wchar_t* sFile);
    virtual void WriteSoundFile(const wchar_t* sFile, const wchar_t* sLabel);
    virtual void WriteVideoFile(const wchar_t* sFile);
    virtual void WriteEmbedCode(const wchar_t* sCode);
    virtual void WriteHyperlinkB(const wchar_t* sURL, bool bUnderline);
    virtual void WriteHyperlink(const wchar_t* sText);
    virtual void WriteHyperlinkE(const wchar_t* sURL);
    // Writes the separator through WriteStr.
    virtual void WriteReferenceSeparator(const wxString& sSeparator);
    virtual void WriteAnchorPoint(const wchar_t* sName);
    virtual void ParagraphBegin(tcStyleElement* pStyle);
    virtual void ParagraphEnd();
    // A paragraph style outside a table closes every open character style
    // first (ParagraphE once, for the outermost) and adds its nested indent.
    virtual void ParagraphB(const tcStyle* pStyle, int nDirection);
    virtual void ParagraphE(const tcStyle* pStyle);
    virtual void TableB(const tcStyle* pStyle, unsigned int uColumns);
    virtual void RowB(const tcStyle* pStyle, unsigned int uColumns);
    virtual void ColB(const tcStyle* pStyle, unsigned int uColSpan, unsigned int uRowSpan);
    virtual void TableHeaderRowB();
    virtual void TableHeading(const wxString& sHeading);
    virtual void TableHeaderRowE();
    virtual void ColE(const tcStyle* pStyle);
    virtual void RowE(const tcStyle* pStyle);
    virtual void TableE(const tcStyle* pStyle);
    virtual void ArticleBegin(bool bRightToLeft);
    virtual void ArticleEnd();
    // Pushes the style with the bold, italic and colour state inside it.
    virtual void BeginStyle(const tcStyle* pStyle, bool bFlag);
    // Pops only when the style is the innermost open one.
    virtual void EndStyle(const tcStyle* pStyle, bool bFlag);
    virtual void BeginStyleBeforeI(const tcStyle* pStyle, bool bFlag);
    virtual void EndStyleBeforeI(const tcStyle* pStyle, bool bFlag);
    virtual void BeginStyleBeforeO(const tcStyle* pStyle, bool bFlag);
    virtual void EndStyleBeforeO(const tcStyle* pStyle, bool bFlag);
    virtual void BeginStyleAfterI(const tcStyle* pStyle, bool bFlag);
    virtual void EndStyleAfterI(const tcStyle* pStyle, bool bFlag);
    virtual void BeginStyleAfterO(const tcStyle* pStyle, bool bFlag);
    virtual void EndStyleAfterO(const tcStyle* pStyle, bool bFlag);
    virtual void BeginElement(tcNode* pNode, const tcStyle* pStyle);
    virtual void EndElement(tcNode* pNode, const tcStyle* pStyle);
    virtual void BeginChunks();
    virtual void EndChunks();
    virtual void WriteStr(const wchar_t* sText, unsigned int uLength);

    tcOutputGenerator(const tcOutputGenerator&) = delete;
    tcOutputGenerator& operator=(const tcOutputGenerator&) = delete;

    // Italic and bold in force inside each open style, in step with
    // m_apStyles.
    std::vector<bool> m_abItalic;
    std::vector<bool> m_abBold;
    // The foreground colour of each open style that sets one.
    std::vector<std::wstring> m_asColourF;
    // Open character styles, innermost last (not owned).
    std::vector<const tcStyle*> m_apStyles;
    // Text directions kept by derived generators: -1 right to left, 1 left
    // to right.
    std::vector<int> m_anDirection;
    // Column count of each open table, innermost last.
    std::vector<unsigned int> m_anTableColumns;
    tcDocument* m_pDoc = nullptr;
    wxOutputStream* m_pStream = nullptr;
    int m_nChunkDepth = 0;
    bool m_bRTLArticle = false;
    // Sum of the nested indents of the open paragraph styles.
    float m_fNestedIndent = 0.0f;
    // Set only while ParagraphB force-closes the open styles.
    bool m_bClosingStyles = false;
};

// Raw bytes into the generator's stream, between its surrounding output;
// nothing without a generator or stream.
void tWriteRaw(tcOutputGenerator* pGenerator, const char* s, size_t n);
inline void tWriteRaw(tcOutputGenerator* pGenerator, const std::string& s)
{
    tWriteRaw(pGenerator, s.data(), s.size());
}
