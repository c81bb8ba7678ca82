# Compiler settings shared by every target, and the include folder that gives
# the cross builds Debian's header-only libraries without /usr/include.

add_compile_options(-Wall -Wextra)
include_directories(${CMAKE_SOURCE_DIR}/src)

if(WIN32)
  # Windows 7 is the oldest system the program runs on; text crosses the
  # Win32 boundary as UTF-16 only.
  add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE
                          NOMINMAX WIN32_LEAN_AND_MEAN)
  # Size matters for the shipped exe: drop unused sections and symbols.
  add_compile_options(-ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections -s)

  # Boost and nlohmann-json are header-only; the cross compilers must not see
  # the rest of /usr/include (glibc headers), so expose just those two
  # through a folder of symbolic links.
  set(HX_CROSS_INCLUDE ${CMAKE_BINARY_DIR}/cross-include)
  file(MAKE_DIRECTORY ${HX_CROSS_INCLUDE})
  foreach(lib boost nlohmann)
    if(NOT EXISTS ${HX_CROSS_INCLUDE}/${lib})
      file(CREATE_LINK /usr/include/${lib} ${HX_CROSS_INCLUDE}/${lib} SYMBOLIC)
    endif()
  endforeach()
  include_directories(SYSTEM ${HX_CROSS_INCLUDE})
endif()
