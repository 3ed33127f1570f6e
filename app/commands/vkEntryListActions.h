// The action driver that runs an entry-list action over a list of entries,
// and the actions whose per-entry work is short: save a tag set, tag, untag,
// create and clear snapshots, tag entries that differ from their snapshot,
// re-parse XML and regular-expression replace on XML. Main thread only.
#pragma once

#include "scripting/vkActionEntries.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class tiSectionFace;
class tcIO;
class tcProgress;

// The text with every CR LF and lone CR made one LF.
std::wstring tNormaliseLineBreaks(const std::wstring& s);

// Whether tDoStuff_Generic holds the document-load events (node inserted,
// removed and post-remove among them) suppressed for the entry being worked
// on now, as it does for every entry but the shown one. Counting them again
// inside changes nothing a listener sees.
bool tEntryEventsQuiet();

// Runs the action over the entries under a cancellable progress dialog:
// Begin, per non-null entry DoStuffPreEntry, DoStuffToEntry for each pass
// the entry can be loaded for and DoStuffPostEntry, then Finish (always).
// Freshly loaded entries are counted against the current IO's memory limit,
// whose Save runs at every limit-th one and once at the end. Change stamps
// are off for the run. pCurrent keeps its events live, and so do the
// progress messages; the other entries get the document-load events and
// the removal event suppressed. The action stays the
// caller's. pProgress replaces the dialog (null: the dialog).
void tDoStuff_Generic(tcDocument* pDoc, std::vector<tcEntry*>& apEntries, tcActionEntries* pAction,
                      tcEntry* pCurrent, tcProgress* pProgress = nullptr);

// tcActionEntriesSaveTagset writes the node ID of every entry, one a line,
// to a UTF-8 file the user picks.
class tcActionEntriesSaveTagset : public tcActionEntries
{
public:
    ~tcActionEntriesSaveTagset() override;
    bool InitialConfigure(tcDocument* pDoc, tcProperties* pProperties) override;
    bool Begin(tcDocument* pDoc) override;
    void DoStuffToEntry(tcDocument* pDoc, tcEntry* pEntry, int nPass) override;
    void Finish(tcDocument* pDoc) override;

    std::wstring m_sPath;
    FILE* m_pFile = nullptr;
};

// The base of the actions that work on one section window's tags and
// snapshots; the window is not owned.
class tcActionEntriesSection : public tcActionEntries
{
public:
    explicit tcActionEntriesSection(tiSectionFace* pSection) : m_pSection(pSection) {}
    tiSectionFace* m_pSection;
};

class tcActionEntriesTag : public tcActionEntriesSection
{
public:
    using tcActionEntriesSection::tcActionEntriesSection;
    void DoStuffToEntry(tcDocument* pDoc, tcEntry* pEntry, int nPass) override;
};

class tcActionEntriesUntag : public tcActionEntriesSection
{
public:
    using tcActionEntriesSection::tcActionEntriesSection;
    void DoStuffToEntry(tcDocument* pDoc, tcEntry* pEntry, int nPass) override;
};

class tcActionEntriesCreateSnapshot : public tcActionEntriesSection
{
public:
    using tcActionEntriesSection::tcActionEntriesSection;
    void DoStuffToEntry(tcDocument* pDoc, tcEntry* pEntry, int nPass) override;
};

class tcActionEntriesClearSnapshot : public tcActionEntriesSection
{
public:
    using tcActionEntriesSection::tcActionEntriesSection;
    void DoStuffToEntry(tcDocument* pDoc, tcEntry* pEntry, int nPass) override;
};

// Tags the entries whose plain text differs from that of their snapshot.
class tcEntryListActionTagHaveDifferencesTxt : public tcActionEntriesSection
{
public:
    using tcActionEntriesSection::tcActionEntriesSection;
    void DoStuffToEntry(tcDocument* pDoc, tcEntry* pEntry, int nPass) override;
};

// Rebuilds every entry's children from their own XML (with node IDs).
class tcActionEntriesReparseXML : public tcActionEntries
{
public:
    bool InitialConfigure(tcDocument* pDoc, tcProperties* pProperties) override;
    void DoStuffToEntry(tcDocument* pDoc, tcEntry* pEntry, int nPass) override;
};

// Replaces a regular expression (ignoring case) in each entry's children
// XML (without node IDs) and parses the result back.
class tcActionEntriesXMLRegexReplace : public tcActionEntries
{
public:
    bool InitialConfigure(tcDocument* pDoc, tcProperties* pProperties) override;
    void DoStuffToEntry(tcDocument* pDoc, tcEntry* pEntry, int nPass) override;

    std::wstring m_sPattern;
    std::wstring m_sReplacement;
};

// tcActionEntriesBatch runs its member actions, in order, on each entry;
// it owns them. Begin, DoStuffPreEntry and DoStuffPostEntry are not
// forwarded: whoever fills the list prepares the members.
class tcActionEntriesBatch : public tcActionEntries
{
public:
    std::wstring GetName() const override;
    void DoStuffToEntry(tcDocument* pDoc, tcEntry* pEntry, int nPass) override;
    void Finish(tcDocument* pDoc) override;

    std::vector<std::unique_ptr<tcActionEntries>> m_apActions;
};

// The section interface's action of that name ("Tag", "Untag",
// "SaveTagset", "CreateSnapshotNow", "ClearSnapshot",
// "TagHaveDifferencesTxt", "ReparseXML", "XMLRegexReplace",
// "ExportSnapshots", "ExportSnapshotsHTML", "ExportInstaSnapshots",
// "ExportInstaSnapshotsTxt"); null for any other name.
std::unique_ptr<tcActionEntries> tMakeSectionEntryAction(const std::wstring& sName, tiSectionFace* pSection);
