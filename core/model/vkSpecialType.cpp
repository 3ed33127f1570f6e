// Attribute descriptors, special-type roles, label-set maps and the entry
// helpers.
#include "model/vkSpecialType.h"

#include "foundation/vkHelpers.h"
#include "model/vkAttribute.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"

#include <algorithm>

namespace
{
// Needs a definition with an owner element; Select tests both before calling.
tcAttributeDesc tDescOf(const tcAttribute* pAttr)
{
    return tcAttributeDesc(pAttr->GetOwnerElement()->GetID(), pAttr->GetID());
}

// A whole decimal number with an optional sign.
bool tReadWholeNumber(const std::wstring& s, int& nOut)
{
    // "-3" and "+12" pass; "", "-" and "12a" fail and leave nOut untouched. Blanks fail too, so
    // callers trim first.
    size_t i = 0;
    if (i < s.size() && (s[i] == L'-' || s[i] == L'+'))
        ++i;
    if (i >= s.size())
        return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < L'0' || s[k] > L'9')
            return false;
    nOut = static_cast<int>(tStringToLong(s.c_str()));
    return true;
}
}

bool tcAttributeDesc::Matches(const tcAttribute* pAttr) const
{
    // The null and owner tests come first, as the comparisons after them dereference both.
    return pAttr && pAttr->GetOwnerElement() && idAttribute == pAttr->GetID() &&
           idElement == pAttr->GetOwnerElement()->GetID();
}

// --- tcSpecialType ----------------------------------------------------------------

bool tcSpecialType::IsSelected(const tcAttribute* pAttr) const
{
    return pAttr && pAttr->GetOwnerElement() && IsSelected(pAttr->GetOwnerElement()->GetID(), pAttr->GetID());
}

bool tcSpecialType::IsSelected(unsigned int idElement, unsigned int idAttribute) const
{
    // Both IDs must be equal: a descriptor for a whole element type (attribute ID 0) does not
    // select that type's single attributes.
    return std::find(aDesc.begin(), aDesc.end(), tcAttributeDesc(idElement, idAttribute)) != aDesc.end();
}

void tcSpecialType::Select(const tcAttribute* pAttr)
{
    // The IsSelected test keeps pairs unique; code that pushes into the public list directly
    // bypasses it.
    if (!pAttr || !pAttr->GetOwnerElement() || IsSelected(pAttr))
        return;
    aDesc.push_back(tDescOf(pAttr));
}

void tcSpecialType::Unselect(const tcAttribute* pAttr)
{
    if (pAttr && pAttr->GetOwnerElement())
        Unselect(pAttr->GetOwnerElement()->GetID(), pAttr->GetID());
}

void tcSpecialType::Unselect(unsigned int idElement, unsigned int idAttribute)
{
    // Erases one pair only, which is enough as long as the list was filled through Select.
    auto it = std::find(aDesc.begin(), aDesc.end(), tcAttributeDesc(idElement, idAttribute));
    if (it != aDesc.end())
        aDesc.erase(it);
}

bool tcSpecialType::FindElement(const tcElement* pElement, tcAttributeDesc& desc) const
{
    if (!pElement)
        return false;
    // The order of selection decides: with two attributes of one element type selected, the
    // earlier one is returned.
    for (const tcAttributeDesc& d : aDesc)
        if (d.idElement == pElement->GetID())
        {
            desc = d;
            return true;
        }
    return false;
}

// --- tcMap, tcLSMap -----------------------------------------------------------------

void tcMap::SortKeys()
{
    // The lists are public and may differ in length, so only the part they share is sorted.
    const size_t n = std::min(m_aKeys.size(), m_aValues.size());
    // Written as i + 1 < n because n - 1 would wrap round for an empty map. Keys 7, 3, 5 become 3,
    // 7, 5 in the first pass and 3, 5, 7 in the second.
    for (size_t i = 0; i + 1 < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (m_aKeys[i] > m_aKeys[j])
            {
                std::swap(m_aKeys[i], m_aKeys[j]);
                std::swap(m_aValues[i], m_aValues[j]);
            }
}

void tcLSMap::Set(int nKey, int nValue)
{
    auto it = std::find(m_aKeys.begin(), m_aKeys.end(), nKey);
    const size_t i = static_cast<size_t>(it - m_aKeys.begin());
    // A key counts as found only if it has a value at the same index; otherwise a new pair is
    // appended.
    if (it != m_aKeys.end() && i < m_aValues.size())
    {
        m_aValues[i] = nValue;
        return;
    }
    m_aKeys.push_back(nKey);
    m_aValues.push_back(nValue);
}

int tcLSMap::Get(int nKey) const
{
    auto it = std::find(m_aKeys.begin(), m_aKeys.end(), nKey);
    const size_t i = static_cast<size_t>(it - m_aKeys.begin());
    // A stored value of -1 looks the same as an absent key; IsSet tells them apart.
    return (it != m_aKeys.end() && i < m_aValues.size()) ? m_aValues[i] : -1;
}

bool tcLSMap::IsSet(int nKey) const
{
    // Looks at the keys alone, whereas Get also needs a value at that index.
    return std::find(m_aKeys.begin(), m_aKeys.end(), nKey) != m_aKeys.end();
}

void tcLSMap::Clear()
{
    m_aKeys.clear();
    m_aValues.clear();
}

wxString tcLSMap::GetConfigString() const
{
    std::wstring s;
    // Writes complete pairs only, in list order; repeated keys are written as often as they occur.
    const size_t n = std::min(m_aKeys.size(), m_aValues.size());
    for (size_t i = 0; i < n; ++i)
    {
        if (i > 0)
            s += L'|';
        s += std::to_wstring(m_aKeys[i]) + L':' + std::to_wstring(m_aValues[i]);
    }
    return wxString(s);
}

void tcLSMap::SetFromString(const wchar_t* sText)
{
    Clear();
    std::wstring sRest = sText ? sText : L"";
    // "3:0|x:1|7:2||9:9" gives 3:0 and 7:2: x is not a number and is skipped, and the empty part
    // stops the loop before 9:9.
    for (;;)
    {
        const size_t uBar = sRest.find(L'|');
        const std::wstring sPart = sRest.substr(0, uBar);
        sRest = uBar == std::wstring::npos ? std::wstring() : sRest.substr(uBar + 1);
        if (sPart.empty())
            break; // an empty part ends the reading
        // Splits at the last colon, so "1:2:3" has the key "1:2" and is skipped. A part without a
        // colon gets an empty key and is skipped as well.
        const size_t uColon = sPart.rfind(L':');
        std::wstring sKey = uColon == std::wstring::npos ? std::wstring() : sPart.substr(0, uColon);
        std::wstring sValue = uColon == std::wstring::npos ? sPart : sPart.substr(uColon + 1);
        tStrTrim(sKey);
        tStrTrim(sValue);
        int nKey = 0;
        int nValue = 0;
        if (!sKey.empty() && !sValue.empty() && tReadWholeNumber(sKey, nKey) && tReadWholeNumber(sValue, nValue))
        {
            // Appended without looking for the key: "3:0|3:5" keeps both pairs, and Get(3) returns
            // 0, the first.
            m_aKeys.push_back(nKey);
            m_aValues.push_back(nValue);
        }
        if (uBar == std::wstring::npos)
            break;
    }
}

// --- Entry helpers --------------------------------------------------------------------

void tEntryHasChanged(tcEntry* pEntry)
{
    Evt_EntryChanged.Trigger(nullptr, pEntry);
}

void tCHECK_ENTRYISENTRY(tcEntry* pEntry)
{
    // The answer is discarded, so an entry of another class passes unnoticed.
    if (pEntry)
        (void)pEntry->IsKindOfClass(NODE_ENTRY);
}
