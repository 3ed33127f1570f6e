// Reading JSON from outside (peers, scripts, pasted text) into a RapidJSON
// document with a cap on how deep objects and arrays nest, so that a hostile
// text stops with an error offset instead of building a tree nothing could
// walk. The iterative reader keeps the parse itself off the call stack.
#pragma once

#include <rapidjson/document.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstddef>

// A parsed document and one of its values.
typedef rapidjson::Document tdJSON;
typedef rapidjson::Value tvJSON;

// Parses n bytes of s into doc; nesting deeper than nMaxDepth is an error.
// The result tells success or the error and its offset.
inline rapidjson::ParseResult tParseJSONCapped(rapidjson::Document& doc, const char* s, size_t n, int nMaxDepth)
{
    struct tsHandler
    {
        rapidjson::Document& doc;
        int nMaxDepth;
        int nDepth = 0;

        bool Null() { return doc.Null(); }
        bool Bool(bool b) { return doc.Bool(b); }
        bool Int(int i) { return doc.Int(i); }
        bool Uint(unsigned u) { return doc.Uint(u); }
        bool Int64(int64_t i) { return doc.Int64(i); }
        bool Uint64(uint64_t u) { return doc.Uint64(u); }
        bool Double(double d) { return doc.Double(d); }
        bool RawNumber(const char* p, rapidjson::SizeType k, bool bCopy) { return doc.RawNumber(p, k, bCopy); }
        bool String(const char* p, rapidjson::SizeType k, bool bCopy) { return doc.String(p, k, bCopy); }
        bool Key(const char* p, rapidjson::SizeType k, bool bCopy) { return doc.Key(p, k, bCopy); }
        bool StartObject() { return ++nDepth <= nMaxDepth && doc.StartObject(); }
        bool EndObject(rapidjson::SizeType k)
        {
            --nDepth;
            return doc.EndObject(k);
        }
        bool StartArray() { return ++nDepth <= nMaxDepth && doc.StartArray(); }
        bool EndArray(rapidjson::SizeType k)
        {
            --nDepth;
            return doc.EndArray(k);
        }
    };
    struct tsParse
    {
        const char* s;
        size_t n;
        int nMaxDepth;
        rapidjson::ParseResult result;
        bool operator()(rapidjson::Document& d)
        {
            tsHandler handler{d, nMaxDepth};
            rapidjson::MemoryStream stream(s, n);
            rapidjson::Reader reader;
            result = reader.Parse<rapidjson::kParseIterativeFlag>(stream, handler);
            return !result.IsError();
        }
    };
    tsParse parse{s, n, nMaxDepth, {}};
    doc.Populate(parse);
    return parse.result;
}
