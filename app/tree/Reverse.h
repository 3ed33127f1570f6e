// Reversing a two-section dictionary: each translation equivalent (TE) of a
// source entry becomes, in the other section, an entry whose headword is the
// TE and whose TE is the source headword. The whole-section dialog and the
// steps that the one-entry reversal shares with it.
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

class tcDocument;
class tcEntry;
class tcLanguage;
class tcNode;
class wxCheckBox;
class wxCommandEvent;
class wxRadioBox;

// Control ids of the whole-section dialog.
enum : int
{
    ID_FULLREVERSAL_OPTIONS = 6799,
    ID_FULLREVERSAL_INCOMPLETE = 6800,
    ID_FULLREVERSAL_FILTERS = 6801,
    ID_FULLREVERSAL_OK = 6802,
};

// One TE field: the element type holding it and its attribute (0 for the
// element's own text).
struct tsTEField
{
    unsigned uElementID = 0;
    unsigned uAttributeID = 0;
};

// The other section of a two-section dictionary: section 1 for section 0,
// else section 0; null without one.
tcLanguage* tReverseOtherSection(tcLanguage* pSection);
// The section's TE fields whose element type and attribute exist in the
// schema, in list order; with bFallback and none of them present, element 8
// with its text when element 8 exists and holds text.
std::vector<tsTEField> tReverseTEFields(tcLanguage* pSection, tcDocument* pDoc, bool bFallback);
// The field text of a node: the attribute's value, or for attribute 0 the
// node's text children joined and trimmed (empty when it holds no text).
std::wstring tReverseFieldText(tcNode* pNode, unsigned uAttributeID);
// The headword a reversal of the TE gets as its own TE: the lemma sign of
// the TE's closest entry or subentry; a subentry's tilde expanded, and with
// bExpandEntry also the main entry's.
std::wstring tReverseBackTranslation(tcDocument* pDoc, tcNode* pTE, bool bExpandEntry);
// Whether the target already holds a TE of the other section equal to the
// back-translation (the section's own comparison when bSectionCompare, else
// exactly).
bool tReverseHasTE(tcLanguage* pOther, tcDocument* pDoc, tcNode* pTarget, const std::wstring& sBack,
                   bool bSectionCompare, bool bFallback);
// A new entry of the other section with the headword, flagged new (and
// incomplete when asked), inserted at its sorted place; Evt_LemmaInserted.
tcEntry* tReverseCreateEntry(tcDocument* pDoc, tcLanguage* pOther, const std::wstring& sHeadword, bool bIncomplete);
// Writes the back-translation into the first TE field of the other section
// that the target's schema reaches; true when something was written.
bool tReverseWriteTE(tcDocument* pDoc, tcLanguage* pOther, tcNode* pTarget, const std::wstring& sBack);

// The running totals of a whole-section reversal.
struct tsReverseTotals
{
    int nCreated = 0;
    int nWritten = 0;
    // Existing targets whose check-out was refused.
    int nRefused = 0;
};

// The options of a whole-section reversal.
struct tsReverseOptions
{
    // 1, 2 or 3: only TEs of at most that many words; -1 all.
    int nWordLimit = -1;
    bool bMarkIncomplete = true;
    bool bUseFilters = true;
};

// The context of the per-TE step.
struct tsReverseContext
{
    tsTEField field;
    tcDocument* pDoc = nullptr;
    tcLanguage* pSource = nullptr;
    tcLanguage* pOther = nullptr;
    tcEntry* pEntry = nullptr;
    tsReverseOptions options;
    tsReverseTotals* pTotals = nullptr;
};

// Reverses one TE node of the source entry (always lets the visit go on).
bool TE_Reverse(tcNode* pNode, void* pContext);
// Reverses every entry of the section (passing the section's filter when
// asked) into the other section and renumbers its homonyms. The caller has
// checked the privileges.
tsReverseTotals tReverseSection(tcLanguage* pSection, const tsReverseOptions& options);

// CDlgReverseAll is the small modal dialog of the whole-section reversal:
// its options, and OK runs the reversal.
class CDlgReverseAll : public wxDialog
{
public:
    CDlgReverseAll(wxWindow* pParent, tcLanguage* pSection);
    ~CDlgReverseAll() override;

    void OnRadio(wxCommandEvent& event);
    void OnMarkIncomplete(wxCommandEvent& event);
    void OnUseFilters(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    tcLanguage* m_pLanguage;
    tcLanguage* m_pOther;
    tsReverseOptions m_Options;
    // What the last OK did.
    tsReverseTotals m_Totals;
    wxRadioBox* m_pOptions = nullptr;
    wxCheckBox* m_pIncomplete = nullptr;
    wxCheckBox* m_pFilters = nullptr;

    wxDECLARE_EVENT_TABLE();
};
