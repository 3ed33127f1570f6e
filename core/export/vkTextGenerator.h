// The plain-text output generator: the exporter's text as UTF-8 without any
// formatting, inline field markup removed, a line break after each
// paragraph and right-to-left runs marked with directional controls.
#pragma once

#include "export/vkOutputGenerator.h"

// tcTextGenerator writes what the formatted exporter renders as plain UTF-8
// text; styles, tables, links and media write nothing of their own.
class tcTextGenerator : public tcOutputGenerator
{
public:
    // Enters the debug context "TextGen", so fault reports name the text
    // rendering while it is under way.
    tcTextGenerator();
    ~tcTextGenerator() override;

    // U+202E (right-to-left override).
    void BeginRTL() override;
    // U+202C (pop directional formatting).
    void EndRTL() override;
    // The text itself, through WriteStr.
    void WriteHyperlink(const wchar_t* sText) override;
    // Nothing.
    void ParagraphBegin(tcStyleElement* pStyle) override;
    // A carriage return and a line feed.
    void ParagraphEnd() override;
    // The first uLength characters (up to a NUL) with the inline markup
    // translated: "%%" gives "%", "%n" a line break, the style codes nothing.
    void WriteStr(const wchar_t* sText, unsigned int uLength) override;
};

// The text that tcTextGenerator::WriteStr writes, before its UTF-8 encoding.
std::wstring tTextFromMarkup(const wchar_t* sText, unsigned int uLength);
// Reads markup as tTextFromMarkup does: each character of the text goes to
// fnChar, each line break ("%n") to fnBreak, and the style codes vanish.
template <class FChar, class FBreak>
void tForMarkupText(const wchar_t* sText, unsigned int uLength, FChar&& fnChar, FBreak&& fnBreak)
{
    for (unsigned int i = 0; i < uLength && sText[i]; ++i)
    {
        const wchar_t c = sText[i];
        if (c != L'%' || i + 1 >= uLength || !sText[i + 1])
        {
            fnChar(c);
            continue;
        }
        const wchar_t cCode = sText[++i];
        switch (cCode)
        {
        case L'%':
            fnChar(L'%');
            break;
        case L'n':
            fnBreak();
            break;
        case L'B':
        case L'I':
        case L'b':
        case L'i':
        case L'k':
        case L'l':
        case L'r':
        case L's':
        case L'u':
            break;
        default:
            fnChar(c);
            fnChar(cCode);
            break;
        }
    }
}
