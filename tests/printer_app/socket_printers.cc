// SPDX-License-Identifier: Apache-2.0
#include "socket_printers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace qvtest {
namespace {

// A listening socket on `port` of 127.0.0.1 (a free one when 0) with a
// small receive buffer; *bound gets its port, 0 when it cannot listen.
int listen_on_loopback(int port, int* bound) {
  // The descriptor is returned even when binding fails, so the caller owns it either way and tells
  // success by *bound alone.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1, small = 4096;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // Set before listen so that accepted connections inherit the small buffer; setting it on the
  // listener later would leave earlier connections large.
  setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t len = sizeof a;
  *bound = 0;
  // getsockname writes the address back into a, which is how the port the kernel picks for port 0
  // becomes known.
  if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) == 0 && listen(listener, 8) == 0)
    *bound = ntohs(a.sin_port);
  return listener;
}

}  // namespace

silent_printer::silent_printer(int port) { listener_ = listen_on_loopback(port, &port_); }

silent_printer::~silent_printer() {
  if (connection_ >= 0) close(connection_);
  close(listener_);
}

bool silent_printer::wait_until_full(std::chrono::steady_clock::duration limit) {
  using steady = std::chrono::steady_clock;
  const auto end = steady::now() + limit;
  if (connection_ < 0) {
    pollfd p{listener_, POLLIN, 0};
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();
    if (poll(&p, 1, static_cast<int>(ms)) <= 0) return false;
    connection_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection_ < 0) return false;
  }
  // Full means four equal readings above zero, 20 ms apart: 0, 9000, 9000, 9000, 9000 counts 0, 0,
  // 1, 2, 3 and returns true. A job that has connected but sent nothing reads 0 and never counts
  // as full.
  int last = -1, unchanged = 0;
  while (steady::now() < end) {
    int waiting = 0;
    if (ioctl(connection_, FIONREAD, &waiting) != 0) return false;
    unchanged = waiting > 0 && waiting == last ? unchanged + 1 : 0;
    if (unchanged >= 3) return true;
    last = waiting;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

reading_printer::reading_printer(int port) {
  listener_ = listen_on_loopback(port, &port_);
  if (port_) reader_ = std::thread([this] { read_all(); });
}

// The shutdown wakes the poll early, which otherwise notices stop_ within 100 ms. The listener is
// closed only after the join, since the thread still polls it.
reading_printer::~reading_printer() {
  stop_ = true;
  shutdown(listener_, SHUT_RDWR);
  if (reader_.joinable()) reader_.join();
  close(listener_);
}

void reading_printer::read_all() {
  std::vector<pollfd> fds = {{listener_, POLLIN, 0}};
  while (!stop_) {
    if (poll(fds.data(), fds.size(), 100) <= 0) continue;
    // Entry 0 is the listener and is skipped. Going backwards, an erase moves only entries already
    // handled: with three entries, i is 2, then 1.
    for (size_t i = fds.size(); i-- > 1;) {
      if (!fds[i].revents) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        read_ += static_cast<size_t>(n);
      } else {
        // Zero is the sender's end and a negative count an error; both drop the connection.
        close(fds[i].fd);
        fds.erase(fds.begin() + static_cast<long>(i));
      }
    }
    if (fds[0].revents & POLLIN) {
      const int c = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0) fds.push_back({c, POLLIN, 0});
    }
  }
  for (size_t i = 1; i < fds.size(); ++i) close(fds[i].fd);
}

}  // namespace qvtest
