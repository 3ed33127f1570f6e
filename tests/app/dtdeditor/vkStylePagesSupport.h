// Helpers of the style page tests: style sets with default styles and
// orders, counted events, scripted prompts, list and check-box clicks, a
// native save and reload.
#pragma once

#include "vkDTDFixture.h"
#include "vkListsFixture.h"
#include "vkScreenshot.h"

#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "io/vkKelvoniFile.h"
#include "model/vkOrder.h"
#include "model/vkStyleSetHelpers.h"

#include <wx/checkbox.h>
#include <wx/defs.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/toplevel.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace qdtd
{
inline void StyleShot(const char* sName)
{
    const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR");
    if (!sDir)
        return;
    // The toolkit paints late; let every window catch up first.
    for (wxWindow* p : wxTopLevelWindows)
        p->Refresh();
    qtest::PumpEvents(300);
    qtest::SaveScreenshot((std::string(sDir) + "/" + sName).c_str());
}

// Brings the notebook page of the editor to the front.
inline void ShowEditorPage(CDlgDTD* pDlg, wxWindow* pPage)
{
    for (size_t i = 0; i < pDlg->m_pNotebook->GetPageCount(); ++i)
        if (pDlg->m_pNotebook->GetPage(i) == pPage)
            pDlg->m_pNotebook->SetSelection(i);
    // Long enough for the toolkit to paint the page before a screenshot.
    pDlg->Refresh();
    qtest::PumpEvents(300);
}

// Scripted answers for its scope: message boxes answer nAnswer; text
// prompts give sText (or cancel when bTextOK is false).
class tcScriptedPrompts
{
public:
    tcScriptedPrompts()
    {
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long, int) {
            asMessages.push_back(sText);
            return nAnswer;
        });
        tPromptSetTextAnswerer([this](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                                      std::vector<std::wstring>& asTexts) {
            asDefaults.push_back(asTexts.empty() ? std::wstring() : asTexts[0]);
            if (!bTextOK)
                return false;
            if (asTexts.empty())
                asTexts.resize(1);
            asTexts[0] = sText;
            return true;
        });
    }
    ~tcScriptedPrompts()
    {
        tPromptSetAnswerer(nullptr);
        tPromptSetTextAnswerer(nullptr);
    }
    tcScriptedPrompts(const tcScriptedPrompts&) = delete;
    tcScriptedPrompts& operator=(const tcScriptedPrompts&) = delete;

    int nAnswer = wxYES;
    bool bTextOK = true;
    std::wstring sText;
    std::vector<std::wstring> asMessages;
    std::vector<std::wstring> asDefaults;
};

// A click on a row as the list reports it.
inline void ClickRow(wxListCtrl* pList, long nRow)
{
    const long nState = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    pList->SetItemState(nRow, nState, nState);
    qtest::PumpEvents(5);
}

inline long SelectedRow(wxListCtrl* pList)
{
    return pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

// A click on a check box: the box changes, then its event is sent.
inline void ClickCheck(wxCheckBox* pBox)
{
    pBox->SetValue(!pBox->GetValue());
    wxCommandEvent event(wxEVT_CHECKBOX, pBox->GetId());
    event.SetEventObject(pBox);
    event.SetInt(pBox->GetValue() ? 1 : 0);
    pBox->GetEventHandler()->ProcessEvent(event);
}

inline std::string Text(wxListCtrl* pList, long nRow, int nColumn)
{
    return pList->GetItemText(nRow, nColumn).ToStdString(wxConvUTF8);
}

// Gives every style set of the fixture default styles and a full order.
inline void FillStyleSet(tcDTDDoc& t, int n)
{
    tCreateDefaultStyles(&t.doc, t.doc.GetStyleSet(n));
}

// The document saved in the native format and read back.
class tcReloadedDoc
{
public:
    explicit tcReloadedDoc(tcDocument& source)
    {
        const std::string sDir = qtest::MakeTempDir("stylepages");
        const std::wstring sPath = wxString::FromUTF8(sDir + "/doc.wqdict").ToStdWstring();
        {
            tcKelvoniFile file;
            file.AttachDoc(&source);
            nSaved = file.SaveAs(sPath.c_str(), nullptr);
            file.DetachDoc();
        }
        doc.CreateDoc(L"");
        // The load's own questions (format conversions) take their defaults.
        const bool bWasQuiet = g_App.GetNoUserInteraction();
        g_App.SetNoUserInteraction(true);
        tcKelvoniFile file;
        file.AttachDoc(&doc);
        file.OpenDatasource(sPath.c_str());
        int nPercent = 0;
        std::vector<wchar_t> aMessage(8192, 0);
        do
            nLoaded = file.LoadDictionary(nPercent, aMessage.data());
        while (nLoaded >= 1);
        file.DetachDoc();
        g_App.SetNoUserInteraction(bWasQuiet);
    }
    ~tcReloadedDoc()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    tcReloadedDoc(const tcReloadedDoc&) = delete;
    tcReloadedDoc& operator=(const tcReloadedDoc&) = delete;

    tcDocument doc;
    int nSaved = -1;
    int nLoaded = -1;
};

// "E:Name", "A:Name" or "PCDATA", with "-" before a hidden item.
inline std::vector<std::string> OrderItems(tcOrder* pOrder, tcElement* pElement)
{
    std::vector<std::string> a;
    tcElementOrderItems* pItems = pOrder ? pOrder->GetOrderElement(pElement) : nullptr;
    for (unsigned i = 0; pItems && i < pItems->GetNumOrderItems(); ++i)
    {
        tcOrderItem* p = pItems->GetOrderItem(i);
        std::string s = p->IsVisible() ? "" : "-";
        if (p->GetType() == ORDER_ELEMENT)
            s += "E:" + wxString(static_cast<tcOrderElement*>(p)->GetElement()->GetName()).ToStdString();
        else if (p->GetType() == ORDER_ATTRIBUTE)
            s += "A:" + wxString(static_cast<tcOrderAttribute*>(p)->GetAttribute()->GetName()).ToStdString();
        else
            s += "PCDATA";
        a.push_back(s);
    }
    return a;
}
}
