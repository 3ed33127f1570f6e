// The node binary stream: one document node with its subtree as bytes, as
// the local cache stores entries and as the document server and its client
// exchange them (hex-encoded).
//
// Layout of one node N (little-endian; string = int32 count of UTF-16 units,
// then the units; nothing precedes the top-level node):
//   entry header     element type ID 4 only: int32 node ID, int32 position
//                    of its section among the root's children (-1: none)
//   references       references nodes only: int32 R; R x (int32 type ID,
//                    int32 entry ID, int32 K, K x int32 sense ID)
//   body             text 13 / CDATA 15: string; error 14: int32 type;
//                    element: int32 A (every definition of the type), A x
//                    (int32 attribute ID, value), int32 C, C x child
//   value            CDATA, script: string ("" when fixed); integer: int32
//                    (0 when fixed); list: int32 item ID; multi-list: int32
//                    M, M x int32 item ID
//   child            byte node class; element children then int32 node ID
//                    and int32 element-type ID; then the child as N
//
// The stream carries no schema: reader and writer need the same DTD. Every
// count is peer data, so the reader bounds it by the bytes left and caps
// the nesting before anything is allocated.
#pragma once

#include <string>

class tcDocument;
class tcIO;
class tcNode;
class tcReferences;
class wxInputStream;
class wxOutputStream;

// Nesting below which the reader refuses to go.
constexpr int NODESTREAM_MAX_DEPTH = 200;

// tcNodeStreamCodec is the reader and writer of the stream for one document.
// Warnings of the reader go to the IO's load errors when one is given.
class tcNodeStreamCodec
{
public:
    tcNodeStreamCodec(tcDocument* pDoc, tcIO* pMessages = nullptr) : m_pDoc(pDoc), m_pMessages(pMessages) {}

    // Writes the node in layout N; without children an element's child
    // count is 0. False for an attribute whose value type is unknown (what
    // was written stays in the stream).
    bool WriteNode(wxOutputStream* pOut, tcNode* pNode, bool bChildren);
    // With no node: reads a new entry (header required) and appends it to
    // the section the header names. With a node: reads into it, appending
    // children after those it has. Null when the stream does not match;
    // the reason is then in GetFailure.
    tcNode* ReadNode(wxInputStream* pIn, tcNode* pNode);
    bool WriteReferences(wxOutputStream* pOut, tcReferences* pRefs);
    // False only when the stream ends or a count does not fit.
    bool ReadReferences(wxInputStream* pIn, tcReferences* pRefs);

    // What made the last read fail, with the byte offset; empty otherwise.
    const std::wstring& GetFailure() const { return m_sFailure; }
    int GetNumWarnings() const { return m_nWarnings; }

private:
    // The node's own parts after the class; bHeaderRead: an entry's header
    // was read by the caller.
    tcNode* ReadBody(wxInputStream* pIn, tcNode* pNode, int nDepth, bool bHeaderRead);
    bool ReadInt(wxInputStream* pIn, int& n, const wchar_t* sField);
    // n items of at least nMinBytes each still fit in the stream.
    bool CountFits(wxInputStream* pIn, int n, int nMinBytes, const wchar_t* sField);
    bool Fail(wxInputStream* pIn, const std::wstring& sWhat);
    void Warn(const std::wstring& sText);

    tcDocument* m_pDoc;
    tcIO* m_pMessages;
    std::wstring m_sFailure;
    int m_nWarnings = 0;
};

// Writes the node on a scratch codec; see tcNodeStreamCodec::WriteNode.
bool TestCached_WriteNodeToStream(tcDocument* pDoc, wxOutputStream* pOut, tcNode* pNode, bool bChildren);
// Reads on a scratch codec whose warnings are dropped; see ReadNode. With
// psFailure the reason of a failure is given back.
tcNode* TestCached_ReadNodeFromStream(tcDocument* pDoc, wxInputStream* pIn, tcNode* pNode,
                                      std::wstring* psFailure = nullptr);
