// Memory buffers, the memory cache and the module manager.
#pragma once

#include <cstdint>

// tcMemBuffer is a zero-filled scratch buffer with slack bytes behind its
// usable size, so that converters may write a terminator past the end.
class tcMemBuffer
{
public:
    tcMemBuffer();
    tcMemBuffer(uint64_t uSize, uint64_t uSlack = 16);
    ~tcMemBuffer();
    // Drops the old contents and allocates uSize plus slack zeroed bytes.
    void Realloc(uint64_t uSize);

    tcMemBuffer(const tcMemBuffer&) = delete;
    tcMemBuffer& operator=(const tcMemBuffer&) = delete;

    // The bytes, or null when the size is 0.
    unsigned char* m_pData;
    // The usable size in bytes.
    uint64_t m_uSize;
    // Extra bytes allocated behind the usable size.
    uint64_t m_uSlack;
};
