// CSV and word-list import: line splitting, field paths, the per-line work
// on entries (header rows, homonyms, rescue modes, list overflow, notes, the
// modification gate), the importer's file loop with cross-references, the
// dialog under the display, and File/Import through the registry.
#include "importers/DlgImportCSV.h"
#include "importers/ImportCSV.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "io/vkCheckout.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEntity.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkReference.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "options/vkFieldEditControl.h"
#include "services/vkPropertiesPanel.h"
#include "settings/vkOptions.h"

#include "../../support/IOTestSupport.h"
#include "../../support/vkEndToEnd.h"
#include "vkExportFixture.h"
#include "vkCaptureStdout.h"
#include "vkNativeLoad.h"
#include "vkEnglishCatalogue.h"
#include "vkRefusingController.h"
#include "vkTestSchema.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using qtest::tCaptureStdout;
namespace xc = xercesc;

namespace
{
// The bytes are copied into the returned string while the temporary wxString and its buffer still
// exist, so the result may be kept. It feeds failure messages as well as comparisons, which is why
// non-ASCII headwords come out as UTF-8.
std::string U(const std::wstring& s) { return wxString(s).utf8_str().data(); }

// A UTF-8 system for the scope (a file without a mark is read as UTF-8).
struct tsUTF8System
{
    // The default member initialiser runs before the constructor body, so the old encoding is
    // saved before it is overwritten. An object of this type must stay a named local: as a bare
    // temporary it would restore the encoding at the end of its own statement, before the file is
    // read.
    const int nSaved = g_nEncoding;
    tsUTF8System() { g_nEncoding = 29; }
    ~tsUTF8System() { g_nEncoding = nSaved; }
};

// Puts each cell in brackets with a bar between them, so that blanks and empty cells stay visible.
// No cells give "", one empty cell gives "[]", and the cells a and empty give "[a]|[]"; a plain
// join could not tell these apart.
std::string Join(const std::vector<std::wstring>& a)
{
    std::string s;
    for (size_t i = 0; i < a.size(); ++i)
        s += (i ? "|" : "") + ("[" + U(a[i]) + "]");
    return s;
}

// The least a current IO needs for the gate test: it reports success on opening and has a name,
// but reads nothing. The test makes it the application's IO next to the fixture's document.
struct tcPlainIO : tcIO
{
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return L"plain"; }
};

// Entry (LemmaSign, Incomplete, Note, POS from a list) with Sense (Def),
// XRefs (references) and Sense under Sense; one section.
class CSVDoc : public ::testing::Test
{
protected:
    // Builds schema, style set, default sorting, dictionary and section in that order, since nodes
    // are allocated by the ids of element types that must already be there. The tests use these
    // ids as bare numbers: 4 is Entry, 8 its Incomplete attribute, 10 Sense, 11 XRefs, 12 Notes.
    // Changing an id here means changing it in the tests too.
    void SetUp() override
    {
        // The tests compare prompts and summaries with English wording, such as "3 lines" and "3
        // entries", so the catalogue has to be there before a text is asked for.
        qtest::LoadEnglishCatalogueOnce();
        doc.CreateDoc(L"CSV");
        tcDTD& dtd = *doc.GetDTD();
        using qtest::AddAttr;
        using qtest::AddType;
        tcElement* pDict = AddType(dtd, L"Dictionary", 1, NODE_DICTIONARY);
        AddAttr(pDict, 1, ATTR_CDATA, L"Title");
        tcElement* pLang = AddType(dtd, L"Language", 2, NODE_SECTION);
        AddAttr(pLang, 1, ATTR_CDATA, L"Name");
        pEntry = AddType(dtd, L"Entry", 4, NODE_ENTRY);
        pLemma = AddAttr(pEntry, 1, ATTR_CDATA, L"LemmaSign");
        AddAttr(pEntry, 6, ATTR_NDATA, L"HomonymNumber");
        AddAttr(pEntry, 8, ATTR_NDATA, L"Incomplete");
        pNote = AddAttr(pEntry, 20, ATTR_CDATA, L"Note");
        // The item ids start at 1 because the tests take 0 from FindByText as "not in the list".
        // Only noun and verb are known, so "adverb" is the value that overflows.
        pList = new tcAttrList(L"POSList");
        dtd.AddAttrList(pList);
        pList->AddListItem(1, L"noun", true);
        pList->AddListItem(2, L"verb", true);
        pPOS = AddAttr(pEntry, 21, ATTR_LIST, L"POS", ATTRDEF_IMPLIED, nullptr, pList);
        pSense = AddType(dtd, L"Sense", 10, NODE_NODE);
        pDef = AddAttr(pSense, 30, ATTR_CDATA, L"Def");
        pRefs = AddType(dtd, L"XRefs", 11, NODE_REFERENCES);
        tcElement* pNotes = AddType(dtd, L"Notes", 12, NODE_NODE);
        AddAttr(pNotes, 40, ATTR_CDATA, L"Text");
        pDict->AddChildElement(pLang, CHILD_ZEROORMORE, 0);
        pLang->AddChildElement(pEntry, CHILD_ZEROORMORE, 0);
        pEntry->AddChildElement(pSense, CHILD_ZEROORMORE, 0);
        pEntry->AddChildElement(pRefs, CHILD_ZEROORMORE, 0);
        pEntry->AddChildElement(pNotes, CHILD_ONE, 0);
        // Sense may contain itself, so the path Entry::Sense::Sense::Def is valid although the
        // schema has one Sense type. It also means that code which walks the schema has to stop at
        // the recursion; the dialog test expects Def to be listed once.
        pSense->AddChildElement(pSense, CHILD_ZEROORMORE, 0);
        doc.AddStyleSet(new tcStyles(L"Styles"));
        doc.SetupDefaultSorting();
        // The cast holds because type 1 was declared as NODE_DICTIONARY above. The same goes for
        // type 4 in AddEntry, which was declared as NODE_ENTRY.
        pRoot = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
        doc.SetDictionary(pRoot);
        pSection = pRoot->AddLanguage(L"English", 0);
        // Names the place where the text of settings.sNotes goes: attribute 40 (Text) of element
        // 12 (Notes). The list is cleared first so that this is the one target, whatever
        // AddLanguage put there.
        pSection->m_aNotesDesc.clear();
        pSection->m_aNotesDesc.push_back(tcAttributeDesc());
        pSection->m_aNotesDesc.back().idElement = 12;
        pSection->m_aNotesDesc.back().idAttribute = 40;
        // A new settings record has splitting off, which makes a word list of the input. The
        // fixture turns it on, and the tests for word lists turn it off again.
        settings.bSplitColumns = true;
    }
    // The controller table and the application's IO may hold pointers to locals of the test body,
    // so both are reset here before the document is taken down. DeleteDoc comes before
    // ClearDeleted, the order used for the other documents in these tests as well.
    void TearDown() override
    {
        g_CheckoutControllers.erase(&doc);
        g_App.AppSetIO(nullptr);
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    // The headword is set before the entry goes into the section, so InsertEntry sees the final
    // one. Calling it twice with the same word gives two homonyms, which the tests with "bank"
    // rely on. The returned entry belongs to the section; the tests do not delete it.
    tcEntry* AddEntry(const wchar_t* s)
    {
        tcEntry* p = static_cast<tcEntry*>(doc.AllocateElementByID(4, true, false));
        p->SetLemmaSign(s);
        pSection->InsertEntry(p);
        return p;
    }
    // Replaces the assignment: the first name takes the first cell of a line, the second name the
    // second cell. The 0 leaves the column's own setting for creating children at Inherit; a test
    // that needs another value sets it on settings.aColumns afterwards.
    void Columns(std::initializer_list<const wchar_t*> a)
    {
        settings.aColumns.clear();
        for (const wchar_t* s : a)
            settings.aColumns.push_back(tsCSVColumn{s, 0});
    }
    // Runs the lines through the line importer; the captured log.
    std::string Lines(std::initializer_list<const wchar_t*> a)
    {
        return tCaptureStdout([&] {
            // Worked out anew on each call, because a test may change the columns between two
            // calls.
            const int nHeadword = csvFindHeadwordColumn(doc.GetDTD(), settings);
            int nLine = 0;
            for (const wchar_t* s : a)
                csvImportLine(state, ++nLine, s, pSection, settings, format.sSeparator, format.sQualifier, nHeadword,
                              nEntries, pending);
        });
    }
    std::wstring Attr(tcNode* p, const wchar_t* sName)
    {
        tcAttribute* a = p->GetElement()->FindAttributeByName(sName);
        return a ? p->GetAttributeDisplayAsString(a, nullptr) : L"<none>";
    }
    // The fields the import dialog offers first, as the last import left
    // them: the headword, then the note.
    static void LastImportFieldsHeadwordAndNote()
    {
        // The settings folder need not exist on a fresh home, so its parents are made as well
        // before the file is written.
        wxFileName::Mkdir(wxFileName(tCSVDefaultsWritePath()).GetPath(), 0700, wxPATH_MKDIR_FULL);
        // The literal is split after the byte order mark on purpose. A hexadecimal escape takes as
        // many hex digits as follow, so "\xBF" joined to "Entry" would swallow the E.
        qtest::WriteFile(wxString(tCSVDefaultsWritePath()).utf8_str().data(),
                         "\xEF\xBB\xBF" "Entry::LemmaSign\nEntry::Note\n");
    }
    // Merges the opened file into the first section through the import
    // dialog, given ";" as the separator and ended with OK (fLook reads the
    // dialog before); every question is answered Yes. The texts told.
    std::vector<std::wstring> MergeThroughTheDialog(tcIO& io, const std::function<void(CDlgImportCSV*)>& fLook = {})
    {
        // Installs two hooks, one that answers message boxes and one that drives the dialog, then
        // runs LoadMerge as the program would. The returned texts are in the order they were
        // shown, so the summary is the last one.
        std::vector<std::wstring> aTold;
        tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
            aTold.push_back(sText);
            return wxYES;
        });
        // Lets the driver act on the first import dialog alone and ignore other dialogs. It is
        // checked at the end too: without that, a merge that never showed the dialog could pass
        // unnoticed.
        bool bDriven = false;
        tPromptSetDialogDriver([&](wxDialog* p) {
            auto* pDlg = dynamic_cast<CDlgImportCSV*>(p);
            if (!pDlg || bDriven)
                return;
            bDriven = true;
            // SetValue raises the text event, so the dialog takes over the separator and splits
            // its preview again. It comes before fLook, which therefore sees the rows as cut at
            // ";".
            pDlg->m_pSeparatorCtrl->SetValue(L";");
            if (fLook)
                fLook(pDlg);
            pDlg->EndModal(wxID_OK);
        });
        // The document is attached just for the merge, and section 0 is made the selected one so
        // that the entries go into the fixture's section.
        io.AttachDoc(&doc);
        g_App.nSelectedSection = 0;
        int n = 0;
        EXPECT_EQ(0, io.LoadMerge(n, nullptr));
        io.DetachDoc();
        // Both hooks capture locals of this function by reference, so they must be removed before
        // it returns; a later prompt would otherwise run them on dead variables.
        tPromptSetDialogDriver(nullptr);
        tPromptSetAnswerer(nullptr);
        g_App.nSelectedSection = -1;
        EXPECT_TRUE(bDriven) << "the import dialog was shown";
        return aTold;
    }

    // The pointers below are borrowed from this document's schema and tree. They are good from
    // SetUp until TearDown deletes the document.
    tcDocument doc;
    tcDictionary* pRoot = nullptr;
    tcLanguage* pSection = nullptr;
    tcElement *pEntry = nullptr, *pSense = nullptr, *pRefs = nullptr;
    tcAttribute *pLemma = nullptr, *pNote = nullptr, *pPOS = nullptr, *pDef = nullptr;
    tcAttrList* pList = nullptr;
    tsCSVImportSettings settings;
    tsCSVFormat format;
    // What the line importer keeps between lines: how many it has seen and the field names of the
    // header row. Together with pending and nEntries it grows over all calls of Lines in a test.
    tsCSVImportState state;
    tCSVPendingRefs pending;
    int nEntries = 0;
};
}

TEST(CSVSettings, ANewRecordHasItsDefaultsAndACopyCarriesChangedOptions)
{
    tsCSVImportSettings s;
    // Imported rows are not marked incomplete unless asked: an export leaves
    // such entries out by default.
    EXPECT_FALSE(s.bMarkIncomplete);
    // These switches are on in a new record, so cells without a field and unknown list values are
    // kept unless the user says otherwise.
    EXPECT_TRUE(s.bRescueDiscardedValues && s.bRescueIntoAttributes && s.bUseFirstRowForAutoFieldNames &&
                s.bOverflowUnknownListItems);
    EXPECT_FALSE(s.bSkipEmptyValues || s.bLeaveMarkup || s.bSplitColumns || s.bApplyToAll ||
                 s.bAlwaysCreateEntries || s.bAlwaysCreateChildren || s.bIgnoreFirstRow);
    // The two arrays run in parallel and the loop below has their length, 6, as a bare number: a
    // name added to one needs its default in the other and a new bound. Here the values are read
    // as text from the Options store, not from the plain members checked above.
    const char* aNames[] = {"TreatRowNumberAsExtraFirstColumn", "RowNumberAsExtraFirstColumnOffset",
                            "RescueDiscardedValues", "RescueIntoAttributes", "OverflowUnknownListItems",
                            "UseFirstRowForAutoFieldNames"};
    const char* aDefaults[] = {"OFF", "0", "ON", "ON", "ON", "ON"};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(aDefaults[i], U(s.Options.GetValue(L"", wxString(aNames[i]).ToStdWstring(), L"?").ToStdWstring()))
            << aNames[i];
    // The value is changed before copying, and the read below passes true as its fallback. A copy
    // that lost the store, or went back to the defaults, would give true; false can come only from
    // the changed value.
    s.Options.SetBool(L"", L"RescueIntoAttributes", false);
    tsCSVImportSettings copy = s;
    EXPECT_FALSE(copy.Options.GetBool(L"", L"RescueIntoAttributes", true));
    tsCSVFormat f;
    EXPECT_EQ(L",", f.sSeparator);
    EXPECT_EQ(L"\"", f.sQualifier);
}

TEST(CSVSplit, LinesSplitAsTheGrammarSays)
{
    // A few rows to read closely: in x"a,b" the qualifiers protect the comma although the cell
    // does not begin with one, but they stay in the text. In "a"x they stay because text follows
    // the closing one. With blanks around "a", the blanks go and the qualifiers stay. A doubled
    // qualifier inside a cell becomes one, while four in a row give an empty cell.
    struct tsCase
    {
        const wchar_t* sLine;
        // Written as a user types it: the two characters backslash and t stand for a tab. In the
        // row with two backslashes the first stays literal, so the separator is a backslash
        // followed by a tab. A separator may be longer than one character, and an empty one leaves
        // the line whole.
        const wchar_t* sSep;
        // Also of any length; an empty one makes quotation marks ordinary text. The closing mark
        // is the same string as the opening one: "<<" is closed by "<<", so in <<a;b>>;c nothing
        // closes it and the line stays one cell.
        const wchar_t* sQual;
        // In the form Join gives. The line ",,," has three separators and so four empty cells, and
        // the trailing comma of "a,b," counts for an empty third cell.
        const char* sCells;
    } aCases[] = {
        {L"\"a\"", L",", L"\"", "[a]"},
        {L"\"a,b\",c", L",", L"\"", "[a,b]|[c]"},
        {L"\"a\"\"b\"", L",", L"\"", "[a\"b]"},
        {L"\"\"", L",", L"\"", "[]"},
        {L"\"\"\"\"", L",", L"\"", "[]"},
        {L"x\"a,b\"", L",", L"\"", "[x\"a,b\"]"},
        {L"a\"\"b", L",", L"\"", "[a\"b]"},
        {L"\"a\"x", L",", L"\"", "[\"a\"x]"},
        {L"  \"a\"  ", L",", L"\"", "[\"a\"]"},
        {L",,,", L",", L"\"", "[]|[]|[]|[]"},
        {L"   ", L",", L"\"", "[]"},
        {L"a,b,", L",", L"\"", "[a]|[b]|[]"},
        {L" a , b ", L",", L"\"", "[a]|[b]"},
        {L"a\tb", L"\\t", L"\"", "[a]|[b]"},
        {L"a\\\tb", L"\\\\t", L"\"", "[a]|[b]"},
        {L"\"a,b\"", L",", L"", "[\"a]|[b\"]"},
        {L"a||b||||c", L"||", L"\"", "[a]|[b]|[]|[c]"},
        {L"<<a;b<<;c", L";", L"<<", "[a;b]|[c]"},
        {L"<<a;b>>;c", L";", L"<<", "[<<a;b>>;c]"},
        {L"''a;b'';c", L";", L"''", "[a;b]|[c]"},
        {L"a,b", L"", L"\"", "[a,b]"},
    };
    tsCSVImportSettings s;
    s.bSplitColumns = true;
    // More columns than the four cells that the longest row yields, so none of the cases is about
    // cells without a column; the next test is.
    s.aColumns.resize(9);
    for (const tsCase& c : aCases)
        EXPECT_EQ(c.sCells, Join(csvSplitLine(c.sLine, s, c.sSep, c.sQual))) << U(c.sLine);
    // Without splitting the line is the one cell as it stands, so neither the comma nor the blanks
    // at its ends are touched. Word lists depend on this.
    s.bSplitColumns = false;
    EXPECT_EQ("[ a, b ]", Join(csvSplitLine(L" a, b ", s, L",", L"\"")));
}

// With three columns and five cells, cells 4 and 5 have no field. The splitter returns all five in
// both modes, since its caller needs them to rescue or report; the warning depends on
// bRescueDiscardedValues alone.
TEST(CSVSplit, DroppedCellsWarnOnlyWithoutRescueAndAreStillReturned)
{
    tsCSVImportSettings s;
    s.bSplitColumns = true;
    s.aColumns.resize(3);
    s.bRescueDiscardedValues = false;
    std::vector<std::wstring> a;
    std::string sLog = tCaptureStdout([&] { a = csvSplitLine(L"1,2,3,4,5", s, L",", L"\""); });
    EXPECT_EQ(5u, a.size());
    EXPECT_NE(std::string::npos, sLog.find("Data may be discarded after column 3 at: 1,2,3,4,5")) << sLog;
    s.bRescueDiscardedValues = true;
    sLog = tCaptureStdout([&] { a = csvSplitLine(L"1,2,3,4,5", s, L",", L"\""); });
    EXPECT_EQ(std::string::npos, sLog.find("Data may be discarded"));
}

// A field is written as element names joined with "::" from the entry down, ending in an attribute
// or in an element for references. Entry::Sense names a real element, but one that can take no
// cell as a whole, so it fails with a warning of its own.
TEST_F(CSVDoc, FieldPathsResolveToElementsAndAnAttributeOrReferences)
{
    struct tsCase
    {
        const wchar_t* sField;
        bool bOK;
        // Counts one element per step, a repeated one again: Entry::Sense::Sense::Def gives Entry,
        // Sense, Sense. For Entry::XRefs the references element is the last step, so the path has
        // two elements and no attribute.
        size_t nElements;
        tcAttribute* pAttr;
        const char* sWarning;
    } aCases[] = {
        {L"Entry::LemmaSign", true, 1, pLemma, nullptr},
        {L"Entry::Sense::Def", true, 2, pDef, nullptr},
        {L"Entry::Sense::Sense::Def", true, 3, pDef, nullptr},
        {L"Entry::XRefs", true, 2, nullptr, nullptr},
        {L"Entry::Sense", false, 0, nullptr, "Element not correct type"},
        {L"Nothing::LemmaSign", false, 0, nullptr, "Element not found"},
        {L"Entry::Missing", false, 0, nullptr, "Element not found"},
    };
    for (const tsCase& c : aCases)
    {
        std::vector<tcElement*> aPath;
        // Preset to a value that is neither null nor a real attribute. For Entry::XRefs the result
        // must be null, and this shows that the function wrote it and did not just leave what was
        // there.
        tcAttribute* pAttr = reinterpret_cast<tcAttribute*>(1);
        bool bOK = false;
        const std::string sLog = tCaptureStdout([&] { bOK = csvGEAA(doc.GetDTD(), c.sField, aPath, pAttr); });
        EXPECT_EQ(c.bOK, bOK) << U(c.sField);
        // After a failure the path and the attribute are not looked at, so the test promises
        // nothing about them to a caller.
        if (c.bOK)
        {
            EXPECT_EQ(c.nElements, aPath.size()) << U(c.sField);
            EXPECT_EQ(pEntry, aPath[0]);
            EXPECT_EQ(c.pAttr, pAttr) << U(c.sField);
        }
        if (c.sWarning)
        {
            EXPECT_NE(std::string::npos, sLog.find(std::string("Visible warning: ") + c.sWarning)) << sLog;
        }
    }
}

// Of the five lines, "Words" is the header, pear is already there and the second apple finds the
// first. That leaves apple and " 50% off" as the two new entries, and three in the section.
TEST_F(CSVDoc, AWordListMakesOneEntryPerNewHeadwordAndSkipsTheHeaderRow)
{
    settings.bSplitColumns = false;
    settings.bIgnoreFirstRow = true;
    settings.bMarkIncomplete = true;
    settings.sNotes = L"from list";
    AddEntry(L"pear");
    Lines({L"Words", L"apple", L"pear", L" 50% off", L"apple"});
    EXPECT_EQ(2, nEntries);
    ASSERT_EQ(3, pSection->GetNumEntries());
    std::vector<tcEntry*> a;
    // The percent sign is doubled when it is stored, so the search has to double it too. The
    // leading blank is part of the headword because a word list does not trim its lines.
    pSection->FindEntries(L" 50%% off", a);
    ASSERT_EQ(1u, a.size());
    EXPECT_TRUE(a[0]->IsNew() && a[0]->HasChanged());
    EXPECT_EQ(1, a[0]->GetAttributeIByID(8));
    ASSERT_EQ(1, a[0]->GetNumChildrenOfElementType(12));
    EXPECT_EQ(L"from list", Attr(a[0]->GetNthChildOfElementType(12, 0), L"Text"));
    EXPECT_FALSE(pSection->EntryExists(L"Words"));
    // Lines are counted as they come in, the skipped header row included.
    EXPECT_EQ(5u, state.nLinesSeen);
}

// The text of the one Remark element of the entry's XML as an XML parser
// reads it; "<malformed>" when the XML is not well-formed.
static std::string RemarkAsParsed(tcEntry* pEntry)
{
    // Initialize and Terminate must be paired, and every Xerces object has to be gone before
    // Terminate. The inner block sees to that: parser, input source and document end with it, and
    // only the std::string is carried out.
    xc::XMLPlatformUtils::Initialize();
    std::string sOut = "<malformed>";
    {
        // The input source reads from this buffer without taking a copy here, so the string must
        // live until parse has returned.
        const std::string sXML = U(pEntry->GenerateXML(true, false, true));
        xc::XercesDOMParser parser;
        parser.setValidationScheme(xc::XercesDOMParser::Val_Never);
        parser.setLoadExternalDTD(false);
        xc::MemBufInputSource in(reinterpret_cast<const XMLByte*>(sXML.data()), sXML.size(), "entry");
        parser.parse(in);
        // An unescaped "<" or "&" in the note is an error to the parser and leaves the preset
        // "<malformed>". Validation and the external DTD are off, so only well-formedness counts.
        if (parser.getErrorCount() == 0 && parser.getDocument())
        {
            XMLCh* pName = xc::XMLString::transcode("Remark");
            xc::DOMNodeList* pList = parser.getDocument()->getElementsByTagName(pName);
            xc::XMLString::release(&pName);
            if (pList && pList->getLength() == 1)
            {
                // Xerces hands over its transcoded strings, so they are released with
                // XMLString::release. The text is copied into sOut first.
                char* p = xc::XMLString::transcode(pList->item(0)->getTextContent());
                sOut = p;
                xc::XMLString::release(&p);
            }
            else
                sOut = "<no remark>";
        }
    }
    xc::XMLPlatformUtils::Terminate();
    return sOut;
}

// A note for a text element holds "<" and "&" as references: the entry's
// XML stays well-formed and the note reads as written after a native save
// and a fresh open.
TEST_F(CSVDoc, ANoteWithMarkupCharactersIsSavedAndReadBackAsWritten)
{
    // Remark holds text itself, unlike Notes, whose text is in an attribute. The note therefore
    // takes the path where it becomes part of the element's content.
    tcElement* pRemark = qtest::AddType(*doc.GetDTD(), L"Remark", 13, NODE_NODE, ELEMENTFLAG_PCDATA);
    pEntry->AddChildElement(pRemark, CHILD_ONE, 0);
    // Replaces the fixture's target. The description names attribute 99, which this test gives to
    // no type, and the note is expected as the text of element 13.
    pSection->m_aNotesDesc = {tcAttributeDesc(13, 99)};
    settings.bSplitColumns = false;
    settings.sNotes = L"a < b & c";
    Lines({L"apple"});
    std::vector<tcEntry*> a;
    pSection->FindEntries(L"apple", a);
    ASSERT_EQ(1u, a.size());
    // The parser turns the references back into characters, so equality with the text as typed
    // shows both that the XML is well-formed and that nothing was escaped twice.
    EXPECT_EQ("a < b & c", RemarkAsParsed(a[0]));

    // The second half repeats the check on a separate document, so that the value comes from the
    // file and not from nodes still in memory.
    const std::string sFile = qtest::MakeTempDir("csvnote") + "/notes.wqdict";
    ASSERT_EQ(0, qio::SaveDoc(doc, sFile));
    tcDocument again;
    again.CreateDoc(L"");
    ASSERT_TRUE(qtest::LoadNativeFile(again, sFile));
    std::vector<tcEntry*> aAgain;
    again.GetDictionary()->GetLanguage(0)->FindEntries(L"apple", aAgain);
    ASSERT_EQ(1u, aAgain.size());
    EXPECT_EQ("a < b & c", RemarkAsParsed(aAgain[0]));
    again.DeleteDoc();
    again.ClearDeleted();
}

// The empty line uses up the place of the first row: it gives no field names and no entry, and
// apple after it is imported as data. Were the header taken from the first line with text, apple
// would be lost.
TEST_F(CSVDoc, AnEmptyFirstLineIsNeverTheHeaderRow)
{
    settings.bIgnoreFirstRow = true;
    Columns({L"Entry::LemmaSign"});
    Lines({L"", L"apple", L"pear", L"apple"});
    EXPECT_TRUE(pSection->EntryExists(L"apple"));
    EXPECT_TRUE(pSection->EntryExists(L"pear"));
    EXPECT_TRUE(state.aFieldNames.empty());
    // An entry made by an earlier line is found by a later one.
    EXPECT_EQ(2, pSection->GetNumEntries());
}

TEST_F(CSVDoc, ColumnsFillNewAndExistingEntriesAlongTheirPaths)
{
    tcEntry* pApple = AddEntry(L"apple");
    pApple->SetAttributeS(pNote, L"old");
    settings.bMarkIncomplete = true;
    Columns({L"Entry::LemmaSign", L"Entry::Note", L"Entry::Sense::Def", L"Entry::Sense::Def"});
    // The third and fourth columns have the same path. With this setting the fourth makes a new
    // Sense, so that "green" gets a node of its own next to the one that holds "red".
    settings.aColumns[3].nAlwaysCreateChildren = 1;
    const std::string sLog = Lines({L"apple,new,red,green", L"plum,,purple", L"fig,50%,sweet"});
    // Counts entries the lines wrote to, not just new ones: apple was there before, plum and fig
    // are made.
    EXPECT_EQ(3, nEntries);
    ASSERT_EQ(3, pSection->GetNumEntries());
    EXPECT_EQ(L"new", Attr(pApple, L"Note"));
    EXPECT_NE(std::string::npos, sLog.find("WARNING[LINE 1]:Overwriting existing value [old] with [new]")) << sLog;
    ASSERT_EQ(2, pApple->GetNumChildrenOfElementType(10));
    EXPECT_EQ(L"red", Attr(pApple->GetNthChildOfElementType(10, 0), L"Def"));
    EXPECT_EQ(L"green", Attr(pApple->GetNthChildOfElementType(10, 1), L"Def"));
    EXPECT_EQ(1, pApple->GetAttributeIByID(8));
    EXPECT_NE(std::string::npos, sLog.find("createnewchild(Sense)"));
    // A short line clears the attribute of its missing cell, an empty cell
    // the same; a percent sign is doubled.
    std::vector<tcEntry*> a;
    pSection->FindEntries(L"plum", a);
    ASSERT_EQ(1u, a.size());
    EXPECT_TRUE(a[0]->IsNew());
    EXPECT_EQ(L"", Attr(a[0], L"Note"));
    // FindEntries adds to the vector without clearing it. It still holds plum from the search
    // above, so the size is 2 and fig is at index 1.
    pSection->FindEntries(L"fig", a);
    ASSERT_EQ(2u, a.size());
    EXPECT_EQ(L"50%%", Attr(a[1], L"Note"));
}

// Both entries have the headword "bank", and p1 was put in first. By default the line goes to the
// first match alone, with bApplyToAll to both.
TEST_F(CSVDoc, HomonymsGetTheValuesOfTheFirstOrOfAllWithApplyToAll)
{
    tcEntry* p1 = AddEntry(L"bank");
    tcEntry* p2 = AddEntry(L"bank");
    Columns({L"Entry::LemmaSign", L"Entry::Note"});
    Lines({L"bank,one"});
    EXPECT_EQ(L"one", Attr(p1, L"Note"));
    EXPECT_EQ(L"", Attr(p2, L"Note"));
    EXPECT_EQ(1, nEntries);
    settings.bApplyToAll = true;
    Lines({L"bank,two"});
    EXPECT_EQ(L"two", Attr(p1, L"Note"));
    EXPECT_EQ(L"two", Attr(p2, L"Note"));
    // The total over both calls: one entry from the first line, two from the second.
    EXPECT_EQ(3, nEntries);
}

TEST_F(CSVDoc, AnEntryIDColumnFindsTheEntryOrFallsBackToTheHeadword)
{
    tcEntry* pApple = AddEntry(L"apple");
    tcEntry* pPear = AddEntry(L"pear");
    // The ID column is tried before the headword. The line with apple's own ID goes straight to
    // it; ID 0 matches no entry, so pear is found by its headword; 999999 matches none either and
    // quince is not there, so an entry is made.
    Columns({L"{Entry ID}", L"Entry::LemmaSign", L"Entry::Note"});
    // Kept in a named string because Lines receives the bare pointer, which must stay valid
    // through the whole call.
    const std::wstring sByID = std::to_wstring(pApple->GetID()) + L",apple,by id";
    Lines({sByID.c_str(), L"0,pear,by headword", L"999999,quince,new one"});
    EXPECT_EQ(L"by id", Attr(pApple, L"Note"));
    EXPECT_EQ(L"by headword", Attr(pPear, L"Note"));
    EXPECT_TRUE(pSection->EntryExists(L"quince"));
    EXPECT_EQ(3, pSection->GetNumEntries());
}

TEST_F(CSVDoc, CellsAfterTheAssignedColumnsAreRescuedAsTheOptionsSay)
{
    Columns({L"Entry::LemmaSign"});
    settings.bIgnoreFirstRow = true;
    // Into attributes, named by the header row.
    Lines({L"word,colour,size", L"apple,red,", L"apple,,big"});
    // The header row made no entry and both data lines went to apple, so it is the only one in the
    // section.
    tcEntry* pApple = pSection->GetEntry(0);
    // An empty cell of a later line takes nothing away.
    EXPECT_EQ(L"red", Attr(pApple, L"Column2_.colour"));
    // The name is made of the column number counted from 1 and the cell of the header row: column
    // 3 under "size" gives Column3_.size.
    EXPECT_EQ(L"big", Attr(pApple, L"Column3_.size"));

    // Into elements: an empty cell adds the schema but no node.
    settings.bRescueIntoAttributes = false;
    // With this off the element is called plain Column2, although the state still holds "colour"
    // from the header row of the first call.
    settings.bUseFirstRowForAutoFieldNames = false;
    Lines({L"pear,green,"});
    tcElement* pCol2 = doc.GetDTD()->FindElementByName(L"Column2");
    ASSERT_NE(nullptr, pCol2);
    EXPECT_NE(nullptr, doc.GetDTD()->FindElementByName(L"Column3"));
    // The position of the new entry depends on the sorting, so it is picked as the one of the two
    // that is not apple.
    tcEntry* pPear = pSection->GetEntry(pSection->GetEntry(0) == pApple ? 1 : 0);
    ASSERT_EQ(1, pPear->GetNumChildrenOfElementType(pCol2->GetID()));
    // The rescue element carries its value in an attribute of the same name.
    EXPECT_EQ(L"green", Attr(pPear->GetNthChildOfElementType(pCol2->GetID(), 0), L"Column2"));
    EXPECT_EQ(0, pPear->GetNumChildrenOfElementType(doc.GetDTD()->FindElementByName(L"Column3")->GetID()));
    // The rescue element may stand under every ordinary element type.
    bool bUnderSense = false;
    for (unsigned i = 0; i < pSense->GetNumChildren(); ++i)
        bUnderSense |= pSense->GetChildElement(static_cast<int>(i)) == pCol2;
    EXPECT_TRUE(bUnderSense);

    // Without rescue: one warning per non-empty cell, nothing stored.
    settings.bRescueDiscardedValues = false;
    const std::string sLog = Lines({L"plum,blue,"});
    EXPECT_NE(std::string::npos, sLog.find("WARNING:Line 1 Column 2:Data may be discarded: blue [entry plum]"))
        << sLog;
    EXPECT_EQ(std::string::npos, sLog.find("Column 3:Data may be discarded"));
}

// With rescue into attributes, the schema grows only when there is a value to store. Both spare
// cells are empty, so the entry type keeps its attribute count even though the header row names
// the columns. Rescue into elements differs: there the test above expects the type for an empty
// cell too.
TEST_F(CSVDoc, EmptyCellsAfterTheAssignedColumnsAddNoFieldToAnExistingEntry)
{
    Columns({L"Entry::LemmaSign"});
    settings.bIgnoreFirstRow = true;
    tcEntry* pApple = AddEntry(L"apple");
    const unsigned nAttributes = pEntry->GetNumAttributes();
    Lines({L"word,colour,size", L"apple,,"});
    EXPECT_EQ(nAttributes, pEntry->GetNumAttributes());
    EXPECT_EQ(L"<none>", Attr(pApple, L"Column2_.colour"));
}

TEST_F(CSVDoc, AListValueNotInTheListOverflowsIntoItsOwnElement)
{
    Columns({L"Entry::LemmaSign", L"Entry::POS"});
    const std::string sLog = Lines({L"run,verb", L"fast,\"adverb\""});
    // Picks run by its headword, since the two entries may be sorted either way.
    EXPECT_EQ(L"verb", Attr(pSection->GetEntry(pSection->GetEntry(0)->GetLemmaSignL() == L"run" ? 0 : 1), L"POS"));
    // The list is left as it was: the unknown value goes to a new element named after column 2.
    // The qualifiers around adverb are taken off before the look-up, as the log line shows.
    EXPECT_EQ(0u, pList->FindByText(L"adverb"));
    tcElement* pOverflow = doc.GetDTD()->FindElementByName(L"Column2ListVal");
    ASSERT_NE(nullptr, pOverflow);
    EXPECT_NE(std::string::npos, sLog.find("WARNING:Rescuing potentially discarded LIST ITEM at column 2:adverb"));
    // With the overflow off, the unknown value is added to the list itself, so the field can hold
    // it but the schema's list has grown.
    settings.bOverflowUnknownListItems = false;
    Lines({L"slow,adverb"});
    EXPECT_NE(0u, pList->FindByText(L"adverb"));
}

// The first line refers to apple, which the fourth line makes. That is why the line importer only
// collects references in pending, and csvResolveReferences must run after the last line.
TEST_F(CSVDoc, ReferencesAreRecordedAndResolvedAfterTheLastLine)
{
    Columns({L"Entry::LemmaSign", L"Entry::XRefs"});
    Lines({L"pie,See also apple", L"tart,nowhere", L"crumble,", L"apple,pie"});
    EXPECT_EQ(3u, pending.size()) << "an empty reference cell records nothing";
    int nUnresolved = 0;
    tCaptureStdout([&] { nUnresolved = csvResolveReferences(&doc, pSection, pending); });
    // Of the three recorded, pie to apple and apple to pie are found; "nowhere" is no headword and
    // is the one left over.
    EXPECT_EQ(1, nUnresolved);
    std::vector<tcEntry*> a;
    pSection->FindEntries(L"pie", a);
    ASSERT_EQ(1u, a.size());
    // The cast relies on type 11 being declared as NODE_REFERENCES.
    tcReferences* pR = static_cast<tcReferences*>(a[0]->GetNthChildOfElementType(11, 0));
    ASSERT_NE(nullptr, pR);
    std::vector<tcEntry*> aApple;
    pSection->FindEntries(L"apple", aApple);
    ASSERT_EQ(1u, aApple.size());
    EXPECT_TRUE(pR->HasRefEntry(aApple[0]->GetID()));
    // The words in front of the headword in "See also apple" became the name of a cross-reference
    // type.
    ASSERT_NE(nullptr, doc.GetDTD()->GetCrossRefTypeByName(L"See also"));
    pSection->FindEntries(L"tart", a);
    // The vector still has pie from the earlier search, so the tart just found is at the back. An
    // unresolved reference is not dropped: its text is kept in the Error attribute of the node.
    tcNode* pBad = a.back()->GetNthChildOfElementType(11, 0);
    EXPECT_EQ(L"nowhere", Attr(pBad, L"Error"));
}

TEST_F(CSVDoc, ARefusedEntryIsLeftAloneAndReportedOncePerLine)
{
    tcEntry* p1 = AddEntry(L"bank");
    tcEntry* p2 = AddEntry(L"bank");
    tcPlainIO io;
    io.SetDoc(&doc);
    g_App.AppSetDoc(&doc);
    // The gate is set up with the application's current document and IO besides the controller
    // registered for the document, so all three are put in place before the import.
    g_App.AppSetIO(&io);
    qtest::tcRefusingController refuse;
    // One homonym is refused and the other is not, so the test shows that a refusal skips that
    // entry and does not end the line.
    refuse.refused.insert(p1);
    g_CheckoutControllers[&doc] = &refuse;
    std::vector<std::wstring> aTold;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
        aTold.push_back(sText);
        return wxOK;
    });
    settings.bApplyToAll = true;
    Columns({L"Entry::LemmaSign", L"Entry::Note"});
    Lines({L"bank,x"});
    tPromptSetAnswerer(nullptr);
    // The IO is a local as well; TearDown takes it and the controller out of the globals.
    g_App.AppSetDoc(nullptr);
    EXPECT_EQ(L"", Attr(p1, L"Note"));
    EXPECT_EQ(L"x", Attr(p2, L"Note"));
    // Only the entry that was written is counted. The refused one is in the single message
    // instead, as "Entries: 1".
    EXPECT_EQ(1, nEntries);
    ASSERT_EQ(1u, aTold.size());
    EXPECT_NE(std::wstring::npos, aTold[0].find(L"Entries: 1"));
}

TEST_F(CSVDoc, TheImporterReadsTheFileCountsAndReportsTheSummary)
{
    const std::string sDir = qtest::MakeTempDir("csvimport");
    const std::string sPath = sDir + "/two.csv";
    // Five physical lines' worth of cases in short form: a byte order mark that must not become
    // part of "apple", an empty line that is skipped, and a quoted headword that holds the
    // separator. The mark is a literal of its own, since the a after it is a hex digit.
    qtest::WriteFile(sPath, "\xEF\xBB\xBF" "apple,Apfel\n\n\"pear, green\",Birne\nplum,Pflaume\n");
    Columns({L"Entry::LemmaSign", L"Entry::Note"});
    // Set explicitly because it changes the result: with row numbers on, the empty line would have
    // a cell and would make an entry.
    settings.Options.SetBool(L"", L"TreatRowNumberAsExtraFirstColumn", false);
    std::vector<std::wstring> aTold;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
        aTold.push_back(sText);
        return wxYES;
    });
    CImporterCSV imp;
    imp.OpenDatasource(wxString::FromUTF8(sPath.c_str()).wc_str());
    imp.AttachDoc(&doc);
    g_App.nSelectedSection = 7; // not a section: the first one is used
    EXPECT_EQ(0, imp.ImportWithSettings(settings, format));
    imp.DetachDoc();
    tPromptSetAnswerer(nullptr);
    g_App.nSelectedSection = -1;
    ASSERT_EQ(3, pSection->GetNumEntries());
    EXPECT_TRUE(pSection->EntryExists(L"pear, green"));
    // First the confirmation, then the summary. Both say 3, since the empty line is not counted.
    ASSERT_EQ(2u, aTold.size());
    EXPECT_NE(std::wstring::npos, aTold[0].find(L"3 lines")) << U(aTold[0]);
    EXPECT_NE(std::wstring::npos, aTold[1].find(L"3 entries")) << U(aTold[1]);
    EXPECT_TRUE(doc.IsDirty());
}

TEST_F(CSVDoc, AFileWithoutAMarkKeepsTheFirstCharactersOfItsFirstLine)
{
    // On a UTF-8 system a file without a mark is read as UTF-8 from byte 0.
    const tsUTF8System utf8;
    struct
    {
        const char* sMark;
        std::wstring sWord;
        bool bSplit;
    } aCases[] = {
        {"", L"apple", true},
        {"\xEF\xBB\xBF", L"berry", true},
        {"", L"cherry", false},
        {"\xEF\xBB\xBF", L"damson", false},
    };
    const std::string sDir = qtest::MakeTempDir("csvnomark");
    // The cases share one document, so each compares with the count the one before left. Each file
    // has two lines, the word and the word with an x, and adds two entries.
    int nBefore = 0;
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(U(c.sWord) + (c.bSplit ? " csv" : " word list") + (*c.sMark ? " with mark" : ""));
        const std::string sWord = U(c.sWord);
        const std::string sPath = sDir + "/" + sWord + ".txt";
        qtest::WriteFile(sPath, std::string(c.sMark) + (c.bSplit ? sWord + ";pomme;fruit\n" : sWord + "\n") +
                                    (c.bSplit ? sWord + "x;poire;fruit\n" : sWord + "x\n"));
        settings.bSplitColumns = c.bSplit;
        settings.bIgnoreFirstRow = false;
        Columns({L"Entry::LemmaSign", L"Entry::Note"});
        format.sSeparator = L";";
        tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int) { return wxYES; });
        CImporterCSV imp;
        imp.OpenDatasource(wxString::FromUTF8(sPath.c_str()).wc_str());
        imp.AttachDoc(&doc);
        tCaptureStdout([&] { EXPECT_EQ(0, imp.ImportWithSettings(settings, format)); });
        imp.DetachDoc();
        tPromptSetAnswerer(nullptr);
        EXPECT_EQ(nBefore + 2, pSection->GetNumEntries());
        nBefore = pSection->GetNumEntries();
        std::vector<tcEntry*> a;
        pSection->FindEntries(c.sWord.c_str(), a);
        ASSERT_EQ(1u, a.size());
        if (c.bSplit)
        {
            EXPECT_EQ(L"pomme", Attr(a[0], L"Note"));
        }
        // The mark is three bytes long. If three bytes were skipped without checking for one,
        // "apple" would arrive as "le"; no such entry may exist.
        EXPECT_FALSE(pSection->EntryExists(c.sWord.substr(3).c_str()));
    }
}

TEST_F(CSVDoc, ASpreadsheetsLatinOneFileIsReadWholeAndALineStillUnreadableIsNamed)
{
    // A UTF-8 system, where such lines used to come back empty and vanish.
    const tsUTF8System utf8;
    struct
    {
        const char* sName;
        std::string sBytes;
        std::vector<std::pair<std::wstring, std::wstring>> aCells; // headword, note
        std::wstring sUnread; // what names the lines not read; empty: none
    } aCases[] = {
        {"latin1", "caf\xE9,first\r\nd\xE9j\xE0 vu,caf\xE8 noir\r\nplain,\xABthird\xBB \x80 5\r\n",
         {{L"caf\u00E9", L"first"}, {L"d\u00E9j\u00E0 vu", L"caf\u00E8 noir"}, {L"plain", L"\u00ABthird\u00BB \u20AC 5"}},
         L""},
        {"unreadable", "one,\xE9t\xE9\r\ntwo\x81,b\r\nthree,c\r\nfour\x90,d\r\n",
         {{L"one", L"\u00E9t\u00E9"}, {L"three", L"c"}},
         L"lines 2, 4 could not be read as windows-1252"},
    };
    const std::string sDir = qtest::MakeTempDir("csvlatin1");
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        const std::string sPath = sDir + "/" + c.sName + ".csv";
        qtest::WriteFile(sPath, c.sBytes);
        settings.bIgnoreFirstRow = false;
        Columns({L"Entry::LemmaSign", L"Entry::Note"});
        format.sSeparator = L",";
        std::vector<std::wstring> aTold;
        tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
            aTold.push_back(sText);
            return wxYES;
        });
        const int nBefore = pSection->GetNumEntries();
        CImporterCSV imp;
        imp.OpenDatasource(wxString::FromUTF8(sPath.c_str()).wc_str());
        imp.AttachDoc(&doc);
        const std::string sLog = tCaptureStdout([&] { EXPECT_EQ(0, imp.ImportWithSettings(settings, format)); });
        imp.DetachDoc();
        tPromptSetAnswerer(nullptr);
        // Said once, with the file's name.
        const std::string sSaid = sPath + " is not UTF-8 text; it is read as windows-1252";
        // The second search starts one character after the first hit, so a message repeated for
        // every bad line would be found.
        const size_t nAt = sLog.find(sSaid);
        EXPECT_NE(std::string::npos, nAt) << sLog;
        EXPECT_EQ(std::string::npos, sLog.find(sSaid, nAt + 1)) << sLog;
        EXPECT_EQ(nBefore + static_cast<int>(c.aCells.size()), pSection->GetNumEntries());
        for (const auto& cell : c.aCells)
        {
            std::vector<tcEntry*> a;
            pSection->FindEntries(cell.first.c_str(), a);
            ASSERT_EQ(1u, a.size()) << U(cell.first);
            EXPECT_EQ(cell.second, Attr(a[0], L"Note"));
        }
        // Read after the import, as the return value is 0 in both cases: unreadable lines do not
        // make the import fail, they are listed as a load error.
        const std::vector<std::wstring> aErrors = imp.GetLoadErrors();
        if (c.sUnread.empty())
        {
            EXPECT_TRUE(aErrors.empty());
            continue;
        }
        // Not said to be complete: the load error and the summary name the lines.
        ASSERT_EQ(1u, aErrors.size());
        EXPECT_NE(std::wstring::npos, aErrors[0].find(L"not complete: " + c.sUnread)) << U(aErrors[0]);
        ASSERT_FALSE(aTold.empty());
        EXPECT_NE(std::wstring::npos, aTold.back().find(c.sUnread)) << U(aTold.back());
    }
}

// With the number as an extra first cell, "a" and tab and "x" become 1001, a, x. That is why Note,
// the first column, takes the number and the headword is the second column.
TEST_F(CSVDoc, RowNumbersBecomeAFirstCellAndARefusedConfirmationChangesNothing)
{
    const std::string sPath = qtest::MakeTempDir("csvrows") + "/rows.txt";
    qtest::WriteFile(sPath, "a\tx\n\nb\ty\n");
    Columns({L"Entry::Note", L"Entry::LemmaSign", L"Entry::Sense::Def"});
    format.sSeparator = L"\\t";
    settings.Options.SetBool(L"", L"TreatRowNumberAsExtraFirstColumn", true);
    settings.Options.SetInt(L"", L"RowNumberAsExtraFirstColumnOffset", 1000);
    // Captured by reference, so that the same hook answers No to the first import and Yes to the
    // second.
    int nAnswer = wxNO;
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int) { return nAnswer; });
    CImporterCSV imp;
    imp.OpenDatasource(wxString::FromUTF8(sPath.c_str()).wc_str());
    imp.AttachDoc(&doc);
    imp.ImportWithSettings(settings, format);
    EXPECT_EQ(0, pSection->GetNumEntries());
    nAnswer = wxYES;
    tCaptureStdout([&] { imp.ImportWithSettings(settings, format); });
    imp.DetachDoc();
    tPromptSetAnswerer(nullptr);
    std::vector<tcEntry*> a;
    pSection->FindEntries(L"b", a);
    ASSERT_EQ(1u, a.size());
    // The offset 1000 plus the line number 3: the empty second line keeps its number and is not
    // skipped when numbering.
    EXPECT_EQ(L"1003", Attr(a[0], L"Note"));
    // The empty line became the number and one empty cell: a new entry.
    EXPECT_EQ(3, pSection->GetNumEntries());
}

// Two refusals. LoadDictionary will not replace a tree that is already there, and
// ImportWithSettings needs a section to put entries in and leaves a load error saying so.
TEST_F(CSVDoc, WithoutASectionOrOnALoadedDocumentTheImporterRefuses)
{
    CImporterCSV imp;
    imp.AttachDoc(&doc);
    int n = 0;
    EXPECT_EQ(-1, imp.LoadDictionary(n, nullptr));
    EXPECT_EQ(pRoot, doc.GetDictionary()) << "the tree is kept";
    imp.DetachDoc();
    tcDocument empty;
    empty.CreateDoc(L"CSV");
    CImporterCSV imp2;
    imp2.AttachDoc(&empty);
    EXPECT_EQ(-1, imp2.ImportWithSettings(settings, format));
    ASSERT_FALSE(imp2.GetLoadErrors().empty());
    imp2.DetachDoc();
    empty.DeleteDoc();
}

TEST_F(CSVDoc, TheRegistryOffersTheMergeOnlyTypeWithItsFactory)
{
    tcIORegistry reg;
    reg.RegisterIO(g_CSVImporterGUID, 0x8A0, L"csv", L"CSV", &AllocateIO_CSVImporter, &SelectDataSource_CSVImporter);
    // The caller owns the IO the registry returns: it is deleted by hand here, and held in a
    // unique_ptr in the test of File/Import.
    tcIO* p = reg.AllocateIO(g_CSVImporterGUID);
    ASSERT_NE(nullptr, dynamic_cast<CImporterCSV*>(p));
    // A null path is accepted and leaves the data source empty, so an importer can be made before
    // a file is chosen.
    EXPECT_EQ(1, p->OpenDatasource(nullptr));
    EXPECT_EQ(L"", p->GetDatasource());
    delete p;
    // A chooser answer longer than the shell's buffer is refused.
    tPromptSetFileAnswerer([](const tsPromptFileRequest&, std::vector<std::wstring>& a) {
        a.assign(1, L"/" + std::wstring(70000, L'a'));
        return true;
    });
    std::wstring sPath;
    EXPECT_FALSE(SelectDataSource_CSVImporter(sPath));
    tPromptSetFileAnswerer([](const tsPromptFileRequest&, std::vector<std::wstring>& a) {
        a.assign(1, L"/tmp/x.csv");
        return true;
    });
    EXPECT_TRUE(SelectDataSource_CSVImporter(sPath));
    EXPECT_EQ(L"/tmp/x.csv", sPath);
    tPromptSetFileAnswerer(nullptr);
}

// ---- the dialog ----

namespace
{
// Sends the double-click straight to the list's handlers, so no mouse input or focus is needed.
// ProcessEvent returns after they have run, and the caller can look at the result at once.
void Activate(wxListCtrl* pList, long nRow)
{
    wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, pList->GetId());
    event.SetEventObject(pList);
    event.m_itemIndex = nRow;
    pList->GetEventHandler()->ProcessEvent(event);
}

// One string per row, the field and its column number, as in "Entry::Note#2". A comparison of the
// whole vector then checks text, order and numbering together.
std::vector<std::string> Rows(wxListCtrl* p)
{
    std::vector<std::string> a;
    for (long i = 0; i < p->GetItemCount(); ++i)
        a.push_back(std::string(p->GetItemText(i, 0).utf8_str()) + "#" + std::string(p->GetItemText(i, 1).utf8_str()));
    return a;
}
}

TEST_F(CSVDoc, TheDialogListsFieldsAssignsAndRemovesColumnsAndRemembersThem)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "needs a display";
    // The dialog starts with the columns the last import saved. Without the file it must start
    // with none.
    std::remove(wxString(tCSVDefaultsWritePath()).utf8_str());
    // The settings the program declares at start-up.
    DeclareCSVImportOptions();
    // The options are shared by the whole test program. The switch is set to a known state before
    // the dialog reads it, and set back at the end of the test because OnOK stores it as on.
    tGetOptions()->SetBool(CSVIMPORT_SETTINGS_PATH, L"IgnoreFirstRow", false);
    auto* pDlg = new CDlgImportCSV(nullptr, &doc);
    // The row for no field and the one for the entry ID come first, then the entry's own
    // attributes, then the fields of its child types in schema order. The rows are used by index
    // further down: 2 is LemmaSign, 5 is Note and 7 is Sense::Def.
    const std::vector<std::wstring> aExpected = {tLocText("IMPORTCSV_NOTHING"),
                                                 L"{Entry ID}",
                                                 L"Entry::LemmaSign",
                                                 L"Entry::HomonymNumber",
                                                 L"Entry::Incomplete",
                                                 L"Entry::Note",
                                                 L"Entry::POS",
                                                 L"Entry::Sense::Def",
                                                 L"Entry::XRefs",
                                                 L"Entry::Notes::Text"};
    EXPECT_EQ(aExpected, pDlg->m_aSourceNames);
    EXPECT_EQ(static_cast<int>(aExpected.size()), pDlg->m_pSourceList->GetItemCount());
    EXPECT_EQ(0, pDlg->m_pFieldsList->GetItemCount());
    pDlg->Show();
    qtest::PumpEvents(300);

    // Three columns: by "+ =>" on the selected row, twice by double-click.
    pDlg->m_pSourceList->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxCommandEvent add(wxEVT_BUTTON, ID_IMPORTCSV_ADD);
    pDlg->FindWindow(ID_IMPORTCSV_ADD)->GetEventHandler()->ProcessEvent(add);
    Activate(pDlg->m_pSourceList, 5);
    Activate(pDlg->m_pSourceList, 7);
    EXPECT_EQ((std::vector<std::string>{"Entry::LemmaSign#1", "Entry::Note#2", "Entry::Sense::Def#3"}),
              Rows(pDlg->m_pFieldsList));
    // The per-column setting shows in the row.
    wxCommandEvent on(wxEVT_MENU, ID_IMPORTCSV_CHILDREN_ON);
    // The menu command goes to the selected column, here the one added last, so index 2 changes.
    pDlg->GetEventHandler()->ProcessEvent(on);
    EXPECT_EQ(1, pDlg->m_Settings.aColumns[2].nAlwaysCreateChildren);
    EXPECT_EQ("Entry::Sense::Def [Always create children: On]#3", Rows(pDlg->m_pFieldsList)[2]);
    qtest::PumpEvents(200);
    const char* sShot = std::getenv("QUARN_SCREENSHOT_DIR");
    if (sShot)
        qtest::SaveScreenshot((std::string(sShot) + "/csv-import-dialog.png").c_str());
    // Removing the middle one renumbers the last.
    pDlg->m_pFieldsList->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxCommandEvent rem(wxEVT_BUTTON, ID_IMPORTCSV_REMOVE);
    pDlg->FindWindow(ID_IMPORTCSV_REMOVE)->GetEventHandler()->ProcessEvent(rem);
    EXPECT_EQ((std::vector<std::string>{"Entry::LemmaSign#1", "Entry::Sense::Def [Always create children: On]#2"}),
              Rows(pDlg->m_pFieldsList));
    ASSERT_EQ(2u, pDlg->m_Settings.aColumns.size());
    EXPECT_EQ(L"Entry::Sense::Def", pDlg->m_Settings.aColumns[1].sField);

    // Check boxes write their switches; the split switch greys the box.
    auto* pSplit = static_cast<wxCheckBox*>(pDlg->FindWindow(ID_IMPORTCSV_SPLIT));
    EXPECT_TRUE(pSplit->GetValue());
    for (int nID : {ID_IMPORTCSV_IGNOREFIRSTROW, ID_IMPORTCSV_APPLYTOALL, ID_IMPORTCSV_SPLIT})
    {
        auto* pBox = static_cast<wxCheckBox*>(pDlg->FindWindow(nID));
        // SetValue on a check box raises no event, so each change is followed by a command event
        // with the new state. That is what makes the dialog take it over.
        pBox->SetValue(!pBox->GetValue());
        wxCommandEvent e(wxEVT_CHECKBOX, nID);
        e.SetInt(pBox->GetValue() ? 1 : 0);
        e.SetEventObject(pBox);
        pBox->GetEventHandler()->ProcessEvent(e);
    }
    EXPECT_TRUE(pDlg->m_Settings.bIgnoreFirstRow);
    EXPECT_TRUE(pDlg->m_Settings.bApplyToAll);
    EXPECT_FALSE(pDlg->m_Settings.bSplitColumns);
    EXPECT_FALSE(pDlg->m_pFieldsList->IsEnabled());
    EXPECT_FALSE(pDlg->m_pPropertiesPanel->IsEnabled());
    // A word list can still be marked incomplete and be given notes, so these stay usable when the
    // columns are greyed.
    EXPECT_TRUE(pDlg->FindWindow(ID_IMPORTCSV_MARKINCOMPLETE)->IsEnabled());
    EXPECT_TRUE(pDlg->m_pNotesCtrl->IsEnabled());
    pDlg->m_pSeparatorCtrl->SetValue(L"\\t");
    EXPECT_EQ(L"\\t", pDlg->m_sSeparator);

    // Stores fields and switches for the next dialog. Destroy may put off the real deletion until
    // the event loop runs, hence the events pumped after it.
    pDlg->OnOK();
    pDlg->Destroy();
    qtest::PumpEvents(50);
    const std::string sSaved = qtest::ReadFile(wxString(tCSVDefaultsWritePath()).utf8_str().data());
    // Only the field paths are saved, without the "always create children" setting of the second
    // column. That is why the next dialog offers it as Inherit.
    EXPECT_EQ("\xEF\xBB\xBF" "Entry::LemmaSign\nEntry::Sense::Def\n", sSaved);

    // The next dialog offers the columns again, as Inherit; a line that
    // names no field becomes the no-field row in its place.
    qtest::WriteFile(wxString(tCSVDefaultsWritePath()).utf8_str().data(),
                     "\xEF\xBB\xBF" "Entry::LemmaSign\nEntry::Gone\nEntry::Sense::Def\n");
    auto* pAgain = new CDlgImportCSV(nullptr, &doc);
    ASSERT_EQ(3u, pAgain->m_Settings.aColumns.size());
    // The unknown name keeps its place as a column without a field. If it were dropped,
    // Entry::Sense::Def would move from cell 3 to cell 2 and take the wrong data.
    EXPECT_EQ(tLocText("IMPORTCSV_NOTHING"), pAgain->m_Settings.aColumns[1].sField);
    EXPECT_EQ(0, pAgain->m_Settings.aColumns[2].nAlwaysCreateChildren);
    EXPECT_EQ("Entry::Sense::Def#3", Rows(pAgain->m_pFieldsList)[2]);
    EXPECT_EQ("OFF", U(pAgain->m_Settings.Options.GetValue(L"", L"TreatRowNumberAsExtraFirstColumn", L"?")
                            .ToStdWstring()));
    // "First row is a header row" as the last import left it.
    EXPECT_TRUE(pAgain->m_Settings.bIgnoreFirstRow);
    EXPECT_TRUE(static_cast<wxCheckBox*>(pAgain->FindWindow(ID_IMPORTCSV_IGNOREFIRSTROW))->GetValue());
    pAgain->Destroy();
    qtest::PumpEvents(50);
    tGetOptions()->SetBool(CSVIMPORT_SETTINGS_PATH, L"IgnoreFirstRow", false);
}

TEST_F(CSVDoc, FileImportOfATwoColumnFileThroughTheDialogGivesEntriesAndSummary)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "needs a display";
    // Gives the dialog its two columns, so that the test only has to press OK. It must come before
    // LoadMerge, as the dialog reads the file when it is made.
    LastImportFieldsHeadwordAndNote();
    const std::string sPath = qtest::MakeTempDir("csvdlg") + "/two.csv";
    qtest::WriteFile(sPath, "cat;Katze\ndog;Hund\n");
    tcIORegistry reg;
    reg.RegisterIO(g_CSVImporterGUID, 0x8A0, L"csv", L"CSV", &AllocateIO_CSVImporter, &SelectDataSource_CSVImporter);
    tPromptSetFileAnswerer([&](const tsPromptFileRequest&, std::vector<std::wstring>& a) {
        a.assign(1, wxString::FromUTF8(sPath.c_str()).ToStdWstring());
        return true;
    });
    std::wstring sSource;
    ASSERT_TRUE(reg.SelectDatasource(g_CSVImporterGUID, sSource));
    tPromptSetFileAnswerer(nullptr);
    std::unique_ptr<tcIO> pIO(reg.AllocateIO(g_CSVImporterGUID));
    ASSERT_EQ(1, pIO->OpenDatasource(sSource.c_str()));
    const std::vector<std::wstring> aTold = MergeThroughTheDialog(*pIO);
    pIO.reset();
    ASSERT_EQ(2, pSection->GetNumEntries());
    std::vector<tcEntry*> a;
    pSection->FindEntries(L"dog", a);
    ASSERT_EQ(1u, a.size());
    EXPECT_EQ(L"Hund", Attr(a[0], L"Note"));
    ASSERT_FALSE(aTold.empty());
    EXPECT_NE(std::wstring::npos, aTold.back().find(L"2 entries")) << U(aTold.back());
}

TEST_F(CSVDoc, TheDialogPreviewsAndMergesALatinOneFileWithEveryCell)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "needs a display";
    const tsUTF8System utf8;
    LastImportFieldsHeadwordAndNote();
    const std::string sPath = qtest::MakeTempDir("csvdlglatin1") + "/three.csv";
    qtest::WriteFile(sPath, "cat;Katze\r\nd\xE9j\xE0;caf\xE8\r\ndog;Hund\r\n");
    std::vector<std::wstring> aPreview;
    CImporterCSV io;
    ASSERT_EQ(1, io.OpenDatasource(wxString::FromUTF8(sPath.c_str()).wc_str()));
    // Runs after ";" was set, so three rows of two cells are read. They show that the preview
    // reads the accented letters the same way the import does.
    const std::vector<std::wstring> aTold = MergeThroughTheDialog(io, [&](CDlgImportCSV* pDlg) {
        for (long r = 0; r < pDlg->m_pPreviewList->GetItemCount(); ++r)
            for (int col = 0; col < pDlg->m_pPreviewList->GetColumnCount(); ++col)
                aPreview.push_back(pDlg->m_pPreviewList->GetItemText(r, col).ToStdWstring());
    });
    EXPECT_EQ((std::vector<std::wstring>{L"cat", L"Katze", L"d\u00E9j\u00E0", L"caf\u00E8", L"dog", L"Hund"}),
              aPreview);
    ASSERT_EQ(3, pSection->GetNumEntries());
    std::vector<tcEntry*> a;
    pSection->FindEntries(L"d\u00E9j\u00E0", a);
    ASSERT_EQ(1u, a.size());
    EXPECT_EQ(L"caf\u00E8", Attr(a[0], L"Note"));
    EXPECT_TRUE(io.GetLoadErrors().empty());
    ASSERT_FALSE(aTold.empty());
    EXPECT_NE(std::wstring::npos, aTold.back().find(L"3 entries")) << U(aTold.back());
}

TEST(CSVNewDocument, LoadDictionaryGivesAnEmptyDocumentTheDefaultSchemaAndTwoSections)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "needs a display";
    qtest::LoadEnglishCatalogueOnce();
    const std::string sPath = qtest::MakeTempDir("csvnew") + "/list.txt";
    qtest::WriteFile(sPath, "zebra\napple\n\napple\n");
    tcDocument doc;
    // The document has a schema object but no dictionary, the state in which LoadDictionary is
    // allowed to work.
    doc.CreateDoc(L"Vantor");
    tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int) { return wxYES; });
    tPromptSetDialogDriver([](wxDialog* p) {
        auto* pDlg = dynamic_cast<CDlgImportCSV*>(p);
        if (!pDlg)
            return;
        // A word list: one headword per line.
        auto* pSplit = static_cast<wxCheckBox*>(pDlg->FindWindow(ID_IMPORTCSV_SPLIT));
        // The box is changed and the event sent by hand, since SetValue alone would leave the
        // dialog's settings at splitting.
        pSplit->SetValue(false);
        wxCommandEvent e(wxEVT_CHECKBOX, ID_IMPORTCSV_SPLIT);
        e.SetInt(0);
        e.SetEventObject(pSplit);
        pSplit->GetEventHandler()->ProcessEvent(e);
        pDlg->EndModal(wxID_OK);
    });
    CImporterCSV imp;
    imp.OpenDatasource(wxString::FromUTF8(sPath.c_str()).wc_str());
    imp.AttachDoc(&doc);
    int n = 0;
    EXPECT_EQ(0, imp.LoadDictionary(n, nullptr));
    imp.DetachDoc();
    tPromptSetDialogDriver(nullptr);
    tPromptSetAnswerer(nullptr);
    ASSERT_NE(nullptr, doc.GetDictionary());
    EXPECT_EQ(2, doc.GetDictionary()->GetNumSections());
    EXPECT_GT(doc.GetDTD()->GetNumElements(), 2u);
    tcLanguage* pFirst = doc.GetDictionary()->GetLanguage(0);
    // The file gives zebra, apple, an empty line and apple again: two entries, which come out
    // sorted and not in file order.
    ASSERT_EQ(2, pFirst->GetNumEntries());
    EXPECT_EQ(L"apple", pFirst->GetEntry(0)->GetLemmaSignL());
    EXPECT_EQ(L"zebra", pFirst->GetEntry(1)->GetLemmaSignL());
    EXPECT_EQ(0, g_App.nSelectedSection);
    g_App.nSelectedSection = -1;
    doc.DeleteDoc();
    doc.ClearDeleted();
}

// The shipped sample: Entry (LemmaSign) with its one or more Senses
// (PartOfSpeech, text), sections English and French.
class CSVSample : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qtest::LoadEnglishCatalogueOnce();
        const wxString sPath = wxString::FromUTF8(QUARN_BIN_DIR "/Samples/Sample glossary.wqdict");
        // Being an assertion in SetUp, this stops the test before it works on a document that has
        // no dictionary.
        ASSERT_TRUE(wxFileExists(sPath));
        doc.CreateDoc(L"");
        file.AttachDoc(&doc);
        file.OpenDatasource(sPath.wc_str());
        int nPercent = 0, nResult = 0;
        std::vector<wchar_t> aMessage(8192, 0);
        // Loading goes in steps: a result of 1 or more means call again, 0 means done, and a
        // negative one ends the loop as a failure, which the assertion after it reports.
        do
            nResult = file.LoadDictionary(nPercent, aMessage.data());
        while (nResult >= 1);
        ASSERT_EQ(0, nResult);
        file.DetachDoc();
        pSection = doc.GetDictionary()->GetLanguage(0);
        settings.bSplitColumns = true;
    }
    void TearDown() override
    {
        tPromptSetAnswerer(nullptr);
        g_App.nSelectedSection = -1;
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    // Imports the file's text through the importer, answering every
    // question with nAnswer; the questions asked, with their styles.
    std::vector<std::pair<std::wstring, long>> Import(const std::string& sText, int nAnswer = wxYES)
    {
        // The steps are those of the program: open, attach, import, detach. A test may call this
        // several times on the same document; the entries and the rescued columns of one import
        // are there for the next.
        const std::string sPath = qtest::MakeTempDir("csvsample") + "/glossary.csv";
        qtest::WriteFile(sPath, sText);
        std::vector<std::pair<std::wstring, long>> aAsked;
        tPromptSetAnswerer([&](const std::wstring& sAsked, const std::wstring&, long nStyle, int) {
            aAsked.emplace_back(sAsked, nStyle);
            // Only boxes with Yes and No get the test's answer. A plain notice such as the summary
            // gets OK, so a refusal with wxNO stays a valid answer for what was asked.
            return (nStyle & wxYES_NO) ? nAnswer : wxOK;
        });
        CImporterCSV imp;
        imp.OpenDatasource(wxString::FromUTF8(sPath.c_str()).wc_str());
        imp.AttachDoc(&doc);
        g_App.nSelectedSection = 0;
        sLog = tCaptureStdout([&] { imp.ImportWithSettings(settings, format); });
        imp.DetachDoc();
        tPromptSetAnswerer(nullptr);
        return aAsked;
    }
    void Columns(std::initializer_list<const wchar_t*> a)
    {
        settings.aColumns.clear();
        for (const wchar_t* s : a)
            settings.aColumns.push_back(tsCSVColumn{s, 0});
    }
    tcEntry* Find(const wchar_t* sHeadword)
    {
        std::vector<tcEntry*> a;
        pSection->FindEntries(sHeadword, a);
        return a.empty() ? nullptr : a[0];
    }
    std::wstring SenseValue(tcEntry* p, const wchar_t* sAttribute)
    {
        tcElement* pSense = doc.GetDTD()->FindElementByName(L"Sense");
        tcNode* pNode = p && pSense ? p->GetNthChildOfElementType(pSense->GetID(), 0) : nullptr;
        tcAttribute* pAttr = pSense ? pSense->FindAttributeByName(sAttribute) : nullptr;
        return pNode && pAttr ? pNode->GetAttributeDisplayAsString(pAttr, nullptr) : L"<none>";
    }
    std::wstring EntryValue(tcEntry* p, const wchar_t* sAttribute)
    {
        tcAttribute* pAttr = p ? p->GetElement()->FindAttributeByName(sAttribute) : nullptr;
        return pAttr ? p->GetAttributeDisplayAsString(pAttr, nullptr) : L"<none>";
    }

    tcDocument doc;
    tcKelvoniFile file;
    tcLanguage* pSection = nullptr;
    tsCSVImportSettings settings;
    tsCSVFormat format;
    // What the last Import logged.
    std::string sLog;
};

TEST_F(CSVSample, EveryColumnOfAGlossaryReachesTheEntriesAndTheQuestionNamesTheSection)
{
    Columns({L"Entry::LemmaSign", L"Entry::Sense::PartOfSpeech"});
    settings.bIgnoreFirstRow = true;
    const auto aAsked = Import("term,pos,note,source\nquark,noun,a particle,physics\nspin,verb,,physics\n");
    tcEntry* pQuark = Find(L"quark");
    ASSERT_NE(nullptr, pQuark);
    EXPECT_EQ(L"noun", SenseValue(pQuark, L"PartOfSpeech"));
    EXPECT_EQ(L"verb", SenseValue(Find(L"spin"), L"PartOfSpeech"));
    // The cells after the last assigned column are rescued by their header,
    // once the user said so.
    EXPECT_EQ(L"a particle", EntryValue(pQuark, L"Column3_.note"));
    EXPECT_EQ(L"physics", EntryValue(pQuark, L"Column4_.source"));
    // The question about the columns without a field, the confirmation, and the summary at the
    // end.
    ASSERT_EQ(aAsked.size(), 3u);
    EXPECT_NE(aAsked[0].first.find(L"Column 3 (\"note\"): no field is assigned to it\nColumn 4 (\"source\")"),
              std::wstring::npos)
        << U(aAsked[0].first);
    EXPECT_NE(aAsked[0].first.find(L"new attribute of the entry (Column3_.note, Column4_.source)"), std::wstring::npos);
    // The file has three lines, but the header row is not counted.
    EXPECT_EQ(aAsked[1].first, L"2 lines will be imported into the section 'English'. Continue?");
}

// A rescued column is an attribute of the entry type both sections share:
// the entry XML writes it on the entries the file gave a value alone, and
// every other entry as before, also after a native save and reopen.
TEST_F(CSVSample, ARescuedColumnIsWrittenOnlyOnTheEntriesTheFileGaveAValue)
{
    ASSERT_GT(doc.GetNumSections(), 1);
    // Keeps the node's address with its XML. The address tells which entry is the same before and
    // after the import, even if the new entries moved it to another position.
    auto allXML = [](tcDocument& d) {
        std::vector<std::pair<const tcNode*, std::wstring>> a;
        for (int i = 0; i < d.GetNumSections(); ++i)
            for (tcNode* pEntry : d.GetSection(i)->GetChildren())
                a.emplace_back(pEntry, pEntry->GenerateXML(true, false, true));
        return a;
    };
    const auto aBefore = allXML(doc);
    Columns({L"Entry::LemmaSign", L"Entry::Sense::PartOfSpeech"});
    settings.bIgnoreFirstRow = true;
    Import("term,pos,note,source\nquark,noun,a particle,physics\nspin,verb,,physics\n");
    tcEntry* pQuark = Find(L"quark");
    tcEntry* pSpin = Find(L"spin");
    ASSERT_TRUE(pQuark && pSpin);
    const std::wstring sQuark = pQuark->GenerateXML(true, false, true);
    const std::wstring sSpin = pSpin->GenerateXML(true, false, true);
    EXPECT_NE(std::wstring::npos, sQuark.find(L" Column3_.note=\"a particle\" Column4_.source=\"physics\"")) << U(sQuark);
    // The note cell of spin is empty, so its XML must not have the attribute at all, not even with
    // an empty value.
    EXPECT_EQ(std::wstring::npos, sSpin.find(L"Column3_")) << U(sSpin);
    EXPECT_NE(std::wstring::npos, sSpin.find(L" Column4_.source=\"physics\"")) << U(sSpin);
    const auto aAfter = allXML(doc);
    size_t nSame = 0;
    for (const auto& before : aBefore)
        for (const auto& after : aAfter)
            if (after.first == before.first && after.first != pQuark && after.first != pSpin)
            {
                EXPECT_EQ(U(before.second), U(after.second));
                ++nSame;
            }
    // Guards against a loop that compares nothing. Two entries may be missing from the count at
    // most, since quark and spin are left out of the comparison should the sample have had them
    // before.
    EXPECT_GE(nSame + 2, aBefore.size());
    const std::string sNative = qtest::MakeTempDir("csvrescuexml") + "/merged.wqdict";
    tcKelvoniFile saver;
    saver.AttachDoc(&doc);
    ASSERT_GE(saver.SaveAs(tFromUTF8(sNative).c_str(), nullptr), 0);
    saver.DetachDoc();
    tcDocument back;
    back.CreateDoc(L"");
    ASSERT_TRUE(qtest::LoadNativeFile(back, sNative));
    // After reloading the nodes have new addresses, so just the XML is compared. Multisets ignore
    // the order but still count entries with the same XML.
    std::multiset<std::wstring> aSaved, aRead;
    for (const auto& a : aAfter)
        aSaved.insert(a.second);
    for (const auto& a : allXML(back))
        aRead.insert(a.second);
    EXPECT_TRUE(aSaved == aRead);
    back.DeleteDoc();
    back.ClearDeleted();
}

TEST_F(CSVSample, TheHeaderRowIsNotCountedAndTheSameRescuedValueAgainIsNoOverwrite)
{
    Columns({L"Entry::LemmaSign"});
    settings.bIgnoreFirstRow = true;
    const std::string sFile = "term,source\nquark,physics\nspin,physics\nboson,physics\n";
    auto aAsked = Import(sFile);
    ASSERT_EQ(aAsked.size(), 3u);
    EXPECT_EQ(aAsked[1].first, L"3 lines will be imported into the section 'English'. Continue?");
    EXPECT_EQ(aAsked[2].first, L"3 entries imported or updated from 3 lines. 3 new, 0 updated.");
    EXPECT_EQ(L"physics", EntryValue(Find(L"spin"), L"Column2_.source"));
    // The same file again: every rescued cell holds what the entry holds.
    aAsked = Import(sFile);
    ASSERT_EQ(aAsked.size(), 3u);
    EXPECT_EQ(aAsked[2].first, L"3 entries imported or updated from 3 lines. 0 new, 3 updated.");
    // A rescued cell that equals the stored value is passed over without a warning, although the
    // entry still counts as updated.
    EXPECT_EQ(std::string::npos, sLog.find("AutoAssignRescue")) << sLog;
    // A value that differs is an overwrite, and said.
    Import("term,source\nspin,chemistry\n");
    EXPECT_NE(std::string::npos, sLog.find("AutoAssignRescue:Overwriting existing value [physics] with [chemistry]"))
        << sLog;
    EXPECT_EQ(L"chemistry", EntryValue(Find(L"spin"), L"Column2_.source"));
    // A file holding only its header row has nothing to import.
    aAsked = Import("term,source\n");
    // One message and no confirmation: with the header row taken off there are no lines left.
    ASSERT_EQ(aAsked.size(), 1u);
    EXPECT_EQ(aAsked[0].first, L"The file is empty.");
}

TEST_F(CSVSample, TheDefaultAnswersChangeNothing)
{
    Columns({L"Entry::LemmaSign", L"Entry::Sense::PartOfSpeech"});
    settings.bIgnoreFirstRow = true;
    const int nBefore = pSection->GetNumEntries();
    const size_t nAttributes = doc.GetDTD()->GetElementByID(4)->GetNumAttributes();
    // Each question answered with its default: the columns are left out,
    // then the import is declined.
    std::vector<int> anDefaults;
    const std::string sPath = qtest::MakeTempDir("csvdefaults") + "/glossary.csv";
    qtest::WriteFile(sPath, "term,pos,note\nquark,noun,a particle\n");
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long nStyle, int nDefault) {
        anDefaults.push_back(nDefault);
        // Allows a Yes default only for boxes that are not Yes/No questions, so pressing Enter
        // through the import cannot change the document.
        EXPECT_TRUE(nDefault != wxYES || !(nStyle & wxYES_NO)) << "no question defaults to Yes";
        return nDefault;
    });
    CImporterCSV imp;
    imp.OpenDatasource(wxString::FromUTF8(sPath.c_str()).wc_str());
    imp.AttachDoc(&doc);
    g_App.nSelectedSection = 0;
    tCaptureStdout([&] { imp.ImportWithSettings(settings, format); });
    imp.DetachDoc();
    // The first No leaves out column 3, which has no field, and goes on; the second declines the
    // import. No summary follows.
    EXPECT_EQ(anDefaults, (std::vector<int>{wxNO, wxNO}));
    EXPECT_EQ(nBefore, pSection->GetNumEntries());
    EXPECT_EQ(nAttributes, doc.GetDTD()->GetElementByID(4)->GetNumAttributes()) << "the schema is unchanged";
}

TEST_F(CSVSample, LeftOutColumnsAddNothingToTheSchema)
{
    Columns({L"Entry::LemmaSign"});
    const size_t nAttributes = doc.GetDTD()->GetElementByID(4)->GetNumAttributes();
    std::vector<std::wstring> aAsked;
    const std::string sPath = qtest::MakeTempDir("csvleaveout") + "/glossary.csv";
    qtest::WriteFile(sPath, "quark,a particle\nspin,\n");
    // The two questions are told apart by their buttons: the one about the columns also has
    // Cancel, the confirmation has Yes and No alone. The order of the tests matters, as the first
    // box would match the second one as well.
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long nStyle, int) {
        aAsked.push_back(sText);
        // No to the columns (leave them out), Yes to the import.
        return (nStyle & wxCANCEL) ? wxNO : (nStyle & wxYES_NO) ? wxYES : wxOK;
    });
    CImporterCSV imp;
    imp.OpenDatasource(wxString::FromUTF8(sPath.c_str()).wc_str());
    imp.AttachDoc(&doc);
    g_App.nSelectedSection = 0;
    const std::string sLog = tCaptureStdout([&] { imp.ImportWithSettings(settings, format); });
    imp.DetachDoc();
    ASSERT_EQ(aAsked.size(), 3u);
    // There is no header row here, so the column is named by its first value.
    EXPECT_NE(aAsked[0].find(L"Column 2 (first value \"a particle\")"), std::wstring::npos) << U(aAsked[0]);
    EXPECT_NE(nullptr, Find(L"quark"));
    EXPECT_EQ(nAttributes, doc.GetDTD()->GetElementByID(4)->GetNumAttributes());
    EXPECT_EQ(sLog.find("Data may be discarded"), std::string::npos) << "what the user left out is not warned";
}

TEST_F(CSVSample, TheQuestionCountsTheLinesWhoseHeadwordIsThere)
{
    Columns({L"Entry::LemmaSign", L"Entry::Sense::PartOfSpeech"});
    const std::wstring sExisting = pSection->GetEntry(0)->GetLemmaSign();
    const std::string sExisting8 = tToUTF8(sExisting);
    // One headword of the section, one given twice in the file.
    const auto aAsked = Import(sExisting8 + ",noun\nquark,noun\nquark,verb\nspin,verb\n", wxNO);
    // Both columns have a field, so the question about columns is left out, and No to the
    // confirmation ends the import. The two lines meant are the one with the section's own
    // headword and the second quark.
    ASSERT_EQ(aAsked.size(), 1u);
    EXPECT_NE(aAsked[0].first.find(L"2 lines have a headword that the section already has or that an earlier line "
                                   L"of the file gives: their values go into the first entry of that headword"),
              std::wstring::npos)
        << U(aAsked[0].first);
    EXPECT_NE(aAsked[0].first.find(L"4 lines will be imported"), std::wstring::npos);
    EXPECT_EQ(nullptr, Find(L"quark")) << "declined: nothing imported";
}

TEST_F(CSVSample, AColumnAssignedNothingIsRescuedLikeTheCellsAfterTheLastColumn)
{
    const std::wstring sNothing = tLocText("IMPORTCSV_NOTHING");
    // The column without a field sits between two assigned ones, so the rescue cannot just start
    // after the last column. The cell "noun" must still go to the third field.
    settings.aColumns = {{L"Entry::LemmaSign", 0}, {sNothing, 0}, {L"Entry::Sense::PartOfSpeech", 0}};
    settings.bIgnoreFirstRow = true;
    const auto aAsked = Import("term,domain,pos\nquark,physics,noun\n");
    tcEntry* pQuark = Find(L"quark");
    ASSERT_NE(nullptr, pQuark);
    EXPECT_EQ(L"physics", EntryValue(pQuark, L"Column2_.domain"));
    EXPECT_EQ(L"noun", SenseValue(pQuark, L"PartOfSpeech"));
    ASSERT_EQ(aAsked.size(), 3u) << "the columns, the confirmation and the summary";
    EXPECT_NE(aAsked[0].first.find(L"Column 2 (\"domain\"): no field is assigned to it"), std::wstring::npos);

    // Into elements, the same column.
    settings.Options.SetBool(L"", L"RescueIntoAttributes", false);
    Import("term,domain,pos\nlepton,physics,noun\n");
    // As an element the name is Column2.domain, as an attribute it was Column2_.domain; both stay
    // in the schema after this test's two imports.
    tcElement* pRescue = doc.GetDTD()->FindElementByName(L"Column2.domain");
    ASSERT_NE(nullptr, pRescue);
    EXPECT_EQ(1, Find(L"lepton")->GetNumChildrenOfElementType(pRescue->GetID()));
}

TEST_F(CSVSample, ColumnsThatCannotBeStoredAreNamedBeforeTheImportWhichTheUserMayCancel)
{
    const std::wstring sNothing = tLocText("IMPORTCSV_NOTHING");
    // Three ways for a cell to have no place: column 2 has no field assigned, column 3 names one
    // the schema lacks, and the fourth cell of the first line is beyond the columns.
    settings.aColumns = {{L"Entry::LemmaSign", 0}, {sNothing, 0}, {L"Entry::Gone", 0}};
    settings.Options.SetBool(L"", L"RescueDiscardedValues", false);
    const int nBefore = pSection->GetNumEntries();
    auto aAsked = Import("gluon,physics,x,extra\nboson,physics\n", wxNO);
    // With rescue off, No to the columns ends the import. With rescue on, as in the tests above,
    // No leaves the columns out and the confirmation still comes.
    ASSERT_EQ(aAsked.size(), 1u) << "nothing but the question about the columns";
    EXPECT_NE(aAsked[0].first.find(L"Column 2 (first value \"physics\"): no field is assigned to it"),
              std::wstring::npos)
        << U(aAsked[0].first);
    EXPECT_NE(aAsked[0].first.find(L"Column 3 (first value \"x\"): the document has no field Entry::Gone"),
              std::wstring::npos);
    EXPECT_NE(aAsked[0].first.find(L"Column 4 (first value \"extra\"): no field is assigned to it"),
              std::wstring::npos)
        << "the widest line counts";
    EXPECT_EQ(aAsked[0].first.find(L"Column 1"), std::wstring::npos);
    EXPECT_EQ(nBefore, pSection->GetNumEntries()) << "cancelled: nothing imported";

    // Going on imports what can be stored.
    aAsked = Import("gluon,physics,x,extra\nboson,physics\n", wxYES);
    EXPECT_EQ(aAsked.size(), 3u);
    EXPECT_NE(nullptr, Find(L"gluon"));
    EXPECT_EQ(nBefore + 2, pSection->GetNumEntries());
}

TEST_F(CSVSample, TheDialogOffersTheSenseTextAndShowsTheFirstLinesAsTheyWillBeSplit)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "needs a display";
    const std::string sPath = qtest::MakeTempDir("csvpreview") + "/tabs.txt";
    qtest::WriteFile(sPath, "quark\tnoun\ta particle, small\n\nspin\tverb\n");
    auto* pDlg = new CDlgImportCSV(nullptr, &doc, wxString::FromUTF8(sPath.c_str()).ToStdWstring());
    const auto& a = pDlg->m_aSourceNames;
    EXPECT_NE(std::find(a.begin(), a.end(), L"Entry::Sense::{Text}"), a.end()) << "the sense's text is a field";
    pDlg->Show();
    qtest::PumpEvents(100);
    // Reads the preview afresh on each call. Every row has as many cells as the widest line, the
    // short ones filled up with empty strings, and the empty line of the file has no row.
    auto cells = [&] {
        std::vector<std::vector<std::string>> aRows;
        wxListCtrl* p = pDlg->m_pPreviewList;
        for (long r = 0; r < p->GetItemCount(); ++r)
        {
            aRows.emplace_back();
            for (int c = 0; c < p->GetColumnCount(); ++c)
                aRows.back().push_back(p->GetItemText(r, c).utf8_string());
        }
        return aRows;
    };
    // A comma splits only the first line's last cell.
    using tRows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(cells(), (tRows{{"quark\tnoun\ta particle", "small"}, {"spin\tverb", ""}}));
    // Tab, chosen by its name, as a user picks it from the list.
    wxChoice* pName = pDlg->m_pSeparatorName;
    // The positions in this list are used as numbers: 0 is the comma, 2 is Tab and 4 is "Other".
    ASSERT_EQ(pName->GetString(2), "Tab");
    EXPECT_EQ(pName->GetSelection(), 0) << "the comma is named";
    pName->SetSelection(2);
    wxCommandEvent choose(wxEVT_CHOICE, ID_IMPORTCSV_SEPARATOR_NAME);
    choose.SetInt(2);
    choose.SetEventObject(pName);
    pName->GetEventHandler()->ProcessEvent(choose);
    EXPECT_EQ(pDlg->m_pSeparatorCtrl->GetValue(), L"\\t");
    EXPECT_EQ(pDlg->m_sSeparator, L"\\t");
    EXPECT_EQ(cells(), (tRows{{"quark", "noun", "a particle, small"}, {"spin", "verb", ""}}));
    // A separator typed by hand shows as "Other" and splits at once.
    pDlg->m_pSeparatorCtrl->SetValue(L"n");
    EXPECT_EQ(pName->GetSelection(), 4);
    // Splitting at "n" cuts the first line at both ends of "ou" in "noun", which gives three
    // columns. The second line is cut once, after "spi"; the tab in front of "verb" is trimmed and
    // the third cell is filled up as empty.
    EXPECT_EQ(cells()[1], (std::vector<std::string>{"spi", "verb", ""}));
    qtest::PumpEvents(100);
    if (const char* sShot = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sShot) + "/csv-import-preview.png").c_str());
    pDlg->Destroy();
    qtest::PumpEvents(50);
}

TEST_F(CSVSample, AColumnFillsTheTextOfASense)
{
    Columns({L"Entry::LemmaSign", L"Entry::Sense::{Text}"});
    Import("quark,a small particle\n");
    tcEntry* pQuark = Find(L"quark");
    ASSERT_NE(nullptr, pQuark);
    tcElement* pSense = doc.GetDTD()->FindElementByName(L"Sense");
    ASSERT_NE(nullptr, pSense);
    tcNode* pNode = pQuark->GetNthChildOfElementType(pSense->GetID(), 0);
    ASSERT_NE(nullptr, pNode);
    std::wstring sText;
    // Joins the text nodes among the children, so the comparison holds for the whole text however
    // many nodes it is in.
    for (unsigned i = 0; i < pNode->GetNumChildren(); ++i)
        if (tIsTextNode(pNode->GetChild(static_cast<int>(i))))
            sText += static_cast<tcText*>(pNode->GetChild(static_cast<int>(i)))->GetText();
    EXPECT_EQ(sText, L"a small particle");
    // Again: the same text is not doubled.
    Import("quark,a small particle\n");
    // The second import finds the Sense of the first and leaves one text node in it. A second
    // Sense or a second node would double the text in the entry.
    EXPECT_EQ(1, pQuark->GetNumChildrenOfElementType(pSense->GetID()));
    EXPECT_EQ(1u, pNode->GetNumChildren());
    // Markup characters of a cell are text, not markup: the text holds
    // them as characters, as a field does.
    Import("quark,R&D <small>\n");
    ASSERT_EQ(1u, pNode->GetNumChildren());
    EXPECT_STREQ(static_cast<tcText*>(pNode->GetChild(0))->GetText(), L"R&D <small>");
    // The node holds plain characters, and escaping happens when XML is made. If the cell had been
    // escaped on import as well, this would read &amp;amp;.
    EXPECT_EQ(pNode->GenerateXMLChildren(false, true), L"R&amp;D &lt;small&gt;");
}

TEST(CSVSeparatorGuess, TheFirstLinesChooseTheSeparator)
{
    const std::string sDir = qtest::MakeTempDir("csvguess");
    struct tsCase
    {
        std::string sText;
        // In the form the dialog uses, so a tab is the two characters backslash and t. Where the
        // lines point to no separator, as with single words or an empty file, the comma is
        // expected.
        std::wstring sSeparator;
    } aCases[] = {
        {"cat\tKatze\ndog\tHund\n", L"\\t"},
        {"cat;Katze;noun\ndog;Hund;noun\n", L";"},
        {"cat,\"Katze, die\"\ndog,Hund\n", L","},
        {"a|b\nc|d\n", L"|"},
        // A comma inside every line's text does not outvote the tabs.
        {"a, b\tc\nd, e\tf\n", L"\\t"},
        {"one word\nanother\n", L","},
        {"", L","},
    };
    int n = 0;
    for (const tsCase& c : aCases)
    {
        const std::string sPath = sDir + "/" + std::to_string(++n) + ".csv";
        qtest::WriteFile(sPath, c.sText);
        EXPECT_EQ(c.sSeparator, csvGuessSeparator(tFromUTF8(sPath), L"\"")) << c.sText;
    }
    // A file that cannot be opened gives the comma too, so a caller needs no special case.
    EXPECT_EQ(L",", csvGuessSeparator(tFromUTF8(sDir + "/missing.csv"), L"\""));
}

// Without a user (a batch run, a script) the merge runs with the settings
// stored in the options and says what it did, or fails saying why.
TEST_F(CSVDoc, AMergeWithoutAUserUsesTheStoredSettingsOrFailsSayingWhy)
{
    DeclareCSVImportOptions();
    tcOptions* pOptions = tGetOptions();
    const std::wstring sPath = CSVIMPORT_SETTINGS_PATH;
    const std::string sFile = qtest::MakeTempDir("csvbatch") + "/words.tsv";
    qtest::WriteFile(sFile, "cat\tKatze\ndog\tHund\n");
    // From here on no dialog may come up, and LoadMerge has to take its settings from the options.
    // The flag is global and is taken back at the end of the test.
    tPromptSetNoUserInteraction(true);
    g_App.nSelectedSection = 0;
    // Makes a new importer for each run, so counts and errors are those of that run alone. They
    // are read after detaching, while the importer still exists.
    auto merge = [&](int& nCreated, int& nUpdated, std::vector<std::wstring>& aErrors) {
        CImporterCSV io;
        io.OpenDatasource(tFromUTF8(sFile).c_str());
        io.AttachDoc(&doc);
        int n = 0;
        const int nResult = io.LoadMerge(n, nullptr);
        io.DetachDoc();
        nCreated = io.m_nCreated;
        nUpdated = io.m_nUpdated;
        aErrors = io.GetLoadErrors();
        return nResult;
    };
    int nCreated = -1, nUpdated = -1;
    std::vector<std::wstring> aErrors;
    // Nothing says which field a column fills: refused, with the reason.
    pOptions->SetString(sPath, L"Columns", L"");
    EXPECT_EQ(-1, merge(nCreated, nUpdated, aErrors));
    ASSERT_EQ(1u, aErrors.size());
    EXPECT_NE(std::wstring::npos, aErrors[0].find(L"Columns")) << U(aErrors[0]);
    EXPECT_EQ(0, pSection->GetNumEntries());
    // The separator is guessed from the file (a tab), the columns as stored.
    pOptions->SetString(sPath, L"Columns", L"Entry::LemmaSign|Entry::Note");
    EXPECT_EQ(0, merge(nCreated, nUpdated, aErrors));
    EXPECT_TRUE(aErrors.empty());
    EXPECT_EQ(2, nCreated);
    EXPECT_EQ(0, nUpdated);
    ASSERT_EQ(2, pSection->GetNumEntries());
    std::vector<tcEntry*> a;
    pSection->FindEntries(L"dog", a);
    ASSERT_EQ(1u, a.size());
    EXPECT_EQ(L"Hund", Attr(a[0], L"Note"));
    EXPECT_TRUE(doc.IsDirty());
    // A second run updates what the first made.
    EXPECT_EQ(0, merge(nCreated, nUpdated, aErrors));
    // Both headwords are in the section now, so the counts swap from 2 and 0 to 0 and 2 while the
    // number of entries stays at 2.
    EXPECT_EQ(0, nCreated);
    EXPECT_EQ(2, nUpdated);
    EXPECT_EQ(2, pSection->GetNumEntries());
    // A file that is gone fails; so does one without lines.
    qtest::WriteFile(sFile, "");
    EXPECT_EQ(-1, merge(nCreated, nUpdated, aErrors));
    EXPECT_EQ(1u, aErrors.size());
    // The options outlast the test, so the columns are emptied again for those that follow.
    pOptions->SetString(sPath, L"Columns", L"");
    g_App.nSelectedSection = -1;
    tPromptSetNoUserInteraction(false);
}

TEST_F(CSVDoc, TheDialogOffersDelimitedFilesAndStartsWithTheFilesSeparator)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "needs a display";
    std::wstring sWildcard;
    // Returns false as if the user had closed the chooser; the test needs only the filter the
    // chooser was offered.
    tPromptSetFileAnswerer([&](const tsPromptFileRequest& r, std::vector<std::wstring>&) {
        sWildcard = r.sWildcard;
        return false;
    });
    std::wstring sChosen;
    EXPECT_FALSE(SelectDataSource_CSVImporter(sChosen));
    tPromptSetFileAnswerer(nullptr);
    // The first entry shows all three kinds at once.
    const size_t nAll = sWildcard.find(L"(*.csv;*.tsv;*.txt)|*.csv;*.tsv;*.txt|");
    EXPECT_NE(std::wstring::npos, nAll) << U(sWildcard);
    // The position in the filter is the order in the chooser: all three kinds together, then .tsv
    // alone, and everything last.
    EXPECT_LT(nAll, sWildcard.find(L"|*.tsv|"));
    EXPECT_LT(sWildcard.find(L"|*.tsv|"), sWildcard.find(L"|*.*"));
    const std::string sPath = qtest::MakeTempDir("csvdlgguess") + "/glossary.tsv";
    qtest::WriteFile(sPath, "quark\tnoun\tparticle\nspin\tverb\tturn\n");
    auto* pDlg = new CDlgImportCSV(nullptr, &doc, tFromUTF8(sPath));
    pDlg->Show();
    qtest::PumpEvents(50);
    EXPECT_EQ(L"\\t", pDlg->m_sSeparator);
    EXPECT_EQ(L"\\t", pDlg->m_pSeparatorCtrl->GetValue().ToStdWstring());
    EXPECT_EQ("Tab", pDlg->m_pSeparatorName->GetStringSelection().utf8_string());
    if (const char* sShot = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sShot) + "/csv-import-tab-guessed.png").c_str());
    pDlg->Destroy();
    qtest::PumpEvents(50);
}

// A batch run's script merges a CSV file into the open document with the
// settings stored in the options, and sees the entries it made; a merge
// that cannot run fails and says why on standard error.
TEST(CSVBatchEndToEnd, AScriptsMergeImportsWithTheStoredSettingsOrSaysWhyNot)
{
    const std::string sHome = qtest::MakeTempDir("csv-e2e");
    const std::string sDoc = sHome + "/glossary.wqdict";
    std::string sHeadword;
    {
        // The fixture gives a schema without entries and lives in a block of its own, so its
        // document is closed before the program is started on the saved file.
        qtest::tsExportFixtureOptions o;
        o.bEntries = false;
        qtest::tcExportFixture f(o);
        // The field path is taken from the fixture's names, so the test goes on working if those
        // are changed.
        sHeadword = tToUTF8(std::wstring(f.pEntryElement->GetName()) + L"::" + f.pLemma->GetName());
        tcKelvoniFile file;
        file.AttachDoc(&f.doc);
        ASSERT_GE(file.SaveAs(tFromUTF8(sDoc).c_str(), nullptr), 0);
        file.DetachDoc();
    }
    const std::string sFile = sHome + "/words.tsv";
    qtest::WriteFile(sFile, "cat\tKatze\ndog\tHund\nemu\tEmu\n");
    const std::string sScript = sHome + "/merge.lua";
    // The script does what the fixture's merge does, but through the Lua interface: it looks up
    // the importer by its tag, attaches the open document and prints one line that the test can
    // search for. It does not save, so each case starts again from a document without entries.
    qtest::WriteFile(sScript, "local doc = tApp():GetCurrentIO():GetDoc()\n"
                              "local g = tStringToGUID('00000000000000000000000000000000')\n"
                              "g_pIORegistry:GetIOTypeFromTag('csv', g)\n"
                              "local io = g_pIORegistry:AllocateIO(g)\n"
                              "io:OpenDatasource('" + sFile + "')\n"
                              "io:AttachDoc(doc)\n"
                              "local r = io:LoadMerge(0, '')\n"
                              "io:DetachDoc()\n"
                              "print('MERGED ' .. tostring(r) .. ' entries=' .. "
                              "tostring(doc:GetSection(0):GetNumEntries()))\n");
    struct tsCase
    {
        // The bar at the end gives the second cell a column with no field, so it is the headword
        // alone that is filled.
        std::string sColumns;
        std::string sOutput;
        std::string sStderr;
        std::string sMore = "";  // more lines of the settings group, left as written
        // The headword 815 comes twice here. Without AlwaysCreateEntries the second line would go
        // into the entry of the first, giving 2 made and 1 updated; "3 entries made" shows that
        // the switch was understood.
        std::string sWords = ""; // the file's lines instead of the three words
    } aCases[] = {
        {sHeadword + "|", "MERGED 0 entries=3", "3 entries made, 0 updated"},
        {"", "MERGED -1 entries=0", "the option /Importers/CSV Columns is empty"},
        // A yes/no setting as people write it: every line its own entry.
        {sHeadword + "|", "MERGED 0 entries=3", "3 entries made, 0 updated", "AlwaysCreateEntries=ON\n",
         "815\tfirst text\n815\tsecond text\n816\tthird\n"},
        {sHeadword + "|", "MERGED 0 entries=3", "3 entries made, 0 updated", "AlwaysCreateEntries=true\n",
         "815\tfirst text\n815\tsecond text\n816\tthird\n"},
        {sHeadword + "|", "MERGED 0 entries=3", "3 entries made, 0 updated", "AlwaysCreateEntries=yes\n",
         "815\tfirst text\n815\tsecond text\n816\tthird\n"},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sMore);
        qtest::WriteFile(sFile, c.sWords.empty() ? "cat\tKatze\ndog\tHund\nemu\tEmu\n" : c.sWords);
        // A new home for each case, so that settings written by one run cannot reach the next.
        const std::string sRunHome = qtest::MakeTempDir("csv-e2e-run");
        std::filesystem::create_directories(sRunHome + "/config");
        qtest::WriteFile(sRunHome + "/config/wqTerm.conf", "[Importers/CSV]\nColumns=" + c.sColumns + "\n" + c.sMore);
#ifdef QUARN_SANITIZED
        // A script has no way to free an IO it allocated: the program's leak
        // check would report that one object, which is not what this tests.
        qtest::tcEnvGuard asan("ASAN_OPTIONS", "halt_on_error=1:detect_leaks=0:allocator_may_return_null=1");
#endif
        const qe2e::tsRun r = qe2e::tRunAutoExit("--runluascript '" + sScript + "' '" + sDoc + "'", sRunHome);
        std::string sLog;
        for (const std::string& s : r.aLines)
            sLog += s + "\n";
        EXPECT_NE(r.sStdout.find(c.sOutput), std::string::npos) << r.sStdout << sLog;
        // The word "made" marks the cases that succeed. Their message is looked for in the
        // collected lines, that of a refused merge on standard error itself.
        if (c.sStderr.find("made") != std::string::npos)
            EXPECT_NE(sLog.find(c.sStderr), std::string::npos) << sLog;
        else
            EXPECT_NE(r.sStderr.find(c.sStderr), std::string::npos) << r.sStderr;
        if (!c.sMore.empty())
        {
            // The run may write its settings file again, and the line has to come out as it was
            // typed: ON, true and yes are read alike but not rewritten into one form.
            const std::string sConf = qtest::ReadFile(sRunHome + "/config/wqTerm.conf");
            EXPECT_NE(sConf.find(c.sMore), std::string::npos) << sConf;
        }
    }
}
