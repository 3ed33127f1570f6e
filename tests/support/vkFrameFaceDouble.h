// A stand-in for the main frame where a test has none: it is the frame face
// while it lives, answers as a frame without documents or windows would, and
// hands saves, backups, exports and merges to what the test sets.
#pragma once

#include "services/vkFrameFace.h"

#include <wx/frame.h>

#include <functional>
#include <string>

// Registers itself through tSetFrameFace when made and puts the earlier face back when it goes, so
// code that asks tFrameFace() reaches the double in between. Calls with a hook test the
// std::function before using it, because calling an empty one would throw std::bad_function_call.
// The overrides without a hook mostly do nothing or return a constant. Doubles have to nest: the
// last one made goes first, or a face that no longer exists would be registered again.
class tcFrameFaceDouble final : public tiFrameFace
{
public:
    // The current face is read before this one is registered; the other way round the double would
    // save and later restore itself.
    tcFrameFaceDouble() : m_pPrevious(tFrameFace()) { tSetFrameFace(this); }
    ~tcFrameFaceDouble()
    {
        // The earlier face is back before the frame is deleted, so nothing that runs during that
        // deletion finds this object through tFrameFace().
        tSetFrameFace(m_pPrevious);
        // A plain delete ends the window at once, while Destroy() would leave it to an event loop
        // that a test may not run.
        delete m_pFrame;
    }
    tcFrameFaceDouble(const tcFrameFaceDouble&) = delete;
    tcFrameFaceDouble& operator=(const tcFrameFaceDouble&) = delete;

    // Empty: the call answers false (or 0) and does nothing.
    std::function<bool()> fnSave;
    std::function<bool(bool bWriteLockHeld)> fnCreateAutoBackup;
    std::function<bool(const std::wstring& sTag)> fnDoExportByIOTag;
    std::function<int(const std::wstring& sName, const _tGUID& type, bool bNoMRU)> fnMergeDatasource;
    std::function<void(const std::wstring& sPage)> fnShowHelp;
    std::function<void(const std::wstring& sTerm)> fnShowTextCommandsMenu;
    // The selected section window, and the window of a node; null when empty.
    tiSectionFace* pSelectedSection = nullptr;
    // Independent of pSelectedSection: a test that wants the same window from both getters sets
    // both.
    std::function<tiSectionFace*(tcNode* pNode)> fnSectionFace;

    // A hidden toolkit frame, made on first use, as dialogs' parent and the
    // target of posted commands.
    wxFrame* GetFrame() override
    {
        if (!m_pFrame)
            m_pFrame = new wxFrame(nullptr, wxID_ANY, "frame face");
        // The double keeps ownership; a caller that deleted the frame would cause a second delete
        // in the destructor.
        return m_pFrame;
    }

    bool Save() override { return fnSave ? fnSave() : false; }
    // A default argument follows the static type, so a call through tiFrameFace uses the default
    // declared there, not this one.
    bool CreateAutoBackup(bool bWriteLockHeld = false) override
    {
        return fnCreateAutoBackup ? fnCreateAutoBackup(bWriteLockHeld) : false;
    }
    bool DoExportByIOTag(const std::wstring& sTag) override { return fnDoExportByIOTag ? fnDoExportByIOTag(sTag) : false; }
    int MergeDatasource(const std::wstring& sName, const _tGUID& type, bool bNoMRU) override
    {
        return fnMergeDatasource ? fnMergeDatasource(sName, type, bNoMRU) : 0;
    }

    // The string reference is left as the caller passed it.
    void OpenDocument(std::wstring&, bool = false, bool = true) override {}
    bool TryCloseCurrentDocument() override { return true; }
    bool TakeCareOfDirtyDocument() override { return true; }
    void DoFileNew() override {}
    void OnDocumentChanged(tcDocument*) override {}
    bool CloseApplication() override { return false; }
    // The CSection getters stay null even when the test supplies sections; only the two
    // tiSectionFace getters hand those out.
    CSection* GetSelectedSectionWindow() override { return nullptr; }
    CSection* GetSectionWindow(tcNode*) override { return nullptr; }
    tiSectionFace* GetSelectedSectionFace() override { return pSelectedSection; }
    tiSectionFace* GetSectionFace(tcNode* pNode) override { return fnSectionFace ? fnSectionFace(pNode) : nullptr; }
    tcNode* GetSelectedSection() override { return nullptr; }
    CWQWindow* GetSelectedWindow() override { return nullptr; }
    void SetSelectedTabBySectionWindow(CSection*) override {}
    void EnsureNotInExpandedView() override {}
    void OnSectionsChanged() override {}
    void UpdateTabTitles() override {}
    void DestroySectionWindows() override {}
    bool IsTabbedMode() const override { return false; }
    CTabs* GetTabs() override { return nullptr; }
    bool IsFullScreenMode() const override { return false; }
    void UpdateEntryMenuStates() override {}
    void EnableRestoreMenuItem(bool) override {}
    void TBCreate() override {}
    wxToolBar* GetMainToolbar() override { return nullptr; }
    wxChoice* GetIndexByChooser() override { return nullptr; }
    void OpenCharacterTool(const std::wstring&) override {}
    CMRU* GetMRU() override { return nullptr; }
    tcModuleManager* GetModuleManager() override { return nullptr; }
    void OpenFindDialog(bool) override {}
    wxWindow* GetFindDialog() override { return nullptr; }
    void OpenMultiDocumentManager(bool) override {}
    wxWindow* GetMultiDocManager() override { return nullptr; }
    wxWindow* GetCompareDialog() override { return nullptr; }
    void ClearCompareDialog() override {}
    wxWindow* GetCharacterDialog() override { return nullptr; }
    void SetCharacterDialog(wxWindow*) override {}
    // Hands its argument back: 3 gives 3.
    int OpenLocalisationEditor(int bNew) override { return bNew; }
    void CloseOpenDialogs() override {}
    void UpdateTimers() override {}
    void ApplyPowerMode() override {}
    void ShowHelp(const std::wstring& sPage) override
    {
        if (fnShowHelp)
            fnShowHelp(sPage);
    }
    void ShowTextCommandsMenu(const std::wstring& sTerm) override
    {
        if (fnShowTextCommandsMenu)
            fnShowTextCommandsMenu(sTerm);
    }
    wxWindow* OpenPageWindow(const std::wstring&, int, int) override { return nullptr; }

private:
    // Not owned; it has to outlive this object, which registers it again at the end.
    tiFrameFace* m_pPrevious;
    wxFrame* m_pFrame = nullptr;
};
