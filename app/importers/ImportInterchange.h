// The importers of the three translation interchange formats (TMX, XLIFF
// and SRX): each reads its file's root element as the frame of a one-section
// document, hands everything inside to a native element reader it owns, and
// saves the document back in its own format.
#pragma once

#include "importers/ImportXML.h"

#include <set>
#include <string>
#include <vector>

struct SExportOptions;
struct tsXMLExportOptions;
struct tsInterchangeFormat;

extern const _tGUID g_TMXImporterGUID;
extern const _tGUID g_XLIFFImporterGUID;
extern const _tGUID g_SRXImporterGUID;

// CInterchangeImporter is what the three share: the frame built at the
// root element, the native element reader that reads the rest, and saving
// through a core writer.
class CInterchangeImporter : public tcIO, public tiXMLHandler
{
public:
    typedef int (*tWriter)(tcDocument*, tcDictionary&, const wchar_t*, const SExportOptions&, tsXMLExportOptions*);

    // Stores the path (empty for null); 1, never opens the file.
    int OpenDatasource(const wchar_t* sPath) override;
    wxString GetDatasource() override;
    // Makes name the data source (empty for null) and saves there.
    int SaveAs(const wchar_t* sName, tcProgress* pProgress) override;
    // A new document with the native reader's default schema, then as
    // LoadMerge.
    int LoadDictionary(int& nPercent, wchar_t* sMessage) override;
    // A file that could not be read to its end is a failed load (-1 with a
    // load error), so that saving never drops the rest.
    int LoadMerge(int& nPercent, wchar_t* sMessage) override;

    // Everything but the frame goes to the native reader.
    void startElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname,
                      const tcXMLAttributes& attrs) override;
    void endElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname) override;
    void endDocument() override;
    void internalEntityDecl(const tXMLCh* name, const tXMLCh* value) override;
    void startDTD(const tXMLCh* name, const tXMLCh* publicId, const tXMLCh* systemId) override;
    void elementDecl(const tXMLCh* name, const tXMLCh* model) override;
    void attributeDecl(const tXMLCh* eName, const tXMLCh* aName, const tXMLCh* type, const tXMLCh* mode,
                       const tXMLCh* value) override;
    void comment(const tXMLCh* chars, size_t length) override;
    void processingInstruction(const tXMLCh* target, const tXMLCh* data) override;
    void characters(const tXMLCh* chars, size_t length) override;
    void startCDATA() override;
    void endCDATA() override;
    void warning(const tsXMLParseProblem& problem) override;
    void error(const tsXMLParseProblem& problem) override;
    void fatalError(const tsXMLParseProblem& problem) override;
    // The format's root element is allowed once, at the root.
    bool IsRootName(const tXMLCh* localname, const tXMLCh* qname, const tXMLCh* rootname) override;

protected:
    // The local name of the format's root element, and the name the format
    // is called by in the refusal of another root.
    const char16_t* m_sRootName = u"";
    const wchar_t* m_sFormatName = L"";
    // The namespaces the root may be in (each a start of its URI; none is
    // always allowed), null-terminated.
    const char16_t* const* m_asNamespaces = nullptr;
    // At the first element: whether it is the format's root (local name
    // and namespace); any other root refuses the file as not of the format.
    bool AcceptRoot(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname);
    // The name an element of the file is read by: the local name of an
    // element in the root's namespace (its prefix kept for writing back),
    // the qualified name of any other, so that an extension element keeps
    // its prefix.
    const tXMLCh* ElementName(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname);
    std::u16string m_sRootURI;
    // "local-name prefix" lines of the format's elements written prefixed.
    std::wstring m_sPrefixes;
    std::set<std::u16string> m_setPrefixed;
    // Reads what lies inside the frame into the same document.
    CXMLImporter m_Native;
    std::wstring m_sDatasource;
    // The native reader's load of the data source, on this document, with
    // this importer's progress interface; its load errors become this
    // importer's.
    int LoadWithNative(bool bNewDocument);
    // Renames the structural element types 1, 2 and (when given) 4, and
    // makes root and one unnamed section. bEntry also makes the entry
    // from the root element's attributes.
    void StartFrame(const wchar_t* sRoot, const wchar_t* sSection, const wchar_t* sEntry, const wchar_t* sType,
                    const tcXMLAttributes& attrs);
    // Stores an attribute of the root element on pNode (the entry or the
    // section) and opens a preserved-space scope for xml:space.
    void CopyRootAttributes(tcNode* pNode, const tcXMLAttributes& attrs);
    // Writes the whole document to the data source. The writer writes beside
    // the target and renames over it only after every write succeeded, so a
    // failed save leaves the old file as it was.
    int SaveWith(tWriter pWriter, const SExportOptions& options);
};

// CTMXImporter opens a TMX file as a document of type "TMX": the tmx
// element is the one entry of the one section.
class CTMXImporter : public CInterchangeImporter
{
public:
    CTMXImporter();
    ~CTMXImporter() override;
    int Save(std::vector<tcEntry*>& aChanged) override;
    void startElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname,
                      const tcXMLAttributes& attrs) override;
    void endElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname) override;
};

// CXLIFFImporter opens an XLIFF file as a document of type "XLIFF": the
// xliff element is the one section, each file element in it an entry.
class CXLIFFImporter : public CInterchangeImporter
{
public:
    CXLIFFImporter();
    ~CXLIFFImporter() override;
    int Save(std::vector<tcEntry*>& aChanged) override;
    void startElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname,
                      const tcXMLAttributes& attrs) override;
    void endElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname) override;
};

// CSRXImporter opens an SRX rule file: the srx element is the one entry of
// the one section; the rules are read by CWQSRXDoc.
class CSRXImporter : public CInterchangeImporter
{
public:
    CSRXImporter();
    int Save(std::vector<tcEntry*>& aChanged) override;
    void startElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname,
                      const tcXMLAttributes& attrs) override;
    void endElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname) override;
};

tcIO* AllocateIO_TMXImporter();
tcIO* AllocateIO_XLIFFImporter();
tcIO* AllocateIO_SRXImporter();
bool SelectDataSource_TMXImporter(std::wstring& sPath);
bool SelectDataSource_XLIFFImporter(std::wstring& sPath);
bool SelectDataSource_SRXImporter(std::wstring& sPath);
void Init_TMXImporter();
void Done_TMXImporter();
void Init_XLIFFImporter();
void Done_XLIFFImporter();
void Init_SRXImporter();
void Done_SRXImporter();

// The file-type filter ("TMX files (*.tmx)|*.tmx") of an interchange
// format that saves back (TMX, XLIFF, SRX, TBX); empty for any other IO
// type. The importers' choosers add kAllFilesFilter.
std::wstring tInterchangeFileFilter(const _tGUID& type);
extern const wchar_t* const kAllFilesFilter;

// The file chooser of the importers: the chosen path, or false when none
// was chosen or it does not fit a data-source buffer.
bool tSelectImportFile(const wchar_t* sWildcard, std::wstring& sPath);

// Why the document cannot be saved as the type, with the types it can be
// saved as; empty when it can. The TMX, XLIFF and SRX writers write back
// only a document read from such a file, and the TBX writer anything but
// such a document; every other type is left to its own writer.
std::wstring tInterchangeSaveAsRefusal(tcDocument* pDoc, const _tGUID& type);
