/*
 * Checks how widget trees are owned, destroyed and redrawn, and how two managers wrap such a tree.
 * Widgets that log their own redraw, destroy and delete make the order of events visible, so most
 * checks compare a whole log. A parent owns the children added to it and deletes them after
 * calling their DestroyWidget; the widget on which destruction begins is not deleted by that call.
 * The HTML manager adds a register of element ids, which is emptied together with the tree.
 */
#include "foundation/vkWidget.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using tLog = std::vector<std::string>;

// A widget that writes every redraw, destroy and delete into a shared log.
class tcRecordingWidget : public tcWidget
{
public:
    // The log is held by reference and written to even from the destructor, so it has to outlive
    // the widget.
    tcRecordingWidget(std::string sName, tLog& log) : m_sName(std::move(sName)), m_Log(log) {}
    ~tcRecordingWidget() override { m_Log.push_back("delete " + m_sName); }
    void RedrawWidget() override { m_Log.push_back("redraw " + m_sName); }
    void DestroyWidget() override { m_Log.push_back("destroy " + m_sName); }

private:
    std::string m_sName;
    tLog& m_Log;
};

// root ── a ── a1
//      │    └─ a2
//      └─ b
struct tsTree
{
    // Comes before root because members are destroyed in reverse order, and root still writes to
    // the log when it goes.
    tLog log;
    // A plain member while the others come from new: the tree deletes children but must leave the
    // widget it was called on, or this one would be freed wrongly.
    tcRecordingWidget root{"root", log};
    tcRecordingWidget* a = new tcRecordingWidget("a", log);
    tcRecordingWidget* a1 = new tcRecordingWidget("a1", log);
    tcRecordingWidget* a2 = new tcRecordingWidget("a2", log);
    tcRecordingWidget* b = new tcRecordingWidget("b", log);
    tsTree()
    {
        root.AddChildWidget(a);
        root.AddChildWidget(b);
        a->AddChildWidget(a1);
        a->AddChildWidget(a2);
    }
    // Frees the children that a test has left in the tree. After a test has called DestroyTree
    // itself there are none left, and only root logs another destroy.
    ~tsTree() { root.DestroyTree(); }
};
}

TEST(WidgetTree, DestroyTreeDestroysDescendantsFirstAndKeepsItsOwnWidget)
{
    tsTree t;
    // A null child is ignored, so the count below stays at two.
    t.root.AddChildWidget(nullptr);
    ASSERT_EQ(t.root.GetChildren().size(), 2u);
    EXPECT_EQ(t.a1->GetParent(), t.a);

    t.root.DestroyTree();
    // Each subtree is finished before the next begins, and a widget is deleted straight after its
    // destroy call. A parent therefore still exists while its children go.
    EXPECT_EQ(t.log, (tLog{"destroy a1", "delete a1", "destroy a2", "delete a2", "destroy a", "delete a", "destroy b",
                           "delete b", "destroy root"}));
    EXPECT_TRUE(t.root.GetChildren().empty());
}

// Called on a widget in the middle of the tree, it removes what lies below and keeps the link to
// the parent, so new children can be added afterwards.
TEST(WidgetTree, DestroyChildrenLeavesTheWidgetAndItsParent)
{
    tsTree t;
    t.a->DestroyChildren();
    EXPECT_EQ(t.log, (tLog{"destroy a1", "delete a1", "destroy a2", "delete a2"}));
    EXPECT_TRUE(t.a->GetChildren().empty());
    EXPECT_EQ(t.a->GetParent(), &t.root);
    EXPECT_EQ(t.root.GetChildren().size(), 2u);
}

// Marks on a1 or a2 are not reported when root is asked, since they lie two levels down. A caller
// that relies on this answer alone would miss them.
TEST(WidgetTree, RequiresRedrawLooksAtTheWidgetAndItsDirectChildrenOnly)
{
    tsTree t;
    const struct
    {
        const char* sMarked;
        bool bRequires;
    } aCases[] = {{"", false}, {"root", true}, {"a", true}, {"b", true}, {"a1", false}, {"a2", false}};
    const std::map<std::string, tcWidget*> aByName{{"root", &t.root}, {"a", t.a}, {"a1", t.a1}, {"a2", t.a2}, {"b", t.b}};
    for (const auto& c : aCases)
    {
        // Sets or clears the mark on every widget, so none is left over from the previous row; the
        // empty name matches no widget and clears them all.
        for (const auto& [sName, p] : aByName)
            p->SetRedrawPending(sName == c.sMarked);
        EXPECT_EQ(t.root.TreeRequiresRedraw(), c.bRequires) << "marked: " << c.sMarked;
    }
}

TEST(WidgetTree, RedrawVisitsParentsBeforeChildrenAndClearsEveryMark)
{
    tsTree t;
    t.root.SetRedrawPending(true);
    t.b->SetRedrawPending(true);
    t.root.TreeRedraw();
    // Only marked widgets are redrawn: a is passed over although its parent was marked.
    EXPECT_EQ(t.log, (tLog{"redraw root", "redraw b"}));

    // A marked grandchild is redrawn although the top two levels show nothing.
    t.log.clear();
    t.a2->SetRedrawPending(true);
    t.b->SetRedrawPending(true);
    t.a->SetRedrawPending(true);
    EXPECT_TRUE(t.root.TreeRequiresRedraw());
    t.root.TreeRedraw();
    // The order follows the tree and not the order in which the marks were set, which was a2, b,
    // a.
    EXPECT_EQ(t.log, (tLog{"redraw a", "redraw a2", "redraw b"}));
    for (const tcWidget* p : std::vector<const tcWidget*>{&t.root, t.a, t.a1, t.a2, t.b})
        EXPECT_FALSE(p->IsRedrawPending());
    EXPECT_FALSE(t.root.TreeRequiresRedraw());

    t.log.clear();
    t.root.TreeRedraw();
    EXPECT_TRUE(t.log.empty());
}

// DestroyObjectTree empties the tree but keeps the root for further use, while Destroy removes the
// root as well. Calling Init on a filled manager first destroys the existing children.
TEST(WidgetManager, InitReplacesTheTreeAndDestroyDeletesTheRoot)
{
    tLog log;
    tcWidgetManager manager;
    EXPECT_EQ(manager.GetRootWidget(), nullptr);
    manager.DestroyObjectTree(); // nothing yet
    tcWidget* pRoot = manager.Init();
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(manager.GetRootWidget(), pRoot);
    pRoot->AddChildWidget(new tcRecordingWidget("x", log));
    manager.DestroyObjectTree();
    EXPECT_EQ(log, (tLog{"destroy x", "delete x"}));
    EXPECT_EQ(manager.GetRootWidget(), pRoot);

    pRoot->AddChildWidget(new tcRecordingWidget("y", log));
    manager.Init();
    EXPECT_EQ(log.back(), "delete y");
    // The root is asked for again because Init may have replaced the one in pRoot.
    manager.GetRootWidget()->AddChildWidget(new tcRecordingWidget("z", log));
    manager.Destroy();
    EXPECT_EQ(manager.GetRootWidget(), nullptr);
    EXPECT_EQ(log.back(), "delete z");
}

// Before Init there is no root to own a widget, so the call takes nothing over and registers no
// id. The unique_ptr remains the owner, and the log is checked while the widget is still alive.
TEST(HTMLWidgetManager, AddWidgetBeforeInitDoesNothingAndLeavesTheWidgetToTheCaller)
{
    tLog log;
    auto pWidget = std::make_unique<tcRecordingWidget>("early", log);
    {
        CHTMLWidgetManager manager;
        manager.AddWidget(pWidget.get(), "entry1");
        manager.AddElementID("status1");
        EXPECT_FALSE(manager.HasElementID("entry1"));
        EXPECT_FALSE(manager.HasElementID("status1"));
        EXPECT_EQ(manager.GetWidgetManager(), nullptr);
        manager.Reset();
        EXPECT_EQ(pWidget->GetParent(), nullptr);
    }
    EXPECT_TRUE(log.empty()); // neither destroyed nor deleted by the manager
}

TEST(HTMLWidgetManager, ResetKeepsTheRootAndForgetsEveryID)
{
    tLog log;
    CHTMLWidgetManager manager;
    tcWidget* pRoot = manager.Init();
    ASSERT_NE(pRoot, nullptr);
    auto* pEntry = new tcRecordingWidget("entry", log);
    manager.AddWidget(pEntry, "entry1");
    manager.AddElementID("status1");
    EXPECT_EQ(pEntry->GetParent(), pRoot);
    EXPECT_TRUE(manager.HasElementID("entry1"));
    EXPECT_TRUE(manager.HasElementID("status1"));
    // Ids are matched whole and with regard to case, so neither "Entry1" nor "entry" is found.
    EXPECT_FALSE(manager.HasElementID("Entry1"));
    EXPECT_FALSE(manager.HasElementID("entry"));
    EXPECT_EQ(manager.GetWidgetElementID(pEntry), "entry1");

    // Adding the widget again only replaces its id; it is owned once.
    manager.AddWidget(pEntry, "entry2");
    // The widget now answers with its new id, but the old one stays known to HasElementID until
    // the next Reset, as the check below shows.
    EXPECT_EQ(manager.GetWidgetElementID(pEntry), "entry2");
    EXPECT_EQ(pRoot->GetChildren().size(), 1u);
    EXPECT_TRUE(manager.HasElementID("entry1"));

    manager.Reset();
    EXPECT_EQ(log, (tLog{"destroy entry", "delete entry"}));
    // The same root is still in place, so pointers to it stay valid across a Reset.
    EXPECT_EQ(manager.GetWidgetManager()->GetRootWidget(), pRoot);
    EXPECT_FALSE(manager.HasElementID("entry2"));
    EXPECT_FALSE(manager.HasElementID("status1"));
    EXPECT_EQ(manager.GetWidgetElementID(pEntry), "");

    // No new Init is needed before the next widget.
    manager.AddWidget(new tcRecordingWidget("next", log), "entry3");
    EXPECT_TRUE(manager.HasElementID("entry3"));
    EXPECT_EQ(pRoot->GetChildren().size(), 1u);
    // Cleared so that the next comparison shows only what Init itself destroys.
    log.clear();
    manager.Init();
    EXPECT_EQ(log, (tLog{"destroy next", "delete next"}));
    EXPECT_FALSE(manager.HasElementID("entry3"));
    manager.AddWidget(new tcRecordingWidget("last", log), "entry4");
    log.clear();
    manager.Destroy();
    EXPECT_EQ(log, (tLog{"destroy last", "delete last"}));
    EXPECT_EQ(manager.GetWidgetManager(), nullptr);
    EXPECT_FALSE(manager.HasElementID("entry4"));
}

// The manager's scope ends before the log is checked. A widget that brings its own children hands
// over the whole subtree, and the inner one goes first.
TEST(HTMLWidgetManager, DestructorDeletesTheWholeTree)
{
    tLog log;
    {
        CHTMLWidgetManager manager;
        manager.Init();
        auto* pOuter = new tcRecordingWidget("outer", log);
        pOuter->AddChildWidget(new tcRecordingWidget("inner", log));
        manager.AddWidget(pOuter, "outer");
    }
    EXPECT_EQ(log, (tLog{"destroy inner", "delete inner", "destroy outer", "delete outer"}));
}
