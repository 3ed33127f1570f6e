// Building schemas in code: element types and attribute definitions added
// as a document file's reader adds them. Shared by the sample generator and
// the tests, so it needs nothing but the library.
#pragma once

#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"

namespace qschema
{
inline tcElement* AddType(tcDTD& dtd, const wchar_t* sName, unsigned id, int nClass, unsigned nFlags = 0)
{
    tcElement* e = new tcElement(&dtd);
    e->SetName(sName);
    e->SetID(id);
    e->SetClass(nClass);
    e->SetFlags(nFlags);
    dtd.AddElementLoad(e);
    return e;
}

inline tcAttribute* AddAttr(tcElement* e, unsigned id, teType eType, const wchar_t* sName,
                            teDefaultType eKind = ATTRDEF_IMPLIED, const wchar_t* sDefault = nullptr,
                            tcAttrList* pList = nullptr, unsigned nFlags = 0)
{
    tcAttribute* a = new tcAttribute(e);
    a->SetID(id);
    a->SetType(eType);
    a->SetName(sName);
    a->SetDefaultType(eKind);
    a->SetDefault(sDefault);
    if (pList)
        a->SetList(pList);
    a->SetFlags(nFlags);
    e->AddAttribute(a);
    return a;
}
}
