// arvenhold-patch: the update run of the launcher without its window.
#include "tools/patch/CheckCommand.h"
#include "tools/patch/CommandLine.h"
#include "tools/patch/DigestCommand.h"
#include "tools/patch/InterruptWatcher.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace arvenhold::patch;

int main(int argc, char** argv) {
    InterruptWatcher::blockSignals();
    const Command command = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* usage = std::get_if<UsageError>(&command)) {
        std::fprintf(stderr, "arvenhold-patch: %s\n%s", usage->message.c_str(), usageText);
        return exitUsage;
    }
    if (std::holds_alternative<HelpRequest>(command)) {
        std::fputs(usageText, stdout);
        return exitSuccess;
    }
    if (const auto* digest = std::get_if<DigestOptions>(&command)) return runDigest(*digest);
    return runCheck(std::get<CheckOptions>(command));
}
