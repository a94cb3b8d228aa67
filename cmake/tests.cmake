# GoogleTest from Debian's sources, built with the cross toolchain; one test program per
# test source. A test source may carry these marker lines:
#   // test-link: LIB...        further libraries (variants, velthumb, ...)
#   // test-code-pages: both    also run with LC_ALL=ja_JP.UTF-8 (ANSI code page 932)
#   // test-serial              never run beside another test in one Wine prefix (it changes what the
#                               whole prefix reads: registry keys, the settings folder, the shared
#                               log): runs in a prefix of its own, a copy of the run's template
#                               (scripts/wine-run), beside the other tests
#   // test-lock: NAME          never run beside another test naming NAME (the clipboard, say)
#   // test-timeout: SECONDS
#   // test-rc: FILE.rc...          resource scripts linked into the test program (its own
#                                   version resource, dialogs, icons)
#   // test-page-server          run beside the local HTTP server of scripts/with-page-server
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(t gtest gtest_main)
  target_compile_options(${t} PRIVATE -w)
endforeach()

# A test program that links the services (and so chooses a lock form) starts in
# tests/support/TestMain.cpp, which puts the services' reporting in place before the tests run, as
# every deliverable does at its start; the class-library and plain text tests start in gtest_main.
add_library(veltestmain OBJECT ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp)
target_link_libraries(veltestmain PUBLIC velcore gtest)

# Small DLLs whose only content is a version resource (or none), for the version readers.
file(GLOB VEL_VERSION_FIXTURES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fixtures/version/*.rc)
set(VEL_TEST_FIXTURE_TARGETS)
foreach(rc ${VEL_VERSION_FIXTURES} NONE)
  if(rc STREQUAL "NONE")
    set(name none)
    set(srcs ${CMAKE_SOURCE_DIR}/tests/fixtures/version/Empty.c)
  else()
    get_filename_component(name ${rc} NAME_WE)
    set(srcs ${CMAKE_SOURCE_DIR}/tests/fixtures/version/Empty.c ${rc})
  endif()
  add_library(ver_${name} SHARED ${srcs})
  set_target_properties(ver_${name} PROPERTIES PREFIX "" OUTPUT_NAME ver_${name}
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  list(APPEND VEL_TEST_FIXTURE_TARGETS ver_${name})
endforeach()

# A program started through the library's wide entry point, as the dialog programs are.
add_executable(vel_startapp WIN32 ${CMAKE_SOURCE_DIR}/tests/fixtures/app/StartApp.cpp
                                  ${CMAKE_SOURCE_DIR}/tests/fixtures/app/StartApp.rc)
target_link_libraries(vel_startapp PRIVATE variant_winmain velcore)
target_link_options(vel_startapp PRIVATE -municode)
set_target_properties(vel_startapp PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
list(APPEND VEL_TEST_FIXTURE_TARGETS vel_startapp)

set(VEL_TEST_HELPERS)
file(GLOB VEL_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
list(REMOVE_ITEM VEL_TEST_SUPPORT ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp)
if(VEL_TEST_SUPPORT)
  add_library(veltestsupport STATIC ${VEL_TEST_SUPPORT})
  target_link_libraries(veltestsupport PUBLIC velcore gtest)
  set(VEL_TEST_HELPERS veltestsupport)
endif()

# Small programs that tests put in place of system commands: tests/fakes/NAME.cpp becomes
# tests/fakes/NAME.exe beside the test programs, built before every test program.
file(GLOB VEL_TEST_FAKES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fakes/*.cpp)
set(VEL_FAKE_TARGETS)
foreach(src ${VEL_TEST_FAKES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(fake_${name} ${src})
  target_link_options(fake_${name} PRIVATE -municode)
  target_link_libraries(fake_${name} PRIVATE shell32)
  set_target_properties(fake_${name} PROPERTIES OUTPUT_NAME ${name}
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/fakes)
  list(APPEND VEL_FAKE_TARGETS fake_${name})
endforeach()

file(GLOB_RECURSE VEL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_test.cpp)
foreach(src ${VEL_TEST_SOURCES})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${src})
  get_filename_component(dir ${rel} DIRECTORY)
  get_filename_component(name ${rel} NAME_WE)
  set(target t_${dir}_${name})
  string(REPLACE "/" "_" target ${target})
  file(STRINGS ${src} rcs REGEX "^// test-rc:")
  set(rcfiles)
  foreach(r ${rcs})
    string(REGEX REPLACE "^// test-rc:[ ]*" "" r "${r}")
    separate_arguments(r)
    foreach(f ${r})
      list(APPEND rcfiles ${CMAKE_SOURCE_DIR}/${f})
    endforeach()
  endforeach()
  add_executable(${target} ${src} ${rcfiles})
  file(STRINGS ${src} links REGEX "^// test-link:")
  set(extra)
  foreach(l ${links})
    string(REGEX REPLACE "^// test-link:[ ]*" "" l "${l}")
    separate_arguments(l)
    list(APPEND extra ${l})
  endforeach()
  set(main gtest_main)
  if(extra MATCHES "variant_locks_")
    set(main veltestmain)
  endif()
  target_link_libraries(${target} PRIVATE ${main} ${extra} ${VEL_TEST_HELPERS} velcore gtest)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(${target} ${VEL_TEST_FIXTURE_TARGETS})
  if(VEL_FAKE_TARGETS)
    add_dependencies(${target} ${VEL_FAKE_TARGETS})
  endif()

  file(STRINGS ${src} cps REGEX "^// test-code-pages:[ ]*both")
  file(STRINGS ${src} serial REGEX "^// test-serial")
  file(STRINGS ${src} tmo REGEX "^// test-timeout:")
  file(STRINGS ${src} pageserver REGEX "^// test-page-server")
  file(STRINGS ${src} locks REGEX "^// test-lock:")
  set(timeout 120)
  if(tmo)
    string(REGEX REPLACE "^// test-timeout:[ ]*([0-9]+).*" "\\1" timeout "${tmo}")
  endif()
  set(runs default)
  if(cps)
    list(APPEND runs cp932)
  endif()
  foreach(run ${runs})
    set(tname ${dir}/${name})
    set(env "WINEDEBUG=-all")
    if(run STREQUAL "cp932")
      set(tname ${tname}@cp932)
      list(APPEND env "LC_ALL=ja_JP.UTF-8")
    else()
      list(APPEND env "LC_ALL=C.UTF-8")
    endif()
    if(serial)
      list(APPEND env "VEL_OWN_PREFIX=${tname}")
    endif()
    if(pageserver)
      add_test(NAME ${tname} COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-page-server ${CMAKE_SOURCE_DIR}/scripts/wine-run
                                     $<TARGET_FILE:${target}>)
    else()
      add_test(NAME ${tname} COMMAND ${target})
    endif()
    set_tests_properties(${tname} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${timeout}
                         WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(locks)
      # A resource shared by the whole Wine prefix (the clipboard, say): tests naming it run one
      # at a time, the runs of one test under both code pages too.
      string(REGEX REPLACE "^// test-lock:[ ]*([A-Za-z0-9_]+).*" "\\1" lock "${locks}")
      set_tests_properties(${tname} PROPERTIES RESOURCE_LOCK ${lock})
    endif()
  endforeach()
endforeach()

# A thumbnail extractor (an in-process COM server) that the viewer's shell-client tests register.
add_library(test_extractor SHARED tests/viewer/extractor/TestExtractor.cpp
                                  tests/viewer/extractor/TestExtractor.def)
set_target_properties(test_extractor PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(test_extractor PRIVATE ole32 uuid gdi32)

# The deliverables that scripts/build put into dist/: architectures, imported DLLs, no debug
# information; and the check refuses a deliverable that holds debug sections.
add_test(NAME dist/imports COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-dist ${CMAKE_SOURCE_DIR}/dist)
add_test(NAME dist/debug_refused COMMAND ${CMAKE_SOURCE_DIR}/tests/dist/debug_refused.sh ${CMAKE_SOURCE_DIR}/dist)
