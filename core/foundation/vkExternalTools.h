// External programs: the registry of their executables, the search for one,
// the runner that starts one with an argument list, and a guard that deletes
// temporary files.
#pragma once

#include <map>
#include <string>
#include <vector>

// tcExternalToolMap is the process-wide map from a tool's name (such as
// "xsltproc") to the full path of its executable; an empty path means the
// tool is not available. It is filled before readers use it and only read
// afterwards; it has no lock. Looking a name up with [] adds it with an
// empty path, as a map does.
class tcExternalToolMap
{
public:
    using tcMap = std::map<std::wstring, std::wstring>;
    constexpr tcExternalToolMap() {}

    std::wstring& operator[](const std::wstring& sName) { return Map()[sName]; }
    tcMap::iterator find(const std::wstring& sName) { return Map().find(sName); }
    tcMap::iterator begin() { return Map().begin(); }
    tcMap::iterator end() { return Map().end(); }
    size_t count(const std::wstring& sName) { return Map().count(sName); }
    size_t erase(const std::wstring& sName) { return Map().erase(sName); }
    size_t size() { return Map().size(); }
    bool empty() { return Map().empty(); }
    void clear() { Map().clear(); }
    // The map itself, created empty on first use.
    tcMap& Map();
};

extern tcExternalToolMap g_ExternalTools;

// The full path of the first existing file named sTool in the folders of
// sFolders (separated by ";" or line breaks), then, with bSearchPath, in
// those of PATH; empty when there is none. Only existence is tested.
std::wstring tAutoSearchForTool(std::wstring sFolders, const std::wstring& sTool, bool bSearchPath);

// Starts asCommand[0] with the other entries as its arguments, each passed
// unchanged as one argument (no shell), waits for it and appends its
// standard output and standard error lines to the two lists. The exit code,
// or -1 when the program cannot be started.
long tDoExecHelper(const std::vector<std::wstring>& asCommand, std::vector<std::wstring>& asOutput,
                   std::vector<std::wstring>& asErrors);

// tcTempFileDeleter deletes the files it was given when it goes out of
// scope, in the order they were added; missing files are skipped silently.
class tcTempFileDeleter
{
public:
    tcTempFileDeleter() = default;
    explicit tcTempFileDeleter(const std::wstring& sPath);
    ~tcTempFileDeleter();
    tcTempFileDeleter(const tcTempFileDeleter&) = delete;
    tcTempFileDeleter& operator=(const tcTempFileDeleter&) = delete;

    void AddFile(const std::wstring& sPath);

private:
    std::vector<std::wstring> m_asFiles;
};
