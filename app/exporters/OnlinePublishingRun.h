// The online publishing run: the export procedure of the online publisher,
// its confirmations and the statements that create, empty, index and
// optimise a title's tables around the section exports.
#pragma once

#include <string>

class tcDocument;
struct SExportOptions;
struct tsOnlinePublishingContext;
struct tsOnlinePublishingOptions;

// The export procedure ("online"): 1 after a complete run, 0 when the user
// declined or cancelled, -1 when the preparation failed. pUserData is a
// tsOnlinePublishingOptions or null.
int Export_OnlinePublishing(tcDocument* pDoc, const SExportOptions& options, void* pUserData);

// Connection, drops, creates and the batched deletes of the title's rows.
void ExportFirst(tsOnlinePublishingContext& context);
// Entry IDs, styles.css and every language section; 0 when the user
// cancelled.
int ExportSections(tsOnlinePublishingContext& context, tcDocument* pDoc);
// Index rebuilds and OPTIMIZE statements.
void ExportLast(tsOnlinePublishingContext& context);

// The texts of the two confirmations of a run with a publish address.
std::wstring tOnlineFirstConfirmation(const tsOnlinePublishingOptions& options);
std::wstring tOnlineSecondConfirmation();
