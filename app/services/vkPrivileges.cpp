/*
 * Answers permission questions by passing a user source and a test to one function, Check, which
 * settles the cases where no user needs asking. The entry checks first turn away some document
 * types, so that refusal holds even while user management is off. No answer is kept between calls.
 */
#include "services/vkPrivileges.h"

#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkUser.h"
#include "services/vkEntryHelpers.h"

#include <functional>

namespace
{
// The one rule of every check after the document-type refusal: no document
// refuses; user management off or no active user allows; otherwise the
// user answers (none refuses).
bool Check(tcDocument* pDoc, const std::function<tcUser*(tcDocument*)>& fnUser,
           const std::function<bool(const tcUser&)>& fnTest)
{
    if (!pDoc)
        pDoc = tApp() ? tApp()->GetCurrentDoc() : nullptr;
    if (!pDoc)
        return false;
    tcUserManager* pUsers = pDoc->GetUserManager();
    if (!pUsers || !pUsers->IsEnabled() || pUsers->GetNumActiveUsers() == 0)
        return true;
    // The user is fetched only once management applies, so a null user given to
    // tGivenUserHasPrivilege is still allowed while it is off.
    tcUser* pUser = fnUser(pDoc);
    return pUser ? fnTest(*pUser) : false;
}

tcUser* CheckingUser(tcDocument* pDoc) { return pDoc->GetCurrentUser(); }

bool HasCode(tcDocument* pDoc, int nCode)
{
    return Check(pDoc, CheckingUser, [nCode](const tcUser& u) { return u.HasPrivilege(nCode); });
}
}

bool tUserHasPrivilege(int nPrivilege, tcDocument* pDoc) { return HasCode(pDoc, nPrivilege); }

bool tGivenUserHasPrivilege(tcUser* pUser, int nPrivilege, tcDocument* pDoc)
{
    return Check(pDoc, [pUser](tcDocument*) { return pUser; },
                 [nPrivilege](const tcUser& u) { return u.HasPrivilege(nPrivilege); });
}

bool tMayEditElement(unsigned nElementID, unsigned nKind)
{
    // The null document makes Check use the current one, so element rights cannot be asked of
    // another document here.
    return Check(nullptr, CheckingUser,
                 [=](const tcUser& u) { return u.HasElemPrivileges(nElementID, nKind); });
}

bool tMayEditAttribute(unsigned nElementID, unsigned nAttributeID, unsigned nKind)
{
    return Check(nullptr, CheckingUser,
                 [=](const tcUser& u) { return u.HasAttrPrivileges(nElementID, nAttributeID, nKind); });
}

bool tMayEditEntries(tcDocument* pDoc)
{
    // The type refusal looks only at a document passed in.
    if (tIsXMLTypeDocument(pDoc))
        return false;
    return HasCode(pDoc, PRIVILEGE_EDIT_ENTRIES);
}

bool tMayCreateEntries(tcDocument* pDoc)
{
    if (tIsXMLTypeDocument(pDoc))
        return false;
    return HasCode(pDoc, PRIVILEGE_CREATE_ENTRIES);
}

bool tMayDeleteEntries(tcDocument* pDoc)
{
    if (tIsXMLTypeDocument(pDoc))
        return false;
    return HasCode(pDoc, PRIVILEGE_DELETE_ENTRIES);
}

// No document type is refused here, unlike in the entry checks; the outcome rests on Check alone.
bool tMayEditDTD(tcDocument* pDoc) { return HasCode(pDoc, PRIVILEGE_EDIT_DTD); }

bool tMayExport(tcDocument* pDoc) { return HasCode(pDoc, PRIVILEGE_EXPORT); }
