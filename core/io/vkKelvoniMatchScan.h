// Counting one word in a native document file without making its entries:
// while the file loads, the records of the sections' children are read in
// place and the word is looked for in the texts the plain search of a
// loaded entry would see (io/vkKelvoniFile.h, model/vkSearchMatchCount.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class tcKelvoniFile;
class tcNode;
class tcElement;

// tcKelvoniMatchScan is the count of one plain word (compared with case, as
// the default search options do) over the entries of a native file. Handed
// to tcKelvoniFile::SetMatchScan before the load, it reads the children of
// every section instead of the tree reader, so the sections stay empty; the
// rest of the document loads as always. A record it cannot read exactly as
// the tree reader would (damage, a script value, a duplicate reference, a
// file before version 49) ends the load with a failure and marks the scan
// incomplete: the caller then loads the whole tree and counts there.
class tcKelvoniMatchScan
{
public:
    explicit tcKelvoniMatchScan(const std::wstring& sWord);

    // False once the load met something only the tree reader handles;
    // asked after the load, since the references read are checked against
    // all the entries (one that names no entry is repaired with a warning).
    bool IsComplete() const;
    // The hits by matched text, as tCountDocumentSearchMatches gives them.
    const std::map<std::wstring, int>& GetCounts() const { return m_aCounts; }
    // The nodes read in place (they are not in the tree).
    size_t GetNumNodes() const { return m_nNodes; }
    // The children of that section read in place; 0 for another node.
    int GetNumChildren(const tcNode* pSection) const;

    tcKelvoniMatchScan(const tcKelvoniMatchScan&) = delete;
    tcKelvoniMatchScan& operator=(const tcKelvoniMatchScan&) = delete;

private:
    friend class tcKelvoniFile;

    // How one value slot of an element type is read and searched.
    struct tsSlot
    {
        int nType;
        bool bFixed;
        // The text searched in place of an empty stored value (CDATA) or
        // always (fixed), as UTF-16LE bytes.
        std::string sDefault;
        int nDefault;
        // The hits in the text or number a fixed or empty value stands for,
        // the same at every node.
        uint64_t nDefaultHits = 0;
        uint64_t nNumberDefaultHits = 0;
    };
    // What the scan needs of an element type, made at its first record.
    struct tsType
    {
        bool bKnown = false;
        tcElement* pElement = nullptr;
        // The class of the node the tree reader would make.
        int nClass = 0;
        bool bEntry = false;
        bool bReferences = false;
        // The tree reader reads a root's or a section's record for it.
        bool bOwnRecord = false;
        std::vector<tsSlot> aSlots;
        // A slot whose value a script computes: only the tree can count it.
        bool bScript = false;
    };

    // The walk stays inside the library: called directly, not through the
    // table of exported symbols.
    // Reads nCount child records of the section at the file's position.
    [[gnu::visibility("hidden")]] bool ScanSection(tcKelvoniFile& file, const tcNode* pSection, int nCount);
    // The records of nCount children and everything under them, from the
    // file's position on; false on damage or what only the tree handles.
    [[gnu::visibility("hidden")]] bool Walk(tcKelvoniFile& file, int nCount);
    [[gnu::visibility("hidden")]] tsType* TypeOf(tcKelvoniFile& file, unsigned nID);
    // Adds the hits in n UTF-16LE units at p, up to the first 0 unit.
    [[gnu::visibility("hidden")]] void Search(const unsigned char* p, size_t nUnits);
    void Search(const std::string& sBytes)
    {
        Search(reinterpret_cast<const unsigned char*>(sBytes.data()), sBytes.size() / 2);
    }
    [[gnu::visibility("hidden")]] void SearchNumber(int nValue);
    // The hits that Search or SearchNumber would add, without adding them.
    uint64_t HitsIn(const std::string& sBytes);
    uint64_t HitsInNumber(int nValue);
    bool Fail()
    {
        m_bComplete = false;
        return false;
    }

    std::wstring m_sWord;
    // The word as UTF-16LE bytes.
    std::string m_sUnits;
    // Whether the word can stand in a decimal number at all.
    bool m_bNumberWord = false;
    uint64_t m_nHits = 0;
    size_t m_nNodes = 0;
    bool m_bComplete = true;
    std::map<std::wstring, int> m_aCounts;
    std::vector<std::pair<const tcNode*, int>> m_aSections;
    // The references read: target entry ID and a range of m_aSenseIDs.
    struct tsTarget
    {
        unsigned nEntry;
        size_t nFirstSense;
        size_t nSenses;
    };
    bool TargetsFound() const;

    // Where the word's bytes stand in the rest of the file, at any byte,
    // found once on a few threads before the first section is read; a text
    // is searched only when one of them lies inside it.
    void FindWord(const tcKelvoniFile& file);
    std::vector<uint64_t> m_aAt;
    size_t m_nNextAt = 0;
    bool m_bFound = false;

    std::vector<tsTarget> m_aTargets;
    std::vector<unsigned> m_aSenseIDs;
    // The IDs of the element nodes of each entry under the sections, its
    // own first. IDs are mostly given out one after another in reading
    // order: such an entry keeps only its first ID and their number, any
    // other lists them all in m_aNodeIDs from nList on.
    static constexpr uint32_t nNoList = ~uint32_t(0);
    struct tsEntryIDs
    {
        unsigned nFirst = 0;
        unsigned nCount = 0;
        uint32_t nList = nNoList;
    };
    void AddNodeID(unsigned nID)
    {
        tsEntryIDs& e = m_aEntries.back();
        if (e.nList == nNoList)
        {
            if (e.nCount == 0)
                e.nFirst = nID;
            if (e.nCount == 0 || static_cast<uint64_t>(nID) == static_cast<uint64_t>(e.nFirst) + e.nCount)
            {
                ++e.nCount;
                return;
            }
            // The place must fit in the field (files of many gigabytes).
            if (m_aNodeIDs.size() + e.nCount >= nNoList)
            {
                m_bComplete = false;
                return;
            }
            e.nList = static_cast<uint32_t>(m_aNodeIDs.size());
            for (unsigned k = 0; k < e.nCount; ++k)
                m_aNodeIDs.push_back(e.nFirst + k);
        }
        m_aNodeIDs.push_back(nID);
        ++e.nCount;
    }
    bool EntryHolds(const tsEntryIDs& e, unsigned nID) const;
    std::vector<tsEntryIDs> m_aEntries;
    std::vector<unsigned> m_aNodeIDs;
    mutable int m_nTargetsFound = -1;
    std::vector<tsType> m_aTypes;
    // The walk's stack of children still to read, kept between sections.
    struct tsFrame
    {
        int nLeft;
        bool bCount;
    };
    std::vector<tsFrame> m_aStack;
    std::map<unsigned, tsType> m_aHighTypes;
};
