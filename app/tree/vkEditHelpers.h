// What the edit commands share: the section window that shows a node, the
// follow-ups every change makes there, and the questions they ask.
#pragma once

#include <string>

class CLemmaTree;
class CSection;
class tcDocument;
class tcNode;
class tiSectionFace;
class wxWindow;

// The section window that shows the node; null without frame or window.
CSection* tEditSectionWindowOf(tcNode* pNode);
// The same window's face, for the calls the edits make of it.
tiSectionFace* tEditSectionFaceOf(tcNode* pNode);
// The entry tree of a section window; null for none.
CLemmaTree* tTreeOfSectionWindow(wxWindow* pSection);
// SelectedEntryHasChanged(true) and RebuildAttributes(false) on the section
// window of the node's language section.
void tEditRefreshSectionOf(tcNode* pNode);
// Evt_EntryChanged with the node's section window as sender and its entry.
void tEditFireEntryChanged(tcNode* pNode);
// Marks the node's entry changed (stamped) and the document dirty.
void tEditMarkEntryChanged(tcNode* pNode, tcDocument* pDoc);
// The application's no-user-interaction switch is off.
bool tEditWithUser();
// Yes/No, No the default; answers No without a user.
bool tEditAskYesNo(const std::wstring& sText, bool bWarningIcon);
// Declares /UserInterface/TreeView DontShowNodeDeleteWarning.
void tEditDeclareDeleteWarning();
// The don't-show-again question; true for Yes (at once while the setting
// is set).
bool tEditAskDeleteWarning(const std::wstring& sMessage);
// The node's children read again from their own XML, so that adjacent
// text runs and former errors are parsed afresh; nothing for no node.
void tEditReparse(tcNode* pParent, tcDocument* pDoc);
// A text or CDATA node.
bool tEditIsTextLike(const tcNode* pNode);
// The catalogue text of the key.
std::wstring tEditLoc(const char* sKey);
