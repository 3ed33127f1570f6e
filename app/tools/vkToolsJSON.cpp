// JSON in and out: files imported into sections, the selected entry copied
// as JSON, and the restructuring routines for documents made by an import.
#include "tools/vkToolsUtilities.h"
#include "tools/vkTools.h"

#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkHelpers.h"
#include "io/vkIO.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkNodeXML.h"
#include "preview/vkHTMLPage.h"
#include "scripting/vkNodeJSON.h"
#include "model/vkSchemaEdit.h"
#include "services/vkSectionFace.h"
#include "server/vkServedDocument.h"
#include "services/vkUsageLog.h"
#include "services/vkFrameFace.h"
#include "services/vkPrivileges.h"

#include <wx/string.h>

#include <algorithm>

namespace
{
// Shown by the import and restructuring routines below when no document is open.
// vkLogVisibleWarningStr is handed a std::wstring, so each use wraps the literal.
const wchar_t* const kJSONNoDocument = L"Please create or open a document first to use this";

// Importing adds entries and may add element types and attributes to the
// schema: both privileges, and the database lock, are needed.
bool tJSONImportGates(tcDocument* pDoc)
{
    // The three checks run from the database lock to the schema right, and the first that fails
    // ends the test. A user with neither privilege therefore sees the entry message, not the DTD
    // one.
    if (!tToolHasDocLock())
        return false;
    if (!tMayCreateEntries(pDoc))
    {
        tToolInfo(tToolEditRefusal(pDoc, true));
        return false;
    }
    if (!tMayEditDTD(pDoc))
    {
        tToolInfo(L"Sorry, you currently need DTD edit privileges in order to carry out this action");
        return false;
    }
    return true;
}

// A failed load gives the same empty string as an empty file. Callers do not tell the two apart;
// they pass the text on and act on the parser's result.
std::string tJSONReadFile(const std::wstring& sPath)
{
    std::string s;
    if (!tLoadFileIntoString(sPath, s))
        s.clear();
    return s;
}

// Parses the text into the section; -1 on success, else the parser's
// offset (nothing added). Entries the parse added are marked new.
int tJSONParseInto(tcDocument* pDoc, tcNode* pSection, const std::string& sText)
{
    tServerLockForGuiEdit(pDoc);
    // The child count before the parse marks where new nodes begin, which relies on the parser
    // appending to the section. With 5 children before and 8 after, the loop below visits indexes
    // 5, 6 and 7 and leaves the older entries unmarked.
    const unsigned nBefore = pSection->GetNumChildren();
    tcParseToDocTreeJSON parser;
    const int nResult = parser.Parse(sText.c_str(), pSection, pDoc, pDoc->GetDTD());
    // Offset 0 is a valid error position, for text that fails at its first character, so the test
    // is >= 0 and success has to be a negative value.
    if (nResult >= 0)
        return nResult;
    for (unsigned i = nBefore; i < pSection->GetNumChildren(); ++i)
        if (tIsEntryNode(pSection->GetChildren()[i]))
            static_cast<tcEntry*>(pSection->GetChildren()[i])->SetNew(true, true);
    // Reached only after a successful parse, so a failed one does not mark the document as changed
    // here.
    pDoc->SetDirty();
    return -1;
}

// Returns null when there is no frame, no selected section window or no selected entry, so the
// caller needs a single null test for all three.
tcEntry* tJSONSelectedEntry()
{
    tiFrameFace* pFrame = tFrameFace();
    tiSectionFace* pWindow = pFrame ? pFrame->GetSelectedSectionFace() : nullptr;
    return pWindow ? pWindow->GetSelectedEntry() : nullptr;
}
}  // namespace

void tImportJSON()
{
    tcDebugInfo debug("tImportJSON");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
    {
        vkLogVisibleWarningStr(std::wstring(kJSONNoDocument));
        return;
    }
    // The single-file import targets section 0, whatever section is selected on screen; the batch
    // import starts from the selected one instead.
    tcNode* pSection = pDoc->GetSection(0);
    if (!pSection)
    {
        vkLogVisibleWarningStr(std::wstring(L"The document has no section to import into"));
        return;
    }
    // Asked before the file dialog opens, so a user without the rights is not made to pick a file
    // first.
    if (!tJSONImportGates(pDoc))
        return;
    const std::wstring sPath =
        tDlgFileOpen(L"JSON files (*.json)|*.json|Text files (*.txt)|*.txt|All files (*.*)|*.*", L"", L"", L"", true);
    if (sPath.empty())
        return;
    // A result of 0 or more is the offset of a parse error. In that case the function returns
    // before the frame is told of a change.
    const int nResult = tJSONParseInto(pDoc, pSection, tJSONReadFile(sPath));
    if (nResult >= 0)
    {
        vkLogVisibleWarning(L"Parse error: Offset %d", nResult);
        return;
    }
    if (tiFrameFace* pFrame = tFrameFace())
        pFrame->OnDocumentChanged(pDoc);
}

// Imports one file per section, starting at section nStart, and returns how many files parsed. The
// index moves on only after a success, so files and sections stay paired without gaps. The caller
// is expected to have passed the import gates already, since they are not asked here.
int tImportJSONFiles(tcDocument* pDoc, const std::vector<std::wstring>& asPaths, int nStart)
{
    if (!pDoc)
        return 0;
    // The file dialog gave the lock back; the import is one edit again.
    tServerLockForGuiEdit(pDoc);
    // A negative start, meaning no known section, counts as section 0.
    int nIndex = nStart < 0 ? 0 : nStart;
    int nParsed = 0;
    for (const std::wstring& sPath : asPaths)
    {
        vkLog(L"File:%s", sPath.c_str());
        const std::string sText = tJSONReadFile(sPath);
        // Past the last section a new one is made, one per file at most. With 3 sections and a
        // start of 2, the first file goes into section 2, the second makes section 3 and the third
        // makes section 4. A start beyond the section count would still add just one, and the
        // lookup below could then come back null.
        if (nIndex >= pDoc->GetNumSections())
        {
            // A dictionary adds its sections as languages; another kind of document gets a plain
            // element with ID 2 under its root.
            if (tcDictionary* pDict = pDoc->GetDictionary())
                pDict->AddLanguage(wxString(), 0);
            else if (tcNode* pRoot = pDoc->GetDocumentRoot())
                pRoot->AddChildLast(pDoc->AllocateElementByID(2, true, false));
        }
        tcNode* pSection = pDoc->GetSection(nIndex);
        if (!pSection)
        {
            vkLogVisibleWarning(L"No section could be made for %s", sPath.c_str());
            // Leaves the loop instead of skipping the file: the index would be the same for the
            // next file, so that one is not tried either. Files imported so far stay in and are
            // counted.
            break;
        }
        const int nResult = tJSONParseInto(pDoc, pSection, sText);
        if (nResult >= 0)
        {
            // The section keeps its name; the next file goes into it.
            vkLogVisibleWarning(L"Parse error: Offset %d", nResult);
            continue;
        }
        // The section is named after the file without its last extension, so "Noun.json" gives
        // "Noun" and "a.b.json" gives "a.b". A name without a dot leaves the attribute alone.
        // tWrapEntriesInSectionElements later reads this same attribute, ID 1, as the name of an
        // element type.
        const std::wstring sName = tFilenameGetNameWithoutPath(sPath);
        const size_t nDot = sName.rfind(L'.');
        if (nDot != std::wstring::npos)
            pSection->SetAttributeSByID(1, sName.substr(0, nDot).c_str());
        ++nIndex;
        ++nParsed;
    }
    return nParsed;
}

void tImportJSON_Batch()
{
    tcDebugInfo debug("tImportJSON_Batch");
    vkLog(L"tImportJSON_Batch");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
    {
        vkLogVisibleWarningStr(std::wstring(kJSONNoDocument));
        return;
    }
    if (!tJSONImportGates(pDoc))
        return;
    const std::vector<std::wstring> asPaths =
        tDlgFileOpenMulti(L"*.json", L"", L"Please select one or more files", true);
    if (asPaths.empty())
        return;
    int nStart = 0;
    tiFrameFace* pFrame = tFrameFace();
    // The first file goes into the section selected on screen. With no frame, window or section
    // node the start stays 0, and std::max turns a negative index into 0 as well.
    if (tiSectionFace* pWindow = pFrame ? pFrame->GetSelectedSectionFace() : nullptr)
        if (tcNode* pSection = pWindow->GetSectionNode())
            nStart = std::max(0, pSection->FindOurIndex());
    // Kept to tell afterwards whether the import made sections. The frame is also fetched again
    // and compared with the earlier pointer, so a frame that was replaced during the import is not
    // called.
    const int nSections = pDoc->GetNumSections();
    tImportJSONFiles(pDoc, asPaths, nStart);
    // Sections made on the way get their windows.
    if (pFrame && pDoc->GetNumSections() != nSections && tFrameFace() == pFrame)
        pFrame->OnSectionsChanged();
}

void Tool_CopyEntryAsJSON()
{
    tcDebugInfo debug("Tool_CopyEntryAsJSON");
    if (tcImprovementProgram* pLog = tGetUsageLog())
        pLog->Log("func,Tool_CopyEntryAsJSON");
    if (!tToolDocument() || !tToolHasSectionWindow())
        return;
    // The entry is read at the moment of the call; nothing selected ends in a message and leaves
    // the clipboard as it was.
    tcEntry* pEntry = tJSONSelectedEntry();
    if (!pEntry)
    {
        tToolInfo(L"Please first select the entry to copy.");
        return;
    }
    std::wstring sJSON;
    tGenerateJSON(pEntry, sJSON);
    tCopyTextToClipboard(sJSON);
}

// Puts the whole content of each section child into one new element whose type is named after the
// section. In a section named "Noun", an entry with children A and B ends up with a single Noun
// child that holds both. Missing element types and attributes are created on the way; sections
// without a name are skipped.
void tWrapEntriesInSectionElements()
{
    tcDebugInfo debug("tWrapEntriesInSectionElements");
    vkLog(L"tWrapEntriesInSectionElements");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
    {
        vkLogVisibleWarningStr(std::wstring(kJSONNoDocument));
        return;
    }
    tcDTD* pDTD = pDoc->GetDTD();
    tcElement* pLemma = pDTD->FindElementByName(L"Lemma");
    for (int i = 0; i < pDoc->GetNumSections(); ++i)
    {
        tcNode* pSection = pDoc->GetSection(i);
        if (!pSection)
            continue;
        const wchar_t* sName = pSection->GetAttributeSByID(1);
        const std::wstring sType = sName ? sName : L"";
        if (sType.empty())
            continue;
        tcElement* pType = pDTD->FindElementByName(sType);
        // A type that already has a Translation attribute is taken as set up, and its other
        // attributes are not checked. Otherwise the type is created if needed, and just the
        // attributes it lacks are added.
        if (!pType || !pType->FindAttributeByName(L"Translation"))
        {
            if (!pType)
                pType = tParseAutoCreateElementHelper(pDoc, pDTD, pLemma, sType, false);
            if (!pType)
                continue;
            for (const wchar_t* s : {L"Translation", L"sectionNum", L"subsectionNum", L"headingNum", L"_id", L"_id2"})
                if (!pType->FindAttributeByName(s))
                    tCreateAttribute(pDoc, pType, s, ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
        }
        // Looked up after the block above, because the attribute may have been created there a
        // moment ago.
        tcAttribute* pTranslation = pType->FindAttributeByName(L"Translation");
        for (unsigned k = 0; k < pSection->GetNumChildren(); ++k)
        {
            tcNode* pEntry = pSection->GetChildren()[k];
            tcNode* pWrap = pDoc->AllocateElementByID(pType->GetID(), true, false);
            if (!pWrap)
                continue;
            // The query runs while desc is still a direct child of the entry. After the move below
            // it would sit one level deeper, and this path would no longer reach it.
            if (pTranslation)
                pWrap->SetAttributeS(pTranslation, tQueryS(pEntry, L"/desc/@desc").c_str());
            pEntry->AddChildLast(pWrap);
            // The wrapper was appended last, so child 0 is old content for as long as more than
            // one child remains. With two old children the count goes 3, 2, 1 and the wrapper is
            // what is left. The loop ends because MoveNode takes the node away from the entry.
            while (pEntry->GetNumChildren() > 1)
                pWrap->MoveNode(pEntry->GetChildren()[0]);
        }
    }
}

// Lifts the numbers held in child elements of an entry's first child into attributes on that first
// child. That is the element tWrapEntriesInSectionElements leaves as the sole child of an entry,
// so this step belongs after it.
void tCopySubsectionNumbers()
{
    tcDebugInfo debug("tCopySubsectionNumbers");
    vkLog(L"tCopySubsectionNumbers");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
    {
        vkLogVisibleWarningStr(std::wstring(kJSONNoDocument));
        return;
    }
    for (int i = 0; i < pDoc->GetNumSections(); ++i)
    {
        tcNode* pSection = pDoc->GetSection(i);
        for (unsigned k = 0; pSection && k < pSection->GetNumChildren(); ++k)
        {
            tcNode* pEntry = pSection->GetChildren()[k];
            // Guards the access to child 0 below.
            if (pEntry->GetNumChildren() == 0)
                continue;
            tcNode* pFirst = pEntry->GetChildren()[0];
            tcElement* pType = pFirst->GetElement();
            if (!pType)
                continue;
            const std::pair<const wchar_t*, const wchar_t*> aPairs[] = {
                {L"subsectionNum", L"/subsectionNum/@subsectionNum"},
                {L"sectionNum", L"/sectionNum/@sectionNum"},
                {L"headingNum", L"/headingNum/@headingNum"}};
            for (const auto& p : aPairs)
            {
                tcAttribute* pAttr = pType->FindAttributeByName(p.first);
                const std::wstring sValue = tQueryS(pFirst, p.second);
                // An empty query result leaves the attribute untouched, so a value set earlier is
                // not blanked by an entry that lacks the child element. A type without the
                // attribute is passed over too.
                if (pAttr && !sValue.empty())
                    pFirst->SetAttributeS(pAttr, sValue.c_str());
            }
        }
    }
}

// Gathers content under matching entries of section 0: the first child of each entry moves to the
// entry there with the same cleaned headword, which is created if none is found. The source
// entries themselves stay in their sections.
void tMergeIntoFirstSection()
{
    tcDebugInfo debug("tMergeIntoFirstSection");
    vkLog(L"tMergeIntoFirstSection");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
    {
        vkLogVisibleWarningStr(std::wstring(kJSONNoDocument));
        return;
    }
    // The merge needs FindEntries and InsertEntry of tcLanguage, so a document whose first section
    // is of another kind is left as it is.
    auto* pFirst = dynamic_cast<tcLanguage*>(pDoc->GetSection(0));
    if (!pFirst)
        return;
    // Section 0 is walked as well, so its own entries are folded together: one signed "go; went"
    // gives its first child to the entry found for "go".
    for (int i = 0; i < pDoc->GetNumSections(); ++i)
    {
        tcNode* pSection = pDoc->GetSection(i);
        for (unsigned k = 0; pSection && k < pSection->GetNumChildren(); ++k)
        {
            tcNode* pNode = pSection->GetChildren()[k];
            if (!tIsEntryNode(pNode))
                continue;
            std::wstring sWord = static_cast<tcEntry*>(pNode)->GetLemmaSign();
            // Cuts at the first semicolon, then trims, then drops one final full stop and trims
            // again. " abc .; x" becomes " abc .", "abc .", "abc " and at last "abc". Without a
            // semicolon find returns npos and the whole sign is kept.
            sWord = sWord.substr(0, sWord.find(L';'));
            tStrTrim(sWord);
            if (!sWord.empty() && sWord.back() == L'.')
            {
                sWord.pop_back();
                tStrTrim(sWord);
            }
            std::vector<tcEntry*> apFound = pFirst->FindEntries(sWord.c_str());
            // Where several entries share the sign, the first one found receives the content.
            tcEntry* pTarget = apFound.empty() ? nullptr : apFound[0];
            if (!pTarget)
            {
                pTarget = static_cast<tcEntry*>(pDoc->AllocateElementByID(4, true, false));
                if (!pTarget)
                    continue;
                // Set before the insertion, so that InsertEntry receives an entry that already has
                // its sign.
                pTarget->SetLemmaSign(sWord.c_str());
                pFirst->InsertEntry(pTarget);
            }
            // An entry that found itself stays put, and an entry without children has nothing to
            // move. Otherwise just the first child goes over.
            if (pTarget != pNode && pNode->GetNumChildren() > 0)
                pTarget->MoveNode(pNode->GetChildren()[0]);
        }
    }
}
