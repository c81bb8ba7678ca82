#pragma once
// The single-instance guard: a listening loopback socket that only holds its
// port. It never accepts, reads or writes.

#include <cstdint>

#include "platform/error.h"
#include "platform/win32_handles.h"

namespace hx {

class InstanceListener {
 public:
  InstanceListener(InstanceListener&& other) noexcept = default;
  InstanceListener& operator=(InstanceListener&&) = delete;

  // How the socket is made: WSASocketW, or a stand-in in tests.
  using CreateSocket = decltype(&WSASocketW);

  // Listens on the IPv4 address and port with the system's default socket
  // options; any failure is returned.
  static Result<InstanceListener> listen(const char* ipv4, std::uint16_t port, CreateSocket createSocket = WSASocketW);

  void close() { socket_.reset(); }

 private:
  explicit InstanceListener(UniqueSocket socket) : socket_(std::move(socket)) {}
  UniqueSocket socket_;
};

}  // namespace hx
