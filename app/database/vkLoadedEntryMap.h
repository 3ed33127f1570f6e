// The loaded-entry map of a database source: entry ID to entry, with one bit
// per ID kept beside it in step with every change of its keys, so that a
// walk over hundreds of thousands of entries asks "loaded?" without a tree
// lookup per entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class tcEntry;

class tcLoadedEntryMap : public std::map<unsigned, tcEntry*>
{
    using tcBase = std::map<unsigned, tcEntry*>;

public:
    tcEntry*& operator[](unsigned nID)
    {
        SetBit(nID);
        return tcBase::operator[](nID);
    }
    size_type erase(unsigned nID)
    {
        ClearBit(nID);
        return tcBase::erase(nID);
    }
    iterator erase(iterator it)
    {
        ClearBit(it->first);
        return tcBase::erase(it);
    }
    iterator erase(const_iterator it)
    {
        ClearBit(it->first);
        return tcBase::erase(it);
    }
    void clear()
    {
        m_aBits.clear();
        tcBase::clear();
    }

    // The same answer as count(nID) != 0.
    bool Has(unsigned nID) const
    {
        if (nID >= kBitLimit)
            return tcBase::count(nID) != 0;
        const size_t nWord = nID / 64;
        return nWord < m_aBits.size() && (m_aBits[nWord] >> (nID % 64) & 1) != 0;
    }

    // Every other change of the keys would pass the bits by.
    template <class... A>
    std::pair<iterator, bool> insert(A&&...) = delete;
    template <class... A>
    std::pair<iterator, bool> emplace(A&&...) = delete;
    template <class... A>
    std::pair<iterator, bool> try_emplace(A&&...) = delete;
    template <class... A>
    void insert_or_assign(A&&...) = delete;
    template <class... A>
    void extract(A&&...) = delete;
    template <class... A>
    void merge(A&&...) = delete;
    template <class... A>
    void swap(A&&...) = delete;
    iterator erase(const_iterator, const_iterator) = delete;

private:
    // IDs from here on are asked of the map itself: the bits of one huge ID
    // would otherwise cost megabytes (the limit's bits are 8 MB).
    static constexpr unsigned kBitLimit = 1u << 26;

    void SetBit(unsigned nID)
    {
        if (nID >= kBitLimit)
            return;
        const size_t nWord = nID / 64;
        if (nWord >= m_aBits.size())
            m_aBits.resize(nWord + 1, 0);
        m_aBits[nWord] |= uint64_t{1} << (nID % 64);
    }
    void ClearBit(unsigned nID)
    {
        const size_t nWord = nID / 64;
        if (nID < kBitLimit && nWord < m_aBits.size())
            m_aBits[nWord] &= ~(uint64_t{1} << (nID % 64));
    }

    std::vector<uint64_t> m_aBits;
};
