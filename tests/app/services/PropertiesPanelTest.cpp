/*
 * Drives the properties panel, a table of a property set's entries, through its display rules, its
 * editors and its listeners. A test fills a property set, opens a panel on it in the fixture's
 * frame and calls EditRow, which asks for a value according to the property's type and meta-type.
 * The prompts are answered by global hooks: a text answerer, a file answerer, or a driver that
 * operates the real dialog. An accepted value goes into the set, then shows up in the row and with
 * the listeners. Because the hooks are global, TearDown takes them out again.
 */
#include "foundation/vkCredentialStore.h"
#include "foundation/vkDebug.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkProperties.h"
#include "settings/vkConfig.h"
#include "settings/vkOptions.h"
#include "services/vkPropertiesPanel.h"
#include "services/vkTextInput.h"

#include "vkDisplayInputLock.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/fileconf.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A property set that counts the changes it is told of.
class tcCountingProperties : public tcProperties
{
public:
    // Gets the index within the property set. The tests use it to tell a stored change from a
    // prompt that was merely confirmed.
    void OnPropertyValueChanged(unsigned nIndex) override { m_anChanged.push_back(nIndex); }
    std::vector<unsigned> m_anChanged;
};

// One call to the text answerer, with the texts as the panel offered them, before the answer
// replaced them.
struct tsTextAsked
{
    std::wstring sMessage, sCaption;
    std::vector<std::wstring> asTexts;
};

class PropertiesPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here leaves m_pFrame null. TearDown still runs, and deleting a null pointer does
        // nothing.
        if (!qtest::HaveGui())
            GTEST_SKIP() << "needs a display";
        m_pFrame = new wxFrame(nullptr, wxID_ANY, L"Panel host", wxDefaultPosition, wxSize(800, 400));
        // A second child keeps the frame from stretching a lone panel.
        new wxPanel(m_pFrame, wxID_ANY, wxPoint(0, 0), wxSize(1, 1));
        m_pFrame->Show();
    }
    void TearDown() override
    {
        // The hooks capture the fixture or locals of the test by reference, so they must not stay
        // installed after it.
        tPromptSetTextAnswerer(nullptr);
        tPromptSetFileAnswerer(nullptr);
        tPromptSetDialogDriver(nullptr);
        tPromptSetNoUserInteraction(false);
        // Deleted now, not at the next idle time, so that no panel outlives
        // its test.
        delete m_pFrame;
        qtest::PumpEvents(10);
    }

    CPropertiesPanel* MakePanel(tcProperties* pProperties, const std::wstring& sPrefix, const std::wstring& sTitle = L"")
    {
        // The frame is the wx parent and so owns the panel; tests need not delete it. The events
        // are pumped to let the table settle before widths and texts are read.
        auto* pPanel = new CPropertiesPanel(m_pFrame, pProperties, sPrefix, wxSize(700, 300), sTitle);
        m_pFrame->Show();
        qtest::PumpEvents(20);
        return pPanel;
    }

    // The answers a scripted text answerer gives: the typed text, or a
    // cancel when bAccept is false.
    void AnswerText(const std::wstring& sTyped, bool bAccept = true)
    {
        // Takes the typed text and the flag by value, because the answerer runs long after this
        // helper has returned.
        tPromptSetTextAnswerer([this, sTyped, bAccept](const std::wstring& sMessage, const std::wstring& sCaption,
                                                       const std::vector<std::wstring>&, std::vector<std::wstring>& asTexts) {
            // Recorded before the text is overwritten, so the entry keeps what the panel proposed.
            m_aAsked.push_back({sMessage, sCaption, asTexts});
            if (!asTexts.empty())
                asTexts[0] = sTyped;
            return bAccept;
        });
    }

    std::vector<std::wstring> Row(CPropertiesPanel* pPanel, long nRow)
    {
        std::vector<std::wstring> as;
        for (int c = 0; c < 6; ++c)
            as.push_back(pPanel->m_pList->GetItemText(nRow, c).ToStdWstring());
        return as;
    }

    std::shared_ptr<CPropertiesPanel::tfChangeListener> Listen(CPropertiesPanel* pPanel)
    {
        // The listener's list in the panel shares ownership, so it goes on hearing changes when
        // the caller ignores the returned pointer. It notes path and name, as in "/Tool/Limit".
        auto p = std::make_shared<CPropertiesPanel::tfChangeListener>(
            [this](const tcVar& var) { m_asHeard.push_back(var.GetPath() + L"/" + var.GetName()); });
        pPanel->m_aChangeListeners.push_back(p);
        return p;
    }

    wxFrame* m_pFrame = nullptr;
    std::vector<tsTextAsked> m_aAsked;
    std::vector<std::wstring> m_asHeard;
};
}

TEST(PropertiesPanelTexts, ValueDefaultAndTypeColumnsFollowTheDisplayRules)
{
    // Integers are read from the leading digits and grouped: "2500000" becomes "2,500,000", "12pt"
    // becomes 12 and "abc" becomes 0. A double keeps its text, so "1.50" doesn't lose its zero. A
    // password of any length other than zero shows as ten stars, which hides how long it is,
    // whereas an empty one stays empty.
    struct
    {
        int eType, eMeta;
        const wchar_t* sText;
        const wchar_t* sValue;
        const wchar_t* sDefault;
        const wchar_t* sTypeText;
    } const aCases[] = {
        {tTYPE_INTEGER, tMETATYPE_UNSPECIFIED, L"2500000", L"2,500,000", L"2,500,000", L"Number"},
        {tTYPE_INTEGER, tMETATYPE_UNSPECIFIED, L"-7", L"-7", L"-7", L"Number"},
        {tTYPE_INTEGER, tMETATYPE_UNSPECIFIED, L"abc", L"0", L"0", L"Number"},
        {tTYPE_INTEGER, tMETATYPE_FONTSIZE, L"12pt", L"12", L"12", L"Number (Font Size)"},
        {tTYPE_BOOL, tMETATYPE_UNSPECIFIED, L"yes", L"ON", L"ON", L"Boolean"},
        {tTYPE_BOOL, tMETATYPE_UNSPECIFIED, L"0", L"OFF", L"OFF", L"Boolean"},
        {tTYPE_STRING, tMETATYPE_LUASCRIPT, L"x = 1", L"x = 1", L"x = 1", L"String (Lua Script)"},
        {tTYPE_STRING, tMETATYPE_FOLDER, L"/tmp", L"/tmp", L"/tmp", L"String (Folder)"},
        {tTYPE_STRING, tMETATYPE_PASSWORD, L"s3cret", L"**********", L"s3cret", L"String (Password)"},
        {tTYPE_STRING, tMETATYPE_PASSWORD, L"", L"", L"", L"String (Password)"},
        {tTYPE_DOUBLE, tMETATYPE_UNSPECIFIED, L"1.50", L"1.50", L"1.50", L"Double"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sText);
        EXPECT_EQ(tPropertiesPanelValueText(c.eType, c.eMeta, c.sText), c.sValue);
        // Takes no meta-type, so the default of a password property comes back as plain text,
        // unlike its value.
        EXPECT_EQ(tPropertiesPanelDefaultText(c.eType, c.sText), c.sDefault);
        EXPECT_EQ(tPropertiesPanelTypeText(c.eType, c.eMeta), c.sTypeText);
    }
}

TEST_F(PropertiesPanel, APrefixListsOnlyItsPropertiesWithTheRestOfThePathAsCategory)
{
    tcProperties props;
    props.AddProperty(tTYPE_INTEGER, L"/Exporters/HTML", L"Width", L"2500000", L"Page width");
    props.AddProperty(tTYPE_STRING, L"/Exporters/HTML/Fonts", L"Face", L"Serif");
    // The prefix is compared as plain text and not by path segments, so this one is listed too,
    // with the left-over "X" as its category.
    props.AddProperty(tTYPE_STRING, L"/Exporters/HTMLX", L"Other", L"o");
    // Differs from the prefix in case alone and must stay out of the table.
    props.AddProperty(tTYPE_STRING, L"/exporters/HTML", L"Lower", L"l");
    props.AddProperty(tTYPE_STRING, L"/Exporters/RTF", L"Margin", L"1");
    props.AddProperty(tTYPE_STRING, L"/Exporters/HTML", L"Key", L"", L"", tMETATYPE_PASSWORD);
    // Sets the value apart from the empty default, so that the Value column shows stars while
    // Default stays empty.
    props.SetStringW(L"/Exporters/HTML", L"Key", L"s3cret");

    CPropertiesPanel* pPanel = MakePanel(&props, L"/Exporters/HTML");
    // Of the six properties four match; the lower-case one and the RTF one don't.
    ASSERT_EQ(pPanel->m_pList->GetItemCount(), 4);
    // Rows follow the order of the set, by path and then by name, and not the order of adding: Key
    // was added last and comes first.
    EXPECT_EQ(Row(pPanel, 0), (std::vector<std::wstring>{L"", L"Key", L"**********", L"", L"String (Password)", L""}));
    EXPECT_EQ(Row(pPanel, 1), (std::vector<std::wstring>{L"", L"Width", L"2,500,000", L"2,500,000", L"Number", L"Page width"}));
    EXPECT_EQ(Row(pPanel, 2), (std::vector<std::wstring>{L"/Fonts", L"Face", L"Serif", L"Serif", L"String", L""}));
    EXPECT_EQ(Row(pPanel, 3), (std::vector<std::wstring>{L"X", L"Other", L"o", L"o", L"String", L""}));
    EXPECT_GT(pPanel->m_pList->GetColumnWidth(0), 0);
    EXPECT_EQ(pPanel->m_pList->GetColumnWidth(3), 95);
    std::vector<wxString> asColumns;
    for (int c = 0; c < 6; ++c)
    {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        pPanel->m_pList->GetColumn(c, item);
        asColumns.push_back(item.GetText());
    }
    EXPECT_EQ(asColumns, (std::vector<wxString>{"Category", "Property", "Value", "Default", "Type", "Description"}));

    // Only properties at exactly the prefix: the Category column is hidden.
    CPropertiesPanel* pExact = MakePanel(&props, L"/Exporters/RTF");
    ASSERT_EQ(pExact->m_pList->GetItemCount(), 1);
    // With nothing left over after the prefix the category would be blank in each row, so the
    // column gets width 0.
    EXPECT_EQ(pExact->m_pList->GetColumnWidth(0), 0);

    // An empty prefix lists everything with the whole path as category.
    CPropertiesPanel* pAll = MakePanel(&props, L"");
    EXPECT_EQ(pAll->m_pList->GetItemCount(), 6);
    EXPECT_EQ(pAll->m_pList->GetItemText(0, 0), "/Exporters/HTML");

    // A prefix that matches nothing gives an empty table.
    EXPECT_EQ(MakePanel(&props, L"/Nowhere")->m_pList->GetItemCount(), 0);
}

TEST_F(PropertiesPanel, WithoutAPropertySetTheTableIsEmptyAndActivationDoesNothing)
{
    int nAsked = 0;
    tPromptSetTextAnswerer([&](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                               std::vector<std::wstring>&) {
        ++nAsked;
        return true;
    });
    CPropertiesPanel* pPanel = MakePanel(nullptr, L"/X", L"Heading");
    EXPECT_EQ(pPanel->m_pList->GetItemCount(), 0);
    EXPECT_EQ(pPanel->m_pList->GetColumnWidth(0), 0);
    // Built by hand, since an empty table has no row to double-click. It claims row 0, which
    // doesn't exist, and must not lead to a prompt.
    wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, ID_PROPERTIESPANEL_LIST);
    event.m_itemIndex = 0;
    event.SetEventObject(pPanel->m_pList);
    pPanel->m_pList->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(nAsked, 0);
}

TEST_F(PropertiesPanel, ThePanelHoldsItsDebugContextWhileItExists)
{
    tcProperties props;
    CPropertiesPanel* pPanel = MakePanel(&props, L"");
    EXPECT_NE(tDebugContextString().find(L"PropertiesPanel"), std::wstring::npos);
    // The context belongs to the panel's lifetime and has to vanish with it, or later messages
    // would name a panel that is gone.
    pPanel->Destroy();
    qtest::PumpEvents(20);
    EXPECT_EQ(tDebugContextString().find(L"PropertiesPanel"), std::wstring::npos);
}

TEST_F(PropertiesPanel, AnIntegerTypedWithSeparatorsIsStoredAsDigitsAndListenersHearIt)
{
    tcCountingProperties props;
    props.AddProperty(tTYPE_INTEGER, L"/Tool", L"Limit", L"10", L"Largest count");
    CPropertiesPanel* pPanel = MakePanel(&props, L"/Tool");
    Listen(pPanel);
    pPanel->m_aChangeListeners.push_back(nullptr);  // an empty entry is skipped
    Listen(pPanel);
    // Comma, blank, tab and line ends are dropped before storing, which leaves "2500000".
    AnswerText(L"2,500 000\t\r\n");
    pPanel->EditRow(0);
    ASSERT_EQ(m_aAsked.size(), 1u);
    // The name stands in brackets and the description follows on a second line; without a
    // description there is no second line.
    EXPECT_EQ(m_aAsked[0].sMessage, L"Enter new value (Limit)\nLargest count");
    EXPECT_EQ(m_aAsked[0].sCaption, L"Enter new value");
    // The prompt offers the stored digits, not the grouped text of the table.
    EXPECT_EQ(m_aAsked[0].asTexts, (std::vector<std::wstring>{L"10"}));
    EXPECT_EQ(props.GetPropertyValue(0), L"2500000");
    EXPECT_EQ(props.m_anChanged, (std::vector<unsigned>{0}));
    // Two entries, one from each listener, show that the empty slot between them didn't stop the
    // round.
    EXPECT_EQ(m_asHeard, (std::vector<std::wstring>{L"/Tool/Limit", L"/Tool/Limit"}));
    EXPECT_EQ(pPanel->m_pList->GetItemText(0, 2), "2,500,000");

    // A confirmed prompt tells the listeners even when nothing changed.
    AnswerText(L"2500000");
    pPanel->EditRow(0);
    // The set was given the value it already had and reports no change, so its count stays at 1,
    // while both listeners are told again and reach 4.
    EXPECT_EQ(props.m_anChanged.size(), 1u);
    EXPECT_EQ(m_asHeard.size(), 4u);

    // Cancel leaves the set, the listeners and the row alone.
    AnswerText(L"99", false);
    pPanel->EditRow(0);
    EXPECT_EQ(props.GetPropertyValue(0), L"2500000");
    EXPECT_EQ(m_asHeard.size(), 4u);
    EXPECT_EQ(pPanel->m_pList->GetItemText(0, 2), "2,500,000");
}

TEST_F(PropertiesPanel, StringsAreEditedOnSeveralLinesAndNumbersOnOne)
{
    tcProperties props;
    props.AddProperty(tTYPE_STRING, L"/T", L"Text", L"abc");
    props.AddProperty(tTYPE_DOUBLE, L"/T", L"Zoom", L"1.5");
    struct
    {
        long nRow;
        bool bMulti;
        std::wstring sSelected;
    } const aCases[] = {{0, true, L"abc"}, {1, false, L"1.5"}};
    CPropertiesPanel* pPanel = MakePanel(&props, L"/T");
    for (const auto& c : aCases)
    {
        // Starts as the opposite of what is expected, so a driver that is never called fails the
        // check.
        bool bMulti = !c.bMulti;
        wxString sSelected;
        wxWindow* pParent = nullptr;
        tPromptSetDialogDriver([&](wxDialog* pDialog) {
            auto* p = dynamic_cast<wxTextCtrl*>(pDialog->FindWindow(ID_TEXTENTRY_TEXT));
            bMulti = p->IsMultiLine();
            // The whole text is expected to be selected, so that typing replaces the old value.
            sSelected = p->GetStringSelection();
            pParent = pDialog->GetParent();
            // Cancelling keeps the property as it was; this test is about the dialog's make-up
            // alone.
            pDialog->EndModal(wxID_CANCEL);
        });
        pPanel->EditRow(c.nRow);
        EXPECT_EQ(bMulti, c.bMulti);
        EXPECT_EQ(sSelected, c.sSelected);
        EXPECT_EQ(pParent, pPanel);
    }
}

TEST_F(PropertiesPanel, APasswordIsAskedForInAnEmptyMaskedBoxAndNeverShown)
{
    tcProperties props;
    props.AddProperty(tTYPE_STRING, L"/Net", L"ProxyPassword", L"", L"", tMETATYPE_PASSWORD);
    props.SetStringW(L"/Net", L"ProxyPassword", L"old-secret");
    CPropertiesPanel* pPanel = MakePanel(&props, L"/Net");
    EXPECT_EQ(pPanel->m_pList->GetItemText(0, 2), "**********");

    // Set to the wrong answers beforehand, so the checks hold just when the driver has looked at a
    // real dialog.
    bool bMasked = false, bMulti = true;
    wxString sShown = "not asked";
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        auto* p = dynamic_cast<wxTextCtrl*>(pDialog->FindWindow(ID_TEXTENTRY_TEXT));
        bMasked = p->HasFlag(wxTE_PASSWORD);
        bMulti = p->IsMultiLine();
        sShown = p->GetValue();
        // ChangeValue sends no text event, so the dialog has to read the box when OK is pressed.
        p->ChangeValue(L"new-secret");
        // EndModal would skip the dialog's own handling of OK, so the button's event is sent
        // instead.
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        click.SetEventObject(pDialog->FindWindow(wxID_OK));
        pDialog->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(click);
    });
    pPanel->EditRow(0);
    EXPECT_TRUE(bMasked);
    EXPECT_FALSE(bMulti);
    // The old secret must not be put into the box, not even masked.
    EXPECT_EQ(sShown, "");
    EXPECT_EQ(props.GetPropertyValue(0), L"new-secret");
    EXPECT_EQ(pPanel->m_pList->GetItemText(0, 2), "**********");
}

TEST_F(PropertiesPanel, ABooleanIsEditedWithACheckBoxAndStoredOnlyWhenTheTickChanged)
{
    tcCountingProperties props;
    // This one becomes row 1: the empty path of Bare sorts before "/View", although Bare is added
    // second.
    props.AddProperty(tTYPE_BOOL, L"/View", L"Wrap", L"yes", L"Wrap long lines");
    props.AddProperty(tTYPE_BOOL, L"", L"Bare", L"0", L"", tMETATYPE_FOLDER);
    CPropertiesPanel* pPanel = MakePanel(&props, L"");
    Listen(pPanel);
    EXPECT_EQ(pPanel->m_pList->GetItemText(1, 2), "ON");

    // The real dialog, accepted without changing the tick.
    std::wstring sIntro, sTitle, sLabel;
    bool bTicked = false;
    bool bToggle = false;
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        sTitle = pDialog->GetTitle().ToStdWstring();
        for (wxWindow* p : pDialog->GetChildren())
        {
            if (auto* pText = dynamic_cast<wxTextCtrl*>(p))
                sIntro = pText->GetValue().ToStdWstring();
            if (auto* pCheck = dynamic_cast<wxCheckBox*>(p))
            {
                sLabel = pCheck->GetLabel().ToStdWstring();
                bTicked = pCheck->GetValue();
                // Off in the first round and switched on later, so one driver serves both the
                // unchanged and the changed tick.
                if (bToggle)
                {
                    pCheck->SetValue(!pCheck->GetValue());
                    // SetValue raises no event in wxWidgets, so the click on the box has to be
                    // reported by hand.
                    wxCommandEvent event(wxEVT_CHECKBOX, pCheck->GetId());
                    event.SetEventObject(pCheck);
                    pCheck->GetEventHandler()->ProcessEvent(event);
                }
            }
        }
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        click.SetEventObject(pDialog->FindWindow(wxID_OK));
        pDialog->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(click);
    });
    pPanel->EditRow(1);
    EXPECT_EQ(sTitle, L"Modify value");
    EXPECT_EQ(sIntro, L"Modify value: /View/Wrap\nWrap long lines");
    EXPECT_EQ(sLabel, L"/View/Wrap");
    EXPECT_TRUE(bTicked);
    // Unlike a confirmed text prompt, a check box accepted without a change neither stores nor
    // tells the listeners.
    EXPECT_TRUE(props.m_anChanged.empty());
    EXPECT_TRUE(m_asHeard.empty());

    bToggle = true;
    pPanel->EditRow(1);
    // A default of "yes" that is ticked off is stored as "0", the plain form of a Boolean.
    EXPECT_EQ(props.GetPropertyValue(1), L"0");
    EXPECT_EQ(m_asHeard, (std::vector<std::wstring>{L"/View/Wrap"}));
    EXPECT_EQ(pPanel->m_pList->GetItemText(1, 2), "OFF");

    // A Boolean with the folder meta-type still gets the check box, named
    // without a path.
    int nFolderAsked = 0;
    // Counts calls to the folder chooser, which must not appear: the Boolean type decides the
    // editor before the meta-type does.
    tPromptSetFileAnswerer([&](const tsPromptFileRequest&, std::vector<std::wstring>&) {
        ++nFolderAsked;
        return false;
    });
    sLabel.clear();
    pPanel->EditRow(0);
    EXPECT_EQ(sLabel, L"Bare");
    EXPECT_EQ(nFolderAsked, 0);
    // bToggle is still set, so this round ticked the box and turned "0" into "1".
    EXPECT_EQ(props.GetPropertyValue(0), L"1");
}

TEST_F(PropertiesPanel, AFolderIsChosenInTheFolderChooserAndMustExist)
{
    tcProperties props;
    props.AddProperty(tTYPE_STRING, L"/Paths", L"Backups", L"/start/here", L"", tMETATYPE_FOLDER);
    CPropertiesPanel* pPanel = MakePanel(&props, L"/Paths");
    Listen(pPanel);
    int nTextAsked = 0;
    // Present to prove that a folder property isn't offered as text as well; the count must stay
    // 0.
    tPromptSetTextAnswerer([&](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                               std::vector<std::wstring>&) {
        ++nTextAsked;
        return true;
    });
    const std::string sExisting = qtest::MakeTempDir("chosen");
    std::vector<tsPromptFileRequest> aRequests;
    std::wstring sAnswer;
    bool bAccept = true;
    // Reads sAnswer and bAccept by reference, so the loop can change the reply without installing
    // a new answerer.
    tPromptSetFileAnswerer([&](const tsPromptFileRequest& r, std::vector<std::wstring>& aPaths) {
        aRequests.push_back(r);
        aPaths = {sAnswer};
        return bAccept;
    });
    // An accepted folder that doesn't exist and an existing one that was cancelled both leave
    // "/start/here" in place and the listener silent. nHeard is a running total over the cases,
    // hence 1 and then 2.
    struct
    {
        std::wstring sAnswer;
        bool bAccept;
        std::wstring sStored;
        size_t nHeard;
    } const aCases[] = {
        {wxString(sExisting + "/missing").ToStdWstring(), true, L"/start/here", 0},
        {wxString(sExisting).ToStdWstring(), false, L"/start/here", 0},
        {wxString(sExisting).ToStdWstring(), true, wxString(sExisting).ToStdWstring(), 1},
        // The same folder again is stored and heard again.
        {wxString(sExisting).ToStdWstring(), true, wxString(sExisting).ToStdWstring(), 2},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(wxString(c.sAnswer).ToStdString());
        sAnswer = c.sAnswer;
        bAccept = c.bAccept;
        pPanel->EditRow(0);
        EXPECT_EQ(props.GetPropertyValue(0), c.sStored);
        EXPECT_EQ(m_asHeard.size(), c.nHeard);
        EXPECT_EQ(pPanel->m_pList->GetItemText(0, 2).ToStdWstring(), c.sStored);
    }
    // Each case opened the chooser once; a missing folder isn't asked for again on the spot.
    ASSERT_EQ(aRequests.size(), 4u);
    EXPECT_EQ(aRequests[0].eKind, tePromptFileKind::Folder);
    EXPECT_EQ(aRequests[0].sTitle, L"Choose folder");
    // The chooser starts in the folder stored at that moment, which for the first request is the
    // initial value.
    EXPECT_EQ(aRequests[0].sDefaultFolder, L"/start/here");
    EXPECT_EQ(nTextAsked, 0);
}

TEST_F(PropertiesPanel, TheValueColumnIsCappedByThePanelWidth)
{
    tcProperties props;
    // Far wider than either cap, so the width measured below is the cap and not that of the text.
    props.AddProperty(tTYPE_STRING, L"/W", L"Long", wxString(L'x', 400));
    props.AddProperty(tTYPE_STRING, L"/W", L"Short", L"a");
    // A panel 160 wide allows the Value column 50, one 800 wide allows it 200.
    struct
    {
        int nWidth;
        int nValueWidth;
    } const aCases[] = {{160, 50}, {800, 200}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.nWidth);
        CPropertiesPanel* pPanel = new CPropertiesPanel(m_pFrame, &props, L"/W");
        // Resized after construction, so the cap has to be worked out from the new width and not
        // from the one the panel was born with.
        pPanel->SetSize(c.nWidth, 200);
        qtest::PumpEvents(20);
        EXPECT_EQ(pPanel->GetClientSize().x, c.nWidth);
        EXPECT_EQ(pPanel->m_pList->GetColumnWidth(2), c.nValueWidth);
        pPanel->Destroy();
    }

    // A short value keeps its own width.
    tcProperties shortProps;
    // In a set of its own, because the long value would otherwise set the width of the shared
    // column.
    shortProps.AddProperty(tTYPE_STRING, L"/W", L"Short", L"a");
    CPropertiesPanel* pPanel = new CPropertiesPanel(m_pFrame, &shortProps, L"/W");
    pPanel->SetSize(800, 200);
    qtest::PumpEvents(20);
    EXPECT_LT(pPanel->m_pList->GetColumnWidth(2), 200);
    EXPECT_GT(pPanel->m_pList->GetColumnWidth(2), 0);
}

TEST_F(PropertiesPanel, EnterOnASelectedRowOpensItsEditor)
{
    // Held to the end of the test, since the pointer and the keyboard are shared by the whole
    // display.
    tcDisplayInputLock input;
    tcProperties props;
    props.AddProperty(tTYPE_STRING, L"/K", L"First", L"1");
    props.AddProperty(tTYPE_STRING, L"/K", L"Second", L"2");
    CPropertiesPanel* pPanel = MakePanel(&props, L"/K");
    AnswerText(L"typed");
    m_pFrame->Raise();
    pPanel->m_pList->SetFocus();
    // Selects the second row, so that the prompt shows whether Enter edits the selected row or
    // just the first.
    pPanel->m_pList->SetItemState(1, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                  wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    qtest::PumpEvents(50);
    // Without a window manager keys go to the window under the pointer.
    wxUIActionSimulator sim;
    sim.MouseMove(pPanel->m_pList->GetScreenRect().GetPosition() + wxPoint(20, 40));
    qtest::PumpEvents(50);
    sim.Char(WXK_RETURN);
    // The simulated key arrives through the event loop, so the prompt is waited for instead of
    // being expected at once.
    qtest::PumpUntil([&] { return !m_aAsked.empty(); });
    ASSERT_EQ(m_aAsked.size(), 1u);
    EXPECT_EQ(m_aAsked[0].sMessage, L"Enter new value (Second)");
    EXPECT_EQ(props.GetPropertyValue(1), L"typed");
    EXPECT_EQ(pPanel->m_pList->GetItemText(1, 2), "typed");
}

TEST_F(PropertiesPanel, OnTheOptionSetAPasswordGoesToTheCredentialStoreAndANumberToTheFile)
{
    if (g_sAppName.empty())
        g_sAppName = L"wqTerm";
    // Keeps the secret in memory, so the test doesn't write to the credential store of the account
    // it runs under.
    tCredentialStoreUse(teCredentialBackend::CREDENTIALS_MEMORY);
    const std::string sFile = qtest::MakeTempDir("panel-settings") + "/wqTerm.conf";
    // Has to exist before the options are created and edited, as the changed number is expected to
    // end up in this file.
    tCreateSettingsFile(wxString::FromUTF8(sFile));
    {
        tcOptions options;
        options.AddProperty(tTYPE_STRING, L"/Network", L"ProxyPassword", L"", L"Password of the proxy", tMETATYPE_PASSWORD);
        options.AddProperty(tTYPE_INTEGER, L"/Network", L"Port", L"80");
        std::vector<std::wstring> asHandled;
        // The returned subscription is kept in a variable for the length of the block, while the
        // edits below are made.
        auto pHandler = options.SubscribeChangeHandler(
            [&](const tcProperty& p, const wchar_t*) { asHandled.push_back(p.GetVar().GetName()); });
        CPropertiesPanel* pPanel = MakePanel(&options, L"/Network");
        ASSERT_EQ(pPanel->m_pList->GetItemCount(), 2);
        // Rows follow the set's order: Port, then ProxyPassword.
        AnswerText(L"8,080");
        pPanel->EditRow(0);
        AnswerText(L"pa55word");
        pPanel->EditRow(1);
        // The second prompt is the password's and starts empty, as on a plain property set.
        EXPECT_EQ(m_aAsked.at(1).asTexts, (std::vector<std::wstring>{L""}));
        EXPECT_EQ(asHandled, (std::vector<std::wstring>{L"Port", L"ProxyPassword"}));
        EXPECT_EQ(pPanel->m_pList->GetItemText(1, 2), "**********");
        // The configuration holds writes back until it is flushed; reading the file earlier could
        // miss the port.
        g_pConfig->Flush();
        const std::string sBytes = qtest::ReadFile(sFile);
        EXPECT_NE(sBytes.find("Port=8080"), std::string::npos) << sBytes;
        // The file must carry the number in digits but no trace of the password, which is then
        // looked up in the credential store.
        EXPECT_EQ(sBytes.find("pa55word"), std::string::npos) << sBytes;
        std::wstring sSecret;
        EXPECT_TRUE(tCredentialStoreGet(L"/Network", L"ProxyPassword", sSecret));
        EXPECT_EQ(sSecret, L"pa55word");
        // The panel points at the options, a local of this block, so it goes first.
        pPanel->Destroy();
    }
    tDeleteSettingsFile();
    // The memory backend is shared by the process, so the entry is taken out again for the tests
    // that follow.
    tCredentialStoreRemove(L"/Network", L"ProxyPassword");
}
