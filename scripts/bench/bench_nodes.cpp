// Ordered insertion of children: 2,000 children added one by one with
// tcNode::AddChildOrdered, and ReorderChildren of 2,000 children in reverse
// relation order, against plain appends (AddChildLast) of the same nodes,
// all measured in this run. Relations: 8 element types; children cycle
// through them so that every insertion lands inside the list.
#include "model/vkDTD.h"
#include "model/vkNode.h"
#include "vkBenchTiming.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
constexpr int kChildren = 2000;
constexpr int kTypes = 8;
constexpr int kRepeats = 5; // best of at least

struct tsSchema
{
    tcDTD dtd;
    tcElement* P = nullptr;
    std::vector<tcElement*> types;
    tsSchema()
    {
        P = new tcElement(&dtd);
        P->SetID(1000);
        dtd.AddElementLoad(P);
        for (int i = 0; i < kTypes; ++i)
        {
            tcElement* e = new tcElement(&dtd);
            e->SetID(static_cast<unsigned int>(i + 1));
            dtd.AddElementLoad(e);
            P->AddChildElement(e, CHILD_ZEROORMORE, 0);
            types.push_back(e);
        }
    }
    std::vector<tcNode*> Nodes(bool bReverse)
    {
        std::vector<tcNode*> a;
        for (int i = 0; i < kChildren; ++i)
        {
            tcNode* n = new tcElementNode;
            const int t = bReverse ? kTypes - 1 - (i * kTypes / kChildren) : (i * 7) % kTypes;
            n->SetElement(types[static_cast<size_t>(t)], true);
            a.push_back(n);
        }
        return a;
    }
};

// The fastest of the times fn measures, over kRepeats runs or more until
// their median holds still.
template <typename F>
double tBestMs(F&& fn)
{
    return qbench::tBestOfMeasured(kRepeats, fn);
}

double tMs(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}
}

int main()
{
    tsSchema s;
    const double dAppend = tBestMs([&] {
        tcElementNode parent;
        parent.SetElement(s.P, true);
        std::vector<tcNode*> a = s.Nodes(false);
        const auto t0 = std::chrono::steady_clock::now();
        for (tcNode* n : a)
            parent.AddChildLast(n);
        return tMs(t0);
    });
    const double dOrdered = tBestMs([&] {
        tcElementNode parent;
        parent.SetElement(s.P, true);
        std::vector<tcNode*> a = s.Nodes(false);
        const auto t0 = std::chrono::steady_clock::now();
        for (tcNode* n : a)
            parent.AddChildOrdered(n);
        return tMs(t0);
    });
    const double dReorder = tBestMs([&] {
        tcElementNode parent;
        parent.SetElement(s.P, true);
        for (tcNode* n : s.Nodes(true))
            parent.AddChildLast(n);
        const auto t0 = std::chrono::steady_clock::now();
        parent.ReorderChildren();
        return tMs(t0);
    });
    std::printf("%d children, %d child relations, best of %d\n", kChildren, kTypes, kRepeats);
    std::printf("AddChildLast (baseline)   %8.3f ms\n", dAppend);
    std::printf("AddChildOrdered           %8.3f ms  (%.1fx baseline)\n", dOrdered, dOrdered / dAppend);
    std::printf("ReorderChildren           %8.3f ms  (%.1fx baseline)\n", dReorder, dReorder / dAppend);
    return 0;
}
