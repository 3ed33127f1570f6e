// Node attribute values: the tagged slots, defaults, slot upkeep when the
// schema changes, typed reads and writes, list items and the text forms.
#include "model/vkNode.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkUtils.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkEvent.h"
#include "model/vkNodeHelpers.h"
#include "model/vkNodeStore.h"
#include "model/vkUser.h"
#include "model/vkScriptRunner.h"

#include <wx/string.h>

#include <algorithm>
#include <cwchar>
#include <unordered_map>

// --- tcAttrValue ------------------------------------------------------------

static_assert(sizeof(tcAttrValue) == 8, "a value slot is one word");

// Swapping hands over the word itself, so the text or ID vector it may point to still has a single
// owner and nothing is copied.
tcAttrValue::tcAttrValue(tcAttrValue&& o) noexcept { Swap(o); }

tcAttrValue& tcAttrValue::operator=(tcAttrValue&& o) noexcept
{
    // Without this test, moving a slot onto itself would free the very value that is to be kept.
    if (this != &o)
    {
        // Freeing before the swap also means that the source ends up with the cleared word, not
        // with this slot's old value.
        Free();
        Swap(o);
    }
    return *this;
}

void tcAttrValue::Free()
{
    // Each kind goes back the way it came: texts to the node store, which ignores the null pointer
    // of an empty text, and ID vectors to delete, since MakeIDList creates them with new. Numbers
    // lie in the word itself and own nothing.
    if (IsText())
        tNodeStoreFree(TextPointer());
    else if (IsIDList())
        delete IDsPointer();
    // Clearing the word drops the pointer along with the type tag, so a second Free finds nothing
    // to release. Whoever refills the slot has to set the type again, as the Make methods do.
    m_uBits = 0;
}

// sText must not point into this slot's own text, because that is freed before the copy is made.
// SetText alone does cope with that case.
void tcAttrValue::MakeText(teType eType, const wchar_t* sText)
{
    Free();
    // The slot has to be a text slot before SetText is called, which otherwise returns without
    // storing anything.
    SetPointer(eType, nullptr);
    SetText(sText);
}

// The buffer's n characters are not set, just the terminator after them, so the caller has to fill
// them in. With n = 0 the slot gets a real buffer holding an empty text, where SetText would store
// a null pointer.
wchar_t* tcAttrValue::MakeTextBuffer(teType eType, unsigned int n)
{
    Free();
    wchar_t* p = tNewStoredText(n);
    SetPointer(eType, p);
    return p;
}

void tcAttrValue::MakeNumber(teType eType, int nValue)
{
    Free();
    // The number sits in the upper 32 bits and the type tag below it. A value of -1, for example,
    // fills the upper half with 0xFFFFFFFF and leaves the tag as it is.
    m_uBits = Tag(eType) | (uint64_t(static_cast<uint32_t>(nValue)) << 32);
}

void tcAttrValue::MakeIDList(teType eType)
{
    Free();
    // The vector is created at once, even with no IDs to store, so code that has checked for an ID
    // list slot can use GetIDs() without a null test.
    SetPointer(eType, new std::vector<unsigned int>);
}

void tcAttrValue::SetText(const wchar_t* sText)
{
    if (!IsText())
        return;
    // Copy first: the new text may be the old one.
    wchar_t* pNew = nullptr;
    // Null and empty text are both stored as a null pointer, which costs no memory; the readers
    // turn it back into an empty string.
    if (sText && *sText)
    {
        const size_t n = std::wcslen(sText);
        pNew = tNewStoredText(static_cast<unsigned int>(n));
        // The terminator is not copied because tNewStoredText has set it already: for "abc" n is
        // 3, room for 4 characters is taken and 3 are copied.
        std::wmemcpy(pNew, sText, n);
    }
    tNodeStoreFree(TextPointer());
    // The type is read from the slot and written back, so an ATTR_LUASCRIPT slot does not turn
    // into an ATTR_CDATA one when its text changes.
    SetPointer(GetType(), pNew);
}

void tcAttrValue::Swap(tcAttrValue& o) noexcept { std::swap(m_uBits, o.m_uBits); }

// --- Helpers ----------------------------------------------------------------

namespace
{
const wchar_t* const kEmpty = L"";

const std::vector<unsigned int>& tEmptyIDs()
{
    // One vector is shared by all callers that have no IDs to show, so it must stay empty; it is
    // handed out as const for that reason.
    static const std::vector<unsigned int> s_aEmpty;
    return s_aEmpty;
}

// Types are grouped by how a slot stores them, so that one setter can serve several: ATTR_LISTN
// and ATTR_LISTNS both come out as ATTR_LISTN. ATTR_MAX stands for a slot without a value.
teType tFamilyOf(teType eType)
{
    if (tIsTextValueType(eType))
        return ATTR_CDATA;
    if (tIsNumberValueType(eType))
        return ATTR_NDATA;
    if (tIsIDListValueType(eType))
        return ATTR_LISTN;
    return ATTR_MAX;
}

const wchar_t* tFamilyName(teType eFamily)
{
    switch (eFamily)
    {
    case ATTR_CDATA: return L"text";
    case ATTR_NDATA: return L"number";
    case ATTR_LISTN: return L"item list";
    default: return L"no value";
    }
}

// For these two default kinds the stored number is a user's ID, and the display forms translate it
// to and from the user's name.
bool tIsUserKind(const tcAttribute* pAttr)
{
    return pAttr->GetDefaultType() == ATTRDEF_USERCREATED || pAttr->GetDefaultType() == ATTRDEF_USERCHANGED;
}

std::wstring tDecimal(long long n)
{
    return std::to_wstring(n);
}

tcEntry* tNearestEntry(tcNode* pNode)
{
    // The cast is unchecked and relies on tGetNodeEntry answering a tcEntry or null.
    return static_cast<tcEntry*>(tGetNodeEntry(pNode));
}
}

// --- Slots ------------------------------------------------------------------

const tcAttrValue* tcNode::SlotByIndex(int nIndex, bool bLog) const
{
    // A node without an element counts as having 0 definitions, so every index is refused. Callers
    // that got a slot from here may therefore use GetElement() without testing it.
    const unsigned int uDefs = GetElement() ? GetElement()->GetNumAttributes() : 0;
    // The index must lie within both the slots and the definitions, as the two counts can differ
    // while the schema changes. With 5 slots and 6 definitions, index 5 is refused. The negative
    // test comes first because the casts would turn -1 into a huge number.
    if (nIndex < 0 || static_cast<unsigned int>(nIndex) >= m_uNumValues || static_cast<unsigned int>(nIndex) >= uDefs)
    {
        if (bLog)
            vkLogError(L"tcNode: attribute slot %d out of range (%d slots, %d definitions)", nIndex,
                       static_cast<int>(m_uNumValues), static_cast<int>(uDefs));
        return nullptr;
    }
    return &Values()[nIndex];
}

tcAttrValue* tcNode::SlotByIndex(int nIndex, bool bLog)
{
    // Casting const away is allowed here because this overload is itself called on a non-const
    // node.
    return const_cast<tcAttrValue*>(static_cast<const tcNode*>(this)->SlotByIndex(nIndex, bLog));
}

// Only the definition's position is used, so pAttr must belong to this node's element; a
// definition of another element would pick an unrelated slot. A null definition gives null without
// a log entry, a bad position is logged.
const tcAttrValue* tcNode::Slot(const tcAttribute* pAttr) const
{
    return pAttr ? SlotByIndex(pAttr->GetAttributeIndex(), true) : nullptr;
}

tcAttrValue* tcNode::Slot(const tcAttribute* pAttr)
{
    return pAttr ? SlotByIndex(pAttr->GetAttributeIndex(), true) : nullptr;
}

// The gate of the setters: it answers the slot if that can take a value of eFamily, else null.
// eFamily has to be one of the results of tFamilyOf, since it is compared with one.
tcAttrValue* tcNode::WritableSlot(const tcAttribute* pAttr, teType eFamily, const char* sOperation)
{
    tcAttrValue* pSlot = Slot(pAttr);
    if (!pSlot)
        return nullptr;
    // The slot's own type decides, not the definition's, because the slot's tag tells what its
    // word really holds. Writing a number over a text pointer would lose the text.
    if (tFamilyOf(pSlot->GetType()) != eFamily)
    {
        if (sOperation)
            vkLogError(L"tcNode::%S(%d): the slot holds %s, not %s; refused", sOperation, pAttr->GetID(),
                       tFamilyName(tFamilyOf(pSlot->GetType())), tFamilyName(eFamily));
        return nullptr;
    }
    return pSlot;
}

tcAttribute* tcNode::FindSlotAttributeByID(unsigned int uID) const
{
    if (!GetElement())
        return nullptr;
    // Taking the smaller count keeps out definitions that have no slot yet: with 4 slots and 5
    // definitions, positions 0 to 3 are searched. The first match wins.
    const unsigned int n = std::min<unsigned int>(GetNumAttributes(), GetElement()->GetNumAttributes());
    for (unsigned int u = 0; u < n; ++u)
    {
        tcAttribute* pAttr = GetElement()->GetAttribute(static_cast<int>(u));
        if (pAttr && pAttr->GetID() == uID)
            return pAttr;
    }
    return nullptr;
}

void tcNode::FireAttributeModified(tcAttribute* pAttr)
{
    Evt_AttributeModified.Trigger(this, pAttr);
}

teType tcNode::GetAttributeValueType(int nIndex) const
{
    // This is a probe, so a bad index is not logged and gives ATTR_MAX. Str_ReadAttrS relies on
    // that to read past a value the node cannot hold.
    const tcAttrValue* pSlot = SlotByIndex(nIndex, false);
    return pSlot ? pSlot->GetType() : ATTR_MAX;
}

// Gives a slot its type and starting value. The order of the tests matters: ATTR_LIST first, then
// types without a value, then fixed attributes, and last the type's own rule for choosing between
// the caller's value and the declared default.
void tcNode::CreateDefaultAttrValue(int nIndex, teType eType, int nValue, const wchar_t* sText, bool bNoDefaults)
{
    tcAttrValue* pSlot = SlotByIndex(nIndex, true);
    if (!pSlot)
        return;
    const tcAttribute* pDef = GetElement()->GetAttribute(nIndex);
    const teDefaultType eKind = pDef ? pDef->GetDefaultType() : ATTRDEF_IMPLIED;
    const wchar_t* sDefault = pDef ? pDef->GetDefault() : L"";

    // A single list choice takes the caller's number whatever the default kind is, so a declared
    // default text plays no part here.
    if (eType == ATTR_LIST)
    {
        pSlot->MakeNumber(eType, nValue);
        return;
    }
    // Other types, ATTR_MAX among them, leave the slot empty and untyped, and later writes through
    // WritableSlot are then refused.
    if (eType < ATTR_CDATA || eType > ATTR_LUASCRIPT)
    {
        pSlot->Free();
        return;
    }
    if (eKind == ATTRDEF_FIXED)
    {
        // Nothing is stored; the slot still knows its type, and a multi-list
        // slot always has its (empty) vector.
        if (tIsTextValueType(eType))
            pSlot->MakeText(eType, nullptr);
        else if (tIsIDListValueType(eType))
            pSlot->MakeIDList(eType);
        else
            pSlot->MakeNumber(eType, 0);
        return;
    }
    switch (eType)
    {
    case ATTR_NDATA:
        // The declared default beats nValue: with ATTRDEF_VALUE and the default "12" the slot gets
        // 12 even if nValue is 5. With bNoDefaults, or any other default kind, it gets 5.
        pSlot->MakeNumber(eType, (bNoDefaults || eKind != ATTRDEF_VALUE)
                                     ? nValue
                                     : static_cast<int>(tStringToLong(sDefault)));
        return;
    case ATTR_LISTN:
    case ATTR_LISTNS:
        pSlot->MakeIDList(eType);
        // Here nValue is the ID of one item to start with; 0 or less means that the list starts
        // empty.
        if (nValue > 0)
            pSlot->GetIDs()->push_back(static_cast<unsigned int>(nValue));
        return;
    default: // ATTR_CDATA, ATTR_LUASCRIPT
        // A text from the caller beats the default even when it is empty: L"" leaves the slot
        // empty, and only a null pointer lets the default in.
        if (sText)
        {
            pSlot->MakeText(eType, sText);
            return;
        }
        // The default text is used for these kinds alone. With any other kind the slot starts as
        // an empty text.
        if (!bNoDefaults && sDefault && *sDefault &&
            (eKind == ATTRDEF_VALUE || eKind == ATTRDEF_SOUNDFILE || eKind == ATTRDEF_IMAGEFILE ||
             eKind == ATTRDEF_VIDEOFILE || eKind == ATTRDEF_HYPERLINK))
            pSlot->MakeText(eType, sDefault);
        else
            pSlot->MakeText(eType, nullptr);
        return;
    }
}

void tcNode::DestroyAttributeValue(int nIndex)
{
    // The slot keeps its place in the array; only what it holds is released, so the positions of
    // the other slots do not change.
    if (tcAttrValue* pSlot = SlotByIndex(nIndex, true))
        pSlot->Free();
}

void tcNode::ResetAttributeValue(int nIndex)
{
    tcAttrValue* pSlot = SlotByIndex(nIndex, true);
    if (!pSlot)
        return;
    pSlot->Free();
    const tcAttribute* pDef = GetElement()->GetAttribute(nIndex);
    // A missing definition is passed on as ATTR_MAX, which leaves the slot empty.
    CreateDefaultAttrValue(nIndex, pDef ? pDef->GetType() : ATTR_MAX, 0, nullptr, false);
}

// The old value is dropped, not converted. The declared default still counts, so an ATTR_NDATA
// attribute of kind ATTRDEF_VALUE takes its default rather than nValue.
void tcNode::ChangeAttributeType(int nIndex, teType eType, int nValue, const wchar_t* sText)
{
    tcAttrValue* pSlot = SlotByIndex(nIndex, true);
    if (!pSlot)
        return;
    // As the old value goes first, sText must not point to this slot's own text.
    pSlot->Free();
    CreateDefaultAttrValue(nIndex, eType, nValue, sText, false);
}

// The element must list the new definition before this is called, since SlotByIndex refuses a
// position without a definition and the new slot would get no type or default.
void tcNode::AttributeAdded(tcAttribute* pAttr)
{
    if (!pAttr)
        return;
    // The arguments are the new slot count, the position that opens up and the position that goes,
    // with -1 for none. From 3 slots this asks for 4 with a gap at 3, and the next line then fills
    // slot 4 - 1 = 3.
    RebuildValues(m_uNumValues + 1, static_cast<int>(m_uNumValues), -1);
    CreateDefaultAttrValue(static_cast<int>(m_uNumValues) - 1, pAttr->GetType(), 0, nullptr, false);
}

void tcNode::AttributeInserted(int nIndex, tcAttribute* pAttr)
{
    // A position equal to the slot count is accepted and appends, which is why this tests with >
    // where AttributeDeleted tests with >=.
    if (!pAttr || nIndex < 0 || static_cast<unsigned int>(nIndex) > m_uNumValues)
    {
        vkLogError(L"tcNode::AttributeInserted(%d): position out of range (%d slots)", nIndex,
                   static_cast<int>(m_uNumValues));
        return;
    }
    RebuildValues(m_uNumValues + 1, nIndex, -1);
    // The default is looked up by position, so the new definition must already stand at nIndex in
    // the element.
    CreateDefaultAttrValue(nIndex, pAttr->GetType(), 0, nullptr, false);
}

void tcNode::AttributeDeleted(int nIndex)
{
    if (nIndex < 0 || static_cast<unsigned int>(nIndex) >= m_uNumValues)
    {
        vkLogError(L"tcNode::AttributeDeleted(%d): position out of range (%d slots)", nIndex,
                   static_cast<int>(m_uNumValues));
        return;
    }
    // Every slot behind nIndex moves down by one, so positions fetched earlier no longer fit
    // afterwards.
    RebuildValues(m_uNumValues - 1, -1, nIndex);
}

void tcNode::AttributesSwopped(int n1, int n2)
{
    const int n = static_cast<int>(m_uNumValues);
    if (n1 < 0 || n2 < 0 || n1 >= n || n2 >= n)
    {
        vkLogError(L"tcNode::AttributesSwopped(%d, %d): position out of range (%d slots)", n1, n2, n);
        return;
    }
    // Only the two words change places; texts and ID vectors stay where they are in memory.
    if (n1 != n2)
        Values()[n1].Swap(Values()[n2]);
}

// For loaders that decode straight into the node: the old text is gone on return and no event is
// fired. The caller may write up to n characters. If it writes fewer, as when a surrogate pair
// becomes one character, it must put its own terminator after them.
wchar_t* tcNode::AllocAttributeS(int nIndex, unsigned int n)
{
    tcAttrValue* pSlot = SlotByIndex(nIndex, true);
    if (!pSlot)
        return nullptr;
    if (!pSlot->IsText())
    {
        vkLogError(L"tcNode::AllocAttributeS(%d): the slot holds %s, not text; refused", nIndex,
                   tFamilyName(tFamilyOf(pSlot->GetType())));
        return nullptr;
    }
    return pSlot->MakeTextBuffer(pSlot->GetType(), n);
}

// --- Typed reads --------------------------------------------------------------

const wchar_t* tcNode::GetAttributePStrValue(const tcAttribute* pAttr) const
{
    if (!pAttr)
        return kEmpty;
    // A fixed attribute stores nothing in its slot, so the text has to come from the definition.
    if (pAttr->GetDefaultType() == ATTRDEF_FIXED)
        return pAttr->GetDefault();
    return GetAttributeS(pAttr);
}

// The answer is never null. It points into the slot, so it is good only until that text is next
// replaced or freed.
const wchar_t* tcNode::GetAttributeS(const tcAttribute* pAttr) const
{
    const tcAttrValue* pSlot = Slot(pAttr);
    const wchar_t* s = pSlot ? pSlot->GetText() : nullptr;
    return s ? s : kEmpty;
}

// Reads the slot alone, so a fixed attribute gives an empty string here. A bad index is answered
// quietly, unlike in GetAttributeIByIndex.
const wchar_t* tcNode::GetAttributeSByIndex(unsigned int uIndex) const
{
    if (uIndex >= GetNumAttributes())
        return kEmpty;
    const tcAttrValue* pSlot = SlotByIndex(static_cast<int>(uIndex), false);
    const wchar_t* s = pSlot ? pSlot->GetText() : nullptr;
    return s ? s : kEmpty;
}

const wchar_t* tcNode::GetAttributeSByID(unsigned int uID) const
{
    const tcAttribute* pAttr = FindSlotAttributeByID(uID);
    return pAttr ? GetAttributeS(pAttr) : kEmpty;
}

const wchar_t* tcNode::GetAttributeSByName(const wchar_t* sName) const
{
    if (!GetElement() || !sName)
        return kEmpty;
    const unsigned int n = std::min<unsigned int>(GetNumAttributes(), GetElement()->GetNumAttributes());
    for (unsigned int u = 0; u < n; ++u)
    {
        const tcAttribute* pAttr = GetElement()->GetAttribute(static_cast<int>(u));
        // Names are compared exactly, upper and lower case included, and the first match decides.
        if (pAttr && std::wcscmp(pAttr->GetName(), sName) == 0)
            return GetAttributeS(pAttr);
    }
    return kEmpty;
}

// A missing slot reads as 0, which cannot be told from a stored 0. A fixed attribute also gives 0;
// GetAttributeIIntValue is the one that looks at its default.
int tcNode::GetAttributeI(const tcAttribute* pAttr) const
{
    const tcAttrValue* pSlot = Slot(pAttr);
    return pSlot ? pSlot->GetNumber() : 0;
}

unsigned int tcNode::GetAttributeListID(const tcAttribute* pAttr) const
{
    return static_cast<unsigned int>(GetAttributeI(pAttr));
}

int tcNode::GetAttributeIIntValue(const tcAttribute* pAttr) const
{
    if (!pAttr)
        return 0;
    if (pAttr->GetDefaultType() == ATTRDEF_FIXED)
        return static_cast<int>(tStringToLong(pAttr->GetDefault()));
    return GetAttributeI(pAttr);
}

int tcNode::GetAttributeIByIndex(unsigned int uIndex) const
{
    if (uIndex >= GetNumAttributes())
    {
        vkLogError(L"tcNode::GetAttributeIByIndex(%d): out of range (%d slots)", static_cast<int>(uIndex),
                   static_cast<int>(GetNumAttributes()));
        return 0;
    }
    const tcAttrValue* pSlot = SlotByIndex(static_cast<int>(uIndex), true);
    return pSlot ? pSlot->GetNumber() : 0;
}

unsigned int tcNode::GetAttributeListIDByIndex(unsigned int uIndex) const
{
    return static_cast<unsigned int>(GetAttributeIByIndex(uIndex));
}

int tcNode::GetAttributeIByID(unsigned int uID) const
{
    const tcAttribute* pAttr = FindSlotAttributeByID(uID);
    return pAttr ? GetAttributeI(pAttr) : 0;
}

// Null comes back for a null definition only; a slot without IDs gives the shared empty vector, so
// callers with a definition can loop over the result directly.
const std::vector<unsigned int>* tcNode::GetAttributeListN(const tcAttribute* pAttr) const
{
    if (!pAttr)
        return nullptr;
    const tcAttrValue* pSlot = Slot(pAttr);
    const std::vector<unsigned int>* pIDs = pSlot ? pSlot->GetIDs() : nullptr;
    return pIDs ? pIDs : &tEmptyIDs();
}

// --- Setters ------------------------------------------------------------------

void tcNode::SetAttributeS(tcAttribute* pAttr, const wchar_t* sText)
{
    tcAttrValue* pSlot = WritableSlot(pAttr, ATTR_CDATA, "SetAttributeS");
    if (!pSlot)
        return;
    pSlot->SetText(sText);
    // The event comes after the change, so listeners read the new text. It is fired even if the
    // new text equals the old one.
    FireAttributeModified(pAttr);
}

void tcNode::SetAttributeP(tcAttribute* pAttr, const wchar_t* sText)
{
    // The qualified name calls this class's SetAttributeS even where a derived class has its own.
    tcNode::SetAttributeS(pAttr, sText);
}

bool tcNode::SetAttributeSByID(unsigned int uID, const wchar_t* sText)
{
    tcAttribute* pAttr = FindSlotAttributeByID(uID);
    if (!pAttr)
    {
        vkLogError(L"tcNode::SetAttributeSByID() Unknown attribute %d", static_cast<int>(uID));
        return false;
    }
    // SetAttributeS returns nothing, so the slot is tested here first to let the caller know about
    // a refusal.
    if (!WritableSlot(pAttr, ATTR_CDATA, "SetAttributeSByID"))
        return false;
    SetAttributeS(pAttr, sText);
    FireAttributeModified(pAttr);
    return true;
}

bool tcNode::SetAttributePByID(unsigned int uID, const wchar_t* sText)
{
    return tcNode::SetAttributeSByID(uID, sText);
}

void tcNode::SetAttributeI(tcAttribute* pAttr, int nValue)
{
    tcAttrValue* pSlot = WritableSlot(pAttr, ATTR_NDATA, "SetAttributeI");
    if (!pSlot)
        return;
    pSlot->SetNumber(nValue);
    FireAttributeModified(pAttr);
}

bool tcNode::SetAttributeIByID(unsigned int uID, int nValue)
{
    tcAttribute* pAttr = FindSlotAttributeByID(uID);
    // The definition has to be ATTR_NDATA exactly. A list attribute also keeps a number in its
    // slot, and the family test in WritableSlot would let it through.
    if (!pAttr || pAttr->GetType() != ATTR_NDATA)
        return false;
    if (!WritableSlot(pAttr, ATTR_NDATA, "SetAttributeIByID"))
        return false;
    SetAttributeI(pAttr, nValue);
    return true;
}

void tcNode::SetAttributeListID(tcAttribute* pAttr, unsigned int uID)
{
    tcAttrValue* pSlot = WritableSlot(pAttr, ATTR_NDATA, "SetAttributeListID");
    if (!pSlot)
        return;
    // The cast keeps all 32 bits: 3000000000 is stored as -1294967296, and GetAttributeListID
    // casts it back to 3000000000. Whether the list has such an item is not checked here.
    pSlot->SetNumber(static_cast<int>(uID));
    FireAttributeModified(pAttr);
}

// Answers whether any two IDs changed places, not whether the order was wrong before: two equal
// known IDs side by side are exchanged too. pAttr must not be null.
bool tcNode::SortIDsInListOrder(const tcAttribute* pAttr, std::vector<unsigned int>& v)
{
    const tcAttrList* pList = pAttr->GetList();
    if (!pList || pList->GetNumItems() == 0 || v.size() < 2)
        return false;
    // The position of the first list item with each ID; IDs the list lacks
    // count as after every item.
    std::unordered_map<unsigned int, unsigned int> position;
    const unsigned int uItems = pList->GetNumItems();
    for (unsigned int u = 0; u < uItems; ++u)
        position.emplace(pList->GetItemID(u), u);
    auto pos = [&](unsigned int uID) {
        auto it = position.find(uID);
        return it == position.end() ? uItems : it->second;
    };
    // The bubble sort keeps equal IDs and unknown IDs in their relative
    // order, and counts exchanges of equal known IDs as exchanges.
    bool bExchanged = false;
    const size_t n = v.size();
    // Each pass carries the ID with the lowest position to the front. With list items 10, 20, 30,
    // the IDs 30, 99, 10 become 30, 10, 99 and then 10, 30, 99; the unknown 99 never moves forward
    // by itself. As p starts at 1, the unsigned k stops before it could wrap below 0.
    for (size_t p = 1; p < n; ++p)
        for (size_t k = n - 1; k >= p; --k)
        {
            const unsigned int a = pos(v[k]);
            if (a < uItems && a <= pos(v[k - 1]))
            {
                std::swap(v[k], v[k - 1]);
                bExchanged = true;
            }
        }
    return bExchanged;
}

void tcNode::AddAttributeListID(tcAttribute* pAttr, unsigned int uID)
{
    tcAttrValue* pSlot = WritableSlot(pAttr, ATTR_LISTN, "AddAttributeListID");
    if (!pSlot)
        return;
    // The family test above guarantees an ID list, and such a slot has its vector from the start.
    std::vector<unsigned int>& aIDs = *pSlot->GetIDs();
    if (pSlot->GetType() == ATTR_LISTNS)
    {
        // An ATTR_LISTNS value follows the order of its list, so the ID is appended and then
        // sorted into place. Without a list there is no order, and the ID is not taken. Neither
        // branch looks for duplicates; callers that want none ask HasAttributeListID first.
        if (pAttr->GetList())
        {
            aIDs.push_back(uID);
            SortIDsInListOrder(pAttr, aIDs);
        }
    }
    else
        aIDs.push_back(uID);
    FireAttributeModified(pAttr);
}

bool tcNode::HasAttributeListID(tcAttribute* pAttr, unsigned int uID)
{
    if (!pAttr)
        return false;
    // The definition's type is tested before the slot, so a call for the wrong kind of attribute
    // is logged instead of passing for an ID that is not there.
    if (!tIsIDListValueType(pAttr->GetType()))
    {
        vkLogError(L"tcNode::HasAttributeListID(%d, %d): Wrong attribute data type", static_cast<int>(pAttr->GetID()),
                   static_cast<int>(uID));
        return false;
    }
    const tcAttrValue* pSlot = Slot(pAttr);
    const std::vector<unsigned int>* pIDs = pSlot ? pSlot->GetIDs() : nullptr;
    return pIDs && std::find(pIDs->begin(), pIDs->end(), uID) != pIDs->end();
}

void tcNode::RemoveAttributeListID(tcAttribute* pAttr, unsigned int uID)
{
    tcAttrValue* pSlot = WritableSlot(pAttr, ATTR_LISTN, "RemoveAttributeListID");
    if (!pSlot)
        return;
    std::vector<unsigned int>& aIDs = *pSlot->GetIDs();
    auto it = std::find(aIDs.begin(), aIDs.end(), uID);
    // An absent ID changes nothing and fires no event. If the ID is there more than once, only the
    // first goes: removing 5 from 5, 7, 5 leaves 7, 5.
    if (it == aIDs.end())
        return;
    aIDs.erase(it);
    FireAttributeModified(pAttr);
}

// False is the answer after a removal and also when the slot holds no ID list, so it does not
// prove that something was removed.
bool tcNode::ToggleAttributeListID(tcAttribute* pAttr, unsigned int uID)
{
    tcAttrValue* pSlot = WritableSlot(pAttr, ATTR_LISTN, "ToggleAttributeListID");
    if (!pSlot)
        return false;
    std::vector<unsigned int>& aIDs = *pSlot->GetIDs();
    auto it = std::find(aIDs.begin(), aIDs.end(), uID);
    if (it != aIDs.end())
    {
        aIDs.erase(it);
        FireAttributeModified(pAttr);
        return false;
    }
    AddAttributeListID(pAttr, uID);
    FireAttributeModified(pAttr);
    return true;
}

bool tcNode::ToggleAttributeListItem(tcAttribute* pAttr, const wchar_t* sText)
{
    if (!pAttr || !pAttr->GetList())
        return false;
    const unsigned int uID = pAttr->GetList()->FindByText(sText);
    // FindByText answers 0 for a text it does not know, so 0 cannot serve as an item's ID. Unknown
    // texts are not added to the list here.
    if (uID == 0)
        return false;
    return ToggleAttributeListID(pAttr, uID);
}

// uID is the ID of the attribute, not of an item. Lists other than ATTR_LISTNS keep the order in
// which their IDs were added, so nothing is sorted for them.
bool tcNode::ReorderAttributeListItems(unsigned int uID)
{
    tcAttribute* pAttr = FindSlotAttributeByID(uID);
    if (!pAttr)
        return false;
    bool bExchanged = false;
    if (pAttr->GetType() == ATTR_LISTNS && pAttr->GetList())
    {
        tcAttrValue* pSlot = Slot(pAttr);
        if (pSlot && pSlot->GetIDs())
            bExchanged = SortIDsInListOrder(pAttr, *pSlot->GetIDs());
    }
    FireAttributeModified(pAttr);
    return bExchanged;
}

// --- Text forms -----------------------------------------------------------------

std::wstring tcNode::UserName(int nUserID)
{
    // The hook is optional. Without it, without a user manager or for an unknown ID the name is
    // empty.
    tcUserManager* pUsers = tGetNodeHooks().pfnGetUserManager ? tGetNodeHooks().pfnGetUserManager(this) : nullptr;
    if (!pUsers)
        return std::wstring();
    const tcUser* pUser = pUsers->FindUserByID(static_cast<unsigned int>(nUserID));
    return pUser ? pUser->m_sName : std::wstring();
}

// Gives the text a reader sees: item texts for IDs, user names for user numbers and the result of
// a script. That last case runs the script on every call, so this is not a plain read.
std::wstring tcNode::GetAttributeDisplayAsString(const tcAttribute* pAttr, const wchar_t* sSep)
{
    if (!pAttr)
        return std::wstring();
    const tcAttrList* pList = pAttr->GetList();
    switch (pAttr->GetType())
    {
    case ATTR_CDATA:
        return GetAttributePStrValue(pAttr);
    case ATTR_NDATA:
    {
        if (tIsUserKind(pAttr))
            return UserName(GetAttributeI(pAttr));
        const int n = GetAttributeIIntValue(pAttr);
        // A number of 0 is shown as nothing; GetAttributeRawAsString writes "0" for it.
        return n == 0 ? std::wstring() : tDecimal(n);
    }
    case ATTR_LIST:
    {
        if (!pList)
            return std::wstring();
        const wchar_t* s = pList->GetTextFromID(static_cast<int>(GetAttributeListID(pAttr)));
        return s ? s : L"";
    }
    case ATTR_LISTN:
    case ATTR_LISTNS:
    {
        const std::vector<unsigned int>* pIDs = GetAttributeListN(pAttr);
        if (!pList || !pIDs || pIDs->empty())
            return std::wstring();
        // A null separator means a space here, while in the raw form it means none at all.
        const wchar_t* sJoin = sSep ? sSep : L" ";
        std::wstring sOut;
        for (size_t i = 0; i < pIDs->size(); ++i)
        {
            if (i > 0)
                sOut += sJoin;
            // An ID the list does not know adds no text but keeps its separator: IDs 1, 99, 3 with
            // the texts "a", none and "c" give "a", two spaces and "c".
            if (const wchar_t* s = pList->GetTextFromID(static_cast<int>((*pIDs)[i])))
                sOut += s;
        }
        return sOut;
    }
    case ATTR_LUASCRIPT:
        return GetAttributeLuaStrValue(pAttr);
    case ATTR_MAX:
        tSoftAssert(false, "vkNode", 2546, "0", L"Attribute of type ATTR_MAX");
        return std::wstring();
    default:
        return std::wstring();
    }
}

std::wstring tcNode::GetAttributeDeprecatedAsString(const tcAttribute* pAttr, const wchar_t* sSep)
{
    if (!pAttr)
        return std::wstring();
    // Differs from the display form in that a script attribute gives its source text and is not
    // run. ATTR_MAX is answered before the call below, so it does not reach the assertion there.
    if (pAttr->GetType() == ATTR_LUASCRIPT)
        return GetAttributePStrValue(pAttr);
    if (pAttr->GetType() == ATTR_MAX)
        return std::wstring();
    return GetAttributeDisplayAsString(pAttr, sSep);
}

// The stored form: numbers and item IDs as decimals and scripts as source. It is the counterpart
// of SetAttributeRawByString.
std::wstring tcNode::GetAttributeRawAsString(const tcAttribute* pAttr, const wchar_t* sSep)
{
    if (!pAttr)
        return std::wstring();
    const tcAttrList* pList = pAttr->GetList();
    switch (pAttr->GetType())
    {
    case ATTR_CDATA:
    case ATTR_LUASCRIPT:
        return GetAttributePStrValue(pAttr);
    case ATTR_NDATA:
        return tDecimal(tIsUserKind(pAttr) ? GetAttributeI(pAttr) : GetAttributeIIntValue(pAttr));
    case ATTR_LIST:
        return pList ? tDecimal(static_cast<int>(GetAttributeListID(pAttr))) : std::wstring();
    case ATTR_LISTN:
    case ATTR_LISTNS:
    {
        const std::vector<unsigned int>* pIDs = GetAttributeListN(pAttr);
        if (!pList || !pIDs)
            return std::wstring();
        std::wstring sOut;
        for (size_t i = 0; i < pIDs->size(); ++i)
        {
            // With a null separator the IDs run together, so 1 and 2 give "12"; a caller that
            // wants to split the text again has to pass one.
            if (i > 0 && sSep)
                sOut += sSep;
            sOut += tDecimal(static_cast<int>((*pIDs)[i]));
        }
        return sOut;
    }
    case ATTR_MAX:
        tSoftAssert(false, "vkNode", 2587, "0", L"Attribute of type ATTR_MAX");
        return std::wstring();
    default:
        return std::wstring();
    }
}

std::wstring tcNode::GetAttributeDisplayAsStringByIndex(unsigned int uIndex, const wchar_t* sSep)
{
    if (uIndex >= GetNumAttributes())
        return std::wstring();
    // A null description needs no test here, since the method called answers it with an empty
    // string.
    return GetAttributeDisplayAsString(GetAttrDesc(static_cast<int>(uIndex)), sSep);
}

std::wstring tcNode::GetAttributeDeprecatedAsStringByIndex(unsigned int uIndex, const wchar_t* sSep)
{
    if (uIndex >= GetNumAttributes())
        return std::wstring();
    return GetAttributeDeprecatedAsString(GetAttrDesc(static_cast<int>(uIndex)), sSep);
}

std::wstring tcNode::GetAttributeLuaStrValue(const tcAttribute* pAttr)
{
    // The script is copied out of the slot, so the text stays valid even if running it changes
    // this attribute.
    const std::wstring sScript = pAttr ? GetAttributePStrValue(pAttr) : L"";
    tcDebugInfo scope("LuaAttr");
    if (!pAttr)
        return std::wstring();
    if (tSoftAssert(pAttr->GetType() == ATTR_LUASCRIPT, "vkNode", 2706, "pAttribute->GetType()==ATTR_LUASCRIPT"))
        return std::wstring();

    const tsNodeHooks& hooks = tGetNodeHooks();
    tcNode* pNode = this;
    tcEntry* pEntry = tNearestEntry(this);
    // Makes this node and its entry the current ones for the script. The hook exchanges values
    // through the two local variables, so they must not be changed until the second swap.
    if (hooks.pfnSwapScriptCurrent)
        hooks.pfnSwapScriptCurrent(pNode, pEntry); // now holds the previous ones
    wxString sResult;
    const wxString sWx(sScript);
    // The node hook goes first and the general script runner is the fallback; with neither set the
    // result stays empty.
    if (hooks.pfnExecuteScript)
        hooks.pfnExecuteScript(sWx, sResult);
    else if (auto pfnRun = tGetScriptRunner().pfnRunTopLevel)
        pfnRun(sWx, sResult);
    // The same call swaps the previous node and entry back in. When a script reads another script
    // attribute, each level thus returns to its own node.
    if (hooks.pfnSwapScriptCurrent)
        hooks.pfnSwapScriptCurrent(pNode, pEntry);
    return sResult.ToStdWstring();
}

// --- Setters from text ------------------------------------------------------------

unsigned int tcNode::AddMissingListItem(tcAttribute* pAttr, const wchar_t* sText)
{
    tcAttrList* pList = pAttr->GetList();
    tcDTD* pDTD = GetDTD();
    // 0 stands for failure, and the callers treat it like a text that was not found. Both the list
    // and the document's DTD are needed, as the DTD assigns the new ID.
    if (!pList || !pDTD)
        return 0;
    const unsigned int uID = pDTD->AssignListID();
    pList->AddListItem(static_cast<int>(uID), sText, false);
    // The text is also entered as the new item's label in each label set of the list.
    for (unsigned int u = 0; u < pList->GetNumLabelSets(); ++u)
        if (tcLabelSet* pSet = pList->GetLabelSet(u))
            pSet->AddLabel(uID, sText);
    return uID;
}

bool tcNode::SetAttributeRawByString(tcAttribute* pAttr, const wchar_t* sText, bool bAddMissing, const wxString& sSep)
{
    if (!pAttr || pAttr->GetType() < ATTR_CDATA || pAttr->GetType() >= ATTR_MAX)
        return false;
    const teType eType = pAttr->GetType();
    // The slot is tested against the definition's type before any text is parsed, so a mismatch is
    // logged once under this method's name.
    if (!WritableSlot(pAttr, tFamilyOf(eType), "SetAttributeRawByString"))
        return false;
    (void)bAddMissing;
    tcAttrList* pList = pAttr->GetList();
    switch (eType)
    {
    case ATTR_CDATA:
    case ATTR_LUASCRIPT:
        SetAttributeS(pAttr, sText);
        return true;
    case ATTR_NDATA:
    {
        // Null leaves the number as it was and still counts as success; SetByItemText sets 0 for
        // it instead.
        if (!sText)
            return true;
        std::wstring s(sText);
        // Commas are taken as thousands separators and dropped, so "1,234" gives 1234 and "1,5"
        // gives 15.
        s.erase(std::remove(s.begin(), s.end(), L','), s.end());
        SetAttributeI(pAttr, static_cast<int>(tStringToLong(s.c_str())));
        return true;
    }
    case ATTR_LIST:
    {
        // An empty text does not clear the choice: the current value stays, and the answer is
        // true.
        if (!sText || !*sText || !pList)
            return true;
        const std::wstring s(sText);
        if (!tIsWholeNumber(s))
            return false;
        const long nID = tStringToLong(s.c_str());
        // Only IDs the list already has are accepted; an ID carries no text from which an item
        // could be made.
        if (pList->GetIndexFromID(static_cast<int>(nID)) == -1)
            return false;
        SetAttributeListID(pAttr, static_cast<unsigned int>(nID));
        return true;
    }
    default: // ATTR_LISTN, ATTR_LISTNS
    {
        if (!sText || !*sText || !pList)
            return true;
        std::vector<std::wstring> aPieces;
        const std::wstring sSeparator = sSep.ToStdWstring();
        tStrTokW(sText, aPieces, sSeparator.c_str(), nullptr);
        // The IDs are added to those already chosen and do not replace them. The loop ends at the
        // first bad piece: with "3,x,5" and a comma as separator, 3 has been added, 5 is not
        // reached and the answer is false.
        for (const std::wstring& sPiece : aPieces)
        {
            if (!tIsWholeNumber(sPiece))
                return false;
            const long nID = tStringToLong(sPiece.c_str());
            if (pList->GetIndexFromID(static_cast<int>(nID)) == -1)
                return false;
            if (!HasAttributeListID(pAttr, static_cast<unsigned int>(nID)))
                AddAttributeListID(pAttr, static_cast<unsigned int>(nID));
        }
        return true;
    }
    }
}

bool tcNode::SetAttributeDisplayByString(tcAttribute* pAttr, const wchar_t* sText, bool bAddMissing,
                                         const wxString& sSep)
{
    return SetByItemText(pAttr, sText, bAddMissing, sSep, false);
}

bool tcNode::SetAttributeDeprecatedByString(tcAttribute* pAttr, const wchar_t* sText, bool bAddMissing,
                                            const wxString& sSep)
{
    return SetByItemText(pAttr, sText, bAddMissing, sSep, true);
}

// The shared body of the two setters that take item texts. With bDeprecated a user attribute takes
// a plain number instead of a name, and a multi-list text is one item instead of several.
bool tcNode::SetByItemText(tcAttribute* pAttr, const wchar_t* sText, bool bAddMissing, const wxString& sSep,
                           bool bDeprecated)
{
    if (!pAttr || pAttr->GetType() < ATTR_CDATA || pAttr->GetType() >= ATTR_MAX)
        return false;
    const teType eType = pAttr->GetType();
    if (!WritableSlot(pAttr, tFamilyOf(eType), bDeprecated ? "SetAttributeDeprecatedByString" : "SetAttributeDisplayByString"))
        return false;
    tcAttrList* pList = pAttr->GetList();
    switch (eType)
    {
    case ATTR_CDATA:
    case ATTR_LUASCRIPT:
        SetAttributeS(pAttr, sText);
        return true;
    case ATTR_NDATA:
        if (!bDeprecated && tIsUserKind(pAttr))
        {
            tcUserManager* pUsers =
                tGetNodeHooks().pfnGetUserManager ? tGetNodeHooks().pfnGetUserManager(this) : nullptr;
            if (pUsers)
            {
                // A name that is not found stores 0, which UserName then looks up like any other
                // ID. Without a user manager the value stays as it is.
                const tcUser* pUser = pUsers->FindUserByName(sText);
                SetAttributeI(pAttr, pUser ? static_cast<int>(pUser->m_nID) : 0);
            }
            return true;
        }
        if (!sText)
        {
            SetAttributeI(pAttr, 0);
            return true;
        }
        // From here a number is read as in the raw form, commas included.
        return SetAttributeRawByString(pAttr, sText, bAddMissing, sSep);
    case ATTR_LIST:
    {
        if (!sText || !*sText || !pList)
            return true;
        unsigned int uID = pList->FindByText(sText);
        if (uID == 0)
        {
            // Without bAddMissing an unknown text is refused and the old choice stays. With it,
            // the list itself grows, which concerns every node that uses that list.
            if (!bAddMissing)
                return false;
            uID = AddMissingListItem(pAttr, sText);
            if (uID == 0)
                return false;
        }
        SetAttributeListID(pAttr, uID);
        return true;
    }
    default: // ATTR_LISTN, ATTR_LISTNS
    {
        if (!sText || !*sText || !pList)
            return true;
        std::vector<std::wstring> aPieces;
        // The whole text is one item here, so an item text that contains the separator is still
        // found.
        if (bDeprecated)
            aPieces.emplace_back(sText);
        else
        {
            const std::wstring sSeparator = sSep.ToStdWstring();
            tStrTokW(sText, aPieces, sSeparator.c_str(), nullptr);
        }
        // Unlike the raw setter, this goes on after an unknown piece: if "blue" is unknown in
        // "red;blue;green", red and green are still added and the answer is false.
        bool bAll = true;
        for (const std::wstring& sPiece : aPieces)
        {
            unsigned int uID = pList->FindByText(sPiece.c_str());
            if (uID == 0 && bAddMissing)
                uID = AddMissingListItem(pAttr, sPiece.c_str());
            if (uID == 0)
            {
                bAll = false;
                continue;
            }
            // A piece named twice, or already chosen, is skipped here and does not turn the answer
            // to false.
            if (!HasAttributeListID(pAttr, uID))
                AddAttributeListID(pAttr, uID);
        }
        return bAll;
    }
    }
}
