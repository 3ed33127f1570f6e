/*
 * Implements the root node of a dictionary, whose children include the language sections and whose
 * descriptive texts are attributes with fixed IDs. New sections are first made detached, with
 * name, options and sort method set, and only then attached at the end or at a given position.
 * Making them needs a document with at least one sort method, since each section takes the first.
 * Sections are also deleted through the document, while the texts live in the node itself.
 */
#include "model/vkDictionary.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"

#include <wx/filename.h>

namespace
{
enum : unsigned
{
    ATTRID_DATABASENAME = 1,
    ATTRID_DESCRIPTION = 2,
    ATTRID_CREATEDBY = 3,
    ATTRID_COPYRIGHT = 4,
    ATTRID_URL = 5,
    ATTRID_SOUNDPATH = 8
};
}

tcDictionary::~tcDictionary() { Destroy(); }

int tcDictionary::GetClassType() const { return NODE_DICTIONARY; }
bool tcDictionary::IsKindOfClass(int nClass) const { return nClass == NODE_NODE || nClass == NODE_DICTIONARY; }
const wchar_t* tcDictionary::GetClassName() const { return L"NODE_DICTIONARY"; }

void tcDictionary::Destroy()
{
    // Logged before the loop below empties the name.
    vkLog(L"tcDictionary::Destroy(Name=%s)", GetAttributeSByID(ATTRID_DATABASENAME));
    for (unsigned nID = ATTRID_DATABASENAME; nID <= ATTRID_URL; ++nID)
        SetAttributeSByID(nID, L"");
    if (m_pDoc)
    {
        // Asks for section 0 each time because the list shrinks as sections go. The loop relies on
        // DeleteTreeFromMem also taking the section out of this node's children; otherwise it
        // would not end.
        while (tcNode* pSection = GetSection(0))
            m_pDoc->DeleteTreeFromMem(pSection);
    }
    else if (GetNumSections() != 0)
        tAssert("vkDictionary", __LINE__, "GetNumSections()==0");
    SetID(0);
}

// Expects a root without children. The first language becomes section 0 and the second section 1.
// If a section can't be made, AddLanguage returns null and the remaining steps still run.
void tcDictionary::Create(const wxString& sName, const wxString& sLang1Name, int nLang1Options,
                          const wxString& sLang2Name, int nLang2Options, const wxString& sDescription,
                          const wxString& sCreatedBy)
{
    vkLog(L"tcDictionary::Create(Name=%s)", sName.wc_str());
    if (GetNumChildren() != 0)
        tAssert("vkDictionary", __LINE__, "GetNumChildren() == 0");
    SetDatabaseName(sName);
    AddLanguage(sLang1Name, nLang1Options);
    AddLanguage(sLang2Name, nLang2Options);
    SetDescription(sDescription);
    SetCreatedBy(sCreatedBy);
}

void tcDictionary::CreateMonolingual(const wxString& sName, const wxString& sLangName, int nLangOptions,
                                     const wxString& sDescription, const wxString& sCreatedBy)
{
    vkLog(L"tcDictionary::CreateMonolingual(Name=%s)", sName.wc_str());
    if (GetNumChildren() != 0)
        tAssert("vkDictionary", __LINE__, "GetNumChildren() == 0");
    SetDatabaseName(sName);
    AddLanguage(sLangName, nLangOptions);
    SetDescription(sDescription);
    SetCreatedBy(sCreatedBy);
}

tcLanguage* tcDictionary::NewLanguage(const wxString& sName, int nOptions)
{
    if (!m_pDoc)
        tAssert("vkDictionary", __LINE__, "m_pDoc");
    // Type 2 is the section type in the default schemas. A document that can't supply one makes
    // this return null, which the callers pass on without attaching anything.
    tcNode* pNode = m_pDoc->AllocateElementByID(2, true, false);
    if (!pNode)
        return nullptr;
    // Element type 2 of another node class would give no section.
    if (pNode->GetClassType() != NODE_SECTION)
    {
        vkLogError(L"tcDictionary::AddLanguage: element type 2 is not a section type");
        // The rejected node is attached to nothing yet, so it has to be deleted here or it would
        // be lost.
        m_pDoc->DeleteTreeFromMem(pNode);
        return nullptr;
    }
    // The cast rests on the class check above, which lets only NODE_SECTION through.
    tcLanguage* pSection = static_cast<tcLanguage*>(pNode);
    pSection->SetAttributeSByID(1, sName.wc_str());
    pSection->SetAttributeIByID(2, nOptions);
    if (m_pDoc->GetNumSortMethods() <= 0)
        tAssert("vkDictionary", __LINE__, "GetDoc()->GetNumSortMethods()>0");
    pSection->SetSortMethod(m_pDoc->GetSortMethod(0));
    return pSection;
}

tcLanguage* tcDictionary::AddLanguage(const wxString& sName, int nOptions)
{
    vkLog(L"tcDictionary::AddLanguage(Name=%s)", sName.wc_str());
    tcLanguage* pSection = NewLanguage(sName, nOptions);
    if (pSection)
        AddChildLast(pSection);
    return pSection;
}

tcLanguage* tcDictionary::InsertLanguage(const wxString& sName, int nPosition, int nOptions)
{
    tcDebugInfo di("InsertLanguage");
    vkLog(L"tcDictionary::InsertLanguage(Name=%s)", sName.wc_str());
    tcLanguage* pSection = NewLanguage(sName, nOptions);
    if (pSection)
        InsertChild(nPosition, pSection);
    return pSection;
}

int tcDictionary::GetNumSections() const { return GetNumChildrenOfClassType(NODE_SECTION); }

tcNode* tcDictionary::GetSection(int i) const { return i < 0 ? nullptr : GetNthChildOfClassType(NODE_SECTION, i); }

tcLanguage* tcDictionary::GetLanguage(int i) const { return static_cast<tcLanguage*>(GetSection(i)); }

void tcDictionary::SetSoundPath(const wchar_t* sPath)
{
    std::wstring s = sPath ? sPath : L"";
    // Either kind of separator counts as an ending: "sounds" becomes "sounds/", while "sounds\" is
    // stored as it is. Null and empty both store an empty path, which GetDocumentSoundPath reads
    // as "./".
    if (!s.empty() && s.back() != L'/' && s.back() != L'\\')
        s += L'/';
    SetAttributeSByID(ATTRID_SOUNDPATH, s.c_str());
}

const wchar_t* tcDictionary::GetSoundPath() const { return GetAttributeSByID(ATTRID_SOUNDPATH); }

// Resolves the stored path against the document's folder. With the document in /data/docs, a
// stored "..\snd\" becomes "../snd/" and the result is "/data/snd/".
std::wstring tcDictionary::GetDocumentSoundPath() const
{
    std::wstring p = GetSoundPath();
    if (p.empty())
        p = L"./";
    // Documents made on Windows store '\' separators, which are ordinary
    // file-name characters here.
    for (wchar_t& c : p)
        if (c == L'\\')
            c = L'/';
    // A dummy file name makes the whole stored text the folder part.
    wxFileName fn(wxString(p + (p.back() == L'/' ? L"" : L"/") + L"ignored.txt"), wxPATH_UNIX);
    // Without a document, or with one that has no folder yet, there is nothing to resolve against
    // and the path is returned with only its separators changed.
    const std::wstring sFolder = m_pDoc ? m_pDoc->GetDocumentPath() : std::wstring();
    // wxFileName counts "~/..." as absolute; here it is resolved like any
    // relative path, so that the home folder is expanded.
    if (p[0] == L'/' || sFolder.empty())
        return p;
    fn.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE, wxString(sFolder), wxPATH_UNIX);
    // GetPath is called without the flag for a trailing separator, so one is added and a file name
    // can be appended directly.
    return fn.GetPath(wxPATH_GET_VOLUME, wxPATH_UNIX).ToStdWstring() + L"/";
}

wxString tcDictionary::GetDatabaseName() const { return wxString(GetAttributeSByID(ATTRID_DATABASENAME)); }
void tcDictionary::SetDatabaseName(const wxString& s) { SetAttributeSByID(ATTRID_DATABASENAME, s.wc_str()); }
wxString tcDictionary::GetDescription() const { return wxString(GetAttributeSByID(ATTRID_DESCRIPTION)); }
void tcDictionary::SetDescription(const wxString& s) { SetAttributeSByID(ATTRID_DESCRIPTION, s.wc_str()); }
wxString tcDictionary::GetCreatedBy() const { return wxString(GetAttributeSByID(ATTRID_CREATEDBY)); }
void tcDictionary::SetCreatedBy(const wxString& s) { SetAttributeSByID(ATTRID_CREATEDBY, s.wc_str()); }
wxString tcDictionary::GetCopyright() const { return wxString(GetAttributeSByID(ATTRID_COPYRIGHT)); }
void tcDictionary::SetCopyright(const wxString& s) { SetAttributeSByID(ATTRID_COPYRIGHT, s.wc_str()); }
wxString tcDictionary::GetURL() const { return wxString(GetAttributeSByID(ATTRID_URL)); }
void tcDictionary::SetURL(const wxString& s) { SetAttributeSByID(ATTRID_URL, s.wc_str()); }
