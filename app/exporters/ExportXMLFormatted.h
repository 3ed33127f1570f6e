// The formatted XML export: every language section with entries into an XML
// file of its own, following what the style set shows (output order,
// before and after texts, masks) rather than the schema. Element nodes
// become elements named after their type, attribute values elements named
// element.attribute, and inline field markup child elements.
#pragma once

#include "export/vkExportFormatted.h"
#include "export/vkOutputGenerator.h"
#include "exporters/ExportWriteBuffer.h"

#include <array>
#include <map>
#include <unordered_map>
#include <string>
#include <vector>

class tcDocument;
class tcStyle;
struct SExportOptions;

// The markup codes in their fixed order: %i %I %b %B %u %r %l %k.
constexpr int XMLF_NUM_TAGS = 8;
using tXMLFTags = std::array<std::wstring, XMLF_NUM_TAGS>;
// The default tag names: Italic, AlwaysItalic, Bold, AlwaysBold, Underline,
// Superscript, Subscript, Strikeout.
tXMLFTags tDefaultXMLFTags();
// The tag names renamed where an element type of the schema has the same
// name (Bold becomes Bold1, or Bold2 when Bold1 is taken too).
void tRenameClashingXMLFTags(tcDocument* pDoc, tXMLFTags& asTags);

// Whether two styles format alike; before/after texts, HTML style, content
// override and Lua modifier are not compared.
bool tIsSameStyle(const tcStyle& a, const tcStyle& b);

// CXMLF writes the tags around what the formatted exporter writes.
class CXMLF : public tcExportFormatted
{
public:
    // The attribute names (empty: none) are made valid XML names.
    CXMLF(const std::wstring& sEntryIDAttribute, const std::wstring& sRefTargetAttribute, bool* pbRaw);

    void BeginElement(tcNode* pNode, const tcStyle* pStyle) override;
    void EndElement(tcNode* pNode, const tcStyle* pStyle) override;
    void BeginAttribute(tcNode* pNode, tcElement* pElement, tcAttribute* pAttr, const tcStyle* pStyle,
                        const wchar_t* sText) override;
    void EndAttribute(tcNode* pNode, tcElement* pElement, tcAttribute* pAttr, const tcStyle* pStyle,
                      const wchar_t* sText) override;

    // Appends "__n" to the name when the actual style formats differently
    // from the style set's: each distinct variant keeps one number per file.
    void AppendStyleVariantSuffix(const tcStyle* pSetStyle, const tcStyle* pStyle, std::wstring& sName);

    std::wstring m_sEntryIDAttribute;
    std::wstring m_sRefTargetAttribute;
    bool* m_pbRaw;
    std::map<std::wstring, std::vector<tcStyle>> m_mapStyleVariants;

private:
    // The XML name as UTF-8, with the variant suffix where one applies.
    std::string ElementName(tcNode* pNode, const tcStyle* pStyle);
    std::string AttributeName(tcElement* pElement, tcAttribute* pAttr, const tcStyle* pStyle);
    void WriteTag(const std::string& sTag);
    void WriteText(const std::wstring& sText);

    // Names made valid once per element type and attribute, wide and UTF-8.
    using tNames = std::pair<std::wstring, std::string>;
    std::unordered_map<const tcElement*, tNames> m_mapElementNames;
    std::map<std::pair<const tcElement*, const tcAttribute*>, tNames> m_mapAttributeNames;
};

// CXMLFGenerator writes text escaped, with markup codes as elements; while
// the raw flag is set it writes tags unchanged.
class CXMLFGenerator : public tcOutputGenerator
{
public:
    CXMLFGenerator(const tXMLFTags& asTags, bool* pbRaw);
    ~CXMLFGenerator() override;

    // Writes go through a buffer of the generator's, flushed by the footer.
    void InitGenerator(wxOutputStream* pStream) override;
    void WriteHeader(bool bRightToLeft) override;
    void WriteFooter() override;
    void BeginRTL() override {}
    void EndRTL() override {}
    void WriteImageFile(const wchar_t*) override {}
    void WriteSoundFile(const wchar_t*, const wchar_t*) override {}
    void WriteVideoFile(const wchar_t*) override {}
    void WriteHyperlink(const wchar_t* sText) override;
    void ParagraphBegin(tcStyleElement* pStyle) override;
    void ParagraphEnd() override;
    void ArticleEnd() override;
    // The text up to its terminator (the length is not used).
    void WriteStr(const wchar_t* sText, unsigned int uLength) override;

    tXMLFTags m_asTags;
    std::array<bool, XMLF_NUM_TAGS> m_abOpen{};
    bool m_bLineStart = true;
    bool* m_pbRaw;
    // The entry last warned about characters left out.
    const tcNode* m_pWarnedEntry = nullptr;

private:
    tcExportWriteBuffer m_Buffer;
    std::string m_s8;
};

// The text as CXMLFGenerator writes it outside raw mode (before UTF-8):
// escaped, markup codes as elements, each piece closing what it opened.
std::wstring tXMLFText(const std::wstring& sText, const tXMLFTags& asTags, std::array<bool, XMLF_NUM_TAGS>& abOpen);

// The export procedure of "exportxmlf": 1 written or nothing to do, 0 when
// a file dialog was cancelled, -1 when a file could not be written.
int Export_XMLF(tcDocument* pDoc, const SExportOptions& options, void* pData);
