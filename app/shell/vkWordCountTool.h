// Tools/Word count: the words of the open document as stored (text nodes and
// attribute values) and as formatted (the entries rendered as text), for the
// whole document and per section, shown as a page in the HTML popup.
#pragma once

#include "statistics/vkWordCounts.h"

#include <cstdint>
#include <string>
#include <vector>

class CFrameWindow;
class CSection;
class tcDictionary;
class tcNode;

// What one run counted: record 0 and styled count 0 for the whole document,
// then one of each per section when there are at least two.
struct tsWordCountRun
{
    std::vector<tsWordCounts> aRecords;
    std::vector<uint64_t> anStyled;
};

// Adds the words of every entry of the section, rendered as text, to
// nStyled under a progress dialog; false when the user cancelled.
bool tCountStyledWordsOfSection(tcNode* pSection, uint64_t& nStyled);
// Counts the document as the command does; false when cancelled.
bool tCountDocumentWords(tcDictionary* pRoot, tsWordCountRun& run);
// The report page in UTF-8.
std::string tBuildWordCountReport(tcDictionary* pRoot, const tsWordCountRun& run);
// The command itself; nothing without a document or with a refused load of
// every entry; a cancel shows nothing.
void tRunWordCount(CFrameWindow* pFrame);
