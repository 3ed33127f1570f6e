// Controls of a window by stable text name as well as by toolkit window ID,
// and the small helpers that apply tooltips, button images, fonts, icons
// and minimum sizes. GUI thread only.
#pragma once

#include <map>
#include <string>
#include <unordered_map>

class wxButton;
class wxControl;
class wxTopLevelWindow;
class wxWindow;

// tcUIControlMap is a window's register of its controls: ID to window, name
// to ID and ID to name. It never creates, destroys or owns a window. Names
// are case-sensitive; re-registering a name or an ID overwrites only that
// entry, so an older name of a re-named ID still resolves to the ID.
class tcUIControlMap
{
public:
    tcUIControlMap() = default;

    tcUIControlMap& ControlMap() { return *this; }

    // Stores the window under its own ID and, when not empty, the name.
    // A null window does nothing.
    void AddWindow(wxWindow* pWindow, const std::wstring& sName);
    void AddControl(wxControl* pControl, const std::wstring& sName);
    // Registers an ID without a window.
    void AddControl(int nID, const std::wstring& sName);
    // Forgets the window's ID and the name registered for that ID.
    void DelWindow(wxWindow* pWindow);
    // As DelWindow of the window registered for the name; nothing for a
    // name whose ID has no window.
    void DelWindow(const std::wstring& sName);

    // The window, or null when the name, its ID or its window is missing.
    wxWindow* GetControlByName(const std::wstring& sName) const;
    wxWindow* GetControl(int nID) const;
    // The ID registered for the name, or -1.
    int GetControlID(const std::wstring& sName) const;
    // The name registered for the ID, or an empty text.
    std::wstring GetControlNameFromID(int nID) const;
    bool HaveControl(const std::wstring& sName) const;
    // True when the ID is registered, with or without a window.
    bool HaveControl(int nID) const;
    // True when the ID is registered with a window.
    bool HaveWindow(int nID) const;
    // Enables or disables the window of the ID when there is one.
    void EnableControl(int nID, bool bEnable);

private:
    void AddName(int nID, const std::wstring& sName);

    std::map<int, wxWindow*> m_aWindows;
    std::unordered_map<std::wstring, int> m_aIDByName;
    std::unordered_map<int, std::wstring> m_aNameByID;
};

// Sets every non-empty text as the tooltip of the window registered for
// its ID or name; entries without a window are skipped.
void tApplyControlTooltipsByID(tcUIControlMap& map, const std::map<int, std::wstring>& aTooltips);
void tApplyControlTooltipsByName(tcUIControlMap& map, const std::map<std::wstring, std::wstring>& aTooltips);
// Puts each image file of the folder on the button of its ID or name;
// files that do not exist and controls that are not buttons are skipped.
void tApplyButtonImages(const std::wstring& sFolder, const std::map<int, std::wstring>& aImages,
                        const std::map<int, wxWindow*>& aControls);
void tApplyButtonImages(const std::wstring& sFolder, const std::map<std::wstring, std::wstring>& aImages,
                        tcUIControlMap& map);
// Puts the PNG file left of the button's label with no margins; a file
// that gives no image leaves the button as it was.
void tSetBitmapButton(wxButton* pButton, const std::wstring& sPath);
// Makes the window's font bold and/or larger by nPointChange points (which
// may be negative); a window with no valid font stays as it is.
void tTryAdjustFont(wxWindow* pWindow, bool bBold, int nPointChange);
// Makes the PNG file the window's icon when it exists and loads.
void tSetWindowIcon(wxTopLevelWindow* pWindow, const std::wstring& sPath);
// Sets the window to its best size, but at least uMinWidth by uMinHeight,
// keeping its position.
void tFitToMinSize(wxWindow* pWindow, unsigned uMinWidth, unsigned uMinHeight);
// Keeps the window from being made smaller than its sizer's least size
// (within the screen's work area) and grows it to that size now: squeezed
// below it, its controls cannot hold their borders and the toolkit
// complains on the terminal. A window without a sizer stays as it is.
void tKeepAtLeastSizerSize(wxTopLevelWindow* pWindow);
