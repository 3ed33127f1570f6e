// Import of delimited text files and word lists into the selected language
// section: the settings of one import, line splitting, field paths, the
// per-line work on entries and the IO type that drives it all.
#pragma once

#include "foundation/vkProperties.h"
#include "io/vkIO.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class tcAttribute;
class tcDTD;
class tcDocument;
class tcElement;
class tcEntry;
class tcLanguage;
class tcReferences;
class tcTextFileLineReader;

// The registry GUID of the CSV importer type.
extern const _tGUID g_CSVImporterGUID;

// tsCSVColumn is one file column assigned to a document field.
struct tsCSVColumn
{
    // The field as the dialog's source list shows it: the no-field text,
    // "{Entry ID}", or element names joined by "::" ending in an attribute
    // or a references element.
    std::wstring sField;
    // 0 follows bAlwaysCreateChildren; above 0 always creates children.
    int32_t nAlwaysCreateChildren = 0;
};

// tsCSVImportSettings is everything one import was told apart from the
// delimiters; nothing of it is stored between imports.
struct tsCSVImportSettings
{
    tsCSVImportSettings();

    bool bSkipEmptyValues = false;
    // Off: every "%" of a value is written as "%%" (literal, not markup).
    bool bLeaveMarkup = false;
    // Off: a word list, each line one headword.
    bool bSplitColumns = false;
    std::wstring sNotes;
    bool bApplyToAll = false;
    bool bAlwaysCreateEntries = false;
    bool bAlwaysCreateChildren = false;
    // Off: marked all incomplete, the rows would drop out of the next
    // export, which leaves such entries out by default.
    bool bMarkIncomplete = false;
    // Element i fills from column i+1.
    std::vector<tsCSVColumn> aColumns;
    bool bIgnoreFirstRow = false;
    // Cached from Options by the importer; the line code reads only these.
    bool bRescueDiscardedValues = true;
    bool bRescueIntoAttributes = true;
    bool bUseFirstRowForAutoFieldNames = true;
    bool bOverflowUnknownListItems = true;
    // The user chose before the import to leave out the cells that no field
    // takes: nothing is rescued and nothing warned about them.
    bool bLeaveOutUnassigned = false;
    // The six advanced options, empty path.
    tcProperties Options;
};

// tsCSVFormat holds the field separator (with "\t" and "\\" escapes) and
// the text qualifier.
struct tsCSVFormat
{
    std::wstring sSeparator = L",";
    std::wstring sQualifier = L"\"";
};

// tsCSVImportState is what one import run carries from line to line.
struct tsCSVImportState
{
    uint64_t nLinesSeen = 0;
    // Entries this run made; the rest of those it counts it updated.
    int nCreated = 0;
    // The header row's cells, once read.
    std::vector<std::wstring> aFieldNames;
    // Entry IDs of the target section, filled on first need so that an ID
    // column is not a linear search per line; kept in step with the
    // entries this run creates.
    std::unordered_map<unsigned, tcEntry*> mapIDs;
    bool bIDsIndexed = false;
    // Resolved field paths by field name, so that each column's path is
    // looked up once per run.
    struct tsPath
    {
        bool bOK = false;
        std::vector<tcElement*> aElements;
        tcAttribute* pAttribute = nullptr;
        // The field is the text of the last element.
        bool bText = false;
    };
    std::map<std::wstring, tsPath> mapPaths;
    tsCSVImportState() = default;
    tsCSVImportState(const tsCSVImportState&) = delete;
    tsCSVImportState& operator=(const tsCSVImportState&) = delete;
};

// Cross-reference texts recorded per references node, resolved after the
// last line.
typedef std::map<tcReferences*, std::vector<std::wstring>> tCSVPendingRefs;

// The separator as typed with "\t" turned into a tab and "\\" into "\".
std::wstring csvEffectiveSeparator(const std::wstring& sSeparator);

// The last part of a field name that stands for the text of its element
// (an element that holds character data), not for an attribute.
extern const wchar_t* const kCSVTextField;

// One line split at the separator as typed (escapes expanded) and the
// qualifier, each cell that was not enclosed in qualifiers trimmed; never
// empty.
std::vector<std::wstring> csvSplitCells(const std::wstring& sLine, const std::wstring& sSeparator,
                                        const std::wstring& sQualifier);

// Rows of the encoding table the CSV reader names.
constexpr int kCSVEncodingWindows1252 = 22;
constexpr int kCSVEncodingUTF8 = 29;

// Opens the file as tOpenTextFile does with the default 8-bit encoding,
// except that a file without a byte-order mark whose bytes are valid UTF-8
// is read as UTF-8 (kind 3), and one whose bytes are not is read in the
// default 8-bit encoding, windows-1252 when the default is UTF-8 (pNotUTF8
// then set). nEncoding is the encoding to read kind 0 in; null when the
// file cannot be opened.
FILE* csvOpenFile(const std::wstring& sPath, int& nKind, int& nEncoding, bool* pNotUTF8 = nullptr);

// The longest record csvReadRecord makes of several lines.
constexpr size_t kCSVRecordLimit = 1048576;

// The next record of the file: one line and, in column mode, while a
// qualifier that opened a cell is still open at the line's end, that line
// end as it stood and the next line, so that a quoted cell holds its line
// breaks (up to kCSVRecordLimit characters). pUndecoded is set when a line
// of it held bytes the encoding could not read.
void csvReadRecord(tcTextFileLineReader& reader, bool bSplitColumns, const std::wstring& sSeparator,
                   const std::wstring& sQualifier, std::wstring& sRecord, bool* pUndecoded = nullptr);

// A cell as the value it gives a field: unless bLeaveMarkup is on, its "%"
// doubled and each "&" that would start a reference made the document's
// "&amp;", so that the cell's characters are what the field shows.
std::wstring csvCellValue(const tcDocument* pDoc, const tsCSVImportSettings& settings, const std::wstring& sCell);

// One line's cells; never empty. Column mode splits and trims and warns
// when cells would be dropped; word-list mode gives the whole line.
std::vector<std::wstring> csvSplitLine(const std::wstring& sLine, const tsCSVImportSettings& settings,
                                       const std::wstring& sSeparator, const std::wstring& sQualifier);

// Resolves a field name containing "::" against the schema: the element
// types of the path are appended to aElements and the attribute (or null
// for a references element at the end) stored in pAttribute.
bool csvGEAA(tcDTD* pDTD, const std::wstring& sField, std::vector<tcElement*>& aElements,
             tcAttribute*& pAttribute);

void csvImportLine(tsCSVImportState& state, int nLine, const wchar_t* sLine, tcLanguage* pSection,
                   tsCSVImportSettings& settings, const std::wstring& sSeparator, const std::wstring& sQualifier,
                   int nHeadwordColumn, int& nEntries, tCSVPendingRefs& pending);

void csvProcessLine(tsCSVImportState& state, int nLine, const std::vector<std::wstring>& aCells,
                    tcLanguage* pSection, tsCSVImportSettings& settings, int nHeadwordColumn, int& nEntries,
                    tCSVPendingRefs& pending);

// The index of the assigned column that holds headwords, or -1.
int csvFindHeadwordColumn(tcDTD* pDTD, const tsCSVImportSettings& settings);

// A column whose cells no field takes: none is assigned to it, or its field
// is one the schema does not have. nColumn counts from 0.
struct tsCSVUnassignedColumn
{
    size_t nColumn = 0;
    // Empty when no field is assigned.
    std::wstring sMissingField;
};
// The columns no field takes, up to nCells (the most cells a line of the
// file has); an "{Entry ID}" first column takes its cells.
std::vector<tsCSVUnassignedColumn> csvUnassignedColumns(tcDTD* pDTD, const tsCSVImportSettings& settings,
                                                        size_t nCells);

// Resolves the recorded cross-references against the section's headwords;
// unresolved texts go into an "Error" attribute. The unresolved count.
int csvResolveReferences(tcDocument* pDoc, tcLanguage* pSection, tCSVPendingRefs& pending);

// CImporterCSV is the IO type that imports a CSV file or word list into the
// selected section of the open document.
class CImporterCSV : public tcIO
{
public:
    CImporterCSV();
    ~CImporterCSV() override;
    int OpenDatasource(const wchar_t* sSource) override;
    wxString GetDatasource() override;
    int LoadMerge(int& nPercent, wchar_t* sMessage) override;
    int LoadDictionary(int& nPercent, wchar_t* sMessage) override;
    virtual std::wstring GetDatasourcePath();

    // Runs the import of the file with the given settings, without the
    // dialog (LoadMerge after OK; tests and batch callers).
    int ImportWithSettings(tsCSVImportSettings& settings, const tsCSVFormat& format);

    // Without a user: no question is asked (what a dialog would have asked
    // comes from the settings), and what stops the import is a failure
    // (-1) with its reason as a load error and on standard error.
    bool m_bUnattended = false;
    // What the last import did: entries made and entries updated.
    int m_nCreated = 0;
    int m_nUpdated = 0;

private:
    int Refuse(const std::wstring& sReason);
    wxString m_sDatasource;
};

// The CSV import settings of a run without a user, under "/Importers/CSV"
// of the options (a script may set them first); declared at start-up.
extern const wchar_t* const CSVIMPORT_SETTINGS_PATH;
void DeclareCSVImportOptions();
// The settings and delimiters those options give; the separator, when the
// option is empty, guessed from the file.
void csvSettingsFromOptions(const std::wstring& sPath, tsCSVImportSettings& settings, tsCSVFormat& format);
// The separator (as typed into the dialog: "\\t" for a tab) that splits the
// first lines of the file into the same number of cells: tab, ";", ",", "|",
// in that order of preference; "," when none does.
std::wstring csvGuessSeparator(const std::wstring& sPath, const std::wstring& sQualifier);
// Registers the IO type and declares its options.
void Init_CSVImporter();

tcIO* AllocateIO_CSVImporter();
bool SelectDataSource_CSVImporter(std::wstring& sPath);
