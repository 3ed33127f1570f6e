// The text forms of the Lists page: item files and label files, one line
// per item or label, and the one catalogue format the page fills.
//
// Item file: UTF-8 with its mark, one line per item in list order: the
// item's text, then for every label set a comma and the set's label at the
// item's position; a field that holds a comma or a double quote is enclosed
// in double quotes with inner quotes doubled. No header, no item IDs.
// Label file: one label per line in label order; in a file whose extension
// is exactly "csv" each line is one such quoted field, otherwise the text
// as it is.
#pragma once

#include <string>
#include <vector>

class tcAttrList;

// The catalogue text of the key with its one "%s" replaced by the text.
// A translation whose conversions are not exactly one "%s" (besides "%%")
// is not used as a format: the English text stands in, so that a faulty
// catalogue cannot make the formatter read arguments that were not passed.
std::wstring tListsFormatOneText(const char* sKey, const wchar_t* sEnglish, const std::wstring& sText);

// One line of an item file for item i of the list (no line end).
std::wstring tItemFileLine(const tcAttrList* pList, unsigned int uItem);
// The fields of one item-file line; none for an empty line.
std::vector<std::wstring> tItemFileFields(const std::wstring& sLine);

// The label of one label-file line in CSV form.
std::wstring tLabelFileCSVValue(const std::wstring& sLine);
// One label as a label-file line (no line end).
std::wstring tLabelFileLine(const std::wstring& sLabel, bool bCSV);

// The extension decides the CSV form only when it is exactly "csv".
bool tIsCSVFileName(const std::wstring& sPath);

// The wildcard of the item and label dialogs, CSV first or text first.
std::wstring tListsFileWildcard(bool bCSVFirst);
