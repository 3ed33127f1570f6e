// The language name list of the interchange writers: language names to
// registry subtags and back, read from the data folder's registry file.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

// tcLanguageList holds the names and subtags of the language records of
// "language-subtag-registry.txt" in the data folder, read when it is made.
class tcLanguageList
{
public:
    tcLanguageList();
    virtual ~tcLanguageList();

    // The subtag of the name (exact, case-sensitive); the name itself when it
    // is not listed.
    std::wstring GetLanguageCode(const std::wstring& sName) const;
    // The first name, in file order, of the code's primary subtag (exact);
    // empty when there is none.
    std::wstring GetLanguageFromCode(const std::wstring& sCode) const;

private:
    void Load(const std::wstring& sPath);

    // Name to subtag; a name of several records keeps the last one's.
    std::map<std::wstring, std::wstring> m_NameTable;
    // (subtag, name), one per name of each language record, in file order.
    std::vector<std::pair<std::wstring, std::wstring>> m_aLanguages;
};
