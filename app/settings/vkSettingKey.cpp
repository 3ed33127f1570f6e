#include "settings/vkSettingKey.h"

bool tDeclareSetting(tcProperties& set, const tsSettingKey& key, const wchar_t* sDefault)
{
    return set.AddProperty(key.m_eType, key.m_sPath, key.m_sKey, wxString(sDefault ? sDefault : key.m_sDefault),
                           wxString(key.m_sHelp), key.m_eMetatype);
}
