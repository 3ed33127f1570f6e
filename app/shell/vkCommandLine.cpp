/*
 * Turns the start-up arguments into a tsCommandLine and covers secrets in the process's own
 * argument strings. The parser makes one pass over the arguments with three pieces of state: the
 * option still waiting for its value, whether "--" has ended the options, and whether a document
 * was found. It reports nothing itself: an unknown option or a help request is left in the record
 * for the caller to act on. The usage text is written by hand beside the parser, so a change to
 * the options has to be made in both.
 */
#include "shell/vkCommandLine.h"

#include "selftest/vkStressTestBuild.h"

#include "foundation/vkSecretMask.h"

#include <cstring>

namespace
{
// Names the option whose value the next argument will supply; PENDING_NONE means the next argument
// is read on its own merits.
enum tePending
{
    PENDING_NONE,
    PENDING_LUASCRIPT,
    PENDING_TOOL,
    PENDING_STRESSTESTCONFIG,
    PENDING_STRESSTESTSTART,
    PENDING_STRESSTESTENABLE,
    PENDING_SERVERSETTING
};
}

// The parser takes this answer as a parameter instead of asking for it, so one build can exercise
// both settings.
bool tIsStressTestBuild() { return tStressTestBuildOption(); }

tsCommandLine tParseCommandLine(const std::vector<wxString>& aArgs, bool bStressTestBuild)
{
    tsCommandLine cmd;
    // Kept apart from sDocument because an empty argument also counts as the first plain one.
    bool bHaveDocument = false;
    bool bOptionsEnded = false;
    tePending ePending = PENDING_NONE;
    // Starting at 1 skips the program name; an empty list gives a record of defaults.
    for (size_t i = 1; i < aArgs.size(); ++i)
    {
        const wxString& sArg = aArgs[i];
        // A waiting value is taken before "--" and the option names are looked at, so "--tool
        // --help" runs a tool named "--help" and asks for no help.
        if (ePending != PENDING_NONE)
        {
            switch (ePending)
            {
            case PENDING_LUASCRIPT:
                cmd.aLuaScripts.push_back(sArg);
                break;
            case PENDING_TOOL:
                cmd.aTools.push_back(sArg);
                break;
            case PENDING_STRESSTESTCONFIG:
                // A repeated option replaces the earlier file, whereas scripts, tools and server
                // settings accumulate.
                cmd.sStressTestConfig = sArg;
                break;
            case PENDING_STRESSTESTSTART:
                // The value is dropped without being compared. It is consumed in every build, so
                // in "--stressteststart 12 a.xml" the document is "a.xml" and not "12".
                if (bStressTestBuild)
                    cmd.bStressTestStart = true;
                break;
            case PENDING_STRESSTESTENABLE:
                if (bStressTestBuild)
                    cmd.bStressTestEnable = true;
                break;
            case PENDING_SERVERSETTING:
                cmd.aServerSettings.push_back(sArg);
                break;
            case PENDING_NONE:
                break;
            }
            ePending = PENDING_NONE;
            continue;
        }
        // After "--" every argument is a plain one: a document whose name
        // starts with "--" can be named.
        if (bOptionsEnded || sArg == L"--")
        {
            // The "--" that ends the options fails this test because the flag is still false; a
            // second "--" passes it and can be the document. A document named before "--" is kept.
            if (bOptionsEnded && !bHaveDocument)
            {
                cmd.sDocument = sArg;
                bHaveDocument = true;
            }
            bOptionsEnded = true;
            continue;
        }
        if (sArg == L"--runluascript")
            ePending = PENDING_LUASCRIPT;
        else if (sArg == L"--tool")
            ePending = PENDING_TOOL;
        else if (sArg == L"--stresstestconfig")
            ePending = PENDING_STRESSTESTCONFIG;
        else if (sArg == L"--stressteststart")
            ePending = PENDING_STRESSTESTSTART;
        else if (sArg == L"--stresstestenable")
            ePending = PENDING_STRESSTESTENABLE;
        else if (sArg == L"--serversetting")
            ePending = PENDING_SERVERSETTING;
        else if (sArg == L"--nopython")
        {
        }
        else if (sArg == L"--lowpower")
            cmd.mapSwitches["lowpower"] = "true";
        else if (sArg == L"--serverstart")
            cmd.bServerStart = true;
        else if (sArg == L"--nouserinteraction")
            cmd.bNoUserInteraction = true;
        else if (sArg == L"--autoexit")
            cmd.bAutoExit = true;
        else if (sArg == L"--help")
            cmd.bHelp = true;
        else if (sArg.StartsWith(L"--") && sArg.length() > 2)
        {
            // The first unknown option is kept and reading goes on. Names must match whole, so
            // "--lowpower=1" ends up here, while "-x" with one dash is taken as a document.
            if (cmd.sUnknownOption.empty())
                cmd.sUnknownOption = sArg;
        }
        else if (!bHaveDocument)
        {
            cmd.sDocument = sArg;
            bHaveDocument = true;
        }
    }
    return cmd;
}

wxString tCommandLineUsage(const wxString& sProgram)
{
    // Fixed English text that does not go through the translation catalogue.
    return L"Usage: " + sProgram +
           L" [option...] [document]\n"
           L"Opens the document (a termbase or dictionary file) when one is named.\n"
           L"\n"
           L"Options:\n"
           L"  --runluascript FILE    run the Lua script FILE after start-up (repeatable)\n"
           L"  --tool NAME            run the tool plug-in NAME after the scripts (repeatable)\n"
           L"  --serversetting K=V    one document-server setting: port, serverlogbasefilename,\n"
           L"                         guestallowentrylist or guestallowsearchbyid\n"
           L"  --serverstart          start the document server once the program has started\n"
           L"  --nouserinteraction    ask nothing: messages go to the log, dialogs take their defaults\n"
           L"  --autoexit             exit once start-up, the document, scripts and tools are done\n"
           L"  --lowpower             run in low-power mode\n"
           L"  --stresstestconfig FILE, --stressteststart CODE, --stresstestenable CODE\n"
           L"                         the stress tests (builds made with them only)\n"
           L"  --nopython             accepted and ignored\n"
           L"  --help                 print this text and exit\n"
           L"  --                     ends the options: what follows is the document, even when\n"
           L"                         its name starts with \"--\"\n"
           L"\n"
           L"A batch run (--nouserinteraction --autoexit) writes only its scripts' output to standard\n"
           L"output and only warnings and errors to standard error; it needs a display, a virtual one\n"
           L"(xvfb-run -a) will do.\n";
}

void tHideArgumentSecrets(int argc, char** argv)
{
    for (int i = 1; i < argc && argv && argv[i]; ++i)
    {
        // Counted in bytes, not characters: this is the room the original string offers for the
        // overwrite.
        const size_t nLength = std::strlen(argv[i]);
        const wxString sArg = wxString::FromUTF8(argv[i], nLength);
        const std::wstring sMasked = tMaskSecrets(sArg.ToStdWstring());
        if (sMasked == sArg.ToStdWstring())
            continue;
        const std::string sOut = wxString(sMasked).utf8_string();
        // The mask is never longer than what it hides; should it be, the
        // whole argument goes rather than a part of the secret staying.
        if (sOut.length() > nLength)
            std::memset(argv[i], '*', nLength);
        else
        {
            std::memcpy(argv[i], sOut.data(), sOut.length());
            // Zeroes the tail so that nothing of the old text stays behind a shorter mask: with 20
            // bytes before and 12 after, the last 8 are cleared.
            std::memset(argv[i] + sOut.length(), 0, nLength - sOut.length());
        }
    }
}
