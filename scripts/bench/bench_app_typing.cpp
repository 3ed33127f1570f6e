// Times typing into the attribute window: a 300-row entry of a section of
// 50,000 entries, 20 characters typed into its headword field with real key
// presses (and up to 10 more, until the median time per key holds still,
// here and in each run of keys below), the mean time per key until the node
// holds the typed text, against the bare write of the same texts (set the
// attribute, mark the entry changed and the document dirty) and the same
// keys into a plain toolkit field, in the same run; the simulated key itself
// takes most of the time, so the field's own cost is its time less the plain
// field's. Target: under 10 ms per key.
// Then the same keys into the headword field of a real section window, with
// the plain HTML view, the web view, and the web view with smart preview
// (which redraws the edited entry in place of the page): the time per key
// until the shown preview page holds the typed text (read back from the
// view, idle driven as the program's loop does), against a bare
// CreatePreviewHtml plus DisplayHTML of the same page until it shows, in the
// same run. Targets: at most 2 times the bare build (the time per key less
// the plain field's, which is the simulated key's own), under 150 ms per key
// with the plain view and 300 ms with the web view.
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "options/vkFieldEditControl.h"
#include "panels/Section_Attributes.h"

#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "services/vkModifyGate.h"
#include "settings/vkOptions.h"
#include "settings/vkShortcuts.h"
#include "preview/vkHtmlProvider.h"
#include "section/Section.h"
#include "shell/KelvoniLexFrm.h"
#include "services/vkWindowList.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/html/htmlwin.h>
#include <wx/notebook.h>
#include <wx/init.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
using qbench::Out;

constexpr int kExtraSenses = 140;
constexpr int kKeys = 20;

class tcBenchApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

void Settle()
{
    for (int i = 0; i < 2; ++i)
        wxYield();
    wxTheApp->ProcessIdle();
}

// The text of the page the view shows.
bool ShownPageHolds(CHtmlProvider* pView, const std::wstring& sText)
{
    if (!pView)
        return false;
    if (pView->SupportsScripts())
    {
        const std::string s8 = wxString(sText).ToStdString(wxConvUTF8);
        return pView->RunScriptWithResult("document.body && document.body.innerText.indexOf('" + s8 +
                                          "') >= 0 ? 1 : 0") == "1";
    }
    auto* pHtml = dynamic_cast<wxHtmlWindow*>(pView->GetWindow());
    return pHtml && pHtml->ToText().Find(wxString(sText)) != wxNOT_FOUND;
}

// Keys until the median of their times holds still: kKeys or more, at most
// half as many more. fKey(i) types the i-th key and gives its time, or a
// negative one when it did not arrive, which ends the keys. Adds the times
// of the keys that arrived to dSum and the keys typed to nAsked; gives how
// many arrived.
template <class F> int tTypeKeys(F&& fKey, double& dSum, int& nAsked)
{
    int nArrived = 0;
    bool bStopped = false;
    double dLast = 0;
    qbench::tStableMedian(
        [&] {
            if (bStopped)
                return dLast;
            const double d = fKey(nArrived);
            ++nAsked;
            if (d < 0)
                bStopped = true;
            else
            {
                dSum += d;
                ++nArrived;
                dLast = d;
            }
            return dLast;
        },
        kKeys, kKeys + kKeys / 2);
    return nArrived;
}

// One turn of the program's loop: pending events, then idle.
void Turn()
{
    wxTheApp->Yield(true);
    wxTheApp->ProcessIdle();
}

// Turns the loop until the shown page holds the text; false after 20 s.
bool WaitShown(CHtmlProvider* pView, const std::wstring& sText)
{
    const auto t0 = std::chrono::steady_clock::now();
    while (!ShownPageHolds(pView, sText))
    {
        if (qbench::tMs(t0) > 20000)
            return false;
        Turn();
    }
    return true;
}

struct tsPreviewTimes
{
    int nAsked = 0;
    int nTyped = 0;
    double dTypedPerKey = 0;
    int nBare = 0;
    double dBarePerKey = 0;
};

// Keys typed into the headword field of a real section window with the
// given view, each until the shown page holds the text; then the bare build
// and display of the same page with the same texts written directly.
tsPreviewTimes TimePreview(CFrameWindow* pFrame, tcDocument& doc, tcNode* pSection, tcEntry* pEntry,
                           tcAttribute* pLemma, int nEngine, wchar_t cFirst, bool bSmart)
{
    tsPreviewTimes r;
    g_nHTMLProvider = nEngine;
    CSection* p = new CSection(pFrame, wxID_ANY, &doc, pSection);
    // The window reads the smart-preview switch from the settings.
    g_bSmartPreview = bSmart;
    tAddWQWindow(p);
    p->SetSize(0, 0, 1100, 760);
    p->UpdateLayout();
    for (int i = 0; i < 20; ++i)
        Turn();
    if (p->m_pNotebook)
        p->m_pNotebook->SetSelection(0);
    p->SetSelectedEntry(pEntry->GetID(), true);
    const std::wstring sStart = pEntry->GetAttributeS(pLemma) ? pEntry->GetAttributeS(pLemma) : L"";
    CTextCtrl* pField = nullptr;
    for (int n = 0; n < 200 && !pField; ++n)
    {
        Turn();
        for (tsF1Control& c : p->m_pAttributes1->m_aControls)
            if (c.pNode == pEntry && c.idAttr == 1 && c.pText)
                pField = c.pText;
    }
    if (!pField || !WaitShown(p->m_pHtml, sStart))
    {
        Out("  no headword field or no page shown with engine %d\n", nEngine);
        tRemoveWQWindow(p);
        p->OnWindowClosing();
        delete p;
        return r;
    }
    pField->SetFocus();
    wxUIActionSimulator sim;
    sim.MouseMove(pField->GetScreenRect().GetPosition() + wxPoint(10, 5));
    for (int i = 0; i < 5; ++i)
        Turn();
    pField->SetInsertionPointEnd();
    std::wstring sWant = sStart;
    double dTyped = 0;
    r.nTyped = tTypeKeys(
        [&](int i) {
            const wchar_t c = static_cast<wchar_t>(cFirst + i % 26);
            sWant += c;
            const auto t0 = std::chrono::steady_clock::now();
            sim.Char(c);
            return WaitShown(p->m_pHtml, sWant) ? qbench::tMs(t0) : -1.0;
        },
        dTyped, r.nAsked);
    if (r.nTyped)
        r.dTypedPerKey = dTyped / r.nTyped;

    // The bare page: the same texts written to the node, the page built and
    // handed to the view, until the view shows it.
    double dBare = 0;
    int nBareAsked = 0;
    r.nBare = tTypeKeys(
        [&](int i) {
            sWant += static_cast<wchar_t>(cFirst + i % 26);
            pEntry->SetAttributeS(pLemma, sWant.c_str());
            const auto t0 = std::chrono::steady_clock::now();
            p->CreatePreviewHtml();
            p->DisplayHTML();
            return WaitShown(p->m_pHtml, sWant) ? qbench::tMs(t0) : -1.0;
        },
        dBare, nBareAsked);
    if (r.nBare)
        r.dBarePerKey = dBare / r.nBare;
    tRemoveWQWindow(p);
    p->OnWindowClosing();
    delete p;
    for (int i = 0; i < 5; ++i)
        Turn();
    return r;
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(tcBenchApp);

int main(int argc, char** argv)
{
    const char* sDisplay = std::getenv("DISPLAY");
    if (!sDisplay || !*sDisplay)
    {
        Out("bench_app_typing: needs a display (DISPLAY is not set); skipped\n");
        return 0;
    }
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
    {
        Out("bench_app_typing: the toolkit did not start; skipped\n");
        return 0;
    }
    qbench::tQuietLog();
    tcDocument doc;
    qbench::tsTermbaseOptions o;
    o.nEntries = 100000;
    qbench::BuildTermbase(doc, o);
    g_App.AppSetDoc(&doc);
    if (g_Options.m_aUIConfig.empty())
        AddDefaultUIItems(g_Options);
    tcNode* pSection = doc.GetSection(0);
    tcNode* pEntry = pSection->GetChild(0);
    tcElement* pSenseType = doc.GetDTD()->GetElementByID(qbench::ID_SENSE);
    tcAttribute* pLabel = pSenseType->FindAttributeByID(qbench::ATTR_SENSE_LABEL);
    for (int i = 0; i < kExtraSenses; ++i)
    {
        tcNode* p = doc.AllocateElement(pSenseType, true, false);
        if (pLabel)
            p->SetAttributeS(pLabel, L"label");
        pEntry->AddChildLast(p);
    }
    tcAttribute* pLemma = pEntry->GetElement()->FindAttributeByID(1);

    wxFrame* pFrame = new wxFrame(nullptr, wxID_ANY, L"bench", wxPoint(0, 0), wxSize(520, 560));
    tsF1SectionState state;
    CF1Controller controller;
    state.pDocument = &doc;
    state.pF1Controller = &controller;
    state.pSelectedEntry = pEntry;
    // The section's follow-up of an edit: the entry marked, the document
    // dirty.
    state.fnAttributeEdited = [&](tcNode* pE, tcNode*, tcAttribute*)
    {
        if (pE && pE->IsKindOfClass(NODE_ENTRY))
            static_cast<tcEntry*>(pE)->SetChanged(true, true);
        doc.SetDirty();
    };
    auto* p1 = new CAttributes1(&state, pFrame, -1, wxPoint(0, 0), wxSize(500, 500));
    auto* p2 = new CAttributes2(&state, pFrame, -1, wxPoint(0, 510), wxSize(500, 40));
    state.pAttributes1 = p1;
    state.pAttributes2 = p2;
    controller.InitF1Controller(&doc, p1, p2);
    p1->Init();
    pFrame->Show();
    Settle();
    tRebuildAttributes(state, false);
    Settle();
    CTextCtrl* pField = nullptr;
    for (tsF1Control& r : p1->m_aControls)
        if (r.pNode == pEntry && r.idAttr == 1 && r.pText)
            pField = r.pText;
    if (!pField || !pLemma)
    {
        Out("bench_app_typing: no headword field; skipped\n");
        return 0;
    }
    pField->SetFocus();
    wxUIActionSimulator sim;
    sim.MouseMove(pField->GetScreenRect().GetPosition() + wxPoint(10, 5));
    Settle();
    pField->SetInsertionPointEnd();
    const std::wstring sStart = pEntry->GetAttributeS(pLemma) ? pEntry->GetAttributeS(pLemma) : L"";

    double dTyped = 0;
    std::wstring sWant = sStart;
    int nAsked = 0;
    const int nTyped = tTypeKeys(
        [&](int i) {
            const wchar_t c = static_cast<wchar_t>(L'a' + i % 26);
            sWant += c;
            const auto t0 = std::chrono::steady_clock::now();
            sim.Char(c);
            bool bArrived = false;
            for (int n = 0; n < 2000 && !bArrived; ++n)
            {
                wxTheApp->Yield(true);
                const wchar_t* s = pEntry->GetAttributeS(pLemma);
                bArrived = s && sWant == s;
            }
            return bArrived ? qbench::tMs(t0) : -1.0;
        },
        dTyped, nAsked);

    // The same keys into a plain toolkit field of the same frame: what the
    // display and the toolkit take alone.
    auto* pPlain = new wxTextCtrl(pFrame, wxID_ANY, L"", wxPoint(0, 510), wxSize(300, 30));
    Settle();
    pPlain->SetFocus();
    sim.MouseMove(pPlain->GetScreenRect().GetPosition() + wxPoint(10, 5));
    Settle();
    double dPlain = 0;
    int nPlainAsked = 0;
    const int nPlain = tTypeKeys(
        [&](int i) {
            const auto t0 = std::chrono::steady_clock::now();
            sim.Char(static_cast<wchar_t>(L'a' + i % 26));
            bool bArrived = false;
            for (int n = 0; n < 2000 && !bArrived; ++n)
            {
                wxTheApp->Yield(true);
                bArrived = pPlain->GetValue().length() == static_cast<size_t>(i + 1);
            }
            return bArrived ? qbench::tMs(t0) : -1.0;
        },
        dPlain, nPlainAsked);

    // The bare write of the same texts.
    double dBare = 0;
    std::wstring sBare = sStart;
    for (int i = 0; i < kKeys; ++i)
    {
        sBare += static_cast<wchar_t>(L'a' + i % 26);
        const auto t0 = std::chrono::steady_clock::now();
        tRequestModify(pEntry, false);
        pEntry->SetAttributeS(pLemma, sBare.c_str());
        static_cast<tcEntry*>(pEntry)->SetChanged(true, true);
        doc.SetDirty();
        dBare += qbench::tMs(t0);
    }

    Out("typing: %zu rows in an entry of a section of %u entries, %d of %d keys arrived\n",
                p1->m_aControls.size(), pSection->GetNumChildren(), nTyped, nAsked);
    if (nTyped > 0)
    {
        const double dPerKey = dTyped / nTyped, dBarePerKey = dBare / kKeys;
        // The simulated key takes most of this itself (as long in the plain
        // field): the target is on the field's own cost below.
        Out("key to node:   %.3f ms per key, the simulated key's own time included\n", dPerKey);
        Out("bare write:    %.4f ms per key\n", dBarePerKey);
        Out("ratio key / bare write: %.1f\n", dBarePerKey > 0 ? dPerKey / dBarePerKey : 0.0);
        if (nPlain > 0)
            Out("plain toolkit field: %.3f ms per key; ratio field / plain field: %.2f\n", dPlain / nPlain,
                        dPerKey / (dPlain / nPlain));
        if (nPlain > 0)
            Out("own cost per key (field less plain field): %.3f ms (target under 10 ms): %s\n",
                        dPerKey - dPlain / nPlain, qbench::Verdict(dPerKey - dPlain / nPlain < 10));
        else
            Out("own cost per key: no key reached the plain field: MISSED\n");

    }

    p1->ClearControls();
    p2->ClearControls();
    pFrame->Destroy();
    Settle();

    // The shown preview of a real section window, plain view then web view.
    tPromptSetNoUserInteraction(true);
    g_App.SetNoUserInteraction(true);
    vkLogInit(L"/dev/null");
    doc.ClearDirty();
    auto* pMain = new CFrameWindow("bench", wxPoint(0, 0), wxSize(1200, 800));
    pMain->Show();
    Settle();
    const int64_t nOldEngine = g_nHTMLProvider;
    const struct
    {
        int nEngine;
        const char* sName;
        double dTarget;
        wchar_t cFirst;
        bool bSmart;
    } aViews[] = {{0, "plain view", 150.0, L'a', false},
                  {2, "web view", 300.0, L'a', false},
                  {2, "web view, smart preview", 300.0, L'a', true}};
    for (const auto& v : aViews)
    {
        const tsPreviewTimes t =
            TimePreview(pMain, doc, pSection, static_cast<tcEntry*>(pEntry), pLemma, v.nEngine, v.cFirst, v.bSmart);
        Out("key to shown preview (%s): %d of %d keys shown", v.sName, t.nTyped, t.nAsked);
        if (t.nTyped > 0)
            Out(", %.2f ms per key (target under %.0f ms: %s)", t.dTypedPerKey, v.dTarget,
                        t.dTypedPerKey < v.dTarget ? "met" : "MISSED");
        Out("\n");
        if (t.nBare > 0)
            Out("  bare CreatePreviewHtml + DisplayHTML until shown: %.2f ms per page\n", t.dBarePerKey);
        if (t.nTyped > 0 && t.nBare > 0)
            Out("  ratio key to shown preview / bare page: %.2fx, the simulated key's own time included\n",
                t.dTypedPerKey / t.dBarePerKey);
        // The simulated key itself costs what it costs in the plain field:
        // the target is on what the program adds to it.
        if (t.nTyped > 0 && t.nBare > 0 && nPlain > 0)
        {
            const double dOwn = t.dTypedPerKey - dPlain / nPlain;
            Out("  less the plain field's key (%.2f ms): %.2f ms per key, ratio to bare page %.2fx (target <= 2x: "
                "%s)\n",
                dPlain / nPlain, dOwn, dOwn / t.dBarePerKey, dOwn <= 2.0 * t.dBarePerKey ? "met" : "MISSED");
        }
        else if (t.nTyped > 0 && t.nBare > 0)
            Out("  no key reached the plain field to take off: MISSED\n");
    }
    g_nHTMLProvider = nOldEngine;
    g_bSmartPreview = false;
    // The document is the bench's: the frame must not close it.
    g_App.AppSetDoc(nullptr);
    pMain->Destroy();
    Settle();
    vkLogDone();
    g_App.AppSetDoc(nullptr);
    doc.DeleteDoc();
    wxEntryCleanup();
    return 0;
}
