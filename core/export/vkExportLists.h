// The export procedures without a styled generator: headword lists and
// attribute-value indexes (one text file per language section), the whole
// document as the XML interchange file, and the XML export without a
// dialog for scripts and self-tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

class tcAttribute;
class tcDocument;
class tcEntry;
class tcLanguage;
class tcSortedEntry;
struct SExportOptions;

// List files: UTF-8 without a byte-order mark, one item per line, each line
// ended by a single line feed, nothing else.
//
// Writes the list of one section to sPath: the headwords of the entries
// that pass (section order, entities expanded), or, with pAttrSortBy set,
// the values of that attribute in the entries' nodes, sorted. The file is
// written under a temporary name and replaces sPath only when complete.
// False, after a visible warning naming the file, when it could not be
// written; false without a warning for a null or non-section node.
bool vkExportLemmaSigns(tcLanguage* pSection, const wchar_t* sPath, const SExportOptions& options);

// The lines of one section's list, as vkExportLemmaSigns writes them.
std::vector<std::wstring> tLemmaListLines(tcLanguage* pSection, const SExportOptions& options);

// One row of a sorted value list: the record, its value text as GetVal
// answers it, read once, and whether the record has a value at all.
struct tsSortedValueRow
{
    std::unique_ptr<tcSortedEntry> pRecord;
    std::wstring sValue;
    bool bHasValue = false;
};

// One row per node of pAttr's element in each entry (the entry itself
// included), or one row without a value for an entry without such a node,
// in the order that inserting the records one by one with
// FindEntryInsertPosition gives; the keys are read once and sorted, so a
// large section is not inserted into one vector record by record.
std::vector<tsSortedValueRow> tSortedValueRows(tcLanguage* pSection, const std::vector<tcEntry*>& aEntries,
                                               tcAttribute* pAttr);

// Asks for a file per non-empty section and writes its list; with
// nPerSectionSortAttr non-zero pData points to a std::vector<tcAttribute*>
// of sort attributes by section position. 1 done, 0 cancelled (the files
// written before stay), -1 when a file could not be written (reported).
int Export_LemmaList(tcDocument* pDoc, SExportOptions* pOptions, void* pData, int nPerSectionSortAttr);
int Export_LemmaSigns(tcDocument* pDoc, const SExportOptions& options, void* pData);
int Export_Index(tcDocument* pDoc, const SExportOptions& options, void* pData);

// Asks for a file and writes the document in the XML interchange format;
// pData is a tsXMLExportOptions* handed to the writer. 1 done, 0 cancelled,
// -1 when the file could not be written (reported).
int Export_XML(tcDocument* pDoc, const SExportOptions& options, void* pData);
// The XML export without a dialog, with default options: 0 written, -1 for
// a null argument or a file that could not be written.
int Test_ExportXML(tcDocument* pDoc, const wchar_t* sPath);
