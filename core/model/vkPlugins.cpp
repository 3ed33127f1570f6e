/*
 * Keeps the registered plug-ins in a vector searched from the front by GUID, and triggers an event
 * after each addition or removal while g_bPluginEventsAlive is set. Registering refuses a GUID
 * that is already present, so the look-ups can stop at the first match. The destructor empties the
 * list through UnregisterPlugin, so leftovers are announced in the same way as ordinary removals.
 */
#include "model/vkPlugins.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "model/vkEvent.h"

#include <algorithm>
#include <cstring>

namespace
{
bool g_bPluginEventsAlive = false;

}

void tPluginEventsSetAlive(bool bAlive)
{
    g_bPluginEventsAlive = bAlive;
}

void tPluginsInit() {}

void tPluginsDone() {}

tcPluginRegistry::~tcPluginRegistry()
{
    tcDebugInfo debug("~tcPluginRegistry");
    while (!m_aPlugins.empty())
    {
        vkLogError(L"Plugin not unregistered: %s", m_aPlugins.front().sName.wc_str());
        // Copied because UnregisterPlugin takes a reference and erases the record that holds this
        // identifier.
        _tGUID id = m_aPlugins.front().id;
        UnregisterPlugin(id);
    }
}

void tcPluginRegistry::RegisterToolPlugin(const _tGUID& id, const wxString& sName, const wxString& sDescription,
                                          void (*fn)())
{
    tcDebugInfo debug("RegisterToolPlugin");
    if (tSoftAssert(!IsPluginRegistered(id), "vkPlugins", __LINE__, "!IsPluginRegistered(UID)"))
        return;
    vkLog(L"PluginRegistry::RegisterToolPlugin(%s) (%s)", sName.wc_str(), sDescription.wc_str());
    tcPlugin plugin;
    plugin.id = id;
    plugin.sName = sName;
    plugin.sDescription = sDescription;
    plugin.nKind = 0;
    plugin.fn = fn;
    m_aPlugins.push_back(plugin);
    // Listeners get a pointer into the vector, good only until the next registration or removal
    // moves the records.
    if (g_bPluginEventsAlive)
        Evt_PluginRegistered.Trigger(this, &m_aPlugins.back());
}

void tcPluginRegistry::UnregisterPlugin(const _tGUID& id)
{
    tcDebugInfo debug("UnregisterPlugin");
    auto it = std::find_if(m_aPlugins.begin(), m_aPlugins.end(),
                           [&id](const tcPlugin& p) { return tCmpGUID(p.id, id); });
    if (it == m_aPlugins.end())
        return;
    // The copy outlives the erase and goes to the listeners, who already find the plug-in gone
    // from the registry.
    tcPlugin removed = *it;
    m_aPlugins.erase(it);
    if (g_bPluginEventsAlive)
        Evt_PluginUnregistered.Trigger(this, &removed);
}

bool tcPluginRegistry::IsPluginRegistered(const _tGUID& id) const
{
    return std::any_of(m_aPlugins.begin(), m_aPlugins.end(), [&id](const tcPlugin& p) { return tCmpGUID(p.id, id); });
}

bool tcPluginRegistry::FindPlugin(const _tGUID& id, tcPlugin& out) const
{
    for (const tcPlugin& p : m_aPlugins)
    {
        if (tCmpGUID(p.id, id))
        {
            out = p;
            return true;
        }
    }
    return false;
}

const tcPlugin& tcPluginRegistry::GetPlugin(unsigned nIndex) const
{
    // Static, so that the reference returned for a bad index stays valid after the call.
    static const tcPlugin s_Empty;
    if (nIndex >= m_aPlugins.size())
        return s_Empty;
    return m_aPlugins[nIndex];
}

void tcPluginRegistry::InvokePlugin(const _tGUID& id, void* pData)
{
    for (const tcPlugin& p : m_aPlugins)
    {
        if (tCmpGUID(p.id, id))
        {
            // A copy: the function may unregister its own plug-in.
            tcPlugin plugin = p;
            InvokePlugin(plugin, pData);
            return;
        }
    }
    // Reached only when no identifier matched; a record with a null function ends silently in the
    // other overload.
    vkLogError(L"PluginRegistry::InvokePlugin(): Plugin not found");
}

void tcPluginRegistry::InvokePlugin(const tcPlugin& plugin, void*)
{
    tcDebugInfo debug("InvokePlugin");
    if (plugin.fn)
        plugin.fn();
}
