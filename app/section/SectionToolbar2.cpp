// Toolbar2, the options toolbar of the preview pane: print, the preview's
// display switches, document information and the preview configuration
// menu. Each tool calls a method of the section's preview interface by name.
#include "section/Section.h"

#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkLocalisation.h"
#include "settings/vkOptions.h"
#include "services/vkImages.h"
#include "services/vkMenuItems.h"
#include "services/vkNativeWidget.h"
#include "services/vkToolbar.h"

#include <wx/sizer.h>
#include <wx/toolbar.h>

namespace
{
// One tool of Toolbar2: the short name (also the interface method), whether
// it toggles, its icon file and its label (a catalogue key when bLocalised).
struct tsToolbar2Tool
{
    // With "preview_area/" in front, this name is also the key for the icon, the tooltip and the
    // control map, so a rename has to be carried through to all of them.
    const wchar_t* sName;
    bool bCheck;
    const wchar_t* sIcon;
    const char* sLabel;
    bool bLocalised;
};

// The order here is the order of the buttons.
const tsToolbar2Tool kTools[] = {
    {L"print", false, L"Print.png", "Print Preview Area Contents", false},
    {L"toggle_multiple_style_sets_columns_view", true, L"Columns.png", "Toggle Multi-Stylesets Multi-Columns View",
     false},
    {L"ToggleSelectedEntryOnly", true, L"One.png", "MENU_FORMAT_PREVIEWSELECTEDONLY", true},
    {L"ToggleNotes", true, L"Notes.png", "SPECIALTYPES_NOTES", true},
    {L"toggle_show_usernames", true, L"Users.png", "FORMAT_SHOW_USERNAMES", true},
    {L"toggle_show_timestamps", true, L"DateTime.png", "FORMAT_SHOW_TIMESTAMPS", true},
    {L"ShowDocumentInfo", false, L"DocInfo.png", "Show Document Info", false},
    {L"config_menu", false, L"PreviewConfig.png", "Preview Config", false},
};

std::wstring tToolLabel(const tsToolbar2Tool& tool)
{
    if (!tool.bLocalised)
        return wxString::FromUTF8(tool.sLabel).ToStdWstring();
    return tStripMenuCodes(tLocText(tool.sLabel));
}
} // namespace

// Only 16 and 32 count as a choice; any other setting, 0 included, follows the main toolbar. A
// setting of 0 with a default of 1 gives "32", and "48" can only come from a default of 2.
std::wstring tPreviewToolbarIconSizeFolder(long nSetting, int nMainToolbarDefault)
{
    if (nSetting == 16)
        return L"16";
    if (nSetting == 32)
        return L"32";
    switch (nMainToolbarDefault)
    {
    case 1: return L"32";
    case 2: return L"48";
    default: return L"16";
    }
}

wxBitmap CSection::LoadImageHelper(const std::wstring& sPath)
{
    // A missing icon file gives an empty bitmap, so the tool is still added.
    if (!tFileExists(sPath))
        return wxBitmap();
    return tLoadPNG(sPath);
}

void CSection::CreateToolbar2(wxWindow* pParent)
{
    tcDebugInfo debug("CreateToolbar2");
    vkLog(L"CreateToolbar2");
    // At most one toolbar exists at a time; a further call does nothing until DelToolbar2 has
    // reset the pointer.
    if (m_pToolbar2 || !pParent)
        return;
    wxToolBar* pToolbar = new wxToolBar(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL);
    m_pToolbar2 = pToolbar;
    tKeepNativeToolbarArrowPlaced(pToolbar);

    const long nSetting = tGetOptions()->GetInt(L"/UserInterface", L"PreviewToolbarIconSize", 0);
    const std::wstring sFolder =
        tPathCombineW(tPathCombineW(g_sDataPath.ToStdWstring(), L"Common/Icons"),
                      tPreviewToolbarIconSizeFolder(nSetting, g_bLargeToolbarIcons ? 1 : 0));
    // Filled before the tools are built, because the next loop takes its icon file names from this
    // map.
    for (const tsToolbar2Tool& tool : kTools)
        m_mapToolbarIcons[std::wstring(L"preview_area/") + tool.sName] = tool.sIcon;

    for (const tsToolbar2Tool& tool : kTools)
    {
        const std::wstring sFullName = std::wstring(L"preview_area/") + tool.sName;
        if (std::wstring(tool.sName) == L"ShowDocumentInfo")
            pToolbar->AddSeparator();
        const wxBitmap bitmap = LoadImageHelper(tPathCombineW(sFolder, m_mapToolbarIcons[sFullName]));
        const std::wstring sTooltip = m_mapToolTips[sFullName];
        wxToolBarToolBase* pTool =
            pToolbar->AddTool(wxID_ANY, wxString(tToolLabel(tool)), bitmap, wxNullBitmap,
                              tool.bCheck ? wxITEM_CHECK : wxITEM_NORMAL, wxString(sTooltip), wxString());
        // wxID_ANY lets wxWidgets choose the ID, so it has to be read back from the tool before
        // the control map and the event link can use it.
        const int nID = pTool->GetId();
        m_ControlMap.AddControl(nID, sFullName);
        const std::wstring sMethod(tool.sName);
        // The method name is narrowed character by character, which holds only for plain ASCII
        // names such as those in kTools.
        LinkIDToInterfaceCall(&m_EvtHandler, m_pInterfacePreview, pToolbar, nID, std::string(sMethod.begin(), sMethod.end()),
                              {});
    }
    pToolbar->PushEventHandler(&m_EvtHandler);
    vkLog(L"Toolbar2:Realize");
    // wxWidgets needs Realize after the tools are added for them to show up; the status update
    // follows once they are in place.
    pToolbar->Realize();
    UpdateToolbar2Status();
    // A parent without a sizer gets the toolbar as a child window, but its placing is left to
    // others.
    if (wxSizer* pSizer = pParent->GetSizer())
        pSizer->Add(pToolbar, 0, wxEXPAND | wxALL, 0);
    vkLog(L"Toolbar2:Create:Done");
}

void CSection::DelToolbar2()
{
    tcDebugInfo debug("DelToolbar2");
    vkLog(L"DelToolbar2");
    if (!m_pToolbar2)
        return;
    // The section's own handler: taken off, never deleted here.
    m_pToolbar2->PopEventHandler(false);
    delete m_pToolbar2;
    // The null pointer is what lets CreateToolbar2 build the toolbar again.
    m_pToolbar2 = nullptr;
}
