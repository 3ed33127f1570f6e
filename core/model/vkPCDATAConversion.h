// Conversion of documents from the legacy model, in which an element's text
// lived in its text-content attribute (attribute ID 0, inline markup kept as
// XML in the value), to the current model of text child nodes.
#pragma once

class tcDocument;
class tcElement;
class tcNode;

// Whether the conversion asks the user before it starts; the document server
// clears it while it loads documents.
extern bool g_bTreePCDATAUpgradeWarning;

// The address users are asked to write to about the conversion.
extern const wchar_t* const g_sPCDATAConversionSupportAddress;

// True when some element type has an attribute with ID 0.
bool tDocumentUsesOldPCDATAModel(tcDocument* pDoc);
// True when some element type allows text children.
bool tDocumentUsesNewPCDATAModel(tcDocument* pDoc);

// Rebuilds every affected node's children from its text-content value,
// merges the attribute's styles into the element styles, fixes the output
// orders and removes the text-content attributes. False only when the user
// declined; true also when there was nothing to do or no style set to work
// from (the document then stays as it was).
bool tConvertDocumentFromOldAttrPCDATAModel(tcDocument* pDoc);

// Lets parent hold child (zero or more), and puts the child and, for a text
// parent, the text into every style set's output order. Nothing when either
// is null or the relation exists.
void tEnsureChildRelation(tcDocument* pDoc, tcElement* pParent, tcElement* pChild);

// A parsed node whose text-content attribute is list-valued takes the list
// item of its children's text as its value (adding the item when new) and
// loses those children; its remaining children get the same treatment.
void tConvertListTextNodes(tcDocument* pDoc, tcNode* pNode);
