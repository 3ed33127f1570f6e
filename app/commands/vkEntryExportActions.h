// Entry-list actions that write entries to files: one line per entry in a
// text, HTML or XML rendering, and the instant snapshot backup (a new
// folder with a metadata file and up to three line files).
#pragma once

#include "commands/vkEntryListActions.h"

#include <cstdio>
#include <map>
#include <string>

class wxDateTime;

// Renderings of a line file.
enum : int
{
    EXPORT_LINE_TEXT = 0,
    EXPORT_LINE_HTML = 1,
    EXPORT_LINE_XML = 3
};

// tcEntryListActionExport writes one line per entry to its file: the
// entry's node ID and a tab (with bOutputEntryID), then the rendering with
// its line breaks folded, so that every record stays on one line. Any kind
// other than text and XML renders HTML.
class tcEntryListActionExport : public tcActionEntries
{
public:
    tcEntryListActionExport(tiSectionFace* pSection, int nKind, bool bOutputEntryID)
        : m_pSection(pSection), m_nKind(nKind), m_bOutputEntryID(bOutputEntryID)
    {
    }
    ~tcEntryListActionExport() override;
    std::wstring GetName() const override;
    // Asks for the output file with the save dialog (which asks before
    // replacing a file) and creates it; false on cancel, without a user or
    // when the file cannot be created.
    bool InitialConfigure(tcDocument* pDoc, tcProperties* pProperties) override;
    void DoStuffToEntry(tcDocument* pDoc, tcEntry* pEntry, int nPass) override;
    void Finish(tcDocument* pDoc) override;

    // Creates (or empties) the file at the path as UTF-8 with a mark.
    bool OpenFile(const std::wstring& sPath);
    // The line of an entry, without its line feed; false when it cannot be
    // rendered (HTML without a window).
    bool RenderLine(tcEntry* pEntry, std::string& sLine);

    tiSectionFace* m_pSection;
    FILE* m_pFile = nullptr;
    int m_nKind;
    bool m_bOutputEntryID;
    std::wstring m_sPath;
};

// The text rendering's folding: line breaks become spaces, the ends are
// trimmed and three passes halve runs of spaces.
std::wstring tFoldExportText(const std::wstring& sText);

// tcEntryListActionExportInsta makes an instant snapshot backup under the
// documents folder's "Snapshots" folder; its members write the line files.
class tcEntryListActionExportInsta : public tcActionEntriesBatch
{
public:
    tcEntryListActionExportInsta(tiSectionFace* pSection, bool bHTML, bool bText, bool bXML)
        : m_pSection(pSection), m_bText(bText), m_bHTML(bHTML), m_bXML(bXML)
    {
    }
    std::wstring GetName() const override;
    // Asks for the settings and a label, makes the folder, writes the
    // metadata and opens the member files; false on cancel or when no file
    // could be created.
    bool InitialConfigure(tcDocument* pDoc, tcProperties* pProperties) override;

    tiSectionFace* m_pSection;
    bool m_bText;
    bool m_bHTML;
    bool m_bXML;
    // The folder of the last InitialConfigure; empty before.
    std::wstring m_sFolder;
};

// The backup folder's last two parts: the document name made a valid file
// name (only dots become "_"; empty: left out) and the moment with the
// label. Parts are joined with "/"; no leading separator.
std::wstring tSnapshotBackupSubfolder(const std::wstring& sDocumentName, const wxDateTime& when,
                                      const std::wstring& sLabel);
// "%Y-%m-%d %H:%M:%S" of the moment; "-" when it is not set.
std::wstring tSnapshotDateText(const wxDateTime& when);
// The metadata of the backup, by key.
std::map<std::wstring, std::wstring> tSnapshotMetadata(tcDocument* pDoc, const wxDateTime& when);
