// Times typing into the attribute window: a 300-row entry of a section of
// 50,000 entries, 20 characters typed into its headword field with real key
// presses, the time per key until the node holds the typed text, against
// the bare write of the same texts (set the attribute, mark the entry
// changed and the document dirty) and the same keys into a plain toolkit
// field, in the same run; the simulated key itself takes most of the time,
// so the field's own cost is its time less the plain field's. Target: under
// 10 ms per key. The preview page is not built here yet, so the time until the
// preview shows the text is not measured.
#include "vkBenchTermbase.h"

#include "options/vkFieldEditControl.h"
#include "panels/Section_Attributes.h"

#include "model/vkAppContext.h"
#include "options/vkModifyGate.h"
#include "options/vkOptions.h"
#include "options/vkShortcuts.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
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
} // namespace

wxIMPLEMENT_APP_NO_MAIN(tcBenchApp);

int main(int argc, char** argv)
{
    const char* sDisplay = std::getenv("DISPLAY");
    if (!sDisplay || !*sDisplay)
    {
        std::printf("bench_app_typing: needs a display (DISPLAY is not set); skipped\n");
        return 0;
    }
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
    {
        std::printf("bench_app_typing: the toolkit did not start; skipped\n");
        return 0;
    }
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
        std::printf("bench_app_typing: no headword field; skipped\n");
        return 0;
    }
    pField->SetFocus();
    wxUIActionSimulator sim;
    sim.MouseMove(pField->GetScreenRect().GetPosition() + wxPoint(10, 5));
    Settle();
    pField->SetInsertionPointEnd();
    const std::wstring sStart = pEntry->GetAttributeS(pLemma) ? pEntry->GetAttributeS(pLemma) : L"";

    double dTyped = 0;
    int nTyped = 0;
    std::wstring sWant = sStart;
    for (int i = 0; i < kKeys; ++i)
    {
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
        if (!bArrived)
            break;
        dTyped += qbench::tMs(t0);
        ++nTyped;
    }

    // The same keys into a plain toolkit field of the same frame: what the
    // display and the toolkit take alone.
    auto* pPlain = new wxTextCtrl(pFrame, wxID_ANY, L"", wxPoint(0, 510), wxSize(300, 30));
    Settle();
    pPlain->SetFocus();
    sim.MouseMove(pPlain->GetScreenRect().GetPosition() + wxPoint(10, 5));
    Settle();
    double dPlain = 0;
    int nPlain = 0;
    for (int i = 0; i < kKeys; ++i)
    {
        const auto t0 = std::chrono::steady_clock::now();
        sim.Char(static_cast<wchar_t>(L'a' + i % 26));
        bool bArrived = false;
        for (int n = 0; n < 2000 && !bArrived; ++n)
        {
            wxTheApp->Yield(true);
            bArrived = pPlain->GetValue().length() == static_cast<size_t>(i + 1);
        }
        if (!bArrived)
            break;
        dPlain += qbench::tMs(t0);
        ++nPlain;
    }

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

    std::printf("typing: %zu rows in an entry of a section of %u entries, %d of %d keys arrived\n",
                p1->m_aControls.size(), pSection->GetNumChildren(), nTyped, kKeys);
    if (nTyped > 0)
    {
        const double dPerKey = dTyped / nTyped, dBarePerKey = dBare / kKeys;
        std::printf("key to node:   %.3f ms per key (target under 10 ms)\n", dPerKey);
        std::printf("bare write:    %.4f ms per key\n", dBarePerKey);
        std::printf("ratio key / bare write: %.1f\n", dBarePerKey > 0 ? dPerKey / dBarePerKey : 0.0);
        if (nPlain > 0)
            std::printf("plain toolkit field: %.3f ms per key; ratio field / plain field: %.2f\n", dPlain / nPlain,
                        dPerKey / (dPlain / nPlain));
        if (nPlain > 0)
            std::printf("own cost per key (field less plain field): %.3f ms (target under 10 ms)\n",
                        dPerKey - dPlain / nPlain);
    }
    std::printf("key to shown preview: not measured (the preview page is not built yet)\n");

    p1->ClearControls();
    p2->ClearControls();
    pFrame->Destroy();
    Settle();
    g_App.AppSetDoc(nullptr);
    doc.DeleteDoc();
    wxEntryCleanup();
    return 0;
}
