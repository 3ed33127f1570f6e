// The widgets behind a preview page's updatable elements (an entry's
// article, its XML source view and its status cells), and the two HTML
// pieces the entry rows share with them. GUI thread only.
#pragma once

#include "foundation/vkWidget.h"

#include <cstdint>
#include <set>
#include <string>

class CHtmlProvider;
class tcDocument;
class tcLanguage;
class tcNode;
class tcStyles;
class tiSectionFace;

// Longest XML view in characters; a longer one is cut before a tag or
// entity that would cross this length.
constexpr size_t XML_VIEW_MAX_CHARS = 523264;

// Appends the coloured XML source view of the entry (nothing for null).
void tGenerateEntryXMLView(std::string& sOut, tcNode* pEntry);
// The unsaved-state marker of an entry; empty for other nodes.
std::string tGetEntryUnsavedMarkerHTML(tcNode* pEntry);

// Shared by both status widgets.
extern unsigned g_uPreviewStatusDebugCounter;

// tcWidgetHTML is a widget bound to one element of one HTML view.
class tcWidgetHTML : public tcWidget
{
public:
    tcWidgetHTML(CHtmlProvider* pProvider, const std::string& sElementID)
        : m_pProvider(pProvider), m_sElementID(sElementID)
    {
    }
    void RedrawWidget() override {}
    virtual std::wstring GetWidgetName() const { return std::wstring(); }

    CHtmlProvider* m_pProvider;
    std::string m_sElementID;

protected:
    // Puts the HTML into the element of the view's page.
    void SetContent(const std::string& sHTML);
};

class tcWidgetEntryHTML : public tcWidgetHTML
{
public:
    // The entry is re-rendered by the section window whose page shows it;
    // nothing is drawn once that window is gone.
    tcWidgetEntryHTML(tiSectionFace* pSection, CHtmlProvider* pProvider, const std::string& sElementID,
                      tcDocument* pDoc, tcLanguage* pLanguage, unsigned uEntryID, tcStyles* pStyles);
    void RedrawWidget() override;
    std::wstring GetWidgetName() const override { return L"tcWidgetEntryHTML"; }

    tiSectionFace* m_pSection;
    uint64_t m_nSectionSerial;
    tcDocument* m_pDoc;
    tcLanguage* m_pLanguage;
    unsigned m_uEntryID;
    tcStyles* m_pStyles;
};

class tcWidgetEntryXML : public tcWidgetHTML
{
public:
    tcWidgetEntryXML(CHtmlProvider* pProvider, const std::string& sElementID, tcLanguage* pLanguage,
                     unsigned uEntryID)
        : tcWidgetHTML(pProvider, sElementID), m_pLanguage(pLanguage), m_uEntryID(uEntryID)
    {
    }
    void RedrawWidget() override;
    std::wstring GetWidgetName() const override { return L"tcWidgetEntryXML"; }

    tcLanguage* m_pLanguage;
    unsigned m_uEntryID;
};

class tcWidgetEntryStatus : public tcWidgetHTML
{
public:
    // The icons come from the section window whose page shows the entry;
    // they are empty once that window is gone.
    tcWidgetEntryStatus(tiSectionFace* pSection, tcDocument* pDoc, CHtmlProvider* pProvider,
                        const std::string& sElementID, tcLanguage* pLanguage, unsigned uEntryID);
    void RedrawWidget() override;
    std::wstring GetWidgetName() const override { return L"tcWidgetEntryStatus"; }

    tiSectionFace* m_pSection;
    uint64_t m_nSectionSerial;
    tcDocument* m_pDoc;
    tcLanguage* m_pLanguage;
    unsigned m_uEntryID;
};

class tcWidgetEntryEditStatus : public tcWidgetHTML
{
public:
    tcWidgetEntryEditStatus(CHtmlProvider* pProvider, const std::string& sElementID, tcLanguage* pLanguage,
                            unsigned uEntryID)
        : tcWidgetHTML(pProvider, sElementID), m_pLanguage(pLanguage), m_uEntryID(uEntryID)
    {
    }
    void RedrawWidget() override;
    std::wstring GetWidgetName() const override { return L"tcWidgetEntryEditStatus"; }

    tcLanguage* m_pLanguage;
    unsigned m_uEntryID;
};
