/*
 * Passes one call on to each section window the controller has registered, in the controller's
 * order.
 */
#include "commands/vkSectionWindows.h"

#include "commands/vkController.h"
#include "services/vkSectionFace.h"

void tRefreshAllSectionWindows()
{
    for (tiSectionFace* p : CController::GetAllSectionWindows())
        p->RefreshControls(true, true, true, true);
}

void RefreshAllPreviewWindows()
{
    for (tiSectionFace* p : CController::GetAllSectionWindows())
        p->RefreshPreview();
}

void tReinitializeAllPreviewAreas()
{
    for (tiSectionFace* p : CController::GetAllSectionWindows())
        p->ReinitializePreviewArea();
}

// The path is compared whole and with its case, so "/treeview" or "/TreeView/Font" reaches no
// window.
void tApplySettingsChange(const std::wstring& sPath)
{
    for (tiSectionFace* p : CController::GetAllSectionWindows())
        if (sPath == L"/AttrWindow")
            p->ApplySettingsChange_AttributesWindow();
        else if (sPath == L"/TreeView")
            p->ApplySettingsChange_TreeView();
}
