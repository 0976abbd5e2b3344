/*
 * Checks that a channel numbers its messages without gaps, closes with one end item that takes the
 * next number, and hands items over in that order even when several threads send.
 */
#include "shell/bridge/Channel.hpp"

#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;
using tavrix::shell::Channel;

TEST(ChannelTest, NumbersMessagesFromZeroAndEndsAfterTheLast) {
    std::vector<json> delivered;
    Channel channel(5, [&](const json& item) { delivered.push_back(item); });
    channel.send("a");
    channel.send({{"n", 2}});
    channel.close();
    // Sending after close and closing again are both ignored, which leaves two messages and the
    // end item.
    channel.send("late");
    channel.close();
    ASSERT_EQ(delivered.size(), 3U);
    EXPECT_EQ(delivered[0], (json{{"index", 0}, {"message", "a"}}));
    EXPECT_EQ(delivered[1], (json{{"index", 1}, {"message", {{"n", 2}}}}));
    EXPECT_EQ(delivered[2], (json{{"index", 2}, {"end", true}}));
    EXPECT_TRUE(channel.closed());
}

TEST(ChannelTest, ConcurrentSendersAreHandedOverInIndexOrder) {
    std::mutex mutex;
    std::vector<std::uint64_t> indices;
    Channel channel(1, [&](const json& item) {
        // The callback may run on any of the sending threads, so the vector is guarded.
        std::lock_guard lock(mutex);
        indices.push_back(item["index"].get<std::uint64_t>());
    });
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t) {
        senders.emplace_back([&] {
            for (int i = 0; i < 250; ++i) {
                channel.send(i);
            }
        });
    }
    for (auto& sender : senders) {
        sender.join();
    }
    channel.close();
    // 4 threads with 250 messages each make 1000, plus the end item.
    ASSERT_EQ(indices.size(), 1001U);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        EXPECT_EQ(indices[i], i);
    }
}

} // namespace
