#include "preview/vkHtmlProvider.h"
#include "preview/vkHTMLClean.h"

#include "foundation/vkAssert.h"
#include "foundation/vkExternalTools.h"
#include "foundation/vkLog.h"
#include "foundation/vkUtils.h"
#include "services/vkAfterRunning.h"
#include "settings/vkConfig.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/config.h>
#include <wx/evtloop.h>
#include <wx/filefn.h>
#include <wx/fileconf.h>
#include <wx/html/htmlwin.h>
#include <wx/log.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/thread.h>
#include <wx/uri.h>
#include <wx/weakref.h>
#include <wx/webview.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <map>
#include <memory>
#include <unistd.h>

int64_t g_nHTMLProvider = 2;
std::vector<std::wstring> g_asTempHTMLPages;

// The web view turns the event loop while a script runs; what must not
// run inside another script (a page's re-start) waits for the last one.
using tcHTMLScripts = tcAfterRunning<struct tsHTMLScriptTag>;

bool tHTMLScriptRunning() { return tcHTMLScripts::Running(); }

void tAfterHTMLScripts(std::function<void()> f) { tcHTMLScripts::After(std::move(f)); }

namespace
{
void tOpenMailLink(const wxString& sURL) { tShellExecute(sURL, wxString()); }

// Name of the page's message channel to the host.
const char* const s_sMessageHandler = "wqHost";

// Every method of wxWebKitHost posts its name and arguments, each
// URI-encoded and comma separated; names nobody registered are dropped by
// the host, so calling them does nothing.
const char* const s_sHostScript =
    "if (!window.wxWebKitHost) { window.wxWebKitHost = new Proxy({}, { get: function(t, k) {"
    " if (typeof k !== 'string' || k === 'then') return undefined;"
    " return function() { var a = [encodeURIComponent(k)];"
    " for (var i = 0; i < arguments.length; i++) a.push(encodeURIComponent(String(arguments[i])));"
    " try { window.webkit.messageHandlers.wqHost.postMessage(a.join(',')); } catch (e) {} }; } }); }";

std::wstring tDecodeURIComponent(const wxString& sPart)
{
    std::string sBytes;
    const std::string s = sPart.utf8_string();
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == '%' && i + 2 < s.size() && isxdigit((unsigned char)s[i + 1]) &&
            isxdigit((unsigned char)s[i + 2]))
        {
            sBytes += (char)std::stoi(s.substr(i + 1, 2), nullptr, 16);
            i += 2;
        }
        else
            sBytes += s[i];
    }
    return wxString::FromUTF8(sBytes.data(), sBytes.size()).ToStdWstring();
}

// A single-quoted script literal of the text.
std::string tScriptLiteral(const std::string& s)
{
    std::string sOut = "'";
    for (char c : s)
    {
        switch (c)
        {
        case '\\': sOut += "\\\\"; break;
        case '\'': sOut += "\\'"; break;
        case '\r': sOut += "\\r"; break;
        case '\n': sOut += "\\n"; break;
        case '<': sOut += "\\x3c"; break;
        default: sOut += c;
        }
    }
    // Line and paragraph separators end a literal in older engines.
    size_t n;
    while ((n = sOut.find("\xE2\x80\xA8")) != std::string::npos)
        sOut.replace(n, 3, "\\u2028");
    while ((n = sOut.find("\xE2\x80\xA9")) != std::string::npos)
        sOut.replace(n, 3, "\\u2029");
    return sOut + "'";
}

// The same files as byte paths, so that they can be removed after the
// toolkit's converters are gone.
std::vector<std::string> s_asTempHTMLPageFiles;

void tPruneTempHTMLPages()
{
    wxLogNull noLog;
    while (g_asTempHTMLPages.size() > 32)
    {
        unlink(s_asTempHTMLPageFiles.front().c_str());
        g_asTempHTMLPages.erase(g_asTempHTMLPages.begin());
        s_asTempHTMLPageFiles.erase(s_asTempHTMLPageFiles.begin());
    }
}

// Files still listed at exit are removed with the program.
struct tsTempHTMLPagesAtExit
{
    ~tsTempHTMLPagesAtExit() { tDeleteTempHTMLPages(); }
} s_TempHTMLPagesAtExit;
}

// The views are not file-local: the providers, which the header names, hold
// them.

// The toolkit's HTML window with the owner's link handler in front of its
// own link following.
class CHtmlWX : public wxHtmlWindow
{
public:
    CHtmlWX(wxWindow* pParent, void* pOwner, tfHTMLLinkHandler fLinkHandler)
        : wxHtmlWindow(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO, "htmlWindow")
    {
        if (pOwner && fLinkHandler)
        {
            m_pOwner = pOwner;
            m_fLinkHandler = fLinkHandler;
        }
    }
    virtual void SetPage8(const std::string& sHTML) { SetPage(wxString::FromUTF8(sHTML.data(), sHTML.size())); }
    virtual void LoadPage(const wchar_t* sAddress)
    {
        // A page that cannot be loaded is the view's own business, not a
        // toolkit dialog.
        wxLogNull noLog;
        wxHtmlWindow::LoadPage(sAddress ? wxString(sAddress) : wxString());
    }

protected:
    void OnLinkClicked(const wxHtmlLinkInfo& link) override
    {
        if (m_fLinkHandler && m_fLinkHandler(m_pOwner, link.GetHref().wc_str()))
            return;
        wxLogNull noLog;
        wxHtmlWindow::OnLinkClicked(link);
    }

private:
    void* m_pOwner = nullptr;
    tfHTMLLinkHandler m_fLinkHandler = nullptr;
};

struct tsHostCallback
{
    void* pOwner = nullptr;
    tfHTMLScriptCallback fHandler = nullptr;
    tfHTMLVoidScriptCallback fVoidHandler = nullptr;
};

// The engine's inspector is reached through the two calls of the web
// engine library that the toolkit's web view already loaded; the toolkit
// itself offers no way to open it. Looked up once; null when absent.
struct tsWebInspectorCalls
{
    void* (*pfnGetInspector)(void* pWebView) = nullptr;
    void (*pfnShow)(void* pInspector) = nullptr;
};

const tsWebInspectorCalls& tWebInspectorCalls()
{
    static const tsWebInspectorCalls calls = [] {
        tsWebInspectorCalls c;
        c.pfnGetInspector =
            reinterpret_cast<void* (*)(void*)>(dlsym(RTLD_DEFAULT, "webkit_web_view_get_inspector"));
        c.pfnShow = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "webkit_web_inspector_show"));
        return c;
    }();
    return calls;
}

// The toolkit's web view library, and the web engine with the hundred or so
// libraries under it, is loaded when the first web view is made: linked to
// the program it would cost every start a tenth of a second or more. The
// program reaches only these entries of it; the view's methods are virtual.
struct tsWebViewLibrary
{
    typedef wxWebView* (*tfNew)(wxWindow*, wxWindowID, const wxString&, const wxPoint&, const wxSize&,
                                const wxString&, long, const wxString&);
    tfNew pfnNew = nullptr;
    const wxEventTypeTag<wxWebViewEvent>* pNavigating = nullptr;
    const wxEventTypeTag<wxWebViewEvent>* pLoaded = nullptr;
    const wxEventTypeTag<wxWebViewEvent>* pScriptMessage = nullptr;
    // Optional: without it scripts run through the view's own wait.
    const wxEventTypeTag<wxWebViewEvent>* pScriptResult = nullptr;
    const char* sBackendDefault = nullptr;
    const char* sNameStr = nullptr;
    bool IsComplete() const
    {
        return pfnNew && pNavigating && pLoaded && pScriptMessage && sBackendDefault && sNameStr;
    }
};

// The idle events of the application and its windows, as the event loop
// sends them when it has nothing else to do, without the deletion of the
// windows due for it that comes with them there.
void tIdleWithoutDeletions()
{
    wxIdleEvent appEvent;
    appEvent.SetEventObject(wxTheApp);
    wxTheApp->ProcessEvent(appEvent);
    wxIdleEvent event;
    for (wxWindow* pTop : wxTopLevelWindows)
        if (!wxPendingDelete.Member(pTop))
            pTop->SendIdleEvents(event);
}

const tsWebViewLibrary& tWebViewLibrary()
{
    static const tsWebViewLibrary lib = [] {
        tsWebViewLibrary l;
        const char* const sFile = "libwx_gtk3u_webview-" wxSTRINGIZE(wxMAJOR_VERSION) "." wxSTRINGIZE(
            wxMINOR_VERSION) ".so.0";
        // Global, so that the engine's own calls (the inspector's) are found
        // as if the program had been linked to it; never unloaded.
        void* pHandle = dlopen(sFile, RTLD_NOW | RTLD_GLOBAL);
        if (!pHandle)
        {
            const char* sError = dlerror();
            vkLog(L"CREATE_BROWSER: WEBKIT: %s cannot be loaded: %s", wxString(sFile).wc_str(),
                  wxString(sError ? sError : "").wc_str());
            return l;
        }
        l.pfnNew = reinterpret_cast<tsWebViewLibrary::tfNew>(
            dlsym(pHandle, "_ZN9wxWebView3NewEP8wxWindowiRK8wxStringRK7wxPointRK6wxSizeS4_lS4_"));
        l.pNavigating = static_cast<const wxEventTypeTag<wxWebViewEvent>*>(dlsym(pHandle, "wxEVT_WEBVIEW_NAVIGATING"));
        l.pLoaded = static_cast<const wxEventTypeTag<wxWebViewEvent>*>(dlsym(pHandle, "wxEVT_WEBVIEW_LOADED"));
        l.pScriptMessage =
            static_cast<const wxEventTypeTag<wxWebViewEvent>*>(dlsym(pHandle, "wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED"));
        l.pScriptResult =
            static_cast<const wxEventTypeTag<wxWebViewEvent>*>(dlsym(pHandle, "wxEVT_WEBVIEW_SCRIPT_RESULT"));
        l.sBackendDefault = static_cast<const char*>(dlsym(pHandle, "wxWebViewBackendDefault"));
        l.sNameStr = static_cast<const char*>(dlsym(pHandle, "wxWebViewNameStr"));
        if (!l.IsComplete())
            vkLog(L"CREATE_BROWSER: WEBKIT: %s lacks an entry the program needs", wxString(sFile).wc_str());
        return l;
    }();
    return lib;
}

bool s_bWebViewsOnDemandOnly = false;

// Whether the user started a navigation is known only to the engine: the
// toolkit's navigating event does not tell. The engine's "decide-policy"
// signal carries it; an emission hook runs before the toolkit's own
// handler (which sends the navigating event), so the hook notes the answer
// for the navigation being decided and the event handler reads it back.
// Everything is looked up in the libraries the web view already loaded.
struct tsNavigationWatch
{
    // The public layout of a GValue.
    struct tsValue
    {
        size_t nType;
        union
        {
            int n;
            long l;
            double d;
            void* p;
        } aData[2];
    };
    typedef int (*tfHook)(void* pHint, unsigned nValues, const tsValue* pValues, void* pData);
    bool bWatching = false;
    // The decision the hook saw last.
    void* pView = nullptr;
    std::string sURI;
    bool bUserGesture = false;
    bool bRedirect = false;
};

tsNavigationWatch& tNavigationWatch()
{
    static tsNavigationWatch watch;
    return watch;
}

template <class T>
T tEngineCall(const char* sName)
{
    return reinterpret_cast<T>(dlsym(RTLD_DEFAULT, sName));
}

// Whether the toolkit can give the web engine a GL context; true when that
// cannot be asked.
bool tToolkitHasGL()
{
    auto pfnRoot = tEngineCall<void* (*)()>("gdk_get_default_root_window");
    auto pfnCreate = tEngineCall<void* (*)(void*, void**)>("gdk_window_create_gl_context");
    auto pfnUnref = tEngineCall<void (*)(void*)>("g_object_unref");
    auto pfnFreeError = tEngineCall<void (*)(void*)>("g_error_free");
    void* pRoot = pfnRoot && pfnCreate && pfnUnref && pfnFreeError ? pfnRoot() : nullptr;
    if (!pRoot)
        return true;
    void* pError = nullptr;
    void* pContext = pfnCreate(pRoot, &pError);
    if (pContext)
        pfnUnref(pContext);
    if (pError)
        pfnFreeError(pError);
    return pContext != nullptr;
}

// The web engine decides once, at its first view, whether it composites,
// and without the toolkit's GL (which the program leaves off on X11 for a
// faster start) it says on the terminal that it does not. Told beforehand,
// it draws the same and says nothing. A user's own setting stays; the
// program's is taken back once read, so that the programs this one starts
// get the user's environment.
class tcFirstViewCompositing
{
public:
    tcFirstViewCompositing()
    {
        static bool s_bDecided = false;
        if (s_bDecided)
            return;
        s_bDecided = true;
        if (std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE") || std::getenv("WEBKIT_FORCE_COMPOSITING_MODE") ||
            tToolkitHasGL())
            return;
        m_bSet = setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0) == 0;
    }
    ~tcFirstViewCompositing()
    {
        if (m_bSet)
            unsetenv("WEBKIT_DISABLE_COMPOSITING_MODE");
    }
    tcFirstViewCompositing(const tcFirstViewCompositing&) = delete;
    tcFirstViewCompositing& operator=(const tcFirstViewCompositing&) = delete;

private:
    bool m_bSet = false;
};

int tNavigationHook(void*, unsigned nValues, const tsNavigationWatch::tsValue* pValues, void*)
{
    static auto pfnGetObject = tEngineCall<void* (*)(const void*)>("g_value_get_object");
    static auto pfnGetEnum = tEngineCall<int (*)(const void*)>("g_value_get_enum");
    static auto pfnGetAction =
        tEngineCall<void* (*)(void*)>("webkit_navigation_policy_decision_get_navigation_action");
    static auto pfnIsUserGesture = tEngineCall<int (*)(void*)>("webkit_navigation_action_is_user_gesture");
    static auto pfnGetRequest = tEngineCall<void* (*)(void*)>("webkit_navigation_action_get_request");
    static auto pfnGetURI = tEngineCall<const char* (*)(void*)>("webkit_uri_request_get_uri");
    static auto pfnIsRedirect = tEngineCall<int (*)(void*)>("webkit_navigation_action_is_redirect");
    tsNavigationWatch& watch = tNavigationWatch();
    watch.pView = nullptr;
    watch.sURI.clear();
    watch.bUserGesture = false;
    watch.bRedirect = false;
    if (nValues < 3 || !pfnGetObject || !pfnGetEnum || !pfnGetAction || !pfnIsUserGesture || !pfnGetRequest ||
        !pfnGetURI)
        return 1;
    // Decision type 2 (a response) is no navigation.
    if (pfnGetEnum(&pValues[2]) == 2)
        return 1;
    void* pAction = pfnGetAction(pfnGetObject(&pValues[1]));
    void* pRequest = pAction ? pfnGetRequest(pAction) : nullptr;
    const char* sURI = pRequest ? pfnGetURI(pRequest) : nullptr;
    watch.pView = pfnGetObject(&pValues[0]);
    watch.sURI = sURI ? sURI : "";
    watch.bUserGesture = pAction && pfnIsUserGesture(pAction) != 0;
    // Unknown: taken for a redirect, which the user did not click.
    watch.bRedirect = !pfnIsRedirect || (pAction && pfnIsRedirect(pAction) != 0);
    return 1;
}

// Installed once, after the first web view made the engine's types known.
void tWatchNavigations()
{
    tsNavigationWatch& watch = tNavigationWatch();
    if (watch.bWatching)
        return;
    auto pfnViewType = tEngineCall<size_t (*)()>("webkit_web_view_get_type");
    auto pfnLookup = tEngineCall<unsigned (*)(const char*, size_t)>("g_signal_lookup");
    auto pfnAddHook = tEngineCall<unsigned long (*)(unsigned, unsigned, tsNavigationWatch::tfHook, void*, void*)>(
        "g_signal_add_emission_hook");
    const unsigned nSignal = pfnViewType && pfnLookup ? pfnLookup("decide-policy", pfnViewType()) : 0;
    if (!nSignal || !pfnAddHook)
    {
        vkLog(L"CREATE_BROWSER: WEBKIT: navigations cannot be told from the user's: command links stay refused");
        return;
    }
    pfnAddHook(nSignal, 0, tNavigationHook, nullptr, nullptr);
    watch.bWatching = true;
}

// True when the engine said the user started the navigation to sURL in
// that view, and it is no redirect; the note is used once.
bool tNavigationStartedByUser(void* pView, const wxString& sURL)
{
    tsNavigationWatch& watch = tNavigationWatch();
    const bool bUser = watch.bWatching && pView && watch.pView == pView && watch.bUserGesture &&
                       !watch.bRedirect && wxString::FromUTF8(watch.sURI) == sURL;
    watch.pView = nullptr;
    watch.sURI.clear();
    watch.bUserGesture = false;
    watch.bRedirect = false;
    return bUser;
}


// A window that holds the web view.
class CHtmlWXWebkit : public wxWindow
{
public:
    CHtmlWXWebkit(CHtmlProvider* pProvider, wxWindow* pParent, void* pOwner, tfHTMLLinkHandler fLinkHandler,
                  void* pData)
        : wxWindow(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0), m_pProvider(pProvider)
    {
        vkLog(L"AllocWebkit");
        if (!pParent)
            vkLog(L"NULL parent");
        vkLog(L"SetSizer");
        SetSizer(new wxBoxSizer(wxVERTICAL));
        if (pOwner && (fLinkHandler || pData))
        {
            m_pOwner = pOwner;
            m_fLinkHandler = fLinkHandler;
            m_pData = pData;
        }
        // The web view is made once the event loop turns, so that the
        // window around it shows first; a view inside a hidden pane of a
        // shown window (a tab not selected) waits until the pane shows.
        // Pages it is given until then are loaded at that moment; what
        // needs the page itself (scripts, search, copy) makes it at once.
        m_bWaiting = true;
        Bind(wxEVT_IDLE, &CHtmlWXWebkit::OnIdleCreate, this);
        if (HiddenInShownWindow())
            WatchHiddenAncestor();
        CallAfter(&CHtmlWXWebkit::CreateUnlessHidden);
        vkLog(L"done_ctor");
    }
    // Whether the web view exists (it may wait for its pane to show).
    bool HasWebView() const { return m_pWebView != nullptr; }
    ~CHtmlWXWebkit() override { StopWatchingAncestor(); }
    void DetachProvider() { m_pProvider = nullptr; }

    void SetPage8(const std::string& sPage)
    {
        if (!m_pWebView && !m_bWaiting)
            return;
        // Every page shown here carries a policy that runs only its own
        // scripts; the program's page skeleton brings one already.
        std::string sHTML = sPage;
        tSealHTMLPage(sHTML);
        const std::wstring sPath = tWriteTempHTMLPage(sHTML, L".html");
        m_Pending = tsPendingLoad{};
        m_sLoadedURL.clear();
        if (!sPath.empty())
        {
            vkLog(L"WEBKIT %ls", sPath.c_str());
            m_sOwnURL = "file://" + wxString(sPath);
            if (m_pWebView)
                m_pWebView->LoadURL(m_sOwnURL);
            else
                m_Pending = {true, m_sOwnURL, wxString(), false, sHTML, sPath};
        }
        else
        {
            // No file could be written: the page goes in as content.
            m_sOwnURL = "file:///";
            const wxString sContent = wxString::FromUTF8(sHTML.data(), sHTML.size());
            if (m_pWebView)
                m_pWebView->SetPage(sContent, m_sOwnURL);
            else
                m_Pending = {true, m_sOwnURL, sContent, true, std::string(), std::wstring()};
        }
    }
    void LoadPage(const wchar_t* sAddress)
    {
        if (!m_pWebView && !m_bWaiting)
            return;
        m_sOwnURL.clear();
        const wxString sURL = tWebViewLoadURL(sAddress ? wxString(sAddress) : wxString());
        m_sLoadedURL = sURL;
        if (m_pWebView)
            m_pWebView->LoadURL(sURL);
        else
            m_Pending = {true, sURL, wxString(), false, std::string(), std::wstring()};
    }
    void RunScript(const std::string& sScript)
    {
        // Scripts need the page: the view is made now.
        EnsureWebView();
        // Run to its end before returning: a later script then sees its
        // effect, and its result cannot be taken for another script's.
        if (!m_pWebView)
            return;
        RunToEnd(wxString::FromUTF8(sScript.data(), sScript.size()), nullptr);
    }
    std::string RunScriptWithResult(const std::string& sScript)
    {
        EnsureWebView();
        if (!m_pWebView)
            return std::string();
        // The last expression's value as text; String() joins arrays with
        // commas.
        const std::string sWrapped = "(function(){ var v = (0, eval)(" + tScriptLiteral(sScript) +
                                     "); return (v === undefined || v === null) ? '' : String(v); })()";
        wxString sResult;
        if (!RunToEnd(wxString::FromUTF8(sWrapped.data(), sWrapped.size()), &sResult))
            return std::string();
        return sResult.utf8_string();
    }
    int Register(const wchar_t* sName, const tsHostCallback& callback)
    {
        // The view's own calls below wait for the page as a script does.
        const tcHTMLScripts::tcScope running;
        EnsureWebView();
        if (!m_pWebView || !sName || !*sName)
            return 0;
        if (!m_bHostInstalled)
        {
            if (!m_pWebView->AddScriptMessageHandler(s_sMessageHandler))
                return 0;
            m_pWebView->AddUserScript(s_sHostScript, wxWEBVIEW_INJECT_AT_DOCUMENT_START);
            RunToEnd(s_sHostScript, nullptr);
            m_bHostInstalled = true;
        }
        m_Callbacks[sName] = callback;
        return 1;
    }
    bool Find(const wxString& sText, bool bForward, bool bMatchCase, bool bWrap, bool)
    {
        EnsureWebView();
        if (!m_pWebView || sText.empty())
            return false;
        // The page's own search answers at once and selects what it found.
        const std::string sScript = "window.find(" + tScriptLiteral(sText.utf8_string()) + ", " +
                                    (bMatchCase ? "true" : "false") + ", " + (bForward ? "false" : "true") + ", " +
                                    (bWrap ? "true" : "false") + ")";
        return RunScriptWithResult(sScript) == "true";
    }
    void Copy()
    {
        const tcHTMLScripts::tcScope running;
        EnsureWebView();
        if (m_pWebView && m_pWebView->CanCopy())
            m_pWebView->Copy();
    }
    void Print()
    {
        EnsureWebView();
        if (m_pWebView)
            m_pWebView->Print();
    }
    wxString GetPageSource()
    {
        const tcHTMLScripts::tcScope running;
        EnsureWebView();
        return m_pWebView ? m_pWebView->GetPageSource() : wxString();
    }
    bool ShowInspector()
    {
        EnsureWebView();
        void* pNative = m_pWebView ? m_pWebView->GetNativeBackend() : nullptr;
        const tsWebInspectorCalls& calls = tWebInspectorCalls();
        if (!pNative || !calls.pfnGetInspector || !calls.pfnShow)
            return false;
        void* pInspector = calls.pfnGetInspector(pNative);
        if (!pInspector)
            return false;
        calls.pfnShow(pInspector);
        return true;
    }
    // A jump to an anchor of the page leaves it the view's own.
    bool ShowsOwnPage() const
    {
        return m_pWebView && !m_sOwnURL.empty() && m_pWebView->GetCurrentURL().BeforeFirst('#') == m_sOwnURL;
    }

private:
    // A page or address handed over before the web view existed.
    struct tsPendingLoad
    {
        bool bAny = false;
        wxString sURL;
        wxString sContent;
        bool bContent = false;
        // A page written to sPath: written again should the file have been
        // pruned by then.
        std::string sHTML;
        std::wstring sPath;
    };

    // This window or one of its parents below the top-level window is
    // hidden (a tab not selected).
    bool InHiddenPane() const
    {
        for (const wxWindow* p = this; p && !p->IsTopLevel(); p = p->GetParent())
            if (!p->IsShown())
                return true;
        return false;
    }
    bool HiddenInShownWindow() const
    {
        const wxWindow* pTop = wxGetTopLevelParent(const_cast<CHtmlWXWebkit*>(this));
        return pTop && pTop != this && pTop->IsShown() && !IsShownOnScreen();
    }
    void CreateWebView()
    {
        const tsWebViewLibrary& lib = tWebViewLibrary();
        if (!lib.IsComplete())
            return;
        {
            tcFirstViewCompositing compositing;
            m_pWebView = lib.pfnNew(this, wxID_ANY, "about:blank", wxDefaultPosition, wxDefaultSize,
                                    wxString::FromAscii(lib.sBackendDefault), 0, wxString::FromAscii(lib.sNameStr));
        }
        if (!m_pWebView)
            return;
        vkLog(L"CREATE_BROWSER: WEBKIT: web view made");
        m_pWebView->EnableAccessToDevTools(true);
        m_pWebView->EnableContextMenu(true);
        GetSizer()->Add(m_pWebView, 1, wxEXPAND, 0);
        tWatchNavigations();
        m_pWebView->Bind(*lib.pNavigating, &CHtmlWXWebkit::OnLinkClicked, this, m_pWebView->GetId());
        m_pWebView->Bind(*lib.pLoaded, &CHtmlWXWebkit::OnHTMLLoaded, this, m_pWebView->GetId());
        m_pWebView->Bind(*lib.pScriptMessage, &CHtmlWXWebkit::OnScriptMessage, this, m_pWebView->GetId());
        if (lib.pScriptResult)
            m_pWebView->Bind(*lib.pScriptResult, &CHtmlWXWebkit::OnScriptResult, this, m_pWebView->GetId());
    }
    // A script being waited for, and what it gave.
    struct tsScriptWait
    {
        // Told apart by number: an answer that comes after its wait was given
        // up must not be taken for a later script's.
        uintptr_t nID = 0;
        bool bDone = false;
        bool bOK = false;
        wxString sResult;
    };
    // Runs the script in the page and waits for its end, turning the event
    // loop meanwhile as the view's own wait does, but without deleting the
    // windows due for deletion: a window closed just before (or while) the
    // script ran would take this window, the view and its callers away under
    // the running script. They go at the next idle moment after it.
    bool RunToEnd(const wxString& sScript, wxString* pResult)
    {
        wxLogNull noLog;
        const tcHTMLScripts::tcScope running;
        if (!tWebViewLibrary().pScriptResult || !wxTheApp)
            return m_pWebView->RunScript(sScript, pResult);
        tsScriptWait wait;
        wait.nID = ++m_nLastScriptID;
        m_apScriptWaits.push_back(&wait);
        m_pWebView->RunScriptAsync(sScript, reinterpret_cast<void*>(wait.nID));
        // A web process that never answers leaves the script behind rather
        // than the program.
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(kScriptWaitMs);
        wxEventLoopBase* pLoop = wxEventLoopBase::GetActive();
        std::unique_ptr<wxEventLoopBase> pOwnLoop;
        if (!pLoop && wxTheApp->GetTraits())
        {
            pOwnLoop.reset(wxTheApp->GetTraits()->CreateEventLoop());
            pLoop = pOwnLoop.get();
        }
        while (pLoop && !wait.bDone && std::chrono::steady_clock::now() < tEnd)
        {
            // Every native event (a category short of all of them leaves the
            // idle moment out), then the idle moment without its deletions,
            // also after the answer came, as the view's own wait has it.
            pLoop->YieldFor(wxEVT_CATEGORY_ALL & ~wxEVT_CATEGORY_CLIPBOARD);
            wxTheApp->ProcessPendingEvents();
            tIdleWithoutDeletions();
        }
        m_apScriptWaits.erase(std::find(m_apScriptWaits.begin(), m_apScriptWaits.end(), &wait));
        // The deletions held meanwhile come at the next idle moment.
        wxWakeUpIdle();
        if (wait.bDone && wait.bOK && pResult)
            *pResult = wait.sResult;
        return wait.bDone && wait.bOK;
    }
    void OnScriptResult(wxWebViewEvent& event)
    {
        const auto nID = reinterpret_cast<uintptr_t>(event.GetClientData());
        auto it = std::find_if(m_apScriptWaits.begin(), m_apScriptWaits.end(),
                               [nID](const tsScriptWait* p) { return p->nID == nID; });
        // One given up on is gone.
        if (it == m_apScriptWaits.end())
            return;
        tsScriptWait* pWait = *it;
        pWait->bDone = true;
        pWait->bOK = !event.IsError();
        pWait->sResult = event.GetString();
    }
    // The nearest hidden window above this one hears when it is shown:
    // that is when the pane may come on screen.
    void WatchHiddenAncestor()
    {
        StopWatchingAncestor();
        for (wxWindow* p = GetParent(); p && !p->IsTopLevel(); p = p->GetParent())
            if (!p->IsShown())
            {
                m_pHiddenAncestor = p;
                p->Bind(wxEVT_SHOW, &CHtmlWXWebkit::OnAncestorShown, this);
                return;
            }
    }
    void StopWatchingAncestor()
    {
        if (m_pHiddenAncestor)
            m_pHiddenAncestor->Unbind(wxEVT_SHOW, &CHtmlWXWebkit::OnAncestorShown, this);
        m_pHiddenAncestor = nullptr;
    }
    void OnAncestorShown(wxShowEvent& event)
    {
        event.Skip();
        // A run that closes itself shows the start page again after a failed
        // open; a view made then starts a web process that outlives the run.
        if (!m_bWaiting || !event.IsShown() || s_bWebViewsOnDemandOnly)
            return;
        if (HiddenInShownWindow())
            WatchHiddenAncestor();
        else
            EnsureWebView();
    }
    // Makes the web view that waited for its pane, with what it was given.
    void EnsureWebView()
    {
        if (!m_bWaiting)
            return;
        m_bWaiting = false;
        StopWatchingAncestor();
        Unbind(wxEVT_IDLE, &CHtmlWXWebkit::OnIdleCreate, this);
        vkLog(L"CREATE_BROWSER: WEBKIT: pane shown");
        CreateWebView();
        Layout();
        const tsPendingLoad pending = m_Pending;
        m_Pending = tsPendingLoad{};
        if (!m_pWebView || !pending.bAny)
            return;
        if (pending.bContent)
            m_pWebView->SetPage(pending.sContent, pending.sURL);
        else if (!pending.sPath.empty() && !wxFileExists(wxString(pending.sPath)))
            SetPage8(pending.sHTML);
        else
            m_pWebView->LoadURL(pending.sURL);
    }
    void CreateUnlessHidden()
    {
        if (!m_bWaiting || s_bWebViewsOnDemandOnly)
            return;
        if (InHiddenPane())
            WatchHiddenAncestor();
        else
            EnsureWebView();
    }
    void OnIdleCreate(wxIdleEvent& event)
    {
        event.Skip();
        if (m_bWaiting && !s_bWebViewsOnDemandOnly && !HiddenInShownWindow())
            EnsureWebView();
    }

    void OnLinkClicked(wxWebViewEvent& event)
    {
        const wxString sURL = event.GetURL();
        if (sURL.empty())
            return;
        const bool bFromUser = tNavigationStartedByUser(m_pWebView->GetNativeBackend(), sURL);
        // The view's own pages are not links.
        if (sURL == m_sOwnURL || sURL == m_sLoadedURL || sURL == "about:blank")
            return;
        // Only the user's own click in the page itself leaves it or reaches
        // another program: a refresh, a script, a form sent by itself, a
        // frame's load or a redirect never does.
        if (!bFromUser || !event.GetTarget().empty())
        {
            const bool bProgramScheme = sURL.Lower().StartsWith("vantor:") || sURL.Lower().StartsWith("file:") ||
                                        tIsMailtoURL(sURL);
            // A page the program loaded from an address goes its own way
            // inside the view, but never to the program or another one.
            if (!m_sOwnURL.empty() || bProgramScheme)
            {
                event.Veto();
                vkLog(L"Navigation refused: the page, not the user, started it");
            }
            return;
        }
        if (tIsMailtoURL(sURL))
        {
            event.Veto();
            if (g_fHTMLMailOpener)
                g_fHTMLMailOpener(sURL);
            return;
        }
        if (m_fLinkHandler && m_fLinkHandler(m_pOwner, sURL.wc_str()))
        {
            event.Veto();
            return;
        }
        // From the program's own page, a local page would run without the
        // policy of the program's pages.
        if (!m_sOwnURL.empty() && sURL.Lower().StartsWith("file:") && sURL.BeforeFirst('#') != m_sOwnURL)
        {
            event.Veto();
            vkLog(L"Navigation refused: a local page is not shown here: %s", sURL.wc_str());
        }
    }
    void OnHTMLLoaded(wxWebViewEvent& event)
    {
        // Frames inside the page report their own loads.
        if (m_pProvider && event.GetURL() == m_pWebView->GetCurrentURL() && event.GetURL() != "about:blank")
            m_pProvider->m_PageLoaded.Emit();
    }
    void OnScriptMessage(wxWebViewEvent& event)
    {
        // A page that is not the view's own (a followed link) cannot reach
        // the host.
        if (!ShowsOwnPage())
            return;
        wxArrayString asParts = wxSplit(event.GetString(), ',', 0);
        if (asParts.empty())
            return;
        auto it = m_Callbacks.find(tDecodeURIComponent(asParts[0]));
        if (it == m_Callbacks.end())
            return;
        std::vector<std::wstring> asArgs;
        for (size_t i = 1; i < asParts.size(); ++i)
            asArgs.push_back(tDecodeURIComponent(asParts[i]));
        const tsHostCallback callback = it->second;
        if (callback.fHandler)
            callback.fHandler(callback.pOwner, asArgs);
        else if (callback.fVoidHandler)
            callback.fVoidHandler(callback.pOwner, asArgs);
    }

    CHtmlProvider* m_pProvider;
    wxWebView* m_pWebView = nullptr;
    void* m_pOwner = nullptr;
    tfHTMLLinkHandler m_fLinkHandler = nullptr;
    void* m_pData = nullptr;
    wxString m_sOwnURL;
    // The address the program itself loaded last (LoadPage).
    wxString m_sLoadedURL;
    bool m_bHostInstalled = false;
    static constexpr long kScriptWaitMs = 30000;
    std::vector<tsScriptWait*> m_apScriptWaits;
    uintptr_t m_nLastScriptID = 0;
    std::map<std::wstring, tsHostCallback> m_Callbacks;
    // The web view waits for the pane to show.
    bool m_bWaiting = false;
    tsPendingLoad m_Pending;
    wxWindow* m_pHiddenAncestor = nullptr;
};

class CHtmlProviderWX : public CHtmlProvider
{
public:
    CHtmlProviderWX(wxWindow* pParent, void* pOwner, tfHTMLLinkHandler fLinkHandler, void* pData)
    {
        vkLog(L"CREATE_BROWSER: WXHTML");
        m_pWindow = new CHtmlWX(pParent, pOwner, fLinkHandler);
        m_pData = pData;
        vkLog(L"CREATE_BROWSER: WXHTML: Done");
    }
    ~CHtmlProviderWX() override
    {
        // The parent may have destroyed the window already.
        if (m_pWindow)
            m_pWindow->Destroy();
    }
    void SetPage8(const std::string& sHTML) override
    {
        if (m_pWindow)
            m_pWindow->SetPage8(sHTML);
    }
    void LoadPage(const wchar_t* sAddress) override
    {
        if (m_pWindow)
            m_pWindow->LoadPage(sAddress);
    }
    std::string RunScriptWithResult(const std::string&) override { return std::string(); }
    void RunScript(const std::string&, const char*) override {}
    bool SupportsScripts() const override { return false; }
    bool Find(const wxString&, bool, bool, bool, bool) override { return false; }
    int RegisterCallback(const wchar_t*, void*, tfHTMLScriptCallback) override { return 0; }
    int RegisterVoidCallback(const wchar_t*, void*, tfHTMLVoidScriptCallback) override { return 0; }
    void Copy() override {}
    void Print() override {}
    wxWindow* GetWindow() override { return m_pWindow.get(); }

private:
    wxWeakRef<CHtmlWX> m_pWindow;
};

class CHtmlProviderWXWebkit : public CHtmlProvider
{
public:
    CHtmlProviderWXWebkit(wxWindow* pParent, void* pOwner, tfHTMLLinkHandler fLinkHandler, void* pData)
    {
        vkLog(L"CREATE_BROWSER: WEBKIT");
        m_pWindow = new CHtmlWXWebkit(this, pParent, pOwner, fLinkHandler, pData);
        m_pData = pData;
        vkLog(L"CREATE_BROWSER: WEBKIT: Done");
    }
    ~CHtmlProviderWXWebkit() override
    {
        if (m_pWindow)
        {
            m_pWindow->DetachProvider();
            m_pWindow->Destroy();
        }
    }
    void SetPage8(const std::string& sHTML) override
    {
        if (m_pWindow)
            m_pWindow->SetPage8(sHTML);
    }
    void LoadPage(const wchar_t* sAddress) override
    {
        if (m_pWindow)
            m_pWindow->LoadPage(sAddress);
    }
    std::string RunScriptWithResult(const std::string& sScript) override
    {
        return m_pWindow ? m_pWindow->RunScriptWithResult(sScript) : std::string();
    }
    void RunScript(const std::string& sScript, const char*) override
    {
        if (m_pWindow)
            m_pWindow->RunScript(sScript);
    }
    bool SupportsScripts() const override { return true; }
    bool Find(const wxString& sText, bool bForward, bool bMatchCase, bool bWrap, bool bHighlight) override
    {
        return m_pWindow && m_pWindow->Find(sText, bForward, bMatchCase, bWrap, bHighlight);
    }
    int RegisterCallback(const wchar_t* sName, void* pOwner, tfHTMLScriptCallback fHandler) override
    {
        tsHostCallback callback;
        callback.pOwner = pOwner;
        callback.fHandler = fHandler;
        return m_pWindow && fHandler ? m_pWindow->Register(sName, callback) : 0;
    }
    int RegisterVoidCallback(const wchar_t* sName, void* pOwner, tfHTMLVoidScriptCallback fHandler) override
    {
        tsHostCallback callback;
        callback.pOwner = pOwner;
        callback.fVoidHandler = fHandler;
        return m_pWindow && fHandler ? m_pWindow->Register(sName, callback) : 0;
    }
    void Copy() override
    {
        if (m_pWindow)
            m_pWindow->Copy();
    }
    void Print() override
    {
        if (m_pWindow)
            m_pWindow->Print();
    }
    void ViewSource() override
    {
        if (m_pWindow)
            tShowHTMLSourceWindow(m_pWindow, m_pWindow->GetPageSource());
    }
    void ShowDevTools() override
    {
        if (m_pWindow && !m_pWindow->ShowInspector())
            vkLog(L"ShowDevTools: the web engine offers no inspector here");
    }
    wxWindow* GetWindow() override { return m_pWindow.get(); }

private:
    wxWeakRef<CHtmlWXWebkit> m_pWindow;
};

tfHTMLMailOpener g_fHTMLMailOpener = tOpenMailLink;

void tSetWebViewsOnDemandOnly(bool b) { s_bWebViewsOnDemandOnly = b; }

wxFrame* tShowHTMLSourceWindow(wxWindow* pParent, const wxString& sSource)
{
    wxWindow* pTop = pParent ? wxGetTopLevelParent(pParent) : nullptr;
    wxFrame* pFrame = new wxFrame(pTop, wxID_ANY, L"HTML source", wxDefaultPosition, wxSize(800, 600),
                                  wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT);
    wxTextCtrl* pText = new wxTextCtrl(pFrame, wxID_ANY, sSource, wxDefaultPosition, wxDefaultSize,
                                       wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL | wxTE_DONTWRAP);
    wxBoxSizer* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(pText, 1, wxEXPAND);
    pFrame->SetSizer(pSizer);
    pFrame->Show();
    return pFrame;
}

CHtmlProvider::~CHtmlProvider()
{
    vkLog(L"~CHtmlProvider");
    m_PageLoaded.DisconnectAll();
}

void CHtmlProvider::SetPage(const std::wstring& sHTML) { SetPage8(wxString(sHTML).utf8_string()); }

void CHtmlProvider::SetSize(int x, int y, int nWidth, int nHeight)
{
    if (wxWindow* pWindow = GetWindow())
        pWindow->SetSize(x, y, nWidth, nHeight, wxSIZE_AUTO);
}

void tInitWebLayoutEngineSelection()
{
    if (tSoftAssert(g_pConfig != nullptr, __FILE__, __LINE__, "g_pConfig!=NULL"))
        return;
    g_pConfig->SetPath("/WebLayoutEngine");
    long nValue = 0;
    if (g_pConfig->Read("SelectedBrowserComponent", &nValue))
        g_nHTMLProvider = nValue;
    g_pConfig->SetPath("/");
    if (g_nHTMLProvider != 0 && g_nHTMLProvider != 2)
        g_nHTMLProvider = 2;
}

CHtmlProvider* CreateHTMLWindow(wxWindow* pParent, void* pOwner, tfHTMLLinkHandler fLinkHandler, void* pData,
                                int nEngine)
{
    vkLog(L"CreateHTMLWindow");
    if (!pParent)
        return nullptr;
    if (nEngine == 2 || g_nHTMLProvider == 2)
        return new CHtmlProviderWXWebkit(pParent, pOwner, fLinkHandler, pData);
    return new CHtmlProviderWX(pParent, pOwner, fLinkHandler, pData);
}

void DeleteHTMLWindow(CHtmlProvider*& pProvider)
{
    delete pProvider;
    pProvider = nullptr;
}

bool tIsMailtoURL(const wxString& sURL) { return sURL.Left(7).Lower() == "mailto:"; }

wxString tWebViewLoadURL(const wxString& sAddress)
{
    if (sAddress.StartsWith("https://") || sAddress.StartsWith("http://") || sAddress.StartsWith("file://"))
        return sAddress;
    wxString sPath = sAddress;
    sPath.Replace("\\", "/");
    // An absolute path brings its own slash.
    while (sPath.StartsWith("/"))
        sPath.Remove(0, 1);
    return "file:///" + sPath;
}

std::wstring tWriteTempHTMLPage(const std::string& sHTML, const wchar_t* sSuffix)
{
    std::wstring sPath;
    const int nFile = tCreatePrivateTempFile(L"wqTmp", sSuffix ? sSuffix : L"", sPath);
    if (nFile < 0)
        return std::wstring();
    FILE* pFile = fdopen(nFile, "wb");
    bool bWritten = pFile != nullptr;
    if (pFile)
    {
        bWritten = fwrite("\xEF\xBB\xBF", 1, 3, pFile) == 3 && fwrite(sHTML.data(), 1, sHTML.size(), pFile) == sHTML.size();
        bWritten = fclose(pFile) == 0 && bWritten;
    }
    else
        close(nFile);
    if (!bWritten)
    {
        unlink(wxString(sPath).fn_str());
        return std::wstring();
    }
    g_asTempHTMLPages.push_back(sPath);
    s_asTempHTMLPageFiles.push_back(std::string(wxString(sPath).fn_str()));
    tPruneTempHTMLPages();
    return sPath;
}

void tDeleteTempHTMLPages()
{
    for (const std::string& sPath : s_asTempHTMLPageFiles)
        unlink(sPath.c_str());
    g_asTempHTMLPages.clear();
    s_asTempHTMLPageFiles.clear();
}
