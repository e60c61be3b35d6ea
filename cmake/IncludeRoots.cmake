# Include boundaries. A library is included as "folder/Header.h", but nobody
# gets the whole source tree on the include path: each target has an include
# root of its own below the build folder that links in only the folders (or
# single headers) it exposes. Linking a library brings its root along, so a
# file can include the headers of the libraries it links and of nothing else;
# a wrong include fails with "No such file or directory".
#
# arvenhold_include_root(TARGET PUBLIC|PRIVATE|INTERFACE PATH...) exposes each
# PATH (relative to the source root) through TARGET's root.
function(arvenhold_include_root target visibility)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
  foreach(path IN LISTS ARGN)
    set(link ${root}/${path})
    if(NOT IS_SYMLINK ${link})
      get_filename_component(parent ${link} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${link} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} ${visibility} ${root})
endfunction()
