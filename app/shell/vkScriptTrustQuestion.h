// The program's half of the gate for code that comes with a document: it
// asks the user once whether a document's automatic scripts may run, and
// remembers the answer by the document's data source and the script text.
#pragma once

#include <string>

// Installs the question as the library's trust answerer and applies the
// setting that lets document scripts run without a user (off by default).
void tInstallScriptTrustQuestion();

// The settings key under "/DocumentTrust" that remembers a trusted script of
// a data source: 16 hexadecimal digits of a hash of both texts.
std::wstring tScriptTrustKey(const std::wstring& sDatasource, const std::wstring& sKind, const std::wstring& sScript);
