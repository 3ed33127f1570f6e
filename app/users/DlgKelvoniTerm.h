// Termbase set-up: the record of languages, per-term fields and optional
// texts a user picks for a new termbase or for languages added to one; the
// schema work that turns it into language element types; the properties
// dialog and its two panels; and the routes that add languages and terms to
// an existing termbase.
#pragma once

#include "model/vkAttribute.h"
#include "model/vkStyle.h"
#include "foundation/vkDebug.h"
#include "gui/vkUIControlMap.h"

#include <wx/dialog.h>
#include <wx/panel.h>

#include <string>
#include <vector>

class tcDocument;
class tcElement;
class tcElementOrderItems;
class tcNode;
struct tsMatchInfo;
class wxButton;
class wxCheckListBox;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;
class CTextCtrl;

// tsTermLanguage is one termbase language: its display name (the element
// type's name) and its language tag (the fixed "xml:lang" value).
struct tsTermLanguage
{
    tsTermLanguage() = default;
    tsTermLanguage(const std::wstring& sName, const std::wstring& sCode) : m_sName(sName), m_sCode(sCode) {}
    bool operator==(const tsTermLanguage& o) const { return m_sName == o.m_sName && m_sCode == o.m_sCode; }

    std::wstring m_sName;
    std::wstring m_sCode;
};

// tsTermField is one per-term field: an attribute every language element
// gets when the field is selected.
struct tsTermField
{
    tsTermField() = default;

    std::wstring m_sName;
    bool m_bSelected = false;
    // The field holds the term itself (SPECIAL_TERM_TERM).
    bool m_bIsTerm = false;
    tcStyle m_Style;
    teType m_nType = ATTR_CDATA;
    teDefaultType m_nDefaultType = ATTRDEF_IMPLIED;
    std::vector<std::wstring> m_asListItems;
};

// tsTermbaseSetup is what the user chose: five optional texts, the languages
// in creation order and the per-term fields. A new record holds the eight
// default fields and no languages.
struct tsTermbaseSetup
{
    tsTermbaseSetup();

    std::wstring m_sName;
    std::wstring m_sDescription;
    std::wstring m_sCopyright;
    std::wstring m_sURL;
    std::wstring m_sSoundPath;
    std::vector<tsTermLanguage> m_aLanguages;
    std::vector<tsTermField> m_aFields;
};

// The ten text colours that language elements take in turn.
extern const wchar_t* const g_asTermLanguageColours[10];

// Creates an element type per new language of the record with the selected
// fields, registers it as a term language and gives every existing entry a
// node of it. Needs privilege 100, the right to edit entries and, for a
// database, the lock. Reads only the languages and fields of the record.
void SetupTermbaseLanguages(tcDocument* pDoc, const tsTermbaseSetup& setup);
// Moves the attribute's order item to the end; null arguments do nothing.
void Helper_MoveAttrStyleToEnd(tcElementOrderItems* pItems, tcAttribute* pAttribute);
// The whole schema of a new termbase: the core's empty term schema, the
// record's languages and the entry's Notes, Created and Modified.
void CreateDefaultTermDTD(tcDocument* pDoc, const tsTermbaseSetup& setup);

// The dialog "Add new languages to existing termbase".
void TermbaseAddAdditionalLanguages(tcDocument* pDoc);
// The termbase language whose tag matches exactly (case-insensitive), else
// the first whose primary subtag matches; null when none.
tcElement* FindClosestMatchingTermLang(tcDocument* pDoc, const std::wstring& sTag);
// Fills the service hooks by which lower folders find and add a termbase's
// languages (a TBX merged into a termbase).
void tInstallTermbaseLanguageSeams();
// Files each line of the match as the term of its language in the entry,
// setting up a missing language for a user with privilege 100.
void tAddAllLines_wqTerm(tcDocument* pDoc, tcNode* pEntry, const tsMatchInfo& match);


// CPanelLanguages edits the languages and the per-term field ticks of a
// record in place.
class CPanelLanguages : public wxPanel
{
public:
    CPanelLanguages(tsTermbaseSetup* pSetup, wxWindow* pParent);
    ~CPanelLanguages() override;

    // Appends the indices of the selected rows, ascending.
    void GetSelectedLanguages(std::vector<int>& aOut) const;
    // Appends the language, as "Add language" does with a chosen one;
    // false when the name is empty or the pair is already listed.
    bool AddLanguage(const std::wstring& sName, const std::wstring& sCode);

    void OnLanguagesItemSelected(wxListEvent& event);
    void OnLanguagesItemDeselected(wxListEvent& event);
    void OnFields(wxCommandEvent& event);
    void basicOnAdd(wxCommandEvent& event);
    void OnDel(wxCommandEvent& event);
    void OnMoveU(wxCommandEvent& event);
    void OnMoveD(wxCommandEvent& event);

    tsTermbaseSetup* m_pSetup;
    wxListCtrl* m_pLanguages = nullptr;
    wxCheckListBox* m_pFields = nullptr;
    wxButton* m_pDel = nullptr;
    wxButton* m_pUp = nullptr;
    wxButton* m_pDown = nullptr;
    tcUIControlMap m_Controls;

private:
    void UpdateButtons();
    void WriteRow(int nRow);
    void Move(int nBy);

    tcDebugContext m_DebugContext{L"PanelLanguages"};
};

// CPanelBasic edits the five optional texts of a record in place.
class CPanelBasic : public wxPanel
{
public:
    CPanelBasic(tsTermbaseSetup* pSetup, wxWindow* pParent);
    ~CPanelBasic() override;

    void OnName(wxCommandEvent& event);
    void OnDescription(wxCommandEvent& event);
    void OnCopyright(wxCommandEvent& event);
    void OnURL(wxCommandEvent& event);
    void OnSoundPath(wxCommandEvent& event);

    tsTermbaseSetup* m_pSetup;
    CTextCtrl* m_apTexts[5] = {};

private:
    tcDebugContext m_DebugContext{L"PanelBasic"};
    wxDECLARE_EVENT_TABLE();
};

// CDlgTermProperties edits its own copy of a set-up record; the caller reads
// m_Setup back after OK.
class CDlgTermProperties : public wxDialog
{
public:
    CDlgTermProperties(const wxString& sTitle, wxWindow* pParent, const tsTermbaseSetup& setup);
    ~CDlgTermProperties() override;

    // Under the stress tests: nine test languages and OK without showing.
    int ShowModal() override;

    tsTermbaseSetup m_Setup;
    tcUIControlMap m_Controls;
    CPanelLanguages* m_pPanelLanguages = nullptr;
    CPanelBasic* m_pPanelBasic = nullptr;

private:
    tcDebugContext m_DebugContext{L"DlgTermProperties"};
};
