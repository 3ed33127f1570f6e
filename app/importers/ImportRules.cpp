#include "importers/ImportRules.h"

#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkCase.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkUtils.h"
#include "model/vkIDAssigner.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSchemaEdit.h"
#include "model/vkTextNode.h"
#include "scripting/vkScriptTrust.h"

#include <boost/regex/icu.hpp>
#include <boost/xpressive/regex_actions.hpp>
#include <boost/xpressive/xpressive.hpp>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/convauto.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/textfile.h>

#include <algorithm>
#include <map>
#include <memory>

tcXpressiveImporter* g_pXpressiveImporter = nullptr;
tcNode* g_pXpressiveCurrentNode = nullptr;

namespace xpressivegeneric
{
namespace xp = boost::xpressive;

void Tell(const std::wstring& sText) { tPromptMessageBox(sText, L"Message", wxOK | wxCENTRE, wxOK); }

tcDocument* CurrentDoc() { return tApp() ? tApp()->GetCurrentDoc() : nullptr; }

tcAttribute* EnsureTextAttribute(tcDocument* pDoc, tcElement* pElement, const wchar_t* sName)
{
    return pElement ? tCreateAttribute(pDoc, pElement, sName, ATTRDEF_IMPLIED, ATTR_CDATA, false, 0) : nullptr;
}

std::vector<std::wstring> SplitLines(const std::wstring& sText)
{
    std::vector<std::wstring> a;
    size_t nStart = 0;
    while (nStart <= sText.size())
    {
        size_t nEnd = sText.find(L'\n', nStart);
        if (nEnd == std::wstring::npos)
            nEnd = sText.size();
        a.push_back(sText.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return a;
}

// A rule set of "search->replace" lines; false (after its message) when a
// line or a pattern is bad.
bool ReadRuleSet(const std::wstring& sRules, const wchar_t* sKind, std::vector<std::wstring>& aSearch,
                 std::vector<std::wstring>& aReplace)
{
    for (const std::wstring& sLine : SplitLines(sRules))
    {
        if (sLine.empty() || sLine[0] == L'#')
            continue;
        const size_t nArrow = sLine.find(L"->");
        if (nArrow == std::wstring::npos)
        {
            Tell(L"Invalid " + std::wstring(sKind) + L" rule [" + sLine + L"] should be of form search->replace");
            return false;
        }
        const std::wstring sSearch = sLine.substr(0, nArrow);
        try
        {
            boost::make_u32regex(sSearch);
        }
        catch (const std::exception&)
        {
            Tell(L"Invalid regexp [" + sSearch + L"]");
            return false;
        }
        aSearch.push_back(sSearch);
        aReplace.push_back(sLine.substr(nArrow + 2));
    }
    return true;
}

bool ReadWholeFile(const std::wstring& sPath, std::wstring& sText)
{
    wxFFile file(sPath, L"rb");
    if (!file.IsOpened())
        return false;
    wxString s;
    if (!file.ReadAll(&s, wxConvAuto()))
        return false;
    sText = s.ToStdWstring();
    return true;
}

// Written beside the target and renamed over it, so a failure keeps the old
// file.
bool WriteWholeFile(const std::wstring& sPath, const std::wstring& sText)
{
    wxTempFile file(sPath);
    if (!file.IsOpened())
        return false;
    const std::string s = tToUTF8(sText);
    if (!file.Write(s.data(), s.size()))
        return false;
    return file.Commit();
}

// Escapes the characters that are special inside a bracket expression.
std::string EscapeForClass(const std::string& s)
{
    std::string sOut;
    for (char c : s)
    {
        if (c == '\\' || c == ']' || c == '[' || c == '^' || c == '-')
            sOut += '\\';
        sOut += c;
    }
    return sOut;
}

// ---- the parse actions ----

struct AddText_impl
{
    typedef void result_type;
    template <typename Sub> void operator()(const std::string&, const Sub& m) const
    {
        tcNode* pNode = g_pXpressiveCurrentNode;
        if (!pNode || !pNode->GetElement())
            return;
        tcDocument* pDoc = tGetNodeDoc(pNode);
        tEnsureElementAllowsPCDATA(pDoc, pNode->GetElement());
        tcText* pText = new tcText();
        pText->SetText(vkFromUTF8(m.str().c_str()).ToStdWstring().c_str());
        pNode->AddChildLast(pText);
    }
};

struct AddAttr_impl
{
    typedef void result_type;
    template <typename Sub> void operator()(const std::string& sName, const Sub& m) const
    {
        tcNode* pNode = g_pXpressiveCurrentNode;
        if (!pNode || !pNode->GetElement())
            return;
        tcDocument* pDoc = tGetNodeDoc(pNode);
        const std::wstring sAttr = vkFromUTF8(sName.c_str()).ToStdWstring();
        tcAttribute* pAttr =
            tCreateAttribute(pDoc, pNode->GetElement(), sAttr.c_str(), ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
        if (pAttr)
            pNode->SetAttributeDisplayByString(pAttr, vkFromUTF8(m.str().c_str()).ToStdWstring().c_str(), true, L",");
    }
};

struct AddNode_impl
{
    typedef void result_type;
    template <typename Sub> void operator()(const std::string& sName, const Sub&) const
    {
        tcNode* pNode = g_pXpressiveCurrentNode;
        if (!pNode || !pNode->GetElement())
            return;
        tcDocument* pDoc = tGetNodeDoc(pNode);
        if (!pDoc)
            return;
        const std::wstring sElement = vkFromUTF8(sName.c_str()).ToStdWstring();
        tcElement* pType = tEnsureElementExists(pDoc, sElement.c_str(), pNode->GetElement(), false, CHILD_ZEROORMORE);
        tcNode* pChild = pType ? pDoc->AllocateElementByID(pType->GetID(), true, false) : nullptr;
        if (!pChild)
            return;
        pNode->AddChildLast(pChild);
        g_pXpressiveCurrentNode = pChild;
    }
};

struct PopNode_impl
{
    typedef void result_type;
    template <typename Sub> void operator()(const Sub&) const
    {
        if (g_pXpressiveCurrentNode && g_pXpressiveCurrentNode->GetParent())
            g_pXpressiveCurrentNode = g_pXpressiveCurrentNode->GetParent();
    }
};

const xp::function<AddText_impl>::type AddText = {{}};
const xp::function<AddAttr_impl>::type AddAttr = {{}};
const xp::function<AddNode_impl>::type AddNode = {{}};
const xp::function<PopNode_impl>::type PopNode = {{}};

typedef std::string::const_iterator tIt;

// One run's grammar.
struct tsGrammar
{
    xp::regex_compiler<tIt> compiler;
    xp::sregex empty;
    xp::sregex entry;
    bool bEntry = false;
    bool bLastResort = false;
};

// Compiles the rules; false after the message of the first bad one.
bool CompileRules(tsGrammar& g, const std::wstring& sRules)
{
    {
        xp::regex_compiler<tIt> emptyCompiler;
        g.empty = emptyCompiler.compile(std::string());
    }
    for (const std::wstring& sLine : SplitLines(sRules))
    {
        if (sLine.empty() || sLine[0] == L'#')
            continue;
        const size_t nEq = sLine.find(L'=');
        if (nEq == std::wstring::npos)
        {
            Tell(L"Invalid parser rule [" + sLine + L"] should be of form attr:name=regex or node:name=regex");
            return false;
        }
        const std::wstring sHead = sLine.substr(0, nEq);
        const size_t nColon = sHead.find(L':');
        if (nColon == std::wstring::npos)
        {
            Tell(L"No type specified for regex [" + sLine +
                 L"], should be of form  attr:name; node:name; text:name; entry:name; regex:name");
            return false;
        }
        const std::wstring sKind = sHead.substr(0, nColon);
        const std::string sName = tToUTF8(sHead.substr(nColon + 1));
        std::string sExpr = tToUTF8(sLine.substr(nEq + 1));
        if (sKind != L"attr" && sKind != L"node" && sKind != L"text" && sKind != L"entry" && sKind != L"regex")
        {
            Tell(L"Invalid rules type [" + sKind + L"], should be one of attr, node, text, entry, regex");
            return false;
        }
        vkLog(L"Xpr:Rule: %S", sExpr.c_str());
        try
        {
            if (sKind == L"regex")
            {
                sExpr = "(?$" + sName + "=)" + sExpr;
                g.compiler.compile(sExpr);
                if (sName == "LastResort")
                    g.bLastResort = true;
            }
            else if (sKind == L"entry")
            {
                g.entry = g.compiler.compile(sExpr);
                g.bEntry = true;
            }
            else
            {
                xp::sregex r = g.compiler.compile(sExpr, xp::regex_constants::optimize);
                if (sKind == L"text")
                    g.compiler[sName] = (xp::s1 = r)[AddText(xp::val(sName), xp::s1)];
                else if (sKind == L"attr")
                    g.compiler[sName] = (xp::s1 = r)[AddAttr(xp::val(sName), xp::s1)];
                else
                    g.compiler[sName] = (xp::s1 = xp::by_ref(g.empty))[AddNode(xp::val(sName), xp::s1)] >>
                                        (xp::s2 = r) >> (xp::s3 = xp::by_ref(g.empty))[PopNode(xp::s3)];
            }
        }
        catch (const xp::regex_error& e)
        {
            vkLog(L"Xpr:%S", e.what());
            LogXpressiveRegexError(static_cast<int>(e.code()));
            Tell(L"Invalid regexp [" + vkFromUTF8(sExpr.c_str()).ToStdWstring() + L"]");
            return false;
        }
    }
    return true;
}

std::wstring AttrValue(tcNode* pNode, const wchar_t* sName)
{
    tcAttribute* pAttr = pNode && pNode->GetElement() ? pNode->GetElement()->FindAttributeByName(sName) : nullptr;
    return pAttr ? pNode->GetAttributeDisplayAsString(pAttr, nullptr) : std::wstring();
}

void EmptyEntry(tcDocument* pDoc, tcNode* pEntry)
{
    while (pEntry->GetNumChildren() > 0)
        pDoc->DeleteTreeFromDoc(pEntry->GetChild(0));
    tcElement* pType = pEntry->GetElement();
    for (unsigned i = 0; pType && i < pType->GetNumAttributes(); ++i)
    {
        const std::wstring sName = pType->GetAttribute(static_cast<int>(i))->GetName();
        if (sName != L"SourceInput" && sName != L"SourceLetter")
            pEntry->ResetAttributeValue(static_cast<int>(i));
    }
}
}
using namespace xpressivegeneric;

// ---- editor windows ----

tcSTCDialog::tcSTCDialog(const wxString& sTitle, const wxPoint& pos, const wxSize& size)
    : wxDialog(nullptr, wxID_ANY, sTitle, pos, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    tcDebugInfo di("tcSTCDialog");
    vkLog(L"tcSTCDialog:Init");
    m_pText = new wxStyledTextCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    vkLog(L"tcSTCDialog:Init:Done");
}

tcSTCDialog::~tcSTCDialog() = default;

std::wstring tcSTCDialog::GetText() const { return m_pText->GetText().ToStdWstring(); }

void tcSTCDialog::SetText(const std::wstring& sText) { m_pText->SetText(wxString(sText)); }

tcRegexTester::tcRegexTester(const wxString& sTitle, const wxPoint& pos, const wxSize& size)
    : wxDialog(nullptr, wxID_ANY, sTitle, pos, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    m_pUpperText = new wxStyledTextCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    m_pLowerText = new wxStyledTextCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    wxBoxSizer* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(m_pUpperText, 1, wxALL, 0);
    pSizer->Add(m_pLowerText, 1, wxALL, 0);
    SetSizer(pSizer);
    Bind(wxEVT_STC_CHANGE, &tcRegexTester::OnTextChanged, this, wxID_ANY);
}

tcRegexTester::~tcRegexTester() = default;

void tcRegexTester::OnTextChanged(wxStyledTextEvent&)
{
    // The panes are a scratch area: both texts are read, nothing evaluated.
    const wxString sUpper = m_pUpperText->GetText();
    const wxString sLower = m_pLowerText->GetText();
    (void)sUpper;
    (void)sLower;
}

// ---- the importer window ----

tcXpressiveImporter::tcXpressiveImporter()
    : wxDialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxID_ANY, L"Generic Xpressive based importer",
               wxPoint(0, 0), wxSize(300, 240), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    tcDebugInfo di("tcXpressiveImporter");
    vkLog(L"tcXpressiveImporter");
    wxBoxSizer* pColumn = new wxBoxSizer(wxVERTICAL);
    auto Row = [&](const wchar_t* sLabel) {
        vkLog(L"%s", sLabel);
        wxBoxSizer* pRow = new wxBoxSizer(wxHORIZONTAL);
        pColumn->Add(pRow, 0, 0, 0);
        return pRow;
    };
    auto Button = [&](wxBoxSizer* pRow, const wchar_t* sText, void (tcXpressiveImporter::*fn)(wxCommandEvent&)) {
        wxButton* p = new wxButton(this, wxID_ANY, sText, wxDefaultPosition, wxSize(150, -1), 0);
        p->Bind(wxEVT_BUTTON, fn, this);
        pRow->Add(p, 1, wxALL, 0);
    };
    Button(Row(L"Regex tester"), L"Regex tester", &tcXpressiveImporter::OnRegexTester);
    wxBoxSizer* pRow = Row(L"Load/save");
    Button(pRow, L"Load", &tcXpressiveImporter::OnLoad);
    Button(pRow, L"Save", &tcXpressiveImporter::OnSave);
    pRow = Row(L"Input files");
    m_pInputFilesCtrl = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(150, -1), 0);
    pRow->Add(m_pInputFilesCtrl, 1, wxALL, 0);
    Button(pRow, L"Input files", &tcXpressiveImporter::OnSelectInputFiles);
    pRow = Row(L"Preprocess rules");
    Button(pRow, L"Preprocess rules", &tcXpressiveImporter::OnSelectPreprocess);
    Button(pRow, L"Preprocess now", &tcXpressiveImporter::OnDoPreprocess);
    pRow = Row(L"Segment rules");
    Button(pRow, L"Segment rules", &tcXpressiveImporter::OnSelectSegment);
    Button(pRow, L"Segment now", &tcXpressiveImporter::OnDoSegment);
    pRow = Row(L"Parse rules");
    Button(pRow, L"Parse rules", &tcXpressiveImporter::OnSelectParse);
    Button(pRow, L"Parse now", &tcXpressiveImporter::OnDoParse);
    Button(Row(L"Parse rules (entry)"), L"Parse entry now", &tcXpressiveImporter::OnDoParseCurrentEntry);
    pRow = Row(L"Postprocess rules");
    Button(pRow, L"Postprocess rules", &tcXpressiveImporter::OnSelectPostprocess);
    Button(pRow, L"Postprocess now", &tcXpressiveImporter::OnDoPostprocess);
    pRow = Row(L"Postprocess Lua");
    Button(pRow, L"Postprocess lua", &tcXpressiveImporter::OnSelectPostprocessLua);
    Button(pRow, L"Postprocess lua now", &tcXpressiveImporter::OnDoPostprocessLua);
    pRow = Row(L"Mark as target");
    Button(pRow, L"Mark as target", &tcXpressiveImporter::OnDoMark);
    Button(pRow, L"Unmark as target", &tcXpressiveImporter::OnDoUnmark);
    pRow = Row(L"Navigate targets");
    Button(pRow, L"Next failed target", &tcXpressiveImporter::OnDoNextMark);
    Button(pRow, L"Prev failed target", &tcXpressiveImporter::OnDoPrevMark);
    SetSizer(pColumn);
    Fit();
    const int W = std::max(GetSize().GetWidth(), 300);
    const int H = std::max(GetSize().GetHeight(), 240);

    const wxRect screen = wxDisplay(0u).GetGeometry();
    const tsXpressiveLayout layout = tXpressiveLayout(W, H, screen.GetWidth(), screen.GetHeight());
    if (wxWindow* pMain = GetParent())
    {
        if (wxTopLevelWindow* pTop = dynamic_cast<wxTopLevelWindow*>(pMain))
            pTop->Iconize(false);
        pMain->SetSize(layout.main);
    }
    vkLog(L"Preprocess rules stc");
    m_pPreProcessEditor = new tcSTCDialog(L"Pre process rules", layout.left.GetPosition(), layout.left.GetSize());
    m_pPreProcessEditor->Show();
    vkLog(L"Postprocess rules stc");
    m_pPostProcessEditor = new tcSTCDialog(L"Post process rules", layout.left.GetPosition(), layout.left.GetSize());
    m_pPostProcessLuaEditor = new tcSTCDialog(L"Post process Lua", layout.left.GetPosition(), layout.left.GetSize());
    vkLog(L"Segment rules stc");
    m_pSegmentEditor =
        new tcSTCDialog(L"Entry segment rules", layout.right.GetPosition(), layout.right.GetSize());
    m_pSegmentEditor->Show();
    vkLog(L"Parse rules stc");
    m_pParseEditor = new tcSTCDialog(L"Entry parse rules", layout.right.GetPosition(), layout.right.GetSize());
    vkLog(L"Regex tester");
    m_pRegexTester =
        new tcRegexTester(L"Test regular expressions", layout.right.GetPosition(), layout.right.GetSize());
    vkLog(L"Init:Done");
}

tsXpressiveLayout tXpressiveLayout(int W, int H, int nScreenWidth, int nScreenHeight)
{
    const int SW = std::max(nScreenWidth, 1024);
    const int SH = std::max(nScreenHeight - 50, 780);
    // As a fraction of SH, which for some heights comes out one pixel less.
    const int HF = static_cast<int>(static_cast<double>(SH) * (static_cast<double>(SH - 400) / SH));
    tsXpressiveLayout layout;
    layout.main = wxRect(W, 0, SW - W, HF);
    layout.left = wxRect(0, H, W, SH - H);
    layout.right = wxRect(W, HF, SW - W, SH - HF);
    return layout;
}

tcXpressiveImporter::~tcXpressiveImporter()
{
    vkLog(L"~tcXpressiveImporter");
    for (wxWindow** pp : {reinterpret_cast<wxWindow**>(&m_pRegexTester), reinterpret_cast<wxWindow**>(&m_pParseEditor),
                          reinterpret_cast<wxWindow**>(&m_pSegmentEditor),
                          reinterpret_cast<wxWindow**>(&m_pPostProcessLuaEditor),
                          reinterpret_cast<wxWindow**>(&m_pPostProcessEditor),
                          reinterpret_cast<wxWindow**>(&m_pPreProcessEditor)})
        if (*pp)
        {
            (*pp)->Destroy();
            *pp = nullptr;
        }
    if (g_pXpressiveImporter == this)
        g_pXpressiveImporter = nullptr;
}

void tcXpressiveImporter::OnRegexTester(wxCommandEvent&)
{
    tcDebugInfo di("OnRegexTester");
    m_pRegexTester->Show();
}

namespace xpressivegeneric
{
const wchar_t* const kRuleAttributes[] = {L"PreProcessRules", L"PostProcessRules", L"PostProcessLua",
                                          L"ParseRules",      L"SegmentRules",     L"InputFiles"};
}

void tcXpressiveImporter::OnLoad(wxCommandEvent&)
{
    tcDebugInfo di("OnLoad");
    tcDocument* pDoc = CurrentDoc();
    tcNode* pRoot = pDoc ? pDoc->GetDocumentRoot() : nullptr;
    if (!pRoot || !pRoot->GetElement())
    {
        Tell(L"No active document");
        return;
    }
    tcElement* pType = pRoot->GetElement();
    const wchar_t* const aMissing[] = {L"Document does not contain any pre-process rules",
                                       L"Document does not contain any post-process rules", nullptr,
                                       L"Document does not contain any parse rules",
                                       L"Document does not contain any segment rules",
                                       L"Document does not contain any input files"};
    tcAttribute* apAttr[6];
    for (int i = 0; i < 6; ++i)
    {
        apAttr[i] = pType->FindAttributeByName(kRuleAttributes[i]);
        if (!apAttr[i] && aMissing[i])
        {
            Tell(aMissing[i]);
            return;
        }
    }
    if (!apAttr[2])
        Tell(L"Document does not contain any post-process Lua");
    std::wstring* apMember[] = {&m_sPreProcessRules, &m_sPostProcessRules, &m_sPostProcessLua,
                                &m_sParseRules,      &m_sSegmentRules,     &m_sInputFiles};
    for (int i = 0; i < 6; ++i)
        if (apAttr[i])
            *apMember[i] = pRoot->GetAttributeDisplayAsString(apAttr[i], nullptr);
    m_pPreProcessEditor->SetText(m_sPreProcessRules);
    m_pPostProcessEditor->SetText(m_sPostProcessRules);
    m_pPostProcessLuaEditor->SetText(m_sPostProcessLua);
    m_pSegmentEditor->SetText(m_sSegmentRules);
    m_pParseEditor->SetText(m_sParseRules);
    m_pInputFilesCtrl->ChangeValue(wxString(m_sInputFiles));
}

void tcXpressiveImporter::OnSave(wxCommandEvent&)
{
    tcDebugInfo di("OnSave");
    tcDocument* pDoc = CurrentDoc();
    tcNode* pRoot = pDoc ? pDoc->GetDocumentRoot() : nullptr;
    if (!pRoot || !pRoot->GetElement())
    {
        Tell(L"No active document");
        return;
    }
    tcAttribute* apAttr[6];
    for (int i = 0; i < 6; ++i)
        apAttr[i] = EnsureTextAttribute(pDoc, pRoot->GetElement(), kRuleAttributes[i]);
    m_sPreProcessRules = m_pPreProcessEditor->GetText();
    m_sPostProcessRules = m_pPostProcessEditor->GetText();
    m_sPostProcessLua = m_pPostProcessLuaEditor->GetText();
    m_sParseRules = m_pParseEditor->GetText();
    m_sSegmentRules = m_pSegmentEditor->GetText();
    m_sInputFiles = m_pInputFilesCtrl->GetValue().ToStdWstring();
    const std::wstring* apMember[] = {&m_sPreProcessRules, &m_sPostProcessRules, &m_sPostProcessLua,
                                      &m_sParseRules,      &m_sSegmentRules,     &m_sInputFiles};
    for (int i = 0; i < 6; ++i)
        if (apAttr[i])
            pRoot->SetAttributeDisplayByString(apAttr[i], apMember[i]->c_str(), true, L",");
    pDoc->SetDirty();
}

void tcXpressiveImporter::OnSelectInputFiles(wxCommandEvent&)
{
    tcDebugInfo di("OnSelectInputFiles");
    if (!tPromptMayAskFile())
        return;
    tsPromptFileRequest request;
    request.eKind = tePromptFileKind::Folder;
    request.sTitle = L"Choose input directory";
    std::vector<std::wstring> aPaths;
    if (tPromptAskFile(request, aPaths) != wxID_OK || aPaths.empty())
        return;
    m_sInputFiles = aPaths[0] + L"/*.*";
    m_pInputFilesCtrl->ChangeValue(wxString(m_sInputFiles));
}

namespace xpressivegeneric
{
void ShowAt(tcSTCDialog* p, const wxPoint& pos)
{
    p->Move(pos);
    p->Show();
    p->SetFocus();
}
}

void tcXpressiveImporter::OnSelectPreprocess(wxCommandEvent&)
{
    tcDebugInfo di("OnSelectPreprocess");
    m_pPostProcessEditor->Hide();
    m_pPostProcessLuaEditor->Hide();
    ShowAt(m_pPreProcessEditor, wxPoint(0, GetSize().GetHeight()));
}

void tcXpressiveImporter::OnSelectPostprocess(wxCommandEvent&)
{
    tcDebugInfo di("OnSelectPostprocess");
    m_pPreProcessEditor->Hide();
    ShowAt(m_pPostProcessEditor, wxPoint(0, GetSize().GetHeight()));
}

void tcXpressiveImporter::OnSelectPostprocessLua(wxCommandEvent&)
{
    tcDebugInfo di("OnSelectPostprocessLua");
    m_pPreProcessEditor->Hide();
    ShowAt(m_pPostProcessLuaEditor, wxPoint(0, GetSize().GetHeight()));
}

void tcXpressiveImporter::OnSelectSegment(wxCommandEvent&)
{
    tcDebugInfo di("OnSelectSegment");
    m_pParseEditor->Hide();
    wxWindow* pMain = GetParent();
    const int y = pMain ? pMain->GetPosition().y + pMain->GetSize().GetHeight() : GetSize().GetHeight();
    ShowAt(m_pSegmentEditor, wxPoint(GetSize().GetWidth(), y));
}

void tcXpressiveImporter::OnSelectParse(wxCommandEvent&)
{
    tcDebugInfo di("OnSelectParse");
    m_pSegmentEditor->Hide();
    wxWindow* pMain = GetParent();
    const int y = pMain ? pMain->GetPosition().y + pMain->GetSize().GetHeight() : GetSize().GetHeight();
    ShowAt(m_pParseEditor, wxPoint(GetSize().GetWidth(), y));
}

tcLanguage* tcXpressiveImporter::StageSection(tcDocument* pDoc)
{
    tcDictionary* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    if (!pRoot || pRoot->GetNumSections() <= 0)
    {
        Tell(L"Error no file open");
        return nullptr;
    }
    if (m_nSection < 0 || m_nSection >= pRoot->GetNumSections())
        m_nSection = 0;
    return pRoot->GetLanguage(m_nSection);
}

void tcXpressiveImporter::OnDoParse(wxCommandEvent&)
{
    tcDebugInfo di("OnDoParse");
    m_nSection = g_App.nSelectedSection < 0 ? 0 : g_App.nSelectedSection;
    tcLanguage* pSection = StageSection(CurrentDoc());
    if (!pSection)
        return;
    DoParse(0, pSection->GetNumEntries());
}

void tcXpressiveImporter::OnDoParseCurrentEntry(wxCommandEvent&)
{
    tcDebugInfo di("OnDoParseCurrentEntry");
    m_nSection = g_App.nSelectedSection < 0 ? 0 : g_App.nSelectedSection;
    tcLanguage* pSection = StageSection(CurrentDoc());
    if (!pSection)
        return;
    tcNode* pEntry = static_cast<size_t>(m_nSection) < g_App.aSections.size()
                         ? g_App.aSections[static_cast<size_t>(m_nSection)].pSelectedEntry
                         : nullptr;
    const int k = pEntry && pEntry->GetParent() == pSection ? pEntry->FindOurIndex() : -1;
    if (k < 0)
    {
        Tell(L"No current entry in this section");
        return;
    }
    DoParse(k, k + 1);
}

void tcXpressiveImporter::OnDoMark(wxCommandEvent&) { Tell(L"implementme"); }
void tcXpressiveImporter::OnDoUnmark(wxCommandEvent&) { Tell(L"implementme"); }
void tcXpressiveImporter::OnDoNextMark(wxCommandEvent&) { Tell(L"implementme"); }
void tcXpressiveImporter::OnDoPrevMark(wxCommandEvent&) { Tell(L"implementme"); }

// ---- parse engine ----

void tcXpressiveImporter::DoParse(int nFirst, int nEnd)
{
    tcDebugInfo di("DoParse");
    vkLog(L"Parse entries [Compiling regex syntax tree]");
    tcDocument* pDoc = CurrentDoc();
    tcDictionary* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    tcLanguage* pSection = pRoot && m_nSection >= 0 && m_nSection < pRoot->GetNumSections()
                               ? pRoot->GetLanguage(m_nSection)
                               : nullptr;
    if (!pSection)
    {
        Tell(L"Error no file open");
        return;
    }
    nFirst = std::max(nFirst, 0);
    nEnd = std::min(nEnd, pSection->GetNumEntries());
    tcDTD* pDTD = pDoc->GetDTD();
    tcElement* pEntryType = pDTD->GetElementByID(4);
    EnsureTextAttribute(pDoc, pEntryType, L"SourceInput");
    EnsureTextAttribute(pDoc, pEntryType, L"SourceLetter");

    // The grammar is compiled before anything is emptied, so a bad rule
    // leaves the entries as they were.
    if (m_pParseEditor)
        m_sParseRules = m_pParseEditor->GetText();
    tsGrammar g;
    if (!CompileRules(g, m_sParseRules))
        return;
    for (int k = nFirst; k < nEnd; ++k)
        if (tcEntry* pEntry = pSection->GetEntry(k))
            EmptyEntry(pDoc, pEntry);

    vkLog(L"Parse entries [begin parsing entries]");
    long long nTotal = 0;
    int nFailed = 0;
    for (int k = nFirst; k < nEnd; ++k)
    {
        tcEntry* pEntry = pSection->GetEntry(k);
        if (!pEntry)
            continue;
        g_pXpressiveCurrentNode = pEntry;
        vkLogN(L"Xpr:Parse entries [%d] [%d of %d - %d failed]", static_cast<int>(pEntry->GetID()), k, nEnd - nFirst,
               nFailed);
        const std::wstring sLetter = AttrValue(pEntry, L"SourceLetter");
        if (!sLetter.empty())
        {
            const std::string sPattern = "([" + EscapeForClass(tToUTF8(tMakeLower(wxString(sLetter)).ToStdWstring())) + "|" +
                                         EscapeForClass(tToUTF8(tMakeUpper(wxString(sLetter)).ToStdWstring())) + "])";
            try
            {
                xp::regex_compiler<tIt> letterCompiler;
                g.compiler["FirstLSLETTER"] = letterCompiler.compile(sPattern, xp::regex_constants::optimize);
            }
            catch (const xp::regex_error& e)
            {
                vkLog(L"Xpr:%S", e.what());
                LogXpressiveRegexError(static_cast<int>(e.code()));
            }
        }
        const std::wstring sInput = AttrValue(pEntry, L"SourceInput");
        const std::string sText = tToUTF8(sInput);
        bool bOK = false;
        if (g.bEntry)
        {
            try
            {
                xp::smatch what;
                bOK = xp::regex_match(sText, what, g.entry);
            }
            catch (const xp::regex_error& e)
            {
                vkLog(L"Exception");
                vkLog(L"Xpr:%S", e.what());
                LogXpressiveRegexError(static_cast<int>(e.code()));
                bOK = false;
            }
            catch (const std::exception&)
            {
                vkLog(L"Exception");
                bOK = false;
            }
        }
        if (!bOK)
            ++nFailed;
        tcElement* pUnparsed = pDTD->FindElementByName(L"Unparsed");
        if (g.bLastResort && pUnparsed)
        {
            g_pXpressiveCurrentNode = pEntry;
            tcAttribute* pAttr = EnsureTextAttribute(pDoc, pUnparsed, L"unparsed");
            if (*pEntry->GetLemmaSign())
                vkLog(L"Xpr:Parse last resort [%s]", pEntry->GetLemmaSign());
            std::vector<tcNode*> aNodes;
            pEntry->FindDescendantsOfElementType(pUnparsed->GetID(), aNodes);
            xp::sregex& lastResort = g.compiler["LastResort"];
            // Deleted once the loop is over: a later node may lie inside one.
            std::vector<std::unique_ptr<tcNode>> apRemoved;
            for (tcNode* pNode : aNodes)
            {
                g_pXpressiveCurrentNode = pNode;
                const std::wstring sValue = AttrValue(pNode, L"unparsed");
                if (sValue.empty() || sValue == L" " || sValue == L"</p>")
                {
                    pNode->RemoveNode();
                    if (!pNode->GetParent())
                        apRemoved.emplace_back(pNode);
                    continue;
                }
                bool bMatched = false;
                try
                {
                    xp::smatch what;
                    bMatched = xp::regex_match(tToUTF8(sValue), what, lastResort);
                }
                catch (const xp::regex_error& e)
                {
                    vkLog(L"Exception during Last Resort parsing");
                    LogXpressiveRegexError(static_cast<int>(e.code()));
                }
                catch (const std::exception&)
                {
                    vkLog(L"Exception during Last Resort parsing");
                }
                if (!bMatched)
                {
                    tcText* pText = new tcText();
                    pText->SetText(sValue.c_str());
                    pNode->AddChildLast(pText);
                }
                if (pAttr)
                    pNode->SetAttributeDisplayByString(pAttr, L"", true, L",");
            }
            g_pXpressiveCurrentNode = pEntry;
        }
        nTotal += static_cast<long long>(sInput.size());
    }
    long long nUnparsed = 0;
    for (int k = nFirst; k < nEnd; ++k)
        if (tcEntry* pEntry = pSection->GetEntry(k))
            nUnparsed += g.bLastResort ? CountUnparsedTextChars(pEntry) : CountUnparsedAttributeChars(pEntry);
    int nPercent = 0;
    if (nTotal > 0)
    {
        const float f = static_cast<float>(nTotal - nUnparsed) / static_cast<float>(nTotal) * 100.0f;
        nPercent = f > 0 ? static_cast<int>(f) : 0;
    }
    pDoc->SetDirty();
    Tell(wxString::Format(L"Matched [%d] of [%d] chars [%d]percent", static_cast<int>(nTotal - nUnparsed),
                          static_cast<int>(nTotal), nPercent)
             .ToStdWstring());
}

int CountUnparsedAttributeChars(tcNode* pNode)
{
    if (!pNode)
        return 0;
    int n = 0;
    for (unsigned i = 0; i < pNode->GetNumChildren(); ++i)
        n += CountUnparsedAttributeChars(pNode->GetChild(static_cast<int>(i)));
    if (pNode->GetElement())
        if (tcAttribute* pAttr = pNode->GetElement()->FindAttributeByName(L"unparsed"))
            n += static_cast<int>(pNode->GetAttributeDisplayAsString(pAttr, nullptr).size());
    return n;
}

int CountUnparsedTextChars(tcNode* pNode)
{
    if (!pNode)
        return 0;
    int n = 0;
    for (unsigned i = 0; i < pNode->GetNumChildren(); ++i)
        n += CountUnparsedTextChars(pNode->GetChild(static_cast<int>(i)));
    if (!pNode->GetElement() && pNode->IsKindOfClass(NODE_TEXTNODE) && pNode->GetParent() &&
        pNode->GetParent()->GetElement() && std::wstring(pNode->GetParent()->GetElement()->GetName()) == L"Unparsed")
        if (tcText* pText = dynamic_cast<tcText*>(pNode))
            n += static_cast<int>(std::wstring(pText->GetText()).size());
    return n;
}

void LogXpressiveRegexError(int nCode)
{
    static const char* const aText[] = {
        "The expression contained an invalid collating element name.",
        "The expression contained an invalid character class name.",
        "The expression contained an invalid escaped character, or a trailing escape.",
        "The expression contained an invalid back-reference.",
        "The expression contained mismatched [ and ].",
        "The expression contained mismatched ( and ).",
        "The expression contained mismatched { and }.",
        "The expression contained an invalid range in a {} expression.",
        "The expression contained an invalid character range, for example [b-a].",
        "There was insufficient memory to convert the expression into a finite state machine.",
        "One of *?+{ was not preceded by a valid regular expression.",
        "The complexity of an attempted match against a regular expression exceeded a pre-set level.",
        "There was insufficient memory to determine whether the regular expression could match the specified "
        "character sequence.",
        "An nested regex is uninitialized.",
        "An invalid use of a named capture.",
        "An attempt to create a variable-width look-behind assertion was detected.",
        "An invalid use of a rule was detected.",
        "An argument to an action was unbound.",
        "Tried to read from an uninitialized attribute.",
        "An internal error has occurred."};
    if (nCode >= 0 && nCode < 20)
        tcLog::LogStr(aText[nCode], true);
    else
        tcLog::LogStr("Unknown regex error", true);
}

// ---- text stages ----

std::vector<std::wstring> tXpressiveListFiles(const std::wstring& sPattern)
{
    std::vector<std::wstring> a;
    if (sPattern.empty())
        return a;
    for (wxString s = wxFindFirstFile(sPattern, wxFILE); !s.empty(); s = wxFindNextFile())
        a.push_back(s.ToStdWstring());
    std::sort(a.begin(), a.end());
    return a;
}

void tcXpressiveImporter::OnDoPreprocess(wxCommandEvent&)
{
    tcDebugInfo di("OnDoPreprocess");
    vkLog(L"Parse preprocessing rules");
    std::vector<std::wstring> aSearch, aReplace;
    if (!ReadRuleSet(m_sPreProcessRules, L"pre-process", aSearch, aReplace))
        return;
    vkLog(L"Alphabetically sort files");
    std::vector<std::wstring> aFiles;
    for (const std::wstring& s : tXpressiveListFiles(m_sInputFiles))
        if (tFilenameGetExt(s) != L"preprocessed")
            aFiles.push_back(s);
    vkLog(L"Apply preprocessing to files");
    tcProgressDialog progress;
    const unsigned nRange = static_cast<unsigned>(aSearch.size() * aFiles.size());
    progress.Init(L"Preprocessing", L"Preprocessing", nRange ? nRange : 1, 239);
    bool bCancelled = false;
    unsigned nDone = 0;
    for (const std::wstring& sFile : aFiles)
    {
        if (bCancelled)
            break;
        vkLogN(L"Xpr:Xpressive preprocess %s", sFile.c_str());
        std::wstring sText;
        if (!ReadWholeFile(sFile, sText))
        {
            vkLogVisibleWarning(L"Could not read file [%s]", sFile.c_str());
            continue;
        }
        for (size_t j = 0; j < aSearch.size(); ++j)
        {
            if (progress.ShouldUpdate() &&
                !progress.Update(static_cast<unsigned>(j) + nDone, L"Preprocessing: " + aSearch[j]))
                bCancelled = true;
            vkLog(L"Xpr:%s", aSearch[j].c_str());
            sText = tRegReplaceW(sText, aSearch[j], aReplace[j], false);
            if (bCancelled)
                break;
        }
        nDone += static_cast<unsigned>(aSearch.size());
        if (!bCancelled && !WriteWholeFile(sFile + L".preprocessed", sText))
            vkLogVisibleWarning(L"Could not write file [%s.preprocessed]", sFile.c_str());
    }
    progress.Done();
}

void tcXpressiveImporter::OnDoSegment(wxCommandEvent&)
{
    tcDebugInfo di("OnDoSegment");
    tcDocument* pDoc = CurrentDoc();
    tcLanguage* pSection = StageSection(pDoc);
    if (!pSection)
        return;
    vkLog(L"Do segmentation");
    // The pattern is checked before the section is emptied.
    vkLog(L"Parse rules");
    boost::u32regex re;
    try
    {
        re = boost::make_u32regex(m_sSegmentRules);
    }
    catch (const std::exception&)
    {
        Tell(L"Invalid regexp [" + m_sSegmentRules + L"]");
        return;
    }
    vkLog(L"Set NextID");
    // Never below IDs already given out.
    if (tcIDAssigner* pIDs = pDoc->GetIDAssigner())
        pIDs->m_nNextID = std::max(pIDs->m_nNextID, 10000u);
    vkLog(L"Clear old entries");
    while (pSection->GetNumEntries() > 0)
        pDoc->DeleteTreeFromDoc(pSection->GetEntry(0));
    vkLog(L"Create entry attributes");
    tcElement* pEntryType = pDoc->GetDTD()->GetElementByID(4);
    tcAttribute* pInput = EnsureTextAttribute(pDoc, pEntryType, L"SourceInput");
    tcAttribute* pLetter = EnsureTextAttribute(pDoc, pEntryType, L"SourceLetter");
    if (!pEntryType || !pInput || !pLetter)
    {
        Tell(L"The schema has no entry element");
        return;
    }
    const std::vector<std::wstring> aFiles = tXpressiveListFiles(m_sInputFiles + L".preprocessed");
    vkLog(L"Apply segmentation to files");
    for (const std::wstring& sFile : aFiles)
    {
        vkLog(L"Xpr:Xpressive segment %s", sFile.c_str());
        const size_t nSlash = sFile.rfind(L'/');
        const std::wstring sLetter = sFile.substr(nSlash == std::wstring::npos ? 0 : nSlash + 1, 1);
        std::wstring sText;
        if (!ReadWholeFile(sFile, sText))
            continue;
        size_t nPos = 0;
        // Text between pieces that no match took: named by line and column,
        // never dropped in silence. Lines are counted as the walk goes on.
        std::wstring sSkipped;
        int nSkipped = 0;
        size_t nCounted = 0, nLineStart = 0;
        int nLine = 1;
        auto skip = [&](size_t nFrom, size_t nTo) {
            const size_t nAt = sText.find_first_not_of(L" \t\r\n", nFrom);
            if (nAt == std::wstring::npos || nAt >= nTo)
                return;
            for (; nCounted < nAt; ++nCounted)
                if (sText[nCounted] == L'\n')
                    ++nLine, nLineStart = nCounted + 1;
            std::wstring sPart = sText.substr(nAt, std::min<size_t>(nTo - nAt, 40));
            const size_t nEnd = sPart.find_first_of(L"\r\n");
            if (nEnd != std::wstring::npos)
                sPart.erase(nEnd);
            if (++nSkipped <= 10)
                sSkipped += L"\n  line " + std::to_wstring(nLine) + L", column " +
                            std::to_wstring(nAt - nLineStart + 1) + L": \"" + sPart + L"\"";
        };
        int nPieces = 0;
        size_t nPieceChars = 0;
        try
        {
            while (nPos < sText.size())
            {
                boost::wsmatch m;
                std::wstring::const_iterator itStart = sText.begin() + static_cast<std::ptrdiff_t>(nPos);
                if (!boost::u32regex_search(itStart, sText.cend(), m, re))
                    break;
                const size_t n = static_cast<size_t>(m.length(0));
                if (n == 0)
                {
                    // An empty match would never move on.
                    vkLogVisibleWarning(L"Error (empty match) segmenting file [%s,%s]", m_sSegmentRules.c_str(),
                                        sFile.c_str());
                    break;
                }
                // The piece is what the expression matched, wherever the match begins.
                const size_t nBegin = static_cast<size_t>(m[0].first - sText.cbegin());
                skip(nPos, nBegin);
                tcNode* pEntry = pDoc->AllocateElement(pEntryType, true, false);
                tcEntry* pAsEntry = dynamic_cast<tcEntry*>(pEntry);
                if (!pAsEntry)
                    break;
                pEntry->SetAttributeDisplayByString(pInput, sText.substr(nBegin, n).c_str(), true, L",");
                pEntry->SetAttributeDisplayByString(pLetter, sLetter.c_str(), true, L",");
                pSection->InsertEntry(pAsEntry);
                ++nPieces;
                nPieceChars += n;
                nPos = nBegin + n;
            }
        }
        catch (const std::exception&)
        {
            vkLogVisibleWarning(L"Exception during segmentation [%s,%s]", m_sSegmentRules.c_str(), sFile.c_str());
            continue;
        }
        skip(nPos, sText.size());
        vkLog(L"Xpr: %d pieces of %d of %d chars from %s", nPieces, static_cast<int>(nPieceChars),
              static_cast<int>(sText.size()), sFile.c_str());
        if (nSkipped > 0)
        {
            if (nSkipped > 10)
                sSkipped += L"\n  and " + std::to_wstring(nSkipped - 10) + L" more";
            vkLogVisibleWarning(L"Error (match not found) segmenting file [%s,%s]: text no match took was left out:%s",
                                m_sSegmentRules.c_str(), sFile.c_str(), sSkipped.c_str());
            Tell(L"Error segmenting file [" + sFile + L"]: text no match of the segment rule took was left out:" +
                 sSkipped);
        }
    }
    pDoc->SetDirty();
}

void ReplaceInNodeTree(tcNode* pNode, const std::wstring& sSearch, const std::wstring& sReplace)
{
    if (!pNode)
        return;
    for (unsigned i = 0; i < pNode->GetNumChildren(); ++i)
        ReplaceInNodeTree(pNode->GetChild(static_cast<int>(i)), sSearch, sReplace);
    if (tcElement* pType = pNode->GetElement())
        for (unsigned i = 0; i < pType->GetNumAttributes(); ++i)
        {
            const std::wstring sValue = pNode->GetAttributeDisplayAsStringByIndex(i, nullptr);
            if (sValue.empty())
                continue;
            const std::wstring sNew = tRegReplaceW(sValue, sSearch, sReplace, true);
            if (sNew != sValue)
                pNode->SetAttributeDisplayByString(pType->GetAttribute(static_cast<int>(i)), sNew.c_str(), true,
                                                   L",");
        }
    if (!pNode->GetElement() && pNode->IsKindOfClass(NODE_TEXTNODE))
        if (tcText* pText = dynamic_cast<tcText*>(pNode))
        {
            const std::wstring sValue = pText->GetText();
            if (sValue.empty())
                return;
            const std::wstring sNew = tRegReplaceW(sValue, sSearch, sReplace, true);
            if (sNew != sValue)
                pText->SetText(sNew.c_str());
        }
}

void tcXpressiveImporter::OnDoPostprocess(wxCommandEvent&)
{
    tcDebugInfo di("OnDoPostprocess");
    vkLog(L"Post  preprocessing rules");
    std::vector<std::wstring> aSearch, aReplace;
    if (!ReadRuleSet(m_sPostProcessRules, L"post-process", aSearch, aReplace))
        return;
    tcDocument* pDoc = CurrentDoc();
    tcLanguage* pSection = StageSection(pDoc);
    if (!pSection)
        return;
    vkLog(L"Apply postprocessing to entries");
    for (int k = 0; k < pSection->GetNumEntries(); ++k)
    {
        tcEntry* pEntry = pSection->GetEntry(k);
        for (size_t j = 0; j < aSearch.size(); ++j)
        {
            vkLog(L"5.0");
            vkLog(L"5");
            vkLog(L"Xpr:%s", aSearch[j].c_str());
            ReplaceInNodeTree(pEntry, aSearch[j], aReplace[j]);
            vkLog(L"5.1");
        }
        vkLog(L"6");
    }
    pDoc->SetDirty();
}

void tcXpressiveImporter::OnDoPostprocessLua(wxCommandEvent&)
{
    tcDebugInfo di("OnDoPostprocessLua");
    vkLog(L"Running post processing lua script");
    tcDocument* pDoc = CurrentDoc();
    if (!pDoc)
    {
        Tell(L"Error no file open");
        return;
    }
    wxString sResult;
    // The script comes with the document: it runs only once the user
    // trusted that document.
    // With no argument the chunk alone would run; "main" is called with the
    // document, which a main without parameters ignores.
    const int n = tRunDocumentScript(pDoc, L"Xpressive/PostProcessLua", wxString(m_sPostProcessLua), sResult, "main",
                                     1, L"tcDocument", pDoc);
    if (n == SCRIPT_NOT_TRUSTED)
        vkLogVisibleWarning(L"The post-process Lua script was not run: %s", sResult.wc_str());
    else if (n != 0)
        vkLogVisibleWarning(L"Lua function returned error: %s", sResult.wc_str());
}

void Init_Xpressive()
{
    if (g_pXpressiveImporter)
        return;
    g_pXpressiveImporter = new tcXpressiveImporter();
    g_pXpressiveImporter->Show();
}

void Done_Xpressive()
{
    if (!g_pXpressiveImporter)
        return;
    g_pXpressiveImporter->Destroy();
    g_pXpressiveImporter = nullptr;
}
