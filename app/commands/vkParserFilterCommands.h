// The controller's parser filter commands: "FilterParserMatches" builds a
// parser filter and the parser analyzer from a rules script or file,
// "ReloadParserAnalyzerRules" reloads the analyzer's rules file, and every
// rule set loaded is appended to the rule log. Main thread only.
#pragma once

#include <string>
#include <vector>

class tcDocument;
class tcFilterParser;
class tcNode;
class tcParserRulesLoader;

// The rule log: wqFilterScriptLog.txt in the program's documents folder.
std::wstring tRuleLogPath();
// Appends the block of one loaded rule set; nothing when the log cannot be
// opened.
void SaveRuleLogHelper(tcParserRulesLoader& loader);

// The text the script dialog's help shows.
const std::wstring& tParserScriptHelpText();

// The document of a pointer argument (its address, or the open document's
// handle) when it is the open document or one the controller knows; null
// otherwise.
tcDocument* tLiveDocumentArg(const std::wstring& sArg);
// The node of a pointer argument when it lies in the document; null
// otherwise (also for "0").
tcNode* tLiveNodeArg(tcDocument* pDoc, const std::wstring& sArg);

// "FilterParserMatches": mode, document, node, [option or rules file].
void tFilterParserMatches(const std::vector<std::wstring>& aArgs);
// "ReloadParserAnalyzerRules": [document].
void tReloadParserAnalyzerRules(const std::vector<std::wstring>& aArgs);
// Loads the rules (script when not empty, else the file) into the parser
// and prepares it; errors are reported with sPrepFormat. False on error.
bool tLoadParserRules(tcFilterParser* pParser, const std::wstring& sScript, const std::wstring& sFile,
                      tcDocument* pDoc, const wchar_t* sPrepFormat);
