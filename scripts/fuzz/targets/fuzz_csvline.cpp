// The CSV line import into an open document. The first line assigns the
// columns (field names between "|"), its first byte the options; every
// further line is one line of the file. References resolve at the end, as
// after the last line of a file.
#include "vkFuzzBaseDoc.h"

#include "foundation/vkUtils.h"
#include "importers/ImportCSV.h"
#include "model/vkLanguage.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** pArgv)
{
    qfuzz::Init((*pArgv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    const uint8_t b = pData[0];
    const std::wstring sText = tFromUTF8(std::string(reinterpret_cast<const char*>(pData + 1), nSize - 1));
    std::vector<std::wstring> aLines;
    size_t nFrom = 0;
    while (nFrom <= sText.size())
    {
        size_t n = sText.find(L'\n', nFrom);
        if (n == std::wstring::npos)
            n = sText.size();
        aLines.push_back(sText.substr(nFrom, n - nFrom));
        nFrom = n + 1;
    }
    qfuzz::tsDoc d;
    qfuzz::LoadBaseDoc(d.doc);
    tsCSVImportSettings settings;
    settings.bSplitColumns = !(b & 1);
    settings.bSkipEmptyValues = b & 2;
    settings.bLeaveMarkup = b & 4;
    settings.bAlwaysCreateEntries = b & 8;
    settings.bAlwaysCreateChildren = b & 16;
    settings.bIgnoreFirstRow = b & 32;
    settings.bRescueDiscardedValues = !(b & 64);
    settings.bRescueIntoAttributes = !(b & 128);
    const std::wstring& sColumns = aLines[0];
    size_t nAt = 0;
    while (nAt <= sColumns.size() && settings.aColumns.size() < 64)
    {
        size_t n = sColumns.find(L'|', nAt);
        if (n == std::wstring::npos)
            n = sColumns.size();
        settings.aColumns.push_back(tsCSVColumn{sColumns.substr(nAt, n - nAt), 0});
        nAt = n + 1;
    }
    tcLanguage* pSection = d.doc.GetDictionary()->GetLanguage(0);
    tsCSVImportState state;
    tCSVPendingRefs pending;
    tsCSVFormat format;
    int nEntries = 0;
    const int nHeadword = csvFindHeadwordColumn(d.doc.GetDTD(), settings);
    for (size_t i = 1; i < aLines.size(); ++i)
        csvImportLine(state, static_cast<int>(i), aLines[i].c_str(), pSection, settings, format.sSeparator,
                      format.sQualifier, nHeadword, nEntries, pending);
    csvResolveReferences(&d.doc, pSection, pending);
    return 0;
}
