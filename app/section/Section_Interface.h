// The command interfaces every section window owns: tcInterfaceSection runs
// the window's entry-list, tag, snapshot, quick-filter, loading and batch
// commands by name; tcInterfaceSectionPreview passes preview commands to the
// window's preview command table. Neither is registered by name: menus and
// pages hold the interface of one window (pages through its live handle).
// Main thread only.
#pragma once

#include "scripting/vkInterfaces.h"
#include "services/vkSectionKeys.h"

#include <string>
#include <vector>

class CSection;
class tcDocument;
class tcNode;

// The preview shows entries as an XML tree.
extern bool g_bPreviewXMLTree;

// tcInterfaceSection is the section command interface of one window (not
// owned).
class tcInterfaceSection : public tcInterface
{
public:
    explicit tcInterfaceSection(CSection* pSection) : m_pSection(pSection) {}
    // True for every method of the table (also when it did nothing for
    // lack of an entry or a panel), false for any other name; names are
    // compared exactly. "ApplyActionToEntries" answers false when its label
    // prompt was cancelled.
    bool ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& aArgs) override;

    CSection* m_pSection;
};

// tcInterfaceSectionPreview forwards to CSection::ICallMethod_Preview.
class tcInterfaceSectionPreview : public tcInterface
{
public:
    explicit tcInterfaceSectionPreview(CSection* pSection) : m_pSection(pSection) {}
    bool ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& aArgs) override;

    CSection* m_pSection;
};

// The language section a command should act on: the only one of a
// one-section document without asking; without a user pFallback; else the
// one picked from a list "1. name", "2. name", ... (null on cancel). Null
// without a document.
tcNode* tChooseSection(tcDocument* pDoc, tcNode* pFallback);

// The text as the contents of a double-quoted script string: backslash,
// quotes, "<", ">", "&", line and paragraph separators and control
// characters are escaped, so that the text can neither end the literal nor
// the script element that holds it. Input and output are UTF-8.
std::string tJSONStringLiteral(const std::string& s8);

// The two texts the difference page compares, prepared as it prepares
// them: line ends made "\n", and with bStripPunctuation ".,:;" and U+2248
// removed and double spaces halved.
std::wstring tPrepareDiffText(std::wstring s, bool bStripPunctuation);

// The script folder of the difference page: the library data's "Mergely",
// else the one under "../LibraryData" beside the program.
std::wstring tMergelyFolder();

// Builds the difference page of two plain texts; sTitle gets "IDENTICAL"
// or "Differences".
std::string tBuildDiffPage(const std::wstring& sLeft, const std::wstring& sRight, std::wstring& sTitle);
