// The experimental cross-reference cache: for documents imported with link
// elements ("Ref", "JL", "Crossrefto") and identifier elements, which
// attribute of an element type holds a link target, a link type or an
// identifier, and per language section an index from identifier texts to
// the nodes that carry them. The element walk resolves links through it.
//
// The cache belongs to one document: binding another document rebuilds
// it, and it is dropped when its document is closed or any node leaves a
// document, so it never hands out a node that is gone.
#pragma once

#include <map>
#include <string>

class tcAttribute;
class tcDocument;
class tcElement;
class tcLanguage;
class tcNode;

// Off by default; process-wide.
extern bool g_bEnableExperimentalXRefs;
// Element type to its attribute of each role (null in g_mapIdAttr: the
// node's text is its identifier).
extern std::map<tcElement*, tcAttribute*> g_mapRefTargetAttr;
extern std::map<tcElement*, tcAttribute*> g_mapLinkTargetAttr;
extern std::map<tcElement*, tcAttribute*> g_mapLinkTypeAttr;
extern std::map<tcElement*, tcAttribute*> g_mapIdAttr;
// Section to identifier text to node.
extern std::map<tcLanguage*, std::map<std::wstring, tcNode*>> g_mapXRefIdCache;

// Makes the element maps and the identifier index those of pDoc: empties
// them, and when the switch is on and pDoc is given, fills the element maps
// from the document's schema and builds the index unless it is already
// built for pDoc. Null drops everything.
void tBindExperimentalXRefCache(tcDocument* pDoc);
// Empties the element maps and the index.
void tDropExperimentalXRefCache();
// The document the cache was built for; null when none (or it was closed).
tcDocument* tExperimentalXRefCacheDocument();

// The node carrying the identifier in the section, else the one carrying
// it in double quotes; null when neither or the section has no index.
tcNode* FindExperimentalXRefTarget(tcLanguage* pSection, const std::wstring& sIdentifier);
