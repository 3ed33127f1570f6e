#include "io/vkXMLOutput.h"

#include "foundation/vkUtils.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
const size_t kBufferSize = 1 << 16;
}

tcXMLOutput::tcXMLOutput() : m_aBuffer(kBufferSize) {}

tcXMLOutput::~tcXMLOutput()
{
    if (!m_bCommitted)
        Abort();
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
    m_nFD = m_File.GetFD();
    m_bOK = true;
    return true;
}

void tcXMLOutput::Fail(const std::wstring& sWhat, int nErrno)
{
    if (!m_sError.empty())
        return;
    m_bOK = false;
    m_sError = sWhat + L" (" + m_sTarget + L")";
    if (nErrno)
        m_sError += L": " + tFromUTF8(std::strerror(nErrno));
}

long tcXMLOutput::WriteBytes(int nFD, const char* p, size_t n) { return static_cast<long>(::write(nFD, p, n)); }

void tcXMLOutput::Flush()
{
    size_t nDone = 0;
    while (m_bOK && nDone < m_nUsed)
    {
        long n = WriteBytes(m_nFD, m_aBuffer.data() + nDone, m_nUsed - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            Fail(L"Writing the file failed", n < 0 ? errno : ENOSPC);
            break;
        }
        nDone += static_cast<size_t>(n);
    }
    m_nUsed = 0;
}

bool tcXMLOutput::Commit()
{
    if (m_nFD < 0)
    {
        if (m_sError.empty())
            m_sError = L"The file was not open (" + m_sTarget + L")";
        return false;
    }
    Flush();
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
    m_nWritten += n;
    if (n > m_aBuffer.size() / 2)
    {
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
        m_nWritten += m_nUsed - nBefore;
    }
}
