#pragma once
// The single-instance guard: a listening loopback socket that only holds its
// port. It never accepts, reads or writes.

#include <cstdint>

#include "platform/error.h"

namespace hx {

class InstanceListener {
 public:
  InstanceListener(InstanceListener&& other) noexcept;
  InstanceListener& operator=(InstanceListener&&) = delete;
  ~InstanceListener();

  // Listens on the IPv4 address and port with the system's default socket
  // options; any failure is returned.
  static Result<InstanceListener> listen(const char* ipv4, std::uint16_t port);

  void close();

 private:
  explicit InstanceListener(std::uintptr_t socket) : socket_(socket) {}
  std::uintptr_t socket_;
};

}  // namespace hx
