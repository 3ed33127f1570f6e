// Entries created, deleted and restored in a section window: new entries
// from the input dialog or a pasted list, duplicates, deletion with its
// reference and homonym upkeep, and restoring the stored version.
#include "section/Section.h"
#include "section/vkEntryOps.h"

#include "foundation/vkLocalisation.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "model/vkNodeSet.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkProperties.h"
#include "io/vkIO.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkClone.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkRefCache.h"
#include "model/vkReference.h"
#include "model/vkSpecialType.h"
#include "services/vkEntryHelpers.h"
#include "services/vkModifyGate.h"
#include "settings/vkOptions.h"
#include "services/vkAssertReports.h"
#include "services/vkDisplayHelpers.h"
#include "services/vkElementCreation.h"
#include "services/vkMessageBox.h"
#include "services/vkRelatedEntries.h"
#include "services/vkTestData.h"
#include "services/vkTextInput.h"
#include "server/vkServedDocument.h"
#include "services/vkUsageLog.h"
#include "services/vkPrivileges.h"

#include <wx/listctrl.h>
#include <wx/msgdlg.h>

#include <algorithm>

namespace
{
// A Yes/No question whose default is No; true only for Yes.
bool tAskYesNo(const std::wstring& sText, const char* sTitleKey)
{
    // Any answer other than Yes, including closing the box, counts as refusal, so callers can
    // return at once on false.
    return tPromptMessageBox(sText, tLocText(sTitleKey), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, wxNO) == wxYES;
}

// The setting is made when it is stored first.
void tStorePreserveEmptyColumns(tcOptions* pOptions, bool bValue)
{
    pOptions->SetProperty(tTYPE_BOOL, L"/UserInterface/NewEntry", L"PreserveEmptyColumns", bValue ? L"true" : L"false");
}

// Shared by the checks in EntryDeleteInternal that find the entry gone after a step which may have
// let a remote deletion through.
const wchar_t* const kRemotelyDeleted = L"Sorry, entry may have remotely deleted";

// A null entry and a null headword both give "(null)", so the result can be passed straight to a
// %s log format or added to a message.
std::wstring tLemmaOf(tcEntry* pEntry)
{
    const wchar_t* s = pEntry ? pEntry->GetLemmaSign() : nullptr;
    return s ? s : L"(null)";
}

// Every node of the tree with that element type, the root included.
void tCollectReferences(tcNode* pNode, std::vector<tcReferences*>& aOut)
{
    // This test covers a null root as well as a null child, so the loop below needs no test of its
    // own.
    if (!pNode)
        return;
    if (pNode->IsKindOfClass(NODE_REFERENCES))
        aOut.push_back(static_cast<tcReferences*>(pNode));
    for (unsigned i = 0; i < pNode->GetNumChildren(); ++i)
        tCollectReferences(pNode->GetChild(static_cast<int>(i)), aOut);
}

// Searches depth first and stops at the first match. LemmaRestore uses it to find out whether a
// sense that was referred to still exists in the restored tree.
bool tTreeHoldsID(tcNode* pNode, unsigned nID)
{
    if (!pNode)
        return false;
    if (pNode->GetID() == nID)
        return true;
    for (unsigned i = 0; i < pNode->GetNumChildren(); ++i)
        if (tTreeHoldsID(pNode->GetChild(static_cast<int>(i)), nID))
            return true;
    return false;
}
} // namespace

// Turns the line ends into a single \r and then cuts there. Empty pieces are dropped but nothing
// is trimmed: "a\r\n\r\nb" becomes "a\r\rb" and yields "a" and "b". An input of line breaks alone
// gives an empty list, on which EntryNew stops.
std::vector<std::wstring> tSplitNewEntryLines(const std::wstring& sInput)
{
    std::wstring s = sInput;
    auto replaceAll = [&s](const std::wstring& sFrom) {
        // The search resumes one past the inserted \r, so that character is not looked at again
        // within the same pass.
        for (size_t n = s.find(sFrom); n != std::wstring::npos; n = s.find(sFrom, n + 1))
            s.replace(n, sFrom.size(), L"\r");
    };
    replaceAll(L"\r\n");
    replaceAll(L"\n\r");
    replaceAll(L"\n");
    std::vector<std::wstring> asLines;
    size_t nStart = 0;
    // The bound includes s.size() because a text ending in \r leaves nStart exactly there. substr
    // accepts that position and gives an empty piece, which is dropped, and the failed find then
    // ends the loop.
    while (nStart <= s.size())
    {
        const size_t nEnd = s.find(L'\r', nStart);
        const std::wstring sLine = s.substr(nStart, nEnd == std::wstring::npos ? std::wstring::npos : nEnd - nStart);
        if (!sLine.empty())
            asLines.push_back(sLine);
        if (nEnd == std::wstring::npos)
            break;
        nStart = nEnd + 1;
    }
    return asLines;
}

// Cuts at tab or #. "a##b" gives "a", "" and "b" when empty columns are kept, and "a" and "b"
// otherwise. A line made of separators alone can give an empty list in the second case, so element
// 0 must not be read without knowing the size.
std::vector<std::wstring> tSplitTermColumns(const std::wstring& sLine, bool bPreserveEmpty)
{
    std::vector<std::wstring> asColumns;
    std::wstring sColumn;
    for (wchar_t c : sLine)
    {
        if (c == L'\t' || c == L'#')
        {
            asColumns.push_back(sColumn);
            sColumn.clear();
        }
        else
            sColumn += c;
    }
    // The text after the last separator is a column too: n separators give n + 1 columns before
    // any are removed.
    asColumns.push_back(sColumn);
    if (!bPreserveEmpty)
        asColumns.erase(std::remove(asColumns.begin(), asColumns.end(), std::wstring()), asColumns.end());
    for (std::wstring& s : asColumns)
        tStrTrim(s);
    return asColumns;
}

// Names at most 20 referring entries so that the message box stays readable. With 25 of them the
// text lists 20 headwords and then "... [25]"; the number is the total, not the remainder.
std::wstring tReferencedWarning(const std::vector<tcEntry*>& apReferring)
{
    std::wstring s = tLocText("ENTRY_DELETE_IS_REFERENCED1") + L"\n\n";
    for (size_t i = 0; i < apReferring.size() && i < 20; ++i)
        s += tLemmaOf(apReferring[i]) + L"\n";
    if (apReferring.size() > 20)
        s += L"..." + wxString::Format(L" [%d]", static_cast<int>(apReferring.size())).ToStdWstring() + L"\n";
    s += L"\n" + tLocText("ENTRY_DELETE_IS_REFERENCED2");
    return s;
}

// Works out which row to select once rows have gone. With row 5 remembered, rows 2 and 5 removed
// and 8 left, the result is 4, the row that used to follow the selected one. If the last row went,
// the result is clamped to the new last row. An empty list gives -1, and an unknown row (negative)
// gives 0.
int tRowAfterDeletion(int nRemembered, const std::vector<int>& anRemoved, int nRowsLeft)
{
    if (nRowsLeft <= 0)
        return -1;
    int nRow = nRemembered < 0 ? 0 : nRemembered;
    if (nRemembered >= 0)
        for (auto it = anRemoved.rbegin(); it != anRemoved.rend(); ++it)
            if (*it < nRow)
                --nRow;
    return std::max(0, std::min(nRow, nRowsLeft - 1));
}

// ---- creating entries ----

void CSection::OnNewEntry(wxCommandEvent&)
{
    tLogUsage("ui", "OnNewEntry");
    EntryNew(std::wstring());
}

// Gathers the text, splits it into lines and makes one entry per line. sText prefills the dialog,
// or is used as the input itself when nobody can be asked. Every way out before the loop leaves
// the document unchanged.
void CSection::EntryNew(const std::wstring& sText)
{
    tcDebugInfo trace("EntryNew");
    vkLog(L"EntryNew");
    if (!m_pDoc || !m_pLanguage || !tMayCreateEntries(m_pDoc))
        return;
    // In term mode a line holds several columns that go to term attributes, the first to
    // g_pIndexByAttribute. Otherwise the whole line is the headword, and # and tab have no special
    // meaning.
    const bool bTermMode = m_bTermDocument && g_pIndexByAttribute;
    tcOptions* pOptions = tGetOptions();
    bool bPreserveEmpty = pOptions->GetBool(L"/UserInterface/NewEntry", L"PreserveEmptyColumns", true);
    std::wstring sInput;
    // Stress runs create entries without asking.
    if (tStressTestsRunning())
    {
        sInput = sText.empty() ? tGenFakeWord() : sText;
        vkLog(L"NEWENTRY_LEMMASIGN:%s", sInput.c_str());
    }
    else
    {
        if (m_bTermDocument && !g_pIndexByAttribute)
        {
            tMessageBox(L"Please select a language from the dropdown selector in the toolbar near upper left in order "
                        L"to add entries (or if you have not yet configured any languages for this termbase, use "
                        L"Termbase/Properties to add languages first)");
            return;
        }

        std::wstring sTitle = tLocText("SECTION_ENTER_NEW_TITLE");
        std::wstring sPrompt = tLocText("SECTION_ENTER_NEW") + std::wstring(29, L' ');
        if (bTermMode)
        {
            tcElement* pType = g_pIndexByAttribute->GetOwnerElement();
            const std::wstring sPrefix =
                L"[" + std::wstring(pType && pType->GetName() ? pType->GetName() : L"") + L"] ";
            sTitle = sPrefix + sTitle;
            sPrompt = sPrefix + sPrompt;
        }
        // The input boxes follow the direction of the text to be typed: that of the chosen term
        // attribute in term mode, otherwise that of the headword.
        const bool bRTL = bTermMode ? (g_pIndexByAttribute->GetFlags() & ATTRFLAG_RTL) != 0
                                    : tIsHeadwordRTL(m_pDoc, m_pLanguage);
        std::vector<tsTextInputField> aFields;
        aFields.emplace_back(sPrompt, sText, false, false, false, -1, bRTL);
        aFields.emplace_back(bTermMode ? std::wstring(L"OR, you can optionally use this box instead, to create "
                                                      L"multiple new entries at once (# or tab may also be used "
                                                      L"here to specify multiple columns):")
                                       : std::wstring(L"OR, you can optionally use this box instead, to create "
                                                      L"multiple new entries at once:"),
                             std::wstring(), false, true, false, -1, bRTL);
        // Its address is handed to a field, so it is declared in the same scope as the dialog
        // call. The field is added only in term mode, which is why aFields[2] is read only there.
        tcControlDescCheckbox preserve(L"Preserve empty columns (if ticked, empty columns are treated as important "
                                       L"and are mapped to fields; otherwise, empty columns are removed)",
                                       bPreserveEmpty);
        if (bTermMode)
            aFields.emplace_back(&preserve);
        if (tPromptNoUserInteraction())
        {
            sInput = sText;
            if (bTermMode)
            {
                // A run without user interaction keeps empty columns whatever the setting says,
                // and the stored setting is changed to match.
                bPreserveEmpty = true;
                tStorePreserveEmptyColumns(pOptions, true);
            }
        }
        else
        {
            wxWindow* pFocus = wxWindow::FindFocus();
            if (!tShowTextInputDialog(nullptr, aFields, nullptr, sTitle.c_str()))
                return;
            sInput = aFields[0].m_sResult;
            // Both boxes are joined with \r so that one splitter serves them: "cat" in the first
            // and "dog" and "fox" on two lines in the second give three entries. If the first box
            // is empty, the leading \r only makes an empty piece, which is dropped.
            if (!aFields[1].m_sResult.empty())
                sInput += L"\r" + aFields[1].m_sResult;
            if (bTermMode)
            {
                bPreserveEmpty = tStrIsTrueHelper(aFields[2].m_sResult.c_str());
                tStorePreserveEmptyColumns(pOptions, bPreserveEmpty);
            }
            if (pFocus)
                pFocus->SetFocus();
        }
    }

    const std::vector<std::wstring> asLines = tSplitNewEntryLines(sInput);
    if (asLines.empty())
        return;
    // Five lines pass without a question, six ask. This comes before the lock and before anything
    // is allocated, so a No has nothing to undo.
    if (asLines.size() > 5 && !tPromptNoUserInteraction())
    {
        const std::wstring sQuestion =
            wxString::Format(L"You are about to create %d new entries.", static_cast<int>(asLines.size()))
                .ToStdWstring() +
            L"\n\n" + tLocText("GENERIC_CONFIRM_DANGEROUS");
        if (tPromptMessageBox(sQuestion, tLocText("MESSAGETITLE_WARNING"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                              wxNO) != wxYES)
            return;
    }
    if (asLines.size() == 1)
        tLogUsage("cmd", "EntryNew");
    else
        tLogUsage("cmd", ("EntryNewMultiple," + std::to_string(asLines.size())).c_str());

    std::vector<tcAttribute*> apTermAttrs;
    if (bTermMode)
    {
        tFindSpecialAttributes(m_pDoc, SPECIAL_TERM_TERM, apTermAttrs);
        // Moves the chosen attribute to the front so that the first column fills it. With fields
        // A, B, C and B chosen the order becomes B, A, C, and "x#y" sets B to x and A to y. The
        // insertion also means the list is never empty, even if the search found nothing.
        apTermAttrs.erase(std::remove(apTermAttrs.begin(), apTermAttrs.end(), g_pIndexByAttribute), apTermAttrs.end());
        apTermAttrs.insert(apTermAttrs.begin(), g_pIndexByAttribute);
    }
    // Selecting each new entry of a long list would rebuild the panes once
    // per line; only the last one is selected.
    // The whole batch is one edit: a served document's requests see all of
    // it or none.
    tServerLockForGuiEdit(m_pDoc);
    tcNodeSet created;
    tcEntry* pLast = nullptr;
    // While this count is above zero, OnInsertNewLemma leaves the selection alone. It must come
    // down again after the loop, so the body uses continue and must not return early.
    ++m_nEntryBatch;
    for (const std::wstring& sLine : asLines)
    {
        std::vector<std::wstring> asColumns;
        if (bTermMode)
            asColumns = tSplitTermColumns(sLine, bPreserveEmpty);
        else
            asColumns.push_back(sLine);
        tcNode* pNode = AllocateElementByIDHelper(4, m_pDoc);
        // The type is checked before the cast. A failed allocation loses only this line and the
        // loop goes on; deleting a null pointer does nothing.
        if (!pNode || !pNode->IsKindOfClass(NODE_ENTRY))
        {
            delete pNode;
            continue;
        }
        auto* pEntry = static_cast<tcEntry*>(pNode);
        if (tStressTestsRunning())
            vkLog(L"NEWENTRY_ID:%d", static_cast<int>(pEntry->GetID()));
        if (bTermMode)
        {
            // A column beyond the last term field has nowhere to go; giving
            // it to the first field again would overwrite the headword.
            if (asColumns.size() > apTermAttrs.size())
            {
                vkLogVisibleWarning(L"New entry \"%s\": %d column(s) beyond the %d term fields were ignored",
                                    asColumns[0].c_str(), static_cast<int>(asColumns.size() - apTermAttrs.size()),
                                    static_cast<int>(apTermAttrs.size()));
                asColumns.resize(apTermAttrs.size());
            }
            for (size_t k = 0; k < asColumns.size(); ++k)
            {
                tcAttribute* pAttr = apTermAttrs[k];
                tcElement* pType = pAttr->GetOwnerElement();
                // The column is skipped but k still advances, so later columns keep their own
                // fields.
                if (!pType)
                    continue;
                // An element of this type that the new entry already contains is reused, and one
                // is allocated only if there is none and the entry may take it. When neither
                // works, the column's text is not stored.
                std::vector<tcNode*> apFound;
                pEntry->FindDescendantsOfElementType(pType->GetID(), apFound);
                tcNode* pTarget = apFound.empty() ? nullptr : apFound[0];
                if (!pTarget && MayAddChild(pEntry, pType))
                {
                    pTarget = m_pDoc->AllocateElement(pType, true, false);
                    if (pTarget)
                        pEntry->AddChildOrdered(pTarget);
                }
                if (pTarget)
                    pTarget->SetAttributeDeprecatedByString(pAttr, asColumns[k].c_str(), true, wxString());
            }
        }
        else
            pEntry->SetLemmaSign(asColumns[0].c_str());
        pEntry->SetChanged(true, true);
        // Must be set before OnInsertNewLemma: the homonym renumbering asks IsNew and requests no
        // check-out for a new entry.
        pEntry->SetNew(true, true);
        m_pLanguage->InsertEntry(pEntry);
        if (m_pEntryList)
            m_pEntryList->SetFocus();
        OnInsertNewLemma(pEntry);
        created.AddNode(pEntry);
        pLast = pEntry;
    }
    --m_nEntryBatch;
    // The set serves as a test for whether the node still exists. The check-outs made while
    // renumbering can bring in remote changes, so pLast must not be dereferenced before this.
    if (pLast && created.NodeInSet(pLast))
        SetSelectedEntry(pLast->GetID(), true);
}

// Numbers the exact homonyms of pEntry in sequence from nFirstNumber, leaving out pSkip. With 1,
// 2, 3 and the second skipped, the rest become 1 and 2, and only the last is written. Returns
// false if a check-out was refused for a reason other than a reload. bSecondPass is only ever set
// to true here, so the caller must initialise it. With pRenumbered given, refreshing the list rows
// is left to the caller.
bool CSection::RenumberHomonymsGated(tcEntry* pEntry, tcEntry* pSkip, int nFirstNumber, bool& bSecondPass,
                                     std::vector<tcEntry*>* pRenumbered)
{
    // Numbers are changed only on entries whose check-out was granted, so
    // that no entry held by someone else is written over.
    std::vector<tcEntry*> aGroup;
    m_pLanguage->FindAllExactHomonyms(pEntry, aGroup);
    if (pSkip)
        aGroup.erase(std::remove(aGroup.begin(), aGroup.end(), pSkip), aGroup.end());
    tcNodeSet watch;
    for (tcEntry* p : aGroup)
        watch.AddNode(p);
    bool bAllGranted = true;
    // The count is taken after pSkip has gone: an entry without homonyms carries 0 instead of 1.
    int nNext = aGroup.size() == 1 ? 0 : nFirstNumber;
    for (tcEntry* p : aGroup)
    {
        // A request for one entry may have made a later one in the group disappear, so each is
        // looked up in the set before its pointer is used.
        if (!watch.NodeInSet(p))
            continue;
        if (p->GetHomNum() != nNext)
        {
            teChangedStatus eStatus = CHANGEDSTATUS_NONE;
            if (!p->IsNew() && !tRequestModify(p, &eStatus, true, nullptr))
            {
                if (eStatus == CHANGEDSTATUS_RELOADED)
                    bSecondPass = true;
                else
                    bAllGranted = false;
                // A deleted entry uses up no number. One that still exists but was refused or
                // reloaded keeps its place in the count, so the entries after it get the numbers
                // they would have had if it had been granted, and a second pass has only the
                // remaining one to set.
                if (eStatus == CHANGEDSTATUS_DELETED || !watch.NodeInSet(p))
                    continue;
                ++nNext;
                continue;
            }
            if (!watch.NodeInSet(p))
                continue;
            p->SetHomNum(nNext);
            p->SetChanged(true, false);
            m_pDoc->SetDirty();
            if (pRenumbered)
                pRenumbered->push_back(p);
            else
                UpdateLemmaListOnEntryChange(p);
        }
        ++nNext;
    }
    return bAllGranted;
}

// Expects an entry already inserted into the language. It adds the entry to the list, renumbers
// its homonyms, refreshes the rows concerned and, outside a batch, selects it. The entry can
// vanish during the check-outs, so callers that go on using it must test for that.
void CSection::OnInsertNewLemma(tcEntry* pEntry)
{
    tcDebugInfo trace("OnInsertNewLemma");
    if (!pEntry || !m_pDoc)
        return;
    m_pDoc->SetDirty();
    if (m_pDoc->DocumentTypeIs(L"XML"))
    {
        // XML documents list nodes in document order, not entries.
        AddEntryToLemmaList(pEntry);
        return;
    }
    AddEntryToLemmaList(pEntry);
    tcNodeSet watch;
    watch.AddNode(pEntry);
    bool bSecondPass = false;
    bool bGranted = true;
    std::vector<tcEntry*> apRenumbered;
    if (pEntry->HasHomNumAttribute() && m_pLanguage && m_pLanguage->HasComparer())
        bGranted = RenumberHomonymsGated(pEntry, nullptr, 1, bSecondPass, &apRenumbered);
    // The new entry's rows were made just now; they change only with its
    // number.
    for (tcEntry* p : apRenumbered)
        if (watch.NodeInSet(pEntry) || p != pEntry)
            UpdateLemmaListOnEntryChange(p);
    // A refusal takes nothing back: the entry stays inserted and the numbers already granted stay
    // changed. Without user interaction only the log tells of it.
    if (!bGranted)
    {
        if (!tPromptNoUserInteraction())
            tPromptMessageBox(L"Could not check out or modify all required entries.", tLocText("MESSAGETITLE_ERROR"),
                              wxOK | wxICON_ERROR, wxOK);
        vkLog(L"Some failed");
    }
    if (bSecondPass && watch.NodeInSet(pEntry))
    {
        bool bIgnored = false;
        // Entries reloaded during the first pass are requested again in their new state. The flag
        // is thrown away, so there is no third pass.
        RenumberHomonymsGated(pEntry, nullptr, 1, bIgnored);
    }
    if (watch.NodeInSet(pEntry) && m_nEntryBatch == 0)
        SetSelectedEntry(pEntry->GetID(), true);
}

// The copy gets the same headword as its source and so can join it as a homonym: a lone entry with
// number 0 then becomes part of a pair numbered 1 and 2 in OnInsertNewLemma.
void CSection::EntryDuplicate()
{
    tcDebugInfo trace("EntryDuplicate");
    if (!m_pSelectedEntry || !m_pDoc || !m_pLanguage || !m_bIsLanguage || !tMayCreateEntries(m_pDoc))
        return;
    // Held in a local because OnInsertNewLemma moves the selection to the copy.
    tcEntry* pSource = m_pSelectedEntry;
    tServerLockForGuiEdit(m_pDoc);
    tcNode* pNode = m_pDoc->AllocateElementByID(4, true, false);
    if (!pNode || !pNode->IsKindOfClass(NODE_ENTRY))
    {
        delete pNode;
        return;
    }
    auto* pCopy = static_cast<tcEntry*>(pNode);
    pCopy->SetLemmaSign(pSource->GetLemmaSign());
    m_pLanguage->InsertEntry(pCopy);
    tcCloneContext ctx;
    ctx.pTargetDoc = m_pDoc;
    ctx.pSourceDoc = m_pDoc;
    ctx.bMergeDTDs = false;
    pCopy->CloneTree(pSource, ctx);
    // The cloned tree may bring reference nodes with it, which the cache has to list.
    m_pLanguage->RebuildRefCache(false);
    pCopy->SetIncomplete(true);
    pCopy->SetChanged(true, true);
    pCopy->SetNew(true, true);
    OnInsertNewLemma(pCopy);
}

// ---- deleting and restoring ----

void CSection::OnDeleteEntry(wxCommandEvent&)
{
    tLogUsage("ui", "OnDeleteEntry");
    EntryDeleteSelected();
}

void CSection::EntryDelete(tcEntry* pEntry, bool bQuiet)
{
    EntryDeleteChecked(pEntry, bQuiet);
}

// Adds the privilege check to EntryDeleteInternal. LemmaRestore calls the inner method directly,
// so replacing an entry by its stored version does not depend on the right to delete.
bool CSection::EntryDeleteChecked(tcEntry* pEntry, bool bQuiet)
{
    tcDebugInfo trace("SectionEntryDelete");
    vkLog(L"CSection::EntryDelete(%d:%s)", pEntry ? static_cast<int>(pEntry->GetID()) : -1, tLemmaOf(pEntry).c_str());
    if (!tMayDeleteEntries(m_pDoc))
        return false;
    return EntryDeleteInternal(pEntry, bQuiet);
}

void CSection::EntryDeleteSelected()
{
    if (m_pSelectedEntry)
        EntryDeleteChecked(m_pSelectedEntry, false);
}

// Checks out the entry, asks, strips the references to it, closes the gap in the homonym numbers,
// and only then deletes the tree and moves the selection. Returns true only once the tree has been
// deleted. bQuiet suppresses the questions, but a failed check-out of referring entries is still
// shown when a user is present.
bool CSection::EntryDeleteInternal(tcEntry* pEntry, bool bQuiet)
{
    tcDebugInfo trace("EntryDeleteInternal");
    if (!m_pDoc || tIsXMLTypeDocument(m_pDoc))
        return false;
    vkLog(L"CSection:EntryDeleteInternal(%d:%s)", pEntry ? static_cast<int>(pEntry->GetID()) : -1,
          tLemmaOf(pEntry).c_str());
    if (!pEntry || !m_pLanguage)
        return false;
    if (tPromptNoUserInteraction())
        bQuiet = true;
    // After every step that may talk to the server, pEntry is looked up here before it is used
    // again; once it is out of the set the pointer must not be followed.
    tcNodeSet alive;
    alive.AddNode(pEntry);
    teChangedStatus eStatus = CHANGEDSTATUS_NONE;
    if (!tRequestModify(pEntry, &eStatus, bQuiet, nullptr))
    {
        vkLog(L"Changed(%d)", static_cast<int>(eStatus));
        UpdateSectionUIIfEntryChanged(static_cast<int>(eStatus));
        return false;
    }
    if (!alive.NodeInSet(pEntry))
    {
        vkLogVisibleWarning(L"%s", kRemotelyDeleted);
        return false;
    }

    std::vector<tcEntry*> apOut, apIn;
    tGetRelatedReferences(pEntry, apOut, apIn);
    vkLog(L"[NumOut=%d,NumIn=%d]", static_cast<int>(apOut.size()), static_cast<int>(apIn.size()));
    // Taken before the entry itself is removed from apIn. An entry that refers to itself needs no
    // warning, as its reference goes with it, but the cache must still be rebuilt.
    const bool bHadReferences = !apOut.empty() || !apIn.empty();
    apIn.erase(std::remove(apIn.begin(), apIn.end(), pEntry), apIn.end());

    // Both questions and every check-out come before any reference is
    // removed, so that a refusal leaves the document as it was.
    if (!apIn.empty() && !bQuiet && !tAskYesNo(tReferencedWarning(apIn), "MESSAGETITLE_CONFIRM"))
        return false;
    if (!bQuiet)
    {
        std::wstring sLabel;
        GetEntryListLabel(sLabel, pEntry, false);
        std::wstring sConfirm = tLocText("ENTRY_DELETE_ARE_YOU_SURE");
        const size_t nPos = sConfirm.find(L"%s");
        // A translation without %s is shown as it stands.
        if (nPos != std::wstring::npos)
            sConfirm.replace(nPos, 2, sLabel);
        if (!tAskYesNo(sConfirm, "MESSAGETITLE_CONFIRM"))
            return false;
    }

    // Each pass of reference removal may reveal further referrers (a
    // rebuilt cache), hence the loop.
    int nPasses = 0;
    // The limit of 100 ends the loop should some referrer be reported again after every pass.
    while (!apIn.empty() && nPasses++ < 100)
    {
        tcNodeSet referrers;
        for (tcEntry* p : apIn)
            referrers.AddNode(p);
        bool bFailed = false;
        for (tcEntry* p : apIn)
        {
            teChangedStatus eRefStatus = CHANGEDSTATUS_NONE;
            if (!referrers.NodeInSet(p) || !tRequestModify(p, &eRefStatus, true, nullptr))
            {
                bFailed = true;
                break;
            }
        }
        // A second look at the whole list, because a later request may have removed a referrer
        // that was granted earlier. Only when all are still there does the removal below begin.
        for (tcEntry* p : apIn)
            if (!referrers.NodeInSet(p))
                bFailed = true;
        if (!alive.NodeInSet(pEntry))
        {
            vkLogVisibleWarning(L"%s", kRemotelyDeleted);
            return false;
        }
        if (bFailed)
        {
            if (!tPromptNoUserInteraction())
                tPromptMessageBox(L"Sorry, could not check out or modify all required entries (due to incoming "
                                  L"cross-references). Please try again once those entries have been checked in.",
                                  tLocText("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, wxOK);
            vkLog(L"Delete: Error: Could not check out or modify all required entries");
            return false;
        }
        for (size_t i = 0; i < apIn.size(); ++i)
        {
            tcDebugInfo scope("DelIncomingRef");
            vkLog(L"DeleteEntry: Delete incoming reference [%d / %d]", static_cast<int>(i + 1),
                  static_cast<int>(apIn.size()));
            std::vector<tcReferences*> apRefs;
            tCollectReferences(apIn[i], apRefs);
            for (tcReferences* pRefs : apRefs)
                if (pRefs->HasRefEntry(pEntry->GetID()))
                {
                    // One node may name the entry more than once, so removal repeats until no
                    // record is left.
                    while (pRefs->HasRefEntry(pEntry->GetID()))
                        pRefs->RemoveRefEntry(pEntry->GetID());
                    apIn[i]->SetChanged(true, false);
                }
            UpdateLemmaListOnEntryChange(apIn[i]);
        }
        if (m_bIsLanguage)
        {
            m_pLanguage->m_bRebuildRefCache = true;
            // Must come before the references are asked for again, or the ones just removed could
            // be reported once more.
            m_pLanguage->RebuildRefCache(false);
        }
        vkLog(L"tGetRelatedReferences again:");
        tGetRelatedReferences(pEntry, apOut, apIn);
        apIn.erase(std::remove(apIn.begin(), apIn.end(), pEntry), apIn.end());
    }
    if (bHadReferences && m_bIsLanguage)
        m_pLanguage->m_bRebuildRefCache = true;

    // Done while the entry is still in the language, because it is the key by which its homonyms
    // are found. Deleting one of a pair leaves the other with 0. A refused number only causes a
    // warning; the deletion goes on.
    if (pEntry->GetHomNum() > 0 && m_pLanguage->HasComparer())
    {
        std::vector<tcEntry*> aGroup;
        m_pLanguage->FindAllExactHomonyms(pEntry, aGroup);
        bool bSecondPass = false;
        if (!RenumberHomonymsGated(pEntry, pEntry, 1, bSecondPass))
            vkLogVisibleWarning(L"Couldn't update a homonym number of a homonym as it's either checked out to someone "
                                L"else or has been remotely deleted - skipping");
        if (!alive.NodeInSet(pEntry))
        {
            vkLogVisibleWarning(L"%s", kRemotelyDeleted);
            return false;
        }
    }

    if (!alive.NodeInSet(pEntry))
    {
        vkLogVisibleWarning(L"%s", kRemotelyDeleted);
        return false;
    }
    m_pDoc->SetDirty();
    Evt_EntryPreDelete.Trigger(this, pEntry);
    // The selection and its row are read before LC_EntryPreDelete takes the rows out of the list,
    // as afterwards the old position could not be found.
    const bool bWasSelected = pEntry == m_pSelectedEntry;
    const int nRemembered = bWasSelected && m_pEntryList ? static_cast<int>(m_pEntryList->GetNextItem(
                                                               -1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
                                                         : -1;
    std::vector<int> anRemoved;
    LC_EntryPreDelete(pEntry, &anRemoved);
    // The cache lists the section's reference nodes: it changes only when
    // the entry held some or was referred to.
    std::vector<tcReferences*> apOwnRefs;
    // Collected before the tree is deleted. Afterwards the pointers are stale, and only whether
    // the list is empty may be asked.
    tCollectReferences(pEntry, apOwnRefs);
    m_pDoc->DeleteTreeFromDoc(pEntry);
    if (m_bIsLanguage && (bHadReferences || !apOwnRefs.empty()))
        m_pLanguage->RebuildRefCache(false);
    if (bWasSelected)
    {
        // m_apSorted has already lost the rows, so its size is the number of rows left, as
        // tRowAfterDeletion expects.
        const int nRow = tRowAfterDeletion(nRemembered, anRemoved, static_cast<int>(m_apSorted.size()));
        tcEntry* pNext = nRow >= 0 ? GetLemmaListEntry(nRow) : nullptr;
        if (pNext)
            SetSelectedEntry(pNext->GetID(), true);
        else
            UpdateSelectedEntry(-1, true);
    }
    vkLog(L"DelDone");
    return true;
}

// Restore may refresh the entry in place or hand back a new object. In the second case the old
// entry is deleted, which strips the references to it from other entries, so these are noted
// beforehand and put back at the end. New or unchanged entries are left alone.
void CSection::LemmaRestore()
{
    vkLog(L"Lang: LemmaRestore");
    tcEntry* pOld = m_pSelectedEntry;
    tcIO* pIO = g_App.GetCurrentIO();
    if (!pOld || !pIO || !m_pLanguage || !pOld->HasChanged() || pOld->IsNew())
        return;
    if (!tPromptNoUserInteraction() && !tAskYesNo(tLocText("ENTRY_RESTORE_ARE_YOU_SURE"), "MESSAGETITLE_CONFIRM"))
        return;
    // Clears the selection first, so that the window does not keep showing an entry which is about
    // to be reloaded or deleted. The ID is copied for the same reason: pOld may be gone when it is
    // needed.
    UpdateSelectedEntry(-1, false);
    const unsigned nID = pOld->GetID();
    // Another user may delete the old entry while the stored one is read.
    tcNodeSet oldAlive;
    oldAlive.AddNode(pOld);
    tcEntry* pRestored = pIO->Restore(pOld);
    if (!pRestored)
        return;

    // One remembered reference. With nKind 0, nID is an entry; with nKind 1 it is a sense. A
    // record naming entry 40 with senses 41 and 42 gives three items: 40, 41 and 42. Records
    // naming other entries are noted too and are filtered out when the references are put back.
    struct tsReferrer
    {
        tcReferences* pReferrer;
        unsigned nID;
        unsigned nType;
        int nKind;
    };
    std::vector<tsReferrer> aReferrers;
    std::vector<tcReferences*> apReferrers;
    LemmaFindReferrers(pOld, apReferrers);
    // A node comes once per record naming the entry, those times in a row;
    // its records are remembered once, or each would come back that many
    // times.
    apReferrers.erase(std::unique(apReferrers.begin(), apReferrers.end()), apReferrers.end());
    for (tcReferences* pRefs : apReferrers)
        for (const tcRef& ref : pRefs->GetRefRecords())
        {
            aReferrers.push_back({pRefs, ref.idEntry, ref.idRefType, 0});
            for (unsigned nSense : ref.aidSenses)
                aReferrers.push_back({pRefs, nSense, ref.idRefType, 1});
        }

    const wchar_t* const kRestoredGone =
        L"It seems that the entry you attempted to restore has been deleted.(Usually this means another user has "
        L"remotely deleted the entry. Also, this usually only happens if the entry was somehow modified locally "
        L"without being checked out.)";
    const bool bReplaced = pRestored != pOld;
    tcNodeSet alive;
    alive.AddNode(pRestored);
    // The object is the same, so the references from other entries still hold. Only the headword
    // may differ, which the list and the homonyms have to follow.
    if (!bReplaced)
    {
        vkLog(L"RESTORE(id=%d %p)", static_cast<int>(nID), static_cast<void*>(pRestored));
        LemmaSignHasChanged(pRestored);
        if (!alive.NodeInSet(pRestored))
        {
            vkLogVisibleWarning(L"%s", kRestoredGone);
            return;
        }
        SetSelectedEntry(nID, false);
    }
    else
    {
        // Node IDs are unique in a document: the old entry goes first, and
        // when it cannot go the stored copy is dropped.
        if (!oldAlive.NodeInSet(pOld))
            vkLogVisibleWarning(
                L"Entry restore: Old entry seems to have been deleted (possibly remote delete by another user?)");
        else if (!EntryDeleteInternal(pOld, true))
        {
            vkLog(L"RESTORE: the old entry could not be deleted; restore abandoned");
            // Up to InsertEntry the stored copy belongs to no document, so it has to be freed
            // here.
            delete pRestored;
            return;
        }
        vkLog(L"RESTORE:InsertEntry");
        m_pLanguage->InsertEntry(pRestored);
        if (!alive.NodeInSet(pRestored))
        {
            vkLogVisibleWarning(L"%s", kRestoredGone);
            return;
        }
        OnInsertNewLemma(pRestored);
        if (!alive.NodeInSet(pRestored))
        {
            vkLogVisibleWarning(L"%s", kRestoredGone);
            return;
        }
        SetSelectedEntry(nID, true);
    }

    vkLog(L"RESTORE:FindRefs");
    std::vector<tcReferences*> apOwn;
    tCollectReferences(pRestored, apOwn);
    for (tcReferences* pRefs : apOwn)
    {
        // The stored version may name entries or senses that no longer exist, and these are
        // dropped. The index advances only when nothing was removed: with targets 7, 8, 9 and 8
        // gone, 9 slides into position 1 and is tested next.
        for (int i = 0; i < static_cast<int>(pRefs->GetNumRefEntries());)
        {
            if (!pRefs->GetRefEntry(i))
            {
                pRefs->RemoveRefEntryByIndex(static_cast<unsigned>(i));
                continue;
            }
            const unsigned nTarget = pRefs->GetRefEntryID(i);
            for (int n = 0; n < pRefs->GetNumRefSenses(nTarget);)
            {
                if (!pRefs->GetRefSense(nTarget, n))
                    pRefs->RemoveRefSenseByIndex(nTarget, static_cast<unsigned>(n));
                else
                    ++n;
            }
            ++i;
        }
    }
    if (!apOwn.empty() && m_bIsLanguage)
        m_pLanguage->RebuildRefCache(true);
    if (!bReplaced)
        return;
    // An entry item was noted ahead of its senses, so the reference to the entry exists again
    // before a sense is added to it. A sense returns only if the restored tree contains it: with
    // 41 present and 42 not, the reference to 42 is dropped.
    for (const tsReferrer& r : aReferrers)
    {
        if (r.nKind == 0 && r.nID == nID)
            r.pReferrer->AddRefEntry(nID, r.nType);
        else if (r.nKind == 1 && tTreeHoldsID(pRestored, r.nID))
            r.pReferrer->AddRefSense(nID, r.nID, r.nType);
    }
    // The earlier rebuild ran before these references were put back, so the cache has to be built
    // once more.
    if (m_bIsLanguage)
        m_pLanguage->RebuildRefCache(true);
}
