#include "filters/vkParserRules.h"

#include "foundation/vkAssert.h"
#include "foundation/vkHelpers.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"

#include <atomic>

namespace
{
// The rules being tried on this thread's parse path, innermost on top. The
// guards live on the stack of the conditions that entered them.
struct tsParsePath
{
    tcParsePathGuard* pTop = nullptr;
    int nDepth = 0;
    // Set when the path grew too deep; the parse then fails as a whole.
    bool bAborted = false;
};
// The library is linked when the program starts, never opened later, so its
// thread-local data can sit in the static block: reaching it is then one load
// instead of a call per guard.
thread_local tsParsePath t_Path __attribute__((tls_model("initial-exec")));

// The cursor after the node: its next sibling, at the start.
inline void tAdvance(tsNodeEat& eat)
{
    eat.pNode = eat.pNode->GetNext();
    eat.nPos = 0;
}

inline int tTextLength(const tcNode* pNode)
{
    return static_cast<int>(teStrlen(static_cast<const tcText*>(pNode)->GetText()));
}

inline const wchar_t* tTextOfNode(const tcNode* pNode)
{
    return static_cast<const tcText*>(pNode)->GetText();
}
} // namespace

// ---- tsParserRule, tcParserRules ----

tsParserRule::~tsParserRule()
{
    delete pCondition;
}

namespace
{
// Shared by every rule set, so that no two hold the same generation.
std::atomic<uint64_t> g_nParserRulesGenerations{0};
} // namespace

tcParserRules::tcParserRules()
{
    NoteChanged();
}

void tcParserRules::NoteChanged()
{
    m_nGeneration = ++g_nParserRulesGenerations;
}

tcParserRules::~tcParserRules()
{
    ClearRules();
}

bool tcParserRules::ClearRules()
{
    for (tsParserRule* p : m_apRules)
        delete p;
    m_apRules.clear();
    m_RuleIndex.clear();
    m_Actions.clear();
    NoteChanged();
    return true;
}

void tcParserRules::AddRule(tsParserRule* pRule)
{
    if (!pRule)
        return;
    m_apRules.push_back(pRule);
    m_RuleIndex[pRule->sName] = pRule;
    NoteChanged();
}

tsParserRule* tcParserRules::AddRule(const std::wstring& sName, tcParseCondition* pCondition)
{
    tsParserRule* p = new tsParserRule;
    p->sName = sName;
    p->pCondition = pCondition;
    AddRule(p);
    return p;
}

tsParserRule* tcParserRules::FindRule(const std::wstring& sName) const
{
    auto it = m_RuleIndex.find(sName);
    return it == m_RuleIndex.end() ? nullptr : it->second;
}

// ---- tsParseMatchInfo ----

void tsParseMatchInfo::Push()
{
    if (spare.empty())
    {
        frames.emplace_back();
        return;
    }
    frames.push_back(std::move(spare.back()));
    spare.pop_back();
}

void tsParseMatchInfo::Merge()
{
    if (frames.size() < 2)
        return;
    std::vector<tsParseMatch>& below = frames[frames.size() - 2];
    std::vector<tsParseMatch>& top = frames.back();
    if (below.empty())
        below.swap(top);
    else
        below.insert(below.end(), top.begin(), top.end());
    Drop();
}

void tsParseMatchInfo::Drop()
{
    frames.back().clear();
    spare.push_back(std::move(frames.back()));
    frames.pop_back();
}

void tsParseMatchInfo::Clear()
{
    while (!frames.empty())
        Drop();
}

void tsParseMatchInfo::Record(tcNode* pNode, const tsParserRule* pRule, int32_t nStart, int32_t nLength)
{
    if (frames.empty())
        Push();
    frames.back().push_back(tsParseMatch{pNode, pRule, nStart, nLength});
    if (pNode && pTouched)
        pTouched->insert(pNode);
}

const tsParserRule* tsParseMatchInfo::Label(const tsParserRule* pRule) const
{
    if (frames.empty() || frames.back().empty())
        return pRule;
    return frames.back().back().pRule;
}

// ---- tcParsePathGuard ----

tcParsePathGuard::tcParsePathGuard(const tsParserRule* pRule, const tsNodeEat& eat)
    : m_pRule(pRule), m_pNode(eat.pNode), m_nPos(eat.nPos)
{
    tsParsePath& path = t_Path;
    if (path.bAborted)
        return;
    if (path.nDepth >= kParserMaxNesting)
    {
        path.bAborted = true;
        return;
    }
    // The cursor only moves forward along a path (a child rule moves into the
    // children), so the entries at this cursor are the ones on top.
    for (const tcParsePathGuard* p = path.pTop; p && p->m_pNode == m_pNode && p->m_nPos == m_nPos;
         p = p->m_pPrevious)
        if (p->m_pRule == pRule)
            return;
    m_pPrevious = path.pTop;
    path.pTop = this;
    ++path.nDepth;
    m_bEntered = true;
}

tcParsePathGuard::~tcParsePathGuard()
{
    if (!m_bEntered)
        return;
    tsParsePath& path = t_Path;
    path.pTop = m_pPrevious;
    --path.nDepth;
}

// ---- tcParseCondition ----

bool tcParseCondition::PrepParseGraph(tcParser&, std::vector<std::wstring>&)
{
    return true;
}

// ---- tcParser ----

bool tcParser::PrepParseGraph(std::vector<std::wstring>& asErrors)
{
    if (!m_Rules.FindRule(L"root"))
    {
        asErrors.push_back(L"No root rule found");
        return false;
    }
    // Preparing resolves references, which changes where rules can start.
    m_Rules.NoteChanged();
    bool bOK = true;
    // Every rule is prepared, also after a failure, so that all errors show.
    for (tsParserRule* p : m_Rules.m_apRules)
        if (p->pCondition && !p->pCondition->PrepParseGraph(*this, asErrors))
            bOK = false;
    return bOK;
}

bool tcParser::Parse(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo)
{
    if (!eat.pNode || !pRule || !pRule->pCondition)
        return false;
    tsParsePath& path = t_Path;
    const bool bOutermost = path.nDepth == 0;
    if (bOutermost)
        path.bAborted = false;
    if (pInfo)
        pInfo->Push();
    bool bMatch = false;
    {
        tcParsePathGuard guard(pRule, eat);
        if (guard.Entered())
            bMatch = pRule->pCondition->ParseConditionTest(eat, pRule, pInfo);
    }
    if (bOutermost && path.bAborted)
    {
        path.bAborted = false;
        return false;
    }
    return bMatch;
}

// ---- tcParseConditionMatchRule ----

namespace
{
// Whether a condition can lead back to a rule: the structural ones can, and
// so can the excluded rule of "anynodeexcept:", which keeps its own guard.
bool tIsLeaf(const tcParseCondition* p)
{
    return !dynamic_cast<const tcParseConditionSequence*>(p) && !dynamic_cast<const tcParseOr*>(p) &&
           !dynamic_cast<const tcParseConditionOptional*>(p) && !dynamic_cast<const tcParseConditionMatchRule*>(p);
}
} // namespace

bool tcParseConditionMatchRule::PrepParseGraph(tcParser& parser, std::vector<std::wstring>& asErrors)
{
    if (m_pRule)
        return true;
    m_pRule = parser.m_Rules.FindRule(m_sRuleName);
    if (m_pRule)
    {
        m_bLeaf = m_pRule->pCondition && tIsLeaf(m_pRule->pCondition);
        return true;
    }
    asErrors.push_back(tStrFormat(L"Invalid user-rule name, rule not found:%s", m_sRuleName.c_str()));
    return false;
}

bool tcParseConditionMatchRule::ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule,
                                                   tsParseMatchInfo* pInfo)
{
    if (!m_pRule)
        return false;
    if (m_bLeaf && !pInfo)
        return m_pRule->pCondition->ParseConditionTest(eat, m_pRule, nullptr);
    // A leaf cannot lead back to a rule, so it needs no place on the path.
    if (m_bLeaf)
        return TestRecorded(eat, pRule, *pInfo);
    tcParsePathGuard guard(m_pRule, eat);
    if (!guard.Entered())
        return false;
    if (!pInfo)
    {
        tsNodeEat copy = eat;
        const bool bMatch = m_pRule->pCondition && m_pRule->pCondition->ParseConditionTest(copy, m_pRule, nullptr);
        if (bMatch)
            eat = copy;
        return bMatch;
    }
    return TestRecorded(eat, pRule, *pInfo);
}

bool tcParseConditionMatchRule::TestRecorded(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo& info)
{
    info.Push();
    // The reference's own record goes into no touched set.
    if (info.bRecordReferences)
        info.frames.back().push_back(tsParseMatch{eat.pNode, pRule, -1, -1});
    tsNodeEat copy = eat;
    const bool bMatch = m_pRule->pCondition && m_pRule->pCondition->ParseConditionTest(copy, m_pRule, &info);
    if (bMatch)
    {
        eat = copy;
        info.Merge();
    }
    else
        info.Drop();
    return bMatch;
}

// ---- tcParseOr ----

tcParseOr::~tcParseOr()
{
    for (tcParseCondition* p : m_apAlternatives)
        delete p;
}

bool tcParseOr::PrepParseGraph(tcParser& parser, std::vector<std::wstring>& asErrors)
{
    for (tcParseCondition* p : m_apAlternatives)
        if (p && !p->PrepParseGraph(parser, asErrors))
            return false;
    return true;
}

bool tcParseOr::ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule, tsParseMatchInfo* pInfo)
{
    for (tcParseCondition* p : m_apAlternatives)
    {
        if (!p)
            continue;
        tsNodeEat copy = eat;
        if (pInfo)
            pInfo->Push();
        if (p->ParseConditionTest(copy, pRule, pInfo))
        {
            eat = copy;
            if (pInfo)
                pInfo->Merge();
            return true;
        }
        if (pInfo)
            pInfo->Drop();
    }
    return false;
}

// ---- tcParseConditionOptional ----

tcParseConditionOptional::~tcParseConditionOptional()
{
    delete m_pInner;
}

bool tcParseConditionOptional::PrepParseGraph(tcParser& parser, std::vector<std::wstring>& asErrors)
{
    return !m_pInner || m_pInner->PrepParseGraph(parser, asErrors);
}

bool tcParseConditionOptional::ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule,
                                                  tsParseMatchInfo* pInfo)
{
    if (m_pInner)
        m_pInner->ParseConditionTest(eat, pRule, pInfo);
    return true;
}

// ---- tcParseConditionSequence ----

tcParseConditionSequence::~tcParseConditionSequence()
{
    for (tsRuleCondition& item : m_aItems)
    {
        delete item.pTextCondition;
        delete item.pCondition;
    }
}

bool tcParseConditionSequence::PrepParseGraph(tcParser& parser, std::vector<std::wstring>& asErrors)
{
    bool bOK = true;
    for (tsRuleCondition& item : m_aItems)
    {
        if (item.pCondition && !item.pCondition->PrepParseGraph(parser, asErrors))
            bOK = false;
        if (!item.sChildRule.empty())
        {
            item.pChildRuleKids = parser.m_Rules.FindRule(item.sChildRule);
            if (!item.pChildRuleKids)
            {
                asErrors.push_back(tStrFormat(L"ERROR:MatchRuleKids not found:%s", item.sChildRule.c_str()));
                bOK = false;
            }
        }
    }
    return bOK;
}

namespace
{
// The child rule of an element item, tested on the children of the node
// that the item just matched. Only a prefix of the children need match.
bool tTestChildRule(const tsRuleCondition& item, tcNode* pNode, tsParseMatchInfo* pInfo)
{
    const tsParserRule* pKids = item.pChildRuleKids;
    if (!pKids)
        return false;
    if (item.sChildRule == L"nil")
        return pNode->GetNumChildren() == 0;
    if (tSoftAssert(pKids->pCondition != nullptr, __FILE__, __LINE__, "pChildRuleKids->pCondition!=NULL"))
        return false;
    tsNodeEat kids;
    kids.pNode = pNode->GetNumChildren() ? pNode->GetChild(0) : nullptr;
    tcParsePathGuard guard(pKids, kids);
    if (!guard.Entered())
        return false;
    return pKids->pCondition->ParseConditionTest(kids, pKids, pInfo);
}
} // namespace

bool tcParseConditionSequence::ParseConditionTest(tsNodeEat& eat, const tsParserRule* pRule,
                                                  tsParseMatchInfo* pInfo)
{
    for (const tsRuleCondition& item : m_aItems)
    {
        tcNode* pNode = eat.pNode;
        if (item.pElement)
        {
            if (!pNode || pNode->GetElement() != item.pElement)
            {
                if (item.bOptional)
                    continue;
                return false;
            }
            if (pInfo)
                pInfo->Record(pNode, pRule, -1, -1);
            if (!item.sChildRule.empty())
            {
                if (pInfo)
                    pInfo->Push();
                const bool bKids = tTestChildRule(item, pNode, pInfo);
                if (pInfo)
                {
                    if (bKids)
                        pInfo->Merge();
                    else
                        pInfo->Drop();
                }
                // A failing child rule fails the sequence, optional or not.
                if (!bKids)
                    return false;
            }
            tAdvance(eat);
        }
        else if (item.pCondition)
        {
            if (!item.pCondition->ParseConditionTest(eat, pRule, pInfo))
                return false;
        }
        else if (item.pTextCondition)
        {
            int nStart = 0, nLength = 0;
            if (!tIsTextNode(pNode) || !item.pTextCondition->Test(pNode, eat.nPos, nStart, nLength))
            {
                if (item.bOptional)
                    continue;
                return false;
            }
            if (pInfo)
                pInfo->Record(pNode, pRule, nStart, nLength);
            eat.nPos = nStart + nLength;
            if (eat.nPos >= tTextLength(pNode))
                tAdvance(eat);
        }
        else if (!item.bTextNode)
        {
            // An empty item (also an "elem:" item whose type was not found)
            // consumes nothing.
        }
        else
        {
            if (!tIsTextNode(pNode) || (!item.sExactText.empty() && item.sExactText != tTextOfNode(pNode)))
            {
                if (item.bOptional)
                    continue;
                return false;
            }
            if (pInfo)
                pInfo->Record(pNode, pRule, eat.nPos, tTextLength(pNode) - eat.nPos);
            tAdvance(eat);
        }
    }
    return true;
}
