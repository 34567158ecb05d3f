// A host descriptor owned by one scope: closed when the owner goes.
#pragma once

#include <utility>

#include "dos/host/host.h"

namespace dos::host {

class Descriptor {
 public:
  Descriptor() = default;
  Descriptor(Host& host, int fd) : host_(&host), fd_(fd) {}
  // Takes the descriptor of an outcome; none when the call failed.
  Descriptor(Host& host, const Outcome<int>& fd) : host_(&host), fd_(fd.ok() ? *fd : -1) {}
  ~Descriptor() { reset(); }
  Descriptor(Descriptor&& other) noexcept
      : host_(std::exchange(other.host_, nullptr)), fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      reset();
      host_ = std::exchange(other.host_, nullptr);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0 && host_) (void)host_->close(fd_);
    fd_ = -1;
  }

 private:
  Host* host_ = nullptr;
  int fd_ = -1;
};

}  // namespace dos::host
