#include <gtest/gtest.h>

#include <QSignalSpy>

#include "shell/url_scheme_service.h"

namespace veldrix::shell {
namespace {

const std::vector<std::string> schemes{"veldrix"};
const QString program = "/opt/veldrix/veldrix";

TEST(OpenedUrl, OnlyALoneUrlOfTheProgramsSchemeIsOpened) {
    const struct {
        QStringList arguments;
        std::optional<QString> opened;
    } cases[] = {
        {{program, "veldrix://auth?code=c1&state=s1"}, "veldrix://auth?code=c1&state=s1"},
        // Kept exactly as given: the callback's text matters, not a normalised form.
        {{program, "VELDRIX://Auth?code=C&state=S"}, "VELDRIX://Auth?code=C&state=S"},
        {{program, "veldrix:"}, "veldrix:"},
        {{program}, std::nullopt},
        {{program, "veldrix://auth?code=c", "second"}, std::nullopt},
        {{program, "https://veldrix.example/app-auth"}, std::nullopt},
        {{program, "veldrixx://auth"}, std::nullopt},
        {{program, "not a url at all"}, std::nullopt},
        {{program, "--apply-dns"}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(opened_url(c.arguments, schemes), c.opened)
            << c.arguments.join(' ').toStdString();
    }
}

TEST(UrlSchemeService, LaunchUrlIsTheCurrentOneUntilALaterStartOpensAnother) {
    UrlSchemeService service(schemes, {program, "veldrix://auth?code=first"});
    EXPECT_EQ(service.launch_urls(), QStringList{"veldrix://auth?code=first"});
    EXPECT_EQ(service.current(), service.launch_urls());

    QSignalSpy opened(&service, &UrlSchemeService::opened);
    service.handle_arguments({program, "veldrix://auth?code=second&state=s"});
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), R"(["veldrix://auth?code=second&state=s"])");
    EXPECT_EQ(service.current(), QStringList{"veldrix://auth?code=second&state=s"});
    EXPECT_EQ(service.launch_urls(), QStringList{"veldrix://auth?code=first"});
}

TEST(UrlSchemeService, OtherCommandLinesAnnounceNothing) {
    UrlSchemeService service(schemes, {program});
    EXPECT_TRUE(service.launch_urls().isEmpty());
    QSignalSpy opened(&service, &UrlSchemeService::opened);
    service.handle_arguments({program});
    service.handle_arguments({program, "veldrix://auth?code=c", "extra"});
    service.handle_arguments({program, "https://example.com/"});
    EXPECT_EQ(opened.count(), 0);
    EXPECT_TRUE(service.current().isEmpty());
}

}  // namespace
}  // namespace veldrix::shell
