// The local cloud-service simulator as a program, for a person (or the
// application runner) to point the system at by hand:
//
//   cloud-sim [--port N] [--host ADDRESS] [--https] [--activation-code CODE]
//             [--no-terms]
//
// It prints its base address and, in HTTPS mode, the path of its
// certificate (PEM) so a client can be told to trust it; it runs until
// interrupted or until its standard input ends. It offers one partner
// printer to find, whose terms come before its first job (with --no-terms
// it has none, as many services' printers); with --activation-code every
// activation mail carries that code, so that a person can type it in.
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>

#include "Simulator/CloudSimulator.h"
#include "Simulator/SamplePartner.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) {
    stopRequested = 1;
}

int usage() {
    std::cerr << "usage: cloud-sim [--port N] [--host ADDRESS] [--https] [--activation-code CODE] "
                 "[--no-terms]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    lumora::sim::CloudSimulator::Options options;
    // Nobody reads the requests of a service run on its own.
    options.keepRequestLog = false;
    std::string mailedCode;
    bool terms = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--https") {
            options.https = true;
        } else if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            const long port = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || port < 0 || port > 65535) return usage();
            options.port = static_cast<int>(port);
        } else if (arg == "--host" && i + 1 < argc) {
            options.host = argv[++i];
        } else if (arg == "--activation-code" && i + 1 < argc && *argv[i + 1] != '\0') {
            mailedCode = argv[++i];
        } else if (arg == "--no-terms") {
            terms = false;
        } else {
            return usage();
        }
    }

    lumora::sim::CloudSimulator simulator(options);
    {
        std::lock_guard lock(simulator.state().mutex);
        simulator.state().mailedActivationCode = mailedCode;
    }
    if (!simulator.start()) {
        std::cerr << "cloud-sim: cannot listen on " << options.host << ":" << options.port << "\n";
        return 1;
    }
    // After the start: the partner's printer names the port it listens on.
    lumora::sim::addSamplePartner(simulator);
    if (!terms) {
        std::lock_guard lock(simulator.state().mutex);
        simulator.state().directories[lumora::sim::kSamplePartnerId].disclaimers.clear();
    }
    std::cout << "cloud-sim listening at " << simulator.baseUrl() << std::endl;
    std::filesystem::path pem;
    if (options.https) {
        pem = std::filesystem::temp_directory_path() / ("cloud-sim-" + std::to_string(::getpid()) + ".pem");
        std::ofstream(pem) << simulator.certificatePem();
        std::cout << "certificate: " << pem.string() << std::endl;
    }

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    bool inputOpen = true;
    while (!stopRequested) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        // Waiting on standard input, not on a clock: the program only idles
        // until a person or a parent process ends it.
        const int ready = ::poll(inputOpen ? &in : nullptr, inputOpen ? 1 : 0, 500);
        if (ready > 0 && inputOpen) {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n == 0) break;  // the input ended: the parent is done with us
            if (n < 0) inputOpen = false;
        }
    }
    simulator.stop();
    if (!pem.empty()) std::filesystem::remove(pem);
    return 0;
}
