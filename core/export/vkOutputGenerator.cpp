#include "export/vkOutputGenerator.h"

#include "model/vkStyle.h"

#include <wx/stream.h>
#include <wx/string.h>

namespace
{
// The state a style switch produces inside the enclosing state.
bool tSwitchState(int nSwitch, const std::vector<bool>& aStack)
{
    const bool bTop = !aStack.empty() && aStack.back();
    switch (nSwitch)
    {
    case STYLE_OFF:
        return false;
    case STYLE_ON:
        return true;
    case STYLE_INVERT:
        return aStack.empty() ? false : !bTop;
    default:
        return bTop;
    }
}
}

void tcOutputGenerator::InitGenerator(wxOutputStream* pStream)
{
    m_pDoc = nullptr;
    SetStream(pStream);
    m_nChunkDepth = 0;
}

void tcOutputGenerator::SetDoc(tcDocument* pDoc)
{
    m_pDoc = pDoc;
    m_bRTLArticle = false;
}

void tcOutputGenerator::SetStream(wxOutputStream* pStream) { m_pStream = pStream; }
void tcOutputGenerator::WriteHeader(bool) {}
bool tcOutputGenerator::RequiresPostWriteHeader() { return false; }
void tcOutputGenerator::PostWriteHeader(bool) {}
void tcOutputGenerator::WriteFooter() {}
void tcOutputGenerator::BeginRTL() {}
void tcOutputGenerator::EndRTL() {}
void tcOutputGenerator::BeginLTR() {}
void tcOutputGenerator::EndLTR() {}
void tcOutputGenerator::BeginHyperlinkAttr(tcNode*, tcAttribute*, bool, const wchar_t*) {}
void tcOutputGenerator::EndHyperlinkAttr(tcNode*, tcAttribute*) {}
void tcOutputGenerator::BeginHyperlink(tcEntry*, bool, tcReferences*) {}
void tcOutputGenerator::EndHyperlink() {}
void tcOutputGenerator::WriteImageFile(const wchar_t*) {}
void tcOutputGenerator::WriteSoundFile(const wchar_t*, const wchar_t*) {}
void tcOutputGenerator::WriteVideoFile(const wchar_t*) {}
void tcOutputGenerator::WriteEmbedCode(const wchar_t*) {}
void tcOutputGenerator::WriteHyperlinkB(const wchar_t*, bool) {}
void tcOutputGenerator::WriteHyperlink(const wchar_t*) {}
void tcOutputGenerator::WriteHyperlinkE(const wchar_t*) {}

void tcOutputGenerator::WriteReferenceSeparator(const wxString& sSeparator)
{
    const std::wstring s = sSeparator.ToStdWstring();
    WriteStr(s.c_str(), static_cast<unsigned int>(s.size()));
}

void tcOutputGenerator::WriteAnchorPoint(const wchar_t*) {}
void tcOutputGenerator::ParagraphBegin(tcStyleElement*) {}
void tcOutputGenerator::ParagraphEnd() {}

void tcOutputGenerator::ParagraphB(const tcStyle* pStyle, int)
{
    if (!pStyle || !pStyle->bParagraph)
        return;
    if (m_anTableColumns.empty())
    {
        m_bClosingStyles = true;
        while (!m_apStyles.empty())
        {
            const tcStyle* pTop = m_apStyles.back();
            EndStyle(pTop, false);
            if (m_apStyles.empty())
                ParagraphE(pTop);
            else if (m_apStyles.back() == pTop)
                break; // a derived EndStyle that refuses would loop forever
        }
        m_bClosingStyles = false;
    }
    if (pStyle->fIndentNested > 0.0f)
        m_fNestedIndent += pStyle->fIndentNested;
}

void tcOutputGenerator::ParagraphE(const tcStyle* pStyle)
{
    if (pStyle && pStyle->bParagraph && !m_bClosingStyles && pStyle->fIndentNested > 0.0f)
        m_fNestedIndent -= pStyle->fIndentNested;
}

void tcOutputGenerator::TableB(const tcStyle*, unsigned int uColumns) { m_anTableColumns.push_back(uColumns); }
void tcOutputGenerator::RowB(const tcStyle*, unsigned int) {}
void tcOutputGenerator::ColB(const tcStyle*, unsigned int, unsigned int) {}
void tcOutputGenerator::TableHeaderRowB() {}
void tcOutputGenerator::TableHeading(const wxString&) {}
void tcOutputGenerator::TableHeaderRowE() {}
void tcOutputGenerator::ColE(const tcStyle*) {}
void tcOutputGenerator::RowE(const tcStyle*) {}

void tcOutputGenerator::TableE(const tcStyle*)
{
    if (!m_anTableColumns.empty())
        m_anTableColumns.pop_back();
}

void tcOutputGenerator::ArticleBegin(bool bRightToLeft) { m_bRTLArticle = bRightToLeft; }
void tcOutputGenerator::ArticleEnd() {}

void tcOutputGenerator::BeginStyle(const tcStyle* pStyle, bool)
{
    if (!pStyle)
        return;
    const bool bBold = tSwitchState(pStyle->nB, m_abBold);
    const bool bItalic = tSwitchState(pStyle->nI, m_abItalic);
    m_apStyles.push_back(pStyle);
    m_abBold.push_back(bBold);
    m_abItalic.push_back(bItalic);
    if (!pStyle->sColourF.empty())
        m_asColourF.push_back(pStyle->sColourF);
}

void tcOutputGenerator::EndStyle(const tcStyle* pStyle, bool)
{
    if (m_apStyles.empty() || m_apStyles.back() != pStyle)
        return;
    if (!pStyle->sColourF.empty() && !m_asColourF.empty())
        m_asColourF.pop_back();
    m_abBold.pop_back();
    m_abItalic.pop_back();
    m_apStyles.pop_back();
}

void tcOutputGenerator::BeginStyleBeforeI(const tcStyle*, bool) {}
void tcOutputGenerator::EndStyleBeforeI(const tcStyle*, bool) {}
void tcOutputGenerator::BeginStyleBeforeO(const tcStyle*, bool) {}
void tcOutputGenerator::EndStyleBeforeO(const tcStyle*, bool) {}
void tcOutputGenerator::BeginStyleAfterI(const tcStyle*, bool) {}
void tcOutputGenerator::EndStyleAfterI(const tcStyle*, bool) {}
void tcOutputGenerator::BeginStyleAfterO(const tcStyle*, bool) {}
void tcOutputGenerator::EndStyleAfterO(const tcStyle*, bool) {}
void tcOutputGenerator::BeginElement(tcNode*, const tcStyle*) {}
void tcOutputGenerator::EndElement(tcNode*, const tcStyle*) {}
void tcOutputGenerator::BeginChunks() { ++m_nChunkDepth; }
void tcOutputGenerator::EndChunks() { --m_nChunkDepth; }
void tcOutputGenerator::WriteStr(const wchar_t*, unsigned int) {}

void tWriteRaw(tcOutputGenerator* pGenerator, const char* s, size_t n)
{
    if (pGenerator && pGenerator->m_pStream && n)
        pGenerator->m_pStream->Write(s, n);
}
