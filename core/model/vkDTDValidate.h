// Validation of nodes against their element types: child counts and child
// types, child order, and required attributes. Each validator checks one
// node (not its descendants), appends what it finds to the caller's list
// and changes nothing.
#pragma once

#include "model/vkElement.h"

#include <vector>

class tcAttribute;
class tcNode;

// SConstraintViolation is one child-count or child-type violation of a node.
struct SConstraintViolation
{
    SConstraintViolation() = default;
    SConstraintViolation(tcNode* pNode_, tcElement* pElement_, tcElement* pChildElement_, int nNodeClass_,
                         teChildRelationConstraint eConstraint_)
        : pNode(pNode_), pElement(pElement_), pChildElement(pChildElement_), nNodeClass(nNodeClass_),
          eConstraint(eConstraint_)
    {
    }
    // The node whose children break the rule, and its element type.
    tcNode* pNode = nullptr;
    tcElement* pElement = nullptr;
    // The child element type concerned; null for text content.
    tcElement* pChildElement = nullptr;
    // NODE_TEXTNODE for text the element type does not allow, else 0.
    int nNodeClass = -1;
    // The relation's constraint for a count violation; CHILD_MAXIMUM for
    // content that no relation allows.
    teChildRelationConstraint eConstraint = CHILD_MAXIMUM;
};

// SOrderViolation is the first child of a node that breaks the order of
// its element type's child relations.
struct SOrderViolation
{
    SOrderViolation() = default;
    SOrderViolation(tcElement* pElement_, tcElement* pPrevElement_, tcElement* pChildElement_, tcNode* pChild_)
        : pElement(pElement_), pPrevElement(pPrevElement_), pChildElement(pChildElement_), pChild(pChild_)
    {
    }
    // The element type of the node whose children are out of order.
    tcElement* pElement = nullptr;
    // The element type of the child just before the offending one.
    tcElement* pPrevElement = nullptr;
    // The offending child and its element type.
    tcElement* pChildElement = nullptr;
    tcNode* pChild = nullptr;
};

// SRequiredAttribute is a required attribute that a node holds no value for.
struct SRequiredAttribute
{
    SRequiredAttribute() = default;
    SRequiredAttribute(tcNode* pNode_, tcElement* pElement_, tcAttribute* pAttribute_)
        : pNode(pNode_), pElement(pElement_), pAttribute(pAttribute_)
    {
    }
    tcNode* pNode = nullptr;
    tcElement* pElement = nullptr;
    tcAttribute* pAttribute = nullptr;
};

// None of them checks text, CDATA and error nodes, nodes without element
// type, or the dictionary root and language sections (element types 1, 2).
void tDTDValidate_BrokenConstraint(tcNode* pNode, std::vector<SConstraintViolation>& aOut);
// Nodes whose element type allows text have no fixed order and are not
// checked; at most the first violation is reported.
void tDTDValidate_BrokenOrder(tcNode* pNode, std::vector<SOrderViolation>& aOut);
void tDTDValidate_MissingRequired(tcNode* pNode, std::vector<SRequiredAttribute>& aOut);
