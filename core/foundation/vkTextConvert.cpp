#include "foundation/vkTextConvert.h"

#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"

#include <wx/string.h>

#include <cstdio>
#include <functional>

namespace
{
const teEncoding kUTF8 = 29;

// Opens both files, hands every line to fLine and writes the lines it keeps.
bool tConvertLines(const std::wstring& sInputPath, const std::wstring& sOutputPath,
                   const std::function<bool(std::wstring&)>& fLine)
{
    if (sInputPath.empty() || sOutputPath.empty())
        return false;
    int nKind = 0;
    FILE* pIn = tOpenTextFile(wxString(sInputPath), nKind, kUTF8);
    if (!pIn)
        return false;
    FILE* pOut = tCreateUTF8TextFile(wxString(sOutputPath), false);
    if (!pOut)
    {
        tCloseTextFile(pIn);
        return false;
    }
    tcTextFileLineReader reader(pIn, nKind, g_nEncoding);
    std::wstring sLine;
    for (;;)
    {
        sLine.clear();
        reader.ReadLineIntoStr(sLine);
        bool bEnd = std::feof(pIn) != 0;
        // At the end an empty read is what follows the last line break.
        if (!(bEnd && sLine.empty()) && fLine(sLine))
        {
            std::string s = tToUTF8(sLine);
            s += '\n';
            std::fwrite(s.data(), 1, s.size(), pOut);
        }
        if (bEnd || std::ferror(pIn))
            break;
    }
    tCloseTextFile(pOut);
    tCloseTextFile(pIn);
    return true;
}
} // namespace

bool tSRTToText(const std::wstring& sInputPath, const std::wstring& sOutputPath)
{
    tcDebugInfo debugInfo("tSRTToText");
    vkLog(L"tSRTToText(%s,%s)", sInputPath.c_str(), sOutputPath.c_str());
    static const wchar_t* const kTags[] = {L"<i>", L"</i>", L"<b>", L"</b>", L"<u>", L"</u>", L"{i}",
                                           L"{/i}", L"{b}", L"{/b}", L"{u}", L"{/u}", L"</font>"};
    enum
    {
        kExpectNumber,
        kExpectTiming,
        kInText
    } nState = kExpectNumber;
    return tConvertLines(sInputPath, sOutputPath, [&](std::wstring& sLine) {
        if (sLine.empty())
        {
            nState = kExpectNumber;
            return false;
        }
        if (nState == kExpectNumber)
        {
            nState = kExpectTiming;
            return false;
        }
        if (nState == kExpectTiming)
        {
            nState = kInText;
            return false;
        }
        for (const wchar_t* sTag : kTags)
            tStrReplaceW(sLine, sTag, L"", true);
        sLine = tRegReplaceW(sLine, L"<font[^<>]*>", L"", false);
        return !sLine.empty();
    });
}

bool tMarkdownToText(const std::wstring& sInputPath, const std::wstring& sOutputPath)
{
    tcDebugInfo debugInfo("tMarkdownToText");
    vkLog(L"tMarkdownToText(%s,%s)", sInputPath.c_str(), sOutputPath.c_str());
    struct tsRule
    {
        const wchar_t* sPattern;
        const wchar_t* sFormat;
    };
    static const tsRule kBlockRules[] = {
        {L"^\\s{0,3}>+\\s*", L""},
        {L"^\\s{0,3}#{1,6}\\s*", L""},
        {L"^\\s{0,3}[-*+]\\s+", L""},
        {L"^\\s{0,3}\\d+[.)]\\s+", L""},
    };
    static const tsRule kInlineRules[] = {
        {L"!\\[([^\\]]*)\\]\\([^\\)]*\\)", L"\\1"},
        {L"\\[([^\\]]+)\\]\\([^\\)]*\\)", L"\\1"},
        {L"\\[([^\\]]+)\\]\\[[^\\]]*\\]", L"\\1"},
        {L"`([^`]*)`", L"\\1"},
        {L"\\*\\*|__|~~", L""},
        {L"\\*([^\\*]+)\\*", L"\\1"},
        {L"_([^_]+)_", L"\\1"},
        {L"\\\\([`*_{}\\[\\]()#+\\-.!>~|])", L"\\1"},
        {L"<[^<>]+>", L""},
    };
    static const wchar_t* const kRuleLine = L"^\\s*([*\\-_]\\s*){3,}$";
    bool bInCode = false;
    return tConvertLines(sInputPath, sOutputPath, [&](std::wstring& sLine) {
        if (tRegMatch(sLine, L"^\\s*```", false) || tRegMatch(sLine, L"^\\s*~~~", false))
        {
            bInCode = !bInCode;
            return false;
        }
        if (!bInCode)
        {
            // A rule line is recognised before the bullet markers are taken
            // off too, or "* * *" would lose its first star as a bullet.
            for (size_t i = 0; i < sizeof(kBlockRules) / sizeof(kBlockRules[0]); ++i)
            {
                if (i == 2 && tRegMatch(sLine, kRuleLine, false))
                    sLine.clear();
                sLine = tRegReplaceW(sLine, kBlockRules[i].sPattern, kBlockRules[i].sFormat, false);
            }
            if (tRegMatch(sLine, kRuleLine, false))
                sLine.clear();
            for (const tsRule& r : kInlineRules)
                sLine = tRegReplaceW(sLine, r.sPattern, r.sFormat, false);
        }
        return !sLine.empty();
    });
}
