// What an XML file declares about itself, read by an independent parser
// and from its first bytes: byte-order mark, declared encoding and
// standalone, and the nodes beside the root element (DOCTYPE with its
// identifiers and internal subset, processing instructions, comments) in
// their order, then (when asked for) the comments inside the root with the
// element each stands in. One line each, for comparing a file with its saved copy.
#pragma once

#include "vkTestSupport.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <string>

namespace qdecl
{
inline std::string Utf8(const XMLCh* p)
{
    std::string s;
    for (; p && *p; ++p)
    {
        uint32_t c = *p;
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (*++p - 0xDC00);
        if (c < 0x80)
            s += static_cast<char>(c);
        else if (c < 0x800)
            s += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        else if (c < 0x10000)
            s += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                  static_cast<char>(0x80 | (c & 0x3F))};
        else
            s += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                  static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    return s;
}

// The comments and instructions inside an element, in document order,
// each with the name of the element it stands in.
inline void InnerComments(const xercesc::DOMNode* pNode, std::string& s)
{
    for (const xercesc::DOMNode* p = pNode->getFirstChild(); p; p = p->getNextSibling())
        if (p->getNodeType() == xercesc::DOMNode::COMMENT_NODE)
            s += "inner comment in " + Utf8(pNode->getNodeName()) + ": " + Utf8(p->getNodeValue()) + "\n";
        else if (p->getNodeType() == xercesc::DOMNode::PROCESSING_INSTRUCTION_NODE)
            s += "inner pi in " + Utf8(pNode->getNodeName()) + ": " + Utf8(p->getNodeName()) + " " +
                 Utf8(p->getNodeValue()) + "\n";
        else if (p->getNodeType() == xercesc::DOMNode::ELEMENT_NODE)
            InnerComments(p, s);
}

// bInner: with the comments inside the root.
inline std::string Declarations(const std::string& sPath, bool bInner = true)
{
    namespace xc = xercesc;
    const std::string sBytes = qtest::ReadFile(sPath);
    std::string s = "bom:";
    if (sBytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        s += "UTF-8";
    else if (sBytes.compare(0, 2, "\xFF\xFE") == 0)
        s += "UTF-16LE";
    else if (sBytes.compare(0, 2, "\xFE\xFF") == 0)
        s += "UTF-16BE";
    s += "\n";
    xc::XMLPlatformUtils::Initialize();
    {
        xc::XercesDOMParser parser;
        parser.setValidationScheme(xc::XercesDOMParser::Val_Never);
        parser.setDoNamespaces(false);
        parser.setLoadExternalDTD(false);
        parser.setCreateCommentNodes(true);
        parser.setCreateEntityReferenceNodes(false);
        xc::HandlerBase errors;
        parser.setErrorHandler(&errors);
        try
        {
            parser.parse(sPath.c_str());
        }
        catch (const xc::SAXParseException& e)
        {
            s += "error: " + Utf8(e.getMessage()) + "\n";
        }
        if (xc::DOMDocument* pDoc = parser.getDocument())
        {
            s += "encoding:" + Utf8(pDoc->getXmlEncoding()) + " standalone:" +
                 (pDoc->getXmlStandalone() ? "yes" : "no") + "\n";
            for (xc::DOMNode* p = pDoc->getFirstChild(); p; p = p->getNextSibling())
                switch (p->getNodeType())
                {
                case xc::DOMNode::DOCUMENT_TYPE_NODE:
                {
                    auto* t = static_cast<xc::DOMDocumentType*>(p);
                    s += "doctype " + Utf8(t->getName()) + " public:" + Utf8(t->getPublicId()) +
                         " system:" + Utf8(t->getSystemId()) + " subset:" + Utf8(t->getInternalSubset()) + "\n";
                    break;
                }
                case xc::DOMNode::PROCESSING_INSTRUCTION_NODE:
                    s += "pi " + Utf8(p->getNodeName()) + " " + Utf8(p->getNodeValue()) + "\n";
                    break;
                case xc::DOMNode::COMMENT_NODE: s += "comment " + Utf8(p->getNodeValue()) + "\n"; break;
                case xc::DOMNode::ELEMENT_NODE:
                    s += "root " + Utf8(p->getNodeName()) + "\n";
                    if (bInner)
                        InnerComments(p, s);
                    break;
                default: break;
                }
        }
    }
    xc::XMLPlatformUtils::Terminate();
    return s;
}
}
