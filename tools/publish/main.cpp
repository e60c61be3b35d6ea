// arvenhold-publish: prepares what the launcher downloads and serves it.
#include <algorithm>
#include <array>
#include <chrono>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "tools/common/CaughtFailure.h"
#include "tools/common/ToolCommandLine.h"
#include "core/RootDocument.h"
#include "core/ServiceHosts.h"
#include "core/UtcTimeText.h"
#include "core/PublishedNames.h"
#include "core/ServerList.h"
#include "tools/publish/FileHelpers.h"
#include "tools/publish/KeyFiles.h"
#include "tools/publish/ManifestHistory.h"
#include "tools/publish/ManifestCommands.h"
#include "tools/publish/PatchListBuilder.h"
#include "tools/publish/ReleaseSigning.h"
#include "tools/publish/ServiceFiles.h"
#include "tools/publish/StaticFileServer.h"
#include "tools/publish/WorkPool.h"

namespace fs = std::filesystem;
using namespace arvenhold;
using namespace arvenhold::publish;

namespace {

// Printed as the usage text. It is written by hand, so a change to an option in addCommands must
// be repeated here. The word SIGNING is explained in exitStatuses below.
constexpr const char* synopsis =
    "usage: arvenhold-publish build --server N [--critical FILE] [--jobs N]\n"
    "                               [--manifest-key KEYFILE] [--origin HOST] CLIENT_DIR OUT_DIR\n"
    "       arvenhold-publish servers OUT_DIR COUNT NAME1 NAME2 NAME3 NAME4 [SIGNING]\n"
    "       arvenhold-publish version OUT_DIR TEXT [SIGNING]\n"
    "       arvenhold-publish custom-lists OUT_DIR [FILE1 [FILE2 [FILE3]]] [SIGNING]\n"
    "       arvenhold-publish keygen [--role root|manifest|successor] KEYFILE\n"
    "       arvenhold-publish release OUT_DIR SUCCESSOR --key KEYFILE --version TEXT [SIGNING]\n"
    "       arvenhold-publish rotate OUT_DIR --new-root-key KEYFILE [--root-key KEYFILE]\n"
    "                                --manifest-key KEYFILE.pub --successor-key KEYFILE.pub\n"
    "       arvenhold-publish manifest OUT_DIR [--manifest-key KEYFILE] [--origin HOST] [--days N]\n"
    "       arvenhold-publish refresh OUT_DIR [--manifest-key KEYFILE] [--days N]\n"
    "       arvenhold-publish prune OUT_DIR [--keep-days N] [--dry-run]\n"
    "       arvenhold-publish serve OUT_DIR [--port P] [--bind ADDR]\n"
    "       arvenhold-publish help | --help | --version\n";

constexpr const char* exitStatuses =
    "SIGNING is [--manifest-key KEYFILE] [--origin HOST]. Once OUT_DIR holds a signed release.manifest, every\n"
    "command that changes it signs the manifest again: with --manifest-key, or the key file OUT_DIR remembers\n"
    "from its last signed publish. --origin is required at the first signed publish and remembered after it.\n"
    "Exit status: 0 done, 1 failed, 2 bad usage.";

// Every command's words and options; each command reads its own.
struct Arguments {
    std::string outDir;
    std::string clientDir;
    int server = 0;
    std::string criticalFile;
    // 0 means not given, as the parser accepts only values from 1 up; build then uses
    // defaultThreadCount().
    int jobs = 0;
    int count = 0;
    std::vector<std::string> names;
    // Filled by the TEXT of version and by the --version option of release.
    std::string text;
    std::vector<std::string> sources;
    // For keygen the file to create, for release the secret key to sign the successor with.
    std::string keyFile;
    // Must stay one of the words that roleNamed knows, because keygen uses its result without a
    // test.
    std::string role = "successor";
    std::string manifestKey;  // a secret key file, or KEYFILE.pub for rotate
    std::string origin;
    // 0 means not given; manifestOptions then leaves validSeconds at the default of
    // ManifestOptions.
    int days = 0;
    int keepDays = 7;
    bool dryRun = false;
    std::string newRootKey;
    std::string oldRootKey;
    std::string successorKey;
    std::string successor;
    std::string bindAddress = "127.0.0.1";
    int port = 8080;
};

// The release manifest options shared by build, release, manifest and refresh.
ManifestOptions manifestOptions(const Arguments& arguments) {
    ManifestOptions options;
    options.outDir = arguments.outDir;
    // The option as typed, possibly empty. signingOf, manifest and refresh each replace it with
    // the resolved key, which may be the remembered one.
    options.manifestKey = arguments.manifestKey;
    options.now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Widened before multiplying: 30000 days are 2592000000 seconds, more than a 32-bit int can
    // hold. 7 days give 604800.
    if (arguments.days > 0) options.validSeconds = std::int64_t{arguments.days} * 24 * 3600;
    return options;
}

void printManifest(const core::ReleaseManifest& manifest, const fs::path& outDir) {
    std::cout << (outDir / core::manifestName).string() << " written: " << manifest.files.size() << " files for "
              << manifest.origin << ", Sequence " << manifest.sequence << ", root version " << manifest.rootVersion
              << ", expires " << core::utcTimeText(manifest.expires) << "\n";
}

std::optional<fs::path> givenManifestKey(const Arguments& arguments) {
    // An empty path would look like a given key, so an absent option becomes nullopt and
    // manifestKeyFor can turn to the remembered one.
    if (arguments.manifestKey.empty()) return std::nullopt;
    return fs::path(arguments.manifestKey);
}

// How a command that changes OUT_DIR signs the manifest, resolved and
// checked before it writes anything: the key (given or remembered) must be
// the one the root names, and the origin must be known and agree with the
// remembered one. Nothing for an unsigned publish.
std::optional<ManifestOptions> signingOf(const Arguments& arguments) {
    const std::optional<fs::path> key = manifestKeyFor(arguments.outDir, givenManifestKey(arguments));
    if (!key) {
        // Without a key no manifest is written, so the origin would be dropped without a word;
        // refusing tells the user that the publish would be unsigned.
        if (!arguments.origin.empty())
            throw std::runtime_error("--origin is for a signed publish: give --manifest-key KEYFILE too");
        return std::nullopt;
    }
    checkManifestKey(arguments.outDir, *key);
    ManifestOptions options = manifestOptions(arguments);
    // Replaces the typed option, which is empty when the key comes from what OUT_DIR remembers.
    options.manifestKey = *key;
    options.origin = originFor(arguments.outDir, arguments.origin);
    return options;
}

// Call this after the command's own files are written, since the manifest has to describe their
// new contents. The time in `signing` is the moment signingOf ran, before those writes, and not
// the moment of signing.
void signIfSigned(const std::optional<ManifestOptions>& signing) {
    if (signing) printManifest(writeReleaseManifest(*signing), signing->outDir);
}

// The key that `manifest` and `refresh` sign with.
fs::path requiredManifestKey(const Arguments& arguments) {
    const std::optional<fs::path> key = manifestKeyFor(arguments.outDir, givenManifestKey(arguments));
    // Unlike signingOf, which takes a missing key to mean an unsigned publish, this fails: signing
    // is all that these two commands do.
    if (!key) throw std::runtime_error("--manifest-key KEYFILE is required: " + arguments.outDir + " remembers none");
    return *key;
}

int build(const Arguments& arguments) {
    // Resolved before buildPatchList and outside the try block, so a wrong key or an unknown
    // origin stops the command before the long work starts, and main reports it.
    const std::optional<ManifestOptions> signing = signingOf(arguments);
    BuildOptions options;
    options.server = arguments.server;
    // Left unset when no file was named, so that an empty path is not taken for a file to read.
    if (!arguments.criticalFile.empty()) options.criticalFile = arguments.criticalFile;
    options.threads = arguments.jobs > 0 ? static_cast<unsigned>(arguments.jobs) : defaultThreadCount();
    options.clientDir = arguments.clientDir;
    options.outDir = arguments.outDir;
    try {
        const BuildReport report = buildPatchList(options);
        // Printed before signing, so that the user knows the patch list is in place if signing
        // then fails. Such a failure is no BuildRefused; it passes the handler below and is
        // reported by main.
        std::cout << "patch list "
                  << (options.outDir / ("patchlist_" + std::to_string(options.server)) / "patchlist.patchl").string()
                  << " written\n";
        printBuildReport(report, std::cout);
        signIfSigned(signing);
        return 0;
    } catch (const BuildRefused& refused) {
        // Only a refusal is handled here, because it carries a list of problems that main's single
        // line could not show. It is logged and printed in full, so the status is returned and
        // nothing is thrown on to main.
        tools::logCaughtFailure("build", arguments.clientDir);
        std::cerr << "arvenhold-publish: " << refused.what() << "; nothing was written:\n";
        for (const auto& problem : refused.problems) std::cerr << "  " << problem << "\n";
        return 1;
    }
}

int servers(const Arguments& arguments) {
    const std::optional<ManifestOptions> signing = signingOf(arguments);
    const auto& n = arguments.names;
    // The indexes 0 to 3 exist because the parser demands exactly four names. All four are written
    // whatever the count: with COUNT 2 the third and fourth names still get their lines.
    writeServerList(arguments.outDir, arguments.count, {n[0], n[1], n[2], n[3]});
    std::cout << (fs::path(arguments.outDir) / "Settings.txt").string() << " written: " << arguments.count
              << " servers, " << n[0] << " | " << n[1] << " | " << n[2] << " | " << n[3] << "\n";
    signIfSigned(signing);
    return 0;
}

int version(const Arguments& arguments) {
    const std::optional<ManifestOptions> signing = signingOf(arguments);
    // Throws when the text cannot be published, in which case neither the message nor the signing
    // below is reached.
    writeVersionText(arguments.outDir, arguments.text);
    std::cout << (fs::path(arguments.outDir) / "Version.txt").string() << " written: \"" << arguments.text
              << "\" (launchers whose version text differs will install new_version.new)\n";
    signIfSigned(signing);
    return 0;
}

int customLists(const Arguments& arguments) {
    const std::optional<ManifestOptions> signing = signingOf(arguments);
    const std::vector<fs::path> sources(arguments.sources.begin(), arguments.sources.end());
    const auto sizes = writeCustomLists(arguments.outDir, sources);
    // Runs over all the lists and not only the given files, since a list without a source is
    // written too, as an empty file. Folders count from 1: with one FILE, i = 0 reports
    // custom_patchlist1 from that file, while i = 1 and i = 2 report "(empty)" and never index
    // sources.
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        std::cout
            << (fs::path(arguments.outDir) / ("custom_patchlist" + std::to_string(i + 1)) / "list.patchl").string()
            << " written: " << sizes[i] << " bytes"
            << (i < sources.size() ? " from " + sources[i].string() : " (empty)") << "\n";
    }
    signIfSigned(signing);
    return 0;
}

int keygen(const Arguments& arguments) {
    // roleNamed's result is dereferenced unchecked, which holds because the parser admits only
    // root, manifest and successor. A new role has to be added to the parser's list, to roleNamed
    // and to the messages below, where the last branch takes whatever is not root or manifest.
    const std::string publicKey = generateKeyPair(arguments.keyFile, *roleNamed(arguments.role));
    std::cout << "secret key written to " << arguments.keyFile << " (mode 0600; keep it off the download host)\n"
              << "public key written to " << arguments.keyFile << ".pub:\n"
              << publicKey << "\n";
    if (arguments.role == "root") {
        std::cout << "Keep this root key offline. Build the launcher with -DARVENHOLD_ROOT_PUBLIC_KEY=" << publicKey
                  << " and write a root document with arvenhold-publish rotate.\n";
    } else if (arguments.role == "manifest") {
        std::cout << "Name it in the root document (arvenhold-publish rotate --manifest-key " << arguments.keyFile
                  << ".pub) and sign manifests with it on the publishing machine.\n";
    } else {
        std::cout << "Build the launcher with -DARVENHOLD_UPDATE_PUBLIC_KEY=" << publicKey << "\n";
    }
    return 0;
}

int rotate(const Arguments& arguments) {
    RotateOptions options;
    options.outDir = arguments.outDir;
    options.newRootKey = arguments.newRootKey;
    // Stays unset for the first root document, which has no earlier root key to sign with.
    if (!arguments.oldRootKey.empty()) options.oldRootKey = arguments.oldRootKey;
    options.manifestPublicKey = arguments.manifestKey;
    options.successorPublicKey = arguments.successorKey;
    // The number of the root document just written, which also gives its file name. This command
    // does not sign the manifest under the new root; it prints the command to run next, chosen by
    // whether OUT_DIR already has a manifest.
    const std::uint64_t version = rotateRoot(options);
    // Version 1 has no predecessor, so two signatures are mentioned only from version 2 on.
    std::cout << (options.outDir / core::rootDocumentPath(version)).string() << " written"
              << (version > 1 ? " (signed by the old and the new root key)" : "") << "; ";
    // A manifest to sign again, or the first one to sign.
    if (fs::exists(options.outDir / core::manifestName)) {
        std::cout << "sign the manifest again under it: arvenhold-publish refresh " << arguments.outDir
                  << " --manifest-key KEYFILE\n";
    } else {
        std::cout << "sign the first manifest under it: arvenhold-publish build --server N --manifest-key KEYFILE "
                     "--origin HOST CLIENT_DIR "
                  << arguments.outDir << " (or arvenhold-publish manifest " << arguments.outDir
                  << " --manifest-key KEYFILE --origin HOST once the files are there)\n";
    }
    return 0;
}

int manifest(const Arguments& arguments) {
    ManifestOptions options = manifestOptions(arguments);
    // Takes the place of the typed option that manifestOptions copied. The order matters, as
    // manifestOptions fills a whole new object.
    options.manifestKey = requiredManifestKey(arguments);
    options.origin = originFor(arguments.outDir, arguments.origin);
    printManifest(writeReleaseManifest(options), arguments.outDir);
    return 0;
}

// Differs from manifest in that it sets no origin, and its subcommand offers no --origin option; a
// host can therefore not be changed by a refresh.
int refresh(const Arguments& arguments) {
    ManifestOptions options = manifestOptions(arguments);
    options.manifestKey = requiredManifestKey(arguments);
    printManifest(refreshReleaseManifest(options), arguments.outDir);
    return 0;
}

int prune(const Arguments& arguments) {
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The age limit is passed in seconds: the default of 7 days gives 604800. A dry run goes
    // through the same call and fills the same report, so only the wording of the output differs.
    const PruneReport report =
        pruneByHash(arguments.outDir, now, std::int64_t{arguments.keepDays} * 24 * 3600, arguments.dryRun);
    for (const auto& path : report.removed)
        std::cout << (arguments.dryRun ? "would remove " : "removed ") << path << "\n";
    std::cout << (arguments.dryRun ? "would remove " : "removed ") << report.removed.size() << " by-hash copies ("
              << report.removedBytes << " bytes); kept " << report.kept << " that the " << report.manifestsConsidered
              << " manifests of the last " << arguments.keepDays << " days list\n";
    return 0;
}

int release(const Arguments& arguments) {
    const std::optional<ManifestOptions> signing = signingOf(arguments);
    const fs::path outDir = arguments.outDir;
    // Has to be made before publishRelease writes anything, because it stands for the state that
    // restore() brings back in both failure paths below.
    EarlierRelease earlier(outDir);
    // Declared outside the try block because the messages after it use the result.
    Release made;
    try {
        made = publishRelease(outDir, arguments.successor, arguments.keyFile, arguments.text, newestRoot(outDir));
    } catch (...) {
        // Refused before its first write, or failed after it: either way
        // OUT_DIR serves the earlier release.
        earlier.restore();
        // Passed on so that main logs and prints the cause, once the earlier files are back.
        throw;
    }
    // Reached only when the successor, its signature and the version text are all in place. If
    // signing fails afterwards, these lines have already been printed, which is why the handler
    // below says that the release is withdrawn.
    std::cout << (outDir / "new_version.new").string() << " written: " << made.successorBytes << " bytes\n"
              << (outDir / "new_version.new.sig").string() << " written: Ed25519 signature by public key "
              << made.publicKeyHex << "\n"
              << (outDir / "Version.txt").string() << " written: \"" << arguments.text << "\"\n"
              << "The successor must be built with ARVENHOLD_CURRENT_VERSION=\"" << arguments.text
              << "\" and this public key, or launchers will install it again at every start.\n";
    // Kept apart from the first try block because a failure here comes after the success messages,
    // and so needs its own notice to the user.
    try {
        signIfSigned(signing);
    } catch (...) {
        // The manifest still names the earlier release: so must the files.
        const auto failure = tools::logCaughtFailure("release", (outDir / core::manifestName).string());
        // Printed before restore(), so the cause is on the screen even if restoring throws as
        // well.
        std::cerr << "arvenhold-publish: " << failure.detail << "\n";
        earlier.restore();
        std::cerr << "arvenhold-publish: the release is withdrawn: " << outDir.string()
                  << " serves the earlier launcher release again\n";
        // Returned and not rethrown: the failure is already logged and printed, and main would do
        // both a second time.
        return 1;
    }
    return 0;
}

int serve(const Arguments& arguments) {
    // The server's constructor only resolves the path, which works for a plain file too; every
    // request would then get 404. Testing here gives a clear message instead.
    if (!fs::is_directory(arguments.outDir)) throw std::runtime_error(arguments.outDir + " is not a folder");
    StaticFileServer server(arguments.outDir);
    const int bound = server.bind(arguments.bindAddress, arguments.port);
    // Printed after bind(), because with port 0 the real port is known only then, and because a
    // failed bind throws before anything claims to be serving. The line is flushed since run()
    // blocks, and buffered output would otherwise not show in a pipe.
    std::cout << "Serving " << arguments.outDir << " at http://" << arguments.bindAddress << ":" << bound << "/"
              << std::endl;
    server.run();
    return 0;
}

using Handler = int (*)(const Arguments&);
using Commands = std::vector<std::pair<CLI::App*, Handler>>;

// A name without dashes makes a positional argument, and CLI11 fills positionals in the order they
// were added. Where a command calls this therefore decides where OUT_DIR stands on its command
// line.
void addOutDir(CLI::App* command, Arguments& a) {
    command->add_option("OUT_DIR", a.outDir, "the folder the download host serves")
        ->required()
        ->check(tools::nonEmpty());
}

// --manifest-key and --origin of the commands that change OUT_DIR: sign the
// release manifest once the files are written.
void addManifestSigning(CLI::App* command, Arguments& a) {
    command->add_option("--manifest-key", a.manifestKey,
                        "sign release.manifest with this manifest key (default: the one OUT_DIR remembers)");
    // Not marked as required, because the parser cannot tell whether OUT_DIR remembers an origin;
    // originFor settles that when the command runs.
    command->add_option("--origin", a.origin,
                        "the download host the manifest is for; required at the first signed publish, then "
                        "remembered");
}

void addManifestDays(CLI::App* command, Arguments& a) {
    // The lower limit of 1 keeps 0 free to mean that the option was not given.
    command->add_option("--days", a.days, "days the manifest stays valid (default 7)")->check(tools::wholeNumberIn(1));
}

// Binds each option to a field of `a` by reference, so `a` must outlive the parsing. The commands
// share one Arguments, which works because a run carries out a single command, and fields whose
// options were not given keep their defaults.
Commands addCommands(CLI::App& app, Arguments& a) {
    CLI::App* buildCommand =
        app.add_subcommand("build", "write server N's patch list and a bzip2 stream per changed file");
    buildCommand->add_option("--server", a.server, "the server, 1 to 4")->required()->check(tools::wholeNumberIn(1, 4));
    buildCommand->add_option("--critical", a.criticalFile, "globs of the files the quick check verifies, one a line");
    buildCommand->add_option("--jobs", a.jobs, "threads that compress (default: one per core)")
        ->check(tools::wholeNumberIn(1));
    // Added before OUT_DIR because the folder to read comes first on the command line; swapping
    // the two would swap their meaning.
    buildCommand->add_option("CLIENT_DIR", a.clientDir, "the folder holding the game client")
        ->required()
        ->check(tools::nonEmpty());
    addOutDir(buildCommand, a);
    addManifestSigning(buildCommand, a);

    CLI::App* serversCommand = app.add_subcommand("servers", "write the server list Settings.txt");
    addOutDir(serversCommand, a);
    serversCommand->add_option("COUNT", a.count, "how many servers are offered, 1 to 4")
        ->required()
        ->check(tools::wholeNumberIn(1, core::maxServerNumber));
    // The fixed number is what lets servers() index the names without a test. Empty names pass, as
    // a tab may go without one.
    serversCommand->add_option("NAMES", a.names, "the four servers' names (\"\" for none)")->required()->expected(4);
    addManifestSigning(serversCommand, a);

    CLI::App* versionCommand = app.add_subcommand("version", "write the launcher version text Version.txt");
    addOutDir(versionCommand, a);
    versionCommand->add_option("TEXT", a.text, "the version text")->required();
    addManifestSigning(versionCommand, a);

    CLI::App* listsCommand = app.add_subcommand("custom-lists", "write the three custom lists (empty without a FILE)");
    addOutDir(listsCommand, a);
    // The upper limit matches the three lists. With no FILE at all the command is still valid and
    // empties every list.
    listsCommand->add_option("FILES", a.sources, "up to three lists, in order")->expected(0, 3);
    addManifestSigning(listsCommand, a);

    CLI::App* keygenCommand =
        app.add_subcommand("keygen", "make an Ed25519 key pair: root, manifest or successor (the default)");
    keygenCommand->add_option("--role", a.role, "root, manifest or successor")
        ->check(CLI::IsMember({"root", "manifest", "successor"}));
    keygenCommand->add_option("KEYFILE", a.keyFile, "the secret key's file (the public key goes to KEYFILE.pub)")
        ->required()
        ->check(tools::nonEmpty());

    CLI::App* releaseCommand =
        app.add_subcommand("release", "publish a signed launcher successor and its version text");
    addOutDir(releaseCommand, a);
    releaseCommand->add_option("SUCCESSOR", a.successor, "the new launcher's executable")->required();
    releaseCommand->add_option("--key", a.keyFile, "the secret key made by keygen")->required();
    releaseCommand->add_option("--version", a.text, "the successor's version text")->required();
    addManifestSigning(releaseCommand, a);

    CLI::App* rotateCommand = app.add_subcommand("rotate", "write the next root document metadata/root/N.root");
    addOutDir(rotateCommand, a);
    rotateCommand->add_option("--new-root-key", a.newRootKey, "the secret key of the new root")->required();
    // Optional here because the first root document has no current root; rotateRoot gets an unset
    // key in that case.
    rotateCommand->add_option("--root-key", a.oldRootKey, "the secret key of the current root (not for 1.root)");
    // The same option name as in the signing commands, but required, and naming a public key file.
    rotateCommand->add_option("--manifest-key", a.manifestKey, "KEYFILE.pub of the manifest key")->required();
    rotateCommand->add_option("--successor-key", a.successorKey, "KEYFILE.pub of the successor key")->required();

    CLI::App* manifestCommand = app.add_subcommand("manifest", "sign release.manifest over what OUT_DIR holds");
    addOutDir(manifestCommand, a);
    addManifestSigning(manifestCommand, a);
    addManifestDays(manifestCommand, a);

    CLI::App* refreshCommand =
        app.add_subcommand("refresh", "sign release.manifest again with a new expiry (daily, from cron)");
    addOutDir(refreshCommand, a);
    // Added by hand and not through addManifestSigning, which would bring --origin along.
    refreshCommand->add_option("--manifest-key", a.manifestKey,
                               "the manifest key's secret key file (default: the one OUT_DIR remembers)");
    addManifestDays(refreshCommand, a);

    CLI::App* pruneCommand =
        app.add_subcommand("prune", "remove the by-hash copies that no manifest of the last days lists");
    addOutDir(pruneCommand, a);
    // 0 is a real value here and not a mark for "not given", so the default of 7 stands in the
    // field itself.
    pruneCommand->add_option("--keep-days", a.keepDays, "keep what the manifests of this many days list (default 7)")
        ->check(tools::wholeNumberIn(0));
    pruneCommand->add_flag("--dry-run", a.dryRun, "only print what would be removed");

    CLI::App* serveCommand = app.add_subcommand("serve", "serve OUT_DIR over HTTP for a trial before upload");
    addOutDir(serveCommand, a);
    serveCommand->add_option("--port", a.port, "the port (default 8080; 0 picks a free one)")
        ->check(tools::wholeNumberIn(0, 65535));
    // The default is the loopback address, which other machines cannot reach; serving a trial to
    // them takes an explicit --bind.
    serveCommand->add_option("--bind", a.bindAddress, "the address (default 127.0.0.1)")->check(tools::nonEmpty());

    // Pairs each subcommand with the function that runs it. main uses the match it finds here
    // without a test, so a new subcommand needs an entry as well.
    return {{buildCommand, build},       {serversCommand, servers},   {versionCommand, version},
            {listsCommand, customLists}, {keygenCommand, keygen},     {releaseCommand, release},
            {rotateCommand, rotate},     {manifestCommand, manifest}, {refreshCommand, refresh},
            {pruneCommand, prune},       {serveCommand, serve}};
}

}  // namespace

int main(int argc, char** argv) {
    tools::ToolCommandLine line("arvenhold-publish", "Prepares and serves what the launcher downloads.", synopsis);
    line.app().footer(exitStatuses);
    Arguments arguments;
    // Must come before parse(), which can only recognise subcommands that have been added.
    const Commands commands = addCommands(line.app(), arguments);
    // Left out of the table because it needs `line`, which the handlers do not receive.
    CLI::App* helpCommand = line.app().add_subcommand("help", "print this help");
    // A returned value means that parsing has already dealt with the call, and it is the exit
    // status; no command runs then.
    if (auto answered = line.parse(argc, argv)) return *answered;
    if (*helpCommand) {
        line.printHelp();
        return 0;
    }
    // An App converts to true once its subcommand was seen on the command line, so this finds the
    // entry that was asked for.
    const auto chosen =
        std::find_if(commands.begin(), commands.end(), [](const auto& command) { return bool(*command.first); });
    // The handlers throw for ordinary failures such as an unusable key or a port in use. Catching
    // here turns each into one line on stderr and exit status 1.
    try {
        return chosen->second(arguments);
    } catch (...) {
        // Gets the command's name but not the exception, so it has to be called inside the
        // handler, while the exception is still current.
        const auto failure = tools::logCaughtFailure(chosen->first->get_name());
        std::cerr << "arvenhold-publish: " << failure.detail << "\n";
        return 1;
    }
}
