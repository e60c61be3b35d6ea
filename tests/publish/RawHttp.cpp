/*
 * Sends one HTTP request over a plain loopback socket and takes the answer apart for the tests.
 * rawRequest() builds the text and passes it to exchange(), which opens a connection of its own,
 * receives until isComplete() is satisfied or the connection ends, and closes it. The collected
 * text then goes back to rawRequest() to be split into status, headers and body.
 */
#include "tests/publish/RawHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace arvenhold::publish::testing {

namespace {

// Whether `answer` holds the whole answer: its head and, unless the request
// was a HEAD, as many body bytes as its Content-Length announces.
bool isComplete(const std::string& answer, bool headOnly) {
    const auto headEnd = answer.find("\r\n\r\n");
    if (headEnd == std::string::npos) return false;
    if (headOnly) return true;
    std::string head = answer.substr(0, headEnd);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    // The line break in the search text ties the name to the start of a line, so a longer header
    // name that ends the same way does not match.
    const auto length = head.find("\r\ncontent-length:");
    if (length == std::string::npos) return false;  // read to the end of the connection
    // The 4 is the blank line after the head, and 17 is the length of the search text including
    // its line break. std::stoull skips the blank before the number and stops at the end of the
    // line.
    return answer.size() - headEnd - 4 >= std::stoull(head.substr(length + 17));
}

std::string exchange(int port, const std::string& request, bool headOnly) {
    const int fd = connectToLoopback(port);
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    while (!isComplete(answer, headOnly)) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero means the server closed the connection and a negative value is an error; either way
        // the caller gets what has arrived so far.
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return answer;
}

}  // namespace

int connectToLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        // The descriptor is closed before the throw because the caller never receives it.
        throw std::runtime_error("cannot connect to port " + std::to_string(port));
    }
    return fd;
}

RawAnswer rawRequest(int port, const std::string& method, const std::string& target, const std::string& headers) {
    const std::string text = exchange(
        port, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + "\r\n",
        method == "HEAD");
    RawAnswer answer;
    const auto headEnd = text.find("\r\n\r\n");
    // Twelve characters are the shortest usable start, as in "HTTP/1.1 200": the status code is
    // read from the three characters at position 9.
    if (text.size() < 12 || headEnd == std::string::npos) throw std::runtime_error("no HTTP answer: " + text);
    answer.status = std::stoi(text.substr(9, 3));
    std::size_t line = text.find("\r\n") + 2;
    // The last header ends where the blank line begins, so the step past its line break moves
    // beyond headEnd and ends the loop.
    while (line < headEnd) {
        const std::size_t end = text.find("\r\n", line);
        const std::string header = text.substr(line, end - line);
        const auto colon = header.find(':');
        std::string name = header.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        // Blanks after the colon are dropped, and a header sent twice keeps its last value.
        answer.headers[name] = header.substr(header.find_first_not_of(' ', colon + 1));
        line = end + 2;
    }
    answer.body = text.substr(headEnd + 4);
    return answer;
}

}  // namespace arvenhold::publish::testing
