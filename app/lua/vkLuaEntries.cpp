/*
 * Guards script calls on dictionaries, sections and entries before passing them to the model.
 * Missing objects mostly give a neutral result such as null, 0 or an empty string, states the
 * model cannot handle are logged and refused, and ownership or type errors are raised in the
 * script. Nodes change hands in both directions: a section takes a node after tMayTakeForSection
 * agrees, and a removed node returns to the script through tHandBack. The functions at the end
 * replace the generated assignment of the reference cache and the deletion of a dictionary.
 */
#include "lua/vkLuaEntries.h"

#include "lua/vkLuaBindingSupport.h"
#include "lua/vkLuaNodeBindings.h"
#include "lua/vkLuaOwnership.h"

#include "foundation/vkLog.h"
#include "foundation/vkReadersWriter.h"
#include "model/vkDocument.h"
#include "model/vkSchemaEdit.h"

namespace
{
// A section takes a detached node as any node does, whoever made it: the
// script with new, or the document with AllocateElement. Only one that Lua
// collects stays out, since the tree would delete it as well.
bool tMayTakeForSection(lua_State* L, tcLanguage* self, tcNode* pNode, const char* sOperation, const char* sRefusal)
{
    // Null skips this test and is left for tLuaNodeMayTake to judge. A collected node raises a
    // script error, whereas a refusal from tLuaNodeMayTake comes back as false.
    if (pNode && tLuaIsCollected(L, pNode))
        tLuaBindingError(L, sRefusal, nullptr);
    return tLuaNodeMayTake(self, pNode, sOperation);
}
// Expands to two arguments, the operation name and the refusal text, and so fills both of the last
// parameters of tMayTakeForSection.
#define QUARN_COLLECTED(NAME)                                                                                    \
    NAME, "'" NAME "' refused: Lua collects the object (made with new_local); make it with new or AllocateElement"

// The model would assert (and end the process) where a section cannot be
// made: no document, or a document without a sort method.
bool tCanMakeSection(const tcDictionary* self)
{
    // The document is tested first because the sort method count is read through it.
    if (!self->GetDoc() || self->GetDoc()->GetNumSortMethods() <= 0)
    {
        vkLogError(L"tcDictionary: a section needs a document with a sort method");
        return false;
    }
    return true;
}

bool tCanCreate(const tcDictionary* self)
{
    // Any child counts here, not just sections, so a dictionary can only be filled by Create once
    // it is empty.
    if (self->GetNumChildren() != 0)
    {
        vkLogError(L"tcDictionary::Create: the dictionary is not empty");
        return false;
    }
    return tCanMakeSection(self);
}

// A node removed from a section is the caller's from then on.
void tHandBack(tcNode* pNode)
{
    // Ownership passes to the script only if the removal really detached the node. One that still
    // has a parent will be deleted by its tree, and marking it would allow a second delete.
    if (pNode && !pNode->GetParent())
        tLuaMarkScriptOwned(pNode);
}
}

namespace luaentries
{
void Create(tcDictionary* self, wxString& sName, wxString& sLang1Name, int nLang1Options, wxString& sLang2Name,
            int nLang2Options, wxString& sDescription, wxString& sCreatedBy)
{
    // A refusal is logged but raises no script error, and the dictionary stays as it was.
    if (tCanCreate(self))
        self->Create(sName, sLang1Name, nLang1Options, sLang2Name, nLang2Options, sDescription, sCreatedBy);
}

void CreateMonolingual(tcDictionary* self, wxString& sName, wxString& sLangName, int nLangOptions,
                       wxString& sDescription, wxString& sCreatedBy)
{
    if (tCanCreate(self))
        self->CreateMonolingual(sName, sLangName, nLangOptions, sDescription, sCreatedBy);
}

tcLanguage* AddLanguage(tcDictionary* self, wxString& sName, int nOptions)
{
    return tCanMakeSection(self) ? self->AddLanguage(sName, nOptions) : nullptr;
}

tcLanguage* InsertLanguage(tcDictionary* self, wxString& sName, int nPosition, int nOptions)
{
    return tCanMakeSection(self) ? self->InsertLanguage(sName, nPosition, nOptions) : nullptr;
}

bool Destroy(tcDictionary* self)
{
    // Without sections the model's Destroy may run even when there is no document. The false
    // result tells the script that nothing was destroyed.
    if (!self->GetDoc() && self->GetNumSections() != 0)
    {
        vkLogError(L"tcDictionary::Destroy: sections remain and there is no document to delete them");
        return false;
    }
    self->Destroy();
    return true;
}

// In these three comparisons a missing entry gives 0 without asking the model, so a script cannot
// tell that case from a 0 the model returned.
int CmpLemmaSigns(tcLanguage* self, tcEntry* a, tcEntry* b) { return a && b ? self->CmpLemmaSigns(a, b) : 0; }

int CmpLemmaSignsAndHomNumInsert(tcLanguage* self, tcEntry* a, tcEntry* b)
{
    return a && b ? self->CmpLemmaSignsAndHomNumInsert(a, b) : 0;
}

int CmpLemmaSignsAndHomNum(tcLanguage* self, tcEntry* a, tcEntry* b)
{
    return a && b ? self->CmpLemmaSignsAndHomNum(a, b) : 0;
}

int InsertEntry(tcLanguage* self, lua_State* L, tcEntry* pEntry)
{
    // The refusal result is -1, which no valid position can be.
    if (!tMayTakeForSection(L, self, pEntry, QUARN_COLLECTED("InsertEntry")))
        return -1;
    const int nPosition = self->InsertEntry(pEntry);
    // Ownership is recorded after the insertion, when the node already has its place in the
    // section. AddChildLast keeps the same order: check, attach, record.
    tLuaNodeTaken(self, pEntry);
    return nPosition;
}

void AddChildLast(tcLanguage* self, lua_State* L, tcNode* pNode)
{
    if (!tMayTakeForSection(L, self, pNode, QUARN_COLLECTED("AddChildLast")))
        return;
    tLuaAppendChild(self, pNode);
    tLuaNodeTaken(self, pNode);
}

void OnLemmaSignChanged(tcLanguage* self, tcEntry* pEntry, std::vector<tcEntry*>& aChanged, bool bFix)
{
    // An entry of another section, or a detached one, is ignored, and aChanged is then left
    // untouched.
    if (pEntry && pEntry->GetParent() == self)
        self->OnLemmaSignChanged(pEntry, aChanged, bFix);
}

tcEntry* GetEntry(tcLanguage* self, int i)
{
    if (i < 0 || i >= self->GetNumEntries())
        return nullptr;
    tcNode* pChild = self->GetChild(i);
    // A section's children need not all be entries, so the class is checked before the cast. An
    // index in range can therefore still give null.
    return pChild && pChild->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(pChild) : nullptr;
}

void RemoveLemma(tcLanguage* self, tcEntry* pEntry)
{
    // Only this section's own entry may be removed. For any other, the hand-back below could give
    // the script a node it has no claim to.
    if (!pEntry || pEntry->GetParent() != self)
        return;
    self->RemoveLemma(pEntry);
    // Must follow the removal, since tHandBack looks at the parent to see whether the entry is
    // free.
    tHandBack(pEntry);
}

void FindAllExactHomonyms(tcLanguage* self, tcEntry* pEntry, std::vector<tcEntry*>& aOut)
{
    if (pEntry)
        self->FindAllExactHomonyms(pEntry, aOut);
}

int GetNumExactHomonyms(tcLanguage* self, tcEntry* pEntry) { return pEntry ? self->GetNumExactHomonyms(pEntry) : 0; }

void FixHomonymNumbers(tcLanguage* self, tcEntry* pEntry, std::vector<tcEntry*>& aChanged)
{
    if (pEntry)
        self->FixHomonymNumbers(pEntry, aChanged);
}

tcDictionary* GetDictionary(tcLanguage* self)
{
    tcNode* pParent = self->GetParent();
    // A section may be detached or sit under another kind of node, and both cases give null
    // instead of a wrong cast.
    return pParent && pParent->GetClassType() == NODE_DICTIONARY ? static_cast<tcDictionary*>(pParent) : nullptr;
}

void RemoveChild(tcLanguage* self, tcNode* pNode)
{
    if (!pNode || pNode->GetParent() != self)
        return;
    self->RemoveChild(pNode);
    tHandBack(pNode);
}

void SetSearchScript(tcLanguage* self, wxString& s) { self->SetSearchScript(s); }
void SetClickScript(tcLanguage* self, wxString& s) { self->SetClickScript(s); }

void SetRefCache(tcLanguage* self, const std::vector<tcReferences*>& aCache)
{
    // A script may assign the cache to itself; returning here saves the copy and the lock.
    if (&aCache == &self->m_apRefCache)
        return;
    // Without a lock object there is nothing to wait on, so the cache is assigned directly.
    if (!self->m_pReadersWriter)
    {
        self->m_apRefCache = aCache;
        return;
    }
    // The write lock is held until the function returns, so it covers the whole copy and threads
    // that read under the same lock do not see a half-replaced list.
    tcReadersWriterWriteLock lock(self->m_pReadersWriter);
    self->m_apRefCache = aCache;
}

void tLuaLemmaFindReferrers(tcEntry* pEntry, std::vector<tcReferences*>& aOut)
{
    if (pEntry)
        LemmaFindReferrers(pEntry, aOut);
}

void tLuaEntryFindReferred(tcEntry* pEntry, std::vector<tcEntry*>& aOut)
{
    if (pEntry)
        tEntryFindReferred(pEntry, aOut);
}

void tLuaCalculateAutoNumbering(tcNode* pNode)
{
    if (pNode)
        CalculateAutoNumbering(pNode);
}

bool tLuaCalculateAutoNumberingForElement(tcNode* pParent, unsigned int uElementID)
{
    // The && keeps the model from being called with a null parent; false then means nothing was
    // calculated.
    return pParent && CalculateAutoNumberingForElement(pParent, uElementID);
}

wxString tLuaGetAutoNumberString(tcNode* pNode, tcAttribute* pAttr, tcStyleAttribute* pStyle, bool bUseMasks,
                                 tcStyles* pStyles)
{
    // Node and attribute are required, but pStyle and pStyles are passed on as they come, null
    // included.
    if (!pNode || !pAttr)
        return wxString();
    return tGetAutoNumberString(pNode, pAttr, pStyle, bUseMasks, pStyles);
}

wxString tLuaGetAutoNumberStringOverrideNumber(tcNode* pNode, const tcAttribute* pAttr,
                                               const tcStyleAttribute* pStyle, int nNumber, int nSiblings)
{
    if (!pNode || !pAttr)
        return wxString();
    return tGetAutoNumberStringOverrideNumber(pNode, pAttr, pStyle, nNumber, nSiblings);
}

wxString tLuaGetAutoNumbersString(tcNode* pNode, tcStyles* pStyles, bool bUseMasks)
{
    return pNode ? tGetAutoNumbersString(pNode, pStyles, bUseMasks) : wxString();
}

int tLuaGetRecalculatedHomNum(tcLanguage* pSection, tcEntry* pEntry, tcAttribute* pHomNumAttr, tcStyles* pStyles)
{
    // The section, entry and attribute are all needed; pStyles is not tested and goes to the model
    // as given.
    if (!pSection || !pEntry || !pHomNumAttr)
        return 0;
    return tGetRecalculatedHomNum(pSection, pEntry, pHomNumAttr, pStyles);
}

void tLuaFixAutoNumbering(tcDictionary* pDictionary)
{
    if (pDictionary)
        tFixAutoNumbering(pDictionary);
}

void tLuaFixAutoNumbering(tcEntry* pEntry)
{
    if (pEntry)
        tFixAutoNumbering(pEntry);
}

void tLuaFixLangHomonymNumbers(tcLanguage* pSection, bool bMarkChanged)
{
    if (pSection)
        tFixLangHomonymNumbers(pSection, bMarkChanged);
}

int tLuaGetSenseNumber(tcNode* pNode) { return pNode ? GetSenseNumber(pNode) : 0; }
}

int tolua_set_tcLanguage_m_apRefCache(lua_State* L)
{
    tolua_Error err;
    tcLanguage* self = static_cast<tcLanguage*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        tLuaBindingError(L, "invalid 'self' in accessing variable 'm_apRefCache'", nullptr);
    // tolua_isusertype lets nil through, so nil is refused on its own; the next statement
    // dereferences the value.
    if (tolua_isvaluenil(L, 2, &err) || !tolua_isusertype(L, 2, "vector<tcReferences*>", 0, &err))
        tLuaBindingError(L, "#vinvalid type in variable assignment.", &err);
    luaentries::SetRefCache(self, *static_cast<std::vector<tcReferences*>*>(tolua_tousertype(L, 2, nullptr)));
    return 0;
}

int tolua_apibind_tcDictionary_delete00(lua_State* L)
{
    tolua_Error err;
    // Besides the type of the object, this checks that no further arguments were given.
    if (!tolua_isusertype(L, 1, "tcDictionary", 0, &err) || !tolua_isnoobj(L, 2, &err))
        tLuaBindingError(L, "#ferror in function 'delete'.", &err);
    tcDictionary* self = static_cast<tcDictionary*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        tLuaBindingError(L, "invalid 'self' in function 'delete'", nullptr);
    // Without a document the sections could not be deleted the model's way.
    if (!self->GetDoc() && self->GetNumSections() != 0)
    {
        // This refusal comes before ownership is taken, so the script still owns the dictionary
        // and can delete it later, once the sections are gone.
        vkLogError(L"tcDictionary: not deleted, sections remain and there is no document");
        return 0;
    }
    // Taking ownership is what prevents a second delete: once taken, a repeated call stops at this
    // error. A dictionary owned by a document's tree stops here too.
    if (!tLuaTakeScriptOwned(self))
        tLuaBindingError(L, "'delete' refused: the object is not the script's own", nullptr);
    tLuaDeleteBound(self);
    tLuaForgetObject(self);
    return 0;
}

void tLuaDeleteBound(tcDictionary* p)
{
    // With a document this loop is skipped and the sections are left to the dictionary's own
    // destructor.
    if (p && !p->GetDoc())
    {
        // Removing the first section moves the next one to index 0, so three sections take three
        // rounds before GetSection(0) gives null and ends the loop.
        while (tcNode* pSection = p->GetSection(0))
        {
            // Detaching comes before the delete, so the dictionary never holds a pointer to a
            // freed section.
            p->RemoveChild(pSection);
            delete pSection;
        }
    }
    // Deleting null does nothing in C++, so a null p needs no test of its own here.
    delete p;
}
