/*
 * Writes each language section that has entries to an XML file of its own, driven by Export_XMLF
 * at the end. For each section it pairs a CXMLF, which is called around nodes and attribute values
 * and writes their tags, with a CXMLFGenerator, which escapes the text between them and turns
 * markup codes into elements. The two share one raw flag: it is up only while ready-made tags are
 * written, and text written while it is down gets escaped. Output collects in the generator's
 * buffer, so WriteFooter must run before the file is complete.
 */
#include "exporters/ExportXMLFormatted.h"
#include "model/vkNodeXML.h"

#include "export/vkExportFileNames.h"
#include "foundation/vkXML.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "io/vkExportXML.h"
#include "io/vkXSLTTransforms.h"
#include "foundation/vkLocalisation.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkAttribute.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkStyle.h"
#include "settings/vkOptions.h"

#include <wx/busyinfo.h>
#include <wx/filefn.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <memory>

namespace
{
// Indexed like tXMLFTags, so the order must match tDefaultXMLFTags: entry 2, %b, becomes the tag
// at index 2, Bold. Only the letter after the percent sign is compared when text is scanned.
const wchar_t* const kXMLFCodes[XMLF_NUM_TAGS] = {L"%i", L"%I", L"%b", L"%B", L"%u", L"%r", L"%l", L"%k"};

bool tSameBorder(const tcBorder& a, const tcBorder& b)
{
    return a.m_fWidth == b.m_fWidth && a.m_sColour == b.m_sColour && a.m_nBorderStyle == b.m_nBorderStyle &&
           a.m_fPadding == b.m_fPadding;
}

// Element names without a colon: a namespace-aware reader would take what
// stands before one for an undeclared prefix ("tuv.xml:lang").
std::wstring tXMLName(const std::wstring& s)
{
    std::wstring sName = tMakeStrictXMLName(s.c_str());
    // Turns "tuv.xml:lang" into "tuv.xml_lang".
    std::replace(sName.begin(), sName.end(), L':', L'_');
    return sName;
}

// The node's language as the xml:lang attribute of its start tag, or "".
std::string tXMLLangAttribute(tcNode* pNode)
{
    tcElement* pElement = pNode ? pNode->GetElement() : nullptr;
    tcAttribute* pLang = pElement ? pElement->FindAttributeByName(L"xml:lang") : nullptr;
    if (!pLang)
        return std::string();
    const std::wstring sLang = pNode->GetAttributeDisplayAsString(pLang, L",");
    if (sLang.empty())
        return std::string();
    // The value stands between single quotes, so it has to be escaped before it is put there. The
    // leading space lets the caller append the result directly to the element name.
    return " xml:lang='" + tToUTF8(tEscapeXMLCharacters(nullptr, sLang.c_str())) + "'";
}

// Settings names that are not XML names would make the file ill-formed.
std::wstring tAttributeNameSetting(const wchar_t* sKey)
{
    tcOptions* pOptions = tGetOptions();
    const std::wstring s =
        pOptions ? pOptions->GetString(L"/Exporters/XMLFormatted", sKey, wxString()).ToStdWstring() : std::wstring();
    // An empty setting stays empty, because CXMLF takes an empty name to mean that the attribute
    // is not written.
    return s.empty() ? s : tXMLName(s);
}
}

tXMLFTags tDefaultXMLFTags()
{
    return {L"Italic", L"AlwaysItalic", L"Bold", L"AlwaysBold", L"Underline", L"Superscript", L"Subscript",
            L"Strikeout"};
}

// Goes through the schema's elements once, in their order, and changes asTags in place. If the
// schema lists Bold and then Bold1, the first turns the tag Bold into Bold1 and the second turns
// that into Bold2.
void tRenameClashingXMLFTags(tcDocument* pDoc, tXMLFTags& asTags)
{
    const tXMLFTags asDefaults = tDefaultXMLFTags();
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    if (!pDTD)
        return;
    for (unsigned u = 0; u < pDTD->GetNumElements(); ++u)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(u));
        const wchar_t* s = pElement ? pElement->GetName() : nullptr;
        if (!s)
            continue;
        const std::wstring sName = s;
        for (int i = 0; i < XMLF_NUM_TAGS; ++i)
        {
            if (asTags[i] != sName)
                continue;
            // What remains after the default name is removed is the number given by an earlier
            // rename: nothing for "Bold", "1" for "Bold1".
            std::wstring sRest = sName;
            tStrReplaceW(sRest, asDefaults[i], L"", true);
            if (sRest.empty())
                asTags[i] += L"1";
            else
            {
                wchar_t* pEnd = nullptr;
                long n = std::wcstol(sRest.c_str(), &pEnd, 10);
                // A rest that is not wholly a number counts as 0, so numbering starts at 1.
                if (!pEnd || *pEnd != 0)
                    n = 0;
                asTags[i] = asDefaults[i] + std::to_wstring(n + 1);
            }
            break;
        }
    }
}

// Sizes, indents and spaces are compared exactly, without a tolerance. A field missing from this
// list cannot tell two styles apart, so styles that differ only there share one element name in
// the output.
bool tIsSameStyle(const tcStyle& a, const tcStyle& b)
{
    return a.sFont == b.sFont && a.fSize == b.fSize && a.nB == b.nB && a.nI == b.nI && a.nU == b.nU &&
           a.nSup == b.nSup && a.nSub == b.nSub && a.nSC == b.nSC && a.nC == b.nC && a.sColourF == b.sColourF &&
           a.sColourB == b.sColourB && a.bParagraph == b.bParagraph && a.eAlignment == b.eAlignment &&
           a.fIndentNested == b.fIndentNested && a.fIndent == b.fIndent && a.fIndentL == b.fIndentL &&
           a.fIndentR == b.fIndentR && a.fSpaceA == b.fSpaceA && a.fSpaceB == b.fSpaceB &&
           tSameBorder(a.BorderT, b.BorderT) && tSameBorder(a.BorderB, b.BorderB) &&
           tSameBorder(a.BorderL, b.BorderL) && tSameBorder(a.BorderR, b.BorderR);
}

// ---- CXMLF ----

CXMLF::CXMLF(const std::wstring& sEntryIDAttribute, const std::wstring& sRefTargetAttribute, bool* pbRaw)
    : m_sEntryIDAttribute(sEntryIDAttribute.empty() ? sEntryIDAttribute : tXMLName(sEntryIDAttribute)),
      m_sRefTargetAttribute(sRefTargetAttribute.empty() ? sRefTargetAttribute : tXMLName(sRefTargetAttribute)),
      m_pbRaw(pbRaw)
{
}

// The number is the variant's position in the list kept under the plain name, counted from 1. If
// "sense" is met with differing style A, then B, then A again, the names are "sense__1",
// "sense__2" and "sense__1". Because a known variant gets its old number back, the end tag matches
// its start tag as long as both calls receive an equal style.
void CXMLF::AppendStyleVariantSuffix(const tcStyle* pSetStyle, const tcStyle* pStyle, std::wstring& sName)
{
    // Without a style set style there is nothing to differ from.
    if (!pSetStyle || !pStyle || tIsSameStyle(*pSetStyle, *pStyle))
        return;
    std::vector<tcStyle>& aVariants = m_mapStyleVariants[sName];
    for (size_t i = 0; i < aVariants.size(); ++i)
        if (tIsSameStyle(aVariants[i], *pStyle))
        {
            sName += L"__" + std::to_wstring(i + 1);
            return;
        }
    aVariants.push_back(*pStyle);
    // Taken after the push, so the size equals index + 1 and agrees with the number the search
    // above gives later.
    sName += L"__" + std::to_wstring(aVariants.size());
}

// Start and end tags both take their name from here, which keeps them equal. A node without an
// element is cached as well, under the null key.
std::string CXMLF::ElementName(tcNode* pNode, const tcStyle* pStyle)
{
    tcElement* pElement = pNode ? pNode->GetElement() : nullptr;
    auto it = m_mapElementNames.find(pElement);
    if (it == m_mapElementNames.end())
    {
        const wchar_t* s = pElement ? pElement->GetName() : nullptr;
        const std::wstring sName = tXMLName(s ? s : L"");
        it = m_mapElementNames.emplace(pElement, tNames(sName, tToUTF8(sName))).first;
    }
    // A style without a Lua modifier gets the plain cached name at once, with no style comparison.
    if (!pStyle || pStyle->m_sLuaModifier.empty())
        return it->second.second;
    // A copy, so the suffix does not end up in the cached name.
    std::wstring sName = it->second.first;
    tcStyles* pStyles = CurrentStyles();
    AppendStyleVariantSuffix(pStyles ? pStyles->FindElementStyle(pElement) : nullptr, pStyle, sName);
    return tToUTF8(sName);
}

std::string CXMLF::AttributeName(tcElement* pElement, tcAttribute* pAttr, const tcStyle* pStyle)
{
    const auto key = std::make_pair(static_cast<const tcElement*>(pElement), static_cast<const tcAttribute*>(pAttr));
    auto it = m_mapAttributeNames.find(key);
    if (it == m_mapAttributeNames.end())
    {
        const wchar_t* sElement = pElement ? pElement->GetName() : nullptr;
        const wchar_t* sAttr = pAttr ? pAttr->GetName() : nullptr;
        // The joined name is made valid as a whole, so the dot between element and attribute is
        // part of what is checked.
        const std::wstring sName = tXMLName(std::wstring(sElement ? sElement : L"") + L"." + (sAttr ? sAttr : L""));
        it = m_mapAttributeNames.emplace(key, tNames(sName, tToUTF8(sName))).first;
    }
    if (!pStyle || pStyle->m_sLuaModifier.empty())
        return it->second.second;
    std::wstring sName = it->second.first;
    tcStyles* pStyles = CurrentStyles();
    AppendStyleVariantSuffix(pStyles ? pStyles->FindAttributeStyle(pElement, pAttr) : nullptr, pStyle, sName);
    return tToUTF8(sName);
}

// Tags are names made valid and digits: nothing in them for Outs to
// expand, so they go to the stream as they are.
void CXMLF::WriteTag(const std::string& sTag)
{
    *m_pbRaw = true;
    // The flag is up just for this write. Left up, it would let the text that follows reach the
    // file unescaped.
    tWriteRaw(m_pGenerator, sTag);
    *m_pbRaw = false;
}

void CXMLF::WriteText(const std::wstring& sText)
{
    // These are texts from the style set, so they go out with the raw flag down, unlike tags.
    if (!sText.empty())
        Outs(sText.c_str(), static_cast<unsigned>(sText.size()), false);
}

void CXMLF::BeginElement(tcNode* pNode, const tcStyle* pStyle)
{
    // Pushed before anything is written, so that a warning raised by the style's own before text
    // already finds this entry on the stack.
    g_apElementStack.push_back(pNode);
    tcElement* pElement = pNode ? pNode->GetElement() : nullptr;
    const bool bEntry = pNode && pNode->IsKindOfClass(NODE_ENTRY);
    // Entries never open a paragraph here, even when their style asks for one. EndElement tests
    // the same condition, so begin and end stay paired.
    if (pStyle && pStyle->bParagraph && !bEntry && m_pGenerator)
    {
        tcStyles* pStyles = CurrentStyles();
        m_pGenerator->ParagraphBegin(pStyles ? pStyles->FindElementStyle(pElement) : nullptr);
    }
    // The order is paragraph, outer before text, start tag, inner before text; EndElement runs
    // through the mirror image. The outer texts therefore end up outside the element and the inner
    // ones inside it.
    if (pStyle)
        WriteText(pStyle->sBeforeO);
    // The language attribute belongs to the start tag alone, so it is joined on here and not in
    // ElementName, which the end tag uses too.
    const std::string sName = ElementName(pNode, pStyle) + tXMLLangAttribute(pNode);
    std::string sTag;
    // With the attribute name "id", entry 42 of type "Entry" starts as <Entry id='42'>. The number
    // needs no escaping.
    if (bEntry && !m_sEntryIDAttribute.empty())
        sTag = "<" + sName + " " + tToUTF8(m_sEntryIDAttribute) + "='" + std::to_string(pNode->GetID()) + "'>";
    else if (pNode && pNode->IsKindOfClass(NODE_REFERENCES) && !m_sRefTargetAttribute.empty() && m_bInReferences)
        sTag = "<" + sName + " " + tToUTF8(m_sRefTargetAttribute) + "='" +
               std::to_string(static_cast<int>(m_idCurrentRefEntry)) + "'>";
    else
        sTag = "<" + sName + ">";
    WriteTag(sTag);
    if (pStyle)
        WriteText(pStyle->sBeforeI);
}

void CXMLF::EndElement(tcNode* pNode, const tcStyle* pStyle)
{
    if (pStyle)
        WriteText(pStyle->sAfterI);
    WriteTag("</" + ElementName(pNode, pStyle) + ">");
    if (pStyle)
        WriteText(pStyle->sAfterO);
    const bool bEntry = pNode && pNode->IsKindOfClass(NODE_ENTRY);
    if (pStyle && pStyle->bParagraph && !bEntry && m_pGenerator)
        m_pGenerator->ParagraphEnd();
    // Popped last, so that the after texts are still written with this node on the stack.
    if (!g_apElementStack.empty())
        g_apElementStack.pop_back();
}

// Attributes do not go on the element stack, so a warning about their text is still traced to the
// enclosing entry. The paragraph takes the style of the element, not one of the attribute's own.
void CXMLF::BeginAttribute(tcNode*, tcElement* pElement, tcAttribute* pAttr, const tcStyle* pStyle, const wchar_t*)
{
    if (pStyle && pStyle->bParagraph && m_pGenerator)
    {
        tcStyles* pStyles = CurrentStyles();
        m_pGenerator->ParagraphBegin(pStyles ? pStyles->FindElementStyle(pElement) : nullptr);
    }
    if (pStyle)
        WriteText(pStyle->sBeforeO);
    WriteTag("<" + AttributeName(pElement, pAttr, pStyle) + ">");
    if (pStyle)
        WriteText(pStyle->sBeforeI);
}

void CXMLF::EndAttribute(tcNode*, tcElement* pElement, tcAttribute* pAttr, const tcStyle* pStyle, const wchar_t*)
{
    if (pStyle)
        WriteText(pStyle->sAfterI);
    WriteTag("</" + AttributeName(pElement, pAttr, pStyle) + ">");
    if (pStyle)
        WriteText(pStyle->sAfterO);
    if (pStyle && pStyle->bParagraph && m_pGenerator)
        m_pGenerator->ParagraphEnd();
}

// ---- CXMLFGenerator ----

CXMLFGenerator::CXMLFGenerator(const tXMLFTags& asTags, bool* pbRaw) : m_asTags(asTags), m_pbRaw(pbRaw)
{
    tDebugContextEnter(L"XMLFGenerator");
}

CXMLFGenerator::~CXMLFGenerator() { tDebugContextLeave(L"XMLFGenerator"); }

void CXMLFGenerator::InitGenerator(wxOutputStream* pStream)
{
    m_Buffer.SetTarget(pStream);
    // The base class gets the buffer as its stream, so its output and the generator's stay in one
    // sequence. A null stream is passed on as null, since a buffer without a target would drop
    // what it collects.
    tcOutputGenerator::InitGenerator(pStream ? &m_Buffer : nullptr);
}

void CXMLFGenerator::WriteHeader(bool)
{
    *m_pbRaw = true;
    tWriteRaw(this, "<root>\n", 7);
    *m_pbRaw = false;
}

void CXMLFGenerator::WriteFooter()
{
    *m_pbRaw = true;
    tWriteRaw(this, "</root>\n", 8);
    *m_pbRaw = false;
    // The buffer passes data on by itself only once it holds 262144 bytes, so the rest, often the
    // whole of a small file, leaves it here.
    m_Buffer.Flush();
}

void CXMLFGenerator::WriteHyperlink(const wchar_t* sText)
{
    // The link's text is written like any other text, with no element of its own.
    if (sText)
        WriteStr(sText, static_cast<unsigned>(std::wcslen(sText)));
}

void CXMLFGenerator::ParagraphBegin(tcStyleElement*)
{
    // The first paragraph of an entry starts without a line break, later ones with one. Two
    // paragraphs A and B come out as "A", a blank line, then "B", because ParagraphEnd adds a
    // break as well.
    if (!m_bLineStart)
        WriteStr(L"\n", 1);
    m_bLineStart = false;
}

void CXMLFGenerator::ParagraphEnd() { WriteStr(L"\n", 1); }

// Lets the next entry's first paragraph begin without an extra line break.
void CXMLFGenerator::ArticleEnd() { m_bLineStart = true; }

// Works in two passes: escape, then replace the codes. Escaping has to come first, or the inserted
// tags would be escaped too, and it adds no percent signs that the second pass could mistake for
// codes. "%bA & B%b" becomes "<Bold>A &amp; B</Bold>". The flags in abOpen should be false on
// entry; they are false again on return.
std::wstring tXMLFText(const std::wstring& sText, const tXMLFTags& asTags, std::array<bool, XMLF_NUM_TAGS>& abOpen)
{
    std::wstring s;
    s.reserve(sText.size() + 16);
    for (wchar_t c : sText)
    {
        switch (c)
        {
        case L'&': s += L"&amp;"; break;
        case L'<': s += L"&lt;"; break;
        case L'>': s += L"&gt;"; break;
        case L'\'': s += L"&apos;"; break;
        case L'"': s += L"&quot;"; break;
        // A reader turns a raw CR (and CR LF) into LF.
        case L'\r': s += L"&#xD;"; break;
        default: s += c; break;
        }
    }
    if (s.find(L'%') == std::wstring::npos)
        return s;
    // One scan with the open codes on a stack: a code closed while codes
    // opened after it are still open closes those first and opens them
    // again after it, so that overlapping or unclosed codes still give
    // properly nested elements.
    std::wstring sOut;
    sOut.reserve(s.size() + 32);
    std::vector<int> anStack;
    // Open and CloseTop are the places where the stack and abOpen change, which keeps the two in
    // step.
    auto Open = [&](int n) {
        sOut += L"<" + asTags[n] + L">";
        anStack.push_back(n);
        abOpen[n] = true;
    };
    auto CloseTop = [&]() {
        const int n = anStack.back();
        sOut += L"</" + asTags[n] + L">";
        anStack.pop_back();
        abOpen[n] = false;
    };
    for (size_t i = 0; i < s.size(); ++i)
    {
        // A percent sign at the very end has no letter after it and is kept as text.
        if (s[i] != L'%' || i + 1 >= s.size())
        {
            sOut += s[i];
            continue;
        }
        const wchar_t cNext = s[i + 1];
        if (cNext == L'%')
        {
            // A doubled percent sign is a literal one; what follows is text.
            sOut += L'%';
            ++i;
            continue;
        }
        if (cNext == L'n')
        {
            sOut += L'\n';
            ++i;
            continue;
        }
        int nCode = -1;
        for (int k = 0; k < XMLF_NUM_TAGS; ++k)
            if (kXMLFCodes[k][1] == cNext)
                nCode = k;
        // Not a code, so the percent sign is kept and the next character is handled in the next
        // round: "5% of" stays as it is.
        if (nCode < 0)
        {
            sOut += L'%';
            continue;
        }
        // Steps over the code's letter, for an opening and a closing code alike, so that it is not
        // written as text.
        ++i;
        if (!abOpen[nCode])
        {
            Open(nCode);
            continue;
        }
        // "%bA%iB%bC%i" gives "<Bold>A<Italic>B</Italic></Bold><Italic>C</Italic>": at the second
        // %b, Italic is closed, then Bold, and Italic is opened again for C.
        std::vector<int> anInner;
        while (!anStack.empty() && anStack.back() != nCode)
        {
            anInner.push_back(anStack.back());
            CloseTop();
        }
        if (!anStack.empty())
            CloseTop();
        // The inner codes were noted innermost first, so going backwards restores their old
        // nesting.
        for (auto it = anInner.rbegin(); it != anInner.rend(); ++it)
            Open(*it);
    }
    // Every piece of text closes what it opened.
    while (!anStack.empty())
        CloseTop();
    return sOut;
}

// Text passes through three steps: dropping characters XML cannot hold, escaping together with
// code replacement, and conversion to UTF-8. In raw mode only the conversion is done.
void CXMLFGenerator::WriteStr(const wchar_t* sText, unsigned int)
{
    if (!sText || !*sText)
        return;
    // Declared out here because sText may point into it until the end of the method.
    std::wstring sKept;
    const auto fIsXMLChar = [](wchar_t c) { return tIsXMLCharacter(static_cast<uint32_t>(c)); };
    if (!*m_pbRaw && !std::all_of(sText, sText + std::wcslen(sText), fIsXMLChar))
    {
        // Characters XML cannot hold (U+0001, U+FFFE) would make the file
        // unreadable: they are left out, and said once per entry.
        const std::wstring sLeftOut = tXMLLeftOutList(sText);
        for (const wchar_t* p = sText; *p; ++p)
            if (fIsXMLChar(*p))
                sKept += *p;
        tcNode* pEntry = nullptr;
        // Searches from the innermost node outwards for the nearest entry.
        for (auto it = g_apElementStack.rbegin(); it != g_apElementStack.rend() && !pEntry; ++it)
            if (*it && (*it)->IsKindOfClass(NODE_ENTRY))
                pEntry = *it;
        // Only the last entry warned about is remembered, which is enough while an entry's texts
        // arrive one after another.
        if (pEntry != m_pWarnedEntry)
        {
            m_pWarnedEntry = pEntry;
            vkLogVisibleWarning(L"Formatted XML: characters XML cannot hold (%s) left out in entry '%s'",
                                sLeftOut.c_str(), tEntryNameForMessages(pEntry).c_str());
        }
        sText = sKept.c_str();
        if (!*sText)
            return;
    }
    // A member rather than a local, so its memory can be reused from one text to the next.
    m_s8.clear();
    // Most texts hold nothing to escape or convert.
    if (*m_pbRaw || !std::wcspbrk(sText, L"&<>'\"%\r"))
        tToUTF8(sText, m_s8);
    else
        tToUTF8(tXMLFText(sText, m_asTags, m_abOpen).c_str(), m_s8);
    tWriteRaw(this, m_s8);
}

// ---- the export procedure ----

namespace
{
std::wstring tXMLFNodeName(const tcNode* pNode)
{
    const wchar_t* s = pNode ? pNode->GetAttributeSByID(1) : nullptr;
    return s ? s : L"";
}
}

// Sections are handled one after another, each with its own file dialog. Cancelling or failing at
// one ends the run, but the files of earlier sections stay written.
int Export_XMLF(tcDocument* pDoc, const SExportOptions& options, void*)
{
    tcDebugInfo debug("Export_XMLF");
    vkLog(L"Export_XMLF");
    if (tSoftAssert(pDoc && pDoc->GetDictionary(), "ExportXMLFormatted.cpp", 1209, "pDoc->GetDictionary()"))
        return -1;
    tcDictionary* pRoot = pDoc->GetDictionary();
    const int nSections = pRoot->GetNumLanguages();
    unsigned uEntries = 0;
    // Entries are counted over all sections first, so an empty dictionary gives one message and no
    // file dialog.
    for (int i = 0; i < nSections; ++i)
        if (tcLanguage* pSection = pRoot->GetLanguage(i))
            uEntries += pSection->GetNumChildren();
    if (uEntries == 0)
    {
        tPromptMessageBox(tLocText("MESSAGE_NOTHING_TO_DO"), tLocText("MESSAGE_NOTHING_TO_DO"),
                          wxOK | wxICON_INFORMATION, wxOK);
        return 1;
    }
    tXMLFTags asTags = tDefaultXMLFTags();
    const std::wstring sEntryID = tAttributeNameSetting(L"ExportEntryID");
    const std::wstring sRefTargets = tAttributeNameSetting(L"ExportReferenceTargets");
    // Done once before the loop, so every section's file uses the same tag names.
    tRenameClashingXMLFTags(pDoc, asTags);

    const std::wstring sDocName = tExportBaseName(pDoc);
    for (int i = 0; i < nSections; ++i)
    {
        tcLanguage* pSection = pRoot->GetLanguage(i);
        // Sections without entries are passed over without a dialog, but still count in the title:
        // if the second of three is empty, the dialogs get 1 of 3 and 3 of 3.
        if (!pSection || pSection->GetNumChildren() == 0)
            continue;
        const std::wstring sSectionName = tXMLFNodeName(pSection);
        const std::wstring sTitle = wxString::Format(wxString(tLocText("EXPORT_CHOOSE_FILE")), sSectionName.c_str(),
                                                     i + 1, nSections)
                                        .ToStdWstring();
        const std::wstring sDefault = tMakeValidFilenameW(sDocName + L" - " + sSectionName + L".xml");
        const std::wstring sWildcard = tLocText("FILETYPE_XML") + L" (*.xml)|*.xml|" + tLocText("FILETYPE_TEXT") +
                                       L" (*.txt)|*.txt|" + tLocText("FILETYPE_ALL") + L" (*.*)|*.*";
        const std::wstring sPath = tAskExportFile(pDoc, sWildcard, sDefault, sTitle);
        if (sPath.empty())
            return 0;
        // Lives until the end of this round of the loop, so the notice also covers the XSLT step
        // and is gone before the next dialog.
        std::unique_ptr<wxBusyInfo> pBusy;
        if (tPromptMayShowModal())
            pBusy = std::make_unique<wxBusyInfo>(wxString(tLocText("EXPORT_EXPORTING")));
        vkLog(L"Export_XMLF: Export section START");
        // Declared before the exporter and the generator, since both keep its address and are
        // destroyed before it. All three are new for each section, so style variant numbers,
        // warnings and line state start afresh in each file.
        bool bRaw = false;
        CXMLF exporter(sEntryID, sRefTargets, &bRaw);
        CXMLFGenerator generator(asTags, &bRaw);
        exporter.Init(sPath.c_str(), &options, &generator);
        if (!exporter.IsOpen())
            return -1;
        exporter.Export(pSection);
        exporter.Done();
        // Asked after Done, so that errors from finishing the file are counted as well.
        if (exporter.HasWriteError())
            return -1;
        vkLog(L"Export_XMLF: tOptionallyDoXSLTTransforms");
        // Comes after Done because the transforms are given the path of the file, which has to be
        // complete by then.
        tOptionallyDoXSLTTransforms(pDoc, sPath, std::wstring());
        vkLog(L"Export_XMLF: Export section DONE");
    }
    vkLog(L"Export_XMLF: Done");
    return 1;
}
