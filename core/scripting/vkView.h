// The data-entry view through which entry actions and editors ask the user
// for named parameters; the program's dialog-backed view derives from it.
#pragma once

#include <map>
#include <string>
#include <vector>

class tcDocument;
class tcProperties;

// tcView is an abstract data-entry view: a list of values, each found by
// name and shown with a label. Callers fill the values, names and labels,
// hand the view on, and read the values after DoGetData accepted them.
class tcView
{
public:
    virtual ~tcView();

    // Asks the user for the values; true when they were accepted (the values
    // then hold the accepted texts), false when the user cancelled.
    virtual bool DoGetData(tcDocument* pDoc, tcProperties* pProperties) = 0;

    // Appends a value with its name and label; its index.
    int AddValue(const std::wstring& sName, const std::wstring& sLabel, const std::wstring& sInitial);
    // The index of the value of that name, or -1.
    int FindValue(const std::wstring& sName) const;
    // The value of that name; empty when no value has that name.
    std::wstring GetValue(const std::wstring& sName) const;

    // The initial texts, replaced by the accepted texts.
    std::vector<std::wstring> m_asValues;
    // Value name to value index.
    std::map<std::wstring, int> m_mapNames;
    // Value index to label.
    std::map<int, std::wstring> m_mapLabels;
};
