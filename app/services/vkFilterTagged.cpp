#include "services/vkFilterTagged.h"

#include "services/vkSectionFace.h"

const _tGUID& tcFilterTagged::GetFilterTypeGUID() const { return g_GUID_tcFilterTagged; }

bool tcFilterTagged::Pass(tcNode* pNode, std::vector<tsHighlight>*)
{
    return pNode && m_pSection && m_pSection->IsTagged(pNode);
}

std::wstring tcFilterTagged::GetFilterString() { return L"[Tagged entries]"; }

bool tcFilterTagged::RequiresLoadedEntries() { return false; }
