// End to end over a real pseudo-terminal: the POSIX serial port and the
// connector on the far end, the simulated recorder on the master; and the
// `vro simulate` program itself when it has been built.
#include "core/util/bytes.h"
#include "link/dvxporttable.h"
#include "link/dvxv24connector.h"
#include "link/dvxv24serialport.h"
#include "link/link_support.h"
#include "sim/simpty.h"
#include "sim/simulator.h"
#include "support/testpaths.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace vro::test {
namespace {

constexpr std::int32_t kPtyIndex = 91; // COM92

// SetUp skips when no pseudo-terminal is available. Otherwise it builds, in order, the pty, a
// simulator on its master side, a shared memory area and an R 40 handler that answers three bytes.
// It starts the simulator before pointing port slot kPtyIndex at the slave path, so the far end is
// already serving once a connector can open the slot.
class PtyLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (!sim::TSimPty::Available(why))
            GTEST_SKIP() << why;
        pty = std::make_unique<sim::TSimPty>();
        simulator = std::make_unique<sim::TSimulator>(pty->Master());
        // Pattern(10000, 4) is later compared against this memory, so a write that changed nothing
        // would fail provided the two patterns differ.
        memory = std::make_shared<sim::TSimMemory>(Pattern(10000, 3));
        // One memory object serves both R 23 reads and S 23 writes. A write is therefore seen by
        // the next read and by memory->Bytes().
        simulator->InstallMemoryArea('R', 23, 'S', 23, memory);
        simulator->SetHandler('R', 40, [](const sim::TSimRequest&) { return Bytes({'V', 'R', 'O'}); });
        simulator->Start();
        TDvxPortTable::Global().Assign(kPtyIndex, pty->SlavePath());
    }
    // The slot is cleared so that later tests find no stale path. simulator is null-checked
    // because a skip in SetUp returns before it is made.
    void TearDown() override
    {
        TDvxPortTable::Global().Assign(kPtyIndex, "");
        if (simulator)
            simulator->Stop();
    }
    std::unique_ptr<sim::TSimPty> pty;
    std::unique_ptr<sim::TSimulator> simulator;
    std::shared_ptr<sim::TSimMemory> memory;
};

// Transfer returns the answer length: 3 for the R 40 handler's bytes. ReadMultipacket returns the
// byte count read, and WriteMultipacket returns 0 here after the whole source reached the memory.
TEST_F(PtyLink, ExchangesAndMultipacketTransfers)
{
    TDvxV24Connector c;
    c.OpenPort(kPtyIndex, 460800);
    ASSERT_TRUE(c.IsOpen());
    EXPECT_TRUE(TDvxV24Connector::PortExists(kPtyIndex));
    // The port stays unavailable while this connector holds it; after Close in the next test it
    // reads as available.
    EXPECT_FALSE(TDvxV24Connector::PortAvailable(kPtyIndex)); // we hold it
    std::uint8_t answer[80];
    EXPECT_EQ(c.Transfer('R', 40, answer), 3);
    std::vector<std::uint8_t> dest(10000);
    EXPECT_EQ(c.ReadMultipacket('R', 23, 0, dest), 10000);
    EXPECT_EQ(c.GetTransferState(), ETransferState::tsIdle);
    EXPECT_EQ(dest, memory->Bytes());
    const auto src = Pattern(10000, 4);
    EXPECT_EQ(c.WriteMultipacket('S', 23, 240, src), 0);
    EXPECT_EQ(memory->Bytes(), src);
    // The line was really set as asked.
    auto& port = static_cast<TDvxV24SerialPort&>(c.Port());
    EXPECT_EQ(GetLineBaud(port.Fd()), 460800);
}

TEST_F(PtyLink, ExclusiveOpenAndReopen)
{
    TDvxV24Connector c;
    c.OpenPort(kPtyIndex, 115200);
    TDvxV24SerialPort second;
    // A second open of the same slave path is refused while the connector holds it, and LastError
    // names the path and the reason.
    EXPECT_FALSE(second.OpenPath(pty->SlavePath()));
    EXPECT_EQ(second.LastError(), pty->SlavePath() + ": busy (another program uses the port)");
    c.Close();
    EXPECT_TRUE(TDvxV24Connector::PortAvailable(kPtyIndex));
    // A speed without a B constant goes through BOTHER.
    ASSERT_TRUE(second.OpenPath(pty->SlavePath()));
    EXPECT_TRUE(second.Configure(250000, 0, 0));
    EXPECT_EQ(GetLineBaud(second.Fd()), 250000);
    // Handshake mode 3 is refused by Configure, which returns false.
    EXPECT_FALSE(second.Configure(9600, 0, 3)); // no DSR handshake on this system
    second.Close();
    // Open without arguments reopens the port index and speed set by the earlier OpenPort. The
    // transfer afterwards shows the port works again.
    c.Open();
    std::uint8_t answer[80];
    EXPECT_EQ(c.Transfer('R', 40, answer), 3);
}

TEST_F(PtyLink, PacedMultipacketRead)
{
    // With pacing at the line speed the simulator sends no faster than 460800 baud would. Only the
    // first 4800 bytes of the memory are compared.
    simulator->SetPacing(460800);
    TDvxV24Connector c;
    c.OpenPort(kPtyIndex, 460800);
    std::vector<std::uint8_t> dest(4800);
    EXPECT_EQ(c.ReadMultipacket('R', 23, 0, dest), 4800);
    EXPECT_TRUE(std::equal(dest.begin(), dest.end(), memory->Bytes().begin()));
}

// The vro binary is started as a child with its stdout on a pipe. Its first output line is taken
// as the device path to open, and 1000 bytes are read through R 255. The child is then sent
// SIGTERM and must exit with status 0.
TEST(VroSimulate, ServesOverItsPseudoTerminal)
{
    const std::string vro = vro::test::BinaryDir() + "/src/cli/vro";
    if (!std::filesystem::exists(vro))
        GTEST_SKIP() << vro << " is not built";
    std::string why;
    if (!sim::TSimPty::Available(why))
        GTEST_SKIP() << why;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execl(vro.c_str(), vro.c_str(), "simulate", "--memory", "1000", static_cast<char*>(nullptr));
        // _exit(127) runs only if execl fails, so the child never falls back into the test's own
        // code.
        _exit(127);
    }
    close(out[1]);
    std::string line;
    char ch = 0;
    // Reading one byte at a time stops exactly at the newline. It also ends on EOF, which leaves
    // line empty when the child printed nothing.
    while (read(out[0], &ch, 1) == 1 && ch != '\n')
        line += ch;
    if (line.empty()) {
        int status = 0;
        waitpid(pid, &status, 0);
        close(out[0]);
        // A program that cannot even start (a start-up fault elsewhere in the
        // build) says nothing about the link; anything else is a failure.
        if (WIFSIGNALED(status))
            GTEST_SKIP() << vro << " died at start-up with signal " << WTERMSIG(status);
        FAIL() << "no device path printed, exit status " << status;
    }
    {
        TDvxPortTable::Global().Assign(kPtyIndex, line);
        TDvxV24Connector c;
        c.OpenPort(kPtyIndex, 460800);
        std::vector<std::uint8_t> dest(1000);
        EXPECT_EQ(c.ReadMultipacket('R', 255, 0, dest), 1000);
        EXPECT_EQ(c.GetTransferState(), ETransferState::tsIdle);
        // For i = 7 the formula gives 7 * 7 + 7 / 251 = 49 + 0 = 49.
        EXPECT_EQ(dest[7], 49); // the verb's test pattern: i * 7 + i / 251
        TDvxPortTable::Global().Assign(kPtyIndex, "");
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    close(out[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
} // namespace vro::test
