// Small window, list, grid and writing-direction helpers shared by the
// windows, and the two Tools commands that open folders in the file browser.
#pragma once

#include <set>

class tcDocument;
class tcNode;
class wxGrid;
class wxListCtrl;
class wxPoint;
class wxSize;
class wxTopLevelWindow;
class wxWindow;

// Escape closes the window, as it does a dialog.
void tCloseOnEscape(wxTopLevelWindow* pWindow);
// Where a window of the size stands centred over the shown window's client
// area (below its menu bar); false when pOver is null or hidden.
bool tCentredOver(const wxWindow* pOver, const wxSize& size, wxPoint& at);

// Default dialog size from the screen size: the height is the larger of
// nMinHeight and fHeightFraction of the screen height; the width is
// fAspect times that height, never above 95% of the screen width.
unsigned tGetDialogDefaultWidth(unsigned nMinHeight, double fHeightFraction, double fAspect);
unsigned tGetDialogDefaultHeight(unsigned nMinHeight, double fHeightFraction);
// Makes the size functions use this screen size instead of the display's
// (tests); 0 x 0 goes back to the display.
void tOverrideScreenSize(int nWidth, int nHeight);

// Scrolls so that the item shows with up to two items of context above it;
// nothing when it already is on the visible page or is out of range.
void tListCtrlEnsureVisibleWithContext(wxListCtrl* pList, int nItem);
// Whether the item lies on the visible page; false for no list or an item
// out of range.
bool tListCtrlIsItemVisible(wxListCtrl* pList, int nItem);

// True when the document exists and has its dictionary root.
bool tDocumentHasDictionary(tcDocument* pDoc);
// Called on every new text control and text-entry dialog; nothing to do on
// this platform.
void tNoOpControlHook(wxWindow* pControl);
// Lays the window out right-to-left or left-to-right (never the default).
void tSetWindowRTL(wxWindow* pWindow, bool bRTL);
// Whether the attribute is marked right-to-left (and not left-to-right as
// well); false without document, element type or attribute.
bool tIsAttributeRTL(tcDocument* pDoc, unsigned nElementID, unsigned nAttributeID);
// Whether headwords run right-to-left: the entry's headword attribute marked
// so, else the section's right-to-left option.
bool tIsHeadwordRTL(tcDocument* pDoc, tcNode* pSection);

// Every row selected in any way: whole rows, single cells and blocks.
std::set<int> tGetGridSelectedRows(wxGrid* pGrid);
// Shares nTotalWidth (at least 6 pixels a column) among the first nCount
// columns by weight, the rounding carried on so that the widths add up.
void tGridDistributeColumnWidths(unsigned nTotalWidth, wxGrid* pGrid, const float* pWeights, unsigned nCount);

// Tools commands: open the folder of the open document's file (the default
// documents folder when no file is open), and the folder of the log file,
// with the system's file browser; nothing when it is missing.
void Tools_OpenDocumentFolder();
void Tools_OpenLogFolder();
