// The page addresses follow the configured SiteOrigin. This suite builds the
// navigation unit twice: once as the product has it, and once with another
// origin, so an address spelled out in the code would show.

#include <gtest/gtest.h>

#include <string>

#include "browser/navigation.h"

#ifndef HX_EXPECTED_SITE_ORIGIN
#error "HX_EXPECTED_SITE_ORIGIN: the SiteOrigin this copy of navigation.cpp was built with"
#endif

// Each build of this suite reports under a name of its own.
#ifndef HX_SITE_PAGES_SUITE
#define HX_SITE_PAGES_SUITE SitePages
#endif

namespace hx {
namespace {

TEST(HX_SITE_PAGES_SUITE, AreTheOriginAndItsRegistrationAndLoginPaths) {
  const std::string origin = HX_EXPECTED_SITE_ORIGIN;
  EXPECT_EQ(SiteOrigin, origin);
  EXPECT_EQ(homeAddress(), origin);
  EXPECT_EQ(registrationAddress(), origin + "/register/index.html");
  EXPECT_EQ(loginAddress(), origin + "/customer/index.html");
}

}  // namespace
}  // namespace hx
