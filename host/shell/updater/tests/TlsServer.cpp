/*
 * Runs "openssl s_server" as a child process on a loopback port, with a certificate made on the
 * spot. The constructor first creates key and certificate, then picks a port, forks, and waits
 * until the port accepts connections; the certificate files have to exist before the child reads
 * them. The destructor ends the child and reaps it.
 */
#include "TlsServer.hpp"

#include "LoopbackServer.hpp"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tavrix::updater::testing {
namespace {

// Probes with a bare TCP connection and drops it at once; no TLS handshake takes place.
bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

} // namespace

TlsServer::TlsServer(const std::filesystem::path& dir) {
    const auto key = dir / "tls-key.pem";
    const auto certificate = dir / "tls-certificate.pem";
    // -nodes leaves the key unencrypted, so the server starts without asking for a passphrase. The
    // alternative name carries the IP address, so the certificate does match the host that clients
    // connect to.
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key.string() + "' -out '" + certificate.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("openssl could not make a test certificate");
    }
    // The port must be known before the server starts, because it is passed on the command line
    // and clients need the same number.
    m_port = closed_port();
    const std::string accept = "127.0.0.1:" + std::to_string(m_port);
    m_pid = ::fork();
    // The child either becomes openssl or leaves through _exit, which skips the exit handlers and
    // buffered output it inherited from the parent.
    if (m_pid == 0) {
        // A test process that dies without its destructors (a sanitizer report) takes it along.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execlp("openssl", "openssl", "s_server", "-quiet", "-accept", accept.c_str(), "-cert",
                 certificate.c_str(), "-key", key.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (m_pid < 0) {
        throw std::runtime_error("fork");
    }
    // Makes up to 100 attempts with 50 ms between them, about five seconds in all, and stops at
    // the first connection that succeeds.
    for (int i = 0; i < 100 && !accepts(m_port); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

TlsServer::~TlsServer() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

} // namespace tavrix::updater::testing
