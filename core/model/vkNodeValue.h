// The value slot of a node attribute. The node operations on values are
// members of tcNode (model/vkNode.h); this is what one slot holds.
#pragma once

#include "model/vkAttribute.h"

#include <cstdint>
#include <vector>

// Families of value types: the slot operations of one family read and write
// the same kind of content.
inline bool tIsTextValueType(int eType) { return eType == ATTR_CDATA || eType == ATTR_LUASCRIPT; }
inline bool tIsNumberValueType(int eType) { return eType == ATTR_NDATA || eType == ATTR_LIST; }
inline bool tIsIDListValueType(int eType) { return eType == ATTR_LISTN || eType == ATTR_LISTNS; }

// tcAttrValue is one value slot. It remembers the type it was made for, so
// that reading, writing and freeing follow what it really holds, never the
// definition's current type, which scripts may change while values exist.
// The tag lives in memory only; nothing stores it.
class tcAttrValue
{
public:
    tcAttrValue() = default;
    ~tcAttrValue() { Free(); }
    tcAttrValue(tcAttrValue&& o) noexcept;
    tcAttrValue& operator=(tcAttrValue&& o) noexcept;
    tcAttrValue(const tcAttrValue&) = delete;
    tcAttrValue& operator=(const tcAttrValue&) = delete;

    // The type the content was made for; ATTR_MAX while nothing is stored.
    teType GetType() const
    {
        const unsigned n = static_cast<unsigned>(m_uBits & nTagMask);
        return n ? static_cast<teType>(n - 1) : ATTR_MAX;
    }
    bool IsText() const { return tIsTextValueType(GetType()); }
    bool IsNumber() const { return tIsNumberValueType(GetType()); }
    bool IsIDList() const { return tIsIDListValueType(GetType()); }

    // Frees the content and leaves the slot holding nothing (ATTR_MAX).
    void Free();

    // Text family: a copy of the text; null or "" stores no text.
    void MakeText(teType eType, const wchar_t* sText);
    // Text family: an uninitialised buffer of n characters (one more,
    // terminated, as a guard); the caller fills it.
    wchar_t* MakeTextBuffer(teType eType, unsigned int n);
    // Number family.
    void MakeNumber(teType eType, int nValue);
    // ID-list family: an empty vector.
    void MakeIDList(teType eType);

    // Null unless a text is stored.
    const wchar_t* GetText() const { return IsText() ? TextPointer() : nullptr; }
    // Replaces the text of a text slot (copy; null or "" stores none).
    void SetText(const wchar_t* sText);
    // 0 unless a number is stored.
    int GetNumber() const { return IsNumber() ? static_cast<int>(static_cast<uint32_t>(m_uBits >> 32)) : 0; }
    void SetNumber(int nValue)
    {
        if (IsNumber())
            m_uBits = (m_uBits & nTagMask) | (uint64_t(static_cast<uint32_t>(nValue)) << 32);
    }
    // Null unless an ID list is stored.
    std::vector<unsigned int>* GetIDs() { return IsIDList() ? IDsPointer() : nullptr; }
    const std::vector<unsigned int>* GetIDs() const { return IsIDList() ? IDsPointer() : nullptr; }

    // True when freeing the slot would give memory back (a text or an ID
    // list): such a slot cannot be copied word for word.
    bool HoldsMemory() const { return (IsText() || IsIDList()) && (m_uBits & ~nTagMask) != 0; }

    // Exchanges the whole content of two slots.
    void Swap(tcAttrValue& o) noexcept;

private:
    // One word per slot, as documents hold millions of them: the low three
    // bits are the type plus one (0: nothing stored); above them the text or
    // ID-list pointer (both aligned to 8), or the number in the upper half.
    static constexpr uint64_t nTagMask = 7;
    static uint64_t Tag(teType eType)
    {
        return eType >= ATTR_CDATA && eType < ATTR_MAX ? static_cast<uint64_t>(eType) + 1 : 0;
    }
    wchar_t* TextPointer() const { return reinterpret_cast<wchar_t*>(static_cast<uintptr_t>(m_uBits & ~nTagMask)); }
    std::vector<unsigned int>* IDsPointer() const
    {
        return reinterpret_cast<std::vector<unsigned int>*>(static_cast<uintptr_t>(m_uBits & ~nTagMask));
    }
    void SetPointer(teType eType, const void* p)
    {
        m_uBits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) | Tag(eType);
    }

    uint64_t m_uBits = 0;
};
