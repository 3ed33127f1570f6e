// Operand comparison: finds the nodes on which a relation holds between two
// values: an attribute's value and a second attribute of the same node, a
// fixed text, or the result of a tree query. The search-and-replace dialog
// fills the configuration, compiles it and runs the query over entries.
#pragma once

#include "foundation/vkRegEx.h"

#include <cstdint>
#include <string>
#include <vector>

class tcAttribute;
class tcElement;
class tcNode;

// tsCompareOperand is one side of a comparison.
struct tsCompareOperand
{
    // The attribute whose value is the operand, or null. Not owned.
    tcAttribute* m_pAttribute = nullptr;
    // A fixed value; the second operand's, when its attribute does not
    // apply.
    std::wstring m_sValue;
    // A tree query; when not empty its result is the operand's value.
    std::wstring m_sQuery;
};

// The relations, by the number the dialog stores.
enum teOperandRelation : int32_t
{
    OPERAND_EQUALS = 0,
    OPERAND_NOT_EQUAL = 1,
    OPERAND_LESS = 2,
    OPERAND_LESS_OR_EQUAL = 3,
    OPERAND_GREATER = 4,
    OPERAND_GREATER_OR_EQUAL = 5,
    OPERAND_CONTAINS = 6,
    OPERAND_NOT_CONTAINS = 7,
    OPERAND_IS_CONTAINED_IN = 8,
    OPERAND_IS_NOT_CONTAINED_IN = 9,
    OPERAND_IS_EMPTY = 10,
    OPERAND_IS_NOT_EMPTY = 11
};

// tsOperandCompareConfig is what the user chose: two operands and the
// relation (teOperandRelation; any other number never holds).
struct tsOperandCompareConfig
{
    tsCompareOperand m_Operand1;
    tsCompareOperand m_Operand2;
    int32_t m_nCompareType = 0;
};

// Whether the relation holds between the texts a and b, compared as they
// are: case-sensitive, ordered by character codes (numbers sort as texts).
bool tOperandRelationHolds(int32_t nRelation, const std::wstring& a, const std::wstring& b);

// tcOperandCompare is a compiled comparison.
class tcOperandCompare
{
public:
    tcOperandCompare() = default;

    // Takes the attributes, their elements and the relation from m_Config;
    // called after filling it and after every change to it.
    void CompileConfig();
    // Forgets the compiled copy; nothing matches until compiled again.
    void CleanupConfig();
    // Whether the relation holds between the first operand read from pNode1
    // and the second read from pNode2.
    bool DoCompare(tcNode* pNode1, tcNode* pNode2);

    tsOperandCompareConfig m_Config;
    bool m_bCompiled = false;
    tcElement* m_pElement1 = nullptr;
    tcAttribute* m_pAttribute1 = nullptr;
    tcElement* m_pElement2 = nullptr;
    tcAttribute* m_pAttribute2 = nullptr;
    int32_t m_nCompareType = 0;
};

// tcOperandCompareQuery runs a comparison over a subtree and collects one
// hit per compared attribute of each node on which it holds.
class tcOperandCompareQuery
{
public:
    explicit tcOperandCompareQuery(tcOperandCompare* pCompare) : m_pCompare(pCompare) {}

    // Appends the hits of the node and of every node below it; true when
    // any node matched.
    bool FindMatches(tcNode* pNode, std::vector<tsSearchResult>& aResults);

    // Not owned.
    tcOperandCompare* m_pCompare;
};
