// Style modifiers: the Lua script a style may carry, run for each node
// written with that style on a copy of the style. A modifier is code that
// came with the document, so it runs only when the document's scripts are
// trusted, confined by the script gate.
#pragma once

#include <string>

class tcDocument;
class tcStyle;

// The kind under which the script gate asks about modifiers.
extern const wchar_t* const g_sStyleModifierKind;

// Whether the style's modifier may run for this document now: it has one,
// the caller did not switch modifiers off and the gate trusts it.
bool tStyleModifierMayRun(tcDocument* pDoc, const tcStyle* pStyle, bool bNoLuaTransforms);

// Makes the style's compiled handle belong to its current script text: a
// handle compiled from another text (the modifier was edited) or none at
// all is replaced by a fresh compilation. A text that does not compile
// leaves the handle empty and is compiled only once (one compile warning).
// Answers the handle.
const std::string& tStyleModifierCompile(tcStyle* pStyleInSet);

// The script text a handle was compiled from; empty for an unknown handle.
std::wstring tStyleModifierHandleText(const std::string& sHandle);

// Runs the modifier of pStyle (its text and handle) confined; the
// Lua-visible current objects must be set by the caller. 0 on success.
int tStyleModifierRun(tcDocument* pDoc, const tcStyle* pStyle);
