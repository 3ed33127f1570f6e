// The program's own tools as tool plug-ins of the core registry, the start
// of the separate corpus program, and the upper-case hexadecimal text of
// bytes that node streams and command links use.
#pragma once

#include "foundation/vkGUID.h"

#include <string>

// Registers the tool under the GUID, or a new random one when pGUID is
// null, and lists the GUID for tUnregisterToolPluginsGeneric (also when the
// registry refuses a GUID it already has). Nothing for a null function or
// without the registry.
void tRegisterToolPlugin(void (*fn)(), const std::wstring& sName, const std::wstring& sDescription,
                         const _tGUID* pGUID = nullptr);
// Unregisters every listed GUID, the last one first, and empties the list.
void tUnregisterToolPluginsGeneric();
// How many GUIDs are listed.
size_t tNumRegisteredToolPlugins();

// Starts a new instance of the corpus program: the program that /Corpus
// Program names (default "wqCorpus"), a path or a name looked up beside
// this program and then on PATH, started without arguments and without a
// shell. A missing program is logged. Always true.
bool tLaunch_wqCorpus();
// The file holding the corpus link's secret while the link runs (mode 0600
// in the private temporary folder); the corpus program started from here
// finds its path in WQCORPUS_LINK_SECRET_FILE and the secret itself in
// WQCORPUS_LINK_SECRET. Empty when there is no private folder.
std::wstring tCorpusLinkSecretFile();

// Two digits per byte, high half first, "0"-"9" and "A"-"F".
std::wstring tBinToHexHelper(const unsigned char* pBytes, int nCount);
void tBinToHexAppend(std::wstring& sText, const unsigned char* pBytes, int nCount);
// The bytes of the text, length / 2 of them (an odd last digit is ignored);
// the caller frees them with delete[]. Other characters than hexadecimal
// digits count as 0.
unsigned char* tHexToBinHelper(const std::wstring& sHex, int& nCount);
// The hexadecimal text of the UTF-8 form of the text.
std::string tUTF8ToHex(const std::wstring& sText);
