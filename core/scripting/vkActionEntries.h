// The contract of entry-list actions: an object that does one thing to each
// entry of a list. The caller lets the action ask for its settings
// (InitialConfigure; false cancels the run), then a runner calls Begin, per
// entry DoStuffPreEntry, DoStuffToEntry once per pass below GetNumPasses
// and DoStuffPostEntry, and finally Finish. Main thread only.
#pragma once

#include <string>

class tcDocument;
class tcEntry;
class tcProperties;

// tcActionEntries is the abstract base of every entry-list action. It has
// no data of its own; deleting an action through a base pointer releases
// the action's own members.
class tcActionEntries
{
public:
    virtual ~tcActionEntries();
    // The display name shown in the runner's progress message; empty here.
    virtual std::wstring GetName() const;
    // Asks the user for the action's settings before the run; false cancels
    // the run. True here.
    virtual bool InitialConfigure(tcDocument* pDoc, tcProperties* pProperties);
    // Once before the first entry; false skips every entry (Finish still
    // follows). True here.
    virtual bool Begin(tcDocument* pDoc);
    // Before the passes of one entry; nothing here.
    virtual void DoStuffPreEntry(tcDocument* pDoc, tcEntry* pEntry);
    // The work on one entry, once per pass.
    virtual void DoStuffToEntry(tcDocument* pDoc, tcEntry* pEntry, int nPass) = 0;
    // After the passes of one entry; nothing here.
    virtual void DoStuffPostEntry(tcDocument* pDoc, tcEntry* pEntry);
    // Once after the run, also when Begin declined or the run was
    // cancelled; nothing here.
    virtual void Finish(tcDocument* pDoc);
    // How many passes (DoStuffToEntry calls) each entry gets; 1 here.
    virtual unsigned GetNumPasses() const;
};
