// The schema and style sections of the document XML format: the internal
// DTD (with the attribute facts in comments), the dtd element and the style
// sets.
#include "io/vkExportXML.h"

#include "foundation/vkCSV.h"
#include "foundation/vkUtils.h"
#include "foundation/vkXML.h"
#include "io/vkXMLOutput.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEntity.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"

#include <wx/string.h>

namespace
{
// Content models that are the same for every document. Their child order must match what
// WriteDTDSection and WriteXMLStyles write, for example specialtypes, then dtdlist, then
// xreftypes, or a validating reader rejects the file. The elements for references are absent
// because their form depends on an option; WriteXMLDTD declares them itself.
const char* const kFixedElements[] = {
    "<!ELEMENT dtd (specialtypes?,dtdlist*,xreftypes*)>",
    "<!ELEMENT dtdlist (dtdlistitem*,listlabelset*)>",
    "<!ELEMENT dtdlistitem EMPTY>",
    "<!ELEMENT listlabelset (listlabel*)>",
    "<!ELEMENT listlabel EMPTY>",
    "<!ELEMENT xreftypes (xreftype*,xreflabelset*)>",
    "<!ELEMENT xreftype EMPTY>",
    "<!ELEMENT xreflabelset (xreflabel*)>",
    "<!ELEMENT xreflabel EMPTY>",
    "<!ELEMENT specialtypes (special*)>",
    "<!ELEMENT special EMPTY>",
    "<!ELEMENT styleset (order,style*)>",
    "<!ELEMENT order (order_element*)>",
    "<!ELEMENT order_element (order_item*)>",
    "<!ELEMENT order_item EMPTY>",
    "<!ELEMENT style (style_autonumber*)>",
    "<!ELEMENT style_autonumber EMPTY>",
};

// The fixed attribute declarations: element, attributes, kind. Rows with a
// mode apply only with (1) or without (2) references as text.
struct tsFixedAttList
{
    // Rows with mode 0 are written in both cases.
    int nMode;
    const char* sElement;
    // Each name becomes an ATTLIST declaration of its own, all with the sKind of the row.
    std::vector<const char*> aAttributes;
    const char* sKind;
};

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<tsFixedAttList>& FixedAttLists()
{
    // An element whose attributes differ in kind takes several rows, as "special" does. XML merges
    // all ATTLIST declarations of one element, so splitting them changes nothing for a reader.
    static const std::vector<tsFixedAttList> a = {
        {0, "dtdlist", {"id", "name"}, "#REQUIRED"},
        {0, "dtdlistitem", {"id", "name"}, "#REQUIRED"},
        {0, "listlabelset", {"name"}, "#REQUIRED"},
        {0, "listlabel", {"listitemid", "name"}, "#REQUIRED"},
        {0, "xreftype", {"id", "name"}, "#REQUIRED"},
        {0, "xreflabelset", {"name"}, "#REQUIRED"},
        {0, "xreflabel", {"xreftypeid", "labels", "labelp"}, "#REQUIRED"},
        {1, "reftypegroup", {"reftype"}, "#IMPLIED"},
        {1, "reference", {"target", "homonym", "senses"}, "#IMPLIED"},
        {2, "reflemma", {"lemmaid", "type"}, "#REQUIRED"},
        {2, "refsense", {"senseid"}, "#REQUIRED"},
        {0, "special", {"type", "section"}, "#REQUIRED"},
        // The element-only form of a role has no attr.
        {0, "special", {"attr"}, "#IMPLIED"},
        {0, "special", {"elem"}, "#REQUIRED"},
        {0, "styleset", {"name"}, "#IMPLIED"},
        {0, "order_element", {"elementname"}, "#REQUIRED"},
        {0, "order_item", {"type", "name", "visible"}, "#REQUIRED"},
        {0,
         "style",
         {"type", "elementname", "attributename", "style", "font", "fontsize", "bold", "italic", "underline",
          "superscript", "subscript", "smallcaps", "caps", "colourf", "colourb", "beforei", "afteri", "beforeo",
          "aftero", "beforeg", "afterg", "between"},
         "#IMPLIED"},
        {0, "style_autonumber", {"type", "always", "breadth", "depth"}, "#IMPLIED"},
    };
    return a;
}

// Indexed by the numeric default type of an attribute, so the order must follow that enumeration,
// and there must be an entry for every value below ATTRDEF_MAX, the bound WriteXMLDTD checks.
const char* const kDefaultKinds[] = {"#NORMAL",      "#REQUIRED",    "#IMPLIED",     "#FIXED",     "#AUTONUMBER",
                                     "#SOUNDFILE",   "#IMAGEFILE",   "#VIDEOFILE",   "#USERCREATED",
                                     "#USERCHANGED", "#DATECREATED", "#DATECHANGED", "#HYPERLINK"};

// The tag names the program's own attribute type in the ATTDATA comment, since the DTD itself
// declares these types as CDATA. Null means that the type has no tag.
const char* TypeTag(teType eType)
{
    switch (eType)
    {
    case ATTR_CDATA: return "CDATA";
    case ATTR_NDATA: return "NDATA";
    case ATTR_LIST: return "LDATA";
    case ATTR_LISTN: return "LNDATA";
    case ATTR_LISTNS: return "LNSDATA";
    case ATTR_LUASCRIPT: return "LUASCRIPTDATA";
    default: return nullptr;
    }
}

// The occurrence sign of a child in a content model. The default case is a child that stands
// exactly once, which a DTD expresses by having no sign.
const char* ConstraintSuffix(teChildRelationConstraint e)
{
    switch (e)
    {
    case CHILD_ZEROORMORE: return "*";
    case CHILD_ONEORMORE: return "+";
    case CHILD_ZEROORONE: return "?";
    default: return "";
    }
}

// Names tEntityDeclarations leaves out. XML itself defines the five letter names; "-" is not one
// of them and could not be declared, since no XML name starts with a hyphen. The comparison is
// case-sensitive, as entity names are.
bool IsPredefinedEntity(const std::wstring& s)
{
    return s == L"-" || s == L"amp" || s == L"quot" || s == L"apos" || s == L"lt" || s == L"gt";
}
}

// Without a document or a DTD the result is empty and pDeclared stays as it was. Otherwise
// pDeclared receives the names in the order of their declarations, together with the character
// that ends an entity, so that it can later recognise references in text.
std::wstring tEntityDeclarations(tcDocument* pDoc, tsXMLEntities* pDeclared)
{
    std::wstring sOut;
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    if (pDeclared && pDTD)
        pDeclared->m_cEndChar = pDTD->GetEntityEndChar();
    for (unsigned i = 0; pDTD && i < pDTD->GetNumEntities(); ++i)
    {
        tcEntity* pEntity = pDTD->GetEntity(static_cast<int>(i));
        const std::wstring sName = pEntity->GetEntity() ? pEntity->GetEntity() : L"";
        // A name that is no XML name would make the whole DTD unreadable.
        if (IsPredefinedEntity(sName) || tIsValidXMLName(sName.c_str()) != 0)
            continue;
        std::wstring sValue = pEntity->GetValue() ? pEntity->GetValue() : L"";
        std::wstring sPercent;
        // Inside an entity value a bare "%" starts a parameter-entity reference and would break
        // the declaration, so "50%" becomes "50&#x25;". This runs before the XML escaping and
        // relies on that step leaving numeric references alone.
        for (wchar_t c : sValue)
            sPercent += c == L'%' ? std::wstring(L"&#x25;") : std::wstring(1, c);
        sOut += L"<!ENTITY ";
        sOut += tEscapeXMLCharacters(pDoc, sName.c_str());
        sOut += L" \"";
        sOut += tEscapeXMLCharacters(pDoc, sPercent.c_str());
        sOut += L"\">\n";
        // Reached only by names that passed the test above, so the list holds exactly what was
        // declared.
        if (pDeclared)
            pDeclared->m_vNames.push_back(sName);
    }
    return sOut;
}

// The initialiser of sDeclarations also fills the member "declared" through the pointer. Members
// are initialised in the order of the struct, so "declared" must stay in front of sDeclarations;
// the other way round it would be filled before it was constructed.
tsEntityDoctype::tsEntityDoctype(tcDocument* pDoc) : sDeclarations(tToUTF8(tEntityDeclarations(pDoc, &declared)))
{
}

bool tsEntityDoctype::UsedIn(const std::string& sXML) const
{
    // Without a declared name or an ampersand there can be no reference, which spares most plain
    // text the conversion to wide characters.
    if (declared.m_vNames.empty() || sXML.find('&') == std::string::npos)
        return false;
    const std::wstring s = tFromUTF8(sXML);
    // Tests the text right after each "&". Where the ampersand is the last character, that is the
    // terminating null, still a valid position. The scan does not look at the surrounding markup,
    // so a match anywhere in the text counts.
    for (size_t i = s.find(L'&'); i != std::wstring::npos; i = s.find(L'&', i + 1))
        if (declared.StartsEntity(s.c_str() + i + 1))
            return true;
    return false;
}

// Writes all declarations, not only those the file uses. The name must equal the root element's
// for the file to be valid.
std::string tsEntityDoctype::Doctype(const std::string& sRoot) const
{
    return "<!DOCTYPE " + sRoot + " [\n" + sDeclarations + "]>\n";
}

// The root name is read from the text itself, so the XML must begin with its root element; a
// leading XML declaration or comment would be taken for it.
std::string tsEntityDoctype::DoctypeFor(const std::string& sXML) const
{
    if (!UsedIn(sXML))
        return std::string();
    const size_t nStart = sXML.find('<');
    // The name ends at the first blank, "/" or ">". For "<entry id=..." nStart is 0 and nEnd is 6,
    // which gives the five characters of "entry". Without any "<" nEnd is npos too.
    const size_t nEnd = nStart == std::string::npos ? nStart : sXML.find_first_of(" \t\r\n/>", nStart + 1);
    // No tag, an unfinished tag or an empty name gives no declaration instead of a malformed one.
    if (nEnd == std::string::npos || nEnd == nStart + 1)
        return std::string();
    return Doctype(sXML.substr(nStart + 1, nEnd - nStart - 1));
}

// The entry must not be null. The entity table is built anew on each call; code that writes many
// entries of one document can keep one tsEntityDoctype and call DoctypeFor for each.
std::string tEntryXMLFile(tcEntry* pEntry, bool bIDs)
{
    const std::string sXML = tToUTF8(pEntry->GenerateXML(true, bIDs, true));
    // The order is fixed by XML: the byte-order mark comes first, the declaration directly after
    // it, and the document type before the root element.
    return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
           tsEntityDoctype(tGetNodeDoc(pEntry)).DoctypeFor(sXML) + sXML + "\n";
}

// The entity declarations shared by the document's DTD and the stylesheet's.
void tWriteEntityDeclarations(tcXMLOutput* pOut, tcDocument* pDoc)
{
    pOut->WriteW(tEntityDeclarations(pDoc, nullptr));
    // Written after the document's own entities. XML keeps the first declaration of a name, so a
    // document entity of the same name would take precedence over this one.
    pOut->Write("<!ENTITY kelvonilex__list__seperator \";\">\n");
}

// Writes the whole internal subset: the element declarations, the fixed attributes, the attributes
// of each element type with their ATTDATA comments, and the entities. The stream, the document and
// the XML options must be set, and the DTD needs at least one element type, because element 0 is
// taken as the document's root.
void tcExportXML::WriteXMLDTD()
{
    tcXMLOutput& o = *m_pStream;
    tcDTD* pDTD = m_pDoc->GetDTD();
    const bool bRefsAsText = m_pXMLOptions->bCrossReferencesAsText;
    o.Write("<!DOCTYPE kelvonilexicon [\n");
    o.Write("<!ELEMENT kelvonilexicon (dtd,styleset*,");
    o.Write(ElementName8(pDTD->GetElement(0)));
    o.Write(")>\n");
    for (const char* s : kFixedElements)
    {
        o.Write(s);
        o.WriteChar('\n');
    }
    // Several element types can be of the references class, but XML allows an element to be
    // declared only once. The flag lets just the first of them bring along the declarations of the
    // shared child elements.
    bool bFirstRefs = true;
    for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(i));
        o.Write("<!ELEMENT ");
        o.Write(ElementName8(pElement));
        if (pElement->GetClass() == NODE_REFERENCES)
        {
            o.Write(bRefsAsText ? " (reftypegroup*)>\n" : " (reflemma*)>\n");
            if (bFirstRefs)
                o.Write(bRefsAsText ? "<!ELEMENT reftypegroup (reference*)>\n<!ELEMENT reference EMPTY>\n"
                                    : "<!ELEMENT reflemma (refsense*)>\n<!ELEMENT refsense EMPTY>\n");
            bFirstRefs = false;
            // A references type has only generated children, so its own child relations are not
            // turned into a content model.
            continue;
        }
        o.WriteChar(' ');
        const unsigned nChildren = pElement->GetNumChildren();
        // Elements of the current model mark text content with the flag
        // alone; both kinds hold text and must be declared mixed.
        if (pElement->FindAttributePCData() || pElement->AllowsPCDATA())
        {
            // XML permits mixed content only as a repeated choice, such as "(#PCDATA|b|i)*". The
            // order and the number of the children cannot be expressed here, so their constraints
            // are dropped.
            o.Write("(#PCDATA");
            for (unsigned k = 0; k < nChildren; ++k)
            {
                o.WriteChar('|');
                o.Write(ElementName8(pElement->GetChildElement(static_cast<int>(k))));
            }
            o.Write(")*");
        }
        else if (nChildren > 0)
        {
            // A sequence in the order of the child relations: child "b" with zero or more and
            // child "c" with one or more give "(b*,c+)". Nodes have to be written in that order to
            // be valid.
            o.WriteChar('(');
            for (unsigned k = 0; k < nChildren; ++k)
            {
                const tcChildRelation* pRel = pElement->GetChildRelation(static_cast<int>(k));
                if (k)
                    o.WriteChar(',');
                o.Write(ElementName8(pRel->pElement));
                o.Write(ConstraintSuffix(pRel->eConstraint));
            }
            o.WriteChar(')');
        }
        else
            o.Write("EMPTY");
        o.Write(">\n");
    }
    for (const tsFixedAttList& row : FixedAttLists())
    {
        // Leaves out the rows of the reference form not in use, whose elements were not declared
        // above.
        if ((row.nMode == 1 && !bRefsAsText) || (row.nMode == 2 && bRefsAsText))
            continue;
        for (const char* sAttr : row.aAttributes)
        {
            o.Write("<!ATTLIST ");
            o.Write(row.sElement);
            o.WriteChar(' ');
            o.Write(sAttr);
            o.Write(" CDATA ");
            o.Write(row.sKind);
            o.Write(">\n");
        }
    }
    for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(i));
        const std::string& sElement = ElementName8(pElement);
        for (unsigned k = 0; k < pElement->GetNumAttributes(); ++k)
        {
            tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(k));
            const char* sType = TypeTag(pAttr->GetType());
            const int nKind = pAttr->GetDefaultType();
            // The comment stands directly before the ATTLIST it belongs to and holds, separated by
            // commas, type, list name, kind and writing direction. A required list attribute with
            // a list named "pos" gives "LDATA,pos,#REQUIRED,ltr".
            o.Write("<!-- ATTDATA ");
            if (sType)
            {
                tcAttrList* pList = pAttr->GetList();
                wxString sList = pList && pList->GetName() ? wxString(pList->GetName()) : wxString();
                o.Write(sType);
                o.WriteChar(',');
                // The list name is first made a CSV field, so that a comma in it does not split
                // the line, and then escaped for XML. A reader has to undo the two in reverse
                // order.
                o.WriteW(tEscapeXMLCharacters(m_pDoc, tEscapeCSVString(sList).wc_str()));
            }
            o.WriteChar(',');
            // A kind outside the table leaves its field empty but keeps both commas, so the
            // direction stays in its place.
            o.Write(nKind >= 0 && nKind < ATTRDEF_MAX ? kDefaultKinds[nKind] : "");
            o.WriteChar(',');
            o.Write(pAttr->TestFlag(ATTRFLAG_RTL) ? "rtl" : "ltr");
            o.Write(" -->\n");
            o.Write("<!ATTLIST ");
            o.Write(sElement);
            o.WriteChar(' ');
            o.Write(AttributeName8(pAttr));
            o.Write(sType ? " CDATA " : " ");
            switch (nKind)
            {
            case ATTRDEF_VALUE:
                o.WriteChar('"');
                WriteEscapedAttr(pAttr->GetDefault());
                o.WriteChar('"');
                break;
            case ATTRDEF_REQUIRED: o.Write("#REQUIRED"); break;
            case ATTRDEF_FIXED:
                o.Write("#FIXED \"");
                WriteEscapedAttr(pAttr->GetDefault());
                o.WriteChar('"');
                break;
            // A DTD has no words for the program's other kinds, such as automatic numbers or
            // creation dates. They are declared as optional, and the real kind is found only in
            // the ATTDATA line above.
            default: o.Write("#IMPLIED"); break;
            }
            o.Write(">\n");
        }
        // Declared for every element type, references included, and optional because IDs can be
        // left out of an export. It is CDATA and not XML's ID type, whose values cannot begin with
        // a digit.
        o.Write("<!ATTLIST ");
        o.Write(sElement);
        o.WriteChar(' ');
        o.Write(NodeIDAttrName8(pElement));
        o.Write(" CDATA #IMPLIED>\n");
        // The mark of text whose tabs and line breaks are kept (no value of
        // the schema: it has no ATTDATA line).
        if (MarksBlanksOf(pElement))
        {
            o.Write("<!ATTLIST ");
            o.Write(sElement);
            o.Write(" xml:space (default|preserve) #IMPLIED>\n");
        }
    }
    tWriteEntityDeclarations(m_pStream, m_pDoc);
    o.Write("]>\n");
}

// Writes the dtd element in the order its content model demands: special types, lists, then
// reference types with their label sets. The depth is counted by hand, so each increment of
// m_nIndent needs its decrement before the matching ElementEnd.
void tcExportXML::WriteDTDSection()
{
    tcXMLOutput& o = *m_pStream;
    tcDTD* pDTD = m_pDoc->GetDTD();
    // Takes null as an empty text and returns UTF-8, ready to stand between the quotes of an
    // attribute.
    auto Esc = [this](const wchar_t* s) { return tToUTF8(tEscapeXMLCharacters(m_pDoc, s ? s : L"")); };
    ElementBegin(L"dtd", nullptr, false);
    ++m_nIndent;
    ElementBegin(L"specialtypes", nullptr, false);
    ++m_nIndent;
    // Without a dictionary the specialtypes element is still written, empty, which its content
    // model allows.
    if (tcDictionary* pDict = m_pDoc->GetDictionary())
        for (tcNode* pNode : pDict->GetChildren())
        {
            // The class test is what makes the cast below valid; empty slots and children of other
            // classes are passed over.
            if (!pNode || !pNode->IsClass(NODE_SECTION))
                continue;
            tcLanguage* pSection = static_cast<tcLanguage*>(pNode);
            // Writes one role of the section. With bNeedAttr a role without a matching attribute
            // is dropped. With bEmptyAttr the attr value is written empty, whatever attribute the
            // description names.
            auto Line = [&](int nRole, const tcAttributeDesc& d, bool bNeedAttr, bool bEmptyAttr) {
                tcElement* pElement = pDTD->GetElementByID(d.idElement);
                if (!pElement)
                    return;
                // Descriptions hold IDs while the file holds names, so both are looked up here. An
                // ID that no longer leads to an element ends the line before anything is written.
                tcAttribute* pAttr = pElement->FindAttributeByID(d.idAttribute);
                // A role on an attribute the type lacks is no role on the
                // whole element: read back so, it would hide every element
                // of that type from the exports.
                if (!pAttr && (bNeedAttr || (d.idAttribute != 0 && !bEmptyAttr)))
                    return;
                WriteIndent();
                o.Write("<special type=\"");
                o.WriteInt(nRole);
                o.Write("\" section=\"");
                o.WriteInt(pSection->GetID());
                if (bEmptyAttr)
                    o.Write("\" attr=\"");
                else if (pAttr)
                {
                    o.Write("\" attr=\"");
                    o.Write(Esc(pAttr->GetName()));
                }
                // Each piece begins with the quote that closes the value before it, here either
                // section or attr. A role on a whole element thus gives: type="3" section="1"
                // elem="note", without attr.
                o.Write("\" elem=\"");
                o.Write(Esc(pElement->GetName()));
                o.Write("\"/>\n");
            };
            // The first argument is the role number as it stands in the file, so existing numbers
            // must keep their meaning. Roles 0 and 1 need an attribute, role 2 is written with an
            // empty one, and roles 3 and 4 may name an attribute or a whole element.
            for (const tcAttributeDesc& d : pSection->m_aTEDesc)
                Line(0, d, true, false);
            Line(1, pSection->m_FreqDesc, true, false);
            for (const tcAttributeDesc& d : pSection->m_aSenseDesc)
                Line(2, d, false, true);
            for (const tcAttributeDesc& d : pSection->m_aOutputLemmaSignDesc)
                Line(3, d, false, false);
            for (const tcAttributeDesc& d : pSection->m_aNotesDesc)
                Line(4, d, false, false);
        }
    --m_nIndent;
    ElementEnd(L"specialtypes", false);
    for (unsigned i = 0; i < pDTD->GetNumLists(); ++i)
    {
        tcAttrList* pList = pDTD->GetAttrList(static_cast<int>(i));
        // The attribute text is a temporary, which lives until the call has returned; storing the
        // c_str() pointer first would leave it dangling.
        ElementBegin(L"dtdlist",
                     ("id=\"" + std::to_string(pList->GetID()) + "\" name=\"" + Esc(pList->GetName()) + "\"").c_str(),
                     false);
        ++m_nIndent;
        // The item IDs are written because the labels below refer to them through listitemid, not
        // by position.
        for (unsigned k = 0; k < pList->GetNumItems(); ++k)
            ElementClosedTight(L"dtdlistitem", "id=\"" + std::to_string(pList->GetItemID(k)) + "\" name=\"" +
                                                   Esc(pList->GetItemText(k)) + "\"");
        for (unsigned k = 0; k < pList->GetNumLabelSets(); ++k)
        {
            tcLabelSet* pSet = pList->GetLabelSet(k);
            ElementBegin(L"listlabelset", ("name=\"" + Esc(pSet->GetName()) + "\"").c_str(), false);
            ++m_nIndent;
            for (unsigned j = 0; j < pSet->GetNumLabels(); ++j)
                ElementClosedTight(L"listlabel", "listitemid=\"" + std::to_string(pSet->GetLabelIDFromIndex(j)) +
                                                     "\" name=\"" + Esc(pSet->GetLabelByIndex(j)) + "\"");
            --m_nIndent;
            ElementEnd(L"listlabelset", false);
        }
        --m_nIndent;
        ElementEnd(L"dtdlist", false);
    }
    // One xreftypes element holds both loops below. Its content model wants all types before the
    // first label set, so the loops cannot be swapped or merged.
    ElementBegin(L"xreftypes", nullptr, false);
    ++m_nIndent;
    for (unsigned i = 0; i < pDTD->GetNumCrossRefTypes(); ++i)
    {
        tcRefType* pType = pDTD->GetCrossRefTypeByIndex(static_cast<int>(i));
        ElementClosedTight(L"xreftype",
                           "id=\"" + std::to_string(pType->GetID()) + "\" name=\"" + Esc(pType->GetName()) + "\"");
    }
    for (unsigned i = 0; i < pDTD->GetNumRefLabelSets(); ++i)
    {
        tcRefLabelSet* pSet = pDTD->GetRefLabelSet(static_cast<int>(i));
        ElementBegin(L"xreflabelset", ("name=\"" + Esc(pSet->GetName()) + "\"").c_str(), false);
        ++m_nIndent;
        for (unsigned j = 0; j < pSet->GetNumLabels(); ++j)
        {
            // The index serves only to find the type ID; both label texts are then looked up by
            // that ID, which also links the label to its xreftype.
            const int nType = pSet->GetLabelTypeIDByIndex(j);
            ElementClosedTight(L"xreflabel", "xreftypeid=\"" + std::to_string(nType) + "\" labels=\"" +
                                                 Esc(pSet->GetLabelS(nType)) + "\" labelp=\"" +
                                                 Esc(pSet->GetLabelP(nType)) + "\"");
        }
        --m_nIndent;
        ElementEnd(L"xreflabelset", false);
    }
    --m_nIndent;
    ElementEnd(L"xreftypes", false);
    --m_nIndent;
    ElementEnd(L"dtd", false);
}

// Puts "/>" directly after the attributes, so the text passed in should not end with a blank.
void tcExportXML::ElementClosedTight(const wchar_t* sName, const std::string& sAttributes)
{
    StartTagLine(sName, sAttributes.c_str(), "/>\n");
}

// Writes one style as a single tag, or as a tag with children when it numbers automatically.
// Styles that belong to neither an element nor an attribute are left out.
void tcExportXML::WriteStyleLine(tcStyle* pStyle)
{
    std::string sAttrs;
    if (pStyle->GetType() == STYLE_ELEMENT)
    {
        tcStyleElement* p = static_cast<tcStyleElement*>(pStyle);
        // The value "-1" says that the style belongs to the element itself. It cannot collide with
        // an attribute, since a strict XML name never begins with a hyphen. A style without an
        // element gets the name "_", which is what an empty name becomes.
        sAttrs = "type=\"element\" elementname=\"" + tMakeStrictXMLName8(p->pElement ? p->pElement->GetName() : L"") +
                 "\" attributename=\"-1\"";
    }
    else if (pStyle->GetType() == STYLE_ATTRIBUTE)
    {
        tcStyleAttribute* p = static_cast<tcStyleAttribute*>(pStyle);
        sAttrs = "type=\"attribute\" elementname=\"" + tMakeStrictXMLName8(p->pElement ? p->pElement->GetName() : L"") +
                 "\" attributename=\"" + tMakeStrictXMLName8(p->pAttribute ? p->pAttribute->GetName() : L"") + "\"";
    }
    else
        return;
    std::wstring sCSV = pStyle->GetStyleAsCSVString().ToStdWstring();
    std::wstring sFlat;
    // An XML reader turns a raw line break or tab in an attribute value into a blank. Writing them
    // as a backslash and a letter keeps them apart, and leaves the tag on one line.
    for (wchar_t c : sCSV)
        sFlat += c == L'\n' ? std::wstring(L"\\n") : c == L'\t' ? std::wstring(L"\\t") : std::wstring(1, c);
    sAttrs += " style=\"" + tToUTF8(tEscapeXMLCharacters(m_pDoc, sFlat.c_str())) + "\" ";
    tcStyleAttribute* pAttrStyle =
        pStyle->GetType() == STYLE_ATTRIBUTE ? static_cast<tcStyleAttribute*>(pStyle) : nullptr;
    // Only attribute styles can carry automatic numbering; for all others pAttrStyle is null and
    // the tag is closed at once.
    if (!pAttrStyle || pAttrStyle->aAutoNumber.empty())
    {
        ElementClosed(L"style", sAttrs.c_str(), false);
        return;
    }
    ElementBegin(L"style", sAttrs.c_str(), false);
    ++m_nIndent;
    // One child for each numbering level, in list order. The type is the numeric value of the
    // enumeration, so renumbering it would change the meaning of files already written.
    for (const tcAutoNumber& n : pAttrStyle->aAutoNumber)
        ElementClosed(L"style_autonumber",
                      ("type=\"" + std::to_string(n.eStyle) + "\" always=\"" + std::to_string(n.bAlways ? 1 : 0) +
                       "\" breadth=\"" + std::to_string(n.bBreadth ? 1 : 0) + "\" depth=\"" +
                       std::to_string(n.bDepth ? 1 : 0) + "\"")
                          .c_str(),
                      false);
    --m_nIndent;
    ElementEnd(L"style", false);
}

// Writes each style set as its output order followed by its styles, the sequence the content model
// of styleset prescribes.
void tcExportXML::WriteXMLStyles()
{
    for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i)
    {
        tcStyles* pStyles = m_pDoc->GetStyleSet(i);
        const wchar_t* sName = pStyles->GetName();
        ElementBegin(L"styleset",
                     ("name=\"" + tToUTF8(tEscapeXMLCharacters(m_pDoc, sName ? sName : L"")) + "\"").c_str(), false);
        ElementBegin(L"order", nullptr, true);
        tcOrder* pOrder = pStyles->GetOrder();
        // A style set without an order still gets an empty order element, because styleset
        // requires exactly one.
        for (unsigned k = 0; pOrder && k < pOrder->GetNumElements(); ++k)
        {
            tcElementOrderItems* pItems = pOrder->GetOrderElementByIndex(k);
            if (!pItems)
                continue;
            const std::string sElement =
                tMakeStrictXMLName8(pItems->GetElement() ? pItems->GetElement()->GetName() : L"");
            ElementBegin(L"order_element", ("elementname=\"" + sElement + "\"").c_str(), true);
            ++m_nIndent;
            for (unsigned j = 0; j < pItems->GetNumOrderItems(); ++j)
            {
                tcOrderItem* pItem = pItems->GetOrderItem(j);
                std::string sType, sItemName;
                // Everything that is neither an element nor an attribute is the place of the
                // element's own text. It has no name, but name="" is still written since the DTD
                // declares that attribute as required.
                switch (pItem->GetType())
                {
                case ORDER_ELEMENT:
                {
                    tcElement* p = static_cast<tcOrderElement*>(pItem)->GetElement();
                    sType = "element";
                    sItemName = tMakeStrictXMLName8(p ? p->GetName() : L"");
                    break;
                }
                case ORDER_ATTRIBUTE:
                {
                    tcAttribute* p = static_cast<tcOrderAttribute*>(pItem)->GetAttribute();
                    sType = "attribute";
                    sItemName = tMakeStrictXMLName8(p ? p->GetName() : L"");
                    break;
                }
                default: sType = "pcdata"; break;
                }
                // The position of an item is given only by its place in the file, so hidden items
                // are written too, with visible="0".
                ElementClosedTight(L"order_item", "type=\"" + sType + "\" name=\"" + sItemName + "\" visible=\"" +
                                                      (pItem->IsVisible() ? "1" : "0") + "\"");
            }
            --m_nIndent;
            ElementEnd(L"order_element", true);
        }
        ElementEnd(L"order", true);
        ++m_nIndent;
        for (unsigned k = 0; k < pStyles->GetNumStyles(); ++k)
            WriteStyleLine(pStyles->GetStyle(k));
        --m_nIndent;
        ElementEnd(L"styleset", false);
    }
}
