// The scripts that events and node values run. The model declares what it
// calls; the scripting layer fills it in when the library starts.
#pragma once

class tcEvent;
class wxString;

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
};
void tSetScriptRunner(const tsScriptRunner& runner);
const tsScriptRunner& tGetScriptRunner();
