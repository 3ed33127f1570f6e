#include "foundation/vkTextFile.h"

#include "foundation/vkFile.h"
#include "foundation/vkLog.h"
#include "foundation/vkMemory.h"
#include "foundation/vkThreads.h"
#include "foundation/vkUtils.h"

#include <wx/stream.h>
#include <wx/string.h>

#include <algorithm>
#include <cwchar>
#include <exception>

namespace
{
const unsigned int kLineBufferBytes = 2097152;

// The process-wide line buffer, used under the line-reader lock. Kept for
// the whole process, so that a reader running during exit still has it.
tcMemBuffer* tLineBuffer()
{
    static tcMemBuffer* s_pBuf = new tcMemBuffer(kLineBufferBytes);
    return s_pBuf;
}

// A text file is read by one thread at a time, so the per-character reads
// skip the stream lock: locking cost more than the decoding.
bool tReadUnit16(FILE* f, bool bBigEndian, uint16_t& u)
{
    const int c0 = getc_unlocked(f);
    const int c1 = c0 == EOF ? EOF : getc_unlocked(f);
    if (c1 == EOF)
        return false;
    const unsigned char a[2] = {static_cast<unsigned char>(c0), static_cast<unsigned char>(c1)};
    u = bBigEndian ? static_cast<uint16_t>((a[0] << 8) | a[1]) : static_cast<uint16_t>((a[1] << 8) | a[0]);
    return true;
}
}

FILE* tOpenTextFile(const wxString& sPath, int& nKind, teEncoding nEncoding)
{
    FILE* f = tOpenFile(sPath.wc_str(), L"rb");
    if (!f)
        return nullptr;
    unsigned char a[3];
    if (std::fread(a, 1, 2, f) < 2)
    {
        std::fseek(f, 0, SEEK_SET);
        nKind = 0;
        return f;
    }
    if (a[0] == 0xFE && a[1] == 0xFF)
    {
        nKind = 1;
        return f;
    }
    if (a[0] == 0xFF && a[1] == 0xFE)
    {
        nKind = 2;
        return f;
    }
    std::fseek(f, 0, SEEK_SET);
    if (std::fread(a, 1, 3, f) == 3 && a[0] == 0xEF && a[1] == 0xBB && a[2] == 0xBF)
    {
        nKind = 3;
        return f;
    }
    std::fseek(f, 0, SEEK_SET);
    nKind = nEncoding == 29 ? 3 : 0;
    return f;
}

FILE* tCreateTextFile(const wxString& sPath) { return tOpenFile(sPath.wc_str(), L"w"); }

FILE* tCreateUTF8TextFile(const wxString& sPath, bool bAppend)
{
    FILE* f = tOpenFile(sPath.wc_str(), bAppend ? L"a" : L"w");
    if (!f)
        return nullptr;
    static const unsigned char aBOM[3] = {0xEF, 0xBB, 0xBF};
    if (std::fwrite(aBOM, 1, 3, f) != 3)
    {
        tcLog::LogStr(std::string("ERROR: tCreateUTF8TextFile - Could not write BOM to file"), true);
        std::fclose(f);
        return nullptr;
    }
    return f;
}

int tCloseTextFile(FILE* pFile) { return pFile ? std::fclose(pFile) : 0; }

int tResetTextFilePointer(FILE* pFile, int nKind)
{
    if (!pFile)
        return -1;
    // A UTF-8 file without a mark has kind 3 too: skip only a mark the file
    // really starts with, so that no text is lost.
    static const unsigned char aMarks[3][3] = {{0xFE, 0xFF, 0}, {0xFF, 0xFE, 0}, {0xEF, 0xBB, 0xBF}};
    const size_t nMark = (nKind == 1 || nKind == 2) ? 2 : nKind == 3 ? 3 : 0;
    const int nRewound = std::fseek(pFile, 0, SEEK_SET);
    if (nRewound != 0 || nMark == 0)
        return nRewound;
    unsigned char a[3] = {0, 0, 0};
    const size_t nRead = std::fread(a, 1, nMark, pFile);
    std::clearerr(pFile);
    const bool bMark = nRead == nMark && std::equal(a, a + nMark, aMarks[nKind - 1]);
    return std::fseek(pFile, bMark ? static_cast<long>(nMark) : 0L, SEEK_SET);
}

unsigned int tReadChars(int nKind, FILE* pFile, int nEncoding, wchar_t* pOut, unsigned int nCount)
{
    if (!pFile || !pOut || nKind < 0 || nKind > 3)
        return 0;
    unsigned int n = 0;
    while (n < nCount && !feof_unlocked(pFile))
    {
        if (nKind == 1 || nKind == 2)
        {
            uint16_t u;
            if (!tReadUnit16(pFile, nKind == 1, u))
                break;
            pOut[n++] = static_cast<wchar_t>(u);
        }
        else if (nKind == 3)
        {
            int c = getc_unlocked(pFile);
            if (c == EOF)
                break;
            if (c < 0x80)
            {
                pOut[n++] = static_cast<wchar_t>(c);
                continue;
            }
            int nMore = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
            if (nMore < 0)
                continue;
            char a[5] = {static_cast<char>(c), 0, 0, 0, 0};
            if (std::fread(a + 1, 1, nMore, pFile) != static_cast<size_t>(nMore))
                break;
            std::wstring s = tFromUTF8(a);
            if (!s.empty())
                pOut[n++] = s[0];
        }
        else
        {
            int c = getc_unlocked(pFile);
            if (c == EOF)
                break;
            char a[3] = {static_cast<char>(c), 0, 0};
            if (nEncoding == 19 && c >= 0x81 && c <= 0xFE)
            {
                int d = getc_unlocked(pFile);
                if (d == EOF)
                    break;
                a[1] = static_cast<char>(d);
            }
            wchar_t w[3] = {0, 0, 0};
            tMBToWC(nEncoding < 0 ? g_nEncoding : nEncoding, a, w);
            pOut[n++] = w[0];
        }
    }
    return n;
}

wchar_t tReadChar(int nKind, FILE* pFile)
{
    if (!pFile)
        return 0;
    if (nKind == 1 || nKind == 2)
    {
        uint16_t u;
        return tReadUnit16(pFile, nKind == 1, u) ? static_cast<wchar_t>(u) : 0;
    }
    if (nKind == 0)
    {
        int c = getc_unlocked(pFile);
        if (c == EOF)
            return 0;
        char a[2] = {static_cast<char>(c), 0};
        wxString s = vkMBToWC(g_nEncoding, a);
        return s.empty() ? 0 : static_cast<wchar_t>(s[0].GetValue());
    }
    return 0;
}

tcTextLineReader::tcTextLineReader() : m_bPending(false), m_uPending(0), m_bPendingUnit(false), m_uPendingUnit(0) {}

tcTextLineReader::~tcTextLineReader() {}

void tcTextLineReader::Reset()
{
    m_bPending = false;
    m_bPendingUnit = false;
}

int tcTextLineReader::NextByte(FILE* pFile)
{
    if (m_bPending)
    {
        m_bPending = false;
        return m_uPending;
    }
    return getc_unlocked(pFile);
}

unsigned int tcTextLineReader::ReadLineBuf8(FILE* pFile, char* pBuffer, unsigned int nSize)
{
    if (!pBuffer || nSize == 0)
        return 0;
    pBuffer[0] = 0;
    if (!pFile)
        return 0;
    unsigned int n = 0;
    m_sLastLineEnd = L"";
    int c = NextByte(pFile);
    while (c != EOF && c != '\n')
    {
        if (c == '\r')
        {
            int d = getc_unlocked(pFile);
            m_sLastLineEnd = d == '\n' ? L"\r\n" : L"\r";
            if (d != EOF && d != '\n')
            {
                m_bPending = true;
                m_uPending = static_cast<uint8_t>(d);
            }
            break;
        }
        if (n >= nSize - 1)
            break;
        pBuffer[n++] = static_cast<char>(c);
        c = getc_unlocked(pFile);
    }
    if (c == '\n')
        m_sLastLineEnd = L"\n";
    pBuffer[n] = 0;
    return n;
}

unsigned int tcTextLineReader::ReadLineBuf16(FILE* pFile, unsigned short* pBuffer, unsigned int nSize,
                                             bool bBigEndian)
{
    if (!pBuffer || nSize == 0)
        return 0;
    pBuffer[0] = 0;
    if (!pFile)
        return 0;
    unsigned int n = 0;
    uint16_t u = 0;
    bool bHave;
    if (m_bPendingUnit)
    {
        m_bPendingUnit = false;
        u = m_uPendingUnit;
        bHave = true;
    }
    else
        bHave = tReadUnit16(pFile, bBigEndian, u);
    m_sLastLineEnd = L"";
    while (bHave && u != 10)
    {
        if (u == 13)
        {
            // What follows a lone CR begins the next line.
            uint16_t v;
            const bool bNext = tReadUnit16(pFile, bBigEndian, v);
            m_sLastLineEnd = bNext && v == 10 ? L"\r\n" : L"\r";
            if (bNext && v != 10)
            {
                m_bPendingUnit = true;
                m_uPendingUnit = v;
            }
            break;
        }
        if (n >= nSize - 1)
            break;
        pBuffer[n++] = u;
        bHave = tReadUnit16(pFile, bBigEndian, u);
    }
    if (bHave && u == 10)
        m_sLastLineEnd = L"\n";
    pBuffer[n] = 0;
    return n;
}

unsigned int tcTextLineReader::ReadLineBufFEFF(FILE* pFile, unsigned short* pBuffer, unsigned int nSize)
{
    return ReadLineBuf16(pFile, pBuffer, nSize, true);
}

unsigned int tcTextLineReader::ReadLineBufFFFE(FILE* pFile, unsigned short* pBuffer, unsigned int nSize)
{
    return ReadLineBuf16(pFile, pBuffer, nSize, false);
}

void tcTextLineReader::ReadLineStr(std::wstring& sOut, FILE* pFile, int nKind, int nEncoding)
{
    sOut.clear();
    m_bLastLineUndecoded = false;
    if (!pFile)
        return;
    tcMutexRecursiveLocker lock(tLineReaderLock());
    try
    {
        tcMemBuffer* pBuf = tLineBuffer();
        if (!pBuf->m_pData)
            return;
        if (nKind == 0 || nKind == 3)
        {
            char* p = reinterpret_cast<char*>(pBuf->m_pData);
            unsigned int n = ReadLineBuf8(pFile, p, kLineBufferBytes);
            if (n == 0)
                return;
            if (nKind == 0)
                vkMBToWC_C(nEncoding < 0 ? g_nEncoding : nEncoding, p, n, sOut);
            else
                tFromUTF8Append(p, sOut);
            m_bLastLineUndecoded = sOut.empty();
        }
        else if (nKind == 1 || nKind == 2)
        {
            unsigned short* p = reinterpret_cast<unsigned short*>(pBuf->m_pData);
            unsigned int n = nKind == 1 ? ReadLineBufFEFF(pFile, p, kLineBufferBytes / 2)
                                        : ReadLineBufFFFE(pFile, p, kLineBufferBytes / 2);
            if (n == 0)
                return;
            tUTF16ToStdWString(p, sOut);
        }
    }
    catch (const std::exception&)
    {
        vkLogError(L"ReadLine exception error");
        sOut.clear();
    }
}

void tcTextLineReader::ReadLine(wchar_t* pOut, int nSize, FILE* pFile, int nKind, int nEncoding)
{
    if (!pOut || nSize <= 0)
        return;
    pOut[0] = 0;
    if (!pFile)
        return;
    std::wstring s;
    ReadLineStr(s, pFile, nKind, nEncoding);
    size_t n = std::min(s.size(), static_cast<size_t>(nSize - 1));
    std::wmemcpy(pOut, s.data(), n);
    pOut[n] = 0;
}

tcTextFileLineReader::tcTextFileLineReader(FILE* pFile, int nKind, teEncoding nEncoding)
    : m_pFile(pFile), m_nKind(nKind), m_nEncoding(nEncoding)
{
}

bool tcTextFileLineReader::Init(FILE* pFile, int nKind, teEncoding nEncoding)
{
    m_pFile = pFile;
    m_nKind = nKind;
    m_nEncoding = nEncoding;
    m_Reader.Reset();
    return pFile != nullptr;
}

void tcTextFileLineReader::ReadLineIntoStr(std::wstring& sOut)
{
    if (!m_pFile)
        return;
    m_Reader.ReadLineStr(sOut, m_pFile, m_nKind, m_nEncoding);
}

void tcTextFileLineReader::ReadLineIntoBuf(wchar_t* pOut, int nSize)
{
    if (!pOut || nSize <= 0 || !m_pFile)
        return;
    m_Reader.ReadLine(pOut, nSize, m_pFile, m_nKind, m_nEncoding);
}

tcTextFileInputStream::tcTextFileInputStream(wxInputStream& stream, int nEncoding, int nKind)
    : m_nPos(0), m_nLastRead(-1), m_pStream(&stream), m_nKind(nKind), m_nEncoding(nEncoding),
      m_bPending(false), m_uPending(0), m_bLineEndGiven(false)
{
    if (m_nKind >= 0)
        return;
    unsigned char a[3] = {0, 0, 0};
    stream.Read(a, 2);
    if (stream.LastRead() < 2)
    {
        stream.SeekI(0);
        m_nKind = 0;
        return;
    }
    if (a[0] == 0xFE && a[1] == 0xFF)
    {
        m_nKind = 1;
        return;
    }
    if (a[0] == 0xFF && a[1] == 0xFE)
    {
        m_nKind = 2;
        return;
    }
    stream.SeekI(0);
    stream.Read(a, 3);
    if (stream.LastRead() == 3 && a[0] == 0xEF && a[1] == 0xBB && a[2] == 0xBF)
    {
        m_nKind = 3;
        return;
    }
    stream.SeekI(0);
    m_nKind = nEncoding == 29 ? 3 : 0;
}

tcTextFileInputStream::~tcTextFileInputStream() {}

bool tcTextFileInputStream::ReadUnit(uint32_t& u)
{
    if (m_bPending)
    {
        m_bPending = false;
        u = m_uPending;
        return true;
    }
    unsigned char a[4];
    size_t nWidth = (m_nKind == 1 || m_nKind == 2) ? 2 : m_nKind == 4 ? 4 : 1;
    m_pStream->Read(a, nWidth);
    if (m_pStream->LastRead() != nWidth)
        return false;
    if (nWidth == 1)
        u = a[0];
    else if (m_nKind == 1)
        u = (a[0] << 8) | a[1];
    else if (m_nKind == 2)
        u = (a[1] << 8) | a[0];
    else
        u = static_cast<uint32_t>(a[0]) | (static_cast<uint32_t>(a[1]) << 8) |
            (static_cast<uint32_t>(a[2]) << 16) | (static_cast<uint32_t>(a[3]) << 24);
    return true;
}

wxString tcTextFileInputStream::GetLine()
{
    m_sLine.clear();
    m_nPos = 0;
    std::string sBytes;
    std::wstring sUnits;
    bool bBytes = m_nKind == 0 || m_nKind == 3;
    uint32_t u;
    while (ReadUnit(u) && u != 10)
    {
        if (u == 13)
        {
            // What follows a lone CR begins the next line.
            uint32_t v;
            if (ReadUnit(v) && v != 10)
            {
                m_bPending = true;
                m_uPending = v;
            }
            break;
        }
        if (bBytes)
            sBytes += static_cast<char>(u);
        else
            sUnits += static_cast<wchar_t>(u);
    }
    wxString sLine;
    if (m_nKind == 0)
    {
        if (m_nEncoding < 0)
            m_nEncoding = g_nEncoding;
        sLine = vkMBToWC(m_nEncoding, sBytes.c_str());
    }
    else if (m_nKind == 3)
        sLine = vkFromUTF8(sBytes.c_str());
    else
        sLine = wxString(sUnits);
    m_nLastRead = static_cast<int>(std::max<size_t>(m_pStream->LastRead(), sLine.length()));
    return sLine;
}

wchar_t tcTextFileInputStream::GetCharacter()
{
    if (m_nPos < static_cast<int>(m_sLine.size()))
    {
        m_nLastRead = 1;
        return m_sLine[m_nPos++];
    }
    bool bFirst = m_nLastRead == -1 || m_bLineEndGiven;
    m_bLineEndGiven = false;
    m_sLine = GetLine().ToStdWstring();
    m_nPos = 0;
    if (!bFirst)
        return 10;
    if (m_sLine.empty())
    {
        // This line feed ends the empty first line; the next line must not
        // add another.
        m_bLineEndGiven = true;
        return 10;
    }
    m_nPos = 1;
    m_nLastRead = 1;
    return m_sLine[0];
}

bool tcTextFileInputStream::Eof() const
{
    if (!m_sLine.empty() || m_bPending)
        return false;
    return m_pStream->Eof();
}

bool tForEachTextFileLine(const wxString& sPath, teEncoding nEncoding, const std::function<bool(const std::wstring&)>& fLine)
{
    int nKind = 0;
    FILE* pFile = tOpenTextFile(sPath, nKind, nEncoding);
    if (!pFile)
        return false;
    tcTextFileLineReader reader(pFile, nKind, nEncoding);
    std::wstring sLine;
    for (;;)
    {
        sLine.clear();
        reader.ReadLineIntoStr(sLine);
        const bool bEnd = std::feof(pFile) != 0;
        if (bEnd && sLine.empty())
            break;
        if (!fLine(sLine) || bEnd)
            break;
    }
    tCloseTextFile(pFile);
    return true;
}
