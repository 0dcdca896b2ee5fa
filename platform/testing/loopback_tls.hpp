#pragma once
// HTTPS on 127.0.0.1 with a certificate from an authority made on the spot, for tests showing that
// a client trusts only the roots the program carries; and a way to rerun one test in a child
// process whose environment names that authority (the TLS library reads those variables itself,
// so the test process's own environment stays untouched).
// Link OpenSSL::SSL.

#include <openssl/ssl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "loopback_socket.hpp"

extern char** environ;

namespace loopback {

// Makes ca.pem, server.pem and server.key (for 127.0.0.1) and certs/, a hashed folder of the CA,
// in `dir`; true when openssl managed all of it.
inline bool make_authority(const std::filesystem::path& dir) {
  const std::string at = "cd '" + dir.string() + "' && ";
  const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2";
  const std::string script =
      at + "openssl req -x509" + key + " -keyout ca.key -out ca.pem -subj '/CN=Loopback Test CA'" +
      " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null "
      "&& " +
      "openssl req -x509 -CA ca.pem -CAkey ca.key" + key + " -keyout server.key -out server.pem" +
      " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -addext basicConstraints=CA:FALSE "
      "2>/dev/null && " +
      "mkdir certs && cp ca.pem certs/ && openssl rehash certs";
  return std::system(script.c_str()) == 0;
}

// Answers "ok" to every request that completes a TLS handshake, and counts the handshakes that
// completed. A handshake is counted before its request is read, so a client that has its answer
// always finds it counted; a client that refuses the certificate never completes one.
class TlsServer {
 public:
  explicit TlsServer(const std::filesystem::path& dir) {
    context_ = SSL_CTX_new(TLS_server_method());
    if (!context_ ||
        SSL_CTX_use_certificate_file(context_, (dir / "server.pem").c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(context_, (dir / "server.key").c_str(), SSL_FILETYPE_PEM) != 1) {
      throw std::runtime_error("TLS server: cannot load its certificate");
    }
    BoundSocket bound = bind_loopback(8, "TLS server: cannot listen");
    listener_ = bound.fd;
    port_ = bound.port;
    thread_ = std::thread([this] { serve(); });
  }
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;
  ~TlsServer() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
    SSL_CTX_free(context_);
  }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }
  int handshakes() const { return handshakes_; }

 private:
  void serve() {
    for (int fd; (fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ::close(fd)) {
      SSL* ssl = SSL_new(context_);
      SSL_set_fd(ssl, fd);
      if (SSL_accept(ssl) == 1) {
        ++handshakes_;
        std::string head;
        char chunk[1024];
        for (int n;
             head.find("\r\n\r\n") == std::string::npos && (n = SSL_read(ssl, chunk, sizeof chunk)) > 0;)
          head.append(chunk, static_cast<size_t>(n));
        const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        SSL_write(ssl, reply, sizeof reply - 1);
        SSL_shutdown(ssl);
      }
      SSL_free(ssl);
    }
  }

  SSL_CTX* context_;
  int listener_;
  int port_ = 0;
  std::atomic<int> handshakes_ = 0;
  std::thread thread_;
};

// The variables under which the TLS library of a child process trusts the authority in `dir`.
inline std::vector<std::string> trusting_environment(const std::filesystem::path& dir) {
  return {"SSL_CERT_FILE=" + (dir / "ca.pem").string(), "SSL_CERT_DIR=" + (dir / "certs").string(),
          "CURL_CA_BUNDLE=" + (dir / "ca.pem").string()};
}

// Runs this test binary again with only `test_filter`, the process's environment and `extra`
// (which comes first, so it wins); true when that run passed.
inline bool rerun_self(const std::string& test_filter, std::vector<std::string> extra) {
  std::vector<char*> envp;
  for (auto& entry : extra) envp.push_back(entry.data());
  for (char** entry = environ; *entry; ++entry) envp.push_back(*entry);
  envp.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=" + test_filter;
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t child;
  if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return false;
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace loopback
