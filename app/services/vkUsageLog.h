// The opt-in usage log: one short line per command, menu action or event,
// kept in a file of its own while the user takes part and packed into a zip
// archive for the fault-report sender at exit.
#pragma once

#include <cstdio>
#include <string>

class tcMutex;
class wxDateTime;

// tcImprovementProgram is the one usage logger (tGetUsageLog). Its own
// settings file, named by the vendor and application names, keeps
// /ImprovementProgram AlreadyAsked and Participate.
class tcImprovementProgram
{
public:
    tcImprovementProgram();
    ~tcImprovementProgram();
    tcImprovementProgram(const tcImprovementProgram&) = delete;
    tcImprovementProgram& operator=(const tcImprovementProgram&) = delete;

    // Reads the own settings, asks once whether the user takes part (never
    // without a user) and, when so, starts a new usage log file at sLogPath.
    // Main thread.
    void Init(const std::wstring& sVendor, const std::wstring& sApplication, const std::wstring& sLogPath);
    bool IsParticipating() const { return m_bParticipating; }
    // Stores the flag at once; the file is neither opened nor closed.
    void SetParticipating(bool bParticipating);
    // Appends a UTF-8 line to the usage log and copies it to the main log
    // after "UEIP:", the two together. Any thread.
    void Log(const char* sText);
    // Closes the file and, taking part and with bPack, packs it into the
    // logs folder's "Pending" subfolder. pNow replaces the clock (tests).
    // Main thread.
    void Done(bool bPack, const wxDateTime* pNow = nullptr);

    // The file of the current usage log (empty once packed).
    const std::wstring& GetLogPath() const { return m_sLogPath; }
    // The path of the last archive Done made; empty when it made none.
    const std::wstring& GetLastArchive() const { return m_sLastArchive; }

private:
    std::wstring SettingsFile() const;

    std::wstring m_sVendor;
    std::wstring m_sApplication;
    bool m_bParticipating;
    tcMutex* m_pMutex;
    std::wstring m_sLogPath;
    FILE* m_pLog;
    std::wstring m_sLastArchive;
};

tcImprovementProgram* tGetUsageLog();

// The name of the archive's entry for a usage log closed at that local time:
// "USAGELOG_LD-2026-07-04_09h05-03.txt", with "USAGELOGDEV_LD-" in front in
// a development run.
std::wstring tUsageLogEntryName(const wxDateTime& when, bool bDevelopmentRun);

// Writes sKind, a comma and sName ("ui,OnFileNew", "cmd,EntryNew") to the
// usage log.
void tLogUsage(const char* sKind, const char* sName);
