# kovrel_strict_math(target [X87]): strict binary64 for a target's own code:
# no contraction into fused operations, no value-changing optimisations, and
# on 32-bit x86 the SSE2 unit instead of the x87 stack (whose 80-bit registers
# round twice). The sources refuse to compile if any of this is undone
# (where the compiler lets them see it).
# X87 (or the option KOVREL_X87) asks for the deliberately wrong x87 build
# instead, with the compile-time guard let through (x86 only).
function(kovrel_strict_math target)
  set(x87 ${KOVREL_X87})
  if("X87" IN_LIST ARGN)
    set(x87 ON)
  endif()
  if(MSVC)
    target_compile_options(${target} PRIVATE /fp:precise)
    if(KOVREL_X86_32)
      target_compile_options(${target} PRIVATE /arch:SSE2)
    endif()
    return()
  endif()
  # Last on the command line, so that they undo any flag given before; the
  # sources see that they are there.
  target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math)
  target_compile_definitions(${target} PRIVATE KOVREL_STRICT_FLAGS)
  if(x87)
    target_compile_options(${target} PRIVATE -mfpmath=387)
    target_compile_definitions(${target} PRIVATE KOVREL_ALLOW_EXCESS_PRECISION)
  elseif(KOVREL_X86_32)
    target_compile_options(${target} PRIVATE -msse2 -mfpmath=sse)
  endif()
endfunction()
