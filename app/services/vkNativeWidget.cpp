#include "services/vkNativeWidget.h"

#include <wx/window.h>

#ifdef __WXGTK__
#include <dlfcn.h>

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
#else
void tUnrealizeNativeWidget(wxWindow*)
{
}

bool tIsNativeWidgetRealized(const wxWindow*)
{
    return true;
}
#endif
