# The application icon, drawn as data/icons/tarvex2.svg, rendered to the PNG sizes of the hicolor
# theme when the project is configured (again whenever the drawing changes). Sets
# TARVEX_ICON_SIZES and TARVEX_ICON_PNG_DIR (<dir>/<N>x<N>/apps/tarvex2.png).
set(TARVEX_ICON_SVG ${PROJECT_SOURCE_DIR}/data/icons/tarvex2.svg)
set(TARVEX_ICON_SIZES 16 22 24 32 36 48 64 72 96 128 192 256)
set(TARVEX_ICON_PNG_DIR ${PROJECT_BINARY_DIR}/icons/hicolor)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TARVEX_ICON_SVG})

find_program(TARVEX_RSVG_CONVERT rsvg-convert)
if(NOT TARVEX_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert is missing (Debian package librsvg2-bin; tools/install-deps.sh installs it)")
endif()
foreach(size ${TARVEX_ICON_SIZES})
  set(png ${TARVEX_ICON_PNG_DIR}/${size}x${size}/apps/tarvex2.png)
  if(NOT EXISTS ${png} OR ${TARVEX_ICON_SVG} IS_NEWER_THAN ${png})
    file(MAKE_DIRECTORY ${TARVEX_ICON_PNG_DIR}/${size}x${size}/apps)
    execute_process(COMMAND ${TARVEX_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${TARVEX_ICON_SVG}
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "rsvg-convert could not render ${TARVEX_ICON_SVG} at ${size} pixels")
    endif()
  endif()
endforeach()
