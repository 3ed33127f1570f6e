// Entry XML writer and parser of element nodes.
#include "model/vkNodeXML.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkGUID.h"
#include "foundation/vkUtils.h"
#include "foundation/vkXML.h"
#include "model/vkIDAssigner.h"
#include "model/vkPCDATAConversion.h"
#include "foundation/vkAppContext.h"
#include "model/vkBlock.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkNodeCompare.h"
#include "model/vkNodeHelpers.h"
#include "model/vkRefCache.h"
#include "model/vkReference.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

// Off by default: an unknown tag or attribute name is then a parse error. Switched on, Build adds
// the missing type or attribute to the schema and goes on, and tStartsAllowedMarkup no longer asks
// the schema about a name. The flag is one static for all threads and documents, not part of a
// parse run.
bool tcNodeParseSettings::m_bParseAutoCreateElements = false;

// --- Element types made while parsing ---------------------------------------

namespace
{
// Selects the foreground colour of the next type made; shared by all
// documents so colours continue where the last creation left off.
int g_nAutoCreatePaletteIndex = 0;

// Eleven colours, taken in turn: after index 10 comes index 0 again. The list is built on first
// use, so its users do not depend on the order in which statics are initialised.
const std::vector<std::wstring>& AutoCreatePalette()
{
    static const std::vector<std::wstring> aPalette = {L"",       L"963c3c", L"AD4A18", L"AD9410",
                                                       L"6B6B21", L"425A10", L"184A18", L"004A4A",
                                                       L"005263", L"08215A", L"21004A"};
    return aPalette;
}

// Tabs, line feeds and CRs of an attribute value are written as references,
// which every XML reader hands back as the characters (raw, a reader makes
// them blanks). A value that holds such a reference as typed gets one more
// leading zero, and the parser takes one away, so that both come back as
// they were stored.
bool tIsBreakReferenceAt(const std::wstring& s, size_t n, size_t& nZeros)
{
    // The caller passes an n inside the string; compare clips the three characters at the end of
    // the text, so a lone "&" there is no match and reads nothing past the end.
    if (s.compare(n, 3, L"&#x") != 0)
        return false;
    size_t k = n + 3;
    while (k < s.size() && s[k] == L'0')
        ++k;
    // For "&#x00A;" at n = 0 the zeros stand at 3 and 4, k stops at 5, and nZeros is 5 - 0 - 3 =
    // 2. The count is set before the character is judged, so it means something to the caller just
    // where the function returns true.
    nZeros = k - n - 3;
    return k + 1 < s.size() && (s[k] == L'9' || s[k] == L'A' || s[k] == L'D') && s[k + 1] == L';';
}

// The counterpart of tReadBreakReferences; the two must change together. A tab becomes "&#x9;",
// while a value that already holds the five characters "&#xA;" is written as "&#x0A;", so that
// reading can tell the typed reference from a real line feed.
void tWriteBreaksAsReferences(std::wstring& s)
{
    // Most values hold neither: one scan, nothing copied. All four
    // characters sort before "'".
    size_t n = 0;
    for (; n < s.size(); ++n)
    {
        const wchar_t c = s[n];
        // A "&#x" stops the scan even if it is no break reference. "&#x41;" therefore reaches the
        // copying loop, which hands it on unchanged.
        if (c <= L'&' && (c == L'\t' || c == L'\n' || c == L'\r' || (c == L'&' && s.compare(n, 3, L"&#x") == 0)))
            break;
    }
    if (n == s.size())
        return;
    std::wstring sOut(s, 0, n);
    sOut.reserve(s.size() + 16);
    for (; n < s.size(); ++n)
    {
        size_t nZeros = 0;
        switch (s[n])
        {
        case L'\t': sOut += L"&#x9;"; break;
        case L'\n': sOut += L"&#xA;"; break;
        case L'\r': sOut += L"&#xD;"; break;
        case L'&':
            sOut += L'&';
            if (tIsBreakReferenceAt(s, n, nZeros))
            {
                sOut += L"#x0";
                // Skips "#" and "x", which are already written; the loop's own step passes the
                // "&". For "&#xA;" the output holds "&#x0" here, and the next rounds copy "A" and
                // ";" to give "&#x0A;".
                n += 2;
            }
            break;
        default: sOut += s[n];
        }
    }
    s.swap(sOut);
}

// Undoes tWriteBreaksAsReferences: "&#xA;" becomes a line feed, "&#x0A;" becomes the text "&#xA;",
// and "&#x00A;" becomes "&#x0A;". It has to run once per value, as a second pass would turn the
// restored text into a real break.
void tReadBreakReferences(std::wstring& s)
{
    size_t n = s.find(L"&#x");
    if (n == std::wstring::npos)
        return;
    std::wstring sOut(s, 0, n);
    sOut.reserve(s.size());
    for (; n < s.size(); ++n)
    {
        size_t nZeros = 0;
        if (s[n] != L'&' || !tIsBreakReferenceAt(s, n, nZeros))
        {
            sOut += s[n];
            continue;
        }
        if (nZeros > 0)
        {
            // A reference stored as typed: one zero less.
            sOut += L"&#x";
            sOut.append(nZeros - 1, L'0');
            // Lands on the "9", "A" or "D". For "&#x0A;" at 0 that is 0 + 3 + 1 = 4; the step
            // after the branches moves to the ";" and the loop's own step moves past it.
            n += 3 + nZeros;
            sOut += s[n];
            sOut += L';';
        }
        else
        {
            n += 3;
            sOut += s[n] == L'9' ? L'\t' : s[n] == L'A' ? L'\n' : L'\r';
        }
        ++n; // the ";"
    }
    s.swap(sOut);
}

} // namespace

// Returns the type of that name, making it if the schema lacks it. The name is looked up before an
// ID is assigned, so asking again for a known name uses up no type ID and no colour. Without pDTD
// the document's own is taken; with neither, the result is null.
tcElement* tCreateElementTypeAnotherNewHelper(tcDTD* pDTD, tcDocument* pDoc, const std::wstring& sName,
                                              bool bAllowsText)
{
    tcDebugInfo debugInfo("tCreateElementTypeAnotherNewHelper");
    if (!pDTD && pDoc)
        pDTD = pDoc->GetDTD();
    if (!pDTD)
        return nullptr;
    if (tcElement* pOld = pDTD->FindElementByName(sName))
        return pOld;
    vkLog(L"Create element:%s", sName.c_str());
    const int nID = static_cast<int>(pDTD->AssignTypeID());
    tcElement* pType = AddElement(pDoc, sName.c_str(), 0, nID, 0, bAllowsText, pDTD);
    if (pDoc && pType)
    {
        const std::vector<std::wstring>& aPalette = AutoCreatePalette();
        const std::wstring sColour = aPalette[static_cast<size_t>(g_nAutoCreatePaletteIndex) % aPalette.size()];
        // Moves on just for types that get a style, that is, those made with a document. The
        // modulo keeps the index within 0 to 10.
        g_nAutoCreatePaletteIndex = (g_nAutoCreatePaletteIndex + 1) % static_cast<int>(aPalette.size());
        // Matches the word anywhere in the name, with a small or a capital first letter:
        // "UsageExample" counts, "EXAMPLE" does not.
        const bool bExample = sName.find(L"example") != std::wstring::npos ||
                              sName.find(L"Example") != std::wstring::npos;
        tAddStyleElement(pDoc, pType, L"", -1.0f, STYLE_INHERIT, bExample ? STYLE_ON : STYLE_INHERIT, STYLE_INHERIT,
                         STYLE_INHERIT, STYLE_INHERIT, L"", L"", bAllowsText ? L" " : L"", L"", sColour.c_str(), L"",
                         L"", L"", L",");
    }
    tDTDStructureHasChanged(pDoc, true, pDTD);
    return pType;
}

// Makes or finds the type as one that allows text, then links it under pParent. The link is
// ensured for a type that existed already too, since the tag may stand below a parent that did not
// allow it so far.
tcElement* tParseAutoCreateElementHelper(tcDocument* pDoc, tcDTD* pDTD, tcElement* pParent, const std::wstring& sName,
                                         bool)
{
    tcDebugInfo debugInfo("tParseAutoCreateElementHelper");
    tcElement* pType = tCreateElementTypeAnotherNewHelper(pDTD, pDoc, sName, true);
    if (pType)
        tEnsureChildRelation(pDoc, pParent, pType);
    return pType;
}

// --- Characters left out --------------------------------------------------

namespace
{
// The entries already named in the tcEntryXMLRun open on this thread, or null outside a run. The
// keys are node addresses, so the entries have to stay alive as long as the run does.
thread_local std::set<const tcNode*>* g_pRunNamed = nullptr;

// Entries named per document outside a run: search and preview write the
// entry XML of the same entries again and again.
std::mutex g_NamedMutex;
// Guarded by g_NamedMutex. The key is the document's address, with null for nodes that belong to
// no document; the values are entry IDs.
std::map<const tcDocument*, std::set<unsigned int>> g_aNamed;
constexpr size_t kNamedPerDocument = 20;

// Warns once per entry about the characters left out. In a run the run's own set decides. Outside
// one the document's set does, up to its limit. A node without an entry above it stands for
// itself.
void tSayLeftOut(tcNode* pNode, const std::wstring& sList)
{
    tcNode* pEntry = pNode ? tGetNodeEntry(pNode) : nullptr;
    tcNode* pKey = pEntry ? pEntry : pNode;
    if (g_pRunNamed)
    {
        if (!g_pRunNamed->insert(pKey).second)
            return;
    }
    else
    {
        std::lock_guard<std::mutex> lock(g_NamedMutex);
        std::set<unsigned int>& aNamed = g_aNamed[pNode ? tGetNodeDoc(pNode) : nullptr];
        // The size is tested first, so the set stops growing at 21. The first 20 entries are
        // inserted and named below; the 21st makes the size 21 and gets the general message
        // instead; from the 22nd on this line returns in silence.
        if (aNamed.size() > kNamedPerDocument || !aNamed.insert(pKey ? pKey->GetID() : 0).second)
            return;
        if (aNamed.size() > kNamedPerDocument)
        {
            vkLogVisibleWarning(L"Entry XML: characters XML cannot hold are left out of more entries");
            return;
        }
    }
    vkLogVisibleWarning(L"Entry XML: characters XML cannot hold (%s) left out in entry '%s'", sList.c_str(),
                        tEntryNameForMessages(pEntry).c_str());
}
} // namespace

namespace
{
// The value of the named attribute, "" when the type lacks it.
std::wstring tNamedValue(const tcNode* pNode, const wchar_t* sName)
{
    tcElement* pType = pNode->GetElement();
    tcAttribute* pAttr = pType ? pType->FindAttributeByName(sName) : nullptr;
    return pAttr ? const_cast<tcNode*>(pNode)->GetAttributeDisplayAsString(pAttr, L",") : std::wstring();
}

// Tries the sources in order and takes the first that is not empty: the lemma sign of an entry,
// the first "Term" attribute in the tree, then "tuid", then "id" of the node itself. Without any
// of them the name is empty.
std::wstring tEntryName(const tcNode* pEntry)
{
    if (pEntry->IsKindOfClass(NODE_ENTRY))
        if (const wchar_t* s = static_cast<const tcEntry*>(pEntry)->GetLemmaSign(); s && *s)
            return s;
    // A concept's first term.
    std::vector<const tcNode*> aStack{pEntry};
    // Walks the tree in document order with a stack of its own instead of recursion. Children are
    // pushed from last to first, so that the first child is popped next and the first term of the
    // text wins.
    while (!aStack.empty())
    {
        const tcNode* p = aStack.back();
        aStack.pop_back();
        const std::wstring s = tNamedValue(p, L"Term");
        if (!s.empty())
            return s;
        const tcNodeChildren& aKids = p->GetChildren();
        for (auto it = aKids.rbegin(); it != aKids.rend(); ++it)
            if (*it)
                aStack.push_back(*it);
    }
    // A translation unit's or concept's own identifier.
    for (const wchar_t* sName : {L"tuid", L"id"})
    {
        const std::wstring s = tNamedValue(pEntry, sName);
        if (!s.empty())
            return s;
    }
    return std::wstring();
}
} // namespace

// Works on a copy, so the entry keeps its characters. A null entry gives an empty name, which
// tSayLeftOut relies on when a node stands outside any entry.
std::wstring tEntryNameForMessages(const tcNode* pEntry)
{
    if (!pEntry)
        return std::wstring();
    // Without the characters a message about them says were left out.
    std::wstring s = tEntryName(pEntry);
    s.erase(std::remove_if(s.begin(), s.end(), [](wchar_t c) { return !tIsXMLCharacter(static_cast<uint32_t>(c)); }),
            s.end());
    return s;
}

// One counter per thread. With the initial-exec model it is reached at a fixed offset from the
// thread pointer, without a resolver call. In return a library holding it needs room in the static
// thread storage when it is loaded at run time.
__thread int g_nEntryXMLDepth __attribute__((tls_model("initial-exec"))) = 0;

void tEntryXMLWriteBegins()
{
    // What an earlier writer of the thread left out is not this write's.
    if (tHasXMLLeftOut())
        tTakeXMLLeftOut();
}

// Logs what was left out since tEntryXMLWriteBegins, under the name of the entry that pNode
// belongs to. Taking the list also hands it over, so the same characters are not reported by the
// next write.
void tEntryXMLWriteEnds(tcNode* pNode)
{
    if (tHasXMLLeftOut())
        tSayLeftOut(pNode, tTakeXMLLeftOut());
}

// Runs nest: the outer set is remembered and a fresh, empty one takes its place, so an inner run
// may name an entry that the outer one has named already. A run must end on the thread it began
// on, and inner runs before outer ones.
tcEntryXMLRun::tcEntryXMLRun() : m_pPrevious(g_pRunNamed), m_pNamed(new std::set<const tcNode*>)
{
    g_pRunNamed = static_cast<std::set<const tcNode*>*>(m_pNamed);
}

// The outer set is put back before this one is freed, so that the thread's pointer does not refer
// to freed memory. The members are untyped pointers; the cast is needed for delete to run the
// set's destructor.
tcEntryXMLRun::~tcEntryXMLRun()
{
    g_pRunNamed = static_cast<std::set<const tcNode*>*>(m_pPrevious);
    delete static_cast<std::set<const tcNode*>*>(m_pNamed);
}

namespace
{
// The key of the block in which a document keeps its lines about empty attributes. Reading,
// replacing and appending all use it, and blocks stored under it would not be found under another
// value.
const _tGUID kGivenEmptyBlockGUID = {
    {0x3C, 0x71, 0xA9, 0x5E, 0x0B, 0xD2, 0x4F, 0x86, 0x9A, 0x14, 0x6E, 0xC3, 0x58, 0x27, 0xF0, 0x91}};

// The parsed record of the last block read, by its bytes: imports are rare,
// writes of entry XML many and on several threads.
std::mutex g_GivenEmptyMutex;
// Tells which block the sets below were parsed from. There is one record for all documents, so
// work that alternates between two documents with different blocks parses on each change.
std::vector<unsigned char> g_aGivenEmptyBytes;
// Pairs of node ID and attribute name: the line "17 note" says that node 17 was given an empty
// "note".
std::set<std::pair<unsigned int, std::wstring>> g_aGivenEmpty;
// Attributes written only where given ("=element-ID name" lines), or all
// of them (a "*" line).
std::set<std::pair<unsigned int, std::wstring>> g_aGivenOnly;
bool g_bAllGivenOnly = false;

// Parses the block into the record above; the mutex held.
void tReadGivenEmptyBlock(const tcBlock* pBlock)
{
    // Compares the content, not an address or a document, so a changed block and another
    // document's block are both noticed. Equal blocks of two documents share the parsed record.
    if (g_aGivenEmptyBytes.size() == pBlock->GetSize() &&
        std::equal(g_aGivenEmptyBytes.begin(), g_aGivenEmptyBytes.end(), pBlock->GetData()))
        return;
    g_aGivenEmptyBytes.assign(pBlock->GetData(), pBlock->GetData() + pBlock->GetSize());
    g_aGivenEmpty.clear();
    g_aGivenOnly.clear();
    g_bAllGivenOnly = false;
    const std::wstring sLines = tFromUTF8(std::string(g_aGivenEmptyBytes.begin(), g_aGivenEmptyBytes.end()));
    for (size_t n = 0; n < sLines.size();)
    {
        // The last line may lack its line feed: find then gives the largest value, and min cuts it
        // to the end of the text.
        const size_t e = std::min(sLines.find(L'\n', n), sLines.size());
        // This search may run on into a later line. The branches therefore test that the blank
        // lies before e; a line without a blank, other than "*", is passed over.
        const size_t nBlank = sLines.find(L' ', n);
        if (sLines.compare(n, e - n, L"*") == 0)
            g_bAllGivenOnly = true;
        else if (nBlank < e && sLines[n] == L'=')
            g_aGivenOnly.emplace(static_cast<unsigned int>(std::wcstoul(sLines.c_str() + n + 1, nullptr, 10)),
                                 sLines.substr(nBlank + 1, e - nBlank - 1));
        else if (nBlank < e)
            g_aGivenEmpty.emplace(static_cast<unsigned int>(std::wcstoul(sLines.c_str() + n, nullptr, 10)),
                                  sLines.substr(nBlank + 1, e - nBlank - 1));
        n = e + 1;
    }
}

// Null for no document, no block or a block without data, so that callers can copy from GetData
// without a test of their own.
const tcBlock* tGivenEmptyBlock(const tcDocument* pDoc)
{
    const tcBlock* pBlock = pDoc ? pDoc->GetBlockByID(kGivenEmptyBlockGUID, 0) : nullptr;
    return pBlock && pBlock->GetData() ? pBlock : nullptr;
}
}

// Stores the lines as the whole block, where tAddGivenEmptyAttributes appends. Empty input changes
// nothing: it does not clear a block that exists.
void tSetGivenEmptyAttributes(tcDocument* pDoc, const std::wstring& sLines)
{
    if (!pDoc || sLines.empty())
        return;
    const std::string s = tToUTF8(sLines);
    pDoc->SetBlockLoad(kGivenEmptyBlockGUID, 0, L"GivenEmptyAttributes", s.data(), static_cast<unsigned>(s.size()));
}

bool tHasGivenEmptyAttributes(const tcDocument* pDoc) { return tGivenEmptyBlock(pDoc) != nullptr; }

// Reads the block, appends and writes it back. The lines are joined as they come, so the caller
// ends each with a line feed; otherwise the next addition would run into the last name. A repeated
// line does no harm, as the reader collects the lines in sets.
void tAddGivenEmptyAttributes(tcDocument* pDoc, const std::wstring& sLines)
{
    if (!pDoc || sLines.empty())
        return;
    std::string s;
    if (const tcBlock* pBlock = tGivenEmptyBlock(pDoc))
        s.assign(pBlock->GetData(), pBlock->GetData() + pBlock->GetSize());
    s += tToUTF8(sLines);
    pDoc->SetBlock(kGivenEmptyBlockGUID, 0, L"GivenEmptyAttributes", s.data(), static_cast<unsigned>(s.size()));
}

// Adds a line such as "=12 note": elements of type 12 then write an empty "note" just where a line
// for the node itself gives it.
void tMarkAttributeGivenOnly(tcDocument* pDoc, const tcElement* pElement, const tcAttribute* pAttr)
{
    if (pElement && pAttr && pAttr->GetName())
        tAddGivenEmptyAttributes(pDoc, L"=" + std::to_wstring(pElement->GetID()) + L" " + pAttr->GetName() + L"\n");
}

// Asks just for the node's own line and ignores the "=" and "*" lines. Without a block the answer
// is false. GenerateXML uses it for entry XML that is handed out.
bool tIsGivenEmptyAttribute(const tcDocument* pDoc, unsigned int uNodeID, const wchar_t* sName)
{
    const tcBlock* pBlock = tGivenEmptyBlock(pDoc);
    if (!pBlock || !sName)
        return false;
    // Held over both the parsing and the look-up: between the two, another thread could replace
    // the record with that of another document.
    std::lock_guard<std::mutex> lock(g_GivenEmptyMutex);
    tReadGivenEmptyBlock(pBlock);
    return g_aGivenEmpty.count({uNodeID, sName}) != 0;
}

// Whether an attribute without a value is written as name="". Normally yes. In a document of type
// "XML", after a "*" line or for a type's attribute with a "=" line, it is written just where a
// line gives it for this node. With missing arguments the answer is yes.
bool tWritesEmptyAttribute(const tcDocument* pDoc, const tcNode* pNode, const tcAttribute* pAttr)
{
    if (!pDoc || !pNode || !pAttr || !pAttr->GetName())
        return true;
    // A document read with an inferred schema holds only what its file gave.
    const bool bAll = pDoc->DocumentTypeIs(L"XML");
    const tcBlock* pBlock = tGivenEmptyBlock(pDoc);
    if (!pBlock)
        return !bAll;
    const tcElement* pElement = pNode->GetElement();
    std::lock_guard<std::mutex> lock(g_GivenEmptyMutex);
    tReadGivenEmptyBlock(pBlock);
    // With the line "=12 note", node 40 of type 12 passes this test and is written with note="" if
    // the block also has "40 note". Its other empty attributes return here and are written.
    if (!bAll && !g_bAllGivenOnly && !(pElement && g_aGivenOnly.count({pElement->GetID(), pAttr->GetName()})))
        return true;
    return g_aGivenEmpty.count({pNode->GetID(), pAttr->GetName()}) != 0;
}

// Lets the document's entries be named again. It also matters when a document goes away: a later
// one at the same address would otherwise inherit the names as already given.
void tForgetEntryXMLWarnings(const tcDocument* pDoc)
{
    std::lock_guard<std::mutex> lock(g_NamedMutex);
    g_aNamed.erase(pDoc);
}

// --- Writer -----------------------------------------------------------------

namespace
{
// Writes of entry XML to be handed out open on this thread.
thread_local int g_nStandaloneDepth = 0;

// XML itself defines these five, so any reader resolves them. tStandaloneEntryXML leaves
// references to them alone even if the schema declares entities of these names.
bool IsPredefinedXMLEntity(const std::wstring& s)
{
    return s == L"amp" || s == L"lt" || s == L"gt" || s == L"quot" || s == L"apos";
}

// An entity's replacement text as character data or an attribute value.
void AppendEscapedValue(std::wstring& sOut, const wchar_t* s)
{
    for (; s && *s; ++s)
        switch (*s)
        {
        case L'&': sOut += L"&amp;"; break;
        case L'<': sOut += L"&lt;"; break;
        case L'>': sOut += L"&gt;"; break;
        case L'"': sOut += L"&quot;"; break;
        // An XML reader turns a raw CR into a line feed; as a character reference it survives.
        case L'\r': sOut += L"&#xD;"; break;
        default: sOut += *s;
        }
}

// A CDATA section at n holds its characters as they are: copies it (to the
// end of the text where it is never closed) and moves n past it.
bool tCopyCDATASection(const std::wstring& s, size_t& n, std::wstring& sOut)
{
    if (s.compare(n, 9, L"<![CDATA[") != 0)
        return false;
    const size_t nEnd = s.find(L"]]>", n + 9);
    // A section that is closed ends 3 characters after the start of its "]]>". Without one the
    // rest of the text counts as the section, so n still moves on and the caller's loop ends.
    const size_t nTo = nEnd == std::wstring::npos ? s.size() : nEnd + 3;
    sOut.append(s, n, nTo - n);
    n = nTo;
    return true;
}
} // namespace

// Entry XML that can be read without the document's schema: references to the schema's own
// entities are replaced by their text, and empty attributes are written just where the node was
// given them. A null node gives an empty string.
std::wstring tStandaloneEntryXML(tcNode* pNode, bool bChildren, bool bIDs)
{
    if (!pNode)
        return std::wstring();
    std::wstring sXML;
    // A counter, not a flag, so that a nested call does not end the mode for the outer one.
    // GenerateXML looks at it for each empty attribute, so it must be raised before the XML is
    // made and lowered after.
    ++g_nStandaloneDepth;
    sXML = bChildren ? pNode->GenerateXMLChildren(bIDs, true) : pNode->GenerateXML(true, bIDs, true);
    --g_nStandaloneDepth;
    const tcDocument* pDoc = tGetNodeDoc(pNode);
    const tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    // Holds pointers to the values in the DTD, not copies, and is used up before the function
    // returns. An entity without a value maps to empty text, so a reference to it disappears.
    std::map<std::wstring, const wchar_t*> mapValues;
    for (unsigned i = 0; pDTD && i < pDTD->GetNumEntities(); ++i)
        if (const tcEntity* pEntity = pDTD->GetEntity(static_cast<int>(i)))
            if (pEntity->GetEntity() && !IsPredefinedXMLEntity(pEntity->GetEntity()))
                mapValues[pEntity->GetEntity()] = pEntity->GetValue() ? pEntity->GetValue() : L"";
    std::wstring sOut;
    sOut.reserve(sXML.size());
    for (size_t i = 0; i < sXML.size();)
    {
        // Comes before the other tests: inside a CDATA section "&" and CR are plain characters,
        // and replacing them would change the text.
        if (tCopyCDATASection(sXML, i, sOut))
            continue;
        const wchar_t c = sXML[i];
        if (c == L'\r')
        {
            sOut += L"&#xD;";
            ++i;
            continue;
        }
        if (c == L'&' && !mapValues.empty())
        {
            const size_t nSemi = sXML.find(L';', i + 1);
            if (nSemi != std::wstring::npos)
            {
                // With an entity "co" of value "A&B", the text "&co;" gives the key "co" and is
                // written as "A&amp;B". A name that is not in the map, as in "&lt;" or "&#xA;",
                // falls through and is copied as it stands. The value is escaped as plain text, so
                // references inside it are not resolved in turn.
                auto it = mapValues.find(sXML.substr(i + 1, nSemi - i - 1));
                if (it != mapValues.end())
                {
                    AppendEscapedValue(sOut, it->second);
                    i = nSemi + 1;
                    continue;
                }
            }
        }
        sOut += c;
        ++i;
    }
    return sOut;
}

// Writes start tag, attributes, the items of a references node, the children and the end tag. An
// element without content gets both tags, not the short form. It recurses through
// GenerateXMLChildren, as deep as the tree is.
std::wstring tcNode::GenerateXML(bool bChildren, bool bIDs, bool bCDATA)
{
    tcEntryXMLWrite write(this);
    tcElement* pElement = GetElement();
    if (!pElement)
        tAssert(__FILE__, __LINE__, "GetElement()");
    const wchar_t* sName = pElement->GetName();
    if (!sName)
        sName = L"";
    tcDocument* pDoc = tGetNodeDoc(this);

    std::wstring s;
    s += L'<';
    s += sName;
    // The attribute's name depends on the type, because a type may have an "id" of its own. Build
    // makes the matching choice when it reads the tag, so both places have to agree.
    if (bIDs)
    {
        s += L' ';
        s += tNodeIDAttrName(pElement);
        s += L"=\"";
        s += std::to_wstring(GetID());
        s += L'"';
    }
    for (unsigned int i = 0; i < pElement->GetNumAttributes(); ++i)
    {
        tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(i));
        // A fixed value belongs to the definition, not to the node, so it is not written. Build
        // accepts it in a text if it equals the fixed value.
        if (!pAttr || pAttr->GetDefaultType() == ATTRDEF_FIXED)
            continue;
        std::wstring sValue = pAttr->GetType() == ATTR_LUASCRIPT ? GetAttributeRawAsString(pAttr, L",")
                                                                 : GetAttributeDisplayAsString(pAttr, L",");
        // Handed out, the entry XML names only the values the node holds.
        if (sValue.empty() && (g_nStandaloneDepth > 0 ? !tIsGivenEmptyAttribute(pDoc, GetID(), pAttr->GetName())
                                                      : !tWritesEmptyAttribute(pDoc, this, pAttr)))
            continue;
        s += L' ';
        s += pAttr->GetName() ? pAttr->GetName() : L"";
        s += L"=\"";
        // Escaping comes first, so that the references for tabs and line breaks, which the next
        // line writes, do not go through the escaping themselves.
        std::wstring sEscaped = tEscapeXMLCharacters(pDoc, sValue.c_str());
        tWriteBreaksAsReferences(sEscaped);
        s += sEscaped;
        s += L'"';
    }
    s += L'>';

    // The items have no nodes of their own; they are written from the node's records.
    // BuildReference reads back exactly this shape and no other attributes, so a change here needs
    // one there.
    if (IsClass(NODE_REFERENCES))
    {
        tcReferences* pRefs = static_cast<tcReferences*>(this);
        for (unsigned int i = 0; i < pRefs->GetNumRefEntries(); ++i)
        {
            tcEntry* pTarget = pRefs->GetRefEntry(static_cast<int>(i));
            if (!pTarget)
                continue;
            s += L"<reflemma lemmaid=\"";
            s += std::to_wstring(pTarget->GetID());
            s += L"\" type=\"";
            s += std::to_wstring(pRefs->GetRefType(static_cast<int>(i)));
            s += L"\">";
            // The record's own senses: another record of the entry may be
            // of another type.
            const int nSenses = pRefs->GetNumRefSensesOfRecord(static_cast<int>(i));
            for (int k = 0; k < nSenses; ++k)
            {
                tcNode* pSense = pRefs->GetRefSenseOfRecord(static_cast<int>(i), k);
                if (!pSense)
                    continue;
                s += L"<refsense senseid=\"";
                s += std::to_wstring(pSense->GetID());
                s += L"\"/>";
            }
            s += L"</reflemma>";
        }
    }

    if (bChildren)
        s += GenerateXMLChildren(bIDs, bCDATA);

    s += L"</";
    s += sName;
    s += L'>';
    return s;
}

// Nothing is put between the children: a blank or line feed would come back as a text node.
// tStandaloneEntryXML also calls it directly, hence the write guard of its own.
std::wstring tcNode::GenerateXMLChildren(bool bIDs, bool bCDATA)
{
    tcEntryXMLWrite write(this);
    std::wstring s;
    for (tcNode* pChild : GetChildren())
        if (pChild)
            s += pChild->GenerateXML(true, bIDs, bCDATA);
    return s;
}

// --- Parser -----------------------------------------------------------------

namespace
{
// What one outermost ParseXML call shares with the calls it makes for the
// content of elements.
struct tsParseRun
{
    // Counts the open ParseXML calls and the element contents being scanned. Build refuses a tag
    // once it reaches gnMaxParseXMLDepth.
    int nDepth = 0;
    // The tree the text is parsed into, searched for IDs already in use.
    tcNode* pTop = nullptr;
    // IDs of the children a replace-mode parse replaces: the text may
    // name them again.
    std::set<unsigned int> aReplaceable;
    // IDs given to nodes of this parse.
    std::set<unsigned int> aTaken;
    // A cross-reference node was made: the section's cache must list it.
    bool bMadeReferences = false;

    // Built on first need, once per parse: a pasted entry may carry many
    // IDs and references, and the document may hold millions of nodes.
    bool bUsedBuilt = false;
    // The IDs found in the trees at the first question. Nodes made later in the parse are not
    // added here; aTaken covers them.
    std::unordered_set<unsigned int> aUsed;
    tcNode* pEntriesRoot = nullptr;
    std::unordered_map<unsigned int, tcNode*> aEntries;
    static constexpr int kEntryScansBeforeIndex = 4;
    int nEntryScans = 0;

    bool IsUsed(tcNode* pRoot, unsigned int uID);
    tcNode* FindEntry(tcNode* pRoot, unsigned int uID);
};

// Adds the IDs of the node and all below it. The stack on the heap makes the depth of the tree
// harmless. Null children are pushed and passed over when popped, and ID 0 counts as no ID.
void tCollectUsedIDs(tcNode* pNode, std::unordered_set<unsigned int>& aOut)
{
    std::vector<tcNode*> aStack{pNode};
    while (!aStack.empty())
    {
        tcNode* p = aStack.back();
        aStack.pop_back();
        if (!p)
            continue;
        if (p->GetID())
            aOut.insert(p->GetID());
        for (tcNode* pChild : p->GetChildren())
            aStack.push_back(pChild);
    }
}

// The first call collects the IDs and fixes the set for the rest of the parse. The tree parsed
// into is searched as well as the document, since it may not hang in the document yet; if both
// have the same root, it is walked once.
bool tsParseRun::IsUsed(tcNode* pRoot, unsigned int uID)
{
    if (!bUsedBuilt)
    {
        bUsedBuilt = true;
        if (pRoot)
            tCollectUsedIDs(pRoot, aUsed);
        if (pTop && pTop != pRoot)
            tCollectUsedIDs(pTop, aUsed);
    }
    return aUsed.count(uID) != 0;
}

// Finds a reference's target. The last resort searches all nodes, so the result may be something
// other than an entry, and BuildReference tests the class.
tcNode* tsParseRun::FindEntry(tcNode* pRoot, unsigned int uID)
{
    if (!pRoot)
        return nullptr;
    // The first few look-ups of a parse scan the sections: building the
    // index of every entry for an entry with one reference made rewriting
    // many entries quadratic.
    if (pEntriesRoot != pRoot && ++nEntryScans <= kEntryScansBeforeIndex)
    {
        for (tcNode* pSection : pRoot->GetChildren())
            if (pSection)
                for (tcNode* pEntry : pSection->GetChildren())
                    if (pEntry && pEntry->GetID() == uID && pEntry->IsClass(NODE_ENTRY))
                        return pEntry;
        return pRoot->FindDescendantByID(uID);
    }
    if (pEntriesRoot != pRoot)
    {
        // Entries are the children of the language sections.
        pEntriesRoot = pRoot;
        aEntries.clear();
        for (tcNode* pSection : pRoot->GetChildren())
            if (pSection)
                for (tcNode* pEntry : pSection->GetChildren())
                    if (pEntry && pEntry->IsClass(NODE_ENTRY))
                        aEntries.emplace(pEntry->GetID(), pEntry);
    }
    auto it = aEntries.find(uID);
    if (it != aEntries.end())
        return it->second;
    // An entry somewhere unusual (a tree not yet in a section).
    return pRoot->FindDescendantByID(uID);
}

// Per thread: request threads of the document server parse too.
thread_local tsParseRun* g_pParseRun = nullptr;

// Includes the node itself. It is used on the children that a replacing parse will drop, so that
// their IDs can be given to the new nodes.
void tCollectIDs(tcNode* pNode, std::set<unsigned int>& aOut)
{
    if (!pNode)
        return;
    if (pNode->GetID())
        aOut.insert(pNode->GetID());
    for (tcNode* pChild : pNode->GetChildren())
        tCollectIDs(pChild, aOut);
}

// Parsed nodes and children that leave the tree: entries wait on the
// document's deleted list, anything else is the caller's to free.
void tDiscard(tcDocument* pDoc, tcNode* pNode)
{
    if (!pNode)
        return;
    // Asked while the node is still in its tree, because the calls below take it out. Deleting an
    // entry that the document keeps on its deleted list would free it twice.
    bool bTopEntry = tGetNodeEntry(pNode) == pNode;
    if (pDoc)
        pDoc->DeleteTreeFromDoc(pNode);
    else if (pNode->GetParent())
        pNode->RemoveNode();
    if (!bTopEntry || !pDoc)
        delete pNode;
}

// Decides whether an existing child can stay in place of a parsed node. Node IDs and timestamps
// count, so the same text under another ID is not equal; automatic numbers do not count. A
// difference anywhere below makes the trees unequal.
bool tParsedEqual(tcNode* pA, tcNode* pB)
{
    tsCompareContext ctx;
    ctx.bAttrTypesStrict = true;
    ctx.bCompareAttributesByName = false;
    ctx.bCompareTimestamps = true;
    ctx.bCompareRefsByID = false;
    ctx.bCompareElementTypeIDs = true;
    ctx.bCompareElementTypesByName = false;
    ctx.bCompareNodeIDs = true;
    ctx.bCompareAutoNumbers = false;
    return pA->CompareTree(pB, ctx) && ctx.nDiffs == 0;
}

typedef std::pair<std::wstring, std::wstring> tsAttrPair;

// Scans the content of one element, or the whole text of a parse. Run finds the markup, Build
// turns a tag into a node and runs a further scanner over its content. After a failure the
// remaining input has already been stored as text, so the callers just pass the false on and add
// nothing.
struct tsScanner
{
    tcNode* pParent;
    tcDocument* pDoc;
    // Collects the nodes of this level; null adds them to pParent at once, as the scanner for an
    // element's content does.
    std::vector<tcNode*>* pNodes;
    // A reference: the string has to outlive the scanner, which holds for the locals that the
    // callers pass.
    const std::wstring& s;
    // Start of the input not yet stored in a node. Text before a tag is held back until the tag is
    // accepted, so that an error can keep both together as typed.
    size_t nPending = 0;
    // An element below failed, but its error stays inside it and the scan
    // went on: the result is false all the same.
    bool bFailedInside = false;

    void Add(tcNode* pNode)
    {
        if (g_pParseRun && pNode->IsKindOfClass(NODE_REFERENCES))
            g_pParseRun->bMadeReferences = true;
        if (pNodes)
            pNodes->push_back(pNode);
        else
            pParent->AddChildLast(pNode);
    }
    // Character data is stored decoded; the input around an error (bRaw)
    // is kept as it was typed, so that it is written back unchanged.
    void Text(size_t nFrom, size_t nTo, bool bRaw = false)
    {
        if (nTo > s.size())
            nTo = s.size();
        // An empty range makes no node, so two tags side by side get no empty text between them.
        if (nTo <= nFrom)
            return;
        tcText* pText;
        // The result of find is the largest value when there is no "&", so both "none" and "only
        // later" skip the decoding.
        if (bRaw || s.find(L'&', nFrom) >= nTo)
            pText = new tcText(s.c_str() + nFrom, static_cast<unsigned int>(nTo - nFrom));
        else
        {
            const std::wstring sText = tDecodeXMLText(pDoc, s.c_str() + nFrom, nTo - nFrom);
            pText = new tcText(sText.c_str(), static_cast<unsigned int>(sText.size()));
        }
        Evt_NodeModified.Trigger(pText, pText);
        Add(pText);
    }
    void Error(int nCode)
    {
        tcErrorNode* pError =
            pDoc ? static_cast<tcErrorNode*>(pDoc->AllocateErrorNode()) : new tcErrorNode;
        pError->SetErrorType(static_cast<unsigned int>(nCode));
        Add(pError);
    }
    // Stores the open input up to nBefore, an error node, and the input from nRest to the end. For
    // "ab>cd" the ">" at 2 gives the text "ab", the error and the text ">cd". With nBefore equal
    // to nRest no character is lost. It returns false so that callers can return its result.
    bool Fail(size_t nBefore, int nCode, size_t nRest)
    {
        if (nBefore > s.size())
            nBefore = s.size();
        if (nRest > s.size())
            nRest = s.size();
        Text(nPending, nBefore, true);
        Error(nCode);
        Text(nRest, s.size(), true);
        return false;
    }
    // Something left open at the end: the text runs through the word that
    // follows nFrom.
    bool FailOpen(size_t nFrom, int nCode)
    {
        // For "a <b c" the "<" is at 2 and the next blank at 4: the text "a <b", the error, then "
        // c". Without a blank the error comes at the very end.
        size_t nBlank = s.find(L' ', nFrom);
        if (nBlank == std::wstring::npos)
            nBlank = s.size();
        return Fail(nBlank, nCode, nBlank);
    }

    bool Run();
    bool ParseAttributes(size_t nFrom, size_t nTo, std::vector<tsAttrPair>& aAttrs, std::vector<size_t>& aPos);
    bool Build(size_t nLt, size_t nNameEnd, size_t nTagEnd, bool bContent, size_t nContent, size_t nContentEnd,
               size_t nAfter, const std::wstring& sName);
    bool BuildReference(size_t nLt, size_t nNameEnd, size_t nTagEnd, bool bContent, size_t nContent,
                        size_t nContentEnd, size_t nAfter);
    tcNode* LookupRoot() const;
    bool IDIsFree(unsigned int uID) const;
};

// Goes from one "<" to the next at this level. The content of an element is not looked into here
// beyond finding its end tag. The result is false if an error node was made at this level or below
// it.
bool tsScanner::Run()
{
    const size_t n = s.size();
    size_t i = 0;
    while (i < n)
    {
        wchar_t c = s[i];
        // A bare ">" is an error for this parser. Text typed by a user has it turned into "&gt;"
        // by tTypedTextAsXML first.
        if (c == L'>')
            return Fail(i, (i > 0 && s[i - 1] == L'/') ? PARSEERROR_UNESCAPEDGTSLASH : PARSEERROR_UNSECAPEDGT, i);
        if (c != L'<')
        {
            ++i;
            continue;
        }
        const size_t nLt = i;
        size_t j = nLt + 1;
        bool bCDATA = false;
        for (; j < n; ++j)
        {
            // Tested before "<" and ">", since a section may begin with either. At nine characters
            // past the "<" the whole opening mark has been read.
            if (j - nLt == 9 && s.compare(nLt, 9, L"<![CDATA[") == 0)
            {
                bCDATA = true;
                break;
            }
            if (s[j] == L'<')
                return Fail(j, PARSEERROR_UNESCAPEDLT, j);
            // The first ">" ends the tag, even inside a quoted value; tTypedTextAsXML therefore
            // writes a ">" in such a value as "&gt;".
            if (s[j] == L'>')
                break;
        }
        if (bCDATA)
        {
            size_t nStart = nLt + 9;
            size_t nEnd = s.find(L"]]>", nStart);
            if (nEnd == std::wstring::npos)
                return FailOpen(nLt, PARSEERROR_UNESCAPEDLT);
            // Stored after the closing mark is found. Had it been stored earlier, FailOpen could
            // not keep the text and the open section together.
            Text(nPending, nLt);
            std::wstring sContent(s, nStart, nEnd - nStart);
            // A "]]>" of the content is written split over two sections
            // ("]]" then ">"): they are one section again.
            while (sContent.size() >= 2 && sContent.compare(sContent.size() - 2, 2, L"]]") == 0 &&
                   s.compare(nEnd + 3, 10, L"<![CDATA[>") == 0)
            {
                // Past the "]]>" and the nine characters of the next opening mark, so the ">" is
                // part of what is appended. "<![CDATA[a]]]]><![CDATA[>b]]>" first gives "a]]",
                // then ">b" is added, and one node holds "a]]>b".
                const size_t nNext = nEnd + 3 + 9;
                const size_t nNextEnd = s.find(L"]]>", nNext);
                if (nNextEnd == std::wstring::npos)
                    return FailOpen(nEnd + 3, PARSEERROR_UNESCAPEDLT);
                sContent.append(s, nNext, nNextEnd - nNext);
                nEnd = nNextEnd;
            }
            if (!sContent.empty())
            {
                tcCDATA* pCData = pDoc ? static_cast<tcCDATA*>(pDoc->AllocateCDataNode()) : new tcCDATA;
                pCData->SetTextWithLen(sContent.c_str(), static_cast<unsigned int>(sContent.size()));
                Evt_NodeModified.Trigger(pCData, pCData);
                Add(pCData);
            }
            i = nPending = nEnd + 3;
            continue;
        }
        if (j >= n)
            return FailOpen(nLt, PARSEERROR_UNESCAPEDLT);
        const size_t nGt = j;
        if (nGt == nLt + 1)
            return Fail(nGt, PARSEERROR_MISSINGTAGNAME, nGt);
        // End tags that match are consumed along with their start tag below, so one that turns up
        // here has no partner at this level.
        if (s[nLt + 1] == L'/')
            return Fail(nLt, PARSEERROR_UNMATCHEDENDTAG, nLt);
        const bool bEmpty = s[nGt - 1] == L'/';
        const size_t nTagEnd = bEmpty ? nGt - 1 : nGt;
        size_t nBlank = s.find(L' ', nLt + 1);
        // A blank counts just inside the tag. In "<a>b c" the first blank is at 4, behind the
        // tag's end at 2, so the name ends at 2.
        const size_t nNameEnd = (nBlank != std::wstring::npos && nBlank < nTagEnd) ? nBlank : nTagEnd;
        const std::wstring sName = s.substr(nLt + 1, nNameEnd - nLt - 1);
        if (bEmpty)
        {
            if (!Build(nLt, nNameEnd, nTagEnd, false, 0, 0, nGt + 1, sName))
                return false;
            i = nPending = nGt + 1;
            continue;
        }

        // Content: find the matching end tag, counting nested start tags of
        // the same name.
        size_t k = nGt + 1;
        // Open inner elements of the same name. In "<b><b></b></b>" the inner start tag raises it
        // to 1, the first end tag lowers it to 0, and the second is the match. Tags of other names
        // are passed over; the scan of the content judges them.
        int nDepth = 0;
        bool bFound = false;
        size_t nEndLt = 0, nEndGt = 0;
        while (k < n && !bFound)
        {
            if (s[k] != L'<')
            {
                ++k;
                continue;
            }
            if (k + 1 < n && s[k + 1] == L'/')
            {
                size_t m = k + 2;
                for (; m < n; ++m)
                {
                    if (s[m] == L'<')
                        return Fail(m, PARSEERROR_INVALIDENDTAG, m);
                    if (s[m] == L'>')
                        break;
                }
                if (m >= n)
                    return FailOpen(k, PARSEERROR_UNESCAPEDLTSLASH);
                if (s.compare(k + 2, m - k - 2, sName) == 0 && m - k - 2 == sName.size())
                {
                    if (nDepth == 0)
                    {
                        bFound = true;
                        nEndLt = k;
                        nEndGt = m;
                        break;
                    }
                    --nDepth;
                }
                k = m + 1;
                continue;
            }
            size_t m = s.find(L'>', k + 1);
            if (m == std::wstring::npos)
                break;
            size_t b = s.find(L' ', k + 1);
            size_t e = (b != std::wstring::npos && b < m) ? b : m;
            // A tag that closes itself opens nothing and is not counted, or the search would wait
            // for one end tag too many.
            if (e - k - 1 == sName.size() && s.compare(k + 1, e - k - 1, sName) == 0 && s[m - 1] != L'/')
                ++nDepth;
            k = m + 1;
        }
        // The start tag stays before the error as typed, and everything after it follows as text.
        if (!bFound)
            return Fail(nGt + 1, PARSEERROR_UNMATCHEDTAG, nGt + 1);
        if (!Build(nLt, nNameEnd, nTagEnd, true, nGt + 1, nEndLt, nEndGt + 1, sName))
            return false;
        i = nPending = nEndGt + 1;
    }
    // The text behind the last piece of markup, or the whole input if there was none.
    Text(nPending, n);
    return !bFailedInside;
}

// Errors are placed in a canonical layout of the tag: each accepted
// attribute takes one blank, its name, "=" and its quoted value.
bool tsScanner::ParseAttributes(size_t nFrom, size_t nTo, std::vector<tsAttrPair>& aAttrs, std::vector<size_t>& aPos)
{
    wxArrayString aSplit;
    std::wstring sTag = s.substr(nFrom, nTo - nFrom);
    StrHelper_SplitAttrList(sTag.c_str(), aSplit);
    std::vector<std::wstring> aItems;
    for (const wxString& sItem : aSplit)
        aItems.push_back(sItem.ToStdWstring());
    // Puts an attribute together again where blanks stood around its "=". The items a, = and "1"
    // become a= in the first step and a="1" in the second.
    for (size_t a = 0; a < aItems.size(); ++a)
    {
        if (a + 1 < aItems.size() && !aItems[a + 1].empty() && aItems[a + 1][0] == L'=')
        {
            aItems[a] += aItems[a + 1];
            aItems.erase(aItems.begin() + static_cast<long>(a) + 1);
        }
        if (!aItems[a].empty() && aItems[a].back() == L'=' && a + 1 < aItems.size())
        {
            aItems[a] += aItems[a + 1];
            aItems.erase(aItems.begin() + static_cast<long>(a) + 1);
        }
    }

    // The place of the blank before the attribute. In <a x="1"> it starts at 2, the name is at 3
    // and the value at 5; the next attribute then counts from 2 + 1 + 1 + 1 + 1 + 2 = 8, the place
    // of the ">". Additional blanks in the input shift where an error is put, but no input is
    // lost.
    size_t nPos = nFrom;
    for (const std::wstring& sItem : aItems)
    {
        if (sItem.empty())
            continue;
        const size_t nItem = nPos + 1;
        const size_t nLen = sItem.size();
        size_t nEq = sItem.find(L'=');
        if (nEq == std::wstring::npos)
        {
            if (sItem[0] == L'"')
                return Fail(nItem, PARSEERROR_MISSINGATTRIBUTENAMEANDEQUALS, nItem);
            return Fail(nItem + 1, PARSEERROR_MISSINGEQUALS, nItem + 1);
        }
        if (nEq == 0)
            return Fail(nItem, PARSEERROR_MISSINGATTRIBUTENAME, nItem);
        if (nEq == nLen - 1)
            return Fail(nItem + nLen, PARSEERROR_MISSINGATTRIBUTEVALUE, nItem + nLen);
        std::wstring sName = sItem.substr(0, nEq);
        std::wstring sValue = sItem.substr(nEq + 1);
        const size_t nValue = nItem + nEq + 1;
        if (sValue[0] != L'"')
        {
            if (sValue.find(L'"') != std::wstring::npos)
                return Fail(nValue, PARSEERROR_MISSINGQUOTATIONBEFOREATTRIBUTEVALUE, nValue);
            // Both quotation marks are missing, so two errors are made: one before the value and,
            // through Fail, one behind it. Moving nPending keeps the text before the value from
            // being stored twice.
            Text(nPending, nValue, true);
            Error(PARSEERROR_MISSINGQUOTATIONBEFOREATTRIBUTEVALUE);
            nPending = nValue;
            return Fail(nValue + sValue.size(), PARSEERROR_MISSINGQUOTATIONAFTERATTRIBUTEVALUE,
                        nValue + sValue.size());
        }
        // The length is tested because a single quotation mark would otherwise pass as the opening
        // and the closing one.
        if (sValue.size() < 2 || sValue.back() != L'"')
            return Fail(nItem + nLen, PARSEERROR_MISSINGQUOTATIONAFTERATTRIBUTEVALUE, nItem + nLen);
        std::wstring sInner = sValue.substr(1, sValue.size() - 2);
        size_t nQuote = sInner.find(L'"');
        if (nQuote != std::wstring::npos)
            return Fail(nValue + 1 + nQuote, PARSEERROR_QUOTATIONWITHINATTRIBUTEVALUE, nValue + 1 + nQuote);
        for (const tsAttrPair& p : aAttrs)
            if (p.first == sName)
                return Fail(nValue, PARSEERROR_ATTRIBUTEREPEATED, nValue);
        aAttrs.emplace_back(sName, sInner);
        // Runs parallel to aAttrs: Build works out from it where to put an error about the
        // attribute with the same index.
        aPos.push_back(nPos);
        nPos += 1 + sName.size() + 1 + sInner.size() + 2;
    }
    return true;
}

// The document parsed into, or the application's current one when the parse has none. The result
// may be null, and a reference then fails.
tcNode* tsScanner::LookupRoot() const
{
    tcDocument* pLookup = pDoc;
    if (!pLookup && tApp())
        pLookup = tApp()->GetCurrentDoc();
    return pLookup ? pLookup->GetDocumentRoot() : nullptr;
}

bool tsScanner::IDIsFree(unsigned int uID) const
{
    if (uID == 0)
        return false;
    // Comes before the test for replaceable IDs: if the text names the ID of a replaced child
    // twice, the first node gets it and the second a new one.
    if (g_pParseRun->aTaken.count(uID))
        return false;
    // The children to be replaced are still in the tree at this point, so IsUsed would call their
    // IDs taken.
    if (g_pParseRun->aReplaceable.count(uID))
        return true;
    tcNode* pRoot = pDoc ? pDoc->GetDocumentRoot() : nullptr;
    return !g_pParseRun->IsUsed(pRoot, uID);
}

// Turns a tag with its content into a node. The node joins the tree after all its attributes are
// accepted, so until then a failure has just to discard it. On false, errors and the remaining
// input are stored already and the scan must stop. It needs the parse run that tParseXMLRun sets
// up.
bool tsScanner::Build(size_t nLt, size_t nNameEnd, size_t nTagEnd, bool bContent, size_t nContent,
                      size_t nContentEnd, size_t nAfter, const std::wstring& sName)
{
    tcDTD* pDTD = pParent->GetDTD();
    if (!pDTD && pDoc)
        pDTD = pDoc->GetDTD();
    tcElement* pType = pDTD ? pDTD->FindElementByName(sName) : nullptr;
    if (!pType)
    {
        // Cross-reference items are no element types of the schema. They are taken as such just
        // directly inside a references node, and a schema type named "reflemma" would go first.
        if (pParent->IsClass(NODE_REFERENCES) && sName == L"reflemma")
            return BuildReference(nLt, nNameEnd, nTagEnd, bContent, nContent, nContentEnd, nAfter);
        if (pDoc && tcNodeParseSettings::m_bParseAutoCreateElements)
        {
            tParseAutoCreateElementHelper(pDoc, pDTD, pParent->GetElement(), sName, true);
            pType = pDTD ? pDTD->FindElementByName(sName) : pDoc->GetDTD() ? pDoc->GetDTD()->FindElementByName(sName)
                                                                        : nullptr;
        }
        if (!pType)
            return Fail(nLt, PARSEERROR_INVALIDTAGNAME, nLt);
    }
    // Nodes are allocated by the document, so without one even a known tag is refused.
    if (!pDoc)
        return Fail(nLt, PARSEERROR_INVALIDTAGNAME, nLt);
    // Deep nesting would exhaust the stack.
    if (g_pParseRun->nDepth >= gnMaxParseXMLDepth)
        return Fail(nLt, PARSEERROR_UNKNOWN, nLt);

    std::vector<tsAttrPair> aAttrs;
    std::vector<size_t> aPos;
    if (!ParseAttributes(nNameEnd, nTagEnd, aAttrs, aPos))
        return false;

    bool bPrefixedID = false;
    for (const tsAttrPair& a : aAttrs)
        bPrefixedID = bPrefixedID || a.first == gsPrefixedIdAttrName;
    // Without the prefixed name, a type with an "id" of its own reads "id"
    // as that attribute: entry XML without node IDs (copied, exported raw)
    // keeps a concept's identifier.
    const wchar_t* sIDAttr = bPrefixedID || tNodeIDAttrName(pType) != gsPrefixedIdAttrName
                                 ? tNodeIDAttrNameOnTag(bPrefixedID)
                                 : L"";
    bool bHaveID = false;
    unsigned int uID = 0;
    for (size_t a = 0; a < aAttrs.size(); ++a)
    {
        if (aAttrs[a].first != sIDAttr)
            continue;
        long nValue = 0;
        // The whole value has to be a decimal number, so "12a" is an error and not 12.
        if (!wxString(aAttrs[a].second).ToLong(&nValue, 10))
        {
            size_t nEnd = aPos[a] + 1 + aAttrs[a].first.size() + 1 + aAttrs[a].second.size() + 2;
            return Fail(nEnd, PARSEERROR_INVALIDID, nEnd);
        }
        bHaveID = true;
        // Keeps the low 32 bits, the size of a node ID: "-1" becomes 4294967295.
        uID = static_cast<unsigned int>(static_cast<unsigned long>(nValue) & 0xFFFFFFFFul);
    }

    // An ID from the text is kept only while no other node has it.
    const bool bKeepID = bHaveID && IDIsFree(uID);
    // A new ID is asked for just when the one from the text is not kept.
    tcNode* pNode = pDoc->AllocateElement(pType, !bKeepID, false);
    if (!pNode)
        return Fail(nLt, PARSEERROR_INVALIDTAGNAME, nLt);
    if (bKeepID)
    {
        pNode->SetID(uID);
        tcIDAssigner* pAssigner = pDoc->GetIDAssigner();
        // Keeps the next ID above the one taken over: with 40 next and 50 read, it becomes 51.
        // Otherwise a later node would be given 50 as well.
        if (pAssigner && uID >= pAssigner->m_nNextID)
            pAssigner->m_nNextID = uID + 1;
    }
    // Newly assigned IDs are noted too, so a later tag of the same text that names such an ID does
    // not get it a second time.
    g_pParseRun->aTaken.insert(pNode->GetID());

    for (size_t a = 0; a < aAttrs.size(); ++a)
    {
        const std::wstring& sAttr = aAttrs[a].first;
        if (sAttr == sIDAttr)
            continue;
        // The writer escaped the value once: what it kept as references
        // stays, every other reference is the character it stands for.
        std::wstring sValue = tDecodeXMLText(pDoc, aAttrs[a].second.c_str(), aAttrs[a].second.size());
        tReadBreakReferences(sValue);
        const size_t nNamePos = aPos[a] + 1;
        // The place of the closing quotation mark: two more for "=" and the opening one. In <a
        // x="1"> that is 3 + 1 + 2 + 1 = 7, so the error stands inside the quotes, right behind
        // the value.
        const size_t nValueEnd = nNamePos + sAttr.size() + 2 + aAttrs[a].second.size();
        tcAttribute* pAttr = pType->FindAttributeByName(sAttr.c_str());
        if (!pAttr && tcNodeParseSettings::m_bParseAutoCreateElements)
        {
            tCreateAttribute(pDoc, pType, sAttr.c_str(), ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
            pAttr = pType->FindAttributeByName(sAttr.c_str());
            // The node is not in a tree yet, so the schema edit gave it no slot.
            if (pAttr && pNode->GetNumAttributes() < pType->GetNumAttributes())
                pNode->AttributeAdded(pAttr);
        }
        if (!pAttr)
        {
            // The node is in no tree yet and nothing else would free it.
            tDiscard(pDoc, pNode);
            return Fail(nNamePos + sAttr.size(), PARSEERROR_UNKNOWNATTRIBUTE, nNamePos + sAttr.size());
        }
        // A script is read and written as its raw text, other types as their display text.
        // GenerateXML makes the same choice.
        const bool bScript = pAttr->GetType() == ATTR_LUASCRIPT;
        if (pAttr->GetDefaultType() == ATTRDEF_FIXED)
        {
            std::wstring sHave = bScript ? pNode->GetAttributeRawAsString(pAttr, L",")
                                         : pNode->GetAttributeDisplayAsString(pAttr, L",");
            // The fixed value is compared with the decoded text, the text as typed and the text
            // unescaped once more, and any match will do. Nothing is stored, since the definition
            // supplies the value.
            if (sHave != sValue && sHave != aAttrs[a].second &&
                tUnescapeXMLCharacters(pDoc, sValue.c_str()).ToStdWstring() != sHave)
            {
                tDiscard(pDoc, pNode);
                return Fail(nValueEnd, PARSEERROR_INVALIDFIXEDATTRIBUTEVALUE, nValueEnd);
            }
            continue;
        }
        bool bOK = bScript ? pNode->SetAttributeRawByString(pAttr, sValue.c_str(), false, wxString(L","))
                           : pNode->SetAttributeDisplayByString(pAttr, sValue.c_str(), false, wxString(L","));
        if (!bOK)
        {
            tDiscard(pDoc, pNode);
            return Fail(nValueEnd, PARSEERROR_INVALIDATTRIBUTEVALUE, nValueEnd);
        }
    }

    // The tag is accepted now, so the text before it can go in ahead of the node.
    Text(nPending, nLt);
    Add(pNode);
    if (bContent && nContentEnd > nContent)
    {
        // The content is scanned in place of a ParseXML call: that would copy
        // it three times per nesting level.
        const std::wstring sContent = s.substr(nContent, nContentEnd - nContent);
        ++g_pParseRun->nDepth;
        Evt_NodeInserted.Suppress();
        // With no list, the nodes of the content are added straight to pNode.
        tsScanner inner{pNode, pDoc, nullptr, sContent};
        const bool bInner = inner.Run();
        Evt_NodeInserted.Allow();
        --g_pParseRun->nDepth;
        if (!bInner)
        {
            // A cross-reference item that does not resolve here (an entry
            // pasted into another document, a copy read back before its
            // target) stays inside its references node as text after its
            // error; what follows the node stays nodes.
            if (inner.bFailedInside || pNode->IsClass(NODE_REFERENCES))
            {
                bFailedInside = true;
                return true;
            }
            // The error ends the scan at this level too, and at the levels around it. In
            // "<a><b>x>y</b>z</a><c/>" the error stays in b, while "z" and "<c/>" are kept as text
            // in a and behind it.
            Text(nAfter, s.size(), true);
            return false;
        }
    }
    return true;
}

// Reads one item into the records of pParent; no node is made for it, not even when the parse
// collects its nodes in a list. Target and senses are checked before the first record is added, so
// a faulty item leaves the records as they were.
bool tsScanner::BuildReference(size_t nLt, size_t nNameEnd, size_t nTagEnd, bool bContent, size_t nContent,
                               size_t nContentEnd, size_t nAfter)
{
    // Unlike Fail, this puts the error first, then the pending text with the whole item, then what
    // follows.
    auto fail = [&]() {
        Error(PARSEERROR_INVALIDREFERENCE);
        Text(nPending, nAfter, true);
        Text(nAfter, s.size(), true);
        return false;
    };
    std::vector<tsAttrPair> aAttrs;
    std::vector<size_t> aPos;
    if (!ParseAttributes(nNameEnd, nTagEnd, aAttrs, aPos))
        return false;
    bool bHaveEntry = false, bHaveType = false;
    long nEntry = 0, nType = 0;
    for (const tsAttrPair& p : aAttrs)
    {
        if (p.first == L"lemmaid")
        {
            if (!wxString(p.second).ToLong(&nEntry, 10))
                return fail();
            bHaveEntry = true;
        }
        else if (p.first == L"type")
        {
            if (!wxString(p.second).ToLong(&nType, 10))
                return fail();
            bHaveType = true;
        }
        else
            return fail();
    }
    // Both attributes are required, in either order, and 0 and -1 are refused as entry IDs.
    if (!bHaveEntry || !bHaveType || nEntry == 0 || nEntry == -1)
        return fail();
    const unsigned int idEntry = static_cast<unsigned int>(nEntry);
    const unsigned int idType = static_cast<unsigned int>(nType);
    // Targets are looked up in the document the text is parsed into.
    tcNode* pRoot = LookupRoot();
    tcNode* pTarget = nullptr;
    if (pRoot)
        pTarget = g_pParseRun ? g_pParseRun->FindEntry(pRoot, idEntry) : pRoot->FindDescendantByID(idEntry);
    if (!pTarget || !pTarget->IsClass(NODE_ENTRY))
        return fail();

    std::vector<unsigned int> aSenses;
    if (bContent && nContentEnd > nContent)
    {
        std::wstring sContent = s.substr(nContent, nContentEnd - nContent);
        std::wstring sFixed;
        for (size_t p = 0; p < sContent.size();)
        {
            // Brings the long form to the short one: senseid="7"></refsense> ends as
            // senseid="7"/>.
            if (sContent.compare(p, 12, L"></refsense>") == 0)
            {
                sFixed += L"/>";
                p += 12;
            }
            else
                sFixed += sContent[p++];
        }
        // Blanks are dropped altogether, which makes the spacing inside the items irrelevant. That
        // is why the prefix below joins the tag's name and the attribute's name without one.
        std::wstring sTight;
        for (wchar_t c : sFixed)
            if (c != L' ')
                sTight += c;
        static const std::wstring sPrefix = L"<refsensesenseid=\"";
        size_t p = 0;
        while (p <= sTight.size())
        {
            size_t q = sTight.find(L"\"/>", p);
            std::wstring sPiece = sTight.substr(p, q == std::wstring::npos ? std::wstring::npos : q - p);
            // Skips the three characters of the closing mark. Behind the last item the search
            // finds nothing, the piece is empty, and p moves past the end to stop the loop.
            p = q == std::wstring::npos ? sTight.size() + 1 : q + 3;
            if (sPiece.empty())
                continue;
            if (sPiece.compare(0, sPrefix.size(), sPrefix) != 0)
                return fail();
            unsigned long uSense = 0;
            for (size_t d = sPrefix.size(); d < sPiece.size(); ++d)
            {
                if (sPiece[d] < L'0' || sPiece[d] > L'9')
                    return fail();
                // Taken digit by digit and cut to 32 bits. A piece without digits gives 0, which
                // the check of the senses refuses.
                uSense = (uSense * 10 + static_cast<unsigned long>(sPiece[d] - L'0')) & 0xFFFFFFFFul;
            }
            aSenses.push_back(static_cast<unsigned int>(uSense));
        }
    }
    for (size_t i = 0; i < aSenses.size(); ++i)
    {
        if (tSoftAssert(aSenses[i] != 0, __FILE__, __LINE__, "anSenseIds[i]!=0"))
            return fail();
        tcNode* pSense = pTarget->FindDescendantByID(aSenses[i]);
        // The sense must belong to the target entry itself and not to another entry found below
        // it.
        if (!pSense || tGetNodeEntry(pSense) != pTarget)
            return fail();
    }
    tcReferences* pRefs = static_cast<tcReferences*>(pParent);
    // The entry's record comes first, as the senses are then added to the record with the same
    // entry and type.
    pRefs->AddRefEntry(idEntry, idType);
    for (unsigned int idSense : aSenses)
        pRefs->AddRefSense(idEntry, idSense, idType);
    Text(nPending, nLt);
    return true;
}
}

// Must run within tParseXMLRun, since Build and IDIsFree use the thread's parse run without a
// test. The local string stays alive for the whole scan.
bool tcNode::ParseXMLWorker(const wxString& sText, tcDocument* pDoc, std::vector<tcNode*>* pNodes)
{
    std::wstring s = sText.ToStdWstring();
    tsScanner scanner{this, pDoc, pNodes, s};
    return scanner.Run();
}

namespace
{
// The first error a parse left among the nodes, described; "" without one.
std::wstring tFirstParseError(const std::vector<tcNode*>& aNodes)
{
    // Goes through the nodes in document order, so with several errors the one that stands first
    // in the text is described.
    std::vector<tcNode*> aStack(aNodes.rbegin(), aNodes.rend());
    while (!aStack.empty())
    {
        tcNode* p = aStack.back();
        aStack.pop_back();
        if (p->IsClass(NODE_ERROR))
            return static_cast<tcErrorNode*>(p)->GetErrorText();
        const tcNodeChildren& aKids = p->GetChildren();
        for (auto it = aKids.rbegin(); it != aKids.rend(); ++it)
            if (*it)
                aStack.push_back(*it);
    }
    return std::wstring();
}

// ParseXML of pThis; with bWhole, the replace mode changes nothing when the
// text holds an error.
bool tParseXMLRun(tcNode* pThis, const wxString& sText, tcDocument* pDoc, int nIndex, std::vector<tcNode*>* pNodes,
                  bool bWhole, std::wstring* pError)
{
    // With -1 the nodes are appended or put into the list; from 0 on they replace the children
    // from that index. Anything lower is refused before a node is touched.
    if (nIndex < -1)
        return false;
    if (!pDoc)
        pDoc = tGetNodeDoc(pThis);

    tsParseRun run;
    // A call made while another parse is open on this thread joins that run, sharing its IDs and
    // its entry index, and leaves the clean-up to the outer call.
    const bool bOuter = g_pParseRun == nullptr;
    if (bOuter)
    {
        tcNode* pTop = pThis;
        while (pTop->GetParent())
            pTop = pTop->GetParent();
        run.pTop = pTop;
        // Collected before parsing, and just where the parsed nodes take the place of these
        // children.
        if (nIndex >= 0 && !pNodes)
            for (size_t i = static_cast<size_t>(nIndex); i < pThis->GetChildren().size(); ++i)
                tCollectIDs(pThis->GetChildren()[i], run.aReplaceable);
        g_pParseRun = &run;
    }
    ++g_pParseRun->nDepth;

    Evt_NodeInserted.Suppress();
    std::vector<tcNode*> aTemp;
    // In replace mode the nodes are held back, so that they can be compared with the children they
    // replace. Null lets the scanner append them to pThis directly.
    std::vector<tcNode*>* pOut = (nIndex != -1 && !pNodes) ? &aTemp : pNodes;
    bool bResult = pThis->ParseXMLWorker(sText, pDoc, pOut);
    Evt_NodeInserted.Allow();

    --g_pParseRun->nDepth;
    if (bOuter)
    {
        // The run lives on this stack frame, so the thread's pointer has to be cleared before the
        // function returns.
        g_pParseRun = nullptr;
        if (run.bMadeReferences)
            tNoteReferencesMoved(pThis);
    }

    if (bWhole && !bResult && nIndex >= 0 && !pNodes)
    {
        // The message is read from an error node, so it must be fetched before the nodes are
        // discarded. The children of pThis have not been touched at this point.
        if (pError)
            *pError = tFirstParseError(aTemp);
        for (tcNode* p : aTemp)
            tDiscard(pDoc, p);
        return false;
    }
    // With a list, the old children go and the parsed nodes stay in the list for the caller to
    // place.
    if (nIndex >= 0 && pNodes)
    {
        while (pThis->GetNumChildren() > static_cast<unsigned int>(nIndex))
            tDiscard(pDoc, pThis->GetChildren()[static_cast<size_t>(nIndex)]);
    }
    else if (nIndex >= 0)
    {
        // Keep every child that some parsed node stands for. The twin of a
        // child is looked for behind the previous one's first: text that
        // repeats the children finds each at once.
        std::unordered_map<tcNode*, size_t> aTwin;
        size_t nFrom = 0;
        for (size_t i = static_cast<size_t>(nIndex); i < pThis->GetChildren().size();)
        {
            tcNode* pChild = pThis->GetChildren()[i];
            bool bKeep = false;
            for (size_t n = 0; n < aTemp.size() && !bKeep; ++n)
            {
                // Searches in a circle: with children A B C and the text A B C each is found at
                // the first comparison, as nFrom is 0, 1 and 2. With no parsed nodes the loop is
                // not entered, so the modulo has no zero to divide by.
                const size_t j = (nFrom + n) % aTemp.size();
                if (tParsedEqual(pChild, aTemp[j]))
                {
                    bKeep = true;
                    aTwin[pChild] = j;
                    nFrom = j + 1;
                }
            }
            if (bKeep)
                ++i;
            else
                tDiscard(pDoc, pChild);
        }
        // The remembered pair saves a comparison of whole trees. The full comparison is still
        // needed, since two equal children may have been matched with the same parsed node.
        auto equal = [&](tcNode* pChild, size_t k) {
            auto it = aTwin.find(pChild);
            return (it != aTwin.end() && it->second == k) || tParsedEqual(pChild, aTemp[k]);
        };
        // Before round k, the places from nIndex up to nIndex + k - 1 hold the results for the
        // earlier parsed nodes. An equal child at place p stays; an equal child further on is
        // moved up to p; otherwise the new node goes in. Existing nodes are preferred, so pointers
        // to unchanged children stay valid.
        for (size_t k = 0; k < aTemp.size(); ++k)
        {
            const size_t p = static_cast<size_t>(nIndex) + k;
            tcNode* pNew = aTemp[k];
            if (p < pThis->GetChildren().size() && equal(pThis->GetChildren()[p], k))
            {
                tDiscard(pDoc, pNew);
                continue;
            }
            tcNode* pPlace = pNew;
            for (size_t q = p + 1; q < pThis->GetChildren().size(); ++q)
                if (equal(pThis->GetChildren()[q], k))
                {
                    pPlace = pThis->GetChildren()[q];
                    pPlace->RemoveNode();
                    tDiscard(pDoc, pNew);
                    break;
                }
            // Asked again after the search, because taking a child out has made the list shorter.
            if (p >= pThis->GetChildren().size())
                pThis->AddChildLast(pPlace);
            else
                pThis->InsertChild(static_cast<int>(p), pPlace);
        }
    }
    return bResult;
}
} // namespace

// An error does not stop the replacement here: the error nodes and the text around them become
// children. tParseXMLWhole is the form that leaves the tree as it is.
bool tcNode::ParseXML(const wxString& sText, tcDocument* pDoc, int nIndex, std::vector<tcNode*>* pNodes)
{
    return tParseXMLRun(this, sText, pDoc, nIndex, pNodes, false, nullptr);
}

// Takes the text if it is well formed and otherwise changes nothing, returning false with the
// first error's description. Section texts and texts inside a references node are the exceptions:
// they are taken as they come and return true.
bool tParseXMLWhole(tcNode* pNode, const wxString& sText, tcDocument* pDoc, int nIndex, std::wstring* pError)
{
    if (!pNode)
        return false;
    if (pNode->IsClass(NODE_CDATA))
    {
        // A section's text is taken whole, never as markup.
        pNode->ParseXML(sText, pDoc, nIndex, nullptr);
        return true;
    }
    if (!pNode->IsClass(NODE_TEXTNODE))
        return tParseXMLRun(pNode, sText, pDoc, nIndex < 0 ? 0 : nIndex, nullptr, true, pError);
    // A text node re-parses the run of texts around it: the text is tried
    // on its own first. Inside a references node a trial would add the
    // node's references, so the text goes in as before.
    if (!pDoc)
        pDoc = tGetNodeDoc(pNode);
    if (pNode->GetParent() && pNode->GetParent()->IsClass(NODE_REFERENCES))
    {
        pNode->ParseXML(sText, pDoc, nIndex, nullptr);
        return true;
    }
    std::vector<tcNode*> aTrial;
    // Calls the base version on purpose: tcText has its own, which handles the surrounding texts.
    // With -1 and a list the parsed nodes just land in aTrial.
    const bool bWell = pNode->tcNode::ParseXML(sText, pDoc, -1, &aTrial);
    if (!bWell && pError)
        *pError = tFirstParseError(aTrial);
    for (tcNode* p : aTrial)
        tDiscard(pDoc, p);
    if (!bWell)
        return false;
    pNode->ParseXML(sText, pDoc, nIndex, nullptr);
    return true;
}

// --- Text-node re-parse -----------------------------------------------------

namespace
{
// An error node belongs to the run because the texts on both sides of it came from one piece of
// input, and an edit on either side may cure it.
bool tIsRunNode(const tcNode* p)
{
    return p && (p->IsClass(NODE_TEXTNODE) || p->IsClass(NODE_ERROR));
}

bool tSameNode(tcNode* pA, tcNode* pB)
{
    tsCompareContext ctx;
    return pA->CompareNode(pB, ctx) && ctx.nDiffs == 0;
}

void tPlaceAt(tcNode* pParent, size_t p, tcNode* pNode)
{
    if (p >= pParent->GetChildren().size())
        pParent->AddChildLast(pNode);
    else
        pParent->InsertChild(static_cast<int>(p), pNode);
}
}

// Parses the new text together with the texts and errors around it, then fits the result into the
// tree with few changes. Old nodes that recur at either end of the result stay, what is left is
// placed between them, and this node survives in each case, since the caller still holds it. With
// a list it is a plain parse.
bool tcText::ParseXML(const wxString& sText, tcDocument* pDoc, int nIndex, std::vector<tcNode*>* pNodes)
{
    if (pNodes)
        return tcNode::ParseXML(sText, pDoc, nIndex, pNodes);
    const std::wstring sNew = sText.ToStdWstring();
    tcNode* pParent = GetParent();
    if (!pParent)
    {
        // Nothing to place markup into: the text is taken as character data.
        SetText(tDecodeXMLText(pDoc ? pDoc : tGetNodeDoc(this), sNew.c_str(), sNew.size()).c_str());
        return true;
    }
    if (!pDoc)
        pDoc = tGetNodeDoc(this);

    // 1. The run of text and error nodes around this one.
    std::deque<tcNode*> aRun;
    const tcNodeChildren aKids = pParent->GetChildren();
    const int nOur = pParent->FindIndex(this);
    // The child index of the first node left in aRun. It grows as nodes at the front are found
    // unchanged, so it stays the place where the remaining result goes.
    size_t nRunPos = static_cast<size_t>(nOur);
    aRun.push_back(this);
    for (int i = nOur - 1; i >= 0 && tIsRunNode(aKids[static_cast<size_t>(i)]); --i)
    {
        aRun.push_front(aKids[static_cast<size_t>(i)]);
        nRunPos = static_cast<size_t>(i);
    }
    for (size_t i = static_cast<size_t>(nOur) + 1; i < aKids.size() && tIsRunNode(aKids[i]); ++i)
        aRun.push_back(aKids[i]);
    // An error node adds nothing to the input: if the fault is still there, the parse makes a new
    // error node, and if not, the old one is dropped with the run.
    auto contributed = [&](tcNode* p) -> std::wstring {
        if (p == this)
            return sNew;
        // The neighbours' decoded texts are parsed again, so they go in as XML.
        return tIsTextNode(p) ? p->GenerateXML(true, false, true) : std::wstring();
    };
    std::wstring sCombined;
    {
        // Covers just this block, in which the neighbours are written back as XML. Input kept
        // around an error has to come back as it was typed, or the parser would not see its markup
        // again.
        tcTextBesideErrorsAsTyped asTyped;
        for (tcNode* p : aRun)
            sCombined += contributed(p);
    }

    // 2. Parse into a list.
    std::vector<tcNode*> aParsed;
    Evt_AttributeModified.Suppress();
    Evt_NodeModified.Suppress();
    Evt_NodeInserted.Suppress();
    // The scanner accepts cross-reference items just when its parent is the references node, so
    // the parse must start from there. Elsewhere this node can serve as the parent, as the list
    // takes the result.
    if (pParent->IsClass(NODE_REFERENCES))
        pParent->ParseXML(wxString(sCombined), pDoc, -1, &aParsed);
    else
        tcNode::ParseXML(wxString(sCombined), pDoc, -1, &aParsed);
    Evt_NodeInserted.Allow();
    Evt_NodeModified.Allow();
    Evt_AttributeModified.Allow();
    std::deque<tcNode*> aList(aParsed.begin(), aParsed.end());

    // bPending says that this node has yet to get its new text; it is cleared when its old content
    // is found in the result. bFront and bBack say that the old text was found as the beginning or
    // the end of a longer parsed text, whose rest step 5 joins to it.
    bool bPending = true, bFront = false, bBack = false;
    auto setListed = [](tcNode* p, const std::wstring& s) {
        Evt_NodeModified.Suppress();
        static_cast<tcText*>(p)->SetText(s.c_str());
        Evt_NodeModified.Allow();
    };

    // 3. Trim at the back.
    while (!aRun.empty() && !aList.empty())
    {
        tcNode* pR = aRun.back();
        tcNode* pL = aList.back();
        // Unchanged content: the node in the tree stays and the parsed one goes.
        if (tSameNode(pR, pL))
        {
            tDiscard(pDoc, pL);
            aList.pop_back();
            aRun.pop_back();
            if (pR == this)
                bPending = false;
            bBack = false;
            continue;
        }
        if (tIsTextNode(pR) && tIsTextNode(pL))
        {
            // One parsed text may cover several old ones, so they are cut off its end one by one.
            // If "two" beside "one " is retyped as "new two", the parsed text is "one new two":
            // "two" is cut off and this node keeps it, and "one new " remains for the next step.
            std::wstring sTaken = static_cast<tcText*>(pL)->GetTextStr();
            while (!aRun.empty() && tIsTextNode(aRun.back()))
            {
                std::wstring t = static_cast<tcText*>(aRun.back())->GetTextStr();
                // The length is compared first, because the subtraction would wrap round for a
                // text longer than what is left.
                if (!(t.size() <= sTaken.size() && sTaken.compare(sTaken.size() - t.size(), t.size(), t) == 0))
                    break;
                sTaken.resize(sTaken.size() - t.size());
                if (aRun.back() == this)
                {
                    bPending = false;
                    bBack = true;
                }
                aRun.pop_back();
            }
            if (sTaken.empty())
            {
                tDiscard(pDoc, pL);
                aList.pop_back();
            }
            else
                setListed(pL, sTaken);
        }
        break;
    }

    // 4. Trim at the front.
    while (!aRun.empty() && !aList.empty())
    {
        tcNode* pR = aRun.front();
        tcNode* pL = aList.front();
        if (tSameNode(pR, pL))
        {
            tDiscard(pDoc, pL);
            aList.pop_front();
            aRun.pop_front();
            // The node stays in the tree, so the place for the result moves one further.
            ++nRunPos;
            if (pR == this)
                bPending = false;
            bFront = false;
            continue;
        }
        if (tIsTextNode(pR) && tIsTextNode(pL))
        {
            // The same from the beginning. If "two" behind "one " becomes "two three", the parsed
            // text is "one two three": "one " and "two" are cut off in turn, nRunPos grows by 2,
            // and " three" is left to be joined to this node in step 5.
            std::wstring sTaken = static_cast<tcText*>(pL)->GetTextStr();
            while (!aRun.empty() && tIsTextNode(aRun.front()))
            {
                std::wstring t = static_cast<tcText*>(aRun.front())->GetTextStr();
                if (sTaken.compare(0, t.size(), t) != 0 || t.size() > sTaken.size())
                    break;
                sTaken.erase(0, t.size());
                if (aRun.front() == this)
                {
                    bPending = false;
                    bFront = true;
                }
                aRun.pop_front();
                ++nRunPos;
            }
            if (sTaken.empty())
            {
                tDiscard(pDoc, pL);
                aList.pop_front();
            }
            else
                setListed(pL, sTaken);
        }
        break;
    }

    // 5. Merge neighbouring parsed text into the edited node.
    if (bFront)
    {
        while (!aList.empty() && tIsTextNode(aList.front()))
        {
            SetText((GetTextStr() + static_cast<tcText*>(aList.front())->GetTextStr()).c_str());
            tDiscard(pDoc, aList.front());
            aList.pop_front();
        }
    }
    else if (bBack)
    {
        while (!aList.empty() && tIsTextNode(aList.back()))
        {
            SetText((static_cast<tcText*>(aList.back())->GetTextStr() + GetTextStr()).c_str());
            tDiscard(pDoc, aList.back());
            aList.pop_back();
        }
    }

    // Frees the old nodes that have no counterpart in the result. This node is passed over, as it
    // is still in use by the caller and by this function.
    auto dropRun = [&]() {
        for (tcNode* p : aRun)
            if (p != this)
                tDiscard(pDoc, p);
        aRun.clear();
    };

    // 6. Place the result.
    if (aList.size() == 1 && tIsTextNode(aList.front()))
    {
        tcNode* pL = aList.front();
        const std::wstring sL = static_cast<tcText*>(pL)->GetTextStr();
        // One old node for one text: the text is changed in place and no child is added or
        // removed. If this node is still pending it is also the single one left in the run.
        if (aRun.size() == 1 && (bPending || tIsTextNode(aRun.front())))
        {
            if (bPending)
                SetText(sL.c_str());
            else
                static_cast<tcText*>(aRun.front())->SetText(sL.c_str());
            tDiscard(pDoc, pL);
            aRun.clear();
        }
        else
        {
            if (bPending)
            {
                SetText(sL.c_str());
                tDiscard(pDoc, pL);
            }
            else
                tPlaceAt(pParent, nRunPos, pL);
            dropRun();
        }
    }
    else if (aList.empty())
    {
        dropRun();
        if (bPending)
        {
            // Nothing remains of the text. The node is kept but empty, and if a text stands beside
            // it, the previous one before the next, it takes over that text so that two text nodes
            // do not end up side by side.
            SetText(L"");
            tcNode* pPrev = GetPrevious();
            tcNode* pNext = GetNext();
            tcNode* pTake = tIsTextNode(pPrev) ? pPrev : (tIsTextNode(pNext) ? pNext : nullptr);
            if (pTake)
            {
                // Reads the neighbour's text before the neighbour is discarded.
                SetText(static_cast<tcText*>(pTake)->GetText());
                tDiscard(pDoc, pTake);
            }
        }
    }
    else
    {
        // Several nodes take the place of the run. The first text among them is put into this node
        // if it is pending, so that the edited node lives on; the others are inserted as they are.
        bool bPlaced = false;
        for (size_t k = 0; k < aList.size(); ++k)
        {
            const size_t p = nRunPos + k;
            tcNode* pL = aList[k];
            if (bPending && !bPlaced && tIsTextNode(pL))
            {
                SetText(static_cast<tcText*>(pL)->GetText());
                tDiscard(pDoc, pL);
                // Nodes inserted before it may have shifted this node, so it is moved just when it
                // is not at its place in the order.
                if (pParent->FindIndex(this) != static_cast<int>(p))
                {
                    pParent->RemoveChild(this);
                    tPlaceAt(pParent, p, this);
                }
                bPlaced = true;
            }
            else
                tPlaceAt(pParent, p, pL);
        }
        // The old nodes were pushed back by the insertions and go last, so they do not disturb the
        // places counted from nRunPos.
        dropRun();
        // The result has no text at all, for instance just elements: this node stays, emptied.
        if (bPending && !bPlaced)
            SetText(L"");
    }
    return true;
}

// --- What a field's row shows and reads back ----------------------------------

namespace
{
bool tIsTagNameEnd(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'/' || c == L'>' || c == L'<';
}

// Whether the "<" at n starts markup that the parser takes as such: a CDATA
// section, or a start or end tag of an element the schema has (or of a
// cross-reference item). Any other "<" is a character of the text.
bool tStartsAllowedMarkup(tcDocument* pDoc, const std::wstring& s, size_t n)
{
    if (s.compare(n, 9, L"<![CDATA[") == 0)
        return true;
    size_t nName = n + 1;
    const bool bEnd = nName < s.size() && s[nName] == L'/';
    if (bEnd)
        ++nName;
    // In "x < y" the name is empty and in "a<b" it touches the end of the input; both stay text.
    // "<b>" is markup if the schema has b.
    size_t nNameEnd = nName;
    while (nNameEnd < s.size() && !tIsTagNameEnd(s[nNameEnd]))
        ++nNameEnd;
    // The name must end where a tag goes on: a "<" typed before a name
    // that is still being written stays text.
    if (nNameEnd == nName || nNameEnd >= s.size() || s[nNameEnd] == L'<' || (bEnd && s[nNameEnd] == L'/'))
        return false;
    const std::wstring sName = s.substr(nName, nNameEnd - nName);
    // The names of cross-reference items are not in the schema, so they are accepted without
    // asking it, wherever they stand.
    if (sName == L"reflemma" || sName == L"refsense")
        return true;
    if (tcNodeParseSettings::m_bParseAutoCreateElements)
        return tIsValidXMLName(sName.c_str()) == 0;
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    return pDTD && pDTD->FindElementByName(sName) != nullptr;
}
} // namespace

// The text as a user edits it; tTypedTextAsXML goes the other way. A "<" that would be read as
// markup is shown as "&lt;": with b in the schema, "<b>" appears as "&lt;b>", while "x < y" needs
// no change because the way back recognises it as text.
std::wstring tFieldTextShown(tcDocument* pDoc, const std::wstring& sText)
{
    std::wstring s = tShowAmpersandsForDecoding(pDoc, sText.c_str());
    if (s.find(L'<') == std::wstring::npos)
        return s;
    std::wstring sOut;
    sOut.reserve(s.size() + 8);
    for (size_t n = 0; n < s.size(); ++n)
    {
        if (s[n] == L'<' && tStartsAllowedMarkup(pDoc, s, n))
            sOut += L"&lt;";
        else
            sOut += s[n];
    }
    return sOut;
}

// Makes typed text fit for the parser: a "<" that starts no allowed markup and a ">" outside a tag
// become references, since Run treats both as errors. Ampersands are left as typed. Sections and
// tags are copied, apart from angle brackets in quoted values.
std::wstring tTypedTextAsXML(tcDocument* pDoc, const std::wstring& s)
{
    if (s.find_first_of(L"<>") == std::wstring::npos)
        return s;
    std::wstring sOut;
    sOut.reserve(s.size() + 16);
    size_t n = 0;
    while (n < s.size())
    {
        const wchar_t c = s[n];
        if (c == L'>')
        {
            sOut += L"&gt;";
            ++n;
            continue;
        }
        if (c != L'<')
        {
            sOut += c;
            ++n;
            continue;
        }
        if (!tStartsAllowedMarkup(pDoc, s, n))
        {
            sOut += L"&lt;";
            ++n;
            continue;
        }
        if (tCopyCDATASection(s, n, sOut))
            continue;
        // A tag, up to the ">" that ends it: a "<" or ">" inside a quoted
        // value is the value's.
        wchar_t cQuote = 0;
        for (; n < s.size(); ++n)
        {
            const wchar_t t = s[n];
            if (cQuote)
            {
                if (t == cQuote)
                    cQuote = 0;
                // <b x="a>b"> becomes <b x="a&gt;b">; the parser ends a tag at the first ">" and
                // would cut the value short. A tag left open is copied to the end of the text, and
                // the parser reports it.
                sOut += t == L'<' ? L"&lt;" : t == L'>' ? L"&gt;" : std::wstring(1, t);
                continue;
            }
            sOut += t;
            if (t == L'"')
                cQuote = t;
            else if (t == L'>')
            {
                ++n;
                break;
            }
        }
    }
    return sOut;
}

// A typed value is stored decoded: "A&amp;B" becomes "A&B". Without an "&" there is nothing to
// decode and the value is returned as it is.
std::wstring tTypedAttributeValue(tcDocument* pDoc, const std::wstring& sTyped)
{
    if (sTyped.find(L'&') == std::wstring::npos)
        return sTyped;
    return tDecodeXMLText(pDoc, sTyped.c_str(), sTyped.size());
}
