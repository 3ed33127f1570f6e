// The per-document notice board that tells scripts and style modifiers what
// a rendering is for: named text properties and the preview flag.
#pragma once

#include <map>
#include <string>

class tcDocument;

// tcExportInfo is the record of one document. Writers set a property before
// they render and reset it to empty text afterwards.
class tcExportInfo
{
public:
    tcExportInfo() = default;
    virtual ~tcExportInfo() = default;

    void SetProperty(const std::wstring& sName, const std::wstring& sValue);
    // Empty for a name never set, which is then stored with an empty value.
    std::wstring GetProperty(const std::wstring& sName);
    void SetPreviewExport(bool bPreview) { m_bPreviewExport = bPreview; }
    bool IsPreviewExport() const { return m_bPreviewExport; }

    std::map<std::wstring, std::wstring> m_mapProperties;
    bool m_bPreviewExport = false;
};

// The record of the application's current document (of no document when
// there is none), created empty on first use; a thread other than the main
// thread has records of its own. Records are kept by the
// document's handle, which is never reused, so a new document at the
// address of a deleted one starts with an empty record.
tcExportInfo& tGetExportInfo();
tcExportInfo& tGetExportInfo(tcDocument* pDoc);
// Drops the record of a document (it is made again, empty, when asked for).
void tDropExportInfo(tcDocument* pDoc);
