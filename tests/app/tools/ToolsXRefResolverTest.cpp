// The cross-reference resolver on a small dictionary: field lists, parts,
// patterns, skips, homonym filters, reference types and the report.
#include "../../support/DocTestSupport.h"
#include "vkCaptureStdout.h"

#include "tools/vkTools.h"

#include "foundation/vkExternalTools.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"
#include "model/vkReference.h"
#include "settings/vkAppProperties.h"
#include "settings/vkConfig.h"
#include "settings/vkOptions.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Entries with an "xr" element (attribute Text, and Id for field links)
// and the References element type 6.
struct tcXRefDoc
{
    // Declared first, so it is destroyed last; the pointers below lead into this document and are
    // not owned here.
    qdoc::tcTestDoc d{true};
    tcElement* pXR = nullptr;
    tcAttribute* pText = nullptr;
    tcAttribute* pId = nullptr;
    tcLanguage* pSection = nullptr;
    tcXRefDoc()
    {
        using namespace qnode;
        tcDTD& dtd = *d.doc.GetDTD();
        // The resolver stores its results in nodes of this type, so the DTD has to know it before
        // a run.
        AddType(dtd, L"References", 6, NODE_REFERENCES);
        pXR = AddType(dtd, L"xr", 20);
        pText = AddAttr(pXR, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Text");
        pId = AddAttr(pXR, 2, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Id");
        // Allows any number of xr children in an entry (type 4), so that one entry can carry
        // several sources.
        dtd.GetElementByID(4)->AddChildElement(pXR, CHILD_ZEROORMORE, 0);
        pSection = d.pRoot->AddLanguage(L"English", 0);
        // Tools_CrossReferenceResolver takes no arguments and finds its document through g_App.
        g_App.AppSetDoc(&d.doc);
    }
    ~tcXRefDoc() { g_App.AppSetDoc(nullptr); }
    // Entries go into the one section in call order. That section is also where Targets looks up
    // the IDs it finds.
    tcEntry* Entry(const wchar_t* sLemma, int nHom = 0)
    {
        tcEntry* e = d.Entry(sLemma, nHom);
        pSection->AddChildLast(e);
        return e;
    }
    tcNode* XR(tcEntry* e, const wchar_t* sText, const wchar_t* sId = nullptr)
    {
        tcNode* p = d.doc.AllocateElementByID(20, true, false);
        p->SetAttributeS(pText, sText);
        // Without an sId the attribute stays unset, which is not the same as set to an empty text.
        if (sId)
            p->SetAttributeS(pId, sId);
        e->AddChildLast(p);
        return p;
    }
    // The targets of every References child, as "lemma#hom/type".
    std::vector<std::wstring> Targets(tcNode* pXR)
    {
        std::vector<std::wstring> a;
        for (tcNode* p : pXR->GetChildren())
            if (auto* pRefs = dynamic_cast<tcReferences*>(p))
                for (unsigned i = 0; i < pRefs->GetNumRefEntries(); ++i)
                {
                    // A reference holds just the target's ID, so the entry is searched for among
                    // the section's children. An ID that no child has shows as "?#-1/type" and
                    // does not vanish from the result.
                    tcEntry* pTarget = nullptr;
                    for (tcNode* e : pSection->GetChildren())
                        if (e->GetID() == pRefs->GetRefEntryID(int(i)))
                            pTarget = static_cast<tcEntry*>(e);
                    a.push_back(std::wstring(pTarget ? pTarget->GetLemmaSign() : L"?") + L"#" +
                                std::to_wstring(pTarget ? pTarget->GetHomNum() : -1) + L"/" +
                                std::to_wstring(pRefs->GetRefType(int(i))));
                }
        return a;
    }
};

// Every test starts with its own settings file, so patterns set in one test do not reach the next.
// A test builds its document, calls Set for the options it needs and then Run.
class XRefResolver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tCreateSettingsFile(wxString::FromUTF8(qtest::MakeTempDir("xref") + "/wqTerm.conf"));
        tPromptSetNoUserInteraction(true);
    }
    void TearDown() override
    {
        tPromptSetNoUserInteraction(false);
        tDeleteSettingsFile();
    }
    static void Set(const wchar_t* sKey, const wchar_t* sValue)
    {
        tGetOptions()->SetProperty(tTYPE_STRING, L"/ReferenceResolver", sKey, sValue);
    }
    // Returns what the tool prints; the counts and the path of the report are read from this text.
    static std::string Run()
    {
        return qtest::tCaptureStdout([] { Tools_CrossReferenceResolver(); });
    }
};
}  // namespace

TEST_F(XRefResolver, FieldListsAsATable)
{
    tcXRefDoc doc;
    // An item reads "element/attribute", items are parted by ";". A repeated full item is kept
    // once, so "xr/Text;xr/Text;xr/Id" gives two, but repeated items with no attribute are each
    // kept. The last row holds the malformed ones: no slash, nothing at all, unknown element,
    // unknown attribute, one slash too many, no element.
    struct tsCase
    {
        const wchar_t* sText;
        std::vector<std::pair<tcElement*, tcAttribute*>> aItems;
    } aCases[] = {
        {L"xr/Text", {{doc.pXR, doc.pText}}},
        {L"xr/Text;xr/Text;xr/Id", {{doc.pXR, doc.pText}, {doc.pXR, doc.pId}}},
        {L"xr/", {{doc.pXR, nullptr}}},
        {L"xr/;xr/", {{doc.pXR, nullptr}, {doc.pXR, nullptr}}},
        {L"xr;;nope/Text;xr/Nope;xr/Text/x;/Text", {}},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(wxString(c.sText).utf8_str().data());
        std::vector<tsFieldItem> a;
        tGetFieldListFromStr(&doc.d.doc, a, c.sText);
        // Stops the test on a wrong size, because the loop indexes both lists with the same i.
        ASSERT_EQ(a.size(), c.aItems.size());
        for (size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_EQ(a[i].pElement, c.aItems[i].first);
            EXPECT_EQ(a[i].pAttribute, c.aItems[i].second);
        }
    }
    std::vector<tsFieldItem> a;
    // Names can be looked up through a document's DTD alone; without a document the list stays
    // empty.
    tGetFieldListFromStr(nullptr, a, L"xr/Text");
    EXPECT_TRUE(a.empty());
}

// Headword mode: split outside parentheses, the capture group, the type of
// an earlier part, skip and empty parts, the homonym filter, a new type,
// one References node per part kept, and the report.
TEST_F(XRefResolver, HeadwordModeParts)
{
    tcXRefDoc doc;
    // Two homonyms of one lemma, so that the homonym filter has something to choose between.
    doc.Entry(L"apple", 1);
    doc.Entry(L"apple", 2);
    doc.Entry(L"bread");
    tcEntry* pSource = doc.Entry(L"source");
    // Splits into four parts, since the comma in "(x, y)" is inside parentheses. The first two are
    // added, the third is skipped, and "<>" captures an empty name. Together with the empty field
    // of the next entry that makes "Empty: 2".
    tcNode* pXR = doc.XR(pSource, L"see: <apple> 2, <bread> (x, y), skip <bread>, <>");
    tcNode* pEmpty = doc.XR(doc.Entry(L"other"), L"");
    Set(L"Element", L"xr");
    Set(L"Attribute", L"Text");
    // Matches the first part alone ("see:"); the second part has no type of its own and takes over
    // this one.
    Set(L"Type", L"^(\\w+):");
    Set(L"Ref", L"<(\\w*)>");
    // Matches "> 2" in the first part but not "> (x" in the second, where no digit follows the
    // space. So 2 is carried over there as well.
    Set(L"Homonym", L"> (\\d)");
    Set(L"Skip", L"skip");
    Set(L"Split", L",");
    const std::string sLog = Run();
    EXPECT_NE(sLog.find("Added: 2; Unmatched: 0; Empty: 2; Skipped: 1; RefSenses: 0"), std::string::npos) << sLog;
    tcRefType* pType = doc.d.doc.GetDTD()->GetCrossRefTypeByName(L"see");
    ASSERT_NE(pType, nullptr);
    const std::wstring sType = std::to_wstring(pType->GetID());
    // Part 1: apple with homonym 2; part 2: bread, the type carried over
    // (and the homonym too, which bread's 0 does not meet).
    EXPECT_EQ(doc.Targets(pXR), (std::vector<std::wstring>{L"apple#2/" + sType}));
    // Two nodes but one target: the node for "bread" was added and holds no entry, because the
    // homonym carried over is 2 and bread has 0. Targets() cannot show such a node, so the nodes
    // are counted here.
    size_t nRefs = 0;
    for (tcNode* p : pXR->GetChildren())
        nRefs += dynamic_cast<tcReferences*>(p) != nullptr;
    EXPECT_EQ(nRefs, 2u);
    // The entry has to be marked as changed when references are added below it, or the change
    // could go unnoticed when saving.
    EXPECT_TRUE(pSource->HasChanged());
    EXPECT_EQ(pEmpty->GetNumChildren(), 0u);

    const size_t nAt = sLog.find("XREFRESOLVER report: ");
    ASSERT_NE(nAt, std::string::npos);
    // 21 is the length of "XREFRESOLVER report: "; the path runs from there to the end of the
    // line.
    const std::string sPath = sLog.substr(nAt + 21, sLog.find('\n', nAt) - nAt - 21);
    const std::string sFolder = wxString(GetDefaultAppDocumentsFolder()).utf8_str().data();
    EXPECT_EQ(sPath.compare(0, sFolder.size(), sFolder), 0) << sPath;
    const std::string sName = sPath.substr(sPath.rfind('/') + 1);
    EXPECT_EQ(sName.compare(0, 18, "ResolveReferences "), 0) << sName;
    // The name carries a time, and a colon is not allowed in file names on Windows.
    EXPECT_EQ(sName.find(':'), std::string::npos);
    const std::string sReport = qtest::ReadFile(sPath);
    // The report opens with the UTF-8 byte order mark.
    EXPECT_EQ(sReport.compare(0, 3, "\xEF\xBB\xBF"), 0);
    EXPECT_NE(sReport.find("SETTINGS USED\n[0]xr\n[1]Text\n"), std::string::npos);
    EXPECT_NE(sReport.find("[13],\n" + std::string(62, '-')), std::string::npos);
    // The second part in full: type and homonym come from the part before it, the name from its
    // own capture.
    EXPECT_NE(sReport.find("split= <bread> (x, y),type=see,ref=bread,hom=2 => ADDED"), std::string::npos) << sReport;
    EXPECT_NE(sReport.find("=> SKIPPED (due to 'skip regex')"), std::string::npos);
    EXPECT_NE(sReport.find("\nEMPTY\n"), std::string::npos);
}

// Field-link mode: targets by equal destination values; a source with no
// equal value is unmatched; a Skip pattern never applies to empty parts.
TEST_F(XRefResolver, FieldLinkModeFindsTargetsByValue)
{
    tcXRefDoc doc;
    tcEntry* pTarget = doc.Entry(L"target");
    // The target's own xr has an empty Text, which is a source field here too. That is the one
    // counted under "Empty: 1".
    doc.XR(pTarget, L"", L"T1");
    tcNode* pLinked = doc.XR(doc.Entry(L"linked"), L"T1");
    tcNode* pLost = doc.XR(doc.Entry(L"lost"), L"T9");
    Set(L"FieldsLink", L"xr/Text");
    Set(L"FieldsDest", L"xr/Id");
    Set(L"Ref", L"");
    Set(L"Skip", L"");
    Set(L"Split", L"");
    Set(L"Type", L"");
    Set(L"Homonym", L"");
    const std::string sLog = Run();
    // The log shows the source value and the destination value that were found equal.
    EXPECT_NE(sLog.find("MATCH(SRC:DEST T1=T1)"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("Added: 1; Unmatched: 1; Empty: 1;"), std::string::npos) << sLog;
    // The homonym number is 0 because the entry was made without one.
    EXPECT_EQ(doc.Targets(pLinked), (std::vector<std::wstring>{L"target#0/0"}));
    EXPECT_TRUE(doc.Targets(pLost).empty());
}

// Where the documents folder cannot take the report, it goes into a new
// file of the per-user temporary folder: 0600, in a folder only this user
// can reach, never a name in the shared temporary folder.
TEST_F(XRefResolver, TheFallbackReportIsANewPrivateFile)
{
    // A home that is a file: the documents folder below it can never be
    // made, whoever runs the test.
    const std::string sHome = qtest::MakeTempDir("xrefhome") + "/home";
    qtest::WriteFile(sHome, "not a folder");
    const char* sOldHome = std::getenv("HOME");
    const char* sOldConfig = std::getenv("XDG_CONFIG_HOME");
    // Copied into strings because setenv may invalidate the pointer that getenv returned.
    const std::string sKeepHome = sOldHome ? sOldHome : "";
    const std::string sKeepConfig = sOldConfig ? sOldConfig : "";
    setenv("HOME", sHome.c_str(), 1);
    // A path beside the blocking file and not below it, so a folder can still be made there.
    setenv("XDG_CONFIG_HOME", (sHome + ".config").c_str(), 1);
    const std::string sDocs = wxString(GetDefaultAppDocumentsFolder()).utf8_str().data();
    std::string sLog;
    // The tool runs only if the documents folder really moved; otherwise the report would be
    // written into the real documents folder of the user running the test.
    if (sDocs.compare(0, sHome.size(), sHome) == 0)
    {
        tcXRefDoc doc;
        doc.XR(doc.Entry(L"source"), L"<apple>");
        Set(L"Element", L"xr");
        Set(L"Attribute", L"Text");
        Set(L"Ref", L"<(\\w*)>");
        Set(L"FieldsLink", L"");
        Set(L"FieldsDest", L"");
        sLog = Run();
    }
    // The environment is put back before the first ASSERT, which would leave the test at once and
    // hand the changed HOME to later tests. A variable that was unset is removed again, since an
    // empty value is not the same.
    if (sOldHome)
        setenv("HOME", sKeepHome.c_str(), 1);
    else
        unsetenv("HOME");
    if (sOldConfig)
        setenv("XDG_CONFIG_HOME", sKeepConfig.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(sDocs.compare(0, sHome.size(), sHome), 0) << "the documents folder follows HOME: " << sDocs;

    const size_t nAt = sLog.find("XREFRESOLVER report: ");
    ASSERT_NE(nAt, std::string::npos) << sLog;
    const std::string sPath = sLog.substr(nAt + 21, sLog.find('\n', nAt) - nAt - 21);
    const std::string sFolder = wxString(tPrivateTempFolder()).utf8_str().data();
    ASSERT_FALSE(sFolder.empty());
    // 9 is the length of "/wqReport", so folder and name prefix are compared in one go.
    EXPECT_EQ(sPath.compare(0, sFolder.size() + 9, sFolder + "/wqReport"), 0) << sPath;
    EXPECT_EQ(sPath.substr(sPath.size() - 4), ".txt");
    struct stat st;
    // lstat does not follow links, so a symbolic link in the report's place would fail the check
    // for a regular file.
    ASSERT_EQ(lstat(sPath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask cuts off the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(lstat(sFolder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The effective user is the one new files and folders belong to, so this shows that the folder
    // is the user's own.
    EXPECT_EQ(st.st_uid, geteuid());
    const std::string sReport = qtest::ReadFile(sPath);
    EXPECT_EQ(sReport.compare(0, 3, "\xEF\xBB\xBF"), 0);
    EXPECT_NE(sReport.find("SETTINGS USED\n[0]xr\n[1]Text\n"), std::string::npos) << sReport;
    EXPECT_NE(sReport.find("lemmasign=source,src=<apple>"), std::string::npos) << sReport;
    EXPECT_NE(sReport.find("\nAdded: "), std::string::npos) << "the report is whole";
    // The report lies in the per-user temporary folder and not in one made for the test, so it is
    // removed by hand.
    std::remove(sPath.c_str());
}
