/*
 * Checks how a variant becomes argument text, how variant calls on an interface end up as string
 * calls, and how the registry finds an interface by name. A recording interface logs which string
 * method was reached and with which texts. Its two string methods answer "ok" differently, so both
 * the log and the result show the path a call took. Registered names outlive a single test body,
 * so the registry tests list theirs in a guard object that removes them on the way out.
 */
#include "scripting/vkInterfaces.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// One logged call. Equality includes sHow, so a call that carries the right texts but arrives
// through the other string method still fails the comparison.
struct tsCall
{
    std::string sHow; // "ICallMethod" or "ICallMethod0"
    std::string sMethod;
    std::vector<std::wstring> asArgs;
    bool operator==(const tsCall& o) const { return sHow == o.sHow && sMethod == o.sMethod && asArgs == o.asArgs; }
};

// Knows the methods "ok" and "args"; records every string call. Its own
// ICallMethod0 answers differently, so a caller that goes through it shows.
class tcRecordingInterface : public tcInterface
{
public:
    explicit tcRecordingInterface(bool* pDeleted = nullptr) : m_pDeleted(pDeleted) {}
    // Reports destruction through a flag outside the object, so a test can look at it after the
    // object is gone. The flag must outlive the interface; a null pointer means nobody is
    // watching.
    ~tcRecordingInterface() override
    {
        if (m_pDeleted)
            *m_pDeleted = true;
    }
    bool ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs) override
    {
        aCalls.push_back({"ICallMethod", sMethod, asArgs});
        return sMethod == "ok" || sMethod == "args";
    }
    bool ICallMethod0(const std::string& sMethod) override
    {
        aCalls.push_back({"ICallMethod0", sMethod, {}});
        // For "ok" this gives false where ICallMethod gives true, and for an unknown name it gives
        // true where ICallMethod gives false.
        return sMethod != "ok";
    }
    // Calls in order of arrival, so back() is the latest one.
    std::vector<tsCall> aCalls;

private:
    bool* m_pDeleted;
};

// Builds a text variant and then overwrites the kind alone. The text stays stored, which lets the
// rows for kinds 7 and 8 show that it is left out on purpose and not just missing.
tcVariant Kind(int32_t nKind, const wchar_t* sText)
{
    tcVariant v(sText);
    v.m_nKind = nKind;
    return v;
}

// Each name the registry tests use is removed again, so tests stay apart.
struct tcRegistryNames
{
    // List a name here before registering it, so that it is also removed when a fatal assertion
    // leaves the test early. Names the test has already unregistered may stay in the list, because
    // removing an absent name changes nothing.
    std::vector<std::string> asNames;
    ~tcRegistryNames()
    {
        for (const std::string& s : asNames)
            tcInterfaceRegistry::UnregisterNamedInterface(s);
    }
};
}

TEST(Variant, ArgumentTextPerKind)
{
    // Only the address matters: it supplies a pointer that is not null, whose expected text is
    // that address as a decimal number.
    int nTarget = 0;
    struct tsRow
    {
        tcVariant v;
        std::wstring sExpected;
    } aRows[] = {
        {tcVariant(true), L"t"},
        {tcVariant(false), L"f"},
        {tcVariant(int32_t(-5)), L"-5"},
        {tcVariant(int32_t(2147483647)), L"2147483647"},
        {tcVariant(), L""},
        {Kind(7, L"ignored"), L""},
        {Kind(8, L"ignored"), L""},
        {tcVariant(L"x"), L"x"},
        {tcVariant(static_cast<const wchar_t*>(nullptr)), L""},
        {tcVariant(static_cast<void*>(nullptr)), L"0"},
        {tcVariant(static_cast<void*>(&nTarget)),
         std::to_wstring(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&nTarget)))},
        {tcVariant(1.5f), L"1.5"},
        {tcVariant(0.25), L"0.25"},
        // Kinds this side does not know count as text.
        {Kind(4, L"1.5"), L"1.5"},
        {Kind(-1, L"odd"), L"odd"},
    };
    for (const tsRow& row : aRows)
        EXPECT_EQ(row.v.ToArgString(), row.sExpected) << "kind " << row.v.GetKind();
    // A default variant has kind 7, the same kind as the first "ignored" row, and its value reads
    // as zero.
    EXPECT_EQ(tcVariant().GetKind(), 7);
    EXPECT_EQ(tcVariant().m_Value.u, 0u);
}

TEST(Interface, VariantCallReachesStringMethodAsTexts)
{
    tcRecordingInterface i;
    const std::vector<tcVariant> aArgs = {tcVariant(true), tcVariant(false), tcVariant(int32_t(-5)), tcVariant(),
                                          tcVariant(L"x")};
    // Five variants must arrive as five texts in the same order. The default variant becomes an
    // empty string that keeps its place, so "x" stays the fifth argument.
    tcVariant r = i.ICallMethodNew("args", aArgs);
    ASSERT_EQ(i.aCalls.size(), 1u);
    EXPECT_EQ(i.aCalls[0], (tsCall{"ICallMethod", "args", {L"t", L"f", L"-5", L"", L"x"}}));
    // The bool returned by the string method comes back wrapped as a boolean variant, with no text
    // in it.
    EXPECT_EQ(r.GetKind(), tcVariant::KIND_BOOL);
    EXPECT_TRUE(r.GetBool());
    EXPECT_TRUE(r.GetText().empty());

    // Unknown method: a false boolean; an empty list stays empty.
    r = i.ICallMethodNew("nope", {});
    EXPECT_EQ(i.aCalls.back(), (tsCall{"ICallMethod", "nope", {}}));
    EXPECT_EQ(r.GetKind(), tcVariant::KIND_BOOL);
    EXPECT_FALSE(r.GetBool());

    // The one- and no-argument helpers.
    r = i.ICallMethodNew1("args", tcVariant(int32_t(42)));
    EXPECT_EQ(i.aCalls.back(), (tsCall{"ICallMethod", "args", {L"42"}}));
    EXPECT_TRUE(r.GetBool());
    // The short form also goes through ICallMethod with an empty list. Through ICallMethod0 the
    // log entry would differ and "ok" would answer false.
    r = i.ICallMethodNew0("ok");
    EXPECT_EQ(i.aCalls.back(), (tsCall{"ICallMethod", "ok", {}}));
    EXPECT_TRUE(r.GetBool());
}

TEST(Interface, BaseKnowsNoMethod)
{
    tcInterface base;
    EXPECT_FALSE(base.ICallMethod("any", {L"a"}));
    EXPECT_FALSE(base.ICallMethod0("any"));
    // An unhandled call gives a boolean false, not a default variant of kind 7.
    tcVariant r = base.ICallMethodNew("any", {tcVariant(true)});
    EXPECT_EQ(r.GetKind(), tcVariant::KIND_BOOL);
    EXPECT_FALSE(r.GetBool());
}

TEST(Interface, BaseNoArgumentCallPassesAnEmptyList)
{
    // Only ICallMethod overridden: ICallMethod0 lands there with no arguments.
    struct tcStringOnly : tcInterface
    {
        // Starts out filled, so an empty list afterwards proves that the call arrived and passed
        // no arguments.
        std::vector<std::wstring> asSeen{L"unset"};
        bool ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs) override
        {
            asSeen = asArgs;
            return sMethod == "go";
        }
    } i;
    EXPECT_TRUE(i.ICallMethod0("go"));
    EXPECT_TRUE(i.asSeen.empty());
    EXPECT_FALSE(i.ICallMethod0("stop"));
}

TEST(Interface, DeletedThroughBasePointer)
{
    bool bDeleted = false;
    // The pointer has the base type, so the flag is set only if the destructor is virtual.
    std::unique_ptr<tcInterface> p(new tcRecordingInterface(&bDeleted));
    p.reset();
    EXPECT_TRUE(bDeleted);
}

TEST(InterfaceRegistry, ReplaceUnregisterAndCase)
{
    tcRegistryNames names{{"A", "OpenAI", "openai"}};
    bool bFirstDeleted = false;
    tcRecordingInterface first(&bFirstDeleted), second;

    tcInterfaceRegistry::RegisterNamedInterface("A", &first);
    EXPECT_EQ(tcInterfaceRegistry::FindNamedInterface("A"), &first);
    // Registering a name again replaces its pointer. The first interface is neither deleted nor
    // called, so its owner stays responsible for it.
    tcInterfaceRegistry::RegisterNamedInterface("A", &second);
    EXPECT_EQ(tcInterfaceRegistry::FindNamedInterface("A"), &second);
    EXPECT_FALSE(bFirstDeleted);
    EXPECT_TRUE(first.aCalls.empty());

    // One unregistration removes the entry entirely; nothing is deleted.
    tcInterfaceRegistry::UnregisterNamedInterface("A");
    EXPECT_EQ(tcInterfaceRegistry::FindNamedInterface("A"), nullptr);
    EXPECT_FALSE(bFirstDeleted);
    // A missing name answers false even for "ok", which second would have answered with true; the
    // empty log confirms that it was not asked.
    EXPECT_FALSE(tcInterfaceRegistry::ICallMethodInNamedInterface("A", "ok", {}));
    EXPECT_TRUE(second.aCalls.empty());

    // A name never registered: nothing changes.
    tcInterfaceRegistry::RegisterNamedInterface("OpenAI", &first);
    tcInterfaceRegistry::UnregisterNamedInterface("never");
    EXPECT_EQ(tcInterfaceRegistry::FindNamedInterface("OpenAI"), &first);

    // Names differ by case.
    EXPECT_EQ(tcInterfaceRegistry::FindNamedInterface("openai"), nullptr);
    tcInterfaceRegistry::RegisterNamedInterface("openai", &second);
    EXPECT_EQ(tcInterfaceRegistry::FindNamedInterface("OpenAI"), &first);
    EXPECT_EQ(tcInterfaceRegistry::FindNamedInterface("openai"), &second);
    tcInterfaceRegistry::UnregisterNamedInterface("openai");
    EXPECT_EQ(tcInterfaceRegistry::FindNamedInterface("OpenAI"), &first);
    EXPECT_EQ(tcInterfaceRegistry::FindNamedInterface(""), nullptr);
}

TEST(InterfaceRegistry, CallsByName)
{
    tcRegistryNames names{{"rec"}};
    tcRecordingInterface rec;
    // Before registration both call forms answer false instead of failing on the missing name.
    EXPECT_FALSE(tcInterfaceRegistry::ICallMethodInNamedInterface("rec", "ok", {L"a"}));
    EXPECT_FALSE(tcInterfaceRegistry::ICallMethodInNamedInterface0("rec", "ok"));
    tcInterfaceRegistry::RegisterNamedInterface("rec", &rec);

    EXPECT_TRUE(tcInterfaceRegistry::ICallMethodInNamedInterface("rec", "args", {L"a", L"b"}));
    // This false comes from the interface itself and is logged, unlike the false for a missing
    // name.
    EXPECT_FALSE(tcInterfaceRegistry::ICallMethodInNamedInterface("rec", "unknown", {}));
    // The no-argument form calls the string method directly: rec's own
    // ICallMethod0 would answer false for "ok".
    EXPECT_TRUE(tcInterfaceRegistry::ICallMethodInNamedInterface0("rec", "ok"));
    EXPECT_EQ(rec.aCalls, (std::vector<tsCall>{{"ICallMethod", "args", {L"a", L"b"}},
                                               {"ICallMethod", "unknown", {}},
                                               {"ICallMethod", "ok", {}}}));
    // "Rec" differs from "rec" by case, so no interface is reached and the log stays at three
    // calls.
    EXPECT_FALSE(tcInterfaceRegistry::ICallMethodInNamedInterface0("Rec", "ok"));
    EXPECT_EQ(rec.aCalls.size(), 3u);
}
