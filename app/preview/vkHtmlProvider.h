// HTML view providers: one interface over the program's HTML views (the
// plain HTML window and the web view), so that a pane shows a page, runs
// scripts and hears from them without knowing which engine draws it.
#pragma once

#include "preview/vkHTMLPageSignal.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class wxFrame;
class wxString;
class wxWindow;

// Called when the user clicks a link in a view: the view's owner and the
// address; true when the link was handled, false to let the view follow it.
using tfHTMLLinkHandler = bool (*)(void* pOwner, const wchar_t* sAddress);
// Host functions that page scripts call as methods of wxWebKitHost: the
// owner given at registration and the call's arguments as texts.
using tfHTMLScriptCallback = std::wstring (*)(void* pOwner, const std::vector<std::wstring>& asArgs);
using tfHTMLVoidScriptCallback = void (*)(void* pOwner, const std::vector<std::wstring>& asArgs);

// True while a web view runs a script (and turns the event loop meanwhile).
bool tHTMLScriptRunning();
// Runs f from the event loop once no script runs any more (soon, when none
// does now). What takes away windows, such as a close, waits so: the view
// and the code that waits for its script would go from under the script.
void tAfterHTMLScripts(std::function<void()> f);

// The web layout engine: 0 the plain HTML window, 2 the web view.
extern int64_t g_nHTMLProvider;
// Reads /WebLayoutEngine SelectedBrowserComponent once at start-up; any
// value other than 0 and 2 means 2.
void tInitWebLayoutEngineSelection();

// CHtmlProvider is one HTML view placed in a parent window; the window is
// the parent's child and goes with it.
class CHtmlProvider
{
public:
    virtual ~CHtmlProvider();
    virtual void SetPage8(const std::string& sHTML) = 0;
    void SetPage(const std::wstring& sHTML);
    // A web address or a local path.
    virtual void LoadPage(const wchar_t* sAddress) = 0;
    void SetSize(int x, int y, int nWidth, int nHeight);
    // The value of the script's last expression as text (arrays comma
    // joined); empty without scripts.
    virtual std::string RunScriptWithResult(const std::string& sScript) = 0;
    virtual void RunScript(const std::string& sScript, const char* sTag) = 0;
    virtual bool SupportsScripts() const = 0;
    virtual bool Find(const wxString& sText, bool bForward, bool bMatchCase, bool bWrap, bool bHighlight) = 0;
    // 1 when the name was registered, 0 otherwise.
    virtual int RegisterCallback(const wchar_t* sName, void* pOwner, tfHTMLScriptCallback fHandler) = 0;
    virtual int RegisterVoidCallback(const wchar_t* sName, void* pOwner, tfHTMLVoidScriptCallback fHandler) = 0;
    virtual void Copy() = 0;
    virtual void Print() = 0;
    // The page's source in a read-only text window (web view only).
    virtual void ViewSource() {}
    // The web engine's inspector for the page (web view only).
    virtual void ShowDevTools() {}
    // The wrapped window; null once the parent destroyed it.
    virtual wxWindow* GetWindow() = 0;
    // The data given to CreateHTMLWindow.
    void* GetCallbackData() const { return m_pData; }

    // Emitted when the web view has finished loading a page.
    tcSignal<> m_PageLoaded;

protected:
    void* m_pData = nullptr;
};

class CHtmlProviderWX;
class CHtmlProviderWXWebkit;

// A new view for the parent (null without one): engine 2 asks for the web
// view, every other value follows g_nHTMLProvider. Without owner and link
// handler the view follows links itself.
CHtmlProvider* CreateHTMLWindow(wxWindow* pParent, void* pOwner, tfHTMLLinkHandler fLinkHandler, void* pData,
                                int nEngine);
// Deletes the provider, when there is one, and clears the pointer.
void DeleteHTMLWindow(CHtmlProvider*& pProvider);

// A read-only text window with the source, floating over the parent's
// top-level window; it owns itself.
wxFrame* tShowHTMLSourceWindow(wxWindow* pParent, const wxString& sSource);

// Only an address that starts with "mailto:", in any case, goes to the mail
// program.
bool tIsMailtoURL(const wxString& sURL);
// What the web view loads for LoadPage: web addresses unchanged, anything
// else as a file URL with forward slashes.
wxString tWebViewLoadURL(const wxString& sAddress);

// Pages shown in web views are written to files in the per-user temporary
// folder; the 32 newest stay until tDeleteTempHTMLPages (run at exit).
extern std::vector<std::wstring> g_asTempHTMLPages;
// The path of the new file, or empty when it cannot be written.
std::wstring tWriteTempHTMLPage(const std::string& sHTML, const wchar_t* sSuffix);
void tDeleteTempHTMLPages();

// A batch run that closes the program without showing it makes web views
// only when something needs their page (a script, a search), never just
// to draw them.
void tSetWebViewsOnDemandOnly(bool b);

// Test seam: the opener of mailto links (default tShellExecute).
using tfHTMLMailOpener = void (*)(const wxString& sURL);
extern tfHTMLMailOpener g_fHTMLMailOpener;
