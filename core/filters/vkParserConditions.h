// The leaf conditions of the rule parser: the built-in rules ("nil", "true",
// "anynode" ...), the rule of each element type, the keyword conditions of
// the rules text, and the text conditions that eat characters of text nodes
// inside a sequence. Only the rules loader creates them.
#pragma once

#include "filters/vkParserRules.h"

#include <memory>
#include <string>
#include <vector>

class tcAttribute;
class tcElement;
class tcRegEx;

// Matches at the end of the run and records {null, rule, 0, 0}.
class tcParseConditionNil : public tcParseCondition
{
public:
    bool ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo) override;
};

// Never matches.
class tcParseConditionFalse : public tcParseCondition
{
public:
    bool ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo) override;
};

// Always matches, consuming nothing, also at the end of the run.
class tcParseConditionTrue : public tcParseCondition
{
public:
    bool ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo) override;
};

// Consumes a node that has an element type.
class tcParseConditionAnyElement : public tcParseCondition
{
public:
    bool ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo) override;
};

// Consumes any node and records it.
class tcParseConditionAnyNode : public tcParseCondition
{
public:
    bool ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo) override;
};

// Consumes a node that has a next sibling.
class tcParseConditionNonFinalNode : public tcParseCondition
{
public:
    bool ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo) override;
};

// Consumes and records a node of one element type (the rule of each type).
class tcParseConditionIsElement : public tcParseCondition
{
public:
    explicit tcParseConditionIsElement(tcElement* pElement) : m_pElement(pElement) {}
    bool ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo) override;

    // Not owned.
    tcElement* m_pElement;
};

// The node's parent is of the element type; consumes the node when asked.
class tcParseConditionHasParent : public tcParseCondition
{
public:
    tcParseConditionHasParent(tcElement* pElement, bool bConsume) : m_pElement(pElement), m_bConsume(bConsume) {}
    bool ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo) override;

    tcElement* m_pElement;
    bool m_bConsume;
};

// The node's parent is not of the element type (a node without parent
// matches); consumes the node when asked.
class tcParseConditionNotHasParent : public tcParseCondition
{
public:
    tcParseConditionNotHasParent(tcElement* pElement, bool bConsume) : m_pElement(pElement), m_bConsume(bConsume)
    {
    }
    bool ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo) override;

    tcElement* m_pElement;
    bool m_bConsume;
};

// The node's previous sibling is of the element type.
class tcParseConditionHasPrevious : public tcParseCondition
{
public:
    tcParseConditionHasPrevious(tcElement* pElement, bool bConsume) : m_pElement(pElement), m_bConsume(bConsume)
    {
    }
    bool ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo) override;

    tcElement* m_pElement;
    bool m_bConsume;
};

// The node has no next sibling; consumes nothing.
class tcParseConditionIsFinal : public tcParseCondition
{
public:
    bool ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo) override;
};

// The node has no previous sibling; consumes nothing.
class tcParseConditionIsFirst : public tcParseCondition
{
public:
    bool ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo) override;
};

// Moves the cursor to the last node of the run without consuming it.
class tcParseConditionAdvanceToFinalNode : public tcParseCondition
{
public:
    bool ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo) override;
};

// The node carries no content; consumes it when asked.
class tcParseConditionIsEmpty : public tcParseCondition
{
public:
    explicit tcParseConditionIsEmpty(bool bConsume) : m_bConsume(bConsume) {}
    bool ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo) override;

    bool m_bConsume;
};

// The node carries content; consumes it when asked.
class tcParseConditionNotEmpty : public tcParseCondition
{
public:
    explicit tcParseConditionNotEmpty(bool bConsume) : m_bConsume(bConsume) {}
    bool ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo) override;

    bool m_bConsume;
};

// The node is of the attribute's element type and the attribute's display
// text is exactly the value; consumes nothing.
class tcParseConditionAttrMatchStr : public tcParseCondition
{
public:
    tcParseConditionAttrMatchStr(tcAttribute* pAttribute, const std::wstring& sValue)
        : m_pAttribute(pAttribute), m_sValue(sValue)
    {
    }
    bool ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo) override;

    tcAttribute* m_pAttribute;
    std::wstring m_sValue;
};

// As above, but the whole display text matches the pattern (compiled once,
// case-sensitive; a pattern that does not compile is logged and never
// matches).
class tcParseConditionAttrMatchRegex : public tcParseCondition
{
public:
    tcParseConditionAttrMatchRegex(tcAttribute* pAttribute, const std::wstring& sPattern);
    ~tcParseConditionAttrMatchRegex() override;
    bool ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo) override;

    tcAttribute* m_pAttribute;
    std::wstring m_sPattern;

private:
    // The pattern anchored at both ends of the text; null when it did not
    // compile.
    std::unique_ptr<tcRegEx> m_pWhole;
};

// A text node whose text from the cursor on ends with the suffix: eats up
// to the suffix (the whole node when the suffix is empty).
class tcParseConditionTextBeforeEndsWith : public tcParseCondition
{
public:
    explicit tcParseConditionTextBeforeEndsWith(const std::wstring& sSuffix) : m_sSuffix(sSuffix) {}
    bool ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo) override;

    std::wstring m_sSuffix;
};

// Consumes any node at which the excluded rule does not match.
class tcParseConditionAnyNodeExcept : public tcParseCondition
{
public:
    explicit tcParseConditionAnyNodeExcept(const std::wstring& sRule) : m_sRuleName(sRule) {}
    bool ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo) override;
    bool PrepParseGraph(tcParser& parser, std::vector<std::wstring>& asErrors) override;

    std::wstring m_sRuleName;
    // Not owned; null until prepared.
    tsParserRule* m_pRule = nullptr;
};

// Text conditions: each holds one text S and is tested on the rest of a
// text node's text from the cursor position on; all compare case.
class tcNodeConditionTextStartsWith : public tcNodeConditionText
{
public:
    explicit tcNodeConditionTextStartsWith(const std::wstring& s) : m_sText(s) {}
    // Eats S.
    bool Test(tcNode* pText, int nPos, int& nStart, int& nLength) override;
    std::wstring m_sText;
};

class tcNodeConditionTextMatchRegex : public tcNodeConditionText
{
public:
    // Compiles S once; a pattern that does not compile is logged and never
    // matches.
    explicit tcNodeConditionTextMatchRegex(const std::wstring& s);
    ~tcNodeConditionTextMatchRegex() override;
    // Eats the leftmost match in the rest.
    bool Test(tcNode* pText, int nPos, int& nStart, int& nLength) override;
    std::wstring m_sText;

private:
    std::unique_ptr<tcRegEx> m_pRegEx;
};

class tcNodeConditionTextEndsWith : public tcNodeConditionText
{
public:
    explicit tcNodeConditionTextEndsWith(const std::wstring& s) : m_sText(s) {}
    // Eats the rest.
    bool Test(tcNode* pText, int nPos, int& nStart, int& nLength) override;
    std::wstring m_sText;
};

class tcNodeConditionTextFinal : public tcNodeConditionText
{
public:
    explicit tcNodeConditionTextFinal(const std::wstring& s) : m_sText(s) {}
    // Eats only the final S; what lies before it is skipped.
    bool Test(tcNode* pText, int nPos, int& nStart, int& nLength) override;
    std::wstring m_sText;
};

class tcNodeConditionTextNotContains : public tcNodeConditionText
{
public:
    explicit tcNodeConditionTextNotContains(const std::wstring& s) : m_sText(s) {}
    // Eats the rest; an empty S is always contained.
    bool Test(tcNode* pText, int nPos, int& nStart, int& nLength) override;
    std::wstring m_sText;
};

class tcNodeConditionTextNotStartsWith : public tcNodeConditionText
{
public:
    explicit tcNodeConditionTextNotStartsWith(const std::wstring& s) : m_sText(s) {}
    bool Test(tcNode* pText, int nPos, int& nStart, int& nLength) override;
    std::wstring m_sText;
};

class tcNodeConditionTextNotEndsWith : public tcNodeConditionText
{
public:
    explicit tcNodeConditionTextNotEndsWith(const std::wstring& s) : m_sText(s) {}
    bool Test(tcNode* pText, int nPos, int& nStart, int& nLength) override;
    std::wstring m_sText;
};

// The element types whose nodes a match of the rule can begin at, added to
// apElements once each (nothing added: the rule never matches). False when
// it may begin at other nodes too, or when its start is anything but plain
// element tests, alternatives of them and references to such rules: the
// caller must then try every node. Read only after the graph is prepared.
bool tParserRuleStartElements(const tsParserRule* pRule, std::vector<const tcElement*>& apElements);
