// The option page of the online publisher in the export dialog, the record
// the frame fills for it, and the publisher's registration.
#pragma once

#include "options/vkExportPanel.h"

#include <map>
#include <string>
#include <vector>

struct _tGUID;
class CFieldList;
class CPropertiesPanel;
class tcDocument;
class tcEvent;
struct tsOnlinePublishingOptions;

enum
{
    ID_ONLINEEXPORT_FIELDLIST = 11299
};

// COnlineExportOptions shows which fields stay out of the search index and
// the /Exporters/OnlinePublishing settings; OnOK reads every preference
// into the record. Record and document belong to the caller.
class COnlineExportOptions : public CExportPanel
{
public:
    COnlineExportOptions(wxWindow* pParent, tsOnlinePublishingOptions* pOptions, tcDocument* pDoc);
    ~COnlineExportOptions() override;
    virtual void CreatePage();
    void OnOK() override;

    // Selection changes of a field list; acts only for this page's list.
    static void OnFieldListChanged(tcEvent* pEvent, void* pContext, void* pSender, void* pPanel);

    tsOnlinePublishingOptions* m_pOptions;
    tcDocument* m_pDoc;
    CFieldList* m_pFieldList = nullptr;
    CPropertiesPanel* m_pProperties = nullptr;
};

// Appends each non-empty line of the text not yet in the list (CR, LF and
// their pairs separate lines).
void tGetLines(const std::wstring& sText, std::vector<std::wstring>& aList);
// Adds "key,value" lines (commas inside double quotes kept) to the map; a
// line without exactly two parts is ignored, a later key wins.
void tAddOnlineReplacements(const std::wstring& sText, std::map<std::wstring, std::wstring>& aMap);

// The record of one export as the frame builds it: the preferences, then
// the document profile that matches the current style set (or profile 1).
// The caller owns it.
tsOnlinePublishingOptions* tNewOnlineExportRecord(tcDocument* pDoc);
// Letters, digits and underscores only, at least one: a prefix that may name
// SQL tables.
bool tIsSafeTablePrefix(const std::wstring& sPrefix);

// The registration of the "online" export procedure.
void tRegisterOnlinePublishingExporter();
void tUnregisterOnlinePublishingExporter();
// Its fixed type GUID.
const _tGUID& tOnlinePublishingGUID();
