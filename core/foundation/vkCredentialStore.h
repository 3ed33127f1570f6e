// The credential store: secrets (API keys, proxy and database passwords)
// kept by their settings path and key, never in the settings file. It is
// the platform's Secret Service when one answers, an in-memory store in
// tests, and otherwise nothing: then nothing is remembered and the caller
// asks the user again.
#pragma once

#include <string>

enum class teCredentialBackend
{
    CREDENTIALS_NONE,           // nothing is remembered
    CREDENTIALS_MEMORY,         // for the process's lifetime only (tests)
    CREDENTIALS_SECRET_SERVICE  // the desktop's Secret Service over D-Bus
};

// Chooses the store. The default is the Secret Service; it falls back to
// none when no session bus or service answers.
void tCredentialStoreUse(teCredentialBackend eBackend);
teCredentialBackend tCredentialStoreBackend();
// Whether a store answers, so that a secret given to it is kept.
bool tCredentialStoreAvailable();

// The secret kept under (sPath, sKey), for example ("/OpenAI", "APIKey");
// false when none is kept or no store answers.
bool tCredentialStoreGet(const std::wstring& sPath, const std::wstring& sKey, std::wstring& sSecret);
// Keeps the secret; false when no store took it. An empty secret removes it.
bool tCredentialStoreSet(const std::wstring& sPath, const std::wstring& sKey, const std::wstring& sSecret);
// Removes it; true when nothing is kept under the name afterwards.
bool tCredentialStoreRemove(const std::wstring& sPath, const std::wstring& sKey);
