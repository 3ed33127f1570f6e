// The output file of the XML writers: a buffered UTF-8 writer into a
// temporary file beside the target, which replaces the target only when
// every write and the close succeeded.
#pragma once

#include "foundation/vkReplacingFile.h"

#include <cstddef>
#include <string>
#include <vector>

// tcXMLOutput is one file being written. Writes after a failure are dropped;
// the first failure's reason is kept for the caller to report.
class tcXMLOutput
{
public:
    tcXMLOutput();
    // An output that was not committed is removed with its temporary file.
    virtual ~tcXMLOutput();

    // Creates the temporary file in the target's folder; false (with a
    // reason) when it cannot be created.
    bool Open(const std::wstring& sTarget);
    // Flushes, closes and renames the temporary file over the target; false
    // (the target unchanged, the temporary file removed) on any failure.
    bool Commit();
    // Removes the temporary file; the target stays as it was.
    void Abort();

    void Write(const char* p, size_t n);
    void Write(const char* s);
    void Write(const std::string& s) { Write(s.data(), s.size()); }
    // Wide text as UTF-8, without a temporary copy.
    void WriteW(const wchar_t* s, size_t n);
    void WriteW(const wchar_t* s);
    void WriteW(const std::wstring& s) { WriteW(s.data(), s.size()); }
    void WriteInt(long long n);
    void WriteChar(char c);
    // n tab characters.
    void WriteTabs(unsigned n);

    // The file is written in this encoding (an iconv name; "UTF-16LE" and
    // "UTF-16BE" by their units), after a byte-order mark when bBOM; the
    // writes stay UTF-8. A character the encoding cannot hold becomes a
    // character reference. Before the first write; false (UTF-8 kept) for
    // an encoding that cannot be written. UTF-8 without a mark by default.
    bool SetEncoding(const std::string& sEncoding, bool bBOM);
    // Every line feed written is written as this line end ("\r\n" or "\r",
    // as the file read had them); a line feed after a carriage return
    // written as such stays. Line feeds by default.
    void SetLineEnd(const std::string& sLineEnd);

    bool IsOK() const { return m_bOK; }
    const std::wstring& GetError() const { return m_sError; }
    const std::wstring& GetTarget() const { return m_sTarget; }
    unsigned long long GetBytesWritten() const { return m_nWritten; }

    tcXMLOutput(const tcXMLOutput&) = delete;
    tcXMLOutput& operator=(const tcXMLOutput&) = delete;

protected:
    // Writes bytes to the file; the number written, or -1 (errno set).
    // Tests replace it to make a disk fail.
    virtual long WriteBytes(int nFD, const char* p, size_t n);

private:
    void Flush();
    // Bytes to the file as they are.
    void WriteOut(const char* p, size_t n);
    // The UTF-8 in the buffer (after what an earlier flush left of a cut
    // character) in the file's encoding.
    void FlushEncoded();
    void Fail(const std::wstring& sWhat, int nErrno);
    void Grow(size_t n)
    {
        if (m_aBuffer.size() - m_nUsed < n)
            Flush();
    }

    std::vector<char> m_aBuffer;
    size_t m_nUsed = 0;
    int m_nFD = -1;
    bool m_bOK = false;
    bool m_bCommitted = false;
    unsigned long long m_nWritten = 0;
    std::wstring m_sTarget;
    tcReplacingFile m_File;
    std::wstring m_sError;
    enum teTarget
    {
        kUTF8,
        kUTF16LE,
        kUTF16BE,
        kIconv
    };
    teTarget m_eTarget = kUTF8;
    void* m_pConverter = nullptr;
    bool m_bMarkPending = false;
    std::string m_sCarry;
    std::string m_sLineEnd;
    bool m_bLastCR = false;
};
