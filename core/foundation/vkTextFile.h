// Text files: the text kind of a file from its byte-order mark, line readers
// for C library files and wx input streams, and a character reader.
//
// Text kinds: 0 8-bit text in an encoding of the encoding table (negative:
// the default encoding), 1 UTF-16 big-endian, 2 UTF-16 little-endian,
// 3 UTF-8, 4 32-bit little-endian units (stream reader only).
#pragma once

#include "foundation/vkEncoding.h"

#include <cstdint>
#include <functional>
#include <cstdio>
#include <string>

class wxString;
class wxInputStream;

// Opens with "rb", decides the kind and leaves the file after the mark (or
// at its start). Null when it cannot be opened; kind is then not touched.
FILE* tOpenTextFile(const wxString& sPath, int& nKind, teEncoding nEncoding);
// Opens with "w" (created or emptied).
FILE* tCreateTextFile(const wxString& sPath);
// Opens with "a" or "w" and writes the UTF-8 mark EF BB BF.
FILE* tCreateUTF8TextFile(const wxString& sPath, bool bAppend);
// The C library's result; 0 for null.
int tCloseTextFile(FILE* pFile);
// Seeks to where the text starts: after the mark of the kind when the file
// starts with it, else to byte 0.
int tResetTextFilePointer(FILE* pFile, int nKind);

// Reads up to nCount characters into pOut (not terminated); the count stored.
unsigned int tReadChars(int nKind, FILE* pFile, int nEncoding, wchar_t* pOut, unsigned int nCount);
// The next character for kinds 0 (default encoding), 1 and 2; 0 at the end.
wchar_t tReadChar(int nKind, FILE* pFile);

// tcTextLineReader reads lines ended by LF, CR LF or a lone CR. What follows
// a lone CR is kept for the next line, so no character is lost.
class tcTextLineReader
{
public:
    tcTextLineReader();
    virtual ~tcTextLineReader();
    // Forgets what was kept after a lone CR.
    void Reset();
    // One line of bytes, zero-terminated, without its end; the length. A line
    // longer than nSize - 1 is cut there and the byte at the cut is dropped.
    unsigned int ReadLineBuf8(FILE* pFile, char* pBuffer, unsigned int nSize);
    // One line of big-endian or little-endian UTF-16 units; the unit count.
    unsigned int ReadLineBufFEFF(FILE* pFile, unsigned short* pBuffer, unsigned int nSize);
    unsigned int ReadLineBufFFFE(FILE* pFile, unsigned short* pBuffer, unsigned int nSize);
    // One line decoded by kind and encoding (negative: the default encoding).
    // Lines are read through the process's shared line buffer: up to
    // 2,097,151 bytes or 1,048,575 UTF-16 units.
    void ReadLineStr(std::wstring& sOut, FILE* pFile, int nKind, int nEncoding);
    // The same into pOut, cut to nSize - 1 characters and terminated.
    void ReadLine(wchar_t* pOut, int nSize, FILE* pFile, int nKind, int nEncoding);
    // The end of the line read last as it stood in the file: "\n", "\r",
    // "\r\n", or "" at the end of the file or a cut.
    const wchar_t* GetLastLineEnd() const { return m_sLastLineEnd; }
    // Whether the line read last held bytes that its encoding rejected, so
    // that it came back empty.
    bool LastLineUndecoded() const { return m_bLastLineUndecoded; }

private:
    unsigned int ReadLineBuf16(FILE* pFile, unsigned short* pBuffer, unsigned int nSize, bool bBigEndian);
    int NextByte(FILE* pFile);

    bool m_bPending;
    uint8_t m_uPending;
    bool m_bPendingUnit;
    uint16_t m_uPendingUnit;
    const wchar_t* m_sLastLineEnd = L"";
    bool m_bLastLineUndecoded = false;
};

// tcTextFileLineReader reads the lines of one open text file. It does not
// own the file.
class tcTextFileLineReader
{
public:
    tcTextFileLineReader(FILE* pFile, int nKind, teEncoding nEncoding);
    // Rebinds the reader; true when pFile is not null.
    bool Init(FILE* pFile, int nKind, teEncoding nEncoding);
    // The next line; nothing when there is no file.
    void ReadLineIntoStr(std::wstring& sOut);
    // The next line, at most nSize - 1 characters and a zero.
    void ReadLineIntoBuf(wchar_t* pOut, int nSize);

    tcTextLineReader m_Reader;
    FILE* m_pFile;
    int m_nKind;
    teEncoding m_nEncoding;
};

// Opens the text file (its mark decides the encoding, else nEncoding) and
// hands fLine every line without its end; a last line that is empty is not
// handed over. Stops early when fLine answers false; false when the file
// cannot be opened.
bool tForEachTextFileLine(const wxString& sPath, teEncoding nEncoding, const std::function<bool(const std::wstring&)>& fLine);

// tcTextFileInputStream reads text from a wx input stream it does not own,
// by line or by character (a line feed ends each line).
class tcTextFileInputStream
{
public:
    // A negative kind is decided from the stream's mark (the stream must
    // then be seekable).
    tcTextFileInputStream(wxInputStream& stream, int nEncoding, int nKind);
    ~tcTextFileInputStream();
    tcTextFileInputStream(const tcTextFileInputStream&) = delete;
    tcTextFileInputStream& operator=(const tcTextFileInputStream&) = delete;

    // The next line without its end.
    wxString GetLine();
    // The next character; 10 at the end of each line.
    wchar_t GetCharacter();
    bool Eof() const;
    int LastRead() const { return m_nLastRead; }
    int GetKind() const { return m_nKind; }

private:
    bool ReadUnit(uint32_t& u);

    std::wstring m_sLine;
    int m_nPos;
    int m_nLastRead;
    wxInputStream* m_pStream;
    int m_nKind;
    int m_nEncoding;
    bool m_bPending;
    uint32_t m_uPending;
    // Set when the line feed handed out for an empty first line already
    // ended it.
    bool m_bLineEndGiven;
};
