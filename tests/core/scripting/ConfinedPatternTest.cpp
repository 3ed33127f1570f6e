/*
 * Checks that Lua's pattern functions give a confined script the same results and the same error
 * texts as they give the user's own code. A test joins the shared Lua helpers to its cases, and
 * the script writes every call's outcome as one line of text. That script then runs once on each
 * path, and the two outputs are split and compared line by line, so the library itself serves as
 * the expected value and no table of answers is kept. The timing test compares nothing and only
 * prints. Each test first switches user interaction off in the shared application object, and the
 * old setting returns when the test ends.
 */
#include "foundation/vkAppContext.h"
#include "scripting/vkLuaExecute.h"
#include "foundation/vkUtils.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Scope guard for the application's interaction flag. It restores the value it found rather than
// false, so guards can nest, and it does so even when a fatal assertion leaves the test early.
struct tcQuietRuns
{
    // Read by the member initialiser, which runs before the constructor body. Reading it after the
    // body's call would save true and lose the caller's setting.
    bool bOld = tApp()->GetNoUserInteraction();
    tcQuietRuns() { tApp()->SetNoUserInteraction(true); }
    ~tcQuietRuns() { tApp()->SetNoUserInteraction(bOld); }
};

// Turns the variable arguments into the va_list that the restricted runner takes. The return value
// is the run's status, 0 for success, and sResult receives the script's result or its error text.
int RunConfinedArgs(const std::wstring& sScript, wxString& sResult, int nArgs, ...)
{
    tsLuaRestriction restriction;
    // The instruction limit also brings the budget for pattern work, so the scripts here must stay
    // within both to finish with status 0.
    restriction.nInstructionLimit = 10000000;
    va_list args;
    // nArgs has to remain the last named parameter, since va_start begins reading right after it.
    va_start(args, nArgs);
    const int n = tLuaExecuteScriptRestrictedV(restriction, sScript.c_str(), sResult, "main", nArgs, args);
    // The status is held in n so that va_end runs before the function returns.
    va_end(args);
    return n;
}

// Both paths call "main" with no arguments, so confinement is the one difference between them. A
// failed run hands back its error message as the text, which is why callers that care must pass
// pStatus; it may be null.
std::string RunEither(const std::wstring& sScript, bool bConfined, int* pStatus = nullptr)
{
    wxString s;
    int n = 0;
    if (bConfined)
        n = RunConfinedArgs(sScript, s, 0);
    else
        n = tLuaExecuteScriptFromString(sScript.c_str(), s, "main", 0);
    if (pStatus)
        *pStatus = n;
    return tToUTF8(s.ToStdWstring());
}

// Empty text gives no lines at all, and a final newline adds none: "a\n\nb\n" gives "a", "" and
// "b".
std::vector<std::string> SplitLines(const std::string& s)
{
    std::vector<std::string> a;
    std::istringstream in(s);
    for (std::string sLine; std::getline(in, sLine);)
        a.push_back(sLine);
    return a;
}

// Runs the script confined and as the user's own code, and expects the same
// lines from both, naming the first few that differ.
void ExpectSameLines(const std::wstring& sScript, size_t nAtLeast)
{
    // Starts at -1 so that a status never filled in cannot pass for success.
    int nConfined = -1, nOwn = -1;
    const std::vector<std::string> aConfined = SplitLines(RunEither(sScript, true, &nConfined));
    const std::vector<std::string> aOwn = SplitLines(RunEither(sScript, false, &nOwn));
    // The library run is checked first, because a failure there means the script itself is broken.
    // On failure the first line holds the error message, unless the output was empty. These fatal
    // assertions leave this helper only, not the test that called it.
    ASSERT_EQ(nOwn, 0) << (aOwn.empty() ? "" : aOwn[0]);
    ASSERT_EQ(nConfined, 0) << (aConfined.empty() ? "" : aConfined[0]);
    // Guards against a script that stops producing cases: two empty outputs would otherwise agree.
    EXPECT_GE(aOwn.size(), nAtLeast);
    // Must be fatal, since the loop below indexes aConfined by the length of aOwn.
    ASSERT_EQ(aConfined.size(), aOwn.size());
    // Caps the report at 20 differences, as one fault in the matcher could otherwise show up in
    // thousands of lines.
    int nReported = 0;
    for (size_t i = 0; i < aOwn.size() && nReported < 20; ++i)
        if (aConfined[i] != aOwn[i])
        {
            ++nReported;
            ADD_FAILURE() << "confined: " << aConfined[i] << "\nlibrary:  " << aOwn[i];
        }
}

// What the scripts below share: turning results into printable lines
// without the pattern functions under test.
const wchar_t* const g_sShow = LR"lua(
local function show(v)
    if type(v) ~= 'string' then return tostring(v) end
    local t = {}
    for i = 1, #v do
        local b = v:byte(i)
        t[#t + 1] = (b < 32 or b > 126) and ('\\' .. b) or string.char(b)
    end
    return '"' .. table.concat(t) .. '"'
end
local function pack(ok, ...)
    local t = {tostring(ok)}
    for i = 1, select('#', ...) do t[#t + 1] = show((select(i, ...))) end
    return table.concat(t, ',')
end
local function all(s, p)
    local t = {}
    for a, b, c in string.gmatch(s, p) do
        t[#t + 1] = show(a) .. ' ' .. show(b) .. ' ' .. show(c)
        if #t > 50 then break end
    end
    return table.concat(t, ';')
end
local lines = {}
local function try(sWhat, ...) lines[#lines + 1] = sWhat .. ' => ' .. pack(pcall(...)) end
)lua";
}

// Not a test of speed: prints what one call costs, for comparison by eye.
TEST(ConfinedPatterns, PerCallCostIsPrinted)
{
    tcQuietRuns quiet;
    // Each pass makes three string calls: match, a plain find and gsub. The find adds 1 to n and
    // gsub adds its 4 replaced words, so 20000 passes return 100000.
    const wchar_t* const sLoop =
        L"local s = 'key = value; other = thing' local n = 0 for i = 1, 20000 do "
        L"local a, b = s:match('(%w+)%s*=%s*(%w+)') if s:find('other', 1, true) then n = n + 1 end "
        L"n = n + select(2, s:gsub('%w+', '%0')) end return n";
    for (bool bConfined : {false, true})
    {
        // The fastest of a few runs, since the machine is shared.
        double fBest = 1e9;
        // Declared outside the loop so that the last run's text can be printed; an error message
        // there shows that the timing is meaningless.
        std::string sResult;
        for (int nRun = 0; nRun < 5; ++nRun)
        {
            const auto t0 = std::chrono::steady_clock::now();
            // The whole run is timed, including its start and the conversion of its result, which
            // the 60000 calls spread thin.
            sResult = RunEither(sLoop, bConfined);
            fBest = std::min(fBest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        // 20000 passes of three calls make the divisor 60000, and 1e6 turns seconds into
        // microseconds: 0.06 s prints as 1.00. Change the divisor along with the loop.
        std::printf("%s string calls: %.2f us per call (%s)\n", bConfined ? "confined" : "library", fBest * 1e6 / 60000,
                    sResult.c_str());
    }
}

// Both runs start from the same seed and so build the same cases. Captures are numbered as they
// open but listed in closed only once finished, so a back-reference never names an open one. The
// start position runs from -3 to two past the length: for a text of 3 bytes, -3 to 5.
TEST(ConfinedPatterns, GeneratedPatternsMatchAsTheLibraryDoes)
{
    tcQuietRuns quiet;
    // Valid patterns from a small grammar, with a fixed seed.
    const wchar_t* const sCases = LR"lua(
local seed = 20261230
local function rnd(n) seed = (seed * 16807) % 2147483647 return seed % n + 1 end
local function pick(t) return t[rnd(#t)] end
local singles = {'a', 'a', 'b', 'c', ' ', '.', '.', '%a', '%a', '%d', '%s', '%w', '%l', '%u', '%p', '%x', '%c', '%z',
                 '%A', '%D', '%S', '%W', '%.', '%%', '%-', '%(', '%g', '^', '-', ']'}
local members = {'a', 'b', 'a-c', '%d', '%a', '%s', '%W', '.', '(', '%]', '-', '\200-\255'}
local quantifiers = {'', '', '', '*', '+', '-', '-', '?'}
local function set()
    local t = {'[', rnd(3) == 1 and '^' or '', rnd(8) == 1 and ']' or ''}
    for i = 1, rnd(3) do t[#t + 1] = pick(members) end
    return table.concat(t) .. ']'
end
local nOpened, closed
local function sequence(nDepth)
    local t = {}
    for i = 1, rnd(3) do
        local r = rnd(12)
        if r <= 6 then t[#t + 1] = pick(singles) .. pick(quantifiers)
        elseif r == 7 then t[#t + 1] = set() .. pick(quantifiers)
        elseif r == 8 and nDepth < 2 and nOpened < 5 then
            nOpened = nOpened + 1
            local n = nOpened
            t[#t + 1] = '(' .. sequence(nDepth + 1) .. ')'
            closed[#closed + 1] = n
        elseif r == 9 and nOpened < 5 then nOpened = nOpened + 1 closed[#closed + 1] = nOpened t[#t + 1] = '()'
        elseif r == 10 then t[#t + 1] = pick({'%b()', '%bab', '%baa'})
        elseif r == 11 then t[#t + 1] = '%f' .. pick({'[%w]', '[%W]', '[a]', '[^a ]', '[%z]', '[%Z]'})
        elseif #closed > 0 then t[#t + 1] = '%' .. pick(closed)
        end
    end
    return table.concat(t)
end
local letters = {'a', 'a', 'a', 'b', 'b', 'c', ' ', '(', ')', '1', '2', '.', '-', 'x', 'A', '\0', '\128', '\233', '\255'}
local tReplacement = {a = 'T', b = false, [1] = 'one', [''] = 'E'}
local function fReplacement(a, b)
    if a == 'b' then return nil elseif a == 'c' then return false elseif b then return a .. '+' .. b end
    return select('#', a, b)
end
for nCase = 1, 400 do
    nOpened, closed = 0, {}
    local p = (rnd(4) == 1 and '^' or '') .. sequence(0) .. (rnd(3) == 1 and '$' or '')
    local t = {}
    for i = 1, rnd(13) - 1 do t[i] = pick(letters) end
    local s = table.concat(t)
    local nInit, n = rnd(#s + 6) - 4, rnd(4) - 1
    local sWhat = show(p) .. ' in ' .. show(s) .. ' '
    try(sWhat .. 'find', string.find, s, p)
    try(sWhat .. 'find at ' .. nInit, string.find, s, p, nInit)
    try(sWhat .. 'plain find at ' .. nInit, string.find, s, p, nInit, true)
    try(sWhat .. 'match', string.match, s, p)
    try(sWhat .. 'match at ' .. nInit, string.match, s, p, nInit)
    try(sWhat .. 'gmatch', all, s, p)
    try(sWhat .. 'gsub text', string.gsub, s, p, '<%0|%1>')
    try(sWhat .. 'gsub text ' .. n, string.gsub, s, p, '%%%1', n)
    try(sWhat .. 'gsub table', string.gsub, s, p, tReplacement)
    try(sWhat .. 'gsub function ' .. n, string.gsub, s, p, fReplacement, n)
end
return table.concat(lines, '\n')
)lua";
    // 400 cases with 10 calls each make exactly 4000 lines; show escapes control bytes, so no
    // result breaks its line. The helpers are locals and must be in the same chunk as the cases.
    // Raw literals leave escapes such as \0 for Lua to read, so c_str() does not cut the script
    // short.
    ExpectSameLines(std::wstring(g_sShow) + sCases, 4000);
}

// Every fault is caught by pcall and becomes a line holding false and the message, so the run
// still ends with status 0 and the wording is compared too. The repeated groups number 33, one
// more than the 32 captures Lua allows.
TEST(ConfinedPatterns, MalformedPatternsFailAsInTheLibrary)
{
    tcQuietRuns quiet;
    // Each subject takes the library's matcher as far as the fault.
    const wchar_t* const sCases = LR"lua(
local cases = {
    {'[a', 'a'}, {'[^', 'a'}, {'[]', 'a'}, {'x[%', 'x'}, {'%', 'a'}, {'a%', 'aa'}, {'(a', 'a'},
    {')', 'a'}, {'a)', 'a'}, {'(a))', 'a'}, {'%1', 'a'}, {'(a)%2', 'a'}, {'%0', 'a'}, {'(%1)', 'a'},
    {'(a%1)', 'a'}, {'%b', 'a'}, {'%ba', 'a'}, {'%f', 'a'}, {'%fa', 'a'}, {'%f[a', 'a'},
    {string.rep('(', 33), 'a'}, {string.rep('()', 33), 'a'}, {'(()', 'a'},
}
for _, c in ipairs(cases) do
    local p, s = c[1], c[2]
    local sWhat = p .. ' in ' .. s .. ' '
    try(sWhat .. 'find', string.find, s, p)
    try(sWhat .. 'match', string.match, s, p)
    try(sWhat .. 'gmatch', all, s, p)
    try(sWhat .. 'gsub', string.gsub, s, p, '%0')
    try(sWhat .. 'gsub table', string.gsub, s, p, {})
end
-- Replacement texts that name a capture the pattern lacks.
try('%2 for one capture', string.gsub, 'ab', '(a)', '%2')
try('%1 without captures', string.gsub, 'ab', 'a', '[%1]')
try('% ending the text', string.gsub, 'ab', 'a', 'x%')
try('a table as value', string.gsub, 'ab', 'a', {a = {}})
try('a number replacement', string.gsub, 'ab', 'a', 7)
try('no replacement', string.gsub, 'ab', 'a')
return table.concat(lines, '\n')
)lua";
    // 23 patterns with 5 calls each, plus 6 replacement cases, give 121 lines, so the minimum of
    // 100 leaves some room.
    ExpectSameLines(std::wstring(g_sShow) + sCases, 100);
}

TEST(ConfinedPatterns, ClassesAgreeWithTheLibraryOnEveryByte)
{
    tcQuietRuns quiet;
    // The process's character type locale classifies no byte from 0x80 up;
    // whatever it says, both matchers say the same.
    const wchar_t* const sCases = LR"lua(
for _, sClass in ipairs({'%a', '%c', '%d', '%l', '%p', '%s', '%u', '%w', '%x', '%z', '%A', '%S', '[%a%d]', '[^%l]'}) do
    local t = {}
    for b = 0, 255 do t[#t + 1] = string.find(string.char(b), sClass) and '1' or '0' end
    lines[#lines + 1] = sClass .. ' ' .. table.concat(t)
end
lines[#lines + 1] = tostring(string.find('\233\128\255', '%a'))
return table.concat(lines, '\n')
)lua";
    // One line of 256 digits for each of the 14 classes, plus the final search over high bytes,
    // makes 15. In the line for %d, for instance, the ones stand at bytes 48 to 57.
    ExpectSameLines(std::wstring(g_sShow) + sCases, 15);
}
