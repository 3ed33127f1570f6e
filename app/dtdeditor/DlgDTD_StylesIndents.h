// The paragraph and indents tab of the styles page. GUI thread only.
#pragma once

#include <wx/panel.h>

class CStyles;
class tcDocument;
class tcStyle;
class wxBitmapComboBox;
class wxCheckBox;
class wxChoice;
class wxCommandEvent;
class wxTextCtrl;

enum : int
{
    ID_STYLE_PARAGRAPH = 9931,
    ID_STYLE_ALIGNMENT = 9932,
    ID_STYLE_INDENTL = 9933,
    ID_STYLE_INDENTR = 9934,
    ID_STYLE_INDENT = 9935,
    ID_STYLE_INDENT_NESTED = 9936,
    ID_STYLE_SPACEA = 9937,
    ID_STYLE_SPACEB = 9938,
};

// CStylesIndents edits the paragraph switch, alignment, indents, spacing
// and table role of the styles page's current style.
class CStylesIndents : public wxPanel
{
public:
    explicit CStylesIndents(wxWindow* pParent);
    ~CStylesIndents() override;

    // Once, after construction; fills nothing from a style.
    void Init(tcDocument* pDoc, CStyles* pStyles);
    // Refills the controls from the current style; writes nothing.
    void StylesChanged();

    void OnCheckParagraph(wxCommandEvent& event);
    void OnTextIndentL(wxCommandEvent& event);
    void OnTextIndentR(wxCommandEvent& event);
    void OnTextIndent(wxCommandEvent& event);
    void OnTextIndentNested(wxCommandEvent& event);
    void OnTextSpaceA(wxCommandEvent& event);
    void OnTextSpaceB(wxCommandEvent& event);
    void OnComboAlignment(wxCommandEvent& event);
    void OnChoiceTableType(wxCommandEvent& event);

    tcDocument* m_pDoc = nullptr;
    CStyles* m_pStyles = nullptr;
    bool m_bUpdating = false;
    wxCheckBox* m_pCheckParagraph = nullptr;
    wxTextCtrl* m_pTextIndentL = nullptr;
    wxTextCtrl* m_pTextIndentR = nullptr;
    wxTextCtrl* m_pTextIndent = nullptr;
    wxTextCtrl* m_pTextIndentNested = nullptr;
    wxTextCtrl* m_pTextSpaceA = nullptr;
    wxTextCtrl* m_pTextSpaceB = nullptr;
    wxChoice* m_pChoiceTableType = nullptr;
    wxBitmapComboBox* m_pComboAlignment = nullptr;

private:
    tcStyle* Current() const;
    void StoreNumber(wxCommandEvent& event, float tcStyle::*pMember);

    wxDECLARE_EVENT_TABLE();
};
