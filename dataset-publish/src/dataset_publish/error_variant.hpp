#pragma once
// The shape of the dataset plane's error enumerations: one of a fixed list of alternatives, built
// implicitly from any of them, asked for with `is<T>()` and read with `value()`. Each error class
// derives from it, names its alternatives as its own members and adds its `to_string()`:
//
//   class CatalogError : public ErrorVariant<catalog_error::Io, catalog_error::Json, ...> {
//    public:
//     using Io = catalog_error::Io;  ...
//     using ErrorVariant::ErrorVariant;
//     std::string to_string() const;
//   };

#include <concepts>
#include <utility>
#include <variant>

namespace dataset_publish {

template <class... Alternatives>
class ErrorVariant {
 public:
  using Value = std::variant<Alternatives...>;

  template <class T>
  requires std::constructible_from<Value, T> ErrorVariant(T&& value) : value_(std::forward<T>(value)) {}
  const Value& value() const { return value_; }
  template <class T>
  bool is() const {
    return std::holds_alternative<T>(value_);
  }

 private:
  Value value_;
};

}  // namespace dataset_publish
