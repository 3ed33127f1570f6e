#include "tools/vkExtensionsTools.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkExternalTools.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "model/vkValueHelpers.h"
#include "settings/vkAppProperties.h"
#include "preview/vkHTMLPage.h"
#include "scripting/vkExtensionInstaller.h"
#include "io/vkXSLTProc.h"
#include "services/vkAssertReports.h"
#include "services/vkMessageBox.h"
#include "preview/vkHTMLPopup.h"

#include <wx/string.h>

std::wstring tGetExtensionsFolder()
{
    std::wstring sFolder = tGetUserDocumentsFolder();
    if (sFolder.empty())
        return sFolder;
    tStrPathAppendW(sFolder, g_sAppName.ToStdWstring().c_str());
    tStrPathAppendW(sFolder, L"Plugins");
    return sFolder;
}

void Tools_InstallExtensions()
{
    tcDebugInfo debug("Tools_InstallExtensions");
    vkLog(L"Tools_InstallExtensions");
    const std::wstring sFolderExtensions = tGetUserDocumentsFolder();
    if (sFolderExtensions.empty())
    {
        vkLogVisibleWarning(L"Error getting UserDocumentsFolder");
        tSoftAssert(false, __FILE__, __LINE__, "!sFolderExtensions.empty()");
        return;
    }
    const std::vector<std::wstring> asInstalled = tInstallExtensions(tGetExtensionsFolder());
    if (asInstalled.empty())
        return;
    std::wstring sText = L"Successfully installed the following:\n\n";
    for (const std::wstring& s : asInstalled)
        sText += s + L"\n";
    sText += L"\nPlease restart the application for the changes to take effect.";
    tMessageBox(sText.c_str(), g_LocEngine.FindTranslation("MESSAGETITLE_INFO"), wxICON_INFORMATION, nullptr);
}

void Tools_GetExtensions(const std::wstring& sPage)
{
    tcDebugInfo debug("Tools_GetExtensions");
    vkLog(L"Tools_GetExtensions");
    tOpenMakerPage(sPage, L"The extensions page");
}

std::wstring tGetExtensionsPage() { return tGetMakerPage(L"/extensions/"); }

void tInitExtensionsPage() { tSetExtensionsPageAddress(tGetExtensionsPage()); }

std::string tBuildExtensionsPage()
{
    std::string sHTML;
    tAppendHTMLPageHeader(sHTML, "-", false, "style=\"font-family: Arial,Verdana;font-size:1em\"", "000000",
                          "FFFFFF", nullptr);
    vkLog(L"External tools");
    sHTML += "<h2>Optional External Tools</h2><p>";
    for (const auto& entry : g_ExternalTools)
    {
        sHTML += "<b>" + tEscapeHTMLText8(entry.first) + "</b> : " + tEscapeHTMLText8(entry.second);
        sHTML += "<br>";
    }
    sHTML += "</p></body></html>";
    return sHTML;
}

void Tools_ShowExtensions()
{
    tcDebugInfo debug("Tools_ShowExtensions");
    vkLog(L"Tools_ShowExtensions");
    tHTMLPopup(nullptr, wxString(L"Extensions"), wxString::FromUTF8(tBuildExtensionsPage()), 800, 100, 900, 600);
}
