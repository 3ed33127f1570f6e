#include "services/vkNativeWidget.h"

#include <wx/window.h>

#ifdef __WXGTK__
#include <dlfcn.h>
#include <algorithm>
#include <cstdio>

namespace
{
// The toolkit's GUI library is already loaded and these are part of its
// public interface; looked up at run time so that building needs no
// headers of it beyond the toolkit's own.
template <typename F>
F tGtkFunction(const char* sName)
{
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, sName));
}

// The layout of GtkAllocation.
struct tsNativeAllocation
{
    int x, y, nWidth, nHeight;
};

tsNativeAllocation tNativeAllocationOf(void* pWidget)
{
    static const auto fGet = tGtkFunction<void (*)(void*, tsNativeAllocation*)>("gtk_widget_get_allocation");
    tsNativeAllocation a{};
    if (fGet)
        fGet(pWidget, &a);
    return a;
}

// Allocates the widget there after measuring it, as the toolkit requires.
void tAllocateMeasured(void* pWidget, const tsNativeAllocation& a)
{
    static const auto fPreferred = tGtkFunction<void (*)(void*, void*, void*)>("gtk_widget_get_preferred_size");
    static const auto fAllocate = tGtkFunction<void (*)(void*, const tsNativeAllocation*)>("gtk_widget_size_allocate");
    if (!fPreferred || !fAllocate)
        return;
    // Never below the widget's minimum: a scrolled control squeezed under
    // its scroll bars' minimum makes the toolkit complain for each bar, and
    // the parent clips what is larger anyway.
    struct tsRequisition
    {
        int nWidth, nHeight;
    } minimum{0, 0};
    fPreferred(pWidget, &minimum, nullptr);
    tsNativeAllocation b = a;
    b.nWidth = std::max(b.nWidth, minimum.nWidth);
    b.nHeight = std::max(b.nHeight, minimum.nHeight);
    fAllocate(pWidget, &b);
}
}

void tSetNativeTextFieldRTL(wxWindow* pText, bool bRTL)
{
    static const auto fEntryType = tGtkFunction<unsigned long (*)()>("gtk_entry_get_type");
    static const auto fIsA = tGtkFunction<int (*)(void*, unsigned long)>("g_type_check_instance_is_a");
    static const auto fSetAlignment = tGtkFunction<void (*)(void*, float)>("gtk_entry_set_alignment");
    static const auto fSetDirection = tGtkFunction<void (*)(void*, int)>("gtk_widget_set_direction");
    void* pWidget = pText ? pText->GetHandle() : nullptr;
    if (!pWidget || !fEntryType || !fIsA || !fSetAlignment || !fSetDirection || !fIsA(pWidget, fEntryType()))
        return;
    // GTK_TEXT_DIR_RTL is 2, GTK_TEXT_DIR_NONE (the default) 0.
    fSetDirection(pWidget, bRTL ? 2 : 0);
    if (bRTL)
        fSetAlignment(pWidget, 0.0f);
}

void tUnrealizeNativeWidget(wxWindow* pWindow)
{
    static const auto fUnrealize = tGtkFunction<void (*)(void*)>("gtk_widget_unrealize");
    if (pWindow && !pWindow->IsShown() && pWindow->GetHandle() && fUnrealize)
        fUnrealize(pWindow->GetHandle());
}

bool tIsNativeWidgetRealized(const wxWindow* pWindow)
{
    static const auto fRealized = tGtkFunction<int (*)(void*)>("gtk_widget_get_realized");
    if (!pWindow || !pWindow->GetHandle() || !fRealized)
        return true;
    return fRealized(pWindow->GetHandle()) != 0;
}

void tSizeNativeWindowBeforeFirstShow(wxWindow* pWindow)
{
    // The layout of GtkAllocation; the toolkit's headers are not needed
    // for this one structure.
    struct tsAllocation
    {
        int x, y, nWidth, nHeight;
    };
    static const auto fGet = tGtkFunction<void (*)(void*, tsAllocation*)>("gtk_widget_get_allocation");
    static const auto fSet = tGtkFunction<void (*)(void*, const tsAllocation*)>("gtk_widget_set_allocation");
    if (!pWindow || !pWindow->IsTopLevel() || pWindow->IsShown() || !pWindow->GetHandle() || !fGet || !fSet ||
        tIsNativeWidgetRealized(pWindow))
        return;
    // A first show on X11 waits for the window manager's frame sizes; the
    // toolkit then lays the window out at its current allocation, which wx
    // leaves at the 1 or 2 pixel placeholder of a new window, and every
    // menu bar, tool bar and scrolled control inside is squeezed into it
    // once (GTK's "negative content width" and distribute-allocation
    // complaints). A real size skips that placeholder layout; wx's own
    // size bookkeeping is unchanged, so the window opens where and as large
    // as before.
    const wxSize size = pWindow->GetSize();
    if (size.x < 2 || size.y < 2)
        return;
    tsAllocation allocation{};
    fGet(pWindow->GetHandle(), &allocation);
    if (allocation.nWidth > 2 && allocation.nHeight > 2)
        return;
    allocation = {0, 0, size.x, size.y};
    fSet(pWindow->GetHandle(), &allocation);
}

namespace
{
// The key under which a watched top-level's toolkit widget names its window.
const char* const kDestroyWatchKey = "vk-destroy-with-native-window";

// GTK's "destroy-event" handler: the event handled here, GTK leaves the
// widgets to the window's own destruction.
int tOnNativeWindowDestroyed(void*, void*, void* pData)
{
    static_cast<wxWindow*>(pData)->Destroy();
    return 1;
}

// The layout of Xlib's XDestroyWindowEvent; DestroyNotify is 17.
struct tsNativeDestroyEvent
{
    int nType;
    unsigned long nSerial;
    int bSendEvent;
    void* pDisplay;
    unsigned long nEventWindow;
    unsigned long nWindow;
};

// Sees the X server's word that a watched window was destroyed before the
// toolkit does. Once the toolkit has taken it, the window's frame clock is
// gone, and hiding or unrealizing the widgets then disconnects a frame
// callback from no clock (GLib's g_signal_handler_disconnect critical). So
// the window is hidden and its native resources freed here, while the
// clock still exists; what that asks of the dead X window fails harmlessly
// under an error trap, and only this window is touched.
int tOnNativeEvent(void* pXEvent, void*, void*)
{
    const auto* pEvent = static_cast<const tsNativeDestroyEvent*>(pXEvent);
    if (!pEvent || pEvent->nType != 17)
        return 0;
    static const auto fDisplay = tGtkFunction<void* (*)()>("gdk_display_get_default");
    static const auto fLookup = tGtkFunction<void* (*)(void*, unsigned long)>("gdk_x11_window_lookup_for_display");
    static const auto fUserData = tGtkFunction<void (*)(void*, void**)>("gdk_window_get_user_data");
    static const auto fGetData = tGtkFunction<void* (*)(void*, const char*)>("g_object_get_data");
    static const auto fSetData = tGtkFunction<void (*)(void*, const char*, void*)>("g_object_set_data");
    static const auto fWindowOf = tGtkFunction<void* (*)(void*)>("gtk_widget_get_window");
    static const auto fTrapPush = tGtkFunction<void (*)(void*)>("gdk_x11_display_error_trap_push");
    static const auto fTrapPop = tGtkFunction<void (*)(void*)>("gdk_x11_display_error_trap_pop_ignored");
    static const auto fUnrealize = tGtkFunction<void (*)(void*)>("gtk_widget_unrealize");
    if (!fDisplay || !fLookup || !fUserData || !fGetData || !fSetData || !fWindowOf || !fTrapPush || !fTrapPop ||
        !fUnrealize)
        return 0;
    void* pDisplay = fDisplay();
    void* pNative = pDisplay ? fLookup(pDisplay, pEvent->nWindow) : nullptr;
    void* pWidget = nullptr;
    if (pNative)
        fUserData(pNative, &pWidget);
    auto* pWindow = pWidget ? static_cast<wxWindow*>(fGetData(pWidget, kDestroyWatchKey)) : nullptr;
    // Only the top-level's own native window, not one inside it.
    if (!pWindow || pWindow->GetHandle() != pWidget || fWindowOf(pWidget) != pNative)
        return 0;
    fSetData(pWidget, kDestroyWatchKey, nullptr);
    fTrapPush(pDisplay);
    pWindow->Hide();
    fUnrealize(pWidget);
    fTrapPop(pDisplay);
    pWindow->Destroy();
    // GDK_FILTER_REMOVE: the toolkit's native window is already gone.
    return 2;
}
}

void tDestroyWhenNativeWindowGoes(wxWindow* pWindow)
{
    using tfConnect = unsigned long (*)(void*, const char*, void (*)(), void*, void*, int);
    static const auto fConnect = tGtkFunction<tfConnect>("g_signal_connect_data");
    static const auto fSetData = tGtkFunction<void (*)(void*, const char*, void*)>("g_object_set_data");
    using tfFilter = int (*)(void*, void*, void*);
    static const auto fAddFilter = tGtkFunction<void (*)(void*, tfFilter, void*)>("gdk_window_add_filter");
    if (!pWindow || !pWindow->IsTopLevel() || !pWindow->GetHandle() || !fConnect)
        return;
    // One filter of all native events serves every watched window.
    static const bool bFiltered = fAddFilter && fSetData && (fAddFilter(nullptr, &tOnNativeEvent, nullptr), true);
    if (bFiltered)
    {
        fSetData(pWindow->GetHandle(), kDestroyWatchKey, pWindow);
        // The widget may outlive the window by a reference the toolkit holds.
        pWindow->Bind(wxEVT_DESTROY, [pWindow](wxWindowDestroyEvent& event) {
            if (event.GetEventObject() == pWindow && pWindow->GetHandle())
                fSetData(pWindow->GetHandle(), kDestroyWatchKey, nullptr);
            event.Skip();
        });
    }
    fConnect(pWindow->GetHandle(), "destroy-event", reinterpret_cast<void (*)()>(&tOnNativeWindowDestroyed), pWindow,
             nullptr, 0);
}

void tPlaceUnplacedNativeChildren(wxWindow* pParent)
{
    if (!pParent)
        return;
    for (wxWindow* pChild : pParent->GetChildren())
    {
        if (!pChild->IsShown() || !pChild->GetHandle() || pChild->IsTopLevel())
            continue;
        const tsNativeAllocation a = tNativeAllocationOf(pChild->GetHandle());
        const wxRect r = pChild->GetRect();
        // Placed where the program put it.
        if (wxRect(a.x, a.y, a.nWidth, a.nHeight) == r || r.width < 1 || r.height < 1)
            continue;
        tAllocateMeasured(pChild->GetHandle(), tsNativeAllocation{r.x, r.y, r.width, r.height});
    }
}

void tReallocateNativeWidget(wxWindow* pWindow)
{
    if (!pWindow || !pWindow->IsShownOnScreen() || !pWindow->GetHandle())
        return;
    const tsNativeAllocation a = tNativeAllocationOf(pWindow->GetHandle());
    // The toolkit's placeholder of a window never laid out.
    if (a.nWidth <= 1 || a.nHeight <= 1)
        return;
    tAllocateMeasured(pWindow->GetHandle(), a);
}

namespace
{
bool tIsA(void* pObject, const char* sTypeFunction)
{
    static const auto fIsA = tGtkFunction<int (*)(void*, unsigned long)>("g_type_check_instance_is_a");
    const auto fType = tGtkFunction<unsigned long (*)()>(sTypeFunction);
    return pObject && fIsA && fType && fIsA(pObject, fType());
}

// The toolkit's tool bar of a wx tool bar (inside its event box).
void* tNativeToolbarOf(const wxWindow* pWindow)
{
    static const auto fChild = tGtkFunction<void* (*)(void*)>("gtk_bin_get_child");
    void* pWidget = pWindow ? pWindow->GetHandle() : nullptr;
    if (tIsA(pWidget, "gtk_toolbar_get_type"))
        return pWidget;
    void* pChild = fChild && tIsA(pWidget, "gtk_bin_get_type") ? fChild(pWidget) : nullptr;
    return tIsA(pChild, "gtk_toolbar_get_type") ? pChild : nullptr;
}

// The overflow arrow: the tool bar's one toggle button of its own, the
// tools being tool items.
void* tOverflowArrowOf(void* pToolbar)
{
    using tfCallback = void (*)(void*, void*);
    static const auto fForAll = tGtkFunction<void (*)(void*, tfCallback, void*)>("gtk_container_forall");
    void* pArrow = nullptr;
    if (pToolbar && fForAll)
        fForAll(pToolbar,
                [](void* pChild, void* pFound) {
                    if (tIsA(pChild, "gtk_toggle_button_get_type"))
                        *static_cast<void**>(pFound) = pChild;
                },
                &pArrow);
    return pArrow;
}
}

bool tNativeToolbarArrowUnplaced(const wxWindow* pToolbar)
{
    static const auto fVisible = tGtkFunction<int (*)(void*)>("gtk_widget_get_visible");
    void* pArrow = tOverflowArrowOf(tNativeToolbarOf(pToolbar));
    return pArrow && fVisible && fVisible(pArrow) && tNativeAllocationOf(pArrow).nWidth <= 1;
}

namespace
{
// Each layout of the toolkit's tool bar, even at an unchanged size.
void tOnNativeToolbarAllocated(void*, void*, void* pData)
{
    auto* pToolbar = static_cast<wxWindow*>(pData);
    // Not within the layout: the toolkit would drop the request.
    pToolbar->CallAfter([pToolbar] {
        static const auto fQueue = tGtkFunction<void (*)(void*)>("gtk_widget_queue_resize");
        if (fQueue && pToolbar->IsShownOnScreen() && tNativeToolbarArrowUnplaced(pToolbar))
            fQueue(tNativeToolbarOf(pToolbar));
    });
}
}

void tKeepNativeToolbarArrowPlaced(wxWindow* pToolbar)
{
    using tfConnect = unsigned long (*)(void*, const char*, void (*)(), void*, void*, int);
    static const auto fConnect = tGtkFunction<tfConnect>("g_signal_connect_data");
    void* pNative = tNativeToolbarOf(pToolbar);
    // G_CONNECT_AFTER: once the tool bar has placed its tools and arrow. The
    // native tool bar goes with the window, and the connection with it.
    if (pNative && fConnect)
        fConnect(pNative, "size-allocate", reinterpret_cast<void (*)()>(&tOnNativeToolbarAllocated), pToolbar,
                 nullptr, 1);
}

void tReleaseNativePageSize(wxWindow* pPage)
{
    static const auto fRequest = tGtkFunction<void (*)(void*, int, int)>("gtk_widget_set_size_request");
    if (pPage && pPage->GetHandle() && fRequest)
        fRequest(pPage->GetHandle(), -1, -1);
}

void tScrollNativeNotebookTabs(wxWindow* pNotebook)
{
    static const auto fScrollable = tGtkFunction<void (*)(void*, int)>("gtk_notebook_set_scrollable");
    void* pWidget = pNotebook ? pNotebook->GetHandle() : nullptr;
    if (fScrollable && tIsA(pWidget, "gtk_notebook_get_type"))
        fScrollable(pWidget, 1);
}

int tNativeLeastWidth(const wxWindow* pWindow)
{
    static const auto fWidth = tGtkFunction<void (*)(void*, int*, int*)>("gtk_widget_get_preferred_width");
    int nLeast = 0;
    int nNatural = 0;
    if (pWindow && pWindow->GetHandle() && fWidth)
        fWidth(pWindow->GetHandle(), &nLeast, &nNatural);
    return nLeast;
}

void tNativeLeastSize(const wxWindow* pWindow, int& nWidth, int& nHeight)
{
    static const auto fPreferred = tGtkFunction<void (*)(void*, int*, int*)>("gtk_widget_get_preferred_size");
    int aLeast[2] = {0, 0};
    if (pWindow && pWindow->GetHandle() && fPreferred)
        fPreferred(pWindow->GetHandle(), aLeast, nullptr);
    nWidth = aLeast[0];
    nHeight = aLeast[1];
}

void tNativeContentLeastSize(wxWindow* pWindow, int& nWidth, int& nHeight)
{
    static const auto fGetRequest = tGtkFunction<void (*)(void*, int*, int*)>("gtk_widget_get_size_request");
    static const auto fSetRequest = tGtkFunction<void (*)(void*, int, int)>("gtk_widget_set_size_request");
    void* pWidget = pWindow ? pWindow->GetHandle() : nullptr;
    int nRequestW = -1, nRequestH = -1;
    if (pWidget && fGetRequest && fSetRequest)
        fGetRequest(pWidget, &nRequestW, &nRequestH);
    const bool bHeld = nRequestW >= 0 || nRequestH >= 0;
    // The held size is put back at once; no layout runs in between.
    if (bHeld)
        fSetRequest(pWidget, -1, -1);
    tNativeLeastSize(pWindow, nWidth, nHeight);
    if (bHeld)
        fSetRequest(pWidget, nRequestW, nRequestH);
}

unsigned tNativeCurrentEventTime()
{
    static const auto fTime = tGtkFunction<unsigned (*)()>("gtk_get_current_event_time");
    return fTime ? fTime() : 0;
}

#else
void tReallocateNativeWidget(wxWindow*)
{
}

void tNativeContentLeastSize(wxWindow*, int& nWidth, int& nHeight)
{
    nWidth = nHeight = 0;
}

void tNativeLeastSize(const wxWindow*, int& nWidth, int& nHeight)
{
    nWidth = nHeight = 0;
}

bool tNativeToolbarArrowUnplaced(const wxWindow*)
{
    return false;
}

void tKeepNativeToolbarArrowPlaced(wxWindow*)
{
}

void tReleaseNativePageSize(wxWindow*)
{
}

int tNativeLeastWidth(const wxWindow*)
{
    return 0;
}

void tScrollNativeNotebookTabs(wxWindow*)
{
}

void tSetNativeTextFieldRTL(wxWindow*, bool)
{
}

void tDestroyWhenNativeWindowGoes(wxWindow*)
{
}

void tSizeNativeWindowBeforeFirstShow(wxWindow*)
{
}

void tUnrealizeNativeWidget(wxWindow*)
{
}

bool tIsNativeWidgetRealized(const wxWindow*)
{
    return true;
}

void tPlaceUnplacedNativeChildren(wxWindow*)
{
}

unsigned tNativeCurrentEventTime()
{
    return 0;
}
#endif
