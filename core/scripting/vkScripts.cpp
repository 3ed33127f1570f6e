/*
 * Edits a document in bulk: its schema, its node tree, single entries and whole groups of
 * homonyms. The schema and tree operations turn the names they are given into element types and
 * attributes first and tell the user of a missing one before anything changes; those with a status
 * give 0, or -1 when refused. Tree operations then work through a list of nodes collected
 * beforehand, so the tree may change under them. Schema changes end with tDTDStructureHasChanged.
 * Deleting an entry first detaches what refers to it, and combining homonyms merges entries first,
 * then deletes the merged ones and re-sorts the section.
 */
#include "scripting/vkScripts.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkURL.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkOrder.h"
#include "model/vkRefCache.h"
#include "model/vkReference.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"

#include <wx/defs.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{
void ScriptError(const std::wstring& sText)
{
    tPromptMessageBox(sText, L"Error", wxOK | wxICON_ERROR, wxOK);
}

// The element type of that exact name; told when missing.
tcElement* FindElementOrTell(tcDocument* pDoc, const wxString& sName)
{
    std::wstring s = sName.ToStdWstring();
    tcElement* pElement = pDoc->GetDTD()->FindElementByName(s);
    if (!pElement)
        ScriptError(tStrFormat(L"No such element: %s", s.c_str()));
    return pElement;
}

// Looks the names up in order; the first missing one is told and the
// answer is false. A null document is false without a message.
bool FindElementsOrTell(tcDocument* pDoc, std::initializer_list<std::pair<const wxString&, tcElement*&>> aNames)
{
    if (!pDoc)
        return false;
    // Both halves of a pair are references, so the assignment fills the caller's own pointer
    // variable. The loop stops at the first missing name; pointers after it keep the null the
    // callers gave them, so they must not be used after a false answer.
    for (const auto& name : aNames)
        if (!(name.second = FindElementOrTell(pDoc, name.first)))
            return false;
    return true;
}

// The element must not be null, so callers resolve it with FindElementsOrTell first. A missing
// attribute is told here, and the caller only has to leave on null.
tcAttribute* FindAttributeOrTell(tcElement* pElement, const wxString& sName)
{
    std::wstring s = sName.ToStdWstring();
    tcAttribute* pAttr = pElement->FindAttributeByName(s.c_str());
    if (!pAttr)
        ScriptError(tStrFormat(L"No such attribute: %s", s.c_str()));
    return pAttr;
}

// Every node of the type from the start node (the document root when null),
// in pre-order.
std::vector<tcNode*> DescendantsOfType(tcDocument* pDoc, tcElement* pElement, tcNode* pStart = nullptr)
{
    // The list is complete before the caller edits anything. Nodes added during the caller's loop
    // are therefore not visited, and moving a node does not disturb the walk.
    std::vector<tcNode*> aOut;
    if (!pStart)
        pStart = pDoc->GetDocumentRoot();
    if (pStart)
        pStart->FindDescendantsOfElementType(pElement->GetID(), aOut);
    return aOut;
}

std::vector<tcNode*> ChildrenOfTypes(tcNode* pParent, const std::vector<tcElement*>& apTypes)
{
    // A separate list, not a view of the parent's children, because callers move or remove these
    // nodes while they go through it.
    std::vector<tcNode*> aOut;
    for (tcNode* pChild : pParent->GetChildren())
        if (pChild && std::find(apTypes.begin(), apTypes.end(), pChild->GetElement()) != apTypes.end())
            aOut.push_back(pChild);
    return aOut;
}

// A node edit reaches disk only when its entry is marked and the document
// dirty; windows learn of it from Evt_EntryChanged.
void NoteEdited(tcDocument* pDoc, tcNode* pNode)
{
    // The entry is null when the node belongs to none. The document still becomes dirty then, but
    // there is no entry to announce.
    tcEntry* pEntry = tMarkEntryChanged(pNode);
    pDoc->SetDirty();
    if (pEntry)
        Evt_EntryChanged.Trigger(nullptr, pEntry);
}

// Takes the tree out of the document and destroys it, unless it went onto
// the deleted list (an entry), which destroys it later.
void TakeOutAndDestroy(tcDocument* pDoc, tcNode* pNode)
{
    pDoc->DeleteTreeFromDoc(pNode);
    // Looked up after the removal, since DeleteTreeFromDoc decides whether the node joins the
    // list. Freeing a node that is on the list would destroy it twice.
    const std::vector<tcNode*>& apDeleted = pDoc->GetDeleted();
    if (std::find(apDeleted.begin(), apDeleted.end(), pNode) == apDeleted.end())
        pDoc->DeleteTreeFromMem(pNode);
}

// Wraps the listed children of each parent in one new node.
void WrapChildren(tcDocument* pDoc, tcElement* pParent, const std::vector<tcElement*>& apChildTypes,
                  tcElement* pNew, bool bOneForAll)
{
    for (tcNode* pP : DescendantsOfType(pDoc, pParent))
    {
        std::vector<tcNode*> apChildren = ChildrenOfTypes(pP, apChildTypes);
        // A parent without matching children gets no empty wrapper and is not marked as edited.
        if (apChildren.empty())
            continue;
        // Null again for each parent, so children of different parents do not end up in one
        // wrapper.
        tcNode* pWrapper = nullptr;
        for (tcNode* pChild : apChildren)
        {
            // With bOneForAll the wrapper is made at the first child and used for the rest;
            // otherwise a new one is made per child. Three matching children give one wrapper of
            // three or three wrappers of one.
            if (!pWrapper || !bOneForAll)
            {
                pWrapper = pDoc->AllocateElement(pNew, true, false);
                pP->AddChildOrdered(pWrapper);
            }
            pWrapper->MoveNode(pChild);
        }
        NoteEdited(pDoc, pP);
    }
}

// Matches the exact spelling of the four constants. An unknown text gives false but still sets e,
// so a caller may tell the user and go on with CHILD_ZEROORMORE.
bool ParseConstraint(const std::wstring& s, teChildRelationConstraint& e)
{
    static const std::pair<const wchar_t*, teChildRelationConstraint> aNames[] = {
        {L"CHILD_ONE", CHILD_ONE},
        {L"CHILD_ZEROORMORE", CHILD_ZEROORMORE},
        {L"CHILD_ONEORMORE", CHILD_ONEORMORE},
        {L"CHILD_ZEROORONE", CHILD_ZEROORONE},
    };
    for (const auto& name : aNames)
        if (s == name.first)
        {
            e = name.second;
            return true;
        }
    e = CHILD_ZEROORMORE;
    return false;
}
} // namespace

// --- Schema ----------------------------------------------------------------

int tCreateElementType(tcDocument* pDoc, wxString sName, bool bPCDATA)
{
    tcDebugInfo debugInfo("tCreateElementType");
    if (!pDoc)
        return -1;
    const std::wstring s = sName.ToStdWstring();
    tcDTD* pDTD = pDoc->GetDTD();
    // Checked before AssignTypeID is called, so a refused name uses up no type ID.
    if (pDTD->FindElementByName(s))
    {
        ScriptError(tStrFormat(L"Element already exists: %s", s.c_str()));
        return -1;
    }
    vkLog(L"Creating element: %s", s.c_str());
    tcElement* pElement =
        AddElement(pDoc, s.c_str(), NODE_NODE, static_cast<int>(pDTD->AssignTypeID()), 0, bPCDATA, nullptr);
    tAddStyleElement(pDoc, pElement, L"", -1.0f, STYLE_INHERIT, STYLE_INHERIT, STYLE_INHERIT, STYLE_INHERIT,
                     STYLE_INHERIT, L"", L"", L"", L"", L"", L"", L"", L"", L",");
    // Comes after the type and its style have both been added, so whoever reacts to the change
    // finds them together.
    tDTDStructureHasChanged(pDoc, true, nullptr);
    return 0;
}

int tCreateAttribute2(tcDocument* pDoc, wxString sElement, wxString sAttribute)
{
    tcDebugInfo debugInfo("tCreateAttribute2");
    tcElement* pElement = nullptr;
    if (!FindElementsOrTell(pDoc, {{sElement, pElement}}))
        return -1;
    const std::wstring sName = sAttribute.ToStdWstring();
    if (pElement->FindAttributeByName(sName.c_str()))
    {
        ScriptError(tStrFormat(L"Attribute already exists: %s::%s", sElement.ToStdWstring().c_str(), sName.c_str()));
        return -1;
    }
    // The definition joins every style set's order and every node of the
    // type gets its value slot.
    tcAttribute* pAttr = AddElementAttribute(pDoc, pElement, sName.c_str(), ATTR_CDATA, ATTRDEF_IMPLIED, L"",
                                             static_cast<int>(pDoc->GetDTD()->AssignTypeID()), 0, false, true);
    // A new style object per style set, because AddStyle takes the pointer and nothing here
    // deletes it. Sharing one object would tie the sets together.
    for (int i = 0; i < pDoc->GetNumStyleSets(); ++i)
    {
        tcStyleAttribute* pStyle = new tcStyleAttribute;
        pStyle->pElement = pElement;
        pStyle->pAttribute = pAttr;
        pStyle->sBeforeO = L" ";
        pStyle->sBetween = L", ";
        pDoc->GetStyleSet(i)->AddStyle(pStyle);
    }
    Evt_ElementAttributesChanged.Trigger(nullptr, pElement);
    tDTDStructureHasChanged(pDoc, true, nullptr);
    return 0;
}

// Sets how often the child may occur in the parent, and adds the relation when there is none yet.
// It can therefore be called again for the same pair to change the constraint.
int tSetChildRelation(tcDocument* pDoc, wxString sParent, wxString sChild, wxString sConstraint)
{
    tcDebugInfo debugInfo("tSetChildRelation");
    tcElement *pParent = nullptr, *pChild = nullptr;
    if (!FindElementsOrTell(pDoc, {{sParent, pParent}, {sChild, pChild}}))
        return -1;
    teChildRelationConstraint eConstraint;
    // An unknown constraint is told but does not stop the operation: ParseConstraint has set
    // CHILD_ZEROORMORE, and the relation is made with that.
    if (!ParseConstraint(sConstraint.ToStdWstring(), eConstraint))
        ScriptError(tStrFormat(L"Unknown child relationship: %s", sConstraint.ToStdWstring().c_str()));
    const int nIndex = pParent->GetChildIndexByID(pChild->GetID());
    if (nIndex >= 0)
    {
        pParent->SetChildRelationship(nIndex, eConstraint);
        Evt_ElementChildOrderChanged.Trigger(pDoc, pParent);
    }
    else
        AddElementChild(pDoc, pParent, pChild, eConstraint, 0);
    // Either way the schema changed and must be saved.
    tDTDStructureHasChanged(pDoc, true, nullptr);
    return 0;
}

int tRemoveChildRelation(tcDocument* pDoc, wxString sParent, wxString sChild)
{
    tcDebugInfo debugInfo("tRemoveChildRelation");
    tcElement *pParent = nullptr, *pChild = nullptr;
    if (!FindElementsOrTell(pDoc, {{sParent, pParent}, {sChild, pChild}}))
        return -1;
    const int nIndex = pParent->GetChildIndexByID(pChild->GetID());
    // A relation that does not exist or is read-only is left as it is without a message, and the
    // answer is still 0.
    if (nIndex < 0 || (pParent->GetChildFlags(nIndex) & CHILDFLAG_READONLY))
        return 0;
    // The child leaves the order of each style set as well as the schema; otherwise an order would
    // go on listing a child that the parent no longer has. A style set without an order is
    // skipped.
    for (int i = 0; i < pDoc->GetNumStyleSets(); ++i)
        if (tcOrder* pOrder = pDoc->GetOrderByIndex(i))
            pOrder->RemoveElementOrderChild(pParent, pChild, -1);
    pParent->RemoveChildElement(nIndex);
    Evt_ElementChildRemoved.Trigger(nullptr, nullptr);
    Evt_ElementChildRelationsChanged.Trigger(nullptr, pParent);
    tDTDStructureHasChanged(pDoc, true, nullptr);
    return 0;
}

int tRenameElementType(tcDocument* pDoc, wxString sOld, wxString sNew)
{
    tcDebugInfo debugInfo("tRenameElementType");
    tcElement* pElement = nullptr;
    if (!FindElementsOrTell(pDoc, {{sOld, pElement}}))
        return -1;
    const std::wstring s = sNew.ToStdWstring();
    // Two types of one name would make look-ups by name find either.
    tcElement* pOther = pDoc->GetDTD()->FindElementByName(s);
    // Finding the type itself is no clash, so renaming a type to the name it already has goes
    // through.
    if (pOther && pOther != pElement)
    {
        ScriptError(tStrFormat(L"Element already exists: %s", s.c_str()));
        return -1;
    }
    pElement->SetName(s.c_str());
    Evt_ElementRenamed.Trigger(nullptr, pElement);
    tDTDStructureHasChanged(pDoc, true, nullptr);
    return 0;
}

// Appends the second attribute's text to the first without a separator and empties the second, on
// each node of the type: "red" and "dish" become "reddish" and "". The attribute definitions stay
// in the schema.
int tMergeAttributes(tcDocument* pDoc, wxString sElement, wxString sFirst, wxString sSecond)
{
    tcDebugInfo debugInfo("tMergeAttributes");
    tcElement* pElement = nullptr;
    if (!FindElementsOrTell(pDoc, {{sElement, pElement}}))
        return -1;
    tcAttribute* pFirst = FindAttributeOrTell(pElement, sFirst);
    if (!pFirst)
        return -1;
    tcAttribute* pSecond = FindAttributeOrTell(pElement, sSecond);
    if (!pSecond)
        return -1;
    // Merging an attribute into itself would empty it.
    if (pFirst == pSecond)
    {
        ScriptError(L"Attributes the same");
        return -1;
    }
    bool bChanged = false;
    for (tcNode* pNode : DescendantsOfType(pDoc, pElement))
    {
        // Both values are copied before either is written, because the second write clears the
        // text that the first one needs.
        const std::wstring s1 = pNode->GetAttributePStrValue(pFirst);
        const std::wstring s2 = pNode->GetAttributePStrValue(pSecond);
        pNode->SetAttributeS(pFirst, (s1 + s2).c_str());
        pNode->SetAttributeS(pSecond, L"");
        // With an empty second value both attributes keep their text, so the entry need not be
        // marked or saved.
        if (!s2.empty())
        {
            tMarkEntryChanged(pNode);
            bChanged = true;
        }
    }
    if (bChanged)
        pDoc->SetDirty();
    return 0;
}

// --- Tree ------------------------------------------------------------------

int InsertParentBetween(tcDocument* pDoc, wxString sParent, wxString sChild, wxString sNew, bool bOneForAll)
{
    tcDebugInfo debugInfo("InsertParentBetween");
    tcElement *pParent = nullptr, *pChild = nullptr, *pNew = nullptr;
    if (!FindElementsOrTell(pDoc, {{sParent, pParent}, {sChild, pChild}, {sNew, pNew}}))
        return -1;
    WrapChildren(pDoc, pParent, {pChild}, pNew, bOneForAll);
    return 0;
}

int tInsertParentBetweenEach(tcDocument* pDoc, wxString sParent, wxString sChild, wxString sNew)
{
    tcDebugInfo debugInfo("tInsertParentBetweenEach");
    // False gives each child a wrapper of its own; tInsertParentBetweenAll passes true and gives
    // all matching children of a parent a single one.
    return InsertParentBetween(pDoc, sParent, sChild, sNew, false);
}

int tInsertParentBetweenAll(tcDocument* pDoc, wxString sParent, wxString sChild, wxString sNew)
{
    tcDebugInfo debugInfo("tInsertParentBetweenAll");
    return InsertParentBetween(pDoc, sParent, sChild, sNew, true);
}

// The list form marks each changed entry, makes the document dirty and tells
// the windows, as the other forms do: left unmarked, the move would not be
// shown, and a save (of a database document) would leave it out.
int tInsertParentBetweenAll(tcDocument* pDoc, wxString sParent, wxString sNew, std::vector<wxString> asChildren)
{
    tcDebugInfo debugInfo("tInsertParentBetweenAll");
    tcElement *pNew = nullptr, *pParent = nullptr;
    if (!FindElementsOrTell(pDoc, {{sNew, pNew}, {sParent, pParent}}))
        return -1;
    // An unknown child name is told and left out, and the others are still wrapped. If none is
    // left, no parent has matching children and the tree stays as it was, with the answer 0.
    std::vector<tcElement*> apChildTypes;
    for (const wxString& sChild : asChildren)
        if (tcElement* pChild = FindElementOrTell(pDoc, sChild))
            apChildTypes.push_back(pChild);
    WrapChildren(pDoc, pParent, apChildTypes, pNew, true);
    return 0;
}

// Puts a new node of the other type where each old one stands and moves the attributes and
// children over. Only nodes at or below pStart are replaced, or those of the whole document when
// it is null.
int tReplaceElementInPlace(tcDocument* pDoc, wxString sOld, wxString sNew, tcNode* pStart)
{
    tcDebugInfo debugInfo("tReplaceElementInPlace");
    tcElement *pOld = nullptr, *pNew = nullptr;
    if (!FindElementsOrTell(pDoc, {{sOld, pOld}, {sNew, pNew}}))
        return -1;
    if (pOld == pNew)
    {
        ScriptError(L"Elements the same");
        return -1;
    }
    std::vector<tcNode*> apReplaced;
    for (tcNode* pO : DescendantsOfType(pDoc, pOld, pStart))
    {
        tcNode* pParent = pO->GetParent();
        // A new node needs a parent to be put into, so a node without one is logged and kept.
        if (!pParent)
        {
            vkLog(L"tReplaceElementInPlace: node %d has no parent and stays", static_cast<int>(pO->GetID()));
            continue;
        }
        tcNode* pN = pDoc->AllocateElement(pNew, true, false);
        // Inserted at the old node's own index, which pushes the old node one place back. It stays
        // there, soon empty, until the end of the operation.
        pParent->InsertChild(pO->FindOurIndex(), pN);
        for (unsigned i = 0; i < pOld->GetNumAttributes(); ++i)
        {
            tcAttribute* pA = pOld->GetAttribute(static_cast<int>(i));
            // Attributes are paired by name, as the two types have separate definitions. A value
            // whose name the new type lacks is not carried over and goes with the old node.
            tcAttribute* pB = pNew->FindAttributeByName(pA->GetName());
            if (!pB)
                continue;
            const std::wstring sRaw = pO->GetAttributeRawAsString(pA, L",");
            if (!sRaw.empty())
                pN->SetAttributeRawByString(pB, sRaw.c_str(), false, wxString(L","));
        }
        // Takes the first child until none is left, since the rest move up after each removal. Old
        // nodes nested in this one move to the new node too, so when their turn comes their parent
        // is the replacement and not a node due for destruction.
        while (pO->GetNumChildren() > 0)
        {
            tcNode* pChild = pO->GetChild(0);
            pO->RemoveChild(pChild);
            pN->AddChildOrdered(pChild);
        }
        tMarkEntryChanged(pN);
        pDoc->SetDirty();
        apReplaced.push_back(pO);
    }
    // The emptied old nodes would otherwise be left detached and never freed.
    for (tcNode* pO : apReplaced)
        TakeOutAndDestroy(pDoc, pO);
    return 0;
}

int tMoveAllToGrandparent(tcDocument* pDoc, wxString sParent, wxString sChild)
{
    tcDebugInfo debugInfo("tMoveAllToGrandparent");
    tcElement *pParent = nullptr, *pChild = nullptr;
    if (!FindElementsOrTell(pDoc, {{sParent, pParent}, {sChild, pChild}}))
        return -1;
    for (tcNode* pC : DescendantsOfType(pDoc, pChild))
    {
        tcNode* pP = pC->GetParent();
        // Only children directly below the named parent type move, and only by one level. Children
        // of an entry stay, because the level above the entry is the language section.
        if (!pP || pP->GetElement() != pParent || tIsEntryNode(pP) || !pP->GetParent())
            continue;
        pP->GetParent()->MoveNode(pC);
        tMarkEntryChanged(pC);
        pDoc->SetDirty();
    }
    return 0;
}

// Sorts the children of one type within each parent by the attribute's text. Children of other
// types are not taken out.
int tSortElementsByAttribute(tcDocument* pDoc, wxString sParent, wxString sChild, wxString sAttribute)
{
    tcDebugInfo debugInfo("tSortElementsByAttribute");
    tcElement *pParent = nullptr, *pChild = nullptr;
    if (!FindElementsOrTell(pDoc, {{sParent, pParent}, {sChild, pChild}}))
        return -1;
    tcAttribute* pAttr = FindAttributeOrTell(pChild, sAttribute);
    if (!pAttr)
        return -1;
    for (tcNode* pP : DescendantsOfType(pDoc, pParent))
    {
        std::vector<tcNode*> apChildren = ChildrenOfTypes(pP, {pChild});
        if (apChildren.size() < 2)
            continue;
        // The keys are read once and swapped along with the nodes, so asKeys[i] belongs to
        // apChildren[i] throughout.
        std::vector<std::wstring> asKeys;
        for (tcNode* pC : apChildren)
            asKeys.push_back(pC->GetAttributeDeprecatedAsString(pAttr, nullptr));
        // Exchange sort, as the operation has always ordered them: equal
        // keys may change places.
        bool bSwapped = false;
        // With the keys b, b, a the first b changes places with a, which leaves it behind the
        // second b. This is how equal keys lose their order.
        for (size_t i = 0; i + 1 < apChildren.size(); ++i)
            for (size_t j = i + 1; j < apChildren.size(); ++j)
                if (StrCmpLemmaInexactU(asKeys[i].c_str(), asKeys[j].c_str()) > 0)
                {
                    std::swap(asKeys[i], asKeys[j]);
                    std::swap(apChildren[i], apChildren[j]);
                    bSwapped = true;
                }
        // A parent already in order is neither rebuilt nor marked, so its entry is not saved for
        // nothing.
        if (!bSwapped)
            continue;
        // All are taken out before the first goes back. Each AddChildOrdered then meets only those
        // of this type that sort before it.
        for (tcNode* pC : apChildren)
            pP->RemoveChild(pC);
        for (tcNode* pC : apChildren)
            pP->AddChildOrdered(pC);
        NoteEdited(pDoc, pP);
    }
    return 0;
}

// Removes a node but keeps its children, which take its place in the same order. A node without a
// parent has nowhere to leave them and is not touched.
void tPullRug(tcDocument* pDoc, tcNode* pNode)
{
    tcDebugInfo debugInfo("tPullRug");
    if (!pNode || !pNode->GetParent())
        return;
    // An entry's children cannot stand in a language section.
    if (tIsEntryNode(pNode))
    {
        vkLog(L"tPullRug: entry %d is not unwrapped", static_cast<int>(pNode->GetID()));
        return;
    }
    tcNode* pParent = pNode->GetParent();
    // The index is raised before each insertion, so the children line up right behind the node.
    // For a node at 2 with two children they go to 3 and 4, and move to 2 and 3 once the node is
    // gone.
    int nAt = pNode->FindOurIndex();
    while (pNode->GetNumChildren() > 0)
    {
        tcNode* pChild = pNode->GetChild(0);
        pNode->RemoveChild(pChild);
        pParent->InsertChild(++nAt, pChild);
    }
    if (pDoc)
        TakeOutAndDestroy(pDoc, pNode);
}

// Unwraps the nodes from a list made beforehand. A node nested in another of the same type stays
// valid, because tPullRug moves children out before it destroys their parent.
void tPullRugAllOfElementType(tcDocument* pDoc, tcNode* pStart, tcElement* pElement)
{
    tcDebugInfo debugInfo("tPullRugAllOfElementType");
    if (!pStart || !pElement)
        return;
    std::vector<tcNode*> apNodes;
    pStart->FindDescendantsOfElementType(pElement->GetID(), apNodes);
    for (tcNode* pNode : apNodes)
        tPullRug(pDoc, pNode);
}

// --- Entry deletion --------------------------------------------------------

namespace
{
// Puts the headword in place of the first "%s" of a catalogue text; the text
// is never used as a format, so a translation with other conversions cannot
// read arguments that are not there.
std::wstring FillHeadword(const std::wstring& sText, const std::wstring& sLemma)
{
    // The headword goes straight to the output and is not scanned, so a percent sign in it stays
    // as it is.
    std::wstring s;
    bool bFilled = false;
    for (size_t i = 0; i < sText.size(); ++i)
    {
        if (sText[i] == L'%' && i + 1 < sText.size())
        {
            // "%%" stands for one percent sign, as in a format text: "%s: 100%%" with the headword
            // "cat" gives "cat: 100%". Both characters are consumed, so the second cannot begin a
            // "%s".
            if (sText[i + 1] == L'%')
            {
                s += L'%';
                ++i;
                continue;
            }
            if (sText[i + 1] == L's' && !bFilled)
            {
                s += sLemma;
                bFilled = true;
                ++i;
                continue;
            }
        }
        // Anything else is copied unchanged, including a second "%s" or a percent sign at the very
        // end.
        s += sText[i];
    }
    return s;
}
} // namespace

// Deletes the entry after asking, and repairs what depended on it: references from other entries,
// the numbers of its homonyms and the reference cache. False means that nothing was changed,
// either for a null argument or because the user did not agree.
bool tDeleteEntry(tcLanguage* pSection, tcEntry* pEntry, bool bNoConfirm)
{
    tcDebugInfo debugInfo("tDeleteEntry");
    if (!pSection || !pEntry)
        return false;
    const std::wstring sLemma = pEntry->GetLemmaSign();
    vkLog(L"tDeleteEntry(%d:%s)", static_cast<int>(pEntry->GetID()), sLemma.c_str());
    // Nobody can answer in this mode, so the entry is deleted without the question.
    if (tAppNoUserInteraction())
        bNoConfirm = true;

    // Collected once for two uses: the question names the referring entries, and after consent the
    // same nodes lose their reference.
    std::vector<tcReferences*> apReferrers;
    LemmaFindReferrers(pEntry, apReferrers);
    std::wstring sQuestion;
    if (apReferrers.empty())
        sQuestion = FillHeadword(g_LocEngine.FindTranslation("ENTRY_DELETE_ARE_YOU_SURE"), sLemma);
    else
    {
        sQuestion = g_LocEngine.FindTranslation("ENTRY_DELETE_IS_REFERENCED1");
        sQuestion += L"\n\n";
        for (tcReferences* pRefs : apReferrers)
        {
            tcEntry* pIncomingReferrerEntry = dynamic_cast<tcEntry*>(tGetNodeEntry(pRefs));
            // The branch is taken when the assertion fails. A reference node without an entry then
            // puts a placeholder into the question, and the null pointer is not used.
            if (tSoftAssert(pIncomingReferrerEntry != nullptr, "vkScripts", 746, "pIncomingReferrerEntry!=NULL"))
                sQuestion += L"(error:null-referrer-entry)";
            else
                sQuestion += pIncomingReferrerEntry->GetLemmaSign();
            sQuestion += L"\n";
        }
        sQuestion += L"\n";
        sQuestion += g_LocEngine.FindTranslation("ENTRY_DELETE_IS_REFERENCED2");
    }
    if (!bNoConfirm &&
        tPromptMessageBox(sQuestion, g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"),
                          wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, wxNO) != wxYES)
        return false;

    // Sent while the entry is still in the section with its references and number intact, so
    // listeners can still look at it. From here on the deletion is not called off.
    Evt_EntryPreDelete.Trigger(nullptr, pEntry);
    for (tcReferences* pRefs : apReferrers)
    {
        pRefs->RemoveRefEntry(pEntry->GetID());
        tMarkEntryChanged(pRefs);
    }
    // Number 0 marks an entry without numbered homonyms, so there is nothing to close up.
    if (pEntry->GetHomNum() > 0)
    {
        std::vector<tcEntry*> apHomonyms;
        pSection->FindAllExactHomonyms(pEntry, apHomonyms);
        apHomonyms.erase(std::remove(apHomonyms.begin(), apHomonyms.end(), pEntry), apHomonyms.end());
        // A single remaining homonym needs no number and gets 0; several are counted from 1.
        // Deleting 2 out of 1, 2, 3 leaves 1 as it is and turns 3 into 2; deleting 1 out of 1, 2
        // turns 2 into 0.
        int n = apHomonyms.size() == 1 ? 0 : 1;
        for (tcEntry* pOther : apHomonyms)
        {
            // Only an entry whose number really changes is written and marked for saving.
            if (pOther->GetHomNum() != n)
            {
                pOther->SetAttributeIByID(tcEntry::ATTRID_HOMNUM, n);
                pOther->SetChanged(true, false);
            }
            if (n > 0)
                ++n;
        }
    }
    if (tcDocument* pDoc = tGetNodeDoc(pEntry))
        pDoc->DeleteTreeFromDoc(pEntry);
    else
    {
        // Without a document nothing marks the cache for the entry's own
        // cross-reference nodes.
        tNoteReferencesMoved(pSection, pEntry);
        pEntry->RemoveNode();
    }
    // Comes after the referrers were cleaned and the entry was taken out, so that the cache is
    // rebuilt from the final state.
    pSection->RebuildRefCache(false);
    tcLog::LogStr(std::string("tDeleteEntry done"), true);
    return true;
}

// --- Homonym combination ---------------------------------------------------

namespace
{
// The "Lemma" attributes and "References" type that the combination reads;
// any may be null, which reads as empty and is never written.
struct tsHomonymSchema
{
    tcElement* pReferences = nullptr;
    tcAttribute* pPartOfSpeech = nullptr;
    tcAttribute* pFrequency = nullptr;
    tcAttribute* pNotes = nullptr;
    tcAttribute* pCorpusForm = nullptr;
    tcAttribute* pCorpusMarker = nullptr;
    tcAttribute* pInitialCorpus = nullptr;
    // The text of a cross-reference node (a "CorpusForm2" text attribute of
    // "References"); null skips the merge of cross-reference texts.
    tcAttribute* pRefText = nullptr;

    // Looks the names up once for the whole combination. Without a "Lemma" type its attributes all
    // stay null, and the methods below then read empty texts and zeros.
    tsHomonymSchema(tcDTD* pDTD)
    {
        tcElement* pLemma = pDTD->FindElementByName(std::wstring(L"Lemma"));
        pReferences = pDTD->FindElementByName(std::wstring(L"References"));
        if (pLemma)
        {
            pPartOfSpeech = pLemma->FindAttributeByName(L"PartOfSpeech");
            pFrequency = pLemma->FindAttributeByName(L"Frequency2");
            pNotes = pLemma->FindAttributeByName(L"Notes");
            pCorpusForm = pLemma->FindAttributeByName(L"CorpusForm2");
            pCorpusMarker = pLemma->FindAttributeByName(L"CORP2");
            pInitialCorpus = pLemma->FindAttributeByName(L"InitialCorpus");
        }
        if (pReferences)
        {
            pRefText = pReferences->FindAttributeByName(L"CorpusForm2");
            // The merge reads and writes this attribute as plain text, so one of another type
            // counts as missing.
            if (pRefText && pRefText->GetType() != ATTR_CDATA)
                pRefText = nullptr;
        }
    }

    static std::wstring Display(tcNode* pNode, tcAttribute* pAttr)
    {
        return pAttr ? pNode->GetAttributeDisplayAsString(pAttr, L",") : std::wstring();
    }
    int Frequency(tcNode* pNode) const { return pFrequency ? pNode->GetAttributeIIntValue(pFrequency) : 0; }
    // The whole raw value must be one of the two markers. An entry that carries a further value
    // beside the marker does not count, nor does any entry when the schema has no such attribute.
    bool IsCorpusEntry(tcNode* pNode) const
    {
        if (!pCorpusMarker)
            return false;
        const std::wstring s = pNode->GetAttributeRawAsString(pCorpusMarker, L",");
        return s == L"[CORP2]" || s == L"[CORP]";
    }
    void SetCorpusList(tcNode* pNode, const std::wstring& s) const
    {
        if (pInitialCorpus)
            pNode->SetAttributeDeprecatedByString(pInitialCorpus, s.c_str(), true, wxString(L","));
    }
};

std::wstring CorpusItem(const std::wstring& sForm, int nFrequency)
{
    return tStrFormat(L"%s <%d>", sForm.c_str(), nFrequency);
}

// The number between an item's first "<" and the next ">" (the whole item
// without "<"); 0 unless that text is wholly a decimal number.
long long CorpusItemCount(const std::wstring& sItem)
{
    std::wstring s = sItem;
    size_t nOpen = s.find(L'<');
    if (nOpen != std::wstring::npos)
    {
        size_t nClose = s.find(L'>', nOpen + 1);
        s = s.substr(nOpen + 1, nClose == std::wstring::npos ? std::wstring::npos : nClose - nOpen - 1);
    }
    // A leading sign is stepped over. At most 18 digits are accepted, which fit a long long, so
    // the sum below cannot overflow. "ran <9>" gives 9, while "ran", "ran <>" and "ran <9x>" give
    // 0.
    size_t i = (!s.empty() && (s[0] == L'-' || s[0] == L'+')) ? 1 : 0;
    if (i >= s.size() || s.size() - i > 18)
        return 0;
    long long n = 0;
    for (size_t k = i; k < s.size(); ++k)
    {
        if (s[k] < L'0' || s[k] > L'9')
            return 0;
        n = n * 10 + (s[k] - L'0');
    }
    return s[0] == L'-' ? -n : n;
}

// Splits the list at its commas and puts the items with the highest counts first: "run <5>,ran
// <9>" becomes "ran <9>,run <5>".
std::wstring SortedCorpusList(std::wstring sWork)
{
    // Repeated until nothing is replaced, because one pass over a longer run of commas can leave
    // two side by side again. Doubled commas would otherwise become empty items.
    while (tStrReplaceW(sWork, L",,", L",", true) > 0)
    {
    }
    std::vector<std::wstring> asItems;
    size_t nStart = 0;
    for (;;)
    {
        size_t nComma = sWork.find(L',', nStart);
        asItems.push_back(sWork.substr(nStart, nComma == std::wstring::npos ? std::wstring::npos : nComma - nStart));
        if (nComma == std::wstring::npos)
            break;
        nStart = nComma + 1;
    }
    std::vector<std::pair<long long, std::wstring>> aKeyed;
    // std::move only casts here; the text is moved when the pair is built, after CorpusItemCount
    // has read it.
    for (std::wstring& s : asItems)
        aKeyed.emplace_back(CorpusItemCount(s), std::move(s));
    // Stable, so items with equal counts keep the order in which they were put together.
    std::stable_sort(aKeyed.begin(), aKeyed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::wstring sOut;
    for (size_t i = 0; i < aKeyed.size(); ++i)
    {
        if (i)
            sOut += L',';
        sOut += aKeyed[i].second;
    }
    return sOut;
}

// Puts the entries, in their order, before all others, which keep their
// order. Taking an entry out searches the child list from its front and
// closes the gap behind it; from the front the search ends at once. The
// re-sort that follows puts the kept entries back where they were.
void MoveToFront(tcLanguage* pSection, const std::vector<tcEntry*>& apFirst)
{
    if (apFirst.empty())
        return;
    const tcNodeChildren apChildren = pSection->GetChildren();
    const size_t n = apChildren.size();
    std::unordered_map<tcNode*, size_t> mapPos;
    mapPos.reserve(n);
    for (size_t i = 0; i < n; ++i)
        mapPos[apChildren[i]] = i;
    std::unordered_set<tcNode*> setFirst(apFirst.begin(), apFirst.end());
    // The wanted order in full. The entries in apFirst must be children of the section and occur
    // once each, since their places are looked up in mapPos and the list must match the children
    // in length.
    std::vector<tcNode*> apWanted(apFirst.begin(), apFirst.end());
    apWanted.reserve(n);
    for (tcNode* p : apChildren)
        if (!setFirst.count(p))
            apWanted.push_back(p);
    // Swaps the wanted node into each place and keeps mapPos in step, so no search is needed. To
    // bring c to the front of a, b, c: swapping places 0 and 2 gives c, b, a, then swapping 1 and
    // 2 gives c, a, b.
    for (size_t i = 0; i < n; ++i)
    {
        const size_t j = mapPos[apWanted[i]];
        if (j == i)
            continue;
        tcNode* pThere = apChildren[i];
        pSection->SwopChildren(static_cast<int>(i), static_cast<int>(j));
        mapPos[pThere] = j;
        mapPos[apWanted[i]] = i;
    }
}

// Adds the frequency, notes, corpus list and cross-reference of pM to pS. pM itself stays in the
// section; the caller deletes it later.
void MergeInto(tcDocument* pDoc, const tsHomonymSchema& schema, tcEntry* pS, tcEntry* pM)
{
    // Both are read before the sum is written to pS, because the corpus items below need the
    // separate numbers.
    const int fS = schema.Frequency(pS);
    const int fM = schema.Frequency(pM);
    if (schema.pFrequency)
        pS->SetAttributeI(schema.pFrequency, fS + fM);

    std::wstring sNoteS = tsHomonymSchema::Display(pS, schema.pNotes);
    std::wstring sNoteM = tsHomonymSchema::Display(pM, schema.pNotes);
    tStrTrim(sNoteS);
    tStrTrim(sNoteM);
    // Notes are joined with "|", and only when both have text, so no stray separator appears. An
    // empty note in pM leaves that of pS untouched.
    if (!sNoteM.empty() && schema.pNotes)
        pS->SetAttributeS(schema.pNotes, (sNoteS.empty() ? sNoteM : sNoteS + L"|" + sNoteM).c_str());

    const std::wstring cfS = tsHomonymSchema::Display(pS, schema.pCorpusForm);
    const std::wstring cfM = tsHomonymSchema::Display(pM, schema.pCorpusForm);
    const std::wstring icS = tsHomonymSchema::Display(pS, schema.pInitialCorpus);
    const std::wstring icM = tsHomonymSchema::Display(pM, schema.pInitialCorpus);
    std::wstring sWork;
    // The item of pS itself is added only while it has no list. Take "run" with 5, merged with
    // "ran" with 9 and then "runs" with 7: the first merge writes "ran <9>,run <5>" and the
    // frequency 14. The second starts from that list, so no "run <14>" gets in, and ends with "ran
    // <9>,runs <7>,run <5>".
    if (!icS.empty() && !icM.empty())
        sWork = icS + L"," + icM + L",";
    else if (!icM.empty())
        sWork = icM + L"," + CorpusItem(cfS, fS) + L",";
    else if (!icS.empty())
        sWork = icS + L",";
    else
        sWork = CorpusItem(cfS, fS) + L",";
    sWork += CorpusItem(cfM, fM);
    schema.SetCorpusList(pS, SortedCorpusList(sWork));

    // The caller merges only entries that are empty or have a single "References" child, so a lone
    // child here is of that type.
    if (pM->GetNumChildren() == 1 && schema.pRefText)
    {
        tcNode* pR = pM->GetChild(0);
        tcNode* pT = pS->GetNthChildOfElementType(schema.pReferences->GetID(), 0);
        if (pT)
        {
            std::wstring sR = pR->GetAttributePStrValue(schema.pRefText);
            tStrTrim(sR);
            // Puts the frequency of pM into the text before it is joined: with 9, "ran (r3)"
            // becomes "ran (f9, r3)".
            tStrReplaceW(sR, L"(r", tStrFormat(L"%s%d%s", L"(f", fM, L", r"), true);
            std::wstring sT = pT->GetAttributePStrValue(schema.pRefText);
            tStrTrim(sT);
            if (!sR.empty())
                pT->SetAttributeS(schema.pRefText, (sT.empty() ? sR : sT + L", " + sR).c_str());
        }
        else
        {
            // Detached from pM first, so that the node does not go with pM when that is deleted.
            pR->RemoveNode();
            pS->AddChildOrdered(pR);
        }
    }
    // A merge target is saved like any edited entry.
    pS->SetChanged(true, false);
    Evt_EntryChanged.Trigger(nullptr, pS);
    pDoc->SetDirty();
}
} // namespace

// Merges the bare corpus entries of each homonym group into an entry with the same part of speech,
// then deletes them and sorts the section anew. False is given only for a null argument.
bool tCombineHomonyms(tcLanguage* pSection, tcDocument* pDoc)
{
    tcDebugInfo debugInfo("tCombineHomonyms");
    if (!pSection || !pDoc)
        return false;
    const tsHomonymSchema schema(pDoc->GetDTD());

    // Groups of exact homonyms, each collected once. A sorted section holds
    // each group as one run of neighbours; otherwise every headword not met
    // before is looked up. A comparison that groups different texts meets
    // a group once per text, so members of a collected group are skipped.
    std::vector<std::vector<tcEntry*>> aGroups;
    std::vector<tcEntry*> apLone;
    const int nEntries = pSection->GetNumEntries();
    if (pSection->HasComparer())
        for (int i = 0; i < nEntries;)
        {
            tcEntry* pFirst = pSection->GetEntry(i);
            std::vector<tcEntry*> apRun{pFirst};
            // Compares with the first entry of the run and moves i past it, which is why the outer
            // loop has no step of its own. For the headwords a, a, b the first run takes 0 and 1,
            // and the next begins at 2.
            for (++i; i < nEntries && pSection->CmpLemmaSigns(pSection->GetEntry(i), pFirst) == 0; ++i)
                apRun.push_back(pSection->GetEntry(i));
            if (apRun.size() == 1)
                apLone.push_back(pFirst);
            else
                aGroups.push_back(std::move(apRun));
        }
    else
    {
        std::unordered_set<std::wstring> setMet;
        std::unordered_set<tcEntry*> setGrouped;
        setMet.reserve(static_cast<size_t>(nEntries));
        for (int i = 0; i < nEntries; ++i)
        {
            tcEntry* pEntry = pSection->GetEntry(i);
            if (!setMet.insert(pEntry->GetLemmaSign()).second || setGrouped.count(pEntry))
                continue;
            std::vector<tcEntry*> apHomonyms;
            pSection->FindAllExactHomonyms(pEntry, apHomonyms);
            if (apHomonyms.size() <= 1)
                apLone.push_back(pEntry);
            else
            {
                setGrouped.insert(apHomonyms.begin(), apHomonyms.end());
                aGroups.push_back(std::move(apHomonyms));
            }
        }
    }
    for (tcEntry* pEntry : apLone)
    {
        // A corpus entry without homonyms gets a list of one item, its own form and frequency, in
        // the shape the merged lists have. An earlier list is replaced.
        if (schema.IsCorpusEntry(pEntry) && schema.pInitialCorpus)
        {
            schema.SetCorpusList(pEntry, CorpusItem(tsHomonymSchema::Display(pEntry, schema.pCorpusForm),
                                                    schema.Frequency(pEntry)));
            pEntry->SetChanged(true, false);
        }
        Evt_EntryChanged.Trigger(nullptr, pEntry);
        pDoc->SetDirty();
    }

    // Deletion waits until all groups are done, because the groups and mapTargets still hold
    // pointers to the entries.
    std::vector<tcEntry*> apRemoved;
    for (const std::vector<tcEntry*>& aGroup : aGroups)
    {
        // The latest entry kept for each part of speech in this group. Without a "PartOfSpeech"
        // attribute all texts are empty and the group shares one target.
        std::map<std::wstring, tcEntry*> mapTargets;
        for (tcEntry* pM : aGroup)
        {
            const std::wstring sPOS = tsHomonymSchema::Display(pM, schema.pPartOfSpeech);
            const unsigned nChildren = pM->GetNumChildren();
            // Bare means no children, or only a "References" node, which MergeInto can carry over.
            // An entry with other content is kept.
            const bool bBare =
                nChildren == 0 ||
                (nChildren == 1 && schema.pReferences && pM->GetChild(0)->GetElement() == schema.pReferences);
            auto it = mapTargets.find(sPOS);
            // An entry is merged into the nearest kept one before it with the same part of speech;
            // any other is kept and becomes the target for those that follow. An entry is thus
            // either a target or removed, and no target is deleted afterwards.
            if (schema.IsCorpusEntry(pM) && bBare && it != mapTargets.end())
            {
                MergeInto(pDoc, schema, it->second, pM);
                apRemoved.push_back(pM);
            }
            else
                mapTargets[sPOS] = pM;
        }
    }

    // Must come before the deletions, which it speeds up, and relies on ResortEntries at the end
    // to restore the order of the kept entries.
    MoveToFront(pSection, apRemoved);
    for (tcEntry* pEntry : apRemoved)
    {
        Evt_EntryPreDelete.Trigger(nullptr, pEntry);
        pDoc->DeleteTreeFromDoc(pEntry);
    }
    pSection->ResortEntries(true, true, true);
    return true;
}
