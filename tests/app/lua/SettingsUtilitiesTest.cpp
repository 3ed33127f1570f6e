// Property lists, declarations and records from scripts; trims and number
// conversions; the one-call fetch against a loopback peer; the zoom.

#include "vkExportFixture.h"
#include "vkLoopbackPeer.h"
#include "vkLuaRun.h"
#include "vkTestSupport.h"

#include "export/vkExportHTML.h"
#include "foundation/vkProperties.h"
#include "lua/vkLuaOwnership.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A list that counts its hooks, as the document's and the program's lists
// override them.
class tcCountingProperties : public tcProperties
{
public:
    // Both hooks ignore the index they are given and only count, so a case can tell whether a call
    // from a script reached the C++ override.
    void OnPropertyValueChanged(unsigned) override { ++m_nChanged; }
    void OnPropertyAdded(unsigned) override { ++m_nAdded; }
    int m_nChanged = 0;
    int m_nAdded = 0;
};

// Puts the zoom state back whatever a case left.
struct tsZoomKeeper
{
    // The initialisers read the four globals when the object is made, so it has to be declared
    // before a script touches the zoom. The destructor runs on any way out of the test, a failed
    // assertion included.
    int a[4] = {g_nZoom, g_nZoomDefault, g_nZoomMin, g_nZoomMax};
    ~tsZoomKeeper()
    {
        // C++ assignments are not clamped as those of scripts are, so the four values can go back
        // in this order without one limit cutting another.
        g_nZoom = a[0];
        g_nZoomDefault = a[1];
        g_nZoomMin = a[2];
        g_nZoomMax = a[3];
    }
};
}

TEST(LuaSettings, DeclarationsRecordsAndTypedAccessors)
{
    qtest::tcApiState state;
    tcCountingProperties props;
    // The indexes in the cases follow from these five entries in sorted order: 0 is /A s, 1 is /B
    // empty, 2 is /B on, 3 is /B yes and 4 is /C m.
    props.SetProperty(tTYPE_STRING, L"/A", L"s", L"x");
    // The three booleans cover the reading rules: "ON" counts as true whatever its case, "yes" is
    // false even with a default of true, and an empty value gives the default, as a missing
    // property does.
    props.SetProperty(tTYPE_BOOL, L"/B", L"on", L"ON");
    props.SetProperty(tTYPE_BOOL, L"/B", L"yes", L"yes");
    props.SetProperty(tTYPE_BOOL, L"/B", L"empty", L"");
    // GetInt hands its result to Lua as an unsigned 32-bit number, so this -1 is read back as
    // 4294967295.
    props.SetProperty(tTYPE_INTEGER, L"/C", L"m", L"-1");
    // The C++ additions above ran the hook too. Starting again from zero leaves just the additions
    // made by scripts for the count further down.
    props.m_nAdded = 0;
    tLuaPushUserType(state.L, &props, "tcProperties");
    lua_setglobal(state.L, "props");
    // Results are joined with commas and an empty string leaves nothing between them, so "2,0,,,"
    // means type 2, metatype 0 and three empty texts. String arguments come back as extra results
    // after the real one, as in "-1,/Z,z"; where a script wraps a call in parentheses, it keeps
    // the first result alone.
    qtest::ExpectLuaCases(state.L, {
        {"made = tcVar:new() local v = made return v:GetType(), v:GetMetatype(), v:GetPath(), v:GetName(), v:GetDescription()",
         "2,0,,,"},
        {"local v = tcVar() return v:GetType() == tTYPE_STRING, tMETATYPE_PASSWORD, tTYPE_DOUBLE", "true,7,3"},
        {"return tcVar:new_local():GetType(), rawget(tcVar, 'delete')", "2,nil"},
        // Sorted by path, then name.
        {"return props:GetNumProperties(), props:GetPropertyValue(0), props:GetPropertyVar(1):GetName()", "5,x,empty"},
        // An index equal to the count: a fresh record and an empty value.
        {"local n = props:GetNumProperties() local p = props:GetProperty(n) "
         "return p:GetVar():GetType(), p:GetVar():GetPath(), p:GetValue(), props:GetPropertyValue(n), "
         "props:GetPropertyVar(n):GetName()",
         "2,,,,"},
        {"return props:GetPropertyValue(-1)", ""},
        // A record is a copy: changing it leaves the list as it was.
        {"local p = props:GetProperty(0) p:SetValue('changed') return p:GetValue(), props:GetPropertyValue(0)",
         "changed,x"},
        {"return props:FindPropertyIndex('/Z', 'z')", "-1,/Z,z"},
        {"return (props:FindPropertyIndex('/C', 'm')), props:FindPropertyIndex('/A', 's')", "4,0,/A,s"},
        {"return props:GetBool('/B', 'on', false)", "true,/B,on"},
        {"return (props:GetBool('/B', 'yes', true)), (props:GetBool('/B', 'empty', true)), "
         "(props:GetBool('/B', 'empty', false)), (props:GetBool('/B', 'none', true))",
         "false,true,false,true"},
        {"return props:GetInt('/C', 'm', 0)", "4294967295,/C,m"},
        {"return props:GetStringS('/A', 's', 'd'), props:GetStringS('/A', 'none', 'd')", "x,d"},
        {"return select('#', props:GetStringS('/A', 's', 'd')), select('#', props:GetString('/A', 's', 'd'))", "1,4"},
        {"return props:GetString('/A', 'none', 'd')", "d,/A,none,d"},
        {"return (props:PathExists('/B')), (props:PathExists('/')), props:PropertyExists('/A', 's')",
         "true,false,true,/A,s"},
    });
    // The first case made this object with new rather than new_local, so Lua's collector does not
    // free it and the test has to.
    qtest::DeleteScriptNew<tcVar>(state.L, "made");
    // AddProperty: new with its default, then only the default replaced.
    qtest::ExpectLuaCases(state.L, {
        {"return props:AddProperty(tTYPE_INTEGER, '/D', 'n', '5')", "true,/D,n,5"},
        {"return props:GetValue('/D', 'n', '')", "5,/D,n,"},
        {"return props:AddProperty(tTYPE_INTEGER, '/D', 'n', '7')", "false,/D,n,7"},
        {"local i = (props:FindPropertyIndex('/D', 'n')) local v = props:GetPropertyVar(i) "
         "return props:GetPropertyValue(i), v:GetType()",
         "5,1"},
        {"return props:AddProperty(tTYPE_STRING, '/D', 'three')", "true,/D,three"},
        {"return props:AddProperty(tTYPE_STRING, '/D', 'six', 'd', 'about', tMETATYPE_COLOR)",
         "true,/D,six,d,about"},
        {"local v = props:GetPropertyVar((props:FindPropertyIndex('/D', 'six'))) "
         "return v:GetDescription(), v:GetMetatype()",
         "about,6"},
        // The typed setters never add; SetProperty does.
        {"props:SetBool('/E', 'b', true) return props:PropertyExists('/E', 'b')", "false,/E,b"},
        {"return props:SetProperty(tTYPE_BOOL, '/E', 'b', 'true')", "true,/E,b,true"},
        {"return props:SetProperty(tTYPE_BOOL, '/E', 'b', 'false')", "false,/E,b,false"},
        {"props:SetInt('/D', 'n', -1) return (props:GetInt('/D', 'n', 0))", "4294967295"},
        {"props:SetDouble('/D', 'n', 0.5) return (props:GetValue('/D', 'n', ''))", "0.500000"},
        {"props:SetBool('/E', 'b', true) return (props:GetValue('/E', 'b', ''))", "true"},
        {"return props:SetString('/A', 's', 'y')", "/A,s,y"},
        {"return props:GetPropertyValue(0)", "y"},
    });
    // The four are n, three and six under /D and b under /E. The earlier SetBool on /E b found no
    // property and so adds nothing to the count.
    EXPECT_EQ(props.m_nAdded, 4);
    props.m_nChanged = 0;
    // SetPropertyValue calls the list's own hook, and only for a change.
    qtest::ExpectLuaCases(state.L, {
        {"return props:SetPropertyValue(0, 'z')", "z"},
        {"props:SetPropertyValue(0, 'z') props:SetPropertyValue(1000, 'q') return props:GetPropertyValue(0)", "z"},
    });
    EXPECT_EQ(props.m_nChanged, 1);
    qtest::ExpectLuaCases(state.L, {
        {"props:Clear() return props:GetNumProperties()", "0"},
        {"return tcProperties.new", "nil"},
    });
}

TEST(LuaUtilities, TrimsAndNumberConversions)
{
    qtest::tcApiState state;
    // Trimming also takes control characters such as 28 and 31. Conversions read the leading
    // number and drop the rest, giving 0 where there is none. tStringToInt keeps 32 bits, so
    // 4294967297, which is 2^32 + 1, becomes 1. A 64-bit result is a userdata, not a Lua number,
    // and tIntToString cuts 2.9 down to 2.
    qtest::ExpectLuaCases(state.L, {
        {"return '[' .. tStrTrim(' \\t\\r\\n ') .. ']'", "[]"},
        {"return '[' .. tStrTrimL('  a  ') .. ']', '[' .. tStrTrimR('  a  ') .. ']', '[' .. tStrTrim('\\28a\\31') .. ']'",
         "[a  ],[  a],[a]"},
        {"return tToNumber('abc'), tToNumber('  2.5xyz'), tStringToDouble('-1e3')", "0,2.5,-1000"},
        {"return tStringToFloat('0.1') ~= 0.1, math.abs(tStringToFloat('0.1') - 0.1) < 1e-7", "true,true"},
        {"return tStringToInt('4294967297'), tStringToLong('12345678901'), tStringToInt('x')", "1,12345678901,0"},
        {"local v = tStringToInt64('9000000000') return type(v), tolua.type(v)", "userdata,tINT64"},
        {"return tFloatToString(1.5), tDoubleToString(-0.25), tIntToString(2.9), tIntToString(-7)",
         "1.500000,-0.250000,2,-7"},
        {"tcSleep:Sleep(0) tcSleep:MilliSleep(0) return 1", "1"},
        {"return tcSleep.new", "nil"},
    });
}

TEST(LuaUtilities, ZoomLevelsStayInsideTheTable)
{
    qtest::tcApiState state;
    // The zoom variables belong to the process, not to the Lua state, so a new state alone would
    // not bring back the defaults that the first case expects.
    tsZoomKeeper keep;
    // The cases build on each other. Assignments from scripts are clamped: 99 becomes 23, the top
    // level at 400 percent, and -4 becomes 0 with factor 0.25. The limits are themselves held to 0
    // and 23. At level 1 the factor is 0.3333 although the percentage reads 33, so it is not
    // worked out from the whole percentage.
    qtest::ExpectLuaCases(state.L, {
        {"return g_nZoom, g_nZoomDefault, g_nZoomMin, g_nZoomMax, tGetZoomLevelPercentage(), tGetZoomFactor()",
         "10,10,0,23,100,1"},
        {"g_nZoom = 1 return tGetZoomLevelPercentage(), math.floor(tGetZoomFactor() * 10000)", "33,3333"},
        {"g_nZoom = 99 return g_nZoom, tGetZoomLevelPercentage()", "23,400"},
        {"g_nZoom = -4 return g_nZoom, tGetZoomFactor()", "0,0.25"},
        {"g_nZoomMax = 15 g_nZoom = 20 return g_nZoom", "15"},
        {"g_nZoomMax = 1000 g_nZoomMin = -3 return g_nZoomMax, g_nZoomMin", "23,0"},
        {"g_nZoom = 'big'", "error: invalid type in variable assignment."},
    });
    // The library's own code may move the level past what a script set.
    g_nZoom = 40;
    qtest::ExpectLuaCases(state.L, {{"return tGetZoomLevelPercentage()", "400"}});
    // The same from below: level 2 lies under the new minimum and is read as level 5, which is 70
    // percent.
    g_nZoomMin = 5;
    g_nZoom = 2;
    qtest::ExpectLuaCases(state.L, {{"return tGetZoomLevelPercentage()", "70"}});
}

TEST(LuaUtilities, FetchKeepsZeroBytesAndStaysOnHttp)
{
    qtest::tcApiState state;
    qtest::tcLoopbackPeer peer;
    const std::string sFile = qtest::MakeTempDir("luafetch") + "/secret.txt";
    {
        // The text is one that no reply of the peer contains, so finding it in a fetched body
        // would mean that the local file had been read.
        FILE* f = std::fopen(sFile.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("local file", f);
        std::fclose(f);
    }
    // The length of 5 is needed: built from the literal alone, the string would end at the first
    // zero byte and hold just "a".
    peer.SetResponder([&](const qtest::tsPeerRequest& r) {
        if (r.sTarget == "/zero")
            return qtest::tsPeerReply::Text(std::string("a\0b\0c", 5));
        if (r.sTarget == "/tofile")
            return qtest::tsPeerReply::Redirect("file://" + sFile);
        return qtest::tsPeerReply::Text("plain");
    });
    lua_pushstring(state.L, peer.URL("").c_str());
    lua_setglobal(state.L, "base");
    lua_pushstring(state.L, sFile.c_str());
    lua_setglobal(state.L, "file");
    // Fetch returns the body and then the address. The first case checks the length, the zero at
    // byte 2 and the "b" after it, so a body cut at a zero would fail. In the redirect case the
    // request itself is plain http and the file address comes from the peer's reply.
    qtest::ExpectLuaCases(state.L, {
        {"local b, u = tcFetch:Fetch(base .. '/zero') return #b, b:byte(2), b:sub(3, 3), u == base .. '/zero'",
         "5,0,b,true"},
        {"return (tcFetch:Fetch(base .. '/x'))", "plain"},
        // Another scheme, also behind a redirect, fetches nothing.
        {"local b, u = tcFetch:Fetch('file://' .. file) return #b, u == 'file://' .. file", "0,true"},
        {"local b = tcFetch:Fetch(base .. '/tofile') return b:find('local file') == nil", "true"},
        // A failed transfer still gives two results.
        {"return select('#', tcFetch:Fetch('http://127.0.0.1:1/'))", "2"},
    });
}

TEST(LuaUtilities, HtmlTestExportWritesTheSection)
{
    qtest::tcApiState state;
    qtest::tcExportFixture fx;
    const std::string sPath = qtest::MakeTempDir("luahtmlexport") + "/english.html";
    tLuaPushUserType(state.L, &fx.doc, "tcDocument");
    lua_setglobal(state.L, "doc");
    tLuaPushUserType(state.L, fx.pSection1, "tcLanguage");
    lua_setglobal(state.L, "section");
    lua_pushstring(state.L, sPath.c_str());
    lua_setglobal(state.L, "path");
    // The code tells which argument was nil: -2 for the document, -3 for the section. Success is
    // 0.
    qtest::ExpectLuaCases(state.L, {
        {"return Test_ExportHTML(nil, section, path), Test_ExportHTML(doc, nil, path)", "-2,-3"},
        {"return Test_ExportHTML(doc, section, path)", "0"},
    });
    // Headwords from two entries are looked for, so a page without the section's entries would not
    // pass.
    const std::string sHTML = qtest::ReadFile(sPath);
    EXPECT_NE(sHTML.find("apple"), std::string::npos);
    EXPECT_NE(sHTML.find("cherry"), std::string::npos);
}
