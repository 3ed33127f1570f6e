// Reordering children gives the order of handing them one by one to ordered
// insertion, whether it is built at once (nobody watching) or step by step
// (a handler watching), on generated schemas and child lists.
#include "../../support/NodeTestSupport.h"

#include "model/vkDTD.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace qnode;

namespace
{
// The ordered insertion as specified, on element types alone: the first
// place at which the whole sequence conforms to the relations, then past
// the children of the new type that stand there; appended when the type
// has no relation or no place conforms; appended always under a parent
// that allows text.
bool Conforms(const std::vector<const tcElement*>& aRel, const std::vector<const tcElement*>& t)
{
    // Walks both lists forward once, with i over the types and j over the relations. Each relation
    // takes a run of zero or more equal types, so {A, B, B} conforms to relations {A, B}: A ends
    // at i=1, then B ends at i=3. {B, A} fails, because j has already passed A. A relation named
    // twice can take a second run further on.
    const size_t m = aRel.size();
    size_t i = 0, j = 0;
    if (t.empty())
        return true;
    for (;;)
    {
        // A null type matches no relation, so j runs to m and the sequence is refused. Reading
        // t[i] is in range here, since the checks for an empty list and for the end of t come
        // first.
        while (j < m && (!t[i] || aRel[j] != t[i]))
            ++j;
        if (j >= m)
            return false;
        while (i < t.size() && t[i] == aRel[j])
            ++i;
        if (i >= t.size())
            return true;
    }
}

// The old positions of the children in their new order.
std::vector<size_t> SpecifiedOrder(const tcElement* pParent, const std::vector<const tcElement*>& aOld)
{
    // Traced for relations {A, B} and old children {B, A, B, A}: the list grows as [0], [1, 0],
    // [1, 0, 2], [1, 3, 0, 2], which reads A, A, B, B. Children of equal type keep their old
    // order.
    std::vector<const tcElement*> aRel;
    for (unsigned r = 0; r < pParent->GetNumChildren(); ++r)
        aRel.push_back(pParent->GetChildElement(static_cast<int>(r)));
    std::vector<size_t> list;
    auto typesOf = [&](const std::vector<size_t>& a) {
        std::vector<const tcElement*> t;
        for (size_t i : a)
            t.push_back(aOld[i]);
        return t;
    };
    for (size_t nOld = 0; nOld < aOld.size(); ++nOld)
    {
        const tcElement* t = aOld[nOld];
        bool bRelation = false;
        // The relation is looked up by ID, while Conforms compares pointers. A type that only
        // shares an ID with a related one therefore passes this test, but then conforms at no
        // place and is appended further down.
        for (const tcElement* r : aRel)
            bRelation = bRelation || (t && r && r->GetID() == t->GetID());
        if (pParent->AllowsPCDATA() || !bRelation)
        {
            list.push_back(nOld);
            continue;
        }
        size_t p = 0;
        // p may equal list.size(), which tries the place after the last child. The whole trial
        // sequence must conform, so once a child without a matching relation stands in the list,
        // no later child finds a place and each is appended.
        for (; p <= list.size(); ++p)
        {
            std::vector<size_t> trial(list);
            trial.insert(trial.begin() + static_cast<std::ptrdiff_t>(p), nOld);
            if (Conforms(aRel, typesOf(trial)))
                break;
        }
        if (p > list.size())
        {
            list.push_back(nOld);
            continue;
        }
        // Conforms accepts the place before an equal run first; stepping over the run puts the new
        // child behind its equals.
        while (p < list.size() && aOld[list[p]] == t)
            ++p;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(p), nOld);
    }
    return list;
}

// Records the order of renumbering requests.
struct tsRenumberLog
{
    tsRenumberLog()
    {
        // The hook is a lambda without captures and reaches its log only through this static
        // pointer, so it is set before the hook is installed. Keep one log alive at a time, as a
        // second would take over the pointer.
        s_pCurrent = this;
        m_Old = tGetNodeHooks();
        // Starting from a copy of the present hooks leaves the others in force. The numbering hook
        // is replaced, not chained, so requests are recorded without being passed on.
        tsNodeHooks hooks = m_Old;
        hooks.pfnCalculateAutoNumbering = [](tcNode* p) { s_pCurrent->apNodes.push_back(p); };
        tSetNodeHooks(hooks);
    }
    ~tsRenumberLog()
    {
        // The old hooks go back before the pointer is cleared, so the recording lambda is never
        // installed while the pointer is null.
        tSetNodeHooks(m_Old);
        s_pCurrent = nullptr;
    }
    std::vector<tcNode*> apNodes;
    static inline tsRenumberLog* s_pCurrent = nullptr;
    tsNodeHooks m_Old;
};

// The context is the vector whose address was given to AddHandler; the last argument is taken as
// the node concerned.
void Collect(tcEvent*, void* pContext, void*, void* p2)
{
    static_cast<std::vector<tcNode*>*>(pContext)->push_back(static_cast<tcNode*>(p2));
}

// One generated case: a parent type with relations (sometimes naming a type
// twice, sometimes allowing text), and children of the related types, of a
// type without relation, of a type that shares a related type's ID, and
// without type.
struct tsReorderCase
{
    tcDTD dtd;
    tcElement* pParent = nullptr;
    std::vector<tcElement*> apTypes;
    std::vector<const tcElement*> aChildTypes;

    explicit tsReorderCase(std::mt19937& rng)
    {
        pParent = AddType(dtd, L"P", 1000);
        const int nTypes = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < nTypes; ++i)
            apTypes.push_back(AddType(dtd, (L"T" + std::to_wstring(i)).c_str(), static_cast<unsigned>(i + 1)));
        // Ranges from 0 to nTypes + 1. Without repeats the loop stops at nTypes, so 3 types and a
        // draw of 4 give 3 relations. A smaller draw leaves some of the types without a relation.
        const int nRelations = static_cast<int>(rng() % (nTypes + 2));
        const bool bTwice = rng() % 4 == 0;
        for (int r = 0; r < nRelations; ++r)
        {
            tcElement* t = bTwice ? apTypes[rng() % apTypes.size()] : apTypes[static_cast<size_t>(r) % apTypes.size()];
            if (!bTwice && r >= nTypes)
                break;
            pParent->AddChildElement(t, CHILD_ZEROORMORE, 0);
        }
        if (!bTwice) // relations in a shuffled order
        {
            tcElement* q = pParent;
            // A Fisher-Yates shuffle: place k is exchanged with one drawn from k to the end,
            // possibly itself. With no or one relation the loop does not run.
            for (int k = 0; k + 1 < static_cast<int>(q->GetNumChildren()); ++k)
                q->SwopChildElements(k, k + static_cast<int>(rng() % (q->GetNumChildren() - k)));
        }
        if (rng() % 10 == 0)
            pParent->SetAllowPCDATA(true);
        tcElement* pStray = AddType(dtd, L"Stray", 500);
        tcElement* pTwin = new tcElement(&dtd); // same ID as T0, another object
        pTwin->SetID(1);
        const size_t nChildren = rng() % 40;
        for (size_t c = 0; c < nChildren; ++c)
        {
            unsigned r = rng() % 100;
            // Out of 100 draws, 0 to 2 give no type, 3 and 4 the stray, 5 the twin, and the rest a
            // regular type. The odd ones are kept rare because a single one turns all later
            // insertions into appends, unless a parent that allows text appends everything anyway.
            const tcElement* t = r < 3 ? nullptr : r < 5 ? pStray : r < 6 ? pTwin : apTypes[rng() % apTypes.size()];
            aChildTypes.push_back(t);
        }
        m_apOwned.reset(pTwin);
    }

    // Makes a new tree on each call, which the caller deletes. Children are appended in turn, so
    // the index in apChildren is the old position that the order checks rely on.
    tcNode* Build(std::vector<tcNode*>& apChildren) const
    {
        tcNode* p = Make(pParent);
        for (const tcElement* t : aChildTypes)
        {
            tcNode* c = t ? Make(const_cast<tcElement*>(t)) : new tcElementNode;
            p->SetChildAt(static_cast<int>(p->GetNumChildren()), c);
            apChildren.push_back(c);
        }
        return p;
    }

    // Declared after dtd, so the twin is destroyed before the dtd it was constructed with.
    std::unique_ptr<tcElement> m_apOwned;
};

std::vector<const tcElement*> TypesOf(const tcNode* p)
{
    std::vector<const tcElement*> a;
    for (const tcNode* c : p->GetChildren())
        a.push_back(c->GetElement());
    return a;
}

// The old positions of a parent's children, in their present order.
std::vector<size_t> OldPositions(const tcNode* p, const std::vector<tcNode*>& apOld)
{
    std::vector<size_t> a;
    // A node not found in apOld yields apOld.size(), which is no valid old position and so shows
    // up as a mismatch.
    for (tcNode* c : p->GetChildren())
        a.push_back(static_cast<size_t>(std::find(apOld.begin(), apOld.end(), c) - apOld.begin()));
    return a;
}
}

TEST(ReorderChildren, GivesTheOrderOfOneByOneInsertionWhetherWatchedOrNot)
{
    // The fixed seed makes the generated cases the same in each run, so a reported case number can
    // be reproduced.
    std::mt19937 rng(4711);
    for (int nCase = 0; nCase < 400; ++nCase)
    {
        tsReorderCase c(rng);
        const std::vector<size_t> expected = SpecifiedOrder(c.pParent, c.aChildTypes);

        // Nobody watching: built at once.
        ASSERT_EQ(Evt_AttributeModified.GetNumHandlers() + Evt_AttributeModified.GetNumLuaHandlers(), 0u);
        std::vector<tcNode*> apQuiet;
        tcNode* pQuiet = c.Build(apQuiet);
        std::vector<tcNode*> apQuietRenumbered;
        {
            tsRenumberLog renumber;
            tcEventFreezer freeze(&Evt_NodeInserted);
            pQuiet->ReorderChildren();
            // Copied while the log still exists, and before the freezer, which is declared later
            // and so destroyed first, lets go of the event.
            apQuietRenumbered = renumber.apNodes;
        }
        EXPECT_EQ(OldPositions(pQuiet, apQuiet), expected) << "case " << nCase;

        // A handler watching: step by step.
        std::vector<tcNode*> apWatched;
        tcNode* pWatched = c.Build(apWatched);
        std::vector<tcNode*> apInserted;
        std::vector<tcNode*> apWatchedRenumbered;
        {
            tsRenumberLog renumber;
            Evt_NodeInserted.AddHandler(&apInserted, &Collect);
            pWatched->ReorderChildren();
            Evt_NodeInserted.RemoveHandler(&apInserted);
            apWatchedRenumbered = renumber.apNodes;
        }
        EXPECT_EQ(OldPositions(pWatched, apWatched), expected) << "case " << nCase;
        EXPECT_EQ(apInserted, apWatched) << "one insertion per child, in the old order; case " << nCase;

        // The same children renumbered in the same order both ways.
        ASSERT_EQ(apQuietRenumbered.size(), apWatchedRenumbered.size()) << "case " << nCase;
        // The two trees hold different node objects, so requests are compared by old position
        // instead of by pointer. The size assertion above keeps the index valid in both lists.
        for (size_t i = 0; i < apQuietRenumbered.size(); ++i)
        {
            auto at = [](const std::vector<tcNode*>& a, tcNode* p) { return std::find(a.begin(), a.end(), p) - a.begin(); };
            EXPECT_EQ(at(apQuiet, apQuietRenumbered[i]), at(apWatched, apWatchedRenumbered[i])) << "case " << nCase;
        }
        for (tcNode* ch : pQuiet->GetChildren())
            EXPECT_EQ(ch->GetParent(), pQuiet);
        delete pQuiet;
        delete pWatched;
        // Stops at the first failing case, after both trees have been deleted.
        if (HasFailure())
            break;
    }
}

TEST(ReorderChildren, FrozenInsertionsArriveInTheOldOrderAtTheThaw)
{
    tcDTD dtd;
    tcElement* p = AddType(dtd, L"P", 10);
    tcElement* a = AddType(dtd, L"A", 1);
    tcElement* b = AddType(dtd, L"B", 2);
    p->AddChildElement(a, CHILD_ZEROORMORE, 0);
    p->AddChildElement(b, CHILD_ZEROORMORE, 0);
    tcNode* parent = Make(p);
    std::vector<tcNode*> apOld;
    for (tcElement* t : {b, a, b, a})
    {
        apOld.push_back(Make(t));
        parent->SetChildAt(static_cast<int>(parent->GetNumChildren()), apOld.back());
    }
    std::vector<tcNode*> apInserted;
    Evt_NodeInserted.AddHandler(&apInserted, &Collect);
    {
        // The freezer's scope ends before the handler is removed; the held insertions arrive when
        // it is destroyed and need the handler still registered.
        tcEventFreezer freeze(&Evt_NodeInserted);
        parent->ReorderChildren();
        EXPECT_TRUE(apInserted.empty());
    }
    Evt_NodeInserted.RemoveHandler(&apInserted);
    // The events follow the old order b, a, b, a, although the children now stand as a, a, b, b.
    EXPECT_EQ(apInserted, apOld);
    EXPECT_EQ(TypesOf(parent), (std::vector<const tcElement*>{a, a, b, b}));
    delete parent;
}

namespace
{
void CollectTagged(tcEvent* pEvent, void* pContext, void*, void* p2)
{
    // Keeping the event beside the node lets one log serve several events and be split by event
    // afterwards.
    auto* pLog = static_cast<std::vector<std::pair<const tcEvent*, tcNode*>>*>(pContext);
    pLog->push_back({pEvent, static_cast<tcNode*>(p2)});
}

// The positions among the old children, of a node list.
template <typename tList>
std::vector<size_t> PositionsOf(const tList& a, const std::vector<tcNode*>& apOld)
{
    std::vector<size_t> r;
    for (tcNode* p : a)
        r.push_back(static_cast<size_t>(std::find(apOld.begin(), apOld.end(), p) - apOld.begin()));
    return r;
}
}

TEST(RearrangeChildren, GivesTheOrderEventsAndRenumberingOfOneByOneWhetherWatchedOrNot)
{
    std::mt19937 rng(815);
    std::vector<tcEvent*> apEvents{&Evt_NodeRemoved, &Evt_NodePostRemove, &Evt_NodeInserted};
    for (int nCase = 0; nCase < 600; ++nCase)
    {
        tsReorderCase c(rng);
        // An empty list would make the modulo below divide by zero. Such cases are skipped, so
        // fewer than 600 may be compared.
        if (c.aChildTypes.empty())
            continue;
        // The nodes to move: mostly every child of one type, shuffled;
        // sometimes a few children of any types, or one twice.
        const tcElement* pType = c.aChildTypes[rng() % c.aChildTypes.size()];
        std::vector<size_t> aPick;
        const unsigned nMode = rng() % 8;
        for (size_t i = 0; i < c.aChildTypes.size(); ++i)
            if (nMode == 0 ? rng() % 3 == 0 : c.aChildTypes[i] == pType)
                aPick.push_back(i);
        // Taken before the shuffle, so the places are ascending while the nodes come in mixed
        // order. Picks {2, 5, 7} may give nodes 5, 7, 2 for places 2, 5, 7.
        std::vector<int> aSlots(aPick.begin(), aPick.end());
        std::shuffle(aPick.begin(), aPick.end(), rng);
        // The repeated node makes the node list one longer than the list of places.
        if (nMode == 1 && !aPick.empty())
            aPick.push_back(aPick.front());
        if (nMode == 2 && !aSlots.empty()) // places out of range
        {
            // With a single pick, front and back are the same entry and only 1000 remains. It lies
            // beyond any list generated here, as a case has at most 39 children.
            aSlots.front() = -1;
            aSlots.back() = 1000;
        }
        const bool bSlots = rng() % 3 == 0;

        struct tsRun
        {
            // Results are held as old positions, not pointers, so that runs on separate trees can
            // be compared and outlive them.
            std::vector<size_t> aOrder;
            std::vector<std::vector<size_t>> aEvents;
            std::vector<size_t> aRenumbered;
        };
        // Draws no random numbers, so both calls work on the same children, nodes and places.
        auto run = [&](bool bWatched) {
            tsRun r;
            std::vector<tcNode*> apOld;
            tcNode* pParent = c.Build(apOld);
            // The quiet run starts from the fitted list a reader leaves.
            if (!bWatched)
                pParent->FitChildList();
            std::vector<tcNode*> aNodes;
            for (size_t i : aPick)
                aNodes.push_back(apOld[i]);
            std::vector<std::pair<const tcEvent*, tcNode*>> aLog;
            for (tcEvent* e : apEvents)
                e->AddHandler(&aLog, &CollectTagged);
            {
                tsRenumberLog renumber;
                if (bWatched)
                    pParent->RearrangeChildren(aNodes, bSlots ? &aSlots : nullptr);
                else
                {
                    // The freezers are destroyed in reverse order, so the thaw need not interleave
                    // the three events as the watched run does. That is why the log is compared
                    // per event and not as one sequence.
                    tcEventFreezer f1(&Evt_NodeRemoved), f2(&Evt_NodePostRemove), f3(&Evt_NodeInserted);
                    pParent->RearrangeChildren(aNodes, bSlots ? &aSlots : nullptr);
                    EXPECT_TRUE(aLog.empty());
                }
                // Read after the freezers are gone but before the log is, so requests made during
                // a thaw would count as well.
                r.aRenumbered = PositionsOf(renumber.apNodes, apOld);
            }
            for (tcEvent* e : apEvents)
                e->RemoveHandler(&aLog);
            r.aOrder = PositionsOf(pParent->GetChildren(), apOld);
            for (const tcEvent* e : apEvents)
            {
                std::vector<tcNode*> a;
                for (const auto& entry : aLog)
                    if (entry.first == e)
                        a.push_back(entry.second);
                r.aEvents.push_back(PositionsOf(a, apOld));
            }
            for (tcNode* ch : pParent->GetChildren())
                EXPECT_EQ(ch->GetParent(), pParent) << "case " << nCase;
            // Deleted only after the handlers are removed and all results are turned into
            // positions, so the deletion cannot add to the log.
            delete pParent;
            return r;
        };
        const tsRun quiet = run(false);
        const tsRun watched = run(true);
        // The expected values here are the watched run's own; SpecifiedOrder covers
        // ReorderChildren only.
        EXPECT_EQ(quiet.aOrder, watched.aOrder) << "case " << nCase;
        EXPECT_EQ(quiet.aEvents, watched.aEvents) << "case " << nCase;
        EXPECT_EQ(quiet.aRenumbered, watched.aRenumbered) << "case " << nCase;
        if (HasFailure())
            break;
    }
}
