// The dictionary root: the top node of a document's tree, whose children are
// the language sections.
#pragma once

#include "model/vkNode.h"

#include <wx/string.h>

#include <string>

class tcDocument;
class tcLanguage;

// tcDictionary carries the document-level descriptive fields and creates the
// language sections of a new document through its document, so that they
// get node IDs and the document's first sort method.
class tcDictionary : public tcElementNode
{
public:
    tcDictionary() = default;
    // Destroy, then the node's own destruction.
    ~tcDictionary() override;

    int GetClassType() const override;
    bool IsKindOfClass(int nClass) const override;
    const wchar_t* GetClassName() const override;

    // Empties the descriptive fields 1 to 5 and deletes the sections through
    // the document; the media folder stays.
    void Destroy();
    // Fill an empty root as a bilingual or a monolingual dictionary.
    void Create(const wxString& sName, const wxString& sLang1Name, int nLang1Options, const wxString& sLang2Name,
                int nLang2Options, const wxString& sDescription, const wxString& sCreatedBy);
    void CreateMonolingual(const wxString& sName, const wxString& sLangName, int nLangOptions,
                           const wxString& sDescription, const wxString& sCreatedBy);
    // A new section of element type 2, appended or inserted; null when the
    // schema has no section element type.
    tcLanguage* AddLanguage(const wxString& sName, int nOptions);
    tcLanguage* InsertLanguage(const wxString& sName, int nPosition, int nOptions);

    // Children of node class exactly 2.
    int GetNumSections() const;
    int GetNumLanguages() const { return GetNumSections(); }
    tcNode* GetSection(int i) const;
    tcLanguage* GetLanguage(int i) const;

    // The media folder as stored; a non-empty text gets a trailing '/'
    // unless it ends in '/' or '\'.
    void SetSoundPath(const wchar_t* sPath);
    const wchar_t* GetSoundPath() const;
    // The absolute media folder, resolved against the document's folder,
    // with a trailing '/'.
    std::wstring GetDocumentSoundPath() const;

    wxString GetDatabaseName() const;
    void SetDatabaseName(const wxString& s);
    wxString GetDescription() const;
    void SetDescription(const wxString& s);
    wxString GetCreatedBy() const;
    void SetCreatedBy(const wxString& s);
    wxString GetCopyright() const;
    void SetCopyright(const wxString& s);
    wxString GetURL() const;
    void SetURL(const wxString& s);

    tcDocument* GetDoc() const { return m_pDoc; }
    void SetDoc(tcDocument* pDoc) { m_pDoc = pDoc; }

private:
    tcLanguage* NewLanguage(const wxString& sName, int nOptions);

    tcDocument* m_pDoc = nullptr;
};
