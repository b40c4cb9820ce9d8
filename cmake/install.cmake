# Installing: cmake --install build --prefix DIR.
#
# The programs find their data, the manual and help.css in their own folder (the folder of the
# executable they run from), so everything they read sits together in one program folder,
# DIR/lib/tolvern-brivane-7/, with relative links to the programs in DIR/bin. Nothing there is
# written at run time: the per-user data go to the XDG folders.
set(TOLVERN_INSTALL_PROGRAM_DIR lib/tolvern-brivane-7)

# The programs go in stripped: their debug information (most of a RelWithDebInfo build's size)
# stays in the build. A strip that fails stops the install rather than leave a full copy.
foreach(_program quorvel vantrel)
  if(TARGET ${_program})
    install(TARGETS ${_program} RUNTIME DESTINATION ${TOLVERN_INSTALL_PROGRAM_DIR})
    if(CMAKE_STRIP)
      install(CODE "
        set(_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TOLVERN_INSTALL_PROGRAM_DIR}/${_program}\")
        execute_process(COMMAND \"${CMAKE_STRIP}\" \"\${_file}\" RESULT_VARIABLE _rc)
        if(NOT _rc EQUAL 0)
          message(FATAL_ERROR \"Could not strip \${_file}\")
        endif()")
    endif()
    install(CODE "
      set(_link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${_program}\")
      file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
      file(REMOVE \"\${_link}\")
      file(CREATE_LINK \"../${TOLVERN_INSTALL_PROGRAM_DIR}/${_program}\" \"\${_link}\" SYMBOLIC)
      message(STATUS \"Installing: \${_link} -> ../${TOLVERN_INSTALL_PROGRAM_DIR}/${_program}\")")
  endif()
endforeach()

# The shipped data (built by tools/ into the build's data/, which may be a link to another
# build's data: the trailing slash copies what it holds).
if(TARGET shipped_data OR TOLVERN_SHARED_DATA)
  install(DIRECTORY ${TOLVERN_BIN_DIR}/data/ DESTINATION ${TOLVERN_INSTALL_PROGRAM_DIR}/data)
endif()

install(DIRECTORY "${TOLVERN_BIN_DIR}/the manual" DESTINATION ${TOLVERN_INSTALL_PROGRAM_DIR})
install(FILES ${TOLVERN_BIN_DIR}/help.css DESTINATION ${TOLVERN_INSTALL_PROGRAM_DIR})

if(TARGET quorvel)
  # The screen saver daemon's description of the program: beside it, as in the build, and in
  # the daemon's configuration folder of the prefix.
  install(FILES ${TOLVERN_BIN_DIR}/quorvel.xml DESTINATION ${TOLVERN_INSTALL_PROGRAM_DIR})
  install(FILES ${TOLVERN_BIN_DIR}/quorvel.xml DESTINATION share/xscreensaver/config)

  # The launcher names the installed program by its full path, which is known only when the
  # prefix is (cmake --install --prefix sets it then).
  install(FILES ${CMAKE_SOURCE_DIR}/clock/desktopfile/quorvel.svg DESTINATION share/icons/hicolor/scalable/apps)
  install(CODE "
    set(TOLVERN_DESKTOP_TEMPLATE \"${CMAKE_SOURCE_DIR}/clock/desktopfile/quorvel.desktop.in\")
    include(\"${CMAKE_CURRENT_LIST_DIR}/desktop_entry.cmake\")")
endif()
