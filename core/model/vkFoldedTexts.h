// A case-folded copy of every text that a plain tree search (model/vkSearch.h)
// looks at, one block per root node, in UTF-8. Scanning it for a pattern
// answers, at the speed of a byte search, which roots may hold a hit, so a
// search over many entries walks only those. The copy says "may": every
// root that tSearch would find a hit in is among the candidates, whatever
// the case, whole-word and exclusion options, and tSearch itself decides.
//
// The copy is of the tree as it was when the block was added: whoever keeps
// it must make it anew, or replace the blocks of the roots that changed,
// when the tree changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class tcNode;
struct tsSearchContext;

class tcFoldedTexts
{
public:
    // The blocks are held in parts of this many (at most 65,536): each
    // search looks up its sequences once per part, and an edit copies and
    // in time indexes anew the part of its block.
    static constexpr size_t kDefaultPartBlocks = 4096;
    explicit tcFoldedTexts(size_t nPartBlocks = kDefaultPartBlocks);

    // Whether the candidates cover every hit tSearch finds under the
    // context: a plain search of every text, from the start, that does not
    // search list values as their display texts. Exclusions and attributes
    // left out only drop hits, so they may be set.
    static bool Covers(const tsSearchContext& context);

    // Room for a copy of about this size, so that it grows without moving.
    void Reserve(size_t nBytes, size_t nBlocks);
    // Appends the block of one root (a null root gives an empty block).
    void Add(tcNode* pRoot);
    // Makes the block anew from the root as it is now. A copy of this
    // object made before keeps the block as it was: the blocks are held in
    // parts that copies share until one of them changes.
    void Replace(size_t nBlock, tcNode* pRoot);
    size_t GetNumBlocks() const { return m_nBlocks; }
    // The bytes the copy holds.
    size_t GetBytes() const;
    // The bytes of the texts alone.
    size_t GetTextBytes() const;
    // The bytes of the index alone.
    size_t GetIndexBytes() const;

    // Indexes every part of the copy that has no index yet: which blocks
    // hold each sequence of three bytes. A pattern of three bytes or more
    // then tests only the blocks that hold all of its sequences, and
    // answers as the scan would. Blocks added or replaced later are tested
    // whole until their part is indexed anew.
    void Index();

    // The blocks, in order, whose texts may hold sPattern: those whose
    // folded texts contain the folded pattern within one text, and those
    // whose script values are computed at each search. An empty pattern
    // has none.
    void Candidates(const wchar_t* sPattern, std::vector<size_t>& aOut) const;
    // The candidates of nCopies copies one after the other, block n of copy
    // i counted as i * nStride + n: the pattern is folded and its sequences
    // ranked once for all of them. Makes no memory of its own but aOut's
    // once a thread has searched a pattern as long.
    static void Candidates(const tcFoldedTexts* pCopies, size_t nCopies, size_t nStride, const wchar_t* sPattern,
                           std::vector<size_t>& aOut);

private:
    // Up to m_nPartBlocks blocks: their texts, each text followed by a
    // zero byte, where each block begins, and the blocks with a script
    // attribute, whose value no copy can hold.
    static constexpr size_t kMaxUnindexed = 64;
    // A sequence in more than one block in this many keeps no list.
    static constexpr size_t kDenseShare = 16;
    // Per sequence of three bytes, in the order of its key (tGramKey), the
    // blocks of a part that hold it, in order, or none for a sequence too
    // common to rule much out. Shared by the copies of a part made after it.
    struct tsGramIndex
    {
        std::vector<uint32_t> aGrams;
        std::vector<uint32_t> aFirst; // one more than aGrams
        std::vector<uint16_t> aBlocks;
        // Per value of a key's top bits, the first gram at or past it.
        std::vector<uint32_t> aDir;
    };
    static constexpr unsigned kDirShift = 12;
    // The lists a part's candidate step intersects at most: the rarest few
    // narrow about as well as all of them (each block found is tested).
    static constexpr size_t kMaxLists = 3;
    struct tsPart
    {
        std::string sTexts;
        std::vector<size_t> aStarts;
        std::vector<size_t> aAlways;
        std::shared_ptr<const tsGramIndex> pIndex;
        // The blocks the index no longer speaks for, in order.
        std::vector<uint16_t> aUnindexed;
    };
    static std::shared_ptr<const tsGramIndex> MakeIndex(const tsPart& part);
    // Where the gram is in the index's grams; UINT32_MAX when it holds none.
    static uint32_t LookUp(const tsGramIndex& index, uint32_t nGram);
    // False, with nothing added, when the index rules out too little and
    // the part is better scanned. anAt: where the first kMaxLists grams are
    // in the part's index, UINT32_MAX for one it does not hold.
    static bool IndexedCandidates(const tsPart& part, size_t nFirst, const std::string& sNeedle,
                                  const std::vector<uint32_t>& aGrams, const uint32_t* anAt,
                                  std::vector<size_t>& aOut);
    // The distinct sequences of three bytes of a needle, those that rule
    // out most in the first indexed part of the copies first.
    struct tsScratch;
    static void RankGrams(tsScratch& scratch);
    // Finds the parts' look-ups of the first grams, asking for the memory
    // they and the intersection will read.
    static void PrefetchLookups(tsScratch& scratch);
    std::vector<std::shared_ptr<tsPart>> m_apParts;
    size_t m_nPartBlocks;
    size_t m_nBlocks = 0;
    size_t m_nPartBytes = 0;
};
