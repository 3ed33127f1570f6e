// Keys typed into the attribute page of a real section window: the text row
// of a sense and the row of a text attribute show a value in one form and
// store the same value for the same keys; a "<" or "&" typed there is text,
// and what was stored comes back the same from the native file, the CSV
// export and the entry XML read by an outside XML reader.
#include "../../support/vkSectionFixture.h"
#include "vkDialogKeys.h"
#include "vkDisplayInputLock.h"

#include "exporters/ExporterCSV.h"
#include "panels/Section_Attributes.h"
#include "panels/WQXMLEditEvents.h"
#include "panels/WQXMLEditor.h"
#include "options/vkFieldEditControl.h"

#include "foundation/vkAppContext.h"
#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "io/vkKelvoniFile.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkLanguage.h"
#include "model/vkTextNode.h"

#include <wx/notebook.h>
#include <wx/uiaction.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
std::string tOutputOf(const std::string& sCommand)
{
    std::string sOut;
    if (FILE* p = popen(sCommand.c_str(), "r"))
    {
        char aBuffer[4096];
        size_t n = 0;
        while ((n = fread(aBuffer, 1, sizeof aBuffer, p)) > 0)
            sOut.append(aBuffer, n);
        if (pclose(p) != 0)
            sOut = "(failed) " + sOut;
    }
    return sOut;
}

// The value with the document's one entity as the character an XML reader
// gives for it (and the CSV export writes).
std::wstring tExpanded(std::wstring s)
{
    for (size_t n = s.find(L"&ndash;"); n != std::wstring::npos; n = s.find(L"&ndash;"))
        s.replace(n, 7, L"\u2013");
    return s;
}

class TypedRowValues : public tcSectionTest
{
protected:
    void TearDown() override
    {
        tClearEditEvents(nullptr);
        CloseSections();
        g_App.AppSetIO(nullptr);
        g_App.AppDeleteDoc();
        tcSectionTest::TearDown();
    }
    // The rows of the page that show the sense's text and its definition.
    void FindRows(CSection* p, tcNode* pSense)
    {
        pTextRow = nullptr;
        pAttrRow = nullptr;
        std::function<void(std::vector<tsF1Control>&)> scan = [&](std::vector<tsF1Control>& a) {
            for (tsF1Control& row : a)
            {
                if (row.paSubControls)
                    scan(*row.paSubControls);
                if (row.pXMLEditor && row.pXMLEditor->GetEditNode() &&
                    (row.pXMLEditor->GetEditNode() == pSense || row.pXMLEditor->GetEditNode()->GetParent() == pSense))
                    pTextRow = row.pXMLEditor;
                if (row.pText && row.pNode == pSense && row.idAttr == parts.pDefinition->GetID())
                    pAttrRow = row.pText;
            }
        };
        scan(p->m_pAttributes1->m_aControls);
    }
    // Types the keys one by one into the focused control, each key once
    // more when a loaded display lost it.
    bool Type(wxWindow* pControl, const std::function<wxString()>& fValue, const std::string& sKeys)
    {
        wxUIActionSimulator sim;
        for (char c : sKeys)
        {
            const wxString sWanted = fValue() + wxString(1, static_cast<wxChar>(c));
            for (int nTry = 0; nTry < 3 && fValue() != sWanted; ++nTry)
            {
                sim.MouseMove(pControl->GetScreenRect().GetPosition() + wxPoint(pControl->GetSize().x - 8, 6));
                qtest::PumpEvents(5);
                // The keys of the test display's US layout.
                const char* const sShifted = "&<>";
                const char* const sUnder = "7,.";
                const char* pShifted = std::strchr(sShifted, c);
                if (pShifted && c)
                    sim.Char(sUnder[pShifted - sShifted], wxMOD_SHIFT);
                else if (std::isupper(static_cast<unsigned char>(c)))
                    sim.Char(std::tolower(static_cast<unsigned char>(c)), wxMOD_SHIFT);
                else
                    sim.Char(static_cast<int>(c));
                qtest::PumpUntil([&] { return fValue() == sWanted; }, 1000);
            }
            if (fValue() != sWanted)
                return false;
        }
        return true;
    }

    // The CSV export read by an outside CSV reader: the number of cells of
    // apple's row and how many of them hold the value.
    std::string AppleCSVRow(tcDocument& doc, const std::string& sPath, const std::string& sValue)
    {
        g_App.nSelectedSection = 0;
        CExporterCSV io;
        io.AttachDoc(&doc);
        SExportOptions options;
        options.bIncludeIncomplete = true;
        EXPECT_EQ(0, io.ExportDictionary(tFromUTF8(sPath).c_str(), options, nullptr));
        io.DetachDoc();
        g_App.nSelectedSection = -1;
        return tOutputOf("python3 -c \"import csv,sys; rows=list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', "
                         "newline=''))); r=[r for r in rows if r and r[0] == 'apple'][0]; "
                         "print(len(r), sum(1 for v in r if v == sys.argv[2]))\" '" +
                         sPath + "' '" + sValue + "'");
    }

    qtest::tsSearchFixtureParts parts;
    WQXMLEditor* pTextRow = nullptr;
    CTextCtrl* pAttrRow = nullptr;
};
} // namespace

TEST_F(TypedRowValues, TheSameKeysStoreTheSameTextInATextRowAndAnAttributeRow)
{
    struct
    {
        const wchar_t* sBefore;
        const char* sTyped;
        const wchar_t* sStored;
    } const aCases[] = {
        {L"R", "&D", L"R&D"},
        {L"a", " < b", L"a < b"},
        {L"AT", "&amp;T", L"AT&T"},
        {L"x &ndash; y", " 3 < 4", L"x &ndash; y 3 < 4"},
        // The row shows the stored "R&D" as it is; both typings after it.
        {L"R&D", " & Co 3 < 4 >", L"R&D & Co 3 < 4 >"},
    };
    qtest::tcExportFixture& f = Doc();
    parts = qtest::tAddSearchFixtureParts(f);
    f.doc.GetDTD()->AddEntity(L"ndash", L"\u2013");
    g_App.AppSetDoc(&f.doc);
    OpenFrame(std::string(), wxSize(1200, 800));
    CSection* p = OpenSection(&f.doc, f.pSection1, wxSize(1100, 700));
    qtest::PumpEvents(50);
    p->m_pNotebook->SetSelection(0);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    ASSERT_NE(nullptr, pApple);
    tcNode* pSense = nullptr;
    for (tcNode* pChild : pApple->GetChildren())
        if (pChild->GetElement() == f.pSenseElement)
            pSense = pChild;
    ASSERT_NE(nullptr, pSense);
    ASSERT_TRUE(pSense->GetNumChildren() > 0 && pSense->GetChild(0)->IsClass(NODE_TEXTNODE));
    // The row of an entry whose two fields hold a plain word: the width and
    // the fields every typed value must give as well.
    static_cast<tcText*>(pSense->GetChild(0))->SetText(L"plain");
    pSense->SetAttributeS(parts.pDefinition, L"plain");
    const std::string sPlainRow = AppleCSVRow(f.doc, m_sDir + "/plain.csv", "plain");
    ASSERT_NE(std::string::npos, sPlainRow.find(" 2")) << sPlainRow;
    tcDisplayInputLock lock;
    int nCase = 0;
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(wxString(c.sBefore).utf8_str().data() + std::string(" + ") + c.sTyped);
        static_cast<tcText*>(pSense->GetChild(0))->SetText(c.sBefore);
        pSense->SetAttributeS(parts.pDefinition, c.sBefore);
        p->m_pSelectedEntry = pApple;
        p->m_pSelectedNode = pSense;
        p->RebuildAttributes(false);
        qtest::PumpEvents(50);
        FindRows(p, pSense);
        ASSERT_NE(nullptr, pTextRow);
        ASSERT_NE(nullptr, pAttrRow);
        // One form for both rows.
        EXPECT_EQ(pTextRow->GetValue(), pAttrRow->GetValue());
        EXPECT_EQ(wxString(c.sBefore), pAttrRow->GetValue());

        pTextRow->SetFocus();
        qtest::PumpEvents(20);
        pTextRow->SetInsertionPointEnd();
        EXPECT_TRUE(Type(pTextRow, [&] { return pTextRow->GetValue(); }, c.sTyped)) << pTextRow->GetValue();
        qtest::PumpUntil([&] { return !tEditEventsPending() && !pTextRow->HasUncommittedEdit(); }, 5000);
        tApplyAllEditEvents();
        qtest::PumpEvents(50);
        FindRows(p, pSense);
        ASSERT_NE(nullptr, pAttrRow);
        pAttrRow->SetFocus();
        qtest::PumpEvents(20);
        pAttrRow->SetInsertionPointEnd();
        EXPECT_TRUE(Type(pAttrRow, [&] { return pAttrRow->GetValue(); }, c.sTyped)) << pAttrRow->GetValue();
        qtest::PumpEvents(50);
        qtest::Shot(("typed-rows-" + std::to_string(nCase) + ".png").c_str());

        // The sense may have been parsed anew.
        pSense = nullptr;
        for (tcNode* pChild : pApple->GetChildren())
            if (pChild->GetElement() == f.pSenseElement)
                pSense = pChild;
        ASSERT_NE(nullptr, pSense);
        ASSERT_EQ(1u, pSense->GetNumChildren()) << pApple->GenerateXML(true, false, true);
        ASSERT_TRUE(pSense->GetChild(0)->IsClass(NODE_TEXTNODE));
        EXPECT_EQ(c.sStored, static_cast<tcText*>(pSense->GetChild(0))->GetTextStr());
        EXPECT_EQ(c.sStored, pSense->GetAttributeDisplayAsString(parts.pDefinition, L","));

        // The native file.
        const std::string sNative = m_sDir + "/typed-" + std::to_string(nCase) + ".wqtbase";
        {
            tcKelvoniFile file;
            file.AttachDoc(&f.doc);
            ASSERT_GE(file.SaveAs(tFromUTF8(sNative).c_str(), nullptr), 0);
            file.DetachDoc();
        }
        {
            tcDocument back;
            tcKelvoniFile file;
            file.OpenDatasource(tFromUTF8(sNative).c_str());
            file.AttachDoc(&back);
            int nPercent = 0, nResult = 0;
            std::vector<wchar_t> aMessage(8192, 0);
            do
                nResult = file.LoadDictionary(nPercent, aMessage.data());
            while (nResult >= 1);
            file.DetachDoc();
            ASSERT_EQ(0, nResult);
            tcLanguage* pSection = back.GetDictionary()->GetLanguage(0);
            tcNode* pBackSense = nullptr;
            for (int i = 0; i < pSection->GetNumEntries() && !pBackSense; ++i)
                if (pSection->GetEntry(i)->GetLemmaSignL() == L"apple")
                    for (tcNode* pChild : pSection->GetEntry(i)->GetChildren())
                        if (pChild->GetElement() && std::wstring(pChild->GetElement()->GetName()) ==
                                                        f.pSenseElement->GetName())
                            pBackSense = pChild;
            ASSERT_NE(nullptr, pBackSense);
            ASSERT_EQ(1u, pBackSense->GetNumChildren());
            EXPECT_EQ(c.sStored, static_cast<tcText*>(pBackSense->GetChild(0))->GetTextStr());
            tcAttribute* pDef = pBackSense->GetElement()->FindAttributeByName(parts.pDefinition->GetName());
            ASSERT_NE(nullptr, pDef);
            EXPECT_EQ(c.sStored, pBackSense->GetAttributeDisplayAsString(pDef, L","));
            back.DeleteDoc();
            back.ClearDeleted();
        }

        // The CSV export, read by an outside CSV reader: one row per entry,
        // all of one width, the definition a cell of its own.
        const std::string sCSV = m_sDir + "/typed-" + std::to_string(nCase) + ".csv";
        const std::string sCells = AppleCSVRow(f.doc, sCSV, tToUTF8(tExpanded(c.sStored)));
        EXPECT_EQ(sPlainRow, sCells) << qtest::ReadFile(sCSV);

        // The entry XML, read by xmllint with the document's entity declared.
        const std::string sXML = m_sDir + "/typed-" + std::to_string(nCase) + ".xml";
        qtest::WriteFile(sXML, "<!DOCTYPE " + tToUTF8(pApple->GetElement()->GetName()) +
                                   " [<!ENTITY ndash \"&#x2013;\">]>\n" + tToUTF8(pApple->GenerateXML(true, false, true)));
        const std::string sSense = tToUTF8(f.pSenseElement->GetName());
        const std::string sRead = tOutputOf("xmllint --noent --xpath \"concat(string(//" + sSense + "[1]/text()), '|', //" +
                                            sSense + "[1]/@" + tToUTF8(parts.pDefinition->GetName()) + ")\" '" + sXML +
                                            "' 2>&1 | tr -d '\\n'");
        const std::string sExpanded = tToUTF8(tExpanded(c.sStored));
        EXPECT_EQ(sExpanded + "|" + sExpanded, sRead) << qtest::ReadFile(sXML);
        ++nCase;
    }
}
