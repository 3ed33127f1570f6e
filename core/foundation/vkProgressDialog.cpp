#include "foundation/vkProgressDialog.h"

#include "foundation/vkDebug.h"

#include <atomic>
#include <chrono>

tcPowerStatus g_PowerStatus;

namespace
{
int64_t tSteadyMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<tcStopWatch::tfClock> g_fClock{&tSteadyMillis};
}

void tcStopWatch::SetClock(tfClock fClock) { g_fClock = fClock ? fClock : &tSteadyMillis; }
int64_t tcStopWatch::Now() { return g_fClock.load()(); }

void tcStopWatch::Reset()
{
    m_uTotal = 0;
    m_nStart = 0;
    m_nStop = 0;
    m_bStopped = true;
}

void tcStopWatch::Resume()
{
    if (!m_bStopped)
        return;
    m_nStart = Now();
    m_bStopped = false;
}

void tcStopWatch::Pause()
{
    if (m_bStopped)
        return;
    m_nStop = Now();
    m_bStopped = true;
    if (m_nStop > m_nStart)
        m_uTotal += uint64_t(m_nStop - m_nStart);
}

uint64_t tcStopWatch::GetTime() const
{
    if (m_bStopped)
        return m_uTotal;
    int64_t nNow = Now();
    return m_uTotal + uint64_t(nNow > m_nStart ? nNow - m_nStart : 0);
}

int64_t tcStopWatch::GetTimeLastSession() const
{
    if (m_bStopped)
        return m_nStop - m_nStart;
    int64_t nNow = Now();
    return nNow > m_nStart ? nNow - m_nStart : 0;
}

void tcProgress::Init(const std::wstring&, const std::wstring&, unsigned, unsigned)
{
    m_UpdateWatch.Reset();
    m_UpdateWatch.Resume();
}

bool tcProgress::ShouldUpdate()
{
    if (m_UpdateWatch.GetTime() < 81)
        return false;
    m_UpdateWatch.Reset();
    m_UpdateWatch.Resume();
    return true;
}

bool tcProgress::Update(unsigned, const std::wstring&) { return true; }

void tcPowerStatus::CheckSystemPowerStatus() { tcDebugInfo debug("CheckSystemPowerStatus"); }
