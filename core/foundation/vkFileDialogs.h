// File names, wildcard file search, file and folder dialogs and the
// clipboard. GUI thread only.
#pragma once

#include <string>
#include <vector>

class wxString;

// File names; none touches the disk.
std::wstring tFilenameGetExt(const std::wstring& sPath);
std::wstring tFilenameGetNameWithoutPath(const std::wstring& sPath);
class tcFilename
{
public:
    // The folder part with its volume, without a trailing separator.
    static std::wstring GetFolder(const std::wstring& sPath);
};

// One process-wide wildcard search for plain files.
std::wstring tFindFirstFile(const std::wstring& sSpec);
std::wstring tFindNextFile();

// Without a user the open and save dialogs answer the default file name,
// the multi-file dialog an empty list and the folder dialog the default
// folder. The wildcard is the toolkit's filter text.
std::wstring tDlgFileOpen(const std::wstring& sWildcard, const std::wstring& sDefaultFolder,
                          const std::wstring& sDefaultFile, const std::wstring& sTitle,
                          bool bRestoreWorkingFolder);
std::wstring tDlgFileSave(const std::wstring& sWildcard, const std::wstring& sDefaultFolder,
                          const std::wstring& sDefaultFile, const std::wstring& sTitle,
                          bool bRestoreWorkingFolder);
std::vector<std::wstring> tDlgFileOpenMulti(const std::wstring& sWildcard, const std::wstring& sDefaultFolder,
                                            const std::wstring& sTitle, bool bRestoreWorkingFolder);
std::wstring tDlgSelectFolder(const std::wstring& sDefaultFolder);

// How many file dialogs of the open/save family are showing now.
int tDlgFileShowingCount();
// The help page opened when a file dialog is asked for while another one is
// showing; the program fills it. Empty (the default) opens nothing.
void tSetFileDialogHelpAddress(const std::wstring& sAddress);
std::wstring tGetFileDialogHelpAddress();

// Clipboard: false (or empty) when it cannot be opened or holds no text.
bool tCopyTextToClipboard(const wchar_t* sText);
bool tCopyTextToClipboard(const std::wstring& sText);
bool tCopyTextToClipboard(const wxString& sText);
bool tCopyTextFromClipboard(std::wstring& sText);
std::wstring tCopyTextFromClipboard();

// The label without its mnemonic markers and accelerator, by the toolkit's
// rules; its code is in the library's windows (core/gui).
std::wstring tStripMenuCodes(const std::wstring& sLabel);
