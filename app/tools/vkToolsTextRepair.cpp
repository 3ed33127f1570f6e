// Text repairs over the whole document: hexadecimal character references
// collapsed into their characters, and text nodes parsed again as XML.
#include "tools/vkToolsUtilities.h"
#include "tools/vkTools.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "io/vkIO.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkTextNode.h"
#include "services/vkModifyGate.h"
#include "services/vkLoadGuards.h"
#include "services/vkPrivileges.h"

#include <wx/msgdlg.h>
#include <wx/string.h>

#include <cstdint>
#include <utility>

namespace
{
// Returns 0 to 15, or -1 for anything that is not an ASCII hex digit. Callers test for a negative
// result before using the value: 'b' gives 1 + 10 = 11, 'g' gives -1.
int tTextRepairHexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// An unattended run counts as agreement, so the repairs go ahead without a question. Otherwise
// only an explicit Yes does.
bool tTextRepairConfirm(const std::wstring& sText)
{
    if (tPromptNoUserInteraction())
        return true;
    return tPromptMessageBox(sText, tLocText("MESSAGETITLE_WARNING"), wxYES_NO | wxICON_WARNING, wxNO) == wxYES;
}

// The entry whose texts are being rewritten: asked at the gate once, at its
// first change, and marked changed afterwards.
struct tsTextRepairHexRun
{
    tcDocument* pDoc = nullptr;
    // Null while the walk is outside any entry. It is only ever set to a node that passed
    // tIsEntryNode, which the cast in Changed relies on.
    tcNode* pEntry = nullptr;
    bool bAsked = false;
    bool bAllowed = true;
    // Counts changed texts and attribute values over the whole run; it is not reset between
    // entries.
    int nChanged = 0;

    // Must be called before a change and only when there is one to make, because asking may check
    // the entry out.
    bool MayChange(tcNode* pNode)
    {
        // Outside an entry there is no shared answer to keep, so the gate is asked for the node
        // itself at every change.
        if (!pEntry)
            return tRequestModify(pNode, true);
        if (!bAsked)
        {
            bAsked = true;
            bAllowed = tRequestModify(pEntry, true);
        }
        return bAllowed;
    }
    // To be called after each write, so that the entry and the document are marked.
    void Changed()
    {
        ++nChanged;
        if (pEntry)
            static_cast<tcEntry*>(pEntry)->SetChanged(true, false);
        if (pDoc)
            pDoc->SetDirty();
    }
};

void tTextRepairHexWalk(tsTextRepairHexRun& run, tcNode* pNode)
{
    // Only the outermost entry opens a new state. An entry node inside another, or below one found
    // by tHexEntityCollapseRec, shares the answer already given.
    const bool bEntry = tIsEntryNode(pNode) && !run.pEntry;
    if (bEntry)
    {
        run.pEntry = pNode;
        // The answer belongs to one entry. Without this reset, a refusal for the previous entry
        // would block this one too.
        run.bAsked = false;
        run.bAllowed = true;
    }
    if (tcElement* pElement = pNode->GetElement())
    {
        for (unsigned i = 0; i < pElement->GetNumAttributes(); ++i)
        {
            tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(i));
            if (!pAttr || pAttr->GetType() != ATTR_CDATA)
                continue;
            const wchar_t* sStored = pNode->GetAttributeS(pAttr);
            std::wstring s = sStored ? sStored : L"";
            // The collapse works on a copy and comes first, so a value without references never
            // reaches the gate. If the gate refuses, the copy is dropped and the stored value
            // stays.
            if (!tCollapseHexReferences(s) || !run.MayChange(pNode))
                continue;
            pNode->SetAttributeP(pAttr, s.c_str());
            run.Changed();
        }
    }
    else if (tIsTextNode(pNode))
    {
        std::wstring s = static_cast<tcText*>(pNode)->GetTextStr();
        if (tCollapseHexReferences(s) && run.MayChange(pNode))
        {
            static_cast<tcText*>(pNode)->SetText(s.c_str());
            run.Changed();
        }
    }
    // Once the entry has been refused, nothing below can be changed, so the rest of its subtree is
    // not walked.
    if (!(run.pEntry && run.bAsked && !run.bAllowed))
        for (tcNode* pChild : pNode->GetChildren())
            tTextRepairHexWalk(run, pChild);
    if (bEntry)
    {
        // The gate is asked only when a reference was collapsed, so asked and allowed together
        // mean that this very entry changed. nChanged alone would not show that, as it includes
        // earlier entries.
        if (run.nChanged && run.bAsked && run.bAllowed)
            Evt_EntryChanged.Trigger(nullptr, pNode);
        // Cleared so that the next sibling entry starts its own state.
        run.pEntry = nullptr;
    }
}

// Whether a text below the node could become markup when parsed.
bool tTextRepairHasMarkup(tcNode* pNode)
{
    // Only text nodes are examined, not attribute values. The search stops at the first such
    // character.
    if (tIsTextNode(pNode))
    {
        const wchar_t* s = static_cast<tcText*>(pNode)->GetText();
        for (; *s; ++s)
            if (*s == L'<' || *s == L'>' || *s == L'&')
                return true;
        return false;
    }
    for (tcNode* pChild : pNode->GetChildren())
        if (tTextRepairHasMarkup(pChild))
            return true;
    return false;
}

// Nodes and text nodes of the subtree.
std::pair<int, int> tTextRepairShape(tcNode* pNode)
{
    // The node itself counts. An entry holding one text gives (2,1); if that text becomes a text
    // followed by an element with its own text, the result is (4,2).
    std::pair<int, int> n(1, tIsTextNode(pNode) ? 1 : 0);
    for (tcNode* pChild : pNode->GetChildren())
    {
        const std::pair<int, int> c = tTextRepairShape(pChild);
        n.first += c.first;
        n.second += c.second;
    }
    return n;
}

// Compares addresses and never follows pChild, so it can be asked about a node that a parse may
// have freed.
bool tTextRepairIsChild(tcNode* pParent, const tcNode* pChild)
{
    for (tcNode* p : pParent->GetChildren())
        if (p == pChild)
            return true;
    return false;
}
}  // namespace

// Handles references starting with a lower-case "&#x"; decimal ones stay. In "&#x41;" the digits
// give 4 * 16 + 1 = 65 and the six characters become "A". Returns whether anything was replaced.
bool tCollapseHexReferences(std::wstring& sText)
{
    bool bReplaced = false;
    size_t nFrom = 0;
    for (;;)
    {
        const size_t nAt = sText.find(L"&#x", nFrom);
        if (nAt == std::wstring::npos)
            break;
        size_t n = nAt + 3;
        uint64_t v = 0;
        // Reads up to nine digits, one more than is accepted, so that an overlong number is
        // noticed. Nine digits are 36 bits and cannot overflow v.
        while (n < sText.size() && tTextRepairHexDigit(sText[n]) >= 0 && n - nAt - 3 <= 8)
        {
            v = v * 16 + static_cast<uint64_t>(tTextRepairHexDigit(sText[n]));
            ++n;
        }
        const size_t nDigits = n - nAt - 3;
        // Not a reference, or one to no character: left as it stands.
        const bool bValid = nDigits > 0 && nDigits <= 8 && n < sText.size() && sText[n] == L';' && v != 0 &&
                            v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF);
        if (!bValid)
        {
            // Resumes just behind the ampersand, not behind the digits, so in "&#x&#x41;" the
            // second reference is still found.
            nFrom = nAt + 1;
            continue;
        }
        sText.replace(nAt, n + 1 - nAt, 1, static_cast<wchar_t>(v));
        // The new character is not scanned again. "&#x26;#x41;" becomes "&#x41;" and stays so,
        // which keeps the collapse to one level per call.
        nFrom = nAt + 1;
        bReplaced = true;
    }
    return bReplaced;
}

// Returns the number of changed values, 0 for a null node.
int tHexEntityCollapseRec(tcDocument* pDoc, tcNode* pNode)
{
    if (!pNode)
        return 0;
    tsTextRepairHexRun run;
    run.pDoc = pDoc;
    // The start node may lie inside an entry, and then that entry must be asked and marked. The
    // search starts at the parent because the walk checks the node itself.
    for (tcNode* p = pNode->GetParent(); p && !run.pEntry; p = p->GetParent())
        if (tIsEntryNode(p))
            run.pEntry = p;
    tTextRepairHexWalk(run, pNode);
    return run.nChanged;
}

void tHexEntityCollapse()
{
    tcDebugInfo debug("tHexEntityCollapse");
    vkLog(L"tHexEntityCollapse");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
        return;
    // The question comes first and the edit rights second; nothing in the document is touched
    // until both have passed.
    if (!tTextRepairConfirm(tLocText("GENERIC_CONFIRM_DANGEROUS") + L" [Not ODBC-ready]"))
        return;
    if (!tToolMayEditEntries(pDoc))
        return;
    const int nChanged = tHexEntityCollapseRec(pDoc, pDoc->GetDocumentRoot());
    vkLog(L"tHexEntityCollapse: %d texts changed", nChanged);
}

void tParseTextNodes(tcDocument* pDoc, tcNode* pNode)
{
    if (!pNode)
        return;
    // The texts are gathered beforehand because parsing changes the child list that is being read.
    std::vector<tcNode*> apTexts;
    for (tcNode* pChild : pNode->GetChildren())
        if (tIsTextNode(pChild))
            apTexts.push_back(pChild);
    if (!apTexts.empty())
    {
        // Taken before any parse: afterwards pNode itself may be gone and could not be asked for
        // its parent.
        tcNode* pParent = pNode->GetParent();
        for (tcNode* pText : apTexts)
        {
            // An earlier parse may have merged or freed this one: only a
            // pointer that is still a text child is followed.
            if (!tTextRepairIsChild(pNode, pText) || !tIsTextNode(pText))
                continue;
            static_cast<tcText*>(pText)->ParseXML(wxString(static_cast<tcText*>(pText)->GetText()), pDoc, 0,
                                                  nullptr);
            // If the parent no longer lists pNode, it must not be used again, so the function
            // warns and returns before the child loop below. A node without a parent skips this
            // test.
            if (pParent && !tTextRepairIsChild(pParent, pNode))
            {
                std::wstring sLemma;
                if (tcNode* pEntry = tGetNodeEntry(pParent))
                    if (tIsEntryNode(pEntry))
                        sLemma = static_cast<tcEntry*>(pEntry)->GetLemmaSign();
                // Keeps a very long headword from swamping the warning.
                if (sLemma.size() > 200)
                    sLemma.resize(200);
                vkLogVisibleWarning(L"[%s] Node parse resulted in recursion being unable to continue, so possibly "
                                    L"skipping force-parse of some text nodes. This shouldn't cause data loss, but "
                                    L"some text nodes might be skipped from the force-parse run.",
                                    sLemma.c_str());
                return;
            }
        }
    }
    // By index: the parse may have added children, which are visited too.
    for (unsigned i = 0; i < pNode->GetNumChildren(); ++i)
        tParseTextNodes(pDoc, pNode->GetChildren()[i]);
}

void Tool_ReparseTextNodes()
{
    tcDebugInfo debug("Tool_ReparseTextNodes");
    vkLog(L"Tool_ReparseTextNodes");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
        return;
    if (!tTextRepairConfirm(
            tLocText("GENERIC_CONFIRM_DANGEROUS") +
            L"\n\nThis will force all 'text' type nodes in the entire document to be re-parsed (so that any unparsed "
            L"inline tags should become proper document tree). Make sure you have a backup first, and only use this "
            L"if you know what you are doing. This is for advanced users only. [Not fully ODBC-ready]"))
        return;
    if (!tToolMayEditEntries(pDoc))
        return;
    // Comes before the section loop, which needs the entries present. A result of zero or less
    // ends the tool with nothing changed.
    if (tRequestLoadAll(nullptr, true) <= 0)
        return;
    int nChanged = 0, nRefused = 0;
    for (int i = 0; i < pDoc->GetNumSections(); ++i)
    {
        tcNode* pSection = pDoc->GetSection(i);
        if (!pSection)
            continue;
        // A copy of the child list, so that changes made to the section during the loop do not
        // disturb the iteration.
        const std::vector<tcNode*> apEntries = pSection->GetChildren().ToVector();
        for (tcNode* pEntry : apEntries)
        {
            // Entries whose texts hold no markup characters stay as they are
            // and are neither checked out nor marked.
            if (!tTextRepairHasMarkup(pEntry))
                continue;
            // A refusal costs only this entry; it is counted for the log and the remaining ones
            // are still processed.
            if (!tRequestModify(pEntry, true))
            {
                ++nRefused;
                continue;
            }
            // Text that became markup writes the same XML as before, so the
            // change shows in the shape of the tree.
            const std::pair<int, int> before = tTextRepairShape(pEntry);
            tParseTextNodes(pDoc, pEntry);
            if (tTextRepairShape(pEntry) == before)
                continue;
            ++nChanged;
            // A section child that is not an entry can be parsed as well. It marks the document
            // but has no changed flag to set and sends no event.
            if (tIsEntryNode(pEntry))
            {
                static_cast<tcEntry*>(pEntry)->SetChanged(true, false);
                Evt_EntryChanged.Trigger(nullptr, pEntry);
            }
            pDoc->SetDirty();
        }
    }
    vkLog(L"Tool_ReparseTextNodes: %d entries changed, %d refused", nChanged, nRefused);
}
