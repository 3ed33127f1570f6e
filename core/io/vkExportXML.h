// The document XML writer: a whole document as the system's own XML format
// (internal DTD, the schema facts the DTD cannot hold, the style sets, the
// node tree), optionally with an XSLT stylesheet beside it. The TBX, TMX,
// XLIFF and SRX writers derive from it.
//
// The file goes through one buffered writer into a temporary file that
// replaces the target only when every write and the close succeeded.
#pragma once

#include "io/vkExportOptions.h"
#include "model/vkSpecialType.h"
#include "foundation/vkXML.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class tcAttribute;
class tcDictionary;
class tcDocument;
class tcElement;
class tcEntry;
class tcNode;
class tcReferences;
class tcStyle;
class tcStyles;
class tcXMLOutput;
class wxString;

// tsXMLExportOptions are the five switches of the XML export, one byte each.
struct tsXMLExportOptions
{
    // References as reftypegroup/reference elements naming headwords.
    bool bCrossReferencesAsText = false;
    // List values as item texts or labels instead of item IDs.
    bool bListAttributesAsText = false;
    // A stylesheet beside the file, linked from its header.
    bool bXSLStylesheet = false;
    // Element text wrapped in U+200B on both sides.
    bool bUseHiddenCharactersForPCDATA = false;
    // Text and list attributes written even when empty.
    bool bExportEmptyAttributes = false;
};

// tsXMLSectionOptions are the per-section choices of label sets: the
// reference label set of group names and, per list ID, the label set of
// list texts.
struct tsXMLSectionOptions
{
    int nRefLabelSet = 0;
    tcLSMap mapLabelSets;
};

// tcExportXML writes one document per WriteXML call. It owns nothing it
// points at except its output files.
class tcExportXML
{
public:
    tcExportXML();
    virtual ~tcExportXML();

    // For writers handed an open output: stream, depth 0, section, options,
    // document and the sense prefix of the document's "Format" properties.
    virtual void Init(tcDocument* pDoc, tcXMLOutput* pOut, const SExportOptions& options,
                      tsXMLExportOptions* pXMLOptions, int nSection);
    // One node and its subtree; bPreserve inside an element whose
    // whitespace is preserved.
    virtual void WriteNode(tcNode* pNode, bool bPreserve);
    // One attribute: written into the start tag, or (attribute ID 0) taken
    // as the element's text.
    virtual void WriteAttribute(tcNode* pNode, tcAttribute* pAttr);
    // Line helpers. sAttributes is UTF-8 placed after the name and a blank.
    virtual void ElementClosed(const wchar_t* sName, const char* sAttributes, bool bIndent);
    virtual void ElementBegin(const wchar_t* sName, const char* sAttributes, bool bIndent);
    virtual void ElementEnd(const wchar_t* sName, bool bIndent);
    // 0, or -1 when the stylesheet cannot be written.
    virtual int WriteXMLHeader(const wchar_t* sPath);
    virtual void WriteXMLDTD();
    virtual void WriteXMLStyles();
    virtual void WriteXMLDoc();
    virtual void WriteRefLemmaString(tcReferences* pRefs, unsigned nEntryID);
    // One reference in its text form, with the senses of that record.
    void WriteRefRecordString(tcReferences* pRefs, int nRecord);
    virtual void WriteXMLReferencesNode(tcReferences* pRefs);
    virtual void WriteXMLReferencesOfType(tcReferences* pRefs, unsigned nTypeID);
    virtual void WriteIndent();
    virtual void WriteAttr_List(tcNode* pNode, tcAttribute* pAttr, bool bForce);
    virtual void WriteAttr_ListN(tcNode* pNode, tcAttribute* pAttr, bool bForce);
    // The stylesheet (vkExportXSLT.cpp).
    virtual void WriteXSLTDoc(tcXMLOutput* pOut);
    virtual void WriteXSLTDTD(tcXMLOutput* pOut);
    virtual void WriteXSLTStyleA(tcXMLOutput* pOut, tcStyle* pStyle);
    virtual void WriteXSLTStyleB(tcXMLOutput* pOut, tcStyle* pStyle);

    // 0 on success; -1 when the document is missing, the file cannot be
    // written or any write failed (the reason is logged, an existing file
    // at sPath stays as it was).
    int WriteXML(tcDocument* pDoc, const wchar_t* sPath, const SExportOptions& options,
                 tsXMLExportOptions* pXMLOptions);
    // Inline codes of a style text as HTML tags, the text itself escaped.
    wxString ConvertVkStylesToXSLTStyles(wxString sText);

    // The label-set choices of one section (by its index); a section without
    // a record uses the defaults.
    void SetSectionOptions(unsigned nSection, const tsXMLSectionOptions& options);
    const tsXMLSectionOptions& GetSectionOptions(unsigned nSection);

    // Where the stylesheet of an XML file goes: beside it, its stem and
    // ".xsl" (the name and ".xsl" when that would be the file itself).
    static std::wstring GetStylesheetPath(const std::wstring& sPath);

    // What the last failed WriteXML logged; empty after a success.
    const std::wstring& GetLastError() const { return m_sLastError; }

    tcExportXML(const tcExportXML&) = delete;
    tcExportXML& operator=(const tcExportXML&) = delete;

protected:
    // A new unopened output; tests hand out outputs that fail.
    virtual tcXMLOutput* NewOutput();
    // Whether the file declares the document's entities; without, only
    // the predefined and numeric references survive escaping.
    virtual bool HasInternalDTD() const { return true; }
    // Interchange files leave out attributes whose value is empty.
    virtual bool OmitEmptyAttributeValues() const { return false; }
    // Whether the element's content is written as it stands, without line
    // breaks or indentation added: mixed content, where any added blank
    // would become part of the text.
    virtual bool WritesContentAsIs(tcNode* /*pNode*/, const tcElement* /*pElement*/) const { return false; }
    // Whether carriage returns in text, and line breaks and tabs in
    // attribute values, are written as character references so that a
    // reader gets them back (a reader turns them into blanks otherwise).
    virtual bool KeepsLineBreaks() const { return true; }
    // Whether the document holds its text as a parser delivered it (the
    // interchange formats): then every "&", "<" and ">" (and '"' in a value)
    // is escaped, once, and no reference or markup in the text survives.
    virtual bool StoresParsedText() const { return false; }
    // Whether the node is a unit that warnings name in place of its entry.
    virtual bool IsUnitOfMessages(const tcNode*) const { return false; }
    // The entry that warnings name from the node on, when writing the node
    // starts one (the node itself where it is an entry); null otherwise.
    virtual const tcNode* EntryOfMessages(const tcNode* pNode) const;
    // Whether tabs and line breaks of text go out as character references
    // too, and an element holding such text is marked xml:space="preserve"
    // (without an indentation inside), so that the program's own reader
    // keeps them where it drops the line breaks and tabs of indentation.
    virtual bool MarksKeptBlanks() const { return true; }
    // Whether nodes of the type may carry that mark: it holds text and has
    // no space attribute of its own.
    bool MarksBlanksOf(tcElement* pElement) const;
    // Markup the document keeps beside a node's children (the comments of
    // an interchange file), written before child nIndex, or after the last
    // for nIndex equal to their count; whether a node has any.
    virtual void WriteKeptMarkup(tcNode* /*pParent*/, size_t /*nIndex*/, bool /*bInner*/) {}
    virtual bool HasKeptMarkup(const tcNode* /*pParent*/) const { return false; }
    // The name an element type is written under.
    virtual std::wstring FileElementName(const tcElement* pElement) const;

    // Names as written: made valid XML names, cached per definition.
    const std::string& ElementName8(const tcElement* pElement);
    const std::string& AttributeName8(const tcAttribute* pAttr);
    // Escaped for an attribute value, for text content, or (bMarkup) as
    // character data that may keep balanced inline markup.
    void WriteEscapedAttr(const wchar_t* s);
    void WriteEscapedText(const wchar_t* s, bool bMarkup);
    // The escapers leave out the characters XML cannot hold (U+0001,
    // U+FFFE): said once per entry, with its headword.
    void NoteLeftOutCharacters(const wchar_t* s);
    // A value escaped by the ampersand rule for this file: with the
    // document's entities where the file declares them, else with those of
    // them every XML reader knows (the five predefined names).
    std::wstring EscapeValue(const wchar_t* s, bool bAttribute, bool bMarkup);
    // For a file without the document's declarations: each reference to one
    // of the document's own entities replaced by what it stands for, as
    // characters (as the preview and the formatted exports show it); the
    // predefined names, numeric references and every other "&" stay.
    std::wstring ExpandOwnEntities(const wchar_t* s) const;
    void WriteCDATA(const wchar_t* s);
    // " name="value"" into the start tag; nothing for an empty value when
    // the format leaves such attributes out.
    void WriteAttrPair(tcAttribute* pAttr, const wchar_t* sValue);
    void WriteAttrPair8(tcAttribute* pAttr, const std::string& sValue);
    // The list text of an item: its label in the section's label set, or
    // its own text.
    std::wstring ListItemText(tcAttribute* pAttr, unsigned nItemID);
    tcStyles* CurrentStyles() const;
    // " id="n"" (or the prefixed name where the type has an "id" of its
    // own) into the start tag, unless IDs are left out.
    void WriteNodeID(tcNode* pNode, const tcElement* pElement);
    // The name the node ID of an element of this type is written under.
    static const std::string& NodeIDAttrName8(const tcElement* pElement);
    // The two header comment lines shared by every writer.
    void WriteGeneratorComments();
    // The header of the interchange formats: the declaration, the generator
    // comments and the format's own comment line.
    // A document read from an interchange file instead writes that file's
    // declaration, prolog and encoding (tsInterchangeFrame).
    // bKeepFileProlog false: the declaration and prolog the document's file
    // had are for another format, and this program's own are written.
    void WriteInterchangeHeader(const char* sFormatComment, bool bKeepFileProlog = true);
    // What followed the root element in that file (comments, instructions).
    void WriteInterchangeEpilog();
    // Attributes of the program's own structure that interchange files never
    // carry: the headword of the entry element, "AlphabetQuicklinks".
    static bool IsProgramAttribute(tcNode* pNode, tcAttribute* pAttr);
    void WriteDTDSection();
    // Indentation, "<name", the attributes after a blank, then sEnd.
    void StartTagLine(const wchar_t* sName, const char* sAttributes, const char* sEnd);
    // "<name attributes/>" on its own line at the current depth.
    void ElementClosedTight(const wchar_t* sName, const std::string& sAttributes);
    void WriteStyleLine(tcStyle* pStyle);
    void LogFailure(const wchar_t* sWhere, const std::wstring& sReason);
    // Gives the node's records their target entries from the export's table.
    void ResolveReferences(tcReferences* pRefs);

public:
    std::wstring m_sSenseRefPrefix;
    tsXMLExportOptions* m_pXMLOptions = nullptr;
    tcExclusionHelper m_Exclusions;
    tcDocument* m_pDoc = nullptr;
    SExportOptions m_Options;
    unsigned m_nSection = 0;
    unsigned m_nIndent = 0;
    tcXMLOutput* m_pStream = nullptr;
    std::wstring m_sPCDATA;

protected:
    std::unique_ptr<tcXMLOutput> m_pOwnedStream;
    std::unique_ptr<tcXMLOutput> m_pStylesheet;
    std::map<unsigned, tsXMLSectionOptions> m_mapSectionOptions;
    std::unordered_map<const tcElement*, std::string> m_mapElementNames;
    std::unordered_map<const tcAttribute*, std::string> m_mapAttributeNames;
    // The "xml:space" definition of each element type met, or null.
    std::unordered_map<const tcElement*, tcAttribute*> m_mapSpaceAttrs;
    std::wstring m_sLastError;
    std::unordered_map<unsigned, tcEntry*> m_mapEntries;
    bool m_bEntryMapBuilt = false;
    // The entry being written, and the last one said to have lost characters.
    const tcNode* m_pCurrentEntry = nullptr;
    const tcNode* m_pWarnedEntry = nullptr;
    bool HoldsOwnEntityReference(const wchar_t* s) const;
    void WriteKeptEntityReferences(tcNode* pNode, tcElement* pElement, bool bInline);
    // The kinds of characters left out of m_pWarnedEntry so far.
    std::wstring m_sLeftOut;
    void SayLeftOutCharacters();
    // The document's entities that a file without a DTD may still use.
    std::unique_ptr<tsXMLEntities> m_pFileEntities;
    // The document's own entities (name, value) such a file expands.
    std::vector<std::pair<std::wstring, std::wstring>> m_aOwnEntities;
};

// Writes the document as document XML; then, when a file exists at sPath
// after a successful write, the user's XSLT post-processing. The root
// argument is not used.
int OutputXML(tcDocument* pDoc, tcDictionary& root, const wchar_t* sPath, const SExportOptions& options,
              tsXMLExportOptions* pXMLOptions);

class tcOrder;
class tcElementOrderItems;
// The output-order list of an element type, without creating one.
tcElementOrderItems* tFindOrderItems(tcOrder* pOrder, const tcElement* pElement);

// The entity declarations of the document's DTD and the list separator's.
void tWriteEntityDeclarations(tcXMLOutput* pOut, tcDocument* pDoc);
// The declarations of the document's own entities (the predefined names and
// names that are no XML names left out), one a line; the names declared are
// added to pDeclared when given.
std::wstring tEntityDeclarations(tcDocument* pDoc, tsXMLEntities* pDeclared);

// The document's own entities for files that hold entry XML, which keeps
// its references to them: declared once, given to each file that uses one.
struct tsEntityDoctype
{
    tsXMLEntities declared;
    // The declarations, UTF-8.
    std::string sDeclarations;
    explicit tsEntityDoctype(tcDocument* pDoc);
    // Whether the UTF-8 text refers to one of them.
    bool UsedIn(const std::string& sXML) const;
    // The document type declaration of a file whose root element is sRoot.
    std::string Doctype(const std::string& sRoot) const;
    // The one a file holding only the UTF-8 XML sXML needs: empty when it
    // refers to none of them.
    std::string DoctypeFor(const std::string& sXML) const;
};

class tcEntry;
// An entry's XML as a file of its own: UTF-8 with a byte-order mark, the
// XML declaration, the entities it uses declared, a line end.
std::string tEntryXMLFile(tcEntry* pEntry, bool bIDs);

// A name made a valid XML name: tMakeValidXMLName, then any character it
// leaves invalid becomes "_", and a name that cannot start one gets "_"
// in front; an empty name becomes "_".
std::wstring tMakeStrictXMLName(const wchar_t* sName);
// The same in UTF-8.
std::string tMakeStrictXMLName8(const wchar_t* sName);
// Whether the text is character data with balanced, well-formed tags
// (elements, comments), so that it can stand in a file as markup.
bool tIsBalancedXMLFragment(const wchar_t* sText);
