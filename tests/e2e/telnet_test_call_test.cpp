// A test call without a host, as the README gives it: a server accepts a
// telnet caller on a local port and runs contrib/tovri4-telnet.sh with the
// connection as descriptor 3, which runs the installed launcher with the
// line bound to telnet:3. Played with socat (the README's line: socat
// copies between the connection and a socketpair) and with systemd's
// socket activation as the sample units set it up (the connection itself).
#include "tests/e2e/launcher_board.h"
#include "tests/e2e/line_menu.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using doore2e::Board;
using harness::Visible;
using linee2e::MenuOnLine;
namespace telnet = harness::telnet;
using namespace std::chrono_literals;

const std::string Wrapper = std::string(TOVRI_CONTRIB) + "/tovri4-telnet.sh";

struct Server {
    const char* name;
    // The server's program and arguments for a port ("0": its own choice).
    std::vector<std::string> (*args)(const std::string& port, const std::string& launcher);
    bool picksItsPort; // it names the port it listens on in its log
    // In its log: the port it listens on, the wrapper's process id when it
    // starts, and a child's exit code.
    const char* listening;
    const char* started;
    const char* ended;
    // FOSSIL_CHARSET as the README's recipe sets it (nullptr: unset) and
    // the door's "é" as the caller then gets it.
    const char* charset;
    const char* eAcute;
};

void PrintTo(const Server& s, std::ostream* os) {
    *os << s.name;
}

const Server Servers[] = {
    {"socat",
     [](const std::string& port, const std::string& launcher) {
         return std::vector<std::string>{"/usr/bin/socat",
                                         "-d",
                                         "-d",
                                         "-d",
                                         "TCP-LISTEN:" + port + ",bind=127.0.0.1,reuseaddr,fork",
                                         "EXEC:" + Wrapper + " " + launcher + ",fdin=3,fdout=3"};
     },
     true, R"(listening on AF=2 127\.0\.0\.1:(\d+))", R"(socat\[(\d+)\] N execvp'ing)",
     R"(waitpid\(\): child (\d+) exited with status (\d+))", "UTF-8", "\xC3\xA9"},
    {"systemd-socket-activate",
     [](const std::string& port, const std::string& launcher) {
         return std::vector<std::string>{"/usr/bin/systemd-socket-activate",
                                         "--accept",
                                         "-l",
                                         "127.0.0.1:" + port,
                                         Wrapper,
                                         launcher};
     },
     false, R"(Listening on 127\.0\.0\.1:(\d+))", R"(Spawned .* as PID (\d+))",
     R"(Child (\d+) died with code (\d+))", nullptr, "\x82"},
};

// A port on the loopback that nothing listens on now.
std::string FreePort() {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return std::to_string(ntohs(a.sin_port));
}

// The server, its log on a pipe, and on another its standard output, which
// the door's local copy goes to.
class Running {
  public:
    Running(const Server& server, const std::string& launcher, const std::string& tmp) {
        int p[2];
        int q[2];
        pipe2(p, O_CLOEXEC | O_NONBLOCK);
        pipe2(q, O_CLOEXEC | O_NONBLOCK);
        log_ = p[0];
        local_ = q[0];
        std::vector<std::string> args =
            server.args(server.picksItsPort ? "0" : FreePort(), launcher);
        std::string program = args.front();
        args.erase(args.begin());
        auto env = harness::DoorEnvironment();
        env["TMPDIR"] = tmp;
        if (server.charset != nullptr) {
            env["FOSSIL_CHARSET"] = server.charset;
        }
        harness::ChildSetup setup;
        setup.fds = {{1, q[1]}, {2, p[1]}};
        setup.nullStdio = true;
        setup.ownGroup = true;
        child_ = harness::StartProgram(setup, program, args, env);
        close(p[1]);
        close(q[1]);
    }
    ~Running() {
        child_.Kill();
        close(log_);
        close(local_);
    }
    // The door's local copy so far.
    const std::string& Local() {
        harness::ReadReady(local_, localText_);
        return localText_;
    }
    // The first match of `pattern` in the log from `from` on, waiting up to
    // `timeout` for it; its groups.
    std::optional<std::smatch> Await(const char* pattern, std::chrono::milliseconds timeout) {
        const std::regex re(pattern);
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            harness::ReadReady(log_, text_);
            std::smatch m;
            if (std::regex_search(text_, m, re)) {
                return m;
            }
            if (std::chrono::steady_clock::now() > deadline || child_.Ended()) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(10ms);
        }
    }
    // The exit code of the child `pid`, as the log gives it.
    std::optional<int> ExitOf(const char* pattern, const std::string& pid,
                              std::chrono::milliseconds timeout) {
        const std::regex re(pattern);
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            harness::ReadReady(log_, text_);
            for (auto it = std::sregex_iterator(text_.begin(), text_.end(), re);
                 it != std::sregex_iterator(); ++it) {
                if ((*it)[1] == pid) {
                    return std::stoi((*it)[2]);
                }
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(10ms);
        }
    }
    // The log, and how the server ended if it has.
    std::string Log() {
        return text_ +
               (child_.Ended() ? "\n(ended with " + std::to_string(child_.Code()) + ")" : "");
    }

  private:
    harness::Child child_;
    int log_ = -1;
    int local_ = -1;
    std::string text_;
    std::string localText_;
};

// A telnet caller on the local port.
class Caller {
  public:
    explicit Caller(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Caller() { close(fd_); }
    bool Connected() const { return connected_; }
    void Send(std::string_view bytes) { harness::WriteAll(fd_, bytes); }
    // Reads until the data holds `needle` (or, with an empty needle, until
    // the far end closes); false on time-out.
    bool Await(std::string_view needle, std::chrono::milliseconds timeout = 20s) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!needle.empty() && Data().find(needle) != std::string::npos) {
                return true;
            }
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                char buf[4096];
                ssize_t n = read(fd_, buf, sizeof buf);
                if (n <= 0) {
                    return needle.empty();
                }
                raw_.append(buf, static_cast<std::size_t>(n));
            }
        }
        return false;
    }
    std::string Data() const { return telnet::Data(raw_); }
    const std::string& Raw() const { return raw_; }

  private:
    int fd_ = -1;
    bool connected_ = false;
    std::string raw_;
};

// The board installed the README's way and the server listening for it,
// its wrapper's scratch directory tmp/ in the node.
class TelnetTestCall : public testing::TestWithParam<Server> {
  protected:
    void SetUp() override {
        board.drives.node.MakeDir("tmp");
        running = std::make_unique<Running>(server, board.launcher, board.drives.node / "tmp");
        auto listening = running->Await(server.listening, 10s);
        ASSERT_TRUE(listening) << running->Log();
        port = std::stoi((*listening)[1]);
    }

    const Server& server = GetParam();
    Board board;
    std::unique_ptr<Running> running;
    int port = 0;
};

} // namespace

// The caller sees the menu, presses Q, sees the farewell and the line
// closes; the server's child, the wrapper, ends with the door's 0, the
// sysop log has the test caller's line and nothing of the call is left.
TEST_P(TelnetTestCall, MenuThenQThenTheFarewell) {
    Running& running = *this->running;
    Caller caller(port);
    ASSERT_TRUE(caller.Connected());
    ASSERT_TRUE(caller.Await(linee2e::MenuPrompt)) << Visible(caller.Raw()) << running.Log();
    EXPECT_EQ(caller.Data(), MenuOnLine("Test Bbs")) << Visible(caller.Data());
    EXPECT_EQ(telnet::Commands(caller.Raw()), telnet::DoorOffers());
    caller.Send(telnet::ClientAgrees() + "q");
    ASSERT_TRUE(caller.Await("")) << Visible(caller.Data()) << running.Log();
    const std::string farewell = "And now back to Test Bbs\r\n\r\n";
    const std::string data = caller.Data();
    ASSERT_GE(data.size(), farewell.size());
    EXPECT_EQ(data.substr(data.size() - farewell.size()), farewell) << Visible(data);

    auto started = running.Await(server.started, 1s);
    ASSERT_TRUE(started) << running.Log();
    EXPECT_EQ(running.ExitOf(server.ended, (*started)[1], 10s), 0) << running.Log();
    EXPECT_TRUE(running.Local().ends_with(e2e::HaltReport(0, "Normal Exit") + e2e::ReleaseLine))
        << Visible(running.Local());
    EXPECT_NE(board.Gfile("sysop.log").find("Test Caller"), std::string::npos)
        << board.Gfile("sysop.log");
    EXPECT_EQ(board.drives.node.List("tmp"), "");
    EXPECT_EQ(board.Runs(), ".lock\n");
}

// The caller hangs up at the menu: the door ends as on a lost carrier, and
// the wrapper cleans up after it.
TEST_P(TelnetTestCall, AHangUpIsALostCarrier) {
    Running& running = *this->running;
    {
        Caller caller(port);
        ASSERT_TRUE(caller.Await(linee2e::MenuPrompt)) << Visible(caller.Raw()) << running.Log();
    }
    // Once the call is cleaned up, the door has reported its end.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while ((board.drives.node.List("tmp") != "" || board.Runs() != ".lock\n") &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(board.drives.node.List("tmp"), "");
    EXPECT_EQ(board.Runs(), ".lock\n");
    EXPECT_TRUE(linee2e::EndsWithCarrierLost(running.Local())) << Visible(running.Local());
}

// R: the stored message reaches the caller in the character set the
// recipe sets, UTF-8 for the quick start's socat line (a telnet client in a
// UTF-8 terminal), the door's code page 437 under the systemd units.
TEST_P(TelnetTestCall, TheMessageInTheCharacterSetTheRecipeSets) {
    board.drives.node.Write("c/bbs/gfiles/auto.msg",
                            "Mara Veld #3 on 01-04-27 at 12:00:00\x01\r\nCaf\x82\x01\r\n");
    Caller caller(port);
    ASSERT_TRUE(caller.Await(linee2e::MenuPrompt)) << Visible(caller.Raw()) << running->Log();
    caller.Send(telnet::ClientAgrees() + "r");
    ASSERT_TRUE(caller.Await("Press any key")) << Visible(caller.Data());
    EXPECT_NE(caller.Data().find(std::string("Caf") + server.eAcute), std::string::npos)
        << Visible(caller.Data());
}

INSTANTIATE_TEST_SUITE_P(Servers, TelnetTestCall, testing::ValuesIn(Servers),
                         [](const testing::TestParamInfo<Server>& info) {
                             std::string name = info.param.name;
                             std::erase(name, '-');
                             return name;
                         });
