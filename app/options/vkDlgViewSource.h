// The source viewer: a text (normally a page's HTML) in a styled editor
// with HTML and script colouring; OK hands the edited text to the owner's
// listeners.
#pragma once

#include <wx/dialog.h>

#include <functional>
#include <string>
#include <vector>

class wxCommandEvent;
class wxStyledTextCtrl;

// The keyword lists the viewer gives the HTML lexer: elements, JavaScript
// and PHP.
extern const char* const g_sViewSourceHTMLKeywords;
extern const char* const g_sViewSourceJSKeywords;
extern const char* const g_sViewSourcePHPKeywords;

// CDlgViewSource is made on the heap and shown without a modal loop; OK and
// Cancel only hide it. Cancel calls no listener.
class CDlgViewSource : public wxDialog
{
public:
    using tfOKListener = std::function<void(const std::string& sUTF8)>;

    CDlgViewSource(wxWindow* pParent, const wxString& sText);
    ~CDlgViewSource() override;

    void OnOK(wxCommandEvent& event);

    // Called on OK, in order, with the editor's text as UTF-8 (empty when
    // it does not convert).
    std::vector<tfOKListener> m_aOKListeners;
    wxStyledTextCtrl* m_pEditor = nullptr;

private:
    wxDECLARE_EVENT_TABLE();
};
