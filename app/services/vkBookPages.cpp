#include "vkBookPages.h"

#include <wx/bookctrl.h>

void tLayOutBookPages(wxBookCtrlBase* pBook)
{
    if (!pBook)
        return;
    const wxSize pageSize = pBook->GetSize() - pBook->CalcSizeFromPage(wxSize(0, 0));
    if (pageSize.x <= 0 || pageSize.y <= 0)
        return;
    for (size_t i = 0; i < pBook->GetPageCount(); ++i)
        if (wxWindow* pPage = pBook->GetPage(i))
        {
            pPage->SetSize(pageSize);
            pPage->Layout();
        }
}
