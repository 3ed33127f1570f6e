// The about box with its generated page, and the help window that shows a
// page given as text or loaded from a file or web address.
#pragma once

#include <wx/dialog.h>

#include <string>

class CHtmlProvider;

// The about page as UTF-8 HTML.
std::string tBuildAboutPage();

// The processor the program was built for, as the build line names it.
const char* tBuildProcessorName();

// CDlgAbout shows the about page with an OK button; web links open in the
// system browser, every other link is followed by the view.
class CDlgAbout : public wxDialog
{
public:
    CDlgAbout(wxWindow* pParent, int nWidth, int nHeight);
    ~CDlgAbout() override;

    // The view's link callback: true when the link was opened outside.
    static bool OnLinkClicked(void* pOwner, const wchar_t* sLink);

    CHtmlProvider* m_pHtml = nullptr;
};

// CDlgHelp is a resizable window with an HTML view and a Close button;
// links are followed inside the view.
class CDlgHelp : public wxDialog
{
public:
    // A null title takes HELP_TITLE; a negative x or y centres the window.
    CDlgHelp(wxWindow* pParent, const wchar_t* sTitle, int x, int y, int nWidth, int nHeight);
    ~CDlgHelp() override;

    void SetHtml(const std::string& sHTML);
    // A file path or web address; null is ignored.
    void LoadPage(const wchar_t* sAddress);

    CHtmlProvider* m_pHtml = nullptr;
};
