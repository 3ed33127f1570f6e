// The CEDICT importer: the Chinese-English line format (traditional,
// simplified, numbered pinyin in brackets, glosses between slashes) read
// into a dictionary, or merged into the first section of the open one.
#pragma once

#include "io/vkIO.h"
#include "io/vkIORegistry.h"

#include <functional>
#include <map>
#include <string>

class tcAttribute;

extern const _tGUID g_CEDICTImporterGUID;

class CImporterCEDICT : public tcIO
{
public:
    CImporterCEDICT() = default;
    ~CImporterCEDICT() override = default;

    int OpenDatasource(const wchar_t* sPath) override;
    wxString GetDatasource() override;
    // 0 when the file was read, -1 when it could not be opened or the
    // document cannot take the entries.
    int LoadMerge(int& nPercent, wchar_t* sMessage) override;
    // A new dictionary "CEDICT" with the sections Chinese and English.
    int LoadDictionary(int& nPercent, wchar_t* sMessage) override;

    // One line of the file into an entry of the first section.
    void ParseLine(const std::wstring& sLine);

    std::wstring m_sDatasource;
    std::map<std::wstring, tcAttribute*> m_mapAttributes;

private:
    int ReadEntries(bool bNewDocument);
    // Every line of the file, with its 1-based number and whether its bytes
    // were not valid UTF-8; false when the file cannot be read.
    bool ReadLines(const std::function<void(const std::wstring&, long long, bool)>& fLine);
    size_t CountEntries() const;
    // Adds the reason as a load error and says it where a batch run looks; -1.
    int Refuse(const std::wstring& sReason);
};

// Numbered pinyin ("ni3 hao3") to pinyin with tone marks ("nǐ hǎo").
std::wstring tCEDICTPinyinToToneMarks(const std::wstring& sNumbered);

// UTF-8 bytes to wide text, each bad sequence as one U+FFFD (bBad then set).
std::wstring tDecodeUTF8Replacing(const std::string& sBytes, bool& bBad);

tcIO* AllocateIO_CEDICT();
bool SelectDataSource_CEDICT(std::wstring& sPath);
void Init_CEDICTImporter();
void Done_CEDICTImporter();
