// Tool plug-ins: functions of the Tools menu, registered by GUID in one
// process-wide registry that announces every change.
#pragma once

#include "foundation/vkGUID.h"

#include <wx/string.h>

#include <vector>

class tcEvent;

// tcPlugin is one registered plug-in.
struct tcPlugin
{
    _tGUID id{};
    wxString sName;
    wxString sDescription;
    // 0 for a tool plug-in, the only kind the registry creates.
    int nKind = 0;
    void (*fn)() = nullptr;
};

// tcPluginRegistry holds the tool plug-ins in registration order; the
// identifiers are unique. No lock: it is used from the main thread.
class tcPluginRegistry
{
public:
    tcPluginRegistry() = default;
    // Reports and unregisters every plug-in still registered.
    ~tcPluginRegistry();

    // A second registration of an identifier is refused (soft assertion).
    void RegisterToolPlugin(const _tGUID& id, const wxString& sName, const wxString& sDescription, void (*fn)());
    // Removes the first plug-in with the identifier; an unknown one changes nothing.
    void UnregisterPlugin(const _tGUID& id);
    bool IsPluginRegistered(const _tGUID& id) const;
    // Copies the record into out; false (out unchanged) when there is none.
    bool FindPlugin(const _tGUID& id, tcPlugin& out) const;
    // The record at the index, or the empty record out of range.
    const tcPlugin& GetPlugin(unsigned nIndex) const;
    unsigned GetNumPlugins() const { return static_cast<unsigned>(m_aPlugins.size()); }
    // Calls the plug-in's function when there is one; data is not passed.
    void InvokePlugin(const _tGUID& id, void* pData);
    void InvokePlugin(const tcPlugin& plugin, void* pData);

    tcPluginRegistry(const tcPluginRegistry&) = delete;
    tcPluginRegistry& operator=(const tcPluginRegistry&) = delete;

private:
    std::vector<tcPlugin> m_aPlugins;
};

// p1 the registry, p2 the new record in the registry.
extern tcEvent Evt_PluginRegistered;
// p1 the registry, p2 a copy of the removed record, valid during the trigger.
extern tcEvent Evt_PluginUnregistered;

// Start-up and shut-down hooks of the plug-in system; they do nothing.
void tPluginsInit();
void tPluginsDone();

// The library's static initialisation tells the registry while the two
// events exist, so that a registry destroyed at process exit never
// triggers a destroyed event.
void tPluginEventsSetAlive(bool bAlive);

// The tool plug-in registry; made by the library's start-up, gone after its
// shut-down.
extern tcPluginRegistry* g_pPluginRegistry;
