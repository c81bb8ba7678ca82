# Navigation, the window icon and the WebView2 browser window host.

include(${CMAKE_CURRENT_LIST_DIR}/site_origin.cmake)
set(SiteOrigin "https://www.hexizhou.com" CACHE STRING
    "HTTPS origin of the product web site: https:// and a host, no port, path or trailing slash")
hx_check_site_origin("${SiteOrigin}")

# Portable: which window is current and how a new one replaces it.
add_library(hx_navigation STATIC ${CMAKE_CURRENT_LIST_DIR}/navigation.cpp)
target_compile_definitions(hx_navigation PRIVATE HX_SITE_ORIGIN="${SiteOrigin}")
target_link_libraries(hx_navigation PUBLIC hx_log)

# Portable helpers of the window host.
add_library(hx_browser_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/icon_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_data_folder.cpp)
target_link_libraries(hx_browser_core PUBLIC hx_platform)

if(WIN32)
  add_library(hx_browser_win32 STATIC
    ${CMAKE_CURRENT_LIST_DIR}/win32_browser_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/win32_message_loop.cpp
    ${CMAKE_CURRENT_LIST_DIR}/win32_navigation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/win32_runtime_notice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/win32_window_icon.cpp)
  target_link_libraries(hx_browser_win32 PUBLIC
    hx_navigation hx_browser_core hx_page_bridge hx_webview2 hx_resources hx_log hx_platform_win32
    ole32 user32 gdi32)
endif()
