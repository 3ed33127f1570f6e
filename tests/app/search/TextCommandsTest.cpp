// The text-command table of a term, its AI query groups, the term
// candidates of a node and the pop-up menu over a real window.
#include "../../support/CommandDescTestSupport.h"
#include "vkEnglishCatalogue.h"
#include "vkExportFixture.h"
#include "vkTestSchema.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "model/vkNodeHelpers.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "model/vkNode.h"
#include "settings/vkOptions.h"
#include "services/vkAIKeys.h"
#include "net/vkOpenAI.h"
#include "search/vkAIQueryCommands.h"
#include "search/vkTextCommands.h"
#include "services/vkCommandDescMenus.h"

#include <gtest/gtest.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace
{
// Every record below the list, depth first, with its parent's title.
void tWalk(const std::vector<tsCommandDesc>& a, const std::function<void(const tsCommandDesc&)>& f)
{
    // A record goes to f before its children do, so callers see the rows in the order in which the
    // menu lists them, a group's title ahead of its rows.
    for (const tsCommandDesc& d : a)
    {
        f(d);
        tWalk(d.m_aChildren, f);
    }
}

// Gives the first record with exactly this title at any depth, or null. The walk does not stop at
// the match, so the !pFound test keeps a later duplicate from replacing it. The pointer leads into
// the caller's vector and is valid only while that vector lives unchanged.
const tsCommandDesc* tFind(const std::vector<tsCommandDesc>& a, const std::wstring& sTitle)
{
    const tsCommandDesc* pFound = nullptr;
    tWalk(a, [&](const tsCommandDesc& d) {
        if (!pFound && d.m_sTitle == sTitle)
            pFound = &d;
    });
    return pFound;
}

// Looks at the top level only and compares just the start of the title, because the quoted term
// follows it. The result points into the given vector, or is null.
const tsCommandDesc* tMoreSearches(const std::vector<tsCommandDesc>& a)
{
    for (const tsCommandDesc& d : a)
        if (d.m_sTitle.rfind(L"MORE SEARCHES: ", 0) == 0)
            return &d;
    return nullptr;
}

// The AI settings of the option set for the test's scope.
class TextCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The titles that the tests compare are the English texts, so the catalogue has to be
        // loaded before a table is generated.
        qtest::LoadEnglishCatalogueOnce();
        m_sSavedDataPath = g_sDataPath;
        // The icon paths in the table are expected below g_sDataPath. It is a global, so the old
        // value is kept and put back in TearDown.
        g_sDataPath = QUARN_BIN_DIR;
        // Both AI settings start empty, so that the group counts in the tests do not depend on
        // what the options held before.
        SetAI(L"", L"");
    }
    void TearDown() override
    {
        SetAI(L"", L"");
        g_sDataPath = m_sSavedDataPath;
    }
    wxString m_sSavedDataPath;
    // Writes both settings on each call: a test that wants only servers or only prompts still has
    // to say what the other one is. Each string holds one entry per line.
    static void SetAI(const std::wstring& sServers, const std::wstring& sPrompts)
    {
        tGetOptions()->SetProperty(tTYPE_STRING, SK_AI_Servers.m_sPath, SK_AI_Servers.m_sKey, sServers);
        tGetOptions()->SetProperty(tTYPE_STRING, SK_OpenAI_CustomPrompts.m_sPath, SK_OpenAI_CustomPrompts.m_sKey,
                                   sPrompts);
    }
    // Returns the table by value. Keep it in a local variable before searching it, since the
    // pointers from tFind and tMoreSearches lead into it.
    static std::vector<tsCommandDesc> Table(const std::wstring& sTerm, const std::wstring& sLanguage)
    {
        std::vector<tsCommandDesc> a;
        tGenerateTextCommands(a, sTerm, sLanguage);
        return a;
    }
};
}  // namespace

#include "vkEnglishCatalogue.h"

TEST_F(TextCommands, AnEmptyTermAppendsNothingAndEarlierEntriesStay)
{
    // The one entry already present shows that the generator appends and does not clear: after the
    // empty term the size is still 1, and after "word" the first generated row stands at index 1.
    std::vector<tsCommandDesc> a(1);
    a[0].m_sTitle = L"mine";
    tGenerateTextCommands(a, L"", L"en");
    ASSERT_EQ(a.size(), 1u);
    tGenerateTextCommands(a, L"word", L"en");
    ASSERT_GT(a.size(), 20u);
    EXPECT_EQ(a[0].m_sTitle, L"mine");
    EXPECT_EQ(a[1].m_sTitle, L"Multi-Document Smart Search");
}

TEST_F(TextCommands, TheFixedRowsComeInOrderWithTheirTargets)
{
    const std::vector<tsCommandDesc> a = Table(L"word", L"");
    // A row with an empty title and an empty method is a separator. A null sIcon means that the
    // record must have no icon property at all.
    struct
    {
        const wchar_t* sTitle;
        const char* sMethod;
        const wchar_t* sIcon;
    } aTop[] = {
        {L"Multi-Document Smart Search", "mdm/search", L"Images/Menu/MultiDocument.png"},
        {L"F6 Corpus Search", "search_f6", L"Images/F6.png"},
        {L"F3 Search", "search_f3", L"Images/F3.png"},
        {L"Search in wqCorpus [linked mode][beta]", "linkedmode_corpus/search", L"Images/F6.png"},
        {L"", "", nullptr},
        {L"Character information...", "character_info", L"Images/Menu/Character.png"},
        {L"", "", nullptr},
        {L"Web Search [DuckDuckGo]", "duckduckgo", nullptr},
        {L"Web Search [Bing]", "bing", nullptr},
        {L"Web Search [Google]", "google", nullptr},
        {L"Web Image Search [Bing]", "bing_images", nullptr},
        {L"Web Image Search [Google]", "google_images", nullptr},
        {L"OpenAI Integration Settings", "Settings", nullptr},
    };
    // The table has 13 fixed rows at the start, and the four rows at the end are checked by
    // counting back from n. More than 17 rows are required, so the two ranges cannot overlap.
    ASSERT_GT(a.size(), std::size(aTop) + 4);
    for (size_t i = 0; i < std::size(aTop); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].m_sTitle, aTop[i].sTitle);
        EXPECT_EQ(a[i].m_sMethod, aTop[i].sMethod);
        // Separators have no method and their arguments are not looked at. The other fixed rows
        // take the bare term as their only argument.
        if (*aTop[i].sMethod)
        {
            EXPECT_EQ(a[i].m_asArgs, std::vector<std::wstring>{L"word"});
        }
        if (aTop[i].sIcon)
        {
            const std::wstring sIcon = a[i].m_Properties.at(L"icon");
            EXPECT_EQ(sIcon, tPathCombineW(g_sDataPath.ToStdWstring(), aTop[i].sIcon));
            EXPECT_FALSE(a[i].m_Properties.at(L"description").empty());
        }
        else
            EXPECT_EQ(a[i].m_Properties.count(L"icon"), 0u);
    }
    // The tail: insert, a separator, copy.
    const size_t n = a.size();
    EXPECT_EQ(a[n - 4].m_sTitle.rfind(L"MORE SEARCHES: \"word\"", 0), 0u);
    EXPECT_EQ(a[n - 3].m_sTitle, L"Insert as new entry");
    EXPECT_EQ(a[n - 3].m_sMethod, "section/new_entry");
    EXPECT_TRUE(a[n - 2].m_sTitle.empty());
    EXPECT_TRUE(a[n - 2].m_sMethod.empty());
    // Copy hands over the term as a variant in m_aVarArgs, with m_bCallNew set and the string
    // arguments left empty. The pop-up test below sees the same thing from the receiving side as
    // bVariant.
    const tsCommandDesc& copy = a[n - 1];
    EXPECT_EQ(copy.m_sTitle, L"Copy to clipboard");
    EXPECT_EQ(copy.m_sMethod, "Copy");
    EXPECT_TRUE(copy.m_asArgs.empty());
    EXPECT_TRUE(copy.m_bCallNew);
    ASSERT_EQ(copy.m_aVarArgs.size(), 1u);
    EXPECT_EQ(copy.m_aVarArgs[0].GetText(), L"word");
}

TEST_F(TextCommands, TheTermLabelIsCutQuotedAndLosesAmpersands)
{
    // The input has 30 characters. The first 24, a to x, are kept and three dots follow, all
    // inside the quotes.
    EXPECT_EQ(tTextCommandTermLabel(L"abcdefghijklmnopqrstuvwxyz1234"), L"\"abcdefghijklmnopqrstuvwx...\"");
    // A single ampersand in a wxWidgets menu label marks a mnemonic, and the term label simply
    // drops it. Only the label changes; the term sent to the site is checked further down.
    EXPECT_EQ(tTextCommandTermLabel(L"R&D"), L"\"RD\"");
    const std::vector<tsCommandDesc> a = Table(L"R&D", L"en");
    const tsCommandDesc* pGoogle = tFind(a, L"Google Translate: \"RD\"");
    ASSERT_NE(pGoogle, nullptr);
    // The URL keeps the ampersand, encoded.
    EXPECT_NE(pGoogle->m_asArgs[0].find(L"text=R%26D"), std::wstring::npos);
    EXPECT_EQ(tMoreSearches(a)->m_sTitle, L"MORE SEARCHES: \"RD\"");
}

TEST_F(TextCommands, TheLanguageChoosesTheSiteRowsAndTheStarredLanguage)
{
    struct tsCase
    {
        const wchar_t* sLanguage;
        std::vector<const wchar_t*> asShown;
        std::vector<const wchar_t*> asHidden;
        // Titles of the three generated groups' starred entries.
        const wchar_t* sStarred;
    };
    // "EN-us" has to give the rows of "en" and "zh-Hans" those of "zh", so case and anything after
    // the hyphen do not matter. The empty language still offers the English and Chinese
    // dictionaries but stars nothing.
    const tsCase aCases[] = {
        {L"EN-us",
         {L"[en-he] Milog English-Hebrew", L"[en-zh] MDBG Chinese Dictionary",
          L"[en / zh] YellowBridge Chinese - English Dictionary", L"[en] glosbe.com\"term\""},
         {L"[en] Wikipedia-x", L"[he] Morfix he-en", L"[ar] lisaan masry"},
         L"*english"},
        {L"",
         {L"[en-he] Milog English-Hebrew", L"[en-zh] MDBG Chinese Dictionary",
          L"[en / zh] YellowBridge Chinese - English Dictionary"},
         {L"[he] Morfix he-en", L"[ar] lisaan masry", L"[ar] Almaany ar-en \"term\"",
          L"[zh] Forvo pronunciations \"term\""},
         nullptr},
        {L"ar-EG",
         {L"[ar] lisaan masry", L"[ar] Almaany ar-en \"term\"", L"[ar] Wikipedia", L"[ar] glosbe.com\"term\""},
         {L"[en-he] Milog English-Hebrew", L"[he] Morfix he-en"},
         L"*arabic"},
        {L"ro", {L"[ro] Wikipedia"}, {L"[ar] lisaan masry", L"[en-he] Milog English-Hebrew"}, L"*romanian"},
        {L"he", {L"[he] Morfix he-en", L"[he] Forvo pronunciations \"term\""}, {L"[ar] lisaan masry"}, L"*hebrew"},
        {L"zh-Hans",
         {L"[zh] Forvo pronunciations \"term\"", L"[en / zh] YellowBridge Chinese - English Dictionary",
          L"[zh] glosbe.com\"term\""},
         {L"[en-he] Milog English-Hebrew"},
         L"*chinese"},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "language " << wxString(c.sLanguage));
        // The table is held in a local for the whole round, because pMore points into it.
        const std::vector<tsCommandDesc> a = Table(L"term", c.sLanguage);
        const tsCommandDesc* pMore = tMoreSearches(a);
        ASSERT_NE(pMore, nullptr);
        for (const wchar_t* s : c.asShown)
            EXPECT_NE(tFind(pMore->m_aChildren, s), nullptr) << wxString(s);
        for (const wchar_t* s : c.asHidden)
            EXPECT_EQ(tFind(pMore->m_aChildren, s), nullptr) << wxString(s);
        size_t nStarred = 0;
        // An ASSERT inside this lambda leaves only the lambda, not the test, so the walk goes on
        // to the next record after a failure.
        tWalk(pMore->m_aChildren, [&](const tsCommandDesc& d) {
            if (!d.m_sTitle.empty() && d.m_sTitle[0] == L'*')
            {
                ++nStarred;
                ASSERT_NE(c.sStarred, nullptr) << wxString(d.m_sTitle);
                // Only the start is compared, since a starred title can be a language alone,
                // "*arabic", or a pair, "*arabic-english".
                EXPECT_EQ(d.m_sTitle.rfind(c.sStarred, 0), 0u) << wxString(d.m_sTitle);
            }
        });
        // Without this check a table with no star at all would pass, because the walk above only
        // judges the stars it meets.
        if (c.sStarred)
        {
            EXPECT_GE(nStarred, 1u);
        }
    }
    // Without a language Google Translate guesses the source.
    const std::vector<tsCommandDesc> aNone = Table(L"term", L"");
    const tsCommandDesc* pGoogle = tFind(aNone, L"Google Translate: \"term\"");
    ASSERT_NE(pGoogle, nullptr);
    // sl=auto stands where the language code would be, and tl stays empty. With "en" the same row
    // reads sl=en, as the pop-up test for a group shows.
    EXPECT_EQ(pGoogle->m_asArgs[0], L"https://translate.google.com/?sl=auto&tl=&text=term&op=translate");
    // English: the dictionary row's path starts with the code twice.
    const std::vector<tsCommandDesc> aEnglish = Table(L"term", L"en-GB");
    const tsCommandDesc* pGlosbe = tFind(aEnglish, L"[en] glosbe.com\"term\"");
    ASSERT_NE(pGlosbe, nullptr);
    EXPECT_EQ(pGlosbe->m_asArgs[0], L"https://glosbe.com/en/en/term");
}

TEST_F(TextCommands, TheLanguagePairGroupsPairEverySourceWithEveryTarget)
{
    // With "ar" the two Reverso groups are nested, one child per source language with its targets
    // below, while MagicSearch is a flat list of pairs with English. The counts pin the language
    // lists, so adding a language means changing them here.
    const std::vector<tsCommandDesc> a = Table(L"term", L"ar");
    const tsCommandDesc* pMore = tMoreSearches(a);
    const tsCommandDesc* pContext = tFind(pMore->m_aChildren, L"ReversoContext search");
    const tsCommandDesc* pDictionary = tFind(pMore->m_aChildren, L"ReversoDictionary search");
    const tsCommandDesc* pMagic = tFind(pMore->m_aChildren, L"MagicSearch");
    ASSERT_TRUE(pContext && pDictionary && pMagic);
    ASSERT_EQ(pContext->m_aChildren.size(), 15u);
    ASSERT_EQ(pDictionary->m_aChildren.size(), 16u);
    EXPECT_EQ(pMagic->m_aChildren.size(), 93u);
    EXPECT_EQ(pContext->m_aChildren[0].m_sTitle, L"*arabic");
    ASSERT_EQ(pContext->m_aChildren[0].m_aChildren.size(), 9u);
    // The pair of a language with itself is kept: the first of the nine targets under "*arabic" is
    // Arabic again.
    const tsCommandDesc& self = pContext->m_aChildren[0].m_aChildren[0];
    EXPECT_EQ(self.m_sTitle, L"arabic-arabic");
    EXPECT_EQ(self.m_asArgs[0], L"https://context.reverso.net/translation/arabic-arabic/term");
    // The starred language keeps its place in the list and is not moved to the front: here it is
    // second, and in MagicSearch it is at index 3, behind "afrikaans-english".
    EXPECT_EQ(pDictionary->m_aChildren[1].m_sTitle, L"*arabic");
    EXPECT_EQ(pDictionary->m_aChildren[0].m_aChildren.size(), 5u);
    EXPECT_EQ(pMagic->m_aChildren[0].m_sTitle, L"afrikaans-english");
    EXPECT_EQ(pMagic->m_aChildren[3].m_sTitle, L"*arabic-english");
    EXPECT_EQ(pMagic->m_aChildren[92].m_asArgs[0], L"https://www.magicsearch.org/yiddish-english/term/single");
    EXPECT_EQ(g_TextCommandLanguageCodes.size(), 93u);
    EXPECT_EQ(g_TextCommandLanguageCodes.at(L"yiddish"), L"yi");
    // A language without a code is still in the map, with an empty string, so at() finds it and
    // callers must allow for an empty code.
    EXPECT_EQ(g_TextCommandLanguageCodes.at(L"welsh"), L"");
}

TEST_F(TextCommands, EveryAddressCarriesTheTermEncodedOnceAndNoPlaceholder)
{
    // The term has a space, characters with a meaning in a URL, and the text of a placeholder.
    // Encoded, the space becomes +, & becomes %26, / becomes %2F, $ becomes %24 and ? becomes %3F.
    const std::wstring sTerm = L"a b&c/$codes?";
    const std::wstring sEncoded = L"a+b%26c%2F%24codes%3F";
    for (const wchar_t* sLanguage : {L"", L"en", L"he", L"ar", L"zh", L"ro"})
    {
        SCOPED_TRACE(testing::Message() << "language " << wxString(sLanguage));
        size_t nSites = 0;
        // The table is a temporary here. It lives until the end of the full expression, so until
        // tWalk has returned, and nothing keeps a pointer into it.
        tWalk(Table(sTerm, sLanguage), [&](const tsCommandDesc& d) {
            // Groups, separators and rows that call other methods have no address to check.
            if (d.m_sMethod != "generic_website")
                return;
            ++nSites;
            ASSERT_EQ(d.m_asArgs.size(), 1u);
            const std::wstring& sURL = d.m_asArgs[0];
            EXPECT_TRUE(sURL.rfind(L"https://", 0) == 0 || sURL.rfind(L"http://", 0) == 0) << wxString(sURL);
            // A dollar sign could come from a placeholder that was not filled or from a term that
            // was not encoded; the address may hold neither.
            EXPECT_EQ(sURL.find(L'$'), std::wstring::npos) << wxString(sURL);
            EXPECT_EQ(sURL.find(sTerm), std::wstring::npos) << wxString(sURL);
            const size_t nAt = sURL.find(sEncoded);
            ASSERT_NE(nAt, std::wstring::npos) << wxString(sURL);
            // The second search starts one character after the first match, so the term may appear
            // once and no more.
            EXPECT_EQ(sURL.find(sEncoded, nAt + 1), std::wstring::npos) << wxString(sURL);
            // %25 is an encoded percent sign. It would show up if the encoded term went through
            // the encoder again, as %26 would then become %2526.
            EXPECT_EQ(sURL.find(L"%25"), std::wstring::npos) << "encoded twice: " << wxString(sURL);
        });
        // The checks run only for rows that are found, so a floor on their number keeps an empty
        // table from passing.
        EXPECT_GT(nSites, 300u);
    }
}

TEST_F(TextCommands, APlaceholderTemplateIsFilledInOnePassAndOnlyWebAddressesAreKept)
{
    // In the first case src is de, target en, codes de and codet fr. In the second the term itself
    // looks like placeholders and comes out encoded, not replaced. "$terms" is not read as "$term"
    // with an s after it and stays as it is, like "$unknown". The last three do not give a web
    // address, so the result is empty.
    struct
    {
        const wchar_t* sTemplate;
        const wchar_t* sTerm;
        const wchar_t* sURL;
    } aCases[] = {
        {L"https://h/$src-$target/$term?c=$codes&t=$codet", L"x", L"https://h/de-en/x?c=de&t=fr"},
        {L"https://h/$term", L"$codes$src", L"https://h/%24codes%24src"},
        {L"https://h/$terms/$unknown", L"x", L"https://h/$terms/$unknown"},
        {L"http://h/$term/", L"\u00e9 \U0001F600", L"http://h/%C3%A9+%F0%9F%98%80/"},
        {L"$term", L"https://evil.example/", L""},
        {L"javascript:$term", L"x", L""},
        {L"file:///$term", L"x", L""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tFillWebsiteTemplate(c.sTemplate, c.sTerm, L"de", L"en", L"de", L"fr"), c.sURL)
            << wxString(c.sTemplate);
    // With an ftp address tAddWebsiteCommand leaves the group as it was, so no dead row appears.
    // The http(s) template right after it adds exactly one child.
    tsCommandDesc group;
    tAddWebsiteCommand(nullptr, group, L"bad", L"x", L"ftp://h/$term", L"", L"", L"", L"");
    EXPECT_TRUE(group.m_aChildren.empty());
    tAddWebsiteCommand(nullptr, group, L"good", L"x", L"https://h/$term", L"", L"", L"", L"");
    ASSERT_EQ(group.m_aChildren.size(), 1u);
    EXPECT_EQ(group.m_aChildren[0].m_sMethod, "generic_website");
    // A language tag that is no plain code names no host.
    const std::vector<tsCommandDesc> a = Table(L"x", L"a.evil/b");
    const tsCommandDesc* pMore = tMoreSearches(a);
    tWalk(pMore->m_aChildren, [](const tsCommandDesc& d) {
        // Groups have no arguments and are passed over.
        if (!d.m_asArgs.empty())
        {
            const std::wstring& sURL = d.m_asArgs[0];
            const size_t nHost = sURL.find(L"://") + 3;
            EXPECT_EQ(sURL.substr(nHost, sURL.find(L'/', nHost) - nHost).find(L"evil"), std::wstring::npos)
                << wxString(sURL);
            EXPECT_EQ(sURL.find(L"evil/"), std::wstring::npos) << wxString(sURL);
        }
    });
}

// AI query groups ---------------------------------------------------------

TEST_F(TextCommands, WithoutServersAndPromptsTheAIPartIsThirtyNineGroupsOfOpenAI)
{
    tsCommandDesc root;
    tAddAIQueryGroups(root, L"word", {}, {});
    // Each of the 13 OpenAI variants adds three groups in a fixed order: plain queries, the same
    // queries with XML asked for, and custom prompts. That makes 39, and the later tests count
    // from these positions.
    ASSERT_EQ(root.m_aChildren.size(), 39u);
    EXPECT_EQ(root.m_aChildren[0].m_sTitle, L"OpenAI GPT-5.4 Query");
    EXPECT_EQ(root.m_aChildren[1].m_sTitle, L"OpenAI GPT-5.4 Query (Return XML)");
    EXPECT_EQ(root.m_aChildren[2].m_sTitle, L"OpenAI GPT-5.4 Custom User Prompts");
    EXPECT_EQ(root.m_aChildren[38].m_sTitle, L"OpenAI o3-mini Custom User Prompts");
    // Every third group is for custom prompts and is empty because none were given. The other two
    // kinds hold the 22 built-in queries each.
    for (size_t i = 0; i < 39; ++i)
        EXPECT_EQ(root.m_aChildren[i].m_aChildren.size(), i % 3 == 2 ? 0u : 22u) << i;
    std::string sBase, sURL;
    tOpenAIServerURLs(sBase, sURL);
    const tsCommandDesc& first = root.m_aChildren[0].m_aChildren[0];
    EXPECT_EQ(first.m_sTitle, L"OpenAI GPT-5.4 query: Explain");
    EXPECT_EQ(first.m_sMethod, "DoQuery.OpenAI");
    EXPECT_EQ(first.m_pInterface, tcInterfaceRegistry::FindNamedInterface("OpenAI"));
    // The order of the arguments is the contract with the DoQuery methods: term, prompt, prompt
    // name, return format, model or server, query URL, base URL, API name. The prompt still
    // contains $term$; filling it in is left to the receiver.
    EXPECT_EQ(first.m_asArgs, (std::vector<std::wstring>{L"word", L"Explain: $term$", L"Explain", L"", L"gpt-5.4",
                                                          tFromUTF8(sURL), tFromUTF8(sBase), L"OpenAI"}));
    // The host comes from the endpoint setting of the AI client.
    EXPECT_EQ(sURL.find("https://"), 0u);
    // "/v1/engines/" has 12 characters, hence the 12. The next check also shows that the base URL
    // ends with a slash.
    EXPECT_EQ(sURL.substr(sURL.size() - 12), "/v1/engines/");
    EXPECT_EQ(sBase + "v1/engines/", sURL);
    const tsCommandDesc& xml = root.m_aChildren[1].m_aChildren[21];
    EXPECT_EQ(xml.m_asArgs[2], L"Sample definitions");
    EXPECT_EQ(xml.m_asArgs[3], L"XML");
    // A variant that is no model title is its own API, with the server name
    // as the model argument.
    const tsCommandDesc& gpt4 = root.m_aChildren[6 * 3].m_aChildren[13];
    EXPECT_EQ(root.m_aChildren[6 * 3].m_sTitle, L"OpenAI GPT4 Query");
    EXPECT_EQ(gpt4.m_sMethod, "DoQuery.GPT4");
    EXPECT_EQ(gpt4.m_sTitle, L"OpenAI GPT4 query: List `proverbs for");
    EXPECT_EQ(gpt4.m_asArgs[4], L"OpenAI");
    EXPECT_EQ(gpt4.m_asArgs[7], L"GPT4");
}

TEST_F(TextCommands, ServerLinesGiveKindsByExactPortAndTheirAddresses)
{
    const std::vector<std::string> asLines = {
        "# local servers", "", "API=LiteLLM", "10.0.0.1:4000", "API=LiteLLM", "10.0.0.2:1234", "API=LiteLLM",
        "10.0.0.3:12349", "10.0.0.4:11434", "10.0.0.4:11434", "10.0.0.5:114345", "OpenAI", "API=ollama"};
    const tsAIServers servers = tParseAIServers(asLines);
    // The provider's own OpenAI entry comes first, then the server lines in their order. A
    // repeated line stays repeated here, while the map holds one entry for it.
    EXPECT_EQ(servers.asNames,
              (std::vector<std::wstring>{L"OpenAI", L"10.0.0.1:4000", L"10.0.0.2:1234", L"10.0.0.3:12349",
                                         L"10.0.0.4:11434", L"10.0.0.4:11434", L"10.0.0.5:114345", L"OpenAI"}));
    struct
    {
        const char* sName;
        const char* sAPI;
        const char* sURL;
    } aExpected[] = {
        {"", "LiteLLM", "http:///chat/completions"},
        {"10.0.0.1:4000", "LiteLLM", "http://10.0.0.1:4000/chat/completions"},
        {"10.0.0.2:1234", "LiteLLM", "http://10.0.0.2:1234/chat/completions"},
        {"10.0.0.4:11434", "ollama", "http://10.0.0.4:11434/api/generate"},
    };
    for (const auto& e : aExpected)
    {
        SCOPED_TRACE(e.sName);
        ASSERT_EQ(servers.mapServers.count(e.sName), 1u);
        EXPECT_EQ(servers.mapServers.at(e.sName).sAPI, e.sAPI);
        EXPECT_EQ(servers.mapServers.at(e.sName).sURL, e.sURL);
    }
    EXPECT_EQ(servers.mapServers.at("10.0.0.1:4000").sBaseURL, "http://10.0.0.1:4000/");
    // Neither 12349 nor 114345 is a known port.
    EXPECT_EQ(servers.mapServers.count("10.0.0.3:12349"), 0u);
    EXPECT_EQ(servers.mapServers.count("10.0.0.5:114345"), 0u);
    // A server line named OpenAI cannot change the provider's entry.
    EXPECT_EQ(servers.mapServers.at("OpenAI").sAPI, "");
    EXPECT_EQ(servers.mapServers.at("OpenAI").sURL.find("https://"), 0u);

    // The port must match as a whole and as text: "11434x", "12349" and "01234" give no kind, and
    // without a colon there is no port. A path after it does no harm, as in "h:1234/v1", and the
    // colons inside a bracketed IPv6 address are not taken for the port's.
    struct
    {
        const char* sKind;
        const char* sLine;
    } aPorts[] = {{"LMStudio", "h:1234"},        {"ollama", "h:11434"},   {"", "h:12349"},
                  {"", "h:11434x"},              {"LMStudio", "h:1234/v1"}, {"", "h1234"},
                  {"ollama", "[::1]:11434"},     {"", "h:01234"}};
    for (const auto& p : aPorts)
        EXPECT_EQ(tAIServerKindByPort(p.sLine), p.sKind) << p.sLine;
}

TEST_F(TextCommands, ServerGroupsCallTheirKindWithExactArguments)
{
    tsCommandDesc root;
    // A prompt line is name, prompt and return format, parted by tabs. Port 1234 decides the kind
    // of its group although an API=LiteLLM line follows: the group below calls DoQuery.LMStudio,
    // and the parsed map in the test above still says LiteLLM for such a server.
    tAddAIQueryGroups(root, L"t", {"h:4000", "API=LiteLLM", "h:1234", "API=LiteLLM", "h:12349", "h:11434"},
                      {L"Summary\tSum up $term$\tXML"});
    // Four servers follow the 39 OpenAI groups, with three groups each, so 51 in all. The API=
    // lines do not count as servers.
    ASSERT_EQ(root.m_aChildren.size(), 39u + 4 * 3);
    struct
    {
        const wchar_t* sTitle;
        const char* sMethod;
        std::vector<std::wstring> asArgs;
    } aGroups[] = {
        {L"h:4000 LiteLLM Custom User Prompts", "DoQuery.LiteLLM",
         {L"t", L"Sum up $term$", L"Summary", L"XML", L"h:4000", L"http://h:4000/chat/completions", L"http://h:4000/",
          L"LiteLLM"}},
        {L"h:1234 LMStudio Custom User Prompts", "DoQuery.LMStudio",
         {L"t", L"Sum up $term$", L"Summary", L"XML", L"h:1234", L"http://h:1234/chat/completions", L"http://h:1234/",
          L"LMStudio"}},
        // Not a known port and no API line: an empty kind.
        {L"h:12349  Custom User Prompts", "DoQuery.",
         {L"t", L"Sum up $term$", L"Summary", L"XML", L"h:12349", L"", L"", L""}},
        {L"h:11434 ollama Custom User Prompts", "DoQuery.ollama",
         {L"t", L"Sum up $term$", L"Summary", L"XML", L"h:11434", L"http://h:11434/api/generate", L"http://h:11434/",
          L"ollama"}},
    };
    for (size_t i = 0; i < std::size(aGroups); ++i)
    {
        // Skips the 39 OpenAI groups, then three for each earlier server; + 2 picks the custom
        // group. For h:1234, with i = 1, that is index 44.
        const tsCommandDesc& group = root.m_aChildren[39 + i * 3 + 2];
        SCOPED_TRACE(wxString(aGroups[i].sTitle));
        EXPECT_EQ(group.m_sTitle, aGroups[i].sTitle);
        ASSERT_EQ(group.m_aChildren.size(), 1u);
        EXPECT_EQ(group.m_aChildren[0].m_sTitle, L"Custom query: [return XML] Summary");
        EXPECT_EQ(group.m_aChildren[0].m_sMethod, aGroups[i].sMethod);
        EXPECT_EQ(group.m_aChildren[0].m_asArgs, aGroups[i].asArgs);
    }
    EXPECT_EQ(root.m_aChildren[39].m_sTitle, L"h:4000 LiteLLM Query");
    EXPECT_EQ(root.m_aChildren[40].m_aChildren[0].m_asArgs[3], L"XML");
}

TEST_F(TextCommands, CustomPromptLinesNeedANameAndAPrompt)
{
    tsCommandDesc root;
    // Of the six lines three are kept. The one with #, the blank one and the one without a tab
    // give no entry; a format column that is there but empty does no harm.
    tAddAIQueryGroups(root, L"t", {},
                      {L"#Name\tPrompt", L"", L"OnlyName", L"Plain\tSay $term$", L"Formatted\tList $term$\tJSON",
                       L"Empty format\tX\t"});
    const tsCommandDesc& custom = root.m_aChildren[2];
    ASSERT_EQ(custom.m_aChildren.size(), 3u);
    EXPECT_EQ(custom.m_aChildren[0].m_sTitle, L"Custom query: Plain");
    EXPECT_EQ(custom.m_aChildren[0].m_asArgs[3], L"");
    EXPECT_EQ(custom.m_aChildren[1].m_sTitle, L"Custom query: [return JSON] Formatted");
    EXPECT_EQ(custom.m_aChildren[1].m_asArgs[1], L"List $term$");
    EXPECT_EQ(custom.m_aChildren[1].m_asArgs[3], L"JSON");
    EXPECT_EQ(custom.m_aChildren[2].m_asArgs[2], L"Empty format");
}

TEST_F(TextCommands, TheTableReadsTheAISettingsAnew)
{
    // Counts one custom group per OpenAI variant or server. The groups stand at the top level of
    // the table, so no walk is needed.
    auto Groups = [] {
        size_t n = 0;
        for (const tsCommandDesc& d : Table(L"x", L""))
            n += d.m_sTitle.find(L" Custom User Prompts") != std::wstring::npos;
        return n;
    };
    EXPECT_EQ(Groups(), 13u);
    // The lines end in CR LF and the last one has no line end. The comment is skipped, so two
    // servers raise the count from 13 to 15 without anything being reloaded in between.
    SetAI(L"#comment\r\nh:11434\r\nh:1234", L"A\tB");
    EXPECT_EQ(Groups(), 15u);
    const std::vector<tsCommandDesc> a = Table(L"x", L"");
    const tsCommandDesc* pCustom = tFind(a, L"h:1234 LMStudio Custom User Prompts");
    ASSERT_NE(pCustom, nullptr);
    ASSERT_EQ(pCustom->m_aChildren.size(), 1u);
    EXPECT_EQ(pCustom->m_aChildren[0].m_sTitle, L"Custom query: A");
}

// Term candidates ---------------------------------------------------------

namespace
{
// A node type with ten plain text attributes and one each of four special kinds. The nodes from
// NewNode are not put into a tree by these tests, and each test deletes its own.
class TermCandidates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tcDTD& dtd = *m_Fixture.doc.GetDTD();
        m_pType = qtest::AddType(dtd, L"Terms", 900, NODE_NODE);
        for (int i = 0; i < 10; ++i)
            m_apPlain.push_back(qtest::AddAttr(m_pType, 910 + i, ATTR_CDATA, (L"t" + std::to_wstring(i)).c_str()));
        m_pNumber = qtest::AddAttr(m_pType, 930, ATTR_CDATA, L"n", ATTRDEF_AUTONUMBER);
        m_pImage = qtest::AddAttr(m_pType, 931, ATTR_CDATA, L"img", ATTRDEF_IMAGEFILE);
        m_pScript = qtest::AddAttr(m_pType, 932, ATTR_LUASCRIPT, L"lua");
        m_pFixed = qtest::AddAttr(m_pType, 933, ATTR_CDATA, L"f", ATTRDEF_HYPERLINK);
    }
    tcNode* NewNode() { return m_Fixture.doc.AllocateElement(m_pType, true, true); }

    qtest::tcExportFixture m_Fixture;
    tcElement* m_pType = nullptr;
    std::vector<tcAttribute*> m_apPlain;
    tcAttribute *m_pNumber = nullptr, *m_pImage = nullptr, *m_pScript = nullptr, *m_pFixed = nullptr;
};
}  // namespace

TEST_F(TermCandidates, TenTextsOfferTheFirstEightInAttributeOrder)
{
    tcNode* p = NewNode();
    for (int i = 0; i < 10; ++i)
        p->SetAttributeS(m_apPlain[i], (L"v" + std::to_wstring(i)).c_str());
    std::vector<std::wstring> asTerms{L"earlier"}, asLanguages{L"xx"};
    tGetNodeTermCandidates(p, asTerms, asLanguages);
    // One term was there before and eight are added, so the limit counts what a call adds, not the
    // length of the list. The languages grow in step, one for each term.
    ASSERT_EQ(asTerms.size(), 9u);
    ASSERT_EQ(asLanguages.size(), 9u);
    EXPECT_EQ(asTerms[1], L"v0");
    EXPECT_EQ(asTerms[8], L"v7");
    EXPECT_EQ(asLanguages[1], tGetInheritedXMLLang(p));
    // A second call offers eight again, none repeated.
    tGetNodeTermCandidates(p, asTerms, asLanguages);
    // The eight terms already in the list do not use up the limit. The second call passes over v0
    // to v7 and adds v8 and v9, which makes 9 + 2 = 11.
    EXPECT_EQ(asTerms.size(), 11u);
    EXPECT_EQ(asTerms[10], L"v9");
    delete p;
}

TEST_F(TermCandidates, RepeatsEmptiesAndNonTermKindsOfferNothing)
{
    // Terms are compared with case, so "Bank" and "bank" are two, and a text already in the
    // caller's list is not added again. Auto-numbers, image files and scripts are left out, but
    // the hyperlink attribute is offered.
    tcNode* p = NewNode();
    p->SetAttributeS(m_apPlain[0], L"Bank");
    p->SetAttributeS(m_apPlain[1], L"Bank");
    p->SetAttributeS(m_apPlain[2], L"bank");
    p->SetAttributeS(m_apPlain[4], L"already");
    p->SetAttributeS(m_pNumber, L"number");
    p->SetAttributeS(m_pImage, L"picture.png");
    p->SetAttributeS(m_pScript, L"return 1");
    p->SetAttributeS(m_pFixed, L"fixed");
    std::vector<std::wstring> asTerms{L"already"}, asLanguages{L""};
    tGetNodeTermCandidates(p, asTerms, asLanguages);
    EXPECT_EQ(asTerms, (std::vector<std::wstring>{L"already", L"Bank", L"bank", L"fixed"}));
    EXPECT_EQ(asLanguages.size(), asTerms.size());
    std::vector<std::wstring> asNone, asNoLanguages;
    // A null node is allowed and leaves both lists as they were.
    tGetNodeTermCandidates(nullptr, asNone, asNoLanguages);
    EXPECT_TRUE(asNone.empty());
    delete p;
}

// Menus ---------------------------------------------------------------------

TEST_F(TextCommands, TheSubmenuLabelIsCutAndCarriesTheLanguage)
{
    const std::wstring s40(40, L'w');
    const std::wstring sLabel = tTextCommandSubmenuLabel(s40, L"en-GB");
    // The fixed text up to and including the opening quote has 34 characters and the whole is cut
    // at 61, so 61 - 34 = 27 letters of the term remain. The cut also takes the closing quote; the
    // language is added after it.
    EXPECT_EQ(sLabel, L"Search / AI / Text Commands for: \"" + s40.substr(0, 61 - 34) + L"... [en-GB]");
    EXPECT_EQ(tTextCommandSubmenuLabel(L"bank", L""), L"Search / AI / Text Commands for: \"bank\"");
    EXPECT_EQ(tCreateTextCommandSubmenu(nullptr, L"bank", L"", {}, nullptr), nullptr);
    // The pop-up has the generated table plus a separator and Cancel, so Copy is third from the
    // end. The tests that press Up count on this order.
    const std::vector<tsCommandDesc> a = tTextCommandPopupRecords(L"bank", L"");
    ASSERT_GE(a.size(), 3u);
    EXPECT_TRUE(a[a.size() - 2].m_sTitle.empty() && a[a.size() - 2].m_sMethod.empty());
    EXPECT_EQ(a.back().m_sTitle, L"Cancel");
    EXPECT_EQ(a.back().m_sMethod, "nil");
    EXPECT_EQ(a.back().m_pInterface, nullptr);
    EXPECT_EQ(a[a.size() - 3].m_sTitle, L"Copy to clipboard");
}

// The entry's text in the menu shows each "&" as typed, none as a mnemonic.
TEST_F(TextCommands, TheSubmenuShowsAnAmpersandOfTheTextAsTyped)
{
    wxMenu menu;
    const std::vector<tsCommandDesc> aRecords = tTextCommandPopupRecords(L"R&D && more", L"");
    ASSERT_NE(tCreateTextCommandSubmenu(&menu, L"R&D && more", L"", aRecords, nullptr), nullptr);
    // GetItemLabelText removes mnemonic marks and turns "&&" into "&". The text comes back as
    // typed only if each ampersand was doubled in the stored label.
    EXPECT_EQ(menu.FindItemByPosition(0)->GetItemLabelText(), L"Search / AI / Text Commands for: \"R&D && more\"");
}

namespace
{
// A wxWidgets event filter sees events before their handlers do, which reveals the opening menu
// without a binding on any window. Event_Skip lets the normal handling go on.
class tcMenuOpenFilter : public wxEventFilter
{
public:
    int FilterEvent(wxEvent& e) override
    {
        if (e.GetEventType() == wxEVT_MENU_OPEN)
            m_bOpened = true;
        return Event_Skip;
    }
    bool m_bOpened = false;
};

// One step of input into an open pop-up menu: a screenshot of what is shown
// (when asked for), then the keys.
struct tsMenuStep
{
    std::vector<int> anKeys;
    const char* sShot = nullptr;
};

// Runs the steps once the next pop-up menu is up, each half a second after
// the one before, so that the menu's own loop draws it meanwhile.
void tRunMenuSteps(std::vector<tsMenuStep> aSteps)
{
    // This function returns before a menu is open, so the filter and the progress are shared
    // pointers that the timer's lambda keeps alive.
    auto pFilter = std::make_shared<tcMenuOpenFilter>();
    wxEvtHandler::AddFilter(pFilter.get());
    // If no menu has opened within 20 seconds, the steps run all the same, so that the timer and
    // the filter are still removed at the end.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto pLast = std::make_shared<std::chrono::steady_clock::time_point>();
    auto pNext = std::make_shared<size_t>(0);
    wxTimer* pTimer = new wxTimer;
    pTimer->Bind(wxEVT_TIMER, [pTimer, pFilter, aSteps, tEnd, pLast, pNext](wxTimerEvent&) {
        const auto tNow = std::chrono::steady_clock::now();
        if (!pFilter->m_bOpened && tNow < tEnd)
            return;
        // A default time point means that waiting has not begun. The first tick with an open menu
        // only sets the clock, so the first step comes about 500 ms after the opening and the
        // second about 500 ms after that.
        if (*pLast == std::chrono::steady_clock::time_point())
            *pLast = tNow;
        if (tNow - *pLast < std::chrono::milliseconds(500))
            return;
        *pLast = tNow;
        const tsMenuStep& step = aSteps[(*pNext)++];
        if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
            if (step.sShot)
                qtest::SaveScreenshot((std::string(sDir) + "/" + step.sShot).c_str());
        wxUIActionSimulator sim;
        for (int nKey : step.anKeys)
        {
            sim.Char(nKey);
            wxMilliSleep(80);
        }
        if (*pNext < aSteps.size())
            return;
        pTimer->Stop();
        // wxWidgets holds only a plain pointer to the filter, so it has to be taken out before the
        // lambda with the last shared pointer goes.
        wxEvtHandler::RemoveFilter(pFilter.get());
        // The lambda is running inside this timer's event and belongs to it. Deleting the timer
        // here would destroy the lambda in use, so the event loop does it later.
        wxTheApp->CallAfter([pTimer] { delete pTimer; });
    });
    // The timer has to be started before the call that shows the menu, because that call blocks
    // and the timer fires from within the menu's loop.
    pTimer->Start(20);
}

void tPressKeysWhenOpen(std::vector<int> anKeys, const char* sShot = nullptr)
{
    tRunMenuSteps({{std::move(anKeys), sShot}});
}

class TextCommandPopup : public TextCommands
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        TextCommands::SetUp();
        // The recorder takes the place of the clipboard interface, so choosing Copy leaves a call
        // to inspect. The earlier interface, if there is one, is kept for TearDown.
        m_pEarlier = tcInterfaceRegistry::FindNamedInterface("Clipboard");
        tcInterfaceRegistry::RegisterNamedInterface("Clipboard", &m_Clipboard);
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "Text commands", wxPoint(50, 50), wxSize(500, 400));
        m_pFrame->Show();
    }
    void TearDown() override
    {
        // The registry was given the address of a member of this fixture, so the entry has to be
        // replaced or removed before the fixture is destroyed.
        if (m_pEarlier)
            tcInterfaceRegistry::RegisterNamedInterface("Clipboard", m_pEarlier);
        else
            tcInterfaceRegistry::UnregisterNamedInterface("Clipboard");
        // GoogleTest runs TearDown after a skip in SetUp too, and then there is no frame.
        if (m_pFrame)
        {
            // Handlers still pushed on the frame have to come off before it is destroyed. The
            // false leaves them to their owner.
            while (m_pFrame->GetEventHandler() != m_pFrame)
                m_pFrame->PopEventHandler(false);
            m_pFrame->Destroy();
        }
        // A top-level window is not deleted inside Destroy but later from the event loop, which
        // gets its turn here.
        qtest::PumpEvents(30);
        TextCommands::TearDown();
    }
    tcRecordingInterface m_Clipboard;
    tcInterface* m_pEarlier = nullptr;
    wxFrame* m_pFrame = nullptr;
};
}  // namespace

TEST_F(TextCommandPopup, ChoosingCopyRunsItAndLeavesTheHandlerStackAsBefore)
{
    tcDisplayInputLock input;
    ASSERT_TRUE(tWaitFor([&] { return m_pFrame->IsShownOnScreen(); }));
    m_pFrame->Raise();
    qtest::PumpEvents(200);
    wxUIActionSimulator().MouseMove(m_pFrame->ClientToScreen(wxPoint(60, 60)));
    qtest::PumpEvents(100);
    wxEvtHandler* pBefore = m_pFrame->GetEventHandler();
    // From the end: Cancel, then (past the separator) Copy to clipboard.
    tPressKeysWhenOpen({WXK_UP, WXK_UP, WXK_RETURN}, "text-commands-popup.png");
    // Returns only when the menu has closed, which is why the keys are set up first.
    DoGeneralTextCommandMenuHelper(m_pFrame, L"bank holiday", L"");
    EXPECT_EQ(m_pFrame->GetEventHandler(), pBefore);
    qtest::PumpEvents(100);
    ASSERT_EQ(m_Clipboard.m_aCalls.size(), 1u);
    EXPECT_EQ(m_Clipboard.m_aCalls[0].sMethod, "Copy");
    EXPECT_TRUE(m_Clipboard.m_aCalls[0].bVariant);
    ASSERT_EQ(m_Clipboard.m_aCalls[0].aVarArgs.size(), 1u);
    EXPECT_EQ(m_Clipboard.m_aCalls[0].aVarArgs[0].GetText(), L"bank holiday");

    // Without a user, or without a term, nothing is shown and nothing runs.
    DoGeneralTextCommandMenuHelper(m_pFrame, L"", L"");
    tPromptSetNoUserInteraction(true);
    DoGeneralTextCommandMenuHelper(m_pFrame, L"x", L"");
    // The switch is global and has to be turned back for the tests that follow.
    tPromptSetNoUserInteraction(false);
    EXPECT_EQ(m_pFrame->GetEventHandler(), pBefore);
    EXPECT_EQ(m_Clipboard.m_aCalls.size(), 1u);
}

TEST_F(TextCommandPopup, AChoiceOfAnInterfaceWithoutTheMethodLogsTheRefusal)
{
    tcInterface refusing;
    tcInterfaceRegistry::RegisterNamedInterface("Clipboard", &refusing);
    tcDisplayInputLock input;
    ASSERT_TRUE(tWaitFor([&] { return m_pFrame->IsShownOnScreen(); }));
    m_pFrame->Raise();
    qtest::PumpEvents(200);
    wxUIActionSimulator().MouseMove(m_pFrame->ClientToScreen(wxPoint(60, 60)));
    qtest::PumpEvents(100);
    // The capture also covers the pumping after the menu, so that a message from a call made only
    // then is caught as well.
    const std::string sLog = tCaptureLog([&] {
        tPressKeysWhenOpen({WXK_UP, WXK_UP, WXK_RETURN});
        DoGeneralTextCommandMenuHelper(m_pFrame, L"bank", L"");
        qtest::PumpEvents(100);
    });
    EXPECT_NE(sLog.find("Menu command \"Copy\": the interface refused the call"), std::string::npos) << sLog;
    // The refusing interface is a local, so the recorder is registered again before it goes out of
    // scope.
    tcInterfaceRegistry::RegisterNamedInterface("Clipboard", &m_Clipboard);
}

TEST_F(TextCommandPopup, AGroupIsFilledWhenItOpensAndItsRowsRun)
{
    tcRecordingInterface web;
    tcInterface* pEarlierWeb = tcInterfaceRegistry::FindNamedInterface("websearch");
    tcInterfaceRegistry::RegisterNamedInterface("websearch", &web);
    tcDisplayInputLock input;
    ASSERT_TRUE(tWaitFor([&] { return m_pFrame->IsShownOnScreen(); }));
    m_pFrame->Raise();
    qtest::PumpEvents(200);
    wxUIActionSimulator().MouseMove(m_pFrame->ClientToScreen(wxPoint(60, 60)));
    qtest::PumpEvents(100);
    // From the end: Cancel, Copy, Insert, the site group; into it and its
    // first row.
    tRunMenuSteps({{{WXK_UP, WXK_UP, WXK_UP, WXK_UP, WXK_RIGHT}}, {{WXK_RETURN}, "text-commands-group.png"}});
    // The first row of the site group is Google Translate, so the recorded address has sl=en and
    // the term with its space as +.
    DoGeneralTextCommandMenuHelper(m_pFrame, L"bank holiday", L"en");
    qtest::PumpEvents(100);
    // Put back before the assertions: a failing ASSERT leaves the test at once, and the registry
    // would keep the address of the local recorder.
    if (pEarlierWeb)
        tcInterfaceRegistry::RegisterNamedInterface("websearch", pEarlierWeb);
    else
        tcInterfaceRegistry::UnregisterNamedInterface("websearch");
    ASSERT_EQ(web.m_aCalls.size(), 1u);
    EXPECT_EQ(web.m_aCalls[0].sMethod, "generic_website");
    EXPECT_EQ(web.m_aCalls[0].asArgs,
              std::vector<std::wstring>{L"https://translate.google.com/?sl=en&tl=&text=bank+holiday&op=translate"});
}

TEST_F(TextCommandPopup, ATermSubmenuOfAContextMenuIsFilledWhenItOpens)
{
    tcRecordingInterface frame;
    tcInterface* pEarlier = tcInterfaceRegistry::FindNamedInterface("TmpWasFrm");
    tcInterfaceRegistry::RegisterNamedInterface("TmpWasFrm", &frame);
    tcDisplayInputLock input;
    ASSERT_TRUE(tWaitFor([&] { return m_pFrame->IsShownOnScreen(); }));
    m_pFrame->Raise();
    qtest::PumpEvents(200);
    wxUIActionSimulator().MouseMove(m_pFrame->ClientToScreen(wxPoint(60, 60)));
    qtest::PumpEvents(100);
    {
        tcEvtHandlerTest handler;
        m_pFrame->PushEventHandler(&handler);
        wxMenu menu;
        std::vector<tsCommandDesc> aRecords;
        tGenerateTextCommands(aRecords, L"bank", L"en-GB");
        wxMenu* pSub = tCreateTextCommandSubmenu(&menu, L"bank", L"en-GB", aRecords, &handler);
        // Emptying the list before the menu opens shows that the submenu does not need the
        // caller's records later.
        aRecords.clear();
        ASSERT_NE(pSub, nullptr);
        // Nothing but the placeholder until it opens.
        EXPECT_EQ(pSub->GetMenuItemCount(), 1u);
        // Creating the submenu must not already make calls through the handler; the rows are built
        // when it opens.
        EXPECT_TRUE(handler.m_mapInterfaceCalls.empty());
        EXPECT_EQ(menu.FindItemByPosition(0)->GetItemLabelText(),
                  "Search / AI / Text Commands for: \"bank\" [en-GB]");
        // Down selects the menu's only item and Right opens it, which fills it. Return comes as a
        // separate step, half a second later, and runs the first row, Multi-Document Smart Search.
        tRunMenuSteps({{{WXK_DOWN, WXK_RIGHT}}, {{WXK_RETURN}, "text-commands-submenu.png"}});
        m_pFrame->PopupMenu(&menu);
        EXPECT_GT(pSub->GetMenuItemCount(), 50u);
        // The handler is a local of this block, so it has to come off the frame before the block
        // ends, and false keeps the frame from deleting it.
        m_pFrame->PopEventHandler(false);
    }
    qtest::PumpEvents(100);
    if (pEarlier)
        tcInterfaceRegistry::RegisterNamedInterface("TmpWasFrm", pEarlier);
    else
        tcInterfaceRegistry::UnregisterNamedInterface("TmpWasFrm");
    ASSERT_EQ(frame.m_aCalls.size(), 1u);
    EXPECT_EQ(frame.m_aCalls[0].sMethod, "mdm/search");
    EXPECT_EQ(frame.m_aCalls[0].asArgs, std::vector<std::wstring>{L"bank"});
}
