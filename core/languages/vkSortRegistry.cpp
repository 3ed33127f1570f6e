#include "languages/vkSortRegistry.h"

#include "foundation/vkAssert.h"
#include "foundation/vkLog.h"
#include "languages/vkSortChinese.h"
#include "languages/vkSortTable.h"

#include <cstring>

const char* const g_sSortGUIDTable = "57DC73A1E00C5940B576AEBED96F40FD";
const char* const g_sSortGUIDChineseRadStr = "D788B8620F275E428CEBBD583464B131";
const char* const g_sSortGUIDChinesePinyin = "65CCC00626011A409C741359BD86170A";

namespace
{
tcSort* tNewSortTable() { return new tcSortTable; }
tcSort* tNewSortChineseRadStr() { return new tcSortChineseRadStr; }
tcSort* tNewSortChinesePinyin() { return new tcSortChinesePinyin; }
}

_tGUID tSortGUIDFromHex(const char* sHex)
{
    _tGUID id;
    std::string s = sHex ? sHex : "";
    tTryStringToGUID(id, std::wstring(s.begin(), s.end()));
    return id;
}

tcSortRegistry::~tcSortRegistry()
{
    while (!m_aPlugins.empty())
    {
        vkLogError(L"Sort plugin not unregistered: %s", m_aPlugins.front().m_sName.wc_str());
        UnregisterSortPlugin(m_aPlugins.front().m_ID);
    }
}

void tcSortRegistry::RegisterSortPlugin(const _tGUID& UID, const wxString& sName, const wxString& sDescription,
                                        tfSortFactory pFactory)
{
    if (IsSortPluginRegistered(UID))
        tAssert("vkSortRegistry", __LINE__, "!IsSortPluginRegistered(UID)");
    vkLog(L"SortRegistry: RegisterSortPlugin(%s) (%s)", sName.wc_str(), sDescription.wc_str());
    SSortPlugin rec;
    rec.m_ID = UID;
    rec.m_sName = sName;
    rec.m_sDescription = sDescription;
    rec.m_pFactory = pFactory;
    m_aPlugins.push_back(rec);
}

void tcSortRegistry::UnregisterSortPlugin(const _tGUID& id)
{
    for (auto it = m_aPlugins.begin(); it != m_aPlugins.end(); ++it)
        if (tGUIDsEqual(it->m_ID, id))
        {
            m_aPlugins.erase(it);
            return;
        }
}

bool tcSortRegistry::IsSortPluginRegistered(const _tGUID& id) const
{
    for (const SSortPlugin& rec : m_aPlugins)
        if (tGUIDsEqual(rec.m_ID, id))
            return true;
    return false;
}

bool tcSortRegistry::FindSortPlugin(const _tGUID& id, SSortPlugin& out) const
{
    for (const SSortPlugin& rec : m_aPlugins)
        if (tGUIDsEqual(rec.m_ID, id))
        {
            out = rec;
            return true;
        }
    return false;
}

unsigned tcSortRegistry::GetNumSortPlugins() const { return static_cast<unsigned>(m_aPlugins.size()); }

const tcSortRegistry::SSortPlugin* tcSortRegistry::GetSortPlugin(unsigned n) const
{
    return n < m_aPlugins.size() ? &m_aPlugins[n] : nullptr;
}

tcSort* tcSortRegistry::AllocateSortMethod(const _tGUID& id) const
{
    for (const SSortPlugin& rec : m_aPlugins)
        if (tGUIDsEqual(rec.m_ID, id))
            return rec.m_pFactory ? rec.m_pFactory() : nullptr;
    return nullptr;
}

void tRegisterBuiltinSortPlugins(tcSortRegistry* pRegistry)
{
    if (!pRegistry)
        return;
    pRegistry->RegisterSortPlugin(tSortGUIDFromHex(g_sSortGUIDTable), L"Table-based (ISO 14651)",
                                  L"Four-pass table-based sorting based on ISO 14651", tNewSortTable);
    pRegistry->RegisterSortPlugin(tSortGUIDFromHex(g_sSortGUIDChineseRadStr), L"Chinese - Radical / stroke count",
                                  L"Sort first by radical, then by stroke count", tNewSortChineseRadStr);
    pRegistry->RegisterSortPlugin(tSortGUIDFromHex(g_sSortGUIDChinesePinyin), L"Chinese - Pinyin sort",
                                  L"Sort by Pinyin romanisation (Beta)", tNewSortChinesePinyin);
}

void tUnregisterAllSortPlugins(tcSortRegistry* pRegistry)
{
    if (!pRegistry)
        return;
    while (unsigned n = pRegistry->GetNumSortPlugins())
        pRegistry->UnregisterSortPlugin(pRegistry->GetSortPlugin(n - 1)->m_ID);
}
