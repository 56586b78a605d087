# cmake -DVRO=path/to/vro -DOUT=folder -P VroHelpFiles.cmake
# Writes OUT/vro.1 (and vro.1.gz, as manual pages are installed) and
# OUT/vro.bash from `vro help --man` and `vro help --completion`.
file(MAKE_DIRECTORY "${OUT}")
foreach(kind man completion)
  if(kind STREQUAL "man")
    set(file "${OUT}/vro.1")
  else()
    set(file "${OUT}/vro.bash")
  endif()
  execute_process(COMMAND "${VRO}" help --${kind}
                  OUTPUT_FILE "${file}.new" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "vro help --${kind} failed: ${status}")
  endif()
  file(RENAME "${file}.new" "${file}")
endforeach()
# A raw gzip stream of the one file, with no time stamp, so that equal pages
# give equal packages.
file(ARCHIVE_CREATE OUTPUT "${OUT}/vro.1.gz.new" PATHS "${OUT}/vro.1" FORMAT raw COMPRESSION GZip
     MTIME 0)
file(RENAME "${OUT}/vro.1.gz.new" "${OUT}/vro.1.gz")
