/*
 * Stores an attribute definition's texts, with null turned into an empty string, and links it to a
 * value list that it does not own.
 */
#include "model/vkAttribute.h"
#include "model/vkDeletionHook.h"

#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "model/vkEvent.h"

#include <cstdint>

tcAttribute::tcAttribute(tcElement* pOwner) : m_pOwner(pOwner) {}

tcAttribute::~tcAttribute() { tModelObjectDeleted(this); }

void tcAttribute::SetName(const wchar_t* sName) { m_sName.assign(sName ? sName : L""); }

void tcAttribute::RenameAttribute(const wchar_t* sName)
{
    SetName(sName);
    Evt_ElementAttributeRenamed.Trigger(this, this);
}

void tcAttribute::SetDefault(const wchar_t* sDefault) { m_sDefault.assign(sDefault ? sDefault : L""); }

void tcAttribute::SetList(tcAttrList* pList)
{
    m_pList = pList;
    if (pList)
    {
        // The address is logged as 16 hexadecimal digits padded with zeros, so 0x1f40 appears as
        // 0000000000001f40.
        const std::wstring sAddress =
            tStrFormat(L"%016llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pList)));
        vkLog(L"AttrSetList[%s]:%s", m_sName.c_str(), sAddress.c_str());
    }
}
