// Path helpers, the process-wide path and name globals, the application name,
// the superuser settings and the developer break point.
#pragma once

#include <cstdint>
#include <string>

class wxString;

// Filled by the program at start-up.
// Full path of the program's executable.
extern wxString g_sAppPathFull;
// The program's folder.
extern wxString g_sAppPath;
// Copy of the program's folder.
extern std::wstring g_sExecPath;
// The program's data folder.
extern wxString g_sDataPath;
// The data folder joined with the application name.
extern wxString g_sAppDataPath;
// The folder of the library's own data files.
extern wxString g_sLibDataPath;
// The application name of the running edition.
extern wxString g_sAppName;

// Show node IDs in the user interface.
extern bool g_bShowIDs;
// Administrator switch: edits leave the change time stamps alone.
extern bool g_bAdminNoUpdateTimestamps;
// Show developer information in the user interface.
extern bool g_bShowDebugInfo;
// Log and show timing information.
extern bool g_bShowBenchmarkInfo;

// True when a file (not a folder) exists at the path.
bool tFileExists(const std::wstring& sPath);
// True when a folder exists at the path.
bool tFolderExists(const std::wstring& sPath);
bool tIsFolder(const std::wstring& sPath);
// Always false on this platform.
bool tIsNetworkPath(const std::wstring& sPath);

// Separator rule: an empty path becomes "./"; a path that does not end in "/"
// or a backslash gets "/"; the name is appended unchanged. Nothing is
// normalised, resolved or tested.
void tStrPathAddBackslashW(std::wstring& sPath);
void tStrPathAddBackslash(wxString& sPath);
// A null name changes nothing.
void tStrPathAppendW(std::wstring& sPath, const wchar_t* sName);
void tStrPathAppend(wxString& sPath, const wchar_t* sName);
std::wstring tPathCombineW(const std::wstring& sFolder, const std::wstring& sName);
wxString tPathCombine(const wxString& sFolder, const wxString& sName);
// A media or sound name of a document as a path inside its folder: no ".."
// part (either slash), no leading "-", and an absolute name only when it
// lies inside the folder. False, with sPath empty, for any other name.
bool tMediaPathInFolder(const std::wstring& sFolder, const std::wstring& sName, std::wstring& sPath);

// The size of the file in bytes, or -1 when it cannot be determined (also
// for a folder).
int64_t tGetFileSizeW(const std::wstring& sPath);
// Replaces each of \ / : * ? " < > | by "_".
std::wstring tMakeValidFilenameW(const std::wstring& sText);

class tcApp
{
public:
    // The characters of g_sAppName, valid until the global changes.
    static const wchar_t* GetAppName();
};


// tsSuperuserSettings holds process-wide switches for developers and
// administrators.
struct tsSuperuserSettings
{
    // Editors may add a child for which the DTD has no child relation.
    static bool bAllowAddChildWithNoChildRelation;
    // Nesting depth of edit-event suspension.
    static int32_t m_nEditEventsSuspended;

    // Defined with the events they drive (model/vkEvent.cpp).
    // One more suspension; the first suppresses the document-load events.
    // True when the depth is now above 0.
    static bool PushSuspendEditEvents();
    // One less; the last allows the document-load events again. True when
    // the depth is still above 0.
    static bool PopSuspendEditEvents();
};

class tcDev
{
public:
    // Developer break point where code meets data it does not handle; the
    // caller carries on. Only counts its calls.
    static void DebugBreak();
    // How often DebugBreak was called in this process.
    static uint64_t GetDebugBreakCount();
};
