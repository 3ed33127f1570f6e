// The checked forms of the IO object bindings. They differ from the IO
// where a script could otherwise overrun its own text or end the process:
// - the load operations write their status into a buffer of the binding's
//   own, as large as the program's callers give, never into the script's
//   text;
// - AttachDoc with nil changes nothing (the IO would assert).
// Included by the generated unit (through lua/vkLuaAPITypes.h) and tests.
#pragma once

#include "io/vkIO.h"

namespace luaio
{
wxString GetDatasource(const tcIO* self);
int LoadMerge(tcIO* self, int& n, const wchar_t* sStatus);
int LoadDictionary(tcIO* self, int& nPercent, const wchar_t* sStatus);
int LoadDictionaryPartial(tcIO* self, int& nPercent, const wchar_t* sStatus);
int ExportDictionary(tcIO* self, const wchar_t* sFile, const SExportOptions& options);
int SaveAs(tcIO* self, const wchar_t* sFile);
void AttachDoc(tcIO* self, tcDocument* pDoc);
void GetCheckoutStatus(tcIO* self, tcNode* pNode, tcCheckout& checkout);
}

#ifdef QUARN_TOLUA_GENERATED
using namespace luaio;
#endif
