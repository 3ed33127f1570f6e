/*
 * Reads a file of fixed-size records straight into one heap array and looks records up by position
 * or by code point. The array and its count are globals shared by the functions here, and a null
 * array means nothing is loaded. A load drops the old table first, so a failed load leaves none.
 */
#include "languages/vkUnihan.h"

#include "foundation/vkEncoding.h"
#include "foundation/vkEncryption.h"
#include "foundation/vkFile.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"

#include <cstdio>
#include <cstring>

tsUnihanChar* g_pUnihanChars = nullptr;
int32_t g_nNumUnihanChars = 0;

std::wstring tsUnihanChar::GetPinyin() const
{
    // The copy's last unit is forced to zero, so the conversion ends even for a record that did
    // not come from the loader.
    unsigned short aUnits[8];
    std::memcpy(aUnits, m_aPinyin, sizeof(aUnits));
    aUnits[7] = 0;
    std::wstring s;
    tUTF16ToStdWString(aUnits, s);
    return s;
}

bool LoadUnihanDB(const std::wstring& sFolder)
{
    UnloadUnihanDB();
    std::wstring sPath = tPathCombineW(sFolder, L"Unihan.dat");
    if (!tFileExists(sPath))
    {
        vkLogError(L"LoadUnihanDB(): Failed to open Unihan character database (file not found: %s)", sPath.c_str());
        return false;
    }
    FILE* pFile = tOpenFile(sPath.c_str(), L"rb");
    if (!pFile)
    {
        vkLogError(L"LoadUnihanDB(): Failed to open Unihan character database (%s)", sPath.c_str());
        return false;
    }
    int64_t nFileSize = tGetFileSizeW(sPath);
    int32_t nCount = wqReadInt32(pFile);
    vkLog(L"LoadUnihanDB: %d characters [sizeof(tsUnihanChar)=%d]", nCount, static_cast<int>(sizeof(tsUnihanChar)));
    // The count is bounded by the bytes after it before anything is allocated.
    if (nCount < 0 || (nFileSize >= 4 && static_cast<int64_t>(nCount) * 28 > nFileSize - 4))
    {
        // With a count of 3 the records need 84 bytes after the 4-byte count: a file of 87 bytes
        // is refused, one of 88 passes.
        tcLog::LogStr(std::string("ERROR: LoadUnihanDB - could not read from file"), true);
        std::fclose(pFile);
        return false;
    }
    // One element is allocated even for a count of 0, so an empty table still counts as loaded.
    g_pUnihanChars = new tsUnihanChar[nCount > 0 ? nCount : 1]();
    g_nNumUnihanChars = nCount;
    if (nCount > 0 && std::fread(g_pUnihanChars, sizeof(tsUnihanChar), nCount, pFile) != static_cast<size_t>(nCount))
    {
        tcLog::LogStr(std::string("ERROR: LoadUnihanDB - could not read from file"), true);
        UnloadUnihanDB();
        std::fclose(pFile);
        return false;
    }
    std::fclose(pFile);
    for (int32_t i = 0; i < nCount; ++i)
        g_pUnihanChars[i].m_aPinyin[7] = 0;
    return true;
}

void UnloadUnihanDB()
{
    delete[] g_pUnihanChars;
    g_pUnihanChars = nullptr;
    g_nNumUnihanChars = 0;
}

bool tIsUnihanDBLoaded() { return g_pUnihanChars != nullptr; }

int tGetNumUnihanChars() { return g_nNumUnihanChars; }

tsUnihanChar* tGetUnihanCharByIndex(int nIndex)
{
    if (!g_pUnihanChars)
        return nullptr;
    return &g_pUnihanChars[nIndex];
}

// Binary search, so the file must hold its records ascending by code point; nothing here sorts or
// checks them.
tsUnihanChar* tFindUnihanChar(int32_t nCode)
{
    if (!g_pUnihanChars)
        return nullptr;
    int32_t nLow = 0, nHigh = g_nNumUnihanChars - 1;
    while (nLow <= nHigh)
    {
        int32_t nMid = nLow + (nHigh - nLow) / 2;
        int32_t nMidCode = g_pUnihanChars[nMid].m_nCode;
        if (nMidCode == nCode)
            return &g_pUnihanChars[nMid];
        if (nMidCode < nCode)
            nLow = nMid + 1;
        else
            nHigh = nMid - 1;
    }
    return nullptr;
}
