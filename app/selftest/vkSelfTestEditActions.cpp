/*
 * Makes random edits to dictionary entries for the self-test, either through the controls of the
 * attributes panel or straight on the node tree. The actions that pick one target gather the
 * candidates first, return quietly when there are none, and only then draw one at random. DoF1Attr
 * (now and then) and Test_F1XML hand over to XMLStressTestTick, which types markup fragments into
 * an editor for as long as that editor still shows its node. DoSetAttr, Test_AddTextNode and
 * TrimLongLemmaSigns work on the model and ask tRequestModify before they change an entry.
 */
#include "selftest/vkSelfTestActions.h"
#include "selftest/vkStressTestSystem.h"

#include "commands/vkController.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "model/vkNodeSet.h"
#include "model/vkAttribute.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkTextNode.h"
#include "services/vkEntryHelpers.h"
#include "options/vkFieldEditControl.h"
#include "services/vkModifyGate.h"
#include "panels/Section_Attributes.h"
#include "panels/WQXMLEditor.h"
#include "section/Section.h"
#include "services/vkTestData.h"
#include "services/vkPrivileges.h"

#include <cstdlib>
#include <set>

namespace
{
// Only editors made without the owner's mode flag are typed into.
bool tUsableEditor(const WQXMLEditor* p) { return p && p->GetCreateMode() == 0; }

// The editor still belongs to a row (or a field of a row) for this node.
bool tEditorStillShowsNode(CAttributes1* pPanel, WQXMLEditor* pEditor, tcNode* pNode)
{
    // The pointer is looked up in g_setXMLEditors before tUsableEditor calls into it, so an editor
    // that has left the set is not dereferenced. pNode is only compared by address. The order of
    // these tests must stay.
    if (!pPanel || !pNode || !g_setXMLEditors.count(pEditor) || !tUsableEditor(pEditor))
        return false;
    for (const tsF1Control& row : pPanel->m_aControls)
    {
        if (row.pXMLEditor == pEditor && row.pNode == pNode)
            return true;
        // Sub-controls are searched one level deep. Editor and node must match in the same row or
        // field, so an editor that now serves another node counts as gone.
        if (row.paSubControls)
            for (const tsF1Control& sub : *row.paSubControls)
                if (sub.pXMLEditor == pEditor && sub.pNode == pNode)
                    return true;
    }
    return false;
}

CAttributes1* tPanelOf(CSection* w) { return w ? w->m_pAttributes1 : nullptr; }
}

// Types through the panel's controls, where DoSetAttr writes to the model. Only top-level rows are
// drawn here; sub-controls are not, although tEditorStillShowsNode accepts them.
void DoF1Attr(tcMonkey& monkey)
{
    tcDebugInfo di("DoF1Attr");
    tcLog::LogStr(std::string("DoF1Attr"), true);
    CSection* w = GetSectionWindowForAction();
    CAttributes1* pPanel = tPanelOf(w);
    if (!pPanel)
        return;
    tcEntry* e = w->GetSelectedEntry();
    if (!e)
        return;
    // The rows are read only after this request, so the indices gathered below refer to the panel
    // as it stands once the entry may be changed.
    if (!tRequestModify(e, false))
    {
        tcLog::LogStr(std::string("F1ATTR!ReqModify"), true);
        return;
    }
    std::vector<int> aEligible;
    for (size_t i = 0; i < pPanel->m_aControls.size(); ++i)
    {
        const tsF1Control& row = pPanel->m_aControls[i];
        // A text control needs a node to qualify, but an XML editor qualifies without one, which
        // is why pNode is tested again before the tick below.
        if ((row.pText && row.pText->IsEditable() && row.pNode) || tUsableEditor(row.pXMLEditor))
            aEligible.push_back(static_cast<int>(i));
    }
    if (aEligible.empty())
        return;
    const int k = aEligible[tMonkeyRandIndex(aEligible.size())];
    tsF1Control& row = pPanel->m_aControls[static_cast<size_t>(k)];
    const int nEntryID = static_cast<int>(e->GetID());
    std::wstring sText;
    // Repeats the test of the gathering loop. When it fails here, the row can only have qualified
    // by its editor, so the else branch uses pXMLEditor without a null check. A change to one test
    // must be made in both.
    if (row.pText && row.pText->IsEditable() && row.pNode)
    {
        vkLog(L"F1Edit:%d(SelEntry=%d) CTextCtrl", k, nEntryID);
        // The values 0 to 39 pass, so in 40% of the runs the random text starts from the current
        // content and otherwise from an empty string.
        if (std::rand() % 100 <= 39)
            sText = row.pText->GetValue().ToStdWstring();
        tMonkeyRandomText(sText, static_cast<unsigned>(monkey.m_nMaxAttrLen));
        // SetValue sends the change event, as typing would.
        row.pText->SetValue(wxString(sText));
    }
    else
    {
        vkLog(L"F1Edit:%d(SelEntry=%d) XMLCtrl", k, nEntryID);
        WQXMLEditor* pEditor = row.pXMLEditor;
        tcNode* pNode = row.pNode;
        if (std::rand() % 100 <= 39)
            sText = pEditor->GetText().ToStdWstring();
        tMonkeyRandomText(sText, static_cast<unsigned>(monkey.m_nMaxAttrLen));
        pEditor->SetText(wxString(sText));
        // About one run in five goes on typing into the same editor. Without a node the tick would
        // stop at its first check, since tEditorStillShowsNode rejects null.
        if (pNode && std::rand() % 100 <= 19)
            XMLStressTestTick(pNode, pPanel, pEditor);
    }
    vkLog(L"F1Edit:%d:Done", k);
}

// Appends 0 to 299 pieces, each drawn without regard to the one before, so the editor mostly holds
// unbalanced or half-written tags while it is being typed into.
void XMLStressTestTick(tcNode* pNode, CAttributes1* pPanel, WQXMLEditor* pEditor)
{
    tcDebugInfo di("XMLStressTestTick");
    tcLog::LogStr(std::string("XMLStressTestTick"), true);
    const int n = std::rand() % 300;
    for (int i = 0; i < n; ++i)
    {
        // The panel may drop the editor between two pieces, as the warning describes, so the check
        // comes before each AddText and not once before the loop.
        if (!tEditorStillShowsNode(pPanel, pEditor, pNode))
        {
            vkLogVisibleWarning(L"F1XML_StressTestTick:XML Control appears to have been deleted while we were busy "
                                L"[iteration %d], this may be the !m_bInTimer issue, or the entry has been remotely "
                                L"deleted",
                                i);
            return;
        }
        const int r = std::rand() % 100;
        wxString sPiece;
        // The bounds share out 100 values: 2% tilde, 9% each for the opening and the closing angle
        // bracket, 5% each for the start of an end tag and a lone slash, and 70% a capital letter.
        // For example, r = 10 still gives an opening bracket and r = 11 a closing one.
        if (r <= 1)
            sPiece = "~";
        else if (r <= 10)
            sPiece = "<";
        else if (r <= 19)
            sPiece = ">";
        else if (r <= 24)
            sPiece = "</";
        else if (r <= 29)
            sPiece = "/";
        else
            sPiece = wxString(static_cast<wchar_t>(L'A' + std::rand() % 26));
        pEditor->AddText(sPiece);
    }
}

void Test_F1XML()
{
    tcDebugInfo di("Test_F1XML");
    const std::vector<tiSectionFace*> apWindows = CController::GetAllSectionWindows();
    if (apWindows.empty())
        return;
    const unsigned nWindow = tMonkeyRandIndex(apWindows.size());
    vkLog(L"Test_F1XML:Section%d", static_cast<int>(nWindow));
    CAttributes1* pPanel = tPanelOf(static_cast<CSection*>(apWindows[nWindow]));
    if (!pPanel)
        return;
    std::vector<std::pair<tcNode*, WQXMLEditor*>> aPairs;
    // Rows without a node are left out, because XMLStressTestTick needs the node to prove that the
    // editor is still in use.
    for (const tsF1Control& row : pPanel->m_aControls)
        if (tUsableEditor(row.pXMLEditor) && row.pNode)
            aPairs.emplace_back(row.pNode, row.pXMLEditor);
    if (aPairs.empty())
        return;
    const auto& pick = aPairs[tMonkeyRandIndex(aPairs.size())];
    XMLStressTestTick(pick.first, pPanel, pick.second);
}

// Walks the tree depth first, a node's own attributes before those of its children, and appends to
// aPairs without clearing it. The node is stored beside the attribute because values are read and
// written through the node: two nodes of the same element give separate pairs.
void tFindSettableAttributes(tcNode* pNode, std::vector<std::pair<tcNode*, tcAttribute*>>& aPairs)
{
    if (!pNode)
        return;
    // A node without an element adds no pair of its own, but its children are still visited.
    if (tcElement* pElement = pNode->GetElement())
        for (unsigned i = 0; i < pElement->GetNumAttributes(); ++i)
        {
            tcAttribute* a = pElement->GetAttribute(static_cast<int>(i));
            // A user can type only into text attributes that are neither
            // fixed nor read-only; the tester does what a user could.
            if (a && a->GetType() == ATTR_CDATA && a->GetDefaultType() != ATTRDEF_FIXED &&
                !(a->GetFlags() & ATTRFLAG_READONLY))
                aPairs.emplace_back(pNode, a);
        }
    for (unsigned i = 0; i < pNode->GetNumChildren(); ++i)
        tFindSettableAttributes(pNode->GetChild(static_cast<int>(i)), aPairs);
}

void DoSetAttr(tcMonkey& monkey)
{
    tcDebugInfo di("DoSetAttr");
    tcLog::LogStr(std::string("DoSetAttr"), true);
    CSection* w = GetSectionWindowForAction();
    // tPanelOf gives null for a null window too, so this one test also covers w for the calls
    // below.
    if (!tPanelOf(w))
        return;
    tcEntry* e = w->GetSelectedEntry();
    if (!e)
        return;
    if (!tRequestModify(e, false))
    {
        tcLog::LogStr(std::string("!ReqModify"), true);
        return;
    }
    if (!tMayEditEntries(w->GetDocument()))
    {
        tcLog::LogStr(std::string("!MayEditEntries"), true);
        return;
    }
    std::vector<std::pair<tcNode*, tcAttribute*>> aPairs;
    tFindSettableAttributes(e, aPairs);
    if (aPairs.empty())
        return;
    auto [pNode, pAttr] = aPairs[tMonkeyRandIndex(aPairs.size())];
    // GetElement needs no null check here, since tFindSettableAttributes makes pairs only for
    // nodes that have an element.
    const wchar_t* sElement = pNode->GetElement()->GetName();
    const wchar_t* sAttr = pAttr->GetName();
    vkLog(L"Set:%s::%s", sElement ? sElement : L"", sAttr ? sAttr : L"");
    std::wstring sText;
    if (std::rand() % 100 <= 39)
        sText = pNode->GetAttributeDisplayAsString(pAttr, L",");
    tMonkeyRandomText(sText, static_cast<unsigned>(monkey.m_nMaxAttrLen));
    pNode->SetAttributeS(pAttr, sText.c_str());
    tcLog::LogStr(std::string("Set:Done"), true);
}

void Test_AddTextNode()
{
    tcDebugInfo di("Test_AddTextNode");
    CSection* w = GetSectionWindowForAction();
    tcEntry* e = w ? w->GetSelectedEntry() : nullptr;
    if (!e || !tRequestModify(e, false))
        return;
    std::vector<tcNode*> apAll;
    e->GetAllDescendants(apAll);
    std::vector<tcNode*> apCandidates;
    for (tcNode* p : apAll)
        if (p->GetElement() && (p->GetElement()->GetFlags() & ELEMENTFLAG_PCDATA))
            apCandidates.push_back(p);
    if (apCandidates.empty())
        return;
    tcNode* p = apCandidates[tMonkeyRandIndex(apCandidates.size())];
    // Tested before the new tcText is made, so no early return can leave a text node without a
    // parent.
    if (!tGetNodeDoc(p))
        return;
    auto* pText = new tcText();
    // The values 21 to 99 pass, so 79% of the nodes get their text before they are attached and
    // the others go into the tree empty.
    if (std::rand() % 100 >= 21)
        pText->SetText(tGenFakeSentence(0, 5, false).c_str());
    // With children present, 71% of the runs insert in front of an existing child: 3 children
    // allow index 0, 1 or 2. The rest append, which also serves a node without children, where no
    // index could be drawn.
    if (p->GetNumChildren() > 0 && std::rand() % 100 < 71)
        p->InsertChild(static_cast<int>(tMonkeyRandIndex(p->GetNumChildren())), pText);
    else
        p->AddChildLast(pText);
    // In 19% of the runs the text is set again, so that a text change is also tried on a node that
    // already has a parent.
    if (std::rand() % 100 >= 81)
        pText->SetText(tGenFakeSentence(0, 5, true).c_str());
}

void TrimLongLemmaSigns()
{
    tcDebugInfo di("TrimLongLemmaSigns");
    tcLog::LogStr(std::string("TrimLongLemmaSigns"), true);
    CSection* w = GetSectionWindowForAction();
    if (!tPanelOf(w) || !w->m_bIsLanguage || !w->m_pLanguage)
        return;
    if (!tMayEditEntries(w->GetDocument()))
    {
        tcLog::LogStr(std::string("!MayEditEntries"), true);
        return;
    }
    tcLanguage* pLang = w->m_pLanguage;
    const unsigned nEntries = pLang->GetNumChildren();
    // A quarter of the entries, 40 at most: 100 entries give 25 draws and 1000 give 40. Fewer than
    // 4 give none, so no index is ever drawn from an empty language.
    const unsigned m = std::min(40u, nEntries / 4);
    // The set forgets entries deleted while the walk below runs.
    tcNodeSet live;
    std::set<tcNode*> drawn;
    for (unsigned i = 0; i < m; ++i)
    {
        // The same entry can be drawn twice; the std::set keeps it once, so m is an upper limit on
        // the entries trimmed.
        tcNode* p = pLang->GetChild(static_cast<int>(tMonkeyRandIndex(nEntries)));
        live.AddNode(p);
        drawn.insert(p);
    }
    for (tcNode* pNode : drawn)
    {
        // The pointers in drawn are bare addresses, and one may be used only after live confirms
        // it, because changing one entry can run code that removes another.
        if (!live.NodeInSet(pNode))
            continue;
        auto* pEntry = static_cast<tcEntry*>(pNode);
        // Each entry gets its own limit of 10 to 39 characters. With d = 12 a sign of 30
        // characters keeps its first 12, and one of 11 is left alone.
        const size_t d = static_cast<size_t>(std::rand() % 30 + 10);
        const wchar_t* sLemma = pEntry->GetLemmaSign();
        const std::wstring l = sLemma ? sLemma : L"";
        if (l.size() < d)
            continue;
        if (!tRequestModify(pEntry, false))
        {
            tcLog::LogStr(std::string("!ReqModify"), true);
            continue;
        }
        const std::wstring t = l.substr(0, d);
        if (t.empty())
            continue;
        vkLog(L"TRIM_LEMMA_SIGN[id=%d]%s=>%s", static_cast<int>(pEntry->GetID()), l.c_str(), t.c_str());
        // The new sign and the changed mark are in place before the event is triggered, so its
        // listeners read the entry as it now is.
        pEntry->SetLemmaSign(t.c_str());
        pEntry->SetChanged(true, true);
        Evt_EntryChanged.Trigger(nullptr, pEntry);
        tLemmaSignHasChanged(pEntry, true);
    }
}
