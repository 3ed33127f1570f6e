// Entry-list actions that run the user's Lua code over entries, or over
// chosen nodes of entries. The code reaches them through gCurrentEntry and
// gCurrentNode. Script files are entered through their function "main",
// called without arguments; script texts run as a chunk. Callers set the
// members directly, configure, run and delete the action. Main thread only.
#pragma once

#include "scripting/vkActionEntries.h"

#include <map>
#include <string>
#include <vector>

class tcNode;
class tcView;

// Chosen nodes per entry, in the order the caller added them; not owning.
using tcLuaActionNodeMap = std::map<tcEntry*, std::vector<tcNode*>>;

// tcActionEntriesLua runs each chosen Lua file on each entry: one pass per
// file, in the order chosen.
class tcActionEntriesLua : public tcActionEntries
{
public:
    std::wstring GetName() const override;
    // Asks for the files ("*.lua"; the choice replaces the list) and for
    // confirmation; false when nothing was chosen or the user declined.
    bool InitialConfigure(tcDocument* pDoc, tcProperties* pProperties) override;
    // Runs file nPass with the entry as current entry and node; both are
    // null afterwards.
    void DoStuffToEntry(tcDocument* pDoc, tcEntry* pEntry, int nPass) override;
    // The number of files.
    unsigned GetNumPasses() const override;

    // Full paths of the Lua files.
    std::vector<std::wstring> m_asScripts;
};

// tcActionEntriesLuaStr runs a script text, compiled once, on each entry.
class tcActionEntriesLuaStr : public tcActionEntries
{
public:
    std::wstring GetName() const override;
    // Takes the text from the view's value "Script" when a view is set,
    // asks for confirmation and compiles it; false when the view was
    // cancelled, the text is empty, the user declined or it does not
    // compile ("Lua Compile Error").
    bool InitialConfigure(tcDocument* pDoc, tcProperties* pProperties) override;
    // Runs the chunk with the entry as current entry; the current entry is
    // put back afterwards and the current node is left alone.
    void DoStuffToEntry(tcDocument* pDoc, tcEntry* pEntry, int nPass) override;

    // Asks the user for the script; not owned, may be null.
    tcView* m_pView = nullptr;
    std::wstring m_sScript;
    // The compiled chunk's key; empty until compiled.
    std::string m_sKey;
};

// tcActionEntriesLuaNodeStr runs a script text, compiled once, on each
// chosen node of each entry in the node map.
class tcActionEntriesLuaNodeStr : public tcActionEntries
{
public:
    // As tcActionEntriesLuaStr, without the confirmation.
    bool InitialConfigure(tcDocument* pDoc, tcProperties* pProperties) override;
    // Runs the chunk once per chosen node of the entry, with the entry and
    // the node as current objects, putting both back after each node. An
    // entry outside the map is left alone.
    void DoStuffToEntry(tcDocument* pDoc, tcEntry* pEntry, int nPass) override;

    tcLuaActionNodeMap m_mapNodes;
    tcView* m_pView = nullptr;
    std::wstring m_sScript;
    std::string m_sKey;
};

// tcActionEntriesLuaNode runs each chosen Lua file on each chosen node of
// each entry in the node map.
class tcActionEntriesLuaNode : public tcActionEntries
{
public:
    // Asks for the files; true when at least one was chosen. No
    // confirmation.
    bool InitialConfigure(tcDocument* pDoc, tcProperties* pProperties) override;
    // For each chosen node of the entry, runs every file in order with the
    // entry and the node as current objects, and puts both back after the
    // node's files. An entry outside the map is left alone.
    void DoStuffToEntry(tcDocument* pDoc, tcEntry* pEntry, int nPass) override;

    std::vector<std::wstring> m_asScripts;
    tcLuaActionNodeMap m_mapNodes;
};
