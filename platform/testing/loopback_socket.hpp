#pragma once
// A TCP socket on a free port of 127.0.0.1, the ground under the tests' loopback servers.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace loopback {

struct BoundSocket {
  int fd = -1;
  int port = 0;
};

// Binds a socket to a port the kernel picks; listens with `backlog` when it is positive, and
// otherwise leaves the port bound but deaf, so connections to it are refused. Throws `failure`
// when any step fails.
inline BoundSocket bind_loopback(int backlog, const std::string& failure) {
  BoundSocket bound;
  bound.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bound.fd < 0 || ::bind(bound.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      (backlog > 0 && ::listen(bound.fd, backlog) != 0) ||
      ::getsockname(bound.fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (bound.fd >= 0) ::close(bound.fd);
    throw std::runtime_error(failure);
  }
  bound.port = ntohs(address.sin_port);
  return bound;
}

}  // namespace loopback
