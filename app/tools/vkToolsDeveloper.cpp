// Developer routines that no menu entry calls: tagging the first entries,
// the string-to-number comparison, and two log-file analyses.
#include "tools/vkToolsUtilities.h"
#include "tools/vkTools.h"

#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkURL.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkNode.h"
#include "settings/vkAppProperties.h"
#include "settings/vkOptions.h"
#include "services/vkSectionFace.h"
#include "services/vkWindowList.h"

#include <wx/datetime.h>
#include <wx/string.h>

#include <cwchar>
#include <ctime>

namespace
{
// Holds independent routines that report to the log, or write files, for someone examining data by
// hand. The two log analyses take their paths from tDeveloperFileSetting and receive their lines
// through tDeveloperReadLines. They fit together: the trimmed file that the conversion writes has
// the seven columns, date last, that the counting expects, whereas the full file with ten columns
// would be rejected line by line. To chain them, CountLogFile has to be pointed at the trimmed
// file.
const wchar_t* const kDeveloperPath = L"/Tool/Developer";
// Includes room for a terminator, so at most 65535 characters of a line are passed on.
const int kDeveloperLineBuffer = 65536;

// The input files are settings of the routines (defaults in the documents
// folder).
std::wstring tDeveloperFileSetting(const wchar_t* sName, const wchar_t* sDefaultName)
{
    std::wstring sDefault = GetDefaultAppDocumentsFolder() + L"/" + sDefaultName;
    tcOptions* pOptions = tGetOptions();
    if (!pOptions)
        return sDefault;
    pOptions->AddProperty(tTYPE_STRING, kDeveloperPath, sName, sDefault, L"Input file of a developer routine");
    const std::wstring s = pOptions->GetString(kDeveloperPath, sName, sDefault).ToStdWstring();
    // A setting that was blanked falls back to the default path instead of naming no file.
    return s.empty() ? sDefault : s;
}

// The result has to fit into 127 characters and a terminator. The callers format only months and
// days, ten characters at most.
std::wstring tDeveloperFormat(const wchar_t* sFormat, ...)
{
    wchar_t s[128];
    va_list args;
    va_start(args, sFormat);
    std::vswprintf(s, 128, sFormat, args);
    va_end(args);
    return s;
}

// Reads the lines of a text file with the core's reader, each cut to the
// routines' line buffer; false when it does not open.
bool tDeveloperReadLines(const std::wstring& sPath, const std::function<void(const std::wstring&)>& fLine)
{
    // The callback has no way to end the reading early, since true is returned for every line.
    return tForEachTextFileLine(wxString(sPath), -1, [&](const std::wstring& sLine) {
        if (sLine.size() >= static_cast<size_t>(kDeveloperLineBuffer))
            fLine(sLine.substr(0, kDeveloperLineBuffer - 1));
        else
            fLine(sLine);
        return true;
    });
}

// The whole text has to match: "2010-01-02 03:04:05" is accepted, but the same text followed by
// ".123" is not. The wxString is a named local because the end iterator points into it.
bool tDeveloperParseTime(const std::wstring& s, wxDateTime& t)
{
    wxString::const_iterator end;
    const wxString ws(s);
    return t.ParseFormat(ws, wxT("%Y-%m-%d %H:%M:%S"), &end) && end == ws.end();
}
}  // namespace

// Tags at most the first 1000 nodes in each matching window that shows the current document.
// Windows of other documents or types are passed over.
void tFirstN()
{
    tcDebugInfo debug("tFirstN");
    vkLog(L"tFirstN");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
        return;
    for (uint32_t i = 0; i < tGetNumWQWindows(); ++i)
    {
        CWQWindow* pWindow = tGetWQWindow(i);
        // A null window gives a null result here, so the test below stops before it uses pWindow.
        auto* pSection = dynamic_cast<tiSectionFace*>(pWindow);
        if (!pSection || pWindow->GetWindowType() != 0 || pSection->GetDocument() != pDoc)
            continue;
        tcNode* pLanguage = pSection->GetSectionNode();
        if (!pLanguage)
            continue;
        const unsigned nCount = std::min(1000u, pLanguage->GetNumChildren());
        for (unsigned k = 0; k < nCount; ++k)
            pSection->Tag(pLanguage->GetChildren()[k]);
        // Requested once after the loop rather than for each tagged node.
        pSection->SetRefreshListRows();
    }
}

// Writes one comma-separated row in the column order of the heading logged by
// tTestStringToIntConversions. A null text is treated as empty.
void tLogStringToIntConversions(const wchar_t* sText)
{
    const wchar_t* s = sText ? sText : L"";
    // If ToLong leaves its output untouched, the row shows this number instead of an indeterminate
    // value.
    long nToolkit = 99999;
    const bool bOK = wxString(s).ToLong(&nToolkit, 10);
    // long is wider than int on some platforms, so the values are cast to match %d.
    vkLogVisibleWarning(L"[%s],%s,%d,%d,%d,%d", s, bOK ? L"TRUE" : L"FALSE", static_cast<int>(nToolkit),
                        tStringToInt(s), _wtoi(s), static_cast<int>(std::wcstol(s, nullptr, 10)));
}

void tTestStringToIntConversions()
{
    vkLogVisibleWarning(L"[Str],ToLongRet,ToLong,tStringToInt,_wtoi,wcstol");
    // The samples cover empty text, leading and trailing blanks, signs, trailing words,
    // hexadecimal prefixes and range. 2000000000 fits a signed 32-bit integer, 3000000000 only an
    // unsigned one, and 5000000000 neither. In base 10, wcstol stops at the x of "0x100" and gives
    // 0, and where long has 32 bits it limits 3000000000 to 2147483647.
    const wchar_t* const asTexts[] = {L"",           L"0",           L"1",           L"10%",         L"9 cats",
                                      L" 6",         L" +7",         L" -8",         L"+3 ",         L"-4 ",
                                      L"+5",         L"-6",          L"2000000000",  L"3000000000",  L"5000000000",
                                      L"-2000000000", L"-3000000000", L"-5000000000", L"0x100",       L"0X100",
                                      L"-0x100",     L"-0X100",      L" 0x100",      L" 0X100",      L"hello",
                                      L"3hello",     L"3 hello"};
    for (const wchar_t* s : asTexts)
        tLogStringToIntConversions(s);
}

// Adds to the maps without clearing them, so the caller can prepare them with zeros. A date
// outside the prepared range simply gets an entry of its own.
void tCountLogDatesInFile(const std::wstring& sPath, std::map<std::wstring, int>& aMonths,
                          std::map<std::wstring, int>& aDays)
{
    tcLog::LogStr(std::string(64, '-'), true);
    vkLog(L"DO_FILE:%s", sPath.c_str());
    int nLines = 0;
    tDeveloperReadLines(sPath, [&](const std::wstring& sLine) {
        // Blank lines are counted as well, so that the number in a warning is the line's position
        // in the file.
        ++nLines;
        if (nLines % 20000 == 0)
            vkLog(L"%d", nLines);
        if (sLine.empty())
            return;
        std::vector<std::wstring> asCols;
        tcStrTok::StrTokFast(sLine.c_str(), asCols, L'\t');
        if (asCols.size() == 7)
        {
            // The date is the last of the seven columns. "2010-03-04 11:59:59" counts for the
            // month "2010-03" and the day "2010-03-04"; a shorter text is used as it is.
            aMonths[asCols[6].substr(0, 7)]++;
            aDays[asCols[6].substr(0, 10)]++;
        }
        else
            vkLogVisibleWarning(L"COLUMN COUNT WRONG: Line[%d]cols=%d : %s", nLines, static_cast<int>(asCols.size()),
                                sLine.c_str());
    });
    vkLog(L"LINES:%d", nLines);
}

void tCountLogDatesByMonthAndDay()
{
    tcDebugInfo debug("tCountLogDatesByMonthAndDay");
    std::map<std::wstring, int> aMonths, aDays;
    // Every month and day from 2004 to 2014 starts at zero, so that periods without log lines also
    // appear in the result.
    for (int nYear = 2004; nYear <= 2014; ++nYear)
    {
        for (int nMonth = 1; nMonth <= 12; ++nMonth)
            aMonths[tDeveloperFormat(L"%d-%02d", nYear, nMonth)] = 0;
        std::tm t{};
        t.tm_year = nYear - 1900;
        t.tm_mday = 1;
        // A time around midday keeps the date clear of clock changes near midnight, and tm_isdst =
        // -1 lets mktime work out daylight saving itself.
        t.tm_hour = 11;
        t.tm_min = 59;
        t.tm_sec = 59;
        t.tm_isdst = -1;
        for (;;)
        {
            // mktime normalises its argument, so it gets a copy while t stays in January with a
            // growing day number. Day 32 becomes 1 February; in 2004, day 366 is 31 December and
            // day 367 falls in 2005, which ends the loop.
            std::tm n = t;
            if (std::mktime(&n) == static_cast<std::time_t>(-1) || n.tm_year != nYear - 1900)
                break;
            aDays[tDeveloperFormat(L"%04d-%02d-%02d", n.tm_year + 1900, n.tm_mon + 1, n.tm_mday)] = 0;
            ++t.tm_mday;
        }
    }
    tCountLogDatesInFile(tDeveloperFileSetting(L"CountLogFile", L"log_tabdelimited.txt"), aMonths, aDays);
    // The map is sorted by text, which for these zero-padded keys is also the order in time.
    for (const auto& e : aMonths)
        vkLog(L"MONTH,%s,%d", e.first.c_str(), e.second);
    for (const auto& e : aDays)
        vkLog(L"DAY,%s,%d", e.first.c_str(), e.second);
}

// The separator that occurs first decides: "a,b;c" gives a comma and "a;b,c" a semicolon. A line
// with neither also gives a semicolon.
wchar_t tLogLineSeparator(const std::wstring& sLine)
{
    const size_t nComma = sLine.find(L',');
    if (nComma == std::wstring::npos)
        return L';';
    const size_t nSemicolon = sLine.find(L';');
    return (nSemicolon == std::wstring::npos || nSemicolon > nComma) ? L',' : L';';
}

// Reports only steps back in time, and returns an empty text when there is nothing to report.
// ERROR1 and ERROR2 tell which of the two dates could not be parsed.
std::wstring tLogDateAnomaly(const std::wstring& sPrevious, const std::wstring& sCurrent)
{
    // Comparing as text is enough for year-first, zero-padded dates. Dates in ascending order are
    // never parsed, so a malformed one can pass unnoticed here.
    if (!(sCurrent < sPrevious))
        return std::wstring();
    wxDateTime tPrevious, tCurrent;
    if (!tDeveloperParseTime(sPrevious, tPrevious))
        return L"ERROR1";
    if (!tDeveloperParseTime(sCurrent, tCurrent))
        return L"ERROR2";
    // Whole minutes, rounded down. LARGE begins at 33 hours and MEDIUM at 5: going back from
    // 10:00:00 to 04:00:00 gives 360 and so MEDIUM, while 4:59:59 gives 299 and is ignored.
    const long long nMinutes = std::llabs((tPrevious - tCurrent).GetMilliseconds().GetValue()) / 60000;
    if (nMinutes >= 1980)
        return L"LARGE";
    if (nMinutes >= 300)
        return L"MEDIUM";
    return std::wstring();
}

void tConvertLogFileToTabDelimited(const std::wstring& sPath)
{
    tcLog::LogStr(std::string(64, '-'), true);
    vkLog(L"DO_FILE:%s", sPath.c_str());
    int nKind = 0;
    // Opened only to find out whether it can be read, before any output is created;
    // tDeveloperReadLines opens it again later.
    FILE* pIn = tOpenTextFile(wxString(sPath), nKind, -1);
    if (!pIn)
        return;
    tCloseTextFile(pIn);
    std::wstring sBase = sPath;
    // Removes every ".txt" in the path, not just the last one, so "log.txt.txt" becomes "log".
    // Each round shortens the text, so the loop ends.
    for (size_t n = sBase.find(L".txt"); n != std::wstring::npos; n = sBase.find(L".txt"))
        sBase.erase(n, 4);
    FILE* pFull = tCreateTextFile(wxString(sBase + L"_out_tabdelimited_full.txt"));
    if (!pFull)
        return;
    FILE* pTrimmed = tCreateTextFile(wxString(sBase + L"_out_tabdelimited_trimmed.txt"));
    if (!pTrimmed)
    {
        tCloseTextFile(pFull);
        return;
    }
    auto write = [](FILE* f, const std::vector<std::wstring>& asCols) {
        std::wstring s;
        for (size_t i = 0; i < asCols.size(); ++i)
            s += (i ? L"\t" : L"") + asCols[i];
        // The text must outlive its UTF-8 buffer.
        const wxString sWx(s);
        const wxScopedCharBuffer utf8 = sWx.utf8_str();
        fwrite(utf8.data(), 1, utf8.length(), f);
        fputc('\n', f);
    };
    int nLine = 0;
    bool bHavePrevious = false;
    std::wstring sPrevious;
    tDeveloperReadLines(sPath, [&](const std::wstring& sLine) {
        ++nLine;
        if (sLine.empty())
            return;
        // The separator is chosen anew for each line, so one file may mix both kinds. The zero
        // makes it a terminated string.
        const wchar_t sSep[2] = {tLogLineSeparator(sLine), 0};
        std::vector<std::wstring> asCols;
        tStrTokW(sLine.c_str(), asCols, sSep, L"\"");
        const int nCols = static_cast<int>(asCols.size());
        // Such a line is reported and left out of both outputs, and it does not become the
        // previous line for the date check.
        if (nCols != 10)
        {
            vkLogVisibleWarning(L"Line[%d]cols=%d : %s", nLine, nCols, sLine.c_str());
            return;
        }
        // Done before writing, because a tab inside a field would read as a column break in the
        // output.
        for (std::wstring& s : asCols)
            for (wchar_t& c : s)
                if (c == L'\t')
                    c = L' ';
        write(pFull, asCols);
        // Leaves out columns 3, 8 and 9, which moves the date from index 7 to index 6.
        write(pTrimmed, {asCols[0], asCols[1], asCols[2], asCols[4], asCols[5], asCols[6], asCols[7]});
        // The first accepted line has nothing to be compared with. The check only warns; the line
        // has already been written.
        if (bHavePrevious)
        {
            const std::wstring sAnomaly = tLogDateAnomaly(sPrevious, asCols[7]);
            const wchar_t* p = sPrevious.c_str();
            const wchar_t* c = asCols[7].c_str();
            if (sAnomaly == L"ERROR1")
                vkLogVisibleWarning(L"DATE PARSE ERROR 1[%s, %s]: Line[%d]cols=%d : %s", p, c, nLine, nCols,
                                    sLine.c_str());
            else if (sAnomaly == L"ERROR2")
                vkLogVisibleWarning(L"DATE PARSE ERROR 2[%s, %s]: Line[%d]cols=%d : %s", p, c, nLine, nCols,
                                    sLine.c_str());
            else if (sAnomaly == L"LARGE")
                vkLogVisibleWarning(L"Possible LARGE date anomaly[%s , %s]: Line[%d]cols=%d : %s", p, c, nLine,
                                    nCols, sLine.c_str());
            else if (sAnomaly == L"MEDIUM")
                vkLogVisibleWarning(L"Possible MEDIUM anomaly[%s , %s]: Line[%d]cols=%d : %s", p, c, nLine, nCols,
                                    sLine.c_str());
        }
        bHavePrevious = true;
        // The comparison is with the last accepted line, not the latest date so far. After one
        // jump back, the lines that follow are measured from the earlier date and cause no further
        // warnings.
        sPrevious = asCols[7];
    });
    tCloseTextFile(pTrimmed);
    tCloseTextFile(pFull);
}

void tConvertLogFilesToTabDelimited()
{
    tcDebugInfo debug("tConvertLogFilesToTabDelimited");
    // The name serves both as the setting and as the default file, ConvertLogFile1 giving
    // ConvertLogFile1.txt. A file that does not open is passed over and the next one is still
    // converted.
    for (const wchar_t* sName : {L"ConvertLogFile1", L"ConvertLogFile2", L"ConvertLogFile3"})
        tConvertLogFileToTabDelimited(tDeveloperFileSetting(sName, (std::wstring(sName) + L".txt").c_str()));
}
