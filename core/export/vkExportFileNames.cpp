#include "export/vkExportFileNames.h"

#include "foundation/vkAppContext.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkPlatformLinux.h"
#include "io/vkIO.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"

#include <wx/filename.h>

namespace
{
const char* const kUntitledKey = "DOC_WINDOWTITLE_UNTITLED";
}

std::wstring tExportBaseName(tcDocument* pDoc)
{
    tcDictionary* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    const wchar_t* sName = pRoot ? pRoot->GetAttributeSByID(1) : nullptr;
    if (sName && *sName)
        return sName;
    // A catalogue without the key answers the key itself.
    const std::wstring sUntitled = tLocText(kUntitledKey);
    const std::string sKey = kUntitledKey;
    if (sUntitled.empty() || sUntitled == std::wstring(sKey.begin(), sKey.end()))
        return L"Untitled";
    return sUntitled;
}

std::wstring tIOFileFolder(tcIO* pIO)
{
    if (!pIO)
        return std::wstring();
    wxFileName name(pIO->GetDatasource());
    if (!name.IsOk() || !name.FileExists())
        return std::wstring();
    name.MakeAbsolute();
    return name.GetPath().ToStdWstring();
}

std::wstring tExportFolder(tcDocument* pDoc)
{
    tcIO* pIO = tApp() ? tApp()->GetCurrentIO() : nullptr;
    const std::wstring sFolder = pIO && pDoc && pIO->GetDoc() == pDoc ? tIOFileFolder(pIO) : std::wstring();
    return sFolder.empty() ? tPlatformDocumentsFolder() : sFolder;
}

std::wstring tAskExportFile(tcDocument* pDoc, const std::wstring& sWildcard, const std::wstring& sProposed,
                            const std::wstring& sTitle)
{
    const std::wstring sFolder = tExportFolder(pDoc);
    // The user's dialog starts beside the document (or in the documents
    // folder), never in the folder the program was started from; the answer
    // without a user, a bare name, goes there too.
    const bool bUser = !tPromptNoUserInteraction();
    const std::wstring sChosen = tDlgFileSave(sWildcard, sFolder, sProposed, sTitle, true);
    if (sChosen.empty() || bUser)
        return sChosen;
    const std::wstring sPath = wxFileName(sChosen).IsRelative() ? tPathCombineW(sFolder, sChosen) : sChosen;
    // Nobody is asked before a batch export overwrites its file, and the
    // proposed name can be the document's own file (an XML document whose
    // root has the file's name).
    tcIO* pIO = tApp() ? tApp()->GetCurrentIO() : nullptr;
    if (pIO && pDoc && pIO->GetDoc() == pDoc && !tIOFileFolder(pIO).empty() &&
        wxFileName(sPath).SameAs(wxFileName(pIO->GetDatasource())))
    {
        vkLogError(L"Export not written: %s is the document's own file", sPath.c_str());
        return std::wstring();
    }
    return sPath;
}
