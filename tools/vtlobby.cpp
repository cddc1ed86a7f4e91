// The lobby service on localhost: accounts, matches, friends and invitations
// in memory, answered over ENet. Usage: vtlobby [port] (default 30930). Runs
// until killed; prints "vtlobby listening <port>" once it listens.
// Every other account is a player's friend, online while signed in (a client
// that goes away signed in is logged out).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/LobbyService.h"

int main(int argc, char** argv) {
  unsigned long port = 30930;
  if (argc > 1) {
    char* end = nullptr;
    port = std::strtoul(argv[1], &end, 10);
    if (!end || *end != '\0' || port > 65535) {
      std::fprintf(stderr, "vtlobby: bad port \"%s\"\n", argv[1]);
      return 2;
    }
  }
  plat::LobbyService service(static_cast<uint16_t>(port));
  if (!service.Listening()) {
    std::fprintf(stderr, "vtlobby: cannot listen on 127.0.0.1:%lu\n", port);
    return 1;
  }
  std::printf("vtlobby listening %u\n", static_cast<unsigned>(service.Port()));
  std::fflush(stdout);
  for (;;) service.Serve(100);
}
