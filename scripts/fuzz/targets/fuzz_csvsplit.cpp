// The CSV line splitter. The first byte picks separator, qualifier and
// mode; the rest is the line (UTF-8).
#include "vkFuzzSupport.h"

#include "foundation/vkUtils.h"
#include "importers/ImportCSV.h"

// Splits the same line through csvSplitCells and csvSplitLine and aborts when either returns
// nothing, which the fuzzer reports as a crash; what the cells hold is not checked.
extern "C" int LLVMFuzzerInitialize(int*, char*** pArgv)
{
    qfuzz::Init((*pArgv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    static const wchar_t* const aSeparators[] = {L",", L";", L"\\t", L"\t", L"||", L"\\\\", L"", L"\\"};
    static const wchar_t* const aQualifiers[] = {L"\"", L"'", L"", L"\"\""};
    const uint8_t b = pData[0];
    // The masks keep both indexes inside their tables: byte 0x0A picks separator 2, a backslash
    // and a t rather than a tab, and qualifier 1.
    const std::wstring sSep = aSeparators[b & 7];
    const std::wstring sQual = aQualifiers[(b >> 3) & 3];
    const std::wstring sLine = tFromUTF8(std::string(reinterpret_cast<const char*>(pData + 1), nSize - 1));
    const std::vector<std::wstring> aCells = csvSplitCells(sLine, sSep, sQual);
    if (aCells.empty())
        std::abort();
    tsCSVImportSettings settings;
    settings.bSplitColumns = (b & 0x20) != 0;
    // Both columns get the same name, so a duplicate assignment is run too.
    if (b & 0x40)
        settings.aColumns.assign(2, tsCSVColumn{L"Entry::LemmaSign", 0});
    if (csvSplitLine(sLine, settings, sSep, sQual).empty())
        std::abort();
    (void)csvEffectiveSeparator(sSep);
    return 0;
}
