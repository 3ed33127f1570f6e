// The document properties dialog: name, description, copyright, web address
// and sound folder of the dictionary or termbase, the document's own
// property set on a second page and, for a termbase, the command that adds
// languages to it. Without a root node it starts empty (new document).
#pragma once

#include "foundation/vkDebug.h"
#include "gui/vkUIControlMap.h"

#include <wx/dialog.h>

#include <string>

class CPropertiesPanel;
class CTextCtrl;
class tcDictionary;
class tcDocument;
class wxButton;
class wxCommandEvent;
class wxNotebook;

enum
{
    ID_DOCPROPERTIES_NAME = 6899,
    ID_DOCPROPERTIES_DESCRIPTION = 6900,
    ID_DOCPROPERTIES_COPYRIGHT = 6901,
    ID_DOCPROPERTIES_URL = 6902,
    ID_DOCPROPERTIES_SOUNDPATH = 6903,
    ID_DOCPROPERTIES_NOTEBOOK = 6917
};

// The control name of the add-languages button.
inline constexpr wchar_t g_sAddLanguagesControl[] = L"termbase/add_languages";

class CDlgDocumentProperties : public wxDialog
{
public:
    CDlgDocumentProperties(tcDictionary* pRoot, const std::wstring& sTitle, wxWindow* pParent);
    ~CDlgDocumentProperties() override;

    // Runs the call bound to the button's id.
    void OnCommandGeneric(wxCommandEvent& event);

    std::wstring m_sName;
    std::wstring m_sDescription;
    std::wstring m_sCopyright;
    std::wstring m_sURL;
    std::wstring m_sSoundPath;
    std::wstring m_asSectionName[2];
    int m_anSectionOptions[2] = {0, 0};
    std::wstring m_asAlphabet[2];
    std::wstring m_asSearchScript[2];
    std::wstring m_asClickScript[2];
    std::wstring m_asXMLLang[2];
    // 1 when the root has a second section (and in new-document mode).
    int m_nSectionsChoice = 1;

    tcDocument* m_pDoc = nullptr;
    wxNotebook* m_pNotebook = nullptr;
    CTextCtrl* m_apTextCtrl[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    CPropertiesPanel* m_pPropertiesPanel = nullptr;
    tcUIControlMap m_ControlMap;
    wxButton* m_pButtonOK = nullptr;
    wxButton* m_pButtonCancel = nullptr;

private:
    void OnText(wxCommandEvent& event);

    tcDebugContext m_DebugContext{L"DlgDocumentProperties"};
};

// The default alphabet links of a section the root does not have.
extern const wchar_t* const g_sDefaultAlphabetQuicklinks;

// What the document properties dialog hands back after OK: the dictionary
// node's texts and, per language section, its fields.
struct tsDocumentPropertiesChoice
{
    struct tsLanguage
    {
        std::wstring sName;
        int nOptions = 0;
        std::wstring sAlphabetQuicklinks;
        std::wstring sSearchScript;
        std::wstring sClickScript;
        std::wstring sLangCode;
    };
    // Attributes 1 "Name", 2 "Description", 4 "Copyright", 5 "URL".
    std::wstring sName;
    std::wstring sDescription;
    std::wstring sCopyright;
    std::wstring sURL;
    std::wstring sSoundPath;
    // 0 one section, 1 bilingual.
    int nLanguageCount = 0;
    tsLanguage aLanguages[2];
};

// The document properties dialog runs modally over the dictionary node;
// true on OK, with the choice filled. Without a user it answers as if
// cancelled.
bool tRunDocumentPropertiesDialog(tcDocument* pDoc, wxWindow* pParent, tsDocumentPropertiesChoice& choice);
