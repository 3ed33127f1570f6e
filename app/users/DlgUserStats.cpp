/*
 * Counts a dictionary's entries by the day of their last change and shows the counts as HTML bar
 * charts, per section in total and by user, or writes the section totals as text lines. Each
 * section is read into a tsSectionStats record, which bucketing then turns into a list of days
 * with counts per user ID, where ID 0 stands for the total. Reading has to come first, because the
 * list of days runs from the earliest to the latest valid stamp found. The dialog keeps the
 * records as long as it lives and lends them to the export, so a new choice of days or cap
 * rebuilds the page without reading the entries again.
 */
#include "users/DlgUserStats.h"
#include "users/DlgUsers.h"

#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkReplacingFile.h"
#include "gui/vkUIControlMap.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttribute.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkUser.h"
#include "model/vkValueHelpers.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkHtmlProvider.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <unistd.h>

namespace
{
enum
{
    ID_USERSTATS_DAYS = 11099,
    ID_USERSTATS_CAP = 11100,
    ID_USERSTATS_EXPORT = 11101
};

// Encoding-table index of windows-1252, the export's 8-bit encoding.
const int kExportEncoding = 22;

wxString StatsText(const char* sKey) { return tUsersCatalogueText(sKey); }

std::string StatsUtf8(const wxString& s)
{
    const wxScopedCharBuffer b = s.utf8_str();
    return std::string(b.data(), b.length());
}

// Takes only the ASCII digits; digits of other scripts give -1.
int StatsDigit(wchar_t c) { return c >= L'0' && c <= L'9' ? c - L'0' : -1; }

// Gives -1 at the first character that is no digit, so signs and spaces are refused: "07" gives 7,
// " 7" gives -1. The terminating null is no digit either, which stops the loop at the end of a
// short text.
int StatsNumber(const wchar_t* s, int nDigits)
{
    int n = 0;
    for (int i = 0; i < nDigits; ++i)
    {
        const int d = StatsDigit(s[i]);
        if (d < 0)
            return -1;
        n = n * 10 + d;
    }
    return n;
}

// YYYYMMDD of a text that begins "YYYY-MM-DD", else -1.
int StatsDayNumber(const std::wstring& s)
{
    if (s.size() < 10 || s[4] != L'-' || s[7] != L'-')
        return -1;
    // The parts are not held against a calendar: "2024-13-45" gives 20241345, a number that no
    // charted day has.
    const int y = StatsNumber(s.c_str(), 4), m = StatsNumber(s.c_str() + 5, 2), d = StatsNumber(s.c_str() + 8, 2);
    if (y < 0 || m < 0 || d < 0)
        return -1;
    return (y * 100 + m) * 100 + d;
}

// Stamps compare as YYYYMMDDhhmmss.
int64_t StatsKeyOf(int y, int mo, int d, int h, int mi, int s)
{
    // Widening the first factor makes the whole chain 64-bit, which it needs: 2024-03-05 14:07:09
    // becomes 20240305140709, far beyond a 32-bit int.
    return ((((static_cast<int64_t>(y) * 100 + mo) * 100 + d) * 100 + h) * 100 + mi) * 100 + s;
}

// The key of a valid stamp, -1 when it reads as none. Stamps in the stored
// layout are read here directly, since the toolkit's parser is far too slow
// for hundreds of thousands of entries; anything else goes to the parser
// that decides validity everywhere else, so both agree.
int64_t StatsStampKey(const std::wstring& sText)
{
    const wchar_t* s = sText.c_str();
    // The length is tested first because the fixed positions are indexed after it. Text after the
    // seconds is allowed and ignored.
    if (sText.size() >= 19 && s[4] == L'-' && s[7] == L'-' && s[10] == L' ' && s[13] == L':' && s[16] == L':')
    {
        const int y = StatsNumber(s, 4), mo = StatsNumber(s + 5, 2), d = StatsNumber(s + 8, 2);
        const int h = StatsNumber(s + 11, 2), mi = StatsNumber(s + 14, 2), sec = StatsNumber(s + 17, 2);
        // The day's upper limit is tested last, once the month is known to be 1 to 12, since the
        // month is cast to the enum for GetNumberOfDays. A stamp that fails here, such as one for
        // 2023-02-29, is not refused yet but goes on to the parser.
        if (y >= 1000 && mo >= 1 && mo <= 12 && d >= 1 && h >= 0 && h <= 23 && mi >= 0 && mi <= 59 && sec >= 0 &&
            sec <= 59 && d <= wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(mo - 1), y))
            return StatsKeyOf(y, mo, d, h, mi, sec);
    }
    if (sText.empty())
        return -1;
    const wxDateTime dt = tStrToDateTime(wxString(sText));
    if (!dt.IsValid())
        return -1;
    const wxDateTime::Tm tm = dt.GetTm();
    // wxDateTime counts months from 0, the key from 1.
    return StatsKeyOf(tm.year, tm.mon + 1, tm.mday, tm.hour, tm.min, tm.sec);
}

// Undoes StatsKeyOf by cutting two digits at a time from the right: 20240305140709 / 1000000 is
// 20240305, and % 100 leaves day 5. The key must come from a valid stamp; -1 is not handled here.
wxDateTime StatsDateOfKey(int64_t n)
{
    const int sec = static_cast<int>(n % 100);
    const int mi = static_cast<int>(n / 100 % 100);
    const int h = static_cast<int>(n / 10000 % 100);
    const int d = static_cast<int>(n / 1000000 % 100);
    const int mo = static_cast<int>(n / 100000000 % 100);
    const int y = static_cast<int>(n / 10000000000LL);
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(d), static_cast<wxDateTime::Month>(mo - 1), y,
                      static_cast<wxDateTime::wxDateTime_t>(h), static_cast<wxDateTime::wxDateTime_t>(mi),
                      static_cast<wxDateTime::wxDateTime_t>(sec));
}

// The record of one section, without logging.
void StatsReadSection(tcNode* pSection, tsSectionStats& stats)
{
    // Set before the early returns, so that a section without entries or valid stamps is found by
    // StatsFindIn as well and not read again.
    stats.pSection = pSection;
    const tcNodeChildren aEntries = pSection->GetChildren();
    if (aEntries.empty())
        return;
    stats.aEntryStamps.reserve(aEntries.size());
    int64_t nFirst = -1, nLast = -1;
    for (tcNode* pEntry : aEntries)
    {
        // A stamp without a valid date is kept too. It does not widen the span, but bucketing
        // still counts it if its text begins with a charted day.
        stats.aEntryStamps.push_back(tReadEntryStamp(pEntry));
        const int64_t n = StatsStampKey(stats.aEntryStamps.back().sDateChanged);
        if (n < 0)
            continue;
        if (nFirst < 0 || n < nFirst)
            nFirst = n;
        if (nLast < 0 || n > nLast)
            nLast = n;
    }
    if (nFirst < 0)
        return;
    stats.dtFirst = StatsDateOfKey(nFirst);
    stats.dtLast = StatsDateOfKey(nLast);
    // Stretches the end to the last moment of its day. Bucketing steps from noon to noon, so a
    // last stamp at 08:00 would otherwise leave its own day out.
    stats.dtLast.SetHour(23).SetMinute(59).SetSecond(59).SetMillisecond(999);
}

tsSectionStats* StatsFindIn(std::vector<std::unique_ptr<tsSectionStats>>& aStats, tcNode* pSection)
{
    for (auto& p : aStats)
        if (p->pSection == pSection)
            return p.get();
    return nullptr;
}

// Reads a section at most once per list. The records are held by pointer, so the returned
// reference stays valid when later sections make the vector grow.
tsSectionStats& StatsCollect(std::vector<std::unique_ptr<tsSectionStats>>& aStats, tcNode* pSection, bool bLog)
{
    if (tsSectionStats* p = StatsFindIn(aStats, pSection))
        return *p;
    auto p = std::make_unique<tsSectionStats>();
    StatsReadSection(pSection, *p);
    if (bLog)
    {
        // Without a valid stamp both dates are invalid and must not be formatted; the log then
        // shows empty texts.
        const char* sFormat = "%Y-%m-%d %H:%M:%S";
        vkLogN(L"USERSTATS:");
        vkLog(L"MIN,MAX:[%s - %s]", p->dtFirst.IsValid() ? p->dtFirst.Format(sFormat).wc_str() : L"",
              p->dtLast.IsValid() ? p->dtLast.Format(sFormat).wc_str() : L"");
    }
    aStats.push_back(std::move(p));
    // p is empty after the move, so the record is reached through the vector.
    return *aStats.back();
}

bool StatsIgnoreLinks(void*, const wchar_t*) { return true; }
}  // namespace

// Finds the two attributes by their default type, not by name, and takes the first of each kind.
// The loop ends as soon as both are found; what is not found keeps the default of tsEntryStamp.
tsEntryStamp tReadEntryStamp(tcNode* pEntry)
{
    tsEntryStamp stamp;
    bool bUser = false, bDate = false;
    const unsigned nSlots = pEntry->GetNumAttributes();
    for (unsigned u = 0; u < nSlots && !(bUser && bDate); ++u)
    {
        tcAttribute* pAttr = pEntry->GetAttrDesc(static_cast<int>(u));
        if (!pAttr)
            continue;
        const teDefaultType e = pAttr->GetDefaultType();
        if (e == ATTRDEF_USERCHANGED && !bUser)
        {
            bUser = true;
            stamp.nUserID = pEntry->GetAttributeI(pAttr);
        }
        else if (e == ATTRDEF_DATECHANGED && !bDate)
        {
            bDate = true;
            // A std::wstring must not be assigned from null, so a missing value leaves the text as
            // it was.
            if (const wchar_t* s = pEntry->GetAttributeS(pAttr))
                stamp.sDateChanged = s;
        }
    }
    return stamp;
}

void tBucketSectionStats(tsSectionStats& stats)
{
    if (stats.bBucketed)
        return;
    // Set before the validity check, so that a section without a span is not tried again. A second
    // run over a filled record would append all its days once more.
    stats.bBucketed = true;
    if (!stats.dtFirst.IsValid() || !stats.dtLast.IsValid())
        return;
    // Noon steps clear of any change of clock time.
    wxDateTime day = stats.dtFirst;
    day.SetHour(12).SetMinute(0).SetSecond(0).SetMillisecond(0);
    std::unordered_map<std::wstring, size_t> mapIndex;
    std::vector<size_t> aLengths;
    // Days without entries are listed too: stamps from 2024-03-05 22:10 to 2024-03-07 08:00 give
    // three days. asDays, abWorkDay and each vector in mapCounts share one index per day.
    while (day < stats.dtLast)
    {
        const std::wstring s = day.Format("%Y-%m-%d").ToStdWstring();
        mapIndex.emplace(s, stats.asDays.size());
        // Collects the distinct lengths of the day texts, which the text lookup at the end uses as
        // prefix lengths.
        if (std::find(aLengths.begin(), aLengths.end(), s.size()) == aLengths.end())
            aLengths.push_back(s.size());
        stats.asDays.push_back(s);
        stats.abWorkDay.push_back(day.IsWorkDay() ? 1 : 0);
        day += wxDateSpan::Day();
    }
    const size_t nDays = stats.asDays.size();
    // The lambda below holds this reference while it adds other users to the map, which relies on
    // a map that does not move its elements on insertion, as std::map and std::unordered_map
    // guarantee.
    std::vector<int>& aAll = stats.mapCounts[0];
    aAll.assign(nDays, 0);
    auto count = [&](const tsEntryStamp& stamp, size_t nDay) {
        ++aAll[nDay];
        // ID 0 is the key of the total, so an entry without a user counts there alone; going on
        // would count it twice.
        if (stamp.nUserID == 0)
            return;
        std::vector<int>& aUser = stats.mapCounts[stamp.nUserID];
        // A user's vector is created with the first counted entry, so a user without one may have
        // no key in the map.
        if (aUser.empty())
            aUser.assign(nDays, 0);
        ++aUser[nDay];
    };
    // Day texts in the usual layout are looked up by their number, which is
    // much cheaper than hashing text; a stamp that does not begin in that
    // layout cannot begin with any of them.
    std::unordered_map<int, size_t> mapDayNumbers;
    bool bNumbered = true;
    for (size_t i = 0; i < nDays && bNumbered; ++i)
    {
        const int n = StatsDayNumber(stats.asDays[i]);
        // One day text in another layout turns the number lookup off for the whole section. A day
        // in the year 10000, for example, has 11 characters and gives -1.
        bNumbered = n >= 0 && stats.asDays[i].size() == 10;
        mapDayNumbers.emplace(n, i);
    }
    if (bNumbered)
    {
        for (const tsEntryStamp& stamp : stats.aEntryStamps)
        {
            // A stamp in another layout gives -1, which is never a key here, because bNumbered has
            // made sure that each day number is 0 or more.
            auto it = mapDayNumbers.find(StatsDayNumber(stamp.sDateChanged));
            if (it != mapDayNumbers.end())
                count(stamp, it->second);
        }
        return;
    }
    std::wstring sKey;
    // Compares the beginning of each stamp with the day texts, one length at a time. The break
    // after a hit keeps an entry from being counted twice.
    for (const tsEntryStamp& stamp : stats.aEntryStamps)
        for (size_t nLen : aLengths)
        {
            if (stamp.sDateChanged.size() < nLen)
                continue;
            sKey.assign(stamp.sDateChanged, 0, nLen);
            auto it = mapIndex.find(sKey);
            if (it == mapIndex.end())
                continue;
            count(stamp, it->second);
            break;
        }
}

// Gives one line per day, such as "2024-03-05,12", with the section total only; sections follow
// one another without heading or separator. With a null pCache the records live just for this
// call. A null document or one without a dictionary gives an empty text.
std::string tUserStatsExportText(tcDocument* pDoc, std::vector<std::unique_ptr<tsSectionStats>>* pCache)
{
    std::vector<std::unique_ptr<tsSectionStats>> aOwn;
    std::vector<std::unique_ptr<tsSectionStats>>& aStats = pCache ? *pCache : aOwn;
    std::string sOut;
    tcDictionary* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    if (!pRoot)
        return sOut;
    for (int s = 0; s < pRoot->GetNumSections(); ++s)
    {
        tcNode* pSection = pRoot->GetLanguage(s);
        // Sections with fewer than two entries are left out here, while the chart also draws a
        // section with one.
        if (!pSection || pSection->GetNumChildren() < 2)
            continue;
        tsSectionStats& stats = StatsCollect(aStats, pSection, false);
        tBucketSectionStats(stats);
        // Without a valid stamp this creates an empty vector, but asDays is empty then too, so the
        // loop does not index it.
        const std::vector<int>& aAll = stats.mapCounts[0];
        for (size_t i = 0; i < stats.asDays.size(); ++i)
        {
            sOut += vkWCToMB(kExportEncoding, wxString(stats.asDays[i]));
            sOut += ',';
            sOut += std::to_string(aAll[i]);
            sOut += '\n';
        }
    }
    return sOut;
}

// ---- The dialog ----

wxBEGIN_EVENT_TABLE(CDlgUserStats, wxDialog)
    EVT_CHOICE(ID_USERSTATS_DAYS, CDlgUserStats::OnDaysChanged)
    EVT_CHOICE(ID_USERSTATS_CAP, CDlgUserStats::OnCapChanged)
    EVT_BUTTON(ID_USERSTATS_EXPORT, CDlgUserStats::OnExport)
wxEND_EVENT_TABLE()

CDlgUserStats::CDlgUserStats(wxWindow* pParent, tcDocument* pDocument, const wxSize& size)
    : wxDialog(pParent, wxID_ANY, L"User Statistics", wxDefaultPosition, size,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER),
      m_pDocument(pDocument)
{
    tDebugContextEnter("DlgUserStats");
    tcDebugInfo debug("CDlgUserStats");
    vkLog(L"CDlgUserStats");
    tSetWindowIcon(this, tPathCombineW(g_sDataPath.ToStdWstring(), L"Images/Menu/UserStatistics.png"));

    auto* pTop = new wxBoxSizer(wxVERTICAL);
    auto* pRow = new wxBoxSizer(wxHORIZONTAL);
    const wxString asDays[] = {L"*", L"365", L"270", L"180", L"120", L"90", L"60", L"45", L"30", L"14"};
    const wxString asCaps[] = {L"*",   L"50",  L"100", L"120", L"150", L"200",
                               L"250", L"300", L"400", L"500", L"700", L"1000"};
    auto* pDaysLabel = new wxStaticText(this, wxID_ANY, L"Days:");
    m_pDays = new wxChoice(this, ID_USERSTATS_DAYS, wxDefaultPosition, wxDefaultSize, WXSIZEOF(asDays), asDays);
    // SetStringSelection sends no event, so m_nDays must already start with the matching number
    // for the first page to agree with the choice. The same goes for m_nCap below.
    m_pDays->SetStringSelection(L"180");
    auto* pCapLabel = new wxStaticText(this, wxID_ANY, L"Cap:");
    m_pCap = new wxChoice(this, ID_USERSTATS_CAP, wxDefaultPosition, wxDefaultSize, WXSIZEOF(asCaps), asCaps);
    m_pCap->SetStringSelection(L"120");
    auto* pExport = new wxButton(this, ID_USERSTATS_EXPORT, L"Export");
    for (wxWindow* p : std::initializer_list<wxWindow*>{pDaysLabel, m_pDays, pCapLabel, m_pCap, pExport})
        pRow->Add(p, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    pTop->Add(pRow, 0, wxALL, 2);

    m_pHtmlProvider = CreateHTMLWindow(this, this, &StatsIgnoreLinks, nullptr, static_cast<int>(g_nHTMLProvider));
    if (m_pHtmlProvider && m_pHtmlProvider->GetWindow())
        pTop->Add(m_pHtmlProvider->GetWindow(), 1, wxEXPAND);
    pTop->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 4);
    pTop->Add(new wxButton(this, wxID_OK, StatsText("DIALOG_CLOSE")), 0, wxALIGN_CENTER_HORIZONTAL);
    SetSizer(pTop);
    Layout();
    Centre(wxBOTH);
    // Comes after the page window is created, since that window is handed the finished page.
    RefreshHTML();
}

CDlgUserStats::~CDlgUserStats()
{
    DeleteHTMLWindow(m_pHtmlProvider);
    tDebugContextLeave("DlgUserStats");
}

tsSectionStats* CDlgUserStats::FindStats(tcNode* pSection) { return StatsFindIn(aSectionStats, pSection); }

void CDlgUserStats::CollectSectionStats(tcNode* pSection)
{
    if (pSection)
        StatsCollect(aSectionStats, pSection, true);
}

namespace
{
// The choice's text as a number; "*" and anything unreadable give -1.
bool StatsReadChoice(wxCommandEvent& event, int& nMember)
{
    // The old value is kept to report a real change only, so picking the same item again does not
    // rebuild the page: going from 180 to "*" gives -1 and true, "*" once more gives false.
    const int nOld = nMember;
    nMember = -1;
    long n = 0;
    if (event.GetString().ToLong(&n, 10))
        nMember = static_cast<int>(n);
    return nMember != nOld;
}
}

void CDlgUserStats::OnDaysChanged(wxCommandEvent& event)
{
    if (StatsReadChoice(event, m_nDays))
        RefreshHTML();
}

void CDlgUserStats::OnCapChanged(wxCommandEvent& event)
{
    if (StatsReadChoice(event, m_nCap))
        RefreshHTML();
}

void CDlgUserStats::RefreshHTML()
{
    wxBusyCursor busy;
    m_sHTML.clear();
    m_sHTML.reserve(131072);
    tAppendHTMLPageHeader(m_sHTML, "User Statistics", false, "style=\"font-family: arial,verdana,tahoma\"", "000000",
                          "FFFFFF", nullptr);
    tcUserManager* pUsers = m_pDocument ? m_pDocument->GetUserManager() : nullptr;
    const std::vector<tcUser*> aNoUsers;
    const std::vector<tcUser*>& aUsers = pUsers ? pUsers->m_aUsers : aNoUsers;
    // The bar height shrinks with the number of charts per section, and the chosen cap can only
    // raise it. Four users give 500 / 5 = 100; a choice of 120 raises that to 120, while 50 or "*"
    // leaves it at 100.
    int nCap = 500 / (static_cast<int>(aUsers.size()) + 1);
    if (m_nCap >= 1 && m_nCap > nCap)
        nCap = m_nCap;
    tcStopWatch watch;
    watch.Resume();
    tcDictionary* pRoot = m_pDocument ? m_pDocument->GetDictionary() : nullptr;
    const int nSections = pRoot ? pRoot->GetNumSections() : 0;
    for (int s = 0; s < nSections; ++s)
    {
        tcNode* pSection = pRoot->GetLanguage(s);
        if (s > 0)
            m_sHTML += "<hr>";
        m_sHTML += "<p align=center style=\"font-size:1em\"><b>[" + std::to_string(s + 1) + "] " +
                   tEscapeHTMLText8(L"TOTAL:") + "</b>\n";
        vkLog(L"USERSTATS: TOTAL");
        // Charts the total under ID 0. This first call reads and buckets the section if need be;
        // the calls for the users below work from the same record.
        AppendChartHTML(pSection, m_sHTML, 0, nCap, m_nDays);
        for (tcUser* pUser : aUsers)
        {
            vkLogN(L"USERSTATS:");
            vkLog(L"USERSTATS: ");
            // Escaped because a name holding < or & would break the page. The heading appears even
            // when the user has no counts and no chart follows.
            m_sHTML += "<p align=center style=\"font-size:1em\"><b>" + tEscapeHTMLText8(pUser->m_sName) + "</b>\n";
            AppendChartHTML(pSection, m_sHTML, static_cast<int>(pUser->m_nID), nCap, m_nDays);
        }
    }
    watch.Pause();
    vkLogN(L"USERSTATS:");
    vkLog(L"USERSTATS: took %d ms", static_cast<int>(watch.GetTime()));
    m_sHTML += "</body></html>";
    if (m_pHtmlProvider)
        m_pHtmlProvider->SetPage8(m_sHTML);
}

// Appends one table for the user, or nothing at all when the section is null, has no valid stamp
// or has no count above zero for that user.
void CDlgUserStats::AppendChartHTML(tcNode* pSection, std::string& sPage, int nUserID, int nCap, int nDays)
{
    if (!pSection)
        return;
    CollectSectionStats(pSection);
    tsSectionStats* pStats = FindStats(pSection);
    if (!pStats || pStats->aEntryStamps.empty() || !pStats->dtFirst.IsValid())
        return;
    tcStopWatch watch;
    watch.Resume();
    tBucketSectionStats(*pStats);
    // Stands in for a user without a key in mapCounts; find is used so that the lookup does not
    // add one.
    static const std::vector<int> aNone;
    auto it = pStats->mapCounts.find(nUserID);
    const std::vector<int>& aCounts = it != pStats->mapCounts.end() ? it->second : aNone;
    int nMax = -1;
    for (int n : aCounts)
        nMax = std::max(nMax, n);
    watch.Pause();
    vkLogN(L"USERSTATS:");
    vkLog(L"STATS: took %d ms", static_cast<int>(watch.GetTime()));
    // Past this point aCounts holds one number for each day and there is at least one day, which
    // the division by nShown and the indexing below depend on.
    if (nMax <= 0)
        return;

    const int nTotal = static_cast<int>(pStats->asDays.size());
    // A value of -1, or more days than exist, shows them all. Otherwise the latest days are shown:
    // with 400 days and a choice of 180 the chart starts at index 220.
    const int nShown = nDays >= 1 && nDays < nTotal ? nDays : nTotal;
    // A dialog 932 pixels wide has 900 for the bars: 180 days get 5 each, while 30 days would get
    // 30 and are held to 18.
    int nWidth = (GetSize().x - 32) / nShown;
    if (nWidth >= 19)
        nWidth = 18;
    // With more days than pixels the bars would vanish.
    if (nWidth < 1)
        nWidth = 1;
    // Leaves room above the tallest bar, up to just over the cap. With a cap of 120, a highest
    // count of 50 gives 70 and one of 300 gives 122.
    const int nCellHeight = std::min(nMax + 20, nCap + 2);
    const std::string sBar =
        StatsUtf8(tPathToHTMLFileURL(tPathCombineW(g_sDataPath.ToStdWstring(), L"Images/Bar.png")));
    const std::string sClipped =
        StatsUtf8(tPathToHTMLFileURL(tPathCombineW(g_sDataPath.ToStdWstring(), L"Images/BarClipped.png")));
    const std::string sBarAttr = tEscapeHTMLAttr8(sBar);
    const std::string sClippedAttr = tEscapeHTMLAttr8(sClipped);
    const std::string sWidth = std::to_string(nWidth);

    sPage += "<table border=0 cellpadding=0 cellspacing=0 style=\"border:1px solid grey\">\n";
    sPage += "<tr>";
    const int nStart = nTotal - nShown;
    for (int i = nStart; i < nTotal; ++i)
    {
        const int nCount = aCounts[static_cast<size_t>(i)];
        sPage += "<td height=" + std::to_string(nCellHeight) + " valign=bottom" +
                 (pStats->abWorkDay[static_cast<size_t>(i)] ? "" : " style=\"background-color:#F4F4F4;\"") + ">";
        // A count equal to the cap counts as clipped too: with a cap of 120, 119 is drawn at its
        // own height, while 120 and 300 are both drawn at 120 with the other picture. The alt text
        // keeps the real count.
        const bool bClipped = nCount >= nCap;
        sPage += "<img border=0 width=" + sWidth + " height=" + std::to_string(bClipped ? nCap : nCount) +
                 " src=\"" + (bClipped ? sClippedAttr : sBarAttr) + "\" alt=\"" + std::to_string(nCount) + " " +
                 tEscapeHTMLText8(pStats->asDays[static_cast<size_t>(i)]) + "\">";
        sPage += "</td>";
    }
    sPage += "</tr>";
    // The rows of counts and dates need columns of at least 8 pixels. With 900 pixels for the
    // bars, 90 days give 10 and can have them, 120 days give 7 and go without.
    if (nWidth >= 8 && g_nHTMLProvider == 2)
    {
        sPage += "<tr>";
        for (int i = nStart; i < nTotal; ++i)
            sPage += "<td align=center style=\"font-size:9pt\">" + std::to_string(aCounts[static_cast<size_t>(i)]) +
                     "</td>";
        sPage += "</tr>";
        sPage += "<tr>";
        for (int i = nStart; i < nTotal; ++i)
        {
            std::string sLabel = tEscapeHTMLText8(pStats->asDays[static_cast<size_t>(i)]);
            if (sLabel.size() >= 4)
            {
                // Shortens the year and stacks the parts: "2024-03-05" becomes '24, 03 and 05 on
                // three lines. The breaks are put in after the escaping, or they would show as
                // text.
                sLabel = "'" + sLabel.substr(2);
                std::string sBroken;
                for (char c : sLabel)
                    sBroken += c == '-' ? std::string("<br>") : std::string(1, c);
                sLabel = sBroken;
            }
            sPage += "<td align=center style=\"font-size:7pt;border-top:1px dotted #808080\">" + sLabel + "</td>";
        }
        sPage += "</tr>";
    }
    sPage += "</table>\n";
}

bool CDlgUserStats::WriteExport(tcDocument* pDoc, const std::wstring& sPath,
                                std::vector<std::unique_ptr<tsSectionStats>>* pCache)
{
    const std::string sText = tUserStatsExportText(pDoc, pCache);
    return tReplaceFileContent(StatsUtf8(wxString(sPath)), "export", sText);
}

void CDlgUserStats::OnExport(wxCommandEvent&)
{
    if (!tPromptMayAskFile())
        return;
    // A file dialog may change the working directory, so it is put back whatever the answer,
    // before the early return.
    const wxString sFolder = wxGetCwd();
    tsPromptFileRequest request;
    request.eKind = tePromptFileKind::Save;
    request.sTitle = StatsText("DLG_FILE_SELECTOUTPUTFILE").ToStdWstring();
    request.sWildcard = (StatsText("FILETYPE_CSV") + L" (*.csv)|*.csv|" + StatsText("FILETYPE_TEXT") + L" (*.txt)|*.txt|" +
                         StatsText("FILETYPE_ALL") + L" (*.*)|*.*")
                            .ToStdWstring();
    std::vector<std::wstring> aPaths;
    const int nAnswer = tPromptAskFile(request, aPaths);
    wxSetWorkingDirectory(sFolder);
    if (nAnswer != wxID_OK || aPaths.empty() || aPaths[0].empty())
        return;
    bool bWritten = false;
    {
        // The inner block ends the busy cursor before an error message can open.
        wxBusyCursor busy;
        // The modal dialog keeps the document as it was charted.
        bWritten = WriteExport(m_pDocument, aPaths[0], &aSectionStats);
    }
    if (!bWritten)
        tPromptMessageBox(StatsText("FILE_COULD_NOT_SAVE").ToStdWstring(), StatsText("MESSAGETITLE_ERROR").ToStdWstring(),
                          wxOK | wxICON_ERROR, wxOK);
}
