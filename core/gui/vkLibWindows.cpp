/*
 * Collects the addresses of the dialog functions in one local tsLibraryWindows and hands it over
 * in a single call, so its slots are filled before tSetLibraryWindows sees them. The sort table's
 * editor has a setter of its own, and the dialog filter and hook are installed last.
 */
#include "gui/vkLibWindows.h"

#include "foundation/vkLibraryWindows.h"
#include "languages/vkSortTable.h"

void tInstallLibraryWindows()
{
    tsLibraryWindows windows;
    windows.pfnMessageDialog = &tShowMessageDialog;
    windows.pfnFileDialog = &tShowFileDialog;
    windows.pfnWatchModalDialogs = &tWatchModalDialogs;
    windows.pfnSelectItem = &tShowSelectItemDialog;
    windows.pfnOpenProgress = &tOpenProgressWindow;
    windows.pfnShowLogWindow = &tShowLogWindow;
    windows.pfnLogWindowFrame = &tLogWindowFrame;
    windows.pfnOpenBusyInfo = &tOpenBusyInfo;
    windows.pfnCloseBusyInfo = &tCloseBusyInfo;
    windows.pfnBusyCursor = &tSetBusyCursor;
    windows.pfnCopyTextToClipboard = &tPutClipboardText;
    windows.pfnCopyTextFromClipboard = &tGetClipboardText;
    windows.pfnEnumerateFontFaces = &tEnumerateToolkitFontFaces;
    tSetLibraryWindows(windows);
    tSetSortTableEditor(&tEditSortTable);
    tInstallDialogsToTheFront();
}
