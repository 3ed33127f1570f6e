// The plain-text rendering that the phrase marks are found in: inline
// markup removed, line breaks after paragraphs, direction controls.
#include "export/vkTextGenerator.h"
#include "foundation/vkDebug.h"

#include <wx/mstream.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// The length comes from the stream and not from a terminator, so a zero byte in the output would
// show up in the comparison. The result is a copy and outlives the stream.
std::string Bytes(wxMemoryOutputStream& stream)
{
    const wxStreamBuffer* p = stream.GetOutputStreamBuffer();
    return std::string(static_cast<const char*>(p->GetBufferStart()), static_cast<size_t>(stream.GetLength()));
}
}

TEST(PhraseSearchRender, MarkupIsTranslatedAsPlainText)
{
    struct tsCase
    {
        std::wstring sText;
        unsigned uLength;
        std::wstring sExpected;
    };
    // uLength counts characters with their markup: "a%bb%b%nc" is 9 long, loses both "%b" and
    // turns "%n" into a line break. Unknown codes and a percent sign cut off from its letter stay,
    // "%%" gives one sign, and a zero character ends the text early.
    const tsCase aCases[] = {
        {L"a%bb%b%nc", 9, L"ab\r\nc"},
        {L"50%", 3, L"50%"},
        {L"%%x", 3, L"%x"},
        {L"%q%B%I%i%k%l%r%s%u.", 19, L"%q."},
        {std::wstring(L"ab\0cd", 5), 5, L"ab"},
        {L"abcdef", 3, L"abc"},
        {L"a%", 1, L"a"},
        {L"%b", 1, L"%"},
    };
    for (const tsCase& c : aCases)
        EXPECT_EQ(tTextFromMarkup(c.sText.c_str(), c.uLength), c.sExpected) << testing::PrintToString(c.sText);
    EXPECT_EQ(tTextFromMarkup(nullptr, 4), L"");
}

TEST(PhraseSearchRender, GeneratorWritesUTF8LinesAndDirectionControls)
{
    wxMemoryOutputStream stream;
    {
        // The inner scope ends the generator's life before the last context check, which expects
        // its entry to be gone.
        tcTextGenerator generator;
        EXPECT_NE(tDebugContextString().find(L"TextGen"), std::wstring::npos);
        generator.InitGenerator(&stream);
        generator.ParagraphBegin(nullptr);
        // The 10 characters include both "%b" marks. The null texts further down add no bytes.
        generator.WriteStr(L"caf\u00e9 %bx%b", 10);
        generator.BeginRTL();
        generator.WriteHyperlink(L"link");
        generator.WriteHyperlink(nullptr);
        generator.EndRTL();
        generator.WriteStr(nullptr, 3);
        generator.ParagraphEnd();
    }
    EXPECT_EQ(tDebugContextString().find(L"TextGen"), std::wstring::npos);
    EXPECT_EQ(Bytes(stream), "caf\xC3\xA9 x\xE2\x80\xAElink\xE2\x80\xAC\r\n");
}
