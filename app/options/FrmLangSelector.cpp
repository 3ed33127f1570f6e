/*
 * Lets the user pick registry names in a row of drop-down lists and has the language database turn
 * them into a tag. The constructor fills vectors of names and makes the lists from them; a list's
 * item n stands for element n - 1, which ChoiceText maps back. ProcessLangSelectionChanged is
 * where a language choice takes effect, whether it comes from the user, the constructor or
 * SelectByName: it sets the script, decides which lists apply and rebuilds the variant list. A
 * non-null m_pSizer also marks the end of construction, and the handlers report changes only from
 * then on.
 */
#include "options/FrmLangSelector.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkFonts.h"
#include "foundation/vkHelpers.h"
#include "languages/vkLanguageDatabase.h"
#include "foundation/vkLocalisation.h"
#include "model/vkEvent.h"

#include <wx/font.h>
#include <wx/sizer.h>

tcEvent Evt_LangSelector_Changed(L"Evt_LangSelector_Changed");

namespace
{
constexpr int kLangSelectorListWidth = 94;

// The language entry of a name: looked up ignoring case, an exactly spelled
// entry that is not deprecated first.
const tsLanguageEntry* tFindSelectorLanguage(const std::wstring& sName)
{
    const tsLanguageMap* pMap = tcLanguageDatabase::m_paLanguageList;
    if (!pMap)
        return nullptr;
    auto range = pMap->equal_range(sName);
    if (range.first == range.second)
        return nullptr;
    for (auto it = range.first; it != range.second; ++it)
        if (it->first == sName && !it->second.IsDeprecated())
            return &it->second;
    // No exact, current spelling was found, so the first entry of the range serves, even if it is
    // deprecated or differs in case. The pointer leads into the database's map and is valid only
    // as long as that entry stays there.
    return &range.first->second;
}

// Deprecated grandfathered tags are not offered, so their names (which
// languages may share) do not count.
bool tIsOfferedGrandfatheredName(const std::wstring& sName)
{
    const tsSubtagMap* pMap = tcLanguageDatabase::m_paGrandFatherList;
    if (!pMap)
        return false;
    auto range = pMap->equal_range(sName);
    // Several entries can share a name; one that is not deprecated is enough.
    for (auto it = range.first; it != range.second; ++it)
        if (!it->second.IsDeprecated())
            return true;
    return false;
}

// Wide enough for nearly every registry name in the open list.
constexpr int kLangSelectorPopupWidth = 260;

// A list of 94 pixels with its prompt and items, the prompt selected.
CWQLangList* tNewSelectorList(wxWindow* pParent, wxWindowID id, const char* sPromptKey,
                              const std::vector<std::wstring>& asItems)
{
    wxArrayString as;
    as.reserve(asItems.size() + 1);
    as.Add(tLocText(sPromptKey));
    for (const std::wstring& s : asItems)
        as.Add(s);
    auto* pList = new CWQLangList(pParent, id, as);
    pList->SetSelection(0);
    return pList;
}

void tAddSelectorList(wxBoxSizer* pSizer, CWQLangList* pList, int nProportion)
{
    // The fixed width is a minimum. Lists added with proportion 1 share the spare width of the
    // row, while the variant list, added with 0, stays at its minimum.
    pList->SetMinSize(wxSize(kLangSelectorListWidth, pList->GetBestSize().GetHeight()));
    pSizer->Add(pList, nProportion, wxALL, 2);
}

void tAppendSubtagNames(const tsSubtagMap* pMap, std::vector<std::wstring>& asNames,
                        std::vector<std::wstring>* pasCodes)
{
    if (!pMap)
        return;
    for (const auto& entry : *pMap)
    {
        // Skipping comes before both appends, so that names and codes stay parallel: the code at
        // index i belongs to the name at index i.
        if (entry.second.IsDeprecated())
            continue;
        asNames.push_back(entry.first);
        if (pasCodes)
            pasCodes->push_back(entry.second.m_sSubtag);
    }
}
}

CWQLangList::CWQLangList(wxWindow* pParent, wxWindowID id, const wxArrayString& asItems)
    : wxOwnerDrawnComboBox(pParent, id, wxString(), wxDefaultPosition, wxSize(kLangSelectorListWidth, -1), asItems,
                           wxCB_READONLY)
{
}

// Where the toolkit scales pixels, 260 becomes 390 at 150 percent.
wxCoord CWQLangList::OnMeasureItemWidth(size_t) const { return FromDIP(kLangSelectorPopupWidth); }

// Combo box events are command events, so they travel from the child lists up to this panel.
wxBEGIN_EVENT_TABLE(CWQLangSelector, wxPanel)
    EVT_COMBOBOX(ID_LANGSELECTOR_LANGUAGE, CWQLangSelector::OnLangSelectionChanged)
    EVT_COMBOBOX(ID_LANGSELECTOR_SCRIPT, CWQLangSelector::OnScriptChanged)
    EVT_COMBOBOX(ID_LANGSELECTOR_REGION, CWQLangSelector::OnRegionChanged)
wxEND_EVENT_TABLE()

CWQLangSelector::CWQLangSelector(wxWindow* pParent, wxWindowID id, const std::wstring& sInitialName,
                                 bool bEnableNotHide)
    : m_bEnableNotHide(bEnableNotHide)
{
    if (!pParent)
        tAssert(__FILE__, __LINE__, "pParent");
    // The base was default-constructed, so the window only comes into being here. The font is set
    // next, before the lists are made, because children take over their parent's font when they
    // are created.
    Create(pParent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    const wxString sFace = vkFontExists("Arial Unicode MS") ? "Arial Unicode MS" : "Arial";
    SetFont(wxFont(wxNORMAL_FONT->GetPointSize(), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                   false, sFace, static_cast<wxFontEncoding>(vkGetEncoding(g_nEncoding))));

    // Languages and grandfathered tags merged by name: before each language
    // the tags whose names sort before or equal to it, by code point.
    int nInitial = 0;
    const tsLanguageMap* pLanguages = tcLanguageDatabase::m_paLanguageList;
    const tsSubtagMap* pGrandfathered = tcLanguageDatabase::m_paGrandFatherList;
    auto fAddLanguage = [&](const std::wstring& sName, bool bDeprecated) {
        if (bDeprecated)
            return;
        m_asLanguages.push_back(sName);
        // The size after the append is the item number, as the prompt takes item 0: the first name
        // appended is item 1. Without a match nInitial stays 0, the prompt.
        if (sName == sInitialName)
            nInitial = static_cast<int>(m_asLanguages.size());
    };
    if (pLanguages && pGrandfathered)
    {
        // One pass over both maps. With tags A, B, C and languages B, D the list reads A, B (tag),
        // B (language), C, D.
        auto itGf = pGrandfathered->begin();
        for (const auto& lang : *pLanguages)
        {
            for (; itGf != pGrandfathered->end() && teStrcmp(itGf->first.c_str(), lang.first.c_str()) <= 0; ++itGf)
                fAddLanguage(itGf->first, itGf->second.IsDeprecated());
            fAddLanguage(lang.first, lang.second.IsDeprecated());
        }
    }
    m_pLanguage = tNewSelectorList(this, ID_LANGSELECTOR_LANGUAGE, "SELECT_LANGUAGE", m_asLanguages);

    tAppendSubtagNames(tcLanguageDatabase::m_paScriptList, m_asScripts, &m_asScriptCodes);
    m_pScript = tNewSelectorList(this, ID_LANGSELECTOR_SCRIPT, "SELECT_SCRIPT", m_asScripts);
    tAppendSubtagNames(tcLanguageDatabase::m_paRegionList, m_asRegions, nullptr);
    m_pRegion = tNewSelectorList(this, ID_LANGSELECTOR_REGION, "SELECT_REGION", m_asRegions);

    // Processed before the row exists, so no event is fired.
    m_pLanguage->SetSelection(nInitial);
    // Brings the script and region lists into the state that fits the initial language, and may
    // already create the variant list.
    ProcessLangSelectionChanged();

    auto* pSizer = new wxBoxSizer(wxHORIZONTAL);
    tAddSelectorList(pSizer, m_pLanguage, 1);
    tAddSelectorList(pSizer, m_pScript, 1);
    tAddSelectorList(pSizer, m_pRegion, 1);
    // ProcessLangSelectionChanged had no sizer to add this list to, so it joins the row here;
    // variant lists made later are added there.
    if (m_pVariant)
        tAddSelectorList(pSizer, m_pVariant, 0);
    SetSizer(pSizer);
    // Set last, since this turns on events and layout. The panel owns the sizer after SetSizer;
    // this pointer only borrows it.
    m_pSizer = pSizer;
}

CWQLangSelector::~CWQLangSelector() = default;

std::wstring CWQLangSelector::ChoiceText(const CWQLangList* pList, const std::vector<std::wstring>& asItems)
{
    if (!pList)
        return std::wstring();
    const int n = pList->GetSelection();
    // Covers the prompt (0), no selection (-1) and a number past the names. With three names, item
    // 3 gives element 2 and item 4 gives an empty text.
    if (n <= 0 || static_cast<size_t>(n) > asItems.size())
        return std::wstring();
    return asItems[static_cast<size_t>(n) - 1];
}

void CWQLangSelector::SetApplies(CWQLangList* pList, bool bApplies)
{
    if (m_bEnableNotHide)
        pList->Enable(bApplies);
    else
        pList->Show(bApplies);
}

void CWQLangSelector::DeleteVariantList()
{
    if (!m_pVariant)
        return;
    // The sizer must let go of the list while the pointer is still good. The names are cleared
    // with the list, so that the next one starts from an empty vector.
    if (m_pSizer)
        m_pSizer->Detach(m_pVariant);
    m_pVariant->Destroy();
    m_pVariant = nullptr;
    m_asVariants.clear();
}

void CWQLangSelector::ProcessLangSelectionChanged()
{
    tcDebugInfo debug("ProcessLangSelectionChanged");
    const std::wstring sName = ChoiceText(m_pLanguage, m_asLanguages);
    // The tag test comes first: a name shared by a language and an offered grandfathered tag
    // counts as the tag. Such a tag is complete in itself, so it takes the branch in which script
    // and region do not apply.
    const tsLanguageEntry* pLanguage =
        sName.empty() || tIsOfferedGrandfatheredName(sName) ? nullptr : tFindSelectorLanguage(sName);
    if (pLanguage)
    {
        Freeze();
        // Preselects the script that the registry gives as the language's usual one. If its code
        // is at index 4, item 5 is chosen; without such a script, or if it is not offered, the
        // prompt is. The region keeps its choice from the language before.
        int nScript = 0;
        if (!pLanguage->m_sSuppressScript.empty())
            for (size_t i = 0; i < m_asScriptCodes.size(); ++i)
                if (m_asScriptCodes[i] == pLanguage->m_sSuppressScript)
                {
                    nScript = static_cast<int>(i) + 1;
                    break;
                }
        m_pScript->SetSelection(nScript);
        SetApplies(m_pScript, true);
        SetApplies(m_pRegion, true);
        DeleteVariantList();
        if (pLanguage->m_Variants.size() > 1)
        {
            for (const auto& variant : pLanguage->m_Variants)
                if (!variant.second.IsDeprecated())
                    m_asVariants.push_back(variant.first);
            m_pVariant = tNewSelectorList(this, wxID_ANY, "SELECT_VARIANT", m_asVariants);
            if (m_pSizer)
                tAddSelectorList(m_pSizer, m_pVariant, 0);
        }
        Thaw();
    }
    else
    {
        // Choices left from an earlier language must go, because GetSelectedLanguageCode reads
        // these lists even when they are hidden or disabled.
        m_pScript->SetSelection(0);
        m_pRegion->SetSelection(0);
        SetApplies(m_pScript, false);
        SetApplies(m_pRegion, false);
        DeleteVariantList();
    }
    if (m_pSizer)
    {
        // Lists may have appeared or vanished, so the row is laid out anew, then the parent, whose
        // arrangement may depend on it. The event comes last and finds the lists in their final
        // state.
        m_pSizer->Layout();
        if (GetParent())
            GetParent()->Layout();
        Refresh();
        Evt_LangSelector_Changed.Trigger(nullptr, this);
    }
}

void CWQLangSelector::SelectByName(const std::wstring& sName)
{
    tcDebugInfo debug("SelectByName");
    int nItem = 0;
    for (size_t i = 0; i < m_asLanguages.size(); ++i)
        if (m_asLanguages[i] == sName)
        {
            nItem = static_cast<int>(i) + 1;
            break;
        }
    // Zero can mean "not found" here because real items start at 1. Setting a selection from code
    // sends no combo box event, hence the direct call that follows.
    m_pLanguage->SetSelection(nItem ? nItem : wxNOT_FOUND);
    ProcessLangSelectionChanged();
}

void CWQLangSelector::ClearLanguageSelection()
{
    tcDebugInfo debug("ClearLanguageSelection");
    m_pLanguage->SetSelection(0);
    m_pScript->SetSelection(0);
    SetApplies(m_pScript, false);
    m_pRegion->SetSelection(0);
    SetApplies(m_pRegion, false);
    DeleteVariantList();
    if (m_pSizer)
        m_pSizer->Layout();
    Evt_LangSelector_Changed.Trigger(nullptr, this);
}

std::wstring CWQLangSelector::GetLanguageName() const { return ChoiceText(m_pLanguage, m_asLanguages); }

std::wstring CWQLangSelector::GetSelectedLanguageCode()
{
    std::wstring sLanguage = GetLanguageName();
    if (sLanguage.empty() || !tcLanguageDatabase::m_paLanguageList)
        return std::wstring();
    tcLanguageDatabase* pDatabase = tGetLanguageDatabase();
    // The database is given names, not codes. Lists left at the prompt, and a variant list that
    // does not exist, contribute empty texts.
    return pDatabase->GetLanguageCode(sLanguage, ChoiceText(m_pScript, m_asScripts), ChoiceText(m_pRegion, m_asRegions),
                                      ChoiceText(m_pVariant, m_asVariants));
}

void CWQLangSelector::OnLangSelectionChanged(wxCommandEvent&)
{
    tcDebugInfo debug("OnLangSelectionChanged");
    ProcessLangSelectionChanged();
}

void CWQLangSelector::OnScriptChanged(wxCommandEvent&)
{
    tcDebugInfo debug("OnScriptChanged");
    if (m_pSizer)
        Evt_LangSelector_Changed.Trigger(nullptr, this);
}

void CWQLangSelector::OnRegionChanged(wxCommandEvent&)
{
    tcDebugInfo debug("OnRegionChanged");
    if (m_pSizer)
        Evt_LangSelector_Changed.Trigger(nullptr, this);
}
