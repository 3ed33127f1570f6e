// The floor of every XML import: the parser alone, with handlers that do
// nothing, over the same file.
#pragma once

#include "vkBenchTermbase.h"

#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <chrono>
#include <memory>
#include <string>

namespace qbench
{
inline double tBareParseMs(const std::wstring& sPath)
{
    xercesc::XMLPlatformUtils::Initialize();
    double d = 0;
    {
        std::unique_ptr<xercesc::SAX2XMLReader> p(xercesc::XMLReaderFactory::createXMLReader());
        xercesc::DefaultHandler h;
        p->setContentHandler(&h);
        p->setErrorHandler(&h);
        p->setLexicalHandler(&h);
        p->setDeclarationHandler(&h);
        const std::u16string s(sPath.begin(), sPath.end());
        auto t0 = std::chrono::steady_clock::now();
        p->parse(s.c_str());
        d = tMs(t0);
    }
    xercesc::XMLPlatformUtils::Terminate();
    return d;
}
}
