// Small entry and document helpers shared by many windows and the scripting
// API: whether a child may be added, what follows a headword change, adding
// an attribute everywhere at once, constraint names, one named command, the
// repair of duplicate node IDs in an entry, scripts in the preview, the
// document-type tests, a node as plain text, and the index-by attribute.
// Main thread.
#pragma once

#include <string>
#include <vector>

class CHtmlProvider;
class tcAttribute;
class tcDocument;
class tcElement;
class tcEntry;
class tcNode;

// The attribute by which entry lists are indexed; null at start.
extern tcAttribute* g_pIndexByAttribute;
// Stores the attribute; fires Evt_ChangeIndexBy (null, attribute) only when
// it differs from the stored one.
void tSetIndexByAttribute(tcAttribute* pAttribute);

// Whether a child of that type, or that node, may be added under the
// parent: the edit right first, then the child relation (none: the
// superuser switch; a single-child relation: no such child yet, or the
// switch). Text and character data go only under elements that allow text.
bool MayAddChild(tcNode* pParent, tcElement* pType);
bool MayAddChild(tcNode* pParent, tcNode* pChild);

// After an entry's headword changed: its section re-sorts it (or, keeping
// the position, only renumbers its homonyms) and the section window showing
// the section moves it in its list.
void tLemmaSignHasChanged(tcEntry* pEntry, bool bKeepPosition = false);

// A new attribute of the element, with a new ID, an attribute style and an
// output-order item in every style set and a value slot on every node of
// the element type; null for a null element.
tcAttribute* tAddAttribute(tcDocument* pDoc, tcElement* pElement, const wchar_t* sName, int nType, int nDefaultType,
                           const wchar_t* sDefaultValue);

// The interface name of a child-relation constraint (0 to 3); "" otherwise.
const wchar_t* tGetChildConstraintName(int nConstraint);

// Runs a named command: only "export_entry.treexml" (the export of IO tag
// "xml_tree_entry" through the main frame) is known; false for every other
// text and without a main frame.
bool tDoCommand(const std::wstring& sCommand);

// Empties the list, then adds each node of the subtree (the node included)
// whose non-zero ID occurs on another node of the subtree, once.
void tFindDuplicateIDsWithinEntry(tcNode* pNode, std::vector<tcNode*>& aOut);
// Gives those nodes new IDs from the entry's own document after asking (no
// question without a user) and shows what changed; every refusal is told
// and leaves the entry untouched.
void tFixDuplicateIDsWithinEntry(tcNode* pEntry);

// Runs the script in the selected section window's HTML view and answers
// its result; "" without frame, section window or view.
std::wstring tExecJavascript(const std::wstring& sScript);

// The document's type property is "XLIFF"; "TMX"; one of "XLIFF", "TMX",
// "XML". False for no document.
bool tIsXLIFFDocument(tcDocument* pDoc);
bool tIsTMXDocument(tcDocument* pDoc);
bool tIsXMLTypeDocument(tcDocument* pDoc);
// The document's title (attribute 1 of its root) equals the preset; an
// empty preset matches no title.
bool tDocumentHasPresetTitle(tcDocument* pDoc, const std::wstring& sPreset);
// A TMX document's source language, from its header's srclang; empty when
// it names none or every language ("*all*").
std::wstring tTMXSourceLanguage(tcDocument* pDoc);

// A text as one row of the entry list or the tree shows it: character
// references and the document's entities resolved, as the preview resolves
// them, and line and paragraph separators, line breaks and tabs as blanks
// (a row is one line).
std::wstring tTextShownInARow(tcDocument* pDoc, const std::wstring& sText);

// The node rendered by the formatted exporter as plain text, under the
// section's settings: default export options with the notes flag, and the
// given attributes left out when a list is passed.
std::wstring tExportNodeAsText(tcNode* pLanguageNode, tcNode* pNode, const std::vector<tcAttribute*>* pExclude = nullptr,
                               bool bNotes = false);
