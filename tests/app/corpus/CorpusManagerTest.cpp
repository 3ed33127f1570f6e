/*
 * Drives the conversion of corpus texts into plain text copies, the index that remembers those
 * copies, and the outside tools used for PDF and EPUB. A typical test binds a corpus to a manager
 * with Init, adds a text, which opens a job if it needs converting, and calls Settle so that the
 * result is taken back before the converted path is read. Done then leaves the index, Cache.dat,
 * for the next run. The folder under m_sBase is what carries over between managers, so a later run
 * is played by a second manager on the same folder. The PDF tool path and the calibre converter
 * are globals that tests change and put back.
 */
#include "corpus/CorpusManager.h"

#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "scripting/vkExternalPrograms.h"
#include "vkCaptureStdout.h"
#include "vkCorpusFixture.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Builds on the corpus fixture with a user data folder for the manager and a saved copy of the PDF
// tool path, so a test may point that global at a script of its own.
class CorpusManager : public qtest::CorpusFixture
{
protected:
    void SetUp() override
    {
        CorpusFixture::SetUp();
        m_sOldPDF = g_sPDFConverterPath;
        m_sBase = W(m_sDir + "/userdata");
    }
    void TearDown() override
    {
        // The path is global and outlives the test; a script left in it would be run by later
        // tests of the same process.
        g_sPDFConverterPath = m_sOldPDF;
        CorpusFixture::TearDown();
    }
    // Takes results back until no job is open.
    static void Settle(tcCorpusManager& manager)
    {
        // The condition does the work itself: each poll takes over finished results and then asks
        // whether a job is left. A text that is tried again after a failure is covered by the same
        // call. The outcome of the wait is not returned, so a job that never ends shows up only in
        // the checks that follow.
        qtest::PumpUntil([&] {
            manager.ProcessConversionResults();
            return manager.GetNumOpenJobs() == 0;
        });
    }
    // Returns the raw bytes, so expected values have to include the UTF-8 byte order mark at the
    // start.
    std::string CacheDat() const { return qtest::ReadFile(tToUTF8(m_sBase) + "/__txtcache__/Cache.dat"); }
    // A shell script standing in for an outside tool.
    std::wstring Script(const std::string& sName, const std::string& sBody)
    {
        std::wstring sPath = File(sName, "#!/bin/sh\n" + sBody);
        // The script is started as a program by its path, which needs the execute bit.
        chmod(tToUTF8(sPath).c_str(), 0755);
        return sPath;
    }

    // Handed to Init; the copies and Cache.dat are then found in __txtcache__ below it.
    std::wstring m_sBase;
    std::wstring m_sOldPDF;
};

TEST_F(CorpusManager, PlainTextsNeedNoJob)
{
    CCorpus corpus(nullptr, nullptr, L"");
    // Declared after the corpus so that it is destroyed first, while the corpus it got by address
    // still exists.
    tcCorpusManager manager;
    manager.Init(&corpus, true, m_sBase);
    // A .txt file is used as it is: no job opens and the converted path stays empty, so no Settle
    // is needed before the checks.
    CText* p = corpus.AddText(File("plain.txt", "x"), L"", L"", false, L"", L"");
    EXPECT_EQ(manager.GetNumOpenJobs(), 0u);
    EXPECT_EQ(p->GetConvertedPath(), L"");
    manager.Done();
    // An index without entries is just the three bytes of the byte order mark.
    EXPECT_EQ(CacheDat(), "\xEF\xBB\xBF");
}

// The two blocks act as two runs of the program. Corpus and manager of the first are gone before
// the second starts, so what the second knows can come only from the folder on disk.
TEST_F(CorpusManager, ConvertsHTMLAndReusesTheCopyInALaterRun)
{
    const std::wstring sSource = File("page.html", "<html><head><title>T</title><style>p{}</style></head>"
                                                   "<body><p>Erster &amp; zweiter<br>Satz</body></html>");
    std::wstring sCopy;
    {
        CCorpus corpus(nullptr, nullptr, L"");
        tcCorpusManager manager;
        manager.Init(&corpus, true, m_sBase);
        std::vector<CText*> aConverted;
        // Connected before the text is added, so that the one expected signal cannot be missed.
        manager.m_SigTextConverted.Connect([&](CText* p) { aConverted.push_back(p); });
        CText* p = nullptr;
        std::string sLog = qtest::tCaptureStdout([&] {
            p = corpus.AddText(sSource, L"", L"", false, L"", L"");
            Settle(manager);
        });
        ASSERT_NE(p, nullptr);
        sCopy = p->GetConvertedPath();
        // The copy is named by 32 upper-case hex digits, an underscore and the full source name,
        // then .txt: page.html gives ..._page.html.txt. The digits keep sources of the same name
        // apart and change with a new conversion, as the end of the test shows.
        EXPECT_TRUE(std::regex_match(tToUTF8(sCopy), std::regex(".*/__txtcache__/[0-9A-F]{32}_page\\.html\\.txt")))
            << tToUTF8(sCopy);
        EXPECT_EQ(aConverted, (std::vector<CText*>{p}));
        EXPECT_NE(sLog.find("ConversionJobAdd:"), std::string::npos);
        EXPECT_NE(sLog.find("CONVERT: SUCCESS: Adding cache entry for: " + tToUTF8(sSource)), std::string::npos);
        // The title becomes the first line, the style rule is dropped, &amp; is decoded, and both
        // the paragraph and the br start a new line, written as CR LF. The unclosed p does no
        // harm.
        EXPECT_EQ(qtest::ReadFile(tToUTF8(sCopy)), "\xEF\xBB\xBF" "T\r\nErster & zweiter\r\nSatz");
        tcCorpusTextReader reader;
        reader.GetTextAccess(&corpus, p->GetHandle());
        EXPECT_TRUE(reader.m_bOK);
        reader.Cleanup();
        manager.Done();
    }
    // Each entry is one line of source path, bar and copy path, ended by a newline.
    EXPECT_EQ(CacheDat(), "\xEF\xBB\xBF" + tToUTF8(sSource) + "|" + tToUTF8(sCopy) + "\n");
    {
        CCorpus corpus(nullptr, nullptr, L"");
        tcCorpusManager manager;
        manager.Init(&corpus, true, m_sBase);
        CText* p = corpus.AddText(sSource, L"", L"", false, L"", L"");
        // Init has loaded the index, and the copy it names exists, so the path is known straight
        // after AddText without a job.
        EXPECT_EQ(manager.GetNumOpenJobs(), 0u);
        EXPECT_EQ(p->GetConvertedPath(), sCopy);
        // Without the copy the text is converted anew, under a new name.
        corpus.RemoveTextByText(p);
        // An entry alone must not be enough. With the file gone, adding the same source has to
        // open a job again instead of handing out a dead path.
        fs::remove(tToUTF8(sCopy));
        // The pointer is taken anew, since the text it named has been removed from the corpus.
        p = corpus.AddText(sSource, L"", L"", false, L"", L"");
        Settle(manager);
        EXPECT_NE(p->GetConvertedPath(), sCopy);
        EXPECT_TRUE(tFileExists(p->GetConvertedPath()));
        manager.Done();
    }
}

TEST_F(CorpusManager, TwoManagersSharingTheFolderKeepEachOthersEntries)
{
    const std::wstring sA = File("a.html", "<p>a"), sB = File("b.md", "# b\n");
    CCorpus first(nullptr, nullptr, L""), second(nullptr, nullptr, L"");
    tcCorpusManager m1, m2;
    // Both managers start before either has an entry, so neither can know of the other's from
    // Init. If Done wrote only what its own manager holds, m2 would wipe out the entry for a.html
    // written by m1.
    m1.Init(&first, true, m_sBase);
    m2.Init(&second, true, m_sBase);
    CText* pA = first.AddText(sA, L"", L"", false, L"", L"");
    CText* pB = second.AddText(sB, L"", L"", false, L"", L"");
    Settle(m1);
    Settle(m2);
    m1.Done();
    m2.Done();
    const std::string sIndex = CacheDat();
    EXPECT_NE(sIndex.find(tToUTF8(sA) + "|" + tToUTF8(pA->GetConvertedPath()) + "\n"), std::string::npos);
    EXPECT_NE(sIndex.find(tToUTF8(sB) + "|" + tToUTF8(pB->GetConvertedPath()) + "\n"), std::string::npos);
}

// Loads a hand-written index in which one line of four is usable.
TEST_F(CorpusManager, IndexLinesThatDoNotNameACopyAreIgnored)
{
    CCorpus corpus(nullptr, nullptr, L"");
    tcCorpusManager manager;
    manager.Init(&corpus, true, m_sBase);
    const std::wstring sFolder = manager.GetTextCacheFolder();
    const std::string sCopy = tToUTF8(sFolder) + "/kept.txt";
    // The copy must really exist, as an entry whose copy is missing is dropped.
    qtest::WriteFile(sCopy, "k");
    // The first line has a third field, which is ignored while its first two are kept. The second
    // has an empty copy path, the next no bar, and the last names a file that does not exist and
    // also ends without a newline.
    qtest::WriteFile(tToUTF8(sFolder) + "/Cache.dat",
                     "\xEF\xBB\xBF/src/one.html|" + sCopy + "|extra\n/src/two.html|\nno bar here\n/src/three.html|" +
                         tToUTF8(sFolder) + "/missing.txt");
    // Called directly because Init ran before this index was written.
    manager.LoadCacheIndex(false);
    EXPECT_EQ(manager.m_pCacheIndex->m_mapFiles,
              (std::map<std::wstring, std::wstring>{{L"/src/one.html", W(sCopy)}}));
    manager.Done();
}

TEST_F(CorpusManager, AnIndexThatGainedNothingIsLeftAsItIsOnDisk)
{
    const std::wstring sSource = File("kept.html", "<p>kept");
    std::wstring sCopy;
    {
        CCorpus corpus(nullptr, nullptr, L"");
        tcCorpusManager manager;
        manager.Init(&corpus, true, m_sBase);
        CText* p = corpus.AddText(sSource, L"", L"", false, L"", L"");
        Settle(manager);
        sCopy = p->GetConvertedPath();
        manager.Done();
    }
    // An empty string is found in any other, so without this stop the later search for sCopy in
    // the index would prove nothing.
    ASSERT_FALSE(sCopy.empty());
    // A line whose copy is gone, which a rewrite would drop.
    const std::string sIndex = CacheDat() + "/src/gone.html|" + tToUTF8(m_sBase) + "/__txtcache__/gone.txt\n";
    // Written after Done, so the first manager does not write over it.
    qtest::WriteFile(tToUTF8(m_sBase) + "/__txtcache__/Cache.dat", sIndex);
    struct tsCase
    {
        const char* sName;
        bool bAddConverted;
    };
    // Both cases can share one index: each must leave it byte for byte as it was, so the second
    // starts from the same content as the first.
    for (const tsCase& c : {tsCase{"a window that took the kept copy", true}, tsCase{"a window without texts", false}})
    {
        CCorpus corpus(nullptr, nullptr, L"");
        tcCorpusManager manager;
        manager.Init(&corpus, true, m_sBase);
        if (c.bAddConverted)
        {
            EXPECT_EQ(corpus.AddText(sSource, L"", L"", false, L"", L"")->GetConvertedPath(), sCopy) << c.sName;
        }
        EXPECT_EQ(manager.GetNumOpenJobs(), 0u) << c.sName;
        manager.Done();
        // The stale line works as a probe. A rewrite would have removed it, so an unchanged file
        // shows that Done did not write.
        EXPECT_EQ(CacheDat(), sIndex) << c.sName;
    }
    // A new entry writes the index again, without the line that names no copy.
    CCorpus corpus(nullptr, nullptr, L"");
    tcCorpusManager manager;
    manager.Init(&corpus, true, m_sBase);
    CText* p = corpus.AddText(File("new.html", "<p>new"), L"", L"", false, L"", L"");
    Settle(manager);
    manager.Done();
    EXPECT_NE(CacheDat().find(tToUTF8(p->GetConvertedPath())), std::string::npos);
    EXPECT_NE(CacheDat().find(tToUTF8(sCopy)), std::string::npos);
    EXPECT_EQ(CacheDat().find("gone.html"), std::string::npos);
}

// The content is no Word document, so each attempt fails and the whole retry path runs inside one
// Settle.
TEST_F(CorpusManager, WordFilesFailFourTimesAndAreGivenUp)
{
    CCorpus corpus(nullptr, nullptr, L"");
    tcCorpusManager manager;
    manager.Init(&corpus, true, m_sBase);
    CText* p = nullptr;
    const std::string sLog = qtest::tCaptureStdout([&] {
        p = corpus.AddText(File("letter.doc", "not really"), L"", L"", false, L"", L"");
        Settle(manager);
    });
    EXPECT_EQ(p->GetConvertedPath(), L"");
    // Attempts are numbered from 0: four of them log Retry 0 to Retry 3, and a Retry 4 would mean
    // a fifth.
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(sLog.find("CONVERT: [Retry " + std::to_string(i) + "] Failed to convert file:"), std::string::npos) << i;
    EXPECT_EQ(sLog.find("[Retry 4]"), std::string::npos);
    // Counts the failure lines too, so that exactly four conversions were really tried and not
    // merely announced as retries.
    size_t nFailed = 0;
    for (size_t n = sLog.find("tcWorkConvertFile: Failed to convert file (application/msword)"); n != std::string::npos;
         n = sLog.find("tcWorkConvertFile: Failed to convert file (application/msword)", n + 1))
        ++nFailed;
    EXPECT_EQ(nFailed, 4u);
    EXPECT_NE(sLog.find("CONVERT: Giving up ("), std::string::npos);
    manager.Done();
}

TEST_F(CorpusManager, ResetEmptiesTheIndexAndConvertsAgain)
{
    CCorpus corpus(nullptr, nullptr, L"");
    tcCorpusManager manager;
    manager.Init(&corpus, true, m_sBase);
    CText* p = corpus.AddText(File("r.html", "<p>r"), L"", L"", false, L"", L"");
    // The plain text has no copy to lose, so the reset must not report it; only p may appear in
    // aReset.
    corpus.AddText(File("r.txt", "plain"), L"", L"", false, L"", L"");
    Settle(manager);
    const std::wstring sFirst = p->GetConvertedPath();
    ASSERT_FALSE(sFirst.empty());
    std::vector<CText*> aReset;
    manager.m_SigTextCacheReset.Connect([&](CText* pText) { aReset.push_back(pText); });
    manager.ResetTextCache();
    // The index on disk is emptied by the reset itself, before Done.
    EXPECT_EQ(CacheDat(), "\xEF\xBB\xBF");
    EXPECT_EQ(aReset, (std::vector<CText*>{p}));
    EXPECT_EQ(p->GetConvertedPath(), L"");
    // Nothing is added again here: the reset opens the new job on its own.
    Settle(manager);
    EXPECT_NE(p->GetConvertedPath(), sFirst);
    // The reset forgets the old copy but does not delete its file, which is why the new one needs
    // another name.
    EXPECT_TRUE(tFileExists(sFirst));
    manager.Done();
}

TEST_F(CorpusManager, PDFThroughPdftotext)
{
    if (!tFileExists(L"/usr/bin/pdftotext"))
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    tInitPDFConverter(L"/usr/bin/pdftotext");
    CCorpus corpus(nullptr, nullptr, L"");
    tcCorpusManager manager;
    manager.Init(&corpus, true, m_sBase);
    CText* p = corpus.AddText(W(std::string(QUARN_TEST_DATA_DIR) + "/corpus/sample.pdf"), L"", L"", false, L"", L"");
    // Outside tools run at once, on this thread.
    EXPECT_EQ(manager.GetNumOpenJobs(), 1u);
    // The tool's result still counts as an open job until ProcessConversionResults takes it back,
    // which happens here.
    Settle(manager);
    ASSERT_FALSE(p->GetConvertedPath().empty());
    // Looks for a phrase only, as spacing and page breaks are up to the installed tool.
    EXPECT_NE(qtest::ReadFile(tToUTF8(p->GetConvertedPath())).find("Corpus sample page"), std::string::npos);
    manager.Done();
}

TEST_F(CorpusManager, PDFToolGetsEachPathAsOneArgument)
{
    const std::wstring sArgs = W(m_sDir + "/args.txt");
    // Writes each argument in brackets on a line of its own, so a path split at a blank or a lost
    // quote shows in the file.
    g_sPDFConverterPath = Script("fake-pdftotext", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" +
                                                       tToUTF8(sArgs) + "'\nexit 0\n");
    // The input name starts with a hyphen and would read as an option, so it arrives as ./-odd
    // "name".pdf, with quotes and blank intact.
    EXPECT_TRUE(tPDFToText(L"-odd \"name\".pdf", L"out put.txt"));
    EXPECT_EQ(qtest::ReadFile(tToUTF8(sArgs)), "[-enc]\n[UTF-8]\n[./-odd \"name\".pdf]\n[out put.txt]\n");
}

TEST_F(CorpusManager, FailingPDFToolReportsItsErrorLines)
{
    // Writes to both streams and exits with 1. The exit code makes the call fail, and the two
    // lines on the error stream are the ones reported under the input path.
    g_sPDFConverterPath = Script("bad-pdftotext", "echo 'some output'\necho 'first problem' >&2\n"
                                                  "echo 'second problem' >&2\nexit 1\n");
    // Starts as true so that only a real false from the call can satisfy the check.
    bool bOK = true;
    const std::string sLog = qtest::tCaptureStdout([&] { bOK = tPDFToText(L"/in.pdf", L"/out.txt"); });
    EXPECT_FALSE(bOK);
    EXPECT_NE(sLog.find("tPDFToText: Error"), std::string::npos);
    EXPECT_NE(sLog.find("OUTPUT:"), std::string::npos);
    EXPECT_NE(sLog.find("PDFToText:[/in.pdf]first problem"), std::string::npos);
    EXPECT_NE(sLog.find("PDFToText:[/in.pdf]second problem"), std::string::npos);
    EXPECT_NE(sLog.find("EXEC_DONE:"), std::string::npos);
}

TEST_F(CorpusManager, PDFConverterPathRules)
{
    // Emptied first, or a tool found earlier would still count as present.
    g_sPDFConverterPath = L"";
    tInitPDFConverter(W(m_sDir + "/missing-tool"));
    EXPECT_FALSE(tIsPDFConverterPresent());
    const std::wstring sTool = Script("tool", "exit 0\n");
    tInitPDFConverter(sTool);
    // A path that does not exist leaves the working one in place instead of clearing it.
    tInitPDFConverter(W(m_sDir + "/missing-tool"));
    EXPECT_EQ(g_sPDFConverterPath, sTool);
    g_sPDFConverterPath = L"";
    EXPECT_FALSE(tPDFToText(L"/a.pdf", L"/a.txt"));
}

TEST_F(CorpusManager, MissingPDFToolWarnsOnce)
{
    g_sPDFConverterPath = L"";
    CCorpus corpus(nullptr, nullptr, L"");
    tcCorpusManager manager;
    manager.Init(&corpus, true, m_sBase);
    // Both files are added inside one capture, so that a second warning would land in the same
    // log.
    const std::string sLog = qtest::tCaptureStdout([&] {
        corpus.AddText(File("one.pdf", "%PDF"), L"", L"", false, L"", L"");
        corpus.AddText(File("two.pdf", "%PDF"), L"", L"", false, L"", L"");
    });
    // Without a tool no job is opened at all, so there is nothing to settle.
    EXPECT_EQ(manager.GetNumOpenJobs(), 0u);
    const size_t n = sLog.find("PDF converter not present");
    // Another test of this process may have shown it already.
    if (n != std::string::npos)
    {
        EXPECT_EQ(sLog.find("PDF converter not present", n + 1), std::string::npos);
    }
    manager.Done();
}

TEST_F(CorpusManager, EPUBThroughTheEbookConverter)
{
    // A separate object looks for the tool, so a skipped test leaves the global converter
    // untouched.
    tcConverterCalibre probe;
    if (!probe.InitConverterCalibre())
        GTEST_SKIP() << "ebook-convert (calibre) is not installed; EPUB conversion not tested";
    tConvertersInit();
    ASSERT_NE(g_pConverterCalibre, nullptr);
    // A one-chapter book written by hand, zipped with the mimetype first.
    const std::string sBook = m_sDir + "/book";
    File("book/mimetype", "application/epub+zip");
    // The container file points to content.opf, whose spine leads to c.html; the converter needs
    // this chain to reach the chapter.
    File("book/META-INF/container.xml",
         "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
         "<rootfiles><rootfile full-path=\"content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles>"
         "</container>");
    File("book/content.opf",
         "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"id\">"
         "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>B</dc:title><dc:identifier id=\"id\">x"
         "</dc:identifier><dc:language>en</dc:language></metadata><manifest><item id=\"c\" href=\"c.html\" "
         "media-type=\"application/xhtml+xml\"/></manifest><spine><itemref idref=\"c\"/></spine></package>");
    File("book/c.html", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Chapter text here</p></body></html>");
    const std::string sEpub = m_sDir + "/book.epub";
    // EPUB wants mimetype as the first entry, stored without compression or extra fields, hence a
    // zip call of its own with -X0. The second call adds the rest compressed and without folder
    // entries.
    ASSERT_EQ(std::system(("cd '" + sBook + "' && zip -qX0 '" + sEpub + "' mimetype && zip -qXr9D '" + sEpub +
                           "' META-INF content.opf c.html")
                              .c_str()),
              0);
    CCorpus corpus(nullptr, nullptr, L"");
    tcCorpusManager manager;
    manager.Init(&corpus, true, m_sBase);
    CText* p = corpus.AddText(W(sEpub), L"", L"", false, L"", L"");
    Settle(manager);
    ASSERT_FALSE(p->GetConvertedPath().empty());
    EXPECT_NE(qtest::ReadFile(tToUTF8(p->GetConvertedPath())).find("Chapter text here"), std::string::npos);
    manager.Done();
    tConvertersDone();
}

TEST_F(CorpusManager, ConvertersDoneWithoutAConverterOnlyLogs)
{
    // Clears whatever converter may be set, so that the captured call below runs with none.
    tConvertersDone();
    const std::string sLog = qtest::tCaptureStdout([] { tConvertersDone(); });
    EXPECT_NE(sLog.find("tConvertersDone"), std::string::npos);
    EXPECT_NE(sLog.find("~calibre"), std::string::npos);
    EXPECT_EQ(g_pConverterCalibre, nullptr);
}

// A value belongs to the pair of file and key: setting it again replaces it, an unset one reads as
// empty, and the file need not exist.
TEST_F(CorpusManager, FilePropertiesAreKeptPerFile)
{
    EXPECT_EQ(tGetFileProperty(L"/f", L"k"), L"");
    tSetFileProperty(L"/f", L"k", L"1");
    tSetFileProperty(L"/f", L"k", L"2");
    EXPECT_EQ(tGetFileProperty(L"/f", L"k"), L"2");
    EXPECT_EQ(tGetFileProperty(L"/g", L"k"), L"");
}
} // namespace
