#include "foundation/vkStream.h"

#include "foundation/vkUtils.h"

#include <wx/datetime.h>
#include <wx/stream.h>
#include <wx/string.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// Reads up to nSize bytes over pDest; returns the number delivered.
size_t tStreamReadRaw(wxInputStream* pIn, void* pDest, size_t nSize)
{
    if (!pIn || nSize == 0)
        return 0;
    // Read into scratch space so that bytes the stream did not deliver leave
    // the destination as it was.
    unsigned char aTmp[4096];
    size_t nDone = 0;
    while (nDone < nSize)
    {
        size_t nWant = std::min(sizeof aTmp, nSize - nDone);
        pIn->Read(aTmp, nWant);
        size_t nGot = std::min(pIn->LastRead(), nWant);
        std::memcpy(static_cast<unsigned char*>(pDest) + nDone, aTmp, nGot);
        nDone += nGot;
        if (nGot < nWant)
            break;
    }
    return nDone;
}

// The bytes still to come, or -1 when the stream cannot tell.
int64_t tStreamBytesLeft(wxInputStream* pIn)
{
    wxFileOffset nLen = pIn->GetLength();
    wxFileOffset nPos = pIn->TellI();
    if (nLen == wxInvalidOffset || nPos == wxInvalidOffset)
        return -1;
    return nLen > nPos ? int64_t(nLen - nPos) : 0;
}

namespace
{
void tWriteBytes(wxOutputStream* pOut, const void* pSrc, size_t nSize)
{
    if (pOut && nSize)
        pOut->Write(pSrc, nSize);
}

void tWriteU32(wxOutputStream* pOut, uint32_t u)
{
    unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                          static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
    tWriteBytes(pOut, b, 4);
}

// The default's little-endian image is read over, so a short read keeps the
// default's remaining bytes, as a reader of the in-memory image would.
uint32_t tReadU32(wxInputStream* pIn, uint32_t uDefault, size_t* pGot = nullptr)
{
    unsigned char b[4] = {static_cast<unsigned char>(uDefault), static_cast<unsigned char>(uDefault >> 8),
                          static_cast<unsigned char>(uDefault >> 16), static_cast<unsigned char>(uDefault >> 24)};
    size_t nGot = tStreamReadRaw(pIn, b, 4);
    if (pGot)
        *pGot = nGot;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}


// Reads exactly nBytes into out, growing it only as data arrives, so that a
// damaged count never causes an allocation beyond the stream's real size.
// False when the stream ended first (the rest is consumed then).
bool tReadExact(wxInputStream* pIn, uint64_t nBytes, std::vector<unsigned char>& out)
{
    out.clear();
    int64_t nLeft = tStreamBytesLeft(pIn);
    if (nLeft >= 0 && uint64_t(nLeft) < nBytes)
    {
        // Known to be short: skip what is there so later reads see the end.
        unsigned char aSkip[4096];
        while (tStreamReadRaw(pIn, aSkip, sizeof aSkip) > 0)
        {
        }
        return false;
    }
    const uint64_t nChunk = 1 << 16;
    while (out.size() < nBytes)
    {
        size_t nWant = size_t(std::min<uint64_t>(nChunk, nBytes - out.size()));
        size_t nOld = out.size();
        out.resize(nOld + nWant);
        size_t nGot = tStreamReadRaw(pIn, out.data() + nOld, nWant);
        out.resize(nOld + nGot);
        if (nGot == 0)
            return false;
    }
    return true;
}

// The count of a string, then its payload; false for a count below 1, at end
// of stream, or when the payload is cut short.
enum class teCount { Negative, Zero, Eof, Ok };

teCount tReadCounted(wxInputStream* pIn, uint64_t nUnitSize, int& nCount, std::vector<unsigned char>& data)
{
    size_t nGot = 0;
    nCount = static_cast<int>(tReadU32(pIn, 0xFFFFFFFFu, &nGot));
    if (nGot != 4)
        return teCount::Eof;
    if (nCount < 0)
        return teCount::Negative;
    if (nCount == 0)
        return teCount::Zero;
    return tReadExact(pIn, uint64_t(nCount) * nUnitSize, data) ? teCount::Ok : teCount::Eof;
}

std::wstring tDecodeUnits(const std::vector<unsigned char>& data)
{
    std::u16string s(data.size() / 2, u'\0');
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    return tUTF16ToWide(s.data(), s.size());
}
}

std::u16string tWideToUTF16(const wchar_t* sText)
{
    std::u16string s;
    if (!sText)
        return s;
    for (const wchar_t* p = sText; *p; ++p)
    {
        uint32_t c = static_cast<uint32_t>(*p);
        if (c < 0x10000)
            s += char16_t(c);
        else if (c <= 0x10FFFF)
        {
            c -= 0x10000;
            s += char16_t(0xD800 + (c >> 10));
            s += char16_t(0xDC00 + (c & 0x3FF));
        }
    }
    return s;
}

std::wstring tUTF16ToWide(const char16_t* pUnits, size_t nUnits)
{
    std::wstring s;
    s.reserve(nUnits);
    for (size_t i = 0; i < nUnits && pUnits[i]; ++i)
    {
        uint32_t u = pUnits[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < nUnits && pUnits[i + 1] >= 0xDC00 && pUnits[i + 1] < 0xE000)
        {
            s += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (pUnits[i + 1] - 0xDC00));
            ++i;
        }
        else
            s += static_cast<wchar_t>(u);
    }
    return s;
}

void Str_WriteInt32(wxOutputStream* pOut, int nValue) { tWriteU32(pOut, static_cast<uint32_t>(nValue)); }

void Str_WriteFloat(wxOutputStream* pOut, float fValue)
{
    uint32_t u;
    std::memcpy(&u, &fValue, 4);
    tWriteU32(pOut, u);
}

void Str_WriteBool(wxOutputStream* pOut, bool bValue) { Str_WriteByte(pOut, bValue ? 1 : 0); }

void Str_WriteByte(wxOutputStream* pOut, unsigned char nValue) { tWriteBytes(pOut, &nValue, 1); }

void Str_WriteCharU(wxOutputStream* pOut, unsigned short nValue)
{
    unsigned char b[2] = {static_cast<unsigned char>(nValue), static_cast<unsigned char>(nValue >> 8)};
    tWriteBytes(pOut, b, 2);
}

void Str_WriteString(wxOutputStream* pOut, const wxString& sText) { Str_WriteString(pOut, sText.wc_str()); }

void Str_WriteString(wxOutputStream* pOut, const wchar_t* sText)
{
    std::u16string s = tWideToUTF16(sText);
    Str_WriteInt32(pOut, static_cast<int>(s.size()));
    std::vector<unsigned char> b(s.size() * 2);
    for (size_t i = 0; i < s.size(); ++i)
    {
        b[2 * i] = static_cast<unsigned char>(s[i]);
        b[2 * i + 1] = static_cast<unsigned char>(s[i] >> 8);
    }
    tWriteBytes(pOut, b.data(), b.size());
}

void Str_WriteString8(wxOutputStream* pOut, const char* sText)
{
    size_t n = sText ? std::strlen(sText) : 0;
    Str_WriteInt32(pOut, static_cast<int>(n));
    tWriteBytes(pOut, sText, n);
}

void Str_WriteDateTime(wxOutputStream* pOut, const wxDateTime& dt)
{
    wxDateTime::Tm tm = dt.IsValid() ? dt.GetTm(wxDateTime::Local) : wxDateTime::Tm();
    Str_WriteInt32(pOut, tm.year);
    Str_WriteByte(pOut, static_cast<unsigned char>(tm.mon));
    Str_WriteByte(pOut, static_cast<unsigned char>(tm.mday));
    Str_WriteByte(pOut, static_cast<unsigned char>(tm.hour));
    Str_WriteByte(pOut, static_cast<unsigned char>(tm.min));
    Str_WriteByte(pOut, static_cast<unsigned char>(tm.sec));
    Str_WriteInt32(pOut, tm.msec);
}

int Str_ReadInt32(wxInputStream* pIn) { return static_cast<int>(tReadU32(pIn, 0xFFFFFFFFu)); }

float Str_ReadFloat(wxInputStream* pIn)
{
    uint32_t u = tReadU32(pIn, 0);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

bool Str_ReadBool(wxInputStream* pIn) { return Str_ReadByte(pIn) != 0; }

unsigned char Str_ReadByte(wxInputStream* pIn)
{
    unsigned char b = 0;
    tStreamReadRaw(pIn, &b, 1);
    return b;
}

unsigned short Str_ReadCharU(wxInputStream* pIn)
{
    unsigned char b[2] = {0, 0};
    tStreamReadRaw(pIn, b, 2);
    return static_cast<unsigned short>(b[0] | (b[1] << 8));
}

wxString Str_ReadString(wxInputStream* pIn)
{
    int nBytes;
    return Str_ReadStringCountBytes(pIn, nBytes);
}

wxString Str_ReadStringCountBytes(wxInputStream* pIn, int& nBytes)
{
    int nCount;
    std::vector<unsigned char> data;
    switch (tReadCounted(pIn, 2, nCount, data))
    {
    case teCount::Zero:
        nBytes = 4;
        return wxString();
    case teCount::Ok:
        nBytes = static_cast<int>(std::min<int64_t>(int64_t(nCount) * 2 + 4, INT32_MAX));
        return wxString(tDecodeUnits(data));
    default:
        nBytes = 0;
        return wxString();
    }
}

std::string Str_ReadString8(wxInputStream* pIn)
{
    int nCount;
    std::vector<unsigned char> data;
    if (tReadCounted(pIn, 1, nCount, data) != teCount::Ok)
        return std::string();
    std::string s(data.begin(), data.end());
    return s.substr(0, s.find('\0'));
}

wxString Str_ReadStringCountBytes8(wxInputStream* pIn, int& nBytes)
{
    int nCount;
    std::vector<unsigned char> data;
    switch (tReadCounted(pIn, 1, nCount, data))
    {
    case teCount::Zero:
        nBytes = 4;
        return wxString();
    case teCount::Ok:
        nBytes = static_cast<int>(std::min<int64_t>(int64_t(nCount) + 4, INT32_MAX));
        return wxString(tFromUTF8(std::string(data.begin(), data.end())));
    default:
        nBytes = 0;
        return wxString();
    }
}

bool Str_ReadDateTime(wxInputStream* pIn, wxDateTime& dtOut)
{
    int nYear = Str_ReadInt32(pIn);
    int nMonth = Str_ReadByte(pIn);
    int nDay = Str_ReadByte(pIn);
    int nHour = Str_ReadByte(pIn);
    int nMinute = Str_ReadByte(pIn);
    int nSecond = Str_ReadByte(pIn);
    int nMs = Str_ReadInt32(pIn) & 0xFFFF;
    dtOut = wxDateTime();
    if (nMonth < 0 || nMonth > 11 || nDay < 1 || nHour > 23 || nMinute > 59 || nSecond > 59 || nMs > 999 ||
        nYear == -1)
        return true;
    if (nDay > wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(nMonth), nYear))
        return true;
    dtOut.Set(static_cast<wxDateTime::wxDateTime_t>(nDay), static_cast<wxDateTime::Month>(nMonth), nYear,
              static_cast<wxDateTime::wxDateTime_t>(nHour), static_cast<wxDateTime::wxDateTime_t>(nMinute),
              static_cast<wxDateTime::wxDateTime_t>(nSecond), static_cast<wxDateTime::wxDateTime_t>(nMs));
    return true;
}
