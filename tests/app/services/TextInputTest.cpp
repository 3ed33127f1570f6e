/*
 * Tests the multi-field input dialog, the one-box prompt and the view that asks through the
 * dialog, by three routes: without user interaction, with an answerer that replaces the dialog,
 * and with a driver that works on the open dialog. These hooks are set before the call under test.
 * A driver copies what it sees into local variables and ends the dialog, since the modal call
 * returns only then; the checks follow on those locals and on the results. A field's control has
 * the id ID_TEXTINPUT_FIRSTFIELD plus the field's index.
 */
#include "vkEnglishCatalogue.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkProperties.h"
#include "scripting/vkInterfaces.h"
#include "services/vkPropertiesPanel.h"
#include "services/vkTextInput.h"

#include "vkDisplayInputLock.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <dlfcn.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
class TextInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qtest::LoadEnglishCatalogueOnce();
    }
    // The hooks outlive a test, and the lambdas given to them hold references to its local
    // variables. Clearing them here keeps a later test from calling into a finished one or
    // inheriting the switch for no interaction.
    void TearDown() override
    {
        tPromptSetTextAnswerer(nullptr);
        tPromptSetDialogDriver(nullptr);
        tPromptSetNoUserInteraction(false);
    }
    void NeedGui()
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "needs a display";
    }
};

// Every window below pParent of type T, in creation order.
template <class T>
std::vector<T*> tFindAll(wxWindow* pParent)
{
    // Walks depth first and puts a window before its own children. The dynamic_cast also accepts
    // classes derived from T, so a count includes those. The parent itself is not tested.
    std::vector<T*> a;
    std::function<void(wxWindow*)> fWalk = [&](wxWindow* p) {
        for (wxWindow* pChild : p->GetChildren())
        {
            if (T* pT = dynamic_cast<T*>(pChild))
                a.push_back(pT);
            // Descends even when the child matched, so matches nested in other matches are found
            // as well.
            fWalk(pChild);
        }
    };
    fWalk(pParent);
    return a;
}

// Hands the event straight to the button's handler, so it needs neither pointer nor input focus
// and works while other processes use the display. The handler has run by the time this returns.
void tClick(wxDialog* pDialog, int nId)
{
    wxWindow* pButton = pDialog->FindWindow(nId);
    ASSERT_NE(pButton, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, nId);
    click.SetEventObject(pButton);
    pButton->GetEventHandler()->ProcessEvent(click);
}

// A toggle as the toolkit reports it.
void tToggle(wxCheckBox* pCheck)
{
    // SetValue changes the box without sending an event, so the event is sent by hand. The value
    // is changed first because the event must carry the new state.
    pCheck->SetValue(!pCheck->GetValue());
    wxCommandEvent event(wxEVT_CHECKBOX, pCheck->GetId());
    event.SetEventObject(pCheck);
    event.SetInt(pCheck->GetValue() ? 1 : 0);
    pCheck->GetEventHandler()->ProcessEvent(event);
}

// Whether the control holds the focus inside its dialog. The toolkit's own
// answer follows the display's input focus, which other test processes on
// the same display may hold; the window's focus widget does not. The GUI
// library is loaded already, so its functions are looked up by name.
bool tHasFocusInDialog(wxDialog* pDialog, wxWindow* pControl)
{
    using tfGetFocus = void* (*)(void*);
    using tfIsAncestor = int (*)(void*, void*);
    // Looked up once and kept for later calls. If either function is missing, the toolkit's own
    // answer is used below.
    static auto fGetFocus = reinterpret_cast<tfGetFocus>(dlsym(RTLD_DEFAULT, "gtk_window_get_focus"));
    static auto fIsAncestor = reinterpret_cast<tfIsAncestor>(dlsym(RTLD_DEFAULT, "gtk_widget_is_ancestor"));
    if (!fGetFocus || !fIsAncestor)
        return wxWindow::FindFocus() == pControl;
    void* pFocus = fGetFocus(pDialog->GetHandle());
    void* pWidget = pControl->GetHandle();
    // The control's handle may be a container with the focus on a widget inside it, so a
    // descendant counts too. A dialog without any focus widget gives false.
    return pFocus && (pFocus == pWidget || fIsAncestor(pFocus, pWidget));
}

// Gives null both for an unknown id and for a control that is not a text box.
wxTextCtrl* tTextBox(wxDialog* pDialog, int nId) { return dynamic_cast<wxTextCtrl*>(pDialog->FindWindow(nId)); }

// Copies the results in field order, so that one comparison covers every field.
std::vector<std::wstring> tResults(const std::vector<tsTextInputField>& aFields)
{
    std::vector<std::wstring> as;
    for (const auto& f : aFields)
        as.push_back(f.m_sResult);
    return as;
}

// Records the calls that reach a named interface.
class tcRecordingController : public tcInterface
{
public:
    // Keeps the method name and the text of the first argument, as in "ShowHelp:entering_names".
    // Further arguments are dropped, and a call without arguments ends in the colon.
    tcVariant ICallMethodNew(const std::string& sMethod, const std::vector<tcVariant>& aArgs) override
    {
        m_asCalls.push_back(sMethod + ":" + (aArgs.empty() ? std::string() : wxString(aArgs[0].GetText()).ToStdString()));
        return tcVariant(true);
    }
    std::vector<std::string> m_asCalls;
};
}

TEST(TextInputHeight, EachRowAddsItsHeightAndALabelTwenty)
{
    // The fields below are built from the addresses of these descriptions, so they are declared
    // first and live as long as the table.
    tcControlDescCheckbox check(L"Tick", true);
    // The panel has no properties at all, which shows that its 90 pixels in the estimate do not
    // depend on them.
    tcControlDescPropertiesPanel panel(nullptr, L"/X");
    // A control type the dialog does not know; its row must add nothing to the 150 pixels of an
    // empty dialog.
    struct tcOddDesc : tcControlDesc
    {
        int GetType() const override { return 9; }
    } odd;
    struct
    {
        const char* sCase;
        std::vector<tsTextInputField> aFields;
        int nHeight;
    } const aCases[] = {
        {"no fields", {}, 150},
        {"single line with label", {tsTextInputField(L"Name", L"")}, 190},
        {"single line, empty label", {tsTextInputField(L"", L"x")}, 170},
        {"null label and value", {tsTextInputField(static_cast<const wchar_t*>(nullptr), nullptr)}, 170},
        {"multi-line default height", {tsTextInputField(L"", L"", false, true, false, -1)}, 190},
        {"multi-line 30 px counts 40", {tsTextInputField(L"", L"", false, true, false, 30)}, 190},
        {"multi-line 100 px", {tsTextInputField(L"", L"", false, true, false, 100)}, 250},
        {"check box", {tsTextInputField(&check)}, 170},
        {"properties panel", {tsTextInputField(&panel)}, 240},
        {"unknown control", {tsTextInputField(&odd)}, 150},
        {"masked box stays one line", {tsTextInputField(L"", L"", true, true, false, 100)}, 170},
        {"mixed", {tsTextInputField(L"A", L""), tsTextInputField(&check), tsTextInputField(L"B", L"", false, true)}, 150 + 40 + 20 + 60},
    };
    // An empty dialog counts 150 and a one-line box 20. A multi-line box counts its own height but
    // at least 40, so 30 gives 190 and 100 gives 250. The mixed row adds 40 for a labelled line,
    // 20 for the check box and 60 for a labelled multi-line box, 270 in total.
    for (const auto& c : aCases)
        EXPECT_EQ(tTextInputDialogHeight(c.aFields), c.nHeight) << c.sCase;
}

TEST_F(TextInput, WithoutAUserTheDialogAcceptsTheInitialValuesAtOnce)
{
    int nAsked = 0;
    // This answerer would refuse. An accepted dialog together with a count of zero therefore
    // proves that it was not asked, although it was installed.
    tPromptSetTextAnswerer([&](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                               std::vector<std::wstring>&) {
        ++nAsked;
        return false;
    });
    tPromptSetNoUserInteraction(true);
    tcControlDescCheckbox on(L"On", true), off(L"Off", false);
    struct tcOddDesc : tcControlDesc
    {
        int GetType() const override { return 9; }
    } odd;
    std::vector<tsTextInputField> aFields{tsTextInputField(L"Name", L"Anna"), tsTextInputField(&on),
                                          tsTextInputField(&off), tsTextInputField(&odd),
                                          tsTextInputField(L"Notes", L"two\nlines", false, true)};
    // Gives the unknown control a value of its own, to show that the value is passed through
    // unchanged, while check boxes turn their state into 1 or 0.
    aFields[3].m_sValue = L"kept";
    EXPECT_TRUE(tShowTextInputDialog(nullptr, aFields, L"Intro", L"Title"));
    EXPECT_EQ(tResults(aFields), (std::vector<std::wstring>{L"Anna", L"1", L"0", L"kept", L"two\nlines"}));
    EXPECT_EQ(nAsked, 0);

    // An empty list is accepted too.
    std::vector<tsTextInputField> aNone;
    EXPECT_TRUE(tShowTextInputDialog(nullptr, aNone));

    // The one-box prompt does not wait for a user either: it cancels.
    std::wstring sResult = L"before";
    // The two functions differ here: the dialog accepts its initial values, but the prompt returns
    // false and leaves the caller's string alone, ignoring the default.
    EXPECT_FALSE(vkGetTextFromUser(sResult, L"Name?", L"Caption", L"default"));
    EXPECT_EQ(sResult, L"before");
    EXPECT_EQ(nAsked, 0);
}

TEST_F(TextInput, OffTheMainThreadNothingIsAskedAndNothingAccepted)
{
    int nAsked = 0;
    // This answerer would accept, so a false result must come from the thread check and not from a
    // refusal.
    tPromptSetTextAnswerer([&](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                               std::vector<std::wstring>&) {
        ++nAsked;
        return true;
    });
    std::vector<tsTextInputField> aFields{tsTextInputField(L"Name", L"Anna")};
    aFields[0].m_sResult = L"untouched";
    // Both start as true, the opposite of what is expected, so a call that did not store its
    // result would be noticed.
    bool bDialog = true, bPrompt = true;
    std::wstring sResult = L"before";
    // The thread writes to captured locals. Joining it at once means that they are read only after
    // it has finished, without a lock.
    std::thread([&] {
        bDialog = tShowTextInputDialog(nullptr, aFields);
        bPrompt = vkGetTextFromUser(sResult, L"m", L"c", L"d");
    }).join();
    EXPECT_FALSE(bDialog);
    EXPECT_FALSE(bPrompt);
    EXPECT_EQ(aFields[0].m_sResult, L"untouched");
    EXPECT_EQ(sResult, L"before");
    EXPECT_EQ(nAsked, 0);
}

TEST_F(TextInput, AnAnswererGetsTheLabelsAndInitialValues)
{
    std::vector<std::wstring> asLabelsSeen, asTextsSeen;
    std::wstring sMessageSeen, sCaptionSeen;
    // The texts arrive holding the initial values and leave holding the answers. Changing just the
    // first shows that an untouched entry comes back as its initial value.
    tPromptSetTextAnswerer([&](const std::wstring& sMessage, const std::wstring& sCaption,
                               const std::vector<std::wstring>& asLabels, std::vector<std::wstring>& asTexts) {
        sMessageSeen = sMessage;
        sCaptionSeen = sCaption;
        asLabelsSeen = asLabels;
        asTextsSeen = asTexts;
        asTexts[0] = L"Bea";
        return true;
    });
    tcControlDescCheckbox check(L"Tick", false);
    std::vector<tsTextInputField> aFields{tsTextInputField(L"Name", L"Anna"), tsTextInputField(&check)};
    EXPECT_TRUE(tShowTextInputDialog(nullptr, aFields, L"Please", L"Who"));
    EXPECT_EQ(sMessageSeen, L"Please");
    EXPECT_EQ(sCaptionSeen, L"Who");
    // A check box takes a slot among the labels and texts, so that indices match the fields. Its
    // label is passed as empty and its state as text, here 0.
    EXPECT_EQ(asLabelsSeen, (std::vector<std::wstring>{L"Name", L""}));
    EXPECT_EQ(asTextsSeen, (std::vector<std::wstring>{L"Anna", L"0"}));
    EXPECT_EQ(tResults(aFields), (std::vector<std::wstring>{L"Bea", L"0"}));

    // A refusal leaves every result as it was.
    tPromptSetTextAnswerer([](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                              std::vector<std::wstring>& asTexts) {
        asTexts[0] = L"lost";
        return false;
    });
    // The refusing answerer has already overwritten its text, so this shows that the answers are
    // copied to the fields only after acceptance.
    EXPECT_FALSE(tShowTextInputDialog(nullptr, aFields));
    EXPECT_EQ(tResults(aFields), (std::vector<std::wstring>{L"Bea", L"0"}));
}

TEST_F(TextInput, AnEmptyFieldListShowsOnlyIntroductionSeparatorAndButtons)
{
    NeedGui();
    for (bool bIntro : {false, true})
    {
        SCOPED_TRACE(bIntro);
        wxSize size;
        size_t nTexts = 0, nLines = 0, nButtons = 0;
        // Sizes and counts are taken while the dialog is open; the assertions run after it has
        // closed.
        tPromptSetDialogDriver([&](wxDialog* pDialog) {
            size = pDialog->GetSize();
            nTexts = tFindAll<wxTextCtrl>(pDialog).size();
            nLines = tFindAll<wxStaticLine>(pDialog).size();
            nButtons = tFindAll<wxButton>(pDialog).size();
            tClick(pDialog, wxID_OK);
        });
        std::vector<tsTextInputField> aNone;
        // A null introduction adds no box. With a text, one text box appears although there are no
        // fields, and the least height grows by 60, from 150 to 210.
        EXPECT_TRUE(tShowTextInputDialog(nullptr, aNone, bIntro ? L"Read this first." : nullptr, L"Empty"));
        EXPECT_GE(size.x, 520);
        EXPECT_GE(size.y, bIntro ? 210 : 150);
        EXPECT_EQ(nTexts, bIntro ? 1u : 0u);
        EXPECT_EQ(nLines, 1u);
        EXPECT_EQ(nButtons, 2u);
    }
}

TEST_F(TextInput, TypedTextsComeBackOnOKAndATickedBoxAsOne)
{
    NeedGui();
    tcControlDescCheckbox check(L"Send copy", false);
    std::vector<tsTextInputField> aFields{tsTextInputField(L"Name", L"Anna"), tsTextInputField(&check),
                                          tsTextInputField(L"", L"old notes", false, true, false, 100),
                                          tsTextInputField(L"Code", L"42", false, false, true)};
    std::vector<std::wstring> asLabels;
    bool bReadOnly = false, bMultiGrows = false;
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        // The caption of a check box belongs to the box itself and is not a static text, so "Send
        // copy" is missing from the expected labels.
        for (wxStaticText* p : tFindAll<wxStaticText>(pDialog))
            asLabels.push_back(p->GetLabel().ToStdWstring());
        // ChangeValue sends no text event, so the dialog has to read the box when OK is pressed
        // and cannot rely on having followed the changes.
        tTextBox(pDialog, ID_TEXTINPUT_FIRSTFIELD + 0)->ChangeValue(L"Bea");
        // Ids count fields, not text boxes: the check box at index 1 uses up a number, so the
        // second text box has index 2.
        wxTextCtrl* pNotes = tTextBox(pDialog, ID_TEXTINPUT_FIRSTFIELD + 2);
        bMultiGrows = pNotes->IsMultiLine() && pNotes->GetSize().y >= 100;
        pNotes->ChangeValue(L"new\nnotes");
        bReadOnly = !tTextBox(pDialog, ID_TEXTINPUT_FIRSTFIELD + 3)->IsEditable();
        tToggle(tFindAll<wxCheckBox>(pDialog).at(0));
        tClick(pDialog, wxID_OK);
    });
    EXPECT_TRUE(tShowTextInputDialog(nullptr, aFields, nullptr, L"Form"));
    EXPECT_EQ(tResults(aFields), (std::vector<std::wstring>{L"Bea", L"1", L"new\nnotes", L"42"}));
    // Every text box has its label line, an empty one too.
    EXPECT_EQ(asLabels, (std::vector<std::wstring>{L"Name", L"", L"Code"}));
    EXPECT_TRUE(bReadOnly);
    EXPECT_TRUE(bMultiGrows);
}

TEST_F(TextInput, CancelAfterTogglingAndTypingKeepsEveryResult)
{
    NeedGui();
    tcControlDescCheckbox check(L"Tick", true);
    std::vector<tsTextInputField> aFields{tsTextInputField(L"Name", L"Anna"), tsTextInputField(&check)};
    // These markers differ from the initial values as well as from the typed ones, so writing
    // either to a result would show.
    aFields[0].m_sResult = L"r0";
    aFields[1].m_sResult = L"r1";
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        tTextBox(pDialog, ID_TEXTINPUT_FIRSTFIELD)->ChangeValue(L"typed");
        // The toggle is handled while the dialog is open. Its new state must not reach the result
        // before the dialog is accepted.
        tToggle(tFindAll<wxCheckBox>(pDialog).at(0));
        // Ends the dialog directly, without going through the Cancel button.
        pDialog->EndModal(wxID_CANCEL);
    });
    EXPECT_FALSE(tShowTextInputDialog(nullptr, aFields));
    EXPECT_EQ(tResults(aFields), (std::vector<std::wstring>{L"r0", L"r1"}));
}

TEST_F(TextInput, PasswordFieldsAreMaskedEvenWhenAskedForSeveralLines)
{
    NeedGui();
    std::vector<tsTextInputField> aFields{tsTextInputField(L"Password", L"s3cret", true),
                                          tsTextInputField(L"PIN", L"1234", true, true, false, 80, false, true)};
    std::vector<bool> abMasked, abMulti;
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        for (int i = 0; i < 2; ++i)
        {
            wxTextCtrl* p = tTextBox(pDialog, ID_TEXTINPUT_FIRSTFIELD + i);
            // Masking wins over the request for several lines: the second field asks for both and
            // must come out as a masked box of one line.
            abMasked.push_back(p->HasFlag(wxTE_PASSWORD));
            abMulti.push_back(p->IsMultiLine());
        }
        tClick(pDialog, wxID_OK);
    });
    EXPECT_TRUE(tShowTextInputDialog(nullptr, aFields));
    EXPECT_EQ(abMasked, (std::vector<bool>{true, true}));
    EXPECT_EQ(abMulti, (std::vector<bool>{false, false}));
    EXPECT_EQ(tResults(aFields), (std::vector<std::wstring>{L"s3cret", L"1234"}));
}

TEST_F(TextInput, TheFirstTextBoxGetsTheFocusEvenAfterAPropertiesPanel)
{
    NeedGui();
    tcProperties props;
    // The panel needs at least one property to show. The object is declared before the panel that
    // points at it, so it outlives it.
    props.AddProperty(tTYPE_STRING, L"/A", L"x", L"1");
    tcControlDescPropertiesPanel panel(&props, L"/A");
    std::vector<tsTextInputField> aFields{tsTextInputField(&panel), tsTextInputField(L"Name", L"")};
    bool bFocus = false;
    wxWindow* pExpected = nullptr;
    size_t nPanels = 0;
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        // Lets pending events run, so that the focus has settled before it is examined.
        qtest::PumpEvents(50);
        // The panel is field 0, so the text box has the second id.
        pExpected = pDialog->FindWindow(ID_TEXTINPUT_FIRSTFIELD + 1);
        // The OK button is checked as well, so a helper that answered true for any control would
        // fail the test.
        bFocus = pExpected && tHasFocusInDialog(pDialog, pExpected) &&
                 !tHasFocusInDialog(pDialog, pDialog->FindWindow(wxID_OK));
        nPanels = tFindAll<CPropertiesPanel>(pDialog).size();
        tClick(pDialog, wxID_OK);
    });
    EXPECT_TRUE(tShowTextInputDialog(nullptr, aFields));
    EXPECT_EQ(nPanels, 1u);
    // After the dialog has closed the pointer is compared with null but not followed.
    ASSERT_NE(pExpected, nullptr);
    EXPECT_TRUE(bFocus);
    // The panel's slot keeps the field's initial value.
    EXPECT_EQ(aFields[0].m_sResult, L"");
}

TEST_F(TextInput, TheHelpButtonAsksTheControllerForTheTopic)
{
    NeedGui();
    tcRecordingController controller;
    // The registry is given the address of a local object, so the name must be removed before the
    // test ends.
    tcInterfaceRegistry::RegisterNamedInterface("controller", &controller);
    std::wstring sLabel;
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        wxWindow* pHelp = pDialog->FindWindow(ID_TEXTINPUT_HELP);
        if (pHelp)
        {
            sLabel = pHelp->GetLabel().ToStdWstring();
            // The help click must leave the dialog open, as the OK button is still needed after
            // it.
            tClick(pDialog, ID_TEXTINPUT_HELP);
        }
        tClick(pDialog, wxID_OK);
    });
    std::vector<tsTextInputField> aFields{tsTextInputField(L"Name", L"")};
    EXPECT_TRUE(tShowTextInputDialog(nullptr, aFields, nullptr, L"T", L"", L"entering_names"));
    EXPECT_EQ(sLabel, L"Help");
    EXPECT_EQ(controller.m_asCalls, (std::vector<std::string>{"ShowHelp:entering_names"}));

    // Without a help text there is no Help button.
    sLabel = L"none";
    // The same driver runs again. Without a help topic it finds no button, so the label keeps its
    // marker and the count of calls stays at one.
    EXPECT_TRUE(tShowTextInputDialog(nullptr, aFields));
    EXPECT_EQ(sLabel, L"none");
    EXPECT_EQ(controller.m_asCalls.size(), 1u);
    tcInterfaceRegistry::UnregisterNamedInterface("controller");
}

TEST_F(TextInput, APictureStandsLeftOfTheFieldsAndAMissingOneStaysEmpty)
{
    NeedGui();
    const std::string sDir = qtest::MakeTempDir("picture");
    const std::string sPng = sDir + "/pic.png";
    // Saving and loading a PNG need its handler. It is added only when absent, as another test in
    // the process may have done so; wxImage takes ownership of it.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image(32, 48);
    ASSERT_TRUE(image.SaveFile(sPng, wxBITMAP_TYPE_PNG));
    struct
    {
        std::string sPath;
        bool bValid;
    } const aCases[] = {{sPng, true}, {sDir + "/missing.png", false}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sPath);
        // Starts as the opposite of the expected value, so a dialog that does not have exactly one
        // picture control fails the comparison.
        bool bValid = !c.bValid;
        int nPictureRight = 0, nFieldLeft = 0;
        wxSize size;
        tPromptSetDialogDriver([&](wxDialog* pDialog) {
            auto aBitmaps = tFindAll<wxStaticBitmap>(pDialog);
            if (aBitmaps.size() == 1)
            {
                bValid = aBitmaps[0]->GetBitmap().IsOk();
                // The size is asked of a valid bitmap only, because an invalid one has none to
                // give.
                size = aBitmaps[0]->GetBitmap().IsOk() ? aBitmaps[0]->GetBitmap().GetSize() : wxSize();
                nPictureRight = aBitmaps[0]->GetRect().GetRight();
                nFieldLeft = pDialog->FindWindow(ID_TEXTINPUT_FIRSTFIELD)->GetRect().GetLeft();
            }
            tClick(pDialog, wxID_OK);
        });
        std::vector<tsTextInputField> aFields{tsTextInputField(L"Name", L"")};
        // In both rows the last argument names a file that does not exist, which must neither stop
        // the dialog nor add a second picture control.
        EXPECT_TRUE(tShowTextInputDialog(nullptr, aFields, nullptr, L"T", wxString(c.sPath).ToStdWstring(), L"",
                                         wxString(sDir + "/no-icon.png").ToStdWstring()));
        EXPECT_EQ(bValid, c.bValid);
        if (c.bValid)
        {
            EXPECT_EQ(size, wxSize(32, 48));
            EXPECT_LT(nPictureRight, nFieldLeft);
        }
    }
}

TEST_F(TextInput, ThePromptReturnsTheTypedTextOnOKAndKeepsTheResultOnCancel)
{
    NeedGui();
    std::wstring sTitle, sMessage;
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        // Each line of the message becomes a static text of its own. Joining them with a bar after
        // each makes the split visible as "First line|Second line|".
        sTitle = pDialog->GetTitle().ToStdWstring();
        for (wxStaticText* p : tFindAll<wxStaticText>(pDialog))
            sMessage += p->GetLabel().ToStdWstring() + L"|";
        tTextBox(pDialog, ID_TEXTENTRY_TEXT)->ChangeValue(L"Typed");
        tClick(pDialog, wxID_OK);
    });
    std::wstring sResult = L"before";
    EXPECT_TRUE(vkGetTextFromUser(sResult, L"First line\nSecond line", L"Caption", L"default"));
    EXPECT_EQ(sResult, L"Typed");
    EXPECT_EQ(sTitle, L"Caption");
    EXPECT_EQ(sMessage, L"First line|Second line|");

    // The text is typed as before but the dialog is cancelled, so neither the typed text nor the
    // default may replace "before".
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        tTextBox(pDialog, ID_TEXTENTRY_TEXT)->ChangeValue(L"Typed again");
        pDialog->EndModal(wxID_CANCEL);
    });
    sResult = L"before";
    EXPECT_FALSE(vkGetTextFromUser(sResult, L"m", L"c", L"default"));
    EXPECT_EQ(sResult, L"before");
}

TEST_F(TextInput, ThePromptBoxSizeSelectionAndMaskFollowTheSwitches)
{
    NeedGui();
    struct
    {
        const char* sCase;
        std::wstring sDefault;
        bool bMulti, bSelectAll, bPassword, bRightToLeft;
        bool bExpectMulti;
        long nFrom, nTo;  // the selection
    } const aCases[] = {
        {"select all", L"abc", false, true, false, false, false, 0, 3},
        {"select all, empty default", L"", false, true, false, false, false, 0, 0},
        {"no select all", L"abc", false, false, false, false, false, 3, 3},
        {"multi-line", L"", true, false, false, false, true, 0, 0},
        {"password never multi-line", L"", true, false, true, false, false, 0, 0},
        {"right-to-left", L"abc", false, false, false, true, false, 3, 3},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sCase);
        // Minus one is not a valid position, so values left unset would not pass for a selection.
        long nFrom = -1, nTo = -1;
        bool bMulti = false, bMasked = false, bFocus = false, bRight = false;
        wxSize size;
        tPromptSetDialogDriver([&](wxDialog* pDialog) {
            wxTextCtrl* p = tTextBox(pDialog, ID_TEXTENTRY_TEXT);
            // Read before anything is changed, so this is the selection the user meets. Without
            // select-all the caret stands behind the default text: "abc" gives 3 and 3.
            p->GetSelection(&nFrom, &nTo);
            bMulti = p->IsMultiLine();
            bMasked = p->HasFlag(wxTE_PASSWORD);
            bRight = p->HasFlag(wxTE_RIGHT);
            bFocus = tHasFocusInDialog(pDialog, p);
            size = p->GetSize();
            pDialog->EndModal(wxID_CANCEL);
        });
        std::wstring sResult;
        EXPECT_FALSE(vkGetTextFromUser(sResult, L"m", L"c", c.sDefault, nullptr, -1, -1, true, c.bMulti,
                                       c.bRightToLeft, c.bSelectAll, c.bPassword));
        EXPECT_EQ(bRight, c.bRightToLeft);
        EXPECT_EQ(nFrom, c.nFrom);
        EXPECT_EQ(nTo, c.nTo);
        EXPECT_EQ(bMulti, c.bExpectMulti);
        EXPECT_EQ(bMasked, c.bPassword);
        EXPECT_TRUE(bFocus);
        // The width is the same in each row. A box of several lines is exactly 300 high, while a
        // password box stays below 100 even when several lines are requested.
        EXPECT_EQ(size.x, 480);
        if (c.bExpectMulti)
            EXPECT_EQ(size.y, 300);
        else
            EXPECT_LT(size.y, 100);
    }
}

TEST_F(TextInput, ThePromptIsCentredOnItsParentWhateverPositionIsGiven)
{
    NeedGui();
    wxFrame* pFrame = new wxFrame(nullptr, wxID_ANY, L"Parent", wxPoint(200, 150), wxSize(800, 600));
    pFrame->Show();
    // The frame has to be shown and placed before its screen position means anything.
    qtest::PumpEvents(50);
    wxPoint dialogCentre, parentCentre;
    wxWindow* pParent = nullptr;
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        // Both rectangles are read from the screen while the dialog is open, so the test holds
        // even if the frame was not placed where it was asked to be.
        const wxRect r = pDialog->GetScreenRect();
        dialogCentre = r.GetPosition() + wxPoint(r.width / 2, r.height / 2);
        const wxRect p = pFrame->GetScreenRect();
        parentCentre = p.GetPosition() + wxPoint(p.width / 2, p.height / 2);
        pParent = pDialog->GetParent();
        pDialog->EndModal(wxID_CANCEL);
    });
    std::wstring sResult;
    // Passes position 3, 4, far from the middle of the frame; the dialog must be centred all the
    // same.
    vkGetTextFromUser(sResult, L"m", L"c", L"", pFrame, 3, 4, false);
    EXPECT_EQ(pParent, pFrame);
    // Halving odd sizes loses up to a pixel on either side, which the tolerance of 2 allows for.
    EXPECT_NEAR(dialogCentre.x, parentCentre.x, 2);
    EXPECT_NEAR(dialogCentre.y, parentCentre.y, 2);
    // Destroys the frame at once, where Destroy would leave it until the event loop is idle and it
    // could still be there in the next test.
    delete pFrame;
}

TEST_F(TextInput, ThePromptTakesKeysTypedByTheUser)
{
    NeedGui();
    // Simulated pointer moves and keys act on the whole display, so the lock is held until the
    // test ends.
    tcDisplayInputLock input;
    bool bTyped = false, bReturnEnded = false;
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        wxTextCtrl* p = tTextBox(pDialog, ID_TEXTENTRY_TEXT);
        p->SetFocus();
        // Without a window manager keys go to the window under the pointer.
        wxUIActionSimulator sim;
        // Aims 10 pixels right of and 5 below the box's corner, so that the pointer is inside it.
        sim.MouseMove(p->GetScreenRect().GetPosition() + wxPoint(10, 5));
        qtest::PumpEvents(50);
        sim.Text("xyz");
        // The keys come back as ordinary events, so they must be pumped until the text has
        // arrived; pressing Return earlier could close the dialog on an incomplete text.
        bTyped = qtest::PumpUntil([&] { return p->GetValue() == "xyz"; });
        sim.Char(WXK_RETURN);
        bReturnEnded = qtest::PumpUntil([&] { return !pDialog->IsModal(); });
        // If Return did not end the dialog, OK does, so that the test fails on bReturnEnded and
        // does not hang.
        if (pDialog->IsModal())
            tClick(pDialog, wxID_OK);
    });
    std::wstring sResult;
    EXPECT_TRUE(vkGetTextFromUser(sResult, L"m", L"c", L""));
    EXPECT_TRUE(bTyped);
    // Return pressed the default button.
    EXPECT_TRUE(bReturnEnded);
    EXPECT_EQ(sResult, L"xyz");
}

TEST_F(TextInput, TheViewAsksForEveryValueAndTakesTheAcceptedOnes)
{
    tcViewTextInput view;
    EXPECT_EQ(view.m_sCaption, L"Enter data");
    view.m_sCaption = L"Enter Lua script content";
    view.AddValue(L"Script", L"Script", L"return 1");
    // Adds a value without a label. It must still be asked for, with an empty label, and must not
    // shift the value before it.
    view.m_asValues.push_back(L"unlabelled");

    std::vector<std::wstring> asLabelsSeen;
    std::wstring sMessageSeen, sCaptionSeen;
    bool bAccept = true;
    tPromptSetTextAnswerer([&](const std::wstring& sMessage, const std::wstring& sCaption,
                               const std::vector<std::wstring>& asLabels, std::vector<std::wstring>& asTexts) {
        sMessageSeen = sMessage;
        sCaptionSeen = sCaption;
        asLabelsSeen = asLabels;
        asTexts[0] = L"return 2";
        // The flag is captured by reference, so changing it later makes the same answerer refuse.
        return bAccept;
    });
    EXPECT_TRUE(view.DoGetData(nullptr, nullptr));
    EXPECT_EQ(view.GetValue(L"Script"), L"return 2");
    EXPECT_EQ(view.m_asValues[1], L"unlabelled");
    EXPECT_EQ(asLabelsSeen, (std::vector<std::wstring>{L"Script", L""}));
    // The view has no separate message: its caption serves as both message and title.
    EXPECT_EQ(sMessageSeen, L"Enter Lua script content");
    EXPECT_EQ(sCaptionSeen, L"Enter Lua script content");

    bAccept = false;
    EXPECT_FALSE(view.DoGetData(nullptr, nullptr));
    EXPECT_EQ(view.GetValue(L"Script"), L"return 2");
}

TEST_F(TextInput, TheViewShowsMultiLineFieldsInTheRealDialog)
{
    NeedGui();
    tcViewTextInput view;
    view.AddValue(L"Script", L"Script", L"a");
    std::wstring sTitle, sIntro;
    bool bMulti = false;
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        sTitle = pDialog->GetTitle().ToStdWstring();
        // The introduction is itself a text box and stands before the fields, so it is the first
        // one found; the field is fetched by id instead.
        auto aTexts = tFindAll<wxTextCtrl>(pDialog);
        if (!aTexts.empty())
            sIntro = aTexts[0]->GetValue().ToStdWstring();
        wxTextCtrl* p = tTextBox(pDialog, ID_TEXTINPUT_FIRSTFIELD);
        bMulti = p->IsMultiLine();
        // A line break that survives the round trip shows that the view asks for a box with
        // several lines.
        p->ChangeValue(L"b\nc");
        tClick(pDialog, wxID_OK);
    });
    EXPECT_TRUE(view.DoGetData(nullptr, nullptr));
    EXPECT_EQ(view.GetValue(L"Script"), L"b\nc");
    EXPECT_EQ(sTitle, L"Enter data");
    EXPECT_EQ(sIntro, L"Enter data");
    EXPECT_TRUE(bMulti);
}

// The dialogs of a new entry and of an ODBC data source give every label,
// check box and one-line box the room its text needs, within the screen,
// and keep it when the user makes the dialog smaller, so that nothing is
// shown cut.
TEST_F(TextInput, EveryLabelAndBoxHasTheRoomItsTextNeeds)
{
    NeedGui();
    tcControlDescCheckbox preserve(L"Preserve empty columns (if ticked, empty columns are treated as important and are "
                                   L"mapped to fields; otherwise, empty columns are removed)",
                                   true);
    // The second case keeps a pointer into this string, so the string must be complete before the
    // cases are built and must outlive them.
    std::wstring sIntro;
    for (int i = 0; i < 8; ++i)
        sIntro += L"A long introduction that the dialog shows in a box of its own, above the fields, and that is "
                  L"read by scrolling when it is longer than its box.\n";
    // The dialog is tried in two shapes: long labels without an introduction, and short labels
    // under an introduction too long for its box.
    struct tsCase
    {
        const wchar_t* sTitle;
        const wchar_t* sIntro;
        std::vector<tsTextInputField> aFields;
    };
    std::vector<tsCase> aCases;
    aCases.push_back({L"New entry",
                      nullptr,
                      {tsTextInputField(L"[Term] Enter the headword of the new entry:" + std::wstring(29, L' '), L""),
                       tsTextInputField(L"OR, you can optionally use this box instead, to create multiple new entries "
                                        L"at once (# or tab may also be used here to specify multiple columns):",
                                        L"", false, true),
                       tsTextInputField(&preserve)}});
    aCases.push_back({L"ODBC data source name",
                      sIntro.c_str(),
                      {tsTextInputField(L"ODBC data source name", L""), tsTextInputField(L"Table prefix", L"wq_")}});
    for (tsCase& c : aCases)
    {
        SCOPED_TRACE(wxString(c.sTitle).ToStdString());
        std::vector<std::string> asCut;
        tPromptSetDialogDriver([&](wxDialog* pDialog) {
            // Records a control that is smaller than its best size in a requested direction, or
            // that is not wholly inside the dialog. Problems are collected with their sizes, so
            // that one run lists each of them.
            auto fCheck = [&](const char* sWhen, wxWindow* p, bool bWidth, bool bHeight) {
                // Computed on each call, because the client area changes when the dialog is
                // resized.
                const wxRect inside(wxPoint(0, 0), pDialog->GetClientSize());
                const wxSize size = p->GetSize(), best = p->GetBestSize();
                // Goes through screen coordinates, so a control nested in another window is still
                // measured against the dialog.
                const wxRect rc(pDialog->ScreenToClient(p->GetScreenPosition()), size);
                if ((bWidth && size.x < best.x) || (bHeight && size.y < best.y) || !inside.Contains(rc))
                    asCut.push_back(std::string(sWhen) + ": " + p->GetLabel().ToStdString() + " " +
                                    std::to_string(size.x) + "x" + std::to_string(size.y) + " of " +
                                    std::to_string(best.x) + "x" + std::to_string(best.y));
            };
            auto fCheckAll = [&](const char* sWhen) {
                // The layout after opening or resizing is carried out by events, so these must run
                // before sizes are read.
                qtest::PumpEvents(200);
                for (wxStaticText* p : tFindAll<wxStaticText>(pDialog))
                    fCheck(sWhen, p, true, true);
                for (wxCheckBox* p : tFindAll<wxCheckBox>(pDialog))
                    fCheck(sWhen, p, true, true);
                // A text box scrolls sideways, so its width is not checked. Its height matters
                // only with a single line, since a multi-line box scrolls that way too.
                for (wxTextCtrl* p : tFindAll<wxTextCtrl>(pDialog))
                    fCheck(sWhen, p, false, !p->IsMultiLine());
            };
            fCheckAll("opened");
            EXPECT_TRUE(wxDisplay(0u).GetClientArea().Contains(pDialog->GetScreenRect()));
            // Pictures are saved only when the variable is set. The name joins the number of
            // problems so far and three letters of the title, for example "text_input_0New.png".
            if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
                qtest::SaveScreenshot((std::string(sDir) + "/text_input_" + std::to_string(asCut.size()) +
                                       wxString(c.sTitle).Left(3).ToStdString() + ".png").c_str());
            // Smaller than the controls need, so the second check passes only if the dialog
            // refuses to shrink that far or still gives them their room.
            pDialog->SetSize(300, 150);
            fCheckAll("made smaller");
            tClick(pDialog, wxID_CANCEL);
        });
        EXPECT_FALSE(tShowTextInputDialog(nullptr, c.aFields, c.sIntro, c.sTitle));
        // Comparing with an empty list makes a failure print the recorded problems, not just their
        // number.
        EXPECT_EQ(asCut, std::vector<std::string>());
    }
}
