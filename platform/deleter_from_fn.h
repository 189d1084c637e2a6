#pragma once
// A unique_ptr deleter that calls a C library's free function.
namespace nfe {

template <auto Fn>
struct DeleterFromFn {
  template <class T>
  void operator()(T* p) const noexcept {
    if (p) Fn(p);
  }
};

}  // namespace nfe
