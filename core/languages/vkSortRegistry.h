// The process-wide registry of sort plug-ins: kinds of comparison algorithm,
// each under a fixed GUID with a display name, a description and a factory.
#pragma once

#include <wx/string.h>

#include <vector>

#include "foundation/vkGUID.h"

class tcSort;

// The GUID of a 32-digit text; all zero for bad text.
_tGUID tSortGUIDFromHex(const char* sHex);

// GUIDs of the built-in plug-ins; they are written into every document that
// uses them and never change.
extern const char* const g_sSortGUIDTable;
extern const char* const g_sSortGUIDChineseRadStr;
extern const char* const g_sSortGUIDChinesePinyin;

// tcSortRegistry holds the registered sort plug-ins in registration order.
class tcSortRegistry
{
public:
    typedef tcSort* (*tfSortFactory)();

    // One registered plug-in.
    struct SSortPlugin
    {
        _tGUID m_ID;
        wxString m_sName;
        wxString m_sDescription;
        tfSortFactory m_pFactory = nullptr;
    };

    tcSortRegistry() = default;
    // Records still registered are logged and removed, first first.
    ~tcSortRegistry();
    tcSortRegistry(const tcSortRegistry&) = delete;
    tcSortRegistry& operator=(const tcSortRegistry&) = delete;

    // A GUID registered twice is a programming error and ends the process.
    void RegisterSortPlugin(const _tGUID& id, const wxString& sName, const wxString& sDescription,
                            tfSortFactory pFactory);
    // Removes the record; later ones keep their order. Unknown GUID: nothing.
    void UnregisterSortPlugin(const _tGUID& id);
    bool IsSortPluginRegistered(const _tGUID& id) const;
    // Copies the record into out; false and out untouched when absent.
    bool FindSortPlugin(const _tGUID& id, SSortPlugin& out) const;
    unsigned GetNumSortPlugins() const;
    // Points into the registry until the next (un)registration; n below count.
    const SSortPlugin* GetSortPlugin(unsigned n) const;
    // A new sort object from the plug-in's factory, owned by the caller; null
    // for an unknown GUID. InitializeSort is not called.
    tcSort* AllocateSortMethod(const _tGUID& id) const;

private:
    std::vector<SSortPlugin> m_aPlugins;
};

// Registers the three built-in plug-ins in their fixed order.
void tRegisterBuiltinSortPlugins(tcSortRegistry* pRegistry);
// Removes every record, last registered first, without logging.
void tUnregisterAllSortPlugins(tcSortRegistry* pRegistry);

// The sort registry with the built-in plug-ins; made by the library's
// start-up, gone after its shut-down.
extern tcSortRegistry* g_pSortRegistry;
