// Start-up, shut-down and every process-wide object of the library whose
// construction order matters. They are defined in this one translation unit,
// in the order below, so that the order holds whatever the link order is.
// Other source files of the library define only constant-initialised globals
// (plain values, null pointers) or function-local statics.
#include "library/vkLibInit.h"

#include "filters/vkSearchIndex.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkLog.h"
#include "foundation/vkThreads.h"
#include "io/vkCheckout.h"
#include "io/vkIORegistry.h"
#include "foundation/vkLocalisation.h"
#include "languages/vkSortRegistry.h"
#include "foundation/vkAppContext.h"
#include "model/vkAutoNumber.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkHandleMap.h"
#include "model/vkLanguage.h"
#include "model/vkMask.h"
#include "model/vkOrder.h"
#include "model/vkPlugins.h"
#include "model/vkRefCache.h"
#include "model/vkStyle.h"
#include "model/vkUser.h"
#include "model/vkValueHelpers.h"
#include "scripting/vkLua.h"
#include "scripting/vkLuaScriptRunner.h"

#include <cstdlib>

tcPluginRegistry* g_pPluginRegistry = nullptr;
tcSortRegistry* g_pSortRegistry = nullptr;
tcIORegistry* g_pIORegistry = nullptr;

void tLibInit()
{
    tcThreads::Init();
    tcLog::Init();
    tInitEncodingLib();
    // A second start-up keeps the registries and what is registered in them.
    if (!g_pPluginRegistry)
        g_pPluginRegistry = new tcPluginRegistry;
    // 5.-6. The sort registry and the three built-in sort plug-ins.
    if (!g_pSortRegistry)
    {
        g_pSortRegistry = new tcSortRegistry;
        tRegisterBuiltinSortPlugins(g_pSortRegistry);
    }
    // The IO registry, empty until the program registers its kinds.
    if (!g_pIORegistry)
        g_pIORegistry = new tcIORegistry;
    Lua_Init();
    // What the model calls in the layers above it.
    tInstallLuaScriptRunner();
    tInstallSharedSourceCheckout();
}

void tLibDone()
{
    Lua_Done();
    // Kinds the program did not unregister are freed with the registry.
    delete g_pIORegistry;
    g_pIORegistry = nullptr;
    // 3. Every sort plug-in still registered goes, last registered first.
    if (g_pSortRegistry)
    {
        tUnregisterAllSortPlugins(g_pSortRegistry);
        delete g_pSortRegistry;
        g_pSortRegistry = nullptr;
    }
    // Plug-ins still registered are reported by the registry's destructor.
    delete g_pPluginRegistry;
    g_pPluginRegistry = nullptr;
    tDoneEncodingLib();
    tcLog::Done();
    tcThreads::Done();
}

namespace
{
// 1. The language-model service key text and 2. the font-face lists come
// first once they exist; they outlive tLibDone.

// 3. and 4.: start-up, then its exit hook, so that every object constructed
// below is destroyed before tLibDone runs.
struct tcLibStarter
{
    tcLibStarter()
    {
        vkLogLibraryStarting(true);
        tLibInit();
        vkLogLibraryStarting(false);
        std::atexit(tLibDone);
    }
} g_LibStarter;
}

// 5. The document tracker, the first document events and the application
// context.
tcHandleMap tcDocumentManager::DocumentTracker;
tcEvent Evt_DocumentLoaded(L"Evt_DocumentLoaded", true);
tcEvent Evt_DirtyStateChanged(L"Evt_DirtyStateChanged", true);
tcEvent Evt_FilterChanged(L"Evt_FilterChanged", true);
tcVantorAppContext g_App;
// The check-out controller of every document.
tcCheckoutControllerMap g_CheckoutControllers;

// What the schema checks, the XML escapers and the nodes ask of documents.
namespace
{
struct tcDocumentHooksFiller
{
    tcDocumentHooksFiller() { tInstallDocumentHooks(); }
} g_DocumentHooksFiller;
}

// 6. The other events and globals.

// The schema events.
tcEvent Evt_ElementChildRelationsChanged(L"Evt_ElementChildRelationsChanged", true);
tcEvent Evt_ElementChildOrderChanged(L"Evt_ElementChildOrderChanged", true);
tcEvent Evt_ElementChildRemoved(L"Evt_ElementChildRemoved", true);
tcEvent Evt_ElementAttributesChanged(L"Evt_ElementAttributesChanged", true);
tcEvent Evt_ElementAttributeDeleted(L"Evt_ElementAttributeDeleted", true);
tcEvent Evt_ElementAttributeRenamed(L"Evt_ElementAttributeRenamed", true);
tcEvent Evt_ElementAttributeIDChanged(L"Evt_ElementAttributeIDChanged", true);
tcEvent Evt_ElementRenamed(L"Evt_ElementRenamed", true);
tcEvent Evt_ElementAdded(L"Evt_ElementAdded", true);
tcEvent Evt_ElementDeleted(L"Evt_ElementDeleted", true);
tcEvent Evt_ElementsReordered(L"Evt_ElementsReordered", true);
tcEvent Evt_EntityChanged(L"Evt_EntityChanged", true);
tcEvent Evt_EntityRemoved(L"Evt_EntityRemoved", true);
tcEvent Evt_ListAdded(L"Evt_ListAdded", true);
tcEvent Evt_ListChanged(L"Evt_ListChanged", true);
tcEvent Evt_ListToBeRemoved(L"Evt_ListToBeRemoved", true);
tcEvent Evt_ListRemoved(L"Evt_ListRemoved", true);
tcEvent Evt_ListItemRemoved(L"Evt_ListItemRemoved", true);
tcEvent Evt_ListItemRenamed(L"Evt_ListItemRenamed", true);
tcEvent Evt_ListOrderChanged(L"Evt_ListOrderChanged", true);
tcEvent Evt_LabelSetAdded(L"Evt_LabelSetAdded", true);
tcEvent Evt_LabelSetChanged(L"Evt_LabelSetChanged", true);
tcEvent Evt_LabelSetRemoved(L"Evt_LabelSetRemoved", true);
tcEvent Evt_LabelRemoved(L"Evt_LabelRemoved", true);
tcEvent Evt_LabelRenamed(L"Evt_LabelRenamed", true);
tcEvent Evt_DTDStructureHasChanged(L"Evt_DTDStructureHasChanged", true);

// The section events.
tcEvent Evt_LemmasInserted(L"Evt_LemmasInserted", true);
tcEvent Evt_LemmasResorted(L"Evt_LemmasResorted", true);
tcEvent Evt_EntryPreDelete(L"Evt_EntryPreDelete", true);
tcEvent Evt_LemmaInserted(L"Evt_LemmaInserted", true);
tcEvent Evt_LemmaHomNumChanged(L"Evt_LemmasHomNumChanged", true);
tcEvent Evt_SelectEntry(L"Evt_SelectEntry", true);

// The cross-reference events belong to no group.
tcEvent Evt_RefTypePreDelete(L"Evt_RefTypePreDelete", true);
tcEvent Evt_RefTypesChanged(L"Evt_RefTypesChanged", true);
tcEvent Evt_RefLabelsChanged(L"Evt_RefLabelsChanged", true);

// The node events, in the node module's order: the entry event first, then
// the node-deletion event, then those of the document-load group.
tcEvent Evt_EntryChanged(L"Evt_EntryChanged", true);
tcEvent Evt_NodeDeleteFromDoc(L"Evt_NodeDeleteFromDoc", true);
tcEvent Evt_NodeModified(L"Evt_NodeModified", true);
tcEvent Evt_NodeInserted(L"Evt_NodeInserted", true);
tcEvent Evt_NodeRemoved(L"Evt_NodeRemoved", true);
tcEvent Evt_NodePostRemove(L"Evt_NodePostRemove", true);
tcEvent Evt_AttributeModified(L"Evt_AttributeModified", true);

// The groups follow their members and are filled here, so that membership
// never depends on the order in which the program starts up.
tcEventGroup g_EvtGroupDTD(L"DTD");
tcEventGroup g_EvtGroupDocLoad(L"DocLoad");
namespace
{
struct tcEventGroupsFiller
{
    tcEventGroupsFiller() { tInitEventGroups(); }
} g_EventGroupsFiller;
}

// The search-index manager follows the node events and the groups it hooks
// into, so it is gone before they are.
tcSearchIndexManager g_SearchIndexManager;

// The user events, then the interface-language event.
tcEvent Evt_UserLogon(L"Evt_UserLogon", true);
tcEvent Evt_UserLogoff(L"Evt_UserLogoff", true);
tcEvent Evt_PrivilegesChanged(L"Evt_PrivilegesChanged", true);
tcEvent Evt_UserManagementStatusChanged(L"Evt_UserManagementStatusChanged", true);
tcEvent Evt_UserAdded(L"Evt_UserAdded", true);
tcEvent Evt_UserPurged(L"Evt_UserPurged", true);
tcEvent Evt_InterfaceLanguageChanged(L"Evt_InterfaceLanguageChanged", true);

// The tool plug-in events. The registry lives until tLibDone, after these
// are gone, so it is told when they stop existing.
tcEvent Evt_PluginRegistered(L"Evt_PluginRegistered", true);
tcEvent Evt_PluginUnregistered(L"Evt_PluginUnregistered", true);
namespace
{
struct tcPluginEventsLifetime
{
    tcPluginEventsLifetime() { tPluginEventsSetAlive(true); }
    ~tcPluginEventsLifetime() { tPluginEventsSetAlive(false); }
} g_PluginEventsLifetime;
}

// The styles module's events: output order, styles, style sets, masks.
tcEvent Evt_OutputOrderChanged(L"Evt_OutputOrderChanged", true);
tcEvent Evt_StylesChanged(L"Evt_StylesChanged", true);
tcEvent Evt_StyleSetRenamed(L"Evt_StyleSetRenamed", true);
tcEvent Evt_StyleSetDeleted(L"Evt_StyleSetDeleted", true);
tcEvent Evt_StyleSetAdded(L"Evt_StyleSetAdded", true);
tcEvent Evt_MasksChanged(L"Evt_MasksChanged", true);
namespace
{
// Style sets are released and announced through the document's hooks.
struct tcStyleHooksFiller
{
    tcStyleHooksFiller() { tInstallStyleHooks(); }
} g_StyleHooksFiller;

// The nodes' time stamps and automatic numbers come from the model helpers;
// the other node hooks stay as their units set them.
struct tcModelHelperHooksFiller
{
    tcModelHelperHooksFiller()
    {
        tsNodeHooks hooks = tGetNodeHooks();
        hooks.pfnSetChangedTimestamp = &tSetChangedTimestamp;
        hooks.pfnCalculateAutoNumbering = &CalculateAutoNumbering;
        tSetNodeHooks(hooks);
    }
} g_ModelHelperHooksFiller;
}

// The dictionary names whose referrer look-ups search every section.
std::vector<std::wstring> g_asRefsToAllSectionsNames;
