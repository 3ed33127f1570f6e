// The Lists and Masks pages inside the real dialog: a list "Colour" that
// three attributes of Sense use (one of each list type), senses under both
// entries, scripted prompts, confirmations and file dialogs.
#pragma once

#include "vkDTDFixture.h"
#include "vkScreenshot.h"

#include "dtdeditor/DlgDTD_Lists.h"
#include "dtdeditor/DlgDTD_Masks.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkPrompt.h"

#include <wx/notebook.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

namespace qdtd
{
// Does nothing unless the environment variable names a directory, so ordinary runs write no files.
inline void ListsScreenshot(const char* sName)
{
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/" + sName).c_str());
}

// Answers every prompt of the page from queues and records what was asked;
// an empty queue cancels.
class tcPageScript
{
public:
    // Installs three global answerers that capture this object, so one script should be alive at a
    // time. A second would replace the first one's answers, and its end would remove them.
    tcPageScript()
    {
        tPromptSetTextAnswerer([this](const std::wstring& sMessage, const std::wstring&,
                                      const std::vector<std::wstring>&, std::vector<std::wstring>& asTexts) {
            // Recorded before the queue is looked at, so a cancelled prompt still appears in
            // asMessages.
            asMessages.push_back(sMessage);
            if (asTexts.empty() || asText.empty())
                return false;
            // Fills the first field alone. Further fields of a prompt keep the text they came
            // with.
            asTexts[0] = asText.front();
            asText.pop_front();
            return true;
        });
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long, int) {
            asBoxes.push_back(sText);
            // The same answer goes to every box until the test changes bYes, whatever buttons the
            // box offers.
            return bYes ? wxYES : wxNO;
        });
        tPromptSetFileAnswerer([this](const tsPromptFileRequest& request, std::vector<std::wstring>& aPaths) {
            // The suggested name is kept even when the request is then cancelled, so a test can
            // check it without choosing a file.
            asDefaultFiles.push_back(request.sDefaultFile);
            if (asFile.empty())
                return false;
            aPaths.push_back(asFile.front());
            asFile.pop_front();
            return true;
        });
    }
    // The answerers hold a pointer to this object and must go with it. The dialog driver is
    // cleared too, although the constructor sets none, so a test that installs one need not remove
    // it.
    ~tcPageScript()
    {
        tPromptSetTextAnswerer(nullptr);
        tPromptSetAnswerer(nullptr);
        tPromptSetFileAnswerer(nullptr);
        tPromptSetDialogDriver(nullptr);
    }
    tcPageScript(const tcPageScript&) = delete;
    tcPageScript& operator=(const tcPageScript&) = delete;

    // Answers are taken from the front, so a test queues them in the order in which the prompts
    // will appear.
    std::deque<std::wstring> asText;
    std::deque<std::wstring> asFile;
    bool bYes = true;
    std::vector<std::wstring> asMessages;
    std::vector<std::wstring> asBoxes;
    std::vector<std::wstring> asDefaultFiles;
};

// Counts the triggers of one event while it lives.
class tcEventCount
{
public:
    // This object's address is both the key of the handler and its context, which is why it cannot
    // be copied. The event must outlive the counter, as the destructor removes the handler from
    // it.
    explicit tcEventCount(tcEvent& event) : m_Event(event)
    {
        m_Event.AddHandler(this, [](tcEvent*, void* pContext, void* p1, void* p2) {
            auto* p = static_cast<tcEventCount*>(pContext);
            ++p->n;
            // Keeps the two arguments of each trigger, so aArgs has as many entries as n. The
            // pointers are stored as they came and may dangle later, so compare them but do not
            // follow them.
            p->aArgs.emplace_back(p1, p2);
        });
    }
    ~tcEventCount() { m_Event.RemoveHandler(this); }
    tcEventCount(const tcEventCount&) = delete;
    tcEventCount& operator=(const tcEventCount&) = delete;

    int n = 0;
    std::vector<std::pair<void*, void*>> aArgs;

private:
    tcEvent& m_Event;
};

class tcListsPageTest : public tcDTDDialogTest
{
protected:
    // Adds the list first, then the attributes that refer to it, then one sense under each entry.
    // pOne, pMany and pSorted share the one list, so a change to it concerns all three.
    void SetUp() override
    {
        tcDTDDialogTest::SetUp();
        // The skip in the base class returns from that function alone, so it has to be checked
        // again here.
        if (IsSkipped())
            return;
        tcDTD& dtd = *t.doc.GetDTD();
        pColour = new tcAttrList(L"Colour");
        pColour->SetID(dtd.AssignListID());
        // The items take their ids from the same source as the list itself, so tests read them
        // through ID() and do not assume values.
        for (const wchar_t* s : {L"red", L"green", L"blue"})
            pColour->AddListItem(static_cast<int>(dtd.AssignListID()), s, true);
        dtd.AddAttrListLoad(pColour);
        pOne = qtest::AddAttr(t.pSenseType, 23, ATTR_LIST, L"One", ATTRDEF_IMPLIED, nullptr, pColour);
        pMany = qtest::AddAttr(t.pSenseType, 24, ATTR_LISTN, L"Many", ATTRDEF_IMPLIED, nullptr, pColour);
        pSorted = qtest::AddAttr(t.pSenseType, 25, ATTR_LISTNS, L"Sorted", ATTRDEF_IMPLIED, nullptr, pColour);
        pAppleSense = t.Add(t.pApple, ID_SENSE);
        pPearSense = t.Add(t.pPear, ID_SENSE);
        // Comes last, because building the list and the senses may itself mark entries and
        // document as changed. Tests can then expect a clean start.
        t.ClearChanged();
        t.doc.ClearDirty();
    }
    // The size the frame gives the editor on a 1280 by 1024 screen.
    CLists* Open(int nMode = 0)
    {
        // Hides the base class's Open, which uses a smaller window and takes other arguments.
        pDlg = new CDlgDTD(nullptr, &t.doc, wxSize(1100, 820), nMode, nullptr);
        pDlg->Show();
        qtest::PumpEvents(30);
        CLists* p = pDlg->m_pLists;
        // A dialog without a Lists page gives null, which is returned as it is.
        if (p)
        {
            // The tab is found by its page and not by a fixed index, so it does not depend on the
            // order of the tabs.
            for (size_t i = 0; i < pDlg->m_pNotebook->GetPageCount(); ++i)
                if (pDlg->m_pNotebook->GetPage(i) == p)
                    pDlg->m_pNotebook->SetSelection(i);
            qtest::PumpEvents(20);
        }
        return p;
    }
    unsigned ID(unsigned i) const { return pColour->GetItemID(i); }
    std::vector<std::wstring> Texts(const tcAttrList* pList) const
    {
        std::vector<std::wstring> as;
        for (unsigned i = 0; i < pList->GetNumItems(); ++i)
            as.push_back(pList->GetItemText(i) ? pList->GetItemText(i) : L"");
        return as;
    }
    static std::vector<std::wstring> Labels(const tcLabelSet* pSet)
    {
        std::vector<std::wstring> as;
        for (unsigned i = 0; i < pSet->GetNumLabels(); ++i)
            as.push_back(pSet->GetLabelByIndex(i) ? pSet->GetLabelByIndex(i) : L"");
        return as;
    }
    static std::vector<std::wstring> Column(wxListCtrl* pList, int nColumn)
    {
        std::vector<std::wstring> as;
        for (long i = 0; i < pList->GetItemCount(); ++i)
            as.push_back(pList->GetItemText(i, nColumn).ToStdWstring());
        return as;
    }
    // Gives -1 when no row is selected, and the first one when several are.
    static long Selected(wxListCtrl* pList) { return pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }
    // A click on a row of one of the page's lists.
    void Click(wxListCtrl* pList, long nRow)
    {
        pList->SetItemState(nRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                            wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        qtest::PumpEvents(5);
    }
    void Press(int nID)
    {
        wxCommandEvent event(wxEVT_BUTTON, nID);
        // The event goes straight to the page's handler, with no mouse involved. The button is set
        // as its source, for handlers that ask who sent it.
        event.SetEventObject(pDlg->m_pLists->FindWindow(nID));
        pDlg->m_pLists->GetEventHandler()->ProcessEvent(event);
        qtest::PumpEvents(5);
    }
    // Gives each item a label built from set name and item text: a set "EN" on this list gets
    // EN:red, EN:green and EN:blue. Labels are tied to item ids, not to positions.
    tcLabelSet* AddLabelSet(tcAttrList* pList, const wchar_t* sName)
    {
        tcLabelSet* pSet = new tcLabelSet();
        pSet->SetName(sName);
        for (unsigned i = 0; i < pList->GetNumItems(); ++i)
            pSet->AddLabel(pList->GetItemID(i), (std::wstring(sName) + L":" + pList->GetItemText(i)).c_str());
        // The set is handed to the list after it has been filled. The returned pointer is for
        // looking at it, not for deleting.
        pList->AddLabelSetLoad(pSet);
        return pSet;
    }

    tcAttrList* pColour = nullptr;
    tcAttribute *pOne = nullptr, *pMany = nullptr, *pSorted = nullptr;
    tcNode *pAppleSense = nullptr, *pPearSense = nullptr;
};
}
