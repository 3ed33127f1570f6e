/*
 * Runs one publishing job from preparation to queued upload, writing SQL command files on the way.
 * Export_OnlinePublishing prepares a context, asks for confirmation where needed, then calls
 * ExportFirst, ExportSections and ExportLast in that order, since old rows must go before new ones
 * are written and indexes are rebuilt after them. The three steps share the context: its options,
 * its file writer, the entry ID map and the current title ID. A refusal or cancellation still
 * closes the writer but queues nothing.
 */
#include "exporters/OnlinePublishingRun.h"

#include "exporters/OnlineGenerator.h"
#include "exporters/OnlinePublishingContext.h"
#include "exporters/OnlineSectionExport.h"

#include "export/vkXRefCache.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNodeHelpers.h"

#include <wx/defs.h>

#include <cstdint>
#include <cstdio>

namespace
{
const wchar_t* const kWarningBlock =
    L"!!!!!!!!!!!!!!!!!!\nWARNING: The DropTables and/or CreateTables options are on. This will first delete/clear "
    L"ALL titles if this is a multi-title database! You should normally only use these options the first time you "
    L"publish a title to a Vantor Online website, or to delete/reset all titles. Please make sure this is what you "
    L"want before proceeding.\n!!!!!!!!!!!!!!!!!!\n";

// One index change that runs only when the server's catalogue says it is
// due: a drop when the index is there, an addition when it is not. The
// server has no "IF [NOT] EXISTS" for indexes that every version knows, so
// the statement is chosen by a look-up and run as a prepared statement.
std::string tIndexStep(const std::string& sTable, const std::string& sIndex, const std::string& sChange, bool bDrop)
{
    // For table "x_i" and index "s" a drop becomes IF(COUNT(*) > 0, 'ALTER TABLE `x_i` DROP INDEX
    // `s`', 'DO 0'), where DO 0 is a statement without effect. The ALTER text is escaped because
    // it sits inside a quoted SQL string. @index_sql and index_step belong to the server session,
    // so the four statements must run in order on one connection. sIndex is written as it stands;
    // ExportLast passes fixed names.
    const std::string sStatement = "ALTER TABLE `" + sTable + "` " + sChange;
    return "SET @index_sql = (SELECT IF(COUNT(*) " + std::string(bDrop ? "> 0" : "= 0") + ", '" +
           tToUTF8(tEscapeSQLString(tFromUTF8(sStatement))) +
           "', 'DO 0') FROM information_schema.statistics WHERE table_schema = DATABASE() AND table_name = '" +
           tToUTF8(tEscapeSQLString(tFromUTF8(sTable))) + "' AND index_name = '" + sIndex + "');\n" +
           "PREPARE index_step FROM @index_sql;\nEXECUTE index_step;\nDEALLOCATE PREPARE index_step;";
}

bool tRunUserInteraction()
{
    // Questions are asked only if neither the application setting nor the prompt state rules them
    // out.
    return !g_App.GetNoUserInteraction() && !tPromptNoUserInteraction();
}

bool tConfirm(const std::wstring& sText)
{
    // Any answer other than Yes is a refusal, and No is the preselected button.
    return tPromptMessageBox(sText, tLocText("MESSAGETITLE_WARNING"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                             wxNO) == wxYES;
}

const wchar_t* tYN(bool b)
{
    return b ? L"Y" : L"N";
}

// Keep the publish password out of this list: the options record forbids it in the log.
void tLogSettings(const tsOnlinePublishingOptions& o)
{
    vkLogVisibleWarning(L"SETTINGS");
    vkLogVisibleWarning(L"Table name prefix: %s", o.m_sTablePrefix.c_str());
    vkLogVisibleWarning(L"Publish URL: %s", o.m_sPublishURL.c_str());
    vkLogVisibleWarning(L"Title ID [Base]: %d", static_cast<int>(o.m_nTitleID));
    vkLogVisibleWarning(L"Entry ID [Base]: %d", static_cast<int>(o.m_nEntryIDBase));
    vkLogVisibleWarning(L"Drop tables: %s", tYN(o.m_bOutputDropTables));
    vkLogVisibleWarning(L"Create tables: %s", tYN(o.m_bOutputCreateTables));
    vkLogVisibleWarning(L"Delete entries: %s", tYN(o.m_bOutputDeleteEntries));
    vkLogVisibleWarning(L"Update indexes: %s", tYN(o.m_bUpdateIndexes));
    vkLogVisibleWarning(L"Charset: %s", o.m_sCharset.c_str());
    vkLogVisibleWarning(L"TableCharset: %s", o.m_sTableCharset.c_str());
    vkLogVisibleWarning(L"TableCollation: %s", o.m_sTableCollation.c_str());
    vkLogVisibleWarning(L"Index Prefixes: %d", static_cast<int>(o.m_aPrefixes.size()));
    for (const std::wstring& s : o.m_aPrefixes)
        vkLogVisibleWarning(L"Prefix:%s", s.c_str());
    vkLogVisibleWarning(L"Index Suffixes: %d", static_cast<int>(o.m_aSuffixes.size()));
    for (const std::wstring& s : o.m_aSuffixes)
        vkLogVisibleWarning(L"Suffix:%s", s.c_str());
    for (const auto& r : o.m_aReplacements)
        vkLogVisibleWarning(L"Replacement:[%s]->[%s]", r.first.c_str(), r.second.c_str());
    vkLogVisibleWarning(L"Index Headword Regex Splitters: %d", static_cast<int>(o.m_aHeadwordRegexSplitters.size()));
    for (const std::wstring& s : o.m_aHeadwordRegexSplitters)
        vkLogVisibleWarning(L"Headword Regex Splitter:%s", s.c_str());
}

// The steps that drop, empty, index and optimise table `l` all ask here, so they agree on whether
// it exists. A termbase has it even with its switch off.
bool tHasList(const tsOnlinePublishingOptions& o)
{
    return o.m_bTermDocument || o.m_bGenerateTableList;
}

// IDs are unsigned in the tables; printed as such so that bases of 2^31
// and above stay right.
using tID = unsigned long long;
}

std::wstring tOnlineFirstConfirmation(const tsOnlinePublishingOptions& o)
{
    const bool bWarn = o.m_bOutputDropTables || o.m_bOutputCreateTables;
    std::wstring s = L"You are about to upload/publish this database to:\n\n";
    s += L"URL: " + o.m_sPublishURL + L"\n";
    s += L"Table prefix: " + o.m_sTablePrefix + L"\n";
    s += L"Title ID [base]: " + std::to_wstring(o.m_nTitleID) + L"\n";
    s += L"Entry ID [base]: " + std::to_wstring(o.m_nEntryIDBase) + L"\n";
    // A switch that is off still adds its line break, so the text then shows an empty line.
    s += std::wstring(g_bEnableExperimentalXRefs ? L"EXPERIMENTAL_XREFS: ON" : L"") + L"\n";
    s += std::wstring(o.m_bOutputDropTables ? L"Drop tables: ON" : L"") + L"\n";
    s += std::wstring(o.m_bOutputCreateTables ? L"Recreate tables: ON" : L"") + L"\n";
    s += std::wstring(bWarn ? kWarningBlock : L"") + L"\n";
    s += tLocText("GENERIC_CONFIRM_DANGEROUS");
    return s;
}

std::wstring tOnlineSecondConfirmation()
{
    return std::wstring(kWarningBlock) + L"\n" + tLocText("GENERIC_CONFIRM_DANGEROUS");
}

int Export_OnlinePublishing(tcDocument* pDoc, const SExportOptions& options, void* pUserData)
{
    tcDebugInfo debug("Export_OnlinePublishing");
    tsOnlinePublishingContext context;
    if (!context.Prepare(pDoc, static_cast<const tsOnlinePublishingOptions*>(pUserData), options))
        return -1;
    // Copied after Prepare, so the questions and the log show the prepared options rather than the
    // caller's.
    const tsOnlinePublishingOptions o = context.m_Options;
    int nResult = 1;
    // Without a publish address nothing is uploaded and nothing is asked. An unattended run skips
    // the questions too and goes on as if they had been confirmed.
    const bool bAsk = !o.m_sPublishURL.empty() && tRunUserInteraction();
    // Dropping or creating tables needs a second Yes; a No to the first question skips the second.
    if (bAsk && !tConfirm(tOnlineFirstConfirmation(o)))
        nResult = 0;
    else if (bAsk && (o.m_bOutputDropTables || o.m_bOutputCreateTables) && !tConfirm(tOnlineSecondConfirmation()))
        nResult = 0;
    if (nResult == 1)
    {
        tLogSettings(o);
        ExportFirst(context);
        // A cancelled run returns 0 here and gets no index or optimise statements.
        nResult = ExportSections(context, pDoc);
        if (nResult > 0)
            ExportLast(context);
    }
    // Also runs after a refusal or cancellation, and before the command files are checked. Uploads
    // are queued only if that check passes; a failure of either turns the result into -1.
    context.Finish();
    if (nResult > 0 && (!context.CheckCommandFiles() || !context.QueueUploads()))
        nResult = -1;
    return nResult;
}

void ExportFirst(tsOnlinePublishingContext& context)
{
    const tsOnlinePublishingOptions& o = context.m_Options;
    tcSQLFileWriter& w = context.m_Writer;
    // Points into the context's own string, so the prefix must not change while this function
    // runs.
    const char* p = context.m_sTablePrefixUTF8.c_str();
    const std::string sCharset = o.m_sCharset.empty() ? std::string("utf8") : tToUTF8(o.m_sCharset);
    // Comes first so that the server reads the statements after it in the right character set.
    w.WriteLine("SET NAMES '%s';", sCharset.c_str());
    if (o.m_bOutputDropTables)
    {
        w.WriteLine("DROP TABLE IF EXISTS `%si`;", p);
        w.WriteLine("DROP TABLE IF EXISTS `%sf`;", p);
        if (o.m_bGenerateTableFieldIndex)
            w.WriteLine("DROP TABLE IF EXISTS `%sj`;", p);
        w.WriteLine("DROP TABLE IF EXISTS `%sg`;", p);
        w.WriteLine("DROP TABLE IF EXISTS `%sii`;", p);
        w.WriteLine("DROP TABLE IF EXISTS `%sr`;", p);
        if (tHasList(o))
            w.WriteLine("DROP TABLE IF EXISTS `%sl`;", p);
        w.WriteLine("DROP TABLE IF EXISTS `%se%s`;", p, "");
    }
    // Each statement passes through "%s", so a percent sign inside it is not taken as a format.
    if (o.m_bOutputCreateTables)
        for (const std::string& s : tGetOnlineCreateStatements(context))
            w.WriteLine("%s", s.c_str());
    // IDs are unsigned 32-bit values. 4284967296 is the highest base whose range still fits:
    // adding 9999999 gives 4294967295, which is 2^32 - 1. For a higher base the deletes are left
    // out. Anything that must run regardless belongs above this return.
    const uint64_t nBase = tGetOnlineEntryIDFirst(o);
    if (!o.m_bOutputDeleteEntries || nBase > 4284967296ULL)
        return;
    // The title owns base .. base + 9999999, both ends included, so the
    // batches run up to one past the last ID.
    const uint64_t nEnd = nBase + kOnlineTitleIDSpan + 1;
    const uint64_t nStep = tGetOnlineBatchSize(o);
    std::vector<std::pair<tID, tID>> aBatches;
    // Each pair includes its first ID and excludes its second. From base 10000000 with a step of
    // 50000 this makes 200 batches, the first 10000000 to 10049999 and the last 19950000 to
    // 19999999. std::min trims the last batch if the step does not divide the range. The step must
    // be above 0 or the loop would not end.
    for (uint64_t lo = nBase; lo < nEnd; lo += nStep)
        aBatches.emplace_back(lo, std::min(lo + nStep, nEnd));
    for (const auto& b : aBatches)
    {
        // BETWEEN includes both ends, hence the minus 1; the deletes written with "<" use the
        // second value unchanged.
        w.WriteLine("DELETE FROM `%si` WHERE `entry_id` BETWEEN %llu AND %llu;", p, b.first, b.second - 1);
        if (o.m_bGenerateTableFieldIndex)
        {
            w.NextFile();
            w.WriteLine("DELETE FROM `%sj` WHERE `entry_id` BETWEEN %llu AND %llu;", p, b.first, b.second - 1);
        }
        w.NextFile();
    }
    if (o.m_bGenerateTableFullText)
        for (const auto& b : aBatches)
        {
            w.WriteLine("DELETE FROM `%sf` WHERE `i` BETWEEN %llu AND %llu;", p, b.first, b.second - 1);
            w.NextFile();
            w.WriteLine("DELETE FROM `%sg` WHERE `i` BETWEEN %llu AND %llu;", p, b.first, b.second - 1);
            w.NextFile();
        }
    if (o.m_bGenerateTableReverseIndex)
        for (const auto& b : aBatches)
        {
            w.WriteLine("DELETE FROM `%sii` WHERE (entry_id>=%llu) AND (entry_id<%llu);", p, b.first, b.second);
            w.NextFile();
        }
    for (const auto& b : aBatches)
    {
        if (o.m_bGenerateTableRefs)
        {
            w.WriteLine("DELETE FROM `%sr` WHERE (entry_id>=%llu) AND (entry_id<%llu);", p, b.first, b.second);
            w.NextFile();
        }
        if (tHasList(o))
        {
            w.WriteLine("DELETE FROM `%sl` WHERE (entry_id>=%llu) AND (entry_id<%llu);", p, b.first, b.second);
            w.NextFile();
        }
    }
    // The deletes select by ID range alone and never look at other tables, so they can be repeated
    // after a run that stopped halfway.
    for (const auto& b : aBatches)
    {
        w.WriteLine("DELETE FROM `%se` WHERE (entry_id>=%llu) AND (entry_id<%llu);", p, b.first, b.second);
        w.NextFile();
    }
}

int ExportSections(tsOnlinePublishingContext& context, tcDocument* pDoc)
{
    const tsOnlinePublishingOptions& o = context.m_Options;
    context.m_aEntryIDs.clear();
    context.m_aSkippedEntries.clear();
    const int64_t nFirst = tGetOnlineEntryIDFirst(o);
    const int64_t nLast = nFirst + kOnlineTitleIDSpan;
    int64_t nNext = nFirst;
    tcDictionary* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    const int nSections = pRoot ? pRoot->GetNumSections() : 0;
    // Assigns the IDs of all sections before the first section is exported, so the map is already
    // complete when ExportSection runs.
    for (int i = 0; i < nSections; ++i)
    {
        tcLanguage* pSection = pRoot->GetLanguage(i);
        if (!pSection)
            continue;
        for (tcNode* pEntry : pSection->GetChildren())
        {
            if (!pEntry)
                continue;
            const int64_t nID = o.m_sEntryIDQuery.empty()
                                    ? nNext
                                    : tStringToInt(tQueryS(pEntry, o.m_sEntryIDQuery.c_str()).c_str());
            // Counts each non-null entry, including those that take their ID from the query or are
            // skipped. Without a query the number thus follows the position: from 10000000 the
            // third entry gets 10000002. The range holds 10000000 entries; later ones are skipped.
            ++nNext;
            // An ID outside the title's range would overwrite another
            // title's rows and escape this title's deletes.
            if (nID < nFirst || nID > nLast)
            {
                vkLogVisibleWarning(L"Entry ID %lld is outside this title's range [%lld, %lld]; entry not published",
                                    static_cast<long long>(nID), static_cast<long long>(nFirst),
                                    static_cast<long long>(nLast));
                context.m_aSkippedEntries.insert(pEntry->GetID());
                // Together with the erase below this keeps an ID out of both containers at once;
                // if a node ID occurs twice, the last entry decides.
                context.m_aEntryIDs.erase(pEntry->GetID());
                continue;
            }
            context.m_aSkippedEntries.erase(pEntry->GetID());
            // The map holds signed values with the same bits: 3000000000 is stored as -1294967296.
            // Readers must cast back to uint32_t before they print or compare.
            context.m_aEntryIDs[pEntry->GetID()] = static_cast<int32_t>(static_cast<uint32_t>(nID));
        }
    }
    context.m_nNextEntryID = static_cast<int32_t>(nNext);

    vkLog(L"CSS");
    {
        COnlineGenerator generator(o);
        generator.m_bPreview = false;
        if (o.m_bUseCSS)
            generator.m_nStyleSheetMode = 1;
        std::string sCSS;
        // With no document or an index outside the style sets no CSS is generated, and styles.css
        // is still created, but empty.
        const int nSet = pDoc ? pDoc->GetCurrentStyleSet() : -1;
        if (tcStyles* pStyles = (pDoc && nSet >= 0 && nSet < pDoc->GetNumStyleSets()) ? pDoc->GetStyleSet(nSet)
                                                                                        : nullptr)
            generator.GenerateCSS(sCSS, pStyles);
        std::wstring sPath = o.m_sOutputFolder;
        tStrPathAddBackslashW(sPath);
        sPath += L"styles.css";
        FILE* pFile = tCreateUTF8TextFile(wxString(sPath), false);
        if (!pFile)
            vkLogVisibleWarning(L"Failed to create styles.css");
        else
        {
            if (!sCSS.empty())
                std::fwrite(sCSS.data(), 1, sCSS.size(), pFile);
            // Buffered text may reach the disk only at the close, so a full disk can show up here.
            // A failure is logged and the run goes on.
            if (std::fclose(pFile) != 0)
                vkLogVisibleWarning(L"Failed to create styles.css");
        }
    }

    const bool bAutoIncrement =
        pDoc && pDoc->GetProperties() &&
        pDoc->GetProperties()->GetBool(L"OnlinePublishing", L"AutoIncrementTitleIDForEachSection", false);
    for (int i = 0; i < nSections; ++i)
    {
        const int nResult = ExportSection(context, pDoc, pRoot->GetLanguage(i));
        // Raised after each section, so with a starting title ID of 5 three sections get 5, 6 and
        // 7.
        if (bAutoIncrement)
            ++context.m_nCurrentTitleID;
        // Zero and negative results both end the run as a cancellation. A document without
        // sections never gets here and counts as complete.
        if (nResult < 1)
        {
            vkLogVisibleWarning(L"USER CANCEL AT SECTION: %d", i + 1);
            return 0;
        }
    }
    return 1;
}

void ExportLast(tsOnlinePublishingContext& context)
{
    const tsOnlinePublishingOptions& o = context.m_Options;
    tcSQLFileWriter& w = context.m_Writer;
    if (o.m_bUpdateIndexes)
    {
        // Each change in a file of its own, looked up in the catalogue
        // first: tables of earlier builds lack some indexes, and a repeated
        // run must not add an index twice.
        const std::string sPrefix = context.m_sTablePrefixUTF8;
        // Drops the index if present, then adds it afresh. Index and column share one name, so
        // ("j", "f", "INDEX") ends in ADD INDEX `f` (`f`). If a run stops between the two steps,
        // the next one finds nothing to drop and still adds the index.
        const auto fChange = [&](const char* sSuffix, const char* sIndex, const char* sKind) {
            const std::string sTable = sPrefix + sSuffix;
            const std::string sName = std::string("`") + sIndex + "`";
            w.NextFile();
            w.WriteLineText(tIndexStep(sTable, sIndex, "DROP INDEX " + sName, true));
            w.NextFile();
            w.WriteLineText(tIndexStep(sTable, sIndex, std::string("ADD ") + sKind + " " + sName + " (" + sName + ")",
                                       false));
        };
        // Adds a missing index but leaves an existing one alone, unlike fChange, which rebuilds
        // it.
        const auto fEnsure = [&](const char* sSuffix, const char* sIndex) {
            const std::string sName = std::string("`") + sIndex + "`";
            w.NextFile();
            w.WriteLineText(tIndexStep(sPrefix + sSuffix, sIndex, "ADD INDEX " + sName + " (" + sName + ")", false));
        };
        fChange("i", "s", "INDEX");
        if (o.m_bGenerateTableFieldIndex)
        {
            fChange("j", "s", "INDEX");
            fChange("j", "f", "INDEX");
        }
        if (o.m_bGenerateTableFullText)
        {
            fChange("f", "s", "FULLTEXT");
            fChange("g", "s", "FULLTEXT");
            fChange("f", "i", "INDEX");
            fChange("g", "i", "INDEX");
            fChange("g", "f", "INDEX");
        }
        if (o.m_bGenerateTableRefs)
        {
            fEnsure("r", "entry_id");
            fEnsure("r", "refentry_id");
        }
        if (tHasList(o))
        {
            fChange("l", "entry_id", "INDEX");
            // UNIQUE makes the server refuse this index if two rows of `l` hold the same listnum,
            // so the exported numbers must differ.
            fChange("l", "listnum", "UNIQUE");
        }
        w.NextFile();
    }
    if (o.m_bOptimizeTables)
    {
        // Each flag repeats the condition under which the run uses that table, so no OPTIMIZE
        // names a table that was switched off. A new optional table needs its switch here as well.
        const struct
        {
            const char* sSuffix;
            bool bPresent;
        } kTables[] = {{"i", true},
                       {"l", tHasList(o)},
                       {"f", o.m_bGenerateTableFullText},
                       {"r", o.m_bGenerateTableRefs},
                       {"ii", o.m_bGenerateTableReverseIndex},
                       {"j", o.m_bGenerateTableFieldIndex}};
        for (const auto& t : kTables)
            if (t.bPresent)
            {
                // Follows the index changes, so each table is optimised with its final indexes, in
                // a command file of its own.
                w.NextFile();
                w.WriteRaw("OPTIMIZE TABLE " + GetQuotedTableName(context, t.sSuffix) + ";\n");
            }
    }
}
