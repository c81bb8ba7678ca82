/*
 * Declares the WebView2 COM interfaces as abstract structs on IUnknown, each generated from one
 * X-macro method list that is expanded twice: once into pure virtual methods and once into a
 * nested Slot enum of vtable positions. Methods that are never called stay in the lists as Unused
 * placeholders, so each called method keeps its position. Static assertions check those positions
 * and the sizes of the value types passed through the vtable. A second macro gives each interface
 * an IID constant and a __uuidof binding from the same numbers. Two function-pointer types
 * describe the exported entry points that start the runtime.
 */
#pragma once
// The WebView2 interfaces this program drives, declared from their binary
// layout (no SDK). COM calls go through the vtable by position, so each
// interface is declared up to the last method we use, in vtable order,
// including the methods we never call; those take a pointer-sized
// placeholder because nothing here ever calls them.
//
// Each interface is written once as a method list; the list generates both
// the abstract class and an enum of its vtable slots (slot_<method>). The
// static_asserts at the end pin the slot of every method the host calls, so
// inserting, removing or reordering a method fails the build instead of
// shifting a call onto the wrong slot. Declare methods only through the lists.
// The lists (HX_WV2_METHODS_<interface>) stay defined, so an implementation
// of an interface (the test stand-in runtime) can generate its methods from
// the same order.
//
// Identity: every interface has `hx::IID_<name>` and works with `__uuidof`.
// Starting the runtime: webview2/win32_webview2_loader.h
// (hx::createWebView2Environment).

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

namespace hx {

// Filled in by the add_ event methods through the pointer they take. It is a single 64-bit field,
// so it matches the 8-byte size asserted below.
struct EventRegistrationToken {
  std::int64_t value;
};

// The fixed int32 underlying type makes the by-value argument to MoveFocus four bytes wide, as the
// assertion below checks. Only the programmatic reason, 0, is named.
enum COREWEBVIEW2_MOVE_FOCUS_REASON : std::int32_t {
  COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0,
};

// Passed by value to put_State, and four bytes wide through its int32 base. Only the default
// state, 0, is named.
enum COREWEBVIEW2_PERMISSION_STATE : std::int32_t {
  COREWEBVIEW2_PERMISSION_STATE_DEFAULT = 0,
};

// Parameter type of the methods we never call; it only keeps the slot.
using Unused = void*;

struct ICoreWebView2EnvironmentOptions;  // opaque: we always pass null
// These are declared ahead so the method lists can name one another's pointers. Each one is
// completed by HX_WV2_INTERFACE, which pastes the same spelling into HX_WV2_METHODS_<name>, so a
// struct name and its list name must match exactly.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
struct ICoreWebView2Environment;
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
struct ICoreWebView2Controller;
struct ICoreWebView2;
struct ICoreWebView2Settings;
struct ICoreWebView2WebMessageReceivedEventHandler;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2PermissionRequestedEventHandler;
struct ICoreWebView2PermissionRequestedEventArgs;
struct ICoreWebView2ExecuteScriptCompletedHandler;
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;

// ---- method lists, in vtable order (slots 0..2 are IUnknown's) ----

#define HX_WV2_METHODS_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler(M) \
  M(Invoke, (HRESULT errorCode, ICoreWebView2Environment * created))

// Counting from 3, the entries sit at CreateCoreWebView2Controller 3, CreateWebResourceResponse 4,
// get_BrowserVersionString 5, add_NewBrowserVersionAvailable 6 and
// remove_NewBrowserVersionAvailable 7. The last of these is pinned by its own assertion, so the
// declared vtable spans slots 3 to 7.
#define HX_WV2_METHODS_ICoreWebView2Environment(M)                                                   \
  M(CreateCoreWebView2Controller,                                                                    \
    (HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler * handler))        \
  M(CreateWebResourceResponse, (Unused))                                                             \
  M(get_BrowserVersionString, (Unused))                                                              \
  M(add_NewBrowserVersionAvailable, (Unused))                                                        \
  M(remove_NewBrowserVersionAvailable, (Unused))

// The ControllerCompletedHandler alias implements this single Invoke with the same HRESULT and
// ICoreWebView2Controller* arguments. Its argument order must stay as written.
#define HX_WV2_METHODS_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler(M) \
  M(Invoke, (HRESULT errorCode, ICoreWebView2Controller * created))

// put_Bounds takes RECT by value. NotifyParentWindowPositionChanged and Close are written with an
// empty list, which makes them real zero-argument methods rather than Unused placeholders. As a
// worked count, MoveFocus has nine entries before it, so it sits at 3 + 9 = 12, and
// get_CoreWebView2 ends the list at 25.
#define HX_WV2_METHODS_ICoreWebView2Controller(M)                    \
  M(get_IsVisible, (Unused))                                         \
  M(put_IsVisible, (Unused))                                         \
  M(get_Bounds, (Unused))                                            \
  M(put_Bounds, (RECT bounds))                                       \
  M(get_ZoomFactor, (Unused))                                        \
  M(put_ZoomFactor, (Unused))                                        \
  M(add_ZoomFactorChanged, (Unused))                                 \
  M(remove_ZoomFactorChanged, (Unused))                              \
  M(SetBoundsAndZoomFactor, (Unused))                                \
  M(MoveFocus, (COREWEBVIEW2_MOVE_FOCUS_REASON reason))              \
  M(add_MoveFocusRequested, (Unused))                                \
  M(remove_MoveFocusRequested, (Unused))                             \
  M(add_GotFocus, (Unused))                                          \
  M(remove_GotFocus, (Unused))                                       \
  M(add_LostFocus, (Unused))                                         \
  M(remove_LostFocus, (Unused))                                      \
  M(add_AcceleratorKeyPressed, (Unused))                             \
  M(remove_AcceleratorKeyPressed, (Unused))                          \
  M(get_ParentWindow, (Unused))                                      \
  M(put_ParentWindow, (Unused))                                      \
  M(NotifyParentWindowPositionChanged, ())                           \
  M(Close, ())                                                       \
  M(get_CoreWebView2, (ICoreWebView2 * *coreWebView2))

// Most entries are add_/remove_ pairs that take two slots each. For example,
// add_PermissionRequested is the 21st entry and lands at 2 + 21 = 23. The list ends at
// remove_WebMessageReceived, slot 35.
#define HX_WV2_METHODS_ICoreWebView2(M)                                                            \
  M(get_Settings, (ICoreWebView2Settings * *settings))                                             \
  M(get_Source, (Unused))                                                                          \
  M(Navigate, (LPCWSTR uri))                                                                       \
  M(NavigateToString, (Unused))                                                                    \
  M(add_NavigationStarting, (Unused))                                                              \
  M(remove_NavigationStarting, (Unused))                                                           \
  M(add_ContentLoading, (Unused))                                                                  \
  M(remove_ContentLoading, (Unused))                                                               \
  M(add_SourceChanged, (Unused))                                                                   \
  M(remove_SourceChanged, (Unused))                                                                \
  M(add_HistoryChanged, (Unused))                                                                  \
  M(remove_HistoryChanged, (Unused))                                                               \
  M(add_NavigationCompleted, (Unused))                                                             \
  M(remove_NavigationCompleted, (Unused))                                                          \
  M(add_FrameNavigationStarting, (Unused))                                                         \
  M(remove_FrameNavigationStarting, (Unused))                                                      \
  M(add_FrameNavigationCompleted, (Unused))                                                        \
  M(remove_FrameNavigationCompleted, (Unused))                                                     \
  M(add_ScriptDialogOpening, (Unused))                                                             \
  M(remove_ScriptDialogOpening, (Unused))                                                          \
  M(add_PermissionRequested,                                                                       \
    (ICoreWebView2PermissionRequestedEventHandler * handler, EventRegistrationToken * token))      \
  M(remove_PermissionRequested, (Unused))                                                          \
  M(add_ProcessFailed, (Unused))                                                                   \
  M(remove_ProcessFailed, (Unused))                                                                \
  M(AddScriptToExecuteOnDocumentCreated,                                                           \
    (LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler * handler)) \
  M(RemoveScriptToExecuteOnDocumentCreated, (Unused))                                              \
  M(ExecuteScript, (LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler * handler))     \
  M(CapturePreview, (Unused))                                                                      \
  M(Reload, ())                                                                                    \
  M(PostWebMessageAsJson, (Unused))                                                                \
  M(PostWebMessageAsString, (LPCWSTR webMessageAsString))                                          \
  M(add_WebMessageReceived,                                                                        \
    (ICoreWebView2WebMessageReceivedEventHandler * handler, EventRegistrationToken * token))       \
  M(remove_WebMessageReceived, (Unused))

// Each property has a get_ and a put_ entry, so put_AreDevToolsEnabled, the tenth entry, lands at
// 12, and put_AreDefaultContextMenusEnabled at 14. BOOL is the 4-byte Win32 boolean.
#define HX_WV2_METHODS_ICoreWebView2Settings(M)           \
  M(get_IsScriptEnabled, (Unused))                        \
  M(put_IsScriptEnabled, (Unused))                        \
  M(get_IsWebMessageEnabled, (Unused))                    \
  M(put_IsWebMessageEnabled, (Unused))                    \
  M(get_AreDefaultScriptDialogsEnabled, (Unused))         \
  M(put_AreDefaultScriptDialogsEnabled, (Unused))         \
  M(get_IsStatusBarEnabled, (Unused))                     \
  M(put_IsStatusBarEnabled, (Unused))                     \
  M(get_AreDevToolsEnabled, (Unused))                     \
  M(put_AreDevToolsEnabled, (BOOL enabled))               \
  M(get_AreDefaultContextMenusEnabled, (Unused))          \
  M(put_AreDefaultContextMenusEnabled, (BOOL enabled))

// This matches the argument list of the WebMessageReceivedHandler alias: the sender first, then
// the event arguments.
#define HX_WV2_METHODS_ICoreWebView2WebMessageReceivedEventHandler(M) \
  M(Invoke, (ICoreWebView2 * sender, ICoreWebView2WebMessageReceivedEventArgs * args))

// TryGetWebMessageAsString gives a CoTaskMemAlloc'd string the caller frees.
#define HX_WV2_METHODS_ICoreWebView2WebMessageReceivedEventArgs(M) \
  M(get_Source, (Unused))                                          \
  M(get_WebMessageAsJson, (Unused))                                \
  M(TryGetWebMessageAsString, (LPWSTR * webMessageAsString))

// This matches the PermissionRequestedHandler alias, with the sender first and then the event
// arguments.
#define HX_WV2_METHODS_ICoreWebView2PermissionRequestedEventHandler(M) \
  M(Invoke, (ICoreWebView2 * sender, ICoreWebView2PermissionRequestedEventArgs * args))

// put_State is the fifth entry, at slot 7. GetDeferral closes the list at 8.
#define HX_WV2_METHODS_ICoreWebView2PermissionRequestedEventArgs(M) \
  M(get_Uri, (Unused))                                              \
  M(get_PermissionKind, (Unused))                                   \
  M(get_IsUserInitiated, (Unused))                                  \
  M(get_State, (Unused))                                            \
  M(put_State, (COREWEBVIEW2_PERMISSION_STATE state))               \
  M(GetDeferral, (Unused))

// This has the same signature as the next interface. Only the struct and its IID tell them apart,
// and so do the ExecuteScriptCompletedHandler and AddScriptCompletedHandler aliases.
#define HX_WV2_METHODS_ICoreWebView2ExecuteScriptCompletedHandler(M) \
  M(Invoke, (HRESULT errorCode, LPCWSTR resultObjectAsJson))

// The LPCWSTR argument here is named id, where the one above carries a JSON result. The types are
// the same, but each is bound to its own interface.
#define HX_WV2_METHODS_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler(M) \
  M(Invoke, (HRESULT errorCode, LPCWSTR id))

// ---- the classes, generated from the lists ----

#define HX_WV2_DECLARE_METHOD(name, params) virtual HRESULT STDMETHODCALLTYPE name params = 0;
// This emits one enumerator and a comma per method. Because the enum starts with slotBeforeFirst_
// = 2, implicit increments number the first listed method 3 and each later one a step higher.
#define HX_WV2_SLOT_OF(name, params) slot_##name,
// The struct derives from IUnknown, so QueryInterface, AddRef and Release hold slots 0 to 2 and
// the listed methods follow. Nesting the enum inside the struct scopes names such as slot_Invoke
// to each interface, so several handlers can share them.
#define HX_WV2_INTERFACE(Interface)                                            \
  struct Interface : IUnknown {                                                \
    HX_WV2_METHODS_##Interface(HX_WV2_DECLARE_METHOD)                          \
    /* slots in list order, right after IUnknown's 0..2 */                     \
    enum Slot : int { slotBeforeFirst_ = 2, HX_WV2_METHODS_##Interface(HX_WV2_SLOT_OF) }; \
  };

// Each line completes a forward-declared struct. Methods name other interfaces only through
// pointers, so these expansions could appear in any order.
HX_WV2_INTERFACE(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler)
HX_WV2_INTERFACE(ICoreWebView2Environment)
HX_WV2_INTERFACE(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler)
HX_WV2_INTERFACE(ICoreWebView2Controller)
HX_WV2_INTERFACE(ICoreWebView2)
HX_WV2_INTERFACE(ICoreWebView2Settings)
HX_WV2_INTERFACE(ICoreWebView2WebMessageReceivedEventHandler)
HX_WV2_INTERFACE(ICoreWebView2WebMessageReceivedEventArgs)
HX_WV2_INTERFACE(ICoreWebView2PermissionRequestedEventHandler)
HX_WV2_INTERFACE(ICoreWebView2PermissionRequestedEventArgs)
HX_WV2_INTERFACE(ICoreWebView2ExecuteScriptCompletedHandler)
HX_WV2_INTERFACE(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler)

#undef HX_WV2_INTERFACE
#undef HX_WV2_SLOT_OF
#undef HX_WV2_DECLARE_METHOD

// ---- the runtime's entry points ----

// Exported by name from WebView2Loader.dll.
using CreateCoreWebView2EnvironmentWithOptionsFn = HRESULT(STDMETHODCALLTYPE*)(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// Exported by name from the installed runtime's EmbeddedBrowserWebView.dll.
using CreateWebViewEnvironmentWithOptionsInternalFn = HRESULT(STDMETHODCALLTYPE*)(
    BOOL checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// ---- the slots every call of the host relies on ----

static_assert(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::slot_Invoke == 3);
// CreateCoreWebView2Controller is the first entry of its list, so its slot is 2 + 1 = 3.
static_assert(ICoreWebView2Environment::slot_CreateCoreWebView2Controller == 3);
// This assertion pins the end of the Environment list, so adding or dropping any of its four
// placeholders fails here.
static_assert(ICoreWebView2Environment::slot_remove_NewBrowserVersionAvailable == 7);
static_assert(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::slot_Invoke == 3);
// put_Bounds is the fourth controller entry: 2 + 4 = 6.
static_assert(ICoreWebView2Controller::slot_put_Bounds == 6);
static_assert(ICoreWebView2Controller::slot_MoveFocus == 12);
static_assert(ICoreWebView2Controller::slot_NotifyParentWindowPositionChanged == 23);
static_assert(ICoreWebView2Controller::slot_Close == 24);
// get_CoreWebView2 is the 23rd controller entry: 2 + 23 = 25.
static_assert(ICoreWebView2Controller::slot_get_CoreWebView2 == 25);
static_assert(ICoreWebView2::slot_get_Settings == 3);
static_assert(ICoreWebView2::slot_Navigate == 5);
// Pairs from add_NavigationStarting through remove_ScriptDialogOpening fill slots 7 to 22, which
// puts this method at 23.
static_assert(ICoreWebView2::slot_add_PermissionRequested == 23);
static_assert(ICoreWebView2::slot_AddScriptToExecuteOnDocumentCreated == 27);
static_assert(ICoreWebView2::slot_ExecuteScript == 29);
static_assert(ICoreWebView2::slot_PostWebMessageAsString == 33);
static_assert(ICoreWebView2::slot_add_WebMessageReceived == 34);
// remove_WebMessageReceived is only a placeholder, but pinning it fixes the length of the
// ICoreWebView2 list at slot 35.
static_assert(ICoreWebView2::slot_remove_WebMessageReceived == 35);
// The preceding eight get_/put_ entries, plus get_AreDevToolsEnabled, put this method at 2 + 10 =
// 12.
static_assert(ICoreWebView2Settings::slot_put_AreDevToolsEnabled == 12);
static_assert(ICoreWebView2Settings::slot_put_AreDefaultContextMenusEnabled == 14);
static_assert(ICoreWebView2WebMessageReceivedEventHandler::slot_Invoke == 3);
// This is the third entry after get_Source and get_WebMessageAsJson, so 2 + 3 = 5.
static_assert(ICoreWebView2WebMessageReceivedEventArgs::slot_TryGetWebMessageAsString == 5);
static_assert(ICoreWebView2PermissionRequestedEventHandler::slot_Invoke == 3);
static_assert(ICoreWebView2PermissionRequestedEventArgs::slot_put_State == 7);
// GetDeferral is a placeholder, but asserting it pins the end of the list at 8, one past
// put_State.
static_assert(ICoreWebView2PermissionRequestedEventArgs::slot_GetDeferral == 8);
static_assert(ICoreWebView2ExecuteScriptCompletedHandler::slot_Invoke == 3);
static_assert(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler::slot_Invoke == 3);

// The slot enums only mirror the declarations; these pin the layout they
// mirror: a single vtable pointer, IUnknown first, no data.
static_assert(sizeof(ICoreWebView2) == sizeof(void*));
// The token is a lone int64, so any padding or added field would break this assertion.
static_assert(sizeof(EventRegistrationToken) == 8);
// Both enums rely on their int32 base, and an enum without a fixed base could differ in width.
static_assert(sizeof(COREWEBVIEW2_MOVE_FOCUS_REASON) == 4 && sizeof(COREWEBVIEW2_PERMISSION_STATE) == 4);

}  // namespace hx

// ---- interface identifiers: hx::IID_<name>, and __uuidof(hx::<name>) ----

#define HX_WV2_IID(Interface, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)                  \
  namespace hx {                                                                         \
  inline constexpr IID IID_##Interface = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}; \
  }                                                                                      \
  __CRT_UUID_DECL(hx::Interface, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)

// Each expansion defines an inline constexpr hx::IID_<name>, one definition shared by every
// translation unit that includes the header. It also binds the same numbers to
// __uuidof(hx::<name>), so the constant and __uuidof cannot disagree.
HX_WV2_IID(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, 0x4E8A3389, 0xC9D8, 0x4BD2, 0xB6, 0xB5,
           0x12, 0x4F, 0xEE, 0x6C, 0xC1, 0x4D)
HX_WV2_IID(ICoreWebView2Environment, 0xB96D755E, 0x0319, 0x4E92, 0xA2, 0x96, 0x23, 0x43, 0x6F, 0x46, 0xA1, 0xFC)
HX_WV2_IID(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, 0x6C4819F3, 0xC9B7, 0x4260, 0x81, 0x27,
           0xC9, 0xF5, 0xBD, 0xE7, 0xF6, 0x8C)
HX_WV2_IID(ICoreWebView2Controller, 0x4D00C0D1, 0x9434, 0x4EB6, 0x80, 0x78, 0x86, 0x97, 0xA5, 0x60, 0x33, 0x4F)
HX_WV2_IID(ICoreWebView2, 0x76ECEACB, 0x0462, 0x4D94, 0xAC, 0x83, 0x42, 0x3A, 0x67, 0x93, 0x77, 0x5E)
HX_WV2_IID(ICoreWebView2Settings, 0xE562E4F0, 0xD7FA, 0x43AC, 0x8D, 0x71, 0xC0, 0x51, 0x50, 0x49, 0x9F, 0x00)
HX_WV2_IID(ICoreWebView2WebMessageReceivedEventHandler, 0x57213F19, 0x00E6, 0x49FA, 0x8E, 0x07, 0x89, 0x8E, 0xA0,
           0x1E, 0xCB, 0xD2)
HX_WV2_IID(ICoreWebView2WebMessageReceivedEventArgs, 0x0F99A40C, 0xE962, 0x4207, 0x9E, 0x92, 0xE3, 0xD5, 0x42,
           0xEF, 0xF8, 0x49)
HX_WV2_IID(ICoreWebView2PermissionRequestedEventHandler, 0x15E1C6A3, 0xC72A, 0x4DF3, 0x91, 0xD7, 0xD0, 0x97, 0xFB,
           0xEC, 0x6B, 0xFD)
HX_WV2_IID(ICoreWebView2PermissionRequestedEventArgs, 0x973AE2EF, 0xFF18, 0x4894, 0x8F, 0xB2, 0x3C, 0x75, 0x8F,
           0x04, 0x68, 0x10)
HX_WV2_IID(ICoreWebView2ExecuteScriptCompletedHandler, 0x49511172, 0xCC67, 0x4BCA, 0x99, 0x23, 0x13, 0x71, 0x12,
           0xF4, 0xC4, 0xCC)
HX_WV2_IID(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, 0xB99369F3, 0x9B11, 0x47B5, 0xBC,
           0x6F, 0x8E, 0x78, 0x95, 0xFC, 0xEA, 0x17)

#undef HX_WV2_IID
