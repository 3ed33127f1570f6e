// A write buffer between an export generator and its file: the generators
// write many short pieces, and the file stream makes one system call per
// write.
#pragma once

#include <wx/stream.h>

#include <string>

// tcExportWriteBuffer collects what is written and hands it on in large
// blocks. Everything written to the generator's stream goes through it, so
// the order of the pieces is kept. Flush before the target is closed.
class tcExportWriteBuffer : public wxOutputStream
{
public:
    void SetTarget(wxOutputStream* pTarget)
    {
        m_sBuffer.clear();
        m_pTarget = pTarget;
    }
    void Flush()
    {
        if (m_pTarget && !m_sBuffer.empty())
            m_pTarget->Write(m_sBuffer.data(), m_sBuffer.size());
        m_sBuffer.clear();
    }
    bool IsOk() const override { return m_pTarget && m_pTarget->IsOk(); }

protected:
    size_t OnSysWrite(const void* pBuffer, size_t nSize) override
    {
        m_sBuffer.append(static_cast<const char*>(pBuffer), nSize);
        if (m_sBuffer.size() >= kFlushAt)
            Flush();
        return nSize;
    }

private:
    static constexpr size_t kFlushAt = 1u << 18;
    wxOutputStream* m_pTarget = nullptr;
    std::string m_sBuffer;
};
