# SiteOrigin: the HTTPS origin of the product web site, fixed at configure
# time. It must be "https://" and a host name: no port, path, query or
# trailing slash, since the page addresses are made by appending paths to it.
#
# Included by CMakeLists.txt; also runs on its own for the configure check's
# tests:  cmake -DSiteOrigin=<value> -P site_origin.cmake

function(hx_check_site_origin value)
  set(label "[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?")
  if(NOT value MATCHES "^https://${label}(\\.${label})*$")
    message(FATAL_ERROR
      "SiteOrigin \"${value}\" is not an HTTPS origin: it must be \"https://\" followed by a host name, "
      "with no port, path or trailing slash (e.g. https://www.example.com)")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  hx_check_site_origin("${SiteOrigin}")
endif()
