#include "foundation/vkStressTest.h"

#include "foundation/vkDebug.h"

#include <cstdlib>

// --- Action list --------------------------------------------------------------

tcAction::tcAction(unsigned int uID, unsigned int uWeight, const std::string& sName, const std::string& sDescription,
                   tcActionFunc* pAction)
    : m_uID(uID), m_uWeight(uWeight), m_sName(sName), m_sDescription(sDescription), m_pAction(pAction)
{
}

tcAction::~tcAction() { delete m_pAction; }

tcActionList::~tcActionList()
{
    m_aByID.clear();
    m_apActions.clear();
}

void tcActionList::AddAction(unsigned int uID, unsigned int uWeight, const std::string& sName,
                             const std::string& sDescription, tcActionFunc* pAction)
{
    m_apActions.push_back(std::make_unique<tcAction>(uID, uWeight, sName, sDescription, pAction));
    m_aByID[uID] = m_apActions.back().get();
}

tcAction* tcActionList::GetActionByID(unsigned int uID) const
{
    auto it = m_aByID.find(uID);
    return it == m_aByID.end() ? nullptr : it->second;
}

tcAction* tcActionList::GetActionByIndex(unsigned int uIndex) const
{
    return uIndex < m_apActions.size() ? m_apActions[uIndex].get() : nullptr;
}

unsigned int tcActionList::GetTotalWeights() const
{
    unsigned int uTotal = 0;
    for (const auto& p : m_apActions)
        uTotal += p->m_uWeight;
    return uTotal;
}

int tcActionList::GetActionByWeightedIndex(int w) const
{
    unsigned int u = static_cast<unsigned int>(w);
    for (size_t i = 0; i < m_apActions.size(); ++i)
    {
        const unsigned int g = m_apActions[i]->m_uWeight;
        if (g != 0 && u <= g)
            return static_cast<int>(i);
        u -= g;
    }
    return static_cast<int>(m_apActions.size());
}

int tcActionList::GenerateRandomAction() const
{
    const unsigned int uTotal = GetTotalWeights();
    if (m_apActions.empty() || uTotal == 0)
        return -1;
    const unsigned int w = static_cast<unsigned int>(std::rand()) % uTotal + 1;
    return GetActionByWeightedIndex(static_cast<int>(w));
}

// --- Tester -------------------------------------------------------------------

int tcStressTestGenericActionList::Tick() { return DoRandomAction(); }

int tcStressTestGenericActionList::DoRandomAction()
{
    const int nIndex = m_ActionList.GenerateRandomAction();
    const tcAction* pChosen = nIndex < 0 ? nullptr : m_ActionList.GetActionByIndex(static_cast<unsigned int>(nIndex));
    if (!pChosen)
        return m_nTickResult;
    // The map holds the last entry added for each id, so a repeated id
    // performs the later entry's action.
    tcAction* pAction = m_ActionList.GetActionByID(pChosen->m_uID);
    if (pAction && pAction->m_pAction)
        pAction->m_pAction->DoAction();
    return m_nTickResult;
}

std::wstring tGenRandomJumble(int nShortest, int nLongest, const wchar_t* sCharacterSet)
{
    if (!sCharacterSet || !*sCharacterSet)
        return std::wstring();
    const std::wstring sSet(sCharacterSet);
    if (nLongest < nShortest)
        nLongest = nShortest;
    // In 64 bits, so that the span of any two ints fits.
    const long long nSpan = static_cast<long long>(nLongest) - nShortest + 1;
    const long long nLength = nShortest + std::rand() % nSpan;
    std::wstring s;
    if (nLength > 0)
        s.reserve(static_cast<size_t>(nLength));
    for (long long i = 0; i < nLength; ++i)
        s += sSet[static_cast<size_t>(std::rand()) % sSet.size()];
    return s;
}
