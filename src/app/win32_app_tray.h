#pragma once
// The tray of the real program: its handlers pointed at the process's tray,
// the browser windows and the product icon.

namespace hx {

// Call once before runTray(onAppReady, onAppExit).
void connectTrayHandlers();

}  // namespace hx
