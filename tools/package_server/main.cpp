// tervalis-package-server: plays the code-hosting service on loopback so the
// whole install can be tried, and tested, without the real service.

#include <csignal>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include "package_server.h"

namespace {

// A signal handler may do very little; writing a flag of this type is allowed, so the shutdown
// itself is left to main().
volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) {
    stopRequested = 1;
}

// The fault names listed here are looked up in kFaults in main(), so a new fault has to be added
// in both places.
const char kUsage[] =
    "Usage: tervalis-package-server --root DIR [--port N] [--host ADDRESS] [--owner NAME]\n"
    "                               [--repo NAME] [--token TOKEN] [--tag TAG] [--fault KIND]\n"
    "                               [--fault-status N] [--fault-body TEXT] [--fault-file NAME]\n"
    "                               [--fault-bytes N] [--fault-interval MS]\n"
    "Faults: api-status api-body download-status download-truncate download-drop\n"
    "        download-stall wrong-digest wrong-sha256 file-scheme redirect-to-file\n"
    "        api-trickle api-oversized api-compressed download-flood\n"
    "        download-compressed download-trickle\n"
    "Floods and bombs stop at --fault-bytes (default 2 GiB); trickles send one byte\n"
    "every --fault-interval milliseconds (default 3000).\n";

}  // namespace

// Returns 0 after --help or an ordinary stop, 1 when the server cannot listen, and 2 for a wrong
// command line.
int main(int argc, char** argv) {
    using tervalis::tools::Fault;
    static const std::map<std::string, Fault> kFaults = {
        {"api-status", Fault::ApiStatus},
        {"api-body", Fault::ApiBody},
        {"download-status", Fault::DownloadStatus},
        {"download-truncate", Fault::DownloadTruncate},
        {"download-drop", Fault::DownloadDrop},
        {"download-stall", Fault::DownloadStall},
        {"wrong-digest", Fault::WrongDigest},
        {"wrong-sha256", Fault::WrongSha256},
        {"file-scheme", Fault::FileScheme},
        {"redirect-to-file", Fault::RedirectToFile},
        {"api-trickle", Fault::ApiTrickle},
        {"api-oversized", Fault::ApiOversized},
        {"api-compressed", Fault::ApiCompressed},
        {"download-flood", Fault::DownloadFlood},
        {"download-compressed", Fault::DownloadCompressed},
        {"download-trickle", Fault::DownloadTrickle},
    };
    tervalis::tools::ServerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help") {
            std::cout << kUsage;
            return 0;
        }
        // Every option but --help takes a value, so a flag in last place is refused before argv is
        // read beyond its end.
        if (i + 1 >= argc) {
            std::cerr << "tervalis-package-server: " << flag << " needs a value\n" << kUsage;
            return 2;
        }
        // Steps over the value as well, so for "--port 8080" the loop goes on with the argument
        // after 8080.
        const std::string value = argv[++i];
        if (flag == "--root") {
            options.folder = value;
        } else if (flag == "--port") {
            options.port = std::stoi(value);
        } else if (flag == "--host") {
            options.host = value;
        } else if (flag == "--owner") {
            options.owner = value;
        } else if (flag == "--repo") {
            options.repo = value;
        } else if (flag == "--token") {
            options.token = value;
        } else if (flag == "--tag") {
            options.tag = value;
        } else if (flag == "--fault" && kFaults.count(value) != 0) {
            // A --fault with an unknown kind does not get here; it falls through the chain and is
            // reported as an unknown option together with its value.
            options.fault = kFaults.at(value);
        } else if (flag == "--fault-status") {
            options.faultStatus = std::stoi(value);
        } else if (flag == "--fault-body") {
            options.faultBody = value;
        } else if (flag == "--fault-file") {
            options.faultFile = value;
        } else if (flag == "--fault-bytes") {
            // Parsed as an unsigned 64-bit number, because the default of 2 GiB is already one
            // more than a 32-bit int can hold.
            options.faultBytes = std::stoull(value);
        } else if (flag == "--fault-interval") {
            options.faultIntervalMs = std::stoi(value);
        } else {
            std::cerr << "tervalis-package-server: unknown option " << flag << " " << value << "\n"
                      << kUsage;
            return 2;
        }
    }
    // --root is the one option without a usable default here, and it can only be checked once all
    // arguments have been read.
    if (options.folder.empty()) {
        std::cerr << "tervalis-package-server: --root is required\n" << kUsage;
        return 2;
    }
    tervalis::tools::PackageServer server(options);
    if (!server.start()) {
        std::cerr << "tervalis-package-server: cannot listen on " << options.host << "\n";
        return 1;
    }
    // The handlers are installed once the server runs; a signal before that ends the process in
    // the default way.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // Printed after start(), when the port is known even if the system chose it. std::endl
    // flushes, so a program reading this through a pipe sees the address at once.
    std::cout << "listening on " << server.baseUrl() << std::endl;
    std::cout << "archive " << server.archiveUrl() << std::endl;
    // The handler only sets the flag, so a signal is noticed within about 100 ms.
    while (stopRequested == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Lets go of held and slow replies and joins the listening thread; the destructor's second
    // call then finds nothing left to join.
    server.stop();
    return 0;
}
