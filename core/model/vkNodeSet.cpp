/*
 * Construction registers Handler with Evt_NodePostRemove under the set's own address, and
 * destruction takes it off by that address. Each removal reaches Handler, which passes the removed
 * node to OnEvent to erase its subtree from m_Nodes.
 */
#include "model/vkNodeSet.h"

#include "foundation/vkDebug.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"

#include <vector>

tcNodeSet::tcNodeSet()
{
    tcDebugInfo di("tcNodeSet");
    InitNodeList();
}

tcNodeSet::~tcNodeSet()
{
    tcDebugInfo di("~tcNodeSet");
    // Without this the event would keep the address of a destroyed set.
    Done();
}

void tcNodeSet::InitNodeList()
{
    tcDebugInfo di("InitNodeList");
    if (m_bListening)
        return;
    Evt_NodePostRemove.AddHandler(this, &tcNodeSet::Handler);
    m_bListening = true;
}

void tcNodeSet::Done()
{
    tcDebugInfo di("Done");
    if (!m_bListening)
        return;
    Evt_NodePostRemove.RemoveHandler(this);
    m_bListening = false;
}

void tcNodeSet::AddNode(tcNode* pNode) { m_Nodes.insert(pNode); }

bool tcNodeSet::NodeInSet(tcNode* pNode) const { return m_Nodes.count(pNode) != 0; }

void tcNodeSet::ClearNodes() { m_Nodes.clear(); }

void tcNodeSet::OnEvent(tcNode* pNode)
{
    if (!pNode || m_Nodes.empty())
        return;
    // Walked with an explicit stack, in the same order as a recursion, so
    // that a deep tree cannot exhaust the call stack.
    std::vector<tcNode*> aStack{pNode};
    while (!aStack.empty())
    {
        tcNode* p = aStack.back();
        aStack.pop_back();
        if (!p)
            continue;
        m_Nodes.erase(p);
        const tcNodeChildren aChildren = p->GetChildren();
        // Pushed last to first, so that the first child is popped next: children A and B give A,
        // all below A, then B.
        for (auto it = aChildren.rbegin(); it != aChildren.rend(); ++it)
            aStack.push_back(*it);
    }
}

void tcNodeSet::Handler(tcEvent*, void* pContext, void*, void* p2)
{
    if (p2)
        static_cast<tcNodeSet*>(pContext)->OnEvent(static_cast<tcNode*>(p2));
}
