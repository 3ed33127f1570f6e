// Check filters: leaf filters that find entries with a property worth
// checking rather than a text: schema violations, cross-references to
// entries a style set masks out, values stamped by a user, repeated values,
// cross-references of one type, one-sided cross-references and the number
// of cross-references. The subtree of a tested node is the node and every
// node below it, in pre-order; its reference nodes are the cross-reference
// nodes in it.
#pragma once

#include "model/vkFilter.h"

#include <cstdint>
#include <string>
#include <vector>

class tcDocument;
class tcEntry;
class tcNode;
class tcStyles;
class tcUserManager;

// tcFilterDTDValidate passes an entry in which some node breaks one of the
// selected schema rules. It marks nothing.
class tcFilterDTDValidate : public tcFilter
{
public:
    tcFilterDTDValidate() = default;
    ~tcFilterDTDValidate() override = default;

    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;

    // Which checks run (bits): 1 child-relation constraints, 2 child order,
    // 4 required attributes, 8 parse-error nodes; -1 every check.
    int32_t m_nChecks = -1;
    // The parse-error code the error-node check looks for; 0 any code.
    int32_t m_nParseErrorType = 0;
};

// tcFilterMaskedReferences passes an entry whose cross-references lead to
// entries that a style set (or, without one, any style set of the document)
// masks out, and marks each such reference node once per masked target and
// style set.
class tcFilterMaskedReferences : public tcFilter
{
public:
    tcFilterMaskedReferences(tcDocument* pDocument, tcStyles* pStyleSet)
        : m_pDocument(pDocument), m_pStyleSet(pStyleSet)
    {
    }
    ~tcFilterMaskedReferences() override = default;

    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;

    // The check of one subtree of pEntry against one style set; a node the
    // style set masks is not looked into.
    bool Match(tcStyles* pStyleSet, tcEntry* pEntry, tcNode* pNode, std::vector<tsHighlight>* pHighlights);

    // Not owned; without a document nothing passes.
    tcDocument* m_pDocument;
    // Not owned; null means every style set of the document.
    tcStyles* m_pStyleSet;
};

// tcFilterUser marks the user-stamp values of one kind (created by, last
// modified by) that hold a user, or one given user.
class tcFilterUser : public tcFilter
{
public:
    tcFilterUser() = default;
    ~tcFilterUser() override = default;

    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;

    // Only names the user in the display text; not owned.
    tcUserManager* m_pUserManager = nullptr;
    // The default kind of the attributes examined: ATTRDEF_USERCREATED (8)
    // or ATTRDEF_USERCHANGED (9).
    int32_t m_nUserAttrKind = 9;
    // The user sought; 0 any user.
    uint32_t m_nUserID = 0;
};

// tcFilterDoubles marks the text values that repeat within an entry: two
// nodes of one element type holding the same non-empty text in the same
// attribute. Values are grouped by attribute and text in one pass, so the
// work grows with the number of values, not with its square.
class tcFilterDoubles : public tcFilter
{
public:
    tcFilterDoubles() = default;
    ~tcFilterDoubles() override = default;

    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;
};

// tcFilterRefType passes an entry that holds a cross-reference of one type.
// It marks nothing.
class tcFilterRefType : public tcFilter
{
public:
    tcFilterRefType() = default;
    ~tcFilterRefType() override = default;

    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;

    uint32_t m_nRefTypeID = 0;
    // The text shown for the filter.
    std::wstring m_sRefTypeName;
};

// tcFilterNonBidirectionalReferences passes an entry that refers to another
// entry which does not refer back to it. A reference whose target cannot be
// found is neither followed nor counted as one-sided. It marks nothing.
class tcFilterNonBidirectionalReferences : public tcFilter
{
public:
    tcFilterNonBidirectionalReferences() = default;
    ~tcFilterNonBidirectionalReferences() override = default;

    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;
};

// tcFilterNumRefsCount marks the reference nodes whose number of references
// compares with m_nCount as m_nCompare says.
class tcFilterNumRefsCount : public tcFilter
{
public:
    tcFilterNumRefsCount() = default;
    ~tcFilterNumRefsCount() override = default;

    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;

    // -2 "<", -1 "<=", 0 "=", 1 ">=", 2 ">"; any other value never matches.
    int32_t m_nCompare = 2;
    uint32_t m_nCount = 0;
};

// The mark of a repeated value: the whole value in yellow on dark grey with
// dashed borders, so that it stands apart from the standard marks.
void tAddDuplicateHighlight(std::vector<tsHighlight>& aHighlights, tcNode* pNode, tcAttribute* pAttribute);
