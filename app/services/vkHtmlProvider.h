// HTML view providers: one interface over the program's HTML views, so that
// a window shows a page without knowing which engine draws it.
#pragma once

#include <string>

class wxString;
class wxWindow;

// Called when the user clicks a link in a view: the view's owner and the
// address; true when the link was handled, false to let the view follow it.
using tfHTMLLinkHandler = bool (*)(void* pOwner, const wxString& sAddress);

// CHtmlProvider is one HTML view placed in a parent window.
class CHtmlProvider
{
public:
    virtual ~CHtmlProvider();
    // Shows the page given as UTF-8 HTML.
    virtual void SetPage(const std::string& sHTML) = 0;
    // Loads the page at a file path or web address.
    virtual void LoadPage(const wxString& sAddress) = 0;
    // The view's window, to place it in a layout; null once it is gone.
    virtual wxWindow* GetWindow() = 0;
    // Runs a script in the page and answers its result as text; views that
    // run no scripts answer an empty text.
    virtual std::string RunScriptWithResult(const std::string& sScript) = 0;
    // The data given to CreateHTMLWindow for the link handler's owner.
    void* GetCallbackData() const { return m_pData; }

protected:
    void* m_pData = nullptr;
};

// A new view for the parent. nEngine -1 asks for the engine chosen in the
// settings, 0 for the plain view, 2 for the web view; this build makes the
// plain view (the toolkit's simple HTML window) for every engine until the
// web view joins. Without a link handler the view follows links itself.
CHtmlProvider* CreateHTMLWindow(wxWindow* pParent, void* pOwner, tfHTMLLinkHandler fLinkHandler, void* pData,
                                int nEngine);
// Destroys the view and its window, when there is one, and clears the
// pointer.
void DeleteHTMLWindow(CHtmlProvider*& pProvider);

// Opens an address that begins with "http://" or "https://" in the system
// browser and answers true; false for every other address.
bool tOpenWebLinkInBrowser(const wxString& sAddress);
