// The loader against the stand-in runtime, in both of its places: beside the
// program as WebView2Loader.dll, and registered in the registry the way the
// installed runtime registers itself. Each case copies the probe host into a
// folder of its own, so only that folder decides what stands beside it.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The key the loader opens under each registry root; only its EBWebView value, which names the
// runtime folder, is read or written here.
constexpr wchar_t kClientStateKey[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
// Chosen by pointer width: a 64-bit test build installs the engine under x64 and a 32-bit build
// under x86.
constexpr const wchar_t* kEngineArch = sizeof(void*) == 8 ? L"x64" : L"x86";
// Passed to the probe as text and compared verbatim against what the journal records.
constexpr wchar_t kUserDataFolder[] = L"C:\\Users\\u\\AppData\\Roaming\\shell.exe";

// GetModuleFileNameW with a null module names the running test executable, so the probe and the
// DLL are expected in its folder.
fs::path besideThisTest(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(path).parent_path() / name;
}

class TempFolder {
 public:
  // The process id and a per-process counter keep folders apart across concurrent test processes
  // and successive fixtures in one process.
  TempFolder() {
    static int counter = 0;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    path_ = fs::path(temp) / (L"hx-webview2-loader-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++counter));
    fs::create_directories(path_);
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Where the runtime registers itself, as the loader reads it.
struct Registration {
  const char* name;
  HKEY root;
  REGSAM view;
};
// KEY_WOW64_32KEY selects the 32-bit view of the machine-wide hive, and 0 selects the process's
// own view; in a 32-bit process these two rows can name the same key.
const Registration kRegistrations[] = {
    {"MachineWide32BitView", HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY},
    {"MachineWideNativeView", HKEY_LOCAL_MACHINE, 0},
    {"PerUser", HKEY_CURRENT_USER, 0},
};

// A location counts as registered only if the key opens and holds an EBWebView value; the value's
// data is not read, and any open failure gives false.
bool isRegistered(const Registration& at) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(at.root, kClientStateKey, 0, KEY_QUERY_VALUE | at.view, &key) != ERROR_SUCCESS) return false;
  const bool present = RegQueryValueExW(key, L"EBWebView", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return present;
}

// Found by argument-dependent lookup, so gtest prints a parameter by its name rather than by its
// bytes.
void PrintTo(const Registration& at, std::ostream* os) { *os << at.name; }

// Registers a runtime folder for the life of the object.
class RegisteredRuntime {
 public:
  // Failures are EXPECTs, so the case keeps running after one. The size includes the terminator: a
  // 10-character folder is stored as (10 + 1) * 2 = 22 bytes.
  RegisteredRuntime(const Registration& at, const std::wstring& folder) : at_(at) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(at.root, kClientStateKey, 0, nullptr, 0, KEY_SET_VALUE | at.view, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, L"EBWebView", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                             static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // Deletes the whole ClientState key in that view, so SetUp's clean-registry check holds for the
  // next case.
  ~RegisteredRuntime() { RegDeleteKeyExW(at_.root, kClientStateKey, at_.view, 0); }

 private:
  Registration at_;
};

class ScopedEnvironmentVariable {
 public:
  // CreateProcessW is called with a null environment, so the probe, and any DLL it loads, inherits
  // the variable.
  ScopedEnvironmentVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
    SetEnvironmentVariableW(name, value.c_str());
  }
  // Removes the variable instead of restoring an earlier value.
  ~ScopedEnvironmentVariable() { SetEnvironmentVariableW(name_, nullptr); }

 private:
  // Only the pointer is kept; every caller passes a string literal.
  const wchar_t* name_;
};

// report holds the probe's key=value lines; journal holds one JSON object for each line of the
// file named by HX_FAKE_WEBVIEW2_JOURNAL.
struct ProbeRun {
  std::map<std::string, std::string> report;
  std::vector<json> journal;
  // Lines without a "call" field compare as "" and are never returned.
  std::vector<json> calls(const std::string& name) const {
    std::vector<json> found;
    for (const json& line : journal)
      if (line.value("call", "") == name) found.push_back(line);
    return found;
  }
};

class LoaderTest : public ::testing::Test {
 protected:
  // The ASSERT ends the case before the registry is written, and the probe is copied so that only
  // app_ decides what stands beside it.
  void SetUp() override {
    for (const Registration& at : kRegistrations)
      ASSERT_FALSE(isRegistered(at)) << "a runtime is already registered (" << at.name
                                     << "); the cases need a clean registry";
    fs::create_directories(app_);
    fs::copy_file(besideThisTest(L"webview2_loader_probe.exe"), app_ / L"probe.exe");
  }

  // copy_file throws if the destination already exists, so a case can place the loader only once.
  void putLoaderBesideProgram() { fs::copy_file(besideThisTest(L"fake_webview2.dll"), loaderBeside()); }
  fs::path loaderBeside() const { return app_ / L"WebView2Loader.dll"; }

  // Installs the stand-in as a runtime version folder; returns the folder.
  fs::path installRuntime(const wchar_t* version) {
    const fs::path folder = temp_.path() / L"runtime" / version;
    fs::create_directories(folder / L"EBWebView" / kEngineArch);
    fs::copy_file(besideThisTest(L"fake_webview2.dll"), engineIn(folder));
    return folder;
  }
  static fs::path engineIn(const fs::path& folder) {
    return folder / L"EBWebView" / kEngineArch / L"EmbeddedBrowserWebView.dll";
  }

  ProbeRun runProbe(bool flat = false, std::optional<fs::path> workingFolder = std::nullopt) {
    const fs::path report = temp_.path() / L"report.txt";
    const fs::path journal = temp_.path() / L"journal.jsonl";
    ScopedEnvironmentVariable journalVariable(L"HX_FAKE_WEBVIEW2_JOURNAL", journal.wstring());
    // Every path is quoted so spaces in the temp folder survive, and the buffer is mutable because
    // CreateProcessW may write into its command line.
    std::wstring commandLine = L"\"" + (app_ / L"probe.exe").wstring() + L"\" \"" + report.wstring() + L"\" \"" +
                               kUserDataFolder + L"\"" + (flat ? L" flat" : L"");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const fs::path cwd = workingFolder.value_or(app_);
    EXPECT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, cwd.c_str(),
                               &startup, &process));
    // Thirty seconds exceeds the probe's own 10-second wait for the completion; if the wait times
    // out, the exit code reads STILL_ACTIVE and fails the next check.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    ProbeRun run;
    std::ifstream reportFile(report);
    // Splits at the first '=', so a value that itself contains '=' is kept whole; lines without
    // '=' are dropped.
    for (std::string line; std::getline(reportFile, line);) {
      const auto equals = line.find('=');
      if (equals != std::string::npos) run.report[line.substr(0, equals)] = line.substr(equals + 1);
    }
    std::ifstream journalFile(journal);
    // json::parse throws on a malformed line. A missing journal file gives an empty journal, which
    // the cases where nothing is reached expect.
    for (std::string line; std::getline(journalFile, line);) run.journal.push_back(json::parse(line));
    return run;
  }

  static void expectEnvironmentCreated(const ProbeRun& run) {
    EXPECT_EQ(run.report.at("reached"), "1");
    EXPECT_EQ(run.report.at("result"), "0x00000000");
    EXPECT_EQ(run.report.at("completed"), "0x00000000");
    EXPECT_EQ(run.report.at("environment"), "1");
    EXPECT_EQ(run.report.at("sameThread"), "1") << "the completion must come on the calling thread";
  }

  static void expectModule(const json& call, const fs::path& expected) {
    // fs::equivalent compares the files themselves, so differing spellings of one path match; it
    // throws if either file is missing.
    EXPECT_TRUE(fs::equivalent(fs::path(call.at("module").get<std::string>()), expected))
        << call.at("module") << " is not " << expected;
  }

  // Declared before app_, which is built from temp_.path() and depends on member initialization
  // order.
  TempFolder temp_;
  fs::path app_ = temp_.path() / L"app";
};

// The loader beside the program must be called once, with no browser folder, the probe's data
// folder and no options, and the engine entry point must not be called at all.
TEST_F(LoaderTest, LoaderBesideTheProgramIsCalledWithTheInstalledRuntimeAndTheDataFolder) {
  putLoaderBesideProgram();
  const ProbeRun run = runProbe();
  expectEnvironmentCreated(run);
  const auto calls = run.calls("CreateCoreWebView2EnvironmentWithOptions");
  ASSERT_EQ(calls.size(), 1u);
  expectModule(calls[0], loaderBeside());
  EXPECT_TRUE(calls[0].at("browserExecutableFolder").is_null());
  EXPECT_EQ(calls[0].at("userDataFolder"), "C:\\Users\\u\\AppData\\Roaming\\shell.exe");
  EXPECT_EQ(calls[0].at("options"), false);
  EXPECT_TRUE(run.calls("CreateWebViewEnvironmentWithOptionsInternal").empty());
}

TEST_F(LoaderTest, TheLoaderBesideTheProgramWinsOverARegisteredRuntime) {
  putLoaderBesideProgram();
  // A complete runtime registered in the 32-bit view must still lose to the loader beside the
  // program.
  RegisteredRuntime registered(kRegistrations[0], installRuntime(L"120.0.0.0").wstring());
  const ProbeRun run = runProbe();
  expectEnvironmentCreated(run);
  ASSERT_EQ(run.calls("CreateCoreWebView2EnvironmentWithOptions").size(), 1u);
  EXPECT_TRUE(run.calls("CreateWebViewEnvironmentWithOptionsInternal").empty());
}

TEST_F(LoaderTest, TheRefusalOfTheLoaderBesideTheProgramIsPassedOnUnchanged) {
  putLoaderBesideProgram();
  // The loader's failure code must reach the probe's result as it is; the probe waits for a
  // completion only on S_OK, so no completed key is written.
  ScopedEnvironmentVariable fail(L"HX_FAKE_WEBVIEW2_FAIL_LOADER", L"0x80070005");
  const ProbeRun run = runProbe();
  EXPECT_EQ(run.report.at("reached"), "1");
  EXPECT_EQ(run.report.at("result"), "0x80070005");
  EXPECT_EQ(run.report.count("completed"), 0u);
}

// Joins the fixture with a Registration parameter, so the case below runs once for each of the
// three registry locations.
class RegisteredRuntimeTest : public LoaderTest, public ::testing::WithParamInterface<Registration> {};

TEST_P(RegisteredRuntimeTest, WithoutALoaderBesideTheProgramTheRegisteredEngineIsCalled) {
  const fs::path folder = installRuntime(L"120.0.2210.91");
  RegisteredRuntime registered(GetParam(), folder.wstring());
  const ProbeRun run = runProbe();
  expectEnvironmentCreated(run);
  const auto calls = run.calls("CreateWebViewEnvironmentWithOptionsInternal");
  ASSERT_EQ(calls.size(), 1u);
  expectModule(calls[0], engineIn(folder));
  EXPECT_EQ(calls[0].at("checkRunningInstance"), true);
  EXPECT_EQ(calls[0].at("runtimeType"), 0);
  EXPECT_EQ(calls[0].at("userDataFolder"), "C:\\Users\\u\\AppData\\Roaming\\shell.exe");
  EXPECT_EQ(calls[0].at("options"), false);
}

// Uses each row's name as the test suffix, for example
// Registry/RegisteredRuntimeTest.WithoutALoaderBesideTheProgramTheRegisteredEngineIsCalled/PerUser.
INSTANTIATE_TEST_SUITE_P(Registry, RegisteredRuntimeTest, ::testing::ValuesIn(kRegistrations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoaderTest, ARegisteredFolderWithATrailingBackslashIsAccepted) {
  const fs::path folder = installRuntime(L"121.0.0.0");
  // The stored folder ends in a backslash, and the engine below it must still be found.
  RegisteredRuntime registered(kRegistrations[2], folder.wstring() + L"\\");
  expectEnvironmentCreated(runProbe());
}

TEST_F(LoaderTest, AStaleMachineWideRegistrationDoesNotHideAPerUserRuntime) {
  // The machine-wide entry names an existing folder with no engine in it, while the per-user entry
  // names a full install; the engine called must be the per-user one.
  const fs::path empty = temp_.path() / L"runtime" / L"gone";
  fs::create_directories(empty);
  RegisteredRuntime stale(kRegistrations[0], empty.wstring());
  const fs::path folder = installRuntime(L"122.0.0.0");
  RegisteredRuntime perUser(kRegistrations[2], folder.wstring());
  const ProbeRun run = runProbe();
  expectEnvironmentCreated(run);
  const auto calls = run.calls("CreateWebViewEnvironmentWithOptionsInternal");
  ASSERT_EQ(calls.size(), 1u);
  expectModule(calls[0], engineIn(folder));
}

TEST_F(LoaderTest, AnUnloadableLoaderBesideTheProgramFallsThroughToTheRegisteredRuntime) {
  // A text file under the loader's name cannot be loaded as a DLL, so the runtime registered in
  // the native view must be used instead.
  std::ofstream(loaderBeside()) << "not a DLL";
  RegisteredRuntime registered(kRegistrations[1], installRuntime(L"123.0.0.0").wstring());
  const ProbeRun run = runProbe();
  expectEnvironmentCreated(run);
  EXPECT_EQ(run.calls("CreateWebViewEnvironmentWithOptionsInternal").size(), 1u);
}

TEST_F(LoaderTest, WithNeitherNothingIsReachedAndTheFlatFormGivesFileNotFound) {
  const ProbeRun run = runProbe();
  EXPECT_EQ(run.report.at("reached"), "0");
  EXPECT_FALSE(run.report.at("error").empty());
  EXPECT_TRUE(run.journal.empty());

  const ProbeRun flat = runProbe(/*flat=*/true);
  // Without an Expected to carry the failure, the flat form can report it only through its
  // HRESULT.
  EXPECT_EQ(flat.report.at("result"), "0x80070002");
}

TEST_F(LoaderTest, ALoaderInTheWorkingFolderOrOnThePathIsNeverSearchedFor) {
  const fs::path elsewhere = temp_.path() / L"elsewhere";
  fs::create_directories(elsewhere);
  fs::copy_file(besideThisTest(L"fake_webview2.dll"), elsewhere / L"WebView2Loader.dll");
  // 32767 characters is the largest size an environment variable can have. On success the call
  // returns the length without the terminator, which resize keeps; it returns 0 if PATH is unset.
  std::wstring path(32767, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size())));
  const std::wstring savedPath = path;
  SetEnvironmentVariableW(L"PATH", (elsewhere.wstring() + L";" + savedPath).c_str());
  const ProbeRun run = runProbe(false, elsewhere);
  // PATH is restored right after the run, before the checks, so later cases start with the
  // original search path.
  SetEnvironmentVariableW(L"PATH", savedPath.c_str());
  EXPECT_EQ(run.report.at("reached"), "0");
  EXPECT_TRUE(run.journal.empty());
}

}  // namespace
