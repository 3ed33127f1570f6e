// Calls from the program's shared helpers into windows that other parts of
// the program build: the main frame, the section windows, their entry trees
// and previews; and into the stress-test system above them all. Each window
// family fills its members when it exists and empties them when it goes; a
// helper that finds a member empty acts as if there were no frame or window.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CHtmlProvider;
class tcEntry;
class tcLanguage;
class tcNode;
class wxKeyEvent;
class wxWindow;

// The stress-test system tells the program through these; until it fills
// them no stress test runs, and starting one logs that there is none. Set
// once at start-up, on the main thread.
struct tsStressTestHooks
{
    std::function<bool()> fRunning;
    std::function<void()> fStart;
    std::function<void()> fStop;
    std::function<bool()> fEnabled;
    std::function<int()> fRunCount;
    // Adds to the stress tests' pause counter (a tick does nothing while it
    // is above 0).
    std::function<void(int nDelta)> fPause;
    // The log-on of the stress-test configuration (user name, password).
    std::function<void(std::wstring& sUser, std::wstring& sPassword)> fLogon;
    // Queues a programmed action; false for an unknown action name.
    std::function<bool(unsigned int nAtMs, const std::wstring& sAction, const std::wstring& sArgument)> fAddAction;
};

// tsServiceHooks is the one table of those calls.
struct tsServiceHooks
{
    // The section window that shows the node (its section or one that
    // contains it); null when none does.
    std::function<wxWindow*(tcNode* pNode)> fnGetSectionWindowForNode;
    // In that section window: selects the new node in the entry tree and
    // tells the window that a node was added.
    std::function<void(wxWindow* pSectionWindow, tcNode* pNewNode)> fnShowAddedNode;
    // The first registered section window showing the section moves the
    // entry to its new place in its list; false when no window shows it.
    std::function<bool(tcLanguage* pSection, tcEntry* pEntry, std::vector<tcEntry*>& aChanged, bool bKeepPosition)>
        fnSectionLemmaSignHasChanged;
    // The HTML view of the selected section window; null without a frame,
    // a selected section window or an HTML view.
    std::function<CHtmlProvider*()> fnGetSelectedSectionHtmlView;
    // The selected section window adds the examples of the corpus program's
    // interchange XML; nothing without one.
    std::function<void(const std::wstring& sXML)> fnAddExampleFromXML;
    // The selected section window creates the entry or entries of the text
    // as its new-entry command does; nothing without one.
    std::function<void(const std::wstring& sText)> fnLinkedModeNewEntry;

    // The main frame's calls into the selected section window (the one
    // g_App.nSelectedSection names), filled by the first section window.
    // Whether there is a selected section window.
    std::function<bool()> fnHasSelectedSectionWindow;
    // Word count of the current entry of the selected section; -1 unknown.
    std::function<int()> fnSelectedSectionWordCount;
    // Passes the key to the selected section's Escape handling; false when
    // there is no selected section window.
    std::function<bool(wxKeyEvent& event)> fnSelectedSectionEscapeKey;
    // The current entry of the selected section; null when none.
    std::function<tcEntry*()> fnSelectedSectionCurrentEntry;
    // Clears the entry selection of the selected section.
    std::function<void()> fnClearSelectedSectionSelection;

    // The stress-test system.
    tsStressTestHooks StressTests;
};

// The table; every member is empty until its window family fills it.
tsServiceHooks& tServiceHooks();
