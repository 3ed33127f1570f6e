/*
 * Turns a text file into entries, one for each non-empty line, and mends the tag nesting first so
 * that a bad line spoils only itself. LoadDictionary or LoadMerge picks the target section and
 * hands it to Import, which reads the file and passes the lines to Line. Line repairs the text,
 * inserts a new entry and parses the repaired text into it. The repair cuts the line into tokens,
 * runs pattern rules over them in three passes and then balances the rest with a stack. Line
 * relies on the target section, counters and failure files that Import sets up beforehand.
 */
#include "io/vkImporterXMLLineByLine.h"

#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPlatformLinux.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkDefaultSchemas.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "io/vkIORegistry.h"
#include "model/vkNode.h"

#include <wx/filename.h>
#include <wx/stopwatch.h>

const _tGUID g_XMLLineByLineGUID = {
    {0xA1, 0x56, 0xF8, 0x85, 0x9A, 0xA3, 0x49, 0x49, 0xB0, 0x9B, 0xFB, 0xD8, 0x13, 0xD5, 0x2E, 0x08}};

void Init_XMLLineByLine()
{
    // The registry exists only between the library's start-up and shut-down; outside that span the
    // call does nothing. Without IOFLAG_MERGEONLY the kind does not need an open document, which
    // LoadDictionary serves, while IOFLAG_CANMERGE promises that LoadMerge works on an open one.
    if (g_pIORegistry)
        g_pIORegistry->RegisterIO(g_XMLLineByLineGUID, IOFLAG_IMPORT | IOFLAG_CANMERGE, L"xmllinebyline",
                                  L"XML 'Line by Line'", &Allocate_XMLLineByLine, &SelectDataSource_XMLLineByLine);
}

void Done_XMLLineByLine()
{
    // The registry may be gone by now; its destructor frees the entries that were not
    // unregistered.
    if (g_pIORegistry)
        g_pIORegistry->Unregister(g_XMLLineByLineGUID);
}

tcIO* Allocate_XMLLineByLine() { return new CImporterXMLLineByLine; }

bool SelectDataSource_XMLLineByLine(std::wstring& sOut)
{
    if (!tApp()->GetNoUserInteraction())
    {
        const wchar_t* aLines[] = {
            L"Please note the XML 'Line by Line' importer is a specialized, niche tool that is especially suited for",
            L"scenarios where many entries contain bad XML - i.e. primarily data conversions from other formats.",
            L"This allows partial importing, even when potentially hundreds of errors are present.",
            L"The primary tenets are, one line in the XML file corresponds precisely to one created entry,",
            L"and each line contains only the elements that are child nodes of the main entry node.",
            L"Depending on your data, this might be poorly suited. Please note there are several different potential",
            L"methods in this software for importing XML data; it's important to use the correct one depending",
            L"on your particular needs.",
            L"Please also see the 'XML Line by Line import' sample that comes with this software, which",
            L"contains additional information and a working sample."};
        std::wstring sText;
        for (const wchar_t* s : aLines)
            sText += std::wstring(s) + L"\n";
        tPromptMessageBox(sText, std::wstring(g_LocEngine.FindTranslation("MESSAGETITLE_INFO")),
                          wxOK | wxICON_INFORMATION, wxOK);
    }
    std::wstring sPath =
        tDlgFileOpen(L"XML files (*.xml)|*.xml|All files (*.*)|*.*", std::wstring(), std::wstring(), std::wstring(), true);
    // sOut is written only after both checks, so a cancel or a refusal leaves the caller's string
    // as it was.
    if (sPath.empty())
        return false;
    // Refused rather than shortened: the registry's buffer form of SelectDatasource cuts a long
    // choice to fit, and a cut path would name a different file. 65535 characters pass, 65536 do
    // not.
    if (sPath.size() > CImporterXMLLineByLine::MAX_PATH_CHARS)
    {
        vkLogError(L"XML line by line: the chosen path is too long (%d characters)", static_cast<int>(sPath.size()));
        return false;
    }
    sOut = sPath;
    return true;
}

// ---------------------------------------------------------------------------
// Tag repair

namespace
{
bool StartsWith(const std::wstring& s, const wchar_t* sPrefix) { return s.rfind(sPrefix, 0) == 0; }
bool EndsWith(const std::wstring& s, const wchar_t* sSuffix)
{
    // The length test in the return comes first, because s.size() - n would wrap round for a
    // string shorter than the suffix.
    const size_t n = wcslen(sSuffix);
    return s.size() >= n && s.compare(s.size() - n, n, sSuffix) == 0;
}

// Takes the characters from nFrom up to white space or ">", so attributes are left out: <b id="1">
// with nFrom 1 gives "b", and "</b >" with nFrom 2 gives "b" as well.
std::wstring TagName(const std::wstring& s, size_t nFrom)
{
    size_t n = nFrom;
    while (n < s.size() && s[n] != L' ' && s[n] != L'\t' && s[n] != L'\r' && s[n] != L'\n' && s[n] != L'>')
        ++n;
    return s.substr(nFrom, n - nFrom);
}

// The order of the tests matters: "</" also starts with "<", and "/>" also ends with ">", so the
// narrower forms are tried first. "</b" without its ">" stays LINETOKEN_OTHER, which no rule
// matches.
void Classify(tsXMLLineToken& t)
{
    const std::wstring& s = t.m_sText;
    t.m_sName.clear();
    t.m_nKind = LINETOKEN_OTHER;
    if (StartsWith(s, L"</"))
    {
        if (EndsWith(s, L">"))
        {
            t.m_nKind = LINETOKEN_CLOSE;
            t.m_sName = TagName(s, 2);
        }
    }
    else if (StartsWith(s, L"<") && EndsWith(s, L"/>"))
        t.m_nKind = LINETOKEN_EMPTY;
    else if (StartsWith(s, L"<") && EndsWith(s, L">"))
    {
        t.m_nKind = LINETOKEN_OPEN;
        t.m_sName = TagName(s, 1);
    }
    else if (s.find_first_of(L"<>") == std::wstring::npos)
        t.m_nKind = LINETOKEN_TEXT;
}

// No character is lost: the joined token texts give the line back, which lets Line detect a repair
// by comparing strings. A "<" ends whatever was being collected, so "<b<i>x" becomes "<b", "<i>"
// and "x". A ">" outside a tag is collected like text, and Classify then makes that token
// LINETOKEN_OTHER.
std::vector<tsXMLLineToken> Tokenise(const std::wstring& sLine)
{
    std::vector<tsXMLLineToken> a;
    std::wstring sBuf;
    bool bInTag = false;
    auto Emit = [&]() {
        // In "<a><b>" the second "<" arrives with an empty buffer; an empty text token there would
        // shift the positions the rules count.
        if (sBuf.empty())
            return;
        tsXMLLineToken t;
        t.m_sText = sBuf;
        a.push_back(t);
        sBuf.clear();
    };
    for (wchar_t c : sLine)
    {
        if (c == L'<')
        {
            Emit();
            bInTag = true;
            sBuf += c;
        }
        else if (c == L'>' && bInTag)
        {
            sBuf += c;
            Emit();
            bInTag = false;
        }
        else
            sBuf += c;
    }
    Emit();
    for (tsXMLLineToken& t : a)
        Classify(t);
    return a;
}

// Pattern letters: O open, C close, T text, E empty-element tag.
struct tcRuleView
{
    std::vector<tsXMLLineToken>& a;
    // The first token of the pattern; the offsets given to the methods count from here.
    size_t k;

    bool Has(size_t n) const { return k + n < a.size(); }
    // At and N do not test the range. In the rules a kind test such as O(n), which does, must
    // stand before them in the && chain.
    const tsXMLLineToken& At(size_t n) const { return a[k + n]; }
    bool Is(size_t n, int nKind) const { return Has(n) && At(n).m_nKind == nKind; }
    bool O(size_t n) const { return Is(n, LINETOKEN_OPEN); }
    bool C(size_t n) const { return Is(n, LINETOKEN_CLOSE); }
    bool T(size_t n) const { return Is(n, LINETOKEN_TEXT); }
    bool E(size_t n) const { return Is(n, LINETOKEN_EMPTY); }
    const std::wstring& N(size_t n) const { return At(n).m_sName; }
    void Swap(size_t i, size_t j) { std::swap(a[k + i], a[k + j]); }
    void InsertCopy(size_t nBefore, size_t nFrom)
    {
        // Copied by value first, because the insert may move the vector's storage. Tokens from
        // nBefore on move up by one, so the offsets of later steps change.
        tsXMLLineToken t = a[k + nFrom];
        a.insert(a.begin() + static_cast<long>(k + nBefore), t);
    }
    void Remove(size_t n) { a.erase(a.begin() + static_cast<long>(k + n)); }
};

// One position of one pass; true when rule G removed a token (k stays).
bool ApplyRules(std::vector<tsXMLLineToken>& a, size_t k)
{
    // The rules run in order on the same position and see what the earlier ones left, so one call
    // may apply several. The same letter in a pattern means the same tag name.
    tcRuleView r{a, k};
    // A: "(" O(a) T O(b) O(c) O(d) O(e) T C(a) C(d) C(e) ")" C(b) C(c)
    if (r.Has(14) && r.T(0) && r.At(0).m_sText.find(L'(') != std::wstring::npos && r.O(1) && r.T(2) && r.O(3) &&
        r.O(4) && r.O(5) && r.O(6) && r.T(7) && r.C(8) && r.N(8) == r.N(1) && r.C(9) && r.N(9) == r.N(5) &&
        r.C(10) && r.N(10) == r.N(6) && r.T(11) && r.At(11).m_sText == L")" && r.C(12) && r.N(12) == r.N(3) &&
        r.C(13) && r.N(13) == r.N(4))
    {
        // The ")" goes behind the close tags, and these are put in the reverse order of opening:
        // C(a) C(d) C(e) ")" C(b) C(c) becomes C(e) C(d) C(c) C(b) C(a) ")". The offsets hold only
        // in this order of steps, as the inserts and removals shift the tokens between them.
        r.InsertCopy(14, 11);
        r.Remove(11);
        r.Swap(11, 12);
        r.Swap(9, 10);
        r.InsertCopy(13, 8);
        r.Remove(8);
    }
    // B: O(a) O(b) T C(x) C(a) C(b)
    if (r.Has(5) && r.O(0) && r.O(1) && r.T(2) && r.C(3) && r.C(4) && r.C(5) && r.N(4) == r.N(0) &&
        r.N(5) == r.N(1) && r.N(0) != r.N(1) && r.N(3) != r.N(1))
    {
        // C(x) C(a) C(b) becomes C(a) C(b) C(x), which F1 below then finishes by swapping the open
        // tags: "<i><b>x</p></i></b>" turns into "<i><b>x</i></b></p>" and then
        // "<b><i>x</i></b></p>".
        r.Swap(3, 5);
        r.Swap(3, 4);
    }
    // C: O(a) C(x)
    if (r.Has(1) && r.O(0) && r.C(1) && r.N(1) != r.N(0))
        r.Swap(0, 1);
    // D: O(a) T C(x) C(y) C(a)
    if (r.Has(4) && r.O(0) && r.T(1) && r.C(2) && r.C(3) && r.C(4) && r.N(4) == r.N(0) && r.N(3) != r.N(0) &&
        r.N(2) != r.N(0))
    {
        // C(a) moves up to its own text and the other two keep their order: "<i>x</b></p></i>"
        // becomes "<i>x</i></b></p>".
        r.Swap(3, 4);
        r.Swap(2, 3);
    }
    // E: O(tblCell) T E T C(tbl)
    if (r.Has(4) && r.O(0) && r.N(0) == L"tblCell" && r.T(1) && r.E(2) && r.T(3) && r.C(4) && r.N(4) == L"tbl")
    {
        // The missing close tag goes in front of the table's: "<tblCell>x<br/>y</tbl>" becomes
        // "<tblCell>x<br/>y</tblCell></tbl>".
        tsXMLLineToken t;
        t.m_nKind = LINETOKEN_CLOSE;
        t.m_sName = L"tblCell";
        t.m_sText = L"</tblCell>";
        a.insert(a.begin() + static_cast<long>(k + 4), t);
    }
    // F1: O(a) O(b) T C(a)
    if (r.Has(3) && r.O(0) && r.O(1) && r.T(2) && r.C(3) && r.N(3) == r.N(0) && r.N(1) != r.N(0))
        r.Swap(0, 1);
    // F2: O(a) T O(b) C(a)
    if (r.Has(3) && r.O(0) && r.T(1) && r.O(2) && r.C(3) && r.N(3) == r.N(0) && r.N(2) != r.N(0))
        r.Swap(2, 3);
    // F3: O(a) C(x) T C(a)
    if (r.Has(3) && r.O(0) && r.C(1) && r.T(2) && r.C(3) && r.N(3) == r.N(0) && r.N(1) != r.N(0))
        r.Swap(0, 1);
    // F4: O(a) T C(x) C(a)
    if (r.Has(3) && r.O(0) && r.T(1) && r.C(2) && r.C(3) && r.N(3) == r.N(0) && r.N(2) != r.N(0))
        r.Swap(2, 3);
    // G: a table-of-contents close tag followed by a stray "&n;"
    if (r.Has(1) && r.C(0) && (r.N(0) == L"xToc" || r.N(0) == L"toc" || r.N(0) == L"TOC") && r.T(1) &&
        r.At(1).m_sText == L"&n;")
    {
        // True keeps the caller at this position, since another token now follows the close tag.
        // The list gets shorter each time, so this cannot repeat for ever.
        r.Remove(1);
        return true;
    }
    return false;
}
}

void tBalanceXMLLineTags(std::vector<tsXMLLineToken>& aTokens)
{
    // Names of the tags open at the current token, innermost last.
    std::vector<std::wstring> aStack;
    for (size_t i = 0; i < aTokens.size(); ++i)
    {
        const tsXMLLineToken& t = aTokens[i];
        if (t.m_nKind == LINETOKEN_OPEN)
            aStack.push_back(t.m_sName);
        else if (t.m_nKind == LINETOKEN_CLOSE)
        {
            if (aStack.empty())
            {
                vkLog(L"Error, close tag before any open tag");
                continue;
            }
            if (t.m_sName == aStack.back())
            {
                aStack.pop_back();
                continue;
            }
            // Only the unbroken run of close tags after this one is searched, so no tag moves
            // across text. For "</a></b>" with b innermost the two change places, and "</a>" is
            // then met at the next position and matches a. Without a partner in the run the tag
            // stays and the stack is unchanged.
            for (size_t j = i + 1; j < aTokens.size() && aTokens[j].m_nKind == LINETOKEN_CLOSE; ++j)
                if (aTokens[j].m_sName == aStack.back())
                {
                    std::swap(aTokens[i], aTokens[j]);
                    aStack.pop_back();
                    break;
                }
        }
    }
    // Innermost first: a stack of a, b appends "</b>" and then "</a>".
    while (!aStack.empty())
    {
        tsXMLLineToken t;
        t.m_nKind = LINETOKEN_CLOSE;
        t.m_sText = L"</" + aStack.back() + L">";
        aTokens.push_back(t);
        aStack.pop_back();
    }
}

std::wstring tRepairXMLLine(const std::wstring& sLine)
{
    std::vector<tsXMLLineToken> a = Tokenise(sLine);
    // A change can complete a pattern that starts further left, which only the next pass reaches.
    // The fixed number of passes also stops rules that might undo each other.
    for (int nPass = 0; nPass < 3; ++nPass)
        for (size_t k = 0; k < a.size();)
            if (!ApplyRules(a, k))
                ++k;
    // The balancer comes after the rules because it only reorders and appends close tags, while
    // the rules can move open tags as well.
    tBalanceXMLLineTags(a);
    std::wstring s;
    for (const tsXMLLineToken& t : a)
        s += t.m_sText;
    return s;
}

// ---------------------------------------------------------------------------
// The importer

int CImporterXMLLineByLine::OpenDatasource(const wchar_t* sPath)
{
    // The file is not touched here; Import opens it.
    m_sDatasource = sPath ? sPath : L"";
    return 1;
}

wxString CImporterXMLLineByLine::GetDatasource() { return wxString(m_sDatasource); }

std::wstring CImporterXMLLineByLine::GetFailureFolder()
{
    return tPlatformUserDataFolder(tcApp::GetAppName()) + L"/wqXMLLineByLine";
}

int CImporterXMLLineByLine::LoadDictionary(int&, wchar_t*)
{
    tcDebugContext ctx(L"XMLLineByLine_LoadDictionary");
    if (!m_pDoc)
        return -1;
    // The schema has to be in place before AllocateElementByID can make the root from element type
    // 1.
    CreateDefaultVantorDTD(m_pDoc);
    CreateDefaultEntities(m_pDoc);
    CreateDefaultRefLabels(m_pDoc);
    m_pDoc->SetupDefaultSorting();
    tcNode* pRoot = m_pDoc->AllocateElementByID(1, true, false);
    if (!pRoot || !pRoot->IsClass(NODE_DICTIONARY))
    {
        // Nothing owns the root before SetDictionary, so one of the wrong class is freed here;
        // deleting null does nothing.
        delete pRoot;
        AddLoadError(L"XML line by line: the default schema has no dictionary root");
        return -1;
    }
    tcDictionary* pDictionary = static_cast<tcDictionary*>(pRoot);
    m_pDoc->SetDictionary(pDictionary);
    pDictionary->Create(L"-", L"-", 0, L"-", 0, L"", L"Kvora Import");
    tApp()->nSelectedSection = 0;
    // The new document is this IO's own: its first section is the target,
    // whichever document is current.
    const int nResult = Import(pDictionary->GetLanguage(0));
    // Made even when Import refused, which is why its result is kept and returned afterwards.
    CreateDefaultLabelSets(m_pDoc);
    return nResult;
}

int CImporterXMLLineByLine::LoadMerge(int&, wchar_t*)
{
    tcDebugContext ctx(L"XMLLineByLine_LoadMerge");
    tcDocument* pCurrent = tApp()->GetCurrentDoc();
    // New entries are made in this IO's document; putting them into another
    // document's section would mix node IDs of two documents.
    if (!pCurrent || pCurrent != m_pDoc)
    {
        AddLoadError(L"XML line by line: the import can only be merged into the document it belongs to.");
        return -1;
    }
    tcDictionary* pDictionary = pCurrent->GetDictionary();
    // The selection belongs to the application, not to this document, so it is checked against the
    // dictionary's section count; an index out of range counts as no selection.
    const int nSection = tApp()->nSelectedSection;
    tcLanguage* pSection =
        pDictionary && nSection >= 0 && nSection < pDictionary->GetNumSections() ? pDictionary->GetLanguage(nSection)
                                                                                 : nullptr;
    if (!pSection)
    {
        AddLoadError(L"XML line by line: no language section is selected to import into.");
        return -1;
    }
    return Import(pSection);
}

int CImporterXMLLineByLine::Import(tcLanguage* pSection)
{
    // Line makes its entries from element type 4, so a schema without it is refused before any
    // file is opened or created.
    if (!pSection || !m_pDoc || !m_pDoc->GetDTD() || !m_pDoc->GetDTD()->GetElementByID(4))
    {
        AddLoadError(L"XML line by line: the document has no entry element type (ID 4) to import into.");
        return -1;
    }
    m_pSection = pSection;
    wxStopWatch sw;
    // Reset for each run, so that one object can import more than once.
    m_nFailed = 0;
    m_nLine = 0;

    const std::wstring sFolder = GetFailureFolder();
    // Missing parent folders are made too. Mode 0700 keeps the folder to the user, as the failure
    // files hold text from the imported document.
    if (!wxFileName::DirExists(sFolder))
        wxFileName::Mkdir(sFolder, 0700, wxPATH_MKDIR_FULL);
    m_pFailedFile = tCreateUTF8TextFile(wxString(sFolder + L"/wqFailed.txt"), false);
    m_pFailedCleanedFile = tCreateUTF8TextFile(wxString(sFolder + L"/wqFailedCleaned.txt"), false);

    unsigned nNonEmpty = 0;
    int nKind = 0;
    FILE* pIn = tOpenTextFile(wxString(m_sDatasource), nKind, static_cast<teEncoding>(-1));
    if (pIn)
    {
        tcTextLineReader reader;
        std::wstring sLine;
        while (!feof(pIn))
        {
            // Every line is UTF-8, whatever mark the file starts with.
            reader.ReadLineStr(sLine, pIn, 3, -1);
            // An empty read at the end of the file is what follows a final line break, not a line
            // of its own, so it is not counted.
            if (sLine.empty() && feof(pIn))
                break;
            // Empty lines count here but not in nNonEmpty: the lines "a", "", "b" give 3 and 2,
            // and b keeps its number 3 in the file.
            ++m_nLine;
            if (sLine.empty())
                continue;
            Line(sLine);
            ++nNonEmpty;
        }
        tCloseTextFile(pIn);
    }
    tCloseTextFile(m_pFailedFile);
    tCloseTextFile(m_pFailedCleanedFile);
    // Cleared so that a later call of Line from outside an import finds null and writes nothing to
    // a closed file.
    m_pFailedFile = nullptr;
    m_pFailedCleanedFile = nullptr;
    const long nMs = sw.Time();
    // This also guards the division below. With 8 non-empty lines and 3 failures the message shows
    // 37.50%.
    if (nNonEmpty > 0)
    {
        const wxString sText = wxString::Format(
            L"TOOK: %.3f s | LINES: %d NON-EMPTY LINES: %d FAILED: %d (%.2f%%)", static_cast<double>(nMs) / 1000.0,
            static_cast<int>(m_nLine), static_cast<int>(nNonEmpty), static_cast<int>(m_nFailed),
            static_cast<double>(static_cast<float>(m_nFailed) * 100.0f / static_cast<float>(nNonEmpty)));
        tPromptMessageBox(sText.ToStdWstring(), std::wstring(), wxOK | wxCENTRE, wxOK);
    }
    // Failed lines do not change the result; GetNumFailed gives their number.
    return 0;
}

void CImporterXMLLineByLine::Line(const std::wstring& sLine)
{
    const std::wstring sRepaired = tRepairXMLLine(sLine);
    if (sRepaired != sLine)
    {
        vkLog(L"CHANGED:%s", sLine.c_str());
        vkLog(L"TO:     %s", sRepaired.c_str());
    }
    tcNode* pNode = m_pDoc->AllocateElementByID(4, true, false);
    // The node has no owner until InsertEntry, so it is freed here if it cannot be used.
    if (!pNode || !pNode->IsKindOfClass(NODE_ENTRY) || !m_pSection)
    {
        delete pNode;
        return;
    }
    tcEntry* pEntry = static_cast<tcEntry*>(pNode);
    // Inserted before it is parsed and not taken out again on failure, so a failed line still
    // leaves an entry in the section.
    m_pSection->InsertEntry(pEntry);
    if (!pEntry->ParseXML(wxString(sRepaired), m_pDoc, 0, nullptr))
    {
        ++m_nFailed;
        // The line as read goes to one file and the repaired one to the other, so equal positions
        // in the two belong together when both could be created. A null file is skipped.
        for (std::pair<FILE*, const std::wstring*> f : {std::make_pair(m_pFailedFile, &sLine),
                                                        std::make_pair(m_pFailedCleanedFile, &sRepaired)})
            if (f.first)
            {
                const std::string s = tToUTF8(*f.second) + "\n";
                fwrite(s.data(), 1, s.size(), f.first);
            }
    }
    // Roots and sections brought in by the line give their children to
    // their parent and go.
    for (;;)
    {
        // Searched anew after each removal, because the children just moved up may be special
        // nodes themselves and an older list could hold nodes that are gone.
        std::vector<tcNode*> apSpecial;
        pEntry->FindDescendantsOfElementType(1, apSpecial);
        pEntry->FindDescendantsOfElementType(2, apSpecial);
        if (apSpecial.empty())
            break;
        vkLog(L"XML line by line: Deleting special node");
        vkLogVisibleWarning(L"Deleting 'special' element encountered. Please see the associated 'Sample' giving further "
                            L"guidance on how the XML Line by Line importer works and its specific niche purpose.");
        tcNode* pSpecial = apSpecial.front();
        tcNode* pParent = pSpecial->GetParent();
        while (pParent && pSpecial->GetNumChildren() > 0)
        {
            // The child is detached first, then offered to the parent in its ordered place, then
            // at the end. If neither gave it a parent, nothing owns it and it is deleted.
            tcNode* pChild = pSpecial->GetChildren()[0];
            pSpecial->RemoveChildByIndex(0);
            if (pParent->AddChildOrdered(pChild) < 0)
                pParent->AddChildLast(pChild);
            if (!pChild->GetParent())
                delete pChild;
        }
        // Taken out of the document while the object still exists, then freed; the next search
        // must no longer find it.
        m_pDoc->DeleteTreeFromDoc(pSpecial);
        delete pSpecial;
    }
    // Raised when the special nodes are gone, but before the line number below is set.
    Evt_LemmaInserted.Trigger(nullptr, pEntry);
    // Optional: only a schema whose entry element has an attribute named "line" gets the number,
    // which counts empty lines too.
    if (tcAttribute* pLine = pEntry->GetElement()->FindAttributeByName(L"line"))
        pEntry->SetAttributeDisplayByString(pLine, wxString::Format(L"%d", static_cast<int>(m_nLine)).wc_str(), false,
                                            wxString());
}
