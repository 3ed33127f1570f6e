// The main toolbar on the real frame: icon size, buttons and their states,
// the index-by chooser for TMX documents and termbases, and the icons the
// build installs.
#include "../../support/vkFrameFixture.h"
#include "vkScreenshot.h"
#include "../../../scripts/bench/vkBenchTermbase.h"

#include "foundation/vkPaths.h"
#include "foundation/vkAppContext.h"
#include "model/vkEvent.h"
#include "model/vkDictionary.h"
#include "model/vkLanguage.h"
#include "model/vkUser.h"
#include "services/vkEntryHelpers.h"
#include "settings/vkOptions.h"
#include "services/vkAppEvents.h"
#include "services/vkImages.h"
#include "services/vkFrameCommands.h"
#include "shell/vkMainToolbar.h"

#include <wx/choice.h>
#include <wx/dir.h>

#include <cstring>
#include <fstream>
#include <set>

namespace
{
// Collects the last argument of each index-by event, in order. Tests compare the whole vector, so
// an extra or lost event fails as surely as a wrong pointer. The vector's address also serves as
// the key under which the handler is registered.
std::vector<void*> g_apIndexBy;
void RecordIndexBy(tcEvent*, void*, void*, void* p2) { g_apIndexBy.push_back(p2); }

class Toolbar : public tcFrameTest
{
protected:
    void SetUp() override
    {
        tcFrameTest::SetUp();
        // A skip raised in the base SetUp ends only that function. Without this test the frame
        // would still be opened in an environment the base had already turned down.
        if (IsSkipped())
            return;
        // The icons come from the build's data folder, whatever ran before.
        g_sDataPath = QUARN_BIN_DIR;
        g_apIndexBy.clear();
        // TearDown must pass this same address to RemoveHandler. The vector is cleared first, so
        // events left over from an earlier test don't count.
        Evt_IndexBy.AddHandler(&g_apIndexBy, &RecordIndexBy);
        OpenFrame();
    }
    // Googletest runs TearDown even when SetUp was skipped, so the frame may be null here. The
    // toolbar goes before the document, and the data path is put back last.
    void TearDown() override
    {
        Evt_IndexBy.RemoveHandler(&g_apIndexBy);
        if (m_pFrame)
            m_pFrame->TBDestroy();
        g_App.AppDeleteDoc();
        tcFrameTest::TearDown();
        g_sDataPath = m_sOldDataPath;
    }
    // Initialised when the fixture object is built, which is before SetUp replaces the global.
    // Googletest builds a new object for each test, so this holds the path as it was just before
    // this test.
    wxString m_sOldDataPath = g_sDataPath;
    // What the screen shows of the toolbar once the frame has drawn (the
    // start page beneath it may still be loading).
    wxImage Screen(const std::string& sName)
    {
        // Lets queued events run first, so that layout is settled, and then Update paints at once
        // what is still invalid. A picture taken earlier could show a half-drawn bar.
        qtest::PumpEvents(100);
        m_pFrame->Update();
        const std::string sFile = m_sDir + "/" + sName + ".png";
        // An invalid image stands for "no toolbar", "no screenshot" or, below, "toolbar off the
        // screen". Callers have to check IsOk before they read pixels.
        if (!m_pFrame->m_pToolbar || !qtest::SaveScreenshot(sFile.c_str()))
            return wxImage();
        const wxImage screen(wxString::FromUTF8(sFile), wxBITMAP_TYPE_PNG);
        // Clipped to the screenshot because GetSubImage needs a rectangle that lies wholly inside
        // the image.
        const wxRect rc = m_pFrame->m_pToolbar->GetScreenRect().Intersect(wxRect(screen.GetSize()));
        if (rc.IsEmpty())
            return wxImage();
        wxImage image = screen.GetSubImage(rc);
        // The chooser draws its focus as the toolkit moves it; its entries
        // and selection are compared as state.
        auto* p = dynamic_cast<CWQMainToolbar*>(m_pFrame->m_pToolbar);
        if (p && p->m_pIndexBy)
        {
            // Turns screen coordinates into coordinates of the cut-out. With the toolbar at
            // (100,50) and an 80x24 chooser at (110,60), the offset gives (10,10), and inflating
            // by 4 gives an 88x32 area from (6,6). That covers a focus ring drawn just outside the
            // control. The result is clipped again and painted black, so two pictures with the
            // chooser in the same place agree there.
            wxRect rcChoice = p->m_pIndexBy->GetScreenRect();
            rcChoice.Offset(-rc.GetPosition());
            rcChoice.Inflate(4);
            image.SetRGB(rcChoice.Intersect(wxRect(image.GetSize())), 0, 0, 0);
        }
        return image;
    }
    // Uses EXPECT because ASSERT can't be used in a function that returns a value. The result can
    // therefore be null, and each test must assert it before using it.
    CWQMainToolbar* Make()
    {
        m_pFrame->TBCreate();
        auto* p = dynamic_cast<CWQMainToolbar*>(m_pFrame->m_pToolbar);
        EXPECT_NE(p, nullptr);
        qtest::PumpEvents(20);
        return p;
    }
    std::vector<std::string> Choices(CWQMainToolbar* p)
    {
        std::vector<std::string> a;
        // The pointer is tested before GetCount, so a toolbar without a chooser yields an empty
        // list.
        for (unsigned i = 0; p->m_pIndexBy && i < p->m_pIndexBy->GetCount(); ++i)
            a.push_back(p->m_pIndexBy->GetString(i).ToStdString());
        return a;
    }
    void Pick(CWQMainToolbar* p, int n)
    {
        // SetSelection changes the control without sending a choice event, so the handler is
        // called by hand to act as a user's pick would.
        p->m_pIndexBy->SetSelection(n);
        p->OnIndexBy();
    }
};
}

TEST(ToolbarIconSize, TheContainerTheScaleAndTheSettingDecide)
{
    // With setting 0, a width of 1000 at scale 1.0 is enough for large icons, and so is a scale of
    // 1.2 at width 500, while 999 at 1.1 falls short of both. A setting of 16 wins over a wide
    // container and a scale of 2.0. A setting of 24 gives 32, not 24.
    struct
    {
        unsigned nWidth;
        double dScale;
        long nSetting;
        int nWant;
        bool bLarge;
    } aCases[] = {
        {1000, 1.0, 0, 32, true}, {999, 1.1, 0, 32, false}, {500, 1.2, 0, 32, true}, {1200, 2.0, 16, 16, false},
        {500, 1.0, 32, 32, false}, {500, 1.0, 24, 32, false}, {1000, 1.0, 48, 32, true}, {400, 1.0, 16, 16, false},
    };
    for (const auto& c : aCases)
    {
        // Starts from the opposite of the wanted value, so the row passes only if the function
        // really writes its output argument.
        bool bLarge = !c.bLarge;
        EXPECT_EQ(tToolbarIconSize(c.nWidth, c.dScale, c.nSetting, bLarge), c.nWant) << c.nWidth << " " << c.nSetting;
        EXPECT_EQ(bLarge, c.bLarge) << c.nWidth << " " << c.dScale << " " << c.nSetting;
    }
}

TEST_F(Toolbar, WithoutADocumentOnlyTheAlwaysAvailableButtonsAreEnabled)
{
    CWQMainToolbar* p = Make();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->m_pIndexBy, nullptr);
    // Save holds position 0 here because there is no chooser. With a termbase loaded the chooser
    // takes that position, so code that finds tools by position depends on the document.
    EXPECT_EQ(p->GetToolByPos(0)->GetId(), 26004) << "Save comes first";
    // These commands need a document, while the ids in the next list must work without one. A
    // button added to the toolbar belongs in one of the two lists.
    for (int nID : {26004, 26031, 26034, 26037, 26052, 26049, 26050, 26051, 26032, 26984, 26077, 26079, 26094})
        EXPECT_FALSE(p->GetToolEnabled(nID)) << nID;
    for (int nID : {26074, 26075, 26076, 12293, 12294, 12295, 12296, 26082, 26090, 26092, 26093, 26095, 5022, 26110,
                    26336})
        EXPECT_TRUE(p->GetToolEnabled(nID)) << nID;
    EXPECT_EQ(p->GetToolShortHelp(26004).ToStdString(), "Save");
    EXPECT_EQ(p->FindById(26052)->GetLabel().ToStdString(), "wqCorpus examples");
    EXPECT_EQ(p->FindById(26095)->GetKind(), wxITEM_CHECK);
    // Every icon of the table was found.
    for (int n : p->m_anIcons)
        EXPECT_TRUE(tGetBitmap(n).IsOk()) << n;
}

TEST_F(Toolbar, TheSixteenPixelSettingTakesTheSmallIcons)
{
    // Has to be set before Make, since the size is settled while the toolbar is being created.
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/UserInterface", L"MainToolbarIconSize", L"16");
    CWQMainToolbar* p = Make();
    // Put back before the first ASSERT, which could leave the test early and pass the small size
    // on to later tests.
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/UserInterface", L"MainToolbarIconSize", L"0");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->m_nIconSize, 16);
    EXPECT_NE(p->m_sImageFolder.find(L"Images/Toolbar/16/"), std::wstring::npos);
    // The tool area is 4 pixels larger than the icon in each direction: 16 becomes 20.
    EXPECT_EQ(p->GetToolBitmapSize(), wxSize(20, 20));
    EXPECT_EQ(tGetBitmap(p->m_anIcons[0]).GetWidth(), 16);
    EXPECT_FALSE(g_bLargeToolbarIcons);
}

TEST_F(Toolbar, ATermbaseOffersItsTermFieldsAndPicksTheFirst)
{
    tcDocument doc;
    qbench::tsTermbaseOptions o;
    o.nEntries = 2;
    o.nSenses = 1;
    o.bTerms = true;
    o.aTermLanguages = {L"English", L"Welsh"};
    qbench::BuildTermbase(doc, o);
    doc.FindSpecial(SPECIAL_TERM_LANGUAGE, true);
    // The alternative name changes only what the chooser displays. "Welsh" is shown as "Welsh
    // (Cymraeg)", while the element found through the attribute is still named "Welsh".
    doc.GetProperties()->SetProperty(tTYPE_STRING, L"DTD", L"AlternativeFieldNames", L"Welsh:Cymraeg");
    g_App.AppSetDoc(&doc);
    CWQMainToolbar* p = Make();
    ASSERT_TRUE(p && p->m_pIndexBy);
    EXPECT_EQ(Choices(p), (std::vector<std::string>{"-", "English", "Welsh (Cymraeg)"}));
    // Entry 0 is "-", meaning no field, so the first term field is entry 1. Creating the toolbar
    // already selects it and sets the global attribute, without a pick.
    EXPECT_EQ(p->m_pIndexBy->GetSelection(), 1);
    ASSERT_NE(g_pIndexByAttribute, nullptr);
    EXPECT_STREQ(g_pIndexByAttribute->GetOwnerElement()->GetName(), L"English");
    EXPECT_EQ(p->GetToolByPos(0)->GetControl(), p->m_pIndexBy);
    // Kept so that the test can later set the attribute from outside the toolbar.
    tcAttribute* pEnglish = g_pIndexByAttribute;

    Pick(p, 0);
    EXPECT_EQ(g_pIndexByAttribute, nullptr);
    Pick(p, 2);
    ASSERT_NE(g_pIndexByAttribute, nullptr);
    EXPECT_STREQ(g_pIndexByAttribute->GetOwnerElement()->GetName(), L"Welsh");
    // Two entries for two picks: null for "-" and then the Welsh attribute. The choice made while
    // the toolbar was created raised no event, or the list would be longer.
    EXPECT_EQ(g_apIndexBy, (std::vector<void*>{nullptr, g_pIndexByAttribute}));

    // Another part of the program changes it back.
    tSetIndexByAttribute(pEnglish);
    // The chooser must follow a change it did not start. Otherwise it would go on showing Welsh
    // while English was in use.
    EXPECT_EQ(p->m_pIndexBy->GetSelection(), 1);
    tSetIndexByAttribute(nullptr);
    EXPECT_EQ(p->m_pIndexBy->GetSelection(), 0);
    EXPECT_NE(Log().find("IndexBy: Welsh::Term"), std::string::npos);
}

TEST_F(Toolbar, ATMXDocumentOffersItsLanguagesAndFind)
{
    tcDocument doc;
    doc.CreateDoc(L"TMX");
    doc.GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", L"TMX");
    tcDTD& dtd = *doc.GetDTD();
    // The numbers given to AddType and AddAttr are the ids used further down: 4 allocates an
    // entry, 5 a language node, and 10 sets its "lang" attribute.
    tcElement* pRoot = qtest::AddType(dtd, L"tmx", 1, NODE_DICTIONARY);
    tcElement* pSection = qtest::AddType(dtd, L"body", 2, NODE_SECTION);
    qtest::AddAttr(pSection, 1, ATTR_CDATA, L"Name");
    tcElement* pEntry = qtest::AddType(dtd, L"tu", 4, NODE_ENTRY);
    qtest::AddAttr(pEntry, 1, ATTR_CDATA, L"LemmaSign");
    tcElement* pTUV = qtest::AddType(dtd, L"tuv", 5, NODE_NODE);
    qtest::AddAttr(pTUV, 10, ATTR_CDATA, L"lang");
    pRoot->AddChildElement(pSection, CHILD_ZEROORMORE, 0);
    pSection->AddChildElement(pEntry, CHILD_ZEROORMORE, 0);
    pEntry->AddChildElement(pTUV, CHILD_ZEROORMORE, 0);
    doc.SetupDefaultSorting();
    auto* pDict = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
    doc.SetDictionary(pDict);
    tcLanguage* pLang = pDict->AddLanguage(L"body", 0);
    auto* e = static_cast<tcEntry*>(doc.AllocateElementByID(4, true, false));
    // Out of order and with "en" twice on purpose. The chooser must list "de", "en", "fr", sorted
    // and without the duplicate.
    for (const wchar_t* s : {L"fr", L"en", L"en", L"de"})
    {
        tcNode* t = doc.AllocateElementByID(5, true, false);
        t->SetAttributeSByID(10, s);
        e->AddChildLast(t);
    }
    pLang->InsertEntries({e});
    g_App.AppSetDoc(&doc);
    CWQMainToolbar* p = Make();
    ASSERT_TRUE(p && p->m_pIndexBy);
    EXPECT_EQ(Choices(p), (std::vector<std::string>{"de", "en", "fr"}));
    EXPECT_EQ(p->m_pIndexBy->GetStringSelection().ToStdString(), "de");
    // "de" is shown as selected, but the global language stays empty until somebody picks. Code
    // that reads it has to cope with an empty string.
    EXPECT_TRUE(g_sIndexByLanguage.empty());
    Pick(p, 2);
    EXPECT_EQ(g_sIndexByLanguage, L"fr");
    // A TMX document is indexed by language and not by an attribute, so the event carries null.
    // Handlers can't take null to mean that nothing was chosen.
    EXPECT_EQ(g_apIndexBy, std::vector<void*>{nullptr});
    // Nobody edits TMX entries: Find, and no new or delete.
    EXPECT_EQ(p->FindById(26032)->GetLabel().ToStdString(), "Find");
    EXPECT_EQ(p->GetToolShortHelp(26032).ToStdString(), "Find...");
    EXPECT_TRUE(p->GetToolEnabled(26032));
    EXPECT_FALSE(p->GetToolEnabled(26077));
    EXPECT_FALSE(p->GetToolEnabled(26079));
    // The document goes: nothing keeps pointing into it.
    m_pFrame->TBDestroy();
    // Raised by hand while the document still exists. The language picked above must be forgotten,
    // and the attribute must be null as well.
    Evt_DeleteDoc.Trigger(nullptr, &doc);
    EXPECT_TRUE(g_sIndexByLanguage.empty());
    EXPECT_EQ(g_pIndexByAttribute, nullptr);
}

TEST_F(Toolbar, LoggingOnEnablesTheNewEntryButtonAtOnce)
{
    tcDocument doc;
    qbench::tsTermbaseOptions o;
    o.nEntries = 2;
    o.nSenses = 1;
    qbench::BuildTermbase(doc, o);
    tcUserManager* pUsers = doc.GetUserManager();
    tcUser* pReader = pUsers->AddUser(L"r", L"pw", L"R", L"", nullptr);
    tcUser* pWriter = pUsers->AddUser(L"w", L"pw", L"W", L"", nullptr);
    // The two users differ only in this privilege, so a change in the button's state can come from
    // nothing else.
    pReader->RemovePrivilege(PRIVILEGE_CREATE_ENTRIES);
    pUsers->SetEnabled(true);
    pUsers->ForceLogon(pReader);
    g_App.AppSetDoc(&doc);
    CWQMainToolbar* p = Make();
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->GetToolEnabled(26077));
    pUsers->ForceLogon(pWriter);
    // Checked straight after the logon, with no new toolbar and no events pumped. The state must
    // be updated during the logon itself.
    EXPECT_TRUE(p->GetToolEnabled(26077));
    // Leaves user management off and nobody logged on before the local document goes out of scope.
    pUsers->SetEnabled(false);
    pUsers->m_pUser = nullptr;
}

namespace
{
// What a user meets on the toolbar: every tool's kind, label, tip, state and
// image, the chooser's entries and selection, and the room it takes.
std::vector<std::string> ToolbarLook(CFrameWindow* pFrame)
{
    std::vector<std::string> a;
    auto* p = dynamic_cast<CWQMainToolbar*>(pFrame->m_pToolbar);
    if (!p)
        return {"no toolbar"};
    a.push_back("frame's toolbar " + std::to_string(pFrame->GetToolBar() == p) + " shown " +
                std::to_string(p->IsShown()) + " icon size " + std::to_string(p->m_nIconSize) + " large " +
                std::to_string(g_bLargeToolbarIcons));
    a.push_back("client height " + std::to_string(pFrame->GetClientSize().GetHeight()));
    for (size_t i = 0; i < p->GetToolsCount(); ++i)
    {
        const wxToolBarToolBase* t = p->GetToolByPos(static_cast<int>(i));
        // Ids that are not positive are written as 0. The toolkit hands out negative ids itself,
        // and they would differ between two toolbars that look the same.
        std::string s = "id " + std::to_string(t->GetId() > 0 ? t->GetId() : 0) + " kind " +
                        std::to_string(t->GetKind()) + " style " + std::to_string(t->GetStyle());
        if (t->IsButton())
        {
            s += " '" + t->GetLabel().ToStdString() + "' tip '" + t->GetShortHelp().ToStdString() + "' enabled " +
                 std::to_string(p->GetToolEnabled(t->GetId())) + " on " + std::to_string(t->IsToggled());
            // The picture is reduced to its size and a hash of its RGB bytes, three per pixel, so
            // 32x32 hashes 3072 bytes. This keeps the line short and still shows a wrong icon.
            const wxImage image = t->GetNormalBitmap().ConvertToImage();
            s += " image " + std::to_string(image.GetWidth()) + "x" + std::to_string(image.GetHeight()) + " " +
                 std::to_string(std::hash<std::string>()(
                     std::string(reinterpret_cast<const char*>(image.GetData()), image.GetWidth() * image.GetHeight() * 3)));
        }
        if (auto* pChoice = dynamic_cast<wxChoice*>(t->GetControl()))
        {
            s += " choice";
            for (unsigned k = 0; k < pChoice->GetCount(); ++k)
                s += " '" + pChoice->GetString(k).ToStdString() + "'";
            s += " selected " + std::to_string(pChoice->GetSelection()) + " tip '" +
                 pChoice->GetToolTipText().ToStdString() + "' bold " +
                 std::to_string(pChoice->GetFont().GetWeight() == wxFONTWEIGHT_BOLD);
        }
        a.push_back(s);
    }
    // Recorded as the element's name, or "none" when no attribute is set, so the result is
    // readable text and not a pointer.
    const std::wstring sIndexBy = g_pIndexByAttribute && g_pIndexByAttribute->GetOwnerElement()
                                      ? g_pIndexByAttribute->GetOwnerElement()->GetName()
                                      : L"none";
    a.push_back("index by " + wxString(sIndexBy).ToStdString());
    return a;
}
}

// TBDestroy keeps the old toolbar as a spare, and TBCreate may take it up again for the next
// document. Each step compares that result with a toolbar built from nothing, in state and in
// pixels, so anything left over from the previous document shows up.
TEST_F(Toolbar, TheNextDocumentsToolbarLooksAsANewOneWould)
{
    auto termbase = [](tcDocument& doc, std::vector<std::wstring> asLanguages) {
        qbench::tsTermbaseOptions o;
        o.nEntries = 2;
        o.nSenses = 1;
        o.bTerms = true;
        o.aTermLanguages = std::move(asLanguages);
        qbench::BuildTermbase(doc, o);
        doc.FindSpecial(SPECIAL_TERM_LANGUAGE, true);
    };
    tcDocument first, second, other, plain, readOnly;
    termbase(first, {L"English", L"Welsh"});
    termbase(second, {L"English", L"Welsh"});
    termbase(other, {L"English", L"French", L"Welsh"});
    qbench::tsTermbaseOptions o;
    o.nEntries = 2;
    o.nSenses = 1;
    qbench::BuildTermbase(plain, o);
    qbench::BuildTermbase(readOnly, o);
    tcUserManager* pUsers = readOnly.GetUserManager();
    tcUser* pReader = pUsers->AddUser(L"r", L"pw", L"R", L"", nullptr);
    pReader->RemovePrivilege(PRIVILEGE_EDIT_ENTRIES);
    pReader->RemovePrivilege(PRIVILEGE_CREATE_ENTRIES);
    pUsers->SetEnabled(true);
    pUsers->ForceLogon(pReader);

    struct
    {
        // "first" and "second" have the same term languages, so the toolbar is expected back;
        // "other" adds French. A false flag makes no claim about the pointer, as only true is
        // checked. The null step goes through having no document at all.
        tcDocument* pDoc;
        bool bSameToolbar; // the last document's toolbar comes back
    } aSteps[] = {{&first, false}, {&second, true}, {&other, false}, {&plain, false},
                  {&plain, true},  {&readOnly, false}, {nullptr, false}, {&first, false}};
    wxToolBar* pLast = nullptr;
    for (size_t i = 0; i < std::size(aSteps); ++i)
    {
        // As closing one document and opening the next does.
        m_pFrame->TBDestroy();
        g_App.AppSetDoc(aSteps[i].pDoc);
        m_pFrame->TBCreate();
        qtest::PumpEvents(20);
        const std::vector<std::string> asLook = ToolbarLook(m_pFrame);
        const wxImage shown = Screen("reused");
        if (aSteps[i].bSameToolbar)
        {
            // pLast is the fresh toolbar from the end of the previous step, which the TBDestroy
            // above set aside.
            EXPECT_EQ(m_pFrame->m_pToolbar, pLast) << "step " << i;
        }
        // A toolbar made afresh for the same document.
        m_pFrame->TBDestroy();
        // Deleting the spare forces TBCreate to build a new toolbar. The pointer has to be cleared
        // too, or TBCreate would find an object that is already gone.
        delete m_pFrame->m_pSpareToolbar;
        m_pFrame->m_pSpareToolbar = nullptr;
        m_pFrame->TBCreate();
        qtest::PumpEvents(20);
        EXPECT_EQ(asLook, ToolbarLook(m_pFrame)) << "step " << i;
        const wxImage fresh = Screen("fresh");
        // Both assertions must come before memcmp, which reads width * height * 3 bytes from each
        // image and would run past the end of a smaller or invalid one.
        ASSERT_TRUE(shown.IsOk() && fresh.IsOk());
        ASSERT_EQ(shown.GetSize(), fresh.GetSize());
        EXPECT_EQ(std::memcmp(shown.GetData(), fresh.GetData(), static_cast<size_t>(shown.GetWidth() * shown.GetHeight() * 3)), 0)
            << "the screen differs at step " << i;
        pLast = m_pFrame->m_pToolbar;
    }
    pUsers->SetEnabled(false);
    pUsers->m_pUser = nullptr;
    // The toolbar is taken down and the document unset before the delete events, so the last check
    // sees whether the spare or the globals still hold on to a document.
    m_pFrame->TBDestroy();
    g_App.AppSetDoc(nullptr);
    // The documents go: nothing may keep pointing into them.
    for (tcDocument* pDoc : {&first, &second, &other, &plain, &readOnly})
        Evt_DeleteDoc.Trigger(nullptr, pDoc);
    EXPECT_EQ(g_pIndexByAttribute, nullptr);
}

TEST(InstalledImages, EveryIconOfTheNameTableIsInTheProgramFolder)
{
    std::ifstream in(std::string(QUARN_TEST_DATA_DIR) + "/../../scripts/gen/tango-icons.txt");
    ASSERT_TRUE(in);
    std::string sLine;
    int n = 0;
    while (std::getline(in, sLine))
    {
        if (sLine.empty() || sLine[0] == '#')
            continue;
        // Takes everything before the last space, so a destination may itself contain spaces: "a
        // b.png name" gives "a b.png".
        const std::string sDest = sLine.substr(0, sLine.rfind(' '));
        EXPECT_TRUE(wxFileExists(wxString::FromUTF8(std::string(QUARN_BIN_DIR) + "/" + sDest))) << sDest;
        ++n;
    }
    // Guards against a table that is empty or cut short, with which the loop would pass after
    // checking next to nothing.
    EXPECT_GT(n, 100);
    EXPECT_TRUE(wxFileExists(wxString::FromUTF8(std::string(QUARN_BIN_DIR) + "/bullet.gif")));
    EXPECT_TRUE(wxFileExists(wxString::FromUTF8(std::string(QUARN_BIN_DIR) + "/StartPage.css")));
}

TEST_F(Toolbar, ClicksReachTheFrameUnlessTheToolbarLinkedThem)
{
    CWQMainToolbar* p = Make();
    ASSERT_TRUE(p);
    // Zoom is the frame's command.
    wxCommandEvent zoom(wxEVT_TOOL, 26074);
    // The event is built by hand, so its source has to be filled in as a real click would do it.
    zoom.SetEventObject(p);
    p->ProcessWindowEvent(zoom);
    EXPECT_EQ(m_pFrame->m_sLastHandler, "OnViewZoomDefault");
    // The quick-settings button posts its command to the frame.
    const int nMenuID = p->GetToolByPos(1)->GetId();
    // Cleared first, so the command seen at the end must come from this click.
    m_pFrame->m_nLastMenuCommand = 0;
    wxCommandEvent menu(wxEVT_TOOL, nMenuID);
    menu.SetEventObject(p);
    p->ProcessWindowEvent(menu);
    // The command is posted and not handled inside the click, so it reaches the frame only once
    // pending events have run.
    RunPending();
    EXPECT_EQ(m_pFrame->m_nLastMenuCommand, ID_HAMBURGER_MENU);
}
