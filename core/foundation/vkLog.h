// The log: one text file per process, every line stamped with the local date
// and time and indented; every text is echoed to standard output.
#pragma once

#include <string>

// Full path of the log file; set by the program before vkLogInit.
extern std::wstring g_sLogFilename;

// tcLog owns the log lock and writes texts unchanged.
class tcLog
{
public:
    // Creates the log lock; a second call does nothing.
    static void Init();
    // Deletes the log lock.
    static void Done();
    // Writes the text unchanged, with no line end; null or empty writes nothing.
    static void Log(const char* sText);
    static void Log(const wchar_t* sText);
    static void Log(const std::string& sText);
    static void Log(const std::wstring& sText);
    // With bAddLineEnd, writes the text and a line feed (an empty text gives
    // a line with the prefix only); without it, as Log.
    static void LogStr(const std::string& sText, bool bAddLineEnd);
    static void LogStr(const std::wstring& sText, bool bAddLineEnd);
};

// Formats use %s for a wide string and %S for a narrow UTF-8 string.
void vkLogInit(const wchar_t* sPath);
void vkLogDone();
void vkLog(const wchar_t* sFormat, ...);
void vkLogN(const wchar_t* sFormat, ...);
void vkLogError(const wchar_t* sFormat, ...);
void vkLogIndentInc();
void vkLogIndentDec();
void vkLogVisibleWarning(const wchar_t* sFormat, ...);
void vkLogVisibleWarningStr(const std::wstring& sText);
void vkLogVisibleWarningStr(const std::string& sText);

// tcLogIndentHelper writes "{" and indents the lines of its scope; "}" follows.
class tcLogIndentHelper
{
public:
    tcLogIndentHelper();
    explicit tcLogIndentHelper(const char* sName);
    ~tcLogIndentHelper();
    tcLogIndentHelper(const tcLogIndentHelper&) = delete;
    tcLogIndentHelper& operator=(const tcLogIndentHelper&) = delete;
};
