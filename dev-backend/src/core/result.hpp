#pragma once

#include <utility>
#include <variant>

#include "core/api_error.hpp"

namespace quorvel::devbackend {

// A value or the ApiError that prevented it: the return type of every
// service operation, so that failures travel as values up to the renderer.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}            // NOLINT(implicit)
  Result(ApiError error) : v_(std::move(error)) {}     // NOLINT(implicit)

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T& operator*() { return value(); }
  T* operator->() { return &value(); }
  const ApiError& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, ApiError> v_;
};

struct Unit {};

}  // namespace quorvel::devbackend
