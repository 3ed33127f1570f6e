/*
 * Renames element types and attributes of the current document's schema from a text file of old
 * and new names. The entry function checks the document, the lock and the edit right, reads the
 * pairs through the local helpers and shows them for a second confirmation before it changes
 * anything. A first pass then maps old element names to elements, and a second applies the pairs
 * in file order through that map, which grows as elements are renamed. A pair that cannot be
 * applied is warned about and skipped, with no rollback of earlier ones. The document is marked
 * changed once, after the last pair.
 */
#include "io/vkBulkRename.h"

#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkXML.h"
#include "io/vkIO.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocInfo.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkUser.h"

#include <wx/defs.h>

#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace
{
// Puts the general danger warning above the details. No is the default button, and any answer
// other than Yes counts as a refusal.
bool tAskDangerous(const std::wstring& sDetails)
{
    const std::wstring sText = tLocText("GENERIC_CONFIRM_DANGEROUS") + L"\n\n" + sDetails;
    return tPromptMessageBox(sText, tLocText("MESSAGETITLE_WARNING"), wxYES_NO | wxICON_WARNING, wxNO) == wxYES;
}

// One field: trimmed, then one leading and one trailing double quote dropped.
std::wstring tCleanField(std::wstring s)
{
    tStrTrim(s);
    // Emptiness is tested again before the trailing quote because the first erase can use up the
    // text: a field of a single quote is empty by then. Blanks inside the quotes survive here,
    // which is why the caller trims the names once more.
    if (!s.empty() && s.front() == L'"')
        s.erase(0, 1);
    if (!s.empty() && s.back() == L'"')
        s.pop_back();
    return s;
}

std::wstring tTrimmed(std::wstring s)
{
    tStrTrim(s);
    return s;
}

// The pairs of the file in file order; false when it cannot be opened.
bool tReadRenamePairs(const std::wstring& sPath, std::vector<std::pair<std::wstring, std::wstring>>& aPairs)
{
    int nKind = 0;
    FILE* pFile = tOpenTextFile(wxString(sPath), nKind, static_cast<teEncoding>(g_nEncoding));
    if (!pFile)
        return false;
    tcTextFileLineReader reader(pFile, nKind, static_cast<teEncoding>(g_nEncoding));
    for (;;)
    {
        std::wstring sLine;
        reader.ReadLineIntoStr(sLine);
        // The end state is taken right after the read but acted on only after the line is parsed,
        // so a last line without a line break still gives its pair.
        const bool bEnd = std::feof(pFile) || std::ferror(pFile);
        if (!sLine.empty())
        {
            std::vector<std::wstring> aFields;
            tStrTokW(sLine.c_str(), aFields, L",", nullptr);
            // A line that does not split into exactly two fields, or has a field that is empty
            // after cleaning, is dropped here without a message and never reaches the confirmation
            // list.
            if (aFields.size() == 2)
            {
                std::wstring sOld = tCleanField(aFields[0]);
                std::wstring sNew = tCleanField(aFields[1]);
                if (!sOld.empty() && !sNew.empty())
                    aPairs.emplace_back(std::move(sOld), std::move(sNew));
            }
        }
        if (bEnd)
            break;
    }
    std::fclose(pFile);
    return true;
}

// The format must hold exactly two %s, old name first. Callers use it for renames that go ahead as
// well as for refusals.
void tWarnPair(const wchar_t* sFormat, const std::wstring& sOld, const std::wstring& sNew)
{
    vkLogVisibleWarning(sFormat, sOld.c_str(), sNew.c_str());
}

const char kFirstQuestion[] =
    "This loads element and element/attribute names from a two-column CSV (comma-separated values) file, and "
    "bulk renames elements or attributes listed in the first column, to the name in the second column. Please "
    "make sure you know what you are doing, and make a backup first.";
const char kSecondParagraph[] =
    "Each field name in the file should be specified as either just an element name, or an attribute name "
    "specified as Element/Attribute. E.g.:";
}

void tBulkElemAndAttrRename()
{
    tcDebugInfo debug("tBulkElemAndAttrRename");
    vkLog(L"tBulkElemAndAttrRename");
    tcAppContext* pApp = tApp();
    tcDocument* pDoc = pApp ? pApp->GetCurrentDoc() : nullptr;
    if (!pDoc || !pDoc->GetDTD())
        return;
    vkLog(L"[%d]", 1);
    const bool bNoUser = pApp->GetNoUserInteraction();
    if (!bNoUser)
    {
        std::wstring sDetails = wxString(kFirstQuestion).ToStdWstring() + L"\n\n" +
                                wxString(kSecondParagraph).ToStdWstring() + L"\n\n" +
                                L"OldElemName,NewElemName\n"
                                L"OldElemName/OldAttrName1,NewElemName/NewAttrName1\n"
                                L"OldElemName/OldAttrName2,NewElemName/NewAttrName2\n"
                                L"ElemName/OldAttrName,ElemName/NewAttrName\n";
        if (!tAskDangerous(sDetails))
            return;
    }
    vkLog(L"[%d]", 2);
    // Holding the lock is not enough: the schema may be edited only with the
    // right to do so, and each refusal names its own reason.
    tcIO* pIO = pApp->GetCurrentIO();
    const wchar_t* sMessage = nullptr;
    // Without an IO there is no lock to check, but the privilege is still required. When both
    // checks would fail, only the lock is named.
    if (pIO && !pIO->CheckDocLock())
        sMessage = L"You must first lock the database before you can edit the DTD.";
    else if (!tCheckPrivilege(pDoc, PRIVILEGE_EDIT_DTD))
        sMessage = L"You have no right to edit the schema.";
    if (sMessage)
    {
        if (bNoUser)
            vkLogVisibleWarning(L"%s", sMessage);
        else
            tPromptMessageBox(sMessage, tLocText("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, wxOK);
        return;
    }
    vkLog(L"[%d]", 3);
    // The steps from here on need a user to pick the file and confirm the list, so an unattended
    // run ends here, having logged at most a refusal.
    if (bNoUser)
        return;
    vkLog(L"[%d]", 4);
    const std::wstring sWildcard = tLocText("FILETYPE_TEXT") + L" (*.txt;*.csv)|*.txt;*.csv" + L"|" +
                                   tLocText("FILETYPE_CSV") + L" (*.csv)|*.csv" + L"|" + tLocText("FILETYPE_ALL") +
                                   L" (*.*)|*.*";
    const std::wstring sPath = tDlgFileOpen(sWildcard, L"", L"", L"", true);
    if (sPath.empty())
        return;
    vkLog(L"[%d]", 5);
    std::vector<std::pair<std::wstring, std::wstring>> aPairs;
    if (!tReadRenamePairs(sPath, aPairs))
    {
        vkLogVisibleWarning(L"Failed to open file [%s]", sPath.c_str());
        return;
    }
    vkLog(L"[%d]", 6);
    // The list shows the names as read. The new ones are made valid XML names only later, so the
    // name finally set can differ from the one confirmed here.
    std::wstring sChanges = L"The following changes may be made:\n\n";
    for (const auto& p : aPairs)
        sChanges += p.first + L" => " + p.second + L"\n";
    if (!tAskDangerous(sChanges))
        return;

    vkLog(L"[%d]", 7);
    tcDTD* pDTD = pDoc->GetDTD();
    // Elements are looked up before any rename, so a line can still refer to an element by the old
    // name after an earlier line has renamed it.
    std::map<std::wstring, tcElement*> names;
    for (const auto& p : aPairs)
    {
        const std::wstring sOld = tTrimmed(p.first);
        if (names.count(sOld))
            continue;
        // Without a slash, find gives npos and substr returns the whole text: "Entry" stays
        // "Entry", and "Entry/id" gives "Entry" too. Keys therefore never contain a slash.
        const std::wstring sElement = sOld.substr(0, sOld.find(L'/'));
        if (tcElement* pElement = pDTD->FindElementByName(sElement))
            names[sElement] = pElement;
    }

    vkLog(L"[%d]", 8);
    bool bChanged = false;
    for (const auto& p : aPairs)
    {
        tcDebugContext context(L"bulkDo");
        const std::wstring sOld = tTrimmed(p.first);
        const std::wstring sNew = tTrimmed(p.second);
        const size_t nOldSlash = sOld.find(L'/');
        const size_t nNewSlash = sNew.find(L'/');
        // Either both sides have a slash or neither does: "Entry/id,Lemma" is refused. Only the
        // first slash splits, so any later one stays in the attribute part.
        if ((nOldSlash == std::wstring::npos) != (nNewSlash == std::wstring::npos))
        {
            tWarnPair(L"MUST BOTH BE EITHER ELEMENT, OR ATTRIBUTE: %s=>%s", sOld, sNew);
            continue;
        }
        if (nOldSlash == std::wstring::npos)
        {
            tcDebugInfo debugElem("bulkDoElem");
            std::wstring sName = sNew;
            tMakeValidXMLNameW(sName);
            auto it = names.find(sOld);
            tcElement* pExisting = nullptr;
            // The reserved and in-use checks work on the name after it was made valid, as that is
            // the one to be set. They come before the check that the old element exists, so a line
            // with an unknown old name and a taken new one is reported as in use.
            if (tCheckReservedXMLName(wxString(sName)))
                tWarnPair(L"RESERVED NAME %s=>%s", sOld, sNew);
            else if ((pExisting = pDTD->FindElementByName(sName)))
            {
                if (it != names.end() && it->second == pExisting)
                    tWarnPair(L"(Element already has that name) %s=>%s", sOld, sNew);
                else
                    tWarnPair(L"ELEMENT NAME ALREADY IN USE %s=>%s", sOld, sNew);
            }
            else if (it != names.end() && it->second)
            {
                tWarnPair(L"RENAMING ELEMENT %s=>%s", sOld, sNew);
                tcElement* pElement = it->second;
                {
                    tcReadersWriterWriteLock lock(pDoc->GetReadersWriter());
                    pElement->SetName(sName.c_str());
                }
                // Listeners may read the document: no event under the lock.
                Evt_ElementRenamed.Trigger(nullptr, pElement);
                // The old key stays beside the new one, so both lead to this element. After
                // "Entry,Lemma", the line "Entry/id,Lemma/key" finds the same element on both
                // sides and passes. Placed before it, that line would normally be refused, as
                // "Lemma" is not yet in the map.
                names[sName] = pElement;
                bChanged = true;
            }
            else
                tWarnPair(L"ELEMENT NOT FOUND %s=>%s", sOld, sNew);
            continue;
        }

        tcDebugInfo debugAttr("bulkDoAttr");
        const std::wstring sOldElement = sOld.substr(0, nOldSlash);
        const std::wstring sOldAttr = sOld.substr(nOldSlash + 1);
        const std::wstring sNewElement = sNew.substr(0, nNewSlash);
        std::wstring sNewAttr = sNew.substr(nNewSlash + 1);
        tMakeValidXMLNameW(sNewAttr);
        auto itOld = names.find(sOldElement);
        if (itOld == names.end())
        {
            tWarnPair(L"SOURCE ELEMENT/ATTRIBUTE NOT FOUND %s=>%s", sOld, sNew);
            continue;
        }
        auto itNew = names.find(sNewElement);
        // Elements are compared by pointer, not by name, so an old and a new name of one element
        // match. An attribute cannot be moved to another element this way.
        if (itNew == names.end() || itNew->second != itOld->second || !itOld->second)
        {
            tWarnPair(L"ATTRIBUTE RENAME MUST BE ON SAME ELEMENT %s=>%s", sOld, sNew);
            continue;
        }
        tcElement* pElement = itOld->second;
        tcAttribute* pAttr = pElement->FindAttributeByName(sOldAttr.c_str());
        if (!pAttr)
            tWarnPair(L"SOURCE ELEMENT/ATTRIBUTE NOT FOUND %s=>%s", sOld, sNew);
        else if (std::wstring(pAttr->GetName()) == sNewAttr)
            tWarnPair(L"(Attribute already has that name) %s=>%s", sOld, sNew);
        else if (pElement->FindAttributeByName(sNewAttr.c_str()))
            tWarnPair(L"ATTRIBUTE NAME IN USE ALREADY %s=>%s", sOld, sNew);
        else
        {
            tWarnPair(L"RENAMING ATTRIBUTE %s=>%s", sOld, sNew);
            bChanged = true;
            {
                tcReadersWriterWriteLock lock(pDoc->GetReadersWriter());
                pAttr->SetName(sNewAttr.c_str());
            }
            // What RenameAttribute fires, outside the lock.
            Evt_ElementAttributeRenamed.Trigger(pAttr, pAttr);
        }
    }

    vkLog(L"[%d]", 9);
    // When no pair was applied, the document is not marked dirty and no schema event is fired.
    // Otherwise the flags are set before the event, so its listeners already see the document as
    // changed.
    if (bChanged)
    {
        pDoc->m_bDTDChanged = true;
        pDoc->SetDirty();
        Evt_DTDStructureHasChanged.Trigger(nullptr, pDTD);
    }
    tcLog::LogStr(std::string("DONE"), true);
}
