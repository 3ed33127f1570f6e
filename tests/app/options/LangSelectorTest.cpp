// The language selector and the language chooser panel under the display,
// over a small registry written by the test: lists driven by choice events,
// the tags they build, the change events they fire, and typing into the
// chooser with real key presses. States are read back from the controls.
#include "vkDisplayInputLock.h"
#include "vkEnglishCatalogue.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include "foundation/vkUtils.h"
#include "languages/vkLanguageDatabase.h"
#include "model/vkEvent.h"
#include "options/FrmLangSelector.h"
#include "options/vkPanelLangSelector.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// German has two variants and a suppressed Latin script, Slovenian one
// variant, English none; Moldavian, Klingon and Burma are deprecated (the
// registry keeps no deprecation of scripts and variants); "Default Language" is a grandfathered tag whose name sorts
// between Arabic and English.
std::string tSelectorRegistry()
{
    std::string s = "File-Date: 2024-01-01\n%%\n";
    // Adds the date line and the separator to each record, so every body passed in has to end with
    // a line break.
    auto fRecord = [&](const std::string& sBody) { s += sBody + "Added: 2005-10-16\n%%\n"; };
    fRecord("Type: language\nSubtag: de\nDescription: German\nSuppress-Script: Latn\n");
    fRecord("Type: language\nSubtag: en\nDescription: English\nSuppress-Script: Latn\n");
    fRecord("Type: language\nSubtag: sl\nDescription: Slovenian\nSuppress-Script: Latn\n");
    // Serbian has no Suppress-Script, so choosing it leaves the script list at its prompt, unlike
    // German or English.
    fRecord("Type: language\nSubtag: sr\nDescription: Serbian\n");
    fRecord("Type: language\nSubtag: ar\nDescription: Arabic\nSuppress-Script: Arab\n");
    fRecord("Type: language\nSubtag: mo\nDescription: Moldavian\nDeprecated: 2008-11-22\n");
    // Fills the registry with 250 languages, more than the 200 rows the chooser lists at once. The
    // two letters count in base 26: i = 2 gives qac, "Testlang 002", and i = 27 gives qbb,
    // "Testlang 027".
    for (int i = 0; i < 250; ++i)
    {
        char sRecord[128];
        std::snprintf(sRecord, sizeof sRecord, "Type: language\nSubtag: q%c%c\nDescription: Testlang %03d\n",
                      'a' + i / 26 % 26, 'a' + i % 26, i);
        fRecord(sRecord);
    }
    fRecord("Type: script\nSubtag: Latn\nDescription: Latin\n");
    fRecord("Type: script\nSubtag: Cyrl\nDescription: Cyrillic\n");
    fRecord("Type: script\nSubtag: Arab\nDescription: Arabic\n");
    fRecord("Type: region\nSubtag: DE\nDescription: Germany\n");
    fRecord("Type: region\nSubtag: AT\nDescription: Austria\n");
    fRecord("Type: region\nSubtag: BU\nDescription: Burma\nDeprecated: 1989-12-05\n");
    // The prefix ties a variant to its language. German gets two, enough for a variant list; the
    // single one of Slovenian brings up no list.
    fRecord("Type: variant\nSubtag: 1901\nDescription: Traditional German orthography\nPrefix: de\n");
    fRecord("Type: variant\nSubtag: 1996\nDescription: German orthography of 1996\nPrefix: de\n");
    fRecord("Type: variant\nSubtag: rozaj\nDescription: Resian\nPrefix: sl\n");
    fRecord("Type: grandfathered\nTag: i-default\nDescription: Default Language\n");
    fRecord("Type: grandfathered\nTag: i-klingon\nDescription: Klingon\nDeprecated: 2004-02-24\n");
    return s;
}

// Globals, because the handler is a plain function. The address of the counter also identifies the
// handler when it is added and removed.
int g_nSelectorEvents = 0;
void* g_pLastSelector = nullptr;
// The last argument is the selector that fired; it is kept so that a test can compare it with the
// one it used.
void tCountSelectorEvent(tcEvent*, void*, void*, void* p2)
{
    ++g_nSelectorEvents;
    g_pLastSelector = p2;
}

// A null list gives an empty result, since the loop condition tests the pointer first.
std::vector<std::wstring> tItems(CWQLangList* p)
{
    std::vector<std::wstring> a;
    for (unsigned i = 0; p && i < p->GetCount(); ++i)
        a.push_back(p->GetString(i).ToStdWstring());
    return a;
}

// Chooses the item as the user would: the selection, then the choice event
// posted to the list.
void tChoose(CWQLangList* pList, const wxString& sItem)
{
    // Setting the selection from code sends no event, which is why one is built and posted below.
    // A failed assertion only leaves this helper; the calling test goes on.
    ASSERT_TRUE(pList->SetStringSelection(sItem)) << sItem;
    wxCommandEvent event(wxEVT_COMBOBOX, pList->GetId());
    event.SetEventObject(pList);
    event.SetInt(pList->GetSelection());
    event.SetString(sItem);
    // Posting queues a copy of the event and the next line delivers it, so callers can check the
    // effects as soon as tChoose returns.
    wxPostEvent(pList->GetEventHandler(), event);
    wxTheApp->ProcessPendingEvents();
}

void tShot(const char* sName)
{
    // Without the environment variable no picture is taken, and the tests run the same either way.
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/" + sName + ".png").c_str());
}

// Gives each test a small language database, a counter on the global change event and an empty
// frame. The database has to exist before a selector is built and to outlive it, which fixes the
// order in SetUp and TearDown.
class LangSelector : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Returns before anything is set up. m_pFrame stays null, and TearDown and the derived
        // fixtures take that as the sign that there is nothing to do.
        if (!qtest::HaveGui())
            GTEST_SKIP() << "needs a display";
        qtest::LoadEnglishCatalogueOnce();
        const std::string sDir = qtest::MakeTempDir("selector-registry");
        // All three files must be in place before the database is initialised from this directory.
        // The "ar" entry is what later makes the chooser describe Arabic as right-to-left.
        qtest::WriteFile(sDir + "/language-subtag-registry.txt", tSelectorRegistry());
        qtest::WriteFile(sDir + "/LanguageAliases.txt", "");
        qtest::WriteFile(sDir + "/RightToLeft.txt", "ar\n");
        tInitLanguageDatabase(tFromUTF8(sDir));
        Evt_LangSelector_Changed.AddHandler(&g_nSelectorEvents, &tCountSelectorEvent);
        // The counter is global and may hold events of an earlier test, so it is cleared before
        // each one.
        g_nSelectorEvents = 0;
        g_pLastSelector = nullptr;
        m_pFrame = new wxFrame(nullptr, wxID_ANY, L"languages", wxPoint(0, 0), wxSize(640, 400));
    }
    void TearDown() override
    {
        if (!m_pFrame)
            return;
        // The windows go first, with the idle pass to really delete them, then the handler and
        // last the database, so that no selector outlives the names it shows.
        m_pFrame->Destroy();
        wxTheApp->ProcessIdle();
        Evt_LangSelector_Changed.RemoveHandler(&g_nSelectorEvents);
        tDoneLanguageDatabase();
    }
    CWQLangSelector* NewSelector(bool bEnableNotHide, const std::wstring& sInitial = std::wstring())
    {
        // With bEnableNotHide true, lists that don't apply are disabled; with false they are
        // hidden. An sInitial name is selected during construction.
        auto* p = new CWQLangSelector(m_pFrame, wxID_ANY, sInitial, bEnableNotHide);
        // The frame owns its sizer, and setting a new one deletes the old, so this can be called
        // again for the same frame.
        m_pFrame->SetSizer(new wxBoxSizer(wxVERTICAL));
        m_pFrame->GetSizer()->Add(p, 0, wxEXPAND);
        m_pFrame->Layout();
        m_pFrame->Show();
        qtest::PumpEvents(30);
        return p;
    }

    wxFrame* m_pFrame = nullptr;
};
}

TEST_F(LangSelector, ListsHoldPromptsThenTheNamesThatAreNotDeprecated)
{
    CWQLangSelector* p = NewSelector(true);
    const std::vector<std::wstring> asLanguages = tItems(p->m_pLanguage);
    // Guards the range below, which would run past the end of a shorter list.
    ASSERT_GE(asLanguages.size(), 7u);
    const std::vector<std::wstring> asFirst(asLanguages.begin(), asLanguages.begin() + 7);
    EXPECT_EQ(asFirst, (std::vector<std::wstring>{L"(Language)", L"Arabic", L"Default Language", L"English",
                                                 L"German", L"Serbian", L"Slovenian"}));
    // The prompt and six names come first, followed by the 250 Testlang entries, which sort after
    // Slovenian.
    EXPECT_EQ(asLanguages.size(), 7u + 250u) << "Moldavian and Klingon are deprecated";
    EXPECT_EQ(tItems(p->m_pScript), (std::vector<std::wstring>{L"(Script)", L"Arabic", L"Cyrillic", L"Latin"}));
    EXPECT_EQ(tItems(p->m_pRegion), (std::vector<std::wstring>{L"(Region)", L"Austria", L"Germany"}));
    // While no language has variants to offer, the list doesn't exist at all; the pointer is null
    // rather than the list empty.
    EXPECT_EQ(p->m_pVariant, nullptr);
    EXPECT_EQ(p->GetSelectedLanguageCode(), L"");
    EXPECT_EQ(p->GetLanguageName(), L"");
    EXPECT_FALSE(p->m_pScript->IsEnabled());
    EXPECT_FALSE(p->m_pRegion->IsEnabled());
    EXPECT_EQ(p->m_pLanguage->GetSize().GetWidth() >= 94, true);
    EXPECT_EQ(g_nSelectorEvents, 0) << "building fires nothing";
    tShot("langselector");
}

TEST_F(LangSelector, ChoicesBuildTheTagTheRegistryGives)
{
    struct
    {
        const wchar_t* sLanguage;
        const wchar_t* sScript;  // null: leave what the language chose
        const wchar_t* sRegion;
        const wchar_t* sVariant;
        // Comes from the Suppress-Script of the language. A suppressed script is selected but left
        // out of the tag: German with Latin gives "de", and only Cyrillic shows up, as in
        // "de-Cyrl-AT".
        const wchar_t* sExpectedScript;  // what the language chose
        // False for the prompt and for a grandfathered tag such as i-default, which is complete in
        // itself and takes no script or region.
        bool bApplies;
        // Three for German: the prompt and its two variants.
        unsigned nVariantItems;  // 0: no variant list
        const wchar_t* sCode;
    } aCases[] = {
        {L"German", nullptr, nullptr, nullptr, L"Latin", true, 3, L"de"},
        {L"German", nullptr, L"Germany", nullptr, L"Latin", true, 3, L"de-DE"},
        {L"German", L"Cyrillic", L"Austria", nullptr, L"Latin", true, 3, L"de-Cyrl-AT"},
        {L"German", nullptr, nullptr, L"Traditional German orthography", L"Latin", true, 3, L"de-1901"},
        {L"Slovenian", nullptr, nullptr, nullptr, L"Latin", true, 0, L"sl"},
        {L"English", nullptr, L"Germany", nullptr, L"Latin", true, 0, L"en-DE"},
        {L"Serbian", nullptr, nullptr, nullptr, L"(Script)", true, 0, L"sr"},
        {L"Serbian", L"Cyrillic", nullptr, nullptr, L"(Script)", true, 0, L"sr-Cyrl"},
        {L"Default Language", nullptr, nullptr, nullptr, L"(Script)", false, 0, L"i-default"},
        {L"(Language)", nullptr, nullptr, nullptr, L"(Script)", false, 0, L""},
    };
    CWQLangSelector* p = NewSelector(true);
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.sCode);
        // The prompt first: it resets script and region, which another
        // language would keep.
        tChoose(p->m_pLanguage, L"(Language)");
        // Has to come before the other choices: it sets the script, enables the script and region
        // lists and creates or removes the variant list.
        tChoose(p->m_pLanguage, c.sLanguage);
        EXPECT_EQ(p->m_pScript->GetStringSelection(), c.sExpectedScript);
        if (c.sScript)
            tChoose(p->m_pScript, c.sScript);
        if (c.sRegion)
            tChoose(p->m_pRegion, c.sRegion);
        EXPECT_EQ(p->m_pScript->IsEnabled(), c.bApplies);
        EXPECT_EQ(p->m_pRegion->IsEnabled(), c.bApplies);
        // Asserted rather than expected, because the variant list is used below only if it exists.
        ASSERT_EQ(p->m_pVariant != nullptr, c.nVariantItems != 0);
        if (p->m_pVariant)
        {
            EXPECT_EQ(p->m_pVariant->GetCount(), c.nVariantItems);
            EXPECT_EQ(p->m_pVariant->GetSelection(), 0);
            if (c.sVariant)
                tChoose(p->m_pVariant, c.sVariant);
        }
        EXPECT_EQ(p->GetSelectedLanguageCode(), c.sCode);
        // With the prompt selected the name is empty; the prompt's own text is never given as a
        // language.
        EXPECT_EQ(p->GetLanguageName(), std::wstring(c.sCode).empty() ? L"" : c.sLanguage);
    }
}

TEST_F(LangSelector, ScriptAndRegionFireTheChangeEventAndTheVariantAloneDoesNot)
{
    CWQLangSelector* p = NewSelector(true);
    struct
    {
        // A pointer to member, not to a list: m_pVariant is null until German is chosen, so the
        // list has to be looked up at each step and not when the table is built.
        CWQLangList* CWQLangSelector::*pList;
        const wchar_t* sItem;
        // The variant step expects 0, so whoever needs the current tag can't rely on this event
        // after a variant choice.
        int nEvents;
    } aSteps[] = {
        {&CWQLangSelector::m_pLanguage, L"German", 1},
        {&CWQLangSelector::m_pScript, L"Cyrillic", 1},
        {&CWQLangSelector::m_pRegion, L"Austria", 1},
        {&CWQLangSelector::m_pVariant, L"German orthography of 1996", 0},
        {&CWQLangSelector::m_pLanguage, L"(Language)", 1},
    };
    for (const auto& step : aSteps)
    {
        g_nSelectorEvents = 0;
        g_pLastSelector = nullptr;
        tChoose(p->*step.pList, step.sItem);
        EXPECT_EQ(g_nSelectorEvents, step.nEvents) << step.sItem;
        if (step.nEvents)
        {
            EXPECT_EQ(g_pLastSelector, p);
        }
    }
    g_nSelectorEvents = 0;
    // Clearing fires one event even though the step before had already gone back to the prompt.
    p->ClearLanguageSelection();
    EXPECT_EQ(g_nSelectorEvents, 1);
    EXPECT_EQ(p->m_pVariant, nullptr);
}

TEST_F(LangSelector, ListsThatDoNotApplyAreHiddenOrDisabledAsAsked)
{
    for (const bool bEnableNotHide : {true, false})
    {
        SCOPED_TRACE(bEnableNotHide ? "disable" : "hide");
        // The same frame serves both passes; only the selector is made anew, this time with a
        // language to start from.
        CWQLangSelector* p = NewSelector(bEnableNotHide, L"German");
        // The initial name is chosen without an event.
        EXPECT_EQ(g_nSelectorEvents, 0);
        EXPECT_EQ(p->GetSelectedLanguageCode(), L"de");
        ASSERT_NE(p->m_pVariant, nullptr);
        tChoose(p->m_pLanguage, L"Default Language");
        EXPECT_EQ(p->m_pScript->IsShown(), bEnableNotHide);
        EXPECT_EQ(p->m_pRegion->IsShown(), bEnableNotHide);
        // In hide mode the list keeps its enabled state, so IsShown and IsEnabled are always
        // opposite here.
        EXPECT_EQ(p->m_pScript->IsEnabled(), !bEnableNotHide);
        EXPECT_EQ(p->m_pVariant, nullptr);
        tChoose(p->m_pLanguage, L"German");
        EXPECT_TRUE(p->m_pScript->IsShown());
        EXPECT_TRUE(p->m_pScript->IsEnabled());
        // The list was removed with the change to Default Language, so this one is newly created
        // and any pointer kept from before would be stale.
        ASSERT_NE(p->m_pVariant, nullptr);
        EXPECT_TRUE(p->m_pVariant->IsShown());
        EXPECT_GT(p->m_pVariant->GetPosition().x, p->m_pRegion->GetPosition().x) << "the variant list joins the row";
        // The sizer goes before the selector it holds, so the frame isn't left laying out a
        // destroyed window. The next pass sets a new one.
        m_pFrame->SetSizer(nullptr);
        p->Destroy();
        // The choices above raised the counter, and the next pass begins by checking that it is 0.
        g_nSelectorEvents = 0;
    }
}

namespace
{
// Puts the chooser panel into the frame of the base fixture and adds real typing. The event
// counter, the small registry and the clean-up are inherited.
class LangChooser : public LangSelector
{
protected:
    void SetUp() override
    {
        // If the base skipped, its frame is null and there is nothing to put a panel in.
        LangSelector::SetUp();
        if (!m_pFrame)
            return;
        m_pPanel = new CPanelLangSelector(m_pFrame);
        m_pFrame->SetSizer(new wxBoxSizer(wxVERTICAL));
        m_pFrame->GetSizer()->Add(m_pPanel, 1, wxEXPAND);
        m_pFrame->Layout();
        m_pFrame->Show();
        m_pFrame->Raise();
        qtest::PumpEvents(50);
    }
    // Types into the name field with real keys; true once the field holds
    // the whole text. A key lost on a busy display is typed again.
    bool Type(const std::string& sText, const std::wstring& sExpected)
    {
        // An attempt that fails to get the focus counts as one of the three, so a display that
        // never grants it ends in false and not in an endless loop.
        for (int nTry = 0; nTry < 3; ++nTry)
        {
            m_pPanel->m_pName->SetFocus();
            m_Sim.MouseMove(m_pPanel->m_pName->GetScreenRect().GetPosition() + wxPoint(10, 5));
            qtest::PumpEvents(30);
            // Typing without the focus would send the letters to another window.
            if (wxWindow::FindFocus() != m_pPanel->m_pName)
                continue;
            // Kept because a failed attempt may leave part of the text behind. Putting it back
            // with ChangeValue sends no text event.
            const std::wstring sBefore = m_pPanel->m_pName->GetValue().ToStdWstring();
            m_Sim.Text(sText.c_str());
            // Compares the whole text, so sExpected must include whatever stood in the field
            // before typing.
            if (qtest::PumpUntil([&] { return m_pPanel->m_pName->GetValue().ToStdWstring() == sExpected; }, 3000))
                return true;
            // Start again from where this attempt began.
            m_pPanel->m_pName->ChangeValue(sBefore);
        }
        return false;
    }
    std::vector<std::wstring> Rows()
    {
        std::vector<std::wstring> a;
        for (long i = 0; i < m_pPanel->m_pList->GetItemCount(); ++i)
            a.push_back(m_pPanel->m_pList->GetItemText(i).ToStdWstring());
        return a;
    }
    std::wstring Info() { return m_pPanel->m_pInfo->GetLabel().ToStdWstring(); }

    CPanelLangSelector* m_pPanel = nullptr;
    wxUIActionSimulator m_Sim;
};
}

TEST_F(LangChooser, TypedNamesAreMatchedCodedAndExplained)
{
    struct
    {
        const char* sTyped;
        const wchar_t* sSelected;
        const wchar_t* sCode;
        const wchar_t* sInfo;
        // "Testlang" matches 250 names, but the list stops at 200 rows.
        size_t nRows;
        const wchar_t* sFirstRow;
    } aCases[] = {
        {"english", L"English", L"en", L"Using selection from the language database:\r\nEnglish\r\nen", 1,
         L"English"},
        {"Eng", L"", L"", L"No exact match in language database\r\nEng", 1, L"English"},
        {"arabic", L"Arabic", L"ar", L"Using selection from the language database:\r\nArabic\r\nar\r\n(Right-to-left)",
         1, L"Arabic"},
        {"Testlang", L"", L"", L"No exact match in language database\r\nTestlang", 200, L"Testlang 000"},
    };
    tcDisplayInputLock input;
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sTyped);
        // ChangeValue sends no text event, so the panel still shows the previous case until the
        // first key arrives.
        m_pPanel->m_pName->ChangeValue(wxString());
        ASSERT_TRUE(Type(c.sTyped, wxString::FromUTF8(c.sTyped).ToStdWstring()));
        qtest::PumpEvents(30);
        // Letter case doesn't matter: "english" finds "English" and gives the registry's spelling.
        // A mere beginning such as "Eng" only fills the list and selects nothing.
        EXPECT_EQ(m_pPanel->m_pSelector->GetLanguageName(), c.sSelected);
        EXPECT_EQ(m_pPanel->m_sCode, c.sCode);
        EXPECT_EQ(m_pPanel->m_pCode->GetValue().ToStdWstring(), c.sCode);
        EXPECT_EQ(Info(), c.sInfo);
        const std::vector<std::wstring> asRows = Rows();
        EXPECT_EQ(asRows.size(), c.nRows);
        if (!asRows.empty())
        {
            EXPECT_EQ(asRows[0], c.sFirstRow);
        }
        EXPECT_TRUE(m_pPanel->m_pList->IsEnabled());
        // The table marks a case without an exact match by an empty sSelected. Only with an exact
        // match is the first row selected.
        const bool bExact = *c.sSelected != 0;
        EXPECT_EQ(m_pPanel->m_pList->GetItemState(0, wxLIST_STATE_SELECTED) != 0, bExact);
        if (bExact)
        {
            EXPECT_EQ(m_pPanel->m_sName, c.sSelected);
        }
    }
    tShot("langchooser");
}

TEST_F(LangChooser, EmptyingTheFieldClearsSelectorListAndInformation)
{
    tcDisplayInputLock input;
    ASSERT_TRUE(Type("german", L"german"));
    EXPECT_EQ(m_pPanel->m_sCode, L"de");
    // -1, -1 selects the whole text, so a single Backspace empties the field.
    m_pPanel->m_pName->SetSelection(-1, -1);
    m_Sim.Char(WXK_BACK);
    ASSERT_TRUE(qtest::PumpUntil([&] { return m_pPanel->m_pName->GetValue().empty(); }, 3000));
    // The value changes before all the reactions to it have run, so the pending events are handled
    // before the panel is checked.
    qtest::PumpEvents(30);
    EXPECT_EQ(m_pPanel->m_pSelector->GetLanguageName(), L"");
    EXPECT_EQ(m_pPanel->m_pSelector->m_pLanguage->GetSelection(), 0);
    EXPECT_EQ(m_pPanel->m_sCode, L"");
    EXPECT_EQ(m_pPanel->m_pList->GetItemCount(), 0);
    EXPECT_FALSE(m_pPanel->m_pList->IsEnabled());
    EXPECT_EQ(Info(), L"");
}

TEST_F(LangChooser, AnActivatedRowIsChosenWhileTheTypedTextStays)
{
    tcDisplayInputLock input;
    ASSERT_TRUE(Type("Ser", L"Ser"));
    ASSERT_EQ(Rows(), (std::vector<std::wstring>{L"Serbian"}));
    // Built by hand in place of a double click; m_itemIndex tells the panel which row is meant.
    wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, ID_PANELLANGSELECTOR_LIST);
    event.SetEventObject(m_pPanel->m_pList);
    event.m_itemIndex = 0;
    wxPostEvent(m_pPanel->m_pList->GetEventHandler(), event);
    wxTheApp->ProcessPendingEvents();
    qtest::PumpEvents(30);
    EXPECT_EQ(m_pPanel->m_pSelector->GetLanguageName(), L"Serbian");
    EXPECT_EQ(m_pPanel->m_sName, L"Serbian");
    EXPECT_EQ(m_pPanel->m_sCode, L"sr");
    // The chosen name goes to m_sName and the selector, not into the field, so the typed text
    // keeps filtering the same rows.
    EXPECT_EQ(m_pPanel->m_pName->GetValue(), L"Ser");
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Serbian"}));
    EXPECT_EQ(Info(), L"Using selection from the language database:\r\nSerbian\r\nsr");
    EXPECT_EQ(wxWindow::FindFocus(), m_pPanel->m_pName);
}

TEST_F(LangChooser, AChoiceInItsSelectorIsWrittenBackAndAnotherSelectorIsIgnored)
{
    // Here the name is written into the field, unlike the activation of a row, which leaves the
    // typed text alone.
    tChoose(m_pPanel->m_pSelector->m_pLanguage, L"Slovenian");
    qtest::PumpEvents(30);
    EXPECT_EQ(m_pPanel->m_pName->GetValue(), L"Slovenian");
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Slovenian"}));
    EXPECT_NE(m_pPanel->m_pList->GetItemState(0, wxLIST_STATE_SELECTED), 0);
    EXPECT_EQ(m_pPanel->m_sCode, L"sl");
    EXPECT_EQ(m_pPanel->m_pCode->GetValue(), L"sl");
    tChoose(m_pPanel->m_pSelector->m_pRegion, L"Austria");
    // The region changes the tag but not the name, so the field and the list keep their Slovenian
    // entry.
    EXPECT_EQ(m_pPanel->m_sCode, L"sl-AT");
    EXPECT_EQ(Info(), L"Using selection from the language database:\r\nSlovenian\r\nsl-AT");

    // Both selectors fire the same global event, so the panel has to compare the sender with its
    // own selector. Otherwise German would overwrite Slovenian here.
    auto* pOther = new CWQLangSelector(m_pFrame, wxID_ANY, std::wstring(), true);
    tChoose(pOther->m_pLanguage, L"German");
    EXPECT_EQ(pOther->GetSelectedLanguageCode(), L"de");
    EXPECT_EQ(m_pPanel->m_pName->GetValue(), L"Slovenian");
    EXPECT_EQ(m_pPanel->m_sName, L"Slovenian");
    EXPECT_EQ(m_pPanel->m_sCode, L"sl-AT");
    pOther->Destroy();
}

namespace
{
// The chooser as the termbase set-up opens it, over the registry that the
// program ships.
class FullRegistryChooser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "needs a display";
        qtest::LoadEnglishCatalogueOnce();
        // The macro is a string literal that the compiler joins with the folder name, so the path
        // is fixed at build time.
        tInitLanguageDatabase(tFromUTF8(QUARN_BIN_DIR "/LanguageRegistry"));
        // The pointer is tested before the size. A skip here leaves m_pDialog null, while TearDown
        // still releases the database initialised above.
        if (!tcLanguageDatabase::m_paLanguageList || tcLanguageDatabase::m_paLanguageList->size() < 1000)
            GTEST_SKIP() << "the shipped registry is not built";
        m_pDialog = new wxDialog(nullptr, wxID_ANY, L"Select language", wxPoint(0, 0), wxSize(590, 440),
                                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        m_pPanel = new CPanelLangSelector(m_pDialog);
        m_pDialog->SetSizer(new wxBoxSizer(wxVERTICAL));
        m_pDialog->GetSizer()->Add(m_pPanel, 1, wxEXPAND | wxALL, 3);
        m_pDialog->Layout();
        m_pDialog->Show();
        m_pDialog->Raise();
        qtest::PumpEvents(50);
    }
    void TearDown() override
    {
        if (m_pDialog)
        {
            // The dialog is deleted with the panel in it before the database is released.
            m_pDialog->Destroy();
            wxTheApp->ProcessIdle();
        }
        tDoneLanguageDatabase();
    }
    wxDialog* m_pDialog = nullptr;
    CPanelLangSelector* m_pPanel = nullptr;
};
}

TEST_F(FullRegistryChooser, TheDropDownOffersEveryLanguageAndTakesAChoiceFromItsOpenList)
{
    CWQLangList* pList = m_pPanel->m_pSelector->m_pLanguage;
    // The prompt, then every language and grandfathered name not deprecated.
    ASSERT_GT(pList->GetCount(), 8000u);
    EXPECT_EQ(pList->GetString(0), L"(Language)");
    std::vector<std::wstring> asNames = tItems(pList);
    EXPECT_NE(std::find(asNames.begin(), asNames.end(), L"German"), asNames.end());
    EXPECT_NE(std::find(asNames.begin(), asNames.end(), L"Swahili (macrolanguage)"), asNames.end());

    tcDisplayInputLock input;
    wxUIActionSimulator sim;
    pList->SetFocus();
    pList->Popup();
    // The list may open with a delay, and keys sent too early would not reach it.
    ASSERT_TRUE(qtest::PumpUntil([&] { return pList->IsPopupShown(); }, 3000));
    qtest::PumpEvents(30);
    tShot("langchooser-open");
    // The open list is the virtual list box: three rows down, then Return.
    for (int i = 0; i < 3; ++i)
        sim.Char(WXK_DOWN);
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(qtest::PumpUntil([&] { return !pList->IsPopupShown(); }, 3000));
    qtest::PumpEvents(30);
    // The selection starts at the prompt, item 0, so three steps down lead to item 3.
    EXPECT_EQ(pList->GetSelection(), 3);
    const std::wstring sChosen = pList->GetString(3).ToStdWstring();
    EXPECT_EQ(m_pPanel->m_pName->GetValue().ToStdWstring(), sChosen) << "the choice reached the chooser";
    EXPECT_FALSE(m_pPanel->m_sCode.empty());
    EXPECT_EQ(m_pPanel->m_pCode->GetValue().ToStdWstring(), m_pPanel->m_sCode);
}

TEST_F(FullRegistryChooser, TypingANameSelectsItsLanguageAndCode)
{
    struct
    {
        const char* sTyped;
        const wchar_t* sSelected;
        const wchar_t* sCode;
    } aCases[] = {{"german", L"German", L"de"}, {"Swahili (individual language)", L"Swahili (individual language)", L"swh"},
                  {"English", L"English", L"en"}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sTyped);
        // SetValue sends the text event that typing would, so the panel reacts without simulated
        // keys, focus or input lock.
        m_pPanel->m_pName->SetValue(wxString::FromUTF8(c.sTyped));
        qtest::PumpEvents(30);
        EXPECT_EQ(m_pPanel->m_pSelector->GetLanguageName(), c.sSelected);
        EXPECT_EQ(m_pPanel->m_pSelector->m_pLanguage->GetStringSelection().ToStdWstring(), c.sSelected);
        EXPECT_EQ(m_pPanel->m_sCode, c.sCode);
    }
    tShot("langchooser-typed");
}

namespace
{
// The chooser in a dialog with OK and Cancel, as the termbase set-up shows
// it; shown without a modal loop, so that OK leaves its return code.
class LangChooserDialog : public LangSelector
{
protected:
    void SetUp() override
    {
        // As in the other derived fixture, a null frame afterwards means that the test is skipped.
        LangSelector::SetUp();
        if (!m_pFrame)
            return;
        // A child of the frame, so the TearDown of the base class destroys it together with the
        // panel.
        m_pDialog = new wxDialog(m_pFrame, wxID_ANY, L"Select language", wxPoint(0, 0), wxSize(590, 440),
                                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        m_pPanel = new CPanelLangSelector(m_pDialog);
        auto* pSizer = new wxBoxSizer(wxVERTICAL);
        pSizer->Add(m_pPanel, 1, wxEXPAND | wxALL, 3);
        pSizer->Add(m_pDialog->CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 3);
        m_pDialog->SetSizer(pSizer);
        m_pDialog->Bind(
            wxEVT_BUTTON,
            [this](wxCommandEvent& e) {
                // Only counts the press. Skip passes the event on to the dialog's own handling,
                // without which OK would not close it.
                ++m_nOK;
                e.Skip();
            },
            wxID_OK);
        m_pDialog->Layout();
        m_pDialog->Show();
        m_pDialog->Raise();
        qtest::PumpEvents(50);
    }
    // Makes a single attempt and expects the field to hold exactly sText, so the field has to be
    // empty beforehand.
    bool Type(const std::string& sText)
    {
        m_pPanel->m_pName->SetFocus();
        qtest::PumpEvents(30);
        m_Sim.Text(sText.c_str());
        const std::wstring sWant = wxString::FromUTF8(sText.c_str()).ToStdWstring();
        return qtest::PumpUntil([&] { return m_pPanel->m_pName->GetValue().ToStdWstring() == sWant; }, 3000);
    }
    void ClickRow(long nRow)
    {
        wxRect rect;
        // The rectangle is relative to the list and has to be converted to screen coordinates for
        // the simulator. Half the row's height puts the pointer in the middle of the row.
        ASSERT_TRUE(m_pPanel->m_pList->GetItemRect(nRow, rect));
        m_Sim.MouseMove(m_pPanel->m_pList->ClientToScreen(rect.GetPosition() + wxPoint(20, rect.height / 2)));
        qtest::PumpEvents(30);
        m_Sim.MouseClick();
        qtest::PumpEvents(50);
    }

    wxDialog* m_pDialog = nullptr;
    CPanelLangSelector* m_pPanel = nullptr;
    wxUIActionSimulator m_Sim;
    int m_nOK = 0;
};
}

TEST_F(LangChooserDialog, OneClickChoosesARowAndReturnPressesOK)
{
    tcDisplayInputLock input;
    // Matches "Testlang 000" to "Testlang 009", so row 2 is "Testlang 002", whose code is qac.
    ASSERT_TRUE(Type("Testlang 00"));
    ASSERT_GE(m_pPanel->m_pList->GetItemCount(), 3);
    EXPECT_EQ(m_pPanel->m_sCode, L"") << "no exact match yet";
    ClickRow(2);
    EXPECT_EQ(m_pPanel->m_pSelector->GetLanguageName(), L"Testlang 002");
    EXPECT_EQ(m_pPanel->m_sName, L"Testlang 002");
    EXPECT_EQ(m_pPanel->m_sCode, L"qac");
    // The click chooses but doesn't close the dialog; that is left to Return.
    EXPECT_TRUE(m_pDialog->IsShown());
    m_Sim.Char(WXK_RETURN);
    // The dialog isn't modal, so OK hides it, and being hidden is the sign that the press was
    // handled.
    ASSERT_TRUE(qtest::PumpUntil([&] { return !m_pDialog->IsShown(); }, 3000)) << "Return pressed OK";
    EXPECT_EQ(m_nOK, 1);
    EXPECT_EQ(m_pPanel->m_sName, L"Testlang 002");
}

TEST_F(LangChooserDialog, ReturnInTheNameFieldTakesTheMatchAndPressesOK)
{
    tcDisplayInputLock input;
    ASSERT_TRUE(Type("german"));
    qtest::PumpEvents(30);
    m_Sim.Char(WXK_RETURN);
    ASSERT_TRUE(qtest::PumpUntil([&] { return !m_pDialog->IsShown(); }, 3000)) << "Return pressed OK";
    EXPECT_EQ(m_nOK, 1);
    EXPECT_EQ(m_pPanel->m_sName, L"German");
    EXPECT_EQ(m_pPanel->m_sCode, L"de");
    // The field keeps what was typed, while m_sName holds the registry's spelling.
    EXPECT_EQ(m_pPanel->m_pName->GetValue(), L"german") << "nothing typed is appended";
}
