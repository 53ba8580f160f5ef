# Which service the program's built-in addresses name: the product's own, or the local stand-in of
# the service for the demo and tests. Set before any folder is configured, since the page's build
# (config/) and the backend (src/) both use the site's address.
set(VELDRIX_SERVICE "product" CACHE STRING
    "Which service the built-in addresses name: product, or standin (the local stand-in)")
set_property(CACHE VELDRIX_SERVICE PROPERTY STRINGS product standin)
set(VELDRIX_STANDIN_PORT 18473 CACHE STRING "The local stand-in's fixed port on 127.0.0.1")

# config/service-site.mjs reads this line for page builds made outside CMake.
set(VELDRIX_PRODUCT_SITE_BASE_URL "https://veldrix.example")

if(VELDRIX_SERVICE STREQUAL "product")
    set(VELDRIX_API_BASE_URL "https://api.veldrix.example")
    set(VELDRIX_SITE_BASE_URL ${VELDRIX_PRODUCT_SITE_BASE_URL})
    set(VELDRIX_SERVICE_RESOLVER_1 "192.0.2.53")
    set(VELDRIX_SERVICE_RESOLVER_2 "192.0.2.54")
elseif(VELDRIX_SERVICE STREQUAL "standin")
    # The stand-in serves the API and the site's pages at one address.
    set(VELDRIX_API_BASE_URL "http://127.0.0.1:${VELDRIX_STANDIN_PORT}")
    set(VELDRIX_SITE_BASE_URL "http://127.0.0.1:${VELDRIX_STANDIN_PORT}")
    # The resolvers that the stand-in's account names.
    set(VELDRIX_SERVICE_RESOLVER_1 "198.51.100.53")
    set(VELDRIX_SERVICE_RESOLVER_2 "198.51.100.54")
else()
    message(FATAL_ERROR "VELDRIX_SERVICE must be product or standin, not ${VELDRIX_SERVICE}")
endif()
