// An HTML view for tests that shows nothing and records the pages and
// scripts it is given.
#pragma once

#include "preview/vkHtmlProvider.h"

#include <string>
#include <vector>

// Records the pages and the scripts (with or without a result) it gets;
// scripts on or off; every script's result is sScriptResult.
class tcRecordingProvider : public CHtmlProvider
{
public:
    explicit tcRecordingProvider(bool bScripts = false) : m_bScripts(bScripts) {}
    void SetPage8(const std::string& s) override { asPages.push_back(s); }
    void LoadPage(const wchar_t*) override {}
    std::string RunScriptWithResult(const std::string& s) override
    {
        asScripts.push_back(s);
        return sScriptResult;
    }
    void RunScript(const std::string& s, const char*) override { asScripts.push_back(s); }
    bool SupportsScripts() const override { return m_bScripts; }
    bool Find(const wxString&, bool, bool, bool, bool) override { return false; }
    int RegisterCallback(const wchar_t*, void*, tfHTMLScriptCallback) override { return 0; }
    int RegisterVoidCallback(const wchar_t*, void*, tfHTMLVoidScriptCallback) override { return 0; }
    void Copy() override {}
    void Print() override {}
    wxWindow* GetWindow() override { return nullptr; }
    bool m_bScripts;
    std::vector<std::string> asPages;
    std::vector<std::string> asScripts;
    std::string sScriptResult;
};
