// The document: one open dictionary, termbase or other document in memory,
// with its schema, node tree, sort methods, style sets, users, special
// types, named blocks, properties, current filters and readers-writer lock.
#pragma once

#include "foundation/vkGUID.h"
#include "foundation/vkProperties.h"
#include "model/vkNodeStore.h"
#include "model/vkSpecialType.h"

#include <wx/datetime.h>

#include <string>
#include <vector>

class tcAutoSortManager;
class tcBlock;
class tcCheckoutController;
class tcDictionary;
class tcDocument;
class tcDTD;
class tcElement;
class tcEvent;
class tcFilter;
class tcIDAssigner;
class tcNode;
class tcOrder;
class tcReadersWriter;
class tcSortMethod;
class tcStyles;
class tcUser;
class tcUserManager;

// The document events: p1 the document; Evt_FilterChanged's p2 is the
// section index.
extern tcEvent Evt_DocumentLoaded;
extern tcEvent Evt_DirtyStateChanged;
extern tcEvent Evt_FilterChanged;

// What a node taken to the clipboard was taken for.
enum
{
    CLIP_CUT = 0,
    CLIP_COPY = 1
};

// The GUID of the table-based sort plug-in, which the default sort method
// uses.
extern const char* const g_sDefaultSortGUID;

// tcDocumentProperties is the typed property list of one document; a value
// change rewrites the document's "Properties" block at once.
class tcDocumentProperties : public tcProperties
{
public:
    explicit tcDocumentProperties(tcDocument* pDoc) : m_pDoc(pDoc) {}
    ~tcDocumentProperties() override = default;

    void OnPropertyValueChanged(unsigned nIndex) override;

    // The document it belongs to (not owned; may be null).
    tcDocument* m_pDoc;
};

// Style sets and their output orders are built by their own unit, which
// fills these hooks at start-up. Until then a document holds no style set
// that it could release; a missing hook is treated as stated beside it.
struct tsDocumentStyleHooks
{
    // Empties and deletes one style set. Missing: the set is not released.
    void (*pfnDeleteStyleSet)(tcStyles* pStyles) = nullptr;
    // The output order of a style set. Missing: null.
    tcOrder* (*pfnGetOrder)(tcStyles* pStyles) = nullptr;
    // Fires Evt_StyleSetDeleted (document, null). Missing: nothing.
    void (*pfnStyleSetDeleted)(tcDocument* pDoc) = nullptr;
};
void tSetDocumentStyleHooks(const tsDocumentStyleHooks& hooks);
const tsDocumentStyleHooks& tGetDocumentStyleHooks();

// tcDocumentBase holds what every document has: the node-ID assigner, the
// schema and the root node.
class tcDocumentBase
{
public:
    // An empty schema, no ID assigner, no root.
    tcDocumentBase();
    // Deletes the ID assigner and the schema; the root tree is the owner's
    // (DeleteDoc first).
    virtual ~tcDocumentBase();

    // Makes the document ready to be filled: Destroy, then a new default ID
    // assigner.
    virtual void CreateDoc(const wchar_t* sType);
    // Drops the ID assigner and replaces the schema by an empty one.
    virtual void Destroy();
    virtual int GetNumSections() = 0;
    virtual tcNode* GetSection(int n) = 0;
    // Fills the defaults of a node that has just been given an ID.
    virtual void DocElementAllocated(tcNode* pNode);

    tcDTD* GetDTD() const { return m_pDTD; }
    // Null before CreateDoc.
    tcIDAssigner* GetIDAssigner() const { return m_pIDAssigner; }
    // Installs a new default assigner that continues from the old one's
    // next ID.
    void RecreateDefaultIDAssigner();
    // Installs pAssigner (owned from now on), continuing from the old next
    // ID.
    void ReassignIDAssigner(tcIDAssigner* pAssigner);

    tcDocumentBase(const tcDocumentBase&) = delete;
    tcDocumentBase& operator=(const tcDocumentBase&) = delete;

protected:
    tcIDAssigner* m_pIDAssigner = nullptr;
    tcDTD* m_pDTD = nullptr;
    tcNode* m_pRoot = nullptr;
};

// tcDocument is one open document. It is used on the main thread, or by a
// thread that holds its readers-writer lock; its operations take no lock
// except the document tracker's during construction and destruction.
class tcDocument : public tcDocumentBase
{
public:
    // Empty: no ID assigner and no user manager until CreateDoc; registered
    // in the document tracker under the next handle.
    tcDocument();
    // The root tree and the deleted trees are the owner's to delete first
    // (DeleteDoc, which also clears the deleted trees).
    ~tcDocument() override;

    // Life cycle.
    void CreateDoc(const wchar_t* sType) override;
    // As the base, and the properties are cleared.
    void Destroy() override;
    int GetNumSections() override;
    tcNode* GetSection(int n) override;
    void DocElementAllocated(tcNode* pNode) override;
    // Deletes the content; sort methods, special types, the ID assigner and
    // the deleted trees stay, and the object can be created again.
    virtual void DeleteDoc();

    // The per-section automatic sorting settings, owned for the document's
    // lifetime; empty at first.
    tcAutoSortManager* GetAutoSortManager() const { return m_pAutoSortManager; }
    // Called by a data source once every block is loaded.
    virtual void OnLoaded();
    virtual tcNode* GetDocumentRoot() { return m_pRoot; }

    // The handle under which the document is registered in the tracker.
    unsigned long long GetHandle() const { return m_nHandle; }

    // Root. The previous root is not deleted. A dictionary root learns its
    // document, through which it deletes its sections.
    void SetDocumentRoot(tcNode* pRoot);
    void SetDictionary(tcDictionary* pDictionary);
    // The root as a dictionary; null when the root is none.
    tcDictionary* GetDictionary();

    // The folder against which relative media paths are resolved; empty
    // when the document has none. Data sources set it.
    const std::wstring& GetDocumentPath() const { return m_sDocumentPath; }
    void SetDocumentPath(const std::wstring& sPath) { m_sDocumentPath = sPath; }

    // Node allocation: detached new nodes that the caller places.
    tcNode* AllocateElementNode(tcElement* pElement);
    // The node gets the element type (bNoDefaults: without default texts);
    // with bAssignID it gets the next ID and its defaults
    // (DocElementAllocated).
    tcNode* AllocateElement(tcElement* pElement, bool bAssignID, bool bNoDefaults);
    // AllocateElement with the text of one text definition made in the same
    // step (tcNode::SetElementWithText): no default to replace, no event.
    tcNode* AllocateElementWithText(tcElement* pElement, bool bAssignID, bool bNoDefaults, const tcAttribute* pAttr,
                                    const wchar_t* sText, size_t nLen = static_cast<size_t>(-1));
    // Null (with an error line) for an unknown ID or name.
    tcNode* AllocateElementByID(unsigned nID, bool bAssignID, bool bNoDefaults);
    tcNode* AllocateElementByName(const wchar_t* sName, bool bAssignID, bool bNoDefaults);
    tcNode* AllocateCDataNode();
    tcNode* AllocateErrorNode();
    tcNode* AllocateTextNode();
    // Where this document's nodes, value slots and texts are kept; a loader
    // that fills texts after allocating holds a tcNodeStoreScope on it.
    tcNodeStore* GetNodeStore() { return &m_NodeStore; }

    // Removal. An entry taken out of the document waits on the deleted list
    // until ClearDeleted; any other tree is only unlinked and is the
    // caller's.
    void DeleteTreeFromDoc(tcNode* pNode);
    // Deletes the tree at once; it is neither unlinked nor are its IDs
    // given back.
    void DeleteTreeFromMem(tcNode* pNode);
    void ClearDeleted();
    void PreDeleteFromDocAll(tcNode* pNode);
    void PreDeleteAll(tcNode* pNode);
    const std::vector<tcNode*>& GetDeleted() const { return m_apDeleted; }

    // Dirty state: the first SetDirty stamps the time and fires
    // Evt_DirtyStateChanged, as does ClearDirty on a dirty document.
    void SetDirty();
    void ClearDirty();
    bool IsDirty() const { return m_bDirty; }
    const wxDateTime& GetTimestamp() const { return m_Timestamp; }
    void SetTimestamp(const wxDateTime& dt) { m_Timestamp = dt; }

    // The document's readers-writer lock.
    tcReadersWriter* GetReadersWriter() const { return m_pReadersWriter; }
    // True while any thread holds the lock for writing.
    bool LockedForWriting() const;
    // Whether the node may be edited now: the user's privilege first, then
    // the check-out controller when one is registered.
    bool RequestModify3(tcNode* pNode, bool bFlag, void* pContext);
    // Not owned; null for none.
    void SetCheckoutController(tcCheckoutController* p) { m_pCheckoutController = p; }
    tcCheckoutController* GetCheckoutController() const { return m_pCheckoutController; }

    // Filters, one current filter per section; never owned.
    void SetFilter(int nSection, tcFilter* pFilter);
    tcFilter* GetCurrentFilter(int nSection) const;
    unsigned GetNumFilters() const { return static_cast<unsigned>(m_apFilters.size()); }

    // Sort methods, owned; sections refer to them by index.
    void AddSortMethod(tcSortMethod* pMethod);
    void DeleteSortMethod(int n);
    tcSortMethod* GetSortMethod(int n) const;
    int GetNumSortMethods() const { return static_cast<int>(m_apSortMethods.size()); }
    int GetSortMethodIndex(const tcSortMethod* pMethod) const;
    // Appends "Default table-based sorting"; the table plug-in must exist.
    void SetupDefaultSorting();

    // Style sets, owned.
    void AddStyleSet(tcStyles* pStyles);
    void DeleteStyleSet(int n);
    void SwopStyleSets(int n1, int n2);
    tcStyles* GetStyleSet(int n) const;
    int GetNumStyleSets() const { return static_cast<int>(m_apStyleSets.size()); }
    int GetStyleSetIndex(const tcStyles* pStyles) const;
    int GetCurrentStyleSet() const { return m_nCurrentStyleSet; }
    void SetCurrentStyleSet(int n) { m_nCurrentStyleSet = n; }
    tcStyles* GetCurrentStyles() const;
    tcOrder* GetCurrentOrder() const;
    int GetNumOrders() const { return GetNumStyleSets(); }
    tcOrder* GetOrderByIndex(int n) const;

    // The node last cut or copied inside this document (not owned).
    void Cut(tcNode* pNode);
    void CopyNode(tcNode* pNode);
    tcNode* GetClipboard() const { return m_pClipboard; }
    unsigned GetClipType() const { return m_nClipType; }

    // Users. The acting user (the one whose privileges and stamps an edit
    // uses) is read and set only here.
    tcUserManager* GetUserManager() const { return m_pUserManager; }
    tcUser* GetActingUser() const;
    void SetActingUser(tcUser* pUser);
    // The acting user, else the logged-on user, else null.
    tcUser* GetCurrentUser() const;

    // Named blocks, in the order first added. SetBlock marks the blocks
    // changed; SetBlockLoad does not. Both copy the bytes.
    void SetBlock(const _tGUID& id, unsigned nBlockNum, const wchar_t* sName, const void* pData, unsigned nSize);
    void SetBlockLoad(const _tGUID& id, unsigned nBlockNum, const wchar_t* sName, const void* pData,
                      unsigned nSize);
    tcBlock* GetBlockByID(const _tGUID& id, unsigned nBlockNum) const;
    unsigned GetNumBlocks() const { return static_cast<unsigned>(m_apBlocks.size()); }
    tcBlock* GetBlock(unsigned n) const;
    void DelBlocks();

    // Properties.
    tcDocumentProperties* GetProperties() const { return m_pProperties; }
    void UpdatePropertiesBlock();
    void PropertiesModified() { UpdatePropertiesBlock(); }
    // False when the block was damaged; the records before the damage are
    // kept.
    bool ReadPropertiesBlock();
    // "Document"/"Type"; "" when there is none.
    std::wstring GetDocumentType() const;
    // Exact, case included; false when the property is missing.
    bool DocumentTypeIs(const wchar_t* sName) const;

    // Special types: at most one record per kind.
    void ResetDefaultSpecialTypes();
    tcSpecialType* FindSpecial(teSpecialType eKind, bool bCreate);
    void AddSpecialType(const tcSpecialType& special);
    void UpdateSpecialsBlock();
    // False when the block was damaged; the pairs before the damage are
    // kept.
    bool ReadSpecialsBlock();

    // This version keeps no templates.
    void ReadTemplatesBlock();
    void UpdateTemplatesBlock();
    void ResetDefaultTemplates() {}

    // What changed since the document was last stored.
    bool m_bUsersChanged = false;
    bool m_bStylesChanged = false;
    bool m_bDTDChanged = false;
    bool m_bPluginsChanged = false;
    bool m_bSortingChanged = false;
    bool m_bRootNodeChanged = false;
    bool m_bReferencesChanged = false;

    std::vector<tcSpecialType> m_aSpecial;

private:
    tcAutoSortManager* m_pAutoSortManager = nullptr;

    static void OnSchemaEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2);
    void OnAttributeIDChanged(tcAttribute* pAttr, unsigned nOldID);
    // pGone: an element type announced for deletion, which counts as absent.
    void OnSchemaItemDeleted(const tcElement* pGone);
    // Clears the clipboard reference when it points into the tree.
    void ForgetClipboardIn(tcNode* pNode);
    void DeleteAllStyleSets();

    tcCheckoutController* m_pCheckoutController = nullptr;
    std::vector<tcNode*> m_apDeleted;
    tcReadersWriter* m_pReadersWriter = nullptr;
    unsigned long long m_nHandle = 0;
    std::vector<tcSortMethod*> m_apSortMethods;
    bool m_bDirty = false;
    std::vector<tcStyles*> m_apStyleSets;
    int m_nCurrentStyleSet = -1;
    tcUserManager* m_pUserManager = nullptr;
    wxDateTime m_Timestamp;
    tcNode* m_pClipboard = nullptr;
    unsigned m_nClipType = CLIP_CUT;
    std::vector<tcBlock*> m_apBlocks;
    std::vector<tcFilter*> m_apFilters;
    tcDocumentProperties* m_pProperties = nullptr;
    std::wstring m_sDocumentPath;
    tcNodeStore m_NodeStore;
};

// After a change of a node: the date-changed and user-changed stamps of the
// node and its ancestors up to its entry are brought up to date.
void tNodeModified(tcDocument* pDoc, tcNode* pNode, bool bDates, bool bUsers);

// The hooks other units take from the document; the library installs them
// once at start-up.
void tInstallDocumentHooks();
