/*
 * Builds the sentences a client shows when editing is refused, choosing by whether the document
 * has active users and taking menu names from the translation catalogue, so they match the current
 * language.
 */
#include "server/vkClientRefusals.h"

#include "foundation/vkLocalisation.h"
#include "model/vkDocument.h"
#include "model/vkUser.h"

namespace
{
// A label without its mnemonic, accelerator and trailing dots.
std::wstring PlainLabel(const char* sKey)
{
    const wchar_t* p = g_LocEngine.FindTranslation(sKey);
    // A key without a translation gives an empty label rather than a null pointer.
    std::wstring s = p ? p : L"";
    // Without a tab, find gives npos and substr keeps the whole string.
    s = s.substr(0, s.find(L'\t'));
    std::wstring sOut;
    for (wchar_t c : s)
        if (c != L'&')
            sOut += c;
    // Looping takes off any mix of these endings: "&Users ...\tF5" is "Users ..." by now and ends
    // as "Users".
    while (!sOut.empty() && (sOut.back() == L'.' || sOut.back() == L'\u2026' || sOut.back() == L' '))
        sOut.pop_back();
    return sOut;
}

bool HasActiveUsers(tcDocument* pDoc)
{
    // A null document or user manager counts as having no users.
    tcUserManager* pUsers = pDoc ? pDoc->GetUserManager() : nullptr;
    return pUsers && pUsers->GetNumActiveUsers() > 0;
}
} // namespace

std::wstring tMenuItemPath(const char* sMenuKey, const char* sItemKey)
{
    return PlainLabel(sMenuKey) + L" > " + PlainLabel(sItemKey);
}

std::wstring tClientNoLogonEditText(tcDocument* pDoc)
{
    if (HasActiveUsers(pDoc))
        return L"This served document was opened without logging on, so it can be read here but not edited: what "
               L"you type is not taken. To edit it, open it again and log on as one of its users.";
    return L"Editing a document served by another program needs users: this one has none, so it can be read here "
           L"but not edited, and what you type is not taken. In the serving program, add users with " +
           tMenuItemPath("MENU_DATABASE", "MENU_DATABASE_USERMANAGEMENT") +
           L", then open the document here again and log on as one of them.";
}
