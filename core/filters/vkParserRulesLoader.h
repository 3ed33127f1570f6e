// The rules text language: tcParserRulesLoader reads a rules file, or a
// rules text of several lines, into the rules and actions of a rule set.
//
// A rules text holds blank lines, comments ("#"), "include:" lines, rule
// lines name=alternatives (alternatives split at "|", items at ","), single
// action lines "action:" key=name,parameters, and blocks of action lines
// between "actions:" and ":actions".
#pragma once

#include "filters/vkParserRules.h"

#include <string>
#include <vector>

class tcDocument;

// Deepest nesting of "include:" lines; a deeper include is refused.
constexpr int kParserRulesMaxIncludeDepth = 32;

// tcParserRulesLoader is one load of rules (an include reuses it). Errors
// are collected in the order met and never cleared.
class tcParserRulesLoader
{
public:
    tcParserRulesLoader();
    // Not virtual.
    ~tcParserRulesLoader();
    tcParserRulesLoader(const tcParserRulesLoader&) = delete;
    tcParserRulesLoader& operator=(const tcParserRulesLoader&) = delete;

    // Loads a rules file; includes are resolved against its folder. True
    // once the file was read, whatever its lines gave: each failing line is
    // also reported as "[Line %d] ERROR: %s" through the prompt layer.
    virtual bool LoadRules(tcParserRules* pRules, const std::wstring& sPath, tcDocument* pDoc);
    // Loads a rules text; stops at the first failing line and answers false.
    // Includes are resolved against the current folder.
    virtual bool LoadRulesFromMultiLineString(tcParserRules* pRules, const std::wstring& sText, tcDocument* pDoc);
    // Reads one file line by line (also for includes). False when it cannot
    // be opened, or when it is already being read further up (a cycle) or
    // includes nest too deeply: those two add an error text.
    virtual bool LoadRulesInternal(tcParserRules* pRules, const std::wstring& sBaseFolder, const std::wstring& sPath,
                                   tcDocument* pDoc);
    // One line of any kind.
    virtual bool LoadRulesRulesParseLine(tcParserRules* pRules, const std::wstring& sLine,
                                         const std::wstring& sBaseFolder, tcDocument* pDoc);
    // One action declaration key=name,parameters.
    virtual bool LoadParseActionLine(tcParserRules* pRules, const std::wstring& sLine, const std::wstring& sBaseFolder,
                                     tcDocument* pDoc);

    // Adds the built-in rules ("nil", "false", "true", "anyelem", "anynode",
    // "nonfinalnode") that are missing, and one rule per element type of the
    // document's schema.
    static void CreateSpecialRules(tcParserRules* pRules, tcDocument* pDoc);

    // Every sequence item built, in order; they do not own their conditions.
    std::vector<tsRuleCondition> m_aItems;
    // Every line handed to the line parser, unchanged, in order.
    std::vector<std::wstring> m_asLines;
    std::vector<std::wstring> m_asErrors;
    // Between "actions:" and ":actions".
    bool m_bInActions;

private:
    // One item of a rule line made into a sequence item.
    tsRuleCondition MakeItem(tcParserRules* pRules, const std::wstring& sLine, std::wstring sItem, tcDocument* pDoc);
    // Adds the rule of a keyword item (named like the item) when the item
    // begins with a keyword and its parameters are usable.
    void AddKeywordRule(tcParserRules* pRules, const std::wstring& sItem, tcDocument* pDoc);

    // The files being read, outermost first, to find include cycles.
    std::vector<std::wstring> m_asOpenFiles;
};
