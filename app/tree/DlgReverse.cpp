/*
 * Works out which translation equivalents of one entry can be reversed into the other section,
 * shows them on an HTML page and writes the chosen ones. The constructor gathers the candidates
 * into parallel vectors that share one index, then builds the page. A click on a link reaches
 * HandleLink, which sets one exclusion flag and builds the page again. After confirmation,
 * tWriteReverseCandidates walks the candidates that are still open through GetNumToReverse and
 * GetNthToReverse. The dialog holds plain node pointers, so it asks its node sets whether a node
 * is still there before it uses one.
 */
#include "tree/DlgReverse.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "model/vkNodeSet.h"
#include "foundation/vkLocalisation.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkSchemaEdit.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkValueHelpers.h"
#include "services/vkModifyGate.h"
#include "preview/vkEntry2HTML.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkHtmlProvider.h"
#include "services/vkStyleFallbacks.h"
#include "tree/Reverse.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include <cstdarg>
#include <cstdio>

namespace
{
// Text escapes for element content and Attr for attribute values. Printf below escapes nothing, so
// strings must pass through one of these before they go into a format.
std::string Text(const std::wstring& s) { return tEscapeHTMLText8(s); }
std::string Attr(const std::string& s) { return tEscapeHTMLAttr8(s); }
std::string LocText(const char* sKey) { return Text(tLocText(sKey)); }

// The attribute lets the compiler check the arguments against the format string.
std::string Printf(const char* sFormat, ...) __attribute__((format(printf, 1, 2)));
// Formats in two passes: the first measures the result, the second writes it into a string of that
// size. A formatting error or an empty result gives an empty string.
std::string Printf(const char* sFormat, ...)
{
    va_list args;
    va_start(args, sFormat);
    va_list copy;
    // The measuring pass uses up the argument list it reads, so it gets a copy and the original
    // stays usable for the second pass.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, sFormat, copy);
    va_end(copy);
    std::string s(n > 0 ? size_t(n) : 0, '\0');
    // vsnprintf needs room for the terminator, hence n + 1; it lands on the string's own closing
    // zero. For "abc", n is 3 and the size passed is 4.
    if (n > 0)
        std::vsnprintf(&s[0], size_t(n) + 1, sFormat, args);
    va_end(args);
    return s;
}

// A font face and a colour, both ready for an attribute.
struct tsLook
{
    std::string sFont, sColour;
};

// BuildPage passes a null pStyles when there is no document or no current style set.
tsLook Look(tcStyles* pStyles, int nElement, int nAttribute)
{
    return {Attr(GetStyleFont(pStyles, nElement, nAttribute)), Attr(GetStyleColour(pStyles, nElement, nAttribute))};
}

std::string EntryHTML(tcNode* pEntry)
{
    std::string s;
    if (pEntry)
        Entry2HTML(s, pEntry, SFormat(), nullptr, 0, 0, false, nullptr, nullptr);
    return s;
}
}

// The order of the last steps matters: CollectCandidates needs m_pOther for its lookups, and
// BuildPage would report the source entry as deleted if it were not in m_pSourceSet yet.
CDlgReverse::CDlgReverse(wxWindow* pParent, tcDocument* pDoc, tcNode* pEntry)
    : wxDialog(pParent, wxID_ANY, wxString(tLocText("REVERSE_TITLE")), wxDefaultPosition, wxSize(600, 440),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX),
      m_pDoc(pDoc), m_pEntry(pEntry), m_pSourceSet(new tcNodeSet), m_pCandidateSet(new tcNodeSet),
      m_pTargetSet(new tcNodeSet)
{
    tDebugContextEnter(L"DlgReverse");
    tcDebugInfo di("CDlgReverse");
    vkLog(L"CDlgReverse");
    wxBoxSizer* pSizer = new wxBoxSizer(wxVERTICAL);
    // The callback is a static method, so the dialog passes itself as the owner, and OnLink casts
    // that pointer back.
    m_pView = CreateHTMLWindow(this, this, &CDlgReverse::OnLink, nullptr, 0);
    if (m_pView && m_pView->GetWindow())
        pSizer->Add(m_pView->GetWindow(), 1, wxEXPAND | wxALL, 2);
    wxBoxSizer* pButtons = new wxBoxSizer(wxHORIZONTAL);
    pButtons->Add(new wxButton(this, wxID_OK, wxString(tLocText("REVERSE_OK"))), 0, wxALL, 4);
    pButtons->Add(new wxButton(this, wxID_CANCEL, wxString(tLocText("DIALOG_CANCEL"))), 0, wxALL, 4);
    pSizer->Add(pButtons, 0, wxALIGN_RIGHT);
    SetSizer(pSizer);
    m_pOther = tReverseOtherSection(static_cast<tcLanguage*>(tGetNodeSection(pEntry)));
    m_pSourceSet->AddNode(pEntry);
    CollectCandidates();
    BuildPage();
}

CDlgReverse::~CDlgReverse()
{
    // The view is released here, while the dialog still exists; the base class destructor runs
    // after this body.
    DeleteHTMLWindow(m_pView);
    tDebugContextLeave(L"DlgReverse");
}

// Fills the parallel vectors in two passes: first the nodes with their field attributes, then the
// lookup results for each. The position in these vectors is also the number in the page's links,
// so entries must not be removed or reordered while the dialog is open.
void CDlgReverse::CollectCandidates()
{
    auto* pSection = static_cast<tcLanguage*>(tGetNodeSection(m_pEntry));
    // Without a section on both sides the vectors stay empty, and the page shows a table with a
    // total of 0.
    if (!m_pEntry || !pSection || !m_pOther)
        return;
    for (const tsTEField& f : tReverseTEFields(pSection, m_pDoc, true))
    {
        std::vector<tcNode*> a;
        // Candidates are grouped by field, not by their place in the entry: two hits for the first
        // field and one for the second take the indexes 0, 1 and 2.
        m_pEntry->FindDescendantsOfElementType(f.uElementID, a);
        for (tcNode* p : a)
        {
            m_apCandidates.push_back(p);
            m_auFieldAttribute.push_back(f.uAttributeID);
            m_pCandidateSet->AddNode(p);
        }
    }
    for (size_t i = 0; i < m_apCandidates.size(); ++i)
    {
        tcNode* pTE = m_apCandidates[i];
        m_abExcluded.push_back(false);
        m_asBackTranslation.push_back(tReverseBackTranslation(m_pDoc, pTE, true));
        const std::wstring sText = tReverseFieldText(pTE, m_auFieldAttribute[i]);
        const std::vector<tcEntry*> apFound = m_pOther->FindEntries(sText.c_str());
        // The first found entry that already has the back-translation counts as the existing
        // reversal. If the lookup gives A and B and B alone has it, B is stored as existing and A
        // as attach target; the target then goes unused, because candidates with an existing
        // reversal are skipped.
        tcEntry* pExisting = nullptr;
        for (tcEntry* p : apFound)
            if (tReverseHasTE(m_pOther, m_pDoc, p, m_asBackTranslation[i], true, true))
            {
                pExisting = p;
                break;
            }
        m_apExisting.push_back(pExisting);
        m_apAttachTarget.push_back(apFound.empty() ? nullptr : apFound.front());
        // Both kinds of target are registered so that BuildPage and GetNthToReverse can later test
        // them with NodeInSet.
        if (pExisting)
            m_pTargetSet->AddNode(pExisting);
        if (!apFound.empty())
            m_pTargetSet->AddNode(apFound.front());
    }
}

int CDlgReverse::GetNumExistingReversals() const
{
    int n = 0;
    for (tcEntry* p : m_apExisting)
        n += p != nullptr;
    return n;
}

// Together with the existing and the excluded ones this adds up to all candidates. With five
// candidates, one existing and one other excluded, the three counts are 3, 1 and 1.
int CDlgReverse::GetNumToReverse() const
{
    int n = 0;
    for (size_t i = 0; i < m_apCandidates.size(); ++i)
        n += !m_apExisting[i] && !m_abExcluded[i];
    return n;
}

int CDlgReverse::GetNumExcluded() const
{
    int n = 0;
    for (size_t i = 0; i < m_apCandidates.size(); ++i)
        n += !m_apExisting[i] && m_abExcluded[i];
    return n;
}

// n is zero-based and counts open candidates, unlike the index in the links. With four candidates,
// 0 existing and 2 excluded, n = 0 gives candidate 1 and n = 1 gives candidate 3. On false, out is
// unchanged.
bool CDlgReverse::GetNthToReverse(int n, tsReverseCandidate& out) const
{
    int k = 0;
    for (size_t i = 0; i < m_apCandidates.size(); ++i)
    {
        if (m_apExisting[i] || m_abExcluded[i])
            continue;
        if (k++ != n)
            continue;
        // A candidate that has gone still keeps its number, so the caller can skip it without
        // shifting those that follow.
        if (!m_pCandidateSet->NodeInSet(m_apCandidates[i]))
            return false;
        if (m_apAttachTarget[i] && !m_pTargetSet->NodeInSet(m_apAttachTarget[i]))
            return false;
        out.pTE = m_apCandidates[i];
        out.uAttributeID = m_auFieldAttribute[i];
        out.sBackTranslation = m_asBackTranslation[i];
        out.pAttachTarget = m_apAttachTarget[i];
        return true;
    }
    // Reached when n is negative or too large; a vanished node returns false above without this
    // assertion.
    tSoftAssert(false, __FILE__, __LINE__, "0");
    return false;
}

bool CDlgReverse::OnLink(void* pOwner, const wchar_t* sAddress)
{
    return pOwner && sAddress && static_cast<CDlgReverse*>(pOwner)->HandleLink(sAddress);
}

bool CDlgReverse::HandleLink(const std::wstring& sAddress)
{
    std::wstring s = sAddress;
    const std::wstring sScheme = L"vantor://";
    if (s.compare(0, sScheme.size(), sScheme) == 0)
        s.erase(0, sScheme.size());
    if (!s.empty() && s.back() == L'/')
        s.pop_back();
    const std::wstring sSep = L"_wqcmdsep_";
    const bool bIn = s.compare(0, 2, L"IN") == 0, bEx = s.compare(0, 2, L"EX") == 0;
    if ((!bIn && !bEx) || s.compare(2, sSep.size(), sSep) != 0)
        return false;
    const std::wstring sIndex = s.substr(2 + sSep.size());
    // Allowing digits only, and at most nine of them, keeps std::stoul from throwing on bad or
    // oversized numbers.
    if (sIndex.empty() || sIndex.size() > 9 || sIndex.find_first_not_of(L"0123456789") != std::wstring::npos)
        return false;
    const size_t i = size_t(std::stoul(sIndex));
    // An index past the end changes no flag, but the link still counts as handled and the page is
    // rebuilt.
    if (i < m_abExcluded.size())
        m_abExcluded[i] = bEx;
    BuildPage();
    return true;
}

// Builds the whole page from the current flags and node sets on each call, so nodes that have
// disappeared since the last call show up as such.
std::string CDlgReverse::BuildPage()
{
    std::string s;
    const char* sBody = "leftmargin=2 topmargin=2 rightmargin=2 bottommargin=2 marginwidth=2";
    // This test must come before any use of m_pEntry, which the other branch dereferences.
    if (!m_pSourceSet->NodeInSet(m_pEntry))
    {
        vkLogVisibleWarning(L"Selected source entry seems to have been deleted. This usually occurs if another user "
                            L"has deleted it.");
        tAppendHTMLPageHeader(s, "-", false, sBody, nullptr, nullptr, nullptr);
        s += "Reverse: Selected source entry seems to have been deleted (or something else went wrong). This usually "
             "occurs if another user has deleted it.";
        s += "</body></html>\n";
    }
    else
    {
        const int nStyle = m_pDoc ? m_pDoc->GetCurrentStyleSet() : -1;
        tcStyles* pStyles = m_pDoc && nStyle >= 0 ? m_pDoc->GetStyleSet(nStyle) : nullptr;
        const tsLook lemma = Look(pStyles, 4, 1);
        tsLook target;
        // Back-translations are shown in the look of the other section's first field, since that
        // is where they would end up.
        const std::vector<tsTEField> aOtherFields = tReverseTEFields(m_pOther, m_pDoc, true);
        if (!aOtherFields.empty())
            target = Look(pStyles, int(aOtherFields[0].uElementID), int(aOtherFields[0].uAttributeID));
        else
            target = Look(pStyles, 0, -1);
        tAppendHTMLPageHeader(s, "-", false, sBody, nullptr, nullptr, nullptr);
        const wchar_t* sLemma = m_pEntry->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(m_pEntry)->GetLemmaSign()
                                                                     : nullptr;
        s += Printf("<b><font face=\"%s\" size=+1>%s %s</font></b><p>", lemma.sFont.c_str(),
                    LocText("REVERSE_REVERSE").c_str(), Text(sLemma && *sLemma ? sLemma : L"?").c_str());
        s += "<p>" + LocText("REVERSE_CANDIDATES");
        s += "<p><table border=1 cellspacing=0 cellpadding=2 width=\"100%\">";
        int nIncluded = 0;
        for (size_t i = 0; i < m_apCandidates.size(); ++i)
        {
            if (m_apExisting[i])
                continue;
            tcNode* pTE = m_apCandidates[i];
            // A candidate that has gone keeps its row, with "?" as its text and the lemma's look,
            // because its element can no longer be asked.
            const bool bLive = m_pCandidateSet->NodeInSet(pTE);
            std::wstring sText = bLive ? tReverseFieldText(pTE, m_auFieldAttribute[i]) : std::wstring();
            if (sText.empty())
                sText = L"?";
            const tsLook field = bLive && pTE->GetElement()
                                     ? Look(pStyles, int(pTE->GetElement()->GetID()), int(m_auFieldAttribute[i]))
                                     : lemma;
            s += "<tr>";
            // The label shows the present state while the link leads to the opposite one: an
            // excluded row carries the IN link.
            if (m_abExcluded[i])
                s += Printf("<td width=\"90\"><a href=\"vantor://IN_wqcmdsep_%d/\">%s</a></td>", int(i),
                            LocText("REVERSE_NOT_INCLUDED").c_str());
            else
            {
                s += Printf("<td width=\"90\"><a href=\"vantor://EX_wqcmdsep_%d/\">%s</a></td>", int(i),
                            LocText("REVERSE_INCLUDED").c_str());
                ++nIncluded;
            }
            const std::string sBack = Text(m_asBackTranslation[i]);
            s += Printf("<td width=\"36%%\"><font face=\"%s\" color=\"#%s\">%s</font> <font face=\"%s\" "
                        "color=\"#%s\">%s</font></td>",
                        lemma.sFont.c_str(), lemma.sColour.c_str(), sBack.c_str(), field.sFont.c_str(),
                        field.sColour.c_str(), Text(sText).c_str());
            s += "<td>";
            tcEntry* pAttach = m_apAttachTarget[i];
            // EntryHTML reads the entry, so the target has to be in the set first.
            if (pAttach && m_pTargetSet->NodeInSet(pAttach))
            {
                s += "<i>" + LocText("REVERSE_ATTACH") + "</i><br>";
                s += EntryHTML(pAttach);
                s += Printf("<br><br>(<font color=\"#%s\">%s</font>)", target.sColour.c_str(), sBack.c_str());
            }
            else
            {
                s += "<i>" + LocText(m_abExcluded[i] ? "REVERSE_DONT_ADD" : "REVERSE_ADD") + "</i> ";
                s += Printf("<font face=\"%s\" color=\"#%s\"><b>%s</b></font> <font face=\"%s\" "
                            "color=\"#%s\">%s</font>",
                            lemma.sFont.c_str(), lemma.sColour.c_str(), Text(sText).c_str(), target.sFont.c_str(),
                            target.sColour.c_str(), sBack.c_str());
            }
            s += "</td></tr>";
        }
        // The total matches GetNumToReverse, as both count candidates that are neither existing
        // nor excluded.
        s += Printf("<tr><td colspan=2><font size=+1><b>%s</b></font></td><td><font size=+1><b>%d</b></font></td></tr>",
                    LocText("REVERSE_TOTAL").c_str(), nIncluded);
        s += "</table>";
        // Candidates with an existing reversal get a table of their own without links, as there is
        // nothing to choose for them.
        if (GetNumExistingReversals() > 0)
        {
            s += "<p>" + LocText("REVERSE_EXIST");
            s += "<p><table border=1 cellspacing=0 cellpadding=2>";
            for (size_t i = 0; i < m_apCandidates.size(); ++i)
            {
                if (!m_apExisting[i])
                    continue;
                tcNode* pTE = m_apCandidates[i];
                const bool bLive = m_pCandidateSet->NodeInSet(pTE);
                std::wstring sText = bLive ? tReverseFieldText(pTE, m_auFieldAttribute[i]) : std::wstring();
                if (sText.empty())
                    sText = L"?";
                const tsLook field = bLive && pTE->GetElement()
                                         ? Look(pStyles, int(pTE->GetElement()->GetID()), int(m_auFieldAttribute[i]))
                                         : lemma;
                s += "<tr>";
                s += Printf("<td><font face=\"%s\" color=\"#%s\">%s</font> <font face=\"%s\" color=\"#%s\">%s</font></td>",
                            lemma.sFont.c_str(), lemma.sColour.c_str(), Text(m_asBackTranslation[i]).c_str(),
                            field.sFont.c_str(), field.sColour.c_str(), Text(sText).c_str());
                s += "<td>";
                if (m_pTargetSet->NodeInSet(m_apExisting[i]))
                    s += EntryHTML(m_apExisting[i]);
                s += "</td></tr>";
            }
            s += "</table>";
        }
        s += "</body></html>\n";
    }
    // The page is kept even when no view could be created, so it can be read without a window.
    m_sPage = s;
    if (m_pView)
        m_pView->SetPage8(s);
    return s;
}

// Asks the dialog for one candidate after another. The loop changes neither the exclusion flags
// nor the existing reversals, so the count taken at the start and the numbering hold until the
// end.
int tWriteReverseCandidates(CDlgReverse& dlg, int* pRefused)
{
    int nWritten = 0, nRefused = 0;
    tcDocument* pDoc = dlg.m_pDoc;
    tcLanguage* pOther = dlg.m_pOther;
    if (!pDoc || !pOther)
        return 0;
    const int nCount = dlg.GetNumToReverse();
    for (int n = 0; n < nCount; ++n)
    {
        tsReverseCandidate c;
        // A candidate or target that has gone is passed over and counts neither as written nor as
        // refused.
        if (!dlg.GetNthToReverse(n, c))
            continue;
        tcEntry* pTarget = c.pAttachTarget;
        if (pTarget)
        {
            // Only entries that exist already need the gate; a refusal skips this candidate and
            // the loop goes on.
            if (!tRequestModify(pTarget, true))
            {
                ++nRefused;
                continue;
            }
        }
        else
        {
            pTarget = tReverseCreateEntry(pDoc, pOther, tReverseFieldText(c.pTE, c.uAttributeID), true);
            if (!pTarget)
                continue;
        }
        pTarget->SetChanged(true, true);
        if (tReverseWriteTE(pDoc, pOther, pTarget, c.sBackTranslation))
            ++nWritten;
        Evt_EntryChanged.Trigger(nullptr, pTarget);
    }
    if (nWritten > 0)
    {
        // Runs once for the whole section after the loop, when new entries may have joined others
        // with the same lemma.
        tFixLangHomonymNumbers(pOther, false);
        pDoc->SetDirty();
    }
    if (pRefused)
        *pRefused = nRefused;
    return nWritten;
}
