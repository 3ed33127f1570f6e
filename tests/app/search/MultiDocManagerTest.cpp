// The multi-document manager: which files load by extension, loading a path
// twice, batch and folder loads with a failing file and a cancel, and the
// search timings of every side document.
#include "vkMultiDocFixture.h"

#include "filters/vkSearchIndex.h"
#include "model/vkNodeHelpers.h"
#include "foundation/vkFileDialogs.h"

#include <wx/filename.h>

using qmdoc::tcMultiDocTest;

namespace
{
// Records one call of a document-added listener, so that the number, order and arguments of the
// calls can be checked afterwards.
struct tsCall
{
    uint32_t nIndex;
    std::wstring sPath;
};
}

TEST_F(tcMultiDocTest, ExtensionsChooseTheFormatInAnyCaseAndOthersAreRefused)
{
    // The name alone decides. The .xlf file and the one without an extension hold valid content
    // and are still refused, while .TMX in capitals is accepted.
    struct
    {
        std::string sName;
        std::string sText;
        bool bLoaded;
        const wchar_t* sType;
    } const aCases[] = {
        {"Glossary.TMX", qmdoc::Tmx(2), true, L"TMX"},
        {"terms.tbx", qmdoc::Tbx(), true, L"Terminology"},
        {"a.xliff", qmdoc::Xliff(), true, L"XLIFF"},
        {"memory.xlf", qmdoc::Xliff(), false, nullptr},
        {"notes.txt", "house", false, nullptr},
        {"noextension", qmdoc::Tmx(1), false, nullptr},
    };
    for (const auto& c : aCases)
    {
        const std::wstring sPath = File(c.sName, c.sText);
        bool bLoaded = false;
        const auto aWarnings =
            tVisibleWarnings(tCaptureLog([&] { bLoaded = g_MultiDocumentManager.LoadDocument(sPath); }));
        EXPECT_EQ(bLoaded, c.bLoaded) << c.sName;
        tcDocument* pDoc = g_MultiDocumentManager.FindDocumentByPath(sPath);
        EXPECT_EQ(pDoc != nullptr, c.bLoaded) << c.sName;
        if (pDoc)
            EXPECT_EQ(pDoc->GetDocumentType(), c.sType) << c.sName;
        else
        {
            // A refused file gives exactly one warning, so the user is told once and not again by
            // a later step.
            ASSERT_EQ(aWarnings.size(), 1u) << c.sName;
            EXPECT_NE(aWarnings[0].find("Sorry, unrecognized or not yet supported file format"), std::string::npos);
        }
    }
    // The manager keeps documents from one pass of the loop to the next, so the three accepted
    // files add up.
    EXPECT_EQ(g_MultiDocumentManager.GetNumDocuments(), 3u);
}

TEST_F(tcMultiDocTest, TheSamePathTwiceKeepsOneRecordAndCallsNoListenerAgain)
{
    std::vector<tsCall> aCalls;
    // The listener writes into a local vector by reference, so it is removed through its handle
    // once the loads are done.
    const int h = g_MultiDocumentManager.AddDocumentAddedListener(
        [&](uint32_t n, const std::wstring& s) { aCalls.push_back({n, s}); });
    const std::wstring sPath = File("a.tmx", qmdoc::Tmx(3));
    EXPECT_TRUE(g_MultiDocumentManager.LoadDocument(sPath));
    // The second load reports success because the document is there, although nothing new is added
    // and the listener stays silent.
    EXPECT_TRUE(g_MultiDocumentManager.LoadDocument(sPath));
    g_MultiDocumentManager.RemoveDocumentAddedListener(h);
    EXPECT_EQ(g_MultiDocumentManager.GetNumDocuments(), 1u);
    ASSERT_EQ(aCalls.size(), 1u);
    EXPECT_EQ(aCalls[0].nIndex, 0u);
    EXPECT_EQ(aCalls[0].sPath, sPath);
    EXPECT_EQ(g_MultiDocumentManager.GetDocumentPath(g_MultiDocumentManager.GetDocument(0)), sPath);
    // A document the manager does not hold has an empty path.
    tcDocument other;
    EXPECT_EQ(g_MultiDocumentManager.GetDocumentPath(&other), L"");
}

TEST_F(tcMultiDocTest, AFailingFileOfThreeIsWarnedAboutAndTheOthersAreLoaded)
{
    std::vector<tsCall> aCalls;
    const int h = g_MultiDocumentManager.AddDocumentAddedListener(
        [&](uint32_t n, const std::wstring& s) { aCalls.push_back({n, s}); });
    const std::wstring a = File("a.tmx", qmdoc::Tmx(1));
    // The bad file stands in the middle, to show that the batch goes on after a failure.
    const std::wstring bad = File("bad.tmx", "this is not XML");
    const std::wstring c = File("c.xliff", qmdoc::Xliff());
    const auto aWarnings = tVisibleWarnings(tCaptureLog([&] { g_MultiDocumentManager.LoadDocuments({a, bad, c}); }));
    g_MultiDocumentManager.RemoveDocumentAddedListener(h);
    ASSERT_EQ(aWarnings.size(), 1u);
    EXPECT_EQ(aWarnings[0].rfind("Error loading document", 0), 0u);
    ASSERT_EQ(aCalls.size(), 2u);
    EXPECT_EQ(aCalls[0].nIndex, 0u);
    EXPECT_EQ(aCalls[0].sPath, a);
    // The failed file takes up no index: c is third in the batch but becomes document 1.
    EXPECT_EQ(aCalls[1].nIndex, 1u);
    EXPECT_EQ(aCalls[1].sPath, c);
    EXPECT_EQ(g_MultiDocumentManager.FindDocumentByPath(bad), nullptr);
}

TEST_F(tcMultiDocTest, AFileThatCannotBeOpenedIsAFailedLoad)
{
    const std::wstring sMissing = qmdoc::W(m_sDir + "/missing.wqtbase");
    // Starts as true, so that the false below can only come from the load itself.
    bool bLoaded = true;
    const auto aWarnings =
        tVisibleWarnings(tCaptureLog([&] { bLoaded = g_MultiDocumentManager.LoadDocument(sMissing); }));
    EXPECT_FALSE(bLoaded);
    EXPECT_EQ(g_MultiDocumentManager.GetNumDocuments(), 0u);
    ASSERT_EQ(aWarnings.size(), 1u);
    EXPECT_EQ(aWarnings[0].rfind("Error loading document", 0), 0u);
}

TEST_F(tcMultiDocTest, ANativeTermbaseLoadsAsTerminologyWithSearchIndexes)
{
    const std::wstring sPath = qmdoc::W(m_sDir + "/side.wqtbase");
    {
        qmdoc::tsTermbase t;
        t.Add({L"house"});
        tcKelvoniFile file;
        file.AttachDoc(&t.doc);
        ASSERT_GE(file.SaveAs(sPath.c_str(), nullptr), 0);
        file.DetachDoc();
    }
    // The flag is global. It is switched on just for this load and then restored, so other tests
    // keep their setting.
    const bool bOld = g_bUseSearchIndex;
    g_bUseSearchIndex = true;
    EXPECT_TRUE(g_MultiDocumentManager.LoadDocument(sPath));
    g_bUseSearchIndex = bOld;
    tcDocument* pDoc = g_MultiDocumentManager.FindDocumentByPath(sPath);
    ASSERT_NE(pDoc, nullptr);
    EXPECT_TRUE(pDoc->DocumentTypeIs(L"Terminology"));
    EXPECT_GT(g_SearchIndexManager.GetNumSearchIndexesForDocument(pDoc), 0u);
    // A side termbase (here from TBX) is searched by its terms.
    ASSERT_TRUE(g_MultiDocumentManager.LoadDocument(File("t.tbx", qmdoc::Tbx("garden house"))));
    // The TBX file was loaded second, so its single match must point to document 1. The first
    // termbase holds only "house" and does not match.
    tsResultsTest r;
    g_MultiDocumentManager.DoSearchHelperMDMTest(L"garden", r, g_MultiDocumentManager.m_Options);
    ASSERT_EQ(r.aMatches.size(), 1u);
    EXPECT_EQ(r.aMatches[0].pDoc, g_MultiDocumentManager.GetDocument(1));
}

TEST_F(tcMultiDocTest, AFolderLoadsByPatternOrderAndACancelledChoiceLoadsNothing)
{
    const std::string sSub = m_sDir + "/folder";
    wxFileName::Mkdir(sSub, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    qtest::WriteFile(sSub + "/a.tbx", qmdoc::Tbx());
    qtest::WriteFile(sSub + "/b.tmx", qmdoc::Tmx(1));
    qtest::WriteFile(sSub + "/c.txt", "x");
    // A cancelled folder choice arrives as an empty path and must load nothing.
    g_MultiDocumentManager.AddFolder(qmdoc::W(""));
    EXPECT_EQ(g_MultiDocumentManager.GetNumDocuments(), 0u);
    g_MultiDocumentManager.AddFolder(qmdoc::W(sSub));
    ASSERT_EQ(g_MultiDocumentManager.GetNumDocuments(), 2u);
    // The file patterns are worked through one after another, so b.tmx comes before a.tbx despite
    // its name. The text file matches no pattern and is left out.
    EXPECT_EQ(g_MultiDocumentManager.GetPath(0), qmdoc::W(sSub + "/b.tmx"));
    EXPECT_EQ(g_MultiDocumentManager.GetPath(1), qmdoc::W(sSub + "/a.tbx"));
}

TEST_F(tcMultiDocTest, ACancelBetweenFilesStopsBeforeTheNextAndKeepsTheLoadedOnes)
{
    const std::wstring a = File("a.tmx", qmdoc::Tmx(1));
    const std::wstring b = File("b.tmx", qmdoc::Tmx(1));
    const std::wstring c = File("c.tmx", qmdoc::Tmx(1));
    // Progress is reported before each file. The first update lets a.tmx load, the second one
    // cancels, and so neither b.tmx nor c.tmx is opened.
    m_nCancelAt = 2;
    g_MultiDocumentManager.LoadDocuments({a, b, c});
    EXPECT_EQ(m_nUpdates, 2);
    ASSERT_EQ(g_MultiDocumentManager.GetNumDocuments(), 1u);
    EXPECT_EQ(g_MultiDocumentManager.GetPath(0), a);
}

TEST_F(tcMultiDocTest, EverySideDocumentGetsATimingKeyThatALaterSearchReplaces)
{
    g_MultiDocumentManager.LoadDocument(File("a.tmx", qmdoc::Tmx(2, "abc")));
    g_MultiDocumentManager.LoadDocument(File("b.xliff", qmdoc::Xliff("abc")));
    // A document of another type is held but not searched.
    auto* pOther = new tcDocument;
    pOther->CreateDoc(L"Other");
    g_MultiDocumentManager.AddDocument(L"other", pOther);
    tsResultsTest r;
    g_MultiDocumentManager.DoSearchHelperMDMTest(L"abc", r, g_MultiDocumentManager.m_Options);
    // Two matches come from the TMX file and one from the XLIFF file. The third document adds none
    // but still gets its timing key, so the keys cover all the documents held.
    EXPECT_EQ(r.aMatches.size(), 3u);
    for (const wchar_t* sKey : {L"MDM_Doc[0]_Search:abc", L"MDM_Doc[1]_Search:abc", L"MDM_Doc[2]_Search:abc"})
        EXPECT_EQ(g_TimingStats.count(sKey), 1u) << sKey;
    // The key is built from the document index and the search text, so the same search again
    // overwrites the three entries and the map does not grow.
    const size_t nKeys = g_TimingStats.size();
    g_MultiDocumentManager.DoSearchHelperMDMTest(L"abc", r, g_MultiDocumentManager.m_Options);
    EXPECT_EQ(g_TimingStats.size(), nKeys);
}
