#include "lua/vkLuaLists.h"

#include "lua/vkLuaBindingSupport.h"

#include "model/vkAttribute.h"
#include "model/vkClone.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"

namespace
{
// A copy of one node without its children: the same element type and the
// same values.
template <class T> std::unique_ptr<T> tCopyNodeShallow(const T& src, tcCloneContext& ctx)
{
    auto p = std::make_unique<T>();
    tcNode* pSrc = const_cast<T*>(&src);
    if (tcElement* pType = pSrc->GetElement())
    {
        p->SetElement(pType, true);
        ctx.bOverwriteAttributes = true;
        p->Clone(pSrc, ctx);
    }
    return p;
}

template <class T> std::unique_ptr<T> tCopyNode(const T& src)
{
    tcNode* pSrc = const_cast<T*>(&src);
    tcCloneContext ctx;
    ctx.pSourceDoc = ctx.pTargetDoc = tGetNodeDoc(pSrc);
    ctx.bSkipDuplicates = false;
    if (pSrc->GetNumChildren() > 0 && !ctx.pTargetDoc)
        return nullptr; // children are made by their document
    std::unique_ptr<T> p = tCopyNodeShallow(src, ctx);
    if (pSrc->GetNumChildren() > 0)
    {
        ctx.bOverwriteAttributes = true;
        p->CloneTree(pSrc, ctx);
    }
    return p;
}

void tCopyAttributeInto(tcAttribute& dst, const tcAttribute& src)
{
    dst.SetID(src.GetID());
    dst.SetName(src.GetName());
    dst.SetType(src.GetType());
    dst.SetDefaultType(src.GetDefaultType());
    dst.SetDefault(src.GetDefault());
    dst.SetFlags(src.GetFlags());
    // The value list belongs to the schema, never to the definition.
    if (src.GetList())
        dst.SetList(src.GetList());
    dst.SetAttributeIndex(src.GetAttributeIndex());
}

// Argument tests as the generated bindings make them.
bool tIsList(lua_State* L, const char* sType, tolua_Error* pErr) { return tolua_isusertype(L, 1, sType, 0, pErr) != 0; }

bool tIsValue(lua_State* L, int nIndex, const char* sType, tolua_Error* pErr)
{
    return !tolua_isvaluenil(L, nIndex, pErr) && tolua_isusertype(L, nIndex, sType, 0, pErr);
}

template <class T> int tGeti(lua_State* L, const char* sList, const char* sElement, lua_CFunction fnFallback)
{
    tolua_Error err;
    if (!tIsList(L, sList, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err))
    {
        if (fnFallback)
            return fnFallback(L);
        tLuaBindingError(L, "#ferror in function '.geti'.", &err);
    }
    const tcLuaDeepList<T>* self = static_cast<const tcLuaDeepList<T>*>(tolua_tousertype(L, 1, 0));
    const int nIndex = static_cast<int>(tolua_tonumber(L, 2, 0));
    if (!self)
        tLuaBindingError(L, "invalid 'self' in function 'operator[]'", nullptr);
    const T* pItem = self->Get(nIndex);
    std::unique_ptr<T> pCopy = pItem ? tLuaDeepCopy(*pItem) : nullptr;
    if (!pCopy)
    {
        lua_pushnil(L);
        return 1;
    }
    tolua_pushusertype(L, pCopy.release(), sElement);
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

template <class T> int tSeti(lua_State* L, const char* sList, const char* sElement)
{
    tolua_Error err;
    if (!tIsList(L, sList, &err) || !tolua_isnumber(L, 2, 0, &err) || !tIsValue(L, 3, sElement, &err) ||
        !tolua_isnoobj(L, 4, &err))
        tLuaBindingError(L, "#ferror in function '.seti'.", &err);
    tcLuaDeepList<T>* self = static_cast<tcLuaDeepList<T>*>(tolua_tousertype(L, 1, 0));
    const int nIndex = static_cast<int>(tolua_tonumber(L, 2, 0));
    const T* pValue = static_cast<const T*>(tolua_tousertype(L, 3, 0));
    if (!self)
        tLuaBindingError(L, "invalid 'self' in function 'operator&[]'", nullptr);
    if (pValue && tLuaInRange(self, nIndex) && !self->Set(nIndex, *pValue))
        tLuaBindingError(L, "a node outside a document cannot be copied with its children", nullptr);
    return 0;
}

template <class T> int tPushBack(lua_State* L, const char* sList, const char* sElement)
{
    tolua_Error err;
    if (!tIsList(L, sList, &err) || !tIsValue(L, 2, sElement, &err) || !tolua_isnoobj(L, 3, &err))
        tLuaBindingError(L, "#ferror in function 'push_back'.", &err);
    tcLuaDeepList<T>* self = static_cast<tcLuaDeepList<T>*>(tolua_tousertype(L, 1, 0));
    const T* pValue = static_cast<const T*>(tolua_tousertype(L, 2, 0));
    if (!self)
        tLuaBindingError(L, "invalid 'self' in function 'push_back'", nullptr);
    if (pValue && !self->Append(*pValue))
        tLuaBindingError(L, "a node outside a document cannot be copied with its children", nullptr);
    return 0;
}
}

template <> std::unique_ptr<tcEntry> tLuaDeepCopy(const tcEntry& value) { return tCopyNode(value); }

template <> std::unique_ptr<tcElementNode> tLuaDeepCopy(const tcElementNode& value) { return tCopyNode(value); }

template <> std::unique_ptr<tcAttribute> tLuaDeepCopy(const tcAttribute& value)
{
    auto p = std::make_unique<tcAttribute>(value.GetOwnerElement());
    tCopyAttributeInto(*p, value);
    return p;
}

template <> std::unique_ptr<tcElement> tLuaDeepCopy(const tcElement& value)
{
    auto p = std::make_unique<tcElement>(value.GetDTD());
    p->SetName(value.GetName());
    p->SetID(value.GetID());
    p->SetClass(value.GetClass());
    p->SetFlags(value.GetFlags());
    // Child relations name other element types of the schema; the copy
    // points at the same ones. Attribute definitions are the element's own.
    for (unsigned i = 0; i < value.GetNumChildren(); ++i)
        if (const tcChildRelation* pRelation = value.GetChildRelation(static_cast<int>(i)))
            p->AddChildElementAt(static_cast<int>(i), *pRelation);
    for (unsigned i = 0; i < value.GetNumAttributes(); ++i)
        if (const tcAttribute* pSrc = value.GetAttribute(static_cast<int>(i)))
        {
            auto pAttr = std::make_unique<tcAttribute>(p.get());
            tCopyAttributeInto(*pAttr, *pSrc);
            p->AddAttribute(pAttr.release());
        }
    return p;
}

#define QUARN_LUA_DEEP_LIST_IMPL(NAME)                                                                                 \
    int tolua_apibind_vector_##NAME##___geti00(lua_State* L)                                                           \
    {                                                                                                                  \
        return tGeti<NAME>(L, "const vector<" #NAME ">", "const " #NAME, nullptr);                                     \
    }                                                                                                                  \
    int tolua_apibind_vector_##NAME##___seti00(lua_State* L) { return tSeti<NAME>(L, "vector<" #NAME ">", #NAME); }    \
    int tolua_apibind_vector_##NAME##___geti01(lua_State* L)                                                           \
    {                                                                                                                  \
        return tGeti<NAME>(L, "vector<" #NAME ">", #NAME, &tolua_apibind_vector_##NAME##___geti00);                    \
    }                                                                                                                  \
    int tolua_apibind_vector_##NAME##__push_back00(lua_State* L)                                                       \
    {                                                                                                                  \
        return tPushBack<NAME>(L, "vector<" #NAME ">", #NAME);                                                         \
    }
QUARN_LUA_DEEP_LIST_IMPL(tcEntry)
QUARN_LUA_DEEP_LIST_IMPL(tcElementNode)
QUARN_LUA_DEEP_LIST_IMPL(tcAttribute)
QUARN_LUA_DEEP_LIST_IMPL(tcElement)
#undef QUARN_LUA_DEEP_LIST_IMPL
