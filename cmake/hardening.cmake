# The hardening a distribution builds its packages with, for every target and every build type:
# checked buffer and string functions, stack canaries and probes, indirect-branch landing pads,
# position-independent programs and a read-only relocation table bound at start. On Windows the
# linker marks the programs for address randomisation and a non-executable data section.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
include(CheckPIESupported)

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported()

function(pennet_harden_with_compiler_flags)
  foreach(flag IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "PENNET_HAS${flag}" known)
    check_cxx_compiler_flag(${flag} ${known})
    if(${known})
      add_compile_options(${flag})
    endif()
  endforeach()
endfunction()

function(pennet_harden_with_linker_flags)
  foreach(flag IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "PENNET_LINKS${flag}" known)
    check_linker_flag(CXX ${flag} ${known})
    if(${known})
      add_link_options(${flag})
    endif()
  endforeach()
endfunction()

if(WIN32)
  # mingw-w64's linker has no control-flow guard; its run-time library brings no stack canary.
  pennet_harden_with_linker_flags(-Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va -Wl,--guard-cf)
  return()
endif()

pennet_harden_with_compiler_flags(-fstack-protector-strong -fstack-clash-protection)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  pennet_harden_with_compiler_flags(-fcf-protection)
endif()
pennet_harden_with_linker_flags(-Wl,-z,relro -Wl,-z,now)

# The checked functions need an optimising build, and the sanitizers check the same calls their own
# way; level 3 where the compiler can size a buffer at run time and the C library knows the level.
if(NOT PENNET_SANITIZE AND NOT PENNET_FUZZ)
  set(CMAKE_REQUIRED_FLAGS "-O2 -D_FORTIFY_SOURCE=3")
  check_cxx_source_compiles([[
    #include <cstdio>
    #if !defined(__has_builtin) || !__has_builtin(__builtin_dynamic_object_size) || !__GLIBC_PREREQ(2, 34)
    #error level 3 is not available
    #endif
    int main() { return 0; }]] PENNET_HAS_FORTIFY_3)
  unset(CMAKE_REQUIRED_FLAGS)
  if(PENNET_HAS_FORTIFY_3)
    set(level 3)
  else()
    set(level 2)
  endif()
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE> $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=${level}>)
endif()
