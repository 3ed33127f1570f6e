// The parser analyzer and the actions its rules declare: the entry-list
// action that restructures each entry's matches by rule, and the vocabulary
// of match actions it applies. Main thread only.
#pragma once

#include "scripting/vkActionEntries.h"
#include "services/vkParserAnalyzerTables.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class tcDocument;
class tcEntry;
class tcFilterParser;
class tcNode;
class tcParser;
struct tsParseMatch;
struct tsParserRule;


// Most rounds of matching and acting per entry.
constexpr int kParserActionMaxRounds = 1000;

// tcActionEntriesParserApplyActions applies the analyzer's declared actions
// to the matches in each entry, round after round until nothing matches
// (at most kParserActionMaxRounds rounds).
class tcActionEntriesParserApplyActions : public tcActionEntries
{
public:
    tcActionEntriesParserApplyActions();
    ~tcActionEntriesParserApplyActions() override;
    tcActionEntriesParserApplyActions(const tcActionEntriesParserApplyActions&) = delete;
    tcActionEntriesParserApplyActions& operator=(const tcActionEntriesParserApplyActions&) = delete;

    std::wstring GetName() const override;
    // Asks for confirmation; with "lua" actions in the rules the question
    // says that they run confined, and only for a trusted document.
    bool InitialConfigure(tcDocument* pDoc, tcProperties* pProperties) override;
    void DoStuffToEntry(tcDocument* pDoc, tcEntry* pEntry, int nPass) override;

    // The rounds the last entry took (for the warning and for tests).
    int m_nLastRounds = 0;

private:
    // Whether the action key (a regular expression) matches the rule name
    // as a whole; remembered, since every entry asks the same few pairs.
    bool KeyMatches(const std::wstring& sRule, const std::wstring& sKey);
    std::map<std::wstring, std::map<std::wstring, bool>> m_mapKeyMatches;
    // The span of the scratch's action list that a record of the rule gets.
    std::pair<size_t, size_t> RuleActions(const tcParser& parser, const tsParserRule* pRule);
    // The buffers of an entry's run, kept from entry to entry.
    struct tsScratch;
    std::unique_ptr<tsScratch> m_pScratch;
};

// Applies one match action (name compared in lower case, arguments as
// given) to the match's node inside the entry. Unknown names do nothing.
void tApplyParseAction(tcDocument* pDoc, tcEntry* pEntry, const tsParseMatch& item, const std::wstring& sAction,
                       const std::vector<std::wstring>& asArgs);

// Whether the analyzer's rules declare an action named "lua" (any case).
bool tParserRulesHaveLua(const tcFilterParser* pParser);
