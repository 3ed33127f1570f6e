// The main frame's toolbar with its buttons and the index-by chooser. GUI
// thread only.
#pragma once

#include "services/vkToolbar.h"

#include <array>
#include <string>
#include <vector>

class tcAttribute;
class tcEvent;
class tcInterface;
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
    // Takes the current document's states when it would show the same
    // buttons, icons and chooser entries as it does; whether it did.
    bool ReuseFor(unsigned nWidth, const std::wstring& sKey);

    // Null unless the document is a TMX document or a termbase.
    wxChoice* m_pIndexBy = nullptr;
    // Image numbers of the 30 button icons, in button order.
    int m_anIcons[30] = {};

private:
    // What the toolbar shows for the current document, and the states it
    // starts in.
    struct tsContent
    {
        int nIconSize = 32;
        // 0 no chooser, 1 the languages of a TMX document, 2 the term fields
        // of a termbase.
        int nIndexBy = 0;
        std::vector<std::wstring> asIndexBy;
        int nSelection = -1;
        tcAttribute* pIndexByAttribute = nullptr;
        std::array<int, 30> anIcons{};
        std::array<wxString, 30> asLabels;
        std::array<wxString, 30> asTooltips;
        tcInterface* pMultiDocInterface = nullptr;

        // Whether two toolbars made from them look and act the same.
        bool SameLook(const tsContent& o) const;
    };
    tsContent DescribeContent(unsigned nWidth, const std::wstring& sKey) const;
    void ApplyState(const tsContent& c);
    void OnChoice(wxCommandEvent& event);

    tsContent m_Content;
    bool m_bBuilt = false;
};
