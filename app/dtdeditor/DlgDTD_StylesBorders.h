// The borders tab of the styles page, with its live sample. GUI thread only.
#pragma once

#include <wx/panel.h>

#include <string>

class CHtmlProvider;
class CStyles;
class tcBorder;
class tcDocument;
class tcStyle;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxCommandEvent;
class wxTextCtrl;

enum : int
{
    ID_BORDER_STYLE_L = 9939,
    ID_BORDER_WIDTH_L = 9940,
    ID_BORDER_COLOUR_L = 9941,
    ID_BORDER_PADDING_L = 9942,
    ID_BORDER_STYLE_R = 9943,
    ID_BORDER_STYLE_T = 9947,
    ID_BORDER_STYLE_B = 9951,
    ID_BORDER_PADDING_B = 9954,
    ID_BORDER_BUTTON_T = 9955,
    ID_BORDER_BUTTON_B = 9956,
    ID_BORDER_BUTTON_L = 9957,
    ID_BORDER_BUTTON_R = 9958,
};

// Sides in the order of the page's arrays.
enum : int
{
    BORDERSIDE_LEFT = 0,
    BORDERSIDE_RIGHT = 1,
    BORDERSIDE_TOP = 2,
    BORDERSIDE_BOTTOM = 3,
};

// The side (0 left, 1 right, 2 top, 3 bottom) of a control id of the
// borders tab, or -1 for any other id.
int tBorderSideOfControl(int nID);
// The style's border of a side (0 to 3).
tcBorder& tStyleBorder(tcStyle& style, int nSide);

// CStylesBorders edits the four borders of the styles page's current style
// and shows a sample drawn as the preview draws it.
class CStylesBorders : public wxPanel
{
public:
    explicit CStylesBorders(wxWindow* pParent);
    ~CStylesBorders() override;

    void Init(tcDocument* pDoc, CStyles* pStyles);
    // Refills the controls from the current style; writes nothing.
    void StylesChanged();
    // Redraws the sample from the current style.
    void UpdateSample();
    // The sample page of a style (UTF-8).
    static std::string SampleHTML(const tcStyle* pStyle);

    void OnChoiceBorderStyle(wxCommandEvent& event);
    void OnTextBorderWidth(wxCommandEvent& event);
    void OnTextBorderColour(wxCommandEvent& event);
    void OnTextBorderPadding(wxCommandEvent& event);
    void OnButtonBorderColour(wxCommandEvent& event);

    tcDocument* m_pDoc = nullptr;
    CStyles* m_pStyles = nullptr;
    bool m_bUpdating = false;
    // Left, right, top, bottom.
    wxTextCtrl* m_pTextWidth[4] = {};
    wxTextCtrl* m_pTextColour[4] = {};
    // Top, bottom, left, right, as their ids run.
    wxButton* m_pButtonColour[4] = {};
    wxTextCtrl* m_pTextPadding[4] = {};
    // The page owns the provider; its window is the page's child.
    CHtmlProvider* m_pSample = nullptr;
    wxChoice* m_pChoiceStyle[4] = {};
    wxCheckBox* m_pCheckApplyAll = nullptr;

private:
    tcStyle* Current() const;
    // The colour button of a side (0 left ... 3 bottom).
    wxButton* ColourButton(int nSide) const;
    void StoreNumber(wxCommandEvent& event, wxTextCtrl* const* apBoxes, bool bWidth);
    void Announce(tcStyle* pStyle);

    wxDECLARE_EVENT_TABLE();
};
