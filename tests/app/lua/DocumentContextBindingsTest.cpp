// The document, application context, sorted-entry, system and IO registry
// bindings of the scripting API: snippets over documents built in memory,
// with the model's state read back from C++.

#include "lua/vkLuaAPI.h"
#include "lua/vkLuaIORegistry.h"
#include "vkLuaRun.h"

#include "export/vkSortedEntry.h"
#include "foundation/vkGUID.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "io/vkExportOptions.h"
#include "model/vkDictionary.h"
#include "model/vkLanguage.h"

#include <tolua++.h>
#include "foundation/vkAppContext.h"
#include "model/vkStyle.h"
#include "model/vkFilter.h"
#include "languages/vkSort.h"
#include "model/vkSortMethod.h"

#include <set>

#include "../../support/DocTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace qdocctx
{
using qtest::ExpectLuaCases;
using qtest::RunLua;

// Stores a raw pointer as a Lua global under the tolua type name sType. Because p arrives as
// void*, nothing here checks that the name fits the object, so a wrong name would make the
// bindings treat the memory as another type. The caller keeps ownership, and the object has to
// outlive every script that reads the global.
void tPubCtx(lua_State* L, const char* sName, void* p, const char* sType)
{
    tLuaPushUserType(L, p, sType);
    lua_setglobal(L, sName);
}

// A temporary folder, removed at the end.
struct tcTempDir
{
    std::filesystem::path path;
    tcTempDir()
    {
        // mkdtemp overwrites the six X characters in place, so the template must be a writable
        // array and not a pointer to a literal.
        char s[] = "/tmp/qdocctxXXXXXX";
        path = mkdtemp(s);
    }
    ~tcTempDir() { std::filesystem::remove_all(path); }
    void Write(const std::string& sRel)
    {
        // An output stream does not create folders, so the parents come first: "sub/deep/.d.txt"
        // needs both sub and sub/deep.
        std::filesystem::create_directories((path / sRel).parent_path());
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement and can be searched at once.
        std::ofstream(path / sRel) << "x";
    }
};
}
using qdocctx::tPubCtx;
using qdocctx::tcTempDir;

// The cases share one Lua state and one document, so their order matters: each starts from the
// lists, the current index and the flags that the earlier ones left behind.
TEST(LuaDocumentBindings, ListsClipboardAndDefaultsBehaveAtTheirLimits)
{
    qtest::tcApiState state;
    qdoc::tcTestDoc t;
    tPubCtx(state.L, "doc", &t.doc, "tcDocument");
    tPubCtx(state.L, "entryType", t.doc.GetDTD()->GetElementByID(4), "tcElement");
    tcStyles* pA = new tcStyles(L"s");
    tcStyles* pB = new tcStyles(L"s");
    // Ownership decides whether AddStyleSet takes an object. These two are marked as the script's,
    // so the document may take them over; the unmarked pForeign further down is refused.
    tLuaMarkScriptOwned(pA);
    tLuaMarkScriptOwned(pB);
    tPubCtx(state.L, "sa", pA, "tcStyles");
    tPubCtx(state.L, "sb", pB, "tcStyles");

    // Each pair is a snippet and its results joined by commas, where an empty string shows as
    // nothing and a failure as "error: ...". Trace of the style sets: sa goes to index 0, sb is
    // added at 1, and the swap leaves sb at 0 and sa at 1, which the out-of-range calls must not
    // change. SetCurrentStyleSet(99) keeps the number 99, yet looking up the styles for it gives
    // nil.
    qtest::ExpectLuaCases(state.L, {
        {"return doc:GetCurrentStyleSet(), doc:GetCurrentStyles(), doc:GetCurrentOrder()", "-1,nil,nil"},
        {"doc:AddStyleSet(sa) return doc:GetCurrentStyleSet(), doc:GetNumStyleSets(), doc:GetStyleSetIndex(sa)",
         "0,1,0"},
        {"return doc:GetStyleSetIndex(sb), doc:GetStyleSet(-1), doc:GetOrderByIndex(-1), doc:GetStyleSet(1)",
         "-1,nil,nil,nil"},
        {"doc:AddStyleSet(sb) doc:SwopStyleSets(0, 1) return doc:GetStyleSetIndex(sb), doc:GetStyleSetIndex(sa)",
         "0,1"},
        // Out of range: no change, never the model's assertion.
        {"doc:SwopStyleSets(0, 5) doc:SwopStyleSets(-1, 0) doc:DeleteStyleSet(7) doc:DeleteStyleSet(-1)"
         " return doc:GetNumStyleSets(), doc:GetStyleSetIndex(sb)",
         "2,0"},
        // A style set the document holds is not taken a second time.
        {"doc:AddStyleSet(sa) return doc:GetNumStyleSets()", "2"},
        {"doc:SetCurrentStyleSet(99) return doc:GetCurrentStyles(), doc:GetCurrentOrder(), doc:GetCurrentStyleSet()",
         "nil,nil,99"},
        {"doc:AddSortMethod(doc:GetSortMethod(0)) return doc:GetNumSortMethods()", "1"},
        {"return doc:GetSortMethod(1), doc:GetSortMethod(-1), doc:GetSortMethodIndex(nil)", "nil,nil,-1"},
        {"doc:DeleteSortMethod(4) doc:DeleteSortMethod(-1) return doc:GetNumSortMethods()", "1"},
        {"return doc:GetBlock(0) == nil, doc:GetBlock(-1), doc:GetNumBlocks()", "true,nil,0"},
        {"local n = doc:AllocateElement(entryType) return n:GetID() ~= 0", "true"},
        {"local n = doc:AllocateElement(entryType, false, true) local id = n:GetID() doc:DeleteTreeFromMem(n)"
         " return id",
         "0"},
        {"return doc:AllocateElementByName(''), doc:AllocateElementByName('NoSuchType')", "nil,nil"},
        {"local n = doc:AllocateTextNode() local ok = n:GetText() == '' doc:DeleteTreeFromMem(n) return ok", "true"},
        {"local n = doc:AllocateElementByID(4) doc:Cut(n) local a = doc:GetClipType() doc:CopyNode(n)"
         " local b, ok = doc:GetClipType(), doc:GetClipboard() == n doc:Cut(nil) doc:DeleteTreeFromMem(n) return a, b, ok",
         "0,1,true"},
        // A fresh document: the old tree goes before the schema it points into.
        {"return doc:CreateDoc('Terminology'), doc:GetDictionary()", "Terminology,nil"},
        {"return doc:GetDocumentType()", "Terminology"},
        {"doc.m_bStylesChanged = true return doc.m_bStylesChanged, doc.m_bDTDChanged", "true,false"},
        {"doc.m_bDTDChanged = 1", "error: invalid type in variable assignment."},
        {"local v = doc.m_apDeleted return v:size()", "0"},
        {"doc.m_apDeleted = nil", "error: invalid type in variable assignment."},
            });

    // A style set or sort method the script does not own stays the script's.
    tcStyles* pForeign = new tcStyles(L"s");
    // This one is deliberately not marked as script-owned, which is the only difference from sa
    // and sb.
    tPubCtx(state.L, "foreign", pForeign, "tcStyles");
    qtest::ExpectLuaCases(state.L, {{"doc:AddStyleSet(foreign)", "error: 'AddStyleSet' refused"}});
    // An index of -1 shows that the refused call left no pointer in the document. That is what
    // allows the delete on the next line without leaving the document a dangling entry.
    EXPECT_EQ(-1, t.doc.GetStyleSetIndex(pForeign));
    delete pForeign;

    qtest::ExpectLuaCases(state.L, {
        {"doc:DeleteDoc() return doc:GetDictionary(), doc:GetDocumentRoot(), doc:GetNumSections(),"
         " doc:GetCurrentStyleSet(), doc:GetSection(0)",
         "nil,nil,0,-1,nil"},
    });
    // The script has just deleted the tree, so the fixture's root pointer no longer refers to a
    // live node and is cleared. CreateDoc then gives the document content again before the fixture
    // is torn down.
    t.pRoot = nullptr;
    t.doc.CreateDoc(L"Vantor");
}

TEST(LuaDocumentBindings, BlocksCopyOnlyFromBlockDataOfTheirSize)
{
    qtest::tcApiState state;
    qdoc::tcTestDoc t;
    tPubCtx(state.L, "doc", &t.doc, "tcDocument");
    const char* sData = "abcd";
    // A block of exactly four bytes gives the script a data source of known size. Copying 4 or 2
    // bytes from it is accepted, while asking for 5 is an error.
    t.doc.SetBlockLoad(qdoc::BlockGuid("0123456789ABCDEF0123456789ABCDEF"), 1, L"src", sData, 4);
    // Cleared after the setup so that the first case can tell the two calls apart: SetBlockLoad
    // leaves the flag false, SetBlock turns it true.
    t.doc.m_bPluginsChanged = false;
    // The count of 3 is the block made above plus versions 2 and 3 under g, so one GUID with two
    // versions makes two blocks. The refused calls (too many bytes, a document in place of data, a
    // nil GUID) must add nothing, which the last case confirms. g is a global on purpose, since
    // later cases use it.
    qtest::ExpectLuaCases(state.L, {
        {"g = tStringToGUID('00000000000000000000000000000001')"
         " local src = doc:GetBlockByID(tStringToGUID('0123456789ABCDEF0123456789ABCDEF'), 1)"
         " doc:SetBlockLoad(g, 2, 'loaded', src:GetData(), 4) local a = doc.m_bPluginsChanged"
         " doc:SetBlock(g, 3, 'set', src:GetData(), 2)"
         " return a, doc.m_bPluginsChanged, doc:GetNumBlocks(), doc:GetBlockByID(g, 3):GetSize()",
         "false,true,3,2"},
        {"return doc:GetBlockByID(g, 9)", "nil"},
        {"doc:SetBlock(g, 4, 'x', doc:GetBlock(0):GetData(), 5)", "error: error in function 'SetBlock'."},
        {"doc:SetBlock(g, 4, 'x', doc, 1)", "error: error in function 'SetBlock'."},
        {"doc:SetBlock(nil, 4, 'x', nil, 0)", "error: error in function 'SetBlock'."},
        {"return doc:GetNumBlocks()", "3"},
    });
}

TEST(LuaAppContextBindings, ProgramContextAliasesCounterAndIsNeverDeleted)
{
    qtest::tcApiState state;
    qdoc::tcTestDoc t;
    tPubCtx(state.L, "doc", &t.doc, "tcDocument");
    // tApp() returns a context shared by the whole process, so the document and the interaction
    // flag are saved here and put back at the end for the tests that follow.
    tcDocument* pOld = tApp()->GetCurrentDoc();
    const bool bOldNoUser = tApp()->GetNoUserInteraction();
    // Starts from no document, so that the first case sees nil from all three getters before
    // AppSetDoc makes them agree on one.
    tApp()->AppSetDoc(nullptr);
    // Each PreventBackgroundProcess is paired with an Allow, or background work would stay blocked
    // in the shared context. The script may delete a context it made with new, but not the
    // program's. In the GetProperty rows the string argument comes back as an extra result: "v,k"
    // is the value followed by the key, and ",never set" is an empty value followed by the key.
    qtest::ExpectLuaCases(state.L, {
        {"local a = tApp() return a:GetCurrentDoc(), a:GetDoc(), a:GetActiveDocument()", "nil,nil,nil"},
        {"tApp():AppSetDoc(doc) local a = tApp()"
         " return a:GetCurrentDoc() == doc, a:GetDoc() == doc, a:GetActiveDocument() == doc",
         "true,true,true"},
        {"local a = tApp() a:PreventBackgroundProcess() local b = a:CanBackgroundProcess()"
         " a:AllowBackgroundProcess() return b, a:CanBackgroundProcess()",
         "false,true"},
        {"local a = tApp() a:SetNoUserInteraction(true) return a:GetNoUserInteraction()", "true"},
        {"tApp():delete()", "error: 'delete' refused"},
        {"return tApp():GetCurrentDoc() == doc", "true"},
        {"local c = tcVantorAppContext:new() c:AppSetDoc(doc) c:SetSelectedSection(2) local n = c.nSelectedSection"
         " c:AppDeleteDoc() local m, d = c.nSelectedSection, c:GetDoc() c:delete() return n, m, d",
         "2,-1,nil"},
        {"local c = tcAppContext() return c:GetCurrentIO(), c:CanBackgroundProcess()", "nil,true"},
        {"gCurrentGroupItemIndex = 'a'", "error: invalid type in variable assignment."},
        {"return tExpandTilde(doc, 'no tilde', nil, false)", "no tilde"},
        {"return tCurrentElement()", "nil"},
        {"return tGetExportInfo():GetProperty('never set')", ",never set"},
        {"local i = tGetExportInfo() i:SetProperty('k', 'v') return i:IsPreviewExport(), i:GetProperty('k')",
         "false,v,k"},
    });
    tApp()->SetNoUserInteraction(bOldNoUser);
    // Restored while t is still alive, so the shared context never keeps a pointer to a destroyed
    // document.
    tApp()->AppSetDoc(pOld);
}

TEST(LuaSortedEntryBindings, ConstructorsOwnTheirTextAndFallBackInOrder)
{
    qtest::tcApiState state;
    qdoc::tcTestDoc t;
    tcEntry* e = t.Entry(L"word");
    tPubCtx(state.L, "e", e, "tcEntry");
    // An entry made by calling the class belongs to the collector, while one made with new has to
    // be deleted by the script. An idValNode of 999 finds no attribute: GetValAttr gives nil, and
    // GetVal gives false with "-" as its text.
    qtest::ExpectLuaCases(state.L, {
        {"local s = tcSortedEntry(e, 'x') return s.szCachedVal, s:GetEntry() == e", "x,true"},
        // The text survives many later conversions, and its object is freed
        // by its own collector.
        {"local s = tcSortedEntry(e, 'kept') for i = 1, 200 do tExpandTilde(nil, 't' .. i, nil, false) end"
         " collectgarbage() return s.szCachedVal",
         "kept"},
        {"local s = tcSortedEntry(e) return s.szCachedVal, s:GetEntry() == e", ",true"},
        {"local s = tcSortedEntry() return s:GetEntry(), s.idValNode", "nil,0"},
        {"local s = tcSortedEntry:new(e, 'y') local v = s.szCachedVal s:delete() return v", "y"},
        {"tcSortedEntry(42)", "error: error in function 'new'."},
        {"local s = tcSortedEntry(e) s.idValNode = 999 return s:GetValAttr(), s:GetVal('')", "nil,false,-"},
        {"local s = tcSortedEntry(e) s.idValNode = 'x'", "error: invalid type in variable assignment."},
    });
    // A full collection runs while e still exists, so collector-owned entries that refer to e are
    // finished before the next line frees it.
    lua_gc(state.L, LUA_GCCOLLECT, 0);
    // The test never inserts e into the document's tree, so it has to free the entry itself.
    t.doc.DeleteTreeFromMem(e);
}

TEST(LuaSystemBindings, GuidsTypeNamesAndTestExports)
{
    qtest::tcApiState state;
    // Called before any case runs, because the table below reads the operating system version and
    // name.
    tDetermineOSVersion();
    qdoc::tcTestDoc t;
    tcTempDir dir;
    tPubCtx(state.L, "doc", &t.doc, "tcDocument");
    lua_pushstring(state.L, (dir.path / "out.xml").c_str());
    lua_setglobal(state.L, "xmlPath");
    const bool bOld = g_bAdminNoUpdateTimestamps;
    // The doubled parentheses around tStringToGUID cut its results to the first, so only the GUID
    // reaches the next call. With a GUID as first argument, the function writes into that object
    // and returns the text instead. The length 38 is 32 hex digits, 4 hyphens and 2 braces. The
    // test exports return 0 on success, -1 without a document and -2 for a path that cannot be
    // written.
    qtest::ExpectLuaCases(state.L, {
        {"return tGUIDToString((tStringToGUID('0123456789ABCDEF0123456789ABCDEF')))",
         "0123456789ABCDEF0123456789ABCDEF"},
        {"return tGUIDToString((tStringToGUID('{01234567-89AB-CDEF-0123-456789ABCDEF}')))",
         "0123456789ABCDEF0123456789ABCDEF"},
        {"local g = tStringToGUID('00000000000000000000000000000000') local t = tStringToGUID(g,"
         " 'FFEEDDCCBBAA99887766554433221100') return t, tGUIDToString(g)",
         "FFEEDDCCBBAA99887766554433221100,FFEEDDCCBBAA99887766554433221100"},
        {"local g = tStringToGUID('00000000000000000000000000000000') return tCreateGUID(g),"
         " tGUIDToString(g) ~= '00000000000000000000000000000000', #tGUIDToString2(g)",
         "true,true,38"},
        {"tGUIDToString(nil)", "error: error in function 'tGUIDToString'."},
        {"return tGetOSVersion(), tGetOSName(0), tGetOSName(21), idNULL, OS_APPLE_MACOSX", "20,Linux,Linux,0,21"},
        {"return tGetTypeName(0), tGetTypeName(3), tGetTypeName(4), tGetTypeName(-1)", "Boolean,Double,?,?"},
        {"return tGetMetatypeName(0), tGetMetatypeName(7), tGetMetatypeName(8)", ",Password,?"},
        {"return tGetDropboxPath()", ""},
        {"return Test_ExportXML(nil, xmlPath)", "-1"},
        {"return Test_ExportXML(doc, xmlPath)", "0"},
        {"return Test_ExportRTF(nil, nil, '/nonexistent/x.rtf')", "-2"},
        {"g_bAdminNoUpdateTimestamps = true return g_bAdminNoUpdateTimestamps", "true"},
        {"g_bAdminNoUpdateTimestamps = 'x'", "error: invalid type in variable assignment."},
    });
    // The flag is a global of the program that a case has set to true, so the old value goes back
    // for later tests.
    g_bAdminNoUpdateTimestamps = bOld;
    // The return value 0 alone does not prove that anything was written, so the exported file must
    // also exist and hold data.
    EXPECT_GT(std::filesystem::file_size(dir.path / "out.xml"), 0u);
}

TEST(LuaSystemBindings, FindAllFilesListsHiddenFilesAndRecursesOnlyWhenAsked)
{
    qtest::tcApiState state;
    tcTempDir dir;
    // The names are chosen so the counts differ by mode: "*.txt" matches two files at the top, one
    // of them hidden, and four when sub and sub/deep are searched too. "*.dat" matches one.
    for (const char* s : {"a.txt", ".hidden.txt", "b.dat", "sub/c.txt", "sub/deep/.d.txt"})
        dir.Write(s);
    lua_pushstring(state.L, dir.path.c_str());
    lua_setglobal(state.L, "root");
    // There are two call forms. Without a vector, the function returns a new one followed by its
    // folder and pattern. With a vector first, matches are appended and existing items stay, so
    // 'kept' remains at 0 and b.dat lands at 1. A folder that does not exist gives an empty list,
    // not an error.
    qtest::ExpectLuaCases(state.L, {
        {"local v, f, s = tFindAllFiles(root, '*.txt', false) return v:size(), f == root, s", "2,true,*.txt"},
        {"local v = tFindAllFiles(root, '*.txt', true) return v:size()", "4"},
        {"local v = vector_wxString_() v:push_back('kept') tFindAllFiles(v, root, '*.dat', true)"
         " return v:size(), v[0], v[1] == root .. '/b.dat'",
         "2,kept,true"},
        {"return tFindAllFiles(root .. '/none', '*', true):size()", "0"},
    });
}

TEST(LuaSystemBindings, ShellExecuteStartsTheOpenCommandWithOneArgument)
{
    qtest::tcApiState state;
    tcTempDir dir;
    const std::filesystem::path record = dir.path / "record";
    {
        std::ofstream f(dir.path / "xdg-open");
        f << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << record.string() << "'\n";
    }
    std::filesystem::permissions(dir.path / "xdg-open", std::filesystem::perms::owner_all);
    // Copied into a string because the pointer from getenv may stop being valid once setenv
    // changes the variable. A PATH that is not set becomes an empty string.
    const std::string sOldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The temporary folder goes first so that its xdg-open is found before an installed one. The
    // old folders stay in the list for whatever else has to be looked up.
    setenv("PATH", (dir.path.string() + ":" + sOldPath).c_str(), 1);
    // A target starting with a dash is turned down. The second target holds a space and a
    // semicolon, which a shell would split into two commands, so it shows whether the text travels
    // as one argument.
    qtest::ExpectLuaCases(state.L, {
        {"return tShellExecute('-x')", "false,-x"},
        {"return tShellExecute('/tmp/some file; rm -rf x', 'ignored')", "true,/tmp/some file; rm -rf x,ignored"},
    });
    // The command runs in its own process, so its output is polled for: at most 100 waits of 20
    // ms, or two seconds, and less when the file appears early.
    for (int i = 0; i < 100 && !std::filesystem::exists(record); ++i)
        usleep(20000);
    // The shell creates the file for the redirection before printf fills it, so existence alone is
    // not enough. This short wait lets the text arrive.
    usleep(50000);
    std::ifstream in(record);
    std::string sGot((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The leading 1 is the argument count. The whole target follows as a single argument, and
    // 'ignored' does not appear.
    EXPECT_EQ("1|/tmp/some file; rm -rf x|", sGot);
    setenv("PATH", sOldPath.c_str(), 1);
}

namespace
{
// Counts over the whole process and is not reset, so another test that runs the selector before
// the check would change the expected number.
int g_nSelectCalls = 0;
bool tSelectLong(std::wstring& s)
{
    ++g_nSelectCalls;
    // Makes the answer far longer than the input, to show that the binding returns the full
    // string. For 'in' the length is 7 + 2 + 70000 = 70009, the number the script case expects.
    s = L"chosen:" + s + std::wstring(70000, L'z');
    return true;
}
// Returns a value that is easy to recognise, so a 7 in the script proves that this procedure was
// reached.
int tExportProc(tcDocument*, const SExportOptions&, void*) { return 7; }
tcIO* tAllocNothing() { return nullptr; }
}

TEST(LuaIORegistryBindings, EntriesAreCheckedAndTheProgramsRegistryIsKept)
{
    qtest::tcApiState state;
    lua_State* L = state.L;
    // The function values outlive every script call of the test.
    IO_ALLOCATER alloc = &tAllocNothing;
    IO_SELECTDATASOURCE sel = &tSelectLong;
    IO_EXPORTPROC exp = &tExportProc;
    // The address of the local variable is published, not the function itself, since a function
    // pointer does not portably convert to void*. The three variables must therefore stay in scope
    // while scripts run.
    tPubCtx(L, "alloc", &alloc, "IO_ALLOCATER");
    tPubCtx(L, "sel", &sel, "IO_SELECTDATASOURCE");
    tPubCtx(L, "exp", &exp, "IO_EXPORTPROC");
    // Kept so that the test can prove the refused assignments changed nothing, and can restore the
    // registry at the end.
    tcIORegistry* pProgram = g_pIORegistry;
    // A second registration of g1 changes nothing: the count stays 1 and the first tag, name and
    // flags remain. Tags are compared with case, so 'tag' fails and leaves the GUID as it was. The
    // limits are checked on both sides: a tag of 63 characters passes and 64 fails, a name of 127
    // passes and 128 fails. A GUID read before Unregister is still readable afterwards, and a
    // second Unregister has no effect.
    qtest::ExpectLuaCases(L, {
        {"r = tcIORegistry() g1 = tStringToGUID('000102030405060708090A0B0C0D0E0F')"
         " g2 = tStringToGUID('F00102030405060708090A0B0C0D0E0F') return r:GetNumIO(), r:GetIOType(0)",
         "0,nil"},
        {"r:RegisterIO(g1, IOFLAG_OPEN, 'Tag', 'Name', alloc, sel) r:RegisterIO(g1, IOFLAG_SAVE, 'T2', 'N2', alloc, sel)"
         " return r:GetNumIO(), tGUIDToString(r:GetIOType(0)), r:GetIOFlags(g1), r:GetIOTag(g1), r:GetIOName(g1)",
         "1,000102030405060708090A0B0C0D0E0F,16,Tag,Name"},
        {"local g = tStringToGUID('00000000000000000000000000000000') return r:GetIOTypeFromTag('tag', g),"
         " tGUIDToString(g), r:GetIOTypeFromTag('Tag', g), tGUIDToString(g)",
         "false,00000000000000000000000000000000,true,000102030405060708090A0B0C0D0E0F"},
        {"return r:GetIOFlags(g2), r:GetIOTag(g2), r:GetIOName(g2), r:IsProcExporter(g2), r:AllocateIO(g2)",
         "0,,,false,nil"},
        {"r:RegisterIO(g2, 0, 'T', 'N', alloc, sel)", "error: 'RegisterIO' refused"},
        {"r:RegisterIO(g2, 1, string.rep('t', 64), 'N', alloc, sel)", "error: error in function 'RegisterIO'."},
        {"r:RegisterExporter(g2, 1, 'T', string.rep('n', 128), exp, sel)",
         "error: error in function 'RegisterExporter'."},
        {"r:RegisterIO(g2, 1, string.rep('t', 63), string.rep('n', 127), nil, sel)",
         "error: error in function 'RegisterIO'."},
        {"r:RegisterExporter(g2, IOFLAG_EXPORT, string.rep('t', 63), string.rep('n', 127), exp, sel)"
         " return r:GetNumIO(), #r:GetIOTag(g2), #r:GetIOName(g2), r:IsProcExporter(g2), r:Export(g2, nil,"
         " SExportOptions(), nil)",
         "2,63,127,true,7"},
        {"local ok, s = r:SelectDatasource(g1, 'in') return ok, #s, s:sub(1, 9)", "true,70009,chosen:in"},
        {"return r:SelectDatasource(tStringToGUID('11111111111111111111111111111111'), 'x')", "false,x"},
        {"local g = r:GetIOType(0) r:Unregister(g1) r:Unregister(g1) return tGUIDToString(g), r:GetNumIO()",
         "000102030405060708090A0B0C0D0E0F,1"},
        {"g_pIORegistry = nil", "error: invalid type in variable assignment."},
        {"g_pIORegistry = r", "error: 'g_pIORegistry' refused"},
        {"g_pIORegistry = tcIORegistry()", "error: 'g_pIORegistry' refused"},
        {"g_pIORegistry = g_pIORegistry g_pIORegistry:delete()", "error: 'delete' refused"},
    });
    EXPECT_EQ(pProgram, g_pIORegistry);
    // Of the two SelectDatasource cases only the one for the registered g1 runs the selector; the
    // unknown type returns false with the input unchanged.
    EXPECT_EQ(1, g_nSelectCalls);

    // A registry the script made with new becomes the program's.
    qtest::ExpectLuaCases(L, {
        {"mine = tcIORegistry:new() g_pIORegistry = mine return g_pIORegistry == mine, g_pIORegistry:GetNumIO()",
         "true,0"},
        {"mine:delete()", "error: 'delete' refused"},
    });
    // The assignment was accepted because the script made the registry with new. From then on the
    // script may not delete it, so that duty falls to the C++ side.
    EXPECT_NE(pProgram, g_pIORegistry);
    // Deleted before the pointer is restored, since g_pIORegistry is the only handle this test has
    // on the script's registry.
    delete g_pIORegistry;
    g_pIORegistry = pProgram;
}

TEST(LuaExportOptionsBindings, DefaultsAndAssignmentsFollowEachMembersKind)
{
    qtest::tcApiState state;
    qdoc::tcTestDoc t;
    tPubCtx(state.L, "attr", t.doc.GetDTD()->GetElementByID(4)->GetAttribute(0), "tcAttribute");
    // Rules by kind: an integer drops its fraction towards zero, so 2.9 gives 2 and -2.9 gives -2,
    // and it rejects nil. A boolean takes nil as false, a string takes nil as empty and the number
    // 12 as "12", and a pointer takes nil but no other type. Lists are copied on assignment, so
    // clearing v afterwards leaves two items in o.apExclude, and assigning a list to itself keeps
    // its item.
    qtest::ExpectLuaCases(state.L, {
        {"o = SExportOptions() return o.bIncludeIncomplete, o.bExpandTildes, o.bEntities, o.bUnderlineLinks,"
         " o.bShowFileNameForSounds, o.bIncludeTextNodes",
         "true,true,true,true,true,true"},
        {"local n = 0 for _, k in ipairs({'bNoIdExport', 'bUseFilter', 'bNotes', 'bTimestamps', 'bUsernames',"
         " 'bHyperlink', 'bIncompleteMarker', 'bFrequency', 'bNoTransforms', 'bNoLuaTransforms', 'bShowAll',"
         " 'bClickToSelect', 'bPerAttributeClickToSelect'}) do if o[k] ~= false then n = n + 1 end end"
         " return n, o.sSoundIcon, o.sSoundMouseoverIcon, o.pAttrSortBy, o.pAttrSortOverride,"
         " o.apExclude:size(), o.apExcludeElem:size(), o.nHTMLProvider",
         "0,,,nil,nil,0,0,1"},
        {"o.nHTMLProvider = 2.9 local a = o.nHTMLProvider o.nHTMLProvider = -2.9 return a, o.nHTMLProvider", "2,-2"},
        {"o.nHTMLProvider = nil", "error: invalid type in variable assignment."},
        {"o.bShowAll = true o.bShowAll = nil return o.bShowAll", "false"},
        {"o.bShowAll = 'x'", "error: invalid type in variable assignment."},
        {"o.sSoundIcon = 'a' o.sSoundIcon = nil local a = o.sSoundIcon o.sSoundIcon = 12 return a, o.sSoundIcon",
         ",12"},
        {"o.pAttrSortBy = attr local a = o.pAttrSortBy == attr o.pAttrSortBy = nil return a, o.pAttrSortBy",
         "true,nil"},
        {"o.pAttrSortBy = o", "error: invalid type in variable assignment."},
        {"o.apExclude:push_back(attr) return o.apExclude:size()", "1"},
        {"o.apExclude = nil", "error: invalid type in variable assignment."},
        {"o.apExclude = o.apExclude return o.apExclude:size()", "1"},
        {"local v = vector_tcAttribute__() v:push_back(attr) v:push_back(attr) o.apExclude = v v:clear()"
         " return o.apExclude:size(), v:size()",
         "2,0"},
        {"o.apExcludeElem = o.apExclude", "error: invalid type in variable assignment."},
        {"SExportOptions:new(1)", "error: error in function 'new'."},
        {"return SExportOptions.delete", "nil"},
    });
}

namespace
{
// An IO type of the tests: records what reaches it and overrides only some
// operations, so that the others show the base behaviour.
struct tcRecordingIO : tcIO
{
    // Static, so the test can read what was recorded without holding a pointer to the concrete
    // type.
    static std::wstring s_sLastStatus;
    static std::wstring s_sLastExport;
    static bool s_bLastProgressNull;
    int OpenDatasource(const wchar_t* s) override
    {
        m_sSource = s;
        return 3;
    }
    wxString GetDatasource() override { return m_sSource; }
    // The caller must supply a buffer of at least 8192 wide characters, whatever the length of the
    // incoming text, because the whole buffer is written. The percentage is both input and output.
    int LoadDictionary(int& nPercent, wchar_t* sMessage) override
    {
        // Fills the whole status buffer the program's callers give.
        std::wstring sOld = sMessage;
        // Indexes 0 to 8190 take the filler and 8191 the terminator. The incoming text was copied
        // to sOld beforehand, as this loop destroys it.
        for (int i = 0; i < 8191; ++i)
            sMessage[i] = L'#';
        sMessage[8191] = 0;
        s_sLastStatus = sOld;
        nPercent += 10;
        // Reports 1 while there is more to load and 0 at the end: 20 becomes 30 and returns 1, 90
        // becomes 100 and returns 0.
        return nPercent < 100 ? 1 : 0;
    }
    int ExportDictionary(const wchar_t* sTarget, const SExportOptions& options, tcProgress* pProgress) override
    {
        // Joins the target and one option into a single string, so one comparison shows that both
        // arrived: 'out' with bShowAll set gives "out:all".
        s_sLastExport = sTarget + std::wstring(options.bShowAll ? L":all" : L":some");
        s_bLastProgressNull = pProgress == nullptr;
        return 4;
    }
    bool LoadEntry(tcNode*, bool& bDeleted, bool bFlag) override
    {
        // Echoes the flag through the output parameter, which lets the script see the value used
        // when it leaves the argument out. The node is not touched, so nil is fine.
        bDeleted = bFlag;
        return true;
    }
    bool LoadEntries(const std::vector<tcNode*>& a, bool, tcNode*, bool& bLoaded, bool& bFailed, bool bAll) override
    {
        // True only for a list of exactly two nodes, so the result shows how many reached the
        // override. bFailed simply repeats bAll.
        bLoaded = a.size() == 2;
        bFailed = bAll;
        return true;
    }
    std::wstring m_sSource;
};
std::wstring tcRecordingIO::s_sLastStatus;
std::wstring tcRecordingIO::s_sLastExport;
bool tcRecordingIO::s_bLastProgressNull = false;
// The caller owns the new object. The test that allocates through the registry deletes it in C++
// at the end.
tcIO* tAllocRecording() { return new tcRecordingIO; }
}

TEST(LuaIOBindings, RowsReachTheTypesOverridesAndTheBaseBehaviour)
{
    qtest::tcApiState state;
    lua_State* L = state.L;
    qdoc::tcTestDoc t;
    tcLanguage* s1 = t.pRoot->AddLanguage(L"S1", 0);
    // Two entries are inserted because the LoadEntries override reports success only for a list of
    // two.
    s1->InsertEntry(t.Entry(L"a"));
    s1->InsertEntry(t.Entry(L"b"));
    tPubCtx(L, "doc", &t.doc, "tcDocument");
    tPubCtx(L, "s1", s1, "tcLanguage");
    IO_ALLOCATER alloc = &tAllocRecording;
    IO_SELECTDATASOURCE sel = &tSelectLong;
    tPubCtx(L, "alloc", &alloc, "IO_ALLOCATER");
    tPubCtx(L, "sel", &sel, "IO_SELECTDATASOURCE");
    tcIORegistry registry;
    tPubCtx(L, "reg", &registry, "tcIORegistry");
    // rio is a global made by the first case and used by the rest. The GUID it returns is a copy:
    // overwriting it leaves the object's own type alone, and only SetDatasourceType changes that.
    // LoadEntry without a third argument behaves as if it were true. LoadMerge and SaveAs are not
    // overridden and give the base result -1. LoadAll's three true values match the override
    // receiving two nodes with bAll set. DetachDoc does not clear GetDoc.
    qtest::ExpectLuaCases(L, {
        {"g = tStringToGUID('AA0102030405060708090A0B0C0D0E0F') reg:RegisterIO(g, IOFLAG_OPEN, 'rec', 'Recording',"
         " alloc, sel) rio = reg:AllocateIO(g) return tGUIDToString(rio:GetDatasourceType()), rio:GetDoc()",
         "AA0102030405060708090A0B0C0D0E0F,nil"},
        {"local t = rio:GetDatasourceType() tStringToGUID(t, '00000000000000000000000000000000')"
         " local a = tGUIDToString(rio:GetDatasourceType())"
         " rio:SetDatasourceType((tStringToGUID('BB0102030405060708090A0B0C0D0E0F')))"
         " return a, tGUIDToString(rio:GetDatasourceType())",
         "AA0102030405060708090A0B0C0D0E0F,BB0102030405060708090A0B0C0D0E0F"},
        {"return rio:OpenDatasource('src'), rio:GetDatasource()", "3,src"},
        {"return rio:LoadMerge(5, 'x')", "-1,5"},
        {"return rio:LoadDictionary(20, 'short')", "1,30"},
        {"return rio:LoadDictionaryPartial(90, string.rep('s', 9000))", "0,100"},
        {"return rio:ExportDictionary('out', nil)", "error: error in function 'ExportDictionary'."},
        {"local o = SExportOptions() o.bShowAll = true return rio:ExportDictionary('out', o)", "4"},
        {"return rio:SaveAs('x')", "-1"},
        {"rio:SaveAs('x', {})", "error: error in function 'SaveAs'."},
        {"return rio:LoadEntry(nil, false)", "true,true"},
        {"return rio:LoadEntry(nil, true, false)", "true,false"},
        {"rio:AttachDoc(nil) return rio:GetDoc()", "nil"},
        {"rio:AttachDoc(doc) rio:DetachDoc() return rio:GetDoc() == doc, rio:GetDictionary() ~= nil", "true,true"},
        {"return rio:LoadAll(s1, false, nil, false, false)", "true,true,true"},
        {"return rio:LoadAll(nil, false, nil, false, false)", "true,true,true"},
        {"local v = vector_tcNode__() return rio:LoadEntries(v, false, nil, true, false, false)", "true,false,false"},
        {"return rio:GetNumCheckouts(), rio:RequestDocLock(), rio:CanRestore(), rio:GetMaximumEntriesAllowedInMemory()",
         "0,true,false,-1"},
        {"return tcIO.new, tcIO.delete", "nil,nil"},
    });
    EXPECT_EQ(L"out:all", tcRecordingIO::s_sLastExport);
    // The script passes no progress object, and the override must see that as a null pointer.
    EXPECT_TRUE(tcRecordingIO::s_bLastProgressNull);
    // The last status sent was 9000 characters long. It arrives cut to 8191, the most that fits in
    // the 8192-character buffer together with its terminator.
    EXPECT_EQ(8191u, tcRecordingIO::s_sLastStatus.size());
    tcIO* pIO = static_cast<tcIO*>(nullptr);
    lua_getglobal(L, "rio");
    // Takes the object back from the script's global. It has to be freed in C++, since tcIO offers
    // scripts no delete, as the last case above shows.
    pIO = static_cast<tcIO*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    // Stops the test here on null, because the next line calls through the pointer.
    ASSERT_NE(nullptr, pIO);
    EXPECT_EQ(&t.doc, pIO->GetDoc());
    delete pIO;
    tcCheckout checkout;
    pIO = new tcRecordingIO;
    tPubCtx(L, "io2", pIO, "tcIO");
    tPubCtx(L, "co", &checkout, "tcCheckout");
    // GetCheckoutStatus is not overridden, so this runs the base version with a nil node, and the
    // checks below read what it wrote into checkout.
    EXPECT_TRUE(qtest::RunLua(L, "io2:GetCheckoutStatus(nil, co)").bOk);
    EXPECT_EQ(2, checkout.m_nStatus);
    EXPECT_EQ(0u, checkout.m_nUserID);
    delete pIO;
}

TEST(LuaFilterSortBindings, FilterTreesSortMethodsAndComparers)
{
    qtest::tcApiState state;
    lua_State* L = state.L;
    qdoc::tcTestDoc t;
    tcFilter root, childA, childB, other;
    // The filters hold plain pointers to each other, so both children live on the stack beside
    // root for the whole test.
    root.m_apFilters = {&childA, &childB};
    childA.m_anEntries = {1, 2};
    std::vector<tsHighlight> aHighlights;
    std::set<int> all = {1, 2, 3};
    tcEntry* e = t.Entry(L"word");
    tPubCtx(L, "doc", &t.doc, "tcDocument");
    tPubCtx(L, "root", &root, "tcFilter");
    tPubCtx(L, "other", &other, "tcFilter");
    tPubCtx(L, "e", e, "tcEntry");
    tPubCtx(L, "hl", &aHighlights, "vector<tsHighlight>");
    tPubCtx(L, "all", &all, "set<int>");
    const char* sData = "wxyz";
    // Supplies the sort method cases with four bytes of data of known size: a copy of 4 works, a
    // request for 5 is an error.
    t.doc.SetBlockLoad(qdoc::BlockGuid("0123456789ABCDEF0123456789ABCDEF"), 1, L"cfg", sData, 4);
    // The tree of root and two children gives three lines: root has number 0 and parent -1, the
    // children have 1 and 2 with parent 0, and the returned 3 is the next free number. SetCfgData
    // must also work when its source is the method's own data, shrinking 4 bytes to 2. A comparer
    // that belongs to the document's sort method can be neither deleted nor handed to another one.
    qtest::ExpectLuaCases(L, {
        {"return root:Pass(e), root:Pass(e, hl), root:RequiresLoadedEntries()", "true,true,true"},
        {"local h, n = root:GenerateHTMLTree('', 0, 0) local lines = {} for l in h:gmatch('[^\\n]+') do"
         " lines[#lines + 1] = l end return #lines, n, lines[1]:match('t.add%(0,%-1,') ~= nil,"
         " lines[2]:match('t.add%(1,0,') ~= nil, lines[3]:match('t.add%(2,0,') ~= nil",
         "3,3,true,true,true"},
        {"return root.m_apFilters ~= nil, root.m_anEntries:size()", "true,0"},
        {"root.m_anEntries = nil", "error: invalid type in variable assignment."},
        {"root.m_apFilters = nil", "error: invalid type in variable assignment."},
        {"other.m_apFilters = root.m_apFilters root.m_apFilters = root.m_apFilters"
         " local h, n = other:GenerateHTMLTree('', 0, 0) return n",
         "3"},
        {"root:CalcAllPasses(nil)", "error: error in function 'CalcAllPasses'."},
        {"root:Optimise() return root:GetFilterString() ~= nil", "true"},
        {"local m = tcSortMethod() return m:GetCfgSize(), m:GetSort(), m:GetCfgData(), m:GetName()", "0,nil,nil,"},
        {"local m = tcSortMethod() local src = doc:GetBlock(0):GetData() m:SetCfgData(src, 4)"
         " local a = m:GetCfgSize() local own = m:GetCfgData() m:SetCfgData(own, 2)"
         " return a, own ~= src, m:GetCfgSize()",
         "4,true,2"},
        {"local m = tcSortMethod() m:SetCfgData(doc:GetBlock(0):GetData(), 5)",
         "error: error in function 'SetCfgData'."},
        {"local m = tcSortMethod() m:SetCfgData(doc, 1)", "error: error in function 'SetCfgData'."},
        {"local m = tcSortMethod() m:SetName('n') m:RenameSortMethod('r') return m:GetName()", "r"},
        {"local m = tcSortMethod() m:Init((tStringToGUID('00000000000000000000000000000009')))"
         " return m:GetSort(), m:InitUsingCfgData(nil, 0), tGUIDToString(m:GetID())",
         "nil,false,00000000000000000000000000000009"},
        {"local s = doc:GetSortMethod(0):GetSort() return s:Cmp('abc', 'abc'), s:Cmp('a', 'b') < 0", "0,true"},
        {"doc:GetSortMethod(0):GetSort():delete()", "error: 'delete' refused"},
        {"local m = tcSortMethod() m:SetSort(doc:GetSortMethod(0):GetSort())", "error: 'SetSort' refused"},
        {"local m = tcSortMethod() local g = m:GetID() tStringToGUID(g, 'FF000000000000000000000000000000')"
         " collectgarbage() return tGUIDToString(m:GetID()), m:GetCfgSize()",
         "00000000000000000000000000000000,0"},
    });
    // Assigning root's list to other copies the pointers, and assigning it to itself must not
    // empty it, so both lists still hold two.
    EXPECT_EQ(2u, root.m_apFilters.size());
    EXPECT_EQ(2u, other.m_apFilters.size());
    t.doc.DeleteTreeFromMem(e);
}

TEST(LuaAppContextBindings, SectionRecordsSortedListsAndStamps)
{
    qtest::tcApiState state;
    lua_State* L = state.L;
    qdoc::tcTestDoc t;
    tcLanguage* s1 = t.pRoot->AddLanguage(L"S1", 0);
    tcEntry* e = t.Entry(L"word");
    s1->InsertEntry(e);
    std::vector<tcSortedEntry*> aRows;
    tcSortedEntry* pNull = nullptr;
    // A list whose only item is null. FindEntryInsertPosition must answer -1 for it and leave the
    // new row with the script, which then deletes it.
    std::vector<tcSortedEntry*> aHoled = {pNull};
    tPubCtx(L, "doc", &t.doc, "tcDocument");
    tPubCtx(L, "s1", s1, "tcLanguage");
    tPubCtx(L, "e", e, "tcEntry");
    tPubCtx(L, "rows", &aRows, "vector<tcSortedEntry*>");
    tPubCtx(L, "holed", &aHoled, "vector<tcSortedEntry*>");
    tcVantorAppContext ctx;
    // One default record is needed so that the script can push ctx.aSections[0]. With rec added
    // behind it, the assigned list has two records and rec's values are at index 1.
    ctx.aSections.resize(1);
    tcSection rec;
    tPubCtx(L, "ctx", &ctx, "tcVantorAppContext");
    tPubCtx(L, "rec", &rec, "tcSection");
    const bool bOld = g_bAdminNoUpdateTimestamps;
    // Setting a document on the context empties its sections and puts the selection back to -1. An
    // accepted row passes to the list, which is why it must be made with new; the collector-owned
    // 'c' is refused, as the list would otherwise point at an object Lua frees later.
    // tNodeModified accepts a nil node, and also a nil document while the timestamp flag is set.
    qtest::ExpectLuaCases(L, {
        {"rec.pLanguage = s1 rec.pSelectedEntry = e local v = vector_tcSection_() v:push_back(ctx.aSections[0])"
         " v:push_back(rec) ctx.aSections = v v:clear() return ctx.aSections:size(), rec.pLanguage == s1,"
         " rec.pSelectedEntry == e, rec.pSelectedNode",
         "2,true,true,nil"},
        {"return ctx.aSections[1].pLanguage == s1", "true"},
        {"ctx.nSelectedSection = 1 ctx:AppSetDoc(doc) return ctx.aSections:size(), ctx.nSelectedSection", "0,-1"},
        {"local c = tcVantorAppContext() c.aSections = nil", "error: invalid type in variable assignment."},
        {"local v = vector_tcSection_() v:push_back(rec) v[0].pLanguage = e",
         "error: invalid type in variable assignment."},
        {"local c = tcVantorAppContext() c.nSelectedSection = 'x'", "error: invalid type in variable assignment."},
        {"return FindEntryInsertPosition(s1, rows, tcSortedEntry:new(e, 'b'), nil),"
         " FindEntryInsertPosition(s1, rows, tcSortedEntry:new(e, 'a'), nil) >= 0",
         "0,true"},
        {"return FindEntryInsertPosition(s1, rows, tcSortedEntry(e, 'c'), nil)", "error: 'FindEntryInsertPosition' refused"},
        // A refused row stays the script's own.
        {"local n = tcSortedEntry:new(e) local r = FindEntryInsertPosition(s1, holed, n, nil) n:delete()"
         " return FindEntryInsertPosition(s1, rows, nil, nil), r",
         "-1,-1"},
        {"local a = tApp():GetLastActivity() tApp():SetLastActivity() return a ~= nil", "true"},
        {"g_bAdminNoUpdateTimestamps = true tNodeModified(doc, e, true, true) tNodeModified(nil, nil, true, true)"
         " g_bAdminNoUpdateTimestamps = false tNodeModified(doc, nil, true, true) return 1",
         "1"},
    });
    g_bAdminNoUpdateTimestamps = bOld;
    // Only 'b' and 'a' were accepted; the refused and nil rows must not have been added.
    EXPECT_EQ(2u, aRows.size());
    // The list took over the rows from the script, so they are freed here. The entry e is not,
    // since it was inserted into section s1.
    for (tcSortedEntry* p : aRows)
        delete p;
}
