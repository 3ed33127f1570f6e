// The two dialogs through which the program asks the user for text: the
// one-box text prompt and the multi-field input dialog with its field
// records and control descriptors, and the data-entry view built on it.
#pragma once

#include "scripting/vkView.h"

#include <wx/dialog.h>

#include <map>
#include <string>
#include <vector>

class tcProperties;
class wxCheckBox;
class wxTextCtrl;

// tcControlDesc describes a control that a field shows instead of a text
// box. The caller owns it and keeps it alive while the dialog runs.
class tcControlDesc
{
public:
    enum
    {
        CONTROL_PROPERTIESPANEL = 1,
        CONTROL_CHECKBOX = 2
    };
    virtual ~tcControlDesc();
    // The kind of control (CONTROL_PROPERTIESPANEL, CONTROL_CHECKBOX, ...).
    virtual int GetType() const = 0;
};

// tcControlDescPropertiesPanel is a properties panel over a property set
// (not owned), listing the properties whose path begins with the prefix.
class tcControlDescPropertiesPanel : public tcControlDesc
{
public:
    tcControlDescPropertiesPanel(tcProperties* pProperties, const std::wstring& sPrefix)
        : m_pProperties(pProperties), m_sPrefix(sPrefix)
    {
    }
    int GetType() const override { return CONTROL_PROPERTIESPANEL; }

    tcProperties* m_pProperties;
    std::wstring m_sPrefix;
};

// tcControlDescCheckbox is a check box with its label and initial state;
// its field answers "1" or "0".
class tcControlDescCheckbox : public tcControlDesc
{
public:
    tcControlDescCheckbox(const std::wstring& sLabel, bool bState) : m_sLabel(sLabel), m_bState(bState) {}
    int GetType() const override { return CONTROL_CHECKBOX; }

    std::wstring m_sLabel;
    bool m_bState;
};

// tsTextInputField is one field of the multi-field dialog: a labelled text
// box, or the control of a descriptor it refers to (and does not own).
struct tsTextInputField
{
    // A null label or value counts as empty; pass -1 as height for the
    // default.
    tsTextInputField(const wchar_t* sLabel, const wchar_t* sValue, bool bPassword = false, bool bMultiLine = false,
                     bool bReadOnly = false, int nHeight = -1, bool bRightToLeft = false, bool bOwnControl = false);
    tsTextInputField(const std::wstring& sLabel, const std::wstring& sValue, bool bPassword = false,
                     bool bMultiLine = false, bool bReadOnly = false, int nHeight = -1, bool bRightToLeft = false,
                     bool bOwnControl = false);
    explicit tsTextInputField(tcControlDesc* pControl);

    // Shown above the field; may be empty.
    std::wstring m_sLabel;
    // The initial text.
    std::wstring m_sValue;
    // The entry is masked (and then always single-line).
    bool m_bPassword = false;
    // A multi-line box that grows with the dialog.
    bool m_bMultiLine = false;
    bool m_bReadOnly = false;
    // The text is right-aligned.
    bool m_bRightToLeft = false;
    // The program's field edit control instead of a plain text box.
    bool m_bOwnControl = false;
    // The accepted text, written by tShowTextInputDialog; empty until then.
    std::wstring m_sResult;
    // Pixel height of the text box; -1 for the default.
    int m_nHeight = -1;
    // When set, the field shows this control instead of a text box.
    tcControlDesc* m_pControl = nullptr;
};

// Window identifiers of the dialogs.
enum
{
    ID_TEXTENTRY_TEXT = 6299,
    ID_TEXTINPUT_FIRSTFIELD = 10799,
    ID_TEXTINPUT_HELP = 10899
};

// The height the multi-field dialog is created with, before the 60 pixels
// an introduction adds.
int tTextInputDialogHeight(const std::vector<tsTextInputField>& aFields);

// Shows the multi-field dialog modally. On acceptance every field's result
// is the dialog's value for it and the answer is true; on Cancel every
// result stays as it was. Without user interaction the dialog is built but
// not shown and counts as accepted (each result its initial value, a check
// box "1" or "0"); off the main thread nothing is asked and the answer is
// false. A test's text answerer gets the labels and values instead.
bool tShowTextInputDialog(wxWindow* pParent, std::vector<tsTextInputField>& aFields, const wchar_t* sIntro = nullptr,
                          const wchar_t* sTitle = nullptr, const std::wstring& sPicturePath = std::wstring(),
                          const std::wstring& sHelpText = std::wstring(), const std::wstring& sIconPath = std::wstring());

// Shows the text prompt modally. OK writes the entered text into sResult
// and answers true; Cancel, closing, no user or another thread leave
// sResult as it was and answer false. The prompt is centred whatever x, y
// and bCentre say. With bPassword the box is masked and single-line.
bool vkGetTextFromUser(std::wstring& sResult, const std::wstring& sMessage, const std::wstring& sCaption,
                       const std::wstring& sDefault = std::wstring(), wxWindow* pParent = nullptr, int x = -1,
                       int y = -1, bool bCentre = true, bool bMultiLine = false, bool bRightToLeft = false,
                       bool bSelectAll = false, bool bPassword = false);

// vkTextEntryDialog is the text prompt: a message, one text box, OK and
// Cancel. After OK the entered text is in m_sValue.
class vkTextEntryDialog : public wxDialog
{
public:
    vkTextEntryDialog() = default;
    vkTextEntryDialog(wxWindow* pParent, const std::wstring& sMessage, const std::wstring& sCaption,
                      const std::wstring& sValue, long nStyle = wxOK | wxCANCEL | wxCENTRE,
                      const wxPoint& pos = wxDefaultPosition, bool bMultiLine = false, bool bRightToLeft = false,
                      bool bSelectAll = false, bool bPassword = false);

    // The entered text; the default value until OK.
    std::wstring m_sValue;
    wxTextCtrl* m_pText = nullptr;

private:
    void OnOK(wxCommandEvent& event);
    wxDECLARE_DYNAMIC_CLASS_NO_COPY(vkTextEntryDialog);
    wxDECLARE_EVENT_TABLE();
};

// CDlgTextInput is the multi-field input dialog: an optional introduction
// and picture, one row per field, OK, Cancel and an optional Help button.
class CDlgTextInput : public wxDialog
{
public:
    CDlgTextInput() = default;
    CDlgTextInput(wxWindow* pParent, const std::vector<tsTextInputField>& aFields, const wchar_t* sIntro,
                  const wchar_t* sTitle, int nHeight, const std::wstring& sPicturePath, const std::wstring& sHelpText,
                  const std::wstring& sIconPath);

    // One value per field, in field order.
    std::vector<std::wstring> m_asValues;
    // Each text box and check box with its field index.
    std::map<wxTextCtrl*, int> m_mapTextBoxes;
    std::map<wxCheckBox*, int> m_mapCheckBoxes;
    // The help topic; empty means no Help button.
    std::wstring m_sHelpText;
    // The control that gets the focus: the first text box or check box.
    wxWindow* m_pFirstControl = nullptr;

    void OnOK(wxCommandEvent& event);
    void OnCheckBox(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);

private:
    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CDlgTextInput);
    wxDECLARE_EVENT_TABLE();
};

// tcViewTextInput asks for a view's values in the multi-field dialog, one
// multi-line field per value, with the caption as introduction and title.
class tcViewTextInput : public tcView
{
public:
    bool DoGetData(tcDocument* pDoc, tcProperties* pProperties) override;

    std::wstring m_sCaption = L"Enter data";
};
