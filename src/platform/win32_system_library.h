#pragma once
// System DLLs loaded at run time come from the system folder, by full path:
// never by bare name, which would search the program's folder and the
// working directory first, where any file of that name would be loaded.

#include <windows.h>

#include "platform/error.h"

namespace hx {

// <system folder>\<fileName>, loaded; the error when the system folder cannot
// be read or the file does not load there. The caller frees the module or
// keeps it loaded for the life of the process.
[[nodiscard]] Result<HMODULE> loadSystemLibrary(const wchar_t* fileName);

}  // namespace hx
