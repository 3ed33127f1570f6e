// A file writer that hands filled buffers to a thread of its own, so that
// the system's copying of the bytes runs while the next buffer is filled.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// tcOutputPipe writes buffers to a file descriptor in the order they were
// handed over. Without a thread (it could not be started) each buffer is
// written at once. The first failed write stops all later writes; it is
// reported by the next Hand or by Finish. The descriptor stays the caller's.
class tcOutputPipe
{
public:
    // nBuffers buffers of nBufferSize bytes take turns.
    tcOutputPipe(int nFD, size_t nBufferSize, size_t nBuffers);
    // Waits for the writes still queued.
    ~tcOutputPipe();

    // A buffer of the buffer size for the caller to fill.
    std::vector<unsigned char> TakeBuffer();
    // Queues the first nUsed bytes of aBuffer and puts a free buffer of the
    // buffer size in its place, waiting while every buffer is queued. False
    // once a write has failed.
    bool Hand(std::vector<unsigned char>& aBuffer, size_t nUsed);
    // Waits until everything handed over is written; false when a write
    // failed.
    bool Finish();

    tcOutputPipe(const tcOutputPipe&) = delete;
    tcOutputPipe& operator=(const tcOutputPipe&) = delete;

private:
    struct tsPiece
    {
        std::vector<unsigned char> aBytes;
        size_t nUsed;
    };
    void Run();
    bool Failed();
    // Writes the bytes whole; false on an error or a full disk.
    bool WriteAll(const unsigned char* p, size_t n);

    const int m_nFD;
    const size_t m_nBufferSize;
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::deque<tsPiece> m_aQueued;
    std::vector<std::vector<unsigned char>> m_aFree;
    bool m_bStop = false;
    bool m_bBusy = false;
    bool m_bFailed = false;
    uint64_t m_nWritten = 0;
    std::thread m_Thread;
};
