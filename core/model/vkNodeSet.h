// Sets of nodes that stay free of nodes taken out of their tree.
#pragma once

#include <set>

class tcEvent;
class tcNode;

// tcNodeSet remembers nodes (not owned) while the program works through a
// document. It listens to Evt_NodePostRemove: a node taken out of its parent
// leaves the set together with every node below it. No lock: the set is
// read on the main thread, and the handler runs on the thread that removes.
class tcNodeSet
{
public:
    // Empty and listening.
    tcNodeSet();
    virtual ~tcNodeSet();

    // Starts listening; nothing when already listening.
    void InitNodeList();
    // Stops listening; the members stay.
    void Done();

    void AddNode(tcNode* pNode);
    bool NodeInSet(tcNode* pNode) const;
    void ClearNodes();
    // Drops the node and every node below it, members or not.
    void OnEvent(tcNode* pNode);

    bool IsListening() const { return m_bListening; }
    size_t GetNumNodes() const { return m_Nodes.size(); }

    tcNodeSet(const tcNodeSet&) = delete;
    tcNodeSet& operator=(const tcNodeSet&) = delete;

private:
    static void Handler(tcEvent* pEvent, void* pContext, void* p1, void* p2);

    std::set<tcNode*> m_Nodes;
    bool m_bListening = false;
};
