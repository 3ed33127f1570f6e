// Who owns an object a script reached: objects a script made with a class's
// new are its own until it deletes them or hands them to the model; every
// other object belongs to Lua (collected) or to the model and the program.
// The model reports each destroyed object, and every reference Lua holds to
// it is emptied, so that a later use fails with "invalid 'self' ...".
#pragma once

class tcDTD;
struct lua_State;
struct tsLuaBulkHeld;

// Pushes as tolua++ does, and remembers the reference so that it can be
// emptied when the object is destroyed (a node's is found through the table
// of held nodes, however it was pushed).
void tLuaPushUserType(lua_State* L, void* pObject, const char* sType);

// Marks an object made by new as the script's.
void tLuaMarkScriptOwned(const void* pObject);
// Marks the object a constructor just pushed, unless Lua owns it (new_local
// and .call register it for collection).
void tLuaMarkNewObject(lua_State* L);
// True for an object made by new that the script still owns; forgets it, so
// call it only when the object is about to be deleted or handed over.
bool tLuaTakeScriptOwned(const void* pObject);
bool tLuaIsScriptOwned(const void* pObject);
// True for an object registered for collection in the state (new_local,
// .call, or a result handed to Lua to collect).
bool tLuaIsCollected(lua_State* L, const void* pObject);

// Empties every reference to the object in the library's state and forgets
// its collection mark. The model's deletion hook.
void tLuaForgetObject(const void* pObject);
// Empties the references of objects destroyed while another thread was
// inside Lua; every binding call does it first.
void tLuaForgetPending(lua_State* L);
// Deletes the nodes outside any tree that the script owns and whose element
// types are the schema's, before the schema goes: what the script still
// holds of them then fails with "invalid 'self' ..." instead of reading a
// schema that is gone.
void tLuaDeleteScriptNodesOfSchema(const tcDTD* pDTD);
// Installs tLuaForgetObject as the model's deletion hook.
void tLuaInstallOwnership();

// tcLuaBulkForget is the deletion of many objects at once, a whole document
// for instance: while it lives, objects destroyed on its thread are looked
// up in Lua only when Lua held them as it began, so that a tree no script
// holds goes without a call into Lua per node. Whatever Lua takes meanwhile
// (a push, a new object) sends every later deletion the usual way again.
// Another thread's deletions are not affected; inside another scope of the
// same thread it does nothing.
class tcLuaBulkForget
{
public:
    tcLuaBulkForget();
    ~tcLuaBulkForget();
    tcLuaBulkForget(const tcLuaBulkForget&) = delete;
    tcLuaBulkForget& operator=(const tcLuaBulkForget&) = delete;

    // True while deletions take the short way (for tests).
    bool IsActive() const;

private:
    struct tsLuaBulkHeld* m_pHeld = nullptr;
};
