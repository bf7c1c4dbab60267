# Third-party libraries, found once for the whole tree.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Test Network DBus)
find_package(Qt6 QUIET COMPONENTS Multimedia)
find_package(pugixml REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
  libavformat libavcodec libavutil libswscale libswresample libavfilter)
pkg_check_modules(ZIMG REQUIRED IMPORTED_TARGET zimg)
pkg_check_modules(LIBBURN IMPORTED_TARGET libburn-1)
pkg_check_modules(DVDREAD IMPORTED_TARGET dvdread)
pkg_check_modules(DVDNAV IMPORTED_TARGET dvdnav)
# The X11 window system's own hints (task bar, screen) through Qt's connection.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
