// Another program holding an embedded database file locked for writing.
#pragma once

#include "../../support/vkTestProcess.h"
#include "../../support/vkTestSupport.h"

#include <wx/string.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace qtest
{
// Another program on the embedded file holding it locked for writing: the
// system's command-line shell inside an exclusive transaction (readers shut
// out too), or an immediate one (readers still read), until the object goes.
class tcFileLocker
{
public:
    explicit tcFileLocker(const std::wstring& sPath, bool bReadersToo = true)
    {
        const std::string sFifo = MakeTempDir("locker") + "/in";
        if (mkfifo(sFifo.c_str(), 0600) != 0)
            return;
        m_nPid = SpawnProgram({"/usr/bin/sqlite3", wxString(sPath).utf8_string()}, sFifo, nullptr);
        m_fd = open(sFifo.c_str(), O_WRONLY);
        const std::string s = std::string(".timeout 5000\nBEGIN ") + (bReadersToo ? "EXCLUSIVE" : "IMMEDIATE") +
                              ";\nSELECT count(*) FROM sqlite_master;\n";
        if (m_fd < 0 || write(m_fd, s.data(), s.size()) != static_cast<ssize_t>(s.size()))
            return;
    }
    ~tcFileLocker() { Release(); }
    void Release()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
        if (m_nPid > 0)
        {
            int nStatus = 0;
            waitpid(m_nPid, &nStatus, 0);
        }
        m_nPid = -1;
    }
    pid_t Pid() const { return m_nPid; }

private:
    pid_t m_nPid = -1;
    int m_fd = -1;
};
}
