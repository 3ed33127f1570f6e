// The option pages of the HTML, RTF and XML exports in the export options
// dialog. Each is bound to its exporter's option record, which the shell
// owns, and writes the user's choices into it as they are made.
#pragma once

#include "options/vkExportPanel.h"

class CPropertiesPanel;
class wxButton;
class wxCheckBox;
class wxCommandEvent;
class wxRadioBox;
class wxTextCtrl;
struct tsHTMLOptions;
struct tsRTFOptions;
struct tsXMLExportOptions;

// Window identifiers of the pages.
enum
{
    ID_EXPORTHTML_OUTPUTAS = 10399,
    ID_EXPORTHTML_TEMPLATEFILE = 10400,
    ID_EXPORTHTML_BROWSE = 10401,
    ID_EXPORTHTML_USESTYLESHEETS = 10402,
    ID_EXPORTHTML_OVERRIDEIMAGEPATH = 10403,
    ID_EXPORTHTML_IMAGEPATH = 10404,
    ID_EXPORTRTF_HEADER = 9699,
    ID_EXPORTRTF_COLOUR = 9700,
    ID_EXPORTRTF_OPENFILE = 9701,
    ID_EXPORTRTF_SPLIT = 9702,
    ID_EXPORTXML_FIRST = 10499,
    ID_EXPORTXML_LAST = 10503
};

// CHTMLOptions: output mode, template file, stylesheets, image path
// override, and the /Exporters/HTML settings grid.
class CHTMLOptions : public CExportPanel
{
public:
    // Sets the record's output mode to 0 (one large file).
    CHTMLOptions(wxWindow* pParent, tsHTMLOptions* pOptions);
    virtual void CreatePage();

    void OnOutputAs(wxCommandEvent& event);
    void OnTemplateText(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnUseStylesheets(wxCommandEvent& event);
    void OnOverrideImagePath(wxCommandEvent& event);
    void OnImagePathText(wxCommandEvent& event);

    tsHTMLOptions* m_pOptions;
    wxRadioBox* m_pOutputAs = nullptr;
    wxTextCtrl* m_pTemplateFile = nullptr;
    wxButton* m_pBrowse = nullptr;
    wxCheckBox* m_pUseStylesheets = nullptr;
    wxCheckBox* m_pOverrideImagePath = nullptr;
    wxTextCtrl* m_pImagePath = nullptr;
    CPropertiesPanel* m_pProperties = nullptr;

private:
    wxDECLARE_EVENT_TABLE();
};

// CRTFOptions: running header, colours, open file, split by letter (kept
// in /Exporters/RTF, stored only in OnOK), and the /Exporters/RichTextFormat
// settings grid.
class CRTFOptions : public CExportPanel
{
public:
    CRTFOptions(wxWindow* pParent, tsRTFOptions* pOptions);
    virtual void CreatePage();
    void OnOK() override;

    void OnCheck(wxCommandEvent& event);

    tsRTFOptions* m_pOptions;
    wxCheckBox* m_apChecks[4] = {nullptr, nullptr, nullptr, nullptr};
    CPropertiesPanel* m_pProperties = nullptr;

private:
    wxDECLARE_EVENT_TABLE();
};

// CXMLOptions: the five switches of the XML writers, clear at every export.
class CXMLOptions : public CExportPanel
{
public:
    CXMLOptions(wxWindow* pParent, tsXMLExportOptions* pOptions);
    virtual void CreatePage();

    void OnCheck(wxCommandEvent& event);

    tsXMLExportOptions* m_pOptions;
    wxCheckBox* m_apChecks[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};

private:
    wxDECLARE_EVENT_TABLE();
};
