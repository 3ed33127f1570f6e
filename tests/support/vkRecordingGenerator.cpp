/*
 * Turns each generator call into one text line: an override builds it from its own name and its
 * arguments, with the Name, S, B and N helpers, and appends it through Rec. Some overrides then
 * pass the call on to tcOutputGenerator, so that its state moves; the others end with the
 * recording. WriteStr also gathers its text in m_sText, and it, the headers and the footer can
 * reach the stream through Emit. Tests read the result back with Calls and Joined, and Clear
 * starts a new recording on the same object.
 */
#include "vkRecordingGenerator.h"

#include "foundation/vkUtils.h"
#include "model/vkAttribute.h"
#include "model/vkNode.h"
#include "model/vkReference.h"
#include "model/vkStyle.h"

#include <wx/stream.h>
#include <wx/string.h>

namespace qtest
{
namespace
{
std::wstring B(bool b) { return b ? L"true" : L"false"; }
// A null pointer and a string that reads "null" give the same line.
std::wstring S(const wchar_t* s) { return s ? s : L"null"; }
std::wstring N(unsigned n) { return std::to_wstring(n); }
}

// An element named Sense with ID 12 becomes "Sense#12", an entry with headword house
// "entry:house". The ID is left out for entries, so two entries with the same headword look alike
// in the lines.
std::wstring tcRecordingGenerator::Name(const tcNode* pNode)
{
    if (!pNode)
        return L"null";
    // The class check has to come before the cast, which is unchecked.
    if (pNode->IsKindOfClass(NODE_ENTRY))
        return std::wstring(L"entry:") + static_cast<const tcEntry*>(pNode)->GetLemmaSign();
    return std::wstring(pNode->GetElementName()) + L"#" + std::to_wstring(pNode->GetID());
}

// The style's type decides which cast is valid. Types other than element and attribute styles all
// give plain "style".
std::wstring tcRecordingGenerator::Name(const tcStyle* pStyle)
{
    if (!pStyle)
        return L"null";
    if (pStyle->GetType() == STYLE_ELEMENT)
    {
        const tcElement* e = static_cast<const tcStyleElement*>(pStyle)->pElement;
        return e ? e->GetName() : L"?";
    }
    if (pStyle->GetType() == STYLE_ATTRIBUTE)
    {
        const auto* a = static_cast<const tcStyleAttribute*>(pStyle);
        // Each half is checked on its own: a style for Entry with no attribute gives "Entry@?".
        return std::wstring(a->pElement ? a->pElement->GetName() : L"?") + L"@" +
               (a->pAttribute ? a->pAttribute->GetName() : L"?");
    }
    return L"style";
}

// A prefix is compared as plain text, not as a whole method name: "ParagraphB" also finds
// "ParagraphBegin(Entry)", while "ParagraphB(" finds just the ParagraphB calls. An empty prefix
// matches every line, an empty list of prefixes none.
std::vector<std::wstring> tcRecordingGenerator::Calls(const std::vector<std::wstring>& aPrefixes) const
{
    std::vector<std::wstring> a;
    for (const std::wstring& s : m_asCalls)
        for (const std::wstring& p : aPrefixes)
            if (s.compare(0, p.size(), p) == 0)
            {
                a.push_back(s);
                // A line that matches several prefixes, such as "Begin" and "BeginRTL", is still
                // returned once.
                break;
            }
    return a;
}

std::wstring tcRecordingGenerator::Joined() const
{
    std::wstring s;
    // The separator is skipped while the result is empty, so two calls give "BeginRTL|EndRTL" with
    // no leading bar. A bar inside recorded text is not escaped.
    for (const std::wstring& c : m_asCalls)
        s += (s.empty() ? L"" : L"|") + c;
    return s;
}

// Empties the recording but leaves the option flags and the base generator's state as they are.
void tcRecordingGenerator::Clear()
{
    m_asCalls.clear();
    m_sText.clear();
}

// Does nothing unless the flag is set and a stream is present, so a recorder without a stream
// still works.
void tcRecordingGenerator::Emit(const std::wstring& sText)
{
    if (m_bWriteToStream && m_pStream)
    {
        const std::string s = tToUTF8(sText);
        // The length is that of the UTF-8 bytes, which can exceed the number of characters: "é"
        // takes two.
        m_pStream->Write(s.data(), s.size());
    }
}

// Recording comes before the base call, so any override the base calls in turn is listed after
// this line.
void tcRecordingGenerator::InitGenerator(wxOutputStream* p) { Rec(L"InitGenerator"); tcOutputGenerator::InitGenerator(p); }
void tcRecordingGenerator::SetDoc(tcDocument* p) { Rec(p ? L"SetDoc(doc)" : L"SetDoc(null)"); tcOutputGenerator::SetDoc(p); }
void tcRecordingGenerator::SetStream(wxOutputStream* p) { Rec(p ? L"SetStream(stream)" : L"SetStream(null)"); tcOutputGenerator::SetStream(p); }
// The marker goes to the stream only; m_sText holds nothing but WriteStr text.
void tcRecordingGenerator::WriteHeader(bool b) { Rec(L"WriteHeader(" + B(b) + L")"); Emit(L"[header]"); }
// The question itself is not recorded.
bool tcRecordingGenerator::RequiresPostWriteHeader() { return m_bPostWriteHeader; }
void tcRecordingGenerator::PostWriteHeader(bool b) { Rec(L"PostWriteHeader(" + B(b) + L")"); Emit(L"[post-header]"); }
void tcRecordingGenerator::WriteFooter() { Rec(L"WriteFooter"); Emit(L"[footer]"); }
void tcRecordingGenerator::BeginRTL() { Rec(L"BeginRTL"); }
void tcRecordingGenerator::EndRTL() { Rec(L"EndRTL"); }
void tcRecordingGenerator::BeginLTR() { Rec(L"BeginLTR"); }
void tcRecordingGenerator::EndLTR() { Rec(L"EndLTR"); }
void tcRecordingGenerator::BeginHyperlinkAttr(tcNode* n, tcAttribute* a, bool b, const wchar_t* s)
{
    // The attribute is tested before its name is read; a null one is written as "null".
    Rec(L"BeginHyperlinkAttr(" + Name(n) + L"," + S(a ? a->GetName() : nullptr) + L"," + B(b) + L"," + S(s) + L")");
}
void tcRecordingGenerator::EndHyperlinkAttr(tcNode* n, tcAttribute* a)
{
    Rec(L"EndHyperlinkAttr(" + Name(n) + L"," + S(a ? a->GetName() : nullptr) + L")");
}
void tcRecordingGenerator::BeginHyperlink(tcEntry* t, bool b, tcReferences* r)
{
    Rec(L"BeginHyperlink(" + Name(t) + L"," + B(b) + L"," + Name(static_cast<tcNode*>(r)) + L")");
}
void tcRecordingGenerator::EndHyperlink() { Rec(L"EndHyperlink"); }
void tcRecordingGenerator::WriteImageFile(const wchar_t* s) { Rec(L"WriteImageFile(" + S(s) + L")"); }
void tcRecordingGenerator::WriteSoundFile(const wchar_t* s, const wchar_t* l) { Rec(L"WriteSoundFile(" + S(s) + L"," + S(l) + L")"); }
void tcRecordingGenerator::WriteVideoFile(const wchar_t* s) { Rec(L"WriteVideoFile(" + S(s) + L")"); }
void tcRecordingGenerator::WriteEmbedCode(const wchar_t* s) { Rec(L"WriteEmbedCode(" + S(s) + L")"); }
void tcRecordingGenerator::WriteHyperlinkB(const wchar_t* s, bool b) { Rec(L"WriteHyperlinkB(" + S(s) + L"," + B(b) + L")"); }
void tcRecordingGenerator::WriteHyperlink(const wchar_t* s) { Rec(L"WriteHyperlink(" + S(s) + L")"); }
void tcRecordingGenerator::WriteHyperlinkE(const wchar_t* s) { Rec(L"WriteHyperlinkE(" + S(s) + L")"); }
void tcRecordingGenerator::WriteReferenceSeparator(const wxString& s)
{
    Rec(L"WriteReferenceSeparator(" + s.ToStdWstring() + L")");
    tcOutputGenerator::WriteReferenceSeparator(s);
}
void tcRecordingGenerator::WriteAnchorPoint(const wchar_t* s) { Rec(L"WriteAnchorPoint(" + S(s) + L")"); }
void tcRecordingGenerator::ParagraphBegin(tcStyleElement* p) { Rec(L"ParagraphBegin(" + Name(p) + L")"); }
void tcRecordingGenerator::ParagraphEnd() { Rec(L"ParagraphEnd"); }
void tcRecordingGenerator::ParagraphB(const tcStyle* p, int n)
{
    // The direction is signed, so it bypasses N, which would turn -1 into a huge number.
    Rec(L"ParagraphB(" + Name(p) + L"," + std::to_wstring(n) + L")");
    tcOutputGenerator::ParagraphB(p, n);
}
void tcRecordingGenerator::ParagraphE(const tcStyle* p) { Rec(L"ParagraphE(" + Name(p) + L")"); tcOutputGenerator::ParagraphE(p); }
void tcRecordingGenerator::TableB(const tcStyle* p, unsigned n) { Rec(L"TableB(" + Name(p) + L"," + N(n) + L")"); tcOutputGenerator::TableB(p, n); }
// Rows, cells and headings are recorded only; of a table, the base sees TableB and TableE.
void tcRecordingGenerator::RowB(const tcStyle* p, unsigned n) { Rec(L"RowB(" + Name(p) + L"," + N(n) + L")"); }
void tcRecordingGenerator::ColB(const tcStyle* p, unsigned c, unsigned r) { Rec(L"ColB(" + Name(p) + L"," + N(c) + L"," + N(r) + L")"); }
void tcRecordingGenerator::TableHeaderRowB() { Rec(L"TableHeaderRowB"); }
void tcRecordingGenerator::TableHeading(const wxString& s) { Rec(L"TableHeading(" + s.ToStdWstring() + L")"); }
void tcRecordingGenerator::TableHeaderRowE() { Rec(L"TableHeaderRowE"); }
void tcRecordingGenerator::ColE(const tcStyle* p) { Rec(L"ColE(" + Name(p) + L")"); }
void tcRecordingGenerator::RowE(const tcStyle* p) { Rec(L"RowE(" + Name(p) + L")"); }
void tcRecordingGenerator::TableE(const tcStyle* p) { Rec(L"TableE(" + Name(p) + L")"); tcOutputGenerator::TableE(p); }
void tcRecordingGenerator::ArticleBegin(bool b) { Rec(L"ArticleBegin(" + B(b) + L")"); tcOutputGenerator::ArticleBegin(b); }
void tcRecordingGenerator::ArticleEnd() { Rec(L"ArticleEnd"); }
void tcRecordingGenerator::BeginStyle(const tcStyle* p, bool b) { Rec(L"BeginStyle(" + Name(p) + L"," + B(b) + L")"); tcOutputGenerator::BeginStyle(p, b); }
void tcRecordingGenerator::EndStyle(const tcStyle* p, bool b) { Rec(L"EndStyle(" + Name(p) + L"," + B(b) + L")"); tcOutputGenerator::EndStyle(p, b); }
// Unlike BeginStyle and EndStyle, the before and after parts are not passed to the base.
void tcRecordingGenerator::BeginStyleBeforeI(const tcStyle* p, bool b) { Rec(L"BeginStyleBeforeI(" + Name(p) + L"," + B(b) + L")"); }
void tcRecordingGenerator::EndStyleBeforeI(const tcStyle* p, bool b) { Rec(L"EndStyleBeforeI(" + Name(p) + L"," + B(b) + L")"); }
void tcRecordingGenerator::BeginStyleBeforeO(const tcStyle* p, bool b) { Rec(L"BeginStyleBeforeO(" + Name(p) + L"," + B(b) + L")"); }
void tcRecordingGenerator::EndStyleBeforeO(const tcStyle* p, bool b) { Rec(L"EndStyleBeforeO(" + Name(p) + L"," + B(b) + L")"); }
void tcRecordingGenerator::BeginStyleAfterI(const tcStyle* p, bool b) { Rec(L"BeginStyleAfterI(" + Name(p) + L"," + B(b) + L")"); }
void tcRecordingGenerator::EndStyleAfterI(const tcStyle* p, bool b) { Rec(L"EndStyleAfterI(" + Name(p) + L"," + B(b) + L")"); }
void tcRecordingGenerator::BeginStyleAfterO(const tcStyle* p, bool b) { Rec(L"BeginStyleAfterO(" + Name(p) + L"," + B(b) + L")"); }
void tcRecordingGenerator::EndStyleAfterO(const tcStyle* p, bool b) { Rec(L"EndStyleAfterO(" + Name(p) + L"," + B(b) + L")"); }
void tcRecordingGenerator::BeginElement(tcNode* n, const tcStyle* p) { Rec(L"BeginElement(" + Name(n) + L"," + Name(p) + L")"); }
void tcRecordingGenerator::EndElement(tcNode* n, const tcStyle* p) { Rec(L"EndElement(" + Name(n) + L"," + Name(p) + L")"); }
void tcRecordingGenerator::BeginChunks() { Rec(L"BeginChunks"); tcOutputGenerator::BeginChunks(); }
void tcRecordingGenerator::EndChunks() { Rec(L"EndChunks"); tcOutputGenerator::EndChunks(); }
void tcRecordingGenerator::WriteStr(const wchar_t* s, unsigned n)
{
    // Takes exactly n characters, so the text needs no terminator but must hold at least n. With a
    // null pointer n is ignored and the text is empty, still recorded as "WriteStr()".
    const std::wstring t = s ? std::wstring(s, n) : std::wstring();
    if (!m_bQuietText)
        Rec(L"WriteStr(" + t + L")");
    m_sText += t;
    Emit(t);
}
}
