// A small HTTP server of a test's own on 127.0.0.1 (an ephemeral port): it answers every
// connection with one fixed reply and keeps the request heads it read.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orv::test {

// Answers every connection with Reply after reading the request head; with Stall it reads
// the request and then sends nothing until it is destroyed.
class TTinyHttpServer {
public:
    explicit TTinyHttpServer(std::string Reply, bool Stall = false);
    ~TTinyHttpServer();
    TTinyHttpServer(const TTinyHttpServer&) = delete;
    TTinyHttpServer& operator=(const TTinyHttpServer&) = delete;

    std::string Base() const { return "127.0.0.1:" + std::to_string(Port_); }
    int Port() const { return Port_; }
    std::vector<std::string> Requests();

private:
    void Run();
    std::string Reply_;
    bool Stall_;
    int Fd_ = -1, Port_ = 0;
    std::atomic<bool> Quit_{false};
    std::thread Thread_;
    std::mutex M_;
    std::vector<std::string> Requests_;
};

}  // namespace orv::test
