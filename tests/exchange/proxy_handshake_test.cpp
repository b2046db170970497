// The three proxy handshakes against scripted peers: the exact bytes sent, and the answers a
// real proxy would hardly give (silence, refusals, short or odd answers).

#include "exchange/connection_helpers.h"
#include "exchange/proxy.h"
#include "exchange/proxy_settings.h"
#include "exchange/scripted_peer.h"

#include "platform/connection/sockets_environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>

REEF_START_SOCKETS_FOR_TESTS;

namespace {

using reef::exchange::connectThroughProxy;
using reef::exchange::kProxyHttpConnect;
using reef::exchange::kProxySocks4;
using reef::exchange::kProxySocks5;
using reef::platform::Clock;
using reef::platform::Connection;
using reef::platform::ManualClock;
using reef::platform::systemClock;
using reef::testing::echoesThrough;
using reef::testing::PeerListener;
using reef::testing::PeerSocket;
using reef::testing::receiveFrom;
using reef::testing::ScriptedPeer;
using reef::testing::textOfLength;

constexpr std::int32_t kTimeout = 10;
const std::string kEstablished = "HTTP/1.0 200 Connection established\r\n\r\n";

std::string bytes(std::initializer_list<int> values) {
    std::string text;
    for (const int v : values) {
        text += static_cast<char>(v);
    }
    return text;
}

// After the handshake the peer plays the target: it waits for "ping" and answers "pong", so
// a stray handshake byte on either side would show.
void actAsTarget(PeerSocket& client, std::string& targetSaw) {
    targetSaw = client.receiveExactly(4);
    client.sendAll("pong");
}

bool talksToTarget(Connection& connection) {
    return connection.send(std::string("ping")) && receiveFrom(connection, 4) == "pong";
}

Connection httpThrough(const ScriptedPeer& proxy, const std::string& user = "",
                       const std::string& password = "", Clock& clock = systemClock(),
                       std::int32_t timeout = kTimeout) {
    return connectThroughProxy("127.0.0.1", proxy.port(), "reef.example", 80, kProxyHttpConnect,
                               user, password, timeout, clock);
}

// What a scripted HTTP proxy saw of the client.
struct HttpProxyScript {
    std::string request;
    std::string targetSaw;
    bool sawEnd = false;
};

// --- HTTP CONNECT ------------------------------------------------------------------------

TEST(HttpConnectProxy, RequestWithoutCredentialsIsExactlyTheConnectLine) {
    HttpProxyScript seen;
    {
        ScriptedPeer proxy([&](PeerListener& listener) {
            PeerSocket client = listener.accept();
            seen.request = client.receiveUntil("\r\n\r\n");
            client.sendAll(kEstablished);
            actAsTarget(client, seen.targetSaw);
            seen.sawEnd = client.seesEnd();
        });
        Connection connection = httpThrough(proxy);
        ASSERT_TRUE(connection.isOpen());
        EXPECT_TRUE(talksToTarget(connection));
        connection.close();
    }
    EXPECT_EQ(seen.request, "CONNECT reef.example:80 HTTP/1.0\r\n\r\n");
    EXPECT_EQ(seen.targetSaw, "ping");
    EXPECT_TRUE(seen.sawEnd);
}

TEST(HttpConnectProxy, CredentialsGoIntoBothAuthorizationLines) {
    HttpProxyScript seen;
    {
        ScriptedPeer proxy([&](PeerListener& listener) {
            PeerSocket client = listener.accept();
            seen.request = client.receiveUntil("\r\n\r\n");
            client.sendAll(kEstablished);
            actAsTarget(client, seen.targetSaw);
        });
        Connection connection = httpThrough(proxy, "Aladdin", "open sesame");
        ASSERT_TRUE(connection.isOpen());
        EXPECT_TRUE(talksToTarget(connection));
    }
    EXPECT_EQ(seen.request, "CONNECT reef.example:80 HTTP/1.0\r\n"
                            "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
                            "Proxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
                            "\r\n");
}

TEST(HttpConnectProxy, OnlyOneOfUserAndPasswordSendsNoCredentials) {
    for (const auto& [user, password] :
         {std::pair<std::string, std::string>{"user", ""}, {"", "secret"}}) {
        std::string request;
        {
            ScriptedPeer proxy([&](PeerListener& listener) {
                PeerSocket client = listener.accept();
                request = client.receiveUntil("\r\n\r\n");
                client.sendAll(kEstablished);
            });
            Connection connection = httpThrough(proxy, user, password);
            EXPECT_TRUE(connection.isOpen());
        }
        EXPECT_EQ(request, "CONNECT reef.example:80 HTTP/1.0\r\n\r\n") << user << password;
    }
}

TEST(HttpConnectProxy, TargetPortIsWrittenInDecimal) {
    std::string request;
    {
        ScriptedPeer proxy([&](PeerListener& listener) {
            PeerSocket client = listener.accept();
            request = client.receiveUntil("\r\n\r\n");
            client.sendAll(kEstablished);
        });
        Connection connection =
            connectThroughProxy("127.0.0.1", proxy.port(), "10.0.0.7", 65535, kProxyHttpConnect, "",
                                "", kTimeout, systemClock());
        EXPECT_TRUE(connection.isOpen());
    }
    EXPECT_EQ(request, "CONNECT 10.0.0.7:65535 HTTP/1.0\r\n\r\n");
}

// One answer of the proxy, and whether the attempt succeeds with it.
void expectAnswerGives(const std::string& answer, bool success) {
    bool closedByClient = false;
    {
        ScriptedPeer proxy([&](PeerListener& listener) {
            PeerSocket client = listener.accept();
            client.receiveUntil("\r\n\r\n");
            client.sendAll(answer);
            closedByClient = client.seesEnd();
        });
        Connection connection = httpThrough(proxy);
        EXPECT_EQ(connection.isOpen(), success) << answer;
        connection.close();
    }
    EXPECT_TRUE(closedByClient);
}

TEST(HttpConnectProxy, AnswersThatSucceed) {
    expectAnswerGives("HTTP/1.1 200 OK\r\n\r\n", true);
    expectAnswerGives("HTTP/1.0 200 Connection established\r\nProxy-agent: x/1\r\n\r\n", true);
    // A status line after an empty line still counts.
    expectAnswerGives("\r\nHTTP/1.0 200 Connection established\r\n\r\n", true);
    // Blanks around the status line are trimmed; bare line feeds end lines.
    expectAnswerGives("   HTTP/1.0 200 Connection established   \n\n", true);
}

TEST(HttpConnectProxy, AnswersThatFail) {
    expectAnswerGives("HTTP/1.0 407 Proxy Authentication Required\r\n"
                      "Proxy-Authenticate: Basic realm=\"proxy\"\r\n\r\n",
                      false);
    expectAnswerGives("HTTP/1.0 403 Forbidden\r\n\r\n", false);
    // Only lines ended by a line feed are looked at.
    expectAnswerGives("HTTP/1.0 200 Connection established", false);
    // The text ends at its first zero byte.
    expectAnswerGives(std::string("\0HTTP/1.0 200 OK\r\n\r\n", 20), false);
    expectAnswerGives("SOCKS? no\r\n\r\n", false);
    expectAnswerGives("HTTP/1.0  200 two blanks\r\n\r\n", false);
    // One byte only.
    expectAnswerGives("H", false);
}

TEST(HttpConnectProxy, ProxyClosingWithoutAnswerFails) {
    {
        ScriptedPeer proxy([&](PeerListener& listener) {
            PeerSocket client = listener.accept();
            client.receiveUntil("\r\n\r\n");
        });
        Connection connection = httpThrough(proxy);
        EXPECT_FALSE(connection.isOpen());
    }
}

TEST(HttpConnectProxy, AnswerLongerThanItsBufferIsCutAndStillJudgedByTheStatusLine) {
    std::string answer = "HTTP/1.0 200 Connection established\r\n";
    while (answer.size() < 40000) {
        answer += "X-Padding: " + std::string(80, 'p') + "\r\n";
    }
    answer += "\r\n";
    expectAnswerGives(answer, true);
}

TEST(HttpConnectProxy, SilenceUntilTheDeadlineFails) {
    // The manual clock moves only by the handshake's own 10 ms sleeps, so ten seconds of
    // silence pass at once.
    ManualClock clock;
    bool closedByClient = false;
    {
        ScriptedPeer proxy([&](PeerListener& listener) {
            PeerSocket client = listener.accept();
            client.receiveUntil("\r\n\r\n");
            closedByClient = client.seesEnd();
        });
        Connection connection = httpThrough(proxy, "", "", clock);
        EXPECT_FALSE(connection.isOpen());
    }
    EXPECT_TRUE(closedByClient);
    // It waited out the whole time-out before giving up.
    EXPECT_GT(clock.tickCountMs(), kTimeout * 1000);
}

// A clock for answers that arrive at a chosen point of the wait: each sleep first waits
// (really) for the peer to have answered, then moves the tick count by `stepMs`.
class AnswerPacedClock final : public Clock {
  public:
    explicit AnswerPacedClock(std::int64_t stepMs) : stepMs_(stepMs) {}
    std::int64_t localNow() override { return 0; }
    std::int64_t tickCountMs() override { return ticks_.load(); }
    void sleepMs(std::int64_t) override {
        for (int i = 0; i < 15000 && !answered.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Let the answer cross the loopback interface before it is looked for.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ticks_.fetch_add(stepMs_);
    }
    std::atomic<bool> answered{false};

  private:
    const std::int64_t stepMs_;
    std::atomic<std::int64_t> ticks_{0};
};

bool succeedsWhenTheAnswerIsReadAfter(std::int64_t elapsedMs) {
    AnswerPacedClock clock(elapsedMs);
    ScriptedPeer proxy([&](PeerListener& listener) {
        PeerSocket client = listener.accept();
        client.receiveUntil("\r\n\r\n");
        client.sendAll(kEstablished);
        clock.answered.store(true);
        client.seesEnd();
    });
    Connection connection = httpThrough(proxy, "", "", clock, 10);
    return connection.isOpen();
}

TEST(HttpConnectProxy, AnAnswerReadAfterTheDeadlineFails) {
    EXPECT_TRUE(succeedsWhenTheAnswerIsReadAfter(9000));
    EXPECT_FALSE(succeedsWhenTheAnswerIsReadAfter(10001));
}

// Credentials whose Base64 form (plus its end mark) would not fit the 1024-byte work buffer
// are refused before anything is sent.
TEST(HttpConnectProxy, CredentialsTooLongForTheWorkBufferAreNotSent) {
    // 765 bytes "user:password" encode to 1020 characters; 766 to 1024.
    const std::string fitting = textOfLength(382);
    const std::string password = textOfLength(382, 'b');
    std::string request;
    {
        ScriptedPeer proxy([&](PeerListener& listener) {
            PeerSocket client = listener.accept();
            request = client.receiveUntil("\r\n\r\n");
            client.sendAll(kEstablished);
        });
        EXPECT_TRUE(httpThrough(proxy, fitting, password).isOpen());
    }
    EXPECT_NE(request.find("Proxy-Authorization: Basic "), std::string::npos);

    bool nothingSent = false;
    {
        ScriptedPeer proxy([&](PeerListener& listener) {
            PeerSocket client = listener.accept();
            nothingSent = client.seesEnd();
        });
        EXPECT_FALSE(httpThrough(proxy, fitting + "a", password).isOpen());
    }
    EXPECT_TRUE(nothingSent);
}

// --- SOCKS4 ------------------------------------------------------------------------------

TEST(Socks4Proxy, RequestCarriesPortAddressAndUserId) {
    std::string request;
    std::string targetSaw;
    {
        ScriptedPeer proxy([&](PeerListener& listener) {
            PeerSocket client = listener.accept();
            request = client.receiveExactly(13);
            client.sendAll(bytes({0, 90, 0x1F, 0x90, 192, 168, 0, 1}));
            actAsTarget(client, targetSaw);
        });
        Connection connection =
            connectThroughProxy("127.0.0.1", proxy.port(), "192.168.0.1", 8080, kProxySocks4,
                                "reef", "ignored", kTimeout, systemClock());
        ASSERT_TRUE(connection.isOpen());
        EXPECT_TRUE(talksToTarget(connection));
    }
    EXPECT_EQ(request, bytes({4, 1, 0x1F, 0x90, 192, 168, 0, 1, 'r', 'e', 'e', 'f', 0}));
    EXPECT_EQ(targetSaw, "ping");
}

Connection socks4Through(const ScriptedPeer& proxy, const std::string& target = "10.1.2.3",
                         const std::string& user = "") {
    return connectThroughProxy("127.0.0.1", proxy.port(), target, 80, kProxySocks4, user, "",
                               kTimeout, systemClock());
}

TEST(Socks4Proxy, RefusalAndShortAnswersFail) {
    for (const std::string& answer :
         {bytes({0, 91, 0, 0, 0, 0, 0, 0}), bytes({4, 90, 0, 0, 0, 0, 0, 0}), bytes({0})}) {
        std::string request;
        {
            ScriptedPeer proxy([&](PeerListener& listener) {
                PeerSocket client = listener.accept();
                request = client.receiveExactly(9);
                client.sendAll(answer);
                client.seesEnd();
            });
            EXPECT_FALSE(socks4Through(proxy).isOpen()) << answer.size();
        }
        EXPECT_EQ(request, bytes({4, 1, 0, 80, 10, 1, 2, 3, 0}));
    }
}

TEST(Socks4Proxy, HostNameTargetFailsWithoutSendingAnything) {
    bool nothingSent = false;
    {
        ScriptedPeer proxy([&](PeerListener& listener) {
            PeerSocket client = listener.accept();
            nothingSent = client.seesEnd();
        });
        EXPECT_FALSE(socks4Through(proxy, "reef.example").isOpen());
    }
    EXPECT_TRUE(nothingSent);
}

TEST(Socks4Proxy, UserIdMustFitTheWorkBuffer) {
    // 9 fixed bytes and a 1015-byte user id fill the 1024 bytes exactly.
    std::string request;
    {
        ScriptedPeer proxy([&](PeerListener& listener) {
            PeerSocket client = listener.accept();
            request = client.receiveExactly(1024);
            client.sendAll(bytes({0, 90, 0, 0, 0, 0, 0, 0}));
        });
        EXPECT_TRUE(socks4Through(proxy, "10.1.2.3", textOfLength(1015)).isOpen());
    }
    ASSERT_EQ(request.size(), 1024u);
    EXPECT_EQ(request.back(), '\0');

    bool nothingSent = false;
    {
        ScriptedPeer proxy([&](PeerListener& listener) {
            PeerSocket client = listener.accept();
            nothingSent = client.seesEnd();
        });
        EXPECT_FALSE(socks4Through(proxy, "10.1.2.3", textOfLength(1016)).isOpen());
    }
    EXPECT_TRUE(nothingSent);
}

// --- SOCKS5 ------------------------------------------------------------------------------

const std::string kSocks5Success = bytes({5, 0, 0, 1, 0, 0, 0, 0, 0, 0});

TEST(Socks5Proxy, WithoutCredentialsAHostNameGoesAsADomainName) {
    std::string greeting;
    std::string request;
    std::string targetSaw;
    {
        ScriptedPeer proxy([&](PeerListener& listener) {
            PeerSocket client = listener.accept();
            greeting = client.receiveExactly(3);
            client.sendAll(bytes({5, 0}));
            request = client.receiveExactly(19);
            client.sendAll(kSocks5Success);
            actAsTarget(client, targetSaw);
        });
        // A host name of 12 characters.
        Connection connection = connectThroughProxy("127.0.0.1", proxy.port(), "reef.example", 80,
                                                    kProxySocks5, "", "", kTimeout, systemClock());
        ASSERT_TRUE(connection.isOpen());
        EXPECT_TRUE(talksToTarget(connection));
    }
    EXPECT_EQ(greeting, bytes({5, 1, 0}));
    EXPECT_EQ(request, bytes({5, 1, 0, 3, 12}) + "reef.example" + bytes({0, 80}));
    EXPECT_EQ(targetSaw, "ping");
}

TEST(Socks5Proxy, UserNameAndPasswordAreSentWhenTheProxyAsksForThem) {
    std::string greeting;
    std::string login;
    std::string request;
    std::string targetSaw;
    {
        ScriptedPeer proxy([&](PeerListener& listener) {
            PeerSocket client = listener.accept();
            greeting = client.receiveExactly(4);
            client.sendAll(bytes({5, 2}));
            login = client.receiveExactly(13);
            client.sendAll(bytes({1, 0}));
            request = client.receiveExactly(10);
            client.sendAll(kSocks5Success);
            actAsTarget(client, targetSaw);
        });
        Connection connection =
            connectThroughProxy("127.0.0.1", proxy.port(), "192.168.0.1", 8080, kProxySocks5,
                                "reef", "geheim", kTimeout, systemClock());
        ASSERT_TRUE(connection.isOpen());
        EXPECT_TRUE(talksToTarget(connection));
    }
    EXPECT_EQ(greeting, bytes({5, 2, 0, 2}));
    EXPECT_EQ(login, bytes({1, 4}) + "reef" + bytes({6}) + "geheim");
    EXPECT_EQ(request, bytes({5, 1, 0, 1, 192, 168, 0, 1, 0x1F, 0x90}));
    EXPECT_EQ(targetSaw, "ping");
}

TEST(Socks5Proxy, MethodWithoutAuthenticationSkipsTheLogin) {
    std::string greeting;
    std::string next;
    {
        ScriptedPeer proxy([&](PeerListener& listener) {
            PeerSocket client = listener.accept();
            greeting = client.receiveExactly(4);
            client.sendAll(bytes({5, 0}));
            next = client.receiveExactly(10);
            client.sendAll(kSocks5Success);
        });
        // Only a user id set: credentials are still offered.
        EXPECT_TRUE(connectThroughProxy("127.0.0.1", proxy.port(), "10.1.2.3", 80, kProxySocks5,
                                        "reef", "", kTimeout, systemClock())
                        .isOpen());
    }
    EXPECT_EQ(greeting, bytes({5, 2, 0, 2}));
    EXPECT_EQ(next, bytes({5, 1, 0, 1, 10, 1, 2, 3, 0, 80}));
}

TEST(Socks5Proxy, AnotherChosenMethodGoesStraightToTheRequest) {
    std::string next;
    {
        ScriptedPeer proxy([&](PeerListener& listener) {
            PeerSocket client = listener.accept();
            client.receiveExactly(4);
            client.sendAll(bytes({5, 1}));
            next = client.receiveExactly(10);
            client.sendAll(kSocks5Success);
        });
        EXPECT_TRUE(connectThroughProxy("127.0.0.1", proxy.port(), "10.1.2.3", 80, kProxySocks5,
                                        "reef", "pw", kTimeout, systemClock())
                        .isOpen());
    }
    EXPECT_EQ(next, bytes({5, 1, 0, 1, 10, 1, 2, 3, 0, 80}));
}

// Plays the SOCKS5 proxy up to the answer given at `failAt` (0 greeting, 1 login, 2 connect)
// and returns whether the client got a connection.
bool socks5SucceedsWith(int failAt, const std::string& answer) {
    bool open = false;
    ScriptedPeer proxy([&](PeerListener& listener) {
        PeerSocket client = listener.accept();
        const std::string replies[] = {bytes({5, 2}), bytes({1, 0}), kSocks5Success};
        const std::size_t sizes[] = {4, 7, 10};
        for (int step = 0; step < 3; ++step) {
            if (client.receiveExactly(sizes[step]).size() != sizes[step]) {
                return;
            }
            client.sendAll(step == failAt ? answer : replies[step]);
            if (step == failAt) {
                break;
            }
        }
        client.seesEnd();
    });
    open = connectThroughProxy("127.0.0.1", proxy.port(), "10.1.2.3", 80, kProxySocks5, "ab", "cd",
                               kTimeout, systemClock())
               .isOpen();
    return open;
}

TEST(Socks5Proxy, NegativeAndShortAnswersFail) {
    // The script answers the right way when given the right answer.
    EXPECT_TRUE(socks5SucceedsWith(2, kSocks5Success));
    // Greeting: no acceptable method, another version, one byte.
    EXPECT_FALSE(socks5SucceedsWith(0, bytes({5, 255})));
    EXPECT_FALSE(socks5SucceedsWith(0, bytes({4, 0})));
    EXPECT_FALSE(socks5SucceedsWith(0, bytes({5})));
    // Login: refused, wrong version, one byte.
    EXPECT_FALSE(socks5SucceedsWith(1, bytes({1, 1})));
    EXPECT_FALSE(socks5SucceedsWith(1, bytes({5, 0})));
    EXPECT_FALSE(socks5SucceedsWith(1, bytes({1})));
    // Connect: refused, bad reserved byte, one and two bytes.
    EXPECT_FALSE(socks5SucceedsWith(2, bytes({5, 5, 0, 1, 0, 0, 0, 0, 0, 0})));
    EXPECT_FALSE(socks5SucceedsWith(2, bytes({5, 0, 1, 1, 0, 0, 0, 0, 0, 0})));
    EXPECT_FALSE(socks5SucceedsWith(2, bytes({5})));
    EXPECT_FALSE(socks5SucceedsWith(2, bytes({5, 0})));
}

TEST(Socks5Proxy, SilenceUntilTheDeadlineFails) {
    ManualClock clock;
    std::string greeting;
    {
        ScriptedPeer proxy([&](PeerListener& listener) {
            PeerSocket client = listener.accept();
            greeting = client.receiveExactly(3);
            client.seesEnd();
        });
        EXPECT_FALSE(connectThroughProxy("127.0.0.1", proxy.port(), "10.1.2.3", 80, kProxySocks5,
                                         "", "", kTimeout, clock)
                         .isOpen());
    }
    EXPECT_EQ(greeting, bytes({5, 1, 0}));
    EXPECT_GT(clock.tickCountMs(), kTimeout * 1000);
}

// Values that travel behind a one-byte length may have at most 255 bytes.
bool socks5SendsAnythingFor(const std::string& target, const std::string& user,
                            const std::string& password) {
    bool nothingSent = false;
    {
        ScriptedPeer proxy([&](PeerListener& listener) {
            PeerSocket client = listener.accept();
            nothingSent = client.seesEnd();
        });
        EXPECT_FALSE(connectThroughProxy("127.0.0.1", proxy.port(), target, 80, kProxySocks5, user,
                                         password, kTimeout, systemClock())
                         .isOpen());
    }
    return !nothingSent;
}

TEST(Socks5Proxy, OverlongValuesAreRefusedBeforeAnythingIsSent) {
    EXPECT_FALSE(socks5SendsAnythingFor(textOfLength(256), "", ""));
    EXPECT_FALSE(socks5SendsAnythingFor("10.1.2.3", textOfLength(256), "pw"));
    EXPECT_FALSE(socks5SendsAnythingFor("10.1.2.3", "user", textOfLength(256)));
}

TEST(Socks5Proxy, ValuesOf255BytesAreSentWhole) {
    const std::string host = textOfLength(255, 'h');
    const std::string user = textOfLength(255, 'u');
    const std::string password = textOfLength(255, 'p');
    std::string login;
    std::string request;
    {
        ScriptedPeer proxy([&](PeerListener& listener) {
            PeerSocket client = listener.accept();
            client.receiveExactly(4);
            client.sendAll(bytes({5, 2}));
            login = client.receiveExactly(3 + 255 + 255);
            client.sendAll(bytes({1, 0}));
            request = client.receiveExactly(7 + 255);
            client.sendAll(kSocks5Success);
        });
        EXPECT_TRUE(connectThroughProxy("127.0.0.1", proxy.port(), host, 80, kProxySocks5, user,
                                        password, kTimeout, systemClock())
                        .isOpen());
    }
    EXPECT_EQ(login, bytes({1, 255}) + user + bytes({255}) + password);
    EXPECT_EQ(request, bytes({5, 1, 0, 3, 255}) + host + bytes({0, 80}));
}

// --- all types ---------------------------------------------------------------------------

TEST(ProxyConnection, UnknownTypeFailsAfterConnectingWithoutSending) {
    for (const std::int32_t type : {3, -1, 99}) {
        bool nothingSent = false;
        {
            ScriptedPeer proxy([&](PeerListener& listener) {
                PeerSocket client = listener.accept();
                nothingSent = client.seesEnd();
            });
            EXPECT_FALSE(connectThroughProxy("127.0.0.1", proxy.port(), "10.1.2.3", 80, type, "",
                                             "", kTimeout, systemClock())
                             .isOpen());
        }
        EXPECT_TRUE(nothingSent) << type;
    }
}

TEST(ProxyConnection, UnreachableProxyOrImpossiblePortFails) {
    PeerListener boundOnly(false);
    PeerListener listening;
    ASSERT_TRUE(boundOnly.valid());
    ASSERT_TRUE(listening.valid());
    ManualClock clock;
    for (const std::int32_t type : {kProxyHttpConnect, kProxySocks4, kProxySocks5}) {
        EXPECT_FALSE(connectThroughProxy("127.0.0.1", boundOnly.port(), "10.1.2.3", 80, type, "",
                                         "", kTimeout, clock)
                         .isOpen());
        EXPECT_FALSE(
            connectThroughProxy("127.0.0.1", 0, "10.1.2.3", 80, type, "", "", kTimeout, clock)
                .isOpen());
        // Not cut down to 16 bits, which would reach the listening port.
        EXPECT_FALSE(connectThroughProxy("127.0.0.1", 65536 + listening.port(), "10.1.2.3", 80,
                                         type, "", "", kTimeout, clock)
                         .isOpen());
        EXPECT_FALSE(connectThroughProxy("127.0.0.1", -65536 + listening.port(), "10.1.2.3", 80,
                                         type, "", "", kTimeout, clock)
                         .isOpen());
    }
    EXPECT_FALSE(listening.accept(0).valid());
}

} // namespace
