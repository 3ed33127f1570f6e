// The document server's own log: one line per server event in
// "<logs folder>/wqTermServer.log" (the executable's name and "Server.log"),
// each line outside a request also in the program log after "SERVERLOG:",
// and with visible logging on the newest lines kept in memory for the
// frame's timer. A request writes one line, to the server log only, when it
// ends; the lines its handlers wrote on the way follow it only when it
// failed. The file is rotated at a set size. The line of a request that
// went well reaches the file within a tenth of a second; any other line, a
// failed request's above all, is in it when the call returns, and a stop
// writes out everything.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

// Opens the file for appending unless open.
void tServerLogStart();
// Closes it when open.
void tServerLogStop();
// One line; "%s" takes a wide text and "%S" an 8-bit one. Null writes
// nothing. Inside a request on its thread the line is kept for the
// request's end.
void tServerLog(const wchar_t* sFormat, ...);

// Past this size the file is renamed to ".1" (".1" to ".2" and so on, the
// oldest of kServerLogKeptFiles dropped) and a new one begun; 0: never.
void tServerLogSetMaxBytes(uint64_t nBytes);
constexpr int kServerLogKeptFiles = 3;

// tcServerLogRequest is one request on the thread that serves it, from the
// dispatcher's start to the listener's report of its reply; the handlers
// tell it what the line is to say.
class tcServerLogRequest
{
public:
    // Starts the thread's request (a second start restarts it).
    static void Begin();
    // Whether the thread is inside a request.
    static bool Active();
    // The method's name, the user it acted for, and the reply as the log
    // may show it (secrets masked).
    static void SetMethod(const std::wstring& sName);
    static void SetUser(const std::wstring& sName);
    static void SetReply(const std::wstring& sLogged);
    // The same for a reply kept beyond the request: not copied.
    static void SetReply(std::shared_ptr<const std::wstring> pLogged);
    // The reply's whole text, which fShow turns into what the log may show
    // only when the request's line needs it.
    static void SetReplyText(std::wstring sText, std::wstring (*fShow)(const std::wstring&));
    // The same for a kept reply's UTF-8 bytes, not copied.
    static void SetReplyBytes(std::shared_ptr<const std::string> pBytes, std::wstring (*fShow)(const std::wstring&));
    // The reply is a failure form: the request's lines are kept in full.
    static void SetFailed();
    // Writes the request's line (and for a failure the lines kept) and
    // ends it. sTarget is reduced to its path: queries carry parameters.
    static void End(const std::string& sVerb, const std::string& sTarget, int nStatus, uint64_t nBytes,
                    int64_t nMicroseconds);
    // Ends it without a line: another thread serves the request again.
    static void Drop();
};
// The path of a request target as a log line may show it: "/jsonrpc/" and
// "/api/" calls up to their method, others without their query.
std::wstring tServerLogPathOf(const std::string& sTarget);

// Visible logging: recent lines are kept (at most 1000, oldest dropped).
void tServerLogSetVisible(bool bVisible);
bool tServerLogIsVisible();
// Takes every recent line out of the list (the frame's timer).
std::deque<std::wstring> tServerLogTakeRecentLines();
// The full path of the log file.
std::wstring tServerLogPath();
