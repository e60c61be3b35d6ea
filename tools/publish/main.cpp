// arvenhold-publish: prepares what the launcher downloads and serves it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/RootDocument.h"
#include "core/ServiceHosts.h"
#include "core/UtcTimeText.h"
#include "tools/publish/KeyFiles.h"
#include "tools/publish/ManifestCommands.h"
#include "tools/publish/PatchListBuilder.h"
#include "tools/publish/ReleaseSigning.h"
#include "tools/publish/ServiceFiles.h"
#include "tools/publish/StaticFileServer.h"
#include "tools/publish/WorkPool.h"

namespace fs = std::filesystem;
using namespace arvenhold::publish;

namespace {

constexpr const char* usage =
    "usage:\n"
    "  arvenhold-publish build --server N [--critical FILE] [--jobs N] [--manifest-key KEYFILE [--origin HOST]]\n"
    "                          CLIENT_DIR OUT_DIR\n"
    "  arvenhold-publish servers OUT_DIR COUNT NAME1 NAME2 NAME3 NAME4\n"
    "  arvenhold-publish version OUT_DIR TEXT\n"
    "  arvenhold-publish custom-lists OUT_DIR [FILE1 [FILE2 [FILE3]]]\n"
    "  arvenhold-publish keygen [--role root|manifest|successor] KEYFILE\n"
    "  arvenhold-publish release OUT_DIR SUCCESSOR --key KEYFILE --version TEXT\n"
    "                            [--manifest-key KEYFILE [--origin HOST]]\n"
    "  arvenhold-publish rotate OUT_DIR --new-root-key KEYFILE [--root-key KEYFILE]\n"
    "                           --manifest-key KEYFILE.pub --successor-key KEYFILE.pub\n"
    "  arvenhold-publish manifest OUT_DIR --manifest-key KEYFILE [--origin HOST] [--days N]\n"
    "  arvenhold-publish refresh OUT_DIR --manifest-key KEYFILE [--days N]\n"
    "  arvenhold-publish serve OUT_DIR [--port P] [--bind ADDR]\n";

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Options ("--name value") and the remaining words of one command.
struct Arguments {
    std::map<std::string, std::string> options;
    std::vector<std::string> words;

    std::optional<std::string> option(const std::string& name) const {
        auto found = options.find(name);
        if (found == options.end()) return std::nullopt;
        return found->second;
    }
    std::string required(const std::string& name) const {
        auto value = option(name);
        if (!value) throw UsageError("missing --" + name);
        return *value;
    }
};

Arguments parseArguments(int argc, char** argv, const std::vector<std::string>& known) {
    Arguments arguments;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.starts_with("--") && word.size() > 2) {
            const std::string name = word.substr(2);
            if (std::find(known.begin(), known.end(), name) == known.end()) throw UsageError("unknown option " + word);
            if (i + 1 >= argc) throw UsageError(word + " needs a value");
            arguments.options[name] = argv[++i];
        } else {
            arguments.words.push_back(word);
        }
    }
    return arguments;
}

int integerArgument(const std::string& text, const std::string& what) {
    try {
        std::size_t used = 0;
        const int value = std::stoi(text, &used);
        if (used == text.size()) return value;
    } catch (const std::exception&) {
    }
    throw UsageError(what + " must be a whole number, not \"" + text + "\"");
}

void expectWords(const Arguments& arguments, std::size_t least, std::size_t most) {
    if (arguments.words.size() < least || arguments.words.size() > most) throw UsageError("wrong number of arguments");
}

// The release manifest options shared by build, release, manifest and refresh.
ManifestOptions manifestOptions(const Arguments& arguments, const fs::path& outDir) {
    ManifestOptions options;
    options.outDir = outDir;
    options.manifestKey = arguments.required("manifest-key");
    options.origin = arguments.option("origin").value_or(arvenhold::core::ServiceHosts::fromBuild().downloadHost);
    options.now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (auto days = arguments.option("days")) {
        const int count = integerArgument(*days, "--days");
        if (count < 1) throw UsageError("--days must be at least 1");
        options.validSeconds = std::int64_t{count} * 24 * 3600;
    }
    return options;
}

void printManifest(const arvenhold::core::ReleaseManifest& manifest, const fs::path& outDir) {
    std::cout << (outDir / arvenhold::core::manifestName).string() << " written: " << manifest.files.size()
              << " files for " << manifest.origin << ", Sequence " << manifest.sequence << ", root version "
              << manifest.rootVersion << ", expires " << arvenhold::core::utcTimeText(manifest.expires) << "\n";
}

// Signs the manifest after build or release when --manifest-key is given.
void writeManifestIfAsked(const Arguments& arguments, const fs::path& outDir) {
    if (!arguments.option("manifest-key")) return;
    printManifest(writeReleaseManifest(manifestOptions(arguments, outDir)), outDir);
}

int build(const Arguments& arguments) {
    expectWords(arguments, 2, 2);
    if (auto key = arguments.option("manifest-key")) checkManifestKey(arguments.words[1], *key);
    BuildOptions options;
    options.server = integerArgument(arguments.required("server"), "--server");
    if (options.server < 1 || options.server > 4) throw UsageError("--server must be 1 to 4");
    if (auto critical = arguments.option("critical")) options.criticalFile = *critical;
    options.threads = defaultThreadCount();
    if (auto jobs = arguments.option("jobs")) options.threads = static_cast<unsigned>(std::max(1, integerArgument(*jobs, "--jobs")));
    options.clientDir = arguments.words[0];
    options.outDir = arguments.words[1];
    try {
        const BuildReport report = buildPatchList(options);
        std::cout << "patch list " << (options.outDir / ("patchlist_" + std::to_string(options.server)) / "patchlist.patchl").string()
                  << " written\n";
        printBuildReport(report, std::cout);
        writeManifestIfAsked(arguments, options.outDir);
        return 0;
    } catch (const BuildRefused& refused) {
        std::cerr << "arvenhold-publish: " << refused.what() << "; nothing was written:\n";
        for (const auto& problem : refused.problems) std::cerr << "  " << problem << "\n";
        return 1;
    }
}

int servers(const Arguments& arguments) {
    expectWords(arguments, 6, 6);
    const auto& w = arguments.words;
    writeServerList(w[0], integerArgument(w[1], "COUNT"), {w[2], w[3], w[4], w[5]});
    std::cout << (fs::path(w[0]) / "Settings.txt").string() << " written: " << w[1] << " servers, " << w[2] << " | "
              << w[3] << " | " << w[4] << " | " << w[5] << "\n";
    return 0;
}

int version(const Arguments& arguments) {
    expectWords(arguments, 2, 2);
    writeVersionText(arguments.words[0], arguments.words[1]);
    std::cout << (fs::path(arguments.words[0]) / "Version.txt").string() << " written: \"" << arguments.words[1]
              << "\" (launchers whose version text differs will install new_version.new)\n";
    return 0;
}

int customLists(const Arguments& arguments) {
    expectWords(arguments, 1, 4);
    const std::vector<fs::path> sources(arguments.words.begin() + 1, arguments.words.end());
    const auto sizes = writeCustomLists(arguments.words[0], sources);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        std::cout << (fs::path(arguments.words[0]) / ("custom_patchlist" + std::to_string(i + 1)) / "list.patchl").string()
                  << " written: " << sizes[i] << " bytes" << (i < sources.size() ? " from " + sources[i].string() : " (empty)")
                  << "\n";
    }
    return 0;
}

int keygen(const Arguments& arguments) {
    expectWords(arguments, 1, 1);
    const std::string role = arguments.option("role").value_or("successor");
    if (role != "root" && role != "manifest" && role != "successor") throw UsageError("--role must be root, manifest or successor");
    const std::string publicKey = generateKeyPair(arguments.words[0]);
    std::cout << "secret key written to " << arguments.words[0] << " (mode 0600; keep it off the download host)\n"
              << "public key written to " << arguments.words[0] << ".pub:\n"
              << publicKey << "\n";
    if (role == "root") {
        std::cout << "Keep this root key offline. Build the launcher with -DARVENHOLD_ROOT_PUBLIC_KEY=" << publicKey
                  << " and write a root document with arvenhold-publish rotate.\n";
    } else if (role == "manifest") {
        std::cout << "Name it in the root document (arvenhold-publish rotate --manifest-key " << arguments.words[0]
                  << ".pub) and sign manifests with it on the publishing machine.\n";
    } else {
        std::cout << "Build the launcher with -DARVENHOLD_UPDATE_PUBLIC_KEY=" << publicKey << "\n";
    }
    return 0;
}

int rotate(const Arguments& arguments) {
    expectWords(arguments, 1, 1);
    RotateOptions options;
    options.outDir = arguments.words[0];
    options.newRootKey = arguments.required("new-root-key");
    if (auto old = arguments.option("root-key")) options.oldRootKey = *old;
    options.manifestPublicKey = arguments.required("manifest-key");
    options.successorPublicKey = arguments.required("successor-key");
    const std::uint64_t version = rotateRoot(options);
    std::cout << (options.outDir / arvenhold::core::rootDocumentPath(version)).string() << " written"
              << (version > 1 ? " (signed by the old and the new root key)" : "")
              << "; sign the manifest again under it: arvenhold-publish refresh\n";
    return 0;
}

int manifest(const Arguments& arguments) {
    expectWords(arguments, 1, 1);
    printManifest(writeReleaseManifest(manifestOptions(arguments, arguments.words[0])), arguments.words[0]);
    return 0;
}

int refresh(const Arguments& arguments) {
    expectWords(arguments, 1, 1);
    printManifest(refreshReleaseManifest(manifestOptions(arguments, arguments.words[0])), arguments.words[0]);
    return 0;
}

int release(const Arguments& arguments) {
    expectWords(arguments, 2, 2);
    if (auto key = arguments.option("manifest-key")) checkManifestKey(arguments.words[0], *key);
    const fs::path outDir = arguments.words[0];
    const std::string versionText = arguments.required("version");
    const Release made = publishRelease(outDir, arguments.words[1], arguments.required("key"), versionText);
    std::cout << (outDir / "new_version.new").string() << " written: " << made.successorBytes << " bytes\n"
              << (outDir / "new_version.new.sig").string() << " written: Ed25519 signature by public key "
              << made.publicKeyHex << "\n"
              << (outDir / "Version.txt").string() << " written: \"" << versionText << "\"\n"
              << "The successor must be built with ARVENHOLD_CURRENT_VERSION=\"" << versionText
              << "\" and this public key, or launchers will install it again at every start.\n";
    writeManifestIfAsked(arguments, outDir);
    return 0;
}

int serve(const Arguments& arguments) {
    expectWords(arguments, 1, 1);
    const std::string address = arguments.option("bind").value_or("127.0.0.1");
    const int port = integerArgument(arguments.option("port").value_or("8080"), "--port");
    if (!fs::is_directory(arguments.words[0])) throw std::runtime_error(arguments.words[0] + " is not a folder");
    StaticFileServer server(arguments.words[0]);
    const int bound = server.bind(address, port);
    std::cout << "Serving " << arguments.words[0] << " at http://" << address << ":" << bound << "/" << std::endl;
    server.run();
    return 0;
}

int dispatch(int argc, char** argv) {
    if (argc < 2) throw UsageError("no command given");
    const std::string command = argv[1];
    if (command == "build") return build(parseArguments(argc, argv, {"server", "critical", "jobs", "manifest-key", "origin"}));
    if (command == "servers") return servers(parseArguments(argc, argv, {}));
    if (command == "version") return version(parseArguments(argc, argv, {}));
    if (command == "custom-lists") return customLists(parseArguments(argc, argv, {}));
    if (command == "keygen") return keygen(parseArguments(argc, argv, {"role"}));
    if (command == "release") return release(parseArguments(argc, argv, {"key", "version", "manifest-key", "origin"}));
    if (command == "rotate") {
        return rotate(parseArguments(argc, argv, {"new-root-key", "root-key", "manifest-key", "successor-key"}));
    }
    if (command == "manifest") return manifest(parseArguments(argc, argv, {"manifest-key", "origin", "days"}));
    if (command == "refresh") return refresh(parseArguments(argc, argv, {"manifest-key", "days"}));
    if (command == "serve") return serve(parseArguments(argc, argv, {"port", "bind"}));
    if (command == "help" || command == "--help" || command == "-h") {
        std::cout << usage;
        return 0;
    }
    throw UsageError("unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return dispatch(argc, argv);
    } catch (const UsageError& error) {
        std::cerr << "arvenhold-publish: " << error.what() << "\n" << usage;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "arvenhold-publish: " << error.what() << "\n";
        return 1;
    }
}
