#pragma once
// Non-owning reference to a callable, for callbacks that never outlive the
// call they are passed to (no allocation, unlike std::function).
#include <type_traits>
#include <utility>

template <typename Signature>
class FunctionRefC;

template <typename R, typename... Args>
class FunctionRefC<R(Args...)> {
 public:
  template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRefC>>>
  FunctionRefC(F&& f)  // NOLINT(google-explicit-constructor): passed inline like a lambda
      : m_pObject(const_cast<void*>(static_cast<const void*>(&f))),
        m_pCall([](void* obj, Args... args) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(obj))(std::forward<Args>(args)...);
        }) {}

  R operator()(Args... args) const { return m_pCall(m_pObject, std::forward<Args>(args)...); }

 private:
  void* m_pObject;
  R (*m_pCall)(void*, Args...);
};
