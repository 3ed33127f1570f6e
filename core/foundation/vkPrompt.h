// The one way the library asks or tells the user something. On the main
// thread with a user it shows the toolkit's dialog; off the main thread it
// shows nothing and answers the default; in no-user-interaction mode it logs
// "MSG:" with the kind and answers the default. Tests install an answerer.
#pragma once

#include <functional>
#include <string>
#include <vector>

void tPromptSetNoUserInteraction(bool bNoUserInteraction);
bool tPromptNoUserInteraction();

// Style bits and answers are the toolkit's (wxYES_NO, wxICON_QUESTION, wxOK,
// wxYES, wxNO, wxCANCEL). nDefault is the answer given without a user.
// Without user interaction the log line is "MSG:", the kind from the icon
// bits ("WARNING:", "ERROR:", "QUESTION:", "INFO:", nothing for none) and
// the text.
int tPromptMessageBox(const std::wstring& sText, const std::wstring& sTitle, long nStyle, int nDefault);

// A scripted answerer replaces the dialog (tests); an empty one removes it.
// It is asked on the main thread only, like the dialog.
using tfPromptAnswerer = std::function<int(const std::wstring& sText, const std::wstring& sTitle, long nStyle, int nDefault)>;
void tPromptSetAnswerer(tfPromptAnswerer fAnswerer);

// Text-entry prompts: labelled fields with their initial texts. A scripted
// text answerer (tests) fills the texts and answers true for OK; an empty
// one removes it.
using tfPromptTextAnswerer =
    std::function<bool(const std::wstring& sMessage, const std::wstring& sCaption,
                       const std::vector<std::wstring>& asLabels, std::vector<std::wstring>& asTexts)>;
void tPromptSetTextAnswerer(tfPromptTextAnswerer fAnswerer);
// Asks the answerer when one is set, else runs fShow (which shows the real
// prompt and fills the texts on OK) when a modal dialog may show. Without a
// user or off the main thread: false, texts unchanged.
bool tPromptTextEntry(const std::wstring& sMessage, const std::wstring& sCaption,
                      const std::vector<std::wstring>& asLabels, std::vector<std::wstring>& asTexts,
                      const std::function<bool(std::vector<std::wstring>& asTexts)>& fShow);
