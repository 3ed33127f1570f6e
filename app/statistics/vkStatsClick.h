// The statistics link commands of a section's HTML views: each builds its
// report page and shows it in the section's view or in the HTML popup.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

class tcDocument;
class tcProgress;
class tcStatsView;

// True when the link is a statistics command, whatever came of it; false,
// having done nothing, for every other link. Separators are already ":".
bool StatsViewClick(tcStatsView* pView, const wchar_t* sLink);

// Where the long commands report progress; null (the default) gives the
// statistics progress dialog. Tests install a scripted reporter.
using tfStatsProgressFactory = std::function<std::unique_ptr<tcProgress>()>;
void tSetStatsProgressFactory(tfStatsProgressFactory fFactory);

// The value and character tables of every field (text nodes last for the
// characters) from one walk of the document; false when the user cancelled.
bool tStatsAppendAllValues(tcDocument* pDoc, std::string& sPage, tcProgress* pProgress);
bool tStatsAppendAllCharacters(tcDocument* pDoc, std::string& sPage, tcProgress* pProgress);
