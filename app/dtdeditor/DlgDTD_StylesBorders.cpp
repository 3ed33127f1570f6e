/*
 * Edits the four borders of the styles page's current style beside a live HTML sample. A handler
 * derives the side from the control's id, writes that side's border and, with the apply-to-all box
 * ticked, copies the value to the other three; Announce then reports the change and redraws the
 * sample. StylesChanged runs the opposite way, from style to controls. The two directions share
 * m_bUpdating, which keeps text set by the code from being stored as an edit. Init must come
 * first, because the handlers read the controls it creates.
 */
#include "dtdeditor/DlgDTD_StylesBorders.h"

#include "dtdeditor/DlgDTD_Styles.h"
#include "export/vkHTMLGenerator.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkURL.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkValueHelpers.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkHtmlProvider.h"
#include "services/vkNativeWidget.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
wxString BordersLoc(const char* sKey)
{
    return wxString(g_LocEngine.FindTranslation(sKey));
}

// The order is fixed: a choice index is stored directly as the border style and a stored style is
// used as the index, from BORDER_NONE to BORDER_OUTSET.
const char* const s_bordersasBorderStyleKeys[] = {"BORDER_NONE",   "BORDER_HIDDEN", "BORDER_DOTTED", "BORDER_DASHED",
                                           "BORDER_SOLID",  "BORDER_DOUBLE", "BORDER_GROOVE", "BORDER_RIDGE",
                                           "BORDER_INSET",  "BORDER_OUTSET"};

// The colour buttons' ids run top, bottom, left, right.
const int s_bordersanButtonSide[] = {BORDERSIDE_TOP, BORDERSIDE_BOTTOM, BORDERSIDE_LEFT, BORDERSIDE_RIGHT};

// Six decimals are written whatever the value, so a width of 1.5 appears as 1.500000.
wxString BordersBorderNumber(float f)
{
    return wxString::Format(L"%f", static_cast<double>(f));
}

// Writes a box in the page's own way: cleared, then appended.
void BordersReplaceText(wxTextCtrl* p, const wxString& s)
{
    // Both calls raise text events, the first with an empty box. Callers therefore set m_bUpdating
    // beforehand; otherwise the number read from empty text would be stored in the style.
    p->Clear();
    p->AppendText(s);
}
} // namespace

// Maps a control id to its side, or -1 for a foreign id. Buttons use the table because their order
// differs; the other controls come in blocks of four per side. An id 6 above ID_BORDER_STYLE_L
// gives 6 / 4 = 1, and the remainder 2 marks the colour box of side 1.
int tBorderSideOfControl(int nID)
{
    if (nID >= ID_BORDER_BUTTON_T && nID <= ID_BORDER_BUTTON_R)
        return s_bordersanButtonSide[nID - ID_BORDER_BUTTON_T];
    if (nID >= ID_BORDER_STYLE_L && nID <= ID_BORDER_PADDING_B)
        return (nID - ID_BORDER_STYLE_L) / 4;
    return -1;
}

// Returns a reference into the style, so setters called on it change the style itself. Any value
// other than right, top or bottom yields the left border, which is why handlers turn away -1
// before calling.
tcBorder& tStyleBorder(tcStyle& style, int nSide)
{
    switch (nSide)
    {
    case BORDERSIDE_RIGHT:
        return style.BorderR;
    case BORDERSIDE_TOP:
        return style.BorderT;
    case BORDERSIDE_BOTTOM:
        return style.BorderB;
    default:
        return style.BorderL;
    }
}

// The literal ids must agree with those Init assigns: from 9939 each side takes four in the order
// style, width, colour, padding, and the colour buttons follow from 9955.
wxBEGIN_EVENT_TABLE(CStylesBorders, wxPanel)
    EVT_CHOICE(9939, CStylesBorders::OnChoiceBorderStyle)
    EVT_CHOICE(9943, CStylesBorders::OnChoiceBorderStyle)
    EVT_CHOICE(9947, CStylesBorders::OnChoiceBorderStyle)
    EVT_CHOICE(9951, CStylesBorders::OnChoiceBorderStyle)
    EVT_TEXT(9940, CStylesBorders::OnTextBorderWidth)
    EVT_TEXT(9944, CStylesBorders::OnTextBorderWidth)
    EVT_TEXT(9948, CStylesBorders::OnTextBorderWidth)
    EVT_TEXT(9952, CStylesBorders::OnTextBorderWidth)
    EVT_TEXT(9941, CStylesBorders::OnTextBorderColour)
    EVT_TEXT(9945, CStylesBorders::OnTextBorderColour)
    EVT_TEXT(9949, CStylesBorders::OnTextBorderColour)
    EVT_TEXT(9953, CStylesBorders::OnTextBorderColour)
    EVT_TEXT(9942, CStylesBorders::OnTextBorderPadding)
    EVT_TEXT(9946, CStylesBorders::OnTextBorderPadding)
    EVT_TEXT(9950, CStylesBorders::OnTextBorderPadding)
    EVT_TEXT(9954, CStylesBorders::OnTextBorderPadding)
    EVT_BUTTON(9955, CStylesBorders::OnButtonBorderColour)
    EVT_BUTTON(9956, CStylesBorders::OnButtonBorderColour)
    EVT_BUTTON(9957, CStylesBorders::OnButtonBorderColour)
    EVT_BUTTON(9958, CStylesBorders::OnButtonBorderColour)
wxEND_EVENT_TABLE()

CStylesBorders::CStylesBorders(wxWindow* pParent)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
}

CStylesBorders::~CStylesBorders()
{
    // The toolkit destroys the view's window with the page.
    delete m_pSample;
}

void CStylesBorders::Init(tcDocument* pDoc, CStyles* pStyles)
{
    tcDebugInfo debug("Init");
    tcLog::LogStr("Init", true);
    m_pDoc = pDoc;
    m_pStyles = pStyles;
    // Events raised during construction must not reach the storing code: it reads the apply-to-all
    // box, which is created only near the end.
    m_bUpdating = true;

    wxArrayString asStyles;
    for (const char* sKey : s_bordersasBorderStyleKeys)
        asStyles.Add(BordersLoc(sKey));
    wxFlexGridSizer* apGroups[4] = {};
    for (int nSide = 0; nSide < 4; ++nSide)
    {
        // Each side owns four consecutive ids. Side 2 has offsets 8 to 11, which all divide by 4
        // to 2, as tBorderSideOfControl expects.
        const int nBase = ID_BORDER_STYLE_L + 4 * nSide;
        m_pChoiceStyle[nSide] = new wxChoice(this, nBase, wxDefaultPosition, wxDefaultSize, asStyles);
        m_pChoiceStyle[nSide]->SetSelection(0);
        m_pTextWidth[nSide] = new wxTextCtrl(this, nBase + 1, wxEmptyString);
        m_pTextColour[nSide] = new wxTextCtrl(this, nBase + 2, wxEmptyString);
        m_pTextPadding[nSide] = new wxTextCtrl(this, nBase + 3, wxEmptyString);
        wxFlexGridSizer* p = new wxFlexGridSizer(2, 2, 2);
        p->AddGrowableCol(1, 1);
        p->Add(new wxStaticText(this, wxID_ANY, BordersLoc("BORDER_STYLE")), 0, wxALIGN_CENTER_VERTICAL);
        p->Add(m_pChoiceStyle[nSide], 0, wxEXPAND);
        p->Add(new wxStaticText(this, wxID_ANY, BordersLoc("BORDER_PADDING")), 0, wxALIGN_CENTER_VERTICAL);
        p->Add(m_pTextPadding[nSide], 0, wxEXPAND);
        p->Add(new wxStaticText(this, wxID_ANY, BordersLoc("BORDER_WIDTH")), 0, wxALIGN_CENTER_VERTICAL);
        p->Add(m_pTextWidth[nSide], 0, wxEXPAND);
        apGroups[nSide] = p;
    }
    // A second loop, since buttons are numbered top, bottom, left, right while sizers and colour
    // boxes are indexed by side. The table translates, and the colour row becomes the last one in
    // each group.
    for (int i = 0; i < 4; ++i)
    {
        m_pButtonColour[i] = new wxButton(this, ID_BORDER_BUTTON_T + i, BordersLoc("BORDER_COLOUR"));
        wxFlexGridSizer* p = apGroups[s_bordersanButtonSide[i]];
        p->Add(m_pButtonColour[i], 0, wxEXPAND);
        p->Add(m_pTextColour[s_bordersanButtonSide[i]], 0, wxEXPAND);
    }

    // The view, or its window, may be null; the page then works without a sample, and later uses
    // test for it.
    m_pSample = CreateHTMLWindow(this, this, nullptr, nullptr, static_cast<int>(g_nHTMLProvider));
    // The sample is never laid out below its scroll bars' least size: the
    // toolkit complains at each such layout.
    if (wxWindow* pSample = m_pSample ? m_pSample->GetWindow() : nullptr)
    {
        int nLeastW = 0, nLeastH = 0;
        tNativeContentLeastSize(pSample, nLeastW, nLeastH);
        pSample->SetMinSize(wxSize(nLeastW, nLeastH));
        // The minimum size only matters at the next layout, so the present size is raised too.
        // IncTo treats each dimension separately: 50 by 200 with a least size of 80 by 60 becomes
        // 80 by 200.
        wxSize size = pSample->GetSize();
        size.IncTo(wxSize(nLeastW, nLeastH));
        pSample->SetSize(size);
    }
    // Nine cells filled row by row, with spacers in the corners, put each group on its own side of
    // the sample. The centre cell takes the spare space.
    wxFlexGridSizer* pGrid = new wxFlexGridSizer(3, 2, 2);
    pGrid->AddGrowableCol(1, 1);
    pGrid->AddGrowableRow(1, 1);
    pGrid->AddSpacer(0);
    pGrid->Add(apGroups[BORDERSIDE_TOP], 1, wxEXPAND);
    pGrid->AddSpacer(0);
    pGrid->Add(apGroups[BORDERSIDE_LEFT], 1, wxEXPAND);
    // The centre cell must be filled even without a sample, or the right group would slide into
    // it.
    if (m_pSample && m_pSample->GetWindow())
        pGrid->Add(m_pSample->GetWindow(), 1, wxEXPAND);
    else
        pGrid->AddSpacer(0);
    pGrid->Add(apGroups[BORDERSIDE_RIGHT], 1, wxEXPAND);
    pGrid->AddSpacer(0);
    pGrid->Add(apGroups[BORDERSIDE_BOTTOM], 1, wxEXPAND);
    pGrid->AddSpacer(0);

    wxBoxSizer* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(pGrid, 1, wxEXPAND | wxALL, 1);
    m_pCheckApplyAll = new wxCheckBox(this, wxID_ANY, BordersLoc("APPLY_CHANGES_TO_ALL"));
    wxBoxSizer* pRow = new wxBoxSizer(wxHORIZONTAL);
    pRow->Add(m_pCheckApplyAll, 0, wxALL, 2);
    pSizer->Add(pRow, 0, wxEXPAND);
    SetSizer(pSizer);
    if (m_pSample)
        m_pSample->SetPage8(std::string());
    m_bUpdating = false;
}

tcStyle* CStylesBorders::Current() const
{
    return m_pStyles ? m_pStyles->GetStyle(m_pStyles->m_nCurStyle) : nullptr;
}

// Searches the id-order table backwards: BORDERSIDE_LEFT stands at position 2, so its button is
// m_pButtonColour[2]. Indexing the button array by side would pick the wrong one.
wxButton* CStylesBorders::ColourButton(int nSide) const
{
    for (int i = 0; i < 4; ++i)
        if (s_bordersanButtonSide[i] == nSide)
            return m_pButtonColour[i];
    return nullptr;
}

// Called once after every affected side has been written, so an apply-to-all edit is announced as
// a single change.
void CStylesBorders::Announce(tcStyle* pStyle)
{
    tStyleChanged(m_pDoc, pStyle, true);
    UpdateSample();
}

void CStylesBorders::OnChoiceBorderStyle(wxCommandEvent& event)
{
    tcStyle* S = Current();
    const int nSide = tBorderSideOfControl(event.GetId());
    if (!S || m_bUpdating || nSide < 0)
        return;
    const int n = m_pChoiceStyle[nSide]->GetSelection();
    // Drops an index that is no border style, such as the one for an empty selection.
    if (n < BORDER_NONE || n > BORDER_OUTSET)
        return;
    tStyleBorder(*S, nSide).SetBorderStyle(n);
    if (m_pCheckApplyAll->GetValue())
    {
        m_bUpdating = true;
        for (int i = 0; i < 4; ++i)
            if (i != nSide)
            {
                m_pChoiceStyle[i]->SetSelection(n);
                tStyleBorder(*S, i).SetBorderStyle(n);
            }
        m_bUpdating = false;
    }
    // Needed because the style decides which boxes are enabled. The text handlers leave this call
    // out: it would rewrite the box being typed in, turning a typed 2 into 2.000000.
    StylesChanged();
    Announce(S);
}

// Serves width and padding alike; apBoxes and bWidth must name the same property, or the copies
// would show in the wrong boxes. The edited box keeps its text as typed.
void CStylesBorders::StoreNumber(wxCommandEvent& event, wxTextCtrl* const* apBoxes, bool bWidth)
{
    tcStyle* S = Current();
    const int nSide = tBorderSideOfControl(event.GetId());
    if (!S || nSide < 0)
        return;
    const float f = tStringToFloat(event.GetString().wc_str());
    if (m_bUpdating)
        return;
    auto Store = [&](int i) {
        if (bWidth)
            tStyleBorder(*S, i).SetWidth(f);
        else
            tStyleBorder(*S, i).SetPadding(f);
    };
    Store(nSide);
    if (m_pCheckApplyAll->GetValue())
    {
        // Without the flag, each filled box would re-enter this handler and, with apply-to-all
        // still ticked, start copying to the others again.
        m_bUpdating = true;
        for (int i = 0; i < 4; ++i)
            if (i != nSide)
            {
                BordersReplaceText(apBoxes[i], BordersBorderNumber(f));
                Store(i);
            }
        m_bUpdating = false;
    }
    Announce(S);
}

void CStylesBorders::OnTextBorderWidth(wxCommandEvent& event) { StoreNumber(event, m_pTextWidth, true); }
void CStylesBorders::OnTextBorderPadding(wxCommandEvent& event) { StoreNumber(event, m_pTextPadding, false); }

void CStylesBorders::OnTextBorderColour(wxCommandEvent& event)
{
    tcStyle* S = Current();
    const int nSide = tBorderSideOfControl(event.GetId());
    if (!S || nSide < 0)
        return;
    const wxString s = event.GetString();
    // A half-typed colour is not stored: the style keeps its last valid colour while the box shows
    // the unfinished text.
    if (!IsValidColourString(s.wc_str()) || m_bUpdating)
        return;
    tStyleBorder(*S, nSide).SetColour(s.wc_str());
    if (m_pCheckApplyAll->GetValue())
    {
        m_bUpdating = true;
        for (int i = 0; i < 4; ++i)
            if (i != nSide)
            {
                BordersReplaceText(m_pTextColour[i], s);
                tStyleBorder(*S, i).SetColour(s.wc_str());
            }
        m_bUpdating = false;
    }
    Announce(S);
}

void CStylesBorders::OnButtonBorderColour(wxCommandEvent& event)
{
    tcStyle* S = Current();
    const int nSide = tBorderSideOfControl(event.GetId());
    if (!S || nSide < 0)
        return;
    // Starts from the stored colour and not from the box, whose text may be an entry that was not
    // accepted.
    const wxString s = tPickStyleColour(this, tStyleBorder(*S, nSide).GetColour());
    if (s.empty())
        return;
    // The box's own handler stores, copies, announces and redraws.
    m_pTextColour[nSide]->SetValue(s);
}

void CStylesBorders::StylesChanged()
{
    // The apply-to-all box is the last control Init creates, so once it exists the choices, text
    // boxes and buttons used below exist too.
    if (!m_pCheckApplyAll)
        return;
    m_bUpdating = true;
    tcStyle* S = Current();
    for (int i = 0; i < 4; ++i)
    {
        m_pChoiceStyle[i]->Enable(S != nullptr);
        m_pTextWidth[i]->Enable(S != nullptr);
        m_pTextColour[i]->Enable(S != nullptr);
        m_pTextPadding[i]->Enable(S != nullptr);
        m_pButtonColour[i]->Enable(S != nullptr);
    }
    if (m_pSample && m_pSample->GetWindow())
        m_pSample->GetWindow()->Enable(S != nullptr);
    if (S)
    {
        for (int i = 0; i < 4; ++i)
        {
            const tcBorder& border = tStyleBorder(*S, i);
            const int nStyle = border.GetBorderStyle();
            // A stored style outside the list is shown as the first entry but is not written back.
            m_pChoiceStyle[i]->SetSelection(nStyle >= BORDER_NONE && nStyle <= BORDER_OUTSET ? nStyle : 0);
            // Without a line, its colour and width cannot be edited, while padding stays
            // available. This must follow the general enabling above, which would otherwise switch
            // them on again.
            if (nStyle == BORDER_NONE)
            {
                ColourButton(i)->Disable();
                m_pTextColour[i]->Disable();
                m_pTextWidth[i]->Disable();
            }
            BordersReplaceText(m_pTextWidth[i], BordersBorderNumber(border.GetWidth()));
            BordersReplaceText(m_pTextColour[i], border.GetColour());
            BordersReplaceText(m_pTextPadding[i], BordersBorderNumber(border.GetPadding()));
        }
        UpdateSample();
    }
    else
    {
        for (int i = 0; i < 4; ++i)
        {
            m_pChoiceStyle[i]->SetSelection(0);
            m_pTextWidth[i]->Clear();
            m_pTextColour[i]->Clear();
            m_pTextPadding[i]->Clear();
        }
        // Blanked here because UpdateSample returns early without a style and would leave the
        // previous style's sample standing.
        if (m_pSample)
            m_pSample->SetPage8(std::string());
    }
    m_bUpdating = false;
}

// Builds a complete page around one translated test text, styled by the HTML generator. The
// generator writes to a stream, so its output is collected there and then joined to the page
// string.
std::string CStylesBorders::SampleHTML(const tcStyle* pStyle)
{
    std::string sPage;
    sPage.reserve(1024);
    tAppendHTMLPageHeader(sPage, "-", false,
                          "nowrap=\"true\" style=\"font-family: Arial; margin: 6px; font-size: 1em\"", nullptr,
                          nullptr, nullptr);
    sPage += "<p style=\"margin-left:9px\">";
    wxMemoryOutputStream stream;
    {
        // The inner block destroys the generator before the stream is measured and copied.
        tcHTMLGenerator generator;
        generator.InitGenerator(&stream);
        generator.BeginStyle(pStyle, true);
        // Escaped so that a translation containing & or < shows as text, and then converted to
        // UTF-8 for the 8-bit page. Passing it through %s keeps percent signs in it from acting as
        // format codes.
        const std::string sText = tToUTF8(tEscapeHTMLChars(BordersLoc("BORDER_TEST").wc_str()));
        tStreamAppend(&stream, "%s", sText.c_str());
        generator.EndStyle(pStyle, true);
    }
    const size_t n = stream.GetLength();
    std::string sBody(n, '\0');
    if (n)
        stream.CopyTo(&sBody[0], n);
    sPage += sBody;
    sPage += "</p></body></html>";
    return sPage;
}

void CStylesBorders::UpdateSample()
{
    tcStyle* S = Current();
    if (!S || !m_pSample)
        return;
    m_pSample->SetPage8(SampleHTML(S));
}
