#pragma once
// Every installed header includes this one first, so that a program compiled for an older
// standard of C++ learns what it needs before anything else fails.
#if __cplusplus < 202002L
#error "KalotButton needs C++20: compile with -std=c++20 (CMake: target_compile_features(... cxx_std_20))"
#endif
