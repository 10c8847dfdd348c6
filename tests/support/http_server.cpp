/*
 * Serves one fixed body on a loopback port chosen by the kernel. A background thread accepts one
 * connection at a time, reads one request's headers, answers it and closes the connection. Each
 * request's Range value, or "" when it has none, is recorded under a mutex so that ranges() can
 * read it from the test thread. The mode decides the reply: NotFound gives 404, Ranges serves
 * "bytes=N-" from N to the end, and everything else gets the whole body with 200.
 */
#include "support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testing_support {

HttpServer::HttpServer(std::string body, Mode mode) : body_(std::move(body)), mode_(mode) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname reads back below.
  address.sin_port = 0;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 8) != 0)
    throw std::runtime_error("cannot listen on 127.0.0.1");
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // The thread starts only after the listener and port_ are ready.
  thread_ = std::thread([this] { serve(); });
}

HttpServer::~HttpServer() {
  // serve notices stop_ within one 50 ms poll step, so join returns soon, and the listener is
  // closed only after the thread stops using it.
  stop_ = true;
  thread_.join();
  ::close(listener_);
}

std::string HttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> HttpServer::ranges() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ranges_;
}

void HttpServer::serve() {
  // Bounded: polls in short steps and ends when the test is done with the server.
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    // A timeout or an error just loops back to check stop_ again.
    if (::poll(&p, 1, 50) <= 0) continue;
    int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // Clients are answered one after another on this thread.
    answer(client);
    ::close(client);
  }
}

void HttpServer::answer(int client) {
  std::string request;
  char buffer[4096];
  // Reading stops at the blank line that ends the headers, or at 64 KiB; a request body is never
  // read.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    pollfd p{client, POLLIN, 0};
    // A client silent for 5 s, or one that closes early, gets no reply and is not counted.
    if (::poll(&p, 1, 5000) <= 0) return;
    ssize_t n = ::read(client, buffer, sizeof buffer);
    if (n <= 0) return;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  ++requests_;
  std::string range;
  if (auto at = request.find("\r\nRange: bytes="); at != std::string::npos) {
    auto end = request.find("\r\n", at + 2);
    // 15 is the length of "\r\nRange: bytes=", so "\r\nRange: bytes=100-\r\n" gives "100-". The
    // header name is matched case-sensitively.
    range = request.substr(at + 15, end - at - 15);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ranges_.push_back(range);
  }
  std::string head, content;
  if (mode_ == Mode::NotFound) {
    content = "not here\n";
    head = "HTTP/1.1 404 Not Found\r\n";
  } else if (mode_ == Mode::Ranges && !range.empty()) {
    // Only the start of the range is parsed; any end value is ignored, and the reply runs to the
    // end of the body.
    std::size_t from = std::stoul(range.substr(0, range.find('-')));
    if (from >= body_.size()) {
      head = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + std::to_string(body_.size()) + "\r\n";
    } else {
      content = body_.substr(from);
      // For a 10-byte body and "4-", this gives "bytes 4-9/10" with 6 bytes of content.
      head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(from) + "-" +
             std::to_string(body_.size() - 1) + "/" + std::to_string(body_.size()) + "\r\n";
    }
  } else {
    content = body_;
    head = "HTTP/1.1 200 OK\r\n";
  }
  // Every reply closes the connection, which matches serve closing the client after one answer.
  head += "Content-Length: " + std::to_string(content.size()) + "\r\nConnection: close\r\n\r\n";
  std::string reply = head + content;
  std::size_t sent = 0;
  while (sent < reply.size()) {
    // MSG_NOSIGNAL makes a peer that already closed produce an error return instead of SIGPIPE.
    ssize_t n = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace testing_support
