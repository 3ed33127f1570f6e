// The log: one text file per process, every line stamped with the local date
// and time and indented; every text is echoed to standard output, except in
// a batch run. Each process holds an advisory lock on its file; a second
// process given the same path writes beside it ("wqTerm-2.log", ...). The
// file is rotated at a size. A thread
// that records into a tcThreadDeferral (vkLogDeferral.h) writes its texts,
// indentation and visible warnings there instead, until they are replayed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class wxFrame;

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
    // As LogStr with a line end, but returns once the line has its place in
    // the log, before it reaches the file: a caller that holds a lock of its
    // own releases it and then passes the result to WaitWritten, which
    // returns once the line is in the file.
    static uint64_t LogLineUnwaited(const char* pText, size_t nBytes);
    static void WaitWritten(uint64_t nTicket);
};

// Formats are wide C formats in which a "%s" conversion (with any flags,
// width and precision) takes a wide string and "%S" a narrow UTF-8 string;
// "%%" is a literal percent sign.

// Names tried beside a path held by other processes, the path included.
constexpr int kLogMaxCopies = 16;
// Older files kept by a rotation: "<path>.1" (the newest) up to this.
constexpr int kLogKeptFiles = 3;
constexpr uint64_t kLogDefaultMaxBytes = 10u << 20;

// Opens the log file at sPath for appending, close-on-exec, and takes its
// lock; when another process holds it, the first numbered name beside it
// that is free ("-2" before the extension, up to kLogMaxCopies), which
// g_sLogFilename then names. The file taken is emptied; then the two start
// lines.
// Without a file the log goes on as before it was opened.
void vkLogInit(const wchar_t* sPath);
// In a batch run standard output is left to what the run's scripts print:
// the log keeps to its file (what is written before it opens is held for it,
// and a text written while none is open after that goes to standard error),
// and a visible warning goes to the log and standard error, never to a
// window.
void vkLogBatchRun(bool bBatch);
bool vkLogInBatchRun();
// An interactive program's terminal: only warnings and errors are written
// there (to standard error), every line still goes to the file; every line
// is written there only when no file could be opened. Lines from before the
// file opens are held for it.
void vkLogQuietTerminal(bool bQuiet);
// Set while the library starts, before main: on a terminal its lines wait
// until the program says where its lines go (a batch run or a quiet
// terminal keeps them for the file), and go there at the next other line,
// vkLogInit or vkLogDone otherwise.
void vkLogLibraryStarting(bool bStarting);
// Whether a log file is open.
bool vkLogIsOpen();
// Past this size the file becomes "<path>.1" (".1" becomes ".2" and so on,
// the oldest past kLogKeptFiles goes) and a new file begins; 0: never.
void vkLogSetMaxBytes(uint64_t nBytes);
// Writes the shut-down line and closes the file; standard output goes on.
void vkLogDone();
// One formatted line.
void vkLog(const wchar_t* sFormat, ...);
// Formatted text without a line end; the next write continues its line.
void vkLogN(const wchar_t* sFormat, ...);
// The closing timing line "<~name:ms,us>" of a timed step: its
// milliseconds and the microseconds past the last millisecond.
void vkLogTimingEnd(const wchar_t* sName, long long nMicroseconds);
// One formatted line preceded by "ERROR:".
void vkLogError(const wchar_t* sFormat, ...);
void vkLogIndentInc();
// Ends the process when the level is already 0.
void vkLogIndentDec();
// Logs the text after "Visible warning: " and shows it in the log window;
// from another thread the main thread shows it when it next handles events.
void vkLogVisibleWarning(const wchar_t* sFormat, ...);
void vkLogVisibleWarningStr(const std::wstring& sText);
// sText is UTF-8.
void vkLogVisibleWarningStr(const std::string& sText);

// The frame of the log window, or null while no visible warning has created
// it (or the toolkit has destroyed it).
wxFrame* vkLogWindowFrame();

// tcLogIndentHelper writes "{" and indents the lines of its scope; "}"
// follows at the outer level when the scope ends.
class tcLogIndentHelper
{
public:
    tcLogIndentHelper();
    // A name that is not empty is written first, on the line of the "{".
    explicit tcLogIndentHelper(const char* sName);
    ~tcLogIndentHelper();
    tcLogIndentHelper(const tcLogIndentHelper&) = delete;
    tcLogIndentHelper& operator=(const tcLogIndentHelper&) = delete;
};
