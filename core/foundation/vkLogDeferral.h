// A thread's deferral: while a thread records into one, its log texts and the
// calls it leaves for another thread (the model's event triggers and handler
// changes) are kept in one ordered list instead of reaching the log file or
// running. The thread that owns the result later replays the list as if it
// had done the work itself, or drops it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// tcThreadDeferral is one such ordered list.
class tcThreadDeferral
{
public:
    tcThreadDeferral() = default;
    ~tcThreadDeferral() = default;
    tcThreadDeferral(const tcThreadDeferral&) = delete;
    tcThreadDeferral& operator=(const tcThreadDeferral&) = delete;

    // The list the calling thread records into, null when it records none.
    static tcThreadDeferral* Current();

    // Makes a list the calling thread's for its scope; the one before comes
    // back at its end.
    class tcRecording
    {
    public:
        explicit tcRecording(tcThreadDeferral& deferral);
        ~tcRecording();
        tcRecording(const tcRecording&) = delete;
        tcRecording& operator=(const tcRecording&) = delete;

    private:
        tcThreadDeferral* m_pPrevious;
    };

    // A log text as the log would have written it: bLineEnd adds a line
    // feed, bLeavesOpen lets the next text continue its line.
    void AddText(const char* pText, size_t nBytes, bool bLineEnd, bool bLeavesOpen);
    // The recording thread's own indentation, added at the replay to the
    // indentation of the thread that replays.
    void IndentInc() { ++m_nIndent; }
    void IndentDec() { --m_nIndent; }
    // A call for the replay. The keys name it for CancelCall; null keys
    // name nothing.
    void AddCall(std::function<void()> fn, const void* pKey = nullptr, const void* pKey2 = nullptr);
    // Drops the earliest call recorded with both keys and not yet replayed;
    // false when there is none.
    bool CancelCall(const void* pKey, const void* pKey2);
    // A place where a replay up to the next mark stops.
    void AddMark();

    // Marks the recording as one that cannot be replayed as it stands (a
    // call refers to something that no longer exists); its owner drops it.
    void Refuse() { m_bRefused = true; }
    bool IsRefused() const { return m_bRefused; }

    // Writes and runs what was recorded, in order, on the calling thread: up
    // to and including the next mark with bToMark, else to the end. What
    // the calls record on a recording thread goes to that thread's list.
    void Replay(bool bToMark = false);
    // Forgets everything not yet replayed.
    void Discard();
    bool IsEmpty() const { return m_nNext >= m_aItems.size(); }

private:
    enum teKind
    {
        KIND_TEXT,
        KIND_CALL,
        KIND_MARK
    };
    struct tsItem
    {
        teKind eKind = KIND_TEXT;
        std::string sText;
        bool bPrefix = true;
        bool bLineEnd = false;
        bool bLeavesOpen = false;
        int nIndent = 0;
        std::function<void()> fn;
        const void* pKey = nullptr;
        const void* pKey2 = nullptr;
    };

    std::vector<tsItem> m_aItems;
    size_t m_nNext = 0;
    int m_nIndent = 0;
    // The last text left its line open.
    bool m_bContinues = false;
    bool m_bRefused = false;
};

// For the replay only: writes one recorded text through the log, its
// indentation added to the log's own. bPrefix says whether it starts a line.
void tLogWriteDeferred(const std::string& sText, bool bPrefix, bool bLineEnd, bool bLeavesOpen, int nIndent);
