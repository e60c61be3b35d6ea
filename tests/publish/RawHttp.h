#pragma once

#include <map>
#include <string>

namespace arvenhold::publish::testing {

struct RawAnswer {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    std::string header(const std::string& lowerCaseName) const {
        auto found = headers.find(lowerCaseName);
        return found == headers.end() ? "<absent>" : found->second;
    }
};

// A socket connected to 127.0.0.1:port (the caller closes it); throws
// std::runtime_error when nothing listens there.
int connectToLoopback(int port);

// Sends the request line and headers exactly as given (nothing normalised or
// escaped) to 127.0.0.1:port with "Connection: close", and reads the answer.
RawAnswer rawRequest(int port, const std::string& method, const std::string& target, const std::string& headers = "");

}  // namespace arvenhold::publish::testing
