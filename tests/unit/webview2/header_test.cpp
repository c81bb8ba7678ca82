// The interface identifiers, checked against their registry spelling: one
// wrong byte would make every QueryInterface of the host or the runtime fail.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/win32_utf.h"
#include "webview2/win32_webview2.h"

namespace {

// One row per interface: a name for failure messages, the hx::IID_ constant, the identifier
// __uuidof reports for the hx type, and the expected text in StringFromGUID2's braced, uppercase
// form.
struct Identity {
  const char* name;
  const IID& iid;
  const IID& uuidof;
  const char* text;
};

// Stringizes the interface name and pastes it onto IID_, so each row names its interface once and
// the constant, the __uuidof lookup and the message label all refer to the same interface.
#define HX_IDENTITY(Interface, text) {#Interface, hx::IID_##Interface, __uuidof(hx::Interface), text}
const Identity kIdentities[] = {
    HX_IDENTITY(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, "{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}"),
    HX_IDENTITY(ICoreWebView2Environment, "{B96D755E-0319-4E92-A296-23436F46A1FC}"),
    HX_IDENTITY(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, "{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}"),
    HX_IDENTITY(ICoreWebView2Controller, "{4D00C0D1-9434-4EB6-8078-8697A560334F}"),
    HX_IDENTITY(ICoreWebView2, "{76ECEACB-0462-4D94-AC83-423A6793775E}"),
    HX_IDENTITY(ICoreWebView2Settings, "{E562E4F0-D7FA-43AC-8D71-C05150499F00}"),
    HX_IDENTITY(ICoreWebView2WebMessageReceivedEventHandler, "{57213F19-00E6-49FA-8E07-898EA01ECBD2}"),
    HX_IDENTITY(ICoreWebView2WebMessageReceivedEventArgs, "{0F99A40C-E962-4207-9E92-E3D542EFF849}"),
    HX_IDENTITY(ICoreWebView2PermissionRequestedEventHandler, "{15E1C6A3-C72A-4DF3-91D7-D097FBEC6BFD}"),
    HX_IDENTITY(ICoreWebView2PermissionRequestedEventArgs, "{973AE2EF-FF18-4894-8FB2-3C758F046810}"),
    HX_IDENTITY(ICoreWebView2ExecuteScriptCompletedHandler, "{49511172-CC67-4BCA-9923-137112F4C4CC}"),
    HX_IDENTITY(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                "{B99369F3-9B11-47B5-BC6F-8E7895FCEA17}"),
};
#undef HX_IDENTITY

TEST(WebView2Identities, EachInterfaceHasItsRegisteredIdentifier) {
  for (const Identity& identity : kIdentities) {
    // StringFromGUID2 writes 38 characters plus a terminator, so 40 is enough; it returns 0 when
    // the buffer is too small, and ASSERT then ends the loop at the first such row.
    wchar_t text[40];
    ASSERT_GT(StringFromGUID2(identity.iid, text, 40), 0);
    EXPECT_EQ(hx::toUtf8(text), identity.text) << identity.name;
    // Code can ask for an interface through either the named constant or __uuidof, so both must
    // give the same identifier, not just the constant.
    EXPECT_TRUE(IsEqualGUID(identity.iid, identity.uuidof)) << identity.name << ": __uuidof disagrees";
  }
}

}  // namespace
