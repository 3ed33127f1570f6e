/*
 * Attaches Lua modifiers to styles, exports entries through them and checks the written text, the
 * log and the global current objects. A modifier works on a copy of its style; the gCurrent
 * variables are set for its run and put back afterwards. The style itself keeps only a handle to
 * the compiled script, which is used again until the modifier's text changes. Whether a script
 * runs at all depends on the script trust, which tcTrusted sets for its scope, and on the
 * bNoLuaTransforms option.
 */
#include "export/vkExportFormatted.h"
#include "export/vkStyleModifier.h"
#include "foundation/vkLog.h"
#include "foundation/vkUtils.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkStyle.h"
#include "model/vkLuaCurrent.h"
#include "scripting/vkScriptTrust.h"
#include "vkTestSchema.h"
#include "vkTestSupport.h"
#include "vkWalkTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qtest;

namespace
{
// Document code may run in these tests unless a test says otherwise.
class tcTrusted
{
public:
    // Has to be a named local variable, since a temporary would reset the trust at once. The
    // destructor also runs when an ASSERT leaves the test early.
    explicit tcTrusted(bool bTrust = true) { tScriptTrustSetAllowWithoutUser(bTrust); }
    ~tcTrusted() { tScriptTrustReset(); }
};

// Returns what was logged while f ran. The log is closed before the file is read, and each call
// asks for a directory through MakeTempDir.
std::string Logged(const std::function<void()>& f)
{
    const std::string sPath = MakeTempDir("modifier") + "/wqTerm.log";
    g_sLogFilename = tFromUTF8(sPath);
    vkLogInit(g_sLogFilename.c_str());
    f();
    vkLogDone();
    return ReadFile(sPath);
}

// The search goes on behind each hit, so overlapping hits are not counted: "aa" occurs once in
// "aaa". sPart must not be empty, or the position would never move.
int Occurrences(const std::string& s, const std::string& sPart)
{
    int n = 0;
    for (size_t i = s.find(sPart); i != std::string::npos; i = s.find(sPart, i + sPart.size()))
        ++n;
    return n;
}
}

TEST(StyleModifier, ChangesACopyThatSeesTheNodeAndEntry)
{
    tcTrusted trust;
    tcExportFixture f;
    tcStyleElement* s = SenseStyle(f);
    // 'bad' is refused, so a is empty and the output shows two colons in a row between apple and
    // A0B0C0.
    s->m_sLuaModifier = L"gCurrentStyle.sColourF = 'bad'; local a = gCurrentStyle.sColourF; "
                        L"gCurrentStyle.sColourF = 'A0B0C0'; "
                        L"gCurrentStyle.sBeforeI = '<' .. gCurrentNode.ElementName .. ':' .. "
                        L"gCurrentEntry.LemmaSign .. ':' .. a .. ':' .. gCurrentStyle.sColourF .. '>'";
    tcWalkRun run(f);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    const auto a = run.Entry(pApple);
    // A colour a script sets goes through the checked setter: six
    // hexadecimal digits or nothing.
    EXPECT_EQ(run.Text(), L"applenoun<Sense:apple::A0B0C0>a round fruitbank");
    // The set's style is untouched; only its compiled handle is kept.
    EXPECT_TRUE(s->sBeforeI.empty());
    EXPECT_FALSE(s->m_sCompiledHandle.empty());
    EXPECT_EQ(Count(a, L"BeginStyle(Sense"), 1);
    EXPECT_TRUE(s->sColourF.empty());
    // Nothing was current before the run, so putting the old values back gives null.
    EXPECT_EQ(gCurrentNode, nullptr);
    EXPECT_EQ(gCurrentStyle, nullptr);
}

TEST(StyleModifier, AttributeModifierSeesItsAttributeAndSeparatorsTheirIndex)
{
    tcTrusted trust;
    tcExportFixture f;
    tcDTD& dtd = *f.doc.GetDTD();
    auto* pList = new tcAttrList(L"Tags");
    pList->SetID(dtd.AssignListID());
    std::vector<unsigned> aIDs;
    for (const wchar_t* t : {L"a", L"b", L"c"})
    {
        // The item IDs are drawn from the DTD and remembered, because the entry refers to its list
        // items by ID.
        aIDs.push_back(dtd.AssignListID());
        pList->AddListItem(static_cast<int>(aIDs.back()), t, true);
    }
    dtd.AddAttrListLoad(pList);
    tcAttribute* pTags = AddAttr(f.pEntryElement, 42, ATTR_LISTN, L"Tags", ATTRDEF_IMPLIED, nullptr, pList);
    auto* pStyle = new tcStyleAttribute;
    pStyle->pElement = f.pEntryElement;
    pStyle->pAttribute = pTags;
    // For the attribute as a whole the index is 0 and the script writes "Tags=" in front. Three
    // items have two separators, which see index 1 and 2 with a count of 3: a/1of3/b/2of3/c.
    pStyle->m_sLuaModifier = L"if gCurrentGroupItemIndex > 0 then gCurrentStyle.sBetween = '/' .. "
                             L"gCurrentGroupItemIndex .. 'of' .. gCurrentGroupItemCount .. '/' "
                             L"else gCurrentStyle.sBeforeO = gCurrentStyleAttribute.Name .. '=' end";
    f.pStyles->AddStyle(pStyle);
    tcEntry* e = f.AddEntry(f.pSection1, L"t");
    for (unsigned id : aIDs)
        e->AddAttributeListID(pTags, id);
    tcWalkRun run(f);
    run.Apply();
    run.e.WriteAttribute(e, pTags, 1, 1);
    EXPECT_EQ(run.Text(), L"Tags=a/1of3/b/2of3/c");
    EXPECT_EQ(gCurrentGroupItemIndex, 0);
    EXPECT_EQ(gCurrentGroupItemCount, 0);
    EXPECT_EQ(gCurrentStyleAttribute, nullptr);
}

TEST(StyleModifier, FailingModifierWarnsOncePerNodeAndRestoresTheCurrentObjects)
{
    tcTrusted trust;
    tcExportFixture f;
    SenseStyle(f)->m_sLuaModifier = L"gCurrentStyle.sBeforeI = 'x'; error('broken')";
    // pApple is a new entry with the headword "three" here, not the fixture's apple.
    tcEntry* pApple = f.AddEntry(f.pSection1, L"three");
    f.AddSense(pApple, L"a round fruit");
    f.AddSense(pApple, L"second");
    f.AddSense(pApple, L"third");
    tcNode nodeBefore;
    tcStyle styleBefore;
    // Real objects instead of null, since otherwise restoring the old values could not be told
    // from simply clearing them.
    gCurrentNode = &nodeBefore;
    gCurrentStyle = &styleBefore;
    gCurrentEntry = nullptr;
    tcWalkRun run(f);
    const std::string sLog = Logged([&] { run.Entry(pApple); });
    // The senses form one block of three; the modifier runs for the block's
    // style and again for each sense.
    EXPECT_EQ(Occurrences(sLog, "[SmartStyle]Sense"), 4) << sLog;
    // The output goes on with the copy as the script left it.
    EXPECT_NE(run.Text().find(L"xa round fruit"), std::wstring::npos);
    EXPECT_EQ(gCurrentNode, &nodeBefore);
    EXPECT_EQ(gCurrentStyle, &styleBefore);
    EXPECT_EQ(gCurrentEntry, nullptr);
    // Both globals point at local variables and have to be cleared before these go out of scope.
    gCurrentNode = nullptr;
    gCurrentStyle = nullptr;
}

TEST(StyleModifier, HandleIsReusedUntilTheModifierIsEdited)
{
    tcTrusted trust;
    tcExportFixture f;
    tcStyleElement* s = SenseStyle(f);
    s->m_sLuaModifier = L"gCurrentStyle.sBeforeI = '1'";
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcWalkRun run(f);
    run.Entry(pApple);
    const std::string sFirst = s->m_sCompiledHandle;
    ASSERT_FALSE(sFirst.empty());
    // The handle still gives the text it was compiled from, by which an edited modifier can be
    // told from the compiled one.
    EXPECT_EQ(tStyleModifierHandleText(sFirst), s->m_sLuaModifier);
    run.Entry(pApple);
    EXPECT_EQ(s->m_sCompiledHandle, sFirst);

    // An edited modifier is compiled again and runs as edited.
    s->m_sLuaModifier = L"gCurrentStyle.sBeforeI = '2'";
    run.Entry(pApple);
    EXPECT_NE(s->m_sCompiledHandle, sFirst);
    EXPECT_EQ(tStyleModifierHandleText(s->m_sCompiledHandle), s->m_sLuaModifier);
    EXPECT_NE(run.Text().find(L"2a round fruit"), std::wstring::npos);

    // A text that does not compile warns once, however many nodes use it.
    s->m_sLuaModifier = L"gCurrentStyle.sBeforeI = ";
    const std::string sLog = Logged([&] {
        run.Entry(pApple);
        run.Entry(pApple);
    });
    // A failed compile leaves no handle, yet two exports log a single error, so the failure has to
    // be remembered without one.
    EXPECT_TRUE(s->m_sCompiledHandle.empty());
    EXPECT_EQ(Occurrences(sLog, "Lua compile error"), 1) << sLog;
}

TEST(StyleModifier, UntrustedOrSwitchedOffModifiersDoNotRun)
{
    tcExportFixture f;
    SenseStyle(f)->m_sLuaModifier = L"gCurrentStyle.sBeforeI = 'ran'";
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    {
        tcTrusted trust(false);
        tcWalkRun run(f);
        run.Entry(pApple);
        // The same text as for a style without a modifier.
        EXPECT_EQ(run.Text(), L"applenouna round fruitbank");
    }
    {
        // Trust is given this time, so the option alone stops the script.
        tcTrusted trust(true);
        tcWalkRun run(f);
        run.options.bNoLuaTransforms = true;
        run.Entry(pApple);
        EXPECT_EQ(run.Text(), L"applenouna round fruitbank");
    }
}

TEST(StyleModifier, RunsConfined)
{
    tcTrusted trust;
    tcExportFixture f;
    // Inside a modifier io and os are nil while string is a table, which gives "nilniltable" in
    // front of the definition.
    SenseStyle(f)->m_sLuaModifier = L"gCurrentStyle.sBeforeI = type(io) .. type(os) .. type(string)";
    tcWalkRun run(f);
    run.Entry(f.Find(f.pSection1, L"apple"));
    EXPECT_EQ(run.Text(), L"applenounnilniltablea round fruitbank");
}
