#pragma once
// A small scripted HTTP/1.1 server on 127.0.0.1 for tests of the program's HTTP clients: it records
// every request, answers with whatever bytes the test's handler gives (including broken answers),
// and counts how many requests it was handling at once.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "loopback_socket.hpp"

namespace loopback {

struct Request {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, in order
  std::string body;

  // The first value of the header, or the empty text.
  std::string header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
      if (key == name) return value;
    }
    return {};
  }
};

struct Reply {
  std::string bytes;   // written as they are
  bool close = false;  // close the connection after writing
  std::chrono::milliseconds delay{0};
};

// A complete answer; a HEAD answer announces the length but carries no body.
inline Reply answer(int status, std::string body = {}, bool head = false) {
  std::string bytes = "HTTP/1.1 " + std::to_string(status) +
                      " Scripted\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  if (!head) bytes += body;
  return Reply{std::move(bytes)};
}

// A loopback port that refuses every connection: bound but never listening, so no other socket
// can take the port while this one holds it.
class RefusedPort {
 public:
  RefusedPort() {
    BoundSocket bound = bind_loopback(0, "loopback: cannot bind a port");
    fd_ = bound.fd;
    port_ = bound.port;
  }
  RefusedPort(const RefusedPort&) = delete;
  RefusedPort& operator=(const RefusedPort&) = delete;
  ~RefusedPort() { ::close(fd_); }

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A loopback port that takes connections and never answers: the kernel completes them into the
// listening queue and nobody reads them. With `Stage::connect` that queue is full (connections of
// its own fill it), so connecting to the port never completes either.
class SilentPort {
 public:
  enum class Stage { answer, connect };

  explicit SilentPort(Stage stage = Stage::answer) {
    BoundSocket bound = bind_loopback(stage == Stage::answer ? 16 : 1, "loopback: cannot listen");
    fd_ = bound.fd;
    port_ = bound.port;
    if (stage == Stage::connect) fill_queue();
  }
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  ~SilentPort() {
    for (int fd : fillers_) ::close(fd);
    ::close(fd_);
  }

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  // Connects until a connection is left waiting: then the queue is full.
  void fill_queue() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port_));
    for (int i = 0; i < 16; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fd < 0) break;
      fillers_.push_back(fd);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) continue;
      pollfd waiting{fd, POLLOUT, 0};
      if (errno == EINPROGRESS && ::poll(&waiting, 1, 200) == 0) return;
    }
    throw std::runtime_error("loopback: cannot fill a connection queue");
  }

  int fd_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

class Server {
 public:
  using Handler = std::function<Reply(const Request&)>;

  explicit Server(Handler handler) : handler_(std::move(handler)) {
    BoundSocket bound = bind_loopback(16, "loopback server: cannot listen");
    listener_ = bound.fd;
    port_ = bound.port;
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  ~Server() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    {
      std::lock_guard lock(mutex_);
      for (int fd : connections_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& worker : workers_) worker.join();
    for (int fd : connections_) ::close(fd);
    ::close(listener_);
  }

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  int max_in_flight() const { return max_in_flight_; }
  std::size_t connections() const {
    std::lock_guard lock(mutex_);
    return connections_.size();
  }

 private:
  void accept_loop() {
    while (!stopping_) {
      int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      std::lock_guard lock(mutex_);
      connections_.push_back(fd);
      workers_.emplace_back([this, fd] { serve(fd); });
    }
  }

  static bool read_more(int fd, std::string& buffer) {
    char chunk[4096];
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
    return true;
  }

  static void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }

  static Request parse_head(std::string_view head) {
    Request request;
    std::size_t line_end = head.find("\r\n");
    std::string_view line = head.substr(0, line_end);
    std::size_t space = line.find(' ');
    request.method = std::string(line.substr(0, space));
    request.target = std::string(line.substr(space + 1, line.rfind(' ') - space - 1));
    while (line_end != std::string_view::npos && line_end + 2 < head.size()) {
      std::size_t start = line_end + 2;
      line_end = head.find("\r\n", start);
      line = head.substr(start, line_end - start);
      std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      std::string name(line.substr(0, colon));
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      request.headers.emplace_back(std::move(name), std::string(value));
    }
    return request;
  }

  void serve(int fd) {
    std::string buffer;
    for (;;) {
      std::size_t end;
      while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (!read_more(fd, buffer)) return;
      }
      Request request = parse_head(std::string_view(buffer).substr(0, end + 2));
      buffer.erase(0, end + 4);
      std::string length = request.header("content-length");
      std::size_t body_size = length.empty() ? 0 : std::stoul(length);
      if (request.header("expect") == "100-continue") write_all(fd, "HTTP/1.1 100 Continue\r\n\r\n");
      while (buffer.size() < body_size) {
        if (!read_more(fd, buffer)) return;
      }
      request.body = buffer.substr(0, body_size);
      buffer.erase(0, body_size);

      int now = ++in_flight_;
      for (int seen = max_in_flight_; now > seen && !max_in_flight_.compare_exchange_weak(seen, now);) {
      }
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      Reply reply = handler_(request);
      std::this_thread::sleep_for(reply.delay);
      --in_flight_;  // before the answer leaves, so a client that waits for it sees the count fall
      write_all(fd, reply.bytes);
      if (reply.close) {
        ::shutdown(fd, SHUT_RDWR);
        return;
      }
    }
  }

  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_ = false;
  std::atomic<int> in_flight_ = 0;
  std::atomic<int> max_in_flight_ = 0;
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  std::vector<int> connections_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace loopback
