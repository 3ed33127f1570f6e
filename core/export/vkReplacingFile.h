// An output stream that writes a new file under a temporary name beside its
// target and puts it in the target's place only once every byte and the
// close succeeded, so that a failed export keeps the previous file.
#pragma once

#include "foundation/vkReplacingFile.h"

#include <wx/stream.h>

#include <string>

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
