// Times the XML source editor on an entry whose XML is about 100 KB, under
// a display: a typed key (key down and character, until the pending edit is
// queued), a Backspace, and the timer tick that applies the due edit (the
// parse back into the entry). Baselines in the same run: SetText of the same
// text on a plain wxStyledTextCtrl, and ParseXML of it into a detached node.
// Targets: a key at most 5 ms, Backspace at most 20 ms, the due edit at most
// 50 ms. A third baseline is the same key typed into the plain control: the
// control lays out the whole (single) line of the text for the caret, which
// is most of a key's cost on such an entry.
#include "vkBenchGui.h"
#include "vkBenchTiming.h"

#include "../../tools/vkSchemaBuild.h"

#include "commands/vkCommandSwitches.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"
#include "options/vkOptions.h"
#include "options/vkShortcuts.h"
#include "panels/WQXMLEditEvents.h"
#include "panels/WQXMLEditor.h"

#include <wx/frame.h>
#include <wx/stc/stc.h>

#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{
FILE* g_pOut = stdout;

// The program's log echoes to the standard output; the figures keep it.
void QuietLog()
{
    std::fflush(stdout);
    const int nSaved = dup(1);
    const int nNull = open("/dev/null", O_WRONLY);
    if (nSaved < 0 || nNull < 0)
        return;
    g_pOut = fdopen(nSaved, "w");
    dup2(nNull, 1);
    close(nNull);
}

__attribute__((format(printf, 1, 2))) void Out(const char* sFormat, ...)
{
    va_list args;
    va_start(args, sFormat);
    std::vfprintf(g_pOut, sFormat, args);
    va_end(args);
    std::fflush(g_pOut);
}

void Key(wxWindow* p, wxEventType type, int nKey)
{
    wxKeyEvent e(type);
    e.m_keyCode = nKey;
    e.m_uniChar = static_cast<wxChar>(nKey);
    e.SetEventObject(p);
    p->ProcessWindowEvent(e);
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    if (!qbench::tStartProgram("bench_app_xmleditor", argc, argv))
        return 0;
    QuietLog();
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
    for (int i = 0; pEntry->GenerateXMLChildren(true, true).size() < 100000; ++i)
    {
        tcNode* p = doc.AllocateElement(pSense, true, false);
        auto* pText = static_cast<tcText*>(doc.AllocateTextNode());
        pText->SetText((L"sense " + std::to_wstring(i) + L" of a long entry, with caf\u00e9 and cr\u00e8me").c_str());
        p->AddChildLast(pText);
        pEntry->AddChildLast(p);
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
    pEditor->GotoPos(pEditor->GetTextLength() / 2);
    // Inside a sense's text, away from the tags.
    while (pEditor->GetCharAt(pEditor->GetCurrentPos()) == '<' || pEditor->GetCharAt(pEditor->GetCurrentPos()) == '>')
        pEditor->GotoPos(pEditor->GetCurrentPos() + 1);

    pPlain->GotoPos(pPlain->GetTextLength() / 2);
    const double dPlainKey = qbench::tBestMs(5,
                                             [&]
                                             {
                                                 Key(pPlain, wxEVT_KEY_DOWN, 'a');
                                                 Key(pPlain, wxEVT_CHAR, 'a');
                                             });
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
    Out("baseline key (plain control)     %8.2f ms\n", dPlainKey);
    Out("SetEditNode (first display)      %8.2f ms  %5.2f x SetText\n", dShow, dShow / dSetText);
    Out("typed key                        %8.2f ms  %5.2f x SetText  %5.2f x ParseXML  %5.2f x plain key  (target "
        "<= 5 ms)\n",
        dKey, dKey / dSetText, dKey / dParse, dKey / dPlainKey);
    Out("Backspace                        %8.2f ms  %5.2f x SetText  %5.2f x ParseXML  (target <= 20 ms)\n", dBack,
        dBack / dSetText, dBack / dParse);
    Out("due DoEdit tick                  %8.2f ms  %5.2f x SetText  %5.2f x ParseXML  (target <= 50 ms)\n",
        dApply, dApply / dSetText, dApply / dParse);

    pFrame->Destroy();
    wxTheApp->ProcessIdle();
    wxEntryCleanup();
    return 0;
}
