// A temporary settings file behind g_pConfig for one test, and the
// in-memory credential store.
#pragma once

#include "vkTestSupport.h"

#include "foundation/vkCredentialStore.h"
#include "foundation/vkPaths.h"
#include "settings/vkConfig.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/string.h>

#include <string>

class tcSettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sDir = qtest::MakeTempDir("settings");
        m_sFile = m_sDir + "/wqTerm.conf";
        tCredentialStoreUse(teCredentialBackend::CREDENTIALS_MEMORY);
        // As start-up names the edition.
        if (g_sAppName.empty())
            g_sAppName = L"wqTerm";
    }
    void TearDown() override
    {
        tDeleteSettingsFile();
        tCredentialStoreUse(teCredentialBackend::CREDENTIALS_MEMORY);
    }
    // Opens g_pConfig over the file, first writing sContent when given.
    void OpenSettings(const std::string& sContent = std::string())
    {
        if (!sContent.empty())
            qtest::WriteFile(m_sFile, sContent);
        tCreateSettingsFile(wxString::FromUTF8(m_sFile));
    }
    // The file's bytes after a flush.
    std::string FileBytes()
    {
        if (g_pConfig)
            g_pConfig->Flush();
        return qtest::ReadFile(m_sFile);
    }
    // The stored text of an entry, or "<absent>".
    std::string Entry(const wchar_t* sPath, const wchar_t* sKey)
    {
        g_pConfig->SetPath(sPath);
        wxString s;
        if (!g_pConfig->Read(sKey, &s))
            return "<absent>";
        return s.ToStdString(wxConvUTF8);
    }
    void SetEntry(const wchar_t* sPath, const wchar_t* sKey, const wchar_t* sValue)
    {
        g_pConfig->SetPath(sPath);
        g_pConfig->Write(sKey, wxString(sValue));
    }

    std::string m_sDir;
    std::string m_sFile;
};
