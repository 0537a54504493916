lw_area(app)

# Shared test support (src/testing) holds loopback fakes of outside HTTP services built on cpp-httplib.
# lwtesting is made after the areas, so the link is added once the root list is done.
pkg_check_modules(cpp_httplib REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
cmake_language(DEFER CALL target_link_libraries lwtesting PUBLIC PkgConfig::cpp_httplib)
