/*
 * Adds the entries of other documents to the current one on command. The work itself is reached
 * through the service hooks; the code here makes sure that a target document is open, asks for
 * consent and walks over the sources. The order is fixed: target first, then the question, then
 * the changes.
 */
#include "commands/vkInterfaceMultiDoc.h"

#include "services/vkMessageBox.h"
#include "services/vkServiceHooks.h"

#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"

#include <wx/defs.h>
#include <wx/utils.h>

namespace
{
const wchar_t* const kBackupWarning =
    L"WARNING: This will potentially make many changes to your document; make sure you have a backup first.";

// True to go on: the user said Yes, or there is no user to ask.
bool tMultiDocConfirm(const std::wstring& sQuestion)
{
    // Unattended runs must not wait for a dialog, so they count as consent. With a user present,
    // No is the default, and any answer but Yes refuses.
    if (tApp()->GetNoUserInteraction() || tPromptNoUserInteraction())
        return true;
    return tPromptMessageBox(sQuestion, tLocText("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                             wxNO) == wxYES;
}

bool tHaveOpenDocument()
{
    if (tApp()->GetDoc())
        return true;
    vkLogVisibleWarning(L"No document open; please first open or create a new document to add entries to");
    return false;
}
}

std::wstring tMultiDocAddAllQuestion(size_t nDocuments)
{
    return L"Auto-add all entries from all " + std::to_wstring(nDocuments) + L" file(s)\n\nAre you sure?\n\n" +
           kBackupWarning;
}

std::wstring tMultiDocAddSelectedQuestion(const std::vector<std::wstring>& asPaths)
{
    std::wstring s = L"Auto-add all entries from the following " + std::to_wstring(asPaths.size()) + L" file(s):";
    // At most 30 paths are listed to keep the dialog readable, while the first line gives the full
    // number: 32 paths show "32 file(s)", 30 names and the closing hint; exactly 30 show no hint.
    for (size_t i = 0; i < asPaths.size() && i < 30; ++i)
        s += L"\n" + asPaths[i];
    if (asPaths.size() > 30)
        s += L"\n... more not shown";
    return s + L"\n\nAre you sure?\n\n" + kBackupWarning;
}

bool tcInterfaceMultiDoc::ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs)
{
    vkLog(L"multidoc:%S", sMethod.c_str());
    const tsMultiDocHooks& hooks = tServiceHooks().MultiDoc;
    if (sMethod == "show_all")
    {
        tCallHook("ShowAll", hooks.fShowAll);
        return true;
    }
    if (sMethod == "auto_add_all_from_all_documents")
    {
        wxBusyCursor busy;
        // The sources are collected before the question because it states their number.
        const std::vector<tcDocument*> apSources = tCallHook("MultiDocuments", hooks.fDocuments);
        // The tests short-circuit: without an open document the user gets the warning and no
        // question. True is returned either way, as the method is known.
        if (!tHaveOpenDocument() || !tMultiDocConfirm(tMultiDocAddAllQuestion(apSources.size())))
            return true;
        for (tcDocument* pSource : apSources)
            tCallHook("tAutoAddAllEntriesFromDocument", hooks.fAutoAddAllEntries, tApp()->GetDoc(), pSource);
        return true;
    }
    if (sMethod == "auto_add_all_from_selected_documents")
    {
        if (!tHaveOpenDocument() || !tMultiDocConfirm(tMultiDocAddSelectedQuestion(asArgs)))
            return true;
        wxBusyCursor busy;
        for (const std::wstring& sPath : asArgs)
        {
            // An unset hook gives null and is handled like a path that was not found.
            tcDocument* pSource = hooks.fFindDocumentByPath ? hooks.fFindDocumentByPath(sPath) : nullptr;
            if (!pSource)
            {
                // The first path not found ends the whole run. With three paths and the second
                // unknown, the first document has been added and the third is not tried.
                tMessageBox(L"Document not found");
                return true;
            }
            tCallHook("tAutoAddAllEntriesFromDocument", hooks.fAutoAddAllEntries, tApp()->GetDoc(), pSource);
        }
        return true;
    }
    return false;
}
