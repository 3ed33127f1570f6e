/*
 * Reads a whole document from a memory-mapped file and writes it back through a temporary file.
 * Loading takes three LoadDictionary calls: Load0 checks the header, Load1 reads the records in
 * file order by moving m_nPos forward, and Load2 brings older documents up to date. The read
 * primitives move m_nPos on even when the bytes have run out, so a position beyond m_nInputSize is
 * the sign of truncation, and m_bTruncated then stops the reading loops. Saving encodes the
 * document in the current version through m_pWriter and m_pOutPipe, commits the result and maps
 * the new file. The restore lists hold positions in the mapped file, so they are cleared whenever
 * that mapping goes.
 */
#include "io/vkKelvoniFile.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkFile.h"
#include "foundation/vkLog.h"
#include "foundation/vkLogDeferral.h"
#include "foundation/vkReplacingFile.h"
#include "foundation/vkSecretMask.h"
#include "model/vkFilter.h"
#include "foundation/vkUtils.h"
#include "model/vkIDAssigner.h"
#include "io/vkKelvoniBlocks.h"
#include "io/vkKelvoniDTD.h"
#include "io/vkKelvoniFileWriter.h"
#include "io/vkKelvoniMatchScan.h"
#include "io/vkKelvoniNodes.h"
#include "io/vkKelvoniStream.h"
#include "io/vkOutputPipe.h"
#include "model/vkPCDATAConversion.h"
#include "foundation/vkLocalisation.h"
#include "languages/vkSortTable.h"
#include "model/vkSortMethod.h"
#include "model/vkBlock.h"
#include "model/vkAutoNumber.h"
#include "model/vkDTD.h"
#include "model/vkDefaultSchemas.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNodeStore.h"
#include "model/vkReference.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"

#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/stopwatch.h>

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

const _tGUID g_KelvoniFileGUID = {
    {0x5B, 0x2E, 0x91, 0xC4, 0x7A, 0x13, 0x4F, 0x08, 0x9D, 0x61, 0x3C, 0xE2, 0x44, 0xA7, 0x0B, 0x19}};

// Handed to the registry as a factory: each call makes a new object with its own load and save
// state.
tcIO* tAllocateKelvoniFile() { return new tcKelvoniFile; }

// Without a registry nothing is registered and no error is raised.
void tRegisterKelvoniFile(tcIORegistry* pRegistry, IO_SELECTDATASOURCE pSelectProc)
{
    if (pRegistry)
        pRegistry->RegisterIO(g_KelvoniFileGUID, g_nKelvoniFileIOFlags, L"wqdict", L"Kelvoni document",
                              &tAllocateKelvoniFile, pSelectProc);
}

// Used both when the data has run out and when a count claims more records than the remaining
// bytes could hold.
const wchar_t* const g_sTruncatedMessage =
    L"The file appears to be damaged (truncated). Will try to recover as much data as possible.";

namespace
{
// For string counts that are negative or larger than what is left of the file.
const wchar_t* const sInvalidStringMessage = L"Invalid string encountered. The file may be damaged.";

// Output is gathered in memory and handed to the writing thread in large
// pieces; a few of them take turns, so that filling goes on while the system
// copies. Larger ones would write no faster and only add to a save's memory.
const size_t nOutBufferSize = size_t(512) << 10;
// With 512 KiB each, the four buffers take 2 MiB during a save.
const size_t nOutBuffers = 4;
// The smallest child record: class byte, one int32 and the child count.
const unsigned nMinChildRecordBytes = 9;

// Threads that encode a save: one per processor, at most four (the walk is
// bound by memory, so more add little and load the machine).
unsigned DefaultSaveThreads()
{
    // hardware_concurrency may answer 0 when the number is unknown; the save then runs with one
    // thread. Sixteen processors give four.
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : std::min(n, 4u);
}

long ElapsedMs(const wxStopWatch& sw) { return static_cast<long>(sw.Time()); }

std::string ToPath8(const std::wstring& s) { return tToUTF8(s); }

// Puts a little-endian unit together byte by byte, so p needs no alignment and the byte order of
// the machine does not matter: the bytes 3D D8 give 0xD83D.
inline unsigned UnitAt(const unsigned char* p, size_t i)
{
    return static_cast<unsigned>(p[2 * i]) | (static_cast<unsigned>(p[2 * i + 1]) << 8);
}

// Widens the nWidenBlock units at p into pOut unless one of them is a
// surrogate (then false, nothing written).
#if defined(__SSE2__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr size_t nWidenBlock = 8;
// Reads 16 bytes and writes eight wide characters. The test comes before the first store, which
// keeps the promise that nothing is written on false.
inline bool WidenBlock(const unsigned char* p, wchar_t* pOut)
{
    // The stores below put 32-bit lanes straight over pOut, which is right only for 4-byte wide
    // characters.
    static_assert(sizeof(wchar_t) == 4, "wide characters are 32 bits");
    // The unaligned load is needed because a text can start at any byte of the file.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Surrogates, D800 to DFFF, share their top five bits. Masked with 0xF800, 0xDC12 becomes
    // 0xD800 and is caught, while 0xE000 stays 0xE000 and passes.
    const __m128i vHigh = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xF800)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(vHigh, _mm_set1_epi16(static_cast<short>(0xD800)))) != 0)
        return false;
    const __m128i vZero = _mm_setzero_si128();
    // Interleaving with zeros puts a zero upper half behind each unit, which on a little-endian
    // machine is the unit widened to 32 bits. The low four units go to pOut and the high four to
    // pOut + 4.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut), _mm_unpacklo_epi16(v, vZero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut + 4), _mm_unpackhi_epi16(v, vZero));
    return true;
}
// The same for four units, which reads and writes nothing beyond them.
inline bool WidenFour(const unsigned char* p, wchar_t* pOut)
{
    // Loads exactly eight bytes, so a four-unit text at the very end of the mapping is not read
    // past.
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    const __m128i vHigh = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xF800)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(vHigh, _mm_set1_epi16(static_cast<short>(0xD800)))) != 0)
        return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut), _mm_unpacklo_epi16(v, _mm_setzero_si128()));
    return true;
}
// Texts of four to seven units, most headwords, labels and notes: two runs
// of four, overlapping, unless a surrogate is among them (then false; what
// was written is written again unit by unit).
inline bool WidenShort(const unsigned char* p, size_t nUnits, wchar_t* pOut)
{
    // Six units are done as units 0 to 3 and then 2 to 5; the two in the middle are written twice
    // with the same values. With four units both runs are the same one.
    return nUnits >= 4 && nUnits < nWidenBlock && WidenFour(p, pOut) &&
           WidenFour(p + 2 * (nUnits - 4), pOut + (nUnits - 4));
}
#else
constexpr size_t nWidenBlock = 16;
// The portable form keeps the same contract as the vector one: the first loop only tests and the
// second only writes, so a block with a surrogate leaves pOut untouched.
inline bool WidenBlock(const unsigned char* p, wchar_t* pOut)
{
    // Becomes 1 if any unit of the block is a surrogate; the loop has no early exit.
    unsigned uSurrogates = 0;
    for (size_t k = 0; k < nWidenBlock; ++k)
        uSurrogates |= (UnitAt(p, k) & 0xF800) == 0xD800;
    if (uSurrogates)
        return false;
    for (size_t k = 0; k < nWidenBlock; ++k)
        pOut[k] = static_cast<wchar_t>(UnitAt(p, k));
    return true;
}
// Answering false sends DecodeUTF16 into its general loop, which handles short texts as well.
inline bool WidenShort(const unsigned char*, size_t, wchar_t*) { return false; }
#endif

// Decodes nUnits UTF-16LE units at p into pOut (room for nUnits), joining
// surrogate pairs; answers the number of characters written. Runs of units
// without a surrogate (nearly all text) are widened a block at a time.
size_t DecodeUTF16(const unsigned char* p, size_t nUnits, wchar_t* pOut)
{
    // Settles texts of four to seven units without a surrogate. After false, pOut may hold part of
    // the text, which the loop below overwrites from the start.
    if (WidenShort(p, nUnits, pOut))
        return nUnits;
    // nOut counts characters and i counts units. They are equal until the first pair is joined;
    // after that nOut is smaller, so writing at nOut stays within the nUnits places of pOut.
    size_t nOut = 0;
    size_t i = 0;
    // With blocks of eight, a plain text of 20 units is done as units 0 to 7, 8 to 15 and then 12
    // to 19. A block that contains a surrogate goes through the unit loop, and the next round
    // tries blocks again.
    while (i < nUnits)
    {
        if (nUnits - i >= nWidenBlock && WidenBlock(p + 2 * i, pOut + nOut))
        {
            nOut += nWidenBlock;
            i += nWidenBlock;
            continue;
        }
        // The tail of a text of a block or more, while no pair was joined
        // (so that each unit still has its own place): the last whole block,
        // overlapping what is done, widened again.
        if (i > 0 && nOut == i && nUnits - i < nWidenBlock && nUnits >= nWidenBlock &&
            WidenBlock(p + 2 * (nUnits - nWidenBlock), pOut + (nUnits - nWidenBlock)))
            return nUnits;
        // One unit at a time up to the next block.
        const size_t nEnd = std::min(nUnits, i + nWidenBlock);
        // A pair that starts on the last unit before nEnd takes i to nEnd + 1. That is still at
        // most nUnits, because the second half was checked to exist.
        while (i < nEnd)
        {
            const unsigned u = UnitAt(p, i);
            if (u >= 0xD800 && u < 0xDC00 && i + 1 < nUnits)
            {
                const unsigned u2 = UnitAt(p, i + 1);
                if (u2 >= 0xDC00 && u2 < 0xE000)
                {
                    // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    pOut[nOut++] = static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (u2 - 0xDC00));
                    i += 2;
                    continue;
                }
            }
            // A surrogate without its partner is kept as a character of its own, so damaged text
            // loses no units.
            pOut[nOut++] = static_cast<wchar_t>(u);
            ++i;
        }
    }
    // Smaller than nUnits by the number of joined pairs; callers must end the text here and not at
    // the stored count.
    return nOut;
}
}

// ---------------------------------------------------------------------------
// Life cycle

tcKelvoniFile::tcKelvoniFile() { tDebugContextEnter(L"tcKelvoniFile"); }

// Frees the cached model elements and the mapping. The export options must be gone by now;
// ExportDictionary drops them before it returns.
tcKelvoniFile::~tcKelvoniFile()
{
    ClearTypeCache();
    CloseInputStream();
    if (m_nOutFD >= 0)
        ::close(m_nOutFD);
    tSoftAssert(!m_pEO, "vkVKInterface", __LINE__, "!m_pEO");
    tDebugContextLeave(L"tcKelvoniFile");
}

// Only notes the path and resets the load state; the file itself is opened by Load0. A null path
// is told apart from an empty one by m_bHavePath.
int tcKelvoniFile::OpenDatasource(const wchar_t* sPath)
{
    m_sPath = sPath ? sPath : L"";
    m_bHavePath = sPath != nullptr;
    // tSoftAssert answers true when its condition fails, so the negation lets the body run only
    // with a document. The other uses follow the same rule.
    if (!tSoftAssert(m_pDoc != nullptr, "vkVKInterface", __LINE__, "m_pDoc!=NULL"))
        m_pDoc->SetDocumentPath(GetRelativeRoot().ToStdWstring());
    // Makes the next LoadDictionary call start again with the header.
    m_nStep = 0;
    m_bDefaultDTD = false;
    m_bResort = false;
    m_bSortSubstituted = false;
    return 1;
}

wxString tcKelvoniFile::GetDatasource() { return m_bHavePath ? wxString(m_sPath) : wxString(); }

// The directory of the data source including its volume, or an empty string without a path.
// OpenDatasource gives it to the document as its path.
wxString tcKelvoniFile::GetRelativeRoot()
{
    if (!m_bHavePath)
        return wxString();
    return wxFileName(wxString(m_sPath)).GetPath(wxPATH_GET_VOLUME);
}

// The list is filled while sections of version 47 and above are read, and again by a successful
// save.
bool tcKelvoniFile::CanRestore() { return !m_aRestoreIDs.empty(); }

// The two lists run in parallel: entry i of one is the node ID whose record position is entry i of
// the other. They must be cleared and swapped together.
void tcKelvoniFile::ClearRestoreInfo()
{
    m_aRestoreIDs.clear();
    m_aRestorePositions.clear();
}

// Maps the file at m_sPath. The old pointer is overwritten without being unmapped, so an earlier
// mapping has to be closed first, as SaveEntire does. On failure m_pInput keeps its value.
bool tcKelvoniFile::OpenInputStream()
{
    m_nPos = 0;
    unsigned long long uSize = 0;
    void* p = tMapFile(wxString(m_sPath), uSize);
    if (!p)
        return false;
    m_pInput = static_cast<const unsigned char*>(p);
    m_nInputSize = uSize;
    return true;
}

// Can be called with nothing mapped. The version goes back to 0, which the rest of the class takes
// as "no file read", and the restore positions go because they point into this mapping.
void tcKelvoniFile::CloseInputStream()
{
    if (m_pInput)
        tUnmapFile(const_cast<unsigned char*>(m_pInput));
    m_pInput = nullptr;
    m_nInputSize = 0;
    m_nPos = 0;
    m_nInputReleased = 0;
    m_nFileVersion = 0;
    ClearRestoreInfo();
}

// Gives the pages the reader has passed back to the system, so a large file does not stay resident
// while its tree is built. bAll skips the 1 MiB threshold and is used once the tree is complete.
void tcKelvoniFile::ReleaseReadInput(bool bAll)
{
    // Enough to make the call worth it, little enough to keep the resident
    // part of the file small.
    const uint64_t nBatch = uint64_t(1) << 20;
    // After a truncated read m_nPos lies beyond the end; the minimum keeps the range inside the
    // mapping.
    const uint64_t nRead = std::min(m_nPos, m_nInputSize);
    if (!m_pInput || nRead <= m_nInputReleased || (!bAll && nRead - m_nInputReleased < nBatch))
        return;
    // Asked only here: the reader calls this after every entry.
    const uint64_t nPage = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    // Rounds down to whole pages: with 4096-byte pages, 1050000 bytes read give 256 pages, or
    // 1048576. The page still being read stays, and m_nInputReleased remains on a page boundary,
    // as madvise requires of its start address.
    const uint64_t nEnd = nRead / nPage * nPage;
    if (nEnd <= m_nInputReleased)
        return;
    // The mapping is read-only, so dropping its pages loses nothing.
    madvise(const_cast<unsigned char*>(m_pInput) + m_nInputReleased, static_cast<size_t>(nEnd - m_nInputReleased),
            MADV_DONTNEED);
    m_nInputReleased = nEnd;
}

// Makes a detached node for an element type ID. The first node of a type goes through the
// document's look-up and fills a slot; later ones are made from the slot's element and model.
// rnClass is set only through the cache, so the caller must ask the node itself when it is
// unchanged. Null means the node could not be made.
tcNode* tcKelvoniFile::AllocateChildByID(unsigned nID, int& rnClass)
{
    // Only while the tree is read: afterwards (Restore) the schema may have
    // changed and the cache would be stale.
    if (!m_bCollectRefs)
        return m_pDoc->AllocateElementByID(nID, false, false);
    // Types whose IDs leave the same remainder share a slot and displace each other. That costs a
    // new look-up but gives no wrong node, because the slot's ID is compared.
    tsTypeCacheSlot& slot = m_aTypeCache[nID % (sizeof m_aTypeCache / sizeof m_aTypeCache[0])];
    if (!slot.pElement || slot.nID != nID)
    {
        // An unknown ID answers null and leaves the slot with the type it had.
        tcNode* pNode = m_pDoc->AllocateElementByID(nID, false, false);
        if (pNode)
        {
            // The slot owns its model and must delete the displaced one; the element type it also
            // points to is not the slot's to delete.
            delete slot.pModel;
            slot.nID = nID;
            slot.pElement = pNode->GetElement();
            slot.pModel = m_pDoc->AllocateElement(slot.pElement, false, false);
            // The element type decides the class a node is made of.
            slot.nClass = pNode->GetClassType();
            rnClass = slot.nClass;
        }
        return pNode;
    }
    tcNode* pNode = m_pDoc->AllocateElementNode(slot.pElement);
    if (!pNode)
        return nullptr;
    // Copying from the model is the short way; without a model, or when the copy is refused, the
    // element is set in the ordinary way.
    if (!(slot.pModel && pNode->SetElementLike(*slot.pModel)))
        pNode->SetElementWithText(slot.pElement, false, nullptr, nullptr);
    rnClass = slot.nClass;
    return pNode;
}

// The slots point at element types of the current schema, so Load1 empties them before and after
// it reads the tree.
void tcKelvoniFile::ClearTypeCache()
{
    for (tsTypeCacheSlot& slot : m_aTypeCache)
    {
        delete slot.pModel;
        slot = tsTypeCacheSlot();
    }
}

// ---------------------------------------------------------------------------
// Read primitives

namespace
{
// Tests the position first and then subtracts, so nothing wraps: at position 101 of 100 the first
// test fails before 100 - 101 could turn into a huge unsigned number, and a large nWant is never
// added to nPos.
inline bool Fits(uint64_t nPos, uint64_t nSize, uint64_t nWant) { return nPos <= nSize && nSize - nPos >= nWant; }
}

// Answers -1 when the bytes are missing. The position moves on regardless, so a short file ends up
// beyond its size and is recognised as truncated.
short tcKelvoniFile::Load_Int16()
{
    short n = -1;
    if (Fits(m_nPos, m_nInputSize, 2))
    {
        const unsigned char* p = m_pInput + m_nPos;
        n = static_cast<short>(static_cast<unsigned>(p[0]) | (static_cast<unsigned>(p[1]) << 8));
    }
    m_nPos += 2;
    return n;
}

// Copies the stored bytes as they are, through memcpy because the position need not be aligned.
// Missing bytes give -1.
float tcKelvoniFile::Load_Float()
{
    float f = -1.0f;
    if (Fits(m_nPos, m_nInputSize, 4))
        std::memcpy(&f, m_pInput + m_nPos, 4);
    m_nPos += 4;
    return f;
}

// On false the destination is unchanged, which is why the callers that read a GUID zero it first.
// A size of 0 succeeds without touching pDest.
bool tcKelvoniFile::Load_Data(void* pDest, unsigned nSize)
{
    bool bOK = Fits(m_nPos, m_nInputSize, nSize);
    if (bOK && nSize)
        std::memcpy(pDest, m_pInput + m_nPos, nSize);
    m_nPos += nSize;
    return bOK;
}

// Missing bytes are noted as truncation and answered with the current time, while stored fields
// that form no date give an invalid wxDateTime.
wxDateTime tcKelvoniFile::Load_Timestamp()
{
    const bool bFits = Fits(m_nPos, m_nInputSize, KELVONI_TIMESTAMP_SIZE);
    const unsigned char* p = bFits ? m_pInput + m_nPos : nullptr;
    m_nPos += KELVONI_TIMESTAMP_SIZE;
    if (!bFits)
    {
        CheckTruncated();
        return wxDateTime::Now();
    }
    // Fields that form no date are kept as "no date".
    wxDateTime dt;
    if (!tDecodeKelvoniTimestamp(p, dt))
        return wxDateTime();
    return dt;
}

// Only the first damage is reported; what follows from it would be noise. The flag it sets is what
// the reading loops test in order to stop.
void tcKelvoniFile::MarkDamaged(const wxString& sText)
{
    if (m_bTruncated)
        return;
    m_bTruncated = true;
    AddLoadError(sText);
}

// Answers true even when the damage was already noted, so that a caller can return the result
// directly as "the data ran out".
bool tcKelvoniFile::NoteTruncated()
{
    if (!m_bTruncated)
        MarkDamaged(g_sTruncatedMessage);
    return true;
}

// Reads a unit count and decodes the text into the buffer pAlloc provides, which needs room for
// that many characters and a terminating zero. An empty string answers true without calling
// pAlloc, so whatever the target held stays. A bad count, or no buffer, answers false.
template <typename F>
bool tcKelvoniFile::Load_CountedUTF16Into(F pAlloc)
{
    const uint64_t nStart = m_nPos;
    int nCount = Load_Int();
    if (nCount == 0 && m_nPos <= m_nInputSize)
        return true;
    // Checked before allocating, so a damaged count cannot ask for more memory than the rest of
    // the file justifies.
    if (nCount < 0 || m_nPos >= m_nInputSize || !CountFits(nCount, 2))
    {
        // If the count began inside the file, the string is named as invalid. If the file had
        // already ended before it, this is ordinary truncation.
        if (m_nPos <= m_nInputSize || nStart < m_nInputSize)
            MarkDamaged(sInvalidStringMessage);
        else
            CheckTruncated();
        return false;
    }
    wchar_t* pOut = pAlloc(static_cast<unsigned>(nCount));
    const unsigned char* p = m_pInput + m_nPos;
    // Moved on before the buffer is tested, so the next field is still found when pAlloc gave
    // none.
    m_nPos += static_cast<uint64_t>(nCount) * 2;
    if (!pOut)
        return false;
    // Joined pairs make n smaller than nCount, so the terminator goes behind the last decoded
    // character.
    size_t n = DecodeUTF16(p, static_cast<size_t>(nCount), pOut);
    pOut[n] = 0;
    return true;
}

// Reads a string in one of three stored forms: zero-terminated in files older than nFromVersion,
// otherwise counted as UTF-16 or as single bytes, depending on the text flag. Passing 0 means that
// the field is counted in every version. The result points into m_sLastString and lasts until the
// next call, so callers that read on first copy it.
const wchar_t* tcKelvoniFile::Load_StringNew(int nFromVersion)
{
    m_sLastString.clear();
    if (m_nFileVersion < nFromVersion)
    {
        // The terminated windows-1252 form of old files.
        uint64_t nEnd = m_nPos;
        while (nEnd < m_nInputSize && m_pInput[nEnd] != 0)
            ++nEnd;
        if (nEnd >= m_nInputSize)
        {
            // No terminator before the end: one past the size marks the position as truncated for
            // CheckTruncated.
            m_nPos = m_nInputSize + 1;
            CheckTruncated();
            return m_sLastString.c_str();
        }
        vkMBToWC_C(22, reinterpret_cast<const char*>(m_pInput + m_nPos), static_cast<unsigned>(nEnd - m_nPos),
                   m_sLastString);
        // Steps over the text and its zero byte.
        m_nPos = nEnd + 1;
        return m_sLastString.c_str();
    }
    if (m_bTextFlag)
    {
        // Decoded straight into the kept string, cut at the first NUL as a
        // C string would be.
        Load_CountedUTF16Into([&](unsigned n) {
            // One place more than the count, for the terminator that the decoder writes.
            m_sLastString.resize(static_cast<size_t>(n) + 1);
            return &m_sLastString[0];
        });
        // Removes that extra place, the places freed by joined pairs and everything from the first
        // zero on: "ab", a zero and "cd" come out as "ab". After a failed read the string is
        // empty.
        m_sLastString.resize(std::wcslen(m_sLastString.c_str()));
        return m_sLastString.c_str();
    }
    // The single-byte counted form: a count of n is followed by n bytes, hence the check for one
    // byte per character.
    const uint64_t nStart = m_nPos;
    int nCount = Load_Int();
    if (nCount == 0 && m_nPos <= m_nInputSize)
        return m_sLastString.c_str();
    if (nCount < 0 || m_nPos >= m_nInputSize || !CountFits(nCount, 1))
    {
        if (nStart < m_nInputSize)
            MarkDamaged(sInvalidStringMessage);
        else
            CheckTruncated();
        return m_sLastString.c_str();
    }
    vkMBToWC_C(22, reinterpret_cast<const char*>(m_pInput + m_nPos), static_cast<unsigned>(nCount), m_sLastString);
    m_nPos += static_cast<uint64_t>(nCount);
    return m_sLastString.c_str();
}

// The node provides the buffer, so the text is decoded straight into its final place. A count of 0
// leaves the node as it was made.
void tcKelvoniFile::Load_String_TextNode(tcText* pText)
{
    Load_CountedUTF16Into([pText](unsigned n) { return pText->AllocTextSpace(n); });
}

void tcKelvoniFile::Load_String_CDATANode(tcCDATA* pCDATA)
{
    Load_CountedUTF16Into([pCDATA](unsigned n) { return pCDATA->AllocTextSpace(n); });
}

// Reads one string attribute into slot nIndex of the node. In both stored forms an empty string
// leaves the attribute unset, so that its default still shows.
void tcKelvoniFile::Load_String_AttrS(tcNode* pNode, int nIndex)
{
    if (m_bTextFlag)
    {
        // A count of 0 leaves the slot's default in place.
        Load_CountedUTF16Into([pNode, nIndex](unsigned n) { return pNode->AllocAttributeS(nIndex, n); });
        return;
    }
    const wchar_t* s = Load_StringNew(0);
    if (*s)
        pNode->SetAttributeS(pNode->GetAttrDesc(nIndex), s);
}

// ---------------------------------------------------------------------------
// Loading

int tcKelvoniFile::LoadDictionary(int& nPercent, wchar_t* sMessage)
{
    // Each call runs one step chosen by m_nStep and answers its result: 1 from the first two steps
    // means that more follows, 0 from Load2 means done, and a negative value means failure.
    // nPercent is a fixed mark per step, 10, 90 and 100.
    wxString sContext = wxString::Format(L"LoadD(%d)", static_cast<int>(m_nStep + 1));
    tcDebugContext ctx(sContext.wc_str());
    wxStopWatch sw;
    vkLog(L"tcKelvoniFile::LoadDictionary[%d of 3]", static_cast<int>(m_nStep + 1));
    int nResult = -1;
    switch (m_nStep)
    {
    case 0:
        nResult = Load0();
        nPercent = 10;
        // The step advances even after a failure. Load1 then finds nothing mapped and answers -1.
        ++m_nStep;
        break;
    case 1:
        nResult = Load1();
        nPercent = 90;
        ++m_nStep;
        break;
    default:
        nResult = Load2();
        nPercent = 100;
        // Only writes the schema to the log; nothing is changed.
        if (m_pDoc && m_pDoc->GetDTD())
        {
            tcDTD* pDTD = m_pDoc->GetDTD();
            vkLog(L"DTD: %d elements, %d entities", static_cast<int>(pDTD->GetNumElements()),
                  static_cast<int>(pDTD->GetNumEntities()));
            for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
            {
                tcElement* pElement = pDTD->GetElement(static_cast<int>(i));
                vkLog(L"[%s %d]", pElement->GetName(), static_cast<int>(pElement->GetID()));
                for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
                {
                    tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(a));
                    vkLog(L"    %s [%d, %08x] %d", pAttr->GetName(), static_cast<int>(pAttr->GetID()),
                          static_cast<unsigned>(pAttr->GetFlags()), static_cast<int>(pAttr->GetType()));
                }
            }
        }
        break;
    }
    // A failed step leaves nothing mapped.
    if (nResult < 0)
        CloseInputStream();
    OldPOS_Cleanup();
    if (sMessage)
    {
        wxString sText = g_LocEngine.FindTranslation("WQDICT_LOADING");
        // wcsncpy fills up the rest with zeros and leaves a long text unterminated. The buffer
        // therefore needs 8192 characters whatever the length of the text, and the last one is set
        // by hand.
        wcsncpy(sMessage, sText.wc_str(), 8191);
        sMessage[8191] = 0;
    }
    // Files before version 47 had no paragraph settings: entries start as an
    // indented paragraph.
    if ((m_nFileVersion <= 46 || !m_pInput) && m_pDoc)
        tKelvoniSetOldEntryParagraphStyle(m_pDoc);
    vkLog(L"LoadFile: Took %d ms", static_cast<int>(ElapsedMs(sw)));
    return nResult;
}

// Maps the file, checks the header and leaves m_nPos behind it. The state of an earlier load is
// reset first. Each failure adds one message and answers -1.
int tcKelvoniFile::Load0()
{
    m_aEntryTimes.clear();
    OldPOS_Cleanup();
    m_bGaSaSeCreated = false;
    m_bTruncated = false;
    m_nFileVersion = 0;
    m_bRefSeparator = false;
    if (!OpenInputStream())
    {
        // A name that is no file may be a connection string with its
        // password.
        AddLoadError(wxString::Format(g_LocEngine.FindTranslation("WQDICT_COULD_NOT_OPEN"),
                                      tMaskSecrets(m_sPath).c_str()));
        return -1;
    }
    // This reader keeps its own position; the class's m_nPos is set only once the header is
    // accepted.
    tcKelvoniReader r(m_pInput, static_cast<size_t>(m_nInputSize));
    tsKelvoniHeader h;
    teKelvoniHeaderResult eHeader = tReadKelvoniHeader(r, h);
    if (eHeader == KELVONI_HEADER_BADMAGIC || eHeader == KELVONI_HEADER_TRUNCATED)
    {
        CloseInputStream();
        AddLoadError(L"The file has an invalid header, and does not appear to be a valid KelvoniLex database file.");
        return -1;
    }
    // Both settings are needed after the header is gone: the separator flag when Load1 reads the
    // schema section, the text flag for strings throughout the file.
    m_bRefSeparator = h.m_bRefSeparator;
    m_bTextFlag = h.m_bTextUTF16;
    if (eHeader == KELVONI_HEADER_BADVERSION)
    {
        // One text per reason: a file too old is no case for a newer program.
        if (h.m_nFileVersion < KELVONI_FILE_VERSION_MIN)
            AddLoadError(wxString::Format(g_LocEngine.FindTranslation("WQDICT_OLDER_VERSION"), h.m_nFileVersion,
                                          static_cast<int>(KELVONI_FILE_VERSION_MIN)));
        else
            AddLoadError(wxString::Format(g_LocEngine.FindTranslation("WQDICT_NEWER_VERSION"), h.m_nFileVersion,
                                          static_cast<int>(KELVONI_FILE_VERSION)));
        CloseInputStream();
        return -1;
    }
    // A second, separate limit: a version the header check accepts can still be below what the
    // code behind it reads.
    if (h.m_nFileVersion < KELVONI_FILE_VERSION_READ_MIN)
    {
        AddLoadError(wxString::Format(L"This file was written in format version %d, which this program cannot "
                                      L"read; it reads versions %d to %d.",
                                      h.m_nFileVersion, static_cast<int>(KELVONI_FILE_VERSION_READ_MIN),
                                      static_cast<int>(KELVONI_FILE_VERSION)));
        CloseInputStream();
        return -1;
    }
    // Entries stored under sort version 4 or below are sorted again by Load1 once the tree is
    // complete.
    if (h.m_nSortVersion <= 4)
        m_bResort = true;
    m_nFileVersion = h.m_nFileVersion;
    m_nPos = KELVONI_HEADER_SIZE;
    vkLog(L"Load: File version: %d Sort version: %d", m_nFileVersion, h.m_nSortVersion);
    return 1;
}

// Reads everything behind the header. The calls follow the order of the file, since each part
// starts where the previous one ended: timestamp, next ID, schema and styles, sort methods, tree,
// sounds, blocks. Damage in the tree still answers 1 and keeps what was read, while a damaged
// schema section ends the load.
int tcKelvoniFile::Load1()
{
    if (!m_pInput || !m_pDoc)
        return -1;
    const int v = m_nFileVersion;
    if (v >= 28)
        m_pDoc->SetTimestamp(Load_Timestamp());
    // Up to version 21 this place holds a counted list of 8-byte items, which is skipped. The next
    // ID is worked out from the tree further down.
    if (v <= 21)
    {
        int n = Load_Int();
        if (CountFits(n, 8))
            m_nPos += static_cast<uint64_t>(n) * 8;
        else
            CheckTruncated();
    }
    else
    {
        tcIDAssigner* pIDAssigner = m_pDoc->GetIDAssigner();
        int nNext = Load_Int();
        if (!tSoftAssert(pIDAssigner != nullptr, "vkVKInterface", __LINE__, "pIDAssigner!=NULL"))
            pIDAssigner->m_nNextID = static_cast<unsigned>(nNext);
    }

    if (v >= 30)
    {
        vkLog(L"Load: DTD and Styles");
        if (m_nPos > m_nInputSize)
            m_nPos = m_nInputSize + 1;
        const uint64_t nLeft = m_nPos <= m_nInputSize ? m_nInputSize - m_nPos : 0;
        // The stream covers just the bytes from m_nPos on, so its position after the call is the
        // length of the section.
        wxMemoryInputStream in(m_pInput + (m_nPos <= m_nInputSize ? m_nPos : m_nInputSize),
                               static_cast<size_t>(nLeft));
        std::vector<wxString> aMessages;
        // The header's setting holds only while this file's section is read.
        g_bDTDKeepRefSeparators = m_bRefSeparator;
        int nDTD = Load_DTDAndStyles(&in, m_pDoc, v, m_bTextFlag, &aMessages);
        g_bDTDKeepRefSeparators = false;
        for (const wxString& s : aMessages)
            AddLoadError(s);
        const wxFileOffset nUsed = in.TellI();
        // The sort methods and the tree follow the section, so a section that
        // used up the rest of the file was cut short.
        if (nDTD < 0 || nUsed < 0 || static_cast<uint64_t>(nUsed) >= nLeft)
        {
            m_nPos = m_nInputSize + 1;
            // The section reader names the damage it stopped at; that is the
            // one warning.
            if (nDTD < 0 && !aMessages.empty())
                m_bTruncated = true;
            CheckTruncated();
        }
        else
            m_nPos += static_cast<uint64_t>(nUsed);
        // No node can be made without its element type, so unlike damage in the tree this is
        // fatal.
        if (CheckTruncated())
        {
            CloseInputStream();
            return -1;
        }
    }
    else
    {
        // The fixed schema that files before the schema section imply.
        CreateDefaultVantorDTD(m_pDoc);
        // Tells Load2 to put the children into the order of the schema.
        m_bDefaultDTD = true;
    }
    // Version 30 gets these as well, although it already has a schema section of its own.
    if (v <= 30)
        CreateDefaultEntities(m_pDoc);

    // Has to come before the tree, both because the file stores it there and because it can set
    // m_bResort, which is tested below.
    LoadSortMethods();

    vkLog(L"Load: Document Tree");
    // The root's class byte is read only to move on; the class follows from the element type.
    if (v >= 49)
        Load_Byte();
    int nRootType = Load_Int();
    tcNode* pRootNode = m_pDoc->AllocateElementByID(static_cast<unsigned>(nRootType), false, false);
    if (!pRootNode)
    {
        AddLoadError(wxString::Format(L"Error allocating document top-level root node (element type ID %d) "
                                      L"(document possibly corrupted or truncated?)",
                                      nRootType));
        return -1;
    }
    if (!pRootNode->IsClass(NODE_DICTIONARY))
    {
        // A schema whose type 1 is no dictionary cannot hold a document.
        delete pRootNode;
        AddLoadError(wxString::Format(L"Error allocating document top-level root node (element type ID %d) "
                                      L"(document possibly corrupted or truncated?)",
                                      nRootType));
        return -1;
    }
    tcDictionary* pDictionary = static_cast<tcDictionary*>(pRootNode);
    // From here on the dictionary is reached through the document; the failure path above had to
    // delete the node itself.
    m_pDoc->SetDictionary(pDictionary);

    ClearRestoreInfo();
    wxStopWatch swTree;
    m_apLoadedRefs.clear();
    m_apLoadedEntries.clear();
    // Turns on the type cache and the collecting of references and entries for exactly the time
    // the tree is read.
    m_bCollectRefs = true;
    ClearTypeCache();
    int nTree = 0;
    {
        // Texts are filled in after their nodes were made: they too belong
        // in the document's storage.
        tcNodeStoreScope scope(m_pDoc->GetNodeStore());
        // While the caller holds the load events back (and no deferral of
        // this thread would record them), every insertion's trigger would be
        // dropped: the tree reader then makes none.
        m_bInsertsUnseen = Evt_NodeInserted.GetSuppressCount() > 0 && !tcThreadDeferral::Current();
        nTree = LoadNode(pDictionary, 0);
        m_bInsertsUnseen = false;
        ClearTypeCache();
        tNodeStoreSettle();
    }
    m_bCollectRefs = false;
    // The collected lists may stand in for a walk of the tree only if they still match its order.
    // A re-sort would move the entries, so the lists are not used then.
    m_bRefsCollected = v >= 47 && !m_bResort;
    ReleaseReadInput(true);
    vkLog(L"TIMETAKEN:LOADTREE:Took %dms", static_cast<int>(ElapsedMs(swTree)));
    // Gives the dictionary the ID 1 when its record held 0.
    if (pDictionary->GetID() == 0)
        pDictionary->SetID(1);
    if (v <= 31)
        ConvertOldPartsOfSpeech();

    if (nTree >= 0)
    {
        // Runs before the references are resolved, so the entry index is built from the final
        // order.
        if (m_bResort)
        {
            wxStopWatch swSort;
            for (int i = 0; i < pDictionary->GetNumSections(); ++i)
                if (tcLanguage* pSection = pDictionary->GetLanguage(i))
                    pSection->ResortEntries(true, false, false);
            vkLog(L"RE-SORTING:TIME TAKEN:%d ms", static_cast<int>(ElapsedMs(swSort)));
        }
        if (v <= 21 && m_pDoc->GetIDAssigner())
        {
            // These files kept no next ID.
            std::vector<tcNode*> apAll;
            pDictionary->GetAllDescendants(apAll);
            unsigned nMax = pDictionary->GetID();
            // With 57 as the highest ID in the tree, the next one handed out is 58.
            for (tcNode* p : apAll)
                nMax = std::max(nMax, p->GetID());
            m_pDoc->GetIDAssigner()->m_nNextID = nMax + 1;
            vkLog(L"RECALCULATED NEXT ID: %d", static_cast<int>(nMax + 1));
        }
        // Adds the SoundPath attribute to the root type unless one of that name exists. It gets ID
        // 8 when that is free on this type, and otherwise a newly assigned one.
        if (v <= 42)
        {
            tcElement* pRootType = m_pDoc->GetDTD()->GetElementByID(1);
            if (pRootType && !pRootType->FindAttributeByName(L"SoundPath"))
                AddElementAttribute(m_pDoc, pRootType, L"SoundPath", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr,
                                    pRootType->FindAttributeByID(8) ? static_cast<int>(m_pDoc->GetDTD()->AssignTypeID())
                                                                    : 8,
                                    0, false, true);
        }
        // Sounds are read from the current position, which means nothing after damage; the same
        // holds for the blocks below.
        if (v >= 28 && v <= 42 && !m_bTruncated)
            LoadSounds();
        if (v <= 45)
            CreateModifiedAttribute();
        // Needs the complete tree, since a reference may name an entry that stands later in the
        // file.
        ResolveReferences();
        if (v >= 35 && !m_bTruncated)
            LoadBlocks();
        // Users and masks are kept inside blocks, so the blocks must have been read first.
        ReadUsersAndMasks();
        m_pDoc->OnLoaded();
    }
    // A failed tree read resolves nothing: no list of it outlives the load.
    m_apLoadedEntries.clear();
    // Cleared here too because ResolveReferences, which normally empties the lists, is skipped
    // when the tree failed.
    m_apLoadedRefs.clear();
    m_bRefsCollected = false;
    m_aEntryTimes.clear();
    if (m_pDoc->GetIDAssigner())
        vkLog(L"NEXT ID: %d", static_cast<int>(m_pDoc->GetIDAssigner()->GetNextID()));
    return nTree < 0 ? nTree : 1;
}

// Upgrades that need the whole tree, each tied to the version that made it unnecessary. Answers 0,
// where the earlier steps answer 1, to say that the load is complete.
int tcKelvoniFile::Load2()
{
    if (!m_pDoc || !m_pDoc->GetDictionary())
        return -1;
    const int v = m_nFileVersion;
    if (m_bDefaultDTD)
    {
        // Old files stored children in any order; the fixed schema decides.
        std::vector<tcNode*> apAll;
        // The nodes are listed before anything is moved, so the reordering does not disturb the
        // walk. Sections are left out below, which keeps the entries in their order.
        m_pDoc->GetDictionary()->GetAllDescendants(apAll);
        m_pDoc->GetDictionary()->ReorderChildren();
        for (tcNode* p : apAll)
            if (p->IsElementNode() && !p->IsKindOfClass(NODE_SECTION))
                p->ReorderChildren();
    }
    // Version 0 stands for "no file mapped" and is left out, here and in the next test.
    if (v > 0 && v <= 40)
        RemoveOldRootAttribute();
    if (v > 0 && v <= 41)
    {
        SetupDefaultAutonumbering(m_pDoc);
        tFixAutoNumbering(m_pDoc->GetDictionary());
    }
    // The conversion runs only when the old model is found. Its failure makes the whole load fail,
    // although the tree has been read.
    if (tDocumentUsesOldPCDATAModel(m_pDoc) && !tConvertDocumentFromOldAttrPCDATAModel(m_pDoc))
    {
        AddLoadError(L"Unable to convert document to new, improved Document Object Model - cannot proceed.");
        return -1;
    }
    return 0;
}

// Reads the sort methods, stored from version 40 on, and makes sure that the document ends up with
// one that works.
void tcKelvoniFile::LoadSortMethods()
{
    if (m_nFileVersion >= 40)
    {
        int nCount = Load_Int();
        // GUID, name count, configuration size.
        if (!CountFits(nCount, 24))
        {
            // A count of 0 that fails the size test is merely passed to CheckTruncated; any other
            // count is also marked as damage. Setting it to 0 then skips the loop.
            CheckTruncated();
            if (nCount != 0)
                MarkDamaged(g_sTruncatedMessage);
            nCount = 0;
        }
        for (int i = 0; i < nCount && !m_bTruncated; ++i)
        {
            _tGUID guid = {};
            Load_Data(guid.m_aBytes, 16);
            // Copied, because the returned pointer lasts only until the next string is read.
            std::wstring sName = Load_StringNew(0);
            int nSize = Load_Int();
            if (!CountFits(nSize, 1))
            {
                MarkDamaged(g_sTruncatedMessage);
                break;
            }
            tcSortMethod* pMethod = new tcSortMethod;
            pMethod->Init(guid);
            pMethod->SetName(sName.c_str());
            const unsigned char* pCfg = m_pInput + m_nPos;
            // Moved past the configuration before anyone interprets it, so the next method is
            // found whatever the plug-in makes of its data.
            m_nPos += static_cast<uint64_t>(nSize);
            // A count while reading makes no entries, so nothing compares:
            // the table sort (which never asks for a re-sort) keeps its block
            // and does not build its large tables.
            if (m_pMatchScan && dynamic_cast<tcSortTable*>(pMethod->GetSort()))
                pMethod->SetCfgData(nSize ? pCfg : nullptr, static_cast<unsigned>(nSize));
            else if (pMethod->GetSort() &&
                     pMethod->InitUsingCfgData(nSize ? pCfg : nullptr, static_cast<unsigned>(nSize)))
                m_bResort = true;
            if (!pMethod->GetSort())
            {
                // Keep the configuration for a later program that has the plug-in.
                pMethod->SetCfgData(nSize ? pCfg : nullptr, static_cast<unsigned>(nSize));
                AddLoadError(wxString::Format(L"Warning: Unable to find sorting plugin for: %s", sName.c_str()));
            }
            vkLog(L"LoadSortMethod(%d): name=%s size=%d", i, sName.c_str(), nSize);
            m_pDoc->AddSortMethod(pMethod);
        }
    }
    // A method whose plug-in was not found has no sort object. If that holds for all of them, or
    // there are none, the default sorting is set up.
    bool bAnyFound = false;
    for (int i = 0; i < m_pDoc->GetNumSortMethods(); ++i)
        bAnyFound = bAnyFound || m_pDoc->GetSortMethod(i)->GetSort();
    if (!bAnyFound)
        m_pDoc->SetupDefaultSorting();
    vkLog(L"NUM_SORT_METHODS: %d", m_pDoc->GetNumSortMethods());
    for (int i = 0; i < m_pDoc->GetNumSortMethods(); ++i)
    {
        const wchar_t* sName = m_pDoc->GetSortMethod(i)->GetName();
        vkLog(L"SORT[%d]: %s", i, sName ? sName : L"");
    }
}

// Reads the values in the order of the schema's attributes. The record holds no IDs or types, so
// each value must be read in exactly its stored length or everything behind it shifts. Answers 0
// on truncation too; only an unknown attribute type gives -1.
int tcKelvoniFile::Load_NodeAttributes(tcNode* pNode)
{
    tcElement* pElement = pNode->GetElement();
    const int nAttrs = static_cast<int>(pElement->GetNumAttributes());
    for (int i = 0; i < nAttrs; ++i)
    {
        tcAttribute* pAttr = pElement->GetAttribute(i);
        switch (pAttr->GetType())
        {
        case ATTR_CDATA:
        case ATTR_LUASCRIPT:
            Load_String_AttrS(pNode, i);
            break;
        case ATTR_NDATA:
        {
            int n = Load_Int();
            // Zero means "not set" and leaves the attribute alone. The position test keeps a value
            // made up for missing bytes out of the document.
            if (n != 0 && m_nPos <= m_nInputSize)
                pNode->SetAttributeI(pAttr, n);
            break;
        }
        case ATTR_LIST:
        {
            int n = Load_Int();
            if (n != 0 && m_nPos <= m_nInputSize)
                pNode->SetAttributeListID(pAttr, static_cast<unsigned>(n));
            break;
        }
        case ATTR_LISTN:
        case ATTR_LISTNS:
        {
            // A count followed by that many list item IDs. Checking four bytes per ID bounds the
            // loop below.
            int nCount = Load_Int();
            if (nCount == 0)
                break;
            if (!CountFits(nCount, 4))
            {
                CheckTruncated();
                MarkDamaged(g_sTruncatedMessage);
                return 0;
            }
            for (int j = 0; j < nCount; ++j)
                pNode->AddAttributeListID(pAttr, static_cast<unsigned>(Load_Int()));
            break;
        }
        default:
            // The length of such a value is unknown, so reading on would misread the rest of the
            // file; the load ends instead.
            AddLoadError(wxString::Format(L"Unknown attribute value, cannot load attribute %d (%s:%s)",
                                          static_cast<int>(pAttr->GetID()), pElement->GetName(),
                                          pNode->GetClassName()));
            return -1;
        }
        if (m_bTruncated)
            return 0;
    }
    return 0;
}

// Reads the record of a node that already exists, then its children. Text, CDATA and error nodes
// have neither ID nor attributes; other nodes start with their ID. A class of -1 asks the node for
// it. Answers 0 on truncation, so that the part already read is kept, and a negative value only
// for errors that end the load.
int tcKelvoniFile::LoadNode(tcNode* pNode, int nDepth, int nClass)
{
    const int v = m_nFileVersion;
    if (nClass < 0)
        nClass = pNode->GetClassType();
    if (nClass == NODE_TEXTNODE)
        Load_String_TextNode(static_cast<tcText*>(pNode));
    else if (nClass == NODE_CDATA)
        Load_String_CDATANode(static_cast<tcCDATA*>(pNode));
    else if (nClass == NODE_ERROR)
    {
        if (v >= 50)
            static_cast<tcErrorNode*>(pNode)->SetErrorType(static_cast<unsigned>(Load_Int()));
        else
        {
            // Before version 50 an error node held two strings; they are read only to get past
            // them.
            Load_StringNew(0);
            Load_StringNew(0);
        }
    }
    else
    {
        pNode->SetID(static_cast<unsigned>(Load_Int()));
        if (v <= 29)
            LoadOldRecord(pNode); // old records stand in for the attribute values
        else
        {
            // Some element types have extra fields between the ID and the attribute values. For
            // sections and entries the class is tested together with the type ID, because the
            // schema comes from the file and the cast depends on the class.
            const unsigned nType = pNode->GetElementTypeID();
            if (v <= 31 && (pNode->IsKindOfClass(NODE_ENTRY) || pNode->IsKindOfClass(NODE_SUBENTRY) || nType == 5))
                Load_PartOfSpeech(pNode);
            if (nType == 1)
                Load_Dictionary(static_cast<tcDictionary*>(pNode));
            else if (nType == 2 && pNode->IsKindOfClass(NODE_SECTION))
                Load_Language(static_cast<tcLanguage*>(pNode));
            else if (nType == 4 && pNode->IsKindOfClass(NODE_ENTRY))
                Load_Entry(static_cast<tcEntry*>(pNode));
            // From version 45 on, any type of this class has the reference records; before that
            // only type 6 has them.
            if (nClass == NODE_REFERENCES && (v >= 45 || nType == 6))
                Load_References(static_cast<tcReferences*>(pNode));
            if (!m_bTruncated && Load_NodeAttributes(pNode) < 0)
                return -1;
        }
    }
    if (CheckTruncated())
        return 0;
    return LoadChildren(pNode, nDepth, nClass);
}

// Reads the child count and then each child, calling LoadNode for the records, which in turn calls
// this method for the next level. Damage marks the file and answers 0, leaving the children read
// so far in place; a negative result comes from a failed child record or section scan and is
// passed up.
int tcKelvoniFile::LoadChildren(tcNode* pNode, int nDepth, int nClass)
{
    const int v = m_nFileVersion;
    const int nCount = Load_Int();
    if (nCount == 0 || CheckTruncated())
        return 0;
    // With 90 bytes left, at most ten children are possible. Without this test a damaged count
    // would reserve a huge list.
    if (!CountFits(nCount, nMinChildRecordBytes))
    {
        MarkDamaged(g_sTruncatedMessage);
        return 0;
    }
    // Limits the recursion, so a damaged file cannot use up the stack.
    if (nDepth >= MAX_NODE_DEPTH)
    {
        MarkDamaged(wxString::Format(L"File may be damaged! (Node records nest deeper than %d levels under node "
                                     L"%d)",
                                     static_cast<int>(MAX_NODE_DEPTH), static_cast<int>(pNode->GetID())));
        return 0;
    }
    // While a scan object is set, it takes over the children of each section with their count and
    // no nodes are made for them here.
    if (m_pMatchScan && nDepth == 1 && pNode->IsClass(NODE_SECTION))
        return m_pMatchScan->ScanSection(*this, pNode, nCount) ? 0 : -1;
    const bool bSection = pNode->GetElementTypeID() == 2 && v >= 47;
    // The sections under the root hold the entries that references name.
    const bool bCollectEntries = m_bCollectRefs && nDepth == 1 && pNode->IsClass(NODE_SECTION);
    // Most nodes hold a few children: unless someone watches them come in,
    // they go into a list fitted to them, without the list's header. A read
    // that stops short leaves no empty places behind.
    struct tsFittedList
    {
        tcNode* pNode = nullptr;
        ~tsFittedList()
        {
            if (pNode)
                pNode->DropEmptyPlacesAtEnd();
        }
    } fitted;
    // The fitted list is used only when nobody is told of the insertions; sections and children
    // that are collected get the ordinary reservation.
    if (!m_bInsertsUnseen || bSection || bCollectEntries)
        pNode->ReserveSpaceForChildren(nCount);
    else if (pNode->ReserveFittedChildren(nCount))
        fitted.pNode = pNode;
    if (bCollectEntries)
        m_apLoadedEntries.reserve(m_apLoadedEntries.size() + static_cast<size_t>(nCount));
    if (bSection)
    {
        // The count is bounded by the bytes left, so this cannot run away.
        m_aRestoreIDs.reserve(m_aRestoreIDs.size() + static_cast<size_t>(nCount));
        m_aRestorePositions.reserve(m_aRestorePositions.size() + static_cast<size_t>(nCount));
    }
    for (int i = 0; i < nCount && !m_bTruncated; ++i)
    {
        int nChildClass = -1;
        int nChildType = -1;
        // The class of a child made here from the record's class byte.
        int nKnownClass = -1;
        tcNode* pChild = nullptr;
        // From version 49 a class byte comes first. Text, error and, from version 51, CDATA nodes
        // follow it directly with their content, while every other class has its element type ID
        // next. Older records start with the type ID.
        if (v >= 49)
        {
            nChildClass = Load_Byte();
            if (nChildClass == NODE_TEXTNODE)
                pChild = m_pDoc->AllocateTextNode();
            else if (nChildClass == NODE_ERROR)
                pChild = m_pDoc->AllocateErrorNode();
            else if (nChildClass == NODE_CDATA && v >= 51)
                pChild = m_pDoc->AllocateCDataNode();
            if (pChild)
                nKnownClass = nChildClass;
            else
                nChildType = Load_Int();
        }
        else
            nChildType = Load_Int();
        if (CheckTruncated())
            break;
        // Below version 30 an entry under an entry is a GaSaSe record.
        if (v <= 29 && nChildType == 4 && pNode->IsKindOfClass(NODE_ENTRY))
        {
            CreateGaSaSeDTDEntries();
            nChildType = 12;
        }
        if (!pChild)
            pChild = AllocateChildByID(static_cast<unsigned>(nChildType), nKnownClass);
        // Without a known type the record cannot be measured and skipped, so the remaining
        // children are given up.
        if (!pChild)
        {
            MarkDamaged(wxString::Format(L"File may be damaged or truncated! (Unknown child element type: %d "
                                         L"(class %d); child of node %d (%s, class %d) at index %d)",
                                         nChildType, nChildClass, static_cast<int>(pNode->GetID()),
                                         pNode->GetElementName(), nClass, i));
            break;
        }
        if (nKnownClass < 0)
            nKnownClass = pChild->GetClassType();
        if (m_bInsertsUnseen)
        {
            // An element's record starts with its ID. Given while the child
            // is still detached, it is no change of an attached node's ID,
            // which is counted for every look-up by ID to see (the count
            // per node cost a large load dearly); the record sets it again.
            if (nKnownClass != NODE_TEXTNODE && nKnownClass != NODE_CDATA && nKnownClass != NODE_ERROR)
            {
                // Looks ahead at the ID and puts the position back, because LoadNode reads the
                // same four bytes again.
                const uint64_t nAt = m_nPos;
                pChild->SetID(static_cast<unsigned>(Load_Int()));
                m_nPos = nAt;
            }
            // Without a fitted list, or when the place is refused, the child is appended in the
            // ordinary way, still without an event.
            if (!fitted.pNode || !pNode->FillFittedPlace(static_cast<unsigned>(i), pChild))
                pNode->AddChildLastUnseen(pChild);
        }
        else
            pNode->AddChildLast(pChild);
        // The parent is compared so that only entries that really ended up in this section are
        // listed.
        if (bCollectEntries && pChild->GetParent() == pNode && pChild->IsKindOfClass(NODE_ENTRY))
            m_apLoadedEntries.push_back(static_cast<tcEntry*>(pChild));
        // Added before the child's own record is read, so an outer node stands before those nested
        // in it. ResolveReferences depends on that order.
        if (m_bCollectRefs && nKnownClass == NODE_REFERENCES)
            m_apLoadedRefs.push_back(static_cast<tcReferences*>(pChild));
        // Lies behind the class byte and type ID, at the start of the child's own record; this is
        // the position kept for restoring.
        const uint64_t nRecordPos = m_nPos;
        int nResult = 0;
        if (nKnownClass == NODE_TEXTNODE)
        {
            // Half the records of a document: a text and no children, read
            // here as LoadNode would read them.
            tcText* pText = static_cast<tcText*>(pChild);
            Load_CountedUTF16Into([pText](unsigned n) { return pText->AllocTextSpace(n); });
            if (!CheckTruncated())
            {
                const uint64_t nAt = m_nPos;
                // A count of 0 ends the record here. Otherwise the position goes back and
                // LoadChildren reads the count again, with all its checks.
                if (Load_Int() != 0 || m_nPos > m_nInputSize)
                {
                    m_nPos = nAt;
                    nResult = LoadChildren(pChild, nDepth + 1, nKnownClass);
                }
            }
        }
        else
            nResult = LoadNode(pChild, nDepth + 1, nKnownClass);
        if (nResult < 0)
            return nResult;
        // A child cut off by damage is not listed, so each listed position belongs to a record
        // that was read whole. The ID is taken after the record, when it is final.
        if (bSection && !m_bTruncated)
        {
            m_aRestoreIDs.push_back(pChild->GetID());
            m_aRestorePositions.push_back(nRecordPos);
            ReleaseReadInput(false);
        }
    }
    return 0;
}

// Binary search in the sorted IDs; the same index then gives the entry. If an ID occurs twice, the
// entry read first is found. Works only between BuildEntryListSortedByID and the clearing of its
// lists; afterwards every look-up gives null.
tcEntry* tcKelvoniFile::FindEntryByID(unsigned nID) const
{
    auto it = std::lower_bound(m_aEntryIDs.begin(), m_aEntryIDs.end(), nID);
    if (it == m_aEntryIDs.end() || *it != nID)
        return nullptr;
    return m_apEntriesByID[static_cast<size_t>(it - m_aEntryIDs.begin())];
}

// Builds the two parallel lists that FindEntryByID searches, sorted by ID and, for equal IDs, by
// reading order. Without a dictionary both stay empty.
void tcKelvoniFile::BuildEntryListSortedByID()
{
    wxStopWatch sw;
    m_apEntriesByID.clear();
    m_aEntryIDs.clear();
    tcDictionary* pDictionary = m_pDoc ? m_pDoc->GetDictionary() : nullptr;
    if (!pDictionary)
        return;
    // Entries are sorted by (ID, reading order) as one 64-bit key each, in
    // place; the entries are then put at their sorted places in a second
    // walk. That takes a third of the memory of sorting (ID, entry) pairs
    // with a stable sort, which matters at the peak of a large load.
    std::vector<uint64_t> aKeys;
    // Right after the tree was read (nothing moved since) its list of the
    // entries serves; otherwise the sections are walked.
    const bool bCollected = m_bRefsCollected;
    // Without the collected list this counts all children of the sections, which may be more than
    // the entries but is enough for a reservation.
    size_t nTotal = bCollected ? m_apLoadedEntries.size() : 0;
    if (!bCollected)
        for (tcNode* pSection : pDictionary->GetChildren())
            if (pSection && pSection->IsClass(NODE_SECTION))
                nTotal += pSection->GetNumChildren();
    aKeys.reserve(nTotal);
    // Both calls below must visit the same entries in the same order, since the second matches
    // entries to positions purely by counting.
    const auto ForEachEntry = [this, bCollected, pDictionary](auto fn) {
        if (bCollected)
        {
            for (tcEntry* pEntry : m_apLoadedEntries)
                fn(pEntry);
            return;
        }
        for (tcNode* pSection : pDictionary->GetChildren())
        {
            if (!pSection || !pSection->IsClass(NODE_SECTION))
                continue;
            for (tcNode* pChild : pSection->GetChildren())
                if (pChild && pChild->IsKindOfClass(NODE_ENTRY))
                    fn(static_cast<tcEntry*>(pChild));
        }
    };
    // The third entry read, with ID 7, gets the key (7 << 32) | 2.
    ForEachEntry([&aKeys](tcEntry* pEntry) {
        aKeys.push_back((uint64_t(pEntry->GetID()) << 32) | uint64_t(aKeys.size()));
    });
    // Reading positions fit the key's lower half: a document cannot hold
    // 2^32 entries in memory. The positions go up in reading order, so a
    // stable sort by the ID half alone sorts the whole keys: two passes of
    // a radix sort on 16 bits each, instead of comparisons.
    if (!std::is_sorted(aKeys.begin(), aKeys.end()))
    {
        std::vector<uint64_t> aScratch(aKeys.size());
        std::vector<uint32_t> aCounts(size_t(1) << 16);
        // The lower 16 bits of the ID are sorted first and the upper 16 second; the second pass
        // keeps the order of the first among equal values. Each pass ends with a swap, so the
        // result is back in aKeys.
        for (unsigned nShift : {32u, 48u})
        {
            std::fill(aCounts.begin(), aCounts.end(), 0);
            for (uint64_t k : aKeys)
                ++aCounts[static_cast<size_t>((k >> nShift) & 0xFFFF)];
            uint32_t nSum = 0;
            // Turns the counts into starting places: counts of 2, 0 and 3 become 0, 2 and 2.
            for (uint32_t& n : aCounts)
            {
                const uint32_t nThis = n;
                n = nSum;
                nSum += nThis;
            }
            // Going through the keys in order and filling each range upwards keeps equal digits in
            // order, on which the whole method depends.
            for (uint64_t k : aKeys)
                aScratch[aCounts[static_cast<size_t>((k >> nShift) & 0xFFFF)]++] = k;
            aKeys.swap(aScratch);
        }
    }
    // Maps reading position to sorted place. If IDs 9 and 4 are read in that order, aPlace is {1,
    // 0}, so the entry read first goes to the second place.
    std::vector<uint32_t> aPlace(aKeys.size());
    m_aEntryIDs.resize(aKeys.size());
    for (size_t i = 0; i < aKeys.size(); ++i)
    {
        m_aEntryIDs[i] = static_cast<unsigned>(aKeys[i] >> 32);
        aPlace[static_cast<size_t>(aKeys[i] & 0xFFFFFFFFu)] = static_cast<uint32_t>(i);
    }
    // Swapping with an empty vector really frees the keys, which clear would not, before the list
    // of pointers is allocated.
    std::vector<uint64_t>().swap(aKeys);
    m_apEntriesByID.resize(aPlace.size());
    size_t nRead = 0;
    ForEachEntry([this, &aPlace, &nRead](tcEntry* pEntry) {
        // The test keeps the index inside the list even if the second walk should bring more
        // entries than the first.
        if (nRead < aPlace.size())
            m_apEntriesByID[aPlace[nRead++]] = pEntry;
    });
    vkLog(L"RESOLVE BUILD LEMMA LIST: Took %d ms [Load time]", static_cast<int>(ElapsedMs(sw)));
}

namespace
{
// Carries the file object and the running count into the visitor, which captures nothing and
// receives its data as a plain pointer.
struct tsResolveContext
{
    tcKelvoniFile* pFile;
    int nInvalid;
};

// Finds the nearest entry at or above the node, for log messages; an empty text when there is
// none.
const wchar_t* HolderLemma(tcNode* pNode)
{
    for (tcNode* p = pNode; p; p = p->GetParent())
        if (p->IsKindOfClass(NODE_ENTRY))
            return static_cast<tcEntry*>(p)->GetLemmaSign();
    return L"";
}
}

// Links each reference to the entry it names and removes references whose entry, or whose sense
// within that entry, does not exist. The removals change the document in memory; the user gets one
// summed-up warning.
void tcKelvoniFile::ResolveReferences()
{
    wxStopWatch sw;
    wxStopWatch swList;
    // Has to come first, because the visitor finds its targets through this index.
    BuildEntryListSortedByID();
    vkLog(L"RESOLVEREFS:BuildEntryListSortedByID:Took %dms", static_cast<int>(ElapsedMs(swList)));
    tsResolveContext ctx = {this, 0};
    wxStopWatch swVisit;
    tcDictionary* pDictionary = m_pDoc->GetDictionary();
    const tfNodeVisitor fnResolve =
        [](tcNode* pNode, void* pContext) {
            tsResolveContext& c = *static_cast<tsResolveContext*>(pContext);
            tcReferences* pRefs = static_cast<tcReferences*>(pNode);
            // The index advances only when a record is kept: after a removal the next record has
            // moved to the same place.
            for (size_t i = 0; i < pRefs->GetRefRecords().size();)
            {
                // Refers to the record inside the list, so it must not be used after that record
                // is removed; the branch below goes straight to the next round.
                const tcRef& ref = pRefs->GetRefRecords()[i];
                tcEntry* pTarget = c.pFile->FindEntryByID(ref.idEntry);
                if (!pTarget)
                {
                    vkLogError(L"Invalid cross-reference on article: %s", HolderLemma(pRefs));
                    pRefs->RemoveRefEntryByIndex(static_cast<unsigned>(i));
                    ++c.nInvalid;
                    continue;
                }
                pRefs->SetResolvedRefEntry(static_cast<int>(i), pTarget);
                for (size_t s = 0; s < ref.aidSenses.size();)
                {
                    // A sense counts only if it lies beneath the entry just found, not anywhere in
                    // the document. As with the records, s stays put after a removal.
                    if (pTarget->FindDescendantByID(ref.aidSenses[s]))
                    {
                        ++s;
                        continue;
                    }
                    vkLogError(L"Invalid cross-reference sense on article: %s", HolderLemma(pRefs));
                    pRefs->RemoveRefSenseAt(static_cast<unsigned>(i), static_cast<unsigned>(s));
                    ++c.nInvalid;
                }
                ++i;
            }
            return true;
        };
    if (m_bRefsCollected)
    {
        // The references nodes as the tree reader made them: the same nodes
        // in the same (pre-)order as a walk of the tree, without the walk.
        for (tcReferences* pRefs : m_apLoadedRefs)
            fnResolve(pRefs, &ctx);
    }
    else
        pDictionary->ForAllNodesOfClassType(NODE_REFERENCES, fnResolve, &ctx);
    // These lists hold plain pointers to nodes that later edits may delete, and they are large, so
    // both the contents and the memory go now.
    m_apLoadedRefs.clear();
    m_apLoadedRefs.shrink_to_fit();
    m_apLoadedEntries.clear();
    m_apLoadedEntries.shrink_to_fit();
    m_bRefsCollected = false;
    m_apEntriesByID.clear();
    m_apEntriesByID.shrink_to_fit();
    m_aEntryIDs.clear();
    m_aEntryIDs.shrink_to_fit();
    vkLog(L"RESOLVEREFS:+ForAllNodesOfClassKind:Took %dms", static_cast<int>(ElapsedMs(swVisit)));
    vkLog(L"RESOLVE REFERENCES: Took %d ms [Load time]", static_cast<int>(ElapsedMs(sw)));
    // Lost entries and lost senses are counted together: one missing entry and two missing senses
    // are reported as 3.
    if (ctx.nInvalid)
        AddLoadError(wxString::Format(L"WARNING: Database contains %d invalid cross-reference(s). These will be "
                                      L"automatically repaired.",
                                      ctx.nInvalid));
}

// Reads the blocks behind the tree and hands each to the document as raw bytes. At least 28 bytes
// are expected per block: 16 for the GUID and three int32. Blocks read before any damage stay in
// the document.
void tcKelvoniFile::LoadBlocks()
{
    int nCount = Load_Int();
    // GUID, version, name count, size.
    if (!CountFits(nCount, 28))
    {
        if (!CheckTruncated())
            MarkDamaged(g_sTruncatedMessage);
        return;
    }
    for (int i = 0; i < nCount && !m_bTruncated; ++i)
    {
        _tGUID guid = {};
        Load_Data(guid.m_aBytes, 16);
        int nVersion = Load_Int();
        std::wstring sName = Load_StringNew(0);
        int nSize = Load_Int();
        // Tested before nSize is used, because a size read beyond the end says nothing.
        if (m_bTruncated || CheckTruncated())
            break;
        if (!CountFits(nSize, 1))
        {
            MarkDamaged(g_sTruncatedMessage);
            break;
        }
        m_pDoc->SetBlockLoad(guid, static_cast<unsigned>(nVersion), sName.c_str(), m_pInput + m_nPos,
                             static_cast<unsigned>(nSize));
        m_nPos += static_cast<uint64_t>(nSize);
        vkLog(L"LOADBLOCK:%s[%d] (%s) Size:%d", tGUIDToString(guid).c_str(), nVersion, sName.c_str(), nSize);
    }
}

// Turns the bytes of two particular blocks into the document's users and masks. A block that is
// absent or empty changes nothing. SaveEntire writes both blocks anew from the document.
void tcKelvoniFile::ReadUsersAndMasks()
{
    if (tcBlock* pUsers = m_pDoc->GetBlockByID(g_UsersBlockGUID, 0))
        if (pUsers->GetSize() > 0)
        {
            wxMemoryInputStream in(pUsers->GetData(), pUsers->GetSize());
            ReadBlock_Users(&in, pUsers->GetSize(), m_pDoc);
        }
    if (tcBlock* pMasks = m_pDoc->GetBlockByID(g_MasksBlockGUID, 0))
        if (pMasks->GetSize() > 0)
        {
            wxMemoryInputStream in(pMasks->GetData(), pMasks->GetSize());
            ReadBlock_Masks(&in, pMasks->GetSize(), m_pDoc);
        }
}

// ---------------------------------------------------------------------------
// Saving

int tcKelvoniFile::Save(std::vector<tcEntry*>& aChanged)
{
    // Adds the new and changed entries to aChanged and saves the whole document. They must be
    // gathered first, because success clears the very flags they are found by.
    tcDebugInfo dbg("TF_Save");
    tcDictionary* pDictionary = GetDictionary();
    std::vector<tcEntry*> aFound;
    if (pDictionary)
        for (tcNode* pSection : pDictionary->GetChildren())
        {
            if (!pSection || !pSection->IsClass(NODE_SECTION))
                continue;
            for (tcNode* pChild : pSection->GetChildren())
                if (pChild && pChild->IsKindOfClass(NODE_ENTRY))
                {
                    tcEntry* pEntry = static_cast<tcEntry*>(pChild);
                    if (pEntry->IsNew() || pEntry->HasChanged())
                        aFound.push_back(pEntry);
                }
        }
    aChanged.insert(aChanged.end(), aFound.begin(), aFound.end());
    int nResult = SaveEntire(m_sPath.c_str());
    // After a failure the flags stay, so the next save finds the same entries, and the list is
    // emptied because nothing was saved. Success clears the flags of everything in the list,
    // including entries the caller had put there.
    if (nResult < 0)
        aChanged.clear();
    else
        for (tcEntry* pEntry : aChanged)
            pEntry->ClearEditedFlags();
    return nResult;
}

// Like Save, but it reports no list and clears the flags by walking all sections.
int tcKelvoniFile::SaveAs(const wchar_t* sTarget, tcProgress*)
{
    tcDebugInfo dbg("TF_SaveAs");
    int nResult = SaveEntire(sTarget);
    if (nResult >= 0)
        if (tcDictionary* pDictionary = GetDictionary())
            for (tcNode* pSection : pDictionary->GetChildren())
            {
                if (!pSection || !pSection->IsClass(NODE_SECTION))
                    continue;
                for (tcNode* pChild : pSection->GetChildren())
                    if (pChild && pChild->IsClass(NODE_ENTRY))
                        static_cast<tcEntry*>(pChild)->ClearEditedFlags();
            }
    return nResult;
}

int tcKelvoniFile::ExportDictionary(const wchar_t* sTarget, const SExportOptions& options, tcProgress*)
{
    tcDebugInfo dbg("TF_Export");
    // While this copy is set, BuildExclusions leaves entries out. It is dropped after a failure
    // too, so that a later ordinary save writes the whole document.
    m_pEO.reset(new SExportOptions(options));
    int nResult = SaveEntire(sTarget);
    m_pEO.reset();
    return nResult;
}

// Works out which entries an export leaves out. For an ordinary save the helper is reset and stays
// empty.
void tcKelvoniFile::BuildExclusions()
{
    m_Exclusions = tcExclusionHelper();
    m_apEntriesByID.clear();
    if (!m_pEO)
        return;
    // The index is kept while the file is written; SaveEntire clears its entries at the end.
    BuildEntryListSortedByID();
    tcDictionary* pDictionary = GetDictionary();
    // Counts only real sections, so other children of the root do not shift the filter numbers.
    int nSection = 0;
    for (tcNode* pSection : pDictionary->GetChildren())
    {
        if (!pSection || !pSection->IsClass(NODE_SECTION))
            continue;
        vkLog(L"DOING EXCLUDE");
        tcFilter* pFilter = m_pDoc->GetCurrentFilter(nSection);
        const size_t nBefore = m_Exclusions.GetNumExcluded();
        // Stays empty when the section has no filter, which lets the helper tell "no filter" from
        // one that rejects everything.
        std::function<bool(tcEntry*)> fPasses;
        if (pFilter)
            fPasses = [pFilter](tcEntry* pEntry) { return pFilter->Pass(pEntry, nullptr); };
        m_Exclusions.ExcludeSectionEntries(pSection, *m_pEO, fPasses);
        vkLog(L"%d", static_cast<int>(m_Exclusions.GetNumExcluded() - nBefore));
        ++nSection;
    }
}

// Must write exactly what LoadSortMethods reads: count, then GUID, name, size and configuration
// for each method.
void tcKelvoniFile::SaveSortMethods()
{
    const int nCount = m_pDoc->GetNumSortMethods();
    tcKelvoniNodeWriter& w = *m_pWriter;
    w.Int32(nCount);
    for (int i = 0; i < nCount; ++i)
    {
        tcSortMethod* pMethod = m_pDoc->GetSortMethod(i);
        w.Data(pMethod->GetID().m_aBytes, 16);
        w.String(pMethod->GetName());
        w.Int32(static_cast<int>(pMethod->GetCfgSize()));
        w.Data(pMethod->GetCfgData(), pMethod->GetCfgSize());
        vkLog(L"SaveSortMethod(%d): size=%d", i, static_cast<int>(pMethod->GetCfgSize()));
    }
}

// The counterpart of LoadBlocks, with the same fields in the same order.
void tcKelvoniFile::SaveBlocks()
{
    const unsigned nCount = m_pDoc->GetNumBlocks();
    vkLog(L"Saving %d blocks", static_cast<int>(nCount));
    tcKelvoniNodeWriter& w = *m_pWriter;
    w.Int32(static_cast<int>(nCount));
    for (unsigned i = 0; i < nCount; ++i)
    {
        tcBlock* pBlock = m_pDoc->GetBlock(i);
        w.Data(pBlock->GetID().m_aBytes, 16);
        w.Int32(static_cast<int>(pBlock->GetBlockNum()));
        w.String(pBlock->GetName());
        w.Int32(static_cast<int>(pBlock->GetSize()));
        w.Data(pBlock->GetData(), pBlock->GetSize());
        vkLog(L"SAVEBLOCK:%s[%d] (%s) Size:%d", tGUIDToString(pBlock->GetID()).c_str(),
              static_cast<int>(pBlock->GetBlockNum()), pBlock->GetName(), static_cast<int>(pBlock->GetSize()));
    }
}

namespace
{
// Bytes of a memory output stream.
std::vector<unsigned char> StreamBytes(wxMemoryOutputStream& out)
{
    std::vector<unsigned char> a(out.GetSize());
    // An empty vector may have no storage to copy into, so the copy is left out.
    if (!a.empty())
        out.CopyTo(a.data(), a.size());
    return a;
}

}

int tcKelvoniFile::SaveEntire(const wchar_t* sPath)
{
    // Copied first because Save passes the buffer of m_sPath itself, and m_sPath is assigned
    // further down.
    const std::wstring sTarget = sPath ? sPath : L"";
    vkLog(L"SaveEntire: %s", sTarget.c_str());
    if (tSoftAssert(m_pDoc && m_pDoc->GetDictionary(), "vkVKInterface", __LINE__, "GetDictionary()"))
    {
        AddSaveError(L"There is no document to save.");
        return -1;
    }
    wxStopWatch sw;
    // Releases the old file before it is replaced. The restore information goes with it, and after
    // a failed save it does not come back.
    CloseInputStream();

    vkLog(L"SaveEntire: Open output file");
    m_bWriteError = false;
    const std::string sTarget8 = ToPath8(sTarget);
    tcReplacingFile out;
    // The output object owns the descriptor and the temporary file; the target is untouched until
    // Commit.
    m_nOutFD = out.Create(sTarget8, "saving") ? out.GetFD() : -1;
    if (m_nOutFD < 0)
    {
        vkLog(L"SaveEntire: ERROR: Open output file FAILED");
        AddSaveError(L"A common reason for this is having the same document open in two copies of the software at "
                     L"once. Other possible causes include attempting to save to a drive that is read-only or "
                     L"unavailable.");
        m_Exclusions = tcExclusionHelper();
        return -1;
    }
    m_pOutPipe.reset(new tcOutputPipe(m_nOutFD, nOutBufferSize, nOutBuffers));
    // Must be done before writing starts, since the writer consults the result through the pointer
    // set below.
    BuildExclusions();
    tcKelvoniNodeWriter::tsShared shared;
    shared.pDoc = m_pDoc;
    shared.pExclusions = &m_Exclusions;
    shared.pFile = this;
    // A value of 0 in m_nSaveThreads means "choose by the number of processors".
    shared.nWorkers = m_nSaveThreads ? m_nSaveThreads : DefaultSaveThreads();
    if (m_nSaveChunkEntries)
        shared.nChunkEntries = m_nSaveChunkEntries;
    m_pWriter.reset(new tcKelvoniNodeWriter(shared, m_pOutPipe.get(), nOutBufferSize,
                                            [this](const std::wstring& sText) { AddSaveError(sText); }));
    tcKelvoniNodeWriter& w = *m_pWriter;
    // Saving uses UTF-16 and the current version, whatever the document was loaded from.
    m_bTextFlag = true;
    m_nFileVersion = KELVONI_FILE_VERSION;

    int nResult = 0;
    {
        wxMemoryOutputStream header;
        tcKelvoniWriter hw(&header);
        tWriteKelvoniHeader(hw);
        std::vector<unsigned char> a = StreamBytes(header);
        if (w.Data(a.data(), a.size()) < 0)
        {
            vkLog(L"SaveEntire: ERROR: Saving header failed");
            nResult = -1;
        }
    }
    if (nResult >= 0)
    {
        vkLog(L"SaveEntire: Timestamp");
        // From here on the parts are written in the order in which Load1 reads them.
        w.Timestamp(m_pDoc->GetTimestamp());
        tcIDAssigner* pIDs = m_pDoc->GetIDAssigner();
        if (w.Int32(static_cast<int>(pIDs ? pIDs->GetNextID() : 1)) < 0)
        {
            vkLog(L"SaveEntire: ERROR: Saving 'next ID' failed");
            nResult = -1;
        }
    }
    if (nResult >= 0)
    {
        vkLog(L"SaveEntire: DTD");
        wxMemoryOutputStream dtd;
        int nDTD = Save_DTDAndStyles(&dtd, m_pDoc);
        vkLog(L"SaveEntire: DTD returned %d", nDTD);
        if (nDTD < 0)
            nResult = nDTD;
        else
        {
            vkLog(L"SaveEntire: Data");
            std::vector<unsigned char> a = StreamBytes(dtd);
            w.Data(a.data(), a.size());
        }
    }
    if (nResult >= 0)
    {
        vkLog(L"SaveEntire: Sort methods");
        SaveSortMethods();
        vkLog(L"SaveEntire: Document root");
        tcDictionary* pRoot = m_pDoc->GetDictionary();
        // The root is written like any child record: class byte, element type ID and then the node
        // itself.
        w.Byte(static_cast<unsigned char>(pRoot->GetClassType()));
        w.Int32(static_cast<int>(pRoot->GetElementTypeID()));
        nResult = w.SaveNode(pRoot, pRoot->GetClassType());
    }
    if (nResult >= 0)
    {
        vkLog(L"SaveEntire: Blocks");
        // Users and masks are put into their blocks before SaveBlocks runs, so its count and
        // contents include their present state.
        wxMemoryOutputStream users;
        SaveBlock_Users(&users, m_pDoc);
        std::vector<unsigned char> aUsers = StreamBytes(users);
        m_pDoc->SetBlock(g_UsersBlockGUID, 0, g_sUsersBlockName, aUsers.data(), static_cast<unsigned>(aUsers.size()));
        wxMemoryOutputStream masks;
        SaveBlock_Masks(&masks, m_pDoc);
        std::vector<unsigned char> aMasks = StreamBytes(masks);
        m_pDoc->SetBlock(g_MasksBlockGUID, 0, g_sMasksBlockName, aMasks.data(), static_cast<unsigned>(aMasks.size()));
        SaveBlocks();
    }

    vkLog(L"SaveEntire: Closing output file");
    // The writer first hands its remaining bytes to the pipe; then Finish tells whether everything
    // reached the file. Finish is not asked after an earlier write error, which spares a second
    // message.
    if (w.Flush() < 0 && nResult >= 0)
        nResult = -1;
    m_bWriteError = w.HasWriteError();
    if (!m_bWriteError && !m_pOutPipe->Finish())
    {
        m_bWriteError = true;
        AddSaveError(g_sDiskFullMessage);
    }
    std::vector<unsigned> aIDs;
    std::vector<uint64_t> aPositions;
    // Taken out now, because the writer that holds them is destroyed two lines further on.
    aIDs.swap(w.RestoreIDs());
    aPositions.swap(w.RestorePositions());
    // The writer keeps a plain pointer to the pipe, so it has to go first.
    m_pWriter.reset();
    m_pOutPipe.reset();
    // The descriptor belongs to the output object; with -1 here the destructor does not close it a
    // second time.
    m_nOutFD = -1;
    if (m_bWriteError)
    {
        vkLog(L"SaveEntire: There was a save error");
        nResult = -1;
    }
    if (nResult < 0)
        out.Discard();
    else if (!out.Commit())
    {
        // A failed rename means that the data was written but could not take the target's name, so
        // it gets its own message; other failed steps are reported as a full disk.
        if (out.GetFailedStep() == tcReplacingFile::STEP_RENAME)
            AddSaveError(wxString::Format(L"The saved document could not be put in place of %s.", sTarget.c_str()));
        else
        {
            m_bWriteError = true;
            AddSaveError(g_sDiskFullMessage);
        }
        nResult = -1;
    }

    vkLog(L"SaveEntire: Close stream");
    if (nResult >= 0)
    {
        // Only a document that reached its new place makes that place the
        // data source; a failed Save As leaves the old one.
        m_sPath = sTarget;
        m_bHavePath = true;
        ClearRestoreInfo();
        // Maps the file just written, in which the positions noted by the writer are valid. If
        // mapping fails, the save still counts as successful, but nothing can be restored from it.
        if (OpenInputStream())
        {
            m_nFileVersion = KELVONI_FILE_VERSION;
            m_aRestoreIDs.swap(aIDs);
            m_aRestorePositions.swap(aPositions);
        }
    }
    else
    {
        ClearRestoreInfo();
        m_nFileVersion = 0;
    }
    vkLog(L"tcKelvoniFile::SaveEntire(): Took %d ms", static_cast<int>(ElapsedMs(sw)));
    // Cleared only now that the writer, which points to it, is gone.
    m_Exclusions = tcExclusionHelper();
    m_apEntriesByID.clear();
    return nResult;
}
