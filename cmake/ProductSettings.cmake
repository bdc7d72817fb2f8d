# Writes ${PROJECT_BINARY_DIR}/generated/ProductSettings.h: the product's
# names, addresses and rights text, its version and a reproducible build date.
set(VANTREL_PRODUCT_NAME "Tarnwick - Vantrel FCP" CACHE STRING "Product name")
set(VANTREL_RIGHTS_TEXT "(c) Tarnwick. All rights reserved." CACHE STRING "Product rights text")
set(VANTREL_WEB_ADDRESS "https://vantrel.tarnwick.example" CACHE STRING "Product web address")
set(VANTREL_HOME_PAGE "https://vantrel.tarnwick.example/" CACHE STRING "Product home page")
set(VANTREL_SUPPORT_ADDRESS "https://vantrel.tarnwick.example/support" CACHE STRING "Support web address of the end-of-export alert")
set(VANTREL_COMPANY_LINE "Tarnwick" CACHE STRING "Company line")
set(VANTREL_AAF_PRODUCT_ID "605a077e-291a-49e7-b517-d9af42eaabfa" CACHE STRING "Product identifier of AAF files")
set(VANTREL_EDITSHARE_LIBRARY "libeditsharequery.so" CACHE STRING
    "File name of the media-space query library, loaded from the resources folder only")
if(VANTREL_EDITSHARE_LIBRARY STREQUAL "" OR VANTREL_EDITSHARE_LIBRARY MATCHES "[/\\]")
  message(FATAL_ERROR "VANTREL_EDITSHARE_LIBRARY is a file name of the resources folder, not a path")
endif()

# Build date: SOURCE_DATE_EPOCH when set, else the time of the last commit,
# else the epoch; never the clock, so rebuilding one commit gives one date.
set(_vantrel_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT _vantrel_epoch)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
                    WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
                    OUTPUT_VARIABLE _vantrel_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET RESULT_VARIABLE _vantrel_git_rc)
    if(NOT _vantrel_git_rc EQUAL 0)
      set(_vantrel_epoch "")
    endif()
  endif()
endif()
if(NOT _vantrel_epoch MATCHES "^[0-9]+$")
  set(_vantrel_epoch 0)
endif()
set(_vantrel_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} "${_vantrel_epoch}")
string(TIMESTAMP _vantrel_month "%m" UTC)
string(TIMESTAMP _vantrel_day "%d" UTC)
string(TIMESTAMP _vantrel_year "%Y" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${_vantrel_saved_epoch}")
set(_vantrel_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
math(EXPR _vantrel_mi "${_vantrel_month} - 1")
list(GET _vantrel_months ${_vantrel_mi} _vantrel_mname)
math(EXPR _vantrel_dnum "${_vantrel_day}")
if(_vantrel_dnum LESS 10)
  set(_vantrel_day " ${_vantrel_dnum}")
endif()
set(VANTREL_BUILD_DATE "${_vantrel_mname} ${_vantrel_day} ${_vantrel_year}")

# The media library's version, when its development files are installed.
pkg_check_modules(VANTREL_LAVF QUIET libavformat)
if(VANTREL_LAVF_FOUND)
  set(VANTREL_MEDIA_LIBRARY_VERSION "${VANTREL_LAVF_VERSION}")
else()
  set(VANTREL_MEDIA_LIBRARY_VERSION "")
endif()

configure_file("${CMAKE_SOURCE_DIR}/cmake/ProductSettings.h.in"
               "${PROJECT_BINARY_DIR}/generated/ProductSettings.h" @ONLY)
