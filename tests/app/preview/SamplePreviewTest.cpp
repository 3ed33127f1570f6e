// The shipped sample termbase, loaded from the file the build writes, as
// its preview renders it: each entry reads as in a printed dictionary.
#include "preview/vkEntry2HTML.h"

#include "export/vkExportHTML.h"
#include "export/vkExportRTF.h"
#include "foundation/vkUtils.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"
#include "vkNewTermbase.h"
#include "vkTestSupport.h"

#include "foundation/vkFonts.h"
#include "foundation/vkPaths.h"
#include "model/vkSortMethod.h"
#include "io/vkKelvoniFile.h"
#include "model/vkDictionary.h"
#include "model/vkDocChecks.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Holds the loaded sample for the length of one test. The source file is attached to the document
// by pointer, so the destructor detaches it before the document's content is deleted. Tests assert
// nResult before they read anything from doc.
class tcLoadedSample
{
public:
    tcLoadedSample()
    {
        const wxString sPath = wxString::FromUTF8(QUARN_BIN_DIR "/Samples/Sample glossary.wqdict");
        bExists = wxFileExists(sPath);
        doc.CreateDoc(L"");
        file.AttachDoc(&doc);
        file.OpenDatasource(sPath.wc_str());
        int nPercent = 0;
        std::vector<wchar_t> aMessage(8192, 0);
        // LoadDictionary works in steps: a result of 1 or more asks for another call, and anything
        // lower ends the loop. A failure therefore ends it as well as success, and nResult keeps
        // the last value, which the tests expect to be 0.
        do
            nResult = file.LoadDictionary(nPercent, aMessage.data());
        while (nResult >= 1);
    }
    ~tcLoadedSample()
    {
        // The file must let go of the document before DeleteDoc; ClearDeleted comes last, because
        // it works on what the deletion leaves behind.
        file.DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();
    }

    bool bExists = false;
    int nResult = -1;
    tcDocument doc;
    tcKelvoniFile file;
};

// One stretch of text with the formatting the open tags give it.
struct tsRun
{
    std::string sText;
    bool bBold = false;
    bool bItalic = false;
    int nSizePt = 0; // 0 when no tag sets one
};

// Adds what one open tag sets to the run. Flags are only switched on, and the caller passes tags
// from the outermost inwards, so bold from an outer tag survives while the innermost font size
// wins.
void tApplyTag(const std::string& sTag, tsRun& r)
{
    // The blank after the b keeps other tags that start with the same letter, such as "br" or
    // "body", from counting as bold.
    if (sTag == "b" || sTag.compare(0, 2, "b ") == 0)
        r.bBold = true;
    // As for bold, "img" must not be taken for an italic tag.
    if (sTag == "i" || sTag.compare(0, 2, "i ") == 0)
        r.bItalic = true;
    if (sTag.find("font-weight:bold") != std::string::npos)
        r.bBold = true;
    if (sTag.find("font-style:italic") != std::string::npos)
        r.bItalic = true;
    const size_t nSize = sTag.find("font-size:");
    // 10 is the length of "font-size:". stoi stops at the unit, so "font-size:12pt" gives 12.
    if (nSize != std::string::npos)
        r.nSizePt = std::stoi(sTag.substr(nSize + 10));
}

std::string tTrim(const std::string& s)
{
    // Text of blanks alone gives npos here and returns empty, so find_last_not_of below is sure to
    // find something. For " a b" and a line break, nFrom is 1, the last position is 3, and the
    // result is the 3 characters "a b".
    const size_t nFrom = s.find_first_not_of(" \r\n\t");
    return nFrom == std::string::npos ? std::string() : s.substr(nFrom, s.find_last_not_of(" \r\n\t") - nFrom + 1);
}

// The visible text runs of an HTML fragment in reading order, blank ones
// left out, each with the formatting of every tag open around it.
std::vector<tsRun> tTextRuns(const std::string& sHTML)
{
    // Works as a stack of the tags open at position p, outermost first, each stored without its
    // angle brackets.
    std::vector<std::string> aOpen;
    std::vector<tsRun> aRuns;
    size_t p = 0;
    while (p < sHTML.size())
    {
        if (sHTML[p] == '<')
        {
            const size_t nEnd = sHTML.find('>', p);
            const std::string sTag = sHTML.substr(p + 1, nEnd - p - 1);
            // A closing tag pops one entry, while "br" and tags ending in a slash are not pushed
            // at all, because no closing tag follows to take them off again.
            if (!sTag.empty() && sTag[0] == '/')
            {
                // The innermost tag goes whatever the closing tag's name is, so the result depends
                // on properly nested markup.
                if (!aOpen.empty())
                    aOpen.pop_back();
            }
            else if (sTag != "br" && sTag.back() != '/')
                aOpen.push_back(sTag);
            // A tag without its closing bracket ends the scan instead of looping on the same
            // position.
            p = nEnd == std::string::npos ? sHTML.size() : nEnd + 1;
            continue;
        }
        const size_t nNext = sHTML.find('<', p);
        tsRun r;
        r.sText = tTrim(sHTML.substr(p, nNext - p));
        for (const std::string& sTag : aOpen)
            tApplyTag(sTag, r);
        // Line breaks and indents between tags would otherwise become runs of their own and shift
        // the positions by which the test picks headword, part of speech and definition.
        if (!r.sText.empty())
            aRuns.push_back(r);
        p = nNext == std::string::npos ? sHTML.size() : nNext;
    }
    return aRuns;
}
}

// Every run of blanks and line breaks as one blank.
std::string tFoldBlanks(const std::string& sText)
{
    std::string sOut;
    for (char c : sText)
    {
        const bool bBlank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        // The empty check also drops blanks at the start. One blank can remain at the end, so
        // tReadText trims the result afterwards.
        if (bBlank && (sOut.empty() || sOut.back() == ' '))
            continue;
        sOut += bBlank ? ' ' : c;
    }
    return sOut;
}

// The text a reader of the page sees: tags, the head and scripts left out,
// the few entities the generator writes read, and every run of blanks
// shown as one, as a browser shows them.
std::string tReadText(const std::string& sHTML)
{
    std::string sBody = sHTML;
    for (const char* sHidden : {"head", "script", "style"})
        for (size_t nOpen; (nOpen = sBody.find(std::string("<") + sHidden)) != std::string::npos;)
        {
            const std::string sClose = std::string("</") + sHidden + ">";
            const size_t nClose = sBody.find(sClose, nOpen);
            // A hidden element that is not closed takes the rest of the page with it; otherwise
            // the cut ends just behind the closing tag.
            sBody.erase(nOpen, nClose == std::string::npos ? std::string::npos : nClose + sClose.size() - nOpen);
        }
    std::string sText;
    bool bTag = false;
    for (char c : sBody)
        if (c == '<')
            bTag = true;
        else if (c == '>')
            bTag = false;
        else if (!bTag)
            sText += c;
    // The ampersand comes last so that an escaped entity stays text: "&amp;lt;" ends as "&lt;" and
    // not as "<".
    for (const auto& r : {std::pair<const char*, const char*>{"&nbsp;", " "}, {"&lt;", "<"}, {"&gt;", ">"},
                          {"&zwnj;", ""}, {"&amp;", "&"}})
        for (size_t n; (n = sText.find(r.first)) != std::string::npos;)
            sText.replace(n, std::strlen(r.first), r.second);
    // Folding follows the entities because "&nbsp;" has become an ordinary blank by now and must
    // merge with its neighbours.
    return tTrim(tFoldBlanks(sText));
}

// The text unrtf reads from an RTF file, its blanks and line breaks shown
// as one blank.
std::string tReadRTF(const std::string& sPath)
{
    std::string sText;
    // The quotes keep a path with blanks in one argument. If the command gives no output, the text
    // stays empty and the caller's search for the entry fails.
    if (FILE* p = popen(("unrtf --text '" + sPath + "' 2>/dev/null").c_str(), "r"))
    {
        char sBuf[4096];
        for (size_t n; (n = fread(sBuf, 1, sizeof sBuf, p)) > 0;)
            sText.append(sBuf, n);
        pclose(p);
    }
    return tFoldBlanks(sText);
}

TEST(SamplePreview, FirstEntryOfEachSectionShowsTheBoldLargerHeadwordThenItalicPartOfSpeechThenDefinition)
{
    tcLoadedSample sample;
    ASSERT_TRUE(sample.bExists) << "the build writes the sample";
    ASSERT_EQ(0, sample.nResult);
    ASSERT_EQ(2, sample.doc.GetNumSections());
    const struct
    {
        int nSection;
        const char* sHeadword;
        const char* sPOS;
        const char* sDefinition;
    } aCases[] = {
        {0, "backup", "n", "A copy of data kept so that it can be restored after a loss."},
        {1, "base de données", "n f", "Ensemble organisé d'enregistrements."},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sHeadword);
        auto* pSection = static_cast<tcLanguage*>(sample.doc.GetSection(c.nSection));
        ASSERT_NE(nullptr, pSection);
        std::string sHTML;
        Entry2HTML(sHTML, pSection->GetEntry(0), SFormat(), nullptr, 0, 0, false, nullptr, nullptr);
        const std::vector<tsRun> aRuns = tTextRuns(sHTML);
        // Exactly three runs also means that no visible punctuation stands in a run of its own
        // between the fields.
        ASSERT_EQ(3u, aRuns.size()) << sHTML;
        const tsRun& rHeadword = aRuns[0];
        const tsRun& rPOS = aRuns[1];
        const tsRun& rDefinition = aRuns[2];
        EXPECT_EQ(c.sHeadword, rHeadword.sText) << sHTML;
        EXPECT_EQ(c.sPOS, rPOS.sText) << sHTML;
        EXPECT_EQ(c.sDefinition, rDefinition.sText) << sHTML;

        EXPECT_TRUE(rHeadword.bBold) << sHTML;
        EXPECT_FALSE(rHeadword.bItalic) << sHTML;
        // A run without a size counts as 0, so the headword must carry an explicit font size for
        // this to hold.
        EXPECT_GT(rHeadword.nSizePt, rDefinition.nSizePt) << sHTML;
        EXPECT_TRUE(rPOS.bItalic) << sHTML;
        EXPECT_FALSE(rPOS.bBold) << sHTML;
        EXPECT_FALSE(rDefinition.bBold) << sHTML;
        EXPECT_FALSE(rDefinition.bItalic) << sHTML;
    }
}

TEST(SamplePreview, EveryFontTheSampleNamesIsInstalled)
{
    tcLoadedSample sample;
    ASSERT_EQ(0, sample.nResult);
    std::map<std::wstring, unsigned> aCounts;
    std::vector<std::pair<tcStyles*, tcStyle*>> aStyles;
    std::set<std::wstring> aMissing;
    vkFontInit();
    tGetFontInfo(&sample.doc, aCounts, aStyles, aMissing);
    vkFontDone();
    // Without a single counted font the check for missing ones would pass while testing nothing.
    EXPECT_FALSE(aCounts.empty());
    // The message is evaluated only when the expectation fails, that is when the set has a first
    // element to read.
    EXPECT_TRUE(aMissing.empty()) << wxString(*aMissing.begin()).utf8_str().data();
}

TEST(SampleTermbase, KeepsItsName)
{
    tcLoadedSample sample;
    ASSERT_EQ(0, sample.nResult);
    auto* pRoot = sample.doc.GetDictionary();
    ASSERT_NE(nullptr, pRoot);
    EXPECT_EQ(wxString(L"Sample glossary"), pRoot->GetDatabaseName());
}

// The build writes the sample beside the default sort tables, so its sort
// method holds the same configuration a new document gets from them.
TEST(SampleTermbase, CarriesTheDefaultSortTables)
{
    tcLoadedSample sample;
    ASSERT_EQ(0, sample.nResult);
    ASSERT_GT(sample.doc.GetNumSortMethods(), 0);
    // The data path is global. It is put back before the first assertion after the change, so a
    // failing test does not leave it altered for the next one.
    const wxString sOldDataPath = g_sDataPath;
    g_sDataPath = QUARN_BIN_DIR;
    tcDocument fresh;
    fresh.CreateDoc(L"");
    fresh.SetupDefaultSorting();
    g_sDataPath = sOldDataPath;
    const tcSortMethod* pSample = sample.doc.GetSortMethod(0);
    const tcSortMethod* pFresh = fresh.GetSortMethod(0);
    // The sizes must agree first, since memcmp reads that many bytes from both blocks.
    ASSERT_EQ(pFresh->GetCfgSize(), pSample->GetCfgSize());
    EXPECT_EQ(0, std::memcmp(pFresh->GetCfgData(), pSample->GetCfgData(), pFresh->GetCfgSize()));
    fresh.DeleteDoc();
    fresh.ClearDeleted();
}

// A sense without a part of speech reads as headword, one blank and the
// definition, in the preview, the HTML and the RTF alike: the blanks around
// the empty field still part its neighbours.
TEST(SamplePreview, ASenseWithoutPartOfSpeechKeepsTheHeadwordApartFromTheDefinition)
{
    tcLoadedSample sample;
    ASSERT_EQ(0, sample.nResult);
    auto* pSection = static_cast<tcLanguage*>(sample.doc.GetSection(0));
    ASSERT_NE(nullptr, pSection);
    tcEntry* pEntry = pSection->GetEntry(0);
    ASSERT_NE(nullptr, pEntry);
    ASSERT_EQ(std::wstring(L"backup"), pEntry->GetLemmaSign());
    // The new headword contains a comma and a blank, so the text shows clearly where the headword
    // ends and the next field begins.
    pEntry->SetLemmaSign(L"comma, term");
    tcNode* pSense = pEntry->GetChild(0);
    ASSERT_NE(nullptr, pSense);
    tcAttribute* pPOS = pSense->GetElement()->FindAttributeByName(L"PartOfSpeech");
    ASSERT_NE(nullptr, pPOS);
    const std::string sWith = "comma, term n A copy of data kept so that it can be restored after a loss.";
    // The blanks on both sides of the empty field fold into one when read, so this text fails if
    // the two neighbours run together.
    const std::string sWithout = "comma, term A copy of data kept so that it can be restored after a loss.";
    std::string sHTML;
    Entry2HTML(sHTML, pEntry, SFormat(), nullptr, 0, 0, false, nullptr, nullptr);
    EXPECT_EQ(sWith, tReadText(sHTML)) << sHTML;

    pSense->SetAttributeS(pPOS, L"");
    sHTML.clear();
    Entry2HTML(sHTML, pEntry, SFormat(), nullptr, 0, 0, false, nullptr, nullptr);
    EXPECT_EQ(sWithout, tReadText(sHTML)) << sHTML;

    const std::string sDir = qtest::MakeTempDir("sample-empty-pos");
    ASSERT_EQ(0, Test_ExportHTML(&sample.doc, pSection, tFromUTF8(sDir + "/page.html").c_str()));
    const std::string sPage = tReadText(qtest::ReadFile(sDir + "/page.html"));
    // A search instead of a comparison, because the exported page holds more than this one entry.
    EXPECT_NE(std::string::npos, sPage.find(sWithout)) << sPage;
    ASSERT_EQ(0, Test_ExportRTF(&sample.doc, pSection, tFromUTF8(sDir + "/page.rtf").c_str()));
    const std::string sRTF = tReadRTF(sDir + "/page.rtf");
    EXPECT_NE(std::string::npos, sRTF.find(sWithout)) << sRTF;
}

// The values of one list field of a new termbase are parted as a list is
// ("noun, verb"), though the field's style gives no separator.
TEST(SamplePreview, TwoValuesOfOneListFieldOfANewTermbaseArePartedByTheSeparator)
{
    tcDocument doc;
    qtest::MakeNewTermbase(doc, {tsTermLanguage(L"English", L"en")}, L"Terms", L"terms", false);
    tcElement* pLanguage = doc.GetDTD()->FindElementByName(L"English");
    ASSERT_NE(nullptr, pLanguage);
    tcAttribute* pTerm = pLanguage->FindAttributeByName(L"Term");
    tcAttribute* pPOS = pLanguage->FindAttributeByName(L"PartOfSpeech");
    ASSERT_TRUE(pTerm && pPOS);
    const struct
    {
        // The input is split at a plain comma, while the expected text has a comma and a blank.
        // With no value at all the brackets have to go too.
        const wchar_t* sValues;
        const char* sRead;
    } aCases[] = {{L"noun,verb", "comma (noun, verb)"}, {L"verb", "comma (verb)"}, {L"", "comma"}};
    for (const auto& c : aCases)
    {
        // Each case adds an entry of its own with the same headword and renders just that one, so
        // earlier cases do not show in its text.
        tcNode* pEntry = doc.AllocateElementByID(4, true, false);
        doc.GetSection(0)->AddChildOrdered(pEntry);
        tcNode* pNode = doc.AllocateElement(pLanguage, true, false);
        pEntry->AddChildLast(pNode);
        pNode->SetAttributeS(pTerm, L"comma");
        pNode->SetAttributeDisplayByString(pPOS, c.sValues, true, L",");
        std::string sHTML;
        Entry2HTML(sHTML, static_cast<tcEntry*>(pEntry), SFormat(), nullptr, 0, 0, false, nullptr, nullptr);
        EXPECT_EQ(c.sRead, tReadText(sHTML)) << sHTML;
    }
    // The document is local to this test, so its content is deleted here by hand.
    doc.DeleteDoc();
    doc.ClearDeleted();
}
