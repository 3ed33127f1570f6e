// The program's preferences: the option set (settings declared by the code
// that reads them, kept in step with the settings file) and the direct
// options record that start-up loads and shut-down saves.
#pragma once

#include "foundation/vkProperties.h"
#include "settings/vkRAYT.h"
#include "settings/vkShortcuts.h"

#include <functional>
#include <memory>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// tcOptions is the option set: every declared setting takes its stored value
// from the settings file and writes each later change back at once.
// Secret settings (password meta-type and the fixed secret keys) go to the
// credential store instead, never into the file.
class tcOptions : public tcProperties
{
public:
    // A change handler gets the changed setting and its new value text.
    using tfChangeHandler = std::function<void(const tcProperty&, const wchar_t*)>;
    using tpChangeHandler = std::shared_ptr<tfChangeHandler>;

    tcOptions() = default;
    ~tcOptions() override;
    tcOptions(const tcOptions&) = delete;
    tcOptions& operator=(const tcOptions&) = delete;

    unsigned GetNumProperties() const override;
    // As the base answers, without copying the value: the hot read of every
    // switch.
    bool GetBool(const std::wstring& sPath, const std::wstring& sName, bool bDefault) const override;
    // Writes the new value back (not flushed) and, unless a declaration is
    // taking its stored value, tells every change handler in order.
    void OnPropertyValueChanged(unsigned nIndex) override;
    // Takes the stored value of a newly declared setting, or stores its
    // default when the file has none it can convert.
    void OnPropertyAdded(unsigned nIndex) override;

    // Appends a handler; keep the handle to unsubscribe.
    tpChangeHandler SubscribeChangeHandler(tfChangeHandler fHandler);
    // Removes the entry with that handle; nothing for an unknown one.
    void UnsubscribeChangeHandler(const tpChangeHandler& pHandler);

    std::vector<tpChangeHandler> m_aChangeHandlers;
    // True while a newly declared setting takes its stored value.
    bool m_bLoading = false;
    // True while that value is the file's own text (read, or kept because
    // it could not be read): it is not written over.
    bool m_bKeepStoredText = false;

private:
    void LoadSecret(unsigned nIndex);
    // The record's index through m_mapIndex, else by binary search; -1 when
    // there is none.
    int FindIndexFast(const std::wstring& sPath, const std::wstring& sName) const;

    // Hash of path and name to the record's index: a look-up accelerator
    // kept in step with every insertion; each hit is checked against the
    // record, so a stale or colliding entry only costs the binary search.
    std::unordered_map<uint64_t, unsigned> m_mapIndex;
};

// The one option set of the program; never null.
tcOptions* tGetOptions();

// COptions is the direct options record: folders, backup timing, display
// flags, keyboard shortcuts, interface fonts and replace-as-you-type rules.
class COptions
{
public:
    std::wstring m_sProjectFolder;
    std::wstring m_sBackupFolder;
    // Seconds between automatic backups, 60..86400.
    int32_t m_nAutomaticBackupInterval = 3600;
    bool m_bDoAutomaticBackups = true;
    std::vector<tsKeyboardShortcut> m_aShortcuts;
    std::vector<tsUIConfig> m_aUIConfig;
    bool m_bEnableRAYT = true;
    std::vector<tsRAYTRule> m_aRAYT;
    bool m_bUseColoursInAttributesWindow = true;
    bool m_bWideToolsWindow = false;
    bool m_bTreeViewDragAndDrop = false;
    bool m_bPreviewSelectedOnly = false;
    bool m_bPreviewSelectedSubtree = false;
    bool m_bUnderlineLinks = true;
    bool m_bPreviewAllStyleSets = false;
    bool m_bHighlightSelected = false;
    bool m_bClickToSelect = false;
    // Menu toggles of the frame, never stored.
    bool m_bViewFanouts = false;
    bool m_bShowAll = false;
    bool m_bShowTagged = false;
    bool m_bHighlightUndefinedTEs = false;
    bool m_bHighlightUndefinedEx = false;
    bool m_bHighlightDuplicates = false;
    // Mirrors of two option-set settings (GetSomeSettingsFromOptions).
    bool m_bShowWordCount = true;
    bool m_bAutoCheckout = false;
};

extern COptions g_Options;

// Fills g_Options from the settings file, then loads the shortcuts, the
// interface fonts and the replace-as-you-type rules. Nothing without a
// settings file.
void LoadOptions();
// Writes g_Options back and flushes. Nothing without a settings file.
void SaveOptions();
// Copies /UserInterface ShowWordCount and AutoCheckout from the option set
// (the program's, unless another is given).
void GetSomeSettingsFromOptions(COptions& options);
void GetSomeSettingsFromOptions(COptions& options, const tcProperties& set);
