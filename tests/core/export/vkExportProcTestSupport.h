// Helpers of the export-procedure tests: scripted file choosers that record
// what each dialog asked, the visible warnings a call writes, and file
// reading.
#pragma once

#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include <functional>
#include <string>
#include <vector>

namespace qtest
{
// The program's English catalogue, read once per process.
inline void LoadCatalogue()
{
    static bool bLoaded = false;
    if (bLoaded)
        return;
    const std::wstring sPath = tFromUTF8(std::string(QUARN_BIN_DIR) + "/English.lang");
    g_LocEngine.LoadLocStrings(sPath.c_str(), true, false);
    bLoaded = true;
}

// Answers every save dialog with the next of the given paths (an empty path
// cancels) and records the requests; restores the prompt layer at the end.
class tcScriptedSaveDialogs
{
public:
    explicit tcScriptedSaveDialogs(std::vector<std::wstring> asAnswers) : m_asAnswers(std::move(asAnswers))
    {
        m_sWorkingFolder = wxGetCwd();
        tPromptSetNoUserInteraction(false);
        tPromptSetFileAnswerer([this](const tsPromptFileRequest& request, std::vector<std::wstring>& aPaths) {
            m_aRequests.push_back(request);
            const size_t n = m_aRequests.size() - 1;
            if (n >= m_asAnswers.size() || m_asAnswers[n].empty())
                return false;
            aPaths.push_back(m_asAnswers[n]);
            return true;
        });
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring& sTitle, long, int nDefault) {
            m_asMessages.push_back(sTitle + L"|" + sText);
            return nDefault;
        });
    }
    ~tcScriptedSaveDialogs()
    {
        tPromptSetFileAnswerer(nullptr);
        tPromptSetAnswerer(nullptr);
        tPromptSetNoUserInteraction(false);
        wxSetWorkingDirectory(m_sWorkingFolder);
    }
    tcScriptedSaveDialogs(const tcScriptedSaveDialogs&) = delete;
    tcScriptedSaveDialogs& operator=(const tcScriptedSaveDialogs&) = delete;

    std::vector<tsPromptFileRequest> m_aRequests;
    std::vector<std::wstring> m_asMessages;

private:
    std::vector<std::wstring> m_asAnswers;
    wxString m_sWorkingFolder;
};

// The texts of the visible warnings that fn writes, in order.
inline std::vector<std::string> VisibleWarnings(const std::function<void()>& fn)
{
    testing::internal::CaptureStdout();
    fn();
    const std::string sOut = testing::internal::GetCapturedStdout();
    std::vector<std::string> a;
    const std::string sKey = "Visible warning: ";
    for (size_t i = sOut.find(sKey); i != std::string::npos; i = sOut.find(sKey, i))
    {
        i += sKey.size();
        const size_t nEnd = sOut.find('\n', i);
        a.push_back(sOut.substr(i, nEnd == std::string::npos ? std::string::npos : nEnd - i));
    }
    return a;
}

inline std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }
inline std::string N(const std::wstring& s) { return std::string(s.begin(), s.end()); }
}
