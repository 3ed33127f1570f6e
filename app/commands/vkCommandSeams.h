// Calls from the command layer into windows and dialogs that other parts of
// the program build: section windows, their entry trees and previews, the
// duplicate finder, the styles dialog, the add-languages dialog and the
// interface fonts. Each family fills its members when it exists; until then
// tCommandSeam logs the call and answers false, so a command never claims
// to have done what no window did. GUI thread only.
#pragma once

#include "foundation/vkLog.h"

#include <functional>
#include <string>

class CEdit;
class tcDocument;
class tcElement;
class tcNode;
class wxWindow;

// tsCommandSeams is the one table of those calls; every member answers
// true when the receiver did the work.
struct tsCommandSeams
{
    // The section window's link dispatcher runs the link command.
    std::function<bool(wxWindow* pSection, const std::wstring& sLink)> fnSectionLinkClicked;
    // The section window runs one of its numbered section commands.
    std::function<bool(wxWindow* pSection, int nCommand)> fnSectionDoCommand2;
    // The section window of the document's section with that index; null
    // when the section has none.
    std::function<wxWindow*(tcDocument* pDoc, int nSection)> fnSectionWindowOfSection;
    // The node of an entry-tree item; null for an item without one.
    std::function<tcNode*(CEdit* pItem)> fnEditItemNode;
    // The item runs the tree command with the section window's entry tree.
    std::function<bool(CEdit* pItem, wxWindow* pSection, int nCommand, tcDocument* pDoc)> fnEditItemHandleCmd;

    // Every section window refreshes its tree view, bilingual references,
    // attribute panels and preview.
    std::function<bool()> fnRefreshAllSectionWindows;
    // Every section window rebuilds its preview.
    std::function<bool()> fnRefreshAllPreviews;
    // Every section window re-creates its preview area.
    std::function<bool()> fnReinitializeAllPreviewAreas;
    // Every section window re-applies the settings under the path
    // ("/AttrWindow" or "/TreeView").
    std::function<bool(const std::wstring& sPath)> fnApplySettingsChange;

    // The main frame's help window shows the page.
    std::function<bool(const std::wstring& sPage)> fnShowHelp;
    // The text-commands menu pops up for the term over the main frame.
    std::function<bool(const std::wstring& sTerm)> fnShowTextCommandsMenu;
    // The dialog that adds languages to the termbase runs modally.
    std::function<bool(tcDocument* pDoc)> fnAddTermbaseLanguages;
    // The DTD editor runs modally in its styles mode with the element
    // preselected, at that size.
    std::function<bool(tcDocument* pDoc, tcElement* pElement, int nWidth, int nHeight)> fnOpenStylesDialog;
    // The document's duplicate-finder dialog opens afresh (and searches), or
    // closes.
    std::function<bool(tcDocument* pDoc)> fnOpenDupFinder;
    std::function<bool(tcDocument* pDoc)> fnCloseDupFinder;
};

// The table; every member is empty until its window family fills it.
tsCommandSeams& tCommandSeams();

// Calls the seam; an empty one logs "<name>: no receiver yet" and answers
// false (or a default-constructed result).
template <class R, class... A, class... P>
R tCommandSeam(const char* sName, const std::function<R(A...)>& fn, P&&... args)
{
    if (!fn)
    {
        vkLog(L"%S: no receiver yet, nothing done", sName);
        return R();
    }
    return fn(std::forward<P>(args)...);
}
