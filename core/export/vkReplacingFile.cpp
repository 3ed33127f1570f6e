/*
 * Sends written bytes to the descriptor of a temporary file and lets Commit put that file in the
 * target's place. The failure flag stays set, so after one failed write the later writes and the
 * commit fail too. The destructor discards whatever was not committed.
 */
#include "export/vkReplacingFile.h"

#include "foundation/vkUtils.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

tcReplacingFileOutputStream::tcReplacingFileOutputStream(const std::wstring& sTarget) : m_sTarget(sTarget)
{
    if (!m_File.Create(tToUTF8(sTarget), "export"))
    {
        m_bFailed = true;
        m_lasterror = wxSTREAM_WRITE_ERROR;
        return;
    }
    m_fd = m_File.GetFD();
}

tcReplacingFileOutputStream::~tcReplacingFileOutputStream() { Discard(); }

bool tcReplacingFileOutputStream::IsOk() const { return !m_bFailed && m_fd >= 0; }

size_t tcReplacingFileOutputStream::OnSysWrite(const void* pBuffer, size_t nSize)
{
    if (m_bFailed || m_fd < 0)
    {
        m_lasterror = wxSTREAM_WRITE_ERROR;
        return 0;
    }
    const char* p = static_cast<const char*>(pBuffer);
    size_t nDone = 0;
    while (nDone < nSize)
    {
        const ssize_t n = ::write(m_fd, p + nDone, nSize - nDone);
        // A signal may interrupt a write before any byte is taken; that is no failure, so the
        // write is repeated. A partial write also continues here, from nDone.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            m_bFailed = true;
            m_lasterror = wxSTREAM_WRITE_ERROR;
            break;
        }
        nDone += static_cast<size_t>(n);
    }
    return nDone;
}

bool tcReplacingFileOutputStream::Commit()
{
    if (m_fd < 0)
        return false;
    // Cleared before the outcome is known, so a second Commit or a late write is refused.
    m_fd = -1;
    if (m_bFailed)
    {
        m_File.Discard();
        return false;
    }
    if (!m_File.Commit())
    {
        m_bFailed = true;
        m_lasterror = wxSTREAM_WRITE_ERROR;
        return false;
    }
    return true;
}

void tcReplacingFileOutputStream::Discard()
{
    m_File.Discard();
    m_fd = -1;
}
