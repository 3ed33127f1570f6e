#include "services/vkHtmlProvider.h"

#include "foundation/vkUtils.h"

#include <wx/html/htmlwin.h>
#include <wx/log.h>
#include <wx/weakref.h>

namespace
{
// The toolkit's HTML window with the owner's link handler in front of its
// own link following.
class tcPlainHtmlWindow : public wxHtmlWindow
{
public:
    tcPlainHtmlWindow(wxWindow* pParent, void* pOwner, tfHTMLLinkHandler fLinkHandler)
        : wxHtmlWindow(pParent, wxID_ANY), m_pOwner(pOwner), m_fLinkHandler(fLinkHandler)
    {
    }

protected:
    void OnLinkClicked(const wxHtmlLinkInfo& link) override
    {
        if (m_fLinkHandler && m_fLinkHandler(m_pOwner, link.GetHref()))
            return;
        // A page that cannot be loaded is the view's own business, not a
        // toolkit dialog.
        wxLogNull noLog;
        wxHtmlWindow::OnLinkClicked(link);
    }

private:
    void* m_pOwner;
    tfHTMLLinkHandler m_fLinkHandler;
};

class tcPlainHtmlProvider : public CHtmlProvider
{
public:
    tcPlainHtmlProvider(wxWindow* pParent, void* pOwner, tfHTMLLinkHandler fLinkHandler, void* pData)
        : m_pWindow(new tcPlainHtmlWindow(pParent, pOwner, fLinkHandler))
    {
        m_pData = pData;
    }
    ~tcPlainHtmlProvider() override
    {
        // The parent may have destroyed the window already.
        if (m_pWindow)
            m_pWindow->Destroy();
    }
    void SetPage(const std::string& sHTML) override
    {
        if (m_pWindow)
            m_pWindow->SetPage(wxString::FromUTF8(sHTML.data(), sHTML.size()));
    }
    void LoadPage(const wxString& sAddress) override
    {
        wxLogNull noLog;
        if (m_pWindow)
            m_pWindow->LoadPage(sAddress);
    }
    wxWindow* GetWindow() override { return m_pWindow.get(); }
    std::string RunScriptWithResult(const std::string&) override { return std::string(); }

private:
    wxWeakRef<tcPlainHtmlWindow> m_pWindow;
};
}

CHtmlProvider::~CHtmlProvider() = default;

CHtmlProvider* CreateHTMLWindow(wxWindow* pParent, void* pOwner, tfHTMLLinkHandler fLinkHandler, void* pData, int)
{
    if (!pParent)
        return nullptr;
    return new tcPlainHtmlProvider(pParent, pOwner, fLinkHandler, pData);
}

void DeleteHTMLWindow(CHtmlProvider*& pProvider)
{
    delete pProvider;
    pProvider = nullptr;
}

bool tOpenWebLinkInBrowser(const wxString& sAddress)
{
    if (!sAddress.StartsWith("https://") && !sAddress.StartsWith("http://"))
        return false;
    tShellExecute(sAddress, wxString());
    return true;
}
