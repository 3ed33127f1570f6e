// Fault reports mailed to the support address through the system.
#pragma once

#include <string>

// Does nothing without user interaction. With bAskFirst (a crash or a fatal
// assertion) shows the message and where the file is (tErrorLogPlaceText):
// without a support address as a plain message, with one as a yes-or-no
// question followed by the "APPLICATION_CRASH_MESSAGE2" text. Then, on yes or
// without bAskFirst, and only with an address, opens a mail to the support
// address with the subject and the end of the file.
void tSendErrorReport(const std::wstring& sMessage, const std::wstring& sTitle,
                      const std::wstring& sSubject, const std::wstring& sFilePath, bool bAskFirst);

// The paragraph that says where the error log is ("APPLICATION_CRASH_LOG_AT"
// and the path), or that none could be saved when sFilePath is empty.
std::wstring tErrorLogPlaceText(const std::wstring& sFilePath);

// The mail link that tSendErrorReport opens: the support address, the subject
// and the last 1,024 characters of the file, with "?", "=" and "&" of that
// text written as "%qmark;", "%equals;" and "%amp;". A missing or unreadable
// file gives an empty body.
std::wstring tErrorReportMailLink(const std::wstring& sSubject, const std::wstring& sFilePath);

// The address reports are mailed to; a process-wide setting, empty by default.
void tSetSupportAddress(const std::wstring& sAddress);
std::wstring tGetSupportAddress();

// Whether a crash or a fatal assertion shows its message (the bAskFirst
// case); on by default. A test process turns it off: a death test's child
// would wait for ever on a window nobody answers.
void tSetCrashMessageShown(bool bShown);
bool tCrashMessageShown();
