// The command interfaces of a section window: their creation and clean-up,
// the preview's command table and its one layout command.
#include "section/Section_Interface.h"

#include "commands/vkController.h"
#include "commands/vkDocController.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFormat.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkNode.h"
#include "settings/vkOptions.h"
#include "panels/Section_Format.h"
#include "section/Section.h"

#include <wx/string.h>

// Gives a section window its two heap-allocated command interface objects, each built with a
// pointer back to the window, and carries out commands that arrive as method names. The window
// owns both objects through raw pointers from creation until clean-up. The two command methods
// compare the name with the ones they know, call the matching member of the window and return
// whether the name was known.
void CSection::CreateInterfaces()
{
    tcDebugInfo debug("CreateInterfaces");
    m_pInterfaceSection = new tcInterfaceSection(this);
    m_pInterfacePreview = new tcInterfaceSectionPreview(this);
}

// Deletes in the reverse order of creation. Each pointer is nulled after its delete, so a second
// call finds nothing to free.
void CSection::CleanupInterfaces()
{
    tcDebugInfo debug("CleanupInterfaces");
    if (m_pInterfacePreview)
    {
        delete m_pInterfacePreview;
        m_pInterfacePreview = nullptr;
    }
    if (m_pInterfaceSection)
    {
        delete m_pInterfaceSection;
        m_pInterfaceSection = nullptr;
    }
}

// True means the name was recognised, not that anything changed: "ToggleDuplicateFinder" in a
// section without m_bIsLanguage does nothing and still returns true. The argument list is ignored.
bool CSection::ICallMethod_Preview(const std::string& sMethod, const std::vector<std::wstring>&)
{
    tcDebugInfo debug("ICallMethod_Preview");
    if (sMethod == "config_menu")
        Preview_ConfigMenu();
    else if (sMethod == "ShowDocumentInfo")
        ShowDocumentInfo();
    else if (sMethod == "toggle_multiple_style_sets_columns_view")
    {
        tcOptions* pOptions = tGetOptions();
        // A missing option reads as false, so the first toggle yields true.
        const bool bNew = !pOptions->GetBool(L"/Preview", L"MultipleStyleSetsColumnView", false);
        // A negative index means the property does not exist yet, so it is created with its type
        // and the value as text.
        if (pOptions->FindPropertyIndex(L"/Preview", L"MultipleStyleSetsColumnView") < 0)
            pOptions->SetProperty(tTYPE_BOOL, L"/Preview", L"MultipleStyleSetsColumnView", bNew ? L"true" : L"false");
        else
            pOptions->SetBool(L"/Preview", L"MultipleStyleSetsColumnView", bNew);
        RefreshPreview();
        UpdateToolbar2Status();
    }
    else if (sMethod == "ToggleDuplicateFinder")
    {
        if (m_bIsLanguage)
            if (CController* pController = tController())
                if (CDocController* pDocController = pController->GetDocController(m_pDoc))
                    pDocController->ToggleDuplicateFinder();
    }
    else if (sMethod == "print")
        Preview_Print();
    else if (sMethod == "toggle_show_timestamps" || sMethod == "toggle_show_usernames")
    {
        if (sMethod == "toggle_show_timestamps")
            m_FormatSettings.bTimestamps = !m_FormatSettings.bTimestamps;
        else
            m_FormatSettings.bUsernames = !m_FormatSettings.bUsernames;
        // The flag is already flipped here, so the toggle holds even when there is no format page
        // to bring in line.
        if (m_pFormat)
            m_pFormat->SyncShowOptions();
        OnFormatSettingsChanged(-1);
    }
    else if (sMethod == "ToggleNotes")
        ToggleNotes();
    else if (sMethod == "ToggleSelectedEntryOnly")
        ToggleSelectedEntryOnly();
    else
        return false;
    return true;
}

bool CSection::GenericCommandExperimentDo_Layout(const std::wstring& sMethod)
{
    tcDebugInfo debug("GenericCommandExperimentDo_Layout");
    if (sMethod != L"toggle_columns_mode")
        return false;
    Preview_TerminologyToggleColumnsMode();
    return true;
}
