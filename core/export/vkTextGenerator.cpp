/*
 * Turns rendered text into UTF-8 on the generator's stream. WriteStr first resolves the inline
 * markup through tTextFromMarkup and then encodes the result; the directional marks and paragraph
 * ends are written directly.
 */
#include "export/vkTextGenerator.h"

#include "foundation/vkDebug.h"
#include "foundation/vkUtils.h"

#include <wx/stream.h>

#include <cwchar>
#include <string>

namespace
{
const wchar_t* const kContext = L"TextGen";

void tWriteUTF8(wxOutputStream* pStream, const std::string& s)
{
    if (pStream && !s.empty())
        pStream->Write(s.data(), s.size());
}
}

std::wstring tTextFromMarkup(const wchar_t* sText, unsigned int uLength)
{
    std::wstring s;
    if (!sText)
        return s;
    // Enough for any input, as no markup grows: "%n" is two characters and becomes two, "%%"
    // becomes one.
    s.reserve(uLength);
    tForMarkupText(sText, uLength, [&s](wchar_t c) { s += c; }, [&s] { s += L"\r\n"; });
    return s;
}

tcTextGenerator::tcTextGenerator()
{
    // Paired with the destructor, so the context lasts as long as the object.
    tDebugContextEnter(kContext);
}

tcTextGenerator::~tcTextGenerator()
{
    tDebugContextLeave(kContext);
}

void tcTextGenerator::BeginRTL()
{
    tWriteUTF8(m_pStream, tToUTF8(std::wstring(1, L'\x202E')));
}

void tcTextGenerator::EndRTL()
{
    tWriteUTF8(m_pStream, tToUTF8(std::wstring(1, L'\x202C')));
}

void tcTextGenerator::WriteHyperlink(const wchar_t* sText)
{
    if (sText)
        WriteStr(sText, static_cast<unsigned int>(std::wcslen(sText)));
}

void tcTextGenerator::ParagraphBegin(tcStyleElement*) {}

void tcTextGenerator::ParagraphEnd()
{
    tWriteUTF8(m_pStream, "\r\n");
}

void tcTextGenerator::WriteStr(const wchar_t* sText, unsigned int uLength)
{
    if (!sText)
        return;
    tWriteUTF8(m_pStream, tToUTF8(tTextFromMarkup(sText, uLength)));
}
