// The node bindings of the scripting API on the shared 100,000-entry
// termbase: a Lua loop over a section reading three attributes of each entry
// in the display form, against the same model calls made from C++ in the
// same run; and the re-parse of an unchanged node with 2,000 children
// (which keeps every child), against writing those children as XML.
#include "lua/vkLuaAPI.h"
#include "lua/vkLuaOwnership.h"
#include "model/vkDocument.h"
#include "model/vkTextNode.h"
#include "scripting/vkLua.h"
#include "scripting/vkLuaBinding.h"
#include "vkBenchLua.h"
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include <string>

using qbench::Out;

namespace
{
void tSetGlobal(lua_State* L, const char* sName, void* p, const char* sType)
{
    tLuaPushUserType(L, p, sType);
    lua_setglobal(L, sName);
}

void tDisplayRow(lua_State* L, tcDocument& doc, int nRuns)
{
    tcNode* pSection = doc.GetDictionary()->GetChild(0);
    tcElement* pEntry = doc.GetDTD()->GetElementByID(qbench::ID_ENTRY);
    tcAttribute* a1 = pEntry->FindAttributeByID(1);
    tcAttribute* a2 = pEntry->FindAttributeByID(3);
    tcAttribute* a3 = pEntry->FindAttributeByID(6);
    tSetGlobal(L, "section", pSection, "tcNode");
    tSetGlobal(L, "a1", a1, "tcAttribute");
    tSetGlobal(L, "a2", a2, "tcAttribute");
    tSetGlobal(L, "a3", a3, "tcAttribute");
    const int nEntries = static_cast<int>(pSection->GetNumChildren());
    size_t uSink = 0;
    const double dNative = qbench::tBestMs(3, [&] {
        for (int i = 0; i < nEntries; ++i)
        {
            tcNode* e = pSection->GetChild(i);
            uSink += e->GetAttributeDisplayAsString(a1, L"").size();
            uSink += e->GetAttributeDisplayAsString(a2, L"").size();
            uSink += e->GetAttributeDisplayAsString(a3, L"").size();
        }
    });
    const double dLua = qbench::tRunChunkMs(L, "local s, n = section, section:GetNumChildren() local x for i = 0, n - 1 do "
                                  "local e = s:GetChild(i) x = e:GetAttributeDisplayAsString(a1) "
                                  "x = e:GetAttributeDisplayAsString(a2) x = e:GetAttributeDisplayAsString(a3) end",
                               nRuns);
    Out("display strings of 3 attributes x %d entries from Lua: %.1f ms (target < 500 ms), the same calls from C++ "
        "%.1f ms: ratio %.2f (target <= 4): %s%s\n",
        nEntries, dLua, dNative, dLua / dNative, qbench::Verdict(dLua < 500 && dLua / dNative <= 4), uSink ? "" : " ");
    // The floor: the same number of binding calls that do next to nothing
    // (a node ID), and the stored texts without the display form's copy.
    const double dFloor = qbench::tRunChunkMs(L, "local s, n = section, section:GetNumChildren() local x for i = 0, n - 1 do "
                                    "local e = s:GetChild(i) x = e:GetID() x = e:GetID() x = e:GetID() end");
    const double dStored = qbench::tRunChunkMs(L, "local s, n = section, section:GetNumChildren() local x for i = 0, n - 1 do "
                                     "local e = s:GetChild(i) x = e:GetAttributeS(a1) x = e:GetAttributeI(a2) "
                                     "x = e:GetAttributeI(a3) end");
    Out("  floor: the loop with 3 GetID calls per entry %.1f ms; floor + C++ work %.1f ms: ratio %.2f; stored "
        "forms (GetAttributeS, GetAttributeI x 2) %.1f ms\n",
        dFloor, dFloor + dNative, (dFloor + dNative) / dNative, dStored);
}

void tParseRow(lua_State* L, tcDocument& doc)
{
    tcNode* pNode = doc.AllocateElementByID(qbench::ID_SENSE, true, false);
    for (int i = 0; i < 2000; ++i)
    {
        tcNode* pNote = doc.AllocateElementByID(qbench::ID_NOTE, true, false);
        const std::wstring s = L"note " + std::to_wstring(i) + L" & more";
        pNote->AddChildLast(new tcText(s.c_str(), static_cast<unsigned>(s.size())));
        pNode->AddChildLast(pNote);
    }
    doc.GetDictionary()->GetChild(0)->GetChild(0)->AddChildLast(pNode);
    tSetGlobal(L, "node", pNode, "tcNode");
    tSetGlobal(L, "doc", &doc, "tcDocument");
    tcNode* pFirst = pNode->GetChild(0);
    const double dGenerate = qbench::tRunChunkMs(L, "xml = node:GenerateXMLChildren()", 5);
    const double dParse = qbench::tRunChunkMs(L, "node:ParseXML(xml, doc)", 5);
    const bool bKept = pNode->GetChild(0) == pFirst && pNode->GetNumChildren() == 2000;
    Out("ParseXML of an unchanged node with 2000 children: %.1f ms (target < 100 ms; children kept: %s): %s, "
        "GenerateXMLChildren of it %.1f ms: ratio %.2f\n",
        dParse, bKept ? "yes" : "NO", qbench::Verdict(dParse < 100 && bKept), dGenerate, dParse / dGenerate);

}
}

// With --profile the Lua loop runs many times, for a profiler's sake.
int main(int argc, char** argv)
{
    const bool bProfile = argc > 1 && std::string(argv[1]) == "--profile";
    lua_State* L = qbench::tBenchLuaState();
    if (!L)
        return 1;
    tcLuaLock lock(tLuaMutex());
    tcDocument doc;
    const auto t0 = std::chrono::steady_clock::now();
    qbench::BuildTermbase(doc);
    Out("termbase of 100000 entries built in %.0f ms\n", qbench::tMs(t0));
    tDisplayRow(L, doc, bProfile ? 60 : 3);
    tParseRow(L, doc);
    lua_pushnil(L);
    lua_setglobal(L, "xml");
    return 0;
}
