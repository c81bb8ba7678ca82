# The page bridge's portable logic: read a page's text, build the answer.
add_library(hx_page_bridge STATIC ${CMAKE_CURRENT_LIST_DIR}/page_bridge.cpp)
target_link_libraries(hx_page_bridge PUBLIC hx_platform)
