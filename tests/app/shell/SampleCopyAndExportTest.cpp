// The two-section sample glossary in the real frame, saved as TBX and
// exported as CSV: the TBX file holds the concepts of both sections, each
// term in its section's language, as a reader other than the program finds
// them, and the document stays on its own file; the CSV export writes the
// section the frame shows.
#include "../../support/vkSectionFixture.h"
#include "DocTestSupport.h"
#include "vkTestProcess.h"

#include "services/vkWindowList.h"
#include "services/vkMRU.h"
#include "shell/vkDocumentOpen.h"

#include "commands/vkController.h"
#include "foundation/vkPrompt.h"
#include "exporters/ExporterCSV.h"
#include "importers/ImportTBX.h"
#include "model/vkDictionary.h"
#include "model/vkNode.h"
#include "model/vkLanguage.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace
{
class SampleCopyAndExport : public tcSectionTest
{
protected:
    void SetUp() override
    {
        tcSectionTest::SetUp();
        if (IsSkipped())
            return;
        m_sCopy = CopyOfSample();
        if (m_sCopy.empty())
            GTEST_SKIP() << "no sample glossary in " << QUARN_BIN_DIR "/Samples";
        // The two kinds the program registers at start-up.
        Init_TBXImporter();
        g_pIORegistry->RegisterIO(kCSVExportType, 8, L"exportcsv", L"CSV (comma-separated values)",
                                  &tAllocExporterCSV, &tSelectCSVExportFile);
        m_bRegistered = true;
        m_bNoUser = tPromptNoUserInteraction();
        tPromptSetNoUserInteraction(true);
        tSetController(&m_Controller);
        OpenFrame();
        std::wstring sName = wxString::FromUTF8(m_sCopy).ToStdWstring();
        m_pFrame->OpenDocument(sName, true, false);
        qtest::PumpEvents(50);
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            if (m_pFrame && g_App.GetCurrentDoc())
                m_pFrame->TryCloseCurrentDocument();
            qtest::PumpEvents(20);
            tSetController(nullptr);
            tPromptSetNoUserInteraction(m_bNoUser);
        }
        if (m_bRegistered)
        {
            g_pIORegistry->Unregister(kCSVExportType);
            Done_TBXImporter();
        }
        tcSectionTest::TearDown();
    }
    CController m_Controller;
    std::string m_sCopy;
    bool m_bNoUser = false;
    bool m_bRegistered = false;
    static constexpr _tGUID kCSVExportType = {
        {0x3c, 0x51, 0x0e, 0x92, 0x7d, 0x44, 0x4b, 0x18, 0x9a, 0x61, 0x2f, 0xc0, 0x85, 0x13, 0x6e, 0x07}};
};

// Python's own XML reader, so that the file is judged by another parser:
// "<count of termEntry> <lang>=<count> ..." and the terms of one concept
// per language.
const char* const kReadTBX = R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
XL = '{http://www.w3.org/XML/1998/namespace}lang'
entries = root.findall('./text/body/termEntry')
langs = {}
for e in entries:
    for ls in e.findall('langSet'):
        langs[ls.get(XL, '')] = langs.get(ls.get(XL, ''), 0) + 1
print(len(entries), ' '.join('%s=%d' % kv for kv in sorted(langs.items())))
)";
} // namespace

TEST_F(SampleCopyAndExport, EverySectionIsWrittenInItsLanguageAndTheDocumentStaysOnItsFile)
{
    tcDocument* pDoc = g_App.GetCurrentDoc();
    ASSERT_NE(pDoc, nullptr);
    tcDictionary* pDict = pDoc->GetDictionary();
    ASSERT_NE(pDict, nullptr);
    ASSERT_EQ(pDict->GetNumSections(), 2) << "the sample has two sections";
    const unsigned nFirst = pDict->GetSection(0)->GetNumChildren();
    const unsigned nSecond = pDict->GetSection(1)->GetNumChildren();
    ASSERT_GT(nFirst, 0u);
    ASSERT_GT(nSecond, 0u);
    const std::string sTBX = m_sDir + "/sample.tbx";
    {
        // The language names' codes, from the program's data folder.
        qdoc::tcDataPathScope data;
        ASSERT_TRUE(m_pFrame->SaveAs(g_TBXImporterGUID, wxString::FromUTF8(sTBX).ToStdWstring()));
    }

    qtest::WriteFile(m_sDir + "/read.py", kReadTBX);
    std::string sOut;
    ASSERT_EQ(qtest::RunProgram({"/usr/bin/python3", m_sDir + "/read.py", sTBX}, std::string(), &sOut), 0) << sOut;
    EXPECT_EQ(sOut, std::to_string(nFirst + nSecond) + " en=" + std::to_string(nFirst) + " fr=" +
                        std::to_string(nSecond) + "\n");

    // Still the native file, with nothing the copy could not hold lost.
    ASSERT_NE(g_App.GetCurrentIO(), nullptr);
    EXPECT_EQ(g_App.GetCurrentIO()->GetDatasource().utf8_string(), m_sCopy);
    EXPECT_EQ(g_App.GetCurrentDoc(), pDoc);
    // The recent list leads with the document, not the copy, and names it
    // by its file.
    ASSERT_NE(m_pFrame->m_pMRU, nullptr);
    ASSERT_GT(m_pFrame->m_pMRU->size(), 0u);
    EXPECT_EQ(m_pFrame->m_pMRU->GetFile(0).utf8_string(), "wqdict|" + m_sCopy);
    for (size_t i = 0; i < m_pFrame->m_pMRU->size(); ++i)
        EXPECT_EQ(m_pFrame->m_pMRU->GetFile(static_cast<unsigned>(i)).Find(".tbx"), wxNOT_FOUND)
            << m_pFrame->m_pMRU->GetFile(static_cast<unsigned>(i));
    EXPECT_EQ(wxString(tRecentMenuLabel(m_pFrame->m_pMRU->GetFile(0).ToStdWstring())).utf8_string(), m_sCopy);
}

TEST_F(SampleCopyAndExport, CSVExportWritesTheSectionTheFrameShowsRightAfterOpening)
{
    tcDocument* pDoc = g_App.GetCurrentDoc();
    ASSERT_NE(pDoc, nullptr);
    tcDictionary* pDict = pDoc->GetDictionary();
    ASSERT_EQ(pDict->GetNumSections(), 2);
    const bool bNoUser = g_App.GetNoUserInteraction();
    g_App.SetNoUserInteraction(true);
    struct tsCase
    {
        const char* sWhat;
        int nShown;
        // The remembered index a focus event may have left elsewhere.
        int nStaleIndex;
    } aCases[] = {
        {"right after opening", -1, -1},
        {"the index left on the other section", 0, 1},
        {"the second section shown", 1, 0},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sWhat);
        if (c.nShown >= 0)
        {
            for (uint32_t i = 0; i < tGetNumWQWindows(); ++i)
                if (auto* p = dynamic_cast<CSection*>(tPeekWQWindow(i));
                    p && p->GetSectionNode() == pDict->GetSection(c.nShown))
                    m_pFrame->SetSelectedTabBySectionWindow(p);
            qtest::PumpEvents(50);
        }
        if (c.nStaleIndex >= 0)
            g_App.nSelectedSection = c.nStaleIndex;
        // The section window the user sees: the tab's, the one shown.
        int nShown = -1;
        for (uint32_t i = 0; i < tGetNumWQWindows(); ++i)
            if (auto* p = dynamic_cast<CSection*>(tPeekWQWindow(i)); p && p->IsShown())
                for (int j = 0; j < pDict->GetNumSections(); ++j)
                    if (pDict->GetSection(j) == p->GetSectionNode())
                        nShown = j;
        if (c.nShown >= 0)
        {
            ASSERT_EQ(nShown, c.nShown) << "the tab was chosen";
        }
        ASSERT_GE(nShown, 0);
        tcNode* pSection = pDict->GetSection(nShown);
        const std::string sName = wxString(pSection->GetAttributeSByID(1)).utf8_string();
        const std::string sCSV = m_sDir + "/Sample glossary - " + sName + ".csv";
        std::remove(sCSV.c_str());
        ASSERT_TRUE(m_pFrame->DoExportByIOTag(L"exportcsv"));
        qtest::PumpEvents(20);
        ASSERT_TRUE(wxFileExists(wxString::FromUTF8(sCSV))) << sCSV;
        // The first cell of every row, as Python's own CSV reader finds it.
        std::string sOut;
        ASSERT_EQ(qtest::RunProgram({"/usr/bin/python3", "-c",
                                     "import csv,sys\n"
                                     "for r in csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')):\n"
                                     "  print(r[0] if r else '')\n",
                                     sCSV},
                                    std::string(), &sOut),
                  0)
            << sOut;
        std::set<std::string> setRows;
        for (size_t n = 0; n < sOut.size();)
        {
            const size_t e = std::min(sOut.find('\n', n), sOut.size());
            setRows.insert(sOut.substr(n, e - n));
            n = e + 1;
        }
        // Every headword of the shown section, none that only the other has.
        std::set<std::string> setShown, setOther;
        for (int i = 0; i < 2; ++i)
            for (tcNode* pEntry : pDict->GetSection(i)->GetChildren())
                if (pEntry->IsKindOfClass(NODE_ENTRY) && static_cast<tcEntry*>(pEntry)->GetLemmaSign())
                    (i == nShown ? setShown : setOther)
                        .insert(wxString(static_cast<tcEntry*>(pEntry)->GetLemmaSign()).utf8_string());
        ASSERT_FALSE(setShown.empty());
        for (const std::string& s : setShown)
            EXPECT_TRUE(setRows.count(s)) << s;
        for (const std::string& s : setOther)
            if (!setShown.count(s))
            {
                EXPECT_FALSE(setRows.count(s)) << s << " of the other section";
            }
    }
    g_App.SetNoUserInteraction(bNoUser);
}
