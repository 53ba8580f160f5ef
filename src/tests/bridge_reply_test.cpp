#include <gtest/gtest.h>

#include <QJsonArray>
#include <thread>

#include "shell/bridge_reply.h"

namespace veldrix::shell {
namespace {

using Outcome = Result<json::Value, std::string>;

TEST(BridgeReply, CommandOutcomeBecomesTheReplyText) {
    const std::string persian = "\xd8\xa7\xd8\xaa\xd8\xb5\xd8\xa7\xd9\x84";
    const struct {
        Outcome outcome;
        QString text;
    } cases[] = {
        {json::Value{{"registered_ip", "1.2.3.4"}},
         R"({"ok":true,"value":{"registered_ip":"1.2.3.4"}})"},
        {json::Value(), R"({"ok":true,"value":null})"},
        {fail(std::string("SESSION_EXPIRED")), R"({"ok":false,"error":"SESSION_EXPIRED"})"},
        {fail(persian), QString::fromStdString(R"({"ok":false,"error":")" + persian + "\"}")},
        {std::string("bad\xff"), QString::fromUtf8("{\"ok\":true,\"value\":\"bad\xef\xbf\xbd\"}")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(command_reply(c.outcome), c.text);
    }
}

TEST(BridgeReply, RecordsKeepTheOrderTheyWereWrittenIn) {
    const json::Value user{{"id", 7}, {"email", "a@b.c"}, {"full_name", "Z"}};
    EXPECT_EQ(ok_reply(user), R"({"ok":true,"value":{"id":7,"email":"a@b.c","full_name":"Z"}})");
    const json::Value view{{"connected", true},
                           {"applied_adapter", nullptr},
                           {"servers", json::Value::array({"10.0.0.1"})}};
    EXPECT_EQ(json_text(view),
              R"({"connected":true,"applied_adapter":null,"servers":["10.0.0.1"]})");
}

TEST(BridgeReply, QtJsonCrossesInBothDirections) {
    const struct {
        QJsonValue qt;
        json::Value value;
    } cases[] = {
        {QJsonValue::Null, nullptr},
        {true, true},
        {42, 42},
        {"text", "text"},
        {QJsonArray{1, "a"}, json::Value::array({1, "a"})},
        {QJsonObject{{"ok", false}}, json::Value{{"ok", false}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(from_qt_json(c.qt), c.value) << c.value.dump();
    }

    const QJsonObject args{{"ip", QJsonValue::Null}, {"previousIps", QJsonArray{"1.1.1.1"}}};
    EXPECT_EQ(to_json<nlohmann::json>(args),
              (nlohmann::json{{"ip", nullptr}, {"previousIps", {"1.1.1.1"}}}));
}

TEST(PendingAnswer, FirstAnswerFromAnyThreadCompletesTheCall) {
    PendingAnswer pending = pending_answer();
    EXPECT_FALSE(pending.future.isFinished());
    std::thread worker([reply = pending.reply] {
        reply(json::Value{{"connected", true}, {"applied_adapter", "Ethernet"}});
        reply(fail(std::string("a second answer is dropped")));
    });
    worker.join();
    pending.future.waitForFinished();
    ASSERT_EQ(pending.future.resultCount(), 1);
    EXPECT_EQ(pending.future.result(),
              R"({"ok":true,"value":{"connected":true,"applied_adapter":"Ethernet"}})");
}

}  // namespace
}  // namespace veldrix::shell
