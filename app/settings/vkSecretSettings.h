// Secret settings (the AI service key, the proxy password, database
// passwords): kept in the credential store under their settings path and
// key, never in the settings file and never in the log. A clear value left
// in an older settings file is moved into the store when one answers; else
// it leaves the file and is used for this run only (nothing is remembered
// without a store).
#pragma once

#include <string>

// Whether the entry is one of the fixed secret entries: /OpenAI APIKey,
// /Settings proxypass, /PerDatasource/<data source>/User ODBCPassword.
// Option-set settings of the password meta-type are secret as well.
bool tIsSecretSettingKey(const std::wstring& sPath, const std::wstring& sKey);

// The secret, from the store or from a clear value of the settings file
// (which is then moved into the store when it can take it); false when
// neither holds one.
bool tReadSecretSetting(const std::wstring& sPath, const std::wstring& sKey, std::wstring& sSecret);
// Keeps the secret in the store (an empty one removes it) and removes any
// clear value from the settings file; false when no store took it, so that
// it lasts for this run only.
bool tWriteSecretSetting(const std::wstring& sPath, const std::wstring& sKey, const std::wstring& sSecret);
