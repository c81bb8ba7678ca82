#include <windows.h>

#include <cstdlib>

#include "platform/process_exit.h"

namespace hx {

void endProcessNow(int status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  std::_Exit(status);  // not reached: the process is gone
}

}  // namespace hx
