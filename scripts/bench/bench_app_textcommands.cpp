// The text commands and the character information tool.
// 1. tGenerateTextCommands for one term with two configured AI servers and
//    ten custom prompts, against deep-copying the finished table (what the
//    records alone cost). Target: under 5 ms.
// 2. The entry tree's text-command submenus for eight candidates, ready to
//    show (eight tables built and turned into wxMenu submenus linked on one
//    handler), against the eight table builds alone in the same run.
//    Targets: under 100 ms and at most 3 times the baseline.
// 3. The character tool's page for a text of 1,000 characters, built and
//    handed to the plain HTML view (what every keystroke does), against
//    showing the same finished page again. Target: under 300 ms.
#include "vkBenchGui.h"
#include "vkBenchOut.h"
#include "vkBenchTiming.h"

#include "foundation/vkUtils.h"
#include "languages/vkUnicode.h"
#include "languages/vkUnihan.h"
#include "model/vkValueHelpers.h"
#include "settings/vkOptions.h"
#include "services/vkAIKeys.h"
#include "preview/vkHtmlProvider.h"
#include "search/DlgCharacterHelper.h"
#include "search/vkTextCommands.h"
#include "services/vkCommandDescMenus.h"

#include <wx/frame.h>
#include <wx/menu.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
void tConfigureAI()
{
    std::wstring sPrompts;
    for (int i = 0; i < 10; ++i)
        sPrompts += L"Prompt " + std::to_wstring(i) + L"\tTell me about $term$ number " + std::to_wstring(i) +
                    (i % 2 ? L"\tXML\n" : L"\n");
    tGetOptions()->SetProperty(tTYPE_STRING, SK_AI_Servers.m_sPath, SK_AI_Servers.m_sKey,
                               L"192.168.1.50:1234\nAPI=LMStudio\n192.168.1.51:11434\nAPI=ollama");
    tGetOptions()->SetProperty(tTYPE_STRING, SK_OpenAI_CustomPrompts.m_sPath, SK_OpenAI_CustomPrompts.m_sKey,
                               sPrompts);
}

size_t tCount(const std::vector<tsCommandDesc>& a)
{
    size_t n = a.size();
    for (const tsCommandDesc& d : a)
        n += tCount(d.m_aChildren);
    return n;
}

void BenchTable()
{
    std::vector<tsCommandDesc> aTable;
    tGenerateTextCommands(aTable, L"bank holiday", L"en-GB");
    const double dGenerate = qbench::tBestMs(30, [] {
        std::vector<tsCommandDesc> a;
        tGenerateTextCommands(a, L"bank holiday", L"en-GB");
    });
    const double dCopy = qbench::tBestMs(30, [&] { std::vector<tsCommandDesc> a = aTable; });
    qbench::Out("table of one term (%zu records, 2 servers, 10 custom prompts): %.2f ms; deep copy of it %.2f ms; "
                "ratio %.2f; target under 5 ms: %s\n",
                tCount(aTable), dGenerate, dCopy, dGenerate / dCopy, dGenerate < 5 ? "met" : "MISSED");
}

void BenchNodeMenu()
{
    std::vector<std::wstring> asTerms;
    for (int i = 0; i < 8; ++i)
        asTerms.push_back(L"candidate term " + std::to_wstring(i));
    const double dTables = qbench::tBestMs(5, [&] {
        for (const std::wstring& s : asTerms)
        {
            std::vector<tsCommandDesc> a;
            tGenerateTextCommands(a, s, L"en");
        }
    });
    size_t nItems = 0;
    const double dMenu = qbench::tBestMs(5, [&] {
        tcEvtHandlerTest handler;
        wxMenu menu;
        for (const std::wstring& s : asTerms)
        {
            std::vector<tsCommandDesc> a;
            tGenerateTextCommands(a, s, L"en");
            tCreateTextCommandSubmenu(&menu, s, L"en", a, &handler);
        }
        nItems = handler.m_mapInterfaceCalls.size();
    });
    size_t nOpenItems = 0;
    // What opening the menu and then one term's submenu adds: the rows of
    // the eight submenus, then the rows of that term's groups.
    const double dOpen = qbench::tBestMs(5, [&] {
        tcEvtHandlerTest handler;
        wxMenu menu;
        std::vector<wxMenu*> apSubs;
        for (const std::wstring& s : asTerms)
        {
            std::vector<tsCommandDesc> a;
            tGenerateTextCommands(a, s, L"en");
            apSubs.push_back(tCreateTextCommandSubmenu(&menu, s, L"en", a, &handler));
        }
        wxMenuEvent open(wxEVT_MENU_OPEN, 0, &menu);
        menu.ProcessEvent(open);
        wxMenuEvent openSub(wxEVT_MENU_OPEN, 0, apSubs[0]);
        apSubs[0]->ProcessEvent(openSub);
        nOpenItems = handler.m_mapInterfaceCalls.size();
    });
    qbench::Out("node menu of 8 candidates (%zu items linked before opening): %.1f ms; 8 table builds %.1f ms; ratio %.2f; "
                "targets under 100 ms: %s, at most 3x: %s\n",
                nItems, dMenu, dTables, dMenu / dTables, dMenu < 100 ? "met" : "MISSED",
                dMenu <= 3 * dTables ? "met" : "MISSED");
    qbench::Out("  opening that menu and then one term's submenu (%zu items linked): %.1f ms in all\n", nOpenItems,
                dOpen);
}

void BenchCharacterPage()
{
    g_UnicodeDB.LoadUnicodeDB(L"CharacterDatabase");
    g_UnicodeDB.LoadUnicodeBlocks(L"CharacterDatabase");
    LoadUnihanDB(L"CharacterDatabase");
    // Latin, Greek, CJK and emoji: every kind of row.
    std::wstring sText;
    for (int i = 0; i < 1000; ++i)
    {
        const int aBases[] = {0x41, 0x3b1, 0x4e00, 0x1f600};
        sText += static_cast<wchar_t>(aBases[i % 4] + i / 4 % 20);
    }
    wxFrame* pFrame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(800, 600));
    // The plain view lays the page out inside SetPage8; the web view's work
    // happens later in its own process and is not timed here.
    g_nHTMLProvider = 0;
    CHtmlProvider* pView = CreateHTMLWindow(pFrame, nullptr, nullptr, nullptr, 0);
    pView->SetSize(0, 0, 800, 600);
    pFrame->Show();
    std::string sPage;
    const double dPage = qbench::tBestMs(5, [&] {
        sPage = tMakeCharacterHelperPage(&sText);
        pView->SetPage8(sPage);
        wxYield();
    });
    const double dBuildOnly = qbench::tBestMs(5, [&] { sPage = tMakeCharacterHelperPage(&sText); });
    // The same finished page shown again: what the view alone costs.
    const double dBaseline = qbench::tBestMs(5, [&] {
        pView->SetPage8(sPage);
        wxYield();
    });
    qbench::Out("character page of 1,000 characters (%zu bytes): %.1f ms built and shown in the plain view (building "
                "alone %.1f ms); showing the finished page alone %.1f ms; ratio %.2f; target under 300 ms: %s\n",
                sPage.size(), dPage, dBuildOnly, dBaseline, dPage / dBaseline, dPage < 300 ? "met" : "MISSED");
    DeleteHTMLWindow(pView);
    pFrame->Destroy();
}
}  // namespace

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    if (!qbench::tStartProgram("bench_app_textcommands", argc, argv))
        return 0;
    qbench::tQuietLog();
    tConfigureAI();
    BenchTable();
    BenchNodeMenu();
    BenchCharacterPage();
    wxEntryCleanup();
    return 0;
}
