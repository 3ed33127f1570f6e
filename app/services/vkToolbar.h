// The base every toolbar of the program derives from: style, icon size and
// folder, the dispatch handler, refresh on core events. GUI thread only.
#pragma once

#include <wx/toolbar.h>

#include <string>
#include <vector>

class tcAttribute;
class tcEvent;
class tcEvtHandlerTest;

// Whether the last toolbar set up chose large icons; the preview toolbar's
// default.
extern bool g_bLargeToolbarIcons;

// A file of the edition's data folder, or of the data folder when the
// edition's folder does not hold it.
std::wstring tEditionDataFile(const std::wstring& sRelative);

// The icon size for a container and scale factor under the setting value:
// 16 or 32; sets bLarge as the large-icons flag.
int tToolbarIconSize(unsigned nWidth, double dScale, long nSetting, bool& bLarge);

// CWQToolbar is the base of the program's toolbars.
class CWQToolbar : public wxToolBar
{
public:
    // One record of the item list (no toolbar of this program fills it).
    struct tsItem
    {
        int nKind = 0;
        int nNumber = 0;
        std::string sFirst;
        std::string sSecond;
        std::wstring sText;
        int nIcon = 0;
    };

    explicit CWQToolbar(wxWindow* pParent, bool bHidden = false);
    ~CWQToolbar() override;

    // Sets the toolbar up for a container of that client size with the icon
    // size setting /UserInterface sKey.
    virtual void InitToolbar(unsigned nWidth, unsigned nHeight, const std::wstring& sKey);
    virtual void UpdateState(int nToolID);
    virtual void UpdateEnabledStates();
    virtual void PrepareTools();
    virtual void AddItem(int nKind, int nNumber, const std::string& sFirst, const std::string& sSecond,
                         const std::wstring& sIconFile);
    virtual void AddSeparatorItem();
    virtual void OnEvent(tcEvent* pEvent, void* p1, void* p2);

    // The core-event adapter: the context is the toolbar.
    static void StaticOnEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2);

    // Owned once pushed.
    tcEvtHandlerTest* m_pDispatchHandler = nullptr;
    std::wstring m_sImageFolder;
    std::vector<tsItem> m_aItems;
    int m_nIconSize = 32;

protected:
    // The toolkit's toolbar wants a bitmap; an image that cannot be read
    // gives an empty one of the icon size.
    wxBitmap ToolBitmap(int nIcon) const;
};
