/*
 * Reads an XML file into a document while the parser reports it piece by piece. LoadFile runs the
 * parser, and startElement and endElement move m_nState through the levels: 0 outside the root, 1
 * in the root, 2 in a section, 3 directly in an entry, 4 among the elements below it. Character
 * data is gathered in m_sPendingText and turned into a text node by FlushText, which has to run
 * before a tag changes the place the text belongs to. Element types, child relations and
 * attributes the schema lacks are added as they are met. File IDs are noted beside the nodes' real
 * IDs, so that cross-references can be resolved at the end of the document, or after an early
 * stop.
 */
#include "importers/ImportXMLParts.h"

#include "foundation/vkDebug.h"
#include "io/vkExportInterchange.h"
#include "foundation/vkFile.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkFormat.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProperties.h"
#include "foundation/vkStrSplit.h"
#include "model/vkIDAssigner.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDefaultSchemas.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEntity.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "io/vkIORegistry.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkOrder.h"
#include "model/vkReference.h"
#include "model/vkSchemaEdit.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"
#include "model/vkUser.h"
#include "options/vkDlgProperties.h"
#include "settings/vkOptions.h"
#include "scripting/vkInterfaces.h"

#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/filename.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <limits>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <string_view>

using namespace xmlimport;

const _tGUID g_XMLImporterGUID = {
    {0x5B, 0x3E, 0x71, 0x0C, 0x2D, 0x94, 0x4A, 0x61, 0x8E, 0x07, 0xC4, 0x19, 0xA2, 0x6F, 0x30, 0x05}};

// Both the options dialog and ReadXMLImportOptions are given this path, so that what the user sets
// in the one is what the other reads.
const wchar_t* const XMLIMPORT_SETTINGS_PATH = L"/Importers/XML";
const wchar_t* const g_sUnreadRestLoadError =
    L"The file could not be read to its end, so it is not opened: saving it would lose the rest.";

namespace
{
// Start tags between two progress reports of the native reader.
const int32_t kProgressInterval = 80000;
}

namespace xmlimport
{
// tXMLImportText on the text in place; false when the escaping is still to
// be done.
bool ApplyTextRules(std::wstring& s, bool bPreserve, bool bZeroWidthSpaces, bool bEscape)
{
    if (!bPreserve)
    {
        // Tabs and line feeds vanish without a space in their place: "a", a line feed, a tab and
        // "b" give "ab". Spaces and carriage returns stay. The search for the first one leaves a
        // text without them untouched.
        const auto fDropped = [](wchar_t c) { return c == L'\t' || c == L'\n'; };
        const auto it = std::find_if(s.begin(), s.end(), fDropped);
        if (it != s.end())
            s.erase(std::remove_if(it, s.end(), fDropped), s.end());
    }
    if (bZeroWidthSpaces)
    {
        // One zero-width space goes from each end, no more. The second test asks for emptiness
        // again, because a text that was a lone zero-width space is empty after the first.
        if (!s.empty() && s.front() == 0x200B)
            s.erase(0, 1);
        if (!s.empty() && s.back() == 0x200B)
            s.pop_back();
    }
    if (!bEscape)
        return true;
    // False means that the rules above are already applied to s and that the caller still has to
    // escape it. An ampersand does not count here, and tXMLImportText passes it through unchanged.
    for (wchar_t c : s)
        if (c == L'"' || c == L'\'' || c == L'<' || c == L'>')
            return false;
    return true;
}

// Whether a run of character data is only XML whitespace.
bool OnlyBlanks(const tXMLCh* p, size_t n)
{
    // An empty run counts as blank. Spaces and carriage returns count too, unlike in
    // OnlyDroppedBreaks, since this decides what may be indentation in interchange files.
    for (size_t i = 0; i < n; ++i)
        if (p[i] != u' ' && p[i] != u'\t' && p[i] != u'\n' && p[i] != u'\r')
            return false;
    return true;
}

// Whether a run of character data is only line feeds and tabs, which the
// text rules drop unless space is preserved.
bool OnlyDroppedBreaks(const tXMLCh* p, size_t n)
{
    // A single space makes the answer false: a line feed followed by two spaces goes on to the
    // text rules, which drop the line feed and keep the spaces.
    for (size_t i = 0; i < n; ++i)
        if (p[i] != u'\t' && p[i] != u'\n')
            return false;
    return true;
}

// ImportCharacters appended to s: the piece from nFrom on gets what
// ImportCharacters gives it alone, and the text before stays as it is.
void AppendImportedCharacters(const tXMLCh* chars, size_t length, bool bPreserve, bool bZeroWidthSpaces,
                              std::wstring& s)
{
    // An index and not an iterator, because appending may move the string's buffer.
    const size_t nFrom = s.size();
    AppendUTF16(chars, length, s);
    if (!bPreserve)
    {
        const auto fDropped = [](wchar_t c) { return c == L'\t' || c == L'\n'; };
        const auto it = std::find_if(s.begin() + static_cast<std::ptrdiff_t>(nFrom), s.end(), fDropped);
        if (it != s.end())
            s.erase(std::remove_if(it, s.end(), fDropped), s.end());
    }
    if (bZeroWidthSpaces)
    {
        // The rules may have left nothing of the piece. Without the length test, here and below,
        // the zero-width check would run off the end or take the last character of text that was
        // already there.
        if (s.size() > nFrom && s[nFrom] == 0x200B)
            s.erase(nFrom, 1);
        if (s.size() > nFrom && s.back() == 0x200B)
            s.pop_back();
    }
}

// Character data as the parser delivers it (references already decoded,
// once), then the text rules, into s: a text node holds decoded text.
void ImportCharacters(const tXMLCh* chars, size_t length, bool bPreserve, bool bZeroWidthSpaces, std::wstring& s)
{
    s.clear();
    AppendUTF16(chars, length, s);
    ApplyTextRules(s, bPreserve, bZeroWidthSpaces, false);
}
}

std::wstring tXMLImportText(const std::wstring& sText, bool bPreserve, bool bZeroWidthSpaces, bool bEscape)
{
    std::wstring s = sText;
    // True spares the second string: nothing is left to escape. Otherwise s already has its tabs,
    // breaks and zero-width spaces dealt with, and the loop below works on that result, not on
    // sText.
    if (ApplyTextRules(s, bPreserve, bZeroWidthSpaces, bEscape))
        return s;
    std::wstring out;
    out.reserve(s.size() + 16);
    for (wchar_t c : s)
        switch (c)
        {
        case L'"': out += L"&quot;"; break;
        case L'\'': out += L"&apos;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        default: out.push_back(c);
        }
    return out;
}

void tAddLoadError(tcIO* pIO, const std::wstring& sText)
{
    if (pIO)
        pIO->AddLoadError(wxString(sText));
}

// ---------------------------------------------------------------------------
// The importer object

// The wide form of the element and attribute names met in a file. A file
// uses a few dozen names a million times each; each is converted once and
// then found by its parser text. The names are kept at stable addresses, so
// the map's keys view them.
class tcXMLNameCache
{
public:
    struct tsName
    {
        std::u16string s16;
        std::wstring s;
        // Whether it names a mixed-content element of the format: -1 not
        // yet asked.
        signed char nMixed = -1;
    };
    // Null when the name is not known and the cache is full.
    tsName* Find(const tXMLCh* p)
    {
        // The parser hands a name of an element type in the same place each
        // time: a text at the address of the last hit there is compared, not
        // hashed.
        tsRecent& recent = m_aRecent[(reinterpret_cast<uintptr_t>(p) >> 4) % kRecent];
        // The address alone proves nothing, since another name may stand at it later, so the text
        // is compared as well. Two names whose addresses fall into the same of the 16 slots merely
        // displace each other; the map still finds both.
        if (recent.p == p && recent.pName && SameText(p, recent.pName->s16))
            return recent.pName;
        const std::u16string_view sKey(p, Length16(p));
        auto it = m_map.find(sKey);
        if (it != m_map.end())
        {
            recent = tsRecent{p, it->second};
            return it->second;
        }
        // Files whose names never repeat get no cache beyond this.
        if (m_aNames.size() >= kMaxNames)
            return nullptr;
        // The record is placed in the deque first and the key is then made to view its own s16. A
        // deque leaves its elements where they are when it grows at the end; in a vector they
        // would move, and the map's keys, the recent slots and the references KnownName hands out
        // would point at nothing.
        m_aNames.emplace_back();
        tsName& name = m_aNames.back();
        name.s16.assign(sKey);
        XMLChToString(p, name.s);
        m_map.emplace(std::u16string_view(name.s16), &name);
        recent = tsRecent{p, &name};
        return &name;
    }

private:
    static const size_t kMaxNames = 4096;
    static const size_t kRecent = 16;
    struct tsRecent
    {
        const tXMLCh* p = nullptr;
        tsName* pName = nullptr;
    };
    static bool SameText(const tXMLCh* p, const std::u16string& s)
    {
        // The comparison cannot run past the end of p: with p "ab" and s "abc" the terminator of p
        // differs from "c" and ends the loop. The last test rejects the opposite case, a p that
        // goes on after s is used up.
        const size_t n = s.size();
        for (size_t i = 0; i < n; ++i)
            if (p[i] != s[i])
                return false;
        return p[n] == 0;
    }
    std::deque<tsName> m_aNames;
    std::unordered_map<std::u16string_view, tsName*> m_map;
    tsRecent m_aRecent[kRecent];
};

// Answers a reference either into the name cache, stable until m_pNames is reset, or to sScratch
// when the name is null or the cache is full. startElement compares the address with its scratch
// string to tell the two apart, so a copy must not be returned in place of the cached name.
const std::wstring& CXMLImporter::KnownName(const tXMLCh* p, std::wstring& sScratch, bool* pbMixed)
{
    if (!p)
    {
        sScratch.clear();
        if (pbMixed)
            *pbMixed = false;
        return sScratch;
    }
    if (!m_pNames)
        m_pNames = std::make_unique<tcXMLNameCache>();
    if (tcXMLNameCache::tsName* pName = m_pNames->Find(p))
    {
        if (pbMixed)
        {
            // The format is asked once per name and the answer is kept with it.
            // KeepInterchangeText throws the cache away for this reason, as the answers belong to
            // the format that was set when they were given.
            if (pName->nMixed < 0)
                pName->nMixed = IsMixedElementName(pName->s) ? 1 : 0;
            *pbMixed = pName->nMixed > 0;
        }
        return pName->s;
    }
    XMLChToString(p, sScratch);
    if (pbMixed)
        *pbMixed = IsMixedElementName(sScratch);
    return sScratch;
}

const wchar_t* CXMLImporter::NodeIDAttributeName(const tcXMLAttributes& attrs) const
{
    // The whole tag is searched before the choice is made, so that the order of its attributes
    // does not matter: a prefixed ID name that comes last still decides how a plain one before it
    // is read.
    bool bPrefixed = false;
    for (size_t i = 0; i < attrs.GetLength() && !bPrefixed; ++i)
        bPrefixed = tcNameView(attrs.GetQName(i)) == gsPrefixedIdAttrName;
    return tNodeIDAttrNameOnTag(bPrefixed, m_sIDAttributeName.c_str());
}

// Whether the plain node-ID name on a tag is the element type's own
// attribute, as the entry XML parser reads it: the type has an "id" of its
// own and the file carries node IDs under the prefixed name. Files of the
// earlier form, which declare no prefixed name, keep "id" as the node ID.
bool CXMLImporter::IsOwnIDAttribute(const tcElement* pType, const wchar_t* sIDAttr) const
{
    // The name is taken as the type's own only where the type is noted in m_setPrefixedIDTypes and
    // also has an attribute of that name. The prefixed name itself is ruled out first and stays a
    // node ID.
    return pType && pType->GetName() && std::wcscmp(sIDAttr, gsPrefixedIdAttrName) != 0 &&
           m_setPrefixedIDTypes.count(pType->GetName()) && pType->FindAttributeByName(sIDAttr);
}

CXMLImporter::CXMLImporter()
{
    tDebugContextEnter(L"XMLImporter");
    // A reader that failed to start is not reported here: the error is kept, and LoadFile adds it
    // to the load errors and answers -1.
    m_bInitFailed = m_Reader.InitFailed();
    m_sInitError = m_Reader.InitError();
}

CXMLImporter::~CXMLImporter() { tDebugContextLeave(L"XMLImporter"); }

// Answers 1 without a look at the file. Null becomes the empty path, which LoadFile reports as a
// missing file name; a path that cannot be read shows up when it is parsed.
int CXMLImporter::OpenDatasource(const wchar_t* sPath)
{
    m_sDatasource = sPath ? sPath : L"";
    return 1;
}

wxString CXMLImporter::GetDatasource() { return wxString(m_sDatasource); }

void CXMLImporter::ReadXMLImportOptions(tcProperties* pOptions, const std::wstring& sPath)
{
    // Without settings m_Options keeps what it held. The last argument of the calls below is the
    // value for a setting that is not there.
    if (!pOptions)
        return;
    m_Options.m_sStyleBetween = pOptions->GetString(sPath, L"StyleBetween", L",").ToStdWstring();
    m_Options.m_bAutoSort = pOptions->GetBool(sPath, L"AutoSort", true);
    m_Options.m_bPreferPCDATAToSecondChild = pOptions->GetBool(sPath, L"PreferPCDATAToSecondChild", false);
    m_Options.m_bVisibleLogging = pOptions->GetBool(sPath, L"VisibleLogging", false);
    m_Options.m_bRemoveLeadingWhitespace = pOptions->GetBool(sPath, L"RemoveLeadingWhitespace", false);
    m_Options.m_bCombineEntryLines = pOptions->GetBool(sPath, L"CombineEntryLines", false);
    m_Options.m_bStripEntryTags = pOptions->GetBool(sPath, L"StripEntryTags", false);
}

bool CXMLImporter::CallUpdateProgress(tcInterface* pProgress, const std::wstring& sText)
{
    // No progress window counts as permission to go on. False means that the user cancelled;
    // ProgressStep acts on it, while the calls made at the root and at a section ignore the
    // answer, so a cancel takes effect at the next periodic report.
    if (!pProgress)
        return true;
    return pProgress->ICallMethod("UpdateProgress", std::vector<std::wstring>{sText});
}

void CXMLImporter::ThrowSAXException(const std::wstring& sMessage) { tcXMLReader::Stop(sMessage); }

std::vector<std::wstring> CXMLImporter::GetSchemaFolders() { return tXMLSchemaFolders(); }

// Adds a line such as "17 note" for an attribute named note on node 17. It is called after the
// node has been through TakeFileID, as the line names the node by its ID.
void CXMLImporter::KeepEmptyAttribute(const tcNode* pNode, const std::wstring& sName)
{
    m_sEmptyAttributes += std::to_wstring(pNode->GetID()) + L" " + sName + L"\n";
}

void CXMLImporter::KeepInterchangeText(const tsInterchangeFormat& format)
{
    // Only the address is kept, so the format has to outlive this importer.
    m_pInterchangeFormat = &format;
    m_bInterchangeText = true;
    // The names' mixed-content marks follow the format.
    m_pNames.reset();
}

bool CXMLImporter::IsMixedElementName(const std::wstring& sName) const
{
    return m_pInterchangeFormat && tIsInterchangeMixedElement(*m_pInterchangeFormat, sName.c_str());
}

std::wstring CXMLImporter::OtherEntryTypeName(const std::wstring& sName) const
{
    return m_pInterchangeFormat ? tInterchangeEntryTypeName(sName) : sName;
}

int CXMLImporter::LoadDictionary(int& nPercent, wchar_t* sMessage)
{
    tcDebugInfo di("xL");
    // A new document and a merge share the same path from here on. What differs is m_bNewDocument,
    // which StartNewDocument sets, and the nearly empty schema it leaves behind.
    return StartNewDocument() ? LoadMerge(nPercent, sMessage) : -1;
}

bool CXMLImporter::StartNewDocument()
{
    // The document must be attached and still without a root: startElement makes the root node
    // itself when m_bNewDocument is set.
    if (!m_pDoc || m_pDoc->GetDictionary())
    {
        vkLogError(L"XMLImporter:Load: needs an attached document without a root node");
        return false;
    }
    vkLog(L"XMLImporter:Load:sizeof(XMLCh)=%d", static_cast<int>(sizeof(tXMLCh)));
    m_nEntriesLoaded = m_nElementsLoaded = 0;
    m_nElementsSinceProgress = 0;
    // Raising the epoch makes every remembered name-to-type pair in m_aTypeMemo stale at once,
    // without clearing the table. The types of an earlier load must not be found through it.
    ++m_nTypeEpoch;
    m_aDeclaredAttributes.clear();
    m_asDeclaredElements.clear();
    m_asElementOrder.clear();
    m_aAttributeOrder.clear();
    // Has the next start tag call KeepOnlyDeclaredAttributes for this file's declarations; the
    // lists of an earlier file were emptied above.
    m_bSchemaTrimmed = false;
    // The fixed type IDs the reader depends on come with this schema: 1 for the root, 2 for
    // sections, 4 for entries and 6 for references. startElement finds these types by ID and
    // renames the first, second and fourth to the names the file uses.
    CreateEmptyVantorDTD(m_pDoc);
    // The minimal schema leaves its references type unstyled; every type
    // gets its style here, so that nothing needs repair once loaded.
    if (tcElement* pRefs = m_pDoc->GetDTD()->GetElementByID(6))
        for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i)
            if (!m_pDoc->GetStyleSet(i)->FindElementStyle(pRefs))
            {
                auto* p = new tcStyleElement;
                p->pElement = pRefs;
                p->sBetween = L",";
                m_pDoc->GetStyleSet(i)->AddStyle(p);
            }
    if (tcElement* pLemma = ElementByName(m_pDoc, L"Lemma"))
    {
        // The schema gave the entry type its style (font, size, paragraph);
        // it is amended in place, since a set holds one style per type.
        for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i)
        {
            tcStyles* pSet = m_pDoc->GetStyleSet(i);
            tcStyleElement* p = pSet->FindElementStyle(pLemma);
            if (!p)
            {
                p = new tcStyleElement;
                p->pElement = pLemma;
                pSet->AddStyle(p);
            }
            p->nB = p->nI = p->nU = p->nSup = p->nSub = 0;
            p->sColourF = L"000000";
            p->sColourB = L"FFFFFF";
        }
        if (tcAttribute* pSign = pLemma->FindAttributeByName(L"LemmaSign"))
            for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i)
                if (tcOrder* pOrder = m_pDoc->GetOrderByIndex(i))
                    pOrder->AddElementOrderAttribute(pLemma, pSign, true);
    }
    // From here on the file rules: its style and schema records are applied, its names replace
    // those of the fixed types, and in the native format its node IDs are kept. In a merge the
    // flag is false and the open document's own stay.
    m_bNewDocument = true;
    return true;
}

int CXMLImporter::LoadMerge(int& /*nPercent*/, wchar_t* /*sMessage*/) { return LoadFile(m_sDatasource, *this); }

int CXMLImporter::LoadFile(const std::wstring& sPath, tiXMLHandler& handler)
{
    tcDebugInfo di("xM");
    if (m_bInitFailed)
    {
        AddLoadError(tStrFormat(L"Error during initialization! : Exception message is: %s", m_sInitError.c_str()));
        return -1;
    }
    vkLog(L"XMLImporter:LoadMerge:sizeof(XMLCh)=%d", static_cast<int>(sizeof(tXMLCh)));
    // Reset here as well, since a merge does not pass through StartNewDocument.
    m_nEntriesLoaded = m_nElementsLoaded = 0;
    m_nElementsSinceProgress = 0;
    ++m_nTypeEpoch;
    m_aTakenIDs.clear();
    m_apFreshIDs.clear();
    // Answers without a load error, unlike the failed reader above.
    if (!m_pDoc)
        return -1;
    // A cancel keeps what was read (the user chose to stop), except in the
    // interchange formats, which are saved back over the file they came from.
    bool bCancelled = false;
    if (sPath.empty())
        AddLoadError(L"No XML file given.");
    else
    {
        // Room for the node IDs a file of this size may give (a node with an
        // ID takes far more than 32 bytes of the file), so that the records
        // are not copied as they grow; room never filled is never touched.
        const int64_t nBytes = tGetFileSize(wxString(sPath));
        // A file of 64 MB gives room for 2,097,152 records. From 128 MB on the cap of 4,194,304
        // holds, so that a huge file with few IDs does not ask for more. A size of 0 or less
        // reserves nothing and leaves it to the parser to report the file.
        if (nBytes > 0)
            m_mapNodeIDs.Reserve(static_cast<size_t>(std::min<int64_t>(nBytes / 32, int64_t(1) << 22)));
        // What was read stays, whatever ended the parse.
        const tsXMLParseOutcome outcome = m_Reader.Parse(sPath, handler);
        // A parse that stopped before the end of the document leaves no
        // node with an ID another node holds.
        RenumberFreshIDs();
        if (outcome.eKind != tsXMLParseOutcome::PARSED)
            m_bLoadIncomplete = true;
        // The cancel is recognised by its exact text, which ProgressStep passes to
        // ThrowSAXException: the two strings must stay the same. A cancel adds no error below,
        // because ProgressStep has already left a warning.
        bCancelled = outcome.eKind == tsXMLParseOutcome::STOPPED && outcome.sMessage == L"User cancelled";
        if (outcome.eKind == tsXMLParseOutcome::LIMIT_EXCEEDED)
            LimitExceeded(outcome.sMessage);
        else if (outcome.eKind == tsXMLParseOutcome::STOPPED)
        {
            if (outcome.sMessage != L"User cancelled")
                AddLoadError(tStrFormat(L"XML parse stopped: %s", outcome.sMessage.c_str()));
        }
        else if (outcome.eKind == tsXMLParseOutcome::FAILED && !outcome.sMessage.empty())
            AddLoadError(outcome.sMessage);
    }
    // A parse cut short may leave text that no end tag stored. It is kept, while blanks that were
    // still waiting are dropped as indentation.
    FlushText();
    m_aPendingBlanks.clear();
    m_sBlankText.clear();
    // endDocument did not run, so the references read so far still have to be tied to the nodes
    // that made it into the tree.
    if (!m_bDocumentEnded && !m_aReflist.empty())
        ResolveCrossReferences();
    // Both hold pointers to nodes of this load and must not be met by the next one, when a new
    // node could have the address of an old one.
    m_Stack.clear();
    m_mapInstanceMatch.clear();
    if (!m_pDictionary || m_bParseLimitExceeded)
        return -1;
    // A user's cancel of a plain XML file goes on to answer 0 with what was read. The same cancel
    // in an interchange format answers -1, and so does a file that is damaged or was abandoned,
    // whatever its format.
    if (m_bLoadIncomplete && (m_bInterchangeText || !bCancelled))
    {
        AddLoadError(g_sUnreadRestLoadError);
        return -1;
    }
    return 0;
}

void CXMLImporter::LimitExceeded(const std::wstring& sMessage)
{
    AddLoadError(sMessage);
    // LoadFile tests this flag apart from m_bLoadIncomplete and answers -1 even when a root node
    // was made.
    m_bParseLimitExceeded = true;
}

// ---------------------------------------------------------------------------
// Diagnostics

void CXMLImporter::warning(const tsXMLParseProblem& p) { AddLoadError(tXMLProblemText(L"Warning", p)); }

// An error of this grade is noted and reading goes on, as after a warning. Only fatalError sets
// the flags that end the load.
void CXMLImporter::error(const tsXMLParseProblem& p) { AddLoadError(tXMLProblemText(L"Error", p)); }

void CXMLImporter::fatalError(const tsXMLParseProblem& p)
{
    AddLoadError(tXMLProblemText(L"Fatal error", p));
    // Also after the root has ended: what follows it (a second root, text)
    // is damage, while comments, instructions and white space raise none.
    m_bLoadIncomplete = true;
    // The handlers test this flag and return, so that events still to come leave the tree as it
    // is.
    m_bStopParsing = true;
}

// ---------------------------------------------------------------------------
// Text

tcNode* CXMLImporter::CurrentParent() const { return m_Stack.empty() ? m_pCurrentEntry : m_Stack.back().pNode; }

void CXMLImporter::AddText(tcNode* pParent, const std::wstring& sText)
{
    // The parser delivers text in pieces (entity by entity); they are joined
    // here and stored once, so a long text costs its length, not its square.
    if (m_pPendingTextParent != pParent)
        FlushText();
    m_pPendingTextParent = pParent;
    m_sPendingText += sText;
}

void CXMLImporter::FlushText()
{
    // The parent and the mark are taken over and cleared first, so that both ways out of this
    // method leave nothing pending for the next text.
    tcNode* pParent = m_pPendingTextParent;
    m_pPendingTextParent = nullptr;
    const size_t nValueUpTo = m_nPendingValueUpTo;
    m_nPendingValueUpTo = 0;
    if (!pParent || m_sPendingText.empty())
    {
        m_sPendingText.clear();
        return;
    }
    // Interchange text too: a "&" that would read as a reference is kept
    // the character it was, since its writer writes references as their
    // characters.
    if (m_bInterchangeText)
        tKeepParsedAmpersands(m_pDoc, m_sPendingText);
    else if (m_bNativeFormat)
    {
        // nValueUpTo is the length of the front part that is already in stored form, ending with a
        // reference that startEntity appended. With "&ab;" put into an empty text the mark is 4,
        // and of "&ab;x" only the "x" is worked on here. Treating the whole text would turn the
        // reference's own ampersand into a typed one.
        if (nValueUpTo == 0)
            tKeepParsedAmpersands(m_pDoc, m_sPendingText);
        else if (nValueUpTo < m_sPendingText.size())
        {
            std::wstring sRest = m_sPendingText.substr(nValueUpTo);
            tKeepParsedAmpersands(m_pDoc, sRest);
            m_sPendingText.replace(nValueUpTo, std::wstring::npos, sRest);
        }
    }
    const unsigned n = pParent->GetNumChildren();
    tcNode* pLast = n ? pParent->GetChild(static_cast<int>(n - 1)) : nullptr;
    // Text after a kept comment is a node of its own, so that the comment
    // is written back between the two texts.
    const bool bAfterMarkup = pParent == m_pKeptMarkupParent && n == m_nKeptMarkupIndex;
    // Text flushed in two parts with no node between them, as around a tag that makes none, ends
    // up in one text node.
    if (pLast && pLast->GetClassType() == NODE_TEXTNODE && !bAfterMarkup)
    {
        tcText* pText = static_cast<tcText*>(pLast);
        std::wstring s = pText->GetText() ? pText->GetText() : L"";
        s += m_sPendingText;
        pText->SetText(s.c_str());
    }
    else
    {
        tcText* pText = static_cast<tcText*>(m_pDoc->AllocateTextNode());
        // A node not yet in the tree: its text is copied by length, with no
        // event before the insertion announces it.
        if (m_sPendingText.size() < UINT_MAX)
            pText->SetTextWithLen(m_sPendingText.data(), static_cast<unsigned>(m_sPendingText.size()));
        else
            pText->SetText(m_sPendingText.c_str());
        pParent->AddChildLast(pText);
    }
    m_sPendingText.clear();
    // The type is brought into line with the data: a node now holds text, so its element type must
    // allow it, whatever the file declared.
    if (pParent->GetElement() && !pParent->GetElement()->AllowsPCDATA())
        tEnsureElementAllowsPCDATA(m_pDoc, pParent->GetElement());
}

void CXMLImporter::AddCDATA(tcNode* pParent, const std::wstring& sText)
{
    // Text read before the section must be in the tree first, or it would end up behind the
    // section.
    FlushText();
    tcCDATA* pNode = static_cast<tcCDATA*>(m_pDoc->AllocateCDataNode());
    pNode->SetText(sText.c_str());
    pParent->AddChildLast(pNode);
    if (pParent->GetElement() && !pParent->GetElement()->AllowsPCDATA())
        tEnsureElementAllowsPCDATA(m_pDoc, pParent->GetElement());
}

void CXMLImporter::characters(const tXMLCh* chars, size_t length)
{
    // While a kept entity is open the parser delivers its replacement. startEntity has already
    // written the reference itself, so storing this text too would give it twice.
    if (m_bStopParsing || m_nKeptEntityDepth)
        return;
    tcNode* pParent = CurrentParent();
    // Text counts only inside an entry. What stands between entries, sections or around the root
    // is dropped, with or without a CDATA section.
    const bool bInEntry = (m_nState == 3 || m_nState == 4) && pParent;
    if (m_bInCDATA)
    {
        if (!bInEntry)
            return;
        // A section is text, so the element becomes mixed and the blanks that waited in it are put
        // back as text nodes before the section is added.
        if (m_bInterchangeText && !CurrentMixed())
            MarkCurrentMixed();
        std::wstring s;
        AppendUTF16(chars, length, s);
        if (m_bNativeFormat && !m_bImportCDATA)
        {
            tcNode* pLast = pParent->GetNumChildren() ? pParent->GetChildren().back() : nullptr;
            tcCDATA* pJoin = nullptr;
            // The parser may deliver one section in several pieces. The open section's node, if it
            // is still the last child, takes the further piece, so that one section stays one
            // node.
            if (pLast && pLast == m_pOpenCDATA)
                pJoin = static_cast<tcCDATA*>(pLast);
            else if (pLast && pLast == m_pLastCDATA && m_sPendingText.empty() && !s.empty() && s[0] == L'>')
            {
                // A section cannot hold "]]" followed by ">", so a text with these characters is
                // split over two sections. If the last one ended in "]]", this one begins with ">"
                // and no text stands between them, they are joined again: "a]]" and ">b" become
                // "a]]>b".
                const std::wstring sBefore = static_cast<tcCDATA*>(pLast)->GetTextStr();
                if (sBefore.size() >= 2 && sBefore.compare(sBefore.size() - 2, 2, L"]]") == 0)
                    pJoin = static_cast<tcCDATA*>(pLast);
            }
            if (pJoin)
            {
                pJoin->SetText((pJoin->GetTextStr() + s).c_str());
                m_pOpenCDATA = pJoin;
                return;
            }
        }
        AddCDATA(pParent, s);
        // Remembered for the next piece of the same section; startCDATA clears it, so that a new
        // section does not join this one by mistake.
        m_pOpenCDATA = pParent->GetChildren().back();
        return;
    }
    if (!bInEntry)
        return;
    bool bPreserve = !m_abPreserveSpace.empty() && m_abPreserveSpace.back();
    if (m_bInterchangeText)
    {
        if (!CurrentMixed())
        {
            // Indentation, unless text follows in the same element.
            if (!bPreserve && OnlyBlanks(chars, length))
            {
                // It is not known yet whether these blanks matter, so their place is noted as the
                // number of children before them. Text in the same element later brings them back
                // through InsertBlanks; otherwise CloseBlanks drops them at the end tag, unless
                // they are all the element holds.
                const size_t nIndex = pParent->GetNumChildren();
                if (!m_aPendingBlanks.empty() && m_aPendingBlanks.back().pParent == pParent &&
                    m_aPendingBlanks.back().nIndex == nIndex)
                    m_aPendingBlanks.back().nLength += length;
                else
                    m_aPendingBlanks.push_back({pParent, nIndex, m_sBlankText.size(), length});
                // The characters of the waiting blanks share one buffer. The record above took the
                // buffer's length before this append as its offset, and a lengthened record is the
                // last one, so its text stays in one piece.
                m_sBlankText.append(chars, length);
                return;
            }
            MarkCurrentMixed();
        }
        // In a mixed element tabs and line breaks are part of the text and are stored as they
        // came.
        bPreserve = true;
    }
    // The indentation between elements is most of the character data.
    else if (!bPreserve && OnlyDroppedBreaks(chars, length))
        return;
    // Converted straight onto the text joined so far. Another parent's text
    // is stored first, as AddText would; every start and end tag stores it
    // anyway, so doing so for a piece that turns out empty changes nothing.
    if (m_pPendingTextParent != pParent)
        FlushText();
    m_pPendingTextParent = pParent;
    if (m_bInterchangeText)
        AppendUTF16(chars, length, m_sPendingText);
    else
        AppendImportedCharacters(chars, length, bPreserve, m_bZeroWidthSpaces, m_sPendingText);
}

bool CXMLImporter::CurrentMixed() const
{
    // The open entry is not on m_Stack, so an empty stack means the entry itself, whose marks are
    // kept in members of their own.
    return m_Stack.empty() ? m_bEntryMixed || m_bEntryInline : m_Stack.back().bMixed || m_Stack.back().bInline;
}

void CXMLImporter::MarkCurrentMixed()
{
    if (m_Stack.empty())
        m_bEntryMixed = true;
    else
        m_Stack.back().bMixed = true;
    // Has to happen before the caller stores its text, so that blanks met earlier come to stand in
    // front of it.
    InsertBlanks(CurrentParent());
}

void CXMLImporter::InsertBlanks(tcNode* pParent)
{
    // The records of the innermost element lie together at the end: those of a child come after
    // its parent's and are gone by the time the child is closed. Searching back to the first other
    // parent therefore finds them all.
    size_t nFirst = m_aPendingBlanks.size();
    while (nFirst > 0 && m_aPendingBlanks[nFirst - 1].pParent == pParent)
        --nFirst;
    if (nFirst == m_aPendingBlanks.size())
        return;
    // Each goes where it was met; those before it have moved it on.
    size_t k = 0;
    for (size_t i = nFirst; i < m_aPendingBlanks.size(); ++i, ++k)
    {
        const tsPendingBlank& b = m_aPendingBlanks[i];
        std::wstring sText;
        AppendUTF16(m_sBlankText.data() + b.nOffset, b.nLength, sText);
        tcText* pText = static_cast<tcText*>(m_pDoc->AllocateTextNode());
        pText->SetTextWithLen(sText.data(), static_cast<unsigned>(sText.size()));
        // With blanks noted at 0 and at 1 around a single child, the first goes in at 0 and moves
        // the child to 1, so the second belongs at 1 + 1 = 2, behind the child.
        const size_t nAt = b.nIndex + k;
        if (nAt >= pParent->GetNumChildren())
            pParent->AddChildLast(pText);
        else
            pParent->InsertChild(static_cast<int>(nAt), pText);
    }
    // Buffer and records are cut back together. The first record's offset is where the text of
    // this element began, so what remains belongs to the elements around it.
    m_sBlankText.resize(m_aPendingBlanks[nFirst].nOffset);
    m_aPendingBlanks.resize(nFirst);
    if (pParent->GetElement() && !pParent->GetElement()->AllowsPCDATA())
        tEnsureElementAllowsPCDATA(m_pDoc, pParent->GetElement());
}

void CXMLImporter::CloseBlanks(tcNode* pParent)
{
    if (m_aPendingBlanks.empty() || m_aPendingBlanks.back().pParent != pParent)
    {
        // A foreign element written without indentation is written back so.
        const wchar_t* sName = pParent->GetElement() ? pParent->GetElement()->GetName() : nullptr;
        // A colon in the name marks the foreign element. endElement calls this before it pops the
        // element, so CurrentMixed still speaks of pParent; after the pop it would answer for the
        // element around it.
        if (sName && std::wcschr(sName, L':') && pParent->GetNumChildren() > 0 && !CurrentMixed())
            m_sUnindented += std::to_wstring(pParent->GetID()) + L" ";
        return;
    }
    // Whitespace that is all an element holds is its text.
    if (pParent->GetNumChildren() == 0)
    {
        InsertBlanks(pParent);
        return;
    }
    // Here the element has children and still has waiting blanks, so these were indentation. They
    // are dropped without a text node.
    size_t nFirst = m_aPendingBlanks.size();
    while (nFirst > 0 && m_aPendingBlanks[nFirst - 1].pParent == pParent)
        --nFirst;
    m_sBlankText.resize(m_aPendingBlanks[nFirst].nOffset);
    m_aPendingBlanks.resize(nFirst);
}

tcElement* CXMLImporter::EnsureOtherEntryType(const std::wstring& sName)
{
    tcDTD* pDTD = m_pDoc->GetDTD();
    const std::wstring sType = OtherEntryTypeName(sName);
    // A type of that name that is not an entry type cannot hold these nodes. Null makes
    // startElement abandon the file.
    if (tcElement* p = pDTD->FindElementByName(sType))
        return p->GetClass() == NODE_ENTRY ? p : nullptr;
    const unsigned nID = FreeTypeID(pDTD);
    tcElement* pElement = AddTypeWithStyle(m_pDoc, sType, NODE_ENTRY, nID, m_Options.m_sStyleBetween);
    if (!pElement)
        return nullptr;
    // Entries hang below the section type, so the new type needs a relation there, and a place in
    // the orders.
    if (tcElement* pSection = pDTD->GetElementByID(2))
        if (!HasChildRelation(pSection, pElement))
        {
            pSection->AddChildElement(pElement, CHILD_ZEROORMORE, 0);
            AddToOrders(m_pDoc, pSection, pElement);
        }
    return pElement;
}

void CXMLImporter::startEntity(const tXMLCh* name)
{
    // An entity inside the replacement of a kept one only raises the depth. endEntity lowers it
    // again, and reading resumes when the outermost reference has ended.
    if (m_nKeptEntityDepth)
    {
        ++m_nKeptEntityDepth;
        return;
    }
    tcNode* pParent = CurrentParent();
    if (!m_bNativeFormat || m_bInterchangeText || m_bStopParsing || m_bInCDATA || !name ||
        !(m_nState == 3 || m_nState == 4) || !pParent)
        return;
    tcDTD* pDTD = m_pDoc ? m_pDoc->GetDTD() : nullptr;
    const std::wstring sName = XMLChToStringNew(name);
    bool bOwn = false;
    for (unsigned i = 0; pDTD && i < pDTD->GetNumEntities() && !bOwn; ++i)
    {
        const wchar_t* s = pDTD->GetEntity(static_cast<int>(i))->GetEntity();
        bOwn = s && sName == s;
    }
    // An entity the document does not declare is left to its replacement text. So is the list
    // separator, although it may be declared.
    if (!bOwn || sName == kListSeparatorEntity)
        return;
    // A reference to one of the document's entities in text stays the
    // reference, as the writer wrote it; what came before it is text.
    if (m_pPendingTextParent != pParent)
        FlushText();
    m_pPendingTextParent = pParent;
    // What was gathered since the last mark is put into stored form now, because FlushText will
    // pass over everything up to the new mark. For "a", a reference and "b", the "a" is done here
    // and the "b" in FlushText.
    if (m_nPendingValueUpTo < m_sPendingText.size())
    {
        std::wstring sRest = m_sPendingText.substr(m_nPendingValueUpTo);
        tKeepParsedAmpersands(m_pDoc, sRest);
        m_sPendingText.replace(m_nPendingValueUpTo, std::wstring::npos, sRest);
    }
    m_sPendingText += L'&';
    m_sPendingText += sName;
    m_sPendingText += pDTD->GetEntityEndChar();
    m_nPendingValueUpTo = m_sPendingText.size();
    // From here characters, startElement and endElement skip what the parser delivers for the
    // entity, its markup included.
    m_nKeptEntityDepth = 1;
}

void CXMLImporter::endEntity(const tXMLCh*)
{
    if (m_nKeptEntityDepth)
        --m_nKeptEntityDepth;
}

void CXMLImporter::startCDATA()
{
    // The document XML writes CDATA nodes as sections: they stay nodes.
    if (m_bImportCDATA || m_bNativeFormat)
        m_bInCDATA = true;
    m_pOpenCDATA = nullptr;
}

void CXMLImporter::endCDATA()
{
    if (m_bImportCDATA || m_bNativeFormat)
        m_bInCDATA = false;
    // Kept so that characters can tell whether the next section continues this one.
    m_pLastCDATA = m_pOpenCDATA;
    m_pOpenCDATA = nullptr;
}

void CXMLImporter::endDocument()
{
    tcDebugInfo di("xEnd");
    // The order matters. Pending text goes into the tree first; then the IDs are made final, so
    // that references are resolved against nodes that will not be renumbered; the references type
    // is looked at last, when it is known whether the tree holds references.
    FlushText();
    RenumberFreshIDs();
    ResolveCrossReferences();
    DropUndeclaredReferencesType();
    m_bDocumentEnded = true;
}

// ---------------------------------------------------------------------------
// Element types and attribute values

tcElement* CXMLImporter::EnsureElementType(tcDocument* pDoc, const std::wstring& sName, tcElement* pParent,
                                           tcNode* pInstanceParent, teChildRelationConstraint eConstraint,
                                           tcElement* pKnownType)
{
    // Works in three ways. Without pParent the type is just found or made. With pParent alone, as
    // for a declaration, one child relation is ensured. With pInstanceParent as well, the node's
    // existing children are matched against the relations in order, and another relation is added
    // where the new child does not fit.
    if (!pDoc || !pDoc->GetDTD() || sName.empty())
        return nullptr;
    tcDTD* pDTD = pDoc->GetDTD();
    tcElement* pElement = pKnownType ? pKnownType : pDTD->FindElementByName(sName);
    if (!pElement)
    {
        int nClass = NODE_NODE;
        unsigned nID = 0;
        // The first type of an empty schema becomes the root type. Otherwise some well-known names
        // get the fixed ID of their kind, as long as that ID is still free.
        if (pDTD->GetNumElements() == 0)
        {
            nID = 1;
            nClass = NODE_DICTIONARY;
        }
        else if (sName == L"Sense" || sName == L"Acepción")
            nID = 5;
        else if (sName == L"Example" || sName == L"Ejemplo")
            nID = 9;
        else if (sName == L"Subentry" || sName == L"Combination" || sName == L"Sublema")
        {
            nID = 7;
            nClass = NODE_SUBENTRY;
        }
        else if (sName == L"Definition" || sName == L"Definición")
            nID = 10;
        else if (sName == L"TE")
            nID = 8;
        // A fixed ID that another type already holds would make two types
        // of one ID.
        if (nID == 0 || pDTD->GetElementByID(nID))
        {
            // The class stays even when the fixed ID is lost: if "Subentry" already holds 7, a
            // "Sublema" gets a free ID and is still of the subentry class.
            nID = FreeTypeID(pDTD);
            if (nClass == NODE_DICTIONARY)
                nClass = NODE_NODE;
        }
        if (m_Options.m_bVisibleLogging)
            vkLogVisibleWarning(pInstanceParent ? L"Adding new element to the DTD (from encountering an instance): %s"
                                                : L"Adding new element to the DTD: %s",
                                sName.c_str());
        pElement = AddTypeWithStyle(pDoc, sName, nClass, nID, m_Options.m_sStyleBetween);
        if (!pElement)
            return nullptr;
    }
    if (!pParent)
        return pElement;
    if (!pInstanceParent)
    {
        // A pair met again in a declaration needs no second relation, as no order of actual
        // children is at stake here.
        if (HasChildRelation(pParent, pElement))
            return pElement;
        pParent->AddChildElement(pElement, eConstraint, 0);
        if (m_Options.m_bVisibleLogging)
            vkLogVisibleWarning(L"Adding a child relation: %s->%s [%s]", pParent->GetName(), sName.c_str(), L"-");
        AddToOrders(pDoc, pParent, pElement);
        return pElement;
    }
    // A type that allows text takes its children in whatever order they come, so one relation to
    // the child is enough. Otherwise the order of the relations has to fit the children, which the
    // match below finds out.
    bool bAccepted = pParent->AllowsPCDATA() && HasChildRelation(pParent, pElement);
    if (!bAccepted && !pParent->AllowsPCDATA())
    {
        const unsigned nRelations = pParent->GetNumChildren();
        // Children are only appended during a load and relations only added
        // at the end, so the match of the children seen so far holds; a
        // parent with many children is not matched again from the start.
        // A parent with few is matched afresh, which costs less than
        // keeping its match (most parents have one or two children).
        const tcNodeChildren aChildren = pInstanceParent->GetChildren();
        tsInstanceMatch mFresh;
        tsInstanceMatch& m =
            aChildren.size() < kKeptMatchChildren ? mFresh : m_mapInstanceMatch[pInstanceParent];
        // A failed match is started over, since a relation may have been added meanwhile that lets
        // it succeed. So is a match that counted more children than the node has.
        if (!m.bMatched || m.nChildren > aChildren.size())
            m = tsInstanceMatch();
        unsigned r = m.nRelation;
        bool bMatched = true;
        for (size_t i = m.nChildren; i < aChildren.size(); ++i)
        {
            tcNode* pChild = aChildren[i];
            if (!pChild->GetElement())
                continue;
            // r does not move on after a match, so several children of one type in a row use the
            // same relation. With the relations A, B and the children A, A, B it stands at 0, 0
            // and then 1.
            while (r < nRelations && pParent->GetChildElement(static_cast<int>(r)) != pChild->GetElement())
                ++r;
            if (r >= nRelations)
            {
                bMatched = false;
                break;
            }
        }
        m.nChildren = aChildren.size();
        m.nRelation = r;
        m.bMatched = bMatched;
        // The new child must fit at the relation reached or after it. With the relations A, B and
        // the children A, B a further A does not: r is 1 and no A follows. A second relation to A
        // is then appended, giving A, B, A.
        if (bMatched)
            for (unsigned k = r; k < nRelations && !bAccepted; ++k)
                bAccepted = pParent->GetChildElement(static_cast<int>(k)) == pElement;
    }
    if (!bAccepted && m_Options.m_bPreferPCDATAToSecondChild && HasChildRelation(pParent, pElement))
    {
        // With this option a child out of order does not get a second relation. The parent type is
        // allowed to hold text instead, which lifts the demand for order, and from then on the
        // first test above accepts such children.
        if (!pParent->AllowsPCDATA())
        {
            if (m_Options.m_bVisibleLogging)
                vkLogVisibleWarning(L"[Setting:PreferPCDATAToSecondChild] Enabling PCDATA on element to "
                                    L"accommodation possible child element order inconsistency: %s->%s",
                                    pParent->GetName(), sName.c_str());
            pParent->EnableFlags(ELEMENTFLAG_PCDATA);
            for (int i = 0; i < pDoc->GetNumStyleSets(); ++i)
                if (tcOrder* pOrder = pDoc->GetOrderByIndex(i))
                    pOrder->AddElementOrderPCDATA(pParent, true);
        }
        bAccepted = true;
    }
    if (bAccepted)
        return pElement;
    pParent->AddChildElement(pElement, eConstraint, 0);
    if (m_Options.m_bVisibleLogging)
        vkLogVisibleWarning(L"Adding a (possibly additional) child relation from an instance (this might indicate an "
                            L"element ordering inconsistency between DTD and data being imported): %s->%s [%s]",
                            pParent->GetName(), sName.c_str(), NodeEntryLemma(pInstanceParent).c_str());
    // A new relation also needs its place in the orders, as the relation made for a declaration
    // does.
    AddToOrders(pDoc, pParent, pElement);
    return pElement;
}

// A writer that lists values by text writes an item's label where a label
// set was chosen: a label of any set stands for its item.
namespace
{
unsigned FindItemByTextOrLabel(tcAttrList* pList, const std::wstring& sText)
{
    // An item's own text comes before a label, so that a label that happens to read like another
    // item does not win. 0 means that neither was found.
    if (const unsigned nID = pList->FindByText(sText.c_str()))
        return nID;
    for (unsigned i = 0; i < pList->GetNumLabelSets(); ++i)
    {
        const tcLabelSet* pSet = pList->GetLabelSet(i);
        for (unsigned k = 0; pSet && k < pSet->GetNumLabels(); ++k)
        {
            const wchar_t* sLabel = pSet->GetLabelByIndex(k);
            const unsigned nID = pSet->GetLabelIDFromIndex(k);
            // A label can name an ID that the list does not hold. Such a label is passed over, and
            // the search goes on.
            if (sLabel && sText == sLabel && pList->GetIndexFromID(static_cast<int>(nID)) >= 0)
                return nID;
        }
    }
    return 0;
}

// The writer names the user of a stamp ("[7]" for one the document did not
// know). A document XML file carries no users: a name the document does not
// know becomes a former user of that name, who cannot log on and does not
// make the document ask for a log-on, so that the stamp keeps its name.
unsigned UserIDFromText(tcDocument* pDoc, const std::wstring& sText)
{
    if (sText.empty())
        return 0;
    // For "[7]" the part between the brackets is "7", so the ID is 7; "[]" is too short and is
    // read as a name. The lower bound of 0 keeps a negative number from turning into a huge
    // unsigned ID.
    if (sText.size() > 2 && sText.front() == L'[' && sText.back() == L']' &&
        tIsWholeNumber(sText.substr(1, sText.size() - 2)))
        return static_cast<unsigned>(std::max(0, ReadNumber(sText.substr(1, sText.size() - 2))));
    if (tIsWholeNumber(sText))
        return static_cast<unsigned>(std::max(0, ReadNumber(sText)));
    tcUserManager* pUsers = pDoc ? pDoc->GetUserManager() : nullptr;
    if (!pUsers)
        return 0;
    if (tcUser* pUser = pUsers->FindUserByName(sText.c_str()))
        return pUser->m_nID;
    tcUser* pUser = pUsers->AddUserLoad(pUsers->AllocUserID(), sText.c_str(), L"", L"", L"");
    pUser->m_bDeleted = true;
    vkLogVisibleWarning(L"The file names the user '%s', whom the document did not hold: added as a former user, "
                        L"who cannot log on.",
                        sText.c_str());
    return pUser->m_nID;
}
} // namespace

void CXMLImporter::SetAttributeFromText(tcNode* pNode, const std::wstring& sAttribute, const std::wstring& sText)
{
    if (!pNode || !pNode->GetElement())
        return;
    tcAttribute* pAttr = pNode->GetElement()->FindAttributeByName(sAttribute.c_str());
    if (!pAttr)
        return;
    SetAttributeValue(pNode, pAttr, sAttribute, sText);
}

void CXMLImporter::SetAttributeValue(tcNode* pNode, tcAttribute* pAttr, const std::wstring& sAttribute,
                                     const std::wstring& sText)
{
    tcDTD* pDTD = m_pDoc ? m_pDoc->GetDTD() : pNode->GetDTD();
    switch (pAttr->GetType())
    {
    case ATTR_CDATA:
        pNode->SetAttributeS(pAttr, sText.c_str());
        break;
    case ATTR_NDATA:
    {
        // The two user stamps hold a user ID and not a plain number, so the text is looked up as a
        // user.
        if (pAttr->GetDefaultType() == ATTRDEF_USERCREATED || pAttr->GetDefaultType() == ATTRDEF_USERCHANGED)
        {
            pNode->SetAttributeI(pAttr, static_cast<int>(UserIDFromText(m_pDoc ? m_pDoc : tGetNodeDoc(pNode), sText)));
            break;
        }
        // Commas are taken for digit grouping: "1,234" is stored as 1234.
        std::wstring s = sText;
        s.erase(std::remove(s.begin(), s.end(), L','), s.end());
        pNode->SetAttributeI(pAttr, ReadNumber(s));
        break;
    }
    case ATTR_LIST:
    {
        tcAttrList* pList = pAttr->GetList();
        // An empty value leaves the attribute as it was when the node was made.
        if (sText.empty() || !pList)
            break;
        // A whole number is an item's ID, unless the file lists its values by text. 0 is accepted
        // as "no item"; another ID that the list does not hold is reported and stored as 0.
        if (!m_bListValuesByText && tIsWholeNumber(sText))
        {
            const int nID = ReadNumber(sText);
            if (nID != 0 && pList->GetIndexFromID(nID) < 0)
            {
                AddLoadError(tStrFormat(L"Attribute (%s)  has list item id (%d) that does not exist, it will be set to "
                                    L"empty",
                                    sAttribute.c_str(), nID));
                pNode->SetAttributeListID(pAttr, 0);
            }
            else
                pNode->SetAttributeListID(pAttr, static_cast<unsigned>(nID));
            break;
        }
        unsigned nID = FindItemByTextOrLabel(pList, sText);
        // A text the list does not know becomes a new item, so that the value is not lost.
        if (nID == 0)
            nID = Helper_AddListItem(pDTD, pList, sText.c_str());
        pNode->SetAttributeListID(pAttr, nID);
        break;
    }
    case ATTR_LISTN:
    case ATTR_LISTNS:
    {
        tcAttrList* pList = pAttr->GetList();
        if (sText.empty() || !pList)
            break;
        // The parser expands the separator entity to its declared value, so
        // the value arrives joined by ";"; the reference itself is split too
        // for text that did not come through the parser.
        std::wstring sJoined = sText;
        ReplaceAll(sJoined, kListSeparatorRef, L";");
        size_t nFrom = 0;
        // Runs up to and including the length, so that the part after the last ";" is read too.
        // For "3;5" the parts start at 0 and 2; the second finds no further ";" and sets nFrom to
        // 4, past the length of 3. Empty parts, as in "3;;5", are skipped.
        while (nFrom <= sJoined.size())
        {
            size_t nAt = sJoined.find(L';', nFrom);
            if (nAt == std::wstring::npos)
                nAt = sJoined.size();
            const std::wstring sPart = sJoined.substr(nFrom, nAt - nFrom);
            nFrom = nAt + 1;
            if (sPart.empty())
                continue;
            if (!m_bListValuesByText && tIsWholeNumber(sPart))
            {
                const int nID = ReadNumber(sPart);
                if (nID == 0)
                    continue;
                if (pList->GetIndexFromID(nID) < 0)
                {
                    AddLoadError(tStrFormat(L"Attribute (%s)  has list item id (%d) that does not exist, it will be set "
                                        L"to empty",
                                        sAttribute.c_str(), nID));
                    // Just this part is left out; the other values of the list are still read.
                    continue;
                }
                // A value named twice, as in "3;3", is held once.
                if (!pNode->HasAttributeListID(pAttr, static_cast<unsigned>(nID)))
                    pNode->AddAttributeListID(pAttr, static_cast<unsigned>(nID));
                continue;
            }
            unsigned nID = FindItemByTextOrLabel(pList, sPart);
            if (nID == 0)
                nID = Helper_AddListItem(pDTD, pList, sPart.c_str());
            if (!pNode->HasAttributeListID(pAttr, nID))
                pNode->AddAttributeListID(pAttr, nID);
        }
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// The native element reader

void CXMLImporter::AbandonParsing(const std::wstring& sError)
{
    // The parser may run on to the end of the file, but the handlers ignore what it delivers.
    // Since the load counts as incomplete and not as cancelled, LoadFile answers -1.
    AddLoadError(sError);
    m_bLoadIncomplete = true;
    m_bStopParsing = true;
}

void CXMLImporter::OpenSpaceScope(const std::wstring& sValue)
{
    // Two stacks work together. m_abPreserveSpace holds the values in force, the innermost last,
    // and m_abScopePushed holds one mark for an open element, telling whether that element added a
    // value.
    if (sValue == L"preserve")
        m_abPreserveSpace.push_back(true);
    else if (sValue == L"default")
        m_abPreserveSpace.push_back(false);
    else
    {
        // A value other than the two known ones changes nothing, but the mark is still pushed.
        // endElement takes one mark off for the element, and without it would close the scope of
        // an element further out.
        m_abScopePushed.push_back(false);
        return;
    }
    m_abScopePushed.push_back(true);
}

bool CXMLImporter::IsSpaceMark(const std::wstring& sElement) const
{
    // The document XML writer marks text whose tabs and line breaks are to
    // be kept with a space attribute that the element type does not declare;
    // the mark is no value of the node.
    if (!m_bNativeFormat || m_bInterchangeText || !m_pDoc || !m_pDoc->GetDTD())
        return false;
    const tcElement* pType = m_pDoc->GetDTD()->FindElementByName(sElement);
    // A type the schema does not know yet has not declared the attribute either, so there too it
    // is the writer's mark.
    return !pType || !pType->FindAttributeByName(L"xml:space");
}

void CXMLImporter::KeepIDAbove(unsigned nID)
{
    tcIDAssigner* pAssigner = m_pDoc ? m_pDoc->GetIDAssigner() : nullptr;
    // With the next ID at 10, a file ID of 25 moves it to 26, so that no later node is handed 25.
    // The largest number is left alone, as adding 1 to it would wrap round to 0.
    if (pAssigner && pAssigner->m_nNextID <= nID && nID < UINT_MAX)
        pAssigner->m_nNextID = nID + 1;
}

void CXMLImporter::ClearAllocationStamps(tcNode* pNode)
{
    // A node made for the file is stamped as if a user made it now: its
    // stamps are the file's, or none.
    if (!pNode || !m_bNativeFormat)
        return;
    // This has to run before the file's attributes are stored, or it would wipe the stamps that
    // came from the file.
    for (unsigned i = 0; i < pNode->GetNumAttributes(); ++i)
    {
        tcAttribute* pAttr = pNode->GetAttrDesc(static_cast<int>(i));
        if (!pAttr)
            continue;
        const teDefaultType e = pAttr->GetDefaultType();
        if (e != ATTRDEF_DATECREATED && e != ATTRDEF_DATECHANGED && e != ATTRDEF_USERCREATED && e != ATTRDEF_USERCHANGED)
            continue;
        if (pAttr->GetType() == ATTR_NDATA)
            pNode->SetAttributeI(pAttr, 0);
        else if (pAttr->GetType() == ATTR_CDATA)
            pNode->SetAttributeS(pAttr, L"");
    }
}

bool CXMLImporter::IDsFromFile() const { return m_bNewDocument && m_bNativeFormat; }

void CXMLImporter::TakeFileID(tcNode* pNode, const std::wstring* psFileID)
{
    // A merge gives every node a fresh ID: the open document's IDs stay.
    if (!pNode || !IDsFromFile())
        return;
    if (psFileID && tIsWholeNumber(*psFileID))
    {
        const int nID = ReadNumber(*psFileID);
        // An ID is taken once. If two nodes of the file both give 12, the first gets it; for the
        // second the insertion fails, and it keeps its fresh ID.
        if (nID > 0 && m_aTakenIDs.insert(static_cast<unsigned>(nID)).second)
        {
            pNode->SetID(static_cast<unsigned>(nID));
            KeepIDAbove(static_cast<unsigned>(nID));
            return;
        }
    }
    // Its fresh ID may be one that a later node of the file gives itself.
    m_apFreshIDs.push_back(pNode);
}

void CXMLImporter::DropUndeclaredReferencesType()
{
    // The fresh document's schema has a references type; a file whose DTD
    // declares none and that holds no references had none.
    if (!IDsFromFile() || m_bLoadIncomplete || m_asDeclaredElements.empty() || !m_pDictionary)
        return;
    // After an incomplete load this is not reached: the part that was not read could still have
    // held references.
    tcElement* pRefs = m_pDoc->GetDTD()->GetElementByID(6);
    if (!pRefs || !pRefs->GetName() || m_asDeclaredElements.count(pRefs->GetName()) ||
        m_pDictionary->HasDescendantsOfClassKind(NODE_REFERENCES))
        return;
    DeleteElementHelper(m_pDoc, 6);
}

void CXMLImporter::RenumberFreshIDs()
{
    for (tcNode* pNode : m_apFreshIDs)
        if (!m_aTakenIDs.insert(pNode->GetID()).second && m_pDoc->GetIDAssigner())
        {
            pNode->SetID(m_pDoc->GetIDAssigner()->AssignID());
            m_aTakenIDs.insert(pNode->GetID());
        }
    m_apFreshIDs.clear();
}

void CXMLImporter::ProgressStep()
{
    ++m_nElementsLoaded;
    // The count before the increment is tested, so a report comes with the 80,001st start tag
    // since the last one.
    const int32_t n = m_nElementsSinceProgress++;
    if (n < kProgressInterval)
        return;
    m_nElementsSinceProgress = 0;
    if (m_pProgressInterface)
    {
        const std::wstring sText =
            tStrFormat(L"Loading ... (loaded %s entries, %s elements)",
                   tCommafyIntC(static_cast<unsigned long long>(m_nEntriesLoaded)).c_str(),
                   tCommafyIntC(static_cast<unsigned long long>(m_nElementsLoaded)).c_str());
        if (!CallUpdateProgress(m_pProgressInterface, sText))
        {
            AddLoadError(L"WARNING: Loading stopped before completion due to user cancellation");
            // Leaves through the reader, which ends the parse; LoadFile then finds the message in
            // the outcome. The warning has to be added before this call.
            ThrowSAXException(L"User cancelled");
        }
    }
    // Lets the window repaint and take a click on cancel during a long load. wxWidgets allows this
    // from the main thread only.
    if (wxTheApp && wxIsMainThread())
        wxTheApp->Yield(true);
}

bool CXMLImporter::IsLevelType(const tcElement* pElement)
{
    // Null counts as an ordinary element and gives false.
    const int n = pElement ? pElement->GetClass() : NODE_NODE;
    return n == NODE_DICTIONARY || n == NODE_SECTION || n == NODE_ENTRY;
}

void CXMLImporter::ReplaceEntryElementDefinition(tcElement* pOld)
{
    tcDTD* pDTD = m_pDoc->GetDTD();
    tcElement* pEntryType = pDTD->GetElementByID(4);
    // Nothing to move if the file's type is the entry type already. Without this test the type
    // would be deleted at the end as its own leftover.
    if (!pEntryType || !pOld || pOld == pEntryType)
        return;
    for (unsigned i = 0; i < pOld->GetNumChildren(); ++i)
    {
        const tcChildRelation* pRel = pOld->GetChildRelation(static_cast<int>(i));
        tcElement* pChild = pOld->GetChildElement(static_cast<int>(i));
        // With no instance given, the relation is added once and in the order of the old type,
        // which fixes the order of the children.
        if (pRel && pChild && pChild->GetName() && *pChild->GetName())
            EnsureElementType(m_pDoc, pChild->GetName(), pEntryType, nullptr, pRel->eConstraint);
    }
    for (unsigned i = 0; i < pOld->GetNumAttributes(); ++i)
    {
        tcAttribute* pA = pOld->GetAttribute(static_cast<int>(i));
        tcAttribute* pNew =
            tCreateAttribute(m_pDoc, pEntryType, pA->GetName(), pA->GetDefaultType(), pA->GetType(), false, 0);
        if (pNew)
        {
            // The list itself is shared with the old attribute and not copied, so both types'
            // values would use the same items.
            pNew->SetList(pA->GetList());
            pNew->SetDefault(pA->GetDefault());
        }
    }
    if (pOld->AllowsPCDATA())
        tEnsureElementAllowsPCDATA(m_pDoc, pEntryType);
    const unsigned nOldID = pOld->GetID();
    // Pending list bindings must not keep pointing into the deleted type.
    for (auto& p : m_aPendingAttributeLists)
        if (p->pAttribute && p->pAttribute->GetOwnerElement() == pOld)
            p->pAttribute = pEntryType->FindAttributeByName(p->pAttribute->GetName());
    // Comes last, when children, attributes and text permission have been carried over. The caller
    // gives the entry type the freed name only after this, so that two types do not share it.
    DeleteElementHelper(m_pDoc, nOldID);
}

void CXMLImporter::startElement(const tXMLCh*, const tXMLCh* localname, const tXMLCh*, const tcXMLAttributes& attrs)
{
    // Markup of a kept entity's replacement is the reference's.
    if (m_nKeptEntityDepth)
        return;
    // The written values are this tag's only.
    std::map<std::wstring, std::wstring> aWritten;
    // Swapped out at once, so that the member is empty again even when this method returns early,
    // and the next tag cannot pick up these values.
    aWritten.swap(m_aWrittenValues);
    // The text before this tag belongs in front of the new element and must be stored before the
    // element is added.
    FlushText();
    if (m_bStopParsing)
        return;
    // The internal subset is read whole before the root's start tag.
    if (!m_bSchemaTrimmed)
        KeepOnlyDeclaredAttributes();
    ProgressStep();
    // Whatever is read outside an entry's elements may rename or replace
    // element types: the types remembered for names are forgotten.
    if (m_nState < 3 || m_bInStyleSet || m_bInDTDSection || m_bInReferences)
        ++m_nTypeEpoch;
    bool bMixedName = false;
    const std::wstring& sName = KnownName(localname, m_sTagName, &bMixedName);
    if (m_bInStyleSet)
    {
        // In a merge the records are passed over and the open document keeps its own styles; the
        // same goes for the schema records below.
        if (m_bNewDocument)
            StartStyleSetRecord(sName, attrs);
        return;
    }
    if (m_bInDTDSection)
    {
        if (m_bNewDocument)
            StartSchemaRecord(sName, attrs);
        return;
    }
    // In a new document these two sections belong to the native form and stand before its root, so
    // an element named dtd in another kind of file is ordinary data. In a merge they are
    // recognised wherever they come, so that their contents are skipped.
    if ((m_bNativeFormat && !m_pDictionary) || !m_bNewDocument)
    {
        if (sName == L"styleset")
        {
            m_bInStyleSet = true;
            StartStyleSet(attrs);
            return;
        }
        if (sName == L"dtd")
        {
            m_bInDTDSection = true;
            return;
        }
    }
    tcDTD* pDTD = m_pDoc->GetDTD();
    // Inside an entry the node-ID name matters only where node IDs are read
    // (and on a references element); most tags of interchange files need
    // no look at their attributes for it.
    const wchar_t* const sIDAttr = m_nState < 3 || m_bUseIDAttribute || (!m_bInReferences && sName == m_sReferencesElement)
                                       ? NodeIDAttributeName(attrs)
                                       : L"";
    switch (m_nState)
    {
    case 0:
    {
        // Values of nodes as the parser delivered them: decoding them again
        // would turn a typed "&amp;" into "&".
        const tsTagAttributes a(attrs, true);
        // The wrapper element of the native form. The state stays 0, because the root of the
        // termbase is the next element inside it.
        if (sName == L"kelvonilexicon")
        {
            m_bNativeFormat = true;
            return;
        }
        // Attributes that named a list before the list existed are bound now, when the
        // declarations have been read. An attribute that has its list by now keeps it.
        for (auto& p : m_aPendingAttributeLists)
            if (p->pAttribute && !p->pAttribute->GetList())
                p->pAttribute->SetList(tEnsureListExists(pDTD, p->sListName.c_str()));
        m_aPendingAttributeLists.clear();
        m_nState = 1;
        if (!m_psDictionaryElement)
        {
            m_psDictionaryElement = std::make_unique<std::wstring>(sName);
            // On a merge the root type takes the file's name only if no type has it, so that two
            // types do not end up with one name. The same rule holds for the section type below.
            if (tcElement* p = pDTD->GetElementByID(1))
                if (m_bNewDocument || !pDTD->FindElementByName(sName))
                    p->SetName(sName.c_str());
        }
        else if (*m_psDictionaryElement != sName)
        {
            AbandonParsing(L"ERROR: Dictionary has a different name in XML body than that of the DTD, the rest of the "
                           L"document will not be parsed.");
            return;
        }
        static const wchar_t* const s_aAside[] = {L"Name", L"Description", L"CreatedBy", L"Copyright", L"URL",
                                                  L"SoundPath"};
        std::map<std::wstring, std::wstring> mapAside;
        tcAttrMap map;
        const std::wstring* psID = nullptr;
        bool bSpace = false;
        for (const auto& kv : a.a)
        {
            // These six have places of their own on the root node and are not made into attributes
            // of its type.
            if (std::find_if(std::begin(s_aAside), std::end(s_aAside),
                             [&](const wchar_t* s) { return kv.first == s; }) != std::end(s_aAside))
                mapAside[kv.first] = kv.second;
            else if (kv.first == sIDAttr)
                psID = &kv.second;
            else
            {
                if (kv.first == L"xml:space" && !bSpace)
                {
                    OpenSpaceScope(kv.second);
                    bSpace = true;
                }
                map.Set(kv.first, kv.second);
            }
        }
        // Every open element needs its mark in m_abScopePushed, also one without a space
        // attribute; PopScope relies on it.
        if (!bSpace)
            m_abScopePushed.push_back(false);
        tcElement* pDictType = pDTD->GetElementByID(1);
        // The attributes must exist on the type before values are set, since SetAttributeFromText
        // ignores a name the type does not have.
        for (const auto& kv : map)
            tCreateAttribute(m_pDoc, pDictType, kv.first.c_str(), ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
        if (m_bNewDocument)
        {
            CallUpdateProgress(m_pProgressInterface, L"Loading ... (document root node)");
            tcNode* pRoot = nullptr;
            if (psID)
            {
                if (!tIsWholeNumber(*psID))
                    vkLogVisibleWarning(L"Invalid rootnode ID (%s)", psID->c_str());
                pRoot = m_pDoc->AllocateElementByID(1, false, false);
                if (pRoot)
                {
                    const int nID = ReadNumber(*psID);
                    pRoot->SetID(static_cast<unsigned>(nID));
                    if (nID > 0)
                        KeepIDAbove(static_cast<unsigned>(nID));
                    m_aTakenIDs.insert(pRoot->GetID());
                }
            }
            else
            {
                pRoot = m_pDoc->AllocateElementByID(1, true, false);
                // A root without an ID in the file goes through TakeFileID, so that its fresh ID
                // can be changed if a later node claims it.
                if (pRoot && pRoot->IsKindOfClass(NODE_DICTIONARY))
                    TakeFileID(pRoot, nullptr);
            }
            if (!pRoot || !pRoot->IsKindOfClass(NODE_DICTIONARY))
            {
                // The node is not in the tree yet, so nothing else would free it.
                if (pRoot)
                    m_pDoc->DeleteTreeFromMem(pRoot);
                AbandonParsing(L"Fatal internal error, no dictionary found, parsing abandoned");
                return;
            }
            m_pDictionary = static_cast<tcDictionary*>(pRoot);
            m_pDoc->SetupDefaultSorting();
            m_pDoc->SetDictionary(m_pDictionary);
            m_pDictionary->SetDoc(m_pDoc);
            // A document that had none of the predefined names as entities
            // gets none, so that a typed "&amp;" stays those characters.
            if (!m_bNativeFormat || !m_bNoPredefinedEntities)
                CreateXMLPredefinedEntities(m_pDoc);
            if (!m_bNativeFormat)
                CreateDefaultRefLabels(m_pDoc);
        }
        else
            m_pDictionary = m_pDoc->GetDictionary();
        if (!m_pDictionary)
        {
            AbandonParsing(L"Fatal internal error, no dictionary found, parsing abandoned");
            return;
        }
        static const unsigned s_aAsideIDs[] = {1, 2, 3, 4, 5};
        // Name i in the table goes to attribute ID i + 1: "Name" to 1, "URL" to 5. The sixth name,
        // SoundPath, has a setter of its own and is handled below the loop.
        for (size_t i = 0; i < 5; ++i)
        {
            auto it = mapAside.find(s_aAside[i]);
            if (it != mapAside.end())
                m_pDictionary->SetAttributeSByID(s_aAsideIDs[i], it->second.c_str());
        }
        auto itSound = mapAside.find(L"SoundPath");
        if (itSound != mapAside.end())
            m_pDictionary->SetSoundPath(itSound->second.c_str());
        for (const auto& kv : map)
            SetAttributeFromText(m_pDictionary, kv.first, kv.second);
        return;
    }
    case 1:
    {
        const tsTagAttributes a(attrs, true, m_bNativeFormat ? m_pDoc : nullptr, &aWritten);
        CallUpdateProgress(m_pProgressInterface, L"Loading ... (section node)");
        m_nState = 2;
        if (!m_psLanguageElement)
        {
            m_psLanguageElement = std::make_unique<std::wstring>(sName);
            if (tcElement* p = pDTD->GetElementByID(2))
                if (m_bNewDocument || !pDTD->FindElementByName(sName))
                    p->SetName(sName.c_str());
        }
        else if (*m_psLanguageElement != sName)
        {
            AbandonParsing(tStrFormat(L"Two language (section) elements with different type names [%s - %s] "
                                  L"encountered, the rest of the document will not be parsed.",
                                  sName.c_str(), m_psLanguageElement->c_str()));
            return;
        }
        const std::wstring* psName = nullptr;
        const std::wstring* psQuick = nullptr;
        tcAttrMap map;
        int nID = 0;
        bool bSpace = false;
        for (const auto& kv : a.a)
        {
            if (kv.first == L"Name")
                psName = &kv.second;
            else if (kv.first == L"AlphabetQuicklinks")
                psQuick = &kv.second;
            else if (kv.first == sIDAttr)
            {
                if (!tIsWholeNumber(kv.second))
                    vkLogVisibleWarning(L"Invalid ID for IDAttributeName (%s)", kv.second.c_str());
                nID = ReadNumber(kv.second);
            }
            else
            {
                if (kv.first == L"xml:space" && !bSpace)
                {
                    OpenSpaceScope(kv.second);
                    bSpace = true;
                    if (IsSpaceMark(sName))
                        continue;
                }
                map.Set(kv.first, kv.second);
            }
        }
        if (!bSpace)
            m_abScopePushed.push_back(false);
        if (!m_pDictionary)
        {
            AbandonParsing(L"Fatal internal error, no dictionary found, parsing abandoned");
            return;
        }
        tcLanguage* pSection = nullptr;
        const int nSections = m_pDictionary->GetNumSections();
        // A section with a name goes into the existing section of that name, the last one if
        // several have it. One without a name goes into the first section there is. So a merge
        // fills the open document's sections, and a new one is added only when none fits.
        if (psName && !psName->empty())
        {
            for (int i = 0; i < nSections; ++i)
            {
                tcLanguage* p = m_pDictionary->GetLanguage(i);
                const wchar_t* s = p ? p->GetAttributeSByID(1) : nullptr;
                if (s && *psName == s)
                    pSection = p;
            }
        }
        else if (nSections > 0)
            pSection = m_pDictionary->GetLanguage(0);
        tcElement* pSectionType = pDTD->GetElementByID(2);
        for (const auto& kv : map)
            tCreateAttribute(m_pDoc, pSectionType, kv.first.c_str(), ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
        // The text form of the writer gives sections no IDs while its roles
        // name them by their IDs: a new section without one takes the first
        // section number of the roles that no section took.
        if (!pSection && nID == 0 && IDsFromFile() && !a.Find(sIDAttr))
            for (const SPendingSpecialType& rec : m_aPendingSpecialTypes)
                if (rec.nSection > 0 && !m_aTakenIDs.count(static_cast<unsigned>(rec.nSection)))
                {
                    nID = rec.nSection;
                    break;
                }
        // What the file called the section, or 0 if it gave no usable number. It is kept apart
        // from the section's real ID, because the file's roles name the section by this number
        // even when the section cannot have it.
        unsigned nFileID = nID > 0 ? static_cast<unsigned>(nID) : 0;
        if (!pSection)
        {
            pSection = m_pDictionary->AddLanguage(L"", 0);
            if (!pSection)
            {
                AbandonParsing(L"Fatal internal error, no Language found, parsing abandoned");
                return;
            }
            if (nID != -1)
            {
                // The ID given at creation is kept, to be put back if the file's ID turns out to
                // be taken.
                const unsigned nGiven = pSection->GetID();
                pSection->SetID(static_cast<unsigned>(nID));
                if (nID < 1 && m_pDoc->GetIDAssigner())
                {
                    vkLogVisibleWarning(L"Assigning section ID");
                    pSection->SetID(m_pDoc->GetIDAssigner()->AssignID());
                }
                else
                {
                    // A file ID that a node of the document already holds
                    // would make two nodes of one ID.
                    bool bClash = false;
                    // In a new native document m_aTakenIDs knows the IDs in use. Otherwise the
                    // sections and the root are compared first, and the tree below is searched
                    // when they show no clash.
                    if (IDsFromFile())
                        bClash = m_aTakenIDs.count(pSection->GetID()) != 0;
                    else
                    for (tcNode* pChild : m_pDictionary->GetChildren())
                        bClash = bClash || (pChild != pSection && pChild->GetID() == pSection->GetID());
                    bClash = bClash || m_pDictionary->GetID() == pSection->GetID();
                    if (!bClash && !IDsFromFile())
                    {
                        // The section gives up its ID while the tree is searched; otherwise the
                        // search would find the section itself and report a clash.
                        pSection->SetID(0);
                        bClash = m_pDictionary->FindDescendantByID(static_cast<unsigned>(nID)) != nullptr;
                        pSection->SetID(static_cast<unsigned>(nID));
                    }
                    if (bClash)
                    {
                        // The section goes back to its first ID, and the map remembers which
                        // number the file used for it.
                        pSection->SetID(nGiven);
                        m_mapRenumberedSections[pSection] = nFileID;
                    }
                    else
                        KeepIDAbove(static_cast<unsigned>(nID));
                }
            }
            // This concerns a section made here; a section that a merge found keeps its own
            // sorting.
            if (!m_Options.m_bAutoSort)
                pSection->SetSortMethod(nullptr);
            if (nFileID && pSection->GetID() == nFileID)
                m_aTakenIDs.insert(nFileID);
            else
                TakeFileID(pSection, nullptr);
        }
        m_pCurrentlanguage = pSection;
        if (psName)
            pSection->SetAttributeSByID(1, psName->c_str());
        if (psQuick)
            pSection->SetAttributeSByID(4, psQuick->c_str());
        for (const auto& kv : map)
            SetAttributeFromText(pSection, kv.first, kv.second);
        // The roles waiting for this section are found under the file's number when the section
        // has another ID.
        if (nFileID && nFileID != pSection->GetID())
            ApplyPendingSpecialTypes(pSection, nFileID);
        else
            ApplyPendingSpecialTypes(pSection);
        tDTDStructureHasChanged(m_pDoc, true, nullptr);
        return;
    }
    case 2:
    {
        const tsTagAttributes a(attrs, true, m_bNativeFormat ? m_pDoc : nullptr, &aWritten);
        m_nState = 3;
        if (!m_psEntryElement)
        {
            m_psEntryElement = std::make_unique<std::wstring>(sName);
            tcElement* pOld = pDTD->FindElementByName(sName);
            if (pOld && pOld->GetID() != 4 && IsLevelType(pOld))
            {
                // The type of the root or of the sections: moving its
                // definition would delete the type their nodes have.
                AbandonParsing(tStrFormat(L"The entry element '%s' has the name of the root or section element, the "
                                          L"rest of the document will not be parsed.",
                                          sName.c_str()));
                return;
            }
            // The file declared a type of this name on its own. Its definition is moved to the
            // fixed entry type (ID 4), which then takes the name, since entries are made from type
            // 4.
            if (pOld && pOld->GetID() != 4)
            {
                // On a merge the open schema's type of that name stays.
                if (m_bNewDocument)
                {
                    ReplaceEntryElementDefinition(pOld);
                    if (tcElement* p = pDTD->GetElementByID(4))
                        p->SetName(sName.c_str());
                }
            }
            else if (tcElement* p = pDTD->GetElementByID(4))
                p->SetName(sName.c_str());
        }
        tcElement* pOtherType = nullptr;
        // A second entry name ends the load unless entries of several types are allowed. An
        // importer that allows them gets an entry type for each such name.
        if (*m_psEntryElement != sName)
        {
            if (!m_bOtherEntryTypes)
            {
                AbandonParsing(tStrFormat(L"Two lemma elements with different type names (%s, %s) encountered, the rest "
                                          L"of the document will not be parsed.",
                                          sName.c_str(), m_psEntryElement->c_str()));
                return;
            }
            pOtherType = EnsureOtherEntryType(sName);
            if (!pOtherType)
            {
                AbandonParsing(tStrFormat(L"Error, unable to locate '%s' node element, parsing abandoned", sName.c_str()));
                return;
            }
        }
        if (!m_pCurrentlanguage)
        {
            AbandonParsing(L"Fatal internal error, no Language found, parsing abandoned");
            return;
        }
        tcElement* pEntryType = pOtherType ? pOtherType : pDTD->GetElementByID(4);
        // Another entry type has no headword or marker of its own.
        std::wstring sLemmaAttr = pOtherType ? L"" : L"LemmaSign";
        // The headword attribute is known by its ID 1 and may have another name in this schema.
        // "LemmaSign" serves when the type has no attribute of that ID.
        if (pEntryType && !pOtherType)
            if (tcAttribute* p = pEntryType->FindAttributeByID(1))
                sLemmaAttr = p->GetName();
        const std::wstring* psFileID = nullptr;
        const std::wstring* psLemma = nullptr;
        const std::wstring* psIncomplete = nullptr;
        tcAttrMap map;
        bool bSpace = false;
        for (const auto& kv : a.a)
        {
            if (m_bUseIDAttribute && kv.first == sIDAttr && !IsOwnIDAttribute(pEntryType, sIDAttr))
                psFileID = &kv.second;
            else if (!pOtherType && kv.first == sLemmaAttr)
                psLemma = &kv.second;
            else if (!pOtherType && kv.first == L"Incomplete")
                psIncomplete = &kv.second;
            else
            {
                if (kv.first == L"xml:space" && !bSpace)
                {
                    OpenSpaceScope(kv.second);
                    bSpace = true;
                    if (IsSpaceMark(sName))
                        continue;
                }
                map.Set(kv.first, kv.second);
            }
        }
        if (!bSpace)
            m_abScopePushed.push_back(false);
        if (!pOtherType)
            if (tcElement* pNamed = pDTD->FindElementByName(*m_psEntryElement))
                if (pNamed->GetID() == 4)
                    pEntryType = pNamed;
        if (!pEntryType)
        {
            AbandonParsing(L"Fatal internal error, unable to locate lemma element, parsing abandoned");
            return;
        }
        for (const auto& kv : map)
        {
            tcAttribute* pAttr =
                tCreateAttribute(m_pDoc, pEntryType, kv.first.c_str(), ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
            if (pAttr && !pOtherType && (kv.first == L"HomonymNumber" || kv.first == L"homónimo_nro"))
            {
                // Both spellings of the homonym number lead to the same fixed attribute ID 6, with
                // the flags that go with it.
                pAttr->SetID(6);
                pAttr->SetFlags(ATTRFLAG_NOF1 | ATTRFLAG_NOCOMPARE | ATTRFLAG_NOCLONE);
            }
        }
        tcNode* pNode =
            pOtherType ? m_pDoc->AllocateElement(pOtherType, true, false) : m_pDoc->AllocateElementByID(4, true, false);
        if (!pNode || !pNode->IsKindOfClass(NODE_ENTRY))
        {
            if (pNode)
                m_pDoc->DeleteTreeFromMem(pNode);
            AbandonParsing(L"Fatal internal error, unable to locate lemma element, parsing abandoned");
            return;
        }
        tcEntry* pEntry = static_cast<tcEntry*>(pNode);
        // The entry is not put on m_Stack. CurrentParent answers the entry while the stack is
        // empty, and endElement recognises the entry's own end tag by the empty stack.
        m_pCurrentEntry = pEntry;
        m_bEntryMixed = false;
        m_sEntryName = sName;
        m_bEntryInline = m_bInterchangeText && bMixedName;
        ++m_nEntriesLoaded;
        ClearAllocationStamps(pEntry);
        TakeFileID(pEntry, psFileID);
        if (psFileID)
        {
            if (!tIsWholeNumber(*psFileID))
                vkLogVisibleWarning(L"Invalid entry ID (%s)", psFileID->c_str());
            // Maps the number in the file to the node and the ID it really has. The two differ
            // after a merge or when an ID was given twice, and references still use the number in
            // the file.
            m_mapNodeIDs.Set(ReadNumber(*psFileID), pEntry->GetID(), pEntry);
        }
        // The headword and the values below are set before the entry is put into the section,
        // because its place there depends on them.
        if (!pOtherType)
            pEntry->SetLemmaSign(psLemma ? psLemma->c_str() : L"");
        if (psIncomplete)
            pEntry->SetAttributeIByID(8, ParseXMLBool(*psIncomplete) ? 1 : 0);
        if (m_bInterchangeText)
            for (const auto& kv : map)
                if (kv.second.empty())
                    KeepEmptyAttribute(pEntry, kv.first);
        for (const auto& kv : map)
            SetAttributeFromText(pEntry, kv.first, kv.second);
        // Marked for the next save, but the time stamps stay the file's:
        // reading an entry is no change of it.
        pEntry->SetChanged(true, false);
        pEntry->SetNew(true, false);
        // A new document's sections hold only entries inserted in order by
        // this load, so one whose headword sorts strictly after the last
        // goes last, as inserting would place it; a file written in order
        // thus costs one comparison per entry, not a search.
        tcLanguage* pSection = m_pCurrentlanguage;
        const int nEntries = pSection->GetNumEntries();
        tcNode* pLast = nEntries > 0 ? pSection->GetChildren().back() : nullptr;
        // Entries of several element types keep the file's order: their
        // first attributes are no headwords to sort by.
        if (m_bOtherEntryTypes ||
            (m_bNewDocument && pSection->HasComparer() && pLast && pLast->IsKindOfClass(NODE_ENTRY) &&
             pSection->CmpLemmaSigns(static_cast<tcEntry*>(pLast), pEntry) < 0))
            pSection->AddChildLast(pEntry);
        else
            pSection->InsertEntry(pEntry);
        return;
    }
    case 3:
    case 4:
        break;
    default:
        return;
    }

    // Inside an entry.
    m_nState = 4;
    // The entry itself is not counted, as it is not on the stack. Too deep a nesting ends the load
    // with an error instead of being cut off.
    if (m_Stack.size() >= kMaxElementDepth)
    {
        AbandonParsing(tStrFormat(L"Error, elements nested deeper than %d levels in entry '%s', parsing abandoned",
                              static_cast<int>(kMaxElementDepth), NodeEntryLemma(m_pCurrentEntry).c_str()));
        return;
    }
    tcNode* pParent = CurrentParent();
    if (!m_bInReferences && sName == m_sReferencesElement)
    {
        m_bInReferences = true;
        const tsTagAttributes a(attrs, true);
        tcAttrMap map;
        const std::wstring* psFileID = nullptr;
        for (const auto& kv : a.a)
            if (kv.first == sIDAttr)
                psFileID = &kv.second;
            else
                map.Set(kv.first, kv.second);
        tcElement* pRefsType = pDTD->GetElementByID(6);
        if (!pRefsType)
        {
            AbandonParsing(L"Fatal internal error, unable to locate reference node element, parsing abandoned");
            return;
        }
        for (const auto& kv : map)
            tCreateAttribute(m_pDoc, pRefsType, kv.first.c_str(), ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
        tcNode* pNode = m_pDoc->AllocateElementByID(6, true, false);
        if (!pNode || !pNode->IsKindOfClass(NODE_REFERENCES))
        {
            if (pNode)
                m_pDoc->DeleteTreeFromMem(pNode);
            AbandonParsing(L"Fatal internal error, unable to locate reference node element, parsing abandoned");
            return;
        }
        TakeFileID(pNode, psFileID);
        // References may be the target of an ID like other nodes, so the file's number is noted
        // for them too.
        if (psFileID)
            m_mapNodeIDs.Set(ReadNumber(*psFileID), pNode->GetID(), pNode);
        for (const auto& kv : map)
            SetAttributeFromText(pNode, kv.first, kv.second);
        pParent->AddChildLast(pNode);
        SPendingReferences refs;
        refs.pReferences = static_cast<tcReferences*>(pNode);
        m_aReflist.push_back(std::move(refs));
        PushElement(pNode);
        // A space attribute on this element opens no scope, but endElement will still take a mark
        // off for it.
        m_abScopePushed.push_back(false);
        return;
    }
    if (m_bInReferences &&
        (sName == L"reftypegroup" || sName == L"reference" || sName == L"reflemma" || sName == L"refsense"))
    {
        // These elements do not reach the scope handling below. endElement returns for them before
        // PopScope, so a mark pushed for them would stay behind.
        StartReferenceRecord(sName, attrs);
        return;
    }
    // Names from the cache, values into room kept from the last tag.
    const size_t nAttrs = attrs.GetLength();
    // The room only grows, and it does so before the loop: psFileID and psFileIDName point into
    // these strings, and a later resize could move them.
    if (m_aAttrValues.size() < nAttrs)
    {
        m_aAttrValues.resize(nAttrs);
        m_aAttrNames.resize(nAttrs);
    }
    tcAttrMap map;
    const std::wstring* psFileID = nullptr;
    const std::wstring* psFileIDName = nullptr;
    bool bSpace = false;
    for (size_t i = 0; i < nAttrs; ++i)
    {
        const std::wstring& sAttr = KnownName(attrs.GetQName(i), m_aAttrNames[i]);
        std::wstring& sValue = m_aAttrValues[i];
        XMLChToParsedString(attrs.GetValue(i), sValue);
        if (m_bNativeFormat || m_bInterchangeText)
            tKeepParsedAmpersands(m_pDoc, sValue);
        if (!aWritten.empty())
        {
            // Where the value as written in the file is known, it replaces the parser's decoded
            // one, so that references to entities in it are kept.
            auto itWritten = aWritten.find(sAttr);
            if (itWritten != aWritten.end())
                sValue = tWrittenValueKeepingEntities(m_pDoc, itWritten->second.c_str());
        }
        if (m_bUseIDAttribute && sAttr == sIDAttr)
        {
            psFileID = &sValue;
            psFileIDName = &sAttr;
        }
        else
        {
            // The length, 9 for "xml:space", is tested first, as this runs for the attributes of
            // nearly every tag and most names differ in it.
            if (!bSpace && sAttr.size() == 9 && sAttr == L"xml:space")
            {
                OpenSpaceScope(sValue);
                bSpace = true;
                if (IsSpaceMark(sName))
                    continue;
            }
            map.Set(sAttr, sValue);
        }
    }
    if (!bSpace)
        m_abScopePushed.push_back(false);
    // The parent node's own type: on a merge the open schema may name the
    // entry type differently from the file.
    tcElement* pParentType = pParent ? pParent->GetElement() : nullptr;
    // The address of a cached name is the key. A name in the scratch string has no address of its
    // own, since the next name would stand there too, so it is not remembered. The epoch and the
    // DTD must match as well, as types may have been renamed, replaced or deleted since.
    tsTypeMemo* pMemo = &sName == &m_sTagName ? nullptr : &m_aTypeMemo[(reinterpret_cast<uintptr_t>(&sName) >> 5) % kTypeMemo];
    tcElement* pKnownType =
        pMemo && pMemo->psName == &sName && pMemo->nEpoch == m_nTypeEpoch && pMemo->pDTD == pDTD ? pMemo->pType : nullptr;
    // Called even when the type is known, because the child relation still has to be checked
    // against the children this parent has so far.
    tcElement* pElement = EnsureElementType(m_pDoc, sName, pParentType, pParent, CHILD_ZEROORMORE, pKnownType);
    if (pMemo && pElement)
        *pMemo = tsTypeMemo{&sName, pDTD, pElement, m_nTypeEpoch};
    if (!pElement || !pParent)
    {
        m_abScopePushed.pop_back();
        AbandonParsing(tStrFormat(L"Error, unable to locate '%s' node element, parsing abandoned", sName.c_str()));
        return;
    }
    if (IsLevelType(pElement))
    {
        // A root, section or entry node inside an entry would be taken for
        // that level by everything that walks the tree.
        m_abScopePushed.pop_back();
        AbandonParsing(tStrFormat(L"Error, the element '%s' inside the entry '%s' has the name of the root, section or "
                                  L"entry element, parsing abandoned",
                                  sName.c_str(), NodeEntryLemma(m_pCurrentEntry).c_str()));
        return;
    }
    // Whether the ID name is the type's own attribute can only be told now that the type is known.
    // The value then goes back among the ordinary attributes, and the node counts as having no ID
    // in the file.
    if (psFileID && IsOwnIDAttribute(pElement, sIDAttr))
    {
        map.Set(*psFileIDName, *psFileID);
        psFileID = nullptr;
    }
    // The definitions found or made here are the ones the values go to.
    boost::container::small_vector<tcAttribute*, 8> apAttrs;
    const std::wstring* psOnlyValue = nullptr;
    for (const auto& kv : map)
    {
        // One definition is added for each attribute, in the order of the map. The loop that
        // stores the values walks the map again and counts along, so the map must not change in
        // between.
        apAttrs.push_back(tCreateAttribute(m_pDoc, pElement, kv.first.c_str(), ATTRDEF_IMPLIED, ATTR_CDATA, false, 0));
        psOnlyValue = &kv.second;
    }
    // A lone plain text attribute (most elements of interchange files have
    // one) is stored as the node is made, instead of a default replaced.
    // Only where making the node sets nothing of its own over it.
    tcAttribute* pOnly = apAttrs.size() == 1 ? apAttrs[0] : nullptr;
    if (pOnly && (pOnly->GetType() != ATTR_CDATA || pOnly->GetDefaultType() != ATTRDEF_IMPLIED ||
                  pOnly->GetOwnerElement() != pElement || psOnlyValue->empty()))
        pOnly = nullptr;
    tcNode* pNode = pOnly ? m_pDoc->AllocateElementWithText(pElement, true, false, pOnly, psOnlyValue->c_str(),
                                                            psOnlyValue->size())
                          : m_pDoc->AllocateElement(pElement, true, false);
    if (!pNode)
    {
        m_abScopePushed.pop_back();
        AbandonParsing(tStrFormat(L"Error, unable to locate '%s' node element, parsing abandoned", sName.c_str()));
        return;
    }
    ClearAllocationStamps(pNode);
    TakeFileID(pNode, psFileID);
    if (psFileID)
    {
        if (!tIsWholeNumber(*psFileID))
            vkLogVisibleWarning(L"Invalid node ID (%s, element %s) (Vantor IDs should be numerical)",
                                psFileID->c_str(), sName.c_str());
        m_mapNodeIDs.Set(ReadNumber(*psFileID), pNode->GetID(), pNode);
    }
    size_t k = 0;
    // The node made may have another type than the one asked for. The definitions gathered above
    // belong to pElement, so in that case the attributes are looked up by name on the node's own
    // type.
    const bool bOwnType = pNode->GetElement() == pElement;
    for (const auto& kv : map)
    {
        tcAttribute* pAttr = apAttrs[k++];
        // This value was stored when the node was made.
        if (pAttr && pAttr == pOnly && bOwnType)
            continue;
        if (pAttr && bOwnType)
            SetAttributeValue(pNode, pAttr, kv.first, kv.second);
        else
            SetAttributeFromText(pNode, kv.first, kv.second);
    }
    if (m_bInterchangeText)
        for (const auto& kv : map)
            if (kv.second.empty())
                KeepEmptyAttribute(pNode, kv.first);
    const bool bParentInline = m_Stack.empty() ? m_bEntryInline : m_Stack.back().bInline;
    // Inside an element with mixed content by name, the elements at all depths count as inline.
    // Blanks in them are then text from the start and not possible indentation.
    const bool bInline = m_bInterchangeText && (bParentInline || bMixedName);
    // The node joins the tree once its ID and values are set, and becomes the parent of what
    // follows.
    pParent->AddChildLast(pNode);
    PushElement(pNode, bInline);
}

bool CXMLImporter::IsRootName(const tXMLCh* localname, const tXMLCh*, const tXMLCh* rootname)
{
    // The native form has a wrapper around its root, so a file can have an allowed root inside
    // another. The root's own name is accepted once it is known, which is from state 1 on.
    if (std::u16string_view(localname) == std::u16string_view(rootname))
        return true;
    const tcNameView sName(localname);
    return sName == L"kelvonilexicon" || (m_nState >= 1 && m_psDictionaryElement && sName == *m_psDictionaryElement);
}

void CXMLImporter::PushElement(tcNode* pNode, bool bInline)
{
    SElementStackItem item;
    item.pNode = pNode;
    item.bInline = bInline;
    m_Stack.push_back(std::move(item));
}

// The stack must not be empty; the callers test it.
void CXMLImporter::PopElement() { m_Stack.pop_back(); }

void CXMLImporter::endElement(const tXMLCh*, const tXMLCh* localname, const tXMLCh*)
{
    if (m_nKeptEntityDepth)
        return;
    // CloseBlanks below tells an element that holds nothing by its number of children, so pending
    // text has to be a node by then.
    FlushText();
    if (m_bStopParsing)
        return;
    const tcNameView sName(localname);
    if (sName == L"specialtypes")
        m_bInSpecialTypes = false;
    if (m_bInStyleSet || m_bInDTDSection)
    {
        // The two flags are cleared by their own end tags. While a style set is open, a closing
        // dtd tag does not end the schema section.
        if (sName == L"styleset" && m_bInStyleSet)
            m_bInStyleSet = false;
        else if (sName == L"dtd" && m_bInDTDSection && !m_bInStyleSet)
            m_bInDTDSection = false;
        return;
    }
    auto PopScope = [&]() {
        // The counterpart of the marks pushed by startElement: one mark comes off for the element,
        // and a value of m_abPreserveSpace only if this element added one.
        if (m_abScopePushed.empty())
            return;
        if (m_abScopePushed.back() && !m_abPreserveSpace.empty())
            m_abPreserveSpace.pop_back();
        m_abScopePushed.pop_back();
    };
    if (m_bInReferences &&
        (sName == L"reference" || sName == L"reflemma" || sName == L"refsense" || sName == L"reftypegroup"))
        return;
    // No level is open, as at the end of the wrapper element, which pushed no mark either.
    if (m_nState == 0)
        return;
    PopScope();
    // Comes before the element is taken off the stack, since both CurrentParent and CurrentMixed
    // have to speak of the element that is closing.
    if (m_bInterchangeText && m_nState >= 3 && CurrentParent())
        CloseBlanks(CurrentParent());
    if (m_psLanguageElement && sName == *m_psLanguageElement && m_nState == 2)
    {
        m_nState = 1;
        return;
    }
    // The empty stack tells the entry's own end tag from that of an element inside it. With
    // several entry types the name must be the one the open entry began with.
    if (m_psEntryElement && m_nState >= 3 && m_Stack.empty() &&
        (sName == *m_psEntryElement ||
         (m_bOtherEntryTypes && m_pCurrentEntry && sName == m_sEntryName)))
    {
        m_nState = 2;
        m_pCurrentEntry = nullptr;
        return;
    }
    if (m_psDictionaryElement && sName == *m_psDictionaryElement && m_nState == 1)
    {
        m_nState = 0;
        // The root is complete; what follows in the file adds nothing to the tree.
        m_bStopParsing = true;
        return;
    }
    if (m_bInReferences)
    {
        if (sName == m_sReferencesElement)
            m_bInReferences = false;
        // The references element and others inside it leave the stack here without the event that
        // is raised below for ordinary elements.
        if (!m_Stack.empty())
            PopElement();
        return;
    }
    if (m_nState == 4)
    {
        if (m_Stack.empty())
            m_nState = 3;
        else
        {
            // Raised at the end tag, when the node has its text and children, so a child is
            // announced before its parent. The node must still be on the stack at this point.
            Evt_NodeInserted.Trigger(this, m_Stack.back().pNode);
            PopElement();
            if (m_Stack.empty())
                m_nState = 3;
        }
    }
}

// ---------------------------------------------------------------------------
// Registration

namespace
{
// A count and not a flag, so that with two such objects alive the end of one does not make Active
// answer false.
int g_nWritingIOs = 0;
}

tcWritingIO::tcWritingIO() { ++g_nWritingIOs; }
tcWritingIO::~tcWritingIO() { --g_nWritingIOs; }
bool tcWritingIO::Active() { return g_nWritingIOs > 0; }

void tShowXMLImportOptions(const char* sTraceScope)
{
    // The dialog would stop a run without a user, and while a file is being written an importer
    // may be allocated without the user having asked to import.
    if (tApp()->GetNoUserInteraction() || !wxTheApp || tcWritingIO::Active())
        return;
    tcDebugInfo di(sTraceScope);
    CDlgProperties dlg(nullptr, tGetOptions(), L"XML Import Options", XMLIMPORT_SETTINGS_PATH, L"", L"");
    dlg.ShowModal();
}

tcIO* AllocateIO_XMLImporter()
{
    CXMLImporter* p = new CXMLImporter();
    // The dialog comes first and is modal, so the options read next are those the user has just
    // confirmed. Without a dialog the stored ones are read.
    tShowXMLImportOptions("XMLImportOptions");
    p->ReadXMLImportOptions(tGetOptions(), XMLIMPORT_SETTINGS_PATH);
    return p;
}

namespace xmlimport
{
bool SelectXMLFile(std::wstring& sPath)
{
    const std::wstring sFilter = std::wstring(g_LocEngine.FindTranslation("FILETYPE_XML")) + L" (*.xml)|*.xml" +
                                 L"|" + g_LocEngine.FindTranslation("FILETYPE_ALL") + L" (*.*)|*.*";
    const std::wstring sChosen = tDlgFileOpen(sFilter, std::wstring(), std::wstring(), std::wstring(), true);
    // An empty answer is a cancelled dialog; sPath then stays as it was, and so it does for a path
    // that is too long.
    if (sChosen.empty())
        return false;
    // The caller's data-source buffer holds 65,536 characters.
    if (sChosen.size() >= 65536)
    {
        vkLogError(L"XML import: the chosen path is too long (%d characters)", static_cast<int>(sChosen.size()));
        return false;
    }
    sPath = sChosen;
    return true;
}
}

bool SelectDataSource_XMLImporter(std::wstring& sPath)
{
    tcDebugInfo di("SelectDataSource_XMLImporter");
    return SelectXMLFile(sPath);
}

void Init_XMLImporter()
{
    // Without a registry there is nothing to enter, and Done_XMLImporter makes the same test.
    if (!g_pIORegistry)
        return;
    const wchar_t* sName = g_LocEngine.FindTranslation("DATASOURCE_XML");
    // Registered for import and merging, not for saving, unlike the TMX and XLIFF importers. A
    // missing translation gives an empty name, not a null one.
    g_pIORegistry->RegisterIO(g_XMLImporterGUID, IOFLAG_IMPORT | IOFLAG_CANMERGE, L"XMLImporter", sName ? sName : L"",
                              &AllocateIO_XMLImporter, &SelectDataSource_XMLImporter);
}

void Done_XMLImporter()
{
    if (g_pIORegistry)
        g_pIORegistry->Unregister(g_XMLImporterGUID);
}

