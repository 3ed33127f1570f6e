// TMX and XLIFF units read as text: inline native codes become numbered
// placeholders, paired codes keep their text between placeholders, and the
// file's indentation is no text; the unit preview shows the same.
#include "preview/vkEntry2HTML.h"
#include "preview/vkSectionPreview.h"

#include "importers/ImportInterchange.h"

#include "vkTestSupport.h"

#include "export/vkSortedEntry.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Four units with six segments in all; the tests rely on their order. The second unit has paired
// codes, a standalone code and an indented German segment. The fourth is escaped twice: XML
// reading turns &amp;lt; into &lt;, which must then stay as it is.
const char* const kSegMemory = R"(<?xml version="1.0" encoding="UTF-8"?>
<tmx version="1.4">
  <header creationtool="t" creationtoolversion="1" datatype="html" segtype="sentence" adminlang="en"
          srclang="en" o-tmf="t"/>
  <body>
    <tu tuid="1">
      <tuv xml:lang="en"><seg>(Decrease)<it pos="end" x="1">&lt;/g1&gt;</it></seg></tuv>
      <tuv xml:lang="de"><seg><it pos="begin" x="1">&lt;g1&gt;</it>(Verringern)</seg></tuv>
    </tu>
    <tu tuid="2">
      <tuv xml:lang="en"><seg>Press <bpt i="1">&lt;b&gt;</bpt>Save<ept i="1">&lt;/b&gt;</ept> now<ph x="2">&lt;br/&gt;</ph></seg></tuv>
      <tuv xml:lang="de"><seg>
          Dr&#252;cken Sie
          <bpt i="1">&lt;b&gt;</bpt>Speichern<ept i="1">&lt;/b&gt;</ept>
        </seg></tuv>
    </tu>
    <tu tuid="3">
      <tuv xml:lang="en"><seg>a&lt;b  and <hi type="x">c</hi></seg></tuv>
    </tu>
    <tu tuid="4">
      <tuv xml:lang="en"><seg>x &amp;lt; y &amp;amp; z</seg></tuv>
    </tu>
  </body>
</tmx>
)";

// One unit without a note. Its target is indented and wrapped in a segment marker, and the source
// ends with a standalone code.
const char* const kSegStrings = R"(<?xml version="1.0" encoding="UTF-8"?>
<xliff version="1.2" xmlns="urn:oasis:names:tc:xliff:document:1.2">
  <file original="a.txt" source-language="en" target-language="de" datatype="plaintext">
    <body>
      <trans-unit id="1">
        <source>Open <g id="7">the file</g><x id="8"/></source>
        <target>
          <mrk mid="0" mtype="seg">Datei <g id="7">&#246;ffnen</g></mrk>
        </target>
      </trans-unit>
    </body>
  </file>
</xliff>
)";

std::wstring SegW(const std::string& s) { return wxString::FromUTF8(s).ToStdWstring(); }

// A file opened by its importer, as the shell opens it.
struct tsSegOpened
{
    // Declared before pIO, so the document is destroyed after the importer that was attached to
    // it.
    tcDocument doc;
    std::unique_ptr<tcIO> pIO;
    // Takes ownership of the importer. The document is created first, then the file is opened, the
    // document attached and the content loaded; the outcome is kept in nResult for the test to
    // check.
    tsSegOpened(tcIO* p, const std::string& sName, const char* sText) : pIO(p)
    {
        const std::string sPath = qtest::MakeTempDir("segtext") + "/" + sName;
        qtest::WriteFile(sPath, sText);
        doc.CreateDoc(L"Vantor");
        pIO->OpenDatasource(SegW(sPath).c_str());
        pIO->AttachDoc(&doc);
        int n = 0;
        wchar_t buf[256] = {0};
        nResult = pIO->LoadDictionary(n, buf);
    }
    // Detaches the importer before the document's content is deleted, so that it is not left
    // attached to a deleted document.
    ~tsSegOpened()
    {
        pIO->DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    // Every node of the element type, in document order.
    std::vector<tcNode*> All(const wchar_t* sName)
    {
        std::vector<tcNode*> a;
        tcElement* pType = doc.GetDTD()->FindElementByName(sName);
        // If the DTD lacks the type or there is no dictionary, the result stays empty, so the
        // tests check the size before they index.
        if (pType && doc.GetDictionary())
            doc.GetDictionary()->FindDescendantsOfElementType(pType->GetID(), a);
        return a;
    }
    // Starts negative, which the tests count as a failed load; the constructor then stores the
    // importer's result.
    int nResult = -2;
};

size_t SegCount(const std::string& s, const std::string& sPart)
{
    size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (size_t p = s.find(sPart); p != std::string::npos; p = s.find(sPart, p + 1))
        ++n;
    return n;
}
} // namespace

TEST(SegmentText, TMXSegmentsReadAsTextWithNumberedPlaceholders)
{
    tsSegOpened f(AllocateIO_TMXImporter(), "memory.tmx", kSegMemory);
    ASSERT_GE(f.nResult, 0);
    const std::vector<tcNode*> aSegs = f.All(L"seg");
    // Two segments each from units 1 and 2, one each from units 3 and 4. Stopping here on a
    // mismatch keeps the loop below within both lists.
    ASSERT_EQ(aSegs.size(), 6u);
    // {n} opens a code, {/n} closes it and {n/} stands alone. The native code is dropped: in unit
    // 2, bpt i="1" holding <b> becomes {1}, and ph x="2" becomes {2/}.
    const std::vector<std::wstring> aWant = {
        L"(Decrease){/1}",
        L"{1}(Verringern)",
        L"Press {1}Save{/1} now{2/}",
        // Indentation around and between the codes is gone.
        L"Dr\u00FCcken Sie {1}Speichern{/1}",
        // Text stays as it is, blanks inside a line too; a highlight keeps
        // its text without codes.
        L"a<b  and c",
        // Text that looks like markup is shown as the file's text says.
        L"x &lt; y &amp; z",
    };
    for (size_t i = 0; i < aWant.size(); ++i)
        EXPECT_EQ(tSegmentDisplayText(aSegs[i]), aWant[i]) << i;
    EXPECT_EQ(tSegmentDisplayText(nullptr), L"");
}

TEST(SegmentText, XLIFFSourceAndTargetReadAsText)
{
    tsSegOpened f(AllocateIO_XLIFFImporter(), "strings.xlf", kSegStrings);
    ASSERT_GE(f.nResult, 0);
    const std::vector<tcNode*> aUnits = f.All(L"trans-unit");
    ASSERT_EQ(aUnits.size(), 1u);
    // The numbers are the file's own ids: g id="7" gives {7} and {/7}, x id="8" gives {8/}.
    EXPECT_EQ(tChildSegmentDisplayText(aUnits[0], L"source"), L"Open {7}the file{/7}{8/}");
    // The segment marker is no code: its text is the segment.
    EXPECT_EQ(tChildSegmentDisplayText(aUnits[0], L"target"), L"Datei {7}\u00F6ffnen{/7}");
    // A child that the unit does not have reads as empty text.
    EXPECT_EQ(tChildSegmentDisplayText(aUnits[0], L"note"), L"");
}

TEST(SegmentText, UnitPreviewShowsTheTextAndNoMarkup)
{
    const struct
    {
        const char* sName;
        bool bTMX;
        const wchar_t* sUnit;
        // A "<" at the end of an expected text demands that a tag follows at once, so no blank
        // from the indentation may trail. The literals are split after the UTF-8 bytes because a
        // following "c" or "f" would be read as part of the hex escape.
        std::vector<std::string> asShown;
    } aCases[] = {
        {"memory.tmx", true, L"tu", {"[en] Press {1}Save{/1} now{2/}", "[de] Dr\xC3\xBC" "cken Sie {1}Speichern{/1}<"}},
        {"strings.xlf", false, L"trans-unit", {"[en] Open {7}the file{/7}{8/}<", "[de] Datei {7}\xC3\xB6" "ffnen{/7}<"}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        tsSegOpened f(c.bTMX ? AllocateIO_TMXImporter() : AllocateIO_XLIFFImporter(), c.sName,
                   c.bTMX ? kSegMemory : kSegStrings);
        ASSERT_GE(f.nResult, 0);
        const std::vector<tcNode*> aUnits = f.All(c.sUnit);
        ASSERT_FALSE(aUnits.empty());
        // Index 1 is the TMX unit with the paired codes; the XLIFF file has just one unit.
        tcNode* pUnit = aUnits[c.bTMX ? 1 : 0];
        // Stays empty, as the unit to show is given as the selected node. The page keeps a pointer
        // to this list, so it must outlive the call below.
        std::vector<tcSortedEntry*> apRows;
        tsSectionPreview page;
        page.Section.pDoc = &f.doc;
        page.Section.pLanguage = f.doc.GetDictionary()->GetLanguage(0);
        page.pSectionNode = page.Section.pLanguage;
        page.Section.pSelectedNode = pUnit;
        page.papSorted = &apRows;
        page.Settings.nSnapshots = 1;
        page.Settings.nAdvancedSearch = 1;
        std::string s;
        // The string is searched twice: for the expected text, and for leftover markup escaped
        // once, such as &lt;bpt, or twice, such as &amp;lt;b.
        tCreateSectionPreviewHtml(page, s, false, false);
        for (const std::string& sShown : c.asShown)
            EXPECT_NE(s.find(sShown), std::string::npos) << sShown << "\n" << s;
        // No markup of the file reaches the page, escaped or not.
        for (const char* sMarkup : {"&lt;bpt", "&lt;ept", "&lt;g ", "&lt;x ", "&lt;mrk", "&amp;lt;b"})
            EXPECT_EQ(SegCount(s, sMarkup), 0u) << sMarkup;
    }
}
