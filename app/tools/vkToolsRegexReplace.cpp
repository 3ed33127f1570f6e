// The XML bulk regular-expression replace: entries rewritten as entry XML
// by the rules of a rules file.
#include "tools/vkToolsUtilities.h"
#include "tools/vkTools.h"

#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkTextFile.h"
#include "io/vkIO.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "services/vkModifyGate.h"
#include "services/vkSectionFace.h"
#include "services/vkFrameFace.h"
#include "services/vkPrivileges.h"

#include <wx/string.h>

// When set, this function supplies the progress object in place of the choice made in
// tMakeToolsProgress.
std::function<std::unique_ptr<tcProgress>()> g_fnToolsProgress;

// Returns a dialog only if prompting is on and progress may be shown; otherwise a plain
// tcProgress, so the caller can report progress without asking which kind it has. The caller owns
// the result.
std::unique_ptr<tcProgress> tMakeToolsProgress()
{
    if (g_fnToolsProgress)
        return g_fnToolsProgress();
    if (!tPromptNoUserInteraction() && tPromptMayShowProgress())
        return std::make_unique<tcProgressDialog>();
    return std::make_unique<tcProgress>();
}

// Turns lines into rules of the form pattern_replacement. Empty lines, lines starting with # and
// rules without a pattern are dropped, and the order of the file is kept, because the rules are
// later applied in that order.
std::vector<tsRegexRule> tParseRegexRules(const std::vector<std::wstring>& asLines)
{
    std::vector<tsRegexRule> aRules;
    for (const std::wstring& sLine : asLines)
    {
        if (sLine.empty())
            continue;
        // Tested before the general # case, which would otherwise swallow the marker as a comment.
        // Only the first six characters count, so "#!exit here" also ends the rules.
        if (sLine.compare(0, 6, L"#!exit") == 0)
            break;
        if (sLine[0] == L'#')
            continue;
        // The first underscore separates the two halves: "a_b_c" gives the pattern "a" and the
        // replacement "b_c". A pattern therefore cannot contain a literal underscore. A line
        // without one is all pattern with an empty replacement, so its matches are deleted.
        const size_t nSep = sLine.find(L'_');
        tsRegexRule rule;
        rule.sPattern = sLine.substr(0, nSep);
        if (nSep != std::wstring::npos)
            rule.sReplacement = sLine.substr(nSep + 1);
        // A line such as "_x" has nothing before the separator and makes no rule.
        if (!rule.sPattern.empty())
            aRules.push_back(std::move(rule));
    }
    return aRules;
}

// Returns false, with aRules untouched, if the file cannot be opened. On success the old content
// of aRules is replaced, not added to.
bool tReadRegexRulesFile(const std::wstring& sPath, std::vector<tsRegexRule>& aRules)
{
    std::vector<std::wstring> asLines;
    const bool bOpened = tForEachTextFileLine(wxString(sPath), g_nEncoding, [&](const std::wstring& sLine) {
        asLines.push_back(sLine);
        // True asks for the next line; the end marker is dealt with later, in tParseRegexRules.
        return true;
    });
    if (!bOpened)
        return false;
    aRules = tParseRegexRules(asLines);
    return true;
}

// Compiles once for the whole run, so the patterns are not compiled again for each entry. Invalid
// rules stay in the result, which keeps it parallel to the input; tApplyRegexRules skips them.
std::vector<tsCompiledRegexRule> tCompileRegexRules(const std::vector<tsRegexRule>& aRules)
{
    std::vector<tsCompiledRegexRule> aOut;
    for (const tsRegexRule& rule : aRules)
    {
        tsCompiledRegexRule c;
        c.rule = rule;
        c.pRegEx.reset(tAllocRegEx(rule.sPattern, true));
        // A pattern that does not compile never matches; said once per run.
        if (!c.pRegEx->IsValid())
            vkLogError(L"tRegSearch:%s", c.pRegEx->m_sError.c_str());
        aOut.push_back(std::move(c));
    }
    return aOut;
}

// Applies the rules in order, each working on the output of the one before. A rule is repeated
// until its pattern no longer matches: replacing "aa" with "a" turns "aaaa" into "a" in the end.
std::wstring tApplyRegexRules(const std::wstring& sText, const std::vector<tsCompiledRegexRule>& aRules)
{
    std::wstring s = sText;
    for (const tsCompiledRegexRule& c : aRules)
    {
        if (!c.pRegEx || !c.pRegEx->IsValid())
            continue;
        int nPasses = 0;
        // The limit is needed for rules whose replacement matches their own pattern again.
        // Replacing "a" with "aa" would never run out of matches. The text reached when the limit
        // stops the loop is kept and passed to the next rule.
        while (nPasses < kRegexRuleMaxPasses && tRegExContains(s, *c.pRegEx))
        {
            s = tRegExReplace(s, *c.pRegEx, c.rule.sReplacement, false);
            ++nPasses;
        }
        if (nPasses >= kRegexRuleMaxPasses)
            vkLogVisibleWarning(L"Possible infinite replacement broken (%s=>%s)", c.rule.sPattern.c_str(),
                                c.rule.sReplacement.c_str());
    }
    return s;
}

namespace
{
// Searches the node and everything below it, depth first, and stops at the first error node. An
// error can sit deep inside a parsed tree whose top node looks normal.
bool tRegexHasErrorNode(tcNode* pNode)
{
    if (pNode->IsKindOfClass(NODE_ERROR))
        return true;
    for (tcNode* pChild : pNode->GetChildren())
        if (tRegexHasErrorNode(pChild))
            return true;
    return false;
}
}  // namespace

// Rewrites the content of one entry and reports the outcome. The steps run from cheap to final:
// apply the rules to the XML text, ask for permission, parse, and only then swap the children.
// Until the swap the old content is untouched, so the early returns leave the entry as it was.
teRegexEntryResult tXMLRegexReplaceEntry(tcDocument* pDoc, tcNode* pEntry,
                                         const std::vector<tsCompiledRegexRule>& aRules)
{
    if (!pDoc || !pEntry)
        return REGEXENTRY_UNCHANGED;
    const std::wstring sStart = pEntry->GenerateXMLChildren(false, false);
    const std::wstring sNew = tApplyRegexRules(sStart, aRules);
    // Compared before asking to modify, so entries the rules do not touch cause no request and are
    // not marked as changed.
    if (sNew == sStart)
        return REGEXENTRY_UNCHANGED;
    tcNode* pOwner = tGetNodeEntry(pEntry);
    if (!tRequestModify(pOwner ? pOwner : pEntry, true))
        return REGEXENTRY_REFUSED;

    // The new content is parsed apart: the entry gives up its old content
    // only for XML that parsed without an error.
    std::vector<tcNode*> apParsed;
    const bool bParsed = pEntry->ParseXML(wxString(sNew), pDoc, -1, &apParsed);
    // Both conditions are needed: the parse must report success, and no parsed tree may contain an
    // error node.
    bool bClean = bParsed;
    for (tcNode* p : apParsed)
        bClean = bClean && !tRegexHasErrorNode(p);
    if (!bClean)
    {
        // The parsed nodes never became children of the entry, so they are deleted here one by
        // one.
        for (tcNode* p : apParsed)
            tDelFromDoc(pDoc, p);
        const wchar_t* sLemma = tIsEntryNode(pOwner) ? static_cast<tcEntry*>(pOwner)->GetLemmaSign() : L"";
        vkLogVisibleWarning(L"XML bulk replace: the entry \"%s\" is left unchanged, because its rewritten XML does "
                            L"not parse: %s",
                            sLemma, sNew.c_str());
        return REGEXENTRY_BADXML;
    }
    vkLog(L"BEFORE : %s", sStart.c_str());
    vkLog(L"AFTER  : %s", sNew.c_str());
    // A copy of the list, because deleting the nodes changes the child list that is being read.
    const std::vector<tcNode*> apOld = pEntry->GetChildren().ToVector();
    for (tcNode* p : apOld)
        tDelFromDoc(pDoc, p);
    // Appending in parse order keeps the order of the rewritten XML. If the parse gave no nodes,
    // the entry ends up empty.
    for (tcNode* p : apParsed)
        pEntry->AddChildLast(p);
    if (tIsEntryNode(pOwner))
    {
        // Marked as changed before the event fires, so listeners already see the new state and the
        // new children.
        static_cast<tcEntry*>(pOwner)->SetChanged(true, false);
        Evt_EntryChanged.Trigger(nullptr, pOwner);
    }
    pDoc->SetDirty();
    return REGEXENTRY_CHANGED;
}

// Runs the rules over the selected entry or over every child of every section. Selection and edit
// right are checked before the file dialog, so the user does not choose a rules file in vain.
void Tools_XMLRegexReplace(bool bCurrentEntryOnly)
{
    tcDebugInfo debug("Tools_XMLRegexReplace");
    vkLog(L"Tools_XMLRegexReplace");
    tcDocument* pDoc = tToolDocument();
    if (!pDoc)
        return;
    tcNode* pSelected = nullptr;
    if (bCurrentEntryOnly)
    {
        if (!tToolHasSectionWindow())
            return;
        tiFrameFace* pFrame = tFrameFace();
        tiSectionFace* pWindow = pFrame ? pFrame->GetSelectedSectionFace() : nullptr;
        pSelected = pWindow ? pWindow->GetSelectedEntry() : nullptr;
        if (!pSelected)
        {
            tToolInfo(L"Please first select the entry to change.");
            return;
        }
    }
    if (!tToolMayEditEntries(pDoc))
        return;
    const std::wstring sPath =
        tDlgFileOpen(L"Text files (*.txt)|*.txt|All files (*.*)|*.*", L"", L"", L"", true);
    if (sPath.empty())
        return;
    std::vector<tsRegexRule> aRules;
    if (!tReadRegexRulesFile(sPath, aRules))
        return;
    const std::vector<tsCompiledRegexRule> aCompiled = tCompileRegexRules(aRules);
    // The single entry needs no progress or totals, and its result code is not used here.
    if (bCurrentEntryOnly)
    {
        tXMLRegexReplaceEntry(pDoc, pSelected, aCompiled);
        return;
    }

    // Counts the same nodes the walk below visits, so that nDone reaches nTotal at the end of a
    // run that is not cancelled.
    int nTotal = 0;
    for (int i = 0; i < pDoc->GetNumSections(); ++i)
        if (tcNode* pSection = pDoc->GetSection(i))
            nTotal += static_cast<int>(pSection->GetNumChildren());
    if (nTotal == 0)
        return;
    std::unique_ptr<tcProgress> pProgress = tMakeToolsProgress();
    pProgress->Init(L"Replace", L"0/" + std::to_wstring(nTotal), static_cast<unsigned>(nTotal), 239);
    int nDone = 0, nChanged = 0, nBad = 0, nRefused = 0;
    bool bCancelled = false;
    for (int i = 0; i < pDoc->GetNumSections() && !bCancelled; ++i)
    {
        tcNode* pSection = pDoc->GetSection(i);
        if (!pSection)
            continue;
        // A copy: a rewritten entry stays where it is, but the list must not
        // move under the walk.
        const std::vector<tcNode*> apEntries = pSection->GetChildren().ToVector();
        for (tcNode* pEntry : apEntries)
        {
            switch (tXMLRegexReplaceEntry(pDoc, pEntry, aCompiled))
            {
            case REGEXENTRY_CHANGED:
                ++nChanged;
                break;
            case REGEXENTRY_BADXML:
                ++nBad;
                break;
            case REGEXENTRY_REFUSED:
                ++nRefused;
                break;
            case REGEXENTRY_UNCHANGED:
                break;
            }
            // Counted whatever the outcome, so progress follows the entries visited and not just
            // those changed.
            ++nDone;
            if (pProgress->ShouldUpdate() &&
                !pProgress->Update(static_cast<unsigned>(nDone),
                                   std::to_wstring(nDone) + L"/" + std::to_wstring(nTotal)))
            {
                // The break leaves only the inner loop; the flag is what stops the walk over the
                // sections. Entries rewritten before the cancel stay rewritten.
                bCancelled = true;
                break;
            }
        }
    }
    // Only the real dialog has to be told that the work is over; for other progress objects the
    // cast gives null and the call is skipped.
    if (auto* pDialog = dynamic_cast<tcProgressDialog*>(pProgress.get()))
        pDialog->Done();
    vkLog(L"Tools_XMLRegexReplace: %d entries, %d changed, %d left because of XML errors, %d refused%s", nDone,
          nChanged, nBad, nRefused, bCancelled ? L", cancelled" : L"");
}

void Tools_XMLRegexReplaceAll() { Tools_XMLRegexReplace(false); }
void Tools_XMLRegexReplaceEntry() { Tools_XMLRegexReplace(true); }
