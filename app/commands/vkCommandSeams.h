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
struct tsDocumentPropertiesChoice;
class tcElement;
class tcNode;
class wxWindow;

// tsCommandSeams is the one table of those calls; every member answers
// true when the receiver did the work.
struct tsCommandSeams
{
    // The node of an entry-tree item; null for an item without one.
    std::function<tcNode*(CEdit* pItem)> fnEditItemNode;
    // The item runs the tree command with the section window's entry tree.
    std::function<bool(CEdit* pItem, wxWindow* pSection, int nCommand, tcDocument* pDoc)> fnEditItemHandleCmd;

    // The dialog that adds languages to the termbase runs modally.
    std::function<bool(tcDocument* pDoc)> fnAddTermbaseLanguages;
    // The DTD editor runs modally in its styles mode with the element
    // preselected, at that size.
    std::function<bool(tcDocument* pDoc, tcElement* pElement, int nWidth, int nHeight)> fnOpenStylesDialog;
    // The document's duplicate-finder dialog opens afresh (and searches), or
    // closes.
    std::function<bool(tcDocument* pDoc)> fnOpenDupFinder;
    std::function<bool(tcDocument* pDoc)> fnCloseDupFinder;

    // The controller pops up the menu of interface switches.
    std::function<bool()> fnPopupHamburgerMenu;
    // The document error check of every section window.
    std::function<bool()> fnErrorCheck;
    // The document properties dialog runs modally over the dictionary node;
    // true on OK, with the choice filled.
    std::function<bool(tcDocument* pDoc, wxWindow* pParent, tsDocumentPropertiesChoice& choice)>
        fnDocumentPropertiesDialog;
    // The user-management dialog runs modally at that size.
    std::function<bool(tcDocument* pDoc, wxWindow* pParent, int nWidth, int nHeight)> fnUserManagementDialog;
    // The per-user statistics dialog runs modally at that size.
    std::function<bool(tcDocument* pDoc, wxWindow* pParent, int nWidth, int nHeight)> fnUserStatsDialog;
    // The section editor of the document runs.
    std::function<bool(tcDocument* pDoc)> fnSectionEditor;
    // A new modeless database administration window; the frame owns it.
    std::function<wxWindow*(tcDocument* pDoc, wxWindow* pParent)> fnCreateAdminDialog;
};

// What the document properties dialog hands back after OK: the dictionary
// node's texts and, per language section, its fields.
struct tsDocumentPropertiesChoice
{
    struct tsLanguage
    {
        std::wstring sName;
        int nOptions = 0;
        std::wstring sAlphabetQuicklinks;
        std::wstring sSearchScript;
        std::wstring sClickScript;
        std::wstring sLangCode;
    };
    // Attributes 1 "Name", 2 "Description", 4 "Copyright", 5 "URL".
    std::wstring sName;
    std::wstring sDescription;
    std::wstring sCopyright;
    std::wstring sURL;
    std::wstring sSoundPath;
    // 0 one section, 1 bilingual.
    int nLanguageCount = 0;
    tsLanguage aLanguages[2];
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
