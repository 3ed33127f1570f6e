// The document-open check of a schema for element types that share an ID,
// and the parse context, a record list for parsers.
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

class tcDocument;
class tcDTD;
class tcNode;

// What these checks need of documents and nodes, which live in their own
// units; the document unit fills the hooks once at start-up. A missing hook
// is treated as stated beside it.
struct tsSchemaDocumentHooks
{
    // The document's schema. Missing: no document has a schema.
    tcDTD* (*pfnGetDTD)(tcDocument* pDoc);
    // Called once after a repair changed the schema: sets the document's
    // schema-changed flag and marks it dirty. Missing: nothing is marked.
    void (*pfnSchemaRepaired)(tcDocument* pDoc);
    // The node's node ID (0 for text, CDATA and error nodes). Missing: 0.
    unsigned int (*pfnGetNodeID)(tcNode* pNode);
    // The node's parent, null at the root. Missing: null.
    tcNode* (*pfnGetParent)(tcNode* pNode);
};
void tSetSchemaDocumentHooks(const tsSchemaDocumentHooks& hooks);
const tsSchemaDocumentHooks& tGetSchemaDocumentHooks();

// Finds element types that share an ID; every finding appends one message.
// In repair mode the later type of each pair gets the schema's next type ID
// and the document is marked changed. Returns the number of findings; 0 for
// a null document, a missing schema or a schema without element types.
int tDoDocumentConsistencyChecks(tcDocument* pDoc, bool bCheckOnly, std::vector<std::wstring>& aMessages);
// The same on a schema; bRepaired tells whether an ID changed.
int tDoSchemaConsistencyChecks(tcDTD* pDTD, bool bCheckOnly, std::vector<std::wstring>& aMessages,
                               bool& bRepaired);

// tcParseContext is a sequence of pieces of text, child nodes and errors,
// each error tied to the nearest node that has a node ID. It owns no node.
class tcParseContext
{
public:
    struct tsItem
    {
        wxString sText;
        wxString sError;
        tcNode* pChild = nullptr;
        tcNode* pErrorNode = nullptr;
    };

    // A copy of the text; "" for null.
    void AddString(const wchar_t* sText);
    void AddChildNode(tcNode* pNode);
    // The error node is the first of pNode and its ancestors with a non-zero
    // node ID, else the topmost one reached; null for a null node.
    void AddError(tcNode* pNode, const wchar_t* sMessage);

    // The items in the order they were added.
    std::vector<tsItem> m_aItems;
};
