// The entry list's right-click menu over a section of 100,000 entries (the
// shared generator at twice its usual size, so that its first section holds
// them all) opened in the program's frame, with 10,000 entries tagged and
// one selected: building the whole menu (its idle pass, the records, the five
// bulk-action submenus, the node and text commands) against filling a
// wxMenu with the same items, labels, help texts and pictures precomputed,
// in the same run.
// Targets: at most 30 ms, and at most 2 times the plain fill.
// Needs a display (run under xvfb-run without one).
#include "vkBenchFrame.h"
#include "vkBenchGui.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "commands/vkCommandBindings.h"
#include "search/vkTextCommands.h"
#include "section/Section.h"
#include "services/vkCommandDescMenus.h"
#include "shell/KelvoniLexFrm.h"

#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/menu.h>

#include <cstdio>
#include <unistd.h>

namespace
{
volatile long g_nSink = 0;

// One menu row, as the built menu holds it.
struct tsPlainItem
{
    int nID;
    wxString sLabel;
    wxString sHelp;
    wxItemKind eKind;
    bool bSeparator;
    std::vector<tsPlainItem> aChildren;
    bool bSubmenu;
    wxBitmap bitmap;
};

std::vector<tsPlainItem> tCopyItems(wxMenu* pMenu)
{
    std::vector<tsPlainItem> a;
    for (wxMenuItem* p : pMenu->GetMenuItems())
    {
        tsPlainItem item{p->GetId(), p->GetItemLabel(), p->GetHelp(), p->GetKind(), p->IsSeparator(), {},
                         p->GetSubMenu() != nullptr, p->GetBitmap()};
        if (p->GetSubMenu())
            item.aChildren = tCopyItems(p->GetSubMenu());
        a.push_back(std::move(item));
    }
    return a;
}

size_t tCount(const std::vector<tsPlainItem>& a)
{
    size_t n = a.size();
    for (const tsPlainItem& i : a)
        n += tCount(i.aChildren);
    return n;
}

void tFill(wxMenu* pMenu, const std::vector<tsPlainItem>& a)
{
    for (const tsPlainItem& i : a)
    {
        if (i.bSeparator)
            pMenu->AppendSeparator();
        else if (i.bSubmenu)
        {
            wxMenu* pSub = new wxMenu;
            tFill(pSub, i.aChildren);
            pMenu->AppendSubMenu(pSub, i.sLabel, i.sHelp);
        }
        else
        {
            wxMenuItem* pItem = new wxMenuItem(pMenu, wxID_ANY, i.sLabel, i.sHelp, i.eKind);
            if (i.bitmap.IsOk())
                pItem->SetBitmap(i.bitmap);
            pMenu->Append(pItem);
        }
    }
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!qbench::tStartProgram("bench_app_contextmenu", argc, argv))
        return 0;
    vkLogInit(L"/dev/null");
    tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int) { return wxYES; });

    const std::string sPath8 = "/tmp/bench_app_contextmenu_" + std::to_string(getpid()) + ".wqtbase";
    const std::wstring sPath(sPath8.begin(), sPath8.end());
    {
        tcDocument doc;
        qbench::tsTermbaseOptions options;
        options.nEntries = 200000;
        qbench::BuildTermbase(doc, options);
        if (!qbench::SaveAndFreeTermbase(doc, sPath))
        {
            std::printf("bench_app_contextmenu: save failed\n");
            return 1;
        }
    }
    CFrameWindow* pFrame = qbench::tOpenInFrame("bench_app_contextmenu", sPath8);
    if (!pFrame)
        return 1;
    tcDocument* pDoc = g_App.GetDoc();
    CSection* pWindow = pFrame->GetSectionWindow(pDoc->GetDictionary()->GetSection(0));
    if (!pWindow || pWindow->m_apSorted.size() < 100000)
    {
        std::printf("bench_app_contextmenu: no section window with the entries\n");
        return 1;
    }
    // 10,000 tags, every other row from the start, and a selected entry.
    std::vector<tcNode*> apTag;
    for (size_t i = 0; i < 20000; i += 2)
        apTag.push_back(pWindow->GetSortedEntryAt(static_cast<unsigned>(i)));
    pWindow->TagNodes(apTag);
    pWindow->SetSelectedEntry(pWindow->GetSortedEntryAt(500)->GetID(), true);
    wxTheApp->ProcessIdle();
    std::printf("rows listed: %zu, tagged: %zu\n", pWindow->m_apSorted.size(), pWindow->m_anTagged.size());

    // The whole right click, with the menu handed over instead of shown.
    std::vector<tsPlainItem> aItems;
    g_fnShowPopupMenu = [&](wxWindow*, wxMenu* pMenu) {
        if (aItems.empty())
            aItems = tCopyItems(pMenu);
        g_nSink = g_nSink + static_cast<long>(pMenu->GetMenuItemCount());
    };
    wxListEvent event(wxEVT_LIST_ITEM_RIGHT_CLICK, pWindow->m_pEntryList->GetId());
    const double dMenu = qbench::tBestMs(20, [&] { pWindow->OnEntryListRightClick(event); });
    g_fnShowPopupMenu = nullptr;
    std::printf("menu items (submenus included): %zu\n", tCount(aItems));

    const double dPlain = qbench::tBestMs(20, [&] {
        wxMenu menu;
        tFill(&menu, aItems);
        g_nSink = g_nSink + static_cast<long>(menu.GetMenuItemCount());
    });
    std::printf("wxMenu filled with the same items: %.2f ms\n", dPlain);
    // Where the time goes: the idle pass alone, and the items alone.
    const double dIdle = qbench::tBestMs(20, [&] {
        wxIdleEvent idle;
        pWindow->SectOnIdle(idle);
    });
    const double dItems = qbench::tBestMs(20, [&] {
        tcEvtHandlerTest handler;
        wxMenu menu;
        pWindow->BuildEntryListContextMenu(&menu, &handler);
        g_nSink = g_nSink + static_cast<long>(menu.GetMenuItemCount());
    });
    std::printf("  of which the idle pass: %.2f ms, the items: %.2f ms\n", dIdle, dItems);
    {
        const double dText = qbench::tBestMs(20, [&] {
            std::vector<tsCommandDesc> a;
            tGenerateTextCommands(a, L"entry", L"en");
            tcEvtHandlerTest handler;
            wxMenu menu;
            tCreateTextCommandSubmenu(&menu, L"entry", L"en", a, &handler);
            g_nSink = g_nSink + static_cast<long>(a.size());
        });
        const double dNode = qbench::tBestMs(20, [&] {
            std::vector<tsCommandDesc> a;
            tGenerateCommandsNode(pWindow->GetSelectedEntry(), a);
            std::vector<std::wstring> asT, asL;
            tGetNodeTermCandidates(pWindow->GetSelectedEntry(), asT, asL);
            g_nSink = g_nSink + static_cast<long>(a.size() + asT.size());
        });
        std::printf("  one term's text commands: %.2f ms; node commands and term candidates: %.2f ms\n", dText,
                    dNode);
    }
    std::printf("entry-list context menu: %.2f ms, ratio %.2f   targets <= 30 ms and <= 2x: %s\n", dMenu,
                dPlain > 0 ? dMenu / dPlain : 0.0, dMenu <= 30 && dMenu <= 2 * dPlain ? "met" : "MISSED");
    pFrame->Destroy();
    wxTheApp->ProcessIdle();
    return 0;
}
