// The options dialog: a notebook of the general, keyboard-shortcut,
// interface-font and property-list pages over a working copy of the
// options record, which the caller copies back after OK.
#pragma once

#include "foundation/vkDebug.h"
#include "settings/vkOptions.h"

#include <wx/dialog.h>

#include <map>
#include <string>

class wxNotebook;
class wxSize;
class wxWindow;

// The working copy the first three pages edit; the dialog's construction
// fills it from g_Options.
extern COptions g_EditedOptions;
// Set by the fonts page on every change of a face or size; cleared by the
// dialog's construction.
extern bool g_bFontsChanged;

// The dialog's size on a screen of that size: the height is the larger of
// 540 and 0.6 of the screen height, the width 1.5 times the height but at
// most 0.95 of the screen width.
wxSize tOptionsDialogSize(const wxSize& screen);

// The tab images, relative to the program's data folder, in page order.
extern const wchar_t* const g_asOptionsTabImages[4];

// After OK: copies the working copy back, saves the options, tells the
// windows when fonts changed (sender pSender), re-reads the settings derived
// from the option set and hands the current document's check-out controller
// the automatic check-out switch.
void tApplyEditedOptions(void* pSender);

// CDlgOptions is the modal options dialog; OK and Cancel end it with their
// standard identifiers.
class CDlgOptions : public wxDialog
{
public:
    explicit CDlgOptions(wxWindow* pParent);
    ~CDlgOptions() override;

    wxNotebook* m_pNotebook = nullptr;
    // Page index to image-list index; -1 for a page without image.
    std::map<int, int> m_mapPageImages;

private:
    tcDebugContext m_DebugContext{L"DlgOptions"};
};
