// Running outside programs synchronously and reporting what they wrote, the
// e-book converter behind a small class, and the start-up search that puts
// the optional tools into the external-tools table.
#pragma once

#include <string>
#include <vector>

// Runs asProgram[0] with the other entries as its arguments, each one whole
// (no shell), with the toolkit's log output suppressed, and waits for it.
// On exit code 0 both lists stay untouched; otherwise the standard-output
// lines are appended to asOutput and the standard-error lines to asErrors.
// A program that cannot be started gives -1 and one error line naming it
// and the reason. Any thread; the caller blocks until the program ends.
long tExecute(const std::vector<std::wstring>& asProgram, std::vector<std::wstring>& asOutput,
              std::vector<std::wstring>& asErrors);
// As tExecute, and logs the command and, when it failed, its output, and
// shows every error line as a visible warning "ERROR [command] line" (off
// the main thread the warnings are only logged). The exit code.
long tExecuteHelperWarn(const std::vector<std::wstring>& asProgram);
// The command as one line for logs and warnings: arguments separated by
// blanks, those holding a blank or a quote in double quotes (inner quotes
// and backslashes escaped with a backslash).
std::wstring tCommandDisplayForm(const std::vector<std::wstring>& asProgram);

// tcConverterCalibre wraps the e-book converter program "ebook-convert",
// which turns MOBI, CHM, EPUB and FB2 books into plain-text files.
class tcConverterCalibre
{
public:
    tcConverterCalibre() = default;

    // Looks for the converter, "/usr/bin/ebook-convert" first, then in the
    // folders of PATH; true when found (the path is then kept).
    bool InitConverterCalibre();
    // True when a converter path is set.
    bool IsInitialized() const { return !m_sConverterPath.empty(); }
    const std::wstring& GetConverterPath() const { return m_sConverterPath; }

    // Runs the converter from sInput to sOutput with the options (split at
    // blanks into further arguments; may be empty). True when it ran and
    // ended with exit code 0. False without running anything for an empty
    // path, and, with a visible warning, when no converter was found.
    bool Convert(const std::wstring& sInput, const std::wstring& sOutput, const std::wstring& sOptions) const;
    bool MobiToText(const std::wstring& sInput, const std::wstring& sOutput) const;
    bool CHMToText(const std::wstring& sInput, const std::wstring& sOutput) const;
    bool EPUBToText(const std::wstring& sInput, const std::wstring& sOutput) const;
    // With the option "--no-inline-fb2-toc".
    bool FB2ToText(const std::wstring& sInput, const std::wstring& sOutput) const;

private:
    std::wstring m_sConverterPath;
};

// The user's extensions folder: the documents folder, the application name
// and "Plugins". Empty when the documents folder is not known (no toolkit
// application runs).
std::wstring tGetExtensionsFolder();
// Start-up: fills the external-tools table with the optional tools found in
// sExtensionsFolder (may be empty) and then in the folders of PATH; a tool
// not found gets an empty path. Called by the program once and by tests.
void tInitExternalTools(const std::wstring& sExtensionsFolder);
// The same with tGetExtensionsFolder().
void tInitExternalTools();
