// Look-ups among a node's children: entries by ID in a section, a node's
// position and its siblings. Each answer is checked against a plain scan of
// the list after random changes of every kind.
#include "model/vkLanguage.h"

#include "../../support/DocTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace
{
using qdoc::tcTestDoc;

// What the look-ups answered before they kept anything between calls.
tcEntry* ScanForID(const tcNode* pParent, unsigned uID)
{
    for (tcNode* p : pParent->GetChildren())
        if (p && p->GetID() == uID)
            return p->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(p) : nullptr;
    return nullptr;
}

int ScanForIndex(const tcNode* pNode)
{
    const tcNode* pParent = pNode->GetParent();
    if (!pParent)
        return -1;
    const auto& a = pParent->GetChildren();
    auto it = std::find(a.begin(), a.end(), pNode);
    return it == a.end() ? -1 : static_cast<int>(it - a.begin());
}

tcNode* ScanForNeighbour(const tcNode* pNode, int nStep)
{
    const int n = ScanForIndex(pNode);
    if (n < 0)
        return nullptr;
    const auto& a = pNode->GetParent()->GetChildren();
    const int k = n + nStep;
    return k >= 0 && k < static_cast<int>(a.size()) ? a[size_t(k)] : nullptr;
}

struct tcTwoSections : tcTestDoc
{
    tcLanguage* s[2] = {nullptr, nullptr};
    tcTwoSections()
    {
        pRoot->CreateMonolingual(L"D", L"L", 0, L"", L"");
        s[0] = pRoot->GetLanguage(0);
        s[1] = pRoot->AddLanguage(L"M", 0);
    }
    // An entry, or now and then a sense (a child that is no entry), with an
    // ID from a small pool so that IDs repeat.
    tcNode* Make(std::mt19937& rng, unsigned uIDs)
    {
        tcNode* p = rng() % 8 == 0 ? doc.AllocateElementByID(5, true, false) : Entry(L"x");
        p->SetID(1 + rng() % uIDs);
        return p;
    }
};

TEST(ChildLookupTest, EntryByIDFollowsTheFirstChildWithTheID)
{
    tcTwoSections t;
    tcLanguage* s = t.s[0];
    std::vector<tcNode*> a;
    for (int i = 0; i < 100; ++i)
    {
        tcNode* p = i == 10 ? t.doc.AllocateElementByID(5, true, false) : t.Entry(L"x");
        p->SetID(1000 + unsigned(i));
        s->AddChildLast(p);
        a.push_back(p);
    }
    a[50]->SetID(1020); // a repeat of a later ID is found at the first
    a[60]->SetID(1020);
    a[70]->SetID(1010); // the first child with 1010 is the sense
    for (int nRound = 0; nRound < 4; ++nRound) // scans, then the index
    {
        EXPECT_EQ(s->FindEntryByID(1020), a[20]);
        EXPECT_EQ(s->FindEntryByID(1010), nullptr);
        EXPECT_EQ(s->FindEntryByID(1099), a[99]);
        EXPECT_EQ(s->FindEntryByID(5), nullptr);
    }
    a[5]->SetID(1020); // an earlier child takes the ID
    EXPECT_EQ(s->FindEntryByID(1020), a[5]);
    s->RemoveChild(a[5]);
    EXPECT_EQ(s->FindEntryByID(1020), a[20]);
    s->SwopChildren(s->FindIndex(a[20]), s->FindIndex(a[60]));
    EXPECT_EQ(s->FindEntryByID(1020), a[60]);
    s->RemoveChild(a[10]);
    for (int nRound = 0; nRound < 4; ++nRound)
        EXPECT_EQ(s->FindEntryByID(1010), a[70]);
    delete a[70]; // deleted while attached: the list loses it
    EXPECT_EQ(s->FindEntryByID(1010), nullptr);
    s->AddChildLast(a[5]);
    s->AddChildLast(a[10]);
    EXPECT_EQ(s->FindEntryByID(1005), nullptr); // a[5] still holds 1020
    EXPECT_EQ(s->FindEntryByID(1011), a[11]);
    // Re-IDs and list changes of another section leave this one right.
    t.s[1]->AddChildLast(t.Entry(L"y"));
    t.s[1]->GetChild(0)->SetID(1011);
    EXPECT_EQ(s->FindEntryByID(1011), a[11]);
}

TEST(ChildLookupTest, RandomChangesAnswerAsAScanDoes)
{
    for (unsigned uSeed : {1u, 2u, 3u, 4u, 5u, 6u})
    {
        SCOPED_TRACE(uSeed);
        tcTwoSections t;
        std::mt19937 rng(uSeed);
        const unsigned uIDs = uSeed % 2 ? 40 : 400; // many repeats, or few
        std::vector<tcNode*> aDetached, aOrphans;
        for (tcLanguage* s : t.s)
            for (int i = 0; i < 30; ++i)
                s->AddChildLast(t.Make(rng, uIDs));

        auto pick = [&](tcNode* s) -> tcNode* {
            const auto& a = s->GetChildren();
            if (a.empty())
                return nullptr;
            return a[rng() % a.size()];
        };
        auto pos = [&](tcNode* s) { return static_cast<int>(rng() % (s->GetNumChildren() + 1)); };
        auto fresh = [&]() -> tcNode* {
            if (!aDetached.empty() && rng() % 2)
            {
                tcNode* p = aDetached.back();
                aDetached.pop_back();
                return p;
            }
            return t.Make(rng, uIDs);
        };

        for (int nStep = 0; nStep < 3000; ++nStep)
        {
            tcLanguage* s = t.s[rng() % 2];
            tcNode* pOther = t.s[0] == s ? t.s[1] : t.s[0];
            tcNode* c = pick(s);
            switch (rng() % 16)
            {
            case 0: s->AddChildLast(fresh()); break;
            case 1: s->InsertChild(pos(s), fresh()); break;
            case 2: s->InsertChildren(pos(s), {fresh(), fresh()}); break;
            case 3: // a gap of empty places, filled later
                s->SetChildAt(static_cast<int>(s->GetNumChildren() + rng() % 3), fresh());
                break;
            case 4:
                if (c)
                {
                    s->RemoveChild(c);
                    aDetached.push_back(c);
                }
                break;
            case 5:
                if (c)
                    delete c; // its memory may come back as a new node
                break;
            case 6: s->MoveChild(pos(s), pos(s)); break;
            case 7:
                if (const int n = static_cast<int>(s->GetNumChildren()))
                    s->SwopChildren(pos(s) % n, pos(s) % n);
                break;
            case 8:
                if (c)
                    rng() % 2 ? c->MoveNodeUp() : c->MoveNodeDown();
                break;
            case 9:
                if (c)
                    c->SetID(1 + rng() % uIDs);
                break;
            case 10:
                if (c)
                {
                    tcNode* pNew = fresh();
                    s->ReplaceChild(c, pNew);
                    aDetached.push_back(c);
                }
                break;
            case 11: // to the other section
                if (c)
                {
                    s->RemoveChild(c);
                    pOther->InsertChild(pos(pOther), c);
                }
                break;
            case 12: // fills an empty place, or overwrites a child, which
                     // then believes in a parent that does not list it
                if (s->GetNumChildren() > 0)
                {
                    const int n = pos(s) % static_cast<int>(s->GetNumChildren());
                    if (tcNode* pOld = s->GetChildren()[size_t(n)])
                        aOrphans.push_back(pOld);
                    s->SetChildAt(n, fresh());
                }
                break;
            case 13:
                if (rng() % 40 == 0)
                    s->ReorderChildren(); // drops the empty places
                if (rng() % 200 == 0)
                    s->DeleteAllChildren();
                break;
            default: break; // look-ups only
            }

            for (int k = 0; k < 8; ++k)
            {
                tcLanguage* q = t.s[k % 2];
                const unsigned uID = 1 + rng() % (uIDs + 5);
                ASSERT_EQ(q->FindEntryByID(uID), ScanForID(q, uID)) << "step " << nStep << " ID " << uID;
            }
            for (int k = 0; k < 4; ++k)
                if (tcNode* p = pick(t.s[k % 2]))
                {
                    ASSERT_EQ(p->FindOurIndex(), ScanForIndex(p)) << "step " << nStep;
                    ASSERT_EQ(p->GetNext(), ScanForNeighbour(p, 1)) << "step " << nStep;
                    ASSERT_EQ(p->GetPrevious(), ScanForNeighbour(p, -1)) << "step " << nStep;
                }
            for (tcNode* p : aOrphans)
            {
                ASSERT_EQ(p->FindOurIndex(), ScanForIndex(p));
                ASSERT_EQ(p->GetNext(), ScanForNeighbour(p, 1));
            }
            if (!aDetached.empty())
            {
                ASSERT_EQ(aDetached.back()->GetNext(), nullptr);
            }
            if (nStep % 50 == 0)
            {
                // Walks both ways, in both sections at once.
                tcNode* p0 = pick(t.s[0]);
                tcNode* p1 = pick(t.s[1]);
                while (p0 || p1)
                {
                    if (p0)
                    {
                        tcNode* pNext = p0->GetNext();
                        ASSERT_EQ(pNext, ScanForNeighbour(p0, 1));
                        p0 = pNext;
                    }
                    if (p1)
                    {
                        tcNode* pPrev = p1->GetPrevious();
                        ASSERT_EQ(pPrev, ScanForNeighbour(p1, -1));
                        p1 = pPrev;
                    }
                }
            }
        }
        // Orphans are nobody's children; a detached node is its own.
        for (tcNode* p : aOrphans)
            delete p;
        for (tcNode* p : aDetached)
            delete p;
    }
}

TEST(ChildLookupTest, SiblingWalksAcrossNestedListsStayRight)
{
    tcTwoSections t;
    std::vector<tcNode*> aEntries;
    for (int i = 0; i < 200; ++i)
    {
        tcEntry* e = t.Entry(L"x");
        for (int k = 0; k < 20; ++k)
            e->AddChildLast(t.doc.AllocateElementByID(5, true, false));
        t.s[0]->AddChildLast(e);
        aEntries.push_back(e);
    }
    // The outer walk and an inner walk in every entry interleave.
    int nOuter = 0;
    for (tcNode* e = t.s[0]->GetChild(0); e; e = e->GetNext(), ++nOuter)
    {
        ASSERT_EQ(e, aEntries[size_t(nOuter)]);
        int nInner = 0;
        for (tcNode* c = e->GetChild(19); c; c = c->GetPrevious())
            ASSERT_EQ(c->FindOurIndex(), 19 - nInner++);
        ASSERT_EQ(nInner, 20);
    }
    EXPECT_EQ(nOuter, 200);
}

TEST(ChildLookupTest, ReadersLookUpEntriesSideBySide)
{
    tcTwoSections t;
    tcLanguage* s = t.s[0];
    for (int i = 0; i < 3000; ++i)
    {
        tcNode* p = t.Entry(L"x");
        p->SetID(1 + unsigned(i % 2500)); // some IDs twice
        s->AddChildLast(p);
    }
    std::vector<tcEntry*> aExpected(2600);
    for (unsigned u = 0; u < aExpected.size(); ++u)
        aExpected[u] = ScanForID(s, u);
    std::atomic<int> nWrong{0};
    std::vector<std::thread> aThreads;
    for (unsigned k = 0; k < 8; ++k)
        aThreads.emplace_back([&, k] {
            std::mt19937 rng(k);
            for (int i = 0; i < 3000; ++i)
            {
                const unsigned u = rng() % aExpected.size();
                if (s->FindEntryByID(u) != aExpected[u])
                    ++nWrong;
            }
        });
    for (std::thread& th : aThreads)
        th.join();
    EXPECT_EQ(nWrong.load(), 0);
}
}
