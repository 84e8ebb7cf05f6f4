# Writes OUTPUT, the package's copyright file: the project's own
# (PROJECT_COPYRIGHT), then a paragraph for the HTTP server library that is
# compiled into cursors, with its licence as its Debian source package has
# it (LICENSE and VERSION in HTTPLIB_DIR, as scripts/fetch-httplib.sh puts
# them there). Run with cmake -P.
file(READ "${PROJECT_COPYRIGHT}" copyright)
file(READ "${HTTPLIB_DIR}/LICENSE" licence)
file(READ "${HTTPLIB_DIR}/VERSION" version)
string(STRIP "${version}" version)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" notice "${licence}")
if(NOT notice)
  message(FATAL_ERROR "${HTTPLIB_DIR}/LICENSE holds no copyright notice")
endif()
set(holder "${CMAKE_MATCH_1}")
# The text as a field's continuation lines: each line indented, an empty
# one as " .".
string(REGEX REPLACE "\r" "" text "${licence}")
string(STRIP "${text}" text)
string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" text "${text}")
string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" text "${text}")
string(REPLACE "\n" "\n " text "${text}")
file(WRITE "${OUTPUT}" "${copyright}
Files: httplib.h
Copyright: ${holder}
License: MIT
 ${text}
Comment: cpp-httplib ${version}, from Debian's source package cpp-httplib, is
 compiled into /usr/bin/cursors: the live page's HTTP server.
")
