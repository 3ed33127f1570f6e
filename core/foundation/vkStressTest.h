// The core of the program's stress testers: a weighted list of actions, the
// tester that performs one at random on each tick, and ready-made actions on
// the toolkit's controls. All random choices use the C library's rand(),
// which the program seeds once. Main thread only: the actions touch windows.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class wxWindow;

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

// tcAction_wxWidgetsControl works on the control with the id inside the
// window (the window itself or a descendant). A null window, a negative id,
// a missing control or one of another kind make the action do nothing.
class tcAction_wxWidgetsControl : public tcActionFunc
{
public:
    tcAction_wxWidgetsControl(wxWindow* pWindow, int nID) : m_pWindow(pWindow), m_nID(nID) {}

protected:
    // The window with the id in m_pWindow's tree, or null.
    wxWindow* FindControl() const;

    wxWindow* m_pWindow;
    int m_nID;
};

// Queues a button click with the control id to the window's own handler.
class tcActionPressButton : public tcAction_wxWidgetsControl
{
public:
    using tcAction_wxWidgetsControl::tcAction_wxWidgetsControl;
    void DoAction() override;
};

// Inverts a check box and queues its check-box event.
class tcActionToggleCheckbox : public tcAction_wxWidgetsControl
{
public:
    using tcAction_wxWidgetsControl::tcAction_wxWidgetsControl;
    void DoAction() override;
};

// Selects a random item of a choice control and queues its choice event.
class tcActionRandomChoiceSelect : public tcAction_wxWidgetsControl
{
public:
    using tcAction_wxWidgetsControl::tcAction_wxWidgetsControl;
    void DoAction() override;
};

// Selects and focuses a random row of a list control.
class tcAction_wxListCtrlRandomSelect : public tcAction_wxWidgetsControl
{
public:
    using tcAction_wxWidgetsControl::tcAction_wxWidgetsControl;
    void DoAction() override;
};

// Selects a random row, then has the list process an item-activated event
// without an item (index -1), so that handlers take the row from the
// selection.
class tcAction_wxListCtrlDoubleClick : public tcAction_wxListCtrlRandomSelect
{
public:
    using tcAction_wxListCtrlRandomSelect::tcAction_wxListCtrlRandomSelect;
    void DoAction() override;
};

// Selects a notebook page (a negative page: a random one), modulo the page
// count, with the page-changing and page-changed events of a user's click.
class tcAction_wxNotebookSelect : public tcAction_wxWidgetsControl
{
public:
    tcAction_wxNotebookSelect(wxWindow* pWindow, int nID, int nPage)
        : tcAction_wxWidgetsControl(pWindow, nID), m_nPage(nPage)
    {
    }
    void DoAction() override;

private:
    int m_nPage;
};

// Replaces a text control's value by a random text (tGenRandomJumble), which
// sends the control's text-changed event. A null character set empties it.
class tcActionRandomText : public tcAction_wxWidgetsControl
{
public:
    tcActionRandomText(wxWindow* pWindow, int nID, int nShortest, int nLongest, const wchar_t* sCharacterSet);
    void DoAction() override;

private:
    int m_nShortest;
    int m_nLongest;
    bool m_bHaveSet;
    std::wstring m_sCharacterSet;
};

// A random text of nShortest to nLongest characters (a longest below the
// shortest counts as the shortest), each drawn from the set. A null or
// empty set gives "" without drawing.
std::wstring tGenRandomJumble(int nShortest, int nLongest, const wchar_t* sCharacterSet);
