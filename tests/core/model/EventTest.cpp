/*
 * Checks how tcEvent delivers, drops and queues triggers, and how tcEventReemit, the scope guards
 * and the event groups build on that. Suppression drops triggers and also freezes the event; a
 * freeze queues them until the last thaw. Most handlers here are plain functions that write their
 * arguments into a recorder passed as context, and that context is also the key by which a handler
 * is removed. The Lua tests read the log instead, as their scripts report by raising errors. Tests
 * on the global events have to remove their handlers and balance their suppressions, since those
 * events outlive the test.
 */
#include "model/vkEvent.h"
#include "scripting/vkLua.h"

#include "vkCaptureStdout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <string>
#include <utility>
#include <vector>

using qtest::tCaptureStdout;

namespace
{
// Records every call of the handlers that carry it as context.
struct tsRecorder
{
    std::vector<std::pair<void*, void*>> aCalls;
    std::vector<std::string> aOrder;
    std::string sTag;
    // Set when several recorders have to show their order among each other; null leaves just the
    // recorder's own calls.
    std::vector<std::string>* pSharedOrder = nullptr;
};

void tRecord(tcEvent*, void* pContext, void* p1, void* p2)
{
    auto* r = static_cast<tsRecorder*>(pContext);
    r->aCalls.emplace_back(p1, p2);
    if (r->pSharedOrder)
        r->pSharedOrder->push_back(r->sTag);
}

// Makes a recognizable argument out of a number. Such pointers are compared and converted back,
// but do not point to anything.
void* Ptr(intptr_t n)
{
    return reinterpret_cast<void*>(n);
}

// Builds the expected list from number pairs; a 0 stands for a null argument, so {1, 0} matches a
// trigger with Ptr(1) and nullptr.
std::vector<std::pair<void*, void*>> Calls(std::initializer_list<std::pair<intptr_t, intptr_t>> l)
{
    std::vector<std::pair<void*, void*>> v;
    for (auto& c : l)
        v.emplace_back(Ptr(c.first), Ptr(c.second));
    return v;
}

// The search moves on by one character after each hit, so overlapping hits count as well: "aa" is
// found twice in "aaa".
size_t CountOf(const std::string& sText, const std::string& sPart)
{
    size_t n = 0;
    for (size_t i = sText.find(sPart); i != std::string::npos; i = sText.find(sPart, i + 1))
        ++n;
    return n;
}
}

TEST(Event, TriggerWithoutHandlersRecordsSecondArgument)
{
    tcEvent e(L"Evt_Test", true);
    EXPECT_EQ(e.GetData(), nullptr);
    e.Trigger(Ptr(1), Ptr(2));
    // The second argument is kept although no handler was there to receive it.
    EXPECT_EQ(e.GetData(), Ptr(2));
    EXPECT_EQ(e.GetName(), L"Evt_Test");
}

TEST(Event, HandlersRunInRegistrationOrderWithBothArguments)
{
    tcEvent e(L"Evt_Test");
    std::vector<std::string> order;
    tsRecorder a{{}, {}, "a", &order}, b{{}, {}, "b", &order};
    e.AddHandler(&a, tRecord);
    e.AddHandler(&b, tRecord);
    e.Trigger(Ptr(3), Ptr(4));
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(a.aCalls, Calls({{3, 4}}));
}

// Each step: 'F' freeze, 'T' thaw, 'S' suppress, 'A' allow, 'D' discard,
// a digit: trigger with that number as p1. Deliveries are checked as they
// happen, marked with '|' after each step that delivered something.
struct tsCountingCase
{
    // Also becomes part of the test's name, so it must stay unique once its punctuation and spaces
    // have turned into underscores.
    const char* sName;
    const char* sSteps;
    // The place of the '|' matters: "12|" means that both triggers arrived in one step, "1|2|"
    // that they arrived in two.
    const char* sExpected;
    int nSuppressAfter;
    int nFreezeAfter;
};

// GoogleTest finds this overload through the parameter's type and prints the steps in place of the
// raw bytes of the struct.
void PrintTo(const tsCountingCase& c, std::ostream* os)
{
    *os << c.sSteps;
}

class EventCounting : public testing::TestWithParam<tsCountingCase>
{
};

// Runs one step at a time and compares the recorder's size before and after. This shows not only
// what was delivered but also at which step, which a check at the end could not tell.
TEST_P(EventCounting, DeliversDropsAndQueuesAsCounted)
{
    const tsCountingCase& c = GetParam();
    tcEvent e(L"Evt_Counting");
    tsRecorder r;
    e.AddHandler(&r, tRecord);
    std::string sSeen;
    for (const char* p = c.sSteps; *p; ++p)
    {
        size_t nBefore = r.aCalls.size();
        switch (*p)
        {
        case 'F': e.Freeze(); break;
        case 'T': e.Thaw(); break;
        case 'S': e.Suppress(); break;
        case 'A': e.Allow(); break;
        case 'D': e.Discard(); break;
        // A digit character becomes its number, and the loop below reverses that, so a case can
        // use single digits only.
        default: e.Trigger(Ptr(*p - '0'), nullptr); break;
        }
        for (size_t i = nBefore; i < r.aCalls.size(); ++i)
            sSeen += static_cast<char>('0' + reinterpret_cast<intptr_t>(r.aCalls[i].first));
        if (r.aCalls.size() != nBefore)
            sSeen += '|';
    }
    EXPECT_EQ(sSeen, c.sExpected) << c.sName;
    EXPECT_EQ(e.GetSuppressCount(), c.nSuppressAfter) << c.sName;
    EXPECT_EQ(e.GetFreezeCount(), c.nFreezeAfter) << c.sName;
}

// The last case in steps: S brings both counts to 1 and F the freeze count to 2. Trigger 1 is
// dropped, and A leaves one freeze. Trigger 2 is therefore queued and arrives at T, and trigger 3
// arrives at once, which gives "2|3|".
INSTANTIATE_TEST_SUITE_P(
    Cases, EventCounting,
    testing::Values(tsCountingCase{"plain trigger delivers at once", "1", "1|", 0, 0},
                    tsCountingCase{"suppressed trigger is dropped, allow thaws", "S1A", "", 0, 0},
                    tsCountingCase{"frozen triggers replay in order at thaw", "F12T", "12|", 0, 0},
                    tsCountingCase{"suppress inside freeze keeps only the frozen one", "F1S2AT", "1|", 0, 0},
                    tsCountingCase{"discard drops the queue", "F1DT", "", 0, 0},
                    tsCountingCase{"nested freezes replay on the last thaw only", "FF1T2T", "12|", 0, 0},
                    tsCountingCase{"nested suppressions need two allows", "SS1A2A3", "3|", 0, 0},
                    tsCountingCase{"allow at zero is refused", "A1", "1|", 0, 0},
                    tsCountingCase{"thaw at zero is refused", "T1", "1|", 0, 0},
                    tsCountingCase{"suppression freezes underneath", "S", "", 1, 1},
                    tsCountingCase{"freeze inside suppression delays until both end", "SF1A2T3", "2|3|", 0, 0}),
    [](const testing::TestParamInfo<tsCountingCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name. The cast is
        // needed because isalnum must not be given a negative value, which a plain char can hold.
        std::string s;
        for (const char* p = info.param.sName; *p; ++p)
            s += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return s;
    });

TEST(Event, AllowAndThawAtZeroLogTheirMessages)
{
    tcEvent e(L"Evt_Lonely");
    std::string sLog = tCaptureStdout([&] {
        e.Allow();
        e.Thaw();
    });
    EXPECT_NE(sLog.find("ERROR:Attempting to allow an event [Evt_Lonely] that is not suppressed."), std::string::npos);
    EXPECT_NE(sLog.find("ERROR:Attempting to thaw an event [Evt_Lonely] that is not frozen."), std::string::npos);
    // The refused calls must not push the counts below zero, or a later Suppress or Freeze would
    // have no effect.
    EXPECT_EQ(e.GetSuppressCount(), 0);
    EXPECT_EQ(e.GetFreezeCount(), 0);
}

namespace
{
struct tsSelfRemover
{
    tcEvent* pEvent;
    // Context of the handler to remove. It may be the object itself or another handler's context.
    void* pRemove;
    int nCalls = 0;
};

void tRemoveOne(tcEvent*, void* pContext, void*, void*)
{
    auto* s = static_cast<tsSelfRemover*>(pContext);
    ++s->nCalls;
    s->pEvent->RemoveHandler(s->pRemove);
}
}

TEST(Event, HandlerRemovingItselfDoesNotSkipTheNext)
{
    tcEvent e(L"Evt_Test");
    tsSelfRemover a{&e, nullptr};
    a.pRemove = &a;
    tsRecorder b;
    e.AddHandler(&a, tRemoveOne);
    e.AddHandler(&b, tRecord);
    e.Trigger(Ptr(1), Ptr(2));
    EXPECT_EQ(a.nCalls, 1);
    EXPECT_EQ(b.aCalls.size(), 1u);
    // The removal during the trigger shortened the list to b, which must still get its call in the
    // same round. The second trigger confirms that a is really gone.
    EXPECT_EQ(e.GetNumHandlers(), 1u);
    e.Trigger(Ptr(1), Ptr(2));
    EXPECT_EQ(a.nCalls, 1);
    EXPECT_EQ(b.aCalls.size(), 2u);
}

TEST(Event, HandlerRemovingAnEarlierHandlerDoesNotSkipTheNext)
{
    tcEvent e(L"Evt_Test");
    tsRecorder first, last;
    // By the time the remover runs, the first handler has had its call. Taking it out moves the
    // later handlers one place forward, so a walk that merely advanced its position would miss the
    // last one.
    tsSelfRemover remover{&e, &first};
    e.AddHandler(&first, tRecord);
    e.AddHandler(&remover, tRemoveOne);
    e.AddHandler(&last, tRecord);
    e.Trigger(nullptr, nullptr);
    EXPECT_EQ(first.aCalls.size(), 1u);
    EXPECT_EQ(remover.nCalls, 1);
    EXPECT_EQ(last.aCalls.size(), 1u);
}

namespace
{
// A global counter, because the context passed to this handler is the other handler's
// tsSelfRemover.
int g_nSameContextSecond = 0;
void tSecondWithSameContext(tcEvent*, void*, void*, void*)
{
    ++g_nSameContextSecond;
}
}

TEST(Event, SelfRemovalDoesNotSkipANextHandlerWithTheSameContext)
{
    tcEvent e(L"Evt_Test");
    tsSelfRemover a{&e, nullptr};
    a.pRemove = &a;
    g_nSameContextSecond = 0;
    e.AddHandler(&a, tRemoveOne);
    // Both handlers share a context, and RemoveHandler takes out the earlier one. The context now
    // found at that position looks the same as before, so comparing contexts cannot reveal that
    // the next handler has moved up.
    e.AddHandler(&a, tSecondWithSameContext);
    e.Trigger(nullptr, nullptr);
    EXPECT_EQ(a.nCalls, 1);
    EXPECT_EQ(g_nSameContextSecond, 1);
}

namespace
{
struct tsAdder
{
    tcEvent* pEvent;
    tsRecorder* pAdd;
    // Limits the adding to one time, however often the event is triggered.
    bool bDone = false;
};

void tAddAnother(tcEvent*, void* pContext, void*, void*)
{
    auto* s = static_cast<tsAdder*>(pContext);
    if (s->bDone)
        return;
    s->bDone = true;
    s->pEvent->AddHandler(s->pAdd, tRecord);
}
}

TEST(Event, HandlerAddedDuringTriggerRunsInTheSameTrigger)
{
    tcEvent e(L"Evt_Test");
    tsRecorder added;
    tsAdder adder{&e, &added};
    e.AddHandler(&adder, tAddAnother);
    e.Trigger(Ptr(5), Ptr(6));
    // The list is allowed to grow while it is being walked: the new handler gets the arguments of
    // the trigger that is still running.
    EXPECT_EQ(added.aCalls, Calls({{5, 6}}));
}

TEST(Event, RemoveHandlerWithUnknownContextLogsAndKeepsTheList)
{
    tcEvent e(L"Evt_Removal");
    tsRecorder r;
    e.AddHandler(&r, tRecord);
    // Its address serves as a context that was never registered. The native removal logs an error
    // and the Lua one a warning; neither touches the handler that is there.
    int nOther = 0;
    std::string sLog = tCaptureStdout([&] { e.RemoveHandler(&nOther); });
    EXPECT_NE(sLog.find("ERROR:RemoveHandler(Evt_Removal) not found"), std::string::npos);
    EXPECT_EQ(e.GetNumHandlers(), 1u);

    sLog = tCaptureStdout([&] { e.RemoveLuaHandler(&nOther); });
    EXPECT_NE(sLog.find("WARNING:RemoveLuaHandler(Evt_Removal) not found"), std::string::npos);
}

namespace
{
std::vector<int> g_aWhich;
void tFirstFn(tcEvent*, void*, void*, void*) { g_aWhich.push_back(1); }
void tSecondFn(tcEvent*, void*, void*, void*) { g_aWhich.push_back(2); }
}

TEST(Event, HandlersWithOneContextAreRemovedOnePerCallEarlierFirst)
{
    tcEvent e(L"Evt_Test");
    int ctx = 0;
    e.AddHandler(&ctx, tFirstFn);
    e.AddHandler(&ctx, tSecondFn);
    // One call removes one handler, the earlier of the two, so the trigger below reaches only the
    // function that records 2. The second call empties the list.
    e.RemoveHandler(&ctx);
    g_aWhich.clear();
    e.Trigger(nullptr, nullptr);
    EXPECT_EQ(g_aWhich, std::vector<int>{2});
    e.RemoveHandler(&ctx);
    EXPECT_EQ(e.GetNumHandlers(), 0u);
}

TEST(EventReemit, LateHandlerGetsTheLastTriggerUntilReset)
{
    tcEventReemit e(L"Evt_Selected");
    e.Trigger(Ptr(1), Ptr(2));
    e.Trigger(Ptr(7), Ptr(8));
    tsRecorder late;
    e.AddHandler(&late, tRecord);
    // Just the last trigger is kept, so the handler gets 7 and 8 during AddHandler and nothing
    // from the first trigger.
    EXPECT_EQ(late.aCalls, Calls({{7, 8}}));

    // Reset forgets the remembered trigger but leaves the event usable: the next trigger reaches
    // handlers as usual.
    e.Reset();
    tsRecorder afterReset;
    e.AddHandler(&afterReset, tRecord);
    EXPECT_TRUE(afterReset.aCalls.empty());
    e.Trigger(Ptr(9), Ptr(10));
    EXPECT_EQ(afterReset.aCalls, Calls({{9, 10}}));
}

TEST(EventReemit, SuppressedTriggerIsStillHandedToALateHandler)
{
    tcEventReemit e(L"Evt_Selected");
    tsRecorder early;
    e.AddHandler(&early, tRecord);
    e.Suppress();
    e.Trigger(Ptr(3), Ptr(4));
    e.Allow();
    // The handler that was already there lost the trigger for good. It was remembered all the
    // same, so one added afterwards receives it.
    EXPECT_TRUE(early.aCalls.empty());
    tsRecorder late;
    e.AddHandler(&late, tRecord);
    EXPECT_EQ(late.aCalls, Calls({{3, 4}}));
}

TEST(EventReemit, ReplayFromThawGoesThroughTheOverride)
{
    tcEventReemit e(L"Evt_Selected");
    e.Freeze();
    e.Trigger(Ptr(1), Ptr(2));
    // Forgets what the frozen trigger may have left behind. If the late handler still gets a call,
    // the thaw must have replayed the queue through the Trigger of tcEventReemit, which remembers
    // it anew.
    e.Reset();
    e.Thaw();
    tsRecorder late;
    e.AddHandler(&late, tRecord);
    EXPECT_EQ(late.aCalls, Calls({{1, 2}}));
}

TEST(EventGuards, SuppressorAndFreezerCountForTheirScope)
{
    tcEvent e(L"Evt_Test");
    tsRecorder r;
    e.AddHandler(&r, tRecord);
    {
        tcEventFreezer freeze(&e);
        e.Trigger(Ptr(1), nullptr);
        {
            tcEventSuppressor suppress(&e);
            e.Trigger(Ptr(2), nullptr);
        }
        // The inner guard has already ended, and trigger 2 was dropped, not queued. Trigger 1
        // waits for the outer guard, whose end delivers it.
        EXPECT_TRUE(r.aCalls.empty());
    }
    EXPECT_EQ(r.aCalls, Calls({{1, 0}}));
    // Both guards accept a null event, on construction as well as at the end of the scope.
    tcEventSuppressor nullSuppressor(nullptr);
    tcEventFreezer nullFreezer(nullptr);
}

// The Lua handlers report back through the error they raise, which the
// Lua service writes to the log; the tests need no Lua API of their own.
std::string LuaPointer(void* p)
{
    // Lua's tostring also formats the address of a userdata with %p, so the two texts can be
    // compared.
    char s[64];
    std::snprintf(s, sizeof s, "%p", p);
    return s;
}

TEST(EventLua, LuaHandlerIsCalledWithEventContextAndBothArguments)
{
    if (!g_pLua)
        GTEST_SKIP() << "no Lua state";
    tcEvent e(L"Evt_Lua");
    int ctx = 0;
    // select('#', ...) counts all arguments, nil ones included. The level 0 in error keeps Lua
    // from putting a source position in front of the message, which would not harm the search but
    // is not wanted in the text.
    e.AddLuaHandler(&ctx, L"function EventHandler(...)\n"
                          "  local e, c, p1, p2 = ...\n"
                          "  error(string.format('n=%d c=%s p1=%s p2=%s', select('#', ...),\n"
                          "        tostring(c), tostring(p1), tostring(p2)), 0)\n"
                          "end");
    std::string sLog = tCaptureStdout([&] { e.Trigger(Ptr(11), Ptr(12)); });
    std::string sExpected = "n=4 c=userdata: " + LuaPointer(&ctx) + " p1=userdata: " + LuaPointer(Ptr(11)) +
                            " p2=userdata: " + LuaPointer(Ptr(12));
    EXPECT_NE(sLog.find(sExpected), std::string::npos) << sLog;
    EXPECT_EQ(e.GetData(), Ptr(12));
}


namespace
{
void tLogNative(tcEvent*, void*, void*, void*)
{
    // Goes to the same captured output as the Lua errors, so positions in that text show which ran
    // first.
    std::fputs("NATIVE-RAN\n", stdout);
}
}

TEST(EventLua, LuaHandlersRunBeforeNativeOnesAndAFailureDoesNotStopTheTrigger)
{
    if (!g_pLua)
        GTEST_SKIP() << "no Lua state";
    tcEvent e(L"Evt_Order");
    int ctx = 0;
    // Registered first, yet the native handler runs after the Lua ones.
    e.AddHandler(&ctx, tLogNative);
    e.AddLuaHandler(&ctx, L"function EventHandler() error('lua-ran', 0) end");
    e.AddLuaHandler(&ctx, L"function EventHandler() error('second-lua-ran', 0) end");
    std::string sLog = tCaptureStdout([&] { e.Trigger(nullptr, nullptr); });
    size_t nFirst = sLog.find("LUA: Returned: [2] lua-ran");
    size_t nSecond = sLog.find("LUA: Returned: [2] second-lua-ran");
    size_t nNative = sLog.find("NATIVE-RAN");
    ASSERT_NE(nFirst, std::string::npos) << sLog;
    ASSERT_NE(nSecond, std::string::npos) << sLog;
    ASSERT_NE(nNative, std::string::npos) << sLog;
    // All three handlers left their mark although both scripts raised an error. The Lua handlers
    // keep their own registration order and come before the native one.
    EXPECT_LT(nFirst, nSecond);
    EXPECT_LT(nSecond, nNative);
}

TEST(EventLua, ScriptThatDoesNotCompileIsReportedAndTheNativeHandlerStillRuns)
{
    if (!g_pLua)
        GTEST_SKIP() << "no Lua state";
    tcEvent e(L"Evt_LuaError");
    int ctx = 0;
    tsRecorder native;
    // Registration accepts the broken script. The capture starts later, so the error that is
    // checked was reported during the trigger.
    e.AddLuaHandler(&ctx, L"function EventHandler( end");
    e.AddHandler(&native, tRecord);
    std::string sLog = tCaptureStdout([&] { e.Trigger(nullptr, nullptr); });
    EXPECT_NE(sLog.find("Lua function returned error:"), std::string::npos) << sLog;
    EXPECT_EQ(native.aCalls.size(), 1u);
}

TEST(EventLua, LateLuaHandlerOfReemitRunsAtOnce)
{
    if (!g_pLua)
        GTEST_SKIP() << "no Lua state";
    tcEventReemit e(L"Evt_LuaReemit");
    e.Trigger(Ptr(21), Ptr(22));
    int ctx = 0;
    std::string sLog = tCaptureStdout([&] {
        // The trigger happened before this call, so the script has to run inside AddLuaHandler,
        // with 22 as its remembered second argument.
        e.AddLuaHandler(&ctx, L"function EventHandler(e, c, p1, p2) error('late ' .. tostring(p2), 0) end");
    });
    EXPECT_NE(sLog.find("late userdata: " + LuaPointer(Ptr(22))), std::string::npos) << sLog;
}

TEST(EventGroup, MembershipIsASet)
{
    tcEventGroup g(L"Test");
    tcEvent a(L"a"), b(L"b");
    g.AddEvent(&a);
    // Adding a member again has no effect. A double entry would make one group call count twice on
    // that event.
    g.AddEvent(&a);
    EXPECT_EQ(g.GetNumEvents(), 1u);
    EXPECT_TRUE(g.IsInGroup(&a));
    EXPECT_FALSE(g.IsInGroup(&b));
    EXPECT_EQ(g.GetName(), L"Test");
}

TEST(EventGroup, SuppressAllNestsAndHandlersGoOnEveryMember)
{
    tcEventGroup g(L"Test");
    tcEvent a(L"a"), b(L"b");
    g.AddEvent(&a);
    g.AddEvent(&b);
    tsRecorder r;
    g.AddHandlerAll(&r, tRecord);
    g.SuppressAll();
    g.SuppressAll();
    g.AllowAll();
    // Two group suppressions minus one allow leave 1 on each member, so the trigger below is still
    // dropped.
    EXPECT_EQ(a.GetSuppressCount(), 1);
    EXPECT_EQ(b.GetSuppressCount(), 1);
    a.Trigger(Ptr(1), nullptr);
    EXPECT_TRUE(r.aCalls.empty());
    g.AllowAll();
    a.Trigger(Ptr(1), nullptr);
    b.Trigger(Ptr(2), nullptr);
    EXPECT_EQ(r.aCalls, Calls({{1, 0}, {2, 0}}));
    g.RemoveHandlerAll(&r);
    EXPECT_EQ(a.GetNumHandlers(), 0u);
    EXPECT_EQ(b.GetNumHandlers(), 0u);
}

TEST(EventGroups, GlobalGroupsHoldTheirMembersOnceFilled)
{
    tInitEventGroups();
    // These totals change whenever an event joins or leaves a group, and the number of log lines
    // expected from tDTDEventsAllow further down changes with them.
    EXPECT_EQ(g_EvtGroupDTD.GetNumEvents(), 26u);
    EXPECT_EQ(g_EvtGroupDocLoad.GetNumEvents(), 7u);
    EXPECT_EQ(g_EvtGroupDTD.GetName(), L"DTD");
    EXPECT_EQ(g_EvtGroupDocLoad.GetName(), L"DocLoad");
    EXPECT_TRUE(g_EvtGroupDTD.IsInGroup(&Evt_ElementDeleted));
    EXPECT_TRUE(g_EvtGroupDocLoad.IsInGroup(&Evt_ElementDeleted));
    EXPECT_TRUE(g_EvtGroupDocLoad.IsInGroup(&Evt_ElementAttributeDeleted));
    EXPECT_FALSE(g_EvtGroupDTD.IsInGroup(&Evt_NodeInserted));
    EXPECT_EQ(Evt_ListAdded.GetName(), L"Evt_ListAdded");
}

TEST(EventGroups, TwoDocLoadSuppressionsNeedTwoAllows)
{
    tsRecorder r;
    Evt_NodeInserted.AddHandler(&r, tRecord);
    tDocLoadEventsSuppress();
    tDocLoadEventsSuppress();
    tDocLoadEventsAllow();
    Evt_NodeInserted.Trigger(Ptr(1), nullptr);
    EXPECT_TRUE(r.aCalls.empty());
    tDocLoadEventsAllow();
    Evt_NodeInserted.Trigger(Ptr(2), nullptr);
    EXPECT_EQ(r.aCalls, Calls({{2, 0}}));
    // The event is global and r is local. Without the removal a later trigger would call the
    // handler with a dangling context.
    Evt_NodeInserted.RemoveHandler(&r);
}

TEST(EventGroups, DTDAllowWithoutSuppressLogsOncePerEvent)
{
    std::string sLog = tCaptureStdout([] { tDTDEventsAllow(); });
    // One message for each of the 26 members: the refusal on one event does not stop the group
    // from going on to the next.
    EXPECT_EQ(CountOf(sLog, "that is not suppressed."), 26u);
    EXPECT_NE(sLog.find("[Evt_DTDStructureHasChanged]"), std::string::npos);
    EXPECT_EQ(Evt_ListAdded.GetSuppressCount(), 0);
}

TEST(EventGroups, SharedMembersStaySilentUntilBothGroupsAllow)
{
    tsRecorder r;
    Evt_ElementDeleted.AddHandler(&r, tRecord);
    Evt_ElementAttributeDeleted.AddHandler(&r, tRecord);
    tDTDEventsSuppress();
    tDocLoadEventsSuppress();
    // Each group counts on the event itself, so allowing one leaves the suppression of the other
    // in place for the shared members.
    tDocLoadEventsAllow();
    Evt_ElementDeleted.Trigger(Ptr(1), nullptr);
    Evt_ElementAttributeDeleted.Trigger(Ptr(2), nullptr);
    EXPECT_TRUE(r.aCalls.empty());
    tDTDEventsAllow();
    Evt_ElementDeleted.Trigger(Ptr(3), nullptr);
    EXPECT_EQ(r.aCalls, Calls({{3, 0}}));
    Evt_ElementDeleted.RemoveHandler(&r);
    Evt_ElementAttributeDeleted.RemoveHandler(&r);
}

TEST(EventGroups, SingleSuppressionNestsWithTheGroup)
{
    tsRecorder r;
    Evt_NodeModified.AddHandler(&r, tRecord);
    // The direct suppression and the one from the group add up in the same count. The group's
    // allow takes back just its own share.
    Evt_NodeModified.Suppress();
    tDocLoadEventsSuppress();
    tDocLoadEventsAllow();
    Evt_NodeModified.Trigger(Ptr(1), nullptr);
    EXPECT_TRUE(r.aCalls.empty());
    Evt_NodeModified.Allow();
    Evt_NodeModified.Trigger(Ptr(2), nullptr);
    EXPECT_EQ(r.aCalls, Calls({{2, 0}}));
    Evt_NodeModified.RemoveHandler(&r);
}

namespace
{
// During a replay, counts the same event again and triggers it once more.
struct tsReentrant
{
    tcEvent* pEvent;
    std::vector<intptr_t> aSeen;
};

void tReenter(tcEvent*, void* pContext, void* p1, void*)
{
    auto* s = static_cast<tsReentrant*>(pContext);
    intptr_t n = reinterpret_cast<intptr_t>(p1);
    s->aSeen.push_back(n);
    // Reacts to trigger 1 only, as the nested trigger with 10 comes back into this same handler.
    if (n == 1)
    {
        s->pEvent->Freeze();
        s->pEvent->Trigger(Ptr(10), nullptr);
        s->pEvent->Thaw();
        // A balanced pair in the middle of a replay must neither disturb the queue that is still
        // being worked off nor leave a count behind.
        s->pEvent->Suppress();
        s->pEvent->Allow();
    }
}
}

TEST(Event, HandlerOfAReplayMayCountAndTriggerTheSameEvent)
{
    tcEvent e(L"Evt_Reentrant");
    tsReentrant r{&e, {}};
    e.AddHandler(&r, tReenter);
    e.Suppress();
    e.Allow();
    e.Freeze();
    e.Trigger(Ptr(1), nullptr);
    e.Trigger(Ptr(2), nullptr);
    e.Thaw();
    // The nested trigger arrives at its own thaw, before the next replayed one.
    EXPECT_EQ(r.aSeen, (std::vector<intptr_t>{1, 10, 2}));
    EXPECT_EQ(e.GetFreezeCount(), 0);
    EXPECT_EQ(e.GetSuppressCount(), 0);
}

namespace
{
void tTriggerAgainOnce(tcEvent* pEvent, void* pContext, void*, void*)
{
    auto* n = static_cast<int*>(pContext);
    // The context is the call counter itself. Only the first call triggers again, so the nesting
    // ends after two calls.
    if (++*n == 1)
        pEvent->Trigger(nullptr, Ptr(99));
}
}

TEST(Event, NestedTriggerRunsAtOnceAndItsSecondArgumentIsKept)
{
    tcEvent e(L"Evt_Nested");
    int nCalls = 0;
    e.AddHandler(&nCalls, tTriggerAgainOnce);
    e.Trigger(nullptr, Ptr(1));
    EXPECT_EQ(nCalls, 2);
    // The nested trigger stored 99 after the outer one had stored 1. The outer trigger must not
    // write its own value again once its handlers are done.
    EXPECT_EQ(e.GetData(), Ptr(99));
}

TEST(Event, CountingFromSeveralThreadsKeepsTheCountsExact)
{
    tcEvent e(L"Evt_Threads");
    std::vector<std::thread> threads;
    // Four threads run 5000 balanced rounds each. A lost update in either count would leave it off
    // zero at the end. Suppress and Allow change the freeze count too, so that one is changed four
    // times in each round.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&e] {
            for (int i = 0; i < 5000; ++i)
            {
                e.Suppress();
                e.Freeze();
                e.Thaw();
                e.Allow();
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(e.GetSuppressCount(), 0);
    EXPECT_EQ(e.GetFreezeCount(), 0);
}
