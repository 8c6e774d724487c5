# The build the scripts make for tests and for running against the development server: optimised
# just enough that the tests run quickly, with line tables only (full debug information doubled
# the compile time and made the test programs hundreds of megabytes). Release packaging keeps
# CMake's own build types.
set(CMAKE_CXX_FLAGS_DEVELOP "-O1 -g1 -DNDEBUG" CACHE STRING "Flags of the Develop build type")
set(CMAKE_EXE_LINKER_FLAGS_DEVELOP "" CACHE STRING "")
set(CMAKE_SHARED_LINKER_FLAGS_DEVELOP "" CACHE STRING "")
mark_as_advanced(CMAKE_CXX_FLAGS_DEVELOP CMAKE_EXE_LINKER_FLAGS_DEVELOP CMAKE_SHARED_LINKER_FLAGS_DEVELOP)

# A faster linker where one is installed: linking the two dozen test programs with the system
# linker was a large part of a build on a small machine.
find_program(ORVANE_MOLD mold)
if(ORVANE_MOLD)
  add_link_options(-fuse-ld=mold)
else()
  find_program(ORVANE_LLD ld.lld)
  if(ORVANE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# AddressSanitizer + UndefinedBehaviorSanitizer for every target, libraries and programs alike
# (a static library built without them would hide its faults). UBSan stays recoverable so that
# its suppressions file works; the test run makes it halt on the first finding instead.
if(ORVANE_SANITIZE)
  # Line tables are all the reports need; full debug information made the instrumented test
  # programs half a gigabyte each.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -g1)
  add_link_options(-fsanitize=address,undefined)
  # Clang 14 cannot emit its function-type check into coroutine frames ("cannot represent a
  # difference across sections").
  add_compile_options(-fno-sanitize=function)
endif()

# Shared settings for every target of the project.
function(orvane_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  if(ORVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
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
