/*
 * Turns JSON values, or a series of calls that each emit one piece, into JSON text. Writer walks a
 * value in a loop: start writes a scalar or opens a container, next_child moves the innermost open
 * container on by one element, and their bytes go through an Output over a string. The free
 * functions differ in the indent they pass and in whether a consumer receives the bytes.
 * CompactWriter appends to its own string instead, lets separate decide on the comma before each
 * piece, and hands whole values to a Writer.
 */
#include <charconv>
#include <string_view>
#include <vector>

#include "platform/json_text.hpp"
#include "platform/json_text/numbers.hpp"
#include "platform/json_text/output.hpp"
#include "platform/json_text/strings.hpp"

namespace platform::json_text {
namespace detail {
namespace {

// Writes a value of any depth: the containers being written stand on an explicit stack, not on the
// call stack, so that a value built in code, which no nesting limit guards, is written like any other.
template <class J>
class Writer {
 public:
  Writer(Output& out, int indent) : out_(out), indent_(indent) { open_.reserve(32); }

  void write(const J& root) {
    for (const J* next = &root;;) {
      // Null means that the last step closed a container, so the loop goes on with its parent. For
      // [[1],2], closing the inner array gives null and the next round takes 2 from the outer one.
      if (next != nullptr) start(*next);
      if (open_.empty()) return;
      // The reference to the top entry is used only during this call; start may push and so move
      // the whole stack.
      next = next_child(open_.back());
    }
  }

 private:
  using Array = typename J::array_t;
  using Object = typename J::object_t;

  // A container being written, and the element to write next.
  struct Open {
    bool is_object;
    bool first = true;
    // Only the iterator pair that fits is_object is set. The iterators point into the value being
    // written, so it must not change until write returns.
    typename Array::const_iterator element{}, elements_end{};
    typename Object::const_iterator entry{}, entries_end{};
  };

  // Writes a scalar or an empty container whole; opens any other container.
  void start(const J& v) {
    switch (v.type()) {
      // JSON has no form for discarded or binary values, so they come out as null too.
      case nlohmann::detail::value_t::null:
      case nlohmann::detail::value_t::discarded:
      case nlohmann::detail::value_t::binary:
        out_.put("null");
        break;
      case nlohmann::detail::value_t::boolean:
        out_.put(*v.template get_ptr<const typename J::boolean_t*>() ? std::string_view("true")
                                                                     : std::string_view("false"));
        break;
      case nlohmann::detail::value_t::number_unsigned:
        append_integer(out_, *v.template get_ptr<const typename J::number_unsigned_t*>());
        break;
      case nlohmann::detail::value_t::number_integer:
        append_integer(out_, *v.template get_ptr<const typename J::number_integer_t*>());
        break;
      case nlohmann::detail::value_t::number_float:
        append_float(out_, *v.template get_ptr<const typename J::number_float_t*>());
        break;
      case nlohmann::detail::value_t::string:
        append_quoted(out_, *v.template get_ptr<const typename J::string_t*>());
        break;
      case nlohmann::detail::value_t::array: {
        const auto& a = *v.template get_ptr<const Array*>();
        if (a.empty()) {
          out_.put("[]");
          break;
        }
        out_.put('[');
        open_.push_back(Open{.is_object = false, .element = a.begin(), .elements_end = a.end()});
        // The container is not empty, so a child follows, and the flush check is left to that
        // child and to close.
        return;
      }
      case nlohmann::detail::value_t::object: {
        const auto& o = *v.template get_ptr<const Object*>();
        if (o.empty()) {
          out_.put("{}");
          break;
        }
        out_.put('{');
        open_.push_back(Open{.is_object = true, .entry = o.begin(), .entries_end = o.end()});
        return;
      }
    }
    out_.maybe_flush();
  }

  // The next element of the innermost open container, after its separator (and key); null when
  // the container is done, which is then closed.
  const J* next_child(Open& open) {
    if (open.is_object) {
      // close pops the entry that open refers to, so open must not be touched afterwards.
      if (open.entry == open.entries_end) return close('}');
      separator(open);
      // The iterator moves on before the child is written, so the entry already stands at the next
      // element when the loop comes back to it.
      const auto& [key, element] = *open.entry++;
      append_quoted(out_, key);
      out_.put(indent_ > 0 ? std::string_view(": ") : std::string_view(":"));
      return &element;
    }
    if (open.element == open.elements_end) return close(']');
    separator(open);
    return &*open.element++;
  }

  void separator(Open& open) {
    if (!open.first) out_.put(',');
    open.first = false;
    // The container itself is on the stack, so with an indent of 2 the elements of a root array
    // get two spaces and those of an array inside it four.
    newline(open_.size());
  }

  const J* close(char bracket) {
    // Popping comes before the newline so that the bracket lines up with the line that opened the
    // container: a root array closes at depth 0, without spaces.
    open_.pop_back();
    newline(open_.size());
    out_.put(bracket);
    out_.maybe_flush();
    return nullptr;
  }

  void newline(std::size_t depth) {
    if (indent_ == 0) return;
    out_.put('\n');
    out_.fill(depth * static_cast<std::size_t>(indent_), ' ');
  }

  Output& out_;
  int indent_;
  std::vector<Open> open_;
};

template <class J>
std::string write(const J& value, int indent) {
  std::string text;
  {
    Output out(text);
    Writer<J>(out, indent).write(value);
  }
  return text;
}

}  // namespace
}  // namespace detail

std::string write_compact(const json& value) {
  return detail::write(value, 0);
}
std::string write_compact(const nlohmann::ordered_json& value) {
  return detail::write(value, 0);
}
std::string write_pretty(const json& value) {
  return detail::write(value, 2);
}
std::string write_pretty(const nlohmann::ordered_json& value) {
  return detail::write(value, 2);
}

namespace {

// Appends straight to a string, for writers that emit one piece at a time.
struct StringSink {
  // Borrowed, not buffered: what append_quoted puts is in the string at once, so the caller may
  // append to the same string right after.
  std::string& text;
  void put(char c) { text.push_back(c); }
  void put(std::string_view piece) { text.append(piece); }
};

}  // namespace

CompactWriter& CompactWriter::begin_object() {
  return open('{');
}
CompactWriter& CompactWriter::end_object() {
  return close('}');
}
CompactWriter& CompactWriter::begin_array() {
  return open('[');
}
CompactWriter& CompactWriter::end_array() {
  return close(']');
}

CompactWriter& CompactWriter::key(std::string_view name) {
  separate();
  StringSink sink{text_};
  detail::append_quoted(sink, name);
  text_.push_back(':');
  // Makes the next separate call skip the comma, since the value belongs right behind the colon.
  after_key_ = true;
  return *this;
}

CompactWriter& CompactWriter::string(std::string_view text) {
  separate();
  StringSink sink{text_};
  detail::append_quoted(sink, text);
  return *this;
}

CompactWriter& CompactWriter::boolean(bool value) {
  separate();
  text_.append(value ? "true" : "false");
  return *this;
}

CompactWriter& CompactWriter::null() {
  separate();
  text_.append("null");
  return *this;
}

CompactWriter& CompactWriter::number(std::uint64_t value) {
  separate();
  char digits[24];
  // The largest 64-bit value has 20 digits, so 24 bytes always suffice and the error code of
  // to_chars needs no look.
  text_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  return *this;
}

CompactWriter& CompactWriter::value(const json& value) {
  separate();
  detail::Output out(text_);
  detail::Writer<json>(out, 0).write(value);
  return *this;
}

CompactWriter& CompactWriter::open(char bracket) {
  // Must run before the push, because the comma belongs to the enclosing container and not to the
  // new one.
  separate();
  text_.push_back(bracket);
  first_.push_back(true);
  return *this;
}

CompactWriter& CompactWriter::close(char bracket) {
  text_.push_back(bracket);
  // Needs an open container, as popping an empty vector is undefined.
  first_.pop_back();
  return *this;
}

// For {"a":1,"b":2}, key a finds first_ true and writes no comma, the number only clears
// after_key_, and key b finds first_ false and writes the comma.
void CompactWriter::separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (first_.empty()) return;
  if (!first_.back()) text_.push_back(',');
  first_.back() = false;
}

void write_compact_chunks(const json& value, const Consumer& consume) {
  std::string buffer;
  detail::Output out(buffer, &consume);
  detail::Writer<json>(out, 0).write(value);
  // Bytes may still wait in the buffer when the root is done, and this hands the rest to the
  // consumer.
  out.flush();
}

}  // namespace platform::json_text
