/*
 * Gathers the entries of a section that pass the options, turns them into lines of text and writes
 * these to a list file; the XML export is here too. The two list procedures run through
 * Export_LemmaList, which asks for a file per section and hands each section to
 * vkExportLemmaSigns. There tLemmaListLines collects the lines, either headwords in section order
 * or sorted attribute values, and tWriteLines puts them out. A failed file is remembered in the
 * result while the remaining sections are still written.
 */
#include "export/vkExportLists.h"

#include "export/vkExportBusy.h"
#include "export/vkExportFileNames.h"
#include "foundation/vkReplacingFile.h"
#include "export/vkSortedEntry.h"
#include "model/vkFilter.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFile.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "io/vkExportXML.h"
#include "io/vkIO.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSpecialType.h"
#include "model/vkValueHelpers.h"

#include <wx/defs.h>
#include <wx/string.h>

#include <algorithm>
#include <climits>

namespace
{
// The entries of the section that the list takes, loaded one at a time
// just before each is judged.
std::vector<tcEntry*> tListedEntries(tcLanguage* pSection, const SExportOptions& options)
{
    std::vector<tcEntry*> aEntries;
    aEntries.reserve(pSection->GetNumChildren());
    tcIO* pIO = tApp() ? tApp()->GetCurrentIO() : nullptr;
    tcDocument* pDoc = tGetNodeDoc(pSection);
    // The filter is looked up by the section's position among its siblings of the same type. It
    // stays null when bUseFilter is off, and the filter test below then drops nothing.
    tcFilter* pFilter = pDoc && options.bUseFilter ? pDoc->GetCurrentFilter(pSection->FindOurIndexOfSameType())
                                                   : nullptr;
    for (tcNode* pNode : pSection->GetChildren())
    {
        if (!pNode || !pNode->IsKindOfClass(NODE_ENTRY))
            continue;
        auto* pEntry = static_cast<tcEntry*>(pNode);
        if (pIO)
        {
            bool bFlag = false;
            // With a current tcIO an entry is kept only when the load succeeds and leaves the flag
            // false. Without one, the entries are judged as they stand in memory.
            if (!pIO->LoadEntry(pEntry, bFlag, false) || bFlag)
                continue;
        }
        if (!options.bIncludeIncomplete && pEntry->IsIncomplete())
            continue;
        if (pFilter && !pFilter->Pass(pEntry, nullptr))
            continue;
        aEntries.push_back(pEntry);
    }
    return aEntries;
}

// Writes the lines to a new file that replaces sPath only when complete;
// the bytes go out in large blocks, not one write per line.
bool tWriteLines(const std::wstring& sPath, const std::vector<std::wstring>& asLines)
{
    tcReplacingFileOutputStream file(sPath);
    const size_t nBlock = 1 << 16;
    std::string sBuffer, sLine;
    sBuffer.reserve(nBlock + 1024);
    for (size_t i = 0; i < asLines.size() && file.IsOk(); ++i)
    {
        tToUTF8(asLines[i].c_str(), sLine);
        sBuffer += sLine;
        sBuffer += '\n';
        // The buffer goes out once it holds 65536 bytes or the last line is in it, so nothing is
        // left over after the loop. An empty list skips the loop and goes straight to Commit.
        if (sBuffer.size() >= nBlock || i + 1 == asLines.size())
        {
            file.Write(sBuffer.data(), sBuffer.size());
            sBuffer.clear();
        }
    }
    if (file.IsOk() && file.Commit())
        return true;
    // Reached after a failed opening, write or commit alike; the warning names the target path,
    // not the temporary file.
    file.Discard();
    tReportExportFileNotWritten(sPath);
    return false;
}
}

std::vector<tsSortedValueRow> tSortedValueRows(tcLanguage* pSection, const std::vector<tcEntry*>& aEntries,
                                               tcAttribute* pAttr)
{
    // Keeps the sort keys beside the row, so that they are worked out once per row and not again
    // in each comparison.
    struct tsKeyed
    {
        tsSortedValueRow row;
        int nKey = 0;
        long long nHom = 0;
    };
    std::vector<tsKeyed> aRows;
    aRows.reserve(aEntries.size());
    // Without an attribute or an owning element no nodes are searched, and each entry then gives a
    // single row without a value.
    tcElement* pOwner = pAttr ? pAttr->GetOwnerElement() : nullptr;
    const bool bNumbers = tComparesAsNumber(pAttr);
    std::vector<tcNode*> aNodes;
    for (tcEntry* pEntry : aEntries)
    {
        aNodes.clear();
        if (pOwner)
            pEntry->FindDescendantsOfElementType(pOwner->GetID(), aNodes);
        const int nHom = pEntry->GetHomNum();
        // Numbered homonyms before unnumbered entries of the same key, as
        // sorted insertion places them.
        const long long nHomKey = pEntry->HasHomNumAttribute() && nHom != 0 ? nHom : LLONG_MAX;
        // An entry with three matching nodes gives three rows; one with none still gives one row,
        // which keeps the "-" set below and bHasValue false.
        const size_t nRecords = aNodes.empty() ? 1 : aNodes.size();
        for (size_t k = 0; k < nRecords; ++k)
        {
            tsKeyed keyed;
            keyed.row.pRecord = std::make_unique<tcSortedEntry>(pEntry);
            keyed.row.sValue = L"-";
            if (!aNodes.empty())
            {
                tcElement* pElement = aNodes[k]->GetElement();
                // The attribute is looked up again by ID on the node's own element. If that
                // element lacks it, the row keeps its record and node but has no value.
                tcAttribute* pOwn = pElement ? pElement->FindAttributeByID(pAttr->GetID()) : nullptr;
                keyed.row.pRecord->SetValAttr(aNodes[k], pOwn);
                if (pOwn)
                {
                    keyed.row.sValue = aNodes[k]->GetAttributeDisplayAsString(pOwn, nullptr);
                    keyed.row.bHasValue = true;
                }
            }
            if (bNumbers)
                keyed.nKey = tStringToInt(keyed.row.sValue.c_str());
            // For equal texts with homonym numbers 2, 0 and 1 the order becomes 1, 2, 0, because 0
            // was turned into the largest key above.
            keyed.nHom = nHomKey;
            aRows.push_back(std::move(keyed));
        }
    }
    // A section without a sort method appends; otherwise the stable sort of
    // the keys gives the order of inserting the records one by one (a key
    // equal to earlier ones goes after them).
    if (pSection && pSection->HasComparer())
        std::stable_sort(aRows.begin(), aRows.end(), [&](const tsKeyed& a, const tsKeyed& b) {
            // Numeric rows compare by number alone. Equal numbers stay in the order of the
            // entries, whatever their homonym numbers, because the sort is stable.
            if (bNumbers)
                return a.nKey < b.nKey;
            const int r = tCmpTexts(pSection, a.row.sValue.c_str(), b.row.sValue.c_str(), a.row.pRecord->pEntry,
                                    b.row.pRecord->pEntry);
            return r < 0 || (r == 0 && a.nHom < b.nHom);
        });
    std::vector<tsSortedValueRow> aResult;
    aResult.reserve(aRows.size());
    for (tsKeyed& keyed : aRows)
        aResult.push_back(std::move(keyed.row));
    return aResult;
}

namespace
{
// The attribute a list is built from: the one asked for; in a termbase,
// whose entries have no headword, the term the program's entry list is
// indexed by until the user picks another (the first term field).
tcAttribute* tListAttribute(tcLanguage* pSection, const SExportOptions& options)
{
    if (options.pAttrSortBy)
        return options.pAttrSortBy;
    tcDocument* pDoc = tGetNodeDoc(pSection);
    // Null tells tLemmaListLines to list headwords, so ordinary documents without a requested
    // attribute take that way.
    if (!tIsTermDocument(pDoc))
        return nullptr;
    std::vector<tcAttribute*> apTerms;
    tFindSpecialAttributes(pDoc, SPECIAL_TERM_TERM, apTerms);
    return apTerms.empty() ? nullptr : apTerms.front();
}
}

std::vector<std::wstring> tLemmaListLines(tcLanguage* pSection, const SExportOptions& options)
{
    std::vector<std::wstring> asLines;
    if (!pSection || !pSection->IsKindOfClass(NODE_SECTION))
        return asLines;
    const std::vector<tcEntry*> aEntries = tListedEntries(pSection, options);
    tcAttribute* pListBy = tListAttribute(pSection, options);
    if (!pListBy)
    {
        vkLog(L" -> Building list");
        tcDTD* pDTD = pSection->GetElement() ? pSection->GetElement()->GetDTD() : nullptr;
        asLines.reserve(aEntries.size());
        for (tcEntry* pEntry : aEntries)
            asLines.push_back(tExpandEntities(pDTD, pEntry->GetLemmaSign()));
        vkLog(L" -> Outputting list (%d lemma signs)", static_cast<int>(asLines.size()));
        return asLines;
    }
    std::vector<tsSortedValueRow> aRows = tSortedValueRows(pSection, aEntries, pListBy);
    asLines.reserve(aRows.size());
    // Rows without a value are left out, so their "-" placeholder never reaches the list. The
    // texts are moved because the rows are not used again.
    for (tsSortedValueRow& row : aRows)
        if (row.bHasValue)
            asLines.push_back(std::move(row.sValue));
    return asLines;
}

bool vkExportLemmaSigns(tcLanguage* pSection, const wchar_t* sPath, const SExportOptions& options)
{
    // tLemmaListLines answers an unsuitable node with no lines, which tWriteLines would take for
    // an empty list. Stopping here keeps an existing file at sPath from being replaced by an empty
    // one.
    if (!pSection || !pSection->IsKindOfClass(NODE_SECTION))
        return false;
    const std::wstring sTarget = tStrOrEmpty(sPath);
    const std::vector<std::wstring> asLines = tLemmaListLines(pSection, options);
    const bool bWritten = tWriteLines(sTarget, asLines);
    if (!options.pAttrSortBy)
        vkLog(L" -> Cleaning up list");
    return bWritten;
}

int Export_LemmaList(tcDocument* pDoc, SExportOptions* pOptions, void* pData, int nPerSectionSortAttr)
{
    tcDebugInfo debugInfo("Export_LemmaList");
    // A working copy, because pAttrSortBy may be set anew for each section below; the caller's
    // record must not change.
    SExportOptions options = pOptions ? *pOptions : SExportOptions();
    if (!pDoc || !pDoc->GetDictionary())
        tAssert("vkExport", __LINE__, "pDoc->GetDictionary()");
    tcDictionary* pRoot = pDoc->GetDictionary();
    std::vector<tcLanguage*> apSections;
    for (tcNode* pNode : pRoot->GetChildren())
        if (pNode && pNode->IsKindOfClass(NODE_SECTION))
            apSections.push_back(static_cast<tcLanguage*>(pNode));
    // Counts all children, before filter and completeness are looked at. A section whose entries
    // are all filtered out therefore still gets its file dialog.
    size_t nEntries = 0;
    for (tcLanguage* pSection : apSections)
        nEntries += pSection->GetNumChildren();
    if (nEntries == 0)
    {
        if (!tPromptNoUserInteraction())
        {
            const std::wstring s = tStrOrEmpty(g_LocEngine.FindTranslation("MESSAGE_NOTHING_TO_DO"));
            tPromptMessageBox(s, s, wxOK | wxICON_INFORMATION, wxOK);
        }
        return 1;
    }
    const auto* paSortAttrs = static_cast<const std::vector<tcAttribute*>*>(pData);
    const std::wstring sRootName = tExportBaseName(pDoc);
    const std::wstring sWildcard = tStrOrEmpty(g_LocEngine.FindTranslation("FILETYPE_TEXT")) + L" (*.txt)|*.txt";
    const int nSections = static_cast<int>(apSections.size());
    int nResult = 1;
    for (int j = 0; j < nSections; ++j)
    {
        tcLanguage* pSection = apSections[size_t(j)];
        if (pSection->GetNumChildren() == 0)
            continue;
        // Sort attributes are matched by position among all sections, empty ones included, so the
        // vector needs a slot for those too. A missing slot gives null, and tListAttribute then
        // decides.
        if (nPerSectionSortAttr)
            options.pAttrSortBy =
                paSortAttrs && size_t(j) < paSortAttrs->size() ? (*paSortAttrs)[size_t(j)] : nullptr;
        const std::wstring sSectionName = tStrOrEmpty(pSection->GetAttributeSByID(1));
        // The number counts empty sections as well: with 0, 5 and 7 entries in three sections, the
        // first dialog gets 2 and 3.
        const std::wstring sTitle = tFillTranslation("EXPORT_CHOOSE_FILE", sSectionName, j + 1, nSections);
        wxString sProposed = sRootName + L" - " + sSectionName + L".txt";
        tMakeValidFilename(sProposed);
        const std::wstring sChosen = tAskExportFile(pDoc, sWildcard, sProposed.ToStdWstring(), sTitle);
        // A cancel ends the run; a file that failed before still counts.
        if (sChosen.empty())
            return nResult < 0 ? -1 : 0;
        // The notice starts after the dialog is answered and ends with this pass of the loop, so
        // it does not stay up over the next dialog.
        tcExportBusyNotice busy(tExportingText());
        if (!vkExportLemmaSigns(pSection, sChosen.c_str(), options))
            nResult = -1;
    }
    return nResult;
}

int Export_LemmaSigns(tcDocument* pDoc, const SExportOptions& options, void* pData)
{
    tcDebugInfo debugInfo("Export_LemmaSigns");
    tcLog::LogStr(std::string("Export_LemmaSigns"), true);
    SExportOptions copy(options);
    // With 0 the one pAttrSortBy of the options serves all sections, and pData is not used for
    // sorting.
    return Export_LemmaList(pDoc, &copy, pData, 0);
}

int Export_Index(tcDocument* pDoc, const SExportOptions& options, void* pData)
{
    tcDebugInfo debugInfo("Export_Index");
    tcLog::LogStr(std::string("Export_Index"), true);
    SExportOptions copy(options);
    // With 1 pData is read as a vector of sort attributes, so it must point to one or be null;
    // pAttrSortBy of the options is replaced for each section.
    return Export_LemmaList(pDoc, &copy, pData, 1);
}

int Export_XML(tcDocument* pDoc, const SExportOptions& options, void* pData)
{
    tcDebugInfo debugInfo("Export_XML");
    tcLog::LogStr(std::string("Export_XML"), true);
    if (!pDoc || !pDoc->GetDictionary())
        tAssert("vkExport", __LINE__, "pDoc->GetDictionary()");
    tcDictionary* pRoot = pDoc->GetDictionary();
    const std::wstring sProposed = tMakeValidFilenameW(tExportBaseName(pDoc) + L".xml");
    const std::wstring sWildcard = tStrOrEmpty(g_LocEngine.FindTranslation("FILETYPE_XML")) + L" (*.xml)|*.xml";
    const std::wstring sTitle = tStrOrEmpty(g_LocEngine.FindTranslation("DLG_FILE_SELECTOUTPUTFILE"));
    const std::wstring sChosen = tAskExportFile(pDoc, sWildcard, sProposed, sTitle);
    if (sChosen.empty())
        return 0;
    int nWritten;
    {
        // The inner block ends the notice before a failure is reported, so that the warning does
        // not appear while the notice is still up.
        tcExportBusyNotice busy(tExportingText());
        nWritten = OutputXML(pDoc, *pRoot, sChosen.c_str(), options, static_cast<tsXMLExportOptions*>(pData));
    }
    if (nWritten < 0)
    {
        tReportExportFileNotWritten(sChosen);
        return -1;
    }
    return 1;
}

int Test_ExportXML(tcDocument* pDoc, const wchar_t* sPath)
{
    tcDebugInfo debugInfo("Test_ExportXML");
    tcLog::LogStr(std::string("Test_ExportXML"), true);
    if (!pDoc || !sPath || !pDoc->GetDictionary())
        return -1;
    SExportOptions options;
    tsXMLExportOptions xmlOptions;
    // Any negative answer of the writer becomes -1 and any other 0, unlike Export_XML, where 1
    // means done and 0 cancelled.
    return OutputXML(pDoc, *pDoc->GetDictionary(), sPath, options, &xmlOptions) < 0 ? -1 : 0;
}
