#pragma once

#include <filesystem>
#include <sys/types.h>

namespace tavrix::updater::testing {

// A TLS server on 127.0.0.1 with a free port and a self-signed certificate for that address,
// both made by the openssl tool (certificate files in `dir`); nothing trusts the certificate.
// It runs as a child process, so the TLS stack of the process under test is the client's only.
class TlsServer {
  public:
    explicit TlsServer(const std::filesystem::path& dir);
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;
    ~TlsServer();

    int port() const { return m_port; }

  private:
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace tavrix::updater::testing
