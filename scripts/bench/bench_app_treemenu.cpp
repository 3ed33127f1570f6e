// The entry tree's context menu and the whole-section reversal on generated
// data.
// 1. Filling the context menu of a node whose schema has 30 densely linked
//    element types (each may hold every other), at MaxDepth 3 and 5, against
//    building the same fields list alone (tBuildFieldsListToDepth) in the
//    same run, and against appending as many bare items and submenus to a
//    wxMenu (what the toolkit alone costs). Targets: at most 1.5 times the baseline and under 100 ms at
//    depth 3.
// 2. Reversing a 100,000-entry section of the shared termbase into an empty
//    section, against inserting as many prepared entries with InsertEntry.
//    Targets: at most 3 times the baseline and under 30 s.
#include "vkBenchOut.h"
#include "vkBenchGui.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "foundation/vkAppContext.h"
#include "options/vkFieldLists.h"
#include "settings/vkOptions.h"
#include "services/vkCommandDescMenus.h"
#include "tree/Edit.h"
#include "tree/Reverse.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/menu.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Runs f once and gives its wall time from the steady clock, which a change of the system time
// does not disturb. Results leave f through what it captures by reference.
template <class F> double Ms(F f)
{
    auto t0 = std::chrono::steady_clock::now();
    f();
    return qbench::tMs(t0);
}

// Builds a schema and a one-entry document by hand, then times three things in each round at each
// depth: the fields list, the real menu, and a bare menu of the same size. The list and the menu
// start from the same element type, so their ratio shows what the menu adds to the list.
void BenchMenu()
{
    tcDocument doc;
    doc.CreateDoc(L"Menu");
    tcDTD& dtd = *doc.GetDTD();
    tcElement* pDictType = qschema::AddType(dtd, L"Dictionary", 1, NODE_DICTIONARY);
    tcElement* pLangType = qschema::AddType(dtd, L"Language", 2, NODE_SECTION);
    tcElement* pEntryType = qschema::AddType(dtd, L"Entry", 4, NODE_ENTRY);
    qschema::AddAttr(pEntryType, 1, ATTR_CDATA, L"LemmaSign");
    pDictType->AddChildElement(pLangType, CHILD_ZEROORMORE, 0);
    pLangType->AddChildElement(pEntryType, CHILD_ZEROORMORE, 0);
    std::vector<tcElement*> apTypes;
    // The types get the IDs 100 to 129. All thirty must exist before the next loop links them, as
    // each one takes every type as a child, itself included: 30 x 30 = 900 links, and 30 more from
    // the entry.
    for (unsigned i = 0; i < 30; ++i)
        apTypes.push_back(qschema::AddType(dtd, (L"Type" + std::to_wstring(i)).c_str(), 100 + i, NODE_NODE));
    for (tcElement* p : apTypes)
    {
        pEntryType->AddChildElement(p, CHILD_ZEROORMORE, 0);
        for (tcElement* q : apTypes)
            p->AddChildElement(q, CHILD_ZEROORMORE, 0);
    }
    doc.SetupDefaultSorting();
    auto* pDict = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
    doc.SetDictionary(pDict);
    tcLanguage* pLang = pDict->AddLanguage(L"First", 0);
    auto* pEntry = static_cast<tcEntry*>(doc.AllocateElementByID(4, true, false));
    pEntry->SetLemmaSign(L"entry");
    pLang->InsertEntries({pEntry});
    // ID 100 is apTypes[0], the type the fields list is built from below; the two must stay the
    // same for the ratio to mean anything.
    tcNode* pNode = doc.AllocateElementByID(100, true, false);
    pEntry->AddChildLast(pNode);
    g_App.AppSetDoc(&doc);
    tGetOptions()->AddProperty(tTYPE_INTEGER, L"/TreeView", L"MaxDepth", L"3", L"");

    for (int nDepth : {3, 5})
    {
        // PrepareContextMenu takes no depth, so it is set through the option, while the fields
        // list gets the same nDepth as an argument.
        tGetOptions()->SetInt(L"/TreeView", L"MaxDepth", nDepth);
        double dMenu = 1e300, dList = 1e300, dToolkit = 1e300;
        size_t nLists = 0, nItems = 0, nSubmenus = 0;
        // Rounds of the three, taking turns, until the median of the rounds'
        // ratio of the menu to the fields list holds still (three or more).
        qbench::tStableMedian(
            [&] {
                // The vector lives inside the timed call, so freeing the lists counts too.
                const double dRoundList = Ms([&] {
                    std::vector<tcFieldsList> aLists;
                    tBuildFieldsListToDepth(aLists, apTypes[0], true, false, nDepth, nullptr);
                    nLists = aLists.size();
                });
                dList = std::min(dList, dRoundList);
                // A new editor each round, made before the clock starts, so that its creation is
                // not charged to the menu.
                std::unique_ptr<CEdit> pEdit(tCreateEditForNode(&doc, pNode));
                const double dRoundMenu = Ms([&] {
                    wxMenu menu;
                    tcEvtHandlerTest handler;
                    pEdit->PrepareContextMenu(&menu, &handler);
                });
                dMenu = std::min(dMenu, dRoundMenu);
                // Counts the entries once per depth, off the clock, on a second menu, as the timed
                // one is already gone. It must come before the bare menu is timed, which takes its
                // size from these counts.
                if (nItems == 0)
                {
                    wxMenu menu;
                    tcEvtHandlerTest handler;
                    pEdit->PrepareContextMenu(&menu, &handler);
                    // A stack of menus still to visit, in place of recursion. The submenus belong
                    // to the menu above them, so the pointers hold as long as menu lives.
                    std::vector<wxMenu*> apOpen{&menu};
                    while (!apOpen.empty())
                    {
                        wxMenu* p = apOpen.back();
                        apOpen.pop_back();
                        for (wxMenuItem* pItem : p->GetMenuItems())
                        {
                            ++nItems;
                            // An item that opens a submenu counts both as an item and as a
                            // submenu; the bare menu below likewise spends one of its nItems steps
                            // on each submenu.
                            if (wxMenu* pSub = pItem->GetSubMenu())
                            {
                                ++nSubmenus;
                                apOpen.push_back(pSub);
                            }
                        }
                    }
                }
                dToolkit = std::min(dToolkit, Ms([&] {
                    wxMenu menu;
                    wxMenu* pCurrent = &menu;
                    // Spreads the submenus over the items: 100 items with 4 submenus give 100 / 5
                    // + 1 = 21, so submenus open at i = 21, 42, 63 and 84.
                    const size_t nPerSub = nItems / (nSubmenus + 1) + 1;
                    for (size_t i = 0, nSub = 0; i < nItems; ++i)
                    {
                        if (nSub < nSubmenus && i > 0 && i % nPerSub == 0)
                        {
                            wxMenu* pMore = new wxMenu;
                            pCurrent->Append(wxID_ANY, L"More", pMore);
                            // Later items go into the new submenu, so the submenus nest in a
                            // chain. Append gives each to its parent, and destroying the top menu
                            // frees them all, within the timed call.
                            pCurrent = pMore;
                            ++nSub;
                        }
                        else
                            pCurrent->Append(10010 + int(i % 256),
                                             wxString::Format(L"&%d Add: Type%zu", int(i % 9), i));
                    }
                }));
                return dRoundList > 0 ? dRoundMenu / dRoundList : 0.0;
            },
            3, 9);
        qbench::Out("menu: MaxDepth %d, %zu fields lists\n", nDepth, nLists);
        // Only depth 3 has a time target; at depth 5 both trailing strings are empty.
        qbench::Out("PrepareContextMenu:                  %.2f ms%s%s\n", dMenu, nDepth == 3 ? " (target 100 ms): " : "",
                    nDepth == 3 ? qbench::Verdict(dMenu <= 100) : "");
        qbench::Out("tBuildFieldsListToDepth alone:       %.2f ms\n", dList);
        // This is the ratio of the best times, not the median of the rounds' ratios that decides
        // when the rounds stop.
        qbench::Out("ratio menu / fields list:            %.2f (target 1.5): %s\n", dList > 0 ? dMenu / dList : 0.0,
                    qbench::Verdict(dList > 0 && dMenu / dList <= 1.5));
        qbench::Out("bare wxMenu, %zu items, %zu submenus: %.2f ms\n", nItems, nSubmenus, dToolkit);
        // With a list of 10 ms, a bare menu of 5 ms and a real menu of 18 ms, the ratio to the
        // floor is 18 / 15 = 1.20, where the ratio to the list alone is 1.80.
        qbench::Out("fields list + bare wxMenu (floor):   %.2f ms, ratio menu / floor %.2f\n", dList + dToolkit,
                    dList + dToolkit > 0 ? dMenu / (dList + dToolkit) : 0.0);
    }
    // The document is a local, so the application must let go of it before it is destroyed here.
    g_App.AppSetDoc(nullptr);
}

// Empties the second section, reverses the first into it, then inserts as many entries with the
// same lemma signs into a third section as the baseline.
void BenchReverse()
{
    tcDocument doc;
    qbench::tsTermbaseOptions o;
    // Two sections of 100,000 entries; the second is emptied.
    o.nEntries = 200000;
    o.nSenses = 2;
    qbench::BuildTermbase(doc, o);
    g_App.AppSetDoc(&doc);
    tcLanguage* pSource = doc.GetDictionary()->GetLanguage(0);
    tcLanguage* pOther = doc.GetDictionary()->GetLanguage(1);
    // Empties from the end, which leaves the indices of the remaining entries alone. The entry is
    // fetched before it is removed, as the index no longer leads to it afterwards, and is freed
    // only once detached.
    while (pOther->GetNumEntries() > 0)
    {
        tcEntry* p = pOther->GetEntry(pOther->GetNumEntries() - 1);
        pOther->RemoveChildByIndex(unsigned(pOther->GetNumEntries() - 1));
        doc.DeleteTreeFromMem(p);
    }
    for (tcLanguage* p : {pSource, pOther})
        p->m_aTEDesc.push_back(tcAttributeDesc(qbench::ID_NOTE, 0));

    tsReverseOptions options;
    options.bUseFilters = false;
    tsReverseTotals totals;
    // Timed once, without rounds: the run fills the section, so a second one would not start from
    // an empty one.
    const double dReverse = Ms([&] { totals = tReverseSection(pSource, options); });
    const int nCreated = totals.nCreated;

    // The baseline: as many entries, made beforehand, inserted one by one
    // into another empty section.
    tcLanguage* pBase = doc.GetDictionary()->AddLanguage(L"Base", 0);
    std::vector<tcEntry*> apPrepared;
    apPrepared.reserve(size_t(nCreated));
    for (int i = 0; i < nCreated; ++i)
    {
        auto* e = static_cast<tcEntry*>(doc.AllocateElementByID(qbench::ID_ENTRY, true, false));
        // The index wraps if more entries were created than the section holds: with 3 entries, i =
        // 4 takes entry 1. The max keeps the modulo from dividing by zero.
        e->SetLemmaSign(pOther->GetEntry(i % std::max(1, pOther->GetNumEntries()))->GetLemmaSign());
        apPrepared.push_back(e);
    }
    // The entries were prepared in the section's own order; A, B, C now go in as C, B, A.
    std::reverse(apPrepared.begin(), apPrepared.end());
    // Allocation and lemma signs were dealt with above, so that only the insertions are on the
    // clock.
    const double dInsert = Ms([&] {
        for (tcEntry* e : apPrepared)
            pBase->InsertEntry(e);
    });
    qbench::Out("reverse: %d source entries, %d entries created, %d TEs written\n", pSource->GetNumEntries(),
                totals.nCreated, totals.nWritten);
    qbench::Out("reverse section:                     %.0f ms (target 30000 ms): %s\n", dReverse,
                qbench::Verdict(dReverse <= 30000));
    qbench::Out("InsertEntry of as many entries:      %.0f ms\n", dInsert);
    // If the baseline took no time, as when nothing was created, the ratio prints as 0.00 and the
    // target counts as not met.
    qbench::Out("ratio reverse / InsertEntry:         %.2f (target 3): %s\n", dInsert > 0 ? dReverse / dInsert : 0.0,
                qbench::Verdict(dInsert > 0 && dReverse / dInsert <= 3));

    g_App.AppSetDoc(nullptr);
}
}

// Defines the application object without a main, as the main below starts the toolkit itself.
wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    if (!qbench::tStartToolkit("bench_app_treemenu", argc, argv))
        return 0;
    qbench::tQuietLog();
    g_App.SetNoUserInteraction(true);
    // "menu" or "reverse" runs one half alone.
    const std::string sOnly = argc > 1 ? argv[1] : "";
    // Each half is left out only by the other's name, so no argument, or an unknown one, runs
    // both.
    if (sOnly != "reverse")
        BenchMenu();
    if (sOnly != "menu")
        BenchReverse();
    // Comes after both halves, whose menus and documents are gone by the time they return.
    wxEntryCleanup();
    return 0;
}
