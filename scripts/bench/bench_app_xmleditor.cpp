// Times the XML source editor on an entry whose XML is about 100 KB, under
// a display: a typed key (key down and character, until the pending edit is
// queued), a Backspace, and the timer tick that applies the due edit (the
// parse back into the entry). Baselines in the same run: SetText of the same
// text on a plain wxStyledTextCtrl, and ParseXML of it into a detached node.
// Targets: a key at most 5 ms, Backspace at most 20 ms, the due edit at most
// 50 ms.
//
// Entry XML has no line breaks, so the editor shows the entry as one long
// line, word-wrapped. The control lays out a changed line whole (it measures
// every run of text on it) before it can place the caret, so a key costs in
// proportion to the line's length whoever handles it. The plain control is
// therefore also timed with the same text and styles under a few settings,
// and with a line break between adjacent tags, to show that bound.
#include "vkBenchGui.h"
#include "vkBenchOut.h"
#include "vkBenchTiming.h"

#include "model/vkSchemaBuild.h"

#include "preview/vkPreviewSwitches.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"
#include "settings/vkOptions.h"
#include "settings/vkShortcuts.h"
#include "panels/WQXMLEditEvents.h"
#include "panels/WQXMLEditor.h"

#include <wx/frame.h>
#include <wx/stc/stc.h>

#include <cstdio>
#include <functional>
#include <string>

namespace
{
using qbench::Out;

void Key(wxWindow* p, wxEventType type, int nKey)
{
    wxKeyEvent e(type);
    e.m_keyCode = nKey;
    e.m_uniChar = static_cast<wxChar>(nKey);
    e.SetEventObject(p);
    p->ProcessWindowEvent(e);
}

// Puts the caret at the middle of the text, inside a run of text rather
// than at a tag's bracket.
void CaretToMiddle(wxStyledTextCtrl* p)
{
    p->GotoPos(p->GetTextLength() / 2);
    while (p->GetCharAt(p->GetCurrentPos()) == '<' || p->GetCharAt(p->GetCurrentPos()) == '>')
        p->GotoPos(p->GetCurrentPos() + 1);
}

// What the control alone costs for a typed key and for its own Backspace.
struct tsPlainCost
{
    double m_dKey = 0;
    double m_dBack = 0;
};

tsPlainCost TimePlain(wxStyledTextCtrl* p)
{
    CaretToMiddle(p);
    wxTheApp->ProcessIdle();
    tsPlainCost cost;
    cost.m_dKey = qbench::tBestMs(5,
                                  [&]
                                  {
                                      Key(p, wxEVT_KEY_DOWN, 'a');
                                      Key(p, wxEVT_CHAR, 'a');
                                  });
    cost.m_dBack = qbench::tBestMs(5, [&] { Key(p, wxEVT_KEY_DOWN, WXK_BACK); });
    return cost;
}

// The styled text (character and style bytes in pairs) with a line break
// after every tag that another tag follows.
wxMemoryBuffer WithLineBreaks(const wxMemoryBuffer& styled)
{
    const char* s = static_cast<const char*>(styled.GetData());
    const size_t n = styled.GetDataLen();
    wxMemoryBuffer out(n + n / 8);
    for (size_t i = 0; i + 1 < n; i += 2)
    {
        out.AppendData(s + i, 2);
        if (s[i] == '>' && i + 2 < n && s[i + 2] == '<')
        {
            const char lineBreak[2] = {'\n', s[i + 1]};
            out.AppendData(lineBreak, 2);
        }
    }
    return out;
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    if (!qbench::tStartProgram("bench_app_xmleditor", argc, argv))
        return 0;
    qbench::tQuietLog();
    AddDefaultUIItems(g_Options);
    g_Options.m_bEnableRAYT = false;
    g_bUseNewEditController = true;

    tcDocument doc;
    doc.CreateDoc(L"Vantor");
    tcDTD& dtd = *doc.GetDTD();
    tcElement* pDict = qschema::AddType(dtd, L"Dictionary", 1, NODE_DICTIONARY);
    tcElement* pLang = qschema::AddType(dtd, L"Language", 2, NODE_SECTION);
    qschema::AddAttr(pLang, 1, ATTR_CDATA, L"Name");
    tcElement* pEntryType = qschema::AddType(dtd, L"Entry", 4, NODE_ENTRY);
    qschema::AddAttr(pEntryType, 1, ATTR_CDATA, L"LemmaSign");
    tcElement* pSense = qschema::AddType(dtd, L"Sense", 5, NODE_NODE, ELEMENTFLAG_PCDATA);
    pDict->AddChildElement(pLang, CHILD_ZEROORMORE, 0);
    pLang->AddChildElement(pEntryType, CHILD_ZEROORMORE, 0);
    pEntryType->AddChildElement(pSense, CHILD_ZEROORMORE, 0);
    doc.SetupDefaultSorting();
    auto* pRoot = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
    doc.SetDictionary(pRoot);
    tcLanguage* pSection = pRoot->AddLanguage(L"English", 0);
    tcNode* pEntry = doc.AllocateElement(pEntryType, true, false);
    pEntry->SetAttributeSByID(1, L"long");
    pSection->AddChildLast(pEntry);
    // The entry XML is the senses' XML one after the other.
    for (size_t i = 0, nLength = 0; nLength < 100000; ++i)
    {
        tcNode* p = doc.AllocateElement(pSense, true, false);
        auto* pText = static_cast<tcText*>(doc.AllocateTextNode());
        pText->SetText((L"sense " + std::to_wstring(i) + L" of a long entry, with caf\u00e9 and cr\u00e8me").c_str());
        p->AddChildLast(pText);
        pEntry->AddChildLast(p);
        nLength += p->GenerateXML(true, true, true).size();
    }
    const std::wstring sXML = pEntry->GenerateXMLChildren(true, true);
    Out("bench_app_xmleditor: entry XML %zu characters, %u senses\n", sXML.size(), pEntry->GetNumChildren());

    auto* pFrame = new wxFrame(nullptr, wxID_ANY, L"bench", wxPoint(0, 0), wxSize(800, 600));
    auto* pPlain = new wxStyledTextCtrl(pFrame, wxID_ANY, wxPoint(0, 0), wxSize(400, 600));
    auto* pEditor = new WQXMLEditor(pFrame, wxID_ANY, &doc, false, 0, true, nullptr, wxPoint(400, 0),
                                    wxSize(400, 600), 0);
    pFrame->Show();
    wxTheApp->ProcessIdle();

    const wxString sText(sXML);
    const double dSetText = qbench::tBestMs(5, [&] { pPlain->SetText(sText); });
    const double dParse = qbench::tBestMs(5,
                                          [&]
                                          {
                                              tcNode* pLoose = doc.AllocateElement(pEntryType, false, false);
                                              pLoose->ParseXML(sText, &doc, 0, nullptr);
                                              delete pLoose;
                                          });

    const double dShow = qbench::tTimeMs([&] { pEditor->SetEditNode(pEntry, 0); });
    const tsPlainCost plainDefault = TimePlain(pPlain);
    pPlain->Destroy();

    // The plain control with the editor's text, styles and display settings,
    // then with one setting changed at a time.
    const wxMemoryBuffer styled = pEditor->GetStyledText(0, pEditor->GetTextLength());
    const wxFont font = pEditor->StyleGetFont(wxSTC_STYLE_DEFAULT);
    const auto likeEditor = [&](wxStyledTextCtrl* p)
    {
        p->StyleSetFont(wxSTC_STYLE_DEFAULT, font);
        p->StyleClearAll();
        p->StyleSetVisible(1, false);
        p->SetLexer(wxSTC_LEX_CONTAINER);
        p->SetWrapMode(wxSTC_WRAP_WORD);
        p->SetWrapVisualFlags(wxSTC_WRAPVISUALFLAG_END);
        p->SetMarginWidth(1, 0);
    };
    struct tsSetup
    {
        const char* m_sName;
        std::function<void(wxStyledTextCtrl*)> m_fSetup;
        bool m_bLineBreaks;
    };
    const tsSetup aSetups[] = {
        {"as the editor shows it", likeEditor, false},
        {"no wrapping", [&](wxStyledTextCtrl* p) { likeEditor(p); p->SetWrapMode(wxSTC_WRAP_NONE); }, false},
        {"layout cache: document",
         [&](wxStyledTextCtrl* p) { likeEditor(p); p->SetLayoutCache(wxSTC_CACHE_DOCUMENT); }, false},
        {"idle styling: all", [&](wxStyledTextCtrl* p) { likeEditor(p); p->SetIdleStyling(wxSTC_IDLESTYLING_ALL); },
         false},
        {"unbuffered drawing", [&](wxStyledTextCtrl* p) { likeEditor(p); p->SetBufferedDraw(false); }, false},
        {"a line break after each tag", likeEditor, true},
    };
    std::vector<tsPlainCost> aPlain;
    for (const tsSetup& setup : aSetups)
    {
        auto* p = new wxStyledTextCtrl(pFrame, wxID_ANY, wxPoint(0, 0), wxSize(400, 600));
        setup.m_fSetup(p);
        const wxMemoryBuffer text = setup.m_bLineBreaks ? WithLineBreaks(styled) : styled;
        p->AddStyledText(text);
        aPlain.push_back(TimePlain(p));
        p->Destroy();
        wxTheApp->ProcessIdle();
    }
    const tsPlainCost& plainLikeEditor = aPlain[0];

    CaretToMiddle(pEditor);
    double dKey = 1e300, dBack = 1e300, dApply = 1e300;
    for (int nRun = 0; nRun < 5; ++nRun)
    {
        tClearEditEvents(nullptr);
        dKey = std::min(dKey, qbench::tTimeMs(
                                  [&]
                                  {
                                      Key(pEditor, wxEVT_KEY_DOWN, 'a');
                                      Key(pEditor, wxEVT_CHAR, 'a');
                                  }));
        if (g_aXMLEditEvents.size() != 1)
            Out("bench_app_xmleditor: the key queued %zu edits\n", g_aXMLEditEvents.size());
        dBack = std::min(dBack, qbench::tTimeMs([&] { Key(pEditor, wxEVT_KEY_DOWN, WXK_BACK); }));
        Key(pEditor, wxEVT_CHAR, 'b');
        tProcessEditEvents(100);
        dApply = std::min(dApply, qbench::tTimeMs([&] { tProcessEditEvents(100); }));
        if (!g_aXMLEditEvents.empty())
            Out("bench_app_xmleditor: the edit was not applied\n");
    }

    Out("baseline SetText (plain control) %8.2f ms\n", dSetText);
    Out("baseline ParseXML (detached)     %8.2f ms\n", dParse);
    Out("baseline key (plain control)     %8.2f ms  Backspace %8.2f ms  (default settings, unstyled)\n",
        plainDefault.m_dKey, plainDefault.m_dBack);
    for (size_t i = 0; i < aPlain.size(); ++i)
        Out("plain control, %-30s key %8.2f ms  Backspace %8.2f ms\n", aSetups[i].m_sName, aPlain[i].m_dKey,
            aPlain[i].m_dBack);
    Out("SetEditNode (first display)      %8.2f ms  %5.2f x SetText\n", dShow, dShow / dSetText);
    Out("typed key                        %8.2f ms  %5.2f x SetText  %5.2f x ParseXML  %5.2f x plain key as shown  "
        "(target <= 5 ms): %s\n",
        dKey, dKey / dSetText, dKey / dParse, dKey / plainLikeEditor.m_dKey, qbench::Verdict(dKey <= 5));
    Out("Backspace                        %8.2f ms  %5.2f x SetText  %5.2f x ParseXML  %5.2f x plain Backspace as "
        "shown  (target <= 20 ms): %s\n",
        dBack, dBack / dSetText, dBack / dParse, dBack / plainLikeEditor.m_dBack, qbench::Verdict(dBack <= 20));
    Out("due DoEdit tick                  %8.2f ms  %5.2f x SetText  %5.2f x ParseXML  (target <= 50 ms): %s\n",
        dApply, dApply / dSetText, dApply / dParse, qbench::Verdict(dApply <= 50));


    pFrame->Destroy();
    wxTheApp->ProcessIdle();
    wxEntryCleanup();
    return 0;
}
