// The section window's filter graph: the panel's ticked conditions shown
// as a tree of boxes in a page of its own.
#include "section/Section.h"

#include "model/vkFilter.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "panels/vkFilterGraph.h"
#include "preview/vkHTMLPopup.h"

#include <wx/utils.h>

void CSection::DoFilterGraph()
{
    tcDebugInfo dbg("DoFilterGraph");
    vkLog(L"DoFilterGraph");
    std::vector<tcFilter*> apLocal;
    std::wstring sPage;
    {
        wxBusyCursor busy;
        tcFilter* pFilter = BuildPanelFilter(apLocal);
        sPage = tBuildFilterGraphPage(pFilter);
    }
    for (tcFilter* p : apLocal)
        delete p;
    vkLog(L"DoFilterGraph:Show");
    tHTMLPopup(this, L"Filter visualization", sPage, -1, -1, 900, 600);
}
