// The common entry renderer: one entry as styled HTML, appended to a UTF-8
// string. The GUI thread and the document server's request threads call it;
// one program-wide mutex serialises every rendering.
#pragma once

#include "model/vkSpecialType.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class tcDocument;
class tcExportFormatted;
class tcHTMLGenerator;
class tcMutex;
class tcNode;
class tcNodeCondition;
struct SExportOptions;
struct tsHighlight;

// The preview format settings of one section window (stored per data source
// and section by the section window).
struct SFormat
{
    bool FormatFrequency = false;
    bool FormatTimestamps = false;
    bool FormatUsernames = true;
    bool bIncompleteMarker = false;
    bool bHyperlink = false;
    bool bExpandTildes = true;
    bool FormatEntities = true;
    bool bNoTransforms = false;
    tcLSMap FormatLabelSetMap;
    // The second label-set list; kept with the first.
    tcLSMap FormatLabelSetMap2;
    int FormatReferenceLabelSet = 0;
    bool ShowNotes = true;
};

// Held for a whole rendering; not recursive, so Entry2HTML must never be
// called from an exporter or generator callback of a running one. A request
// thread's rendering whose state is all its own takes it only to start, and
// then runs beside others like it.
extern tcMutex g_PreviewMutex;

// Holds g_PreviewMutex for its scope once no rendering that runs beside
// others is under way: what every rendering of the GUI holds. On the GUI
// thread it first takes the served document's read lock, in the order the
// request threads take both.
class tcPreviewLock
{
public:
    tcPreviewLock();
    ~tcPreviewLock();
    tcPreviewLock(const tcPreviewLock&) = delete;
    tcPreviewLock& operator=(const tcPreviewLock&) = delete;

private:
    std::shared_ptr<void> m_pServedRead;
};

// Output beyond this many bytes replaces each further entry by one line.
constexpr size_t ENTRY2HTML_SIZE_LIMIT = 30000000;

// Copies the notes flag into the options.
void FillInSettingsFromFormatSettings(SExportOptions& options, const SFormat& format);
// The notes flag, the section's label sets (at nSection) and the format's
// display switches, as every preview renderer takes them.
void FillFormatOptions(SExportOptions& options, const SFormat& format, int nSection);

// Sets the generator's audio tags and the document and sound folders that
// relative sound paths are resolved against; nothing without a document.
void FillGeneratorDocument(tcHTMLGenerator& generator, tcDocument* pDoc);

// Appends the entry's HTML to sOut. With bMarkChanged an entry with unsaved
// changes gets "* " in front. A null exporter means a new default one for
// this call; a caller's exporter is used and kept. bOwnExporter says that
// the caller's exporter is the calling thread's alone (made for one
// request), so the rendering may run beside others as with a new one.
void Entry2HTML(std::string& sOut, tcNode* pEntry, const SFormat& format, std::vector<tsHighlight>* pHighlights,
                int nClickToSelect, int nShowAll, bool bMarkChanged,
                const std::unordered_set<tcNodeCondition*>* pMaskConditions, tcExportFormatted* pExporter,
                bool bOwnExporter = false);

// The text of a TMX or XLIFF segment (seg, source, target) as a reader sees
// it: each native code (bpt, ept, it, ph, bx, ex, x, ut) as a numbered
// placeholder ("{1}", "{/1}", "{1/}"), a g element's text between "{1}" and
// "{/1}", the text of other inline elements (mrk, hi, sub) in place, and
// whitespace that holds a line break (the file's indentation) as one blank,
// none at either end.
std::wstring tSegmentDisplayText(tcNode* pSegment);
// The same for the unit's first child element of that name ("source",
// "target"); empty without one.
std::wstring tChildSegmentDisplayText(tcNode* pUnit, const wchar_t* sName);
