// Encoding of a native file save, on one thread or on several.
#include "io/vkKelvoniFileWriter.h"

#include "io/vkExportOptions.h"
#include "io/vkKelvoniStream.h"
#include "io/vkOutputPipe.h"
#include "model/vkDictionary.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeStore.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"

#include <wx/string.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

const wchar_t* const g_sDiskFullMessage = L"Error saving data. Please check that the disk is not full.";

namespace
{
// Encodes the text as UTF-16LE at p, at most nMax characters, and stops at
// its end; answers the end of the bytes and sets nRead to the characters
// read. Values beyond Unicode are left out, as UTF-16 cannot hold them.
inline unsigned char* EncodeUTF16(const wchar_t* sText, size_t nMax, unsigned char* p, size_t& nRead)
{
    size_t i = 0;
    for (; i < nMax; ++i)
    {
        const uint32_t c = static_cast<uint32_t>(sText[i]);
        if (c == 0)
            break;
        if (c < 0x10000)
        {
            p[0] = static_cast<unsigned char>(c);
            p[1] = static_cast<unsigned char>(c >> 8);
            p += 2;
        }
        else if (c <= 0x10FFFF)
        {
            const uint32_t c2 = c - 0x10000;
            const uint32_t hi = 0xD800 + (c2 >> 10), lo = 0xDC00 + (c2 & 0x3FF);
            p[0] = static_cast<unsigned char>(hi);
            p[1] = static_cast<unsigned char>(hi >> 8);
            p[2] = static_cast<unsigned char>(lo);
            p[3] = static_cast<unsigned char>(lo >> 8);
            p += 4;
        }
    }
    nRead = i;
    return p;
}

inline void PutUInt32(unsigned char* p, uint32_t n)
{
    p[0] = static_cast<unsigned char>(n);
    p[1] = static_cast<unsigned char>(n >> 8);
    p[2] = static_cast<unsigned char>(n >> 16);
    p[3] = static_cast<unsigned char>(n >> 24);
}

// Texts up to this length are encoded in one pass, without measuring them
// first, when the buffer has room for the longest encoding.
const size_t nShortText = 256;
// A memory writer starts with this much room and keeps a buffer that grew
// up to the limit for the next chunk; a larger one goes back to the system.
const size_t nChunkBufferStart = size_t(128) << 10;
const size_t nChunkBufferKeep = size_t(1) << 20;
// Texts whose longest encoding exceeds this are measured first and written
// in pieces, by either kind of writer.
const size_t nLongText = size_t(1) << 20;

// The walk of a save is bound by memory latency: nodes, their child arrays
// and texts lie apart, so they are asked for ahead. A node's members reach
// into a second cache line; an entry's subtree mostly follows its node.
const int nNodeLines = 2;
const int nEntryLines = 16;
} // namespace

tcKelvoniNodeWriter::tcKelvoniNodeWriter(const tsShared& shared, tcOutputPipe* pPipe, size_t nBufferSize,
                                         std::function<void(const std::wstring&)> fReport)
    : m_Shared(shared), m_pPipe(pPipe), m_fReport(std::move(fReport))
{
    m_aBuffer = pPipe ? pPipe->TakeBuffer() : std::vector<unsigned char>(nBufferSize);
}

tcKelvoniNodeWriter::tcKelvoniNodeWriter(const tsShared& shared, std::vector<unsigned char> aBuffer)
    : m_Shared(shared), m_pPipe(nullptr), m_aBuffer(std::move(aBuffer))
{
    if (m_aBuffer.size() < nChunkBufferStart)
        m_aBuffer.resize(nChunkBufferStart);
}

void tcKelvoniNodeWriter::Report(const std::wstring& sText)
{
    if (m_fReport)
        m_fReport(sText);
    else
        m_aErrors.push_back(sText);
}

// ---------------------------------------------------------------------------
// Primitives

int tcKelvoniNodeWriter::Flush()
{
    if (m_bWriteError || !m_pPipe)
        return m_bWriteError ? -1 : 0;
    if (!m_pPipe->Hand(m_aBuffer, m_nUsed))
    {
        m_bWriteError = true;
        Report(g_sDiskFullMessage);
        return -1;
    }
    m_nFlushed += m_nUsed;
    m_nUsed = 0;
    return 0;
}

int tcKelvoniNodeWriter::MakeRoom(size_t nSize)
{
    if (m_bWriteError)
        return -1;
    if (m_aBuffer.size() - m_nUsed >= nSize)
        return 0;
    if (m_pPipe)
        return Flush();
    // A memory writer runs on a worker; running out of memory there is
    // caught by whoever runs the chunk.
    m_aBuffer.resize(std::max(m_aBuffer.size() * 2, m_nUsed + nSize));
    return 0;
}

int tcKelvoniNodeWriter::Bytes(const void* pData, size_t nSize)
{
    if (m_bWriteError)
        return -1;
    const unsigned char* p = static_cast<const unsigned char*>(pData);
    if (!m_pPipe && MakeRoom(nSize) < 0)
        return -1;
    while (nSize)
    {
        if (m_nUsed == m_aBuffer.size() && Flush() < 0)
            return -1;
        size_t n = std::min(nSize, m_aBuffer.size() - m_nUsed);
        std::memcpy(m_aBuffer.data() + m_nUsed, p, n);
        m_nUsed += n;
        p += n;
        nSize -= n;
    }
    return 0;
}

int tcKelvoniNodeWriter::Data(const void* pData, size_t nSize)
{
    if (!pData || !nSize)
        return 0;
    return Bytes(pData, nSize);
}

int tcKelvoniNodeWriter::Byte(unsigned char n)
{
    if (m_nUsed < m_aBuffer.size() && !m_bWriteError)
    {
        m_aBuffer[m_nUsed++] = n;
        return 0;
    }
    return Bytes(&n, 1);
}

int tcKelvoniNodeWriter::Int16(short n)
{
    unsigned char a[2] = {static_cast<unsigned char>(n & 0xFF), static_cast<unsigned char>((n >> 8) & 0xFF)};
    return Bytes(a, 2);
}

int tcKelvoniNodeWriter::Int32(int n)
{
    if (m_nUsed + 4 <= m_aBuffer.size() && !m_bWriteError)
    {
        // The common case, without the general copy loop.
        PutUInt32(m_aBuffer.data() + m_nUsed, static_cast<uint32_t>(n));
        m_nUsed += 4;
        return 0;
    }
    unsigned char a[4];
    PutUInt32(a, static_cast<uint32_t>(n));
    return Bytes(a, 4);
}

int tcKelvoniNodeWriter::Float(float f)
{
    unsigned char a[4];
    std::memcpy(a, &f, 4);
    return Bytes(a, 4);
}

int tcKelvoniNodeWriter::Timestamp(const wxDateTime& dt)
{
    unsigned char b[KELVONI_TIMESTAMP_SIZE];
    tEncodeKelvoniTimestamp(dt, b);
    return Bytes(b, sizeof b);
}

int tcKelvoniNodeWriter::String(const wchar_t* sText)
{
    if (!sText || !*sText)
        return Int32(0);
    if (m_bWriteError)
        return -1;
    if (m_aBuffer.size() - m_nUsed >= 4 + nShortText * 4)
    {
        unsigned char* const pStart = m_aBuffer.data() + m_nUsed;
        size_t nRead = 0;
        unsigned char* p = EncodeUTF16(sText, nShortText, pStart + 4, nRead);
        if (nRead < nShortText || sText[nShortText] == 0)
        {
            PutUInt32(pStart, static_cast<uint32_t>((p - pStart - 4) / 2));
            m_nUsed += static_cast<size_t>(p - pStart);
            return 0;
        }
        // Longer: measured and written below, over what was encoded.
    }
    const size_t nLen = wcslen(sText);
    // The count, then at most two units a character: when that fits the
    // buffer, the text is encoded straight into it in one pass and the
    // count filled in afterwards.
    const size_t nMost = 4 + nLen * 4;
    if (nMost > nLongText || (m_pPipe && nMost > m_aBuffer.size()))
        return LongString(sText, nLen);
    if (MakeRoom(nMost) < 0)
        return -1;
    unsigned char* const pStart = m_aBuffer.data() + m_nUsed;
    size_t nRead = 0;
    unsigned char* p = EncodeUTF16(sText, nLen, pStart + 4, nRead);
    PutUInt32(pStart, static_cast<uint32_t>((p - pStart - 4) / 2));
    m_nUsed += static_cast<size_t>(p - pStart);
    return 0;
}

int tcKelvoniNodeWriter::LongString(const wchar_t* sText, size_t nLen)
{
    // Count the units first, then encode in pieces that fit the room left.
    size_t nUnits = 0;
    for (size_t i = 0; i < nLen; ++i)
    {
        uint32_t c = static_cast<uint32_t>(sText[i]);
        if (c > 0x10FFFF)
            continue;
        nUnits += c >= 0x10000 ? 2 : 1;
    }
    if (nUnits > 0x7FFFFFFF)
        nUnits = 0;
    Int32(static_cast<int>(nUnits));
    if (m_bWriteError)
        return -1;
    if (!m_pPipe && MakeRoom(nUnits * 2) < 0)
        return -1;
    size_t nDone = 0;
    while (nDone < nLen)
    {
        // Room for at least one character (four bytes).
        if (m_aBuffer.size() - m_nUsed < 4 && Flush() < 0)
            return -1;
        if (m_aBuffer.size() - m_nUsed < 4 && MakeRoom(4) < 0)
            return -1;
        const size_t nMax = std::min(nLen - nDone, (m_aBuffer.size() - m_nUsed) / 4);
        size_t nRead = 0;
        unsigned char* const pStart = m_aBuffer.data() + m_nUsed;
        unsigned char* p = EncodeUTF16(sText + nDone, nMax, pStart, nRead);
        m_nUsed += static_cast<size_t>(p - pStart);
        nDone += nMax;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Node records

int tcKelvoniNodeWriter::NodeAttributes(tcNode* pNode)
{
    tcElement* pElement = pNode->GetElement();
    const int nAttrs = static_cast<int>(pElement->GetNumAttributes());
    for (int i = 0; i < nAttrs; ++i)
    {
        tcAttribute* pAttr = pElement->GetAttribute(i);
        const bool bFixed = pAttr->GetDefaultType() == ATTRDEF_FIXED;
        switch (pAttr->GetType())
        {
        case ATTR_CDATA:
        case ATTR_LUASCRIPT:
            String(bFixed ? L"" : pNode->GetAttributeSByIndex(static_cast<unsigned>(i)));
            break;
        case ATTR_NDATA:
            Int32(bFixed ? 0 : pNode->GetAttributeIByIndex(static_cast<unsigned>(i)));
            break;
        case ATTR_LIST:
            Int32(pNode->GetAttributeIByIndex(static_cast<unsigned>(i)));
            break;
        case ATTR_LISTN:
        case ATTR_LISTNS:
        {
            const std::vector<unsigned int>* pIDs = pNode->GetAttributeListN(pAttr);
            const size_t n = pIDs ? pIDs->size() : 0;
            Int32(static_cast<int>(n));
            for (size_t j = 0; j < n; ++j)
                Int32(static_cast<int>((*pIDs)[j]));
            break;
        }
        default:
            // Refused rather than written: a reader could not skip the value.
            Report(wxString::Format(L"Unknown attribute type, cannot save attribute %d (%s:%s)",
                                    static_cast<int>(pAttr->GetID()), pElement->GetName(), pNode->GetClassName())
                       .ToStdWstring());
            return -1;
        }
    }
    return m_bWriteError ? -1 : 0;
}

int tcKelvoniNodeWriter::SaveChild(tcNode* pChild, bool bSection)
{
    const int nChildClass = pChild->GetClassType();
    Byte(static_cast<unsigned char>(nChildClass));
    if (nChildClass != NODE_TEXTNODE && nChildClass != NODE_ERROR && nChildClass != NODE_CDATA)
        Int32(static_cast<int>(pChild->GetElementTypeID()));
    const uint64_t nPos = GetPos();
    int nResult = SaveNode(pChild, nChildClass);
    if (nResult < 0)
        return nResult;
    if (bSection)
    {
        m_aRestoreIDs.push_back(pChild->GetID());
        m_aRestorePositions.push_back(nPos);
    }
    return 0;
}

int tcKelvoniNodeWriter::SaveNode(tcNode* pNode, const int nClass)
{
    const tcNodeChildren apChildren = pNode->GetChildren();
    if (!apChildren.empty())
        tPrefetchStored(apChildren.data(), 1);
    if (nClass == NODE_TEXTNODE)
        String(static_cast<tcText*>(pNode)->GetText());
    else if (nClass == NODE_CDATA)
        String(static_cast<tcCDATA*>(pNode)->GetText());
    else if (nClass == NODE_ERROR)
        Int32(static_cast<int>(static_cast<tcErrorNode*>(pNode)->GetErrorType()));
    else
    {
        if (!pNode->GetElement())
        {
            // Its type ID would be written as 0, which no reader can follow.
            Report(wxString::Format(L"Node without an element type, cannot save node %u", pNode->GetID())
                       .ToStdWstring());
            return -1;
        }
        Int32(static_cast<int>(pNode->GetID()));
        const unsigned nType = pNode->GetElementTypeID();
        if (nType == 2 && pNode->IsKindOfClass(NODE_SECTION))
            Language(static_cast<tcLanguage*>(pNode));
        else if (nType == 1 && pNode->IsKindOfClass(NODE_DICTIONARY))
            Dictionary(static_cast<tcDictionary*>(pNode));
        if (nClass == NODE_REFERENCES)
            References(static_cast<tcReferences*>(pNode));
        if (NodeAttributes(pNode) < 0)
            return -1;
    }

    const bool bSection = nClass == NODE_SECTION;
    // Only an export leaves entries out; a plain save asks nobody.
    const tcExclusionHelper* pExclusions = m_Shared.pExclusions;
    const bool bExclude = bSection && pExclusions && pExclusions->GetNumExcluded() > 0;
    auto fLeftOut = [&](tcNode* pChild) {
        return !pChild || (bExclude && pChild->IsKindOfClass(NODE_ENTRY) &&
                           pExclusions->IsEntryExcluded(static_cast<tcEntry*>(pChild)));
    };
    const size_t nChildren = apChildren.size();
    if (nChildren > 0 && apChildren[0])
        tPrefetchStored(apChildren[0], nNodeLines);
    if (nChildren > 1 && apChildren[1])
        tPrefetchStored(apChildren[1], nNodeLines);
    unsigned nCount = 0;
    for (tcNode* pChild : apChildren)
        if (!fLeftOut(pChild))
            ++nCount;
    Int32(static_cast<int>(nCount));
    if (bSection)
    {
        m_aRestoreIDs.reserve(m_aRestoreIDs.size() + nCount);
        m_aRestorePositions.reserve(m_aRestorePositions.size() + nCount);
        // Only the pipe writer splits a section; a chunk's nested sections
        // stay on its thread.
        const size_t nChunk = std::max<size_t>(1, m_Shared.nChunkEntries);
        if (m_pPipe && m_Shared.nWorkers > 1 && nCount >= 2 * nChunk)
        {
            std::vector<tcNode*> apIncluded;
            apIncluded.reserve(nCount);
            for (tcNode* pChild : apChildren)
                if (!fLeftOut(pChild))
                    apIncluded.push_back(pChild);
            return SaveChildrenParallel(apIncluded);
        }
    }
    for (size_t i = 0; i < nChildren; ++i)
    {
        tcNode* pChild = apChildren[i];
        // Two siblings ahead for the node, one ahead for its child array
        // (its node was asked for in the previous round).
        if (i + 2 < nChildren && apChildren[i + 2])
            tPrefetchStored(apChildren[i + 2], bSection ? nEntryLines : nNodeLines);
        if (i + 1 < nChildren && apChildren[i + 1] && !apChildren[i + 1]->GetChildren().empty())
            tPrefetchStored(apChildren[i + 1]->GetChildren().data(), 1);
        if (fLeftOut(pChild))
            continue;
        int nResult = SaveChild(pChild, bSection);
        if (nResult < 0)
            return nResult;
    }
    return m_bWriteError ? -1 : 0;
}

// ---------------------------------------------------------------------------
// A section on several threads
//
// Chunk i holds the entries [i * nChunk, (i + 1) * nChunk). Workers take the
// next chunk in order, but never more than nAhead chunks ahead of the one
// being copied, so the memory held by finished chunks stays a few buffers.
// An entry's record depends only on its own subtree, except for its offset
// in the file: restore positions are kept relative to the chunk and moved
// by the chunk's place when it is copied. The first failing entry in
// document order decides the outcome, as it would on one thread; chunks
// after it are dropped unreported.

namespace
{
struct tsChunk
{
    std::unique_ptr<tcKelvoniNodeWriter> pWriter;
    int nResult = 0;
    bool bDone = false;
    // The chunk ran out of memory on its worker: the pipe writer encodes it.
    bool bRedo = false;
};
} // namespace

int tcKelvoniNodeWriter::SaveChildrenParallel(const std::vector<tcNode*>& apChildren)
{
    const size_t nChunk = std::max<size_t>(1, m_Shared.nChunkEntries);
    const size_t nChunks = (apChildren.size() + nChunk - 1) / nChunk;
    const size_t nAhead = size_t(m_Shared.nWorkers) * 2;
    std::vector<tsChunk> aChunks(nChunks);
    std::mutex lock;
    std::condition_variable changed;
    size_t nNextToStart = 0;
    size_t nNextToCopy = 0;
    bool bStop = false;
    std::vector<std::vector<unsigned char>> aFree;

    tsShared shared = m_Shared;
    shared.nWorkers = 1;
    auto fWork = [&]() {
        std::unique_lock<std::mutex> guard(lock);
        for (;;)
        {
            changed.wait(guard, [&] { return bStop || nNextToStart >= nChunks || nNextToStart < nNextToCopy + nAhead; });
            if (bStop || nNextToStart >= nChunks)
                return;
            const size_t i = nNextToStart++;
            std::vector<unsigned char> aBuffer;
            if (!aFree.empty())
            {
                aBuffer = std::move(aFree.back());
                aFree.pop_back();
            }
            guard.unlock();
            std::unique_ptr<tcKelvoniNodeWriter> pWriter;
            int nResult = 0;
            bool bRedo = false;
            try
            {
                pWriter.reset(new tcKelvoniNodeWriter(shared, std::move(aBuffer)));
                const size_t nEnd = std::min(apChildren.size(), (i + 1) * nChunk);
                for (size_t n = i * nChunk; n < nEnd && nResult >= 0; ++n)
                {
                    if (n + 2 < nEnd)
                        tPrefetchStored(apChildren[n + 2], nEntryLines);
                    nResult = pWriter->SaveChild(apChildren[n], true);
                }
            }
            catch (const std::bad_alloc&)
            {
                pWriter.reset();
                bRedo = true;
            }
            guard.lock();
            aChunks[i].pWriter = std::move(pWriter);
            aChunks[i].nResult = nResult;
            aChunks[i].bRedo = bRedo;
            aChunks[i].bDone = true;
            changed.notify_all();
        }
    };

    const unsigned nThreads = unsigned(std::min<size_t>(m_Shared.nWorkers, nChunks));
    std::vector<std::thread> aThreads;
    for (unsigned t = 0; t < nThreads; ++t)
    {
        try
        {
            aThreads.emplace_back(fWork);
        }
        catch (const std::system_error&)
        {
            break;
        }
    }

    int nResult = 0;
    for (size_t i = 0; i < nChunks && nResult >= 0; ++i)
    {
        tsChunk& chunk = aChunks[i];
        {
            std::unique_lock<std::mutex> guard(lock);
            if (aThreads.empty())
            {
                // No thread could be started: this thread does every chunk.
                chunk.bRedo = true;
                chunk.bDone = true;
            }
            changed.wait(guard, [&] { return chunk.bDone; });
        }
        if (chunk.bRedo)
        {
            const size_t nEnd = std::min(apChildren.size(), (i + 1) * nChunk);
            for (size_t n = i * nChunk; n < nEnd && nResult >= 0; ++n)
                nResult = SaveChild(apChildren[n], true);
        }
        else
        {
            // A failed chunk's bytes go on too, as they would on one thread
            // before its error (a write failing on them is reported first).
            tcKelvoniNodeWriter& w = *chunk.pWriter;
            const uint64_t nBase = GetPos();
            nResult = Bytes(w.m_aBuffer.data(), w.m_nUsed);
            if (nResult >= 0 && chunk.nResult < 0)
            {
                for (const std::wstring& s : w.GetErrors())
                    Report(s);
                nResult = -1;
            }
            for (size_t k = 0; nResult >= 0 && k < w.m_aRestoreIDs.size(); ++k)
            {
                m_aRestoreIDs.push_back(w.m_aRestoreIDs[k]);
                m_aRestorePositions.push_back(nBase + w.m_aRestorePositions[k]);
            }
        }
        std::lock_guard<std::mutex> guard(lock);
        if (chunk.pWriter && chunk.pWriter->m_aBuffer.size() <= nChunkBufferKeep)
            aFree.push_back(std::move(chunk.pWriter->m_aBuffer));
        chunk.pWriter.reset();
        ++nNextToCopy;
        if (nResult < 0)
            bStop = true;
        changed.notify_all();
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        bStop = true;
    }
    changed.notify_all();
    for (std::thread& t : aThreads)
        t.join();
    if (nResult < 0)
        return nResult;
    return m_bWriteError ? -1 : 0;
}
