// A small HTTP/1.1 server on 127.0.0.1 for download tests: serves one body, with or
// without byte ranges, or answers 404; counts the requests it took. It binds to a free
// port and stops with the object.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class HttpServer {
 public:
  enum class Mode { Ranges, NoRanges, NotFound };

  HttpServer(std::string body, Mode mode);
  ~HttpServer();

  std::string url(const std::string& path = "/toolchain.zip") const;
  int requests() const { return requests_; }
  // The Range header of every request, "" where there was none.
  std::vector<std::string> ranges() const;

 private:
  void serve();
  void answer(int client);

  std::string body_;
  Mode mode_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> ranges_;
  std::thread thread_;
};

}  // namespace testing_support
