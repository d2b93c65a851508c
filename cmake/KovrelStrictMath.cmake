# kovrel_strict_math(target): strict binary64 for a target's own code:
# no contraction into fused operations, no value-changing optimisations, and
# on 32-bit x86 the SSE2 unit instead of the x87 stack (whose 80-bit registers
# round twice). The sources refuse to compile if any of this is undone.
function(kovrel_strict_math target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /fp:precise)
    if(KOVREL_X86_32)
      target_compile_options(${target} PRIVATE /arch:SSE2)
    endif()
    return()
  endif()
  target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math)
  if(KOVREL_X86_32)
    if(KOVREL_X87)
      target_compile_options(${target} PRIVATE -mfpmath=387)
      target_compile_definitions(${target} PRIVATE KOVREL_ALLOW_EXCESS_PRECISION)
    else()
      target_compile_options(${target} PRIVATE -msse2 -mfpmath=sse)
    endif()
  elseif(KOVREL_X87)
    message(FATAL_ERROR "KOVREL_X87 applies to 32-bit x86 builds only")
  endif()
endfunction()
