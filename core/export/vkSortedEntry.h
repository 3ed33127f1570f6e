// Sorted entries: an entry paired with the value it is sorted and shown by
// (one attribute of one node inside it), or, for documents without entries,
// a document node with a short display text; the ordered list of such
// records and the comparator by headword and homonym number.
#pragma once

#include "model/vkNodeCmp.h"

#include <string>
#include <vector>

class tcAttribute;
class tcDocument;
class tcElement;
class tcEntry;
class tcLanguage;
class tcNode;
class wxString;

// tcSortedEntry is one row of an ordered list of entries. The IDs are the
// lasting form of the value; the two pointers are caches re-resolved from
// them on every read.
class tcSortedEntry
{
public:
    tcSortedEntry() = default;
    explicit tcSortedEntry(tcEntry* pEntry) : pEntry(pEntry) {}
    // Takes the array over (array delete with the record), without copying.
    tcSortedEntry(tcEntry* pEntry, const wchar_t* sCachedVal);
    // Keeps its own copy of the text.
    tcSortedEntry(tcEntry* pEntry, const std::wstring& sCachedVal);
    virtual ~tcSortedEntry();

    // The display and sort text; false (and "-") when an entry record has
    // no value. Row records append to sText, entry records replace it.
    virtual bool GetVal(wxString& sText);
    // Adds the texts that text commands may act on, with their language
    // codes in the parallel list.
    virtual void GetTextCommandStrings(std::vector<std::wstring>& aTexts, std::vector<std::wstring>& aLanguages);

    // Both set, or both null with the IDs 0.
    void SetValAttr(tcNode* pNode, tcAttribute* pAttr);
    // Re-resolves the value node and attribute; null when gone.
    tcAttribute* GetValAttr();
    bool GetValS(std::wstring& sText);
    tcEntry* GetEntry() const { return pEntry; }

    tcSortedEntry(const tcSortedEntry&) = delete;
    tcSortedEntry& operator=(const tcSortedEntry&) = delete;

    wchar_t* szCachedVal = nullptr;
    int idValNode = 0;
    int idValAttr = 0;
    tcNode* pValNode = nullptr;
    tcAttribute* pValAttr = nullptr;
    tcNode* pRowNode = nullptr;
    tcEntry* pEntry = nullptr;
};

// tcExperimentalXML lists a plain XML document as an indented tree of
// element names, each with the value that tells it from the other nodes of
// its element type (its headword, ChooseLabels).
class tcExperimentalXML : public tcSortedEntry
{
public:
    tcExperimentalXML() = default;
    bool GetVal(wxString& sText) override;
    // Adds the number of ancestors of the node to nDepth.
    static void CalcNodeDepthHelper(tcNode* pNode, int& nDepth);
    // Gives every row the headword of its element type: the first of these
    // whose value varies between the type's nodes (with one node, that is
    // not empty): the node's own text, the first text inside a child of
    // one element type (children in the order met; a "lexical-unit" child
    // first, the headword of a LIFT entry; not for a type of one node), an
    // attribute in the type's order. A type where none varies shows its
    // name only.
    static void ChooseLabels(const std::vector<tcExperimentalXML*>& apRows);

    // Where the headword is read: nothing, the own text, the first text
    // inside the first child of m_pLabelChild's type, or m_pLabelAttr.
    enum teLabel : unsigned char
    {
        kLabelNone,
        kLabelOwnText,
        kLabelChildText,
        kLabelAttribute,
    };
    teLabel m_eLabel = kLabelNone;
    tcElement* m_pLabelChild = nullptr;
    tcAttribute* m_pLabelAttr = nullptr;
    // The headword as the row shows it; empty when there is none.
    std::wstring Label() const;
};

// tcExperimentalTMX is one translation unit of a translation memory.
class tcExperimentalTMX : public tcSortedEntry
{
public:
    explicit tcExperimentalTMX(tcDocument* pDoc);
    void GetTextCommandStrings(std::vector<std::wstring>& aTexts, std::vector<std::wstring>& aLanguages) override;

    // The DTD's "seg" element, or null.
    tcElement* m_pSegElement = nullptr;
};

// tcExperimentalXLIFF is one source segment of an XLIFF file.
class tcExperimentalXLIFF : public tcSortedEntry
{
public:
    tcExperimentalXLIFF() = default;
    bool GetVal(wxString& sText) override;
    void GetTextCommandStrings(std::vector<std::wstring>& aTexts, std::vector<std::wstring>& aLanguages) override;
};

// tcExperimentalXLIFFFile is one "file" node of an XLIFF file.
class tcExperimentalXLIFFFile : public tcSortedEntry
{
public:
    tcExperimentalXLIFFFile() = default;
    bool GetVal(wxString& sText) override;
};

// tcSortedEntryList keeps records in comparator order and owns them.
class tcSortedEntryList
{
public:
    tcSortedEntryList() = default;
    ~tcSortedEntryList();

    // A new record for the entry, inserted in order (appended without a
    // comparator); nothing for null.
    void AddEntrySorted(tcEntry* pEntry, tcNodeCmp* pCmp);
    // Inserts after every record that does not compare greater; the index.
    int FindInsertPositionAndInsert(tcSortedEntry* pRecord, tcNodeCmp* pCmp);

    tcSortedEntryList(const tcSortedEntryList&) = delete;
    tcSortedEntryList& operator=(const tcSortedEntryList&) = delete;

    std::vector<tcSortedEntry*> m_apEntries;
};

// tcLemmaCmp orders entries of one section by headword, then by homonym
// number (an unnumbered entry first).
class tcLemmaCmp : public tcNodeCmp
{
public:
    // The section must not be null.
    explicit tcLemmaCmp(tcLanguage* pSection);
    int CmpNode(tcNode* a, tcNode* b) override;

    tcLanguage* m_pSection;
};

// Integer attributes whose value is a number (not a user ID) compare as
// numbers, as in sorted insertion.
bool tComparesAsNumber(const tcAttribute* pAttr);
// The section's comparison of two sort texts, with the entries being
// compared visible to sorts written in Lua.
int tCmpTexts(tcLanguage* pSection, const wchar_t* a, const wchar_t* b, tcEntry* pA, tcEntry* pB);
