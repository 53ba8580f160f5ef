#include <gtest/gtest.h>

#include <QJsonArray>
#include <thread>

#include "shell/bridge_reply.h"

namespace veldrix::shell {
namespace {

TEST(BridgeReply, CommandOutcomeBecomesTheReplyObject) {
    using Outcome = Result<nlohmann::json, std::string>;
    EXPECT_EQ(command_reply(Outcome(nlohmann::json{{"registered_ip", "1.2.3.4"}})),
              (QJsonObject{{"ok", true}, {"value", QJsonObject{{"registered_ip", "1.2.3.4"}}}}));
    EXPECT_EQ(command_reply(Outcome(nlohmann::json())),
              (QJsonObject{{"ok", true}, {"value", QJsonValue::Null}}));
    EXPECT_EQ(command_reply(Outcome(fail(std::string("SESSION_EXPIRED")))),
              (QJsonObject{{"ok", false}, {"error", "SESSION_EXPIRED"}}));
    const std::string persian = "\xd8\xa7\xd8\xaa\xd8\xb5\xd8\xa7\xd9\x84";
    EXPECT_EQ(command_reply(Outcome(fail(persian))).value("error").toString().toStdString(),
              persian);
}

TEST(BridgeReply, JsonCrossesBothWays) {
    const struct {
        nlohmann::json value;
        QJsonValue qt;
    } cases[] = {
        {nullptr, QJsonValue::Null},
        {true, true},
        {42, 42},
        {"text", "text"},
        {nlohmann::json::array({1, "a"}), QJsonArray{1, "a"}},
        {{{"ok", false}}, QJsonObject{{"ok", false}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_qt_json(c.value), c.qt) << c.value.dump();
    }
    EXPECT_EQ(to_qt_json(std::string("bad\xff")), QJsonValue(QString::fromUtf8("bad\xef\xbf\xbd")))
        << "invalid UTF-8 crosses as U+FFFD instead of failing";

    const QJsonObject args{{"ip", QJsonValue::Null}, {"previousIps", QJsonArray{"1.1.1.1"}}};
    EXPECT_EQ(to_json<nlohmann::json>(args),
              (nlohmann::json{{"ip", nullptr}, {"previousIps", {"1.1.1.1"}}}));
}

TEST(PendingAnswer, FirstAnswerFromAnyThreadCompletesTheCall) {
    PendingAnswer pending = pending_answer();
    EXPECT_FALSE(pending.future.isFinished());
    std::thread worker([reply = pending.reply] {
        reply(nlohmann::json{{"connected", true}});
        reply(fail(std::string("a second answer is dropped")));
    });
    worker.join();
    pending.future.waitForFinished();
    ASSERT_EQ(pending.future.resultCount(), 1);
    EXPECT_EQ(pending.future.result(),
              (QJsonObject{{"ok", true}, {"value", QJsonObject{{"connected", true}}}}));
}

}  // namespace
}  // namespace veldrix::shell
