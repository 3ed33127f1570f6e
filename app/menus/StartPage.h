// The start page: the panel the main frame shows while no section window
// exists. One HTML view with a bar of page headers and one content page
// (tasks, samples, backups, extensions, settings, help), rebuilt whole on
// every refresh; its vantor:// links come back to DispatchLink. GUI thread
// only.
#pragma once

#include <wx/panel.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CHtmlProvider;
struct _tGUID;

// CStartPageBackups is the state of the backups page: the files found by
// the last listing and their sizes.
class CStartPageBackups
{
public:
    // Appends the backups page: the folder with its links, the total size
    // and one row per file under the folder (sub-folders included), in
    // listing order.
    void GeneratePage(std::string& sOut);
    // The links of the backups page (open a backup without the recent list,
    // show the folder, configure it); false for any other link.
    bool OnLinkClicked(const std::wstring& sLink);

    // Full paths of the files of the last listing.
    std::vector<std::wstring> m_asFiles;
    // Size in bytes of every listed file that existed when asked.
    std::map<std::wstring, int64_t> m_mapFileSizes;
};

// Page indexes.
enum : int
{
    STARTPAGE_TASKS = 0,
    STARTPAGE_SAMPLES = 1,
    STARTPAGE_BACKUPS = 2,
    STARTPAGE_EXTENSIONS = 3,
    STARTPAGE_SETTINGS = 4,
    STARTPAGE_HELP = 5,
};

// CStartPage is the start page panel.
class CStartPage : public wxPanel
{
public:
    // A child of the parent at (0, 0) with the size; its HTML view (the
    // configured engine) is made by the turn of the event loop after the
    // panel is first drawn.
    CStartPage(wxWindow* pParent, const wxSize& size);
    ~CStartPage() override;

    // Builds the page for m_nPage and shows it.
    void UpdateHTML();
    // Hands a finished UTF-8 page to the view.
    void SetHtml(const std::string& sHTML);
    // UpdateHTML, then centres the panel in its parent.
    void RefreshAndCentre();
    // The page for m_nPage as UTF-8, without showing it.
    std::string BuildHTML();
    // One clicked link; true when handled (the view then does not follow it).
    bool DispatchLink(const wchar_t* sLink);
    // Makes the HTML view (once) and shows the page in it.
    void CreateView();
    // CreateView while the panel is shown; a hidden page waits.
    void CreateViewIfShown();

    // Owned; null until made and once deleted.
    CHtmlProvider* m_pHTML = nullptr;
    // The content page shown; values without a page show the tasks page.
    int32_t m_nPage = 0;
    CStartPageBackups m_Backups;

private:
    bool m_bPainted = false;
};

// Gives the start page's view the panel's client area.
void tFitHTMLChildToClient(CStartPage* pStartPage);
// Appends the settings page: the AI configuration status, stored settings
// and the environment variables of common AI providers, secrets only as
// set or not set with their length.
void GeneratePage_Settings(std::string& sOut);
// Appends one row of the status table (name, set or not, value shown,
// source), every text escaped.
void AppendStatusRow(std::string& sOut, const std::wstring& sName, bool bSet, const std::wstring& sValue,
                     const std::wstring& sSource);
// "Not set" for an empty text, else "Set (n chars)".
std::wstring tMaskedLengthText(const std::wstring& sText);
// A URL with its user-info and its query replaced by tMaskedLengthText of
// them; any other text unchanged.
std::wstring tMaskURLSecrets(const std::wstring& sValue);
// The server lines of an /AI Servers text: trimmed lines that are not
// empty, a "#" comment or an "API=" line.
int tCountAIServerEntries(const std::wstring& sServers);
// Appends the extensions page.
void GeneratePage_Extensions(std::string& sOut);
// Appends one navigation header, selected when its index is the page's.
void AppendNavHeader(CStartPage* pStartPage, std::string& sOut, int nPage, const std::wstring& sLabel,
                     const std::wstring& sLink, const wchar_t* sIconPath);
// Appends the bullet image of the samples list.
void AppendBulletImage(std::string& sOut);
// The samples folder: beside the application bundle, "Samples".
std::wstring tGetSamplesFolder();
// The folder of the user's own copies of the samples: "Samples" in the
// program's documents folder.
std::wstring tGetSampleCopiesFolder();
// The user's copy of the shipped sample of that file name, made from the
// shipped file when there is none yet (an existing copy is never replaced);
// empty with sError set when the name is not a shipped sample or the copy
// cannot be made.
std::wstring tSampleCopy(const std::wstring& sFileName, std::wstring& sError);
// The backups folder (setting /Backups BackupFolder).
std::wstring tGetStartPageBackupFolder();
// A command link as the page writes it: the UI command link with the
// process's link token.
std::wstring tMakeUICommandLink(int nCommand);

// What the links do outside the page, replaceable by tests; the defaults
// post to the frame, open through the frame and open with the system.
struct tsStartPageActions
{
    void (*fnPostCommand)(int nID);
    // (IO tag, "|" and path; add to the recent list)
    void (*fnOpenDocument)(const std::wstring& sDatasource, bool bMRU);
    // File/Open for the type with that GUID.
    void (*fnFileOpen)(const _tGUID& type);
    // (interface, method): the call made for an allowed named-interface link.
    void (*fnCallNamed)(const std::string& sInterface, const std::string& sMethod);
    // Opens a web address or a folder with the system.
    void (*fnShellOpen)(const std::wstring& sTarget);
};
tsStartPageActions& tStartPageActions();
// The defaults again.
void tResetStartPageActions();
