# Navigation, the browser window's helpers and its Windows parts.

if(NOT WIN32)
  hx_native_test(browser_navigation_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/navigation_test.cpp
                 LIBS hx_navigation)
  hx_native_test(browser_window_helpers_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_helpers_test.cpp
                 LIBS hx_browser_core)

  # The page addresses, from the configured origin and from another one.
  hx_native_test(browser_site_pages_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/site_pages_test.cpp
                 LIBS hx_navigation)
  target_compile_definitions(browser_site_pages_test PRIVATE HX_EXPECTED_SITE_ORIGIN="${SiteOrigin}")
  hx_native_test(browser_site_pages_other_origin_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/site_pages_test.cpp ${CMAKE_SOURCE_DIR}/src/browser/navigation.cpp
                 LIBS hx_log)
  target_compile_definitions(browser_site_pages_other_origin_test PRIVATE
    HX_SITE_ORIGIN="https://pages.example.test" HX_EXPECTED_SITE_ORIGIN="https://pages.example.test"
    HX_SITE_PAGES_SUITE=SitePagesOfAnotherOrigin)

  # The configure-time check of SiteOrigin: each value configured on its own.
  set(good_origins "https://www.hexizhou.com" "https://example.test" "https://a-b.c1.example")
  set(bad_origins "http://www.hexizhou.com" "https://www.hexizhou.com/" "https://www.hexizhou.com:443"
      "https://www.hexizhou.com/index.html" "https://" "www.hexizhou.com" "https://www..com"
      "https://-bad.example" "https://www.hexizhou.com?x=1" "https://user@www.hexizhou.com" " https://a.example")
  set(i 0)
  foreach(kind good bad)
    foreach(origin IN LISTS ${kind}_origins)
      math(EXPR i "${i} + 1")
      add_test(NAME browser.site_origin_check.${kind}.${i}
               COMMAND ${CMAKE_COMMAND} "-DSiteOrigin=${origin}" -P ${CMAKE_SOURCE_DIR}/src/browser/site_origin.cmake)
      if(kind STREQUAL bad)
        set_tests_properties(browser.site_origin_check.${kind}.${i} PROPERTIES PASS_REGULAR_EXPRESSION "is not an HTTPS origin")
      endif()
    endforeach()
  endforeach()
endif()

# Windows parts on real windows, in the unit prefix with its display.
hx_windows_test(browser_window_icon_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/win32_window_icon_test.cpp
  LIBS hx_browser_win32)
