# The library's layers, each a CMake target that sees only the layers below it:
#
#   abi        src/abi, the host ABI headers: slot numbers and call record (abi/host_api.h), what the
#              library knows of its host (abi/information.h), the exported entry points
#              (abi/exports.h).  Headers only.
#   runtime    src/runtime: strings, buffers, variants, code pages, the Win32-style layer.
#   cores      every .cpp of a subsystem folder (src/<subsystem>/) except the bindings; one
#              target per folder, yv_core_<subsystem>.  Plain standard types in, status enums
#              out: no component, no handler, no error object.
#   frame      src/frame: entry points, the component, catalogue, handlers, the binding kit.
#   bindings   in each subsystem folder, the files named *_functions.cpp (members of
#              CComposanteStandard) and *_binding.cpp (helpers those members share).
#
# A layer sees the headers of another only through its include root: a tree of links, made
# at configure time, to the folders it may use.  The runtime's root holds
# abi + runtime, the cores' root abi + runtime + every subsystem folder; frame and bindings
# see all of src/.  A core that includes "frame/composante.h" or a header of the substitute
# host therefore does not compile (checked by the test layers.core_sees_no_frame_header).
#
# New subsystem folders and files need no change here: a folder of src/ other than abi, frame
# and runtime is a subsystem.

function(yv_include_root name out)
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(dir abi ${ARGN})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${dir} ${root}/${dir} SYMBOLIC)
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# Subsystem folders: every folder of src/ but the layers' own.
file(GLOB yv_src_entries LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}/src
     CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*)
set(YV_SUBSYSTEMS "")
foreach(entry ${yv_src_entries})
  if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/src/${entry} AND NOT entry MATCHES "^(abi|frame|runtime)$")
    list(APPEND YV_SUBSYSTEMS ${entry})
  endif()
endforeach()
list(SORT YV_SUBSYSTEMS)

yv_include_root(abi YV_ABI_ROOT)
yv_include_root(runtime YV_RUNTIME_ROOT runtime)
yv_include_root(cores YV_CORES_ROOT runtime ${YV_SUBSYSTEMS})

function(yv_object_library name root)
  add_library(${name} OBJECT ${ARGN})
  target_include_directories(${name} PUBLIC ${root})
  # 64-bit file offsets, sizes and inode numbers on 32-bit systems too, in every object alike.
  target_compile_definitions(${name} PRIVATE _FILE_OFFSET_BITS=64)
  set_target_properties(${name} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

add_library(yv_abi INTERFACE)
target_include_directories(yv_abi INTERFACE ${YV_ABI_ROOT})

file(GLOB YV_RUNTIME_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/runtime/*.cpp)
yv_object_library(yv_runtime ${YV_RUNTIME_ROOT} ${YV_RUNTIME_SOURCES})

# Core and binding sources of every subsystem.
set(YV_CORE_TARGETS "")
set(YV_BINDING_SOURCES "")
foreach(sub ${YV_SUBSYSTEMS})
  file(GLOB sub_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${sub}/*.cpp)
  set(core_sources "")
  foreach(src ${sub_sources})
    if(src MATCHES "_(functions|binding)\\.cpp$")
      list(APPEND YV_BINDING_SOURCES ${src})
    else()
      list(APPEND core_sources ${src})
    endif()
  endforeach()
  if(core_sources)
    yv_object_library(yv_core_${sub} ${YV_CORES_ROOT} ${core_sources})
    list(APPEND YV_CORE_TARGETS yv_core_${sub})
  endif()
endforeach()

# Frame and bindings see everything (src/ and the generated catalogue).
file(GLOB YV_FRAME_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/frame/*.cpp)
yv_object_library(yv_frame ${CMAKE_SOURCE_DIR}/src ${YV_FRAME_SOURCES}
  ${YV_GEN_DIR}/catalogue_tables.cpp ${YV_GEN_DIR}/messages_res.cpp)
target_include_directories(yv_frame PUBLIC ${YV_GEN_DIR})
add_dependencies(yv_frame yv_catalogue)
yv_object_library(yv_bindings ${CMAKE_SOURCE_DIR}/src ${YV_BINDING_SOURCES})
target_include_directories(yv_bindings PUBLIC ${YV_GEN_DIR})
add_dependencies(yv_bindings yv_catalogue)

# Every object of the library, in link order; tests link them all.
set(YV_OBJECT_TARGETS yv_frame yv_bindings ${YV_CORE_TARGETS} yv_runtime)

# The probe: a core including a frame header must fail, an ABI and a core header must not.
add_test(NAME layers.core_sees_no_frame_header
  COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -I${YV_CORES_ROOT}
          ${CMAKE_SOURCE_DIR}/cmake/probe_core_includes_frame.cpp)
set_tests_properties(layers.core_sees_no_frame_header PROPERTIES WILL_FAIL TRUE)
add_test(NAME layers.core_sees_abi_and_cores
  COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -I${YV_CORES_ROOT}
          ${CMAKE_SOURCE_DIR}/cmake/probe_core_includes_cores.cpp)
add_test(NAME layers.runtime_sees_no_core
  COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -I${YV_RUNTIME_ROOT}
          ${CMAKE_SOURCE_DIR}/cmake/probe_runtime_includes_core.cpp)
set_tests_properties(layers.runtime_sees_no_core PROPERTIES WILL_FAIL TRUE)
