/*
 * Builds two modal dialogs and carries their text back to the caller. For the multi-field dialog
 * everything is tied together by field index: the initial values, the dialog's own values, the
 * labels and the results run in the same order, and the control maps hold that index. The dialog
 * works on its own copy of the values, which reaches the caller's fields only after acceptance, so
 * Cancel needs no undoing. Both entry points hand tPromptTextEntry a callback that creates and
 * shows the dialog. Without user interaction the multi-field path skips that call and accepts the
 * initial values.
 */
#include "services/vkTextInput.h"

#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkThreads.h"
#include "gui/vkUIControlMap.h"
#include "foundation/vkLocalisation.h"
#include "services/vkHelpTopics.h"
#include "services/vkImages.h"
#include "services/vkPropertiesPanel.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textwrapper.h>
#include <wx/utils.h>

namespace
{
// The values a dialog starts with: each field's text, a check box's state.
std::vector<std::wstring> tInitialValues(const std::vector<tsTextInputField>& aFields)
{
    // Holds one entry for each field, even one showing a properties panel, whose entry is just the
    // field's text. Skipping a field would shift the values after it onto the wrong fields.
    std::vector<std::wstring> asValues;
    asValues.reserve(aFields.size());
    for (const tsTextInputField& field : aFields)
    {
        if (field.m_pControl && field.m_pControl->GetType() == tcControlDesc::CONTROL_CHECKBOX)
            asValues.push_back(static_cast<const tcControlDescCheckbox*>(field.m_pControl)->m_bState ? L"1" : L"0");
        else
            asValues.push_back(field.m_sValue);
    }
    return asValues;
}

// The widest a label of the multi-field dialog may be: a longer one is
// broken into lines, so that the dialog stays within the screen and no
// label is shown cut.
int tLabelWidth(const wxWindow* pDialog)
{
    // A window that lies on no display gives wxNOT_FOUND, which is no valid index, so the first
    // display stands in.
    const int nDisplay = wxDisplay::GetFromWindow(pDialog);
    const wxRect area = wxDisplay(nDisplay == wxNOT_FOUND ? 0u : static_cast<unsigned>(nDisplay)).GetClientArea();
    // At 100 % scaling a screen area 1920 wide gives min(600, 1840) = 600, and one 500 wide gives
    // 420. The floor of 200 keeps the width usable, and positive, on a very narrow area.
    return std::max(200, std::min(pDialog->FromDIP(600), area.width - pDialog->FromDIP(80)));
}

// The text broken into lines no wider than nWidth in the window's font, for
// a control (a check box) that cannot break its label itself.
wxString tBrokenIntoLines(wxWindow* pWindow, const wxString& sText, int nWidth)
{
    // wxTextWrapper finds the breaks and reports them through these two calls, one for a line's
    // text and one for the break between lines, and they join the pieces into one string.
    class tcBreaker : public wxTextWrapper
    {
    public:
        wxString m_sText;

    protected:
        void OnOutputLine(const wxString& sLine) override { m_sText += sLine; }
        void OnNewLine() override { m_sText += L'\n'; }
    };
    tcBreaker breaker;
    breaker.Wrap(pWindow, sText, nWidth);
    return breaker.m_sText;
}

// The style bits of a field's plain text box. A masked box is always
// single-line: the toolkit cannot mask a multi-line box and would show the
// text in clear.
long tTextBoxStyle(const tsTextInputField& field)
{
    long nStyle = 0;
    if (field.m_bPassword)
        nStyle |= wxTE_PASSWORD;
    else if (field.m_bMultiLine)
        nStyle |= wxTE_MULTILINE;
    if (field.m_bReadOnly)
        nStyle |= wxTE_READONLY;
    if (field.m_bRightToLeft)
        nStyle |= wxTE_RIGHT;
    return nStyle;
}
}

tcControlDesc::~tcControlDesc() = default;

// Null is replaced here because building a std::wstring from a null pointer is undefined.
tsTextInputField::tsTextInputField(const wchar_t* sLabel, const wchar_t* sValue, bool bPassword, bool bMultiLine,
                                   bool bReadOnly, int nHeight, bool bRightToLeft, bool bOwnControl)
    : m_sLabel(sLabel ? sLabel : L""), m_sValue(sValue ? sValue : L""), m_bPassword(bPassword),
      m_bMultiLine(bMultiLine), m_bReadOnly(bReadOnly), m_bRightToLeft(bRightToLeft), m_bOwnControl(bOwnControl),
      m_nHeight(nHeight)
{
}

// Passes through C strings, so a label or value with an embedded null character is cut there.
tsTextInputField::tsTextInputField(const std::wstring& sLabel, const std::wstring& sValue, bool bPassword,
                                   bool bMultiLine, bool bReadOnly, int nHeight, bool bRightToLeft, bool bOwnControl)
    : tsTextInputField(sLabel.c_str(), sValue.c_str(), bPassword, bMultiLine, bReadOnly, nHeight, bRightToLeft,
                       bOwnControl)
{
}

// The other members keep their defaults, so label and value are empty and a check box shows the
// label of its descriptor.
tsTextInputField::tsTextInputField(tcControlDesc* pControl) : m_pControl(pControl) {}

// ---------------------------------------------------------------------------
// The text prompt

wxIMPLEMENT_DYNAMIC_CLASS(vkTextEntryDialog, wxDialog);

// Only OK needs a handler. Cancel is left to wxDialog, which ends the modal loop without touching
// m_sValue.
wxBEGIN_EVENT_TABLE(vkTextEntryDialog, wxDialog)
    EVT_BUTTON(wxID_OK, vkTextEntryDialog::OnOK)
wxEND_EVENT_TABLE()

vkTextEntryDialog::vkTextEntryDialog(wxWindow* pParent, const std::wstring& sMessage, const std::wstring& sCaption,
                                     const std::wstring& sValue, long nStyle, const wxPoint& pos, bool bMultiLine,
                                     bool bRightToLeft, bool bSelectAll, bool bPassword)
    : wxDialog(pParent, wxID_ANY, sCaption, pos, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX),
      m_sValue(sValue)
{
    // Lasts until the constructor returns, so the busy cursor is gone by the time the dialog is
    // shown.
    wxBusyCursor busy;
    // A secret is never typed into a box that shows it.
    if (bPassword)
        bMultiLine = false;
    wxBoxSizer* pTop = new wxBoxSizer(wxVERTICAL);
    pTop->Add(CreateTextSizer(sMessage), 0, wxALL, 10);

    long nTextStyle = bMultiLine ? wxTE_MULTILINE : 0;
    if (bPassword)
        nTextStyle |= wxTE_PASSWORD;
    if (bRightToLeft)
        nTextStyle |= wxTE_RIGHT;
    m_pText = new wxTextCtrl(this, ID_TEXTENTRY_TEXT, sValue, wxDefaultPosition,
                             wxSize(480, bMultiLine ? 300 : -1), nTextStyle);
    // The text box is the one item with a stretch factor, so it takes the extra height when the
    // user enlarges the dialog.
    pTop->Add(m_pText, 1, wxEXPAND | wxLEFT | wxRIGHT, 15);
    pTop->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    wxBoxSizer* pButtons = new wxBoxSizer(wxHORIZONTAL);
    // Only the wxOK and wxCANCEL bits of nStyle are read; wxCENTRE changes nothing, as the dialog
    // is centred in any case.
    if (nStyle & wxOK)
    {
        wxButton* pOK = new wxButton(this, wxID_OK, tLocText("DIALOG_OK"));
        pOK->SetDefault();
        pButtons->Add(pOK, 0, wxRIGHT, 10);
    }
    if (nStyle & wxCANCEL)
        pButtons->Add(new wxButton(this, wxID_CANCEL, tLocText("DIALOG_CANCEL")));
    pTop->Add(pButtons, 0, wxALIGN_CENTER | wxALL, 10);

    SetSizer(pTop);
    pTop->SetSizeHints(this);
    pTop->Fit(this);
    // Comes after the fit, since centring needs the final size, and it overrides the position
    // given to the base class.
    Centre(wxBOTH);
    m_pText->SetFocus();
    // With the default text selected, the first key typed replaces it; otherwise the caret stands
    // at the end and typing adds to it.
    if (bSelectAll && !sValue.empty())
        m_pText->SelectAll();
    else
        m_pText->SetInsertionPointEnd();
}

void vkTextEntryDialog::OnOK(wxCommandEvent&)
{
    // Stored before the modal loop ends, because the caller reads m_sValue as soon as ShowModal
    // returns.
    m_sValue = m_pText->GetValue().ToStdWstring();
    EndModal(wxID_OK);
}

bool vkGetTextFromUser(std::wstring& sResult, const std::wstring& sMessage, const std::wstring& sCaption,
                       const std::wstring& sDefault, wxWindow* pParent, int x, int y, bool /*bCentre*/,
                       bool bMultiLine, bool bRightToLeft, bool bSelectAll, bool bPassword)
{
    // Starts with the default text, one entry to match the single empty label passed below.
    std::vector<std::wstring> asTexts{sDefault};
    const bool bOK = tPromptTextEntry(sMessage, sCaption, {std::wstring()}, asTexts, [&](std::vector<std::wstring>& asOut) {
        vkTextEntryDialog dlg(pParent, sMessage, sCaption, sDefault, wxOK | wxCANCEL | wxCENTRE, wxPoint(x, y),
                              bMultiLine, bRightToLeft, bSelectAll, bPassword);
        if (dlg.ShowModal() != wxID_OK)
            return false;
        // The dialog is destroyed when the callback returns, so its text has to be copied out
        // here.
        asOut = {dlg.m_sValue};
        return true;
    });
    // Acceptance without any text counts as no answer, which keeps the access to the first entry
    // below valid.
    if (!bOK || asTexts.empty())
        return false;
    sResult = asTexts[0];
    return true;
}

// ---------------------------------------------------------------------------
// The multi-field dialog

int tTextInputDialogHeight(const std::vector<tsTextInputField>& aFields)
{
    // An estimate in pixels, added up field by field. A labelled single-line box brings 150 to
    // 190, a check box without a field label makes it 210, and a labelled multi-line box of
    // default height adds 20 + 40, giving 270.
    int nHeight = 150;
    for (const tsTextInputField& field : aFields)
    {
        if (!field.m_sLabel.empty())
            nHeight += 20;
        if (field.m_pControl)
        {
            switch (field.m_pControl->GetType())
            {
            case tcControlDesc::CONTROL_PROPERTIESPANEL: nHeight += 90; break;
            case tcControlDesc::CONTROL_CHECKBOX: nHeight += 20; break;
            // Another kind of control adds nothing, and the dialog's constructor creates no window
            // for it either.
            default: break;
            }
        }
        else if (field.m_bMultiLine && !field.m_bPassword)
            nHeight += field.m_nHeight > 40 ? field.m_nHeight : 40;
        else
            nHeight += 20;
    }
    return nHeight;
}

wxIMPLEMENT_DYNAMIC_CLASS(CDlgTextInput, wxDialog);

// Check boxes are missing here because they get automatic identifiers; the constructor binds each
// one itself. Text boxes need no handler, as they are read on OK.
wxBEGIN_EVENT_TABLE(CDlgTextInput, wxDialog)
    EVT_BUTTON(wxID_OK, CDlgTextInput::OnOK)
    EVT_BUTTON(ID_TEXTINPUT_HELP, CDlgTextInput::OnHelp)
wxEND_EVENT_TABLE()

CDlgTextInput::CDlgTextInput(wxWindow* pParent, const std::vector<tsTextInputField>& aFields, const wchar_t* sIntro,
                             const wchar_t* sTitle, int nHeight, const std::wstring& sPicturePath,
                             const std::wstring& sHelpText, const std::wstring& sIconPath)
    : wxDialog(pParent, wxID_ANY, sTitle ? sTitle : L"", wxDefaultPosition, wxSize(520, nHeight),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_sHelpText(sHelpText)
{
    if (!sIconPath.empty() && wxFileName::FileExists(sIconPath))
        tSetWindowIcon(this, sIconPath);

    wxBoxSizer* pTop = new wxBoxSizer(wxVERTICAL);
    wxBoxSizer* pFields = new wxBoxSizer(wxVERTICAL);
    // Stays null without a picture path, and that decides further down whether the fields share a
    // row with a picture.
    wxBoxSizer* pPictureColumn = nullptr;
    if (!sPicturePath.empty())
    {
        // wxImage can load a PNG only once its handler is registered, so this must come before
        // LoadFile.
        tEnsurePNGHandler();
        wxImage image;
        wxBitmap bitmap;
        // A picture that does not load leaves an empty one.
        if (wxFileName::FileExists(sPicturePath) && image.LoadFile(sPicturePath, wxBITMAP_TYPE_PNG))
            bitmap = wxBitmap(image);
        pPictureColumn = new wxBoxSizer(wxVERTICAL);
        // This spacer and its twin below the picture share the spare height equally, which centres
        // the picture vertically.
        pPictureColumn->AddStretchSpacer();
        pPictureColumn->Add(new wxStaticBitmap(this, wxID_ANY, bitmap), 0, wxALL, 2);
        pPictureColumn->AddStretchSpacer();
    }

    if (sIntro && *sIntro)
    {
        // A read-only text box rather than a label, so a long introduction scrolls within its 85
        // pixels instead of stretching the dialog.
        wxTextCtrl* pIntro = new wxTextCtrl(this, wxID_ANY, sIntro, wxDefaultPosition, wxSize(-1, 85),
                                            wxTE_MULTILINE | wxTE_READONLY | wxBORDER_STATIC);
        pFields->Add(pIntro, 0, wxEXPAND | wxALL, 2);
    }

    const int nLabelWidth = tLabelWidth(this);
    const std::vector<std::wstring> asInitial = tInitialValues(aFields);
    for (size_t i = 0; i < aFields.size(); ++i)
    {
        const tsTextInputField& field = aFields[i];
        // Done before the kind of field is looked at, because the control branch ends in continue
        // and would otherwise leave a gap in the indices.
        m_asValues.push_back(asInitial[i]);
        if (field.m_pControl)
        {
            const int nKind = field.m_pControl->GetType();
            if (nKind == tcControlDesc::CONTROL_PROPERTIESPANEL)
            {
                // The cast relies on GetType alone, so a descriptor class must return the constant
                // of the type it really is.
                auto* pDesc = static_cast<tcControlDescPropertiesPanel*>(field.m_pControl);
                // The panel enters neither map and is no candidate for the focus. Its entry in
                // m_asValues therefore keeps the initial text, and edits go through the property
                // set it was given.
                auto* pPanel = new CPropertiesPanel(this, pDesc->m_pProperties, pDesc->m_sPrefix, wxSize(-1, 90));
                pFields->Add(pPanel, 1, wxEXPAND | wxALL, 2);
            }
            else if (nKind == tcControlDesc::CONTROL_CHECKBOX)
            {
                auto* pDesc = static_cast<tcControlDescCheckbox*>(field.m_pControl);
                wxCheckBox* pCheck = new wxCheckBox(this, wxID_ANY, pDesc->m_sLabel);
                // Measured with the label on a single line, so only a label that is really too
                // wide gets broken.
                if (pCheck->GetBestSize().x > nLabelWidth)
                    pCheck->SetLabel(tBrokenIntoLines(pCheck, pDesc->m_sLabel, nLabelWidth));
                // SetValue sends no check box event. The matching "1" or "0" is already in
                // m_asValues from the initial values.
                pCheck->SetValue(pDesc->m_bState);
                pCheck->Bind(wxEVT_CHECKBOX, &CDlgTextInput::OnCheckBox, this);
                m_mapCheckBoxes[pCheck] = int(i);
                pFields->Add(pCheck, 0, wxEXPAND | wxALL, 2);
                if (!m_pFirstControl)
                    m_pFirstControl = pCheck;
            }
            continue;
        }
        // The field edit control is a plain text box here, with the same
        // masking, read-only and line styles.
        const bool bMultiLine = field.m_bMultiLine && !field.m_bPassword;
        // Height -1 leaves the choice to the toolkit. A single-line box takes the field's height
        // only with m_bOwnControl.
        wxSize size = wxDefaultSize;
        if (bMultiLine || field.m_bOwnControl)
            size.y = field.m_nHeight;
        // The identifier follows the field index, so field 0 has 10799 and field 3 has 10802.
        wxTextCtrl* pText = new wxTextCtrl(this, ID_TEXTINPUT_FIRSTFIELD + int(i), m_asValues[i], wxDefaultPosition,
                                           size, tTextBoxStyle(field));
        m_mapTextBoxes[pText] = int(i);
        // Created after the box but added to the sizer before it; the sizer's order is what puts
        // the label on top.
        wxStaticText* pLabel = new wxStaticText(this, wxID_ANY, field.m_sLabel);
        pLabel->Wrap(nLabelWidth);
        pFields->Add(pLabel, 0, wxEXPAND | wxALL, 2);
        // Multi-line boxes share the spare height with each other and with properties panels,
        // while single-line ones keep theirs.
        pFields->Add(pText, bMultiLine ? 1 : 0, wxEXPAND | wxALL, 2);
        if (!m_pFirstControl)
            m_pFirstControl = pText;
    }
    pFields->AddSpacer(0);

    if (pPictureColumn)
    {
        wxBoxSizer* pRow = new wxBoxSizer(wxHORIZONTAL);
        pRow->Add(pPictureColumn, 0, wxEXPAND | wxALL, 2);
        pRow->Add(pFields, 1, wxEXPAND | wxALL, 2);
        pTop->Add(pRow, 1, wxEXPAND);
    }
    else
        pTop->Add(pFields, 1, wxEXPAND);

    pTop->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 2);
    wxBoxSizer* pButtons = new wxBoxSizer(wxHORIZONTAL);
    wxButton* pOK = new wxButton(this, wxID_OK, tLocText("DIALOG_OK"));
    pOK->SetDefault();
    pButtons->Add(pOK, 0, wxALL, 2);
    pButtons->Add(new wxButton(this, wxID_CANCEL, tLocText("DIALOG_CANCEL")), 0, wxALL, 2);
    if (!m_sHelpText.empty())
        pButtons->Add(new wxButton(this, ID_TEXTINPUT_HELP, tStripMenuCodes(tLocText("MENU_HELP"))), 0,
                      wxALL, 2);
    pTop->Add(pButtons, 0, wxALIGN_CENTER | wxALL, 2);

    SetSizer(pTop);
    // SetSizer does not resize the window by itself, so this is still the size set at creation,
    // with the estimated height.
    const wxSize current = GetSize();
    tFitToMinSize(this, unsigned(current.x), unsigned(current.y));
    // Made smaller by the user, it would cut its labels and boxes.
    tKeepAtLeastSizerSize(this);
    // Centred last, once the size is settled.
    Centre(wxBOTH);
    // Null when there are no fields, or only properties panels.
    if (m_pFirstControl)
        m_pFirstControl->SetFocus();
}

// Collects the text boxes only now; check boxes have kept their entries up to date through
// OnCheckBox.
void CDlgTextInput::OnOK(wxCommandEvent&)
{
    vkLog(L"OnOK");
    // The map is ordered by pointer, not by field, so each value is placed by its stored index.
    for (const auto& entry : m_mapTextBoxes)
        if (entry.second >= 0 && size_t(entry.second) < m_asValues.size())
            m_asValues[size_t(entry.second)] = entry.first->GetValue().ToStdWstring();
    EndModal(wxID_OK);
}

void CDlgTextInput::OnCheckBox(wxCommandEvent& event)
{
    // The cast pointer serves only as a search key; the check box that is read below comes from
    // the map itself.
    auto it = m_mapCheckBoxes.find(static_cast<wxCheckBox*>(event.GetEventObject()));
    if (it == m_mapCheckBoxes.end() || it->second < 0 || size_t(it->second) >= m_asValues.size())
        return;
    // Changes the dialog's copy and not the descriptor's m_bState, so a click followed by Cancel
    // leaves no trace.
    m_asValues[size_t(it->second)] = it->first->GetValue() ? L"1" : L"0";
}

void CDlgTextInput::OnHelp(wxCommandEvent&)
{
    if (!m_sHelpText.empty())
        tShowHelpTopic(m_sHelpText);
}

bool tShowTextInputDialog(wxWindow* pParent, std::vector<tsTextInputField>& aFields, const wchar_t* sIntro,
                          const wchar_t* sTitle, const std::wstring& sPicturePath, const std::wstring& sHelpText,
                          const std::wstring& sIconPath)
{
    // Worked out before any dialog exists, because the constructor takes the height as a
    // parameter.
    int nHeight = tTextInputDialogHeight(aFields);
    if (sIntro && *sIntro)
        nHeight += 60;
    // The one place that writes results. It is called on the accepting paths alone, which is why
    // the fields stay untouched after Cancel. The double bound guards against a list of answers
    // shorter than the fields.
    auto tAccept = [&aFields](const std::vector<std::wstring>& asValues) {
        for (size_t i = 0; i < aFields.size() && i < asValues.size(); ++i)
            aFields[i].m_sResult = asValues[i];
    };

    if (tPromptNoUserInteraction())
    {
        // Built (on the GUI thread) but never shown: it counts as accepted.
        if (tcThreads::IsMainThread() && tGuiRunning())
        {
            // Runs the whole constructor, so a fault in building the dialog shows up even in a run
            // without a user. Nothing can change the values in between, so they equal those of the
            // branch without a window.
            CDlgTextInput dlg(pParent, aFields, sIntro, sTitle, nHeight, sPicturePath, sHelpText, sIconPath);
            tAccept(dlg.m_asValues);
        }
        else
            tAccept(tInitialValues(aFields));
        return true;
    }

    // These are the fields' own labels. A field made from a descriptor gives an empty one here,
    // even where its check box has a label.
    std::vector<std::wstring> asLabels;
    for (const tsTextInputField& field : aFields)
        asLabels.push_back(field.m_sLabel);
    std::vector<std::wstring> asValues = tInitialValues(aFields);
    const bool bOK = tPromptTextEntry(sIntro ? sIntro : L"", sTitle ? sTitle : L"", asLabels, asValues,
                                      [&](std::vector<std::wstring>& asOut) {
                                          // Created inside the callback, so no window is built
                                          // when the answer comes from elsewhere.
                                          CDlgTextInput dlg(pParent, aFields, sIntro, sTitle, nHeight, sPicturePath,
                                                            sHelpText, sIconPath);
                                          if (dlg.ShowModal() != wxID_OK)
                                              return false;
                                          // Copied out while the dialog still exists; on Cancel
                                          // asOut is left alone.
                                          asOut = dlg.m_asValues;
                                          return true;
                                      });
    if (!bOK)
        return false;
    tAccept(asValues);
    return true;
}

// ---------------------------------------------------------------------------
// The data-entry view

bool tcViewTextInput::DoGetData(tcDocument*, tcProperties*)
{
    std::vector<tsTextInputField> aFields;
    aFields.reserve(m_asValues.size());
    for (size_t i = 0; i < m_asValues.size(); ++i)
    {
        // Uses find rather than the index operator, which would insert an empty label for each
        // value that has none.
        auto it = m_mapLabels.find(int(i));
        const std::wstring sLabel = it == m_mapLabels.end() ? std::wstring() : it->second;
        // The flags make an unmasked, editable, multi-line box of default height, with its text
        // aligned to the left.
        aFields.emplace_back(sLabel, m_asValues[i], false, true, false, -1, false, false);
    }
    if (!tShowTextInputDialog(nullptr, aFields, m_sCaption.c_str(), m_sCaption.c_str()))
        return false;
    // Reached only after acceptance, so Cancel keeps the view's old values. The fields were built
    // one for each value, so the indices match.
    for (size_t i = 0; i < aFields.size(); ++i)
        m_asValues[i] = aFields[i].m_sResult;
    return true;
}
