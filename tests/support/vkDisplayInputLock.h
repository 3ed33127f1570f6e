// A lock that test processes sending real input to the shared display hold.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>

// Test processes share one display, and with it the pointer, the keyboard
// and the grabs of pop-up menus: tests that send real input hold this lock
// (one per display) while they do.
class tcDisplayInputLock
{
public:
    tcDisplayInputLock()
    {
        const char* sDisplay = std::getenv("DISPLAY");
        std::string sPath = "/tmp/quarn-display-input";
        for (const char* p = sDisplay ? sDisplay : ""; *p; ++p)
            sPath += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        m_nFile = open((sPath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_nFile >= 0)
            flock(m_nFile, LOCK_EX);
    }
    ~tcDisplayInputLock()
    {
        if (m_nFile >= 0)
            close(m_nFile);
    }
    tcDisplayInputLock(const tcDisplayInputLock&) = delete;
    tcDisplayInputLock& operator=(const tcDisplayInputLock&) = delete;

private:
    int m_nFile = -1;
};
