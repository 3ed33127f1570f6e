// Copying node trees within a document and between documents: the options
// of one copy (tcCloneContext) and the copy of one attribute value. The tree
// copy itself is tcNode::CloneTree, the copy of one node the virtual
// tcNode::Clone (model/vkNode.h). Element types and attribute definitions
// are matched between the two schemas by name, never by ID.
#pragma once

#include <vector>

class tcAttribute;
class tcDocument;
class tcElement;
class tcNode;

// tcCloneContext holds the options of one copy operation and the
// cross-reference nodes whose copy was put off. It owns nothing it points
// at.
class tcCloneContext
{
public:
    // One element type (pAttr null) or one attribute of it that the copy
    // leaves out; both belong to the target schema.
    struct tcField
    {
        tcElement* pElem = nullptr;
        tcAttribute* pAttr = nullptr;
    };

    // No documents, every flag off except bSkipDuplicates, empty lists.
    tcCloneContext();

    // The document that receives the copies (schema, node IDs, style sets).
    // Must be set.
    tcDocument* pTargetDoc;
    // The document of the source nodes (the same one inside a document).
    tcDocument* pSourceDoc;
    // Off: a target value that is set and differs from its default stays.
    bool bOverwriteAttributes;
    // On: element types, child relations and attribute definitions missing
    // from the target schema are made from the source; off: dropped.
    bool bMergeDTDs;
    // On: a source child equal to an existing child of its type is not
    // copied again.
    bool bSkipDuplicates;
    std::vector<tcField> aIgnoreFields;
    // On: cross-reference nodes are listed below instead of filled in; the
    // owner clones each pair with the flag off once the copy exists.
    bool bRefsAtEnd;
    std::vector<tcNode*> apRefL; // target cross-reference nodes
    std::vector<tcNode*> apRefR; // their sources, position for position

    // Whether the element type as a whole (pAttr null) or the attribute of
    // it is left out.
    bool IsIgnored(const tcElement* pElem, const tcAttribute* pAttr) const;
};

// Copies one value from the source node's definition into the target
// node's definition of the same type, through the node's setters (so each
// change fires Evt_AttributeModified). List values travel by item text;
// with bAddMissing an item text the target list lacks is added to it.
void tCloneAttribute(tcNode* pTarget, tcAttribute* pTargetAttr, tcNode* pSource, tcAttribute* pSourceAttr,
                     bool bAddMissing);
