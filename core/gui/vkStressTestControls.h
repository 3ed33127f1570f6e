// Ready-made stress-test actions on the toolkit's controls.
#pragma once

#include "foundation/vkStressTest.h"

#include <string>

class wxWindow;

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
