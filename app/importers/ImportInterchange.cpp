#include "importers/ImportInterchange.h"

#include "importers/ImportTBX.h"

#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "io/vkExportInterchange.h"
#include "io/vkExportOptions.h"
#include "io/vkExportXML.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "foundation/vkProperties.h"
#include "io/vkIORegistry.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkSchemaEdit.h"

#include <string_view>

// Fixed per type; the SRX rule document allocates its importer by its GUID.
#define QUARN_IMPORTER_GUID(last)                                                                                     \
    {                                                                                                                  \
        {                                                                                                              \
            0x5B, 0x3E, 0x71, 0x0C, 0x2D, 0x94, 0x4A, 0x61, 0x8E, 0x07, 0xC4, 0x19, 0xA2, 0x6F, 0x30, last             \
        }                                                                                                              \
    }
const _tGUID g_XLIFFImporterGUID = QUARN_IMPORTER_GUID(0x08);
const _tGUID g_TMXImporterGUID = QUARN_IMPORTER_GUID(0x09);
const _tGUID g_SRXImporterGUID = QUARN_IMPORTER_GUID(0x20);
#undef QUARN_IMPORTER_GUID

namespace
{
std::wstring InterchangeText(const tXMLCh* p)
{
    std::wstring s;
    XMLChToParsedString(p, s);
    return s;
}
}

void CInterchangeImporter::StartFrame(const wchar_t* sRoot, const wchar_t* sSection, const wchar_t* sEntry,
                                      const wchar_t* sType, const tcXMLAttributes& attrs)
{
    tcDTD* pDTD = m_pDoc->GetDTD();
    m_Native.m_psDictionaryElement = std::make_unique<std::wstring>(sRoot);
    m_Native.m_psLanguageElement = std::make_unique<std::wstring>(sSection);
    if (sEntry)
        m_Native.m_psEntryElement = std::make_unique<std::wstring>(sEntry);
    if (tcElement* p = pDTD->GetElementByID(1))
        p->SetName(sRoot);
    if (tcElement* p = pDTD->GetElementByID(2))
        p->SetName(sSection);
    if (sEntry)
        if (tcElement* p = pDTD->GetElementByID(4))
            p->SetName(sEntry);
    if (sType && m_pDoc->GetProperties())
        m_pDoc->GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", wxString(sType));
    tcNode* pRoot = m_pDoc->AllocateElementByID(1, true, false);
    if (!pRoot || !pRoot->IsKindOfClass(NODE_DICTIONARY))
    {
        if (pRoot)
            m_pDoc->DeleteTreeFromMem(pRoot);
        m_Native.RefuseFile(L"Fatal internal error, no dictionary found, parsing abandoned");
        return;
    }
    m_Native.m_pDictionary = static_cast<tcDictionary*>(pRoot);
    m_pDoc->SetupDefaultSorting();
    m_pDoc->SetDictionary(m_Native.m_pDictionary);
    m_Native.m_pDictionary->SetDoc(m_pDoc);
    m_Native.m_pCurrentlanguage = m_Native.m_pDictionary->AddLanguage(wxString(), 0);
    if (!m_Native.m_pCurrentlanguage)
    {
        m_Native.RefuseFile(L"Fatal internal error, no Language found, parsing abandoned");
        return;
    }
    if (!sEntry)
    {
        m_Native.m_nState = 2;
        CopyRootAttributes(m_Native.m_pCurrentlanguage, attrs);
        return;
    }
    m_Native.m_nState = 3;
    m_Native.m_pCurrentEntry = m_pDoc->AllocateElementByID(4, true, false);
    if (!m_Native.m_pCurrentEntry || !m_Native.m_pCurrentEntry->IsKindOfClass(NODE_ENTRY))
    {
        if (m_Native.m_pCurrentEntry)
            m_pDoc->DeleteTreeFromMem(m_Native.m_pCurrentEntry);
        m_Native.m_pCurrentEntry = nullptr;
        m_Native.RefuseFile(L"Fatal internal error, unable to locate lemma element, parsing abandoned");
        return;
    }
    m_Native.m_pCurrentlanguage->AddChildOrdered(m_Native.m_pCurrentEntry);
    CopyRootAttributes(m_Native.m_pCurrentEntry, attrs);
}

void CInterchangeImporter::CopyRootAttributes(tcNode* pNode, const tcXMLAttributes& attrs)
{
    if (!pNode || !pNode->GetElement())
        return;
    for (size_t i = 0; i < attrs.GetLength(); ++i)
    {
        const std::wstring sName = InterchangeText(attrs.GetQName(i));
        const std::wstring sValue = InterchangeText(attrs.GetValue(i));
        tcAttribute* pAttr =
            tCreateAttribute(m_pDoc, pNode->GetElement(), sName.c_str(), ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
        pNode->SetAttributeS(pAttr, sValue.c_str());
        if (sValue.empty())
            m_Native.KeepEmptyAttribute(pNode, sName);
        if (sName == L"xml:space")
        {
            if (sValue == L"preserve")
                m_Native.m_abPreserveSpace.push_back(true);
            else if (sValue == L"default")
                m_Native.m_abPreserveSpace.push_back(false);
        }
    }
}

int CInterchangeImporter::OpenDatasource(const wchar_t* sPath)
{
    m_sDatasource = sPath ? sPath : L"";
    return 1;
}

wxString CInterchangeImporter::GetDatasource() { return wxString(m_sDatasource); }

int CInterchangeImporter::LoadWithNative(bool bNewDocument)
{
    m_Native.SetDoc(m_pDoc);
    m_Native.SetProgressInterface(m_pProgressInterface);
    int nResult = -1;
    if (!bNewDocument || m_Native.StartNewDocument())
        nResult = m_Native.LoadFile(m_sDatasource, *this);
    for (const std::wstring& s : m_Native.GetLoadErrors())
        AddLoadError(wxString(s));
    m_Native.ClearLoadErrors();
    m_Native.SetProgressInterface(nullptr);
    m_Native.SetDoc(nullptr);
    if (nResult >= 0 && bNewDocument)
    {
        tsInterchangeFrame frame = tGetInterchangeFrame(m_pDoc);
        tReadInterchangeDeclarations(m_sDatasource, frame);
        if (!m_Native.m_sEmptyAttributes.empty())
            frame.mapParts[g_sFrameEmptyAttributes] = m_Native.m_sEmptyAttributes;
        if (!m_Native.m_sUnindented.empty())
            frame.mapParts[g_sFrameUnindented] = m_Native.m_sUnindented;
        if (!m_Native.m_sInnerComments.empty())
            frame.mapParts[g_sFrameInnerComments] = m_Native.m_sInnerComments;
        if (!m_sPrefixes.empty())
            frame.mapParts[g_sFrameElementPrefixes] = m_sPrefixes;
        tSetInterchangeFrame(m_pDoc, frame);
    }
    return nResult;
}

int CInterchangeImporter::LoadDictionary(int&, wchar_t*)
{
    tcDebugInfo di("xL");
    return LoadWithNative(true);
}

// A TMX, XLIFF or SRX file is a document of its own: merged, it replaced the
// open document's root with its own.
int CInterchangeImporter::LoadMerge(int&, wchar_t*)
{
    AddLoadError(L"A TMX, XLIFF or SRX file cannot be imported into an open document; nothing was changed. Open it "
                 L"with File, Open instead: it becomes a document of its own.");
    return -1;
}

void CInterchangeImporter::startElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname,
                                        const tcXMLAttributes& attrs)
{
    m_Native.startElement(uri, localname, qname, attrs);
}

void CInterchangeImporter::endElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname)
{
    m_Native.endElement(uri, localname, qname);
}

void CInterchangeImporter::endDocument() { m_Native.endDocument(); }

void CInterchangeImporter::internalEntityDecl(const tXMLCh* name, const tXMLCh* value)
{
    m_Native.internalEntityDecl(name, value);
}

void CInterchangeImporter::startDTD(const tXMLCh* name, const tXMLCh* publicId, const tXMLCh* systemId)
{
    m_Native.startDTD(name, publicId, systemId);
}

void CInterchangeImporter::elementDecl(const tXMLCh* name, const tXMLCh* model) { m_Native.elementDecl(name, model); }

void CInterchangeImporter::attributeDecl(const tXMLCh* eName, const tXMLCh* aName, const tXMLCh* type,
                                         const tXMLCh* mode, const tXMLCh* value)
{
    m_Native.attributeDecl(eName, aName, type, mode, value);
}

void CInterchangeImporter::comment(const tXMLCh* chars, size_t length) { m_Native.comment(chars, length); }

void CInterchangeImporter::processingInstruction(const tXMLCh* target, const tXMLCh* data)
{
    m_Native.processingInstruction(target, data);
}

void CInterchangeImporter::characters(const tXMLCh* chars, size_t length) { m_Native.characters(chars, length); }

void CInterchangeImporter::startCDATA() { m_Native.startCDATA(); }

void CInterchangeImporter::endCDATA() { m_Native.endCDATA(); }

void CInterchangeImporter::warning(const tsXMLParseProblem& problem) { m_Native.warning(problem); }

void CInterchangeImporter::error(const tsXMLParseProblem& problem) { m_Native.error(problem); }

void CInterchangeImporter::fatalError(const tsXMLParseProblem& problem) { m_Native.fatalError(problem); }

bool CInterchangeImporter::AcceptRoot(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname)
{
    const std::u16string_view sURI(uri ? uri : u"");
    bool bNamespace = sURI.empty() || !m_asNamespaces;
    for (const char16_t* const* p = m_asNamespaces; p && *p && !bNamespace; ++p)
        bNamespace = sURI.substr(0, std::char_traits<char16_t>::length(*p)) == *p;
    if (localname && std::u16string_view(localname) == m_sRootName && bNamespace)
    {
        m_sRootURI.assign(sURI);
        return true;
    }
    // Read as the format's frame, another root would give nodes of one
    // level where the document holds another (an element for a section).
    std::wstring sRoot, sNamespace;
    XMLChToString(qname && *qname ? qname : (localname ? localname : u""), sRoot);
    XMLChToString(uri ? uri : u"", sNamespace);
    const std::wstring sRootName(m_sRootName, m_sRootName + std::char_traits<char16_t>::length(m_sRootName));
    m_Native.RefuseFile(tStrFormat(L"This file is not %s: its root element is '%s'%s, not '%s'.", m_sFormatName,
                                   sRoot.c_str(),
                                   sNamespace.empty() ? L"" : (L" in the namespace '" + sNamespace + L"'").c_str(),
                                   sRootName.c_str()));
    return false;
}

const tXMLCh* CInterchangeImporter::ElementName(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname)
{
    if (!localname)
        return qname;
    if (!qname || !*qname || m_sRootURI.empty() || std::u16string_view(uri ? uri : u"") != m_sRootURI)
        return qname && *qname ? qname : localname;
    const std::u16string_view sQName(qname);
    const size_t nColon = sQName.find(u':');
    if (nColon != std::u16string_view::npos && m_setPrefixed.emplace(localname).second)
    {
        std::wstring sLocal, sPrefix;
        XMLChToString(localname, sLocal);
        XMLChToString(std::u16string(sQName.substr(0, nColon)).c_str(), sPrefix);
        m_sPrefixes += sLocal + L" " + sPrefix + L"\n";
    }
    return localname;
}

bool CInterchangeImporter::IsRootName(const tXMLCh* localname, const tXMLCh*, const tXMLCh*)
{
    // Asked of every start tag: most differ at the first letter.
    return localname[0] == m_sRootName[0] && std::u16string_view(localname) == m_sRootName;
}

int CInterchangeImporter::SaveWith(tWriter pWriter, const SExportOptions& options)
{
    if (!m_pDoc || !m_pDoc->GetDictionary())
        return -1;
    if (m_sDatasource.empty())
    {
        vkLogError(L"Save: the document has no file to save to");
        return -1;
    }
    // The writer refuses such a document too; the reason goes with the failure.
    const std::wstring sRefusal = tInterchangeSaveAsRefusal(m_pDoc, GetDatasourceType());
    if (!sRefusal.empty())
    {
        AddSaveError(wxString(sRefusal));
        return -1;
    }
    tsXMLExportOptions xml;
    return pWriter(m_pDoc, *m_pDoc->GetDictionary(), m_sDatasource.c_str(), options, &xml);
}

int CInterchangeImporter::SaveAs(const wchar_t* sName, tcProgress*)
{
    tcDebugInfo di("SaveAs");
    m_sDatasource = sName ? sName : L"";
    std::vector<tcEntry*> aNone;
    return Save(aNone);
}

const wchar_t* const kAllFilesFilter = L"|All files (*.*)|*.*";

std::wstring tInterchangeFileFilter(const _tGUID& type)
{
    static const struct
    {
        const _tGUID* pType;
        const wchar_t* sFilter;
    } aFilters[] = {
        {&g_TMXImporterGUID, L"TMX files (*.tmx)|*.tmx"},
        {&g_XLIFFImporterGUID, L"XLIFF files (*.xlf;*.xliff)|*.xlf;*.xliff"},
        {&g_SRXImporterGUID, L"SRX files (*.srx)|*.srx"},
        {&g_TBXImporterGUID, L"TBX files (*.tbx)|*.tbx"},
        {&g_TBXImporterIATEGUID, L"TBX files (*.tbx)|*.tbx"},
    };
    for (const auto& f : aFilters)
        if (tCmpGUID(*f.pType, type))
            return f.sFilter;
    return std::wstring();
}

bool tSelectImportFile(const wchar_t* sWildcard, std::wstring& sPath)
{
    const std::wstring sChosen = tDlgFileOpen(sWildcard, std::wstring(), std::wstring(), std::wstring(), true);
    if (sChosen.empty())
        return false;
    // The caller's data-source buffer holds 65,536 characters.
    if (sChosen.size() >= 65536)
    {
        vkLogError(L"Import: the chosen path is too long (%d characters)", static_cast<int>(sChosen.size()));
        return false;
    }
    sPath = sChosen;
    return true;
}

namespace
{
const tsInterchangeFormat* WriterFormat(const _tGUID& type)
{
    if (tGUIDsEqual(type, g_TMXImporterGUID))
        return &g_TMXFormat;
    if (tGUIDsEqual(type, g_XLIFFImporterGUID))
        return &g_XLIFFFormat;
    if (tGUIDsEqual(type, g_SRXImporterGUID))
        return &g_SRXFormat;
    return nullptr;
}

// Whether the type's writer writes the document whole: the TMX, XLIFF and
// SRX writers only a document read from such a file, the TBX writer any
// other.
bool WritesWhole(tcDocument* pDoc, const _tGUID& type)
{
    if (tGUIDsEqual(type, g_TBXImporterGUID))
        return !tIsInterchangeDocument(pDoc);
    const tsInterchangeFormat* pFormat = WriterFormat(type);
    return !pFormat || tInterchangeWritesWhole(pDoc, *pFormat);
}
}

std::wstring tInterchangeSaveAsRefusal(tcDocument* pDoc, const _tGUID& type)
{
    if (WritesWhole(pDoc, type))
        return std::wstring();
    const wchar_t* sName = g_pIORegistry ? g_pIORegistry->GetIOName(type) : nullptr;
    std::wstring sTypes;
    for (int i = 0; g_pIORegistry && i < g_pIORegistry->GetNumIO(); ++i)
    {
        const _tGUID other = g_pIORegistry->GetIOType(i);
        const wchar_t* sOther = g_pIORegistry->GetIOName(other);
        if (!(g_pIORegistry->GetIOFlags(other) & IOFLAG_SAVEAS) || !sOther || !WritesWhole(pDoc, other))
            continue;
        sTypes += (sTypes.empty() ? L"" : L", ") + std::wstring(sOther);
    }
    const std::wstring sWhy = tGUIDsEqual(type, g_TBXImporterGUID)
                                  ? L": it was read from a TMX, XLIFF or SRX file, whose segments are no terms"
                                  : L": that format holds only a document read from such a file";
    return L"This document cannot be saved as " + std::wstring(sName ? sName : L"this type") + sWhy +
           L", so nothing was saved. It can be saved as: " +
           (sTypes.empty() ? std::wstring(L"none") : sTypes) + L".";
}
