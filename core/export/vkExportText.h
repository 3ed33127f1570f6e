// The plain-text export: every language section of a document in one text
// file through the formatted exporter and the text generator, and the
// export procedure that asks for the file and writes one file, or one file
// per style set.
#pragma once

#include <string>
#include <vector>

class tcDocument;
class tcStyles;
struct SExportOptions;

// Writes all language sections of the document, in document order, to the
// file, under the style set when one is given (the document's current set
// otherwise; the current index is restored afterwards). False, after a
// visible warning naming the file, when the file could not be created or
// written whole; false without a warning for a document without a root.
bool tExportTextFile(tcDocument* pDoc, const std::wstring& sPath, tcStyles* pStyles, const SExportOptions& options);

// One file an Export_Text run writes and the style set it is written with.
struct tsTextExportTarget
{
    std::wstring sPath;
    tcStyles* pStyles = nullptr;
};

// The targets for a chosen path: with bAllStyleSets one per style set (from
// 1) named "<name>_<i>_<style set>.txt" in the chosen file's folder, else
// the chosen path with the document's current style set (null when its
// index is out of range).
std::vector<tsTextExportTarget> tTextExportTargets(tcDocument* pDoc, const std::wstring& sChosen, bool bAllStyleSets);

// The export procedure of plain text. pData points to one bool, the setting
// "ExportAllStyleSets" of "/Exporters/Options", or is null. False when the
// dialog was cancelled or a file could not be written (each one reported);
// true when every file was written.
bool Export_Text(tcDocument* pDoc, const SExportOptions& options, void* pData);
