/*
 * Streams a TBX termbase through parser callbacks into the document tree, either as a new termbase
 * or as further concepts in the first section of an open one. LoadMerge resets the state, runs the
 * parse and decides whether the result stands. The start and end callbacks sort tags by kind and
 * keep m_CurrentParentStack as the path of open nodes, while text is gathered in pieces and stored
 * at the next tag. What the tree has no place for, such as comments and term positions, is
 * recorded as strings for the writer. Term texts become attributes in endDocument.
 */
#include "importers/ImportTBX.h"

#include "services/vkServiceHooks.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkFonts.h"
#include "foundation/vkFormat.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkXML.h"
#include "importers/ImportInterchange.h"
#include "io/vkExportInterchange.h"
#include "io/vkExportOptions.h"
#include "io/vkExportTBX.h"
#include "io/vkExportXML.h"
#include "io/vkIORegistry.h"
#include "languages/vkLanguageDatabase.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkDefaultSchemas.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkNodeXML.h"
#include "model/vkOrder.h"
#include "model/vkSchemaEdit.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"
#include "options/vkDlgProperties.h"
#include "settings/vkOptions.h"
#include "services/vkElementCreation.h"
#include "services/vkServiceHooks.h"

#include <wx/app.h>

#include <algorithm>

const _tGUID g_TBXImporterGUID = {
    {0x5B, 0x3E, 0x71, 0x0C, 0x2D, 0x94, 0x4A, 0x61, 0x8E, 0x07, 0xC4, 0x19, 0xA2, 0x6F, 0x30, 0x0A}};
// Fixed like every other type, rather than made anew at each start, so a
// remembered choice of it (the recent list, settings) still holds after a
// restart instead of naming a type that no longer exists.
const _tGUID g_TBXImporterIATEGUID = {
    {0x5B, 0x3E, 0x71, 0x0C, 0x2D, 0x94, 0x4A, 0x61, 0x8E, 0x07, 0xC4, 0x19, 0xA2, 0x6F, 0x30, 0x21}};
const wchar_t* const TBXIMPORT_SETTINGS_PATH = L"/Importers/TBX";

namespace
{
// Start tags between two load checks.
const uint32_t kCheckInterval = 30001;

// The table is a function-local static, so it exists from its first use whatever the start-up
// order. tInitTBXImportTokens fills it; until then each lookup in CopyAttributes misses and the
// attribute is taken as CDATA.
std::map<std::wstring, teType>& TbxDataTypes()
{
    static std::map<std::wstring, teType> s_map;
    return s_map;
}

// Names and values as the parser delivered them: a TBX term is stored as
// its text, never decoded a second time.
std::wstring TbxText(const tXMLCh* p)
{
    std::wstring s;
    XMLChToParsedString(p, s);
    return s;
}

// TBX names are ASCII; lowered into the caller's buffer, which keeps its
// capacity from tag to tag.
void TbxLowerInto(const std::wstring& s, std::wstring& r)
{
    r.assign(s);
    for (wchar_t& c : r)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
}

// UTF-16 code units (surrogate pairs joined) appended to a wide string.
void TbxAppendUTF16(const tXMLCh* p, size_t n, std::wstring& out)
{
    for (size_t i = 0; i < n; ++i)
    {
        const char16_t c = p[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF)
        {
            // Each half of a pair carries ten bits above the base 0x10000. For D83D DE00 that is
            // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired half is copied unchanged by
            // the other branch.
            out += static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00));
            ++i;
        }
        else
            out += static_cast<wchar_t>(c);
    }
}

// Parsed text as XML, escaped once; in a value, breaks and tabs stay
// references so that a reader gets them back.
void TbxAppendEscaped(const std::wstring& s, bool bValue, std::wstring& out)
{
    // In a value, a<"b" becomes a&lt;&quot;b&quot;, while in text the quotes stay as they are,
    // because only values are written between double quotes by KeptStartTag.
    for (wchar_t c : s)
        switch (c)
        {
        case L'&': out += L"&amp;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'"': out += bValue ? L"&quot;" : L"\""; break;
        // A carriage return is written as a reference in text as well: an XML parser turns a
        // literal one into a line feed when it reads the file again.
        case L'\r': out += L"&#xD;"; break;
        case L'\n': out += bValue ? L"&#xA;" : L"\n"; break;
        case L'\t': out += bValue ? L"&#x9;" : L"\t"; break;
        default: out.push_back(c);
        }
}

const wchar_t* TbxDefaultFont() { return vkFontExists(wxString(L"Arial Unicode MS")) ? L"Arial Unicode MS" : L"Arial"; }

// Hiding works on the output order of each style set and leaves the attribute and its values in
// place. A null element, or one without the attribute, needs no work and returns quietly.
void TbxHideAttribute(tcDocument* pDoc, tcElement* pElement, const wchar_t* sAttribute)
{
    tcAttribute* pAttr = pElement ? pElement->FindAttributeByName(sAttribute) : nullptr;
    if (!pAttr)
        return;
    for (int i = 0; i < pDoc->GetNumStyleSets(); ++i)
    {
        tcOrder* pOrder = pDoc->GetOrderByIndex(i);
        if (!pOrder)
            continue;
        tcElementOrderItems* pItems = pOrder->GetOrderElement(pElement);
        // The value -1 also stands for an element that has no order items in this set. The check
        // below then skips the set, so that a negative index is not cast to unsigned.
        const int n = pItems ? pItems->FindIndexAttribute(pAttr->GetID()) : -1;
        if (tSoftAssert(n >= 0, __FILE__, __LINE__, "n >= 0", L"TBX import: attribute missing from the output order"))
            continue;
        pItems->GetOrderItem(static_cast<unsigned>(n))->SetVisible(false);
    }
}

// MakeLanguageElement picks from these ten colours by the number of language types registered so
// far and stays on the last one from the tenth language on. A change of the length needs the same
// change in its limit of 9.
const wchar_t* const s_aPalette[] = {L"963c3c", L"AD4A18", L"AD9410", L"6B6B21", L"425A10",
                                     L"184A18", L"004A4A", L"005263", L"08215A", L"21004A"};
}

// ---------------------------------------------------------------------------
// The importer object

CTBXImporter::CTBXImporter()
{
    // The destructor leaves the same debug context, so the context lasts as long as the importer
    // object and not just as long as a load.
    tDebugContextEnter(L"ImportTBX");
    // m_Declarations is a second importer that is handed the file's DTD events and the comments
    // outside concepts and kept parts. The elements themselves are built by this class.
    m_Declarations.m_bUseIDAttribute = false;
    m_Declarations.m_bImportCDATA = true;
    // The reading sits behind a function object, so it can be exchanged. A result of 0 means that
    // the figure is unknown, and LoadCheck then applies no memory limit.
    m_fnMemoryInUse = []() -> uint64_t {
        tcProcessMemoryInfo info;
        if (tcProcessMemoryInfo::CanGetMemUsageInfo() && info.GetMemUsageInfo())
            return info.m_uWorkingSetSize;
        return 0;
    };
    vkLog(L"Apply TBX settings");
    tReadTBXImportOptions(this);
}

CTBXImporter::~CTBXImporter() { tDebugContextLeave(L"ImportTBX"); }

int CTBXImporter::OpenDatasource(const wchar_t* sPath)
{
    m_sDatasource = sPath ? sPath : L"";
    return 1;
}

wxString CTBXImporter::GetDatasource() { return wxString(m_sDatasource); }

// Runs one callback on the declarations importer and moves the errors it raised into this
// importer's own list, so that the caller finds all load errors in one place.
template <typename tfCall> void CTBXImporter::Declare(tfCall fCall)
{
    fCall(m_Declarations);
    for (const std::wstring& s : m_Declarations.GetLoadErrors())
        AddLoadError(wxString(s));
    // Without the clearing, the same errors would be added again after the next declaration.
    m_Declarations.ClearLoadErrors();
}

void CTBXImporter::internalEntityDecl(const tXMLCh* name, const tXMLCh* value)
{
    Declare([&](CXMLImporter& d) { d.internalEntityDecl(name, value); });
}

void CTBXImporter::startDTD(const tXMLCh* name, const tXMLCh* publicId, const tXMLCh* systemId)
{
    Declare([&](CXMLImporter& d) { d.startDTD(name, publicId, systemId); });
}

void CTBXImporter::elementDecl(const tXMLCh* name, const tXMLCh* model)
{
    Declare([&](CXMLImporter& d) { d.elementDecl(name, model); });
}

void CTBXImporter::attributeDecl(const tXMLCh* eName, const tXMLCh* aName, const tXMLCh* type, const tXMLCh* mode,
                                 const tXMLCh* value)
{
    Declare([&](CXMLImporter& d) { d.attributeDecl(eName, aName, type, mode, value); });
}

void CTBXImporter::comment(const tXMLCh* chars, size_t length)
{
    // Kept parts are tested first: inside a header or back matter the comment becomes part of the
    // raw markup, in its place between the tags, and needs no record of its position.
    if (m_nKeptDepth)
    {
        std::wstring s;
        TbxAppendUTF16(chars, length, s);
        m_sKept += L"<!--" + s + L"-->";
        return;
    }
    if (!m_aConceptPlaces.empty())
    {
        std::wstring s;
        TbxAppendUTF16(chars, length, s);
        return KeepInConcept(L"<!--" + s + L"-->");
    }
    // Unlike the two cases above, this one does not return. A comment between the root and the
    // concepts is recorded with its place and is also handed to the declarations importer.
    if (!m_aFramePlaces.empty())
    {
        std::wstring s;
        TbxAppendUTF16(chars, length, s);
        KeepInFrame(L"<!--" + s + L"-->");
    }
    Declare([&](CXMLImporter& d) { d.comment(chars, length); });
}

void CTBXImporter::processingInstruction(const tXMLCh* target, const tXMLCh* data)
{
    // Those beside the root are read with the file's declarations.
    if (!target || !*target || (m_aConceptPlaces.empty() && !m_nKeptDepth && m_aFramePlaces.empty()))
        return;
    std::wstring s = L"<?";
    size_t n = 0;
    // The parser hands over zero-terminated strings here, without lengths, so both parts are
    // measured before they are converted.
    while (target[n])
        ++n;
    TbxAppendUTF16(target, n, s);
    // The blank is written only where data follows: target go alone gives <?go?>, and with data x
    // it gives <?go x?>.
    if (data && *data)
    {
        s += L" ";
        n = 0;
        while (data[n])
            ++n;
        TbxAppendUTF16(data, n, s);
    }
    s += L"?>";
    if (m_nKeptDepth)
        m_sKept += s;
    else if (!m_aConceptPlaces.empty())
        KeepInConcept(s);
    else
        KeepInFrame(s);
}

// Records markup that stands outside the concepts. Callers come here only with a frame level open,
// and the roles and places are pushed and popped together, so back() is valid on both.
void CTBXImporter::KeepInFrame(const std::wstring& sMarkup)
{
    switch (m_aFrameRoles.back())
    {
    case kFrameRoot:
    case kFrameText:
        // The place is the number of child elements begun so far, so a comment after the root's
        // second child gives the record root 2, a tab and the markup. The character \x01 ends the
        // record because XML 1.0 text cannot contain it.
        m_sFrameComments += std::wstring(m_aFrameRoles.back() == kFrameRoot ? L"root " : L"text ") +
                            std::to_wstring(m_aFramePlaces.back()) + L"\t" + sMarkup + L"\x01";
        break;
    case kFrameBody:
        // Placed before the concept that follows, once it is known.
        m_sBodyPending += sMarkup + L"\x01";
        break;
    default:
        // Inside elements the writer does not write back: dropped.
        break;
    }
}

void CTBXImporter::KeepBeforeConcept(const wchar_t* sKey)
{
    // KeepInFrame ended each piece with \x01, so the search finds an end each time. Two pending
    // comments before the entry with ID 57 become two records, both starting with body 57 and kept
    // in file order.
    for (size_t n = 0; n < m_sBodyPending.size();)
    {
        const size_t e = m_sBodyPending.find(L'\x01', n);
        m_sFrameComments += std::wstring(L"body ") + sKey + L"\t" + m_sBodyPending.substr(n, e - n) + L"\x01";
        n = e + 1;
    }
    m_sBodyPending.clear();
}

void CTBXImporter::KeepInConcept(const std::wstring& sMarkup)
{
    // A language left out of the load would shift the places after it.
    if (!m_pOpenTermEntry || m_nSkipLangSet || !m_bLoadAllLanguages)
        return;
    // The places count the children begun at each open level, from the concept inward. With places
    // 2, 1, 0 the path is 2.1 and the last number 0: the markup stands in the first child of the
    // concept's second child, before any child there. Directly in the concept the path is empty
    // and is written as a dash.
    std::wstring sPath;
    for (size_t i = 0; i + 1 < m_aConceptPlaces.size(); ++i)
        sPath += (i ? L"." : L"") + std::to_wstring(m_aConceptPlaces[i]);
    m_sConceptComments += std::to_wstring(m_pOpenTermEntry->GetID()) + L" " + (sPath.empty() ? L"-" : sPath) +
                          L" " + std::to_wstring(m_aConceptPlaces.back()) + L"\t" + sMarkup + L"\x01";
}

// Warnings and plain errors are noted and the parse goes on; fatalError below is the one that also
// stops it and makes LoadMerge refuse the file.
void CTBXImporter::warning(const tsXMLParseProblem& p) { AddLoadError(tXMLProblemText(L"Warning", p)); }

void CTBXImporter::error(const tsXMLParseProblem& p) { AddLoadError(tXMLProblemText(L"Error", p)); }

void CTBXImporter::fatalError(const tsXMLParseProblem& p)
{
    AddLoadError(tXMLProblemText(L"Fatal error", p));
    // Also after the root has ended: what follows it (a second root, text)
    // is damage, while comments, instructions and white space raise none.
    m_bFatalError = true;
    m_bStopParsing = true;
}

void tReadTBXImportOptions(CTBXImporter* p)
{
    // Without an options store the members keep the values they had, so the importer still works.
    tcOptions* pOptions = tGetOptions();
    if (!pOptions)
        return;
    p->m_bReplaceNewlines = pOptions->GetBool(TBXIMPORT_SETTINGS_PATH, L"ReplaceNewlinesWithOurPercentMarkup", false);
    p->m_bLoadAllLanguages = pOptions->GetBool(TBXIMPORT_SETTINGS_PATH, L"LoadAllLanguages", true);
    const std::wstring sList = pOptions->GetStringS(TBXIMPORT_SETTINGS_PATH, L"LoadLanguageList", L"");
    p->m_SelectedLanguages.clear();
    std::vector<std::wstring> aCodes;
    // The list is cut at commas, each piece is trimmed and empty pieces are dropped: en, de ,,
    // selects en and de. OnLangSetStart looks the file's language codes up in this set.
    tcStrTok::StrTokFast(sList.c_str(), aCodes, L',');
    for (std::wstring& s : aCodes)
    {
        tStrTrim(s);
        if (s.empty())
            continue;
        vkLog(L"TBX:Language selected:%s", s.c_str());
        p->m_SelectedLanguages.insert(s);
    }
    // The limit counts in megabytes, and 0 switches it off.
    p->m_nMaxMemoryMB = pOptions->GetInt(TBXIMPORT_SETTINGS_PATH, L"MaxMemoryUsage64bit", 0);
}

int CTBXImporter::LoadDictionary(int& nPercent, wchar_t* sMessage)
{
    // Opening needs a document that has no dictionary yet. The empty termbase schema made next
    // supplies the element types with the fixed IDs 1, 2 and 4 that OnMartifStart looks up.
    if (!m_pDoc || m_pDoc->GetDictionary())
        return -1;
    CreateEmptyTermDTD(m_pDoc);
    // This flag is what separates opening from merging in the rest of the class. The declarations
    // importer has a flag of its own, which must be set along with it before the parse starts.
    m_bNewDocument = true;
    m_Declarations.m_bNewDocument = true;
    return LoadMerge(nPercent, sMessage);
}

namespace
{
// An ID without an element type, or a type without a name, counts as not matching.
bool ElementNamed(tcDTD* pDTD, unsigned uID, const wchar_t* sName)
{
    tcElement* p = pDTD->GetElementByID(uID);
    return p && p->GetName() && std::wcscmp(p->GetName(), sName) == 0;
}
}

// Gives an empty string where a merge is allowed and otherwise the text to show the user. The IDs
// and names tested are those that OnMartifStart gives to the root, section and entry types of a
// new termbase.
std::wstring tTBXMergeRefusal(tcDocument* pDoc)
{
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    tcDictionary* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    if (pDTD && pRoot && pRoot->GetNumSections() > 0 && tIsTermDocument(pDoc) &&
        ElementNamed(pDTD, 1, L"Termbase") && ElementNamed(pDTD, 2, L"Section") && ElementNamed(pDTD, 4, L"Entry"))
        return std::wstring();
    return L"A TBX file can be imported only into a termbase, and this document is not one; nothing was changed. "
           L"Open the file with File, Open instead: it becomes a termbase of its own.";
}

int CTBXImporter::LoadMerge(int&, wchar_t*)
{
    vkLog(L"TBX:LoadMerge:sizeof(XMLCh)=%d", 2);
    // A reader that could not be set up is reported before the document is looked at, so nothing
    // has to be undone.
    if (m_Reader.InitFailed())
    {
        AddLoadError(
            tStrFormat(L"Error during initialization! : Exception message is: %s", m_Reader.InitError().c_str()));
        return -1;
    }
    if (!m_pDoc)
        return -1;
    // A merge adds the file's concepts to the open termbase; any other
    // document would lose its root and schema to the file's.
    if (!m_bNewDocument)
    {
        const std::wstring sRefusal = tTBXMergeRefusal(m_pDoc);
        if (!sRefusal.empty())
        {
            AddLoadError(sRefusal);
            return -1;
        }
    }
    // Callers that construct the importer directly (multi-document search)
    // may come before start-up filled the tables.
    static const bool s_bTokens = (tInitTBXImportTokens(), true);
    (void)s_bTokens;
    m_LoadTimer.Reset();
    m_LoadTimer.Resume();
    // The counter is lowered again after the parse. No return lies between the two places, and a
    // new early exit in that stretch would have to lower it as well.
    ++g_uPauseDebugContexts;
    // What follows belongs to a single load. Held blanks, term marks and term texts point at
    // nodes, and the place stacks describe open elements, so leftovers of a stopped load would be
    // applied to the wrong file.
    m_bEndProcessed = false;
    m_bFatalError = false;
    m_nKeptDepth = 0;
    m_sSeparateLangSets.clear();
    m_sOlderLangSets.clear();
    m_sTextSections.clear();
    m_sTermPlaces.clear();
    m_sSharedTermSections.clear();
    m_pOpenTermSection = nullptr;
    m_setTextSections.clear();
    m_aHeldBlanks.clear();
    m_sHeldBlanks.clear();
    m_aTermTexts.clear();
    m_aTermMarks.clear();
    m_bConceptTextOpen = false;
    m_bInTerm = false;
    m_pLastSectionType = nullptr;
    m_sMinConceptName.clear();
    m_sMinLangSetName.clear();
    m_nLangSetsRead = m_nLangSetsRefused = 0;
    m_sEmptyAttributes.clear();
    m_aConceptPlaces.clear();
    m_sConceptComments.clear();
    m_aFramePlaces.clear();
    m_aFrameRoles.clear();
    m_sFrameComments.clear();
    m_sBodyPending.clear();
    std::wstring sStopped;
    // The declarations importer sees the document only while the parse runs; afterwards the
    // pointer is taken away again.
    m_Declarations.SetDoc(m_pDoc);
    const bool bParsed = tXMLParseFile(m_Reader, m_sDatasource, *this, *this, sStopped, m_bParseLimitExceeded);
    m_Declarations.SetDoc(nullptr);
    // A fatal parse error ends the parse without the end of the document;
    // what was read is finished all the same.
    if (bParsed && !m_bEndProcessed && m_pDictionary)
        endDocument();
    if (!bParsed)
    {
        vkLog(L"TBX-IMPORT: EXCEPTION: Took %d ms [Core excluding end-processing]",
              static_cast<int>(m_LoadTimer.GetTime()));
        // The end-processing runs for a stopped load too. Without it the concepts read so far
        // would keep their terms as plain text children and would have no headwords.
        endDocument();
        vkLog(L"TBX-IMPORT: EXCEPTION: Took %d ms [Core including end-processing]",
              static_cast<int>(m_LoadTimer.GetTime()));
        m_LoadTimer.Pause();
        const std::wstring sText =
            tStrFormat(L"Loading stopped before completion after %.2f seconds, %d entries, %d terms",
                       m_LoadTimer.GetTime() / 1000.0, static_cast<int>(m_nTermEntries),
                       static_cast<int>(m_nTermsLoaded)) +
            L"\n\n" + tStrFormat(L"Reason: %s", sStopped.c_str());
        // Where nobody can answer a message box, the same text goes to the log as a visible
        // warning.
        if (tAppNoUserInteraction() || !wxTheApp)
            vkLogVisibleWarning(L"%s", sText.c_str());
        else
            tPromptMessageBox(sText, std::wstring(), wxOK | wxCENTRE, wxOK);
    }
    else
    {
        m_LoadTimer.Pause();
        vkLog(L"TBX-IMPORT: Took %d ms [Core load time including end-processing]",
              static_cast<int>(m_LoadTimer.GetTime()));
    }
    --g_uPauseDebugContexts;
    // A stopped parse leaves its open nodes on the stack. They belong to the tree, so the stack is
    // just emptied.
    m_CurrentParentStack.clear();
    // The marks in this list were taken out of the tree by FinishConceptText, so no parent frees
    // them. They are kept for reuse during the load and deleted here.
    for (tcNode* p : m_aFreeMarks)
        m_pDoc->DeleteTreeFromMem(p);
    m_aFreeMarks.clear();
    // A file that broke a limit of the parser is not loaded, whatever came
    // before the point where it broke it.
    if (!m_pDictionary || m_bParseLimitExceeded)
        return RefuseMerge();
    // Damage (a fatal error, a failed parse) refuses the file; a stop the
    // load check asked for (the user, the memory limit) keeps what was read.
    if (m_bFatalError || (!bParsed && sStopped.empty()))
    {
        // The text depends on the route: a file being opened gets the general message for an
        // unread rest, and a merge is told that no concept was added.
        AddLoadError(m_bNewDocument ? std::wstring(g_sUnreadRestLoadError)
                                    : L"The file could not be read to its end, so none of its concepts were added "
                                      L"to the termbase.");
        return RefuseMerge();
    }
    // Language sets there were, and none could be read: opened, the file
    // would show no term of it.
    if (m_nLangSetsRead == 0 && m_nLangSetsRefused > 0)
    {
        AddLoadError(L"No language set of the file names its language (xml:lang or lang), so none of its terms "
                     L"can be read; the file is not opened.");
        return RefuseMerge();
    }
    // The records gathered during the parse describe the layout of one file. They are stored with
    // the document only when it was made from that file; a merge passes on the empty attributes
    // alone, and only to a document that already keeps such a list.
    if (m_bNewDocument)
    {
        // The frame is fetched and not made afresh, because endElement already stored the header
        // and the back matter in it during the parse.
        tsInterchangeFrame frame = tGetInterchangeFrame(m_pDoc);
        tReadInterchangeDeclarations(m_sDatasource, frame);
        // Whatever parts the file lacked, it goes back through the file route.
        frame.mapParts[g_sFrameReadFromTBX] =
            frame.Find(g_sFrameHeader) ? g_sTBXReadWithHeader : g_sTBXReadWithoutHeader;
        // Node lists are written as IDs, each followed by a blank, such as 12 40 for two sets. A
        // part is added only when something was recorded for it.
        if (!m_sSeparateLangSets.empty())
            frame.mapParts[g_sFrameSeparateLangSets] = m_sSeparateLangSets;
        if (!m_sOlderLangSets.empty())
            frame.mapParts[g_sFrameOlderLangSets] = m_sOlderLangSets;
        if (!m_sTextSections.empty())
            frame.mapParts[g_sFrameTextSections] = m_sTextSections;
        if (!m_sTermPlaces.empty())
            frame.mapParts[g_sFrameTermPlaces] = m_sTermPlaces;
        if (!m_sSharedTermSections.empty())
            frame.mapParts[g_sFrameSharedTermSections] = m_sSharedTermSections;
        // Both names share one part with a blank between them. An XML name contains no blank, so
        // the halves can be told apart even when one of them is empty.
        if (!m_sMinConceptName.empty() || !m_sMinLangSetName.empty())
            frame.mapParts[g_sFrameTBXMinNames] = m_sMinConceptName + L" " + m_sMinLangSetName;
        if (!m_sEmptyAttributes.empty())
            frame.mapParts[g_sFrameEmptyAttributes] = m_sEmptyAttributes;
        if (!m_sConceptComments.empty())
            frame.mapParts[g_sFrameConceptComments] = m_sConceptComments;
        if (!m_sFrameComments.empty())
            frame.mapParts[g_sFrameStructureComments] = m_sFrameComments;
        tSetInterchangeFrame(m_pDoc, frame);
        // Every node holds a slot for each attribute of its type, the
        // default schema's incomplete mark included: its entry XML writes
        // only the attributes the file gave it.
        tSetGivenEmptyAttributes(m_pDoc, L"*\n" + m_sEmptyAttributes);
        // The schema the load built is the file's: a new document opens
        // unchanged.
        m_pDoc->ClearDirty();
    }
    else if (tHasGivenEmptyAttributes(m_pDoc))
        tAddGivenEmptyAttributes(m_pDoc, m_sEmptyAttributes);
    return 0;
}

// The entry list is not used: the whole dictionary is written each time. Without a document, a
// dictionary or a target path the result is -1 and no file is touched.
int CTBXImporter::Save(std::vector<tcEntry*>&)
{
    vkLogN(L"Save");
    if (!m_pDoc || !m_pDoc->GetDictionary() || m_sDatasource.empty())
        return -1;
    // The writer writes beside the target and renames over it only once
    // everything was written, so a failed save keeps the old file.
    SExportOptions options;
    tsXMLExportOptions xml;
    // m_EmptyAttributes holds the node and attribute IDs that CopyAttributes noted for values
    // given as empty, so the writer can tell them from attributes that were not given at all.
    return OutputTBX(m_pDoc, *m_pDoc->GetDictionary(), m_sDatasource.c_str(), options, &xml, &m_EmptyAttributes);
}

int CTBXImporter::SaveAs(const wchar_t* sName, tcProgress*)
{
    // The new name replaces the data source, so a later plain Save goes to the same file. A null
    // name becomes an empty path, which Save answers with -1.
    m_sDatasource = sName ? sName : L"";
    std::vector<tcEntry*> aNone;
    return Save(aNone);
}

// ---------------------------------------------------------------------------
// Dispatch

namespace
{
// What a tag name does. The first four act even inside a skipped language
// set; the rest only outside one.
enum : uint8_t
{
    kTagTbx,
    kTagTbxHeader,
    kTagConceptEntry,
    kTagLangSet,
    kTagTerm,
    kTagTermEntry,
    kTagMartif,
    kTagMartifHeader,
    kTagIgnored,
    kTagAuxInfo,
    kTagNtig,
    kTagBack,
    kTagGeneric,
};

// Turns a tag name into one of the kinds above. The names compared here are matched without regard
// to ASCII case, so conceptEntry and ConceptEntry are the same kind.
uint8_t TagKind(const std::wstring& sQName)
{
    // Structure is told by the local name; data categories of a namespace
    // (basic:definition) keep their prefix as the element type's name.
    const size_t nColon = sQName.find(L':');
    const std::wstring sName = nColon == std::wstring::npos ? sQName : sQName.substr(nColon + 1);
    std::wstring s;
    TbxLowerInto(sName, s);
    if (s == L"tbx")
        return kTagTbx;
    if (s == L"tbxheader")
        return kTagTbxHeader;
    if (s == L"conceptentry")
        return kTagConceptEntry;
    if (s == L"langset" || s == L"langsec")
        return kTagLangSet;
    if (s == L"term")
        return kTagTerm;
    if (s == L"termentry")
        return kTagTermEntry;
    // The token lookup gets the local name as written, not the lowered copy. A number that has no
    // case here makes the tag a generic data category, stored under its own name.
    switch (GetTokenFromInputString(sName))
    {
    case 0:
        return kTagMartif;
    case 1:
        return kTagMartifHeader;
    case 6:
        return kTagIgnored;
    case 8:
        return kTagBack;
    case 9:
        return kTagAuxInfo;
    case 11:
        return kTagNtig;
    default:
        return kTagGeneric;
    }
}
}

namespace
{
// A term section holds elements only (its term is the term node's): blank
// text in it is layout, never a value.
bool HoldsElementsOnly(const std::wstring& sQName)
{
    // The prefix is cut off and case is ignored, as in TagKind. endElement asks this before it
    // stores the blanks of an element that held nothing else.
    const size_t nColon = sQName.find(L':');
    std::wstring s;
    TbxLowerInto(nColon == std::wstring::npos ? sQName : sQName.substr(nColon + 1), s);
    return s == L"tig" || s == L"termsec" || s == L"termgrp" || s == L"termgroup";
}
}

uint8_t CTBXImporter::KindOf(const tsTag& tag) const
{
    // The short names below have a structural role in the TBX-Min dialect alone. In any other file
    // the kind found by TagKind stands, so an element called entry or header is not taken for a
    // concept or a file header there.
    if (!m_bTBXMin)
        return tag.eKind;
    std::wstring s;
    TbxLowerInto(tag.sName, s);
    if (s == L"header")
        return kTagTbxHeader;
    if (s == L"entry")
        return kTagTermEntry;
    if (s == L"langgroup")
        return kTagLangSet;
    return tag.eKind;
}

// Gives the converted name and the kind of a tag, worked out once per distinct name. A file
// repeats a few names very often, and the lookup by a view of the parser's text needs no new
// string.
const CTBXImporter::tsTag& CTBXImporter::Tag(const tXMLCh* localname)
{
    const std::u16string_view sKey(localname);
    auto it = m_mapTags.find(sKey);
    if (it != m_mapTags.end())
        return it->second;
    tsTag tag;
    XMLChToString(localname, tag.sName);
    tag.eKind = TagKind(tag.sName);
    // The map's key is a view, and the parser's buffer is gone after the callback. The name is
    // therefore copied first and the key points at the copy, which must stay where it is for as
    // long as the map is used.
    m_aTagNames.emplace_back(sKey);
    return m_mapTags.emplace(std::u16string_view(m_aTagNames.back()), std::move(tag)).first->second;
}

// Decides under which name an element is handled: elements in the root's namespace go by their
// local name, and others keep the name as written. With a root t:tbx, t:term becomes term, while
// basic:definition of another namespace keeps its prefix.
const tXMLCh* CTBXImporter::ElementName(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname)
{
    const tXMLCh* sWritten = qname && *qname ? qname : localname;
    if (!m_bRootSeen)
    {
        // Until a known root has been met the names are returned as written, so a file with some
        // other root is refused under the name it shows.
        const uint8_t eKind = Tag(localname).eKind;
        if (eKind != kTagTbx && eKind != kTagMartif)
            return sWritten;
        m_bRootSeen = true;
        m_sRootURI = uri ? uri : u"";
        return localname;
    }
    // A root without a namespace gives nothing to compare with, so all names after it stay as
    // written.
    if (m_sRootURI.empty() || std::u16string_view(uri ? uri : u"") != m_sRootURI)
        return sWritten;
    return localname;
}

bool CTBXImporter::IsRootName(const tXMLCh* localname, const tXMLCh* qname, const tXMLCh*)
{
    // A prefixed root is the root too.
    const uint8_t eKind = Tag(localname && *localname ? localname : qname).eKind;
    return eKind == kTagTbx || eKind == kTagMartif;
}

void CTBXImporter::startElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname,
                                const tcXMLAttributes& attrs)
{
    // Pending text belongs to the node that was current before this tag, so it is stored before
    // anything below changes that node or adds a child after it.
    StorePendingText();
    // An element that gets a child is no longer one that holds nothing but blanks.
    m_pBlankOnlyNode = nullptr;
    if (++m_nElementsSinceCheck >= kCheckInterval)
        LoadCheck();
    if (!localname || !*localname)
        return;
    const tXMLCh* sName = ElementName(uri, localname, qname);
    if (m_nKeptDepth)
    {
        // The depth counts the open tags of the kept part, so a nested element of the same name
        // cannot end it early; endElement counts back down to 0.
        ++m_nKeptDepth;
        return KeptStartTag(qname && *qname ? qname : localname, attrs);
    }
    if (!m_aConceptPlaces.empty())
    {
        // The parent level counts one more child and a new level starts with none: when the
        // concept's second child opens, the places go from 1 to 2, 0. KeepInConcept reads
        // positions from these numbers.
        ++m_aConceptPlaces.back();
        m_aConceptPlaces.push_back(0);
    }
    const tsTag& tag = Tag(sName);
    // The dialect attribute counts on the root alone, which is the element met while both stacks
    // are empty. It has to be read before KindOf is asked below, since KindOf depends on the flag.
    if (m_aFrameRoles.empty() && m_aConceptPlaces.empty() && tag.eKind == kTagTbx)
        for (size_t i = 0; i < attrs.GetLength(); ++i)
            if (TbxText(attrs.GetQName(i)) == L"dialect" && TbxText(attrs.GetValue(i)) == L"TBX-Min")
                m_bTBXMin = true;
    const uint8_t eKind = KindOf(tag);
    // The first tag name seen for a concept and for a language set is noted in its written form.
    // LoadMerge passes both names to the writer with the frame.
    if (m_bTBXMin && eKind == kTagTermEntry && m_sMinConceptName.empty())
        m_sMinConceptName = tag.sName;
    else if (m_bTBXMin && eKind == kTagLangSet && m_sMinLangSetName.empty())
        m_sMinLangSetName = tag.sName;
    // Another root holds no termbase where a TBX file holds it.
    if (m_aFrameRoles.empty() && m_aConceptPlaces.empty() && tag.eKind != kTagTbx && tag.eKind != kTagMartif)
    {
        const std::wstring sRefused =
            L"This file is not TBX: its root element is '" + tag.sName + L"', not 'martif' or 'tbx'.";
        AddLoadError(sRefused);
        tcXMLReader::Stop(sRefused);
    }
    // A concept opens a frame level as well: its own place list is started later, in
    // OnTermEntryStart, so the list is still empty here. endElement closes that level after the
    // last concept place is gone.
    if (m_aConceptPlaces.empty())
        OpenFrameLevel(tag.sName, eKind == kTagConceptEntry || eKind == kTagTermEntry);
    const bool bHeader = eKind == kTagTbxHeader || (eKind == kTagMartifHeader && !m_nSkipLangSet);
    // Header and back matter are kept as raw markup once the section exists. The rest of this
    // method is then bypassed until their end tag, and no nodes are made for them.
    if ((bHeader || (eKind == kTagBack && !m_nSkipLangSet)) && m_pCurrentlanguage)
    {
        // The depth starts at 1 for this element itself.
        m_nKeptDepth = 1;
        m_sKept.clear();
        m_sKeptPart = bHeader ? g_sFrameHeader : g_sFrameBackMatter;
        return KeptStartTag(qname && *qname ? qname : localname, attrs);
    }
    // These kinds are handled before the test for a skipped language set. A nested language set
    // has to be seen there, so that its end tag does not finish the skipping too early.
    switch (eKind)
    {
    case kTagTbx:
        return OnMartifStart(attrs);
    case kTagTbxHeader:
        return OnMartifHeaderStart(attrs);
    case kTagConceptEntry:
        return OnTermEntryStart(attrs);
    case kTagLangSet:
        return OnLangSetStart(attrs);
    default:
        break;
    }
    // Nothing else inside a skipped language set makes a node or touches the stack, and endElement
    // has the matching test.
    if (m_nSkipLangSet)
        return;
    switch (eKind)
    {
    case kTagTerm:
        return OnTermStart(attrs);
    // An ignored tag pushes nothing, so its children are attached to the enclosing node. Its end
    // tag accordingly pops nothing.
    case kTagIgnored:
        return;
    case kTagTermEntry:
        return OnTermEntryStart(attrs);
    case kTagMartif:
        return OnMartifStart(attrs);
    case kTagMartifHeader:
        return OnMartifHeaderStart(attrs);
    case kTagAuxInfo:
        return OnAuxInfoStart(attrs);
    case kTagNtig:
        return OnNtigStart(attrs);
    default:
        // A null result is pushed too. The end tag will pop one entry in any case, and children of
        // a null parent are dropped by CreateElementNode.
        m_CurrentParentStack.push_back(CreateElementNode(tag.sName, attrs, 0));
    }
}

void CTBXImporter::endElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname)
{
    StorePendingText();
    if (!localname || !*localname)
        return;
    const tXMLCh* sName = ElementName(uri, localname, qname);
    if (m_nKeptDepth)
    {
        std::wstring sName;
        XMLChToParsedString(qname && *qname ? qname : localname, sName);
        m_sKept += L"</" + sName + L">";
        // Only the end tag of the kept element itself brings the depth to 0; the tags inside it
        // have just been added to the text.
        if (--m_nKeptDepth == 0)
        {
            CloseFrameLevel();
            // A merged file's header and back matter are not the termbase's.
            if (m_bNewDocument)
            {
                // The part goes into the document's frame at once, under the key chosen at its
                // start tag. LoadMerge fetches this frame again after the parse and adds its own
                // records.
                tsInterchangeFrame frame = tGetInterchangeFrame(m_pDoc);
                frame.mapParts[m_sKeptPart] = m_sKept;
                tSetInterchangeFrame(m_pDoc, frame);
            }
            m_sKept.clear();
        }
        return;
    }
    // The concept's own end leaves the places empty: it is one of the body's.
    if (m_aConceptPlaces.empty())
        CloseFrameLevel();
    else
    {
        m_aConceptPlaces.pop_back();
        if (m_aConceptPlaces.empty())
            CloseFrameLevel();
    }
    const tsTag& tag = Tag(sName);
    const uint8_t eKind = KindOf(tag);
    switch (eKind)
    {
    case kTagLangSet:
        OnLangSetEnd();
        break;
    case kTagTbx:
        OnMartifEnd();
        break;
    case kTagTbxHeader:
        OnMartifHeaderEnd();
        break;
    case kTagConceptEntry:
        OnTermEntryEnd();
        break;
    default:
        // The dispatch mirrors startElement: what was left out there inside a skipped language set
        // must not pop anything here.
        if (m_nSkipLangSet)
            return;
        switch (eKind)
        {
        case kTagTerm:
            OnTermEnd();
            break;
        case kTagTermEntry:
            OnTermEntryEnd();
            break;
        case kTagIgnored:
            break;
        case kTagMartif:
            OnMartifEnd();
            break;
        case kTagMartifHeader:
            OnMartifHeaderEnd();
            break;
        case kTagAuxInfo:
            OnAuxInfoEnd();
            break;
        case kTagNtig:
            OnNtigEnd();
            break;
        default:
            // Unbalanced input may close more than was opened.
            if (!m_CurrentParentStack.empty())
            {
                tcNode* pNode = m_CurrentParentStack.back();
                m_CurrentParentStack.pop_back();
                // An element such as a note with two blanks and nothing else keeps those blanks as
                // its text. The child count is tested again, since the note no longer qualifies
                // once it holds any node.
                if (pNode && pNode == m_pBlankOnlyNode && pNode->GetNumChildren() == 0 &&
                    !HoldsElementsOnly(tag.sName))
                {
                    tcText* pText = static_cast<tcText*>(m_pDoc->AllocateTextNode());
                    pText->SetText(m_sBlankOnly.c_str());
                    pNode->AddChildLast(pText);
                }
                m_pBlankOnlyNode = nullptr;
                // The style is set after the pop, when the top of the stack is the parent whose
                // output order has to list this type.
                if (pNode)
                    CreateDefaultStyle(pNode->GetElement(), LastStackElement());
            }
        }
    }
    // The tail of mixed content (text after an element) belongs to the
    // enclosing element, a concept or language section too.
    tcNode* pTop = m_CurrentParentStack.empty() ? nullptr : m_CurrentParentStack.back();
    // In a note with a, an inner element holding b, and then c, the note becomes current again at
    // the inner end tag, so c is stored in the note. A null here makes characters() drop the text,
    // as for text straight in the section.
    m_pCurrentTextNode =
        pTop && pTop != m_pCurrentlanguage && (!pTop->IsKindOfClass(NODE_ENTRY) || pTop == m_pOpenTermEntry)
            ? pTop
            : nullptr;
}

tcElement* CTBXImporter::LastStackElement() const
{
    // An empty stack and a null placeholder on top are both answered with null, which callers take
    // as having no parent type.
    if (m_CurrentParentStack.empty() || !m_CurrentParentStack.back())
        return nullptr;
    return m_CurrentParentStack.back()->GetElement();
}

// ---------------------------------------------------------------------------
// Skeleton

void CTBXImporter::OnMartifStart(const tcXMLAttributes& attrs)
{
    if (!m_bNewDocument)
    {
        // A merge keeps the termbase's root, section, names and styles: the
        // concepts go into its first section.
        m_pDictionary = m_pDoc->GetDictionary();
        m_pCurrentlanguage = m_pDictionary ? m_pDictionary->GetLanguage(0) : nullptr;
        // The entry count at the start of a merge is the border between old and new: entries from
        // that index on belong to this load. Language adding, end-processing and a refusal all
        // rely on it, so no entry may be inserted before it during the load.
        if (!m_pCurrentlanguage)
            tcXMLReader::Stop(L"The document has no termbase structure");
        else
            m_uEntriesBefore = m_pCurrentlanguage->GetNumChildren();
        m_nState = 3;
        m_pCurrentTextNode = nullptr;
        m_pOpenTermEntry = nullptr;
        ++m_nStyleChanges;
        return;
    }
    tcDTD* pDTD = m_pDoc->GetDTD();
    m_Declarations.m_psDictionaryElement = std::make_unique<std::wstring>(L"Termbase");
    m_Declarations.m_psLanguageElement = std::make_unique<std::wstring>(L"Section");
    m_Declarations.m_psEntryElement = std::make_unique<std::wstring>(L"Entry");
    tcElement* pRoot = pDTD->GetElementByID(1);
    tcElement* pSection = pDTD->GetElementByID(2);
    tcElement* pEntry = pDTD->GetElementByID(4);
    // The lines below use all three types without another test, so they depend on Stop leaving the
    // method.
    if (!pRoot || !pSection || !pEntry)
        tcXMLReader::Stop(L"The document has no termbase structure");
    // The names given to these three types are the ones tTBXMergeRefusal compares.
    pRoot->SetName(L"Termbase");
    pSection->SetName(L"Section");
    // The header type is made in advance as an optional child of the section, and the relation is
    // added only where the schema does not have it yet.
    if (tcElement* pHeader = tAddElement(m_pDoc, L"martifHeader", true))
        if (!pSection->FindChildByID(pHeader->GetID()))
            pSection->AddChildElement(pHeader, CHILD_ZEROORONE, 0);
    pEntry->SetName(L"Entry");
    // characters() drops text whose node type lacks this flag, so without it any text standing
    // directly in a concept would be lost.
    pEntry->SetFlags(pEntry->GetFlags() | ELEMENTFLAG_PCDATA);
    // The headword is filled from the first term in endDocument. It is hidden because the language
    // nodes show that term already.
    tcAttribute* pSign = pEntry->FindAttributeByName(L"LemmaSign");
    for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i)
    {
        tcStyles* pSet = m_pDoc->GetStyleSet(i);
        // Each style set has its own output order. The entry's text content has to be listed there
        // as well as allowed in the schema.
        pSet->GetOrder()->AddElementOrderPCDATA(pEntry, true);
        tcStyleElement* pStyle = pSet->FindElementStyle(pEntry);
        if (!pStyle)
            continue;
        pStyle->sBeforeI = L"%n";
        pStyle->bParagraph = true;
        pStyle->fIndentNested = pStyle->fIndent = pStyle->fIndentL = pStyle->fIndentR = 0;
        pStyle->sFont = TbxDefaultFont();
        pStyle->sColourB = L"ffffff";
        pStyle->sColourF = L"000000";
        pStyle->fSize = 10;
        pStyle->nB = pStyle->nI = pStyle->nU = 0;
        pStyle->sBetween.clear();
    }
    if (pSign)
        TbxHideAttribute(m_pDoc, pEntry, L"LemmaSign");
    m_pDictionary = static_cast<tcDictionary*>(m_pDoc->AllocateElementByID(1, true, false));
    m_pDoc->SetupDefaultSorting();
    m_pDoc->SetDictionary(m_pDictionary);
    m_pDictionary->SetDoc(m_pDoc);
    // The root's language names the section. A root without xml:lang gives an empty name, and the
    // load goes on.
    std::wstring sLang;
    for (size_t i = 0; i < attrs.GetLength(); ++i)
        if (TbxText(attrs.GetQName(i)) == L"xml:lang")
            sLang = TbxText(attrs.GetValue(i));
    m_pCurrentlanguage = m_pDictionary->AddLanguage(wxString(sLang), 0);
    m_nState = 3;
    tcAttribute* pLang = tCreateAttribute(m_pDoc, pSection, L"xml:lang", ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
    if (m_pCurrentlanguage)
    {
        m_pCurrentlanguage->SetAttributeS(pLang, sLang.c_str());
        // The root's other attributes (type, style, namespaces) are the
        // file's too; saving writes them back on the root.
        CopyAttributes(m_pCurrentlanguage, attrs);
    }
    m_pCurrentTextNode = m_pCurrentlanguage;
    m_pOpenTermEntry = nullptr;
    ++m_nStyleChanges;
}

void CTBXImporter::OnMartifHeaderStart(const tcXMLAttributes& attrs)
{
    // Two nodes go on the stack, the section and then the header, and OnMartifHeaderEnd takes both
    // off again. A header that could not be made is still pushed, to keep the count.
    m_CurrentParentStack.push_back(m_pDoc->GetSection(0));
    // With ID 4 the node is allocated as an entry, which the cast below needs.
    tcNode* pHeader = CreateElementNode(L"martifHeader", attrs, 4);
    m_CurrentParentStack.push_back(pHeader);
    if (pHeader)
        static_cast<tcEntry*>(pHeader)->SetLemmaSign(L"_MARTIF HEADER_");
}

void CTBXImporter::OnMartifHeaderEnd()
{
    // The header leaves the stack first, so that the section is the parent when the style is made.
    // The section itself is taken off at the end of the method.
    if (!m_CurrentParentStack.empty())
        m_CurrentParentStack.pop_back();
    tcElement* pEntry = m_pDoc->GetDTD()->GetElementByID(4);
    CreateDefaultStyle(pEntry, LastStackElement());
    for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i)
        if (tcStyleElement* p = m_pDoc->GetStyleSet(i)->FindElementStyle(pEntry))
        {
            p->sFont = TbxDefaultFont();
            p->fSize = 10;
            p->sColourF = L"000000";
            p->sColourB = L"ffffff";
            p->sBetween.clear();
        }
    ++m_nStyleChanges;
    if (!m_CurrentParentStack.empty())
        m_CurrentParentStack.pop_back();
}

void CTBXImporter::OnTermEntryStart(const tcXMLAttributes& attrs)
{
    // A concept that comes before the root's section has nowhere to go. A null is pushed in its
    // place, its content is dropped below it, and its end tag finds an entry to pop.
    if (!m_pCurrentlanguage)
    {
        m_sBodyPending.clear();
        return m_CurrentParentStack.push_back(nullptr);
    }
    // Normally the concept before was finished by its end tag and this does nothing. After
    // unbalanced input it settles that concept before its pointers are replaced.
    FinishConceptText();
    if (!m_pEntryElement)
        m_pEntryElement = m_pDoc->GetDTD()->GetElementByID(4);
    tcNode* pEntry = m_pEntryElement ? m_pDoc->AllocateElement(m_pEntryElement, true, false) : nullptr;
    if (pEntry)
    {
        m_pCurrentlanguage->AddChildLast(pEntry);
        ++m_nTermEntries;
        // The entry's id and other attributes.
        CopyAttributes(pEntry, attrs);
    }
    m_pOpenTermEntry = pEntry;
    m_pCurrentTextNode = pEntry;
    // While this flag is set, blanks are held and term places are marked for the concept;
    // FinishConceptText clears it.
    m_bConceptTextOpen = pEntry != nullptr;
    m_CurrentParentStack.push_back(pEntry);
    // One level without children: the concept itself. From here until its end tag, places are
    // counted inside the concept.
    m_aConceptPlaces.assign(1, 0);
    // Language sets are compared within one concept, so the list starts empty for each.
    m_setConceptLanguages.clear();
    // Every concept is read, whatever languages are selected, so the markup
    // before it keeps its place; without an entry it has none and is dropped.
    if (pEntry)
        KeepBeforeConcept(std::to_wstring(pEntry->GetID()).c_str());
    m_sBodyPending.clear();
}

void CTBXImporter::OpenFrameLevel(const std::wstring& sName, bool bConcept)
{
    // A level's role follows from its parent's role and its own name, so an element called text or
    // body elsewhere in the file gets no role of that kind.
    const uint8_t eParent = m_aFrameRoles.empty() ? static_cast<uint8_t>(kFrameNone) : m_aFrameRoles.back();
    if (!m_aFramePlaces.empty())
        ++m_aFramePlaces.back();
    // Markup before anything but a concept in the body has no place the
    // writer writes.
    if (eParent == kFrameBody && !bConcept)
        m_sBodyPending.clear();
    const size_t nColon = sName.find(L':');
    const std::wstring sLocal = nColon == std::wstring::npos ? sName : sName.substr(nColon + 1);
    // The path is root, text, body; in TBX-Min the body stands directly under the root. Markup
    // inside an element of any other role is dropped by KeepInFrame.
    uint8_t eRole = kFrameOther;
    if (m_aFrameRoles.empty())
        eRole = kFrameRoot;
    else if (eParent == kFrameRoot && sLocal == L"text")
        eRole = kFrameText;
    else if ((eParent == kFrameText || (eParent == kFrameRoot && m_bTBXMin)) && sLocal == L"body")
        eRole = kFrameBody;
    m_aFramePlaces.push_back(0);
    m_aFrameRoles.push_back(eRole);
}

void CTBXImporter::CloseFrameLevel()
{
    if (m_aFramePlaces.empty())
        return;
    // What is still pending at the end of the body stands after the last concept. A dash takes the
    // place of the entry ID.
    if (m_aFrameRoles.back() == kFrameBody)
        KeepBeforeConcept(L"-");
    m_aFramePlaces.pop_back();
    m_aFrameRoles.pop_back();
}

void CTBXImporter::OnTermEntryEnd()
{
    StorePendingText();
    // The concept is finished only when it is on top of the stack. If input is unbalanced, the
    // next concept's start or endDocument does it instead.
    tcNode* pEntry = m_CurrentParentStack.empty() ? nullptr : m_CurrentParentStack.back();
    if (pEntry && pEntry == m_pOpenTermEntry)
        FinishConceptText();
    if (!m_CurrentParentStack.empty())
        m_CurrentParentStack.pop_back();
}

void CTBXImporter::OnAuxInfoStart(const tcXMLAttributes& attrs)
{
    static const std::wstring s_sAuxInfo = L"auxInfo";
    m_CurrentParentStack.push_back(CreateElementNode(s_sAuxInfo, attrs, 0));
}

void CTBXImporter::OnAuxInfoEnd()
{
    if (!m_CurrentParentStack.empty())
        m_CurrentParentStack.pop_back();
}

// Makes a node under the top of the stack and extends the schema as needed, so that a data
// category not declared anywhere still loads. An ID of 0 takes the type by name; any other ID
// allocates by that fixed type ID.
tcNode* CTBXImporter::CreateElementNode(const std::wstring& sName, const tcXMLAttributes& attrs, unsigned nID)
{
    // A null on top stands for an element that could not be placed. Answering null again drops its
    // whole subtree while the stack stays in step with the tags.
    if (m_CurrentParentStack.empty() || !m_CurrentParentStack.back())
        return nullptr;
    tcNode* pParent = m_CurrentParentStack.back();
    tcDTD* pDTD = m_pDoc->GetDTD();
    tcElement* pElement = pDTD->FindElementByName(sName.c_str());
    if (!pElement)
    {
        // A name not met before becomes a new element type that may hold text. The raised counter
        // tells CreateDefaultStyle that its earlier results may be outdated.
        pElement = nID ? pDTD->GetElementByID(nID) : tAddElement(m_pDoc, sName.c_str(), true);
        ++m_nStyleChanges;
        if (!pElement)
            return nullptr;
        tEnsureElementAllowsPCDATA(m_pDoc, pElement);
    }
    tcNode* pNode = nullptr;
    if (nID)
    {
        pNode = m_pDoc->AllocateElementByID(nID, true, false);
        if (!pNode)
            return nullptr;
        pParent->AddChildLast(pNode);
    }
    else
    {
        // In file order: the order of data categories is the file's data,
        // and the relations met first need not be the order of every entry.
        pNode = m_pDoc->AllocateElement(pElement, true, false);
        if (!pNode)
            return nullptr;
        pParent->AddChildLast(pNode);
    }
    // The parent type must allow the child. The relation is added when first met, as zero or more,
    // so that repeated children are valid too.
    if (tcElement* pParentType = pParent->GetElement())
        if (!pParentType->FindChildByID(pElement->GetID()))
        {
            pParentType->AddChildElement(pElement, CHILD_ZEROORMORE, 0);
            ++m_nStyleChanges;
        }
    CopyAttributes(pNode, attrs);
    // Text that follows the start tag now belongs to this node, until another tag changes it.
    m_pCurrentTextNode = pNode;
    return pNode;
}

// Copies the file's attributes to a node and adds missing ones to the node's element type. It
// serves concepts, language terms and the section alike, and a node without an element type is
// left alone.
void CTBXImporter::CopyAttributes(tcNode* pNode, const tcXMLAttributes& attrs)
{
    if (!pNode || !pNode->GetElement())
        return;
    tcElement* pElement = pNode->GetElement();
    static const std::wstring s_sCDATA = L"CDATA";
    // The buffers are members, so their capacity is reused from one attribute to the next.
    // m_sAttrValue is overwritten here, which matters to callers that still need it.
    std::wstring& sName = m_sAttrName;
    std::wstring& sType = m_sAttrType;
    for (size_t i = 0; i < attrs.GetLength(); ++i)
    {
        XMLChToString(attrs.GetQName(i), sName);
        if (sName.empty())
            XMLChToString(attrs.GetLocalName(i), sName);
        if (sName.empty())
            continue;
        teType eType = ATTR_CDATA;
        XMLChToString(attrs.GetType(i), sType);
        // The table knows three types. Others that a DTD may declare, such as ID or NMTOKEN, and
        // attributes without a type are stored as CDATA.
        auto it = TbxDataTypes().find(sType.empty() ? s_sCDATA : sType);
        if (it != TbxDataTypes().end())
            eType = it->second;
        tcAttribute* pAttr = pElement->FindAttributeByName(sName.c_str());
        if (!pAttr)
        {
            // ID 0: the schema's own attribute counter, never a node ID,
            // which could repeat a fixed attribute ID.
            pAttr = tCreateAttribute(m_pDoc, pElement, sName.c_str(), ATTRDEF_IMPLIED, eType, false, 0);
            ++m_nStyleChanges;
            if (!pAttr)
                continue;
            // A new attribute needs an item in the output order of each style set:
            // TbxHideAttribute and the sorting of type in OnMartifEnd look it up there.
            for (int k = 0; k < m_pDoc->GetNumStyleSets(); ++k)
                if (tcOrder* pOrder = m_pDoc->GetOrderByIndex(k))
                    pOrder->AddElementOrderAttribute(pElement, pAttr, true);
        }
        XMLChToParsedString(attrs.GetValue(i), m_sAttrValue);
        // An empty value would look like an attribute that was not given. It is noted as a pair of
        // IDs for this importer's own Save and as a text line, such as 57 id, for the document.
        if (m_sAttrValue.empty())
        {
            m_EmptyAttributes.insert({pNode->GetID(), pAttr->GetID()});
            m_sEmptyAttributes += std::to_wstring(pNode->GetID()) + L" " + sName + L"\n";
        }
        // As with text, the parser has already resolved the references in the value, so an
        // ampersand found here is a plain character.
        tKeepParsedAmpersands(m_pDoc, m_sAttrValue);
        pNode->SetAttributeDisplayByString(pAttr, m_sAttrValue.c_str(), true, L",");
    }
}

// Prepares the display of an element type under a given parent type: the child is listed in the
// parent's order, its attributes are followed by a blank and the element by a line break mark.
void CTBXImporter::CreateDefaultStyle(tcElement* pElement, tcElement* pParent)
{
    if (!pElement || m_pDoc->GetNumStyleSets() == 0)
        return;
    // The map remembers the change counter of the last run for each pair of types, with UINT64_MAX
    // for a pair not yet done. A thousand notes under one parent therefore cost one run, unless a
    // type or style changed in between. Code that changes the schema during a load must raise
    // m_nStyleChanges.
    uint64_t& nDone = m_mapStyledPairs.try_emplace({pElement, pParent}, UINT64_MAX).first->second;
    if (nDone == m_nStyleChanges)
        return;
    nDone = m_nStyleChanges;
    if (pElement->FindAttributeByName(L"id"))
        TbxHideAttribute(m_pDoc, pElement, L"id");
    // Types directly under the section, and those without a parent, get no more than the hidden
    // id; their other styles are set where they are made.
    tcNode* pFirst = m_pDoc->GetSection(0);
    tcElement* pSectionType = pFirst ? pFirst->GetElement() : nullptr;
    if (!pParent || pParent == pSectionType)
        return;
    for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i)
    {
        tcStyles* pSet = m_pDoc->GetStyleSet(i);
        tcElementOrderItems* pItems = pSet->GetOrder()->GetOrderElement(pParent);
        // A child type missing from the parent's output order is added, as visible, but one
        // already listed keeps its position.
        if (pItems && pItems->FindIndexElement(pElement->GetID()) < 0)
            pSet->GetOrder()->AddElementOrderChild(pParent, pElement, true);
        for (unsigned k = 0; k < pSet->GetNumStyles(); ++k)
        {
            tcStyle* p = pSet->GetStyle(k);
            if (p->GetType() == STYLE_ATTRIBUTE && static_cast<tcStyleAttribute*>(p)->pElement == pElement)
                p->sAfterI = L" ";
        }
        if (tcStyleElement* p = pSet->FindElementStyle(pElement))
        {
            p->sAfterI = L"%n";
            p->sBetween = L" ";
        }
    }
}

// Writes a start tag into the kept markup, with its name as written and its values escaped anew,
// since the parser delivered them decoded. An empty element comes back as a start tag and an end
// tag.
void CTBXImporter::KeptStartTag(const tXMLCh* qname, const tcXMLAttributes& attrs)
{
    std::wstring s;
    XMLChToParsedString(qname, s);
    m_sKept += L"<" + s;
    for (size_t i = 0; i < attrs.GetLength(); ++i)
    {
        XMLChToParsedString(attrs.GetQName(i), s);
        m_sKept += L" " + s + L"=\"";
        XMLChToParsedString(attrs.GetValue(i), s);
        TbxAppendEscaped(s, true, m_sKept);
        m_sKept += L"\"";
    }
    m_sKept += L">";
}

void CTBXImporter::characters(const tXMLCh* chars, size_t length)
{
    if (m_nKeptDepth)
    {
        std::wstring s;
        TbxAppendUTF16(chars, length, s);
        TbxAppendEscaped(s, false, m_sKept);
        return;
    }
    size_t n = 0;
    // A zero character inside the piece ends it; what follows would not be part of a
    // zero-terminated text.
    while (n < length && chars[n])
        ++n;
    bool bBlank = true;
    for (size_t i = 0; i < n && bBlank; ++i)
        bBlank = chars[i] == u' ' || chars[i] == u'\t' || chars[i] == u'\n' || chars[i] == u'\r';
    // Text is dropped inside a skipped language set, where no node is current, and where the
    // node's type holds no text.
    if (!n || m_nSkipLangSet || !m_pCurrentTextNode || !m_pCurrentTextNode->GetElement() ||
        !(m_pCurrentTextNode->GetElement()->GetFlags() & ELEMENTFLAG_PCDATA))
        return;
    // Blank text in a section is indentation unless the section holds text.
    const bool bTermText = m_bInTerm && m_pCurrentTextNode == m_pOpenTermNode;
    // Whether blanks in a section matter is known only once real text turns up there. Until then
    // they are held with their position, and they are put into the tree if the section proves to
    // hold text.
    if (bBlank && !bTermText && m_pPendingTextNode != m_pCurrentTextNode && IsSectionNode(m_pCurrentTextNode) &&
        !m_setTextSections.count(m_pCurrentTextNode))
        return HoldBlank(m_pCurrentTextNode, chars, n);
    // Blank text is indentation, except between the pieces of mixed content
    // (an element already holding text), where it is part of the text.
    if (bBlank && (bTermText || (m_pPendingTextNode != m_pCurrentTextNode && !HasTextChild(m_pCurrentTextNode))))
    {
        // The blanks are remembered in case the element ends without anything else in it. The open
        // term node is excluded, since it is a language section.
        if (m_pCurrentTextNode != m_pOpenTermNode && m_pCurrentTextNode->GetNumChildren() == 0)
        {
            // Several pieces for the same node are joined, while a change of node starts over.
            if (m_pBlankOnlyNode != m_pCurrentTextNode)
                m_sBlankOnly.clear();
            m_pBlankOnlyNode = m_pCurrentTextNode;
            TbxAppendUTF16(chars, n, m_sBlankOnly);
        }
        return;
    }
    // Real text has arrived, so the element no longer counts as blank.
    m_pBlankOnlyNode = nullptr;
    std::wstring& s = m_sText;
    s.clear();
    TbxAppendUTF16(chars, n, s);
    // With the option on, a line break becomes the two characters %n, so a text of a, break, b is
    // stored as a%nb.
    if (m_bReplaceNewlines)
    {
        std::wstring r;
        for (wchar_t c : s)
            if (c == L'\n')
                r += L"%n";
            else
                r += c;
        s.swap(r);
    }
    // The parser hands text over in pieces (one per entity, per buffer);
    // they are joined here and stored once, so a long text costs its
    // length, not its square.
    if (m_pPendingTextNode != m_pCurrentTextNode)
        StorePendingText();
    m_pPendingTextNode = m_pCurrentTextNode;
    m_sPendingText += s;
}

// Puts the gathered text into the tree. Both tag callbacks call it first, and so does the end of a
// concept and of the document, so no text is stored under a node that opened later.
void CTBXImporter::StorePendingText()
{
    tcNode* pNode = m_pPendingTextNode;
    // The pending node is cleared before the tests, so that each way out leaves nothing pending.
    m_pPendingTextNode = nullptr;
    if (!pNode || m_sPendingText.empty())
    {
        m_sPendingText.clear();
        return;
    }
    // The parser decoded the file's references once: an "&" it handed over
    // is a character, also where "#10;" or an entity name follows it.
    tKeepParsedAmpersands(m_pDoc, m_sPendingText);
    const bool bTermText = m_bInTerm && pNode == m_pOpenTermNode;
    // The first real text in a section marks it as one that holds text and brings its held blanks
    // into the tree. This happens before the text is added, because the held positions count the
    // children present up to now.
    if (!bTermText && IsSectionNode(pNode) &&
        m_sPendingText.find_first_not_of(L" \t\r\n") != std::wstring::npos &&
        m_setTextSections.insert(pNode).second)
        ReleaseHeldBlanks(pNode);
    const unsigned nChildren = pNode->GetNumChildren();
    // Text that directly follows a text node is appended to it, so neighbouring text makes one
    // node. The exception below is the first text of a term, recognised by the child count noted
    // when the term started.
    tcNode* pLast = nChildren ? pNode->GetChild(static_cast<int>(nChildren - 1)) : nullptr;
    // A term's text is its own, not the end of the text before it.
    if (pLast && pLast->GetClassType() == NODE_TEXTNODE && !(bTermText && nChildren == m_nTermTextAt))
    {
        tcText* pText = static_cast<tcText*>(pLast);
        pText->SetText((pText->GetTextStr() + m_sPendingText).c_str());
    }
    else
    {
        tcText* pText = static_cast<tcText*>(m_pDoc->AllocateTextNode());
        pText->SetText(m_sPendingText.c_str());
        pNode->AddChildLast(pText);
    }
    m_sPendingText.clear();
}

bool CTBXImporter::HasTextChild(tcNode* pNode)
{
    for (tcNode* p : pNode->GetChildren())
        if (p && p->GetClassType() == NODE_TEXTNODE)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Languages and terms

tcElement* CTBXImporter::MakeLanguageElement(const std::wstring& sName, const std::wstring& sCode)
{
    // The type's name and the language code are separate: they are the same unless another type
    // already has the code as its name, and then LanguageElement passes a substitute name.
    tcElement* pLang = tAddElement(m_pDoc, sName.c_str(), false);
    ++m_nStyleChanges;
    if (!pLang)
        return nullptr;
    pLang->SetFlags(pLang->GetFlags() | ELEMENTFLAG_PCDATA);
    // Later language sets with this code find the type here and skip the rest.
    m_LanguageElements[sCode] = pLang;
    tcAttribute* pTerm = tCreateAttribute(m_pDoc, pLang, L"Term", ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
    // The writing direction is set on the Term attribute, so it applies to all terms of the
    // language.
    if (pTerm && tIsRightToLeftLanguage(sCode))
        pTerm->SetFlags(pTerm->GetFlags() | ATTRFLAG_RTL);
    tcAttribute* pLangAttr = tCreateAttribute(m_pDoc, pLang, L"xml:lang", ATTRDEF_FIXED, ATTR_CDATA, false, 0);
    if (pLangAttr)
    {
        // The code is the attribute's fixed default, so it belongs to the type and need not be set
        // on each node.
        pLangAttr->SetDefault(sCode.c_str());
        // The attribute was made with its plain style: it is restyled in
        // place, since a set holds one style per attribute.
        for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i)
        {
            tcStyles* pSet = m_pDoc->GetStyleSet(i);
            tcStyleAttribute* p = pSet->FindAttributeStyle(pLang, pLangAttr);
            if (!p)
            {
                p = new tcStyleAttribute();
                p->pElement = pLang;
                p->pAttribute = pLangAttr;
                pSet->AddStyle(p);
            }
            // Only the general style part is reset to its defaults. The links to the element and
            // attribute lie outside it and stay as they were.
            static_cast<tcStyle&>(*p) = tcStyle();
            p->fSize = 7;
            p->sBeforeI = L"[";
            p->sAfterI = L"]";
        }
        TbxHideAttribute(m_pDoc, pLang, L"xml:lang");
    }
    tcSpecialType* pSpecial = m_pDoc->FindSpecial(SPECIAL_TERM_TERM, true);
    const size_t nPairs = pSpecial ? pSpecial->aDesc.size() : 0;
    // The count is taken before this language is added: the first language gets 963c3c, the third
    // AD9410, and the tenth and all later ones 21004A.
    const wchar_t* sColour = s_aPalette[std::min<size_t>(nPairs, 9)];
    if (pSpecial && pTerm)
    {
        // Registering the pair of element and Term attribute marks the type as a term type.
        // LanguageElement checks this list before it reuses an existing type for a code.
        pSpecial->aDesc.push_back(tcAttributeDesc(pLang->GetID(), pTerm->GetID()));
        m_pDoc->UpdateSpecialsBlock();
    }
    tcElement* pParent = LastStackElement();
    for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i)
    {
        tcStyles* pSet = m_pDoc->GetStyleSet(i);
        pSet->GetOrder()->AddElementOrderPCDATA(pLang, true);
        // The parent is whatever is open now, normally the concept. Without one the type is made
        // all the same, but no order or schema relation is added.
        if (pParent)
        {
            tcElementOrderItems* pItems = pSet->GetOrder()->GetOrderElement(pParent);
            if (pItems && pItems->FindIndexElement(pLang->GetID()) < 0)
                pSet->GetOrder()->AddElementOrderChild(pParent, pLang, true);
        }
        if (tcStyleElement* p = pSet->FindElementStyle(pLang))
        {
            p->bParagraph = true;
            p->fIndent = -10;
            p->fIndentL = 10;
            p->sFont = TbxDefaultFont();
            p->sColourB = L"FFFFFF";
            p->sColourF = sColour;
            p->fSize = 10;
            p->nB = p->nI = p->nU = 0;
            p->sBetween.clear();
        }
        if (pTerm)
        {
            tcStyleAttribute* p = pSet->FindAttributeStyle(pLang, pTerm);
            if (!p)
            {
                p = new tcStyleAttribute();
                p->pElement = pLang;
                p->pAttribute = pTerm;
                pSet->AddStyle(p);
            }
            p->sAfterI = L"%n";
            p->fSize = 15;
            p->nB = 1;
        }
    }
    // The concept type must allow the new language as a child, once per concept or several times.
    if (pParent && !pParent->FindChildByID(pLang->GetID()))
        pParent->AddChildElement(pLang, CHILD_ZEROORMORE, 0);
    ++m_nStyleChanges;
    return pLang;
}

// Finds or adds the language in a termbase that has its own language list. A null result has two
// meanings: with bRefused false the caller goes on to make a type itself, and with bRefused true
// the language's terms are to be left out.
tcElement* CTBXImporter::TermbaseLanguage(const std::wstring& sCode, bool& bRefused)
{
    bRefused = false;
    tcSpecialType* pLanguages = m_bNewDocument ? nullptr : m_pDoc->FindSpecial(SPECIAL_TERM_LANGUAGE, false);
    if (!pLanguages || pLanguages->aDesc.empty())
        return nullptr;
    // A code that was refused once is refused again without another attempt, so its message
    // appears a single time however many concepts use it.
    if (m_setRefusedCodes.count(sCode))
    {
        bRefused = true;
        return nullptr;
    }
    const tsServiceHooks& hooks = tServiceHooks();
    tcElement* pLang = tCallHook("FindTermbaseLanguage", hooks.fFindTermbaseLanguage, m_pDoc, sCode);
    if (!pLang)
    {
        // The language database supplies a readable name. A code it does not know, or a missing
        // database, makes the code serve as the name.
        std::wstring sName = g_pLanguageDatabase ? g_pLanguageDatabase->GetDefaultLanguageNameFromCode(sCode) : L"";
        if (sName.empty())
            sName = sCode;
        // The adding reports only success or failure, so the new type is looked up a second time.
        // If that finds nothing, the language counts as refused.
        if (tCallHook("AddTermbaseLanguage", hooks.fAddTermbaseLanguage, m_pDoc, sName, sCode))
            pLang = tCallHook("FindTermbaseLanguage", hooks.fFindTermbaseLanguage, m_pDoc, sCode);
        if (!pLang)
        {
            m_setRefusedCodes.insert(sCode);
            bRefused = true;
            AddLoadError(tStrFormat(L"The termbase has no language with the code '%s', and the language %s could not "
                                    L"be added to it (the right to change its languages is needed, and no other "
                                    L"element type may have that name); the file's terms in it were left out.",
                                    sCode.c_str(), sName.c_str()));
            return nullptr;
        }
        vkLog(L"TBX-IMPORT: the language %s (%s) was added to the termbase", sName.c_str(), sCode.c_str());
        // Adding it gave every entry an empty node of it, the entries of
        // this merge too: those take the file's language sets instead.
        if (m_pCurrentlanguage)
            for (unsigned e = m_uEntriesBefore; e < m_pCurrentlanguage->GetNumChildren(); ++e)
            {
                tcNode* pEntry = m_pCurrentlanguage->GetChild(static_cast<int>(e));
                // The loop runs from the last child to the first, because removing a child shifts
                // those after it.
                for (int c = static_cast<int>(pEntry->GetNumChildren()) - 1; c >= 0; --c)
                {
                    tcNode* pChild = pEntry->GetChild(c);
                    if (pChild && pChild->GetElement() == pLang)
                    {
                        pEntry->RemoveChild(pChild);
                        m_pDoc->DeleteTreeFromMem(pChild);
                    }
                }
            }
    }
    // The language sets hold texts beside their terms, as in a termbase
    // the file makes.
    pLang->SetFlags(pLang->GetFlags() | ELEMENTFLAG_PCDATA);
    m_LanguageElements[sCode] = pLang;
    return pLang;
}

tcElement* CTBXImporter::LanguageElement(const std::wstring& sCode)
{
    // The sources are asked in a fixed order: types already used in this load, then the termbase's
    // own languages, then types whose name is the code. The first hit is kept for the next call.
    auto it = m_LanguageElements.find(sCode);
    if (it != m_LanguageElements.end())
        return it->second;
    bool bRefused = false;
    if (tcElement* pLang = TermbaseLanguage(sCode, bRefused))
        return pLang;
    if (bRefused)
        return nullptr;
    tcDTD* pDTD = m_pDoc->GetDTD();
    // A code with no type of that name is the plain case for a new document: the type is named
    // after the code.
    tcElement* pExisting = pDTD->FindElementByName(sCode.c_str());
    if (!pExisting)
        return MakeLanguageElement(sCode, sCode);
    // Only a term type of an earlier import may take the language's terms;
    // any other type of that name (Entry, note, ...) keeps its own role.
    if (tcSpecialType* p = m_pDoc->FindSpecial(SPECIAL_TERM_TERM, false))
        for (const tcAttributeDesc& d : p->aDesc)
            if (d.idElement == pExisting->GetID())
            {
                m_LanguageElements[sCode] = pExisting;
                return pExisting;
            }
    // If note were a language code, the first try would be lang_note, then lang_note_2,
    // lang_note_3 and so on until a name is free.
    std::wstring sName = L"lang_" + sCode;
    for (int n = 2; pDTD->FindElementByName(sName.c_str()); ++n)
        sName = L"lang_" + sCode + L"_" + std::to_wstring(n);
    AddLoadError(tStrFormat(L"The language code '%s' is the name of another element type; its terms use the element "
                            L"type '%s'.",
                            sCode.c_str(), sName.c_str()));
    return MakeLanguageElement(sName, sCode);
}

void CTBXImporter::OnLangSetStart(const tcXMLAttributes& attrs)
{
    // Inside a skipped language set only the nesting is counted, and no language is looked up.
    if (m_nSkipLangSet)
    {
        ++m_nSkipLangSet;
        return;
    }
    // Older martif files name the language with lang; xml:lang wins where
    // both stand.
    const tXMLCh* sLangValue = nullptr;
    bool bOlderLang = false;
    for (size_t i = 0; i < attrs.GetLength(); ++i)
    {
        const tXMLCh* sQName = attrs.GetQName(i);
        if (!sQName)
            continue;
        const std::u16string_view sName(sQName);
        if (sName == u"xml:lang")
        {
            sLangValue = attrs.GetValue(i);
            bOlderLang = false;
            break;
        }
        // The plain lang attribute is taken only while nothing else was found, and the loop goes
        // on, since xml:lang may still follow.
        if (sName == u"lang" && !sLangValue)
        {
            sLangValue = attrs.GetValue(i);
            bOlderLang = true;
        }
    }
    // Each language set names its own language: none is taken over from
    // the one before.
    m_pCurrentLanguageElement = nullptr;
    if (sLangValue)
    {
        // The code is read into m_sAttrValue itself, not into a copy. It is looked up again below,
        // so nothing in between may call CopyAttributes, which overwrites it.
        std::wstring& sCode = m_sAttrValue;
        XMLChToParsedString(sLangValue, sCode);
        // A language that was not selected is passed over without a message and is not counted as
        // refused, so a file with no selected language is not taken for one without language
        // codes.
        if (!m_bLoadAllLanguages && !m_SelectedLanguages.count(sCode))
        {
            ++m_nSkipLangSet;
            return;
        }
        m_pCurrentLanguageElement = LanguageElement(sCode);
    }
    tcNode* pParent = m_CurrentParentStack.empty() ? nullptr : m_CurrentParentStack.back();
    if (!m_pCurrentLanguageElement && sLangValue && m_setRefusedCodes.count(m_sAttrValue))
    {
        // Its reason was said with the first of its language.
        ++m_nSkipLangSet;
        ++m_nLangSetsRefused;
        return;
    }
    // Here the set names no language or stands where no parent node is open. It is skipped with a
    // message and counted, since LoadMerge refuses a file in which all sets failed.
    if (!m_pCurrentLanguageElement || !pParent)
    {
        AddLoadError(L"A language set without a language (xml:lang or lang) or outside an entry was skipped.");
        ++m_nSkipLangSet;
        ++m_nLangSetsRefused;
        return;
    }
    // The node made below is ready for the first term of this set; OnTermStart uses it and clears
    // the flag, and further terms get nodes of their own.
    m_bLangSetNodeUnused = true;
    // The count shown during loading rises here, once for each language set that is taken.
    ++m_nTermsLoaded;
    ++m_nLangSetsRead;
    tcNode* pNode = m_pDoc->AllocateElement(m_pCurrentLanguageElement, true, false);
    // Looked up in what the concept read so far, not among the parent's
    // children: a concept of many sets would cost the square of their count.
    const uint64_t nKey = (static_cast<uint64_t>(pParent->GetID()) << 32) | m_pCurrentLanguageElement->GetID();
    // The key has the parent's ID in the upper 32 bits and the language type's ID in the lower:
    // parent 5 and type 9 give 5 * 4294967296 + 9. A second set of the same language under one
    // parent fails to insert, and its node ID is noted for the writer.
    if (!m_setConceptLanguages.insert(nKey).second)
        m_sSeparateLangSets += std::to_wstring(pNode->GetID()) + L" ";
    if (bOlderLang)
        m_sOlderLangSets += std::to_wstring(pNode->GetID()) + L" ";
    pParent->AddChildLast(pNode);
    // The language node doubles as the term node, so data categories in the set become its
    // children.
    m_pOpenTermNode = pNode;
    m_pCurrentTextNode = pNode;
    m_CurrentParentStack.push_back(pNode);
}

void CTBXImporter::OnLangSetEnd()
{
    if (m_nSkipLangSet)
    {
        // A langSet nested in a skipped one closes only itself.
        --m_nSkipLangSet;
        return;
    }
    if (!m_CurrentParentStack.empty())
        m_CurrentParentStack.pop_back();
}

void CTBXImporter::OnNtigStart(const tcXMLAttributes& attrs)
{
    static const std::wstring s_sNtig = L"ntig";
    m_CurrentParentStack.push_back(CreateElementNode(s_sNtig, attrs, 0));
}

void CTBXImporter::OnNtigEnd()
{
    if (m_CurrentParentStack.empty())
        return;
    // The node is popped before the style is made, so the top of the stack is its parent, as for
    // generic elements.
    tcNode* pNode = m_CurrentParentStack.back();
    m_CurrentParentStack.pop_back();
    if (pNode)
        CreateDefaultStyle(pNode->GetElement(), LastStackElement());
}

// Finds the node that takes the term. The first term of a language set uses the node of the set, a
// further one gets a new node through SplitTermNode, and without any open term node one is made
// directly under the concept.
void CTBXImporter::OnTermStart(const tcXMLAttributes& attrs)
{
    m_bTermOpenedNode = false;
    if (!m_pOpenTermNode)
    {
        if (!m_pCurrentLanguageElement || !m_pOpenTermEntry)
        {
            AddLoadError(L"ERROR: Encountered a 'term' element under unknown parent. Please send a copy or a sample "
                         L"of the data to the program's support for assistance.");
            // The rest of the file stays unread: damage, not a stop that
            // keeps what was read.
            m_bFatalError = true;
            tcXMLReader::Stop(L"Unknown term element parent. (Please send a copy or a sample of the data to the "
                              L"program's support for assistance.)");
        }
        tcNode* pNode = m_pDoc->AllocateElement(m_pCurrentLanguageElement, true, false);
        m_pOpenTermEntry->AddChildOrdered(pNode);
        m_pOpenTermNode = pNode;
        m_CurrentParentStack.push_back(pNode);
        // OnTermEnd pops the node only if it was pushed here; a language set's node is popped by
        // the set's own end tag.
        m_bTermOpenedNode = true;
    }
    else if (m_bLangSetNodeUnused)
        m_bLangSetNodeUnused = false;
    else
        SplitTermNode();
    // The term element gets no node of its own, so its attributes are stored on the language node.
    CopyAttributes(m_pOpenTermNode, attrs);
    if (m_pOpenTermNode->GetElement()->FindAttributeByName(L"id"))
        TbxHideAttribute(m_pDoc, m_pOpenTermNode->GetElement(), L"id");
    m_pCurrentTextNode = m_pOpenTermNode;
    m_bInTerm = true;
    // The mark of the term's place in its term section (or in its language
    // section, for a term standing there).
    tcNode* pGroup = m_CurrentParentStack.empty() ? nullptr : m_CurrentParentStack.back();
    // An empty placeholder node is put where the term stands among its neighbours.
    // FinishConceptText turns its position into a number and removes it, so later insertions
    // before it are still counted correctly.
    if (m_bConceptTextOpen && pGroup && pGroup != m_pOpenTermEntry && IsSectionNode(pGroup))
        if (tcNode* pMark = TakeTermMark())
        {
            pGroup->AddChildLast(pMark);
            m_aTermMarks.emplace_back(pGroup, pMark);
        }
    // A text child at this index will be the term's own. The number must be taken after the mark
    // was added, since the mark may be a child of the same node.
    m_nTermTextAt = m_pOpenTermNode->GetNumChildren();
    m_pOpenTermSection = OutermostTermSection();
}

tcNode* CTBXImporter::OutermostTermSection() const
{
    // As the split finds its group node: the outermost on the stack.
    for (tcNode* p : m_CurrentParentStack)
        if (p && p->GetElement())
        {
            const wchar_t* s = p->GetElement()->GetName();
            const std::wstring sName = s ? s : L"";
            if (sName == L"ntig" || sName == L"termSec" || sName == L"tig")
                return p;
        }
    return nullptr;
}

// Gives a further term in a language set a language node of its own. With concept, L1 and a second
// tig open, L1 keeps its first tig, a new node L2 is added to the concept, and the second tig
// moves under L2; the stack then reads concept, L2, tig.
void CTBXImporter::SplitTermNode()
{
    // Without the concept on the stack there is nothing to attach a new node to, and the term goes
    // to the node already open.
    if (!m_pOpenTermEntry ||
        std::find(m_CurrentParentStack.begin(), m_CurrentParentStack.end(), m_pOpenTermEntry) ==
            m_CurrentParentStack.end())
        return;
    std::vector<tcNode*> aTaken;
    tcNode* pGroup = nullptr;
    tcNode* pGroupParent = nullptr;
    // The whole stack is taken down. As the search goes outward, each hit replaces the one before,
    // so pGroup ends as the outermost term section and pGroupParent as the node that holds it.
    while (!m_CurrentParentStack.empty())
    {
        tcNode* p = m_CurrentParentStack.back();
        m_CurrentParentStack.pop_back();
        aTaken.push_back(p);
        if (p && p->GetElement())
        {
            const wchar_t* s = p->GetElement()->GetName();
            const std::wstring sName = s ? s : L"";
            if (sName == L"ntig" || sName == L"termSec" || sName == L"tig")
            {
                pGroup = p;
                pGroupParent = m_CurrentParentStack.empty() ? nullptr : m_CurrentParentStack.back();
            }
        }
    }
    // Back from the outermost until the entry is on the stack again.
    std::vector<tcNode*> aOpen(aTaken.rbegin(), aTaken.rend());
    size_t n = 0;
    while (n < aOpen.size())
    {
        tcNode* p = aOpen[n++];
        m_CurrentParentStack.push_back(p);
        if (p == m_pOpenTermEntry)
            break;
    }
    // The entries up to and including the concept are back on the stack; what remains here is the
    // path below it, from the outside in.
    aOpen.erase(aOpen.begin(), aOpen.begin() + static_cast<long>(n));
    const bool bHasTerm = std::any_of(m_aTermTexts.begin(), m_aTermTexts.end(),
                                      [&](const std::pair<tcNode*, tcNode*>& t) { return t.first == m_pOpenTermNode; });
    // An open node that has neither children nor a term is still free and is reused. The term has
    // to be asked for separately, because OnTermEnd takes its text out of the children.
    if (m_pOpenTermNode->GetNumChildren() > 0 || bHasTerm)
    {
        // A second term of the section the open term began in: the section
        // goes with the new term, and the writer is told that the open
        // term stood in it too.
        if (pGroup && pGroup == m_pOpenTermSection && bHasTerm)
            m_sSharedTermSections += std::to_wstring(m_pOpenTermNode->GetID()) + L" ";
        tcNode* pNew = m_pDoc->AllocateElement(m_pCurrentLanguageElement, true, false);
        m_pOpenTermEntry->AddChildLast(pNew);
        // The old term node is closed for good: it leaves the path and the new one takes its
        // position on the stack.
        aOpen.erase(std::remove(aOpen.begin(), aOpen.end(), m_pOpenTermNode), aOpen.end());
        m_pOpenTermNode = pNew;
        m_CurrentParentStack.push_back(pNew);
    }
    bool bGroupReopened = false;
    // The section is detached before it is added elsewhere, so that it does not have two parents.
    if (pGroup && pGroupParent)
        pGroupParent->RemoveChild(pGroup);
    const bool bHasGroup = pGroup && std::find(aOpen.begin(), aOpen.end(), pGroup) != aOpen.end();
    bool bAfterGroup = false;
    for (tcNode* p : aOpen)
    {
        tcNode* pTop = m_CurrentParentStack.empty() ? nullptr : m_CurrentParentStack.back();
        // The section moves with all it holds, so the open nodes inside it are just pushed again
        // and stay attached.
        if (bHasGroup && p == pGroup)
        {
            if (pTop)
                pTop->AddChildLast(pGroup);
            m_CurrentParentStack.push_back(pGroup);
            bGroupReopened = pTop != nullptr;
            bAfterGroup = true;
        }
        else if (bAfterGroup)
            m_CurrentParentStack.push_back(p);
        else
        {
            // A node between the term node and the section also holds content of the earlier term.
            // It stays there, and a copy with its attributes but no children carries the rest of
            // the path.
            tcNode* pClone = CloneNodeShallow(p);
            if (pClone && pTop)
                pTop->AddChildLast(pClone);
            m_CurrentParentStack.push_back(pClone);
        }
    }
    // A section that found no new parent would belong to nobody. The records that point into it
    // are removed first, then the nodes.
    if (pGroup && pGroupParent && !bGroupReopened)
    {
        ForgetSections(pGroup);
        m_pDoc->DeleteTreeFromMem(pGroup);
    }
}

tcNode* CTBXImporter::CloneNodeShallow(tcNode* pNode)
{
    if (!pNode || !pNode->GetElement())
        return nullptr;
    tcElement* pElement = pNode->GetElement();
    tcNode* pClone = m_pDoc->AllocateElement(pElement, true, false);
    if (!pClone)
        return nullptr;
    // Numbers are copied as numbers and CDATA through its display text. Attributes of other types
    // are left out, as are the children.
    for (unsigned i = 0; i < pElement->GetNumAttributes(); ++i)
    {
        tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(i));
        if (pAttr->GetType() == ATTR_NDATA)
            pClone->SetAttributeI(pAttr, pNode->GetAttributeI(pAttr));
        else if (pAttr->GetType() == ATTR_CDATA)
            pClone->SetAttributeDisplayByString(pAttr, pNode->GetAttributeDisplayAsString(pAttr, L",").c_str(), true,
                                                L",");
    }
    return pClone;
}

void CTBXImporter::OnTermEnd()
{
    // The term's text waits apart for its concept's end, so that text after
    // the term is not taken for it.
    if (m_bInTerm && m_pOpenTermNode && m_pOpenTermNode->GetNumChildren() > m_nTermTextAt)
    {
        // The child at the noted index is the term's text, provided that it is a text node; an
        // empty term, or one that starts with another element, leaves nothing to take here.
        tcNode* p = m_pOpenTermNode->GetChild(static_cast<int>(m_nTermTextAt));
        if (p && p->GetClassType() == NODE_TEXTNODE)
        {
            m_pOpenTermNode->RemoveChild(p);
            // Each term node has one entry in the list. A second term text for the same node is
            // joined to the first, and the spare text node is deleted.
            auto it = std::find_if(m_aTermTexts.begin(), m_aTermTexts.end(),
                                   [&](const std::pair<tcNode*, tcNode*>& t) { return t.first == m_pOpenTermNode; });
            if (it == m_aTermTexts.end())
                m_aTermTexts.emplace_back(m_pOpenTermNode, p);
            else
            {
                tcText* pText = static_cast<tcText*>(it->second);
                pText->SetText((pText->GetTextStr() + static_cast<tcText*>(p)->GetTextStr()).c_str());
                m_pDoc->DeleteTreeFromMem(p);
            }
        }
    }
    m_bInTerm = false;
    // This matches the push in OnTermStart. In the other cases the top of the stack is a section
    // that stays open.
    if (m_bTermOpenedNode && !m_CurrentParentStack.empty())
        m_CurrentParentStack.pop_back();
    m_bTermOpenedNode = false;
}

// ---------------------------------------------------------------------------
// End processing

void CTBXImporter::OnMartifEnd()
{
    ++m_nStyleChanges;
    // The end of the root stops the parse, and the state falls back to 0.
    m_nState = 0;
    m_bStopParsing = true;
    tcDTD* pDTD = m_pDoc->GetDTD();
    // Terms are kept in the Term attribute of the language nodes, so an element type called term,
    // which the file's DTD may have declared, is not needed.
    if (tcElement* p = pDTD->FindElementByName(L"term"))
        DeleteElementHelper(m_pDoc, p->GetID());
    tcElement* pDescrip = pDTD->FindElementByName(L"descrip");
    tcElement* pNote = pDTD->FindElementByName(L"note");
    for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i)
    {
        tcStyles* pSet = m_pDoc->GetStyleSet(i);
        if (pDescrip)
            if (tcStyleElement* p = pSet->FindElementStyle(pDescrip))
                p->sAfterI = L"%n";
        if (pNote)
            if (tcStyleElement* p = pSet->FindElementStyle(pNote))
            {
                p->sFont = TbxDefaultFont();
                p->fSize = 10;
                p->sColourF = L"000000";
                p->sColourB = L"ffffff";
                p->sBetween.clear();
            }
    }
    for (unsigned e = 0; e < pDTD->GetNumElements(); ++e)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(e));
        tcAttribute* pType = pElement ? pElement->FindAttributeByName(L"type") : nullptr;
        if (!pType)
            continue;
        for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i)
        {
            tcStyles* pSet = m_pDoc->GetStyleSet(i);
            // The type is shown in front of the content with a colon, as in definition: text.
            if (tcStyleAttribute* p = pSet->FindAttributeStyle(pElement, pType))
                p->sAfterI = L": ";
            tcElementOrderItems* pItems = pSet->GetOrder()->GetOrderElement(pElement);
            int n = pItems ? pItems->FindIndexAttribute(pType->GetID()) : -1;
            if (tSoftAssert(n >= 0, __FILE__, __LINE__, "n >= 0", L"TBX import: 'type' missing from the output order"))
                continue;
            // The attribute moves to the front by swaps with its neighbour. With n = 2 the order
            // id, lang, type becomes id, type, lang and then type, id, lang, so the others keep
            // their relative order.
            for (; n > 0; --n)
                pItems->SwopItems(static_cast<unsigned>(n), static_cast<unsigned>(n - 1));
        }
    }
}

// Removes the last text child of a node and returns its text; the text node itself is deleted. A
// node without text gives an empty string and stays unchanged.
std::wstring CTBXImporter::TakeLastTextChild(tcNode* pNode)
{
    for (int i = static_cast<int>(pNode->GetNumChildren()) - 1; i >= 0; --i)
    {
        tcNode* p = pNode->GetChild(i);
        if (p->GetClassType() != NODE_TEXTNODE)
            continue;
        const std::wstring s = static_cast<tcText*>(p)->GetTextStr();
        pNode->RemoveChild(p);
        m_pDoc->DeleteTreeFromMem(p);
        return s;
    }
    return std::wstring();
}

// Tells whether a node is a section in which blanks are normally layout: the open concept, a
// language node or one of the term groups. Outside an open concept the answer is no.
bool CTBXImporter::IsSectionNode(tcNode* pNode)
{
    if (!m_bConceptTextOpen || !pNode)
        return false;
    if (pNode == m_pOpenTermEntry)
        return true;
    const tcElement* pType = pNode->GetElement();
    if (!pType)
        return false;
    // The answer depends on the element type alone, so it is remembered for the type asked last;
    // the name and attribute searches then run only when the type changes.
    if (pType != m_pLastSectionType)
    {
        m_pLastSectionType = pType;
        const wchar_t* s = pType->GetName();
        const std::wstring sName = s ? s : L"";
        m_bLastSectionType = const_cast<tcElement*>(pType)->FindAttributeByName(L"Term") || sName == L"tig" ||
                             sName == L"termSec" || sName == L"ntig" || sName == L"termGroup" ||
                             sName == L"termGrp";
    }
    return m_bLastSectionType;
}

void CTBXImporter::HoldBlank(tcNode* pNode, const tXMLCh* chars, size_t n)
{
    const size_t nFrom = m_sHeldBlanks.size();
    // Line breaks are replaced in the same way as in characters(), so held blanks look like the
    // rest of the text if they are put back.
    if (m_bReplaceNewlines)
        for (size_t i = 0; i < n; ++i)
            if (chars[i] == u'\n')
                m_sHeldBlanks += L"%n";
            else
                m_sHeldBlanks += static_cast<wchar_t>(chars[i]);
    else
        TbxAppendUTF16(chars, n, m_sHeldBlanks);
    // The number of children is the position the blanks would have. All blanks share one string,
    // and a piece that follows directly at the same position lengthens the last record instead of
    // adding one.
    const unsigned nAt = pNode->GetNumChildren();
    if (!m_aHeldBlanks.empty() && m_aHeldBlanks.back().pNode == pNode && m_aHeldBlanks.back().nAt == nAt &&
        m_aHeldBlanks.back().nFrom + m_aHeldBlanks.back().nLength == nFrom)
        m_aHeldBlanks.back().nLength += m_sHeldBlanks.size() - nFrom;
    else
        m_aHeldBlanks.push_back({pNode, nAt, nFrom, m_sHeldBlanks.size() - nFrom});
}

// Puts a section's held blanks into the tree at the positions noted for them, working through the
// records in the order in which they were held.
void CTBXImporter::ReleaseHeldBlanks(tcNode* pNode)
{
    unsigned nInserted = 0;
    for (tsHeldBlank& held : m_aHeldBlanks)
    {
        if (held.pNode != pNode)
            continue;
        // The record stays in the list with a null node, which marks it as used and leaves the
        // loops over the list undisturbed.
        held.pNode = nullptr;
        tcText* pText = static_cast<tcText*>(m_pDoc->AllocateTextNode());
        pText->SetText(m_sHeldBlanks.substr(held.nFrom, held.nLength).c_str());
        // Each inserted blank shifts the later positions by one. With one child and blanks held at
        // 0 and 1, the first goes in at 0 and the second at 1 + 1 = 2, behind the child.
        const unsigned nAt = std::min(held.nAt + nInserted, pNode->GetNumChildren());
        if (nAt >= pNode->GetNumChildren())
            pNode->AddChildLast(pText);
        else
            pNode->InsertChild(static_cast<int>(nAt), pText);
        ++nInserted;
    }
}

tcNode* CTBXImporter::TakeTermMark()
{
    // The marks of one concept serve the next: a file holds millions of terms.
    if (m_aFreeMarks.empty())
        return m_pDoc->AllocateCDataNode();
    // The mark was detached when it was put on this list, so the caller can add it to another node
    // at once.
    tcNode* p = m_aFreeMarks.back();
    m_aFreeMarks.pop_back();
    return p;
}

// Removes a subtree from the lists of text sections, held blanks and term marks. It must run
// before the nodes are deleted, because those lists keep plain pointers and are read again when
// the concept ends.
void CTBXImporter::ForgetSections(tcNode* pNode)
{
    if (!pNode)
        return;
    m_setTextSections.erase(pNode);
    for (tsHeldBlank& held : m_aHeldBlanks)
        if (held.pNode == pNode)
            held.pNode = nullptr;
    m_aTermMarks.erase(std::remove_if(m_aTermMarks.begin(), m_aTermMarks.end(),
                                      [&](const std::pair<tcNode*, tcNode*>& m) {
                                          return m.first == pNode || m.second == pNode;
                                      }),
                       m_aTermMarks.end());
    // Nested sections may have records of their own, so the whole subtree is visited.
    for (tcNode* p : pNode->GetChildren())
        ForgetSections(p);
}

// Settles the concept's text once all of it is known. First the blanks are put back or dropped,
// then the term marks become numbers, the sections with text are listed, and last the term texts
// return to their nodes.
void CTBXImporter::FinishConceptText()
{
    // Several callers may ask for the same concept: its end tag, the next concept and the end of
    // the document. The flag lets the first call do the work and makes the others harmless.
    if (!m_bConceptTextOpen)
        return;
    m_bConceptTextOpen = false;
    m_bInTerm = false;
    // Inside a section that holds text the writer adds no layout: the
    // file's blanks are the layout of the sections there.
    if (!m_setTextSections.empty())
        for (const tsHeldBlank& held : m_aHeldBlanks)
            for (tcNode* p = held.pNode ? held.pNode->GetParent() : nullptr; p; p = p->GetParent())
            {
                if (m_setTextSections.count(p))
                {
                    ReleaseHeldBlanks(held.pNode);
                    break;
                }
                if (p == m_pOpenTermEntry)
                    break;
            }
    m_aHeldBlanks.clear();
    m_sHeldBlanks.clear();
    // A term's place is the number of children in front of its mark: 88:2 means that two children
    // of node 88 come before the term. Each mark is removed before the next one is counted, so
    // marks do not count each other.
    for (const auto& mark : m_aTermMarks)
    {
        tcNode* pGroup = mark.second->GetParent();
        if (!pGroup)
            continue;
        unsigned nAt = 0;
        for (tcNode* p : pGroup->GetChildren())
        {
            if (p == mark.second)
                break;
            ++nAt;
        }
        pGroup->RemoveChild(mark.second);
        // A term that comes first in its section is the plain case and needs no record.
        if (nAt > 0)
            m_sTermPlaces += std::to_wstring(pGroup->GetID()) + L":" + std::to_wstring(nAt) + L" ";
    }
    // All marks go back to the free list, also those that had no parent any more.
    for (const auto& mark : m_aTermMarks)
        m_aFreeMarks.push_back(mark.second);
    m_aTermMarks.clear();
    std::vector<unsigned> aIDs;
    for (tcNode* pNode : m_setTextSections)
        aIDs.push_back(pNode->GetID());
    // The sections were collected by pointer, an order that can change from run to run. Sorted by
    // ID, the list is the same for the same file.
    std::sort(aIDs.begin(), aIDs.end());
    for (unsigned nID : aIDs)
        m_sTextSections += std::to_wstring(nID) + L" ";
    m_setTextSections.clear();
    // A term node's last text is its term, taken at the document's end;
    // one without a term gets an empty one, so that no other text is taken.
    for (const auto& term : m_aTermTexts)
        term.first->AddChildLast(term.second);
    // Each term node ends with exactly one text that endDocument may take. A note's text standing
    // directly in a language section would otherwise be read as the term.
    if (m_pOpenTermEntry)
        for (tcNode* c : m_pOpenTermEntry->GetChildren())
            if (c && c->GetElement() && c->GetElement()->FindAttributeByName(L"Term") &&
                std::none_of(m_aTermTexts.begin(), m_aTermTexts.end(),
                             [&](const std::pair<tcNode*, tcNode*>& t) { return t.first == c; }))
                c->AddChildLast(m_pDoc->AllocateTextNode());
    m_aTermTexts.clear();
}

// LoadMerge returns this result for all its refusals after the parse. If the section had 120
// entries before a merge and has 135 now, the last 15 are removed from the end; for a new document
// just the -1 is given.
int CTBXImporter::RefuseMerge()
{
    // A refused merge leaves the termbase as it was: the caller tells the
    // user that the file was not read and does not mark the document changed.
    if (!m_bNewDocument && m_pCurrentlanguage)
        while (m_pCurrentlanguage->GetNumChildren() > m_uEntriesBefore)
        {
            tcNode* p = m_pCurrentlanguage->GetChild(static_cast<int>(m_pCurrentlanguage->GetNumChildren()) - 1);
            m_pCurrentlanguage->RemoveChild(p);
            m_pDoc->DeleteTreeFromMem(p);
        }
    return -1;
}

void CTBXImporter::endDocument()
{
    // The order matters: the last text has to be in the tree before the concept is finished, and
    // the term texts have to be back at the end of their nodes before the loop below takes them.
    StorePendingText();
    // A load stopped inside a concept finishes what it read of it.
    FinishConceptText();
    ++m_nStyleChanges;
    m_bEndProcessed = true;
    tcStopWatch watch;
    watch.Resume();
    m_pDoc->FindSpecial(SPECIAL_TERM_LANGUAGE, true);
    m_pDoc->FindSpecial(SPECIAL_TERM_TERM, true);
    if (m_pCurrentlanguage)
    {
        // "Term" looked up once per element type, not per node. The entries
        // the section held before a merge are the user's: their terms are
        // set and their texts are no terms.
        std::map<tcElement*, tcAttribute*> mapTerm;
        for (unsigned e = m_uEntriesBefore; e < m_pCurrentlanguage->GetNumChildren(); ++e)
        {
            tcNode* pEntry = m_pCurrentlanguage->GetChild(static_cast<int>(e));
            bool bHeadword = false;
            for (unsigned c = 0; c < pEntry->GetNumChildren(); ++c)
            {
                tcNode* pChild = pEntry->GetChild(static_cast<int>(c));
                tcElement* pType = pChild->GetElement();
                if (!pType)
                    continue;
                auto it = mapTerm.find(pType);
                if (it == mapTerm.end())
                    it = mapTerm.emplace(pType, pType->FindAttributeByName(L"Term")).first;
                // A child whose type has no Term attribute is a data category of the concept and
                // keeps its text.
                if (!it->second)
                    continue;
                const std::wstring s = TakeLastTextChild(pChild);
                pChild->SetAttributeDisplayByString(it->second, s.c_str(), true, L",");
                // The headword is the first term that is not empty: with an empty German term and
                // the English term pump, the entry is listed under pump.
                if (!bHeadword && !s.empty() && pEntry->IsKindOfClass(NODE_ENTRY))
                {
                    static_cast<tcEntry*>(pEntry)->SetLemmaSign(s.c_str());
                    bHeadword = true;
                }
            }
        }
    }
    // A merged concept gets a node of each required language it lacks, as
    // an entry made in the termbase has.
    tcSpecialType* pLanguages = m_pDoc->FindSpecial(SPECIAL_TERM_LANGUAGE, false);
    if (!m_bNewDocument && m_pCurrentlanguage && pLanguages && m_pDoc->GetDTD())
        for (unsigned e = m_uEntriesBefore; e < m_pCurrentlanguage->GetNumChildren(); ++e)
            for (const tcAttributeDesc& d : pLanguages->aDesc)
                if (tcElement* pLang = m_pDoc->GetDTD()->GetElementByID(d.idElement))
                    AutoAddRequiredChild(m_pCurrentlanguage->GetChild(static_cast<int>(e)), pLang, false);
    // The specials block is rewritten after the language types and their pairs are complete.
    m_pDoc->UpdateSpecialsBlock();
    vkLog(L"TBX-IMPORT:END-PROCESSING Took %d ms [endDocument post-processing time]",
          static_cast<int>(watch.GetTime()));
}

// ---------------------------------------------------------------------------
// Load check, options, registration

void CTBXImporter::LoadCheck()
{
    // The progress call may let other code at the document.
    ++m_nStyleChanges;
    m_nElementsSinceCheck = 0;
    const uint64_t uBytes = m_fnMemoryInUse ? m_fnMemoryInUse() : 0;
    // The figure is rounded down to whole megabytes of 1048576 bytes.
    const uint64_t uMB = uBytes / 1048576;
    vkLog(L"Mem=%dMB,entries=%d,terms=%d", static_cast<int>(uMB), static_cast<int>(m_nTermEntries),
          static_cast<int>(m_nTermsLoaded));
    if (tcInterface* pProgress = GetProgressInterface())
    {
        const double dSeconds = m_LoadTimer.GetTime() / 1000.0;
        std::wstring sRate;
        // In the first second the rate is left out, as a division by a very short time would give
        // a meaningless number.
        if (dSeconds > 1)
            sRate = tStrFormat(L" - %.1f entries/sec", m_nTermEntries / dSeconds);
        std::wstring sText = tStrFormat(L"Loaded %s entries, %s terms (load time %.2fs%s)",
                                        tCommafyIntC(m_nTermEntries).c_str(), tCommafyIntC(m_nTermsLoaded).c_str(),
                                        dSeconds, sRate.c_str());
        if (uBytes)
            sText += tStrFormat(L" (memory usage %dMB)", static_cast<int>(uMB));
        // A false result from the progress call is the user's wish to cancel.
        if (!CXMLImporter::CallUpdateProgress(pProgress, sText))
        {
            AddLoadError(L"WARNING: Loading stopped before completion due to user cancellation");
            tcXMLReader::Stop(L"User cancelled");
        }
    }
    // The limit and the reading must both be non-zero. With a limit of 3000, a reading of 3000 MB
    // goes on and 3001 stops. Memory is looked at only at these checks, so use can rise past the
    // limit between two of them.
    if (m_nMaxMemoryMB && uBytes && uMB > m_nMaxMemoryMB)
    {
        AddLoadError(tStrFormat(L"WARNING: Loading stopped before completion due to reaching the selected memory usage "
                                L"limit; we'll load as much we can : %d entries loaded",
                                static_cast<int>(m_nTermEntries)));
        tcXMLReader::Stop(L"The selected memory usage limit was reached (selecting a subset of desired languages only "
                          L"may help, or increasing the configured memory limit may also help, though above +/- "
                          L"3000MB or so, one may have stability issues)");
    }
}

// Describes the settings for the options window. The defaults given here as text and the fallback
// values in tReadTBXImportOptions have to agree, or the window would show something other than
// what a load uses.
void DeclareTBXImportOptions()
{
    tcOptions* p = tGetOptions();
    if (!p)
        return;
    const std::wstring sPath = TBXIMPORT_SETTINGS_PATH;
    p->AddProperty(tTYPE_INTEGER, sPath, L"MaxMemoryUsage64bit", L"0",
                   L"[Recommended value: 0] (MB); 0 unlimits. Maximum application memory usage in MB (megabytes) "
                   L"before it stops loading, or zero (0) to unlimit. You are running the 64-bit version of this "
                   L"application. For 64-bit versions, you should be able to load very large data files (e.g. 10GB or "
                   L"20GB files) as long as you have enough system memory",
                   tMETATYPE_UNSPECIFIED);
    p->AddProperty(tTYPE_BOOL, sPath, L"ReplaceNewlinesWithOurPercentMarkup", L"OFF",
                   L"[Default: OFF] If 'ON', replace newlines with wqTerm and Vantor's own percent-style markup %n "
                   L"(this may help display newlines correctly, but makes loading a tiny bit slower, and is less "
                   L"standard if you want to interchange your data still with other software)",
                   tMETATYPE_UNSPECIFIED);
    p->AddProperty(tTYPE_BOOL, sPath, L"wqTermStructureConversions", L"ON",
                   L"[Default: ON] If 'OFF', keep the data in its original TBX structure without applying any "
                   L"structural conversions to make it more wqTerm-like. Please note the feature to disable this is "
                   L"not yet available; use 'Help / Check for updates' regularly or check the application changelog "
                   L"for news on the availability of this.",
                   tMETATYPE_UNSPECIFIED);
    p->AddProperty(tTYPE_BOOL, sPath, L"LoadAllLanguages", L"true",
                   L"If this is on, all languages will loaded. For very large multi-gigabyte databases, such as IATE "
                   L"TBX, it is suggested to select a subset of languages, especially if you run into 'out of memory' "
                   L"issues while loading.",
                   tMETATYPE_UNSPECIFIED);
    p->AddProperty(tTYPE_STRING, sPath, L"LoadLanguageList", L"",
                   L"If LoadAllLanguages is OFF, comma-separated list of language codes to load, e.g. \"en,es,fr\" or "
                   L"\"de,es\" (without quotes) etc. (if empty, loads everything); the order is not important. "
                   L"en=English de=German es=Spanish etc.; IATE codes are: "
                   L"bg,cs,da,de,el,en,es,et,i,fr,ga,hr,hu,it,lt,lv,mt,nl,pl,pt,ro,sk,sl,v,la,mul",
                   tMETATYPE_UNSPECIFIED);
}

// Fills the tag tokens and the attribute types. It is called at start-up and again by the first
// load, and for the attribute types a repeated call just stores the same values.
void tInitTBXImportTokens()
{
    InitTBXTokens();
    TbxDataTypes()[L"CDATA"] = ATTR_CDATA;
    TbxDataTypes()[L"NDATA"] = ATTR_NDATA;
    TbxDataTypes()[L"LUASCRIPT"] = ATTR_LUASCRIPT;
}

namespace
{
void TbxShowOptions(const std::wstring& sDescription)
{
    // No window appears where nobody can answer it, or while an importer object is being made for
    // writing, when load options have no meaning.
    if (tAppNoUserInteraction() || !wxTheApp || tcWritingIO::Active())
        return;
    CDlgProperties dlg(nullptr, tGetOptions(), L"TBX Import Options", TBXIMPORT_SETTINGS_PATH, sDescription, L"");
    dlg.ShowModal();
}

bool SelectTBXFile(std::wstring& sPath)
{
    const std::wstring s = tDlgFileOpen(tInterchangeFileFilter(g_TBXImporterGUID) + kAllFilesFilter, std::wstring(),
                                        std::wstring(), std::wstring(), true);
    // A cancelled dialog, a missing file and a path of 65536 characters or more are all answered
    // with false, and sPath is then left as it was.
    if (s.empty() || !tFileExists(s) || s.size() >= 65536)
        return false;
    sPath = s;
    return true;
}
}

tcIO* AllocateTBXImporter()
{
    TbxShowOptions(L"If you need to load very large files (e.g. larger than 2GB), it is safe to do so, as you are using "
                   L"the 64-bit version of this application.\nYou can use the options to restrict loading to ONLY THE "
                   L"LANGUAGES you need to work with. This will result in a smaller file, that uses less memory, and "
                   L"searches will be faster.\nNote: After importing the XML data, if you 'save as' and save a copy "
                   L"using this application's own file format, that file can then be used in future to load the data "
                   L"quicker each time you need it than loading from XML.");
    // The options window has to come before the importer is made, because the constructor reads
    // the settings. Choices made in the window would otherwise first apply to the next load.
    return new CTBXImporter();
}

tcIO* AllocateTBXImporterIATE()
{
    TbxShowOptions(L"On the Windows version, it is safe to open extremely large files; if the TBX file is extremely "
                   L"large, and the application runs out of memory during load, it will stop loading further data "
                   L"from that point onwards, so not everything will load in that case, but the data that does load, "
                   L"will be fine.\nIf you run out of memory during load, try using the options above to restrict "
                   L"the loading to only the languages you need to work with. This will result in a smaller file, "
                   L"that uses less memory.");
    // The IATE type uses the same importer class; the two allocators differ in the explanation
    // they show.
    return new CTBXImporter();
}

bool SelectDataSource_TBXImporter(std::wstring& sPath)
{
    tcDebugInfo di("SelectDataSource_TBXImporter");
    return SelectTBXFile(sPath);
}

bool SelectDataSource_TBXImporter_IATE(std::wstring& sPath)
{
    tcDebugInfo di("SelectDataSource_TBXImporter_IATE");
    return SelectTBXFile(sPath);
}

void Init_TBXImporter()
{
    // The token maps and the data-type table come first; the shell's IO
    // table starts the importer through this one call.
    tInitTBXImportTokens();
    vkLogN(L"Init_TBXImporter");
    vkLog(L"SetupSettingsTBX");
    DeclareTBXImportOptions();
    vkLog(L"Register");
    // The tokens and settings are already in place at this point, so an importer that is
    // constructed directly works even without a registry.
    if (!g_pIORegistry)
        return;
    // An opened file is saved back as TBX (an importer without the save flag
    // would leave File/Save with nowhere to write the user's edits); one
    // Save As item writes TBX.
    const int nFlags = IOFLAG_OPEN | IOFLAG_IMPORT | IOFLAG_CANMERGE | IOFLAG_SAVE;
    g_pIORegistry->RegisterIO(g_TBXImporterGUID, nFlags | IOFLAG_SAVEAS, L"TBXImporter", L"TBX (TermBase eXchange)",
                              &AllocateTBXImporter, &SelectDataSource_TBXImporter);
    g_pIORegistry->RegisterIO(g_TBXImporterIATEGUID, nFlags, L"TBXImpIATE", L"IATE TBX (TermBase eXchange)",
                              &AllocateTBXImporterIATE, &SelectDataSource_TBXImporter_IATE);
}

void Done_TBXImporter()
{
    if (!g_pIORegistry)
        return;
    // Both types are taken out again in the reverse order of their registration.
    g_pIORegistry->Unregister(g_TBXImporterIATEGUID);
    g_pIORegistry->Unregister(g_TBXImporterGUID);
}
