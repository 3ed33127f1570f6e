// Entry XML: the textual form of one node subtree, written by
// tcNode::GenerateXML and read back by tcNode::ParseXML (model/vkNode.h).
#pragma once

// Process-wide switches of the entry XML parser.
struct tcNodeParseSettings
{
    // Element and attribute names that the schema lacks are added to it
    // while parsing instead of being errors. Off when the library loads.
    static bool m_bParseAutoCreateElements;
};

// Elements nested deeper than this are not read: the parser leaves an error
// node (PARSEERROR_UNKNOWN) and keeps the rest as text.
constexpr int gnMaxParseXMLDepth = 200;

#include <string>

class wxString;
class tcDocument;
class tcAttribute;
class tcDTD;
class tcElement;
class tcNode;

// What an editor's text does to its node: the node's children from nIndex
// on (all for -1; for a text node, its run of texts) become the text parsed
// once. Where the text holds an error nothing changes: false, and the
// error's description in pError when given.
bool tParseXMLWhole(tcNode* pNode, const wxString& sText, tcDocument* pDoc, int nIndex, std::wstring* pError);

// One write of entry XML (GenerateXML and its relatives open one). The
// outermost of a thread says, naming the entry, that characters XML cannot
// hold were left out: once per entry of a document (a few entries, then
// one line for the rest), or once per entry of a run where one is open.
// Writes of entry XML open on this thread; every node written passes here
// twice, so the access is the cheap one of a library loaded with the program.
extern __thread int g_nEntryXMLDepth __attribute__((tls_model("initial-exec")));
void tEntryXMLWriteBegins();
void tEntryXMLWriteEnds(tcNode* pNode);

class tcEntryXMLWrite
{
public:
    explicit tcEntryXMLWrite(tcNode* pNode) : m_pNode(pNode)
    {
        if (g_nEntryXMLDepth++ == 0)
            tEntryXMLWriteBegins();
    }
    ~tcEntryXMLWrite()
    {
        if (--g_nEntryXMLDepth == 0)
            tEntryXMLWriteEnds(m_pNode);
    }
    tcEntryXMLWrite(const tcEntryXMLWrite&) = delete;
    tcEntryXMLWrite& operator=(const tcEntryXMLWrite&) = delete;

private:
    tcNode* m_pNode;
};

// A run that writes the entry XML of many entries for a file (an export):
// while it is open on a thread, each entry is named once in the run.
class tcEntryXMLRun
{
public:
    tcEntryXMLRun();
    ~tcEntryXMLRun();
    tcEntryXMLRun(const tcEntryXMLRun&) = delete;
    tcEntryXMLRun& operator=(const tcEntryXMLRun&) = delete;

private:
    void* m_pPrevious;
    void* m_pNamed;
};

// How messages name an entry: its headword, or where it has none (an entry
// read from an interchange file) its unit's identifier; empty when neither.
std::wstring tEntryNameForMessages(const tcNode* pEntry);

// Forgets which entries of the document were named (the document goes).
void tForgetEntryXMLWarnings(const tcDocument* pDoc);

// A document read with a schema inferred from its file ("XML" documents)
// holds every attribute of an element type on every node of that type,
// while the file gave each node only some, a few of them as empty values.
// The import records the ones given empty ("node-ID name" a line, in a
// block of the document, so that the record is saved with it); the entry
// XML of such a document writes an empty attribute only when it was given.
// Other imports mark in the same record the attributes written only where
// given: all of them (a "*" line, a TBX-born termbase) or one attribute of
// an element type ("=element-ID name", a column a CSV import rescued).
void tSetGivenEmptyAttributes(tcDocument* pDoc, const std::wstring& sLines);
bool tHasGivenEmptyAttributes(const tcDocument* pDoc);
// Adds lines to the record (a merge); marks the blocks changed.
void tAddGivenEmptyAttributes(tcDocument* pDoc, const std::wstring& sLines);
void tMarkAttributeGivenOnly(tcDocument* pDoc, const tcElement* pElement, const tcAttribute* pAttr);
bool tIsGivenEmptyAttribute(const tcDocument* pDoc, unsigned int uNodeID, const wchar_t* sName);
// Whether the entry XML writes the attribute of the node when it is empty:
// always, unless the record makes it one written only where given.
bool tWritesEmptyAttribute(const tcDocument* pDoc, const tcNode* pNode, const tcAttribute* pAttr);

// The entry XML of the node (or of its children) as handed to another
// program (the clipboard): any XML reader takes it as the document's own
// XML reader does. References to the document's entities are written as the
// characters they stand for (a fragment can declare none), carriage returns
// as "&#xD;" (a reader turns a raw one into a line feed), and an attribute
// the node holds no value of is left out, as the document XML leaves it out,
// unless its file gave it empty.
std::wstring tStandaloneEntryXML(tcNode* pNode, bool bChildren, bool bIDs);

// The element type of that name, made (allowing text, with a style of its
// own) when the schema lacks it and made an allowed child of the parent
// type; null without a schema. The flag has no effect.
tcElement* tParseAutoCreateElementHelper(tcDocument* pDoc, tcDTD* pDTD, tcElement* pParent, const std::wstring& sName,
                                         bool bFlag);
// The creation step: an existing type of that name is returned unchanged.
tcElement* tCreateElementTypeAnotherNewHelper(tcDTD* pDTD, tcDocument* pDoc, const std::wstring& sName,
                                              bool bAllowsText);

// The one-line rows of the attribute page show a field's text, whether the
// field is a text or an attribute, in one form: the text itself, but for an
// "&" that reading back would take as a predefined reference, written
// "&amp;", and a "<" that starts markup the schema allows, written "&lt;".
// What a row shows reads back as the text it holds.
std::wstring tFieldTextShown(tcDocument* pDoc, const std::wstring& sText);
// What was typed into a text's row made entry XML for tcNode::ParseXML: a
// "<" that does not start markup the schema allows, and a ">" outside a
// tag, are characters of the text, never an error.
std::wstring tTypedTextAsXML(tcDocument* pDoc, const std::wstring& sTyped);
// What was typed into an attribute's row made its value (references
// resolved once, as in a text's row).
std::wstring tTypedAttributeValue(tcDocument* pDoc, const std::wstring& sTyped);
