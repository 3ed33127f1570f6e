/*
 * Reads and writes data enciphered with XTEA in blocks of eight bytes, and supplies the key, hex,
 * Base64 and raw file helpers that go with it. The stream base classes do the buffering and block
 * alignment and reach the cipher through the virtual DecryptBlock and EncryptBlock, which the XTEA
 * classes implement with their own key words. On writing, data passes through a one-block buffer,
 * and the last block and trailer go out only when the stream is destroyed. On reading with a
 * trailer, the constructor deciphers the end of the source first to learn the plaintext length,
 * then rewinds. Short texts take another path: UTF-16 bytes are padded with zeros, enciphered and
 * written as hex. The process-wide text key is shared state, guarded by its own mutex.
 */
#include "foundation/vkEncryption.h"

#include "foundation/vkHelpers.h"

#include "foundation/vkAssert.h"
#include "foundation/vkLog.h"
#include "foundation/vkThreads.h"

#include <wx/base64.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/string.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace
{
const uint32_t g_uDelta = 0x9E3779B9u;
// Reader and writer both take their cycle count from here. Changing it would make every stream
// already written undecipherable.
const unsigned g_uStreamCycles = 64;

// Assembles the word byte by byte, so the result does not depend on the host's byte order or on
// the alignment of p. The casts come before the shifts so that a high top byte is not shifted into
// the sign bit of an int.
uint32_t tLoadLE32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void tStoreLE32(uint32_t u, unsigned char* p)
{
    p[0] = static_cast<unsigned char>(u);
    p[1] = static_cast<unsigned char>(u >> 8);
    p[2] = static_cast<unsigned char>(u >> 16);
    p[3] = static_cast<unsigned char>(u >> 24);
}

// Bytes become two little-endian words, are enciphered and are stored back the same way, so
// enciphered data can move between hosts of different byte order. pBlock must hold eight bytes.
void tEncipherBytes(unsigned char* pBlock, const uint32_t* pKey, unsigned uCycles)
{
    uint32_t v[2] = {tLoadLE32(pBlock), tLoadLE32(pBlock + 4)};
    xtea_encipher(v, pKey, uCycles);
    tStoreLE32(v[0], pBlock);
    tStoreLE32(v[1], pBlock + 4);
}

void tDecipherBytes(unsigned char* pBlock, const uint32_t* pKey, unsigned uCycles)
{
    uint32_t v[2] = {tLoadLE32(pBlock), tLoadLE32(pBlock + 4)};
    xtea_decipher(v, pKey, uCycles);
    tStoreLE32(v[0], pBlock);
    tStoreLE32(v[1], pBlock + 4);
}

// The order of the four steps matters: k[2] takes the new k[0], and k[3] takes the new k[1]. With
// words 1, 2, 3, 4 and n = 2 they become 3, 6, 3 ^ (2 * 3) = 5 and 4 ^ (6 / 2) = 7. Products wrap
// modulo 2^32.
void tModKey(uint32_t* k, int n)
{
    uint32_t u = static_cast<uint32_t>(n);
    // Zero would divide by zero in the last step, so it leaves the key as it is.
    if (u == 0)
        return;
    k[0] ^= u;
    k[1] ^= u * u;
    k[2] ^= u * k[0];
    k[3] ^= k[1] / u;
}

// Wide text as UTF-16 code units; code points above the BMP become pairs.
std::u16string tToUTF16(const wchar_t* s)
{
    std::u16string out;
    // A null text counts as an empty one, which lets tEncryptStringW accept null.
    if (!s)
        return out;
    for (; *s; ++s)
    {
        uint32_t c = static_cast<uint32_t>(*s);
        if (c > 0x10FFFF)
            out += static_cast<char16_t>(0xFFFD);
        else if (c >= 0x10000)
        {
            // The 20 bits left are split into two halves of ten. U+1F600 gives 0xF600, whose high
            // part 0x3D makes 0xD83D and whose low part 0x200 makes 0xDE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
        else
            out += static_cast<char16_t>(c);
    }
    return out;
}

std::u16string tToUTF16(const wxString& s)
{
    std::wstring w = s.ToStdWstring();
    std::u16string out = tToUTF16(w.c_str());
    // Embedded zeros stop a C string but are part of the toolkit string.
    if (w.find(L'\0') != std::wstring::npos)
    {
        // The text is converted again piece by piece, with a zero unit put back between the
        // pieces. A three-character text of a, zero, b yields three units, where the C string call
        // above yielded one.
        out.clear();
        size_t nStart = 0;
        for (;;)
        {
            size_t nZero = w.find(L'\0', nStart);
            out += tToUTF16(w.substr(nStart, nZero == std::wstring::npos ? std::wstring::npos : nZero - nStart).c_str());
            if (nZero == std::wstring::npos)
                break;
            out += char16_t(0);
            nStart = nZero + 1;
        }
    }
    return out;
}

int tHexDigit(wxUniChar c)
{
    // A negative digit value is raised to 0, so a foreign character never puts sign bits into the
    // byte being built in tHexToBin.
    return std::max(tHexDigitValue(static_cast<wchar_t>(c.GetValue())), 0);
}

// The hex text and the four words are two forms of one key. They change together under m_Lock, and
// an empty text means that no key is set.
struct tsTextKeySetting
{
    std::mutex m_Lock;
    std::wstring m_sHex;
    uint32_t m_aWords[4] = {0, 0, 0, 0};
};

tsTextKeySetting& tTextKeySetting()
{
    // Built on the first call, which C++ makes thread-safe, so the setting is ready even for code
    // that runs during static initialisation.
    static tsTextKeySetting s_Setting;
    return s_Setting;
}
}

// ---------------------------------------------------------------------------
// The cipher

void xtea_encipher(uint32_t* pV, const uint32_t* pKey, unsigned uCycles)
{
    uint32_t v0 = pV[0], v1 = pV[1], sum = 0;
    for (unsigned i = 0; i < uCycles; ++i)
    {
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + pKey[sum & 3]);
        sum += g_uDelta;
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + pKey[(sum >> 11) & 3]);
    }
    pV[0] = v0;
    pV[1] = v1;
}

void xtea_decipher(uint32_t* pV, const uint32_t* pKey, unsigned uCycles)
{
    // Starts from the sum that enciphering ends with, modulo 2^32, and undoes the steps in reverse
    // order. The cycle count must therefore equal the one used to encipher.
    uint32_t v0 = pV[0], v1 = pV[1], sum = g_uDelta * uCycles;
    for (unsigned i = 0; i < uCycles; ++i)
    {
        v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + pKey[(sum >> 11) & 3]);
        sum -= g_uDelta;
        v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + pKey[sum & 3]);
    }
    pV[0] = v0;
    pV[1] = v1;
}

// ---------------------------------------------------------------------------
// Input streams

tcEncryptedInputStream::tcEncryptedInputStream(wxInputStream* pSource, bool bTrailer, int nBlockSize)
    : wxFilterInputStream(*pSource), m_bTrailer(bTrailer), m_nPlainLength(0), m_nPosition(0),
      m_pSource(pSource), m_nBuffered(0), m_nRaw(0), m_nBlockSize(nBlockSize), m_nLastRead(0),
      m_bError(false)
{
}

tcEncryptedInputStream::~tcEncryptedInputStream() = default;

bool tcEncryptedInputStream::IsOk() const
{
    return !m_bError && m_pSource;
}

wxFileOffset tcEncryptedInputStream::GetLength() const
{
    return m_pSource ? m_pSource->GetLength() : wxInvalidOffset;
}

size_t tcEncryptedInputStream::LastRead() const
{
    return m_nLastRead;
}

// Works out the plaintext length from the last block. For 13 bytes of text the source holds 24:
// the trailer starts at 16, its padding count is 3, and the length is 16 - 3 = 13.
void tcEncryptedInputStream::ReadTrailer()
{
    const size_t nBlock = static_cast<size_t>(m_nBlockSize);
    if (!m_pSource)
        throw teInvalidKeyError();
    wxFileOffset nOffset = m_pSource->SeekI(-static_cast<wxFileOffset>(nBlock), wxFromEnd);
    // A source shorter than one block, or not made of whole blocks, is not
    // of this format, whatever the key.
    if (nOffset == wxInvalidOffset || nOffset < 0 || nOffset % m_nBlockSize != 0)
        throw teInvalidKeyError();
    std::vector<unsigned char> aBlock(nBlock, 0);
    m_pSource->Read(aBlock.data(), nBlock);
    if (m_pSource->LastRead() != nBlock)
        throw teInvalidKeyError();
    DecryptBlock(aBlock.data());
    // The padding count is less than one block, so its high byte must be 0 and its low byte below
    // the block size. Other values mean that the key or the format does not fit.
    if (aBlock[3] != 0 || aBlock[6] >= nBlock)
        throw teInvalidKeyError();
    wxFileOffset nPadding = aBlock[6];
    // A trailer at offset 0 has no data block before it, so only a padding count of 0 is possible
    // there. This keeps the length from going negative.
    if (nPadding > nOffset)
        throw teInvalidKeyError();
    m_nPlainLength = nOffset - nPadding;
    // The source must stand at the first block again, because Read continues from wherever the
    // source is.
    if (m_pSource->SeekI(0, wxFromStart) == wxInvalidOffset)
        throw teInvalidKeyError();
}

// Deciphers enough whole blocks to hold nWanted bytes, or stops when the source delivers nothing
// more. The buffer holds m_nBuffered plain bytes, then m_nRaw bytes still enciphered, and Read
// must keep that layout.
void tcEncryptedInputStream::FillBuffer(size_t nWanted)
{
    const size_t nBlock = static_cast<size_t>(m_nBlockSize);
    while (m_nBuffered < nWanted)
    {
        size_t nMissing = nWanted - m_nBuffered;
        // Rounds up to whole blocks: with 10 bytes wanted and 3 buffered, 7 are missing and 8 are
        // fetched.
        size_t nBytes = (nMissing + nBlock - 1) / nBlock * nBlock;
        if (m_aBuffer.size() < m_nBuffered + nBytes)
            m_aBuffer.resize(m_nBuffered + nBytes);
        // Raw bytes from an earlier short read already belong to these blocks. m_nRaw is below one
        // block here and nBytes is at least one block, so the request is never for zero bytes.
        size_t nAsk = nBytes - m_nRaw;
        m_pSource->Read(m_aBuffer.data() + m_nBuffered + m_nRaw, nAsk);
        size_t nGot = m_pSource->LastRead();
        if (nGot == 0)
            break;
        m_nRaw += nGot;
        // Only complete blocks can be deciphered. If 13 raw bytes are present, 8 become plaintext
        // and 5 wait for the next read.
        size_t nWhole = m_nRaw / nBlock * nBlock;
        for (size_t i = 0; i < nWhole; i += nBlock)
            DecryptBlock(m_aBuffer.data() + m_nBuffered + i);
        m_nBuffered += nWhole;
        m_nRaw -= nWhole;
    }
}

wxInputStream& tcEncryptedInputStream::Read(void* pBuffer, size_t nSize)
{
    m_nLastRead = 0;
    if (!m_pSource || nSize == 0)
        return *this;
    size_t nWanted = nSize;
    if (m_bTrailer)
    {
        if (m_nPosition >= m_nPlainLength)
        {
            // Reached at the end of the plaintext, even though filler and trailer may still be
            // unread in the source.
            m_lasterror = wxSTREAM_EOF;
            return *this;
        }
        // Never more than the plaintext: filler and trailer stay behind.
        wxFileOffset nLeft = m_nPlainLength - m_nPosition;
        if (static_cast<wxFileOffset>(nWanted) > nLeft)
            nWanted = static_cast<size_t>(nLeft);
    }
    FillBuffer(nWanted);
    size_t nGive = std::min(nWanted, m_nBuffered);
    // With a trailer the length is known beforehand, so running short means a truncated source and
    // is an error. Without one it is an ordinary end, unless part of a block is left over.
    if (nGive < nWanted)
    {
        // The source has ended; bytes of an incomplete last block cannot be
        // deciphered.
        if (m_nRaw != 0 || m_bTrailer)
            m_bError = true;
        m_lasterror = m_bError ? wxSTREAM_READ_ERROR : wxSTREAM_EOF;
    }
    if (nGive == 0)
        return *this;
    std::memcpy(pBuffer, m_aBuffer.data(), nGive);
    // The raw bytes move along with the undelivered plaintext, so that they still follow it
    // directly. The areas may overlap, hence memmove.
    size_t nRest = m_nBuffered + m_nRaw - nGive;
    std::memmove(m_aBuffer.data(), m_aBuffer.data() + nGive, nRest);
    m_nBuffered -= nGive;
    m_nPosition += static_cast<wxFileOffset>(nGive);
    m_nLastRead = nGive;
    return *this;
}

// With a trailer the position alone decides. Without one the end shows only after a read has
// delivered nothing and the buffer is empty.
bool tcEncryptedInputStream::Eof() const
{
    if (m_bTrailer)
        return m_nPosition >= m_nPlainLength;
    if (m_nLastRead != 0 || m_nBuffered != 0)
        return false;
    return !m_pSource || m_pSource->Eof();
}

wxFileOffset tcEncryptedInputStream::SeekI(wxFileOffset nPos, wxSeekMode eMode)
{
    // Checked before anything is reset, so a refused seek leaves position and buffer as they were.
    if (tSoftAssert(eMode == wxFromStart, "vkEncryption", 257, "0") || nPos < 0 || !m_pSource)
        return wxInvalidOffset;
    const size_t nBlock = static_cast<size_t>(m_nBlockSize);
    m_nPosition = nPos;
    m_nBuffered = 0;
    m_nRaw = 0;
    m_nLastRead = 0;
    m_lasterror = wxSTREAM_NO_ERROR;
    // Blocks are enciphered independently, so reading can start at any block boundary. For
    // position 13 the source goes to 8, that block is deciphered, its first 5 bytes are dropped
    // and 3 stay buffered.
    wxFileOffset nBlockStart = nPos / m_nBlockSize * m_nBlockSize;
    if (m_pSource->SeekI(nBlockStart, wxFromStart) == wxInvalidOffset)
        return wxInvalidOffset;
    size_t nInside = static_cast<size_t>(nPos - nBlockStart);
    if (nInside != 0)
    {
        if (m_aBuffer.size() < nBlock)
            m_aBuffer.resize(nBlock);
        m_pSource->Read(m_aBuffer.data(), nBlock);
        if (m_pSource->LastRead() == nBlock)
        {
            DecryptBlock(m_aBuffer.data());
            std::memmove(m_aBuffer.data(), m_aBuffer.data() + nInside, nBlock - nInside);
            m_nBuffered = nBlock - nInside;
        }
    }
    return nPos;
}

size_t tcEncryptedInputStream::OnSysRead(void*, size_t)
{
    // Every read goes through Read; the toolkit's buffered path is unused.
    tSoftAssert(false, "vkEncryption", 368, "0");
    m_lasterror = wxSTREAM_READ_ERROR;
    return 0;
}

tcXTEAInputStream::tcXTEAInputStream(wxInputStream* pSource, const unsigned char* pKey16, bool bTrailer)
    : tcEncryptedInputStream(pSource, bTrailer, 8), m_uCycles(g_uStreamCycles)
{
    for (int i = 0; i < 4; ++i)
        m_aKey[i] = tLoadLE32(pKey16 + 4 * i);
    // Must wait until the key words are loaded, and cannot be done by the base constructor, where
    // DecryptBlock is still pure virtual.
    if (bTrailer)
        ReadTrailer();
}

wxFileOffset tcXTEAInputStream::SeekI(wxFileOffset nPos, wxSeekMode eMode)
{
    return tcEncryptedInputStream::SeekI(nPos, eMode);
}

void tcXTEAInputStream::DecryptBlock(unsigned char* pBlock)
{
    tDecipherBytes(pBlock, m_aKey, m_uCycles);
}

// Affects blocks deciphered from now on. Plain bytes already in the buffer keep their value, while
// raw bytes of an incomplete block will be deciphered with the new key.
void tcXTEAInputStream::modkey(int n)
{
    tModKey(m_aKey, n);
}

// ---------------------------------------------------------------------------
// Output streams

tcEncryptedOutputStream::tcEncryptedOutputStream(wxOutputStream* pDestination, bool bTrailer, int nBlockSize)
    : wxFilterOutputStream(*pDestination), m_bTrailer(bTrailer), m_nLastWrite(0),
      m_pDestination(pDestination), m_nPending(0), m_aBlock(static_cast<size_t>(nBlockSize), 0),
      m_nBlockSize(nBlockSize), m_bFinished(false)
{
}

tcEncryptedOutputStream::~tcEncryptedOutputStream() = default;

bool tcEncryptedOutputStream::IsOk() const
{
    return m_pDestination && m_pDestination->IsOk();
}

wxFileOffset tcEncryptedOutputStream::GetLength() const
{
    return m_pDestination ? m_pDestination->GetLength() : wxInvalidOffset;
}

size_t tcEncryptedOutputStream::LastWrite() const
{
    return m_nLastWrite;
}

// Fills up a pending block first, then enciphers straight from the input. Of 20 bytes written to
// an empty stream, two blocks go out and 4 bytes stay pending.
wxOutputStream& tcEncryptedOutputStream::Write(const void* pBuffer, size_t nSize)
{
    m_nLastWrite = nSize;
    if (!m_pDestination || nSize == 0)
        return *this;
    const size_t nBlock = static_cast<size_t>(m_nBlockSize);
    const unsigned char* p = static_cast<const unsigned char*>(pBuffer);
    size_t i = 0;
    if (m_nPending > 0)
    {
        size_t nCopy = std::min(nBlock - static_cast<size_t>(m_nPending), nSize);
        std::memcpy(m_aBlock.data() + m_nPending, p, nCopy);
        m_nPending += static_cast<int>(nCopy);
        i += nCopy;
        if (static_cast<size_t>(m_nPending) == nBlock)
        {
            EncryptBlock(m_aBlock.data());
            m_pDestination->Write(m_aBlock.data(), nBlock);
            m_nPending = 0;
        }
    }
    // The comparison is strict so that the final block, full or not, is held back for the next
    // Write or for Finish.
    while (nSize - i > nBlock)
    {
        std::memcpy(m_aBlock.data(), p + i, nBlock);
        EncryptBlock(m_aBlock.data());
        m_pDestination->Write(m_aBlock.data(), nBlock);
        i += nBlock;
    }
    // What is left stays pending over the filler of the block before, even
    // a whole block, until more data or the close.
    if (i < nSize)
    {
        std::memcpy(m_aBlock.data(), p + i, nSize - i);
        m_nPending = static_cast<int>(nSize - i);
    }
    return *this;
}

void tcEncryptedOutputStream::Finish()
{
    if (m_bFinished || !m_pDestination)
        return;
    // Set before anything is written, so that a repeated call cannot add a second trailer.
    m_bFinished = true;
    const size_t nBlock = static_cast<size_t>(m_nBlockSize);
    int nPadding = 0;
    if (m_nPending > 0)
    {
        EncryptBlock(m_aBlock.data());
        m_pDestination->Write(m_aBlock.data(), nBlock);
        // With 5 bytes pending the count is 3, and with a full block pending it is 0. If nothing
        // is pending, no data block is written and the count stays 0.
        nPadding = m_nBlockSize - m_nPending;
        m_nPending = 0;
    }
    if (m_bTrailer)
    {
        // These are the positions ReadTrailer checks. They must be set before the block is
        // enciphered.
        m_aBlock[3] = static_cast<unsigned char>(nPadding >> 8);
        m_aBlock[6] = static_cast<unsigned char>(nPadding & 0xFF);
        EncryptBlock(m_aBlock.data());
        m_pDestination->Write(m_aBlock.data(), nBlock);
    }
}

tcXTEAOutputStream::tcXTEAOutputStream(wxOutputStream* pDestination, const unsigned char* pKey16, bool bTrailer)
    : tcEncryptedOutputStream(pDestination, bTrailer, 8), m_uCycles(g_uStreamCycles)
{
    for (int i = 0; i < 4; ++i)
        m_aKey[i] = tLoadLE32(pKey16 + 4 * i);
}

tcXTEAOutputStream::~tcXTEAOutputStream()
{
    // The call belongs in this destructor: once it has ended, EncryptBlock is no longer available
    // to the base class. The destination must outlive this object, since its last bytes are
    // written here.
    Finish();
}

void tcXTEAOutputStream::EncryptBlock(unsigned char* pBlock)
{
    tEncipherBytes(pBlock, m_aKey, m_uCycles);
}

// Affects every block not yet enciphered, including the pending one. Bytes passed to Write earlier
// but still pending therefore go out under the new key.
void tcXTEAOutputStream::modkey(int n)
{
    tModKey(m_aKey, n);
}

// ---------------------------------------------------------------------------
// Files, keys and short texts

bool tEncryptFile(const wxString& sSource, const wxString& sDestination, const unsigned* pKey, bool bTrailer)
{
    // Failures are answered, never shown: the toolkit's own messages would
    // open dialogs.
    wxLogNull noLog;
    wxFileInputStream in(sSource);
    if (!in.IsOk())
        return false;
    // Written beside the target and renamed over it only when complete.
    wxString sTemp = wxFileName::CreateTempFileName(sDestination + wxString(L".tmp"));
    if (sTemp.empty())
        return false;
    bool bOk = true;
    {
        wxFileOutputStream out(sTemp);
        if (!out.IsOk())
            bOk = false;
        else
        {
            unsigned char aKey[16];
            // The words are stored in the byte order in which the stream constructor loads them,
            // so the cipher works with exactly the words in pKey.
            for (int i = 0; i < 4; ++i)
                tStoreLE32(pKey[i], aKey + 4 * i);
            {
                // Lives in an inner scope so that its destructor writes the last block and trailer
                // before out is checked and closed below.
                tcXTEAOutputStream cipher(&out, aKey, bTrailer);
                if (!cipher.IsOk())
                    bOk = false;
                std::vector<unsigned char> aChunk(65536);
                while (bOk)
                {
                    in.Read(aChunk.data(), aChunk.size());
                    size_t nGot = in.LastRead();
                    if (nGot == 0)
                        break;
                    cipher.Write(aChunk.data(), nGot);
                }
                // A failed read ends the loop just as the end of the file does, since both deliver
                // no bytes. Only the error code tells them apart.
                if (in.GetLastError() == wxSTREAM_READ_ERROR)
                    bOk = false;
            }
            std::memset(aKey, 0, sizeof(aKey));
            // Checked after the cipher is gone, so failures in its final writes count too, as do
            // those that appear only on closing.
            if (!out.IsOk() || !out.Close())
                bOk = false;
        }
    }
    // By now the stream on the temporary file has left its scope, so the file is closed before it
    // is renamed.
    if (bOk && !wxRenameFile(sTemp, sDestination, true))
        bOk = false;
    if (!bOk)
        wxRemoveFile(sTemp);
    return bOk;
}

// The words already in pKey are the starting state, so callers must set them first, and the same
// password gives the same key only from the same start. The order of the steps, the round count
// and the wrapping arithmetic all shape the result; a change to any of them makes data enciphered
// under earlier keys unreadable.
void GenerateKeyFromPassword(const wxString& sPassword, unsigned* pKey)
{
    std::u16string u = tToUTF16(sPassword);
    const size_t L = u.size();
    if (L == 0)
        return;
    uint32_t k0 = pKey[0], k1 = pKey[1], k2 = pKey[2], k3 = pKey[3];
    // A zero unit (possible inside a toolkit string) divides nothing.
    auto div = [](uint32_t a, uint32_t e) { return e ? a / e : 0u; };
    // The work grows with the square of the length: 10 units mean 1000 rounds of 10 steps each.
    for (size_t nRound = 0; nRound < L * 100; ++nRound)
    {
        for (size_t j = 0; j < L; ++j)
        {
            uint32_t e = u[j];
            // The position selects the extra mixing steps. Position 0 takes all three groups,
            // position 6 those for 3 and 2, and position 5 only the common steps at the end.
            if (j % 4 == 0)
            {
                k2 ^= e;
                k1 ^= e * e;
                k3 ^= k0 * e;
                k0 ^= div(k1, e);
            }
            if (j % 3 == 0)
            {
                k2 ^= e;
                k0 ^= k0 * e;
                k3 ^= e * e;
                k1 ^= div(k1, e);
            }
            if (j % 2 == 0)
            {
                k1 ^= e;
                k0 ^= e * e;
                k2 ^= div(k1, e);
                k3 ^= k0 * e;
            }
            k1 ^= e * e;
            k0 ^= e;
            k2 ^= k0 * e;
            k3 ^= div(k1, e);
        }
    }
    pKey[0] = k0;
    pKey[1] = k1;
    pKey[2] = k2;
    pKey[3] = k3;
}

std::wstring tEncryptStringW(const wchar_t* sText, const unsigned* pKey, unsigned uCycles)
{
    std::u16string u = tToUTF16(sText);
    // The closing zero unit tells tDecryptStringW where the text ends and the padding begins.
    u += char16_t(0);
    // Rounds up to whole cipher blocks. Two characters and the zero take 6 bytes, padded to 8,
    // which gives 16 hex digits; an empty or null text also gives 16.
    std::vector<unsigned char> aBytes((u.size() * 2 + 7) / 8 * 8, 0);
    for (size_t i = 0; i < u.size(); ++i)
    {
        aBytes[2 * i] = static_cast<unsigned char>(u[i] & 0xFF);
        aBytes[2 * i + 1] = static_cast<unsigned char>(u[i] >> 8);
    }
    // Zero cycles means plain hex without enciphering, and pKey is then not read. The text A
    // becomes 4100000000000000, low byte first.
    if (uCycles != 0)
    {
        uint32_t aKey[4] = {pKey[0], pKey[1], pKey[2], pKey[3]};
        for (size_t i = 0; i < aBytes.size(); i += 8)
            tEncipherBytes(aBytes.data() + i, aKey, uCycles);
    }
    return tBinToHex(aBytes.data(), static_cast<int>(aBytes.size()), 0).ToStdWstring();
}

wxString tEncryptString(const wchar_t* sText, const unsigned* pKey, unsigned uCycles)
{
    return wxString(tEncryptStringW(sText, pKey, uCycles));
}

std::wstring tDecryptStringW(const wchar_t* sHex, const unsigned* pKey, unsigned uCycles)
{
    std::wstring sText;
    if (!sHex)
        return sText;
    size_t nLen = std::wcslen(sHex);
    if (nLen < 2)
        return sText;
    // An odd last digit is ignored, so 5 digits give 2 bytes.
    int nBytes = static_cast<int>(nLen / 2);
    std::unique_ptr<unsigned char[]> pBytes(tHexToBin(wxString(sHex), nBytes));
    if (uCycles != 0)
    {
        uint32_t aKey[4] = {pKey[0], pKey[1], pKey[2], pKey[3]};
        // A short last block is left as it is.
        for (int i = 0; i + 8 <= nBytes; i += 8)
            tDecipherBytes(pBytes.get() + i, aKey, uCycles);
    }
    for (int i = 0; i + 1 < nBytes; i += 2)
    {
        uint32_t c = pBytes[i] | (static_cast<uint32_t>(pBytes[i + 1]) << 8);
        // The terminator added when enciphering; everything after it is padding.
        if (c == 0)
            break;
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < nBytes)
        {
            uint32_t d = pBytes[i + 2] | (static_cast<uint32_t>(pBytes[i + 3]) << 8);
            if (d >= 0xDC00 && d < 0xE000)
            {
                sText += static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00));
                // Together with the loop's own step this passes all four bytes of the pair.
                i += 2;
                continue;
            }
        }
        // A surrogate without its partner, as a wrong key may produce, becomes the replacement
        // character.
        if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        sText += static_cast<wchar_t>(c);
    }
    return sText;
}

wxString tDecryptString(const wchar_t* sHex, const unsigned* pKey, unsigned uCycles)
{
    return wxString(tDecryptStringW(sHex, pKey, uCycles));
}

bool tSetTextEncryptionKey(const std::wstring& sHexKey)
{
    tsTextKeySetting& setting = tTextKeySetting();
    std::lock_guard<std::mutex> lock(setting.m_Lock);
    bool bValid = sHexKey.size() == 32 && std::all_of(sHexKey.begin(), sHexKey.end(), [](wchar_t c) {
                      return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f');
                  });
    // Text and words are cleared together, so a rejected key does not leave the previous one in
    // force. An empty text also ends here but counts as success, being the way to remove the key.
    if (!bValid)
    {
        setting.m_sHex.clear();
        std::fill(setting.m_aWords, setting.m_aWords + 4, 0u);
        return sHexKey.empty();
    }
    setting.m_sHex = sHexKey;
    // The 32 digits give 16 bytes, read as little-endian words: a key beginning 01020304 has
    // 0x04030201 as its first word.
    std::unique_ptr<unsigned char[]> pBytes(tHexToBin(wxString(sHexKey), 16));
    for (int i = 0; i < 4; ++i)
        setting.m_aWords[i] = tLoadLE32(pBytes.get() + 4 * i);
    std::memset(pBytes.get(), 0, 16);
    return true;
}

std::wstring tGetTextEncryptionKey()
{
    tsTextKeySetting& setting = tTextKeySetting();
    std::lock_guard<std::mutex> lock(setting.m_Lock);
    // The copy is made while the lock is still held, so another thread setting a key cannot
    // disturb it.
    return setting.m_sHex;
}

bool tGetTextEncryptionKeyWords(unsigned* pKey)
{
    tsTextKeySetting& setting = tTextKeySetting();
    std::lock_guard<std::mutex> lock(setting.m_Lock);
    // The stored text decides whether a key is set. A null pKey also answers false.
    if (setting.m_sHex.empty() || !pKey)
        return false;
    for (int i = 0; i < 4; ++i)
        pKey[i] = setting.m_aWords[i];
    return true;
}

// ---------------------------------------------------------------------------
// Hex and Base64

wxString tBinToHex(const unsigned char* pBytes, int nCount, int nFirst)
{
    static const wchar_t* const s_sDigits = L"0123456789ABCDEF";
    std::wstring s;
    if (!pBytes || nCount <= 0 || nFirst < 0)
        return wxString(s);
    s.reserve(static_cast<size_t>(nCount) * 2);
    for (int i = nFirst; i < nFirst + nCount; ++i)
    {
        s += s_sDigits[pBytes[i] >> 4];
        s += s_sDigits[pBytes[i] & 0x0F];
    }
    return wxString(s);
}

unsigned char* tHexToBin(const wxString& sHex, int nCount)
{
    if (nCount < 0)
        nCount = 0;
    // The extra byte makes even a count of 0 a real array, so the result can be indexed from the
    // start and freed alike in every case.
    unsigned char* pBytes = new unsigned char[static_cast<size_t>(nCount) + 1]();
    const size_t nLen = sHex.length();
    for (int i = 0; i < nCount; ++i)
    {
        size_t nHigh = 2 * static_cast<size_t>(i);
        if (nHigh >= nLen)
            break;
        // The first digit of a pair is the high half. For the text ABC and a count of 3 the bytes
        // are 0xAB, 0xC0 and 0x00.
        int nValue = tHexDigit(sHex[nHigh]) << 4;
        if (nHigh + 1 < nLen)
            nValue |= tHexDigit(sHex[nHigh + 1]);
        pBytes[i] = static_cast<unsigned char>(nValue);
    }
    return pBytes;
}

std::string tBase64Encode(const char* sText)
{
    // Encoding and decoding take the same lock, so the two do not run at the same time in
    // different threads.
    tcMutexRecursiveLocker lock(tBase64Lock());
    if (!sText || !*sText)
        return std::string();
    wxString s = wxBase64Encode(sText, std::strlen(sText));
    return std::string(s.mb_str(wxConvLibc));
}

std::string tBase64Decode(const char* sText, int nLength)
{
    tcMutexRecursiveLocker lock(tBase64Lock());
    if (!sText || nLength <= 0)
        return std::string();
    // A length beyond the text stops at its terminating zero.
    size_t nLen = 0;
    while (nLen < static_cast<size_t>(nLength) && sText[nLen])
        ++nLen;
    // Refuses foreign characters before the decoder sees them. Padding signs in wrong places pass
    // this test and are left to the strict decoder.
    for (size_t i = 0; i < nLen; ++i)
    {
        char c = sText[i];
        bool bAlphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                         c == '+' || c == '/' || c == '=';
        if (!bAlphabet)
            return std::string();
    }
    size_t nErrorAt = 0;
    wxMemoryBuffer buf = wxBase64Decode(sText, nLen, wxBase64DecodeMode_Strict, &nErrorAt);
    const char* p = static_cast<const char*>(buf.GetData());
    size_t nSize = buf.GetDataLen();
    // A failed decoding leaves the buffer empty, so it gives the same result as a text that
    // decodes to nothing.
    if (!p || nSize == 0)
        return std::string();
    size_t nEnd = 0;
    while (nEnd < nSize && p[nEnd])
        ++nEnd;
    return std::string(p, nEnd);
}

// ---------------------------------------------------------------------------
// Raw binary files

void wqWriteByte(FILE* pFile, int nValue)
{
    // Only the low eight bits are written: 0x1FF is stored as 0xFF.
    unsigned char b = static_cast<unsigned char>(nValue);
    if (!pFile || std::fwrite(&b, 1, 1, pFile) != 1)
        tcLog::LogStr(std::string("ERROR: wqWriteByte - could not write to file"), true);
}

void wqWriteInt32(FILE* pFile, int nValue)
{
    // The fixed-width copy keeps the stored size at four bytes, as wqReadInt32 expects.
    int32_t n = static_cast<int32_t>(nValue);
    if (!pFile || std::fwrite(&n, 4, 1, pFile) != 1)
        tcLog::LogStr(std::string("ERROR: wqWriteInt32 - could not write to file"), true);
}

int32_t wqReadInt32(FILE* pFile)
{
    int32_t n = 0;
    if (!pFile || std::fread(&n, 4, 1, pFile) != 1)
    {
        tcLog::LogStr(std::string("ERROR: wqReadInt32 - could not read from file"), true);
        // A failed read gives the same value as a stored 0; only the log entry tells them apart.
        return 0;
    }
    return n;
}

bool wqReadBytes(FILE* pFile, void* pBuffer, unsigned uCount)
{
    // Reading nothing succeeds, even with a null file or buffer.
    if (uCount == 0)
        return true;
    if (!pFile || !pBuffer)
        return false;
    // A short read answers false, but the bytes that did arrive are already in the buffer. Unlike
    // the integer helpers, this one logs nothing.
    return std::fread(pBuffer, 1, uCount, pFile) == uCount;
}
