#include "foundation/vkMIME.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

TEST(MIME, FirstLookupsFromManyThreadsAtOnceAgree)
{
    std::atomic<bool> bGo{false};
    std::vector<std::wstring> asResults(8);
    std::vector<std::thread> aThreads;
    for (size_t i = 0; i < asResults.size(); ++i)
        aThreads.emplace_back([&, i] {
            while (!bGo)
                std::this_thread::yield();
            asResults[i] = tGetMIMETypeFromExtension(i % 2 ? L"PDF" : L"pdf");
        });
    bGo = true;
    for (auto& t : aThreads)
        t.join();
    for (const auto& s : asResults)
        EXPECT_EQ(s, L"application/pdf");
}

TEST(MIME, ExtensionsOfTheTable)
{
    struct
    {
        const wchar_t* sExt;
        const wchar_t* sType;
    } aCases[] = {
        {L"pos", L"application/x-wqcorpus-pos-tagged"},
        {L"wqcrypt", L"application/x-wqcorpus-encrypted"},
        {L"srt", L"application/x-subrip"},
        {L"md", L"text/markdown"}, {L"markdown", L"text/markdown"}, {L"mkd", L"text/markdown"},
        {L"txt", L"text/plain"}, {L"text", L"text/plain"}, {L"utf8", L"text/plain"}, {L"properties", L"text/plain"},
        {L"html", L"text/html"}, {L"htm", L"text/html"}, {L"shtml", L"text/html"}, {L"asp", L"text/html"},
        {L"php", L"text/html"}, {L"acgi", L"text/html"},
        {L"xhtml", L"application/xhtml+xml"}, {L"xht", L"application/xhtml+xml"},
        {L"xml", L"text/xml"}, {L"dtd", L"application/xml-dtd"}, {L"css", L"text/css"}, {L"csv", L"text/csv"},
        {L"js", L"application/javascript"}, {L"json", L"application/json"}, {L"rss", L"application/rss+xml"},
        {L"pdf", L"application/pdf"}, {L"ps", L"application/postscript"}, {L"rtf", L"application/rtf"},
        {L"zip", L"application/zip"}, {L"gz", L"application/x-gzip"}, {L"tar", L"application/x-tar"},
        {L"7z", L"application/x-7z-compressed"}, {L"exe", L"application/octet-stream"},
        {L"dll", L"application/x-msdownload"}, {L"epub", L"application/epub+zip"},
        {L"mobi", L"application/x-mobipocket-ebook"}, {L"fb2", L"application/x-fictionbook+xml"},
        {L"chm", L"application/x-chm"}, {L"odt", L"application/vnd.oasis.opendocument.text"},
        {L"doc", L"application/msword"}, {L"dot", L"application/msword"},
        {L"docx", L"application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {L"xls", L"application/vnd.ms-excel"}, {L"xlt", L"application/vnd.ms-excel"}, {L"xla", L"application/vnd.ms-excel"},
        {L"ppt", L"application/vnd.ms-powerpoint"}, {L"pot", L"application/vnd.ms-powerpoint"},
        {L"pps", L"application/vnd.ms-powerpoint"}, {L"ppa", L"application/vnd.ms-powerpoint"},
        {L"jpg", L"image/jpeg"}, {L"jpeg", L"image/jpeg"}, {L"png", L"image/png"}, {L"gif", L"image/gif"},
        {L"svg", L"image/svg+xml"}, {L"bmp", L"image/bmp"}, {L"bm", L"image/bmp"}, {L"tif", L"image/tiff"},
        {L"tiff", L"image/tiff"}, {L"webp", L"image/webp"}, {L"psd", L"image/photoshop"},
        {L"crw", L"image/x-canon-crw"},
        {L"mp3", L"audio/mpeg"}, {L"mpa", L"audio/mpeg"}, {L"mpga", L"audio/mpeg"}, {L"m2a", L"audio/mpeg"},
        {L"mpg", L"audio/mpeg"}, {L"mp2", L"audio/x-mpeg"}, {L"wav", L"audio/x-wav"},
        {L"aif", L"audio/x-aiff"}, {L"aifc", L"audio/x-aiff"}, {L"aiff", L"audio/x-aiff"},
        {L"ogg", L"application/ogg"}, {L"mid", L"audio/x-midi"}, {L"midi", L"audio/x-midi"}, {L"kar", L"audio/midi"},
        {L"rmi", L"audio/mid"}, {L"ra", L"audio/x-realaudio"}, {L"ram", L"audio/x-pn-realaudio"},
        {L"rm", L"audio/x-pn-realaudio"}, {L"rmm", L"audio/x-pn-realaudio"}, {L"rmp", L"audio/x-pn-realaudio"},
        {L"rpm", L"audio/x-pn-realaudio-plugin"}, {L"aip", L"text/x-audiosoft-intra"},
        {L"wma", L"audio/x-ms-wma"}, {L"weba", L"audio/webm"}, {L"mp4", L"video/mp4"}, {L"m4v", L"video/mp4"},
        {L"mov", L"video/quicktime"}, {L"qt", L"video/quicktime"}, {L"webm", L"video/webm"},
        {L"avi", L"video/x-msvideo"}, {L"wmv", L"video/x-ms-wmv"}, {L"ts", L"video/MP2T"}, {L"m2ts", L"video/MP2T"},
        // Keys whose type follows common use.
        {L"xlsx", L"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {L"pptx", L"application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {L"mkv", L"video/x-matroska"}, {L"au", L"audio/basic"}, {L"xpm", L"image/x-xpixmap"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tGetMIMETypeFromExtension(c.sExt), c.sType) << c.sExt;
}

TEST(MIME, EveryKeyHasANonEmptyTypeWithoutStrayBlanks)
{
    const wchar_t* aKeys[] = {
        L"3gp", L"7z", L"acgi", L"aif", L"aifc", L"aiff", L"aip", L"asp", L"au", L"avi", L"bm", L"bmp", L"bpg",
        L"chm", L"cr2", L"crw", L"css", L"csv", L"divx", L"dll", L"dng", L"doc", L"docm", L"docx", L"dot",
        L"dotm", L"dotx", L"dtd", L"epub", L"exe", L"fb2", L"flv", L"funk", L"gif", L"gsd", L"gsm", L"gz",
        L"htm", L"html", L"it", L"jam", L"jpeg", L"jpg", L"js", L"json", L"kar", L"la", L"lam", L"lma", L"m2a",
        L"m2ts", L"m3u", L"m4v", L"markdown", L"md", L"mid", L"midi", L"mjf", L"mkd", L"mkv", L"mobi", L"mod",
        L"mov", L"mp2", L"mp3", L"mp4", L"mpa", L"mpg", L"mpga", L"my", L"mzz", L"nef", L"odt", L"ogg", L"pbm",
        L"pdf", L"pfunk", L"php", L"png", L"pos", L"pot", L"potm", L"potx", L"ppa", L"ppam", L"pps", L"ppsm",
        L"ppsx", L"ppt", L"pptm", L"pptx", L"properties", L"ps", L"psd", L"qcp", L"qt", L"ra", L"ram", L"rar",
        L"rm", L"rmi", L"rmm", L"rmp", L"rpm", L"rss", L"rtf", L"s3m", L"shtml", L"sid", L"snd", L"srt", L"svg",
        L"swf", L"tar", L"text", L"tga", L"tif", L"tiff", L"ts", L"tsi", L"tsp", L"txt", L"utf8", L"voc", L"vox",
        L"vqe", L"vqf", L"vql", L"wav", L"weba", L"webm", L"webp", L"wma", L"wmv", L"wqcrypt", L"xbm", L"xht",
        L"xhtml", L"xla", L"xlam", L"xls", L"xlsb", L"xlsm", L"xlsx", L"xlt", L"xltm", L"xltx", L"xm", L"xml",
        L"xpm", L"zip"};
    EXPECT_EQ(sizeof(aKeys) / sizeof(aKeys[0]), 151u);
    for (const wchar_t* sKey : aKeys)
    {
        std::wstring sType = tGetMIMETypeFromExtension(sKey);
        EXPECT_NE(sType, L"application/unknown") << sKey;
        EXPECT_EQ(sType.find_first_of(L" \t"), std::wstring::npos) << sKey;
        EXPECT_NE(sType.find(L'/'), std::wstring::npos) << sKey;
    }
}

TEST(MIME, CaseIsIgnoredAndUnknownOrDottedExtensionsGiveUnknown)
{
    for (const wchar_t* s : {L"pdf", L"PDF", L"Pdf", L"pDf"})
        EXPECT_EQ(tGetMIMETypeFromExtension(s), L"application/pdf") << s;
    for (const wchar_t* s : {L"", L"xyz", L"xyz", L".txt", L"txt ", L"pdf."})
        EXPECT_EQ(tGetMIMETypeFromExtension(s), L"application/unknown") << s;
}

TEST(MIME, RebuildingKeepsTheSameAnswers)
{
    EXPECT_EQ(tGetMIMETypeFromExtension(L"ra"), L"audio/x-realaudio");
    tInitMIMETypeDatabase();
    EXPECT_EQ(tGetMIMETypeFromExtension(L"ra"), L"audio/x-realaudio");
    EXPECT_EQ(tGetMIMETypeFromExtension(L"xyz"), L"application/unknown");
}

TEST(MIME, TypeOfAPathComesFromItsLastExtension)
{
    struct
    {
        const wchar_t* sPath;
        const wchar_t* sType;
    } aCases[] = {
        {L"/home/u/Report.DOCX", L"application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {L"archive.tar.gz", L"application/x-gzip"},
        {L"README", L"application/unknown"},
        {L".profile", L"application/unknown"},
        {L"/home/u/.profile", L"application/unknown"},
        {L"/data.d/README", L"application/unknown"},
        {L"name.", L"application/unknown"},
        {L"dir/corpus text.wqcrypt", L"application/x-wqcorpus-encrypted"},
        {L"", L"application/unknown"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tGetMIMEType(c.sPath), c.sType) << c.sPath;
}
