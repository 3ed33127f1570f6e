// The message box with a "Don't show this again" check box bound to a
// boolean preference of a property set.
#pragma once

#include <wx/dialog.h>

#include <string>

class tcOptions;

// Window identifier of the check box.
enum
{
    ID_DONTSHOWAGAIN = 19319
};

// CMessageBoxDontShowAgain is the box itself: the icon the style asks for,
// the message, the check box when a preference is bound, and the requested
// buttons. A tick is stored only when the user confirms with OK or Yes.
class CMessageBoxDontShowAgain : public wxDialog
{
public:
    // nStyle: the toolkit's message-box flags. With bNoMeansCancel the No
    // button carries wxID_CANCEL.
    CMessageBoxDontShowAgain(tcOptions* pOptions, const std::wstring& sPath, const std::wstring& sKey,
                             const std::wstring& sMessage, const std::wstring& sTitle, long nStyle,
                             wxWindow* pParent, bool bNoMeansCancel);
    ~CMessageBoxDontShowAgain() override;

private:
    void Store();

    // Not owned; may be null.
    tcOptions* m_pOptions = nullptr;
    std::wstring m_sPath;
    // Empty: no preference is bound.
    std::wstring m_sKey;
    bool m_bDontShowAgain = false;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CMessageBoxDontShowAgain);
    CMessageBoxDontShowAgain() = default;
};

// Shows the box modally. Answers 2 (Yes) at once when the preference is set
// or without a user; otherwise the button chosen (2, 4, 8, 16).
int tMessageBoxDontShowAgain(tcOptions* pOptions, const std::wstring& sPath, const std::wstring& sKey,
                             const std::wstring& sMessage, const std::wstring& sTitle, long nStyle,
                             wxWindow* pParent, bool bNoMeansCancel);
