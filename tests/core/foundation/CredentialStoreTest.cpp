// The credential store's three stores; the Secret Service one against a real
// service on a private session bus that the test starts and stops.
#include "foundation/vkCredentialStore.h"
#include "foundation/vkUtils.h"

#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// Sets or clears an environment variable for one test and puts it back.
class tcScopedEnv
{
public:
    // A null sValue clears the variable instead of setting it.
    tcScopedEnv(const char* sName, const char* sValue) : m_sName(sName)
    {
        // The pointer refers to the environment itself and may not survive the setenv below, so
        // the old value is copied before anything changes.
        const char* sOld = std::getenv(sName);
        m_bHad = sOld != nullptr;
        if (m_bHad)
            m_sOld = sOld;
        if (sValue)
            setenv(sName, sValue, 1);
        else
            unsetenv(sName);
    }
    ~tcScopedEnv()
    {
        if (m_bHad)
            setenv(m_sName.c_str(), m_sOld.c_str(), 1);
        else
            unsetenv(m_sName.c_str());
    }

private:
    std::string m_sName, m_sOld;
    // Tells a variable that was unset from one that was set but empty, so the destructor can
    // restore either state.
    bool m_bHad = false;
};

class CredentialStore : public ::testing::Test
{
protected:
    // The chosen store is state of the whole process, so each test hands the Secret Service choice
    // back to the next.
    void TearDown() override { tCredentialStoreUse(teCredentialBackend::CREDENTIALS_SECRET_SERVICE); }
};

bool tHaveProgram(const char* sName)
{
    std::string sCmd = std::string("command -v ") + sName + " > /dev/null 2>&1";
    // The shell's "command -v" exits with 0 only when it finds the program.
    return std::system(sCmd.c_str()) == 0;
}

// A child process with its own environment; stdin and stdout are pipes.
struct tsChild
{
    // -1 in any of the three fields means there is nothing to signal or close.
    pid_t pid = -1;
    int fdIn = -1;
    int fdOut = -1;
};

// Returns the parent's ends of both pipes and the child's pid. The pid stays -1 when a pipe or the
// fork fails, so callers have to check it before using the child.
tsChild tSpawn(const std::vector<std::string>& asArgs, const std::vector<std::string>& asEnv)
{
    tsChild child;
    int aIn[2], aOut[2];
    // With O_CLOEXEC the original pipe ends vanish at exec, and children spawned later do not
    // inherit them. An inherited write end would keep a reader from seeing the end of input.
    if (pipe2(aIn, O_CLOEXEC) != 0 || pipe2(aOut, O_CLOEXEC) != 0)
        return child;
    // The arrays are built before the fork, so the child needs no memory allocation. They point
    // into the caller's strings and end with a null pointer, as exec requires.
    std::vector<char*> apArgs, apEnv;
    for (const std::string& s : asArgs)
        apArgs.push_back(const_cast<char*>(s.c_str()));
    apArgs.push_back(nullptr);
    for (const std::string& s : asEnv)
        apEnv.push_back(const_cast<char*>(s.c_str()));
    apEnv.push_back(nullptr);
    pid_t nParent = getpid();
    child.pid = fork();
    if (child.pid == 0)
    {
        // The daemon goes with the test process, even when that crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The death signal is not sent for a parent that died before prctl took effect. A changed
        // parent pid reveals that case, and the child leaves by itself.
        if (getppid() != nParent)
            _exit(127);
        // The copies made by dup2 do not carry the close-on-exec flag, so descriptors 0 and 1
        // survive the exec.
        dup2(aIn[0], 0);
        dup2(aOut[1], 1);
        execvpe(apArgs[0], apArgs.data(), apEnv.data());
        // Reached only when the exec failed. _exit skips the exit handlers and buffers copied from
        // the test process.
        _exit(127);
    }
    // The parent gives up the child's ends; if it kept the write end of the output pipe, a read
    // would not report the end after the child exits.
    close(aIn[0]);
    close(aOut[1]);
    child.fdIn = aIn[1];
    child.fdOut = aOut[0];
    return child;
}

void tStop(tsChild& child);

// Stops the child when the test ends early.
struct tsChildGuard
{
    // A reference, so the guard sees later changes such as a closed fdIn or an earlier tStop. The
    // child therefore has to be declared before its guard.
    tsChild& child;
    ~tsChildGuard() { tStop(child); }
};

// Closes the pipes, asks the child to end and then waits without a time limit, so that no zombie
// is left.
void tStop(tsChild& child)
{
    if (child.fdIn >= 0)
        close(child.fdIn);
    if (child.fdOut >= 0)
        close(child.fdOut);
    if (child.pid > 0)
    {
        kill(child.pid, SIGTERM);
        int nStatus = 0;
        waitpid(child.pid, &nStatus, 0);
    }
    // With the fields back at -1 a second call does nothing, so a test can stop a child itself and
    // still have its guard run later.
    child = tsChild();
}

// The first line the child writes, waiting up to ten seconds.
std::string tReadLine(int fd)
{
    std::string sLine;
    auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::ScaledMs(10000));
    // A blocking read could outlast the deadline, so the descriptor is made non-blocking and
    // polled. It stays that way afterwards.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    while (std::chrono::steady_clock::now() < tEnd)
    {
        char c;
        // Reads one byte at a time so that nothing after the line end is taken from the pipe.
        ssize_t n = read(fd, &c, 1);
        if (n == 1)
        {
            if (c == '\n')
                return sLine;
            sLine += c;
        }
        else if (n == 0)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // On timeout or end of output this is whatever arrived so far, possibly an empty string.
    return sLine;
}

// Whether any file below sRoot holds the bytes.
bool tAnyFileHolds(const std::string& sRoot, const std::string& sBytes)
{
    // The error code overloads keep the walk from throwing over a missing folder or one that
    // cannot be read.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(sRoot, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec) && qtest::ReadFile(it->path().string()).find(sBytes) != std::string::npos)
            return true;
    return false;
}
}  // namespace

TEST_F(CredentialStore, MemoryStoreKeepsReplacesAndRemovesSecrets)
{
    tCredentialStoreUse(teCredentialBackend::CREDENTIALS_MEMORY);
    EXPECT_TRUE(tCredentialStoreAvailable());
    std::wstring s;
    EXPECT_FALSE(tCredentialStoreGet(L"/OpenAI", L"APIKey", s));
    EXPECT_TRUE(tCredentialStoreSet(L"/OpenAI", L"APIKey", L"first"));
    EXPECT_TRUE(tCredentialStoreSet(L"/OpenAI", L"APIKey", L"second"));
    EXPECT_TRUE(tCredentialStoreSet(L"/Settings", L"proxypass", L"pp"));
    ASSERT_TRUE(tCredentialStoreGet(L"/OpenAI", L"APIKey", s));
    EXPECT_EQ(s, L"second");
    // Path and key are both part of the name.
    EXPECT_FALSE(tCredentialStoreGet(L"/OpenAI", L"proxypass", s));
    // An empty secret removes the one kept.
    EXPECT_TRUE(tCredentialStoreSet(L"/OpenAI", L"APIKey", L""));
    EXPECT_FALSE(tCredentialStoreGet(L"/OpenAI", L"APIKey", s));
    EXPECT_TRUE(tCredentialStoreRemove(L"/Settings", L"proxypass"));
    EXPECT_FALSE(tCredentialStoreGet(L"/Settings", L"proxypass", s));
    // Choosing the store again forgets what the process kept.
    EXPECT_TRUE(tCredentialStoreSet(L"/OpenAI", L"APIKey", L"third"));
    tCredentialStoreUse(teCredentialBackend::CREDENTIALS_MEMORY);
    EXPECT_FALSE(tCredentialStoreGet(L"/OpenAI", L"APIKey", s));
}

TEST_F(CredentialStore, NoStoreRemembersNothing)
{
    tCredentialStoreUse(teCredentialBackend::CREDENTIALS_NONE);
    EXPECT_FALSE(tCredentialStoreAvailable());
    EXPECT_FALSE(tCredentialStoreSet(L"/OpenAI", L"APIKey", L"k"));
    // A failed read must leave the caller's string alone, hence the preset text.
    std::wstring s = L"unchanged";
    EXPECT_FALSE(tCredentialStoreGet(L"/OpenAI", L"APIKey", s));
    EXPECT_EQ(s, L"unchanged");
    // Removing succeeds although there is no store, since nothing is kept afterwards either way.
    EXPECT_TRUE(tCredentialStoreRemove(L"/OpenAI", L"APIKey"));
}

TEST_F(CredentialStore, SecretServiceWithoutSessionBusAnswersNoStoreAtOnce)
{
    std::string sRuntime = qtest::MakeTempDir("no-bus-runtime");
    // The runtime folder is redirected as well, because D-Bus clients can fall back to a socket
    // there when no address is set.
    tcScopedEnv address("DBUS_SESSION_BUS_ADDRESS", nullptr);
    tcScopedEnv runtime("XDG_RUNTIME_DIR", sRuntime.c_str());
    tCredentialStoreUse(teCredentialBackend::CREDENTIALS_SECRET_SERVICE);
    auto tStart = std::chrono::steady_clock::now();
    EXPECT_FALSE(tCredentialStoreAvailable());
    EXPECT_FALSE(tCredentialStoreSet(L"/OpenAI", L"APIKey", L"k"));
    std::wstring s;
    EXPECT_FALSE(tCredentialStoreGet(L"/OpenAI", L"APIKey", s));
    // Unlike the store that keeps nothing, an unreachable service reports failure here, as it
    // cannot say whether a secret is still kept.
    EXPECT_FALSE(tCredentialStoreRemove(L"/OpenAI", L"APIKey"));
    // No bus is started or waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(3));
}

TEST_F(CredentialStore, SecretServiceOnAPrivateBusStoresReadsAndRemoves)
{
    if (!tHaveProgram("dbus-daemon") || !tHaveProgram("gnome-keyring-daemon"))
        GTEST_SKIP() << "dbus-daemon or gnome-keyring-daemon is not installed (packages dbus-daemon, gnome-keyring)";

    // The daemons' own home, XDG folders and bus socket folder.
    std::string sHome = qtest::MakeTempDir("secret-home");
    std::string sRuntime = sHome + "/run";
    mkdir(sRuntime.c_str(), 0700);
    // A bus without service activation, so that only the keyring started
    // here can answer.
    std::string sConfig = sHome + "/bus.conf";
    qtest::WriteFile(sConfig,
                     "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:dir=" + sRuntime +
                         "</listen><auth>EXTERNAL</auth>"
                         "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    // This list is the daemons' entire environment, so they see neither the real home nor the
    // user's own session bus.
    std::vector<std::string> asEnv = {"HOME=" + sHome,
                                      "XDG_DATA_HOME=" + sHome + "/.local/share",
                                      "XDG_CONFIG_HOME=" + sHome + "/.config",
                                      "XDG_CACHE_HOME=" + sHome + "/.cache",
                                      "XDG_RUNTIME_DIR=" + sRuntime,
                                      "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")};
    // --nofork keeps the daemon as the direct child whose pid tStop signals, and --print-address=1
    // sends the address to the pipe that tReadLine reads.
    tsChild bus = tSpawn({"dbus-daemon", "--config-file=" + sConfig, "--nofork", "--nopidfile", "--nosyslog",
                          "--print-address=1"},
                         asEnv);
    // Set up before the first assertion, because a failing ASSERT returns from the test at once.
    tsChildGuard busGuard{bus};
    ASSERT_GT(bus.pid, 0);
    std::string sAddress = tReadLine(bus.fdOut);
    ASSERT_FALSE(sAddress.empty()) << "the session bus did not start";
    asEnv.push_back("DBUS_SESSION_BUS_ADDRESS=" + sAddress);
    {
        // A bus on which no Secret Service answers: no store.
        tcScopedEnv address("DBUS_SESSION_BUS_ADDRESS", sAddress.c_str());
        // Chosen again after the address is set, so that the store starts afresh on this bus.
        tCredentialStoreUse(teCredentialBackend::CREDENTIALS_SECRET_SERVICE);
        std::wstring s;
        EXPECT_FALSE(tCredentialStoreAvailable());
        EXPECT_FALSE(tCredentialStoreSet(L"/OpenAI", L"APIKey", L"nobody keeps this"));
        EXPECT_FALSE(tCredentialStoreGet(L"/OpenAI", L"APIKey", s));
    }
    tsChild keyring =
        tSpawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, asEnv);
    tsChildGuard keyringGuard{keyring};
    ASSERT_GT(keyring.pid, 0);
    // The login password on stdin, then end of input.
    const char sPassword[] = "test-login-password";
    // The size less one leaves out the terminating zero, which would otherwise become part of the
    // password.
    ASSERT_EQ(write(keyring.fdIn, sPassword, sizeof sPassword - 1), static_cast<ssize_t>(sizeof sPassword - 1));
    close(keyring.fdIn);
    // Marks the descriptor as closed, so that tStop does not close a number that may belong to
    // something else by then.
    keyring.fdIn = -1;

    {
        tcScopedEnv address("DBUS_SESSION_BUS_ADDRESS", sAddress.c_str());
        tCredentialStoreUse(teCredentialBackend::CREDENTIALS_SECRET_SERVICE);
        bool bAvailable = false;
        // The keyring needs time to claim its name on the bus: up to 100 tries with pauses of 100
        // ms, about ten seconds of waiting.
        for (int i = 0; i < 100 && !bAvailable; ++i)
        {
            bAvailable = tCredentialStoreAvailable();
            if (!bAvailable)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(bAvailable) << "the keyring did not answer on the private bus";

        std::random_device rd;
        // A new marker for each run, so a file left by an earlier run cannot match. It is plain
        // ASCII and can be searched for as bytes, while the suffix added below tests characters
        // beyond ASCII on the way there and back.
        std::string sMarker = "sk-test-" + std::to_string(rd()) + std::to_string(rd());
        std::wstring sSecret = tFromUTF8(sMarker) + L"-\u00fc\u00df\u20ac";
        std::wstring sRead;
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(tCredentialStoreGet(L"/OpenAI", L"APIKey", sRead));
        EXPECT_TRUE(tCredentialStoreSet(L"/OpenAI", L"APIKey", L"an older key"));
        EXPECT_TRUE(tCredentialStoreSet(L"/OpenAI", L"APIKey", sSecret));
        EXPECT_TRUE(tCredentialStoreSet(L"/Settings", L"proxypass", L"proxy secret"));
        bool bGot = tCredentialStoreGet(L"/OpenAI", L"APIKey", sRead);
        std::wstring sProxy;
        bool bGotProxy = tCredentialStoreGet(L"/Settings", L"proxypass", sProxy);
        std::wstring sOther;
        bool bOther = tCredentialStoreGet(L"/Settings", L"APIKey", sOther);
        // The capture ends before the results are checked, so it covers just the store calls made
        // above.
        std::string sLog = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(bGot);
        EXPECT_EQ(sRead, sSecret) << "the newer secret replaces the older one";
        EXPECT_TRUE(bGotProxy);
        EXPECT_EQ(sProxy, L"proxy secret");
        EXPECT_FALSE(bOther) << "path and key together name a secret";

        // Nothing in the clear: not in the settings or any other file of
        // either home, not in the log.
        EXPECT_FALSE(tAnyFileHolds(sHome, sMarker));
        EXPECT_FALSE(tAnyFileHolds(qtest::TempRoot(), sMarker));
        EXPECT_EQ(sLog.find(sMarker), std::string::npos);

        EXPECT_TRUE(tCredentialStoreRemove(L"/OpenAI", L"APIKey"));
        EXPECT_FALSE(tCredentialStoreGet(L"/OpenAI", L"APIKey", sRead));
        EXPECT_TRUE(tCredentialStoreRemove(L"/OpenAI", L"APIKey")) << "nothing kept afterwards";
        // Removing one secret leaves the other in place.
        EXPECT_TRUE(tCredentialStoreGet(L"/Settings", L"proxypass", sProxy));

        // A locked keyring would need an unlock prompt: no store, no prompt,
        // no wait for one.
        std::string sLock = "env DBUS_SESSION_BUS_ADDRESS='" + sAddress +
                            "' dbus-send --session --print-reply --dest=org.freedesktop.secrets "
                            "/org/freedesktop/secrets org.freedesktop.Secret.Service.Lock "
                            "array:objpath:/org/freedesktop/secrets/collection/login > /dev/null";
        ASSERT_EQ(std::system(sLock.c_str()), 0);
        auto tStart = std::chrono::steady_clock::now();
        EXPECT_FALSE(tCredentialStoreAvailable());
        EXPECT_FALSE(tCredentialStoreSet(L"/OpenAI", L"APIKey", L"while locked"));
        sProxy.clear();
        EXPECT_FALSE(tCredentialStoreGet(L"/Settings", L"proxypass", sProxy));
        EXPECT_TRUE(sProxy.empty());
        EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(4));

        // The keyring goes first, while its bus still exists. The address variable remains set in
        // this block, so the calls below meet a bus that no longer answers.
        tStop(keyring);
        tStop(bus);
        // The bus is gone: no store, and the process goes on.
        EXPECT_FALSE(tCredentialStoreAvailable());
        EXPECT_FALSE(tCredentialStoreGet(L"/Settings", L"proxypass", sProxy));
    }
}
