# Cross toolchain for 64-bit Windows: the same code as the 32-bit build, for
# running the Windows-side tests under wine64 on machines that cannot execute
# 32-bit code (where wine32 cannot start at all).
set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
