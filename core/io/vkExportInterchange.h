// The TMX, XLIFF and SRX writers: documents imported in one of those modes
// written back as their own format. One family: the formats differ only in
// their header comment and in whether the section level is unwrapped.
#pragma once

#include "io/vkExportXML.h"

// What tells the three formats apart.
struct tsInterchangeFormat
{
    // The debug context of the writer ("ExportTMX", ...).
    const wchar_t* sContext;
    // The last header line.
    const char* sHeaderComment;
    // Whether the language sections are left out around their entries.
    bool bUnwrapSections;
};

extern const tsInterchangeFormat g_TMXFormat;
extern const tsInterchangeFormat g_XLIFFFormat;
extern const tsInterchangeFormat g_SRXFormat;

// tcExportInterchange writes the node tree below the program's structural
// levels with the base writer's rules, without DTD, styles or node IDs.
class tcExportInterchange : public tcExportXML
{
public:
    explicit tcExportInterchange(const tsInterchangeFormat& format);
    ~tcExportInterchange() override;

    void WriteAttribute(tcNode* pNode, tcAttribute* pAttr) override;
    int WriteXMLHeader(const wchar_t* sPath) override;
    void WriteXMLDTD() override;
    void WriteXMLDoc() override;
    // Unwraps the root (and, by format, the sections); everything else goes
    // to the base writer.
    virtual void WriteNode(tcNode* pNode);
    using tcExportXML::WriteNode;

protected:
    bool HasInternalDTD() const override { return false; }
    bool OmitEmptyAttributeValues() const override { return true; }

private:
    const tsInterchangeFormat& m_Format;
};

class tcExportTMX : public tcExportInterchange
{
public:
    tcExportTMX() : tcExportInterchange(g_TMXFormat) {}
};

class tcExportXLIFF : public tcExportInterchange
{
public:
    tcExportXLIFF() : tcExportInterchange(g_XLIFFFormat) {}
};

class tcExportSRX : public tcExportInterchange
{
public:
    tcExportSRX() : tcExportInterchange(g_SRXFormat) {}
};

// 0 or -1. The root argument is not used; the XML options are overwritten.
int OutputTMX(tcDocument* pDoc, tcDictionary& root, const wchar_t* sPath, const SExportOptions& options,
              tsXMLExportOptions* pXMLOptions);
int OutputXLIFF(tcDocument* pDoc, tcDictionary& root, const wchar_t* sPath, const SExportOptions& options,
                tsXMLExportOptions* pXMLOptions);
int OutputSRX(tcDocument* pDoc, tcDictionary& root, const wchar_t* sPath, const SExportOptions& options,
              tsXMLExportOptions* pXMLOptions);
