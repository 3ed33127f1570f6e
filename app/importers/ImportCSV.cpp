/*
 * Imports delimited text into a section of a dictionary document, making entries or filling those
 * that match by id or headword. The settings come from the dialog, or from stored options when no
 * dialog may be shown; ImportWithSettings then goes through the file twice, first to count and
 * ask, then to write. In the second pass csvImportLine splits each record and csvProcessLine
 * stores its cells, while tsCSVImportState carries header names, resolved paths, the id index and
 * counts from line to line. Cross-references are only collected on the way and resolved after the
 * last line.
 */
#include "importers/ImportCSV.h"

#include "importers/DlgImportCSV.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkXML.h"
#include "io/vkIORegistry.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDefaultSchemas.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEntity.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeXML.h"
#include "model/vkNodeHelpers.h"
#include "model/vkReference.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"
#include "services/vkModifyGate.h"
#include "services/vkElementCreation.h"
#include "settings/vkOptions.h"

#include <wx/busyinfo.h>
#include <wx/defs.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <set>

// As the last part of a field path this means the element's own text instead of an attribute, as
// in "Entry::Sense::{Text}". The dialog offers it, and csvGEAA and csvResolvePath recognise it by
// this exact string.
const wchar_t* const kCSVTextField = L"{Text}";

const _tGUID g_CSVImporterGUID = {
    {0x5B, 0x3E, 0x71, 0x0C, 0x2D, 0x94, 0x4A, 0x61, 0x8E, 0x07, 0xC4, 0x19, 0xA2, 0x6F, 0x30, 0x0C}};

namespace csvimport
{
// Takes effect only as the field of the first column, whose cell is then looked up as an entry id.
// In a later column it counts as no field, because it holds no "::".
const wchar_t* const kCSVEntryIDField = L"{Entry ID}";
// The entry type, its headword and its incomplete mark are found by id, so the import does not
// depend on the names the document's schema gives them.
constexpr unsigned kCSVEntryElementID = 4;
constexpr unsigned kCSVHeadwordAttributeID = 1;
constexpr unsigned kCSVIncompleteAttributeID = 8;

// Catalogue texts are editable, so they are never used as printf formats:
// each "%d" or "%s" takes the next argument in turn.
std::wstring csvFormatCatalogueText(const std::wstring& sText, const std::vector<std::wstring>& aArgs)
{
    std::wstring sOut;
    size_t nArg = 0;
    for (size_t i = 0; i < sText.size(); ++i)
    {
        // A placeholder beyond the last argument is dropped, and a % before any other character is
        // copied. "%d lines into %s" with 12 and "Main" gives "12 lines into Main".
        if (sText[i] == L'%' && i + 1 < sText.size() && (sText[i + 1] == L'd' || sText[i + 1] == L's'))
        {
            if (nArg < aArgs.size())
                sOut += aArgs[nArg];
            ++nArg;
            ++i;
            continue;
        }
        sOut += sText[i];
    }
    return sOut;
}

int csvTell(const std::wstring& sText, const std::wstring& sTitle, long nStyle, int nDefault = wxOK)
{
    return tPromptMessageBox(sText, sTitle, nStyle, nDefault);
}

// Cuts the six ASCII white-space characters from both ends; others, such as a no-break space,
// stay. The end is looked for first: if there is none the text is all blank and becomes empty, and
// otherwise the search for the first character to keep cannot fail.
void csvTrimWX(std::wstring& s)
{
    static const wchar_t* const kSpace = L" \t\n\v\f\r";
    const size_t nEnd = s.find_last_not_of(kSpace);
    if (nEnd == std::wstring::npos)
    {
        s.clear();
        return;
    }
    s.erase(nEnd + 1);
    s.erase(0, s.find_first_not_of(kSpace));
}

// Doubles each percent sign, so that "50%" is stored as "50%%" and the sign is not taken for the
// start of inline markup.
std::wstring csvEscapePercent(const std::wstring& s)
{
    if (s.find(L'%') == std::wstring::npos)
        return s;
    std::wstring sOut;
    sOut.reserve(s.size() + 4);
    for (wchar_t c : s)
    {
        sOut += c;
        if (c == L'%')
            sOut += L'%';
    }
    return sOut;
}

// The ".header" suffix of a rescued column's name, when the header row
// names that column.
std::wstring csvHeaderSuffix(const tsCSVImportState& state, const tsCSVImportSettings& settings, size_t i)
{
    // With the header cell "Plural" over the fourth column the suffix is ".Plural", and the rescue
    // field becomes "Column4_.Plural" or "Column4.Plural". An empty header cell, or a header row
    // with fewer cells than the line, gives no suffix.
    if (settings.bUseFirstRowForAutoFieldNames && i < state.aFieldNames.size() && !state.aFieldNames[i].empty())
        return L"." + state.aFieldNames[i];
    return std::wstring();
}

// An element type (with its one attribute of the same name) that may stand
// under every element type, for values that have no field of their own.
tcAttribute* csvEnsureRescueElement(tcDocument* pDoc, tcElement* pEntryType, const std::wstring& sName,
                                 tcElement*& pType)
{
    // Callers go by pType: null means the type could not be made and nothing can be rescued into
    // it. The attribute returned may be null on its own, which csvAppendRescueNode allows for.
    pType = tEnsureElementExists(pDoc, sName.c_str(), pEntryType, false, CHILD_ZEROORMORE);
    if (!pType)
        return nullptr;
    tcAttribute* pAttr = tCreateAttribute(pDoc, pType, sName.c_str(), ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
    tcDTD* pDTD = pDoc->GetDTD();
    for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
    {
        tcElement* pParent = pDTD->GetElement(static_cast<int>(i));
        if (pParent && !tIsSpecialElement(pParent->GetID()))
            tEnsureElementExists(pDoc, sName.c_str(), pParent, false, CHILD_ZEROORMORE);
    }
    return pAttr;
}

void csvAppendRescueNode(tcDocument* pDoc, tcEntry* pEntry, tcElement* pType, tcAttribute* pAttr,
                      const std::wstring& sValue)
{
    tcNode* pNode = pDoc->AllocateElement(pType, true, false);
    if (!pNode)
        return;
    if (pAttr)
        pNode->SetAttributeDisplayByString(pAttr, sValue.c_str(), false, L",");
    pEntry->AddChildLast(pNode);
}

// The node's text children, in order.
std::vector<tcText*> csvTextChildren(tcNode* pNode)
{
    std::vector<tcText*> a;
    for (unsigned i = 0; i < pNode->GetNumChildren(); ++i)
        if (tIsTextNode(pNode->GetChild(static_cast<int>(i))))
            a.push_back(static_cast<tcText*>(pNode->GetChild(static_cast<int>(i))));
    return a;
}

// Returns null when the node for the entry id cannot be had or is not a tcEntry. A node of the
// wrong kind is deleted here, since no caller would ever see it. The entry returned is in no
// section yet; the caller inserts it.
tcEntry* csvNewEntry(tcDocument* pDoc)
{
    tcNode* pNode = AllocateElementByIDHelper(static_cast<int>(kCSVEntryElementID), pDoc);
    tcEntry* pEntry = dynamic_cast<tcEntry*>(pNode);
    if (pNode && !pEntry)
        pDoc->DeleteTreeFromMem(pNode);
    return pEntry;
}

// A field path that resolves is looked up once per import and then kept under its text, instead of
// being searched by name for every line. The pointer returned points into state.mapPaths; it is
// null for a path that does not resolve.
const tsCSVImportState::tsPath* csvResolvePath(tsCSVImportState& state, tcDTD* pDTD, const std::wstring& sField)
{
    auto it = state.mapPaths.find(sField);
    if (it != state.mapPaths.end())
        return &it->second;
    tsCSVImportState::tsPath path;
    path.bOK = csvGEAA(pDTD, sField, path.aElements, path.pAttribute) && !path.aElements.empty();
    const std::wstring sText = std::wstring(L"::") + kCSVTextField;
    // True for "Entry::Sense::{Text}". The length is compared first so that the subtraction cannot
    // wrap below zero for a short field name.
    path.bText = sField.size() > sText.size() && sField.compare(sField.size() - sText.size(), sText.size(), sText) == 0;
    if (!path.bOK)
        return nullptr; // not kept, so that every line warns again
    return &state.mapPaths.emplace(sField, path).first->second;
}

// The headword that the line's first headword column will write.
std::wstring csvPlacementHeadword(tsCSVImportState& state, tcDTD* pDTD, const tsCSVImportSettings& settings,
                               int nHeadwordColumn, const std::vector<std::wstring>& aValues, size_t nStart)
{
    // nHeadwordColumn is -1 when every line makes a new entry, because csvFindHeadwordColumn does
    // not search in that case. The loop then finds the column here and stops at the first match.
    int nColumn = nHeadwordColumn;
    for (size_t z = nStart; nColumn < 0 && z < settings.aColumns.size(); ++z)
    {
        const std::wstring& sField = settings.aColumns[z].sField;
        if (sField.find(L"::") == std::wstring::npos)
            continue;
        auto it = state.mapPaths.find(sField);
        const tsCSVImportState::tsPath* pPath = it != state.mapPaths.end() ? &it->second : nullptr;
        if (!pPath)
        {
            std::vector<tcElement*> aPath;
            tcAttribute* pAttr = nullptr;
            if (!csvGEAA(pDTD, sField, aPath, pAttr))
                continue;
            tsCSVImportState::tsPath path{true, aPath, pAttr};
            pPath = &state.mapPaths.emplace(sField, path).first->second;
        }
        // The path has to be the entry alone with its headword attribute; a path that goes on into
        // a child element is another field.
        if (pPath->aElements.size() == 1 && pPath->pAttribute && pPath->aElements[0]->GetID() == kCSVEntryElementID &&
            pPath->pAttribute->GetID() == kCSVHeadwordAttributeID)
            nColumn = static_cast<int>(z);
    }
    // A line may have fewer cells than there are assigned columns. The new entry is then placed
    // under an empty headword.
    if (nColumn < 0 || static_cast<size_t>(nColumn) >= aValues.size())
        return std::wstring();
    const std::wstring& sValue = aValues[static_cast<size_t>(nColumn)];
    if (sValue.empty() && settings.bSkipEmptyValues)
        return std::wstring();
    return sValue;
}

// What the bytes from the file's start are: only ASCII, valid UTF-8 with at
// least one character beyond ASCII, or neither. The file is left at its
// start. Read in blocks, so that a large file is not held in memory.
enum class teCSVBytes
{
    ASCII,
    UTF8,
    Other
};
// Checks the file as a stream of UTF-8 sequences. nPending, uCode and uMin live outside the block
// loop, so a character cut in two at the end of a 65,536-byte block is still put together. An
// empty file counts as ASCII.
teCSVBytes csvClassifyBytes(FILE* pFile)
{
    std::rewind(pFile);
    unsigned char aBuf[65536];
    int nPending = 0; // continuation bytes still owed
    uint32_t uMin = 0, uCode = 0;
    bool bBeyondASCII = false, bValid = true;
    size_t n;
    while (bValid && (n = std::fread(aBuf, 1, sizeof aBuf, pFile)) > 0)
        for (size_t i = 0; i < n && bValid; ++i)
        {
            const unsigned char c = aBuf[i];
            if (nPending > 0)
            {
                // Each continuation byte adds six bits. For the bytes C3 A9 the first leaves uCode
                // at 3 with one byte owed; the second makes it 3 * 64 + 0x29 = 0xE9, which is not
                // below uMin, 0x80, and so is valid.
                bValid = (c & 0xC0) == 0x80;
                uCode = (uCode << 6) | (c & 0x3F);
                // uMin is the lowest code that needs a sequence of this length: C0 80 would give
                // 0, below 0x80, and is refused as overlong. Surrogates and codes above 0x10FFFF
                // are refused too, since they are not valid in UTF-8.
                if (--nPending == 0)
                    bValid = bValid && uCode >= uMin && uCode <= 0x10FFFF && !(uCode >= 0xD800 && uCode <= 0xDFFF);
                continue;
            }
            if (c < 0x80)
                continue;
            bBeyondASCII = true;
            if ((c & 0xE0) == 0xC0)
                nPending = 1, uCode = c & 0x1F, uMin = 0x80;
            else if ((c & 0xF0) == 0xE0)
                nPending = 2, uCode = c & 0x0F, uMin = 0x800;
            else if ((c & 0xF8) == 0xF0)
                nPending = 3, uCode = c & 0x07, uMin = 0x10000;
            else
                bValid = false;
        }
    // Reading to the end has set the end-of-file flag. The loops that read the file afterwards
    // stop on feof, so the flag must not be left standing.
    std::clearerr(pFile);
    std::rewind(pFile);
    // A sequence still open at the end of the file is an error too. In an 8-bit file one accented
    // letter can be enough to get here, such as the byte E9 followed by a plain letter.
    if (!bValid || nPending != 0)
        return teCSVBytes::Other;
    return bBeyondASCII ? teCSVBytes::UTF8 : teCSVBytes::ASCII;
}

tcEntry* csvFindByID(tsCSVImportState& state, tcLanguage* pSection, unsigned nID)
{
    // The index is built on the first look-up, so an import without an id column never pays for
    // it. After that csvProcessLine adds the entries it makes. Where two entries share an id,
    // emplace keeps the first. The map holds plain pointers, so no indexed entry may be deleted
    // while the import runs.
    if (!state.bIDsIndexed)
    {
        for (int i = 0; i < pSection->GetNumEntries(); ++i)
            if (tcEntry* p = pSection->GetEntry(i))
                state.mapIDs.emplace(p->GetID(), p);
        state.bIDsIndexed = true;
    }
    auto it = state.mapIDs.find(nID);
    // The node may have moved out of the section since it was indexed.
    if (it == state.mapIDs.end() || it->second->GetParent() != pSection)
        return nullptr;
    return it->second;
}
}
using namespace csvimport;

std::wstring csvCellValue(const tcDocument* pDoc, const tsCSVImportSettings& settings, const std::wstring& sCell)
{
    // Turns a cell into the text that is stored. The counting pass compares headwords through this
    // function as well, so that it finds the same matches as the import. With bLeaveMarkup the
    // cell goes in untouched and its % sequences act as markup.
    if (settings.bLeaveMarkup)
        return sCell;
    std::wstring s = csvEscapePercent(sCell);
    tKeepParsedAmpersands(pDoc, s);
    return s;
}

FILE* csvOpenFile(const std::wstring& sPath, int& nKind, teEncoding& nEncoding, bool* pNotUTF8)
{
    // Settles how the file is to be decoded as well as opening it. nKind 0 set below stands for
    // 8-bit text in nEncoding, 3 for UTF-8 recognised without a mark. The caller hands both to its
    // line reader and closes the file. pNotUTF8 is cleared at once, so it is valid on every
    // return.
    nEncoding = static_cast<teEncoding>(g_nEncoding);
    if (pNotUTF8)
        *pNotUTF8 = false;
    FILE* pFile = tOpenTextFile(wxString(sPath), nKind, nEncoding);
    // A mark decides; the reader left the file after it.
    if (!pFile || std::ftell(pFile) != 0)
        return pFile;
    // Without a mark the file is taken as UTF-8 when its bytes are: the
    // program's own export writes no mark. Other bytes are a spreadsheet's
    // 8-bit "CSV"; decoded as UTF-8 (the default on most systems) every line
    // holding one would come back empty.
    switch (csvClassifyBytes(pFile))
    {
    case teCSVBytes::UTF8:
        nKind = 3;
        break;
    case teCSVBytes::Other:
        nKind = 0;
        // An encoding number out of range, or UTF-8 itself, is of no use for these bytes, so
        // Windows-1252 takes its place. An 8-bit encoding set in g_nEncoding is kept.
        if (nEncoding < 0 || nEncoding >= vkGetNumEncodings() || nEncoding == kCSVEncodingUTF8)
            nEncoding = kCSVEncodingWindows1252;
        if (pNotUTF8)
            *pNotUTF8 = true;
        break;
    // ASCII bytes read the same as UTF-8 or in the 8-bit encoding, so the kind the file was opened
    // with stands.
    case teCSVBytes::ASCII:
        break;
    }
    return pFile;
}

// ---- settings ----

tsCSVImportSettings::tsCSVImportSettings()
{
    // ImportWithSettings reads these options back by name, with fallback values of its own that
    // equal the defaults given here. A name or default that changes here has to change there too.
    Options.AddProperty(tTYPE_BOOL, L"", L"TreatRowNumberAsExtraFirstColumn", L"OFF",
                        L"[Optional][Advanced] Treat line/row number as special extra first column (so e.g. in "
                        L"wqTerm one could use the line number as an entry import ID, if one e.g. wanted to match "
                        L"that line number on future imports). OFF by default.",
                        tMETATYPE_UNSPECIFIED);
    Options.AddProperty(tTYPE_INTEGER, L"", L"RowNumberAsExtraFirstColumnOffset", L"0",
                        L"[Optional][Advanced] If treat line/row number as special extra first column, add this "
                        L"optional offset as a 'base offset' to the line number. Must be used in conjunction with "
                        L"TreatRowNumberAsExtraFirstColumn. 0 by default.",
                        tMETATYPE_UNSPECIFIED);
    Options.AddProperty(tTYPE_BOOL, L"", L"RescueDiscardedValues", L"ON",
                        L"[Optional] Rescue discarded values after the final mapped column by creating a special "
                        L"CSVValue element. ON by default.",
                        tMETATYPE_UNSPECIFIED);
    Options.AddProperty(tTYPE_BOOL, L"", L"RescueIntoAttributes", L"ON",
                        L"If ON, rescue discarded values from unassigned columns into attributes on current element "
                        L"instead of new child elements. ON by default.",
                        tMETATYPE_UNSPECIFIED);
    Options.AddProperty(tTYPE_BOOL, L"", L"OverflowUnknownListItems", L"ON",
                        L"[Optional] For list attributes, if the value is not already in the list, place it in "
                        L"special CSVValue element instead of the selected list attribute, to prevent populating a "
                        L"selection list with 'bad' values. ON by default.",
                        tMETATYPE_UNSPECIFIED);
    Options.AddProperty(tTYPE_BOOL, L"", L"UseFirstRowForAutoFieldNames", L"ON",
                        L"If ON, and if treating first row as header row, and rescuing discarded values from "
                        L"unassigned columns, then try use first row values as automatic field names. ON by "
                        L"default.",
                        tMETATYPE_UNSPECIFIED);
}

// ---- splitting and field paths ----

std::wstring csvEffectiveSeparator(const std::wstring& sSeparator)
{
    // Works in two steps. First a backslash followed by t becomes a tab, then a doubled backslash
    // becomes a single one. Other characters pass through, so a separator may be longer than one
    // character, and an empty one stays empty.
    std::wstring s;
    for (size_t i = 0; i < sSeparator.size(); ++i)
    {
        if (sSeparator[i] == L'\\' && i + 1 < sSeparator.size() && sSeparator[i + 1] == L't')
        {
            s += L'\t';
            ++i;
        }
        else
            s += sSeparator[i];
    }
    std::wstring sOut;
    for (size_t i = 0; i < s.size(); ++i)
    {
        sOut += s[i];
        if (s[i] == L'\\' && i + 1 < s.size() && s[i + 1] == L'\\')
            ++i;
    }
    return sOut;
}

std::vector<std::wstring> csvSplitCells(const std::wstring& sLine, const std::wstring& sSeparator,
                                        const std::wstring& sQualifier)
{
    std::vector<std::wstring> aCells;
    std::vector<bool> aQuoted;
    const std::wstring sSep = csvEffectiveSeparator(sSeparator);
    tStrTokQuotedW(sLine.c_str(), aCells, aQuoted, sSep.c_str(), sQualifier.c_str());
    // Callers read cell 0 without a test, so even an empty line gives one empty cell.
    if (aCells.empty())
        aCells.emplace_back();
    // Blanks inside the qualifiers are the cell's own; those around an
    // unquoted cell are the file's layout.
    for (size_t i = 0; i < aCells.size(); ++i)
        if (i >= aQuoted.size() || !aQuoted[i])
            csvTrimWX(aCells[i]);
    return aCells;
}

std::vector<std::wstring> csvSplitLine(const std::wstring& sLine, const tsCSVImportSettings& settings,
                                       const std::wstring& sSeparator, const std::wstring& sQualifier)
{
    // In a word list the line is the one cell, with its blanks and separators kept.
    if (!settings.bSplitColumns)
        return {sLine};
    std::vector<std::wstring> aCells = csvSplitCells(sLine, sSeparator, sQualifier);
    // Warns only when extra cells are neither rescued nor left out on purpose. With 3 assigned
    // columns a line of 5 cells is reported as losing data after column 3.
    if (aCells.size() > settings.aColumns.size() && !settings.bRescueDiscardedValues && !settings.bLeaveOutUnassigned)
        vkLogVisibleWarning(L"Data may be discarded after column %d at: %s",
                            static_cast<int>(settings.aColumns.size()), sLine.c_str());
    return aCells;
}

void csvReadRecord(tcTextFileLineReader& reader, bool bSplitColumns, const std::wstring& sSeparator,
                   const std::wstring& sQualifier, std::wstring& sRecord, bool* pUndecoded)
{
    reader.ReadLineIntoStr(sRecord);
    // Set from the first line and afterwards only raised by the lines joined to it, so it is true
    // when some part of the record could not be decoded.
    if (pUndecoded)
        *pUndecoded = reader.m_Reader.LastLineUndecoded();
    // Most lines hold no qualifier: nothing to look at.
    if (!bSplitColumns || sQualifier.empty() || !reader.m_pFile ||
        sRecord.find(sQualifier[0]) == std::wstring::npos)
        return;
    const std::wstring sSep = csvEffectiveSeparator(sSeparator);
    const size_t q = sQualifier.size();
    const size_t n = sSep.size();
    // An empty part never matches. Without that test an empty separator would match everywhere,
    // and the walk, which moves on by the separator's length, would stand still.
    auto at = [](const std::wstring& s, size_t i, const std::wstring& sPart) {
        return !sPart.empty() && s.compare(i, sPart.size(), sPart) == 0;
    };
    // The splitter's own walk: a doubled qualifier is a character, any other
    // toggles; only one that opened a cell at its start may hold the line
    // break, so that a lone inch sign inside a cell never swallows lines.
    bool bOpen = false, bOpenedAtStart = false, bCellStart = true;
    // The position and the flags are kept when a line is added, so the walk goes on where it
    // stopped and no text is gone over twice.
    size_t i = 0;
    std::wstring sNext;
    for (;;)
    {
        while (i < sRecord.size())
        {
            if (at(sRecord, i, sQualifier))
            {
                if (at(sRecord, i + q, sQualifier))
                    i += q;
                else
                {
                    if (!bOpen)
                        bOpenedAtStart = bCellStart;
                    bOpen = !bOpen;
                }
            }
            // Inside an open qualifier a separator is text: in a,"b,c" the second comma is passed
            // over like any letter.
            if (!bOpen && at(sRecord, i, sSep))
            {
                bCellStart = true;
                i += n;
                continue;
            }
            bCellStart = false;
            ++i;
        }
        const wchar_t* sEnd = reader.m_Reader.GetLastLineEnd();
        // The record is complete when no qualifier is open, or when the open one began inside a
        // cell, as in 5" pipe. It also ends where the last line had no line end, at the end of the
        // file, and at kCSVRecordLimit, which keeps an unclosed qualifier from pulling in the rest
        // of a large file.
        if (!bOpen || !bOpenedAtStart || !*sEnd || feof(reader.m_pFile) || ferror(reader.m_pFile) ||
            sRecord.size() >= kCSVRecordLimit)
            return;
        reader.ReadLineIntoStr(sNext);
        if (pUndecoded && reader.m_Reader.LastLineUndecoded())
            *pUndecoded = true;
        sRecord += sEnd;
        sRecord += sNext;
    }
}

bool csvGEAA(tcDTD* pDTD, const std::wstring& sField, std::vector<tcElement*>& aElements,
             tcAttribute*& pAttribute)
{
    // Resolves a field path to its element types and, where the last part names one, an attribute.
    // Three endings are valid: an attribute, {Text} on an element that takes character data, or a
    // references element; for the last two pAttribute stays null. aElements is appended to and not
    // cleared, so callers pass an empty vector, and on failure it may hold the part resolved so
    // far.
    tcDebugInfo di("csvGEAA");
    pAttribute = nullptr;
    if (!pDTD)
        return false;
    std::vector<std::wstring> aParts;
    tStrTokW(sField.c_str(), aParts, L"::", nullptr);
    // At least one element and a last part are needed; a bare name is no field.
    if (aParts.size() < 2)
    {
        vkLogVisibleWarning(L"Element not found");
        return false;
    }
    // All parts but the last are element types. Entry::Sense::Term gives Entry and Sense here, and
    // Term is left for the tests below.
    for (size_t i = 0; i + 1 < aParts.size(); ++i)
    {
        tcElement* pElement = pDTD->FindElementByName(aParts[i]);
        if (!pElement)
        {
            vkLogVisibleWarning(L"Element not found");
            return false;
        }
        aElements.push_back(pElement);
    }
    if (aParts.back() == kCSVTextField)
    {
        if (aElements.back()->AllowsPCDATA())
            return true;
        vkLogVisibleWarning(L"Element not correct type");
        return false;
    }
    // The attribute is tried first, so a name that is both an attribute of the last element and an
    // element type means the attribute.
    pAttribute = aElements.back()->FindAttributeByName(aParts.back().c_str());
    if (pAttribute)
        return true;
    tcElement* pLast = pDTD->FindElementByName(aParts.back());
    if (!pLast)
    {
        vkLogVisibleWarning(L"Element not found");
        return false;
    }
    aElements.push_back(pLast);
    // An element type may end a path only if it is of the references class, since the cell is then
    // the text of a cross-reference.
    if (pLast->GetClass() != NODE_REFERENCES)
    {
        vkLogVisibleWarning(L"Element not correct type");
        return false;
    }
    return true;
}

// ---- lines ----

void csvImportLine(tsCSVImportState& state, int nLine, const wchar_t* sLine, tcLanguage* pSection,
                   tsCSVImportSettings& settings, const std::wstring& sSeparator, const std::wstring& sQualifier,
                   int nHeadwordColumn, int& nEntries, tCSVPendingRefs& pending)
{
    if (!sLine || !*sLine)
    {
        // Empty lines are counted here and the others in csvProcessLine, so the count goes up once
        // a line. The header test there relies on it: after an empty first line the second has
        // nLinesSeen 2 and is data, not a header.
        ++state.nLinesSeen;
        return;
    }
    const std::vector<std::wstring> aCells = csvSplitLine(sLine, settings, sSeparator, sQualifier);
    if (!aCells.empty())
        csvProcessLine(state, nLine, aCells, pSection, settings, nHeadwordColumn, nEntries, pending);
}

void csvProcessLine(tsCSVImportState& state, int nLine, const std::vector<std::wstring>& aCells,
                    tcLanguage* pSection, tsCSVImportSettings& settings, int nHeadwordColumn, int& nEntries,
                    tCSVPendingRefs& pending)
{
    // Stores one line's cells: finds or makes the entries the line is for, writes each assigned
    // column, then deals with the cells that no field took. nEntries goes up once for each entry
    // processed and state.nCreated once for each one made, which is how the summary tells new from
    // updated.
    tcDebugInfo di("csvProcessLine");
    tcDocument* pDoc = pSection ? tGetNodeDoc(pSection) : nullptr;
    if (!pDoc)
        return;
    ++state.nLinesSeen;
    if (aCells.empty())
        return;
    // aValues holds the cells as they will be stored, aCells as they were read. The entry id and
    // the line quoted in a warning are taken from aCells, as escaping is meant for stored text.
    std::vector<std::wstring> aValues;
    aValues.reserve(aCells.size());
    for (const std::wstring& s : aCells)
        aValues.push_back(csvCellValue(pDoc, settings, s));

    // Once aFieldNames is filled, later lines are data. The names serve the rescue fields, and the
    // row itself makes no entry.
    if (settings.bIgnoreFirstRow && state.aFieldNames.empty() && (nLine < 2 || state.nLinesSeen <= 1))
    {
        state.aFieldNames = aValues;
        return;
    }

    tcDTD* pDTD = pDoc->GetDTD();
    if (!settings.bSplitColumns)
    {
        tcDebugContext ctx(L"csv!Multi");
        // In a word list the whole line is the headword. A headword the section already has is
        // left out, and since each new entry is inserted at once, that covers repeats within the
        // file as well.
        const std::wstring& sHeadword = aValues[0];
        if (!settings.bAlwaysCreateEntries && pSection->EntryExists(sHeadword.c_str()))
            return;
        tcEntry* pEntry = csvNewEntry(pDoc);
        if (!pEntry)
        {
            vkLogVisibleWarning(L"WARNING[LINE %d]:The schema has no entry element; line not imported", nLine);
            return;
        }
        pEntry->SetLemmaSign(sHeadword.c_str());
        pEntry->SetChanged(true, true);
        pEntry->SetNew(true, true);
        if (settings.bMarkIncomplete)
            pEntry->SetAttributeIByID(kCSVIncompleteAttributeID, 1);
        pSection->InsertEntry(pEntry);
        // Notes are found through the entry's section.
        if (!settings.sNotes.empty())
            tSetNotes(pEntry, pSection, settings.sNotes.c_str());
        // Needed only once the index exists; before that, the first look-up by id would collect
        // this entry from the section with the others.
        if (state.bIDsIndexed)
            state.mapIDs[pEntry->GetID()] = pEntry;
        ++nEntries;
        ++state.nCreated;
        return;
    }

    tcDebugInfo multi("csvMulti");
    std::vector<tcEntry*> aCandidates;
    size_t nStart = 0;
    // nStart = 1 keeps the id column out of the field loop. An id of 0, or one the section does
    // not have, finds nothing, and the look-up goes on with the headword if a column gives one.
    if (!settings.aColumns.empty() && settings.aColumns[0].sField == kCSVEntryIDField)
    {
        nStart = 1;
        const unsigned nID = static_cast<unsigned>(tStringToID(aCells[0].c_str()));
        if (nID != 0)
            if (tcEntry* p = csvFindByID(state, pSection, nID))
                aCandidates.push_back(p);
    }
    // The headword is asked only when the id gave no entry, so a match by id wins. Several entries
    // may share a headword, hence the vector.
    if (aCandidates.empty() && nHeadwordColumn >= 0 && !settings.bAlwaysCreateEntries &&
        static_cast<size_t>(nHeadwordColumn) < aValues.size())
        pSection->FindEntries(aValues[static_cast<size_t>(nHeadwordColumn)].c_str(), aCandidates);
    tcEntry* pNewEntry = nullptr;
    if (aCandidates.empty() || settings.bAlwaysCreateEntries)
    {
        pNewEntry = csvNewEntry(pDoc);
        if (!pNewEntry)
        {
            // Without an entry element the line can still fill existing entries it matched. Only
            // when there are none is it given up.
            if (aCandidates.empty())
            {
                vkLogVisibleWarning(L"WARNING[LINE %d]:The schema has no entry element; line not imported", nLine);
                return;
            }
        }
        else
        {
            // Placed at once by the headword its columns will give it, so
            // that writing the headword need not move it again.
            pNewEntry->SetLemmaSign(csvPlacementHeadword(state, pDTD, settings, nHeadwordColumn, aValues, nStart).c_str());
            aCandidates.push_back(pNewEntry);
            ++state.nCreated;
            pNewEntry->SetNew(true, true);
            pSection->InsertEntry(pNewEntry);
            if (state.bIDsIndexed)
                state.mapIDs[pNewEntry->GetID()] = pNewEntry;
        }
    }

    tcElement* pEntryType = pDTD->GetElementByID(kCSVEntryElementID);
    std::vector<tcEntry*> aRefused;
    // If three entries share the line's headword, bApplyToAll fills all three and adds 3 to
    // nEntries; without it only the first is filled.
    const size_t nProcess = settings.bApplyToAll ? aCandidates.size() : 1;
    for (size_t c = 0; c < nProcess && c < aCandidates.size(); ++c)
    {
        tcEntry* pEntry = aCandidates[c];
        if (pEntry != pNewEntry)
        {
            teChangedStatus eStatus = CHANGEDSTATUS_NONE;
            // An entry that was there before needs leave to be changed; one made for this line
            // does not. Refused entries are skipped, not counted in nEntries, and reported
            // together at the end.
            if (!tRequestModify(pEntry, &eStatus, true, nullptr))
            {
                aRefused.push_back(pEntry);
                continue;
            }
        }
        bool bChanged = pEntry == pNewEntry;
        // Cells that no field takes: those of columns assigned nothing (or a
        // field that does not resolve) and those after the last assigned
        // column. The rescue options apply to all of them alike.
        std::vector<size_t> aDiscarded;
        // z is the index of the assigned column and of its cell alike. A line may be shorter than
        // the assignment: its missing cells count as empty values, but are not put among the
        // discarded ones.
        for (size_t z = nStart; z < settings.aColumns.size(); ++z)
        {
            const tsCSVColumn& column = settings.aColumns[z];
            if (column.sField.find(L"::") == std::wstring::npos)
            {
                if (z < aValues.size())
                    aDiscarded.push_back(z);
                continue;
            }
            const tsCSVImportState::tsPath* pPath = csvResolvePath(state, pDTD, column.sField);
            if (!pPath)
            {
                if (z < aValues.size())
                    aDiscarded.push_back(z);
                continue;
            }
            const std::wstring sValue = z < aValues.size() ? aValues[z] : std::wstring();
            tcAttribute* pAttr = pPath->pAttribute;
            // Decides about empty cells. For an attribute an empty cell is written, which clears
            // an old value, unless bSkipEmptyValues is set. Text and references have no attribute,
            // so an empty cell never touches them.
            if (!((pAttr || !sValue.empty()) && (!settings.bSkipEmptyValues || !sValue.empty())))
                continue;
            // Walks down from the entry, element 0 of the path, to the element that takes the
            // value; for Entry::Sense::TE::Term that is Sense, then TE. The last existing child is
            // reused, so several columns of a line can fill one Sense. With an always-create
            // switch on, every level gets a new child instead, and does so again for each column.
            tcNode* pNode = pEntry;
            for (size_t e = 1; e < pPath->aElements.size() && pNode; ++e)
            {
                tcElement* pType = pPath->aElements[e];
                const int nHave = pNode->GetNumChildrenOfElementType(pType->GetID());
                if (nHave == 0 || settings.bAlwaysCreateChildren || column.nAlwaysCreateChildren > 0)
                {
                    tcNode* pChild = AllocateElementHelper(pType, pDoc);
                    if (pChild)
                        pNode->AddChildOrdered(pChild);
                    vkLog(L"createnewchild(%s)", pType->GetName());
                    pNode = pChild;
                }
                else
                {
                    vkLog(L"reuseexisting(%s)", pType->GetName());
                    pNode = pNode->GetNthChildOfElementType(pType->GetID(), nHave - 1);
                }
            }
            if (!pNode)
                continue;
            if (pNode->IsKindOfClass(NODE_REFERENCES))
            {
                // References wait until the whole file is in, because the entry they name may
                // stand on a later line.
                if (!sValue.empty())
                    pending[static_cast<tcReferences*>(pNode)].push_back(sValue);
            }
            else if (pPath->bText)
            {
                // A text node holds its characters as a field does; the
                // value is already escaped for storage.
                const std::wstring& sData = sValue;
                const std::vector<tcText*> aTexts = csvTextChildren(pNode);
                // With no text there yet a text node is made. A single one is replaced when it
                // differs, with a warning, and equal text is left alone.
                if (aTexts.empty())
                {
                    tcText* pText = new tcText();
                    pText->SetText(sData.c_str());
                    pNode->AddChildLast(pText);
                }
                else if (aTexts.size() > 1)
                {
                    // Text around inline elements: one value cannot say
                    // which run it replaces.
                    vkLogVisibleWarning(L"WARNING[LINE %d]:The text of %s holds inline elements; column %d left "
                                        L"unchanged [LemmaSign %s]",
                                        nLine, pNode->GetElement() ? pNode->GetElement()->GetName() : L"",
                                        static_cast<int>(z + 1), pEntry->GetLemmaSign());
                    continue;
                }
                else if (aTexts[0]->GetTextStr() != sData)
                {
                    vkLogVisibleWarning(L"WARNING[LINE %d]:Overwriting existing text [%s] with [%s] [Element %s] "
                                        L"[Column %d LemmaSign %s]",
                                        nLine, aTexts[0]->GetText(), sData.c_str(),
                                        pNode->GetElement() ? pNode->GetElement()->GetName() : L"",
                                        static_cast<int>(z + 1), pEntry->GetLemmaSign());
                    aTexts[0]->SetText(sData.c_str());
                }
            }
            else if (!pAttr)
                continue;
            else if (settings.bOverflowUnknownListItems && !sValue.empty() && pAttr->GetList() &&
                     pAttr->GetList()->FindByText(sValue.c_str()) == 0)
            {
                // The list attribute keeps its old value and its list stays as it was. The value
                // goes into a child of the entry instead: for column 3 under the header Colour, an
                // element named Column3ListVal.Colour.
                vkLogVisibleWarning(L"WARNING:Rescuing potentially discarded LIST ITEM at column %d:%s",
                                    static_cast<int>(z + 1), sValue.c_str());
                const std::wstring sName =
                    L"Column" + std::to_wstring(z + 1) + L"ListVal" + csvHeaderSuffix(state, settings, z);
                tcElement* pType = nullptr;
                tcAttribute* pRescue = pEntryType ? csvEnsureRescueElement(pDoc, pEntryType, sName, pType) : nullptr;
                if (pType)
                    csvAppendRescueNode(pDoc, pEntry, pType, pRescue, sValue);
            }
            else
            {
                const std::wstring sOld = pNode->GetAttributeDisplayAsString(pAttr, nullptr);
                // Only the loss of a different, non-empty value is reported; the write below
                // happens in either case. The raw cells are joined with bars so that the warning
                // shows the whole line.
                if (!sOld.empty() && sOld != sValue)
                {
                    std::wstring sRaw;
                    for (const std::wstring& s : aCells)
                        sRaw += s + L"|";
                    tcNode* pHolder = tGetNodeEntry(pNode);
                    tcEntry* pHolderEntry = dynamic_cast<tcEntry*>(pHolder);
                    vkLogVisibleWarning(L"WARNING[LINE %d]:Overwriting existing value [%s] with [%s] [Attribute "
                                        L"%s:%s] [Column %d LemmaSign %s] %s",
                                        nLine, sOld.c_str(), sValue.c_str(),
                                        pNode->GetElement() ? pNode->GetElement()->GetName() : L"",
                                        pAttr->GetName(), static_cast<int>(z + 1),
                                        pHolderEntry ? pHolderEntry->GetLemmaSign() : L"", sRaw.c_str());
                }
                pNode->SetAttributeDeprecatedByString(pAttr, sValue.c_str(), true, L",");
                // The entry was placed by its old headword; a later line's
                // look-up by headword must find it at its new place.
                if (pNode == pEntry && pEntry->GetParent() == pSection && pAttr->GetID() == kCSVHeadwordAttributeID &&
                    sOld != sValue)
                {
                    // An entry found by id can get another headword this way and has to be sorted
                    // in again. A new entry was already placed under the headword its column
                    // gives.
                    std::vector<tcEntry*> aMoved;
                    pSection->OnLemmaSignChanged(pEntry, aMoved, false);
                }
            }
            bChanged = true;
        }
        // With 3 assigned columns and 5 cells this adds the indexes 3 and 4, which are columns 4
        // and 5 of the file.
        for (size_t i = settings.aColumns.size(); i < aValues.size(); ++i)
            aDiscarded.push_back(i);
        // These columns are being dropped on purpose, so neither the rescue nor the warnings below
        // get to see them.
        if (settings.bLeaveOutUnassigned)
            aDiscarded.clear();
        for (const size_t i : aDiscarded)
        {
            const int nCol = static_cast<int>(i + 1);
            const std::wstring& sValue = aValues[i];
            if (settings.bRescueDiscardedValues && settings.bRescueIntoAttributes)
            {
                // An empty cell has nothing to rescue: no field for it.
                if (sValue.empty())
                    continue;
                const std::wstring sName = L"Column" + std::to_wstring(nCol) + L"_" + csvHeaderSuffix(state, settings, i);
                // Has to be asked before tCreateAttribute: afterwards the attribute exists, and
                // bNew would never be true.
                const bool bNew = pEntryType && !pEntryType->FindAttributeByName(sName.c_str());
                tcAttribute* pAttr = pEntryType ? tCreateAttribute(pDoc, pEntryType, sName.c_str(), ATTRDEF_IMPLIED,
                                                                   ATTR_CDATA, false, 0)
                                                : nullptr;
                if (!pAttr)
                {
                    vkLogVisibleWarning(L"Error creating attribute");
                    continue;
                }
                // Every entry of the type gets a slot for it: the entry XML
                // writes it only on the entries that were given a value.
                if (bNew)
                    tMarkAttributeGivenOnly(pDoc, pEntryType, pAttr);
                const std::wstring sOld = pEntry->GetAttributeDisplayAsString(pAttr, nullptr);
                // The same value again (a second import of a file) overwrites nothing.
                if (!sOld.empty() && sOld != sValue)
                    vkLogVisibleWarning(L"WARNING[LINE %d]:AutoAssignRescue:Overwriting existing value [%s] with "
                                        L"[%s] [Column %d LemmaSign %s Attribute %s]",
                                        nLine, sOld.c_str(), sValue.c_str(), nCol, pEntry->GetLemmaSign(),
                                        pAttr->GetName());
                pEntry->SetAttributeDisplayByString(pAttr, sValue.c_str(), false, L",");
            }
            else if (settings.bRescueDiscardedValues)
            {
                // The element's name has no underscore: Column4.Plural here, Column4_.Plural for
                // an attribute. ImportWithSettings shows these names in its question before the
                // import, so both places must build them alike.
                const std::wstring sName = L"Column" + std::to_wstring(nCol) + csvHeaderSuffix(state, settings, i);
                tcElement* pType = nullptr;
                tcAttribute* pAttr = pEntryType ? csvEnsureRescueElement(pDoc, pEntryType, sName, pType) : nullptr;
                if (pType && !sValue.empty())
                    csvAppendRescueNode(pDoc, pEntry, pType, pAttr, sValue);
            }
            else if (!sValue.empty())
                vkLogVisibleWarning(L"WARNING:Line %d Column %d:Data may be discarded: %s [entry %s] (try enable "
                                    L"rescue-discarded option, or assign fields to columns).",
                                    nLine, nCol, sValue.c_str(), pEntry->GetLemmaSign());
        }
        // Decides whether the entry gets the incomplete mark. Notes change every entry they are
        // written to; without notes it depends on whether a cell was written. nEntries goes up in
        // both cases.
        bool bMark;
        if (!settings.sNotes.empty())
        {
            tSetNotes(pEntry, pSection, settings.sNotes.c_str());
            ++nEntries;
            pEntry->SetChanged(true, true);
            bMark = true;
        }
        else
        {
            ++nEntries;
            if (bChanged)
                pEntry->SetChanged(true, true);
            bMark = bChanged;
        }
        if (settings.bMarkIncomplete && bMark)
            pEntry->SetAttributeIByID(kCSVIncompleteAttributeID, 1);
    }
    if (!aRefused.empty())
        csvTell(csvFormatCatalogueText(L"Some entries could not be modified (probably checked out by another user). "
                                 L"Entries: %d",
                                 {std::to_wstring(aRefused.size())}),
             tLocText("MESSAGETITLE_WARNING"), wxOK | wxICON_WARNING);
}

int csvFindHeadwordColumn(tcDTD* pDTD, const tsCSVImportSettings& settings)
{
    // Finds the first column that feeds the entry's headword. When every line makes a new entry no
    // match by headword is wanted, so the search is left out, and with -1 csvProcessLine does not
    // call FindEntries.
    if (settings.bAlwaysCreateEntries)
        return -1;
    for (size_t i = 0; i < settings.aColumns.size(); ++i)
    {
        const std::wstring& sField = settings.aColumns[i].sField;
        if (sField.find(L"::") == std::wstring::npos)
            continue;
        std::vector<tcElement*> aPath;
        tcAttribute* pAttr = nullptr;
        if (csvGEAA(pDTD, sField, aPath, pAttr) && pAttr && !aPath.empty() &&
            aPath.back()->GetID() == kCSVEntryElementID && pAttr->GetID() == kCSVHeadwordAttributeID)
            return static_cast<int>(i);
    }
    return -1;
}

std::vector<tsCSVUnassignedColumn> csvUnassignedColumns(tcDTD* pDTD, const tsCSVImportSettings& settings,
                                                        size_t nCells)
{
    // Applies csvProcessLine's rule for discarded cells to the widest line, so that the user can
    // be asked before anything is written. With 5 cells and the assignment A, nothing, B, where A
    // and B resolve, the result is the indexes 1, 3 and 4.
    std::vector<tsCSVUnassignedColumn> aOut;
    if (!settings.bSplitColumns)
        return aOut;
    const size_t nStart = !settings.aColumns.empty() && settings.aColumns[0].sField == kCSVEntryIDField ? 1 : 0;
    // Goes past the cells when more columns are assigned than the file has. A field that does not
    // resolve is still named there, but a column without a field is passed over, as it has no cell
    // to lose.
    for (size_t z = nStart; z < std::max(nCells, settings.aColumns.size()); ++z)
    {
        const std::wstring* pField = z < settings.aColumns.size() ? &settings.aColumns[z].sField : nullptr;
        if (pField && pField->find(L"::") != std::wstring::npos)
        {
            std::vector<tcElement*> aPath;
            tcAttribute* pAttr = nullptr;
            if (!csvGEAA(pDTD, *pField, aPath, pAttr) || aPath.empty())
                aOut.push_back({z, *pField});
        }
        else if (z < nCells)
            aOut.push_back({z, std::wstring()});
    }
    return aOut;
}

int csvResolveReferences(tcDocument* pDoc, tcLanguage* pSection, tCSVPendingRefs& pending)
{
    // Returns how many reference texts found no entry. The keys of pending are the nodes
    // themselves, so none of them may be deleted between the line that queued it and this call.
    int nUnresolved = 0;
    for (auto& item : pending)
    {
        tcReferences* pRefs = item.first;
        tcEntry* pHolder = dynamic_cast<tcEntry*>(tGetNodeEntry(pRefs));
        for (const std::wstring& sText : item.second)
        {
            vkLog(L"%s ---> %s", pHolder ? pHolder->GetLemmaSign() : L"", sText.c_str());
            std::wstring sType;
            std::wstring sRest = sText;
            bool bDone = false;
            // The cell may start with the reference type. For "see also cat" the whole text is
            // tried first, then "also cat" with the type "see", then "cat" with "see also". The
            // longest headword therefore wins, and one of several words is not cut up.
            while (!bDone)
            {
                std::vector<tcEntry*> aFound;
                pSection->FindEntries(sRest.c_str(), aFound);
                if (!aFound.empty())
                {
                    // sType still ends in the blank that divided the words. It is empty when the
                    // whole cell was a headword.
                    csvTrimWX(sType);
                    tcRefType* pType = tCreateCrossRefType(pDoc, wxString(sType));
                    if (pType)
                        pRefs->AddRefEntry(aFound[0], static_cast<unsigned>(pType->GetID()));
                    bDone = true;
                    break;
                }
                // No blank left means that the last word has failed too, and the reference stays
                // unresolved.
                const size_t nSpace = sRest.find(L' ');
                if (nSpace == std::wstring::npos)
                    break;
                sType += sRest.substr(0, nSpace + 1);
                sRest.erase(0, nSpace + 1);
            }
            if (bDone)
                continue;
            tcElement* pType = pRefs->GetElement();
            tcAttribute* pError =
                pType ? tCreateAttribute(pDoc, pType, L"Error", ATTRDEF_IMPLIED, ATTR_CDATA, false, 0) : nullptr;
            if (pError)
            {
                for (int s = 0; s < pDoc->GetNumStyleSets(); ++s)
                    if (tcStyles* pStyles = pDoc->GetStyleSet(s))
                        if (tcStyleAttribute* pStyle = pStyles->FindAttributeStyle(pType, pError))
                            pStyle->SetColourF(L"FF0000");
                // Several failures on one node are joined in its Error attribute: if "cat" is
                // there already, "dog" makes it "cat,dog".
                std::wstring sOld = pRefs->GetAttributeS(pError);
                if (!sOld.empty())
                    sOld += L",";
                pRefs->SetAttributeS(pError, (sOld + sText).c_str());
            }
            ++nUnresolved;
        }
    }
    return nUnresolved;
}

// ---- the IO type ----

CImporterCSV::CImporterCSV() { tDebugContextEnter(L"ImportCSV"); }

CImporterCSV::~CImporterCSV() { tDebugContextLeave(L"ImportCSV"); }

int CImporterCSV::OpenDatasource(const wchar_t* sSource)
{
    // Only the path is kept, so a missing file is not noticed here but when ImportWithSettings
    // opens it. A null source gives an empty path.
    m_sDatasource = sSource ? wxString(sSource) : wxString();
    return 1;
}

wxString CImporterCSV::GetDatasource() { return m_sDatasource; }

std::wstring CImporterCSV::GetDatasourcePath() { return m_sDatasource.ToStdWstring(); }

int CImporterCSV::LoadDictionary(int& nPercent, wchar_t* sMessage)
{
    tcDebugContext ctx(L"CSV_Load");
    if (!m_pDoc)
    {
        AddLoadError(L"Doc pointer NULL");
        return -1;
    }
    // A new document only: replacing a root would lose its tree.
    if (m_pDoc->GetDocumentRoot())
    {
        AddLoadError(L"The CSV importer opens into a new document only; this document already has content. Use "
                     L"File, Import to merge into it.");
        return -1;
    }
    tcDTD* pDTD = m_pDoc->GetDTD();
    // A document whose schema already has element types keeps it. The defaults have to be in place
    // before the root is allocated below, because that asks for an element type by id.
    if (pDTD && pDTD->GetNumElements() == 0)
    {
        CreateDefaultVantorDTD(m_pDoc);
        CreateDefaultEntities(m_pDoc);
        SetupDefaultAutonumbering(m_pDoc);
        CreateDefaultRefLabels(m_pDoc);
    }
    m_pDoc->SetupDefaultSorting();
    tcDictionary* pRoot = dynamic_cast<tcDictionary*>(m_pDoc->AllocateElementByID(1, true, false));
    if (!pRoot)
    {
        AddLoadError(L"The schema has no dictionary element");
        return -1;
    }
    m_pDoc->SetDictionary(pRoot);
    pRoot->Create(L"", L"", 0, L"", 0, L"-", L"Wordlist/CSV Importer");
    // ImportWithSettings imports into the selected section, and an index left from another
    // document need not fit this one.
    g_App.nSelectedSection = 0;
    return LoadMerge(nPercent, sMessage);
}

int CImporterCSV::LoadMerge(int&, wchar_t*)
{
    tcDebugContext ctx(L"CSV_Merge");
    if (!m_pDoc)
    {
        tSoftAssert(false, __FILE__, __LINE__, "m_pDoc!=NULL");
        AddLoadError(L"Doc pointer NULL");
        return -1;
    }
    if (!tPromptMayShowModal())
    {
        // No dialog can ask: the settings stored in the options decide.
        vkLog(L"CImporterCSV::LoadMerge: no dialog can be shown; importing with the settings under %s",
              CSVIMPORT_SETTINGS_PATH);
        tsCSVImportSettings settings;
        tsCSVFormat format;
        csvSettingsFromOptions(GetDatasourcePath(), settings, format);
        // With no column assigned every cell would count as unassigned, and with rescue on each
        // column would add a field to the schema with nobody there to ask.
        if (settings.bSplitColumns && settings.aColumns.empty())
            return Refuse(std::wstring(L"no column of the file is assigned to a field (the option ") +
                          CSVIMPORT_SETTINGS_PATH + L" Columns is empty)");
        // While this is set ImportWithSettings refuses with a logged reason at the points where it
        // would otherwise show an error message, and skips its questions. The former value is put
        // back so that a later import through the dialog asks again.
        const bool bWas = m_bUnattended;
        m_bUnattended = true;
        const int n = ImportWithSettings(settings, format);
        m_bUnattended = bWas;
        return n;
    }
    tsCSVImportSettings settings;
    tsCSVFormat format;
    {
        // The settings are copied out before the scope ends, and the dialog is destroyed before
        // the import starts. Cancel returns 0, which is no error.
        CDlgImportCSV dlg(nullptr, m_pDoc, GetDatasourcePath());
        if (dlg.ShowModal() != wxID_OK)
            return 0;
        dlg.OnOK();
        settings = dlg.m_Settings;
        format.sSeparator = dlg.m_sSeparator;
        format.sQualifier = dlg.m_sQualifier;
    }
    return ImportWithSettings(settings, format);
}

// Runs the import with settings that are already decided: a first pass reads and counts, the
// questions follow, and the second pass writes. Returns -1 when it refuses and 0 otherwise, also
// when the user answers No. m_nCreated and m_nUpdated are set only when the second pass has run.
int CImporterCSV::ImportWithSettings(tsCSVImportSettings& settings, const tsCSVFormat& format)
{
    if (!m_pDoc)
    {
        AddLoadError(L"Doc pointer NULL");
        return -1;
    }
    tcDictionary* pRoot = m_pDoc->GetDictionary();
    // A document read as generic XML has none.
    if (!pRoot || pRoot->GetNumSections() <= 0)
        return Refuse(L"the document has no language section to import into");
    int nSection = g_App.nSelectedSection;
    if (nSection < 0 || nSection >= pRoot->GetNumSections())
    {
        vkLog(L"CImporterCSV: selected section %d is not a section of the document; importing into the first",
              nSection);
        nSection = 0;
    }
    tcLanguage* pSection = pRoot->GetLanguage(nSection);
    if (!pSection)
        return Refuse(L"the document has no language section to import into");

    // csvProcessLine looks only at the flags, so the advanced options are copied into them here.
    // What the flags held before is overwritten; a caller who wants another value has to set it in
    // settings.Options.
    const bool bRowNumber = settings.Options.GetBool(L"", L"TreatRowNumberAsExtraFirstColumn", false);
    const int nRowOffset = static_cast<int>(settings.Options.GetInt(L"", L"RowNumberAsExtraFirstColumnOffset", 0));
    settings.bRescueDiscardedValues = settings.Options.GetBool(L"", L"RescueDiscardedValues", true);
    settings.bRescueIntoAttributes = settings.Options.GetBool(L"", L"RescueIntoAttributes", true);
    settings.bUseFirstRowForAutoFieldNames = settings.Options.GetBool(L"", L"UseFirstRowForAutoFieldNames", true);
    settings.bOverflowUnknownListItems = settings.Options.GetBool(L"", L"OverflowUnknownListItems", true);

    if (settings.bSplitColumns && settings.aColumns.empty() && !settings.bRescueDiscardedValues &&
        !settings.bRescueIntoAttributes)
    {
        if (m_bUnattended)
            return Refuse(tLocText("IMPORTCSV_NOFIELDS"));
        csvTell(tLocText("IMPORTCSV_NOFIELDS"), tLocText("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR);
        return 0;
    }
    int nKind = 0;
    teEncoding nEncoding = 0;
    bool bNotUTF8 = false;
    FILE* pFile = csvOpenFile(GetDatasourcePath(), nKind, nEncoding, &bNotUTF8);
    if (!pFile)
    {
        if (m_bUnattended)
            return Refuse(tLocText("FILE_COULD_NOT_OPEN") + L" " + GetDatasourcePath());
        csvTell(tLocText("FILE_COULD_NOT_OPEN"), tLocText("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR);
        return 0;
    }
    tcDTD* pDTD = m_pDoc->GetDTD();
    const int nHeadwordColumn = csvFindHeadwordColumn(pDTD, settings);
    if (bNotUTF8)
        vkLogVisibleWarningStr(L"CSV import: " + GetDatasourcePath() + L" is not UTF-8 text; it is read as " +
                               vkGetEncodingName(nEncoding).ToStdWstring());
    tcTextFileLineReader reader(pFile, nKind, nEncoding);
    std::wstring sLine;
    int nLines = 0;
    // Lines the encoding could not read: named, never dropped in silence.
    std::vector<int> aUnreadable;
    // The header row is read but never imported: the questions count the
    // lines that are.
    int nHeaderLines = 0;
    // The most cells a line has, for the check of what can be stored.
    size_t nWidest = 0;
    // The cells of the header row (when there is one) and of the first data
    // line, to name the columns in the questions.
    std::vector<std::wstring> aHeader, aFirst;
    // Lines whose headword the section already has, or an earlier line gave:
    // they fill an existing entry instead of making one.
    int nKnownHeadwords = 0;
    std::set<std::wstring> setSeen;
    const std::wstring sCountSep = csvEffectiveSeparator(format.sSeparator);
    {
        std::unique_ptr<wxBusyInfo> pBusy;
        if (tPromptMayShowModal())
            pBusy.reset(new wxBusyInfo(wxString(tLocText("IMPORTCSV_PLEASEWAIT"))));
        // As the line import takes it: only a first line that is not empty
        // is the header row.
        bool bHeaderDone = !settings.bIgnoreFirstRow;
        // The end is tested after the record is used, since the last line may have no line break.
        // nRead starts at 1 and counts empty records too.
        for (int nRead = 1;; ++nRead)
        {
            bool bUndecoded = false;
            csvReadRecord(reader, settings.bSplitColumns, format.sSeparator, format.sQualifier, sLine, &bUndecoded);
            if (bUndecoded)
                aUnreadable.push_back(nRead);
            if (nRead > 1)
                bHeaderDone = true;
            if (!sLine.empty())
            {
                ++nLines;
                std::vector<std::wstring> aCells{sLine};
                if (settings.bSplitColumns)
                {
                    aCells = csvSplitCells(sLine, format.sSeparator, format.sQualifier);
                    if (bRowNumber)
                        aCells.insert(aCells.begin(), std::to_wstring(nRowOffset + nLines));
                    nWidest = std::max(nWidest, aCells.size());
                }
                if (!bHeaderDone)
                {
                    aHeader = aCells;
                    bHeaderDone = true;
                    nHeaderLines = 1;
                }
                else
                {
                    if (aFirst.empty())
                        aFirst = aCells;
                    // In a word list the whole line is cell 0 and the headword. In a split file -1
                    // means that no column feeds the headword, and nothing is counted.
                    const int nColumn = settings.bSplitColumns ? nHeadwordColumn : 0;
                    if (!settings.bAlwaysCreateEntries && nColumn >= 0 &&
                        static_cast<size_t>(nColumn) < aCells.size())
                    {
                        const std::wstring sHeadword =
                            csvCellValue(m_pDoc, settings, aCells[static_cast<size_t>(nColumn)]);
                        // insert reports false for a headword that an earlier line gave. For the
                        // lines cat, dog, cat and an empty section, the third line raises the
                        // count to 1.
                        if (!setSeen.insert(sHeadword).second || pSection->EntryExists(sHeadword.c_str()))
                            ++nKnownHeadwords;
                    }
                }
            }
            if (feof(pFile) || ferror(pFile))
                break;
        }
    }
    const int nDataLines = nLines - nHeaderLines;
    // A file with nothing but a header row ends here as well: 1 line less 1 header line is 0. The
    // progress value below divides by nLines and relies on this return.
    if (nDataLines == 0)
    {
        tCloseTextFile(pFile);
        if (m_bUnattended)
            return Refuse(tLocText("IMPORTCSV_FILE_EMPTY"));
        csvTell(tLocText("IMPORTCSV_FILE_EMPTY"), tLocText("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR);
        return 0;
    }
    // Columns no field takes: with rescue on they would each add a field to
    // the schema, so the user decides first; with rescue off they are lost.
    const std::vector<tsCSVUnassignedColumn> aUnassigned = csvUnassignedColumns(pDTD, settings, nWidest);
    if (!aUnassigned.empty() && m_bUnattended)
    {
        // As the options say, without a question: rescued or left out.
        vkLog(L"CImporterCSV: %d column(s) no field takes are %s", static_cast<int>(aUnassigned.size()),
              settings.bRescueDiscardedValues ? L"kept" : L"left out");
        if (!settings.bRescueDiscardedValues)
            settings.bLeaveOutUnassigned = true;
    }
    else if (!aUnassigned.empty())
    {
        // Numbers columns from 1 and adds the header cell, or else the first data line's value, as
        // in Column 4 ("Plural").
        auto name = [&](size_t z) {
            std::wstring s = L"Column " + std::to_wstring(z + 1);
            if (z < aHeader.size() && !aHeader[z].empty())
                s += L" (\"" + aHeader[z] + L"\")";
            else if (z < aFirst.size() && !aFirst[z].empty())
                s += L" (first value \"" + aFirst[z] + L"\")";
            return s;
        };
        std::wstring sList;
        for (const tsCSVUnassignedColumn& c : aUnassigned)
            sList += L"\n" + name(c.nColumn) +
                     (c.sMissingField.empty() ? L": no field is assigned to it"
                                              : L": the document has no field " + c.sMissingField);
        const bool bRescue = settings.bRescueDiscardedValues;
        std::wstring sText = L"No field of the document takes these columns of the file:\n" + sList;
        long nStyle = wxYES_NO | wxICON_WARNING;
        if (bRescue)
        {
            std::wstring sNames;
            for (const tsCSVUnassignedColumn& c : aUnassigned)
            {
                const size_t z = c.nColumn;
                const std::wstring sSuffix = settings.bUseFirstRowForAutoFieldNames && z < aHeader.size() &&
                                                     !aHeader[z].empty()
                                                 ? L"." + aHeader[z]
                                                 : std::wstring();
                sNames += (sNames.empty() ? L"" : L", ") + std::wstring(L"Column") + std::to_wstring(z + 1) +
                          (settings.bRescueIntoAttributes ? L"_" : L"") + sSuffix;
            }
            sText += std::wstring(L"\n\nYes: keep them, each in a new ") +
                     (settings.bRescueIntoAttributes ? L"attribute of the entry" : L"element under the entry") +
                     L" (" + sNames + L"); this adds " + (aUnassigned.size() > 1 ? L"them" : L"it") +
                     L" to the document's schema.\nNo: leave these columns out.\nCancel: import nothing.";
            nStyle = wxYES_NO | wxCANCEL | wxICON_QUESTION;
        }
        else
            sText += L"\n\nTheir values would be left out. Import the other columns anyway?";
        const int nAnswer = csvTell(sText, tLocText("MESSAGETITLE_WARNING"), nStyle, wxNO);
        // With rescue on there are three ways out: Yes keeps the columns, No leaves them out and
        // goes on, anything else ends the import. With rescue off there is nothing to keep, and
        // only Yes goes on.
        if (bRescue ? (nAnswer != wxYES && nAnswer != wxNO) : nAnswer != wxYES)
        {
            tCloseTextFile(pFile);
            return 0;
        }
        if (!bRescue || nAnswer == wxNO)
        {
            // Both flags are needed. The first turns the rescue off; the second keeps csvSplitLine
            // and csvProcessLine from warning about every cell that is left out by choice.
            settings.bRescueDiscardedValues = false;
            settings.bLeaveOutUnassigned = true;
        }
    }
    // A section made without a name is named by its place.
    std::wstring sSectionName = pSection->GetName().ToStdWstring();
    if (sSectionName.empty())
        sSectionName = L"Section " + std::to_wstring(nSection + 1);
    std::wstring sConfirm =
        csvFormatCatalogueText(tLocText("IMPORTCSV_WARN"), {std::to_wstring(nDataLines), sSectionName});
    // Two texts are needed because csvProcessLine treats these lines in two ways: a word list
    // skips them, a split file writes them into entries that exist. They are told before the
    // confirmation, since values can be replaced.
    if (nKnownHeadwords > 0)
    {
        const std::wstring sCount = std::to_wstring(nKnownHeadwords);
        std::wstring sKnown =
            sCount + (nKnownHeadwords == 1 ? L" line has a headword" : L" lines have a headword") +
            L" that the section already has or that an earlier line of the file gives: ";
        if (!settings.bSplitColumns)
            sKnown += nKnownHeadwords == 1 ? L"it is left out." : L"they are left out.";
        else
            sKnown += std::wstring(L"their values go into ") +
                      (settings.bApplyToAll ? L"every entry of that headword" : L"the first entry of that headword") +
                      L" and replace the values it has in those fields. To make a new entry for each line "
                      L"instead, answer No and tick \"" +
                      tLocText("IMPORTCSV_ALWAYS_CREATE") + L"\".";
        sConfirm = sKnown + L"\n\n" + sConfirm;
    }
    // Nothing has changed yet: No is the safe answer.
    if (!m_bUnattended && csvTell(sConfirm, tLocText("MESSAGETITLE_CONFIRM"), wxYES_NO | wxICON_QUESTION, wxNO) != wxYES)
    {
        tCloseTextFile(pFile);
        return 0;
    }
    Evt_DTDStructureHasChanged.Trigger(this, pDTD);

    tcDebugContext importing(L"CSV_Importing");
    tsCSVImportState state;
    int nEntries = 0;
    tCSVPendingRefs pending;
    const std::wstring sTitle = tLocText("IMPORTCSV_IMPORTING");
    tcProgressDialog progress;
    progress.Init(sTitle, sTitle + std::wstring(43, L' '), 100, 7);
    vkLog(L"CImporterCSV::LoadMerge: Importing from %s", GetDatasourcePath().c_str());
    // The first pass left the file at its end with the flag set. Flags, position and the reader's
    // state are all reset, so that the second pass starts from the first record again.
    clearerr(pFile);
    tResetTextFilePointer(pFile, nKind);
    reader.Init(pFile, nKind, nEncoding);
    const std::wstring sSep = csvEffectiveSeparator(format.sSeparator);
    for (int nRow = 1;; ++nRow)
    {
        csvReadRecord(reader, settings.bSplitColumns, format.sSeparator, format.sQualifier, sLine);
        // Taken right after the read and used at the end of the loop, so a last record that ends
        // with the file is still imported.
        const bool bEnd = feof(pFile) || ferror(pFile);
        // The row number becomes the first cell, and the assigned columns count from it: with an
        // offset of 100, row 3 starts with 103. It is joined with the effective separator, because
        // that is what the line will be split at.
        if (bRowNumber && settings.bSplitColumns)
            sLine = std::to_wstring(nRowOffset + nRow) + sSep + sLine;
        csvImportLine(state, nRow, sLine.c_str(), pSection, settings, format.sSeparator, format.sQualifier,
                      nHeadwordColumn, nEntries, pending);
        if (bEnd || progress.ShouldUpdate())
        {
            // The lines take the bar up to 90 percent: row 51 of 100 lines gives 90 * 50 / 100 =
            // 45. nLines leaves out empty records but nRow does not, so the value can pass 90 and
            // is capped.
            unsigned nValue = static_cast<unsigned>(90.0f * static_cast<float>(nRow - 1) / static_cast<float>(nLines));
            progress.Update(nValue > 90 ? 90 : nValue, sTitle);
        }
        if (bEnd)
            break;
    }
    tCloseTextFile(pFile);
    const int nUnresolved = csvResolveReferences(m_pDoc, pSection, pending);
    if (nUnresolved > 0)
        AddLoadError(wxString::Format(L"Some cross-references could not be resolved (%d). They have been added under "
                                      L"a 'References::Error' attribute; the Filter function can be used to find "
                                      L"and correct these.",
                                      nUnresolved));
    progress.Update(100, std::wstring(18, L' '));
    // Homonym numbers, the dirty mark and the event come once for the whole import instead of once
    // an entry. A run that processed no entry skips all three.
    if (nEntries > 0)
    {
        m_pDoc->SetDirty();
        tFixLangHomonymNumbers(pSection, false);
        Evt_LemmasInserted.Trigger(this, pSection);
    }
    progress.Done();
    // How many of them are new: a second import of a file updates what the
    // first one made.
    const int nCreated = std::min(state.nCreated, nEntries);
    // nCreated was capped at nEntries, so the difference cannot be negative. With 10 entries
    // processed and 4 of them new, 6 were updated.
    m_nCreated = nCreated;
    m_nUpdated = nEntries - nCreated;
    vkLog(L"CImporterCSV: %d entries made, %d updated from %d lines of %s", m_nCreated, m_nUpdated, nDataLines,
          GetDatasourcePath().c_str());
    std::wstring sNotRead;
    if (!aUnreadable.empty())
    {
        std::wstring sNumbers;
        // Names at most 20 lines: of 23 the first 20 are listed, followed by "and 3 more".
        for (size_t z = 0; z < aUnreadable.size() && z < 20; ++z)
            sNumbers += (z ? L", " : L"") + std::to_wstring(aUnreadable[z]);
        if (aUnreadable.size() > 20)
            sNumbers += L" and " + std::to_wstring(aUnreadable.size() - 20) + L" more";
        sNotRead = L"CSV import of " + GetDatasourcePath() + L" not complete: " +
                   (aUnreadable.size() == 1 ? L"line " : L"lines ") + sNumbers + L" could not be read as " +
                   vkGetEncodingName(nKind == 0 ? nEncoding : kCSVEncodingUTF8).ToStdWstring() +
                   L" and nothing of " + (aUnreadable.size() == 1 ? L"it" : L"them") + L" was imported";
        AddLoadError(wxString(sNotRead));
        vkLogVisibleWarningStr(sNotRead);
    }
    csvTell(csvFormatCatalogueText(tLocText("IMPORTCSV_SUMMARY"), {std::to_wstring(nEntries), std::to_wstring(nDataLines)}) +
                L" " + std::to_wstring(nCreated) + L" new, " + std::to_wstring(nEntries - nCreated) + L" updated." +
                (sNotRead.empty() ? L"" : L"\n\n" + sNotRead + L"."),
            L"Message", wxOK | wxCENTRE);
    return 0;
}

tcIO* AllocateIO_CSVImporter() { return new CImporterCSV(); }

// sPath is set only when the result is true. The longest path taken has 65,535 characters, which
// leaves room for the closing zero in the caller's buffer.
bool SelectDataSource_CSVImporter(std::wstring& sPath)
{
    tcDebugInfo di("SelectDataSource_CSVImporter");
    // Delimited files as spreadsheets and localisation tools name them.
    const std::wstring sFilter = tLocText("FILETYPE_CSV") + L", TSV, " + tLocText("FILETYPE_TEXT") +
                                 L" (*.csv;*.tsv;*.txt)|*.csv;*.tsv;*.txt|" + tLocText("FILETYPE_CSV") +
                                 L" (*.csv)|*.csv|TSV (*.tsv)|*.tsv|" + tLocText("FILETYPE_TEXT") +
                                 L" (*.txt)|*.txt|" + tLocText("FILETYPE_ALL") + L" (*.*)|*.*";
    const std::wstring sChosen = tDlgFileOpen(sFilter, std::wstring(), std::wstring(), std::wstring(), true);
    if (sChosen.empty())
        return false;
    // The caller's data-source buffer holds 65,536 characters.
    if (sChosen.size() >= 65536)
    {
        vkLogError(L"CSV import: the chosen path is too long (%d characters)", static_cast<int>(sChosen.size()));
        return false;
    }
    sPath = sChosen;
    return true;
}

// Records the reason with the file's path and returns -1, so that a caller can end with a single
// return Refuse(...) statement.
int CImporterCSV::Refuse(const std::wstring& sReason)
{
    const std::wstring sText = L"CSV import of " + GetDatasourcePath() + L" not done: " + sReason;
    AddLoadError(wxString(sText));
    // Where the caller of a batch run looks.
    vkLogVisibleWarningStr(sText);
    return -1;
}

const wchar_t* const CSVIMPORT_SETTINGS_PATH = L"/Importers/CSV";

void DeclareCSVImportOptions()
{
    // Names and defaults have to agree with those csvSettingsFromOptions asks for. Without an
    // options object nothing is declared, and that function then falls back on its own defaults.
    tcOptions* p = tGetOptions();
    if (!p)
        return;
    const std::wstring sPath = CSVIMPORT_SETTINGS_PATH;
    const struct
    {
        teVarType eType;
        const wchar_t* sName;
        const wchar_t* sDefault;
        const wchar_t* sDescription;
    } aOptions[] = {
        {tTYPE_STRING, L"Columns", L"",
         L"CSV import without a dialog (a batch run or a script): the field each column fills, in column order, "
         L"separated by '|', as the import dialog lists them (for example Entry::LemmaSign|Entry::Sense::TE::Term); "
         L"an empty item fills nothing."},
        {tTYPE_STRING, L"Separator", L"",
         L"CSV import without a dialog: the field separator (\\t for a tab); empty guesses it from the first lines."},
        {tTYPE_STRING, L"Qualifier", L"\"", L"CSV import without a dialog: the text qualifier."},
        {tTYPE_BOOL, L"SplitColumns", L"ON", L"CSV import without a dialog: OFF reads a word list, one headword a line."},
        {tTYPE_BOOL, L"IgnoreFirstRow", L"OFF", L"CSV import without a dialog: the first line is a header row."},
        {tTYPE_BOOL, L"AlwaysCreateEntries", L"OFF",
         L"CSV import without a dialog: every line makes a new entry, also where the headword exists."},
        {tTYPE_BOOL, L"ApplyToAll", L"OFF",
         L"CSV import without a dialog: a line fills every entry of its headword, not only the first."},
        {tTYPE_BOOL, L"AlwaysCreateChildren", L"OFF",
         L"CSV import without a dialog: values always go into new child elements."},
        {tTYPE_BOOL, L"SkipEmptyValues", L"OFF", L"CSV import without a dialog: empty values are not written."},
        {tTYPE_BOOL, L"MarkIncomplete", L"ON", L"CSV import without a dialog: filled entries are marked incomplete."},
        {tTYPE_BOOL, L"LeaveMarkup", L"OFF", L"CSV import without a dialog: '%' sequences stay inline markup."},
        {tTYPE_BOOL, L"RescueDiscardedValues", L"ON",
         L"CSV import without a dialog: values of columns no field takes are kept in new fields (OFF leaves them "
         L"out)."},
        {tTYPE_STRING, L"Notes", L"", L"CSV import without a dialog: notes written to the entries it fills."},
    };
    for (const auto& o : aOptions)
        p->AddProperty(o.eType, sPath, o.sName, o.sDefault, o.sDescription, tMETATYPE_UNSPECIFIED);
}

void csvSettingsFromOptions(const std::wstring& sPath, tsCSVImportSettings& settings, tsCSVFormat& format)
{
    // Fills the settings for a run without a dialog. Without an options object each value takes
    // the default written at its call. sPath serves only to guess the separator when none is
    // stored.
    const tcOptions* p = tGetOptions();
    const std::wstring sBase = CSVIMPORT_SETTINGS_PATH;
    auto text = [&](const wchar_t* sName, const wchar_t* sDefault) {
        return p ? p->GetString(sBase, sName, sDefault).ToStdWstring() : std::wstring(sDefault);
    };
    auto flag = [&](const wchar_t* sName, bool bDefault) { return p ? p->GetBool(sBase, sName, bDefault) : bDefault; };
    settings.bSplitColumns = flag(L"SplitColumns", true);
    settings.bIgnoreFirstRow = flag(L"IgnoreFirstRow", false);
    settings.bAlwaysCreateEntries = flag(L"AlwaysCreateEntries", false);
    settings.bApplyToAll = flag(L"ApplyToAll", false);
    settings.bAlwaysCreateChildren = flag(L"AlwaysCreateChildren", false);
    settings.bSkipEmptyValues = flag(L"SkipEmptyValues", false);
    settings.bMarkIncomplete = flag(L"MarkIncomplete", true);
    settings.bLeaveMarkup = flag(L"LeaveMarkup", false);
    settings.sNotes = text(L"Notes", L"");
    // Goes into settings.Options and not into the flag, because ImportWithSettings copies the flag
    // from there and would overwrite it.
    settings.Options.SetBool(L"", L"RescueDiscardedValues", flag(L"RescueDiscardedValues", true));
    settings.aColumns.clear();
    const std::wstring sColumns = text(L"Columns", L"");
    if (!sColumns.empty())
    {
        std::vector<std::wstring> aFields;
        tcStrTok::StrTokFast(sColumns.c_str(), aFields, L'|');
        for (std::wstring& sField : aFields)
        {
            csvTrimWX(sField);
            tsCSVColumn column;
            // A blank item still takes up its column: in A| |B the field B belongs to column 3.
            column.sField = sField.empty() ? tLocText("IMPORTCSV_NOTHING") : sField;
            settings.aColumns.push_back(column);
        }
    }
    // Read before the separator, because the guess needs the qualifier to pass over separators
    // inside quoted cells.
    format.sQualifier = text(L"Qualifier", L"\"");
    format.sSeparator = text(L"Separator", L"");
    if (format.sSeparator.empty())
        format.sSeparator = csvGuessSeparator(sPath, format.sQualifier);
}

std::wstring csvGuessSeparator(const std::wstring& sPath, const std::wstring& sQualifier)
{
    int nKind = 0;
    teEncoding nEncoding = 0;
    FILE* pFile = csvOpenFile(sPath, nKind, nEncoding);
    if (!pFile)
        return L",";
    tcTextFileLineReader reader(pFile, nKind, nEncoding);
    std::vector<std::wstring> aLines;
    std::wstring sLine;
    while (aLines.size() < 10)
    {
        sLine.clear();
        reader.ReadLineIntoStr(sLine);
        if (!sLine.empty())
            aLines.push_back(sLine);
        if (feof(pFile) || ferror(pFile))
            break;
    }
    tCloseTextFile(pFile);
    const wchar_t cQuote = sQualifier.empty() ? 0 : sQualifier[0];
    static const struct
    {
        wchar_t c;
        const wchar_t* sTyped;
    } aCandidates[] = {{L'\t', L"\\t"}, {L';', L";"}, {L',', L","}, {L'|', L"|"}};
    const wchar_t* sBest = L",";
    size_t nBest = 0;
    for (const auto& cand : aCandidates)
    {
        // The same number of separators outside quoted cells on every line.
        size_t nCount = 0;
        bool bSame = !aLines.empty();
        for (size_t i = 0; i < aLines.size() && bSame; ++i)
        {
            size_t n = 0;
            bool bQuoted = false;
            for (wchar_t c : aLines[i])
            {
                // A doubled quote inside a quoted cell toggles twice and leaves the state as it
                // was. With an empty qualifier cQuote is 0 and nothing counts as quoted.
                if (cQuote && c == cQuote)
                    bQuoted = !bQuoted;
                else if (!bQuoted && c == cand.c)
                    ++n;
            }
            // The first line sets the count that the others have to equal. A single line without
            // the separator, or with another number of them, rules the candidate out.
            if (i == 0)
                nCount = n;
            bSame = n > 0 && n == nCount;
        }
        // Strictly greater, so that on equal counts the candidate listed first is kept, in the
        // order tab, semicolon, comma, bar.
        if (bSame && nCount > nBest)
        {
            sBest = cand.sTyped;
            nBest = nCount;
        }
    }
    return sBest;
}

void Init_CSVImporter()
{
    DeclareCSVImportOptions();
    // The registry may be null. The options are declared before this test and so exist in either
    // case.
    if (g_pIORegistry)
        g_pIORegistry->RegisterIO(g_CSVImporterGUID, 0x8A0, L"csv", tLocText("DATASOURCE_CSV").c_str(),
                                  &AllocateIO_CSVImporter, &SelectDataSource_CSVImporter);
}
