// The language, script and region selector: drop-down lists of the
// language-tag registry's names from which a language tag is built.
#pragma once

#include <wx/odcombo.h>
#include <wx/panel.h>

#include <string>
#include <vector>

class tcEvent;
class wxBoxSizer;
class wxCommandEvent;

// CWQLangList is one read-only drop-down list of the selector. Its popup is a
// virtual list that draws only the rows in view, so the eight thousand and
// more registry languages cost no more to show than a dozen; the toolkit's
// native choice lays out every item, for seconds, on each open and layout.
// A choice of the user sends wxEVT_COMBOBOX.
class CWQLangList : public wxOwnerDrawnComboBox
{
public:
    CWQLangList(wxWindow* pParent, wxWindowID id, const wxArrayString& asItems);

    // The item's text, not the text field's (which both bases offer).
    using wxItemContainerImmutable::GetStringSelection;
    using wxItemContainerImmutable::SetStringSelection;

protected:
    // One width for every row, so that nothing measures all the names.
    wxCoord OnMeasureItemWidth(size_t nItem) const override;
};

// Fired by every selector after a change of its selection, with (null, the
// selector).
extern tcEvent Evt_LangSelector_Changed;

// Window identifiers of the selector's lists; the variant list has none.
enum
{
    ID_LANGSELECTOR_LANGUAGE = 20050,
    ID_LANGSELECTOR_SCRIPT = 20051,
    ID_LANGSELECTOR_REGION = 20052
};

// CWQLangSelector is a row of drop-down lists (language or grandfathered
// tag, script, region, and a variant list for languages with several
// registered variants) showing registry names, never codes. Item 0 of each
// list is a prompt. The registry must be loaded before a selector is made.
class CWQLangSelector : public wxPanel
{
public:
    // bEnableNotHide: lists that do not apply are disabled (true) or hidden
    // (false). The initial name selects that language, without an event.
    CWQLangSelector(wxWindow* pParent, wxWindowID id, const std::wstring& sInitialName, bool bEnableNotHide);
    ~CWQLangSelector() override;

    // Selects the language item with that text and processes the change;
    // an unknown text selects nothing and clears the other lists.
    void SelectByName(const std::wstring& sName);
    // Back to the prompts, then the event.
    void ClearLanguageSelection();
    // The tag of the selection; empty while no language is chosen.
    std::wstring GetSelectedLanguageCode();
    // The chosen language item's text; empty while none is chosen.
    std::wstring GetLanguageName() const;

    void OnLangSelectionChanged(wxCommandEvent& event);
    void OnScriptChanged(wxCommandEvent& event);
    void OnRegionChanged(wxCommandEvent& event);

    // Null until the constructor has built it.
    wxBoxSizer* m_pSizer = nullptr;
    CWQLangList* m_pLanguage = nullptr;
    CWQLangList* m_pScript = nullptr;
    CWQLangList* m_pRegion = nullptr;
    // Null unless the chosen language has several variants.
    CWQLangList* m_pVariant = nullptr;
    bool m_bEnableNotHide;

private:
    void ProcessLangSelectionChanged();
    void SetApplies(CWQLangList* pList, bool bApplies);
    void DeleteVariantList();
    // The text of the list's chosen item, empty for the prompt or none.
    static std::wstring ChoiceText(const CWQLangList* pList, const std::vector<std::wstring>& asItems);

    // The items of the lists after their prompts, in list order; the
    // scripts' codes beside their names.
    std::vector<std::wstring> m_asLanguages;
    std::vector<std::wstring> m_asScripts;
    std::vector<std::wstring> m_asScriptCodes;
    std::vector<std::wstring> m_asRegions;
    std::vector<std::wstring> m_asVariants;

    wxDECLARE_EVENT_TABLE();
};
