// The leaf nodes without element type: text, CDATA sections and the marks
// that the entry XML parser leaves where it met an error.
#pragma once

#include "model/vkNode.h"

#include <string>

// Parse-error codes; the names are published to scripts. Code 16 keeps its
// published spelling.
enum
{
    PARSEERROR_UNKNOWN = 0,
    PARSEERROR_INVALIDTAGNAME = 1,
    PARSEERROR_MISSINGATTRIBUTENAMEANDEQUALS = 2,
    PARSEERROR_MISSINGATTRIBUTENAME = 3,
    PARSEERROR_MISSINGEQUALS = 4,
    PARSEERROR_MISSINGATTRIBUTEVALUE = 5,
    PARSEERROR_MISSINGQUOTATIONBEFOREATTRIBUTEVALUE = 6,
    PARSEERROR_MISSINGQUOTATIONAFTERATTRIBUTEVALUE = 7,
    PARSEERROR_QUOTATIONWITHINATTRIBUTEVALUE = 8,
    PARSEERROR_ATTRIBUTEREPEATED = 9,
    PARSEERROR_INVALIDID = 10,
    PARSEERROR_INVALIDREFERENCE = 11,
    PARSEERROR_UNKNOWNATTRIBUTE = 12,
    PARSEERROR_INVALIDATTRIBUTEVALUE = 13,
    PARSEERROR_INVALIDENDTAG = 14,
    PARSEERROR_UNESCAPEDLT = 15,
    PARSEERROR_UNSECAPEDGT = 16,
    PARSEERROR_UNESCAPEDGTSLASH = 17,
    PARSEERROR_MISSINGTAGNAME = 18,
    PARSEERROR_UNMATCHEDENDTAG = 19,
    PARSEERROR_UNMATCHEDTAG = 20,
    PARSEERROR_INVALIDFIXEDATTRIBUTEVALUE = 21,
    PARSEERROR_UNESCAPEDLTSLASH = 22
};

// The message of a parse-error code; a catch-all text for unknown codes.
std::wstring tGetErrorText(int nCode);

// Whether the node is a text node (not CDATA, not an error mark); false for
// null. Inline: parsers ask it for every node they pass.
inline bool tIsTextNode(const tcNode* pNode) { return pNode && pNode->IsKindOfClass(NODE_TEXTNODE); }

// Text beside parse-error marks is written escaped like any text, so that
// no writer emits XML that is not well-formed. While one of these exists on
// a thread it goes back as it was typed instead: for the XML editor, which
// shows the input around an error unchanged, and the re-parse of a run.
class tcTextBesideErrorsAsTyped
{
public:
    tcTextBesideErrorsAsTyped();
    ~tcTextBesideErrorsAsTyped();
    tcTextBesideErrorsAsTyped(const tcTextBesideErrorsAsTyped&) = delete;
    tcTextBesideErrorsAsTyped& operator=(const tcTextBesideErrorsAsTyped&) = delete;
};

// tcText holds a run of character data exactly as it stood between tags
// (references are not decoded). Null and "" both read as "".
class tcText : public tcNode
{
public:
    tcText() = default;
    // Copies the first uLen characters; no text when sText is null, uLen is
    // 0 or the first character is NUL.
    tcText(const wchar_t* sText, unsigned int uLen);
    // Takes ownership of an array made with new[].
    explicit tcText(wchar_t* pBuffer);
    ~tcText() override;

    int GetClassType() const override;
    bool IsKindOfClass(int nClass) const override;
    const wchar_t* GetClassName() const override;
    // "(text)".
    std::string GetName8() const override;

    const wchar_t* GetText() const
    {
        const wchar_t* p = GetNodeText();
        return p ? p : L"";
    }
    std::wstring GetTextStr() const { return GetText(); }
    // Stores a copy (null: no text) and fires Evt_NodeModified (node, node).
    void SetText(const wchar_t* sText);
    // A fresh terminated array of uLen characters, filled from sText when
    // given; no event.
    wchar_t* SetTextWithLen(const wchar_t* sText, unsigned int uLen);
    // A fresh uninitialised array of uCount characters for a loader, which
    // writes the terminator; no event.
    wchar_t* AllocTextSpace(unsigned int uCount);

    // Copies the source's text (through SetText). A source that is not a
    // text node changes nothing.
    void Clone(tcNode* pSource, tcCloneContext& ctx) override;
    // The text verbatim.
    std::wstring GenerateXML(bool bChildren, bool bIDs, bool bCDATA) override;
    // Equal to a text node of the same text.
    bool CompareNode(tcNode* pOther, tsCompareContext& ctx) override;
    // With pNodes, the plain parse. Without, sText is the node's new text:
    // it is parsed with the neighbouring text and error nodes and the tree
    // changed as little as possible, this node staying where it can.
    // Always true then.
    bool ParseXML(const wxString& sText, tcDocument* pDoc, int nIndex, std::vector<tcNode*>* pNodes) override;

protected:
    // Replaces the array without an event.
    void ReplaceText(wchar_t* pNew);
};

// tcCDATA holds the content of a CDATA section without its markers.
class tcCDATA : public tcNode
{
public:
    tcCDATA() = default;
    ~tcCDATA() override;

    int GetClassType() const override;
    bool IsKindOfClass(int nClass) const override;
    const wchar_t* GetClassName() const override;

    const wchar_t* GetText() const
    {
        const wchar_t* p = GetNodeText();
        return p ? p : L"";
    }
    std::wstring GetTextStr() const { return GetText(); }
    // Stores a copy (null stays null) and fires Evt_NodeModified.
    void SetText(const wchar_t* sText);
    wchar_t* SetTextWithLen(const wchar_t* sText, unsigned int uLen);
    wchar_t* AllocTextSpace(unsigned int uCount);

    // Copies the source's text and fires Evt_NodeModified; a source that is
    // not a CDATA node changes nothing.
    void Clone(tcNode* pSource, tcCloneContext& ctx) override;
    // With bCDATA "<![CDATA[" + text + "]]>", otherwise the text alone.
    std::wstring GenerateXML(bool bChildren, bool bIDs, bool bCDATA) override;
    // Equal to a CDATA node of the same text.
    bool CompareNode(tcNode* pOther, tsCompareContext& ctx) override;
    // Does not parse: takes the whole text as content, fires
    // Evt_NodeModified and returns false.
    bool ParseXML(const wxString& sText, tcDocument* pDoc, int nIndex, std::vector<tcNode*>* pNodes) override;

private:
    void ReplaceText(wchar_t* pNew);
};

// tcErrorNode marks where the entry XML parser met an error.
class tcErrorNode : public tcNode
{
public:
    tcErrorNode() = default;
    ~tcErrorNode() override = default;

    int GetClassType() const override;
    bool IsKindOfClass(int nClass) const override;
    const wchar_t* GetClassName() const override;

    void SetErrorType(unsigned int uType) { m_uErrorType = uType; }
    unsigned int GetErrorType() const { return m_uErrorType; }
    std::wstring GetErrorText() const;
    // The repair hint shown with the message.
    std::wstring GetErrorSuggestion() const;

    // Copies the code; no event. A source that is not an error node changes
    // nothing.
    void Clone(tcNode* pSource, tcCloneContext& ctx) override;
    // "": error nodes leave no trace in entry XML.
    std::wstring GenerateXML(bool bChildren, bool bIDs, bool bCDATA) override;
    // Equal to an error node of the same code.
    bool CompareNode(tcNode* pOther, tsCompareContext& ctx) override;

private:
    unsigned int m_uErrorType = 0;
};
