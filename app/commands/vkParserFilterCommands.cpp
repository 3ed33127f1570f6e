/*
 * Turns a parser rules script or file into the shared parser analyzer and, unless only the
 * analyzer is wanted, into a filter on the selected section window. The command resolves its text
 * arguments to a live document and node, obtains the rules, builds fresh parser objects and runs
 * each through tLoadParserRules, which loads, logs and prepares. The analyzer, its rules file name
 * and its markers are globals; the reload command uses that file name to fill the same analyzer
 * again.
 */
#include "commands/vkParserFilterCommands.h"

#include "commands/vkController.h"
#include "commands/vkParserActions.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFile.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkNode.h"
#include "settings/vkAppProperties.h"
#include "filters/vkFilterParser.h"
#include "filters/vkParserRulesLoader.h"
#include "services/vkSectionFace.h"
#include "services/vkMessageBox.h"
#include "services/vkTextInput.h"
#include "services/vkFrameFace.h"
#include "services/vkParserAnalyzerTables.h"

#include <wx/datetime.h>
#include <wx/string.h>
#include <wx/window.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
// One entry to a line; an empty entry gives a blank line. The first entry must have text, because
// tParserScriptHelpText adds no line break while its result is still empty.
const wchar_t* const kParserHelpLines[] = {
        L"Enter script (see help for guidance on syntax).",
        L"This parser-based-search needs a rule named 'root' that is the starting point for its search matches. Examples:",
        L"root=ElementName",
        L"or:",
        L"root=ChildRuleName",
        L"ChildRuleName=ElementName",
        L"",
        L"Comma indicates to match a sequences of elements or child rules, e.g.:",
        L"root=Sense,Example",
        L"'|' indicates 'OR', e.g.:",
        L"root=Sense,Example|Subentry",
        L"This will match either a Sense and Example in sequence, OR a Subentry node on its own.",
        L"'[]' denotions OPTIONAL match, e.g.:",
        L"\troot=Sense,[Example],Subentry",
        L"This will match either a Sense followed by a Subentry, or a Sense followed by an Example followed by a Subentry.",
        L"",
        L"Blank lines will be ignored, and lines starting with # are treated as comments and also ignored.",
        L"Whitespace (eg space and tab characters) are treated as follows: Whitespace to the left of a # or to the left of the first = sign are stripped/ignored, but from the first = sign, whitespace is preserved. [This behaviour may change slightly in future.]",
        L"",
        L"Use 'textnode' to match any 'text' node, or 'textnode:' to match a textnode containing a given value, eg Definition followed by fullstop:",
        L"root=Definition,textnode:.",
        L"",
        L"To match any text starting with a fullstop after a definition:",
        L"root=Definition,text-startswith:.",
        L"Sense followed by any 'text' node followed by a Subentry node:",
        L"root=Sense,textnode,Subentry",
        L"If the text you're searching for includes a fullstop, you must surround the rule with quotes \" as follows:",
        L"root=Definition,\"textnode:,\"",
        L"",
        L"Example to wrap all Sense elements under new Subentry elements:",
        L"root=Sense",
        L"action:Sense=InsertParent,Subentry",
        L"",
        L"Example to find three Sense elements in a row:",
        L"root=Sense,Sense,Sense",
        L"",
        L"Example to find Sense or Subentry elements:",
        L"root=Sense|Subentry",
        L"",
        L"Searches by default are open-ended, meaning:",
        L"root=Sense,Subentry",
        L"will match Sense followed by Subentry followed by anything. If you want to specify the Subentry must have no NEXT sibling (i.e. be the last child of its parent), use the special 'nil' rule:",
        L"root=Sense,Subentry,nil",
        L"",
        L"A list of optional actions can be declared to be performed on nodes in your document that match your search. The actions will not immediately be performed; you first apply the parser-search as a special filter, and then if there are matches, you may choose separately to run the actions.",
        L"Here is a simple example that deletes any Definition node that appears between a Sense and Subentry node:",
        L"root=Sense,Definition,Subentry",
        L"action:Definition=discard",
        L"The available actions include: ReplaceWith Discard PullRug InsertParent SetAttribute MoveToGrandparent AddChildToPrev MoveUp MoveDown MergePrev InsertBefore InsertTextBefore InsertTextAfter ClipText Lua",
        L"Special rules include: text-final text-before text-endswith text-beforeendswith text-startswith text-notcontains attr-matchstr attr-matchregex nil anynode anynodeexcept anyelem _hasparent hasparent",
        L"Please note the Tree View doesn't always update immediately to 'actions', so you have to manually re-select selected entry to just refresh your Tree View to see the results of running actions on the selected entry.",
        L"",
        L"Example to replace Sense elements with Subentry elements:",
        L"root=Sense",
        L"action:Sense=ReplaceWith,Subentry",
        L"",
        L"To match any text starting with a fullstop after a definition:",
        L"root=Definition,text-startswith:.",
        L"",
        L"Actions can in some cases be performed on just a small matching part of a text node, e.g. to delete fullstops after a definition:",
        L"root=Definition,text-startswith:.",
        L"action:Definition=cliptext",
        L"",
        L"Advanced tricks: Recursive rules to match arbitrary-length sequences:",
        L"root=Sense,[MoreSenses]",
        L"MoreSenses=Sense,[MoreSenses]",
        L"",
        L"Some actions take parameters. Add the parameters as a comma-separated list after the action name. If a parameter has a comma in it, surround the specific parameter with \" quotes. Examples:",
        L"root=TE",
        L"action:TE=SetAttribute,TE,\"hello, world\"",
};

tiSectionFace* tParserTargetSection()
{
    tiFrameFace* pFrame = tFrameFace();
    return pFrame ? pFrame->GetSelectedSectionFace() : nullptr;
}

// Writes by length and not through a format string, so a percent sign in a rule reaches the log as
// it is.
void tRuleLogWrite(FILE* pFile, const std::string& s) { std::fwrite(s.data(), 1, s.size(), pFile); }
} // namespace

// Joined on the first call and kept for the rest of the run, so a caller may hold the reference.
const std::wstring& tParserScriptHelpText()
{
    static const std::wstring sText = []
    {
        std::wstring s;
        for (const wchar_t* sLine : kParserHelpLines)
        {
            if (!s.empty())
                s += L'\n';
            s += sLine;
        }
        return s;
    }();
    return sText;
}

std::wstring tRuleLogPath() { return tPathCombineW(GetDefaultAppDocumentsFolder(), L"wqFilterScriptLog.txt"); }

// Runs after a successful load but before the preparation, so rules that load and then fail in
// PrepParseGraph are logged too. The lines around the rules are blank or begin with #, which the
// rule syntax ignores.
void SaveRuleLogHelper(tcParserRulesLoader& loader)
{
    const std::wstring sPath = tRuleLogPath();
    // The program's documents folder need not exist yet on a new account.
    tEnsureFolderTreeExists(GetDefaultAppDocumentsFolder());
    // The byte-order mark belongs at the start of the file only, not before
    // every appended block.
    FILE* pFile = tFileExists(sPath) ? std::fopen(wxString(sPath).utf8_string().c_str(), "a")
                                     : tCreateUTF8TextFile(wxString(sPath), true);
    if (!pFile)
        return;
    const wxDateTime now = wxDateTime::Now();
    tRuleLogWrite(pFile, "\n\n#" + std::string(77, '=') + "\n#\n# PARSERLOG\n");
    char aDate[64];
    // wxDateTime counts months from 0, hence the + 1: March is 2 and is written as 03.
    std::snprintf(aDate, sizeof aDate, "# DATE: %04d-%02d-%02d %02d:%02d:%02d\n", now.GetYear(),
                  static_cast<int>(now.GetMonth()) + 1, now.GetDay(), now.GetHour(), now.GetMinute(), now.GetSecond());
    tRuleLogWrite(pFile, aDate);
    tRuleLogWrite(pFile, "#\n#" + std::string(70, '-') + "start\n");
    for (const std::wstring& sLine : loader.m_asLines)
        tRuleLogWrite(pFile, wxString(sLine).utf8_string() + "\n");
    tRuleLogWrite(pFile, "#" + std::string(70, '-') + "end\n\n\n");
    std::fclose(pFile);
}

tcDocument* tLiveDocumentArg(const std::wstring& sArg)
{
    const uintptr_t n = static_cast<uintptr_t>(std::wcstoull(sArg.c_str(), nullptr, 10));
    if (!n)
        return nullptr;
    // Menus pass the document's address, pages its handle.
    tcDocument* pOpen = tApp()->GetDoc();
    // A handle is recognised for the open document only; another document must be given by its
    // address, which the controller then has to know.
    if (pOpen && (reinterpret_cast<uintptr_t>(pOpen) == n || pOpen->GetHandle() == n))
        return pOpen;
    CController* pController = tController();
    auto* p = reinterpret_cast<tcDocument*>(n);
    // The address is only compared against the controller's documents
    // before it is used.
    return pController && pController->GetDocController(p) ? p : nullptr;
}

tcNode* tLiveNodeArg(tcDocument* pDoc, const std::wstring& sArg)
{
    const uintptr_t n = static_cast<uintptr_t>(std::wcstoull(sArg.c_str(), nullptr, 10));
    tcNode* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    if (!n || !pRoot)
        return nullptr;
    if (reinterpret_cast<uintptr_t>(pRoot) == n)
        return pRoot;
    // The number is used as a node pointer only after the tree has been searched for it; an
    // address that belongs to no node gives null.
    return pRoot->FindDescendantByMemoryAddress(static_cast<long>(n)) ? reinterpret_cast<tcNode*>(n) : nullptr;
}

// Loads, logs, then prepares. IMPORTANTOnRulesLoaded comes last and so only after full success; a
// caller that changes the rules in another way has to call it itself, as the reload does after
// clearing them.
bool tLoadParserRules(tcFilterParser* pParser, const std::wstring& sScript, const std::wstring& sFile,
                      tcDocument* pDoc, const wchar_t* sPrepFormat)
{
    tcParserRulesLoader loader;
    tcParserRules* pRules = &pParser->m_Parser.m_Rules;
    const bool bLoaded = !sScript.empty() ? loader.LoadRulesFromMultiLineString(pRules, sScript, pDoc)
                                          : loader.LoadRules(pRules, sFile, pDoc);
    // A load can succeed and still list errors. The user is told either way, but only a failed
    // load ends here; otherwise the rules that did load are used.
    if (!bLoaded || !loader.m_asErrors.empty())
    {
        tMessageBox(L"There were errors loading the parse rules, check the warning log window for details");
        for (const std::wstring& sError : loader.m_asErrors)
            vkLogVisibleWarning(L"PARSE-RULES-LOAD-ERROR:%s", sError.c_str());
        if (!bLoaded)
            return false;
    }
    SaveRuleLogHelper(loader);
    std::vector<std::wstring> asErrors;
    // Messages of the preparation are logged even when it succeeds; the message box and the false
    // result are kept for failure.
    const bool bPrepped = pParser->m_Parser.PrepParseGraph(asErrors);
    for (const std::wstring& sError : asErrors)
        vkLogVisibleWarning(sPrepFormat, sError.c_str());
    if (!bPrepped)
    {
        tMessageBox(L"There were errors prepping the parse rules, check the warning log window for details");
        return false;
    }
    pParser->IMPORTANTOnRulesLoaded();
    return true;
}

// Whatever can be refused or cancelled (arguments, section, script dialog, file choice) comes
// before the first global is changed, so a cancelled command leaves the current analyzer as it
// was.
void tFilterParserMatches(const std::vector<std::wstring>& aArgs)
{
    tcDebugInfo debug("FilterParserMatches");
    if (tSoftAssert(aArgs.size() >= 3, "Controller", 835, "aParameters.size()>=3"))
        return;
    const std::wstring& sMode = aArgs[0];
    tcDocument* pDoc = tLiveDocumentArg(aArgs[1]);
    tcNode* pNode = tLiveNodeArg(pDoc, aArgs[2]);
    tiSectionFace* pSection = tParserTargetSection();
    // The node may be null: it only supplies the element for the prefilled script and for the type
    // modes.
    if (!pDoc || !pSection)
        return;
    const std::wstring sOption = aArgs.size() > 3 ? aArgs[3] : std::wstring();
    std::wstring sScript, sFile;
    if (sOption == L"UseDialog")
    {
        // With a node of element Sense the script field starts as "root=elem:Sense"; without a
        // node or an element it starts empty.
        const wchar_t* sType = pNode && pNode->GetElement() ? pNode->GetElement()->GetName() : nullptr;
        std::vector<tsTextInputField> aFields;
        aFields.emplace_back(L"Script", sType ? L"root=elem:" + std::wstring(sType) : std::wstring(), false, true);
        if (!tShowTextInputDialog(dynamic_cast<wxWindow*>(pSection), aFields, nullptr, L"Enter script (see help for guidance on syntax)",
                                  std::wstring(), tParserScriptHelpText()))
            return;
        sScript = aFields[0].m_sResult;
        if (sScript.empty())
            return;
    }
    else if (!sOption.empty() && sOption != L"NoFilterAnalyzerOnly")
        sFile = sOption;
    // True when the option was absent or "NoFilterAnalyzerOnly". Any other option except
    // "UseDialog" was taken as a path and skips both the file dialog and its existence check.
    if (sScript.empty() && sFile.empty())
    {
        sFile = tDlgFileOpen(L"*.txt", std::wstring(), std::wstring(), std::wstring(), true);
        if (!tFileExists(sFile))
            return;
    }
    const bool bAnalyzerOnly = sOption == L"NoFilterAnalyzerOnly";
    tcElement* pElement = pNode ? pNode->GetElement() : nullptr;
    // Makes a new parser object at each call, because filter and analyzer need one each: the
    // section is handed the filter, and reloading the analyzer must not change the rules of a
    // filter in use. The two type modes differ only in m_bNegate; any other mode gives the plain
    // filter.
    auto make = [&]() -> std::unique_ptr<tcFilterParser>
    {
        if (sMode == L"FindAllOfTypeFailingToMatch" || sMode == L"FindAllMatchingOfType")
        {
            auto p = std::make_unique<tcFilterParserNode>();
            p->m_pElement = pElement;
            p->m_bNegate = sMode == L"FindAllOfTypeFailingToMatch";
            return p;
        }
        return std::make_unique<tcFilterParser>();
    };
    std::unique_ptr<tcFilterParser> pFilter = bAnalyzerOnly ? nullptr : make();
    // The old analyzer stays alive for whoever still holds it.
    g_pParserAnalyzer = std::shared_ptr<tcFilterParser>(make());
    // Rules typed as a script have no file, so the name is emptied and a later reload leaves them
    // alone.
    g_sParserAnalyzerRulesFile = sScript.empty() ? sFile : std::wstring();
    g_mapParserAnalyzerMarkers.clear();
    g_setParserAnalyzerHashNodes.clear();
    // The filter is loaded first and its failure ends the command, which spares the user the same
    // messages again for the analyzer. When both load, the log gets the same rules twice.
    if (pFilter && !tLoadParserRules(pFilter.get(), sScript, sFile, pDoc, L"PARSE-RULES-PREP-ERROR:%s"))
        return;
    const bool bAnalyzerLoaded =
        tLoadParserRules(g_pParserAnalyzer.get(), sScript, sFile, pDoc, L"PARSE-RULES-ERROR:%s");
    if (pFilter && bAnalyzerLoaded)
    {
        // Ownership leaves the unique_ptr here, so nothing in this function deletes the filter
        // afterwards. Had the analyzer failed to load, pFilter would have deleted it on return.
        tcFilter* p = pFilter.release();
        pSection->AddTemporaryUserFilter(p);
        pSection->ApplySpecialFilter(p);
    }
}

// Refills the analyzer object already in use instead of making a new one, so whoever holds it sees
// the new rules. The markers are cleared even when there is no file to reload.
void tReloadParserAnalyzerRules(const std::vector<std::wstring>& aArgs)
{
    tcDebugInfo debug("ReloadParserAnalyzerRules");
    g_mapParserAnalyzerMarkers.clear();
    g_setParserAnalyzerHashNodes.clear();
    tcDocument* pDoc = aArgs.empty() ? nullptr : tLiveDocumentArg(aArgs[0]);
    // This copy keeps the analyzer alive to the end of the function, even if the global is
    // replaced meanwhile.
    const std::shared_ptr<tcFilterParser> pAnalyzer = g_pParserAnalyzer;
    if (!pAnalyzer || g_sParserAnalyzerRulesFile.empty())
        return;
    // Emptied before the file is read, so a file that fails to load leaves none of the earlier
    // rules. The call after it covers that case, since tLoadParserRules notifies only on success.
    pAnalyzer->m_Parser.m_Rules.ClearRules();
    pAnalyzer->IMPORTANTOnRulesLoaded();
    if (tLoadParserRules(pAnalyzer.get(), std::wstring(), g_sParserAnalyzerRulesFile, pDoc, L"PARSE-RULES-ERROR:%s"))
        pAnalyzer->IMPORTANTOnRulesLoaded();
}
