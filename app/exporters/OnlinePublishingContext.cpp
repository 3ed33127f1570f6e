/*
 * Sets up the state of a publishing run and builds the SQL text that depends on its options.
 * tPrepareOnlineContext has to succeed first: it checks the names, stores the cleaned prefix and
 * opens the writer. The table names and CREATE statements are then built from that stored prefix
 * and the context's copy of the options. The entry-ID range and batch size are worked out from the
 * options alone.
 */
#include "exporters/OnlinePublishingContext.h"

#include "exporters/OnlineIndexKeys.h"
#include "foundation/vkUtils.h"

#include <algorithm>
#include <cstdio>

tsOnlinePublishingContext::tsOnlinePublishingContext() = default;
tsOnlinePublishingContext::~tsOnlinePublishingContext() = default;

// The names are checked before the context is touched, so a refused name leaves it as it was. When
// the writer fails to open, the context has already been filled, and the caller has to go by the
// return value.
bool tPrepareOnlineContext(tsOnlinePublishingContext& context, tcDocument* pDoc,
                           const tsOnlinePublishingOptions& options, std::wstring& sError)
{
    sError.clear();
    std::wstring sPrefix;
    // Blanks and quotes are dropped rather than refused, so " my dict_" becomes "mydict_". The
    // check and the error message below use this cleaned form.
    for (wchar_t c : options.m_sTablePrefix)
        if (c != L'\r' && c != L'\n' && c != L'\t' && c != L' ' && c != L'\'' && c != L'"')
            sPrefix += c;
    // These names go into statements unquoted (table names, SET NAMES,
    // DEFAULT CHARSET=), so anything but a plain name could change the SQL.
    const struct
    {
        const wchar_t* sWhat;
        const std::wstring* pValue;
    } kNames[] = {{L"table prefix", &sPrefix},
                  {L"charset", &options.m_sCharset},
                  {L"table charset", &options.m_sTableCharset},
                  {L"table collation", &options.m_sTableCollation}};
    for (const auto& name : kNames)
        if (!tIsSafeSQLName(*name.pValue))
        {
            sError = std::wstring(L"The ") + name.sWhat + L" \"" + *name.pValue +
                     L"\" may hold only the letters A-Z and a-z, digits and \"_\".";
            return false;
        }
    context.m_pDoc = pDoc;
    context.m_Options = options;
    // Replaces the prefix as typed in the copied options, so that both forms kept in the context
    // agree.
    context.m_Options.m_sTablePrefix = sPrefix;
    context.m_sTablePrefixUTF8 = tToUTF8(sPrefix);
    context.m_nCurrentTitleID = options.m_nTitleID;
    context.m_nNextEntryID = 1;
    context.m_aEntryIDs.clear();
    context.m_nNextListNumber = 0;
    context.m_pPatterns = tCompileOnlineIndexPatterns(context.m_Options);
    if (!context.m_Writer.Open(options.m_sOutputFolder))
    {
        // Names the first command file when the writer has got as far as listing one, otherwise
        // the output folder.
        sError = L"The command file \"" +
                 (context.m_Writer.m_asFiles.empty() ? options.m_sOutputFolder : context.m_Writer.m_asFiles.front()) +
                 L"\" could not be created.";
        return false;
    }
    return true;
}

// Prefix "my_" and suffix "e" give `my_e`; a null suffix gives the prefix alone. Nothing is
// escaped here: the prefix was checked during preparation, and the suffix has to be a plain name.
std::string GetQuotedTableName(const tsOnlinePublishingContext& context, const char* sSuffix)
{
    return "`" + context.m_sTablePrefixUTF8 + (sSuffix ? sSuffix : "") + "`";
}

// Each part starts with a blank, so the result can follow the closing bracket of a CREATE
// statement directly; with neither name set it is empty.
std::string tGetOnlineTableOptions(const tsOnlinePublishingOptions& options)
{
    std::string s;
    if (!options.m_sTableCharset.empty())
        s += " DEFAULT CHARSET=" + tToUTF8(options.m_sTableCharset);
    if (!options.m_sTableCollation.empty())
        s += " COLLATE=" + tToUTF8(options.m_sTableCollation);
    return s;
}

namespace
{
// The format must hold exactly two "%s", for prefix and table options, or three with bEntries,
// where the middle one is filled with nothing. A statement has to fit into 1023 bytes, as snprintf
// cuts off the rest.
std::string tFormatCreate(const char* sFormat, const std::string& sPrefix, const std::string& sTableOptions,
                          bool bEntries = false)
{
    char sBuffer[1024];
    if (bEntries)
        std::snprintf(sBuffer, sizeof sBuffer, sFormat, sPrefix.c_str(), "", sTableOptions.c_str());
    else
        std::snprintf(sBuffer, sizeof sBuffer, sFormat, sPrefix.c_str(), sTableOptions.c_str());
    return sBuffer;
}
}

// Tables i and e are always made, the others by option. Because of "if not exists", a table
// already in the database keeps its columns and indexes, so a change to the schema here reaches
// new tables only.
std::vector<std::string> tGetOnlineCreateStatements(const tsOnlinePublishingContext& context)
{
    const tsOnlinePublishingOptions& o = context.m_Options;
    const std::string& p = context.m_sTablePrefixUTF8;
    const std::string t = tGetOnlineTableOptions(o);
    std::vector<std::string> a;
    a.push_back(tFormatCreate("CREATE TABLE if not exists `%si` (s VARCHAR(255) NOT NULL, entry_id INT UNSIGNED, "
                              "score INT UNSIGNED, title INT UNSIGNED, subelem_id INT UNSIGNED, INDEX(s), "
                              "INDEX(title), INDEX(entry_id), INDEX(score))%s COMMENT='Main search index';",
                              p, t));
    // Differs from i in the column f, which takes the place of subelem_id, and in the longer s.
    if (o.m_bGenerateTableFieldIndex)
        a.push_back(tFormatCreate("CREATE TABLE if not exists `%sj` (s VARCHAR(511) NOT NULL, entry_id INT UNSIGNED, "
                                  "score INT UNSIGNED, title INT UNSIGNED, f INT UNSIGNED, INDEX(s), INDEX(title), "
                                  "INDEX(entry_id), INDEX(score), INDEX(`f`))%s COMMENT='Search index for "
                                  "field-specific search';",
                                  p, t));
    // f and g get the index on i that the index update drops and adds
    // again, as every other table has the indexes it drops.
    if (o.m_bGenerateTableFullText)
    {
        a.push_back(tFormatCreate("CREATE TABLE if not exists `%sf` (i INT UNSIGNED NOT NULL, s MEDIUMTEXT NOT NULL, "
                                  "t INT UNSIGNED, KEY `t` (`t`), FULLTEXT KEY `s` (`s`), INDEX(`i`))%s "
                                  "COMMENT='Full text search index';",
                                  p, t));
        // Has the same text columns as f plus a column f with its own index, so that rows can be
        // told apart by it.
        a.push_back(tFormatCreate("CREATE TABLE if not exists `%sg` (i INT UNSIGNED NOT NULL, s MEDIUMTEXT NOT NULL, "
                                  "t INT UNSIGNED, f INT UNSIGNED, KEY `t` (`t`), FULLTEXT KEY `s` (`s`), "
                                  "INDEX(`f`), INDEX(`i`))%s;",
                                  p, t));
    }
    if (o.m_bGenerateTableReverseIndex)
        a.push_back(tFormatCreate("CREATE TABLE if not exists `%sii` (s VARCHAR(255) NOT NULL, entry_id INT UNSIGNED, "
                                  "score INT UNSIGNED, INDEX(s))%s COMMENT='Reverse search direction search index "
                                  "usually for bilingual data';",
                                  p, t));
    if (o.m_bGenerateTableRefs)
        a.push_back(tFormatCreate("CREATE TABLE if not exists `%sr` (entry_id INT UNSIGNED NOT NULL, refentry_id INT "
                                  "UNSIGNED NOT NULL)%s COMMENT='Cross-references source entry ID to target entry "
                                  "ID';",
                                  p, t));
    // Either option is enough to create this table.
    if (o.m_bTermDocument || o.m_bGenerateTableList)
        a.push_back(tFormatCreate("CREATE TABLE if not exists `%sl` (listnum INT UNSIGNED, entry_id INT UNSIGNED, lang "
                                  "INT UNSIGNED, s VARCHAR(255) NOT NULL,title INT UNSIGNED, INDEX(`title`), "
                                  "INDEX(`s`), INDEX(`listnum`), INDEX(`entry_id`), INDEX(`lang`))%s COMMENT='Entry "
                                  "list';",
                                  p, t));
    // The primary key allows one row for each entry ID. This format has three "%s", hence the last
    // argument.
    a.push_back(tFormatCreate("CREATE TABLE if not exists `%se%s` (entry_id INT UNSIGNED NOT NULL, html MEDIUMTEXT NOT "
                              "NULL, headword TEXT NOT NULL, PRIMARY KEY(entry_id))%s;",
                              p, t, true));
    return a;
}

uint32_t tGetOnlineEntryIDFirst(const tsOnlinePublishingOptions& options)
{
    return options.m_nEntryIDBase;
}

// The last ID belongs to the range: a base of 20000000 gives 29999999, ten million IDs in all. The
// base may be at most 4284967296, since the unsigned sum wraps beyond that.
uint32_t tGetOnlineEntryIDLast(const tsOnlinePublishingOptions& options)
{
    return options.m_nEntryIDBase + kOnlineTitleIDSpan;
}

// An option of 0 gives 10000, so the caller never gets an empty batch size; 50000000 comes down to
// 10000000.
uint32_t tGetOnlineBatchSize(const tsOnlinePublishingOptions& options)
{
    return std::clamp<uint32_t>(options.m_nBatchSize, 10000, 10000000);
}
