// The entities page inside the real editor, and its entity files: names
// given to new entities, edits in place, removal, the declarations a load
// takes, and a save that a load reads back as written.
#include "vkStylePagesSupport.h"
#include "vkPressButton.h"

#include "dtdeditor/DlgDTD_Entities.h"
#include "model/vkEntity.h"
#include "model/vkUser.h"

#include <wx/dir.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

namespace qdtd
{
namespace
{
// A null pointer reads as an empty text, and the result is UTF-8, so it can be compared with the
// narrow literals of the tests.
std::string Utf8(const wchar_t* s)
{
    return wxString(s ? s : L"").ToStdString(wxConvUTF8);
}

// "name=value" of every entity of the schema.
std::vector<std::string> Entities(tcDTD* pDTD)
{
    std::vector<std::string> a;
    for (unsigned i = 0; i < pDTD->GetNumEntities(); ++i)
        a.push_back(Utf8(pDTD->GetEntity(static_cast<int>(i))->GetEntity()) + "=" +
                    Utf8(pDTD->GetEntity(static_cast<int>(i))->GetValue()));
    return a;
}

// Replaces the file chooser with a scripted answer and offers the page's rows in the same
// "name=value" form as the schema's entities, so that list and schema can be compared directly.
class EntitiesPage : public tcDTDDialogTest
{
protected:
    void SetUp() override
    {
        tcDTDDialogTest::SetUp();
        m_sDir = qtest::MakeTempDir("entities");
        tPromptSetFileAnswerer([this](const tsPromptFileRequest& request, std::vector<std::wstring>& aPaths) {
            // Recorded before the answer is looked at, so a cancelled request is counted too. An
            // empty sAnswer plays the cancel; anything else is the path the user chose.
            aRequests.push_back(request);
            if (sAnswer.empty())
                return false;
            aPaths.push_back(wxString::FromUTF8(sAnswer).ToStdWstring());
            return true;
        });
    }
    void TearDown() override
    {
        // The answerer holds a pointer to this fixture, so it is removed before the fixture goes.
        tPromptSetFileAnswerer(nullptr);
        tcDTDDialogTest::TearDown();
    }
    CEntities* Page()
    {
        CEntities* p = pDlg->m_pEntities;
        // An EXPECT, as ASSERT cannot be used in a function that returns a value. A missing page
        // is reported and null still goes back to the caller.
        EXPECT_NE(nullptr, p);
        return p;
    }
    std::vector<std::string> Rows()
    {
        std::vector<std::string> a;
        for (long i = 0; i < Page()->m_pList->GetItemCount(); ++i)
            a.push_back(Text(Page()->m_pList, i, 0) + "=" + Text(Page()->m_pList, i, 1));
        return a;
    }
    std::string File(const std::string& sName, const std::string& sBytes)
    {
        const std::string sPath = m_sDir + "/" + sName;
        qtest::WriteFile(sPath, sBytes);
        return sPath;
    }
    std::wstring W(const std::string& s) { return wxString::FromUTF8(s).ToStdWstring(); }

    std::string m_sDir;
    std::string sAnswer;
    std::vector<tsPromptFileRequest> aRequests;
};
}

TEST_F(EntitiesPage, NewEntitiesTakeTheFirstFreeDashName)
{
    t.doc.GetDTD()->AddEntity(L"copy", L"\u00a9");
    Open();
    EXPECT_EQ((std::vector<std::string>{"copy=\u00a9"}), Rows());
    EXPECT_FALSE(Page()->m_pTextEntity->IsEnabled());
    EXPECT_FALSE(Page()->FindWindow(ID_ENTITIES_REMOVE)->IsEnabled());
    // Cleared after opening, so the flag found later can only come from the three additions.
    t.doc.m_bDTDChanged = false;
    tcEventCount changed(Evt_EntityChanged);
    for (int i = 0; i < 3; ++i)
        qtest::PressButton(Page(), ID_ENTITIES_ADD);
    // The first free name is a bare dash and counting goes on from 2, so the sequence is "-",
    // "-2", "-3" with no "-1". Their values start empty.
    EXPECT_EQ((std::vector<std::string>{"copy=\u00a9", "-=", "-2=", "-3="}), Entities(t.doc.GetDTD()));
    EXPECT_EQ(Entities(t.doc.GetDTD()), Rows());
    EXPECT_EQ(3, changed.n);
    // Each addition selects the new row, the last one being row 3 behind "copy".
    EXPECT_EQ(3, Page()->m_nSelected);
    EXPECT_EQ("-3", Page()->m_pTextEntity->GetValue().ToStdString());
    EXPECT_TRUE(Page()->m_pTextEntity->IsEnabled());
    EXPECT_TRUE(t.doc.m_bDTDChanged);

    // Typing renames in place, keystroke by keystroke.
    ClickRow(Page()->m_pList, 1);
    // Moving to another row fills the two text fields, and that must not count as an edit: the
    // total stays at 3. The two SetValue calls after it add one event each, giving 5.
    EXPECT_EQ(3, changed.n);
    Page()->m_pTextEntity->SetValue(L"nbsp");
    Page()->m_pTextValue->SetValue(L"\u00a0");
    EXPECT_EQ("nbsp=\u00a0", Rows()[1]);
    EXPECT_EQ(5, changed.n);
    // Renaming row 1 to "nbsp" set the bare dash free, so the next entity takes "-" again instead
    // of going on to "-4".
    qtest::PressButton(Page(), ID_ENTITIES_ADD);
    EXPECT_EQ("-=", Entities(t.doc.GetDTD()).back());
    ShowEditorPage(pDlg, Page());
    StyleShot("dtd_entities.png");
}

TEST_F(EntitiesPage, RemovalAsksAndMarksTheSchemaChanged)
{
    t.doc.GetDTD()->AddEntity(L"a", L"1");
    t.doc.GetDTD()->AddEntity(L"b", L"2");
    Open();
    tcScriptedPrompts prompts;
    ClickRow(Page()->m_pList, 0);
    // Both marks are cleared here so that a refused removal can be shown to leave them alone.
    t.doc.m_bDTDChanged = false;
    t.doc.ClearDirty();
    tcEventCount removed(Evt_EntityRemoved), schema(Evt_DTDStructureHasChanged);
    // Answering no keeps the entity and its selection, and sends no event.
    prompts.nAnswer = wxNO;
    qtest::PressButton(Page(), ID_ENTITIES_REMOVE);
    EXPECT_EQ(2u, Rows().size());
    EXPECT_EQ(0, Page()->m_nSelected);
    EXPECT_FALSE(t.doc.IsDirty());
    EXPECT_EQ(0, removed.n);

    prompts.nAnswer = wxYES;
    qtest::PressButton(Page(), ID_ENTITIES_REMOVE);
    EXPECT_EQ((std::vector<std::string>{"b=2"}), Entities(t.doc.GetDTD()));
    EXPECT_EQ(Entities(t.doc.GetDTD()), Rows());
    // After a removal nothing is selected, and no neighbour is picked in its place; the value
    // field goes off with it.
    EXPECT_EQ(-1, Page()->m_nSelected);
    EXPECT_FALSE(Page()->m_pTextValue->IsEnabled());
    EXPECT_EQ(1, removed.n);
    EXPECT_EQ(1, schema.n);
    EXPECT_TRUE(t.doc.m_bDTDChanged);
    EXPECT_TRUE(t.doc.IsDirty());
    // Nothing selected: typing changes nothing.
    Page()->m_pTextEntity->SetValue(L"x");
    EXPECT_EQ((std::vector<std::string>{"b=2"}), Entities(t.doc.GetDTD()));
}

TEST_F(EntitiesPage, ALoadTakesOneDeclarationPerLine)
{
    struct tsCase
    {
        const char* sWhat;
        std::string sBytes;
        std::vector<std::string> aEntities;
    };
    // Sized by the compiler: its bytes without the closing NUL.
    static const char sUTF16[] = "\xFF\xFE<\0!\0E\0N\0T\0I\0T\0Y\0 \0u\0 \0\"\0\xE9\0\"\0>\0";
    // Two declarations on one line cost that whole line, so only "c" is taken. Parameter entities,
    // single quotes and empty values are passed over. References are resolved once: "&amp;lt;"
    // becomes "&lt;" and stops there, while "&pc;" finds the "50%" declared a line earlier. A name
    // that exists gets its new value in its old place, and new names go to the end.
    const tsCase aCases[] = {
        {"plain, last line without a break",
         "<?xml version=\"1.0\"?>\n<!ENTITY a \"one\">\r\n<!ENTITY b \"two\">", {"a=one", "b=two"}},
        {"two on one line", "<!ENTITY a \"1\"><!ENTITY b \"2\">\n<!ENTITY c \"3\">\n", {"c=3"}},
        {"parameter entity, single quotes, empty value",
         "<!ENTITY % p \"x\">\n<!ENTITY q 'y'>\n<!ENTITY e \"\">\n", {}},
        {"character references and an earlier entity",
         "<!ENTITY pc \"50&#x25;\">\n<!ENTITY both \"&pc; or &#37;\">\n", {"pc=50%", "both=50% or %"}},
        {"the predefined five", "<!ENTITY x \"&lt;&amp;lt;&gt;&quot;&apos;\">\n", {"x=<&lt;>\"'"}},
        {"an existing name keeps its place",
         "<!ENTITY z \"new\">\n<!ENTITY old \"replaced\">\n", {"old=replaced", "keep=k", "z=new"}},
        {"UTF-16 with its mark", std::string(sUTF16, sizeof sUTF16 - 1),
         {"u=\u00e9"}},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sWhat);
        tcDocument doc;
        doc.CreateDoc(L"Entities");
        // The case is recognised by the word "existing" in its description, so rewording that text
        // would also drop the two entities it starts with.
        if (std::string(c.sWhat).find("existing") != std::string::npos)
        {
            doc.GetDTD()->AddEntity(L"old", L"o");
            doc.GetDTD()->AddEntity(L"keep", L"k");
        }
        const int n = tLoadEntityFile(doc.GetDTD(), W(File("in.ent", c.sBytes)));
        std::vector<std::string> aExpected;
        for (const std::string& s : c.aEntities)
            aExpected.push_back(wxString::FromUTF8(s).ToStdString(wxConvUTF8));
        EXPECT_EQ(aExpected, Entities(doc.GetDTD()));
        // The result is never negative for a file that was read, even if it held nothing of use;
        // -1 is kept for a file that cannot be opened.
        EXPECT_LE(0, n);
        doc.DeleteDoc();
    }
    EXPECT_EQ(-1, tLoadEntityFile(nullptr, W(m_sDir + "/missing.ent")));
}

TEST_F(EntitiesPage, ASavedFileReadsBackAsWritten)
{
    tcDTD* pDTD = t.doc.GetDTD();
    pDTD->AddEntity(L"-", L"dash");
    pDTD->AddEntity(L"-2", L"");
    pDTD->AddEntity(L"amp", L"&");
    pDTD->AddEntity(L"marks", L"<b> & \"q\" 'a' 100%");
    pDTD->AddEntity(L"ref", L"see &marks;");
    pDTD->AddEntity(L"\u00e9t\u00e9", L"\u00e9");
    pDTD->AddEntity(L"a<b", L"x");
    const std::string sPath = m_sDir + "/out.ent";
    ASSERT_TRUE(tSaveEntityFile(&t.doc, W(sPath)));
    const std::string sBytes = qtest::ReadFile(sPath);
    // "-" and "amp" are not written. In "marks" the markup characters and the percent sign become
    // references, while the "&marks;" in "ref" is seen as a reference and kept as it stands. Names
    // are escaped too, as in "a&lt;b".
    EXPECT_EQ("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!ENTITY -2 \"\">\n"
              "<!ENTITY marks \"&lt;b&gt; &amp; &quot;q&quot; &apos;a&apos; 100&#x25;\">\n"
              "<!ENTITY ref \"see &marks;\">\n"
              "<!ENTITY \xC3\xA9t\xC3\xA9 \"\xC3\xA9\">\n"
              "<!ENTITY a&lt;b \"x\">\n",
              sBytes);

    tcDocument doc;
    doc.CreateDoc(L"Entities");
    // Five declarations are in the file but four come back, because "-2" has an empty value. "ref"
    // returns with the text of "marks" put in, which works because "marks" stands before it.
    EXPECT_EQ(4, tLoadEntityFile(doc.GetDTD(), W(sPath)));
    EXPECT_EQ((std::vector<std::string>{"marks=<b> & \"q\" 'a' 100%", "ref=see <b> & \"q\" 'a' 100%",
                                        "\xC3\xA9t\xC3\xA9=\xC3\xA9", "a<b=x"}),
              Entities(doc.GetDTD()));
    doc.DeleteDoc();

    // A second save replaces the file whole and leaves nothing beside it.
    pDTD->DeleteEntity(3);
    ASSERT_TRUE(tSaveEntityFile(&t.doc, W(sPath)));
    EXPECT_EQ(std::string::npos, qtest::ReadFile(sPath).find("<!ENTITY marks"));
    wxArrayString aFiles;
    wxDir::GetAllFiles(wxString::FromUTF8(m_sDir), &aFiles);
    // The folder is made for this test, so a count of one means that saving left no helper file
    // behind.
    EXPECT_EQ(1u, aFiles.size());
    // A folder that does not exist is refused.
    EXPECT_FALSE(tSaveEntityFile(&t.doc, W(m_sDir + "/none/out.ent")));
}

TEST_F(EntitiesPage, TheButtonsSaveAndLoadThroughTheChooser)
{
    t.doc.GetDTD()->AddEntity(L"one", L"1");
    Open();
    sAnswer = m_sDir + "/page.dtd";
    qtest::PressButton(Page(), ID_ENTITIES_SAVE);
    // An ASSERT, since the first request is read right after it.
    ASSERT_EQ(1u, aRequests.size());
    EXPECT_EQ(tePromptFileKind::Save, aRequests[0].eKind);
    EXPECT_EQ(L"Entities.ent", aRequests[0].sDefaultFile);
    EXPECT_NE(std::wstring::npos, aRequests[0].sWildcard.find(L"*.dtd"));
    EXPECT_NE(std::string::npos, qtest::ReadFile(sAnswer).find("<!ENTITY one \"1\">"));

    sAnswer = File("more.ent", "<!ENTITY one \"uno\">\n<!ENTITY two \"2\">\n");
    ClickRow(Page()->m_pList, 0);
    t.doc.m_bDTDChanged = false;
    tcEventCount changed(Evt_EntityChanged);
    qtest::PressButton(Page(), ID_ENTITIES_LOAD);
    EXPECT_EQ(tePromptFileKind::Open, aRequests.back().eKind);
    EXPECT_EQ((std::vector<std::string>{"one=uno", "two=2"}), Rows());
    // A load rebuilds the list and drops the selection made just before. It marks the schema as
    // changed but sends no Evt_EntityChanged.
    EXPECT_EQ(-1, Page()->m_nSelected);
    EXPECT_EQ(0, changed.n);
    EXPECT_TRUE(t.doc.m_bDTDChanged);

    // A cancelled chooser and a file without declarations change nothing.
    sAnswer.clear();
    qtest::PressButton(Page(), ID_ENTITIES_LOAD);
    sAnswer = File("none.ent", "nothing here\n");
    t.doc.m_bDTDChanged = false;
    qtest::PressButton(Page(), ID_ENTITIES_LOAD);
    EXPECT_EQ(2u, Rows().size());
    EXPECT_FALSE(t.doc.m_bDTDChanged);
}

TEST_F(EntitiesPage, WithoutTheSchemaPrivilegeNothingIsLoaded)
{
    Open();
    tcUserManager* pUsers = t.doc.GetUserManager();
    tcUser* pUser = pUsers->AddUser(L"reader", L"pw", L"", L"", nullptr);
    pUsers->SetEnabled(true);
    pUsers->ForceLogon(pUser);
    // The privilege is taken away from the user already logged on, with user management switched
    // on, so the page meets the refusal while it is open.
    pUser->RemovePrivilege(100);
    sAnswer = File("some.ent", "<!ENTITY a \"1\">\n");
    qtest::PressButton(Page(), ID_ENTITIES_LOAD);
    // The refusal comes before the chooser. A usable file is scripted all the same, so a load that
    // slipped through would show up as an entity.
    EXPECT_TRUE(aRequests.empty());
    EXPECT_EQ(0u, t.doc.GetDTD()->GetNumEntities());
    EXPECT_EQ(0, Page()->m_pList->GetItemCount());
}
}
