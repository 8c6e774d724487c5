# The build the scripts make for tests and for running against the development server:
# unoptimised, without debug information and with assertions on. A clean build on two cores is
# most of CI's time: line tables alone made a test batch a fifth slower to compile, and the
# tests run quickly enough without optimising. CMake makes this entry empty for a build type it
# does not know before this line runs, so the value is the one in force, not a default.
set(CMAKE_CXX_FLAGS_DEVELOP "" CACHE STRING "Flags of the Develop build type")
set(CMAKE_EXE_LINKER_FLAGS_DEVELOP "" CACHE STRING "")
set(CMAKE_SHARED_LINKER_FLAGS_DEVELOP "" CACHE STRING "")
mark_as_advanced(CMAKE_CXX_FLAGS_DEVELOP CMAKE_EXE_LINKER_FLAGS_DEVELOP CMAKE_SHARED_LINKER_FLAGS_DEVELOP)

# A faster linker where one is installed: linking the two dozen test programs with the system
# linker was a large part of a build on a small machine.
find_program(ORVANE_MOLD mold)
find_program(ORVANE_LLD ld.lld)
if(ORVANE_MOLD)
  add_link_options(-fuse-ld=mold)
elseif(ORVANE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Every function in a section of its own: links drop the code nothing calls, and the program's
# link can lay out the functions its start runs side by side (orvane_startup_layout below).
add_compile_options(-ffunction-sections)
add_link_options(LINKER:--gc-sections)

# A program made to record the functions its start runs (scripts/startup-order): every function
# compiled after this reports its first call to the recording hook, which every program links.
option(ORVANE_RECORD_STARTUP_ORDER "Instrument the programs to record the order of their first calls" OFF)
if(ORVANE_RECORD_STARTUP_ORDER)
  add_library(orvane_startup_record STATIC "${PROJECT_SOURCE_DIR}/tools/startup_order/record_hook.cpp")
  link_libraries(orvane_startup_record)
  add_compile_options(-fsanitize-coverage=func,trace-pc-guard)
endif()

# The functions the program's first window runs, in the order they first run, as
# scripts/startup-order recorded them. Laid out together they take a few hundred pages where,
# spread over the program as the sources happen to order them, they took thousands: the memory
# and the start of the first window both pay for every page touched. Only lld follows such a
# list; names no longer in the program are skipped.
set(ORVANE_STARTUP_ORDER "${PROJECT_SOURCE_DIR}/src/app/startup.order")
function(orvane_startup_layout target)
  if(ORVANE_LLD AND EXISTS "${ORVANE_STARTUP_ORDER}" AND NOT ORVANE_RECORD_STARTUP_ORDER)
    target_link_options(${target} PRIVATE -fuse-ld=lld "LINKER:--symbol-ordering-file=${ORVANE_STARTUP_ORDER}"
                                          LINKER:--no-warn-symbol-ordering)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${ORVANE_STARTUP_ORDER}")
  endif()
endfunction()

# AddressSanitizer + UndefinedBehaviorSanitizer for every target, libraries and programs alike
# (a static library built without them would hide its faults). UBSan stays recoverable so that
# its suppressions file works; the test run makes it halt on the first finding instead.
option(ORVANE_SANITIZE_LINES "Line tables in the sanitizer build, for reports that name source lines" OFF)
if(ORVANE_SANITIZE)
  # A report names each frame's function from the symbol table, and UBSan's own reports carry
  # their source line regardless. Line tables made every instrumented compile about a fifth
  # slower and its links several times larger, so they come only when asked for
  # (-DORVANE_SANITIZE_LINES=ON); full debug information made each test program half a gigabyte.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  if(ORVANE_SANITIZE_LINES)
    add_compile_options(-g1)
  endif()
  add_link_options(-fsanitize=address,undefined)
  # Clang 14 cannot emit its function-type check into coroutine frames ("cannot represent a
  # difference across sections").
  add_compile_options(-fno-sanitize=function)
endif()

# Each target parses the headers nearly all its files include once (cmake/precompiled.h). The
# header records no build time, so that the compiler cache can still reuse what used it.
option(ORVANE_PRECOMPILE "Precompile the headers every target shares" ON)
if(ORVANE_PRECOMPILE)
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()

# AUTOMOC runs moc through cmake/moc_own_includes.sh, which leaves out the compiler's own include
# folders (see there): a clean build ran moc on some 270 headers per tree.
get_target_property(ORVANE_REAL_MOC Qt6::moc IMPORTED_LOCATION)
set(ORVANE_MOC_DROPPED_CASES "")
foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
  if(ORVANE_MOC_DROPPED_CASES)
    string(APPEND ORVANE_MOC_DROPPED_CASES "|")
  endif()
  string(APPEND ORVANE_MOC_DROPPED_CASES "\"-I${dir}\"")
endforeach()
if(ORVANE_REAL_MOC AND ORVANE_MOC_DROPPED_CASES)
  configure_file("${CMAKE_CURRENT_LIST_DIR}/moc_own_includes.sh.in" "${CMAKE_BINARY_DIR}/moc_own_includes.sh" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(ORVANE_MOC "${CMAKE_BINARY_DIR}/moc_own_includes.sh")
endif()

# Shared settings for every target of the project. PRECOMPILE names headers the target's
# precompiled header adds to the shared ones (the test framework). SHARED_PCH makes that header
# whatever the target's size, for others to take: PCH_FROM names the target whose header this
# one takes as it is, instead of making its own (tests/support says which do).
function(orvane_target_defaults target)
  cmake_parse_arguments(ARG "SHARED_PCH" "PCH_FROM" "PRECOMPILE" ${ARGN})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  if(ORVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
  if(ORVANE_MOC)
    set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE "${ORVANE_MOC}")
  endif()
  if(ORVANE_PRECOMPILE AND ARG_PCH_FROM)
    target_precompile_headers(${target} REUSE_FROM ${ARG_PCH_FROM})
    # The file moc's output is gathered in is empty for most such targets, and loading the header
    # cost it more than the few moc files in the others parse.
    set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp"
                                TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  elseif(ORVANE_PRECOMPILE)
    # Only where three batches or more share it: making the header costs about what parsing the
    # headers in two batches does, and a small target paid more for it than it saved.
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources files)
    math(EXPR batches "(${files} + ${CMAKE_UNITY_BUILD_BATCH_SIZE} - 1) / ${CMAKE_UNITY_BUILD_BATCH_SIZE}")
    if(batches GREATER_EQUAL 3 OR ARG_SHARED_PCH)
      target_precompile_headers(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/precompiled.h" ${ARG_PRECOMPILE})
    endif()
  endif()
endfunction()

# One static library per source folder: every .cpp/.h in the folder and its sub-folders belongs
# to it (sub-folders group a large library by concern; it stays one library).
# EXCLUDE names files of the folder that are not part of the library (a program's main).
function(orvane_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${excluded}")
  endforeach()
  add_library(${name} STATIC ${sources} ${ARG_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  orvane_target_defaults(${name})
endfunction()
