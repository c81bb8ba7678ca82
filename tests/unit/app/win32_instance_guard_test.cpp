// The single-instance guard's socket on every Windows the program targets:
// Windows 7 before SP1 refuses WSA_FLAG_NO_HANDLE_INHERIT with WSAEINVAL.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <vector>

#include "app/win32_instance_guard.h"
#include "platform/win32_error.h"

namespace hx {
namespace {

struct SocketCase {
  const char* name;
  int refuseTheFlagWith;  // 0: the flag is taken
  int refuseEveryCallWith;
  bool listens;
  std::vector<DWORD> flagsAsked;
};

// The stand-in over WSASocketW sees one case at a time.
const SocketCase* current = nullptr;
// The flags actually passed on each call, in order; each case clears it before listening.
std::vector<DWORD> flagsAsked;
// The socket the real WSASocketW last returned, kept so the test can connect to it and read its
// handle flags.
SOCKET made = INVALID_SOCKET;

// A refusal of every call takes precedence over a refusal of the flag. In the Windows 7 case the
// first call, with the flag, fails with WSAEINVAL, and the second, with flags 0, reaches
// WSASocketW and is recorded.
SOCKET WSAAPI socketAsTheCaseSays(int family, int type, int protocol, LPWSAPROTOCOL_INFOW info, GROUP group,
                                  DWORD flags) {
  flagsAsked.push_back(flags);
  const int refusal = current->refuseEveryCallWith
                          ? current->refuseEveryCallWith
                          : ((flags & WSA_FLAG_NO_HANDLE_INHERIT) ? current->refuseTheFlagWith : 0);
  if (refusal) {
    WSASetLastError(refusal);
    return INVALID_SOCKET;
  }
  return made = WSASocketW(family, type, protocol, info, group, flags);
}

const SocketCase kCases[] = {
    {"a system that takes the flag", 0, 0, true, {WSA_FLAG_NO_HANDLE_INHERIT}},
    {"Windows 7 before SP1: the flag refused", WSAEINVAL, 0, true, {WSA_FLAG_NO_HANDLE_INHERIT, 0}},
    {"no socket at all: no second try", 0, WSAEMFILE, false, {WSA_FLAG_NO_HANDLE_INHERIT}},
};

// Reads the address the listener is bound to, where port 0 became a real port, and connects a
// fresh client to it. The result is true only if connect succeeded; the client is closed either
// way.
bool acceptsConnections(SOCKET listening) {
  sockaddr_in address{};
  int length = sizeof address;
  if (getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
  const SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  const bool connected = connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  closesocket(client);
  return connected;
}

TEST(Win32InstanceGuard, ListensWithOrWithoutTheNoInheritFlagAndNeverLetsTheSocketBeInherited) {
  for (const SocketCase& c : kCases) {
    SCOPED_TRACE(c.name);
    current = &c;
    flagsAsked.clear();
    made = INVALID_SOCKET;
    // Port 0: any free port, so the program's own may be in use meanwhile.
    auto listener = InstanceListener::listen("127.0.0.1", 0, socketAsTheCaseSays);
    EXPECT_EQ(flagsAsked, c.flagsAsked);
    if (!c.listens) {
      ASSERT_FALSE(listener);
      // The listener's error must read the same as systemError of the refused code, so the WSA
      // error reaches the caller unchanged.
      EXPECT_EQ(listener.error().message(), systemError(static_cast<std::uint32_t>(c.refuseEveryCallWith)).message());
      continue;
    }
    ASSERT_TRUE(listener) << listener.error().message();
    EXPECT_TRUE(acceptsConnections(made));
    DWORD handleFlags = 0;
    // Checked in every listening case, including the one where the socket was made with flags 0:
    // the inherit bit must be clear either way.
    ASSERT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(made), &handleFlags));
    EXPECT_EQ(handleFlags & HANDLE_FLAG_INHERIT, 0u) << "the runtime installer must not hold the port";
    listener->close();
  }
}

}  // namespace
}  // namespace hx
