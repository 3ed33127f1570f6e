// The program's own informational message box: a notice the user only
// acknowledges. Questions are asked by their callers with the toolkit's
// Yes/No box.
#pragma once

#include <wx/dialog.h>

// Message styles are the toolkit's icon flags: wxICON_EXCLAMATION (256),
// wxICON_ERROR (512), wxICON_QUESTION (1024), wxICON_INFORMATION (2048); 0 or
// less shows no icon.

// tcMessageBox is the dialog of one tMessageBox call: an icon, the text
// wrapped at 600 pixels, a line and an OK button.
class tcMessageBox : public wxDialog
{
public:
    tcMessageBox(wxWindow* pParent, const wchar_t* sText, const wchar_t* sTitle, int nStyle);
    ~tcMessageBox() override;
};

// Shows the text with one OK button and waits for it; the answer is not
// used. Off the main thread nothing happens. Without user interaction it logs
// the visible warning "MSG:" + the kind ("WARNING:", "ERROR:", "QUESTION:",
// "INFO:", nothing for other styles) + the text instead. A null title is the
// application name.
void tMessageBox(const wchar_t* sText, const wchar_t* sTitle = nullptr, int nStyle = 0, wxWindow* pParent = nullptr);
