// fakewv-send: asks a stand-in browser, from outside its process, to raise an
// event through the handlers its host registered.
//
//   fakewv-send [--host HWND] [--pid PID] list
//   fakewv-send [--host HWND] [--pid PID] message TEXT
//   fakewv-send [--host HWND] [--pid PID] message-file PATH   (UTF-8 text)
//   fakewv-send [--host HWND] [--pid PID] permission [URI]
//
// It finds the stand-in's page windows (protocol.h) among the children of
// every top-level window, narrowed to one host window or one process, and
// sends the request with WM_COPYDATA. Exit status: 0 sent (or listed),
// 1 usage, 2 not exactly one page window matched, 3 the page refused.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32_utf.h"
#include "protocol.h"

namespace {

using namespace hx::fakewv;

struct Filter {
  HWND host = nullptr;
  DWORD pid = 0;
};

struct Page {
  HWND page;
  HWND host;
  DWORD pid;
  DWORD tid;
};

bool isPageWindow(HWND window) {
  wchar_t className[64] = {};
  GetClassNameW(window, className, static_cast<int>(std::size(className)));
  return std::wcscmp(className, kPageWindowClass) == 0;
}

struct Search {
  Filter filter;
  std::vector<Page> found;
};

BOOL CALLBACK onChild(HWND child, LPARAM context) {
  auto& search = *reinterpret_cast<Search*>(context);
  if (!isPageWindow(child)) return TRUE;
  Page page{child, GetAncestor(child, GA_ROOT), 0, 0};
  page.tid = GetWindowThreadProcessId(child, &page.pid);
  if ((!search.filter.host || search.filter.host == page.host) && (!search.filter.pid || search.filter.pid == page.pid))
    search.found.push_back(page);
  return TRUE;
}

BOOL CALLBACK onTopLevel(HWND window, LPARAM context) {
  EnumChildWindows(window, onChild, context);
  return TRUE;
}

std::vector<Page> findPages(const Filter& filter) {
  Search search{filter, {}};
  EnumWindows(onTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring windowText(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

int list(const std::vector<Page>& pages) {
  for (const Page& p : pages) {
    std::printf("page=%p host=%p pid=%lu tid=%lu address=%s\n", static_cast<void*>(p.page),
                static_cast<void*>(p.host), p.pid, p.tid, hx::toUtf8(windowText(p.page)).c_str());
  }
  return 0;
}

int send(const std::vector<Page>& pages, Request request, const std::wstring& text) {
  if (pages.size() != 1) {
    std::fprintf(stderr, "fakewv-send: %zu stand-in page windows match, need exactly one\n", pages.size());
    return 2;
  }
  COPYDATASTRUCT data{request, static_cast<DWORD>(text.size() * sizeof(wchar_t)), const_cast<wchar_t*>(text.data())};
  DWORD_PTR accepted = FALSE;
  if (!SendMessageTimeoutW(pages[0].page, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000,
                           &accepted) ||
      !accepted) {
    std::fprintf(stderr, "fakewv-send: the page window %p did not accept the request\n",
                 static_cast<void*>(pages[0].page));
    return 3;
  }
  return 0;
}

bool readUtf8File(const wchar_t* path, std::wstring& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  text = hx::toWide(bytes);
  return true;
}

int usage() {
  std::fprintf(stderr,
               "usage: fakewv-send [--host HWND] [--pid PID] list | message TEXT | message-file PATH | "
               "permission [URI]\n");
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Filter filter;
  int i = 1;
  for (; i + 1 < argc && argv[i][0] == L'-'; i += 2) {
    if (std::wcscmp(argv[i], L"--host") == 0) {
      filter.host = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoull(argv[i + 1], nullptr, 0)));
    } else if (std::wcscmp(argv[i], L"--pid") == 0) {
      filter.pid = std::wcstoul(argv[i + 1], nullptr, 0);
    } else {
      return usage();
    }
  }
  if (i >= argc) return usage();
  const std::wstring command = argv[i];
  const wchar_t* argument = i + 1 < argc ? argv[i + 1] : nullptr;
  const auto pages = findPages(filter);

  if (command == L"list") return list(pages);
  if (command == L"message" && argument) return send(pages, kRaiseWebMessage, argument);
  if (command == L"message-file" && argument) {
    std::wstring text;
    if (!readUtf8File(argument, text)) {
      std::fprintf(stderr, "fakewv-send: cannot read %s\n", hx::toUtf8(argument).c_str());
      return 1;
    }
    return send(pages, kRaiseWebMessage, text);
  }
  if (command == L"permission") return send(pages, kRaisePermissionRequest, argument ? argument : L"");
  return usage();
}
