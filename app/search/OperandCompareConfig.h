// COperandCompareConfig is the Compare page of the search-and-replace
// dialog: it edits the dialog's operand comparison (two operands and a
// relation) and follows changes of the document's DTD. GUI thread only.
#pragma once

#include <wx/panel.h>

#include <functional>
#include <memory>
#include <vector>

class tcAttribute;
class tcDocument;
class tcEvent;
class tcOperandCompare;
class wxChoice;
class wxCommandEvent;

class COperandCompareConfig : public wxPanel
{
public:
    using tpChangeListener = std::shared_ptr<std::function<void()>>;

    explicit COperandCompareConfig(wxWindow* pParent);
    ~COperandCompareConfig() override;

    // Builds the controls over the configuration (not owned); a null
    // configuration leaves the page empty.
    void Init(tcDocument* pDoc, tcOperandCompare* pConfig);
    // Refills both field choices from the DTD and selects the
    // configuration's attributes.
    void RebuildFieldLists();
    void AddChangeListener(const tpChangeListener& pListener) { m_aChangeListeners.push_back(pListener); }

    // Whether the document has gone (a choice queued while it closed comes
    // after it); the fields that named its attributes are then let go.
    bool DocumentGone();
    void OnChoice(wxCommandEvent& event);
    void OnText(wxCommandEvent& event);
    static void OnEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2);

    std::vector<tpChangeListener> m_aChangeListeners;
    tcOperandCompare* m_pCompareConfig = nullptr;
    // Item i of both field choices; item 0 ("-") is null.
    std::vector<tcAttribute*> m_aFieldAttributes;
    tcDocument* m_pDocument = nullptr;
    unsigned long long m_nDocumentHandle = 0;
    wxChoice* m_pChoiceAttr1 = nullptr;
    wxChoice* m_pChoiceAttr2 = nullptr;

private:
    void NotifyListeners();
};
