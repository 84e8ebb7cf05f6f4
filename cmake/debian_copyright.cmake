# Writes OUTPUT, the package's copyright file: the project's own
# (PROJECT_COPYRIGHT), then a paragraph for the HTTP server library that is
# compiled into cursors, with its licence as its Debian source package has
# it (LICENSE and VERSION in HTTPLIB_DIR, as scripts/fetch-httplib.sh puts
# them there); then one for each encoder the preview page embeds (npm
# packages in ENCODERS_DIR, page/encoders/node_modules). Run with cmake -P.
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

# A licence file as a field's continuation lines.
function(licence_field file out)
  file(READ "${file}" body)
  string(REGEX REPLACE "\r" "" body "${body}")
  string(STRIP "${body}" body)
  string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" body "${body}")
  string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" body "${body}")
  string(REPLACE "\n" "\n " body "${body}")
  set(${out} "${body}" PARENT_SCOPE)
endfunction()

set(encoders "")
foreach(entry "pako|pako/LICENSE|Vitaly Puzrin and Andrei Tuputcyn|MIT and Zlib|deflate for the APNG encoder"
              "upng-js|upng-js/LICENSE|Photopea|MIT|the APNG encoder"
              "gifenc|gifenc/LICENSE.md|Matt DesLauriers|MIT|the GIF encoder")
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 file)
  list(GET parts 2 holder_of)
  list(GET parts 3 licence_name)
  list(GET parts 4 role)
  licence_field("${ENCODERS_DIR}/${file}" body)
  string(APPEND encoders "
Files: ${name}
Copyright: ${holder_of}
License: ${licence_name}
 ${body}
Comment: the npm package ${name}, as page/encoders/package-lock.json locks it,
 is embedded in the preview page that cursors and cursors-sheet write:
 ${role}.
")
endforeach()

file(WRITE "${OUTPUT}" "${copyright}
Files: httplib.h
Copyright: ${holder}
License: MIT
 ${text}
Comment: cpp-httplib ${version}, from Debian's source package cpp-httplib, is
 compiled into /usr/bin/cursors: the live page's HTTP server.
${encoders}")
