hx_native_test(page_bridge_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/page_bridge_test.cpp LIBS hx_page_bridge)
