// The SRX rule document: an SRX file loaded through the SRX importer into a
// private document, its rules for one language compiled into regular
// expressions, and a segmenter that finds sentence breaks in a growing text.
// Failures are thrown: fixed texts as const wchar_t*, composed ones as
// std::wstring.
#pragma once

#include <memory>
#include <string>
#include <vector>

class tcDocument;
class tcIO;

// CWQSRXRule is one rule: a before-break and an after-break pattern.
class CWQSRXRule
{
public:
    // Compiles both texts (Perl syntax, case-sensitive); an empty text is
    // a side that always holds. Throws std::wstring for a pattern that does
    // not compile.
    CWQSRXRule(const std::wstring& sBefore, const std::wstring& sAfter);
    virtual ~CWQSRXRule();

    // 1 the rule applies at the position, 0 the after side needs more text,
    // -1 it does not apply.
    int Match(const wchar_t* pStart, const wchar_t* pPos, const wchar_t* pEnd) const;

    bool m_bHasBefore = false;
    bool m_bHasAfter = false;

private:
    struct tsCompiled;
    // Shared between copies, as the lists hold rules by value.
    std::shared_ptr<const tsCompiled> m_pCompiled;
};

class CWQSRXDoc
{
public:
    // Loads the file; throws on failure.
    explicit CWQSRXDoc(const std::wstring& sPath);
    virtual ~CWQSRXDoc();
    CWQSRXDoc(const CWQSRXDoc&) = delete;
    CWQSRXDoc& operator=(const CWQSRXDoc&) = delete;

    // Selects and compiles the rules of the language ("all" or "default":
    // the ".*" map); throws an "Invalid SRX File: " text.
    void SetLanguage(const std::wstring& sLanguage);
    std::wstring GetLanguage() const { return m_sLanguage; }
    // The next scan starts again near the start of the text.
    void Clear() { m_nSearchPos = 1; }
    // Offset of the next break (between offset-1 and offset), or -1 when
    // none can be decided yet.
    int FindNextSegmentBreak(const wchar_t* pBegin, const wchar_t* pEnd);

    tcDocument* m_pSRXDocument = nullptr;
    tcIO* m_pSRXIO = nullptr;
    std::vector<CWQSRXRule> m_aBreakRules;
    std::vector<CWQSRXRule> m_aNoBreakRules;
    std::wstring m_sLanguage;
    int m_nSearchPos = 1;
};
