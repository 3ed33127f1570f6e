// Shared helpers of the node and schema tests: recorders of node events
// (and of the automatic-numbering hook, in the same sequence), of schema
// events and of failed assertions, and small schemas.
#pragma once

#include "foundation/vkAssert.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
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

// Records every schema event, and the cross-reference pre-delete event, while
// it lives; m_fnOnCall, when set, is called with each.
class tcSchemaEventLog
{
public:
    tcSchemaEventLog()
    {
        g_EvtGroupDTD.AddHandlerAll(this, &tcSchemaEventLog::Record);
        Evt_RefTypePreDelete.AddHandler(this, &tcSchemaEventLog::Record);
    }
    ~tcSchemaEventLog()
    {
        g_EvtGroupDTD.RemoveHandlerAll(this);
        Evt_RefTypePreDelete.RemoveHandler(this);
    }
    static void Record(tcEvent* pEvent, void* pContext, void* p1, void* p2)
    {
        auto* self = static_cast<tcSchemaEventLog*>(pContext);
        self->m_aCalls.push_back({pEvent->GetName(), p1, p2});
        if (self->m_fnOnCall)
            self->m_fnOnCall(pEvent, p2);
    }
    std::vector<std::wstring> Names() const
    {
        std::vector<std::wstring> a;
        for (const tsCall& c : m_aCalls)
            a.push_back(c.sWhat);
        return a;
    }

    std::vector<tsCall> m_aCalls;
    std::function<void(tcEvent*, void*)> m_fnOnCall;
};

// Records the file and condition of every failed assertion while it lives.
class tcConditionLog : public tcAssertHandler
{
public:
    tcConditionLog() { tcErrorHandlers::RegisterAssertHandler(this); }
    ~tcConditionLog() { tcErrorHandlers::UnregisterAssertHandler(this); }
    void Notify(const char* sFile, int, const char* sCondition, const wchar_t*) override
    {
        m_aFiles.push_back(sFile);
        m_aConditions.push_back(sCondition);
    }
    std::vector<std::string> m_aFiles, m_aConditions;
};

// An ID as an event passes it, in place of a pointer.
inline void* ID(intptr_t n) { return reinterpret_cast<void*>(n); }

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

// Adds a list with the items (each labelled "item").
inline tcAttrList* NewList(tcDTD& dtd, const wchar_t* sName, std::initializer_list<int> aIDs)
{
    auto* p = new tcAttrList(sName);
    p->SetID(dtd.AssignListID());
    for (int n : aIDs)
        p->AddListItem(n, L"item", true);
    dtd.AddAttrListLoad(p);
    return p;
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
