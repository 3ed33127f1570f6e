/*
 * Provides test tools that are started by hand: table-driven checks of two string helpers, a word
 * count printout, a memory consumer, a soft assertion that fails by design, and a filler that
 * grows the selected entry. The test results go to the log as visible warnings; tUnitTests counts
 * passes and failures but returns nothing, so the log is where to read them. The memory tool keeps
 * its blocks in one list that lives as long as the process, and tWastedRAMBlocks reports the size
 * of that list.
 */
#include "selftest/vkSelfTestTools.h"
#include "selftest/vkStressTestSystem.h"

#include "filters/vkWordParser.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkStyleSetHelpers.h"
#include "section/Section.h"
#include "services/vkTextInput.h"

#include <wx/msgdlg.h>
#include <wx/string.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace
{
struct tsIsTrueCase
{
    const wchar_t* sInput;
    bool bExpected;
};

// Expected answers for tStrIsTrueHelper. The words 1, y, t, on, yes and true count as true, the
// last three in any mix of letter cases; null, the empty string and near misses such as yess, tru
// and onn do not. Being nonzero is not enough: 2, 105 and -1 expect false.
const tsIsTrueCase s_aIsTrueCases[] = {
    {nullptr, false}, {L"", false},      {L"0", false},    {L"1", true},     {L"2", false},    {L"3", false},
    {L"4", false},    {L"5", false},     {L"6", false},    {L"7", false},    {L"8", false},    {L"9", false},
    {L"y", true},     {L"y", true},      {L"t", true},     {L"T", true},     {L"f", false},    {L"F", false},
    {L"a", false},    {L"A", false},     {L"on", true},    {L"On", true},    {L"oN", true},    {L"ON", true},
    {L"off", false},  {L"ofF", false},   {L"oFf", false},  {L"oFF", false},  {L"Off", false},  {L"OfF", false},
    {L"OFf", false},  {L"OFF", false},   {L"yes", true},   {L"yeS", true},   {L"yEs", true},   {L"yES", true},
    {L"Yes", true},   {L"YeS", true},    {L"YEs", true},   {L"YES", true},   {L"true", true},  {L"truE", true},
    {L"trUe", true},  {L"trUE", true},   {L"tRue", true},  {L"tRuE", true},  {L"tRUe", true},  {L"tRUE", true},
    {L"True", true},  {L"TruE", true},   {L"TrUe", true},  {L"TrUE", true},  {L"TRue", true},  {L"TRuE", true},
    {L"TRUe", true},  {L"TRUE", true},   {L"yess", false}, {L"tru", false},  {L"o", false},    {L"onn", false},
    {L"offf", false}, {L"Pelmark", false}, {L"Kelvora", false}, {L"105", false}, {L"-1", false},
};

struct tsStartsWithCase
{
    const wchar_t* sText;
    const wchar_t* sPrefix;
    bool bExpected;
};

// An empty prefix is expected to match an empty text only: two empty strings give true, Kelvora
// with an empty prefix gives false. Null on either side gives false, and letter case counts, so
// kelvor does not match Kelvora.
const tsStartsWithCase s_aStartsWithCases[] = {
    {nullptr, nullptr, false},
    {L"", L"", true},
    {L"a", nullptr, false},
    {nullptr, L"b", false},
    {L"Kelvora", L"", false},
    {L"Kelvora", L"Kelvor", true},
    {L"Kelvora", L"kelvor", false},
    {L"Kelvora", L"Kelvora", true},
    {L"", L"Kelvora", false},
    {L"Kelvor", L"Kelvora", false},
    {L"http://www.example.org/", L"http://", true},
    {L"https://www.example.org/", L"https://", true},
};

// Replaces null for the log lines, since passing a null pointer to a %s format is undefined.
const wchar_t* tShown(const wchar_t* s) { return s ? s : L"(null)"; }
const wchar_t* tBoolText(bool b) { return b ? L"true" : L"false"; }

// The blocks tWasteRAM holds until the process ends; the list itself goes
// at exit, the blocks deliberately not.
std::vector<char*>& tWastedBlocks()
{
    // Held until the process ends: the list is never destroyed, so the
    // blocks stay reachable through it at exit.
    static std::vector<char*>& a = *new std::vector<char*>;
    return a;
}
const size_t kWasteBlockBytes = 1048576;
}  // namespace

void TestCountWords(const wchar_t* sText)
{
    tcDebugInfo debug("TestCountWords");
    vkLog(L"TestCountWords");
    const std::wstring s = sText ? sText : L"";
    tcWordCounter counter;
    counter.CountWords(s, true);
    vkLogVisibleWarningStr(wxString::Format(L"WORDCOUNT_TEST: %d WORD(S) [%s]",
                                            static_cast<int>(counter.m_uTotalWords), s.c_str())
                               .ToStdWstring());
    for (const auto& word : counter.m_Words)
        vkLogVisibleWarningStr(
            wxString::Format(L"    [%s,%d]", word.first.c_str(), static_cast<int>(word.second)).ToStdWstring());
}

void tUnitTests()
{
    tcDebugInfo debug("tUnitTests");
    vkLog(L"tUnitTests");
    vkLogVisibleWarning(L"TESTS:START");
    int nPassed = 0;
    int nFailed = 0;
    // The conditional selects the variable itself, not a copy of its value, so the increment lands
    // in nPassed or nFailed.
    auto fCount = [&](bool bPass) { ++(bPass ? nPassed : nFailed); };

    vkLogVisibleWarning(L"TEST:tStrIsTrueHelper");
    for (const tsIsTrueCase& c : s_aIsTrueCases)
    {
        const bool bResult = tStrIsTrueHelper(c.sInput);
        const bool bPass = bResult == c.bExpected;
        vkLogVisibleWarningStr(wxString::Format(L"%s: tStrIsTrueHelper(\"%s\") => %s, expected %s",
                                                bPass ? L"PASS" : L"FAIL", tShown(c.sInput), tBoolText(bResult),
                                                tBoolText(c.bExpected))
                                   .ToStdWstring());
        fCount(bPass);
    }

    vkLogVisibleWarning(L"TEST:tStrStartsWithC");
    for (const tsStartsWithCase& c : s_aStartsWithCases)
    {
        const bool bResult = tStrStartsWithC(c.sText, c.sPrefix);
        const bool bPass = bResult == c.bExpected;
        vkLogVisibleWarningStr(wxString::Format(L"%s: tStrStartsWithC(\"%s\",\"%s\") => %s, expected %s",
                                                bPass ? L"PASS" : L"FAIL", tShown(c.sText), tShown(c.sPrefix),
                                                tBoolText(bResult), tBoolText(c.bExpected))
                                   .ToStdWstring());
        fCount(bPass);
    }

    vkLogVisibleWarning(L"TESTS:DONE [TOTAL=%d Passed=%d Failed=%d]", nPassed + nFailed, nPassed, nFailed);
    // These samples have no expected value and run after the totals are logged, so they do not
    // enter Passed or Failed. They vary the blanks before, between and after the words.
    for (const wchar_t* s : {L"", L"a", L"a ", L" a", L" a ", L"a b", L"a b ", L" a b", L" a b "})
        TestCountWords(s);
}

// Adds the requested number of one-megabyte blocks to the held list, so calls add up: 250 and then
// 100 leave 350 blocks. An answer that converts to zero or less adds nothing.
void tWasteRAM()
{
    tcDebugInfo debug("tWasteRAM");
    vkLog(L"tWasteRAM");
    std::wstring sAnswer;
    if (!vkGetTextFromUser(sAnswer, L"How many MB RAM to waste?", L"How many MB RAM to waste?", L"250"))
        return;
    const int n = tStringToInt(sAnswer.c_str());
    if (n <= 0)
        return;
    std::vector<char*>& aBlocks = tWastedBlocks();
    for (int i = 0; i < n; ++i)
    {
        // What the system refuses ends the tool, not the program.
        std::unique_ptr<char[]> p(new (std::nothrow) char[kWasteBlockBytes]);
        if (!p)
        {
            vkLogVisibleWarning(L"tWasteRAM: memory exhausted after %d MB", i);
            return;
        }
        // Writing to the block makes the system back it with real memory; an untouched allocation
        // may be no more than reserved address space.
        std::memset(p.get(), 0, kWasteBlockBytes);
        try
        {
            // The list may have to grow here, which can throw. Until push_back has returned, p
            // still owns the block and frees it on the way out; release follows once the list
            // holds the pointer, so the block is neither lost nor freed twice.
            aBlocks.push_back(p.get());
        }
        catch (const std::bad_alloc&)
        {
            vkLogVisibleWarning(L"tWasteRAM: memory exhausted after %d MB", i);
            return;
        }
        p.release();
    }
}

size_t tWastedRAMBlocks() { return tWastedBlocks().size(); }

void tTestSoftAssert()
{
    tcDebugInfo debug("tTestSoftAssert");
    vkLog(L"tTestSoftAssert");
    // With user interaction switched off the question is skipped and the assertion runs at once.
    // Otherwise an answer other than Yes ends the tool, and No is the preselected button.
    if (!g_App.GetNoUserInteraction() &&
        tPromptMessageBox(tLocText("GENERIC_CONFIRM_DANGEROUS"), tLocText("MESSAGETITLE_WARNING"),
                          wxYES_NO | wxNO_DEFAULT, wxNO) != wxYES)
        return;
    const int nPurposelyTestSoftAssert = 1;
    tSoftAssert(nPurposelyTestSoftAssert == 0, __FILE__, __LINE__, "nPurposelyTestSoftAssert==0");
}

void tRandomlyAddElementsToCurrentEntry()
{
    tcDebugInfo debug("tRandomlyAddElementsToCurrentEntry");
    vkLog(L"tRandomlyAddElementsToCurrentEntry");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    CSection* pWindow = pDoc ? GetSectionWindowForAction() : nullptr;
    tcEntry* pEntry = pWindow ? pWindow->GetSelectedEntry() : nullptr;
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    if (!pEntry || !pDTD || pDTD->GetNumElements() == 0)
        return;
    std::vector<tcNode*> apNodes;
    // Adds up to 1000 elements. The descendants are collected anew in each pass, so nodes added
    // earlier can become parents themselves.
    for (int nPass = 0; nPass < 1000; ++nPass)
    {
        apNodes.clear();
        pEntry->GetAllDescendants(apNodes);
        if (apNodes.empty())
            return;
        tcNode* pParent = nullptr;
        // Misses are simply redrawn, which is why a cap is needed: with one usable node in 50
        // about 50 draws are expected, but with none the loop would not end.
        for (int n = 0; n < g_nRandomAddMaxDraws && !pParent; ++n)
        {
            tcNode* p = apNodes[static_cast<size_t>(std::rand()) % apNodes.size()];
            if (p->GetElement())
                pParent = p;
        }
        tcElement* pType = nullptr;
        for (int n = 0; n < g_nRandomAddMaxDraws && !pType; ++n)
        {
            const unsigned uAt = static_cast<unsigned>(std::rand()) % pDTD->GetNumElements();
            tcElement* p = pDTD->GetElement(static_cast<int>(uAt));
            if (p && !tIsSpecialElement(p->GetID()) && p->GetID() != 4)
                pType = p;
        }
        if (!pParent || !pType)
        {
            vkLog(L"tRandomlyAddElementsToCurrentEntry: nothing eligible found after %d draws, stopped after %d "
                  L"elements",
                  g_nRandomAddMaxDraws, nPass);
            return;
        }
        tcNode* pNew = pDoc->AllocateElement(pType, true, false);
        if (!pNew)
            return;
        pParent->AddChildLast(pNew);
    }
}
