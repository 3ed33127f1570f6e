// The main frame's toolbar with its buttons and the index-by chooser. GUI
// thread only.
#pragma once

#include "services/vkToolbar.h"

#include <string>

class tcEvent;
class wxChoice;

// Raised (toolbar, attribute or null) when the user picks an index-by entry.
extern tcEvent Evt_IndexBy;
// The language picked for a TMX document; empty until one is picked.
extern std::wstring g_sIndexByLanguage;

// CWQMainToolbar is the main frame's toolbar.
class CWQMainToolbar : public CWQToolbar
{
public:
    explicit CWQMainToolbar(wxWindow* pParent);
    ~CWQMainToolbar() override;

    void InitToolbar(unsigned nWidth, unsigned nHeight, const std::wstring& sKey) override;
    void UpdateState(int nToolID) override;
    void UpdateEnabledStates() override;
    void OnEvent(tcEvent* pEvent, void* p1, void* p2) override;
    // The user picked an entry of the chooser.
    virtual void OnIndexBy();

    // Null unless the document is a TMX document or a termbase.
    wxChoice* m_pIndexBy = nullptr;
    // Image numbers of the 30 button icons, in button order.
    int m_anIcons[30] = {};

private:
    void OnChoice(wxCommandEvent& event);
};
