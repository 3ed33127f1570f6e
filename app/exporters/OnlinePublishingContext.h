// The state of one online publishing run, the names of its database tables,
// their schema and the entry-ID range of a title.
#pragma once

#include "exporters/OnlinePublishingOptions.h"
#include "exporters/tcSQLFileWriter.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class tcDocument;
class tcProgress;
class tcRegEx;
struct tsOnlineIndexPatterns;

// tsOnlinePublishingContext is what every step of one run shares: the
// document, the run's own copy of the options, the command-file writer and
// the published entry IDs. A local object of the export procedure.
struct tsOnlinePublishingContext
{
    tsOnlinePublishingContext();
    ~tsOnlinePublishingContext();

    // Takes the record (when given) and the export options, makes sure the
    // output folder exists, opens the writer, cleans the table prefix,
    // switches to the record's style set and asks for the publish password
    // when one is needed. False (with a message) when the folder is missing
    // or a name is refused.
    bool Prepare(tcDocument* pDoc, const tsOnlinePublishingOptions* pOptions, const SExportOptions& exportOptions);
    // Closes the writer and gives the document back its former style set.
    void Finish();
    // Packs every non-empty command file into its own zip and queues one
    // upload each; opens the progress window. Nothing without an address.
    // False (with a message naming the file, nothing queued) when a command
    // file is missing or cannot be packed.
    bool QueueUploads();
    // False (with a message naming the file) when a command file of the run
    // could not be written whole.
    bool CheckCommandFiles() const;

    tcDocument* m_pDoc = nullptr;
    tsOnlinePublishingOptions m_Options;
    tcSQLFileWriter m_Writer;
    // The table prefix in UTF-8, checked to be a plain name.
    std::string m_sTablePrefixUTF8;
    int32_t m_nNextEntryID = 1;
    // Node ID of an entry to the entry ID the site uses.
    std::map<uint32_t, int32_t> m_aEntryIDs;
    uint32_t m_nCurrentTitleID = 0;
    // The style set the run switched away from; -1 when it did not switch.
    int32_t m_nSavedStyleSet = -1;
    // The next entry-list number; 0 until the first section sets it. It
    // runs on across the sections of one run, because the list table's
    // numbers are unique over the whole title.
    uint32_t m_nNextListNumber = 0;
    // The splitting and replacement patterns, compiled once per run.
    std::shared_ptr<const tsOnlineIndexPatterns> m_pPatterns;
    // The field-index replacement patterns of the presets by their text,
    // compiled on first use and kept for the run; null for one that does
    // not compile.
    std::map<std::wstring, std::shared_ptr<const tcRegEx>> m_aFieldPatterns;
    // Node IDs of entries whose published ID fell outside the title's
    // range; the section export leaves them out.
    std::set<uint32_t> m_aSkippedEntries;
    // Progress reporter of the section export; null opens a dialog. Not
    // owned.
    tcProgress* m_pProgress = nullptr;
};

// Cleans and checks the options' table prefix (blanks and quotes dropped,
// then only A-Z, a-z, 0-9 and "_"), checks the charset names, copies the
// options and opens the writer in their output folder. False with a message
// for the user, and nothing written, when a name is refused or the first
// command file cannot be created.
bool tPrepareOnlineContext(tsOnlinePublishingContext& context, tcDocument* pDoc,
                           const tsOnlinePublishingOptions& options, std::wstring& sError);

// "`" + prefix + suffix + "`".
std::string GetQuotedTableName(const tsOnlinePublishingContext& context, const char* sSuffix);

// " DEFAULT CHARSET=..." and " COLLATE=..." for the names that are set.
std::string tGetOnlineTableOptions(const tsOnlinePublishingOptions& options);

// The CREATE statements of the tables the options ask for, in the order
// i, j, f, g, ii, r, l, e.
std::vector<std::string> tGetOnlineCreateStatements(const tsOnlinePublishingContext& context);

// The title's entry IDs run from its base to base + 9999999.
constexpr uint32_t kOnlineTitleIDSpan = 9999999;
uint32_t tGetOnlineEntryIDFirst(const tsOnlinePublishingOptions& options);
uint32_t tGetOnlineEntryIDLast(const tsOnlinePublishingOptions& options);
// The batch size clamped to 10000 .. 10000000.
uint32_t tGetOnlineBatchSize(const tsOnlinePublishingOptions& options);
