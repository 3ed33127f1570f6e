// The search panel of the multi-document window: a search box with its
// options menu, a "show all" tool and the results page, whose links it
// answers (text-command menus, new entries from a result's lines, command
// links and the tag, untag and quick-filter calls of its interface).
#pragma once

#include "filters/vkSearchOptions.h"
#include "gui/vkUIControlMap.h"
#include "scripting/vkInterfaces.h"

#include <wx/panel.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

class CHtmlProvider;
class wxSearchCtrl;
class wxToolBar;

// tcSearchInterface answers the results page's tag, untag and quick-filter
// links over its own copy of the shown records.
class tcSearchInterface : public tcInterface
{
public:
    bool ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs) override;
    tcVariant ICallMethodNew(const std::string& sMethod, const std::vector<tcVariant>& aArgs) override;

    void TagAllMatches(bool bTag);
    // Gives each section window a filter of the matching entries of its own
    // section of the open document; side-document records never count.
    void QuickFilterMatches();

    std::vector<tsMatchInfo> m_aMatches;
};

class CPanelMultiDocumentManagerSearch : public wxPanel
{
public:
    explicit CPanelMultiDocumentManagerSearch(wxWindow* pParent);
    ~CPanelMultiDocumentManagerSearch() override;

    void Init();
    void DoSearch(const std::wstring& sText);
    void ShowAll();
    void DoGenericCommandTest(const std::string& sCommand, const std::vector<std::wstring>& asArgs);
    bool OnLinkClicked(const std::wstring& sLink);
    bool DoMultiDocTextCommandMenuHelper(wxWindow* pParent, const std::wstring& sLink,
                                         const std::vector<tsMatchInfo>& aMatches);

    void OnSearch(wxCommandEvent& event);
    void OnSearchMenu(wxCommandEvent& event);
    void OnCommandGeneric(wxCommandEvent& event);

    // What a TEXT_COMMAND_MENU link asks for: the term of the result's
    // heading or of one of its lines; empty when nothing is to be shown.
    static std::wstring TextCommandMenuTerm(const std::wstring& sRest, const std::vector<tsMatchInfo>& aMatches);

    // Where the text-commands menu goes (the real menu when empty).
    std::function<void(const std::wstring& sTerm)> m_fnShowTextCommands;

    tcSearchInterface m_SearchInterface;
    tcUIControlMap m_ControlMap;
    CHtmlProvider* m_pHtml = nullptr;
    std::wstring m_sLastSearch;
    tsResultsTest m_Results;
    std::map<int, std::string> m_mapMenuCommands;
    // The last page shown (tests read it back).
    std::string m_sPage;

private:
    void ShowPage(const std::wstring& sSearch, const CSearchOptions* pOptions);
    void ShowTextCommands(const std::wstring& sTerm);

    wxSearchCtrl* m_pSearch = nullptr;
    wxToolBar* m_pToolBar = nullptr;
    int m_nShowAllID = wxID_NONE;
    int m_nPartialID = wxID_NONE;
};

