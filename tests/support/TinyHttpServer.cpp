/*
 * Listens on a loopback ephemeral port and serves connections one at a time on its own thread; Run
 * polls with 50 ms timeouts so the destructor's Quit_ is seen soon, and Requests_ is guarded by M_
 * because tests read it from their own thread.
 */
#include "tests/support/TinyHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace orv::test {

TTinyHttpServer::TTinyHttpServer(std::string Reply, bool Stall) : Reply_(std::move(Reply)), Stall_(Stall) {
    Fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, read back with getsockname.
    A.sin_port = 0;
    ::bind(Fd_, reinterpret_cast<sockaddr*>(&A), sizeof A);
    ::listen(Fd_, 8);
    socklen_t L = sizeof A;
    ::getsockname(Fd_, reinterpret_cast<sockaddr*>(&A), &L);
    Port_ = ntohs(A.sin_port);
    Thread_ = std::thread([this] { Run(); });
}

TTinyHttpServer::~TTinyHttpServer() {
    Quit_ = true;
    Thread_.join();
    ::close(Fd_);
}

std::vector<std::string> TTinyHttpServer::Requests() {
    std::lock_guard<std::mutex> L(M_);
    return Requests_;
}

void TTinyHttpServer::Run() {
    while (!Quit_) {
        pollfd P{Fd_, POLLIN, 0};
        if (::poll(&P, 1, 50) <= 0) continue;
        const int C = ::accept(Fd_, nullptr, nullptr);
        if (C < 0) continue;
        std::string Req;
        char Buf[4096];
        // Reads until the blank line that ends the head; a body after it is not waited for, and a
        // closed connection ends reading early.
        while (Req.find("\r\n\r\n") == std::string::npos && !Quit_) {
            pollfd Q{C, POLLIN, 0};
            if (::poll(&Q, 1, 50) <= 0) continue;
            const ssize_t N = ::recv(C, Buf, sizeof Buf, 0);
            if (N <= 0) break;
            Req.append(Buf, static_cast<std::size_t>(N));
        }
        {
            std::lock_guard<std::mutex> L(M_);
            Requests_.push_back(Req);
        }
        while (Stall_ && !Quit_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::size_t Sent = 0;
        while (Sent < Reply_.size()) {
            // MSG_NOSIGNAL keeps a client that hung up from raising SIGPIPE in the test process.
            const ssize_t N = ::send(C, Reply_.data() + Sent, Reply_.size() - Sent, MSG_NOSIGNAL);
            if (N <= 0) break;
            Sent += static_cast<std::size_t>(N);
        }
        ::close(C);
    }
}

}  // namespace orv::test
