// Native widget state that the toolkit keeps to itself.
#pragma once

class wxWindow;

// Frees the native resources of a window that is not shown, so that the
// controls made inside it get theirs only when it first comes on screen.
// Nothing where the toolkit has no such state.
void tUnrealizeNativeWidget(wxWindow* pWindow);

// True while the window holds its native resources (always true where the
// toolkit has no such state).
bool tIsNativeWidgetRealized(const wxWindow* pWindow);

// Gives a top-level window that has never been shown its own size as the
// native window's size, so that the first layout of its contents (which on
// X11 the toolkit runs before the window manager has answered) places the
// menu bar, tool bar and controls at that size instead of a 2-pixel
// placeholder. Call it once, just before the first Show. Nothing once the
// window is shown or where the toolkit has no such state.
void tSizeNativeWindowBeforeFirstShow(wxWindow* pWindow);

// Lays a one-line text field out for text written right to left, or back
// to the default. The toolkit takes a right alignment relative to the
// text's own direction, so a right-aligned field shows right-to-left text
// at its left: the field's direction is set instead, its alignment at the
// start. Nothing for other windows or where the toolkit has no such state.
void tSetNativeTextFieldRTL(wxWindow* pText, bool bRTL);

// A top-level window whose native window another program destroyed (a
// window manager's or a script's kill of the window) is destroyed with it,
// in order; the toolkit would otherwise free its widgets under the window,
// which then touches them when it goes. Nothing where the toolkit has no
// such state.
void tDestroyWhenNativeWindowGoes(wxWindow* pWindow);

// Places the shown children of the window where the program put them when
// the toolkit holds them elsewhere: controls made or moved while the
// toolkit was laying out their parent can keep the toolkit's placeholder
// (an undrawn 1x1 widget that no click reaches) or their old place until
// the parent's size next changes. Nothing where the toolkit has no such
// state.
void tPlaceUnplacedNativeChildren(wxWindow* pParent);

// Lays the window's contents out again at once, where the toolkit holds the
// window now. A change inside a window that the toolkit placed while it was
// laying out the window's parent (a notebook page added, and its tab) can
// otherwise wait, drawn but without a size, until something else resizes
// the top-level window. Nothing before the window has a size of its own or
// where the toolkit has no such state.
void tReallocateNativeWidget(wxWindow* pWindow);

// True while a tool bar shows its overflow arrow (the button that opens the
// tools that do not fit) without ever having given it a size: the toolkit
// shows the arrow while it lays the tool bar out and does not lay it out
// again, and a later layout of the arrow alone at the 1x1 placeholder
// prints "Negative content width" on the terminal. False for other
// windows and where the toolkit has no such state.
bool tNativeToolbarArrowUnplaced(const wxWindow* pToolbar);

// After each layout of the tool bar, once the toolkit's layout is over,
// lays the tool bar out again when its overflow arrow was left unplaced.
// Call it once for each tool bar.
void tKeepNativeToolbarArrowPlaced(wxWindow* pToolbar);

// Lets the toolkit size a notebook page as its notebook's page area again.
// The toolkit holds the size the program last gave a page as the page's
// least size: a page sized before the first show would otherwise keep its
// notebook from ever being smaller than it was then, and a window that
// comes up smaller (the window manager's frame taken off) or is made
// smaller later squeezes the notebook below that. Nothing where the
// toolkit has no such state.
void tReleaseNativePageSize(wxWindow* pPage);

// Lets a notebook whose tabs do not all fit scroll them with arrows at
// its ends, so that its least width is that of one tab and the arrows,
// not of every tab side by side. Nothing for other windows or where the
// toolkit has no such state.
void tScrollNativeNotebookTabs(wxWindow* pNotebook);

// The least width the toolkit draws the window in (a notebook's tab strip,
// for one), which the program's own best size may not know; 0 where the
// toolkit has no such state.
int tNativeLeastWidth(const wxWindow* pWindow);

// The least size the toolkit lays the window out in (a scrolled control
// needs room for its scroll bars); 0 x 0 where the toolkit has no such state.
void tNativeLeastSize(const wxWindow* pWindow, int& nWidth, int& nHeight);

// The least size the toolkit can draw the window in by its contents alone
// (a scrolled control's scroll bars, a notebook's tab strip), not counting
// the size the program last gave it, which the toolkit holds as a least
// size too; 0 x 0 where the toolkit has no such state.
void tNativeContentLeastSize(wxWindow* pWindow, int& nWidth, int& nHeight);

// The time the toolkit gave the user's input event being handled now (a
// key press, a click), the same for every step of its handling; 0 when no
// such event is being handled or where the toolkit has no such state.
unsigned tNativeCurrentEventTime();
