// Speed of the "Select language" dialog over the full language registry, as
// the user meets it (shown, laid out and painted by the toolkit), against a
// bare wxListCtrl holding the same rows in a dialog of the same size:
// - open: building and showing the dialog until the display has settled
//   (target: under 300 ms);
// - filter: one keystroke in the name field until the display has settled,
//   against refilling the bare list with the names that contain the text
//   (target: under 50 ms per key).
//   bench_app_langchooser [registry folder]   (default: LanguageRegistry,
//   which the build generates into build/bin)
#include "languages/vkLanguageDatabase.h"
#include "model/vkEvent.h"
#include "options/FrmLangSelector.h"
#include "options/vkPanelLangSelector.h"
#include "options/vkWidgetDialog.h"
#include "vkBenchGui.h"
#include "vkBenchTiming.h"

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <string>
#include <vector>

namespace
{
void Report(const char* sWhat, double dMs, const char* sBase, double dBaseMs, double dTargetMs)
{
    const double dRatio = dBaseMs > 0 ? dMs / dBaseMs : 0.0;
    std::printf("%-22s %9.2f ms   baseline %-26s %9.2f ms   ratio %6.2f   target %.0f ms  %s\n", sWhat, dMs, sBase,
                dBaseMs, dRatio, dTargetMs, dMs <= dTargetMs ? "met" : "MISSED");
}

// Runs the toolkit until it has nothing left to lay out or paint.
void Settle(wxWindow* pWindow)
{
    for (int nRound = 0; nRound < 3; ++nRound)
    {
        pWindow->Update();
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

std::vector<std::wstring> Keystrokes()
{
    std::vector<std::wstring> a;
    for (const wchar_t* sWord : {L"English", L"Spanish", L"Mandarin Chinese", L"Swahili", L"arabic"})
    {
        const std::wstring s = sWord;
        for (size_t n = 1; n <= s.size(); ++n)
            a.push_back(s.substr(0, n));
    }
    return a;
}

std::wstring Lower(std::wstring s)
{
    for (wchar_t& c : s)
        c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

// The rows the bare list shows: every name the chooser's language list
// holds.
std::vector<std::wstring> LanguageRows()
{
    std::vector<std::wstring> a;
    wxFrame frame(nullptr, wxID_ANY, L"rows");
    CWQLangSelector selector(&frame, wxID_ANY, std::wstring(), true);
    for (unsigned i = 1; i < selector.m_pLanguage->GetCount(); ++i)
        a.push_back(selector.m_pLanguage->GetString(i).ToStdWstring());
    return a;
}

struct tsBareDialog
{
    wxDialog* pDialog = nullptr;
    wxListCtrl* pList = nullptr;
};

tsBareDialog NewBareDialog(const std::vector<std::wstring>& asRows)
{
    tsBareDialog bare;
    bare.pDialog = new wxDialog(nullptr, wxID_ANY, L"Bare list", wxDefaultPosition, wxSize(590, 440),
                                wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    bare.pList = new wxListCtrl(bare.pDialog, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
    bare.pList->InsertColumn(0, wxString(), wxLIST_FORMAT_LEFT, 300);
    for (size_t i = 0; i < asRows.size(); ++i)
        bare.pList->InsertItem(static_cast<long>(i), asRows[i]);
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(bare.pList, 1, wxEXPAND | wxALL, 3);
    bare.pDialog->SetSizer(pSizer);
    bare.pDialog->Layout();
    bare.pDialog->Show();
    return bare;
}

struct tsChooserDialog
{
    CWidgetDialog* pDialog = nullptr;
    CPanelLangSelector* pPanel = nullptr;
};

// As the termbase set-up builds it.
tsChooserDialog NewChooserDialog()
{
    tsChooserDialog chooser;
    chooser.pDialog = new CWidgetDialog(nullptr, wxID_ANY, L"Select language", wxDefaultPosition, wxSize(590, 440),
                                        wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX);
    chooser.pPanel = new CPanelLangSelector(chooser.pDialog);
    chooser.pDialog->GetSizer()->Insert(0, chooser.pPanel, 1, wxEXPAND | wxALL, 3);
    chooser.pDialog->Layout();
    chooser.pDialog->Show();
    return chooser;
}

void Close(wxDialog* pDialog)
{
    pDialog->Destroy();
    wxTheApp->ProcessIdle();
    wxTheApp->ProcessIdle();
}
}

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    const std::string sRegistry = argc > 1 ? argv[1] : "LanguageRegistry";
    if (!qbench::tStartProgram("bench_app_langchooser", argc, argv))
        return 0;
    if (g_EvtGroupDTD.GetNumEvents() == 0)
        tInitEventGroups();
    tInitLanguageDatabase(wxString::FromUTF8(sRegistry).ToStdWstring());
    const std::vector<std::wstring> asRows = LanguageRows();
    if (asRows.size() < 1000)
    {
        std::printf("bench_app_langchooser: the registry in %s gives %zu names; skipped\n", sRegistry.c_str(),
                    asRows.size());
        return 0;
    }

    // Open: three times each, the fastest counted.
    const double dBareOpen = qbench::tBestMs(3, [&] {
        tsBareDialog bare = NewBareDialog(asRows);
        Settle(bare.pDialog);
        Close(bare.pDialog);
    });
    const double dOpen = qbench::tBestMs(3, [&] {
        tsChooserDialog chooser = NewChooserDialog();
        Settle(chooser.pDialog);
        Close(chooser.pDialog);
    });

    // Filter: each prefix typed into a fresh field, as the user types it.
    const std::vector<std::wstring> asKeys = Keystrokes();
    double dKeys = 0, dWorst = 0, dBareKeys = 0;
    {
        tsChooserDialog chooser = NewChooserDialog();
        Settle(chooser.pDialog);
        for (const std::wstring& sText : asKeys)
        {
            chooser.pPanel->m_pName->ChangeValue(wxString());
            const double dKey = qbench::tTimeMs([&] {
                chooser.pPanel->m_pName->SetValue(sText);
                Settle(chooser.pDialog);
            });
            dKeys += dKey;
            dWorst = std::max(dWorst, dKey);
        }
        Close(chooser.pDialog);
    }
    {
        tsBareDialog bare = NewBareDialog(asRows);
        Settle(bare.pDialog);
        for (const std::wstring& sText : asKeys)
        {
            dBareKeys += qbench::tTimeMs([&] {
                const std::wstring sLower = Lower(sText);
                bare.pList->Freeze();
                bare.pList->DeleteAllItems();
                long nRow = 0;
                for (const std::wstring& s : asRows)
                    if (Lower(s).find(sLower) != std::wstring::npos)
                        bare.pList->InsertItem(nRow++, s);
                bare.pList->Thaw();
                Settle(bare.pDialog);
            });
        }
        Close(bare.pDialog);
    }
    const double n = static_cast<double>(asKeys.size());
    std::printf("language chooser: %zu names, %zu keystrokes, worst key %.2f ms\n", asRows.size(), asKeys.size(),
                dWorst);
    Report("open", dOpen, "bare wxListCtrl, all rows", dBareOpen, 300);
    Report("keystroke (mean)", dKeys / n, "bare wxListCtrl, filtered", dBareKeys / n, 50);
    tDoneLanguageDatabase();
    wxEntryCleanup();
    return 0;
}
