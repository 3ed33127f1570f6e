/*
 * Builds the about page as one UTF-8 HTML string and shows it in a dialog, and offers a second
 * dialog for HTML or an address supplied by its caller. The page is put together from top to
 * bottom by appending, so tags opened early are closed by later steps and the order of the appends
 * matters. Catalogue texts and names pass through the escaping helpers before they join the
 * markup. Both dialogs get their view from CreateHTMLWindow, keep working without one, and give it
 * back in their destructors.
 */
#include "shell/vkDlgAbout.h"

#include "foundation/vkBuildInfo.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkLocalisation.h"
#include "model/vkValueHelpers.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkHtmlProvider.h"
#include "shell/KelvoniLexApp.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/string.h>
#include <wx/version.h>

#include <cstdio>

namespace
{
// The page is collected in narrow UTF-8 strings while names, paths and translations are wide;
// these helpers are the crossing point. Use the attribute form inside quotes and the text form
// between tags.
std::string tAboutUTF8(const std::wstring& s) { return wxString(s).utf8_string(); }
std::string tAboutText(const std::wstring& s) { return tEscapeHTMLText8(s); }
std::string tAboutAttr(const std::wstring& s) { return tEscapeHTMLAttr8(tAboutUTF8(s)); }

// The catalogue text is the user's to edit, so it is never used as a
// format: its first "%s" is replaced, nothing else is read.
std::wstring tReplaceFirstPlaceholder(std::wstring sFormat, const std::wstring& sValue)
{
    const size_t n = sFormat.find(L"%s");
    if (n != std::wstring::npos)
        sFormat.replace(n, 2, sValue);
    return sFormat;
}

// Fills the placeholder of ABOUT_COPYRIGHT.
const wchar_t* const kAboutYears = L"2004-2026";

// What the program is built from and on, with where to read more.
struct tsAboutCredit
{
    const char* sName;
    const char* sWhat;
    const char* sLink;
};
// Rows appear on the page in this order, and the loop in tBuildAboutPage takes in a new row
// without further change.
const tsAboutCredit kAboutCredits[] = {
    {"wxWidgets", "the wxWidgets team, for the GUI library and its styled text control",
     "https://www.wxwidgets.org/"},
    {"WebKitGTK", "the web view that shows the preview", "https://webkitgtk.org/"},
    {"Boost", "threads, regular expressions and the HTTP listener", "https://www.boost.org/"},
    {"ICU", "collation, character properties and case mapping", "https://icu.unicode.org/"},
    {"Lua 5.1", "the scripting language, with tolua++ for its bindings", "https://www.lua.org/"},
    {"libcurl", "HTTP requests", "https://curl.se/"},
    {"OpenSSL", "hashing of passwords", "https://www.openssl.org/"},
    {"RapidJSON", "JSON reading and writing", "https://rapidjson.org/"},
    {"Fontconfig", "the list of installed fonts", "https://www.freedesktop.org/wiki/Software/fontconfig/"},
    {"libsecret", "the credential store", "https://wiki.gnome.org/Projects/Libsecret"},
    {"Unicode data", "the character and Unihan databases", "https://www.unicode.org/"},
    {"liblangtag", "the copy of the language subtag registry", "https://www.iana.org/assignments/language-subtag-registry"},
};
}

// Chosen by the preprocessor, so it names the target of the build and not the machine it happens
// to run on.
const char* tBuildProcessorName()
{
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__i386__)
    return "x86";
#elif defined(__arm__)
    return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
    // A 32-bit RISC-V build does not match and falls through to "unknown".
    return "riscv64";
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
    // Big-endian 64-bit PowerPC is likewise reported as "unknown".
    return "ppc64le";
#elif defined(__s390x__)
    return "s390x";
#else
    return "unknown";
#endif
}

std::string tBuildAboutPage()
{
    std::string s;
    tAppendHTMLPageHeader(s, "-", false,
                          "leftmargin=\"0\" topmargin=\"0\" marginwidth=\"0\" marginheight=\"0\" "
                          "style=\"margin:0;padding:0;font-family:Arial\"",
                          "000000", "FFFFFF", nullptr);
    // The table is as wide as the header picture below, 512 pixels; change the two together.
    s += "<table width=\"512\" border=\"0\" cellpadding=\"1\" cellspacing=\"0\" bgcolor=\"#FFFFFF\"><tr><td>";
    s += "<p align=\"left\" style=\"font-family:Arial;font-size:1em\">";

    const std::wstring sAppName = g_sAppName.ToStdWstring();
    // The build draws the header into the program's own data folder.
    const std::wstring sHeader = tPathCombineW(g_sDataPath.ToStdWstring(), L"About/Header.png");
    // The path becomes a file URL first and is then escaped for the attribute. The bracketed name
    // is the alternative text if the picture cannot be shown.
    s += "<img src=\"" + tAboutAttr(tPathToHTMLFileURL(sHeader)) + "\" width=\"512\" height=\"60\" alt=\"" +
         tAboutAttr(L"[" + sAppName + L"]") + "\"><br><br>\r\n";

    s += "&nbsp;&nbsp;<b>" + tAboutText(sAppName) + "</b> " + tAboutText(g_sVersionText);
    // Pointer size tells the width of this build: 8 bytes gives "64-bit", even where the processor
    // name is "unknown".
    s += sizeof(void*) == 8 ? " (64-bit)" : " (32-bit)";
    s += std::string(" [") + tBuildProcessorName() + "]<br>\r\n";

    // The years go in before escaping, so the finished sentence is escaped once as a whole.
    s += "&nbsp;&nbsp;" + tAboutText(tReplaceFirstPlaceholder(tLocText("ABOUT_COPYRIGHT"), kAboutYears)) +
         "<br>\r\n<br><br>\r\n";

    s += "wqTerm is specialized terminology editing software. It handles any language, is highly customizable, "
         "and supports either single-user or multi-user terminology projects.<br><br>\r\n";

    // The makers are named without links to their web sites: this copy may
    // be built without the maker's host, and no page of theirs is opened
    // from here (the rule of tGetMakerPage in services/vkAssertReports.h).
    s += "&nbsp;&nbsp;<b>" + tAboutText(tLocText("ABOUT_SOFTWARE_DEVELOPMENT")) + "</b>: " +
         tAboutText(std::wstring(L"the ") + g_sEditionName + L" developers") + "<br><br>\r\n";
    s += "&nbsp;&nbsp;<b>" + tAboutText(tLocText("ABOUT_ADVISOR")) + "</b>: " +
         tAboutText(std::wstring(L"the ") + g_sVendorName + L" terminology group") + "<br><br>\r\n";

    s += "<br>&nbsp;&nbsp;<i style=\"font-size:1em\">" +
         tAboutText(std::wstring(g_sEditionName) +
                    L" grew out of a dictionary compiler written for lexicographers, and kept its handling of "
                    L"every language.") +
         "</i>\r\n";

    // snprintf cuts a longer line at 255 characters and still terminates it.
    char sBuild[256];
    // The wx numbers are macros from the headers the program was compiled with, not a query of the
    // library loaded at run time.
    std::snprintf(sBuild, sizeof sBuild, "[Build date/time: %s %s] [App Core: v%d] [DOM: %s] [wx:%d.%d.%d] %s",
                  tGetBuildDate(), tGetBuildTime(), g_nMajorVersion, "v2", wxMAJOR_VERSION, wxMINOR_VERSION,
                  wxRELEASE_NUMBER, "Lua 5.1");
    s += "<br>&nbsp;&nbsp;<i style=\"font-size:0.9em\">" + tEscapeHTMLChars8(sBuild) + "</i><br>\r\n";

    // The paragraph is closed first because HTML does not allow a div inside a p.
    s += "</p>\r\n<div style=\"background:#F5F5F5;border:1px solid #E0E0E0;padding:4px;margin:6px;font-size:0.8em\">";
    s += "<b>" + tAboutText(tLocText("ABOUT_ACKNOWLEDGEMENTS")) + "</b><br>\r\n";
    for (const tsAboutCredit& credit : kAboutCredits)
        s += "&bull; <a href=\"" + tEscapeHTMLAttr8(credit.sLink) + "\">" + tEscapeHTMLChars8(credit.sName) +
             "</a>: " + tEscapeHTMLChars8(credit.sWhat) + "<br>\r\n";
    // The icons' licence note is the one the icon package installs.
    const std::wstring sIconLicence = L"/usr/share/doc/tango-icon-theme/copyright";
    s += "&bull; The icons come from the Tango Desktop Project (<a href=\"" +
         tAboutAttr(tPathToHTMLFileURL(sIconLicence)) + "\">public domain</a>); a few are drawn by the build."
         "<br>\r\n";
    // Closes the div, the table and the body and document that the page header began; anything
    // added to the page must be appended before this.
    s += "</div></td></tr></table>\r\n</body></html>";
    return s;
}

CDlgAbout::CDlgAbout(wxWindow* pParent, int nWidth, int nHeight)
    : wxDialog(pParent, wxID_ANY, tLocText("ABOUT_TITLE"), wxDefaultPosition, wxSize(nWidth, nHeight),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    vkLog(L"CDlgAbout");
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    // The dialog is both the parent window and the owner handed to the link callback;
    // OnLinkClicked is static and ignores that owner.
    m_pHtml = CreateHTMLWindow(this, this, &CDlgAbout::OnLinkClicked, nullptr, -1);
    // Without a view the dialog still opens with its button. Proportion 1 gives the view the spare
    // height when the dialog is resized, while the button keeps its own.
    if (m_pHtml && m_pHtml->GetWindow())
        pSizer->Add(m_pHtml->GetWindow(), 1, wxEXPAND);
    pSizer->Add(new wxButton(this, wxID_OK, tLocText("DIALOG_OK")), 0, wxALIGN_CENTRE | wxALL, 2);
    SetSizer(pSizer);
    if (m_pHtml)
        m_pHtml->SetPage8(tBuildAboutPage());
    Centre();
}

// This body runs before the wxDialog destructor destroys the child windows, so the view is
// released while its parent still exists.
CDlgAbout::~CDlgAbout() { DeleteHTMLWindow(m_pHtml); }

bool CDlgAbout::OnLinkClicked(void*, const wchar_t* sLink)
{
    // Returning false reports the link as not opened outside.
    if (!sLink)
        return false;
    return tOpenWebLinkInBrowser(wxString(sLink));
}

CDlgHelp::CDlgHelp(wxWindow* pParent, const wchar_t* sTitle, int x, int y, int nWidth, int nHeight)
    : wxDialog(pParent, wxID_ANY, sTitle ? wxString(sTitle) : wxString(tLocText("HELP_TITLE")), wxDefaultPosition,
               wxSize(nWidth, nHeight), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX)
{
    vkLog(L"CDlgHelp");
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    // No owner and no callback are given, unlike in the about box, so this class does not see link
    // clicks.
    m_pHtml = CreateHTMLWindow(this, nullptr, nullptr, nullptr, -1);
    if (m_pHtml && m_pHtml->GetWindow())
        pSizer->Add(m_pHtml->GetWindow(), 1, wxEXPAND);
    // Labelled as Close but carrying wxID_OK, so wxDialog's standard handling of that button ends
    // the dialog.
    pSizer->Add(new wxButton(this, wxID_OK, tLocText("DIALOG_CLOSE")), 0, wxALIGN_CENTRE | wxALL, 2);
    SetSizer(pSizer);
    // Zero is a real coordinate: (0, 0) moves the window to the top left corner, while (-1, 200)
    // centres it and ignores the 200.
    if (x < 0 || y < 0)
        Centre();
    else
        Move(x, y);
}

CDlgHelp::~CDlgHelp() { DeleteHTMLWindow(m_pHtml); }

void CDlgHelp::SetHtml(const std::string& sHTML)
{
    // Without a view the text is dropped and not kept for later.
    if (m_pHtml)
        m_pHtml->SetPage8(sHTML);
}

void CDlgHelp::LoadPage(const wchar_t* sAddress)
{
    // A null address leaves the page now shown in place.
    if (!sAddress || !m_pHtml)
        return;
    m_pHtml->LoadPage(sAddress);
}
