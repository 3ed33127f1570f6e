// The entities page of the schema editor: the schema's named replacement
// texts, edited in place, added, removed, read from and written to entity
// declaration files. GUI thread only.
#pragma once

#include "gui/vkUIControlMap.h"

#include <wx/panel.h>

#include <string>

class tcDTD;
class tcDocument;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;
class wxTextCtrl;

enum : int
{
    ID_ENTITIES_LIST = 7141,
    ID_ENTITIES_NAME = 7142,
    ID_ENTITIES_VALUE = 7143,
    ID_ENTITIES_ADD = 7144,
    ID_ENTITIES_REMOVE = 7145,
    ID_ENTITIES_LOAD = 7146,
    ID_ENTITIES_SAVE = 7147,
};

// Reads the entity declarations of one line into the schema as the load
// does; the number of entities taken (0 or 1).
int tReadEntityDeclaration(tcDTD* pDTD, const std::wstring& sLine);
// Reads an entity file into the schema; the number of declarations taken,
// or -1 when the file cannot be opened.
int tLoadEntityFile(tcDTD* pDTD, const std::wstring& sPath);
// Writes the schema's entities as a UTF-8 entity file through a temporary
// file beside the target; false (the old file kept) on failure.
bool tSaveEntityFile(tcDocument* pDoc, const std::wstring& sPath);

// CEntities mirrors the schema's entity list row for row; the current
// entity is held by its index only.
class CEntities : public wxPanel
{
public:
    explicit CEntities(wxWindow* pParent);

    void Init(tcDocument* pDoc);
    void InsertEntityRow(int nIndex);
    void UpdateControlStates();
    // After an edit of the current entity: announces it, marks the schema
    // changed and rewrites the row.
    void EntityChanged();

    void OnListEntities(wxListEvent& event);
    void OnTextEntity(wxCommandEvent& event);
    void OnTextValue(wxCommandEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnRem(wxCommandEvent& event);
    void OnLoad(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);

    tcDocument* m_pDoc = nullptr;
    tcDTD* m_pDTD = nullptr;
    wxListCtrl* m_pList = nullptr;
    int m_nSelected = -1;
    wxTextCtrl* m_pTextEntity = nullptr;
    wxTextCtrl* m_pTextValue = nullptr;
    bool m_bIgnoreTextEvents = false;
    tcUIControlMap m_ControlMap;

private:
    void FillList();

    wxDECLARE_EVENT_TABLE();
};
