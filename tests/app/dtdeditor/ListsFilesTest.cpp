// The item and label files of the Lists page, written and read through the
// page's buttons with scripted file dialogs: quoting, encodings, line ends,
// short and long files, and failed saves.
#include "vkFileSizeLimit.h"
#include "vkListsFixture.h"

#include <wx/dir.h>

namespace qdtd
{
namespace
{
// Adds a folder of its own to the Lists page fixture, together with short names for reading and
// writing files in it.
class tcListsFiles : public tcListsPageTest
{
protected:
    void SetUp() override
    {
        tcListsPageTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the work
        // here would go on for a skipped test.
        if (IsSkipped())
            return;
        sDir = qtest::MakeTempDir("listsfiles");
    }
    std::wstring Path(const char* sName) const { return wxString(sDir + "/" + sName).ToStdWstring(); }
    std::string Read(const char* sName) const { return qtest::ReadFile(sDir + "/" + sName); }
    void Write(const char* sName, const std::string& sBytes) const { qtest::WriteFile(sDir + "/" + sName, sBytes); }
    // Labels that need quoting in CSV, in two sets.
    void AddAwkwardLabels()
    {
        // Between them the two sets and the renamed item cover a comma, inner quotes and an empty
        // label. Labels are renamed through the item's ID, the item itself through its position.
        // Renaming the item leaves its label "German:blue" as it was.
        pGerman = AddLabelSet(pColour, L"German");
        pFrench = AddLabelSet(pColour, L"French");
        pGerman->RenameLabel(ID(0), L"rot, dunkel");
        pGerman->RenameLabel(ID(1), L"say \"grün\"");
        pFrench->RenameLabel(ID(2), L"");
        pColour->RenameListItem(2, L"blue, light");
    }
    tcAttrList* AddEmptyList(const wchar_t* sName)
    {
        tcDTD& dtd = *t.doc.GetDTD();
        tcAttrList* pList = new tcAttrList(sName);
        // The list gets its ID before it joins the schema. The returned pointer is the one handed
        // over, so tests can watch the list while the page fills it.
        pList->SetID(dtd.AssignListID());
        dtd.AddAttrListLoad(pList);
        return pList;
    }

    std::string sDir;
    tcLabelSet *pGerman = nullptr, *pFrench = nullptr;
};

// The UTF-8 byte order mark, which the saved files begin with.
const std::string kMark = "\xEF\xBB\xBF";
}

TEST_F(tcListsFiles, ItemsRoundTripThroughCSVWithCommasQuotesAndTwoLabelColumns)
{
    AddAwkwardLabels();
    tcAttrList* pFresh = AddEmptyList(L"Fresh");
    CLists* p = Open();
    tcPageScript script;
    script.asFile = {Path("colours.csv")};
    Press(ID_LISTS_ITEM_SAVE);
    ASSERT_EQ(1u, script.asDefaultFiles.size());
    EXPECT_EQ(L"Colour.csv", script.asDefaultFiles[0]);
    // A field is quoted only where it holds a comma or a quote, and inner quotes are doubled: say
    // "grün" becomes "say ""grün""". The empty French label of the last item leaves a bare comma
    // at the end of its line.
    EXPECT_EQ(kMark + "red,\"rot, dunkel\",French:red\n"
                      "green,\"say \"\"grün\"\"\",French:green\n"
                      "\"blue, light\",German:blue,\n",
              Read("colours.csv"));

    // Into an empty list: the items come back with new IDs and one "-" set
    // per label column.
    Click(p->m_pListLists, 1);
    // Read before the load, because the first loaded item must take exactly this ID.
    const unsigned uNext = t.doc.GetDTD()->GetNextListID();
    script.asFile = {Path("colours.csv")};
    Press(ID_LISTS_ITEM_LOAD);
    EXPECT_EQ(Texts(pColour), Texts(pFresh));
    EXPECT_EQ(uNext, pFresh->GetItemID(0));
    ASSERT_EQ(2u, pFresh->GetNumLabelSets());
    EXPECT_EQ(L"-", std::wstring(pFresh->GetLabelSet(0)->GetName()));
    EXPECT_EQ(L"-", std::wstring(pFresh->GetLabelSet(1)->GetName()));
    EXPECT_EQ(Labels(pGerman), Labels(pFresh->GetLabelSet(0)));
    EXPECT_EQ(Labels(pFrench), Labels(pFresh->GetLabelSet(1)));
    // Labels belong to items by ID, so the second set must list the same IDs in the same order as
    // the items.
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(pFresh->GetItemID(i), pFresh->GetLabelSet(1)->GetLabelIDFromIndex(i));
    // The page shows what was loaded, once, and the last line's item.
    EXPECT_EQ(Texts(pFresh), Column(p->m_pListItems, 0));
    EXPECT_EQ(2, Selected(p->m_pListItems));
    EXPECT_TRUE(t.doc.IsDirty());

    // Into the same list: every item found by its text, nothing added.
    Click(p->m_pListLists, 0);
    // A copy taken before the load; comparing the set with itself afterwards would prove nothing.
    const std::vector<std::wstring> asGerman = Labels(pGerman);
    script.asFile = {Path("colours.csv")};
    Press(ID_LISTS_ITEM_LOAD);
    EXPECT_EQ(3u, pColour->GetNumItems());
    EXPECT_EQ(2u, pColour->GetNumLabelSets());
    EXPECT_EQ(asGerman, Labels(pGerman));
}

TEST_F(tcListsFiles, ALoadHoldsThePerItemRefillsAndAnnouncesTheListOnce)
{
    tcAttrList* pFresh = AddEmptyList(L"Fresh");
    Write("many.txt", "a,1\nb,2\nc,3\nd,4\n");
    CLists* p = Open();
    Click(p->m_pListLists, 1);
    tcPageScript script;
    // Counting starts after the list is selected, so only what the load announces is counted.
    tcEventCount changed(Evt_ListChanged);
    tcEventCount added(Evt_LabelSetAdded);
    script.asFile = {Path("many.txt")};
    Press(ID_LISTS_ITEM_LOAD);
    EXPECT_EQ(4u, pFresh->GetNumItems());
    EXPECT_EQ(1, changed.n);
    // Four lines carry a label, yet one set is added: the first line creates it and the others
    // fill it.
    EXPECT_EQ(1, added.n);
    // The events held back during the load must be released again, or later changes to lists would
    // go unannounced.
    EXPECT_EQ(0, Evt_ListChanged.GetSuppressCount());
    EXPECT_EQ((std::vector<std::wstring>{L"1", L"2", L"3", L"4"}), Labels(pFresh->GetLabelSet(0)));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c", L"d"}), Column(p->m_pListItems, 0));
}

struct tsEncodingCase
{
    const char* sName;
    std::string sBytes;
};

// Runs the same load over each encoding; the expected texts stay the same whatever the bytes.
class ListsItemEncodings : public tcListsFiles, public ::testing::WithParamInterface<tsEncodingCase>
{
};

// "grün,vert" then "żółty" (yellow) with the line ends of each form.
TEST_P(ListsItemEncodings, AreDecidedByTheMark)
{
    tcAttrList* pFresh = AddEmptyList(L"Fresh");
    Write("enc.txt", GetParam().sBytes);
    CLists* p = Open();
    Click(p->m_pListLists, 1);
    tcPageScript script;
    script.asFile = {Path("enc.txt")};
    Press(ID_LISTS_ITEM_LOAD);
    EXPECT_EQ((std::vector<std::wstring>{L"grün", L"żółty"}), Texts(pFresh));
    ASSERT_EQ(1u, pFresh->GetNumLabelSets());
    // The second line has no label field, so its item text serves as the label too.
    EXPECT_EQ((std::vector<std::wstring>{L"vert", L"żółty"}), Labels(pFresh->GetLabelSet(0)));
}

// The UTF-16 forms hold NUL bytes, so their lengths are given; otherwise the string would end at
// the first one. For the first: mark 2, "grün,vert" 18, line end 4, "żółty" 10 and a last line
// feed 2 make 36. The second form ends its first line with a lone carriage return and its last
// with nothing, which gives 32.
INSTANTIATE_TEST_SUITE_P(
    Forms, ListsItemEncodings,
    ::testing::Values(
        tsEncodingCase{"utf16le", std::string("\xFF\xFE"
                                              "g\0r\0\xFC\0n\0,\0v\0e\0r\0t\0\r\0\n\0"
                                              "\x7C\x01\xF3\0\x42\x01t\0y\0\n\0",
                                              36)},
        tsEncodingCase{"utf16be", std::string("\xFE\xFF"
                                              "\0g\0r\0\xFC\0n\0,\0v\0e\0r\0t\0\r"
                                              "\x01\x7C\0\xF3\x01\x42\0t\0y",
                                              32)},
        tsEncodingCase{"utf8", "\xEF\xBB\xBFgr\xC3\xBCn,vert\n\xC5\xBC\xC3\xB3\xC5\x82ty\n"}),
    [](const ::testing::TestParamInfo<tsEncodingCase>& info) { return info.param.sName; });

TEST_F(tcListsFiles, AnExistingTextOnlySetsItsLabelsAndExtraFieldsAddADashSet)
{
    pGerman = AddLabelSet(pColour, L"German");
    // A second item with the text "green" but an ID and label of its own, to see which of the two
    // a line in the file reaches.
    pColour->AddListItem(static_cast<int>(t.doc.GetDTD()->AssignListID()), L"green", true);
    pGerman->AddLabel(pColour->GetItemID(3), L"second green");
    const unsigned uGreen = ID(1);
    // Empty lines are skipped; a line without label fields gives every set
    // the item text.
    Write("upd.txt", kMark + "green,grün,vert\n\npink\n");
    CLists* p = Open();
    tcPageScript script;
    script.asFile = {Path("upd.txt")};
    Press(ID_LISTS_ITEM_LOAD);
    EXPECT_EQ((std::vector<std::wstring>{L"red", L"green", L"blue", L"green", L"pink"}), Texts(pColour));
    EXPECT_EQ(uGreen, ID(1));
    // The line for "green" changes the first match alone; the later one in row 3 keeps "second
    // green". "pink" is new and, lacking label fields, is labelled with its own text.
    EXPECT_EQ((std::vector<std::wstring>{L"German:red", L"grün", L"German:blue", L"second green", L"pink"}),
              Labels(pGerman));
    ASSERT_EQ(2u, pColour->GetNumLabelSets());
    tcLabelSet* pDash = pColour->GetLabelSet(1);
    EXPECT_EQ(L"-", std::wstring(pDash->GetName()));
    // The line for "green" has two label fields but there is one set, so a "-" set is made for the
    // second. Items the file gives no label for start with their item text there.
    EXPECT_EQ((std::vector<std::wstring>{L"red", L"vert", L"blue", L"green", L"pink"}), Labels(pDash));
    EXPECT_EQ(4, Selected(p->m_pListItems));
}

TEST_F(tcListsFiles, AFileThatCannotBeOpenedOrACancelChangesNothing)
{
    CLists* p = Open();
    tcPageScript script;
    // With no path scripted the file dialog counts as cancelled.
    Press(ID_LISTS_ITEM_LOAD);
    script.asFile = {Path("missing.txt")};
    Press(ID_LISTS_ITEM_LOAD);
    script.asFile = {Path("missing.txt")};
    Press(ID_LISTS_LABEL_LOAD);
    EXPECT_EQ(3u, pColour->GetNumItems());
    // A load that fails stays silent, whereas a failed save shows a message box.
    EXPECT_TRUE(script.asBoxes.empty());
    EXPECT_FALSE(t.doc.IsDirty());
    (void)p;
}

// --- Labels -------------------------------------------------------------------------

TEST_F(tcListsFiles, LabelsRoundTripAsTextAndCSVAndLeaveTheDocumentClean)
{
    AddAwkwardLabels();
    CLists* p = Open();
    ASSERT_EQ(pGerman, p->GetSelectedLabelSet());
    tcPageScript script;
    // The paths answer the two presses in turn. The ending decides the form: the .csv file is
    // quoted, the .txt file holds the labels as they are.
    script.asFile = {Path("german.csv"), Path("german.txt")};
    Press(ID_LISTS_LABEL_SAVE);
    Press(ID_LISTS_LABEL_SAVE);
    EXPECT_EQ(L"German.txt", script.asDefaultFiles[0]);
    EXPECT_EQ(kMark + "\"rot, dunkel\"\n\"say \"\"grün\"\"\"\nGerman:blue\n", Read("german.csv"));
    EXPECT_EQ(kMark + "rot, dunkel\nsay \"grün\"\nGerman:blue\n", Read("german.txt"));

    const std::vector<std::wstring> asBefore = Labels(pGerman);
    tcEventCount renamed(Evt_LabelRenamed);
    script.asFile = {Path("german.csv"), Path("german.txt")};
    Press(ID_LISTS_LABEL_LOAD);
    Press(ID_LISTS_LABEL_LOAD);
    EXPECT_EQ(asBefore, Labels(pGerman));
    // Labels that match what is already there are not renamed, so no event is sent and the
    // document stays clean.
    EXPECT_EQ(0, renamed.n);
    EXPECT_FALSE(t.doc.IsDirty());
}

TEST_F(tcListsFiles, ASetWithoutANameIsSavedAsLabels)
{
    pGerman = AddLabelSet(pColour, L"");
    Open();
    tcPageScript script;
    // No path is scripted, so the save is cancelled, but the suggested name is recorded before
    // that.
    Press(ID_LISTS_LABEL_SAVE);
    ASSERT_EQ(1u, script.asDefaultFiles.size());
    EXPECT_EQ(L"Labels.txt", script.asDefaultFiles[0]);
}

// sName becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores. The ending of sFile selects between plain lines and CSV.
struct tsLabelLoadCase
{
    const char* sName;
    const char* sFile;
    std::string sBytes;
    std::vector<std::wstring> asLabels;
};

class ListsLabelLoad : public tcListsFiles, public ::testing::WithParamInterface<tsLabelLoadCase>
{
};

// The set starts as German:red, German:green, German:blue.
TEST_P(ListsLabelLoad, MatchesLinesToLabelsByPosition)
{
    const tsLabelLoadCase& c = GetParam();
    pGerman = AddLabelSet(pColour, L"German");
    Write(c.sFile, c.sBytes);
    CLists* p = Open();
    tcPageScript script;
    script.asFile = {Path(c.sFile)};
    Press(ID_LISTS_LABEL_LOAD);
    EXPECT_EQ(c.asLabels, Labels(pGerman));
    // The list on the page must show the same labels as the set, without being reopened.
    EXPECT_EQ(c.asLabels, Column(p->m_pListLabels, 0));
    EXPECT_EQ((std::vector<std::wstring>{L"red", L"green", L"blue"}), Texts(pColour));
}

// Labels beyond the end of the file keep their text, and lines beyond the last label are dropped.
// An empty line is not skipped here but empties its label, unlike in item files. A lone carriage
// return ends a line as well. Only the lower-case .csv ending removes quotes: """" gives a single
// quote there, while .CSV keeps every character.
INSTANTIATE_TEST_SUITE_P(
    Files, ListsLabelLoad,
    ::testing::Values(
        tsLabelLoadCase{"short_with_final_break", "short.txt", kMark + "rot\ngr\xC3\xBCn\n", {L"rot", L"grün", L"German:blue"}},
        tsLabelLoadCase{"short_without_break", "short.txt", "rot", {L"rot", L"German:green", L"German:blue"}},
        tsLabelLoadCase{"extra_lines_ignored", "long.txt", "a\nb\nc\nd\ne\n", {L"a", L"b", L"c"}},
        tsLabelLoadCase{"empty_line_in_the_middle", "gap.txt", "a\n\nc\n", {L"a", L"", L"c"}},
        tsLabelLoadCase{"carriage_returns", "cr.txt", "a\r\nb\rc\r\n", {L"a", L"b", L"c"}},
        tsLabelLoadCase{"csv_unquoted", "q.csv", "\"x, y\"\n\"say \"\"hi\"\"\"\n\"\"\"\"\n",
                        {L"x, y", L"say \"hi\"", L"\""}},
        tsLabelLoadCase{"upper_case_csv_is_plain_text", "q.CSV", "\"x, y\"\n\"a\"\"b\"\n",
                        {L"\"x, y\"", L"\"a\"\"b\"", L"German:blue"}}),
    [](const ::testing::TestParamInfo<tsLabelLoadCase>& info) { return info.param.sName; });

TEST_F(tcListsFiles, ASaveThatCannotBeWrittenSaysSoAndKeepsTheOldFile)
{
    pGerman = AddLabelSet(pColour, L"German");
    Open();
    tcPageScript script;
    // A folder that does not exist.
    script.asFile = {Path("gone/labels.txt"), Path("gone/items.csv")};
    Press(ID_LISTS_LABEL_SAVE);
    Press(ID_LISTS_ITEM_SAVE);
    ASSERT_EQ(2u, script.asBoxes.size());
    EXPECT_EQ(L"The file could not be saved.", script.asBoxes[0]);
    EXPECT_EQ(L"The file could not be saved.", script.asBoxes[1]);

    // A disk that fills up halfway through the new file.
    const std::string sOld(200, 'o');
    Write("labels.txt", sOld);
    script.asFile = {Path("labels.txt")};
    {
        // The limit applies to this block alone, so it is lifted before the files are read back.
        // The mark and "German:red" already need 13 bytes.
        qtest::tcFileSizeLimit limit(10);
        Press(ID_LISTS_LABEL_SAVE);
    }
    EXPECT_EQ(3u, script.asBoxes.size());
    // The old content survives whole, which requires that a save does not write over the file
    // before the new one is complete.
    EXPECT_EQ(sOld, Read("labels.txt"));
    // Nothing is left beside it.
    int nFiles = 0;
    wxString sName;
    wxDir dir{wxString(sDir)};
    for (bool b = dir.GetFirst(&sName); b; b = dir.GetNext(&sName))
        ++nFiles;
    // The one file counted is labels.txt itself; a half-written helper file would make it two.
    EXPECT_EQ(1, nFiles);
}
}
