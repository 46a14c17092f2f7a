# Third-party libraries, all from Debian packages (scripts/setup.sh).
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(DCMTK REQUIRED CONFIG)
find_package(XercesC REQUIRED)
find_package(log4cplus REQUIRED CONFIG)
find_package(CURL REQUIRED)
# The local HTTPS server of the download tests makes its certificate with OpenSSL.
find_package(OpenSSL REQUIRED)
find_package(Cups REQUIRED)
find_package(Fontconfig REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets PrintSupport)
find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
find_package(benchmark QUIET CONFIG)

# Loki ships headers and a library but no CMake package.
find_path(LOKI_INCLUDE_DIR loki/Singleton.h REQUIRED)
find_library(LOKI_LIBRARY loki REQUIRED)
if(NOT TARGET Loki::Loki)
  add_library(Loki::Loki UNKNOWN IMPORTED)
  set_target_properties(Loki::Loki PROPERTIES
    IMPORTED_LOCATION ${LOKI_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${LOKI_INCLUDE_DIR})
endif()

# Where the DCMTK package keeps its data dictionaries.
find_file(DCMTK_DICOM_DIC dicom.dic PATHS /usr/share/libdcmtk17 /usr/share/dcmtk PATH_SUFFIXES dcmtk NO_DEFAULT_PATH)
find_file(DCMTK_PRIVATE_DIC private.dic PATHS /usr/share/libdcmtk17 /usr/share/dcmtk PATH_SUFFIXES dcmtk NO_DEFAULT_PATH)
