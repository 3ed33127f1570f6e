// The Tools menu's batch utilities: the XML bulk regular-expression
// replace, the text repairs, the JSON tools, the styles text files, the
// Toolbox file analysis, the screenshot and smart-style report, the cache
// reset, the before/after run and the developer routines.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class tcDocument;
class tcNode;
class tcProgress;
class tcRegEx;
class tcStyle;
class tcStyles;
class wxString;

// Progress of the batch tools: tests hand in a reporter of their own;
// empty means the toolkit's dialog with a user, a silent one without.
extern std::function<std::unique_ptr<tcProgress>()> g_fnToolsProgress;
std::unique_ptr<tcProgress> tMakeToolsProgress();

// ---- XML bulk regular-expression replace ----

// One rule of a rules file: a pattern and what replaces each match.
struct tsRegexRule
{
    std::wstring sPattern;
    std::wstring sReplacement;
};
// The rules of a rules file's lines, in file order. Lines:
//   empty            ignored
//   "#!exit..."      ends the rules
//   "#..."           comment
//   "pattern_repl"   a rule split at the first "_"; no "_" replaces by
//                    nothing; an empty pattern is ignored
std::vector<tsRegexRule> tParseRegexRules(const std::vector<std::wstring>& asLines);
// Reads the rules file (a byte-order mark decides its encoding, else the
// system encoding); false when it cannot be opened.
bool tReadRegexRulesFile(const std::wstring& sPath, std::vector<tsRegexRule>& aRules);

// A rule with its expression compiled once for the whole run.
struct tsCompiledRegexRule
{
    tsRegexRule rule;
    std::shared_ptr<tcRegEx> pRegEx;
};
std::vector<tsCompiledRegexRule> tCompileRegexRules(const std::vector<tsRegexRule>& aRules);
// Passes of one rule over one text before it is taken as endless.
constexpr int kRegexRuleMaxPasses = 200;
// Applies every rule in order to the text, each until it no longer matches
// or kRegexRuleMaxPasses passes were made (with the visible warning).
std::wstring tApplyRegexRules(const std::wstring& sText, const std::vector<tsCompiledRegexRule>& aRules);

enum teRegexEntryResult
{
    REGEXENTRY_UNCHANGED,
    REGEXENTRY_CHANGED,
    // The check-out gate refused the entry.
    REGEXENTRY_REFUSED,
    // The rewritten XML did not parse; the entry keeps its content.
    REGEXENTRY_BADXML
};
// Rewrites one entry's content through its entry XML; the new content is
// parsed apart first and replaces the old only when it parsed cleanly.
teRegexEntryResult tXMLRegexReplaceEntry(tcDocument* pDoc, tcNode* pEntry,
                                         const std::vector<tsCompiledRegexRule>& aRules);
void Tools_XMLRegexReplace(bool bCurrentEntryOnly);
void Tools_XMLRegexReplaceAll();
void Tools_XMLRegexReplaceEntry();

// ---- Text repairs ----

// Replaces every "&#x<hex digits>;" by its character; references to 0, to
// surrogates, above U+10FFFF or with more digits than 32 bits hold stay as
// they are. True when something was replaced.
bool tCollapseHexReferences(std::wstring& sText);
void tHexEntityCollapse();
// Rewrites the text attributes and text nodes of the subtree; only
// changed texts are stored. Answers how many texts changed.
int tHexEntityCollapseRec(tcDocument* pDoc, tcNode* pNode);
void Tool_ReparseTextNodes();
// Parses the text-node children of the node as XML, then recurses.
void tParseTextNodes(tcDocument* pDoc, tcNode* pNode);

// ---- JSON ----

void tImportJSON();
void tImportJSON_Batch();
void Tool_CopyEntryAsJSON();
// The batch import of the given files, from the section at nStart on;
// answers how many parsed.
int tImportJSONFiles(tcDocument* pDoc, const std::vector<std::wstring>& asPaths, int nStart);
void tWrapEntriesInSectionElements();
void tCopySubsectionNumbers();
void tMergeIntoFirstSection();

// ---- Styles text files ----

void Tool_SaveStyleSet();
void Tool_SaveStyles();
void Tool_LoadStyles();
// Both write through a temporary file beside the target; false when the
// file could not be written.
bool tSaveStyles(const wchar_t* sPath);
bool tSaveCurrentStyleSet(const wchar_t* sPath);
void tSaveStyleSet(FILE* pFile, tcStyles* pStyles);
std::wstring tGetStyleDisplayName(tcStyle* pStyle, const wchar_t* sSeparator);
void tLoadStyles(const wchar_t* sPath);

// ---- Toolbox standard-format files ----

struct tsToolboxField
{
    std::wstring sMarker;
    std::wstring sValue;
    int nLine = 0;
};
typedef std::vector<tsToolboxField> tsToolboxRecord;
// tcToolboxReader reads a standard-format file into records of fields.
struct tcToolboxReader
{
    // False when the file cannot be opened (an empty file gives true).
    static bool Import(const std::wstring& sPath, std::vector<tsToolboxRecord>& aEntries);
};
void tToolboxImport();
// Writes the structure and statistics of the records to the log.
void tToolboxReport(const std::vector<tsToolboxRecord>& aEntries);

// ---- Screenshot and smart-style report ----

// The file name of a screenshot taken at that local time.
std::wstring tScreenshotFileName(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond);
// Answers the path written, or empty when nothing could be written.
std::wstring tTakeScreenshotToFolder(const std::wstring& sFolder);
void tTakeScreenshot();

struct tsSmartStyleRow
{
    std::wstring s[8];
    bool operator<(const tsSmartStyleRow& o) const;
};
void tSmartStyleReportRec(tcNode* pNode, std::set<tsSmartStyleRow>& aRows, tcStyles* pStyleSet);
std::wstring tSmartStyleReportHTML(const std::set<tsSmartStyleRow>& aRows);
void Tool_GenerateSmartStyleReport();

// ---- Cache reset and stress-test entries ----

void Tools_ResetCaches();
void Tools_StartStressTests();
void Tools_StopStressTests();
void Tools_EditStressTestConfig();

// ---- Before/after run ----

// The three folders of the run, from the settings under "/Tool/BeforeAfter"
// (defaults under the documents folder), each with a trailing separator.
struct tsBeforeAfterFolders
{
    std::wstring sTest;
    std::wstring sBefore;
    std::wstring sAfter;
};
tsBeforeAfterFolders tBeforeAfterFolders();
// The documents under the folder: dictionaries, then termbases, then
// database documents.
std::vector<std::wstring> tBeforeAfterDocuments(const std::wstring& sTestFolder);
// The output file for style set nIndex (from 1) of nCount.
std::wstring tBeforeAfterOutputPath(const tsBeforeAfterFolders& folders, const std::wstring& sDocPath, int nIndex,
                                    int nCount);
void tBeforeAfterTests();

// ---- Developer routines ----

void tFirstN();
void tTestStringToIntConversions();
void tLogStringToIntConversions(const wchar_t* sText);
void tCountLogDatesByMonthAndDay();
void tConvertLogFilesToTabDelimited();
// The workers, over given files.
void tCountLogDatesInFile(const std::wstring& sPath, std::map<std::wstring, int>& aMonths,
                          std::map<std::wstring, int>& aDays);
void tConvertLogFileToTabDelimited(const std::wstring& sPath);
// "," when the line holds a comma and no ";" before it, else ";".
wchar_t tLogLineSeparator(const std::wstring& sLine);
// The anomaly line for two time stamps, "" when none or "ERROR1"/"ERROR2"
// when the previous or the current one does not parse.
std::wstring tLogDateAnomaly(const std::wstring& sPrevious, const std::wstring& sCurrent);
