// The interface localisation catalogue: every text shown to a user, looked up
// by an upper-case ASCII key, with its English base text and a translation.
#pragma once

#include "foundation/vkEncoding.h"

#include <cstdio>
#include <string>

class tcEvent;
class tcTextFileLineReader;

// tcLocalisationEngine holds catalogue records in file order; lookups never
// fail (an unknown key yields the key itself).
class tcLocalisationEngine
{
public:
    // One catalogue entry.
    struct tsRecord
    {
        std::string m_sKey;
        std::wstring m_sKeyW;
        std::wstring m_sEnglish;
        std::wstring m_sTranslation;
        std::wstring m_sComment;  // the last comment line before the entry
        unsigned m_nCount = 0;    // successful lookups
    };

    // Nothing is allocated until the first use, so the process-wide engine
    // is ready before any other static object could ask it for a text.
    constexpr tcLocalisationEngine() = default;
    ~tcLocalisationEngine();
    tcLocalisationEngine(const tcLocalisationEngine&) = delete;
    tcLocalisationEngine& operator=(const tcLocalisationEngine&) = delete;

    // Clears every translation (English texts, comments and counts stay).
    void ResetLocStrings();
    // Sets the translation of the key's record, adding one when absent.
    void SetLocString(const char* sKey, const wchar_t* sText);
    // Appends a record without looking for an existing one.
    void AddLocString(const char* sKey, const wchar_t* sEnglish, const wchar_t* sTranslation);
    // Reads a catalogue file: with bBase two-field lines give English texts,
    // else translations. Lines of other than two or three fields are skipped.
    void LoadLocStrings(const wchar_t* sPath, bool bBase, bool bCheckDuplicates);
    // Writes key,translation lines (records with a translation), or with
    // bAllColumns comment,key,English,translation for every record.
    bool SaveLocStrings(const wchar_t* sPath, bool bAllColumns);
    // The text for the key, owned by the engine and valid until the records
    // change; the key itself (kept for the engine's life) when unknown.
    // Threads other than the main one use tLocText, which copies it safely.
    const wchar_t* FindTranslation(const char* sKey);

    size_t GetNumRecords() const;
    const tsRecord* GetRecord(size_t n) const;
    // Keys found more than once by the last load with the duplicate check.
    const std::wstring& GetDuplicateReport() const;

    bool m_bTranslationsShown = true;
    bool m_bShowKeys = false;

private:
    struct tsImpl;
    tsImpl& Impl();
    tsImpl* m_pImpl = nullptr;
};

extern tcLocalisationEngine g_LocEngine;

// The process-wide engine's text for the key, as a string of its own.
std::wstring tLocText(const char* sKey);

// Triggered by the program with (sender, null) after it changed the
// interface language.
extern tcEvent Evt_InterfaceLanguageChanged;

// Language data files (catalogues, sort tables) are opened as tOpenTextFile
// does with the process encoding, except that a file without a byte-order
// mark is read as UTF-8 when its bytes are valid UTF-8 and as 8-bit text
// otherwise: such files are often saved by editors that write no mark.
// nKind and nEncoding are what the line reader needs; null when the file
// cannot be opened.
FILE* tOpenLanguageTextFile(const std::wstring& sPath, int& nKind, teEncoding& nEncoding);
// The next line, cut to 131,071 characters; false at the end of the file.
bool tReadLanguageTextLine(tcTextFileLineReader& reader, std::wstring& sLine);
