# Helpers shared by every folder of the build.

# A platform stand-in library: shared, built into the common output folder.
function(qd_add_platform_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
  install(TARGETS ${name} LIBRARY DESTINATION "${QD_INSTALL_DIR}")
endfunction()

# A run-time module loaded by file name through the dynamic linker.
# FILE_NAME is the name the system asks for ("ztConsole.dll"); on Linux the
# file is an ELF shared object under that very name. Modules made only for
# tests pass NO_INSTALL.
function(qd_add_module name)
  cmake_parse_arguments(ARG "NO_INSTALL" "FILE_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  get_filename_component(base "${ARG_FILE_NAME}" NAME_WLE)
  get_filename_component(ext "${ARG_FILE_NAME}" LAST_EXT)
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME "${base}" SUFFIX "${ext}")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(NOT ARG_NO_INSTALL)
    install(TARGETS ${name} LIBRARY DESTINATION "${QD_INSTALL_DIR}")
    set_property(GLOBAL APPEND PROPERTY QD_MODULE_TARGETS ${name})
  endif()
endfunction()

set(QD_TEST_ENVIRONMENT
    "QD_BIN_DIR=${QD_OUTPUT_DIR};QD_SOURCE_DIR=${PROJECT_SOURCE_DIR};LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")

# A test program run by ctest offscreen, with a throw-away HOME and
# XDG_CONFIG_HOME so that no test reads or writes the developer's settings.
function(qd_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  add_test(NAME ${name}
           COMMAND "${PROJECT_SOURCE_DIR}/cmake/run-test.sh" $<TARGET_FILE:${name}> ${ARG_ARGS})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 900)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${QD_TEST_ENVIRONMENT}")
endfunction()

# Runs the test program of `target` once more, under the locale <input>.<charset>
# made for the run (cmake/run-in-locale.sh).
function(qd_add_locale_test name target input charset)
  add_test(NAME ${name}
           COMMAND "${PROJECT_SOURCE_DIR}/cmake/run-in-locale.sh" ${input} ${charset}
                   "${PROJECT_SOURCE_DIR}/cmake/run-test.sh" $<TARGET_FILE:${target}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT 900 ENVIRONMENT "${QD_TEST_ENVIRONMENT}")
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt.
function(qd_add_subdirectories)
  file(GLOB dirs LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  foreach(dir ${dirs})
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# libFuzzer targets, built with clang++ when it is present. SEEDS: the folder of
# starting inputs; SOURCES: the harness and the sources under test, compiled
# with the folders INCLUDES, those of LIBRARIES and Qt's; LIBRARIES: library
# targets of this build whose sources are compiled in too, each with its own
# library's include folders and definitions (they get the fuzzer's coverage
# instrumentation, which is why they are not linked as built).
#
# Each source is compiled on its own, through the compiler launcher (so ccache
# keeps it) and with a dependency file, and linked once all are there: the
# compiles run in parallel, and a library's objects are shared by every target
# that names it (the target fuzz_objects_<library> makes them).
#
# As a test, a target only replays its seeds and the minimized inputs of past
# faults kept in regressions/<name>/ beside it: every input runs once, so the
# answer is the same on every machine. Random fuzzing is `./build.sh fuzz`,
# which reads the target list written here to fuzz-targets/<name>.
find_program(QD_FUZZ_CXX NAMES clang++ clang++-14)
set(QD_FUZZ_FLAGS -std=c++17 -g -O1 -fPIC -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
                  -fno-sanitize-recover=undefined -DQT_NO_DEBUG)

# Adds to `objects_var` the objects of the .cpp files among `sources`, compiled
# into `folder` with the flags that follow; an object given its rule before
# keeps that rule.
function(qd_fuzz_objects objects_var folder sources)
  set(objects ${${objects_var}})
  foreach(source ${sources})
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${source}")
    string(REPLACE "../" "__/" rel "${rel}")
    set(object "${folder}/${rel}.o")
    get_property(known GLOBAL PROPERTY QD_FUZZ_OBJECTS)
    if(NOT object IN_LIST known)
      set_property(GLOBAL APPEND PROPERTY QD_FUZZ_OBJECTS "${object}")
      file(RELATIVE_PATH shown "${CMAKE_BINARY_DIR}" "${object}")
      add_custom_command(OUTPUT "${object}"
        COMMAND ${QD_COMPILER_LAUNCHER} "${QD_FUZZ_CXX}" ${QD_FUZZ_FLAGS} ${ARGN}
                -MD -MF "${object}.d" -c "${source}" -o "${object}"
        DEPENDS "${source}"
        DEPFILE "${object}.d"
        COMMENT "Building fuzz object ${shown}"
        COMMAND_EXPAND_LISTS VERBATIM)
    endif()
    list(APPEND objects "${object}")
  endforeach()
  set(${objects_var} ${objects} PARENT_SCOPE)
endfunction()

function(qd_add_fuzzer name)
  if(NOT QD_FUZZ_CXX OR NOT QD_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SEEDS" "SOURCES;INCLUDES;LIBRARIES" ${ARGN})
  set(includes)
  foreach(dir ${ARG_INCLUDES} ${Qt5Widgets_INCLUDE_DIRS} ${Qt5Xml_INCLUDE_DIRS})
    list(APPEND includes "-I${dir}")
  endforeach()
  set(objects)
  set(object_targets)
  foreach(library ${ARG_LIBRARIES})
    set(library_includes "-I$<JOIN:$<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>,$<SEMICOLON>-I>")
    list(APPEND includes "${library_includes}")
    set(library_objects "${CMAKE_BINARY_DIR}/fuzz-objects/${library}")
    get_target_property(dir ${library} SOURCE_DIR)
    get_target_property(sources ${library} SOURCES)
    list(TRANSFORM sources PREPEND "${dir}/" REGEX "^[^/]")
    set(library_files)
    qd_fuzz_objects(library_files "${library_objects}" "${sources}" ${library_includes}
      "$<$<BOOL:$<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>>:-D$<JOIN:$<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>,$<SEMICOLON>-D>>")
    if(NOT TARGET fuzz_objects_${library})
      add_custom_target(fuzz_objects_${library} DEPENDS ${library_files})
    endif()
    list(APPEND objects ${library_files})
    list(APPEND object_targets fuzz_objects_${library})
  endforeach()
  # The target's own sources; targets of one folder with the same include
  # folders share their objects.
  string(MD5 key "${includes}")
  string(SUBSTRING "${key}" 0 8 key)
  qd_fuzz_objects(objects "${CMAKE_CURRENT_BINARY_DIR}/fuzz-objects/${key}" "${ARG_SOURCES}" ${includes})

  set(qt_libs $<TARGET_FILE:Qt5::Widgets> $<TARGET_FILE:Qt5::Gui> $<TARGET_FILE:Qt5::Xml> $<TARGET_FILE:Qt5::Core>)
  set(binary "${CMAKE_CURRENT_BINARY_DIR}/${name}")
  add_custom_command(OUTPUT "${binary}"
    COMMAND "${QD_FUZZ_CXX}" ${QD_FUZZ_FLAGS} ${objects} ${qt_libs} -ldl -o "${binary}"
    DEPENDS ${objects}
    COMMENT "Linking fuzz target ${name} with ${QD_FUZZ_CXX}"
    COMMAND_EXPAND_LISTS VERBATIM)
  add_custom_target(${name}_build ALL DEPENDS "${binary}")
  if(object_targets)
    add_dependencies(${name}_build ${object_targets})
  endif()

  set(regressions "${CMAKE_CURRENT_SOURCE_DIR}/regressions/${name}")
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${name}_work")
  file(MAKE_DIRECTORY "${work}/replay")
  # The first folder is the one libFuzzer would add new inputs to: an empty one
  # of the build tree, so a replay never writes into the source tree.
  set(inputs "${work}/replay" "${ARG_SEEDS}")
  if(IS_DIRECTORY "${regressions}")
    list(APPEND inputs "${regressions}")
  endif()
  add_test(NAME ${name}
           COMMAND "${binary}" -runs=0 -seed=1 -timeout=60 -rss_limit_mb=2048
                   "-artifact_prefix=${work}/" ${inputs}
           WORKING_DIRECTORY "${work}")
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  file(WRITE "${CMAKE_BINARY_DIR}/fuzz-targets/${name}"
       "${binary}\n${ARG_SEEDS}\n${regressions}\n${work}\n")
endfunction()

# Gives every program, library and module below the source folder `dir` the
# run path of the common output folder as seen from its own output folder
# ("$ORIGIN" there, "$ORIGIN/../bin" for a test program in tests/).
function(qd_set_runpaths dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      get_target_property(out ${target} RUNTIME_OUTPUT_DIRECTORY)
    elseif(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      get_target_property(out ${target} LIBRARY_OUTPUT_DIRECTORY)
    else()
      continue()
    endif()
    if(NOT out)
      set(out "${QD_OUTPUT_DIR}")
    endif()
    file(RELATIVE_PATH rel "${out}" "${QD_OUTPUT_DIR}")
    if(rel STREQUAL "")
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
    else()
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${rel}")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    qd_set_runpaths("${sub}")
  endforeach()
endfunction()
