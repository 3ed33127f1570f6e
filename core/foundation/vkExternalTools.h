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

// The spawn-and-drain core under every runner of outside programs: starts
// asCommand[0] (a bare name is looked up in PATH) with the other entries as
// its arguments and standard input from /dev/null, reads both output streams
// to their end and waits for it. The exit code (128 + the signal for a
// program killed by one), or -1 when it cannot be started; sReason then
// says why. Logs nothing; any thread.
long tSpawnAndDrain(const std::vector<std::wstring>& asCommand, std::string& sOut, std::string& sErr,
                    std::wstring& sReason);
// Appends the UTF-8 bytes as lines without their ends (CR LF or LF); a last
// line without its line end counts too.
void tAppendOutputLines(const std::string& sBytes, std::vector<std::wstring>& asLines);
// A file path handed to a program as an argument: one starting with "-"
// would read as an option, so it is made absolute against the working
// folder; any other path is returned unchanged.
std::wstring tPathAsArgument(const std::wstring& sPath);

// The per-user folder for temporary files: $XDG_RUNTIME_DIR/<app name> when
// that variable is set, else <system temporary folder>/<app name>-<uid>,
// created with mode 0700 and accepted only when it is a real folder (not a
// link) owned by this user with no access for others. Removed at exit when
// it is empty. Empty when no such folder can be had.
std::wstring tPrivateTempFolder();
// Creates a new file there, exclusively and with mode 0600, named sPrefix, a
// random part and sSuffix; its open descriptor (the caller closes it) and
// its path, or -1 with the path empty.
int tCreatePrivateTempFile(const std::wstring& sPrefix, const std::wstring& sSuffix, std::wstring& sPath);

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
