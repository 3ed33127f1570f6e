/*
 * Turns text values into the inside of SQL string literals and writes finished statements to a
 * numbered run of files. Each write first passes through CountAndRoll, which may close the current
 * file and open the next, so the stream can be null afterwards and is tested again. Write errors
 * are not reported line by line: they gather in the stream and FinishFile settles them when the
 * file is closed. The first failing path is kept until the next Open, so a caller has to ask for
 * it after Close to cover the last file too.
 */
#include "exporters/tcSQLFileWriter.h"

#include "foundation/vkFile.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"

#include <wx/string.h>

#include <cstdio>
#include <cstring>

namespace
{
// A large stream buffer: the run writes millions of short statements.
constexpr size_t kStreamBufferSize = 1 << 20;

// Shared by the pointer and wstring overloads. The length is passed in because a wstring may hold
// NULs, which become \0 here, while the pointer overload stops at the first one. For example, it's
// becomes it''s.
template <class tText>
void tEscapeInto(const tText& sText, size_t nLength, std::wstring& sOut)
{
    sOut.reserve(nLength + 1);
    for (size_t i = 0; i < nLength; ++i)
    {
        const wchar_t c = sText[i];
        switch (c)
        {
        case L'\'': sOut += L"''"; break;
        case L'\\': sOut += L"\\\\"; break;
        case L'\n': sOut += L"\\n"; break;
        case L'\r': sOut += L"\\r"; break;
        case L'\0': sOut += L"\\0"; break;
        case L'\x1a': sOut += L"\\Z"; break;
        default: sOut += c;
        }
    }
}

// Encodes one code point as one to four bytes. U+00E9 takes the two-byte branch: 0xC0 | 3 gives C3
// and 0x80 | 0x29 gives A9. Values from 0x110000 up, negative ones included after the cast, become
// U+FFFD.
void tAppendUTF8(wchar_t c, std::string& s)
{
    const unsigned u = static_cast<unsigned>(c);
    if (u < 0x80)
        s += static_cast<char>(u);
    else if (u < 0x800)
    {
        s += static_cast<char>(0xC0 | (u >> 6));
        s += static_cast<char>(0x80 | (u & 0x3F));
    }
    else if (u < 0x10000)
    {
        s += static_cast<char>(0xE0 | (u >> 12));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    }
    else if (u < 0x110000)
    {
        s += static_cast<char>(0xF0 | (u >> 18));
        s += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    }
    else
        s += "\xEF\xBF\xBD";
}
}

std::wstring tEscapeSQLString(const wchar_t* sText)
{
    std::wstring s;
    // A null pointer gives an empty string, as an empty text does.
    if (sText)
        tEscapeInto(sText, wcslen(sText), s);
    return s;
}

std::wstring tEscapeSQLString(const std::wstring& sText)
{
    std::wstring s;
    tEscapeInto(sText, sText.size(), s);
    return s;
}

std::wstring tEscapeSQLString(const wxString& sText)
{
    return tEscapeSQLString(sText.ToStdWstring());
}

void tAppendEscapedSQLUTF8(const std::wstring& sText, std::string& sOut)
{
    sOut.reserve(sOut.size() + sText.size() + 8);
    for (wchar_t c : sText)
    {
        switch (c)
        {
        case L'\'': sOut += "''"; break;
        case L'\\': sOut += "\\\\"; break;
        case L'\n': sOut += "\\n"; break;
        case L'\r': sOut += "\\r"; break;
        case L'\0': sOut += "\\0"; break;
        case L'\x1a': sOut += "\\Z"; break;
        default: tAppendUTF8(c, sOut);
        }
    }
}

void tAppendEscapedSQLBytes(const char* sText, size_t nLength, std::string& sOut, bool bDropLineBreaks)
{
    sOut.reserve(sOut.size() + nLength + 16);
    // Every byte that needs escaping is ASCII, so UTF-8 sequences pass whole.
    for (size_t i = 0; i < nLength; ++i)
    {
        const char c = sText[i];
        switch (c)
        {
        case '\'': sOut += "''"; break;
        case '\\': sOut += "\\\\"; break;
        // With bDropLineBreaks nothing takes the place of a break, so a, CR, LF, b comes out as
        // ab.
        case '\n':
            if (!bDropLineBreaks)
                sOut += "\\n";
            break;
        case '\r':
            if (!bDropLineBreaks)
                sOut += "\\r";
            break;
        case '\0': sOut += "\\0"; break;
        case '\x1a': sOut += "\\Z"; break;
        default: sOut += c;
        }
    }
}

tcSQLFileWriter::tcSQLFileWriter() : m_FormatBuffer(8192 + 16, 0) {}

tcSQLFileWriter::~tcSQLFileWriter()
{
    Close();
}

// Relies on the trailing separator that Open adds to m_sFolder. Number 7 gives db0007_utf8.sql;
// after Close the folder is empty and only the bare name is returned.
std::wstring tcSQLFileWriter::GetFilePath(int nNumber) const
{
    wchar_t sName[32];
    swprintf(sName, 32, L"db%04d_utf8.sql", nNumber);
    return m_sFolder + sName;
}

bool tcSQLFileWriter::Open(const std::wstring& sFolder)
{
    // Comes before the two clears, since closing a previous file can still record a failure that
    // belongs to the earlier run.
    Close();
    m_asFiles.clear();
    m_sFailedFile.clear();
    m_sFolder = sFolder;
    if (!m_sFolder.empty() && !tFolderExists(m_sFolder))
        tMkdir(m_sFolder);
    tStrPathAddBackslashW(m_sFolder);
    m_nFileNumber = 1;
    OpenNumber(1);
    return m_pFile != nullptr;
}

void tcSQLFileWriter::OpenNumber(int nNumber)
{
    const std::wstring sPath = GetFilePath(nNumber);
    m_asFiles.push_back(sPath);
    m_sTarget = tToUTF8(sPath);
    // Written beside the target and renamed over it once closed, so that a
    // reader never sees half a file under the final name.
    m_sTemp = m_sTarget + ".part";
    m_pFile = std::fopen(m_sTemp.c_str(), "wbe");
    if (m_pFile)
    {
        // setvbuf must come before any other use of the stream, and the buffer must stay in place
        // until fclose. The resize moves nothing under an open stream, because the previous file
        // is closed by then.
        m_StreamBuffer.resize(kStreamBufferSize);
        std::setvbuf(m_pFile, m_StreamBuffer.data(), _IOFBF, m_StreamBuffer.size());
    }
    else if (m_sFailedFile.empty())
        m_sFailedFile = sPath;
}

void tcSQLFileWriter::FinishFile()
{
    if (!m_pFile)
        return;
    // The error flag has to be read before fclose ends the stream. fclose also flushes what is
    // still buffered, so a full disk may show up only there; both results count.
    const bool bFailed = std::ferror(m_pFile) != 0;
    const bool bClosed = std::fclose(m_pFile) == 0;
    m_pFile = nullptr;
    // A part of a file would upload as if it were the whole.
    bool bPlaced = false;
    if (bFailed || !bClosed)
        vkLog(L"SQL command file could not be written whole: %s", tFromUTF8(m_sTarget).c_str());
    else if (std::rename(m_sTemp.c_str(), m_sTarget.c_str()) != 0)
        vkLog(L"SQL command file could not be renamed into place: %s", tFromUTF8(m_sTarget).c_str());
    else
        bPlaced = true;
    if (!bPlaced)
    {
        std::remove(m_sTemp.c_str());
        if (m_sFailedFile.empty())
            m_sFailedFile = tFromUTF8(m_sTarget);
    }
}

// Does no harm when repeated or when nothing is open. m_asFiles and m_sFailedFile are left for the
// caller to read.
void tcSQLFileWriter::Close()
{
    FinishFile();
    m_nFileNumber = 0;
    m_nBytesInFile = 0;
    m_sFolder.clear();
}

void tcSQLFileWriter::NextFile()
{
    if (!m_pFile)
        return;
    FinishFile();
    ++m_nFileNumber;
    OpenNumber(m_nFileNumber);
    m_nBytesInFile = 0;
}

void tcSQLFileWriter::CountAndRoll()
{
    // Tests what earlier writes added, not the coming one: at exactly 524288 bytes the file still
    // takes another statement, at 524289 the next file is opened.
    if (m_nBytesInFile > kFileSizeLimit)
        NextFile();
}

bool tcSQLFileWriter::WriteLine(const char* sFormat, ...)
{
    va_list args;
    va_start(args, sFormat);
    const bool b = WriteLineV(sFormat, args);
    va_end(args);
    return b;
}

bool tcSQLFileWriter::WriteLineV(const char* sFormat, va_list args)
{
    CountAndRoll();
    if (!sFormat || !m_pFile)
        return false;
    va_list copy;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(copy, args);
    int n = std::vsnprintf(m_FormatBuffer.data(), m_FormatBuffer.size(), sFormat, args);
    // n leaves out the closing NUL, so a result equal to the buffer size was already cut. With the
    // initial 8208 bytes, n = 8208 grows the buffer to 8224 and formats again; the larger size is
    // kept for later lines.
    if (n >= 0 && static_cast<size_t>(n) >= m_FormatBuffer.size())
    {
        // A longer statement gets room to reach the file whole.
        m_FormatBuffer.resize(static_cast<size_t>(n) + 16);
        n = std::vsnprintf(m_FormatBuffer.data(), m_FormatBuffer.size(), sFormat, copy);
    }
    va_end(copy);
    if (n < 0)
        return false;
    std::fwrite(m_FormatBuffer.data(), 1, static_cast<size_t>(n), m_pFile);
    std::fputc('\n', m_pFile);
    m_nBytesInFile += static_cast<unsigned>(n);
    return true;
}

bool tcSQLFileWriter::WriteLineText(const std::string& sLine)
{
    CountAndRoll();
    if (!m_pFile)
        return false;
    std::fwrite(sLine.data(), 1, sLine.size(), m_pFile);
    std::fputc('\n', m_pFile);
    m_nBytesInFile += static_cast<unsigned>(sLine.size());
    return true;
}

void tcSQLFileWriter::WriteRaw(const std::string& sText)
{
    WriteRaw(sText.data(), sText.size());
}

void tcSQLFileWriter::WriteRaw(const char* sText, size_t nLength)
{
    if (!m_pFile || !sText || nLength == 0)
        return;
    CountAndRoll();
    // Rolling over may have failed to open the next file, hence the second test.
    if (!m_pFile)
        return;
    std::fwrite(sText, 1, nLength, m_pFile);
    m_nBytesInFile += static_cast<unsigned>(nLength);
}
