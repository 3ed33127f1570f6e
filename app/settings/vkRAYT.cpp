/*
 * Builds the list of replace-as-you-type rules in COptions from text files. LoadAllRAYTFiles
 * empties the list and goes through the folders in a fixed order; each matching file is handed to
 * LoadRAYTFile, which appends one rule per usable line. The order of the list is therefore the
 * order of folders, patterns, file names and lines.
 */
#include "settings/vkRAYT.h"

#include "foundation/vkCase.h"
#include "foundation/vkFile.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "languages/vkUnicode.h"
#include "settings/vkAppProperties.h"
#include "settings/vkOptions.h"

#include <wx/string.h>

#include <algorithm>
#include <vector>

// Only unaccented letters, blanks, apostrophes and semicolons count: "don't" passes, while "1st"
// and "(c)" do not. An empty text passes as well.
bool tIsRAYTWordRule(const std::wstring& sFrom)
{
    for (wchar_t c : sFrom)
    {
        bool bLetter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
        if (!bLetter && c != L' ' && c != L'\'' && c != L';')
            return false;
    }
    return true;
}

void LoadRAYTFile(COptions& options, const std::wstring& sFileName)
{
    if (sFileName.empty())
        return;
    vkLog(L"Loading replace-as-you-type file: \"%s\"", sFileName.c_str());
    std::wstring sGroup;
    bool bOpened = tForEachConfigFileLine(sFileName, [&](const std::wstring& sRawLine) {
        if (sRawLine.empty())
            return;
        if (sRawLine.front() == L'[' && sRawLine.back() == L']' && sRawLine.size() >= 2)
        {
            // The group name stays in force for all following lines until the next bracketed line;
            // rules before the first one get an empty group.
            sGroup = sRawLine.substr(1, sRawLine.size() - 2);
            return;
        }
        std::wstring sLine = sRawLine;
        std::wstring sComment;
        // The four blanks belong to the marker, so a "//" without them stays part of the rule. The
        // marker is six characters long, hence the + 6.
        size_t nComment = sLine.find(L"    //");
        if (nComment != std::wstring::npos)
        {
            sComment = sLine.substr(nComment + 6);
            sLine.resize(nComment);
        }
        // Splitting at the last comma lets the typed text contain commas: "a,b,c" replaces "a,b"
        // with "c". The replacement itself cannot hold one.
        size_t nComma = sLine.rfind(L',');
        if (nComma == std::wstring::npos)
            return;
        tsRAYTRule rule;
        rule.m_sFrom = sLine.substr(0, nComma);
        rule.m_sTo = sLine.substr(nComma + 1);
        rule.m_sDescription = sComment;
        // A rule without a comment that yields a single character is described by that character's
        // Unicode name in lower case.
        if (rule.m_sDescription.empty() && rule.m_sTo.size() == 1)
            rule.m_sDescription = tStrToLower(g_UnicodeDB.GetCharName(static_cast<uint32_t>(rule.m_sTo[0])));
        rule.m_bWordRule = tIsRAYTWordRule(rule.m_sFrom);
        rule.m_sGroup = sGroup;
        options.m_aRAYT.push_back(rule);
    });
    if (!bOpened)
    {
        vkLogError(L"Failed to open replace-as-you-type file %s", sFileName.c_str());
        return;
    }
    vkLog(L"Loading replace-as-you-type file done");
}

namespace
{
// The matching files of one folder, by name so that the order does not
// depend on the file system.
void tLoadRAYTFolder(COptions& options, const std::wstring& sFolder, const wchar_t* sPattern)
{
    std::vector<std::wstring> aFiles;
    tFindAllFilesW(aFiles, sFolder, sPattern, false);
    std::sort(aFiles.begin(), aFiles.end());
    for (const std::wstring& sFile : aFiles)
        LoadRAYTFile(options, sFile);
}
}  // namespace

void LoadAllRAYTFiles(COptions& options)
{
    // LoadRAYTFile only appends, so without this a second load would double the rules.
    options.m_aRAYT.clear();
    std::wstring sData = g_sDataPath.ToStdWstring();
    tLoadRAYTFolder(options, sData, L"*.rayt");
    std::wstring sCharData = tPathCombineW(tPathCombineW(sData, L"chardata"), L"replace");
    tLoadRAYTFolder(options, sCharData, L"*.rayt");
    tLoadRAYTFolder(options, sCharData, L"*.txt");
    std::wstring sCustom = tPathCombineW(GetDefaultAppDocumentsFolder(), L"custom-replace");
    tLoadRAYTFolder(options, sCustom, L"*.rayt");
    tLoadRAYTFolder(options, sCustom, L"*.txt");
    tLoadRAYTFolder(options, g_sAppPath.ToStdWstring(), L"*.rayt");
}
