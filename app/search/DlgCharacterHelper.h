// The character information tool: a dialog that explains every character of
// a short text (code point, UTF-8 bytes, block, Unihan data, name, links)
// and shows the text as a quoted string of \u escapes. The text is typed,
// built from numeric codes or found by character name. GUI thread only.
#pragma once

#include <wx/dialog.h>

#include <string>

class CHtmlProvider;
class CTextCtrl;
class tiFrameFace;

// Window ids of the dialog's boxes.
enum : int
{
    ID_CHARHELPER_TEXT = 9299,
    ID_CHARHELPER_CODES = 9300,
    ID_CHARHELPER_SEARCH = 9301,
};

// CDlgCharacterHelper is the dialog; its Close button hides it, its owner
// destroys it.
class CDlgCharacterHelper : public wxDialog
{
public:
    // At (x, y), or centred when either is negative; the initial text, when
    // not empty, goes into the text box and builds the page.
    CDlgCharacterHelper(wxWindow* pParent, int x, int y, int nWidth, int nHeight, const std::wstring& sText);
    ~CDlgCharacterHelper() override;

    // Rebuilds the page for the text (null: the page without a text) and
    // shows it.
    void UpdateHTML(const std::wstring* pText);
    // Shows a UTF-8 page in the view.
    void SetHtml(const std::string& sPage);

    CTextCtrl* m_pText = nullptr;
    CTextCtrl* m_pCodes = nullptr;
    CTextCtrl* m_pSearch = nullptr;
    // Owned.
    CHtmlProvider* m_pHTML = nullptr;
    // The last page shown (UTF-8).
    std::string m_sPage;

private:
    void OnTextText(wxCommandEvent& event);
    void OnTextCodes(wxCommandEvent& event);
    void OnTextSearch(wxCommandEvent& event);
    void OnClose(wxCommandEvent& event);
    wxDECLARE_EVENT_TABLE();
};

// The page of the text (null: without one), UTF-8.
std::string tMakeCharacterHelperPage(const std::wstring* pText);
// The text of the code box: blank-separated decimal numbers or "x"/"X" and
// hexadecimal digits; parts that are no number, 0, surrogates or above
// U+10FFFF are skipped.
std::wstring tCharacterCodesToText(const std::wstring& sCodes);
// The characters of the first 1000 names that contain the text, in any case.
std::wstring tCharacterNameSearchText(const std::wstring& sSearch);

// The view's link handler: web links open in the browser,
// "vantor://tCopyUTF32CharToClipboard(n)" copies; true when handled.
bool tCharacterHelperOnLink(const std::wstring& sLink);
// Puts the one character on the clipboard; false for a code point that is
// not above 0, a surrogate or above U+10FFFF.
bool tCopyUTF32CharToClipboard(int nCode);

// The host of the outside character-information site (a setting of the
// program; empty puts the default back).
void tSetCharacterInfoHost(const std::wstring& sHost);
std::wstring tGetCharacterInfoHost();

// Opens the tool over the frame for the text, replacing an earlier one, at
// a size derived from the frame's; false without a frame.
bool tOpenCharacterTool(tiFrameFace* pFrame, const std::wstring& sText);
