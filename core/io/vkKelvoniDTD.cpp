/*
 * Stores a document's schema and its style sets as one flat run of int32s, floats, bytes and
 * counted strings, and reads that run back for a range of section versions. Records carry no
 * length of their own, so each reading step must consume exactly what its writing counterpart
 * wrote, even for data it then drops. Loading passes one tsSectionLoad through lists, elements,
 * child relations, entities and references, then styles and orders; each stage looks up by ID what
 * an earlier one added. A count that cannot fit the remaining bytes sets the shared failure flag,
 * which stops the stages that follow. The file functions at the end wrap the same section with its
 * header and a whole-file read or write.
 */
#include "io/vkKelvoniDTD.h"

#include "foundation/vkAssert.h"
#include "foundation/vkLog.h"
#include "io/vkKelvoniStream.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stream.h>
#include <wx/string.h>
#include <wx/wfstream.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

// When false, tLoadStyle gives reference elements a space as group prefix and separator if an old
// section left both empty; when true, the empty strings stay.
bool g_bDTDKeepRefSeparators = false;

namespace
{
// Smallest size of each record, against which the counts read are bounded:
// every string is at least its 4-byte count.
const unsigned SIZE_LIST = 16;      // ID, item count, name, label-set count
const unsigned SIZE_ITEM = 8;       // ID, text
const unsigned SIZE_LABELSET = 4;   // name
const unsigned SIZE_ELEMENT = 20;   // class, ID, flags, name, attribute count
// Six fields of at least 4 bytes each. The list ID that versions from 32 on add is not counted, so
// the bound also holds for older sections.
const unsigned SIZE_ATTRIBUTE = 24; // ID, flags, type, default kind, name, default
const unsigned SIZE_RELATION = 12;  // child ID, constraint, flags
const unsigned SIZE_PAIR = 8;       // two strings, or an ID and a string
const unsigned SIZE_REFLABEL = 12;  // type ID, singular, plural
// A lower bound for every version: the set name stored from version 37 on is left out of the sum.
const unsigned SIZE_STYLESET = 8;   // style count, order count
const unsigned SIZE_STYLE = 8;      // type, element ID
// One int32 and three single bytes: 4 + 3 = 7.
const unsigned SIZE_AUTONUMBER = 7; // style, three flags
const unsigned SIZE_ORDERELEMENT = 8;
// The smallest item is the PCDATA one, 4 + 1 bytes. Attribute and element items also carry a
// 4-byte ID, which makes 9.
const unsigned SIZE_ORDERITEM = 5; // type, visible

const wchar_t* const MSG_DAMAGED = L"ERROR: The DTD and styles section is damaged or truncated (%s).";

// Strings are stored without a null state, so a null name and an empty one load back alike.
const wchar_t* tNonNull(const wchar_t* s) { return s ? s : L""; }

// The reading state of one section.
struct tsSectionLoad
{
    // Held by reference, so every helper goes on reading at the byte where the previous one
    // stopped.
    tcKelvoniReader& r;
    tcDocument* pDoc;
    tcDTD* pDTD;
    // The section version, which decides the fields that are present. A wrong value puts every
    // later read out of step.
    int v;
    // May be null; each use tests it first.
    std::vector<wxString>* pMessages;
    // Never reset during a load: once set, CountOK refuses every further count and
    // Load_DTDAndStyles skips the remaining stages.
    bool bFailed = false;

    // Ends the load for a record that cannot be consumed safely.
    bool Fail(const wchar_t* sWhat)
    {
        // Only the first failure is logged and passed on. Later ones would mostly be consequences
        // of it.
        if (!bFailed)
        {
            vkLogError(MSG_DAMAGED, sWhat);
            if (pMessages)
                pMessages->push_back(wxString::Format(MSG_DAMAGED, sWhat));
        }
        bFailed = true;
        // The constant result lets a caller write "return s.Fail(...)" to report and leave in one
        // step.
        return false;
    }
    // A count read past the end reads as -1; a count larger than the bytes
    // left cannot be genuine. Either ends the load.
    bool CountOK(int nCount, unsigned nItemBytes, const wchar_t* sWhat)
    {
        if (bFailed)
            return false;
        // For example, 1000 attributes at 24 bytes need 24000 bytes left. Testing this before the
        // loop keeps a wild count from creating huge numbers of empty objects.
        if (!r.CanHold(nCount, nItemBytes))
            return Fail(sWhat);
        return true;
    }
    std::wstring Str() { return r.ReadString(); }
};

// A stored number outside the enum is replaced by a plain default instead of being cast, so later
// code meets only known values. The same holds for the two functions below, with "implied" and
// "zero or more" as their defaults.
teType tToType(int n) { return n >= 0 && n < ATTR_MAX ? teType(n) : ATTR_CDATA; }
teDefaultType tToDefaultType(int n) { return n >= 0 && n < ATTRDEF_MAX ? teDefaultType(n) : ATTRDEF_IMPLIED; }
teChildRelationConstraint tToConstraint(int n)
{
    return n >= 0 && n < CHILD_MAXIMUM ? teChildRelationConstraint(n) : CHILD_ZEROORMORE;
}

// Writes the list count and the lists in the layout tLoadLists reads. The next list ID, which the
// reader expects in front of the count, has already been written by Save_DTDAndStyles.
void tWriteLists(tcKelvoniWriter& w, tcDTD* pDTD)
{
    w.WriteInt32(int(pDTD->GetNumLists()));
    for (unsigned i = 0; i < pDTD->GetNumLists(); ++i)
    {
        tcAttrList* pList = pDTD->GetAttrList(int(i));
        unsigned nItems = pList->GetNumItems();
        w.WriteInt32(int(pList->GetID()));
        w.WriteInt32(int(nItems));
        w.WriteString(tNonNull(pList->GetName()));
        for (unsigned j = 0; j < nItems; ++j)
        {
            w.WriteInt32(int(pList->GetItemID(j)));
            w.WriteString(tNonNull(pList->GetItemText(j)));
        }
        // The number of labels is not stored per set: the reader reuses the item count from the
        // head of the list.
        w.WriteInt32(int(pList->GetNumLabelSets()));
        for (unsigned k = 0; k < pList->GetNumLabelSets(); ++k)
        {
            tcLabelSet* pLS = pList->GetLabelSet(k);
            w.WriteString(tNonNull(pLS->GetName()));
            if (!tSoftAssert(pLS->GetNumLabels() == pList->GetNumItems(), __FILE__, __LINE__,
                             "pLS->GetNumLabels() == pList->GetNumItems()"))
            {
                // Labels go out in the set's own index order, each with its ID, and tLoadLists
                // adds them back in that order.
                for (unsigned j = 0; j < nItems; ++j)
                {
                    w.WriteInt32(int(pLS->GetLabelIDFromIndex(j)));
                    w.WriteString(tNonNull(pLS->GetLabelByIndex(j)));
                }
                continue;
            }
            // The reader takes exactly one label per item, so a set out of
            // step is written as one label per item (the item's own text
            // where the set has none) rather than as a record that would
            // misalign everything after it.
            for (unsigned j = 0; j < nItems; ++j)
            {
                unsigned nID = pList->GetItemID(j);
                const wchar_t* sLabel = pLS->GetLabelByID(nID);
                w.WriteInt32(int(nID));
                w.WriteString(tNonNull(sLabel ? sLabel : pList->GetItemText(j)));
            }
        }
    }
}

// Works in two passes: all elements with their attributes first, then all child relations. A
// relation may name an element that comes later in the list, so the reader needs every element in
// place before it resolves child IDs.
void tWriteElements(tcKelvoniWriter& w, tcDTD* pDTD)
{
    w.WriteInt32(int(pDTD->GetNumElements()));
    for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
    {
        tcElement* pEl = pDTD->GetElement(int(i));
        w.WriteInt32(pEl->GetClass());
        w.WriteInt32(int(pEl->GetID()));
        w.WriteInt32(int(pEl->GetFlags()));
        w.WriteString(tNonNull(pEl->GetName()));
        w.WriteInt32(int(pEl->GetNumAttributes()));
        for (unsigned j = 0; j < pEl->GetNumAttributes(); ++j)
        {
            tcAttribute* pAttr = pEl->GetAttribute(int(j));
            w.WriteInt32(int(pAttr->GetID()));
            w.WriteInt32(int(pAttr->GetFlags()));
            w.WriteInt32(int(pAttr->GetType()));
            w.WriteInt32(int(pAttr->GetDefaultType()));
            w.WriteString(pAttr->GetName());
            w.WriteString(pAttr->GetDefault());
            w.WriteInt32(pAttr->GetList() ? int(pAttr->GetList()->GetID()) : 0);
        }
    }
    // These records do not repeat the element's ID. They are matched by position, so this loop
    // must visit the elements in the same order as the one above.
    for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
    {
        tcElement* pEl = pDTD->GetElement(int(i));
        w.WriteInt32(int(pEl->GetNumChildren()));
        for (unsigned j = 0; j < pEl->GetNumChildren(); ++j)
        {
            const tcChildRelation* pRel = pEl->GetChildRelation(int(j));
            w.WriteInt32(pRel->pElement ? int(pRel->pElement->GetID()) : 0);
            w.WriteInt32(int(pRel->eConstraint));
            w.WriteInt32(pRel->nFlags);
        }
    }
}

void tWriteOrder(tcKelvoniWriter& w, tcOrder* pOrder)
{
    // A missing order is written as a count of 0, which keeps the record present for tLoadOrder.
    unsigned nLists = pOrder ? pOrder->GetNumElements() : 0;
    w.WriteInt32(int(nLists));
    for (unsigned i = 0; i < nLists; ++i)
    {
        tcElementOrderItems* pItems = pOrder->GetOrderElementByIndex(i);
        w.WriteInt32(pItems->GetElement() ? int(pItems->GetElement()->GetID()) : 0);
        w.WriteInt32(int(pItems->GetNumOrderItems()));
        for (unsigned j = 0; j < pItems->GetNumOrderItems(); ++j)
        {
            tcOrderItem* pItem = pItems->GetOrderItem(j);
            // The type comes first because it decides whether an ID follows. The visibility byte
            // ends every kind of item.
            w.WriteInt32(pItem->GetType());
            if (pItem->GetType() == ORDER_ELEMENT)
            {
                tcElement* pChild = static_cast<tcOrderElement*>(pItem)->GetElement();
                w.WriteInt32(pChild ? int(pChild->GetID()) : 0);
            }
            else if (pItem->GetType() == ORDER_ATTRIBUTE)
            {
                tcAttribute* pAttr = static_cast<tcOrderAttribute*>(pItem)->GetAttribute();
                w.WriteInt32(pAttr ? int(pAttr->GetID()) : 0);
            }
            w.WriteByte(pItem->IsVisible() ? 1 : 0);
        }
    }
}

// Writes type, target IDs and formatting. Any type other than STYLE_ELEMENT is cast to an
// attribute style, so a new style type would need its own branch here and in tLoadStyle.
void tWriteStyle(tcKelvoniWriter& w, tcStyle* pStyle)
{
    w.WriteInt32(pStyle->GetType());
    if (pStyle->GetType() == STYLE_ELEMENT)
    {
        tcStyleElement* p = static_cast<tcStyleElement*>(pStyle);
        w.WriteInt32(p->pElement ? int(p->pElement->GetID()) : 0);
    }
    else
    {
        tcStyleAttribute* p = static_cast<tcStyleAttribute*>(pStyle);
        w.WriteInt32(p->pElement ? int(p->pElement->GetID()) : 0);
        w.WriteInt32(p->pAttribute ? int(p->pAttribute->GetID()) : 0);
        // Only attribute styles carry automatic numbers. Each level takes 7 bytes, the figure in
        // SIZE_AUTONUMBER.
        w.WriteInt32(int(p->aAutoNumber.size()));
        for (const tcAutoNumber& a : p->aAutoNumber)
        {
            w.WriteInt32(a.eStyle);
            w.WriteByte(a.bAlways ? 1 : 0);
            w.WriteByte(a.bBreadth ? 1 : 0);
            w.WriteByte(a.bDepth ? 1 : 0);
        }
    }
    // All formatting travels in this one string, the form tLoadStyle expects from version 51 on.
    // Formatting fields added inside the string leave the layout of the section unchanged.
    w.WriteString(pStyle->GetStyleAsCSVString());
}

// ---------------------------------------------------------------------------
// Reading

void tLoadLists(tsSectionLoad& s)
{
    // The counter is stored ahead of the lists and is part of the section only from version 32 on,
    // as is everything else read here.
    s.pDTD->SetNextListID(unsigned(s.r.ReadInt32()));
    int nLists = s.r.ReadInt32();
    vkLog(L"Lists: %d", nLists);
    if (!s.CountOK(nLists, SIZE_LIST, L"lists"))
        return;
    for (int i = 0; i < nLists && !s.bFailed; ++i)
    {
        int nID = s.r.ReadInt32();
        int nItems = s.r.ReadInt32();
        std::wstring sName = s.Str();
        tcAttrList* pList = new tcAttrList(sName.c_str());
        pList->SetID(unsigned(nID));
        // The list joins the schema before its items are read, so a bad item count below leaves a
        // named list without items in the schema.
        s.pDTD->AddAttrListLoad(pList);
        if (!s.CountOK(nItems, SIZE_ITEM, L"list items"))
            return;
        for (int j = 0; j < nItems; ++j)
        {
            int nItemID = s.r.ReadInt32();
            std::wstring sText = s.Str();
            pList->AddListItem(nItemID, sText.c_str(), true);
        }
        int nSets = s.r.ReadInt32();
        // Each set holds a name and one label per item, so its smallest size depends on the list:
        // with 3 items it is 4 + 3 * 8 = 28 bytes. nItems has passed CountOK by now, which makes
        // the conversion to unsigned valid.
        if (!s.CountOK(nSets, SIZE_LABELSET + unsigned(nItems) * SIZE_ITEM, L"label sets"))
            return;
        for (int k = 0; k < nSets; ++k)
        {
            tcLabelSet* pLS = new tcLabelSet();
            std::wstring sSetName = s.Str();
            pLS->SetName(sSetName.c_str());
            for (int j = 0; j < nItems; ++j)
            {
                int nItemID = s.r.ReadInt32();
                std::wstring sLabel = s.Str();
                pLS->AddLabel(unsigned(nItemID), sLabel.c_str());
            }
            pList->AddLabelSetLoad(pLS);
            if (s.v <= 50)
            {
                // Older writers kept labels in the order they were made.
                for (int j = 0; j < nItems; ++j)
                {
                    // Brings the labels into item order by swapping. With items 5, 6, 7 and labels
                    // 7, 5, 6, the first step swaps positions 0 and 1 to give 5, 7, 6, and the
                    // second swaps 1 and 2 to give 5, 6, 7. An item without a label (nAt < 0) is
                    // passed over.
                    int nAt = pLS->GetIndexFromID(pList->GetItemID(unsigned(j)));
                    if (nAt >= 0 && nAt != j)
                        pLS->SwopLabels(j, nAt);
                }
            }
        }
    }
}

// Corrects stored flags of particular built-in attributes according to the section version. The
// tests add up: a version 30 section passes through both groups, a version 40 one only through the
// second. It must run after the flags have been read, since SetFlags would overwrite the
// corrections.
void tAdjustAttributeFlags(int v, unsigned nElementID, tcAttribute* pAttr)
{
    unsigned nID = pAttr->GetID();
    if (v <= 30 && nElementID == 7 && nID == 1)
        pAttr->EnableFlags(ATTRFLAG_READONLY);
    if (v <= 30 && nElementID == 4)
    {
        if (nID == 1 || nID == 6)
            pAttr->EnableFlags(ATTRFLAG_READONLY);
        else if (nID == 8)
            pAttr->EnableFlags(ATTRFLAG_READONLY | ATTRFLAG_NOOUTPUT);
    }
    // This group removes flags that the section may have stored, whereas the groups above add
    // flags that it may lack.
    if (v <= 47 && nElementID == 4)
    {
        if (nID == 21)
            pAttr->ClearFlags(ATTRFLAG_NOF1 | ATTRFLAG_NOCOMPARE);
        else if (nID == 20)
            pAttr->ClearFlags(ATTRFLAG_NOF1);
    }
    // Applies to every version, so this flag does not survive a load.
    pAttr->ClearFlags(ATTRFLAG_NEVERNULL_DEPRECATED);
}

// Reads the elements with their attributes, repairs attribute IDs that clash and raises the type
// ID counter where needed. Lists must be loaded already, because attributes refer to them by ID.
void tLoadElements(tsSectionLoad& s)
{
    static const wchar_t* const MSG_ELEMENT_AS_ATTRIBUTE =
        L"WARNING: DTD element ID (%d) is also used as an attribute ID. This probably won't cause problems, but "
        L"it's better to try fix it. Please contact Kelvora support if you would like assistance with this.";
    static const wchar_t* const MSG_ATTRIBUTE_AS_ELEMENT =
        L"WARNING: DTD attribute ID (%d) (for element %d) is also used as an element ID. This probably won't "
        L"cause problems, but it's better to try fix it. Please contact Kelvora support if you would like "
        L"assistance with this.";

    int nElements = s.r.ReadInt32();
    vkLog(L"Elements: %d", nElements);
    if (!s.CountOK(nElements, SIZE_ELEMENT, L"element types"))
        return;
    // The IDs met so far. An ID shared by an element and an attribute is reported by whichever of
    // the two is read second, so a single pass finds clashes in both directions. Such clashes only
    // cause a warning; no ID changes.
    std::set<unsigned> aElementIDs, aAttributeIDs;
    std::vector<tcAttribute*> apDuplicates;
    for (int i = 0; i < nElements && !s.bFailed; ++i)
    {
        tcElement* pEl = new tcElement(s.pDTD);
        s.pDTD->AddElementLoad(pEl);
        pEl->SetClass(s.r.ReadInt32());
        unsigned nElID = unsigned(s.r.ReadInt32());
        pEl->SetID(nElID);
        aElementIDs.insert(nElID);
        // The attribute set holds only IDs above 9999, so the small fixed attribute IDs cause no
        // warning here.
        if (aAttributeIDs.count(nElID) && s.pMessages)
            s.pMessages->push_back(wxString::Format(MSG_ELEMENT_AS_ATTRIBUTE, int(nElID)));
        pEl->SetFlags(unsigned(s.r.ReadInt32()));
        std::wstring sName = s.Str();
        pEl->SetName(sName.c_str());

        int nAttrs = s.r.ReadInt32();
        if (!s.CountOK(nAttrs, SIZE_ATTRIBUTE, L"attributes"))
            return;
        for (int j = 0; j < nAttrs; ++j)
        {
            tcAttribute* pAttr = new tcAttribute(pEl);
            unsigned nID = unsigned(s.r.ReadInt32());
            pAttr->SetID(nID);
            pAttr->SetFlags(unsigned(s.r.ReadInt32()));
            pAttr->SetType(tToType(s.r.ReadInt32()));
            pAttr->SetDefaultType(tToDefaultType(s.r.ReadInt32()));
            std::wstring sAttrName = s.Str();
            pAttr->SetName(sAttrName.c_str());
            std::wstring sDefault = s.Str();
            pAttr->SetDefault(sDefault.c_str());
            pEl->AddAttribute(pAttr);
            bool bDuplicate = false;
            // Keeps the counter above each attribute ID read. With the counter at 11000, an
            // attribute with ID 12000 moves it to 12001.
            if (nID >= s.pDTD->GetNextTypeID())
            {
                // An ID at the top of the range would wrap the counter to 0;
                // such an attribute gets a fresh ID below instead.
                if (nID == std::numeric_limits<unsigned>::max())
                    bDuplicate = true;
                else
                    s.pDTD->SetNextTypeID(nID + 1);
            }
            if (nID > 9999)
            {
                // IDs from the counter are unique across the schema; the
                // fixed ones below it may repeat between element types.
                if (aAttributeIDs.count(nID))
                    bDuplicate = true;
                else
                    aAttributeIDs.insert(nID);
                if (aElementIDs.count(nID) && s.pMessages)
                    s.pMessages->push_back(wxString::Format(MSG_ATTRIBUTE_AS_ELEMENT, int(nID), int(nElID)));
            }
            if (bDuplicate)
                apDuplicates.push_back(pAttr);
            // Needs the element ID as well as the attribute's own, because the small attribute IDs
            // mean something only within their element.
            tAdjustAttributeFlags(s.v, nElID, pAttr);
            // Sections before version 32 have neither lists nor this field; reading it there would
            // swallow the start of the next record.
            if (s.v >= 32)
            {
                int nListID = s.r.ReadInt32();
                if (nListID != -1)
                    pAttr->SetList(s.pDTD->FindListByID(unsigned(nListID)));
            }
        }
    }
    // New IDs are handed out only after all elements are read. By then the counter has passed the
    // attribute IDs in the section, so a fresh ID cannot collide with an attribute that was still
    // to come.
    for (tcAttribute* pAttr : apDuplicates)
    {
        unsigned nNew = s.pDTD->AssignTypeID();
        // The message is built before SetID below, so it shows the clashing ID and not the new
        // one.
        if (s.pMessages)
            s.pMessages->push_back(wxString::Format(
                L"WARNING: Non-unique attribute ID (%d) for attribute %s. Reassigning a new type ID.",
                int(pAttr->GetID()), pAttr->GetName()));
        pAttr->SetID(nNew);
    }
}

// Reads one group of relations per element, matched purely by position. The schema must therefore
// hold the elements just read, in their stored order, and nothing before them.
void tLoadChildRelations(tsSectionLoad& s, unsigned nElements)
{
    for (unsigned i = 0; i < nElements && !s.bFailed; ++i)
    {
        tcElement* pEl = s.pDTD->GetElement(int(i));
        int nRelations = s.r.ReadInt32();
        if (!s.CountOK(nRelations, SIZE_RELATION, L"child relations"))
            return;
        for (int j = 0; j < nRelations; ++j)
        {
            unsigned nChildID = unsigned(s.r.ReadInt32());
            int nConstraint = s.r.ReadInt32();
            int nFlags = s.r.ReadInt32();
            // A relation to a type the schema lacks is dropped; its fields
            // are consumed, so the rest stays in step.
            tcElement* pChild = s.pDTD->GetElementByID(nChildID);
            if (pChild)
                pEl->AddChildElement(pChild, tToConstraint(nConstraint), nFlags);
        }
    }
}

// Reads the entities and, from version 44 on, the cross-reference types and their label sets. An
// older section goes straight on to the styles.
void tLoadEntitiesAndReferences(tsSectionLoad& s)
{
    int nEntities = s.r.ReadInt32();
    if (!s.CountOK(nEntities, SIZE_PAIR, L"entities"))
        return;
    for (int i = 0; i < nEntities; ++i)
    {
        std::wstring sName = s.Str();
        std::wstring sText = s.Str();
        s.pDTD->AddEntity(sName.c_str(), sText.c_str());
    }
    // One byte is stored here from version 34 on. Its value is not used, but it has to be consumed
    // to stay in step.
    if (s.v >= 34)
        s.r.ReadByte();
    if (s.v < 44)
        return;
    int nTypes = s.r.ReadInt32();
    if (!s.CountOK(nTypes, SIZE_PAIR, L"cross-reference types"))
        return;
    for (int i = 0; i < nTypes; ++i)
    {
        int nID = s.r.ReadInt32();
        std::wstring sName = s.Str();
        s.pDTD->AddCrossRefType(new tcRefType(nID, sName.c_str()));
    }
    int nSets = s.r.ReadInt32();
    if (!s.CountOK(nSets, SIZE_PAIR, L"reference label sets"))
        return;
    for (int i = 0; i < nSets && !s.bFailed; ++i)
    {
        std::wstring sName = s.Str();
        int nLabels = s.r.ReadInt32();
        // The unique_ptr owns the set until release() hands it to the schema.
        std::unique_ptr<tcRefLabelSet> pSet(new tcRefLabelSet());
        pSet->SetName(sName.c_str());
        if (!s.CountOK(nLabels, SIZE_REFLABEL, L"reference labels"))
        {
            // The set is still added when its label count is bad, with its name but no labels.
            s.pDTD->AddRefLabelSet(pSet.release());
            return;
        }
        for (int j = 0; j < nLabels; ++j)
        {
            int nTypeID = s.r.ReadInt32();
            std::wstring sSingular = s.Str();
            std::wstring sPlural = s.Str();
            pSet->AddLabel(nTypeID, sSingular.c_str(), sPlural.c_str());
        }
        s.pDTD->AddRefLabelSet(pSet.release());
    }
}

// Replaces the flags read from sections up to version 41 with fixed ones chosen by element ID;
// every ID not named here ends up with 0. It has to run after tLoadChildRelations, because it also
// overwrites the flags of each child relation.
void tApplyOldElementFlags(tcDTD* pDTD)
{
    for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
    {
        tcElement* pEl = pDTD->GetElement(int(i));
        unsigned nFlags = 0;
        int nChildFlags = 0;
        switch (pEl->GetID())
        {
        case 1:
        case 2:
            nFlags = ELEMENTFLAG_NOCHILD | ELEMENTFLAG_NODELETE | ELEMENTFLAG_LOCKCHILDREN |
                     ELEMENTFLAG_LOCKATTRIBUTES;
            // Makes each child relation of elements 1 and 2 read-only. For all other elements the
            // relation flags become 0.
            nChildFlags = CHILDFLAG_READONLY;
            break;
        case 4:
            nFlags = ELEMENTFLAG_NOCHILD | ELEMENTFLAG_NODELETE;
            break;
        case 6:
            nFlags = ELEMENTFLAG_NODELETE;
            break;
        default:
            break;
        }
        pEl->SetFlags(nFlags);
        for (unsigned j = 0; j < pEl->GetNumChildren(); ++j)
            pEl->SetChildFlags(int(j), nChildFlags);
    }
}

// Maps a stored switch to the current states. In a version 45 section 1 becomes STYLE_ON, while 0
// becomes STYLE_INHERIT and not an explicit "off".
int tToSwitch(int v, int n)
{
    // Before version 46 the switches were plain on/off values.
    if (v < 46)
        return n >= 1 ? STYLE_ON : STYLE_INHERIT;
    return n;
}

// The reads must stay in this order: style, width, padding, colour.
void tReadBorder(tcKelvoniReader& r, tcBorder& b)
{
    b.SetBorderStyle(r.ReadInt32());
    b.SetWidth(r.ReadFloat());
    b.SetPadding(r.ReadFloat());
    std::wstring sColour = r.ReadString();
    b.SetColour(sColour.c_str());
}

// The formatting fields of sections of version 50 and below.
void tLoadLegacyFormatting(tsSectionLoad& s, tcStyle* pStyle)
{
    // The fields follow one another without names or lengths, so each version test below has to
    // match what that version stored. One field too many or too few shifts all that follows,
    // including the next style.
    tcKelvoniReader& r = s.r;
    // A string that only sections up to version 40 hold; it is read and dropped.
    if (s.v <= 40)
        s.Str();
    std::wstring sFont = s.Str();
    // Removes one leading "@" from the font name, so "@Name" becomes "Name".
    if (!sFont.empty() && sFont[0] == L'@')
        sFont.erase(0, 1);
    pStyle->SetFont(sFont.c_str());
    pStyle->SetFontSize(r.ReadFloat());
    pStyle->SetBold(tToSwitch(s.v, r.ReadInt32()));
    pStyle->SetItalics(tToSwitch(s.v, r.ReadInt32()));
    pStyle->SetUnderline(tToSwitch(s.v, r.ReadInt32()));
    pStyle->SetSuperscript(tToSwitch(s.v, r.ReadInt32()));
    pStyle->SetSubscript(tToSwitch(s.v, r.ReadInt32()));
    if (s.v >= 39)
    {
        pStyle->SetSmallCaps(tToSwitch(s.v, r.ReadInt32()));
        pStyle->SetCaps(tToSwitch(s.v, r.ReadInt32()));
    }
    else
    {
        pStyle->SetSmallCaps(STYLE_INHERIT);
        pStyle->SetCaps(STYLE_INHERIT);
    }
    // The initialisers of one declaration run from left to right, so the first stored string is
    // the F colour and the second the B colour.
    std::wstring sColourF = s.Str(), sColourB = s.Str();
    pStyle->SetColourF(sColourF.c_str());
    pStyle->SetColourB(sColourB.c_str());
    pStyle->sBeforeI = s.Str();
    pStyle->sAfterI = s.Str();
    pStyle->sBeforeO = s.Str();
    pStyle->sAfterO = s.Str();
    if (s.v >= 33)
    {
        pStyle->sBeforeG = s.Str();
        pStyle->sAfterG = s.Str();
        pStyle->sBetween = s.Str();
    }
    else
    {
        pStyle->sBeforeG.clear();
        pStyle->sAfterG.clear();
        // Sections before version 33 do not store a separator, so they get a comma and a space.
        // tLoadStyle relies on this being non-empty.
        pStyle->sBetween = L", ";
    }
    // For older sections the style keeps the paragraph and border values it was constructed with.
    if (s.v >= 47)
    {
        pStyle->SetParagraph(r.ReadFlag());
        pStyle->SetAlignment(r.ReadInt32());
        pStyle->SetIndent(r.ReadFloat());
        pStyle->SetIndentL(r.ReadFloat());
        pStyle->SetIndentR(r.ReadFloat());
        pStyle->SetIndentNested(r.ReadFloat());
        pStyle->SetSpaceA(r.ReadFloat());
        pStyle->SetSpaceB(r.ReadFloat());
        tReadBorder(r, pStyle->BorderT);
        tReadBorder(r, pStyle->BorderB);
        tReadBorder(r, pStyle->BorderL);
        tReadBorder(r, pStyle->BorderR);
    }
    if (s.v >= 48)
    {
        // Named extras end at the first empty key; the end of the data
        // reads as one.
        for (;;)
        {
            std::wstring sKey = s.Str();
            if (sKey.empty())
                break;
            // The value is read before the key is examined, so an unknown key is skipped together
            // with its value.
            std::wstring sValue = s.Str();
            if (sKey == L"LuaModifier")
            {
                pStyle->SetLuaModifier(sValue.c_str());
                // Drops any handle kept for an earlier modifier text, now that the text has been
                // replaced.
                pStyle->m_sCompiledHandle.clear();
            }
        }
    }
}

// Reads the output order of one style set, then adds attributes that an order lacks. It needs the
// elements, attributes and child relations in place, since each stored ID is looked up among them.
bool tLoadOrder(tsSectionLoad& s, tcStyles* pStyles)
{
    vkLog(L"Load_Order");
    tcOrder* pOrder = pStyles->GetOrder();
    int nOrders = s.r.ReadInt32();
    vkLog(L"NumOrders: %d", nOrders);
    if (!s.CountOK(nOrders, SIZE_ORDERELEMENT, L"output order"))
        return false;
    for (int i = 0; i < nOrders; ++i)
    {
        // May be null for an unknown element. Its items are still read in full below and only the
        // additions are skipped.
        tcElement* pEl = s.pDTD->GetElementByID(unsigned(s.r.ReadInt32()));
        int nItems = s.r.ReadInt32();
        if (!s.CountOK(nItems, SIZE_ORDERITEM, L"output order items"))
            return false;
        // The result is not used. The call takes the place of the Add calls below, which an empty
        // item list never reaches.
        if (nItems == 0 && pEl)
            pOrder->GetOrderElement(pEl);
        for (int j = 0; j < nItems; ++j)
        {
            int nType = s.r.ReadInt32();
            if (nType == ORDER_PCDATA)
            {
                bool bVisible = s.r.ReadFlag();
                if (pEl)
                    pOrder->AddElementOrderPCDATA(pEl, bVisible);
            }
            else if (nType == ORDER_ATTRIBUTE)
            {
                unsigned nID = unsigned(s.r.ReadInt32());
                bool bVisible = s.r.ReadFlag();
                // Looked up within this element only, as attribute IDs up to 9999 may repeat
                // between elements. An unknown ID drops the item after its fields have been
                // consumed.
                tcAttribute* pAttr = pEl ? pEl->FindAttributeByID(nID) : nullptr;
                if (pAttr)
                {
                    // An attribute appears at most once, at its last place.
                    pOrder->RemoveAttributeCompletely(pAttr);
                    pOrder->AddElementOrderAttribute(pEl, pAttr, bVisible);
                }
            }
            else if (nType == ORDER_ELEMENT)
            {
                unsigned nID = unsigned(s.r.ReadInt32());
                bool bVisible = s.r.ReadFlag();
                // Found only if the schema has a relation from pEl to this child, so an order item
                // whose relation was dropped on load is dropped as well.
                tcElement* pChild = pEl ? pEl->FindChildByID(nID) : nullptr;
                if (pChild)
                    pOrder->AddElementOrderChild(pEl, pChild, bVisible);
            }
            else
            {
                vkLog(L"[%d] <- ERROR: UNKNOWN ORDER ITEM TYPE", nType);
                // The size of an unknown item is unknown: nothing after it
                // can be read in step.
                return s.Fail(L"unknown output order item type");
            }
        }
    }

    // Every attribute appears in every output order.
    for (unsigned i = 0; i < s.pDTD->GetNumElements(); ++i)
    {
        tcElement* pEl = s.pDTD->GetElement(int(i));
        for (unsigned j = 0; j < pEl->GetNumAttributes(); ++j)
        {
            tcAttribute* pAttr = pEl->GetAttribute(int(j));
            // Covers every style set of the document, and tLoadStyles calls this function once per
            // set, so earlier sets are visited again. The index test below prevents a second
            // entry.
            for (int k = 0; k < s.pDoc->GetNumStyleSets(); ++k)
            {
                tcOrder* pSetOrder = s.pDoc->GetStyleSet(k)->GetOrder();
                tcElementOrderItems* pItems = pSetOrder->GetOrderElement(pEl);
                // If an element has attributes 1, 2 and 3 but the stored order names only 1 and 3,
                // attribute 2 is added here as visible.
                if (pItems && pItems->FindIndexAttribute(pAttr->GetID()) < 0)
                    pSetOrder->AddElementOrderAttribute(pEl, pAttr, true);
            }
        }
    }
    return true;
}

// Reads one style. A style whose element or attribute is unknown is still read to its end, so that
// the next one starts at the right byte, and is then discarded. False means that reading cannot go
// on.
bool tLoadStyle(tsSectionLoad& s, tcStyles* pStyles)
{
    int nType = s.r.ReadInt32();
    // Owns the style until AddStyle takes it, so the early returns and the discarded styles free
    // it.
    std::unique_ptr<tcStyle> pStyle;
    tcElement* pEl = nullptr;
    bool bFound = false;
    if (nType == STYLE_ELEMENT)
    {
        tcStyleElement* p = new tcStyleElement();
        pStyle.reset(p);
        pEl = s.pDTD->GetElementByID(unsigned(s.r.ReadInt32()));
        p->pElement = pEl;
        bFound = pEl != nullptr;
        // Up to version 32, element styles hold three strings and a byte here, which are consumed
        // and ignored.
        if (s.v <= 32)
        {
            s.Str();
            s.Str();
            s.Str();
            s.r.ReadByte();
        }
    }
    else if (nType == STYLE_ATTRIBUTE)
    {
        tcStyleAttribute* p = new tcStyleAttribute();
        pStyle.reset(p);
        pEl = s.pDTD->GetElementByID(unsigned(s.r.ReadInt32()));
        unsigned nAttrID = unsigned(s.r.ReadInt32());
        p->pElement = pEl;
        p->pAttribute = pEl ? pEl->FindAttributeByID(nAttrID) : nullptr;
        // An attribute style counts as found only if its attribute is; a known element alone is
        // not enough.
        bFound = p->pAttribute != nullptr;
        // Earlier sections have no automatic numbers, so the list stays empty for them.
        if (s.v >= 42)
        {
            int nLevels = s.r.ReadInt32();
            if (!s.CountOK(nLevels, SIZE_AUTONUMBER, L"automatic numbers"))
                return false;
            for (int i = 0; i < nLevels; ++i)
            {
                tcAutoNumber a;
                a.eStyle = s.r.ReadInt32();
                a.bAlways = s.r.ReadFlag();
                a.bBreadth = s.r.ReadFlag();
                a.bDepth = s.r.ReadFlag();
                p->aAutoNumber.push_back(a);
            }
        }
    }
    else
    {
        // The formatting follows the type directly; its layout depends on
        // the type, so the rest cannot be read.
        return s.Fail(L"unknown style type");
    }

    if (s.v >= 51)
        pStyle->SetStyleFromCSVString(wxString(s.Str()));
    else
        tLoadLegacyFormatting(s, pStyle.get());

    // In effect this concerns versions 33 to 47: below 33 tLoadLegacyFormatting has already set
    // the separator to a comma and a space, so the last condition fails.
    if (nType == STYLE_ELEMENT && s.v <= 47 && pEl && pEl->GetClass() == NODE_REFERENCES &&
        !g_bDTDKeepRefSeparators && pStyle->sBeforeG.empty() && pStyle->sBetween.empty())
    {
        pStyle->sBeforeG = L" ";
        pStyle->sBetween = L" ";
    }
    // Without the release, the unique_ptr deletes the style on return.
    if (bFound)
        pStyles->AddStyle(pStyle.release());
    return true;
}

bool tLoadStyles(tsSectionLoad& s)
{
    vkLog(L"Load_Styles");
    // Before version 37 the section holds exactly one style set, with neither a count nor a name,
    // and it is given a fixed name below.
    int nSets = 1;
    if (s.v >= 37)
    {
        nSets = s.r.ReadInt32();
        if (nSets == 0)
            return true;
        if (!s.CountOK(nSets, SIZE_STYLESET, L"style sets"))
            return false;
    }
    for (int i = 0; i < nSets; ++i)
    {
        std::wstring sName = s.v >= 37 ? s.Str() : std::wstring(L"Default styles");
        tcStyles* pStyles = new tcStyles(sName.c_str());
        // The set is added before its contents are read because tLoadOrder completes the orders of
        // the sets in the document, and this one must be among them. After a failure it stays
        // there, partly filled.
        s.pDoc->AddStyleSet(pStyles);
        int nStyles = s.r.ReadInt32();
        if (!s.CountOK(nStyles, SIZE_STYLE, L"styles"))
            return false;
        for (int j = 0; j < nStyles; ++j)
            if (!tLoadStyle(s, pStyles))
                return false;
        if (!tLoadOrder(s, pStyles))
            return false;
    }
    return true;
}

// Writes sBytes to a temporary file beside sPath and renames it over sPath.
bool tWriteFileReplacing(const wxString& sPath, const void* pData, size_t nSize)
{
    std::string sTarget = sPath.utf8_string();
    // The temporary file lies in the target's directory, so the rename stays within one file
    // system. mkstemp requires the six X characters at the very end and replaces them in place.
    std::string sTemp = sTarget + ".XXXXXX";
    int fd = mkstemp(&sTemp[0]);
    if (fd < 0)
        return false;
    FILE* f = fdopen(fd, "wb");
    if (!f)
    {
        // fdopen takes over the descriptor only when it succeeds, so here it has to be closed
        // directly.
        close(fd);
        unlink(sTemp.c_str());
        return false;
    }
    // With no bytes to write, pData may be null, so fwrite is not called.
    bool bOK = nSize == 0 || std::fwrite(pData, 1, nSize, f) == nSize;
    // The call stands to the left of "&& bOK" here and in the next two lines, so it runs even
    // after an earlier failure. In the other order a failed write would leave the file open.
    bOK = std::fflush(f) == 0 && bOK;
    // fflush moves the bytes to the system and fsync to the disk. Both come before the rename, so
    // the target name does not come to refer to contents that were never stored.
    bOK = fsync(fileno(f)) == 0 && bOK;
    bOK = std::fclose(f) == 0 && bOK;
    // The target is touched only by the rename. After any failure it still has its previous
    // contents and the temporary file is removed.
    if (!bOK || std::rename(sTemp.c_str(), sTarget.c_str()) != 0)
    {
        unlink(sTemp.c_str());
        return false;
    }
    return true;
}
} // namespace

// ---------------------------------------------------------------------------

int Save_DTDAndStylesHeader(tcDocument* /*pDoc*/, wxOutputStream* pStream)
{
    if (!pStream)
        return 0;
    tcKelvoniWriter w(pStream);
    w.WriteInt32(int(DTD_SECTION_MARK));
    w.WriteInt32(DTD_SECTION_VERSION);
    // The text flag. Load_DTDAndStylesHeader returns it, and the caller passes it on to the reader
    // of the section body.
    w.WriteInt32(1);
    return 0;
}

int Load_DTDAndStylesHeader(tcDocument* /*pDoc*/, wxInputStream* pStream, int& nVersion, bool& bTextFlag)
{
    tcKelvoniReader r(pStream);
    unsigned nMark = unsigned(r.ReadInt32());
    // On failure nVersion and bTextFlag keep the values the caller gave them.
    if (!pStream || nMark != DTD_SECTION_MARK)
    {
        vkLog(L"Load_DTDAndStylesHeader: Invalid DTD file");
        return -1;
    }
    // The version is returned unchecked; tLoadDTDFile tests the range before it reads the body.
    nVersion = r.ReadInt32();
    bTextFlag = r.ReadInt32() != 0;
    vkLog(L"DTD fileversion: %d", nVersion);
    return 0;
}

// Writes the section body without its header, which must already be in the stream. The order of
// the calls is the file layout and has to match the stages of Load_DTDAndStyles.
int Save_DTDAndStyles(wxOutputStream* pStream, tcDocument* pDoc)
{
    if (!pStream || !pDoc || !pDoc->GetDTD())
        return -1;
    tcDTD* pDTD = pDoc->GetDTD();
    tcKelvoniWriter w(pStream);
    w.WriteInt32(int(pDTD->GetNextTypeID()));
    w.WriteInt32(int(pDTD->GetNextListID()));
    tWriteLists(w, pDTD);
    tWriteElements(w, pDTD);

    w.WriteInt32(int(pDTD->GetNumEntities()));
    for (unsigned i = 0; i < pDTD->GetNumEntities(); ++i)
    {
        tcEntity* pEnt = pDTD->GetEntity(int(i));
        w.WriteString(tNonNull(pEnt->GetEntity()));
        w.WriteString(tNonNull(pEnt->GetValue()));
    }
    // The byte that tLoadEntitiesAndReferences reads and ignores.
    w.WriteByte(0);

    w.WriteInt32(int(pDTD->GetNumCrossRefTypes()));
    for (unsigned i = 0; i < pDTD->GetNumCrossRefTypes(); ++i)
    {
        tcRefType* pType = pDTD->GetCrossRefTypeByIndex(int(i));
        w.WriteInt32(pType->GetID());
        w.WriteString(tNonNull(pType->GetName()));
    }
    w.WriteInt32(int(pDTD->GetNumRefLabelSets()));
    for (unsigned i = 0; i < pDTD->GetNumRefLabelSets(); ++i)
    {
        tcRefLabelSet* pSet = pDTD->GetRefLabelSet(int(i));
        w.WriteString(tNonNull(pSet->GetName()));
        w.WriteInt32(int(pSet->GetNumLabels()));
        for (unsigned j = 0; j < pSet->GetNumLabels(); ++j)
        {
            // Labels are counted by index but fetched by type ID, and the ID is stored with its
            // singular and plural text.
            int nTypeID = pSet->GetLabelTypeIDByIndex(j);
            w.WriteInt32(nTypeID);
            w.WriteString(tNonNull(pSet->GetLabelS(nTypeID)));
            w.WriteString(tNonNull(pSet->GetLabelP(nTypeID)));
        }
    }
    // Uses a writer of its own on the same stream, so the styles follow directly after the
    // reference labels.
    Save_Styles(pStream, pDoc);
    return 0;
}

// Writes the set count, then each set's name, styles and order, the layout tLoadStyles reads from
// version 37 on. Without a stream or a document it writes nothing and still returns 0.
int Save_Styles(wxOutputStream* pStream, tcDocument* pDoc)
{
    if (!pStream || !pDoc)
        return 0;
    tcKelvoniWriter w(pStream);
    w.WriteInt32(pDoc->GetNumStyleSets());
    for (int i = 0; i < pDoc->GetNumStyleSets(); ++i)
    {
        tcStyles* pStyles = pDoc->GetStyleSet(i);
        w.WriteString(tNonNull(pStyles->GetName()));
        w.WriteInt32(int(pStyles->GetNumStyles()));
        for (unsigned j = 0; j < pStyles->GetNumStyles(); ++j)
            tWriteStyle(w, pStyles->GetStyle(j));
        tWriteOrder(w, pStyles->GetOrder());
    }
    return 0;
}

int Load_DTDAndStyles(wxInputStream* pStream, tcDocument* pDoc, int nVersion, bool bTextFlag,
                      std::vector<wxString>* pMessages)
{
    if (!pStream || !pDoc || !pDoc->GetDTD())
        return -1;
    // The one reader for the whole body. The stream must stand just behind the header.
    tcKelvoniReader r(pStream, bTextFlag);
    tsSectionLoad s{r, pDoc, pDoc->GetDTD(), nVersion, pMessages};

    s.pDTD->SetNextTypeID(unsigned(r.ReadInt32()));
    // Older sections go straight from the type ID counter to the elements.
    if (s.v >= 32)
        tLoadLists(s);
    if (!s.bFailed)
        tLoadElements(s);
    if (!s.bFailed)
        tLoadChildRelations(s, s.pDTD->GetNumElements());
    if (!s.bFailed)
        tLoadEntitiesAndReferences(s);
    // Follows the child relations because it rewrites their flags, and overrides the element flags
    // that tLoadElements read.
    if (!s.bFailed && s.v <= 41)
        tApplyOldElementFlags(s.pDTD);
    if (!s.bFailed)
        tLoadStyles(s);
    // A damaged string does not stop the stages above, so it is checked for once at the end. This
    // comes before the test for missing data because Fail reports only the first cause.
    if (!s.bFailed && r.IsDamaged())
        s.Fail(L"a string runs past the end");
    if (!s.bFailed && r.IsPastEnd())
        s.Fail(L"the data ends inside the section");
    // Nothing is rolled back: after -1 the document keeps whatever had been added up to that
    // point.
    return s.bFailed ? -1 : 0;
}

int tSaveDTDFile(tcDocument* pDoc, const wxString& sPath)
{
    // The section is built in memory first, so the file is not touched if the schema cannot be
    // saved.
    wxMemoryOutputStream out;
    Save_DTDAndStylesHeader(pDoc, &out);
    if (Save_DTDAndStyles(&out, pDoc) != 0)
        return -1;
    std::vector<unsigned char> aBytes(out.GetLength());
    // An empty vector has no element storage to copy into, hence the test.
    if (!aBytes.empty())
        out.CopyTo(aBytes.data(), aBytes.size());
    if (!tWriteFileReplacing(sPath, aBytes.data(), aBytes.size()))
    {
        vkLogError(L"tSaveDTDFile: could not write %s", sPath.wc_str());
        return -1;
    }
    return 0;
}

int tLoadDTDFile(tcDocument* pDoc, const wxString& sPath, std::vector<wxString>* pMessages)
{
    // wx would report a missing file through its own log, which shows a
    // dialog in the program; the caller reports the failure instead.
    std::unique_ptr<wxFileInputStream> pIn;
    {
        // Silences wx only while the file is opened; the logger is restored at the end of this
        // block, before anything else is read.
        wxLogNull noLog;
        pIn.reset(new wxFileInputStream(sPath));
    }
    if (!pIn->IsOk())
    {
        vkLogError(L"tLoadDTDFile: could not open %s", sPath.wc_str());
        return -1;
    }
    wxFileInputStream& in = *pIn;
    int nVersion = 0;
    bool bTextFlag = true;
    if (Load_DTDAndStylesHeader(pDoc, &in, nVersion, bTextFlag) != 0)
        return -1;
    // Both limits are themselves accepted. The test comes before any of the body is read, so an
    // unsupported file leaves the document unchanged.
    if (nVersion < KELVONI_FILE_VERSION_MIN || nVersion > KELVONI_FILE_VERSION)
    {
        if (pMessages)
            pMessages->push_back(wxString::Format(L"ERROR: Unsupported DTD file version %d.", nVersion));
        return -1;
    }
    // The header took three int32s, so the stream now stands at byte 12, where the body begins.
    return Load_DTDAndStyles(&in, pDoc, nVersion, bTextFlag, pMessages);
}
