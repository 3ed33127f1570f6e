// Shared set-up of the corpus tests: a temporary folder, the memory
// credential store and helpers that write plain and protected texts.
#pragma once

#include "corpus/Corpus.h"
#include "foundation/vkCredentialStore.h"
#include "foundation/vkEncryption.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace qtest
{
class CorpusFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tCredentialStoreUse(teCredentialBackend::CREDENTIALS_MEMORY);
        m_bOldNoUser = tPromptNoUserInteraction();
        tPromptSetNoUserInteraction(false);
        m_sDir = MakeTempDir("corpus");
    }
    void TearDown() override
    {
        tPromptSetTextAnswerer(nullptr);
        tPromptSetAnswerer(nullptr);
        tPromptSetNoUserInteraction(m_bOldNoUser);
    }
    // Writes the file below the test folder (folders made as needed).
    std::wstring File(const std::string& sName, const std::string& sBytes)
    {
        const std::string sPath = m_sDir + "/" + sName;
        std::filesystem::create_directories(std::filesystem::path(sPath).parent_path());
        WriteFile(sPath, sBytes);
        return W(sPath);
    }
    // A protected text: the bytes enciphered under the password's key.
    std::wstring Protected(const std::string& sName, const std::string& sBytes, const std::wstring& sPassword)
    {
        const std::wstring sPlain = File(sName + ".plain", sBytes);
        const std::wstring sPath = W(m_sDir + "/" + sName);
        unsigned char aKey[16];
        tMakeCorpusTextKey(sPassword, aKey);
        unsigned aWords[4];
        std::memcpy(aWords, aKey, 16);
        EXPECT_TRUE(tEncryptFile(wxString(sPlain), wxString(sPath), aWords, true));
        std::filesystem::remove(std::filesystem::path(tToUTF8(sPlain)));
        return sPath;
    }
    static std::wstring W(const std::string& s) { return wxString::FromUTF8(s).ToStdWstring(); }

    std::string m_sDir;
    bool m_bOldNoUser = false;
};
} // namespace qtest
