// Per-document display names of element types and attribute definitions
// (from the "DTD"/"AlternativeFieldNames" property, the translation
// equivalent rule and term languages), and privilege checks.
#pragma once

#include <map>
#include <string>

class tcAttribute;
class tcDocument;
class tcElement;

// tcDocDTDInfo holds display names keyed by schema object; valid until the
// schema changes, so it is rebuilt on Evt_DTDStructureHasChanged.
class tcDocDTDInfo
{
public:
    tcDocDTDInfo() = default;
    virtual ~tcDocDTDInfo() = default;

    void InitDocDTDInfo(tcDocument* pDoc);
    void ResetDocDTDInfo();

    tcDocument* m_pDoc = nullptr;
    std::map<tcElement*, std::wstring> m_ElementNames;
    std::map<tcAttribute*, std::wstring> m_AttributeNames;
};

// tcDocInfo is the cache that the document controller keeps for its
// document; it owns its schema info.
class tcDocInfo
{
public:
    tcDocInfo() = default;
    virtual ~tcDocInfo();

    void InitDocInfo(tcDocument* pDoc);
    void ResetDocInfo();

    tcDocument* m_pDoc = nullptr;
    tcDocDTDInfo* m_pDTDInfo = nullptr;

    tcDocInfo(const tcDocInfo&) = delete;
    tcDocInfo& operator=(const tcDocInfo&) = delete;
};

// Whether the document's current user holds the privilege; true while user
// management is off or there are no active users.
bool tCheckPrivilege(tcDocument* pDoc, int nPrivilege);
