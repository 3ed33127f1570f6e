// The document server's own log: one line per server event in
// "<logs folder>/wqTermServer.log" (the executable's name and "Server.log"),
// each line also in the program log after "SERVERLOG:", and with visible
// logging on the newest lines kept in memory for the frame's timer.
#pragma once

#include <deque>
#include <string>

// Opens the file for appending unless open.
void tServerLogStart();
// Closes it when open.
void tServerLogStop();
// One line; "%s" takes a wide text and "%S" an 8-bit one. Null writes
// nothing.
void tServerLog(const wchar_t* sFormat, ...);

// Visible logging: recent lines are kept (at most 1000, oldest dropped).
void tServerLogSetVisible(bool bVisible);
bool tServerLogIsVisible();
// Takes every recent line out of the list (the frame's timer).
std::deque<std::wstring> tServerLogTakeRecentLines();
// The full path of the log file.
std::wstring tServerLogPath();
