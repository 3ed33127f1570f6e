// The raw XML exports: each entry's own XML (the node tree as stored, no
// styles) to one file per entry through an export target, or all chosen
// entries into one file; and the entry XML view of the preview.
#pragma once

#include <string>
#include <vector>

class CExportTarget;
class tcDocument;
class tcEntry;
class tcNode;
class tcProgress;
struct SExportOptions;

// Writes one file per listed entry. A null target is chosen here (and
// deleted again); a given one stays the caller's, already chosen. Silent
// runs show no progress and no summary. pProgress replaces the progress
// dialog (tests); not owned. True when the run reached its end.
bool tExport_RawXMLEntries(tcDocument* pDoc, const std::vector<tcEntry*>& apEntries, CExportTarget* pTarget,
                           bool bSilent, tcProgress* pProgress = nullptr);
// The export procedures of "xml_tree_entry" (the selected entry) and
// "xml_tree" (the entries tCollectRawXMLEntries picks): 1 when the run
// reached its end, else 0 (or the failed load's result).
int tExport_RawXMLEntry(tcDocument* pDoc, const SExportOptions& options, void* pData);
int tExport_RawXML(tcDocument* pDoc, const SExportOptions& options, void* pData);
// The entries of every section, in section and stored order, honouring the
// options' incomplete and filter switches; false when the user cancelled.
bool tCollectRawXMLEntries(tcDocument* pDoc, const SExportOptions& options, std::vector<tcEntry*>& apOut);

// The export procedure of "xml_tree_file": asks for the file first (a
// cancel returns 0 at once), then loads and collects the entries. 1 when
// the file was written.
int tExport_RawXMLAsOneFile(tcDocument* pDoc, const SExportOptions& options, void* pData);
// Writes the one file: mark, declaration, root and section lines, one line
// per entry, the closing lines. -1 on the early failures, 1 written, 0 when
// the run stopped on the entries (the file then stays as far as written is
// not put in place). pProgress as above.
int tExport_RawXMLEntriesAsOneFile(const std::wstring& sFile, tcDocument* pDoc, const std::vector<tcEntry*>& apEntries,
                                   tcProgress* pProgress = nullptr);

// Appends the entry's XML, escaped for display, to sHTML and puts the
// output of each XSLT pass (newest first) in front of what sHTML holds.
void tGenerateEntryXMLViewTree(tcDocument* pDoc, tcNode* pEntry, std::string& sHTML);
// The preview's form of the same.
void tGenerateEntryXMLViewTreeForPreview(std::string& sHTML, tcDocument* pDoc, tcNode* pEntry);
// Whether a name from the document's naming script stays inside the target
// folder: relative, not empty, no ".." component.
bool tIsSafeRelativeExportName(const std::wstring& sName);
