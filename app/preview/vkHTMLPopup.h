// The HTML popup: one floating tool window above the main window that shows
// a piece of HTML and is reused by every later popup while it is open.
// Main thread only.
#pragma once

#include <wx/gdicmn.h>
#include <wx/minifram.h>

class CHtmlProvider;

// tcPopup is the popup window: the HTML view and, when asked, a Close
// button below it.
class tcPopup : public wxMiniFrame
{
public:
    tcPopup(wxWindow* pParent, const wchar_t* sTitle, int x, int y, int nWidth, int nHeight, bool bCloseButton);
    ~tcPopup() override;

private:
    // Deletes the view and clears both pointers when this is the current
    // popup.
    void Forget();
    void OnClose(wxCloseEvent& event);
    void OnButtonClose(wxCommandEvent& event);
    wxDECLARE_EVENT_TABLE();
};

// The popup while one exists, and the HTML view shown in it; null when none.
extern tcPopup* g_pHTMLPopup;
extern CHtmlProvider* g_pHTMLPopupProvider;

// Shows the HTML in the popup. An open popup gets only the new title and
// page; otherwise a new one opens at the place and size that
// tChooseHTMLPopupRect gives. Each of the four numbers may be -1.
void tHTMLPopup(wxWindow* pParent, const wxString& sTitle, const wxString& sHTML, int x = -1, int y = -1,
                int nWidth = -1, int nHeight = -1);
// Destroys the popup when there is one and forgets it and its view.
void tHTMLPopupClose();

// Where a new popup opens. With a parent: a position below 0 becomes the
// parent's + 10, a size of 0 or less half the parent's (10 when the parent
// is narrower or lower than 20). Without: positions stay, sizes default to
// 400 by 300.
wxRect tChooseHTMLPopupRect(wxWindow* pParent, int x, int y, int nWidth, int nHeight);
