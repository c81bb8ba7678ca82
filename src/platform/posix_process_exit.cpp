/*
 * _Exit skips atexit handlers and static destructors on POSIX.
 */
#include <cstdlib>

#include "platform/process_exit.h"

namespace hx {

void endProcessNow(int status) { std::_Exit(status); }

}  // namespace hx
