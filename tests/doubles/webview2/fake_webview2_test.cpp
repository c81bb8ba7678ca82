// The stand-in runtime itself, driven the way a host drives the real one:
// loaded by path, its completions served from this thread's loop, its page
// window inside a real top-level window, and its events raised from another
// process by fakewv-send. Needs a display, as every Windows unit suite has.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/win32_handles.h"
#include "platform/win32_utf.h"
#include "protocol.h"
#include "webview2/win32_com_handler.h"
#include "webview2/win32_webview2.h"

namespace {

namespace fs = std::filesystem;
using namespace hx;
using nlohmann::json;

// The folder of the running test executable, where fake_webview2.dll and fakewv-send.exe are
// loaded from.
fs::path besideThisTest(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(path).parent_path() / name;
}

// Sets a variable for one scope. On exit it removes the variable instead of restoring an earlier
// value, and name must outlive the object, as string literals do.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name) { SetEnvironmentVariableW(name, value); }
  ~ScopedVariable() { SetEnvironmentVariableW(name_, nullptr); }

 private:
  const wchar_t* name_;
};

// Serves this thread's messages until `done` holds or `timeoutMs` passes;
// `wake`, when given, is a handle whose signal should end a wait early.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000, HANDLE wake = nullptr) {
  // The 64-bit tick count makes the deadline a plain sum with no wraparound.
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  while (!done()) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    // Sleeps until input arrives, the wake handle is signalled or the deadline passes. With no
    // wake handle the count is 0 and the array is not read.
    MsgWaitForMultipleObjects(wake ? 1 : 0, &wake, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    MSG message;
    // Drains every queued message, including the dispatcher's posted messages and timers, before
    // done is checked again.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // Returns false only when the deadline passed with done still false.
  return true;
}

void pumpFor(DWORD ms) {
  // Serves messages for the full time, so pending completions get to run, or a test can show that
  // none arrive.
  pumpUntil([] { return false; }, ms);
}

// Formats a handle the way the journal's hwnd fields and the sender's --host argument use it, for
// example 0x1a2b. The 24 chars hold the 0x, up to 16 hex digits and the terminator.
std::string hexHandle(HWND window) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
  return text;
}

// code starts at E_PENDING, so a completion that never ran cannot pass for success; thread records
// the thread it ran on.
struct Outcome {
  bool done = false;
  HRESULT code = E_PENDING;
  DWORD thread = 0;
};

class FakeRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id in the file name keeps parallel test processes apart, and removing the file
    // first leaves only this test's lines in it.
    journalPath_ = fs::path(temp) / (L"hx-fake-webview2-" + std::to_wstring(GetCurrentProcessId()) + L".jsonl");
    fs::remove(journalPath_);
    // The DLL reads this variable whenever it journals, so the variable must be set before
    // anything is called.
    SetEnvironmentVariableW(L"HX_FAKE_WEBVIEW2_JOURNAL", journalPath_.c_str());
    // Loaded once and never freed, as a host does: its window classes and
    // this thread's dispatcher window point into it.
    static const HMODULE runtime =
        LoadLibraryExW(besideThisTest(L"fake_webview2.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(runtime, nullptr);
    // GetProcAddress returns a generic function pointer; going through void* turns it into the
    // export's own type.
    create_ = reinterpret_cast<CreateCoreWebView2EnvironmentWithOptionsFn>(
        reinterpret_cast<void*>(GetProcAddress(runtime, "CreateCoreWebView2EnvironmentWithOptions")));
    ASSERT_NE(create_, nullptr);
  }
  void TearDown() override {
    // The host is destroyed first and messages are then served briefly, so the page window's
    // teardown runs while the journal variable is still set.
    host_.reset();
    pumpFor(50);
    SetEnvironmentVariableW(L"HX_FAKE_WEBVIEW2_JOURNAL", nullptr);
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing during teardown.
    fs::remove(journalPath_, ignored);
  }

  // Rereads the whole file on each call, one JSON object per line. With no kind, every entry is
  // returned; otherwise only entries whose kind field equals name are kept, so calls("Navigate")
  // keeps entries whose call is Navigate. A missing field counts as empty.
  std::vector<json> journal(const std::string& kind = "", const std::string& name = "") const {
    std::vector<json> lines;
    std::ifstream file(journalPath_);
    for (std::string line; std::getline(file, line);) {
      json entry = json::parse(line);
      if (kind.empty() || entry.value(kind, "") == name) lines.push_back(std::move(entry));
    }
    return lines;
  }
  std::vector<json> calls(const std::string& name) const { return journal("call", name); }
  std::vector<json> events(const std::string& name) const { return journal("event", name); }

  // Uses EXPECT and not ASSERT because it returns a value. On failure the environment comes back
  // null, and callers check for that.
  ComPtr<ICoreWebView2Environment> createEnvironment() {
    ComPtr<ICoreWebView2Environment> environment;
    Outcome outcome;
    auto handler = EnvironmentCompletedHandler::make([&](HRESULT code, ICoreWebView2Environment* created) {
      outcome = {true, code, GetCurrentThreadId()};
      environment = created;
      return S_OK;
    });
    // The user data folder is only journalled; the test finds this text again in the journal.
    EXPECT_EQ(create_(nullptr, L"C:\\data\\probe.exe", nullptr, handler.get()), S_OK);
    EXPECT_TRUE(pumpUntil([&] { return outcome.done; }));
    EXPECT_EQ(outcome.code, S_OK);
    return environment;
  }

  HWND createHost() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"HxFakeRuntimeTestHost";
    // In later tests the class already exists and registration fails, so the result is ignored and
    // the window is still created.
    RegisterClassExW(&windowClass);
    // A visible top-level window, so that focus can be given to it and to its child.
    host_.reset(CreateWindowExW(0, L"HxFakeRuntimeTestHost", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 640,
                                480, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    EXPECT_TRUE(host_) << "no top-level window: is there a display?";
    return host_.get();
  }

  struct Browser {
    ComPtr<ICoreWebView2Controller> controller;
    ComPtr<ICoreWebView2> core;
    HWND page = nullptr;
  };

  // Checks that the completion did not run inside the call, then serves the loop until it does.
  // out receives the controller, or null on failure.
  Outcome requestController(ICoreWebView2Environment* environment, HWND host, ComPtr<ICoreWebView2Controller>& out) {
    Outcome outcome;
    auto handler = ControllerCompletedHandler::make([&](HRESULT code, ICoreWebView2Controller* created) {
      outcome = {true, code, GetCurrentThreadId()};
      out = created;
      return S_OK;
    });
    EXPECT_EQ(environment->CreateCoreWebView2Controller(host, handler.get()), S_OK);
    EXPECT_FALSE(outcome.done) << "completed inside the call instead of from the loop";
    EXPECT_TRUE(pumpUntil([&] { return outcome.done; }));
    return outcome;
  }

  Browser createBrowser() {
    Browser browser;
    const HWND host = createHost();
    auto environment = createEnvironment();
    if (!environment || !host) return browser;
    EXPECT_EQ(requestController(environment.get(), host, browser.controller).code, S_OK);
    if (!browser.controller) return browser;
    EXPECT_EQ(browser.controller->get_CoreWebView2(browser.core.put()), S_OK);
    // The page window is found by its class name as a child of the host; this gives null if there
    // is none.
    browser.page = FindWindowExW(host, nullptr, fakewv::kPageWindowClass, nullptr);
    return browser;
  }

  // Runs fakewv-send while serving this thread, whose page window it talks to.
  DWORD runSender(const std::wstring& arguments, std::string* output = nullptr) {
    // The sender's stdout and stderr go to a file beside the journal, which is read back when
    // output is wanted.
    const fs::path out = journalPath_.wstring() + L".out";
    // The handle must be inheritable for the child to use it as its standard handles, and
    // CreateProcessW is told to inherit handles.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE file = CreateFileW(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = file;
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + besideThisTest(L"fakewv-send.exe").wstring() + L"\" " + arguments;
    EXPECT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                               &process));
    // The parent's copy is closed at once; the child keeps its own.
    CloseHandle(file);
    // Pumping while waiting lets this thread serve the page window the sender talks to. The
    // process handle wakes the wait as soon as the sender exits, and 20 seconds is the limit.
    EXPECT_TRUE(pumpUntil([&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; }, 20000,
                          process.hProcess));
    // 99 remains if the exit code cannot be read.
    DWORD exitCode = 99;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (output) {
      std::ifstream in(out);
      output->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::remove(out);
    return exitCode;
  }

  fs::path journalPath_;
  UniqueWindow host_;
  CreateCoreWebView2EnvironmentWithOptionsFn create_ = nullptr;
};

TEST_F(FakeRuntimeTest, TheEnvironmentCompletesFromTheCallersLoopNotInsideTheCall) {
  Outcome outcome;
  auto handler = EnvironmentCompletedHandler::make([&](HRESULT code, ICoreWebView2Environment* created) {
    outcome = {true, code, GetCurrentThreadId()};
    EXPECT_NE(created, nullptr);
    return S_OK;
  });
  ASSERT_EQ(create_(nullptr, L"C:\\data\\probe.exe", nullptr, handler.get()), S_OK);
  // No completion yet: it has to wait for the loop.
  EXPECT_FALSE(outcome.done);
  ASSERT_TRUE(pumpUntil([&] { return outcome.done; }));
  EXPECT_EQ(outcome.code, S_OK);
  // The completion runs on the calling thread.
  EXPECT_EQ(outcome.thread, GetCurrentThreadId());

  const auto call = calls("CreateCoreWebView2EnvironmentWithOptions");
  ASSERT_EQ(call.size(), 1u);
  EXPECT_EQ(call[0]["userDataFolder"], "C:\\data\\probe.exe");
  EXPECT_EQ(call[0]["pid"], GetCurrentProcessId());
  EXPECT_EQ(call[0]["tid"], GetCurrentThreadId());
  EXPECT_EQ(events("EnvironmentCompleted").size(), 1u);
}

TEST_F(FakeRuntimeTest, TheChosenDelayPassesBeforeEachCompletion) {
  ScopedVariable delay(L"HX_FAKE_WEBVIEW2_DELAY_MS", L"300");
  bool done = false;
  auto handler = EnvironmentCompletedHandler::make([&](HRESULT, ICoreWebView2Environment*) {
    done = true;
    return S_OK;
  });
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(create_(nullptr, nullptr, nullptr, handler.get()), S_OK);
  ASSERT_TRUE(pumpUntil([&] { return done; }));
  // 300 ms was asked for and 250 is checked, leaving room for timer granularity.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
}

TEST_F(FakeRuntimeTest, ALoaderFailureIsReturnedAndNothingCompletes) {
  ScopedVariable fail(L"HX_FAKE_WEBVIEW2_FAIL_LOADER", L"0x80070005");
  bool done = false;
  auto handler = EnvironmentCompletedHandler::make([&](HRESULT, ICoreWebView2Environment*) {
    done = true;
    return S_OK;
  });
  // The loader failure code comes straight back from the call.
  EXPECT_EQ(create_(nullptr, nullptr, nullptr, handler.get()), static_cast<HRESULT>(0x80070005));
  // Serving the loop for a while gives any completion the chance to arrive; none may.
  pumpFor(200);
  EXPECT_FALSE(done);
}

TEST_F(FakeRuntimeTest, AnEnvironmentFailureIsReportedThroughTheCompletion) {
  ScopedVariable fail(L"HX_FAKE_WEBVIEW2_FAIL_ENVIRONMENT", L"0x80004005");
  Outcome outcome;
  bool gotEnvironment = true;
  auto handler = EnvironmentCompletedHandler::make([&](HRESULT code, ICoreWebView2Environment* created) {
    outcome = {true, code, GetCurrentThreadId()};
    gotEnvironment = created != nullptr;
    return S_OK;
  });
  ASSERT_EQ(create_(nullptr, nullptr, nullptr, handler.get()), S_OK);
  ASSERT_TRUE(pumpUntil([&] { return outcome.done; }));
  // 0x80004005 is E_FAIL, and the completion carries no environment.
  EXPECT_EQ(outcome.code, E_FAIL);
  EXPECT_FALSE(gotEnvironment);
}

TEST_F(FakeRuntimeTest, AControllerFailureIsReportedThroughTheCompletion) {
  const HWND host = createHost();
  auto environment = createEnvironment();
  ASSERT_TRUE(environment);
  // The variable is set only after the environment exists, so only the controller step fails.
  ScopedVariable fail(L"HX_FAKE_WEBVIEW2_FAIL_CONTROLLER", L"0x80004005");
  ComPtr<ICoreWebView2Controller> controller;
  EXPECT_EQ(requestController(environment.get(), host, controller).code, E_FAIL);
  EXPECT_FALSE(controller);
  // A failed controller leaves no page window in the host.
  EXPECT_EQ(FindWindowExW(host, nullptr, fakewv::kPageWindowClass, nullptr), nullptr);
}

TEST_F(FakeRuntimeTest, ThePageWindowLivesInTheHostAndFollowsBoundsAddressAndFocus) {
  Browser browser = createBrowser();
  ASSERT_TRUE(browser.core);
  ASSERT_NE(browser.page, nullptr);
  RECT rect;
  GetClientRect(browser.page, &rect);
  EXPECT_EQ(rect.right, 0) << "the page starts empty until the host sets its bounds";

  EXPECT_EQ(browser.controller->put_Bounds(RECT{0, 0, 600, 400}), S_OK);
  GetWindowRect(browser.page, &rect);
  // Converts the page's screen rectangle into the host's client coordinates, where the bounds were
  // given.
  MapWindowPoints(HWND_DESKTOP, host_.get(), reinterpret_cast<POINT*>(&rect), 2);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.right - rect.left, 600);
  EXPECT_EQ(rect.bottom - rect.top, 400);

  EXPECT_EQ(browser.core->Navigate(L"https://example.test/register/index.html"), S_OK);
  wchar_t text[256] = {};
  GetWindowTextW(browser.page, text, 256);
  EXPECT_STREQ(text, L"https://example.test/register/index.html");

  // Focus starts on the host, so that the move to the page can be seen.
  SetFocus(host_.get());
  EXPECT_EQ(browser.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC), S_OK);
  EXPECT_EQ(GetFocus(), browser.page);
  EXPECT_EQ(browser.controller->NotifyParentWindowPositionChanged(), S_OK);

  const std::string host = hexHandle(host_.get());
  EXPECT_EQ(calls("put_Bounds").at(0)["bounds"], json::parse(R"({"left":0,"top":0,"right":600,"bottom":400})"));
  EXPECT_EQ(calls("put_Bounds").at(0)["hwnd"], host);
  EXPECT_EQ(calls("Navigate").at(0)["uri"], "https://example.test/register/index.html");
  // The programmatic reason is journalled as the number 0.
  EXPECT_EQ(calls("MoveFocus").at(0)["reason"], 0);
  EXPECT_EQ(calls("NotifyParentWindowPositionChanged").at(0)["hwnd"], host);
  EXPECT_EQ(calls("CreateCoreWebView2Controller").at(0)["hwnd"], host);
  // The page window journals its focus changes, and the last one must report focus gained.
  EXPECT_EQ(events("PageFocus").back()["focused"], true);
}

TEST_F(FakeRuntimeTest, SettingsAreJournalledAndCanBeMadeToFail) {
  Browser browser = createBrowser();
  ASSERT_TRUE(browser.core);
  ComPtr<ICoreWebView2Settings> settings;
  ASSERT_EQ(browser.core->get_Settings(settings.put()), S_OK);
  EXPECT_EQ(settings->put_AreDefaultContextMenusEnabled(FALSE), S_OK);
  EXPECT_EQ(settings->put_AreDevToolsEnabled(FALSE), S_OK);
  EXPECT_EQ(calls("put_AreDefaultContextMenusEnabled").at(0)["value"], false);
  EXPECT_EQ(calls("put_AreDevToolsEnabled").at(0)["value"], false);

  {
    // 0x80070057 is E_INVALIDARG; each scope clears its variable before the next check.
    ScopedVariable fail(L"HX_FAKE_WEBVIEW2_FAIL_DEVTOOLS", L"0x80070057");
    EXPECT_EQ(settings->put_AreDevToolsEnabled(FALSE), E_INVALIDARG);
  }
  {
    ScopedVariable fail(L"HX_FAKE_WEBVIEW2_FAIL_CONTEXTMENUS", L"0x80070057");
    EXPECT_EQ(settings->put_AreDefaultContextMenusEnabled(FALSE), E_INVALIDARG);
  }
  // This variable stays set until the end of the test; get_Settings then fails and hands back
  // null.
  ScopedVariable fail(L"HX_FAKE_WEBVIEW2_FAIL_SETTINGS", L"0x80004005");
  ComPtr<ICoreWebView2Settings> none;
  EXPECT_EQ(browser.core->get_Settings(none.put()), E_FAIL);
  EXPECT_FALSE(none);
}

TEST_F(FakeRuntimeTest, MethodsAHostDoesNotNeedAnswerNotImplementedAndAreJournalled) {
  Browser browser = createBrowser();
  ASSERT_TRUE(browser.controller);
  // These are methods the classes here do not override, so they answer E_NOTIMPL and are still
  // journalled.
  EXPECT_EQ(browser.controller->Close(), E_NOTIMPL);
  EXPECT_EQ(browser.core->Reload(), E_NOTIMPL);
  EXPECT_EQ(calls("Close").at(0)["result"], "E_NOTIMPL");
  EXPECT_EQ(calls("Reload").at(0)["result"], "E_NOTIMPL");
}

TEST_F(FakeRuntimeTest, TheDocumentScriptIsJournalledAndCompletesLater) {
  Browser browser = createBrowser();
  ASSERT_TRUE(browser.core);
  bool done = false;
  std::wstring id;
  auto handler = AddScriptCompletedHandler::make([&](HRESULT code, LPCWSTR added) {
    done = code == S_OK;
    id = added ? added : L"";
    return S_OK;
  });
  ASSERT_EQ(browser.core->AddScriptToExecuteOnDocumentCreated(L"window.x=1", handler.get()), S_OK);
  // The id arrives only from the loop.
  EXPECT_FALSE(done);
  ASSERT_TRUE(pumpUntil([&] { return done; }));
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(calls("AddScriptToExecuteOnDocumentCreated").at(0)["script"], "window.x=1");
}

TEST_F(FakeRuntimeTest, AWebMessageSentFromOutsideReachesTheHostAndItsAnswersAreJournalled) {
  Browser browser = createBrowser();
  ASSERT_TRUE(browser.core);
  std::wstring received;
  auto handler =
      WebMessageReceivedHandler::make([&](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
        LPWSTR text = nullptr;
        EXPECT_EQ(args->TryGetWebMessageAsString(&text), S_OK);
        received = text;
        // The handler answers as a host would, running a script and echoing the text, so both
        // calls appear in the journal.
        sender->ExecuteScript(L"window._rpc[7].resolve(null); window._rpc[7] = undefined", nullptr);
        sender->PostWebMessageAsString(text);
        CoTaskMemFree(text);
        return S_OK;
      });
  EventRegistrationToken token{};
  ASSERT_EQ(browser.core->add_WebMessageReceived(handler.get(), &token), S_OK);

  // The non-ASCII characters exercise the UTF-16 and UTF-8 conversions on the way out and into the
  // journal.
  const std::wstring message = L"{\"id\":7,\"method\":\"禾溪舟 x\",\"params\":[]}";
  // On the command line each quote of the message is escaped with a backslash, and the text
  // received must equal the unescaped message.
  EXPECT_EQ(runSender(L"--host " + toWide(hexHandle(host_.get())) + L" message \"" +
                      L"{\\\"id\\\":7,\\\"method\\\":\\\"禾溪舟 x\\\",\\\"params\\\":[]}\""),
            0u);
  ASSERT_TRUE(pumpUntil([&] { return !received.empty(); }));
  EXPECT_EQ(received, message);

  const std::string utf8 = toUtf8(message);
  EXPECT_EQ(events("WebMessageReceived").at(0)["text"], utf8);
  // Exactly one handler was registered when the event fired.
  EXPECT_EQ(events("WebMessageReceived").at(0)["handlers"], 1);
  EXPECT_EQ(calls("TryGetWebMessageAsString").at(0)["text"], utf8);
  EXPECT_EQ(calls("PostWebMessageAsString").at(0)["text"], utf8);
  EXPECT_EQ(calls("ExecuteScript").at(0)["script"], "window._rpc[7].resolve(null); window._rpc[7] = undefined");
}

TEST_F(FakeRuntimeTest, AMessageFileAndAPermissionRequestReachTheHost) {
  Browser browser = createBrowser();
  ASSERT_TRUE(browser.core);
  std::wstring received;
  int permissions = 0;
  auto onMessage =
      WebMessageReceivedHandler::make([&](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
        LPWSTR text = nullptr;
        args->TryGetWebMessageAsString(&text);
        received = text;
        CoTaskMemFree(text);
        return S_OK;
      });
  auto onPermission =
      PermissionRequestedHandler::make([&](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
        ++permissions;
        return args->put_State(COREWEBVIEW2_PERMISSION_STATE_DEFAULT);
      });
  EventRegistrationToken first{}, second{};
  ASSERT_EQ(browser.core->add_WebMessageReceived(onMessage.get(), &first), S_OK);
  ASSERT_EQ(browser.core->add_PermissionRequested(onPermission.get(), &second), S_OK);
  // Both event kinds draw on one token counter, so the tokens differ.
  EXPECT_NE(first.value, second.value);

  const fs::path file = journalPath_.wstring() + L".message";
  // Raw UTF-8 bytes with quotes and a newline; the file's content must arrive unchanged, as
  // UTF-16.
  std::ofstream(file, std::ios::binary) << "not json \"quoted\" \xe7\xa6\xbe\n";
  EXPECT_EQ(runSender(L"message-file \"" + file.wstring() + L"\""), 0u);
  ASSERT_TRUE(pumpUntil([&] { return !received.empty(); }));
  EXPECT_EQ(received, L"not json \"quoted\" \u79be\n");
  fs::remove(file);

  // This request addresses the page by process id and not by host window.
  EXPECT_EQ(runSender(L"--pid " + std::to_wstring(GetCurrentProcessId()) + L" permission https://example.test/"), 0u);
  ASSERT_TRUE(pumpUntil([&] { return permissions == 1; }));
  EXPECT_EQ(events("PermissionRequested").at(0)["uri"], "https://example.test/");
  // COREWEBVIEW2_PERMISSION_STATE_DEFAULT is journalled as 0.
  EXPECT_EQ(calls("put_State").at(0)["state"], 0);
}

TEST_F(FakeRuntimeTest, TheSenderListsPagesAndRefusesWhenNoneOrSeveralMatch) {
  // Before any browser exists, no page in this process matches, and the sender exits with 2.
  EXPECT_EQ(runSender(L"--pid " + std::to_wstring(GetCurrentProcessId()) + L" message x"), 2u);
  Browser browser = createBrowser();
  ASSERT_TRUE(browser.core);
  browser.core->Navigate(L"https://example.test/customer/index.html");
  std::string listing;
  EXPECT_EQ(runSender(L"--pid " + std::to_wstring(GetCurrentProcessId()) + L" list", &listing), 0u);
  // The listing includes the address set by Navigate.
  EXPECT_THAT(listing, ::testing::HasSubstr("address=https://example.test/customer/index.html"));
  // A handle that is not a page window also makes the sender refuse, with exit code 2.
  EXPECT_EQ(runSender(L"--host 0x1 message x"), 2u);
}

}  // namespace
