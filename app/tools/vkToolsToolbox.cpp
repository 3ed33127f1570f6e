// Analysis of Toolbox standard-format files (".sf"): one field per line,
// opened by a backslash marker; "\ge" opens a record. The structure and the
// marker statistics go to the log; the document is not changed.
#include "tools/vkToolsUtilities.h"
#include "tools/vkTools.h"

#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkAppContext.h"
#include "services/vkMessageBox.h"

#include <wx/string.h>

#include <map>
#include <set>

namespace
{
// Continuation lines join the field's value with the inline line break.
void tToolboxAttach(std::vector<tsToolboxRecord>& aEntries, const std::vector<std::wstring>& asLines)
{
    // Lines are dropped without a message when there is no field to take them: no record yet, or a
    // newest record that still has no field.
    if (aEntries.empty() || aEntries.back().empty())
        return;
    // Blank lines add a break too: the value "a" followed by the lines "b" and "" becomes
    // "a%nb%n".
    for (const std::wstring& s : asLines)
        aEntries.back().back().sValue += L"%n" + s;
}

// Writes each field back as marker and value, with the line number Import gave it, so that a log
// entry can be traced to its place in the file.
void tToolboxDump(const tsToolboxRecord& record)
{
    vkLog(L"logENTRY! %d values:", static_cast<int>(record.size()));
    for (const tsToolboxField& f : record)
        vkLog(L"log{%d} \\%s %s", f.nLine, f.sMarker.c_str(), f.sValue.c_str());
}

const wchar_t* const kToolboxRule = L"------------------------------------------------------------------";
}  // namespace

// Appends to aEntries without clearing it. The caller passes an empty vector; fields standing
// before the first "\ge" would otherwise join a record that was already there.
bool tcToolboxReader::Import(const std::wstring& sPath, std::vector<tsToolboxRecord>& aEntries)
{
    vkLog(L"Import");
    int nLine = 0;
    // These outlive the single callback call: the marker last read, the one before it, and the
    // lines still waiting to be joined to a field.
    std::wstring sMarker, sPrevious;
    std::vector<std::wstring> asWaiting;
    const bool bOpened = tForEachTextFileLine(wxString(sPath), 29, [&](const std::wstring& sLine) {
        ++nLine;
        vkLog(L"LINE:%d:%s", nLine, sLine.c_str());
        // The header is skipped only on the first line, but it is counted, so the stored line
        // numbers match the file.
        if (nLine == 1 && sLine.compare(0, 5, L"\\_sh ") == 0)
            return true;
        if (sLine.empty() || sLine[0] != L'\\')
        {
            // The line cannot be joined yet: whether trailing blank lines count is known only when
            // the next marker line arrives.
            asWaiting.push_back(sLine);
            return true;
        }
        sPrevious = sMarker;
        // The first space parts marker and value: "\lx casa mia" gives "lx" and "casa mia". A line
        // with no space, such as "\lx", is all marker and gets an empty value.
        const size_t nSpace = sLine.find(L' ');
        const std::wstring sHead = nSpace == std::wstring::npos ? sLine : sLine.substr(0, nSpace);
        sMarker = sHead.substr(sHead.find(L'\\') + 1);
        const std::wstring sValue = nSpace == std::wstring::npos ? std::wstring() : sLine.substr(nSpace + 1);
        if (sMarker == L"ge")
        {
            // Text before a record's opening line continues the previous
            // record's last field; the blank lines that part records do not.
            while (!asWaiting.empty() && asWaiting.back().empty())
                asWaiting.pop_back();
            // sPrevious is empty until a second marker line comes, so text above the first marker
            // is discarded by the clear that follows.
            if (!sPrevious.empty())
                tToolboxAttach(aEntries, asWaiting);
            asWaiting.clear();
            // The new record has to come after the attach, which writes to the last record. The
            // "\ge" line itself is stored further down as the record's first field; the attach in
            // between finds the waiting list empty.
            aEntries.emplace_back();
        }
        // Before any other marker, blank lines are kept: "\de a", a blank line and then "\xv b"
        // leave "a%n" as the value of "de".
        if (!sPrevious.empty())
            tToolboxAttach(aEntries, asWaiting);
        asWaiting.clear();
        // Reached when the first marker is not "\ge". The warning names the line, and an opened
        // record takes the field, so that back() below is valid.
        if (aEntries.empty())
        {
            vkLogVisibleWarning(L"ERROR? DEBUG BREAKPOINT : LINE %d [%s %s]", nLine, sMarker.c_str(), sValue.c_str());
            aEntries.emplace_back();
        }
        tsToolboxField field;
        field.sMarker = sMarker;
        field.sValue = sValue;
        field.nLine = nLine;
        aEntries.back().push_back(std::move(field));
        return true;
    });
    if (!bOpened)
        return false;
    // No marker line follows the last field, so its continuation lines are joined here.
    if (!asWaiting.empty())
    {
        if (aEntries.empty())
        {
            vkLogVisibleWarningStr(std::wstring(L"ERROR AT END OF FILE - NO ENTRIES BUT MULTILINE DATA"));
            aEntries.emplace_back();
        }
        tToolboxAttach(aEntries, asWaiting);
    }
    return true;
}

// Only reads the records. Besides the dumps it makes two passes: the first counts fields by
// marker, in each record and overall, and the second collects markers, values and their pairs. The
// maps are ordered, so the log lists come out sorted.
void tToolboxReport(const std::vector<tsToolboxRecord>& aEntries)
{
    vkLog(L"logNumEntries : %d", static_cast<int>(aEntries.size()));
    for (const tsToolboxRecord& record : aEntries)
        tToolboxDump(record);

    typedef std::pair<std::wstring, int> tsMarkerCount;
    // The key is a marker with its count inside one record, and the value is the number of records
    // with that count. If "sn" occurs three times in each of two records, the log shows [sn => 3]
    // => 2.
    std::map<tsMarkerCount, int> aPerRecordFull, aPerRecordEmpty, aPerRecordAll;
    std::map<std::wstring, int> aInstances, aInstancesEmpty, aInstancesFull;
    for (const tsToolboxRecord& record : aEntries)
    {
        tToolboxDump(record);
        // Declared inside the loop so that the counts start from zero for each record.
        std::map<std::wstring, int> aFull, aEmpty, aAll;
        for (const tsToolboxField& f : record)
        {
            const bool bEmpty = f.sValue.empty();
            (bEmpty ? aEmpty : aFull)[f.sMarker]++;
            aAll[f.sMarker]++;
            aInstances[f.sMarker]++;
            (bEmpty ? aInstancesEmpty : aInstancesFull)[f.sMarker]++;
        }
        // The record's finished counts serve as keys here, so this must wait until all its fields
        // are counted. A marker absent from a record adds nothing; there is no line for a count of
        // 0.
        for (const auto& e : aFull)
            aPerRecordFull[e]++;
        for (const auto& e : aEmpty)
            aPerRecordEmpty[e]++;
        for (const auto& e : aAll)
            aPerRecordAll[e]++;
    }
    vkLog(L"STATS");
    for (const auto& e : aPerRecordFull)
        vkLog(L"STAT: [%s => %d] => %d", e.first.first.c_str(), e.first.second, e.second);
    for (const auto& e : aPerRecordEmpty)
        vkLog(L"STAT empties: [%s => %d] => %d", e.first.first.c_str(), e.first.second, e.second);
    for (const auto& e : aPerRecordAll)
        vkLog(L"STAT empty and non-empty: [%s => %d] => %d", e.first.first.c_str(), e.first.second, e.second);
    for (const auto& e : aInstances)
        vkLog(L"STATS-INSTANCES: %s => %d", e.first.c_str(), e.second);
    for (const auto& e : aInstancesEmpty)
        vkLog(L"STATS-INSTANCES-empty: %s => %d", e.first.c_str(), e.second);
    for (const auto& e : aInstancesFull)
        vkLog(L"STATS-INSTANCES-nonempty: %s => %d", e.first.c_str(), e.second);
    vkLog(L"%s", kToolboxRule);
    vkLog(L"STATS: Keys and key-values:");
    std::set<std::wstring> aMarkers;
    // Later fields overwrite earlier ones, so this keeps the last value of each marker in file
    // order; aPairs counts the distinct values.
    std::map<std::wstring, std::wstring> aLastValues;
    std::map<std::pair<std::wstring, std::wstring>, int> aPairs;
    for (const tsToolboxRecord& record : aEntries)
        for (const tsToolboxField& f : record)
        {
            aMarkers.insert(f.sMarker);
            aLastValues[f.sMarker] = f.sValue;
            aPairs[{f.sMarker, f.sValue}]++;
        }
    vkLog(L"%s keys-occurring:", kToolboxRule);
    for (const std::wstring& s : aMarkers)
        vkLog(L"STATS-KEY: [%s]", s.c_str());
    vkLog(L"%s key-values occurring:", kToolboxRule);
    for (const auto& e : aLastValues)
        vkLog(L"STATS-KEYVALUES: [%s]=>[%s]", e.first.c_str(), e.second.c_str());
    vkLog(L"%s key-value occurrence counts:", kToolboxRule);
    for (const auto& e : aPairs)
        vkLog(L"STATS-KEYVALUES-COUNTS: [%s]=>[%s] %d occurrences", e.first.first.c_str(), e.first.second.c_str(),
              e.second);
    vkLog(L"%s", kToolboxRule);
    vkLog(L"STATS done");
    vkLog(L"DONE!");
}

void tToolboxImport()
{
    tcDebugInfo debug("tToolboxImport");
    vkLog(L"tToolboxImport");
    // The document is only a condition for running the command; nothing below reads it.
    if (!g_App.GetCurrentDoc())
        return;
    std::wstring sPath = tDlgFileOpen(L"Toolbox sf files (*.sf)|*.sf|All files (*.*)|*.*", L"", L"", L"", true);
    vkLog(L"TOOLBOX IMPORT: %s", sPath.c_str());
    if (sPath.empty() || !tFileExists(sPath))
        return;
    std::vector<tsToolboxRecord> aEntries;
    // Failure means that the file could not be opened. A file without fields still reaches the
    // report, with zero counts.
    if (!tcToolboxReader::Import(sPath, aEntries))
    {
        tMessageBox(L"Import failed");
        return;
    }
    tToolboxReport(aEntries);
}
