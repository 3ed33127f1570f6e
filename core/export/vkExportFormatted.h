// The formatted exporter: renders language sections, single entries or
// single nodes through the document's current style set and output order
// into an output generator, and the text primitive Outs with its entity and
// character-reference expansion.
#pragma once

#include "io/vkExportOptions.h"

#include <wx/string.h>

#include <deque>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class tcAttribute;
class tcDocument;
class tcElement;
class tcElementOrderItems;
class tcOrder;
class tcEntry;
class tcLanguage;
class tcNode;
class tcOutputGenerator;
class tcProgress;
class tcReferences;
class tcSortedEntry;
class tcSpecialType;
class tcStyle;
class tcStyleAttribute;
class tcStyleElement;
class tcStyles;
struct tsHighlight;
class wxOutputStream;

// tcError is one problem found while writing: a message and, where the
// caller knows them, the node and attribute it concerns.
class tcError
{
public:
    tcError() = default;
    // Null empties the message.
    void SetError(const wchar_t* sMessage);
    // A node without an ID (text, CDATA, error) is replaced by its nearest
    // ancestor that has one.
    void SetNode(tcNode* pNode);
    void SetAttribute(tcAttribute* pAttr) { m_pAttribute = pAttr; }

    wxString m_sMessage;
    tcNode* m_pNode = nullptr;
    tcAttribute* m_pAttribute = nullptr;
};

// tcExportFormatted is the styled exporter. Every step of a walk goes
// through a virtual slot, so a derived exporter that overrides one changes
// the whole walk; the slot order is a contract with derived exporters.
class tcExportFormatted
{
public:
    tcExportFormatted();
    virtual ~tcExportFormatted();

    // True between a successful Init and Done.
    virtual bool IsOpen();
    // Opens a new file. It is written beside the target under a temporary
    // name and replaces the target in Done only when everything was
    // written; a file that cannot be created leaves the exporter closed.
    virtual void Init(const wchar_t* sFile, const SExportOptions* pOptions, tcOutputGenerator* pGenerator);
    // Writes to the caller's stream, which must not be null, while the
    // exporter is closed.
    virtual void Init(wxOutputStream* pStream, const SExportOptions* pOptions, tcOutputGenerator* pGenerator);
    // Writes a post-written header before the body, releases or detaches
    // the streams and clears the section and the generator.
    virtual void Done();
    virtual bool WriteLanguage(tcLanguage* pLanguage);
    virtual int SetLanguage(tcLanguage* pLanguage);
    virtual void BeginGroup(tcElement* pElement, const tcStyleElement* pStyle);
    virtual void InGroup(tcElement* pElement, const tcStyleElement* pStyle);
    virtual void EndGroup(tcElement* pElement, const tcStyleElement* pStyle);
    virtual void StyleBegin(const tcStyle* pStyle, int nDirection);
    virtual void StyleEnd(const tcStyle* pStyle);
    virtual void BeginElement(tcNode* pNode, const tcStyle* pStyle);
    virtual void EndElement(tcNode* pNode, const tcStyle* pStyle);
    virtual void BeginAttribute(tcNode* pNode, tcElement* pElement, tcAttribute* pAttr, const tcStyle* pStyle,
                                const wchar_t* sText);
    virtual void EndAttribute(tcNode* pNode, tcElement* pElement, tcAttribute* pAttr, const tcStyle* pStyle,
                              const wchar_t* sText);
    // Whether an entry must be loaded before IncludeArticle can judge it.
    virtual bool EntryRequiresLoadForIncludeCheck(tcEntry* pEntry);
    virtual bool EntryRequiresLoadAfterIncludeCheck(tcEntry* pEntry);
    // The incomplete-entry rule and the section's current filter.
    virtual bool IncludeArticle(tcEntry* pEntry);
    virtual void WriteArticle(tcEntry* pEntry);
    // An article of any element node: an entry's as WriteArticle, another
    // node's with the same walk.
    void WriteNodeArticle(tcNode* pNode);
    virtual void WriteEntrySorted(tcEntry* pEntry, tcSortedEntry* pSorted);
    virtual void WriteArticle(tcEntry* pEntry, tcSortedEntry* pSorted);
    virtual void WriteLemmaNode(tcEntry* pEntry);
    virtual void WriteChildElementsOfType(tcNode* pNode, tcElement* pElement, int nOccurrence);
    virtual void WriteElement(tcNode* pNode, const tcStyle* pStyle, int n1, int n2);
    virtual void WriteElementCollapsed(tcNode* pNode, const tcStyle* pStyle, int n);
    virtual void WriteAttribute(tcNode* pNode, tcAttribute* pAttr, int n1, int n2);
    virtual void WriteAttributeValue(tcNode* pNode, tcAttribute* pAttr, const tcStyle* pStyle, std::wstring& sText);
    // What a value left empty writes in its place: the one blank that its
    // outer texts would have put between its neighbours, where they begin
    // and end with one; nothing otherwise.
    void WriteBlankOfEmptyValue(const tcStyle* pStyle);
    virtual void WriteReferencesBegin(tcReferences* pRefs);
    virtual void WriteReferencesEnd(tcReferences* pRefs);
    virtual void WriteEntriesPre();
    virtual void WriteEntriesPost();
    // Binds the exporter to a document (null unbinds) and reads its output
    // settings.
    virtual void InitFormattedExporter(tcDocument* pDoc);

    // Header, the section's entries, footer; the result of WriteLanguage.
    bool Export(tcLanguage* pLanguage);
    // The text output primitive: expands entities and "#x" character
    // references when the options ask for it.
    void Outs(const wchar_t* sText, unsigned int uLength, bool bForce);
    // The vectors must outlive the next output; not owned.
    void SetHighlights(std::vector<tsHighlight>* pHighlights) { m_pHighlights = pHighlights; }
    // Item lists that this exporter uses instead of the style set's for
    // their element types (not owned): a caller's private order, since the
    // shared style set must not change under a read lock.
    std::unordered_map<const tcElement*, tcElementOrderItems*> m_mapOrderOverrides;
    void SetCollapse(std::vector<tcNode*>* pCollapse) { m_pCollapse = pCollapse; }
    // The reporter the section walk shows its progress and asks for a
    // cancel through while m_bShowProgress is set; null (the default) makes
    // the walk open a progress dialog of its own. Not owned.
    void SetProgress(tcProgress* pProgress) { m_pProgress = pProgress; }
    // Makes an exporter that rendered before start as a new one would, for
    // a caller that keeps exporters from one request to the next: all it
    // holds of a document, a walk and its look-ups (pointers into a style
    // set that may since have been freed and made again at the same
    // address) is forgotten; its lists keep their room. Only for an
    // exporter that is not open on a file of its own.
    void ForgetRendering();
    // Builds the experimental identifier cache of the bound document (see
    // export/vkXRefCache.h); a cache of another document is dropped first.
    void InitExperimentalXRefCache();
    // True when the last file opened by Init(file) could not be written
    // whole: the previous file was kept and a visible warning named it; or
    // when a section with entries was exported and none of its entries
    // reached the output (a visible warning named the section).
    bool HasWriteError() const { return m_bWriteError || m_bWroteNoEntry; }
    // Each entry once, at its first record, where a sort by attribute gives
    // it several (a concept with two terms of the index language): the
    // one line per entry of the CSV, text and HTML exports.
    bool m_bOncePerEntry = false;

    tcExportFormatted(const tcExportFormatted&) = delete;
    tcExportFormatted& operator=(const tcExportFormatted&) = delete;

    std::vector<tsHighlight>* m_pHighlights = nullptr;
    std::vector<tcNode*>* m_pCollapse = nullptr;
    tcDocument* m_pDoc = nullptr;
    tcOutputGenerator* m_pGenerator = nullptr;
    SExportOptions m_Options;
    // What the generator writes to; with a post-written header a memory
    // stream that Done copies after the header into m_pFileStream.
    wxOutputStream* m_pStream = nullptr;
    wxOutputStream* m_pFileStream = nullptr;
    bool m_bOwnStreams = false;
    int m_nLanguage = -1;
    tcLanguage* m_pLanguage = nullptr;
    wxString m_sSenseReferencePrefix = L":";
    bool m_bCollateReferencedHomonyms = false;
    bool m_bReferencesDisplayChildren = false;
    bool m_bInReferences = false;
    unsigned int m_idCurrentRefEntry = 0xFFFFFFFFu;
    wxString m_sOutsBuffer;
    // When set, Outs appends a record for every unknown entity (not owned).
    std::vector<tcError>* m_pErrors = nullptr;
    bool m_bShowProgress = false;
    tcElement* m_pSmartRefGroupElement = nullptr;
    tcAttribute* m_pSmartRefGroupTypeAttr = nullptr;
    tcElement* m_pSmartRefElement = nullptr;
    tcAttribute* m_pSmartRefTargetAttr = nullptr;
    tcAttribute* m_pSmartRefHomNumAttr = nullptr;
    tcAttribute* m_pSmartRefSenseNumAttr = nullptr;
    std::map<tcNode*, tcEntry*> m_mapSmartRefEntries;
    tcSpecialType* m_pRefTargetSpecial = nullptr;
    tcSpecialType* m_pRefDisplaySpecial = nullptr;
    // Vectors: a deque allocated two blocks for every exporter made.
    std::vector<int> m_anColSpan;
    std::vector<int> m_anRowSpan;

protected:
    // The document's current style set; null when the index is out of range.
    tcStyles* CurrentStyles() const;
    // Look-ups in the current style set and its output order, kept for one
    // entry (or one top-level node) so that the walk does not search the
    // set's lists for every node.
    tcStyleElement* FindElementStyle(tcElement* pElement);
    tcStyleAttribute* FindAttributeStyle(tcElement* pElement, tcAttribute* pAttr);
    tcElementOrderItems* FindOrderItems(tcElement* pElement);
    // The order's list of the element type. The main thread adds a missing
    // one; elsewhere renderings may run side by side and only read, and a
    // missing list (null) renders as the empty one would.
    static tcElementOrderItems* OrderItemsOf(tcOrder* pOrder, tcElement* pElement);
    // The style modifier procedure: when the style's Lua modifier applies,
    // runs it on a copy for the node and answers the copy (the caller owns
    // it); null when no modifier applies and the style stands as it is.
    std::unique_ptr<tcStyleElement> RunElementModifier(tcStyleElement* pStyle, tcNode* pNode);
    std::unique_ptr<tcStyleAttribute> RunAttributeModifier(tcStyleAttribute* pStyle, tcNode* pNode,
                                                           tcAttribute* pAttr);
    // A prefix, suffix or group text (forced through Outs); nothing when
    // empty.
    void WriteStyleText(const std::wstring& sText);
    // Writes a text with the highlights that lie on it, between the
    // generator's BeginChunks and EndChunks.
    void WriteHighlightedText(const std::wstring& sText, const std::vector<const tsHighlight*>& apHighlights);
    // Text nodes of mixed content, an error node's suggestion.
    void WriteMixedContent(tcNode* pNode);
    // Not masked by the current style set or by a hidden-entry rule
    // (always shown with bShowAll).
    bool IsShownUnderMasks(tcNode* pNode, tcStyles* pStyles);
    // WriteLemmaNode for any element node: it reads only what every element
    // node has.
    void WriteTopNode(tcNode* pNode);

    // Depth of nested walk calls; the look-up caches are emptied when a
    // top-level call starts.
    int m_nWalkDepth = 0;
    void EnterWalk();
    void LeaveWalk() { --m_nWalkDepth; }

private:
    // The per-section state that both Init forms and InitFormattedExporter
    // clear.
    void ClearSectionState();
    void ClearSmartRefs();
    // The six generated-reference types: all set or all null.
    void ClearSmartRefTypes();
    // The current section is right to left.
    bool IsRTL() const;
    // The style of the entry's element in the document's current style set.
    tcStyleElement* EntryStyle(tcEntry* pEntry) const;
    // Loads the entry through the current IO; false when it is to be
    // skipped.
    bool LoadCandidate(tcEntry* pEntry);
    void WriteSortedByAttribute(const std::vector<tcEntry*>& aEntries);
    void WriteSortedByOverride(std::vector<tcEntry*>& aEntries);
    // The section walk; false after a cancel.
    bool WriteInSectionOrder(const std::vector<tcEntry*>& aCandidates);
    void WriteParagraph(tcEntry* pEntry);

    tcProgress* m_pProgress = nullptr;
    bool m_bWriteError = false;
    // Of the current Export: articles asked for, entries that were written.
    unsigned m_nArticlesAsked = 0;
    unsigned m_nEntriesWritten = 0;
    const tcNode* m_pTopNode = nullptr;
    bool m_bWroteNoEntry = false;
    // The last entry style looked up during a walk.
    mutable const tcStyles* m_pStyleCacheSet = nullptr;
    mutable const tcElement* m_pStyleCacheElement = nullptr;
    mutable tcStyleElement* m_pStyleCacheStyle = nullptr;

    // --- Cross-reference output (export/vkExportReferences.cpp) ---------
public:
    // Writes the references of one type (0: untyped) of the node, after a
    // ", " when nGroupsWritten is not 0, and counts the group; answers the
    // generated group node while generated references are used, else null.
    tcNode* WriteReferencesOfType(tcReferences* pRefs, unsigned int idType, int& nGroupsWritten);
    // Writes one referenced entry: homonym number, linked headword, sense
    // numbers.
    void WriteRefLemmaString(tcReferences* pRefs, unsigned int idEntry);
    // Appends one generated reference node for the target to the group.
    void OutputSmartRef(tcNode* pGroup, tcReferences* pRefs, tcEntry* pTarget);

private:
    // Where the homonym number of a referenced entry goes, by the output
    // order of the entry element.
    enum teRefHomNumPlace
    {
        REFHOM_NONE,
        REFHOM_BEFORE,
        REFHOM_AFTER
    };
    teRefHomNumPlace RefHomNumPlace() const;
    // A target the style set's masks or the options' hidden-entry rules
    // hide.
    bool IsRefTargetHidden(tcEntry* pTarget) const;
    // The label of a reference type for n references; "" for type 0.
    std::wstring RefTypeLabel(unsigned int idType, int nRefs) const;
    // The displayed homonym number of a target, "" when it has none.
    std::wstring RefHomNumText(tcEntry* pTarget) const;
    // Writes a homonym-number text framed as the entry's number attribute.
    void WriteRefHomNum(tcReferences* pRefs, const std::wstring& sText);
    // The collated form of one type: one item per run of equal headwords.
    void WriteCollatedReferences(tcReferences* pRefs, unsigned int idType, tcNode* pGroup);
    // Every type of the node, written straight to the generator.
    void WriteReferencesPlain(tcReferences* pRefs);
    // Builds, writes and removes the generated reference groups.
    void WriteSmartReferences(tcReferences* pRefs);
    // Structural text that goes to the generator without Outs.
    void WriteStrRaw(const wchar_t* sText);
    // --- end of cross-reference output ----------------------------------
    // The walk's look-up caches (see FindElementStyle).
    const tcStyles* m_pWalkCacheSet = nullptr;
    // Made anew for each entry, which holds a few types: pairs searched in
    // order keep their room from one entry to the next, where a hash map
    // allocated a node for each type of every entry.
    template <class K, class V> struct tsWalkCache
    {
        std::vector<std::pair<K, V>> aPairs;
        const V* Find(K key) const
        {
            for (const auto& p : aPairs)
                if (p.first == key)
                    return &p.second;
            return nullptr;
        }
        void Add(K key, V value) { aPairs.emplace_back(key, value); }
        void Clear() { aPairs.clear(); }
    };
    tsWalkCache<const tcElement*, tcStyleElement*> m_ElementStyles;
    tsWalkCache<const tcAttribute*, tcStyleAttribute*> m_AttributeStyles;
    tsWalkCache<const tcElement*, tcElementOrderItems*> m_OrderItems;
};

// The element nodes whose output has begun and not yet ended, innermost
// last; the thread's own, since request threads render at the same time.
extern thread_local std::vector<tcNode*> g_apElementStack;
// The element being written; null outside an export.
tcNode* tCurrentElement();

// Inserts the record into the list, which is kept in the section's sort
// order by the records' values, and answers the index where it went; a key
// equal to existing ones goes after them. pAttr decides whether the values
// are compared as numbers.
int FindEntryInsertPosition(tcLanguage* pSection, std::vector<tcSortedEntry*>& aList, tcSortedEntry* pRecord,
                            tcAttribute* pAttr);
