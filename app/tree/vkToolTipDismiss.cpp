#include "tree/vkToolTipDismiss.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>

#include <cstring>

#ifdef __WXGTK__
#include <dlfcn.h>

namespace
{
// The toolkit's GUI library is already loaded; looked up at run time so
// that building needs no headers of it beyond the toolkit's own.
template <typename F>
F tGtkFunction(const char* sName)
{
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, sName));
}

struct tsGList
{
    void* data;
    tsGList* next;
    tsGList* prev;
};

// Calls f on each shown tooltip window; stops when f returns true.
template <typename F>
bool tForEachShownToolTip(F f)
{
    static const auto fList = tGtkFunction<tsGList* (*)()>("gtk_window_list_toplevels");
    static const auto fFree = tGtkFunction<void (*)(tsGList*)>("g_list_free");
    static const auto fTypeName = tGtkFunction<const char* (*)(void*)>("g_type_name_from_instance");
    static const auto fVisible = tGtkFunction<int (*)(void*)>("gtk_widget_get_visible");
    if (!fList || !fFree || !fTypeName || !fVisible)
        return false;
    tsGList* pList = fList();
    bool bStopped = false;
    for (tsGList* p = pList; p && !bStopped; p = p->next)
    {
        const char* sType = p->data ? fTypeName(p->data) : nullptr;
        if (sType && std::strcmp(sType, "GtkTooltipWindow") == 0 && fVisible(p->data))
            bStopped = f(p->data);
    }
    fFree(pList);
    return bStopped;
}
}

void tHideNativeToolTips()
{
    static const auto fHide = tGtkFunction<void (*)(void*)>("gtk_widget_hide");
    if (!fHide)
        return;
    tForEachShownToolTip([](void* pWidget) {
        fHide(pWidget);
        return false;
    });
}

bool tIsNativeToolTipShown()
{
    return tForEachShownToolTip([](void*) { return true; });
}
#else
void tHideNativeToolTips()
{
}

bool tIsNativeToolTipShown()
{
    return false;
}
#endif

namespace
{
class tcToolTipDismissal : public wxEventFilter
{
public:
    int FilterEvent(wxEvent& event) override
    {
        const wxEventType t = event.GetEventType();
        if (t == wxEVT_SHOW)
        {
            // A checked cast: the toolkit's own macro casts the object
            // before it checks its class.
            if (static_cast<wxShowEvent&>(event).IsShown() && dynamic_cast<wxDialog*>(event.GetEventObject()))
                tHideNativeToolTips();
        }
        else if (t == wxEVT_ACTIVATE_APP)
        {
            if (!static_cast<wxActivateEvent&>(event).GetActive())
                tHideNativeToolTips();
        }
        return Event_Skip;
    }
};
}

void tInstallToolTipDismissal()
{
    // Lives as long as the program: the application keeps only a pointer.
    static tcToolTipDismissal* s_pFilter = nullptr;
    if (s_pFilter)
        return;
    s_pFilter = new tcToolTipDismissal;
    wxEvtHandler::AddFilter(s_pFilter);
}
