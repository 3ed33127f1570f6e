/*
 * Builds the document's schema, lists, style sets and special types from a file's declarations and
 * head records. The declaration events change the tcDTD as they arrive, so order matters: an
 * ATTDATA comment prepares the next attribute declaration, and the first element declarations give
 * the names later ones are compared with. KeepOnlyDeclaredAttributes then fits a fresh schema to
 * what was declared. The record methods take one start tag at a time and keep the current list,
 * label set, order or style as parent of the tags that follow. Special types and list names wait
 * in pending vectors until their section or list is there.
 */
#include "importers/ImportXMLParts.h"

#include "foundation/vkDebug.h"
#include "foundation/vkFile.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkFormat.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProperties.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkXML.h"
#include "model/vkIDAssigner.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDefaultSchemas.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEntity.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "io/vkIORegistry.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkOrder.h"
#include "model/vkReference.h"
#include "model/vkSchemaEdit.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"
#include "settings/vkOptions.h"
#include "scripting/vkInterfaces.h"

#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/filename.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <limits>
#include <cmath>
#include <cwchar>
#include <cwctype>

using namespace xmlimport;

// ---------------------------------------------------------------------------
// Declarations

void CXMLImporter::ClearPendingMetadata()
{
    // The four values belong to one ATTDATA comment and attributeDecl uses them only when all are
    // set, so they are dropped together. One left behind could be mixed with values of a later
    // comment.
    m_pnPendingDataType.reset();
    m_psPendingListName.reset();
    m_pnPendingDefaultType.reset();
    m_pbPendingRightToLeft.reset();
}

// The document type's name decides the format. The declaration events that follow branch on this
// flag, so it has to be set before the first of them.
void CXMLImporter::startDTD(const tXMLCh* name, const tXMLCh*, const tXMLCh*)
{
    if (XMLChToStringNew(name) == L"kelvonilexicon")
        m_bNativeFormat = true;
}

// Keeps an instruction inside the root of an interchange file as text, with the place it stood at.
// Under parent 12 with 3 children, target "a" with data "b" is stored as "12 3", a tab, "<?a b?>"
// and the character 1 as end mark.
void CXMLImporter::processingInstruction(const tXMLCh* target, const tXMLCh* data)
{
    tcNode* pParent = m_nState == 2 ? m_pCurrentlanguage : m_nState >= 3 ? CurrentParent() : nullptr;
    if (!m_bInterchangeText || m_bStopParsing || !pParent || !target)
        return;
    // The text read so far goes first: if it becomes a child of the parent, the child count taken
    // next has to include it, or the instruction would be placed before that text.
    FlushText();
    std::wstring s = std::to_wstring(pParent->GetID()) + L" " + std::to_wstring(pParent->GetNumChildren()) + L"\t<?";
    AppendUTF16(target, Length16(target), s);
    if (data && *data)
    {
        s += L" ";
        AppendUTF16(data, Length16(data), s);
    }
    m_sInnerComments += s + L"?>\x01";
    // The place of the markup kept last, in the same terms as the stored line: this parent, after
    // this many children.
    m_pKeptMarkupParent = pParent;
    m_nKeptMarkupIndex = pParent->GetNumChildren();
}

// Interchange files keep the comment as content. In other files a comment is an instruction to the
// importer: written attribute values, one of three switches, or the ATTDATA line for the next
// attribute declaration. What matches none of these is ignored.
void CXMLImporter::comment(const tXMLCh* chars, size_t length)
{
    // Interchange files: a comment inside the root stays in its place
    // (those beside the root are read with the file's declarations).
    if (m_bInterchangeText)
    {
        tcNode* pParent = m_nState == 2 ? m_pCurrentlanguage : m_nState >= 3 ? CurrentParent() : nullptr;
        if (m_bStopParsing || !pParent)
            return;
        // Flushed before counting for the same reason as in processingInstruction, and the stored
        // line has the same form with comment marks.
        FlushText();
        std::wstring s = std::to_wstring(pParent->GetID()) + L" " + std::to_wstring(pParent->GetNumChildren()) +
                         L"\t<!--";
        AppendUTF16(chars, length, s);
        m_sInnerComments += s + L"-->\x01";
        m_pKeptMarkupParent = pParent;
        m_nKeptMarkupIndex = pParent->GetNumChildren();
        return;
    }
    std::wstring s;
    AppendUTF16(chars, length, s);
    // The mark with its two blanks is nine characters long, so substr(9) is the list of pairs
    // alone. It is handed on before references are decoded, so an escaped quotation mark cannot
    // end a value early.
    if (m_bNativeFormat && s.compare(0, 9, L" ATTREFS ") == 0)
    {
        ReadWrittenValues(s.substr(9));
        return;
    }
    // An XML parser does not expand references inside comments, so they are decoded here. The
    // field splitting below needs real quotation marks around a list name.
    if (s.find(L'&') != std::wstring::npos)
    {
        ReplaceAll(s, L"&gt;", L">");
        ReplaceAll(s, L"&lt;", L"<");
        ReplaceAll(s, L"&amp;", L"&");
        ReplaceAll(s, L"&apos;", L"'");
        ReplaceAll(s, L"&quot;", L"\"");
    }
    if (Contains(s, L"ExportListValuesByText: ON"))
    {
        m_bListValuesByText = true;
        return;
    }
    if (Contains(s, L"PredefinedEntities: OFF"))
    {
        m_bNoPredefinedEntities = true;
        return;
    }
    if (Contains(s, L"UseZeroWidthSpacesToPreventConversionOfPCDataToElements: ON"))
    {
        m_bZeroWidthSpaces = true;
        return;
    }
    if (!Contains(s, L"ATTDATA"))
        return;
    // A new ATTDATA line replaces one no declaration has used. If it turns out malformed nothing
    // stays pending, and the next attribute is read like one without metadata.
    ClearPendingMetadata();
    s = Trim(s);
    wxArrayString aFields;
    // The quotes arrive already unescaped, so a list name with a comma is
    // read as one quoted field.
    tStrTok(s.c_str(), aFields, L",", L"\"");
    // The four fields are data type, list name, default kind and text direction, in this order.
    if (aFields.size() != 4)
    {
        AddLoadError(tStrFormat(L"ATTLIST Metadata with too many or too few values '%s' - ignored.", s.c_str()));
        return;
    }
    const std::wstring sType = aFields[0].ToStdWstring();
    // The names are searched for inside the field and not compared with it, since the field may
    // hold more, such as the ATTDATA mark. The first name contained wins, so the order of
    // kDataTypes matters where one name is part of another.
    for (size_t i = 0; i < 6; ++i)
        if (Contains(sType, kDataTypes[i]))
        {
            m_pnPendingDataType = std::make_unique<unsigned>(kDataTypeValues[i]);
            break;
        }
    if (!m_pnPendingDataType)
    {
        AddLoadError(tStrFormat(L"ATTLIST Metadata with Invalid Data type '%s'- ignored.", s.c_str()));
        return;
    }
    // NONE becomes an empty name that is still stored: attributeDecl wants all four values set and
    // takes the empty name as no list.
    std::wstring sList = Trim(aFields[1].ToStdWstring());
    if (sList == L"NONE")
        sList.clear();
    m_psPendingListName = std::make_unique<std::wstring>(sList);
    const std::wstring sDefault = aFields[2].ToStdWstring();
    // The position in kDefaultKinds is itself the stored value and is later cast to teDefaultType,
    // so the table has to keep the order of that enumeration.
    for (unsigned i = 0; i < 13; ++i)
        if (Contains(sDefault, kDefaultKinds[i]))
        {
            m_pnPendingDefaultType = std::make_unique<unsigned>(i);
            break;
        }
    if (!m_pnPendingDefaultType)
    {
        // Data type and list name are set by now, so they are taken back and no half-read line
        // stays pending.
        AddLoadError(tStrFormat(L"ATTLIST Metadata with Invalid type '%s' - ignored.", s.c_str()));
        ClearPendingMetadata();
        return;
    }
    const std::wstring sDir = aFields[3].ToStdWstring();
    if (Contains(sDir, L"ltr"))
        m_pbPendingRightToLeft = std::make_unique<bool>(false);
    else if (Contains(sDir, L"rtl"))
        m_pbPendingRightToLeft = std::make_unique<bool>(true);
    else
    {
        AddLoadError(tStrFormat(L"ATTLIST Metadata with Invalid text orientation value '%s'- ignored.", s.c_str()));
        ClearPendingMetadata();
    }
}

// Adds the general entities a file declares to the schema. A name the schema holds already is not
// added twice.
void CXMLImporter::internalEntityDecl(const tXMLCh* name, const tXMLCh* value)
{
    const std::wstring sName = XMLChToStringNew(name);
    // Parameter entities are the DTD's own business.
    if (sName == kListSeparatorEntity || sName.empty() || sName[0] == L'%')
        return;
    const std::wstring sValue = XMLChToStringNew(value);
    tcDTD* pDTD = m_pDoc ? m_pDoc->GetDTD() : nullptr;
    if (!pDTD)
        return;
    for (unsigned i = 0; i < pDTD->GetNumEntities(); ++i)
    {
        tcEntity* p = pDTD->GetEntity(static_cast<int>(i));
        if (p && p->GetEntity() && sName == p->GetEntity())
        {
            // A fresh document takes the file's value. On a merge the open document's value stays,
            // since its own texts may use the entity.
            if (m_bNewDocument)
                p->SetValue(sValue.c_str());
            return;
        }
    }
    pDTD->AddEntity(sName.c_str(), sValue.c_str());
}

// Takes the names of one content model, already split and without parentheses, and makes each a
// child type of pElement. With bPCDATA the names come from a mixed model and carry no occurrence
// mark; otherwise the mark is the last character of the field. A name of a reference record is not
// made a type but marks pElement as the container of references.
void CXMLImporter::ReadModelFields(tcElement* pElement, const std::vector<std::wstring>& aFields, bool bPCDATA)
{
    tcDTD* pDTD = m_pDoc->GetDTD();
    const std::wstring sName = pElement->GetName();
    for (const std::wstring& sField : aFields)
    {
        if (sField.empty())
            continue;
        // Asked by name for each field, because a references field can delete a type on the way.
        // When the parent is gone the remaining fields are dropped with this one error.
        if (!pDTD->FindElementByName(sName))
        {
            AddLoadError(tStrFormat(L"Error in DTD - element (%s) is meant to have parent element(%s) but no such "
                                L"parent element exists, so it will not be added",
                                sField.c_str(), sName.c_str()));
            return;
        }
        // Cut off on trial, before it is known whether the last character is a mark: "reflemma*"
        // gives "reflemma". Names of a mixed model are compared whole as well.
        const std::wstring sBare = sField.substr(0, sField.size() - 1);
        const std::wstring sBareOrWhole = bPCDATA ? sField : sBare;
        if (sBareOrWhole == L"reftypegroup" || sBareOrWhole == L"reflemma" || sBare == L"reftypegroup" ||
            sBare == L"reflemma")
        {
            m_sReferencesElement = sName;
            // Type 6 is the schema's container of references. If pElement holds that ID already
            // there is nothing to change.
            if (pElement->GetID() == 6)
                continue;
            tcElement* pOld = pDTD->GetElementByID(6);
            if (m_bNewDocument && sName != L"References")
            {
                // The old type has to go first, since its ID is given to the file's container
                // right after.
                if (pOld && pOld != pElement)
                    DeleteElementHelper(m_pDoc, 6);
                // Looked up again: the deletion may have reshaped the schema.
                if (tcElement* pNew = pDTD->FindElementByName(sName))
                {
                    pNew->SetID(6);
                    pNew->SetClass(NODE_REFERENCES);
                    pNew->EnableFlags(ELEMENTFLAG_NODELETE);
                }
            }
            // On a merge the open schema keeps its container type; the
            // file's container name maps onto it.
            continue;
        }
        // A mixed model sets neither order nor number, so its names may occur any number of times.
        if (bPCDATA)
        {
            EnsureElementType(m_pDoc, sField, pElement, nullptr, CHILD_ZEROORMORE);
            continue;
        }
        // "Sense+" gives the child "Sense" with CHILD_ONEORMORE. "Form" has no mark, keeps its
        // whole name and stays CHILD_ONE.
        const wchar_t cLast = sField.back();
        teChildRelationConstraint e = CHILD_ONE;
        std::wstring sChild = sField;
        if (cLast == L'*')
            e = CHILD_ZEROORMORE;
        else if (cLast == L'+')
            e = CHILD_ONEORMORE;
        else if (cLast == L'?')
            e = CHILD_ZEROORONE;
        if (e != CHILD_ONE)
            sChild = sBare;
        if (sChild.empty())
            continue;
        tcElement* pChild = EnsureElementType(m_pDoc, sChild, pElement, nullptr, e);
        // A relation the fresh document's schema had already takes the
        // constraint the file declares: the file's schema is the document's.
        if (pChild && m_bNativeFormat && m_bNewDocument)
            for (unsigned i = 0; i < pElement->GetNumChildren(); ++i)
                if (pElement->GetChildElement(static_cast<int>(i)) == pChild)
                    pElement->SetChildRelationship(static_cast<int>(i), e);
    }
}

// Reads the model of an element in a file that is not native. The nesting of groups is not kept:
// the names of every group with text become direct children of pElement, with the constraint their
// own group suggests. EMPTY adds neither children nor text.
void CXMLImporter::ReadContentModel(tcElement* pElement, const std::wstring& sModel)
{
    if (!pElement || sModel == L"EMPTY")
        return;
    tcDTD* pDTD = m_pDoc->GetDTD();
    const std::wstring sName = pElement->GetName();
    auto ExistsCheck = [&](const std::wstring& sField) {
        if (pDTD->FindElementByName(sName))
            return true;
        AddLoadError(tStrFormat(L"Error in DTD - element (%s) is meant to have parent element(%s) but no such parent "
                            L"element exists, so it will not be added",
                            sField.c_str(), sName.c_str()));
        return false;
    };
    if (Contains(sModel, L"#PCDATA"))
    {
        tEnsureElementAllowsPCDATA(m_pDoc, pElement);
        // The opening "(#PCDATA" is eight characters. From "(#PCDATA|b|i)*", 14 long, five
        // characters are taken from there, "|b|i)"; without the parenthesis they split into an
        // empty field, b and i. "(#PCDATA)" is nine long and gives no names.
        std::wstring s = sModel.size() > 9 ? sModel.substr(8, sModel.size() - 9) : std::wstring();
        s.erase(std::remove_if(s.begin(), s.end(), [](wchar_t c) { return c == L'(' || c == L')'; }), s.end());
        for (const std::wstring& sField : Split(s, L'|'))
        {
            if (sField.empty())
                continue;
            if (!ExistsCheck(sField))
                return;
            EnsureElementType(m_pDoc, sField, pElement, nullptr, CHILD_ZEROORMORE);
        }
        return;
    }
    tsModelGroup root;
    root.Build(sModel, 64);
    // The list starts with the root, so a model without inner groups is read as well.
    std::vector<const tsModelGroup*> aVisit = {&root};
    root.Leaves(aVisit);
    for (const tsModelGroup* pGroup : aVisit)
    {
        const std::wstring& sText = pGroup->sText;
        if (sText.empty())
            continue;
        // In a choice none of the names is certain to occur, so all become zero-or-more and text
        // is allowed too. "(a|b+)" makes a and b zero-or-more, while "(a,b+)" makes a exactly one
        // and b one-or-more.
        const bool bChoice = Contains(sText, L"|");
        if (bChoice)
            tEnsureElementAllowsPCDATA(m_pDoc, pElement);
        for (std::wstring sField : Split(sText, bChoice ? L'|' : L','))
        {
            sField = Trim(sField);
            if (sField.empty())
                continue;
            if (!ExistsCheck(sField))
                return;
            teChildRelationConstraint e = bChoice ? CHILD_ZEROORMORE : CHILD_ONE;
            const wchar_t c = sField.back();
            if (c == L'*' || c == L'+' || c == L'?')
            {
                if (!bChoice)
                    e = c == L'*' ? CHILD_ZEROORMORE : c == L'+' ? CHILD_ONEORMORE : CHILD_ZEROORONE;
                // The mark is cut off in a choice too, though it does not count there, or it would
                // become part of the type's name.
                sField.pop_back();
            }
            // A field that was nothing but a mark has no name left.
            if (sField.empty())
                continue;
            EnsureElementType(m_pDoc, sField, pElement, nullptr, e);
        }
    }
}

// Files that are not native give the root and section names by position, as the first two
// declarations. Native files give them by a chain: the model of kelvonilexicon names the
// dictionary, the dictionary's model names the section, and the section's model names the entry.
// Each link needs the one before, so the declarations have to come in that order.
void CXMLImporter::elementDecl(const tXMLCh* name, const tXMLCh* model)
{
    if (m_bIgnoreElementDecls || !m_pDoc)
        return;
    const std::wstring sName = XMLChToStringNew(name);
    const std::wstring sModel = XMLChToStringNew(model);
    // The set tells whether a name is new and the vector keeps the order, so a name declared twice
    // takes one place. KeepOnlyDeclaredAttributes sorts the types by this vector.
    if (m_asDeclaredElements.insert(sName).second)
        m_asElementOrder.push_back(sName);
    tcDTD* pDTD = m_pDoc->GetDTD();
    // Types 1, 2 and 4 are renamed and not made anew, so whatever refers to them by ID still finds
    // them under the file's names.
    auto Rename = [&](unsigned nID, const std::wstring& sTo) {
        tcElement* p = pDTD->GetElementByID(nID);
        tcElement* pHolder = pDTD->FindElementByName(sTo);
        // Never two types of one name: on a merge the open schema's type of
        // that name stays as it is.
        if (p && (!pHolder || pHolder == p))
            p->SetName(sTo.c_str());
    };
    if (!m_bNativeFormat)
    {
        // The models of these two are not read; from the third declaration on, each element is
        // made a type and its model is read.
        if (!m_psDictionaryElement)
        {
            m_psDictionaryElement = std::make_unique<std::wstring>(sName);
            Rename(1, sName);
        }
        else if (!m_psLanguageElement)
        {
            m_psLanguageElement = std::make_unique<std::wstring>(sName);
            Rename(2, sName);
        }
        else
            ReadContentModel(EnsureElementType(m_pDoc, sName, nullptr, nullptr, CHILD_ZEROORMORE), sModel);
        return;
    }
    if (sName == L"kelvonilexicon")
    {
        // The dictionary is the last name of the model: "(head,Dictionary)" splits into "(head"
        // and "Dictionary)", and the closing parenthesis is cut off.
        const std::vector<std::wstring> a = Split(sModel, L',');
        if (a.empty() || a.back().empty())
            return;
        const std::wstring sDict = a.back().substr(0, a.back().size() - 1);
        m_psDictionaryElement = std::make_unique<std::wstring>(sDict);
        Rename(1, sDict);
        return;
    }
    // The first child of a model such as "(Entry*)": a section may hold
    // other children after its entries ("(Entry*,martifHeader?)").
    auto Cut = [](const std::wstring& s) {
        // Too short to hold a name between two parentheses, so there is no first child.
        if (s.size() < 3)
            return std::wstring();
        // In "(Entry*,martifHeader?)" the comma is at position 7, so six characters from position
        // 1 give "Entry*", and the mark is removed next. With no separator found, the rest of the
        // text is taken.
        std::wstring sFirst = s.substr(1, s.find_first_of(L",|)", 1) - 1);
        if (!sFirst.empty() && std::wcschr(L"*+?", sFirst.back()))
            sFirst.pop_back();
        return sFirst;
    };
    // The relations of the root and the sections as declared, in their
    // order: the fresh document's own would change the schema the file had.
    auto ReadLevelModel = [&](unsigned nID) {
        tcElement* pElement = pDTD->GetElementByID(nID);
        // On a merge the open schema keeps its own relations at these levels. Mixed models and
        // models not in parentheses are left alone as well.
        if (!m_bNewDocument || !pElement || sModel.size() < 3 || sModel.front() != L'(' || Contains(sModel, L"#PCDATA"))
            return;
        // "(Entry*,martifHeader?)" becomes the fields "Entry*" and "martifHeader?", with the marks
        // ReadModelFields needs.
        std::wstring sFields = sModel.substr(1);
        sFields.erase(std::remove(sFields.begin(), sFields.end(), L')'), sFields.end());
        ReadModelFields(pElement, Split(sFields, L','), false);
    };
    if (m_psDictionaryElement && sName == *m_psDictionaryElement)
    {
        m_psLanguageElement = std::make_unique<std::wstring>(Cut(sModel));
        // The section type must bear its new name before the root's model is read, because that
        // model asks for a child of this name and would otherwise not meet type 2.
        Rename(2, *m_psLanguageElement);
        ReadLevelModel(1);
        return;
    }
    if (m_psLanguageElement && sName == *m_psLanguageElement)
    {
        m_psEntryElement = std::make_unique<std::wstring>(Cut(sModel));
        // As with the section: type 4 is renamed first, so that the section's model finds it under
        // the file's name.
        Rename(4, *m_psEntryElement);
        ReadLevelModel(2);
        return;
    }
    // These are tags of reference records, read by StartReferenceRecord, and not element types of
    // the schema.
    if (sName == L"reftypegroup" || sName == L"reference" || sName == L"reflemma" || sName == L"refsense")
        return;
    // Until the section's declaration has named the entry, other declarations make no type.
    if (!m_psEntryElement)
        return;
    tcElement* pElement = EnsureElementType(m_pDoc, sName, nullptr, nullptr, CHILD_ZEROORMORE);
    if (!pElement || sModel == L"EMPTY")
        return;
    if (!Contains(sModel, L"#PCDATA"))
    {
        // The test for an empty model is needed, since substr(1) throws on an empty string.
        std::wstring s = sModel.empty() ? sModel : sModel.substr(1);
        s.erase(std::remove(s.begin(), s.end(), L')'), s.end());
        ReadModelFields(pElement, Split(s, L','), false);
        return;
    }
    tEnsureElementAllowsPCDATA(m_pDoc, pElement);
    // Here the closing ")*" is left out by count: from "(#PCDATA|b|i)*", 14 long, four characters
    // are taken from position 8, giving "|b|i". The shorter "(#PCDATA)" gives no names.
    const std::wstring s = sModel.size() >= 10 ? sModel.substr(8, sModel.size() - 10) : std::wstring();
    ReadModelFields(pElement, Split(s, L'|'), true);
}

// Takes one of three ways. With complete metadata from an ATTDATA comment the attribute gets its
// full type, list, default and direction. In a native file without metadata it becomes plain text,
// apart from format and ID attributes that are no part of the schema. In other files the type is
// read from the declaration itself, where an enumeration becomes a list.
void CXMLImporter::attributeDecl(const tXMLCh* eName, const tXMLCh* aName, const tXMLCh* type, const tXMLCh* mode,
                                 const tXMLCh* value)
{
    if (m_bIgnoreAttributeDecls || !m_pDoc)
        return;
    std::wstring sElement;
    XMLChToWString(eName, sElement);
    const std::wstring sAttr = XMLChToStringNew(aName);
    const std::wstring sType = XMLChToStringNew(type);
    const std::wstring sMode = XMLChToStringNew(mode);
    const std::wstring sValue = XMLChToStringNew(value);
    // The first declaration fixes the attribute's place; one declared again for the same element
    // is not entered twice. KeepOnlyDeclaredAttributes works from these two collections.
    if (m_bNativeFormat && m_aDeclaredAttributes[sElement].insert(sAttr).second)
        m_aAttributeOrder[sElement].push_back(sAttr);
    tcElement* pElement = ElementByName(m_pDoc, sElement);
    const std::wstring sEntryName = m_psEntryElement ? *m_psEntryElement : std::wstring(L"Lemma");
    // Gives some attributes of the entry type their fixed IDs, so that code can find them whatever
    // the file calls them: ResolveReferenceGroup reads the homonym number as attribute 6.
    // Attributes of other types, or a null one, are left as they are.
    auto EntryIDs = [&](tcAttribute* pAttr) {
        if (!pAttr || sElement != sEntryName)
            return;
        if (sAttr == L"HomonymNumber" || sAttr == L"homónimo_nro")
        {
            pAttr->SetID(6);
            pAttr->SetFlags(ATTRFLAG_NOF1 | ATTRFLAG_NOCOMPARE | ATTRFLAG_NOCLONE);
        }
        else if (sAttr == L"pronunciation" || sAttr == L"pronunciación")
            pAttr->SetID(2);
        else if (sAttr == L"etimology" || sAttr == L"etimología")
            pAttr->SetID(5);
    };
    if (m_pnPendingDataType && m_psPendingListName && m_pnPendingDefaultType && m_pbPendingRightToLeft)
    {
        if (pElement)
        {
            // 0 asks for no particular ID. The two names tested next stand for attribute 1 of
            // their types. For homónimo_nro a fresh document's HomonymNumber is removed first, so
            // that EntryIDs does not give ID 6 to two attributes of one type.
            unsigned nID = 0;
            if ((sAttr == L"definición" && sElement == L"Definición") ||
                (sAttr == L"enunciado_sublema" && sElement == L"Sublema"))
                nID = 1;
            else if (sAttr == L"homónimo_nro" && m_bNewDocument)
                if (tcAttribute* pOld = pElement->FindAttributeByName(L"HomonymNumber"))
                    DeleteAttributeHelper(m_pDoc, pElement->GetID(), pOld->GetID());
            // When another attribute of the type already holds the wanted ID, it keeps it and the
            // new one does without.
            if (nID && pElement->FindAttributeByID(nID) && !pElement->FindAttributeByName(sAttr.c_str()))
                nID = 0;
            tcAttribute* pAttr = tCreateAttribute(m_pDoc, pElement, sAttr.c_str(),
                                                  static_cast<teDefaultType>(*m_pnPendingDefaultType),
                                                  static_cast<teType>(*m_pnPendingDataType), false, nID);
            // An attribute the fresh document had already would keep its earlier type, so the
            // file's is set outright. On a merge the open schema's type is not touched.
            if (pAttr && m_bNewDocument)
            {
                pAttr->SetType(static_cast<teType>(*m_pnPendingDataType));
                pAttr->SetDefaultType(static_cast<teDefaultType>(*m_pnPendingDefaultType));
            }
            EntryIDs(pAttr);
            // The list itself comes later, in a dtdlist record. The attribute waits here under the
            // list's name until StartSchemaRecord reads that record and joins the two.
            if (pAttr && !m_psPendingListName->empty())
            {
                auto p = std::make_unique<SPendingAttributeList>();
                p->pAttribute = pAttr;
                p->sListName = *m_psPendingListName;
                m_aPendingAttributeLists.push_back(std::move(p));
            }
            // Tested by pointer, so a default that is declared but empty is set, while an
            // attribute without a default gets none.
            if (pAttr && value)
                pAttr->SetDefault(sValue.c_str());
            if (pAttr && *m_pbPendingRightToLeft)
                pAttr->EnableFlags(ATTRFLAG_RTL);
        }
        else
            AddLoadError(tStrFormat(L"Warning dtd attribute (%s) specified for element (%s) but no such element "
                                L"specified in dtd - attribute will not be added",
                                sAttr.c_str(), sElement.c_str()));
        // Metadata counts for one declaration, also when that was refused. Otherwise it would be
        // applied to the next attribute.
        ClearPendingMetadata();
        return;
    }
    if (m_bNativeFormat)
    {
        // The writer's mark of text kept as it stands (no ATTDATA line): no
        // attribute of the schema either.
        if (!m_bInterchangeText && sAttr == L"xml:space")
            return;
        // Where node IDs go: no attribute of the schema.
        if (sAttr == gsPrefixedIdAttrName)
            m_setPrefixedIDTypes.insert(sElement);
        if (sAttr == m_sIDAttributeName || sAttr == gsPrefixedIdAttrName)
            return;
        bool bAfterFormat = true;
        // While this flag is set, attributes are passed over up to the first one of the dictionary
        // element. That one ends the skipping and is itself created, but gets no entry ID.
        if (m_bSkipFormatAttributes)
        {
            if (!m_psDictionaryElement || sElement != *m_psDictionaryElement)
                return;
            m_bSkipFormatAttributes = false;
            bAfterFormat = false;
        }
        if (!pElement)
            return;
        tcAttribute* pAttr =
            tCreateAttribute(m_pDoc, pElement, sAttr.c_str(), DefaultKindFromMode(sMode), ATTR_CDATA, false, 0);
        if (bAfterFormat)
            EntryIDs(pAttr);
        return;
    }
    if (!pElement)
    {
        AddLoadError(
            tStrFormat(L"Could not add attribute [%s] as element [%s] does not exist", sAttr.c_str(), sElement.c_str()));
        return;
    }
    tcAttribute* pAttr =
        tCreateAttribute(m_pDoc, pElement, sAttr.c_str(), DefaultKindFromMode(sMode), ATTR_CDATA, false, 0);
    if (!pAttr)
        return;
    static const wchar_t* const s_aPlain[] = {L"CDATA",  L"NMTOKEN", L"NMTOKENS", L"ID",      L"IDREF",
                                              L"IDREFS", L"ENTITY",  L"ENTITIES", L"NOTATION"};
    bool bPlain = false;
    for (const wchar_t* s : s_aPlain)
        bPlain = bPlain || sType == s;
    // What is not a plain type is an enumeration: "(n|v)" on attribute pos of element w makes a
    // list "w_pos" with the items n and v. The length test protects the cutting of both
    // parentheses below.
    if (!bPlain && sType.size() >= 2)
    {
        tcDTD* pDTD = m_pDoc->GetDTD();
        tcAttrList* pList = tEnsureListExists(pDTD, (sElement + L"_" + sAttr).c_str());
        // An attribute that has a list or another type from the open schema keeps it.
        if (pAttr->GetType() == ATTR_CDATA && !pAttr->GetList())
        {
            pAttr->SetType(ATTR_LIST);
            pAttr->SetList(pList);
        }
        // FindByText gives 0 for a text the list does not hold, so reading the same declaration
        // again adds no duplicate items.
        for (const std::wstring& sItem : Split(sType.substr(1, sType.size() - 2), L'|'))
            if (!sItem.empty() && pList->FindByText(sItem.c_str()) == 0)
                Helper_AddListItem(pDTD, pList, sItem.c_str());
    }
    if (!sValue.empty())
        pAttr->SetDefault(sValue.c_str());
    EntryIDs(pAttr);
}

// Replaces the values of the comment before with the pairs of this one. From a="1" b="2" it stores
// 1 under a and 2 under b, still escaped as they stood in the file. A pair without its closing
// quotation mark ends the reading, and the pairs before it are kept.
void CXMLImporter::ReadWrittenValues(const std::wstring& s)
{
    m_aWrittenValues.clear();
    // name="value" pairs; a value holds no quotation mark (it is escaped).
    for (size_t n = 0; n < s.size();)
    {
        const size_t nName = s.find_first_not_of(L' ', n);
        // Each search starts only if the one before found something, so npos is never used as a
        // starting position and one test at the end covers all three.
        const size_t nEq = nName == std::wstring::npos ? nName : s.find(L"=\"", nName);
        const size_t nEnd = nEq == std::wstring::npos ? nEq : s.find(L'"', nEq + 2);
        if (nEnd == std::wstring::npos)
            break;
        m_aWrittenValues[s.substr(nName, nEq - nName)] = s.substr(nEq + 2, nEnd - nEq - 2);
        n = nEnd + 1;
    }
}

// Fits the schema of a fresh document to a native file: attributes the file does not declare go,
// then attributes and element types take the order of their declarations. It belongs after the
// last declaration and before the first entry is read, since entries would otherwise be built on
// the old schema. On a merge it changes nothing but the flag.
void CXMLImporter::KeepOnlyDeclaredAttributes()
{
    m_bSchemaTrimmed = true;
    if (!m_bNativeFormat || !m_bNewDocument || m_bIgnoreAttributeDecls || !m_pDoc)
        return;
    // The writer declares every attribute of every type it writes: one the
    // file does not declare came from the fresh document, and would give
    // every entry read a value its document never had.
    for (const auto& declared : m_aDeclaredAttributes)
    {
        tcElement* pElement = ElementByName(m_pDoc, declared.first);
        if (!pElement)
            continue;
        // The IDs are collected first and deleted afterwards, because a deletion during the loop
        // would shift the positions it counts by.
        std::vector<unsigned> aGone;
        for (unsigned k = 0; k < pElement->GetNumAttributes(); ++k)
            if (tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(k)))
            {
                // A section's name is read from the instance by its own
                // name, declared or not: without it the sections would go
                // nameless and merge.
                if (pElement->GetID() == 2 && pAttr->GetID() == 1)
                    continue;
                if (!pAttr->GetName() || !declared.second.count(pAttr->GetName()))
                    aGone.push_back(pAttr->GetID());
            }
        for (unsigned uID : aGone)
            DeleteAttributeHelper(m_pDoc, pElement->GetID(), uID);
    }
    // The attributes of each type in the order of their declarations, while
    // no node holds slots of them: one of the fresh document's schema would
    // keep its place before them.
    if (!m_pDoc->GetDictionary())
        for (const auto& order : m_aAttributeOrder)
        {
            tcElement* pElement = ElementByName(m_pDoc, order.first);
            // nNext is the place the next declared attribute belongs in. With a, b in the schema
            // and b, a in the file, b is found at 1 and swapped to 0, then a is found at 1 and
            // stays. A name the schema does not have leaves nNext where it is.
            int nNext = 0;
            for (const std::wstring& sAttr : order.second)
                for (int i = nNext; pElement && i < static_cast<int>(pElement->GetNumAttributes()); ++i)
                {
                    tcAttribute* p = pElement->GetAttribute(i);
                    if (p && p->GetName() && sAttr == p->GetName())
                    {
                        if (i != nNext)
                            pElement->SwopAttributes(nNext, i);
                        ++nNext;
                        break;
                    }
                }
        }
    // The element types in the order of their declarations: a type made
    // early as another's child, or one of the fresh document, would move
    // its declaration in the file written next.
    tcDTD* pDTD = m_pDoc->GetDTD();
    // The same walk over the element types. It does not depend on whether a dictionary exists,
    // unlike the one over attributes.
    int nNext = 0;
    for (const std::wstring& sName : m_asElementOrder)
        for (int i = nNext; i < static_cast<int>(pDTD->GetNumElements()); ++i)
        {
            tcElement* p = pDTD->GetElement(i);
            if (p && p->GetName() && sName == p->GetName())
            {
                if (i != nNext)
                    pDTD->SwopElements(nNext, i);
                ++nNext;
                break;
            }
        }
}

// ---------------------------------------------------------------------------
// Required attributes

namespace
{
// The attributes each record of the file's head needs, in the order they
// are checked, with the load error of each one's absence; a record that
// lacks one is not added. An empty name is the file's ID attribute.
struct tsRequiredAttribute
{
    const wchar_t* sRecord;
    const wchar_t* sAttribute;
    const wchar_t* sMissing;
};
// Callers dereference the attributes listed here right after the check, so taking out a row would
// let a null pointer through to them.
const tsRequiredAttribute kRequiredAttributes[] = {
    {L"order_element", L"elementname", L"Order element with no name - ignored"},
    {L"order_item", L"type", L"order_item with no valid type attribute: not added"},
    {L"order_item", L"name", L"order_item with no valid name attribute: not added"},
    {L"order_item", L"visible", L"order_item with no valid visible attribute: not added"},
    {L"style_autonumber", L"type", L"style_autonumber with invalid type attribute: not added"},
    {L"style_autonumber", L"always", L"style_autonumber with invalid always attribute : not added"},
    {L"style_autonumber", L"breadth", L"style_autonumber with invalid breadth attribute : not added"},
    {L"style_autonumber", L"depth", L"style_autonumber with invalid depth attribute: not added"},
    {L"dtdlist", L"", L"dtdlist with no id, not added."},
    {L"dtdlist", L"name", L"dtdlist with no name, not added."},
    {L"dtdlistitem", L"", L"dtdlistitem with no id, not added."},
    {L"dtdlistitem", L"name", L"dtdlistitem with no name, not added."},
    {L"listlabelset", L"name", L"listlabelset with no name, not added."},
    {L"listlabel", L"listitemid", L"listlabel with no listitemid, not added."},
    {L"listlabel", L"name", L"listlabel with no name, not added."},
    {L"xreftype", L"", L"cross reference type with no id specified, not added."},
    {L"xreftype", L"name", L"cross reference type with no name specified, not added."},
    {L"xreflabel", L"xreftypeid", L"cross reference label with no type id specified, not added."},
    {L"xreflabel", L"labels", L"cross reference label with no labels specified, not added."},
    {L"xreflabel", L"labelp", L"cross reference label with no labelp specified, not added."},
    {L"reftypegroup", L"reftype", L"reftypegroup with no reftype specified, not added."},
    {L"reflemma", L"lemmaid", L"reflemma with no lemmaid or type specified, not added."},
    {L"reflemma", L"type", L"reflemma with no lemmaid or type specified, not added."},
    {L"reference", L"target", L"reference with no target specified, not added."},
    {L"refsense", L"senseid", L"refsense with no senseid specified, not added."},
};
}

// Gives the load error of the first absent attribute, or null when all are there or the record has
// no row in the table. Only presence is checked: an attribute with an empty value passes, and
// callers that need more test it themselves.
const wchar_t* xmlimport::MissingRequiredAttribute(const std::wstring& sRecord, const tsTagAttributes& a,
                                                   const std::wstring& sIDName)
{
    for (const tsRequiredAttribute& r : kRequiredAttributes)
        if (sRecord == r.sRecord && !a.Find(*r.sAttribute ? std::wstring(r.sAttribute) : sIDName))
            return r.sMissing;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Style sets

namespace
{
// Leading decimal number as the style records store it; 0 when none.
float ReadDecimal(const std::wstring& s)
{
    const wchar_t* p = s.c_str();
    wchar_t* pEnd = nullptr;
    const double d = std::wcstod(p, &pEnd);
    // wcstod leaves pEnd at the start when it read no number. "inf", "nan" and numbers too large
    // for a double are not finite and count as 0 as well, while "1.5em" gives 1.5.
    if (pEnd == p || !std::isfinite(d))
        return 0.0f;
    return static_cast<float>(d);
}

// The writer's escapes for line breaks and tabs inside one attribute.
std::wstring UnescapeStyleText(const std::wstring& s)
{
    std::wstring r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i)
    {
        // Only a backslash before n or t is an escape. Before another character, or at the end of
        // the text, it stays in the result.
        if (s[i] == L'\\' && i + 1 < s.size() && (s[i + 1] == L'n' || s[i + 1] == L't'))
        {
            r += s[i + 1] == L'n' ? L'\n' : L'\t';
            ++i;
        }
        else
            r += s[i];
    }
    return r;
}

// The pointer leads into the style itself, so setting the border changes the style. Null for a
// letter that names no side.
tcBorder* BorderOf(tcStyle* p, wchar_t c)
{
    switch (c)
    {
    case L'T':
        return &p->BorderT;
    case L'B':
        return &p->BorderB;
    case L'L':
        return &p->BorderL;
    case L'R':
        return &p->BorderR;
    }
    return nullptr;
}

// One style property by its attribute name; unknown names are ignored.
void ApplyStyleProperty(tcStyle* p, const std::wstring& sName, const std::wstring& v)
{
    // Three tables pair attribute names with members of tcStyle, by the type of the member. A new
    // plain property needs just a row here; names that need more than an assignment are handled
    // before the tables or after them.
    struct tsText
    {
        const wchar_t* sName;
        std::wstring tcStyle::*pMember;
    };
    static const tsText s_aTexts[] = {
        {L"font", &tcStyle::sFont},         {L"colourf", &tcStyle::sColourF}, {L"colourb", &tcStyle::sColourB},
        {L"beforei", &tcStyle::sBeforeI},   {L"afteri", &tcStyle::sAfterI},   {L"beforeo", &tcStyle::sBeforeO},
        {L"aftero", &tcStyle::sAfterO},     {L"beforeg", &tcStyle::sBeforeG}, {L"afterg", &tcStyle::sAfterG},
        {L"between", &tcStyle::sBetween}};
    struct tsInt
    {
        const wchar_t* sName;
        int tcStyle::*pMember;
    };
    static const tsInt s_aInts[] = {{L"bold", &tcStyle::nB},      {L"italic", &tcStyle::nI},
                                    {L"underline", &tcStyle::nU}, {L"superscript", &tcStyle::nSup},
                                    {L"subscript", &tcStyle::nSub}, {L"smallcaps", &tcStyle::nSC},
                                    {L"caps", &tcStyle::nC}};
    struct tsFloat
    {
        const wchar_t* sName;
        float tcStyle::*pMember;
    };
    static const tsFloat s_aFloats[] = {{L"fontsize", &tcStyle::fSize},     {L"indent", &tcStyle::fIndentNested},
                                        {L"firstline", &tcStyle::fIndent},  {L"beforet", &tcStyle::fIndentL},
                                        {L"aftert", &tcStyle::fIndentR},    {L"abovep", &tcStyle::fSpaceA},
                                        {L"belowp", &tcStyle::fSpaceB}};
    if (sName == L"style")
    {
        // The whole style as one string. This name and luaModifier go through the unescaping,
        // since their texts may hold line breaks and tabs.
        p->SetStyleFromCSVString(wxString(UnescapeStyleText(v)));
        return;
    }
    if (sName == L"luaModifier")
    {
        p->m_sLuaModifier = UnescapeStyleText(v);
        return;
    }
    if (sName == L"paragraph")
    {
        p->bParagraph = ReadNumber(v) != 0;
        return;
    }
    for (const tsText& t : s_aTexts)
        if (sName == t.sName)
        {
            p->*t.pMember = v;
            return;
        }
    for (const tsInt& t : s_aInts)
        if (sName == t.sName)
        {
            p->*t.pMember = ReadNumber(v);
            return;
        }
    for (const tsFloat& t : s_aFloats)
        if (sName == t.sName)
        {
            p->*t.pMember = ReadDecimal(v);
            return;
        }
    // Borders: styleT, paddingB, widthL, colourR and so on.
    static const wchar_t* const s_aBorderKeys[] = {L"style", L"padding", L"width", L"colour"};
    for (int k = 0; k < 4; ++k)
    {
        // A border name is a key and one letter for the side: "styleT" has length 5 + 1 and sets
        // the top border. "style" alone is too short to match, and "widthX" matches the key but
        // has no side, so it is ignored.
        const size_t n = wcslen(s_aBorderKeys[k]);
        if (sName.size() != n + 1 || sName.compare(0, n, s_aBorderKeys[k]) != 0)
            continue;
        tcBorder* pBorder = BorderOf(p, sName[n]);
        if (!pBorder)
            return;
        // k is the position in s_aBorderKeys, so these branches have to follow the order of that
        // table.
        if (k == 0)
            pBorder->SetBorderStyle(ReadNumber(v));
        else if (k == 1)
            pBorder->SetPadding(ReadDecimal(v));
        else if (k == 2)
            pBorder->SetWidth(ReadDecimal(v));
        else
            pBorder->SetColour(v.c_str());
        return;
    }
}
}

void CXMLImporter::StartStyleSet(const tcXMLAttributes& attrs)
{
    // A merge keeps the document's own style sets: the file's sets would
    // arrive empty, since their contents are read only on a full load.
    m_pCurrentStyleSet = nullptr;
    // Cleared before any check, so that records below a set that is skipped or refused do not land
    // in the set read before it.
    m_pCurrentOrder = nullptr;
    m_pCurrentAttributeStyle = nullptr;
    if (!m_bNewDocument)
        return;
    const tsTagAttributes a(attrs);
    const std::wstring* pName = a.Find(L"name");
    if (!pName || pName->empty())
    {
        AddLoadError(L"styleset with invalid name attribute : not added");
        return;
    }
    // The first set of the file takes the place of the one the fresh document came with. The flag
    // makes sure that the second set of the file does not delete the first.
    if (!m_bStyleSetReadFromFile && m_pDoc->GetNumStyleSets() > 0)
        m_pDoc->DeleteStyleSet(0);
    m_bStyleSetReadFromFile = true;
    tcStyles* pSet = new tcStyles(pName->c_str());
    m_pDoc->AddStyleSet(pSet);
    m_pCurrentStyleSet = pSet;
}

// Handles the tags below a style set. An order_item needs the order_element before it, that one
// needs an order, and a style_autonumber needs the attribute style just read. These parents are
// member pointers, and a refused parent leaves null there, so its children are refused too.
void CXMLImporter::StartStyleSetRecord(const std::wstring& sName, const tcXMLAttributes& attrs)
{
    tcDTD* pDTD = m_pDoc->GetDTD();
    const tsTagAttributes a(attrs);
    if (sName == L"order")
    {
        m_pCurrentOrder = m_pCurrentStyleSet ? m_pCurrentStyleSet->GetOrder() : nullptr;
        if (!m_pCurrentOrder)
            AddLoadError(L"order with no valid styleset to be added too: ignored");
        return;
    }
    if (sName == L"order_element")
    {
        // Reset before the checks, or items below a refused order_element would be added to the
        // previous one.
        m_pOrderElement = nullptr;
        if (!m_pCurrentOrder)
        {
            AddLoadError(L"order_element with no valid order: ignored");
            return;
        }
        if (const wchar_t* sMissing = MissingRequiredAttribute(sName, a, m_sIDAttributeName))
            return AddLoadError(sMissing);
        const std::wstring* pName = a.Find(L"elementname");
        m_pOrderElement = pDTD->FindElementByName(pName->c_str());
        if (!m_pOrderElement)
            AbandonParsing(tStrFormat(L"could not find order element for :  '%s' - no further parsing will be done",
                                      pName->c_str()));
        else
            // One without items is the order's too: written again as read.
            m_pCurrentOrder->GetOrderElement(m_pOrderElement);
        return;
    }
    if (sName == L"order_item")
    {
        if (!m_pOrderElement || !m_pCurrentOrder)
        {
            AddLoadError(L"order_item with no valid order element: ignored");
            return;
        }
        const std::wstring* pType = a.Find(L"type");
        const std::wstring* pName = a.Find(L"name");
        const std::wstring* pVisible = a.Find(L"visible");
        // The three pointers above may be null and are dereferenced only after this check.
        if (const wchar_t* sMissing = MissingRequiredAttribute(sName, a, m_sIDAttributeName))
            return AddLoadError(sMissing);
        // It may make the type it names, and a name the file could not
        // write back would be one the schema does not have.
        if ((*pType == L"element" || *pType == L"attribute") && tIsValidXMLName(pName->c_str()) != 0)
            return AddLoadError(tStrFormat(L"order_item with invalid name '%s': not added", pName->c_str()));
        // The item's type is made if the schema lacks it, so an order can name children and
        // attributes that no declaration mentioned.
        const bool bVisible = ParseXMLBool(*pVisible);
        if (*pType == L"element")
        {
            if (tcElement* pChild = EnsureElementType(m_pDoc, *pName, m_pOrderElement, nullptr, CHILD_ZEROORMORE))
                m_pCurrentOrder->AddElementOrderChild(m_pOrderElement, pChild, bVisible);
        }
        else if (*pType == L"attribute")
        {
            tcAttribute* pAttr =
                tCreateAttribute(m_pDoc, m_pOrderElement, pName->c_str(), ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
            if (pAttr)
            {
                // The order may hold the attribute already. Taking it out first leaves it there
                // once, at the place the file gives it.
                m_pCurrentOrder->RemoveAttributeCompletely(pAttr);
                m_pCurrentOrder->AddElementOrderAttribute(m_pOrderElement, pAttr, bVisible);
            }
        }
        else if (*pType == L"pcdata")
        {
            // Text can have a place in the order only where the element may hold text, so that is
            // allowed here too.
            m_pOrderElement->SetFlags(m_pOrderElement->GetFlags() | ELEMENTFLAG_PCDATA);
            m_pCurrentOrder->AddElementOrderPCDATA(m_pOrderElement, bVisible);
        }
        else
            AddLoadError(tStrFormat(L"orderitem with invalid type '%s', not added.", pType->c_str()));
        return;
    }
    if (sName == L"style")
    {
        m_pCurrentAttributeStyle = nullptr;
        if (!m_pCurrentStyleSet)
            return AddLoadError(L"style with no valid styleset to be added to: not added");
        // A style is read by position and not by name: type, elementname and attributename come
        // first, and all that follows is a property.
        const tsTagAttributes::tsRange& r = a.a;
        const size_t n = static_cast<size_t>(r.end() - r.begin());
        // Gives an empty name beyond the last attribute, so a tag that is too short fails the next
        // comparison instead of being read past its end.
        auto NameAt = [&](size_t i) { return i < n ? r.begin()[i].first : std::wstring(); };
        if (NameAt(0) != L"type")
            return AddLoadError(L"the 'type' attribute must appear first: not added");
        const std::wstring& sType = r.begin()[0].second;
        if (sType != L"element" && sType != L"attribute")
            return AddLoadError(tStrFormat(L"Style with invalid type '%s', not added.", sType.c_str()));
        if (NameAt(1) != L"elementname")
            return AddLoadError(L"the 'elementname' attribute must appear second: not added");
        const std::wstring& sElement = r.begin()[1].second;
        tcElement* pElement = pDTD->FindElementByName(sElement.c_str());
        if (!pElement)
            return AddLoadError(L"style with invalid 'elementname': not added");
        // The third place must be attributename for an element style too, though its value is then
        // not used. Without it the loop over the properties would start at the wrong attribute.
        if (NameAt(2) != L"attributename")
            return AddLoadError(L"the 'attributename' attribute must appear third: not added");
        tcStyle* pStyle = nullptr;
        if (sType == L"element")
        {
            // A style the set has already is changed and not doubled, so two records for one
            // element add up.
            tcStyleElement* p = m_pCurrentStyleSet->FindElementStyleByName(sElement.c_str());
            if (!p)
            {
                p = new tcStyleElement();
                p->pElement = pElement;
                m_pCurrentStyleSet->AddStyle(p);
            }
            pStyle = p;
        }
        else
        {
            const std::wstring& sAttribute = r.begin()[2].second;
            tcAttribute* pAttr = pElement->FindAttributeByName(sAttribute.c_str());
            if (!pAttr)
                return AddLoadError(L"style with invalid 'attributename': not added");
            tcStyleAttribute* p = m_pCurrentStyleSet->FindAttributeStyleByName(sElement.c_str(), sAttribute.c_str());
            if (!p)
            {
                p = new tcStyleAttribute();
                p->pElement = pElement;
                p->pAttribute = pAttr;
                m_pCurrentStyleSet->AddStyle(p);
            }
            // Set only now, when the attribute style is sure to exist. It stays null after an
            // element style, which is how style_autonumber knows that it has nothing to number.
            m_pCurrentAttributeStyle = p;
            pStyle = p;
        }
        // Applied in the order of the file, so where two properties touch the same member the
        // later one counts.
        for (size_t i = 3; i < n; ++i)
            ApplyStyleProperty(pStyle, r.begin()[i].first, r.begin()[i].second);
        return;
    }
    if (sName == L"style_autonumber")
    {
        const std::wstring* pType = a.Find(L"type");
        const std::wstring* pAlways = a.Find(L"always");
        const std::wstring* pBreadth = a.Find(L"breadth");
        const std::wstring* pDepth = a.Find(L"depth");
        if (const wchar_t* sMissing = MissingRequiredAttribute(sName, a, m_sIDAttributeName))
            return AddLoadError(sMissing);
        // Nothing to number after an element style or a refused style.
        if (!m_pCurrentAttributeStyle)
            return AddLoadError(L"style_autonumber with no valid attribute style: not added");
        tcAutoNumber num;
        num.eStyle = ReadNumber(*pType);
        num.bAlways = ParseXMLBool(*pAlways);
        num.bBreadth = ParseXMLBool(*pBreadth);
        num.bDepth = ParseXMLBool(*pDepth);
        m_pCurrentAttributeStyle->aAutoNumber.push_back(num);
    }
}

// ---------------------------------------------------------------------------
// Schema records

void CXMLImporter::StartSchemaRecord(const std::wstring& sName, const tcXMLAttributes& attrs)
{
    // List items and label sets belong to the list read last, and labels to the label set read
    // last. These parents are kept in member pointers between calls, so the records have to arrive
    // parent first.
    tcDTD* pDTD = m_pDoc->GetDTD();
    const tsTagAttributes a(attrs);
    if (sName == L"specialtypes")
    {
        m_bInSpecialTypes = true;
        return;
    }
    if (sName == L"special")
    {
        if (!m_bInSpecialTypes)
            return;
        // Only noted here. ApplyPendingSpecialTypes looks up the types and attributes once the
        // section with this number is there.
        SPendingSpecialType rec;
        for (const auto& kv : a.a)
        {
            if (kv.first == L"type")
                rec.nType = ReadNumber(kv.second);
            else if (kv.first == L"section")
                rec.nSection = ReadNumber(kv.second);
            else if (kv.first == L"elem")
                rec.sElement = kv.second;
            else if (kv.first == L"attr")
                rec.sAttribute = kv.second;
            else
            {
                // One unknown attribute refuses the whole record, including what was read of it so
                // far.
                AddLoadError(tStrFormat(L"Invalid attribute type \"%s\" on special type element.", kv.first.c_str()));
                return;
            }
        }
        // Senses are element types only; the writer gives headword and
        // notes roles on an element alone without "attr".
        const bool bElementOnly = rec.nType == 2 || rec.nType == 3 || rec.nType == 4;
        // -1 in either number counts as not given. Type 3 with an element alone is kept, while
        // type 0 or 1 without an attribute gets the warning.
        if (rec.nType != -1 && rec.nSection != -1 && !rec.sElement.empty() &&
            (bElementOnly || !rec.sAttribute.empty()))
            m_aPendingSpecialTypes.push_back(rec);
        else
            AddLoadError(L"Warning: Special type element with missing attributes");
        return;
    }
    // Either pointer may be null here. The records below dereference them only after
    // MissingRequiredAttribute has checked them.
    const std::wstring* psID = a.Find(m_sIDAttributeName);
    const std::wstring* psName = a.Find(L"name");
    if (sName == L"dtdlist")
    {
        // If this list is refused, the items after it must find no list, or they would go into the
        // one before.
        m_pCurrentList = nullptr;
        if (const wchar_t* sMissing = MissingRequiredAttribute(sName, a, m_sIDAttributeName))
            return AddLoadError(sMissing);
        // A list the schema has by name is used as it is, and the ID in the file plays no part.
        // Only a new list needs a valid number.
        if (tcAttrList* pList = pDTD->FindListByName(psName->c_str()))
            m_pCurrentList = pList;
        else if (!tIsWholeNumber(*psID))
        {
            AddLoadError(L"dtdlist with invalid id #, not added.");
            return;
        }
        else
        {
            const int nID = ReadNumber(*psID);
            tcAttrList* pList = new tcAttrList(psName->c_str());
            pList->SetID(static_cast<unsigned>(nID));
            pDTD->AddAttrList(pList);
            m_pCurrentList = pList;
            // Keeps the counter above each ID taken from a file: with list 7 read and the counter
            // at 5 it moves to 8, so a list made later cannot get 7 again. A negative ID does not
            // move it.
            if (nID >= 0 && static_cast<unsigned>(nID) >= pDTD->GetNextListID())
                pDTD->SetNextListID(static_cast<unsigned>(nID) + 1);
        }
        // Gives the list to the attributes that were declared before it and wait under its name.
        // Erasing moves the next one into place i, so i advances only when nothing was erased.
        for (size_t i = 0; i < m_aPendingAttributeLists.size();)
            if (m_aPendingAttributeLists[i]->sListName == *psName)
            {
                if (m_aPendingAttributeLists[i]->pAttribute)
                    m_aPendingAttributeLists[i]->pAttribute->SetList(m_pCurrentList);
                m_aPendingAttributeLists.erase(m_aPendingAttributeLists.begin() + static_cast<long>(i));
            }
            else
                ++i;
        return;
    }
    if (sName == L"dtdlistitem")
    {
        if (!m_pCurrentList)
        {
            AddLoadError(L"dtdlistitem with no dtdlist specified, not added.");
            return;
        }
        if (const wchar_t* sMissing = MissingRequiredAttribute(sName, a, m_sIDAttributeName))
            return AddLoadError(sMissing);
        if (!tIsWholeNumber(*psID))
        {
            const std::wstring s = tStrFormat(L"dtdlistitem: Invalid list item ID (%s,%s)", psID->c_str(), psName->c_str());
            AddLoadError(s);
            vkLogVisibleWarningStr(s);
            return;
        }
        m_pCurrentList->AddListItem(ReadNumber(*psID), psName->c_str(), true);
        return;
    }
    if (sName == L"listlabelset")
    {
        if (!m_pCurrentList)
        {
            AddLoadError(L"listlabelset with no dtdlist specified, not added.");
            // Labels that follow are meant for the refused set, so the set before it must not stay
            // current.
            m_pCurrentLabelSet = nullptr;
            return;
        }
        if (const wchar_t* sMissing = MissingRequiredAttribute(sName, a, m_sIDAttributeName))
        {
            AddLoadError(sMissing);
            m_pCurrentLabelSet = nullptr;
            return;
        }
        tcLabelSet* pSet = new tcLabelSet();
        pSet->SetName(psName->c_str());
        m_pCurrentLabelSet = pSet;
        m_pCurrentList->AddLabelSet(pSet);
        return;
    }
    if (sName == L"listlabel")
    {
        if (!m_pCurrentLabelSet)
        {
            AddLoadError(L"listlabel with no listlabelset specified, not added.");
            return;
        }
        if (const wchar_t* sMissing = MissingRequiredAttribute(sName, a, m_sIDAttributeName))
            return AddLoadError(sMissing);
        const std::wstring* psItem = a.Find(L"listitemid");
        // The ID has to be a whole number before it is converted. One that is not is shown as a
        // warning and its label is left out, while the set stays current for the next labels.
        if (!tIsWholeNumber(*psItem))
        {
            vkLogVisibleWarning(L"listlabel: Invalid list item ID (%s,%s)", psItem->c_str(), psName->c_str());
            return;
        }
        m_pCurrentLabelSet->AddLabel(static_cast<unsigned>(ReadNumber(*psItem)), psName->c_str());
        return;
    }
    if (sName == L"xreftype")
    {
        if (const wchar_t* sMissing = MissingRequiredAttribute(sName, a, m_sIDAttributeName))
            return AddLoadError(sMissing);
        if (!tIsWholeNumber(*psID))
        {
            vkLogVisibleWarning(L"xreftype: Invalid type ID (%s,%s)", psID->c_str(), psName->c_str());
            return;
        }
        pDTD->AddCrossRefType(new tcRefType(ReadNumber(*psID), psName->c_str()));
        return;
    }
    if (sName == L"xreflabelset")
    {
        tcRefLabelSet* pSet = new tcRefLabelSet();
        if (!psName)
            AddLoadError(L"Warning: cross reference labelset with no name specified, not added.");
        pSet->SetName(psName ? psName->c_str() : L"unnamed");
        m_pCurrentRefLabelSet = pSet;
        pDTD->AddRefLabelSet(pSet);
        return;
    }
    if (sName == L"xreflabel")
    {
        // "labels" is the singular label and "labelp" the plural one. ResolveReferenceGroup later
        // compares the group names of the file with both.
        const std::wstring* psType = a.Find(L"xreftypeid");
        const std::wstring* psS = a.Find(L"labels");
        const std::wstring* psP = a.Find(L"labelp");
        if (const wchar_t* sMissing = MissingRequiredAttribute(sName, a, m_sIDAttributeName))
            return AddLoadError(sMissing);
        if (!tIsWholeNumber(*psType))
        {
            vkLogVisibleWarning(L"xreflabel: Invalid type ID (%s,%s,%s)", psType->c_str(), psS->c_str(),
                                psP->c_str());
            return;
        }
        if (!m_pCurrentRefLabelSet)
        {
            AddLoadError(L"cross reference label with no cross reference labelset specified, not added.");
            return;
        }
        m_pCurrentRefLabelSet->AddLabel(ReadNumber(*psType), psS->c_str(), psP->c_str());
        return;
    }
}

// For a section that has the same ID in the document as in the file.
void CXMLImporter::ApplyPendingSpecialTypes(tcLanguage* pSection)
{
    if (pSection)
        ApplyPendingSpecialTypes(pSection, pSection->GetID());
}

// Gives a section the roles noted for the number it has in the file, which is passed on its own
// since the document may have given the section another ID. The notes are not used up, so it can
// be called for one section after another. A note whose element or attribute the schema lacks is
// skipped without an error.
void CXMLImporter::ApplyPendingSpecialTypes(tcLanguage* pSection, unsigned nFileID)
{
    if (!pSection || !m_pDoc)
        return;
    tcDTD* pDTD = m_pDoc->GetDTD();
    // Keeps the first place of a pair of element and attribute, so noting or applying a role twice
    // does not list it twice.
    auto AppendOnce = [](std::vector<tcAttributeDesc>& a, const tcAttributeDesc& d) {
        for (const tcAttributeDesc& x : a)
            if (x.idElement == d.idElement && x.idAttribute == d.idAttribute)
                return;
        a.push_back(d);
    };
    for (const SPendingSpecialType& rec : m_aPendingSpecialTypes)
    {
        // The sign is tested before the cast, since a negative number would turn into a large
        // unsigned one and could match by accident.
        if (rec.nSection < 0 || static_cast<unsigned>(rec.nSection) != nFileID)
            continue;
        tcElement* pElement = pDTD->FindElementByName(rec.sElement);
        if (!pElement)
            continue;
        // Attribute 0 stands for the element itself, which is how a role without an attribute is
        // stored.
        tcAttributeDesc d(pElement->GetID(), 0);
        // Type 2 ignores an attribute even if one is given. Types 3 and 4 do without one only when
        // the name is empty: if they name an attribute the element lacks, the record is skipped
        // and does not fall back to the element.
        if (rec.nType != 2 && !(rec.sAttribute.empty() && (rec.nType == 3 || rec.nType == 4)))
        {
            tcAttribute* pAttr = pElement->FindAttributeByName(rec.sAttribute.c_str());
            if (!pAttr || rec.nType < 0 || rec.nType > 4)
                continue;
            d.idAttribute = pAttr->GetID();
        }
        switch (rec.nType)
        {
        case 0: AppendOnce(pSection->m_aTEDesc, d); break;
        // The one role with room for a single description: of several records for a section the
        // last one counts, while the other roles collect theirs.
        case 1: pSection->m_FreqDesc = d; break;
        case 2: AppendOnce(pSection->m_aSenseDesc, d); break;
        case 3: AppendOnce(pSection->m_aOutputLemmaSignDesc, d); break;
        case 4: AppendOnce(pSection->m_aNotesDesc, d); break;
        default: break;
        }
    }
}
