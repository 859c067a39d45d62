// The sockets' wake-up: Shutdown ends a call blocked on the socket in another thread, whatever the system's
// own shutdown would do (Wine's does not wake a blocked receive; Linux's close does not wake a blocked
// accept).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"
#include "tests/support/thread_watch.h"

namespace zjdwp::platform {
namespace {

using test::ThreadWatch;

constexpr auto kBound = std::chrono::seconds(10);

// A listener on loopback and one connection to it, both ends held.
struct Loopback {
    Loopback() {
        SocketAddress address;
        EXPECT_TRUE(ResolveNumeric("127.0.0.1", 0, &address));
        listener = OpenStreamSocket(address.family);
        std::string host;
        uint16_t port = 0;
        EXPECT_TRUE(Bind(listener, address) && Listen(listener, 1) && BoundName(listener, &host, &port));
        EXPECT_TRUE(ResolveNumeric(host, port, &bound));
    }
    void Connect() {
        far = OpenStreamSocket(bound.family);
        EXPECT_TRUE(platform::Connect(far, bound));
        near = Accept(listener);
        EXPECT_NE(near, kInvalidSocket);
    }
    ~Loopback() {
        for (SocketHandle socket : {listener, near, far}) {
            Shutdown(socket);
            Close(socket);
        }
    }
    Loopback(const Loopback&) = delete;
    Loopback& operator=(const Loopback&) = delete;

    SocketAddress bound;
    SocketHandle listener = kInvalidSocket;
    SocketHandle near = kInvalidSocket;
    SocketHandle far = kInvalidSocket;
};

// Runs the call on a thread of its own, shuts the socket down once that thread sleeps in the call, and
// answers whether the call then returned within the bound (the thread is let go when it does not).
bool EndsWhenShutDown(SocketHandle socket, std::function<void()> call) {
    std::promise<ThreadWatch> started;
    std::future<ThreadWatch> watching = started.get_future();
    std::promise<void> returned;
    std::future<void> done = returned.get_future();
    std::thread caller([&started, &returned, call = std::move(call)] {
        started.set_value(ThreadWatch::OfCurrentThread());
        call();
        returned.set_value();
    });
    EXPECT_TRUE(watching.get().WaitUntilAsleep()) << "the call never blocked";
    Shutdown(socket);
    const bool ended = done.wait_for(kBound) == std::future_status::ready;
    if (ended) {
        caller.join();
    } else {
        caller.detach();  // blocked for good: the test has failed
    }
    return ended;
}

TEST(SocketWakeUp, ShutdownEndsABlockedReceive) {
    Loopback loopback;
    loopback.Connect();
    long got = 1;
    EXPECT_TRUE(EndsWhenShutDown(loopback.near, [&] {
        char buffer[16];
        got = Receive(loopback.near, buffer, sizeof buffer);
    }));
    EXPECT_EQ(got, 0);
    // The peer sees the connection end.
    char buffer[16];
    EXPECT_EQ(Receive(loopback.far, buffer, sizeof buffer), 0);
}

TEST(SocketWakeUp, ShutdownEndsABlockedAccept) {
    Loopback loopback;
    SocketHandle accepted = reinterpret_cast<SocketHandle>(1);
    EXPECT_TRUE(EndsWhenShutDown(loopback.listener, [&] { accepted = Accept(loopback.listener); }));
    EXPECT_EQ(accepted, kInvalidSocket);
}

TEST(SocketWakeUp, ShutdownEndsASendBlockedOnAFullConnection) {
    Loopback loopback;
    loopback.Connect();
    // Far more than the buffers of both ends hold, and the peer never reads.
    const std::vector<char> bytes(64u << 20, 'x');
    bool sent = true;
    EXPECT_TRUE(
        EndsWhenShutDown(loopback.near, [&] { sent = SendAll(loopback.near, bytes.data(), bytes.size()); }));
    EXPECT_FALSE(sent);
}

TEST(SocketWakeUp, EveryCallOnAShutSocketReturnsAtOnce) {
    Loopback loopback;
    loopback.Connect();
    Shutdown(loopback.near);
    Shutdown(loopback.listener);
    char buffer[16];
    EXPECT_EQ(Receive(loopback.near, buffer, sizeof buffer), 0);
    EXPECT_FALSE(SendAll(loopback.near, "x", 1));
    EXPECT_EQ(Accept(loopback.listener), kInvalidSocket);
    const SocketHandle unused = OpenStreamSocket(loopback.bound.family);
    Shutdown(unused);
    EXPECT_FALSE(Connect(unused, loopback.bound));
    Close(unused);
}

}  // namespace
}  // namespace zjdwp::platform
