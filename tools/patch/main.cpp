// arvenhold-patch: the update run of the launcher without its window.
#include "tools/patch/CheckCommand.h"
#include "tools/patch/CommandLine.h"
#include "tools/patch/DigestCommand.h"
#include "platform/InterruptWatcher.h"

using namespace arvenhold::patch;

int main(int argc, char** argv) {
    arvenhold::platform::InterruptWatcher::blockSignals();
    const Command command = parseCommandLine(argc, argv);
    if (const auto* answered = std::get_if<Answered>(&command)) return answered->exitStatus;
    if (const auto* digest = std::get_if<DigestOptions>(&command)) return runDigest(*digest);
    return runCheck(std::get<CheckOptions>(command));
}
