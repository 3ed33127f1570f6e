// Primitives of the native document file: the reader and writer of its
// numbers, GUIDs, strings, timestamps and raw data, and its 40-byte header.
//
// All numbers are little-endian and unaligned:
//   byte        1   unsigned
//   int16       2   two's complement
//   int32       4   two's complement
//   float       4   IEEE 754 single
//   GUID        16  the bytes of a _tGUID in storage order
//   counted     4+n int32 count, then the characters: UTF-16LE code units
//                   when the header's text flag is set (count = units),
//                   windows-1252 bytes when it is clear (count = bytes)
//   terminated  n+1 windows-1252 bytes up to a 0 byte (old files only)
//   timestamp   9   int16 year; byte month (0 = January); byte day (1-31);
//                   byte hour; byte minute; byte second; int16 millisecond;
//                   local time
//   data        n   raw bytes
#pragma once

#include "foundation/vkGUID.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class wxInputStream;
class wxOutputStream;
class wxDateTime;
class wxString;

// The versions this code reads and the ones it writes.
enum : int
{
    KELVONI_FILE_VERSION = 51,     // written; the newest readable
    KELVONI_FILE_VERSION_MIN = 17, // the oldest readable
    KELVONI_SORT_VERSION = 5,      // written; 4 or less means re-sort after loading
    KELVONI_HEADER_SIZE = 40,
    KELVONI_TIMESTAMP_SIZE = 9,
};

// The current magic and the older one that readers still accept.
extern const char g_sKelvoniMagic[17];
extern const char g_sKelvoniMagicOld[17];

// The 9 bytes of a timestamp. Decoding answers false, leaving dtOut alone,
// when the fields form no date (the date class would assert on them);
// encoding writes the time of writing for an invalid date.
bool tDecodeKelvoniTimestamp(const unsigned char* p, wxDateTime& dtOut);
void tEncodeKelvoniTimestamp(const wxDateTime& dt, unsigned char* p);

// tcKelvoniReader is a cursor over the bytes of a native file (or of a
// section of one) that never stops by itself: every read is preset to a
// default (int32 and int16 -1, byte 0, float -1.0, zero GUID, empty string,
// timestamp "now") which stays when fewer bytes remain than the value needs,
// and the position still advances past the end, so a caller tests
// IsPastEnd() at the points where a cut file matters. Strings whose count
// cannot be satisfied read as empty and mark the reader damaged.
class tcKelvoniReader
{
public:
    // Reads the nSize bytes at pData, which must outlive the reader.
    tcKelvoniReader(const void* pData, size_t nSize, bool bTextUTF16 = true);
    // Reads from a stream; the end is where the stream ends.
    explicit tcKelvoniReader(wxInputStream* pIn, bool bTextUTF16 = true);

    // Whether counted strings are UTF-16 (set) or windows-1252 (clear).
    void SetTextFlag(bool bTextUTF16) { m_bTextUTF16 = bTextUTF16; }
    bool GetTextFlag() const { return m_bTextUTF16; }

    unsigned char ReadByte();
    // A byte as a flag: any non-zero value is true; false past the end.
    bool ReadFlag() { return ReadByte() != 0; }
    short ReadInt16();
    int ReadInt32();
    float ReadFloat();
    _tGUID ReadGUID();
    // A counted string in the form the text flag says.
    std::wstring ReadString();
    // A counted string that is UTF-16 whatever the flag (text and CDATA nodes).
    std::wstring ReadStringUTF16();
    // A counted windows-1252 string whatever the flag.
    std::wstring ReadString1252();
    // A 0-terminated windows-1252 string; a missing terminator reads the
    // rest of the data, marks the reader damaged and runs past the end.
    std::wstring ReadTerminatedString();
    // The timestamp as local time. False (dtOut set to now) when the bytes
    // ran out or the fields do not form a date.
    bool ReadTimestamp(wxDateTime& dtOut);
    // nSize raw bytes into out. When fewer remain nothing is allocated, out
    // is emptied, the position runs past the end and the answer is false.
    bool ReadData(std::vector<unsigned char>& out, size_t nSize);
    // Moves nSize bytes on (past the end when fewer remain).
    void Skip(uint64_t nSize);

    // The read position from the start; may lie beyond the end.
    uint64_t GetPos() const { return m_nPos; }
    // Moves to an absolute position; memory readers only (false otherwise).
    bool Seek(uint64_t nPos);
    // The bytes of a memory reader and their number (null and 0 for a
    // stream reader).
    const unsigned char* GetData() const { return m_pData; }
    uint64_t GetSize() const { return m_nSize; }
    // True when some read wanted more bytes than remained.
    bool IsPastEnd() const { return m_bPastEnd; }
    // True when a string count could not be satisfied or was negative.
    bool IsDamaged() const { return m_bDamaged; }
    void ClearDamaged() { m_bDamaged = false; }
    // The bytes still to come (0 past the end); for a stream that cannot
    // tell its length, a value no count can reach while bytes remain.
    uint64_t BytesLeft() const;
    // True when nCount items of at least nItemBytes bytes each can still be
    // in the data: the bound every count is checked against before
    // anything is reserved or looped over.
    bool CanHold(int64_t nCount, unsigned nItemBytes) const;

private:
    // Copies nSize bytes over pDest when all of them remain; otherwise
    // leaves pDest alone, marks the end run past and answers false. The
    // position advances by nSize either way.
    bool Take(void* pDest, size_t nSize);
    std::wstring ReadCounted(bool bUTF16);

    const unsigned char* m_pData = nullptr;
    uint64_t m_nSize = 0;
    wxInputStream* m_pIn = nullptr;
    bool m_bStreamEnded = false;
    uint64_t m_nPos = 0;
    bool m_bTextUTF16 = true;
    bool m_bPastEnd = false;
    bool m_bDamaged = false;
};

// tcKelvoniWriter writes the primitives to an output stream and remembers
// whether every write reached it. Strings are always written as counted
// UTF-16 (the header of every file written says so).
class tcKelvoniWriter
{
public:
    explicit tcKelvoniWriter(wxOutputStream* pOut) : m_pOut(pOut) {}

    void WriteByte(unsigned char n);
    void WriteInt16(short n);
    void WriteInt32(int n);
    void WriteFloat(float f);
    void WriteGUID(const _tGUID& g);
    // Count of UTF-16 units, then the units; nothing after a count of 0. A
    // null text is written as the empty string.
    void WriteString(const wchar_t* sText);
    void WriteString(const std::wstring& sText);
    void WriteString(const wxString& sText);
    // An invalid date-time writes the time of writing.
    void WriteTimestamp(const wxDateTime& dt);
    void WriteData(const void* pData, size_t nSize);

    // False once a write did not reach the stream (or there is no stream).
    bool IsOK() const { return m_bOK; }
    uint64_t GetBytesWritten() const { return m_nWritten; }
    wxOutputStream* GetStream() const { return m_pOut; }

private:
    wxOutputStream* m_pOut;
    bool m_bOK = true;
    uint64_t m_nWritten = 0;
};

// The fields of the 40-byte header a reader acts on.
//   0  16 magic "KelvoniLex_Dict." (older "KelvoniLexVKDICT")
//   16 1  0, part of the magic test
//   17 3  reserved, 0
//   20 4  int32 text flag, 1 (bit 0 of byte 20 read: UTF-16 strings)
//   24 4  int32 reserved, 0
//   28 4  int32 sort version, 5
//   32 4  int32 file version, 51 (17..51 readable)
//   36 1  reference-separator flag, 1 (bit 0 read)
//   37 1  reserved, 0
//   38 2  reserved, 0xFF 0xFF
struct tsKelvoniHeader
{
    bool m_bOldMagic = false;
    bool m_bTextUTF16 = true;
    int m_nSortVersion = KELVONI_SORT_VERSION;
    int m_nFileVersion = KELVONI_FILE_VERSION;
    bool m_bRefSeparator = true;
};

enum teKelvoniHeaderResult
{
    KELVONI_HEADER_OK = 0,
    KELVONI_HEADER_BADMAGIC,   // not a document file (magic or byte 16)
    KELVONI_HEADER_BADVERSION, // a document file of a version outside 17..51
    KELVONI_HEADER_TRUNCATED,  // fewer than 40 bytes
};

// Reads the header and sets the reader's text flag from it. The header is
// filled as far as it was read.
teKelvoniHeaderResult tReadKelvoniHeader(tcKelvoniReader& r, tsKelvoniHeader& h);
// Writes the header of the current version.
void tWriteKelvoniHeader(tcKelvoniWriter& w);
