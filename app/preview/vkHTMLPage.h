// The skeleton every program page starts with, and the small helpers the
// pages share. Page text is UTF-8; line ends in the skeleton are CR LF.
#pragma once

#include <string>
#include <vector>

class CHtmlProvider;
class tcDocument;
class wxString;


// Colours are six hexadecimal digits without "#"; null arguments take the
// defaults (title: the program's name; colours: the document's entry style).
// The page lets only scripts with its nonce run: scripts in the head lines
// get it, and a caller that adds scripts of its own to the body takes it
// from pNonce.
void tAppendHTMLPageHeader(std::string& sOut, const char* sTitle, bool bRTL, const char* sBodyAttributes,
                           const char* sTextColour, const char* sBackgroundColour, const char* sExtraCSS,
                           const std::vector<std::string>* pHeadLines = nullptr, std::string* pNonce = nullptr);
// Inlines the stylesheet when it can be read, else links it.
void tAddStylesheetToHTMLHead(const std::wstring& sPath, std::vector<std::string>& asHeadLines);
// Appends the file's lines as UTF-8, each ended by "\n"; false when it
// cannot be opened.
bool tLoadFileIntoString(const std::wstring& sPath, std::string& sOut);
// The script that makes the UTF-8 text the content of the element.
std::string tMakeSetElementContentScript(const wchar_t* sElementId, const char* sHTML);
void tScriptSetElementContent(CHtmlProvider* pProvider, const wchar_t* sElementId, const char* sHTML);
// Runs the script in the view and gives its result; empty without a view.
std::wstring tRunScriptInHtmlWindow(CHtmlProvider* pProvider, const std::wstring& sScript);
// A local path as a URL the current HTML view can load.
std::wstring tPathToHTMLFileURL(const std::wstring& sPath);
// Opens "http://" and "https://" addresses in the system browser and
// answers true; false for every other address.
bool tOpenWebLinkInBrowser(const wxString& sAddress);
