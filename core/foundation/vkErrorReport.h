// Fault reports mailed to the support address through the system.
#pragma once

#include <string>

// Does nothing without user interaction; with bAskFirst asks yes or no first.
void tSendErrorReport(const std::wstring& sMessage, const std::wstring& sTitle,
                      const std::wstring& sSubject, const std::wstring& sFilePath, bool bAskFirst);
