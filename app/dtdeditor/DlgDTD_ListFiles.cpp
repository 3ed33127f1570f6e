/*
 * Turns list items and labels into the lines of their files and back, and fills one text into a
 * translated format. The functions keep no state and open no file; their callers read and write
 * the lines. tItemFileFields undoes field by field what tItemFileLine does, so a change to the
 * line form has to be made in both.
 */
#include "dtdeditor/DlgDTD_ListFiles.h"

#include "foundation/vkCSV.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttrList.h"

#include <wx/arrstr.h>
#include <wx/string.h>

namespace
{
// Whether the format has exactly one conversion and that is "%s".
bool tIsOneTextFormat(const std::wstring& s)
{
    int nText = 0;
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] != L'%')
            continue;
        if (i + 1 >= s.size())
            return false;
        if (s[i + 1] == L'%')
        {
            ++i;
            continue;
        }
        if (s[i + 1] != L's')
            return false;
        ++nText;
        ++i;
    }
    return nText == 1;
}

// Relies on a format with no conversions but "%s" and "%%". The inserted text is not scanned
// again, so its own per cent signs stay: "%s: 100%%" with "5%" gives "5%: 100%".
std::wstring tFillOneText(const std::wstring& sFormat, const std::wstring& sText)
{
    std::wstring s;
    for (size_t i = 0; i < sFormat.size(); ++i)
    {
        if (sFormat[i] == L'%' && i + 1 < sFormat.size())
        {
            s += sFormat[i + 1] == L's' ? sText : std::wstring(1, L'%');
            ++i;
        }
        else
            s += sFormat[i];
    }
    return s;
}
} // namespace

std::wstring tListsFormatOneText(const char* sKey, const wchar_t* sEnglish, const std::wstring& sText)
{
    const wchar_t* sFound = g_LocEngine.FindTranslation(sKey);
    std::wstring sFormat = sFound ? sFound : L"";
    if (!tIsOneTextFormat(sFormat))
        sFormat = sEnglish;
    return tFillOneText(sFormat, sText);
}

std::wstring tItemFileLine(const tcAttrList* pList, unsigned int uItem)
{
    const wchar_t* sText = pList->GetItemText(uItem);
    std::wstring s = tEscapeCSVString(wxString(sText ? sText : L"")).ToStdWstring();
    for (unsigned int j = 0; j < pList->GetNumLabelSets(); ++j)
    {
        // A missing set or label still gets its comma, so a line has one field more than the list
        // has label sets and later labels keep their column.
        const tcLabelSet* pSet = pList->GetLabelSet(j);
        const wchar_t* sLabel = pSet ? pSet->GetLabelByIndex(uItem) : nullptr;
        s += L',';
        s += tEscapeCSVString(wxString(sLabel ? sLabel : L"")).ToStdWstring();
    }
    return s;
}

std::vector<std::wstring> tItemFileFields(const std::wstring& sLine)
{
    wxArrayString aFields;
    tStrTok(sLine.c_str(), aFields, L",", L"\"");
    std::vector<std::wstring> as;
    as.reserve(aFields.GetCount());
    for (size_t i = 0; i < aFields.GetCount(); ++i)
        as.push_back(tUnEscapeCSVString(aFields[i]).ToStdWstring());
    return as;
}

std::wstring tLabelFileCSVValue(const std::wstring& sLine)
{
    std::wstring s = sLine;
    // The length test keeps a line of just one double quote from counting as both the opening and
    // the closing one.
    if (s.size() >= 2 && s.front() == L'"' && s.back() == L'"')
        s = s.substr(1, s.size() - 2);
    return tUnEscapeCSVString(wxString(s)).ToStdWstring();
}

std::wstring tLabelFileLine(const std::wstring& sLabel, bool bCSV)
{
    return bCSV ? tEscapeCSVString(wxString(sLabel)).ToStdWstring() : sLabel;
}

bool tIsCSVFileName(const std::wstring& sPath)
{
    return tFilenameGetExt(sPath) == L"csv";
}

std::wstring tListsFileWildcard(bool bCSVFirst)
{
    const std::wstring sText = tLocText("FILETYPE_TEXT") + L" (*.txt)|*.txt";
    const std::wstring sCSV = tLocText("FILETYPE_CSV") + L" (*.csv)|*.csv";
    const std::wstring sAll = tLocText("FILETYPE_ALL") + L" (*.*)|*.*";
    return bCSVFirst ? sCSV + L"|" + sText + L"|" + sAll : sText + L"|" + sCSV + L"|" + sAll;
}
