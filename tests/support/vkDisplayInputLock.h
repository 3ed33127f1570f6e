// A lock that test processes sending real input to the shared display hold.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Test processes share one display, and with it the pointer, the keyboard
// and the grabs of pop-up menus: tests that send real input hold this lock
// (one per display) while they do. Its file lies in the folder that the
// script which started the display made for its run and removes after it
// (QUARN_DISPLAY_LOCK_DIR, private to the user of the run), or else in the
// user's own runtime folder; never in a folder other users share.
class tcDisplayInputLock
{
public:
    tcDisplayInputLock()
    {
        const std::string sPath = Path();
        if (sPath.empty())
        {
            Say("no QUARN_DISPLAY_LOCK_DIR or XDG_RUNTIME_DIR: input to the display is not serialised");
            return;
        }
        m_nFile = open(sPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_nFile < 0)
            Say(("cannot open " + sPath + ": " + std::strerror(errno)).c_str());
        else
            while (flock(m_nFile, LOCK_EX) != 0 && errno == EINTR)
            {
            }
    }
    ~tcDisplayInputLock()
    {
        if (m_nFile >= 0)
            close(m_nFile);
    }
    tcDisplayInputLock(const tcDisplayInputLock&) = delete;
    tcDisplayInputLock& operator=(const tcDisplayInputLock&) = delete;

    // The lock file of this process's display; empty without a folder.
    static std::string Path()
    {
        const char* sDir = std::getenv("QUARN_DISPLAY_LOCK_DIR");
        if (!sDir || !*sDir)
            sDir = std::getenv("XDG_RUNTIME_DIR");
        if (!sDir || !*sDir)
            return std::string();
        const char* sDisplay = std::getenv("DISPLAY");
        std::string sPath = std::string(sDir) + "/quarn-display-input";
        for (const char* p = sDisplay ? sDisplay : ""; *p; ++p)
            sPath += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return sPath + ".lock";
    }

private:
    // Once per process: a run without the lock may see input go astray.
    static void Say(const char* sWhy)
    {
        static bool s_bSaid = false;
        if (!s_bSaid)
            std::fprintf(stderr, "Display input lock: %s\n", sWhy);
        s_bSaid = true;
    }
    int m_nFile = -1;
};
