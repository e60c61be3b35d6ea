#include "app/ServerListFetcher.h"

#include "platform/Log.h"

namespace arvenhold::app {

void ServerListFetcher::Execute() {
    try {
        result_ = core::fetchServerList(hosts_, trust_);
    } catch (const std::exception&) {
        platform::logCurrentException("server list fetch", {}, hosts_.serverListUrl());
    }
}

}  // namespace arvenhold::app
