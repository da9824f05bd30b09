# Debian's hardening for the Release build, which the programs and their package come from: the
# programs parse outside input all day (NMEA bytes, hive files, Sounders.txt, the sound card's
# data). Fortified calls, the strong stack protector, format strings checked, full RELRO with
# immediate binding, and PIE. Taken from dpkg-buildflags where it is installed, so that a
# packager's DEB_BUILD_MAINT_OPTIONS and DEB_*FLAGS_* settings win, with Debian's defaults where it
# is not; ahead of CMAKE_<LANG>_FLAGS, which win over both. Optimisation and debugging stay the
# build type's. The sanitizer and fuzz builds keep their own instrumentation.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Release" OR IONARVO_SANITIZE OR IONARVO_FUZZ)
  return()
endif()

find_program(IONARVO_DPKG_BUILDFLAGS dpkg-buildflags)
if(IONARVO_DPKG_BUILDFLAGS)
  # Immediate binding is not among Debian's defaults; asked for first, so that a packager's own
  # options, read after it, have the last word.
  set(options "hardening=+all $ENV{DEB_BUILD_MAINT_OPTIONS}")
  foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${options}"
              ${IONARVO_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(O|g)")
    set(hardening_${kind} ${flags})
  endforeach()
else()
  include(CheckCXXSourceCompiles)
  # Level 3 checks sizes known only at run time too, where the compiler can tell them.
  check_cxx_source_compiles(
    "int main(int n, char**) { return __builtin_dynamic_object_size(new char[n], 0) > 0 ? 0 : 1; }"
    IONARVO_HAVE_DYNAMIC_OBJECT_SIZE)
  set(level 2)
  if(IONARVO_HAVE_DYNAMIC_OBJECT_SIZE)
    set(level 3)
  endif()
  set(hardening_CPPFLAGS -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=${level})
  set(hardening_CFLAGS -fstack-protector-strong -Wformat -Werror=format-security -fPIE)
  set(hardening_CXXFLAGS ${hardening_CFLAGS})
  set(hardening_LDFLAGS -Wl,-z,relro -Wl,-z,now -pie)
endif()

list(JOIN hardening_CPPFLAGS " " cppflags)
foreach(lang C CXX)
  list(JOIN hardening_${lang}FLAGS " " flags)
  set(CMAKE_${lang}_FLAGS "${cppflags} ${flags} ${CMAKE_${lang}_FLAGS}")
endforeach()
list(JOIN hardening_LDFLAGS " " flags)
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS "${flags} ${CMAKE_${kind}_LINKER_FLAGS}")
endforeach()
message(STATUS "Hardened: ${CMAKE_CXX_FLAGS} / ${CMAKE_EXE_LINKER_FLAGS}")
