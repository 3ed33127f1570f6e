// Two modal dialog shells filled with a panel: the properties dialog over
// one property set, and the generic OK/Cancel dialog around any panel.
#pragma once

#include "foundation/vkDebug.h"

#include <wx/dialog.h>

#include <string>

class CPropertiesPanel;
class tcProperties;
class wxBoxSizer;

// CDlgProperties shows the settings of a property set under a path prefix
// with one OK button; the panel stores every change at once, so callers
// ignore the result. The set is not owned and must not be null.
class CDlgProperties : public wxDialog
{
public:
    // An empty icon path, or one naming no file, keeps the default icon.
    CDlgProperties(wxWindow* pParent, tcProperties* pProperties, const std::wstring& sTitle,
                   const std::wstring& sPrefix, const std::wstring& sHeader, const std::wstring& sIconPath);
    ~CDlgProperties() override;

    tcProperties* m_pProperties;
    CPropertiesPanel* m_pPanel = nullptr;

private:
    tcDebugContext m_DebugContext{L"DlgProperties"};
};

// CDlgGeneric wraps one panel that the caller creates with the dialog as
// parent and hands to Init; only its OK button answers wxID_OK.
class CDlgGeneric : public wxDialog
{
public:
    CDlgGeneric(wxWindow* pParent, const std::wstring& sTitle, const std::wstring& sIconPath);
    ~CDlgGeneric() override;

    // InitBegin, AddPanel, InitEnd.
    void Init(wxWindow* pPanel);
    virtual void InitBegin();
    // A null panel is a programming error.
    virtual void AddPanel(wxWindow* pPanel);
    virtual void InitEnd();

    // Made by InitBegin; the dialog owns it from InitEnd on.
    wxBoxSizer* m_pSizer = nullptr;

private:
    tcDebugContext m_DebugContext{L"DlgGeneric"};
};
