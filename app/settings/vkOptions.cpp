/*
 * Loads, keeps and saves the program's preferences by two routes over one settings object,
 * g_pConfig. A setting declared in tcOptions takes its stored text in OnPropertyAdded; later
 * changes pass through OnPropertyValueChanged, which writes them back or hands secrets to their
 * own store, then calls the handlers. The plain record g_Options is instead filled in one go by
 * LoadOptions and written in one go by SaveOptions. Both routes share the current group of
 * g_pConfig, so SetPath must come before reads or writes by bare key name.
 */
#include "settings/vkOptions.h"

#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "settings/vkAppProperties.h"
#include "settings/vkConfig.h"
#include "settings/vkSecretSettings.h"

#include <wx/fileconf.h>

#include <algorithm>
#include <cwchar>
#include <set>

COptions g_Options;

namespace
{
// The stored text of a key in the current group, as written.
bool tReadEntryText(const std::wstring& sKey, wxString& s) { return g_pConfig->Read(sKey, &s); }

// The toolkit's reading of a long: surrounding blanks allowed, nothing else.
bool tEntryTextToLong(wxString s, long& n)
{
    s.Trim(true).Trim(false);
    return s.ToLong(&n);
}

bool tEntryTextToDouble(wxString s, double& f)
{
    // The form with a decimal point is tried first, whatever the locale; only then the locale's
    // own form, so 0,5 is also read where the comma is the decimal sign.
    s.Trim(true).Trim(false);
    return s.ToCDouble(&f) || s.ToDouble(&f);
}

// A yes/no entry as people and the toolkit write it: 1/0 (any number, 0
// false), on/off, true/false or yes/no in any case; false when it is none.
bool tEntryTextToBool(wxString s, bool& b)
{
    // s is a copy, so the caller still has the untrimmed text for its warning. On failure b is
    // left alone, which tReadBool relies on to keep the old value. For example " Off " gives
    // false, "2" gives true and "maybe" is refused.
    s.Trim(true).Trim(false);
    const wxString sLower = s.Lower();
    long n = 0;
    if (sLower == L"on" || sLower == L"true" || sLower == L"yes")
        b = true;
    else if (sLower == L"off" || sLower == L"false" || sLower == L"no")
        b = false;
    else if (s.ToLong(&n))
        b = n != 0;
    else
        return false;
    return true;
}

// Says once per key that its yes/no value is not understood; the entry is
// left in the file as written.
void tSayUnreadBool(const wxString& sKey, const wxString& sStored, bool bUsed)
{
    static std::set<std::wstring> s_setSaid;
    // The full path is the key of the set, so equal names in two groups each get their own
    // warning. It is taken from the current group, which must still be the one the entry was read
    // from.
    const wxString sFull = g_pConfig->GetPath() + L"/" + sKey;
    if (!s_setSaid.insert(sFull.ToStdWstring()).second)
        return;
    vkLogVisibleWarning(L"Settings: %s=%s is not a yes/no value (1/0, on/off, true/false, yes/no); %s is used and the "
                 L"entry is left as written",
                 sFull.wc_str(), sStored.wc_str(), bUsed ? L"yes" : L"no");
}

// Reads a yes/no entry, keeping bValue when the entry is absent or not
// understood. The toolkit's own reader takes only numbers and warns
// through a dialog about any but 0 and 1.
void tReadBool(const wchar_t* sKey, bool& bValue)
{
    wxString s;
    if (tReadEntryText(sKey, s) && !tEntryTextToBool(s, bValue))
        tSayUnreadBool(sKey, s, bValue);
}

bool tReadBoolDefault(const wchar_t* sKey, bool bDefault)
{
    // bDefault is the function's own copy and doubles as the result: it changes only when the
    // entry is present and understood.
    tReadBool(sKey, bDefault);
    return bDefault;
}

// FNV-1a over the path, a separator and the name.
uint64_t tKeyHash(const std::wstring& sPath, const std::wstring& sName)
{
    uint64_t h = 14695981039346656037ull;
    for (wchar_t c : sPath)
        h = (h ^ static_cast<uint32_t>(c)) * 1099511628211ull;
    // The separator keeps the border between path and name in the hash: without it "/A" with "BC"
    // and "/AB" with "C" would feed in the same characters.
    h = (h ^ 0x1F) * 1099511628211ull;
    for (wchar_t c : sName)
        h = (h ^ static_cast<uint32_t>(c)) * 1099511628211ull;
    return h;
}

bool tIsSecret(const tcProperty& p)
{
    // Either test is enough: a setting can be marked by its metatype or be known by path and name.
    return p.m_Var.m_eMetatype == tMETATYPE_PASSWORD || tIsSecretSettingKey(p.m_Var.m_sPath, p.m_Var.m_sName);
}
}  // namespace

tcOptions* tGetOptions()
{
    // Built on the first call, so code that runs early does not depend on the order in which
    // globals are constructed.
    static tcOptions s_Options;
    return &s_Options;
}

tcOptions::~tcOptions() { m_aChangeHandlers.clear(); }

int tcOptions::FindIndexFast(const std::wstring& sPath, const std::wstring& sName) const
{
    // Equal sizes are the sign that the map covers each record. After a hash collision the map
    // stays smaller, and the look-up goes straight to the search below.
    if (m_mapIndex.size() == m_aProperties.size())
    {
        auto it = m_mapIndex.find(tKeyHash(sPath, sName));
        if (it != m_mapIndex.end() && it->second < m_aProperties.size())
        {
            const tcVar& var = m_aProperties[it->second].m_Var;
            if (var.m_sName == sName && var.m_sPath == sPath)
                return static_cast<int>(it->second);
        }
    }
    return FindPropertyIndex(sPath, sName);
}

bool tcOptions::GetBool(const std::wstring& sPath, const std::wstring& sName, bool bDefault) const
{
    int n = FindIndexFast(sPath, sName);
    if (n < 0)
        return bDefault;
    // bDefault serves twice: it answers for an undeclared setting above and is handed to the text
    // reader here.
    return tPropertyTextIsTrue(m_aProperties[n].m_sValue, bDefault);
}

unsigned tcOptions::GetNumProperties() const { return static_cast<unsigned>(m_aProperties.size()); }

tcOptions::tpChangeHandler tcOptions::SubscribeChangeHandler(tfChangeHandler fHandler)
{
    // Function objects cannot be compared with each other, so the shared pointer serves as the
    // identity by which UnsubscribeChangeHandler finds the entry.
    auto p = std::make_shared<tfChangeHandler>(std::move(fHandler));
    m_aChangeHandlers.push_back(p);
    return p;
}

void tcOptions::UnsubscribeChangeHandler(const tpChangeHandler& pHandler)
{
    auto it = std::find(m_aChangeHandlers.begin(), m_aChangeHandlers.end(), pHandler);
    if (it != m_aChangeHandlers.end())
        m_aChangeHandlers.erase(it);
}

void tcOptions::LoadSecret(unsigned nIndex)
{
    const tcProperty& p = m_aProperties[nIndex];
    std::wstring sSecret;
    // The flag stops OnPropertyValueChanged from writing the secret straight back to the store and
    // from calling handlers. If the read fails, the declared value stays and nothing is stored.
    m_bLoading = true;
    if (tReadSecretSetting(p.m_Var.m_sPath, p.m_Var.m_sName, sSecret))
        SetPropertyValue(nIndex, sSecret);
    m_bLoading = false;
}

void tcOptions::OnPropertyAdded(unsigned nIndex)
{
    tcProperties::OnPropertyAdded(nIndex);
    // One record more than the map holds means a plain single insertion, which can be patched
    // without hashing the whole set again.
    if (m_mapIndex.size() + 1 == m_aProperties.size())
    {
        // Inserting moved the records from nIndex upwards by one place. With nIndex 2, an entry
        // for 2 becomes 3 and one for 1 stays. This must come before the new entry is added, or
        // that entry would be shifted too.
        for (auto& entry : m_mapIndex)
            if (entry.second >= nIndex)
                ++entry.second;
        const tcVar& var = m_aProperties[nIndex].m_Var;
        // emplace keeps the older entry when the hash is already there. The sizes then differ, so
        // FindIndexFast searches instead and the next insertion rebuilds the map.
        m_mapIndex.emplace(tKeyHash(var.m_sPath, var.m_sName), nIndex);
    }
    else
    {
        // The set was cleared or the hashes collided: index every record again.
        m_mapIndex.clear();
        for (unsigned i = 0; i < m_aProperties.size(); ++i)
            m_mapIndex.emplace(tKeyHash(m_aProperties[i].m_Var.m_sPath, m_aProperties[i].m_Var.m_sName), i);
    }
    if (tIsSecret(m_aProperties[nIndex]))
    {
        // The store may answer even without a settings file.
        LoadSecret(nIndex);
        return;
    }
    if (!g_pConfig)
        return;
    const tcVar& var = m_aProperties[nIndex].m_Var;
    // tReadEntryText looks in the current group, so the group must be set before the read.
    g_pConfig->SetPath(var.m_sPath);
    m_bLoading = true;
    wxString sStored;
    bool bFound = tReadEntryText(var.m_sName, sStored);
    std::wstring sValue;
    if (bFound)
    {
        long n = 0;
        double f = 0;
        wchar_t s[512];
        switch (var.m_eType)
        {
        case tTYPE_BOOL:
        {
            bool b = false;
            // Text that is not understood clears bFound, which leads to the branch that leaves the
            // declared value in place. A readable one is normalised, so "on" and "1" both become
            // "true" in memory.
            bFound = tEntryTextToBool(sStored, b);
            sValue = b ? L"true" : L"false";
            if (!bFound)
                tSayUnreadBool(var.m_sName, sStored,
                               tPropertyTextIsTrue(m_aProperties[nIndex].m_sValue, false));
            // Read or not, the file keeps the text it holds.
            m_bKeepStoredText = true;
            break;
        }
        case tTYPE_INTEGER:
            bFound = tEntryTextToLong(sStored, n);
            // When the conversion failed, the text made here is not used, because bFound is then
            // false.
            std::swprintf(s, 512, L"%d", static_cast<int>(n));
            sValue = s;
            break;
        case tTYPE_DOUBLE:
            bFound = tEntryTextToDouble(sStored, f);
            // Six decimals are produced, so 0.5 becomes 0.500000 where the decimal sign is a
            // point.
            std::swprintf(s, 512, L"%f", f);
            sValue = s;
            break;
        default: sValue = sStored.ToStdWstring(); break;
        }
    }
    // Without a usable entry the declared value stands, and the direct call writes it to the file.
    // An unreadable yes/no entry also comes this way, but m_bKeepStoredText holds back the write.
    if (bFound)
        SetPropertyValue(nIndex, sValue);
    else
        OnPropertyValueChanged(nIndex);
    m_bLoading = false;
    m_bKeepStoredText = false;
}

void tcOptions::OnPropertyValueChanged(unsigned nIndex)
{
    tcProperties::OnPropertyValueChanged(nIndex);
    if (nIndex >= m_aProperties.size())
        return;
    const tcProperty& p = m_aProperties[nIndex];
    if (tIsSecret(p))
    {
        // Secrets never reach the settings file; while a declaration takes
        // its value the store already holds it.
        if (!m_bLoading)
            tWriteSecretSetting(p.m_Var.m_sPath, p.m_Var.m_sName, p.m_sValue);
    }
    else if (g_pConfig && !m_bKeepStoredText)
    {
        // The current group is shared by all users of g_pConfig, so it is set again for each write
        // and not put back afterwards.
        g_pConfig->SetPath(p.m_Var.m_sPath);
        const wchar_t* sValue = p.m_sValue.c_str();
        // The value is held as text but written by its type, so a yes/no setting reaches the file
        // as 1 or 0, not as "true" or "false".
        switch (p.m_Var.m_eType)
        {
        case tTYPE_BOOL: g_pConfig->Write(p.m_Var.m_sName, tStrIsTrueHelper(sValue)); break;
        case tTYPE_INTEGER: g_pConfig->Write(p.m_Var.m_sName, tStringToLong(sValue)); break;
        case tTYPE_DOUBLE: g_pConfig->Write(p.m_Var.m_sName, tStringToDouble(sValue)); break;
        default: g_pConfig->Write(p.m_Var.m_sName, wxString(p.m_sValue)); break;
        }
    }
    if (m_bLoading)
        return;
    // A copy: a handler may unsubscribe itself or another one.
    std::vector<tpChangeHandler> aHandlers = m_aChangeHandlers;
    // The record is copied too: a handler that declares another setting can move the elements of
    // m_aProperties, and p would then refer to the wrong place.
    tcProperty changed = p;
    for (const tpChangeHandler& pHandler : aHandlers)
        if (pHandler && *pHandler)
            (*pHandler)(changed, changed.m_sValue.c_str());
}

void LoadOptions()
{
    if (!g_pConfig)
        return;
    COptions& o = g_Options;
    wxString s;

    g_pConfig->SetPath(L"/Projects");
    // An absent folder entry reads as empty and is replaced by the default folder, which
    // SaveOptions later writes out as an ordinary path.
    o.m_sProjectFolder = g_pConfig->Read(L"ProjectFolder", wxString()).ToStdWstring();
    if (o.m_sProjectFolder.empty())
        o.m_sProjectFolder = GetDefaultAppDocumentsFolder();

    g_pConfig->SetPath(L"/Backups");
    o.m_sBackupFolder = g_pConfig->Read(L"BackupFolder", wxString()).ToStdWstring();
    if (o.m_sBackupFolder.empty())
    {
        o.m_sBackupFolder = GetDefaultAppDocumentsFolder();
        tStrPathAppendW(o.m_sBackupFolder, L"Backups");
    }
    tReadBool(L"DoAutomaticBackups", o.m_bDoAutomaticBackups);
    long nInterval = 3600;
    if (tReadEntryText(L"AutomaticBackupInterval", s) && !tEntryTextToLong(s, nInterval))
        nInterval = 3600;
    // A value out of range falls back to one hour and is not moved to the nearest limit: 30
    // becomes 3600, not 60, and so does 100000.
    if (nInterval < 60 || nInterval > 86400)
        nInterval = 3600;
    o.m_nAutomaticBackupInterval = static_cast<int32_t>(nInterval);

    g_pConfig->SetPath(L"/UserInterface");
    tReadBool(L"UseColoursInAttributesWindow", o.m_bUseColoursInAttributesWindow);
    tReadBool(L"WideToolsWindow", o.m_bWideToolsWindow);
    tReadBool(L"TreeViewDragAndDrop", o.m_bTreeViewDragAndDrop);
    o.m_bPreviewSelectedSubtree = false;
    // For these flags the default in the call wins over the record's initial value. ClickToSelect,
    // for instance, starts false in COptions but becomes true here when the file has no entry.
    o.m_bPreviewSelectedOnly = tReadBoolDefault(L"PreviewSelectedOnly", false);
    o.m_bUnderlineLinks = tReadBoolDefault(L"UnderlineLinks", true);
    o.m_bPreviewAllStyleSets = tReadBoolDefault(L"PreviewAllStyleSets", true);
    o.m_bHighlightSelected = tReadBoolDefault(L"HighlightSelected", true);
    o.m_bClickToSelect = tReadBoolDefault(L"ClickToSelect", true);
    o.m_bViewFanouts = o.m_bShowAll = o.m_bShowTagged = false;
    o.m_bHighlightUndefinedTEs = o.m_bHighlightUndefinedEx = o.m_bHighlightDuplicates = false;
    // These two are only starting values; GetSomeSettingsFromOptions copies the real ones from the
    // option set.
    o.m_bShowWordCount = true;
    o.m_bAutoCheckout = false;

    g_pConfig->SetPath(L"/ReplaceAsYouType");
    tReadBool(L"EnableRAYT", o.m_bEnableRAYT);

    LoadKeyboardSettingsFromConfig(o);

    vkLog(L"Default UI font: %s", L"Arial");
    ClearUIItems(o);
    AddDefaultUIItems(o);
    LoadFontSettings(o);

    LoadAllRAYTFiles(o);
}

// Call this only after LoadOptions has filled the record, or initial values such as empty folders
// replace the stored ones. The flush at the end also takes along entries the option set wrote
// through the same g_pConfig.
void SaveOptions()
{
    if (!g_pConfig)
        return;
    const COptions& o = g_Options;
    g_pConfig->SetPath(L"/Projects");
    g_pConfig->Write(L"ProjectFolder", wxString(o.m_sProjectFolder));
    g_pConfig->SetPath(L"/Backups");
    g_pConfig->Write(L"BackupFolder", wxString(o.m_sBackupFolder));
    g_pConfig->Write(L"DoAutomaticBackups", o.m_bDoAutomaticBackups);
    g_pConfig->Write(L"AutomaticBackupInterval", static_cast<long>(o.m_nAutomaticBackupInterval));
    g_pConfig->SetPath(L"/UserInterface");
    g_pConfig->Write(L"UseColoursInAttributesWindow", o.m_bUseColoursInAttributesWindow);
    g_pConfig->Write(L"WideToolsWindow", o.m_bWideToolsWindow);
    g_pConfig->Write(L"TreeViewDragAndDrop", o.m_bTreeViewDragAndDrop);
    g_pConfig->Write(L"PreviewSelectedOnly", o.m_bPreviewSelectedOnly);
    g_pConfig->Write(L"PreviewSelectedSubtree", o.m_bPreviewSelectedSubtree);
    g_pConfig->Write(L"UnderlineLinks", o.m_bUnderlineLinks);
    g_pConfig->Write(L"PreviewAllStyleSets", o.m_bPreviewAllStyleSets);
    g_pConfig->Write(L"HighlightSelected", o.m_bHighlightSelected);
    g_pConfig->Write(L"ClickToSelect", o.m_bClickToSelect);
    g_pConfig->SetPath(L"/ReplaceAsYouType");
    g_pConfig->Write(L"EnableRAYT", o.m_bEnableRAYT);
    SaveKeyboardSettingsToConfig(o);
    SaveFontSettings(o);
    // One write of the file for all three groups.
    g_pConfig->Flush();
}

void GetSomeSettingsFromOptions(COptions& options) { GetSomeSettingsFromOptions(options, *tGetOptions()); }

void GetSomeSettingsFromOptions(COptions& options, const tcProperties& set)
{
    // The last argument applies while the setting is not yet declared in the given set, so call
    // this after the declarations to get stored values.
    options.m_bShowWordCount = set.GetBool(L"/UserInterface", L"ShowWordCount", true);
    options.m_bAutoCheckout = set.GetBool(L"/UserInterface", L"AutoCheckout", false);
}
