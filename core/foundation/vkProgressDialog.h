// Progress reporting of long operations, the millisecond stopwatch and the
// machine's power status.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class wxGenericProgressDialog;
class wxProgressDialog;
class wxString;

// tcStopWatch is a millisecond stopwatch that can be paused and resumed.
// It reads a monotonic clock: a change of the local time while it runs
// must not stop progress updates for an hour.
class tcStopWatch
{
public:
    tcStopWatch() = default;
    void Reset();
    void Resume();
    void Pause();
    // Milliseconds of every run so far, the current one included.
    uint64_t GetTime() const;
    // Milliseconds of the last (or current) run alone.
    int64_t GetTimeLastSession() const;
    bool IsStopped() const { return m_bStopped; }

    // The clock, in milliseconds; tests replace it.
    using tfClock = int64_t (*)();
    static void SetClock(tfClock fClock);
    static int64_t Now();

private:
    bool m_bStopped = true;
    uint64_t m_uTotal = 0;
    int64_t m_nStart = 0;
    int64_t m_nStop = 0;
};

// Progress flags of tcProgress::Init; the toolkit's progress-dialog styles
// in the same order.
enum : unsigned
{
    PROGRESS_APP_MODAL = 1,
    PROGRESS_AUTO_HIDE = 2,
    PROGRESS_SMOOTH = 4,
    PROGRESS_CAN_ABORT = 8,
    PROGRESS_CAN_SKIP = 16,
    PROGRESS_ELAPSED_TIME = 32,
    PROGRESS_ESTIMATED_TIME = 64,
    PROGRESS_REMAINING_TIME = 128,
};

// tcProgress is the progress reporter handed to long operations; the base
// reports nothing (silent and batch runs). Call Update only when
// ShouldUpdate answers true; Update answers false when the user cancelled.
class tcProgress
{
public:
    tcProgress() = default;
    virtual ~tcProgress() = default;
    virtual void Init(const std::wstring& sTitle, const std::wstring& sMessage, unsigned uRange, unsigned uFlags);
    // True at most once per 81 ms, and never sooner than 81 ms after Init.
    bool ShouldUpdate();
    virtual bool Update(unsigned uValue, const std::wstring& sMessage);

protected:
    tcStopWatch m_UpdateWatch;
};

// tcProgressWindow is one open progress dialog, made by the program's
// windows (tsLibraryWindows::pfnOpenProgress). Deleting it closes the
// dialog unless the toolkit destroyed it already.
class tcProgressWindow
{
public:
    virtual ~tcProgressWindow() = default;
    // False once the toolkit destroyed the dialog with its parent window.
    virtual bool IsAlive() const = 0;
    // Shows the value (at most the range) and the message and handles the
    // events that came meanwhile; false when the user cancelled.
    virtual bool Update(unsigned uValue, const wxString& sMessage) = 0;
    virtual wxGenericProgressDialog* GetGenericDialog() const = 0;
    // The dialog of the look over the top window, else null.
    virtual wxProgressDialog* GetTopWindowDialog() const = 0;
};

// tcProgressDialog shows the toolkit's generic progress dialog, at least
// 650 pixels wide and centred on the screen.
class tcProgressDialog : public tcProgress
{
public:
    tcProgressDialog() = default;
    ~tcProgressDialog() override;
    void Init(const std::wstring& sTitle, const std::wstring& sMessage, unsigned uRange, unsigned uFlags) override;
    bool Update(unsigned uValue, const std::wstring& sMessage) override;
    void Done();
    // The open dialog, or null (tests read it back).
    wxGenericProgressDialog* GetDialog() const { return m_pWindow ? m_pWindow->GetGenericDialog() : nullptr; }

private:
    std::unique_ptr<tcProgressWindow> m_pWindow;
};

// tcProgressDialogWX shows the toolkit's progress dialog over the
// application's top window, as the toolkit lays it out.
class tcProgressDialogWX : public tcProgress
{
public:
    tcProgressDialogWX() = default;
    ~tcProgressDialogWX() override;
    void Init(const std::wstring& sTitle, const std::wstring& sMessage, unsigned uRange, unsigned uFlags) override;
    bool Update(unsigned uValue, const std::wstring& sMessage) override;
    void Done();
    wxProgressDialog* GetDialog() const { return m_pWindow ? m_pWindow->GetTopWindowDialog() : nullptr; }

private:
    std::unique_ptr<tcProgressWindow> m_pWindow;
};

// tcPowerStatus holds whether the machine runs on battery.
class tcPowerStatus
{
public:
    void CheckSystemPowerStatus();
    bool m_bOnBattery = false;
    bool m_bLowBattery = false;
};

extern tcPowerStatus g_PowerStatus;
