// What the compare dialog needs of the main window: the section window that
// shows a node's section, and the few section operations the merge actions
// and handlers call. The real frame serves it; the dialog never reaches
// into section windows any other way.
#pragma once

class tcEntry;
class tcNode;
class wxWindow;

// One section window as the compare dialog uses it.
class tcCompareSection
{
public:
    virtual ~tcCompareSection() = default;
    // Deletes the entry without asking; the section checks the privileges.
    virtual void EntryDelete(tcEntry* pEntry) = 0;
    // Shows a newly inserted entry in the list and selects it.
    virtual void OnInsertNewLemma(tcEntry* pEntry) = 0;
    virtual void MarkEntryChanged(tcEntry* pEntry) = 0;
    virtual void SetSelectedEntry(unsigned nEntryID) = 0;
    virtual void Tag(tcNode* pNode) = 0;
    // Preview and entry list are redrawn on the section's next idle.
    virtual void RefreshAfterTagging() = 0;
};

class tcCompareHost
{
public:
    virtual ~tcCompareHost() = default;
    // The section window showing the node's section after leaving the
    // expanded view; null when none shows it.
    virtual tcCompareSection* SectionWindowFor(tcNode* pNode) = 0;
    // The dialog closes: the host forgets its pointer.
    virtual void CompareDialogClosed(wxWindow* pDialog) = 0;
};

// The host served by the program's main frame (none without a frame).
tcCompareHost* tFrameCompareHost();
