#pragma once
// The stand-in crashing inside a call of the host, as a faulty runtime
// would, so that a test can see what the host does then.

namespace hx::fakewv {

// HX_FAKE_WEBVIEW2_CRASH = "<call>:<occurrence>:<how>", for instance
// "Navigate:2:access-violation": the second call of Navigate in the process
// crashes inside it. <how> is "access-violation" (a write to an unmapped
// address) or "stack-overflow" (recursion without end). Unset: no crash.
void crashIfAsked(const char* call);

}  // namespace hx::fakewv
