// Stand-in for the WebView2 runtime installer. It records how it was started
// (command line, working directory, what its standard streams are) as JSON
// lines in the journal that HX_FAKE_INSTALLER_JOURNAL names, then waits until
// the file HX_FAKE_INSTALLER_RELEASE exists (when that is set), records its
// end and exits with HX_FAKE_INSTALLER_EXIT (default 0).

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Empty when the variable is unset, empty, or 4096 characters or longer. A buffer that is too
// small makes the call return the size it needs, which fails the n < 4096 test.
std::wstring env(const wchar_t* name) {
  wchar_t buffer[4096];
  const DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
  return n && n < 4096 ? std::wstring(buffer, n) : std::wstring();
}

// Works in two passes: the first measures the UTF-8 length, and the second fills a string of
// exactly that size. Empty input returns early, because a zero length would make the call fail.
std::string utf8(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string jsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

const char* streamKind(DWORD which) {
  HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return "none";
  switch (GetFileType(h)) {
    case FILE_TYPE_CHAR: return "char";
    case FILE_TYPE_DISK: return "disk";
    case FILE_TYPE_PIPE: return "pipe";
    default: return "unknown";
  }
}

// Reopens the journal for each line in append mode with shared read and write, so a test can read
// it meanwhile. An unset path or a failed open drops the line without notice.
void journal(const std::string& line) {
  const std::wstring path = env(L"HX_FAKE_INSTALLER_JOURNAL");
  if (path.empty()) return;
  HANDLE f = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  const std::string record = line + "\n";
  DWORD written;
  WriteFile(f, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
  CloseHandle(f);
}

}  // namespace

int main() {
  wchar_t cwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, cwd);
  journal("{\"event\":\"started\",\"pid\":" + std::to_string(GetCurrentProcessId()) +
          ",\"commandLine\":" + jsonString(utf8(GetCommandLineW())) + ",\"cwd\":" + jsonString(utf8(cwd)) +
          ",\"stdin\":\"" + streamKind(STD_INPUT_HANDLE) + "\",\"stdout\":\"" + streamKind(STD_OUTPUT_HANDLE) +
          "\",\"stderr\":\"" + streamKind(STD_ERROR_HANDLE) + "\"}");

  // When set, polls every 20 ms and waits without limit until the release file appears.
  const std::wstring release = env(L"HX_FAKE_INSTALLER_RELEASE");
  while (!release.empty() && GetFileAttributesW(release.c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(20);

  // _wtoi yields 0 for an unset or non-numeric value, which gives the default status.
  const int status = _wtoi(env(L"HX_FAKE_INSTALLER_EXIT").c_str());
  journal("{\"event\":\"ended\",\"status\":" + std::to_string(status) + "}");
  return status;
}
