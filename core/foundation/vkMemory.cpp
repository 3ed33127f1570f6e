#include "foundation/vkMemory.h"

#include <cstdlib>

tcMemBuffer::tcMemBuffer() : m_pData(nullptr), m_uSize(0), m_uSlack(16) {}

tcMemBuffer::tcMemBuffer(uint64_t uSize, uint64_t uSlack) : m_pData(nullptr), m_uSize(0), m_uSlack(uSlack)
{
    Realloc(uSize);
}

tcMemBuffer::~tcMemBuffer() { std::free(m_pData); }

void tcMemBuffer::Realloc(uint64_t uSize)
{
    std::free(m_pData);
    m_pData = nullptr;
    m_uSize = uSize;
    if (uSize)
        m_pData = static_cast<unsigned char*>(std::calloc(uSize + m_uSlack, 1));
}
