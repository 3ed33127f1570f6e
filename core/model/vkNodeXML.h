// Entry XML: the textual form of one node subtree, written by
// tcNode::GenerateXML and read back by tcNode::ParseXML (model/vkNode.h).
#pragma once

// Process-wide switches of the entry XML parser.
struct tcNodeParseSettings
{
    // Element and attribute names that the schema lacks are added to it
    // while parsing instead of being errors. Off when the library loads.
    static bool m_bParseAutoCreateElements;
};

// Elements nested deeper than this are not read: the parser leaves an error
// node (PARSEERROR_UNKNOWN) and keeps the rest as text.
constexpr int gnMaxParseXMLDepth = 200;
