// The records that some nodes of the native document file carry besides
// their node ID and attribute values: the document root, the language
// sections and the cross-reference nodes (and, in files before version 46,
// a change time on every entry). Reader and writer are members of
// tcKelvoniFile (io/vkKelvoniFile.h); this header holds their layout and the
// helpers around them.
//
// Root record (element type 1), version 51:
//   5 x string     text attributes 1 to 5 (name, description, created by,
//                  rights notice, URL)
//   (27 <= v <= 40: one more string in front, read and dropped)
//   (29 <= v <= 43: cross-reference types: count, per type int32 ID and
//   string name; then reference label sets: count, per set a string name,
//   a label count and per label int32 type ID, singular and plural strings)
//
// Section record (element type 2), version 51:
//   string         text attribute 1, the name
//   int32          integer attribute 2, the options
//   string         text attribute 4, the alphabet quick links
//   desc list      translation-equivalent descriptors   (v >= 34)
//   desc list      sense descriptors                    (v >= 36)
//   int32, int32   frequency descriptor                 (v >= 36)
//   desc list      output-headword descriptors          (v >= 38)
//   desc list      notes descriptors                    (v >= 38)
//   int32          index into the file's sort methods, -1 for none (v >= 40)
// A descriptor list is an int32 count and that many pairs of int32 (element
// type ID, attribute ID).
//
// Entry record (element type 4): a 9-byte change time in versions 30 to 45;
// nothing from 46 on. Files before version 30 have the old records of
// io/vkKelvoniOldRecords.cpp instead of attribute values, and versions 30 and
// 31 a part-of-speech block in front of entries, senses and sub-entries.
// Versions before 32 keep usage labels in the root record (after the five
// strings: int32 count, per label int32 ID and string; int32 set count, per
// set a string name, a count and per label 4 skipped bytes and a string) and
// parts of speech in the section record (after the alphabet: int32 count,
// per item int32 ID, string text, string label, int32 kind; int32 set
// count, per set a string name, a count and per label int32 index and
// string).
//
// Sounds section (versions 28 to 42, directly after the root's record):
//   string sound folder, int32 count, per sound: int32 node ID, int32
//   (ignored), string file name, string (ignored), timestamp (ignored).
//
// References record (class NODE_REFERENCES): int32 count, then per
// reference: int32 type ID, int32 target entry ID, int32 sense count and
// that many int32 sense node IDs.
#pragma once

class tcDocument;

// The oldest file version whose node records this build reads; older files
// are refused with a load error.
constexpr int KELVONI_FILE_VERSION_READ_MIN = 17;

// Files before version 47 had no paragraph settings: the entry's element
// style (type 4) becomes a paragraph with a hanging indent in every style
// set.
void tKelvoniSetOldEntryParagraphStyle(tcDocument* pDoc);
