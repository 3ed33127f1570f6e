// The line-by-line XML importer: every non-empty line of a text file holds
// the child elements of one entry. Lines are repaired at the level of tags
// first; a line that still does not parse is counted and written, as read
// and as repaired, to two failure files, and the import goes on.
#pragma once

#include "io/vkIO.h"
#include "io/vkIORegistry.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class tcLanguage;

// The registry GUID of the importer (tag "xmllinebyline").
extern const _tGUID g_XMLLineByLineGUID;

// Registers the type in g_pIORegistry; undone by Done_XMLLineByLine.
void Init_XMLLineByLine();
void Done_XMLLineByLine();
tcIO* Allocate_XMLLineByLine();
// Explains the importer (with a user) and asks for the XML file; false for
// no choice or a path longer than a data-source buffer holds.
bool SelectDataSource_XMLLineByLine(std::wstring& sOut);

// Kinds of the tokens a line is cut into.
enum teXMLLineToken
{
    LINETOKEN_TEXT = 0,  // neither "<" nor ">"
    LINETOKEN_OPEN = 1,  // "<name ...>" (comments and instructions too)
    LINETOKEN_CLOSE = 2, // "</name>"
    LINETOKEN_EMPTY = 3, // "<name/>"
    LINETOKEN_OTHER = 4  // a tag cut off by the line's end, stray "<" or ">"
};

// One token of a line; the repaired line is the texts of all tokens in order.
struct tsXMLLineToken
{
    int m_nKind = LINETOKEN_OTHER;
    // The tag name of open and close tags; empty for close tags the
    // balancer adds.
    std::wstring m_sName;
    std::wstring m_sText;
};

// The line with mis-nested tags reordered and unclosed tags closed.
std::wstring tRepairXMLLine(const std::wstring& sLine);
// Moves close tags into the order of the open ones where a later close tag
// matches, and closes what stays open at the end.
void tBalanceXMLLineTags(std::vector<tsXMLLineToken>& aTokens);

// CImporterXMLLineByLine imports one file into a language section, one entry
// per non-empty line.
class CImporterXMLLineByLine : public tcIO
{
public:
    // The longest path a data-source buffer holds.
    static constexpr size_t MAX_PATH_CHARS = 65535;

    CImporterXMLLineByLine() = default;
    ~CImporterXMLLineByLine() override = default;

    // Stores the path (null: ""); always succeeds.
    int OpenDatasource(const wchar_t* sPath) override;
    wxString GetDatasource() override;
    // A fresh two-section document in the IO's own document, the file in its
    // first section; 0, or negative when nothing could be imported.
    int LoadDictionary(int& nPercent, wchar_t* sMessage) override;
    // The file into the selected section of the current document, which must
    // be the IO's own; 0, or negative (with a load error) when refused.
    int LoadMerge(int& nPercent, wchar_t* sMessage) override;
    // Imports one line as a new entry of the target section.
    void Line(const std::wstring& sLine);

    unsigned GetNumFailed() const { return m_nFailed; }
    unsigned GetNumLines() const { return m_nLine; }
    // The folder the failure files go into.
    static std::wstring GetFailureFolder();

private:
    int Import(tcLanguage* pSection);

    std::wstring m_sDatasource;
    tcLanguage* m_pSection = nullptr;
    FILE* m_pFailedFile = nullptr;
    FILE* m_pFailedCleanedFile = nullptr;
    uint32_t m_nFailed = 0;
    uint32_t m_nLine = 0;
};
