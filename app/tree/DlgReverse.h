// The one-entry reversal dialog: which translation equivalents of an entry
// would become entries of the other section, which are reversed already,
// and which the user leaves out.
#pragma once

#include <wx/dialog.h>

#include <memory>
#include <string>
#include <vector>

class CHtmlProvider;
class tcDocument;
class tcEntry;
class tcLanguage;
class tcNode;
class tcNodeSet;

// One candidate that the opener reverses.
struct tsReverseCandidate
{
    tcNode* pTE = nullptr;
    unsigned uAttributeID = 0;
    std::wstring sBackTranslation;
    // The entry of the other section that gets the TE; null for a new one.
    tcEntry* pAttachTarget = nullptr;
};

// CDlgReverse works out the reversal of one source entry and shows it as a
// page whose links include or exclude each candidate.
class CDlgReverse : public wxDialog
{
public:
    CDlgReverse(wxWindow* pParent, tcDocument* pDoc, tcNode* pEntry);
    ~CDlgReverse() override;

    int GetNumExistingReversals() const;
    int GetNumToReverse() const;
    int GetNumExcluded() const;
    // The n-th included candidate without an existing reversal; false when
    // it or its attach target has left the document, or n is out of range.
    bool GetNthToReverse(int n, tsReverseCandidate& out) const;

    // The page's links: "IN_wqcmdsep_<i>" and "EX_wqcmdsep_<i>"; true when
    // handled.
    bool HandleLink(const std::wstring& sAddress);
    // Builds the page as UTF-8 (and shows it when there is a view).
    std::string BuildPage();

    tcDocument* m_pDoc;
    tcNode* m_pEntry;
    tcLanguage* m_pOther = nullptr;
    std::vector<tcNode*> m_apCandidates;
    std::vector<unsigned> m_auFieldAttribute;
    std::vector<std::wstring> m_asBackTranslation;
    std::vector<tcEntry*> m_apExisting;
    std::vector<tcEntry*> m_apAttachTarget;
    std::vector<bool> m_abExcluded;
    std::unique_ptr<tcNodeSet> m_pSourceSet, m_pCandidateSet, m_pTargetSet;
    CHtmlProvider* m_pView = nullptr;
    // The page last built.
    std::string m_sPage;

private:
    void CollectCandidates();
    static bool OnLink(void* pOwner, const wchar_t* sAddress);
};

// Writes the chosen candidates of a confirmed dialog: a new entry for each
// candidate without attach target, the back-translation as a TE of the
// target. Existing targets pass the modification gate silently; the count
// of refused ones goes to pRefused. The number of TEs written.
int tWriteReverseCandidates(CDlgReverse& dlg, int* pRefused);
