// The section window's accelerators, pressed as real keys.
#include "vkDisplayInputLock.h"
#include "../../support/vkSectionFixture.h"

#include "corpus/DlgCorpSearch.h"
#include "options/vkFieldEditControl.h"
#include "panels/Section_Search.h"
#include "panels/WQXMLEditor.h"

#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <functional>

namespace
{
// Presses the key on the focused entry list and runs the events until what
// it does is done, or for a moment when it is to do nothing.
void Press(wxUIActionSimulator& sim, int nKey, int nModifiers, const std::function<bool()>& fDone = nullptr)
{
    sim.Char(nKey, nModifiers);
    if (fDone)
        qtest::PumpUntil(fDone);
    else
        qtest::PumpEvents(60);
}
} // namespace

TEST_F(tcSectionTest, FunctionKeysSelectPagesAndAltKeysMoveInTheList)
{
    tcDisplayInputLock input;
    qtest::tcExportFixture& f = Doc();
    OpenFrame(std::string(), wxSize(1000, 700));
    CSection* p = OpenSection(&f.doc, f.pSection1, m_pFrame->GetClientSize());
    m_pFrame->Raise();
    qtest::PumpEvents(100);
    p->m_pEntryList->SetFocus();
    wxUIActionSimulator sim;
    // Without a window manager keys go to the window under the pointer.
    sim.MouseMove(p->m_pEntryList->GetScreenRect().GetPosition() + wxPoint(20, 40));
    qtest::PumpEvents(100);

    // The search and corpus pages hand the focus to their query boxes.
    auto fSearchBox = [p]() -> wxWindow* { return p->SearchPage() ? p->SearchPage()->m_pSearchText : nullptr; };
    auto fCorpusBox = [p]() -> wxWindow* {
        return p->m_pCorpusSearch ? static_cast<wxWindow*>(p->m_pCorpusSearch->GetSearchBox()) : nullptr;
    };
    struct
    {
        int nKey;
        int nPage;
        std::function<wxWindow*()> fFocus;
    } aPages[] = {{WXK_F3, 2, fSearchBox}, {WXK_F1, 0, nullptr}, {WXK_F5, 4, nullptr},
                  {WXK_F2, 1, nullptr},    {WXK_F4, 3, nullptr}, {WXK_F6, 5, fCorpusBox}};
    for (const auto& c : aPages)
    {
        p->m_pEntryList->SetFocus();
        Press(sim, c.nKey, wxMOD_NONE, [&] { return p->m_pNotebook->GetSelection() == c.nPage; });
        EXPECT_EQ(p->m_pNotebook->GetSelection(), c.nPage) << c.nKey - WXK_F1 + 1;
        if (c.fFocus)
        {
            qtest::PumpUntil([&] { return c.fFocus() && wxWindow::FindFocus() == c.fFocus(); });
            EXPECT_TRUE(c.fFocus() && wxWindow::FindFocus() == c.fFocus()) << c.nKey - WXK_F1 + 1;
        }
    }
    // F7 is the XML editor's page, built by the key that shows it.
    p->m_pEntryList->SetFocus();
    Press(sim, WXK_F7, wxMOD_NONE, [&] { return p->m_pNotebook->GetSelection() == 6; });
    EXPECT_EQ(p->m_pNotebook->GetSelection(), 6);
    ASSERT_NE(p->m_pXMLEditor, nullptr);
    EXPECT_EQ(p->m_pNotebook->GetPage(6), p->m_pXMLEditor);

    // From a middle row to the first and then the last entry.
    const int nLast = p->m_pEntryList->GetItemCount() - 1;
    ASSERT_GE(nLast, 2);
    p->SetSelectedEntry(p->GetLemmaListEntry(1)->GetID());
    ASSERT_EQ(p->m_pSelectedEntry, p->GetLemmaListEntry(1));
    p->m_pEntryList->SetFocus();
    Press(sim, WXK_HOME, wxMOD_ALT, [&] { return p->m_pSelectedEntry == p->GetLemmaListEntry(0); });
    EXPECT_EQ(p->m_pSelectedEntry, p->GetLemmaListEntry(0));
    p->m_pEntryList->SetFocus();
    Press(sim, WXK_END, wxMOD_ALT, [&] { return p->m_pSelectedEntry == p->GetLemmaListEntry(nLast); });
    EXPECT_EQ(p->m_pSelectedEntry, p->GetLemmaListEntry(nLast));
    // The X server's own keys turn Ctrl+Alt+F8 into a console switch; a
    // desktop session leaves it to the program, so the test display does.
    if (std::system("setxkbmap -option srvrkeys:none >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "setxkbmap is missing: Ctrl+Alt+F8 cannot reach the program on this display";
    qtest::PumpEvents(100);
    p->m_pEntryList->SetFocus();
    // The entry-script handler logs its name.
    bool bEntryLua = false;
    auto EntryLuaLogged = [&] {
        bEntryLua = bEntryLua || Log().find("OnEntryLua") != std::string::npos;
        vkLogInit(wxString::FromUTF8(m_sLog).wc_str());
        m_bLogOpen = true;
        return bEntryLua;
    };
    EntryLuaLogged();
    bEntryLua = false;
    Press(sim, WXK_F8, wxMOD_ALT | wxMOD_CONTROL, EntryLuaLogged);
    EXPECT_TRUE(bEntryLua);

    const int nWidth = p->m_nSidePanelWidth;
    p->m_pEntryList->SetFocus();
    Press(sim, WXK_RIGHT, wxMOD_ALT | wxMOD_CONTROL | wxMOD_SHIFT,
          [&] { return p->m_nSidePanelWidth != nWidth; });
    EXPECT_EQ(p->m_nSidePanelWidth, nWidth + 1);
    p->m_pEntryList->SetFocus();
    Press(sim, WXK_LEFT, wxMOD_ALT | wxMOD_CONTROL | wxMOD_SHIFT,
          [&] { return p->m_nSidePanelWidth == nWidth; });
    EXPECT_EQ(p->m_nSidePanelWidth, nWidth);
}
