#include "foundation/vkReplacingFile.h"

#include "foundation/vkFile.h"
#include "foundation/vkUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A replaced file keeps its permissions; mkstemp alone would make every
// saved file private.
mode_t tNewFileMode(const std::string& sTarget8)
{
    struct stat st;
    if (::stat(sTarget8.c_str(), &st) == 0)
        return st.st_mode & 07777;
    mode_t nMask = ::umask(0);
    ::umask(nMask);
    return 0666 & ~nMask;
}
}

tcReplacingFile::~tcReplacingFile() { Discard(); }

bool tcReplacingFile::Fail(teStep eStep, int nErrno)
{
    m_eFailed = eStep;
    m_nErrno = nErrno;
    return false;
}

bool tcReplacingFile::Create(const std::string& sTarget8, const char* sTag)
{
    Discard();
    m_eFailed = STEP_NONE;
    m_nErrno = 0;
    m_sTarget8 = sTarget8;
    if (sTarget8.empty())
        return Fail(STEP_CREATE, ENOENT);
    m_sTemp8 = sTarget8 + "." + (sTag ? sTag : "tmp") + "-XXXXXX";
    m_nFD = ::mkostemp(&m_sTemp8[0], O_CLOEXEC);
    if (m_nFD < 0)
    {
        const int nErrno = errno;
        m_sTemp8.clear();
        return Fail(STEP_CREATE, nErrno);
    }
    ::fchmod(m_nFD, tNewFileMode(sTarget8));
    return true;
}

bool tcReplacingFile::Commit(bool bSync)
{
    if (m_nFD < 0)
        return Fail(STEP_CREATE, EBADF);
    bool bOK = true;
    if (bSync && ::fsync(m_nFD) != 0)
        bOK = Fail(STEP_SYNC, errno);
    if (::close(m_nFD) != 0 && bOK)
        bOK = Fail(STEP_CLOSE, errno);
    m_nFD = -1;
    if (bOK && std::rename(m_sTemp8.c_str(), m_sTarget8.c_str()) != 0)
        bOK = Fail(STEP_RENAME, errno);
    if (!bOK)
        ::unlink(m_sTemp8.c_str());
    m_sTemp8.clear();
    return bOK;
}

void tcReplacingFile::Discard()
{
    if (m_nFD >= 0)
        ::close(m_nFD);
    m_nFD = -1;
    if (!m_sTemp8.empty())
        ::unlink(m_sTemp8.c_str());
    m_sTemp8.clear();
}

bool tReplaceFileContent(const std::string& sTarget8, const char* sTag, const std::string& sBytes)
{
    tcReplacingFile file;
    if (!file.Create(sTarget8, sTag))
        return false;
    if (!tWriteAllToFD(file.GetFD(), sBytes.data(), sBytes.size()))
    {
        file.Discard();
        return false;
    }
    return file.Commit();
}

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
