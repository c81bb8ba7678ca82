#include "app/win32_instance_guard.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/win32_error.h"

namespace hx {

Result<InstanceListener> InstanceListener::listen(const char* ipv4, std::uint16_t port, CreateSocket createSocket) {
  WSADATA wsa;
  if (const int rc = WSAStartup(MAKEWORD(2, 2), &wsa); rc != 0) return std::unexpected(systemError(rc));

  // Not inheritable: a child process (the runtime installer) must not keep
  // the port held after this process ends. Windows 7 before SP1 refuses the
  // flag with WSAEINVAL; SetHandleInformation below does the same there.
  SOCKET s = createSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET && WSAGetLastError() == WSAEINVAL) {
    s = createSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
  }
  if (s == INVALID_SOCKET) return std::unexpected(systemError(WSAGetLastError()));
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  InstanceListener listener{UniqueSocket(s)};

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (inet_pton(AF_INET, ipv4, &address.sin_addr) != 1) return fail("invalid guard address");
  if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == SOCKET_ERROR ||
      ::listen(s, SOMAXCONN) == SOCKET_ERROR) {
    return std::unexpected(systemError(WSAGetLastError()));
  }
  return listener;
}

}  // namespace hx
