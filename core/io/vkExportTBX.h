// The TBX writer: the first section of a termbase as a TBX ("martif") file,
// and the TBX token tables that the TBX importer reads element names with.
//
// The TBX-shaped tree is built in a scratch document that holds a copy of
// the user's schema, so the user's document, schema and search indexes are
// never touched by an export.
#pragma once

#include "io/vkExportXML.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class tcLanguageList;

// Attributes that a file gave with an empty value, as (node ID, attribute
// ID) pairs: the model stores no empty text, so the reader of the file
// keeps them for the writer.
typedef std::set<std::pair<unsigned, unsigned>> tsEmptyAttributes;

// The key of the interchange frame's part that holds the comments and
// instructions between the TBX root's, text's and body's children: "root
// N", "text N" (N: the elements before it) or "body ID" (before the concept
// of that entry ID; "-": after the last), a tab and the markup, each ended
// by U+0001.
extern const wchar_t* const g_sFrameStructureComments;
// The key of the part that marks a document read from a TBX file: it is
// written back through the file route whatever other parts it lacks. Its
// text tells whether the file had a header.
extern const wchar_t* const g_sFrameReadFromTBX;
extern const wchar_t* const g_sTBXReadWithHeader;
extern const wchar_t* const g_sTBXReadWithoutHeader;
// The key of the part that holds the IDs (separated by blanks) of the term
// nodes that open a language set naming its language with lang (older
// martif files) instead of xml:lang.
extern const wchar_t* const g_sFrameOlderLangSets;
// The key of the part that holds the names a TBX-Min file gave its concepts
// and its language sections, parted by a blank ("termEntry langSet").
extern const wchar_t* const g_sFrameTBXMinNames;

// The key of the part that holds the IDs (separated by blanks) of the
// concepts, term nodes and term sections whose text the file had standing
// between their elements: written back there, not moved into a note.
extern const wchar_t* const g_sFrameTextSections;
// The key of the part that holds "ID:index" items (separated by blanks) of
// the term sections whose term the file had after other content: the index
// of the term among the section's children.
extern const wchar_t* const g_sFrameTermPlaces;
// The key of the part that holds the IDs (separated by blanks) of the term
// nodes whose term the file had in the term section of the next term node
// of their language: written back there, beside that term.
extern const wchar_t* const g_sFrameSharedTermSections;

// The host of the XCS address in the default TBX header.
extern const wchar_t* const g_sTBXXCSHost;

// The output tokens of the TBX names; every name's token is its number in
// the token table, TBX_TOKEN_UNKNOWN answers for any other name.
enum TBX_OUTPUT_TOKENS
{
    TBX_TOKEN_MARTIF = 0,
    TBX_TOKEN_TERMENTRY = 7,
    TBX_TOKEN_LANGSET = 10,
    TBX_TOKEN_NTIG = 11,
    TBX_TOKEN_TIG = 12,
    TBX_TOKEN_TERM = 14,
    TBX_TOKEN_UNKNOWN = 41
};

// tcExportTBX writes one document per OutputTBX call.
class tcExportTBX : public tcExportXML
{
public:
    tcExportTBX();
    ~tcExportTBX() override;

    void WriteAttribute(tcNode* pNode, tcAttribute* pAttr) override;
    int WriteXMLHeader(const wchar_t* sPath) override;
    void WriteXMLDTD() override;
    void WriteXMLDoc() override;

    // Copies the values of the source's text, number and list attributes
    // (a list value into a text definition as its item texts); Lua scripts
    // are not copied. Missing definitions are made when bCreate.
    virtual void copyAllAttribs(tcNode* pDest, tcNode* pSource, bool bCreate);
    // Sets an attribute from display text, making a text definition when the
    // element type has none of that name.
    virtual void forceSetAttrib(tcNode* pNode, const wchar_t* sName, const wchar_t* sValue);
    // A new detached node of the scratch schema's element type of that name,
    // made (node class 7) when missing.
    virtual tcNode* CreateNodeByElementName(const wchar_t* sName);
    // Section: the TBX tree built, written and removed; root: its first
    // section only; anything else as the base writes it.
    virtual void WriteNode(tcNode* pNode);
    // The stand-in of a kept header or back matter writes its text; any
    // other node as the base writes it.
    void WriteNode(tcNode* pNode, bool bPreserve) override;

    // Copies the source subtree under the top of m_aParents.
    void RecursiveBuildTree(tcNode* pNode);
    // The node's text content ("%n" as line feeds) in its first text child.
    void SetPCData(tcNode* pNode, const wchar_t* sText);

    tcLanguageList* m_pLanguageList = nullptr;
    std::vector<tcNode*> m_aParents;

protected:
    // Values go out by the ampersand rule of every writer, with the
    // predefined names as the only entities a TBX file may use.
    bool HasInternalDTD() const override { return false; }
    bool OmitEmptyAttributeValues() const override { return true; }
    bool MarksKeptBlanks() const override { return false; }
    bool WritesContentAsIs(tcNode* pNode, const tcElement* pElement) const override;
    // The comments and instructions the file had inside its concepts.
    bool HasKeptMarkup(const tcNode* pParent) const override;
    void WriteKeptMarkup(tcNode* pParent, size_t nIndex, bool bInner) override;

private:
    // Builds and writes the tree of one section (null: a section-less
    // document, written with an empty body).
    void WriteSection(tcNode* pSection);
    // The first entry of the first section with an "encodingDesc" child.
    tcNode* FindHeaderEntry();
    // Whether the document was read from a TBX file: what only the TBX
    // import keeps (its header, back matter and layout marks, the TBX 2019
    // form). A document read from TMX or XLIFF is not.
    bool IsReadFromTBX();
    void BuildHeader(tcNode* pHeader, tcNode* pHeaderEntry);
    // The termEntry of one entry, appended to the body.
    tcNode* BuildTermEntry(tcNode* pEntry, tcNode* pBody, bool bNtig);
    // Whether the base writer would write the node as a plain element
    // around element children, so that its tags can be written apart.
    bool IsPlainContainer(tcNode* pNode);
    // The start tag as the base writer writes it; sText gets the text that
    // goes before the end tag.
    void StartTag(tcNode* pNode, std::wstring& sText);
    void OpenElement(tcNode* pNode, std::wstring& sText);
    void CloseElement(tcNode* pNode, const std::wstring& sText);
    const std::wstring& LanguageCode(const wchar_t* sLang);
    tcAttribute* TermAttribute(tcElement* pType);
    // A term node holding its own term section (tig, termSec, ntig): the
    // section under the langSet with the term first, the rest beside it.
    void BuildGroupedTerm(tcNode* pTermNode, tcNode* pLangSet, tcNode* pTerm);
    // Whether a value of the node came from a file (and so goes back).
    static bool IsFileAttribute(tcNode* pNode, tcAttribute* pAttr);
    void CopyFileAttributes(tcNode* pDest, tcNode* pSource);
    static bool IsTBX2019(tcNode* pSection);
    static bool IsTBXMin(tcNode* pSection);
    static bool IsMixedContent(tcNode* pNode);
    // Text (with its inline elements) that stands directly in a concept,
    // language or term section, where TBX holds no text, goes into a note
    // of that section at a place the core structure allows one.
    void PlaceLooseText(tcNode* pNode);
    // The notes PlaceLooseText made: not counted where kept markup is placed.
    std::set<const tcNode*> m_setPlacedNotes;
    // The sections whose text the file had between their elements (by
    // source ID), and their copies: that text is written where it stood.
    std::set<unsigned> m_setTextSectionIDs;
    std::set<const tcNode*> m_setTextCopies;
    // The term's index in its term section, by the section's source ID.
    std::map<unsigned, unsigned> m_mapTermPlaces;
    // The place of the term in the copy of a term section.
    unsigned TermPlace(tcNode* pSourceGroup, tcNode* pCopy) const;
    // The term nodes (by source ID) whose term the file had in the term
    // section of the next term node, and the terms held for that section
    // (with their term nodes) until it is built.
    std::set<unsigned> m_setSharedTermSections;
    std::vector<std::pair<tcNode*, tcNode*>> m_aHeldTerms;
    // Whether the term of the term node goes into the section of a later
    // term node of its language.
    bool SharesNextTermSection(tcNode* pTermNode) const;
    // The held terms, before nAt in pGroup (the term section of the term
    // that the file had after them); without a group each in a section of
    // its own in pLangSet.
    void PlaceHeldTerms(tcNode* pLangSet, tcNode* pGroup, unsigned nAt);

    // A document read from a TBX file holds the file's elements and
    // attributes, which go back as they came. Any other document's fields
    // (of its entries, terms and senses) are written as TBX data categories.
    bool m_bFromFile = false;
    // One data category: a termNote (terms only), descrip, note or
    // transacGrp (sType the transaction type; sUser, sDate when known).
    struct tsField
    {
        const wchar_t* sElement;
        std::wstring sType;
        std::wstring sText;
        std::wstring sUser;
        std::wstring sDate;
    };
    // The data categories of the node's fields and its text and, with
    // bChildren, those of CollectChildFields; bTerm: of a term.
    void CollectFields(tcNode* pNode, bool bTerm, std::vector<tsField>& aFields, bool bChildren);
    // Those of the node's element children that are no TBX elements and no
    // terms, and its cross-references (to the targets' headwords).
    void CollectChildFields(tcNode* pNode, bool bTerm, std::vector<tsField>& aFields);
    // The field's values as text: list items one by one, users by name.
    std::vector<std::wstring> FieldValues(tcNode* pNode, tcAttribute* pAttr);
    // Appends the fields under pParent, term notes first (TBX wants them
    // before other data in a term section).
    void AppendFields(tcNode* pParent, const std::vector<tsField>& aFields);
    // Copies the node's TBX element children; the other children are
    // fields, which CollectFields took.
    void CopyTBXChildren(tcNode* pNode);
    // The code of the section's language: its xml:lang, else its name's.
    std::wstring SectionLanguage(tcNode* pSection);
    // The language of the first language section the entries give.
    std::wstring FirstLanguage(tcNode* pSection, const std::vector<tcNode*>& aEntries);
    // The code of a term type's language.
    std::wstring TermLanguage(tcElement* pType);
    // The termEntry of an entry of a document not read from TBX.
    void BuildFieldEntry(tcNode* pEntry, tcNode* pTermEntry);
    tcNode* m_pSection = nullptr;
    // Set while the whole document is written: the entries of every
    // section go into the one body.
    bool m_bAllSections = false;
    // The file is written as TBX 2019 (tbx, conceptEntry, langSec).
    bool m_bTBX2019 = false;
    // Written as TBX-Min: root TBX, header, entry, langGroup, termGroup, no text.
    bool m_bTBXMin = false;
    // The TBX-Min file's own names of concepts and language sections, when
    // it was read from one; empty for the dialect's names.
    std::wstring m_sMinConceptName;
    std::wstring m_sMinLangSetName;

public:
    // Empty attributes of the document's nodes (may be null).
    const tsEmptyAttributes* m_pEmptyAttributes = nullptr;

private:
    // Carries the source's empty attributes over to its copy.
    void CopyEmptyAttributes(tcNode* pDest, tcNode* pSource);
    std::set<std::pair<const tcNode*, const tcAttribute*>> m_setEmptyCopies;
    void AttributeCreated(tcElement* pElement, const wchar_t* sName);

    // The header and back matter of the file the document was read from,
    // by the nodes that stand in their places in the tree.
    std::map<const tcNode*, std::wstring> m_mapKeptParts;
    // Term nodes (by ID) that open a language section of their own.
    std::set<unsigned> m_setSeparateLangSets;
    // Term nodes (by ID) whose language set names its language with lang.
    std::set<unsigned> m_setOlderLangSets;
    // The markup kept inside concepts: by entry ID, then by "path index".
    std::map<unsigned, std::multimap<std::wstring, std::wstring>> m_mapConceptComments;
    // The built concepts of entries that have kept markup, with the entry IDs.
    std::map<const tcNode*, unsigned> m_mapCommentedConcepts;
    // The built concept pNode stands in, with its entry ID; the path from
    // the concept to pNode as the frame writes it.
    const tcNode* CommentedConcept(const tcNode* pNode, unsigned& nEntry, std::wstring* pPath) const;
    // The markup between the children of the root and of text, by the
    // number of elements before it; that of the body by the key of the
    // concept after it, removed once written.
    std::map<unsigned, std::vector<std::wstring>> m_mapRootMarkup;
    std::map<unsigned, std::vector<std::wstring>> m_mapTextMarkup;
    std::map<std::wstring, std::vector<std::wstring>> m_mapBodyMarkup;
    // The built concepts that have markup before them, with their keys.
    std::map<const tcNode*, std::wstring> m_mapBodyEntries;
    // The document's entry that each built concept stands for: warnings
    // name it, not the scratch nodes that are written.
    std::map<const tcNode*, const tcNode*> m_mapConceptSources;
    const tcNode* EntryOfMessages(const tcNode* pNode) const override;
    const tcNode* m_pFrameRoot = nullptr;
    const tcNode* m_pFrameText = nullptr;
    const tcNode* m_pFrameBody = nullptr;
    void ReadStructureMarkup(const std::wstring& sPart);
    void WriteMarkupLines(const std::vector<std::wstring>& aMarkup, bool bInner);
    // Writes what stands before child nIndex of the root or text; at the
    // end, also what the file had after more children than are written.
    void WriteLevelMarkup(const std::map<unsigned, std::vector<std::wstring>>& mapMarkup, size_t nIndex,
                          size_t nChildren, bool bInner);
    void WriteBodyMarkup(const std::wstring& sKey, bool bInner);
    // The empty attributes the document keeps ("node-ID name"), for a
    // document that no importer hands its own.
    std::set<std::wstring> m_setKeptEmptyAttributes;

    std::unique_ptr<tcDocument> m_pScratch;
    std::unordered_map<std::wstring, std::wstring> m_mapLangCodes;
    std::unordered_map<const tcElement*, tcAttribute*> m_mapTermAttrs;
    std::vector<std::pair<const wchar_t*, tcNode*>> m_aLangSets;
};

// Writes the first section of the document as TBX; 0 or -1. The root
// argument is not used; the XML options are overwritten.
int OutputTBX(tcDocument* pDoc, tcDictionary& root, const wchar_t* sPath, const SExportOptions& options,
              tsXMLExportOptions* pXMLOptions, const tsEmptyAttributes* pEmptyAttributes = nullptr);

// The TBX token tables, filled once; later calls change nothing.
void InitTBXTokens();
// Token of a TBX element name in any mix of capitals; 41 for others.
int GetTokenFromInputString(const std::wstring& sName);
int GetTokenFromOutputString(const std::wstring& sName);
// 41 for a token that is not in the table.
int GetInputTokenFromOutputToken(int nToken);
// The lower-case name of a known TBX element; empty for others.
std::wstring GetOutputFromTokenString(const std::wstring& sName);
