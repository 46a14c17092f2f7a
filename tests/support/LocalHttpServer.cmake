# The local HTTP(S) server of the download tests and benchmark: included by both,
# defined once.
if(NOT TARGET local_http_server)
  add_library(local_http_server STATIC ${CMAKE_CURRENT_LIST_DIR}/LocalHttpServer.cpp)
  target_include_directories(local_http_server PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(local_http_server PUBLIC OpenSSL::SSL OpenSSL::Crypto Threads::Threads)
endif()
