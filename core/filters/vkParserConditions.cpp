/*
 * Tests single parser conditions at a cursor, which is a node and a position in its text. A test
 * that succeeds may move the cursor on and record what it matched; one that fails leaves both as
 * they were, so a caller can try another condition from the same place. Text conditions don't move
 * the cursor but hand back the start and length of the part they eat. Patterns are compiled in the
 * constructors, and the rule name of tcParseConditionAnyNodeExcept must be resolved by
 * PrepParseGraph before its test can match. The last part works out from a rule's conditions which
 * element types a match can begin at.
 */
#include "filters/vkParserConditions.h"

#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "model/vkNodeActions.h"
#include "foundation/vkRegEx.h"
#include "model/vkAttribute.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"

#include <algorithm>
#include <cwchar>
#include <string_view>
#include <typeinfo>

namespace
{
// Moves to the next sibling, or to null after the last one, which is the end of the run. The
// position restarts at 0 because it belonged to the node just left. The cursor must have a node.
inline void tConsume(tsNodeEat& eat)
{
    eat.pNode = eat.pNode->GetNext();
    eat.nPos = 0;
}

// A text node's text and its part from a position on.
struct tsText
{
    const wchar_t* s;
    int n;
    // The position, held inside the text.
    int p;
    const wchar_t* Rest() const { return s + p; }
    int RestLength() const { return n - p; }
    bool RestStartsWith(const std::wstring& x) const
    {
        return static_cast<int>(x.size()) <= RestLength() && std::wmemcmp(Rest(), x.data(), x.size()) == 0;
    }
    // The length is checked first, so a suffix can't reach back over characters already eaten:
    // with the text "abc" and the cursor at 2, the rest is "c" and "bc" doesn't match.
    bool RestEndsWith(const std::wstring& x) const
    {
        return static_cast<int>(x.size()) <= RestLength() &&
               std::wmemcmp(s + n - x.size(), x.data(), x.size()) == 0;
    }
};

// The node must be a text node, as the cast isn't checked. A position outside the text is moved to
// its nearer end, so the rest may be empty but its length is never negative.
tsText tTextAt(const tcNode* pNode, int nPos)
{
    tsText t;
    t.s = static_cast<const tcText*>(pNode)->GetText();
    t.n = static_cast<int>(std::wcslen(t.s));
    t.p = nPos < 0 ? 0 : (nPos > t.n ? t.n : nPos);
    return t;
}

// Records a text node from 0 over its full length, even when the cursor already stands inside it.
// Other nodes have no character range and get -1, -1.
void tRecordWhole(tcNode* pNode, const tsParserRule* pRule, tsParseMatchInfo* pInfo)
{
    if (!pInfo)
        return;
    if (tIsTextNode(pNode))
        pInfo->Record(pNode, pInfo->Label(pRule), 0, tTextAt(pNode, 0).n);
    else
        pInfo->Record(pNode, pRule, -1, -1);
}

// The caller owns the result. An expression that fails to compile is returned too, so callers must
// ask IsValid before using it.
tcRegEx* tCompileLogged(const std::wstring& sPattern, const wchar_t* sWhat)
{
    tcRegEx* p = tAllocRegEx(sPattern, true);
    if (!p->IsValid())
        vkLogError(L"%s%s: %s", sWhat, sPattern.c_str(), p->m_sError.c_str());
    return p;
}
} // namespace

bool tcParseConditionNil::ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo)
{
    if (eat.pNode)
        return false;
    if (pInfo)
        pInfo->Record(nullptr, pRule, 0, 0);
    return true;
}

bool tcParseConditionFalse::ParseConditionTest(tsNodeEat&, const tsParserRule*, tsParseMatchInfo*)
{
    return false;
}

bool tcParseConditionTrue::ParseConditionTest(tsNodeEat&, const tsParserRule*, tsParseMatchInfo*)
{
    return true;
}

bool tcParseConditionAnyElement::ParseConditionTest(tsNodeEat& eat, const tsParserRule*, tsParseMatchInfo*)
{
    if (!eat.pNode || !eat.pNode->GetElement())
        return false;
    tConsume(eat);
    return true;
}

bool tcParseConditionAnyNode::ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo)
{
    if (!eat.pNode)
        return false;
    tRecordWhole(eat.pNode, pRule, pInfo);
    tConsume(eat);
    return true;
}

bool tcParseConditionNonFinalNode::ParseConditionTest(tsNodeEat& eat, const tsParserRule*, tsParseMatchInfo*)
{
    if (!eat.pNode || !eat.pNode->GetNext())
        return false;
    tConsume(eat);
    return true;
}

bool tcParseConditionIsElement::ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule,
                                                   tsParseMatchInfo* pInfo)
{
    if (!eat.pNode || eat.pNode->GetElement() != m_pElement)
        return false;
    if (pInfo)
        pInfo->Record(eat.pNode, pRule, -1, -1);
    tConsume(eat);
    return true;
}

bool tcParseConditionHasParent::ParseConditionTest(tsNodeEat& eat, const tsParserRule*, tsParseMatchInfo*)
{
    if (!eat.pNode)
        return false;
    const tcNode* pParent = eat.pNode->GetParent();
    if (!pParent || !pParent->GetElement() || pParent->GetElement() != m_pElement)
        return false;
    if (m_bConsume)
        tConsume(eat);
    return true;
}

bool tcParseConditionNotHasParent::ParseConditionTest(tsNodeEat& eat, const tsParserRule*, tsParseMatchInfo*)
{
    // At the end of the run this fails just as tcParseConditionHasParent does, so the two aren't
    // opposites there.
    if (!eat.pNode)
        return false;
    const tcNode* pParent = eat.pNode->GetParent();
    if (pParent && pParent->GetElement() == m_pElement)
        return false;
    if (m_bConsume)
        tConsume(eat);
    return true;
}

bool tcParseConditionHasPrevious::ParseConditionTest(tsNodeEat& eat, const tsParserRule*, tsParseMatchInfo*)
{
    if (!eat.pNode)
        return false;
    const tcNode* pPrevious = eat.pNode->GetPrevious();
    if (!pPrevious || !pPrevious->GetElement() || pPrevious->GetElement() != m_pElement)
        return false;
    if (m_bConsume)
        tConsume(eat);
    return true;
}

bool tcParseConditionIsFinal::ParseConditionTest(tsNodeEat& eat, const tsParserRule*, tsParseMatchInfo*)
{
    return eat.pNode && !eat.pNode->GetNext();
}

bool tcParseConditionIsFirst::ParseConditionTest(tsNodeEat& eat, const tsParserRule*, tsParseMatchInfo*)
{
    return eat.pNode && !eat.pNode->GetPrevious();
}

bool tcParseConditionAdvanceToFinalNode::ParseConditionTest(tsNodeEat& eat, const tsParserRule*, tsParseMatchInfo*)
{
    if (!eat.pNode)
        return false;
    const tcNode* pParent = eat.pNode->GetParent();
    if (pParent && pParent->GetNumChildren() > 0)
    {
        tcNode* pLast = pParent->GetChildren().back();
        // A cursor already on the last node keeps its text position. A node without a parent also
        // stays where it is, and the condition still matches.
        if (pLast && pLast != eat.pNode)
        {
            eat.pNode = pLast;
            eat.nPos = 0;
        }
    }
    return true;
}

bool tcParseConditionIsEmpty::ParseConditionTest(tsNodeEat& eat, const tsParserRule*, tsParseMatchInfo*)
{
    if (!eat.pNode || !NodeIsEmpty(eat.pNode))
        return false;
    if (m_bConsume)
        tConsume(eat);
    return true;
}

bool tcParseConditionNotEmpty::ParseConditionTest(tsNodeEat& eat, const tsParserRule*, tsParseMatchInfo*)
{
    if (!eat.pNode || NodeIsEmpty(eat.pNode))
        return false;
    if (m_bConsume)
        tConsume(eat);
    return true;
}

bool tcParseConditionAttrMatchStr::ParseConditionTest(tsNodeEat& eat, const tsParserRule*, tsParseMatchInfo*)
{
    if (!eat.pNode || !m_pAttribute || !eat.pNode->GetElement() ||
        eat.pNode->GetElement() != m_pAttribute->GetOwnerElement())
        return false;
    return eat.pNode->GetAttributeDisplayAsString(m_pAttribute, L",") == m_sValue;
}

tcParseConditionAttrMatchRegex::tcParseConditionAttrMatchRegex(tcAttribute* pAttribute, const std::wstring& sPattern)
    : m_pAttribute(pAttribute), m_sPattern(sPattern)
{
    // Compiling the bare pattern first rejects one that would only become valid inside the group:
    // "a)(?:b" is an error alone but not once wrapped. The group itself keeps both anchors on all
    // alternatives; without it "a|b" would be anchored at the start for "a" and at the end for "b"
    // only.
    std::unique_ptr<tcRegEx> pPlain(tCompileLogged(sPattern, L"attr-matchregex:"));
    // The whole text must match: the pattern is anchored at both ends once
    // here, after it was seen to compile on its own.
    if (pPlain->IsValid())
        m_pWhole.reset(tAllocRegEx(L"\\A(?:" + sPattern + L")\\z", true));
    // With an invalid expression dropped, the test needs to check just one pointer.
    if (m_pWhole && !m_pWhole->IsValid())
        m_pWhole.reset();
}

tcParseConditionAttrMatchRegex::~tcParseConditionAttrMatchRegex() = default;

bool tcParseConditionAttrMatchRegex::ParseConditionTest(tsNodeEat& eat, const tsParserRule*, tsParseMatchInfo*)
{
    if (!m_pWhole || !eat.pNode || !m_pAttribute || !eat.pNode->GetElement() ||
        eat.pNode->GetElement() != m_pAttribute->GetOwnerElement())
        return false;
    return !tRegSearchMatches(eat.pNode->GetAttributeDisplayAsString(m_pAttribute, L","), *m_pWhole).empty();
}

// With the text "12 kg", the cursor at 0 and the suffix " kg", this records start 0 and length 2
// and leaves the cursor at 2, in front of the suffix, for the next condition.
bool tcParseConditionTextBeforeEndsWith::ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule,
                                                            tsParseMatchInfo* pInfo)
{
    if (!tIsTextNode(eat.pNode))
        return false;
    const tsText t = tTextAt(eat.pNode, eat.nPos);
    if (!t.RestEndsWith(m_sSuffix))
        return false;
    const int nSuffix = static_cast<int>(m_sSuffix.size());
    if (pInfo)
        pInfo->Record(eat.pNode, pInfo->Label(pRule), t.p, t.n - t.p - nSuffix);
    // An empty suffix would leave the cursor at the end of this node with nothing left to eat, so
    // it goes on to the next node.
    if (m_sSuffix.empty())
        tConsume(eat);
    else
        eat.nPos = t.n - nSuffix;
    return true;
}

// Looks the rule up by name. On failure m_pRule isn't set, an error is added and the condition
// matches nothing.
bool tcParseConditionAnyNodeExcept::PrepParseGraph(tcParser& parser, std::vector<std::wstring>& asErrors)
{
    tsParserRule* p = parser.m_Rules.FindRule(m_sRuleName);
    if (!p)
    {
        asErrors.push_back(L"AnyNodeExcept:Rule not found");
        return false;
    }
    if (!p->pCondition)
    {
        asErrors.push_back(L"AnyNodeExcept:Rule pCondition is NULL");
        return false;
    }
    m_pRule = p;
    return true;
}

bool tcParseConditionAnyNodeExcept::ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule,
                                                       tsParseMatchInfo* pInfo)
{
    if (!eat.pNode || !m_pRule || !m_pRule->pCondition)
        return false;
    // The trial runs on a copy and without match info, so a partly or wholly matching excluded
    // rule neither moves the real cursor nor leaves records.
    tsNodeEat copy = eat;
    bool bExcluded;
    {
        // The excluded rule is tried at this cursor like a reference, so that
        // a rule that excludes itself ends.
        tcParsePathGuard guard(m_pRule, copy);
        // If the guard refuses entry, the rule counts as not matching and the node is consumed.
        bExcluded = guard.Entered() && m_pRule->pCondition->ParseConditionTest(copy, m_pRule, nullptr);
    }
    if (bExcluded)
        return false;
    tRecordWhole(eat.pNode, pRule, pInfo);
    tConsume(eat);
    return true;
}

// ---- text conditions ----

bool tcNodeConditionTextStartsWith::Test(tcNode* pText, int nPos, int& nStart, int& nLength)
{
    // The start is counted from the beginning of the whole text, not from the cursor's rest. An
    // empty m_sText matches with length 0.
    const tsText t = tTextAt(pText, nPos);
    if (!t.RestStartsWith(m_sText))
        return false;
    nStart = t.p;
    nLength = static_cast<int>(m_sText.size());
    return true;
}

// m_pRegEx is set even for a bad pattern, so Test asks only whether it is valid.
tcNodeConditionTextMatchRegex::tcNodeConditionTextMatchRegex(const std::wstring& s)
    : m_sText(s), m_pRegEx(tCompileLogged(s, L"text-matchregex:"))
{
}

tcNodeConditionTextMatchRegex::~tcNodeConditionTextMatchRegex() = default;

bool tcNodeConditionTextMatchRegex::Test(tcNode* pText, int nPos, int& nStart, int& nLength)
{
    if (!m_pRegEx->IsValid())
        return false;
    const tsText t = tTextAt(pText, nPos);
    // The expression sees a copy of the rest, so an anchor such as "^" refers to the cursor, and
    // match positions must be shifted by t.p. For "ab12" with the cursor at 1 and the pattern
    // "[0-9]+", the match is at 1 in "b12", which gives start 2 and length 2; the "b" is passed
    // over.
    const std::vector<tcMatch> aMatches = tRegSearchMatches(std::wstring(t.Rest(), t.RestLength()), *m_pRegEx);
    if (aMatches.empty() || !aMatches.front().Matched())
        return false;
    nStart = t.p + aMatches.front().GetPos();
    nLength = aMatches.front().GetLen();
    return true;
}

// For "item 42." with the cursor at 5 and m_sText ".", this gives start 5 and length 3, where
// tcNodeConditionTextFinal gives start 7 and length 1.
bool tcNodeConditionTextEndsWith::Test(tcNode* pText, int nPos, int& nStart, int& nLength)
{
    const tsText t = tTextAt(pText, nPos);
    if (!t.RestEndsWith(m_sText))
        return false;
    nStart = t.p;
    nLength = t.n - t.p;
    return true;
}

bool tcNodeConditionTextFinal::Test(tcNode* pText, int nPos, int& nStart, int& nLength)
{
    const tsText t = tTextAt(pText, nPos);
    if (!t.RestEndsWith(m_sText))
        return false;
    nLength = static_cast<int>(m_sText.size());
    nStart = t.n - nLength;
    return true;
}

bool tcNodeConditionTextNotContains::Test(tcNode* pText, int nPos, int& nStart, int& nLength)
{
    if (m_sText.empty())
        return false;
    const tsText t = tTextAt(pText, nPos);
    // Only the rest counts: "ab" isn't found in "abc" once the cursor is at 1, because the rest is
    // "bc".
    if (std::wstring_view(t.Rest(), t.RestLength()).find(m_sText) != std::wstring_view::npos)
        return false;
    nStart = t.p;
    nLength = t.n - t.p;
    return true;
}

// An empty m_sText begins every rest, so it never matches here. A rest shorter than m_sText
// matches, and at the end of the text that means a length of 0.
bool tcNodeConditionTextNotStartsWith::Test(tcNode* pText, int nPos, int& nStart, int& nLength)
{
    const tsText t = tTextAt(pText, nPos);
    if (t.RestStartsWith(m_sText))
        return false;
    nStart = t.p;
    nLength = t.n - t.p;
    return true;
}

// As with the start test, an empty m_sText never matches and a rest too short to hold it does.
bool tcNodeConditionTextNotEndsWith::Test(tcNode* pText, int nPos, int& nStart, int& nLength)
{
    const tsText t = tTextAt(pText, nPos);
    if (t.RestEndsWith(m_sText))
        return false;
    nStart = t.p;
    nLength = t.n - t.p;
    return true;
}

// ---- tParserRuleStartElements ----

namespace
{
void tAddStart(const tcElement* pElement, std::vector<const tcElement*>& apElements)
{
    if (std::find(apElements.begin(), apElements.end(), pElement) == apElements.end())
        apElements.push_back(pElement);
}

// Exact types only: a subclass may test something else. apPath holds the
// rules being looked into, so that a rule that begins with itself ends.
bool tConditionStarts(const tcParseCondition* p, std::vector<const tsParserRule*>& apPath,
                      std::vector<const tcElement*>& apElements)
{
    // The limit bounds the recursion through long chains of references. Giving up with false costs
    // only speed, since the caller then tries every node.
    if (!p || apPath.size() > 256)
        return false;
    const std::type_info& type = typeid(*p);
    if (type == typeid(tcParseConditionIsElement))
    {
        // Without a type it takes nodes that have none, such as text.
        const tcElement* pElement = static_cast<const tcParseConditionIsElement*>(p)->m_pElement;
        if (!pElement)
            return false;
        tAddStart(pElement, apElements);
        return true;
    }
    // Nothing can begin here, so the answer is known and no element is added.
    if (type == typeid(tcParseConditionFalse))
        return true;
    if (type == typeid(tcParseConditionMatchRule))
    {
        const tsParserRule* pRule = static_cast<const tcParseConditionMatchRule*>(p)->m_pRule;
        if (!pRule || !pRule->pCondition || std::find(apPath.begin(), apPath.end(), pRule) != apPath.end())
            return false;
        // The path holds only the rules now open. Taking the rule off again lets a sibling
        // alternative refer to it without being mistaken for a loop.
        apPath.push_back(pRule);
        const bool bStarts = tConditionStarts(pRule->pCondition, apPath, apElements);
        apPath.pop_back();
        return bStarts;
    }
    if (type == typeid(tcParseOr))
    {
        // One alternative with an unknown start spoils the whole answer, because a match could
        // then begin at any node. Elements added by earlier alternatives stay in the list.
        for (const tcParseCondition* pAlternative : static_cast<const tcParseOr*>(p)->m_apAlternatives)
            if (pAlternative && !tConditionStarts(pAlternative, apPath, apElements))
                return false;
        return true;
    }
    if (type == typeid(tcParseConditionSequence))
    {
        const std::vector<tsRuleCondition>& aItems = static_cast<const tcParseConditionSequence*>(p)->m_aItems;
        // An optional first item lets the next one begin; an empty one
        // consumes nothing.
        if (aItems.empty() || aItems.front().bOptional)
            return false;
        // A first item that isn't optional has to match at the starting node, so the later items
        // don't matter.
        const tsRuleCondition& first = aItems.front();
        if (first.pElement)
        {
            tAddStart(first.pElement, apElements);
            return true;
        }
        if (first.pCondition)
            return tConditionStarts(first.pCondition, apPath, apElements);
        return false;
    }
    // Other conditions, such as tcParseConditionAnyNode or tcParseConditionTrue, aren't tied to an
    // element type.
    return false;
}
} // namespace

// Use apElements only when this returns true: for the alternatives "element, then any node" the
// element is already in the list when the answer turns to false.
bool tParserRuleStartElements(const tsParserRule* pRule, std::vector<const tcElement*>& apElements)
{
    if (!pRule || !pRule->pCondition)
        return false;
    // The path begins with the rule itself, so a direct reference back to it is noticed at once.
    std::vector<const tsParserRule*> apPath{pRule};
    return tConditionStarts(pRule->pCondition, apPath, apElements);
}
