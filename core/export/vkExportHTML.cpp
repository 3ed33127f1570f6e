/*
 * Exports dictionary sections as HTML in one of three layouts (a single file, an index with one
 * file per letter, or one file per entry), and holds the preview's zoom table and the letter-group
 * and file-name helpers. Export_HTML merges stored settings into the options, asks for a path per
 * section and hands each one to a tcHTMLSectionWriter. The writer owns one generator and one
 * exporter and reuses both for every file it produces. For each file the order is Open,
 * SetLanguage, Head, body, Foot, Close, because opening resets the exporter's section and closing
 * decides whether the target is replaced. Navigation and markup go raw to the generator, while
 * headwords and articles pass through the exporter.
 */
#include "export/vkExportHTML.h"
#include "export/vkTermExport.h"

#include "export/vkExportBusy.h"
#include "export/vkExportFileNames.h"
#include "export/vkExportFormatted.h"
#include "export/vkFormattedExporterRegistry.h"
#include "export/vkHTMLGenerator.h"
#include "foundation/vkReplacingFile.h"
#include "foundation/vkAssert.h"
#include "foundation/vkCase.h"
#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkFile.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkProperties.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"
#include "foundation/vkXML.h"
#include "io/vkExportOptions.h"
#include "io/vkIO.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkValueHelpers.h"

#include <wx/filename.h>
#include <wx/stream.h>
#include <wx/wfstream.h>

#include <cmath>
#include <cstdio>
#include <memory>

// Zoom ----------------------------------------------------------------------

namespace
{
// Ascending factors addressed by zoom level. Level 10 is 1.0, so it is the unscaled one; levels 0
// and 23 give 0.25 and 4.0.
const float kZoomFactors[24] = {0.25f, 1.0f / 3.0f, 0.4f, 0.5f, 2.0f / 3.0f, 0.7f, 0.75f, 0.8f,
                                0.9f,  0.95f,       1.0f, 1.1f, 1.2f,        1.3f, 1.4f,  1.5f,
                                1.75f, 2.0f,        2.25f, 2.5f, 2.75f,      3.0f, 3.5f,  4.0f};
}

// An index into kZoomFactors, not a percentage. The functions below use it without a range check,
// so whoever sets it must keep it between g_nZoomMin and g_nZoomMax.
int g_nZoom = 10;
int g_nZoomDefault = 10;
int g_nZoomMin = 0;
// The last index of the 24 factors; it has to change together with the table.
int g_nZoomMax = 23;

float tGetZoomFactor() { return kZoomFactors[g_nZoom]; }

// Rounded to the nearest whole number, so level 1 (one third) shows as 33 and level 4 (two thirds)
// as 67.
int tGetZoomLevelPercentage() { return static_cast<int>(std::lround(kZoomFactors[g_nZoom] * 100.0f)); }

// Compares levels, not factors: a default moved away from 10 would count as unscaled although its
// factor is not 1.0.
bool tZoomScalesPreview() { return g_nZoom != g_nZoomDefault; }

// Letter groups and file names ---------------------------------------------

std::vector<tsHTMLLetterGroup>* g_pHTMLLetterGroups = nullptr;

// Answers the character code an entry is filed under in the index, or 0 for the group without a
// letter. A null or empty headword gives 0.
int tGetHTMLIndexLetter(const wchar_t* sHeadword)
{
    if (!sHeadword || !*sHeadword)
        return 0;
    const wchar_t* p = sHeadword;
    // Leading apostrophes and equals signs are skipped first and curly double quotes after them,
    // so a headword such as ='abc is filed under its a, upper-cased.
    while (*p == L'\'' || *p == L'=')
        ++p;
    while (*p == L'\x201C' || *p == L'\x201D')
        ++p;
    // The headword consisted of skipped marks alone, so no letter is left to file it under.
    if (!*p)
        return 0;
    // The diacritic goes before the case change, so that accented and plain forms, small or
    // capital, share one group.
    return static_cast<int>(tToUpper(tStripDiacritic(*p)));
}

// A linear search, since a section has few distinct letters. The pointer leads into the vector and
// is valid only until the vector grows; null means that no entry has used this letter yet.
tsHTMLLetterGroup* tFindExistingHTMLLetterGroup(std::vector<tsHTMLLetterGroup>& aGroups, int nLetter)
{
    for (tsHTMLLetterGroup& group : aGroups)
        if (group.nLetter == nLetter)
            return &group;
    return nullptr;
}

// Finds the group of the letter or appends a new one, so groups stand in the order in which their
// letters first occur. Appending may move the vector's elements, so earlier pointers into it must
// not be kept across a call.
tsHTMLLetterGroup* tFindHTMLLetterGroup(std::vector<tsHTMLLetterGroup>& aGroups, int nLetter, const wxString& sBase,
                                        const wxString& sExtension)
{
    if (tsHTMLLetterGroup* pGroup = tFindExistingHTMLLetterGroup(aGroups, nLetter))
        return pGroup;
    tsHTMLLetterGroup group;
    group.nLetter = nLetter;
    if (nLetter)
        group.sLetter = std::wstring(1, static_cast<wchar_t>(nLetter));
    // With base "out/dict" and extension "html", the letter A gives "out/dict_A.html" and letter 0
    // gives "out/dict_-.html". The base keeps its folder, so the name can be opened as it is.
    group.sFileName = sBase + L"_" + (nLetter ? wxString(group.sLetter) : wxString(L"-")) + L"." + sExtension;
    aGroups.push_back(group);
    return &aGroups.back();
}

namespace
{
// Climbs the parents to the dictionary node, which knows the document; null for a null node or one
// that hangs under no dictionary.
tcDocument* tDocumentOf(tcNode* pNode)
{
    while (pNode && !pNode->IsKindOfClass(NODE_DICTIONARY))
        pNode = pNode->GetParent();
    return pNode ? static_cast<tcDictionary*>(pNode)->GetDoc() : nullptr;
}
}

// Builds the name of an entry's own file, without a folder. The configured query is asked first,
// and the headword serves when there is no query or it yields nothing. A null entry gives an empty
// name, without even the extension.
wxString tGetHTMLEntryFileName(tcEntry* pEntry, const tsHTMLOptions& options)
{
    wxString sName;
    if (!pEntry)
        return sName;
    if (!options.sFilenameQuery.empty())
        sName = tQuery(pEntry, options.sFilenameQuery.c_str());
    if (sName.empty())
    {
        tcDocument* pDoc = tDocumentOf(pEntry);
        // Entities are expanded before the name is formed, so that it holds the characters they
        // stand for and not their source notation. Without a document the expansion gets a null
        // DTD.
        std::wstring s = tExpandEntities(pDoc ? pDoc->GetDTD() : nullptr, pEntry->GetLemmaSign());
        for (wchar_t& c : s)
            if (c < 0xD800 || c > 0xDFFF)
                c = tStripDiacritic(c);
        sName = s;
        // Keeps homonyms in separate files: a headword "bank" with number 2 becomes "bank_2.html".
        // A name that came from the query gets no number, so the query itself has to tell homonyms
        // apart.
        if (const int nHom = pEntry->GetHomNum())
            sName += wxString::Format(L"_%d", nHom);
    }
    sName += L".html";
    // Runs last, so that characters brought in by the query or the headword are covered along with
    // the extension.
    tMakeValidFilename(sName);
    return sName;
}

// Derived from the same function that names the file when it is written, so index links and files
// agree as long as both get the same options.
std::string tGetHTMLEntryFileURL(tcEntry* pEntry, const tsHTMLOptions& options)
{
    return tGetURLFromFilename(tGetHTMLEntryFileName(pEntry, options).wc_str());
}

// Templates -----------------------------------------------------------------

namespace
{
bool tSectionIsRTL(tcLanguage* pSection)
{
    return pSection && (pSection->GetAttributeIByID(2) & 4) != 0;
}

// Calls fLine with every line of the template; false when it cannot be
// opened.
template <class tfLine>
bool tReadTemplateLines(const wxString& sFile, tfLine fLine)
{
    // An empty path counts as a template that cannot be opened, which makes the callers fall back
    // to the generator's own header and footer.
    return !sFile.empty() && tForEachTextFileLine(sFile, static_cast<teEncoding>(g_nEncoding), fLine);
}
}

// Writes the template up to, but not including, the line that holds the placeholder; other text on
// that line is dropped too. In a template without the placeholder every line belongs to the head,
// and the tail then writes nothing.
void tWriteHTMLTemplateHead(tcExportFormatted* pExporter, const wxString& sTemplateFile, const wchar_t* sPlaceholder)
{
    tcOutputGenerator* pGenerator = pExporter ? pExporter->m_pGenerator : nullptr;
    if (!pGenerator)
        return;
    const std::wstring sMark = sPlaceholder ? sPlaceholder : L"";
    const bool bRead = tReadTemplateLines(sTemplateFile, [&](const std::wstring& sLine) {
        if (sLine.find(sMark) != std::wstring::npos)
            return false;
        tWriteRaw(pGenerator, tToUTF8(sLine) + "\r\n");
        return true;
    });
    // The fallback header takes its direction from the exporter's current section, so SetLanguage
    // must have run before this call; without a section it is written left to right.
    if (!bRead)
        pGenerator->WriteHeader(tSectionIsRTL(pExporter->m_pLanguage));
}

// Reads the template again from its start and writes only what follows the first placeholder line.
// It should get the same file and placeholder as the head, or the two halves will not fit
// together.
void tWriteHTMLTemplateTail(tcExportFormatted* pExporter, const wxString& sTemplateFile, const wchar_t* sPlaceholder)
{
    tcOutputGenerator* pGenerator = pExporter ? pExporter->m_pGenerator : nullptr;
    if (!pGenerator)
        return;
    const std::wstring sMark = sPlaceholder ? sPlaceholder : L"";
    bool bAfter = false;
    const bool bRead = tReadTemplateLines(sTemplateFile, [&](const std::wstring& sLine) {
        if (bAfter)
            tWriteRaw(pGenerator, tToUTF8(sLine) + "\r\n");
        else if (sLine.find(sMark) != std::wstring::npos)
            bAfter = true;
        return true;
    });
    if (!bRead)
        pGenerator->WriteFooter();
}

// Export --------------------------------------------------------------------

namespace
{
const wchar_t* const kPlaceholder = L"$PLACEHOLDER$";

std::string tLetterText(const tsHTMLLetterGroup& group) { return tToUTF8(tEscapeHTMLChars(group.sLetter.c_str())); }

// The letter as an anchor name; "-" for entries without one.
std::string tLetterAnchor(const tsHTMLLetterGroup& group)
{
    return group.nLetter ? tEscapeHTMLAttr8(tToUTF8(group.sLetter)) : std::string("-");
}

// Drops the folder and keeps the file name, so links are relative and the exported files can be
// moved together. It works because the linked files are created in the same folder.
std::string tHref(const wxString& sPath)
{
    return tEscapeHTMLAttr8(tGetURLFromFilename(wxFileName(sPath).GetFullName().wc_str()));
}

// The busy notice, only where a user can see it.
std::unique_ptr<tcExportBusyNotice> tBusy(const std::wstring& sText)
{
    // Callers just hold the result for as long as the work lasts, so a null notice needs no
    // special handling.
    if (!tPromptMayShowProgress())
        return nullptr;
    return std::make_unique<tcExportBusyNotice>(sText);
}

// Keeps the process-wide group pointer set while a letter export writes.
class tcLetterGroupScope
{
public:
    // Clearing in the destructor covers the early returns of a failed export as well. The pointer
    // is set to null, not to its former value, so scopes must not be nested.
    explicit tcLetterGroupScope(std::vector<tsHTMLLetterGroup>* pGroups) { g_pHTMLLetterGroups = pGroups; }
    ~tcLetterGroupScope() { g_pHTMLLetterGroups = nullptr; }
};

// The writing of one section; the exporter and generator live as long as
// it.
class tcHTMLSectionWriter
{
public:
    // The options are kept by reference and must outlive the writer. The HTML settings go into the
    // generator, and the writer's methods read them back from there.
    tcHTMLSectionWriter(tcLanguage* pSection, const SExportOptions& options, const tsHTMLOptions& html,
                        bool bIndex, bool bHeader)
        : m_pSection(pSection), m_Options(options), m_bIndex(bIndex), m_bHeader(bHeader)
    {
        m_Generator.m_bPreview = false;
        m_Generator.m_nStyleSheetMode = html.bUseStyleSheets ? 1 : 0;
        m_Generator.m_HTMLOptions = html;
        m_pExporter = tAllocExporter();
        // A termbase layout that writes synonyms as lines of their own
        // keeps them; every other layout writes each entry once.
        auto* pTermbase = dynamic_cast<tcTermbaseExport*>(m_pExporter);
        // The cast gives null for an exporter that is not a termbase layout, and the flag is then
        // true.
        m_pExporter->m_bOncePerEntry = !(pTermbase && pTermbase->GetSynonymsAsXRefs());
    }
    // The exporter is released while the generator, a member, still exists; members are destroyed
    // only after this body.
    ~tcHTMLSectionWriter() { tDelExporter(m_pExporter); }

    // Answers 1 when every file was written and -1 at the first failure. Files finished before the
    // failure stay on disk.
    int Write(const std::wstring& sPath)
    {
        switch (m_Generator.m_HTMLOptions.nOutputMode)
        {
        case 1: return WriteByLetter(sPath);
        case 2: return WriteByEntry(sPath);
        default: return WriteOneFile(sPath);
        }
    }

private:
    // Opens the exporter on the file; a file that cannot be opened is shown
    // by name. The exporter writes through a buffer: the generator writes
    // many small pieces and the file stream has none of its own.
    bool Open(const wxString& sPath)
    {
        auto pFile = std::make_unique<tcReplacingFileOutputStream>(sPath.ToStdWstring());
        if (!pFile->IsOk())
        {
            vkLogVisibleWarningStr(tLocText("EXPORTHTML_COULD_NOT_OPEN") + L" " + sPath.ToStdWstring());
            return false;
        }
        // Stored only once the stream is known to be good, so a failed Open leaves no file behind
        // in the members and needs no Close.
        m_pFile = std::move(pFile);
        m_pBuffer = std::make_unique<wxBufferedOutputStream>(*m_pFile, 1 << 16);
        // Init clears the exporter's section, so callers set the language again after each Open.
        // The exporter writes to this stream without owning it; the writer's members do.
        m_pExporter->Init(m_pBuffer.get(), &m_Options, &m_Generator);
        return true;
    }
    // Done; the file replaces its target only when it was written whole,
    // otherwise the old file stays and the failure is shown by name.
    bool Close()
    {
        // Done comes first because it can still produce output, such as a header that is written
        // last. Only then does Sync push the buffer into the file, so that the check below sees
        // late write errors.
        m_pExporter->Done();
        m_pBuffer->Sync();
        const bool bWritten = m_pBuffer->IsOk() && m_pFile->IsOk();
        // The buffer refers to the file stream and must be gone before that stream is committed
        // and released.
        m_pBuffer.reset();
        // After a write error the short circuit skips Commit, which is what leaves the old target
        // in place.
        const bool bOk = bWritten && m_pFile->Commit();
        if (!bOk)
            vkLogVisibleWarningStr(tLocText("EXPORT_FILE_NOT_WRITTEN") + L" " + m_pFile->GetTarget());
        // Released only after the warning, which still needs the target's name.
        m_pFile.reset();
        return bOk;
    }
    void Raw(const std::string& s) { tWriteRaw(&m_Generator, s); }
    void Head()
    {
        // Head and Foot test the same flag, so a file gets both or neither; without them it is a
        // bare fragment to be placed in another page.
        if (m_bHeader)
            tWriteHTMLTemplateHead(m_pExporter, m_Generator.m_HTMLOptions.sTemplateFile, kPlaceholder);
    }
    void Foot()
    {
        if (m_bHeader)
            tWriteHTMLTemplateTail(m_pExporter, m_Generator.m_HTMLOptions.sTemplateFile, kPlaceholder);
    }
    void Headword(tcEntry* pEntry)
    {
        const wchar_t* s = pEntry->GetLemmaSign();
        // Goes through Outs and not Raw, so that the exporter expands and the generator encodes
        // the text as it does in an article.
        m_pExporter->Outs(s, static_cast<unsigned int>(std::wcslen(s)), false);
    }
    // Loads the entry through the current IO; false (with the warning)
    // when it is to be skipped.
    bool Load(tcEntry* pEntry)
    {
        tcIO* pIO = tApp() ? tApp()->GetCurrentIO() : nullptr;
        // Without an application or a current IO there is nothing to load from, and the entry is
        // written as it stands in memory.
        if (!pIO)
            return true;
        bool bProblem = false;
        // A load that succeeds but reports a problem is treated like a failed one.
        if (pIO->LoadEntry(pEntry, bProblem, false) && !bProblem)
            return true;
        vkLogVisibleWarning(L"Error loading entry during export, entry skipped [%d]", static_cast<int>(pEntry->GetID()));
        return false;
    }
    // Sorts the section's direct entry children into groups, keeping their order within each.
    // Filters are not applied here, so a letter whose entries are all excluded later still has its
    // group.
    void BuildGroups(std::vector<tsHTMLLetterGroup>& aGroups, const wxString& sBase, const wxString& sExt)
    {
        for (tcNode* pChild : m_pSection->GetChildren())
            if (pChild && pChild->IsKindOfClass(NODE_ENTRY))
            {
                auto* pEntry = static_cast<tcEntry*>(pChild);
                // The returned pointer is used at once, since the next new letter may move the
                // groups.
                tFindHTMLLetterGroup(aGroups, tGetHTMLIndexLetter(pEntry->GetLemmaSign()), sBase, sExt)
                    ->apEntries.push_back(pEntry);
            }
    }
    // The chosen path split at the last "." of its file name; a name
    // without one keeps the whole path as base and gets "html".
    static void SplitPath(const wxString& sPath, wxString& sBase, wxString& sExt)
    {
        const int nDot = sPath.Find(L'.', true);
        const int nSep = sPath.Find(L'/', true);
        // A dot in front of the last slash belongs to a folder: "v1.2/dict" keeps its whole path
        // as base, while "v1.2/dict.htm" splits into "v1.2/dict" and "htm".
        if (nDot == wxNOT_FOUND || nDot < nSep)
        {
            sBase = sPath;
            sExt = L"html";
            return;
        }
        sBase = sPath.Left(static_cast<size_t>(nDot));
        sExt = sPath.Mid(static_cast<size_t>(nDot) + 1);
    }

    int WriteOneFile(const std::wstring& sPath)
    {
        auto pBusy = tBusy(tLocText("EXPORT_EXPORTING"));
        if (!Open(sPath))
            return -1;
        // Has to stand between Open, which clears the section, and Head, whose fallback header
        // reads it.
        m_pExporter->SetLanguage(m_pSection);
        Head();
        m_pExporter->WriteLanguage(m_pSection);
        Foot();
        return Close() ? 1 : -1;
    }

    // Writes the index under the chosen path first and then one file per letter beside it. An
    // index link such as "dict_A.html#17" meets the anchor that the letter file writes in front of
    // the entry with ID 17.
    int WriteByLetter(const std::wstring& sPath)
    {
        wxString sBase, sExt;
        SplitPath(sPath, sBase, sExt);
        std::vector<tsHTMLLetterGroup> aGroups;
        // Declared after the groups, so on every way out the global pointer is cleared before the
        // vector it points to is destroyed.
        tcLetterGroupScope scope(&aGroups);
        BuildGroups(aGroups, sBase, sExt);
        if (!Open(sPath))
            return -1;
        m_pExporter->SetLanguage(m_pSection);
        Head();
        std::string s = "<p align=center>\r\nIndex | ";
        for (size_t i = 0; i < aGroups.size(); ++i)
            s += (i ? " | " : "") + std::string("<a href=\"") + tHref(aGroups[i].sFileName) + "\">" +
                 tLetterText(aGroups[i]) + "</a>";
        Raw(s + "</p>\r\n");
        for (const tsHTMLLetterGroup& group : aGroups)
        {
            Raw("<p><b>" + tLetterText(group) + "</b><br>\r\n");
            for (tcEntry* pEntry : group.apEntries)
            {
                // The same test guards the entry in its letter file below, so that index and
                // article files agree on what is exported.
                if (!m_pExporter->IncludeArticle(pEntry))
                    continue;
                Raw("<br><a href=\"" + tHref(group.sFileName) + "#" + std::to_string(pEntry->GetID()) + "\">");
                Headword(pEntry);
                Raw("</a>\r\n");
            }
        }
        Foot();
        if (!Close())
            return -1;
        for (const tsHTMLLetterGroup& group : aGroups)
        {
            auto pBusy = tBusy(tLocText("EXPORTHTML_EXPORTING") + L": " + group.sFileName.ToStdWstring() + L" ...");
            if (!Open(group.sFileName))
                return -1;
            m_pExporter->SetLanguage(m_pSection);
            Head();
            std::string sNav = "<p align=center>\r\n<a href=\"" + tHref(sPath) + "\">Index</a> | ";
            for (size_t i = 0; i < aGroups.size(); ++i)
            {
                if (i)
                    sNav += " | ";
                // Identity of the element tells the current letter, which is shown as plain text
                // and not as a link to itself. This relies on the outer loop walking by reference
                // over a vector that no longer grows.
                if (&aGroups[i] == &group)
                    sNav += tLetterText(aGroups[i]);
                else
                    sNav += "<a href=\"" + tHref(aGroups[i].sFileName) + "\">" + tLetterText(aGroups[i]) + "</a>";
            }
            Raw(sNav + "</p>\r\n");
            for (tcEntry* pEntry : group.apEntries)
            {
                // The filter is asked before loading, so excluded entries cost no load.
                if (!m_pExporter->IncludeArticle(pEntry) || !Load(pEntry))
                    continue;
                Raw("<a name=\"" + std::to_string(pEntry->GetID()) + "\"></a>");
                m_pExporter->WriteArticle(pEntry);
                Raw("\r\n");
            }
            Foot();
            if (!Close())
                return -1;
        }
        return 1;
    }

    // Writes one file per included entry into the folder of the chosen path. The path itself
    // becomes the index when one is wanted and otherwise supplies only the folder.
    int WriteByEntry(const std::wstring& sPath)
    {
        const std::wstring sExporting = tLocText("EXPORTHTML_EXPORTING");
        tcProgressDialog progress;
        progress.Init(sExporting, sExporting + L":" + std::wstring(59, L' '), 100, 7);
        wxString sBase, sExt;
        SplitPath(sPath, sBase, sExt);
        const wxString sFolder = wxFileName(sPath).GetPathWithSep();
        std::vector<tsHTMLLetterGroup> aGroups;
        BuildGroups(aGroups, sBase, sExt);
        const std::string sIndexHref = tHref(sPath);
        if (m_bIndex)
        {
            if (!Open(sPath))
                return -1;
            m_pExporter->SetLanguage(m_pSection);
            Head();
            // Here the letters link to anchors within the index page itself; the navigation of the
            // entry files uses the same anchors behind the index's file name.
            std::string s = "<p align=center>\r\nIndex | ";
            for (size_t i = 0; i < aGroups.size(); ++i)
                s += (i ? " | " : "") + std::string("<a href=\"#") + tLetterAnchor(aGroups[i]) + "\">" +
                     tLetterText(aGroups[i]) + "</a>";
            Raw(s + "</p>\r\n");
            for (const tsHTMLLetterGroup& group : aGroups)
            {
                Raw("<p><a name=\"" + tLetterAnchor(group) + "\"></a><b>" + tLetterText(group) + "</b><br>\r\n");
                for (tcEntry* pEntry : group.apEntries)
                {
                    if (!m_pExporter->IncludeArticle(pEntry))
                        continue;
                    Raw("<br><a href=\"" + tEscapeHTMLAttr8(tGetHTMLEntryFileURL(pEntry, m_Generator.m_HTMLOptions)) +
                        "\">");
                    Headword(pEntry);
                    // Tells homonyms apart in the list, where their headwords look the same; 0
                    // means that the entry has no number.
                    if (const int nHom = pEntry->GetHomNum())
                    {
                        Raw("<sup>");
                        const std::wstring sHom = std::to_wstring(nHom);
                        m_pExporter->Outs(sHom.c_str(), static_cast<unsigned int>(sHom.size()), false);
                        Raw("</sup>");
                    }
                    Raw("</a>\r\n");
                }
            }
            Foot();
            if (!Close())
                return -1;
        }
        size_t n = 0;
        size_t nTotal = 0;
        // Counts the entries before filtering, and n below also advances for excluded ones, so the
        // progress reaches its end whatever the filter drops.
        for (const tsHTMLLetterGroup& group : aGroups)
            nTotal += group.apEntries.size();
        for (const tsHTMLLetterGroup& group : aGroups)
            for (tcEntry* pEntry : group.apEntries)
            {
                if (progress.ShouldUpdate())
                    progress.Update(static_cast<unsigned>(n * (100.0 / static_cast<double>(nTotal))),
                                    sExporting + L": " + (group.nLetter ? group.sLetter : std::wstring(L"-")));
                ++n;
                if (!m_pExporter->IncludeArticle(pEntry))
                    continue;
                if (!Open(sFolder + tGetHTMLEntryFileName(pEntry, m_Generator.m_HTMLOptions)))
                    return -1;
                m_pExporter->SetLanguage(m_pSection);
                Head();
                if (m_bIndex)
                {
                    std::string sNav = "<p align=center>\n<a href=\"" + sIndexHref + "\">Index</a> | ";
                    for (size_t i = 0; i < aGroups.size(); ++i)
                        sNav += (i ? " | " : "") + std::string("<a href=\"") + sIndexHref + "#" +
                                tLetterAnchor(aGroups[i]) + "\">" + tLetterText(aGroups[i]) + "</a>";
                    Raw(sNav + "</p>\n");
                }
                if (Load(pEntry))
                {
                    m_pExporter->WriteArticle(pEntry);
                    Foot();
                }
                if (!Close())
                    return -1;
            }
        progress.Done();
        return 1;
    }

    tcLanguage* m_pSection;
    const SExportOptions& m_Options;
    bool m_bIndex;
    bool m_bHeader;
    tcHTMLGenerator m_Generator;
    tcExportFormatted* m_pExporter = nullptr;
    // Declared before the buffer and so destroyed after it: a buffer that still holds data at
    // destruction can flush into a stream that exists.
    std::unique_ptr<tcReplacingFileOutputStream> m_pFile;
    std::unique_ptr<wxBufferedOutputStream> m_pBuffer;
};

std::wstring tTextAttr1(tcNode* pNode)
{
    const wchar_t* s = pNode ? pNode->GetAttributeSByID(1) : nullptr;
    return s ? s : L"";
}
}

// Exports one section to a given path without asking the user anything. Answers 1 on success and
// -1 for a missing document or section or a file that could not be written.
int tExportHTMLSection(tcDocument* pDoc, tcLanguage* pSection, const SExportOptions& options,
                       const tsHTMLOptions& htmlOptions, const std::wstring& sPath, bool bGenerateIndex,
                       bool bGenerateHeader)
{
    if (!pDoc || !pSection)
        return -1;
    tcHTMLSectionWriter writer(pSection, options, htmlOptions, bGenerateIndex, bGenerateHeader);
    return writer.Write(sPath);
}

// Exports the sections one after the other, each to a file the user chooses. Answers 1 when all
// are done, 0 when the user gives no path and -1 on a failure; sections written before that
// remain. The data argument must point to a tsHTMLOptions.
int Export_HTML(tcDocument* pDoc, const SExportOptions& options, void* data)
{
    tcDebugInfo debugInfo("Export_HTML");
    if (!data)
        tAssert("vkExportHTML", 276, "data");
    // A reference to the caller's object: the settings read below overwrite its fields and are
    // still there after the call.
    auto& html = *static_cast<tsHTMLOptions*>(data);
    if (!pDoc || !pDoc->GetDictionary())
        tAssert("vkExportHTML", 276, "pDoc->GetDictionary()");
    bool bIndex = true;
    bool bHeader = true;
    if (tcProperties* p = html.pProperties)
    {
        bIndex = p->GetBool(L"/Exporters/HTML", L"GenerateIndex", true);
        bHeader = p->GetBool(L"/Exporters/HTML", L"GenerateHTMLHeader", true);
        // The present value is passed as the default, so a setting that is not stored leaves the
        // caller's choice alone.
        html.sOverridePathImages =
            p->GetStringS(L"/Exporters/HTML", L"OverridePathImages", html.sOverridePathImages.c_str());
        html.sOverridePathSounds =
            p->GetStringS(L"/Exporters/HTML/Sounds", L"OverridePathSounds", html.sOverridePathSounds.c_str());
        html.bAudioTag = p->GetBool(L"/Exporters/HTML/Sounds", L"AudioTag", html.bAudioTag);
        html.bAudioTagNoDownload = p->GetBool(L"/Exporters/HTML/Sounds", L"AudioTagNoDownload", html.bAudioTagNoDownload);
        html.bAudioTagControls = p->GetBool(L"/Exporters/HTML/Sounds", L"AudioTagControls", html.bAudioTagControls);
        html.sFilenameQuery = p->GetStringS(L"/Exporters/HTML", L"FilenameQuery", L"");
    }
    tcDictionary* pDict = pDoc->GetDictionary();
    // Collected before the loop because each file prompt states the section's position and the
    // total, such as 2 of 3.
    std::vector<tcLanguage*> aSections;
    for (tcNode* pChild : pDict->GetChildren())
        if (pChild && pChild->IsKindOfClass(NODE_SECTION))
            aSections.push_back(static_cast<tcLanguage*>(pChild));
    const std::wstring sWildcard =
        tLocText("FILETYPE_HTML") + L" (*.html;*.htm)|*.html;*.htm|" + tLocText("FILETYPE_ALL") + L" (*.*)|*.*";
    const std::wstring sDictName = tExportBaseName(pDoc);
    for (size_t i = 0; i < aSections.size(); ++i)
    {
        tcLanguage* pSection = aSections[i];
        const std::wstring sSectionName = tTextAttr1(pSection);
        const std::wstring sTitle = tFillTranslation("EXPORT_CHOOSE_FILE", sSectionName, static_cast<int>(i + 1),
                                                     static_cast<int>(aSections.size()));
        // An unnamed section is named by its number.
        wxString sDefault = wxString(sDictName + L" - ") +
                            (!sSectionName.empty() ? wxString(sSectionName) : wxString::Format(L"%d", static_cast<int>(i + 1)));
        sDefault += L".html";
        tMakeValidFilename(sDefault);
        const std::wstring sPath = tAskExportFile(pDoc, sWildcard, sDefault.ToStdWstring(), sTitle);
        if (sPath.empty())
            return 0;
        if (tExportHTMLSection(pDoc, pSection, options, html, sPath, bIndex, bHeader) < 0)
            return -1;
    }
    return 1;
}

// Drives a plain exporter without templates, index or prompts for the file. Answers 0 on success,
// -2 and -3 for a missing document or section, and -1 for a missing file name, a file that cannot
// be opened or a failed write.
int Test_ExportHTML(tcDocument* pDoc, tcLanguage* pSection, const wchar_t* sFile)
{
    tcDebugInfo debugInfo("Test_ExportHTML");
    tcLog::LogStr("Test_ExportHTML", true);
    if (!sFile)
        return -1;
    if (!pDoc)
        return -2;
    if (!pSection)
        return -3;
    SExportOptions options;
    options.bUseFilter = true;
    options.bIncludeIncomplete = true;
    tcExportFormatted exporter;
    exporter.m_bShowProgress = true;
    exporter.m_bOncePerEntry = true;
    tcHTMLGenerator generator;
    exporter.Init(sFile, &options, &generator);
    if (!exporter.IsOpen())
        return -1;
    exporter.Export(pSection);
    // Must run before the result is asked for, since it is here that the temporary file replaces
    // the target or the write error is noted. It also detaches the generator, which is destroyed
    // before the exporter.
    exporter.Done();
    return exporter.HasWriteError() ? -1 : 0;
}
