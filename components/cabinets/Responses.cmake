# Stand-in impulse responses, made at build time by tools/cabinets/make_cabinet_responses.py:
# the matched cabinet pro's ".vtir" files in the build tree's content folder and the microphone
# responses of the control-room sets and matched-cabinet models as a generated source of
# vt_components. Included by components/CMakeLists.txt after vt_components exists.

set(VT_CABINET_CONTENT_DIR ${CMAKE_BINARY_DIR}/content CACHE INTERNAL "Content folder of the generated impulse responses")
set(vt_cabinet_script ${VT_SOURCE_DIR}/tools/cabinets/make_cabinet_responses.py)
set(vt_cabinet_cpp ${CMAKE_CURRENT_BINARY_DIR}/cabinets/CabinetResponseData.cpp)
set(vt_cabinet_stamp ${CMAKE_CURRENT_BINARY_DIR}/cabinets/responses.stamp)

add_custom_command(
  OUTPUT ${vt_cabinet_cpp} ${vt_cabinet_stamp}
  COMMAND ${VT_PYTHON} ${vt_cabinet_script} --content ${VT_CABINET_CONTENT_DIR} --cpp ${vt_cabinet_cpp}
          --stamp ${vt_cabinet_stamp}
  DEPENDS ${vt_cabinet_script} ${VT_SOURCE_DIR}/tools/cabinets/vtir.py
  COMMENT "Generating stand-in cabinet impulse responses"
  VERBATIM)
target_sources(vt_components PRIVATE ${vt_cabinet_cpp})

# libsndfile decodes the WAVE payloads (through its virtual I/O only).
find_package(PkgConfig REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
target_link_libraries(vt_components PRIVATE PkgConfig::SNDFILE)

# The folder's tests find the generated content and the writer script through these; the test
# targets are made later, so the definitions are added once the whole tree is configured.
function(vt_cabinet_test_definitions)
  foreach(target components_tests components_fuzz_tests)
    if(TARGET ${target})
      target_compile_definitions(${target} PRIVATE
        VT_CABINET_CONTENT_DIR="${VT_CABINET_CONTENT_DIR}"
        VT_VTIR_SCRIPT="${VT_SOURCE_DIR}/tools/cabinets/vtir.py")
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vt_cabinet_test_definitions)
