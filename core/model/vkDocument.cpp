/*
 * Runs the life of a document, from creation or loading to deletion, and holds its schema, node
 * tree, style sets, sort methods, blocks, properties and users. Raw pointers link these parts, so
 * teardown has an order: nodes are freed before the schema they point into, and the clipboard lets
 * go of nodes before they are deleted. Properties and special types exist as objects and also as
 * blocks; OnLoaded reads the blocks and the two Update methods write them. Schema events keep the
 * special types in step with the schema. Style sets and lower layers are reached through hook
 * functions that have to be installed first.
 */
#include "model/vkDocument.h"
#include "model/vkNodeXML.h"
#include "model/vkDeletionHook.h"
#include "model/vkNodeCmp.h"

#include "foundation/vkAssert.h"
#include "foundation/vkLog.h"
#include "model/vkReference.h"
#include "foundation/vkPaths.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkXML.h"
#include "model/vkCheckoutController.h"
#include "model/vkIDAssigner.h"
#include "model/vkSortMethod.h"
#include "languages/vkSortRegistry.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkBlock.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkHandleMap.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkParseContext.h"
#include "model/vkTextNode.h"
#include "model/vkUser.h"

#include <cstdint>

const char* const g_sDefaultSortGUID = "57DC73A1E00C5940B576AEBED96F40FD";

namespace
{
// Handles start at 1 and never repeat; changed only under the tracker's lock.
unsigned long long s_nNextHandle = 1;

// One set of hooks serves all documents, and each pointer is tested before it is called, since it
// may not be set.
tsDocumentStyleHooks s_StyleHooks;

const wchar_t* const s_sTypeDescription =
    L"This should typically be 'Vantor' for a Vantor dictionary, 'Terminology' for a wqTerm termbase, or "
    L"'wqDatabase' for a wqDatabase document. Also, 'wqCorpus' may be used internally for wqCorpus documents.";

// Reads exactly 32 characters, so sHex must have at least that many.
_tGUID tBlockGUID(const char* sHex) { return tStringToGUID(std::wstring(sHex, sHex + 32)); }

void tStampTime(tcNode* pNode, tcAttribute* pAttr, const wxDateTime& dt)
{
    // Fixed width with leading zeros, as in 2024-03-05 09:07:02, so comparing two stamps as text
    // also compares them in time.
    pNode->SetAttributeS(pAttr, dt.Format(L"%Y-%m-%d %H:%M:%S").wc_str());
}

unsigned tCurrentUserID(const tcDocument* pDoc)
{
    tcUser* pUser = pDoc ? pDoc->GetCurrentUser() : nullptr;
    // 0 stands for no user, and it is also what gets stored in user attributes when nobody is
    // logged on.
    return pUser ? pUser->m_nID : 0;
}

// Descriptors pairs as stored in the "SpecialTypes" block.
std::vector<tsSpecialTypeRecord> tToRecords(const std::vector<tcSpecialType>& aSpecial)
{
    std::vector<tsSpecialTypeRecord> a;
    a.reserve(aSpecial.size());
    for (const tcSpecialType& s : aSpecial)
    {
        tsSpecialTypeRecord r;
        r.nKind = static_cast<int>(s.eID);
        for (const tcAttributeDesc& d : s.aDesc)
            r.aPairs.emplace_back(static_cast<int>(d.idElement), static_cast<int>(d.idAttribute));
        a.push_back(std::move(r));
    }
    return a;
}
}

void tSetDocumentStyleHooks(const tsDocumentStyleHooks& hooks) { s_StyleHooks = hooks; }
const tsDocumentStyleHooks& tGetDocumentStyleHooks() { return s_StyleHooks; }

void tcDocumentProperties::OnPropertyValueChanged(unsigned)
{
    // Ties the properties to their block: a changed value rewrites the whole block and marks it as
    // changed.
    if (m_pDoc)
        m_pDoc->UpdatePropertiesBlock();
}

// ---------------------------------------------------------------------------
// tcDocumentBase

tcDocumentBase::tcDocumentBase() : m_pDTD(new tcDTD) {}

tcDocumentBase::~tcDocumentBase()
{
    delete m_pIDAssigner;
    m_pIDAssigner = nullptr;
    delete m_pDTD;
    m_pDTD = nullptr;
}

// Starts from an empty schema and a new ID assigner, so IDs do not continue from an earlier
// document.
void tcDocumentBase::CreateDoc(const wchar_t*)
{
    Destroy();
    m_pIDAssigner = new tcIDAssigner;
}

// The schema object is replaced and not just emptied, so pointers to the old one or to its element
// types are dead afterwards. The assigner stays null until CreateDoc or a reassignment, which is
// why its users test it.
void tcDocumentBase::Destroy()
{
    delete m_pIDAssigner;
    m_pIDAssigner = nullptr;
    delete m_pDTD;
    m_pDTD = new tcDTD;
}

void tcDocumentBase::DocElementAllocated(tcNode*) {}

void tcDocumentBase::RecreateDefaultIDAssigner() { ReassignIDAssigner(new tcIDAssigner); }

// Takes ownership of pAssigner and carries the numbering over: if the old assigner would give 57
// next, the new one continues at 57. Null is allowed and leaves the document without an assigner.
void tcDocumentBase::ReassignIDAssigner(tcIDAssigner* pAssigner)
{
    unsigned nNext = m_pIDAssigner ? m_pIDAssigner->RetrieveNextID() : 1;
    // Passing the current assigner must change nothing, or it would be deleted and then used.
    if (pAssigner == m_pIDAssigner)
        return;
    delete m_pIDAssigner;
    m_pIDAssigner = pAssigner;
    if (m_pIDAssigner)
        m_pIDAssigner->m_nNextID = nNext;
}

// ---------------------------------------------------------------------------
// tcDocument: life cycle

namespace
{
// The cast is valid because the tracker holds the tcDocument pointers that the constructor added.
bool tHasDTD(void* pObject, const void* pDTD) { return static_cast<tcDocument*>(pObject)->GetDTD() == pDTD; }
}

// Compares with the schema each document has now, so a schema that Destroy has replaced no longer
// finds its document.
tcDocument* tcDocumentManager::FindByDTD(const tcDTD* pDTD)
{
    if (!pDTD)
        return nullptr;
    return static_cast<tcDocument*>(tcDocumentManager::DocumentTracker.FindIf(&tHasDTD, pDTD));
}

tcDocument::tcDocument()
{
    tcHandleMap& tracker = tcDocumentManager::DocumentTracker;
    // The lock covers both taking the number and adding the document, so two documents built at
    // the same time cannot get the same handle.
    tracker.Lock();
    m_nHandle = s_nNextHandle++;
    tracker.Add(this, m_nHandle);
    tracker.Unlock();

    m_pReadersWriter = new tcReadersWriter;
    m_pProperties = new tcDocumentProperties(this);
    m_pAutoSortManager = new tcAutoSortManager;
    ResetDefaultSpecialTypes();

    // The document itself is the context that OnSchemaEvent gets back. The destructor has to
    // remove these handlers, or a later schema change would call into freed memory.
    Evt_ElementAttributeIDChanged.AddHandler(this, &tcDocument::OnSchemaEvent);
    Evt_ElementAttributeDeleted.AddHandler(this, &tcDocument::OnSchemaEvent);
    Evt_ElementDeleted.AddHandler(this, &tcDocument::OnSchemaEvent);
}

// Repeats several steps of DeleteDoc, which is harmless because both leave lists empty and
// pointers null. The base destructor frees the schema only after this body, when the tree and the
// style sets are already gone.
tcDocument::~tcDocument()
{
    // A document that goes without DeleteDoc still frees its tree.
    if (m_pRoot)
        DeleteDoc();
    tForgetEntryXMLWarnings(this);
    tModelObjectDeleted(this);
    tcDocumentManager::DocumentTracker.Remove(m_nHandle);
    Evt_ElementAttributeIDChanged.RemoveHandler(this);
    Evt_ElementAttributeDeleted.RemoveHandler(this);
    Evt_ElementDeleted.RemoveHandler(this);

    DeleteAllStyleSets();
    if (m_pUserManager)
    {
        m_pUserManager->UserManagerDestroy();
        delete m_pUserManager;
        m_pUserManager = nullptr;
    }
    DelBlocks();
    for (tcSortMethod* p : m_apSortMethods)
        delete p;
    m_apSortMethods.clear();

    m_pProperties->Clear();
    delete m_pProperties;
    m_pProperties = nullptr;
    delete m_pReadersWriter;
    m_pReadersWriter = nullptr;
    delete m_pAutoSortManager;
    m_pAutoSortManager = nullptr;
}

void tcDocument::CreateDoc(const wchar_t* sType)
{
    tcDocumentBase::CreateDoc(sType);
    // A second CreateDoc without DeleteDoc must not leak the first manager.
    if (m_pUserManager)
    {
        m_pUserManager->UserManagerDestroy();
        delete m_pUserManager;
    }
    m_pUserManager = new tcUserManager;
    m_pUserManager->UserManagerInit();
    m_apFilters.clear();
    // The property is created with its description and an empty value, then given the type. A null
    // sType leaves the empty text.
    m_pProperties->AddProperty(tTYPE_STRING, L"Document", L"Type", wxString(), wxString(s_sTypeDescription),
                               tMETATYPE_UNSPECIFIED);
    m_pProperties->SetProperty(tTYPE_STRING, L"Document", L"Type", wxString(sType ? sType : L""));
}

// Leaves the tree and the style sets alone. Nodes point into the schema that is replaced here, so
// the tree has to be gone before this is called.
void tcDocument::Destroy()
{
    tcDocumentBase::Destroy();
    m_pProperties->Clear();
}

// Empties the document for reuse but keeps the object and its sort methods, which go in the
// destructor or in DeleteSortMethod.
void tcDocument::DeleteDoc()
{
    // Deleted trees point into the schema destroyed below: free them first.
    ClearDeleted();
    tForgetEntryXMLWarnings(this);
    if (m_pRoot)
    {
        // The clipboard must not keep pointing into the deleted tree.
        ForgetClipboardIn(m_pRoot);
        tcNode* pRoot = m_pRoot;
        // Cleared before the delete, so code reached from the node destructors sees a document
        // without a root and not a half-deleted one.
        m_pRoot = nullptr;
        delete pRoot;
    }
    m_apFilters.clear();
    // The same schema object stays in use and is only emptied, unlike in tcDocumentBase::Destroy.
    m_pDTD->Destroy();
    DeleteAllStyleSets();
    // The flags are reset directly, so Evt_DirtyStateChanged is not triggered as it would be by
    // ClearDirty.
    m_bDirty = false;
    m_bUsersChanged = false;
    m_bStylesChanged = false;
    m_bDTDChanged = false;
    if (m_pUserManager)
    {
        m_pUserManager->UserManagerDestroy();
        delete m_pUserManager;
        m_pUserManager = nullptr;
    }
    DelBlocks();
    m_pProperties->Clear();
}

// Must run once the schema, the tree and the blocks are in place: the special types are checked
// against the schema, and the filter list is sized by the number of sections. Results of the reads
// are not used, so a damaged block is logged and loading goes on.
void tcDocument::OnLoaded()
{
    ReadSpecialsBlock();
    ReadTemplatesBlock();
    ReadPropertiesBlock();
    int nSections = GetNumSections();
    // The list only grows here, so filters that are already set keep their places.
    if (nSections > 0 && m_apFilters.size() < size_t(nSections))
        m_apFilters.resize(size_t(nSections), nullptr);
}

// ---------------------------------------------------------------------------
// Root and sections

void tcDocument::SetDocumentRoot(tcNode* pRoot)
{
    // The former root is not freed here; the caller has to deal with it before setting another.
    m_pRoot = pRoot;
    // Without its document a dictionary root that still has sections ends
    // the process when it is deleted.
    if (pRoot && pRoot->GetClassType() == NODE_DICTIONARY)
        static_cast<tcDictionary*>(pRoot)->SetDoc(this);
}

void tcDocument::SetDictionary(tcDictionary* pDictionary) { SetDocumentRoot(pDictionary); }

tcDictionary* tcDocument::GetDictionary()
{
    return m_pRoot && m_pRoot->GetClassType() == NODE_DICTIONARY ? static_cast<tcDictionary*>(m_pRoot) : nullptr;
}

int tcDocument::GetNumSections()
{
    return m_pRoot ? m_pRoot->GetNumChildrenOfClassType(NODE_SECTION) : 0;
}

tcNode* tcDocument::GetSection(int n)
{
    return m_pRoot ? m_pRoot->GetNthChildOfClassType(NODE_SECTION, n) : nullptr;
}

// ---------------------------------------------------------------------------
// Node allocation

// Node storage aligns pieces to 8 bytes.
static_assert(alignof(tcDictionary) <= 8 && alignof(tcLanguage) <= 8 && alignof(tcEntry) <= 8 &&
                  alignof(tcReferences) <= 8 && alignof(tcSubentry) <= 8 && alignof(tcText) <= 8 &&
                  alignof(tcCDATA) <= 8 && alignof(tcErrorNode) <= 8,
              "a node class needs more alignment than node storage gives");

// The element type's class decides the C++ type of the node, and a class without a case becomes a
// plain tcElementNode. The node does not know its element type yet; AllocateElementWithText sets
// it next.
tcNode* tcDocument::AllocateElementNode(tcElement* pElement)
{
    if (!pElement)
        return nullptr;
    tcNodeStoreScope scope(&m_NodeStore);
    switch (pElement->GetClass())
    {
    case NODE_DICTIONARY: return new tcDictionary;
    case NODE_SECTION: return new tcLanguage;
    case NODE_ENTRY: return new tcEntry;
    case NODE_REFERENCES: return new tcReferences;
    case NODE_SUBENTRY: return new tcSubentry;
    default: return new tcElementNode;
    }
}

tcNode* tcDocument::AllocateElement(tcElement* pElement, bool bAssignID, bool bNoDefaults)
{
    return AllocateElementWithText(pElement, bAssignID, bNoDefaults, nullptr, nullptr);
}

tcNode* tcDocument::AllocateElementWithText(tcElement* pElement, bool bAssignID, bool bNoDefaults,
                                            const tcAttribute* pAttr, const wchar_t* sText, size_t nLen)
{
    // Opened here as well as in AllocateElementNode, so that what SetElementWithText allocates
    // falls within the scope too.
    tcNodeStoreScope scope(&m_NodeStore);
    tcNode* pNode = AllocateElementNode(pElement);
    if (!pNode)
        return nullptr;
    // The element type has to be set before DocElementAllocated runs, because that method goes
    // through the node's attributes.
    pNode->SetElementWithText(pElement, bNoDefaults, pAttr, sText, nLen);
    // The flag governs more than the ID: with false, the list defaults and the date and user
    // stamps are left out as well. Without an assigner the node gets no ID but is still filled.
    if (bAssignID)
    {
        if (m_pIDAssigner)
            pNode->SetID(m_pIDAssigner->AssignID());
        DocElementAllocated(pNode);
    }
    return pNode;
}

tcNode* tcDocument::AllocateElementByID(unsigned nID, bool bAssignID, bool bNoDefaults)
{
    tcElement* pElement = m_pDTD->GetElementByID(nID);
    if (!pElement)
    {
        vkLogError(L"AllocateElementByID: Unknown element type ID: %d", static_cast<int>(nID));
        return nullptr;
    }
    return AllocateElement(pElement, bAssignID, bNoDefaults);
}

tcNode* tcDocument::AllocateElementByName(const wchar_t* sName, bool bAssignID, bool bNoDefaults)
{
    if (!sName)
        return nullptr;
    tcElement* pElement = m_pDTD->FindElementByName(sName);
    if (!pElement)
    {
        vkLogError(L"AllocateElementByName: Unknown element of name: %s", sName);
        return nullptr;
    }
    return AllocateElement(pElement, bAssignID, bNoDefaults);
}

tcNode* tcDocument::AllocateCDataNode()
{
    tcNodeStoreScope scope(&m_NodeStore);
    return new tcCDATA;
}

tcNode* tcDocument::AllocateErrorNode()
{
    tcNodeStoreScope scope(&m_NodeStore);
    return new tcErrorNode;
}

tcNode* tcDocument::AllocateTextNode()
{
    tcNodeStoreScope scope(&m_NodeStore);
    return new tcText;
}

// Fills a new node in two steps per attribute: a default text is turned into list items or other
// data, then date and user attributes are stamped. A new node gets its "changed" stamps along with
// the "created" ones.
void tcDocument::DocElementAllocated(tcNode* pNode)
{
    if (!pNode)
        return;
    const bool bStamps = !g_bAdminNoUpdateTimestamps;
    // Stays invalid until the first date attribute needs it, and is then shared, so all date
    // stamps of one node show the same moment.
    wxDateTime now;
    for (unsigned i = 0; i < pNode->GetNumAttributes(); ++i)
    {
        tcAttribute* pAttr = pNode->GetAttributeDescriptor(static_cast<int>(i));
        if (!pAttr)
            continue;
        const wchar_t* sDefault = pAttr->GetDefault();
        if (sDefault && *sDefault)
        {
            tcAttrList* pList = pAttr->GetList();
            switch (pAttr->GetType())
            {
            case ATTR_LISTN:
            case ATTR_LISTNS:
                if (pList)
                {
                    unsigned nItem = pList->FindByText(sDefault);
                    // A list attribute with several values must not get the default twice, so it
                    // is added only when absent. Item 0 means that the text is not in the list.
                    if (nItem != 0 && !pNode->HasAttributeListID(pAttr, nItem))
                        pNode->AddAttributeListID(pAttr, nItem);
                }
                break;
            case ATTR_LIST:
                if (pList)
                {
                    unsigned nItem = pList->FindByText(sDefault);
                    if (nItem != 0)
                        pNode->SetAttributeListID(pAttr, nItem);
                }
                break;
            case ATTR_NDATA: pNode->SetAttributeDeprecatedByString(pAttr, sDefault, false, wxString(L",")); break;
            default: break;
            }
        }
        // Turning timestamps off affects only the stamps; the default values above are still
        // applied.
        if (!bStamps)
            continue;
        switch (pAttr->GetDefaultType())
        {
        case ATTRDEF_USERCREATED:
        case ATTRDEF_USERCHANGED: pNode->SetAttributeI(pAttr, static_cast<int>(tCurrentUserID(this))); break;
        case ATTRDEF_DATECREATED:
        case ATTRDEF_DATECHANGED:
            if (!now.IsValid())
                now = wxDateTime::Now();
            tStampTime(pNode, pAttr, now);
            break;
        default: break;
        }
    }
}

// ---------------------------------------------------------------------------
// Removal

void tcDocument::DeleteTreeFromDoc(tcNode* pNode)
{
    if (!pNode)
        return;
    // An entry is parked in m_apDeleted and its memory lives on until ClearDeleted, so pointers to
    // it stay valid for now.
    if (tIsEntryNode(pNode))
        m_apDeleted.push_back(pNode);
    // Runs while the subtree is still attached, so PreDeleteFromDoc can reach the node's parents.
    PreDeleteFromDocAll(pNode);
    if (pNode->GetParent())
        pNode->RemoveNode();
}

void tcDocument::DeleteTreeFromMem(tcNode* pNode)
{
    if (!pNode)
        return;
    // Only the clipboard is looked after here. IDs are not given back and PreDeleteFromDoc is not
    // called, in contrast to DeleteTreeFromDoc.
    PreDeleteAll(pNode);
    delete pNode;
}

void tcDocument::ClearDeleted()
{
    std::vector<tcNode*> apDeleted;
    // The member is emptied before the first delete, so anything a node destructor does to
    // m_apDeleted cannot upset this loop.
    apDeleted.swap(m_apDeleted);
    for (tcNode* pNode : apDeleted)
    {
        // Logged before the delete, while the name can still be read, and with a fixed text for
        // nodes that have no element type.
        vkLog(L"DELETING DELETED: %s", pNode->GetElement() ? pNode->GetElementName() : L"(non-element-node-err)");
        PreDeleteAll(pNode);
        delete pNode;
    }
}

// Visits a node before its children, and for each one gives back its ID, drops it from the
// clipboard and lets it react.
void tcDocument::PreDeleteFromDocAll(tcNode* pNode)
{
    if (!pNode)
        return;
    if (m_pIDAssigner)
        m_pIDAssigner->UnassignID(pNode->GetID());
    if (m_pClipboard == pNode)
        m_pClipboard = nullptr;
    pNode->PreDeleteFromDoc();
    for (tcNode* pChild : pNode->GetChildren())
        PreDeleteFromDocAll(pChild);
}

void tcDocument::PreDeleteAll(tcNode* pNode)
{
    if (!pNode)
        return;
    if (m_pClipboard == pNode)
        m_pClipboard = nullptr;
    for (tcNode* pChild : pNode->GetChildren())
        PreDeleteAll(pChild);
}

void tcDocument::ForgetClipboardIn(tcNode* pNode)
{
    // Asks the clipboard node for its ancestry, which spares the walk through the whole tree that
    // PreDeleteAll makes.
    if (m_pClipboard && pNode && m_pClipboard->IsDescendantOf(pNode))
        m_pClipboard = nullptr;
}

// ---------------------------------------------------------------------------
// Dirty state, lock, permission

void tcDocument::SetDirty()
{
    // Only the step from clean to dirty counts: the timestamp records the first change since then,
    // not the latest, and the event is triggered once.
    if (m_bDirty)
        return;
    m_bDirty = true;
    m_Timestamp = wxDateTime::Now();
    // Cut to whole seconds, so 12:00:05.730 becomes 12:00:05.
    m_Timestamp.SetMillisecond(0);
    Evt_DirtyStateChanged.Trigger(this, nullptr);
}

void tcDocument::ClearDirty()
{
    if (!m_bDirty)
        return;
    m_bDirty = false;
    Evt_DirtyStateChanged.Trigger(this, nullptr);
}

bool tcDocument::LockedForWriting() const { return m_pReadersWriter && m_pReadersWriter->m_bLocked; }

tcUser* tcDocument::GetActingUser() const { return m_pUserManager ? m_pUserManager->m_pActingUser : nullptr; }

void tcDocument::SetActingUser(tcUser* pUser)
{
    // Without a user manager the request is dropped, and GetActingUser goes on returning null.
    if (m_pUserManager)
        m_pUserManager->m_pActingUser = pUser;
}

tcUser* tcDocument::GetCurrentUser() const
{
    if (!m_pUserManager)
        return nullptr;
    // An acting user takes precedence over the one logged on, in permission checks as well as in
    // user stamps.
    return m_pUserManager->m_pActingUser ? m_pUserManager->m_pActingUser : m_pUserManager->GetLoggedOnUser();
}

bool tcDocument::RequestModify3(tcNode* pNode, bool bFlag, void* pContext)
{
    if (!pNode)
        return false;
    // The privilege comes first, under the same conditions as in tCheckPrivilege. A user who
    // passes still needs the consent of the checkout controller, if there is one.
    if (m_pUserManager && m_pUserManager->IsEnabled() && m_pUserManager->GetNumActiveUsers() > 0)
    {
        tcUser* pUser = GetCurrentUser();
        if (!pUser || !pUser->HasPrivilege(PRIVILEGE_EDIT_ENTRIES))
            return false;
    }
    if (m_pCheckoutController)
        return m_pCheckoutController->RequestModify(pNode, bFlag, nullptr, pContext);
    return true;
}

// ---------------------------------------------------------------------------
// Filters

void tcDocument::SetFilter(int nSection, tcFilter* pFilter)
{
    if (nSection < 0)
        return;
    // SetFilter(2, p) on an empty list makes three slots, with null in 0 and 1.
    if (m_apFilters.size() < size_t(nSection) + 1)
        m_apFilters.resize(size_t(nSection) + 1, nullptr);
    m_apFilters[size_t(nSection)] = pFilter;
    // The section number travels in the pointer argument, so a handler must cast it back to a
    // number and not follow it.
    Evt_FilterChanged.Trigger(this, reinterpret_cast<void*>(static_cast<intptr_t>(nSection)));
}

tcFilter* tcDocument::GetCurrentFilter(int nSection) const
{
    return nSection >= 0 && size_t(nSection) < m_apFilters.size() ? m_apFilters[size_t(nSection)] : nullptr;
}

// ---------------------------------------------------------------------------
// Sort methods

void tcDocument::AddSortMethod(tcSortMethod* pMethod)
{
    // The document owns the method from here on and deletes it in DeleteSortMethod or in its
    // destructor.
    if (pMethod)
        m_apSortMethods.push_back(pMethod);
}

void tcDocument::DeleteSortMethod(int n)
{
    if (n < 0 || size_t(n) >= m_apSortMethods.size())
        return;
    delete m_apSortMethods[size_t(n)];
    // Methods behind n move down by one, so indexes held elsewhere have to be adjusted.
    m_apSortMethods.erase(m_apSortMethods.begin() + n);
}

tcSortMethod* tcDocument::GetSortMethod(int n) const
{
    return n >= 0 && size_t(n) < m_apSortMethods.size() ? m_apSortMethods[size_t(n)] : nullptr;
}

int tcDocument::GetSortMethodIndex(const tcSortMethod* pMethod) const
{
    for (size_t i = 0; i < m_apSortMethods.size(); ++i)
        if (m_apSortMethods[i] == pMethod)
            return static_cast<int>(i);
    return -1;
}

void tcDocument::SetupDefaultSorting()
{
    tcSortMethod* pSort = new tcSortMethod;
    pSort->Init(tSortGUIDFromHex(g_sDefaultSortGUID));
    pSort->SetName(L"Default table-based sorting");
    pSort->InitUsingCfgData(nullptr, 0);
    // Added before the check below, so the list already owns the method when GetSort is tested.
    m_apSortMethods.push_back(pSort);
    if (!pSort->GetSort())
        tAssert("vkDocument", 938, "pSort->GetSort()");
}

// ---------------------------------------------------------------------------
// Style sets

void tcDocument::AddStyleSet(tcStyles* pStyles)
{
    if (!pStyles)
        return;
    m_apStyleSets.push_back(pStyles);
    // The first set added becomes the current one; later additions leave the choice alone.
    if (m_nCurrentStyleSet < 0)
        m_nCurrentStyleSet = 0;
}

void tcDocument::DeleteStyleSet(int n)
{
    if (n < 0 || size_t(n) >= m_apStyleSets.size())
        return;
    if (s_StyleHooks.pfnDeleteStyleSet)
        s_StyleHooks.pfnDeleteStyleSet(m_apStyleSets[size_t(n)]);
    m_apStyleSets.erase(m_apStyleSets.begin() + n);
    // Keeps the same set current when an earlier one goes: with current index 2, deleting set 0
    // gives 1. Deleting the current set 2 moves on to set 1, and deleting current set 0 gives -1,
    // which the next test lifts to 0 if sets remain.
    if (m_nCurrentStyleSet >= 0 && m_nCurrentStyleSet >= n)
        --m_nCurrentStyleSet;
    if (m_nCurrentStyleSet < 0 && !m_apStyleSets.empty())
        m_nCurrentStyleSet = 0;
    // Called last, when list and current index agree again, so the hook can query the document.
    if (s_StyleHooks.pfnStyleSetDeleted)
        s_StyleHooks.pfnStyleSetDeleted(this);
}

void tcDocument::SwopStyleSets(int n1, int n2)
{
    if (n1 < 0 || size_t(n1) >= m_apStyleSets.size())
        tAssert("vkDocument", 1658, "n1>=0 && n1<m_apStyleSets.size()");
    if (n2 < 0 || size_t(n2) >= m_apStyleSets.size())
        tAssert("vkDocument", 1659, "n2>=0 && n2<m_apStyleSets.size()");
    // The current index is a position and does not follow the sets: if 0 is current, swapping 0
    // and 1 makes the other set current.
    std::swap(m_apStyleSets[size_t(n1)], m_apStyleSets[size_t(n2)]);
}

tcStyles* tcDocument::GetStyleSet(int n) const
{
    return n >= 0 && size_t(n) < m_apStyleSets.size() ? m_apStyleSets[size_t(n)] : nullptr;
}

int tcDocument::GetStyleSetIndex(const tcStyles* pStyles) const
{
    for (size_t i = 0; i < m_apStyleSets.size(); ++i)
        if (m_apStyleSets[i] == pStyles)
            return static_cast<int>(i);
    return -1;
}

tcStyles* tcDocument::GetCurrentStyles() const { return GetStyleSet(m_nCurrentStyleSet); }

tcOrder* tcDocument::GetCurrentOrder() const { return GetOrderByIndex(m_nCurrentStyleSet); }

tcOrder* tcDocument::GetOrderByIndex(int n) const
{
    tcStyles* pStyles = GetStyleSet(n);
    // With no current set the index is -1, GetStyleSet gives null, and so does this.
    return pStyles && s_StyleHooks.pfnGetOrder ? s_StyleHooks.pfnGetOrder(pStyles) : nullptr;
}

void tcDocument::DeleteAllStyleSets()
{
    for (tcStyles* p : m_apStyleSets)
        if (s_StyleHooks.pfnDeleteStyleSet)
            s_StyleHooks.pfnDeleteStyleSet(p);
    m_apStyleSets.clear();
    m_nCurrentStyleSet = -1;
}

// ---------------------------------------------------------------------------
// Clipboard

void tcDocument::Cut(tcNode* pNode)
{
    // Only a borrowed pointer and the kind are noted; the node stays where it is in the tree. That
    // is why the deletion methods have to clear the clipboard.
    m_pClipboard = pNode;
    m_nClipType = CLIP_CUT;
}

void tcDocument::CopyNode(tcNode* pNode)
{
    m_pClipboard = pNode;
    m_nClipType = CLIP_COPY;
}

// ---------------------------------------------------------------------------
// Blocks

void tcDocument::SetBlock(const _tGUID& id, unsigned nBlockNum, const wchar_t* sName, const void* pData,
                          unsigned nSize)
{
    // The difference from SetBlockLoad: this one marks the blocks as changed, while the other
    // leaves the flag to its caller.
    m_bPluginsChanged = true;
    SetBlockLoad(id, nBlockNum, sName, pData, nSize);
}

void tcDocument::SetBlockLoad(const _tGUID& id, unsigned nBlockNum, const wchar_t* sName, const void* pData,
                              unsigned nSize)
{
    vkLog(L"SetBlockLoad(%d,%s,Size=%d)", static_cast<int>(nBlockNum), sName ? sName : L"(null)",
          static_cast<int>(nSize));
    if (tcBlock* pBlock = GetBlockByID(id, nBlockNum))
    {
        // A block with the same ID and number is refilled in place, so its position in the list
        // and pointers to it remain valid.
        pBlock->Set(sName, pData, nSize);
        return;
    }
    tcBlock* pBlock = new tcBlock;
    pBlock->Create(id, nBlockNum, sName, pData, nSize);
    m_apBlocks.push_back(pBlock);
}

tcBlock* tcDocument::GetBlockByID(const _tGUID& id, unsigned nBlockNum) const
{
    for (tcBlock* p : m_apBlocks)
        if (p->GetBlockNum() == nBlockNum && tGUIDsEqual(p->GetID(), id))
            return p;
    return nullptr;
}

tcBlock* tcDocument::GetBlock(unsigned n) const { return n < m_apBlocks.size() ? m_apBlocks[n] : nullptr; }

void tcDocument::DelBlocks()
{
    for (tcBlock* p : m_apBlocks)
        delete p;
    m_apBlocks.clear();
}

// ---------------------------------------------------------------------------
// Properties

void tcDocument::UpdatePropertiesBlock()
{
    vkLog(L"UpdatePropertiesBlock");
    std::vector<unsigned char> a = tWritePropertiesBlock(*m_pProperties);
    // SetBlockLoad does not mark a change, so it has to be done here.
    m_bPluginsChanged = true;
    SetBlockLoad(tBlockGUID(g_sPropertiesBlockGUID), 0, g_sPropertiesBlockName, a.data(),
                 static_cast<unsigned>(a.size()));
}

bool tcDocument::ReadPropertiesBlock()
{
    vkLog(L"ReadPropertiesBlock");
    tcBlock* pBlock = GetBlockByID(tBlockGUID(g_sPropertiesBlockGUID), 0);
    // A document without this block simply has no stored properties, which counts as success.
    if (!pBlock || !pBlock->GetData())
        return true;
    tsBlockReadResult res = tReadPropertiesBlock(pBlock->GetData(), pBlock->GetSize(), *m_pProperties);
    if (!res.bOk)
        vkLogError(L"ReadPropertiesBlock: damaged block at offset %d (%s)", static_cast<int>(res.nOffset),
                   res.sProblem.c_str());
    return res.bOk;
}

std::wstring tcDocument::GetDocumentType() const { return m_pProperties->GetStringS(L"Document", L"Type", L""); }

bool tcDocument::DocumentTypeIs(const wchar_t* sName) const
{
    return m_pProperties->CmpStringS(L"Document", L"Type", sName ? sName : L"") == 0;
}

// ---------------------------------------------------------------------------
// Special types

void tcDocument::ResetDefaultSpecialTypes()
{
    // The two reference kinds are present from the start, with no pairs selected.
    m_aSpecial.clear();
    tcSpecialType s;
    s.eID = SPECIAL_REFTARGET;
    m_aSpecial.push_back(s);
    s.eID = SPECIAL_REFDISPLAY;
    m_aSpecial.push_back(s);
}

// The pointer leads into m_aSpecial and goes stale as soon as another kind is added, so it must
// not be kept.
tcSpecialType* tcDocument::FindSpecial(teSpecialType eKind, bool bCreate)
{
    for (tcSpecialType& s : m_aSpecial)
        if (s.eID == eKind)
            return &s;
    if (!bCreate)
        return nullptr;
    tcSpecialType s;
    s.eID = eKind;
    m_aSpecial.push_back(s);
    return &m_aSpecial.back();
}

void tcDocument::AddSpecialType(const tcSpecialType& special)
{
    if (tcSpecialType* p = FindSpecial(special.eID, false))
        p->aDesc = special.aDesc;
    else
        m_aSpecial.push_back(special);
    UpdateSpecialsBlock();
}

void tcDocument::UpdateSpecialsBlock()
{
    vkLog(L"UpdateSpecialsBlock");
    std::vector<unsigned char> a = tWriteSpecialTypesBlock(tToRecords(m_aSpecial));
    m_bPluginsChanged = true;
    SetBlockLoad(tBlockGUID(g_sSpecialTypesBlockGUID), 0, g_sSpecialTypesBlockName, a.data(),
                 static_cast<unsigned>(a.size()));
}

bool tcDocument::ReadSpecialsBlock()
{
    vkLog(L"ReadSpecialsBlock");
    // Done before the block is looked at, so an absent block or one of an unknown version leaves
    // the defaults, and both count as success.
    ResetDefaultSpecialTypes();
    tcBlock* pBlock = GetBlockByID(tBlockGUID(g_sSpecialTypesBlockGUID), 0);
    if (!pBlock || !pBlock->GetData())
        return true;
    std::vector<tsSpecialTypeRecord> aRecords;
    tsBlockReadResult res = tReadSpecialTypesBlock(pBlock->GetData(), pBlock->GetSize(), aRecords);
    if (!res.bVersionKnown)
        return true;
    for (const tsSpecialTypeRecord& rec : aRecords)
    {
        tcSpecialType* pSpecial = FindSpecial(static_cast<teSpecialType>(rec.nKind), true);
        for (const auto& pair : rec.aPairs)
        {
            unsigned nElement = static_cast<unsigned>(pair.first);
            unsigned nAttribute = static_cast<unsigned>(pair.second);
            if (pSpecial->IsSelected(nElement, nAttribute))
                continue;
            tcElement* pElement = m_pDTD->GetElementByID(nElement);
            // A pair is kept only if the schema knows it, so the schema must be loaded by now.
            // Attribute 0 stands for the element type alone: (12, 0) needs only element type 12,
            // (12, 5) also needs its attribute 5.
            if (pElement && (nAttribute == 0 || pElement->FindAttributeByID(nAttribute)))
                pSpecial->aDesc.emplace_back(nElement, nAttribute);
            else
                vkLog(L"THROWING AWAY: %d %d", pair.first, pair.second);
        }
    }
    // Reported after the loop, so the records that could be read are in use even when the block is
    // damaged.
    if (!res.bOk)
        vkLogError(L"ReadSpecialsBlock: damaged block at offset %d (%s)", static_cast<int>(res.nOffset),
                   res.sProblem.c_str());
    return res.bOk;
}

void tcDocument::ReadTemplatesBlock() { vkLog(L"ReadTemplates"); }
void tcDocument::UpdateTemplatesBlock() { vkLog(L"UpdateTemplatesBlock"); }

// ---------------------------------------------------------------------------
// Schema-change reactions

void tcDocument::OnSchemaEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2)
{
    tcDocument* pDoc = static_cast<tcDocument*>(pContext);
    // What p1 and p2 hold depends on the event: for a changed ID they are the attribute and its
    // old ID packed into a pointer, for a deleted element type p2 is the element type.
    if (pEvent == &Evt_ElementAttributeIDChanged)
        pDoc->OnAttributeIDChanged(static_cast<tcAttribute*>(p1),
                                   static_cast<unsigned>(reinterpret_cast<uintptr_t>(p2)));
    else if (pEvent == &Evt_ElementAttributeDeleted)
        pDoc->OnSchemaItemDeleted(nullptr);
    else if (pEvent == &Evt_ElementDeleted)
        // Announced before the element type goes; it counts as deleted.
        pDoc->OnSchemaItemDeleted(static_cast<const tcElement*>(p2));
}

void tcDocument::OnAttributeIDChanged(tcAttribute* pAttr, unsigned nOldID)
{
    tcElement* pElement = pAttr ? pAttr->GetOwnerElement() : nullptr;
    // Every document hears every schema; only its own schema's changes
    // concern its pairs (the default schemas share their IDs).
    if (!pElement || pElement->GetDTD() != m_pDTD)
        return;
    bool bChanged = false;
    for (tcSpecialType& s : m_aSpecial)
        for (tcAttributeDesc& d : s.aDesc)
            if (d.idElement == pElement->GetID() && d.idAttribute == nOldID)
            {
                vkLog(L"Special type attribute ID changed %d -> %d", static_cast<int>(nOldID),
                      static_cast<int>(pAttr->GetID()));
                // Pairs are stored by ID, so they have to follow: when attribute 5 of element type
                // 12 becomes 9, the pair (12, 5) turns into (12, 9).
                d.idAttribute = pAttr->GetID();
                bChanged = true;
            }
    if (bChanged)
        UpdateSpecialsBlock();
}

// Tests all pairs against the document's own schema instead of looking for the deleted item. An
// event from another document's schema therefore finds the pairs valid and changes nothing.
void tcDocument::OnSchemaItemDeleted(const tcElement* pGone)
{
    bool bChanged = false;
    for (tcSpecialType& s : m_aSpecial)
    {
        for (size_t i = 0; i < s.aDesc.size();)
        {
            const tcAttributeDesc& d = s.aDesc[i];
            tcElement* pElement = m_pDTD->GetElementByID(d.idElement);
            // pGone can still be found by its ID at this moment, so it has to be ruled out by
            // pointer.
            bool bValid = pElement && pElement != pGone &&
                          (d.idAttribute == 0 || pElement->FindAttributeByID(d.idAttribute));
            if (bValid)
            {
                ++i;
                continue;
            }
            vkLog(L"Special type element/attribute deleted");
            // The next pair slides into place i, which is why i advances only when a pair is kept.
            s.aDesc.erase(s.aDesc.begin() + static_cast<long>(i));
            bChanged = true;
        }
    }
    if (bChanged)
        UpdateSpecialsBlock();
}

// ---------------------------------------------------------------------------
// Free functions

void tNodeModified(tcDocument* pDoc, tcNode* pNode, bool bDates, bool bUsers)
{
    if (g_bAdminNoUpdateTimestamps || !pNode || (!bDates && !bUsers))
        return;
    // Null for a node outside an entry; the walk below then goes on to the root.
    tcNode* pEntry = tGetNodeEntry(pNode);
    wxDateTime now;
    // Stamps the node and its ancestors, with one moment shared by all date attributes.
    for (tcNode* p = pNode; p; p = p->GetParent())
    {
        for (unsigned i = 0; i < p->GetNumAttributes(); ++i)
        {
            tcAttribute* pAttr = p->GetAttributeDescriptor(static_cast<int>(i));
            if (!pAttr)
                continue;
            if (bDates && pAttr->GetDefaultType() == ATTRDEF_DATECHANGED)
            {
                if (!now.IsValid())
                    now = wxDateTime::Now();
                tStampTime(p, pAttr, now);
            }
            else if (bUsers && pAttr->GetDefaultType() == ATTRDEF_USERCHANGED)
                p->SetAttributeI(pAttr, static_cast<int>(tCurrentUserID(pDoc)));
        }
        // Tested after the attributes, so the entry itself is stamped and nothing above it is.
        if (p == pEntry)
            break;
    }
}

namespace
{
tcDTD* tHookGetDTD(tcDocument* pDoc) { return pDoc ? pDoc->GetDTD() : nullptr; }

void tHookSchemaRepaired(tcDocument* pDoc)
{
    if (!pDoc)
        return;
    // Both marks are needed: one tells that the schema changed, the other that the document has
    // unsaved changes.
    pDoc->m_bDTDChanged = true;
    pDoc->SetDirty();
}

unsigned int tHookGetNodeID(tcNode* pNode) { return pNode ? pNode->GetID() : 0; }
tcNode* tHookGetParent(tcNode* pNode) { return pNode ? pNode->GetParent() : nullptr; }

bool tHookEntityTest(const tcDocument* pDoc, const wchar_t* sAfterAmpersand)
{
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    if (!pDTD || !sAfterAmpersand || pDTD->GetNumEntities() == 0)
        return false;
    // Built anew from the schema on each call, so changed entities take effect at once.
    tsXMLEntities entities;
    entities.m_cEndChar = pDTD->GetEntityEndChar();
    for (unsigned i = 0; i < pDTD->GetNumEntities(); ++i)
    {
        const wchar_t* sName = pDTD->GetEntity(static_cast<int>(i))->GetEntity();
        if (sName && *sName)
            entities.m_vNames.emplace_back(sName);
    }
    return entities.StartsEntity(sAfterAmpersand);
}

// The document of a node: through the root of its tree, when that is a
// dictionary.
tcUserManager* tHookGetUserManager(tcNode* pNode)
{
    tcNode* pRoot = pNode;
    while (pRoot && pRoot->GetParent())
        pRoot = pRoot->GetParent();
    // A detached subtree, or one whose root is not a dictionary, belongs to no document, so there
    // is no user manager. The class test also makes the cast below valid.
    if (!pRoot || pRoot->GetClassType() != NODE_DICTIONARY)
        return nullptr;
    tcDocument* pDoc = static_cast<tcDictionary*>(pRoot)->GetDoc();
    return pDoc ? pDoc->GetUserManager() : nullptr;
}
}

// Gives the lower layers their way to the document. The schema hooks are set as a whole, whereas
// the node hooks are read, extended by one member and written back.
void tInstallDocumentHooks()
{
    tsSchemaDocumentHooks schema;
    schema.pfnGetDTD = &tHookGetDTD;
    schema.pfnSchemaRepaired = &tHookSchemaRepaired;
    schema.pfnGetNodeID = &tHookGetNodeID;
    schema.pfnGetParent = &tHookGetParent;
    tSetSchemaDocumentHooks(schema);
    tSetXMLDocumentEntityTest(&tHookEntityTest);
    // Other units fill other members of the node hooks.
    tsNodeHooks node = tGetNodeHooks();
    node.pfnGetUserManager = &tHookGetUserManager;
    tSetNodeHooks(node);
}
