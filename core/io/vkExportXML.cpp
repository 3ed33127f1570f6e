/*
 * Writes a dictionary document as an XML file, optionally with an XSL stylesheet next to it.
 * OutputXML runs WriteXML, which opens the output, works out the excluded entries, writes header,
 * DTD and node tree in that order, and commits the files only when all of it is written. WriteNode
 * walks the tree recursively, and text on its way to the stream passes the escaping methods, which
 * depend on whether the file carries its own DTD. The methods share the current stream, the indent
 * depth, the section number and the text collected for the open element. Characters XML cannot
 * hold are gathered per entry and reported when the writer moves on to another one.
 */
#include "io/vkExportXML.h"

#include "model/vkFilter.h"
#include "foundation/vkAssert.h"
#include "foundation/vkBuildInfo.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "foundation/vkXML.h"
#include "io/vkExportInterchange.h"
#include "model/vkNodeXML.h"
#include "io/vkXMLOutput.h"
#include "io/vkXSLTTransforms.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkAutoNumber.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEntity.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkOrder.h"
#include "model/vkReference.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "model/vkUser.h"

#include <wx/string.h>

#include <cstdint>
#include <ctime>
#include <cwchar>

namespace
{
// WriteNode puts one before and one after an element's own text when bUseHiddenCharactersForPCDATA
// is on. U+200B lies in the range XML allows, so it does not count as a character to leave out.
const wchar_t kZeroWidthSpace = 0x200B;

bool IsXMLChar(uint32_t c)
{
    return tIsXMLCharacter(c);
}

// Texts that need no escaping at all are written as they are.
bool NeedsXMLEscape(const wchar_t* s, bool bQuotes)
{
    for (; *s; ++s)
    {
        wchar_t c = *s;
        // Quotes matter only inside an attribute value: a text with a quotation mark and nothing
        // else special gives false as element text and true as an attribute value.
        if (c == L'&' || c == L'<' || c == L'>' || (bQuotes && (c == L'"' || c == L'\'')))
            return true;
        // A character XML cannot hold also counts as needing escape, because the callers note
        // left-out characters only for texts that this test catches.
        if (!IsXMLChar(static_cast<uint32_t>(c)))
            return true;
    }
    return false;
}

bool IsNameStart(wchar_t c) { return tIsValidXMLName(std::wstring(1, c).c_str()) == 0; }
// The leading "a" puts the tested character in second place, where XML allows more than at the
// start: the digit 7 passes here but fails IsNameStart.
bool IsNameChar(wchar_t c) { return tIsValidXMLName((L"a" + std::wstring(1, c)).c_str()) == 0; }

// Skips an XML name at s; the position after it, or null when none starts.
const wchar_t* SkipName(const wchar_t* s)
{
    if (!*s || !IsNameStart(*s))
        return nullptr;
    ++s;
    while (*s && IsNameChar(*s))
        ++s;
    return s;
}

const wchar_t* SkipBlanks(const wchar_t* s)
{
    // These four are the white space characters of XML. The terminating null is none of them, so
    // the loop stops at the end of the string.
    while (*s == L' ' || *s == L'\t' || *s == L'\n' || *s == L'\r')
        ++s;
    return s;
}

// The comment text made safe: "--" may not stand inside a comment.
std::string CommentText(const std::wstring& s)
{
    std::string s8 = tToUTF8(s);
    size_t n;
    // The search starts again after each replacement, because the new text can form another pair
    // with what follows: "---" becomes "- --" and then "- - -".
    while ((n = s8.find("--")) != std::string::npos)
        s8.replace(n, 2, "- -");
    // A final hyphen would join the hyphens of the comment's end mark, so a blank is put after it.
    if (!s8.empty() && s8.back() == '-')
        s8 += ' ';
    return s8;
}
}

// Converts in two stages: the shared conversion runs first, and only a result that still fails the
// name test goes through the character-by-character fallback. A null name is treated as an empty
// one.
std::wstring tMakeStrictXMLName(const wchar_t* sName)
{
    wxString s(sName ? sName : L"");
    tMakeValidXMLName(s);
    std::wstring w = s.ToStdWstring();
    if (tIsValidXMLName(w.c_str()) == 0)
        return w;
    // If "1 b" got this far, the blank would become an underscore and, since a digit cannot start
    // a name, another would go in front: "_1_b". An empty name ends up as a single underscore.
    for (size_t i = 0; i < w.size(); ++i)
        if (!IsNameChar(w[i]))
            w[i] = L'_';
    if (w.empty() || !IsNameStart(w[0]))
        w.insert(w.begin(), L'_');
    return w;
}

std::string tMakeStrictXMLName8(const wchar_t* sName) { return tToUTF8(tMakeStrictXMLName(sName)); }

// Scans the text once with a stack of open element names, and tells EscapeValue whether tags in a
// text may go out as markup. Null and plain text count as balanced. Comments are accepted;
// processing instructions and CDATA sections are refused, because no name starts after their
// opening bracket. Ampersands are not looked at here, they are the escaper's business.
bool tIsBalancedXMLFragment(const wchar_t* sText)
{
    if (!sText)
        return true;
    std::vector<std::wstring> aOpen;
    const wchar_t* p = sText;
    while (*p)
    {
        // XML does not allow "]]>" in character data. The distance check keeps the look back from
        // reading before the start of the text.
        if (*p == L'>' && p - sText >= 2 && p[-1] == L']' && p[-2] == L']')
            return false;
        if (*p != L'<')
        {
            ++p;
            continue;
        }
        ++p;
        if (std::wcsncmp(p, L"!--", 3) == 0)
        {
            // The first double hyphen must be the one that closes the comment, so a comment
            // containing "a--b" is refused, as is one that never ends.
            const wchar_t* e = std::wcsstr(p + 3, L"--");
            if (!e || e[2] != L'>')
                return false;
            p = e + 3;
            continue;
        }
        bool bEnd = *p == L'/';
        if (bEnd)
            ++p;
        const wchar_t* e = SkipName(p);
        if (!e)
            return false;
        std::wstring sName(p, e);
        p = e;
        if (bEnd)
        {
            p = SkipBlanks(p);
            // An end tag must name the element opened last. With b and then i open, an end tag for
            // b is refused because i is on top of the stack.
            if (*p != L'>' || aOpen.empty() || aOpen.back() != sName)
                return false;
            aOpen.pop_back();
            ++p;
            continue;
        }
        // Collects the names seen in this one tag, since XML forbids giving an attribute twice.
        std::vector<std::wstring> aAttrs;
        for (;;)
        {
            // The blanks are skipped in b while p stays where it was, so that the check below can
            // tell whether there were any.
            const wchar_t* b = SkipBlanks(p);
            if (*b == L'>' || (*b == L'/' && b[1] == L'>'))
            {
                p = b;
                break;
            }
            // No blank was skipped, so an attribute follows the element name or the previous value
            // directly, as in x="1"y="2". XML wants white space there.
            if (b == p)
                return false;
            const wchar_t* n = SkipName(b);
            if (!n)
                return false;
            std::wstring sAttr(b, n);
            for (const std::wstring& a : aAttrs)
                if (a == sAttr)
                    return false;
            aAttrs.push_back(sAttr);
            p = SkipBlanks(n);
            if (*p != L'=')
                return false;
            p = SkipBlanks(p + 1);
            wchar_t q = *p;
            if (q != L'"' && q != L'\'')
                return false;
            ++p;
            // The value runs to the same kind of quote that opened it, so the other kind may stand
            // inside. A left angle bracket in a value, or a text ending before the closing quote,
            // is refused.
            while (*p && *p != q)
            {
                if (*p == L'<')
                    return false;
                ++p;
            }
            if (!*p)
                return false;
            ++p;
        }
        // An empty element closes itself: both characters of its end are passed over and its name
        // is not put on the stack.
        if (*p == L'/')
            p += 2;
        else
        {
            aOpen.push_back(sName);
            ++p;
        }
    }
    // Names still on the stack are elements that were never closed.
    return aOpen.empty();
}

// The debug context entered here is left again in the destructor, so the two calls must stay
// paired.
tcExportXML::tcExportXML() : m_sSenseRefPrefix(L":") { tDebugContextEnter(L"ExportXML"); }

tcExportXML::~tcExportXML() { tDebugContextLeave(L"ExportXML"); }

tcXMLOutput* tcExportXML::NewOutput() { return new tcXMLOutput(); }

// Sets the writer up on a stream the caller owns, whereas WriteXML opens its own and does not come
// through here. The pointers are kept, not copied, so they must outlive the writing, and
// pXMLOptions must not be null because WriteNode reads it unchecked. A negative section number
// becomes 0.
void tcExportXML::Init(tcDocument* pDoc, tcXMLOutput* pOut, const SExportOptions& options,
                       tsXMLExportOptions* pXMLOptions, int nSection)
{
    m_pStream = pOut;
    m_nIndent = 0;
    m_nSection = static_cast<unsigned>(nSection < 0 ? 0 : nSection);
    m_Options = options;
    m_pXMLOptions = pXMLOptions;
    m_pDoc = pDoc;
    m_sSenseRefPrefix = L":";
    if (pDoc && pDoc->GetProperties())
        m_sSenseRefPrefix = pDoc->GetProperties()->GetStringS(L"Format", L"SenseReferencePrefix", L":");
}

void tcExportXML::SetSectionOptions(unsigned nSection, const tsXMLSectionOptions& options)
{
    m_mapSectionOptions[nSection] = options;
}

const tsXMLSectionOptions& tcExportXML::GetSectionOptions(unsigned nSection)
{
    // A section for which no options were set gets a default entry on first access, which is why
    // this method is not const.
    return m_mapSectionOptions[nSection];
}

// Puts the stylesheet beside the document with the extension exchanged: "/out/dict.xml" gives
// "/out/dict.xsl". Only a dot after the first character of the file name counts as the start of an
// extension, so "/out.d/dict" gives "/out.d/dict.xsl" and "/out/.xml" gives "/out/.xml.xsl".
std::wstring tcExportXML::GetStylesheetPath(const std::wstring& sPath)
{
    size_t nSlash = sPath.rfind(L'/');
    size_t nNameStart = nSlash == std::wstring::npos ? 0 : nSlash + 1;
    size_t nDot = sPath.rfind(L'.');
    std::wstring sStem = nDot != std::wstring::npos && nDot > nNameStart ? sPath.substr(0, nDot) : sPath;
    std::wstring sXSL = sStem + L".xsl";
    // An export that is itself named "a.xsl" would share its path with the stylesheet, so the
    // stylesheet becomes "a.xsl.xsl".
    if (sXSL == sPath)
        sXSL = sPath + L".xsl";
    return sXSL;
}

tcStyles* tcExportXML::CurrentStyles() const { return m_pDoc ? m_pDoc->GetCurrentStyles() : nullptr; }

void tcExportXML::LogFailure(const wchar_t* sWhere, const std::wstring& sReason)
{
    // The reason is kept as well as logged, because WriteXML itself returns no more than -1.
    m_sLastError = sReason;
    vkLogError(L"%s: %s", sWhere, sReason.c_str());
}

// ---- names and escaping --------------------------------------------------

std::wstring tcExportXML::FileElementName(const tcElement* pElement) const
{
    const wchar_t* s = pElement->GetName();
    return s ? s : L"";
}

const std::string& tcExportXML::ElementName8(const tcElement* pElement)
{
    // The name is made valid and converted to UTF-8 once, then found again by the element's
    // pointer. A null element gets the name made from an empty string.
    auto it = m_mapElementNames.find(pElement);
    if (it != m_mapElementNames.end())
        return it->second;
    return m_mapElementNames[pElement] = tToUTF8(tMakeStrictXMLName(pElement ? FileElementName(pElement).c_str() : L""));
}

const std::string& tcExportXML::AttributeName8(const tcAttribute* pAttr)
{
    auto it = m_mapAttributeNames.find(pAttr);
    if (it != m_mapAttributeNames.end())
        return it->second;
    return m_mapAttributeNames[pAttr] = tToUTF8(tMakeStrictXMLName(pAttr ? pAttr->GetName() : L""));
}

namespace
{
// Characters a reader would not get back as written: line breaks and tabs
// in attribute values (normalised to blanks) and carriage returns in text
// (read as line feeds); they go out as character references.
bool HasUnreadableBreaks(const wchar_t* s, bool bAttribute)
{
    for (; *s; ++s)
        if (*s == L'\r' || (bAttribute && (*s == L'\n' || *s == L'\t')))
            return true;
    return false;
}

bool HasPredefinedEntity(tcDocument* pDoc)
{
    // Without a document or a DTD the loop does not run and the answer is false. Entities without
    // a name are passed over.
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    for (unsigned i = 0; pDTD && i < pDTD->GetNumEntities(); ++i)
        if (const wchar_t* sName = pDTD->GetEntity(static_cast<int>(i))->GetEntity())
            for (const wchar_t* sKnown : {L"amp", L"lt", L"gt", L"quot", L"apos"})
                if (std::wcscmp(sName, sKnown) == 0)
                    return true;
    return false;
}

bool HoldsBlank(const wchar_t* s)
{
    // A plain space does not count, only tabs and line breaks do. Null gives false.
    for (; s && *s; ++s)
        if (*s == L'\t' || *s == L'\n' || *s == L'\r')
            return true;
    return false;
}

// Whether the node's own text (its text children, or its text attribute)
// holds a tab or a line break.
bool HoldsBlanksToKeep(tcNode* pNode, const std::wstring& sText)
{
    if (HoldsBlank(sText.c_str()))
        return true;
    // Only direct text children are checked. Text deeper down belongs to an inner element, which
    // makes its own decision when WriteNode reaches it.
    for (tcNode* pChild : pNode->GetChildren())
        if (pChild && pChild->GetClassType() == NODE_TEXTNODE && HoldsBlank(static_cast<tcText*>(pChild)->GetText()))
            return true;
    return false;
}

// Must run after escaping, otherwise the ampersand of the reference would itself be escaped. CR
// and LF between a and b become "a&#xD;&#xA;b" in an attribute value; with bAttribute false only
// the CR is replaced and the line feed stays.
std::wstring BreaksAsReferences(const std::wstring& s, bool bAttribute)
{
    std::wstring out;
    out.reserve(s.size() + 16);
    for (wchar_t c : s)
        if (c == L'\r')
            out += L"&#xD;";
        else if (bAttribute && c == L'\n')
            out += L"&#xA;";
        else if (bAttribute && c == L'\t')
            out += L"&#x9;";
        else
            out.push_back(c);
    return out;
}

}

// Escapes by one of two routes. A file with its own DTD can refer to the document's entities, so
// they are used directly. Otherwise the entities the document defines are first expanded to their
// characters, and only the five predefined names serve for escaping. bMarkup lets tags in the text
// stand as tags, provided they are balanced. s must not be null.
std::wstring tcExportXML::EscapeValue(const wchar_t* s, bool bAttribute, bool bMarkup)
{
    if (HasInternalDTD())
    {
        if (bAttribute)
            return tEscapeXMLCharacters(m_pDoc, s);
        return bMarkup && tIsBalancedXMLFragment(s) ? tEscapeXMLCharacters_PCDATA(m_pDoc, s)
                                                    : tEscapeXMLContent(m_pDoc, s);
    }
    // The tables are built from the DTD the first time a value needs them and are then reused for
    // later values.
    if (!m_pFileEntities)
    {
        m_pFileEntities = std::make_unique<tsXMLEntities>();
        tcDTD* pDTD = m_pDoc ? m_pDoc->GetDTD() : nullptr;
        for (unsigned i = 0; pDTD && i < pDTD->GetNumEntities(); ++i)
        {
            const tcEntity* pEntity = pDTD->GetEntity(static_cast<int>(i));
            const wchar_t* sName = pEntity->GetEntity();
            if (!sName || !*sName)
                continue;
            bool bPredefined = false;
            for (const wchar_t* sKnown : {L"amp", L"lt", L"gt", L"quot", L"apos"})
                bPredefined = bPredefined || std::wcscmp(sName, sKnown) == 0;
            // The two lists go separate ways: predefined names are handed to the escaper, the
            // others are replaced by ExpandOwnEntities before it runs. An entity without a value
            // is stored as empty text, so its reference disappears from the output.
            if (bPredefined)
                m_pFileEntities->m_vNames.push_back(sName);
            else
                m_aOwnEntities.emplace_back(sName, pEntity->GetValue() ? pEntity->GetValue() : L"");
        }
        m_pFileEntities->m_cEndChar = pDTD ? pDTD->GetEntityEndChar() : L';';
    }
    const std::wstring sExpanded = ExpandOwnEntities(s);
    if (bAttribute)
        return tEscapeXMLCharactersWith(m_pFileEntities.get(), sExpanded.c_str());
    const std::wstring sData = tEscapeXMLCharactersWith_PCDATA(m_pFileEntities.get(), sExpanded.c_str());
    // The expanded text is tested, since that is what gets written. In "a < b" no name follows the
    // bracket, so the text is not balanced and its angle brackets are escaped.
    if (bMarkup && tIsBalancedXMLFragment(sExpanded.c_str()))
        return sData;
    return tEscapeAngleBrackets(sData);
}

// Replaces references to the document's own entities by their values. With an entity "co" of value
// "A&B" and the end character ";", the text "x&co;y" becomes "xA&#38;By".
std::wstring tcExportXML::ExpandOwnEntities(const wchar_t* s) const
{
    if (m_aOwnEntities.empty() || !std::wcschr(s, L'&'))
        return s;
    // An end character of zero means none was set, and the usual semicolon is taken.
    const wchar_t cEnd = m_pFileEntities && m_pFileEntities->m_cEndChar ? m_pFileEntities->m_cEndChar : L';';
    std::wstring sOut;
    sOut.reserve(std::wcslen(s) + 8);
    for (const wchar_t* p = s; *p; ++p)
    {
        const std::pair<std::wstring, std::wstring>* pFound = nullptr;
        // The end character must follow the name directly, so "co" does not match inside "&copy;".
        // The first match in list order is taken.
        if (*p == L'&')
            for (const auto& e : m_aOwnEntities)
                if (tStrStartsWithC(p + 1, e.first.c_str()) && p[1 + e.first.size()] == cEnd)
                {
                    pFound = &e;
                    break;
                }
        if (!pFound)
        {
            sOut += *p;
            continue;
        }
        // The value is characters: its own "&" and "<" stay characters
        // through the escaper that follows.
        for (const wchar_t c : pFound->second)
            if (c == L'&')
                sOut += L"&#38;";
            else if (c == L'<')
                sOut += L"&#60;";
            else
                sOut += c;
        // Moves p from the ampersand to the end character, and the loop's own step then passes it.
        // For "&co;" p goes from 0 to 3 and on to 4. The inserted value is not scanned again, so
        // references inside it are not expanded.
        p += pFound->first.size() + 1;
    }
    return sOut;
}

void tcExportXML::NoteLeftOutCharacters(const wchar_t* s)
{
    // Characters still pending belong to the previous entry, so they are reported under its name
    // before m_pWarnedEntry moves on.
    if (m_pWarnedEntry != m_pCurrentEntry)
        SayLeftOutCharacters();
    m_pWarnedEntry = m_pCurrentEntry;
    // Every kind an entry holds, said once when the entry is written.
    for (; s && *s; ++s)
        if (!IsXMLChar(static_cast<uint32_t>(*s)))
        {
            const std::wstring sOne = tXMLLeftOutList(std::wstring(1, *s).c_str());
            // The blanks around both strings make the search compare whole items, so an item that
            // is merely part of a longer one is still added.
            if ((L" " + m_sLeftOut + L" ").find(L" " + sOne + L" ") == std::wstring::npos)
                m_sLeftOut += (m_sLeftOut.empty() ? L"" : L" ") + sOne;
        }
}

// Reports and then empties the list, so calling it again with nothing new is silent. It names
// m_pWarnedEntry, the entry the characters were found in, which may already differ from the
// current one.
void tcExportXML::SayLeftOutCharacters()
{
    if (m_sLeftOut.empty())
        return;
    vkLogVisibleWarning(L"XML: characters XML cannot hold (%s) left out in entry '%s'", m_sLeftOut.c_str(),
                        tEntryNameForMessages(m_pWarnedEntry).c_str());
    m_sLeftOut.clear();
}

// Writes a value for use between double quotes. The escaping comes first and the replacing of line
// breaks second, because the references put in for breaks must not be escaped again. Null writes
// nothing.
void tcExportXML::WriteEscapedAttr(const wchar_t* s)
{
    if (!s)
        return;
    const bool bBreaks = KeepsLineBreaks() && HasUnreadableBreaks(s, true);
    const bool bEscape = NeedsXMLEscape(s, true);
    if (bEscape)
        NoteLeftOutCharacters(s);
    // This mode does not go through EscapeValue, so neither the document's entities nor the tables
    // built there play a part.
    if (StoresParsedText())
    {
        const std::wstring sEscaped =
            bEscape ? tEscapeXMLParsedText(tNumericReferencesAsCharacters(s).c_str(), true) : std::wstring(s);
        m_pStream->WriteW(bBreaks ? BreaksAsReferences(sEscaped, true) : sEscaped);
        return;
    }
    if (!bEscape)
    {
        if (bBreaks)
            m_pStream->WriteW(BreaksAsReferences(s, true));
        else
            m_pStream->WriteW(s);
        return;
    }
    const std::wstring sEscaped = EscapeValue(s, true, false);
    m_pStream->WriteW(bBreaks ? BreaksAsReferences(sEscaped, true) : sEscaped);
}

// True only if the element can hold text and defines no xml:space of its own. An element that has
// one writes it with its other attributes, and a second one would make the tag ill-formed.
bool tcExportXML::MarksBlanksOf(tcElement* pElement) const
{
    return MarksKeptBlanks() && HasInternalDTD() && (pElement->FindAttributePCData() || pElement->AllowsPCDATA()) &&
           !pElement->FindAttributeByName(L"xml:space");
}

// The counterpart of WriteEscapedAttr for element content. WriteNode passes bMarkup as false for
// text nodes, whose brackets are always characters, and as true for an element's text attribute,
// which may contain tags.
void tcExportXML::WriteEscapedText(const wchar_t* s, bool bMarkup)
{
    if (!s)
        return;
    // Tabs and line feeds of text as references where the reader is told to
    // keep them; carriage returns always.
    const bool bAll = MarksKeptBlanks();
    const bool bBreaks = KeepsLineBreaks() && HasUnreadableBreaks(s, bAll);
    const bool bEscape = NeedsXMLEscape(s, false);
    if (bEscape)
        NoteLeftOutCharacters(s);
    if (StoresParsedText() && bEscape)
    {
        const std::wstring sEscaped = tEscapeXMLParsedText(tNumericReferencesAsCharacters(s).c_str(), false);
        m_pStream->WriteW(bBreaks ? BreaksAsReferences(sEscaped, bAll) : sEscaped);
        return;
    }
    if (!bEscape)
    {
        if (bBreaks)
            m_pStream->WriteW(BreaksAsReferences(s, bAll));
        else
            m_pStream->WriteW(s);
        return;
    }
    const std::wstring sEscaped = EscapeValue(s, false, bMarkup);
    m_pStream->WriteW(bBreaks ? BreaksAsReferences(sEscaped, bAll) : sEscaped);
}

// Nothing can be escaped in a CDATA section, so the text is copied in runs and characters XML
// cannot hold fall between them. pRun is the start of what is not yet written. s must not be null,
// since the loop reads it directly.
void tcExportXML::WriteCDATA(const wchar_t* s)
{
    NoteLeftOutCharacters(s);
    m_pStream->Write("<![CDATA[");
    const wchar_t* pRun = s;
    for (const wchar_t* p = s; *p; ++p)
    {
        bool bSplit = p[0] == L']' && p[1] == L']' && p[2] == L'>';
        if (!bSplit && IsXMLChar(static_cast<uint32_t>(*p)))
            continue;
        // For "a]]>b" the run "a" is written here, the split then puts "]]" into the first section
        // and ">" into a second, and pRun continues at "b".
        m_pStream->WriteW(pRun, static_cast<size_t>(p - pRun));
        if (bSplit)
        {
            // "]]>" cannot stand inside a section: end it after "]]" and go
            // on in a new one.
            m_pStream->Write("]]]]><![CDATA[>");
            p += 2;
        }
        pRun = p + 1;
    }
    m_pStream->WriteW(pRun);
    m_pStream->Write("]]>");
}

// Reads the DTD itself instead of m_aOwnEntities, because EscapeValue fills that list only when
// the file has no DTD of its own, while WriteNode needs this answer when it has one. References to
// predefined names do not count.
bool tcExportXML::HoldsOwnEntityReference(const wchar_t* s) const
{
    tcDTD* pDTD = m_pDoc ? m_pDoc->GetDTD() : nullptr;
    if (!s || !pDTD || pDTD->GetNumEntities() == 0)
        return false;
    const wchar_t cEnd = pDTD->GetEntityEndChar() ? pDTD->GetEntityEndChar() : L';';
    for (const wchar_t* p = std::wcschr(s, L'&'); p; p = std::wcschr(p + 1, L'&'))
        for (unsigned i = 0; i < pDTD->GetNumEntities(); ++i)
        {
            const wchar_t* sName = pDTD->GetEntity(static_cast<int>(i))->GetEntity();
            if (!sName || !*sName)
                continue;
            bool bPredefined = false;
            for (const wchar_t* sKnown : {L"amp", L"lt", L"gt", L"quot", L"apos"})
                bPredefined = bPredefined || std::wcscmp(sName, sKnown) == 0;
            const size_t n = std::wcslen(sName);
            if (!bPredefined && std::wcsncmp(p + 1, sName, n) == 0 && p[1 + n] == cEnd)
                return true;
        }
    return false;
}

// An XML reader hands over an attribute value with the entities expanded:
// the values that hold references to the document's own entities are
// written once more, as written, in a comment before the tag, which this
// program's reader takes them from (another reader skips it).
void tcExportXML::WriteKeptEntityReferences(tcNode* pNode, tcElement* pElement, bool bInline)
{
    std::string sNote;
    for (unsigned k = 0; k < pElement->GetNumAttributes(); ++k)
    {
        tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(k));
        // The text attribute (ID 0) goes into the element's content and fixed values are not
        // written to the tag at all, so neither needs a note.
        if (!pAttr || pAttr->GetID() == 0 || pAttr->GetType() != ATTR_CDATA || pAttr->GetDefaultType() == ATTRDEF_FIXED)
            continue;
        const wchar_t* s = pNode->GetAttributeS(pAttr);
        if (!HoldsOwnEntityReference(s))
            continue;
        std::wstring sWritten;
        // "--" cannot stand in a comment, and a reader turns a raw CR into LF.
        for (wchar_t c : EscapeValue(s, true, false))
            sWritten += c == L'-' ? L"&#x2D;" : c == L'\r' ? L"&#xD;" : c == L'\n' ? L"&#xA;" : c == L'\t' ? L"&#x9;"
                                                                                                   : std::wstring(1, c);
        // Names and values have the form they have in the tag, apart from the replaced characters:
        // a value "a--b" stands here as "a&#x2D;&#x2D;b".
        sNote += " " + AttributeName8(pAttr) + "=\"" + tToUTF8(sWritten) + "\"";
    }
    if (sNote.empty())
        return;
    // Where white space is being kept, an indent or line break around the comment would become
    // part of the surrounding text.
    if (!bInline)
        WriteIndent();
    m_pStream->Write("<!-- ATTREFS" + sNote + " -->");
    if (!bInline)
        m_pStream->WriteChar('\n');
}

void tcExportXML::WriteAttrPair(tcAttribute* pAttr, const wchar_t* sValue)
{
    // An empty value drops the whole attribute, name included, if the writer is set to omit empty
    // ones.
    if ((!sValue || !*sValue) && OmitEmptyAttributeValues())
        return;
    m_pStream->WriteChar(' ');
    m_pStream->Write(AttributeName8(pAttr));
    m_pStream->Write("=\"");
    WriteEscapedAttr(sValue);
    m_pStream->WriteChar('"');
}

// Writes the value as it is, without escaping. The calls from this code pass numbers as digits; a
// value that can hold quotes, brackets or ampersands belongs in WriteAttrPair.
void tcExportXML::WriteAttrPair8(tcAttribute* pAttr, const std::string& sValue)
{
    if (sValue.empty() && OmitEmptyAttributeValues())
        return;
    m_pStream->WriteChar(' ');
    m_pStream->Write(AttributeName8(pAttr));
    m_pStream->Write("=\"");
    m_pStream->Write(sValue);
    m_pStream->WriteChar('"');
}

// ---- line helpers ----------------------------------------------------------

void tcExportXML::WriteIndent() { m_pStream->WriteTabs(m_nIndent); }

// Name and attributes are written unescaped, so the caller must pass attributes that are already
// escaped and complete. Null attributes leave only the name.
void tcExportXML::StartTagLine(const wchar_t* sName, const char* sAttributes, const char* sEnd)
{
    WriteIndent();
    m_pStream->WriteChar('<');
    m_pStream->WriteW(sName);
    if (sAttributes)
    {
        m_pStream->WriteChar(' ');
        m_pStream->Write(sAttributes);
    }
    m_pStream->Write(sEnd);
}

void tcExportXML::ElementBegin(const wchar_t* sName, const char* sAttributes, bool bIndent)
{
    // The depth rises before the line is written, and ElementEnd lowers it after writing its own.
    // From depth 0 both tags stand at one tab and the depth is 0 again afterwards, so a pair must
    // be called with the same bIndent.
    if (bIndent)
        ++m_nIndent;
    StartTagLine(sName, sAttributes, ">\n");
}

void tcExportXML::ElementEnd(const wchar_t* sName, bool bIndent)
{
    WriteIndent();
    m_pStream->Write("</");
    m_pStream->WriteW(sName);
    m_pStream->Write(">\n");
    if (bIndent && m_nIndent > 0)
        --m_nIndent;
}

void tcExportXML::ElementClosed(const wchar_t* sName, const char* sAttributes, bool bIndent)
{
    // Only this one line is set deeper; the depth is restored right after it.
    if (bIndent)
        ++m_nIndent;
    StartTagLine(sName, sAttributes, " />\n");
    if (bIndent)
        --m_nIndent;
}

// ---- the driver ------------------------------------------------------------

int tcExportXML::WriteXML(tcDocument* pDoc, const wchar_t* sPath, const SExportOptions& options,
                          tsXMLExportOptions* pXMLOptions)
{
    // Returns 0 on success and -1 on failure, with the reason in m_sLastError. Both output files
    // are committed at the very end, so a header that fails leads to no commit at all.
    m_sLastError.clear();
    const std::wstring sTarget = sPath ? sPath : L"";
    m_pOwnedStream.reset(NewOutput());
    if (!m_pOwnedStream->Open(sTarget))
    {
        LogFailure(L"WriteXML", m_pOwnedStream->GetError());
        m_pOwnedStream.reset();
        return -1;
    }
    m_pStream = m_pOwnedStream.get();
    m_nSection = 0;
    m_nIndent = 0;
    static tsXMLExportOptions s_NoOptions;
    // The static object is reset on each call, so a call without options starts from the defaults
    // and not from what an earlier one left behind.
    s_NoOptions = tsXMLExportOptions();
    m_pXMLOptions = pXMLOptions ? pXMLOptions : &s_NoOptions;
    m_pDoc = pDoc;
    // tSoftAssert gives true when the condition does not hold, so this branch is the one without a
    // document. The stream is released here because the cleanup at the end of the method is not
    // reached.
    if (tSoftAssert(m_pDoc != nullptr, "vkOutputXML", __LINE__, "m_pDoc!=NULL"))
    {
        m_pOwnedStream.reset();
        m_pStream = nullptr;
        m_sLastError = L"There is no document.";
        return -1;
    }
    m_Options = options;
    vkLog(L"WriteXML: Calculating exclusions");
    // The exclusions must be complete before writing starts, because WriteNode asks about each
    // entry as it comes to it. The entry table is emptied too, since it may hold pointers into
    // another document.
    m_Exclusions = tcExclusionHelper();
    m_mapEntries.clear();
    m_bEntryMapBuilt = false;
    if (tcDictionary* pDict = m_pDoc->GetDictionary())
    {
        int nSection = 0;
        for (tcNode* pSection : pDict->GetChildren())
        {
            // Other children do not advance nSection, so filter 1 belongs to the second real
            // section even if another node stands between the two.
            if (!pSection || !pSection->IsClass(NODE_SECTION))
                continue;
            tcFilter* pFilter = m_pDoc->GetCurrentFilter(nSection);
            std::function<bool(tcEntry*)> fPasses;
            // Without a filter fPasses stays empty, and only the export options are left to decide
            // about the section's entries.
            if (pFilter)
                fPasses = [pFilter](tcEntry* pEntry) { return pFilter->Pass(pEntry, nullptr); };
            m_Exclusions.ExcludeSectionEntries(pSection, m_Options, fPasses);
            ++nSection;
        }
    }
    vkLog(L"WriteXML: %d entry/ies excluded.", static_cast<int>(m_Exclusions.GetNumExcluded()));

    int nResult = WriteXMLHeader(sTarget.c_str());
    if (nResult >= 0)
    {
        vkLog(L"WriteXML: Write DTD");
        WriteXMLDTD();
        vkLog(L"WriteXML: Write Document");
        WriteXMLDoc();
        // No further entry follows that would trigger the report, so the characters left out of
        // the last one are reported here.
        SayLeftOutCharacters();
        vkLog(L"WriteXML: Write Document DONE");
    }
    // The stylesheet first, so that a file that links it never lacks it.
    if (nResult >= 0 && m_pStylesheet && !m_pStylesheet->Commit())
    {
        LogFailure(L"WriteXML", m_pStylesheet->GetError());
        nResult = -1;
    }
    if (nResult >= 0 && !m_pOwnedStream->Commit())
    {
        LogFailure(L"WriteXML", m_pOwnedStream->GetError());
        nResult = -1;
    }
    // Runs after success and failure alike. m_pStream must be cleared along with the owned stream
    // it points into, and the exclusions and the table refer to entries of this document only.
    m_pStylesheet.reset();
    m_pOwnedStream.reset();
    m_pStream = nullptr;
    m_Exclusions = tcExclusionHelper();
    m_mapEntries.clear();
    m_bEntryMapBuilt = false;
    return nResult < 0 ? -1 : 0;
}

void tcExportXML::WriteGeneratorComments()
{
    m_pStream->Write("<!-- Generated by ");
    // The program name is free text and could contain a double hyphen, which would break the
    // comment it stands in.
    m_pStream->Write(CommentText(g_App.GetAppName()));
    m_pStream->Write(" (build ");
    m_pStream->Write(tGetBuildDate());
    m_pStream->WriteChar(' ');
    m_pStream->Write(tGetBuildTime());
    m_pStream->Write(") -->\n");
    char aTime[64] = "";
    std::time_t t = std::time(nullptr);
    std::tm tmLocal;
    localtime_r(&t, &tmLocal);
    std::strftime(aTime, sizeof aTime, "%a %b %e %H:%M:%S %Y", &tmLocal);
    m_pStream->Write("<!-- Generated on ");
    m_pStream->Write(aTime);
    m_pStream->Write(" -->\n");
}

namespace
{
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n";
}

void tcExportXML::WriteInterchangeHeader(const char* sFormatComment, bool bKeepFileProlog)
{
    // A document read from a file writes what that file declared about
    // itself, in its encoding; any other is written as this program's own.
    const tsInterchangeFrame frame = tGetInterchangeFrame(m_pDoc);
    const std::wstring* psDecl = frame.Find(g_sFrameDeclaration);
    const std::wstring* psEncoding = frame.Find(g_sFrameEncoding);
    const std::wstring* psProlog = frame.Find(g_sFrameProlog);
    // SetEncoding changes the stream, so it comes last in the condition and is tried only when all
    // three parts were found. It must also precede the first write, so that the declaration is
    // already in that encoding. If anything is absent or the encoding is refused, the program's
    // own header is written.
    if (bKeepFileProlog && psDecl && psEncoding && psProlog &&
        m_pStream->SetEncoding(tToUTF8(*psEncoding), frame.Find(g_sFrameByteOrderMark) != nullptr))
    {
        if (const std::wstring* psLineEnd = frame.Find(g_sFrameLineEnd))
            m_pStream->SetLineEnd(tToUTF8(*psLineEnd));
        m_pStream->WriteW(*psDecl);
        m_pStream->WriteW(*psProlog);
        return;
    }
    m_pStream->Write(kDeclaration);
    WriteGeneratorComments();
    m_pStream->Write(sFormatComment);
    m_pStream->WriteChar('\n');
}

void tcExportXML::WriteInterchangeEpilog()
{
    // An epilog of two line feeds and a comment loses the first feed only; one that starts with
    // anything else is written whole.
    const tsInterchangeFrame frame = tGetInterchangeFrame(m_pDoc);
    const std::wstring* ps = frame.Find(g_sFrameEpilog);
    if (!ps)
        return;
    // The root's end tag ended its line already.
    m_pStream->WriteW(ps->compare(0, 1, L"\n") == 0 ? ps->substr(1) : *ps);
}

// Two cases count: attribute ID 1 on element type 4, and an attribute named AlphabetQuicklinks on
// an element of any type. The attribute's name must not be null, since wcscmp reads it.
bool tcExportXML::IsProgramAttribute(tcNode* pNode, tcAttribute* pAttr)
{
    if (pAttr->GetID() == 1 && pNode->GetElementTypeID() == 4)
        return true;
    return std::wcscmp(pAttr->GetName(), L"AlphabetQuicklinks") == 0;
}

// Writes everything that stands before the DTD. The stylesheet, if wanted, is opened and filled
// here but committed by WriteXML, and a failure to open it is the only case that gives -1.
int tcExportXML::WriteXMLHeader(const wchar_t* sPath)
{
    m_pStream->Write(kDeclaration);
    if (m_pXMLOptions->bXSLStylesheet)
    {
        const std::wstring sXSL = GetStylesheetPath(sPath ? sPath : L"");
        m_pStylesheet.reset(NewOutput());
        if (!m_pStylesheet->Open(sXSL))
        {
            LogFailure(L"WriteXMLHeader", m_pStylesheet->GetError());
            m_pStylesheet.reset();
            return -1;
        }
        // The link holds just the file name, so it keeps working when both files are moved
        // together to another folder.
        size_t nSlash = sXSL.rfind(L'/');
        const std::wstring sName = nSlash == std::wstring::npos ? sXSL : sXSL.substr(nSlash + 1);
        const std::string sURL = tGetURLFromFilename(sName.c_str());
        m_pStream->Write("<?xml-stylesheet type=\"text/xsl\" href=\"");
        // The file name is first turned into a URL and then escaped, because a URL may contain an
        // ampersand. The null document keeps the document's own entities out of it.
        m_pStream->WriteW(tEscapeXMLCharacters(nullptr, tFromUTF8(sURL).c_str()));
        m_pStream->Write("\"?>\n");
        m_pStylesheet->Write(kDeclaration);
        WriteXSLTDTD(m_pStylesheet.get());
        WriteXSLTDoc(m_pStylesheet.get());
    }
    WriteGeneratorComments();
    m_pStream->Write("<!-- Kelvora - XML version 1.10 -->\n");
    // These lines record the settings the file was written with: whether WriteAttr_List and
    // WriteAttr_ListN put texts or IDs, and whether WriteNode surrounds texts with zero width
    // spaces.
    m_pStream->Write(m_pXMLOptions->bListAttributesAsText ? "<!-- ExportListValuesByText: ON -->\n"
                                                          : "<!-- ExportListValuesByText: OFF -->\n");
    m_pStream->Write(m_pXMLOptions->bUseHiddenCharactersForPCDATA
                         ? "<!-- UseZeroWidthSpacesToPreventConversionOfPCDataToElements: ON -->\n"
                         : "<!-- UseZeroWidthSpacesToPreventConversionOfPCDataToElements: OFF -->\n");
    // The file declares no predefined name (a reader knows them); that the
    // document had none as entities is said, so that it is read back so.
    if (HasInternalDTD() && !HasPredefinedEntity(m_pDoc))
        m_pStream->Write("<!-- PredefinedEntities: OFF -->\n");
    return 0;
}

void tcExportXML::WriteXMLDoc()
{
    // This outer element is not a node of the document; it encloses the DTD section, the styles
    // and the node tree, so its tags are written by hand.
    m_pStream->Write("<kelvonilexicon>\n");
    vkLog(L"WriteXML:Doc: Write DTD");
    WriteDTDSection();
    vkLog(L"WriteXML:Doc: Write Styles");
    WriteXMLStyles();
    vkLog(L"WriteXML:Doc: Write document node hierarchy");
    WriteNode(m_pDoc->GetDocumentRoot(), false);
    m_pStream->Write("</kelvonilexicon>\n");
    vkLog(L"WriteXML:Doc: Done");
}

// ---- the node tree ---------------------------------------------------------

const tcNode* tcExportXML::EntryOfMessages(const tcNode* pNode) const
{
    return pNode && pNode->IsKindOfClass(NODE_ENTRY) ? pNode : nullptr;
}

// Writes a node and everything below it: start tag, attributes, children, the element's own text
// and the end tag. bPreserve says that white space counts as content at this place, so no indent
// and no line break may be added around the node. Null writes nothing.
void tcExportXML::WriteNode(tcNode* pNode, bool bPreserve)
{
    if (!pNode)
        return;
    tcElement* pElement = pNode->GetElement();
    // An excluded entry is dropped with its whole subtree. The class check has to stand before the
    // cast to tcEntry.
    if (pElement && pElement->GetID() == 4 && pNode->IsKindOfClass(NODE_ENTRY) &&
        m_Exclusions.IsEntryExcluded(static_cast<tcEntry*>(pNode)))
        return;
    if (const tcNode* pNamed = EntryOfMessages(pNode))
    {
        SayLeftOutCharacters();
        m_pCurrentEntry = pNamed;
    }
    // A unit inside an entry (a whole interchange file is one entry) names
    // what is left out of it, as long as it is being written.
    struct tcUnitScope
    {
        tcExportXML* pWriter;
        const tcNode* pOuter;
        bool bUnit;
        // Runs at every return of WriteNode, so a unit's characters are reported while it is still
        // the one being written, and messages after that name the outer entry again.
        ~tcUnitScope()
        {
            if (!bUnit)
                return;
            pWriter->SayLeftOutCharacters();
            pWriter->m_pCurrentEntry = pOuter;
        }
    } unit{this, m_pCurrentEntry, pElement && !pNode->IsKindOfClass(NODE_ENTRY) && IsUnitOfMessages(pNode)};
    if (unit.bUnit)
    {
        SayLeftOutCharacters();
        m_pCurrentEntry = pNode;
    }
    const int nClass = pNode->GetClassType();
    // Text and CDATA nodes are handled before the check for an element because they are written
    // without one. Error nodes produce no output.
    if (nClass == NODE_TEXTNODE)
    {
        WriteEscapedText(static_cast<tcText*>(pNode)->GetText(), false);
        return;
    }
    if (nClass == NODE_CDATA)
    {
        WriteCDATA(static_cast<tcCDATA*>(pNode)->GetText());
        return;
    }
    if (nClass == NODE_ERROR)
        return;
    if (tSoftAssert(pElement != nullptr, "vkOutputXML", __LINE__, "pElement!=NULL"))
        return;

    // The look-up is done once per element type. A null result is stored as well, so types without
    // the attribute are not searched again for each node.
    auto itSpace = m_mapSpaceAttrs.find(pElement);
    if (itSpace == m_mapSpaceAttrs.end())
        itSpace = m_mapSpaceAttrs.emplace(pElement, pElement->FindAttributeByName(L"xml:space")).first;
    if (itSpace->second)
    {
        const std::wstring sMode = pNode->GetAttributeDisplayAsString(itSpace->second, nullptr);
        // A node without either of the two values keeps what its parent handed down.
        if (sMode == L"preserve")
            bPreserve = true;
        else if (sMode == L"default")
            bPreserve = false;
    }

    // The reference is used again for the end tag, after the recursion may have added more names,
    // so the map must keep references valid on insertion, as the standard maps do.
    const std::string& sName = ElementName8(pElement);
    // The comment belongs in front of the tag, so it must be written before the indent and the
    // opening bracket.
    if (HasInternalDTD() && !StoresParsedText())
        WriteKeptEntityReferences(pNode, pElement, bPreserve);
    if (!bPreserve)
        WriteIndent();
    m_pStream->WriteChar('<');
    m_pStream->Write(sName);
    WriteNodeID(pNode, pElement);
    // The attribute with ID 0 is content, not part of the tag, so WriteAttribute collects it in
    // this member while it writes the others.
    m_sPCDATA.clear();
    const unsigned nAttrs = pElement->GetNumAttributes();
    for (unsigned i = 0; i < nAttrs; ++i)
        WriteAttribute(pNode, pElement->GetAttribute(static_cast<int>(i)));
    std::wstring sText;
    // The text moves to a local variable because the children written below clear and refill the
    // member.
    sText.swap(m_sPCDATA);
    // An empty text is not wrapped, otherwise an element without content would seem to have some.
    const bool bWrap = m_pXMLOptions->bUseHiddenCharactersForPCDATA && !sText.empty();
    // Without a space attribute of the element's own, text holding tabs or
    // line breaks is marked to be kept as it stands.
    const bool bOuterPreserve = bPreserve;
    if (!bPreserve && !itSpace->second && MarksKeptBlanks() && HoldsBlanksToKeep(pNode, sText) &&
        MarksBlanksOf(pElement))
    {
        // The start tag is still open here, so the mark can follow the other attributes. From now
        // on the content is kept as it stands, while bOuterPreserve remembers the state around the
        // element.
        m_pStream->Write(" xml:space=\"preserve\"");
        bPreserve = true;
    }

    const bool bRefs = nClass == NODE_REFERENCES;
    // A references node comes this way even without children, because its content is in its
    // records. So does a node with nothing but kept markup.
    if (pNode->GetNumChildren() > 0 || bRefs || HasKeptMarkup(pNode))
    {
        tcNode* pEntry = tGetNodeEntry(pNode);
        tcEntry* pProtected = pEntry && pEntry->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(pEntry) : nullptr;
        // The entry stays protected while its content is being written. The matching PopProtected
        // is at the end of this branch, so no return may be put in between.
        if (pProtected)
            g_App.PushProtected(pProtected);
        // Text alone stays on the start tag's line: line breaks and tabs
        // around it would become part of the text for a reader.
        bool bTextOnly = !bRefs;
        for (tcNode* pChild : pNode->GetChildren())
            if (pChild && pChild->GetClassType() != NODE_TEXTNODE && pChild->GetClassType() != NODE_CDATA)
                bTextOnly = false;
        // One of three grounds is enough to write the content without added breaks and indents:
        // white space is kept, the content is text alone, or the writer asks for it unchanged.
        const bool bInner = bPreserve || bTextOnly || WritesContentAsIs(pNode, pElement);
        m_pStream->WriteChar('>');
        if (!bInner)
            m_pStream->WriteChar('\n');
        ++m_nIndent;
        if (bRefs)
            WriteXMLReferencesNode(static_cast<tcReferences*>(pNode));
        // For the children of element 1 the index of the child becomes the section number, which
        // later selects the label sets for list items and reference types.
        const bool bRoot = pElement->GetID() == 1;
        const tcNodeChildren aChildren = pNode->GetChildren();
        const bool bKept = HasKeptMarkup(pNode);
        for (size_t i = 0; i < aChildren.size(); ++i)
        {
            if (bRoot)
                m_nSection = static_cast<unsigned>(i);
            // Kept markup is asked for before each child and once more after the last, so two
            // children give the positions 0, 1 and 2.
            if (bKept)
                WriteKeptMarkup(pNode, i, bInner);
            WriteNode(aChildren[i], bInner);
        }
        if (bKept)
            WriteKeptMarkup(pNode, aChildren.size(), bInner);
        if (bWrap)
            sText = std::wstring(1, kZeroWidthSpace) + sText + kZeroWidthSpace;
        --m_nIndent;
        // The element's own text follows its children. Outside kept content it gets a line to
        // itself, and the indent after it is for the end tag.
        if (!sText.empty())
        {
            if (!bInner)
                WriteIndent();
            WriteEscapedText(sText.c_str(), true);
            if (!bInner)
            {
                m_pStream->WriteChar('\n');
                WriteIndent();
            }
        }
        else if (!bInner)
            WriteIndent();
        m_pStream->Write("</");
        m_pStream->Write(sName);
        m_pStream->WriteChar('>');
        // The break after the end tag is part of the parent's content, so the state before this
        // element marked itself with xml:space decides.
        if (!bOuterPreserve)
            m_pStream->WriteChar('\n');
        if (pProtected)
            g_App.PopProtected(pProtected);
        return;
    }
    // Nothing inside at all gives the short form. A text without children is written on the tag's
    // line, so no white space is added to it.
    if (sText.empty())
        m_pStream->Write("/>");
    else
    {
        if (bWrap)
            sText = std::wstring(1, kZeroWidthSpace) + sText + kZeroWidthSpace;
        m_pStream->WriteChar('>');
        WriteEscapedText(sText.c_str(), true);
        m_pStream->Write("</");
        m_pStream->Write(sName);
        m_pStream->WriteChar('>');
    }
    if (!bOuterPreserve)
        m_pStream->WriteChar('\n');
}

void tcExportXML::WriteNodeID(tcNode* pNode, const tcElement* pElement)
{
    if (m_Options.bNoIdExport)
        return;
    m_pStream->WriteChar(' ');
    m_pStream->Write(NodeIDAttrName8(pElement));
    m_pStream->Write("=\"");
    m_pStream->WriteInt(pNode->GetID());
    m_pStream->WriteChar('"');
}

const std::string& tcExportXML::NodeIDAttrName8(const tcElement* pElement)
{
    // The two possible names are converted once and kept in statics, which lets the method return
    // a reference.
    static const std::string s_sPlain = tToUTF8(gsInternalIdAttrName);
    static const std::string s_sPrefixed = tToUTF8(gsPrefixedIdAttrName);
    return tNodeIDAttrName(pElement) == gsPrefixedIdAttrName ? s_sPrefixed : s_sPlain;
}

void tcExportXML::WriteAttribute(tcNode* pNode, tcAttribute* pAttr)
{
    if (!pNode || !pAttr)
        return;
    const teDefaultType eKind = pAttr->GetDefaultType();
    // A fixed value comes from the attribute's declaration and not from the node, so there is
    // nothing to write for it.
    if (eKind == ATTRDEF_FIXED)
        return;
    // Attribute ID 0 marks the element's text: in each case below its value goes to m_sPCDATA
    // instead of the tag.
    const bool bText = pAttr->GetID() == 0;
    const bool bRequired = eKind == ATTRDEF_REQUIRED;
    switch (pAttr->GetType())
    {
    case ATTR_CDATA:
    {
        const wchar_t* s = pNode->GetAttributeS(pAttr);
        if (!s)
            s = L"";
        if (bRequired || m_pXMLOptions->bExportEmptyAttributes || *s)
        {
            if (bText)
                m_sPCDATA += s;
            else
                WriteAttrPair(pAttr, s);
        }
        break;
    }
    case ATTR_NDATA:
    {
        const int n = pNode->GetAttributeI(pAttr);
        // A value the node does not have is not written: read back, it
        // would be one it has.
        if (n == 0 && !bRequired)
            break;
        // The number stored here is a user's ID and the name is written in its place. If no user
        // has ID 7, "[7]" is written so that the number is not lost.
        if (eKind == ATTRDEF_USERCREATED || eKind == ATTRDEF_USERCHANGED)
        {
            tcUserManager* pUsers = m_pDoc ? m_pDoc->GetUserManager() : nullptr;
            tcUser* pUser = pUsers ? pUsers->FindUserByID(static_cast<unsigned>(n)) : nullptr;
            std::wstring sUser = pUser ? pUser->m_sName : L"[" + std::to_wstring(n) + L"]";
            if (bText)
                m_sPCDATA = sUser;
            else
                WriteAttrPair(pAttr, sUser.c_str());
            break;
        }
        if (bText)
            m_sPCDATA = std::to_wstring(n);
        else
            WriteAttrPair8(pAttr, std::to_string(n));
        break;
    }
    case ATTR_LIST:
        WriteAttr_List(pNode, pAttr, bRequired);
        break;
    case ATTR_LISTN:
    case ATTR_LISTNS:
        WriteAttr_ListN(pNode, pAttr, bRequired);
        break;
    default:
        break;
    }
}

// The label set chosen for the current section comes first, and the list's own text is used when
// no set is chosen or the set has no label for the item. A negative set number means none. Item 0
// and an attribute without a list give an empty text.
std::wstring tcExportXML::ListItemText(tcAttribute* pAttr, unsigned nItemID)
{
    tcAttrList* pList = pAttr->GetList();
    if (!pList || nItemID == 0)
        return std::wstring();
    const int nSet = GetSectionOptions(m_nSection).mapLabelSets.Get(static_cast<int>(pList->GetID()));
    if (nSet >= 0 && static_cast<unsigned>(nSet) < pList->GetNumLabelSets())
        if (const wchar_t* s = pList->GetLabelSet(static_cast<unsigned>(nSet))->GetLabelByID(nItemID))
            return s;
    const wchar_t* s = pList->GetTextFromID(static_cast<int>(nItemID));
    return s ? s : L"";
}

void tcExportXML::WriteAttr_List(tcNode* pNode, tcAttribute* pAttr, bool bForce)
{
    const unsigned nID = pNode->GetAttributeListID(pAttr);
    const bool bText = pAttr->GetID() == 0;
    // An attribute without a list has no texts to offer, so it falls through to the ID form even
    // when texts are wanted.
    if (m_pXMLOptions->bListAttributesAsText && pAttr->GetList())
    {
        std::wstring s = ListItemText(pAttr, nID);
        if (bText)
            m_sPCDATA = s;
        else if (m_pXMLOptions->bExportEmptyAttributes || bForce || !s.empty())
            WriteAttrPair(pAttr, s.c_str());
        return;
    }
    // ID 0 stands for no choice and is written, as "0", only for a required attribute.
    if (nID == 0 && !bForce)
        return;
    if (bText)
        m_sPCDATA = std::to_wstring(nID);
    else
        WriteAttrPair8(pAttr, std::to_string(nID));
}

void tcExportXML::WriteAttr_ListN(tcNode* pNode, tcAttribute* pAttr, bool bForce)
{
    const std::vector<unsigned>* pIDs = pNode->GetAttributeListN(pAttr);
    // An empty or absent list writes nothing, whatever bForce says.
    if (!pIDs || pIDs->empty())
        return;
    // A file without a DTD cannot declare the separator entity; its
    // expansion stands there instead.
    const wchar_t* sSep = HasInternalDTD() ? g_sListSeparatorReference : L";";
    const bool bText = pAttr->GetID() == 0;
    std::wstring s;
    const bool bAsText = m_pXMLOptions->bListAttributesAsText && pAttr->GetList();
    // The separator goes between items, not after the last: IDs 3 and 7 give "3;7" in a file
    // without a DTD.
    for (size_t i = 0; i < pIDs->size(); ++i)
    {
        if (i)
            s += sSep;
        s += bAsText ? ListItemText(pAttr, (*pIDs)[i]) : std::to_wstring((*pIDs)[i]);
    }
    if (bAsText)
    {
        if (bText)
            m_sPCDATA = s;
        else if (m_pXMLOptions->bExportEmptyAttributes || bForce || !s.empty())
            WriteAttrPair(pAttr, s.c_str());
        return;
    }
    if (bText)
        m_sPCDATA += s;
    else
        WriteAttrPair(pAttr, s.c_str());
}

// ---- cross-references ------------------------------------------------------

void tcExportXML::ResolveReferences(tcReferences* pRefs)
{
    // The model finds a target by walking the sections; one look-up table
    // per export keeps a large document's references linear.
    if (!m_bEntryMapBuilt)
    {
        // Set before the table is filled, so a document without a dictionary or entries is not
        // searched again for each reference. If an ID occurs twice, the entry found first stays in
        // the table.
        m_bEntryMapBuilt = true;
        if (tcDictionary* pDict = m_pDoc->GetDictionary())
            for (tcNode* pSection : pDict->GetChildren())
                if (pSection && pSection->IsClass(NODE_SECTION))
                    for (tcNode* p : pSection->GetChildren())
                        if (p && p->IsKindOfClass(NODE_ENTRY))
                            m_mapEntries.emplace(p->GetID(), static_cast<tcEntry*>(p));
    }
    for (size_t i = 0; i < pRefs->GetRefRecords().size(); ++i)
    {
        const tcRef& r = pRefs->GetRefRecords()[i];
        // Targets already known are left alone, and an ID that is not in the table stays
        // unresolved.
        if (r.pEntryRef)
            continue;
        auto it = m_mapEntries.find(r.idEntry);
        if (it != m_mapEntries.end())
            pRefs->SetResolvedRefEntry(static_cast<int>(i), it->second);
    }
}

// Writes the records in one of two forms: by ID, one element per target, or as text grouped by
// reference type. The targets must be resolved first, since both forms skip records without one.
void tcExportXML::WriteXMLReferencesNode(tcReferences* pRefs)
{
    ResolveReferences(pRefs);
    if (!m_pXMLOptions->bCrossReferencesAsText)
    {
        for (unsigned i = 0; i < pRefs->GetNumRefEntries(); ++i)
        {
            tcEntry* pTarget = pRefs->GetRefEntry(static_cast<int>(i));
            if (!pTarget)
                continue;
            WriteIndent();
            m_pStream->Write("<reflemma lemmaid=\"");
            m_pStream->WriteInt(pTarget->GetID());
            m_pStream->Write("\" type=\"");
            m_pStream->WriteInt(pRefs->GetRefType(static_cast<int>(i)));
            m_pStream->Write("\">");
            // The record's own senses: another record of the entry may
            // be of another type.
            const int nSenses = pRefs->GetNumRefSensesOfRecord(static_cast<int>(i));
            for (int j = 0; j < nSenses; ++j)
                if (tcNode* pSense = pRefs->GetRefSenseOfRecord(static_cast<int>(i), j))
                {
                    m_pStream->Write("<refsense senseid=\"");
                    m_pStream->WriteInt(pSense->GetID());
                    m_pStream->Write("\"/>");
                }
            m_pStream->Write("</reflemma>\n");
        }
        return;
    }
    // References without a type (0) form the first group; the others follow in the order in which
    // the DTD lists its types.
    WriteXMLReferencesOfType(pRefs, 0);
    tcDTD* pDTD = m_pDoc->GetDTD();
    for (unsigned i = 0; pDTD && i < pDTD->GetNumCrossRefTypes(); ++i)
        WriteXMLReferencesOfType(pRefs, static_cast<unsigned>(pDTD->GetCrossRefTypeByIndex(static_cast<int>(i))->GetID()));
}

void tcExportXML::WriteXMLReferencesOfType(tcReferences* pRefs, unsigned nTypeID)
{
    // A type without references gets no group element.
    const int nRefs = pRefs->GetNumRefEntriesOfType(nTypeID);
    if (nRefs <= 0)
        return;
    std::wstring sName;
    tcDTD* pDTD = m_pDoc->GetDTD();
    if (nTypeID != 0 && pDTD)
    {
        const int nSet = GetSectionOptions(m_nSection).nRefLabelSet;
        if (nSet >= 0 && static_cast<unsigned>(nSet) < pDTD->GetNumRefLabelSets())
        {
            tcRefLabelSet* pSet = pDTD->GetRefLabelSet(nSet);
            const int nType = static_cast<int>(nTypeID);
            // One reference takes the singular label and several take the plural. A label the set
            // does not have leaves the name empty, and the type's own name is used below.
            const wchar_t* s = !pSet->HasLabel(nType) ? nullptr
                               : nRefs == 1           ? pSet->GetLabelS(nType)
                                                      : pSet->GetLabelP(nType);
            sName = s ? s : L"";
        }
        // A type the chosen set has no label for is named by its name: an
        // empty name reads back as a reference without a type.
        if (sName.empty())
            if (tcRefType* pType = pDTD->GetCrossRefTypeByID(static_cast<int>(nTypeID)))
                sName = pType->GetName() ? pType->GetName() : L"";
    }
    WriteIndent();
    m_pStream->Write("<reftypegroup reftype=\"");
    WriteEscapedAttr(sName.c_str());
    m_pStream->Write("\">\n");
    ++m_nIndent;
    // The group holds just the records of this type that have a target, in the order they are
    // stored.
    for (unsigned i = 0; i < pRefs->GetNumRefEntries(); ++i)
        if (pRefs->GetRefType(static_cast<int>(i)) == nTypeID && pRefs->GetRefEntry(static_cast<int>(i)))
            WriteRefRecordString(pRefs, static_cast<int>(i));
    --m_nIndent;
    WriteIndent();
    m_pStream->Write("</reftypegroup>\n");
}

void tcExportXML::WriteRefLemmaString(tcReferences* pRefs, unsigned nEntryID)
{
    for (unsigned i = 0; i < pRefs->GetNumRefEntries(); ++i)
    {
        tcEntry* p = pRefs->GetRefEntry(static_cast<int>(i));
        // Only the first record pointing to the entry is written, even if others of a different
        // type follow.
        if (p && p->GetID() == nEntryID)
        {
            WriteRefRecordString(pRefs, static_cast<int>(i));
            return;
        }
    }
}

// Describes the target in words a reader can follow: its lemma sign, its homonym number if shown,
// and the senses referred to. No IDs are written here.
void tcExportXML::WriteRefRecordString(tcReferences* pRefs, int nRecord)
{
    tcEntry* pTarget = pRefs->GetRefEntry(nRecord);
    if (!pTarget)
        return;
    WriteIndent();
    m_pStream->Write("<reference target=\"");
    WriteEscapedAttr(pTarget->GetLemmaSign());
    m_pStream->WriteChar('"');
    tcStyles* pStyles = CurrentStyles();
    // A homonym number of 0 means the entry has none, and then the attribute is left out.
    if (pTarget->GetAttributeIByID(tcEntry::ATTRID_HOMNUM) > 0 && pTarget->GetElement())
    {
        tcElement* pEntryType = pTarget->GetElement();
        bool bHidden = false;
        if (tcElementOrderItems* pItems = tFindOrderItems(pStyles ? pStyles->GetOrder() : nullptr, pEntryType))
        {
            int n = pItems->FindIndexAttribute(tcEntry::ATTRID_HOMNUM);
            // The number is left out only if the current styles list it and switch it off. An
            // attribute that is not in the order list gives a negative index and counts as
            // visible.
            bHidden = n >= 0 && !pItems->GetOrderItem(static_cast<unsigned>(n))->IsVisible();
        }
        tcAttribute* pHom = pEntryType->FindAttributeByID(tcEntry::ATTRID_HOMNUM);
        if (!bHidden && pHom)
        {
            tcStyleAttribute* pStyle = pStyles ? pStyles->FindAttributeStyle(pEntryType, pHom) : nullptr;
            wxString s = tGetAutoNumberString(pTarget, pHom, pStyle, false, pStyles);
            m_pStream->Write(" homonym=\"");
            WriteEscapedAttr(s.wc_str());
            m_pStream->WriteChar('"');
        }
    }
    // The senses are those of this one record, joined with the prefix in m_sSenseRefPrefix. A
    // reference to the entry as a whole has none and gets no attribute.
    if (pRefs->GetNumRefSensesOfRecord(nRecord) > 0)
    {
        wxString s;
        tAppendRecordSenseString(pRefs, s, nRecord, m_sSenseRefPrefix.c_str(), pStyles);
        m_pStream->Write(" senses=\"");
        WriteEscapedAttr(s.wc_str());
        m_pStream->WriteChar('"');
    }
    m_pStream->Write("/>\n");
}

// ---- the export procedure --------------------------------------------------

int OutputXML(tcDocument* pDoc, tcDictionary& /*root*/, const wchar_t* sPath, const SExportOptions& options,
              tsXMLExportOptions* pXMLOptions)
{
    tcExportXML writer;
    const int nResult = writer.WriteXML(pDoc, sPath, options, pXMLOptions);
    // The transformations work on the finished file, so they run only after WriteXML has committed
    // it and it is found on disk. Their outcome does not change the result returned.
    if (nResult >= 0 && sPath && tFileExists(sPath))
    {
        vkLog(L"OutputXML:XSLTTransform");
        tOptionallyDoXSLTTransforms(pDoc, sPath, std::wstring());
        vkLog(L"OutputXML:XSLTTransform:DONE");
    }
    return nResult;
}
