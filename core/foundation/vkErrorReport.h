// Fault reports mailed to the support address through the system.
#pragma once

#include <string>

// Does nothing without user interaction or without a configured support
// address; with bAskFirst asks yes or no first
// (the message followed by the "APPLICATION_CRASH_MESSAGE2" text). Then opens
// a mail to the support address with the subject and the end of the file.
void tSendErrorReport(const std::wstring& sMessage, const std::wstring& sTitle,
                      const std::wstring& sSubject, const std::wstring& sFilePath, bool bAskFirst);

// The mail link that tSendErrorReport opens: the support address, the subject
// and the last 1,024 characters of the file, with "?", "=" and "&" of that
// text written as "%qmark;", "%equals;" and "%amp;". A missing or unreadable
// file gives an empty body.
std::wstring tErrorReportMailLink(const std::wstring& sSubject, const std::wstring& sFilePath);

// The address reports are mailed to; a process-wide setting, empty by default.
void tSetSupportAddress(const std::wstring& sAddress);
std::wstring tGetSupportAddress();
