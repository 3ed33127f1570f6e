// XML names, XML and HTML escaping, and file names as URL paths.
//
// The escapers take the document so that references to its schema's own
// entities survive: an ampersand that starts such a reference is written
// unchanged. Every other ampersand is written as "&amp;", so the result is
// always well-formed.
#pragma once

#include <cstdint>

#include <string>
#include <vector>

class wxString;
class tcDocument;

// 0 when the whole text is an XML 1.0 (Fifth Edition) name, else the 1-based
// position of the first offending character; 1 for a null or empty text.
int tIsValidXMLName(const wchar_t* sName);
// Replaces space , ' | ( ) ? * + / and the double quotation mark by "."; the
// result may still fail tIsValidXMLName (a leading digit, "&", "<" stay).
void tMakeValidXMLName(wxString& sName);
// The same on the text up to its first NUL.
void tMakeValidXMLNameW(std::wstring& sName);
// True, after telling the user, when the name (compared in lower case) is one
// that the document XML format keeps for itself.
bool tCheckReservedXMLName(wxString sName);

// The reference that the document XML writer puts between the values of a
// multi-value attribute.
extern const wchar_t* const g_sListSeparatorReference;

// tsXMLEntities is a schema's entity list as the escapers see it.
struct tsXMLEntities
{
    // The entity names, without "&" and terminator.
    std::vector<std::wstring> m_vNames;
    // The schema's entity end character; 0 stands for ";".
    wchar_t m_cEndChar = L';';

    // Whether the text right after an "&" is one of the names followed by
    // the end character.
    bool StartsEntity(const wchar_t* sAfterAmpersand) const;
};

// How the escapers learn a document's entities: the document model installs
// a test that answers tsXMLEntities::StartsEntity for the document's schema.
// Until one is installed a document has no entities of its own.
typedef bool (*tfXMLDocumentEntityTest)(const tcDocument* pDoc, const wchar_t* sAfterAmpersand);
void tSetXMLDocumentEntityTest(tfXMLDocumentEntityTest fTest);

// Decode the five predefined references and numeric references; the HTML
// form also the named references of its table. Unknown names are written
// back unchanged; a reference to a character XML does not allow (0,
// surrogates, above U+10FFFF) is dropped. The document is not used.
wxString tUnescapeXMLCharacters(const tcDocument* pDoc, const wchar_t* sText);
wxString tUnescapeHTMLCharacters(const tcDocument* pDoc, const wchar_t* sText);

// The ampersand rule of every writer: an "&" stays as it stands only where
// it starts one of the document's entities (with the schema's end
// character), a well-formed numeric reference or the list separator; every
// other "&" is written as "&amp;". A value thus holds the characters typed,
// and the references to the document's entities and numeric references it
// holds are written unchanged.

// The Char production of XML 1.0: what an XML file can hold.
bool tIsXMLCharacter(uint32_t c);
// The characters of the text that XML cannot hold, as warnings name them
// ("U+0001 U+FFFE", at most a few); empty when there are none.
std::wstring tXMLLeftOutList(const wchar_t* sText);
// The characters that the escapers below left out on this thread since the
// last take, as tXMLLeftOutList names them; taking clears the record.
bool tHasXMLLeftOut();
std::wstring tTakeXMLLeftOut();
// A writer that leaves a character out itself notes it here.
void tNoteXMLLeftOut(wchar_t c);
// While one is open on a thread the escapers keep those characters in place
// instead (the XML editor shows them, so that a text written back unchanged
// is the node's again).
class tcKeepCharactersXMLCannotHold
{
public:
    tcKeepCharactersXMLCannotHold();
    ~tcKeepCharactersXMLCannotHold();
    tcKeepCharactersXMLCannotHold(const tcKeepCharactersXMLCannotHold&) = delete;
    tcKeepCharactersXMLCannotHold& operator=(const tcKeepCharactersXMLCannotHold&) = delete;
};
bool tKeepsCharactersXMLCannotHold();

// For attribute values and element content: < > " ' as references, "&" by
// the ampersand rule, and the characters XML 1.0 forbids dropped. pDoc may
// be null (no entities of its own).
std::wstring tEscapeXMLCharacters(const tcDocument* pDoc, const wchar_t* sText);
// The same for character data that may hold markup: only ampersands are
// escaped, and forbidden characters dropped.
std::wstring tEscapeXMLCharacters_PCDATA(const tcDocument* pDoc, const wchar_t* sText);
// Text content (the text of a text node) written as XML character data:
// "<" and ">" as references, "&" by the ampersand rule, forbidden
// characters dropped.
std::wstring tEscapeXMLContent(const tcDocument* pDoc, const wchar_t* sText);
// "<" and ">" of an already escaped text as references, for text content.
std::wstring tEscapeAngleBrackets(const std::wstring& s);
// Text that holds no references (as an XML parser delivers it, or a CDATA
// section's content) escaped once: every "&", "<" and ">" (and '"' for an
// attribute value) as a reference, forbidden characters dropped.
std::wstring tEscapeXMLParsedText(const wchar_t* sText, bool bAttribute);
// The inverse of the escapers on the first nLength characters: the five
// predefined references become their characters; numeric references and
// the document's entities stay as they stand, and so does an "&amp;" whose
// "&" alone would start such a reference. Any other "&" stays.
std::wstring tDecodeXMLText(const tcDocument* pDoc, const wchar_t* sText, size_t nLength);
// The text with each well-formed numeric reference it holds replaced by
// the character it stands for (what the writers that escape every "&"
// write, so that the value means there what it means everywhere else).
std::wstring tNumericReferencesAsCharacters(const wchar_t* sText);
// An attribute value as the document XML writer wrote it (escaped, with
// the references to the document's own entities in place) read as the
// reader reads a value: every other reference decoded, and a "&" that
// would read as a reference kept the character it was. The references to
// the document's entities stay references.
std::wstring tWrittenValueKeepingEntities(const tcDocument* pDoc, const wchar_t* sWritten);
// A field's text as a one-line row shows it for reading back through
// tDecodeXMLText: the text itself, but for each "&" that the reading would
// take as a predefined reference, written "&amp;". So the row shows "R&D"
// and "a < b" as they are, and what it shows reads back as the text.
std::wstring tShowAmpersandsForDecoding(const tcDocument* pDoc, const wchar_t* sText);
// Text as an XML parser delivered it (its references decoded once) made a
// value of the document: each "&" that the ampersand rule would keep as a
// reference becomes the document's "&amp;" (where its schema declares
// "amp") or "&#x26;", so that it stays the character it was.
void tKeepParsedAmpersands(const tcDocument* pDoc, std::wstring& s);
// For HTML: the characters of the HTML reference table as named references,
// ampersands as above.
wxString tEscapeHTMLCharacters(const tcDocument* pDoc, const wchar_t* sText);

// The same three with an explicit entity list (null: no document).
std::wstring tEscapeXMLCharactersWith(const tsXMLEntities* pEntities, const wchar_t* sText);
std::wstring tEscapeXMLCharactersWith_PCDATA(const tsXMLEntities* pEntities, const wchar_t* sText);
wxString tEscapeHTMLCharactersWith(const tsXMLEntities* pEntities, const wchar_t* sText);

// A file name as a URL path (no scheme added): a space and the characters
// that could end an attribute or change the URL's meaning (" # % ? < >,
// control characters) become %XX, every character from U+007B on becomes its
// UTF-8 bytes as %XX; "/" and ":" stay.
std::string tGetURLFromFilename(const wchar_t* sName);
