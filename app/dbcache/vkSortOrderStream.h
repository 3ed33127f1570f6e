// The sort-order stream: a document's list of sort methods as bytes, kept by
// the local cache and sent by the document server with its construction
// data.
//
// Layout (little-endian; string = int32 count of UTF-16 units, then units):
//   int32 M                      methods, in the document's order
//   M x  string GUID             32 upper-case hexadecimal digits
//        string name             empty when the method has none
//        int32 L, L bytes        the plug-in's configuration block
// No header or terminator: a method's position in the stream is its
// position in the document's list, to which sections refer.
#pragma once

class tcDocument;
class wxInputStream;
class wxOutputStream;

// Nothing without a document or a stream.
void WriteSortOrdersToStream(tcDocument* pDoc, wxOutputStream* pStream);
// Appends the methods read after those the document has. A malformed method
// (bad GUID text, negative or oversized length, early end) stops the reader
// before that method; the answer is false then, true otherwise.
bool ReadSortOrdersFromStream(tcDocument* pDoc, wxInputStream* pStream);
