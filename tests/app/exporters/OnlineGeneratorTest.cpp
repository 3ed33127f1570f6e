/*
 * Checks the markup a COnlineGenerator writes for links, images, sounds and videos, and which
 * entries tIncludeEntryOnline lets into a publishing run. Each markup test fills a
 * tsOnlinePublishingOptions, builds a generator on it, hands it a memory stream and compares what
 * arrives there. One test sends a whole entry through COnlineExport, which drives the generator,
 * and looks for pieces of text instead of the full output. The inclusion test puts the two name
 * matchers below into the document's filter slot and the export options.
 */
#include "exporters/OnlineGenerator.h"

#include "vkExportFixture.h"
#include "vkTestSchema.h"
#include "vkOnlineTestSupport.h"

#include "model/vkFilter.h"
#include "model/vkDictionary.h"
#include "model/vkNode.h"

#include <wx/mstream.h>

#include <gtest/gtest.h>

#include <functional>

using namespace qtest;

namespace
{
// What one call of the generator writes.
std::string Output(COnlineGenerator& gen, const std::function<void()>& fCall)
{
    // The stream lives for this one call, so gen must not write again until it has been given
    // another stream. A call that writes nothing gives an empty string.
    wxMemoryOutputStream stream;
    gen.InitGenerator(&stream);
    fCall();
    const size_t n = static_cast<size_t>(stream.GetSize());
    std::string s(n, '\0');
    stream.CopyTo(s.data(), n);
    return s;
}

// Passes an entry whose LemmaSign equals m_sName exactly, case included. The cast is unchecked, so
// Pass may be handed nothing but tcEntry nodes.
class tcFilterByName : public tcFilter
{
public:
    explicit tcFilterByName(std::wstring s) : m_sName(std::move(s)) {}
    bool Pass(tcNode* pNode, std::vector<tsHighlight>*) override
    {
        return static_cast<tcEntry*>(pNode)->GetLemmaSignL() == m_sName;
    }
    std::wstring m_sName;
};

// Uses the same comparison as the filter above with the opposite effect: once in
// setMaskConditions, a true result from Test leaves the entry out.
class tcExcludeByName : public tcNodeCondition
{
public:
    explicit tcExcludeByName(std::wstring s) : m_sName(std::move(s)) {}
    std::wstring GetConditionString() override { return L"exclude"; }
    bool Test(tcNode* pNode) override { return static_cast<tcEntry*>(pNode)->GetLemmaSignL() == m_sName; }
    std::wstring m_sName;
};
}

TEST(OnlineGenerator, EntryLinksPointAtTheSitePage)
{
    tcExportFixture f;
    tcEntry* pBank = f.Find(f.pSection1, L"bank", 1);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tsOnlinePublishingOptions o;
    COnlineGenerator gen(o);
    EXPECT_EQ(Output(gen, [&] { gen.BeginHyperlink(pBank, true, nullptr); gen.EndHyperlink(); }),
              "<a href=\"index.php?qi=" + std::to_string(pBank->GetID()) + "\"></a>")
        << "without a map the node ID is used";
    std::map<uint32_t, int32_t> aIDs{{pBank->GetID(), 1234}};
    // The generator keeps a plain pointer to the map, so aIDs has to stay alive for as long as
    // links are written.
    gen.m_pEntryIDMap = &aIDs;
    EXPECT_EQ(Output(gen, [&] { gen.BeginHyperlink(pBank, false, nullptr); }), "<a href=\"index.php?qi=1234\">");
    // An entry that the map does not hold gets the link number 0, and the lookup also adds it to
    // the map with 0. The map therefore grows while links are written, which the next two checks
    // pin down.
    EXPECT_EQ(Output(gen, [&] { gen.BeginHyperlink(pApple, false, nullptr); }), "<a href=\"index.php?qi=0\">");
    ASSERT_TRUE(aIDs.count(pApple->GetID()));
    EXPECT_EQ(aIDs[pApple->GetID()], 0);
    // The selection link around an attribute writes nothing here, neither its start nor its end.
    EXPECT_EQ(Output(gen, [&] { gen.BeginHyperlinkAttr(pApple, f.pLemma, true, L"apple"); gen.EndHyperlinkAttr(pApple, f.pLemma); }),
              "");
}

TEST(OnlineGenerator, MediaMarkup)
{
    tcExportFixture f;
    // The media folder is the root's SoundPath attribute (ID 8): a root made
    // after the attribute was added stands in for the fixture's.
    qschema::AddAttr(f.pRoot->GetElement(), 8, ATTR_CDATA, L"SoundPath");
    std::unique_ptr<tcDictionary> pMediaRoot(static_cast<tcDictionary*>(f.doc.AllocateElementByID(1, true, false)));
    f.doc.SetDictionary(pMediaRoot.get());
    struct tsPutBack
    {
        tcExportFixture& f;
        ~tsPutBack() { f.doc.SetDictionary(f.pRoot); }
    } putBack{f};
    // An image takes the override folder, else the media folder, else "."; a slash is added where
    // the folder lacks one. A sound without an override keeps its bare name even if a media folder
    // is set. In the speaker picture the path sits in a script string inside an HTML attribute, so
    // a quote is escaped twice: it's becomes it\'s and then it\&#39;s.
    const struct
    {
        const char* sName;
        std::function<void(tsOnlinePublishingOptions&)> fSetup;
        const wchar_t* sMediaFolder;
        std::function<void(COnlineGenerator&)> fCall;
        std::string sExpected;
    } kCases[] = {
        {"image with override", [](tsOnlinePublishingOptions& o) { o.m_sOverridePathImages = L"/data/images"; },
         L"Images", [](COnlineGenerator& g) { g.WriteImageFile(L"cat.png"); },
         "<img class=\"vantor\" src=\"/data/images/cat.png\" border=\"0\">"},
        {"image in the media folder", [](tsOnlinePublishingOptions&) {}, L"Images",
         [](COnlineGenerator& g) { g.WriteImageFile(L"cat.png"); },
         "<img class=\"vantor\" src=\"Images/cat.png\" border=\"0\">"},
        {"image without folder", [](tsOnlinePublishingOptions&) {}, nullptr,
         [](COnlineGenerator& g) { g.WriteImageFile(L"cat.png"); },
         "<img class=\"vantor\" src=\"./cat.png\" border=\"0\">"},
        {"hostile image path is escaped", [](tsOnlinePublishingOptions& o) { o.m_sOverridePathImages = L"/i"; },
         nullptr, [](COnlineGenerator& g) { g.WriteImageFile(L"a\" onerror=\"x&y.png"); },
         "<img class=\"vantor\" src=\"/i/a&quot; onerror=&quot;x&amp;y.png\" border=\"0\">"},
        {"audio with all switches", [](tsOnlinePublishingOptions&) {}, L"Images",
         [](COnlineGenerator& g) { g.WriteSoundFile(L"a.mp3", L"label"); },
         "<audio controls controlsList=\"nodownload\"><source src=\"a.mp3\" type=\"audio/mpeg\"></audio>"},
        {"audio plain with sound override",
         [](tsOnlinePublishingOptions& o)
         {
             // With both switches off the audio tag loses its two attributes. The override already
             // ends in a slash, and the expected path shows that no second one is added.
             o.m_bAudioTagControls = false;
             o.m_bAudioTagNoDownload = false;
             o.m_sOverridePathSounds = L"/snd/";
         },
         L"Images", [](COnlineGenerator& g) { g.WriteSoundFile(L"a.mp3", nullptr); },
         "<audio><source src=\"/snd/a.mp3\" type=\"audio/mpeg\"></audio>"},
        {"speaker picture", [](tsOnlinePublishingOptions& o) { o.m_bAudioTag = false; }, L"Images",
         [](COnlineGenerator& g) { g.WriteSoundFile(L"a.mp3", nullptr); },
         "<img onclick=\"tPlaySound(this,&#39;tSndElem&#39;,&#39;sound.php?file=a.mp3&#39;);\" class=\"snd_normal\" "
         "border=0 src=\"/shared/speaker.gif\" width=16 height=14>"},
        {"speaker picture with a quote in the path", [](tsOnlinePublishingOptions& o) { o.m_bAudioTag = false; },
         nullptr, [](COnlineGenerator& g) { g.WriteSoundFile(L"it's.mp3", nullptr); },
         "<img onclick=\"tPlaySound(this,&#39;tSndElem&#39;,&#39;sound.php?file=it\\&#39;s.mp3&#39;);\" "
         "class=\"snd_normal\" border=0 src=\"/shared/speaker.gif\" width=16 height=14>"},
        {"video", [](tsOnlinePublishingOptions&) {}, nullptr, [](COnlineGenerator& g) { g.WriteVideoFile(L"clip.mp4"); },
         "<video controls><source src=\"clip.mp4\" type=\"video/mp4\"></video>"},
        {"null paths write nothing", [](tsOnlinePublishingOptions&) {}, L"Images",
         [](COnlineGenerator& g)
         {
             g.WriteImageFile(nullptr);
             g.WriteSoundFile(nullptr, nullptr);
             g.WriteVideoFile(nullptr);
         },
         ""},
    };
    for (const auto& c : kCases)
    {
        // A null folder in the table stands for an empty SoundPath. The attribute is set anew for
        // each row because all rows share one root.
        pMediaRoot->SetSoundPath(c.sMediaFolder ? c.sMediaFolder : L"");
        tsOnlinePublishingOptions o;
        c.fSetup(o);
        COnlineGenerator gen(o);
        gen.SetDoc(&f.doc);
        std::string s;
        {
            // The stream goes out of scope before gen does, so the text is copied out inside this
            // block and gen writes nothing after it.
            wxMemoryOutputStream stream;
            gen.SetStream(&stream);
            c.fCall(gen);
            s.resize(static_cast<size_t>(stream.GetSize()));
            stream.CopyTo(s.data(), s.size());
        }
        EXPECT_EQ(s, c.sExpected) << c.sName;
    }
}

TEST(OnlineGenerator, EntryRendersWithStylesButNoSelectionLinks)
{
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tsOnlinePublishingOptions o;
    COnlineGenerator gen(o);
    gen.m_bPreview = false;
    SExportOptions eo;
    eo.bHyperlink = true;
    wxMemoryOutputStream stream;
    {
        // The exporter is destroyed before the stream is read, so anything it still writes at its
        // end would be in the text that is checked.
        COnlineExport exporter;
        exporter.Init(&stream, &eo, &gen);
        exporter.SetLanguage(f.pSection1);
        exporter.WriteArticle(pApple);
    }
    std::string s(static_cast<size_t>(stream.GetSize()), '\0');
    stream.CopyTo(s.data(), s.size());
    EXPECT_NE(s.find("apple"), std::string::npos) << s;
    EXPECT_NE(s.find("a round fruit"), std::string::npos) << s;
    EXPECT_EQ(s.find("vantor://"), std::string::npos) << s;
    EXPECT_NE(s.find("index.php?qi="), std::string::npos) << "the reference to bank: " << s;
}

TEST(OnlineGenerator, IncludeTest)
{
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcEntry* pBank2 = f.Find(f.pSection1, L"bank", 2);
    tcEntry* pCherry = f.Find(f.pSection1, L"cherry");
    tcFilterByName filter(L"cherry");
    tcExcludeByName exclude(L"apple");
    // The document gets a plain pointer to a local object. The reset at the end of the test is
    // needed because filter is destroyed before the document in f.
    f.doc.SetFilter(0, &filter);
    // The mask on the second bank entry wins with every option at its plainest. Cherry is the
    // incomplete entry, so the row where the filter passes it also needs bIncomplete; with that
    // off it would be refused before the filter could show anything. Apple is complete and fails
    // the filter, which accepts cherry alone, so its two filter rows differ just in bUseFilter.
    const struct
    {
        const char* sName;
        tcEntry* pEntry;
        bool bIncomplete;
        bool bUseFilter;
        bool bExclude;
        bool bExpected;
    } kCases[] = {
        {"plain entry", pApple, true, false, false, true},
        {"masked verb, whatever the options", pBank2, true, false, false, false},
        {"incomplete, wanted", pCherry, true, false, false, true},
        {"incomplete, not wanted", pCherry, false, false, false, false},
        {"filter ignored when off", pApple, true, false, false, true},
        {"filter refuses", pApple, true, true, false, false},
        {"filter passes", pCherry, true, true, false, true},
        {"exclusion rule", pApple, true, false, true, false},
        {"no entry", nullptr, true, false, false, false},
    };
    for (const auto& c : kCases)
    {
        // A fresh record for each row keeps the exclusion rule of one row from reaching the next.
        SExportOptions o;
        o.bIncludeIncomplete = c.bIncomplete;
        o.bUseFilter = c.bUseFilter;
        if (c.bExclude)
            o.setMaskConditions.insert(&exclude);
        EXPECT_EQ(tIncludeEntryOnline(&f.doc, 0, c.pEntry, o), c.bExpected) << c.sName;
    }
    // Without a document nothing is masked and no filter applies.
    SExportOptions o;
    o.bUseFilter = true;
    // The second bank entry is refused above while the document is given, and its name would not
    // pass the filter either, so a true result shows that both tests were skipped.
    EXPECT_TRUE(tIncludeEntryOnline(nullptr, 0, pBank2, o));
    f.doc.SetFilter(0, nullptr);
}
