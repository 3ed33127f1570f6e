// The scripts that the layers below scripting run: event handlers and node
// values (model), Lua filters and the tilde expansion (filters), style
// modifiers (export). They declare here what they call; the scripting layer
// fills it in when the library starts.
#pragma once

#include <mutex>
#include <string>

class tcDocument;
class tcEvent;
class wxString;

// The one lock of the Lua state, recursive so that Lua calling back into code
// that runs Lua again does not block itself. Every call into the state takes
// it, on any thread; where the preview lock is needed too, that one first.
// Callers below scripting hold it around the current objects they set.
std::recursive_mutex& tLuaMutex();
using tcLuaLock = std::lock_guard<std::recursive_mutex>;

// Status of a document script that was not allowed to run.
constexpr int SCRIPT_NOT_TRUSTED = -2;

struct tsScriptRunner
{
    // Runs one handler script's top level, then its EventHandler with
    // (event, context, p1, p2). Missing: the handler does nothing.
    void (*pfnRunEventHandler)(tcEvent* pEvent, void* pContext, const wxString& sScript, void* p1, void* p2) =
        nullptr;
    // Runs a script's top level and puts its first result as text into
    // sResult (the compiler's message when it does not compile); 0 on
    // success. Missing: -1 and an empty result.
    int (*pfnRunTopLevel)(const wxString& sScript, wxString& sResult) = nullptr;
    // The script gate: whether the document's code of that kind may run now.
    // Missing: nothing of a document's runs.
    bool (*pfnIsDocumentScriptTrusted)(tcDocument* pDoc, const std::wstring& sKind,
                                       const std::wstring& sScript) = nullptr;
    // Runs a document script confined and only when trusted, then the named
    // function with numArgs pairs of type name and value; 0 on success,
    // SCRIPT_NOT_TRUSTED when the gate refused it. Missing: not run.
    int (*pfnRunDocumentScript)(tcDocument* pDoc, const wchar_t* sKind, const wxString& sScript,
                                wxString& sResult, const char* sFunctionName, int numArgs, ...) = nullptr;
    // Runs a script file's top level, then the named function, whose result
    // goes into sResult; 0 on success. Missing: not run.
    int (*pfnRunScriptFile)(const wxString& sPath, wxString& sResult, const char* sFunctionName, int numArgs,
                            ...) = nullptr;
    // Compiles a script once and answers the compiled chunk's key; empty
    // when it does not compile. Missing: nothing compiles.
    std::string (*pfnPrecompile)(const std::wstring& sScript) = nullptr;
    // Runs a style modifier's text as document code of that kind, with the
    // scripting API's classes known to it; 0 on success. Missing: not run.
    int (*pfnRunStyleModifier)(tcDocument* pDoc, const wchar_t* sKind, const wxString& sScript) = nullptr;
};
void tSetScriptRunner(const tsScriptRunner& runner);
const tsScriptRunner& tGetScriptRunner();
