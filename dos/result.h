// A value or a DOS error number, the return shape of every dos:: service.
#pragma once

#include <utility>

#include "dos/error.h"

namespace dos {

template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  static Result failure(Error error) { return Result(error); }

  bool ok() const { return error_ == Error::none; }
  Error error() const { return error_; }
  T& value() { return value_; }
  const T& value() const { return value_; }
  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

 private:
  explicit Result(Error error) : error_(error) {}
  T value_{};
  Error error_ = Error::none;
};

}  // namespace dos
