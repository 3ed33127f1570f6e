// The busy notice that the export procedures show while they write a file,
// and the one report of an export file that was not written.
#pragma once

#include <string>

class wxBusyInfo;

// tcExportBusyNotice shows the toolkit's busy window for its lifetime when
// a dialog may show (main thread, a user, a running GUI with the program's
// windows), else nothing.
class tcExportBusyNotice
{
public:
    explicit tcExportBusyNotice(const std::wstring& sText);
    ~tcExportBusyNotice();
    tcExportBusyNotice(const tcExportBusyNotice&) = delete;
    tcExportBusyNotice& operator=(const tcExportBusyNotice&) = delete;

private:
    wxBusyInfo* m_pInfo = nullptr;
};

// The translation of "EXPORT_EXPORTING".
std::wstring tExportingText();

// The visible warning that the export file at sPath could not be written.
void tReportExportFileNotWritten(const std::wstring& sPath);

// The translation of the key as a title or message: the first "%s" takes
// sText, the next two "%d" take the numbers, "%%" gives "%"; any other
// conversion stays as it is, so a catalogue text is never a format.
std::wstring tFillTranslation(const char* sKey, const std::wstring& sText, int n1, int n2);
