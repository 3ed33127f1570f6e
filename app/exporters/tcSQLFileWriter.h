// The writer of the numbered SQL command files of an online publishing run,
// and the escaping of the text values that its statements quote.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

class wxString;

// tcSQLFileWriter writes statements, one per line, into db0001_utf8.sql,
// db0002_utf8.sql, ... of one folder, moving to the next file before a
// write once the open one holds more than 512 KiB, so that one upload stays
// small and no statement is ever divided between two files.
class tcSQLFileWriter
{
public:
    // 512 KiB; a file ends with the first statement that takes it past.
    static constexpr unsigned kFileSizeLimit = 0x80000;

    tcSQLFileWriter();
    ~tcSQLFileWriter();

    // Creates the folder when it is missing (one level) and opens file 1;
    // the list of files starts again. True when file 1 is open.
    bool Open(const std::wstring& sFolder);
    // Closes the open file; the list of files stays.
    void Close();
    // Moves to the next numbered file; nothing while no file is open.
    void NextFile();
    // printf-style formatting of a UTF-8 format, written with a line feed.
    // False (nothing written) for a null format or without an open file.
    bool WriteLine(const char* sFormat, ...) __attribute__((format(printf, 2, 3)));
    bool WriteLineV(const char* sFormat, va_list args);
    // A statement already made, written and counted as WriteLine does.
    bool WriteLineText(const std::string& sLine);
    // Bytes as they are, no line feed added.
    void WriteRaw(const std::string& sText);
    void WriteRaw(const char* sText, size_t nLength);

    bool IsOpen() const { return m_pFile != nullptr; }
    int GetFileNumber() const { return m_nFileNumber; }
    // Bytes counted in the open file (the added line feeds are not).
    unsigned GetBytesInFile() const { return m_nBytesInFile; }
    // The path of file n of the folder.
    std::wstring GetFilePath(int nNumber) const;
    // The first command file since the last Open that could not be created,
    // written whole or moved into place (and so holds none of its
    // statements); empty while every one is there.
    const std::wstring& GetFailedFile() const { return m_sFailedFile; }

    // Full path of every command file opened since the last Open, in order;
    // a path is listed also when its file could not be created.
    std::vector<std::wstring> m_asFiles;

    tcSQLFileWriter(const tcSQLFileWriter&) = delete;
    tcSQLFileWriter& operator=(const tcSQLFileWriter&) = delete;

private:
    void OpenNumber(int nNumber);
    // Closes the stream and renames the temporary file over its target.
    void FinishFile();
    void CountAndRoll();

    FILE* m_pFile = nullptr;
    int m_nFileNumber = 0;
    unsigned m_nBytesInFile = 0;
    std::wstring m_sFolder;
    std::wstring m_sFailedFile;
    // The open file's target and the temporary file beside it.
    std::string m_sTarget;
    std::string m_sTemp;
    // Formatting room; grows for longer statements (an entry's HTML).
    std::vector<char> m_FormatBuffer;
    std::vector<char> m_StreamBuffer;
};

// Doubles single quotes and backslashes. Line feeds, carriage returns, NUL
// and Ctrl-Z become \n, \r, \0 and \Z, so that each statement stays on its
// own line and the command-line client reads every value back unchanged.
// The caller converts the result to UTF-8 and puts it between single quotes.
std::wstring tEscapeSQLString(const wchar_t* sText);
std::wstring tEscapeSQLString(const std::wstring& sText);
std::wstring tEscapeSQLString(const wxString& sText);
// Escapes a wide text straight into UTF-8, appended to sOut.
void tAppendEscapedSQLUTF8(const std::wstring& sText, std::string& sOut);
// The same for a text that already is UTF-8; with bDropLineBreaks its line
// feeds and carriage returns are left out instead.
void tAppendEscapedSQLBytes(const char* sText, size_t nLength, std::string& sOut, bool bDropLineBreaks);
