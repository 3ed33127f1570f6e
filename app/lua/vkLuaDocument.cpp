/*
 * Stands between script calls and tcDocument, checking arguments before the model acts on them.
 * Bad list indexes give null or change nothing, while a broken ownership, access or type rule
 * raises a script error through tLuaBindingError. Calls that replace the schema clear the node
 * tree first through tDropTree. Calls that hand over a style set or sort method pass through
 * tTakeForDocument, which moves ownership from script to document. The two accessors at the end
 * give scripts the document's list of deleted nodes.
 */
#include "lua/vkLuaDocument.h"

#include "lua/vkLuaBindingSupport.h"
#include "lua/vkLuaSchema.h"

#include "model/vkDefaultSchemas.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkTextNode.h"
#include "model/vkSortMethod.h"
#include "scripting/vkLuaExecute.h"

#include <climits>

namespace
{
// Adjacent string literals are joined at compile time, so NAME must be a literal: "AddStyleSet"
// gives "'AddStyleSet' refused: ...".
#define QUARN_DOC_REFUSAL(NAME) "'" NAME "' refused: the object is not the script's own"

// The document deletes what it is handed; only an object the script made
// with new (and has not handed on) may become the document's.
bool tTakeForDocument(lua_State* L, const void* p, const char* sRefusal)
{
    // Null is no error: the caller simply adds nothing.
    if (!p)
        return false;
    // Taking also ends the script's claim, so handing over the same object a second time ends in
    // the error. The error does not return here, so true always means the document may keep the
    // object.
    if (!tLuaTakeScriptOwned(p))
        tLuaBindingError(L, sRefusal, nullptr);
    return true;
}
}

namespace
{
// The schema is replaced below the tree; the tree must go first, and so
// must the nodes the script took out of it.
void tDropTree(tcDocument* pDoc)
{
    // The script's detached nodes are found by the schema they belong to, so this must run while
    // the document still has that schema.
    tLuaDeleteScriptNodesOfSchema(pDoc->GetDTD());
    // A document without a root may still hold removed nodes in its deleted list, so either one is
    // enough to need DeleteDoc.
    if (pDoc->GetDocumentRoot() || !pDoc->GetDeleted().empty())
        pDoc->DeleteDoc();
}
}

namespace luadoc
{
// These three are refused to a document's own code where they are
// registered (tLuaDestroyingBindings).
void CreateDoc(tcDocument* self, std::wstring& sDocType)
{
    tDropTree(self);
    self->CreateDoc(sDocType.c_str());
}

void Destroy(tcDocument* self)
{
    tDropTree(self);
    self->Destroy();
}

void DeleteDoc(tcDocument* self)
{
    // Does not go through tDropTree, so the script's own detached nodes are not swept here as they
    // are in CreateDoc and Destroy.
    self->DeleteDoc();
}

tcUserManager* GetUserManager(tcDocument* self)
{
    // Users, privileges and passwords are the program's own business.
    if (!tLuaRunningCodeIsTrusted())
        tLuaBindingError(nullptr, "'GetUserManager' refused: a document's script has no access to users", nullptr);
    return self->GetUserManager();
}

// The casts in these three are unchecked and rely on the model's allocator making exactly the
// named class. They give the binding the precise type in place of the model's general one.
tcText* AllocateTextNode(tcDocument* self) { return static_cast<tcText*>(self->AllocateTextNode()); }
tcCDATA* AllocateCDataNode(tcDocument* self) { return static_cast<tcCDATA*>(self->AllocateCDataNode()); }
tcErrorNode* AllocateErrorNode(tcDocument* self) { return static_cast<tcErrorNode*>(self->AllocateErrorNode()); }

tcLanguage* GetSection(tcDocument* self, unsigned int nIndex)
{
    // The model takes an int, and an index above INT_MAX would turn negative in the cast:
    // 4294967295 would become -1.
    if (nIndex > static_cast<unsigned int>(INT_MAX) || !self->GetDocumentRoot())
        return nullptr;
    tcNode* p = self->GetSection(static_cast<int>(nIndex));
    // The class is tested before the static_cast, since a root of another kind can have children
    // that are not sections.
    return p && p->IsKindOfClass(NODE_SECTION) ? static_cast<tcLanguage*>(p) : nullptr;
}

tcStyles* GetStyleSet(tcDocument* self, unsigned int nIndex)
{
    // With three style sets, 0 to 2 reach the model and 3 gives null; an empty list gives null for
    // every index.
    return nIndex < static_cast<unsigned int>(self->GetNumStyleSets()) ? self->GetStyleSet(static_cast<int>(nIndex))
                                                                        : nullptr;
}

void AddStyleSet(tcDocument* self, lua_State* L, tcStyles* pStyles)
{
    // A set already in the list belongs to the document, so the ownership test below would raise
    // an error. Testing for it first makes a repeated add harmless.
    if (self->GetStyleSetIndex(pStyles) >= 0)
        return;
    if (tTakeForDocument(L, pStyles, QUARN_DOC_REFUSAL("AddStyleSet")))
        self->AddStyleSet(pStyles);
}

void DeleteStyleSet(tcDocument* self, unsigned int nIndex)
{
    if (nIndex < static_cast<unsigned int>(self->GetNumStyleSets()))
        self->DeleteStyleSet(static_cast<int>(nIndex));
}

void SwopStyleSets(tcDocument* self, int nFirst, int nSecond)
{
    const int n = self->GetNumStyleSets();
    // These indexes are signed, so both ends are checked: with three sets, only 0 to 2 are
    // accepted. One bad index leaves both sets where they are.
    if (nFirst >= 0 && nFirst < n && nSecond >= 0 && nSecond < n)
        self->SwopStyleSets(nFirst, nSecond);
}

tcOrder* GetOrderByIndex(tcDocument* self, unsigned int nIndex)
{
    // The bound is the number of style sets, the same as in GetStyleSet.
    return nIndex < static_cast<unsigned int>(self->GetNumStyleSets())
               ? self->GetOrderByIndex(static_cast<int>(nIndex))
               : nullptr;
}

// In this group the leading :: selects the model's free function rather than the wrapper of the
// same name.
void CreateEmptyVantorDTD(tcDocument* self) { ::CreateEmptyVantorDTD(self); }
void CreateEmptyTermDTD(tcDocument* self) { ::CreateEmptyTermDTD(self); }
void CreateDefaultVantorDTD(tcDocument* self) { ::CreateDefaultVantorDTD(self); }
void CreatePOSAndLabelLists(tcDocument* self) { ::CreatePOSAndLabelLists(self); }
void CreateNounClassList(tcDocument* self) { ::CreateNounClassList(self); }
void CreateXMLPredefinedEntities(tcDocument* self) { ::CreateXMLPredefinedEntities(self); }
void CreateDefaultEntities(tcDocument* self) { ::CreateDefaultEntities(self); }
void CreateDefaultPOSs(tcDocument* self) { ::CreateDefaultPOSs(self); }
void CreateDefaultLabelSets(tcDocument* self) { ::CreateDefaultLabelSets(self); }
void SetupDefaultAutonumbering(tcDocument* self) { ::SetupDefaultAutonumbering(self); }
void CreateDefaultRefLabels(tcDocument* self) { ::CreateDefaultRefLabels(self); }

void SetBlock(tcDocument* self, lua_State* L, _tGUID guid, unsigned int nBlockNum, const wchar_t* sName, void* pData,
              unsigned int nSize)
{
    // The 6 is the script's argument position of nSize: self is 1, guid 2, nBlockNum 3, sName 4
    // and pData 5. L is not counted, so adding a parameter before nSize means changing this
    // number.
    luaschema::CheckBlockData(L, 6, pData, nSize, "#ferror in function 'SetBlock'.");
    // A zero size passes null data, so the model gets no pointer it has no bytes for.
    self->SetBlock(guid, nBlockNum, sName, nSize ? pData : nullptr, nSize);
}

void SetBlockLoad(tcDocument* self, lua_State* L, _tGUID guid, unsigned int nBlockNum, const wchar_t* sName,
                  void* pData, unsigned int nSize)
{
    luaschema::CheckBlockData(L, 6, pData, nSize, "#ferror in function 'SetBlockLoad'.");
    self->SetBlockLoad(guid, nBlockNum, sName, nSize ? pData : nullptr, nSize);
}

const tcBlock* GetBlock(const tcDocument* self, unsigned int nIndex) { return self->GetBlock(nIndex); }

const tcBlock* GetBlockByID(tcDocument* self, _tGUID guid, unsigned int nBlockNum)
{
    return self->GetBlockByID(guid, nBlockNum);
}

void AddSortMethod(tcDocument* self, lua_State* L, tcSortMethod* pMethod)
{
    // As in AddStyleSet, a method the document already holds is left alone before ownership is
    // asked about.
    if (self->GetSortMethodIndex(pMethod) >= 0)
        return;
    if (tTakeForDocument(L, pMethod, QUARN_DOC_REFUSAL("AddSortMethod")))
        self->AddSortMethod(pMethod);
}

tcSortMethod* GetSortMethod(tcDocument* self, unsigned int nIndex)
{
    return nIndex < static_cast<unsigned int>(self->GetNumSortMethods())
               ? self->GetSortMethod(static_cast<int>(nIndex))
               : nullptr;
}

void DeleteSortMethod(tcDocument* self, unsigned int nIndex)
{
    if (nIndex < static_cast<unsigned int>(self->GetNumSortMethods()))
        self->DeleteSortMethod(static_cast<int>(nIndex));
}
}

namespace
{
// The list is the document's own member; the document is never const, so
// the writable view of its const accessor is sound.
std::vector<tcNode*>& tDeletedList(tcDocument* pDoc) { return const_cast<std::vector<tcNode*>&>(pDoc->GetDeleted()); }
}

int tolua_get_tcDocument_m_apDeleted(lua_State* L)
{
    auto* self = static_cast<tcDocument*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        tLuaBindingError(L, "invalid 'self' in accessing variable 'm_apDeleted'", nullptr);
    // Pushes the address of the document's own vector, not a copy, so changes the script makes
    // through it reach the document directly.
    tLuaPushUserType(L, &tDeletedList(self), "vector<tcNode*>");
    return 1;
}

int tolua_set_tcDocument_m_apDeleted(lua_State* L)
{
    auto* self = static_cast<tcDocument*>(tolua_tousertype(L, 1, nullptr));
    tolua_Error err{};
    if (!self)
        tLuaBindingError(L, "invalid 'self' in accessing variable 'm_apDeleted'", nullptr);
    // Nil is tested separately because tolua_isusertype accepts it, and the value is dereferenced
    // below.
    if (tolua_isvaluenil(L, 2, &err) || !tolua_isusertype(L, 2, "vector<tcNode*>", 0, &err))
        tLuaBindingError(L, "#vinvalid type in variable assignment.", &err);
    const auto* pValue = static_cast<const std::vector<tcNode*>*>(tolua_tousertype(L, 2, nullptr));
    // The getter hands out this same vector, so a script may assign it to itself; that is skipped.
    // Otherwise only the pointers are copied, and nodes dropped from the list are not deleted
    // here.
    if (pValue != &tDeletedList(self))
        tDeletedList(self) = *pValue;
    return 0;
}
