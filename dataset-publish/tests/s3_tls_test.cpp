// HTTPS to the object store trusts only the carried roots: a loopback server whose certificate
// comes from an authority made here is refused, even when the environment's certificate variables
// name that authority.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "dataset_publish/s3_store.hpp"
#include "plane_fixtures.hpp"

extern char** environ;

namespace {

using namespace plane_test;

// Makes ca.pem, server.pem and server.key (for 127.0.0.1) and certs/, a hashed folder of the CA.
void make_authority(const fs::path& dir) {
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
  ASSERT_EQ(std::system(script.c_str()), 0);
}

// Answers "ok" to every request that completes a TLS handshake, and counts the handshakes that
// completed. A handshake is counted before its request is read, so a client that has its answer
// always finds it counted; a client that refuses the certificate never completes one.
class TlsServer {
 public:
  explicit TlsServer(const fs::path& dir) {
    context_ = SSL_CTX_new(TLS_server_method());
    if (!context_ ||
        SSL_CTX_use_certificate_file(context_, (dir / "server.pem").c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(context_, (dir / "server.key").c_str(), SSL_FILETYPE_PEM) != 1) {
      throw std::runtime_error("TLS server: cannot load its certificate");
    }
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("TLS server: cannot listen");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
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

size_t discard(char*, size_t size, size_t count, void*) {
  return size * count;
}

void expect_refused(const fs::path& dir) {
  TlsServer server(dir);

  // The server and its certificate are sound: a client that trusts the authority is answered.
  CURL* control = curl_easy_init();
  curl_easy_setopt(control, CURLOPT_URL, (server.url() + "/").c_str());
  curl_easy_setopt(control, CURLOPT_CAINFO, (dir / "ca.pem").c_str());
  curl_easy_setopt(control, CURLOPT_PROXY, "");
  curl_easy_setopt(control, CURLOPT_WRITEFUNCTION, discard);
  EXPECT_EQ(curl_easy_perform(control), CURLE_OK);
  curl_easy_cleanup(control);
  EXPECT_EQ(server.handshakes(), 1);

  TempDir cache;
  auto store = S3ObjectStore::create(S3Settings{.endpoint = server.url(),
                                                .bucket = "b",
                                                .region = "garage",
                                                .access_key_id = "",
                                                .secret_access_key = "",
                                                .cache_dir = cache.path()})
                   .value();
  auto got = store->get("k");
  ASSERT_FALSE(got.has_value());
  std::string text = got.error().to_string();
  EXPECT_TRUE(text.starts_with("s3: get_object: DispatchFailure { curl_code: 60, ")) << text;
  auto put = store->put_replace("k", "v");
  ASSERT_FALSE(put.has_value());
  EXPECT_EQ(put.error().to_string(), "s3: dispatch failure");
  EXPECT_EQ(server.handshakes(), 1);
}

TEST(CarriedTrust, RefusesAnAuthorityTheEnvironmentTrusts) {
  if (const char* inner = std::getenv("TV_TLS_TEST_DIR")) {
    expect_refused(inner);
    return;
  }
  TempDir dir;
  make_authority(dir.path());
  expect_refused(dir.path());

  // Once more in a fresh process whose certificate variables name the authority, since the
  // variables are read by the TLS library itself and this process's environment stays untouched.
  std::vector<std::string> env = {"TV_TLS_TEST_DIR=" + dir.path().string(),
                                  "SSL_CERT_FILE=" + (dir / "ca.pem").string(),
                                  "SSL_CERT_DIR=" + (dir / "certs").string()};
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  for (char** entry = environ; *entry; ++entry) envp.push_back(*entry);
  envp.push_back(nullptr);
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=CarriedTrust.RefusesAnAuthorityTheEnvironmentTrusts";
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t child;
  ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the inner run failed";
}

}  // namespace
