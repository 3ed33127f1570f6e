/*
 * Builds a document from arbitrary XML, deriving the schema from the elements and attributes as
 * they are met. A load sets up the new document and hands over to the base class's LoadMerge,
 * whose parse calls the handlers here. The element stack carries the state between them: a start
 * tag pushes its node, text goes to the node on top, and an end tag pops it. Joined text is
 * flushed at both kinds of tag, before the stack changes. The registration functions at the end
 * make the importer available through the IO registry.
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
#include "model/vkNodeXML.h"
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

const _tGUID g_GenericXMLGUID = {
    {0x5B, 0x3E, 0x71, 0x0C, 0x2D, 0x94, 0x4A, 0x61, 0x8E, 0x07, 0xC4, 0x19, 0xA2, 0x6F, 0x30, 0x07}};

// ---------------------------------------------------------------------------
// The generic XML importer

int CGenericXMLImporterTest::LoadDictionary(int& nPercent, wchar_t* sMessage)
{
    if (!m_pDoc || m_pDoc->GetDictionary())
    {
        vkLogError(L"XMLImporter:Load: needs an attached document without a root node");
        return -1;
    }
    m_nEntriesLoaded = m_nElementsLoaded = 0;
    m_nElementsSinceProgress = 0;
    // Must be set before the parse: startElement reads it to choose between making the file's root
    // the dictionary and hanging it under an open one, and endDocument reads it before storing the
    // empty attributes.
    m_bNewDocument = true;
    return LoadMerge(nPercent, sMessage);
}

void CGenericXMLImporterTest::startElement(const tXMLCh*, const tXMLCh* localname, const tXMLCh*,
                                           const tcXMLAttributes& attrs)
{
    // The parser may deliver one run of text in several pieces, so it is joined until a tag
    // arrives. Flushing before the new node is added keeps the order: in <a>x<b/>y</a>, "x" is
    // stored ahead of b.
    FlushText();
    if (m_bStopParsing)
        return;
    // Pending events are let through about every 20 ms, not at every tag:
    // a yield sets up an event loop each time, which made a file of many
    // small elements load ten times slower than the native reader.
    if (wxTheApp && wxIsMainThread())
    {
        static thread_local std::chrono::steady_clock::time_point s_tLastYield;
        const auto tNow = std::chrono::steady_clock::now();
        if (tNow - s_tLastYield >= std::chrono::milliseconds(20))
        {
            wxTheApp->Yield(true);
            // The time is taken again after the yield, so that time spent handling events does not
            // count towards the next 20 ms.
            s_tLastYield = std::chrono::steady_clock::now();
        }
    }
    std::wstring sName;
    XMLChToString(localname, sName);
    tcAttrMap map;
    {
        const tsTagAttributes a(attrs);
        for (const auto& kv : a.a)
            map.Set(kv.first, kv.second);
    }
    // Tested before the push, so exactly kMaxElementDepth elements can be open at once; the next
    // start tag ends the load.
    if (m_Stack.size() >= kMaxElementDepth)
    {
        AbandonParsing(tStrFormat(L"Error, elements nested deeper than %d levels, parsing abandoned",
                              static_cast<int>(kMaxElementDepth)));
        return;
    }
    tcNode* pParent = m_Stack.empty() ? nullptr : m_Stack.back().pNode;
    tcElement* pParentType = m_Stack.empty() ? nullptr : ElementByName(m_pDoc, m_Stack.back().sElementName);
    // A merge puts the file's root under the open root.
    if (!pParent && !m_bNewDocument && m_pDoc->GetDictionary())
    {
        pParent = m_pDoc->GetDictionary();
        pParentType = pParent->GetElement();
    }
    // The type comes before the node, which is allocated from it. For <a><b/></a>, a is met
    // without a parent and gets a type alone; b is met under a, which also gives a's type a child
    // relation to b.
    tcElement* pElement = EnsureElementType(m_pDoc, sName, pParentType, pParent, CHILD_ZEROORMORE);
    if (!pElement)
    {
        AbandonParsing(tStrFormat(L"Error, unable to locate '%s' node element, parsing abandoned", sName.c_str()));
        return;
    }
    // Each attribute has to be declared on the type first, because SetAttributeFromText stores
    // nothing for a name the type does not have.
    for (const auto& kv : map)
        tCreateAttribute(m_pDoc, pElement, kv.first.c_str(), ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
    tcNode* pNode = nullptr;
    if (pParent)
        pNode = m_pDoc->AllocateElement(pElement, true, false);
    else
    {
        // Reached for the file's root when there is no dictionary to put it under. The node has to
        // be of the dictionary class for the cast below; one of another class is not attached to
        // anything yet, so it is deleted here.
        pNode = m_pDoc->AllocateElement(pElement, false, true);
        if (!pNode || !pNode->IsKindOfClass(NODE_DICTIONARY))
        {
            if (pNode)
                m_pDoc->DeleteTreeFromMem(pNode);
            AbandonParsing(tStrFormat(L"Error, unable to locate '%s' node element, parsing abandoned", sName.c_str()));
            return;
        }
        m_pDictionary = static_cast<tcDictionary*>(pNode);
        m_pDoc->GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", wxString(L"XML"));
        m_pDoc->SetDictionary(m_pDictionary);
        m_pDictionary->SetDoc(m_pDoc);
        CreateXMLPredefinedEntities(m_pDoc);
    }
    if (!pNode)
    {
        AbandonParsing(tStrFormat(L"Error, unable to locate '%s' node element, parsing abandoned", sName.c_str()));
        return;
    }
    for (const auto& kv : map)
    {
        SetAttributeFromText(pNode, kv.first, kv.second);
        // The model does not tell an empty value from an absent one, so for <a x=""> the node and
        // the name x are noted separately, for endDocument to store.
        if (kv.second.empty())
            KeepEmptyAttribute(pNode, kv.first);
    }
    if (pParent)
        pParent->AddChildLast(pNode);
    // The name is kept with the node because the next start tag looks up its parent's type by it.
    m_Stack.push_back({pNode, sName});
}

void CGenericXMLImporterTest::endElement(const tXMLCh*, const tXMLCh*, const tXMLCh*)
{
    // Flushed before the pop, while the element that owns the text is still open.
    FlushText();
    if (m_bStopParsing)
        return;
    if (!m_Stack.empty())
        m_Stack.pop_back();
}

void CGenericXMLImporterTest::endDocument()
{
    CXMLImporter::endDocument();
    // The node holds every attribute of its type: the record tells the
    // ones the file gave empty from those it never gave.
    if (m_bNewDocument && !m_bStopParsing)
        tSetGivenEmptyAttributes(m_pDoc, m_sEmptyAttributes);
}

void CGenericXMLImporterTest::elementDecl(const tXMLCh* name, const tXMLCh* model)
{
    if (m_bIgnoreElementDecls || !m_pDoc)
        return;
    const std::wstring sName = XMLChToStringNew(name);
    if (sName.empty())
        return;
    // The declared element gets a type without any parent relation; its own children come from the
    // content model.
    ReadContentModel(EnsureElementType(m_pDoc, sName, nullptr, nullptr, CHILD_ZEROORMORE), XMLChToStringNew(model));
}

void CGenericXMLImporterTest::characters(const tXMLCh* chars, size_t length)
{
    // Text outside the root element has no node to go to and is dropped.
    if (m_bStopParsing || m_Stack.empty())
        return;
    tcNode* pNode = m_Stack.back().pNode;
    std::wstring s;
    // CDATA text bypasses ImportCharacters and is added exactly as converted from UTF-16.
    if (m_bInCDATA)
    {
        AppendUTF16(chars, length, s);
        AddCDATA(pNode, s);
        return;
    }
    ImportCharacters(chars, length, false, false, s);
    if (!s.empty())
        AddText(pNode, s);
}


tcIO* AllocateIO_XMLImporterGeneric()
{
    CGenericXMLImporterTest* p = new CGenericXMLImporterTest();
    p->m_bUseIDAttribute = false;
    // The dialog comes before the options are read, so that what is chosen there applies to this
    // importer.
    tShowXMLImportOptions("XMLImportGenericOptions");
    p->ReadXMLImportOptions(tGetOptions(), XMLIMPORT_SETTINGS_PATH);
    return p;
}

bool SelectDataSource_XMLImporterGeneric(std::wstring& sPath)
{
    tcDebugInfo di("SelectDataSource_XMLImporterGeneric");
    return SelectXMLFile(sPath);
}

void Init_GenericXMLImporter()
{
    // The merge flag matches startElement, which puts a merged file's root under the open
    // dictionary. Without a registry nothing is registered.
    if (g_pIORegistry)
        g_pIORegistry->RegisterIO(g_GenericXMLGUID, IOFLAG_IMPORT | IOFLAG_CANMERGE, L"xmlgeneric",
                                  L"Generic XML-mode XML importer [beta]", &AllocateIO_XMLImporterGeneric,
                                  &SelectDataSource_XMLImporterGeneric);
}

void Done_GenericXMLImporter()
{
    if (g_pIORegistry)
        g_pIORegistry->Unregister(g_GenericXMLGUID);
}
