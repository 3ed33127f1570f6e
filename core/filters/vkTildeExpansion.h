// Tilde expansion: in dictionary texts a tilde stands for the headword the
// text belongs to, and ~[text] marks text to be styled like an inserted
// headword. A document may supply its own expansion as a Lua function.
#pragma once

#include <string>

class tcDocument;
class tcNode;

// 1 selects the word-aware method, any other value the simple one.
extern int g_nTildeMethod;
// 1 bold ("%b"), 2 italic ("%i"), 3 no style code, any other underline ("%u").
extern int g_nTildeStyle;

// Expands the text of pNode in place. bExpand allows plain tildes to be
// replaced by the headword; bStyle wraps inserted headwords in the style
// code. Only "Vantor" documents are changed. The document's "Lua"/
// "ExpandTilde" script, when set and trusted, replaces the built-in methods.
void tExpandTilde(tcDocument* pDoc, bool bExpand, std::wstring& sText, tcNode* pNode, bool bStyle);
std::wstring tExpandTilde(tcDocument* pDoc, std::wstring sText, tcNode* pNode, bool bStyle);
