// One language section of a document as rows of the online dictionary's
// tables: entries with their HTML and headword, cross-references, the main
// and field search index, full text, per-field full text, the entry list
// and the reverse index, written into the run's command files.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class tcDocument;
class tcLanguage;
struct tsOnlinePublishingContext;

// tsOnlineIndexPreset names, for dictionaries whose root Name contains
// sMatchText, the elements that give headword keys and the fields of the
// field index.
struct tsOnlineIndexPreset
{
    std::wstring sMatchText;
    std::vector<std::wstring> asHeadwordElements;
    // "Element" or "Element/Attribute".
    std::vector<std::wstring> asFields;
    std::map<std::wstring, int> aFieldNumbers;
    // By field path: (regular expression, replacement) in order.
    std::map<std::wstring, std::vector<std::pair<std::wstring, std::wstring>>> aFieldReplacements;
};

// The built-in preset table (empty unless one is installed).
const std::vector<tsOnlineIndexPreset>& tGetOnlineIndexPresets();
void tSetOnlineIndexPresets(const std::vector<tsOnlineIndexPreset>& aPresets);
// The presets that apply to the document, merged in table order.
tsOnlineIndexPreset tGetApplyingOnlineIndexPreset(tcDocument* pDoc);

// The text of UTF-8 bytes up to the first NUL as the toolkit's strict
// conversion reads it: empty when the bytes are not well-formed.
std::wstring tOnlineTextFromUTF8(const char* sBytes, size_t nLength);

// Exports the section: 1 when it is done (also when it has no entries, then
// with nothing written), 0 when the user cancelled.
int ExportSection(tsOnlinePublishingContext& context, tcDocument* pDoc, tcLanguage* pSection);
