// The online publisher's page in the real export options dialog under Xvfb.
#include "exporters/OnlineExportOptions.h"
#include "exporters/OnlinePublishingOptions.h"

#include "foundation/vkGUID.h"
#include "foundation/vkPrompt.h"
#include "io/vkIORegistry.h"
#include "foundation/vkAppContext.h"
#include "exporters/DlgExportOptions.h"
#include "options/vkCheckList.h"
#include "options/vkFieldList.h"
#include "settings/vkOptions.h"
#include "commands/vkStartupSettings.h"
#include "services/vkPropertiesPanel.h"

#include "vkCaptureStdout.h"
#include "vkEnglishCatalogue.h"
#include "vkOnlineTestSupport.h"
#include "vkExportFixture.h"
#include "vkPressButton.h"
#include "vkTestSchema.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <cstdlib>
#include <set>

using namespace qtest;

namespace
{
// Puts the publisher's page into the real options dialog over a small document whose sense element
// has one field for each reason to leave a field out of the search index. Run shows the dialog,
// lets the test act on the page and confirms it; the results end up in the options record passed
// in.
class OnlineExportPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HaveGui())
            GTEST_SKIP() << "needs a display";
        LoadEnglishCatalogueOnce();
        // TearDown clears all options, so the settings are declared and given their defaults anew
        // for each test.
        tDeclareStartupSettings(*tGetOptions());
        InitLocalSettings(tGetOptions());
        // Created once if no earlier test has done so, and left in place for the tests after it.
        if (!g_pIORegistry)
            g_pIORegistry = new tcIORegistry;
        m_bOldNoUser = tApp()->GetNoUserInteraction();
        tApp()->SetNoUserInteraction(false);
        tPromptSetNoUserInteraction(false);
        // Integer, auto-number, xml:lang and notes fields of the sense.
        pCount = AddAttr(f.pSenseElement, 40, ATTR_NDATA, L"Count");
        pNumber = AddAttr(f.pSenseElement, 41, ATTR_CDATA, L"Number", ATTRDEF_AUTONUMBER);
        pLang = AddAttr(f.pSenseElement, 42, ATTR_CDATA, L"xml:lang");
        pNote = AddAttr(f.pSenseElement, 43, ATTR_CDATA, L"Note");
        // Gloss is the plain text field for comparison: none of the reasons above applies to it,
        // so it should start ticked.
        pGloss = AddAttr(f.pSenseElement, 44, ATTR_CDATA, L"Gloss");
        // A field counts as notes through this section list, which pairs the element's ID with the
        // attribute's; 43 is the ID given to pNote above.
        f.pSection2->m_aNotesDesc.emplace_back(f.pSenseElement->GetID(), 43u);
    }
    void TearDown() override
    {
        // The driver set by Run refers to locals of Run that no longer exist, so it must be gone
        // before events are pumped again.
        tPromptSetDialogDriver(nullptr);
        tApp()->SetNoUserInteraction(m_bOldNoUser);
        tPromptSetNoUserInteraction(m_bOldNoUser);
        PumpEvents(20);
        tGetOptions()->Clear();
    }

    // Shows the dialog with the page; fDrive acts while it shows, then OK.
    bool Run(tsOnlinePublishingOptions& record, const std::function<void(COnlineExportOptions*)>& fDrive)
    {
        SExportOptions options;
        CDlgExportOptions dlg(&options, &f.doc, tOnlinePublishingGUID(), nullptr, wxSize(900, 620),
                              L"Vantor Online Publishing [Advanced]", L"");
        // The page keeps the address of the record and writes to it while the dialog is open, so
        // the record must outlive the dialog. As a child of the notebook, the page is destroyed
        // along with it.
        auto* pPage = new COnlineExportOptions(dlg.m_pNotebook, &record, &f.doc);
        dlg.AddOptionsPage(pPage, L"Online export options");
        tPromptSetDialogDriver([&](wxDialog* p) {
            dlg.m_pNotebook->SetSelection(dlg.m_pNotebook->GetPageCount() - 1);
            PumpEvents(100);
            // The test's steps run while the dialog is open and before OK is pressed, so they can
            // compare the record before and after each edit.
            fDrive(pPage);
            if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
            {
                PumpEvents(300);
                SaveScreenshot((std::string(sDir) + "/online_export_page.png").c_str());
            }
            PressButton(p, wxID_OK);
        });
        return tRunExportOptionsDialog(dlg, options);
    }

    // The check-list row of an attribute.
    static int Row(CFieldList* pList, tcAttribute* pAttribute)
    {
        // The position in m_aItems is also the row in the check list, which lets callers pass the
        // result straight to IsChecked or SpaceOn.
        for (size_t i = 0; i < pList->m_aItems.size(); ++i)
            if (pList->m_aItems[i].pAttribute == pAttribute)
                return static_cast<int>(i);
        // The attribute is not listed; callers should test for this before using the row.
        return -1;
    }
    static void SpaceOn(CFieldList* pList, int nRow)
    {
        // The space key acts on the selected row, so the selection comes first. The event goes
        // straight to the control's handler and needs no keyboard focus.
        pList->m_pCheckList->SetSelection(nRow);
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = WXK_SPACE;
        key.SetEventObject(pList->m_pCheckList);
        pList->m_pCheckList->GetEventHandler()->ProcessEvent(key);
    }

    tcExportFixture f;
    tcAttribute* pCount = nullptr;
    tcAttribute* pNumber = nullptr;
    tcAttribute* pLang = nullptr;
    tcAttribute* pNote = nullptr;
    tcAttribute* pGloss = nullptr;
    bool m_bOldNoUser = false;
};
}

TEST_F(OnlineExportPage, NumbersGeneratedAndNoteFieldsStartUntickedAndEditsReachTheRecord)
{
    tsOnlinePublishingOptions record;
    // Copies of the exclusions taken at three moments, because the record goes on changing while
    // the dialog is open; they are compared after it has closed.
    std::set<tcAttribute*> aAtStart;
    std::set<tcAttribute*> aAfterTick;
    std::set<tcAttribute*> aAfterAll;
    // In the order of the loop below: Count, Number, xml:lang, Note, Gloss.
    bool aTicked[5] = {};
    std::wstring sTooltip;
    size_t nGridRows = 0;
    ASSERT_TRUE(Run(record, [&](COnlineExportOptions* pPage) {
        CFieldList* pList = pPage->m_pFieldList;
        // A failing ASSERT leaves only this lambda, so the dialog is still confirmed and the test
        // does not hang.
        ASSERT_NE(pList, nullptr);
        EXPECT_EQ(pList->GetId(), ID_ONLINEEXPORT_FIELDLIST);
        // Nothing has been clicked yet, so these are the exclusions the page chose by itself.
        aAtStart = record.m_aExcludedFields;
        int i = 0;
        for (tcAttribute* p : {pCount, pNumber, pLang, pNote, pGloss})
        {
            const int nRow = Row(pList, p);
            ASSERT_GE(nRow, 0) << Narrow(p->GetName());
            aTicked[i++] = pList->m_pCheckList->IsChecked(static_cast<unsigned>(nRow));
        }
        if (wxToolTip* pTip = pList->m_pCheckList->GetToolTip())
            sTooltip = pTip->GetTip().ToStdWstring();
        nGridRows = static_cast<size_t>(pPage->m_pProperties->m_pList->GetItemCount());
        // Ticking the note row takes it out of the exclusions.
        SpaceOn(pList, Row(pList, pNote));
        aAfterTick = record.m_aExcludedFields;
        // Ticks every row at once, which must empty the exclusions, including those the page set
        // at the start.
        PressButton(pList, ID_FIELDLIST_ALL);
        aAfterAll = record.m_aExcludedFields;
        // The lemma's row is ticked at this point, so the space key unticks it and makes it the
        // only excluded field.
        SpaceOn(pList, Row(pList, f.pLemma));
    }));
    for (tcAttribute* p : {pCount, pNumber, pLang, pNote})
        EXPECT_TRUE(aAtStart.count(p)) << Narrow(p->GetName());
    EXPECT_FALSE(aAtStart.count(pGloss));
    EXPECT_FALSE(aAtStart.count(f.pLemma));
    // Every unticked field, and only those: the integer attributes of the
    // fixture count too.
    for (tcAttribute* p : aAtStart)
        EXPECT_TRUE(p->GetType() == ATTR_NDATA || p == pNumber || p == pLang || p == pNote) << Narrow(p->GetName());
    EXPECT_FALSE(aTicked[0] || aTicked[1] || aTicked[2] || aTicked[3]);
    EXPECT_TRUE(aTicked[4]);
    EXPECT_FALSE(aAfterTick.count(pNote));
    // Exactly one field, the note, left the set: with 6 exclusions at the start, 5 remain.
    EXPECT_EQ(aAfterTick.size() + 1, aAtStart.size());
    EXPECT_TRUE(aAfterAll.empty());
    // Read after the dialog was confirmed, so OK keeps the edited exclusions and does not bring
    // back the starting choice.
    EXPECT_EQ(record.m_aExcludedFields, std::set<tcAttribute*>{f.pLemma});
    EXPECT_EQ(sTooltip, L"Use this list to exclude certain fields from the search index (in most cases, the default "
                        L"selection here should be fine)");
    EXPECT_GE(nGridRows, 35u) << "every /Exporters/OnlinePublishing preference is listed";
}

TEST_F(OnlineExportPage, OnOKReadsEveryPreferenceIntoTheRecord)
{
    // The preferences are stored before the dialog is built, and the test does nothing on the
    // page, so the values reach the record just by pressing OK.
    tcOptions* p = tGetOptions();
    const std::wstring r = L"/Exporters/OnlinePublishing";
    p->SetStringW(r, L"TablePrefix", L"web_");
    p->SetStringW(r, L"OutputFolder", L"/tmp/out");
    p->SetInt(r, L"TitleID", 7);
    p->SetInt(r, L"EntryIDBase", 70000000);
    p->SetInt(r, L"BatchSize", 20000);
    p->SetBool(r, L"OutputDropTables", true);
    p->SetStringW(r, L"PublishURL", L"https://example.org/r.php");
    p->SetStringW(r, L"Charset", L"utf8");
    p->SetStringW(r + L"/Sounds", L"OverridePathSounds", L"/snd/");
    // One prefix per line. Both kinds of line break separate them, while the trailing space
    // belongs to the prefix and has to survive.
    p->SetStringW(r + L"/IndexGen", L"Prefixes", L"to \r\nhe ");
    // One comma-separated pair per line. The second line has three parts and is dropped; in the
    // third the quotes protect the comma, so "q,x" is replaced by "y".
    p->SetStringW(r + L"/IndexGen", L"Replacements", L"ae,\xE6\nbad,line,here\n\"q,x\",y");
    p->SetStringW(r + L"/IndexGen", L"HeadwordRegexSplitters", L"[,;]");
    p->SetInt(r + L"/IndexGen", L"MinScorePercent", 40);
    p->SetBool(r + L"/Tables", L"GenerateTableRefs", false);
    p->SetBool(r + L"/Sounds", L"AudioTag", false);
    p->SetBool(r + L"/HTMLGen", L"UseCSS", true);
    tsOnlinePublishingOptions record;
    ASSERT_TRUE(Run(record, [](COnlineExportOptions*) {}));
    EXPECT_EQ(record.m_sTablePrefix, L"web_");
    EXPECT_EQ(record.m_sOutputFolder, L"/tmp/out");
    EXPECT_EQ(record.m_nTitleID, 7u);
    EXPECT_EQ(record.m_nEntryIDBase, 70000000u);
    EXPECT_EQ(record.m_nBatchSize, 20000u);
    EXPECT_TRUE(record.m_bOutputDropTables);
    // Not set above, so the default stays: turning on the dropping of tables does not turn on
    // their creation.
    EXPECT_FALSE(record.m_bOutputCreateTables);
    EXPECT_EQ(record.m_sPublishURL, L"https://example.org/r.php");
    EXPECT_EQ(record.m_sCharset, L"utf8");
    // Another untouched default; choosing the charset utf8 does not change the collation.
    EXPECT_EQ(record.m_sTableCollation, L"utf8mb4_general_ci");
    EXPECT_EQ(record.m_sOverridePathSounds, L"/snd/");
    EXPECT_EQ(record.m_aPrefixes, (std::vector<std::wstring>{L"to ", L"he "}));
    // No suffixes were stored, so the built-in ones appear, which shows that setting the prefixes
    // leaves their neighbours alone.
    EXPECT_EQ(record.m_aSuffixes, (std::vector<std::wstring>{L"!", L"?"}));
    EXPECT_EQ(record.m_aReplacements, (std::map<std::wstring, std::wstring>{{L"ae", L"\xE6"}, {L"q,x", L"y"}}));
    EXPECT_EQ(record.m_aHeadwordRegexSplitters, std::vector<std::wstring>{L"[,;]"});
    EXPECT_EQ(record.m_nMinScorePercent, 40u);
    EXPECT_FALSE(record.m_bGenerateTableRefs);
    // Only the references were switched off; the list of tables is a separate setting and stays
    // on.
    EXPECT_TRUE(record.m_bGenerateTableList);
    EXPECT_FALSE(record.m_bAudioTag);
    EXPECT_TRUE(record.m_bUseCSS);
}

// The page's field list is laid out at the size its buttons need from its
// first layout on, so that showing the page leaves the terminal quiet.
TEST_F(OnlineExportPage, ShownItLeavesTheTerminalQuiet)
{
    tsOnlinePublishingOptions record;
    // The capture spans building, showing and closing the dialog, so a complaint from any of these
    // steps is caught. An empty result means none was found.
    const std::string sErr = qtest::tCaptureStderr([&] { EXPECT_TRUE(Run(record, [](COnlineExportOptions*) {})); });
    EXPECT_EQ(qtest::tFirstToolkitComplaint(sErr), "");
}

TEST(OnlinePublishingRegistration, ListedUnderItsTagAndRemovedAgain)
{
    // This test has no fixture, so the registry may not exist yet when it runs alone or first.
    if (!g_pIORegistry)
        g_pIORegistry = new tcIORegistry;
    tRegisterOnlinePublishingExporter();
    _tGUID guid;
    // The lookup fills guid, which the checks below use, so the test stops here if the tag is
    // unknown.
    ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"online", guid));
    EXPECT_TRUE(tCmpGUID(guid, tOnlinePublishingGUID()));
    EXPECT_EQ(g_pIORegistry->GetIOFlags(guid), 0x208);
    EXPECT_TRUE(g_pIORegistry->IsProcExporter(guid));
    tUnregisterOnlinePublishingExporter();
    // The tag must stop resolving after removal. Only the return value counts, as guid still holds
    // the earlier result when the call begins.
    EXPECT_FALSE(g_pIORegistry->GetIOTypeFromTag(L"online", guid));
}
