# local control socket (cpp-httplib), its command-line client (over the base request path) and the MCP server
lw_area(control LIBS cpp-httplib)
# The library was built with these; the header must see the same class layouts.
target_compile_definitions(lw_control PRIVATE CPPHTTPLIB_OPENSSL_SUPPORT CPPHTTPLIB_ZLIB_SUPPORT
                           CPPHTTPLIB_BROTLI_SUPPORT)
