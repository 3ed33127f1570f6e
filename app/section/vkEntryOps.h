// The text rules behind creating and deleting entries in a section window:
// how pasted input becomes lines and term columns, what the referenced-entry
// warning lists, and which row is selected after a deletion.
#pragma once

#include <string>
#include <vector>

class tcEntry;

// The non-empty lines of pasted text; CR LF, LF CR and LF all end a line.
std::vector<std::wstring> tSplitNewEntryLines(const std::wstring& sInput);
// The columns of one termbase line: "#" and tab separate; empty columns keep
// their place when bPreserveEmpty, else they are removed; each is trimmed.
std::vector<std::wstring> tSplitTermColumns(const std::wstring& sLine, bool bPreserveEmpty);
// The question before deleting an entry others refer to: the headwords of
// the first 20 referring entries, then "..." and " [count]" when more.
std::wstring tReferencedWarning(const std::vector<tcEntry*>& apReferring);
// The row selected after the rows anRemoved (old numbers) were taken out:
// the remembered row (-1: none, giving 0) lowered for each removed row
// before it, within the nRowsLeft rows; -1 when no row is left.
int tRowAfterDeletion(int nRemembered, const std::vector<int>& anRemoved, int nRowsLeft);
