#include "export/vkReplacingFile.h"

#include "foundation/vkUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

tcReplacingFileOutputStream::tcReplacingFileOutputStream(const std::wstring& sTarget) : m_sTarget(sTarget)
{
    if (sTarget.empty())
    {
        m_bFailed = true;
        m_lasterror = wxSTREAM_WRITE_ERROR;
        return;
    }
    m_sTemp = tToUTF8(sTarget) + ".XXXXXX";
    m_fd = mkstemp(&m_sTemp[0]);
    if (m_fd < 0)
    {
        m_sTemp.clear();
        m_bFailed = true;
        m_lasterror = wxSTREAM_WRITE_ERROR;
        return;
    }
    // mkstemp makes the file private; an export is an ordinary document.
    const mode_t uMask = umask(0);
    umask(uMask);
    fchmod(m_fd, 0666 & ~uMask);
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
    bool bOk = !m_bFailed;
    bOk = ::fsync(m_fd) == 0 && bOk;
    bOk = ::close(m_fd) == 0 && bOk;
    m_fd = -1;
    if (bOk)
        bOk = std::rename(m_sTemp.c_str(), tToUTF8(m_sTarget).c_str()) == 0;
    if (!bOk)
    {
        ::unlink(m_sTemp.c_str());
        m_bFailed = true;
        m_lasterror = wxSTREAM_WRITE_ERROR;
    }
    m_sTemp.clear();
    return bOk;
}

void tcReplacingFileOutputStream::Discard()
{
    if (m_fd >= 0)
    {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_sTemp.empty())
    {
        ::unlink(m_sTemp.c_str());
        m_sTemp.clear();
    }
}
