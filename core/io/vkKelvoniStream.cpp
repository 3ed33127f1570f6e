#include "io/vkKelvoniStream.h"

#include "foundation/vkEncoding.h"
#include "foundation/vkStream.h"

#include <wx/datetime.h>
#include <wx/stream.h>
#include <wx/string.h>

#include <algorithm>
#include <cstring>
#include <limits>

const char g_sKelvoniMagic[17] = "KelvoniLex_Dict.";
const char g_sKelvoniMagicOld[17] = "KelvoniLexVKDICT";

namespace
{
const int ENCODING_WINDOWS1252 = 22;

uint16_t tGetU16(const unsigned char* b) { return uint16_t(b[0] | b[1] << 8); }
uint32_t tGetU32(const unsigned char* b)
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

std::wstring t1252ToWide(const std::string& s)
{
    std::wstring sOut;
    if (!s.empty())
        vkMBToWC_C(ENCODING_WINDOWS1252, s.c_str(), unsigned(s.size()), sOut);
    return sOut;
}
} // namespace

// ---------------------------------------------------------------------------
// tcKelvoniReader

tcKelvoniReader::tcKelvoniReader(const void* pData, size_t nSize, bool bTextUTF16)
    : m_pData(static_cast<const unsigned char*>(pData)), m_nSize(pData ? nSize : 0), m_bTextUTF16(bTextUTF16)
{
}

tcKelvoniReader::tcKelvoniReader(wxInputStream* pIn, bool bTextUTF16)
    : m_pIn(pIn), m_bStreamEnded(pIn == nullptr), m_bTextUTF16(bTextUTF16)
{
}

uint64_t tcKelvoniReader::BytesLeft() const
{
    if (!m_pIn)
        return m_nPos < m_nSize ? m_nSize - m_nPos : 0;
    if (m_bStreamEnded)
        return 0;
    int64_t n = tStreamBytesLeft(m_pIn);
    if (n < 0)
        return std::numeric_limits<uint64_t>::max();
    return uint64_t(n);
}

bool tcKelvoniReader::CanHold(int64_t nCount, unsigned nItemBytes) const
{
    if (nCount < 0)
        return false;
    if (nCount == 0)
        return true;
    uint64_t nItem = std::max(1u, nItemBytes);
    uint64_t nLeft = BytesLeft();
    return uint64_t(nCount) <= nLeft / nItem;
}

bool tcKelvoniReader::Take(void* pDest, size_t nSize)
{
    if (nSize == 0)
        return true;
    bool bOK = false;
    if (!m_pIn)
    {
        if (m_nPos <= m_nSize && nSize <= m_nSize - m_nPos)
        {
            std::memcpy(pDest, m_pData + m_nPos, nSize);
            bOK = true;
        }
    }
    else if (!m_bStreamEnded)
    {
        // Read into scratch space so a short read leaves the default alone.
        unsigned char aTmp[16];
        if (nSize <= sizeof aTmp)
        {
            size_t nGot = tStreamReadRaw(m_pIn, aTmp, nSize);
            if (nGot == nSize)
            {
                std::memcpy(pDest, aTmp, nSize);
                bOK = true;
            }
        }
        else
        {
            bOK = tStreamReadRaw(m_pIn, pDest, nSize) == nSize;
        }
        if (!bOK)
            m_bStreamEnded = true;
    }
    m_nPos += nSize;
    if (!bOK)
        m_bPastEnd = true;
    return bOK;
}

unsigned char tcKelvoniReader::ReadByte()
{
    unsigned char b = 0;
    Take(&b, 1);
    return b;
}

short tcKelvoniReader::ReadInt16()
{
    unsigned char b[2];
    if (!Take(b, 2))
        return -1;
    return static_cast<short>(tGetU16(b));
}

int tcKelvoniReader::ReadInt32()
{
    unsigned char b[4];
    if (!Take(b, 4))
        return -1;
    return static_cast<int>(tGetU32(b));
}

float tcKelvoniReader::ReadFloat()
{
    unsigned char b[4];
    if (!Take(b, 4))
        return -1.0f;
    uint32_t u = tGetU32(b);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

_tGUID tcKelvoniReader::ReadGUID()
{
    _tGUID g;
    std::memset(&g, 0, sizeof g);
    unsigned char b[16];
    if (Take(b, 16))
        std::memcpy(g.m_aBytes, b, 16);
    return g;
}

std::wstring tcKelvoniReader::ReadString() { return ReadCounted(m_bTextUTF16); }
std::wstring tcKelvoniReader::ReadStringUTF16() { return ReadCounted(true); }
std::wstring tcKelvoniReader::ReadString1252() { return ReadCounted(false); }

std::wstring tcKelvoniReader::ReadCounted(bool bUTF16)
{
    int nCount = ReadInt32(); // -1 when the count itself was cut off
    if (nCount == 0)
        return std::wstring();
    // UTF-16 units take two bytes each, windows-1252 characters one.
    if (nCount < 0 || !CanHold(nCount, bUTF16 ? 2 : 1))
    {
        m_bDamaged = true;
        return std::wstring();
    }
    std::vector<unsigned char> aBytes;
    if (!ReadData(aBytes, size_t(nCount) * (bUTF16 ? 2 : 1)))
    {
        m_bDamaged = true;
        return std::wstring();
    }
    if (!bUTF16)
        return t1252ToWide(std::string(aBytes.begin(), aBytes.end()));
    std::u16string aUnits(size_t(nCount), u'\0');
    for (size_t i = 0; i < aUnits.size(); ++i)
        aUnits[i] = char16_t(tGetU16(&aBytes[i * 2]));
    return tUTF16ToWide(aUnits.data(), aUnits.size());
}

std::wstring tcKelvoniReader::ReadTerminatedString()
{
    std::string s;
    for (;;)
    {
        if (BytesLeft() == 0)
        {
            // No terminator before the end.
            m_bDamaged = true;
            Skip(1);
            break;
        }
        unsigned char c = ReadByte();
        if (c == 0)
            break;
        s += char(c);
    }
    return t1252ToWide(s);
}

bool tDecodeKelvoniTimestamp(const unsigned char* b, wxDateTime& dtOut)
{
    int nYear = short(tGetU16(b));
    int nMonth = b[2], nDay = b[3], nHour = b[4], nMinute = b[5], nSecond = b[6];
    int nMilli = short(tGetU16(b + 7));
    // wxDateTime asserts on fields out of range, so a damaged stamp is
    // checked here rather than handed on.
    bool bValid = nYear > 0 && nMonth < 12 && nDay >= 1 && nHour < 24 && nMinute < 60 && nSecond < 60 &&
                  nMilli >= 0 && nMilli < 1000 &&
                  nDay <= wxDateTime::GetNumberOfDays(wxDateTime::Month(nMonth), nYear);
    if (!bValid)
        return false;
    dtOut.Set(wxDateTime::wxDateTime_t(nDay), wxDateTime::Month(nMonth), nYear, wxDateTime::wxDateTime_t(nHour),
              wxDateTime::wxDateTime_t(nMinute), wxDateTime::wxDateTime_t(nSecond),
              wxDateTime::wxDateTime_t(nMilli));
    return true;
}

void tEncodeKelvoniTimestamp(const wxDateTime& dt, unsigned char* b)
{
    wxDateTime d = dt.IsValid() ? dt : wxDateTime::UNow();
    wxDateTime::Tm tm = d.GetTm(wxDateTime::Local);
    b[0] = static_cast<unsigned char>(tm.year);
    b[1] = static_cast<unsigned char>(tm.year >> 8);
    b[2] = static_cast<unsigned char>(tm.mon); // 0 = January
    b[3] = static_cast<unsigned char>(tm.mday);
    b[4] = static_cast<unsigned char>(tm.hour);
    b[5] = static_cast<unsigned char>(tm.min);
    b[6] = static_cast<unsigned char>(tm.sec);
    b[7] = static_cast<unsigned char>(tm.msec);
    b[8] = static_cast<unsigned char>(tm.msec >> 8);
}

bool tcKelvoniReader::ReadTimestamp(wxDateTime& dtOut)
{
    unsigned char b[KELVONI_TIMESTAMP_SIZE];
    if (!Take(b, sizeof b) || !tDecodeKelvoniTimestamp(b, dtOut))
    {
        dtOut = wxDateTime::Now();
        return false;
    }
    return true;
}

bool tcKelvoniReader::ReadData(std::vector<unsigned char>& out, size_t nSize)
{
    out.clear();
    if (nSize == 0)
        return true;
    if (!CanHold(int64_t(std::min<uint64_t>(nSize, uint64_t(std::numeric_limits<int64_t>::max()))), 1))
    {
        Skip(nSize);
        return false;
    }
    if (!m_pIn)
    {
        out.assign(m_pData + m_nPos, m_pData + m_nPos + nSize);
        m_nPos += nSize;
        return true;
    }
    // A stream of unknown length: grow with what arrives, never ahead of it.
    const size_t nChunk = 65536;
    size_t nDone = 0;
    while (nDone < nSize)
    {
        size_t nWant = std::min(nChunk, nSize - nDone);
        out.resize(nDone + nWant);
        size_t nGot = tStreamReadRaw(m_pIn, out.data() + nDone, nWant);
        nDone += nGot;
        if (nGot < nWant)
            break;
    }
    m_nPos += nSize;
    if (nDone < nSize)
    {
        m_bStreamEnded = true;
        m_bPastEnd = true;
        out.clear();
        return false;
    }
    return true;
}

void tcKelvoniReader::Skip(uint64_t nSize)
{
    if (nSize == 0)
        return;
    if (!m_pIn)
    {
        if (m_nPos > m_nSize || nSize > m_nSize - m_nPos)
            m_bPastEnd = true;
        m_nPos += nSize;
        return;
    }
    unsigned char aTmp[4096];
    uint64_t nDone = 0;
    while (nDone < nSize && !m_bStreamEnded)
    {
        size_t nWant = size_t(std::min<uint64_t>(sizeof aTmp, nSize - nDone));
        size_t nGot = tStreamReadRaw(m_pIn, aTmp, nWant);
        nDone += nGot;
        if (nGot < nWant)
            m_bStreamEnded = true;
    }
    if (nDone < nSize)
        m_bPastEnd = true;
    m_nPos += nSize;
}

bool tcKelvoniReader::Seek(uint64_t nPos)
{
    if (m_pIn)
        return false;
    m_nPos = nPos;
    return true;
}

// ---------------------------------------------------------------------------
// tcKelvoniWriter

void tcKelvoniWriter::WriteData(const void* pData, size_t nSize)
{
    if (nSize == 0)
        return;
    if (!m_pOut || !pData)
    {
        m_bOK = false;
        return;
    }
    m_pOut->Write(pData, nSize);
    if (m_pOut->LastWrite() != nSize || !m_pOut->IsOk())
        m_bOK = false;
    m_nWritten += nSize;
}

void tcKelvoniWriter::WriteByte(unsigned char n) { WriteData(&n, 1); }

void tcKelvoniWriter::WriteInt16(short n)
{
    uint16_t u = uint16_t(n);
    unsigned char b[2] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8)};
    WriteData(b, 2);
}

void tcKelvoniWriter::WriteInt32(int n)
{
    uint32_t u = uint32_t(n);
    unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                          static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
    WriteData(b, 4);
}

void tcKelvoniWriter::WriteFloat(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    WriteInt32(int(u));
}

void tcKelvoniWriter::WriteGUID(const _tGUID& g) { WriteData(g.m_aBytes, 16); }

void tcKelvoniWriter::WriteString(const wchar_t* sText)
{
    std::u16string aUnits = tWideToUTF16(sText ? sText : L"");
    WriteInt32(int(aUnits.size()));
    if (aUnits.empty())
        return;
    std::vector<unsigned char> aBytes(aUnits.size() * 2);
    for (size_t i = 0; i < aUnits.size(); ++i)
    {
        aBytes[i * 2] = static_cast<unsigned char>(aUnits[i]);
        aBytes[i * 2 + 1] = static_cast<unsigned char>(aUnits[i] >> 8);
    }
    WriteData(aBytes.data(), aBytes.size());
}

void tcKelvoniWriter::WriteString(const std::wstring& sText) { WriteString(sText.c_str()); }

void tcKelvoniWriter::WriteString(const wxString& sText) { WriteString(sText.wc_str()); }

void tcKelvoniWriter::WriteTimestamp(const wxDateTime& dt)
{
    unsigned char b[KELVONI_TIMESTAMP_SIZE];
    tEncodeKelvoniTimestamp(dt, b);
    WriteData(b, sizeof b);
}

// ---------------------------------------------------------------------------
// Header

teKelvoniHeaderResult tReadKelvoniHeader(tcKelvoniReader& r, tsKelvoniHeader& h)
{
    unsigned char b[KELVONI_HEADER_SIZE];
    std::memset(b, 0, sizeof b);
    std::vector<unsigned char> aBytes;
    if (!r.ReadData(aBytes, KELVONI_HEADER_SIZE))
        return KELVONI_HEADER_TRUNCATED;
    std::memcpy(b, aBytes.data(), sizeof b);
    bool bNew = std::memcmp(b, g_sKelvoniMagic, 16) == 0;
    bool bOld = std::memcmp(b, g_sKelvoniMagicOld, 16) == 0;
    if ((!bNew && !bOld) || b[16] != 0)
        return KELVONI_HEADER_BADMAGIC;
    h.m_bOldMagic = bOld;
    h.m_bTextUTF16 = (b[20] & 1) != 0;
    h.m_nSortVersion = int(tGetU32(b + 28));
    h.m_nFileVersion = int(tGetU32(b + 32));
    h.m_bRefSeparator = (b[36] & 1) != 0;
    r.SetTextFlag(h.m_bTextUTF16);
    if (h.m_nFileVersion < KELVONI_FILE_VERSION_MIN || h.m_nFileVersion > KELVONI_FILE_VERSION)
        return KELVONI_HEADER_BADVERSION;
    return KELVONI_HEADER_OK;
}

void tWriteKelvoniHeader(tcKelvoniWriter& w)
{
    unsigned char b[KELVONI_HEADER_SIZE];
    std::memset(b, 0, sizeof b);
    std::memcpy(b, g_sKelvoniMagic, 16);
    b[20] = 1; // text flag: counted strings are UTF-16
    b[28] = KELVONI_SORT_VERSION;
    b[32] = KELVONI_FILE_VERSION;
    b[36] = 1; // reference separators are stored as they are
    b[38] = 0xFF;
    b[39] = 0xFF;
    w.WriteData(b, sizeof b);
}
