#include "services/vkCheckoutQuestion.h"

#include "foundation/vkLog.h"
#include "services/vkFrameFace.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textentry.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace
{
std::vector<tsQueuedKey> g_aQueuedKeys;
wxDialog* g_pQuestion = nullptr;
int g_nKeyHolds = 0;

bool IsModifierOnly(int nKeyCode)
{
    switch (nKeyCode)
    {
    case WXK_SHIFT:
    case WXK_CONTROL:
    case WXK_ALT:
    case WXK_WINDOWS_LEFT:
    case WXK_WINDOWS_RIGHT:
    case WXK_WINDOWS_MENU:
    case WXK_CAPITAL:
    case WXK_NUMLOCK:
    case WXK_SCROLL:
        return true;
    default:
        return false;
    }
}

// A command key (Ctrl or Alt alone) types no character; Ctrl with Alt is
// AltGr, which does.
bool IsCommandKey(const wxKeyEvent& e) { return e.ControlDown() != e.AltDown(); }

tsQueuedKey QueuedKey(const wxKeyEvent& e, bool bWithCharacter)
{
    tsQueuedKey k;
    k.nKeyCode = e.GetKeyCode();
    k.cUnicode = bWithCharacter ? static_cast<wchar_t>(e.GetUnicodeKey()) : 0;
    k.bControl = e.ControlDown();
    k.bAlt = e.AltDown();
    k.bShift = e.ShiftDown();
    return k;
}

// Sees every key of the process while the question is up, wherever the
// toolkit sends it (the question, or the field when a key came before the
// question had the focus): Enter and Escape answer, every other key waits
// in the queue as the character it types. Nothing reaches a button or the
// field, so Space presses nothing and no letter is lost.
class tcQuestionKeys : public wxEventFilter
{
public:
    explicit tcQuestionKeys(wxDialog* pDialog) : m_pDialog(pDialog) { wxEvtHandler::AddFilter(this); }
    ~tcQuestionKeys() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        const wxEventType t = event.GetEventType();
        if (t != wxEVT_CHAR_HOOK && t != wxEVT_KEY_DOWN && t != wxEVT_CHAR && t != wxEVT_KEY_UP)
            return Event_Skip;
        auto& e = static_cast<wxKeyEvent&>(event);
        const int nKey = e.GetKeyCode();
        if (t == wxEVT_CHAR_HOOK)
        {
            if ((nKey == WXK_RETURN || nKey == WXK_NUMPAD_ENTER) && !IsCommandKey(e))
                return Answer(wxID_YES);
            if (nKey == WXK_ESCAPE)
                return Answer(wxID_NO);
            // On to the key-down and the character it types.
            return Event_Skip;
        }
        if (t == wxEVT_KEY_DOWN)
        {
            if (IsModifierOnly(nKey))
                return Event_Processed;
            if (IsCommandKey(e))
            {
                g_aQueuedKeys.push_back(QueuedKey(e, false));
                return Event_Processed;
            }
            return Event_Skip;
        }
        if (t == wxEVT_CHAR)
            g_aQueuedKeys.push_back(QueuedKey(e, true));
        return Event_Processed;
    }

private:
    int Answer(int nId)
    {
        if (m_pDialog->IsModal())
            m_pDialog->EndModal(nId);
        return Event_Processed;
    }
    wxDialog* m_pDialog;
};

// Holds the question's keyboard focus, so that the keys reach the program
// (a window without a focused part gets none) and no button has them.
class tcKeySink : public wxWindow
{
public:
    explicit tcKeySink(wxWindow* pParent) : wxWindow(pParent, wxID_ANY, wxDefaultPosition, wxSize(1, 1), wxWANTS_CHARS)
    {
        SetCanFocus(true);
    }
    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return true; }
};

// The question: an icon, the text, and Yes and No buttons that take no
// keyboard focus.
class CDlgCheckoutQuestion : public wxDialog
{
public:
    CDlgCheckoutQuestion(wxWindow* pParent, const std::wstring& sText, const std::wstring& sTitle)
        : wxDialog(pParent, wxID_ANY, sTitle, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
    {
        auto* pTop = new wxBoxSizer(wxVERTICAL);
        auto* pRow = new wxBoxSizer(wxHORIZONTAL);
        pRow->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_QUESTION, wxART_MESSAGE_BOX)),
                  0, wxALL, 10);
        auto* pText = new wxStaticText(this, wxID_ANY, sText);
        pText->Wrap(450);
        pRow->Add(pText, 1, wxALL | wxALIGN_CENTER_VERTICAL, 10);
        pTop->Add(pRow, 1, wxEXPAND);
        auto* pButtons = new wxBoxSizer(wxHORIZONTAL);
        pButtons->AddStretchSpacer();
        for (int nId : {wxID_YES, wxID_NO})
        {
            auto* pButton = new wxButton(this, nId);
            pButton->SetCanFocus(false);
            pButton->Bind(wxEVT_BUTTON, [this, nId](wxCommandEvent&) { EndModal(nId); });
            pButtons->Add(pButton, 0, wxALL, 5);
        }
        pTop->Add(pButtons, 0, wxEXPAND | wxALL, 5);
        m_pSink = new tcKeySink(this);
        pTop->Add(m_pSink, 0);
        SetSizerAndFit(pTop);
        Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
            m_pSink->SetFocus();
            e.Skip();
        });
        SetEscapeId(wxID_NO);
        CentreOnParent();
    }

private:
    tcKeySink* m_pSink = nullptr;
};
} // namespace

int tAskCheckoutQuestion(const std::wstring& sText, const std::wstring& sTitle)
{
    // Keys held since the check-out began come first.
    if (g_nKeyHolds == 0)
        g_aQueuedKeys.clear();
    if (g_pQuestion)
        return wxNO;
    wxWindow* pFocus = wxWindow::FindFocus();
    wxWindow* pParent = pFocus ? wxGetTopLevelParent(pFocus) : tFrameParent();
    CDlgCheckoutQuestion dlg(pParent ? pParent : tFrameParent(), sText, sTitle);
    g_pQuestion = &dlg;
    int nId = wxID_NO;
    {
        tcQuestionKeys keys(&dlg);
        nId = dlg.ShowModal();
    }
    g_pQuestion = nullptr;
    vkLog(L"Check-out question: %ls, %d key(s) typed meanwhile", nId == wxID_YES ? L"Yes" : L"No",
          static_cast<int>(g_aQueuedKeys.size()));
    return nId == wxID_YES ? wxYES : wxNO;
}

std::vector<tsQueuedKey> tTakeCheckoutQuestionKeys()
{
    std::vector<tsQueuedKey> a;
    a.swap(g_aQueuedKeys);
    return a;
}

wxDialog* tCheckoutQuestionWindow() { return g_pQuestion; }

// The toolkit gives a key to the focused field of the user's window until
// the question holds the keyboard, and the field's gate then refused it as
// asked twice: such keys are queued as the question's own are. Enter and
// Escape answer only the question.
class tcCheckoutKeyHold::tcFilter : public wxEventFilter
{
public:
    explicit tcFilter(wxWindow* pTop) : m_pTop(pTop) { wxEvtHandler::AddFilter(this); }
    ~tcFilter() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        const wxEventType t = event.GetEventType();
        if ((t != wxEVT_KEY_DOWN && t != wxEVT_CHAR) || g_pQuestion)
            return Event_Skip;
        auto* pWindow = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (!pWindow || !m_pTop || wxGetTopLevelParent(pWindow) != m_pTop.get())
            return Event_Skip;
        auto& e = static_cast<wxKeyEvent&>(event);
        if (t == wxEVT_CHAR)
        {
            g_aQueuedKeys.push_back(QueuedKey(e, true));
            return Event_Processed;
        }
        const int nKey = e.GetKeyCode();
        if (IsModifierOnly(nKey))
            return Event_Processed;
        // A character comes as its own event, typed as the layout makes it;
        // the keys a field acts on as they go down (Backspace, Delete, the
        // arrows) wait here, before the field has them.
        const wxChar c = e.GetUnicodeKey();
        if (!IsCommandKey(e) && c != WXK_NONE && c >= 32 && c != 127)
            return Event_Skip;
        g_aQueuedKeys.push_back(QueuedKey(e, false));
        return Event_Processed;
    }

private:
    wxWeakRef<wxWindow> m_pTop;
};

tcCheckoutKeyHold::tcCheckoutKeyHold(wxWindow* pTop)
{
    if (g_nKeyHolds++ == 0)
        g_aQueuedKeys.clear();
    m_pFilter = new tcFilter(pTop);
}

tcCheckoutKeyHold::~tcCheckoutKeyHold()
{
    delete m_pFilter;
    --g_nKeyHolds;
}

int tTypeQueuedKeys(wxWindow* pField, const std::vector<tsQueuedKey>& aKeys)
{
    int nNotTyped = 0;
    wxWindow* pTarget = pField;
    for (const tsQueuedKey& k : aKeys)
    {
        if (!pTarget)
        {
            ++nNotTyped;
            continue;
        }
        if (k.nKeyCode == WXK_TAB && !k.bControl && !k.bAlt)
        {
            pTarget->Navigate(k.bShift ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
            pTarget = wxWindow::FindFocus();
            continue;
        }
        if (k.bControl != k.bAlt)
        {
            ++nNotTyped;
            continue;
        }
        // Backspace comes to a field as a key going down, which the XML
        // editor acts on itself; a field that passes it on gets it as the
        // character.
        if (k.nKeyCode == WXK_BACK)
        {
            wxKeyEvent down(wxEVT_KEY_DOWN);
            down.m_keyCode = WXK_BACK;
            down.SetShiftDown(k.bShift);
            down.SetEventObject(pTarget);
            down.SetId(pTarget->GetId());
            if (pTarget->GetEventHandler()->ProcessEvent(down))
                continue;
        }
        // The field's own handler first: it may type the key itself (the
        // XML editor does) or refuse it; what it passes on is typed here as
        // the toolkit would have.
        wxKeyEvent e(wxEVT_CHAR);
        e.m_keyCode = k.nKeyCode;
        e.m_uniChar = k.cUnicode;
        e.SetShiftDown(k.bShift);
        e.SetControlDown(k.bControl);
        e.SetAltDown(k.bAlt);
        e.SetEventObject(pTarget);
        e.SetId(pTarget->GetId());
        if (pTarget->GetEventHandler()->ProcessEvent(e))
            continue;
        auto* pText = dynamic_cast<wxTextEntryBase*>(pTarget);
        if (!pText || !pText->IsEditable())
        {
            ++nNotTyped;
            continue;
        }
        long nFrom = 0, nTo = 0;
        pText->GetSelection(&nFrom, &nTo);
        const long nLast = pText->GetLastPosition();
        switch (k.nKeyCode)
        {
        case WXK_BACK:
            if (nFrom != nTo)
                pText->Remove(nFrom, nTo);
            else if (nFrom > 0)
                pText->Remove(nFrom - 1, nFrom);
            break;
        case WXK_DELETE:
            if (nFrom != nTo)
                pText->Remove(nFrom, nTo);
            else if (nFrom < nLast)
                pText->Remove(nFrom, nFrom + 1);
            break;
        case WXK_LEFT:
            pText->SetInsertionPoint(nFrom > 0 ? nFrom - 1 : 0);
            break;
        case WXK_RIGHT:
            pText->SetInsertionPoint(nTo < nLast ? nTo + 1 : nLast);
            break;
        case WXK_HOME:
            pText->SetInsertionPoint(0);
            break;
        case WXK_END:
            pText->SetInsertionPointEnd();
            break;
        default:
            if (k.cUnicode >= 32 && k.cUnicode != 127)
                pText->WriteText(wxString(k.cUnicode));
            else
                ++nNotTyped;
        }
    }
    return nNotTyped;
}
