// Keyboard shortcuts (built-ins, ".wqkeys" files, /Keyboard entries) and
// interface fonts (/UserInterface/Fonts entries, GetUIConfig).
#include "../../support/vkSettingsFixture.h"

#include "foundation/vkFonts.h"
#include "foundation/vkGUID.h"
#include "foundation/vkPaths.h"
#include "settings/vkOptions.h"
#include "settings/vkShortcuts.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace
{
// Tests the two kinds of settings that are kept as numbered entries: keyboard shortcuts and
// interface fonts. For the shortcuts, small helpers build ".wqkeys" files byte by byte, so the
// reader and the writer are each checked against the layout and not merely against each other.
// Other helpers look up a shortcut by key and modifiers or compare two whole lists, usually
// against a fresh set of built-ins. The font tests start from the built-in items and check both
// the stored values and the values GetUIConfig fills in.
std::string tLE32(uint32_t u)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return s;
}

// The header is 12 bytes: magic, version and record count. The default magic 0xFAFBFCFD appears in
// the file as FD FC FB FA. The last two parameters exist so that a test can spoil one value and
// leave the rest intact.
std::string tKeysHeader(uint32_t uCount, uint32_t uMagic = 0xFAFBFCFD, uint32_t uVersion = 1)
{
    return tLE32(uMagic) + tLE32(uVersion) + tLE32(uCount);
}

// One record with a text of BMP characters.
std::string tKeysRecord(uint32_t uKey, const std::u16string& sText, uint32_t uFlags)
{
    // The length counts UTF-16 units, not characters or bytes, and no terminator follows the text.
    // A record therefore takes 12 bytes plus two per unit: "abc" gives 18.
    std::string s = tLE32(uKey) + tLE32(static_cast<uint32_t>(sText.size()));
    for (char16_t c : sText)
    {
        s += static_cast<char>(c & 0xFF);
        s += static_cast<char>(c >> 8);
    }
    return s + tLE32(uFlags);
}

// Returns the first exact match of key and modifiers, or null. The pointer leads into the vector
// of o, so it must not be used after a shortcut has been added or the list reloaded.
const tsKeyboardShortcut* tFind(const COptions& o, int nKey, bool bControl, bool bAlt, bool bShift)
{
    for (const tsKeyboardShortcut& k : o.m_aShortcuts)
        if (k.m_nKeyCode == nKey && k.m_bControl == bControl && k.m_bAlt == bAlt && k.m_bShift == bShift)
            return &k;
    return nullptr;
}

COptions tDefaults()
{
    COptions o;
    LoadDefaultKeyboardShortcuts(o);
    return o;
}

// Order matters here: the same shortcuts in another order count as different, which lets the tests
// notice an entry that has moved.
bool tSameShortcuts(const COptions& a, const COptions& b)
{
    if (a.m_aShortcuts.size() != b.m_aShortcuts.size())
        return false;
    for (size_t i = 0; i < a.m_aShortcuts.size(); ++i)
    {
        const tsKeyboardShortcut &x = a.m_aShortcuts[i], &y = b.m_aShortcuts[i];
        if (x.m_nKeyCode != y.m_nKeyCode || x.m_sText != y.m_sText || x.m_bControl != y.m_bControl ||
            x.m_bAlt != y.m_bAlt || x.m_bShift != y.m_bShift)
            return false;
    }
    return true;
}
}  // namespace

class Shortcuts : public tcSettingsFileTest
{
protected:
    std::wstring Path(const char* sName) { return wxString::FromUTF8(m_sDir + "/" + sName).ToStdWstring(); }
};

TEST_F(Shortcuts, BuiltInsAreSixteenInPairs)
{
    COptions o = tDefaults();
    ASSERT_EQ(o.m_aShortcuts.size(), 16u);
    EXPECT_EQ(o.m_aShortcuts[0].m_nKeyCode, 348);
    EXPECT_EQ(o.m_aShortcuts[0].m_sText, L"\u0161");
    EXPECT_FALSE(o.m_aShortcuts[0].m_bShift);
    EXPECT_EQ(o.m_aShortcuts[1].m_sText, L"\u0160");
    EXPECT_TRUE(o.m_aShortcuts[1].m_bShift);
    // Stops the test before the next line would use a null pointer.
    ASSERT_NE(tFind(o, 79, true, false, true), nullptr);
    EXPECT_EQ(tFind(o, 79, true, false, true)->m_sText, L"\u00D4");
    EXPECT_EQ(o.m_aShortcuts[15].m_nKeyCode, 84);
    EXPECT_EQ(o.m_aShortcuts[15].m_sText, L"\u1E70");
    // Ctrl with key 79 is already among the built-ins, so the list stays at 16. Adding Alt makes
    // it another combination, and the list grows to 17.
    AddShortcut(o, 79, L"x", true, false, false);
    EXPECT_EQ(o.m_aShortcuts.size(), 16u) << "same key and modifiers replace the text";
    AddShortcut(o, 79, L"y", true, true, false);
    EXPECT_EQ(o.m_aShortcuts.size(), 17u);
}

TEST_F(Shortcuts, SavedFileMatchesTheLayoutByteForByte)
{
    COptions o;
    AddShortcut(o, 348, L"\u0161", false, false, false);
    AddShortcut(o, 79, L"\u00D4", true, false, true);
    // This character lies beyond the 16-bit range. It is written as a surrogate pair, so its
    // record must give a length of 2 for one visible character.
    AddShortcut(o, 65, L"\U0001F600", false, true, false);
    AddShortcut(o, 66, L"", true, true, true);
    std::wstring sFile = Path("golden.wqkeys");
    ASSERT_TRUE(SaveKeyboardSettings(o, sFile));
    // The flags add up from Ctrl 1, Alt 2 and Shift 4: Ctrl+Shift gives 5, Alt alone 2 and the
    // three together 7. The record with an empty text is saved too, with length 0.
    std::string sExpected = std::string("\xFD\xFC\xFB\xFA", 4) + tLE32(1) + tLE32(4) +
                            tKeysRecord(348, u"\u0161", 0) + tKeysRecord(79, u"\u00D4", 5) +
                            tKeysRecord(65, u"\U0001F600", 2) + tKeysRecord(66, u"", 7);
    EXPECT_EQ(qtest::ReadFile(m_sDir + "/golden.wqkeys"), sExpected);

    COptions back;
    ASSERT_TRUE(LoadKeyboardSettings(back, sFile, true));
    EXPECT_TRUE(tSameShortcuts(o, back));
    // Only the target is left in the folder.
    int nFiles = 0;
    // Counts names that merely contain "golden", so a temporary file named after the target and
    // left behind would raise the count to 2.
    for (const auto& e : std::filesystem::directory_iterator(m_sDir))
        nFiles += e.path().filename().string().find("golden") != std::string::npos;
    EXPECT_EQ(nFiles, 1);
}

TEST_F(Shortcuts, FailedSaveReportsFalseAndKeepsWhatWasThere)
{
    COptions o = tDefaults();
    EXPECT_FALSE(SaveKeyboardSettings(o, Path("no-such-folder/keys.wqkeys")));
    // Saving does not create the folder that is absent from the path.
    EXPECT_FALSE(std::filesystem::exists(m_sDir + "/no-such-folder"));
    // A folder in the target's place cannot be replaced by the file.
    std::filesystem::create_directory(m_sDir + "/busy.wqkeys");
    // The file inside shows whether the failed save has emptied or replaced the folder.
    qtest::WriteFile(m_sDir + "/busy.wqkeys/inside", "kept");
    EXPECT_FALSE(SaveKeyboardSettings(o, Path("busy.wqkeys")));
    EXPECT_EQ(qtest::ReadFile(m_sDir + "/busy.wqkeys/inside"), "kept");
    // The folder must be the only thing left, so a half-finished file beside it would fail the
    // test as well.
    for (const auto& e : std::filesystem::directory_iterator(m_sDir))
        EXPECT_TRUE(e.path().filename() == "busy.wqkeys") << e.path();
}

TEST_F(Shortcuts, CountAbove256LoadsTheFirst256)
{
    std::string s = tKeysHeader(300);
    // The keys run from 1000 to 1299, which makes the cut visible: the 256th record has key 1000 +
    // 255 = 1255. The surplus is dropped and loading still reports success.
    for (uint32_t i = 0; i < 300; ++i)
        s += tKeysRecord(1000 + i, u"t", 0);
    qtest::WriteFile(m_sDir + "/many.wqkeys", s);
    COptions o = tDefaults();
    ASSERT_TRUE(LoadKeyboardSettings(o, Path("many.wqkeys"), true));
    ASSERT_EQ(o.m_aShortcuts.size(), 256u);
    EXPECT_EQ(o.m_aShortcuts.back().m_nKeyCode, 1255);
}

TEST_F(Shortcuts, RefusedFilesLeaveTheShortcutsUntouched)
{
    // 44 bytes in total: 12 for the header, 18 for the record with "abc" and 14 for the one with
    // "d". The cuts further down rely on this being a file that loads when whole.
    std::string sGood = tKeysHeader(2) + tKeysRecord(65, u"abc", 1) + tKeysRecord(66, u"d", 4);
    // Each case spoils one thing. The count 0xFFFFFFFF is -1 when read as a signed number, with a
    // single record behind it. The text length 0x7FFFFFFF would need almost 4 GB, more than a
    // signed 32-bit byte count can hold, while two bytes follow.
    struct
    {
        const char* sName;
        std::string sBytes;
    } aCases[] = {
        {"bad magic", tKeysHeader(1, 0xFAFBFCFE) + tKeysRecord(65, u"a", 0)},
        {"bad version", tKeysHeader(1, 0xFAFBFCFD, 2) + tKeysRecord(65, u"a", 0)},
        {"empty file", ""},
        {"header only to the version", sGood.substr(0, 8)},
        {"negative count with too few records", tKeysHeader(0xFFFFFFFF) + tKeysRecord(65, u"a", 0)},
        {"text count beyond the file", tKeysHeader(1) + tLE32(65) + tLE32(0x7FFFFFFF) + "ab"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        qtest::WriteFile(m_sDir + "/bad.wqkeys", c.sBytes);
        // Starting from the built-ins shows both possible kinds of damage: a list cleared before
        // the file was checked, and records taken over before the error was found.
        COptions o = tDefaults();
        EXPECT_FALSE(LoadKeyboardSettings(o, Path("bad.wqkeys"), true));
        EXPECT_TRUE(tSameShortcuts(o, tDefaults()));
    }
    // Cut anywhere before the last record ends.
    for (size_t n = 12; n < sGood.size(); ++n)
    {
        SCOPED_TRACE(n);
        qtest::WriteFile(m_sDir + "/cut.wqkeys", sGood.substr(0, n));
        COptions o = tDefaults();
        EXPECT_FALSE(LoadKeyboardSettings(o, Path("cut.wqkeys"), true));
        EXPECT_TRUE(tSameShortcuts(o, tDefaults()));
    }
    qtest::WriteFile(m_sDir + "/good.wqkeys", sGood);
    COptions o = tDefaults();
    EXPECT_TRUE(LoadKeyboardSettings(o, Path("good.wqkeys"), true));
    ASSERT_EQ(o.m_aShortcuts.size(), 2u);
    EXPECT_EQ(o.m_aShortcuts[0].m_sText, L"abc");
    EXPECT_TRUE(o.m_aShortcuts[1].m_bShift);
    // A file that does not exist is refused in the same way, and the two shortcuts loaded before
    // stay.
    EXPECT_FALSE(LoadKeyboardSettings(o, Path("missing.wqkeys"), true));
    EXPECT_EQ(o.m_aShortcuts.size(), 2u);
}

TEST_F(Shortcuts, MergingChangesTheBuiltInCtrlO)
{
    // The file holds Ctrl with key 79, which is built in, and key 90, which is new.
    qtest::WriteFile(m_sDir + "/merge.wqkeys", tKeysHeader(2) + tKeysRecord(79, u"\u00F5", 1) + tKeysRecord(90, u"z", 0));
    COptions o = tDefaults();
    // With false as the last argument the file is merged into the list instead of replacing it:
    // one text changes and one shortcut is added, 16 + 1 = 17.
    ASSERT_TRUE(LoadKeyboardSettings(o, Path("merge.wqkeys"), false));
    EXPECT_EQ(o.m_aShortcuts.size(), 17u);
    EXPECT_EQ(tFind(o, 79, true, false, false)->m_sText, L"\u00F5");
    EXPECT_EQ(o.m_aShortcuts[2].m_nKeyCode, 79) << "kept in place";
}

TEST_F(Shortcuts, KeyboardEntriesOfTheSettingsFile)
{
    // Four entries give two shortcuts: entry 0 has key code 0 and entry 2 has none, so both are
    // skipped. Flags 5 stand for Ctrl and Shift (1 + 4). Entry 3 has no flags and is still
    // accepted.
    OpenSettings("[Keyboard]\nEntries=4\nEntry0KeyCode=0\nEntry0Text=zero\nEntry1KeyCode=65\nEntry1Text=a\n"
                 "Entry1Flags=5\nEntry2Text=no key\nEntry3KeyCode=66\nEntry3Text=$LUA$:print(1)\n");
    COptions o;
    LoadKeyboardSettingsFromConfig(o);
    ASSERT_EQ(o.m_aShortcuts.size(), 2u);
    EXPECT_EQ(o.m_aShortcuts[0].m_nKeyCode, 65);
    EXPECT_TRUE(o.m_aShortcuts[0].m_bControl);
    EXPECT_FALSE(o.m_aShortcuts[0].m_bAlt);
    EXPECT_TRUE(o.m_aShortcuts[0].m_bShift);
    EXPECT_EQ(o.m_aShortcuts[1].m_sText, L"$LUA$:print(1)");

    SaveKeyboardSettingsToConfig(o);
    // Saving numbers the shortcuts anew without gaps, so what was read as entry 3 is now entry 1.
    EXPECT_EQ(Entry(L"/Keyboard", L"Entries"), "2");
    EXPECT_EQ(Entry(L"/Keyboard", L"Entry0Flags"), "5");
    EXPECT_EQ(Entry(L"/Keyboard", L"Entry1Text"), "$LUA$:print(1)");
}

TEST_F(Shortcuts, NoEntriesFallBackToTheProgramFileThenTheBuiltIns)
{
    wxString sOldAppPath = g_sAppPath;
    // The fallback file is looked for in the program's folder. Pointing that at the test folder
    // lets the test decide whether there is one; at first there is none, so the built-ins are
    // expected.
    g_sAppPath = wxString::FromUTF8(m_sDir);
    OpenSettings("[Keyboard]\nEntries=0\n");
    COptions o;
    LoadKeyboardSettingsFromConfig(o);
    EXPECT_TRUE(tSameShortcuts(o, tDefaults()));

    qtest::WriteFile(m_sDir + "/Cfg_KeyboardShortcuts.wqkeys", tKeysHeader(1) + tKeysRecord(70, u"f", 0));
    // The list still holds the built-ins at this point; one remaining shortcut shows that the
    // program file replaces them.
    LoadKeyboardSettingsFromConfig(o);
    ASSERT_EQ(o.m_aShortcuts.size(), 1u);
    EXPECT_EQ(o.m_aShortcuts[0].m_nKeyCode, 70);

    // A program file that is refused counts like one that is absent: the built-ins return and key
    // 70 from the previous load is gone.
    qtest::WriteFile(m_sDir + "/Cfg_KeyboardShortcuts.wqkeys", tKeysHeader(1, 0x12345678));
    LoadKeyboardSettingsFromConfig(o);
    EXPECT_TRUE(tSameShortcuts(o, tDefaults()));
    g_sAppPath = sOldAppPath;
}

// ---- Interface fonts

class UIFonts : public tcSettingsFileTest
{
protected:
    // The list of installed faces is global and filled once, whereas each test gets its own
    // options with the built-in items.
    void SetUp() override
    {
        tcSettingsFileTest::SetUp();
        if (g_FontFaces.empty())
            vkFontInit();
        AddDefaultUIItems(m_Options);
    }
    // The first installed face, or an empty text when there is none, which the caller has to
    // check.
    std::wstring InstalledFace() { return g_FontFaces.empty() ? std::wstring() : g_FontFaces[0].ToStdWstring(); }
    COptions m_Options;
};

TEST_F(UIFonts, BuiltInItemsAndTheirGUIDs)
{
    ASSERT_EQ(m_Options.m_aUIConfig.size(), 3u);
    EXPECT_EQ(tGUIDToString(m_Options.m_aUIConfig[0].m_GUID), L"566E1738D8800B4CB26C15DDD51FFE7A");
    EXPECT_EQ(tGUIDToString(m_Options.m_aUIConfig[1].m_GUID), L"58925E82F0FFA24387C01A01B61D1181");
    EXPECT_EQ(tGUIDToString(m_Options.m_aUIConfig[2].m_GUID), L"C47C41ADC03D39499B0A2F59508A4F72");
    EXPECT_EQ(m_Options.m_aUIConfig[0].m_sFont, L"Arial");
    EXPECT_EQ(m_Options.m_aUIConfig[0].m_fSize, 14.0f);
    // Size 0 means that the item has no size of its own; GetUIConfig then takes the default
    // item's.
    EXPECT_EQ(m_Options.m_aUIConfig[2].m_fSize, 0.0f);
    EXPECT_TRUE(m_Options.m_aUIConfig[0].m_sCategory.empty());
}

TEST_F(UIFonts, GetUIConfigFillsInTheDefaults)
{
    _tGUID unknown;
    tStringToGUID(unknown, L"00112233445566778899AABBCCDDEEFF");
    // The table asks for the three built-in items and for a GUID that no item has. Nothing has
    // been changed yet, so each answer is the default item's Arial at 14.
    struct
    {
        const char* sName;
        const _tGUID& guid;
        const wchar_t* sFont;
        float fSize;
        bool bNamed;
    } aCases[] = {
        {"default item", g_guidUIItemDefault, L"Arial", 14, true},
        {"entry list without font or size", g_guidUIItemEntryList, L"Arial", 14, true},
        {"tree", g_guidUIItemTree, L"Arial", 14, true},
        {"unknown GUID: the default item", unknown, L"Arial", 14, true},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        tsUIConfig r = GetUIConfig(m_Options, c.guid);
        EXPECT_EQ(r.m_sFont, c.sFont);
        EXPECT_EQ(r.m_fSize, c.fSize);
        EXPECT_EQ(!r.m_sName.empty(), c.bNamed);
    }
    // The answer for an unknown GUID carries the default item's GUID, not the one asked for.
    EXPECT_TRUE(tCmpGUID(GetUIConfig(m_Options, unknown).m_GUID, g_guidUIItemDefault));

    // The default item's own face and size pass to items without their own.
    SetUIItem(m_Options, g_guidUIItemDefault, L"Some Face", 11);
    // The tree gets its own face and size, and these must win over the changed default.
    SetUIItem(m_Options, g_guidUIItemTree, L"Tree Face", 9);
    EXPECT_EQ(GetUIConfig(m_Options, g_guidUIItemEntryList).m_sFont, L"Some Face");
    EXPECT_EQ(GetUIConfig(m_Options, g_guidUIItemEntryList).m_fSize, 11.0f);
    EXPECT_EQ(GetUIConfig(m_Options, g_guidUIItemTree).m_sFont, L"Tree Face");
    EXPECT_EQ(GetUIConfig(m_Options, g_guidUIItemTree).m_fSize, 9.0f);
    EXPECT_EQ(GetUIConfig(m_Options, unknown).m_sFont, L"Some Face");
    EXPECT_EQ(GetUIConfig(m_Options, unknown).m_fSize, 11.0f);
    // An empty default face still gives Arial, a size below 1 gives 14.
    SetUIItem(m_Options, g_guidUIItemDefault, L"", 0.5f);
    EXPECT_EQ(GetUIConfig(m_Options, g_guidUIItemEntryList).m_sFont, L"Arial");
    EXPECT_EQ(GetUIConfig(m_Options, g_guidUIItemEntryList).m_fSize, 14.0f);
}

TEST_F(UIFonts, StoredFontEntriesAsTable)
{
    // Loading drops faces that are not installed, so the entries need the name of one that this
    // machine really has.
    std::wstring sFace = InstalledFace();
    ASSERT_FALSE(sFace.empty()) << "no font installed";
    std::string sFace8 = wxString(sFace).ToStdString(wxConvUTF8);
    // Entry 1 belongs to the third built-in item and entry 2 to the second. Entry 3 has a
    // well-formed but unknown ID and adds an item, giving 3 + 1 = 4. Entry 0 is one character
    // short and entry 4 starts with letters that are not hexadecimal.
    OpenSettings("[UserInterface/Fonts]\nEntries=5\n"
                 "Entry0ID=58925E82F0FFA24387C01A01B61D118\nEntry0Font=" + sFace8 + "\nEntry0Size=30\n"
                 "Entry1ID=C47C41ADC03D39499B0A2F59508A4F72\nEntry1Font=" + sFace8 + "\nEntry1Size=abc\n"
                 "Entry2ID=58925E82F0FFA24387C01A01B61D1181\nEntry2Font=No Such Face 4711\nEntry2Size=12.5\n"
                 "Entry3ID=00112233445566778899AABBCCDDEEFF\nEntry3Font=\nEntry3Size=8\n"
                 "Entry4ID=ZZ112233445566778899AABBCCDDEEFF\nEntry4Font=x\nEntry4Size=8\n");
    LoadFontSettings(m_Options);
    ASSERT_EQ(m_Options.m_aUIConfig.size(), 4u) << "one item for the unknown GUID";
    // A 31-character ID and a malformed one are ignored.
    EXPECT_EQ(m_Options.m_aUIConfig[1].m_fSize, 12.5f);
    EXPECT_TRUE(m_Options.m_aUIConfig[1].m_sFont.empty()) << "a face that is not installed is dropped";
    EXPECT_EQ(m_Options.m_aUIConfig[2].m_sFont, sFace);
    EXPECT_EQ(GetUIConfig(m_Options, g_guidUIItemEntryList).m_fSize, 14.0f) << "size abc reads as 0";
    // An item known only from the settings file gets question marks as its name and category.
    EXPECT_EQ(m_Options.m_aUIConfig[3].m_sName, L"?");
    EXPECT_EQ(m_Options.m_aUIConfig[3].m_sCategory, L"?");

    // Entries are written in the order of the list, not in the order they were read: the item from
    // entry 2 is saved as entry 1. Sizes are written with six decimals.
    SaveFontSettings(m_Options);
    EXPECT_EQ(Entry(L"/UserInterface/Fonts", L"Entries"), "4");
    EXPECT_EQ(Entry(L"/UserInterface/Fonts", L"Entry1Size"), "12.500000");
    EXPECT_EQ(Entry(L"/UserInterface/Fonts", L"Entry3ID"), "00112233445566778899AABBCCDDEEFF");
}
