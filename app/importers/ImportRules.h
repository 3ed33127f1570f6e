// The rule-driven importer: folders of plain text become the entries of one
// section through stages the user runs one by one (pre-process, segment,
// parse by a grammar of named regular expressions, post-process), with the
// rule sets kept in the document's root attributes. The regular-expression
// libraries stay inside ImportRules.cpp.
#pragma once

#include <wx/dialog.h>
#include <wx/gdicmn.h>

#include <string>
#include <vector>

class tcDocument;
class tcLanguage;
class tcNode;
class wxCommandEvent;
class wxStyledTextCtrl;
class wxStyledTextEvent;
class wxTextCtrl;

// tcSTCDialog is a top-level window holding one styled text control that
// edits one rule set.
class tcSTCDialog : public wxDialog
{
public:
    tcSTCDialog(const wxString& sTitle, const wxPoint& pos, const wxSize& size);
    ~tcSTCDialog() override;
    std::wstring GetText() const;
    void SetText(const std::wstring& sText);

    wxStyledTextCtrl* m_pText = nullptr;
};

// tcRegexTester is a scratch window of two styled text panes, one above the
// other; it evaluates nothing.
class tcRegexTester : public wxDialog
{
public:
    tcRegexTester(const wxString& sTitle, const wxPoint& pos, const wxSize& size);
    ~tcRegexTester() override;
    void OnTextChanged(wxStyledTextEvent& event);

    wxStyledTextCtrl* m_pUpperText = nullptr;
    wxStyledTextCtrl* m_pLowerText = nullptr;
};

// tcXpressiveImporter is the modeless control window of the importer.
class tcXpressiveImporter : public wxDialog
{
public:
    tcXpressiveImporter();
    ~tcXpressiveImporter() override;

    // Button handlers.
    void OnRegexTester(wxCommandEvent& event);
    void OnLoad(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnSelectInputFiles(wxCommandEvent& event);
    void OnSelectPreprocess(wxCommandEvent& event);
    void OnSelectPostprocess(wxCommandEvent& event);
    void OnSelectPostprocessLua(wxCommandEvent& event);
    void OnSelectSegment(wxCommandEvent& event);
    void OnSelectParse(wxCommandEvent& event);
    void OnDoPreprocess(wxCommandEvent& event);
    void OnDoSegment(wxCommandEvent& event);
    void OnDoParse(wxCommandEvent& event);
    void OnDoParseCurrentEntry(wxCommandEvent& event);
    void OnDoPostprocess(wxCommandEvent& event);
    void OnDoPostprocessLua(wxCommandEvent& event);
    void OnDoMark(wxCommandEvent& event);
    void OnDoUnmark(wxCommandEvent& event);
    void OnDoNextMark(wxCommandEvent& event);
    void OnDoPrevMark(wxCommandEvent& event);

    // Parses the entries [nFirst, nEnd) of section m_nSection.
    void DoParse(int nFirst, int nEnd);

    tcSTCDialog* m_pPreProcessEditor = nullptr;
    tcSTCDialog* m_pPostProcessEditor = nullptr;
    tcSTCDialog* m_pPostProcessLuaEditor = nullptr;
    tcSTCDialog* m_pSegmentEditor = nullptr;
    tcSTCDialog* m_pParseEditor = nullptr;
    wxTextCtrl* m_pInputFilesCtrl = nullptr;
    tcRegexTester* m_pRegexTester = nullptr;
    std::wstring m_sPreProcessRules;
    std::wstring m_sPostProcessRules;
    std::wstring m_sPostProcessLua;
    std::wstring m_sSegmentRules;
    std::wstring m_sParseRules;
    std::wstring m_sInputFiles;
    int m_nSection = 0;

private:
    // The section the stages work on, or null (after a message).
    tcLanguage* StageSection(tcDocument* pDoc);
};

// tsXpressiveLayout is where the importer puts the main window and the
// editors, for an importer window of W x H on a screen of SW x SH.
struct tsXpressiveLayout
{
    wxRect main;
    // The pre-process, post-process and Lua editors (under the importer).
    wxRect left;
    // The segment and parse editors and the tester (under the main window).
    wxRect right;
};
tsXpressiveLayout tXpressiveLayout(int nWidth, int nHeight, int nScreenWidth, int nScreenHeight);

// The one importer window, or null.
extern tcXpressiveImporter* g_pXpressiveImporter;
// The node the parse actions build under.
extern tcNode* g_pXpressiveCurrentNode;

// The Tools-menu entry: opens the window unless it exists.
void Init_Xpressive();
// Shut-down: destroys the window.
void Done_Xpressive();
// Logs the library's description of an Xpressive error code.
void LogXpressiveRegexError(int nCode);
// The characters left in "unparsed" attributes, or in text under
// "Unparsed" elements, below and at the node.
int CountUnparsedAttributeChars(tcNode* pNode);
int CountUnparsedTextChars(tcNode* pNode);
// Applies one search-and-replace rule (case-sensitive) to the attribute
// values and texts of a subtree.
void ReplaceInNodeTree(tcNode* pNode, const std::wstring& sSearch, const std::wstring& sReplace);
// The input files that a pattern such as "/folder/*.*" names, sorted by
// character code.
std::vector<std::wstring> tXpressiveListFiles(const std::wstring& sPattern);
