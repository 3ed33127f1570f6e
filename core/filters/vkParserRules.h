// The node-tree rule parser: named rules that match runs of sibling nodes,
// the rule set that holds them with their declared actions, the cursor and
// match records of a parse, and the four structural conditions (sequence,
// alternatives, optional, rule reference). The leaf conditions are in
// vkParserConditions.h, the rules text loader in vkParserRulesLoader.h.
//
// Everything runs on the caller's thread; there are no locks.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class tcNode;
class tcParser;
class tcParseCondition;
class tcNodeConditionText;
class tcElement;

// Deepest nesting of rule references and child rules in one parse; a parse
// that goes deeper answers false.
constexpr int kParserMaxNesting = 4096;

// tsParserRule is one named rule. Names are case-sensitive; "root" is where
// matching starts.
struct tsParserRule
{
    tsParserRule() = default;
    ~tsParserRule();
    tsParserRule(const tsParserRule&) = delete;
    tsParserRule& operator=(const tsParserRule&) = delete;

    std::wstring sName;
    // The root of the rule's condition tree, owned; a loaded rule has one.
    tcParseCondition* pCondition = nullptr;
};

// tsParseAction is one action declared for a rule-name pattern: its name and
// parameters as written. The rule set stores actions, never runs them.
struct tsParseAction
{
    std::wstring sName;
    std::vector<std::wstring> asParams;
};

// tcParserRules is a rule set: the rules in the order they were added, the
// index from name to the rule added last under it, and the action table.
class tcParserRules
{
public:
    tcParserRules();
    // Not virtual; frees everything through ClearRules.
    ~tcParserRules();
    tcParserRules(const tcParserRules&) = delete;
    tcParserRules& operator=(const tcParserRules&) = delete;

    // Frees every rule with its conditions and empties list, index and
    // actions. Always true.
    virtual bool ClearRules();

    // Appends the rule (taking it) and makes it the one its name reaches.
    void AddRule(tsParserRule* pRule);
    // The same for a new rule of that name and condition (taken).
    tsParserRule* AddRule(const std::wstring& sName, tcParseCondition* pCondition);
    // The rule the name reaches; null for none.
    tsParserRule* FindRule(const std::wstring& sName) const;

    // Every rule, also those hidden by a later one of the same name; owned.
    std::vector<tsParserRule*> m_apRules;
    // Name to the rule added last under it.
    std::map<std::wstring, tsParserRule*> m_RuleIndex;
    // Rule-name pattern (the text left of "=") to its actions, in order.
    std::map<std::wstring, std::vector<tsParseAction>> m_Actions;
    // Changes whenever rules are added or cleared or the graph is prepared,
    // and is never the same in two rule sets, so that what was worked out
    // from the rules can tell when it is stale.
    uint64_t m_nGeneration;

    // Gives the rules a generation of their own.
    void NoteChanged();
};

// tsNodeEat is the cursor of a parse: the next node to consume (null once
// the run of siblings is exhausted) and the character offset inside a text
// node being eaten in pieces (0 otherwise).
struct tsNodeEat
{
    tcNode* pNode = nullptr;
    int32_t nPos = 0;
};

// tsParseMatch is one match record. start = length = -1 covers the whole
// node; otherwise characters [start, start + length) of a text node. The
// record of "nil" has no node and 0, 0.
struct tsParseMatch
{
    tcNode* pNode = nullptr;
    const tsParserRule* pRule = nullptr;
    int32_t nStart = -1;
    int32_t nLength = -1;
};

// tsParseMatchInfo collects the records of one parse; owned by the caller.
// Structural conditions push a frame before trying a part, merge it into the
// frame below on success and drop it on failure. After a successful parse
// the top frame holds the match's records in consumption order.
struct tsParseMatchInfo
{
    // Rule references record the node at which the referenced rule began.
    bool bRecordReferences = false;
    // Caller-owned; every node a consuming condition records goes in, also
    // when the surrounding match fails later. May be null.
    std::set<tcNode*>* pTouched = nullptr;
    // A vector, not a deque: a deque frees and allocates a block as a
    // parse of one frame pushes and pops it.
    std::vector<std::vector<tsParseMatch>> frames;
    // Emptied frames kept with their buffers, so that a parse repeated
    // with the same info allocates nothing once warm.
    std::vector<std::vector<tsParseMatch>> spare;

    void Push();
    // The top frame's records go, in order, to the end of the one below.
    void Merge();
    void Drop();
    // Empties frames, keeping their buffers for the next parse.
    void Clear();
    // Appends to the top frame and notes a node in the touched set.
    void Record(tcNode* pNode, const tsParserRule* pRule, int32_t nStart, int32_t nLength);
    // The rule of the top frame's last record, else pRule.
    const tsParserRule* Label(const tsParserRule* pRule) const;
};

// tcParseCondition is the base of every condition.
class tcParseCondition
{
public:
    virtual ~tcParseCondition() = default;
    // Tests at eat, advances eat past what it consumed and records into info
    // when given. pRule is the rule whose condition tree is tested.
    virtual bool ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo) = 0;
    // Resolves names against the parser's rules, appending an error text per
    // problem. The base has nothing to resolve.
    virtual bool PrepParseGraph(tcParser& parser, std::vector<std::wstring>& asErrors);
};

// tcNodeConditionText is the base of the text conditions of a sequence item.
class tcNodeConditionText
{
public:
    virtual ~tcNodeConditionText() = default;
    // On true, [nStart, nStart + nLength) of the text node's text is what the
    // item consumes, tested from nPos on.
    virtual bool Test(tcNode* pText, int nPos, int& nStart, int& nLength) = 0;
};

// tsRuleCondition is one item of a sequence. The sequence owns the item's
// text condition and condition; copies elsewhere (the loader's) do not.
struct tsRuleCondition
{
    // The child rule's name (after ">"), empty for none.
    std::wstring sChildRule;
    // The child rule, resolved from the name when the graph is prepared.
    tsParserRule* pChildRuleKids = nullptr;
    // The element type required of the node ("elem:" items).
    tcElement* pElement = nullptr;
    // The item consumes a text node ("textnode" items).
    bool bTextNode = false;
    tcNodeConditionText* pTextCondition = nullptr;
    // Rule references and keyword rules.
    tcParseCondition* pCondition = nullptr;
    // The whole text a "textnode:" item's node must have; empty for any.
    std::wstring sExactText;
    // "[...]" items.
    bool bOptional = false;
};

// tcParser is a rule set that can be prepared into a graph and matched.
class tcParser
{
public:
    // Resolves every reference. False, with "No root rule found" alone, when
    // there is no "root"; otherwise false when any rule failed to prepare
    // (all are prepared). Parse only after it returned true.
    bool PrepParseGraph(std::vector<std::wstring>& asErrors);
    // Whether the rule matches at eat (a prefix of the run suffices). With
    // info, pushes one frame that holds the match's records on success.
    bool Parse(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo);

    tcParserRules m_Rules;
};

// The items in order, each at the cursor the one before left.
class tcParseConditionSequence : public tcParseCondition
{
public:
    ~tcParseConditionSequence() override;
    bool ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo) override;
    bool PrepParseGraph(tcParser& parser, std::vector<std::wstring>& asErrors) override;

    std::vector<tsRuleCondition> m_aItems;
};

// Ordered choice: the first alternative that matches stands.
class tcParseOr : public tcParseCondition
{
public:
    ~tcParseOr() override;
    bool ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo) override;
    bool PrepParseGraph(tcParser& parser, std::vector<std::wstring>& asErrors) override;

    // Owned.
    std::vector<tcParseCondition*> m_apAlternatives;
};

// Tests its inner condition and always answers true.
class tcParseConditionOptional : public tcParseCondition
{
public:
    explicit tcParseConditionOptional(tcParseCondition* pInner) : m_pInner(pInner) {}
    ~tcParseConditionOptional() override;
    bool ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo) override;
    bool PrepParseGraph(tcParser& parser, std::vector<std::wstring>& asErrors) override;

    // Owned; may be null.
    tcParseCondition* m_pInner;
};

// A reference to a rule by name. Re-entering a rule at the cursor where it
// is already being tried on the current path fails, so that rules which
// come back to themselves without consuming end.
class tcParseConditionMatchRule : public tcParseCondition
{
public:
    explicit tcParseConditionMatchRule(const std::wstring& sName) : m_sRuleName(sName) {}
    bool ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo) override;
    bool PrepParseGraph(tcParser& parser, std::vector<std::wstring>& asErrors) override;

    std::wstring m_sRuleName;
    // Not owned; null until prepared.
    tsParserRule* m_pRule = nullptr;
    // The referenced rule's condition is a leaf, which never comes back to
    // a rule: it is tested without noting it on the path.
    bool m_bLeaf = false;

private:
    // The referenced rule tested in a frame of its own.
    bool TestRecorded(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo& info);
};

// tcParsePathGuard enters a rule at a cursor on the current parse path of
// this thread and leaves it at the end of its scope. Entering fails when the
// same rule is already being tried at the same node and position further up
// the path, or when the path is kParserMaxNesting deep (which also makes the
// whole parse fail).
class tcParsePathGuard
{
public:
    tcParsePathGuard(const tsParserRule* pRule, const tsNodeEat& eat);
    ~tcParsePathGuard();
    tcParsePathGuard(const tcParsePathGuard&) = delete;
    tcParsePathGuard& operator=(const tcParsePathGuard&) = delete;

    bool Entered() const { return m_bEntered; }

private:
    friend class tcParser;
    const tsParserRule* m_pRule;
    tcNode* m_pNode;
    int32_t m_nPos;
    tcParsePathGuard* m_pPrevious = nullptr;
    bool m_bEntered = false;
};
