#pragma once
#include <loki/Singleton.h>

// Holder of the library's process-wide singletons: created with new on first
// use, destroyed at exit in ascending order of longevity whatever the order of
// creation; a use after destruction throws std::logic_error
// "Dead Reference Detected". No lock: make the first call before other
// threads can.
//
// A class T takes part by declaring, beside itself (found by argument-dependent lookup),
//   inline unsigned int GetLongevity(T*) { return QVLongevity::...; }
// and every caller uses QVSingletonHolder<T>::Instance().
template <class T>
using QVSingletonHolder =
    Loki::SingletonHolder<T, Loki::CreateUsingNew, Loki::SingletonWithLongevity, Loki::SingleThreaded>;

namespace QVLongevity {
constexpr unsigned int ConfigRepository = 20;
constexpr unsigned int SystemFactory = 30;
constexpr unsigned int SystemTool = 40;
}  // namespace QVLongevity
