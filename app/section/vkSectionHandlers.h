// The document-model events a section window listens to and the native
// handlers that bring the window up to date. A handler called off the GUI
// thread forwards itself to the GUI thread and runs there only while its
// window still exists.
#pragma once

#include "services/vkAppEvents.h"

#include <functional>
#include <string>
#include <vector>

class CSection;
class tcEvent;

// Raised by the main toolbar's index-by chooser: (toolbar, the new index-by
// attribute or null).
extern tcEvent Evt_IndexBy;
// The index-by language of translation-memory documents; empty for none.
extern std::wstring g_sIndexByLanguage;
// The linked view (bilingual references beside the entry); false at start.
extern bool g_bLinkedView;
// Set only by the node-removal handling: while set, a changed node selection
// does not rebuild the attribute panels.
extern bool g_bSuppressAttributeRebuild;

// The events of the general handler, in the order they are registered
// (Evt_NodeInserted and Evt_AttributeModified, which have their own
// handlers, at their places in that order).
const std::vector<tcEvent*>& tSectionWindowEvents();

// Runs the call with the window on the GUI thread: at once when called
// there, otherwise queued; a queued call runs only when the window still
// exists by then.
void tRunOnSectionWindow(CSection* pWindow, std::function<void(CSection*)> fCall);
