// The entry list of an opened TMX or XLIFF file lists each unit by its text:
// inline codes as numbered placeholders, no markup, no indentation.
#include "section/vkEntryRows.h"

#include "importers/ImportInterchange.h"

#include "vkTestSupport.h"

#include "export/vkSortedEntry.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The first unit holds a lone closing code with x="1", so its text must end in {/1} with no opener
// before it. The second wraps its text in line breaks and spaces, which must not reach the row.
const char* const kRowsMemory = R"(<?xml version="1.0" encoding="UTF-8"?>
<tmx version="1.4">
  <header creationtool="t" creationtoolversion="1" datatype="html" segtype="sentence" adminlang="en"
          srclang="en" o-tmf="t"/>
  <body>
    <tu><tuv xml:lang="en"><seg>(Decrease)<it pos="end" x="1">&lt;/g1&gt;</it></seg></tuv></tu>
    <tu><tuv xml:lang="en"><seg>
        Press <bpt i="1">&lt;b&gt;</bpt>Save<ept i="1">&lt;/b&gt;</ept>
      </seg></tuv></tu>
  </body>
</tmx>
)";

const char* const kRowsStrings = R"(<?xml version="1.0" encoding="UTF-8"?>
<xliff version="1.2" xmlns="urn:oasis:names:tc:xliff:document:1.2">
  <file original="a.txt" source-language="en" target-language="de" datatype="plaintext">
    <body>
      <trans-unit id="1">
        <source>
          <mrk mid="0" mtype="seg">Open <g id="1">the file</g></mrk>
        </source>
        <target><mrk mid="0" mtype="seg">Datei <g id="1">&#246;ffnen</g></mrk></target>
      </trans-unit>
    </body>
  </file>
</xliff>
)";

// Takes ownership of the importer passed in. A failed load returns an empty list, so the caller's
// comparison fails instead of reading a section that was never made.
std::vector<std::wstring> InterchangeRowTexts(tcIO* pIOIn, const std::string& sName, const char* sText)
{
    std::unique_ptr<tcIO> pIO(pIOIn);
    const std::string sPath = qtest::MakeTempDir("interchangerows") + "/" + sName;
    qtest::WriteFile(sPath, sText);
    tcDocument doc;
    doc.CreateDoc(L"Vantor");
    pIO->OpenDatasource(wxString::FromUTF8(sPath).wc_str());
    pIO->AttachDoc(&doc);
    int n = 0;
    wchar_t buf[256] = {0};
    std::vector<std::wstring> aTexts;
    if (pIO->LoadDictionary(n, buf) >= 0)
    {
        tsEntryRowsInput in;
        in.pDoc = &doc;
        // Rows are built for the section at index 0, so a test input should keep its units in the
        // first one.
        in.pSection = doc.GetDictionary()->GetLanguage(0);
        tcEntryRows rows = tBuildEntryRows(in);
        tsEntryRowState state;
        state.pDoc = &doc;
        for (size_t i = 0; i < rows.m_apRows.size(); ++i)
            aTexts.push_back(tEntryRowText(rows.m_apRows, static_cast<long>(i), 0, state).ToStdWstring());
    }
    // The importer is declared before the document and so is destroyed after it. Detaching here
    // keeps it from holding a pointer to a document that is gone.
    pIO->DetachDoc();
    doc.DeleteDoc();
    doc.ClearDeleted();
    return aTexts;
}
} // namespace

TEST(InterchangeRows, UnitsAreListedByTheirTextWithPlaceholders)
{
    EXPECT_EQ(InterchangeRowTexts(AllocateIO_TMXImporter(), "memory.tmx", kRowsMemory),
              (std::vector<std::wstring>{L"(Decrease){/1}", L"Press {1}Save{/1}"}));
    // A file row comes first, then its unit, indented by two spaces, with the target in square
    // brackets after the source.
    EXPECT_EQ(InterchangeRowTexts(AllocateIO_XLIFFImporter(), "strings.xlf", kRowsStrings),
              (std::vector<std::wstring>{L"file srclang=en trglang=de original=a.txt:",
                                         L"  Open {1}the file{/1} [Datei {1}\u00F6ffnen{/1}]"}));
}
