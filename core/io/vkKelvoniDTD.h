// The DTD-and-styles section: a document's schema and all of its style sets
// as one binary record, inside the native file (after the next node ID, no
// header), in stand-alone ".wqdtd" files and in other containers (behind a
// 12-byte header).
//
// Section header (stand-alone only):
//   0 int32 mark 0xD123456D
//   4 int32 section version, 51
//   8 int32 text flag, 1 (any non-zero value: strings are UTF-16)
//
// Section, version 51 (v >= n: only in sections of version n and above):
//   next attribute ID int32
//   next list ID int32 (v >= 32)
//   lists (v >= 32): count; per list: ID, item count N, name, N x (item ID,
//     text), label-set count, per set: name, N x (item ID, label)
//   element types: count; per type: class, ID, flags, name, attribute
//     count, per attribute: ID, flags, type, default kind, name, default
//     text, list ID (v >= 32; 0 written for none, -1 read as none)
//   child relations: per element type in the same order: count; per
//     relation: child ID, constraint, flags
//   entities: count; per entity: name, text
//   reserved byte 0 (v >= 34)
//   cross-reference types (v >= 44): count; per type: ID, name
//   reference label sets (v >= 44): count; per set: name, label count, per
//     label: type ID, singular, plural
//   style sets: count (v >= 37; 0 ends the section); per set: name
//     (v >= 37), style count, style records, output order
//   style record: type (0 element, 1 attribute); element ID; for an
//     attribute style the attribute ID and (v >= 42) the automatic numbers
//     (count; per level: style int32, always, breadth, depth bytes); then
//     the formatting as one comma-separated line (v >= 51)
//   output order: count; per element type: ID, item count, per item: type
//     (0 child, 1 attribute, 2 text), child or attribute ID (not for text),
//     visible byte
// Numbers are little-endian int32 unless named otherwise; strings are
// int32-counted UTF-16LE (windows-1252 bytes when the text flag is clear).
#pragma once

#include <vector>

class tcDocument;
class wxInputStream;
class wxOutputStream;
class wxString;

enum : unsigned
{
    DTD_SECTION_MARK = 0xD123456Du,
    DTD_SECTION_VERSION = 51,
    DTD_SECTION_HEADER_SIZE = 12,
};

// Set by the native file reader for the duration of a load while its
// header says that reference separators are stored as they are (bit 0 of
// byte 36); any other container leaves it clear.
extern bool g_bDTDKeepRefSeparators;

// Writes the 12-byte header; nothing without a stream. Returns 0.
int Save_DTDAndStylesHeader(tcDocument* pDoc, wxOutputStream* pStream);
// Reads the header. 0 with the version and text flag set when the mark is
// right; -1 (out-parameters unchanged) otherwise.
int Load_DTDAndStylesHeader(tcDocument* pDoc, wxInputStream* pStream, int& nVersion, bool& bTextFlag);

// Writes the section of the current version. -1 without writing when the
// stream, the document or its schema is missing, else 0.
int Save_DTDAndStyles(wxOutputStream* pStream, tcDocument* pDoc);
// Writes the style sets with their output orders. Returns 0.
int Save_Styles(wxOutputStream* pStream, tcDocument* pDoc);

// Reads a section of the given version into the document's empty schema and
// style-set list; warnings go to pMessages when given. 0 when the section
// was read whole; -1, with a message in pMessages, when the data ended
// inside it (fields it lacked keep their defaults) or a count or record
// could not be consumed safely (a count beyond the remaining bytes, an
// unknown style or order item type). What was read before stays.
int Load_DTDAndStyles(wxInputStream* pStream, tcDocument* pDoc, int nVersion, bool bTextFlag,
                      std::vector<wxString>* pMessages);

// Stand-alone DTD files: the header, then the section. Saving writes a
// temporary file beside the target and renames it over the target only when
// everything was written; 0 on success, -1 (target untouched) otherwise.
int tSaveDTDFile(tcDocument* pDoc, const wxString& sPath);
// Reads a file made by tSaveDTDFile (or an older one) into the document's
// empty schema and style sets. 0 on success, -1 when the file cannot be
// opened, has no valid header or its section is damaged.
int tLoadDTDFile(tcDocument* pDoc, const wxString& sPath, std::vector<wxString>* pMessages);
