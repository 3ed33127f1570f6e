/*
 * Maps a file-name extension to its media type through one process-wide table, filled from the
 * three constant lists below. A path lookup cuts the extension out of the name and hands it to the
 * extension lookup, which builds the table if it is still empty, lower-cases the key and searches.
 * Lookups share the table's lock, while building and rebuilding hold it exclusively. No set-up
 * call is needed before the first lookup, and whatever the table does not know comes back as
 * application/unknown.
 */
#include "foundation/vkMIME.h"

#include "foundation/vkCase.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkStrSplit.h"

#include <map>
#include <shared_mutex>
#include <vector>

namespace
{
// Three lists, assigned in this order; a key assigned again keeps the value
// assigned last.
const wchar_t* const g_aFirstList[][2] = {
    {L"pdf", L"application/pdf"},
    {L"zip", L"application/zip"},
    {L"gz", L"application/x-gzip"},
    {L"json", L"application/json"},
    {L"ps", L"application/postscript"},
    {L"rss", L"application/rss+xml"},
    {L"ogg", L"application/ogg"},
    {L"js", L"application/javascript"},
    {L"dtd", L"application/xml-dtd"},
    {L"xhtml", L"application/xhtml+xml"},
    {L"xht", L"application/xhtml+xml"},
    {L"exe", L"application/octet-stream"},
    {L"dll", L"application/x-msdownload"},
    {L"mobi", L"application/x-mobipocket-ebook"},
    {L"chm", L"application/x-chm"},
    {L"epub", L"application/epub+zip"},
    {L"fb2", L"application/x-fictionbook+xml"},
    {L"odt", L"application/vnd.oasis.opendocument.text"},
};

// A comma parts extension and type, a bar parts the pairs. The pieces join into one literal, so a
// missing bar between two pairs would run them together into an item of three fields, and both
// would be dropped. Keys must be in lower case, since lookups search with a lower-cased extension.
const wchar_t* const g_sSecondList =
    L"doc,application/msword|dot,application/msword|"
    L"docx,application/vnd.openxmlformats-officedocument.wordprocessingml.document|"
    L"docm,application/vnd.ms-word.document.macroEnabled.12|"
    L"dotx,application/vnd.openxmlformats-officedocument.wordprocessingml.template|"
    L"dotm,application/vnd.ms-word.template.macroEnabled.12|xls,application/vnd.ms-excel|"
    L"xlt,application/vnd.ms-excel|xla,application/vnd.ms-excel|"
    L"xlsx,application/vnd.openxmlformats-officedocument.spreadsheetml.sheet|"
    L"xlsm,application/vnd.ms-excel.sheet.macroEnabled.12|"
    L"xltx,application/vnd.openxmlformats-officedocument.spreadsheetml.template|"
    L"xltm,application/vnd.ms-excel.template.macroEnabled.12|"
    L"xlsb,application/vnd.ms-excel.sheet.binary.macroEnabled.12|"
    L"xlam,application/vnd.ms-excel.addin.macroEnabled.12|ppt,application/vnd.ms-powerpoint|"
    L"pot,application/vnd.ms-powerpoint|pps,application/vnd.ms-powerpoint|"
    L"ppa,application/vnd.ms-powerpoint|"
    L"pptx,application/vnd.openxmlformats-officedocument.presentationml.presentation|"
    L"pptm,application/vnd.ms-powerpoint.presentation.macroEnabled.12|"
    L"potx,application/vnd.openxmlformats-officedocument.presentationml.template|"
    L"potm,application/vnd.ms-powerpoint.template.macroEnabled.12|"
    L"ppam,application/vnd.ms-powerpoint.addin.macroEnabled.12|"
    L"ppsx,application/vnd.openxmlformats-officedocument.presentationml.slideshow|"
    L"ppsm,application/vnd.ms-powerpoint.slideshow.macroEnabled.12|jpg,image/jpeg|"
    L"jpeg,image/jpeg|png,image/png|gif,image/gif|svg,image/svg+xml|bmp,image/bmp|bm,image/bmp|"
    L"tif,image/tiff|tiff,image/tiff|webp,image/webp|psd,image/photoshop|crw,image/x-canon-crw|"
    L"cr2,image/x-canon-cr2|nef,image/x-nikon-nef|dng,image/x-adobe-dng|"
    L"pbm,image/x-portable-bitmap|xbm,image/x-xbitmap|xpm,image/x-xpixmap|tga,image/x-tga|"
    L"bpg,image/bpg|mp4,video/mp4|m4v,video/mp4|mov,video/quicktime|qt,video/quicktime|"
    L"webm,video/webm|avi,video/x-msvideo|wmv,video/x-ms-wmv|ts,video/MP2T|m2ts,video/MP2T|"
    L"3gp,video/3gpp|flv,video/x-flv|mkv,video/x-matroska|divx,video/divx|wma,audio/x-ms-wma|"
    L"weba,audio/webm|ra,audio/x-realaudio|tar,application/x-tar|"
    L"rar,application/x-rar-compressed|swf,application/x-shockwave-flash|"
    L"7z,application/x-7z-compressed|acgi,text/html|asp,text/html|css,text/css|csv,text/csv|"
    L"htm,text/html|html,text/html|markdown,text/markdown|md,text/markdown|mkd,text/markdown|"
    L"php,text/html|properties,text/plain|shtml,text/html|srt,application/x-subrip|"
    L"text,text/plain|txt,text/plain|utf8,text/plain|xml,text/xml";

// Assigned last, so this list wins over the two above. The one key it repeats, ra, has the same
// type in each place, so the order decides nothing for it.
const wchar_t* const g_aThirdList[][2] = {
    {L"pos", L"application/x-wqcorpus-pos-tagged"},
    {L"wqcrypt", L"application/x-wqcorpus-encrypted"},
    {L"aif", L"audio/x-aiff"},
    {L"aifc", L"audio/x-aiff"},
    {L"aiff", L"audio/x-aiff"},
    {L"aip", L"text/x-audiosoft-intra"},
    {L"au", L"audio/basic"},
    {L"funk", L"audio/make"},
    {L"gsd", L"audio/x-gsm"},
    {L"gsm", L"audio/x-gsm"},
    {L"it", L"audio/it"},
    {L"jam", L"audio/x-jam"},
    {L"kar", L"audio/midi"},
    {L"la", L"audio/nspaudio"},
    {L"lam", L"audio/x-liveaudio"},
    {L"lma", L"audio/nspaudio"},
    {L"m2a", L"audio/mpeg"},
    {L"m3u", L"audio/x-mpegurl"},
    {L"mid", L"audio/x-midi"},
    {L"midi", L"audio/x-midi"},
    {L"mjf", L"audio/x-vnd.audioexplosion.mjuicemediafile"},
    {L"mod", L"audio/mod"},
    {L"mp2", L"audio/x-mpeg"},
    {L"mp3", L"audio/mpeg"},
    {L"mpa", L"audio/mpeg"},
    {L"mpg", L"audio/mpeg"},
    {L"mpga", L"audio/mpeg"},
    {L"my", L"audio/make"},
    {L"mzz", L"application/x-vnd.audioexplosion.mzz"},
    {L"pfunk", L"audio/make"},
    {L"qcp", L"audio/vnd.qcelp"},
    {L"ra", L"audio/x-realaudio"},
    {L"ram", L"audio/x-pn-realaudio"},
    {L"rm", L"audio/x-pn-realaudio"},
    {L"rmi", L"audio/mid"},
    {L"rmm", L"audio/x-pn-realaudio"},
    {L"rmp", L"audio/x-pn-realaudio"},
    {L"rpm", L"audio/x-pn-realaudio-plugin"},
    {L"ra", L"audio/x-realaudio"},
    {L"rtf", L"application/rtf"},
    {L"s3m", L"audio/s3m"},
    {L"sid", L"audio/x-psid"},
    {L"snd", L"audio/basic"},
    {L"tsi", L"audio/tsp-audio"},
    {L"tsp", L"audio/tsplayer"},
    {L"voc", L"audio/voc"},
    {L"vox", L"audio/voxware"},
    {L"vqe", L"audio/x-twinvq-plugin"},
    {L"vqf", L"audio/x-twinvq"},
    {L"vql", L"audio/x-twinvq-plugin"},
    {L"wav", L"audio/x-wav"},
    {L"ra", L"audio/x-realaudio"},
    {L"xm", L"audio/xm"},
};

// The map is read under a shared hold of the lock and changed only under an exclusive one. An
// empty map means that it has not been built yet.
struct tsMIMETable
{
    std::shared_mutex m_Lock;
    std::map<std::wstring, std::wstring> m_aTypes;
};

// The static is constructed during the first call, once even when several threads arrive together,
// so a lookup made while other globals are still being constructed finds a working lock and an
// empty map.
tsMIMETable& tMIMETable()
{
    static tsMIMETable s_Table;
    return s_Table;
}

// The caller holds the exclusive lock, because the map is empty and then half filled on the way.
void tBuildTable(std::map<std::wstring, std::wstring>& aTypes)
{
    aTypes.clear();
    for (const auto& pair : g_aFirstList)
        aTypes[pair[0]] = pair[1];
    std::vector<std::wstring> aItems;
    tcStrTok::StrTokFast(g_sSecondList, aItems, L'|');
    for (const std::wstring& sItem : aItems)
    {
        // The item "doc,application/msword" gives the fields "doc" and "application/msword"; the
        // first becomes the key.
        std::vector<std::wstring> aPair;
        tcStrTok::StrTokFast(sItem.c_str(), aPair, L',');
        // An item without exactly two fields is skipped, so neither index can run past the end.
        if (aPair.size() == 2)
            aTypes[aPair[0]] = aPair[1];
    }
    for (const auto& pair : g_aThirdList)
        aTypes[pair[0]] = pair[1];
}
}

void tInitMIMETypeDatabase()
{
    tcDebugInfo scope("tInitMIMETypeDatabase");
    tcLog::LogStr(std::string("tInitMIMETypeDatabase"), true);
    tsMIMETable& table = tMIMETable();
    // Waits for running lookups to let go and keeps new ones out until the table is full again, so
    // none of them sees it cleared.
    std::unique_lock<std::shared_mutex> lock(table.m_Lock);
    tBuildTable(table.m_aTypes);
}

std::wstring tGetMIMETypeFromExtension(const std::wstring& sExtension)
{
    tcDebugInfo scope("tGetMIMETypeFromExtension");
    static const std::wstring s_sUnknown = L"application/unknown";
    tsMIMETable& table = tMIMETable();
    {
        std::shared_lock<std::shared_mutex> lock(table.m_Lock);
        // A built table is never empty, so after the first build this step costs a shared lock and
        // one test.
        if (table.m_aTypes.empty())
        {
            // A std::shared_mutex cannot turn a shared hold into an exclusive one; asking for the
            // second while keeping the first would block this thread on itself.
            lock.unlock();
            std::unique_lock<std::shared_mutex> build(table.m_Lock);
            // Another thread may have built it meanwhile.
            if (table.m_aTypes.empty())
            {
                // Runs with the exclusive lock held. The lock is not recursive, so nothing called
                // from here may look up a media type.
                tcLog::LogStr(std::string("tInitMIMETypeDatabase"), true);
                tBuildTable(table.m_aTypes);
            }
        }
    }
    // Tested after the build step, so even an empty extension leaves the table built.
    if (sExtension.empty())
        return s_sUnknown;
    // "JPG" becomes "jpg", the form of the keys. A leading dot is not removed, so ".jpg" finds
    // nothing.
    std::wstring sKey = tStrToLowerLocale(sExtension);
    // A fresh shared hold, as the first one ended with its block. A rebuild that slips in between
    // does no harm, since it fills the table before it lets go.
    std::shared_lock<std::shared_mutex> lock(table.m_Lock);
    auto it = table.m_aTypes.find(sKey);
    if (it == table.m_aTypes.end() || it->second.empty())
        return s_sUnknown;
    // The result is copied while the lock is still held; a reference into the map would dangle
    // once a rebuild clears it.
    return it->second;
}

// For "a.b/photo.JPG" the last slash is at 3, so the name starts at 4; the last dot is at 9, and
// "JPG" goes on to give image/jpeg.
std::wstring tGetMIMEType(const std::wstring& sPath)
{
    tcDebugInfo scope("tGetMIMEType");
    size_t nSlash = sPath.find_last_of(L'/');
    size_t nNameStart = nSlash == std::wstring::npos ? 0 : nSlash + 1;
    size_t nDot = sPath.find_last_of(L'.');
    std::wstring sExtension;
    // The dot must lie behind the first character of the name. In "a.b/readme" it is at 1, before
    // the name start 4, and in ".profile" both are 0, so neither has an extension. A name ending
    // in a dot yields an empty one.
    if (nDot != std::wstring::npos && nDot > nNameStart)
        sExtension = sPath.substr(nDot + 1);
    return tGetMIMETypeFromExtension(sExtension);
}
