// The library half of the gate for code that comes with a document (its Lua
// hooks, sorts, filters, modifiers and scripts): it decides whether such
// code may run and runs it confined. The program registers the answerer that
// asks the user once per document and remembers the answer.
#pragma once

#include "model/vkScriptRunner.h"

#include <wx/string.h>

#include <functional>
#include <string>

class tcDocument;
struct lua_State;

// Asked whether the document's script of that kind (for example
// "Lua/ExpandTilde") may run; true trusts it. Called on the main thread, at
// most once per document and script text while the process runs.
using tfScriptTrustAnswerer =
    std::function<bool(tcDocument* pDoc, const std::wstring& sKind, const std::wstring& sScript)>;

// Installs the answerer; an empty one removes it.
void tScriptTrustSetAnswerer(tfScriptTrustAnswerer fAnswerer);
// Whether document code may run without an answerer or without a user
// (batch runs). Off by default; the program sets it from its settings.
void tScriptTrustSetAllowWithoutUser(bool bAllow);
bool tScriptTrustAllowWithoutUser();
// Most Lua instructions a document script may execute per call; 0 means
// no limit. 10,000,000 by default.
void tScriptTrustSetInstructionLimit(int nLimit);
int tScriptTrustGetInstructionLimit();
// Forgets the answerer, the remembered answers and the settings.
void tScriptTrustReset();
// Changes whenever an answer given earlier may no longer hold (a new
// answerer, a changed switch, a reset), so that callers that ask very often
// may keep an answer until then.
unsigned tScriptTrustGeneration();

// Whether the document's script may run now: the remembered answer, else the
// answerer when there is one and a user, else the switch.
bool tIsDocumentScriptTrusted(tcDocument* pDoc, const std::wstring& sKind, const std::wstring& sScript);

// The link-token suffix ("?wqt=" and the token) for the link commands of
// pages that the Lua code running now writes: given to code run unconfined
// (the user's own scripts), empty for confined code, which document code
// always is. Lua calls it as tGetLinkTokenSuffix().
std::wstring tScriptLinkTokenSuffix();
// Registers tGetLinkTokenSuffix in the state's globals.
void tLuaRegisterLinkTokenFunction(lua_State* L);

// SCRIPT_NOT_TRUSTED, the status of a document script that was not allowed
// to run, is declared with the script runner (model/vkScriptRunner.h).

// Runs a document script like tLuaExecuteScriptFromString, confined (no io,
// os, package, dofile, require; the instruction limit) and only when
// trusted; otherwise SCRIPT_NOT_TRUSTED with a message in sResult.
int tRunDocumentScript(tcDocument* pDoc, const wchar_t* sKind, const wxString& sScript, wxString& sResult,
                       const char* sFunctionName, int numArgs, ...);
