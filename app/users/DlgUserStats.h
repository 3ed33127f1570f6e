// User statistics: per language section and calendar day, on how many
// entries the last change was made, for all users together and for each
// user, as HTML bar charts; and the per-day counts as a comma-separated file.
#pragma once

#include <wx/datetime.h>
#include <wx/dialog.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CHtmlProvider;
class tcDocument;
class tcNode;
class wxChoice;
class wxCommandEvent;

// tsEntryStamp is the last change of one entry: who made it and when (the
// date-changed text as stored, empty when the entry has none).
struct tsEntryStamp
{
    int nUserID = 0;
    std::wstring sDateChanged;
};

// tsSectionStats is what one section's charts are drawn from: the range of
// valid change dates and one stamp per entry, read once per dialog.
struct tsSectionStats
{
    tcNode* pSection = nullptr;
    // The earliest valid change; invalid when the section has none.
    wxDateTime dtFirst;
    // The latest valid change, moved to the last millisecond of its day.
    wxDateTime dtLast;
    std::vector<tsEntryStamp> aEntryStamps;

    // The calendar days from dtFirst to dtLast as "%Y-%m-%d", whether each
    // is a work day, and per user ID (0 for everybody) the number of stamps
    // whose text begins with each day. Made from the stamps on first use,
    // each stamp looked at once.
    bool bBucketed = false;
    std::vector<std::wstring> asDays;
    std::vector<char> abWorkDay;
    std::unordered_map<int, std::vector<int>> mapCounts;
};

// The stamp of an entry: its first attributes of the user-changed and of the
// date-changed kind, in slot order.
tsEntryStamp tReadEntryStamp(tcNode* pEntry);
// Fills the day lists and counts of the record (once).
void tBucketSectionStats(tsSectionStats& stats);
// The export file's text: for each section of at least two entries, one line
// "YYYY-MM-DD,count\n" per day from its first to its last valid change. The
// records of pCache are used and added to when given.
std::string tUserStatsExportText(tcDocument* pDoc,
                                 std::vector<std::unique_ptr<tsSectionStats>>* pCache = nullptr);

// CDlgUserStats is the modal "User Statistics" dialog of one document.
class CDlgUserStats : public wxDialog
{
public:
    CDlgUserStats(wxWindow* pParent, tcDocument* pDocument, const wxSize& size);
    ~CDlgUserStats() override;

    void OnDaysChanged(wxCommandEvent& event);
    void OnCapChanged(wxCommandEvent& event);
    void OnExport(wxCommandEvent& event);
    // Builds the page from the cached figures and shows it.
    void RefreshHTML();
    // Reads the section's stamps once per dialog.
    void CollectSectionStats(tcNode* pSection);
    // Appends the chart of the section for the user (0: everybody), bars
    // clipped at nCap pixels, the last nDays days (below 1: all).
    void AppendChartHTML(tcNode* pSection, std::string& sPage, int nUserID, int nCap, int nDays);
    // Writes the export text to the path; false (the old file kept) when
    // any step failed.
    static bool WriteExport(tcDocument* pDoc, const std::wstring& sPath,
                            std::vector<std::unique_ptr<tsSectionStats>>* pCache = nullptr);

    tcDocument* m_pDocument = nullptr;
    std::vector<std::unique_ptr<tsSectionStats>> aSectionStats;
    int m_nDays = 180;
    int m_nCap = 120;
    CHtmlProvider* m_pHtmlProvider = nullptr;
    std::string m_sHTML;
    wxChoice* m_pDays = nullptr;
    wxChoice* m_pCap = nullptr;

private:
    tsSectionStats* FindStats(tcNode* pSection);
    wxDECLARE_EVENT_TABLE();
};
