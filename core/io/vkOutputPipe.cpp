// Buffers written to a file by a thread of their own.
#include "io/vkOutputPipe.h"
#include "foundation/vkFile.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

tcOutputPipe::tcOutputPipe(int nFD, size_t nBufferSize, size_t nBuffers) : m_nFD(nFD), m_nBufferSize(nBufferSize)
{
    // One of them is the caller's at any time.
    for (size_t i = 1; i < nBuffers; ++i)
        m_aFree.emplace_back(nBufferSize);
    try
    {
        m_Thread = std::thread([this] { Run(); });
    }
    catch (const std::system_error&)
    {
        // Written on the caller's thread instead.
    }
}

tcOutputPipe::~tcOutputPipe()
{
    Finish();
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_bStop = true;
    }
    m_Changed.notify_all();
    if (m_Thread.joinable())
        m_Thread.join();
}

bool tcOutputPipe::WriteAll(const unsigned char* p, size_t n) { return tWriteAllToFD(m_nFD, p, n); }

std::vector<unsigned char> tcOutputPipe::TakeBuffer() { return std::vector<unsigned char>(m_nBufferSize); }

bool tcOutputPipe::Hand(std::vector<unsigned char>& aBuffer, size_t nUsed)
{
    if (!m_Thread.joinable())
    {
        if (!m_bFailed && nUsed && !WriteAll(aBuffer.data(), nUsed))
            m_bFailed = true;
        return !m_bFailed;
    }
    if (!nUsed)
        return !Failed();
    std::unique_lock<std::mutex> lock(m_Lock);
    if (m_bFailed)
        return false;
    m_aQueued.push_back(tsPiece{std::move(aBuffer), nUsed});
    m_Changed.notify_all();
    m_Changed.wait(lock, [this] { return !m_aFree.empty() || m_bFailed; });
    if (m_aFree.empty())
    {
        aBuffer.assign(m_nBufferSize, 0);
        return false;
    }
    aBuffer = std::move(m_aFree.back());
    m_aFree.pop_back();
    return !m_bFailed;
}

bool tcOutputPipe::Failed()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_bFailed;
}

bool tcOutputPipe::Finish()
{
    if (!m_Thread.joinable())
        return !m_bFailed;
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Changed.wait(lock, [this] { return (m_aQueued.empty() && !m_bBusy) || m_bFailed; });
    return !m_bFailed;
}

void tcOutputPipe::Run()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    for (;;)
    {
        m_Changed.wait(lock, [this] { return m_bStop || !m_aQueued.empty(); });
        if (m_aQueued.empty())
            return;
        tsPiece piece = std::move(m_aQueued.front());
        m_aQueued.pop_front();
        m_bBusy = true;
        const bool bSkip = m_bFailed;
        lock.unlock();
        bool bOK = bSkip || WriteAll(piece.aBytes.data(), piece.nUsed);
        if (bOK && !bSkip)
        {
            // Starts the disk writing now rather than all at the final
            // flush; only a hint, so its result does not matter.
            sync_file_range(m_nFD, static_cast<off64_t>(m_nWritten), static_cast<off64_t>(piece.nUsed),
                            SYNC_FILE_RANGE_WRITE);
            m_nWritten += piece.nUsed;
        }
        lock.lock();
        m_bBusy = false;
        if (!bOK)
            m_bFailed = true;
        m_aFree.push_back(std::move(piece.aBytes));
        m_Changed.notify_all();
    }
}
