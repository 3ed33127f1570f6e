#include "model/vkNodeStream.h"

#include "foundation/vkStream.h"

#include "model/vkNode.h"
#include "model/vkTextNode.h"

#include <wx/stream.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
enum class teText
{
    Fail,  // negative count, end of stream, or text cut short
    Empty, // count 0
    Ok
};

// Reads the count and the UTF-16LE bytes of one wide string. The buffer
// grows only as data arrives, so a damaged count cannot cause an allocation
// beyond what the stream really holds.
teText tReadText(wxInputStream* pIn, std::vector<unsigned char>& bytes)
{
    if (!pIn)
        return teText::Fail;
    unsigned char aCount[4];
    if (tStreamReadRaw(pIn, aCount, 4) != 4)
        return teText::Fail;
    const int32_t nCount = static_cast<int32_t>(uint32_t(aCount[0]) | uint32_t(aCount[1]) << 8 |
                                                uint32_t(aCount[2]) << 16 | uint32_t(aCount[3]) << 24);
    if (nCount < 0)
        return teText::Fail;
    if (nCount == 0)
        return teText::Empty;
    const uint64_t nBytes = uint64_t(nCount) * 2;
    const int64_t nLeft = tStreamBytesLeft(pIn);
    if (nLeft >= 0 && uint64_t(nLeft) < nBytes)
    {
        // Known to be short: consume the rest so that later reads see the end.
        unsigned char aSkip[4096];
        while (tStreamReadRaw(pIn, aSkip, sizeof aSkip) == sizeof aSkip)
        {
        }
        return teText::Fail;
    }
    const uint64_t nChunk = 1 << 16;
    bytes.clear();
    while (bytes.size() < nBytes)
    {
        const size_t nOld = bytes.size();
        const size_t nWant = size_t(std::min<uint64_t>(nChunk, nBytes - nOld));
        bytes.resize(nOld + nWant);
        const size_t nGot = tStreamReadRaw(pIn, bytes.data() + nOld, nWant);
        if (nGot < nWant)
            return teText::Fail;
    }
    return teText::Ok;
}

// Decodes UTF-16LE units into pOut, which has room for one character per
// unit and a terminator: a high surrogate followed by a low one becomes one
// character, every other unit stays as it is, and a NUL unit ends the text.
void tDecodeInto(const std::vector<unsigned char>& bytes, wchar_t* pOut)
{
    const size_t nUnits = bytes.size() / 2;
    auto unit = [&bytes](size_t i) { return uint32_t(bytes[2 * i]) | uint32_t(bytes[2 * i + 1]) << 8; };
    size_t o = 0;
    for (size_t i = 0; i < nUnits; ++i)
    {
        uint32_t u = unit(i);
        if (u == 0)
            break;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < nUnits)
        {
            const uint32_t v = unit(i + 1);
            if (v >= 0xDC00 && v <= 0xDFFF)
            {
                u = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
                ++i;
            }
        }
        pOut[o++] = static_cast<wchar_t>(u);
    }
    pOut[o] = 0;
}

unsigned int tUnits(const std::vector<unsigned char>& bytes)
{
    return static_cast<unsigned int>(bytes.size() / 2);
}
} // namespace

bool Str_ReadAttrS(wxInputStream* pIn, tcNode* pNode, tcAttribute* pAttr, bool bSkipEmpty)
{
    std::vector<unsigned char> bytes;
    const teText eRead = tReadText(pIn, bytes);
    if (eRead == teText::Fail)
        return false;
    if (eRead == teText::Empty && bSkipEmpty)
        return true;
    if (!pNode || !pAttr)
        return true;
    // Asked only of a text slot: the node would log a refusal otherwise.
    const int nIndex = pAttr->GetAttributeIndex();
    if (!tIsTextValueType(pNode->GetAttributeValueType(nIndex)))
        return true;
    if (wchar_t* pBuffer = pNode->AllocAttributeS(nIndex, tUnits(bytes)))
        tDecodeInto(bytes, pBuffer);
    return true;
}

bool Str_ReadTextNode(wxInputStream* pIn, tcText* pText, bool bSkipEmpty)
{
    std::vector<unsigned char> bytes;
    const teText eRead = tReadText(pIn, bytes);
    if (eRead == teText::Fail)
        return false;
    if (eRead == teText::Empty && bSkipEmpty)
        return true;
    if (!pText)
        return true;
    tDecodeInto(bytes, pText->AllocTextSpace(tUnits(bytes)));
    return true;
}
