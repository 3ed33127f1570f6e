#include "services/vkDefaultDTDs.h"

#include "foundation/vkLog.h"
#include "foundation/vkLocalisation.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"

namespace
{
constexpr int I = STYLE_INHERIT;
// Element type of the entries.
constexpr unsigned kEntryType = 4;

tcAttribute* tAddAttr(tcDocument* pDoc, tcElement* pElement, const wchar_t* sName, teType eType,
                      teDefaultType eKind, const wchar_t* sDefault, int nID, int nFlags)
{
    return AddElementAttribute(pDoc, pElement, sName, eType, eKind, sDefault, nID, nFlags, true, true);
}

int tNextTypeID(tcDocument* pDoc) { return static_cast<int>(pDoc->GetDTD()->AssignTypeID()); }

void tAttrStyle(tcDocument* pDoc, tcElement* pElement, tcAttribute* pAttr, float fSize, int nB, int nI,
                const wchar_t* sBeforeI, const wchar_t* sAfterI, const wchar_t* sColourF)
{
    tAddStyleAttribute(pDoc, pElement, pAttr, nullptr, fSize, nB, nI, I, I, I, sBeforeI, sAfterI, nullptr, nullptr,
                       sColourF, nullptr, nullptr, nullptr, nullptr);
}

tcAttribute* tFindAttributeOfKind(tcElement* pElement, teDefaultType eKind)
{
    for (unsigned i = 0; i < pElement->GetNumAttributes(); ++i)
        if (tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(i)))
            if (pAttr->GetDefaultType() == eKind)
                return pAttr;
    return nullptr;
}
}

void tCreateDefaultDTDwqDatabase(tcDocument* pDoc)
{
    if (!pDoc || !pDoc->GetDTD())
        return;
    // A second set of types 1, 2 and 4 would make the schema unusable.
    if (pDoc->GetDTD()->GetNumElements() > 0)
    {
        vkLog(L"tCreateDefaultDTDwqDatabase: the document already has %d element types; nothing added",
              static_cast<int>(pDoc->GetDTD()->GetNumElements()));
        return;
    }
    pDoc->AddStyleSet(new tcStyles(L"Default styles"));
    const int nLocked = static_cast<int>(ELEMENTFLAG_NOCHILD | ELEMENTFLAG_NODELETE | ELEMENTFLAG_LOCKCHILDREN |
                                         ELEMENTFLAG_LOCKATTRIBUTES);
    tcElement* pDatabase = AddElement(pDoc, L"Database", NODE_DICTIONARY, 1, nLocked, false, nullptr);
    tcElement* pSection = AddElement(pDoc, L"Section", NODE_SECTION, 2, nLocked, false, nullptr);
    tcElement* pEntry = AddElement(pDoc, L"Entry", NODE_ENTRY, static_cast<int>(kEntryType),
                                   static_cast<int>(ELEMENTFLAG_NOCHILD | ELEMENTFLAG_NODELETE), false, nullptr);
    AddElementChild(pDoc, pDatabase, pSection, CHILD_ONEORMORE, CHILDFLAG_READONLY);
    AddElementChild(pDoc, pSection, pEntry, CHILD_ZEROORMORE, CHILDFLAG_READONLY);

    tcAttribute* pName = tAddAttr(pDoc, pEntry, L"Name", ATTR_CDATA, ATTRDEF_IMPLIED, L"", 1, ATTRFLAG_READONLY);
    const struct
    {
        const wchar_t* sName;
        int nID;
    } aDatabase[] = {{L"Name", 1}, {L"Description", 2}, {L"CreatedBy", 3}, {L"Copyright", 4}, {L"URL", 5},
                     {L"SoundPath", 8}};
    for (const auto& a : aDatabase)
        tAddAttr(pDoc, pDatabase, a.sName, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, a.nID, ATTRFLAG_FIXED);
    tAddAttr(pDoc, pSection, L"Name", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 1, ATTRFLAG_FIXED);
    tAddAttr(pDoc, pSection, L"Options", ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, 2, ATTRFLAG_FIXED);
    tcAttribute* pModified =
        tAddAttr(pDoc, pEntry, L"Modified", ATTR_CDATA, ATTRDEF_DATECHANGED, nullptr, tNextTypeID(pDoc), 0);
    tcAttribute* pCreated =
        tAddAttr(pDoc, pEntry, L"Created", ATTR_CDATA, ATTRDEF_DATECREATED, nullptr, tNextTypeID(pDoc), 0);

    tAddStyleElement(pDoc, pEntry, L"Arial", 10.0f, I, I, I, I, I, nullptr, nullptr, nullptr, nullptr, L"000000",
                     L"FFFFFF", nullptr, nullptr, nullptr);
    tAttrStyle(pDoc, pEntry, pName, -1.0f, STYLE_ON, I, nullptr, nullptr, L"000080");
    tAttrStyle(pDoc, pEntry, pModified, 9.0f, I, I, L" [", L"]", L"808080");
    tAttrStyle(pDoc, pEntry, pCreated, 9.0f, I, STYLE_ON, L" [", L"]", L"808080");
    for (int i = 0; i < pDoc->GetNumStyleSets(); ++i)
        if (tcStyleElement* pStyle = pDoc->GetStyleSet(i)->FindElementStyleByID(kEntryType))
            pStyle->bParagraph = true;
}

bool tCreateUserTrackingAttributesIfNotExist(tcDocument* pDoc)
{
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    tcElement* pEntry = pDTD ? pDTD->GetElementByID(kEntryType) : nullptr;
    if (!pEntry)
        return false;
    const bool bChanged = tFindAttributeOfKind(pEntry, ATTRDEF_USERCHANGED) != nullptr;
    const bool bCreated = tFindAttributeOfKind(pEntry, ATTRDEF_USERCREATED) != nullptr;
    if (bChanged && bCreated)
        return false;
    if (!bChanged)
    {
        tcAttribute* p = tAddAttr(pDoc, pEntry, L"ModifiedBy", ATTR_NDATA, ATTRDEF_USERCHANGED, nullptr,
                                  tNextTypeID(pDoc), 0);
        tAttrStyle(pDoc, pEntry, p, 9.0f, I, I, L"%n[", L"]", nullptr);
    }
    if (!bCreated)
    {
        tcAttribute* p = tAddAttr(pDoc, pEntry, L"CreatedBy", ATTR_NDATA, ATTRDEF_USERCREATED, nullptr,
                                  tNextTypeID(pDoc), 0);
        tAttrStyle(pDoc, pEntry, p, 9.0f, I, STYLE_ON, L" [", L"]", nullptr);
    }
    Evt_ElementAttributesChanged.Trigger(nullptr, pEntry);
    return true;
}

const wchar_t* tGetAttrDefaultTypeString(int nKind)
{
    static const char* const kKeys[] = {
        "DTD_ATTRIBUTE_TYPE_NORMAL",      "DTD_ATTRIBUTE_TYPE_REQUIRED",    "DTD_ATTRIBUTE_TYPE_OPTIONAL",
        "DTD_ATTRIBUTE_TYPE_FIXED",       "DTD_ATTRIBUTE_TYPE_AUTONUMBER",  "DTD_ATTRIBUTE_TYPE_SOUND",
        "DTD_ATTRIBUTE_TYPE_IMAGE",       "DTD_ATTRIBUTE_TYPE_VIDEO",       "DTD_ATTRIBUTE_TYPE_USERCREATED",
        "DTD_ATTRIBUTE_TYPE_USERCHANGED", "DTD_ATTRIBUTE_TYPE_DATECREATED", "DTD_ATTRIBUTE_TYPE_DATECHANGED",
        "DTD_ATTRIBUTE_TYPE_HYPERLINK",
    };
    if (nKind < 0 || nKind >= static_cast<int>(sizeof(kKeys) / sizeof(kKeys[0])))
        return L"?";
    return g_LocEngine.FindTranslation(kKeys[nKind]);
}
