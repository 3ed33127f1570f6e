// The list classes of the scripting API (vector_int_, vector_tcEntry__, ...):
// standard vectors, except for the node, attribute and element-type values,
// which delete what they hold through pointers and so are kept as deep
// copies that each list owns.
#pragma once

#include <memory>
#include <type_traits>
#include <vector>

struct lua_State;
class tcAttribute;
class tcElement;
class tcElementNode;
class tcEntry;

// tcLuaDeepList is a list of values whose copies own everything they hold:
// an element read, assigned or appended is copied tree and all, so that no
// two copies share children, texts or attribute definitions.
template <class T> class tcLuaDeepList
{
public:
    void clear() { m_apItems.clear(); }
    int size() const { return static_cast<int>(m_apItems.size()); }
    // Null for a position outside the list.
    const T* Get(int nIndex) const
    {
        return nIndex >= 0 && static_cast<size_t>(nIndex) < m_apItems.size() ? m_apItems[nIndex].get() : nullptr;
    }
    // The copy's owner is the list; false when the value cannot be copied.
    bool Set(int nIndex, const T& value);
    bool Append(const T& value);

private:
    std::vector<std::unique_ptr<T>> m_apItems;
};

// A copy of the value that owns all it holds, or null (a node outside any
// document cannot be copied with its children).
template <class T> std::unique_ptr<T> tLuaDeepCopy(const T& value);
template <> std::unique_ptr<tcEntry> tLuaDeepCopy(const tcEntry& value);
template <> std::unique_ptr<tcElementNode> tLuaDeepCopy(const tcElementNode& value);
template <> std::unique_ptr<tcAttribute> tLuaDeepCopy(const tcAttribute& value);
template <> std::unique_ptr<tcElement> tLuaDeepCopy(const tcElement& value);

template <class T> bool tcLuaDeepList<T>::Set(int nIndex, const T& value)
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_apItems.size())
        return false;
    std::unique_ptr<T> p = tLuaDeepCopy(value);
    if (!p)
        return false;
    m_apItems[nIndex] = std::move(p);
    return true;
}

template <class T> bool tcLuaDeepList<T>::Append(const T& value)
{
    std::unique_ptr<T> p = tLuaDeepCopy(value);
    if (!p)
        return false;
    m_apItems.push_back(std::move(p));
    return true;
}

template <class T> struct tsLuaListOf
{
    typedef std::vector<T> type;
};
template <> struct tsLuaListOf<tcEntry>
{
    typedef tcLuaDeepList<tcEntry> type;
};
template <> struct tsLuaListOf<tcElementNode>
{
    typedef tcLuaDeepList<tcElementNode> type;
};
template <> struct tsLuaListOf<tcAttribute>
{
    typedef tcLuaDeepList<tcAttribute> type;
};
template <> struct tsLuaListOf<tcElement>
{
    typedef tcLuaDeepList<tcElement> type;
};

// The list classes by the names the scripting API declares them with.
template <class T> using vector = typename tsLuaListOf<T>::type;

// The element access of the deep lists, in place of the generated one:
// .geti pushes a copy owned by Lua (nil outside the list), .seti and
// push_back store copies.
#define QUARN_LUA_DEEP_LIST_BINDINGS(NAME)                                                                             \
    int tolua_apibind_vector_##NAME##___geti00(lua_State* L);                                                          \
    int tolua_apibind_vector_##NAME##___seti00(lua_State* L);                                                          \
    int tolua_apibind_vector_##NAME##___geti01(lua_State* L);                                                          \
    int tolua_apibind_vector_##NAME##__push_back00(lua_State* L);
QUARN_LUA_DEEP_LIST_BINDINGS(tcEntry)
QUARN_LUA_DEEP_LIST_BINDINGS(tcElementNode)
QUARN_LUA_DEEP_LIST_BINDINGS(tcAttribute)
QUARN_LUA_DEEP_LIST_BINDINGS(tcElement)
#undef QUARN_LUA_DEEP_LIST_BINDINGS

#ifdef QUARN_TOLUA_GENERATED
#define TOLUA_DISABLE_tolua_apibind_vector_tcEntry___geti00
#define TOLUA_DISABLE_tolua_apibind_vector_tcEntry___seti00
#define TOLUA_DISABLE_tolua_apibind_vector_tcEntry___geti01
#define TOLUA_DISABLE_tolua_apibind_vector_tcEntry__push_back00
#define TOLUA_DISABLE_tolua_apibind_vector_tcElementNode___geti00
#define TOLUA_DISABLE_tolua_apibind_vector_tcElementNode___seti00
#define TOLUA_DISABLE_tolua_apibind_vector_tcElementNode___geti01
#define TOLUA_DISABLE_tolua_apibind_vector_tcElementNode__push_back00
#define TOLUA_DISABLE_tolua_apibind_vector_tcAttribute___geti00
#define TOLUA_DISABLE_tolua_apibind_vector_tcAttribute___seti00
#define TOLUA_DISABLE_tolua_apibind_vector_tcAttribute___geti01
#define TOLUA_DISABLE_tolua_apibind_vector_tcAttribute__push_back00
#define TOLUA_DISABLE_tolua_apibind_vector_tcElement___geti00
#define TOLUA_DISABLE_tolua_apibind_vector_tcElement___seti00
#define TOLUA_DISABLE_tolua_apibind_vector_tcElement___geti01
#define TOLUA_DISABLE_tolua_apibind_vector_tcElement__push_back00
#endif
