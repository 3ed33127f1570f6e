// The TBX importer: a TermBase eXchange file (TBX 2 or TBX 3 vocabulary, in
// any letter case) read into a termbase with one section, an entry per
// concept, a term node per language set and generic nodes for the rest.
#pragma once

#include "importers/ImportXML.h"

#include "foundation/vkProgressDialog.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

extern const _tGUID g_TBXImporterGUID;
extern const _tGUID g_TBXImporterIATEGUID;

// The settings path of the importer's options.
extern const wchar_t* const TBXIMPORT_SETTINGS_PATH;

// CTBXImporter reads the file through the shared XML reader; the file's
// own declarations (an internal DTD subset) go to a native reader on the
// same document, as for any XML file.
class CTBXImporter : public tcIO, public tiXMLHandler
{
public:
    CTBXImporter();
    ~CTBXImporter() override;

    // Stores the path (empty for null); 1, never opens the file.
    int OpenDatasource(const wchar_t* sPath) override;
    wxString GetDatasource() override;

    // The empty termbase schema, then LoadMerge.
    int LoadDictionary(int& nPercent, wchar_t* sMessage) override;
    // 0 when the root node exists afterwards, else -1. A damaged file (a
    // fatal parse error) is not opened; a load the user or the memory limit
    // stopped keeps and finishes what was read.
    int LoadMerge(int& nPercent, wchar_t* sMessage) override;
    int Save(std::vector<tcEntry*>& aChanged) override;
    int SaveAs(const wchar_t* sName, tcProgress* pProgress) override;

    void startElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname,
                      const tcXMLAttributes& attrs) override;
    void endElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname) override;
    void endDocument() override;
    void characters(const tXMLCh* chars, size_t length) override;
    void internalEntityDecl(const tXMLCh* name, const tXMLCh* value) override;
    void startDTD(const tXMLCh* name, const tXMLCh* publicId, const tXMLCh* systemId) override;
    void elementDecl(const tXMLCh* name, const tXMLCh* model) override;
    void attributeDecl(const tXMLCh* eName, const tXMLCh* aName, const tXMLCh* type, const tXMLCh* mode,
                       const tXMLCh* value) override;
    void comment(const tXMLCh* chars, size_t length) override;
    void processingInstruction(const tXMLCh* target, const tXMLCh* data) override;
    void warning(const tsXMLParseProblem& problem) override;
    void error(const tsXMLParseProblem& problem) override;
    void fatalError(const tsXMLParseProblem& problem) override;
    // Either root of the format (martif, tbx) is allowed once, at the root.
    bool IsRootName(const tXMLCh* localname, const tXMLCh* qname, const tXMLCh* rootname) override;

    virtual void CreateDefaultStyle(tcElement* pElement, tcElement* pParent);
    virtual tcNode* CreateElementNode(const std::wstring& sName, const tcXMLAttributes& attrs, unsigned nID);
    virtual void CopyAttributes(tcNode* pNode, const tcXMLAttributes& attrs);
    virtual void OnMartifStart(const tcXMLAttributes& attrs);
    virtual void OnMartifHeaderStart(const tcXMLAttributes& attrs);
    virtual void OnTermEntryStart(const tcXMLAttributes& attrs);
    virtual void OnAuxInfoStart(const tcXMLAttributes& attrs);
    virtual void OnLangSetStart(const tcXMLAttributes& attrs);
    virtual void OnNtigStart(const tcXMLAttributes& attrs);
    virtual void OnTermStart(const tcXMLAttributes& attrs);
    virtual void OnMartifEnd();
    virtual void OnMartifHeaderEnd();
    virtual void OnTermEntryEnd();
    virtual void OnAuxInfoEnd();
    virtual void OnLangSetEnd();
    virtual void OnNtigEnd();
    virtual void OnTermEnd();

    // A new node of the same element type with its text and number values.
    tcNode* CloneNodeShallow(tcNode* pNode);
    // Removes the node's last text child and gives its text.
    std::wstring TakeLastTextChild(tcNode* pNode);

    // The periodic check: progress, cancel and the memory limit.
    void LoadCheck();
    // Memory in use by the process in bytes, 0 when unknown; tests replace it.
    std::function<uint64_t()> m_fnMemoryInUse;

    std::wstring m_sDatasource;
    tcDictionary* m_pDictionary = nullptr;
    tcLanguage* m_pCurrentlanguage = nullptr;
    // The section's entries before this load: a merge finishes only the
    // entries after them, the ones it made.
    unsigned m_uEntriesBefore = 0;
    // 3 inside the termbase's body, 0 after it.
    int32_t m_nState = 0;
    bool m_bStopParsing = false;
    bool m_bNewDocument = false;
    bool m_bParseLimitExceeded = false;
    // The parser met a fatal error: the rest of the file is unread.
    bool m_bFatalError = false;
    tcNode* m_pOpenTermEntry = nullptr;
    tcNode* m_pOpenTermNode = nullptr;
    tcElement* m_pCurrentLanguageElement = nullptr;
    std::deque<tcNode*> m_CurrentParentStack;
    tcNode* m_pCurrentTextNode = nullptr;
    std::map<std::wstring, tcElement*> m_LanguageElements;
    int32_t m_nSkipLangSet = 0;
    tcElement* m_pEntryElement = nullptr;
    uint32_t m_nElementsSinceCheck = 0;
    std::set<std::wstring> m_SelectedLanguages;
    bool m_bReplaceNewlines = false;
    bool m_bLoadAllLanguages = true;
    uint64_t m_nMaxMemoryMB = 0;
    tcStopWatch m_LoadTimer;
    uint32_t m_nTermEntries = 0;
    uint32_t m_nTermsLoaded = 0;
    bool m_bTermOpenedNode = false;
    bool m_bLangSetNodeUnused = false;
    // endDocument ran for this load.
    bool m_bEndProcessed = false;
    // Attributes the file gave empty, which the model does not keep apart
    // from absent ones; saving back writes them again.
    std::set<std::pair<unsigned, unsigned>> m_EmptyAttributes;

private:
    tcXMLReader m_Reader;
    // Reads the declarations of the file's DTD into the document.
    CXMLImporter m_Declarations;
    // Runs a declaration through m_Declarations; its load errors join this
    // importer's in their place.
    template <typename tfCall> void Declare(tfCall fCall);

    // What a tag of one name does, worked out once per name: a file repeats
    // a few dozen names millions of times.
    struct tsTag
    {
        std::wstring sName;
        uint8_t eKind = 0;
    };
    const tsTag& Tag(const tXMLCh* localname);
    // The name an element is known by: its local name in the root's
    // namespace (a prefixed file reads as the plain one), else as written.
    const tXMLCh* ElementName(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname);
    std::u16string m_sRootURI;
    bool m_bRootSeen = false;
    // The root names the TBX-Min dialect: header, entry and langGroup are
    // its header, concepts and language sections.
    bool m_bTBXMin = false;
    // The names a TBX-Min file gave its concepts and language sections
    // (some write termEntry and langSet), the first of each met.
    std::wstring m_sMinConceptName;
    std::wstring m_sMinLangSetName;
    uint8_t KindOf(const tsTag& tag) const;
    // Text standing directly in a concept, language or term section (where
    // TBX holds none) stays where it stood, with its blanks; blank text
    // alone in such a section is indentation. A term text is kept apart
    // while its concept is read, and the term's place in its term section
    // is marked, so that the texts before and after it stay two.
    bool IsSectionNode(tcNode* pNode);
    void HoldBlank(tcNode* pNode, const tXMLCh* chars, size_t n);
    // Puts the held blanks of a section that turned out to hold text back
    // in their places.
    void ReleaseHeldBlanks(tcNode* pNode);
    // At the concept's end: blanks dropped, term places noted, term texts
    // back as their nodes' last text children.
    void FinishConceptText();
    // Takes out the entries a refused merge added; answers -1.
    int RefuseMerge();
    // Forgets the section nodes of a subtree that is deleted.
    void ForgetSections(tcNode* pNode);
    const tcElement* m_pLastSectionType = nullptr;
    bool m_bLastSectionType = false;
    std::unordered_set<tcNode*> m_setTextSections;
    struct tsHeldBlank
    {
        tcNode* pNode;
        unsigned nAt;
        size_t nFrom;
        size_t nLength;
    };
    std::vector<tsHeldBlank> m_aHeldBlanks;
    std::wstring m_sHeldBlanks;
    // The term being read, its node's child count when it started.
    bool m_bInTerm = false;
    unsigned m_nTermTextAt = 0;
    std::vector<std::pair<tcNode*, tcNode*>> m_aTermTexts;
    // Term sections and the marks that stand for their terms.
    std::vector<std::pair<tcNode*, tcNode*>> m_aTermMarks;
    std::vector<tcNode*> m_aFreeMarks;
    tcNode* TakeTermMark();
    bool m_bConceptTextOpen = false;
    // The frame parts: the IDs of the sections holding text, "ID:index" of
    // the terms that do not come first in their sections.
    std::wstring m_sTextSections;
    std::wstring m_sTermPlaces;
    // The IDs of term nodes whose term shares its term section with the
    // next term's (the section moved on to that term's node); the section
    // the open term began in.
    std::wstring m_sSharedTermSections;
    tcNode* m_pOpenTermSection = nullptr;
    tcNode* OutermostTermSection() const;
    // Keys view the names in m_aTagNames, whose elements never move.
    std::unordered_map<std::u16string_view, tsTag> m_mapTags;
    std::deque<std::u16string> m_aTagNames;

    // CreateDefaultStyle gives a pair of types the same settings each time;
    // it is repeated only when something else changed the schema, orders or
    // styles since (m_nStyleChanges counts those changes).
    struct tsTypePairHash
    {
        size_t operator()(const std::pair<tcElement*, tcElement*>& p) const
        {
            return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
        }
    };
    std::unordered_map<std::pair<tcElement*, tcElement*>, uint64_t, tsTypePairHash> m_mapStyledPairs;
    uint64_t m_nStyleChanges = 0;

    // Reused for the text of character data and attributes.
    std::wstring m_sText;
    std::wstring m_sAttrName;
    std::wstring m_sAttrType;
    std::wstring m_sAttrValue;

    tcElement* LanguageElement(const std::wstring& sCode);
    // On a merge into a termbase with registered languages: the one whose
    // tag the code is, added as File > New adds one when there is none;
    // null, with bRefused set and the reason said, when it cannot be added,
    // and null for a termbase without registered languages.
    tcElement* TermbaseLanguage(const std::wstring& sCode, bool& bRefused);
    // Codes whose language sets are skipped, the reason said once.
    std::set<std::wstring> m_setRefusedCodes;
    tcElement* MakeLanguageElement(const std::wstring& sName, const std::wstring& sCode);
    void SplitTermNode();
    tcElement* LastStackElement() const;
    static bool HasTextChild(tcNode* pNode);
    // The file's header and its back matter are no concepts: each is kept
    // as the XML text it is written back with, a part of the document's
    // interchange frame. While m_nKeptDepth is above 0 every event inside
    // the element is written into m_sKept instead of the tree.
    // The term nodes that open a language section of a language the concept
    // had a section of already: saved back, they open a section again.
    std::wstring m_sSeparateLangSets;
    // The term nodes that open a language set that named its language with
    // lang instead of xml:lang.
    std::wstring m_sOlderLangSets;
    // Language sets read, and those skipped for want of a language or an
    // entry.
    uint32_t m_nLangSetsRead = 0;
    // The (parent node ID, term type ID) pairs of the language sets of the
    // open concept.
    std::unordered_set<uint64_t> m_setConceptLanguages;
    uint32_t m_nLangSetsRefused = 0;
    // m_EmptyAttributes as "node-ID name" lines, kept with the document.
    std::wstring m_sEmptyAttributes;
    // Inside a concept: the elements started so far at each open level, the
    // concept's own first; empty elsewhere.
    std::vector<unsigned> m_aConceptPlaces;
    // The comments and instructions met inside concepts, as the frame keeps them.
    std::wstring m_sConceptComments;
    // Keeps a comment or instruction met inside a concept in its place.
    void KeepInConcept(const std::wstring& sMarkup);
    // Outside concepts and the kept parts: the elements started so far at
    // each open level from the root down, and what each level is.
    enum : uint8_t
    {
        kFrameNone,
        kFrameRoot,
        kFrameText,
        kFrameBody,
        kFrameOther
    };
    std::vector<unsigned> m_aFramePlaces;
    std::vector<uint8_t> m_aFrameRoles;
    // The comments and instructions met there, as the frame keeps them.
    std::wstring m_sFrameComments;
    // Those met in the body since the last concept.
    std::wstring m_sBodyPending;
    void OpenFrameLevel(const std::wstring& sName, bool bConcept);
    void CloseFrameLevel();
    void KeepInFrame(const std::wstring& sMarkup);
    // Moves the pending body markup before the concept of that entry ID ("-":
    // after the last).
    void KeepBeforeConcept(const wchar_t* sKey);
    uint32_t m_nKeptDepth = 0;
    std::wstring m_sKept;
    const wchar_t* m_sKeptPart = nullptr;
    void KeptStartTag(const tXMLCh* qname, const tcXMLAttributes& attrs);
    // Text read for a node and not yet stored in it.
    void StorePendingText();
    tcNode* m_pPendingTextNode = nullptr;
    std::wstring m_sPendingText;
    // Blank text met in an element that holds nothing else so far: the
    // element's whole text if nothing follows (a one-space note), else
    // indentation.
    tcNode* m_pBlankOnlyNode = nullptr;
    std::wstring m_sBlankOnly;
};

// Reads the TBX options into the importer.
void tReadTBXImportOptions(CTBXImporter* pImporter);
// Declares the settings under "/Importers/TBX".
void DeclareTBXImportOptions();
void tInitTBXImportTokens();
void Init_TBXImporter();
void Done_TBXImporter();
tcIO* AllocateTBXImporter();
tcIO* AllocateTBXImporterIATE();
bool SelectDataSource_TBXImporter(std::wstring& sPath);
// Why a TBX file cannot be merged into the document (empty when it can:
// a termbase of the shape the importer builds).
std::wstring tTBXMergeRefusal(tcDocument* pDoc);
bool SelectDataSource_TBXImporter_IATE(std::wstring& sPath);
