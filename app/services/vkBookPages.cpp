#include "vkBookPages.h"

#include "services/vkNativeWidget.h"

#include <wx/bookctrl.h>

namespace
{
// Books inside a page (a page's own notebook) are laid out in turn, once
// their page has given them their size.
void tLayOutBooksWithin(wxWindow* pWindow)
{
    for (wxWindow* pChild : pWindow->GetChildren())
    {
        if (pChild->IsTopLevel())
            continue;
        if (auto* pBook = dynamic_cast<wxBookCtrlBase*>(pChild))
            tLayOutBookPages(pBook);
        else
            tLayOutBooksWithin(pChild);
    }
}
}  // namespace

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
            tLayOutBooksWithin(pPage);
            // The size given here is only the first layout's, never a
            // least size for the book.
            tReleaseNativePageSize(pPage);
        }
}
