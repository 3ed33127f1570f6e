/*
 * Runs a chain of stylesheets named after the document's current style set over an exported file.
 * Each step is one tXSLTProcFile call whose output becomes the next step's input, and trouble is
 * reported only through the log.
 */
#include "io/vkXSLTTransforms.h"

#include "foundation/vkExternalTools.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "model/vkDocument.h"
#include "model/vkStyle.h"
#include "io/vkXSLTProc.h"

#include <wx/string.h>

void tOptionallyDoXSLTTransforms(tcDocument* pDoc, const std::wstring& sPath, const std::wstring& sFolder)
{
    if (!pDoc)
        return;
    vkLog(L"XSLT:%s", sPath.c_str());
    const int nStyleSet = pDoc->GetCurrentStyleSet();
    // The index is checked against the count before use; out of range means no style set, and so
    // no transform.
    tcStyles* pStyles =
        nStyleSet >= 0 && nStyleSet < pDoc->GetNumStyleSets() ? pDoc->GetStyleSet(nStyleSet) : nullptr;
    const wchar_t* sStyleName = pStyles ? pStyles->GetName() : nullptr;
    if (!sStyleName || !*sStyleName)
        return;
    const std::wstring sName = sStyleName;
    const std::wstring sSheetFolder = sFolder.empty() ? tcFilename::GetFolder(sPath) : sFolder;
    vkLog(L"XSLT:FOLDER:%s", sSheetFolder.c_str());
    const std::wstring sFirst = tPathCombineW(sSheetFolder, wxString::Format(L"%s.xslt", sName).ToStdWstring());
    vkLog(L"XSLT:STYLESHEET:%s", sFirst.c_str());
    // No stylesheet named after the style set: no transform is wanted.
    if (!tFileExists(sFirst))
        return;
    // Asked only once a stylesheet is known to exist, so users without one never see the warning.
    if (g_ExternalTools[L"xsltproc"].empty())
    {
        vkLogVisibleWarning(L"Found XSLT stylesheet but xsltproc extension is not installed, please install it and "
                            L"try again. See %s",
                            tGetExtensionsPageAddress().c_str());
        return;
    }
    // For "a.xml" the first step writes "a.xml_transformed.xml" and the second
    // "a.xml_transformed.xml_transformed.xml". Outputs of earlier steps stay on disk.
    std::wstring sOutput = sPath + L"_transformed.xml";
    if (!tXSLTProcFile(sPath, sOutput, sFirst))
    {
        vkLogVisibleWarning(L"XSLTproc transform step failed infile=%s outfile=%s stylesheet=%s", sPath.c_str(),
                            sOutput.c_str(), sFirst.c_str());
        return;
    }
    std::wstring sInput = sOutput;
    // The first missing number ends the chain: with sheets (2) and (4) present, (4) is not run.
    for (int n = 2;; ++n)
    {
        const std::wstring sSheet =
            tPathCombineW(sSheetFolder, wxString::Format(L"%s(%d).xslt", sName, n).ToStdWstring());
        if (!tFileExists(sSheet))
            break;
        sOutput = sInput + L"_transformed.xml";
        if (!tXSLTProcFile(sInput, sOutput, sSheet))
        {
            vkLogVisibleWarning(L"XSLTproc transform step (%d) failed infile=%s outfile=%s stylesheet=%s", n,
                                sInput.c_str(), sOutput.c_str(), sSheet.c_str());
            return;
        }
        sInput = sOutput;
    }
}
