// The multi-document results page: the summary with the tag, untag and
// quick-filter links, one block per result (at most 200) with the matching
// entry rendered in full, and the search timings.
#pragma once

#include "filters/vkSearchOptions.h"

#include <string>

class tcExportFormatted;
class tcInterface;

// At most this many result blocks are written, whatever the match count.
constexpr size_t MULTIDOC_MAX_RESULT_BLOCKS = 200;

// Appends the page body as UTF-8. An empty search text and no options make
// the "show all" page; with an interface the summary carries its links.
void tGenerateResultsHTMLHelper(std::string& sPage, const tsResultsTest& results, const std::wstring& sSearch,
                                const CSearchOptions* pOptions, tcInterface* pInterface);
// The whole page: the common head, the body and the closing tags.
std::string tGenerateResultsPage(const tsResultsTest& results, const std::wstring& sSearch,
                                 const CSearchOptions* pOptions, tcInterface* pInterface);

// The command text that pops up the text-commands menu for a value: the
// value is one quoted argument, so commas and quotes in it stay inside it.
// Empty when the value cannot be carried whole (a call separator in it).
std::wstring tShowTextCommandsMenuCall(const std::wstring& sInterface, const std::wstring& sValue);

// A new exporter of the results page: it puts a text-commands link before
// the value of each term attribute.
tcExportFormatted* tNewCustomTestExporter();
