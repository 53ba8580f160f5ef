// veldrix-service-standin --port N [--tls-port M]: serves the stand-in of the service on 127.0.0.1
// until it gets SIGINT or SIGTERM, with the installer downloads over https at M. Port 0 lets the
// system choose (M is 0 when not given); the first line of output names the address, the second
// the https one.

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include <pthread.h>

#include "service_standin.h"

namespace {

int usage() {
    std::cerr << "usage: veldrix-service-standin --port N [--tls-port M]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int port = -1;
    int tls_port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if ((argument == "--port" || argument == "--tls-port") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos ||
                value.size() > 5 || std::stoi(value) > 65535) {
                return usage();
            }
            (argument == "--port" ? port : tls_port) = std::stoi(value);
        } else {
            return usage();
        }
    }
    if (port < 0) {
        return usage();
    }

    // Every thread inherits the blocked signals, so only sigwait below receives them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    auto standin = veldrix::standin::ServiceStandin::start(port, tls_port);
    if (!standin) {
        std::cerr << "veldrix-service-standin: " << standin.error() << "\n";
        return 1;
    }
    std::cout << "veldrix-service-standin listening on " << (*standin)->base_url() << "\n"
              << "veldrix-service-standin serving downloads on " << (*standin)->tls_base_url()
              << std::endl;

    int received = 0;
    sigwait(&signals, &received);
    return 0;
}
