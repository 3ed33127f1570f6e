// The section editor panel: the document's sections in a list with a
// toolbar to rename, move, delete and add them.
#pragma once

#include "foundation/vkDebug.h"
#include "gui/vkUIControlMap.h"

#include <wx/panel.h>

class tcDocument;
class wxCommandEvent;
class wxListEvent;
class wxListCtrl;
class wxToolBar;

class CEditSections : public wxPanel
{
public:
    CEditSections(wxWindow* pParent, tcDocument* pDoc);
    ~CEditSections() override;

    void RefreshSectionList();
    void OnCommandGeneric(wxCommandEvent& event);
    void OnListItemActivated(wxListEvent& event);

    tcDocument* m_pDoc = nullptr;
    wxListCtrl* m_pList = nullptr;
    wxToolBar* m_pToolBar = nullptr;
    tcUIControlMap m_ControlMap;

private:
    tcDebugContext m_DebugContext{L"SectionEditorDialog"};
};

// Fills the command layer's section-editor hook.
void tInstallSectionEditorHook();
