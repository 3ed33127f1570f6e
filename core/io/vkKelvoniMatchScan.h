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
    // Files of a few megabytes and more are walked in pieces of about
    // nPieceBytes on a few threads (0: a size chosen for the file); each
    // piece counts only once the walk before it ends exactly where it
    // starts, so the counts are those of one walk in order.
    explicit tcKelvoniMatchScan(const std::wstring& sWord, size_t nPieceBytes = 0);

    // False once the load met something only the tree reader handles;
    // asked after the load, since the references read are checked against
    // all the entries (one that names no entry is repaired with a warning).
    bool IsComplete() const;
    // The hits by matched text, as tCountDocumentSearchMatches gives them.
    const std::map<std::wstring, int>& GetCounts() const { return m_aCounts; }
    // The nodes read in place (they are not in the tree).
    size_t GetNumNodes() const;
    // The pieces walked on other threads that the walk in order took.
    size_t GetNumPiecesTaken() const { return m_nPiecesTaken; }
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

    // The references read: target entry ID and a range of the sense IDs.
    struct tsTarget
    {
        unsigned nEntry;
        size_t nFirstSense;
        size_t nSenses;
    };
    // The IDs of the element nodes of each entry under the sections, its
    // own first. IDs are mostly given out one after another in reading
    // order: such an entry keeps only its first ID and their number, any
    // other lists them all in the node IDs from nList on.
    static constexpr uint32_t nNoList = ~uint32_t(0);
    struct tsEntryIDs
    {
        unsigned nFirst = 0;
        unsigned nCount = 0;
        uint32_t nList = nNoList;
    };
    // What a walk over records found: the scan's own, or one piece's, added
    // to the scan's in file order.
    struct tsFound
    {
        uint64_t nHits = 0;
        size_t nNodes = 0;
        std::vector<tsEntryIDs> aEntries;
        std::vector<unsigned> aNodeIDs;
        std::vector<tsTarget> aTargets;
        std::vector<unsigned> aSenseIDs;
    };
    // One piece of the file walked on another thread: from a place that looks
    // like the start of an entry record to the first record end at or after
    // the next piece's start (nEnd), or to the last whole record before what
    // it could not read.
    struct tsPiece
    {
        uint64_t nStart = 0;
        uint64_t nEnd = 0;
        // The records at the top read whole; -1 when no start was found.
        int nRecords = -1;
        tsFound found;
    };
    // The children still to read at each depth.
    struct tsFrame
    {
        int nLeft;
        bool bCount;
    };

    // The walk stays inside the library: called directly, not through the
    // table of exported symbols.
    // Reads nCount child records of the section at the file's position.
    [[gnu::visibility("hidden")]] bool ScanSection(tcKelvoniFile& file, const tcNode* pSection, int nCount);
    // The records of nCount children and everything under them, from the
    // file's position on; false on damage or what only the tree handles.
    [[gnu::visibility("hidden")]] bool Walk(tcKelvoniFile& file, int nCount);
    // Up to nCount records at the top and everything under them from nPos
    // on, ending early at the first record end at or after nStop; nPos ends
    // after the last record read and nRead counts them. With pFile a type
    // met first is looked up; without (on another thread) it ends the walk.
    // False on damage, on what only the tree handles, or on such a type.
    // The word's places are aAt below nKnownTo; a text that ends after it is
    // searched whole.
    [[gnu::visibility("hidden")]] bool WalkRecords(tcKelvoniFile* pFile, uint64_t& nPos, int nCount, uint64_t nStop,
                                                   const std::vector<uint64_t>& aAt, uint64_t nKnownTo,
                                                   tsFound& found, std::vector<tsFrame>& aStack, int& nRead,
                                                   tsPiece* pPiece);
    // Walks the pieces of the rest of the file on a few threads, each
    // finding the word's places in it first.
    void WalkPieces(tcKelvoniFile& file);
    // Piece nPiece: a start from nFrom on (the first piece's is nFrom),
    // walked up to the first record end at or after nTo; aAt holds the
    // word's places from nFrom to nTo.
    void WalkPiece(size_t nPiece, uint64_t nFrom, uint64_t nTo, const std::vector<uint64_t>& aAt);
    // Adds a piece's findings after the scan's, as they are: the walk in
    // order goes on in a part of its own after them.
    void Take(tsPiece& piece);
    [[gnu::visibility("hidden")]] tsType* TypeOf(tcKelvoniFile& file, unsigned nID);
    // A type looked up before, or null.
    const tsType* KnownType(unsigned nID) const;
    // The hits in n UTF-16LE units at p, up to the first 0 unit.
    [[gnu::visibility("hidden")]] uint64_t Search(const unsigned char* p, size_t nUnits) const;
    uint64_t Search(const std::string& sBytes) const
    {
        return Search(reinterpret_cast<const unsigned char*>(sBytes.data()), sBytes.size() / 2);
    }
    [[gnu::visibility("hidden")]] uint64_t SearchNumber(int nValue) const;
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
    bool m_bComplete = true;
    std::map<std::wstring, int> m_aCounts;
    std::vector<std::pair<const tcNode*, int>> m_aSections;
    // What the walks found, in file order: what the walk in order read and
    // the pieces it took, each kept as it was found (an entry's node IDs
    // and a reference's senses are placed within their own part); the walk
    // in order adds to the last.
    std::vector<tsFound> m_aFound = std::vector<tsFound>(1);
    bool TargetsFound() const;

    // Where the word's bytes stand in the rest of the file, at any byte,
    // found once on a few threads before the first section is read; a text
    // is searched only when one of them lies inside it.
    void FindWord(const tcKelvoniFile& file);
    // The places in the file from nBegin to nEnd where the word starts.
    void FindIn(uint64_t nBegin, uint64_t nEnd, std::vector<uint64_t>& aOut) const;
    std::vector<uint64_t> m_aAt;
    bool m_bFound = false;

    // Adds a node ID to the last entry; false when its place would not fit
    // the field (files of many gigabytes).
    static bool AddNodeID(tsFound& found, unsigned nID)
    {
        tsEntryIDs& e = found.aEntries.back();
        if (e.nList == nNoList)
        {
            if (e.nCount == 0)
                e.nFirst = nID;
            if (e.nCount == 0 || static_cast<uint64_t>(nID) == static_cast<uint64_t>(e.nFirst) + e.nCount)
            {
                ++e.nCount;
                return true;
            }
            if (found.aNodeIDs.size() + e.nCount >= nNoList)
                return false;
            e.nList = static_cast<uint32_t>(found.aNodeIDs.size());
            for (unsigned k = 0; k < e.nCount; ++k)
                found.aNodeIDs.push_back(e.nFirst + k);
        }
        found.aNodeIDs.push_back(nID);
        ++e.nCount;
        return true;
    }
    // Whether entry e of part f holds the node of that ID.
    static bool EntryHolds(const tsFound& f, const tsEntryIDs& e, unsigned nID);
    mutable int m_nTargetsFound = -1;
    std::vector<tsType> m_aTypes;
    // The walk's stack, kept between sections.
    std::vector<tsFrame> m_aStack;
    std::map<unsigned, tsType> m_aHighTypes;
    // The file as the walks read it.
    const unsigned char* m_pInput = nullptr;
    uint64_t m_nInputSize = 0;
    int m_nVersion = 0;
    // The pieces, walked once at the first section, in file order; the next
    // one the walk in order may meet.
    size_t m_nPieceBytes = 0;
    bool m_bPiecesWalked = false;
    std::vector<tsPiece> m_aPieces;
    size_t m_nNextPiece = 0;
    size_t m_nPiecesTaken = 0;
};
