/*
 * Builds the table of commands offered for a piece of text and turns it into menus.
 * tGenerateTextCommands collects the records: searches in the program, web searches, AI queries
 * and a large tree of outside sites whose addresses are filled from templates.
 * tCreateTextCommandSubmenu then makes a menu of such records, adding the rows of each group only
 * when the menu above it opens, while shared ownership keeps the records alive.
 * DoGeneralTextCommandMenuHelper runs the whole path for a pop-up, and tInstallTextCommandSeams
 * hands the functions to the editor's menus. The language table is shared state and has to be
 * filled before the site groups are built.
 */
#include "search/vkTextCommands.h"

#include "search/DlgCharacterHelper.h"
#include "search/vkAIQueryCommands.h"

#include "foundation/vkAssert.h"
#include "foundation/vkCase.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkWebSearch.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttribute.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "services/vkCommandDescMenus.h"
#include "services/vkFrameFace.h"
#include "tree/Edit.h"

#include <wx/control.h>
#include <wx/menu.h>
#include <wx/window.h>

#include <algorithm>
#include <functional>
#include <memory>

// Maps a language name to its short code. Names without a known code are present with an empty
// value, which readers must not take for a match.
std::map<std::wstring, std::wstring> g_TextCommandLanguageCodes;

namespace
{
// The language names of the multi-dictionary search, in its order.
const wchar_t* const kMagicSearchNames =
    L"afrikaans,albanian,ancient_greek,arabic,armenian,azerbaijani,basque,belarusian,bengali,bosnian,bulgarian,"
    L"burmese,cambodian,cantonese,catalan,cebuano,cherokee,chinese,croatian,czech,danish,dutch,english,esperanto,"
    L"estonian,faroese,farsi,filipino,finnish,french,galician,georgian,german,greek,gujarati,hebrew,hindi,"
    L"hungarian,icelandic,indonesian,irish,italian,japanese,javanese,korean,kurdish,kyrgyz,lao,latin,latvian,"
    L"lithuanian,luxembourgish,macedonian,malagasy,malay,malayalam,maltese,maori,marathi,mongolian,nahuatl,nepali,"
    L"norwegian,pakistani,pashto,persian,polish,portuguese,punjabi,romanian,russian,sanskrit,serbian,"
    L"serbo-croatian,slovak,slovene,slovenian,spanish,swahili,swedish,tagalog,tamil,telugu,thai,tibetan,tigrinya,"
    L"turkish,ukrainian,urdu,vietnamese,welsh,western panjabi,yiddish";

// The codes that get the general Glosbe row in tAddMoreSearches, compared whole. "he" is not among
// them because the Hebrew rows bring their own; "ar" is, so an Arabic term gets both rows.
const wchar_t* const kGlosbeCodes[] = {
    L"en",  L"nso", L"af",  L"sq",  L"xno", L"ar",  L"an",  L"hy",  L"ast", L"az",  L"bn",  L"eu",  L"bar",
    L"be",  L"bs",  L"br",  L"bg",  L"my",  L"ca",  L"zh",  L"crh", L"hr",  L"cs",  L"da",  L"nl",  L"eo",
    L"et",  L"fo",  L"fil", L"fi",  L"fr",  L"gl",  L"oun", L"nmn", L"alu", L"kud", L"hnh", L"gnk", L"xeg",
    L"gwj", L"xam", L"huc", L"apq", L"aou", L"aiw", L"aas", L"kbt", L"abg", L"abf", L"abm", L"mij", L"aau",
    L"abq", L"aba", L"abp", L"abi", L"bsa", L"axb", L"ash", L"ab",  L"aob", L"abo"};

// The outside sites of the "MORE SEARCHES" group: display name and host.
// The hosts are the program's choice; one table so that they are changed in
// one place.
enum teSite
{
    // The values are indexes into g_aSites, so a site has to be added, moved or removed at the
    // same place in both lists. Nothing checks that they agree.
    SITE_GOOGLE_TRANSLATE,
    SITE_BING_TRANSLATE,
    SITE_EUROTERMBANK,
    SITE_REVERSO_CONTEXT,
    SITE_REVERSO_DICTIONARY,
    SITE_BILINGUAL,
    SITE_HEBREW_ENGLISH,
    SITE_GLOSBE,
    SITE_FORVO,
    SITE_YOUGLISH,
    SITE_PEALIM,
    SITE_MILOG,
    SITE_MDBG,
    SITE_CCCANTO,
    SITE_CHINESE_ENGLISH,
    SITE_TERMONLINE,
    SITE_ALMAANY,
    SITE_SENSAGENT,
    SITE_MULTILINGUAL,
    SITE_LISAAN_MASRY,
    SITE_IRISH_TERMS,
    SITE_ENGLISH_IRISH,
    SITE_IRISH_DICTIONARIES,
    SITE_WIKIPEDIA_EN,
    SITE_WIKIPEDIA_DOMAIN,
    SITE_ENGLISH_DICTIONARY,
    SITE_BILINGUAL_EN,
    SITE_AFRICAN,
    SITE_MAGICSEARCH,
};
struct tsSite
{
    const wchar_t* sName;
    const wchar_t* sHost;
};
const tsSite g_aSites[] = {
    {L"Google Translate", L"translate.google.com"},
    {L"Bing Translate", L"www.bing.com"},
    {L"EuroTermBank", L"www.eurotermbank.com"},
    {L"Reverso Context", L"context.reverso.net"},
    {L"Reverso Dictionary", L"dictionary.reverso.net"},
    {L"bab.la", L"www.babla.co.il"},
    {L"Morfix", L"www.morfix.co.il"},
    {L"Glosbe", L"glosbe.com"},
    {L"Forvo", L"forvo.com"},
    {L"YouGlish", L"youglish.com"},
    {L"Pealim", L"www.pealim.com"},
    {L"Milog", L"milog.co.il"},
    {L"MDBG", L"www.mdbg.net"},
    {L"CC-Canto", L"cantonese.org"},
    {L"YellowBridge", L"www.yellowbridge.com"},
    {L"TermOnline", L"www.termonline.cn"},
    {L"Almaany", L"www.almaany.com"},
    {L"Sensagent", L"dictionary.sensagent.com"},
    {L"Dicts.info", L"www.dicts.info"},
    {L"Lisaan Masry", L"www.lisaanmasry.org"},
    {L"Tearma", L"www.tearma.ie"},
    {L"Focloir", L"www.focloir.ie"},
    {L"Teanglann", L"www.teanglann.ie"},
    {L"Wikipedia", L"en.wikipedia.org"},
    {L"Wikipedia", L"wikipedia.org"},
    {L"Dictionary.com", L"www.dictionary.com"},
    {L"bab.la", L"en.bab.la"},
    {L"kasahorow", L"kasahorow.org"},
    {L"MagicSearch", L"www.magicsearch.org"},
};
// The placeholders' values of one address, each already percent-encoded: a
// term's table fills over a thousand addresses with the same few values.
struct tsEncodedValues
{
    // The source and target are language names as the site spells them in its path, while the last
    // two members hold short codes. A member left empty still replaces its placeholder, with
    // nothing.
    std::wstring sSrc;
    std::wstring sTarget;
    std::wstring sTerm;
    std::wstring sCodes;
    std::wstring sCodet;
};

// Only small letters belong to a placeholder's name, so any other character ends it:
// "$src-$target/$term" splits at the hyphen and the slash without further marks.
bool tIsPlaceholderChar(wchar_t c) { return (c >= L'a' && c <= L'z'); }

// One pass over the template: inserted values are never searched again.
std::wstring tFillEncoded(const std::wstring& sTemplate, const tsEncodedValues& v)
{
    // The names here are what a template may use after "$". The table holds pointers, so no value
    // is copied until it is inserted.
    const std::pair<const wchar_t*, const std::wstring*> aValues[] = {
        {L"src", &v.sSrc}, {L"target", &v.sTarget}, {L"term", &v.sTerm}, {L"codes", &v.sCodes}, {L"codet", &v.sCodet}};
    std::wstring sURL;
    sURL.reserve(sTemplate.size() + v.sTerm.size());
    for (size_t i = 0; i < sTemplate.size();)
    {
        if (sTemplate[i] == L'$')
        {
            size_t n = i + 1;
            while (n < sTemplate.size() && tIsPlaceholderChar(sTemplate[n]))
                ++n;
            const std::wstring* pValue = nullptr;
            // The whole run of letters has to equal a name: "$term/en" finds "term", but "$terms"
            // finds nothing, although it starts with a known name.
            for (const auto& value : aValues)
                if (sTemplate.compare(i + 1, n - i - 1, value.first) == 0)
                    pValue = value.second;
            if (pValue)
            {
                sURL += *pValue;
                i = n;
                continue;
            }
        }
        // Reached for ordinary characters and also for a "$" that starts no known name. That "$"
        // is copied as it stands and the letters behind it follow one by one.
        sURL += sTemplate[i++];
    }
    // The finished text is tested, not the template, and only at its very start. An empty result
    // means refused, so callers must check for it before they make a record.
    if (sURL.rfind(L"https://", 0) != 0 && sURL.rfind(L"http://", 0) != 0)
        return std::wstring();
    return sURL;
}

void tAddEncodedWebsite(tcInterface* pWebSearch, tsCommandDesc& group, std::wstring sTitle,
                        const std::wstring& sTemplate, const tsEncodedValues& values)
{
    std::wstring sURL = tFillEncoded(sTemplate, values);
    // A refused address leaves the group without a row rather than with one that does nothing. The
    // log names the template, which shows where the mistake is.
    if (sURL.empty())
    {
        vkLog(L"Text command refused, not a web address: %s", sTemplate.c_str());
        return;
    }
    // The reference is taken after the insertion, because growing the vector may move the records
    // already in it.
    group.m_aChildren.emplace_back(pWebSearch, "generic_website");
    tsCommandDesc& d = group.m_aChildren.back();
    d.m_sTitle = std::move(sTitle);
    d.m_asArgs.push_back(std::move(sURL));
}

const tsSite& Site(teSite e) { return g_aSites[e]; }
std::wstring Https(teSite e) { return std::wstring(L"https://") + Site(e).sHost; }
std::wstring Name(teSite e) { return Site(e).sName; }
std::wstring Host(teSite e) { return Site(e).sHost; }

void tFillLanguageCodes()
{
    // The table is filled once per run; later calls for other terms return here.
    if (!g_TextCommandLanguageCodes.empty())
        return;
    std::vector<std::wstring> asNames;
    for (std::wstring s = kMagicSearchNames; !s.empty();)
    {
        const size_t n = s.find(L',');
        asNames.push_back(s.substr(0, n));
        s = n == std::wstring::npos ? std::wstring() : s.substr(n + 1);
    }
    // Indexing alone creates the entry with an empty code. The loop below then sets the known
    // ones, so "turkish" ends as "tr" while "albanian" stays empty.
    for (const std::wstring& s : asNames)
        g_TextCommandLanguageCodes[s];
    const wchar_t* const aCodes[][2] = {
        {L"turkish", L"tr"}, {L"afrikaans", L"af"},  {L"arabic", L"ar"},  {L"chinese", L"zh"},   {L"dutch", L"nl"},
        {L"english", L"en"}, {L"french", L"fr"},     {L"german", L"de"},  {L"hebrew", L"he"},    {L"italian", L"it"},
        {L"japanese", L"ja"}, {L"korean", L"ko"},    {L"polish", L"pl"},  {L"portuguese", L"pt"}, {L"romanian", L"ro"},
        {L"russian", L"ru"}, {L"spanish", L"es"},    {L"yiddish", L"yi"}};
    for (const auto& a : aCodes)
        g_TextCommandLanguageCodes[a[0]] = a[1];
}

// Splits at commas and keeps empty parts: "arabic,german" is cut at position 6 and goes on from 7,
// and an empty list gives one empty name.
std::vector<std::wstring> tSplitNames(const wchar_t* sList)
{
    std::vector<std::wstring> as;
    std::wstring s = sList;
    size_t nAt = 0;
    while (nAt <= s.size())
    {
        const size_t n = s.find(L',', nAt);
        as.push_back(s.substr(nAt, n == std::wstring::npos ? std::wstring::npos : n - nAt));
        if (n == std::wstring::npos)
            break;
        nAt = n + 1;
    }
    return as;
}

// "*" in front of the term's own language.
std::wstring tStarred(const std::wstring& sName, const std::wstring& sCode)
{
    // Without this return a term of unknown language would match the names whose code is empty,
    // and they would all be starred.
    if (sCode.empty())
        return sName;
    auto it = g_TextCommandLanguageCodes.find(sName);
    // With the code "he", "hebrew" becomes "*hebrew" and the other names stay as they are. A name
    // missing from the table is never starred.
    return it != g_TextCommandLanguageCodes.end() && it->second == sCode ? L"*" + sName : sName;
}

void tAddPairGroup(tcInterface* pWeb, tsCommandDesc& more, const std::wstring& sTitle, teSite eSite,
                   const wchar_t* sSources, const wchar_t* sTargets, bool bSubgroups, const std::wstring& sTerm,
                   const std::wstring& sCode, const wchar_t* sPath)
{
    // This reference points into the children of "more" and stays good because nothing is added to
    // "more" until the function returns.
    tsCommandDesc& group = tAddCommandGroup(more, sTitle);
    const std::vector<std::wstring> asTargets = tSplitNames(sTargets);
    std::vector<std::wstring> asEncodedTargets;
    // The targets repeat for each source, so they are encoded once up front; the inner loop only
    // copies them.
    asEncodedTargets.reserve(asTargets.size());
    for (const std::wstring& sTarget : asTargets)
        asEncodedTargets.push_back(tEncodeSearchTerm(sTarget));
    const std::wstring sTemplate = Https(eSite) + sPath;
    tsEncodedValues values;
    values.sTerm = tEncodeSearchTerm(sTerm);
    values.sCodes = tEncodeSearchTerm(sCode);
    for (const std::wstring& sSource : tSplitNames(sSources))
    {
        values.sSrc = tEncodeSearchTerm(sSource);
        // The star appears once per source. With subgroups it goes on the subgroup's title,
        // "*hebrew", above plain rows such as "hebrew-english"; in a flat list it goes on the row
        // itself, "*hebrew-english".
        const std::wstring sShown = bSubgroups ? sSource : tStarred(sSource, sCode);
        // Adding the next subgroup may move the earlier ones, so the reference is taken anew for
        // each source and used only within its turn.
        tsCommandDesc& target = bSubgroups ? tAddCommandGroup(group, tStarred(sSource, sCode)) : group;
        if (bSubgroups)
            target.m_aChildren.reserve(asTargets.size());
        // Sources and targets are fully crossed, with same-language pairs left in: 15 sources and
        // 9 targets, as in the ReversoContext group, give 135 rows.
        for (size_t i = 0; i < asTargets.size(); ++i)
        {
            values.sTarget = asEncodedTargets[i];
            tAddEncodedWebsite(pWeb, target, sShown + L"-" + asTargets[i], sTemplate, values);
        }
    }
}

void tAddMoreSearches(tsCommandDesc& root, const std::wstring& sTerm, const std::wstring& sCode,
                      const std::wstring& sLabel)
{
    tcInterface* pWeb = tcInterfaceRegistry::FindNamedInterface("websearch");
    // This record lives in the children of root, so root must not get another child while "more"
    // is in use. Everything below adds to "more" or to its own groups.
    tsCommandDesc& more = tAddCommandGroup(root, L"MORE SEARCHES: " + sLabel);
    // Room for the longest case, so that the records are not moved while they are added; an Arabic
    // term gives 32 direct children.
    more.m_aChildren.reserve(48);
    tsEncodedValues values;
    values.sTerm = tEncodeSearchTerm(sTerm);
    values.sCodes = tEncodeSearchTerm(sCode);
    // Rows added this way share one set of values. Their source and target names and the target
    // code are empty, so templates used with it can rely on $term and $codes only.
    auto Add = [&](std::wstring sTitle, const std::wstring& sURL) {
        tAddEncodedWebsite(pWeb, more, std::move(sTitle), sURL, values);
    };
    const bool bHe = sCode == L"he", bAr = sCode == L"ar", bZh = sCode == L"zh", bEn = sCode == L"en";

    {
        // A copy, so that "auto" stands in for the missing language in this address alone. For the
        // term "tree" without a language the result is "/?sl=auto&tl=&text=tree&op=translate"
        // after the host; the target stays open.
        tsEncodedValues google = values;
        if (sCode.empty())
            google.sCodes = tEncodeSearchTerm(L"auto");
        tAddEncodedWebsite(pWeb, more, L"Google Translate: " + sLabel,
                           Https(SITE_GOOGLE_TRANSLATE) + L"/?sl=$codes&tl=$codet&text=$term&op=translate", google);
    }
    Add(L"Bing Translate: " + sLabel, Https(SITE_BING_TRANSLATE) + L"/translator/?from=$codes&to=$codet&text=$term");
    Add(L"EuroTermBank search: " + sLabel, Https(SITE_EUROTERMBANK) + L"/search/$term");
    if (bHe)
    {
        Add(L"[he] " + Host(SITE_REVERSO_CONTEXT) + L"/translation/hebrew-english/ " + sLabel,
            Https(SITE_REVERSO_CONTEXT) + L"/translation/hebrew-english/$term");
        Add(L"[he] " + Host(SITE_REVERSO_DICTIONARY) + L"/translation/hebrew-english/ " + sLabel,
            Https(SITE_REVERSO_DICTIONARY) + L"/translation/hebrew-english/$term");
        Add(L"[he] " + Name(SITE_BILINGUAL) + L"/hebrew-english/ " + sLabel,
            Https(SITE_BILINGUAL) + L"/hebrew-english/$term");
        Add(L"[he] " + Name(SITE_HEBREW_ENGLISH) + L" he-en", Https(SITE_HEBREW_ENGLISH) + L"/en/$term");
        Add(L"[he] " + Host(SITE_GLOSBE) + L" " + sLabel, Https(SITE_GLOSBE) + L"/he/en/$term");
        Add(L"[he] " + Name(SITE_FORVO) + L" pronunciations " + sLabel, Https(SITE_FORVO) + L"/search/$term/he");
        Add(L"[he] " + Name(SITE_YOUGLISH) + L" YouTube pronunciation search " + sLabel,
            Https(SITE_YOUGLISH) + L"/pronounce/$term/hebrew");
    }
    Add(L"[en-he] " + Name(SITE_PEALIM) + L" English-Hebrew verb conjugations",
        Https(SITE_PEALIM) + L"/search/?q=$term");
    // A term of unknown language is treated as possibly English here, and as possibly English or
    // Chinese in the test further down, so it gets these rows too.
    if (bEn || sCode.empty())
    {
        Add(L"[en-he] Milog English-Hebrew", Https(SITE_MILOG) + L"/$term/");
        Add(L"[en-zh] MDBG Chinese Dictionary",
            Https(SITE_MDBG) + L"/chinese/dictionary?page=worddict&wdrst=0&wdqb=$term");
    }
    Add(L"[en / zh] CC-Canto Cantonese - English Dictionary", Https(SITE_CCCANTO) + L"/search.php?q=$term");
    if (bEn || bZh || sCode.empty())
        Add(L"[en / zh] " + Name(SITE_CHINESE_ENGLISH) + L" Chinese - English Dictionary",
            Https(SITE_CHINESE_ENGLISH) + L"/chinese/?q=$term");
    if (bZh)
    {
        Add(L"[zh] " + Name(SITE_FORVO) + L" pronunciations " + sLabel, Https(SITE_FORVO) + L"/search/$term/zh");
        Add(L"[chinese] " + Name(SITE_YOUGLISH) + L" YouTube pronunciation search " + sLabel,
            Https(SITE_YOUGLISH) + L"/pronounce/$term/chinese");
    }
    Add(L"[zh] " + Name(SITE_TERMONLINE), Https(SITE_TERMONLINE) + L"/search?k=$term");
    if (bAr)
    {
        Add(L"[ar] " + Host(SITE_REVERSO_CONTEXT) + L"/translation/arabic-english/ " + sLabel,
            Https(SITE_REVERSO_CONTEXT) + L"/translation/arabic-english/$term");
        Add(L"[ar] " + Host(SITE_REVERSO_DICTIONARY) + L"/translation/arabic-english/ " + sLabel,
            Https(SITE_REVERSO_DICTIONARY) + L"/translation/arabic-english/$term");
        Add(L"[ar] " + Name(SITE_BILINGUAL) + L"/arabic-english/ " + sLabel,
            Https(SITE_BILINGUAL) + L"/arabic-english/$term");
        Add(L"[ar] Almaany ar-en " + sLabel, Https(SITE_ALMAANY) + L"/en/dict/ar-en/$term");
        Add(L"[ar] " + Host(SITE_GLOSBE) + L" " + sLabel, Https(SITE_GLOSBE) + L"/ar/en/$term");
        Add(L"[ar] " + Name(SITE_SENSAGENT), L"http://" + Host(SITE_SENSAGENT) + L"/$term/en-ar/");
        Add(L"[ar] " + Name(SITE_MULTILINGUAL),
            Https(SITE_MULTILINGUAL) + L"/dictionary.php?l1=English&l2=Arabic&word=$term");
        Add(L"[ar] lisaan masry", Https(SITE_LISAAN_MASRY) + L"/online/search.php?language=EN&key=$term&action=s");
        Add(L"[ar] " + Name(SITE_BILINGUAL_EN), Https(SITE_BILINGUAL_EN) + L"/dictionary/arabic-english/$term");
        Add(L"[ar] " + Name(SITE_FORVO) + L" pronunciations " + sLabel, Https(SITE_FORVO) + L"/search/$term/ar");
        Add(L"[ar] " + Name(SITE_YOUGLISH) + L" YouTube pronunciation search " + sLabel,
            Https(SITE_YOUGLISH) + L"/pronounce/$term/arabic");
    }
    Add(L"[Irish] National Terminology Database for Irish", Https(SITE_IRISH_TERMS) + L"/q/$term");
    Add(L"[Irish] New English-Irish Dictionary", Https(SITE_ENGLISH_IRISH) + L"/en/dictionary/ei/$term");
    Add(L"[Irish] Focl\u00f3ir Gaeilge-B\u00e9arla (1977)", Https(SITE_IRISH_DICTIONARIES) + L"/ga/fgb/$term");
    Add(L"[Irish] An Focl\u00f3ir Beag (1991)", Https(SITE_IRISH_DICTIONARIES) + L"/ga/fb/$term");
    Add(L"[Irish] English-Irish Dictionary (1959)", Https(SITE_IRISH_DICTIONARIES) + L"/ga/eid/$term");
    Add(L"[en] Wikipedia", Https(SITE_WIKIPEDIA_EN) + L"/wiki/$term");
    // The code names a host here, so only a plain code is used.
    if (!sCode.empty() && !bEn &&
        std::all_of(sCode.begin(), sCode.end(), [](wchar_t c) { return (c >= L'a' && c <= L'z') || c == L'_'; }))
        Add(L"[" + sCode + L"] Wikipedia", L"https://" + sCode + L"." + Host(SITE_WIKIPEDIA_DOMAIN) + L"/wiki/$term");
    Add(L"[en] " + Name(SITE_ENGLISH_DICTIONARY), Https(SITE_ENGLISH_DICTIONARY) + L"/browse/$term?s=t");
    Add(Name(SITE_FORVO) + L" hear words pronounced " + sLabel, Https(SITE_FORVO) + L"/search/$term/");
    Add(Name(SITE_YOUGLISH) + L" YouTube pronunciation closed captions search " + sLabel,
        Https(SITE_YOUGLISH) + L"/pronounce/$term/");
    // An empty code is not in the list, so a term of unknown language gets no row here.
    if (std::find(std::begin(kGlosbeCodes), std::end(kGlosbeCodes), sCode) != std::end(kGlosbeCodes))
        Add(L"[" + sCode + L"] " + Host(SITE_GLOSBE) + sLabel, Https(SITE_GLOSBE) + L"/$codes/en/$term");
    {
        // The group is finished within this block, before "more" gets its next child and could
        // move it.
        tsCommandDesc& african = tAddCommandGroup(more, Host(SITE_AFRICAN));
        const std::wstring sAfrican = Host(SITE_AFRICAN);
        const wchar_t* const aRows[][3] = {{L"[ak] Akan - English", L"ak", L"/app/d/$term/en"},
                                           {L"[ak] English - Akan", L"en", L"/app/d/$term/ak"},
                                           {L"[zu] isiZulu - English", L"zu", L"/app/d/$term/en"},
                                           {L"[zu] English - isiZulu", L"en", L"/app/d/$term/zu"}};
        for (const auto& a : aRows)
            tAddEncodedWebsite(pWeb, african, a[0], L"https://" + std::wstring(a[1]) + L"." + sAfrican + a[2],
                               values);
    }
    // The two groups with "true" open one submenu per source language. MagicSearch has a single
    // target, so a submenu for each source would hold one row, and its list is flat.
    tAddPairGroup(pWeb, more, L"ReversoContext search", SITE_REVERSO_CONTEXT,
                  L"arabic,german,english,spanish,french,hebrew,italian,japanese,dutch,polish,portuguese,romanian,"
                  L"russian,turkish,chinese",
                  L"arabic,german,english,spanish,french,hebrew,italian,portuguese,russian", true, sTerm, sCode,
                  L"/translation/$src-$target/$term");
    tAddPairGroup(pWeb, more, L"ReversoDictionary search", SITE_REVERSO_DICTIONARY,
                  L"korean,arabic,german,english,spanish,french,hebrew,italian,japanese,dutch,polish,portuguese,"
                  L"romanian,russian,turkish,chinese",
                  L"english,spanish,french,italian,russian", true, sTerm, sCode, L"/translation/$src-$target/$term");
    tAddPairGroup(pWeb, more, L"MagicSearch", SITE_MAGICSEARCH, kMagicSearchNames, L"english", false, sTerm, sCode,
                  L"/$src-$target/$term/single");
}

// A top-level leaf with the term as its one argument.
void tAddLeaf(tsCommandDesc& root, const std::wstring& sTitle, tcInterface* pInterface, const char* sMethod,
              const std::wstring& sTerm, const wchar_t* sIconFolder = nullptr, const wchar_t* sIconFile = nullptr,
              const wchar_t* sDescription = nullptr)
{
    root.m_aChildren.emplace_back(pInterface, sMethod);
    tsCommandDesc& d = root.m_aChildren.back();
    d.m_sTitle = sTitle;
    d.m_asArgs = {sTerm};
    // The folder and the file go together: the file name is used without a test of its own
    // whenever a folder is given.
    if (sIconFolder)
        tSetCommandIcon(d, tPathCombineW(tPathCombineW(g_sDataPath.ToStdWstring(), sIconFolder), sIconFile));
    if (sDescription)
        d.m_Properties[L"description"] = sDescription;
}

}  // namespace

std::wstring tTextCommandTermLabel(const std::wstring& sTerm)
{
    // The text is cut at 24 characters before the ampersands are taken out, so a long term with
    // some of them ends up shorter than 24. They would act as mnemonic marks in a menu: "R&D" is
    // shown as "RD" in quotes.
    std::wstring s = sTerm.size() > 24 ? sTerm.substr(0, 24) + L"..." : sTerm;
    s.erase(std::remove(s.begin(), s.end(), L'&'), s.end());
    return L"\"" + s + L"\"";
}

std::wstring tTextCommandLanguageCode(const std::wstring& sLanguage)
{
    // Only the part before the first hyphen counts, in small letters, so "en-US" and "EN-gb" both
    // become "en", the form in which the tables here hold their codes.
    return tStrBeforeFirst(tStrToLower(sLanguage), L'-');
}

std::wstring tFillWebsiteTemplate(const std::wstring& sTemplate, const std::wstring& sTerm, const std::wstring& sSrc,
                                  const std::wstring& sTarget, const std::wstring& sCodes, const std::wstring& sCodet)
{
    // The braces fill tsEncodedValues in the order of its members, source and target before the
    // term, whereas this function takes the term first. All five are strings, so a swap would
    // compile unnoticed.
    return tFillEncoded(sTemplate, {tEncodeSearchTerm(sSrc), tEncodeSearchTerm(sTarget), tEncodeSearchTerm(sTerm),
                                    tEncodeSearchTerm(sCodes), tEncodeSearchTerm(sCodet)});
}

void tAddWebsiteCommand(tcInterface* pWebSearch, tsCommandDesc& group, const std::wstring& sTitle,
                        const std::wstring& sTerm, const std::wstring& sTemplate, const std::wstring& sSrc,
                        const std::wstring& sTarget, const std::wstring& sCodes, const std::wstring& sCodet)
{
    tAddEncodedWebsite(pWebSearch, group, sTitle, sTemplate,
                       {tEncodeSearchTerm(sSrc), tEncodeSearchTerm(sTarget), tEncodeSearchTerm(sTerm),
                        tEncodeSearchTerm(sCodes), tEncodeSearchTerm(sCodet)});
}

// A record without title, method and children stands for a separator line.
void tAddCommandSeparator(tsCommandDesc& record) { record.m_aChildren.emplace_back(); }

tsCommandDesc& tAddCommandGroup(tsCommandDesc& record, const std::wstring& sTitle)
{
    // The returned reference is good only until the record gets its next child, unless room was
    // reserved for it.
    record.m_aChildren.emplace_back();
    record.m_aChildren.back().m_sTitle = sTitle;
    return record.m_aChildren.back();
}

void tGenerateTextCommands(std::vector<tsCommandDesc>& aList, const std::wstring& sTerm,
                           const std::wstring& sLanguage)
{
    if (sTerm.empty())
        return;
    // Must come before tAddMoreSearches, whose group titles look up the star in this table.
    tFillLanguageCodes();
    const std::wstring sLabel = tTextCommandTermLabel(sTerm);
    const std::wstring sCode = tTextCommandLanguageCode(sLanguage);
    tcInterface* pFrame = tcInterfaceRegistry::FindNamedInterface("TmpWasFrm");
    tcInterface* pWeb = tcInterfaceRegistry::FindNamedInterface("websearch");

    // The commands are gathered under a root of their own and moved to the end of aList at the
    // close, so records already in the list keep their place.
    tsCommandDesc root;
    root.m_aChildren.reserve(80);
    tAddLeaf(root, L"Multi-Document Smart Search", pFrame, "mdm/search", sTerm, L"Images/Menu", L"MultiDocument.png",
             L"Search in the Multi-Document Smart-Search tool");
    tAddLeaf(root, L"F6 Corpus Search", pFrame, "search_f6", sTerm, L"Images", L"F6.png",
             L"Search in the integrated Corpus (F6) tool");
    tAddLeaf(root, L"F3 Search", pFrame, "search_f3", sTerm, L"Images", L"F3.png",
             L"Search in your open document using the 'Search (F3)' tool");
    tAddLeaf(root, L"Search in wqCorpus [linked mode][beta]", pFrame, "linkedmode_corpus/search", sTerm, L"Images",
             L"F6.png", L"Search for this in a linked-mode wqCorpus, if present");
    tAddCommandSeparator(root);
    tAddLeaf(root, tStripMenuCodes(tLocText("MENU_TOOLS_CHARACTER")), pFrame, "character_info", sTerm,
             L"Images/Menu", L"Character.png", L"View in the Character Information Tool");
    tAddCommandSeparator(root);
    tAddLeaf(root, L"Web Search [DuckDuckGo]", pWeb, "duckduckgo", sTerm);
    tAddLeaf(root, L"Web Search [Bing]", pWeb, "bing", sTerm);
    tAddLeaf(root, L"Web Search [Google]", pWeb, "google", sTerm);
    tAddLeaf(root, L"Web Image Search [Bing]", pWeb, "bing_images", sTerm);
    tAddLeaf(root, L"Web Image Search [Google]", pWeb, "google_images", sTerm);
    tAddLeaf(root, L"OpenAI Integration Settings", tcInterfaceRegistry::FindNamedInterface("OpenAI"), "Settings",
             sTerm);
    tAddAIQueryCommands(root, sTerm);
    tAddMoreSearches(root, sTerm, sCode, sLabel);
    tAddLeaf(root, L"Insert as new entry", pFrame, "section/new_entry", sTerm, L"Images/Menu", L"Add.png",
             L"Insert as new entry in your own document, if you have a document open");
    tAddCommandSeparator(root);
    tAddLeaf(root, L"Copy to clipboard", tcInterfaceRegistry::FindNamedInterface("Clipboard"), "Copy", sTerm,
             L"Images/Menu", L"Clipboard.png", L"Copy text to the system clipboard");
    // Takes the leaf just added, so nothing may be put between the two. This command gets its text
    // as a variant in place of the string argument set by tAddLeaf, and m_bCallNew marks the
    // record accordingly.
    tsCommandDesc& copy = root.m_aChildren.back();
    copy.m_asArgs.clear();
    copy.m_aVarArgs.emplace_back(sTerm);
    copy.m_bCallNew = true;

    // Room is made from the current size, as aList may already hold records.
    aList.reserve(aList.size() + root.m_aChildren.size());
    std::move(root.m_aChildren.begin(), root.m_aChildren.end(), std::back_inserter(aList));
}

void tGetNodeTermCandidates(tcNode* pNode, std::vector<std::wstring>& asTerms, std::vector<std::wstring>& asLanguages)
{
    if (!pNode || !pNode->GetElement())
        return;
    tcElement* pType = pNode->GetElement();
    // The node and its type may differ in their number of attributes; the smaller one keeps the
    // index valid for both.
    const unsigned nSlots = std::min(pNode->GetNumAttributes(), pType->GetNumAttributes());
    int nAdded = 0;
    std::wstring sLanguage;
    bool bLanguageKnown = false;
    // The limit counts the terms added by this call, not the slots looked at, so skipped and empty
    // attributes do not use it up.
    for (unsigned i = 0; i < nSlots && nAdded < 8; ++i)
    {
        tcAttribute* pAttr = pType->GetAttribute(static_cast<int>(i));
        if (!pAttr || pAttr->GetType() == ATTR_LUASCRIPT)
            continue;
        const int nKind = pAttr->GetDefaultType();
        // A range test over the enumeration: it covers every default kind declared between the
        // two, so a kind inserted there would be skipped as well.
        if (nKind >= ATTRDEF_AUTONUMBER && nKind <= ATTRDEF_USERCHANGED)
            continue;
        std::wstring sText = pNode->GetAttributeDisplayAsStringByIndex(i, nullptr);
        // The search covers the whole list, including terms the caller had in it before, so a
        // repeated text is offered once, at its first place.
        if (sText.empty() || std::find(asTerms.begin(), asTerms.end(), sText) != asTerms.end())
            continue;
        // The language is the same for the whole node, so it is looked up once, and not at all
        // when no attribute gives a usable text.
        if (!bLanguageKnown)
        {
            sLanguage = tGetInheritedXMLLang(pNode);
            bLanguageKnown = true;
        }
        // The two lists run in parallel: the language of a term stands at the same index, even
        // when it is empty.
        asTerms.push_back(std::move(sText));
        asLanguages.push_back(sLanguage);
        ++nAdded;
    }
}

std::wstring tTextCommandSubmenuLabel(const std::wstring& sTerm, const std::wstring& sLanguage)
{
    std::wstring s = L"Search / AI / Text Commands for: \"" + sTerm + L"\"";
    // The fixed text takes 35 characters with both quotes. A term of 29 gives 64 and stays whole;
    // one of 30 gives 65 and is cut to its first 27 characters and "...", losing the closing
    // quote.
    if (s.size() >= 65)
        s = s.substr(0, 61) + L"...";
    // Added after the cut, so a long term cannot push the language out of the label.
    if (!sLanguage.empty())
        s += L" [" + sLanguage + L"]";
    return s;
}

namespace
{
using tpRecords = std::shared_ptr<const std::vector<tsCommandDesc>>;
using tfFill = std::function<void()>;

// Declared ahead because the two functions call each other: appending records prepares the fills
// of their groups, and a fill appends the records one level down.
tfFill tDeferredFill(wxMenu* pSub, const std::vector<tsCommandDesc>* pRecords, tcEvtHandlerTest* pHandler,
                     const tpRecords& pKeep);

// Runs the fills when the menu itself opens, once.
void tFillOnOpen(wxMenu* pMenu, std::vector<tfFill> afFills)
{
    if (afFills.empty())
        return;
    // Shared between the bound handler and its copies, so that clearing the list once holds for
    // all of them.
    auto pFills = std::make_shared<std::vector<tfFill>>(std::move(afFills));
    pMenu->Bind(wxEVT_MENU_OPEN, [pMenu, pFills](wxMenuEvent& event) {
        // Skipped at once so that other handlers on the same menu run too; a parent with several
        // term submenus carries one handler for each.
        event.Skip();
        // The open event of another menu, such as a submenu, may pass through here and must not
        // start the fills.
        if (event.GetMenu() != pMenu || pFills->empty())
            return;
        // The list is emptied before the first fill runs, so another open event during the work
        // finds nothing left to do.
        const std::vector<tfFill> afRun = std::move(*pFills);
        pFills->clear();
        for (const tfFill& f : afRun)
            f();
    });
}

// Appends the records as the shared menu builder does, except that a
// group's rows are added only when the menu holding the group opens: a
// term's table holds more than a thousand rows, and a node menu offers up
// to eight terms. GTK sizes a menu as it maps it, so a submenu is filled one
// level ahead, before it can be shown. The records are kept alive by the
// menus that still need them.
void tAppendTextCommandItems(wxMenu* pMenu, const std::vector<tsCommandDesc>& aRecords, tcEvtHandlerTest* pHandler,
                             const tpRecords& pKeep)
{
    std::vector<tsCommandDesc> aRun;
    std::vector<tfFill> afFills;
    // Hands the plain rows collected so far to the shared builder in one go.
    auto Flush = [&] {
        if (aRun.empty())
            return;
        tCreateCommandMenuItems2(pMenu, aRun, pHandler);
        aRun.clear();
    };
    for (const tsCommandDesc& d : aRecords)
    {
        // Separators have no children either and travel with the plain rows; so would a group that
        // stayed empty.
        if (d.m_aChildren.empty())
        {
            aRun.push_back(d);
            continue;
        }
        // The waiting rows have to go in before the submenu is appended, or they would end up
        // below it.
        Flush();
        wxMenu* pSub = new wxMenu;
        pMenu->AppendSubMenu(pSub, wxString(d.m_sTitle + L" ..."), wxString());
        // The fill keeps a plain pointer to the group's children. It stays valid only because
        // aRecords is part of the vector that pKeep holds, so callers must pass records and owner
        // from the same source.
        afFills.push_back(tDeferredFill(pSub, &d.m_aChildren, pHandler, pKeep));
    }
    Flush();
    // The fills hang on pMenu, not on the submenus: opening this menu fills all its direct
    // submenus, and their own groups wait until those open.
    tFillOnOpen(pMenu, std::move(afFills));
}

// Gives the empty submenu a placeholder row and returns what replaces it by
// the records.
tfFill tDeferredFill(wxMenu* pSub, const std::vector<tsCommandDesc>* pRecords, tcEvtHandlerTest* pHandler,
                     const tpRecords& pKeep)
{
    pSub->Append(wxID_ANY, L"...")->Enable(false);
    // The captured pKeep keeps the records alive for as long as the fill exists, and the append
    // hands it on to the next level's fills.
    return [pSub, pRecords, pHandler, pKeep] {
        // Empties the submenu first, so the "..." row does not stay above the real ones.
        while (pSub->GetMenuItemCount() != 0)
            pSub->Destroy(pSub->FindItemByPosition(0));
        tAppendTextCommandItems(pSub, *pRecords, pHandler, pKeep);
    };
}
}  // namespace

wxMenu* tCreateTextCommandSubmenu(wxMenu* pParent, const std::wstring& sTerm, const std::wstring& sLanguage,
                                  const std::vector<tsCommandDesc>& aList, tcEvtHandlerTest* pHandler)
{
    // Works on a copy, so the caller's list stays as it is; the other overload takes the list over
    // and spares the copying.
    return tCreateTextCommandSubmenu(pParent, sTerm, sLanguage, std::vector<tsCommandDesc>(aList), pHandler);
}

wxMenu* tCreateTextCommandSubmenu(wxMenu* pParent, const std::wstring& sTerm, const std::wstring& sLanguage,
                                  std::vector<tsCommandDesc>&& aList, tcEvtHandlerTest* pHandler)
{
    // No records, no menu: the parent gets no item, and callers have to expect null.
    if (aList.empty())
        return nullptr;
    const wxString sLabel(tTextCommandSubmenuLabel(sTerm, sLanguage));
    auto pKeep = std::make_shared<const std::vector<tsCommandDesc>>(std::move(aList));
    if (!pParent)
    {
        // A pop-up shows its first level at once.
        wxMenu* pMenu = new wxMenu(sLabel);
        // Without a parent the caller owns the menu. Its first level is built now, and that also
        // prepares the fills for its groups.
        tAppendTextCommandItems(pMenu, *pKeep, pHandler, pKeep);
        return pMenu;
    }
    wxMenu* pMenu = new wxMenu;
    // An item's label shows every "&" of the entry's text as typed, none as a
    // mnemonic (a pop-up's title takes no mnemonics).
    pParent->AppendSubMenu(pMenu, wxControl::EscapeMnemonics(sLabel), wxString());
    // Even the first level waits until the parent opens, so a node menu with several terms costs
    // little until then. The raw pointer is covered by the pKeep passed beside it.
    tFillOnOpen(pParent, {tDeferredFill(pMenu, pKeep.get(), pHandler, pKeep)});
    return pMenu;
}

std::vector<tsCommandDesc> tTextCommandPopupRecords(const std::wstring& sTerm, const std::wstring& sLanguage)
{
    std::vector<tsCommandDesc> aRecords;
    tGenerateTextCommands(aRecords, sTerm, sLanguage);
    // A separator and a Cancel row without an interface close the list. They are added for an
    // empty term too, so the result is never empty.
    aRecords.emplace_back();
    aRecords.emplace_back(nullptr, "nil");
    aRecords.back().m_sTitle = L"Cancel";
    return aRecords;
}

void DoGeneralTextCommandMenuHelper(wxWindow* pWindow, const std::wstring& sTerm, const std::wstring& sLanguage)
{
    if (sTerm.empty())
        return;
    if (tSoftAssert(pWindow != nullptr, "vkTextCommands", __LINE__, "pEventHandlingParent!=NULL"))
        return;
    // The menu waits for a choice, which nobody makes without a user.
    if (!tPromptMayShowModal())
    {
        vkLog(L"Text commands for \"%s\": no menu without a user", sTerm.c_str());
        return;
    }
    tcDebugInfo debug("DoGeneralTextCommandMenuHelper");
    // Declared before the menu, gone after it: the menu's links point here.
    tcEvtHandlerTest handler;
    // From here to the matching pop the window sends its events through this local handler first,
    // so no path between the two may leave the function early.
    pWindow->PushEventHandler(&handler);
    {
        // The block makes the menu and its records go away before the handler is taken off the
        // window.
        const std::vector<tsCommandDesc> aRecords = tTextCommandPopupRecords(sTerm, sLanguage);
        std::unique_ptr<wxMenu> pMenu(tCreateTextCommandSubmenu(nullptr, sTerm, sLanguage, aRecords, &handler));
        if (pMenu)
            pWindow->PopupMenu(pMenu.get());
    }
    // With false the handler is only unhooked, not deleted, since it is a local variable.
    pWindow->PopEventHandler(false);
}

void tInstallTextCommandSeams()
{
    tsEditMenuCalls& calls = tEditMenuCalls();
    // One pointer stands for all three: if it is already set, by an earlier call or by other code,
    // none of them is replaced.
    if (!calls.fnGenerateTextCommands)
    {
        calls.fnGetNodeTermCandidates = tGetNodeTermCandidates;
        calls.fnGenerateTextCommands = tGenerateTextCommands;
        // The function has two overloads, so the cast is needed to choose the one that copies the
        // list.
        calls.fnCreateTextCommandSubmenu = static_cast<wxMenu* (*)(wxMenu*, const std::wstring&, const std::wstring&,
                                                                   const std::vector<tsCommandDesc>&,
                                                                   tcEvtHandlerTest*)>(tCreateTextCommandSubmenu);
    }
}
