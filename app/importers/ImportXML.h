// The native element reader: an IO object that reads a file through the
// shared XML reader (ImportXMLReader.h) and builds schema and entries as the
// events come. By itself it reads the program's own document XML; the
// generic XML importer derives from it, and the TMX, XLIFF, SRX and TBX
// importers own one for what lies inside their frame (or, for TBX, for the
// file's declarations). Its parts live by concept: the
// elements and text of entries (ImportXML.cpp), the schema declarations
// (ImportXMLSchema.cpp), the references (ImportXMLReferences.cpp) and the
// generic import (ImportXMLGeneric.cpp).
#pragma once

#include "importers/ImportXMLReader.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "model/vkAttribute.h"
#include "model/vkElement.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class tcAttrList;
class tcDTD;
class tcDictionary;
class tcInterface;
class tcLabelSet;
class tcLanguage;
class tcOrder;
class tcProperties;
class tcRefLabelSet;
class tcReferences;
class tcStyleAttribute;
class tcStyles;
class tcXMLNameCache;
struct tsInterchangeFormat;

// The registry GUIDs of the two XML importer types.
extern const _tGUID g_XMLImporterGUID;
extern const _tGUID g_GenericXMLGUID;

// SXMLImportOptions are the importer settings under "/Importers/XML".
struct SXMLImportOptions
{
    // The "between" text of styles made for new element types.
    std::wstring m_sStyleBetween = L",";
    // Off: sections made by the import keep the file's entry order.
    bool m_bAutoSort = true;
    // An element met out of the declared order makes its parent accept
    // text instead of adding a second child relation.
    bool m_bPreferPCDATAToSecondChild = false;
    // Schema inference reports each change as a visible warning.
    bool m_bVisibleLogging = false;
    // Read and kept; no importer acts on the three.
    bool m_bRemoveLeadingWhitespace = false;
    bool m_bCombineEntryLines = false;
    bool m_bStripEntryTags = false;
};

// The settings path of the options and the options dialog.
extern const wchar_t* const XMLIMPORT_SETTINGS_PATH;

// One element open on the importer's stack: the node made for it and the
// element's name in the file (kept by the generic reader only; the native
// reader knows its open elements by their nodes).
struct SElementStackItem
{
    tcNode* pNode = nullptr;
    std::wstring sElementName;
    // Interchange text: the element holds mixed content, as a
    // mixed-content element of the format or inside one (bInline), or as
    // an element that holds text (bMixed).
    bool bInline = false;
    bool bMixed = false;
};

// An attribute declared with a list name, bound when the lists are known.
struct SPendingAttributeList
{
    tcAttribute* pAttribute = nullptr;
    std::wstring sListName;
};

// A special role of an element/attribute pair for one section, read from
// the schema section before the sections exist.
struct SPendingSpecialType
{
    int nSection = -1;
    int nType = -1;
    std::wstring sElement;
    std::wstring sAttribute;
};

// One target of a pending cross-reference: by text (nID -1, lemma sign,
// homonym number, sense list, section to look in) or by the file's node ID
// of a sense.
struct SPendingRefTarget
{
    int nID = -1;
    std::wstring sTarget;
    std::wstring sSenses;
    int nHomonym = -1;
    tcLanguage* pLanguage = nullptr;
};

// One reference group of a container: a type label (nID -1) or the file ID
// of a target entry with a type ID as text.
struct SPendingRefItem
{
    int nID = -1;
    std::wstring sType;
    std::vector<SPendingRefTarget> aTargets;
};

// The references of one container, resolved at the end of the document.
struct SPendingReferences
{
    tcReferences* pReferences = nullptr;
    std::vector<SPendingRefItem> lemmalist;
};

// The node IDs written in the file, each with the ID the imported node
// received and the node itself. Records are appended as the nodes are made
// and sorted once, when the first is looked up; of two records of one file
// ID the later counts. A record is 16 bytes with no allocation of its own:
// a load records a million of them.
class tcNodeIDMap
{
public:
    struct tsRecord
    {
        int32_t nFileID;
        uint32_t nID;
        tcNode* pNode;
    };
    void Reserve(size_t n) { m_a.reserve(n); }
    void Set(int32_t nFileID, uint32_t nID, tcNode* pNode)
    {
        m_a.push_back(tsRecord{nFileID, nID, pNode});
        m_bSorted = false;
    }
    // The later record of the file ID; null when there is none.
    const tsRecord* Find(int32_t nFileID);
    // At the end of a load: the IDs stay known, their nodes are forgotten,
    // so that a later load on the object finds no node of this one.
    void ForgetNodes();
    size_t size() const { return m_a.size(); }
    bool empty() const { return m_a.empty(); }

private:
    std::vector<tsRecord> m_a;
    bool m_bSorted = true;
};

// CXMLImporter reads the native document XML (or any XML with its first
// element as the dictionary) into the attached document: a new document
// through LoadDictionary, a merge into the open one through LoadMerge. One
// object serves one load; loads run on the GUI thread under the caller's
// document lock.
class CXMLImporter : public tcIO, public tiXMLHandler
{
public:
    CXMLImporter();
    ~CXMLImporter() override;

    // Stores the path (empty for null); 1, never opens the file.
    int OpenDatasource(const wchar_t* sPath) override;
    wxString GetDatasource() override;
    // Parses the file into the attached document; 0 when a root node
    // exists afterwards and the file was read to its end, -1 otherwise: a
    // damaged file is not opened. A user's cancel keeps what was read (not
    // in the interchange formats); it and any exception out of the parse
    // are caught here.
    int LoadMerge(int& nPercent, wchar_t* sMessage) override;
    // A new document: the default dictionary schema, then LoadMerge.
    int LoadDictionary(int& nPercent, wchar_t* sMessage) override;
    // Gives the attached document (which has no root node yet) the default
    // dictionary schema for a new document; false without such a document.
    bool StartNewDocument();
    // Parses the file at sPath into the attached document, the parser's
    // events going to handler: this importer, or an importer that reads the
    // frame of its format itself and hands everything else on. As LoadMerge.
    int LoadFile(const std::wstring& sPath, tiXMLHandler& handler);

    // Interchange text (TMX, XLIFF): text is kept exactly as the file has
    // it, whitespace-only text between the elements of element-only content
    // (the file's indentation) is no node, and the format's table names its
    // mixed-content elements.
    void KeepInterchangeText(const tsInterchangeFormat& format);
    // The load stopped before the end of the file (a fatal parse error or
    // an abandoned parse).
    bool LoadIncomplete() const { return m_bLoadIncomplete; }
    bool KeepsInterchangeText() const { return m_bInterchangeText; }
    // Interchange files: the attributes read with an empty value (which the
    // model keeps no apart from absent ones), one "node-ID name" a line.
    void KeepEmptyAttribute(const tcNode* pNode, const std::wstring& sName);
    // Stops the load with the load error: the file is not opened.
    void RefuseFile(const std::wstring& sError) { AbandonParsing(sError); }
    std::wstring m_sEmptyAttributes;
    // The IDs of foreign elements whose element content had no whitespace
    // between its elements, separated by blanks.
    std::wstring m_sUnindented;
    // The comments and instructions inside the root, as the frame keeps
    // them.
    std::wstring m_sInnerComments;
    // Interchange files: elements other than the entry element directly
    // inside a section are entries of their own element types, kept in
    // place, instead of stopping the load.
    bool m_bOtherEntryTypes = false;
    // Stores the text joined so far under its parent.
    void FlushText();

    // The parser's callbacks.
    void startElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname,
                              const tcXMLAttributes& attrs) override;
    void endElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname) override;
    void endDocument() override;
    // The file's root, the native wrapper and, once read, the dictionary
    // element are each allowed once.
    bool IsRootName(const tXMLCh* localname, const tXMLCh* qname, const tXMLCh* rootname) override;
    void internalEntityDecl(const tXMLCh* name, const tXMLCh* value) override;
    void startDTD(const tXMLCh* name, const tXMLCh* publicId, const tXMLCh* systemId) override;
    void elementDecl(const tXMLCh* name, const tXMLCh* model) override;
    void attributeDecl(const tXMLCh* eName, const tXMLCh* aName, const tXMLCh* type, const tXMLCh* mode,
                               const tXMLCh* value) override;
    void comment(const tXMLCh* chars, size_t length) override;
    // Interchange files: kept in its place inside the root, as a comment is.
    void processingInstruction(const tXMLCh* target, const tXMLCh* data) override;
    void characters(const tXMLCh* chars, size_t length) override;
    void startCDATA() override;
    void endCDATA() override;
    void startEntity(const tXMLCh* name) override;
    void endEntity(const tXMLCh* name) override;
    void warning(const tsXMLParseProblem& problem) override;
    void error(const tsXMLParseProblem& problem) override;
    void fatalError(const tsXMLParseProblem& problem) override;

    // The element type of the name, made when missing, and (with a parent)
    // the child relation; pInstanceParent is the node an instance was met
    // under, null for a declaration. Null only when nothing can be made.
    // pKnownType: the type found for the name before, when it is known to
    // stand.
    tcElement* EnsureElementType(tcDocument* pDoc, const std::wstring& sName, tcElement* pParent,
                                 tcNode* pInstanceParent, teChildRelationConstraint eConstraint,
                                 tcElement* pKnownType = nullptr);
    // Stores a value read from the file by the type of the node's attribute
    // of that name; nothing when there is none.
    void SetAttributeFromText(tcNode* pNode, const std::wstring& sAttribute, const std::wstring& sText);
    // As above with the attribute definition found already (of the node's
    // type); sAttribute only names it in load errors.
    void SetAttributeValue(tcNode* pNode, tcAttribute* pAttr, const std::wstring& sAttribute,
                           const std::wstring& sText);
    // Children of an element type from a DTD content model.
    void ReadContentModel(tcElement* pElement, const std::wstring& sModel);
    // Applies the pending special roles of the section's node ID.
    void ApplyPendingSpecialTypes(tcLanguage* pSection);
    // As above with the section's ID in the file, when it differs from the
    // node's (a merged section that was renumbered).
    void ApplyPendingSpecialTypes(tcLanguage* pSection, unsigned nFileID);
    void ResolveCrossReferences();
    void ResolveReferenceGroup(SPendingReferences& refs, SPendingRefItem& item);
    void ResolveReferenceByID(SPendingReferences& refs, SPendingRefItem& item);

    // "UpdateProgress" on the progress interface; true without one, false
    // when the user asked to stop.
    static bool CallUpdateProgress(tcInterface* pProgress, const std::wstring& sText);

    // Reads m_Options from the property set under the path.
    void ReadXMLImportOptions(tcProperties* pOptions, const std::wstring& sPath);

    // Ends the parse from inside a callback with the parser's exception.
    [[noreturn]] static void ThrowSAXException(const std::wstring& sMessage);

    // The folders a DTD or schema named by a document is looked for in, in
    // order.
    static std::vector<std::wstring> GetSchemaFolders();

    CXMLImporter(const CXMLImporter&) = delete;
    CXMLImporter& operator=(const CXMLImporter&) = delete;

public:
    int64_t m_nEntriesLoaded = 0;
    int64_t m_nElementsLoaded = 0;
    int32_t m_nElementsSinceProgress = 0;
    std::wstring m_sDatasource;
    // 0 before the dictionary element, 1 inside it, 2 in a section, 3 in an
    // entry, 4 in an element of an entry.
    int32_t m_nState = 0;
    bool m_bStopParsing = false;
    bool m_bUseIDAttribute = true;
    bool m_bInCDATA = false;
    // The CDATA node of the document XML section being read, and of the
    // one before it: the writer splits a section at each "]]>", and the
    // parser may hand one section over in several pieces.
    tcNode* m_pOpenCDATA = nullptr;
    tcNode* m_pLastCDATA = nullptr;
    bool m_bImportCDATA = false;
    std::wstring m_sIDAttributeName = L"id";
    // Element types whose node IDs the file's DTD declares under the
    // prefixed name: there a plain "id" is the type's own attribute.
    std::set<std::wstring> m_setPrefixedIDTypes;
    // The attributes the file's own schema declares, by element name: a
    // new document's types keep only those (the fresh document's default
    // schema has more), once the schema has been read.
    std::map<std::wstring, std::set<std::wstring>> m_aDeclaredAttributes;
    // The element types the file's DTD declares.
    std::set<std::wstring> m_asDeclaredElements;
    std::vector<std::wstring> m_asElementOrder;
    std::map<std::wstring, std::vector<std::wstring>> m_aAttributeOrder;
    bool m_bSchemaTrimmed = false;
    // Values as the writer wrote them, with references to the document's
    // entities, for the next start tag (its attribute values arrive with
    // the entities expanded).
    std::map<std::wstring, std::wstring> m_aWrittenValues;
    void KeepOnlyDeclaredAttributes();
    void ReadWrittenValues(const std::wstring& sPairs);
    bool IsOwnIDAttribute(const tcElement* pType, const wchar_t* sIDAttr) const;
    std::unique_ptr<std::wstring> m_psDictionaryElement;
    std::unique_ptr<std::wstring> m_psLanguageElement;
    std::unique_ptr<std::wstring> m_psEntryElement;
    std::wstring m_sReferencesElement = L"References";
    tcDictionary* m_pDictionary = nullptr;
    tcLanguage* m_pCurrentlanguage = nullptr;
    tcNode* m_pCurrentEntry = nullptr;
    std::deque<bool> m_abPreserveSpace;
    bool m_bIgnoreElementDecls = false;
    bool m_bIgnoreAttributeDecls = false;
    SXMLImportOptions m_Options;
    std::unique_ptr<std::wstring> m_psPendingListName;
    tcAttrList* m_pCurrentList = nullptr;
    tcLabelSet* m_pCurrentLabelSet = nullptr;
    tcStyles* m_pCurrentStyleSet = nullptr;
    tcRefLabelSet* m_pCurrentRefLabelSet = nullptr;
    tcOrder* m_pCurrentOrder = nullptr;
    tcElement* m_pOrderElement = nullptr;
    tcStyleAttribute* m_pCurrentAttributeStyle = nullptr;
    std::unique_ptr<unsigned> m_pnPendingDataType;
    std::unique_ptr<unsigned> m_pnPendingDefaultType;
    std::deque<SElementStackItem> m_Stack;
    std::vector<SPendingReferences> m_aReflist;
    std::vector<std::unique_ptr<SPendingAttributeList>> m_aPendingAttributeLists;
    std::vector<SPendingSpecialType> m_aPendingSpecialTypes;
    tcNodeIDMap m_mapNodeIDs;
    bool m_bInSpecialTypes = false;
    bool m_bZeroWidthSpaces = false;
    // The file says its document had none of the predefined names as
    // entities (the reader adds them otherwise).
    bool m_bNoPredefinedEntities = false;
    // Inside the replacement of one of the document's entities met in an
    // entry's text (its reference is stored instead), and how deep.
    unsigned m_nKeptEntityDepth = 0;
    // The pending text before this offset is made a value already.
    size_t m_nPendingValueUpTo = 0;
    bool m_bNewDocument = false;
    bool m_bInReferences = false;
    bool m_bNativeFormat = false;
    bool m_bInDTDSection = false;
    bool m_bInStyleSet = false;
    // A full load replaces the fresh document's default set with the
    // file's first one.
    bool m_bStyleSetReadFromFile = false;
    bool m_bDocumentEnded = false;
    bool m_bListValuesByText = false;
    bool m_bSkipFormatAttributes = true;
    bool m_bInitFailed = false;
    std::wstring m_sInitError;
    std::unique_ptr<bool> m_pbPendingRightToLeft;

protected:
    // Style-set records of a full load (the records inside "styleset").
    virtual void StartStyleSet(const tcXMLAttributes& attrs);
    virtual void StartStyleSetRecord(const std::wstring& sName, const tcXMLAttributes& attrs);
    // The records of the schema section.
    void StartSchemaRecord(const std::wstring& sName, const tcXMLAttributes& attrs);
    void StartReferenceRecord(const std::wstring& sName, const tcXMLAttributes& attrs);
    void ClearPendingMetadata();
    // The node that text and new elements go under.
    tcNode* CurrentParent() const;
    // Parent node's text: appended to a last text child or as a new one.
    void AddText(tcNode* pParent, const std::wstring& sText);
    void AddCDATA(tcNode* pParent, const std::wstring& sText);
    void AbandonParsing(const std::wstring& sError);
    // Whether the element pushed a space scope (per open element).
    void OpenSpaceScope(const std::wstring& sValue);
    bool IsSpaceMark(const std::wstring& sElement) const;
    void ReadModelFields(tcElement* pElement, const std::vector<std::wstring>& aFields, bool bPCDATA);
    void ReplaceEntryElementDefinition(tcElement* pOld);
    // Whether nodes of the type are of a document level: root, section or
    // entry.
    static bool IsLevelType(const tcElement* pElement);
    void ProgressStep();
    // Keeps the document's node-ID allocator above every ID the file gave
    // a kept node.
    void KeepIDAbove(unsigned nID);
    // A node of a new document keeps the ID its file gives it when no node
    // of this load holds it yet; otherwise, and without one, its own.
    void TakeFileID(tcNode* pNode, const std::wstring* psFileID);
    // Whether nodes take their IDs from the file: a new document read
    // from the program's own XML.
    bool IDsFromFile() const;
    void ClearAllocationStamps(tcNode* pNode);
    // At the end of the file: a node whose fresh ID a later node of the file
    // took gets another.
    void RenumberFreshIDs();
    void DropUndeclaredReferencesType();
    std::unordered_set<unsigned> m_aTakenIDs;
    std::vector<tcNode*> m_apFreshIDs;
    // The shared reader; each parse makes its own parser.
    tcXMLReader m_Reader;
    // A limit of the parser frame (depth, expanded text, parser memory)
    // ended the parse: the load error, and the load fails.
    void LimitExceeded(const std::wstring& sMessage);
    bool m_bParseLimitExceeded = false;

    bool m_bInterchangeText = false;
    const tsInterchangeFormat* m_pInterchangeFormat = nullptr;
    // Where the last kept comment or instruction stands (parent, index).
    const tcNode* m_pKeptMarkupParent = nullptr;
    unsigned m_nKeptMarkupIndex = 0;
    bool m_bLoadIncomplete = false;
    // Whether an element name is a mixed-content element of the format.
    bool IsMixedElementName(const std::wstring& sName) const;
    // Whitespace-only text met in an element not yet known to hold mixed
    // content: its place (the parent's child count then) and its text in
    // m_sBlankText. It becomes a text node when text follows in the same
    // element, or when the element holds nothing else.
    struct tsPendingBlank
    {
        tcNode* pParent;
        size_t nIndex;
        size_t nOffset;
        size_t nLength;
    };
    std::vector<tsPendingBlank> m_aPendingBlanks;
    std::u16string m_sBlankText;
    bool m_bEntryMixed = false;
    bool m_bEntryInline = false;
    bool CurrentMixed() const;
    // The current parent holds mixed content from here on: its pending
    // whitespace becomes text nodes in place.
    void MarkCurrentMixed();
    // The end of an element under interchange text: its whitespace is kept
    // when it held nothing else, and dropped otherwise.
    void CloseBlanks(tcNode* pParent);
    void InsertBlanks(tcNode* pParent);
    // The element type of an entry whose element is not the entry element.
    tcElement* EnsureOtherEntryType(const std::wstring& sName);
    // The name of that element type for an element name.
    std::wstring OtherEntryTypeName(const std::wstring& sName) const;
    // The file's name of the open entry's element.
    std::wstring m_sEntryName;

    // Per open element, whether it pushed onto m_abPreserveSpace.
    std::vector<bool> m_abScopePushed;
    // File ID of each section met on a merge that had to be renumbered.
    std::map<tcLanguage*, unsigned> m_mapRenumberedSections;
    bool m_bUnhandledSenseWarning = false;
    tcNode* m_pPendingTextParent = nullptr;
    std::wstring m_sPendingText;
    // Opens an element of the native reader on m_Stack; closes the last.
    void PushElement(tcNode* pNode, bool bInline = false);
    void PopElement();
    // The name of the start tag being read when the name cache is full.
    std::wstring m_sTagName;
    // The wide text of an element or attribute name of the file, converted
    // once per distinct name; sScratch holds it when the cache is full.
    // With pbMixed, also whether the name is a mixed-content element of the
    // format, asked once per distinct name.
    const std::wstring& KnownName(const tXMLCh* p, std::wstring& sScratch, bool* pbMixed = nullptr);
    // The attribute of a start tag that carries its node's ID in the file:
    // the prefixed name where the tag has it, else m_sIDAttributeName.
    const wchar_t* NodeIDAttributeName(const tcXMLAttributes& attrs) const;
    std::unique_ptr<tcXMLNameCache> m_pNames;
    // The element type each name of the cache had when last met in an
    // entry's elements (by the name's address, which stays). Inside entries
    // types are only added, never renamed or removed, so a type found there
    // stands until the epoch moves: at each load, and at every tag read
    // outside an entry's elements.
    struct tsTypeMemo
    {
        const std::wstring* psName = nullptr;
        const tcDTD* pDTD = nullptr;
        tcElement* pType = nullptr;
        unsigned nEpoch = 0;
    };
    static constexpr size_t kTypeMemo = 16;
    tsTypeMemo m_aTypeMemo[kTypeMemo];
    unsigned m_nTypeEpoch = 1;
    // The attribute texts of the start tag inside an entry being read, kept
    // from tag to tag so that their room is reused (start tags are never
    // read within one another).
    std::vector<std::wstring> m_aAttrNames;
    std::vector<std::wstring> m_aAttrValues;
    // How far the instance order of each parent node was matched against
    // its type's relations: children looked at, relation reached, matched.
    struct tsInstanceMatch
    {
        size_t nChildren = 0;
        unsigned nRelation = 0;
        bool bMatched = true;
    };
    std::unordered_map<const tcNode*, tsInstanceMatch> m_mapInstanceMatch;
};

// CGenericXMLImporterTest reads any well-formed XML into a new document
// whose schema follows the file: elements become element types, attributes
// become text attributes, nesting becomes child relations.
class CGenericXMLImporterTest : public CXMLImporter
{
public:
    CGenericXMLImporterTest() = default;
    int LoadDictionary(int& nPercent, wchar_t* sMessage) override;
    void startElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname,
                      const tcXMLAttributes& attrs) override;
    void endElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname) override;
    void endDocument() override;
    // Any XML: an element may carry the root's name.
    bool IsRootName(const tXMLCh*, const tXMLCh*, const tXMLCh*) override { return false; }
    void elementDecl(const tXMLCh* name, const tXMLCh* model) override;
    void characters(const tXMLCh* chars, size_t length) override;
};

// The character-data rules of the importers: tabs and line feeds removed
// (unless bPreserve), zero-width spaces stripped, special characters
// escaped.
std::wstring tXMLImportText(const std::wstring& sText, bool bPreserve, bool bZeroWidthSpaces, bool bEscape);

// The load error of a file that could not be read to its end, which no
// importer opens: saving what was read would lose the rest.
extern const wchar_t* const g_sUnreadRestLoadError;

// Appends a load error to an IO object.
void tAddLoadError(tcIO* pIO, const std::wstring& sText);

// Registration of the two importer types.
void Init_XMLImporter();
void Done_XMLImporter();
void Init_GenericXMLImporter();
void Done_GenericXMLImporter();
tcIO* AllocateIO_XMLImporter();
tcIO* AllocateIO_XMLImporterGeneric();
bool SelectDataSource_XMLImporter(std::wstring& sPath);
bool SelectDataSource_XMLImporterGeneric(std::wstring& sPath);
// Shows the options dialog over the option set (with a user only).
void tShowXMLImportOptions(const char* sTraceScope);

// tcWritingIO marks, for its scope, that the IOs made are to write a
// document (Save As, a copy): their import options are not asked.
class tcWritingIO
{
public:
    tcWritingIO();
    ~tcWritingIO();
    tcWritingIO(const tcWritingIO&) = delete;
    tcWritingIO& operator=(const tcWritingIO&) = delete;
    // Whether one lives.
    static bool Active();
};
