// The core of the program's stress testers: a weighted list of actions and
// the tester that performs one at random on each tick (the ready-made
// actions on the toolkit's controls are in gui/vkStressTestControls.h). All
// random choices use the C library's rand(), which the program seeds once.
// Main thread only: the actions touch windows.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

// tcActionFunc is something a tester can do; the program derives its own.
class tcActionFunc
{
public:
    virtual ~tcActionFunc() = default;
    virtual void DoAction() = 0;
};

// tcAction is one entry of an action list: the id of the control it works
// on, its weight (0: never picked), its name and description, and the
// action object it owns (may be null).
class tcAction
{
public:
    tcAction(unsigned int uID, unsigned int uWeight, const std::string& sName, const std::string& sDescription,
             tcActionFunc* pAction);
    virtual ~tcAction();

    unsigned int m_uID;
    unsigned int m_uWeight;
    std::string m_sName;
    std::string m_sDescription;
    tcActionFunc* m_pAction;

    tcAction(const tcAction&) = delete;
    tcAction& operator=(const tcAction&) = delete;
};

// tcActionList holds the entries in the order they were added and maps each
// id to the last entry added with it.
class tcActionList
{
public:
    tcActionList() = default;
    // Deletes every entry and with it its action object.
    virtual ~tcActionList();

    // Appends an entry and maps the id to it; the action's ownership passes.
    // An entry added before under the same id stays in the list.
    void AddAction(unsigned int uID, unsigned int uWeight, const std::string& sName, const std::string& sDescription,
                   tcActionFunc* pAction);
    // The entry mapped to the id, or null.
    tcAction* GetActionByID(unsigned int uID) const;
    // The entry at that position, or null.
    tcAction* GetActionByIndex(unsigned int uIndex) const;
    unsigned int GetNumActions() const { return static_cast<unsigned int>(m_apActions.size()); }
    // The sum of all weights (unsigned 32-bit).
    unsigned int GetTotalWeights() const;
    // The position where the weighted walk for w stops: the first entry of
    // weight g != 0 with w <= g, w going down by each weight passed. The
    // number of entries when the walk passes the end.
    int GetActionByWeightedIndex(int w) const;
    // The position of an entry drawn with probability weight / total; -1
    // when the list is empty or every weight is 0.
    int GenerateRandomAction() const;

    tcActionList(const tcActionList&) = delete;
    tcActionList& operator=(const tcActionList&) = delete;

private:
    std::vector<std::unique_ptr<tcAction>> m_apActions;
    std::map<unsigned int, tcAction*> m_aByID;
};

// tcStressTest is a tester that the program calls on every tick.
class tcStressTest
{
public:
    virtual ~tcStressTest() = default;
    virtual int Tick() = 0;
};

// tcStressTestGenericActionList performs one random action of its list on
// each tick. A derived tester fills the list and sets the tick result to -1
// when the window it drives is gone.
class tcStressTestGenericActionList : public tcStressTest
{
public:
    tcStressTestGenericActionList() = default;

    // DoRandomAction.
    int Tick() override;
    // Draws an entry and performs the action of the entry mapped to its id
    // (for a repeated id, the last one added); returns the tick result.
    int DoRandomAction();

    tcActionList& GetActionList() { return m_ActionList; }
    int GetTickResult() const { return m_nTickResult; }

protected:
    tcActionList m_ActionList;
    int m_nTickResult = 0;
};

// A random text of nShortest to nLongest characters (a longest below the
// shortest counts as the shortest), each drawn from the set. A null or
// empty set gives "" without drawing.
std::wstring tGenRandomJumble(int nShortest, int nLongest, const wchar_t* sCharacterSet);
