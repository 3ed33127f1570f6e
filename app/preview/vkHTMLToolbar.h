// The preview formatting toolbar: inline styling for edit-in-preview, the
// page search with previous and next, and the show-edit-tags switch. It
// acts through its signals only. GUI thread only.
#pragma once

#include "preview/vkHTMLPageSignal.h"
#include "services/vkToolbar.h"

class CHtmlProvider;
class wxCommandEvent;
class wxSearchCtrl;

// Tool identifiers of the preview toolbar.
enum
{
    ID_HTMLTB_NEXT = 20000,
    ID_HTMLTB_PREVIOUS = 20001,
    ID_HTMLTB_BOLD = 20002,
    ID_HTMLTB_ITALIC = 20003,
    ID_HTMLTB_UNDERLINE = 20004,
    ID_HTMLTB_STRIKETHROUGH = 20005,
    ID_HTMLTB_SUPERSCRIPT = 20006,
    ID_HTMLTB_SUBSCRIPT = 20007,
    ID_HTMLTB_SHOWTAGS = 20008,
};

// CWQHTMLToolbar is the toolbar above one section's preview.
class CWQHTMLToolbar : public CWQToolbar
{
public:
    CWQHTMLToolbar(wxWindow* pParent, CHtmlProvider* pProvider);
    ~CWQHTMLToolbar() override;

    void InitToolbar(unsigned nWidth, unsigned nHeight, const std::wstring& sKey) override;
    void UpdateState(int nToolID) override;
    // The styling tools and the show-tags switch follow EditPreview and
    // SmartPreview; the search stays enabled.
    void UpdateEnabledStates() override;
    void OnEvent(tcEvent* pEvent, void* p1, void* p2) override;

    // Search text and forward flag.
    tcSignal<const wxString&, bool> m_Search;
    tcSignal<> m_Bold;
    tcSignal<> m_Italic;
    tcSignal<> m_Underline;
    tcSignal<> m_StrikeThrough;
    tcSignal<> m_Superscript;
    tcSignal<> m_Subscript;
    tcSignal<> m_ShowTagsChanged;

    // Not owned.
    CHtmlProvider* m_pProvider = nullptr;
    // Pushed onto the provider's window for the page's accelerators; owned.
    wxEvtHandler* m_pProviderHandler = nullptr;
    bool m_bHandlerPushed = false;
    wxWindow* m_pProviderWindow = nullptr;
    int m_nImgBold = 0;
    int m_nImgItalic = 0;
    int m_nImgUnderline = 0;
    int m_nImgStrikethrough = 0;
    int m_nImgSuperscript = 0;
    int m_nImgSubscript = 0;
    int m_nImgNext = 0;
    int m_nImgPrevious = 0;
    int m_nImgEditTags = 0;
    wxSearchCtrl* m_pSearch = nullptr;

    void OnSearchForward(wxCommandEvent& event);
    void OnSearchBackward(wxCommandEvent& event);
    void OnFormat(wxCommandEvent& event);
    void OnShowTags(wxCommandEvent& event);

private:
    // Every image that cannot be read (the theme has no super- or subscript
    // or edit-tag icon) is drawn from a short text, on the background given.
    wxBitmap Image(int nImage, const wchar_t* sFallback, const wxColour& background) const;
};
