// The multi-document window "Multi-Document Smart-Search": the list of side
// documents with its load buttons and auto-add menu, and the search panel;
// and the auto-add of a side document's units as new entries.
#pragma once

#include "gui/vkUIControlMap.h"

#include <wx/minifram.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

class CPanelMultiDocumentManagerSearch;
class tcDocument;
class tcEntry;
class wxCloseEvent;
class wxListCtrl;
class wxListEvent;
struct tsMatchInfo;

class CDlgMultiDocumentManager : public wxMiniFrame
{
public:
    explicit CDlgMultiDocumentManager(wxWindow* pParent);
    ~CDlgMultiDocumentManager() override;

    void DoCommand(const std::string& sName, const std::vector<std::wstring>& asArgs);
    void ShowAll();
    // The texts of the selected list items in list order, empty ones left out.
    std::vector<std::wstring> GetSelectedPaths() const;

    void OnCommand(wxCommandEvent& event);
    void OnDocumentAdded(uint32_t nIndex, const std::wstring& sPath);
    void OnListRightClick(wxListEvent& event);
    void OnClose(wxCloseEvent& event);

    CPanelMultiDocumentManagerSearch* GetSearchPanel() const { return m_pSearchPanel; }
    wxListCtrl* GetDocumentList() const { return m_pList; }

    tcUIControlMap m_ControlMap;
    std::map<std::wstring, std::wstring> m_mapToolTips;

private:
    wxListCtrl* m_pList = nullptr;
    CPanelMultiDocumentManagerSearch* m_pSearchPanel = nullptr;
    int m_nListener = 0;
};

// Adds every unit of a TMX or XLIFF source as a new entry of the target,
// for a user allowed to create entries and edit the schema.
void tAutoAddAllEntriesFromDocument(tcDocument* pTarget, tcDocument* pSource);
// A new entry of the document from the record's lines, in the current
// section (the first when none is current); null when nothing was made.
tcEntry* tAddAllLines(tcDocument* pDoc, const tsMatchInfo& record);

// The frame's one window: made on first use, then shown and raised.
CDlgMultiDocumentManager* OpenMultiDocumentManager(wxWindow* pParent);
// The window when it exists, else null.
CDlgMultiDocumentManager* tMultiDocumentManagerWindow();
// Registers the "multidoc" interface and fills the manager's service hooks.
void tInstallMultiDocInterface();
// The frame's window opens and runs "load"; false without a frame.
bool tOpenMultiDocSearch();
