/*
 * Checks how a tilde in dictionary text is replaced by the headword that the given node belongs
 * to, either by one of two built-in methods or by a Lua function kept in the document's
 * properties. The tests build an entry with a sense under it and expand a text against that sense.
 * Method, style and script trust are process-wide, so each test holds a scope object that resets
 * them at its end. Whether a hook ran is read from the result: "to run" is the built-in answer,
 * while a hook's text looks different.
 */
#include "filters/vkTildeExpansion.h"
#include "foundation/vkAppContext.h"
#include "scripting/vkScriptTrust.h"
#include "vkExportFixture.h"

#include <gtest/gtest.h>

#include <chrono>

using qtest::tcExportFixture;

namespace
{
// Restores the process-wide tilde and trust settings.
struct tcTildeScope
{
    // Goes back to fixed defaults, not to the values found before, so a test must set whatever it
    // needs itself.
    ~tcTildeScope()
    {
        g_nTildeMethod = 0;
        g_nTildeStyle = 0;
        tScriptTrustReset();
    }
};

// A sense of a new entry with that headword: tildes in its text stand for
// the headword.
tcNode* SenseOf(tcExportFixture& f, const wchar_t* sHeadword)
{
    // The sense's own text stays empty, as the text to expand is handed to tExpandTilde
    // separately.
    return f.AddSense(f.AddEntry(f.pSection1, sHeadword), L"");
}

// Setting a script again replaces the one before, which lets one fixture try several hooks in
// turn.
void SetHook(tcExportFixture& f, const wchar_t* sScript)
{
    f.doc.GetProperties()->SetProperty(tTYPE_STRING, L"Lua", L"ExpandTilde", sScript);
}
}

TEST(Tilde, ExpansionTable)
{
    tcTildeScope scope;
    struct tsCase
    {
        // Style 0 underlines, 1 is bold, 2 is italic and 3 adds no codes; the out-of-range 7 acts
        // like 0.
        int nMethod, nStyle;
        // bStyle allows the style codes and bExpand the replacement. With bExpand off a plain
        // tilde stays, yet the brackets of "~[c]" are still removed.
        bool bStyle, bExpand;
        const wchar_t* sHeadword;
        const wchar_t* sText;
        const wchar_t* sExpected;
    };
    // "~[a]b~" with headword "go" becomes "%ua%u", then "b", then "%ugo%u": bracketed text is
    // styled but not replaced, and a bracket left open runs to the end. Under method 1 several
    // tildes share out the headword's words, so "~ ~ the plane" takes "take" and then "off", while
    // a lone tilde gets the whole headword. "L~" with "london" gives "London", the capital
    // standing in for the first letter, but "l~" keeps both letters.
    const tsCase aCases[] = {
        {0, 0, false, true, L"take off", L"to ~", L"to take off"},
        {0, 0, false, true, L"go", L"~ and ~", L"go and go"},
        {0, 0, true, true, L"go", L"~[abc", L"%uabc%u"},
        {0, 0, true, true, L"go", L"~[a]b~", L"%ua%ub%ugo%u"},
        {0, 0, false, false, L"go", L"a ~ b ~[c]", L"a ~ b c"},
        {0, 1, true, true, L"x", L"~", L"%bx%b"},
        {0, 2, true, true, L"x", L"~", L"%ix%i"},
        {0, 3, true, true, L"x", L"~", L"x"},
        {0, 7, true, true, L"x", L"~", L"%ux%u"},
        {0, 1, false, true, L"x", L"~", L"x"},
        {0, 0, false, true, L"x", L"no tilde", L"no tilde"},
        {1, 0, false, true, L"take off", L"~ ~ the plane", L"take off the plane"},
        {1, 0, false, true, L"take off", L"to ~", L"to take off"},
        {1, 0, false, true, L"london", L"L~", L"London"},
        {1, 0, false, true, L"london", L"l~", L"llondon"},
        {1, 0, false, true, L"take off", L"~ ~ ~", L"take off "}, // the third word is empty
        {1, 0, false, true, L"run", L"~ ~", L"run run"},           // no space: the whole headword
        {1, 0, true, true, L"go", L"~[a]b~", L"%ua%ub%ugo%u"},
        {1, 0, true, true, L"go", L"x ~[abc", L"x %uabc%u"},
        {1, 0, false, false, L"go", L"to ~", L"to ~"},
    };
    for (const tsCase& c : aCases)
    {
        tcExportFixture f;
        g_nTildeMethod = c.nMethod;
        g_nTildeStyle = c.nStyle;
        // This overload changes the string in place, so each row works on its own copy; the later
        // tests use the one that returns the result.
        std::wstring s = c.sText;
        tExpandTilde(&f.doc, c.bExpand, s, SenseOf(f, c.sHeadword), c.bStyle);
        EXPECT_EQ(s, c.sExpected) << c.nMethod << " " << c.sText;
    }
}

TEST(Tilde, WhereTheHeadwordComesFrom)
{
    tcTildeScope scope;
    qtest::tsExportFixtureOptions o;
    o.bRoles = true;
    tcExportFixture f(o);
    tcEntry* pRun = f.AddEntry(f.pSection1, L"run");
    tcNode* pSub = f.AddSubentry(pRun, L"~ away");
    // The subentry's headword holds a tilde itself. It is resolved first against "run" to "run
    // away", and only then put into "to ~".
    tcNode* pInSub = f.AddSense(pSub, L"");
    for (int nMethod : {0, 1})
    {
        g_nTildeMethod = nMethod;
        EXPECT_EQ(tExpandTilde(&f.doc, L"to ~", pInSub, false), L"to run away") << nMethod;
    }
    // A tilde in the entry's own attribute finds no headword.
    EXPECT_EQ(tExpandTilde(&f.doc, L"to ~", pRun, false), L"to ~");
    EXPECT_EQ(tExpandTilde(&f.doc, L"to ~", nullptr, false), L"to ~");

    tcExportFixture termbase;
    // In a document of this type the tilde stays, even though the sense has a headword to offer.
    termbase.doc.GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", L"Terminology");
    EXPECT_EQ(tExpandTilde(&termbase.doc, L"to ~", SenseOf(termbase, L"x"), false), L"to ~");
}

TEST(Tilde, DocumentHookRunsOnlyWhenTrusted)
{
    tcTildeScope scope;
    tcExportFixture f;
    tcNode* pNode = SenseOf(f, L"run");
    SetHook(f, L"function ExpandTilde(t, p, h, e) return string.upper(h) .. '|' .. t .. tostring(e) end");
    // Untrusted (the default without an answerer): the built-in method.
    EXPECT_EQ(tExpandTilde(&f.doc, L"to ~", pNode, false), L"to run");

    tScriptTrustSetAllowWithoutUser(true);
    // The hook gets the text still unexpanded, the headword as its third argument and the expand
    // flag as its fourth. That gives "RUN", the bar, "to ~" and "true".
    EXPECT_EQ(tExpandTilde(&f.doc, L"to ~", pNode, false), L"RUN|to ~true");
    // Switched off again so that the next results depend on the answerer alone.
    tScriptTrustSetAllowWithoutUser(false);

    int nAsked = 0;
    bool bAnswer = false;
    tScriptTrustSetAnswerer([&](tcDocument* pDoc, const std::wstring& sKind, const std::wstring&) {
        ++nAsked;
        EXPECT_EQ(pDoc, &f.doc);
        // The question names the script by its property section and key.
        EXPECT_EQ(sKind, L"Lua/ExpandTilde");
        return bAnswer;
    });
    EXPECT_EQ(tExpandTilde(&f.doc, L"to ~", pNode, false), L"to run");
    bAnswer = true; // the first answer is remembered
    EXPECT_EQ(tExpandTilde(&f.doc, L"to ~", pNode, false), L"to run");
    // Two expansions raised one question, as the refusal also covers the second.
    EXPECT_EQ(nAsked, 1);

    // Batch runs never ask; the switch decides.
    tScriptTrustSetAnswerer([&](tcDocument*, const std::wstring&, const std::wstring&) { return true; });
    const bool bOld = tApp()->GetNoUserInteraction();
    tApp()->SetNoUserInteraction(true);
    EXPECT_EQ(tExpandTilde(&f.doc, L"to ~", pNode, false), L"to run");
    tApp()->SetNoUserInteraction(bOld);
    // The hook runs now, so neither the earlier refusal nor the one during the silent run has
    // stuck.
    EXPECT_EQ(tExpandTilde(&f.doc, L"to ~", pNode, false), L"RUN|to ~true");
}

TEST(Tilde, TrustedHookIsConfined)
{
    tcTildeScope scope;
    tScriptTrustSetAllowWithoutUser(true);
    tcExportFixture f;
    tcNode* pNode = SenseOf(f, L"run");
    const bool bOld = tApp()->GetNoUserInteraction();
    tApp()->SetNoUserInteraction(true); // no warning windows

    SetHook(f, L"function ExpandTilde(t) return tostring(io) .. tostring(os) .. tostring(require) .. "
               L"tostring(dofile) .. tostring(package) .. tostring(loadstring) .. tostring(getfenv) end");
    // Seven library names are looked up and each prints as "nil".
    EXPECT_EQ(tExpandTilde(&f.doc, L"~", pNode, false), L"nilnilnilnilnilnilnil");

    // A failing hook leaves the text as it was, no built-in method runs.
    SetHook(f, L"function ExpandTilde(t) error('broken') end");
    EXPECT_EQ(tExpandTilde(&f.doc, L"to ~", pNode, false), L"to ~");

    // An endless loop ends at the instruction limit.
    tScriptTrustSetInstructionLimit(100000);
    SetHook(f, L"function ExpandTilde(t) while true do end end");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(tExpandTilde(&f.doc, L"to ~", pNode, false), L"to ~");
    // Without a working limit the call above would never return; this bound also demands that it
    // stops soon.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));

    // Globals a run defines do not leak into the next run or the state.
    SetHook(f, L"leaked = (leaked or 0) + 1 function ExpandTilde(t) return tostring(leaked) end");
    // The script adds 1 to whatever "leaked" holds, so a global that survived the first run would
    // make the second answer "2".
    EXPECT_EQ(tExpandTilde(&f.doc, L"~", pNode, false), L"1");
    EXPECT_EQ(tExpandTilde(&f.doc, L"~", pNode, false), L"1");
    // The application object is shared by the whole process, so the flag is put back for later
    // tests.
    tApp()->SetNoUserInteraction(bOld);
}
