// Export targets: where the raw XML exports put their files. The exporter
// never opens files itself; it asks its target to ensure folders and to
// write each item, and reads the target's errors and settings at the end.
#pragma once

#include <set>
#include <string>
#include <vector>

// CExportTarget is the destination of one export run. Whoever creates a
// target deletes it.
class CExportTarget
{
public:
    CExportTarget() = default;
    virtual ~CExportTarget() = default;
    CExportTarget(const CExportTarget&) = delete;
    CExportTarget& operator=(const CExportTarget&) = delete;

    // Prepares the destination; false when none was set up (the user
    // cancelled). Called once, before anything else.
    virtual bool Choose() = 0;
    // Whether the target is usable after Choose.
    virtual bool IsOK() = 0;
    // Called once after the last file of a run.
    virtual void Done() = 0;
    // "Settings:" and "\nFolder:" with the folder, for the summary.
    virtual std::wstring GetSettings() = 0;
    // How many files could not be written, and why (index below the count).
    virtual int GetNumErrors() = 0;
    virtual std::wstring GetError(int nIndex) = 0;
    // The Lua text that names files when the document sets none; empty here.
    virtual std::wstring GetDefaultFolderStructureLua();
    // Makes sure the folder at the full path exists, parents first.
    virtual bool EnsureFolder(const std::wstring& sPath) = 0;
    // Writes one file at a full path (UTF-8 path and content).
    virtual bool WriteFile(const std::string& sPath, const std::string& sContent, bool bAppend) = 0;

    // Ensures every folder on the way to a file below the target folder,
    // each at most once per target (only successes are remembered).
    bool EnsureFoldersForFile(const std::wstring& sRelativePath);
    // WriteFile with the target folder, "/" and the relative name.
    bool WriteItem(const std::string& sRelativeName, const std::string& sContent, bool bAppend);

    // The destination folder as UTF-8; empty until Choose succeeded.
    std::string m_sFolder;
    // Folders EnsureFolder already made sure of.
    std::set<std::wstring> m_asEnsuredFolders;
};

// CExportTargetDisk is a folder on the local disk that the user picks.
class CExportTargetDisk : public CExportTarget
{
public:
    bool Choose() override;
    bool IsOK() override { return true; }
    void Done() override {}
    std::wstring GetSettings() override;
    int GetNumErrors() override { return m_nErrors; }
    std::wstring GetError(int nIndex) override;
    bool EnsureFolder(const std::wstring& sPath) override;
    bool WriteFile(const std::string& sPath, const std::string& sContent, bool bAppend) override;

    // Files the target failed to create, and one text per failure.
    int m_nErrors = 0;
    std::vector<std::wstring> m_asErrors;

protected:
    // Links are not followed where another user could have placed one.
    bool m_bNoFollowLinks = false;
};

// CExportTargetDiskTemp is the entry XML view's folder "vantorExport" in the
// user's private temporary folder. It remembers what it wrote, and deleting
// it deletes the file written last.
class CExportTargetDiskTemp : public CExportTargetDisk
{
public:
    CExportTargetDiskTemp() { m_bNoFollowLinks = true; }
    ~CExportTargetDiskTemp() override;
    bool Choose() override;
    bool WriteFile(const std::string& sPath, const std::string& sContent, bool bAppend) override;

    // The full path of the file written last; empty before any write.
    std::wstring m_sLastFile;
    // What was written, UTF-8: replaced by each write, extended by each
    // appending one.
    std::string m_sContent;
};

// A target of the kind the user selects (only the local disk exists, so
// without asking); null when the user cancelled. The caller owns it.
CExportTarget* tChooseExportTarget();

