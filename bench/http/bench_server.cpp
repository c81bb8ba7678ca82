// The endpoint as the benchmark runs it: the production doStartHttpServer on
// 127.0.0.1:<port>, its request log on standard output (the run script sends
// it to /dev/null).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "http/http_server.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <port>\n", argv[0]);
    return 2;
  }
  hx::doStartHttpServer(std::string("127.0.0.1:") + argv[1]);
  return 1;  // serving ended; the failure record is on standard error
}
