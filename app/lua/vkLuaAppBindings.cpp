/*
 * Turns the arguments of script calls into what the program's own functions take, and answers many
 * calls that cannot go through with null, false, empty bytes or no action. The wrappers keep no
 * state of their own, except for the current document: its assignment and its conversion share
 * three file-level variables. Calls that show or log text, fetch an address or raise a signal have
 * a step before the effect, which is a length cut, a scheme test or a debugger test.
 */
#include "lua/vkLuaAppBindings.h"
#include "services/vkServiceHooks.h"

#include "lua/vkLuaTextHelpers.h"

#include "corpus/Corpus.h"
#include "foundation/vkLog.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkNode.h"
#include "services/vkEntryHelpers.h"
#include "options/vkFieldLists.h"
#include "services/vkModifyGate.h"
#include "services/vkDefaultDTDs.h"
#include "services/vkHTTPAccess.h"
#include "services/vkHelpTopics.h"
#include "services/vkLoadGuards.h"
#include "services/vkMenuItems.h"
#include "services/vkMessageBox.h"
#include "preview/vkHTMLPopup.h"
#include "scripting/vkLuaConfined.h"

#include <wx/bitmap.h>
#include <wx/menu.h>

#include <csignal>
#include <fstream>

namespace luaapp
{
namespace
{
// What a script assigned, and the context's document at that moment.
tcDocument* g_pAssignedDoc = nullptr;
// Compared with the context's document on reading. The assignment holds while the two are equal,
// so the program can change documents without having to tell this file.
tcDocument* g_pContextDocAtAssign = nullptr;
// Kept apart from the pointer because null can be assigned too: it then reads back as null instead
// of giving way to the context's document.
bool g_bDocAssigned = false;

// An absent or empty pattern is no pattern.
const wchar_t* OrNull(const wchar_t* s) { return s && *s ? s : nullptr; }

bool IsHTTPURL(const std::wstring& sURL)
{
    std::wstring sLower;
    for (size_t i = 0; i < sURL.size() && i < 8; ++i)
        sLower += static_cast<wchar_t>(towlower(sURL[i]));
    return sLower.rfind(L"http://", 0) == 0 || sLower.rfind(L"https://", 0) == 0;
}
}

tcLuaDocPointer g_pDoc;

// Decided at each read. With document A current and B assigned, reads give B; once the context
// moves to C, the next read gives C and ends the assignment.
tcLuaDocPointer::operator tcDocument*() const
{
    tcDocument* pContext = tApp()->GetCurrentDoc();
    if (g_bDocAssigned && pContext == g_pContextDocAtAssign)
        return g_pAssignedDoc;
    // Without this, B would come back as soon as A is current again. The operator can be const
    // because the state lies outside the object.
    g_bDocAssigned = false;
    return pContext;
}

// Only the pointer is kept: no ownership is taken, and the program's own current document stays as
// it is.
tcLuaDocPointer& tcLuaDocPointer::operator=(tcDocument* pDoc)
{
    g_pAssignedDoc = pDoc;
    g_pContextDocAtAssign = tApp()->GetCurrentDoc();
    g_bDocAssigned = true;
    return *this;
}

void tLuaCreateDefaultDTDwqDatabase(tcDocument* pDoc)
{
    if (pDoc)
        tCreateDefaultDTDwqDatabase(pDoc);
}

tcAttribute* tLuaAddAttribute(tcDocument* pDoc, tcElement* pElement, const wchar_t* sName, int nType,
                              int nDefaultType, const wchar_t* sDefault)
{
    if (!pDoc || !pElement)
        return nullptr;
    return tAddAttribute(pDoc, pElement, sName, nType, nDefaultType, sDefault);
}

// Without a node the answer is false and status keeps the value the caller gave it, as the right
// side is not evaluated.
bool tLuaRequestModify(tcNode* pNode, teChangedStatus& status, bool bAuto, wxWindow* pParent)
{
    return pNode && tRequestModify(pNode, &status, bAuto, pParent);
}

bool tLuaRequestModify(tcNode* pNode, bool bAuto, wxWindow* pParent)
{
    return pNode && tRequestModify(pNode, bAuto, pParent);
}

bool tLuaDoCommand(const wchar_t* sCommand) { return tDoCommand(sCommand ? sCommand : L""); }

// Only the document, node and element are required here; the attribute and the targets are passed
// on as given, null included. An absent separator text becomes an empty one, while an absent or
// empty skip pattern becomes null.
bool tLuaSplitField(tcDocument* pDoc, tcNode* pNode, tcElement* pElement, tcAttribute* pAttribute,
                    const wchar_t* sSeparators, const wchar_t* sSkip, tcElement* pTarget, tcAttribute* pTargetAttr,
                    bool bKeepBrackets, bool bKeepQuotes, bool bInside)
{
    if (!pDoc || !pNode || !pElement)
        return false;
    return tSplitField(pDoc, pNode, pElement, pAttribute, sSeparators ? sSeparators : L"", OrNull(sSkip), pTarget,
                       pTargetAttr, bKeepBrackets, bKeepQuotes, bInside);
}

bool tLuaSplitField(tcDocument* pDoc, tcNode* pNode, tcElement* pElement, std::vector<tcAttribute*> aAttributes,
                    const wchar_t* sSeparators, const wchar_t* sSkip, tcElement* pTarget, tcAttribute* pTargetAttr,
                    bool bKeepBrackets, bool bKeepQuotes, bool bInside)
{
    if (!pDoc || !pNode || !pElement)
        return false;
    return tSplitField(pDoc, pNode, pElement, aAttributes, sSeparators ? sSeparators : L"", OrNull(sSkip), pTarget,
                       pTargetAttr, bKeepBrackets, bKeepQuotes, bInside);
}

// The shortest form supplies empty icon names and false for the check argument, which the longer
// forms take from the script.
void tLuaAppendMenuItem(wxMenu* pMenu, int nID, wxString& sLabel, wxString& sHelp)
{
    if (pMenu)
        AppendMenuItem(pMenu, nID, sLabel, sHelp, wxString(), false, wxString());
}

void tLuaAppendMenuItem(wxMenu* pMenu, int nID, wxString& sLabel, wxString& sHelp, const wchar_t* sIcon, bool bCheck)
{
    if (pMenu)
        AppendMenuItem(pMenu, nID, sLabel, sHelp, wxString(sIcon ? sIcon : L""), bCheck, wxString());
}

void tLuaAppendMenuItem(wxMenu* pMenu, int nID, wxString& sLabel, wxString& sHelp, const wchar_t* sIcon, bool bCheck,
                        const wchar_t* sIcon2)
{
    if (pMenu)
        AppendMenuItem(pMenu, nID, sLabel, sHelp, wxString(sIcon ? sIcon : L""), bCheck,
                       wxString(sIcon2 ? sIcon2 : L""));
}

void tLuaAppendMenuItem(wxMenu* pMenu, int nID, wxString& sLabel, const wxBitmap& bitmap)
{
    if (pMenu)
        AppendMenuItem(pMenu, nID, sLabel, bitmap);
}

void tLuaAppendCheckItem(wxMenu* pMenu, int nID, wxString& sLabel, wxString& sHelp)
{
    if (pMenu)
        AppendCheckItem(pMenu, nID, sLabel, sHelp, wxString(), wxString());
}

void tLuaAppendCheckItem(wxMenu* pMenu, int nID, wxString& sLabel, wxString& sHelp, const wchar_t* sIcon)
{
    if (pMenu)
        AppendCheckItem(pMenu, nID, sLabel, sHelp, wxString(sIcon ? sIcon : L""), wxString());
}

void tLuaAppendCheckItem(wxMenu* pMenu, int nID, wxString& sLabel, wxString& sHelp, const wchar_t* sIcon,
                         const wchar_t* sIcon2)
{
    if (pMenu)
        AppendCheckItem(pMenu, nID, sLabel, sHelp, wxString(sIcon ? sIcon : L""), wxString(sIcon2 ? sIcon2 : L""));
}

void tLuaHTMLPopup(wxWindow* pWindow, const wchar_t* sTitle, const wchar_t* sHTML, int x, int y, int nWidth,
                   int nHeight)
{
    const wxString sTitleCopy(sTitle ? sTitle : L"");
    const wxString sHTMLCopy(sHTML ? sHTML : L"");
    tHTMLPopup(pWindow, sTitleCopy, sHTMLCopy, x, y, nWidth, nHeight);
}

void tLuaMessageBox(const wchar_t* sText, const wchar_t* sTitle, int nStyle, wxWindow* pParent)
{
    // A document script that greets the user must not run out of time
    // while the user reads.
    const tcLuaRunClockPause pause;
    // A box would freeze on a text as long as a script may make.
    const std::wstring sShown = tLuaCutText(sText ? sText : L"");
    const std::wstring sCaption = tLuaCutText(sTitle ? sTitle : L"");
    // An absent and an empty title both arrive as null. The two local strings outlive the call, so
    // the pointers stay valid while the box is open.
    tMessageBox(sShown.c_str(), sCaption.empty() ? nullptr : sCaption.c_str(), nStyle, pParent);
}

void tLuaLogLine(const wchar_t* sText) { tLuaLog(tLuaCutText(sText ? sText : L"")); }

// Linux names the process tracing this one in the TracerPid line, with 0 for none. Any tracer
// counts, a system-call tracer included. If the file cannot be opened, the first getline fails and
// the answer is false.
bool tLuaDebuggerAttached()
{
    std::ifstream in("/proc/self/status");
    std::string sLine;
    // The label is 10 characters long, so parsing starts behind its colon and strtol skips the
    // white space: a value of 4321 gives true, 0 gives false.
    while (std::getline(in, sLine))
        if (sLine.rfind("TracerPid:", 0) == 0)
            return std::strtol(sLine.c_str() + 10, nullptr, 10) != 0;
    return false;
}

// The text goes to tLuaBreakpoint with or without a debugger. The tracer is looked up on each
// call, so one attached while the program runs is noticed.
void tLuaBreakpointChecked(const wchar_t* sText)
{
    tLuaBreakpoint(std::wstring(sText ? sText : L""));
    // Without a debugger SIGTRAP would end the program.
    if (tLuaDebuggerAttached())
        std::raise(SIGTRAP);
    else
        vkLog(L"LuaBreakpoint: no debugger attached, going on");
}

void tLuaCURLDone()
{
    // The global clean-up is not thread-safe; the program releases HTTP
    // access itself at shut-down.
    vkLog(L"tCURLDone: HTTP access stays prepared for the program");
}

// A refusal gives the script empty bytes and a log line, not a Lua error, and leaves pHeaders
// untouched.
tcLuaBytes tLuaGetURL(std::wstring& sURL, std::vector<std::string>* pHeaders, int nTimeout)
{
    if (!IsHTTPURL(sURL))
    {
        vkLog(L"tGetURL: refused, only http and https addresses are fetched");
        return tcLuaBytes(std::string());
    }
    return tcLuaBytes(tGetURL(sURL, pHeaders, nTimeout));
}

// The overloads differ in how many trailing texts they pass, so those a script omits are left to
// AddText itself instead of being filled in here.
CText* tLuaCorpus_AddText(CCorpus* self, std::wstring& sPath, std::wstring& sMIME, std::wstring& sPassword, bool b,
                          std::wstring& s5, std::wstring& sEncoding)
{
    return self->AddText(sPath, sMIME, sPassword, b, s5, sEncoding);
}

CText* tLuaCorpus_AddText(CCorpus* self, std::wstring& sPath, std::wstring& sMIME, std::wstring& sPassword, bool b,
                          std::wstring& s5, std::wstring& sEncoding, std::wstring& s7)
{
    return self->AddText(sPath, sMIME, sPassword, b, s5, sEncoding, s7);
}

CText* tLuaCorpus_AddText(CCorpus* self, std::wstring& sPath, std::wstring& sMIME, std::wstring& sPassword, bool b,
                          std::wstring& s5, std::wstring& sEncoding, std::wstring& s7, std::wstring& s8)
{
    return self->AddText(sPath, sMIME, sPassword, b, s5, sEncoding, s7, s8);
}

CText* tLuaCorpus_AddText(CCorpus* self, std::wstring& sPath, std::wstring& sMIME, std::wstring& sPassword, bool b,
                          std::wstring& s5, std::wstring& sEncoding, std::wstring& s7, std::wstring& s8,
                          std::wstring& s9)
{
    return self->AddText(sPath, sMIME, sPassword, b, s5, sEncoding, s7, s8, s9);
}

// With three texts, index 2 is removed, while 3 and -1 do nothing.
void tLuaCorpus_RemoveTextByIndex(CCorpus* self, int nIndex)
{
    if (nIndex >= 0 && static_cast<unsigned>(nIndex) < self->GetNumTexts())
        self->RemoveTextByIndex(nIndex);
}

// ContainsText is asked first, so a text the corpus does not hold is ignored.
void tLuaCorpus_RemoveTextByText(CCorpus* self, CText* pText)
{
    if (pText && self->ContainsText(pText))
        self->RemoveTextByText(pText);
}

unsigned int tLuaCorpus_GetNumTexts(const CCorpus* self) { return const_cast<CCorpus*>(self)->GetNumTexts(); }

// The index is unsigned, so the upper bound is the only test needed; in an empty corpus every
// index gives null.
CText* tLuaCorpus_GetText(const CCorpus* self, unsigned int uIndex)
{
    CCorpus* pCorpus = const_cast<CCorpus*>(self);
    return uIndex < pCorpus->GetNumTexts() ? pCorpus->GetText(uIndex) : nullptr;
}

CText* tLuaCorpus_GetTextByTextHandle(const CCorpus* self, const tTEXT_HANDLE& handle)
{
    return const_cast<CCorpus*>(self)->GetTextByTextHandle(handle);
}

// The stress tests are reached through hooks set elsewhere. Where none is set, the script goes on
// after a log line.
void tLuaStressTestsStart()
{
    if (tServiceHooks().StressTests.fStart)
        tServiceHooks().StressTests.fStart();
    else
        vkLog(L"tStressTestsStart: this build has no stress-test system");
}

void tLuaStressTestsStop()
{
    if (tServiceHooks().StressTests.fStop)
        tServiceHooks().StressTests.fStop();
    else
        vkLog(L"tStressTestsStop: this build has no stress-test system");
}

void tLuaStressTestsAddProgrammedAction(unsigned int nAtMs, std::wstring& sAction, std::wstring& sArgument)
{
    const auto& fnAdd = tServiceHooks().StressTests.fAddAction;
    // The hook is tested before it is called. The same error line covers an unset hook and an
    // action the hook turns down.
    if (!fnAdd || !fnAdd(nAtMs, sAction, sArgument))
        vkLogError(L"tStressTests_AddProgrammedAction: unknown action '%s', nothing queued", sAction.c_str());
}
}
