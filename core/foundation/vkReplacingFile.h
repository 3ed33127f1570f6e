// A new file written under a temporary name in its target's folder, put in
// the target's place only once every write, the sync and the close
// succeeded, so that a failed write keeps the old file; and an output stream
// that writes through one, so that a failed export keeps the previous file.
#pragma once

#include <wx/stream.h>

#include <string>

// tcReplacingFile is one such file. Without a successful Commit the
// temporary file is removed and the target is left as it was.
class tcReplacingFile
{
public:
    // The step that failed last.
    enum teStep
    {
        STEP_NONE,
        STEP_CREATE,
        STEP_SYNC,
        STEP_CLOSE,
        STEP_RENAME,
    };

    tcReplacingFile() = default;
    ~tcReplacingFile();
    tcReplacingFile(const tcReplacingFile&) = delete;
    tcReplacingFile& operator=(const tcReplacingFile&) = delete;

    // Creates the temporary file beside the target (its name is the target's
    // with sTag and a random suffix), with the target's permissions when the
    // target exists, else those the process's mask gives a new file.
    bool Create(const std::string& sTarget8, const char* sTag);
    // The open file descriptor, or -1.
    int GetFD() const { return m_nFD; }
    // Syncs, closes and renames the file over the target; false (the
    // temporary file removed, the target untouched) when a step failed.
    // Without bSync the bytes are the kernel's only: they outlive the
    // process, not the machine.
    bool Commit(bool bSync = true);
    // Closes and removes the temporary file; the target is untouched.
    void Discard();

    teStep GetFailedStep() const { return m_eFailed; }
    // errno of the failed step.
    int GetErrno() const { return m_nErrno; }
    const std::string& GetTarget() const { return m_sTarget8; }

private:
    bool Fail(teStep eStep, int nErrno);

    std::string m_sTarget8;
    std::string m_sTemp8;
    int m_nFD = -1;
    teStep m_eFailed = STEP_NONE;
    int m_nErrno = 0;
};

// Writes sBytes as the whole new content of sTarget8 through a replacing
// file; false (the target untouched) when any step failed.
bool tReplaceFileContent(const std::string& sTarget8, const char* sTag, const std::string& sBytes);

// tcReplacingFileOutputStream is a file output stream for one target path.
// Without a successful Commit the temporary file is removed and the target
// is left as it was.
class tcReplacingFileOutputStream : public wxOutputStream
{
public:
    explicit tcReplacingFileOutputStream(const std::wstring& sTarget);
    ~tcReplacingFileOutputStream() override;

    // False when the temporary file could not be created or a write failed.
    bool IsOk() const override;
    // Closes the temporary file and renames it over the target; false (the
    // target untouched) when anything failed. Later writes fail.
    bool Commit();
    // Removes the temporary file; the target is untouched.
    void Discard();
    const std::wstring& GetTarget() const { return m_sTarget; }

protected:
    size_t OnSysWrite(const void* pBuffer, size_t nSize) override;

private:
    std::wstring m_sTarget;
    tcReplacingFile m_File;
    int m_fd = -1;
    bool m_bFailed = false;
};
