# Debian's hardening flags for every optimised build that is not sanitized
# (the sanitizers bring their own checks, and _FORTIFY_SOURCE needs the
# optimiser): on Linux what `dpkg-buildflags` gives with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all (fortified calls, the strong stack
# protector, format checks, full RELRO with BIND_NOW), less its -g and -O,
# which the build type sets, and its file prefix map, which names the folder
# it was asked from; see below for the two added to them. For Windows, mingw-w64's share of them: fortified calls
# and the stack protector (libssp, linked in statically), and the PE image's
# address randomisation and no-execute marks, named even where the linker
# sets them by default. Neither changes what the programs write.
option(CURSORS_HARDEN "Build optimised builds with Debian's hardening flags (dpkg-buildflags)" ON)

set(optimised_types Release RelWithDebInfo MinSizeRel)
if(NOT CURSORS_HARDEN OR CURSORS_SANITIZE OR NOT CMAKE_BUILD_TYPE IN_LIST optimised_types)
  return()
endif()

if(WIN32)
  add_compile_options(-D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security)
  add_link_options(-fstack-protector-strong -Wl,--dynamicbase,--nxcompat,--high-entropy-va)
  return()
endif()

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(FATAL_ERROR "dpkg-buildflags is missing: run scripts/setup.sh (it installs dpkg-dev), or configure with "
                      "-DCURSORS_HARDEN=OFF")
endif()

# The flags dpkg-buildflags gives in VARIABLE (CPPFLAGS, CXXFLAGS, LDFLAGS),
# as a list, without those the build type or the folder decide.
function(debian_build_flags variable out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                          ${DPKG_BUILDFLAGS} --get ${variable}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${variable} failed")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-g|^-O|^-ffile-prefix-map=|^-fdebug-prefix-map=")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

debian_build_flags(CPPFLAGS hardening_cppflags)
debian_build_flags(CXXFLAGS hardening_cxxflags)
debian_build_flags(LDFLAGS hardening_ldflags)
# Debian 12's dpkg-buildflags leaves out two that later ones ask for on
# amd64 and hardening-check looks for: stack clash protection and control
# flow protection. They are added where it does not give them.
include(CheckCXXCompilerFlag)
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "HAS${flag}" has_flag)
  check_cxx_compiler_flag(${flag} ${has_flag})
  if(${has_flag} AND NOT hardening_cxxflags MATCHES "${flag}")
    list(APPEND hardening_cxxflags ${flag})
  endif()
endforeach()
add_compile_options(${hardening_cppflags} ${hardening_cxxflags})
add_link_options(${hardening_ldflags})
list(JOIN hardening_cppflags " " shown_cppflags)
list(JOIN hardening_cxxflags " " shown_cxxflags)
list(JOIN hardening_ldflags " " shown_ldflags)
message(STATUS "Hardening flags: ${shown_cppflags} ${shown_cxxflags} ${shown_ldflags}")
