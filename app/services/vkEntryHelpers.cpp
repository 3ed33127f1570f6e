/*
 * Gathers entry and document services that sit between the model, which holds nodes, elements and
 * the schema, and the main window's faces, which are reached through tFrameFace and may be absent.
 * The functions that change something work in a fixed order: they check the arguments and the
 * right to edit, change the model, and then fire an event or tell the window, so that listeners
 * see the finished state. The ones that only answer a question return an empty or false result
 * when a document, schema or node is missing. The index-by attribute is the one piece of state
 * kept here between calls.
 */
#include "services/vkEntryHelpers.h"

#include "export/vkExportFormatted.h"
#include "export/vkFormattedExporterRegistry.h"
#include "export/vkTextGenerator.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkXML.h"
#include "io/vkExportOptions.h"
#include "model/vkIDAssigner.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEntity.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkOrder.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "services/vkModifyGate.h"
#include "services/vkAppEvents.h"
#include "services/vkLoadGuards.h"
#include "services/vkMessageBox.h"
#include "services/vkFrameFace.h"
#include "services/vkSectionFace.h"
#include "services/vkPrivileges.h"

#include <wx/mstream.h>
#include <wx/msgdlg.h>

#include <memory>
#include <unordered_map>

tcAttribute* g_pIndexByAttribute = nullptr;

void tSetIndexByAttribute(tcAttribute* pAttribute)
{
    // Setting the same attribute again fires nothing, so a handler that sets the current value
    // once more does not start a loop.
    if (pAttribute == g_pIndexByAttribute)
        return;
    // Stored before the event, so that a handler reading the global finds the new attribute.
    g_pIndexByAttribute = pAttribute;
    Evt_ChangeIndexBy.Trigger(nullptr, pAttribute);
}

// May a child be added -------------------------------------------------------

namespace
{
bool MayEditEntriesOf(tcNode* pNode)
{
    // The node's own document, so that the document-type refusal applies.
    return tMayEditEntries(tGetNodeDoc(pNode));
}

// The edit right is tested before the superuser switch is looked at, so the switch loosens the
// schema's rules but never the right to edit.
bool MayAddChildOfType(tcNode* pParent, tcElement* pType)
{
    // A parent without an element has no child relations to look up, so nothing can be added under
    // it by type.
    if (!pParent || !pType || !pParent->GetElement())
        return false;
    if (!MayEditEntriesOf(pParent))
        return false;
    const bool bSuperuser = tsSuperuserSettings::bAllowAddChildWithNoChildRelation;
    tcChildRelation relation;
    if (!pParent->GetElement()->GetChildByID(pType->GetID(), relation))
        return bSuperuser;
    // The two repeating constraints need no count. With the others, an existing child of the type
    // blocks a second one: under a zero-or-one relation the first child gets true, the next false
    // unless the switch is on.
    switch (relation.eConstraint)
    {
    case CHILD_ZEROORMORE:
    case CHILD_ONEORMORE:
        return true;
    default:
        return bSuperuser || !pParent->HaveChildrenOfElementType(pType->GetID());
    }
}

bool IsTextLike(const tcNode* pNode) { return pNode->IsClass(NODE_TEXTNODE) || pNode->IsClass(NODE_CDATA); }
}

bool MayAddChild(tcNode* pParent, tcElement* pType) { return MayAddChildOfType(pParent, pType); }

// Sorts out the cases that have no element type, then leaves element children to the check by
// type. A child that is neither text-like nor has an element is refused there, because its type is
// null.
bool MayAddChild(tcNode* pParent, tcNode* pChild)
{
    if (!pParent || !pChild)
        return false;
    if (IsTextLike(pParent) || pParent->IsClass(NODE_ERROR))
        return false;
    if (!IsTextLike(pChild))
        return MayAddChildOfType(pParent, pChild->GetElement());
    // Text has no child relation of its own; the parent element's permission for character data
    // takes its place, and the superuser switch has no say here.
    if (!pParent->GetElement() || !pParent->GetElement()->AllowsPCDATA())
        return false;
    return MayEditEntriesOf(pParent);
}

// Headword change ------------------------------------------------------------

void tLemmaSignHasChanged(tcEntry* pEntry, bool bKeepPosition)
{
    // A null entry and an entry outside a section both end as a null section, so the one test
    // below covers both.
    auto* pSection = pEntry ? static_cast<tcLanguage*>(tGetNodeSection(pEntry)) : nullptr;
    if (!pSection)
    {
        vkLog(L"Warning: tLemmaSignHasChanged called on Entry that is not part of a Section.");
        return;
    }
    // The section fills this list while it renumbers or re-sorts, and the window gets it
    // afterwards. The model must come first, because the window is told about a change already
    // made.
    std::vector<tcEntry*> aChanged;
    if (bKeepPosition)
        pSection->FixHomonymNumbers(pEntry, aChanged);
    else
        pSection->OnLemmaSignChanged(pEntry, aChanged, true);
    tiFrameFace* pFrame = tFrameFace();
    if (tiSectionFace* pWindow = pFrame ? pFrame->GetSectionFace(pSection) : nullptr)
        pWindow->OnLemmaSignHasChangedFrom(pEntry, aChanged, bKeepPosition);
}

// Adding an attribute --------------------------------------------------------

tcAttribute* tAddAttribute(tcDocument* pDoc, tcElement* pElement, const wchar_t* sName, int nType, int nDefaultType,
                           const wchar_t* sDefaultValue)
{
    tcDebugInfo trace("tAddAttribute");
    if (!pElement)
        return nullptr;
    // The element's own schema wins over the document's. Without either, the attribute is still
    // added but gets no ID from here.
    tcDTD* pDTD = pElement->GetDTD() ? pElement->GetDTD() : (pDoc ? pDoc->GetDTD() : nullptr);
    auto* pAttr = new tcAttribute(pElement);
    pAttr->SetName(sName);
    pAttr->SetType(static_cast<teType>(nType));
    pAttr->SetDefaultType(static_cast<teDefaultType>(nDefaultType));
    pAttr->SetDefault(sDefaultValue);
    if (pDTD)
        pAttr->SetID(pDTD->AssignTypeID());
    // Name, type, default and ID are set before the element receives the attribute, so the style,
    // order and node steps below work with a complete one.
    pElement->AddAttribute(pAttr);

    if (pDoc)
    {
        tAddStyleAttribute(pDoc, pElement, pAttr, L"", -1.0f, -1, -1, -1, -1, -1, L"", L"", L" ", L"", L"", L"", L"",
                           L"", L", ");
        for (int i = 0; i < pDoc->GetNumStyleSets(); ++i)
            if (tcOrder* pOrder = pDoc->GetOrderByIndex(i))
                pOrder->AddElementOrderAttribute(pElement, pAttr, true);

        // Existing nodes were created without this attribute, so each node of the element type has
        // to be told about it. Without a document root the list stays empty and the loop does
        // nothing.
        std::vector<tcNode*> aNodes;
        if (tcNode* pRoot = pDoc->GetDocumentRoot())
            pRoot->FindDescendantsOfElementType(pElement->GetID(), aNodes);
        const bool bIO = tApp() && tApp()->GetCurrentIO();
        // Only the entry of the previous node is remembered, so a run of neighbouring nodes from
        // one entry leads to a single request.
        tcNode* pLastOffered = nullptr;
        for (tcNode* pNode : aNodes)
        {
            tcNode* pEntry = tGetNodeEntry(pNode);
            // The answer does not stop the change; each entry is offered once.
            if (pEntry && bIO && pEntry != pLastOffered)
            {
                tRequestModify(pEntry, false);
                pLastOffered = pEntry;
            }
            pNode->AttributeAdded(pAttr);
        }
    }
    // Fired after the nodes were extended, so that a listener which reads the new attribute from a
    // node finds its slot in place.
    Evt_ElementAttributesChanged.Trigger(nullptr, pElement);
    tDTDStructureHasChanged(pDoc, true, pDTD);
    return pAttr;
}

const wchar_t* tGetChildConstraintName(int nConstraint)
{
    // The position in the table is the constraint's number, so the order must stay as it is: 2
    // gives DTD_CHILD_ONEORMORE. The range test below keeps other numbers from reading past its
    // ends.
    static const char* const asKeys[] = {"DTD_CHILD_ONE", "DTD_CHILD_ZEROORMORE", "DTD_CHILD_ONEORMORE",
                                         "DTD_CHILD_ZEROORONE"};
    if (nConstraint < 0 || nConstraint > 3)
        return L"";
    return g_LocEngine.FindTranslation(asKeys[nConstraint]);
}

bool tDoCommand(const std::wstring& sCommand)
{
    if (sCommand != L"export_entry.treexml")
        return false;
    tiFrameFace* pFrame = tFrameFace();
    return pFrame ? pFrame->DoExportByIOTag(L"xml_tree_entry") : false;
}

// Duplicate IDs --------------------------------------------------------------

void tFindDuplicateIDsWithinEntry(tcNode* pNode, std::vector<tcNode*>& aOut)
{
    // Works in two passes, first counting each ID and then collecting the nodes whose count
    // exceeds one. ID 0 is left out of both. With IDs 5, 7, 5, 0, 0 the result is the two nodes
    // with 5, in the order of the subtree.
    aOut.clear();
    if (!pNode)
        return;
    std::vector<tcNode*> aAll;
    pNode->GetAllDescendants(aAll);
    std::unordered_map<unsigned, unsigned> counts;
    counts.reserve(aAll.size());
    for (tcNode* p : aAll)
        if (p && p->GetID() != 0)
            ++counts[p->GetID()];
    for (tcNode* p : aAll)
        if (p && p->GetID() != 0 && counts[p->GetID()] > 1)
            aOut.push_back(p);
}

namespace
{
// The class tests come before the element test, so text, error and character-data nodes get their
// fixed label; only the remaining nodes are named after their element.
std::wstring NodeLabel(tcNode* pNode)
{
    if (pNode->IsClass(NODE_TEXTNODE))
        return g_LocEngine.FindTranslation("TEXTNODE");
    if (pNode->IsClass(NODE_ERROR))
        return L"[error]";
    if (pNode->IsClass(NODE_CDATA))
        return L"[CDATA]";
    if (pNode->GetElement())
        return pNode->GetElement()->GetName();
    return L"[Unknown node type]";
}

std::wstring DuplicatesQuestion(const std::vector<tcNode*>& aNodes)
{
    wxString s = g_LocEngine.FindTranslation("GENERIC_CONFIRM_DANGEROUS");
    s += L"\n\n";
    s += wxString::Format(L"Number of nodes with duplicate IDs: %d", static_cast<int>(aNodes.size()));
    s += L"\n\nDetails:";
    for (tcNode* p : aNodes)
    {
        s += L"\n";
        s += NodeLabel(p);
        s += wxString::Format(L" (ID:%d)", static_cast<int>(p->GetID()));
        tcNode* pParent = p->GetParent();
        if (pParent && pParent->GetElement())
        {
            s += L" (Parent node: ";
            s += pParent->GetElement()->GetName();
            s += wxString::Format(L" ParentID=%d", static_cast<int>(pParent->GetID()));
            s += L")";
        }
    }
    return s.ToStdWstring();
}
}

// Goes through loading, checking out, searching and asking before the first ID is touched, so that
// each early return leaves the IDs as they were. Every holder of a shared ID gets a new one, not
// all but one: with 5, 7, 5 both nodes with 5 change and no node keeps 5.
void tFixDuplicateIDsWithinEntry(tcNode* pEntry)
{
    tcDebugInfo trace("tFixDuplicateIDsWithinEntry");
    vkLog(L"tFixDuplicateIDsWithinEntry");
    if (!pEntry)
        return;
    tcDocument* pDoc = tGetNodeDoc(pEntry);
    if (!pDoc)
    {
        tMessageBox(L"No document");
        return;
    }
    if (!tRequestLoadSafe(pEntry))
    {
        tMessageBox(L"Unable to load entry, so no changes have been made");
        return;
    }
    if (tApp()->GetCurrentIO())
    {
        teChangedStatus eStatus = CHANGEDSTATUS_NONE;
        // A granted request is not enough: any status other than none also stops the repair.
        // Without a current IO there is nothing to check out and the step is skipped.
        if (!tRequestModify(pEntry, &eStatus, false) || eStatus != CHANGEDSTATUS_NONE)
        {
            tMessageBox(L"Entry could not be checked out, so no changes have been made");
            return;
        }
    }
    // Searched only after loading and checking out, so that the list holds nodes of the entry as
    // it stands now. The pointers are used again below, so nothing in between may replace the
    // entry's nodes.
    std::vector<tcNode*> aNodes;
    tFindDuplicateIDsWithinEntry(pEntry, aNodes);
    if (!tPromptNoUserInteraction() && !tApp()->GetNoUserInteraction())
    {
        const int nAnswer = tPromptMessageBox(DuplicatesQuestion(aNodes),
                                              g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"),
                                              wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, wxNO);
        if (nAnswer != wxYES)
            return;
    }
    // The entry's own document hands out the new IDs: in compare and merge
    // the current document is another one.
    tcIDAssigner* pAssigner = pDoc->GetIDAssigner();
    if (!pAssigner)
        return;
    wxString sResult = L"New IDs generated:";
    for (tcNode* p : aNodes)
    {
        const unsigned nOld = p->GetID();
        const unsigned nNew = pAssigner->AssignID();
        p->SetID(nNew);
        sResult += wxString::Format(L" %u=>%u", nOld, nNew);
    }
    // The argument may be a node inside an entry, so the entry above it is looked up, marked and
    // announced once, after all the IDs are set.
    if (tcNode* pTop = tGetNodeEntry(pEntry))
    {
        static_cast<tcEntry*>(pTop)->SetChanged(true, false);
        Evt_EntryChanged.Trigger(nullptr, pTop);
    }
    tMessageBox(sResult.wc_str());
}

// Scripts in the preview -----------------------------------------------------

std::wstring tExecJavascript(const std::wstring& sScript)
{
    tiFrameFace* pFrame = tFrameFace();
    tiSectionFace* pSection = pFrame ? pFrame->GetSelectedSectionFace() : nullptr;
    return pSection ? pSection->RunScriptInPreview(sScript) : std::wstring();
}

// Document types -------------------------------------------------------------

bool tIsXLIFFDocument(tcDocument* pDoc) { return pDoc && pDoc->DocumentTypeIs(L"XLIFF"); }

bool tIsTMXDocument(tcDocument* pDoc) { return pDoc && pDoc->DocumentTypeIs(L"TMX"); }

bool tIsXMLTypeDocument(tcDocument* pDoc)
{
    return pDoc && (pDoc->DocumentTypeIs(L"XLIFF") || pDoc->DocumentTypeIs(L"TMX") || pDoc->DocumentTypeIs(L"XML"));
}

std::wstring tTMXSourceLanguage(tcDocument* pDoc)
{
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    tcElement* pHeader = pDTD ? pDTD->FindElementByName(L"header") : nullptr;
    tcAttribute* pSource = pHeader ? pHeader->FindAttributeByName(L"srclang") : nullptr;
    tcNode* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    // A source attribute implies that the schema and the header element were found too, which is
    // why pHeader can be used below without a test of its own. If several headers exist, the first
    // one found decides.
    if (!pSource || !pRoot)
        return std::wstring();
    std::vector<tcNode*> apHeaders;
    pRoot->FindDescendantsOfElementType(pHeader->GetID(), apHeaders);
    const std::wstring s =
        apHeaders.empty() ? std::wstring() : apHeaders.front()->GetAttributeDisplayAsString(pSource, L",");
    return s == L"*all*" ? std::wstring() : s;
}

// A node as text -------------------------------------------------------------

std::wstring tExportNodeAsText(tcNode* pLanguageNode, tcNode* pNode, const std::vector<tcAttribute*>* pExclude,
                               bool bNotes)
{
    if (!pNode)
        return std::wstring();
    // The options, the stream and the generator are handed to the exporter by address. They are
    // declared before it and so outlive it on every path out of the function.
    SExportOptions options;
    options.bNotes = bNotes;
    if (pExclude)
        options.apExclude = *pExclude;
    wxMemoryOutputStream stream;
    tcTextGenerator generator;
    std::unique_ptr<tcExportFormatted, void (*)(tcExportFormatted*)> pExporter(tAllocExporter(), tDelExporter);
    if (!pExporter)
        return std::wstring();
    pExporter->Init(&stream, &options, &generator);
    // Any other kind of node is passed on as no section, since the cast would be wrong for it.
    tcLanguage* pSection = pLanguageNode && pLanguageNode->IsKindOfClass(NODE_SECTION)
                               ? static_cast<tcLanguage*>(pLanguageNode)
                               : nullptr;
    pExporter->SetLanguage(pSection);
    pExporter->WriteNodeArticle(pNode);
    // FromUTF8 reads the buffer up to a zero byte, and a memory stream does not add one, so the
    // end is written here. Bytes that are not valid UTF-8 make the conversion return an empty
    // string.
    stream.Write("\0\0\0\0", 4);
    pExporter.reset();
    const wxStreamBuffer* pBuffer = stream.GetOutputStreamBuffer();
    return wxString::FromUTF8(static_cast<const char*>(pBuffer->GetBufferStart())).ToStdWstring();
}

bool tDocumentHasPresetTitle(tcDocument* pDoc, const std::wstring& sPreset)
{
    if (sPreset.empty() || !pDoc)
        return false;
    tcDictionary* pRoot = pDoc->GetDictionary();
    const wchar_t* sTitle = pRoot ? pRoot->GetAttributeSByID(1) : nullptr;
    return sTitle && sPreset == sTitle;
}

// Copies the text character by character and replaces a reference only when its value is known.
// The inserted value is not scanned again, so an "&" that comes out of a reference stays a plain
// character.
std::wstring tTextShownInARow(tcDocument* pDoc, const std::wstring& sText)
{
    // Most texts hold none of these characters and are returned without a copy loop or a schema
    // lookup.
    if (sText.find_first_of(L"&\u2028\u2029\n\r\t") == std::wstring::npos)
        return sText;
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    std::wstring sOut;
    sOut.reserve(sText.size());
    auto put = [&sOut](wchar_t c) {
        const bool bBreak = c == L'\u2028' || c == L'\u2029' || c == L'\n' || c == L'\r' || c == L'\t';
        sOut += bBreak ? L' ' : c;
    };
    for (size_t i = 0; i < sText.size(); ++i)
    {
        const wchar_t c = sText[i];
        const size_t nEnd = c == L'&' ? sText.find(L';', i + 1) : std::wstring::npos;
        // A reference is short; a far ";" makes the "&" a character.
        if (nEnd == std::wstring::npos || nEnd - i > 40)
        {
            put(c);
            continue;
        }
        const std::wstring sName = sText.substr(i + 1, nEnd - i - 1);
        std::wstring sValue;
        bool bKnown = false;
        if (!sName.empty() && sName[0] == L'#')
        {
            const std::wstring sRef = sText.substr(i, nEnd - i + 1);
            sValue = tNumericReferencesAsCharacters(sRef.c_str());
            // An unchanged result means the reference was not resolved; it then goes on to the
            // entity search like any other name.
            bKnown = sValue != sRef;
        }
        for (unsigned e = 0; !bKnown && pDTD && e < pDTD->GetNumEntities(); ++e)
            if (const tcEntity* pEntity = pDTD->GetEntity(static_cast<int>(e)))
                if (pEntity->GetEntity() && sName == pEntity->GetEntity())
                {
                    sValue = pEntity->GetValue() ? pEntity->GetValue() : L"";
                    bKnown = true;
                }
        // Only the "&" is copied, and the scan goes on right behind it, so a later reference still
        // gets its turn. In "R&D &amp;" the first "&" yields the unknown name "D &amp", and the
        // second one is then looked up as "amp".
        if (!bKnown)
        {
            put(c);
            continue;
        }
        // The value passes through the same filter as plain text, so a line break that comes from
        // a reference also ends up as a blank.
        for (wchar_t v : sValue)
            put(v);
        // Moves to the ";", and the loop's own step then goes past it.
        i = nEnd;
    }
    return sOut;
}
