// Ordering sibling nodes of one element type by their content: node
// comparators (child text, attribute value, node query, list-item order),
// the per-section configuration of which comparators order which element
// type, the manager holding one configuration per section, and the pass
// that re-sorts a whole document. Runs on the thread that edits the
// document; nothing here takes a lock.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

class tcAttribute;
class tcDocument;
class tcElement;
class tcEntry;
class tcNode;
class tcStrCmp;

// The sort key one comparator computes once per node.
struct tsNodeSortKey
{
    int n = 0;
    std::wstring s;
};

// tcNodeCmp is a comparator of two nodes.
class tcNodeCmp
{
public:
    virtual ~tcNodeCmp() = default;
    // Negative when a goes before b, 0 when they are equal, positive after.
    virtual int CmpNode(tcNode* a, tcNode* b) = 0;
    // A comparator that can answer from keys computed beforehand fills the
    // node's key and answers true; CmpKeys then gives CmpNode's result.
    virtual bool GetKey(tcNode* /*pNode*/, tsNodeSortKey& /*key*/) { return false; }
    virtual int CmpKeys(const tsNodeSortKey& /*a*/, const tsNodeSortKey& /*b*/) { return 0; }
    // Lets go of what the comparator points at.
    virtual void Destroy() {}
};

// tcNodeCmpChildText orders by the text of the first child of an element
// type; a node without that child goes first.
class tcNodeCmpChildText : public tcNodeCmp
{
public:
    tcNodeCmpChildText() = default;
    ~tcNodeCmpChildText() override = default;
    // Neither is owned; without a comparer texts compare by character code.
    void Init(tcElement* pElement, tcStrCmp* pStrCmp);
    int CmpNode(tcNode* a, tcNode* b) override;
    void Destroy() override;

    tcElement* m_pElement = nullptr;
    tcStrCmp* m_pStrCmp = nullptr;
};

// tcNodeCmpAttr orders by an attribute value: numbers numerically, other
// types by their display text.
class tcNodeCmpAttr : public tcNodeCmp
{
public:
    tcNodeCmpAttr() = default;
    ~tcNodeCmpAttr() override = default;
    void Init(tcAttribute* pAttribute, tcStrCmp* pStrCmp);
    int CmpNode(tcNode* a, tcNode* b) override;
    bool GetKey(tcNode* pNode, tsNodeSortKey& key) override;
    int CmpKeys(const tsNodeSortKey& a, const tsNodeSortKey& b) override;
    void Destroy() override;

    tcAttribute* m_pAttribute = nullptr;
    tcStrCmp* m_pStrCmp = nullptr;
};

// tcNodeCmpQuery orders by the result of a node query (model/vkNodeHelpers.h).
class tcNodeCmpQuery : public tcNodeCmp
{
public:
    tcNodeCmpQuery() = default;
    ~tcNodeCmpQuery() override = default;
    void Init(const std::wstring& sQuery, tcStrCmp* pStrCmp);
    int CmpNode(tcNode* a, tcNode* b) override;
    bool GetKey(tcNode* pNode, tsNodeSortKey& key) override;
    int CmpKeys(const tsNodeSortKey& a, const tsNodeSortKey& b) override;

    std::wstring m_sQuery;
    tcStrCmp* m_pStrCmp = nullptr;
};

// tcNodeCmpAttrListItemOrder orders by the position of a single-list
// attribute's item in its list; nodes without an item go first.
class tcNodeCmpAttrListItemOrder : public tcNodeCmp
{
public:
    tcNodeCmpAttrListItemOrder() = default;
    ~tcNodeCmpAttrListItemOrder() override = default;
    void Init(tcAttribute* pAttribute);
    int CmpNode(tcNode* a, tcNode* b) override;
    void Destroy() override;

    tcAttribute* m_pAttribute = nullptr;
};

// The comparators in order: the first result that is not 0, else 0.
int tNodeCmpHelper(tcNode* a, tcNode* b, const std::vector<tcNodeCmp*>& aCmps);

// tcNodeAutoSortConfig says, for one section, which comparators order the
// children of which element type. It owns the comparators and their lists.
class tcNodeAutoSortConfig
{
public:
    tcNodeAutoSortConfig() = default;
    ~tcNodeAutoSortConfig();
    tcNodeAutoSortConfig(const tcNodeAutoSortConfig&) = delete;
    tcNodeAutoSortConfig& operator=(const tcNodeAutoSortConfig&) = delete;

    // Appends to the element type's list, made when missing; takes
    // ownership of the comparator.
    void AddElementCmp(tcElement* pElement, tcNodeCmp* pCmp);
    // Null when the element type has no list.
    const std::vector<tcNodeCmp*>* GetElemNodeCmps(tcElement* pElement) const;
    // Destroys and deletes every comparator and list; the map is empty.
    void Destroy();

    std::map<tcElement*, std::vector<tcNodeCmp*>*> m_mapElementCmps;
};

// tcAutoSortManager holds one configuration per section node and owns them.
class tcAutoSortManager
{
public:
    tcAutoSortManager() = default;
    ~tcAutoSortManager();
    tcAutoSortManager(const tcAutoSortManager&) = delete;
    tcAutoSortManager& operator=(const tcAutoSortManager&) = delete;

    // Null when the section has none.
    tcNodeAutoSortConfig* GetAutoSortConfig(tcNode* pSection) const;
    // Destroys and deletes every configuration; the map is empty.
    void DestroyAutoSort();

    std::map<tcNode*, tcNodeAutoSortConfig*> m_mapConfigs;
};

// tcAutoSortContext is what one re-sort run reports and how it marks the
// entries it changes. It owns nothing.
class tcAutoSortContext
{
public:
    // Sets the set and the dry-run flag; the marking flags stay.
    void InitSortContext(std::set<tcEntry*>* pChanged, bool bDryRun);

    // Receives every entry a run changes (or, dry, would change); not
    // cleared here.
    std::set<tcEntry*>* m_pChangedEntries = nullptr;
    // Report only, change nothing.
    bool m_bDryRun = false;
    // Mark changed entries as changed, with a time stamp when
    // m_bStampChanged is set.
    bool m_bMarkChanged = true;
    bool m_bStampChanged = false;
};

// Re-sorts, in every section that has a configuration, the children of each
// configured element type at every level; logs the time per section.
// Nothing for a null document or manager; the context may be null.
void tAutoResortAll(tcDocument* pDoc, tcAutoSortManager* pManager, tcAutoSortContext* pCtx);
