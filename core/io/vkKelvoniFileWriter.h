// The encoder of a native file save: the write primitives and the walk that
// writes node records, either through the output pipe or into memory for a
// chunk of a section's entries encoded on a worker thread. The records
// themselves are described in io/vkKelvoniNodes.h, the primitives in
// io/vkKelvoniStream.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class tcDictionary;
class tcDocument;
class tcEntry;
class tcExclusionHelper;
class tcKelvoniFile;
class tcLanguage;
class tcNode;
class tcOutputPipe;
class tcReferences;
class wxDateTime;
struct tcAttributeDesc;

// The save error of a write or close that failed.
extern const wchar_t* const g_sDiskFullMessage;

// tcKelvoniNodeWriter writes the bytes of a save. A pipe writer fills
// buffers of a fixed size and hands each full one to the output pipe; a
// memory writer keeps everything in one growing buffer. A section with
// enough entries is split into chunks of consecutive entries that memory
// writers on worker threads encode at the same time; the pipe writer copies
// their bytes in document order, so the file is the same byte for byte as
// one written by a single thread. The document is only read meanwhile.
class tcKelvoniNodeWriter
{
public:
    // What every writer of one save reads; none of it changes during the save.
    struct tsShared
    {
        tcDocument* pDoc = nullptr;
        // The entries an export leaves out (null or empty: none).
        const tcExclusionHelper* pExclusions = nullptr;
        // Reference targets by node ID while an export runs.
        const tcKelvoniFile* pFile = nullptr;
        // At most this many threads encode a section's entries (1: the
        // pipe writer alone).
        unsigned nWorkers = 1;
        // Entries per chunk; sections with fewer than two chunks' worth are
        // written by the pipe writer alone.
        size_t nChunkEntries = 128;
    };

    // A pipe writer with buffers of nBufferSize bytes. Errors go to fReport
    // as they arise.
    tcKelvoniNodeWriter(const tsShared& shared, tcOutputPipe* pPipe, size_t nBufferSize,
                        std::function<void(const std::wstring&)> fReport);
    // A memory writer starting on aBuffer (its size is kept as room; its
    // bytes are overwritten). Errors are kept for GetErrors.
    tcKelvoniNodeWriter(const tsShared& shared, std::vector<unsigned char> aBuffer);

    // Primitives; -1 once a write failed. Numbers are little-endian.
    int Data(const void* pData, size_t nSize);
    int Byte(unsigned char n);
    int Int16(short n);
    int Int32(int n);
    int Float(float f);
    int Timestamp(const wxDateTime& dt);
    // A counted UTF-16 string; null and "" write a count of 0.
    int String(const wchar_t* sText);
    // The buffer still being filled goes to the pipe.
    int Flush();

    // The record of a node (after its class byte and type ID) and, in
    // order, those of its children. -1 when a node cannot be written (the
    // error is reported) or a write failed.
    int SaveNode(tcNode* pNode, int nClass);

    // The offset of the next byte from the start of the output.
    uint64_t GetPos() const { return m_nFlushed + m_nUsed; }
    // True once a write to the pipe failed.
    bool HasWriteError() const { return m_bWriteError; }
    // The entries of sections written, with the offsets of their records.
    std::vector<unsigned>& RestoreIDs() { return m_aRestoreIDs; }
    std::vector<uint64_t>& RestorePositions() { return m_aRestorePositions; }
    // The errors of a memory writer in the order they arose.
    const std::vector<std::wstring>& GetErrors() const { return m_aErrors; }
    // The bytes of a memory writer: its buffer, of which GetPos() are used.
    std::vector<unsigned char>& Buffer() { return m_aBuffer; }

    tcKelvoniNodeWriter(const tcKelvoniNodeWriter&) = delete;
    tcKelvoniNodeWriter& operator=(const tcKelvoniNodeWriter&) = delete;

private:
    void Report(const std::wstring& sText);
    // Makes room for nSize more bytes: the pipe writer hands its buffer on
    // (nSize must not exceed the buffer size), a memory writer grows.
    int MakeRoom(size_t nSize);
    int Bytes(const void* pData, size_t nSize);
    int LongString(const wchar_t* sText, size_t nLen);
    int NodeAttributes(tcNode* pNode);
    // The children of a section (excluded entries already left out) in
    // chunks on worker threads.
    int SaveChildrenParallel(const std::vector<tcNode*>& apChildren);
    // One child record: class byte, type ID, the node; a section child is
    // recorded for Restore.
    int SaveChild(tcNode* pChild, bool bSection);

    // Node records (io/vkKelvoniNodes.cpp).
    void Dictionary(tcDictionary* pDictionary);
    void Language(tcLanguage* pSection);
    void References(tcReferences* pRefs);
    void AttributeDescList(const std::vector<tcAttributeDesc>& aDesc);

    const tsShared m_Shared;
    tcOutputPipe* const m_pPipe;
    std::function<void(const std::wstring&)> m_fReport;
    std::vector<unsigned char> m_aBuffer;
    size_t m_nUsed = 0;
    uint64_t m_nFlushed = 0;
    bool m_bWriteError = false;
    std::vector<std::wstring> m_aErrors;
    std::vector<unsigned> m_aRestoreIDs;
    std::vector<uint64_t> m_aRestorePositions;
};
