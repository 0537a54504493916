lw_area(base LIBS OpenSSL::Crypto PKG re2 libutf8proc libcurl)
