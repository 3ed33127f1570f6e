#include "settings/vkShortcuts.h"

#include "foundation/vkReplacingFile.h"
#include "foundation/vkAssert.h"
#include "foundation/vkFonts.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkStream.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "settings/vkConfig.h"
#include "settings/vkOptions.h"

#include <wx/fileconf.h>

#include <fstream>
#include <iterator>
#include <vector>

const _tGUID g_guidUIItemDefault = {
    {0x56, 0x6E, 0x17, 0x38, 0xD8, 0x80, 0x0B, 0x4C, 0xB2, 0x6C, 0x15, 0xDD, 0xD5, 0x1F, 0xFE, 0x7A}};
const _tGUID g_guidUIItemTree = {
    {0x58, 0x92, 0x5E, 0x82, 0xF0, 0xFF, 0xA2, 0x43, 0x87, 0xC0, 0x1A, 0x01, 0xB6, 0x1D, 0x11, 0x81}};
const _tGUID g_guidUIItemEntryList = {
    {0xC4, 0x7C, 0x41, 0xAD, 0xC0, 0x3D, 0x39, 0x49, 0x9B, 0x0A, 0x2F, 0x59, 0x50, 0x8A, 0x4F, 0x72}};

namespace
{
const wchar_t* const g_sKeyboardGroup = L"/Keyboard";
const wchar_t* const g_sFontsGroup = L"/UserInterface/Fonts";

// Keyboard-shortcut file, little-endian, no padding:
//   offset 0   uint32  magic 0xFAFBFCFD (bytes FD FC FB FA)
//   offset 4   int32   version, 1
//   offset 8   int32   count of records (more than 256, also negative as
//                      unsigned, reads as 256)
//   offset 12  records: int32 key code; int32 count of UTF-16 units, then the
//              UTF-16LE units (no terminator; a count below 1 is empty);
//              int32 flags (bit 0 control, bit 1 alt, bit 2 shift)
const uint32_t g_uKeysMagic = 0xFAFBFCFD;
const int32_t g_nKeysVersion = 1;

int tShortcutFlags(const tsKeyboardShortcut& k)
{
    return (k.m_bControl ? 1 : 0) | (k.m_bAlt ? 2 : 0) | (k.m_bShift ? 4 : 0);
}

// Reads the file's bytes with a bounds check on every field.
class tcKeysReader
{
public:
    explicit tcKeysReader(const std::string& s) : m_s(s) {}
    bool ReadInt32(int32_t& n)
    {
        if (m_s.size() - m_nPos < 4)
            return false;
        uint32_t u = 0;
        for (int i = 3; i >= 0; --i)
            u = (u << 8) | static_cast<unsigned char>(m_s[m_nPos + i]);
        m_nPos += 4;
        n = static_cast<int32_t>(u);
        return true;
    }
    bool ReadString(std::wstring& sOut)
    {
        int32_t nCount;
        if (!ReadInt32(nCount))
            return false;
        if (nCount < 1)
        {
            sOut.clear();
            return true;
        }
        if ((m_s.size() - m_nPos) / 2 < static_cast<size_t>(nCount))
            return false;
        std::u16string units(static_cast<size_t>(nCount), u'\0');
        for (int32_t i = 0; i < nCount; ++i)
            units[i] = static_cast<char16_t>(static_cast<unsigned char>(m_s[m_nPos + 2 * i]) |
                                             (static_cast<unsigned char>(m_s[m_nPos + 2 * i + 1]) << 8));
        m_nPos += 2 * static_cast<size_t>(nCount);
        sOut = tUTF16ToWide(units.data(), units.size());
        return true;
    }
    size_t GetPos() const { return m_nPos; }

private:
    const std::string& m_s;
    size_t m_nPos = 0;
};

wxString tEntryKey(int n, const wchar_t* sField) { return wxString::Format(L"Entry%d%ls", n, sField); }
}  // namespace

void AddShortcut(COptions& options, int nKeyCode, const std::wstring& sText, bool bControl, bool bAlt, bool bShift)
{
    for (tsKeyboardShortcut& k : options.m_aShortcuts)
        if (k.m_nKeyCode == nKeyCode && k.m_bControl == bControl && k.m_bAlt == bAlt && k.m_bShift == bShift)
        {
            k.m_sText = sText;
            return;
        }
    tsKeyboardShortcut k;
    k.m_nKeyCode = nKeyCode;
    k.m_sText = sText;
    k.m_bControl = bControl;
    k.m_bAlt = bAlt;
    k.m_bShift = bShift;
    options.m_aShortcuts.push_back(k);
}

namespace
{
struct tsDefaultShortcut
{
    int nKey;
    bool bControl;
    wchar_t cLower, cUpper;
};
const tsDefaultShortcut g_aDefaultShortcuts[] = {
    {348, false, 0x0161, 0x0160}, {79, true, 0x00F4, 0x00D4},  {69, true, 0x00EA, 0x00CA},
    {347, false, 0x1E45, 0x1E44}, {68, true, 0x1E13, 0x1E12},  {76, true, 0x1E3D, 0x1E3C},
    {78, true, 0x1E4B, 0x1E4A},   {84, true, 0x1E71, 0x1E70},
};
} // namespace

bool tIsDefaultKeyboardShortcut(const tsKeyboardShortcut& k)
{
    if (k.m_bAlt)
        return false;
    for (const tsDefaultShortcut& d : g_aDefaultShortcuts)
        if (d.nKey == k.m_nKeyCode && d.bControl == k.m_bControl &&
            k.m_sText == std::wstring(1, k.m_bShift ? d.cUpper : d.cLower))
            return true;
    return false;
}

void LoadDefaultKeyboardShortcuts(COptions& options)
{
    for (const tsDefaultShortcut& d : g_aDefaultShortcuts)
    {
        AddShortcut(options, d.nKey, std::wstring(1, d.cLower), d.bControl, false, false);
        AddShortcut(options, d.nKey, std::wstring(1, d.cUpper), d.bControl, false, true);
    }
}

bool LoadKeyboardSettings(COptions& options, const std::wstring& sFileName, bool bReplace)
{
    std::ifstream in(tToUTF8(sFileName), std::ios::binary);
    if (!in)
        return false;
    std::string sBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tcKeysReader reader(sBytes);
    int32_t nMagic, nVersion, nCount;
    if (!reader.ReadInt32(nMagic) || static_cast<uint32_t>(nMagic) != g_uKeysMagic)
        return false;
    if (!reader.ReadInt32(nVersion) || nVersion != g_nKeysVersion)
        return false;
    if (!reader.ReadInt32(nCount))
        return false;
    uint32_t uCount = static_cast<uint32_t>(nCount);
    if (uCount > tMAX_SHORTCUTS)
        uCount = tMAX_SHORTCUTS;
    // Every record is read before anything changes, so that a file cut short
    // leaves the shortcuts as they were.
    std::vector<tsKeyboardShortcut> aRead;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        tsKeyboardShortcut k;
        int32_t nFlags;
        if (!reader.ReadInt32(k.m_nKeyCode) || !reader.ReadString(k.m_sText) || !reader.ReadInt32(nFlags))
        {
            vkLogError(L"Keyboard shortcut file %s ends inside record %u of %u (offset %u); nothing loaded",
                       sFileName.c_str(), i, uCount, static_cast<unsigned>(reader.GetPos()));
            return false;
        }
        k.m_bControl = (nFlags & 1) != 0;
        k.m_bAlt = (nFlags & 2) != 0;
        k.m_bShift = (nFlags & 4) != 0;
        aRead.push_back(k);
    }
    if (bReplace)
        options.m_aShortcuts.clear();
    for (const tsKeyboardShortcut& k : aRead)
        AddShortcut(options, k.m_nKeyCode, k.m_sText, k.m_bControl, k.m_bAlt, k.m_bShift);
    return true;
}

bool SaveKeyboardSettings(const COptions& options, const std::wstring& sFileName)
{
    tcReplacingFileOutputStream out(sFileName);
    if (!out.IsOk())
        return false;
    Str_WriteInt32(&out, static_cast<int>(g_uKeysMagic));
    Str_WriteInt32(&out, g_nKeysVersion);
    Str_WriteInt32(&out, static_cast<int>(options.m_aShortcuts.size()));
    for (const tsKeyboardShortcut& k : options.m_aShortcuts)
    {
        Str_WriteInt32(&out, k.m_nKeyCode);
        Str_WriteString(&out, k.m_sText.c_str());
        Str_WriteInt32(&out, tShortcutFlags(k));
    }
    if (!out.IsOk())
        return false;
    return out.Commit();
}

void LoadKeyboardSettingsFromConfig(COptions& options)
{
    options.m_aShortcuts.clear();
    long nEntries = 0;
    if (g_pConfig)
    {
        g_pConfig->SetPath(g_sKeyboardGroup);
        if (!g_pConfig->Read(L"Entries", &nEntries))
            nEntries = 0;
    }
    if (nEntries < 1)
    {
        std::wstring sFile = tPathCombineW(g_sAppPath.ToStdWstring(), L"Cfg_KeyboardShortcuts.wqkeys");
        if (!tFileExists(sFile) || !LoadKeyboardSettings(options, sFile, true))
            LoadDefaultKeyboardShortcuts(options);
        return;
    }
    if (nEntries > tMAX_SHORTCUTS)
        nEntries = tMAX_SHORTCUTS;
    for (int n = 0; n < nEntries; ++n)
    {
        g_pConfig->SetPath(g_sKeyboardGroup);
        long nKeyCode = g_pConfig->ReadLong(tEntryKey(n, L"KeyCode"), -1);
        wxString sText = g_pConfig->Read(tEntryKey(n, L"Text"), wxString());
        long nFlags = g_pConfig->ReadLong(tEntryKey(n, L"Flags"), 0);
        if (nKeyCode > 0)
            AddShortcut(options, static_cast<int>(nKeyCode), sText.ToStdWstring(), (nFlags & 1) != 0,
                        (nFlags & 2) != 0, (nFlags & 4) != 0);
    }
}

void SaveKeyboardSettingsToConfig(const COptions& options)
{
    if (!g_pConfig)
        return;
    g_pConfig->SetPath(g_sKeyboardGroup);
    g_pConfig->Write(L"Entries", static_cast<long>(options.m_aShortcuts.size()));
    for (size_t n = 0; n < options.m_aShortcuts.size(); ++n)
    {
        const tsKeyboardShortcut& k = options.m_aShortcuts[n];
        g_pConfig->Write(tEntryKey(static_cast<int>(n), L"KeyCode"), static_cast<long>(k.m_nKeyCode));
        g_pConfig->Write(tEntryKey(static_cast<int>(n), L"Text"), wxString(k.m_sText));
        g_pConfig->Write(tEntryKey(static_cast<int>(n), L"Flags"), static_cast<long>(tShortcutFlags(k)));
    }
}

void AddUIItem(COptions& options, const _tGUID& guid, const wchar_t* sCategory, const wchar_t* sName,
               const wchar_t* sFont, float fSize)
{
    if (!sName)
        tAssert(__FILE__, __LINE__, "szName");
    tsUIConfig item;
    item.m_GUID = guid;
    item.m_sCategory = sCategory ? sCategory : L"";
    item.m_sName = sName ? sName : L"";
    item.m_sFont = sFont ? sFont : L"";
    item.m_fSize = fSize;
    options.m_aUIConfig.push_back(item);
}

void SetUIItem(COptions& options, const _tGUID& guid, const std::wstring& sFont, float fSize)
{
    for (tsUIConfig& item : options.m_aUIConfig)
        if (tCmpGUID(item.m_GUID, guid))
        {
            item.m_sFont = sFont;
            item.m_fSize = fSize;
            return;
        }
    AddUIItem(options, guid, L"?", L"?", sFont.c_str(), fSize);
}

void ClearUIItems(COptions& options) { options.m_aUIConfig.clear(); }

void AddDefaultUIItems(COptions& options)
{
    std::wstring sSection = g_LocEngine.FindTranslation("USERINTERFACE_ITEM_SECTIONWINDOW");
    AddUIItem(options, g_guidUIItemDefault, L"", g_LocEngine.FindTranslation("USERINTERFACE_ITEM_DEFAULT"), L"Arial",
              14);
    AddUIItem(options, g_guidUIItemTree, sSection.c_str(), g_LocEngine.FindTranslation("USERINTERFACE_ITEM_TREE"),
              L"", 14);
    AddUIItem(options, g_guidUIItemEntryList, sSection.c_str(),
              g_LocEngine.FindTranslation("USERINTERFACE_ITEM_ENTRYLIST"), L"", 0);
}

void LoadFontSettings(COptions& options)
{
    if (!g_pConfig)
        return;
    g_pConfig->SetPath(g_sFontsGroup);
    long nEntries = 0;
    if (!g_pConfig->Read(L"Entries", &nEntries) || nEntries <= 0)
        return;
    if (nEntries > 1000)
        nEntries = 1000;
    for (int n = 0; n < nEntries; ++n)
    {
        g_pConfig->SetPath(g_sFontsGroup);
        std::wstring sID = g_pConfig->Read(tEntryKey(n, L"ID"), wxString()).ToStdWstring();
        wxString sFont = g_pConfig->Read(tEntryKey(n, L"Font"), wxString());
        std::wstring sSize = g_pConfig->Read(tEntryKey(n, L"Size"), wxString(L"0")).ToStdWstring();
        float fSize = tStringToFloat(sSize.c_str());
        _tGUID guid;
        if (sID.size() != 32 || !tTryStringToGUID(guid, sID))
            continue;
        SetUIItem(options, guid, vkFontExists(sFont) ? sFont.ToStdWstring() : std::wstring(), fSize);
    }
}

void SaveFontSettings(const COptions& options)
{
    if (!g_pConfig)
        return;
    g_pConfig->SetPath(g_sFontsGroup);
    g_pConfig->Write(L"Entries", static_cast<long>(options.m_aUIConfig.size()));
    for (size_t n = 0; n < options.m_aUIConfig.size(); ++n)
    {
        const tsUIConfig& item = options.m_aUIConfig[n];
        int i = static_cast<int>(n);
        g_pConfig->Write(tEntryKey(i, L"ID"), wxString(tGUIDToString(item.m_GUID)));
        g_pConfig->Write(tEntryKey(i, L"Font"), wxString(item.m_sFont));
        g_pConfig->Write(tEntryKey(i, L"Size"), wxString::Format(L"%f", static_cast<double>(item.m_fSize)));
    }
}

tsUIConfig GetUIConfig(const COptions& options, const _tGUID& guid)
{
    if (options.m_aUIConfig.empty())
        tAssert(__FILE__, __LINE__, "m_aUIConfig.size()>0");
    const tsUIConfig& def = options.m_aUIConfig.front();
    // The default item answers for itself and for identifiers it lacks.
    tsUIConfig result = def;
    if (!tCmpGUID(guid, g_guidUIItemDefault))
        for (const tsUIConfig& item : options.m_aUIConfig)
            if (tCmpGUID(item.m_GUID, guid))
            {
                result = item;
                if (result.m_sFont.empty())
                    result.m_sFont = def.m_sFont;
                if (result.m_fSize < 1)
                    result.m_fSize = def.m_fSize;
                break;
            }
    if (result.m_sFont.empty())
        result.m_sFont = L"Arial";
    if (result.m_fSize < 1)
        result.m_fSize = 14;
    return result;
}
