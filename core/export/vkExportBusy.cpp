/*
 * Shows a busy window for the lifetime of one object, through function pointers looked up at run
 * time, and builds the localised texts that exports display.
 */
#include "export/vkExportBusy.h"

#include "foundation/vkLibraryWindows.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"

tcExportBusyNotice::tcExportBusyNotice(const std::wstring& sText)
{
    const tsLibraryWindows& windows = tGetLibraryWindows();
    // Both pointers are checked before opening, so a window that opens can also be closed;
    // otherwise m_pInfo stays null and the destructor does nothing.
    if (tPromptMayShowModal() && windows.pfnOpenBusyInfo && windows.pfnCloseBusyInfo)
        m_pInfo = windows.pfnOpenBusyInfo(sText);
}

tcExportBusyNotice::~tcExportBusyNotice()
{
    if (m_pInfo)
        tGetLibraryWindows().pfnCloseBusyInfo(m_pInfo);
}

std::wstring tExportingText()
{
    const wchar_t* s = g_LocEngine.FindTranslation("EXPORT_EXPORTING");
    return s ? s : L"";
}

void tReportExportFileNotWritten(const std::wstring& sPath)
{
    const wchar_t* s = g_LocEngine.FindTranslation("EXPORT_FILE_NOT_WRITTEN");
    const std::wstring sMessage = std::wstring(s ? s : L"") + L" " + sPath;
    vkLogVisibleWarning(L"%s", sMessage.c_str());
}

std::wstring tFillTranslation(const char* sKey, const std::wstring& sText, int n1, int n2)
{
    const wchar_t* sFound = g_LocEngine.FindTranslation(sKey);
    const std::wstring sIn = sFound ? sFound : L"";
    std::wstring s;
    bool bText = false;
    int nNumbers = 0;
    for (size_t i = 0; i < sIn.size(); ++i)
    {
        // A "%" at the very end has no conversion after it and is copied.
        if (sIn[i] != L'%' || i + 1 >= sIn.size())
        {
            s += sIn[i];
            continue;
        }
        const wchar_t c = sIn[i + 1];
        if (c == L'%')
            s += L'%';
        else if (c == L's' && !bText)
        {
            s += sText;
            bText = true;
        }
        else if (c == L'd' && nNumbers < 2)
            s += std::to_wstring(nNumbers++ == 0 ? n1 : n2);
        else
        {
            // Copies just the "%"; the next pass copies the letter. With 3 and 7, "%d/%d/%d" gives
            // "3/7/%d".
            s += sIn[i];
            continue;
        }
        ++i;
    }
    return s;
}
