// Node JSON: one node of a document tree with its subtree written as JSON
// (element names, node IDs, attribute display values, children), and the
// reader that builds nodes from any JSON text. Both run on the caller's
// thread without locks; the caller holds whatever document lock it needs.
#pragma once

#include <string>

class tcDocument;
class tcDTD;
class tcNode;

// The layout written, CRLF standing for "\r\n":
//   element node  {CRLF "__wqElementName__":"name",CRLF "__wqNodeID__":12[,]CRLF
//                 then per attribute of the element type "name":"value"[,]CRLF
//                 then, with children, "__wqChildren__":[child[,]CRLF ...]CRLF
//                 and }
//   text node     {CRLF"text":"..."}
//   other nodes   {CRLF}
// Values are display texts written as JSON strings; characters outside ASCII
// are written unchanged.

// Appends the JSON of the node and its subtree to sOut (not cleared first).
void tGenerateJSON(tcNode* pNode, std::wstring& sOut);
// Writes one node's object, recursing into its children.
void tGenerateJSONRec(tcNode* pNode, std::wstring& sOut);

// The narrow text with a backslash before every double quote; nothing else
// is escaped (backslashes and control characters stay as they are).
std::string wqJSONEscape(const std::string& sText);
// Appends the text to sTarget escaped as wqJSONEscape does.
void wqStrAppendJSONEscaped(std::string& sTarget, const std::string& sText);

// tcParseToDocTree is the base of parsers that build document nodes from a
// text under a given node. Not deleted through the base.
class tcParseToDocTree
{
public:
    virtual int Parse(const char* sText, tcNode* pNode, tcDocument* pDoc, tcDTD* pDTD) = 0;

protected:
    ~tcParseToDocTree() = default;
};

// JSON objects and arrays nested deeper than this are a parse error at the
// offset where the limit is passed.
constexpr int gnMaxParseJSONDepth = 512;

// tcParseToDocTreeJSON maps a JSON object onto nodes: members with plain
// values become attributes of the node they belong to, object members child
// elements named by their keys, arrays of objects new entries (element type
// 4) and arrays of plain values "value" elements holding the text. Element
// types and attributes the schema lacks are created on the way.
class tcParseToDocTreeJSON : public tcParseToDocTree
{
public:
    // sText is UTF-8 and ends at its first zero byte; a null pDTD means the
    // document's. -1 when the top-level value is an object (and it was
    // mapped), 0 when it is something else (nothing built), otherwise the
    // byte offset of the parse error (nothing built).
    int Parse(const char* sText, tcNode* pNode, tcDocument* pDoc, tcDTD* pDTD) override;
};
