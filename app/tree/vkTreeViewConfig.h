// The display configuration of an entry tree: which element types start
// collapsed, which hide their children, which get labels made of display
// items, and the /TreeView settings that shape labels.
#pragma once

#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class tcDocDTDInfo;
class tcDocument;
class tcElement;
class tcElemDisplayItem;

// tcTreeViewConfig is one tree's configuration; it owns its display items.
// The element pointers belong to the document's schema: the configuration is
// rebuilt whenever the schema changes.
class tcTreeViewConfig
{
public:
    tcTreeViewConfig();
    ~tcTreeViewConfig();
    tcTreeViewConfig(const tcTreeViewConfig&) = delete;
    tcTreeViewConfig& operator=(const tcTreeViewConfig&) = delete;

    // Deletes the display items and empties the three containers; the
    // schema info, flags and separator stay.
    void ClearConfig();
    // ClearConfig, then the schema info of the document's controller and
    // the /TreeView settings. The document may be null.
    void InitTreeConfig(tcDocument* pDoc);

    // Items of these element types stay collapsed while the tree is built.
    std::unordered_set<tcElement*> m_setAutoCollapse;
    // Children of these element types get no items.
    std::unordered_set<tcElement*> m_setHideChildren;
    // Element types whose label is made of display items, in list order.
    std::unordered_map<tcElement*, std::vector<tcElemDisplayItem*>> m_mapDisplayItems;
    // Alternative names of element types; not owned, null without a
    // document controller that keeps them.
    tcDocDTDInfo* m_pDTDInfo = nullptr;
    bool m_bShowMaskedItemsBold = true;
    bool m_bNoIntelliCollapse = false;
    bool m_bShowNumberingAsLetters = false;
    std::wstring m_sAttributeSeparator = L", ";
};

// The distinct element names of an AutoCollapseElements text: pieces
// separated by line breaks ("\r\n", "\n\r", "\n"), "," or ";", trimmed,
// empty ones dropped, in ascending order.
std::set<std::wstring> tParseAutoCollapseElements(const std::wstring& sText);

// Puts the element types of the document property TreeView/
// AutoCollapseElements that the schema has into the auto-collapse set.
void tApplyAutoCollapseElements(tcTreeViewConfig& config, tcDocument* pDoc);

// A title preset: display configuration that documents of one title get.
// Each step names an element type (and an attribute for attribute items) by
// its exact name; a step without element name is applied to each name of
// the preset's name list, in ascending order.
struct tsTreePresetStep
{
    enum teKind
    {
        AUTO_COLLAPSE,
        HIDE_CHILDREN,
        DISPLAY_TEXT,
        DISPLAY_QUERY,
        DISPLAY_ATTRIBUTE
    };
    teKind eKind = AUTO_COLLAPSE;
    std::wstring sElement;
    std::wstring sAttribute;
    // Text item: the fixed text, after the element type's own name when
    // bPrefixElementName is set. Query item: the query path.
    std::wstring sText;
    bool bPrefixElementName = false;
    unsigned nMaxLength = 0;
    bool bShowName = false;
    int nNumbering = -1;
};

struct tsTreePreset
{
    // Compared with the document's title exactly.
    std::wstring sTitle;
    // When not empty, the whole preset is skipped unless the schema has this
    // element type.
    std::wstring sRequiredElement;
    std::vector<std::wstring> asNames;
    std::vector<tsTreePresetStep> aSteps;
};

// The built-in presets. None ships: the list is empty.
const std::vector<tsTreePreset>& tBuiltInTreePresets();

// The document's title: the root's attribute with ID 1, "" without one.
std::wstring tGetDocumentTitle(tcDocument* pDoc);

// Applies the first preset whose title is the document's title; steps whose
// element type or attribute the schema lacks are skipped. Only adds to the
// sets and the display-item lists. True when a preset matched.
bool tApplyTreePreset(tcTreeViewConfig& config, tcDocument* pDoc, const std::vector<tsTreePreset>& aPresets);
