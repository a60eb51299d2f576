# tarvex_lay_out_program(target)
# The program's code is laid out for a short start: sections nothing reaches are dropped, and the
# functions that run while the client starts, connects and sits idle (cmake/startup-order.txt,
# written by tools/startup-order.py) come first, side by side. Starting then reads those pages of
# the program only, rather than a few functions from every page. The order needs LLVM's linker;
# without it the program is linked as before, only without the unused sections.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" TARVEX_HAVE_LLD)

function(tarvex_lay_out_program target)
  target_link_options(${target} PRIVATE LINKER:--gc-sections)
  if(TARVEX_HAVE_LLD)
    set(order ${PROJECT_SOURCE_DIR}/cmake/startup-order.txt)
    target_link_options(${target} PRIVATE -fuse-ld=lld LINKER:--symbol-ordering-file=${order}
                        LINKER:--no-warn-symbol-ordering)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${order})
  endif()
endfunction()
