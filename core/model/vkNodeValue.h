// The value slot of a node attribute. The node operations on values are
// members of tcNode (model/vkNode.h); this is what one slot holds.
#pragma once

#include "model/vkAttribute.h"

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
    tcAttrValue() { m_u.pText = nullptr; }
    ~tcAttrValue() { Free(); }
    tcAttrValue(tcAttrValue&& o) noexcept;
    tcAttrValue& operator=(tcAttrValue&& o) noexcept;
    tcAttrValue(const tcAttrValue&) = delete;
    tcAttrValue& operator=(const tcAttrValue&) = delete;

    // The type the content was made for; ATTR_MAX while nothing is stored.
    teType GetType() const { return m_eType; }
    bool IsText() const { return tIsTextValueType(m_eType); }
    bool IsNumber() const { return tIsNumberValueType(m_eType); }
    bool IsIDList() const { return tIsIDListValueType(m_eType); }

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
    const wchar_t* GetText() const { return IsText() ? m_u.pText : nullptr; }
    // Replaces the text of a text slot (copy; null or "" stores none).
    void SetText(const wchar_t* sText);
    // 0 unless a number is stored.
    int GetNumber() const { return IsNumber() ? m_u.nValue : 0; }
    void SetNumber(int nValue)
    {
        if (IsNumber())
            m_u.nValue = nValue;
    }
    // Null unless an ID list is stored.
    std::vector<unsigned int>* GetIDs() { return IsIDList() ? m_u.pIDs : nullptr; }
    const std::vector<unsigned int>* GetIDs() const { return IsIDList() ? m_u.pIDs : nullptr; }

    // Exchanges the whole content of two slots.
    void Swap(tcAttrValue& o) noexcept;

private:
    teType m_eType = ATTR_MAX;
    union tuContent
    {
        wchar_t* pText;                  // text family, owned, may be null
        int nValue;                      // number family
        std::vector<unsigned int>* pIDs; // ID-list family, owned, never null
    };
    tuContent m_u;
};
