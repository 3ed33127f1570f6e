/*
 * Collects the writers' text as UTF-8 in one fixed-size buffer and passes it on to a temporary
 * file that replaces the target at the end. Open must succeed before any text is accepted, since
 * m_bOK is false until then, and the encoding and line end are set before the first write. The
 * Write methods fill m_aBuffer up to m_nUsed; Flush empties it, changing line ends first and the
 * encoding second, and WriteOut hands the bytes to WriteBytes. The first failure goes through
 * Fail, which clears m_bOK, and from then on writes do nothing. Commit or Abort ends the work.
 */
#include "io/vkXMLOutput.h"

#include "foundation/vkUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

namespace
{
// 64 KiB. Half of it, 32768 bytes, is the limit above which Write treats a piece as large.
const size_t kBufferSize = 1 << 16;
}

tcXMLOutput::tcXMLOutput() : m_aBuffer(kBufferSize) {}

tcXMLOutput::~tcXMLOutput()
{
    // Abort writes nothing, so bytes still in the buffer are dropped, and the virtual WriteBytes
    // is not called from the destructor, where an override would no longer be in effect.
    if (!m_bCommitted)
        Abort();
    if (m_pConverter)
        iconv_close(static_cast<iconv_t>(m_pConverter));
}

bool tcXMLOutput::SetEncoding(const std::string& sEncoding, bool bBOM)
{
    std::string s;
    // ASCII letters are raised by hand, so the locale has no say: "utf-8" matches "UTF-8".
    // iconv_open below still gets the name as it was passed.
    for (char c : sEncoding)
        s += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    m_bMarkPending = bBOM;
    if (s.empty() || s == "UTF-8" || s == "UTF8")
        m_eTarget = kUTF8;
    else if (s == "UTF-16LE" || s == "UTF-16")
        m_eTarget = kUTF16LE;
    else if (s == "UTF-16BE")
        m_eTarget = kUTF16BE;
    else
    {
        iconv_t cd = iconv_open(sEncoding.c_str(), "UTF-8");
        // iconv_open reports failure with -1, not null. m_pConverter is left alone here, so the
        // destructor never closes an invalid handle.
        if (cd == reinterpret_cast<iconv_t>(-1))
        {
            m_eTarget = kUTF8;
            m_bMarkPending = false;
            return false;
        }
        // A second call with another iconv encoding must release the converter of the first.
        if (m_pConverter)
            iconv_close(static_cast<iconv_t>(m_pConverter));
        m_pConverter = cd;
        m_eTarget = kIconv;
    }
    return true;
}

bool tcXMLOutput::Open(const std::wstring& sTarget)
{
    m_sTarget = sTarget;
    const std::string sTarget8 = tToUTF8(sTarget);
    if (sTarget8.empty())
    {
        m_sError = L"No file name was given.";
        return false;
    }
    if (!m_File.Create(sTarget8, "writing"))
    {
        Fail(L"The file could not be created", m_File.GetErrno());
        return false;
    }
    // m_nFD is a copy of the number for WriteBytes, and its sign tells Commit whether a file is
    // open. The descriptor belongs to m_File and is not closed through this copy.
    m_nFD = m_File.GetFD();
    m_bOK = true;
    return true;
}

void tcXMLOutput::Fail(const std::wstring& sWhat, int nErrno)
{
    // The first reason stays, so m_sError names the step that broke and not what followed from it.
    if (!m_sError.empty())
        return;
    m_bOK = false;
    m_sError = sWhat + L" (" + m_sTarget + L")";
    if (nErrno)
        m_sError += L": " + tFromUTF8(std::strerror(nErrno));
}

long tcXMLOutput::WriteBytes(int nFD, const char* p, size_t n) { return static_cast<long>(::write(nFD, p, n)); }

// The system may take fewer bytes than offered: with n = 10 and a first result of 4, the next call
// offers 6 bytes from p + 4. An interrupted call is simply repeated. A result of 0 sets no errno
// and would loop for ever, so it is reported as a full disk.
void tcXMLOutput::WriteOut(const char* p, size_t n)
{
    size_t nDone = 0;
    while (m_bOK && nDone < n)
    {
        long k = WriteBytes(m_nFD, p + nDone, n - nDone);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
        {
            Fail(L"Writing the file failed", k < 0 ? errno : ENOSPC);
            break;
        }
        nDone += static_cast<size_t>(k);
    }
}

// The order matters: the mark must be the first bytes of the file, and line ends are replaced
// while the text is still UTF-8, so that the encoding step widens them too. For UTF-16LE a "\n"
// with line end "\r\n" ends up as 0D 00 0A 00.
void tcXMLOutput::Flush()
{
    if (m_bMarkPending && m_bOK)
    {
        // Cleared at once, so later flushes add no second mark. Commit flushes even when nothing
        // was written, so an empty UTF-8 or UTF-16 file gets its mark as well.
        m_bMarkPending = false;
        if (m_eTarget == kUTF8)
            WriteOut("\xEF\xBB\xBF", 3);
        else if (m_eTarget == kUTF16LE)
            WriteOut("\xFF\xFE", 2);
        else if (m_eTarget == kUTF16BE)
            WriteOut("\xFE\xFF", 2);
    }
    std::vector<char> aLines;
    if (!m_sLineEnd.empty())
    {
        aLines.reserve(m_nUsed + m_nUsed / 8);
        // Going byte by byte is sound in UTF-8, since every byte of a longer sequence is 0x80 or
        // above and cannot be mistaken for '\n' or '\r'.
        for (size_t i = 0; i < m_nUsed; ++i)
        {
            const char c = m_aBuffer[i];
            if (c == '\n' && !m_bLastCR)
                aLines.insert(aLines.end(), m_sLineEnd.begin(), m_sLineEnd.end());
            else
                aLines.push_back(c);
            // Kept in a member because a "\r\n" may be split between two flushes; the '\n' that
            // opens the next buffer must still be known to follow a '\r'.
            m_bLastCR = c == '\r';
        }
        std::swap(m_aBuffer, aLines);
        m_nUsed = m_aBuffer.size();
    }
    if (m_eTarget == kUTF8)
        WriteOut(m_aBuffer.data(), m_nUsed);
    else
        FlushEncoded();
    // The full-size buffer comes back. Its size() serves as the capacity in Grow and in the Write
    // methods, so it must not stay at the length of the converted text.
    if (!m_sLineEnd.empty())
        std::swap(m_aBuffer, aLines);
    // Reset even after a failure. Callers copy into the buffer right after Grow and rely on the
    // room being there.
    m_nUsed = 0;
}

// A plain "\n" is stored as empty, which makes Flush skip the line-end pass.
void tcXMLOutput::SetLineEnd(const std::string& sLineEnd) { m_sLineEnd = sLineEnd == "\n" ? "" : sLineEnd; }

namespace
{
// The length of the UTF-8 sequence a lead byte starts; 1 for a stray byte.
size_t SequenceLength(unsigned char c)
{
    return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
}

// The mask 0x7F >> n keeps the payload bits of the lead byte, and each further byte adds six. E2
// 82 AC with n = 3 gives 2, then 0x82, then 0x20AC. The caller must make sure that n bytes are
// there.
uint32_t DecodeSequence(const unsigned char* p, size_t n)
{
    if (n == 1)
        return p[0];
    uint32_t c = p[0] & (0x7F >> n);
    for (size_t i = 1; i < n; ++i)
        c = c << 6 | (p[i] & 0x3F);
    return c;
}
}

void tcXMLOutput::FlushEncoded()
{
    std::string sIn = m_sCarry;
    sIn.append(m_aBuffer.data(), m_nUsed);
    m_sCarry.clear();
    // A character cut by the buffer's end waits for the next flush.
    size_t nEnd = sIn.size();
    // Looks back over at most three bytes for the last lead byte. Input ending in E2 82 finds E2
    // at k = 2; its sequence needs 3 bytes, so both bytes move to m_sCarry and open the next
    // flush.
    for (size_t k = 1; k <= 3 && k <= sIn.size(); ++k)
    {
        const unsigned char c = static_cast<unsigned char>(sIn[sIn.size() - k]);
        if ((c & 0xC0) == 0x80)
            continue;
        if (SequenceLength(c) > k)
            nEnd = sIn.size() - k;
        break;
    }
    m_sCarry = sIn.substr(nEnd);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sIn.data());
    std::string sOut;
    sOut.reserve(nEnd * 2);
    if (m_eTarget != kIconv)
    {
        for (size_t i = 0; i < nEnd;)
        {
            const size_t n = std::min(SequenceLength(p[i]), nEnd - i);
            uint32_t c = DecodeSequence(p + i, n);
            i += n;
            auto Unit = [&](uint32_t u) {
                const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
                if (m_eTarget == kUTF16LE)
                    sOut += {lo, hi};
                else
                    sOut += {hi, lo};
            };
            // Characters above U+FFFF take two units. U+1F600 less 0x10000 is 0xF600, which gives
            // D83D and DE00.
            if (c >= 0x10000)
            {
                c -= 0x10000;
                Unit(0xD800 + (c >> 10));
                Unit(0xDC00 + (c & 0x3FF));
            }
            else
                Unit(c);
        }
        WriteOut(sOut.data(), sOut.size());
        return;
    }
    iconv_t cd = static_cast<iconv_t>(m_pConverter);
    char* pIn = const_cast<char*>(sIn.data());
    size_t nIn = nEnd;
    char aOut[4096];
    // iconv moves pIn and lowers nIn itself. E2BIG only says that aOut is full; its bytes are
    // saved already, so the loop calls again for the rest.
    while (nIn > 0 && m_bOK)
    {
        char* pOut = aOut;
        size_t nOut = sizeof aOut;
        const size_t r = iconv(cd, &pIn, &nIn, &pOut, &nOut);
        sOut.append(aOut, static_cast<size_t>(pOut - aOut));
        if (r != static_cast<size_t>(-1) || errno == E2BIG)
            continue;
        // A character the encoding lacks: a reference, in ASCII, which
        // every encoding iconv can write XML in holds.
        const unsigned char* q = reinterpret_cast<const unsigned char*>(pIn);
        // U+20AC, missing from ISO-8859-1, becomes "&#x20AC;". Four bytes decode to at most
        // 0x1FFFFF, so the reference has 10 characters at most and fits aRef. Stepping over the n
        // bytes keeps the loop from meeting the same character again.
        const size_t n = std::min(SequenceLength(q[0]), nIn);
        char aRef[16];
        const int k = std::snprintf(aRef, sizeof aRef, "&#x%X;", static_cast<unsigned>(DecodeSequence(q, n)));
        sOut.append(aRef, static_cast<size_t>(k));
        pIn += n;
        nIn -= n;
    }
    WriteOut(sOut.data(), sOut.size());
}

bool tcXMLOutput::Commit()
{
    if (m_nFD < 0)
    {
        if (m_sError.empty())
            m_sError = L"The file was not open (" + m_sTarget + L")";
        return false;
    }
    // Must run while m_nFD is still valid. The test of m_bOK below then covers this last write as
    // well as all the earlier ones.
    Flush();
    // From here on the output counts as closed, so a second Commit returns false.
    m_nFD = -1;
    if (!m_bOK)
    {
        m_File.Discard();
        return false;
    }
    if (!m_File.Commit())
    {
        switch (m_File.GetFailedStep())
        {
        case tcReplacingFile::STEP_CLOSE:
            Fail(L"Closing the file failed", m_File.GetErrno());
            break;
        case tcReplacingFile::STEP_RENAME:
            Fail(L"The written file could not replace the target", m_File.GetErrno());
            break;
        default:
            Fail(L"Writing the file failed", m_File.GetErrno());
            break;
        }
        return false;
    }
    m_bCommitted = true;
    return true;
}

void tcXMLOutput::Abort()
{
    m_File.Discard();
    m_nFD = -1;
    m_bOK = false;
}

void tcXMLOutput::Write(const char* p, size_t n)
{
    if (!m_bOK)
        return;
    // Counts the UTF-8 bytes handed in, before line ends or encoding change, so it can differ from
    // the size of the file.
    m_nWritten += n;
    if (n > m_aBuffer.size() / 2 && m_eTarget != kUTF8)
    {
        // Through the buffer, which is where the encoding is changed.
        while (n > 0 && m_bOK)
        {
            if (m_nUsed == m_aBuffer.size())
                Flush();
            const size_t k = std::min(n, m_aBuffer.size() - m_nUsed);
            std::memcpy(m_aBuffer.data() + m_nUsed, p, k);
            m_nUsed += k;
            p += k;
            n -= k;
        }
        return;
    }
    if (n > m_aBuffer.size() / 2)
    {
        // What is already buffered must reach the file before this large piece, which is written
        // straight from the caller's memory.
        Flush();
        size_t nDone = 0;
        while (m_bOK && nDone < n)
        {
            long k = WriteBytes(m_nFD, p + nDone, n - nDone);
            if (k < 0 && errno == EINTR)
                continue;
            if (k <= 0)
                Fail(L"Writing the file failed", k < 0 ? errno : ENOSPC);
            else
                nDone += static_cast<size_t>(k);
        }
        return;
    }
    // n is at most half the buffer here, so after a flush it is certain to fit.
    Grow(n);
    std::memcpy(m_aBuffer.data() + m_nUsed, p, n);
    m_nUsed += n;
}

void tcXMLOutput::Write(const char* s)
{
    if (s)
        Write(s, std::strlen(s));
}

void tcXMLOutput::WriteChar(char c)
{
    if (!m_bOK)
        return;
    Grow(1);
    m_aBuffer[m_nUsed++] = c;
    ++m_nWritten;
}

void tcXMLOutput::WriteTabs(unsigned n)
{
    while (n-- > 0)
        WriteChar('\t');
}

void tcXMLOutput::WriteInt(long long n)
{
    // The longest value, -9223372036854775808, takes 20 characters and the terminating null.
    char a[24];
    int k = std::snprintf(a, sizeof a, "%lld", n);
    Write(a, static_cast<size_t>(k));
}

void tcXMLOutput::WriteW(const wchar_t* s)
{
    if (s)
        WriteW(s, std::wcslen(s));
}

void tcXMLOutput::WriteW(const wchar_t* s, size_t n)
{
    if (!m_bOK)
        return;
    for (size_t i = 0; i < n; ++i)
    {
        // Four bytes are the longest sequence, so with this room assured the branches below store
        // without further checks. U+00E9, for example, is stored as C3 A9.
        if (m_aBuffer.size() - m_nUsed < 4)
        {
            Flush();
            if (!m_bOK)
                return;
        }
        const size_t nBefore = m_nUsed;
        char* o = m_aBuffer.data() + m_nUsed;
        uint32_t c = static_cast<uint32_t>(s[i]);
        if (c < 0x80)
        {
            o[0] = static_cast<char>(c);
            m_nUsed += 1;
        }
        else if (c < 0x800)
        {
            o[0] = static_cast<char>(0xC0 | (c >> 6));
            o[1] = static_cast<char>(0x80 | (c & 0x3F));
            m_nUsed += 2;
        }
        else if (c < 0x10000)
        {
            if (c >= 0xD800 && c < 0xE000)
                continue; // a lone surrogate has no UTF-8 form
            o[0] = static_cast<char>(0xE0 | (c >> 12));
            o[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            o[2] = static_cast<char>(0x80 | (c & 0x3F));
            m_nUsed += 3;
        }
        else if (c < 0x110000)
        {
            o[0] = static_cast<char>(0xF0 | (c >> 18));
            o[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            o[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            o[3] = static_cast<char>(0x80 | (c & 0x3F));
            m_nUsed += 4;
        }
        // A value above 0x10FFFF matches no branch above, so it adds neither bytes nor count.
        m_nWritten += m_nUsed - nBefore;
    }
}
