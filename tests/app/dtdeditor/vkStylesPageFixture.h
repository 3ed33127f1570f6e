// The styles page inside the real editor in styles mode: a schema with an
// integer attribute and a list attribute, a scripted colour dialog and an
// injected font list.
#pragma once

#include "vkCaptureStdout.h"
#include "vkStylePagesSupport.h"

#include "dtdeditor/DlgDTD_Styles.h"
#include "dtdeditor/DlgDTD_StylesAdvanced.h"
#include "dtdeditor/DlgDTD_StylesBorders.h"
#include "dtdeditor/DlgDTD_StylesIndents.h"
#include "foundation/vkFonts.h"
#include "model/vkSchemaEdit.h"

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <string>

namespace qdtd
{
// Rows of the fixture's style list.
enum : int
{
    // Values are row positions in the list, so the gaps (4, 7 and 9) are rows without a name here;
    // ROW_COUNT is one past ROW_NUMBER.
    ROW_ENTRY = 0,
    ROW_LEMMASIGN = 1,
    ROW_SENSE = 2,
    ROW_GLOSS = 3,
    ROW_ONE = 5,
    ROW_NOTE = 6,
    ROW_EXAMPLE = 8,
    ROW_NUMBER = 10,
    ROW_COUNT = 11,
};

// A test calls OpenStyles first, because Click and ShowTab reach the page through pDlg->m_pStyles.
class tcStylesPageTest : public tcDTDDialogTest
{
protected:
    void SetUp() override
    {
        tcDTDDialogTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be checked
        // here before the document is touched.
        if (IsSkipped())
            return;
        tcDTD& dtd = *t.doc.GetDTD();
        pList = new tcAttrList(L"Colour");
        pList->SetID(dtd.AssignListID());
        pList->AddListItem(static_cast<int>(dtd.AssignListID()), L"red", true);
        dtd.AddAttrListLoad(pList);
        pOne = qtest::AddAttr(t.pSenseType, 23, ATTR_LIST, L"One", ATTRDEF_IMPLIED, nullptr, pList);
        pNumber = qtest::AddAttr(t.pExampleType, 32, ATTR_NDATA, L"Number");
        // Copied before Clear, since the font list is global and TearDown puts this copy back.
        asOldFonts = g_FontFaces;
        g_FontFaces.Clear();
        for (const wchar_t* s : {L"Alpha Sans", L"Beta Serif", L"Gamma Mono"})
            g_FontFaces.Add(s);
        oldPicker = g_fStylesColourPicker;
        // pickedColour is read at each call, so a test can change the answer between two clicks;
        // until it sets one, the answer is an invalid wxColour.
        g_fStylesColourPicker = [this](wxWindow*, const wxColour& start) {
            startColours.push_back(start);
            return pickedColour;
        };
        nChanged = 0;
        // The lambda captures nothing; the fixture arrives as p, and the same pointer is the key
        // for RemoveHandler.
        Evt_StylesChanged.AddHandler(this, [](tcEvent*, void* p, void*, void*) {
            ++static_cast<tcStylesPageTest*>(p)->nChanged;
        });
    }
    void TearDown() override
    {
        // Removed before the base teardown, so that changes announced during it no longer reach
        // the counter.
        Evt_StylesChanged.RemoveHandler(this);
        tcDTDDialogTest::TearDown();
        g_fStylesColourPicker = oldPicker;
        g_FontFaces = asOldFonts;
    }
    CStyles* OpenStyles(tcElement* pPreselect = nullptr)
    {
        Open(1, pPreselect);
        EXPECT_NE(nullptr, pDlg->m_pStyles);
        return pDlg->m_pStyles;
    }
    // A click on a row of the style list; the text of any warning.
    std::string Click(int nRow)
    {
        // The capture spans the event pumping in ClickRow, so output of handlers that run there is
        // included.
        return qtest::tCaptureStdout([&] { ClickRow(pDlg->m_pStyles->m_pListStyles, nRow); });
    }
    // The user picks an entry: the choice changes, then its event is sent.
    static void Pick(wxChoice* p, int n)
    {
        // SetSelection sends no event by itself, hence the one built by hand below.
        p->SetSelection(n);
        wxCommandEvent event(wxEVT_CHOICE, p->GetId());
        event.SetEventObject(p);
        event.SetInt(n);
        event.SetString(p->GetString(static_cast<unsigned>(n)));
        p->GetEventHandler()->ProcessEvent(event);
    }
    static void Press(wxButton* p)
    {
        wxCommandEvent event(wxEVT_BUTTON, p->GetId());
        event.SetEventObject(p);
        p->GetEventHandler()->ProcessEvent(event);
    }
    static std::string Sel(wxChoice* p)
    {
        return p->GetStringSelection().ToStdString(wxConvUTF8);
    }
    void ShowTab(int n)
    {
        ShowEditorPage(pDlg, pDlg->m_pStyles);
        pDlg->m_pStyles->m_pNotebook->SetSelection(static_cast<size_t>(n));
        qtest::PumpEvents(100);
    }
    static std::string CSV(tcStyle* p) { return p ? p->GetStyleAsCSVString().ToStdString(wxConvUTF8) : ""; }
    static size_t Count(const std::string& s, const std::string& sPart)
    {
        size_t n = 0;
        // Restarts one character after each hit, so overlapping matches count: "aa" in "aaa" gives
        // 2.
        for (size_t i = s.find(sPart); i != std::string::npos; i = s.find(sPart, i + 1))
            ++n;
        return n;
    }

    tcAttrList* pList = nullptr;
    tcAttribute* pOne = nullptr;
    tcAttribute* pNumber = nullptr;
    wxArrayString asOldFonts;
    tfStylesColourPicker oldPicker;
    wxColour pickedColour;
    std::vector<wxColour> startColours;
    int nChanged = 0;
};
}
