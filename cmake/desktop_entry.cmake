# Run at install time: writes share/applications/quorvel.desktop from its template, with the
# installed program's path in Exec. The path is quoted and escaped as the freedesktop.org desktop
# entry format 1.5 asks ("The Exec key"): inside the quotes a backslash, double quote, backquote
# or dollar sign takes a backslash, and the value's own escaping doubles every backslash.
set(_program "${CMAKE_INSTALL_PREFIX}/bin/quorvel")
string(REPLACE "\\" "\\\\" _program "${_program}")
foreach(_c "\"" "`" "$")
  string(REPLACE "${_c}" "\\${_c}" _program "${_program}")
endforeach()
string(REPLACE "\\" "\\\\" QUORVEL_PROGRAM "${_program}")
set(_out "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/quorvel.desktop")
configure_file("${TOLVERN_DESKTOP_TEMPLATE}" "${_out}" @ONLY)
message(STATUS "Installing: ${_out}")
