// arvenhold-publish: prepares what the launcher downloads and serves it.
#include <algorithm>
#include <array>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "tools/common/CaughtFailure.h"
#include "tools/common/ToolCommandLine.h"
#include "tools/publish/PatchListBuilder.h"
#include "tools/publish/ReleaseSigning.h"
#include "tools/publish/ServiceFiles.h"
#include "tools/publish/StaticFileServer.h"
#include "tools/publish/WorkPool.h"

namespace fs = std::filesystem;
using namespace arvenhold;
using namespace arvenhold::publish;

namespace {

constexpr const char* synopsis =
    "usage: arvenhold-publish build --server N [--critical FILE] [--jobs N] CLIENT_DIR OUT_DIR\n"
    "       arvenhold-publish servers OUT_DIR COUNT NAME1 NAME2 NAME3 NAME4\n"
    "       arvenhold-publish version OUT_DIR TEXT\n"
    "       arvenhold-publish custom-lists OUT_DIR [FILE1 [FILE2 [FILE3]]]\n"
    "       arvenhold-publish keygen KEYFILE\n"
    "       arvenhold-publish release OUT_DIR SUCCESSOR --key KEYFILE --version TEXT\n"
    "       arvenhold-publish serve OUT_DIR [--port P] [--bind ADDR]\n"
    "       arvenhold-publish help | --help | --version\n";

constexpr const char* exitStatuses = "Exit status: 0 done, 1 failed, 2 bad usage.";

// Every command's words and options; each command reads its own.
struct Arguments {
    std::string outDir;
    std::string clientDir;
    int server = 0;
    std::string criticalFile;
    int jobs = 0;
    int count = 0;
    std::vector<std::string> names;
    std::string text;
    std::vector<std::string> sources;
    std::string keyFile;
    std::string successor;
    std::string bindAddress = "127.0.0.1";
    int port = 8080;
};

int build(const Arguments& arguments) {
    BuildOptions options;
    options.server = arguments.server;
    if (!arguments.criticalFile.empty()) options.criticalFile = arguments.criticalFile;
    options.threads = arguments.jobs > 0 ? static_cast<unsigned>(arguments.jobs) : defaultThreadCount();
    options.clientDir = arguments.clientDir;
    options.outDir = arguments.outDir;
    try {
        const BuildReport report = buildPatchList(options);
        std::cout << "patch list "
                  << (options.outDir / ("patchlist_" + std::to_string(options.server)) / "patchlist.patchl").string()
                  << " written\n";
        printBuildReport(report, std::cout);
        return 0;
    } catch (const BuildRefused& refused) {
        tools::logCaughtFailure("build", arguments.clientDir);
        std::cerr << "arvenhold-publish: " << refused.what() << "; nothing was written:\n";
        for (const auto& problem : refused.problems) std::cerr << "  " << problem << "\n";
        return 1;
    }
}

int servers(const Arguments& arguments) {
    const auto& n = arguments.names;
    writeServerList(arguments.outDir, arguments.count, {n[0], n[1], n[2], n[3]});
    std::cout << (fs::path(arguments.outDir) / "Settings.txt").string() << " written: " << arguments.count
              << " servers, " << n[0] << " | " << n[1] << " | " << n[2] << " | " << n[3] << "\n";
    return 0;
}

int version(const Arguments& arguments) {
    writeVersionText(arguments.outDir, arguments.text);
    std::cout << (fs::path(arguments.outDir) / "Version.txt").string() << " written: \"" << arguments.text
              << "\" (launchers whose version text differs will install new_version.new)\n";
    return 0;
}

int customLists(const Arguments& arguments) {
    const std::vector<fs::path> sources(arguments.sources.begin(), arguments.sources.end());
    const auto sizes = writeCustomLists(arguments.outDir, sources);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        std::cout
            << (fs::path(arguments.outDir) / ("custom_patchlist" + std::to_string(i + 1)) / "list.patchl").string()
            << " written: " << sizes[i] << " bytes"
            << (i < sources.size() ? " from " + sources[i].string() : " (empty)") << "\n";
    }
    return 0;
}

int keygen(const Arguments& arguments) {
    const std::string publicKey = generateKeyPair(arguments.keyFile);
    std::cout << "secret key written to " << arguments.keyFile << " (mode 0600; keep it off the download host)\n"
              << "public key written to " << arguments.keyFile << ".pub:\n"
              << publicKey << "\n"
              << "Build the launcher with -DARVENHOLD_UPDATE_PUBLIC_KEY=" << publicKey << "\n";
    return 0;
}

int release(const Arguments& arguments) {
    const fs::path outDir = arguments.outDir;
    const Release made = publishRelease(outDir, arguments.successor, arguments.keyFile, arguments.text);
    std::cout << (outDir / "new_version.new").string() << " written: " << made.successorBytes << " bytes\n"
              << (outDir / "new_version.new.sig").string() << " written: Ed25519 signature by public key "
              << made.publicKeyHex << "\n"
              << (outDir / "Version.txt").string() << " written: \"" << arguments.text << "\"\n"
              << "The successor must be built with ARVENHOLD_CURRENT_VERSION=\"" << arguments.text
              << "\" and this public key, or launchers will install it again at every start.\n";
    return 0;
}

int serve(const Arguments& arguments) {
    if (!fs::is_directory(arguments.outDir)) throw std::runtime_error(arguments.outDir + " is not a folder");
    StaticFileServer server(arguments.outDir);
    const int bound = server.bind(arguments.bindAddress, arguments.port);
    std::cout << "Serving " << arguments.outDir << " at http://" << arguments.bindAddress << ":" << bound << "/"
              << std::endl;
    server.run();
    return 0;
}

using Handler = int (*)(const Arguments&);
using Commands = std::vector<std::pair<CLI::App*, Handler>>;

void addOutDir(CLI::App* command, Arguments& a) {
    command->add_option("OUT_DIR", a.outDir, "the folder the download host serves")
        ->required()
        ->check(tools::nonEmpty());
}

Commands addCommands(CLI::App& app, Arguments& a) {
    CLI::App* buildCommand =
        app.add_subcommand("build", "write server N's patch list and a bzip2 stream per changed file");
    buildCommand->add_option("--server", a.server, "the server, 1 to 4")->required()->check(tools::wholeNumberIn(1, 4));
    buildCommand->add_option("--critical", a.criticalFile, "globs of the files the quick check verifies, one a line");
    buildCommand->add_option("--jobs", a.jobs, "threads that compress (default: one per core)")
        ->check(tools::wholeNumberIn(1));
    buildCommand->add_option("CLIENT_DIR", a.clientDir, "the folder holding the game client")
        ->required()
        ->check(tools::nonEmpty());
    addOutDir(buildCommand, a);

    CLI::App* serversCommand = app.add_subcommand("servers", "write the server list Settings.txt");
    addOutDir(serversCommand, a);
    serversCommand->add_option("COUNT", a.count, "how many servers are offered")
        ->required()
        ->check(tools::wholeNumberIn());
    serversCommand->add_option("NAMES", a.names, "the four servers' names (\"\" for none)")->required()->expected(4);

    CLI::App* versionCommand = app.add_subcommand("version", "write the launcher version text Version.txt");
    addOutDir(versionCommand, a);
    versionCommand->add_option("TEXT", a.text, "the version text")->required();

    CLI::App* listsCommand = app.add_subcommand("custom-lists", "write the three custom lists (empty without a FILE)");
    addOutDir(listsCommand, a);
    listsCommand->add_option("FILES", a.sources, "up to three lists, in order")->expected(0, 3);

    CLI::App* keygenCommand = app.add_subcommand("keygen", "make the Ed25519 key pair that signs launcher releases");
    keygenCommand->add_option("KEYFILE", a.keyFile, "the secret key's file (the public key goes to KEYFILE.pub)")
        ->required()
        ->check(tools::nonEmpty());

    CLI::App* releaseCommand =
        app.add_subcommand("release", "publish a signed launcher successor and its version text");
    addOutDir(releaseCommand, a);
    releaseCommand->add_option("SUCCESSOR", a.successor, "the new launcher's executable")->required();
    releaseCommand->add_option("--key", a.keyFile, "the secret key made by keygen")->required();
    releaseCommand->add_option("--version", a.text, "the successor's version text")->required();

    CLI::App* serveCommand = app.add_subcommand("serve", "serve OUT_DIR over HTTP for a trial before upload");
    addOutDir(serveCommand, a);
    serveCommand->add_option("--port", a.port, "the port (default 8080; 0 picks a free one)")
        ->check(tools::wholeNumberIn(0, 65535));
    serveCommand->add_option("--bind", a.bindAddress, "the address (default 127.0.0.1)")->check(tools::nonEmpty());

    return {{buildCommand, build},   {serversCommand, servers}, {versionCommand, version}, {listsCommand, customLists},
            {keygenCommand, keygen}, {releaseCommand, release}, {serveCommand, serve}};
}

}  // namespace

int main(int argc, char** argv) {
    tools::ToolCommandLine line("arvenhold-publish", "Prepares and serves what the launcher downloads.", synopsis);
    line.app().footer(exitStatuses);
    Arguments arguments;
    const Commands commands = addCommands(line.app(), arguments);
    CLI::App* helpCommand = line.app().add_subcommand("help", "print this help");
    if (auto answered = line.parse(argc, argv)) return *answered;
    if (*helpCommand) {
        line.printHelp();
        return 0;
    }
    const auto chosen =
        std::find_if(commands.begin(), commands.end(), [](const auto& command) { return bool(*command.first); });
    try {
        return chosen->second(arguments);
    } catch (...) {
        const auto failure = tools::logCaughtFailure(chosen->first->get_name());
        std::cerr << "arvenhold-publish: " << failure.detail << "\n";
        return 1;
    }
}
