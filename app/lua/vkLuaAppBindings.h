// What the application-function and corpus bindings of the scripting API
// add to the program's operations: nil arguments answered without a call,
// defaults the operations lack, and byte results pushed with their length.
// Included by the generated unit through vkLuaAPITypes.h, and by tests.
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
class CText;
class tcAttribute;
class tcDocument;
class tcElement;
class tcNode;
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
// A title left out (or empty) is the application name, as for a null title.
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
}

#ifdef QUARN_TOLUA_GENERATED
using namespace luaapp;
#endif
