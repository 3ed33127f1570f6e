/*
 * Writes a document's language sections as plain text, into one file or into one file per style
 * set. Export_Text asks for a path, lets tTextExportTargets turn it into pairs of path and style
 * set, and hands each pair to tExportTextFile, which drives a tcExportFormatted with a
 * tcTextGenerator. The pairs share one document, whose current style set is switched for the file
 * being written, so tcStyleSetIndexKeeper puts the index back before the next file starts.
 */
#include "export/vkExportText.h"

#include "export/vkExportBusy.h"
#include "export/vkExportFileNames.h"
#include "export/vkExportFormatted.h"
#include "export/vkTextGenerator.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "io/vkExportOptions.h"
#include "foundation/vkLocalisation.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkStyle.h"

#include <wx/filename.h>

namespace
{
// Puts the document's style-set index back however the export ends.
class tcStyleSetIndexKeeper
{
public:
    // Reads the index straight from pDoc, so the pointer must be non-null and must outlive the
    // keeper.
    explicit tcStyleSetIndexKeeper(tcDocument* pDoc) : m_pDoc(pDoc), m_nIndex(pDoc->GetCurrentStyleSet()) {}
    ~tcStyleSetIndexKeeper() { m_pDoc->SetCurrentStyleSet(m_nIndex); }
    tcStyleSetIndexKeeper(const tcStyleSetIndexKeeper&) = delete;
    tcStyleSetIndexKeeper& operator=(const tcStyleSetIndexKeeper&) = delete;

private:
    tcDocument* m_pDoc;
    int m_nIndex;
};

}

bool tExportTextFile(tcDocument* pDoc, const std::wstring& sPath, tcStyles* pStyles, const SExportOptions& options)
{
    tcLog::LogStr(std::string("tExportTextFile"), true);
    if (!pDoc || !pDoc->GetDictionary())
        return false;
    // Comes after the null check, because the keeper dereferences pDoc, and before
    // SetCurrentStyleSet, so that it saves the caller's index and not the exported one.
    tcStyleSetIndexKeeper keepIndex(pDoc);
    if (pStyles)
        pDoc->SetCurrentStyleSet(pDoc->GetStyleSetIndex(pStyles));
    tcExportFormatted exporter;
    exporter.m_bOncePerEntry = true;
    tcTextGenerator generator;
    exporter.Init(sPath.c_str(), &options, &generator);
    if (!exporter.IsOpen())
    {
        // The exporter says nothing itself; an export that writes nothing
        // must not look like one that worked.
        tReportExportFileNotWritten(sPath);
        return false;
    }
    tcDictionary* pRoot = pDoc->GetDictionary();
    // Only direct children of the dictionary count; the kind check is what justifies the cast to
    // tcLanguage.
    for (tcNode* pNode : pRoot->GetChildren())
        if (pNode && pNode->IsKindOfClass(NODE_SECTION))
            exporter.Export(static_cast<tcLanguage*>(pNode));
    // Done reports a file that could not be put in place.
    exporter.Done();
    // Asked after Done, so that a failure while finishing the file counts too.
    return !exporter.HasWriteError();
}

std::vector<tsTextExportTarget> tTextExportTargets(tcDocument* pDoc, const std::wstring& sChosen, bool bAllStyleSets)
{
    std::vector<tsTextExportTarget> aTargets;
    if (!pDoc)
        return aTargets;
    if (!bAllStyleSets)
    {
        const int n = pDoc->GetCurrentStyleSet();
        tsTextExportTarget target;
        target.sPath = sChosen;
        // A null set is a usable target: tExportTextFile then leaves the document's current style
        // set alone.
        target.pStyles = n >= 0 && n < pDoc->GetNumStyleSets() ? pDoc->GetStyleSet(n) : nullptr;
        aTargets.push_back(target);
        return aTargets;
    }
    const wxFileName chosen(sChosen);
    const std::wstring sFolder = chosen.GetPath().ToStdWstring();
    const std::wstring sName = chosen.GetName().ToStdWstring();
    for (int i = 0; i < pDoc->GetNumStyleSets(); ++i)
    {
        tcStyles* pSet = pDoc->GetStyleSet(i);
        // For dict.txt and a second set named Print the name is dict_2_Print.txt. The number keeps
        // the files apart when two sets share a name; a set without a name gives dict_2_.txt.
        const std::wstring sFile = tMakeValidFilenameW(sName + L"_" + std::to_wstring(i + 1) + L"_" +
                                                       tStrOrEmpty(pSet ? pSet->GetName() : nullptr) + L".txt");
        tsTextExportTarget target;
        target.sPath = sFolder.empty() ? sFile : tPathCombineW(sFolder, sFile);
        target.pStyles = pSet;
        aTargets.push_back(target);
    }
    return aTargets;
}

bool Export_Text(tcDocument* pDoc, const SExportOptions& options, void* pData)
{
    tcDebugInfo debugInfo("Export_Text");
    tcLog::LogStr(std::string("Export_Text"), true);
    if (!pDoc || !pDoc->GetDictionary())
        tAssert("vkExport", 1122, "pDoc->GetDictionary()");
    const std::wstring sSuggested = tMakeValidFilenameW(tExportBaseName(pDoc) + L".txt");
    const std::wstring sWildcard = tStrOrEmpty(g_LocEngine.FindTranslation("FILETYPE_TEXT")) + L" (*.txt)|*.txt";
    const std::wstring sTitle = tStrOrEmpty(g_LocEngine.FindTranslation("DLG_FILE_SELECTOUTPUTFILE"));
    const std::wstring sChosen = tAskExportFile(pDoc, sWildcard, sSuggested, sTitle);
    if (sChosen.empty())
        return false;
    // A null pData means one file with the current style set.
    const bool bAllStyleSets = pData && *static_cast<const bool*>(pData);
    const std::vector<tsTextExportTarget> aTargets = tTextExportTargets(pDoc, sChosen, bAllStyleSets);
    bool bAllWritten = true;
    const int n = static_cast<int>(aTargets.size());
    for (int k = 0; k < n; ++k)
    {
        const tsTextExportTarget& target = aTargets[size_t(k)];
        tcExportBusyNotice busy(tExportingText() + L"\n" + tStrFormat(L" [%d/%d]", k + 1, n) + target.sPath);
        // A failed file does not stop the loop: the remaining targets are still tried, and one
        // failure is enough to make the result false.
        if (!tExportTextFile(pDoc, target.sPath, target.pStyles, options))
            bAllWritten = false;
    }
    return bAllWritten;
}
