// tcSchemaText is an owned wide text that may be missing, as several names
// and values of the schema may be (a list after Destroy, an entity before its
// name is set). Missing and empty are told apart because readers and the
// scripting API see the difference (null against "").
#pragma once

#include <string>

class tcSchemaText
{
public:
    // Missing.
    tcSchemaText() = default;
    // A copy of s; missing for null.
    explicit tcSchemaText(const wchar_t* s) { Set(s); }

    // A copy of s; missing for null.
    void Set(const wchar_t* s)
    {
        m_bNull = (s == nullptr);
        m_s.assign(s ? s : L"");
    }
    // A copy of s; the empty text for null.
    void SetOrEmpty(const wchar_t* s)
    {
        m_bNull = false;
        m_s.assign(s ? s : L"");
    }
    void Clear()
    {
        m_bNull = true;
        m_s.clear();
    }

    // The text, null when missing.
    const wchar_t* Get() const { return m_bNull ? nullptr : m_s.c_str(); }
    // The text, "" when missing.
    const wchar_t* GetOrEmpty() const { return m_s.c_str(); }
    bool IsNull() const { return m_bNull; }
    // Equal texts, a missing one counting as empty.
    bool EqualsOrEmpty(const wchar_t* s) const { return m_s.compare(s ? s : L"") == 0; }

private:
    std::wstring m_s;
    bool m_bNull = true;
};
