// The panel that lists the properties of one property set as a table and
// edits a value when its row is activated.
#pragma once

#include "foundation/vkDebug.h"

#include <wx/panel.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class tcProperties;
class tcVar;
class wxListCtrl;
class wxListEvent;
class wxSizeEvent;

// Window identifier of the panel's list.
enum
{
    ID_PROPERTIESPANEL_LIST = 19199
};

// The texts the panel shows in its Value, Default and Type columns.
// A password's value is masked; its default is shown as it is.
std::wstring tPropertiesPanelValueText(int eType, int eMetatype, const std::wstring& sValue);
std::wstring tPropertiesPanelDefaultText(int eType, const std::wstring& sDefault);
std::wstring tPropertiesPanelTypeText(int eType, int eMetatype);

// CPropertiesPanel shows the properties of a set whose path begins with a
// prefix, in six columns, and stores a changed value in the set at once.
// The set is not owned and must outlive the panel.
class CPropertiesPanel : public wxPanel
{
public:
    using tfChangeListener = std::function<void(const tcVar&)>;

    CPropertiesPanel(wxWindow* pParent, tcProperties* pProperties, const std::wstring& sPrefix,
                     const wxSize& size = wxDefaultSize, const std::wstring& sTitle = std::wstring());

    // Edits the property of the activated row.
    void OnListProperties(wxListEvent& event);
    void OnSize(wxSizeEvent& event);
    // Edits the property shown in a row, as activating it does.
    void EditRow(long nRow);

    // Told after every stored change, in order, with the property's
    // declaration; empty entries are skipped.
    std::vector<std::shared_ptr<tfChangeListener>> m_aChangeListeners;
    tcProperties* m_pProperties;
    wxListCtrl* m_pList = nullptr;
    std::wstring m_sPrefix;
    // Row index to property index in the set.
    std::map<long, unsigned> m_mapRows;

private:
    void LayoutValueColumn();

    tcDebugContext m_DebugContext{L"PropertiesPanel"};
};
