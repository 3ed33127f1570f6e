// File/Import of small TBX, CSV and CEDICT files (and a merge of TMX and
// XLIFF files) into the open sample dictionary and into a new termbase, with
// the types the program registers at start-up: each merge adds its entries
// or refuses with a reason, and the program goes on drawing its windows.
#include "../../support/vkSectionFixture.h"

#include "importers/DlgImportCSV.h"
#include "importers/ImportCSV.h"
#include "importers/ImportInterchange.h"
#include "importers/ImportTBX.h"
#include "importers/ImporterCEDICT.h"
#include "shell/vkRegistrations.h"
#include "languages/vkLanguageDatabase.h"
#include "panels/Section_Attributes.h"
#include "section/Section.h"
#include "services/vkWindowList.h"
#include "users/DlgKelvoniTerm.h"
#include "vkCaptureStdout.h"

#include "foundation/vkPrompt.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"

#include <wx/dialog.h>

#include <string>
#include <vector>

namespace
{
// The three termEntry elements are the 3 that the case table expects, so a concept added here
// changes the count in both rows that use this text.
const char* const kThreeConceptsTBX = R"(<?xml version="1.0" encoding="UTF-8"?>
<martif type="TBX" xml:lang="en"><martifHeader><fileDesc><sourceDesc><p>small</p></sourceDesc></fileDesc></martifHeader>
<text><body>
<termEntry id="c1"><langSet xml:lang="en"><tig><term>kettle</term><termNote type="partOfSpeech">noun</termNote></tig></langSet>
<langSet xml:lang="fr"><tig><term>bouilloire</term></tig></langSet></termEntry>
<termEntry id="c2"><langSet xml:lang="en"><tig><term>teapot</term></tig></langSet>
<langSet xml:lang="fr"><tig><term>théière</term></tig></langSet></termEntry>
<termEntry id="c3"><langSet xml:lang="en"><tig><term>saucer</term></tig></langSet>
<langSet xml:lang="fr"><tig><term>soucoupe</term></tig></langSet></termEntry>
</body></text></martif>
)";

// Two complete units, each with an en and an fr side, so a refusal in the last test is not owed to
// an empty file.
const char* const kTwoUnitsTMX = R"(<?xml version="1.0" encoding="UTF-8"?>
<tmx version="1.4"><header creationtool="t" creationtoolversion="1" segtype="sentence" o-tmf="t" adminlang="en"
 srclang="en" datatype="plaintext"/><body>
<tu><tuv xml:lang="en"><seg>Good morning</seg></tuv><tuv xml:lang="fr"><seg>Bonjour</seg></tuv></tu>
<tu><tuv xml:lang="en"><seg>Thank you</seg></tuv><tuv xml:lang="fr"><seg>Merci</seg></tuv></tu>
</body></tmx>
)";

const char* const kOneUnitXLIFF = R"(<?xml version="1.0" encoding="UTF-8"?>
<xliff version="1.2" xmlns="urn:oasis:names:tc:xliff:document:1.2"><file original="a.txt" source-language="en"
 target-language="fr" datatype="plaintext"><body>
<trans-unit id="1"><source>Open</source><target>Ouvrir</target></trans-unit>
</body></file></xliff>
)";

class ImportIntoOpenDocument : public tcSectionTest
{
protected:
    // The answerers and the dialog driver go in before the frame opens, so a prompt raised while
    // it opens already has its answer.
    void SetUp() override
    {
        tcSectionTest::SetUp();
        // A skip in the base class only returns from the base's SetUp, so this one has to ask
        // before it goes on.
        if (IsSkipped())
            return;
        m_sSample = CopyOfSample();
        if (m_sSample.empty())
            GTEST_SKIP() << "no sample glossary in " << QUARN_BIN_DIR "/Samples";
        tRegisterIOTypes();
        // Set only once the types are registered; a skip above leaves it false, and TearDown then
        // has nothing to unregister.
        m_bRegistered = true;
        // Each question is answered with yes and its text kept. The tests read those texts to
        // learn why an import was refused.
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long, int) {
            m_aTold.push_back(sText);
            return wxYES;
        });
        // Whatever file is asked for, the answer is the one path in m_sChosen, so a test sets that
        // path before it starts the command.
        tPromptSetFileAnswerer([this](const tsPromptFileRequest&, std::vector<std::wstring>& a) {
            a.assign(1, wxString::FromUTF8(m_sChosen.c_str()).ToStdWstring());
            return true;
        });
        tPromptSetDialogDriver([this](wxDialog* p) { DriveDialog(p); });
        OpenFrame();
    }
    // The order matters: the document closes while the frame still exists, the answerers are
    // dropped because they capture this fixture, and the types are unregistered only after the
    // frame has gone.
    void TearDown() override
    {
        if (!IsSkipped())
        {
            // With interaction off, closing a changed document cannot stop at a question about
            // saving.
            tPromptSetNoUserInteraction(true);
            if (m_pFrame && g_App.GetCurrentDoc())
                m_pFrame->TryCloseCurrentDocument();
            qtest::PumpEvents(20);
            tPromptSetNoUserInteraction(false);
            tPromptSetAnswerer({});
            tPromptSetFileAnswerer({});
            tPromptSetDialogDriver(nullptr);
        }
        CloseSections();
        CloseFrame();
        if (m_bRegistered)
            tUnregisterIOTypes();
        tcSectionTest::TearDown();
    }
    // The CSV import dialog maps the first column to the first field it
    // offers; every other dialog (the TBX options, the new termbase's
    // languages) is accepted as it comes.
    void DriveDialog(wxDialog* p)
    {
        if (auto* pDlg = dynamic_cast<CDlgImportCSV*>(p))
        {
            // Starts from an empty mapping, whatever the dialog proposed. The loop ends only
            // because each DoFieldRemove(0) takes one column off the front.
            while (!pDlg->m_Settings.aColumns.empty())
                pDlg->DoFieldRemove(0);
            // Only names containing "::" count as fields here. The first one is assigned and the
            // loop stops; if none has it, the dialog is accepted with no column mapped.
            for (size_t i = 0; i < pDlg->m_aSourceNames.size(); ++i)
                if (pDlg->m_aSourceNames[i].find(L"::") != std::wstring::npos)
                {
                    pDlg->AssignField(static_cast<long>(i));
                    break;
                }
            pDlg->EndModal(wxID_OK);
            return;
        }
        // File > New: the languages the test asks for.
        if (auto* pDlg = dynamic_cast<CDlgTermProperties*>(p))
            if (!m_aNewLanguages.empty())
                pDlg->m_Setup.m_aLanguages = m_aNewLanguages;
        // The termbase dialog also arrives here once its languages are set. A dialog that is not
        // modal is left alone, since EndModal is meant for modal ones.
        if (p->IsModal())
            p->EndModal(wxID_OK);
    }
    // Sums the entries of all sections, so an import counts wherever it puts them. Without a
    // document or a dictionary the sum is 0.
    int Entries() const
    {
        tcDocument* pDoc = g_App.GetCurrentDoc();
        tcDictionary* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
        int n = 0;
        for (int i = 0; pRoot && i < pRoot->GetNumSections(); ++i)
            n += pRoot->GetLanguage(i)->GetNumEntries();
        return n;
    }
    // Gives the type's position in the registry, or -1 if it is not registered. The position
    // matters because the menu command's number is built from it.
    static int IndexOf(const _tGUID& type)
    {
        for (int i = 0; i < g_pIORegistry->GetNumIO(); ++i)
            if (tGUIDsEqual(g_pIORegistry->GetIOType(i), type))
                return i;
        return -1;
    }
    // File/Import of the type through the menu's command, then the frame's
    // idle work (its sections redraw their dashboards) for a while.
    void ImportThroughTheMenu(const _tGUID& type, const std::string& sFile, const std::string& sText)
    {
        // The path and the file must be ready before the command is posted, as the file prompt is
        // answered from m_sChosen while the events are pumped.
        m_sChosen = m_sDir + "/" + sFile;
        qtest::WriteFile(m_sChosen, sText);
        const int nIndex = IndexOf(type);
        // A failed ASSERT leaves only this helper, not the test that called it, so the callers
        // check the document and the counts again themselves.
        ASSERT_GE(nIndex, 0);
        m_aTold.clear();
        // The command number is the base plus the registry position: the type at position 0 is
        // 26599, the one at position 2 is 26601.
        tPostUICommand(26599 + nIndex);
        // Waits for two messages or for a count above m_nBefore, which the caller must have set
        // first. The wait ends with the first new entry, perhaps halfway through an import, so
        // more events are pumped before anything is compared.
        qtest::PumpUntil([&] { return m_aTold.size() >= 2 || Entries() > m_nBefore; }, 20000);
        qtest::PumpEvents(300);
        RunIdle();
    }
    // Closes the open document without questions, its changes thrown away.
    void CloseQuietly()
    {
        tPromptSetNoUserInteraction(true);
        m_pFrame->TryCloseCurrentDocument();
        // Switched back at once, so that later prompts go to the recording answerer again.
        tPromptSetNoUserInteraction(false);
        qtest::PumpEvents(20);
    }
    void RunIdle()
    {
        // Several rounds, because idle handlers can queue events and handling those can bring on
        // more idle work.
        for (int i = 0; i < 5; ++i)
        {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->ProcessIdle();
            qtest::PumpEvents(30);
        }
    }
    void OpenSample()
    {
        std::wstring sName = wxString::FromUTF8(m_sSample).ToStdWstring();
        m_pFrame->OpenDocument(sName, true, false);
        qtest::PumpEvents(50);
        ASSERT_NE(nullptr, g_App.GetCurrentDoc());
    }
    // The dialog this brings up is answered by DriveDialog, so m_aNewLanguages must be filled
    // beforehand. If it is empty, the dialog's own languages stand.
    void NewTermbase()
    {
        m_pFrame->DoFileNew();
        qtest::PumpEvents(50);
        ASSERT_NE(nullptr, g_App.GetCurrentDoc());
    }
    // The told texts, one a line.
    std::string Told() const
    {
        std::string s;
        for (const std::wstring& t : m_aTold)
            s += wxString(t).ToStdString(wxConvUTF8) + "\n";
        return s;
    }

    std::vector<tsTermLanguage> m_aNewLanguages;
    std::string m_sSample;
    std::string m_sChosen;
    // Cleared before each import, so the texts found belong to that import alone.
    std::vector<std::wstring> m_aTold;
    // The entry count before an import: both the baseline for the checks and the mark that ends
    // the wait in ImportThroughTheMenu.
    int m_nBefore = 0;
    bool m_bRegistered = false;
};

// Entries the import adds to the sample dictionary and to the termbase; -1:
// refused with a reason, the document unchanged.
struct tsMenuImportCase
{
    const _tGUID* pType;
    const char* sFile;
    const char* sText;
    int nIntoSample;
    int nIntoTermbase;
};

// The rows run in this order into one document and what they add stays there: the termbase gains 3
// + 2 + 0 + 3 = 8 entries, the sample dictionary only the 2 of the CSV file. Moving a row changes
// what the later ones start from.
const tsMenuImportCase kImportMenuCases[] = {
    {&g_TBXImporterGUID, "three.tbx", kThreeConceptsTBX, -1, 3},
    {&g_CSVImporterGUID, "two.csv", "alpha\nbeta\n", 2, 2},
    // Neither has senses with a translation role for the glosses.
    {&g_CEDICTImporterGUID, "two.u8", "中國 中国 [Zhong1 guo2] /China/\n人 人 [ren2] /person/\n", -1, -1},
    // A second TBX file adds to the first one's concepts.
    {&g_TBXImporterGUID, "three-again.tbx", kThreeConceptsTBX, -1, 3},
};
} // namespace

TEST_F(ImportIntoOpenDocument, TBXCSVAndCEDICTThroughTheMenuMergeIntoTheSampleDictionaryAndATermbaseOrSayWhy)
{
    // The sample dictionary comes first; the second pass closes it, changes and all, before it
    // makes the termbase.
    for (bool bTermbase : {false, true})
    {
        if (bTermbase)
        {
            CloseQuietly();
            NewTermbase();
        }
        else
            OpenSample();
        for (const tsMenuImportCase& c : kImportMenuCases)
        {
            SCOPED_TRACE(std::string(c.sFile) + (bTermbase ? " into a termbase" : " into the sample"));
            const int nAdded = bTermbase ? c.nIntoTermbase : c.nIntoSample;
            // Counted anew for each row, since the entries of the earlier rows are still there.
            m_nBefore = Entries();
            // A refusal must leave the flag as it was, which need not be clean: in the sample, the
            // CEDICT row follows the CSV import that has already set it.
            const bool bDirty = g_App.GetCurrentDoc()->IsDirty();
            ImportThroughTheMenu(*c.pType, c.sFile, c.sText);
            ASSERT_NE(nullptr, g_App.GetCurrentDoc()) << Told();
            if (nAdded < 0)
            {
                EXPECT_EQ(m_nBefore, Entries()) << Told();
                EXPECT_EQ(bDirty, g_App.GetCurrentDoc()->IsDirty());
                EXPECT_NE(std::string::npos, Told().find("nothing was changed")) << Told();
                continue;
            }
            EXPECT_EQ(m_nBefore + nAdded, Entries()) << Told();
            EXPECT_TRUE(g_App.GetCurrentDoc()->IsDirty());
        }
        // The document still shows and redraws its sections.
        m_pFrame->Refresh();
        RunIdle();
        EXPECT_NE(nullptr, g_App.GetCurrentDoc());
    }
}

// A TBX-Basic and a TBX v3 file of other tools imported into a termbase made
// with File > New: the terms stand under the termbase's own languages, the
// one it lacked added, and the F1 page and the preview show them.
TEST_F(ImportIntoOpenDocument, TBXFilesMergedIntoANewTermbaseShowTheirTermsUnderItsLanguages)
{
    // The database is loaded before File > New, and what it prints is captured to keep it out of
    // the test's output.
    qtest::tCaptureStdout([] { tInitLanguageDatabase(tFromUTF8(QUARN_BIN_DIR "/LanguageRegistry")); });
    // Neither Deutsch nor Francais is among these, so the second language of each file below is
    // one that the import has to add.
    m_aNewLanguages = {{L"English", L"en"}, {L"Arabic", L"ar"}, {L"Japanese", L"ja"}};
    NewTermbase();
    // Kept across both imports: they merge into the document that is open, so the pointer stays
    // good.
    tcDocument* pDoc = g_App.GetCurrentDoc();
    ASSERT_NE(pDoc->GetDTD()->FindElementByName(L"Japanese"), nullptr) << "File > New made the three languages";
    const struct
    {
        const char* sFile;
        std::vector<std::pair<const wchar_t*, const wchar_t*>> aTerms; // language, term
    } aCases[] = {
        {"convert-tbx-basic-back.tbx", {{L"English", L"e-mail"}, {L"Deutsch", L"e-mail"}}},
        {"pontoon-tbx3-basic-dca.tbx", {{L"English", L"Sample Term"}, {L"Francais", L"Translation"}}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sFile);
        m_nBefore = Entries();
        ImportThroughTheMenu(g_TBXImporterGUID, c.sFile,
                             qtest::ReadFile(std::string(QUARN_TEST_DATA_DIR) + "/tbx/" + c.sFile));
        ASSERT_EQ(m_nBefore + 1, Entries()) << Told();
        tcLanguage* pSection = pDoc->GetDictionary()->GetLanguage(0);
        // Only a starting point: the new entry need not stand last in its section, so the loop
        // below looks for the highest ID instead.
        tcEntry* pEntry = pSection->GetEntry(pSection->GetNumEntries() - 1);
        ASSERT_NE(pEntry, nullptr);
        for (int i = 0; i < pSection->GetNumEntries(); ++i)
            if (static_cast<int>(pSection->GetEntry(i)->GetID()) > static_cast<int>(pEntry->GetID()))
                pEntry = pSection->GetEntry(i);
        // The window list holds other kinds of windows too, so the first section window that shows
        // this very document is taken.
        CSection* pWindow = nullptr;
        for (uint32_t i = 0; i < tGetNumWQWindows() && !pWindow; ++i)
            if (auto* p = dynamic_cast<CSection*>(tGetWQWindow(i)))
                if (p->GetDocument() == pDoc)
                    pWindow = p;
        ASSERT_NE(pWindow, nullptr);
        // The F1 page follows the selection. Events and idle work run before its controls are
        // read, or they could still show the entry selected before.
        pWindow->SetSelectedEntry(pEntry->GetID(), true);
        qtest::PumpEvents(100);
        RunIdle();
        ASSERT_NE(pWindow->m_pAttributes1, nullptr);
        const std::wstring sHTML = pWindow->GetEntryHTML(pEntry);
        EXPECT_EQ(sHTML.find(L"CHILD RELATION"), std::wstring::npos) << tToUTF8(sHTML);
        for (const auto& term : c.aTerms)
        {
            // The language is looked up by its display name, so this also checks the name under
            // which the import added a missing one.
            tcElement* pLang = pDoc->GetDTD()->FindElementByName(term.first);
            ASSERT_NE(pLang, nullptr) << tToUTF8(term.first);
            tcAttribute* pTerm = pLang->FindAttributeByName(L"Term");
            ASSERT_NE(pTerm, nullptr);
            tcNode* pNode = pEntry->GetNthChildOfElementType(pLang->GetID(), 0);
            ASSERT_NE(pNode, nullptr) << tToUTF8(term.first);
            EXPECT_EQ(pNode->GetAttributeDisplayAsString(pTerm, L","), term.second);
            // The F1 page's field of that term.
            std::wstring sShown = L"<no field>";
            // If no control belongs to this node and attribute, the marker text stays and the
            // failure tells a missing field from an empty one. Controls without a text box are
            // passed over.
            for (const tsF1Control& f : pWindow->m_pAttributes1->m_aControls)
                if (f.pNode == pNode && f.idAttr == pTerm->GetID() && f.pText)
                    sShown = f.pText->GetValue().ToStdWstring();
            EXPECT_EQ(sShown, term.second) << tToUTF8(term.first);
            EXPECT_NE(sHTML.find(term.second), std::wstring::npos) << tToUTF8(sHTML);
        }
    }
}

// TMX and XLIFF are not offered by File/Import; a merge of them (by a
// script, an older recent list) is refused with a reason.
TEST_F(ImportIntoOpenDocument, ATMXOrXLIFFMergeIntoEitherDocumentIsRefusedWithAReason)
{
    const struct
    {
        const _tGUID* pType;
        const char* sFile;
        const char* sText;
    } aCases[] = {{&g_TMXImporterGUID, "two.tmx", kTwoUnitsTMX}, {&g_XLIFFImporterGUID, "one.xlf", kOneUnitXLIFF}};
    // Each of the four pairs gets a freshly opened document, so no merge can lean on what an
    // earlier one left behind.
    for (bool bTermbase : {false, true})
        for (const auto& c : aCases)
        {
            SCOPED_TRACE(std::string(c.sFile) + (bTermbase ? " into a termbase" : " into the sample"));
            if (bTermbase)
                NewTermbase();
            else
                OpenSample();
            m_nBefore = Entries();
            // Cleared after opening, so a message from opening the document cannot pass for the
            // refusal.
            m_aTold.clear();
            m_sChosen = m_sDir + "/" + c.sFile;
            qtest::WriteFile(m_sChosen, c.sText);
            // Calls the frame directly, as the menu has no command for these types. A negative
            // result means the merge was refused.
            EXPECT_LT(m_pFrame->MergeDatasource(wxString::FromUTF8(m_sChosen).ToStdWstring(), *c.pType, true), 0);
            RunIdle();
            ASSERT_NE(nullptr, g_App.GetCurrentDoc());
            EXPECT_EQ(m_nBefore, Entries());
            EXPECT_NE(std::string::npos, Told().find("nothing was changed")) << Told();
            CloseQuietly();
        }
}
