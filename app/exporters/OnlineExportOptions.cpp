/*
 * Moves the online publisher's settings between the document's profiles, the preferences and the
 * record of one export. tNewOnlineExportRecord fills a record from the preferences, then lays the
 * matching profile over both. The page shows the preferences, and its OnOK reads them back over
 * the record it was given, so a profile value has to be in the preferences as well to survive that
 * step. Excluded fields take a shorter way, from the field list straight into the record on a
 * selection change. The remaining functions parse multi-line settings, check table prefixes and
 * register the export procedure.
 */
#include "exporters/OnlineExportOptions.h"

#include "exporters/OnlinePublishingOptions.h"
#include "exporters/OnlinePublishingRun.h"
#include "exporters/OnlinePublishingUpload.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkGUID.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkStrSplit.h"
#include "io/vkIORegistry.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNodeHelpers.h"
#include "model/vkStyle.h"
#include "options/vkFieldList.h"
#include "settings/vkOptions.h"
#include "services/vkPropertiesPanel.h"

#include <wx/sizer.h>

#include <algorithm>

namespace
{
// Registering, unregistering and tOnlinePublishingGUID share this one value, so the entry that is
// removed is the one that was added.
const _tGUID g_OnlineGUID = {
    {0x5B, 0x3E, 0x71, 0x0C, 0x2D, 0x94, 0x4A, 0x61, 0x8E, 0x07, 0xC4, 0x19, 0xA2, 0x6F, 0x30, 0x14}};

// The properties panel, OnOK and tNewOnlineExportRecord all build their paths from this root; a
// path changed in one place alone would cut that place off from the others.
const wchar_t* const kRoot = L"/Exporters/OnlinePublishing";

// True for a field that the page leaves out of the search index at first. The user can still tick
// it again in the list.
bool tStartsUnticked(tcDocument* pDoc, tcElement* pElement, tcAttribute* pAttribute)
{
    if (pAttribute->GetType() == ATTR_NDATA)
        return true;
    const int eDefault = pAttribute->GetDefaultType();
    // A range test on the enumerators: it relies on their order, and a default type inserted
    // between these two counts as unticked too.
    if (eDefault >= ATTRDEF_AUTONUMBER && eDefault <= ATTRDEF_DATECHANGED)
        return true;
    if (std::wstring(pAttribute->GetName()) == L"xml:lang")
        return true;
    // A field that is the notes field in just one section is enough. Without a dictionary the loop
    // does not run and the field stays ticked.
    tcDictionary* pRoot = pDoc->GetDictionary();
    for (int i = 0; pRoot && i < pRoot->GetNumSections(); ++i)
        if (tcLanguage* pSection = pRoot->GetLanguage(i))
            if (tIsNotesField(pSection, pElement->GetID(), pAttribute->GetID()))
                return true;
    return false;
}

std::wstring tTrimmed(std::wstring s)
{
    tStrTrimL(s);
    tStrTrimR(s);
    return s;
}
}

const _tGUID& tOnlinePublishingGUID()
{
    return g_OnlineGUID;
}

void tGetLines(const std::wstring& sText, std::vector<std::wstring>& aList)
{
    std::wstring s;
    s.reserve(sText.size());
    // LF CR and CR LF pairs first, then lone LFs, all become one CR.
    for (size_t i = 0; i < sText.size(); ++i)
    {
        const wchar_t c = sText[i];
        // The second character of a pair is skipped, two equal characters are not a pair.
        // "a\r\nb\n\nc" becomes "a\rb\r\rc", and the empty piece between the two CRs is dropped
        // further down.
        if ((c == L'\n' || c == L'\r') && i + 1 < sText.size() && sText[i + 1] == (c == L'\n' ? L'\r' : L'\n'))
        {
            s += L'\r';
            ++i;
        }
        else
            s += c == L'\n' ? L'\r' : c;
    }
    std::vector<std::wstring> aLines;
    tStrTokW(s.c_str(), aLines, L"\r", nullptr);
    // The search covers what the caller's list held before the call as well, so several texts can
    // be gathered into one list without repeats. The first occurrence keeps its place.
    for (const std::wstring& sLine : aLines)
        if (!sLine.empty() && std::find(aList.begin(), aList.end(), sLine) == aList.end())
            aList.push_back(sLine);
}

void tAddOnlineReplacements(const std::wstring& sText, std::map<std::wstring, std::wstring>& aMap)
{
    std::vector<std::wstring> aLines;
    tGetLines(sText, aLines);
    for (const std::wstring& sLine : aLines)
    {
        std::vector<std::wstring> aParts;
        tStrTokW(sLine.c_str(), aParts, L",", L"\"");
        // The line a,b maps a to b, while a,b,c has three parts and is passed over. An entry the
        // map already holds under the same key is overwritten.
        if (aParts.size() == 2)
            aMap[aParts[0]] = aParts[1];
    }
}

COnlineExportOptions::COnlineExportOptions(wxWindow* pParent, tsOnlinePublishingOptions* pOptions, tcDocument* pDoc)
    : CExportPanel(pParent), m_pOptions(pOptions), m_pDoc(pDoc)
{
    if (!m_pOptions)
        tAssert(__FILE__, __LINE__, "m_pOptions!=NULL");
    // A virtual call during construction runs this class's own CreatePage, not the override of a
    // derived class.
    CreatePage();
}

COnlineExportOptions::~COnlineExportOptions()
{
    // The list holds this page as the handler's context, so the handler has to go before the page
    // does.
    if (m_pFieldList)
        m_pFieldList->m_EventSelectionChanged.RemoveHandler(this);
}

void COnlineExportOptions::CreatePage()
{
    auto* pOuter = new wxBoxSizer(wxVERTICAL);
    auto* pInner = new wxBoxSizer(wxHORIZONTAL);
    m_pFieldList = new CFieldList(m_pDoc, false, false, false, this, ID_ONLINEEXPORT_FIELDLIST, false);
    m_pFieldList->m_EventSelectionChanged.AddHandler(this, &COnlineExportOptions::OnFieldListChanged);
    pInner->Add(m_pFieldList, 1, wxALL | wxEXPAND, 2);
    // The panel works on the same settings object and root that OnOK reads, which is how the two
    // meet without passing values to each other.
    m_pProperties = new CPropertiesPanel(this, tGetOptions(), kRoot);
    pInner->Add(m_pProperties, 3, wxALL | wxEXPAND, 2);
    pOuter->Add(pInner, 1, wxALL | wxEXPAND, 2);
    SetSizer(pOuter);
    if (m_pDoc && m_pDoc->GetDTD())
    {
        tcDTD* pDTD = m_pDoc->GetDTD();
        for (unsigned e = 0; e < pDTD->GetNumElements(); ++e)
        {
            tcElement* pElement = pDTD->GetElement(static_cast<int>(e));
            if (!pElement)
                continue;
            for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
            {
                tcAttribute* pAttribute = pElement->GetAttribute(static_cast<int>(a));
                if (pAttribute && tStartsUnticked(m_pDoc, pElement, pAttribute))
                    m_pFieldList->UncheckField(pElement, pAttribute);
            }
        }
    }
    m_pFieldList->m_Tooltips[L"checklist_fields"] =
        L"Use this list to exclude certain fields from the search index (in most cases, the default selection here "
        L"should be fine)";
    tApplyControlTooltipsByName(m_pFieldList->m_ControlMap, m_pFieldList->m_Tooltips);
}

// Static, so the page arrives through the context given to AddHandler. OnOK does not touch the
// excluded fields; this handler alone carries them from the page to the record.
void COnlineExportOptions::OnFieldListChanged(tcEvent*, void* pContext, void* pSender, void*)
{
    auto* pThis = static_cast<COnlineExportOptions*>(pContext);
    if (!pThis || pSender != pThis->m_pFieldList || !pThis->m_pOptions)
        return;
    // The set is rebuilt from nothing on each change; otherwise a field ticked again would stay
    // excluded.
    pThis->m_pOptions->m_aExcludedFields.clear();
    std::vector<tcAttribute*> aUnticked;
    FillInExcludesFromFieldListUI(pThis->m_pFieldList->m_aItems, aUnticked, nullptr, nullptr, nullptr);
    // Walking the DTD instead of the unticked list gives a log line for included fields too. The
    // record receives the attribute pointers themselves, which are of use only while the
    // document's DTD keeps those attributes.
    tcDTD* pDTD = pThis->m_pDoc ? pThis->m_pDoc->GetDTD() : nullptr;
    for (unsigned e = 0; pDTD && e < pDTD->GetNumElements(); ++e)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(e));
        if (!pElement)
            continue;
        for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
        {
            tcAttribute* pAttribute = pElement->GetAttribute(static_cast<int>(a));
            if (!pAttribute)
                continue;
            const bool bExcluded = std::find(aUnticked.begin(), aUnticked.end(), pAttribute) != aUnticked.end();
            vkLog(bExcluded ? L"%s::%s: EXCLUDE" : L"%s::%s: INCLUDE", pElement->GetName(), pAttribute->GetName());
            if (bExcluded)
                pThis->m_pOptions->m_aExcludedFields.insert(pAttribute);
        }
    }
}

void COnlineExportOptions::OnOK()
{
    tcOptions* pSet = tGetOptions();
    tsOnlinePublishingOptions& o = *m_pOptions;
    if (!pSet)
        return;
    const std::wstring sRoot = kRoot;
    // The three helpers pass the record's present value as the default, so a key absent from the
    // settings leaves the field as it was.
    const auto fString = [&](const std::wstring& sPath, const wchar_t* sKey, std::wstring& sValue) {
        sValue = pSet->GetStringS(sPath.c_str(), sKey, sValue.c_str());
    };
    const auto fInt = [&](const std::wstring& sPath, const wchar_t* sKey, uint32_t& nValue) {
        nValue = pSet->GetInt(sPath, sKey, nValue);
    };
    const auto fBool = [&](const std::wstring& sPath, const wchar_t* sKey, bool& bValue) {
        bValue = pSet->GetBool(sPath, sKey, bValue);
    };
    fString(sRoot, L"OutputFolder", o.m_sOutputFolder);
    fString(sRoot, L"TablePrefix", o.m_sTablePrefix);
    fString(sRoot, L"StopWords", o.m_sStopWords);
    fString(sRoot, L"StyleSet", o.m_sStyleSet);
    fInt(sRoot, L"TitleID", o.m_nTitleID);
    fInt(sRoot, L"EntryIDBase", o.m_nEntryIDBase);
    fInt(sRoot, L"EntryIDMax", o.m_nEntryIDMax);
    fBool(sRoot, L"OutputDropTables", o.m_bOutputDropTables);
    fBool(sRoot, L"OutputCreateTables", o.m_bOutputCreateTables);
    fString(sRoot, L"Charset", o.m_sCharset);
    fString(sRoot, L"TableCharset", o.m_sTableCharset);
    fString(sRoot, L"TableCollation", o.m_sTableCollation);
    fBool(sRoot, L"OutputDeleteEntries", o.m_bOutputDeleteEntries);
    fBool(sRoot, L"UpdateIndexes", o.m_bUpdateIndexes);
    fString(sRoot, L"PublishURL", o.m_sPublishURL);
    fInt(sRoot, L"BatchSize", o.m_nBatchSize);
    fString(sRoot, L"EntryIDQuery", o.m_sEntryIDQuery);
    fString(sRoot, L"TitleIDQuery", o.m_sTitleIDQuery);
    fString(sRoot, L"OverridePathImages", o.m_sOverridePathImages);
    const std::wstring sSounds = sRoot + L"/Sounds";
    fString(sSounds, L"OverridePathSounds", o.m_sOverridePathSounds);
    const std::wstring sIndexGen = sRoot + L"/IndexGen";
    // Unlike the single values, the four text settings from here on have fixed defaults and are
    // added to what the record already holds. Reading the same lines twice adds nothing to the
    // lists.
    tGetLines(pSet->GetStringS(sIndexGen.c_str(), L"Prefixes", L""), o.m_aPrefixes);
    // The default splits at the CR into two suffixes, "!" and "?".
    tGetLines(pSet->GetStringS(sIndexGen.c_str(), L"Suffixes", L"!\r?"), o.m_aSuffixes);
    tAddOnlineReplacements(pSet->GetStringS(sIndexGen.c_str(), L"Replacements", L""), o.m_aReplacements);
    tGetLines(pSet->GetStringS(sIndexGen.c_str(), L"HeadwordRegexSplitters", L""), o.m_aHeadwordRegexSplitters);
    fInt(sIndexGen, L"MinScorePercent", o.m_nMinScorePercent);
    const std::wstring sTables = sRoot + L"/Tables";
    fBool(sTables, L"GenerateTableList", o.m_bGenerateTableList);
    fBool(sTables, L"GenerateTableFullText", o.m_bGenerateTableFullText);
    fBool(sTables, L"GenerateTableReverseIndex", o.m_bGenerateTableReverseIndex);
    fBool(sTables, L"GenerateTableRefs", o.m_bGenerateTableRefs);
    fBool(sSounds, L"AudioTag", o.m_bAudioTag);
    fBool(sSounds, L"AudioTagNoDownload", o.m_bAudioTagNoDownload);
    fBool(sSounds, L"AudioTagControls", o.m_bAudioTagControls);
    const std::wstring sHTMLGen = sRoot + L"/HTMLGen";
    fBool(sHTMLGen, L"UseCSS", o.m_bUseCSS);
    fBool(sHTMLGen, L"AlwaysOutputClassNames", o.m_bAlwaysOutputClassNames);
}

// Plain ASCII ranges keep the answer independent of the locale: "t_1" passes, "t-1" and a letter
// with an accent do not. A leading digit is accepted.
bool tIsSafeTablePrefix(const std::wstring& sPrefix)
{
    if (sPrefix.empty())
        return false;
    for (wchar_t c : sPrefix)
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_'))
            return false;
    return true;
}

// Never returns null. Without settings the record keeps its constructed values; without document
// properties or a matching profile path it keeps the preferences read up to that point.
tsOnlinePublishingOptions* tNewOnlineExportRecord(tcDocument* pDoc)
{
    auto* p = new tsOnlinePublishingOptions();
    tcOptions* pSet = tGetOptions();
    if (!pSet)
        return p;
    const std::wstring sRoot = kRoot;
    p->m_sStyleSet = pSet->GetStringS(kRoot, L"StyleSet", L"");
    p->m_nTitleID = pSet->GetInt(sRoot, L"TitleID", 1);
    p->m_nEntryIDBase = pSet->GetInt(sRoot, L"EntryIDBase", 0);
    p->m_nEntryIDMax = pSet->GetInt(sRoot, L"EntryIDMax", 9999999);
    p->m_bOutputDropTables = pSet->GetBool(sRoot, L"OutputDropTables", false);
    p->m_bOutputCreateTables = pSet->GetBool(sRoot, L"OutputCreateTables", false);
    p->m_bOutputDeleteEntries = pSet->GetBool(sRoot, L"OutputDeleteEntries", true);
    p->m_bUpdateIndexes = pSet->GetBool(sRoot, L"UpdateIndexes", true);
    p->m_sPublishURL = pSet->GetStringS(kRoot, L"PublishURL", L"");
    // Where the default is the record's own field, a missing key keeps the value the record was
    // constructed with.
    p->m_sOutputFolder = pSet->GetStringS(kRoot, L"OutputFolder", p->m_sOutputFolder.c_str());
    p->m_sTablePrefix = pSet->GetStringS(kRoot, L"TablePrefix", L"t");
    p->m_sCharset = pSet->GetStringS(kRoot, L"Charset", p->m_sCharset.c_str());
    p->m_sTableCharset = pSet->GetStringS(kRoot, L"TableCharset", p->m_sTableCharset.c_str());
    p->m_sTableCollation = pSet->GetStringS(kRoot, L"TableCollation", p->m_sTableCollation.c_str());
    p->m_sStopWords = pSet->GetStringS(kRoot, L"StopWords", p->m_sStopWords.c_str());
    // These three belong to a document's profile. They are emptied in the settings as well as in
    // the record, so that values left by an earlier export do not carry over to a document that
    // has no profile.
    for (const wchar_t* sKey : {L"EntryIDQuery", L"TitleIDQuery", L"OverridePathImages"})
        pSet->SetStringW(sRoot, sKey, L"");
    p->m_sEntryIDQuery.clear();
    p->m_sTitleIDQuery.clear();
    p->m_sOverridePathImages.clear();
    tcProperties* pProps = pDoc ? pDoc->GetProperties() : nullptr;
    if (!pProps)
        return p;
    // The profile made for the style set now in use, else the first.
    const int nCount = tGetOnlineProfileCount(pProps);
    const int nSet = pDoc->GetCurrentStyleSet();
    const tcStyles* pStyles = nSet >= 0 && nSet < pDoc->GetNumStyleSets() ? pDoc->GetStyleSet(nSet) : nullptr;
    // A missing style set or name gives an empty string, which matches the first profile that has
    // no style set of its own.
    const std::wstring sCurrent = pStyles && pStyles->GetName() ? pStyles->GetName() : L"";
    // Profiles are numbered from 1. This value stands when none matches, and also when the count
    // is 0; the PathExists test below then decides whether there is anything to copy.
    int nProfile = 1;
    for (int i = 1; i <= nCount; ++i)
        if (pProps->GetStringS(tGetOnlineProfilePath(i).c_str(), L"StyleSet", L"") == sCurrent)
        {
            nProfile = i;
            break;
        }
    const std::wstring sPath = tGetOnlineProfilePath(nProfile);
    if (!pProps->PathExists(sPath))
        return p;
    // Copies one profile string into the settings and, if pValue is given, into the record. With
    // bOnlyWhenSet an empty profile value leaves both alone; without it, the empty value replaces
    // what was there.
    const auto fCopy = [&](const std::wstring& sFrom, const std::wstring& sTo, const wchar_t* sKey, bool bTrim,
                           bool bOnlyWhenSet, std::wstring* pValue) {
        std::wstring s = pProps->GetStringS(sFrom.c_str(), sKey, L"");
        if (bTrim)
            s = tTrimmed(s);
        if (bOnlyWhenSet && s.empty())
            return;
        pSet->SetStringW(sTo, sKey, s);
        if (pValue)
            *pValue = s;
    };
    // The one key copied only when set: a profile with a blank address keeps the one from the
    // preferences, whereas a blank style set or stop word list clears theirs.
    fCopy(sPath, sRoot, L"PublishURL", true, true, &p->m_sPublishURL);
    fCopy(sPath, sRoot, L"StyleSet", false, false, &p->m_sStyleSet);
    fCopy(sPath, sRoot, L"StopWords", false, false, &p->m_sStopWords);
    // The prefix names SQL tables: anything but letters, digits and
    // underscores is refused and the setting stays.
    {
        const std::wstring sPrefix = tTrimmed(pProps->GetStringS(sPath.c_str(), L"TablePrefix", L""));
        if (tIsSafeTablePrefix(sPrefix))
        {
            pSet->SetStringW(sRoot, L"TablePrefix", sPrefix);
            p->m_sTablePrefix = sPrefix;
        }
        else if (!sPrefix.empty())
            vkLog(L"Online publishing: profile %d's table prefix is not made of letters, digits and underscores; "
                  L"the prefix \"%s\" of the settings is kept",
                  nProfile, p->m_sTablePrefix.c_str());
    }
    // The upper limit is derived from the base and not read from the profile: a base of 20000000
    // gives 29999999.
    p->m_nEntryIDBase = pProps->GetInt(sPath, L"EntryIDBase", 0);
    p->m_nEntryIDMax = p->m_nEntryIDBase + 9999999;
    p->m_nTitleID = pProps->GetInt(sPath, L"TitleID", 1);
    pSet->SetInt(sRoot, L"EntryIDBase", p->m_nEntryIDBase);
    pSet->SetInt(sRoot, L"EntryIDMax", p->m_nEntryIDMax);
    pSet->SetInt(sRoot, L"TitleID", p->m_nTitleID);
    fCopy(sPath, sRoot, L"EntryIDQuery", true, false, &p->m_sEntryIDQuery);
    fCopy(sPath, sRoot, L"TitleIDQuery", true, false, &p->m_sTitleIDQuery);
    fCopy(sPath, sRoot, L"OverridePathImages", false, false, &p->m_sOverridePathImages);
    const std::wstring sIndexGen = sRoot + L"/IndexGen";
    // No record field is passed, since these texts still have to be split into lines. They go to
    // the settings only, and OnOK parses them from there.
    for (const wchar_t* sKey : {L"HeadwordRegexSplitters", L"Prefixes", L"Suffixes", L"Replacements"})
        fCopy(sPath + L"/IndexGen", sIndexGen, sKey, false, false, nullptr);
    // The password is put into the record and, unlike the other profile values, is not copied to
    // the settings here.
    tGetOnlineProfilePassword(pDoc, nProfile, p->m_sPublishPassword);
    return p;
}

void tRegisterOnlinePublishingExporter()
{
    // Runs even when there is no registry; only the registration itself depends on one.
    tDeclareOnlinePublishingMagic();
    if (g_pIORegistry)
        g_pIORegistry->RegisterExporter(g_OnlineGUID, 0x208, L"online", L"Vantor Online Publishing [Advanced]",
                                        &Export_OnlinePublishing, nullptr);
}

void tUnregisterOnlinePublishingExporter()
{
    if (g_pIORegistry)
        g_pIORegistry->Unregister(g_OnlineGUID);
}
