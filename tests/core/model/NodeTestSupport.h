// Shared helpers of the node tests: a recorder of node events (and of the
// automatic-numbering hook, in the same sequence) and small schemas.
#pragma once

#include "model/vkDTD.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"

#include <string>
#include <vector>

namespace qnode
{
struct tsCall
{
    std::wstring sWhat;
    void* p1;
    void* p2;
};

// Records every node event and, when installed, every renumbering request,
// in the order they happen.
class tcNodeEventLog
{
public:
    tcNodeEventLog()
    {
        for (tcEvent* e : Events())
            e->AddHandler(this, &tcNodeEventLog::Record);
        s_pCurrent = this;
        tsNodeHooks hooks = tGetNodeHooks();
        m_OldHooks = hooks;
        hooks.pfnCalculateAutoNumbering = [](tcNode* p) {
            if (s_pCurrent)
                s_pCurrent->m_aCalls.push_back({L"Renumber", p, p});
        };
        tSetNodeHooks(hooks);
    }
    ~tcNodeEventLog()
    {
        for (tcEvent* e : Events())
            e->RemoveHandler(this);
        tSetNodeHooks(m_OldHooks);
        s_pCurrent = nullptr;
    }
    static void Record(tcEvent* pEvent, void* pContext, void* p1, void* p2)
    {
        static_cast<tcNodeEventLog*>(pContext)->m_aCalls.push_back({pEvent->GetName(), p1, p2});
    }
    // The names only, "Evt_" dropped.
    std::vector<std::wstring> Names() const
    {
        std::vector<std::wstring> a;
        for (const tsCall& c : m_aCalls)
            a.push_back(c.sWhat.rfind(L"Evt_", 0) == 0 ? c.sWhat.substr(4) : c.sWhat);
        return a;
    }
    int Count(const std::wstring& sName) const
    {
        int n = 0;
        for (const std::wstring& s : Names())
            n += s == sName;
        return n;
    }
    void Clear() { m_aCalls.clear(); }

    std::vector<tsCall> m_aCalls;

private:
    static std::vector<tcEvent*> Events()
    {
        return {&Evt_NodeInserted, &Evt_NodeRemoved,       &Evt_NodePostRemove, &Evt_NodeModified,
                &Evt_AttributeModified, &Evt_NodeDeleteFromDoc, &Evt_EntryChanged};
    }
    static inline tcNodeEventLog* s_pCurrent = nullptr;
    tsNodeHooks m_OldHooks;
};

// Adds an element type with a name and ID.
inline tcElement* AddType(tcDTD& dtd, const wchar_t* sName, unsigned int uID, int nClass = NODE_NODE)
{
    tcElement* e = new tcElement(&dtd);
    e->SetName(sName);
    e->SetID(uID);
    e->SetClass(nClass);
    dtd.AddElementLoad(e);
    return e;
}

// Adds an attribute definition to an element type.
inline tcAttribute* AddAttr(tcElement* e, unsigned int uID, teType eType, teDefaultType eKind = ATTRDEF_IMPLIED,
                            const wchar_t* sDefault = nullptr, tcAttrList* pList = nullptr,
                            const wchar_t* sName = nullptr)
{
    tcAttribute* a = new tcAttribute(e);
    a->SetID(uID);
    a->SetType(eType);
    a->SetDefaultType(eKind);
    a->SetDefault(sDefault);
    a->SetName(sName ? sName : (L"a" + std::to_wstring(uID)).c_str());
    if (pList)
        a->SetList(pList);
    e->AddAttribute(a);
    return a;
}

// A node of an element type, made as the document makes it.
template <typename T = tcElementNode>
T* Make(tcElement* e, bool bNoDefaults = false)
{
    T* p = new T;
    p->SetElement(e, bNoDefaults);
    return p;
}
}
