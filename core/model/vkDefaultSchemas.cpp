/*
 * Builds the element types, attributes, styles and value lists of a new document through a fixed
 * sequence of calls. A schema builder adds a style set first, then element types, relations and
 * attributes, and only then styles, because the style helpers look attributes up by name. Later
 * steps find element types again by number (4 entry, 5 sense, 7 subentry), so the feature builders
 * work on whichever schema used those IDs. Order also matters between features: CreateDefaultPOSs
 * fills a list that CreatePOSAndLabelLists sets up, and CreateDefaultLabelSets takes the list
 * items present when it runs.
 */
#include "model/vkDefaultSchemas.h"

#include "foundation/vkAssert.h"
#include "foundation/vkPaths.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkEntity.h"
#include "model/vkNode.h"
#include "model/vkOrder.h"
#include "model/vkSchemaEdit.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"

#include <string>

namespace
{
constexpr int I = STYLE_INHERIT;
constexpr int ON = STYLE_ON;

// Forwards to AddElementAttribute with both trailing flags true. nID needs to be distinct only
// within one element type: ID 1 is Name on the section but LemmaSign on the lemma.
tcAttribute* tAddAttr(tcDocument* pDoc, tcElement* e, const wchar_t* sName, teType eType, teDefaultType eKind,
                      const wchar_t* sDefault, int nID, int nFlags)
{
    return AddElementAttribute(pDoc, e, sName, eType, eKind, sDefault, nID, nFlags, true, true);
}

// Used for attributes without a fixed number. As the DTD picks the ID, other code can't rely on a
// constant and has to find such an attribute by name or keep the pointer.
int NextID(tcDocument* pDoc)
{
    return static_cast<int>(pDoc->GetDTD()->AssignTypeID());
}

// Passes STYLE_INHERIT for the four switches after nB. Types with no font or size of their own
// pass a null font and a size of -1.
void ElementStyle(tcDocument* pDoc, tcElement* e, const wchar_t* sFont, float fSize, int nB,
                  const wchar_t* sColourF, const wchar_t* sColourB, const wchar_t* sBeforeG,
                  const wchar_t* sBetween)
{
    tAddStyleElement(pDoc, e, sFont, fSize, nB, I, I, I, I, nullptr, nullptr, nullptr, nullptr, sColourF, sColourB,
                     sBeforeG, nullptr, sBetween);
}

// Looks the attribute up by name, so it must already have been added to e under exactly this name.
// The two last texts enclose the value: " /" and "/" turn tik into " /tik/".
void AttrStyle(tcDocument* pDoc, tcElement* e, const wchar_t* sAttr, float fSize, int nB, int nI, int nSup,
               const wchar_t* sColourF, const wchar_t* sBeforeI, const wchar_t* sAfterI)
{
    tcAttribute* a = e->FindAttributeByName(sAttr);
    tAddStyleAttribute(pDoc, e, a, nullptr, fSize, nB, nI, I, nSup, I, sBeforeI, sAfterI, nullptr, nullptr, sColourF,
                       nullptr, nullptr, nullptr, nullptr);
}

// Called before the first AddElement, so that a style set exists by the time styles are added and
// the loops over the style sets have something to work on. The new set is handed to the document
// and not deleted here.
void AddDefaultStyleSet(tcDocument* pDoc)
{
    pDoc->AddStyleSet(new tcStyles(L"Default styles"));
}

// The root and section attributes shared by both minimal schemas.
void RootAndSectionAttributes(tcDocument* pDoc, tcElement* pRoot, tcElement* pSection)
{
    // tcDictionary reads and writes these attributes by number through its ATTRID constants, so an
    // ID changed here has to change there too.
    const struct
    {
        const wchar_t* sName;
        int nID;
    } aRoot[] = {{L"Name", 1}, {L"Description", 2}, {L"CreatedBy", 3}, {L"Copyright", 4}, {L"URL", 5},
                 {L"SoundPath", 8}};
    for (const auto& r : aRoot)
        tAddAttr(pDoc, pRoot, r.sName, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, r.nID, ATTRFLAG_FIXED);
    // tcDictionary::NewLanguage stores the section's name under ID 1 and its numeric options under
    // ID 2, and CreateDefaultLabelSets reads ID 1 back.
    tAddAttr(pDoc, pSection, L"Name", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 1, ATTRFLAG_FIXED);
    tAddAttr(pDoc, pSection, L"Options", ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, 2, ATTRFLAG_FIXED);
    tAddAttr(pDoc, pSection, L"AlphabetQuicklinks", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 4, ATTRFLAG_FIXED);
}

// Alters the style that element type 4 already has in each style set and creates none, so it runs
// after the entry's ElementStyle call. nLine only identifies the caller in the assertion.
void LemmaParagraph(tcDocument* pDoc, int nLine)
{
    for (int i = 0; i < pDoc->GetNumStyleSets(); i++)
    {
        tcStyleElement* pStyle = pDoc->GetStyleSet(i)->FindElementStyleByID(4);
        // A true result means the style is missing; the set is then skipped, because the lines
        // below use pStyle unchecked.
        if (tSoftAssert(pStyle != nullptr, "vkDocument", nLine, "pStyle!=NULL"))
            continue;
        pStyle->bParagraph = true;
        pStyle->fIndent = -5;
        pStyle->fIndentL = 5;
        pStyle->fSpaceA = 4;
    }
}

// Moves the item at nFrom to nTo (nTo < nFrom); the items between move down.
void MoveItem(tcElementOrderItems* pList, int nFrom, int nTo)
{
    // Swaps neighbours step by step so that the passed items keep their relative order. Moving 4
    // to 1 swaps 4 with 3, 3 with 2 and 2 with 1, and the former items 1, 2 and 3 end up at 2, 3
    // and 4. With nFrom equal to nTo nothing happens.
    for (int k = nFrom; k > nTo; k--)
        pList->SwopItems(static_cast<unsigned>(k), static_cast<unsigned>(k - 1));
}

// Gives an element type an attribute whose values come from a named list, then places it in the
// display order. Calls with the same sList for several element types name the same list, so
// entries, senses and subentries can offer the same values.
void AddListAttribute(tcDocument* pDoc, const wchar_t* sName, const wchar_t* sList, unsigned uElementID, int nPos,
                      const wchar_t* sColour)
{
    tcDTD* pDTD = pDoc->GetDTD();
    tcElement* e = pDTD->GetElementByID(uElementID);
    // A schema without this element type is no error. The minimal dictionary has type 4 but
    // neither 5 nor 7, so CreatePOSAndLabelLists adds only the entry's attributes there.
    if (!e)
        return;
    tcAttribute* a = e->FindAttributeByName(sName);
    if (a)
    {
        // An attribute of this name is kept with its ID and only tied to the list, so running a
        // builder twice adds no second attribute. Only the first style set is restyled in this
        // case.
        a->SetList(tEnsureListExists(pDTD, sList));
        tcStyles* pFirst = pDoc->GetNumStyleSets() > 0 ? pDoc->GetStyleSet(0) : nullptr;
        if (tcStyleAttribute* pStyle = pFirst ? pFirst->FindAttributeStyle(e, a) : nullptr)
        {
            pStyle->nB = STYLE_OFF;
            pStyle->nI = STYLE_ON;
            pStyle->SetColourF(sColour);
            pStyle->sBetween = L", ";
        }
    }
    else
    {
        int nID = NextID(pDoc);
        a = AddElementListAttribute(pDoc, e, sName, sList, ATTR_LISTN, ATTRDEF_IMPLIED, nullptr, nID, 0);
        tAddStyleAttribute(pDoc, e, a, nullptr, -1, I, ON, I, I, I, L"(", L")", L" ", nullptr,
                           sColour ? sColour : L"", nullptr, nullptr, nullptr, L", ");
    }
    // A negative position leaves the attribute where it was added.
    if (nPos < 0)
        return;
    for (int i = 0; i < pDoc->GetNumStyleSets(); i++)
    {
        tcOrder* pOrder = pDoc->GetOrderByIndex(i);
        tcElementOrderItems* pList = pOrder ? pOrder->GetOrderElement(e) : nullptr;
        int nAt = pList ? pList->FindIndexAttribute(a->GetID()) : -1;
        // nPos names the item to stand behind, so the target is one further: nPos 6 moves an
        // attribute from index 10 to 7, and items 7 to 9 become 8 to 10. One already at index 7 or
        // lower stays, since MoveItem only moves towards the front.
        if (nAt > nPos + 1)
            MoveItem(pList, nAt, nPos + 1);
    }
}
} // namespace

void CreateEmptyVantorDTD(tcDocument* pDoc)
{
    if (!pDoc)
        return;
    AddDefaultStyleSet(pDoc);
    // The IDs matter more than the names: tcDictionary::NewLanguage allocates type 2, the
    // validators skip types 1 and 2, and LemmaParagraph looks for type 4.
    tcElement* pDict = AddElement(pDoc, L"Dictionary", NODE_DICTIONARY, 1, 15, false, nullptr);
    tcElement* pLang = AddElement(pDoc, L"Language", NODE_SECTION, 2, 15, false, nullptr);
    tcElement* pLemma = AddElement(pDoc, L"Lemma", NODE_ENTRY, 4, 3, false, nullptr);
    AddElementChild(pDoc, pDict, pLang, CHILD_ONEORMORE, CHILDFLAG_READONLY);
    AddElementChild(pDoc, pLang, pLemma, CHILD_ZEROORMORE, CHILDFLAG_READONLY);
    AddElement(pDoc, L"References", NODE_REFERENCES, 6, 2, false, nullptr);
    tAddAttr(pDoc, pLemma, L"Incomplete", ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, 8, 134);
    // ATTRDEF_REQUIRED makes tDTDValidate_MissingRequired report a lemma that has no sign.
    tAddAttr(pDoc, pLemma, L"LemmaSign", ATTR_CDATA, ATTRDEF_REQUIRED, L"", 1, 2);
    tAddAttr(pDoc, pLemma, L"HomonymNumber", ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, 6, 28);
    RootAndSectionAttributes(pDoc, pDict, pLang);
    tAddAttr(pDoc, pLang, L"xml:lang", ATTR_CDATA, ATTRDEF_IMPLIED, L"", NextID(pDoc), 0);
    ElementStyle(pDoc, pLemma, L"Arial", 10, I, L"000000", L"FFFFFF", nullptr, nullptr);
    AttrStyle(pDoc, pLemma, L"LemmaSign", -1, ON, I, I, L"102060", nullptr, nullptr);
    AttrStyle(pDoc, pLemma, L"HomonymNumber", 8, ON, I, ON, L"102060", nullptr, nullptr);
    LemmaParagraph(pDoc, 975);
}

// Uses the IDs 1, 2 and 4 for the same roles as the dictionary schemas, under other names, so code
// that finds element types by ID works on a termbase too. The entry gets no text attribute, hence
// no AttrStyle calls.
void CreateEmptyTermDTD(tcDocument* pDoc)
{
    if (!pDoc)
        return;
    AddDefaultStyleSet(pDoc);
    tcElement* pBase = AddElement(pDoc, L"Termbase", NODE_DICTIONARY, 1, 15, false, nullptr);
    tcElement* pSection = AddElement(pDoc, L"Section", NODE_SECTION, 2, 15, false, nullptr);
    tcElement* pEntry = AddElement(pDoc, L"Entry", NODE_ENTRY, 4, 3, false, nullptr);
    AddElementChild(pDoc, pBase, pSection, CHILD_ONEORMORE, CHILDFLAG_READONLY);
    AddElementChild(pDoc, pSection, pEntry, CHILD_ZEROORMORE, CHILDFLAG_READONLY);
    tAddAttr(pDoc, pEntry, L"Incomplete", ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, 8, 134);
    RootAndSectionAttributes(pDoc, pBase, pSection);
    ElementStyle(pDoc, pEntry, L"Arial", 10, I, L"000000", L"FFFFFF", nullptr, nullptr);
    for (int i = 0; i < pDoc->GetNumStyleSets(); i++)
    {
        tcStyleElement* pStyle = pDoc->GetStyleSet(i)->FindElementStyleByID(4);
        if (!pStyle)
            tAssert("vkDocument", 1028, "pStyle");
        pStyle->bParagraph = true;
        pStyle->fSpaceB = 8;
    }
}

void CreateDefaultVantorDTD(tcDocument* pDoc)
{
    if (!pDoc)
        return;
    AddDefaultStyleSet(pDoc);
    tcElement* pDict = AddElement(pDoc, L"Dictionary", NODE_DICTIONARY, 1, 15, false, nullptr);
    tcElement* pLang = AddElement(pDoc, L"Language", NODE_SECTION, 2, 15, false, nullptr);
    tcElement* pLemma = AddElement(pDoc, L"Lemma", NODE_ENTRY, 4, 3, false, nullptr);
    // The types all exist before the relations are added because these form cycles: a Sense can
    // hold Senses and Subentries, and a Subentry can hold Senses.
    tcElement* pSense = AddElement(pDoc, L"Sense", NODE_NODE, 5, 0, false, nullptr);
    tcElement* pExample = AddElement(pDoc, L"Example", NODE_NODE, 9, 0, false, nullptr);
    tcElement* pSub = AddElement(pDoc, L"Subentry", NODE_SUBENTRY, 7, 0, false, nullptr);
    tcElement* pDef = AddElement(pDoc, L"Definition", NODE_NODE, 10, 0, false, nullptr);
    tcElement* pTE = AddElement(pDoc, L"TE", NODE_NODE, 8, 0, false, nullptr);
    tcElement* pRefs = AddElement(pDoc, L"References", NODE_REFERENCES, 6, 2, false, nullptr);

    AddElementChild(pDoc, pDict, pLang, CHILD_ONEORMORE, CHILDFLAG_READONLY);
    AddElementChild(pDoc, pLang, pLemma, CHILD_ZEROORMORE, CHILDFLAG_READONLY);

    tAddAttr(pDoc, pLemma, L"Incomplete", ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, 8, 134);
    tAddAttr(pDoc, pLemma, L"LemmaSign", ATTR_CDATA, ATTRDEF_REQUIRED, L"", 1, 2);
    tAddAttr(pDoc, pLemma, L"HomonymNumber", ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, 6, 28);
    tAddAttr(pDoc, pLemma, L"Pronunciation", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 2, 0);
    tAddAttr(pDoc, pLemma, L"Deriv", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 4, 0);
    // The sequence in these braces is the sequence in which relations are added, and
    // tDTDValidate_BrokenOrder judges children by relation order. Rearranging them therefore
    // changes which documents count as well ordered. CHILD_ZEROORMORE means that no number of
    // children is a violation.
    for (tcElement* c : {pRefs, pSense, pSub})
        AddElementChild(pDoc, pLemma, c, CHILD_ZEROORMORE, 0);
    for (tcElement* c : {pRefs, pDef, pTE, pExample, pSub, pSense})
        AddElementChild(pDoc, pSense, c, CHILD_ZEROORMORE, 0);
    // The subentry reuses the lemma's attribute IDs for the same kinds of data, but its LemmaSign
    // is optional where the lemma's is required.
    tAddAttr(pDoc, pSub, L"LemmaSign", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 1, 0);
    tAddAttr(pDoc, pSub, L"Pronunciation", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 2, 0);
    tAddAttr(pDoc, pSub, L"Deriv", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 4, 0);
    for (tcElement* c : {pRefs, pSense})
        AddElementChild(pDoc, pSub, c, CHILD_ZEROORMORE, 0);
    RootAndSectionAttributes(pDoc, pDict, pLang);
    tAddAttr(pDoc, pLang, L"xml:lang", ATTR_CDATA, ATTRDEF_IMPLIED, L"", NextID(pDoc), 0);
    tAddAttr(pDoc, pLemma, L"Etymology", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 5, 0);
    tAddAttr(pDoc, pLemma, L"Notes", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 7, 0);
    // The reordering loop further down finds this attribute by its ID, 3, so the two numbers must
    // stay equal.
    tAddAttr(pDoc, pLemma, L"Frequency", ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, 3, ATTRFLAG_NOCOMPARE);
    tAddAttr(pDoc, pLemma, L"Modified", ATTR_CDATA, ATTRDEF_DATECHANGED, nullptr, NextID(pDoc), 0);
    tAddAttr(pDoc, pLemma, L"Created", ATTR_CDATA, ATTRDEF_DATECREATED, nullptr, NextID(pDoc), 0);
    tAddAttr(pDoc, pSub, L"Etymology", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 5, 0);
    tAddAttr(pDoc, pSub, L"Frequency", ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, 3, 0);
    tAddAttr(pDoc, pExample, L"Example", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 1, 0);
    tAddAttr(pDoc, pExample, L"Translation", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 2, 0);
    tAddAttr(pDoc, pExample, L"Source", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 3, 0);
    tAddAttr(pDoc, pDef, L"Definition", ATTR_CDATA, ATTRDEF_REQUIRED, nullptr, 1, 0);
    tAddAttr(pDoc, pTE, L"TE", ATTR_CDATA, ATTRDEF_REQUIRED, nullptr, 1, 0);

    // Here sColourF is FFFFFF and sColourB 000000, the reverse of the minimal schemas. The other
    // types set only sColourF and pass null for sColourB.
    ElementStyle(pDoc, pLemma, L"Arial", 10, I, L"FFFFFF", L"000000", nullptr, nullptr);
    ElementStyle(pDoc, pSense, nullptr, -1, I, L"F4F7C8", nullptr, nullptr, L";");
    ElementStyle(pDoc, pRefs, nullptr, -1, ON, L"AADDFF", nullptr, L" ", L" ");
    ElementStyle(pDoc, pSub, nullptr, -1, I, L"FF6666", nullptr, nullptr, L",");
    ElementStyle(pDoc, pExample, L"Times New Roman", 11, I, L"F2F79D", nullptr, L":", nullptr);
    ElementStyle(pDoc, pDef, nullptr, -1, I, L"B3F2F1", nullptr, nullptr, L";");
    ElementStyle(pDoc, pTE, nullptr, -1, I, L"7BDC7B", nullptr, nullptr, L",");

    AttrStyle(pDoc, pLemma, L"LemmaSign", -1, ON, I, I, L"88AAFF", nullptr, nullptr);
    AttrStyle(pDoc, pLemma, L"HomonymNumber", 8, ON, I, ON, L"88AAFF", nullptr, nullptr);
    AttrStyle(pDoc, pLemma, L"Pronunciation", -1, I, ON, I, L"F7D893", L" /", L"/");
    AttrStyle(pDoc, pLemma, L"Deriv", -1, ON, I, I, L"FF8010", L" (=", L")");
    AttrStyle(pDoc, pLemma, L"Etymology", -1, I, I, I, L"D0D0D0", L" [", L"]");
    AttrStyle(pDoc, pLemma, L"Notes", -1, I, I, I, L"FFAAAA", L" {", L"}");
    AttrStyle(pDoc, pLemma, L"Frequency", -1, I, I, I, nullptr, L"(", L") ");
    AttrStyle(pDoc, pLemma, L"Modified", 9, I, I, I, L"AAAAAA", L" [", L"]");
    AttrStyle(pDoc, pLemma, L"Created", 9, I, ON, I, L"AAAAAA", L" [", L"]");
    AttrStyle(pDoc, pSub, L"LemmaSign", -1, ON, I, I, nullptr, L" ", nullptr);
    AttrStyle(pDoc, pSub, L"Frequency", -1, I, I, I, nullptr, L" (", L")");
    AttrStyle(pDoc, pSub, L"Deriv", -1, I, I, I, nullptr, L" (=", L")");
    AttrStyle(pDoc, pSub, L"Pronunciation", -1, I, ON, I, L"F7D893", L" /", L"/");
    AttrStyle(pDoc, pSub, L"Etymology", -1, I, I, I, nullptr, L" ", nullptr);
    AttrStyle(pDoc, pExample, L"Example", -1, I, ON, I, nullptr, L" ", nullptr);
    AttrStyle(pDoc, pExample, L"Translation", -1, I, I, I, nullptr, L" ", nullptr);
    AttrStyle(pDoc, pExample, L"Source", -1, I, I, I, nullptr, L" ", nullptr);
    AttrStyle(pDoc, pDef, L"Definition", -1, I, I, I, nullptr, L" ", nullptr);
    AttrStyle(pDoc, pTE, L"TE", -1, I, I, I, nullptr, L" ", nullptr);

    LemmaParagraph(pDoc, 1165);
    // Puts the lemma's Frequency first and hides it. This has to come before
    // CreatePOSAndLabelLists, whose positions count from the resulting order; run afterwards, it
    // would push the list attributes it passes one place down.
    for (int i = 0; i < pDoc->GetNumStyleSets(); i++)
    {
        tcOrder* pOrder = pDoc->GetOrderByIndex(i);
        tcElementOrderItems* pList = pOrder ? pOrder->GetOrderElement(pLemma) : nullptr;
        // A missing order, a missing list for the lemma and a missing attribute all end as -1,
        // which leaves that style set alone.
        int nAt = pList ? pList->FindIndexAttribute(3) : -1;
        if (nAt < 0)
            continue;
        MoveItem(pList, nAt, 0);
        // Index 0 is Frequency only once MoveItem has run; before that, this call would hide
        // another item.
        pList->GetOrderItem(0)->SetVisible(false);
    }

    CreatePOSAndLabelLists(pDoc);

    wxString sColours = g_sDataPath;
    // Adds a separator only where one is needed: "/data" and "/data/" both give
    // "/data/Colours/Default.txt", while an empty data path gives the relative
    // "Colours/Default.txt".
    if (!sColours.empty() && !sColours.EndsWith(wxT("/")))
        sColours += wxT("/");
    sColours += wxT("Colours/Default.txt");
    tLoadColours(pDoc, sColours.wc_str());

    // One special type covers both headword attributes, the lemma's and the subentry's. Select
    // gets them by name lookup, so both must have been added by now.
    tcSpecialType special;
    special.eID = SPECIAL_LEX_LEMMASIGN;
    special.Select(pLemma->FindAttributeByName(L"LemmaSign"));
    special.Select(pSub->FindAttributeByName(L"LemmaSign"));
    pDoc->AddSpecialType(special);

    tcDocumentProperties* pProps = pDoc->GetProperties();
    if (pProps)
    {
        pProps->AddProperty(tTYPE_STRING, L"DTD", L"AlternativeFieldNames", wxString(),
                            wxT("Multi-line list of colon-separated lines in format ElementName:AlternativeName or "
                                "ElementName:AttributeName:AlternativeName for more user-friendly alternative field "
                                "names (or translated names) of elements or attributes in Tree View etc."),
                            tMETATYPE_UNSPECIFIED);
        // The property is declared first, with its help text, and then given a value of one rule
        // per line. Both rules have two parts and so rename an element; a rule of three parts
        // would rename an attribute.
        pProps->SetString(L"DTD", L"AlternativeFieldNames", wxT("TE:Translation Equivalent\nLemma:Entry\n"));
    }
}

void CreatePOSAndLabelLists(tcDocument* pDoc)
{
    if (!pDoc)
        return;
    // The last numbers are the element type and the position to stand behind. On an entry,
    // UsageLabel is moved to index 7 at most.
    AddListAttribute(pDoc, L"UsageLabel", L"Usage label", 4, 6, L"FFB573");
    AddListAttribute(pDoc, L"UsageLabel", L"Usage label", 5, 0, nullptr);
    AddListAttribute(pDoc, L"UsageLabel", L"Usage label", 7, 3, nullptr);
    // Using the same positions again puts PartOfSpeech in front: when it is moved to index 7, the
    // UsageLabel standing there slides to 8. Swapping the two groups of calls would swap the
    // display order.
    AddListAttribute(pDoc, L"PartOfSpeech", L"Part of speech", 4, 6, L"EFEFAD");
    AddListAttribute(pDoc, L"PartOfSpeech", L"Part of speech", 5, 0, nullptr);
    AddListAttribute(pDoc, L"PartOfSpeech", L"Part of speech", 7, 3, nullptr);
}

void CreateNounClassList(tcDocument* pDoc)
{
    if (!pDoc)
        return;
    // Position 7 means index 8, right behind a PartOfSpeech that CreatePOSAndLabelLists moved to
    // index 7; for subentries the indexes are 5 and 4. Senses get no noun class.
    AddListAttribute(pDoc, L"NounClass", L"Noun class", 4, 7, L"ADDE63");
    AddListAttribute(pDoc, L"NounClass", L"Noun class", 7, 4, nullptr);
}

void CreateDefaultRefLabels(tcDocument* pDoc)
{
    if (!pDoc)
        return;
    tcDTD* pDTD = pDoc->GetDTD();
    // Both loops read this table, so the ID that names a cross-reference type is also the one its
    // label is filed under. A row added here supplies both.
    const struct
    {
        int nID;
        const wchar_t* sName;
        const wchar_t* sSingular;
        const wchar_t* sPlural;
    } a[] = {{1, L"Equivalence", L"=", L"="},
             {2, L"See", L"SEE", L"SEE"},
             {3, L"Synonym", L"SYNONYM", L"SYNONYMS"},
             {4, L"Antonym", L"ANTONYM", L"ANTONYMS"},
             {5, L"Compare", L"COMPARE", L"COMPARE"}};
    for (const auto& r : a)
        pDTD->AddCrossRefType(new tcRefType(r.nID, r.sName));
    // The label set is filled completely before the DTD receives it; it isn't deleted here.
    tcRefLabelSet* pSet = new tcRefLabelSet;
    pSet->SetName(L"English");
    for (const auto& r : a)
        pSet->AddLabel(r.nID, r.sSingular, r.sPlural);
    pDTD->AddRefLabelSet(pSet);
}

void CreateXMLPredefinedEntities(tcDocument* pDoc)
{
    if (!pDoc)
        return;
    tcDTD* pDTD = pDoc->GetDTD();
    // These are the five entities that XML itself defines. The values are the bare characters, not
    // escaped forms.
    pDTD->AddEntity(L"apos", L"\u0027");
    pDTD->AddEntity(L"amp", L"\u0026");
    pDTD->AddEntity(L"lt", L"\u003C");
    pDTD->AddEntity(L"gt", L"\u003E");
    // A universal character name inside a literal doesn't end the literal, so this is a string of
    // one quotation mark.
    pDTD->AddEntity(L"quot", L"\u0022");
}

void CreateDefaultEntities(tcDocument* pDoc)
{
    if (!pDoc)
        return;
    // The XML entities are included, so a caller doesn't need to add them separately.
    CreateXMLPredefinedEntities(pDoc);
    const struct
    {
        const wchar_t* sName;
        wchar_t c;
    } a[] = {{L"ndash", 0x2013},  {L"mdash", 0x2014},  {L"lsquo", 0x2018}, {L"rsquo", 0x2019}, {L"ldquo", 0x201C},
             {L"rdquo", 0x201D},  {L"bull", 0x2022},   {L"hellip", 0x2026}, {L"trade", 0x2122}, {L"dagger", 0x2020},
             {L"Dagger", 0x2021}, {L"lsaquo", 0x2039}, {L"rsaquo", 0x203A}, {L"sp", 0x0020},    {L"nbsp", 0x00A0},
             {L"ensp", 0x2002},   {L"emsp", 0x2003},   {L"pound", 0x00A3}, {L"copy", 0x00A9},  {L"reg", 0x00AE}};
    for (const auto& r : a)
    {
        // AddEntity takes text, so each code point is wrapped in a terminated string of one
        // character. The table's values all lie below 0x10000 and fit a single wchar_t even where
        // that has 16 bits.
        const wchar_t s[2] = {r.c, 0};
        pDoc->GetDTD()->AddEntity(r.sName, s);
    }
}

void CreateDefaultPOSs(tcDocument* pDoc)
{
    if (!pDoc)
        return;
    tcDTD* pDTD = pDoc->GetDTD();
    // The list is found by the exact name that CreatePOSAndLabelLists uses. Without it nothing is
    // added, so that builder, or CreateDefaultVantorDTD, which calls it, has to run first.
    tcAttrList* pList = pDTD->FindListByName(L"Part of speech");
    if (!pList)
        return;
    for (const wchar_t* s : {L"noun", L"pl noun", L"verb", L"verb transitive", L"verb intransitive", L"adjective",
                             L"adverb", L"abbreviation", L"pronoun", L"conjunction", L"interjection", L"concord",
                             L"idiom", L"proverb"})
        Helper_AddListItem(pDTD, pList, s);
}

// Adds an automatically numbered attribute to element type 5, the sense, and styles it in each
// style set. A schema without that type, such as the minimal ones, is left unchanged.
void SetupDefaultAutonumbering(tcDocument* pDoc)
{
    if (!pDoc || !pDoc->GetDocumentRoot())
        return;
    // Read once, because a document with exactly one section gets different settings below.
    const int nSections = pDoc->GetNumSections();
    tcElement* pSense = pDoc->GetDTD()->GetElementByID(5);
    if (!pSense)
        return;
    int nID = NextID(pDoc);
    tcAttribute* a = InsertElementAttribute(pDoc, 0, pSense, L"SenseNumber", ATTR_NDATA, ATTRDEF_AUTONUMBER, nullptr,
                                            nID, 0);
    tAddStyleAttribute(pDoc, pSense, a, nullptr, -1, ON, I, I, I, I, nullptr, nullptr, L" ", nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < pDoc->GetNumStyleSets(); i++)
    {
        tcStyles* pSet = pDoc->GetStyleSet(i);
        if (tcStyleAttribute* pStyle = pSet->FindAttributeStyle(pSense, a))
            for (int eStyle : {AUTONUMBER_NUMBERS, AUTONUMBER_ALPHABETL, AUTONUMBER_ROMANL})
            {
                tcAutoNumber level;
                level.eStyle = eStyle;
                level.bAlways = false;
                level.bDepth = true;
                level.bBreadth = nSections == 1;
                pStyle->aAutoNumber.push_back(level);
            }
        // With one section the text between senses is dropped, such as the ";" that
        // CreateDefaultVantorDTD sets.
        if (nSections == 1)
            if (tcStyleElement* pStyle = pSet->FindElementStyle(pSense))
                pStyle->sBetween.clear();
        tcOrder* pOrder = pSet->GetOrder();
        tcElementOrderItems* pList = pOrder ? pOrder->GetOrderElement(pSense) : nullptr;
        int nAt = pList ? pList->FindIndexAttribute(a->GetID()) : -1;
        // Brings the number to the front of the sense. Index 0 needs no move, and -1 means that
        // the set has no order entry for it.
        if (nAt > 0)
            MoveItem(pList, nAt, 0);
    }
}

void CreateDefaultLabelSets(tcDocument* pDoc)
{
    if (!pDoc || !pDoc->GetDocumentRoot())
        return;
    tcDTD* pDTD = pDoc->GetDTD();
    // Makes one label set per list and section: two lists and three sections give six sets.
    for (unsigned l = 0; l < pDTD->GetNumLists(); l++)
    {
        tcAttrList* pList = pDTD->GetAttrList(static_cast<int>(l));
        for (int s = 0; s < pDoc->GetNumSections(); s++)
        {
            tcNode* pSection = pDoc->GetSection(s);
            const wchar_t* sName = pSection ? pSection->GetAttributeSByID(1) : nullptr;
            // A section without a name is numbered from 1, so the second one gets a set called
            // "2".
            std::wstring sSetName = sName && *sName ? std::wstring(sName) : std::to_wstring(s + 1);
            tcLabelSet* pSet = new tcLabelSet;
            pSet->SetName(sSetName.c_str());
            // Each label starts as the item's own text, filed under the item's ID. Items added to
            // the list later are not picked up by this loop.
            for (unsigned k = 0; k < pList->GetNumItems(); k++)
                pSet->AddLabel(pList->GetItemID(k), pList->GetItemText(k));
            pList->AddLabelSet(pSet);
        }
    }
}
