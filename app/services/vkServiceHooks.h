// Calls from the program's shared helpers, the command layer and the other
// lower folders into the subsystems above them that are neither the frame
// nor a section window (those are reached through their faces): the
// stress-test system, the entry trees' items and the dialogs of the schema
// editor, the tools and the duplicate finder, the server and the error
// check.
#pragma once

#include "foundation/vkLog.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CEdit;
class tcDocument;
class tcElement;
class tcEntry;
class tcError;
class tcNode;
class tcStressTest;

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

// The command layer's calls above it. Each answers true when the receiver
// did the work.
struct tsCommandHooks
{
    // The node of an entry-tree item; null for an item without one.
    std::function<tcNode*(CEdit* pItem)> fEditItemNode;
    // The schema editor runs modally in its styles mode with the element
    // preselected, at that size.
    std::function<bool(tcDocument* pDoc, tcElement* pElement, int nWidth, int nHeight)> fOpenStylesDialog;
    // The document's duplicate-finder dialog opens afresh (and searches), or
    // closes.
    std::function<bool(tcDocument* pDoc)> fOpenDupFinder;
    std::function<bool(tcDocument* pDoc)> fCloseDupFinder;
    // The section editor of the current document runs modally.
    std::function<bool()> fSectionEditor;
    // The entry tree's insert of a new child of that type that takes over
    // all the node's children.
    std::function<void(tcNode* pNode, tcDocument* pDoc, tcElement* pType)> fAddChildRugInsert;
};

// The multi-document manager's, which its window family fills.
struct tsMultiDocHooks
{
    // The manager's window shows all entries of the selected documents, or
    // runs one of its commands; false while it is not open.
    std::function<bool()> fShowAll;
    std::function<bool(const std::string& sName, const std::vector<std::wstring>& asArgs)> fCommand;
    // The loaded documents, and the one loaded from that path (null for
    // none).
    std::function<std::vector<tcDocument*>()> fDocuments;
    std::function<tcDocument*(const std::wstring& sPath)> fFindDocumentByPath;
    // Adds an entry to pTarget for every entry of pSource.
    std::function<void(tcDocument* pTarget, tcDocument* pSource)> fAutoAddAllEntries;
};

// tsServiceHooks is the one table of those calls.
struct tsServiceHooks
{
    // The stress-test system.
    tsStressTestHooks StressTests;
    // The command layer's.
    tsCommandHooks Commands;
    // The multi-document manager's.
    tsMultiDocHooks MultiDoc;


    // What the preview, the find dialog and the modification gate ask of
    // subsystems above them where no window answers; each empty one answers
    // "none" or does nothing.
    // Key/value pairs of the document server's status.
    std::function<std::map<std::wstring, std::wstring>()> fServerStatus;
    // Called after the document server started or stopped: the status bar
    // shows the new state.
    std::function<void()> fServerStateChanged;
    // The database administration dialog's administration mode.
    std::function<bool()> fAdminMode;
    // The entry error check: appends the entry's own errors.
    std::function<void(tcEntry* pEntry, std::vector<tcError>& aErrors)> fGetEntryErrors;
    // The termbase's own language for a language code (exact tag, else its
    // primary subtag), and the adding of a language it lacks as File > New
    // adds one (false when it could not be added).
    std::function<tcElement*(tcDocument* pDoc, const std::wstring& sCode)> fFindTermbaseLanguage;
    std::function<bool(tcDocument* pDoc, const std::wstring& sName, const std::wstring& sCode)> fAddTermbaseLanguage;
    // The XML tree view of the entry.
    std::function<void(std::string& sOut, tcDocument* pDoc, tcNode* pEntry)> fXMLTreeView;
    // The find dialog hands back the stress tester it held.
    std::function<void(tcStressTest* pTester)> fStressTestPop;
    // A GUI edit is about to change the document: the document server, once
    // started, holds the served document's write lock until the next idle
    // time. Empty until a server starts, when there is nothing to lock.
    std::function<void(tcDocument* pDoc)> fLockServedDocumentForGuiEdit;
    // The GUI is about to read entries that a request may be writing (a
    // rendering, a window's handler of a request's change): the document
    // server, once started, answers a holder of the served document's read
    // lock (nothing when the GUI holds a lock of it already).
    std::function<std::shared_ptr<void>()> fReadServedDocumentOnGui;
};

// The table; every member is empty until the subsystem that answers fills
// it.
tsServiceHooks& tServiceHooks();

// Calls the hook; an empty one logs "<name>: no receiver yet, nothing done"
// and answers false (or a default-constructed result), so that a command
// never claims to have done what nobody did.
template <class R, class... A, class... P>
R tCallHook(const char* sName, const std::function<R(A...)>& fn, P&&... args)
{
    if (!fn)
    {
        vkLog(L"%S: no receiver yet, nothing done", sName);
        return R();
    }
    return fn(std::forward<P>(args)...);
}
