#include "foundation/vkFormat.h"

#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkThreads.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/string.h>
#include <wx/strconv.h>

#include <chrono>
#include <cstdio>
#include <thread>

std::wstring tCommafyIntC(unsigned long long n)
{
    const unsigned long long uMax = 1000000000000000ULL;
    if (n > uMax)
        n = uMax;
    wchar_t sBuf[32];
    std::swprintf(sBuf, sizeof(sBuf) / sizeof(sBuf[0]), L"%lld", static_cast<long long>(n));
    std::wstring s = sBuf;
    // Counting from the end keeps the commas already inserted in the count,
    // so each group is three digits plus the comma behind it.
    unsigned long long uLimit = 1000;
    for (int i = 1; i <= 14; ++i)
    {
        if (n < uLimit)
            break;
        size_t nTail = static_cast<size_t>(4 * i - 1);
        s.insert(s.size() - nTail, 1, L',');
        if (uLimit > uMax)
            break;
        uLimit *= 1000;
    }
    return s;
}

wxString tCommafyInt(unsigned long long n)
{
    return wxString(tCommafyIntC(n));
}

void tcSleep::MilliSleep(unsigned long uMilliseconds)
{
    if (uMilliseconds == 0)
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(uMilliseconds));
}

void tcSleep::Sleep(unsigned int uSeconds)
{
    if (uSeconds == 0)
        return;
    std::this_thread::sleep_for(std::chrono::seconds(uSeconds));
}

namespace
{
// SelectItemDialog is the modal dialog of tcSelectItem: one choice control
// and an Ok and a Cancel button.
class SelectItemDialog : public wxDialog
{
public:
    SelectItemDialog()
        : wxDialog(nullptr, wxID_ANY, wxString(L"Select"), wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE)
    {
    }

    void Build(const std::vector<std::string>& asChoices)
    {
        wxBoxSizer* pSizer = new wxBoxSizer(wxVERTICAL);
        SetSizer(pSizer);
        wxArrayString asTexts;
        for (const std::string& s : asChoices)
            asTexts.Add(wxString(s.c_str(), wxConvLibc));
        m_pChoice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, asTexts);
        pSizer->Add(m_pChoice, 0, wxALL | wxEXPAND, 10);
        wxBoxSizer* pButtons = new wxBoxSizer(wxHORIZONTAL);
        pButtons->Add(new wxButton(this, wxID_OK, wxString(L"Ok")), 0, wxALL, 5);
        pButtons->Add(new wxButton(this, wxID_CANCEL, wxString(L"Cancel")), 0, wxALL, 5);
        pSizer->Add(pButtons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
        pSizer->Fit(this);
    }

    int GetSelectedIndex() const { return m_pChoice ? m_pChoice->GetSelection() : -1; }

private:
    wxChoice* m_pChoice = nullptr;
};
}

int tcSelectItem::SelectItem(const std::vector<std::string>& asChoices)
{
    if (!tcThreads::IsMainThread())
        return -1;
    if (tPromptNoUserInteraction())
    {
        vkLog(L"MSG: select item (no user interaction): %d choices, none taken", static_cast<int>(asChoices.size()));
        return -1;
    }
    if (!tGuiRunning())
        return -1;
    SelectItemDialog dialog;
    dialog.Build(asChoices);
    if (dialog.ShowModal() != wxID_OK)
        return -1;
    return dialog.GetSelectedIndex();
}
