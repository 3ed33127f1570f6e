#include "foundation/vkProperties.h"

#include "foundation/vkHelpers.h"

#include <cwchar>

namespace
{
// sWord is lower-case ASCII.
bool tEqualsNoCaseASCII(const std::wstring& s, const wchar_t* sWord)
{
    size_t n = std::wcslen(sWord);
    if (s.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        wchar_t c = s[i];
        if (c >= L'A' && c <= L'Z')
            c = c - L'A' + L'a';
        if (c != sWord[i])
            return false;
    }
    return true;
}

int tCmpKey(const tcProperty& p, const std::wstring& sPath, const std::wstring& sName)
{
    int n = p.m_Var.m_sPath.compare(sPath);
    if (n != 0)
        return n;
    return p.m_Var.m_sName.compare(sName);
}
}

std::wstring tGetTypeName(teVarType eType)
{
    switch (eType)
    {
    case tTYPE_BOOL: return L"Boolean";
    case tTYPE_INTEGER: return L"Integer";
    case tTYPE_STRING: return L"String";
    case tTYPE_DOUBLE: return L"Double";
    }
    return L"?";
}

std::wstring tGetMetatypeName(teMetatype eMetatype)
{
    switch (eMetatype)
    {
    case tMETATYPE_UNSPECIFIED: return L"";
    case tMETATYPE_FILENAME: return L"File Name";
    case tMETATYPE_FOLDER: return L"Folder";
    case tMETATYPE_LUASCRIPT: return L"Lua Script";
    case tMETATYPE_FONT: return L"Font";
    case tMETATYPE_FONTSIZE: return L"Font Size";
    case tMETATYPE_COLOR: return L"Color";
    case tMETATYPE_PASSWORD: return L"Password";
    }
    return L"?";
}

void tcProperties::Clear()
{
    m_aProperties.clear();
}

unsigned tcProperties::GetNumProperties() const
{
    return static_cast<unsigned>(m_aProperties.size());
}

void tcProperties::OnPropertyValueChanged(unsigned) {}

void tcProperties::OnPropertyAdded(unsigned) {}

int tcProperties::FindPropertyIndex(const std::wstring& sPath, const std::wstring& sName) const
{
    int lo = 0, hi = static_cast<int>(m_aProperties.size()) - 1;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        int n = tCmpKey(m_aProperties[mid], sPath, sName);
        if (n == 0)
            return mid;
        if (n < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

int tcProperties::FindInsertPosition(const std::wstring& sPath, const std::wstring& sName) const
{
    int lo = 0, hi = static_cast<int>(m_aProperties.size()) - 1;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        if (tCmpKey(m_aProperties[mid], sPath, sName) <= 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return lo;
}

bool tcProperties::PathExists(const std::wstring& sPath) const
{
    int lo = 0, hi = static_cast<int>(m_aProperties.size()) - 1;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        int n = m_aProperties[mid].m_Var.m_sPath.compare(sPath);
        if (n == 0)
            return true;
        if (n < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return false;
}

bool tcProperties::PropertyExists(const std::wstring& sPath, const std::wstring& sName) const
{
    return FindPropertyIndex(sPath, sName) >= 0;
}

unsigned tcProperties::InsertProperty(const tcProperty& property)
{
    int n = FindInsertPosition(property.m_Var.m_sPath, property.m_Var.m_sName);
    m_aProperties.insert(m_aProperties.begin() + n, property);
    OnPropertyAdded(static_cast<unsigned>(n));
    return static_cast<unsigned>(n);
}

bool tcProperties::AddProperty(teVarType eType, const std::wstring& sPath, const std::wstring& sName,
                               const wxString& sDefault, const wxString& sDescription, teMetatype eMetatype)
{
    int n = FindPropertyIndex(sPath, sName);
    if (n >= 0)
    {
        tcVar& var = m_aProperties[n].m_Var;
        var.m_sDescription = sDescription.ToStdWstring();
        var.m_eMetatype = eMetatype;
        var.m_sDefault = sDefault.ToStdWstring();
        return false;
    }
    tcVar var(eType, eMetatype, sPath, sName, sDescription.ToStdWstring(), sDefault.ToStdWstring());
    InsertProperty(tcProperty(var, var.m_sDefault));
    return true;
}

bool tcProperties::SetProperty(teVarType eType, const std::wstring& sPath, const std::wstring& sName,
                               const wxString& sValue)
{
    int n = FindPropertyIndex(sPath, sName);
    if (n >= 0)
    {
        m_aProperties[n].m_sValue = sValue.ToStdWstring();
        return false;
    }
    tcVar var(eType, tMETATYPE_UNSPECIFIED, sPath, sName, L"", L"");
    InsertProperty(tcProperty(var, sValue.ToStdWstring()));
    return true;
}

void tcProperties::SetPropertyValue(unsigned nIndex, const std::wstring& sValue)
{
    if (nIndex >= m_aProperties.size() || m_aProperties[nIndex].m_sValue == sValue)
        return;
    m_aProperties[nIndex].m_sValue = sValue;
    OnPropertyValueChanged(nIndex);
}

void tcProperties::SetBool(const std::wstring& sPath, const std::wstring& sName, bool bValue)
{
    int n = FindPropertyIndex(sPath, sName);
    if (n >= 0)
        SetPropertyValue(static_cast<unsigned>(n), bValue ? L"true" : L"false");
}

void tcProperties::SetInt(const std::wstring& sPath, const std::wstring& sName, unsigned nValue)
{
    int n = FindPropertyIndex(sPath, sName);
    if (n < 0)
        return;
    // Written as a signed 32-bit number, as stored files expect.
    wchar_t s[32];
    std::swprintf(s, 32, L"%d", static_cast<int>(nValue));
    SetPropertyValue(static_cast<unsigned>(n), s);
}

void tcProperties::SetDouble(const std::wstring& sPath, const std::wstring& sName, double fValue)
{
    int n = FindPropertyIndex(sPath, sName);
    if (n < 0)
        return;
    wchar_t s[512];
    std::swprintf(s, 512, L"%lf", fValue);
    SetPropertyValue(static_cast<unsigned>(n), s);
}

void tcProperties::SetString(const std::wstring& sPath, const std::wstring& sName, const wxString& sValue)
{
    int n = FindPropertyIndex(sPath, sName);
    if (n >= 0)
        SetPropertyValue(static_cast<unsigned>(n), sValue.ToStdWstring());
}

void tcProperties::SetStringW(const std::wstring& sPath, const std::wstring& sName, const std::wstring& sValue)
{
    int n = FindPropertyIndex(sPath, sName);
    if (n >= 0)
        SetPropertyValue(static_cast<unsigned>(n), sValue);
}

bool tPropertyTextIsTrue(const std::wstring& s, bool bDefault)
{
    if (s.empty())
        return bDefault;
    return s == L"1" || tEqualsNoCaseASCII(s, L"true") || tEqualsNoCaseASCII(s, L"on");
}

bool tcProperties::GetBool(const std::wstring& sPath, const std::wstring& sName, bool bDefault) const
{
    return tPropertyTextIsTrue(GetValue(sPath, sName, wxString()).ToStdWstring(), bDefault);
}

unsigned tcProperties::GetInt(const std::wstring& sPath, const std::wstring& sName, unsigned nDefault) const
{
    int n = FindPropertyIndex(sPath, sName);
    if (n < 0)
        return nDefault;
    return static_cast<unsigned>(tStringToLong(m_aProperties[n].m_sValue.c_str()));
}

double tcProperties::GetDouble(const std::wstring& sPath, const std::wstring& sName, double fDefault) const
{
    int n = FindPropertyIndex(sPath, sName);
    if (n < 0)
        return fDefault;
    return tStringToDouble(m_aProperties[n].m_sValue.c_str());
}

wxString tcProperties::GetString(const std::wstring& sPath, const std::wstring& sName, const wxString& sDefault) const
{
    int n = FindPropertyIndex(sPath, sName);
    if (n < 0)
        return sDefault;
    return wxString(m_aProperties[n].m_sValue);
}

std::wstring tcProperties::GetStringS(const wchar_t* sPath, const wchar_t* sName, const wchar_t* sDefault) const
{
    return GetString(sPath ? sPath : L"", sName ? sName : L"", wxString(sDefault ? sDefault : L"")).ToStdWstring();
}

wxString tcProperties::GetValue(const std::wstring& sPath, const std::wstring& sName, const wxString& sDefault) const
{
    return GetString(sPath, sName, sDefault);
}

int tcProperties::CmpStringS(const std::wstring& sPath, const std::wstring& sName, const std::wstring& sText) const
{
    int n = FindPropertyIndex(sPath, sName);
    if (n < 0)
        return -2;
    int c = sText.compare(m_aProperties[n].m_sValue);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

tcProperty tcProperties::GetProperty(unsigned nIndex) const
{
    if (nIndex >= m_aProperties.size())
        return tcProperty();
    return m_aProperties[nIndex];
}

tcVar tcProperties::GetPropertyVar(unsigned nIndex) const
{
    if (nIndex >= m_aProperties.size())
        return tcVar();
    return m_aProperties[nIndex].m_Var;
}

std::wstring tcProperties::GetPropertyValue(unsigned nIndex) const
{
    if (nIndex >= m_aProperties.size())
        return std::wstring();
    return m_aProperties[nIndex].m_sValue;
}
