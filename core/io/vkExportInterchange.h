// The TMX, XLIFF and SRX writers: documents imported in one of those modes
// written back as their own format. One family: the formats differ only in
// their header comment, in whether the section level is unwrapped and in
// which of their elements hold mixed content.
#pragma once

#include "io/vkExportXML.h"

#include <map>
#include <set>
#include <string>

// What tells the three formats apart.
struct tsInterchangeFormat
{
    // The debug context of the writer ("ExportTMX", ...).
    const wchar_t* sContext;
    // The last header line.
    const char* sHeaderComment;
    // Whether the language sections are left out around their entries.
    bool bUnwrapSections;
    // The format's elements whose content is text with inline elements
    // (null-terminated); the importers and the writer keep it exactly.
    const wchar_t* const* asMixedElements;
    // The file's root element (a namespace prefix allowed): the one entry
    // of the one section where sections are unwrapped, else the section.
    const wchar_t* sRootElement;
};

class tcDocument;
// Whether the writer of the format can write the document whole as one
// file of the format: one section that is, or holds as its one entry, the
// format's root element, as a document read from such a file has. Anything
// else (a termbase, a dictionary) would come out as a file that is not of
// the format, or not XML at all.
bool tInterchangeWritesWhole(tcDocument* pDoc, const tsInterchangeFormat& format);
// Whether the document is the whole of a TMX, XLIFF or SRX file: a shape
// the TBX writer cannot write as terms.
bool tIsInterchangeDocument(tcDocument* pDoc);

// Whether an element name (with or without a namespace prefix) is one of
// the format's mixed-content elements.
bool tIsInterchangeMixedElement(const tsInterchangeFormat& format, const wchar_t* sName);

// Elements beside the entries of a file (foreign elements directly inside
// an XLIFF root) are entries of their own element types. Such a type is
// named apart from the element type of the same name inside entries, by a
// suffix no XML name can hold; the writers write the file's name.
std::wstring tInterchangeEntryTypeName(const std::wstring& sElement);
std::wstring tInterchangeFileName(const std::wstring& sTypeName);

// tsInterchangeFrame is what an interchange file holds beside the data the
// document models (the back matter of a TBX file, ...), each part as the
// XML text it is written back with. It is kept in a block of the document
// of its own, so that a save back, and a native save and reopen, write it
// again; a document without one has no such block.
//
// Block content, version 1: int32 version; int32 part count; per part:
// string key, string text. int32 little-endian; a string is an int32 count
// of UTF-16 units, then the units as UTF-16LE.
struct tsInterchangeFrame
{
    std::map<std::wstring, std::wstring> mapParts;
    // The part's text; null when the file had none.
    const std::wstring* Find(const std::wstring& sKey) const;
};

// The keys of the parts.
extern const wchar_t* const g_sFrameBackMatter; // the TBX "back" element
extern const wchar_t* const g_sFrameHeader;     // the TBX header element
// The IDs (separated by blanks) of the term nodes that open a language
// section of a language their concept has an earlier section of.
extern const wchar_t* const g_sFrameSeparateLangSets;
// The comments and instructions inside TBX concepts: "entry-ID path index",
// a tab and the markup, each ended by \x01. The path holds the 1-based
// places among element siblings from the concept down to the parent, joined
// by dots; the index counts the parent's elements before the markup.
extern const wchar_t* const g_sFrameConceptComments;
// The attributes the file gave an empty value, which the model does not
// keep apart from absent ones: "node-ID name" a line.
extern const wchar_t* const g_sFrameEmptyAttributes;
// The IDs (separated by blanks) of elements written without indentation
// inside, as the file had them.
extern const wchar_t* const g_sFrameUnindented;
// The comments and processing instructions inside the root: per one
// "parent-ID index" (the child it stands before), a tab and its markup,
// each ended by U+0001, which no XML text holds.
extern const wchar_t* const g_sFrameInnerComments;
// The format's elements the file wrote with a namespace prefix (the model
// names them by their local names): "local-name prefix" a line.
extern const wchar_t* const g_sFrameElementPrefixes;
// What the file declares about itself: its XML declaration as written
// (empty: it had none), the encoding it was read in and is written in
// again, "1" when it began with a byte-order mark, and the text before the
// root element (DOCTYPE, processing instructions, comments) and after it.
extern const wchar_t* const g_sFrameDeclaration;
extern const wchar_t* const g_sFrameEncoding;
extern const wchar_t* const g_sFrameByteOrderMark;
extern const wchar_t* const g_sFrameProlog;
extern const wchar_t* const g_sFrameEpilog;
// The file's line end where it is not a line feed ("\r\n", "\r"): the
// parser hands every one over as a line feed, and the writers write it
// again.
extern const wchar_t* const g_sFrameLineEnd;

// Reads the declaration, prolog and epilog of the file into the frame, as
// the file has them: lexically, from its bytes, in the encoding it names.
// Nothing is stored when the file cannot be read or its encoding is none
// the writer can write.
void tReadInterchangeDeclarations(const std::wstring& sPath, tsInterchangeFrame& frame);

// The frame stored with the document; empty without one, or when its block
// is damaged.
tsInterchangeFrame tGetInterchangeFrame(const tcDocument* pDoc);
// Stores the frame as read with the file: the document is not marked
// changed. An empty frame removes nothing and stores nothing.
void tSetInterchangeFrame(tcDocument* pDoc, const tsInterchangeFrame& frame);

extern const tsInterchangeFormat g_TMXFormat;
extern const tsInterchangeFormat g_XLIFFFormat;
extern const tsInterchangeFormat g_SRXFormat;

// tcExportInterchange writes the node tree below the program's structural
// levels with the base writer's rules, without DTD, styles or node IDs.
class tcExportInterchange : public tcExportXML
{
public:
    explicit tcExportInterchange(const tsInterchangeFormat& format);
    ~tcExportInterchange() override;

    void WriteAttribute(tcNode* pNode, tcAttribute* pAttr) override;
    int WriteXMLHeader(const wchar_t* sPath) override;
    void WriteXMLDTD() override;
    void WriteXMLDoc() override;
    // Unwraps the root (and, by format, the sections); everything else goes
    // to the base writer.
    virtual void WriteNode(tcNode* pNode);
    using tcExportXML::WriteNode;
    const tsInterchangeFormat& Format() const { return m_Format; }

protected:
    bool HasInternalDTD() const override { return false; }
    bool OmitEmptyAttributeValues() const override { return true; }
    // Mixed content (a mixed-content element of the format, or any element
    // holding text) is written without added whitespace; element-only
    // content stays indented.
    bool WritesContentAsIs(tcNode* pNode, const tcElement* pElement) const override;
    bool KeepsLineBreaks() const override { return true; }
    void WriteKeptMarkup(tcNode* pParent, size_t nIndex, bool bInner) override;
    bool HasKeptMarkup(const tcNode* pParent) const override;
    bool StoresParsedText() const override { return true; }
    bool IsUnitOfMessages(const tcNode* pNode) const override;
    bool MarksKeptBlanks() const override { return false; }
    std::wstring FileElementName(const tcElement* pElement) const override;

private:
    const tsInterchangeFormat& m_Format;
    // The empty attributes of the frame, as "node-ID name" lines.
    std::set<std::wstring> m_setEmptyAttributes;
    std::set<unsigned> m_setUnindented;
    // The kept comments and instructions by parent node ID and child index.
    std::map<unsigned, std::multimap<size_t, std::wstring>> m_mapComments;
    // The prefix of each of the format's elements the file wrote prefixed.
    std::map<std::wstring, std::wstring> m_mapPrefixes;
};

class tcExportTMX : public tcExportInterchange
{
public:
    tcExportTMX() : tcExportInterchange(g_TMXFormat) {}
};

class tcExportXLIFF : public tcExportInterchange
{
public:
    tcExportXLIFF() : tcExportInterchange(g_XLIFFFormat) {}
};

class tcExportSRX : public tcExportInterchange
{
public:
    tcExportSRX() : tcExportInterchange(g_SRXFormat) {}
};

// 0 or -1. The root argument is not used; the XML options are overwritten.
int OutputTMX(tcDocument* pDoc, tcDictionary& root, const wchar_t* sPath, const SExportOptions& options,
              tsXMLExportOptions* pXMLOptions);
int OutputXLIFF(tcDocument* pDoc, tcDictionary& root, const wchar_t* sPath, const SExportOptions& options,
                tsXMLExportOptions* pXMLOptions);
int OutputSRX(tcDocument* pDoc, tcDictionary& root, const wchar_t* sPath, const SExportOptions& options,
              tsXMLExportOptions* pXMLOptions);
