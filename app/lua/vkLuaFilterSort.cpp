#include "lua/vkLuaFilterSort.h"

#include "lua/vkLuaBindingSupport.h"
#include "lua/vkLuaSchema.h"

namespace
{
// The bytes a script names by address and size, copied before anything
// replaces the place they lie in.
std::vector<unsigned char> tCheckedBytes(lua_State* L, const tcSortMethod* pOwner, const void* pBlock,
                                         unsigned int nSize, int nIndex, const char* sError)
{
    const auto* p = static_cast<const unsigned char*>(pBlock);
    const bool bOwn = pOwner && p && p == pOwner->GetCfgData() && nSize <= pOwner->GetCfgSize();
    if (!bOwn)
        luaschema::CheckBlockData(L, nIndex, pBlock, nSize, sError);
    return nSize && p ? std::vector<unsigned char>(p, p + nSize) : std::vector<unsigned char>();
}

const void* tData(const std::vector<unsigned char>& a) { return a.empty() ? nullptr : a.data(); }
}

namespace luafiltersort
{
bool Pass(tcFilter* self, tcNode* pNode) { return self->Pass(pNode, nullptr); }

bool Pass(tcFilter* self, tcNode* pNode, std::vector<tsHighlight>& aHighlights)
{
    return self->Pass(pNode, &aHighlights);
}

void Optimise(tcFilter* self) { self->Optimise(); }

_tGUID GetID(const tcSortMethod* self) { return self->GetID(); }

std::wstring GetName(const tcSortMethod* self)
{
    const wchar_t* s = self->GetName();
    return s ? s : L"";
}

bool InitUsingCfgData(tcSortMethod* self, lua_State* L, void* pBlock, unsigned int nSize)
{
    const std::vector<unsigned char> a =
        tCheckedBytes(L, self, pBlock, nSize, 2, "#ferror in function 'InitUsingCfgData'.");
    return self->InitUsingCfgData(tData(a), static_cast<unsigned>(a.size()));
}

void SetCfgData(tcSortMethod* self, lua_State* L, void* pBlock, unsigned int nSize)
{
    const std::vector<unsigned char> a = tCheckedBytes(L, self, pBlock, nSize, 2, "#ferror in function 'SetCfgData'.");
    self->SetCfgData(tData(a), static_cast<unsigned>(a.size()));
}

void* GetCfgData(const tcSortMethod* self) { return const_cast<void*>(self->GetCfgData()); }

void SetSort(tcSortMethod* self, lua_State* L, tcSort* pSort)
{
    if (pSort == self->GetSort())
        return;
    if (pSort && !tLuaTakeScriptOwned(pSort))
        tLuaBindingError(L, "'SetSort' refused: the object is not the script's own", nullptr);
    self->SetSort(pSort);
}

int InitializeSort(tcSort* self, lua_State* L, void* pBlock, unsigned int nSize)
{
    const std::vector<unsigned char> a =
        tCheckedBytes(L, nullptr, pBlock, nSize, 2, "#ferror in function 'InitializeSort'.");
    return self->InitializeSort(tData(a), static_cast<unsigned>(a.size()));
}
}
