// Display items: pieces of a tree label made for a node of one element type
// (an attribute's value, a node query's result, a fixed text), used in place
// of the element type's default label.
#pragma once

#include <string>
#include <vector>

class tcAttribute;
class tcDocument;
class tcNode;
class tcTreeViewConfig;

// tcElemDisplayItem is one piece of a configured label.
class tcElemDisplayItem
{
public:
    virtual ~tcElemDisplayItem() = default;
    // Writes the item's text for the node into sText (attribute and query
    // items append, the text item replaces).
    virtual void GetDisplayText(tcNode* pNode, std::wstring& sText) = 0;
};

// tcElemDisplayItemAttr shows one attribute's value, optionally after its
// name and "=", optionally as a number of the current style set.
class tcElemDisplayItemAttr : public tcElemDisplayItem
{
public:
    // Numbering modes: never, only while the configuration's
    // ShowNumberingAsLetters is on, always.
    static constexpr int NUMBERING_NEVER = -1;
    static constexpr int NUMBERING_BY_SETTING = 0;
    static constexpr int NUMBERING_ALWAYS = 1;

    // The document and the attribute must not be null; the configuration
    // may be (items that no tree configuration owns).
    tcElemDisplayItemAttr(tcDocument* pDoc, tcAttribute* pAttr, bool bShowName, int nNumbering,
                          tcTreeViewConfig* pConfig);
    void GetDisplayText(tcNode* pNode, std::wstring& sText) override;

    tcDocument* m_pDoc;
    tcAttribute* m_pAttr;
    bool m_bShowName;
    int m_nNumbering;
    tcTreeViewConfig* m_pConfig;
};

// tcElemDisplayItemQuery shows the result of a node query, cut to a
// maximum length (0: no limit) with "..." after a cut.
class tcElemDisplayItemQuery : public tcElemDisplayItem
{
public:
    tcElemDisplayItemQuery(const std::wstring& sQuery, unsigned nMaxLength);
    void GetDisplayText(tcNode* pNode, std::wstring& sText) override;

    std::wstring m_sQuery;
    unsigned m_nMaxLength;
};

// tcElemDisplayText shows a fixed text.
class tcElemDisplayText : public tcElemDisplayItem
{
public:
    explicit tcElemDisplayText(const std::wstring& sText);
    void GetDisplayText(tcNode* pNode, std::wstring& sText) override;

    std::wstring m_sText;
};

// The label text of a list of items for the node: the non-empty item texts
// joined by single blanks.
std::wstring tJoinDisplayItems(const std::vector<tcElemDisplayItem*>& apItems, tcNode* pNode);

// Replaces sValue by the node's integer value of the attribute in the
// numbering of the document's current style set, when that applies: an
// integer attribute that is not automatically numbered or a user stamp, and
// an attribute style with numbering levels. The level follows the nesting
// of the node among ancestors of its own element type (the last level
// beyond the defined ones); 0 gives an empty value. False, sValue kept,
// when it does not apply or the level shows plain numbers.
bool tFormatAsStyleNumber(tcDocument* pDoc, tcNode* pNode, const tcAttribute* pAttr, std::wstring& sValue);

// U+202E, the text, U+202C: right-to-left display of a value.
std::wstring tWrapRTL(const std::wstring& sText);
