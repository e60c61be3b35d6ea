// arvenhold-patch: the update run of the launcher without its window.
#include "platform/HeapArenas.h"
#include "platform/InterruptWatcher.h"
#include "platform/Utf8Arguments.h"
#include "tools/patch/CheckCommand.h"
#include "tools/patch/CommandLine.h"
#include "tools/patch/DigestCommand.h"

#include <string>
#include <vector>

using namespace arvenhold::patch;

int main(int argc, char** argv) {
    arvenhold::platform::limitHeapArenas();
    // Threads inherit the signal mask of the thread that starts them, so this has to come before
    // anything that may start one.
    arvenhold::platform::InterruptWatcher::blockSignals();
    const std::vector<std::string> arguments = arvenhold::platform::utf8Arguments(argc, argv);
    std::vector<const char*> pointers;
    // The pointers borrow the strings in arguments, which must stay unchanged while they are in
    // use.
    for (const auto& argument : arguments) pointers.push_back(argument.c_str());
    const Command command = parseCommandLine(static_cast<int>(pointers.size()), pointers.data());
    if (const auto* answered = std::get_if<Answered>(&command)) return answered->exitStatus;
    if (const auto* digest = std::get_if<DigestOptions>(&command)) return runDigest(*digest);
    // Only CheckOptions is left in the variant here, so std::get does not throw.
    return runCheck(std::get<CheckOptions>(command));
}
