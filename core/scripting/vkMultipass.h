// The multipass conversion of entries: a chain of passes kept in a script
// folder (regular-expression files, XSLT stylesheets run by xsltproc, Lua
// post-process scripts), each pass parsing its result into a new
// "ConvertedEntry" child of the entry, and final Lua scripts per entry.
//
// Script folder layout (names case-sensitive):
//   Pass001 ... Pass999/            one folder per pass, gaps skipped
//     *.xslt                        stylesheets, applied in order
//     PreprocessRegEx*.txt          "pattern<TAB>replacement" lines
//     PostProcess*.lua              scripts whose "main" runs on the result
//   the same three kinds at the top  the only pass when no PassNNN exists
//   Final/*.lua                     run once per entry after all passes
//   Settings.txt                    KeepOriginal=..., KeepAllPasses=...
#pragma once

#include "scripting/vkActionEntries.h"

#include <string>
#include <vector>

class tcElement;
class tcNode;

// tsScriptPass is the script files of one pass, full paths in the order
// the folder search gives them.
struct tsScriptPass
{
    std::vector<std::wstring> asStylesheets;
    // Only in the final record: Final/*.lua.
    std::vector<std::wstring> asFinalScripts;
    std::vector<std::wstring> asPostProcessScripts;
    std::vector<std::wstring> asRegExFiles;
};

// tcScriptProcess is a loaded script folder and the two switches of a run.
class tcScriptProcess
{
public:
    tcScriptProcess() = default;

    // Finds the "ConvertedEntry" element of the document and reads the
    // folder layout; the process is initialised only when the element
    // exists. Meant to be called once.
    void InitProcess(tcDocument* pDoc, const std::wstring& sFolder);
    // Applies the switches a Settings.txt file sets; a missing file changes
    // nothing. Every line counts, also a last one without a line end.
    void ApplySettingsFile(const std::wstring& sPath);
    // The replacements of one regular-expression file applied to sText in
    // line order; comment lines ("#"), empty lines and lines without a tab
    // change nothing.
    static void ApplyRegExFile(const std::wstring& sPath, std::wstring& sText);
    // The value rule of Settings.txt: "1", "T", "Y", "t", "y", and "on",
    // "yes", "true" in any case are true, anything else false.
    static bool SettingIsTrue(const std::wstring& sValue);

    tcElement* m_pConvertedEntry = nullptr;
    bool m_bInitialised = false;
    // Keep the entry's previous content after the passes (KeepOriginal).
    bool m_bKeepOriginal = true;
    // Keep the converted node of every pass, not only the last (KeepAllPasses).
    bool m_bKeepAllPasses = true;
    std::vector<tsScriptPass> m_aPasses;
    tsScriptPass m_Final;
};

// tcActionEntriesXSLTConv rewrites each entry through the passes of a
// script folder chosen by the user (setting "/Custom/XSLT" "ScriptFolder").
// The runner calls DoStuffToEntry once per pass.
class tcActionEntriesXSLTConv : public tcActionEntries
{
public:
    tcActionEntriesXSLTConv() = default;
    ~tcActionEntriesXSLTConv() override = default;

    std::wstring GetName() const override;
    // Needs xsltproc and a "ConvertedEntry" element; asks for the script
    // folder (a cancelled choice keeps the stored one) and, with a user,
    // for confirmation of the settings. pProperties may be null (nothing is
    // stored then).
    bool InitialConfigure(tcDocument* pDoc, tcProperties* pProperties) override;
    // Asks the document once whether the entry may be changed (a refused
    // entry is left alone by every later step), then removes the converted
    // nodes of an earlier run.
    void DoStuffPreEntry(tcDocument* pDoc, tcEntry* pEntry) override;
    void DoStuffToEntry(tcDocument* pDoc, tcEntry* pEntry, int nPass) override;
    // Keeps the last pass's node only (KeepAllPasses off), replaces the
    // previous content by the converted one (KeepOriginal off; only when
    // every pass ran clean and the result is not empty, else the content is
    // kept with a warning), runs the final scripts, sets the metadata label
    // and marks the entry changed.
    void DoStuffPostEntry(tcDocument* pDoc, tcEntry* pEntry) override;
    // The number of passes.
    unsigned GetNumPasses() const override;

    tcScriptProcess m_Process;
    // Optional label stored in the entry's "_ConvertedEntryMetadata".
    std::wstring m_sMetadataLabel;
    // The converted nodes made for the current entry, in creation order.
    std::vector<tcNode*> m_apCreated;

private:
    // The current entry may not be changed: every step leaves it alone.
    bool m_bSkipEntry = false;
    // A pass of the current entry had an XSLT, parse or Lua error, or did
    // not run.
    bool m_bEntryFailed = false;
};
