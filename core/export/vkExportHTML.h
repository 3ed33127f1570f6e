// The HTML export procedure in its three layouts (one file, one file per
// initial letter with an index file, one file per entry with an optional
// index file), the HTML templates, and the preview zoom table.
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

class tcDocument;
class tcEntry;
class tcExportFormatted;
class tcLanguage;
struct SExportOptions;
struct tsHTMLOptions;

// The preview zoom: an index into a table of 24 factors from 0.25 to 4.0.
extern int g_nZoom;
extern int g_nZoomDefault;
extern int g_nZoomMin;
extern int g_nZoomMax;
// The factor at g_nZoom; the index is not range-checked.
float tGetZoomFactor();
// The factor at g_nZoom in percent, rounded.
int tGetZoomLevelPercentage();
// The preview scales sizes only while the zoom differs from its default.
bool tZoomScalesPreview();

// tsHTMLLetterGroup is the entries of one initial letter in a one-file-per-
// letter export and the file they go to.
struct tsHTMLLetterGroup
{
    // The letter's character code; 0 for entries without one.
    int nLetter = 0;
    // The letter as text; empty for 0.
    std::wstring sLetter;
    // Base name, "_", the letter ("-" for 0), ".", extension.
    wxString sFileName;
    // In the section's order; not owned.
    std::vector<tcEntry*> apEntries;
};
// The groups of the one-file-per-letter export being written, in order of
// first occurrence; null at every other time. Links to entries use it.
extern std::vector<tsHTMLLetterGroup>* g_pHTMLLetterGroups;

// The initial letter: leading apostrophes, equals signs and curly double
// quotes skipped, diacritics stripped, upper case; 0 for an empty text.
int tGetHTMLIndexLetter(const wchar_t* sHeadword);
// The group of the letter, appended when the list has none.
tsHTMLLetterGroup* tFindHTMLLetterGroup(std::vector<tsHTMLLetterGroup>& aGroups, int nLetter,
                                        const wxString& sBase, const wxString& sExtension);
// The group of the letter, or null.
tsHTMLLetterGroup* tFindExistingHTMLLetterGroup(std::vector<tsHTMLLetterGroup>& aGroups, int nLetter);
// The file of an entry in a one-file-per-entry export: from the file-name
// query, else the headword without diacritics and "_" with the homonym
// number; ".html"; a valid file name.
wxString tGetHTMLEntryFileName(tcEntry* pEntry, const tsHTMLOptions& options);
std::string tGetHTMLEntryFileURL(tcEntry* pEntry, const tsHTMLOptions& options);

// The head of a file: the template's lines before the first line holding
// the placeholder, or the generator's header without a usable template.
void tWriteHTMLTemplateHead(tcExportFormatted* pExporter, const wxString& sTemplateFile, const wchar_t* sPlaceholder);
// The lines after the first line holding the placeholder, or the
// generator's footer without a usable template.
void tWriteHTMLTemplateTail(tcExportFormatted* pExporter, const wxString& sTemplateFile, const wchar_t* sPlaceholder);

// Asks for a file per section and writes every section: 1 done, 0 a file
// dialog was cancelled, -1 a file could not be opened (named in a visible
// warning). data is the caller's tsHTMLOptions and must not be null.
int Export_HTML(tcDocument* pDoc, const SExportOptions& options, void* data);
// Writes one section to the chosen path without asking (callers that know
// the file, benchmarks); 1 done, -1 a file could not be opened. Settings
// of pProperties are not read here.
int tExportHTMLSection(tcDocument* pDoc, tcLanguage* pSection, const SExportOptions& options,
                       const tsHTMLOptions& htmlOptions, const std::wstring& sPath, bool bGenerateIndex = true,
                       bool bGenerateHeader = true);
// One section with default options into a file: 0 done, -1 no file or it
// cannot be opened, -2 no document, -3 no section.
int Test_ExportHTML(tcDocument* pDoc, tcLanguage* pSection, const wchar_t* sFile);
