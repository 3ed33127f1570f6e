// An output generator that records every call it receives, one line per
// call with its arguments, and otherwise behaves as the base generator (its
// style and table stacks move as usual).
#pragma once

#include "export/vkOutputGenerator.h"

#include <string>
#include <vector>

namespace qtest
{
// Lines look like "ArticleBegin(rtl)", "ParagraphBegin(Entry)",
// "WriteStr(text)", "BeginStyle(Entry@LemmaSign)": nodes by element name
// and ID (entries by headword), styles by the element (and attribute) they
// style, "null" for null pointers.
class tcRecordingGenerator : public tcOutputGenerator
{
public:
    // The calls so far.
    std::vector<std::wstring> m_asCalls;
    // Text written through WriteStr, concatenated.
    std::wstring m_sText;
    // Leave WriteStr out of m_asCalls (the text is still kept).
    bool m_bQuietText = false;
    // Answer of RequiresPostWriteHeader.
    bool m_bPostWriteHeader = false;
    // Write the header/footer/WriteStr texts to the stream as UTF-8.
    bool m_bWriteToStream = false;

    // The calls whose line starts with one of the prefixes, in order.
    std::vector<std::wstring> Calls(const std::vector<std::wstring>& aPrefixes) const;
    // All calls joined by "|".
    std::wstring Joined() const;
    void Clear();

    void InitGenerator(wxOutputStream* pStream) override;
    void SetDoc(tcDocument* pDoc) override;
    void SetStream(wxOutputStream* pStream) override;
    void WriteHeader(bool bRightToLeft) override;
    bool RequiresPostWriteHeader() override;
    void PostWriteHeader(bool bRightToLeft) override;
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
    void WriteEmbedCode(const wchar_t* sCode) override;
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
    void ArticleBegin(bool bRightToLeft) override;
    void ArticleEnd() override;
    void BeginStyle(const tcStyle* pStyle, bool bFlag) override;
    void EndStyle(const tcStyle* pStyle, bool bFlag) override;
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
    void BeginChunks() override;
    void EndChunks() override;
    void WriteStr(const wchar_t* sText, unsigned int uLength) override;

    // How the lines name their arguments.
    static std::wstring Name(const tcNode* pNode);
    static std::wstring Name(const tcStyle* pStyle);

private:
    void Rec(const std::wstring& sLine) { m_asCalls.push_back(sLine); }
    void Emit(const std::wstring& sText);
};
}
