#include "scripting/vkScriptTrust.h"

#include "foundation/vkLinkToken.h"
#include "foundation/vkLog.h"
#include "foundation/vkUtils.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "scripting/vkLua.h"
#include "scripting/vkLuaExecute.h"

extern "C" {
#include <lua.h>
}

#include <wx/thread.h>

#include <atomic>
#include <cstdarg>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace
{
const int g_nDefaultInstructionLimit = 10000000;

// Request threads render documents beside the main thread, so every part is
// read and changed under the mutex or atomically.
struct tsTrustState
{
    std::mutex mutex;
    tfScriptTrustAnswerer fAnswerer;
    std::atomic<bool> bAllowWithoutUser{false};
    std::atomic<int> nInstructionLimit{g_nDefaultInstructionLimit};
    // Answers by document handle, kind and script text.
    std::map<std::tuple<unsigned long long, std::wstring, std::wstring>, bool> mapAnswers;
    // Refusals already logged, so that a hook run per value logs once.
    std::set<std::pair<unsigned long long, std::wstring>> setLogged;
    std::atomic<unsigned> nGeneration{1};
};

tsTrustState& tState()
{
    static tsTrustState s_state;
    return s_state;
}
}

void tScriptTrustSetAnswerer(tfScriptTrustAnswerer fAnswerer)
{
    tsTrustState& s = tState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.fAnswerer = std::move(fAnswerer);
    s.mapAnswers.clear();
    ++s.nGeneration;
}

void tScriptTrustSetAllowWithoutUser(bool bAllow)
{
    tState().bAllowWithoutUser = bAllow;
    ++tState().nGeneration;
}
unsigned tScriptTrustGeneration() { return tState().nGeneration; }
bool tScriptTrustAllowWithoutUser() { return tState().bAllowWithoutUser; }
void tScriptTrustSetInstructionLimit(int nLimit) { tState().nInstructionLimit = nLimit > 0 ? nLimit : 0; }
int tScriptTrustGetInstructionLimit() { return tState().nInstructionLimit; }

void tScriptTrustReset()
{
    tsTrustState& s = tState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.fAnswerer = nullptr;
    s.bAllowWithoutUser = false;
    s.nInstructionLimit = g_nDefaultInstructionLimit;
    s.mapAnswers.clear();
    s.setLogged.clear();
    ++s.nGeneration;
}

bool tIsDocumentScriptTrusted(tcDocument* pDoc, const std::wstring& sKind, const std::wstring& sScript)
{
    tsTrustState& s = tState();
    const bool bNoUser = tApp() && tApp()->GetNoUserInteraction();
    auto key = std::make_tuple(pDoc ? pDoc->GetHandle() : 0ull, sKind, sScript);
    tfScriptTrustAnswerer fAnswerer;
    unsigned nGeneration = 0;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.fAnswerer || bNoUser)
            return s.bAllowWithoutUser;
        auto it = s.mapAnswers.find(key);
        if (it != s.mapAnswers.end())
            return it->second;
        fAnswerer = s.fAnswerer;
        nGeneration = s.nGeneration;
    }
    // Only the main thread can ask the user. Elsewhere (a request thread's
    // rendering) the script does not run this time, and nothing is
    // remembered: a "no" kept from here would keep the question from ever
    // being asked.
    if (!wxIsMainThread())
        return false;
    // Asked without the lock: the question runs an event loop, in which
    // renderings may ask again.
    const bool bTrusted = fAnswerer(pDoc, sKind, sScript);
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.nGeneration == nGeneration)
        s.mapAnswers.emplace(std::move(key), bTrusted);
    return bTrusted;
}

int tRunDocumentScript(tcDocument* pDoc, const wchar_t* sKind, const wxString& sScript, wxString& sResult,
                       const char* sFunctionName, int numArgs, ...)
{
    const std::wstring sKindText = sKind ? sKind : L"";
    if (!tIsDocumentScriptTrusted(pDoc, sKindText, sScript.ToStdWstring()))
    {
        sResult = L"The document's script " + sKindText + L" is not trusted and did not run";
        bool bFirst = false;
        {
            std::lock_guard<std::mutex> lock(tState().mutex);
            bFirst = tState().setLogged.insert(std::make_pair(pDoc ? pDoc->GetHandle() : 0ull, sKindText)).second;
        }
        if (bFirst)
            vkLog(L"%s", sResult.wc_str());
        return SCRIPT_NOT_TRUSTED;
    }
    tsLuaRestriction restriction;
    restriction.nInstructionLimit = tState().nInstructionLimit;
    va_list args;
    va_start(args, numArgs);
    const int nStatus = tLuaExecuteScriptRestrictedV(restriction, sScript, sResult, sFunctionName, numArgs, args);
    va_end(args);
    return nStatus;
}

std::wstring tScriptLinkTokenSuffix()
{
    tcLuaLock lock(tLuaMutex());
    return tLuaRunningCodeIsTrusted() ? tLinkTokenSuffix() : std::wstring();
}

namespace
{
int tLuaGetLinkTokenSuffix(lua_State* L)
{
    const std::string s = tToUTF8(tScriptLinkTokenSuffix());
    lua_pushlstring(L, s.data(), s.size());
    return 1;
}
}

void tLuaRegisterLinkTokenFunction(lua_State* L)
{
    if (L)
        lua_register(L, "tGetLinkTokenSuffix", &tLuaGetLinkTokenSuffix);
}
