// What the application-function, corpus, main-frame and section-window
// bindings of the scripting API add to the program's operations: nil
// arguments answered without a call, defaults the operations lack, byte
// results pushed with their length, and the frame calls that delete
// windows or documents run only where the code that runs the script cannot
// belong to them. Included by the generated unit
// through vkLuaAPITypes.h, and by tests.
#pragma once

#include "io/vkIO.h"
#include "preview/vkFormatSettings.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

struct lua_State;
class CCorpus;
class CFrameWindow;
class CSection;
class CText;
class tcAttribute;
class tcDocument;
class tcElement;
class tcEntry;
class tcFilter;
class tcLanguage;
class tcNode;
class tcSortedEntry;
struct tcFieldsList;
struct tcLuaBytes;
class wxBitmap;
class wxMenu;
class wxString;
class wxWindow;


typedef tsFormatSettings SFormat;
typedef uint64_t tTEXT_HANDLE;

namespace luaapp
{
// The program's current-document pointer as scripts see it: it follows the
// application context's current document (set when the frame makes a
// document current, null once it is closed) and holds what a script
// assigned until the context's document changes.
struct tcLuaDocPointer
{
    operator tcDocument*() const;
    tcLuaDocPointer& operator=(tcDocument* pDoc);
};
extern tcLuaDocPointer g_pDoc;

void tLuaCreateDefaultDTDwqDatabase(tcDocument* pDoc);
tcAttribute* tLuaAddAttribute(tcDocument* pDoc, tcElement* pElement, const wchar_t* sName, int nType,
                              int nDefaultType, const wchar_t* sDefault);
bool tLuaRequestModify(tcNode* pNode, teChangedStatus& status, bool bAuto, wxWindow* pParent);
bool tLuaRequestModify(tcNode* pNode, bool bAuto, wxWindow* pParent);
bool tLuaDoCommand(const wchar_t* sCommand);
bool tLuaSplitField(tcDocument* pDoc, tcNode* pNode, tcElement* pElement, tcAttribute* pAttribute,
                    const wchar_t* sSeparators, const wchar_t* sSkip, tcElement* pTarget, tcAttribute* pTargetAttr,
                    bool bKeepBrackets, bool bKeepQuotes, bool bInside);
bool tLuaSplitField(tcDocument* pDoc, tcNode* pNode, tcElement* pElement, std::vector<tcAttribute*> aAttributes,
                    const wchar_t* sSeparators, const wchar_t* sSkip, tcElement* pTarget, tcAttribute* pTargetAttr,
                    bool bKeepBrackets, bool bKeepQuotes, bool bInside);

// Menu items: a nil menu adds nothing.
void tLuaAppendMenuItem(wxMenu* pMenu, int nID, wxString& sLabel, wxString& sHelp);
void tLuaAppendMenuItem(wxMenu* pMenu, int nID, wxString& sLabel, wxString& sHelp, const wchar_t* sIcon,
                        bool bCheck);
void tLuaAppendMenuItem(wxMenu* pMenu, int nID, wxString& sLabel, wxString& sHelp, const wchar_t* sIcon,
                        bool bCheck, const wchar_t* sIcon2);
void tLuaAppendMenuItem(wxMenu* pMenu, int nID, wxString& sLabel, const wxBitmap& bitmap);
void tLuaAppendCheckItem(wxMenu* pMenu, int nID, wxString& sLabel, wxString& sHelp);
void tLuaAppendCheckItem(wxMenu* pMenu, int nID, wxString& sLabel, wxString& sHelp, const wchar_t* sIcon);
void tLuaAppendCheckItem(wxMenu* pMenu, int nID, wxString& sLabel, wxString& sHelp, const wchar_t* sIcon,
                         const wchar_t* sIcon2);
void tLuaHTMLPopup(wxWindow* pWindow, const wchar_t* sTitle, const wchar_t* sHTML, int x, int y, int nWidth,
                   int nHeight);
// An absent title is the empty title.
void tLuaMessageBox(const wchar_t* sText, const wchar_t* sTitle, int nStyle, wxWindow* pParent);
void tLuaLogLine(const wchar_t* sText);
// Logs; stops in the debugger only when one is attached.
void tLuaBreakpointChecked(const wchar_t* sText);
// True when /proc/self/status names a tracer.
bool tLuaDebuggerAttached();

// HTTP for scripts: tCURLDone releases nothing (other threads may be
// transferring); tGetURL takes http and https only and keeps zero bytes.
void tLuaCURLDone();
tcLuaBytes tLuaGetURL(std::wstring& sURL, std::vector<std::string>* pHeaders, int nTimeout);

// The corpus methods.
CText* tLuaCorpus_AddText(CCorpus* self, std::wstring& sPath, std::wstring& sMIME, std::wstring& sPassword, bool b,
                          std::wstring& s5, std::wstring& sEncoding);
CText* tLuaCorpus_AddText(CCorpus* self, std::wstring& sPath, std::wstring& sMIME, std::wstring& sPassword, bool b,
                          std::wstring& s5, std::wstring& sEncoding, std::wstring& s7);
CText* tLuaCorpus_AddText(CCorpus* self, std::wstring& sPath, std::wstring& sMIME, std::wstring& sPassword, bool b,
                          std::wstring& s5, std::wstring& sEncoding, std::wstring& s7, std::wstring& s8);
CText* tLuaCorpus_AddText(CCorpus* self, std::wstring& sPath, std::wstring& sMIME, std::wstring& sPassword, bool b,
                          std::wstring& s5, std::wstring& sEncoding, std::wstring& s7, std::wstring& s8,
                          std::wstring& s9);
void tLuaCorpus_RemoveTextByIndex(CCorpus* self, int nIndex);
void tLuaCorpus_RemoveTextByText(CCorpus* self, CText* pText);
unsigned int tLuaCorpus_GetNumTexts(const CCorpus* self);
CText* tLuaCorpus_GetText(const CCorpus* self, unsigned int uIndex);
CText* tLuaCorpus_GetTextByTextHandle(const CCorpus* self, const tTEXT_HANDLE& handle);

// The stress-test system's start, stop and programmed actions
// (tServiceHooks().StressTests); until it fills them starting and stopping
// log that there is none, and every action name is unknown.
void tLuaStressTestsStart();
void tLuaStressTestsStop();
void tLuaStressTestsAddProgrammedAction(unsigned int nAtMs, std::wstring& sAction, std::wstring& sArgument);

// Main frame.
tcLanguage* tLuaFrame_GetSelectedSection(CFrameWindow* self);
tcLanguage* tLuaFrame_GetCurrentLanguage(CFrameWindow* self);
CSection* tLuaFrame_GetLanguageWindow(CFrameWindow* self, tcLanguage* pLanguage);
// Called from a top-level run's script with nothing between (see
// tLuaCalledFromTopLevelRun), these act at once and answer what happened, so
// that the script can go on with the document it opened. Called from deeper
// down (a window's handler, an event, a document hook), where the caller may
// be a window or document that they delete, OpenDocument, OnSectionsChanged
// and CloseApplication wait until no script runs any more (never inside
// tFakeIdleProcessMessageLoop under the script), and CloseApplication
// answers true unless refused now; TryCloseCurrentDocument, whose answer is
// the close itself, is then refused with false.
void tLuaFrame_OpenDocument(CFrameWindow* self, lua_State* L, const wchar_t* sName, bool bNoUserInteraction,
                            bool bUpdateRecent);
bool tLuaFrame_TryCloseCurrentDocument(CFrameWindow* self, lua_State* L);
bool tLuaFrame_CloseApplication(CFrameWindow* self, lua_State* L);
void tLuaFrame_OnSectionsChanged(CFrameWindow* self, lua_State* L);
// Queues the menu command to the section window while the frame lists it.
void tLuaPostSectionCommand(int nID, CSection* pWindow);
void tLuaFrame_ShowStatistics(CFrameWindow* self, bool bFull);
void tLuaFrame_ErrorCheck(CFrameWindow* self);
void tLuaFrame_CloseOpenDialogs(CFrameWindow* self);
void tLuaFrame_LoadMRUItem(CFrameWindow* self, std::wstring& sName);
bool tLuaFrame_DoSaveAs(CFrameWindow* self);
bool tLuaFrame_SaveAs(CFrameWindow* self, const struct _tGUID& type);
void tLuaFrame_DoExportByIOName(CFrameWindow* self, std::wstring& sName);

// Section window.
void tLuaSection_CopySelectedArticleToClipboard(CSection* self);
std::wstring tLuaSection_GetEntryAsText(CSection* self, tcEntry* pEntry);
tcEntry* tLuaSection_GetSelectedEntry(CSection* self);
bool tLuaSection_EntryDelete(CSection* self, tcEntry* pEntry, bool bNoConfirm);
void tLuaSection_EntryWebSearch(CSection* self);
void tLuaSection_EntryWebImageSearch(CSection* self);
std::wstring tLuaSection_GetQuickSearchText(CSection* self);
bool tLuaSection_OnLinkClicked(CSection* self, const wchar_t* sLink);
void tLuaSection_SwapLemmasInList(CSection* self, tcEntry* pEntry1, tcEntry* pEntry2);
void tLuaSection_DoErrorCheck(CSection* self);
const SFormat* tLuaSection_GetFormat(const CSection* self);
tcFilter* tLuaSection_GetCurrentFilter(CSection* self);
void tLuaSection_SelectNextFilterMatch(CSection* self, tcFilter* pFilter, bool bFocusAttribute);
void tLuaSection_OnAttributeEdited(CSection* self, tcEntry* pEntry, tcNode* pNode, tcAttribute* pAttribute);
void tLuaSection_UpdateSectionUIIfEntryChanged(CSection* self, tcEntry* pEntry, const teChangedStatus& status);
void tLuaSection_DisplayHTML(CSection* self, std::string& sHTML);
tcLanguage* tLuaSection_GetLanguage(CSection* self);
int tLuaSection_GetNumLemmaListEntries(CSection* self);
// "" for a row outside the list.
std::wstring tLuaSection_GetEntryVal(CSection* self, int nRow);
tcSortedEntry* tLuaSection_GetSortedEntry(CSection* self, unsigned int uRow);
tcAttribute* tLuaSection_GetSortByAttr(CSection* self);
unsigned int tLuaSection_GetNumTagged(const CSection* self);
}

#ifdef QUARN_TOLUA_GENERATED
using namespace luaapp;
#endif
