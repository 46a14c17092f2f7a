# Writes the program folder's installed notice qorboinstall.txt: one line per file of
# the folder (sub-folders and the notice itself left out), in the notice's format
#   name¦¦¦DD.MM.YYYY¦¦¦HH:MM:SS¦¦¦size
# with the separator as three 0xA6 bytes of the 8-bit code page, lines ended by CR LF.
# It names no release, so the online update takes any signed release of a portal.
# The file is replaced only when its text changes.
#   cmake -DFOLDER=<program folder> -P WriteInstallNotice.cmake
if(NOT FOLDER)
  message(FATAL_ERROR "WriteInstallNotice: FOLDER not set")
endif()
string(ASCII 166 bar)
set(separator "${bar}${bar}${bar}")
string(ASCII 13 cr)
file(GLOB entries LIST_DIRECTORIES false RELATIVE ${FOLDER} ${FOLDER}/*)
list(SORT entries)
set(text "")
foreach(name IN LISTS entries)
  if(name STREQUAL "qorboinstall.txt" OR IS_DIRECTORY ${FOLDER}/${name} OR IS_SYMLINK ${FOLDER}/${name})
    continue()
  endif()
  file(TIMESTAMP ${FOLDER}/${name} date "%d.%m.%Y")
  file(TIMESTAMP ${FOLDER}/${name} time "%H:%M:%S")
  file(SIZE ${FOLDER}/${name} size)
  string(APPEND text "${name}${separator}${date}${separator}${time}${separator}${size}${cr}\n")
endforeach()
file(WRITE ${FOLDER}/qorboinstall.txt.new "${text}")
file(COPY_FILE ${FOLDER}/qorboinstall.txt.new ${FOLDER}/qorboinstall.txt ONLY_IF_DIFFERENT)
file(REMOVE ${FOLDER}/qorboinstall.txt.new)
